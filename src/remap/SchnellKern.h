#pragma once
// The vectorised kernel for pixels whose taps all lie inside the photo (polynomial kernels, 8-bit photo and
// output), several output pixels per instruction, with the instruction set chosen at run time.
#include <cstddef>

namespace Remap {

// art: interpolator (not the sinc kernels); bild: RGBX rows of zeilenProben samples; sx, sy: positions of
// `anzahl` pixels; index: their columns in `aus` (an RGBA row).
using SchnellFunktion = void (*)(int art, const unsigned char* bild, size_t zeilenProben, const float* sx,
                                 const float* sy, const int* index, int anzahl, void* aus);

// nullptr where there is no vectorised form (16-bit samples).
SchnellFunktion SchnellKernFuer(bool quelle16, bool ziel16);

} // namespace Remap
