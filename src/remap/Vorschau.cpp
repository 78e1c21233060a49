#include "remap/Vorschau.h"

#include "app/Fehler.h"
#include "remap/Remapper.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

namespace Remap {

namespace {

// Width and height from the file's header, without decoding (0, 0 when unknown).
void kopfGroesse(const std::string& pfad, int& breite, int& hoehe)
{
    breite = hoehe = 0;
    std::FILE* f = std::fopen(pfad.c_str(), "rb");
    if (!f)
        return;
    unsigned char kopf[2] = {};
    const bool jpeg = std::fread(kopf, 1, 2, f) == 2 && kopf[0] == 0xFF && kopf[1] == 0xD8;
    if (!jpeg) {
        std::fclose(f);
        return;
    }
    // SOF marker scan
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c != 0xFF)
            continue;
        int marker = std::fgetc(f);
        while (marker == 0xFF)
            marker = std::fgetc(f);
        if (marker == EOF)
            break;
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        const int l1 = std::fgetc(f), l2 = std::fgetc(f);
        if (l1 == EOF || l2 == EOF)
            break;
        const long laenge = (l1 << 8) | l2;
        if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            unsigned char sof[5];
            if (std::fread(sof, 1, 5, f) == 5) {
                hoehe = (sof[1] << 8) | sof[2];
                breite = (sof[3] << 8) | sof[4];
            }
            break;
        }
        if (std::fseek(f, laenge - 2, SEEK_CUR) != 0)
            break;
    }
    std::fclose(f);
}

} // namespace

Vorschauquelle::Vorschauquelle(const std::string& pfad, int langeSeite)
{
    int breite = 0, hoehe = 0;
    kopfGroesse(pfad, breite, hoehe);
    if (breite == 0) {
        // TIFF: the size is known only after reading; reduce by what a full read shows.
        m_bild = LiesQuellbild(pfad, 1);
        breite = m_bild.breite;
        hoehe = m_bild.hoehe;
        int n = 8;
        while (n > 1 && std::max(breite, hoehe) / n < langeSeite)
            n /= 2;
        if (n > 1)
            m_bild = LiesQuellbild(pfad, n);
        m_nenner = n;
        return;
    }
    int n = 8;
    while (n > 1 && std::max(breite, hoehe) / n < langeSeite)
        n /= 2;
    m_nenner = n;
    m_bild = LiesQuellbild(pfad, n);
}

VorschauBild Vorschauquelle::rendere(RemapParameter p, int maxBreite, int maxHoehe, int threads) const
{
    const double s = std::min(static_cast<double>(maxBreite) / p.breite, static_cast<double>(maxHoehe) / p.hoehe);
    VorschauBild ergebnis;
    ergebnis.breite = std::max(1, static_cast<int>(std::lround(p.breite * s)));
    ergebnis.hoehe = std::max(1, static_cast<int>(std::lround(p.hoehe * s)));
    p.format = Dateiformat::Jpeg; // 8-bit output
    // the coarse grid at its widest: a preview needs no thousandths of a pixel
    const Renderer renderer(m_bild, p, 1.0 / m_nenner, ergebnis.breite, ergebnis.hoehe, false, 8);
    ergebnis.rgba.resize(static_cast<size_t>(ergebnis.breite) * ergebnis.hoehe * 4);
    const int anzahl = threads > 0 ? threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const size_t zeile = renderer.zeilenBytes();
    // interleaved bands of 32 rows, so both halves of the picture cost alike
    auto teil = [&](int t) {
        for (int y = t * 32; y < ergebnis.hoehe; y += anzahl * 32)
            renderer.rendere(y, std::min(ergebnis.hoehe, y + 32), ergebnis.rgba.data() + y * zeile, zeile);
    };
    std::vector<std::thread> liste;
    for (int t = 1; t < anzahl; ++t)
        liste.emplace_back(teil, t);
    teil(0);
    for (std::thread& t : liste)
        t.join();
    return ergebnis;
}

} // namespace Remap
