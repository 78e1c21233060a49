#pragma once
// Finds the image circle of a circular fisheye on its photo by itself: where the lens draws a round picture
// inside a dark frame.
//
// The surround's colour comes from the frame's corners; the picture is what departs from it (brighter, or
// darker than a lens hood's grey). Rays from a rough centre meet the rim where, coming from the frame's edge,
// the surround first gives way to the picture; the rim point is where that departure crosses half way between
// the surround's and the picture's just inside (sub-pixel). Rays that reach the frame's edge still inside
// the picture (a circle cut off by the frame) give no point. A circle is fitted to the points by least
// squares, keeping the outer envelope: dark leaves or a dark sky touching the rim from inside end a ray's
// picture early, so points far inside the circle are left out, and so are the few far outside (a hot pixel,
// flare). Photos without a circle (a full-frame fisheye, an ordinary photo) give nothing: their
// corners are not a flat dark surround, or no circle carries rim points all around.
#include "geometry/Bildkreis.h"
#include "imaging/Quellbild.h"

#include <QString>

#include <optional>

// The image circle on a decoded photo (any size, 8 or 16 bits), in that photo's pixels; nothing when the
// photo shows no circle.
std::optional<Bildkreis> SucheBildkreis(const Quellbild& bild);

// How far the photo file is shrunk for the search: its long side keeps at least KreissucheLangeSeite pixels.
constexpr int KreissucheLangeSeite = 500;

// The image circle of a photo file (JPEG or TIFF), in its full-size stored pixels. The photo is decoded
// shrunk (JPEG by its scaled decoding), so its long side keeps 500 to 1000 pixels. Nothing when the photo
// shows no circle; throws VorlanFehler naming the photo when it cannot be read.
std::optional<Bildkreis> SucheBildkreisImFoto(const QString& foto);
