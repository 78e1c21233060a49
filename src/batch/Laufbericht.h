#pragma once
// What a batch run in the window did, told back to the user: after a cancel, which outputs stay; at the
// end, how many photos were corrected and why the others were not.
#include <QList>
#include <QString>
#include <QStringList>

struct Fotoergebnis {
    QString eingabe;
    QString ausgabe; // empty when the photo has no output
    QString fehler;  // empty when it was corrected
};

struct Laufbericht {
    QList<Fotoergebnis> ergebnisse; // in the order the photos were done
    QStringList fotos;              // the photos of the run, as listed
    bool abgebrochen = false;       // the user pressed "Abbrechen"

    int anzahl() const { return static_cast<int>(fotos.size()); }
    int entfischt() const;
    // The photos the run did not reach (a cancel, a closed horizon picker, an error that ended it).
    QStringList nichtBearbeitet() const;
    // The folder of the first output, where the user most likely wants to look; empty without output.
    QString ausgabeordner() const;
    // The message after a cancel: the fixed text, then the outputs that were finished and stay.
    QString abbruchText() const;
    // The summary at the end of a run.
    QString zusammenfassung() const;
};

namespace LaufberichtTexte {
inline const QString Titel = QStringLiteral("Entfischen beendet");
inline const QString OrdnerOeffnen = QStringLiteral("Ausgabeordner öffnen");
} // namespace LaufberichtTexte
