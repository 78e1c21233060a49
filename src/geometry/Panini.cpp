#include "geometry/Panini.h"

#include <algorithm>

namespace {

constexpr double Grad = M_PI / 180.0;

} // namespace

double PaniniAbstand(double stauchung)
{
    const double t = (150 - stauchung) / 50.0;
    // 1.5 / 3.0001 to 16 digits, as the canvas has always been computed; the quotient in double is one unit in
    // the last place away, far below a pixel.
    return 1.5 / (0.0001 + t) - 0.4999833338888704;
}

double PaniniGrenzwinkel(double d)
{
    const double a = d > 1 ? std::acos(-1 / d) : std::acos(-d);
    const double s = d * std::sin(80 * Grad);
    const double b = s > 1 ? INFINITY : std::asin(s) + 80 * Grad;
    return std::min(a, b);
}

double PaniniEbene(double halbeBreite, double halberWinkel, double d)
{
    const double v0 = std::min(halberWinkel, PaniniGrenzwinkel(d));
    return halbeBreite * (d + std::cos(v0)) / ((d + 1) * std::sin(v0));
}
