#pragma once
// The three-line remap script and the remap of one image with the external remapper.
#include "app/Arbeitsumgebung.h"
#include "app/Profil.h"
#include "app/ProzessLaeufer.h"
#include "geometry/Orientierung.h"
#include "geometry/Bildkreis.h"
#include "remap/Remapper.h"
#include "remap/RemapParameter.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct RemapAuftrag {
    QString eingabe;      // image the remapper reads
    QString ausgabe;      // exact path the result must have afterwards
    int breite = 0;
    int hoehe = 0;
    QString quellFoto;    // the photo the remap is made for
    // Exif orientation of quellFoto, asked only where it counts: the size mode "benutzerdefiniert" and
    // "Horizont begradigen", which straightens the photo as shown.
    std::function<int()> orientierung;
    // "Horizont begradigen": height of the horizon's vertex in the photo as shown, as a fraction of its
    // height from the top edge (a row's centre: (row + 0.5) / height). None: the camera counts as level.
    std::optional<double> scheitelAnteil;
    // A circular fisheye's image circle on this photo (stored pixels), found on it or placed by the
    // photographer; none: the lens is placed by focal length and sensor, centred.
    std::optional<Bildkreis> bildkreis;
    // The file whose extension names the output's format; empty: `eingabe`.
    QString formatDatei;
};

// The turn the script gives the pixels: "Panini" and "Horizont begradigen" turn the photo the way it is shown
// (up to a mirror, which the remapper cannot do), so that the Panini's straight columns are the shown photo's
// verticals; "rectilinear" favours no axis and leaves the pixels as stored.
Orientierung RemapDrehung(Projektion projektion, int breite, int hoehe, Orientierung original);
// Orientation tag of a remap's output: the original's, with the script's turn taken back out.
Orientierung AusgabeOrientierung(Orientierung original, Orientierung drehung);
// Vertex fraction for a picked row of a picture `hoehe` rows high.
double ScheitelAnteil(int zeile, int hoehe);

// Fields of view in plain decimal: 15 significant digits, point separator, no trailing zeros.
QString FormatiereZahl(double wert);
// Output-format piece by the input's extension: "TIFF c:<compression>" or "JPEG q<quality>" within double
// quotes, empty for any other extension.
QString FormatStueck(const Einstellungen& einstellungen, const QString& eingabe);
// Throws VorlanFehler for a path the script cannot carry (a double quote or a line break in it).
void PruefeSkriptPfad(const QString& pfad);
// The script lines (without line breaks) for a profile. Throws for values that cannot be used (unsafe input
// path, a field of view the projection cannot take), before anything is written.
QStringList RemapSkriptZeilen(const Profil& profil, const Einstellungen& einstellungen, const RemapAuftrag& auftrag);
// The part of the photo a circular fisheye's script describes: the circle's box within the frame, a little
// narrower where the projection's largest radius ends at the rim. Nona gets it as a work copy whose pixels
// outside the circle are transparent (its own crops make a circle only for some projections). Nothing for a
// lens placed by focal length and sensor.
struct KreisAusschnitt {
    int links = 0, oben = 0, breite = 0, hoehe = 0;
};
std::optional<KreisAusschnitt> KreisAusschnittFuer(const Profil& profil, const RemapAuftrag& auftrag);
// The job as the built-in remapper takes it: the script's values on the whole photo, with the circle (nothing
// outside it is sampled) and the lens's focal length in pixels where the script's field of view describes
// only the circle's box.
Remap::RemapParameter RemapJob(const Profil& profil, const Einstellungen& einstellungen, const RemapAuftrag& auftrag);
// Writes script lines as the remapper reads them (UTF-8, CR LF after each line). Throws VorlanFehler naming the
// file when it cannot be written whole.
void SchreibeRemapSkript(const QStringList& zeilen, const QString& pfad);
// Size of the image the remapper writes for these script lines: the panorama's w and h, or its crop.
// An empty size when the panorama line cannot be read.
QSize SkriptBildgroesse(const QStringList& zeilen);
// Writes the script into the work directory, runs the remapper, checks its result (decodes completely, has
// the script's size), puts it at auftrag.ausgabe (replacing a file there only after success) and deletes the
// script. Refuses (as VorlanAblehnung) a canvas above MaxBildPixel before the remapper starts. Throws
// VorlanFehler with a German message naming the photo. Returns the result's size.
QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, const Arbeitsumgebung& umgebung,
                 Remapper& remapper, const RemapAuftrag& auftrag);
// The same with the remapper the profile's Nona path names (see RemapperFuer).
QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, const Arbeitsumgebung& umgebung,
                 ProzessLaeufer& laeufer, const RemapAuftrag& auftrag);
