#pragma once
// Output canvas of the Panini projections, size optimisation and the rectilinear field of view.
#include "app/IniDaten.h"
#include "geometry/Objektiv.h"

#include <functional>

struct Leinwand {
    int cw = 0;   // canvas extent along the photo's width
    int ch = 0;   // canvas extent along the photo's height
    double v = 0; // horizontal field of view of the output, degrees
};

// Panini distance parameter d for a squeeze value 0..150.
double PaniniAbstand(int stauchung);
// Panini abscissa x(phi) = (d + 1) sin phi / (d + cos phi); throws when d + cos phi <= 0.
double PaniniAbszisse(double d, double phi);
// Round half to even.
int rundeGerade(double wert);

// Canvas for "Panini" and "Horizont begradigen". `orientierung` is asked only in the size mode "benutzerdefiniert".
// Throws VorlanFehler naming the value for a squeeze outside 0..150, an unknown size mode, an unusable aspect
// ratio, or a field of view the Panini formula cannot take (d + cos phi <= 0).
Leinwand PaniniCanvas(const IniDaten& daten, int breite, int hoehe, const Bildwinkel& winkel, double sensorLang,
                      double f, const std::function<int()>& orientierung);
// Last step of PaniniCanvas when the size optimisation is on: enlarges the canvas (keeping its aspect) so that
// one output pixel at the centre covers the angle of one photo pixel at the centre. v stays.
void OptimiseOutputSize(Leinwand& leinwand, double d, double sensorLang, double f, const QString& objektiv, int breite,
                        int hoehe);
// Horizontal field of view of the rectilinear output, degrees. Throws for a short-side field of 180 degrees or more.
double RectilinearFieldOfView(int breite, int hoehe, double kurzGrad);
