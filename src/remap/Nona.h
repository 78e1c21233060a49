#pragma once
// Hugin's nona: the script it reads (written from a remap job, the only place the program writes one), its
// argument list, the name it writes under, and the reading of its messages.
#include "app/ProzessLaeufer.h"
#include "remap/RemapParameter.h"

#include <QString>
#include <QStringList>

// "-o", output prefix, script.
QStringList NonaArgumente(const QString& ausgabe, const QString& skript);
// The file the remapper really writes for a given "-o" value: it treats the value as a prefix, drops a
// trailing ".jpg" (JPEG) or ".tif" (TIFF) in any case, and appends its own extension in lower case
// ("a.JPG" -> "a.jpg", "a.jpeg" -> "a.jpeg.jpg", "a.tiff" -> "a.tiff.tif").
QString NonaGeschriebeneDatei(const QString& ausgabePraefix, bool tiff);
// Last lines of the remapper's error output, trimmed, for messages (empty when it said nothing).
QString NonaMeldungsende(const QByteArray& fehlerAusgabe);
// Why a run failed, in German; empty when it was started and ended normally with status 0.
QString NonaFehlerText(const QString& programm, const ProzessErgebnis& ergebnis);

// Numbers in plain decimal: 15 significant digits, point separator, no trailing zeros. Throws VorlanFehler for a
// value that is not finite.
QString FormatiereZahl(double wert);
// Throws VorlanFehler for a path the script cannot carry (a double quote or a line break in it).
void PruefeSkriptPfad(const QString& pfad);
// The script lines (without line breaks) that give nona the job, reading `foto`: the job's photo, a plain copy
// of it, or for a circular fisheye the copy of the circle's box the job names (its field of view and centre then
// relative to that box). Throws VorlanFehler for a path the script cannot carry.
QStringList NonaSkriptZeilen(const Remap::RemapParameter& job, const QString& foto);
// Writes script lines as nona reads them (UTF-8, CR LF after each line). Throws VorlanFehler naming the file
// when it cannot be written whole.
void SchreibeRemapSkript(const QStringList& zeilen, const QString& pfad);
