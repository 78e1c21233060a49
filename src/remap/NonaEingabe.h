#pragma once
// What nona is handed and what it gives back, checked where nona itself cannot be trusted: it misreads TIFFs
// with separate colour planes or JPEG compression inside (garbage of the right size, exit status 0) and refuses
// tiled ones, so those photos reach it as a plain work copy; and its result is held against a small rendering
// of the photo by the built-in remapper before it counts.
#include "geometry/Bildkreis.h"
#include "remap/RemapParameter.h"

#include <QString>
#include <QStringList>

// Whether nona reads the photo as it is: a JPEG, or a TIFF in strips with interleaved RGB or grey samples of 8 or
// 16 bits or 32-bit floats (alpha allowed), uncompressed, LZW, PackBits or Deflate. Anything else it reads wrong
// or not at all.
bool NonaLiestRichtig(const QString& foto);

// Writes the photo's own pixels (stored order, depth, alpha, ICC profile) as such a plain TIFF to `kopie`.
// Throws VorlanAblehnung naming the photo when its pixels cannot be read, VorlanFehler when the copy cannot be
// written.
void SchreibeNonaKopie(const QString& foto, const QString& kopie);

// Writes the box links, oben, breite x hoehe of the photo as such a TIFF with an alpha channel that leaves out
// everything outside a circular fisheye's circle (stored pixels; the photo's own alpha kept inside it).
void SchreibeKreisKopie(const QString& foto, const QString& kopie, const Bildkreis& kreis, int links, int oben,
                        int breite, int hoehe);

// The mean difference (0..255 per channel) between the middle of a remap's output and the middle of the same
// job rendered small from the photo by the built-in remapper, over the pixels the photo covers there.
// A correct remap of the photo stays within a few levels; a misread photo is tens of levels off.
// Negative when nothing could be compared (a photo only nona reads, such as floats). Throws VorlanFehler when
// the result cannot be read.
double ErgebnisAbweichung(Remap::RemapParameter job, const QString& ergebnis);
