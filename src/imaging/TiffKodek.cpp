// The one libtiff decoder and encoder of the program, and the one way libtiff's messages are taken (see Kodek.h).
#include "imaging/Kodek.h"

#include "imaging/BildSonde.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include <tiffio.h>

// The final return covers values outside the enum, which the switch does not.
const char* TiffKompressionName(TiffKompression kompression)
{
    switch (kompression) {
    case TiffKompression::Keine: return "NONE";
    case TiffKompression::Lzw: return "LZW";
    case TiffKompression::Packbits: return "PACKBITS";
    case TiffKompression::Deflate: return "DEFLATE";
    }
    return "NONE";
}

std::optional<TiffKompression> TiffKompressionAusName(const std::string& name)
{
    // An exact, case-sensitive match against the four names: "LZW" gives Lzw, "lzw" gives nullopt.
    for (const TiffKompression k : {TiffKompression::Keine, TiffKompression::Lzw, TiffKompression::Packbits,
                                    TiffKompression::Deflate})
        if (name == TiffKompressionName(k))
            return k;
    return std::nullopt;
}

namespace Kodek {

namespace {

// Formats into 512 bytes (vsnprintf truncates longer text) and appends libtiff's module in
// parentheses; returning 1 tells libtiff the message was handled.
int tiffFehler(TIFF*, void* nutzer, const char* modul, const char* format, va_list argumente)
{
    auto* m = static_cast<TiffMeldung*>(nutzer);
    char puffer[512];
    std::vsnprintf(puffer, sizeof puffer, format, argumente);
    // Only the first error of the open file is kept; later ones are dropped.
    if (m->text.empty())
        m->text = std::string(puffer) + (modul ? std::string(" (") + modul + ")" : std::string());
    return 1;
}

// Warnings are swallowed.
int tiffWarnung(TIFF*, void*, const char*, const char*, va_list) { return 1; }

} // namespace

// The handlers belong to this one open file and write into its TiffMeldung, so meldung must
// outlive the TIFF; the options are freed right after opening.
TIFF* OeffneTiff(const std::string& pfad, const char* modus, TiffMeldung& meldung)
{
    TIFFOpenOptions* optionen = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(optionen, tiffFehler, &meldung);
    TIFFOpenOptionsSetWarningHandlerExtR(optionen, tiffWarnung, nullptr);
    TIFF* tif = TIFFOpenExt(pfad.c_str(), modus, optionen);
    TIFFOpenOptionsFree(optionen);
    return tif;
}

TiffZu::~TiffZu()
{
    // Null when the open failed, so nothing is closed.
    if (t)
        TIFFClose(t);
}

std::string TiffGrund(const TiffMeldung& meldung, const char* sonst)
{
    // libtiff's own message when it gave one, else the caller's fallback text.
    return meldung.text.empty() ? std::string(sonst) : meldung.text;
}

namespace {

// Rows of a layout read directly, as interleaved samples of type T. Contiguous strips go through
// TIFFReadScanline, which expects rows in order, as DekodiereTiff asks for them; tiled or planar
// files are decoded a band (one strip, or one row of tiles) at a time into m_band, planes
// interleaved.
template <class T>
class TiffZeilen {
public:
    TiffZeilen(TIFF* tif, const TiffMeldung& meldung, uint32_t breite, uint32_t hoehe, uint16_t proben, bool planar)
        : m_tif(tif), m_meldung(meldung), m_breite(breite), m_hoehe(hoehe), m_proben(proben),
          m_planar(planar), m_gekachelt(TIFFIsTiled(tif))
    {
        // One row as libtiff stores it: one plane when planar, all samples otherwise; 4000 pixels
        // of RGBA at 16 bits give 32,000 bytes.
        const size_t zeile = static_cast<size_t>(breite) * (planar ? 1 : proben) * sizeof(T);
        // The scanline size must equal this row length, or the rows handed out would not have the
        // layout the caller indexes.
        if (!m_gekachelt && !planar) {
            // contiguous strips: libtiff's own row reader, which keeps a strip's decoder state from row to row
            if (static_cast<size_t>(TIFFScanlineSize64(tif)) != zeile)
                throw Grund{"unerwartete Zeilenlänge"};
            m_roh.resize(zeile);
            return;
        }
        if (m_gekachelt) {
            TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_kachelBreite);
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_bandZeilen);
            const uint64_t kachel =
                static_cast<uint64_t>(m_kachelBreite) * m_bandZeilen * (planar ? 1 : proben) * sizeof(T);
            // The tile buffer must be exactly one tile; any other size means a layout this reader
            // would misread, so it is refused.
            if (m_kachelBreite == 0 || m_bandZeilen == 0 || TIFFTileSize64(tif) != kachel)
                throw Grund{"ungültige Kachelgröße"};
            m_roh.resize(kachel);
        } else {
            uint32_t streifen = hoehe;
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &streifen);
            // The default rows-per-strip may far exceed the image, so it is clamped to [1, hoehe]:
            // for 3000 rows the band is 3000.
            m_bandZeilen = std::clamp<uint32_t>(streifen, 1, hoehe);
            m_roh.resize(zeile * m_bandZeilen);
        }
        // Tiles can be taller than the image, hence the min.
        m_band.resize(static_cast<size_t>(breite) * proben * std::min(m_bandZeilen, hoehe));
    }

    const T* zeile(uint32_t y)
    {
        // The row lives in m_roh and stays valid only until the next call.
        if (!m_gekachelt && !m_planar) {
            if (TIFFReadScanline(m_tif, m_roh.data(), y, 0) < 0)
                throw Grund{TiffGrund(m_meldung)};
            return reinterpret_cast<const T*>(m_roh.data());
        }
        // Loads the band containing y: with 64-row strips, y = 130 loads rows 128 to 191.
        if (y < m_bandAnfang || y >= m_bandEnde)
            ladeBand(y / m_bandZeilen * m_bandZeilen);
        return m_band.data() + static_cast<size_t>(y - m_bandAnfang) * m_breite * m_proben;
    }

private:
    // Rows [y0, y0 + band) from one strip per plane, or from the tiles of one tile row.
    void ladeBand(uint32_t y0)
    {
        // The last band may be short: 1000 rows in 64-row bands give 40 rows at y0 = 960.
        const uint32_t zeilen = std::min(m_bandZeilen, m_hoehe - y0);
        const int ebenen = m_planar ? m_proben : 1;
        const size_t jePixel = m_planar ? 1 : m_proben; // samples per pixel in what libtiff gives
        const uint32_t spalten = m_gekachelt ? m_kachelBreite : m_breite;
        // Strips make one pass as wide as the image; tiles make one pass per tile column, clipped
        // at the right edge.
        for (uint32_t x0 = 0; x0 < m_breite; x0 += spalten) {
            const uint32_t breite = std::min(spalten, m_breite - x0);
            for (int e = 0; e < ebenen; ++e) {
                const uint16_t ebene = static_cast<uint16_t>(e);
                const tmsize_t platz = static_cast<tmsize_t>(m_roh.size());
                const tmsize_t gelesen =
                    m_gekachelt ? TIFFReadEncodedTile(m_tif, TIFFComputeTile(m_tif, x0, y0, 0, ebene), m_roh.data(), platz)
                                : TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, y0, ebene), m_roh.data(), platz);
                // Bytes that must be present: full rows of the strip or tile plus the clipped
                // width of the last; a 256-wide tile, 40 rows, 100 used columns, RGB at 8 bits
                // needs (39 * 256 + 100) * 3 = 30,252.
                const size_t genug = (static_cast<size_t>(zeilen - 1) * spalten + breite) * jePixel * sizeof(T);
                if (gelesen < 0 || static_cast<size_t>(gelesen) < genug)
                    throw Grund{TiffGrund(m_meldung)};
                const T* q = reinterpret_cast<const T*>(m_roh.data());
                for (uint32_t r = 0; r < zeilen; ++r) {
                    T* z = m_band.data() + (static_cast<size_t>(r) * m_breite + x0) * m_proben;
                    // The source stride is the strip or tile width, which for edge tiles exceeds
                    // the clipped width.
                    const T* s = q + static_cast<size_t>(r) * spalten * jePixel;
                    if (!m_planar) {
                        std::memcpy(z, s, static_cast<size_t>(breite) * m_proben * sizeof(T));
                    } else {
                        // Planar data scatters plane e into sample e of each pixel.
                        for (uint32_t x = 0; x < breite; ++x)
                            z[static_cast<size_t>(x) * m_proben + e] = s[x];
                    }
                }
            }
        }
        m_bandAnfang = y0;
        m_bandEnde = y0 + zeilen;
    }

    TIFF* m_tif;
    const TiffMeldung& m_meldung;
    uint32_t m_breite, m_hoehe;
    uint16_t m_proben;
    bool m_planar, m_gekachelt;
    uint32_t m_kachelBreite = 0;
    uint32_t m_bandZeilen = 1; // rows per strip or tile
    std::vector<unsigned char> m_roh; // a row, a strip of one plane or a tile as libtiff gives it
    std::vector<T> m_band;            // rows [m_bandAnfang, m_bandEnde), interleaved
    uint32_t m_bandAnfang = 0, m_bandEnde = 0;
};

// Layouts only libtiff's RGBA interface reads (palette, bilevel, CMYK, subsampled YCbCr, other depths): 8 bits,
// a strip's or a tile row's rows at a time, in stored order.
class TiffRgbaZeilen {
public:
    TiffRgbaZeilen(TIFF* tif, const TiffMeldung& meldung, uint32_t breite, uint32_t hoehe)
        : m_meldung(meldung), m_breite(breite), m_hoehe(hoehe)
    {
        char text[1024] = {};
        // Begin is tried only when OK accepts; libtiff's text explains a refusal, else the file's
        // own message or the fallback.
        if (!TIFFRGBAImageOK(tif, text) || !TIFFRGBAImageBegin(&m_bild, tif, 0, text))
            throw Grund{text[0] ? std::string(text) : TiffGrund(meldung, "nicht unterstütztes TIFF")};
        // End is called in the destructor only after a successful Begin.
        m_begonnen = true;
        // Left to itself libtiff turns the picture by its orientation tag, which the program keeps as a tag.
        m_bild.orientation = ORIENTATION_TOPLEFT;
        m_bild.req_orientation = ORIENTATION_TOPLEFT;
        uint32_t zeilen = hoehe;
        if (TIFFIsTiled(tif))
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &zeilen);
        else
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &zeilen);
        // The band is one strip or one row of tiles, so each is decoded once.
        m_bandZeilen = std::clamp<uint32_t>(zeilen, 1, hoehe);
        m_band.resize(static_cast<size_t>(breite) * m_bandZeilen);
    }
    ~TiffRgbaZeilen()
    {
        if (m_begonnen)
            TIFFRGBAImageEnd(&m_bild);
    }
    bool alpha() const { return m_bild.alpha != 0; }
    const uint32_t* zeile(uint32_t y)
    {
        if (y < m_bandAnfang || y >= m_bandEnde) {
            const uint32_t y0 = y / m_bandZeilen * m_bandZeilen;
            const uint32_t zeilen = std::min(m_bandZeilen, m_hoehe - y0);
            // row_offset picks the first row TIFFRGBAImageGet delivers; the raster's stride is
            // m_breite pixels.
            m_bild.row_offset = static_cast<int>(y0);
            m_bild.col_offset = 0;
            if (!TIFFRGBAImageGet(&m_bild, m_band.data(), m_breite, zeilen))
                throw Grund{TiffGrund(m_meldung, "nicht unterstütztes TIFF")};
            m_bandAnfang = y0;
            m_bandEnde = y0 + zeilen;
        }
        return m_band.data() + static_cast<size_t>(y - m_bandAnfang) * m_breite;
    }

private:
    const TiffMeldung& m_meldung;
    uint32_t m_breite, m_hoehe;
    TIFFRGBAImage m_bild{};
    bool m_begonnen = false;
    uint32_t m_bandZeilen = 1;
    std::vector<uint32_t> m_band;
    uint32_t m_bandAnfang = 0, m_bandEnde = 0;
};

// Sums a block row of nenner photo rows down to one row of the reduced photo. An alpha photo's colour is
// averaged over its covered pixels only, its alpha over all.
template <class T>
void verkleinere(const std::vector<uint64_t>& summe, const std::vector<uint32_t>& gedeckt, int anzahlZeilen, int nenner,
                 int breite, int zielBreite, bool alpha, T* ziel)
{
    for (int x = 0; x < zielBreite; ++x) {
        // The last block may be narrower: 10 columns with nenner 4 give 3 target pixels, the last
        // from 2 columns; with 4 rows, alle is 8.
        const int spalten = std::min(nenner, breite - x * nenner);
        const uint64_t alle = static_cast<uint64_t>(spalten * anzahlZeilen);
        // With alpha the colour is a mean over covered pixels only (0 when none), and alpha a mean
        // over all, so half-covered blocks fade: 4 of 16 pixels at 255 give (1020 + 8) / 16 = 64.
        const uint64_t n = alpha ? gedeckt[x] : alle;
        for (int k = 0; k < 3; ++k)
            ziel[4 * x + k] = n == 0 ? T(0) : static_cast<T>((summe[4 * x + k] + n / 2) / n);
        ziel[4 * x + 3] = alpha ? static_cast<T>((summe[4 * x + 3] + alle / 2) / alle) : T(0);
    }
}


} // namespace

// Reads the tags, refuses float and signed samples, picks the direct reader or libtiff's RGBA
// interface, reports the header to ziel, then fills full or block-averaged rows and a final
// progress report.
void DekodiereTiff(const std::string& pfad, int nenner, bool vierteVoll, const TiffZiel& ziel, ZeilenStand* stand)
{
    TiffMeldung meldung;
    TiffZu tif{OeffneTiff(pfad, "r", meldung)};
    if (!tif.t)
        throw Grund{TiffGrund(meldung, "keine lesbare TIFF-Datei")};
    uint32_t breite = 0, hoehe = 0;
    // These defaults stand when a tag is missing, since TIFFGetField leaves its target untouched
    // then.
    uint16_t bits = 8, proben = 1, photometrisch = PHOTOMETRIC_MINISBLACK, anordnung = PLANARCONFIG_CONTIG;
    uint16_t probenformat = SAMPLEFORMAT_UINT, kompression = COMPRESSION_NONE;
    uint16_t extraAnzahl = 0;
    uint16_t* extra = nullptr;
    TIFFGetField(tif.t, TIFFTAG_IMAGEWIDTH, &breite);
    TIFFGetField(tif.t, TIFFTAG_IMAGELENGTH, &hoehe);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_SAMPLESPERPIXEL, &proben);
    TIFFGetField(tif.t, TIFFTAG_PHOTOMETRIC, &photometrisch);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_PLANARCONFIG, &anordnung);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_SAMPLEFORMAT, &probenformat);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_COMPRESSION, &kompression);
    // extra stays null without the tag; every later use of extra follows a true direktAlpha, whose
    // extraAnzahl test comes first.
    TIFFGetField(tif.t, TIFFTAG_EXTRASAMPLES, &extraAnzahl, &extra);
    if (breite == 0 || hoehe == 0)
        throw Grund{"ungültige Bildgröße"};
    // Checked before ziel is asked for a buffer.
    PruefePixelzahl(pfad, breite, hoehe);
    if (probenformat == SAMPLEFORMAT_IEEEFP || probenformat == SAMPLEFORMAT_COMPLEXIEEEFP)
        throw Grund{"TIFF-Fotos mit Gleitkommawerten werden nicht unterstützt, nur 8 oder 16 Bit je Farbwert "
                    "(ganze Zahlen ohne Vorzeichen)"};
    // SAMPLEFORMAT_VOID is read as unsigned.
    if (probenformat != SAMPLEFORMAT_UINT && probenformat != SAMPLEFORMAT_VOID)
        throw Grund{"TIFF-Fotos mit vorzeichenbehafteten Werten werden nicht unterstützt, nur 8 oder 16 Bit je "
                    "Farbwert (ganze Zahlen ohne Vorzeichen)"};

    const bool grau = photometrisch == PHOTOMETRIC_MINISBLACK || photometrisch == PHOTOMETRIC_MINISWHITE;
    // Separate planes of a single sample are laid out as contiguous ones.
    const bool planar = anordnung == PLANARCONFIG_SEPARATE && proben > 1;
    // JPEG in TIFF stores YCbCr; libtiff's codec gives it as RGB
    const bool jpegYcc = photometrisch == PHOTOMETRIC_YCBCR && kompression == COMPRESSION_JPEG && !planar;
    // Must be set before any strip is read so the codec hands out RGB.
    if (jpegYcc)
        TIFFSetField(tif.t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const int farben = grau ? 1 : 3;
    // Direct: 8 or 16 bits, grey, RGB or JPEG YCbCr, enough samples, JPEG only at 8 bits and no
    // old-style JPEG; a palette file, for example, goes through the RGBA interface at 8 bits.
    const bool direkt = (bits == 8 || bits == 16) && (grau || photometrisch == PHOTOMETRIC_RGB || jpegYcc)
                        && proben >= farben && (kompression != COMPRESSION_JPEG || bits == 8)
                        && kompression != COMPRESSION_OJPEG;
    // Alpha only when the first extra sample is one; it follows the colour samples, at index
    // farben.
    const bool direktAlpha = direkt && proben > farben && extraAnzahl >= 1
                             && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    std::unique_ptr<TiffRgbaZeilen> rgba;
    if (!direkt)
        rgba = std::make_unique<TiffRgbaZeilen>(tif.t, meldung, breite, hoehe);

    TiffKopf kopf;
    kopf.sechzehn = direkt && bits == 16;
    kopf.grau = grau;
    kopf.alpha = direkt ? direktAlpha : rgba->alpha();
    // libtiff's RGBA interface hands every alpha over premultiplied
    kopf.vormultipliert = kopf.alpha && (!direkt || extra[0] == EXTRASAMPLE_ASSOCALPHA);
    // Rounded up: 4001 columns at nenner 4 give 1001.
    kopf.breite = static_cast<int>((breite + nenner - 1) / nenner);
    kopf.hoehe = static_cast<int>((hoehe + nenner - 1) / nenner);
    uint32_t iccLaenge = 0;
    void* icc = nullptr;
    // The profile is copied into kopf, away from the open file.
    if (TIFFGetField(tif.t, TIFFTAG_ICCPROFILE, &iccLaenge, &icc) && icc && iccLaenge > 0)
        kopf.icc.assign(static_cast<unsigned char*>(icc), static_cast<unsigned char*>(icc) + iccLaenge);
    // ziel must return room for kopf.breite * kopf.hoehe * 4 samples of the chosen depth.
    unsigned char* const speicher = ziel(kopf);

    // The dummy argument only chooses the sample type T.
    auto fuelle = [&](auto muster) {
        using T = decltype(muster);
        std::unique_ptr<TiffZeilen<T>> zeilen;
        if (direkt)
            zeilen = std::make_unique<TiffZeilen<T>>(tif.t, meldung, breite, hoehe, proben, planar);
        // Used to invert min-is-white grey: 0 becomes 255 at 8 bits.
        const T max = static_cast<T>(bits == 16 ? 65535 : 255);
        const bool alpha = kopf.alpha;
        const T vierte = vierteVoll ? static_cast<T>(kopf.sechzehn ? 65535 : 255) : T(0);
        // one full-resolution row of the file as R, G, B, alpha (or the unused fourth sample)
        auto zeileHolen = [&](uint32_t y, T* ziel) {
            // kopf.sechzehn needs direkt, so this path always runs with T = uint8_t.
            if (!direkt) {
                const uint32_t* p = rgba->zeile(y);
                for (uint32_t x = 0; x < breite; ++x) {
                    ziel[4 * x] = static_cast<T>(TIFFGetR(p[x]));
                    ziel[4 * x + 1] = static_cast<T>(TIFFGetG(p[x]));
                    ziel[4 * x + 2] = static_cast<T>(TIFFGetB(p[x]));
                    ziel[4 * x + 3] = alpha ? static_cast<T>(TIFFGetA(p[x])) : vierte;
                }
                return;
            }
            const T* p = zeilen->zeile(y);
            for (uint32_t x = 0; x < breite; ++x, p += proben) {
                if (grau) {
                    const T g = photometrisch == PHOTOMETRIC_MINISWHITE ? static_cast<T>(max - p[0]) : p[0];
                    ziel[4 * x] = ziel[4 * x + 1] = ziel[4 * x + 2] = g;
                } else {
                    ziel[4 * x] = p[0];
                    ziel[4 * x + 1] = p[1];
                    ziel[4 * x + 2] = p[2];
                }
                ziel[4 * x + 3] = alpha ? p[farben] : vierte;
            }
        };
        // Each report also checks for a stop; throwing Grund ends the decode.
        auto anhalten = [&](int fertig) {
            if (!stand)
                return;
            if (stand->angehalten())
                throw Grund{"abgebrochen"};
            stand->melde(fertig);
        };
        T* basis = reinterpret_cast<T*>(speicher);
        if (nenner == 1) {
            for (uint32_t y = 0; y < hoehe; ++y) {
                zeileHolen(y, basis + static_cast<size_t>(y) * breite * 4);
                // Reports every 64 rows: after row 63, rows [0, 64) are complete.
                if (y % 64 == 63)
                    anhalten(static_cast<int>(y + 1));
            }
            return;
        }
        std::vector<T> zeile(static_cast<size_t>(breite) * 4);
        std::vector<uint64_t> summe(static_cast<size_t>(kopf.breite) * 4);
        std::vector<uint32_t> gedeckt(static_cast<size_t>(kopf.breite));
        for (int zy = 0; zy < kopf.hoehe; ++zy) {
            std::fill(summe.begin(), summe.end(), 0);
            std::fill(gedeckt.begin(), gedeckt.end(), 0);
            // The last block row may be short: 1001 rows at nenner 4 leave 1 row for zy = 250.
            const int anzahl = std::min<int>(nenner, static_cast<int>(hoehe) - zy * nenner);
            for (int k = 0; k < anzahl; ++k) {
                zeileHolen(static_cast<uint32_t>(zy * nenner + k), zeile.data());
                for (uint32_t x = 0; x < breite; ++x) {
                    const T* px = zeile.data() + 4 * x;
                    // x / nenner picks the target pixel; alpha is summed for every pixel, colour
                    // only for covered ones.
                    uint64_t* s = summe.data() + 4 * (x / nenner);
                    s[3] += px[3];
                    if (alpha && !Deckt(px[3]))
                        continue;
                    gedeckt[x / nenner] += 1;
                    for (int c = 0; c < 3; ++c)
                        s[c] += px[c];
                }
            }
            verkleinere(summe, gedeckt, anzahl, nenner, static_cast<int>(breite), kopf.breite, alpha,
                        basis + static_cast<size_t>(zy) * kopf.breite * 4);
        }
    };
    if (kopf.sechzehn)
        fuelle(uint16_t{});
    else
        fuelle(uint8_t{});
    // libtiff reports some damage (a short strip, a broken code) only to its handler
    if (!meldung.text.empty())
        throw Grund{meldung.text};
    // The full reduced height releases waiters for the last rows.
    if (stand)
        stand->melde(kopf.hoehe);
}

namespace {

uint16_t tiffVerfahren(TiffKompression kompression)
{
    switch (kompression) {
    case TiffKompression::Keine: return COMPRESSION_NONE;
    case TiffKompression::Lzw: return COMPRESSION_LZW;
    case TiffKompression::Packbits: return COMPRESSION_PACKBITS;
    // ADOBE_DEFLATE is libtiff's standard code for Deflate.
    case TiffKompression::Deflate: return COMPRESSION_ADOBE_DEFLATE;
    }
    // Reached only for values outside the enum.
    throw Grund{"unbekannte TIFF-Kompression"};
}

} // namespace

// Writes one contiguous image: tags here, rows in order through schreibe, the directory in beende.
TiffKodierer::TiffKodierer(const std::string& pfad, const TiffAufbau& a)
{
    const uint16_t verfahren = tiffVerfahren(a.kompression);
    m_tif.t = OeffneTiff(pfad, "w", m_meldung);
    if (!m_tif.t)
        throw Grund{TiffGrund(m_meldung, "Schreibfehler")};
    TIFF* t = m_tif.t;
    // remapKopf adds subfile type, resolution, position and full-size tags.
    if (a.remapKopf)
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0u);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(a.breite));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(a.hoehe));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(a.sechzehn ? 16 : 8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(a.proben));
    if (a.probenformat)
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(SAMPLEFORMAT_UINT));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(a.grau ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
    if (a.ausrichtung)
        TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<uint16_t>(ORIENTATION_TOPLEFT));
    TIFFSetField(t, TIFFTAG_COMPRESSION, verfahren);
    // The horizontal predictor is set only for LZW and Deflate, never for no compression or
    // PackBits.
    if (a.praediktor && verfahren != COMPRESSION_NONE && verfahren != COMPRESSION_PACKBITS)
        TIFFSetField(t, TIFFTAG_PREDICTOR, static_cast<uint16_t>(PREDICTOR_HORIZONTAL));
    if (a.alpha) {
        // Alpha is written unassociated.
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(1), &extra);
    }
    if (a.remapKopf) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 150.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 150.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(RESUNIT_INCH));
        TIFFSetField(t, TIFFTAG_XPOSITION, 0.0f);
        TIFFSetField(t, TIFFTAG_YPOSITION, 0.0f);
        TIFFSetField(t, TIFFTAG_PIXAR_IMAGEFULLWIDTH, static_cast<uint32_t>(a.breite));
        TIFFSetField(t, TIFFTAG_PIXAR_IMAGEFULLLENGTH, static_cast<uint32_t>(a.hoehe));
    }
    if (a.icc && !a.icc->empty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(a.icc->size()), a.icc->data());
    // Set after the tags that fix the row size, since libtiff derives its default strip height
    // from them.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
}

TiffKodierer::~TiffKodierer() = default;

void TiffKodierer::schreibe(void* zeile)
{
    // Rows must come top to bottom; m_naechste numbers them.
    if (TIFFWriteScanline(m_tif.t, zeile, m_naechste++, 0) < 0)
        throw Grund{TiffGrund(m_meldung, "Schreibfehler")};
}

void TiffKodierer::beende()
{
    // The directory must be written before closing for the file to be complete.
    if (!TIFFWriteDirectory(m_tif.t))
        throw Grund{TiffGrund(m_meldung, "Schreibfehler")};
    TIFFClose(m_tif.t);
    // Cleared so TiffZu does not close the file a second time.
    m_tif.t = nullptr;
    // A message recorded while every call succeeded still fails the write.
    if (!m_meldung.text.empty())
        throw Grund{m_meldung.text};
}

} // namespace Kodek
