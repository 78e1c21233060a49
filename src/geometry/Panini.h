#pragma once
// The general Panini projection as PanoTools draws it (output f19, no squeeze of tops and bottoms), shared by the
// remap job's canvas and the built-in remapper. Plain values, no exceptions.
//
// A direction is its longitude lambda and latitude phi (radians); its point on the projection plane is (h, v)
// in units of the plane's distance, h to the right, v downwards. d is the distance parameter.
#include <cmath>

// d for a squeeze value 0..150 ("Cmpr" of the script's P option).
double PaniniAbstand(double stauchung);
// Largest half angle across the width that the remapper draws for d; it narrows a wider field of view to this.
double PaniniGrenzwinkel(double d);
// Distance of the plane in output pixels: half the canvas width spans half the horizontal field of view
// (radians), or PaniniGrenzwinkel(d) if that is less.
double PaniniEbene(double halbeBreite, double halberWinkel, double d);

// The plane point of a direction: h = (d + 1) sin lambda / (d + cos lambda), v = (d + 1) tan phi / (d + cos
// lambda). Meaningful while d + cos lambda > 0, which PaniniGrenzwinkel keeps.
inline void PaniniPunkt(double d, double lambda, double phi, double& h, double& v)
{
    const double nenner = d + std::cos(lambda);
    h = (d + 1) * std::sin(lambda) / nenner;
    v = std::tan(phi) * (d + 1) / nenner;
}

// cos lambda of the plane point h on the centre row: the root of h = (d + 1) sin lambda / (d + cos lambda);
// NaN where no direction lands there.
inline double PaniniKosinus(double d, double h)
{
    const double k = h * h / ((1 + d) * (1 + d));
    const double wurzel = k * k * d * d - (d * d * k - 1) * (1 + k);
    if (wurzel < 0)
        return NAN;
    return (-k * d + std::sqrt(wurzel)) / (1 + k);
}

// The unit ray (X right, Y down, Z forward) of the plane point (h, v); false where there is none.
inline bool PaniniStrahl(double d, double h, double v, double& X, double& Y, double& Z)
{
    double S = 1, lambda = 0;
    if (h != 0) {
        const double c = PaniniKosinus(d, h);
        if (std::isnan(c))
            return false;
        S = (d + c) / (d + 1);
        lambda = std::atan2(S * h, c);
    }
    const double phi = std::atan(S * v);
    const double cphi = std::cos(phi);
    X = cphi * std::sin(lambda);
    Y = std::sin(phi);
    Z = cphi * std::cos(lambda);
    return true;
}
