#pragma once
// The three-line remap script and the remap of one image with the external remapper.
#include "app/Arbeitsumgebung.h"
#include "app/IniDaten.h"
#include "app/ProzessLaeufer.h"

#include <QString>
#include <QStringList>
#include <functional>

struct RemapAuftrag {
    QString eingabe;      // image the remapper reads
    QString ausgabe;      // exact path the result must have afterwards
    int breite = 0;
    int hoehe = 0;
    int oben = 0;         // top row of the photo in the straightening canvas (HorizonOffset)
    QString quellFoto;    // the photo the remap is made for
    std::function<int()> orientierung; // orientation of quellFoto, asked only when the size mode needs it
};

// Fields of view in plain decimal: 15 significant digits, point separator, no trailing zeros.
QString FormatiereZahl(double wert);
// The script lines (without line breaks) for the active profile; empty for an unknown projection text.
// Throws for values that cannot be used, before anything is written.
QStringList RemapSkriptZeilen(const IniDaten& daten, const RemapAuftrag& auftrag);
// Writes the script into the work directory, runs the remapper, checks its result, puts it at
// auftrag.ausgabe and deletes the script. Throws VorlanFehler with a German message naming the photo.
void RemapImage(const IniDaten& daten, const Arbeitsumgebung& umgebung, ProzessLaeufer& laeufer,
                const RemapAuftrag& auftrag);
