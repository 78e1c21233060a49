#include "geometry/Brennweitengrenze.h"

#include "app/Fehler.h"

#include <algorithm>
#include <cmath>

bool BrennweiteMoeglich(Objektivtyp objektiv, double f, const SensorSeiten& seiten, bool quer)
{
    if (!(f > 0) || !std::isfinite(f))
        return false;
    Bildwinkel winkel;
    try {
        winkel = LensFieldOfView(objektiv, f, seiten.kurz, seiten.lang);
    } catch (const VorlanFehler&) {
        return false; // beyond the lens formula's largest radius
    }
    // As the image line writes it (15 significant digits) and the readers take it back.
    const double v = quer ? winkel.lang : winkel.kurz;
    bool zahl = false;
    const double geschrieben = Ini::alsZahl(v).toDouble(&zahl);
    return zahl && geschrieben <= GroessterSkriptBildwinkel;
}

Brennweitengrenze KuerzesteBrennweite(Objektivtyp objektiv, const SensorSeiten& seiten, bool quer, double untergrenze)
{
    Brennweitengrenze grenze;
    // The lens formula's limit, exact: it has always been shown and stored as this quotient, which
    // LinsenradiusToleranz lets through when written back with 15 digits.
    const double radius = GroessterLinsenradius(LinsenartVon(objektiv));
    grenze.kuerzeste = std::max(untergrenze, std::isfinite(radius) ? seiten.lang / (2 * radius) : 0.0);
    if (grenze.kuerzeste > 0 && BrennweiteMoeglich(objektiv, grenze.kuerzeste, seiten, quer))
        return grenze;

    // The full turn: the field of view falls as the focal length grows. Halve the interval between one too
    // short and one long enough, then round up to 0.01 mm, a value one can type.
    grenze.vollerUmlauf = true;
    double kurz = grenze.kuerzeste;
    double lang = std::max(grenze.kuerzeste, 1.0);
    while (!BrennweiteMoeglich(objektiv, lang, seiten, quer)) {
        kurz = lang;
        lang *= 2;
        if (lang > Ini::GroessteBrennweite * 1024)
            throw VorlanFehler(QStringLiteral("Für diesen Sensor gibt es keine brauchbare Brennweite."));
    }
    for (int i = 0; i < 80 && lang - kurz > 1e-12 * lang; ++i) {
        const double mitte = (kurz + lang) / 2;
        (BrennweiteMoeglich(objektiv, mitte, seiten, quer) ? lang : kurz) = mitte;
    }
    double gerundet = std::ceil(lang * 100) / 100;
    while (!BrennweiteMoeglich(objektiv, gerundet, seiten, quer))
        gerundet = std::round(gerundet * 100 + 1) / 100;
    grenze.kuerzeste = std::max(untergrenze, gerundet);
    return grenze;
}

std::optional<SensorSeiten> SensorDesProfils(const Profil& profil)
{
    switch (profil.sensorangabe.quelle) {
    case Sensorquelle::Tabelle: return NominaleSensorSeiten(profil.sensor);
    case Sensorquelle::Seiten: {
        const Sensorangabe& s = profil.sensorangabe;
        if (!(s.breiteMm > 0 && s.hoeheMm > 0))
            return std::nullopt;
        return SensorSeiten{std::max(s.breiteMm, s.hoeheMm), std::min(s.breiteMm, s.hoeheMm)};
    }
    case Sensorquelle::Cropfaktor:
    case Sensorquelle::AusFoto: break;
    }
    return std::nullopt;
}

std::optional<Brennweitengrenze> BrennweiteZuKurz(const Profil& profil, bool kreisBekannt)
{
    if (profil.objektiv == Objektivtyp::Zirkulaer && kreisBekannt)
        return std::nullopt;
    const std::optional<SensorSeiten> seiten = SensorDesProfils(profil);
    if (!seiten)
        return std::nullopt;
    // A photo of the sensor's own shape, stored across: its image line spans the whole long side. Any other
    // photo on this sensor is trimmed to a shorter one and sees less.
    const double f = profil.brennweite;
    if (f >= KleinsteBrennweite && BrennweiteMoeglich(profil.objektiv, f, *seiten, true))
        return std::nullopt;
    return KuerzesteBrennweite(profil.objektiv, *seiten, true, KleinsteBrennweite);
}

QString BrennweiteZuKurzText(double f, Objektivtyp objektiv, const QString& sensor, const Brennweitengrenze& grenze,
                             const QString& nachWert)
{
    QString text = QStringLiteral("Die Brennweite %1 mm ist für „%2“ mit %3 zu kurz; die kürzeste mögliche ist %4 mm%5.")
                       .arg(Ini::alsDezimal(f), alsText(objektiv), sensor, Ini::alsDezimal(grenze.kuerzeste), nachWert);
    if (grenze.vollerUmlauf)
        text += QStringLiteral(" Mit einer kürzeren wäre der Bildwinkel über die lange Seite des Sensors größer als 360°.");
    return text;
}

QString SensorBeschreibung(const Profil& profil)
{
    const Sensorangabe& s = profil.sensorangabe;
    switch (s.quelle) {
    case Sensorquelle::Tabelle: break;
    case Sensorquelle::Seiten:
        return QStringLiteral("dem Sensor %1 × %2 mm").arg(Ini::alsDezimal(s.breiteMm), Ini::alsDezimal(s.hoeheMm));
    case Sensorquelle::Cropfaktor:
    case Sensorquelle::AusFoto:
        return QStringLiteral("dem Cropfaktor %1").arg(Ini::alsDezimal(s.cropfaktor));
    }
    return QStringLiteral("der Sensorgröße „%1“").arg(Ini::Sensoren.value(static_cast<int>(profil.sensor)));
}
