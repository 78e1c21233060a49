#include "remap/Abbildung.h"

#include <algorithm>
#include <cmath>

namespace Remap {

namespace {

constexpr double Grad = M_PI / 180.0;

// Radius per focal length for the angle theta from the axis.
double linse(int code, double theta)
{
    switch (code) {
    case 0: return std::tan(theta);
    case 8: return std::sin(theta);
    case 10: return 2 * std::tan(theta / 2);
    case 20: return 1.47 * std::sin(0.713 * theta);
    case 21: return 2 * std::sin(theta / 2);
    default: return theta; // 2, 3: equidistant
    }
}

double paniniGrenze(double d)
{
    const double a = d > 1 ? std::acos(-1 / d) : std::acos(-d);
    const double s = d * std::sin(80 * Grad);
    if (s > 1)
        return a;
    return std::min(a, std::asin(s) + 80 * Grad);
}

double paniniAbstand(double stauchung)
{
    const double t = (150 - stauchung) / 50;
    return 1.5 / (t + 0.0001) - 1.5 / 3.0001;
}

// Distance of the Panini plane in output pixels.
double paniniEbene(const RemapParameter& p, double d)
{
    const double v0 = std::min(p.ausgabeWinkel * Grad / 2, paniniGrenze(d));
    return p.breite / 2.0 * (d + std::cos(v0)) / ((d + 1) * std::sin(v0));
}

} // namespace

int AusgabeHoehe(const RemapParameter& p)
{
    if (p.projektion != 19)
        return p.hoehe;
    const double D = paniniEbene(p, paniniAbstand(p.stauchung));
    const double hoechstens = 2 * D * std::tan(80 * Grad);
    return p.hoehe > hoechstens ? static_cast<int>(std::lround(hoechstens)) : p.hoehe;
}

Abbildung::Abbildung(const RemapParameter& p, double quellMassstab, int zielBreite, int zielHoehe)
    : m_objektiv(p.objektiv), m_projektion(p.projektion)
{
    // the same step both ways keeps the aspect of the script's canvas; a smaller render stays centred
    m_zielSchritt = static_cast<double>(GeschriebeneBreite(p)) / zielBreite;
    if (p.ausgabeBeschnitten) {
        // the crop's place on the canvas, whose centre is the projection's
        m_ursprungX = p.ausLinks - p.breite / 2.0;
        m_ursprungY = p.ausOben - p.hoehe / 2.0;
    } else {
        m_ursprungX = -zielBreite / 2.0 * m_zielSchritt;
        m_ursprungY = -zielHoehe / 2.0 * m_zielSchritt;
    }
    const double hfov = p.ausgabeWinkel * Grad;
    m_paniniD = 0;
    if (m_projektion == 19) {
        m_paniniD = paniniAbstand(p.stauchung);
        m_D = paniniEbene(p, m_paniniD);
    } else {
        m_D = p.breite / (2 * std::tan(std::min(hfov, 179 * Grad) / 2));
    }

    const double alpha = p.bildwinkel * Grad;
    const double W = p.bildBreite;
    double f = 0;
    switch (p.objektiv) {
    case 0: f = W / (2 * std::tan(alpha / 2)); break;
    case 8: f = W / (2 * std::sin(std::min(alpha, M_PI) / 2)); break;
    case 10: f = W / (4 * std::tan(alpha / 4)); break;
    case 20: f = W / (2 * 1.47 * std::sin(0.713 * alpha / 2)); break;
    case 21: f = W / (4 * std::sin(alpha / 4)); break;
    default: f = W / alpha; break;
    }
    m_f = f * quellMassstab;
    m_quellMitteX = (W / 2 + p.d) * quellMassstab - 0.5;
    m_quellMitteY = (p.bildHoehe / 2.0 + p.e) * quellMassstab - 0.5;
    m_radial = p.a != 0 || p.b != 0 || p.c != 0;
    m_a = p.a;
    m_b = p.b;
    m_c = p.c;
    m_radialNorm = 1 / (std::min(p.bildBreite, p.bildHoehe) / 2.0 * quellMassstab);
    m_drehen = p.gier != 0 || p.nick != 0 || p.roll != 0;
    m_cy = std::cos(p.gier * Grad);
    m_sy = std::sin(p.gier * Grad);
    m_cp = std::cos(p.nick * Grad);
    m_sp = std::sin(p.nick * Grad);
    m_cr = std::cos(p.roll * Grad);
    m_sr = std::sin(p.roll * Grad);
}

bool Abbildung::quelle(double i, double j, double& sx, double& sy) const
{
    const double x = (i + 0.5) * m_zielSchritt + m_ursprungX;
    const double y = (j + 0.5) * m_zielSchritt + m_ursprungY;
    double X, Y, Z;
    if (m_projektion == 19) {
        const double h = x / m_D;
        const double v = y / m_D;
        double S = 1, lambda = 0;
        const double d = m_paniniD;
        if (h != 0) {
            const double k = std::abs(h) / (d + 1);
            const double k2 = k * k;
            const double wurzel = k2 * k2 * d * d - (k2 + 1) * (k2 * d * d - 1);
            if (wurzel < 0)
                return false;
            const double c = (-k2 * d + std::sqrt(wurzel)) / (k2 + 1);
            S = (d + c) / (d + 1);
            lambda = std::atan2(S * h, c);
        }
        const double phi = std::atan(S * v);
        const double cphi = std::cos(phi);
        X = cphi * std::sin(lambda);
        Y = std::sin(phi);
        Z = cphi * std::cos(lambda);
    } else {
        X = x;
        Y = y;
        Z = m_D;
    }
    if (m_drehen) {
        // yaw about the vertical axis, then pitch about the horizontal one, then roll about the optical axis
        double x1 = X * m_cy - Z * m_sy;
        double z1 = X * m_sy + Z * m_cy;
        double y1 = Y * m_cp + z1 * m_sp;
        double z2 = -Y * m_sp + z1 * m_cp;
        X = x1 * m_cr + y1 * m_sr;
        Y = -x1 * m_sr + y1 * m_cr;
        Z = z2;
    }
    const double rho = std::sqrt(X * X + Y * Y);
    const double theta = std::atan2(rho, Z);
    if ((m_objektiv == 8 || m_objektiv == 0) && theta >= M_PI / 2)
        return false;
    double r = m_f * linse(m_objektiv, theta);
    if (m_radial) {
        const double q = r * m_radialNorm;
        r *= ((m_a * q + m_b) * q + m_c) * q + 1 - m_a - m_b - m_c;
    }
    if (rho > 0) {
        sx = m_quellMitteX + X / rho * r;
        sy = m_quellMitteY + Y / rho * r;
    } else {
        sx = m_quellMitteX;
        sy = m_quellMitteY;
    }
    return true;
}

} // namespace Remap
