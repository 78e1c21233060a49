// The remap script reader and the built-in renderer on arbitrary script texts. Whatever the reader accepts
// must hold together (sizes positive, crops inside the canvas) and, for a small photo and canvas, render
// without reading outside the photo: every output pixel written, alpha either none or full. The photo is a
// synthetic one in memory of the script's size; the preview's way (a reduced photo, the coarsest grid) is
// rendered as well.
#include "app/Fehler.h"
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Photo and canvas sides up to this are rendered; larger scripts are only read, to keep a run fast.
constexpr int GroessteSeite = 256;

void pruefe(bool bedingung, const char* was)
{
    if (!bedingung) {
        std::fprintf(stderr, "Verletzt: %s\n", was);
        std::abort();
    }
}

// A photo of the given size with a pattern in every sample. The pixel buffer is a large pooled block; all of
// it past the pixels and the readable run behind them is made unreadable while the photo lives, so that a
// read beyond the photo is reported.
class Testfoto {
public:
    Testfoto(int breite, int hoehe, bool sechzehn)
    {
        bild.breite = breite;
        bild.hoehe = hoehe;
        bild.sechzehn = sechzehn;
        const size_t bytes = bild.zeilenProben() * static_cast<size_t>(hoehe) * (sechzehn ? 2 : 1);
        bild.speicher = GrossPuffer(bytes);
        unsigned char* d = bild.speicher.daten();
        for (size_t i = 0; i < bytes; ++i)
            d[i] = static_cast<unsigned char>((i * 37 + (i >> 9) * 11) & 0xff);
        // GrossPuffer takes whole 2 MiB pages.
        constexpr size_t Seite = size_t(2) << 20;
        const size_t gross = (bytes + GrossPuffer::Nachlauf + Seite - 1) / Seite * Seite;
        const size_t frei = (bytes + GrossPuffer::Nachlauf + 7) / 8 * 8;
        m_gift = d + frei;
        m_giftBytes = gross - frei;
        ASAN_POISON_MEMORY_REGION(m_gift, m_giftBytes);
    }
    ~Testfoto() { ASAN_UNPOISON_MEMORY_REGION(m_gift, m_giftBytes); }
    Testfoto(const Testfoto&) = delete;
    Testfoto& operator=(const Testfoto&) = delete;

    Quellbild bild;

private:
    unsigned char* m_gift = nullptr;
    size_t m_giftBytes = 0;
};

// Renders all rows and checks that each pixel was written with alpha none or full.
void rendere(const Remap::Renderer& renderer)
{
    const size_t zeile = renderer.zeilenBytes();
    std::vector<unsigned char> aus(zeile * static_cast<size_t>(renderer.hoehe()), 0xab);
    renderer.rendere(0, renderer.hoehe(), aus.data(), zeile);
    const size_t pixel = static_cast<size_t>(renderer.breite()) * renderer.hoehe();
    for (size_t i = 0; i < pixel; ++i) {
        if (renderer.sechzehn()) {
            uint16_t alpha;
            std::memcpy(&alpha, aus.data() + i * 8 + 6, 2);
            pruefe(alpha == 0 || alpha == 0xffff, "Alpha leer oder voll (16 Bit)");
        } else {
            const unsigned char alpha = aus[i * 4 + 3];
            pruefe(alpha == 0 || alpha == 0xff, "Alpha leer oder voll");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t groesse)
{
    const std::string text(reinterpret_cast<const char*>(bytes), groesse);
    Remap::RemapParameter p;
    try {
        p = Remap::LiesRemapSkript(text, "fuzz.pto");
    } catch (const VorlanFehler&) {
        return 0; // refused with a message: what the reader is for
    }

    // What the reader's result promises its users.
    pruefe(p.bildBreite > 0 && p.bildHoehe > 0, "Fotogröße positiv");
    pruefe(p.breite > 0 && p.hoehe > 0, "Leinwand positiv");
    const int breite = Remap::GeschriebeneBreite(p);
    const int hoehe = Remap::GeschriebeneHoehe(p);
    pruefe(breite > 0 && hoehe > 0 && breite <= p.breite && hoehe <= p.hoehe, "Beschnitt in der Leinwand");
    pruefe(p.interpolator >= 0 && p.interpolator <= 7, "Interpolator 0 bis 7");
    pruefe(!p.beschnitten || (p.rechts > p.links && p.unten > p.oben), "Bildbeschnitt nicht leer");
    pruefe(p.format != Remap::Dateiformat::Jpeg || (p.jpegQualitaet >= 1 && p.jpegQualitaet <= 100), "JPEG-Qualität");

    if (p.bildBreite > GroessteSeite || p.bildHoehe > GroessteSeite || breite > GroessteSeite || hoehe > GroessteSeite)
        return 0;
    // Variants chosen by the input, so the fuzzer reaches them by changing a script's length.
    const bool sechzehn = groesse % 2 == 1;
    const bool exakt = groesse % 4 >= 2;
    try {
        {
            const Testfoto foto(p.bildBreite, p.bildHoehe, sechzehn);
            rendere(Remap::Renderer(foto.bild, p, 1.0, breite, hoehe, exakt));
        }
        // The preview: the photo decoded at half size, an output of at most 64 pixels a side, the coarse grid.
        Remap::RemapParameter v = p;
        v.format = Remap::Dateiformat::Jpeg;
        const double s = std::min(64.0 / breite, 64.0 / hoehe);
        const int vb = std::max(1, static_cast<int>(std::lround(breite * s)));
        const int vh = std::max(1, static_cast<int>(std::lround(hoehe * s)));
        const Testfoto halb((p.bildBreite + 1) / 2, (p.bildHoehe + 1) / 2, sechzehn);
        rendere(Remap::Renderer(halb.bild, v, 0.5, vb, vh, false, 16));
    } catch (const VorlanFehler&) {
    }
    return 0;
}
