#include "geometry/Linse.h"

#include <algorithm>

namespace {

// arcsine whose argument may stray a hair beyond 1 (see LinsenradiusToleranz); NaN clearly beyond.
double bogen(double x)
{
    return std::abs(x) > 1 + LinsenradiusToleranz ? NAN : std::asin(std::clamp(x, -1.0, 1.0));
}

} // namespace

double GroessterLinsenradius(Linsenart art)
{
    switch (art) {
    case Linsenart::Orthografisch: return 1;
    case Linsenart::Aequisolid: return 2;
    case Linsenart::Thoby:
    case Linsenart::ThobyGenaehert: return 1.47;
    case Linsenart::Rektilinear:
    case Linsenart::Aequidistant:
    case Linsenart::Stereografisch: break;
    }
    return INFINITY;
}

double Linsengrenzwinkel(Linsenart art)
{
    return art == Linsenart::Rektilinear || art == Linsenart::Orthografisch ? M_PI / 2 : INFINITY;
}

// The widest image circle (degrees) a projection draws: where its radius stops growing (orthographic at 90
// degrees off axis, Thoby at 126), or where the circle wraps around behind the camera.
double GroessterKreisBildwinkel(Linsenart art)
{
    switch (art) {
    case Linsenart::Orthografisch: return 180;
    case Linsenart::Thoby: return 2 * 90 / 0.713;
    case Linsenart::ThobyGenaehert: return 2 * 90 * 1.4;
    case Linsenart::Stereografisch: return 359;
    case Linsenart::Rektilinear: return 179;
    case Linsenart::Aequidistant:
    case Linsenart::Aequisolid: break;
    }
    return 360;
}

int PanoToolsCode(Linsenart art, bool kreis)
{
    switch (art) {
    case Linsenart::Rektilinear: return 0;
    case Linsenart::Aequidistant: return kreis ? 2 : 3;
    case Linsenart::Orthografisch: return 8;
    case Linsenart::Stereografisch: return 10;
    case Linsenart::Aequisolid: return 21;
    case Linsenart::Thoby:
    case Linsenart::ThobyGenaehert: return 20;
    }
    return 3;
}

std::optional<Linsenart> LinsenartAusPanoTools(int code)
{
    switch (code) {
    case 0: return Linsenart::Rektilinear;
    case 2:
    case 3: return Linsenart::Aequidistant;
    case 8: return Linsenart::Orthografisch;
    case 10: return Linsenart::Stereografisch;
    case 20: return Linsenart::Thoby;
    case 21: return Linsenart::Aequisolid;
    default: return std::nullopt;
    }
}

double Linse::winkel(double r) const
{
    // Written with f inside each quotient (not as g^-1(r / f)): the fields of view in the scripts are these
    // values to 15 digits and stay as they were.
    switch (art) {
    case Linsenart::Rektilinear: return std::atan(r / f);
    case Linsenart::Aequidistant: return r / f;
    case Linsenart::Orthografisch: return bogen(r / f);
    case Linsenart::Stereografisch: return 2 * std::atan(r / (2 * f));
    case Linsenart::Aequisolid: return 2 * bogen(r / (2 * f));
    case Linsenart::Thoby: return bogen(r / (1.47 * f)) / 0.713;
    case Linsenart::ThobyGenaehert: return 1.4 * bogen(r / (1.47 * f));
    }
    return NAN;
}

Linse Linse::ausBildwinkel(Linsenart art, double laenge, double bildwinkel)
{
    double halb = bildwinkel / 2;
    if (art == Linsenart::Orthografisch)
        halb = std::min(halb, M_PI / 2);
    return {art, laenge / 2 / LinsenRadius(art, halb)};
}

LinseImFoto::LinseImFoto(const Linse& linse, int breite, int hoehe, double d, double e, double a, double b, double c,
                         double massstab)
    : m_art(linse.art), m_f(linse.f * massstab), m_grenzwinkel(Linsengrenzwinkel(linse.art)),
      m_mitteX((breite / 2.0 + d) * massstab - 0.5), m_mitteY((hoehe / 2.0 + e) * massstab - 0.5),
      m_radialNorm(1 / (std::min(breite, hoehe) / 2.0 * massstab)), m_a(a), m_b(b), m_c(c),
      m_radial(a != 0 || b != 0 || c != 0)
{
}
