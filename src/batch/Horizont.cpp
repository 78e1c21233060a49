#include "batch/Horizont.h"

#include "imaging/BildDatei.h"

#include <algorithm>
#include <cmath>

namespace {

int rundeHalbGerade(double wert)
{
    const double unten = std::floor(wert);
    const double rest = wert - unten;
    double ergebnis = unten;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(unten, 2.0) != 0.0))
        ergebnis = unten + 1.0;
    return static_cast<int>(ergebnis);
}

} // namespace

int ScheitelAusAnteil(double anteil, int hoehe)
{
    const double a = std::clamp(anteil, 0.0, 1.0);
    return std::clamp(rundeHalbGerade(a * (hoehe - 1)), 0, std::max(0, hoehe - 1));
}

QImage LoadHorizonPicture(const QString& pfad, Orientierung orientierung)
{
    QImage bild = LadeBild(pfad);
    if (orientierung == Orientierung())
        return bild;
    QImage gezeigt = orientierung.anwenden(bild);
    bild = QImage();
    return gezeigt;
}
