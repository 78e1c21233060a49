#pragma once
// Where results go and how their names look, beyond the naming mode of the settings lines: an output folder and
// whether a profile name in a result's name keeps its blanks. Kept beside the settings in vorlan-ausgabe.ini
// (CR LF lines: "[Ausgabeordner]", the folder or empty, "[Namensform]", "mit Leerzeichen" or "ohne Leerzeichen"),
// so that vorlan.ini keeps its lines as every reader of them expects.
#include <QString>

struct Ausgabevorgabe {
    QString ordner;                // empty: each result beside its photo
    bool ohneLeerzeichen = false;  // "Profilname anhängen" writes the name's blanks as "_"

    bool operator==(const Ausgabevorgabe&) const = default;
};

namespace AusgabevorgabeTexte {
inline const QString MitLeerzeichen = QStringLiteral("mit Leerzeichen");
inline const QString OhneLeerzeichen = QStringLiteral("ohne Leerzeichen");
} // namespace AusgabevorgabeTexte

QString AusgabevorgabePfad(const QString& iniPfad);
// The defaults when the file is missing. Throws VorlanFehler naming the file for one that is there but not as
// written here: a run must not put results somewhere the photographer did not choose.
Ausgabevorgabe LeseAusgabevorgabe(const QString& pfad);
// Writes the file whole (a new file renamed over the old one); a default choice with no file yet writes none.
// Throws VorlanFehler naming the file.
void SchreibeAusgabevorgabe(const QString& pfad, const Ausgabevorgabe& vorgabe);
