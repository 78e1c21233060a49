#pragma once
// Every number the program takes from a photographer – an option of vorlan-batch, a value in vorlan-profile.json,
// a field or slider of the window, a settings line – with its range, in one table. Each way in checks its values
// here, where they enter: what one of them takes, all take, and no value is accepted only to fail on every photo.
#include "geometry/Bildkreis.h"
#include "geometry/Linse.h"

#include <QString>

enum class Wertart {
    JpgQualitaet,      // 1..100
    Interpolation,     // 0..7, the remapper's interpolators
    Stauchung,         // 0..150, the Panini projection's squeeze
    Seitenverhaeltnis, // 50..200 percent: a ratio from 0.5 to 2
    Brennweite,        // above 0 up to Ini::GroessteBrennweite mm
    Cropfaktor,        // 0.2..20
    SensorMm,          // each side of a sensor, 0.5..999 mm
    KreisBildwinkel,   // across a circular fisheye's image circle, 1..360 degrees; each projection has its own end
    Bildkreisradius,   // 8 pixels up to the photo's diagonal (see BildkreisFehlerFuer)
};

struct Wertebereich {
    QString benennung;            // as it follows "für" in a message: "die JPEG-Qualität", "den Cropfaktor"
    QString einheit;              // "mm", "°", "Prozent", "Pixel"; empty for a plain number
    double von = 0;
    double bis = 0;
    bool vonAusgenommen = false;  // "über 0": a focal length must be longer than nothing
    bool ganzzahlig = false;

    bool enthaelt(double wert) const;
    // The range as a message names it: "1 bis 100", "über 0 bis 1000 mm", "1 bis 180°".
    QString alsText() const;
};

const Wertebereich& BereichFuer(Wertart art);
// The fields of view across the image circle a projection draws: up to where its radius stops growing
// (orthographic 180°, Thoby 252°) or where the circle wraps round behind the camera (stereographic 359°,
// equidistant and equisolid 360°), whole degrees.
Wertebereich KreisBildwinkelBereichFuer(Linsenart projektion);

// A number for a message, short and German: at most six significant digits with a decimal comma, and beyond a
// million or below a thousandth a power of ten ("1,5", "183", "1 · 10⁹"), never a number of hundreds of digits.
QString KurzeZahl(double wert);

// Why `kreis` cannot be the image circle on a photo of breite × hoehe pixels, as a clause for a message; empty
// when it can. Its centre must lie on the photo, its radius reach from 8 pixels to the photo's diagonal: a larger
// circle leaves the photo a sliver near the axis and its result a near copy of it. Without a size (0 × 0: a
// circle for every photo, as the command line gives one) only what holds for any photo the program takes.
QString BildkreisFehlerFuer(const Bildkreis& kreis, int breite, int hoehe);
// The nearest circle that passes (centre moved onto the photo, radius into its range), for a circle placed by hand.
Bildkreis BildkreisAufFoto(const Bildkreis& kreis, int breite, int hoehe);
