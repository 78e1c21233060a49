#pragma once
// File-name pieces as the whole program reads them: '/' and '\' both separate, the extension runs from the
// last '.' of the last component (dot included), and photo types are told by the extension in ASCII upper case.
#include <QList>
#include <QString>

#include <utility>

QString DateiName(const QString& pfad);   // text after the last separator
QString DateiEndung(const QString& pfad); // ".JPG", ".tiff" ...; empty when the last component has no dot
QString PfadStamm(const QString& pfad);   // everything before the extension, directory included
bool IstJpegEndung(const QString& pfad);  // .jpg .jpeg, any case
bool IstTiffEndung(const QString& pfad);  // .tif .tiff, any case
// A path as messages show it: with the system's separators.
QString Anzeigepfad(const QString& pfad);
inline bool IstFotoEndung(const QString& pfad) { return IstJpegEndung(pfad) || IstTiffEndung(pfad); }

// Work paths (a private folder reached through /proc/<pid>/fd, a link with a plain name) and the names the user
// knows them by: the photo, its output.
using Pfadnamen = QList<std::pair<QString, QString>>;
// `text` with every work path of `namen` replaced by its user's name, the longest first (a work file's path
// before its folder's).
QString MitNutzerpfaden(QString text, Pfadnamen namen);
