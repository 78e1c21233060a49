#pragma once
// The remapper: argument list, the name it writes under, the reading of its result, and its run.
#include "app/ProzessLaeufer.h"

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
