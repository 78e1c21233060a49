#pragma once
// The profile's lens on the lens model (geometry/Linse.h): sensor table, theta(r) per lens type, fields of view,
// focal-length guard. Angles come from the model; here they are refused in words that name the profile's values.
#include "app/Profil.h"
#include "geometry/Linse.h"

#include <QString>

#include <optional>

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
