#include "remap/Vorschau.h"

#include "app/Fehler.h"
#include "remap/Grenzen.h"
#include "remap/Remapper.h"


#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace Remap {

Vorschauquelle::Vorschauquelle(const std::string& pfad, int langeSeite)
{
    int breite = 0, hoehe = 0;
    LiesBildGroesse(pfad, breite, hoehe);
    m_nenner = NennerFuer(breite, hoehe, langeSeite);
    m_bild = LiesQuellbild(pfad, m_nenner);
}

VorschauBild Vorschauquelle::rendere(RemapParameter p, int maxBreite, int maxHoehe, int threads) const
{
    const int breite = GeschriebeneBreite(p);
    const int hoehe = GeschriebeneHoehe(p);
    const double s = std::min(static_cast<double>(maxBreite) / breite, static_cast<double>(maxHoehe) / hoehe);
    VorschauBild ergebnis;
    ergebnis.breite = std::max(1, static_cast<int>(std::lround(breite * s)));
    ergebnis.hoehe = std::max(1, static_cast<int>(std::lround(hoehe * s)));
    p.format = Dateiformat::Jpeg; // 8-bit output
    // the coarse grid at its widest: a preview needs no thousandths of a pixel
    const Renderer renderer(m_bild, p, 1.0 / m_nenner, ergebnis.breite, ergebnis.hoehe, false, 16);
    ergebnis.rgba.resize(static_cast<size_t>(ergebnis.breite) * ergebnis.hoehe * 4);
    const int anzahl = ThreadAnzahl(threads);
    const size_t zeile = renderer.zeilenBytes();
    // interleaved bands of 32 rows, so both halves of the picture cost alike
    auto teil = [&](int t) {
        for (int y = t * 32; y < ergebnis.hoehe; y += anzahl * 32)
            renderer.rendere(y, std::min(ergebnis.hoehe, y + 32), ergebnis.rgba.data() + static_cast<size_t>(y) * zeile,
                             zeile);
    };
    std::mutex mutex;
    std::exception_ptr fehler;
    auto sicher = [&](int t) {
        try {
            teil(t);
        } catch (...) {
            std::lock_guard<std::mutex> sperre(mutex);
            if (!fehler)
                fehler = std::current_exception();
        }
    };
    std::vector<std::thread> liste;
    int gestartet = 1;
    try {
        for (; gestartet < anzahl; ++gestartet)
            liste.emplace_back(sicher, gestartet);
    } catch (const std::system_error&) {
        // no more threads to be had: the calling thread takes the parts of those that did not start
    }
    sicher(0);
    for (int t = gestartet; t < anzahl; ++t)
        sicher(t);
    for (std::thread& t : liste)
        t.join();
    if (fehler)
        std::rethrow_exception(fehler);
    return ergebnis;
}

} // namespace Remap
