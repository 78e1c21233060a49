#pragma once
// Pixel size from the JPEG or TIFF header, without decoding the image.
#include "app/Bildgrenze.h"
#include "app/Pfade.h"
#include "geometry/Orientierung.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

struct BildGroesse {
    int breite = 0;
    int hoehe = 0;
    bool fehler = true; // type not accepted or header unreadable; breite/hoehe must not be used
};

// Throws VorlanFehler when the file cannot be opened; an unreadable header only sets `fehler`.
// JPEG frame headers count for the kinds the decoder reads: baseline, extended sequential, progressive, and
// their arithmetic-coded forms (SOF0, 1, 2, 9, 10); lossless and hierarchical ones do not.
// The type goes by the extension (.jpg, .jpeg, .tif, .tiff); other names are not opened and give `fehler`.
BildGroesse ReadImageSize(const QString& pfad);
BildGroesse LiesJpegGroesse(const QString& pfad);
BildGroesse LiesTiffGroesse(const QString& pfad);
// The same, the type told by the file's first bytes, for files whose names say nothing (the photo a remap
// script names, work files).
BildGroesse LiesBildGroesseNachInhalt(const QString& pfad);

// Throws VorlanAblehnung naming the photo and the size when breite x hoehe is above MaxBildPixel;
// `ergebnis`: the size is that of the photo's result (its output canvas).
void PruefePixelzahl(const QString& foto, int64_t breite, int64_t hoehe, bool ergebnis = false);
void PruefePixelzahl(const std::string& foto, int64_t breite, int64_t hoehe, bool ergebnis = false);

// How the pixels of a file are stored, as far as metadata describe it.
struct BildAufbau {
    bool tiff = false;
    int breite = 0;
    int hoehe = 0;
    int bitsJeWert = 8;
    int werteJePixel = 3;
    int kompression = 6;      // TIFF compression code; 6 (JPEG) for JPEG files
    int photometrisch = 6;    // TIFF photometric interpretation; 6 (YCbCr) for colour JPEG, 1 for grey
    int abtastungX = 1;       // JPEG chroma subsampling (YCbCrSubSampling), 1 1 when not subsampled
    int abtastungY = 1;
    int anordnung = 1;        // TIFF PlanarConfiguration: 1 interleaved, 2 in planes
    int zahlformat = 1;       // TIFF SampleFormat: 1 unsigned integers, 2 signed, 3 floating point
    bool gekachelt = false;   // TIFF stored in tiles instead of strips
    bool photometrischGenannt = true; // TIFF: the file names its photometric interpretation (it has no default)
    int seiten = 1;           // TIFF pages (images in the main IFD chain that are not reduced copies)
    bool exif = false;        // JPEG: an Exif APP1 segment; TIFF: an Exif IFD pointer in the first IFD
    int orientierung = 0;     // the Orientation tag of the first IFD (JPEG: the Exif block's), 1..8; 0: none
    bool gelesen = false;     // false: header unreadable, nothing above is valid
};
// Reads only headers (and the TIFF IFD chain). Throws VorlanFehler when the file cannot be opened.
BildAufbau LiesBildAufbau(const QString& pfad);
// The same, the type told by the file's first bytes.
BildAufbau LiesBildAufbauNachInhalt(const QString& pfad);

// The photo's Exif orientation from its own headers, without starting ExifTool: the Orientation tag of the
// Exif block (JPEG) or of the first IFD (TIFF), as stored (upright) where there is none. Nothing when the headers
// cannot be read (the caller may ask ExifTool). Throws VorlanFehler when the file cannot be opened.
std::optional<Orientierung> LiesOrientierungSelbst(const QString& pfad);

// What `pfad` is when it is no regular file (nor a link to one): "eine benannte Pipe (FIFO)", "ein Ordner",
// "ein Gerät", "ein Socket". Decided by stat alone: opening a pipe to read would wait for a writer without
// end. Empty for a regular file and for a name that does not exist (the first read names that).
QString KeineGewoehnlicheDatei(const QString& pfad);
// The message for a photo name that KeineGewoehnlicheDatei() finds to be something else.
QString KeineGewoehnlicheDateiText(const QString& pfad, const QString& art);
// Throws VorlanAblehnung with that message; the file is not opened.
void PruefeDateiart(const QString& pfad);
