#pragma once
// Measuring how straight a dark line (or a horizon) is in a picture.
//
// A line is found near where it is expected: give its expected course as a polyline (for example from
// SynthetischesFisheye::rectilinearVerlauf); at every point the picture is sampled across the course
// within +-halbBreite pixels, and the centre of the dark run found there (darkness-weighted, sub-pixel)
// becomes one measured point. Crossings with other lines, edges of the picture and places without a clear
// dark line are skipped. A straight line is fitted to the points by total least squares; the result is
// the largest distance of a point from it.
//
//     auto messung = Linienmessung::miss(bild, verlauf);
//     QVERIFY(messung.punkte >= 50);
//     QVERIFY(messung.abweichung < 1.5);
//
// The horizon of a sky-over-ground picture is found column by column where the brightness falls from
// sky to ground (sub-pixel, by interpolating the crossing of the mid brightness):
//
//     auto messung = Linienmessung::missHorizont(bild); // abweichung: about 59 px for a curved horizon
//
// Coordinates are continuous picture coordinates: pixel (i, j) covers [i, i+1) x [j, j+1), its centre is
// (i + 0.5, j + 0.5).
#include <QImage>
#include <QPointF>
#include <QVector>

#include <optional>

namespace Linienmessung {

struct Gerade {
    QPointF punkt;    // a point on the line (the centroid of the fitted points)
    QPointF richtung; // unit direction
};

struct Ergebnis {
    int punkte = 0;         // points that went into the fit
    double abweichung = 0;  // largest distance of a point from the fitted line, pixels
    double laenge = 0;      // extent of the points along the line, pixels
    Gerade gerade;
};

// Brightness (0..255) at a continuous position, bilinear; nullopt outside the picture.
std::optional<double> helligkeit(const QImage& bild, QPointF p);

// Centre of the dark line crossing the segment mitte +- halbBreite * normale (normale: unit vector).
// nullopt when there is no clearly dark run, or when the run touches either end of the segment
// (a crossing line, or the line lies outside the search band).
std::optional<QPointF> linienMitte(const QImage& bild, QPointF mitte, QPointF normale, double halbBreite);

// Measured points of the dark line that runs near the expected course.
QVector<QPointF> sammle(const QImage& bild, const QVector<QPointF>& verlauf, double halbBreite = 6);

// Total least squares line through the points (needs at least two distinct points).
Gerade passeGerade(const QVector<QPointF>& punkte);
double groessteAbweichung(const QVector<QPointF>& punkte, const Gerade& gerade);
Ergebnis bewerte(const QVector<QPointF>& punkte);

// How far a line through these points bows: the sagitta over their span of the least-squares parabola
// d(t) = a t^2 + b t + c (t the place along `gerade`, d the distance from it). Single points' noise of a few tenths
// of a pixel averages out of it; a line that really bends does not.
double bogenhoehe(const QVector<QPointF>& punkte, const Gerade& gerade);

// sammle + bewerte.
Ergebnis miss(const QImage& bild, const QVector<QPointF>& verlauf, double halbBreite = 6);

// Per column (from rand to width - rand) the row where bright sky turns into darker ground, scanning
// downwards; columns without a clear step are skipped, and so are columns whose brightest value stays
// below mindestHimmel (no sky in them: only ground above an empty, black part of a remapped picture);
// with mindestHimmel set, sky that ends in black is skipped too.
QVector<QPointF> horizont(const QImage& bild, int rand = 2, double mindestHimmel = 0);
Ergebnis missHorizont(const QImage& bild, int rand = 2, double mindestHimmel = 0);

} // namespace Linienmessung
