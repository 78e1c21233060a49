#include "remap/Abbildung.h"

#include "geometry/Panini.h"

#include <algorithm>
#include <cmath>

namespace Remap {

namespace {

constexpr double Grad = M_PI / 180.0;

// The output plane's distance in pixels: the Panini's, or the rectilinear focal length across the width.
double ebene(const RemapParameter& p, double paniniD)
{
    if (p.projektion == 19)
        return PaniniEbene(p.breite / 2.0, p.ausgabeWinkel * Grad / 2, paniniD);
    return Linse::ausBildwinkel(Linsenart::Rektilinear, p.breite, std::min(p.ausgabeWinkel * Grad, 179 * Grad)).f;
}

// The photo's lens in memory pixels.
LinseImFoto linseImFoto(const RemapParameter& p, double quellMassstab)
{
    const Linsenart art = LinsenartAusPanoTools(p.objektiv).value_or(Linsenart::Aequidistant);
    const Linse linse = p.brennweitePixel > 0 ? Linse{art, p.brennweitePixel}
                                              : Linse::ausBildwinkel(art, p.bildBreite, p.bildwinkel * Grad);
    return LinseImFoto(linse, p.bildBreite, p.bildHoehe, p.d, p.e, p.a, p.b, p.c, quellMassstab);
}

} // namespace

int AusgabeHoehe(const RemapParameter& p)
{
    if (p.projektion != 19)
        return p.hoehe;
    const double D = ebene(p, PaniniAbstand(p.stauchung));
    const double hoechstens = 2 * D * std::tan(80 * Grad);
    return p.hoehe > hoechstens ? static_cast<int>(std::lround(hoechstens)) : p.hoehe;
}

Abbildung::Abbildung(const RemapParameter& p, double quellMassstab, int zielBreite, int zielHoehe)
    : m_projektion(p.projektion), m_linse(linseImFoto(p, quellMassstab))
{
    // the same step both ways keeps the aspect of the job's canvas; a smaller render stays centred
    m_zielSchritt = static_cast<double>(GeschriebeneBreite(p)) / zielBreite;
    if (p.ausgabeBeschnitten) {
        // the crop's place on the canvas, whose centre is the projection's
        m_ursprungX = p.ausLinks - p.breite / 2.0;
        m_ursprungY = p.ausOben - p.hoehe / 2.0;
    } else {
        m_ursprungX = -zielBreite / 2.0 * m_zielSchritt;
        m_ursprungY = -zielHoehe / 2.0 * m_zielSchritt;
    }
    m_paniniD = m_projektion == 19 ? PaniniAbstand(p.stauchung) : 0;
    m_D = ebene(p, m_paniniD);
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
        if (!PaniniStrahl(m_paniniD, x / m_D, y / m_D, X, Y, Z))
            return false;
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
    return m_linse.punkt(X, Y, Z, sx, sy);
}

} // namespace Remap
