#pragma once
// The vectorised kernel for pixels whose taps all lie inside the photo (polynomial kernels, 8-bit photo and
// output): weights for several output pixels per instruction, each pixel's tap rows loaded whole; and the
// grid's positions between nodes. The instruction set is chosen at run time.
#include <cstddef>

namespace Remap {

// Renders the pixels of one output row (RGBA, `breite` pixels) whose taps all lie inside the photo and its
// crop; art: interpolator (not the sinc kernels); bild: RGBX rows of zeilenProben samples, quellHoehe rows;
// innenLinks/innenRechts: per photo row y the columns valid in all rows y .. y + taps - 1 (innenLinks nullptr:
// no crop, every row's columns are [0, innenRechts[0])); sx, sy: positions
// (NaN where there is none). Writes the columns it leaves to the caller into `rest` and returns their number.
using SchnellFunktion = int (*)(int art, const unsigned char* bild, size_t zeilenProben, int quellHoehe,
                                const int* innenLinks, const int* innenRechts, const float* sx, const float* sy,
                                int breite, void* aus, int* rest);

// nullptr where there is no vectorised form (16-bit samples).
SchnellFunktion SchnellKernFuer(bool quelle16, bool ziel16);

// The node columns of the coarse grid at one output row: each column's four nodes (rows `abstand` apart)
// weighted by wy. ok: all four nodes have a position. Returns true when every column has.
bool KnotenSpalten(const double* knotenX, const double* knotenY, const unsigned char* knotenOk, size_t abstand,
                   int spalten, const double* wy, double* x, double* y, unsigned char* ok);

// One output row's source positions from the node columns of the coarse grid (already interpolated to the
// row): node i stands at column (i - 1) * raster (4, 8 or 16); gewichte: the four cubic weights for each
// position in a cell, as four runs of `raster` values. Cells with a node that has no position get ok = 2, to be computed
// exactly by the caller; all others ok = 1. Returns the largest sy below `grenze` it wrote (-1 if none).
float KnotenZeile(const double* knotenX, const double* knotenY, const unsigned char* knotenOk, int raster,
                  const float* gewichte, int breite, float grenze, float* sx, float* sy, unsigned char* ok);

} // namespace Remap
