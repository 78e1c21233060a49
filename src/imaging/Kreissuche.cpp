#include "imaging/Kreissuche.h"

#include "app/Fehler.h"
#include "imaging/BildSonde.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// std::hypot guards against overflow that pixel distances never reach, and costs several times as much.
inline double betrag(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }

// How far each pixel's colour lies from the surround's: the distance in RGB on a 0..255 scale (16-bit photos
// scaled down), divided by the square root of 3, so a grey step counts as itself. The surround is not always
// black (a lens hood's grey), and a vignetted picture at the rim may be darker than it. Pixels the photo's own
// alpha masks out count as surround.
struct Grau {
    int breite = 0;
    int hoehe = 0;
    std::vector<float> werte;

    float operator()(int x, int y) const { return werte[static_cast<size_t>(y) * breite + x]; }
    // Bilinear between pixel centres, clamped to the frame.
    float bilinear(float x, float y) const
    {
        x = std::clamp(x, 0.f, breite - 1.f);
        y = std::clamp(y, 0.f, hoehe - 1.f);
        const int x0 = std::min(static_cast<int>(x), breite - 2);
        const int y0 = std::min(static_cast<int>(y), hoehe - 2);
        const float fx = x - x0;
        const float fy = y - y0;
        const float* z = &werte[static_cast<size_t>(y0) * breite + x0];
        const float oben = z[0] + fx * (z[1] - z[0]);
        const float unten = z[breite] + fx * (z[breite + 1] - z[breite]);
        return oben + fy * (unten - oben);
    }
};

using Farbe = std::array<float, 3>;

// A pixel's colour on a 0..255 scale.
Farbe farbe(const Quellbild& bild, int x, int y)
{
    if (bild.sechzehn) {
        const uint16_t* p = bild.zeile16(y) + 4 * static_cast<size_t>(x);
        if (bild.alpha && !Deckt(p[3]))
            return {};
        return {p[0] / 257.f, p[1] / 257.f, p[2] / 257.f};
    }
    const uint8_t* p = bild.zeile8(y) + 4 * static_cast<size_t>(x);
    if (bild.alpha && !Deckt(p[3]))
        return {};
    return {float(p[0]), float(p[1]), float(p[2])};
}

Grau abweichung(const Quellbild& bild, const Farbe& umfeld)
{
    Grau g;
    g.breite = bild.breite;
    g.hoehe = bild.hoehe;
    g.werte.resize(static_cast<size_t>(bild.breite) * bild.hoehe);
    float* ziel = g.werte.data();
    for (int y = 0; y < bild.hoehe; ++y) {
        if (bild.sechzehn) {
            const uint16_t* z = bild.zeile16(y);
            for (int x = 0; x < bild.breite; ++x, z += 4) {
                const float r = z[0] * (1.f / 257) - umfeld[0], gr = z[1] * (1.f / 257) - umfeld[1],
                            b = z[2] * (1.f / 257) - umfeld[2];
                ziel[x] = std::sqrt((r * r + gr * gr + b * b) * (1.f / 3));
            }
            if (bild.alpha)
                for (int x = 0; x < bild.breite; ++x)
                    if (!Deckt(bild.zeile16(y)[4 * x + 3]))
                        ziel[x] = 0;
        } else {
            const uint8_t* z = bild.zeile8(y);
            for (int x = 0; x < bild.breite; ++x, z += 4) {
                const float r = z[0] - umfeld[0], gr = z[1] - umfeld[1], b = z[2] - umfeld[2];
                ziel[x] = std::sqrt((r * r + gr * gr + b * b) * (1.f / 3));
            }
            if (bild.alpha)
                for (int x = 0; x < bild.breite; ++x)
                    if (!Deckt(bild.zeile8(y)[4 * x + 3]))
                        ziel[x] = 0;
        }
        ziel += bild.breite;
    }
    return g;
}

float perzentil(std::vector<float>& werte, double anteil)
{
    const size_t i = std::min(werte.size() - 1, static_cast<size_t>(anteil * (werte.size() - 1) + 0.5));
    std::nth_element(werte.begin(), werte.begin() + static_cast<std::ptrdiff_t>(i), werte.end());
    return werte[i];
}

struct Ecke {
    int x0 = 0, y0 = 0, seite = 0;
    double mx = 0, my = 0; // centre
};

// The frame's corners that show the surround: at least two of them flat, at about the level of the darkest
// (a corner may catch flare, and a circle cut off by all four edges leaves only small corners). Their colour
// is the surround's.
std::optional<std::pair<std::vector<Ecke>, Farbe>> umfeldEcken(const Quellbild& bild)
{
    const int seite = std::max(4, std::min(bild.breite, bild.hoehe) / 24);
    struct Wert {
        Ecke ecke;
        float p10, p50, p90;
        Farbe farbe;
    };
    std::vector<Wert> werte;
    std::vector<float> hell;
    std::array<std::vector<float>, 3> kanal;
    for (const auto& [x0, y0] : {std::array<int, 2>{0, 0}, {bild.breite - seite, 0}, {0, bild.hoehe - seite},
                                 {bild.breite - seite, bild.hoehe - seite}}) {
        hell.clear();
        for (auto& k : kanal)
            k.clear();
        for (int y = y0; y < y0 + seite; ++y)
            for (int x = x0; x < x0 + seite; ++x) {
                const Farbe f = farbe(bild, x, y);
                hell.push_back((f[0] + f[1] + f[2]) / 3);
                for (int k = 0; k < 3; ++k)
                    kanal[k].push_back(f[k]);
            }
        Wert w;
        w.ecke = {x0, y0, seite, x0 + (seite - 1) / 2.0, y0 + (seite - 1) / 2.0};
        w.p10 = perzentil(hell, 0.1);
        w.p50 = perzentil(hell, 0.5);
        w.p90 = perzentil(hell, 0.9);
        for (int k = 0; k < 3; ++k)
            w.farbe[k] = perzentil(kanal[k], 0.5);
        werte.push_back(w);
    }
    std::sort(werte.begin(), werte.end(), [](const Wert& a, const Wert& b) { return a.p50 < b.p50; });
    const float dunkelste = werte.front().p50;
    std::vector<Ecke> ecken;
    Farbe summe{};
    for (const Wert& w : werte) {
        const bool dunkel = w.p50 <= dunkelste + std::max(4.f, 0.25f * dunkelste);
        const bool flach = w.p90 - w.p10 <= std::max(12.f, 0.3f * w.p50);
        if (dunkel && flach) {
            ecken.push_back(w.ecke);
            for (int k = 0; k < 3; ++k)
                summe[k] += w.farbe[k];
        }
    }
    if (ecken.size() < 2)
        return std::nullopt;
    for (float& k : summe)
        k /= ecken.size();
    return std::make_pair(ecken, summe);
}

// Levels that tell the picture from its surround, on the distance from the surround's colour.
struct Schwellen {
    float umfeld = 0;   // the surround's level (its noise keeps it above 0)
    float rauschen = 0; // its spread (a standard deviation)
    float bild = 0;     // a far level of the picture
    float rand = 0;     // beyond this, a ray has met the picture
    float hell = 0;     // clearly picture: none of it may lie outside the circle
    std::vector<std::array<double, 2>> ecken; // centres of the corners that showed the surround
};

std::optional<Schwellen> schwellen(const Grau& g, const std::vector<Ecke>& ecken)
{
    Schwellen s;
    std::vector<float> werte;
    float summe = 0, spanne = 0;
    for (const Ecke& e : ecken) {
        werte.clear();
        for (int y = e.y0; y < e.y0 + e.seite; ++y)
            for (int x = e.x0; x < e.x0 + e.seite; ++x)
                werte.push_back(g(x, y));
        const float p10 = perzentil(werte, 0.1), p50 = perzentil(werte, 0.5), p90 = perzentil(werte, 0.9);
        summe += p50;
        spanne = std::max(spanne, p90 - p10);
        s.ecken.push_back({e.mx, e.my});
    }
    s.umfeld = summe / ecken.size();
    s.rauschen = std::max(0.5f, spanne / 2.56f); // p90 - p10 of a normal distribution is 2.56 sigma

    // The picture's level from the frame's middle half, where a circle always lies.
    werte.clear();
    const int schritt = std::max(1, std::min(g.breite, g.hoehe) / 200);
    for (int y = g.hoehe / 4; y < g.hoehe * 3 / 4; y += schritt)
        for (int x = g.breite / 4; x < g.breite * 3 / 4; x += schritt)
            werte.push_back(g(x, y));
    if (werte.empty())
        return std::nullopt;
    s.bild = perzentil(werte, 0.9);
    const float kontrast = s.bild - s.umfeld;
    if (kontrast < std::max(20.f, 10 * s.rauschen))
        return std::nullopt;
    s.rand = s.umfeld + std::max(4 * s.rauschen + 2, 0.06f * kontrast);
    s.hell = s.umfeld + std::max(6 * s.rauschen + 3, 0.15f * kontrast);
    return s;
}

struct Punkt {
    double x = 0;
    double y = 0;
};

struct Kreis {
    double x = 0;
    double y = 0;
    double r = 0;
};

// Samples along a ray, kept from ray to ray.
struct Strahl {
    std::vector<float> hoch, mittel;
};

// Where a ray from (ox, oy) at `winkel` meets the rim, coming in from the frame's edge, or from `bis` when that
// is nearer, down to `von`, with samples `schritt` pixels apart; nothing when the ray starts inside the picture
// (the circle is cut off there) or never leaves the surround.
std::optional<Punkt> randpunkt(const Grau& g, const Schwellen& s, double ox, double oy, double winkel, double von,
                               double bis, double schritt, Strahl& strahl)
{
    const double dx = std::cos(winkel);
    const double dy = std::sin(winkel);
    double laenge = 1e30;
    if (dx > 1e-9)
        laenge = std::min(laenge, (g.breite - 1 - ox) / dx);
    if (dx < -1e-9)
        laenge = std::min(laenge, -ox / dx);
    if (dy > 1e-9)
        laenge = std::min(laenge, (g.hoehe - 1 - oy) / dy);
    if (dy < -1e-9)
        laenge = std::min(laenge, -oy / dy);
    laenge = std::min(laenge, bis);
    auto proben = [&](double pixel) { return std::max(1, static_cast<int>(std::lround(pixel / schritt))); };
    const int anzahl = static_cast<int>((laenge - von) / schritt);
    // Three samples across the ray, one pixel apart. Their brightest finds the picture (a ray then catches the
    // small specks of sky that may be all a canopy shows near the rim), their mean places the rim.
    std::vector<float>& hoch = strahl.hoch;
    std::vector<float>& mittel = strahl.mittel;
    hoch.clear();
    mittel.clear();
    auto holen = [&](int k) {
        while (static_cast<int>(hoch.size()) <= k) {
            const double d = laenge - static_cast<double>(hoch.size()) * schritt;
            const float x = static_cast<float>(ox + d * dx), y = static_cast<float>(oy + d * dy);
            const float qx = static_cast<float>(dy), qy = static_cast<float>(dx); // across the ray
            const float a = g.bilinear(x, y), b = g.bilinear(x - qx, y + qy), c = g.bilinear(x + qx, y - qy);
            hoch.push_back(std::max({a, b, c}));
            mittel.push_back((a + b + c) * (1.f / 3));
        }
        return hoch[static_cast<size_t>(k)];
    };
    // The ray must start in the surround: three pixels of it at the frame's edge.
    const int aussenProben = proben(3);
    // The first sample inwards that is the picture, held for a pixel (not a lone sample of noise).
    const int halt = proben(1);
    const int innenProben = proben(std::max(4, std::max(g.breite, g.hoehe) / 100)); // the picture's level
    const int ende = anzahl - halt - innenProben;
    if (ende <= aussenProben)
        return std::nullopt;
    for (int k = 0; k < aussenProben; ++k)
        if (holen(k) >= s.rand)
            return std::nullopt;
    int k = aussenProben;
    for (; k < ende; ++k) {
        if (holen(k) < s.rand)
            continue;
        float summe = 0;
        for (int j = 0; j < halt; ++j)
            summe += holen(k + j);
        if (summe >= halt * s.rand)
            break;
    }
    if (k >= ende)
        return std::nullopt;
    // The surround's level just outside (it may carry a glow), the picture's just inside, and the rim where the
    // brightness crosses half way between them.
    float aussen = 0;
    int n = 0;
    for (int j = std::max(0, k - proben(12)); j < std::max(1, k - proben(3)); ++j, ++n)
        aussen += mittel[static_cast<size_t>(j)];
    aussen = n ? aussen / n : s.umfeld;
    float innen = 0;
    int spitze = k;
    for (int j = k; j < k + innenProben; ++j) {
        holen(j);
        if (mittel[static_cast<size_t>(j)] > innen) {
            innen = mittel[static_cast<size_t>(j)];
            spitze = j;
        }
    }
    const float haelfte = (aussen + innen) / 2;
    int j = std::max(1, k - proben(3)); // the mean may cross a little before the brightest did
    while (j < spitze && mittel[static_cast<size_t>(j)] < haelfte)
        ++j;
    const float a = mittel[static_cast<size_t>(j - 1)];
    const float b = mittel[static_cast<size_t>(j)];
    const double t = b > a ? std::clamp((haelfte - a) / (b - a), 0.f, 1.f) : 0.5;
    const double d = laenge - (j - 1 + t) * schritt;
    return Punkt{ox + d * dx, oy + d * dy};
}

bool loese3(double m[3][4], double ergebnis[3])
{
    for (int i = 0; i < 3; ++i) {
        int pivot = i;
        for (int z = i + 1; z < 3; ++z)
            if (std::abs(m[z][i]) > std::abs(m[pivot][i]))
                pivot = z;
        if (std::abs(m[pivot][i]) < 1e-12)
            return false;
        for (int s = 0; s < 4; ++s)
            std::swap(m[i][s], m[pivot][s]);
        for (int z = 0; z < 3; ++z) {
            if (z == i)
                continue;
            const double f = m[z][i] / m[i][i];
            for (int s = i; s < 4; ++s)
                m[z][s] -= f * m[i][s];
        }
    }
    for (int i = 0; i < 3; ++i)
        ergebnis[i] = m[i][3] / m[i][i];
    return true;
}

// Algebraic fit (x² + y² + D x + E y + F = 0): a start for the geometric one.
std::optional<Kreis> algebraisch(const std::vector<Punkt>& p)
{
    if (p.size() < 3)
        return std::nullopt;
    // about the points' mean, for a well-conditioned system
    double mx = 0, my = 0;
    for (const Punkt& q : p) {
        mx += q.x;
        my += q.y;
    }
    mx /= p.size();
    my /= p.size();
    double m[3][4] = {};
    for (const Punkt& q : p) {
        const double x = q.x - mx, y = q.y - my;
        const double zeile[3] = {x, y, 1};
        const double rechts = -(x * x + y * y);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m[i][j] += zeile[i] * zeile[j];
            m[i][3] += zeile[i] * rechts;
        }
    }
    double l[3];
    if (!loese3(m, l))
        return std::nullopt;
    const double cx = -l[0] / 2, cy = -l[1] / 2;
    const double r2 = cx * cx + cy * cy - l[2];
    if (!(r2 > 0))
        return std::nullopt;
    return Kreis{cx + mx, cy + my, std::sqrt(r2)};
}

// Geometric least squares (distances to the circle), Gauss-Newton from `k`, on the points marked in `nimm`.
bool geometrisch(const std::vector<Punkt>& p, const std::vector<char>& nimm, Kreis& k)
{
    for (int runde = 0; runde < 30; ++runde) {
        double m[3][4] = {};
        int n = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            if (!nimm[i])
                continue;
            const double dx = p[i].x - k.x, dy = p[i].y - k.y;
            const double d = betrag(dx, dy);
            if (d < 1e-9)
                continue;
            const double j[3] = {-dx / d, -dy / d, -1};
            const double e = d - k.r;
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b)
                    m[a][b] += j[a] * j[b];
                m[a][3] -= j[a] * e;
            }
            ++n;
        }
        double schritt[3];
        if (n < 3 || !loese3(m, schritt))
            return false;
        k.x += schritt[0];
        k.y += schritt[1];
        k.r += schritt[2];
        if (!(k.r > 0))
            return false;
        if (std::abs(schritt[0]) + std::abs(schritt[1]) + std::abs(schritt[2]) < 1e-6)
            break;
    }
    return true;
}

// The circle through the rim points' outer envelope. A ray's rim point lies on the circle (give or take the
// noise) or, where dark content touches the rim, inside it; rarely outside (a hot pixel, flare). Starting from
// `k`, the points far inside are dropped with a tolerance that narrows from `anfang` to half a percent of the
// radius, then the few far outside too, refitting each time. Where most rays see the rim, cutting only inside
// would push the circle out by a part of the rim points' noise, so the last fits then take the points within
// a band on both sides, as wide as the noise seen outside the envelope. Where only a few rays reach the rim
// (a canopy that is dark at the horizon), the points just inside are dark content and the envelope stays.
// `drin` marks the points of the final fit.
std::optional<Kreis> huelle(const std::vector<Punkt>& p, Kreis k, double anfang, std::vector<char>& drin)
{
    drin.assign(p.size(), 1);
    auto fein = [&] { return std::max(1.0, 0.005 * k.r); };
    auto abstand = [&](size_t i) { return betrag(p[i].x - k.x, p[i].y - k.y) - k.r; };
    // marks the points with unten < e < oben; false when too few are left or the marks stayed the same
    auto markiere = [&](double unten, double oben, bool& gleich) {
        int n = 0;
        gleich = true;
        for (size_t i = 0; i < p.size(); ++i) {
            const double e = abstand(i);
            const char nimm = e > unten && e < oben;
            gleich = gleich && nimm == drin[i];
            drin[i] = nimm;
            n += nimm;
        }
        return n >= 8;
    };
    // the outermost few points never count while the envelope forms: one of them alone (a hot pixel on the
    // far side of a short arc) could hold it out
    const size_t ohne = 2;
    std::vector<double> aussenWerte;
    auto ohneAeusserste = [&] {
        aussenWerte.clear();
        for (size_t i = 0; i < p.size(); ++i)
            aussenWerte.push_back(abstand(i));
        if (aussenWerte.size() <= ohne)
            return 1e30;
        std::nth_element(aussenWerte.begin(), aussenWerte.end() - ohne - 1, aussenWerte.end());
        return *(aussenWerte.end() - ohne - 1) + 1e-9;
    };
    bool gleich = false;
    double innen = anfang * k.r;
    for (int runde = 0;; ++runde) {
        const bool letzte = innen <= fein();
        const double aussen = std::min(letzte ? std::max(3 * fein(), 0.015 * k.r) : 1e30, ohneAeusserste());
        if (!markiere(-innen, aussen, gleich))
            return std::nullopt;
        if ((letzte && gleich && runde > 0) || runde == 60)
            break;
        if (!geometrisch(p, drin, k))
            return std::nullopt;
        innen = std::max(fein(), innen * 0.7);
    }
    double summe = 0;
    int n = 0;
    for (size_t i = 0; i < p.size(); ++i)
        if (drin[i] && abstand(i) > 0) {
            summe += abstand(i) * abstand(i);
            ++n;
        }
    const double band = std::max(0.7, 2.5 * std::sqrt(n ? summe / n : 0.0));
    if (!markiere(-band, band, gleich))
        return std::nullopt;
    const long imBand = std::count(drin.begin(), drin.end(), 1);
    if (imBand < 0.3 * p.size())
        return markiere(-fein(), std::max(3 * fein(), 0.015 * k.r), gleich) ? std::optional<Kreis>(k) : std::nullopt;
    for (int runde = 0; runde < 10; ++runde) {
        if (!markiere(-band, band, gleich))
            return std::nullopt;
        if (gleich && runde > 0)
            break;
        if (!geometrisch(p, drin, k))
            return std::nullopt;
    }
    return k;
}

std::vector<Punkt> randpunkte(const Grau& g, const Schwellen& s, double ox, double oy, int strahlen, double von,
                              double bis, double schritt)
{
    std::vector<Punkt> punkte;
    punkte.reserve(static_cast<size_t>(strahlen));
    Strahl strahl;
    for (int i = 0; i < strahlen; ++i)
        if (const auto q = randpunkt(g, s, ox, oy, 2 * Pi * i / strahlen, von, bis, schritt, strahl))
            punkte.push_back(*q);
    return punkte;
}

// Whether the fitted circle is an image circle: rim points on it on every side (no gap of more than 170 degrees
// between them, so not one arc of some other edge such as a skyline), the surround's corners outside it, and
// hardly anything of the picture outside it.
bool glaubhaft(const Grau& g, const Schwellen& s, const Kreis& k, const std::vector<Punkt>& p,
               const std::vector<char>& drin)
{
    const int kurz = std::min(g.breite, g.hoehe);
    if (k.r < 0.15 * kurz || k.r > 2.0 * betrag(g.breite, g.hoehe))
        return false;
    for (const auto& [ex, ey] : s.ecken)
        if (betrag(ex - k.x, ey - k.y) < k.r)
            return false;
    std::vector<double> winkel;
    for (size_t i = 0; i < p.size(); ++i)
        if (drin[i])
            winkel.push_back(std::atan2(p[i].y - k.y, p[i].x - k.x));
    if (winkel.size() < 16)
        return false;
    std::sort(winkel.begin(), winkel.end());
    double luecke = winkel.front() + 2 * Pi - winkel.back();
    for (size_t i = 1; i < winkel.size(); ++i)
        luecke = std::max(luecke, winkel[i] - winkel[i - 1]);
    if (luecke > 170 * Pi / 180)
        return false;
    // Outside the circle (beyond a margin for the rim's blur) the frame shows the surround.
    const double rand = k.r + std::max(3.0, 0.015 * k.r);
    const int schritt = std::max(1, kurz / 150);
    long aussen = 0, hell = 0;
    for (int y = 0; y < g.hoehe; y += schritt)
        for (int x = 0; x < g.breite; x += schritt)
            if ((x - k.x) * (x - k.x) + (y - k.y) * (y - k.y) > rand * rand) {
                ++aussen;
                hell += g(x, y) > s.hell;
            }
    return hell <= 0.01 * aussen;
}

} // namespace

std::optional<Bildkreis> SucheBildkreis(const Quellbild& bild)
{
    if (bild.breite < 32 || bild.hoehe < 32)
        return std::nullopt;
    const auto ecken = umfeldEcken(bild);
    if (!ecken)
        return std::nullopt;
    const Grau g = abweichung(bild, ecken->second);
    const auto s = schwellen(g, ecken->first);
    if (!s)
        return std::nullopt;

    // A rough centre for the rays: the middle of the picture's pixels.
    double sx = 0, sy = 0;
    long n = 0;
    const int schritt = std::max(1, std::min(g.breite, g.hoehe) / 200);
    for (int y = 0; y < g.hoehe; y += schritt)
        for (int x = 0; x < g.breite; x += schritt)
            if (g(x, y) >= s->rand) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n == 0)
        return std::nullopt;

    // Twice: first coarse, all the way in; then from the first circle's centre, so the rays meet the rim
    // head-on, finer and only about the first circle's rim.
    std::vector<Punkt> punkte = randpunkte(g, *s, sx / n, sy / n, 360, 0, 1e30, 1.0);
    const auto start = algebraisch(punkte);
    if (!start)
        return std::nullopt;
    std::vector<char> drin;
    auto kreis = huelle(punkte, *start, 0.25, drin);
    if (!kreis || kreis->x < 0 || kreis->y < 0 || kreis->x > g.breite - 1 || kreis->y > g.hoehe - 1)
        return std::nullopt;
    punkte = randpunkte(g, *s, kreis->x, kreis->y, 1440, 0.8 * kreis->r, 1.15 * kreis->r + 8, 0.5);
    kreis = huelle(punkte, *kreis, 0.1, drin);
    if (!kreis || !glaubhaft(g, *s, *kreis, punkte, drin))
        return std::nullopt;
    return Bildkreis{kreis->x, kreis->y, kreis->r};
}

std::optional<Bildkreis> SucheBildkreisImFoto(const QString& foto)
{
    const std::string pfad = QFile::encodeName(foto).toStdString();
    const BildGroesse groesse = LiesBildGroesseNachInhalt(foto);
    if (groesse.fehler)
        throw VorlanFehler(QStringLiteral("Das Foto „%1“ lässt sich nicht lesen: der Bildkopf ist unlesbar").arg(foto));
    const int nenner = NennerFuer(groesse.breite, groesse.hoehe, KreissucheLangeSeite);
    const Quellbild bild = LiesQuellbild(pfad, nenner);
    const auto kreis = SucheBildkreis(bild);
    if (!kreis)
        return std::nullopt;
    return kreis->skaliert(nenner);
}
