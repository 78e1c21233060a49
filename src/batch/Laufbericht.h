#pragma once
// What a batch run in the window did, told back to the user: after a cancel, which outputs stay; at the
// end, how many photos were corrected and why the others were not.
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

struct Fotoergebnis {
    Fotoergebnis(QString e = {}, QString a = {}, QString f = {})
        : eingabe(std::move(e)), ausgabe(std::move(a)), fehler(std::move(f))
    {
    }
    QString eingabe;
    QString ausgabe; // empty when the photo has no output
    QString fehler;  // empty when it was corrected
    QStringList meldungen; // what the batch said about it on the way (notes, and the refusal itself)
    bool uebersprungen = false; // no photo to correct, or its result was there already: the last of
                                // `meldungen` says which ("übersprungen: …"); `ausgabe` names a result there
};

struct Laufbericht {
    Laufbericht() = default;
    Laufbericht(QList<Fotoergebnis> e, QStringList f, bool abgebrochen_)
        : ergebnisse(std::move(e)), fotos(std::move(f)), abgebrochen(abgebrochen_)
    {
    }
    QList<Fotoergebnis> ergebnisse; // in the order the photos were done
    QStringList fotos;              // the photos of the run, as listed
    bool abgebrochen = false;       // the user pressed "Abbrechen"
    QString fehler;                 // the error that ended the run, naming the photo and the step

    int anzahl() const { return static_cast<int>(fotos.size()); }
    int entfischt() const;
    // The photos the run did not reach (a cancel, a closed horizon picker, an error that ended it).
    QStringList nichtBearbeitet() const;
    // The folder of the first output, where the user most likely wants to look; empty without output.
    QString ausgabeordner() const;
    // The message after a cancel: the fixed text, then the outputs that were finished and stay.
    QString abbruchText() const;
    // The summary at the end of a run: how many photos were corrected, each refused one with its reason,
    // the notes on corrected ones (a TIFF's further pages, a circle not found), the photos not reached.
    QString zusammenfassung() const;
};

namespace LaufberichtTexte {
inline const QString Titel = QStringLiteral("Entfischen beendet");
inline const QString OrdnerOeffnen = QStringLiteral("Ausgabeordner öffnen");
} // namespace LaufberichtTexte
