#pragma once
// The values of a profile that the settings lines have no place for: a circular fisheye's projection, the field
// of view across its image circle and the circles the photographer placed; a sensor outside the table of four.
// They live in a file of their own beside vorlan.ini, keyed by profile name, so that the settings lines stay
// exactly as every reader of them expects; a profile without such values has no entry. What a later version
// writes there and this one does not understand is kept: each entry is written back from the entry as read,
// with only the values changed here put in.
#include "app/Profil.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>

struct Profilzusatz {
    Linsenart kreisprojektion = Linsenart::Aequidistant;
    double kreisBildwinkel = 180;
    std::vector<Kreisvorgabe> kreise;
    Sensorangabe sensorangabe;

    // The entry as the file held it (empty for a new one): keys of a later version, a projection or sensor
    // source this version does not know, a value it refused stay in it until the value is changed here.
    QJsonObject roh;
    // The values of the entry the reader refused (they keep their defaults above), each a sentence naming the
    // file, the profile, the value and its range.
    QStringList abgelehnt;

    // The values alone; where they came from does not make two entries differ.
    bool operator==(const Profilzusatz& o) const
    {
        return kreisprojektion == o.kreisprojektion && kreisBildwinkel == o.kreisBildwinkel && kreise == o.kreise &&
               sensorangabe == o.sensorangabe;
    }
    // Nothing differs from a profile the settings lines describe whole, and the file held nothing for it.
    bool leer() const { return *this == Profilzusatz() && roh.isEmpty(); }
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
// read or is no such file (it is then left as it is, never overwritten by the program). A value outside its
// range (see Wertebereiche) keeps its default and is named in its entry's `abgelehnt`; a value this version
// does not know (a projection's name, a sensor source) keeps its default silently. `kopf` (if given) receives
// what the file holds beside the entries (its version, keys of a later version) for writing it back.
Profilzusaetze LeseProfilzusaetze(const QString& pfad, QJsonObject* kopf = nullptr);
// Writes the file whole (a new file renamed over the old one), each entry from the one read with the changed
// values put in, and `kopf` as read; a later version's number stays. Throws VorlanFehler naming the file.
void SchreibeProfilzusaetze(const QString& pfad, const Profilzusaetze& zusaetze, const QJsonObject& kopf = {});
// Throws VorlanFehler with the refused values of the profile's entry, if any: a run must not go on with
// defaults in their place.
void PruefeProfilzusatz(const Profilzusaetze& zusaetze, const QString& profilname);
// Every refused value of all entries, in the order of the profile names.
QStringList AbgelehnteProfilzusaetze(const Profilzusaetze& zusaetze);

// The profile's entry put into its values (the defaults without one).
void WendeAn(const Profilzusaetze& zusaetze, Profil& profil);
// The profile's values taken into its entry (which keeps what it was read from); an entry with nothing but
// defaults and nothing read is removed.
void Uebernimm(Profilzusaetze& zusaetze, const Profil& profil);
