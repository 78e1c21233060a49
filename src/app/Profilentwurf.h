#pragma once
// The settings being edited in the main window, kept apart from the window: the settings lines (held as
// vorlan.ini holds them and written back byte for byte, since other readers go by each line's place) and the
// values of the profiles that live beside them (Profilzusatz), with those of the active profile at hand.
//
// The window reads typed values from here, hands every change of a control to one of the changes below and then
// shows what this holds. A change writes the same text the settings have always received for it and says
// whether anything changed, so that the window asks for a new preview only when a value really did.
// Reads of the active profile throw VorlanFehler where the settings do not hold its block, as the lines do.
#include "app/IniDaten.h"
#include "app/Profil.h"
#include "app/Profile.h"
#include "app/Profilzusatz.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class Profilentwurf {
public:
    // --- the files ---
    struct Ladung {
        int ausgabenameAuswahl = 0; // the naming drop-down's item the file chose (see LadeEinstellungen)
        QString warnung;            // for the user once the window shows: a broken settings file kept aside, a
                                    // file of values beside the lines that cannot be read or holds values out
                                    // of range, two profiles of one name
    };
    // vorlan.ini (or the defaults of a first start, see LadeEinstellungen) and the values beside it; the active
    // profile's values are then at hand. Throws VorlanFehler for a settings file that cannot be read at all, and
    // nothing has changed then. A file of values beside that cannot be read is named in the warning; it is then
    // left as it is, and the defaults hold in its place. So is each value of it out of its range: its default
    // holds until it is changed here, and the file keeps it until then.
    Ladung lade(const QString& iniPfad);
    // Writes vorlan.ini whole; throws VorlanFehler when that fails (the former file is then intact).
    void speichereEinstellungen(const QString& iniPfad) const;
    // Writes the values beside the lines (vorlan-profile.json), unless there are none and never were, or the
    // file could not be read; throws VorlanFehler naming the file when that fails.
    void speichereZusaetze(const QString& iniPfad) const;

    // Writes where results go (vorlan-ausgabe.ini) when it was read or changed; throws VorlanFehler naming the file.
    void speichereAusgabe(const QString& iniPfad) const;

    // The lines themselves, for the expert dialog and the batch, which read and write the header's values.
    IniDaten& daten() { return m_daten; }
    const IniDaten& daten() const { return m_daten; }
    // The values beside the lines, by profile name, for a batch.
    const Profilzusaetze& zusaetze() const { return m_zusaetze; }

    // --- the header ---
    // Throws VorlanFehler like leseEinstellungen.
    Einstellungen einstellungen() const;
    bool startdialog() const;
    bool setzeStartdialog(bool an);
    bool berechneVorschau() const;
    bool setzeBerechneVorschau(bool an);
    bool setzeAusgabename(Ausgabenamensart art);
    // Where results go and how their names look beyond the naming mode (beside the lines).
    const Ausgabevorgabe& ausgabe() const { return m_ausgabe; }
    bool setzeAusgabe(const Ausgabevorgabe& ausgabe);
    // The window's remembered place; nothing when none is remembered. Throws VorlanFehler for a line that is
    // no number.
    std::optional<QPoint> fensterplatz() const;
    bool setzeFensterplatz(QPoint platz);

    // --- the profiles ---
    // In file order: item i of the profile drop-down is profile i.
    QStringList profilNamen() const;
    int aktivesProfil() const;
    bool aktivesProfilVollstaendig() const;
    // Makes profile k active and takes up its values beside the lines (also when it was active already).
    bool waehleProfil(int k);
    // A copy of the active profile, with its values beside the lines, named "Profil n+1" (or the next number
    // no profile bears) and made active (see NeuesProfil); returns its index.
    int neuesProfil();
    // Renames the active profile, unless another profile bears the name: two profiles of one name would share
    // their values beside the lines, and nothing could choose one of them by its name. False then, and the old
    // name stays. Its values beside the lines go with the name; an entry that another profile holds under the
    // old name (two of one name in a file edited by hand) stays that profile's.
    bool benenneProfil(const QString& name);
    // Deletes profile k and takes up the values of the one then active (see LoescheProfil); the entry beside the
    // lines goes with the last profile of its name.
    ProfilLoeschung loescheProfil(int k);
    // Whether a profile other than the one at index `ausser` is called `name`.
    bool nameMehrfach(const QString& name, int ausser) const;
    // `basis`, or "basis (2)", "basis (3)" … : the first that no other profile than the active one bears.
    QString freierName(const QString& basis) const;

    // --- the active profile, read ---
    // With its values beside the lines. Throws VorlanFehler like leseProfil for a value it cannot hold.
    Profil profil() const;
    // Single values, also of a profile that leseProfil refuses: nothing for a text no choice stands for.
    QString name() const;
    Remapperwahl remapper() const;
    std::optional<QString> exiftool() const;
    std::optional<Objektivtyp> objektiv() const;
    // The focal length as it was typed or stored ("7.5" stays "7.5").
    QString brennweiteText() const;
    std::optional<Sensorgroesse> sensor() const;
    std::optional<Projektion> projektion() const;
    std::optional<Groessenmodus> groessenmodus() const;
    // Throw VorlanFehler for a text that is no integer.
    int stauchung() const;
    int seitenverhaeltnis() const;
    // Its values beside the lines.
    const Profilzusatz& zusatz() const { return m_zusatz; }

    // --- the active profile, changed ---
    bool setzeRemapper(const Remapperwahl& wahl);
    bool setzeExiftool(const std::optional<QString>& pfad);
    bool setzeObjektiv(Objektivtyp objektiv);
    // As typed: the settings keep the photographer's own text. The text must be a decimal (Ini::istDezimal).
    bool setzeBrennweiteText(const QString& eingabe);
    // In the settings form ("8,5").
    bool setzeBrennweite(double mm);
    bool setzeSensor(Sensorgroesse sensor);
    // A rectilinear view takes the input's size: its size mode becomes WieEingang.
    bool setzeProjektion(Projektion projektion);
    bool setzeGroessenmodus(Groessenmodus modus);
    bool setzeStauchung(int wert);
    bool setzeSeitenverhaeltnis(int prozent);
    // All values of `profil` but its name (see benenneProfil), those beside the lines included; a value that
    // stays keeps its stored text (see schreibeProfil).
    bool uebernimmProfil(const Profil& profil);

    // Whether the lens and sensor take the focal length; `kreisBekannt`: a circular fisheye's circle is known on
    // the photo, so that its focal length is not used (it must still be a length above 0). Otherwise the nearest that works is stored (the longest
    // the settings hold, or the shortest the lens takes, see BrennweiteZuKurz) and false returned; `warum` then
    // says why in a sentence for the photographer, where the lens sets the limit. Throws VorlanFehler for a
    // focal length that is no number, and for a sensor outside the table where the lens has a limit.
    bool brennweiteAnnehmbar(bool kreisBekannt, QString* warum = nullptr);

    // --- the active profile's values beside the lines, changed ---
    // A field of view across the circle the projection cannot draw becomes its widest (see Wertebereiche).
    bool setzeKreisprojektion(Linsenart art);
    bool setzeKreisBildwinkel(double grad);
    // The circle the photographer placed on photos of one size; it counts before a placing for every size.
    bool setzeKreis(const Kreisvorgabe& vorgabe);
    // Forgets the circle placed for photos of this size.
    bool vergissKreis(QSize foto);
    // A new source of the sensor's size starts from the table's sensor, so that a preview has a size to go
    // by at once; the table and each photo's Exif keep no values of the other sources.
    bool waehleSensorquelle(Sensorquelle quelle);
    bool setzeCropfaktor(double cropfaktor);
    bool setzeSensorseiten(double breiteMm, double hoeheMm);

private:
    bool setzeText(Profilfeld feld, const QString& text);
    bool setzeKopf(Kopffeld feld, const QString& text);
    // The active profile's entry beside the lines, or the defaults.
    void ladeZusatz();
    // Keeps the active values under the profile's name (none when they are all defaults).
    void legeZusatzAb();
    template <typename Aenderung>
    bool aendereZusatz(Aenderung&& aenderung);

    IniDaten m_daten;
    Profilzusaetze m_zusaetze;
    QJsonObject m_zusatzKopf; // what the file beside holds besides the entries, written back as read
    Profilzusatz m_zusatz;
    bool m_zusaetzeSchreiben = true; // false when the file could not be read: it is left alone
    Ausgabevorgabe m_ausgabe;
    bool m_ausgabeSchreiben = true;  // likewise for vorlan-ausgabe.ini
};
