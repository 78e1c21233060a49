#pragma once
// Output canvas of the Panini projections, size optimisation and the rectilinear field of view.
#include "app/Profil.h"
#include "geometry/Objektiv.h"
#include "geometry/Panini.h"

#include <cmath>
#include <functional>
#include <optional>

struct Leinwand {
    int cw = 0;   // canvas width (along the photo's width as the job lays it out)
    int ch = 0;   // canvas height
    double v = 0; // horizontal field of view of the output, degrees
};

// Panini abscissa x(phi) = (d + 1) sin phi / (d + cos phi) (PaniniPunkt); throws when d + cos phi <= 0.
double PaniniAbszisse(double d, double phi);
// Round half to even.
int rundeGerade(double wert);

// Canvas for "Panini" of a photo laid out as shown, breite x hoehe: the Panini's straight columns run along its
// height, so a portrait photo keeps its verticals straight, and the size mode's ratio is the shown output's.
// Fields of view wider than the projection shows (a circular fisheye) are taken as far as the remapper draws them. `pixelWinkel` (radians),
// the angle of one photo pixel at the centre, for the size optimisation; 0: from sensorLang and the focal length.
// Throws VorlanFehler naming the value for a squeeze outside 0..150, an unknown size mode or an unusable
// aspect ratio.
// `optimieren`: the size optimisation of the settings.
Leinwand PaniniCanvas(const Profil& profil, bool optimieren, int breite, int hoehe, const Bildwinkel& winkel,
                      double sensorLang, double pixelWinkel = 0);
// Last step of PaniniCanvas when the size optimisation is on: enlarges the canvas (keeping its aspect) so that
// one output pixel at the centre covers the angle of one photo pixel at the centre. v stays.
void OptimiseOutputSize(Leinwand& leinwand, double d, double sensorLang, double f, Objektivtyp objektiv, int breite,
                        int hoehe);
// The same for a photo pixel of `pixelWinkel` radians at the centre; the canvas's width takes the count.
void OptimiseOutputSize(Leinwand& leinwand, double d, double pixelWinkel);
// Horizontal field of view of the rectilinear output, degrees: the short side's view (at most 159 degrees)
// widened to the photo's aspect, at most RectilinearMaxGrad.
double RektilinearerBildwinkel(int breite, int hoehe, double kurzGrad);
// The widest rectilinear output the remapper draws is 179 degrees; a little less is asked.
constexpr double RectilinearMaxGrad = 178.0;

// Largest half vertical view (radians) a canvas is computed for: the remapper shrinks any canvas
// that asks for more than 160 degrees, so a little less is used.
constexpr double HalberHoehenwinkelMax = 79.5 * M_PI / 180.0;

// "Horizont begradigen": the camera is levelled. The photo, as shown (width > height), is remapped with
// its tilt as pitch into the general Panini projection, whose centre row is then the level horizon and
// whose columns are verticals. The canvas is the largest rectangle, centred on the horizon and the centre
// column, that the levelled photo covers all over, in the size mode's ratio (never stretched): no part of
// the output stays empty.
struct HorizontLeinwand {
    int breite = 0;         // canvas width (panorama w)
    int hoehe = 0;          // canvas height (panorama h), horizon between its two middle rows (odd: in the middle row)
    double v = 0;           // horizontal field of view of the canvas, degrees
    int oben = 0;           // crop rows oben .. unten - 1, all columns (the whole canvas)
    int unten = 0;
    double neigungGrad = 0; // the camera's tilt below the horizon (negative: above), degrees
    int ausgabeBreite() const { return breite; }
    int ausgabeHoehe() const { return unten - oben; }
};

// Tilt (radians, positive down) of a camera whose level horizon has its vertex at `scheitelAnteil` of the
// shown photo's height (0 top edge, 1 bottom edge) on the centre column: theta of the lens model at that
// distance from the optical centre. Throws when the lens formula has no angle there.
double HorizontNeigung(Objektivtyp objektiv, double f, double sensorKurz, double scheitelAnteil);
// The canvas for a photo shown as breite x hoehe (breite > hoehe). Without a vertex the tilt is 0. What the
// photo covers is found through the remapper's own inverse mapping (Panini plane, the job's pitch, the lens
// as the job names it) against the hull of the photo's pixel centres and a circular fisheye's circle.
// Throws VorlanFehler naming the value to change when the profile's values give no usable canvas.
// A circular fisheye's circle (in the photo's pixels as shown) places and bounds the lens; a vertex outside
// it is refused.
HorizontLeinwand HorizontLeinwandFuer(const Profil& profil, bool optimieren, int breite, int hoehe,
                                std::optional<double> scheitelAnteil, const std::optional<Bildkreis>& kreis = {});
