#include "remap/Vorschau.h"

#include "app/Fehler.h"
#include "imaging/BildSonde.h"
#include "remap/Grenzen.h"
#include "remap/Renderer.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace Remap {

Vorschauquelle::Vorschauquelle(const std::string& pfad, int langeSeite)
{
    const BildGroesse groesse = LiesBildGroesseNachInhalt(QFile::decodeName(QByteArray::fromStdString(pfad)));
    if (groesse.fehler)
        throw VorlanFehler(QStringLiteral("Das Foto „%1“ lässt sich nicht lesen: der Bildkopf ist unlesbar")
                               .arg(QString::fromStdString(pfad)));
    m_nenner = NennerFuer(groesse.breite, groesse.hoehe, langeSeite);
    m_bild = LiesQuellbild(pfad, m_nenner);
}

VorschauBild Vorschauquelle::rendere(RemapParameter p, int maxBreite, int maxHoehe, int threads) const
{
    const int breite = GeschriebeneBreite(p);
    const int hoehe = GeschriebeneHoehe(p);
    const double s = std::min(static_cast<double>(maxBreite) / breite, static_cast<double>(maxHoehe) / hoehe);
    const int b = std::max(1, static_cast<int>(std::lround(breite * s)));
    const int h = std::max(1, static_cast<int>(std::lround(hoehe * s)));
    p.format = Dateiformat::Jpeg; // 8-bit output
    // the coarse grid at its widest: a preview needs no thousandths of a pixel
    const Renderer renderer(m_bild, p, 1.0 / m_nenner, b, h, false, 16);
    return rendereMit(renderer, threads);
}

VorschauBild Vorschauquelle::rendereAusschnitt(RemapParameter p, int links, int oben, int breite, int hoehe,
                                               int threads) const
{
    const int ganzBreite = GeschriebeneBreite(p);
    const int ganzHoehe = GeschriebeneHoehe(p);
    // The grid step the file remap takes for the whole output, not the one this small render would get.
    const int raster = std::max(ganzBreite, ganzHoehe) >= 2000 ? 8 : 4;
    links = std::clamp(links, 0, std::max(0, ganzBreite - 1));
    oben = std::clamp(oben, 0, std::max(0, ganzHoehe - 1));
    breite = std::clamp(breite, 1, ganzBreite - links);
    hoehe = std::clamp(hoehe, 1, ganzHoehe - oben);
    // As a crop of the canvas: the region's place from the canvas centre is what the file remap computes there.
    const int kanteLinks = p.ausgabeBeschnitten ? p.ausLinks : 0;
    const int kanteOben = p.ausgabeBeschnitten ? p.ausOben : 0;
    p.ausgabeBeschnitten = true;
    p.ausLinks = kanteLinks + links;
    p.ausRechts = p.ausLinks + breite;
    p.ausOben = kanteOben + oben;
    p.ausUnten = p.ausOben + hoehe;
    p.format = Dateiformat::Jpeg; // 8-bit output
    const Renderer renderer(m_bild, p, 1.0 / m_nenner, breite, hoehe, false, raster);
    return rendereMit(renderer, threads);
}

VorschauBild Vorschauquelle::rendereMit(const Renderer& renderer, int threads) const
{
    VorschauBild ergebnis;
    ergebnis.breite = renderer.breite();
    ergebnis.hoehe = renderer.hoehe();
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
