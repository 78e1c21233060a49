#pragma once
// The limits of the remapper, shared with the rest of the program: one definition each.
#include <cstdint>
#include <string>

namespace Remap {

// Largest photo (and written result) the program works on: beyond it a remap needs more memory than a
// desktop has, and a tiny file claiming such a size is a decompression bomb.
constexpr int64_t MaxBildPixel = 600'000'000;

// Most threads one remap or preview runs on. More buy nothing on any machine in sight, and the band buffers
// grow with them.
constexpr int MaxThreads = 256;

// Throws VorlanAblehnung naming the photo and the size when breite x hoehe is above MaxBildPixel;
// `ergebnis`: the size is that of the photo's result.
void PruefeBildPixel(const std::string& foto, int64_t breite, int64_t hoehe, bool ergebnis = false);

// Throws VorlanFehler unless 0 <= threads <= MaxThreads (0: one per core).
void PruefeThreads(int threads);

// Threads to run: `threads`, or one per core for 0; at least 1, at most MaxThreads.
int ThreadAnzahl(int threads);

} // namespace Remap
