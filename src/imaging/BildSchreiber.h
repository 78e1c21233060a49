#pragma once
// Writing images row band by row band (the remapper's results) and plain copies of a decoded photo.
#include "imaging/Quellbild.h"
#include "imaging/TiffKompression.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Writes an image row band by row band. Rows are RGBA, 8 bits for JPEG, 8 or 16 for TIFF.
class BildSchreiber {
public:
    virtual ~BildSchreiber() = default;
    virtual void schreibe(const void* zeilen, size_t zeilenBytes, int anzahl) = 0;
    virtual void beende() = 0; // completes the file; throws on failure
};

struct Ausgabeformat {
    bool jpeg = false;
    int jpegQualitaet = 100;
    TiffKompression kompression = TiffKompression::Lzw;
};

// Writes straight to `pfad` (the caller publishes the finished file, see Ablage).
// JPEG: 4:4:4 at the given quality; TIFF: RGBA with unassociated alpha at the given compression, 150 dpi.
// grau: grey JPEG, grey + alpha TIFF (from the rows' first channel), as nona writes a grey photo.
// The ICC profile is embedded when there is one. Throws VorlanFehler naming `pfad`.
std::unique_ptr<BildSchreiber> SchreibeZeilenweise(const std::string& pfad, const Ausgabeformat& format, int breite,
                                                   int hoehe, bool sechzehn, bool grau,
                                                   const std::vector<unsigned char>& icc);

// Writes the photo's own pixels as they are, contiguous RGB (grey) with its alpha if it has one, LZW, 8 or 16
// bits, with its ICC profile and no orientation tag (the pixels are in stored order): a copy any TIFF reader
// takes. Published through Ablage, replacing what is at `pfad` only once the copy is whole. Throws VorlanFehler.
void SchreibeTiffKopie(const Quellbild& bild, const std::string& pfad);
