#pragma once
// The remap job of one photo: the profile's values, the photo's size, orientation and circle, and the output's
// canvas and format, computed once as plain values. Every remapper takes it (nona as a script written from it).
#include "app/Profil.h"
#include "geometry/Bildkreis.h"
#include "geometry/Orientierung.h"
#include "remap/RemapParameter.h"

#include <QString>
#include <functional>
#include <optional>

struct RemapAuftrag {
    QString eingabe;      // image the remapper reads
    QString ausgabe;      // where RemapImage puts the result (EntzerreInAblage leaves it to its Ablage)
    int breite = 0;
    int hoehe = 0;
    QString quellFoto;    // the photo the remap is made for
    // The orientation of quellFoto, asked only where it counts (Panini and "Horizont begradigen" lay the photo
    // out as shown); none: upright.
    std::function<Orientierung()> orientierung;
    // "Horizont begradigen": height of the horizon's vertex in the photo as shown, as a fraction of its
    // height from the top edge (a row's centre: (row + 0.5) / height). None: the camera counts as level.
    std::optional<double> scheitelAnteil;
    // A circular fisheye's image circle on this photo (stored pixels), found on it or placed by the
    // photographer; none: the lens is placed by focal length and sensor, centred.
    std::optional<Bildkreis> bildkreis;
    // The file whose extension names the output's format; empty: `eingabe`.
    QString formatDatei;
};

// The turn the job gives the pixels: "Panini" and "Horizont begradigen" turn the photo the way it is shown
// (up to a mirror, which the remapper cannot do), so that the Panini's straight columns are the shown photo's
// verticals; "rectilinear" favours no axis and leaves the pixels as stored.
Orientierung RemapDrehung(Projektion projektion, int breite, int hoehe, Orientierung original);
// Orientation tag of a remap's output: the original's, with the job's turn taken back out.
Orientierung AusgabeOrientierung(Orientierung original, Orientierung drehung);
// Vertex fraction for a picked row of a picture `hoehe` rows high.
double ScheitelAnteil(int zeile, int hoehe);

// The job for a profile. Throws VorlanFehler for values that cannot be used (a field of view the projection
// cannot take, a size mode the photo's shape does not allow, an output format that is neither JPEG nor TIFF).
// For a circular fisheye the job covers the whole photo with its circle (nothing outside it is sampled) and the
// lens's focal length in pixels, and names the circle's box an external remapper gets instead.
Remap::RemapParameter RemapJob(const Profil& profil, const Einstellungen& einstellungen, const RemapAuftrag& auftrag);
