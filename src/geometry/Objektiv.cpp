/*
 * Turns the profile's lens type, sensor and focal length into the lens model's values and the
 * fields of view a remap job writes. Sensor sides come from the table, a crop factor or sides in
 * mm, and are trimmed to the photo's aspect so that `lang` belongs to the photo's long side.
 * LinseAufFoto checks the focal length against those trimmed sides before LensFieldOfView computes
 * the angles, so a focal length that is too short is refused in words that name the profile's
 * values. A circular fisheye with a known circle skips sensor and focal length and is placed by
 * KreisLinse from the circle's pixels. Refusals are thrown as VorlanFehler.
 */
#include "geometry/Objektiv.h"

#include "app/Fehler.h"
#include "app/Wertebereiche.h"
#include "geometry/Brennweitengrenze.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double GradProRadiant = 180.0 / M_PI;

// Sensor long and short sides in mm, in the order of Sensorgroesse.
struct Sensor {
    double lang;
    double kurz;
};
// Indexed by the enum's integer value, so the rows must keep the order of Sensorgroesse's
// enumerators.
constexpr Sensor Sensoren[] = {{17.31, 12.98}, {22.4, 15.0}, {23.5, 15.7}, {36.0, 24.0}};

const Sensor& sensorVon(Sensorgroesse sensor) { return Sensoren[static_cast<int>(sensor)]; }

} // namespace

double NominaleSensorLaenge(Sensorgroesse sensor) { return sensorVon(sensor).lang; }

SensorSeiten NominaleSensorSeiten(Sensorgroesse sensor) { return {sensorVon(sensor).lang, sensorVon(sensor).kurz}; }

double TabellenCropfaktor(Sensorgroesse sensor)
{
    // For {36.0, 24.0} the hypotenuse is sqrt(1872) = 43.2666, equal to KleinbildDiagonale, so
    // full frame gives 1.
    return KleinbildDiagonale / std::hypot(sensorVon(sensor).lang, sensorVon(sensor).kurz);
}

SensorSeiten EffectiveSensorSize(Sensorgroesse sensor, int breite, int hoehe)
{
    if (breite <= 0 || hoehe <= 0)
        throw VorlanFehler(QStringLiteral("Ungültige Bildgröße %1 × %2 Pixel.").arg(breite).arg(hoehe));
    const double a = std::max(breite, hoehe);
    const double b = std::min(breite, hoehe);
    SensorSeiten seiten{sensorVon(sensor).lang, sensorVon(sensor).kurz};
    // Shortens whichever side sticks out of the photo's ratio. {22.4, 15.0} (ratio 1.493) on 6000
    // x 4000 (1.5) keeps lang and sets kurz = 4000 * 22.4 / 6000 = 14.93; on a square photo lang
    // becomes 15.0.
    if (seiten.lang / seiten.kurz > a / b)
        seiten.lang = a * seiten.kurz / b;
    else
        seiten.kurz = b * seiten.lang / a;
    return seiten;
}

Linsenart LinsenartVon(Objektivtyp objektiv)
{
    switch (objektiv) {
    case Objektivtyp::Vollbild:
    case Objektivtyp::Zirkulaer: return Linsenart::Aequidistant;
    case Objektivtyp::Orthografisch: return Linsenart::Orthografisch;
    case Objektivtyp::Stereografisch: return Linsenart::Stereografisch;
    case Objektivtyp::Equisolid: return Linsenart::Aequisolid;
    case Objektivtyp::Thoby: return Linsenart::ThobyGenaehert;
    }
    return Linsenart::Aequidistant;
}

double LensTheta(Objektivtyp objektiv, double f, double r)
{
    const Linsenart art = LinsenartVon(objektiv);
    // NaN comes only from an arcsine argument beyond 1 + LinsenradiusToleranz.
    const double theta = Linse{art, f}.winkel(r);
    // Only a lens with a largest radius has no angle somewhere; there the focal length is too short.
    if (std::isnan(theta) && std::isfinite(GroessterLinsenradius(art)))
        throw VorlanFehler(QStringLiteral("Die Brennweite %1 mm ist für \"%2\" mit dieser Sensorgröße zu klein.")
                               .arg(Ini::alsDezimal(f), alsText(objektiv)));
    return theta;
}

double LensThetaOderNaN(Objektivtyp objektiv, double f, double r) { return Linse{LinsenartVon(objektiv), f}.winkel(r); }

Bildwinkel LensFieldOfView(Objektivtyp objektiv, double f, double kurz, double lang)
{
    if (!(f > 0))
        throw VorlanFehler(QStringLiteral("Die Brennweite %1 mm ist ungültig.").arg(Ini::alsDezimal(f)));
    Bildwinkel winkel;
    // Zirkulaer gives code 2 and Vollbild 3; the other types have one code each.
    winkel.code = QString::number(PanoToolsCode(LinsenartVon(objektiv), objektiv == Objektivtyp::Zirkulaer));
    // Field of view across a side d is 2 theta(d / 2).
    winkel.kurz = 2 * LensTheta(objektiv, f, kurz / 2) * GradProRadiant;
    winkel.lang = 2 * LensTheta(objektiv, f, lang / 2) * GradProRadiant;
    return winkel;
}

std::optional<double> CheckFocalLength(Objektivtyp objektiv, double f, Sensorgroesse sensor)
{
    // A lens that images every radius takes any focal length from 1 mm; one with a largest radius needs the
    // sensor's half long side within it.
    const double groessterRadius = GroessterLinsenradius(LinsenartVon(objektiv));
    // Such lenses share the floor of 1 mm (KleinsteBrennweite); below it, 1 is returned as the
    // shortest.
    if (!std::isfinite(groessterRadius))
        return f >= 1 ? std::nullopt : std::optional<double>(1.0);
    const double teiler = 2 * groessterRadius;
    const double lang = NominaleSensorLaenge(sensor);
    // The tolerance lets a limit written back with 15 digits pass. Equisolid (largest radius 2) on
    // full frame: teiler 4, so 36 / 4 = 9 mm is the shortest.
    if (lang <= teiler * f * (1 + LinsenradiusToleranz))
        return std::nullopt;
    return lang / teiler;
}

namespace {

QString gradText(double grad) { return KurzeZahl(grad) + QStringLiteral("°"); }

} // namespace

SensorSeiten SensorSeitenVon(const Sensorangabe& angabe, Sensorgroesse tabelle, int breite, int hoehe)
{
    if (breite <= 0 || hoehe <= 0)
        throw VorlanFehler(QStringLiteral("Ungültige Bildgröße %1 × %2 Pixel.").arg(breite).arg(hoehe));
    const double a = std::max(breite, hoehe);
    const double b = std::min(breite, hoehe);
    switch (angabe.quelle) {
    case Sensorquelle::Tabelle: break;
    case Sensorquelle::Cropfaktor:
    case Sensorquelle::AusFoto: {
        // Both crop-factor sources read `cropfaktor`; the diagonal is split in the photo's own
        // pixel ratio, so no trimming follows.
        if (!BereichFuer(Wertart::Cropfaktor).enthaelt(angabe.cropfaktor))
            throw VorlanFehler(QStringLiteral("Der Cropfaktor %1 ist ungültig; erlaubt: %2.")
                                   .arg(KurzeZahl(angabe.cropfaktor), BereichFuer(Wertart::Cropfaktor).alsText()));
        // Crop 1.5 on 6000 x 4000: diagonale 28.844, schraege 7211.1, sides 24.0 and 16.0 mm.
        const double diagonale = KleinbildDiagonale / angabe.cropfaktor;
        const double schraege = std::hypot(a, b);
        return {diagonale * a / schraege, diagonale * b / schraege};
    }
    case Sensorquelle::Seiten: {
        // The sides may be given in either order; max and min pair the longer one with the photo's
        // long side before the same trimming as EffectiveSensorSize.
        const double lang = std::max(angabe.breiteMm, angabe.hoeheMm);
        const double kurz = std::min(angabe.breiteMm, angabe.hoeheMm);
        const Wertebereich& seite = BereichFuer(Wertart::SensorMm);
        if (!seite.enthaelt(kurz) || !seite.enthaelt(lang))
            throw VorlanFehler(QStringLiteral("Die Sensorgröße %1 × %2 mm ist ungültig; erlaubt ist je Seite %3.")
                                   .arg(KurzeZahl(angabe.breiteMm), KurzeZahl(angabe.hoeheMm), seite.alsText()));
        SensorSeiten seiten{lang, kurz};
        if (seiten.lang / seiten.kurz > a / b)
            seiten.lang = a * seiten.kurz / b;
        else
            seiten.kurz = b * seiten.lang / a;
        return seiten;
    }
    }
    // Only Sensorquelle::Tabelle reaches this line; the table's sensor is trimmed to the photo.
    return EffectiveSensorSize(tabelle, breite, hoehe);
}

FotoLinse KreisLinse(Linsenart projektion, double bildwinkelGrad, const Bildkreis& kreis, int breite, int hoehe)
{
    if (breite <= 0 || hoehe <= 0)
        throw VorlanFehler(QStringLiteral("Ungültige Bildgröße %1 × %2 Pixel.").arg(breite).arg(hoehe));
    const double groesster = GroessterKreisBildwinkel(projektion);
    // Written negated so that a NaN field of view is refused too.
    if (!(bildwinkelGrad >= 1 && bildwinkelGrad <= groesster))
        throw VorlanFehler(QStringLiteral("Ein Bildkreis von %1 ist für diese Projektion nicht möglich (1° bis %2).")
                               .arg(gradText(bildwinkelGrad), gradText(std::floor(groesster))));
    // The rim, where the radius is largest, must lie where the photo can say something about it.
    const double links = kreis.mitteX + 0.5;
    const double rechts = breite - 0.5 - kreis.mitteX;
    const double oben = kreis.mitteY + 0.5;
    const double unten = hoehe - 0.5 - kreis.mitteY;
    // The negation also refuses a NaN radius; a centre outside the frame makes one distance
    // non-positive.
    if (!(kreis.radius >= 8) || !(std::min({links, rechts, oben, unten}) > 0))
        throw VorlanFehler(QStringLiteral("Der Bildkreis (Mitte %1, %2, Radius %3 Pixel) liegt nicht auf dem Foto.")
                               .arg(kreis.mitteX, 0, 'f', 1)
                               .arg(kreis.mitteY, 0, 'f', 1)
                               .arg(kreis.radius, 0, 'f', 1));
    FotoLinse l;
    const double halb = bildwinkelGrad / 2 * M_PI / 180.0;
    // f = radius / g(half the field): an equidistant 180-degree circle of radius 1000 px has
    // g(pi/2) = 1.5708, so f = 636.6 px.
    l.linse = Linse{projektion, kreis.radius / LinsenRadius(projektion, halb)};
    l.code = PanoToolsCode(projektion, true);
    // A circle centred on a 6000 x 4000 photo has mitteX 2999.5, so d = 0.
    l.d = kreis.mitteX - (breite / 2.0 - 0.5);
    l.e = kreis.mitteY - (hoehe / 2.0 - 0.5);
    l.kreis = kreis;
    // A canvas is centred on the optical axis: each axis as far as both of its sides show a picture.
    const double waagrecht = std::min({kreis.radius, links, rechts});
    const double senkrecht = std::min({kreis.radius, oben, unten});
    const double breiteGrad = 2 * l.linse.winkel(waagrecht) * GradProRadiant;
    const double hoeheGrad = 2 * l.linse.winkel(senkrecht) * GradProRadiant;
    // lang and kurz follow the photo's long side, not the circle.
    l.lang = breite >= hoehe ? breiteGrad : hoeheGrad;
    l.kurz = breite >= hoehe ? hoeheGrad : breiteGrad;
    return l;
}

FotoLinse LinseAufFoto(const Profil& profil, int breite, int hoehe, const std::optional<Bildkreis>& kreis)
{
    // A known circle is used only for Zirkulaer; for every other type it is ignored.
    if (profil.objektiv == Objektivtyp::Zirkulaer && kreis)
        return KreisLinse(profil.kreisprojektion, profil.kreisBildwinkel, *kreis, breite, hoehe);
    const SensorSeiten seiten = SensorSeitenVon(profil.sensorangabe, profil.sensor, breite, hoehe);
    // Refused here in words, before a job the remapper would refuse in its own: this photo's sides decide
    // (a sensor given by its crop factor or the photo's Exif is known only now).
    const bool quer = breite > hoehe;
    if (!BrennweiteMoeglich(profil.objektiv, profil.brennweite, seiten, quer))
        throw VorlanFehler(BrennweiteZuKurzText(profil.brennweite, profil.objektiv, SensorBeschreibung(profil),
                                                KuerzesteBrennweite(profil.objektiv, seiten, quer)));
    const Bildwinkel winkel = LensFieldOfView(profil.objektiv, profil.brennweite, seiten.kurz, seiten.lang);
    FotoLinse l;
    // Focal length in pixels: mm times pixels per mm along the long side; 8 mm on a trimmed 22.4
    // mm side of a 6000-pixel photo gives 8 * 6000 / 22.4 = 2142.9 px.
    l.linse = Linse{LinsenartVon(profil.objektiv), profil.brennweite * std::max(breite, hoehe) / seiten.lang};
    l.code = winkel.code.toInt();
    l.kurz = winkel.kurz;
    l.lang = winkel.lang;
    return l;
}
