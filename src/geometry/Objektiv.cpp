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

// The focal-length limits are written back with 15 significant digits, which can land a hair below the
// exact limit (36 / 2.94 -> 12.2448979591837). Such a value must still count as the limit itself,
// otherwise the check would never settle and the arcsine would leave its domain.
constexpr double Toleranz = 1e-12;

const Sensor& sensorVon(Sensorgroesse sensor) { return Sensoren[static_cast<int>(sensor)]; }

// arcsin for the lens formulas: a hair above 1 (see Toleranz) counts as 1, clearly above is refused.
double arkusSinus(double x, Objektivtyp objektiv, double f)
{
    if (std::isnan(x) || x > 1 + Toleranz || x < -1 - Toleranz)
        throw VorlanFehler(QStringLiteral("Die Brennweite %1 mm ist für \"%2\" mit dieser Sensorgröße zu klein.")
                               .arg(Ini::alsDezimal(f), alsText(objektiv)));
    return std::asin(std::clamp(x, -1.0, 1.0));
}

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

double LensTheta(Objektivtyp objektiv, double f, double r)
{
    switch (objektiv) {
    case Objektivtyp::Vollbild:
    case Objektivtyp::Zirkulaer:
        return r / f;
    case Objektivtyp::Orthografisch:
        return arkusSinus(r / f, objektiv, f);
    case Objektivtyp::Stereografisch:
        return 2 * std::atan(r / (2 * f));
    case Objektivtyp::Equisolid:
        return 2 * arkusSinus(r / (2 * f), objektiv, f);
    case Objektivtyp::Thoby:
        return 1.4 * arkusSinus(r / (1.47 * f), objektiv, f);
    }
    return 0;
}

double LensThetaOderNaN(Objektivtyp objektiv, double f, double r)
{
    auto bogen = [](double x) { return std::abs(x) > 1 + Toleranz ? NAN : std::asin(std::clamp(x, -1.0, 1.0)); };
    switch (objektiv) {
    case Objektivtyp::Vollbild:
    case Objektivtyp::Zirkulaer:
        return r / f;
    case Objektivtyp::Orthografisch:
        return bogen(r / f);
    case Objektivtyp::Stereografisch:
        return 2 * std::atan(r / (2 * f));
    case Objektivtyp::Equisolid:
        return 2 * bogen(r / (2 * f));
    case Objektivtyp::Thoby:
        return 1.4 * bogen(r / (1.47 * f));
    }
    return NAN;
}

Bildwinkel LensFieldOfView(Objektivtyp objektiv, double f, double kurz, double lang)
{
    if (!(f > 0))
        throw VorlanFehler(QStringLiteral("Die Brennweite %1 mm ist ungültig.").arg(Ini::alsDezimal(f)));
    static const char* codes[] = {"3", "2", "8", "10", "21", "20"};
    Bildwinkel winkel;
    winkel.code = QLatin1String(codes[static_cast<int>(objektiv)]);
    // Field of view across a side d is 2 theta(d / 2).
    winkel.kurz = 2 * LensTheta(objektiv, f, kurz / 2) * GradProRadiant;
    winkel.lang = 2 * LensTheta(objektiv, f, lang / 2) * GradProRadiant;
    return winkel;
}

std::optional<double> CheckFocalLength(Objektivtyp objektiv, double f, Sensorgroesse sensor)
{
    double teiler = 0;
    switch (objektiv) {
    case Objektivtyp::Vollbild:
    case Objektivtyp::Zirkulaer:
    case Objektivtyp::Stereografisch:
        if (f >= 1)
            return std::nullopt;
        return 1.0;
    case Objektivtyp::Orthografisch:
        teiler = 2;
        break;
    case Objektivtyp::Equisolid:
        teiler = 4;
        break;
    case Objektivtyp::Thoby:
        teiler = 2.94;
        break;
    }
    const double lang = NominaleSensorLaenge(sensor);
    if (lang <= teiler * f * (1 + Toleranz))
        return std::nullopt;
    return lang / teiler;
}
