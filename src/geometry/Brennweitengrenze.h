#pragma once
// How short a focal length the remap can take, for a lens given by focal length and sensor.
//
// Two limits bound it, both where the remap script is written. The lens formula has a largest radius for the
// orthographic, equisolid and Thoby lenses: a shorter focal length leaves the sensor's corners of the long
// side without an angle (LensFieldOfView refuses it). And the image line names the field of view across the
// photo's width, which the remappers' script readers take up to 360 degrees: an equidistant lens (full-frame
// and circular fisheye) below a sixth of that side sees more than a full turn. The output projections add no
// limit of their own: the Panini canvas, the levelled horizon and the rectilinear view each clamp what they
// show (PaniniGrenzwinkel, HalberHoehenwinkelMax, RectilinearMaxGrad), however much the lens sees.
// A circular fisheye whose image circle is known is placed by the circle (KreisLinse): its focal length is
// not used at all.
#include "app/Profil.h"
#include "geometry/Objektiv.h"

#include <QString>

#include <optional>

// The widest field of view (degrees) an image line may name: more is refused by the script readers.
constexpr double GroessterSkriptBildwinkel = 360;

struct Brennweitengrenze {
    double kuerzeste = 1;      // mm, the shortest focal length that works, as it is shown and stored
    bool vollerUmlauf = false; // set by the 360 degrees of the image line, not by the lens formula
};

// Whether the script can be written and read for focal length f (mm) on sensor sides trimmed to a photo;
// `quer`: the photo is stored wider than tall, so that its image line goes across the long side. Decided
// by the very values the script writer computes.
bool BrennweiteMoeglich(Objektivtyp objektiv, double f, const SensorSeiten& seiten, bool quer);
// The shortest focal length that works for these sides: the lens formula's limit as its exact quotient
// (lang / 2 / largest radius), the full turn's rounded up to 0.01 mm. Not below `untergrenze`.
Brennweitengrenze KuerzesteBrennweite(Objektivtyp objektiv, const SensorSeiten& seiten, bool quer,
                                      double untergrenze = 0);

// The window has never taken a focal length below 1 mm; neither does vorlan-batch.
constexpr double KleinsteBrennweite = 1;
// The sensor's sides as far as the profile alone names them, for the longest photo the sensor gives (its own
// shape): the table's sizes or the sides in mm. Nothing for a crop factor or each photo's Exif, where the
// photo's shape decides the long side.
std::optional<SensorSeiten> SensorDesProfils(const Profil& profil);
// The profile's focal length checked before any photo: nothing when it works on every photo of the sensor,
// when its sensor is known only on the photo, or when it is not needed (a circular fisheye whose circle is
// known: `kreisBekannt`); otherwise the shortest that works.
std::optional<Brennweitengrenze> BrennweiteZuKurz(const Profil& profil, bool kreisBekannt);
// "Die Brennweite 2 mm ist für „zirkuläres Fischauge“ mit <sensor> zu kurz; die kürzeste mögliche ist 3,57 mm."
// and, for the full turn, why. `sensor` completes "mit …": "der Sensorgröße „APS-C Canon“"; `nachWert` follows the
// shortest value (" (Profil „Reise“)").
QString BrennweiteZuKurzText(double f, Objektivtyp objektiv, const QString& sensor, const Brennweitengrenze& grenze,
                             const QString& nachWert = {});
// The profile's sensor after "mit": the table's name or the sides in mm.
QString SensorBeschreibung(const Profil& profil);
