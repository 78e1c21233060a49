#include "geometry/RemapJob.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "geometry/Ausgabegeometrie.h"
#include "geometry/Objektiv.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <optional>

Orientierung RemapDrehung(Projektion projektion, int /*breite*/, int /*hoehe*/, Orientierung original)
{
    switch (projektion) {
    case Projektion::Panini:
    case Projektion::HorizontBegradigen:
        // A mirror before the turn reverses its sense; the mirror itself stays for the output's tag.
        return Orientierung::drehung(original.gespiegelt() ? -original.viertel() : original.viertel());
    case Projektion::Rektilinear:
        break;
    }
    return {};
}

Orientierung AusgabeOrientierung(Orientierung original, Orientierung drehung)
{
    return original.nach(drehung.invers());
}

double ScheitelAnteil(int zeile, int hoehe)
{
    if (hoehe <= 0)
        return 0.5;
    return (std::clamp(zeile, 0, hoehe - 1) + 0.5) / hoehe;
}

namespace {

// The job carries each angle as a script states it (15 significant digits), so that nona and the built-in
// remapper draw from the same numbers.
double wieImSkript(double wert)
{
    if (!std::isfinite(wert))
        throw VorlanFehler(QStringLiteral("Ein Winkel für den Remapper ist keine endliche Zahl."));
    return Ini::alsZahl(wert).toDouble();
}

// The output's format by the photo's extension, with the settings' quality or compression.
void setzeFormat(Remap::RemapParameter& p, const Einstellungen& einstellungen, const QString& datei)
{
    if (IstTiffEndung(datei)) {
        p.format = Remap::Dateiformat::Tiff;
        const std::optional<TiffKompression> k = TiffKompressionAusName(einstellungen.tifKompression.toStdString());
        if (!k)
            throw VorlanFehler(QStringLiteral("Die TIFF-Kompression „%1“ in den Einstellungen ist unbekannt (NONE, "
                                              "LZW, PACKBITS oder DEFLATE).")
                                   .arg(einstellungen.tifKompression));
        p.kompression = *k;
    } else if (IstJpegEndung(datei)) {
        p.format = Remap::Dateiformat::Jpeg;
        if (einstellungen.jpgQualitaet < 0 || einstellungen.jpgQualitaet > 100)
            throw VorlanFehler(QStringLiteral("Die JPEG-Qualität %1 in den Einstellungen liegt nicht zwischen 0 und 100.")
                                   .arg(einstellungen.jpgQualitaet));
        p.jpegQualitaet = std::max(einstellungen.jpgQualitaet, 1);
    } else {
        throw VorlanFehler(QStringLiteral("Die Datei %1 ist weder ein JPEG noch ein TIFF.").arg(datei));
    }
}

// The circle of a circular fisheye, when the profile has one and the job names it.
std::optional<Bildkreis> kreisVon(const Profil& profil, const RemapAuftrag& auftrag)
{
    if (profil.objektiv != Objektivtyp::Zirkulaer)
        return std::nullopt;
    return auftrag.bildkreis;
}

Remap::RemapParameter::Ausschnitt ausschnittFuer(const FotoLinse& linse, int breite, int hoehe)
{
    const Bildkreis& k = *linse.kreis;
    int links = std::max(0, static_cast<int>(std::ceil(k.mitteX - k.radius)));
    int rechts = std::min(breite, static_cast<int>(std::floor(k.mitteX + k.radius)) + 1);
    int oben = std::max(0, static_cast<int>(std::ceil(k.mitteY - k.radius)));
    int unten = std::min(hoehe, static_cast<int>(std::floor(k.mitteY + k.radius)) + 1);
    // The script's field of view goes across the box's width from its centre: a projection whose radius
    // ends at the rim (orthographic at 180 degrees) has no angle for half a pixel beyond it, so the box loses
    // the column farther from the centre until it fits.
    const double groesster = linse.linse.f * GroessterLinsenradius(linse.linse.art) * (1 - 1e-9);
    while (rechts - links > 1 && (rechts - links) / 2.0 > groesster) {
        if (k.mitteX - links > rechts - 1 - k.mitteX)
            ++links;
        else
            --rechts;
    }
    return {links, oben, rechts - links, unten - oben};
}

} // namespace

Remap::RemapParameter RemapJob(const Profil& profil, const Einstellungen& einstellungen, const RemapAuftrag& auftrag)
{
    const int w = auftrag.breite;
    const int h = auftrag.hoehe;
    Remap::RemapParameter p;
    p.eingabe = QFile::encodeName(auftrag.eingabe).toStdString();
    setzeFormat(p, einstellungen, auftrag.formatDatei.isEmpty() ? auftrag.eingabe : auftrag.formatDatei);
    p.interpolator = einstellungen.interpolation;
    if (p.interpolator < 0 || p.interpolator > 7)
        throw VorlanFehler(QStringLiteral("Die Interpolation %1 in den Einstellungen ist unbekannt (0 bis 7).")
                               .arg(p.interpolator));
    p.stauchung = std::clamp(static_cast<double>(profil.stauchung), 0.0, 150.0);

    const std::optional<Bildkreis> kreis = kreisVon(profil, auftrag);
    const FotoLinse linse = LinseAufFoto(profil, w, h, kreis);
    const SensorSeiten seiten = kreis ? SensorSeiten{} : SensorSeitenVon(profil.sensorangabe, profil.sensor, w, h);
    const Bildwinkel winkel{QString::number(linse.code), linse.kurz, linse.lang};
    const double pixelWinkel = kreis ? linse.pixelWinkel() : 0.0;

    // The photo: its field of view across its width, or for a circle across the box a script describes.
    p.bildBreite = w;
    p.bildHoehe = h;
    p.objektiv = linse.code;
    if (kreis) {
        const Remap::RemapParameter::Ausschnitt a = ausschnittFuer(linse, w, h);
        p.skriptAusschnitt = a;
        p.bildwinkel = wieImSkript(linse.linse.bildwinkel(a.breite) * 180 / M_PI);
        p.bildkreis = kreis;
        p.brennweitePixel = linse.linse.f;
        p.d = linse.d;
        p.e = linse.e;
    } else {
        p.bildwinkel = wieImSkript(w > h ? winkel.lang : winkel.kurz);
    }
    auto orientierung = [&] { return auftrag.orientierung ? auftrag.orientierung() : Orientierung(); };

    switch (profil.projektion) {
    case Projektion::Rektilinear:
        p.projektion = 0;
        p.breite = w;
        p.hoehe = h;
        p.ausgabeWinkel = wieImSkript(RektilinearerBildwinkel(w, h, winkel.kurz));
        break;
    case Projektion::Panini: {
        // The photo is laid out as shown, so that the Panini's straight columns are its verticals.
        const Orientierung drehung = RemapDrehung(profil.projektion, w, h, orientierung());
        const QSize gezeigt = drehung.angezeigt(QSize(w, h));
        const Leinwand l = PaniniCanvas(profil, einstellungen.groessenoptimierung, gezeigt.width(), gezeigt.height(),
                                        winkel, seiten.lang, pixelWinkel);
        p.projektion = 19;
        p.breite = l.cw;
        p.hoehe = l.ch;
        p.ausgabeWinkel = wieImSkript(l.v);
        p.roll = 90 * drehung.viertel();
        break;
    }
    case Projektion::HorizontBegradigen: {
        // The photo as shown is levelled: the job turns it upright (roll) and tilts it back (pitch).
        const Orientierung drehung = RemapDrehung(profil.projektion, w, h, orientierung());
        const QSize gezeigt = drehung.angezeigt(QSize(w, h));
        std::optional<Bildkreis> gezeigterKreis;
        if (kreis) {
            // pixel centres at integers here, continuous coordinates (edges at integers) there
            const QPointF mitte = drehung.punkt(QPointF(kreis->mitteX + 0.5, kreis->mitteY + 0.5), QSize(w, h));
            gezeigterKreis = Bildkreis{mitte.x() - 0.5, mitte.y() - 0.5, kreis->radius};
        }
        const HorizontLeinwand l = HorizontLeinwandFuer(profil, einstellungen.groessenoptimierung, gezeigt.width(),
                                                  gezeigt.height(), auftrag.scheitelAnteil, gezeigterKreis);
        p.projektion = 19;
        p.breite = l.breite;
        p.hoehe = l.hoehe;
        p.ausgabeWinkel = wieImSkript(l.v);
        p.ausgabeBeschnitten = true;
        p.ausLinks = 0;
        p.ausRechts = l.breite;
        p.ausOben = l.oben;
        p.ausUnten = l.unten;
        p.nick = l.neigungGrad == 0 ? 0.0 : wieImSkript(-l.neigungGrad);
        p.roll = 90 * drehung.viertel();
        break;
    }
    }
    Remap::WendeNonaGrenzenAn(p);
    const std::string grund = Remap::UngueltigerJob(p);
    if (!grund.empty())
        throw VorlanFehler(QStringLiteral("Die Werte ergeben keine Abbildung (%1).").arg(QString::fromStdString(grund)));
    return p;
}
