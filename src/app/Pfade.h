#pragma once
// File-name pieces as the whole program reads them: '/' and '\' both separate, the extension runs from the
// last '.' of the last component (dot included), and photo types are told by the extension in ASCII upper case.
#include <QString>

QString DateiName(const QString& pfad);   // text after the last separator
QString DateiEndung(const QString& pfad); // ".JPG", ".tiff" ...; empty when the last component has no dot
QString PfadStamm(const QString& pfad);   // everything before the extension, directory included
bool IstJpegEndung(const QString& pfad);  // .jpg .jpeg, any case
bool IstTiffEndung(const QString& pfad);  // .tif .tiff, any case
// A path as messages show it: with the system's separators.
QString Anzeigepfad(const QString& pfad);
inline bool IstFotoEndung(const QString& pfad) { return IstJpegEndung(pfad) || IstTiffEndung(pfad); }
