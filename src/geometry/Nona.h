#pragma once
// The remapper: argument list, the name it writes under, and its run.
#include "app/IniDaten.h"
#include "app/ProzessLaeufer.h"

#include <QString>
#include <QStringList>

// "-o", output prefix, script.
QStringList NonaArgumente(const QString& ausgabe, const QString& skript);
// The file the remapper really writes for a given "-o" value (it appends its own extension).
QString NonaGeschriebeneDatei(const QString& ausgabePraefix, bool tiff);
// Runs the remapper of the active profile; throws VorlanFehler when it cannot start or fails.
void RunNona(const IniDaten& daten, ProzessLaeufer& laeufer, const QString& skript, const QString& ausgabe);
