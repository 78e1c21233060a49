#pragma once
// The active profile as plain typed values, read once from the settings lines and written back to them.
// Geometry, imaging and the batch take these values, not the lines; the file keeps its texts exactly.
#include "app/Ausgabevorgabe.h"
#include "app/IniDaten.h"
#include "geometry/Bildkreis.h"
#include "geometry/Linse.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// In the order of the drop-downs (the index is the item, the text is the stored line).
enum class Objektivtyp { Vollbild, Zirkulaer, Orthografisch, Stereografisch, Equisolid, Thoby };
enum class Projektion { Panini, HorizontBegradigen, Rektilinear };
enum class Groessenmodus { WieEingang, Maximal, Benutzerdefiniert };
enum class Sensorgroesse { FourThirds, ApscCanon, ApscNikon, Vollformat };
enum class Ausgabenamensart { ProfilnameAnhaengen, NummerAnhaengen, OriginalUeberschreiben };
// Where the sensor's size comes from: the table of four sizes (Profil::sensor), a crop factor, the two sides in
// mm, or each photo's own Exif (resolved into a crop factor before the geometry sees it).
enum class Sensorquelle { Tabelle, Cropfaktor, Seiten, AusFoto };

struct Sensorangabe {
    Sensorquelle quelle = Sensorquelle::Tabelle;
    double cropfaktor = 0; // Sensorquelle::Cropfaktor (and AusFoto once resolved): 43.27 mm / the diagonal
    double breiteMm = 0;   // Sensorquelle::Seiten: the long side
    double hoeheMm = 0;    // the short side

    bool operator==(const Sensorangabe&) const = default;
};

// Where a circular fisheye's picture lies on its photos: found on each photo, or given by the photographer,
// remembered for one photo size.
struct Kreisvorgabe {
    int fotoBreite = 0;
    int fotoHoehe = 0;
    Bildkreis kreis;

    bool operator==(const Kreisvorgabe& o) const
    {
        return fotoBreite == o.fotoBreite && fotoHoehe == o.fotoHoehe && kreis.mitteX == o.kreis.mitteX &&
               kreis.mitteY == o.kreis.mitteY && kreis.radius == o.kreis.radius;
    }
};

// Which remapper a profile uses: the one built into the program, or Hugin's nona at a path; none where the
// profile names none. The settings line holds nona's path or a placeholder, whose texts only the settings code
// and the window know.
struct Remapperwahl {
    enum class Art { Eingebaut, Nona, Keiner };
    Art art = Art::Eingebaut;
    QString nonaPfad; // for Art::Nona (may be empty: a line the user cleared)

    static Remapperwahl eingebaut() { return {}; }
    static Remapperwahl nona(QString pfad) { return {Art::Nona, std::move(pfad)}; }
    bool istEingebaut() const { return art == Art::Eingebaut; }
    bool operator==(const Remapperwahl&) const = default;
};

// The remapper a settings line names, and the line for a choice (the placeholders "<eingebaut>", "<keiner>").
Remapperwahl RemapperwahlAusText(const QString& text);
QString alsText(const Remapperwahl& wahl);
// ExifTool as a settings line names it, and the line for it.
std::optional<QString> ExifToolAusText(const QString& text);
QString alsExifToolText(const std::optional<QString>& exiftool);

struct Profil {
    QString name;
    Remapperwahl remapper;
    // ExifTool's path; empty: the one in PATH, looked up at each run (see FindeExifTool); nothing where the
    // profile names none ("<keiner>"): metadata are then neither read nor copied (each result says so).
    std::optional<QString> exiftool;
    Objektivtyp objektiv = Objektivtyp::Vollbild;
    double brennweite = 7.5; // mm
    Sensorgroesse sensor = Sensorgroesse::FourThirds;
    Projektion projektion = Projektion::Panini;
    int stauchung = 100;             // 0..150
    Groessenmodus groessenmodus = Groessenmodus::WieEingang;
    int seitenverhaeltnis = 133;     // percent, for Groessenmodus::Benutzerdefiniert

    // Values the settings lines do not hold (kept beside them, see Profilzusatz):
    // a circular fisheye's projection and the field of view across its image circle, degrees;
    Linsenart kreisprojektion = Linsenart::Aequidistant;
    double kreisBildwinkel = 180;
    // the circle on photos of one size, where the photographer placed it; other sizes are searched;
    std::vector<Kreisvorgabe> kreise;
    // a sensor outside the table.
    Sensorangabe sensorangabe;

    // The circle the photographer placed for photos of this size (a placing for the size 0 x 0 holds for
    // every size: a run's own circle), if any.
    std::optional<Bildkreis> kreisFuer(int breite, int hoehe) const
    {
        for (const Kreisvorgabe& k : kreise)
            if ((k.fotoBreite == breite && k.fotoHoehe == hoehe) || (k.fotoBreite == 0 && k.fotoHoehe == 0))
                return k.kreis;
        return std::nullopt;
    }
};

// The settings outside the profiles that the remap and the batch need.
struct Einstellungen {
    // Naming of the outputs; nothing when the line names no mode (the batch refuses it per photo, naming
    // `ausgabenameText`).
    std::optional<Ausgabenamensart> ausgabename = Ausgabenamensart::ProfilnameAnhaengen;
    QString ausgabenameText;
    int interpolation = 2;          // the remapper's interpolator
    QString tifKompression = QStringLiteral("NONE");
    int jpgQualitaet = 97;
    bool groessenoptimierung = false;
    bool berechneVorschau = true;
    bool startdialog = true;        // profile choice at start-up
    // Beside the lines (vorlan-ausgabe.ini): an output folder and the form of a profile name in result names.
    Ausgabevorgabe ausgabe;
};

// The stored line of each value, and the value of a stored line (nothing for an unknown text).
QString alsText(Objektivtyp objektiv);
QString alsText(Projektion projektion);
QString alsText(Groessenmodus modus);
QString alsText(Ausgabenamensart art);
std::optional<Objektivtyp> objektivAusText(const QString& text);
std::optional<Projektion> projektionAusText(const QString& text);
std::optional<Groessenmodus> groessenmodusAusText(const QString& text);
std::optional<Sensorgroesse> sensorAusText(const QString& text); // the stored index "0".."3"
std::optional<Ausgabenamensart> ausgabenamensartAusText(const QString& text);

// Values as a user may name them on a command line: the drop-down text (any case) or a short form such as
// "equisolid", "horizont", "eingang", "apsc-nikon"; the sensor also by its index.
std::optional<Objektivtyp> objektivAusName(const QString& name);
std::optional<Projektion> projektionAusName(const QString& name);
std::optional<Groessenmodus> groessenmodusAusName(const QString& name);
std::optional<Sensorgroesse> sensorAusName(const QString& name);
// The short forms, for help texts and error messages.
QStringList objektivKurznamen();
QStringList projektionKurznamen();
QStringList groessenmodusKurznamen();
QStringList sensorKurznamen();

// The header's settings. Throws VorlanFehler ("\"text\" is an invalid integer") for a number line that is none.
Einstellungen leseEinstellungen(const IniDaten& daten);

// The active profile. Throws VorlanFehler naming the line's text for a value the profile cannot hold.
Profil leseProfil(const IniDaten& daten);
// The window shows and edits single values as their stored texts: what the user typed is stored as typed, and
// a text the typed profile cannot hold (a hand-edited file) is still shown where it can be.
enum class Profilfeld {
    Name, NonaPfad, ExiftoolPfad, Objektiv, Brennweite, Projektion, Groessenmodus, Stauchung, Sensor, Seitenverhaeltnis
};
enum class Kopffeld {
    Startdialog, BerechneVorschau, Ausgabename, Interpolation, TifKompression, JpgQualitaet, Groessenoptimierung,
    FensterLinks, FensterOben
};
// Of the active profile; the text of a profile that the settings do not hold whole throws VorlanFehler.
QString profilText(const IniDaten& daten, Profilfeld feld);
void setzeProfilText(IniDaten& daten, Profilfeld feld, const QString& text);
// Of the header; kopfVorhanden tells whether the settings reach that far.
bool kopfVorhanden(const IniDaten& daten, Kopffeld feld);
QString kopfText(const IniDaten& daten, Kopffeld feld);
void setzeKopfText(IniDaten& daten, Kopffeld feld, const QString& text);
// A flag line: set ("x") or not.
bool kopfFlag(const IniDaten& daten, Kopffeld feld);
void setzeKopfFlag(IniDaten& daten, Kopffeld feld, bool an);

// What a remap or a batch works with: the active profile and the settings, read together.
struct Arbeitswerte {
    Profil profil;
    Einstellungen einstellungen;
};
Arbeitswerte leseArbeitswerte(const IniDaten& daten);

// Writes `profil` into the active profile's block. A value that did not change keeps its stored text
// ("7.5" stays "7.5"); a changed focal length is written in the settings form ("8,5").
void schreibeProfil(IniDaten& daten, const Profil& profil);
