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
// Output path of a photo by the settings' naming mode (`profilName` for "Profilname anhängen"); throws for a
// naming line that names no mode.
QString AusgabePfad(const Einstellungen& einstellungen, const QString& profilName, const QString& eingabe,
                    const QSet<QString>& reserviert = {});
// The one name a photo's output gets when nothing is in its way: stem + "_" + profile name + extension in the
// mode "Profilname anhängen". Empty for the other modes: appending a number has no fixed name (the first
// free "_n", which another photo may hold), and replacing the original leaves nothing to tell a done photo by.
QString FesterAusgabename(const Einstellungen& einstellungen, const QString& profilName, const QString& eingabe);
// One text per file: links and "." / ".." resolved as the system resolves them; for a file that does not
// exist yet, its folder resolved and its name appended.
QString KanonischerPfad(const QString& pfad);
// What replacing `foto` in the overwrite mode must replace: the file a link points to (the link stays a
// link), otherwise the photo itself. Throws VorlanFehler for a link to nothing.
QString ErsetzteDatei(const QString& foto);
// Naming mode "Originaldatei überschreiben".
bool UeberschreibtOriginal(const Einstellungen& einstellungen);
