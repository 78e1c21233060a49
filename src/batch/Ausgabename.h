#pragma once
#include "app/IniDaten.h"

#include <QString>

// stem + suffix + ext, or stem + suffix + "_n" + ext for the first n that names no existing file.
QString MakeOutputName(const QString& eingabe, const QString& suffix);
// A profile name as it may stand in a file name: '/', '\' and control characters become '_'.
QString DateinamenSicher(const QString& text);
// Output path of a photo by the naming mode in line 9; throws for an unknown mode.
QString AusgabePfad(const IniDaten& daten, const QString& eingabe);
