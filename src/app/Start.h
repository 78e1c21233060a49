#pragma once
// Start-up and shut-down work that needs no window: the command line, the directories,
// the settings file beside the program, loading the settings with repair of a broken file.
#include "app/Arbeitsumgebung.h"
#include "app/IniDaten.h"

#include <QString>
#include <QStringList>

// Opens /dev/null for each standard channel (0, 1, 2) the program was started without, before anything else
// opens a file: otherwise the next file opened (an event descriptor, a photo) gets that number, and reading
// "standard input" or writing a line reads or writes it.
void OeffneStandardkanaele();

// Names of what is no photo (JPEG or TIFF) among `pfade`, in order.
QStringList KeineFotos(const QStringList& pfade);
// The message that names files left out because they are no photos.
QString KeineFotosText(const QStringList& andere);

struct Verzeichnisvorgaben {
    QString konfigVerzeichnis;   // ends in '/'
    QString tempBasis;           // where the private work directory is made; ends in '/' or is empty
    QString programmVerzeichnis; // ends in '/'
};
// ~/.config/vorlan/ (XDG), TEMP / TMP / the platform's temp dir, the executable's directory.
Verzeichnisvorgaben StandardVerzeichnisse();

// Prepares the directories. Returns the fatal message, or an empty text when the run may go on;
// then `umgebung` holds the directories, with a private work directory (0700) inside the temp base.
QString PrepareDirectories(const Verzeichnisvorgaben& vorgaben, Arbeitsumgebung& umgebung);
// Removes the private work directory with everything in it.
void EntferneArbeitsverzeichnis(const Arbeitsumgebung& umgebung);

struct GeladeneEinstellungen {
    IniDaten daten;
    bool ausDatei = false;       // false: default content of a first start
    int ausgabenameAuswahl = 0;  // item of the naming drop-down chosen by the file (0..2)
    QString warnung;             // set when a broken file was kept aside as vorlan.ini.defekt
};
enum class Unbrauchbar {
    Aufbewahren, // keep the file as vorlan.ini.defekt and go on with what can be kept (the window)
    Abbrechen    // throw VorlanFehler with the reason; nothing is written (programs that only read)
};
// Loads vorlan.ini (migrating older layouts) or creates the default content, with the real tools
// filled in when they are on PATH. A file that cannot be read throws VorlanFehler.
GeladeneEinstellungen LadeEinstellungen(const QString& iniPfad, Unbrauchbar unbrauchbar = Unbrauchbar::Aufbewahren);
