#pragma once
// Metadata operations through ExifTool: pure argument builders and output parser, and the three runs.
#include "app/IniDaten.h"
#include "app/ProzessLaeufer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A path that ExifTool could read as an option ("-x.jpg") is passed as "./-x.jpg".
QString ExifToolPfadArgument(const QString& pfad);
QStringList LeseOrientierungArgumente(const QString& foto);
QStringList SchreibeOrientierungArgumente(const QString& ausgabe);
QStringList KopiereMetadatenArgumente(const QString& eingabe, const QString& ausgabe);
// First output line "Orientation : 6" -> 6; no line -> 1. Throws for a character that is no digit.
int ParseOrientierung(const QByteArray& ausgabe);

// 0 when the profile's ExifTool path names no existing file.
int ReadOrientation(const IniDaten& daten, ProzessLaeufer& laeufer, const QString& foto);
// Nothing for "<keiner>"; throws VorlanFehler when ExifTool cannot start or fails. Removes "<ausgabe>_original".
void WriteOrientation(const IniDaten& daten, ProzessLaeufer& laeufer, const QString& ausgabe);
void CopyMetadata(const IniDaten& daten, ProzessLaeufer& laeufer, const QString& eingabe, const QString& ausgabe);
