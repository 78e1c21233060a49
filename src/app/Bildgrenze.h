#pragma once
// Largest photo (and written result) the program works on: beyond it a remap needs more memory than a
// desktop has, and a tiny file claiming such a size is a decompression bomb. Here, below everything, so that
// the value ranges of the settings and the image files name the same limit.
#include <cstdint>

constexpr int64_t MaxBildPixel = 600'000'000;
