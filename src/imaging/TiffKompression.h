#pragma once
// How a TIFF the program writes is compressed. The settings and the remap script name it in text ("LZW"); the two
// functions below are the one place that text and this type are turned into each other.
#include <optional>
#include <string>

enum class TiffKompression { Keine, Lzw, Packbits, Deflate };

// The names a script and the settings give the compressions: "NONE", "LZW", "PACKBITS", "DEFLATE" (exactly).
const char* TiffKompressionName(TiffKompression kompression);
std::optional<TiffKompression> TiffKompressionAusName(const std::string& name);
