#pragma once
// The limits of the remapper, shared with the rest of the program: one definition each. The largest photo is the
// image layer's (MaxBildPixel and PruefePixelzahl in imaging/BildSonde.h).
namespace Remap {

// Most threads one remap or preview runs on. More buy nothing on any machine in sight, and the band buffers
// grow with them.
constexpr int MaxThreads = 256;

// Throws VorlanFehler unless 0 <= threads <= MaxThreads (0: one per core).
void PruefeThreads(int threads);

// Threads to run: `threads`, or one per core for 0; at least 1, at most MaxThreads.
int ThreadAnzahl(int threads);

} // namespace Remap
