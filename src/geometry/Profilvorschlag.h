#pragma once
// A profile suggested by a photo's Exif: its sensor (crop factor), lens and focal length. Pure logic on plain
// values: the Exif as ExifTool read it (FotoExif) and lensfun's answers (Datenbankantwort) come in; only
// CropfaktorDesFotos, at the end, starts ExifTool and asks the database itself.
#include "app/Profil.h"
#include "geometry/Linse.h"
#include "geometry/Objektiv.h"
#include "imaging/FotoExif.h"
#include "imaging/Linsendatenbank.h"

#include <QString>

#include <optional>

// Where a photo's crop factor came from, most trusted first.
enum class Cropquelle {
    Datenbank,        // lensfun's entry for the camera (Make + Model)
    Brennweite35mm,   // FocalLengthIn35mmFormat / FocalLength
    Sensoraufloesung, // the sensor's width from FocalPlaneXResolution and the photo's pixels
};

struct Cropfaktor {
    double wert = 0; // 35 mm diagonal (43.27 mm) / the sensor's diagonal
    Cropquelle quelle = Cropquelle::Datenbank;
    bool operator==(const Cropfaktor&) const = default;
};

// The photo's crop factor: lensfun's camera, else the 35 mm equivalent focal length over the focal length, else
// the sensor's size from its resolution (FocalPlaneX/YResolution in the unit 2 inch, 3 cm, 4 mm) and the frame's
// pixels (ExifImageWidth/Height as the camera wrote them, else the photo's own). Nothing when none of these
// exists or gives a plausible value: one of the range of crop factors (see Wertebereiche), which no camera
// leaves. A photo made smaller after the camera wrote FocalPlaneXResolution gives values beyond it: the
// resolution then belongs to pixels the photo no longer has.
std::optional<Cropfaktor> CropfaktorVon(const FotoExif& exif, const std::optional<Kamerawerte>& kamera);

// How a fisheye fills the frame.
enum class Bildfeld { Vollbild, Zirkulaer };

// Whether a fisheye draws a circle inside the frame or fills it. Neither Exif nor lensfun says so (lensfun's crop
// factor of a lens is that of the camera it was measured on, not its image circle), but the geometry does: a
// fisheye images 180 degrees within the radius R = f g(90 deg) (g the projection, Linse.h), and in 35 mm
// equivalents (f35 = focal length x crop factor, the frame's diagonal 43.27 mm) the frame's half long side is
// H = 21.63 mm x a / sqrt(1 + a^2) for the aspect a = long / short side (18 mm at 3:2, 17.3 mm at 4:3). A lens whose
// 180-degree circle does not reach the left and right edges (R < H) leaves black sides: circular. Otherwise the
// circle at most loses its top and bottom or covers the frame: full frame. At 3:2 that puts the limit at f35 =
// 11.5 mm equidistant, 12.7 mm equisolid, 9 mm stereographic, 18 mm orthographic; for a fisheye of unknown
// projection the middle of these, f35 < 12 mm, decides. The 10.5 mm Nikkor on a D90 (f35 16 mm) is full frame,
// an 8 mm lens on full frame (f35 8 mm) circular. `seitenverhaeltnis` <= 0 stands for 3:2.
Bildfeld BildfeldVon(std::optional<Linsenart> projektion, double brennweite35, double seitenverhaeltnis = 1.5);

// The sensor as the suggestion names it: "Vollformat", "APS-C", "Four Thirds", else "Cropfaktor 4,8".
QString Sensorbezeichnung(double cropfaktor);

struct Profilvorschlag {
    QString kamera;   // for display: lensfun's spelling ("Nikon D90"), else Make and Model; may be empty
    QString objektiv; // lensfun's name of the lens, else the Exif's; may be empty
    // Whether the lens is a fisheye: lensfun's type, or "fisheye" in the lens's name (lensfun stores a few
    // fisheyes without their type). Nothing when neither tells.
    std::optional<bool> fisheye;
    std::optional<Linsenart> projektion; // of a fisheye whose type lensfun stores
    std::optional<Bildfeld> bildfeld;    // of a fisheye with known focal length and crop factor
    std::optional<double> brennweite;    // mm: the Exif's, else a fixed focal length from lensfun
    std::optional<Cropfaktor> cropfaktor;

    // The profile's lens type for a fisheye of known projection (equidistant by its Bildfeld); nothing otherwise.
    std::optional<Objektivtyp> objektivtyp() const;
    bool operator==(const Profilvorschlag&) const = default;
};

// The suggestion of one photo. Nothing for a photo without Exif, or whose Exif gives neither a focal length nor a
// crop factor nor a lens to go by.
std::optional<Profilvorschlag> SchlageProfilVor(const FotoExif& exif, const Datenbankantwort& datenbank);

// The question for the window, "Foto: Nikon D90 mit 10,5 mm Fisheye (Vollbild, APS-C) – Profil übernehmen?":
// the parts that are known, with German decimal commas. Empty (no question) for a lens known to be no fisheye:
// a fisheye profile made from it would bend straight lines.
QString VorschlagsFrage(const Profilvorschlag& vorschlag);

// Relative tolerance for focal length and crop factor: keeps APS-C of Canon (1.6) and of Nikon (1.53) apart,
// and a lens's nominal focal length with its rounding in the Exif together.
constexpr double VorschlagsToleranz = 0.03;
// Whether a profile with these values already is what the suggestion would make (the window then stays silent).
// Only what the suggestion knows is compared: its lens type, or for a fisheye of unknown projection whether it is
// circular (against Vollbild/Zirkulaer), its focal length and its crop factor, each within `toleranz` of the
// suggestion's value.
bool VorschlagPasst(const Profilvorschlag& vorschlag, Objektivtyp objektiv, double brennweite, double cropfaktor,
                    double toleranz = VorschlagsToleranz);

// The profile's crop factor: the table sensor's or the one it gives.
double CropfaktorVon(const Profil& profil);
// Puts what the suggestion knows into the profile, for the window's two buttons and vorlan-batch
// --profil-aus-exif alike: the lens (a circular fisheye with its projection), the focal length (up to the
// settings' largest), the sensor (the table's entry when the crop factor is one of its four within
// VorschlagsToleranz, else the crop factor itself, to three decimals). Values the suggestion does not know stay.
void WendeVorschlagAn(const Profilvorschlag& vorschlag, Profil& profil);

// One photo's crop factor, for a sensor "aus dem Foto" in the batch and the preview: its Exif read through
// ExifTool, its camera looked up in lensfun's database. Nothing when neither names a sensor. Throws VorlanFehler
// (naming the photo) when ExifTool cannot read it.
std::optional<Cropfaktor> CropfaktorDesFotos(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QString& foto);
// The same through a session kept by the caller (the batch's ExifTool).
std::optional<Cropfaktor> CropfaktorDesFotos(ExifSitzung& sitzung, ProzessLaeufer& laeufer, const QString& foto);
