#include "remap/NonaEingabe.h"

#include "app/Fehler.h"
#include "imaging/BildSchreiber.h"
#include "imaging/BildSonde.h"
#include "imaging/Quellbild.h"
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::string dateiname(const QString& pfad) { return QFile::encodeName(pfad).toStdString(); }

} // namespace

bool NonaLiestRichtig(const QString& foto)
{
    BildAufbau a;
    try {
        a = LiesBildAufbauNachInhalt(foto);
    } catch (const VorlanFehler&) {
        return true; // unreadable: the remap step reports it
    }
    if (!a.tiff || !a.gelesen)
        return true; // not a TIFF, or one whose header the remap step reports
    if (!a.photometrischGenannt)
        return false;
    // TIFF codes: compression none, LZW, PackBits, Deflate (both codes); photometric grey (black is zero), RGB;
    // sample format unsigned integers, floating point.
    const bool grau = a.photometrisch == 1;
    const int farben = grau ? 1 : 3;
    const bool kompressionGut = a.kompression == 1 || a.kompression == 5 || a.kompression == 32773
                                || a.kompression == 8 || a.kompression == 32946;
    return !a.gekachelt && (a.anordnung == 1 || a.werteJePixel == 1) && kompressionGut
           && (((a.bitsJeWert == 8 || a.bitsJeWert == 16) && a.zahlformat == 1) || (a.bitsJeWert == 32 && a.zahlformat == 3))
           && (grau || a.photometrisch == 2) && a.werteJePixel >= farben && a.werteJePixel <= farben + 1;
}

namespace {

// The photo's pixels for a work copy; pixels nobody here can read refuse the photo, and the batch goes on.
Quellbild liesFuerKopie(const QString& foto)
{
    try {
        return LiesQuellbild(dateiname(foto));
    } catch (const VorlanAblehnung&) {
        throw;
    } catch (const VorlanFehler& e) {
        throw VorlanAblehnung(e.text());
    }
}

} // namespace

void SchreibeNonaKopie(const QString& foto, const QString& kopie)
{
    SchreibeTiffKopie(liesFuerKopie(foto), dateiname(kopie));
}

void SchreibeKreisKopie(const QString& foto, const QString& kopie, const Bildkreis& kreis, int links, int oben,
                        int breite, int hoehe)
{
    const Quellbild bild = liesFuerKopie(foto);
    if (links < 0 || oben < 0 || breite <= 0 || hoehe <= 0 || links + breite > bild.breite || oben + hoehe > bild.hoehe)
        throw VorlanFehler(QStringLiteral("Der Ausschnitt des Bildkreises liegt nicht auf dem Foto."));
    Quellbild teil;
    teil.breite = breite;
    teil.hoehe = hoehe;
    teil.sechzehn = bild.sechzehn;
    teil.grau = bild.grau;
    teil.alpha = true;
    teil.icc = bild.icc;
    const size_t probe = bild.sechzehn ? 2 : 1;
    teil.speicher = GrossPuffer(teil.zeilenProben() * probe * hoehe);
    const double r2 = kreis.radius * kreis.radius;
    for (int y = 0; y < hoehe; ++y) {
        const int qy = oben + y;
        const double dy = qy - kreis.mitteY;
        const unsigned char* quelle = bild.speicher.daten() + (static_cast<size_t>(qy) * bild.zeilenProben() + 4 * links) * probe;
        unsigned char* ziel = teil.speicher.daten() + static_cast<size_t>(y) * teil.zeilenProben() * probe;
        std::copy(quelle, quelle + 4 * breite * probe, ziel);
        for (int x = 0; x < breite; ++x) {
            const double dx = links + x - kreis.mitteX;
            // the same test as the built-in remapper's: pixel centres inside the circle
            const bool innen = dx * dx + dy * dy <= r2;
            if (bild.sechzehn) {
                uint16_t* a = reinterpret_cast<uint16_t*>(ziel) + 4 * x + 3;
                *a = !innen ? 0 : (bild.alpha ? *a : 65535);
            } else {
                uint8_t* a = ziel + 4 * x + 3;
                *a = !innen ? 0 : (bild.alpha ? *a : 255);
            }
        }
    }
    SchreibeTiffKopie(teil, dateiname(kopie));
}

double ErgebnisAbweichung(Remap::RemapParameter p, const QString& ergebnis)
{
    const QString foto = QFile::decodeName(QByteArray::fromStdString(p.eingabe));
    p.format = Remap::Dateiformat::Jpeg; // eight bits to compare
    // The output shrunk by its decoder, about 160 pixels or more on the long side, and the photo shrunk about
    // as much, so both have been smoothed alike.
    const int ausNenner = NennerFuer(Remap::GeschriebeneBreite(p), Remap::GeschriebeneHoehe(p), 160);
    const int ausLang = (std::max(Remap::GeschriebeneBreite(p), Remap::GeschriebeneHoehe(p)) + ausNenner - 1) / ausNenner;
    const int quellNenner = NennerFuer(p.bildBreite, p.bildHoehe, ausLang);
    Quellbild ein;
    try {
        ein = LiesQuellbild(dateiname(foto), quellNenner);
    } catch (const VorlanFehler&) {
        return -1; // a photo only nona reads (floats): there is nothing to hold its result against
    }
    const Quellbild aus = LiesQuellbild(dateiname(ergebnis), ausNenner);
    // the coarse grid at its widest, as for the preview: a thousandth of a pixel changes no cell
    const Remap::Renderer renderer(ein, p, 1.0 / quellNenner, aus.breite, aus.hoehe, false, 16);
    std::vector<uint8_t> erwartet(renderer.zeilenBytes() * aus.hoehe);
    renderer.rendere(0, aus.hoehe, erwartet.data(), renderer.zeilenBytes());

    // Cells of 4 x 4 pixels over the middle half in both directions: the two shrunk grids differ by up to a
    // pixel at the edges, and averaging cells takes out most of what the two ways of shrinking disagree on in
    // fine texture, while a misread photo is wrong over whole areas.
    constexpr int Zelle = 4;
    double summe = 0;
    qint64 anzahl = 0;
    for (int y0 = aus.hoehe / 4; y0 + Zelle <= aus.hoehe - aus.hoehe / 4; y0 += Zelle)
        for (int x0 = aus.breite / 4; x0 + Zelle <= aus.breite - aus.breite / 4; x0 += Zelle) {
            int ist[3] = {}, soll[3] = {};
            bool gedeckt = true;
            for (int y = y0; y < y0 + Zelle && gedeckt; ++y) {
                const uint8_t* s = erwartet.data() + y * renderer.zeilenBytes();
                for (int x = x0; x < x0 + Zelle; ++x) {
                    if (s[4 * x + 3] != 255) {
                        gedeckt = false; // the photo does not cover all of the cell
                        break;
                    }
                    for (int k = 0; k < 3; ++k) {
                        ist[k] += aus.sechzehn ? aus.zeile16(y)[4 * x + k] >> 8 : aus.zeile8(y)[4 * x + k];
                        soll[k] += s[4 * x + k];
                    }
                }
            }
            if (!gedeckt)
                continue;
            for (int k = 0; k < 3; ++k)
                summe += std::abs(ist[k] - soll[k]) / double(Zelle * Zelle);
            anzahl += 3;
        }
    return anzahl > 0 ? summe / anzahl : -1;
}
