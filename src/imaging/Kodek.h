#pragma once
// The codecs behind the image layer, for its own sources only (BildDatei, Quellbild, BildSchreiber): the one libjpeg
// decoder with the one source manager, the one JPEG encoder, the one way libtiff's messages are taken, the one TIFF
// decoder and the one TIFF encoder. Nothing outside src/imaging includes this header.
//
// What a file is to blame for comes back as Kodek::Grund (German, without the file's name): each front end words
// its own message around it. A photo above MaxBildPixel is refused with VorlanAblehnung before it is decoded.
#include "imaging/Quellbild.h"
#include "imaging/TiffKompression.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

typedef struct tiff TIFF;

namespace Kodek {

struct Grund {
    std::string text;
};

// The whole file in one large buffer (the JPEG decoder wants the stream at hand). Throws Grund with the system's
// reason when it cannot be read.
GrossPuffer DateiInhalt(const std::string& pfad);

// ---------------------------------------------------------------- JPEG

enum class JpegAusgabe {
    Rgbx,     // R, G, B, 0 for every photo (grey too); CMYK is refused (Quellbild)
    Qt,       // as a QImage holds it: RGB32 in memory order, grey as one sample, CMYK as stored (four samples)
    Beliebig, // the decoder's own colour space, for a check that keeps no pixel
};

struct JpegWahl {
    int nenner = 1;           // 1, 2, 4 or 8
    bool schnell = false;     // fast integer transform and plain upsampling: for pictures that are shown reduced
    // The stream is handed to libjpeg in portions of 256 bytes: with more at hand libjpeg-turbo takes its fast
    // Huffman path, which turns a code no table holds into a zero without a word; the careful path warns, and
    // the warning ends the decoding as damage. It costs the entropy decoding about a tenth more.
    bool sorgfaeltig = false;
    JpegAusgabe ausgabe = JpegAusgabe::Rgbx;
    bool icc = false; // read the ICC profile (JpegKopf::icc)
};

// What the decoder tells its caller once the output size is known.
struct JpegKopf {
    int breite = 0; // the decoded (reduced) size
    int hoehe = 0;
    int proben = 0; // samples per decoded pixel
    bool grau = false;
    bool cmyk = false;
    std::vector<unsigned char> icc; // with JpegWahl::icc: the photo's ICC profile, if it has one
};

enum class JpegAusgang { Gut, Unlesbar, Abgeschnitten, Beschaedigt, Cmyk, Abgebrochen };

struct JpegErgebnis {
    JpegAusgang ausgang = JpegAusgang::Gut;
    std::string text; // libjpeg's own words for what went wrong
    int breite = 0;   // the size the frame header gives (0 when it was not read)
    int hoehe = 0;
};

// Where the rows go: the first row and the distance from one row to the next (0: every row to the same place,
// for a check that keeps nothing). Runs once, after the header; may throw.
using JpegZiel = std::function<std::pair<unsigned char*, size_t>(const JpegKopf&)>;

// Decodes the JPEG held in memory. `stand` (if any) hears of every batch of finished rows and may stop the
// decoding. Damage that libjpeg only warns about (a stream cut short, a broken code, a lost restart marker)
// ends the decoding: the rest would be filler. Refuses a photo above MaxBildPixel (VorlanAblehnung naming
// `pfad`) before its pixels are decoded.
JpegErgebnis DekodiereJpeg(const std::string& pfad, const unsigned char* daten, size_t laenge, const JpegWahl& wahl,
                           const JpegZiel& ziel, ZeilenStand* stand);

// The reason in German for an ergebnis other than Gut, as the checks and decoders word it; `unlesbar` is the
// wording for a stream libjpeg gave up on (empty: its own words alone).
std::string JpegGrund(const JpegErgebnis& ergebnis, const std::string& unlesbar = std::string());

enum class JpegZeilen { Rgbx, Rgb, Grau };

struct JpegAufbau {
    int breite = 0;
    int hoehe = 0;
    int qualitaet = 100;
    JpegZeilen zeilen = JpegZeilen::Rgbx; // what schreibe() gets; Grau writes a grey JPEG
    bool halbeFarbaufloesung = false;     // colour at 4:2:0 instead of 4:4:4
    const std::vector<unsigned char>* icc = nullptr;
};

// The JPEG encoder (libjpeg-turbo, accurate integer transform), row by row into a file.
class JpegKodierer {
public:
    JpegKodierer(const std::string& pfad, const JpegAufbau& aufbau); // throws Grund
    ~JpegKodierer();
    JpegKodierer(const JpegKodierer&) = delete;
    JpegKodierer& operator=(const JpegKodierer&) = delete;
    void schreibe(const unsigned char* const* zeilen, int anzahl); // throws Grund
    void beende();                                                 // completes and closes the file; throws Grund

    struct Zustand; // libjpeg's state, kept out of this header

private:
    Zustand* m_z;
};

// ---------------------------------------------------------------- TIFF

// The first error libtiff reported for one handle; its warnings (unknown tags and the like) are no reason to
// refuse a file and are dropped. Nothing is printed and nothing global is changed.
struct TiffMeldung {
    std::string text;
};

// Opens with that handle's own message handlers; nullptr when libtiff refuses (the reason in `meldung`).
TIFF* OeffneTiff(const std::string& pfad, const char* modus, TiffMeldung& meldung);

struct TiffZu {
    TIFF* t = nullptr;
    ~TiffZu();
};

// libtiff's text, or `sonst` when it said nothing.
std::string TiffGrund(const TiffMeldung& meldung, const char* sonst = "Lesefehler");

struct TiffKopf {
    int breite = 0; // the decoded (reduced) size
    int hoehe = 0;
    bool sechzehn = false;
    bool grau = false;
    bool alpha = false;
    bool vormultipliert = false;
    std::vector<unsigned char> icc;
};

// Where the rows go: breite x hoehe pixels of four samples (8 or 16 bits), rows back to back. Runs once, after
// the header; may throw.
using TiffZiel = std::function<unsigned char*(const TiffKopf&)>;

// Decodes the first image of a TIFF in its stored pixel order, whatever the layout (strips or tiles,
// contiguous or a plane per sample; layouts only libtiff's RGBA interface reads give 8 bits). nenner 1, 2, 4, 8
// averages nenner x nenner blocks (an alpha photo's colour over its covered pixels only). The fourth sample is
// the photo's alpha, else 0, or full with `vierteVoll`. Throws Grund, VorlanAblehnung for a giant.
void DekodiereTiff(const std::string& pfad, int nenner, bool vierteVoll, const TiffZiel& ziel, ZeilenStand* stand);

struct TiffAufbau {
    int breite = 0;
    int hoehe = 0;
    int proben = 3; // samples per pixel as stored, alpha included
    bool sechzehn = false;
    bool grau = false;
    bool alpha = false; // the last sample is an unassociated alpha
    TiffKompression kompression = TiffKompression::Keine;
    bool praediktor = false;   // horizontal differencing with LZW and Deflate
    bool probenformat = false; // a SampleFormat tag (unsigned integers)
    bool ausrichtung = false;  // an Orientation tag (top left)
    bool remapKopf = false;    // the tags nona's output carries: subfile type, 150 dpi, position, full size
    const std::vector<unsigned char>* icc = nullptr;
};

// The TIFF encoder, row by row into a file.
class TiffKodierer {
public:
    TiffKodierer(const std::string& pfad, const TiffAufbau& aufbau); // throws Grund
    ~TiffKodierer();
    TiffKodierer(const TiffKodierer&) = delete;
    TiffKodierer& operator=(const TiffKodierer&) = delete;
    // The next row as stored; libtiff's predictor works on it in place, so it must be scratch.
    void schreibe(void* zeile); // throws Grund
    void beende();              // throws Grund

private:
    TiffMeldung m_meldung;
    TiffZu m_tif;
    uint32_t m_naechste = 0;
};

} // namespace Kodek
