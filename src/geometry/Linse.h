#pragma once
// The one lens model. The remap job takes its fields of view from it, the built-in remapper (and with it the
// preview) the photo position of a ray. Plain values in and out, no Qt, no exceptions: where a lens has no
// answer the value is NaN, and the caller words the refusal.
//
// A lens is a projection g, which maps the angle theta from the optical axis to a radius per unit of focal
// length, and a scale f: r = f g(theta), theta = g^-1(r / f), on the same azimuth. PanoTools describes a lens by
// its projection code and the field of view across a length through the centre (the image line's w);
// Linse::ausBildwinkel turns that into f. The same works for any other chord through the centre, such as the
// diameter of a circular fisheye's image circle.
#include <cmath>
#include <optional>

enum class Linsenart {
    Rektilinear,    // tan theta                 PanoTools f0
    Aequidistant,   // theta                     f3 (full frame), f2 (circular)
    Orthografisch,  // sin theta                 f8
    Stereografisch, // 2 tan(theta / 2)          f10
    Aequisolid,     // 2 sin(theta / 2)          f21
    Thoby,          // 1.47 sin(0.713 theta)     f20, as nona and the built-in remapper draw it
    // 1.47 sin(theta / 1.4): the profile's Thoby lens. Its fields of view have always been computed with 1.4
    // for 1 / 0.713 (0.18 % apart); the scripts keep them, and a script says only f20, so nona draws Thoby.
    ThobyGenaehert,
};

// g(theta): radius per unit of focal length at the angle theta (radians) from the axis.
inline double LinsenRadius(Linsenart art, double theta)
{
    switch (art) {
    case Linsenart::Rektilinear: return std::tan(theta);
    case Linsenart::Aequidistant: return theta;
    case Linsenart::Orthografisch: return std::sin(theta);
    case Linsenart::Stereografisch: return 2 * std::tan(theta / 2);
    case Linsenart::Aequisolid: return 2 * std::sin(theta / 2);
    case Linsenart::Thoby: return 1.47 * std::sin(0.713 * theta);
    case Linsenart::ThobyGenaehert: return 1.47 * std::sin(theta / 1.4);
    }
    return theta;
}

// The radius per unit of focal length where g^-1 ends (g reaches its largest value): 1 orthographic, 2
// equisolid, 1.47 Thoby; infinite for the projections that image every radius. A radius a hair beyond still
// counts as this end: focal-length limits are written back with 15 significant digits, which can land a
// relative 1e-12 below the exact limit (36 / 2.94 -> 12.2448979591837).
double GroessterLinsenradius(Linsenart art);
constexpr double LinsenradiusToleranz = 1e-12;
// Rays at this angle from the axis or beyond miss the photo: rectilinear has no radius there, orthographic
// folds back. Infinite for the others, which PanoTools draws up to the opposite pole (Thoby beyond its
// largest radius at 126 degrees included).
double Linsengrenzwinkel(Linsenart art);
// The widest image circle (degrees) a projection draws: where its radius stops growing (orthographic at 90
// degrees off axis, Thoby at 126), or where the circle wraps around behind the camera.
double GroessterKreisBildwinkel(Linsenart art);

// PanoTools' input projection code; `kreis` picks f2 for the circular equidistant lens (its crop is a circle).
int PanoToolsCode(Linsenart art, bool kreis = false);
// The projection of a PanoTools input code (0, 2, 3, 8, 10, 20, 21); nothing for any other.
std::optional<Linsenart> LinsenartAusPanoTools(int code);

struct Linse {
    Linsenart art = Linsenart::Aequidistant;
    double f = 1; // focal length in the unit of the radii: mm on the sensor, pixels on the photo

    // Radius of the angle theta (radians) from the axis.
    double radius(double theta) const { return f * LinsenRadius(art, theta); }
    // Angle (radians) at the radius r from the optical centre; NaN beyond the largest radius.
    double winkel(double r) const;
    // Field of view (radians) across a length through the optical centre.
    double bildwinkel(double laenge) const { return 2 * winkel(laenge / 2); }

    // The lens that sees `bildwinkel` radians across `laenge` through its centre: f = (laenge / 2) / g(half the
    // field). An orthographic field beyond 180 degrees counts as 180, where the projection ends.
    static Linse ausBildwinkel(Linsenart art, double laenge, double bildwinkel);
};

// A lens on a photo as PanoTools places it: its focal length in pixels, the optical centre at the frame's centre
// shifted by (d, e) pixels, and the radial polynomial a, b, c (radius normalised to half the shorter side; all
// zero leaves the radius alone). Maps a ray to the photo's pixels.
class LinseImFoto {
public:
    // breite x hoehe: the photo's size as the job names it; massstab: the photo in memory is this fraction
    // of that (scaled decoding), and positions are given in its pixels.
    LinseImFoto(const Linse& linse, int breite, int hoehe, double d, double e, double a, double b, double c,
                double massstab = 1.0);

    // Position (sx, sy) in photo pixels (pixel centres at integers) of the ray (X right, Y down, Z forward);
    // false where the lens does not see it.
    bool punkt(double X, double Y, double Z, double& sx, double& sy) const
    {
        const double rho = std::sqrt(X * X + Y * Y);
        const double theta = std::atan2(rho, Z);
        if (theta >= m_grenzwinkel)
            return false;
        double r = m_f * LinsenRadius(m_art, theta);
        if (m_radial) {
            const double q = r * m_radialNorm;
            r *= ((m_a * q + m_b) * q + m_c) * q + 1 - m_a - m_b - m_c;
        }
        if (rho > 0) {
            sx = m_mitteX + X / rho * r;
            sy = m_mitteY + Y / rho * r;
        } else {
            sx = m_mitteX;
            sy = m_mitteY;
        }
        return true;
    }

    // Every value the mapping uses, compared exactly.
    bool operator==(const LinseImFoto&) const = default;

private:
    Linsenart m_art;
    double m_f;          // focal length in memory pixels
    double m_grenzwinkel;
    double m_mitteX;     // optical centre in memory pixels
    double m_mitteY;
    double m_radialNorm; // 1 / (min(W, H) / 2), scaled
    double m_a, m_b, m_c;
    bool m_radial;
};
