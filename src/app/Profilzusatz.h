#pragma once
// The values of a profile that the settings lines have no place for: a circular fisheye's projection, the field
// of view across its image circle and the circles the photographer placed; a sensor outside the table of four.
// They live in a file of their own beside vorlan.ini, keyed by profile name, so that the settings lines stay
// exactly as every reader of them expects; a profile without such values has no entry.
#include "app/Profil.h"

#include <QString>
#include <QStringList>

#include <map>

struct Profilzusatz {
    Linsenart kreisprojektion = Linsenart::Aequidistant;
    double kreisBildwinkel = 180;
    std::vector<Kreisvorgabe> kreise;
    Sensorangabe sensorangabe;

    bool operator==(const Profilzusatz&) const = default;
    // Nothing differs from a profile the settings lines describe whole.
    bool leer() const { return *this == Profilzusatz(); }
};

using Profilzusaetze = std::map<QString, Profilzusatz>;

// The file beside a vorlan.ini.
QString ProfilzusatzPfad(const QString& iniPfad);

// A circular projection by the name a user may give it ("equidistant", "equisolid", "stereografisch",
// "orthografisch", "thoby"; also German spellings such as "äquisolid"); nothing for any other name.
std::optional<Linsenart> kreisprojektionAusName(const QString& name);
// The short name, as stored and as the command line takes it.
QString kreisprojektionName(Linsenart art);
QStringList kreisprojektionKurznamen();
// For the window: "äquidistant", "äquisolid (flächentreu)", ...
QString kreisprojektionText(Linsenart art);
QStringList kreisprojektionTexte(); // in the order of kreisprojektionen()
QList<Linsenart> kreisprojektionen();

// The profile's sensor for a report: "APS-C (Nikon)", "Cropfaktor 5,6", "6,17 × 4,55 mm", "aus dem Foto".
QString SensorText(const Profil& profil);

// Reads the file; a missing file holds nothing. Throws VorlanFehler naming the file for one that cannot be
// read or is no such file (it is then left as it is, never overwritten by the program).
Profilzusaetze LeseProfilzusaetze(const QString& pfad);
// Writes the file whole (a new file renamed over the old one). Throws VorlanFehler naming the file.
void SchreibeProfilzusaetze(const QString& pfad, const Profilzusaetze& zusaetze);

// The profile's entry put into its values (the defaults without one).
void WendeAn(const Profilzusaetze& zusaetze, Profil& profil);
// The profile's values taken into its entry; an entry with nothing but defaults is removed.
void Uebernimm(Profilzusaetze& zusaetze, const Profil& profil);
