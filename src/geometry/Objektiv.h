#pragma once
// Lens and field-of-view model: sensor table, theta(r) per lens type, fields of view, focal-length guard.
#include "app/IniDaten.h"

#include <QString>

struct SensorSeiten {
    double lang = 0; // mm, belongs to the photo's long side
    double kurz = 0; // mm
};

struct Bildwinkel {
    QString code;     // PanoTools input projection: "3", "2", "8", "10", "21", "20"
    double kurz = 0;  // field of view across the short side, degrees
    double lang = 0;  // field of view across the long side, degrees
};

// Focal length of the active profile ("[Bildwinkel]" value), comma or point form.
double Brennweite(const IniDaten& daten);
// Nominal (untrimmed) long side of the active profile's sensor; throws for an index outside 0..3.
double NominaleSensorLaenge(const IniDaten& daten);
// Sensor sides trimmed to the photo's aspect ratio. Throws VorlanFehler for a sensor index outside 0..3.
SensorSeiten EffectiveSensorSize(const IniDaten& daten, int breite, int hoehe);
// Code and fields of view of the active profile's lens. Throws for an unknown lens text or an arcsine argument above 1.
Bildwinkel LensFieldOfView(const IniDaten& daten, double f, double kurz, double lang);
// theta(r) in radians for a lens type; throws for an unknown lens text or an argument outside the arcsine's domain.
double LensTheta(const QString& objektiv, double f, double r);
// The same without exceptions: NaN where the lens formula has no angle (beyond an arcsine's domain).
double LensThetaOderNaN(const QString& objektiv, double f, double r);
// True when the focal length is acceptable; otherwise writes the smallest acceptable value and returns false.
bool CheckFocalLength(IniDaten& daten);
