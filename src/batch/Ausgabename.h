#pragma once
#include "app/Profil.h"

#include <QSet>
#include <QString>

// stem + suffix + ext, or stem + suffix + "_n" + ext for the first n that names no existing file.
QString MakeOutputName(const QString& eingabe, const QString& suffix);
// The same, with names already promised to other photos of this run counting as taken; `reserviert`
// holds KanonischerPfad() of each, so "x.jpg", "./x.jpg" and "s/../x.jpg" are one name.

QString MakeOutputName(const QString& eingabe, const QString& suffix, const QSet<QString>& reserviert);
// A profile name as it may stand in a file name: '/', '\' and control characters become '_'.
QString DateinamenSicher(const QString& text);
// The profile name as it stands in a result's name: DateinamenSicher, and with the naming form "ohne
// Leerzeichen" each blank as "_" ("Nikon D90 10,5 mm" -> "Nikon_D90_10,5_mm").
QString ProfilnamenTeil(const Einstellungen& einstellungen, const QString& profilName);
// Where a photo's result goes before the naming mode is applied: the photo itself, or with an output folder the
// photo's name there, below the folders that lie between `wurzel` (the photos' common folder, canonical) and the
// photo's folder, so that photos of several folders keep their layout.
QString Zielort(const Einstellungen& einstellungen, const QString& eingabe, const QString& wurzel);
// Output path of a photo by the settings' naming mode (`profilName` for "Profilname anhängen") at its Zielort.
// In an output folder, "Originaldatei überschreiben" keeps the photo's name there and replaces nothing (a taken
// name gets a number, as "Nummer anhängen" does). Throws for a naming line that names no mode.
QString AusgabePfad(const Einstellungen& einstellungen, const QString& profilName, const QString& eingabe,
                    const QSet<QString>& reserviert = {}, const QString& wurzel = {});
// The one name a photo's result gets in "Profilname anhängen" when nothing is in its way; empty for the other
// modes (appending a number has no fixed name, and replacing the original leaves nothing to tell a result by).
QString FesterAusgabename(const Einstellungen& einstellungen, const QString& profilName, const QString& eingabe,
                          const QString& wurzel = {});
// Whether a file's name is one this profile gives its results in "Profilname anhängen": stem + "_" + the
// profile's name part, perhaps with "_n" after it. Only for that mode; the others give no name of their own.
bool IstErgebnisname(const Einstellungen& einstellungen, const QString& profilName, const QString& pfad);
// The deepest folder that holds all `pfade` (files), canonical; empty for none.
QString GemeinsamerOrdner(const QStringList& pfade);
// One text per file: links and "." / ".." resolved as the system resolves them; for a file that does not
// exist yet, its folder resolved and its name appended.
QString KanonischerPfad(const QString& pfad);
// What replacing `foto` in the overwrite mode must replace: the file a link points to (the link stays a
// link), otherwise the photo itself. Throws VorlanFehler for a link to nothing.
QString ErsetzteDatei(const QString& foto);
// Naming mode "Originaldatei überschreiben" without an output folder: the photos themselves are replaced.
bool UeberschreibtOriginal(const Einstellungen& einstellungen);
