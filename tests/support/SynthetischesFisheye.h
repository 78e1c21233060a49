#pragma once
// Synthetic fisheye photos with known geometry, for tests and benchmarks.
//
// An ideal fisheye lens looks from the origin into one of two scenes. The lens is equidistant
// (r = f * theta, the "Vollbild-Fischauge" of the lens model) unless another mapping is chosen:
//  - raum():       a box room whose walls, floor and ceiling carry a dark grid of straight lines
//                  (one line per metre, the room edges included) on light surfaces of distinct colours;
//  - landschaft(): an open plain, light sky above a straight horizon, dark green ground below.
// Every pixel is supersampled, so edges and lines can be measured to a fraction of a pixel.
//
// Coordinates. World: x to the right, y downwards, z straight ahead of an unturned camera; metres.
// Picture: continuous pixel coordinates, (0, 0) is the top-left corner of the top-left pixel, so the
// centre of pixel (i, j) is (i + 0.5, j + 0.5) and the optical axis meets the picture at (W / 2, H / 2).
//
// Typical use:
//     SynthetischesFisheye::Kamera kamera;            // 800 x 600, 7.5 mm, (micro-) FourThirds sensor
//     kamera.nickGrad = -20;                          // look 20 degrees down
//     QImage foto = SynthetischesFisheye::raum(kamera);
//     SynthetischesFisheye::speichere(foto, ordner + "/raum.jpg");
//     for (const auto& linie : SynthetischesFisheye::rasterLinien()) {
//         QVector<QPointF> verlauf = SynthetischesFisheye::rectilinearVerlauf(kamera, linie, v, 800, 600);
//         ... Linienmessung::miss(ergebnisBild, verlauf) ...
//     }
#include <QImage>
#include <QPointF>
#include <QString>
#include <QVector>

#include <optional>

namespace SynthetischesFisheye {

struct Vektor {
    double x = 0;
    double y = 0;
    double z = 0;
};

// Image radius over focal length as a function of the angle from the axis.
enum class Abbildung {
    Aequidistant,  // theta ("Vollbild-Fischauge", "zirkuläres Fischauge")
    Aequisolid,    // 2 sin(theta / 2) ("equisolides Fischauge")
    Stereografisch, // 2 tan(theta / 2) ("stereografisches Fischauge")
    Orthografisch,  // sin theta
    Thoby           // 1.47 sin(0.713 theta)
};

struct Kamera {
    Abbildung abbildung = Abbildung::Aequidistant;
    int breite = 800;
    int hoehe = 600;
    double brennweiteMm = 7.5;
    // Nominal sensor sides (default: sensor 0, "(micro-) FourThirds"). The sensor is trimmed to the picture's
    // aspect ratio the same way the lens model does, so the picture matches what a profile with this sensor
    // and focal length describes.
    double sensorLangMm = 17.31;
    double sensorKurzMm = 12.98;
    double gierGrad = 0;  // yaw: positive turns the view to the right
    double nickGrad = 0;  // pitch: positive tilts the view up, negative down
    double rollGrad = 0;  // roll: positive turns the camera clockwise, so the scene turns counter-clockwise
    int ueberabtastung = 3; // samples per pixel along each axis; 1 for large benchmark pictures
    // A circular fisheye: the focal length in pixels (instead of mm and sensor), the optical centre's shift
    // from the picture's centre, and the image circle's radius around it (black outside; 0: no circle).
    double brennweitePx = 0;
    double versatzX = 0;
    double versatzY = 0;
    double kreisRadiusPx = 0;
    double mitteX() const { return breite / 2.0 + versatzX; }
    double mitteY() const { return hoehe / 2.0 + versatzY; }

    // Trimmed sensor long side in mm (belongs to the picture's long side).
    double sensorLangGetrimmt() const;
    // The focal length in pixels: r[px] = pixelProRadiant() * g(theta), g as chosen (theta itself for the
    // equidistant lens, whose pixels per radian this is).
    double pixelProRadiant() const;
    // Image radius in pixels of a ray at theta from the axis, and the inverse.
    double radiusPx(double theta) const;
    double winkel(double radiusPx) const;
    // Field of view across the picture's long / short side, degrees.
    double bildwinkelLangGrad() const;
    double bildwinkelKurzGrad() const;

    // World direction seen at a picture position.
    Vektor blickrichtung(double x, double y) const;
    // Where a world direction appears in the picture (may lie outside the picture); none behind the lens.
    std::optional<QPointF> bildpunkt(const Vektor& richtung) const;
    // World direction -> camera coordinates (x right, y down, z along the optical axis) and back.
    Vektor inKamera(const Vektor& welt) const;
    Vektor inWelt(const Vektor& kamera) const;
};

// Room size (half extents in metres), grid spacing and line width (metres).
constexpr double RaumHalbBreite = 4.0; // walls at x = -4 and x = 4
constexpr double RaumHalbHoehe = 2.0;  // ceiling at y = -2, floor at y = 2
constexpr double RaumHalbTiefe = 4.0;  // front wall at z = 4, back wall at z = -4
constexpr double Raster = 1.0;
constexpr double LinienBreite = 0.05;

QImage raum(const Kamera& kamera);       // 8-bit RGB (QImage::Format_RGB888)
QImage landschaft(const Kamera& kamera); // 8-bit RGB; sky above y = 0, ground below

// A straight piece of a grid line in the world.
struct Strecke {
    Vektor a;
    Vektor b;
};
// Every grid line of the room, each split at the room's edges into one piece per surface.
QVector<Strecke> rasterLinien();
// Only the vertical pieces (constant x and z), e.g. for projections that keep verticals straight.
QVector<Strecke> senkrechteLinien();

// A world piece as it appears in the fisheye picture: points in picture coordinates, only those inside
// the picture (minus `rand` pixels), in order along the piece.
QVector<QPointF> fisheyeVerlauf(const Kamera& kamera, const Strecke& strecke, int schritte = 400, double rand = 2);
// The same in a rectilinear picture of the given size and horizontal field of view whose optical axis and
// "up" are those of the camera (the remap of the fisheye with yaw, pitch and roll 0).
QVector<QPointF> rectilinearVerlauf(const Kamera& kamera, const Strecke& strecke, double hfovGrad, int breite,
                                    int hoehe, int schritte = 400, double rand = 2);
// The same in a Panini picture (distance parameter d) centred on the optical axis: x = s (d + 1) sin l /
// (d + cos l), y = s (d + 1) tan b / (d + cos l) for longitude l and latitude b, with s chosen so that
// hfovGrad spans the width. Vertical world lines stay vertical.
QVector<QPointF> paniniVerlauf(const Kamera& kamera, const Strecke& strecke, double d, double hfovGrad, int breite,
                               int hoehe, int schritte = 400, double rand = 2);
// The landscape's horizon in the fisheye picture (points inside the picture, left to right).
QVector<QPointF> horizontVerlauf(const Kamera& kamera, int schritte = 2000);

// Writes a JPEG (".jpg"/".jpeg", any case; quality 1..100) or an uncompressed 8-bit RGB TIFF
// (".tif"/".tiff"). Returns false when the file cannot be written.
bool speichere(const QImage& bild, const QString& pfad, int qualitaet = 95);

} // namespace SynthetischesFisheye
