#pragma once
// The profile's lens on the lens model (geometry/Linse.h): sensor table, theta(r) per lens type, fields of view,
// focal-length guard. Angles come from the model; here they are refused in words that name the profile's values.
#include "app/Profil.h"
#include "geometry/Bildkreis.h"
#include "geometry/Linse.h"

#include <QString>

#include <optional>

// The diagonal of the 36 x 24 mm frame that crop factors are measured against, mm.
constexpr double KleinbildDiagonale = 43.266615305567875;

struct SensorSeiten {
    double lang = 0; // mm, belongs to the photo's long side
    double kurz = 0; // mm
};

struct Bildwinkel {
    QString code;     // PanoTools input projection: "3", "2", "8", "10", "21", "20"
    double kurz = 0;  // field of view across the short side, degrees
    double lang = 0;  // field of view across the long side, degrees
};

// The model's projection of a lens type (Vollbild and Zirkulaer are both equidistant).
Linsenart LinsenartVon(Objektivtyp objektiv);
// Nominal (untrimmed) long side of a sensor, mm.
double NominaleSensorLaenge(Sensorgroesse sensor);
// Both nominal sides of a sensor, mm: what a photo of the sensor's own shape has.
SensorSeiten NominaleSensorSeiten(Sensorgroesse sensor);
// The crop factor of one of the table's sensors (2.0 Four Thirds, 1.6 and 1.53 APS-C, 1 full frame).
double TabellenCropfaktor(Sensorgroesse sensor);
// Sensor sides trimmed to the photo's aspect ratio. Throws VorlanFehler for a size that is no picture.
SensorSeiten EffectiveSensorSize(Sensorgroesse sensor, int breite, int hoehe);
// Code and fields of view of a lens. Throws for a focal length that is no length or an arcsine argument above 1.
Bildwinkel LensFieldOfView(Objektivtyp objektiv, double f, double kurz, double lang);
// theta(r) in radians for a lens type; throws for an argument outside the arcsine's domain.
double LensTheta(Objektivtyp objektiv, double f, double r);
// The same without exceptions: NaN where the lens formula has no angle (beyond an arcsine's domain).
double LensThetaOderNaN(Objektivtyp objektiv, double f, double r);
// Nothing when the focal length is acceptable for the lens and sensor; otherwise the smallest acceptable one.
std::optional<double> CheckFocalLength(Objektivtyp objektiv, double f, Sensorgroesse sensor);

// The profile's lens on one photo, in the photo's pixels: what every remapper and the canvas need.
struct FotoLinse {
    Linse linse;            // projection and focal length in photo pixels
    int code = 3;           // PanoTools input projection
    double d = 0;           // optical centre's shift from the frame's centre, pixels
    double e = 0;
    std::optional<Bildkreis> kreis; // a circular fisheye's picture: nothing outside it is sampled
    // Fields of view (degrees) through the optical centre across the photo's short and long side, as far as
    // the photo shows a picture (the frame's edges and, for a circle, its rim end it).
    double kurz = 0;
    double lang = 0;
    // The angle (radians) one photo pixel covers at the optical centre.
    double pixelWinkel() const { return linse.winkel(1); }
};

// Sensor sides for a sensor outside the table, trimmed to the photo's aspect: from a crop factor (the diagonal
// 43.27 mm / crop, split in the photo's aspect) or from the two sides in mm. Throws VorlanFehler naming the value.
SensorSeiten SensorSeitenVon(const Sensorangabe& angabe, Sensorgroesse tabelle, int breite, int hoehe);
// The lens of a circular fisheye whose image circle `kreis` (photo pixels) spans `bildwinkelGrad` degrees.
// Throws VorlanFehler naming the value for a field of view the projection cannot draw or an empty circle.
FotoLinse KreisLinse(Linsenart projektion, double bildwinkelGrad, const Bildkreis& kreis, int breite, int hoehe);
// The profile's lens on a photo of breite x hoehe: from the circle for a circular fisheye when one is known
// (found on the photo or placed by the photographer), else from focal length and sensor, centred.
FotoLinse LinseAufFoto(const Profil& profil, int breite, int hoehe, const std::optional<Bildkreis>& kreis);
