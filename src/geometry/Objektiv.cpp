#include "geometry/Objektiv.h"

#include "app/Fehler.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double GradProRadiant = 180.0 / M_PI;

// Sensor long and short sides in mm, by the index stored in the profile.
struct Sensor {
    const char* index;
    double lang;
    double kurz;
};
constexpr Sensor Sensoren[] = {{"0", 17.31, 12.98}, {"1", 22.4, 15.0}, {"2", 23.5, 15.7}, {"3", 36.0, 24.0}};

// The focal-length limits are written back with 15 significant digits, which can land a hair below the
// exact limit (36 / 2.94 -> 12.2448979591837). Such a value must still count as the limit itself,
// otherwise the check would never settle and the arcsine would leave its domain.
constexpr double Toleranz = 1e-12;

const Sensor& sensorDesProfils(const IniDaten& daten)
{
    const QString index = daten.profilWert(Ini::Profil::Sensor);
    for (const auto& sensor : Sensoren)
        if (index == QLatin1String(sensor.index))
            return sensor;
    throw VorlanFehler(QStringLiteral("Das Profil enthält die unbekannte Sensorgröße \"%1\" (erlaubt sind 0 bis 3).")
                           .arg(index));
}

enum class Art { Vollbild, Zirkulaer, Orthografisch, Stereografisch, Equisolid, Thoby };

Art artDesObjektivs(const QString& objektiv)
{
    // Same order as the lens drop-down.
    static const Art arten[] = {Art::Vollbild,       Art::Zirkulaer, Art::Orthografisch,
                                Art::Stereografisch, Art::Equisolid, Art::Thoby};
    const qsizetype i = Ini::Objektive.indexOf(objektiv);
    if (i < 0)
        throw VorlanFehler(QStringLiteral("Das Profil enthält den unbekannten Objektivtyp \"%1\".").arg(objektiv));
    return arten[i];
}

// arcsin for the lens formulas: a hair above 1 (see Toleranz) counts as 1, clearly above is refused.
double arkusSinus(double x, const QString& objektiv, double f)
{
    if (std::isnan(x) || x > 1 + Toleranz || x < -1 - Toleranz)
        throw VorlanFehler(QStringLiteral("Die Brennweite %1 mm ist für \"%2\" mit dieser Sensorgröße zu klein.")
                               .arg(Ini::alsDezimal(f), objektiv));
    return std::asin(std::clamp(x, -1.0, 1.0));
}

} // namespace

double Brennweite(const IniDaten& daten) { return Ini::zuDezimal(daten.profilWert(Ini::Profil::Brennweite)); }

double NominaleSensorLaenge(const IniDaten& daten) { return sensorDesProfils(daten).lang; }

SensorSeiten EffectiveSensorSize(const IniDaten& daten, int breite, int hoehe)
{
    const Sensor& sensor = sensorDesProfils(daten);
    if (breite <= 0 || hoehe <= 0)
        throw VorlanFehler(QStringLiteral("Ungültige Bildgröße %1 × %2 Pixel.").arg(breite).arg(hoehe));
    const double a = std::max(breite, hoehe);
    const double b = std::min(breite, hoehe);
    SensorSeiten seiten{sensor.lang, sensor.kurz};
    if (seiten.lang / seiten.kurz > a / b)
        seiten.lang = a * seiten.kurz / b;
    else
        seiten.kurz = b * seiten.lang / a;
    return seiten;
}

double LensTheta(const QString& objektiv, double f, double r)
{
    switch (artDesObjektivs(objektiv)) {
    case Art::Vollbild:
    case Art::Zirkulaer:
        return r / f;
    case Art::Orthografisch:
        return arkusSinus(r / f, objektiv, f);
    case Art::Stereografisch:
        return 2 * std::atan(r / (2 * f));
    case Art::Equisolid:
        return 2 * arkusSinus(r / (2 * f), objektiv, f);
    case Art::Thoby:
        return 1.4 * arkusSinus(r / (1.47 * f), objektiv, f);
    }
    return 0;
}

double LensThetaOderNaN(const QString& objektiv, double f, double r)
{
    auto bogen = [](double x) { return std::abs(x) > 1 + Toleranz ? NAN : std::asin(std::clamp(x, -1.0, 1.0)); };
    switch (artDesObjektivs(objektiv)) {
    case Art::Vollbild:
    case Art::Zirkulaer:
        return r / f;
    case Art::Orthografisch:
        return bogen(r / f);
    case Art::Stereografisch:
        return 2 * std::atan(r / (2 * f));
    case Art::Equisolid:
        return 2 * bogen(r / (2 * f));
    case Art::Thoby:
        return 1.4 * bogen(r / (1.47 * f));
    }
    return NAN;
}

Bildwinkel LensFieldOfView(const IniDaten& daten, double f, double kurz, double lang)
{
    const QString objektiv = daten.profilWert(Ini::Profil::Objektiv);
    const Art art = artDesObjektivs(objektiv);
    if (!(f > 0))
        throw VorlanFehler(QStringLiteral("Die Brennweite %1 mm ist ungültig.").arg(Ini::alsDezimal(f)));
    static const char* codes[] = {"3", "2", "8", "10", "21", "20"};
    Bildwinkel winkel;
    winkel.code = QLatin1String(codes[static_cast<int>(art)]);
    // Field of view across a side d is 2 theta(d / 2).
    winkel.kurz = 2 * LensTheta(objektiv, f, kurz / 2) * GradProRadiant;
    winkel.lang = 2 * LensTheta(objektiv, f, lang / 2) * GradProRadiant;
    return winkel;
}

bool CheckFocalLength(IniDaten& daten)
{
    const QString objektiv = daten.profilWert(Ini::Profil::Objektiv);
    const double f = Brennweite(daten);
    double kleinste = 0;
    if (objektiv == Ini::Objektive.at(1) || objektiv == Ini::Objektive.at(0) || objektiv == Ini::Objektive.at(3)) {
        if (f >= 1)
            return true;
        kleinste = 1;
    } else {
        double teiler = 0;
        if (objektiv == Ini::Objektive.at(2))
            teiler = 2;
        else if (objektiv == Ini::Objektive.at(4))
            teiler = 4;
        else if (objektiv == Ini::Objektive.at(5))
            teiler = 2.94;
        else
            return true; // unknown lens text: the remap refuses it with its own message
        const double lang = NominaleSensorLaenge(daten);
        if (lang <= teiler * f * (1 + Toleranz))
            return true;
        kleinste = lang / teiler;
    }
    daten.setzeProfilWert(Ini::Profil::Brennweite, Ini::alsDezimal(kleinste));
    return false;
}
