#pragma once
// One remap job as plain values: what the geometry computes for a photo and every remapper takes. vorlan-remap
// reads it from a script on its command line; the program itself never writes one to read it back.
#include "geometry/Bildkreis.h"
#include "imaging/TiffKompression.h"

#include <optional>
#include <string>

namespace Remap {

enum class Dateiformat { Jpeg, Tiff };

struct RemapParameter {
    // Input photo (image line "o"/"i").
    std::string eingabe;
    int bildBreite = 0;        // w: must equal the file's size
    int bildHoehe = 0;         // h
    int objektiv = 3;          // f: 2, 3, 8, 10, 20, 21 (0 rectilinear as well)
    double bildwinkel = 0;     // v: horizontal field of view across bildBreite, degrees
    double gier = 0;           // y, degrees
    double nick = 0;           // p, degrees (positive: camera tilted up)
    double roll = 0;           // r, degrees
    double a = 0, b = 0, c = 0; // radial polynomial
    double d = 0, e = 0;       // shift of the optical centre, pixels
    bool beschnitten = false;  // S / C: mask L <= x < R, T <= y < B (a circle for f2, f8, f20)
    int links = 0, rechts = 0, oben = 0, unten = 0;
    // Values no script carries, set by the program for its own jobs: a circular fisheye's circle on the photo
    // (nothing outside it is sampled), and the lens's focal length in photo pixels, which then stands for v.
    std::optional<Bildkreis> bildkreis;
    double brennweitePixel = 0;
    // For a circle: the part of the photo a script describes to an external remapper, which gets it as a copy
    // (the circle's box, a little narrower where the projection's largest radius ends at the rim); the field
    // of view `bildwinkel` is then the one across its width.
    struct Ausschnitt {
        int links = 0, oben = 0, breite = 0, hoehe = 0;
        bool operator==(const Ausschnitt&) const = default;
    };
    std::optional<Ausschnitt> skriptAusschnitt;

    // Output (panorama line "p").
    int projektion = 19;       // f: 0 rectilinear, 19 general Panini
    int breite = 0;            // w
    int hoehe = 0;             // h
    double ausgabeWinkel = 0;  // v, degrees
    bool ausgabeBeschnitten = false; // S: only L <= x < R, T <= y < B of the w x h canvas is written
    int ausLinks = 0, ausRechts = 0, ausOben = 0, ausUnten = 0;
    double stauchung = 100;    // P"Cmpr Tops Bottoms": squeeze 0..150
    Dateiformat format = Dateiformat::Tiff;
    int jpegQualitaet = 100;
    TiffKompression kompression = TiffKompression::Lzw;

    int interpolator = 0;      // m i0..i7
};

// The size of the written image: the crop's, or the whole canvas.
inline int GeschriebeneBreite(const RemapParameter& p) { return p.ausgabeBeschnitten ? p.ausRechts - p.ausLinks : p.breite; }
inline int GeschriebeneHoehe(const RemapParameter& p) { return p.ausgabeBeschnitten ? p.ausUnten - p.ausOben : p.hoehe; }

// Reads a script (vorlan-remap's command line); throws VorlanFehler naming `skriptName` for anything outside the
// supported subset.
RemapParameter LiesRemapSkript(const std::string& text, const std::string& skriptName);
// What nona makes of a job's output before it draws: a rectilinear view of 180 degrees or more becomes 179, a
// Panini canvas is cut to 80 degrees above and below the horizon. Jobs say what will be drawn, so both are
// applied to every job, read or computed.
void WendeNonaGrenzenAn(RemapParameter& p);
// Why a job cannot be remapped (a size or field of view out of range, a crop outside the canvas); empty when it
// can. The same limits hold for a read script, whose reader words them with the line.
std::string UngueltigerJob(const RemapParameter& p);
// The file written for "-o praefix": a trailing ".jpg"/".tif" (any case, in the file name) is replaced by the
// format's own lower-case extension, anything else gets it appended ("a.JPG" -> "a.jpg", "a.tiff" -> "a.tiff.tif").
std::string GeschriebeneDatei(const std::string& praefix, Dateiformat format);
// Lower-case extension of the format without the dot.
const char* Endung(Dateiformat format);

} // namespace Remap
