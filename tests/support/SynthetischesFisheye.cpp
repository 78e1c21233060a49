/*
 * Renders synthetic pictures of a box room whose walls carry a dark grid, or of a sky over flat
 * ground, as a camera with a chosen fisheye projection and orientation sees them. It also gives
 * the polylines along which the room's straight grid lines and the horizon should appear under the
 * fisheye itself, a rectilinear view or a Panini view. For each pixel, rendering casts rays
 * through `Kamera::blickrichtung` (image to world). The expected courses go the other way, through
 * `inKamera` and a projection (world to image). `radiusPx`/`winkel` and `inWelt`/`inKamera` are
 * inverse pairs, and both directions rely on that. Results are written as 8-bit TIFF through
 * libtiff or as JPEG through Qt.
 */
#include "SynthetischesFisheye.h"

#include <QFileInfo>
#include <QtMath>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace SynthetischesFisheye {

namespace {

// Converts degrees to radians; every angle field of Kamera is in degrees and goes through it.
constexpr double Grad = M_PI / 180.0;

struct Farbe {
    // Channels are doubles so the subsamples of a pixel can be summed before one final rounding.
    double r, g, b;
};

// Light, clearly different surfaces so each wall can be told apart; all far brighter than the lines.
constexpr Farbe Vorne{236, 226, 196};
constexpr Farbe Hinten{232, 212, 212};
constexpr Farbe Links{206, 232, 206};
constexpr Farbe Rechts{208, 216, 244};
constexpr Farbe Boden{214, 200, 176};
constexpr Farbe Decke{246, 246, 240};
constexpr Farbe Linie{28, 28, 36};
constexpr Farbe Himmel{196, 220, 250};
constexpr Farbe Erde{62, 112, 52};

// True when wert lies within half a LinienBreite of the nearest multiple of Raster. For example,
// with Raster 1 and LinienBreite 0.1, 2.04 rounds to 2 and is 0.04 < 0.05 away, so it is on a
// line.
bool aufRaster(double wert)
{
    const double naechste = std::round(wert / Raster) * Raster;
    return std::abs(wert - naechste) < LinienBreite / 2;
}

// The room is a box centred on the camera; d is scaled by the smallest per-axis distance to a
// wall, so p is where the ray meets that wall. The tests run z before x, so at an edge or corner
// the end wall wins. Straight ahead, d = (0,0,1) gives p = (0,0,Z), and 0 is a multiple of Raster,
// so the centre of the front wall is on a line whenever LinienBreite is positive.
Farbe raumFarbe(const Vektor& d)
{
    // Distance along d to each pair of walls; the nearest wall is hit.
    const double tx = d.x != 0 ? RaumHalbBreite / std::abs(d.x) : INFINITY;
    const double ty = d.y != 0 ? RaumHalbHoehe / std::abs(d.y) : INFINITY;
    const double tz = d.z != 0 ? RaumHalbTiefe / std::abs(d.z) : INFINITY;
    const double t = std::min({tx, ty, tz});
    const Vektor p{d.x * t, d.y * t, d.z * t};
    if (t == tz) {
        if (aufRaster(p.x) || aufRaster(p.y))
            return Linie;
        return d.z > 0 ? Vorne : Hinten;
    }
    if (t == tx) {
        if (aufRaster(p.z) || aufRaster(p.y))
            return Linie;
        return d.x > 0 ? Rechts : Links;
    }
    // Floor or ceiling: d.y > 0 is the floor, because picture rows grow downwards and
    // blickrichtung maps them to +y.
    if (aufRaster(p.x) || aufRaster(p.z))
        return Linie;
    return d.y > 0 ? Boden : Decke;
}

// The horizon is the plane y = 0; negative y is up, as in raumFarbe.
Farbe landschaftFarbe(const Vektor& d) { return d.y < 0 ? Himmel : Erde; }

// Each pixel averages n×n subsamples placed at (sx + 0.5)/n; for n = 2 the offsets are 0.25 and
// 0.75 and each weighs 0.25. Subsamples outside kreisRadiusPx add nothing but still count in
// gewicht, so the surround is black and pixels on the circle's rim come out partly darkened.
QImage rendere(const Kamera& kamera, const std::function<Farbe(const Vektor&)>& farbe)
{
    QImage bild(kamera.breite, kamera.hoehe, QImage::Format_RGB888);
    const int n = std::max(1, kamera.ueberabtastung);
    const double gewicht = 1.0 / (n * n);
    auto zeilen = [&](int von, int bis) {
        for (int j = von; j < bis; ++j) {
            uchar* zeile = bild.scanLine(j);
            for (int i = 0; i < kamera.breite; ++i) {
                double r = 0, g = 0, b = 0;
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx) {
                        const double x = i + (sx + 0.5) / n, y = j + (sy + 0.5) / n;
                        if (kamera.kreisRadiusPx > 0 &&
                            std::hypot(x - kamera.mitteX(), y - kamera.mitteY()) > kamera.kreisRadiusPx)
                            continue; // a circular fisheye's dark surround
                        const Farbe f = farbe(kamera.blickrichtung(x, y));
                        r += f.r;
                        g += f.g;
                        b += f.b;
                    }
                zeile[3 * i + 0] = static_cast<uchar>(std::lround(r * gewicht));
                zeile[3 * i + 1] = static_cast<uchar>(std::lround(g * gewicht));
                zeile[3 * i + 2] = static_cast<uchar>(std::lround(b * gewicht));
            }
        }
    };
    // One to four threads, each given its own contiguous band of rows so no two write the same
    // scanline. If hardware_concurrency reports 0, the clamp makes it 1. For 10 rows and 4 threads
    // the bands are 0–2, 2–5, 5–7 and 7–10.
    const int teile = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    std::vector<std::thread> arbeiter;
    for (int t = 0; t < teile; ++t)
        arbeiter.emplace_back(zeilen, kamera.hoehe * t / teile, kamera.hoehe * (t + 1) / teile);
    for (auto& a : arbeiter)
        a.join();
    return bild;
}

// Inclusive on both sides: a point exactly at breite − rand still counts as inside.
bool imBild(const QPointF& p, int breite, int hoehe, double rand)
{
    return p.x() >= rand && p.y() >= rand && p.x() <= breite - rand && p.y() <= hoehe - rand;
}

// Samples schritte + 1 evenly spaced points from a to b, both ends included, and maps each one.
// Points the mapping rejects or that fall outside the margin are dropped without a marker, so
// neighbouring kept points can lie far apart.
QVector<QPointF> verlauf(const Strecke& s, int schritte,
                         const std::function<std::optional<QPointF>(const Vektor&)>& abbildung, int breite,
                         int hoehe, double rand)
{
    QVector<QPointF> punkte;
    for (int k = 0; k <= schritte; ++k) {
        const double t = static_cast<double>(k) / schritte;
        const Vektor p{s.a.x + t * (s.b.x - s.a.x), s.a.y + t * (s.b.y - s.a.y), s.a.z + t * (s.b.z - s.a.z)};
        const auto bildpunkt = abbildung(p);
        if (bildpunkt && imBild(*bildpunkt, breite, hoehe, rand))
            punkte.append(*bildpunkt);
    }
    return punkte;
}

// The tolerance absorbs rounding left by the repeated `+= Raster` steps in rasterLinien.
bool gleich(const Vektor& a, const Vektor& b)
{
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.z - b.z) < 1e-9;
}

// Converts to RGB888 first so each scanline holds 3 bytes per pixel as the tags declare.
// const_cast is needed because libtiff takes a non-const buffer. Writing stops at the first
// failing row and the result is false.
bool speichereTiff(const QImage& bild, const QString& pfad)
{
    const QImage rgb = bild.convertToFormat(QImage::Format_RGB888);
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(rgb.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(rgb.height()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    bool ok = true;
    for (int j = 0; j < rgb.height() && ok; ++j)
        ok = TIFFWriteScanline(tif, const_cast<uchar*>(rgb.constScanLine(j)), static_cast<uint32_t>(j), 0) >= 0;
    TIFFClose(tif);
    return ok;
}

} // namespace

// When the sensor is more elongated than the picture, the picture uses the full short side and the
// long side is cropped. A 36×24 mm sensor (1.5) with a 4000×3000 picture (1.33) gives 4000·24/3000
// = 32 mm.
double Kamera::sensorLangGetrimmt() const
{
    const double a = std::max(breite, hoehe);
    const double b = std::min(breite, hoehe);
    return sensorLangMm / sensorKurzMm > a / b ? a * sensorKurzMm / b : sensorLangMm;
}

// An explicit brennweitePx takes precedence; otherwise it is the focal length times pixels per
// millimetre along the long side. For example, 8 mm · 4000 px / 32 mm = 1000 px per radian.
double Kamera::pixelProRadiant() const
{
    if (brennweitePx > 0)
        return brennweitePx;
    return brennweiteMm * std::max(breite, hoehe) / sensorLangGetrimmt();
}

// Distance from the picture centre for an off-axis angle theta; equidistant, f·θ, is the
// fall-through. At θ = 90° with f = 1000 this gives equidistant 1571, equisolid 1414,
// stereographic 2000, Thoby 1323 and orthographic 1000 (orthographic stays at f beyond 90°).
double Kamera::radiusPx(double theta) const
{
    switch (abbildung) {
    case Abbildung::Aequisolid:
        return pixelProRadiant() * 2 * std::sin(theta / 2);
    case Abbildung::Stereografisch:
        return pixelProRadiant() * 2 * std::tan(theta / 2);
    case Abbildung::Orthografisch:
        return pixelProRadiant() * std::sin(std::min(theta, M_PI / 2));
    case Abbildung::Thoby:
        return pixelProRadiant() * 1.47 * std::sin(0.713 * theta);
    case Abbildung::Aequidistant:
        break;
    }
    return pixelProRadiant() * theta;
}

double Kamera::winkel(double radiusPx) const
{
    const double r = radiusPx / pixelProRadiant();
    switch (abbildung) {
    case Abbildung::Aequisolid:
        return 2 * std::asin(std::min(1.0, r / 2));
    case Abbildung::Stereografisch:
        return 2 * std::atan(r / 2);
    case Abbildung::Orthografisch:
        return std::asin(std::min(1.0, r));
    case Abbildung::Thoby:
        return std::asin(std::min(1.0, r / 1.47)) / 0.713;
    case Abbildung::Aequidistant:
        break;
    }
    return r;
}

// Twice the angle at half the side. An equidistant lens with f = 1000 on 4000 px: winkel(2000) = 2
// rad, about 229°.
double Kamera::bildwinkelLangGrad() const { return 2 * winkel(std::max(breite, hoehe) / 2.0) / Grad; }
double Kamera::bildwinkelKurzGrad() const { return 2 * winkel(std::min(breite, hoehe) / 2.0) / Grad; }

// In camera coordinates the view is along +z, x is right and y is down. inKamera undoes yaw, then
// pitch, then roll, so inKamera(inWelt(c)) returns c.
Vektor Kamera::inWelt(const Vektor& c) const
{
    const double r = rollGrad * Grad, p = nickGrad * Grad, g = gierGrad * Grad;
    // roll about the optical axis, then pitch about the x axis, then yaw about the vertical
    const Vektor a{c.x * std::cos(r) - c.y * std::sin(r), c.x * std::sin(r) + c.y * std::cos(r), c.z};
    const Vektor b{a.x, a.y * std::cos(p) - a.z * std::sin(p), a.y * std::sin(p) + a.z * std::cos(p)};
    return {b.x * std::cos(g) + b.z * std::sin(g), b.y, -b.x * std::sin(g) + b.z * std::cos(g)};
}

Vektor Kamera::inKamera(const Vektor& w) const
{
    const double r = rollGrad * Grad, p = nickGrad * Grad, g = gierGrad * Grad;
    const Vektor b{w.x * std::cos(g) - w.z * std::sin(g), w.y, w.x * std::sin(g) + w.z * std::cos(g)};
    const Vektor a{b.x, b.y * std::cos(p) + b.z * std::sin(p), -b.y * std::sin(p) + b.z * std::cos(p)};
    return {a.x * std::cos(r) + a.y * std::sin(r), -a.x * std::sin(r) + a.y * std::cos(r), a.z};
}

// The radius from the centre gives theta; (sinθ·dx/r, sinθ·dy/r, cosθ) is a unit vector at that
// angle in the pixel's azimuth. The exact centre is handled separately to avoid 0/0.
Vektor Kamera::blickrichtung(double x, double y) const
{
    const double dx = x - mitteX();
    const double dy = y - mitteY();
    const double radius = std::hypot(dx, dy);
    const double theta = winkel(radius);
    if (radius == 0)
        return inWelt({0, 0, 1});
    const double s = std::sin(theta) / radius;
    return inWelt({dx * s, dy * s, std::cos(theta)});
}

// Inverse of blickrichtung; the result can lie outside the picture, and callers filter with
// imBild. The zero vector and directions straight behind are rejected because their azimuth is
// undefined. Orthographic accepts only the front hemisphere, and stereographic rejects directions
// within 1e-6 rad of straight behind, where tan(θ/2) grows without bound.
std::optional<QPointF> Kamera::bildpunkt(const Vektor& richtung) const
{
    const Vektor c = inKamera(richtung);
    const double laenge = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (laenge == 0)
        return std::nullopt;
    const double theta = std::acos(std::clamp(c.z / laenge, -1.0, 1.0));
    if (theta >= M_PI - 1e-9)
        return std::nullopt;
    const double seitlich = std::hypot(c.x, c.y);
    if (seitlich == 0)
        return QPointF(mitteX(), mitteY());
    if (abbildung == Abbildung::Orthografisch && theta > M_PI / 2)
        return std::nullopt;
    if (abbildung == Abbildung::Stereografisch && theta >= M_PI - 1e-6)
        return std::nullopt;
    if (abbildung == Abbildung::Aequisolid && theta > M_PI)
        return std::nullopt;
    const double radius = radiusPx(theta);
    return QPointF(mitteX() + radius * c.x / seitlich, mitteY() + radius * c.y / seitlich);
}

QImage raum(const Kamera& kamera) { return rendere(kamera, raumFarbe); }
QImage landschaft(const Kamera& kamera) { return rendere(kamera, landschaftFarbe); }

// Every grid line of all six walls as a segment spanning its wall. Lines on a wall's border appear
// for both walls that share it (for example x = −X, z = Z comes from the front wall and from a
// side wall), so dazu drops a segment already present in either direction. The +1e-9 keeps the
// last line at the wall edge despite accumulated rounding.
QVector<Strecke> rasterLinien()
{
    QVector<Strecke> linien;
    auto dazu = [&](const Strecke& s) {
        for (const auto& vorhanden : linien)
            if ((gleich(vorhanden.a, s.a) && gleich(vorhanden.b, s.b)) || (gleich(vorhanden.a, s.b) && gleich(vorhanden.b, s.a)))
                return;
        linien.append(s);
    };
    const double X = RaumHalbBreite, Y = RaumHalbHoehe, Z = RaumHalbTiefe;
    for (double z : {Z, -Z}) { // front and back wall
        for (double x = -X; x <= X + 1e-9; x += Raster)
            dazu({{x, -Y, z}, {x, Y, z}});
        for (double y = -Y; y <= Y + 1e-9; y += Raster)
            dazu({{-X, y, z}, {X, y, z}});
    }
    for (double x : {-X, X}) { // side walls
        for (double z = -Z; z <= Z + 1e-9; z += Raster)
            dazu({{x, -Y, z}, {x, Y, z}});
        for (double y = -Y; y <= Y + 1e-9; y += Raster)
            dazu({{x, y, -Z}, {x, y, Z}});
    }
    for (double y : {-Y, Y}) { // ceiling and floor
        for (double x = -X; x <= X + 1e-9; x += Raster)
            dazu({{x, y, -Z}, {x, y, Z}});
        for (double z = -Z; z <= Z + 1e-9; z += Raster)
            dazu({{-X, y, z}, {X, y, z}});
    }
    return linien;
}

// Keeps segments whose x and z agree at both ends, i.e. the up–down lines of the four side and end
// walls; no floor or ceiling line qualifies.
QVector<Strecke> senkrechteLinien()
{
    QVector<Strecke> senkrecht;
    for (const auto& s : rasterLinien())
        if (std::abs(s.a.x - s.b.x) < 1e-9 && std::abs(s.a.z - s.b.z) < 1e-9)
            senkrecht.append(s);
    return senkrecht;
}

// The camera sits at the room's centre, so each world point on the segment serves directly as a
// direction for bildpunkt.
QVector<QPointF> fisheyeVerlauf(const Kamera& kamera, const Strecke& strecke, int schritte, double rand)
{
    return verlauf(strecke, schritte, [&](const Vektor& p) { return kamera.bildpunkt(p); }, kamera.breite,
                   kamera.hoehe, rand);
}

// A pinhole view with the camera's orientation but not its lens: f = breite/2 / tan(hfov/2), so
// 90° on 2000 px gives 1000. Points at or behind 90° off-axis (c.z ≤ 1e-6) are dropped.
QVector<QPointF> rectilinearVerlauf(const Kamera& kamera, const Strecke& strecke, double hfovGrad, int breite,
                                    int hoehe, int schritte, double rand)
{
    const double brennweitePx = breite / 2.0 / std::tan(hfovGrad * Grad / 2);
    auto abbildung = [&](const Vektor& p) -> std::optional<QPointF> {
        const Vektor c = kamera.inKamera(p);
        if (c.z <= 1e-6)
            return std::nullopt;
        return QPointF(breite / 2.0 + brennweitePx * c.x / c.z, hoehe / 2.0 + brennweitePx * c.y / c.z);
    };
    return verlauf(strecke, schritte, abbildung, breite, hoehe, rand);
}

// Panini from longitude λ and latitude φ, with s = (d+1)/(d+cos λ). skala puts λ = hfov/2 exactly
// at the picture's side edge. With d = 0 the horizontal part is skala·tan λ, as in the rectilinear
// view. Longitudes where d + cos λ ≤ 1e-9 are dropped.
QVector<QPointF> paniniVerlauf(const Kamera& kamera, const Strecke& strecke, double d, double hfovGrad, int breite,
                               int hoehe, int schritte, double rand)
{
    const double h = hfovGrad * Grad / 2;
    const double skala = breite / 2.0 / ((d + 1) * std::sin(h) / (d + std::cos(h)));
    auto abbildung = [&](const Vektor& p) -> std::optional<QPointF> {
        const Vektor c = kamera.inKamera(p);
        const double laenge = std::atan2(c.x, c.z);
        const double breitengrad = std::atan2(c.y, std::hypot(c.x, c.z));
        const double nenner = d + std::cos(laenge);
        if (nenner <= 1e-9)
            return std::nullopt;
        const double s = (d + 1) / nenner;
        return QPointF(breite / 2.0 + skala * s * std::sin(laenge), hoehe / 2.0 + skala * s * std::tan(breitengrad));
    };
    return verlauf(strecke, schritte, abbildung, breite, hoehe, rand);
}

// Directions in the plane y = 0 at longitudes −π + 2πk/schritte for k = 1 … schritte−1, leaving
// out ±π. Points are sorted by x so the polyline runs from left to right.
QVector<QPointF> horizontVerlauf(const Kamera& kamera, int schritte)
{
    QVector<QPointF> punkte;
    for (int k = 1; k < schritte; ++k) {
        const double laenge = -M_PI + 2 * M_PI * k / schritte;
        const auto p = kamera.bildpunkt({std::sin(laenge), 0, std::cos(laenge)});
        if (p && imBild(*p, kamera.breite, kamera.hoehe, 0))
            punkte.append(*p);
    }
    std::sort(punkte.begin(), punkte.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    return punkte;
}

// The writer is chosen by a case-insensitive suffix; any suffix other than tif/tiff/jpg/jpeg
// writes nothing and returns false.
bool speichere(const QImage& bild, const QString& pfad, int qualitaet)
{
    const QString endung = QFileInfo(pfad).suffix().toLower();
    if (endung == QLatin1String("tif") || endung == QLatin1String("tiff"))
        return speichereTiff(bild, pfad);
    if (endung == QLatin1String("jpg") || endung == QLatin1String("jpeg"))
        return bild.convertToFormat(QImage::Format_RGB888).save(pfad, "JPG", qualitaet);
    return false;
}

} // namespace SynthetischesFisheye
