/*
 * Helpers for the horizon picker: mapping a fraction to a row, and loading the photo turned as
 * shown.
 */
#include "batch/Horizont.h"

#include "geometry/Ausgabegeometrie.h"
#include "imaging/BildDatei.h"

#include <algorithm>
#include <cmath>

int ScheitelAusAnteil(double anteil, int hoehe)
{
    const double a = std::clamp(anteil, 0.0, 1.0);
    // A height of 0 or 1 gives row 0.
    return std::clamp(rundeGerade(a * (hoehe - 1)), 0, std::max(0, hoehe - 1));
}

QImage LoadHorizonPicture(const QString& pfad, Orientierung orientierung)
{
    QImage bild = LiesBild(pfad);
    if (orientierung == Orientierung())
        return bild;
    QImage gezeigt = orientierung.anwenden(bild);
    bild = QImage();
    return gezeigt;
}
