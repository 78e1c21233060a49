/*
 * Measures how straight dark lines and a bright-over-dark horizon appear in an image. Along a
 * given path, finde samples interpolated luminance across the path at each point and locates the
 * darkness-weighted centre of the dark run there. sammle then keeps only centres whose run width
 * fits that of their neighbours. bewerte fits a principal-axis line to the points and reports the
 * largest perpendicular deviation and the extent along the line; horizont feeds the same
 * evaluation with at most one sub-pixel crossing per column, and bogenhoehe fits a parabola
 * against a given line to give the height of the bow.
 */
#include "Linienmessung.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Linienmessung {

namespace {

// Rec. 601 weights on 0..255 channels, so values lie in 0..255; the thresholds 60, 140 and 30
// below are on this scale.
double luminanz(QRgb farbe) { return 0.299 * qRed(farbe) + 0.587 * qGreen(farbe) + 0.114 * qBlue(farbe); }

double laenge(QPointF v) { return std::hypot(v.x(), v.y()); }

struct Fund {
    QPointF mitte;
    double breite = 0; // width of the dark run, pixels
};

std::optional<Fund> finde(const QImage& bild, QPointF mitte, QPointF normale, double halbBreite);

} // namespace

// Bilinear interpolation between the four nearest pixel centres; nullopt when p lies outside the
// span of centres, so a point within half a pixel of the border already fails.
std::optional<double> helligkeit(const QImage& bild, QPointF p)
{
    // pixel centres sit at +0.5
    const double x = p.x() - 0.5;
    const double y = p.y() - 0.5;
    if (x < 0 || y < 0 || x > bild.width() - 1 || y > bild.height() - 1)
        return std::nullopt;
    // Clamping to width-2 keeps i+1 inside the image: at x exactly width-1, i becomes width-2 and
    // fx becomes 1, giving the last column's value; with a one-pixel width both indices are 0.
    const int i = std::min(static_cast<int>(x), bild.width() - 2 < 0 ? 0 : bild.width() - 2);
    const int j = std::min(static_cast<int>(y), bild.height() - 2 < 0 ? 0 : bild.height() - 2);
    const double fx = x - i, fy = y - j;
    const int i1 = std::min(i + 1, bild.width() - 1), j1 = std::min(j + 1, bild.height() - 1);
    const double a = luminanz(bild.pixel(i, j)), b = luminanz(bild.pixel(i1, j));
    const double c = luminanz(bild.pixel(i, j1)), d = luminanz(bild.pixel(i1, j1));
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

std::optional<QPointF> linienMitte(const QImage& bild, QPointF mitte, QPointF normale, double halbBreite)
{
    if (const auto fund = finde(bild, mitte, normale, halbBreite))
        return fund->mitte;
    return std::nullopt;
}

namespace {

std::optional<Fund> finde(const QImage& bild, QPointF mitte, QPointF normale, double halbBreite)
{
    constexpr double Schritt = 0.25;
    // Samples run from -halbBreite to +halbBreite along the normal in quarter-pixel steps:
    // halbBreite 3 gives round(24)+1 = 25 samples, the middle one at index 12. A single sample off
    // the image rejects the whole cut.
    const int n = static_cast<int>(std::round(2 * halbBreite / Schritt)) + 1;
    std::vector<double> werte(n);
    for (int k = 0; k < n; ++k) {
        const auto h = helligkeit(bild, mitte + normale * (-halbBreite + k * Schritt));
        if (!h)
            return std::nullopt;
        werte[k] = *h;
    }
    const auto [minIt, maxIt] = std::minmax_element(werte.begin(), werte.end());
    const double dunkel = *minIt, hell = *maxIt;
    // A line is much darker than the surface around it.
    if (hell - dunkel < 60 || dunkel > 140)
        return std::nullopt;
    // Because hell-dunkel is at least 60, the darkest sample is always below this midpoint, so the
    // search below always finds a bester.
    const double schwelle = (hell + dunkel) / 2;
    // The dark run around the darkest sample nearest to the middle.
    int bester = -1;
    for (int k = 0; k < n; ++k)
        if (werte[k] < schwelle && (bester < 0 || std::abs(k - n / 2) < std::abs(bester - n / 2)))
            bester = k;
    int von = bester, bis = bester;
    while (von > 0 && werte[von - 1] < schwelle)
        --von;
    while (bis < n - 1 && werte[bis + 1] < schwelle)
        ++bis;
    // A run that reaches either end of the window may continue beyond it, so its centre and width
    // are unknown and the cut is dropped.
    if (von == 0 || bis == n - 1)
        return std::nullopt;
    // Weighted by darkness below the brightest surface; widen by one sample each side for the soft edges.
    double summe = 0, gewichtet = 0;
    for (int k = std::max(0, von - 2); k <= std::min(n - 1, bis + 2); ++k) {
        const double w = std::max(0.0, hell - werte[k]);
        summe += w;
        gewichtet += w * (-halbBreite + k * Schritt);
    }
    if (summe <= 0)
        return std::nullopt;
    // The offset is the weighted mean of sample positions, so the centre can fall between samples;
    // the width counts below-threshold samples, e.g. 8 samples give 2 pixels.
    return Fund{mitte + normale * (gewichtet / summe), (bis - von + 1) * Schritt};
}

} // namespace

QVector<QPointF> sammle(const QImage& bild, const QVector<QPointF>& verlauf, double halbBreite)
{
    std::vector<Fund> funde;
    for (int k = 0; k < verlauf.size(); ++k) {
        const QPointF vor = verlauf.at(std::max(0, k - 1));
        const QPointF nach = verlauf.at(std::min(static_cast<int>(verlauf.size()) - 1, k + 1));
        // Tangent from the neighbours on either side, one-sided at both ends of the path; two
        // equal neighbouring points give zero length and that point is skipped.
        const QPointF tangente = nach - vor;
        const double l = laenge(tangente);
        if (l == 0)
            continue;
        // The unit tangent turned by 90 degrees, so finde's offsets are in pixels.
        const QPointF normale(-tangente.y() / l, tangente.x() / l);
        if (const auto fund = finde(bild, verlauf.at(k), normale, halbBreite))
            funde.push_back(*fund);
    }
    // Where another line touches or crosses, the dark run widens and its centre is pulled aside: keep only
    // runs not wider than is usual nearby (lines seen in perspective widen along their course).
    QVector<QPointF> punkte;
    const int n = static_cast<int>(funde.size());
    constexpr int Nachbarn = 8;
    for (int k = 0; k < n; ++k) {
        std::vector<double> breiten;
        // The window spans up to 8 finds on each side, counted among the finds rather than the
        // path points.
        for (int j = std::max(0, k - Nachbarn); j <= std::min(n - 1, k + Nachbarn); ++j)
            breiten.push_back(funde[j].breite);
        std::nth_element(breiten.begin(), breiten.begin() + breiten.size() / 2, breiten.end());
        // For an even count this is the upper median. Example: a median width of 2.0 pixels admits
        // runs up to 2.0*1.15+0.3 = 2.6 pixels.
        if (funde[k].breite <= breiten[breiten.size() / 2] * 1.15 + 0.3)
            punkte.append(funde[k].mitte);
    }
    return punkte;
}

Gerade passeGerade(const QVector<QPointF>& punkte)
{
    Gerade g;
    // Empty input returns a default Gerade. A single point or a perfectly round scatter gives
    // atan2(0,0) = 0, so the direction becomes (1,0).
    if (punkte.isEmpty())
        return g;
    double mx = 0, my = 0;
    for (const auto& p : punkte) {
        mx += p.x();
        my += p.y();
    }
    mx /= punkte.size();
    my /= punkte.size();
    double sxx = 0, syy = 0, sxy = 0;
    for (const auto& p : punkte) {
        sxx += (p.x() - mx) * (p.x() - mx);
        syy += (p.y() - my) * (p.y() - my);
        sxy += (p.x() - mx) * (p.y() - my);
    }
    // Direction of largest spread: the principal axis of the scatter matrix.
    const double winkel = 0.5 * std::atan2(2 * sxy, sxx - syy);
    g.punkt = QPointF(mx, my);
    // richtung is a unit vector; groessteAbweichung, bewerte and bogenhoehe rely on that for
    // distances in pixels.
    g.richtung = QPointF(std::cos(winkel), std::sin(winkel));
    return g;
}

double groessteAbweichung(const QVector<QPointF>& punkte, const Gerade& gerade)
{
    double groesste = 0;
    for (const auto& p : punkte) {
        const QPointF d = p - gerade.punkt;
        // The cross product with the unit direction is the perpendicular distance to the line;
        // empty input gives 0.
        groesste = std::max(groesste, std::abs(d.x() * gerade.richtung.y() - d.y() * gerade.richtung.x()));
    }
    return groesste;
}

Ergebnis bewerte(const QVector<QPointF>& punkte)
{
    Ergebnis e;
    e.punkte = static_cast<int>(punkte.size());
    // With fewer than two points gerade, abweichung and laenge keep their defaults.
    if (punkte.size() < 2)
        return e;
    e.gerade = passeGerade(punkte);
    e.abweichung = groessteAbweichung(punkte, e.gerade);
    // Starting at 0 is sound: projections onto a line through the centroid average to zero, so the
    // minimum is at most 0 and the maximum at least 0.
    double von = 0, bis = 0;
    for (const auto& p : punkte) {
        const QPointF d = p - e.gerade.punkt;
        const double s = d.x() * e.gerade.richtung.x() + d.y() * e.gerade.richtung.y();
        von = std::min(von, s);
        bis = std::max(bis, s);
    }
    e.laenge = bis - von;
    return e;
}

// t is the position along the line and d the signed distance from it; d = a t² + b t + c is fitted
// by least squares and |a|·(half span)² returned. Example: a = 0.001 over t from -100 to 100 gives
// 10 pixels. At least three distinct t are needed, else det(m) is zero.
double bogenhoehe(const QVector<QPointF>& punkte, const Linienmessung::Gerade& gerade)
{
    double s[5] = {}, sd[3] = {};
    double tMin = INFINITY, tMax = -INFINITY;
    for (const QPointF& p : punkte) {
        const QPointF v = p - gerade.punkt;
        const double t = v.x() * gerade.richtung.x() + v.y() * gerade.richtung.y();
        const double d = v.x() * gerade.richtung.y() - v.y() * gerade.richtung.x();
        double tk = 1;
        for (int k = 0; k < 5; ++k, tk *= t)
            s[k] += tk;
        sd[0] += d;
        sd[1] += d * t;
        sd[2] += d * t * t;
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    // normal equations of the parabola, solved for its t^2 coefficient by Cramer's rule
    const double m[3][3] = {{s[4], s[3], s[2]}, {s[3], s[2], s[1]}, {s[2], s[1], s[0]}};
    auto det = [](const double q[3][3]) {
        return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) - q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
               q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    };
    // The first column replaced by the right-hand sums, so det(ma)/det(m) is the t² coefficient.
    double ma[3][3] = {{sd[2], s[3], s[2]}, {sd[1], s[2], s[1]}, {sd[0], s[1], s[0]}};
    const double a = det(ma) / det(m);
    const double halb = (tMax - tMin) / 2;
    return std::abs(a) * halb * halb;
}


Ergebnis miss(const QImage& bild, const QVector<QPointF>& verlauf, double halbBreite)
{
    return bewerte(sammle(bild, verlauf, halbBreite));
}

QVector<QPointF> horizont(const QImage& bild, int rand, double mindestHimmel)
{
    QVector<QPointF> punkte;
    // Columns rand through width-rand-1; each adds at most one point.
    for (int i = rand; i < bild.width() - rand; ++i) {
        std::vector<double> spalte(bild.height());
        for (int j = 0; j < bild.height(); ++j)
            spalte[j] = luminanz(bild.pixel(i, j));
        // Sky: the brightest value; ground: the darkest value below the first sky pixel.
        const auto hellIt = std::max_element(spalte.begin(), spalte.end());
        const double himmel = *hellIt;
        // max_element returns the first maximum, so the search starts at the topmost brightest
        // pixel.
        const int start = static_cast<int>(hellIt - spalte.begin());
        const double erde = *std::min_element(spalte.begin() + start, spalte.end());
        if (himmel - erde < 60 || himmel < mindestHimmel)
            continue;
        const double schwelle = (himmel + erde) / 2;
        for (int j = start; j + 1 < bild.height(); ++j) {
            if (spalte[j] >= schwelle && spalte[j + 1] < schwelle) {
                // Sky that ends in an empty (black) part is no horizon.
                if (mindestHimmel > 0 && spalte[std::min<size_t>(j + 3, spalte.size() - 1)] < 30)
                    break;
                // Linear interpolation of the crossing: values 200 and 100 around a threshold of
                // 120 give t = 0.8, so y = j + 1.3 with pixel centres at +0.5.
                const double t = (spalte[j] - schwelle) / (spalte[j] - spalte[j + 1]);
                punkte.append(QPointF(i + 0.5, j + 0.5 + t));
                break;
            }
        }
    }
    return punkte;
}

Ergebnis missHorizont(const QImage& bild, int rand, double mindestHimmel)
{
    return bewerte(horizont(bild, rand, mindestHimmel));
}

} // namespace Linienmessung
