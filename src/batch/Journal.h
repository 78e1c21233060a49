#pragma once
// What runs made, kept beside what they made: a file ".vorlan-journal.jsonl" in each folder that received
// results, one line per result (the result's name and state, the photo it came from and that photo's state,
// and a digest of the settings it was made with). It answers two questions no file name can: is this file a
// result, so that a run never takes it for a photo; and did this photo, as it is now, with these settings,
// already give a result that is still there as it was made, so that a resumed run skips exactly that.
//
// Lines are only ever appended, each in one write to a file opened for appending, so runs side by side (on
// one machine or several sharing the folder) never interleave their lines, and a run killed mid-write leaves
// at most one cut-off last line, which a reader passes over. A later line for the same result replaces an
// earlier one.
#include "app/Profil.h"

#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <optional>

// A file as the system sees it: a changed size, time or file (a copy, a hard link to another) shows.
struct Dateistand {
    qint64 groesse = 0;
    qint64 zeitNs = 0; // modification time
    quint64 geraet = 0;
    quint64 inode = 0;

    bool operator==(const Dateistand&) const = default;
};
// Nothing when there is no regular file. `folgen`: a link counts as the file it points to (photos may be
// links); otherwise a link is no regular file (results never are links).
std::optional<Dateistand> LiesDateistand(const QString& pfad, bool folgen);

struct Journaleintrag {
    QString ergebnis; // its name in the journal's folder
    Dateistand ergebnisStand;
    QString foto;     // canonical path
    Dateistand fotoStand;
    QString abdruck;  // Einstellungsabdruck of the run
};

// The settings a result depends on, as a short digest: the profile's geometry and the remap's settings, and
// `zusatz` for what the driver adds (values taken from each photo's Exif, a given horizon row). Names and
// program paths are not in it: they do not change the pixels.
QString Einstellungsabdruck(const Profil& profil, const Einstellungen& einstellungen, const QString& zusatz = {});

class Journal {
public:
    static QString dateiIn(const QString& ordner);

    // Reads the folder's journal; a missing or unreadable one holds nothing.
    explicit Journal(const QString& ordner);

    // The entry that made `datei` (a file in this folder) when the file is still as it was made.
    const Journaleintrag* ergebnisFuer(const QString& datei) const;
    // The result this photo, as it is now, gave with these settings, when it is still there as made.
    std::optional<QString> fertigesErgebnis(const QString& foto, const QString& abdruck) const;

    // Appends one line. Throws VorlanFehler naming the journal when it cannot be written.
    static void trageEin(const QString& ordner, const Journaleintrag& eintrag);

private:
    QString m_ordner;
    std::map<QString, Journaleintrag> m_ergebnisse; // by result name, the latest line
};

// Journals by folder, each read once, for planning a run over many photos.
class Journale {
public:
    const Journal& fuer(const QString& ordner);

private:
    std::map<QString, Journal> m_gelesen;
};
