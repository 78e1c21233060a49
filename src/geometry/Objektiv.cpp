#include "geometry/Objektiv.h"

#include "app/Fehler.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double GradProRadiant = 180.0 / M_PI;

// Sensor long and short sides in mm, in the order of Sensorgroesse.
struct Sensor {
    double lang;
    double kurz;
};
constexpr Sensor Sensoren[] = {{17.31, 12.98}, {22.4, 15.0}, {23.5, 15.7}, {36.0, 24.0}};

const Sensor& sensorVon(Sensorgroesse sensor) { return Sensoren[static_cast<int>(sensor)]; }

} // namespace

double NominaleSensorLaenge(Sensorgroesse sensor) { return sensorVon(sensor).lang; }

SensorSeiten EffectiveSensorSize(Sensorgroesse sensor, int breite, int hoehe)
{
    if (breite <= 0 || hoehe <= 0)
        throw VorlanFehler(QStringLiteral("Ungültige Bildgröße %1 × %2 Pixel.").arg(breite).arg(hoehe));
    const double a = std::max(breite, hoehe);
    const double b = std::min(breite, hoehe);
    SensorSeiten seiten{sensorVon(sensor).lang, sensorVon(sensor).kurz};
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
    if (!std::isfinite(groessterRadius))
        return f >= 1 ? std::nullopt : std::optional<double>(1.0);
    const double teiler = 2 * groessterRadius;
    const double lang = NominaleSensorLaenge(sensor);
    if (lang <= teiler * f * (1 + LinsenradiusToleranz))
        return std::nullopt;
    return lang / teiler;
}
