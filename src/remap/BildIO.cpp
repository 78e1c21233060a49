/*
 * Reads JPEG and TIFF photos into a Quellbild of four samples per pixel (8 or 16 bits), whole or
 * reduced by 2, 4 or 8, and writes results as JPEG or TIFF through BildSchreiber. libjpeg failures
 * jump back with longjmp to the function that armed the jump, which returns the text; libtiff
 * failures are collected by per-file handlers; every failure reaches the caller as VorlanFehler.
 * ZeilenStand carries the count of finished rows from the reader to waiting threads and lets them
 * stop the reading. Large pixel buffers come from GrossPuffer, which hands freed blocks back to a
 * shared pool for the next photo.
 */
#include "remap/BildIO.h"

#include "app/Fehler.h"
#include "remap/Grenzen.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>

#include <jpeglib.h>
#include <jerror.h>
#include <tiffio.h>

namespace Remap {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Every read failure ends here, with the photo's path and a reason in the text.
[[noreturn]] void lesefehler(const std::string& pfad, const std::string& grund)
{
    throw VorlanFehler(QStringLiteral("Das Foto „%1“ lässt sich nicht lesen: %2").arg(q(pfad), q(grund)));
}

[[noreturn]] void schreibfehler(const std::string& pfad, const std::string& grund)
{
    throw VorlanFehler(QStringLiteral("Das Ergebnis „%1“ lässt sich nicht schreiben: %2").arg(q(pfad), q(grund)));
}

// ---------------------------------------------------------------- libjpeg error handling

struct JpegFehler {
    // Must stay the first member: libjpeg only knows info->err, and the handlers cast that pointer
    // back to the whole JpegFehler.
    jpeg_error_mgr basis;
    std::jmp_buf sprung;
    // Filled before the jump and read by the code that setjmp returns to.
    char text[JMSG_LENGTH_MAX] = {};
};

// Replaces libjpeg's default exit: the message is formatted into the struct and control jumps to
// the setjmp of whichever function armed `sprung`, never back into libjpeg.
void jpegAbbruch(j_common_ptr info)
{
    auto* fehler = reinterpret_cast<JpegFehler*>(info->err);
    (*info->err->format_message)(info, fehler->text);
    std::longjmp(fehler->sprung, 1);
}

// Drops every warning and trace message; used for reading sizes and for writing.
void jpegMeldung(j_common_ptr, int) {}

// Warnings after which the picture is not the photo any more: data missing or not decodable. Others (extra
// bytes between segments, an unknown JFIF version) leave every pixel in place.
bool istDatenschaden(int code)
{
    return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE
        || code == JWRN_ARITH_BAD_CODE || code == JWRN_MUST_RESYNC || code == JWRN_BOGUS_PROGRESSION;
}

// While a photo is decoded, damage ends the decoding: libjpeg would only warn and fill the rest with grey.
void jpegDekodierMeldung(j_common_ptr info, int stufe)
{
    // In libjpeg a negative level marks a warning and a level of 0 or more a trace message; only
    // warnings about data damage stop the decoding, and all others let it go on.
    if (stufe >= 0 || !istDatenschaden(info->err->msg_code))
        return;
    auto* fehler = reinterpret_cast<JpegFehler*>(info->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    // The two codes of a stream that ends early get the wording for cut-off data; every other
    // damage code gets the general one, and libjpeg's own message follows in parentheses.
    const bool abgeschnitten = info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER;
    std::snprintf(fehler->text, sizeof fehler->text, "%s (%s)",
                  abgeschnitten ? "die Bilddaten brechen vorzeitig ab" : "die Bilddaten sind beschädigt", text);
    std::longjmp(fehler->sprung, 1);
}

// Closes the file on every way out, thrown errors included; code that closes the file itself sets
// `f` to null first so it is not closed twice.
struct Datei {
    std::FILE* f = nullptr;
    ~Datei()
    {
        if (f)
            std::fclose(f);
    }
};

// The photo in memory handed to libjpeg at most 256 bytes at a time. With more at hand libjpeg-turbo takes its
// fast Huffman path, which turns a code no table holds into a zero without a word; the careful path warns, and
// the warning ends the decoding as damage. It costs the entropy decoding about a tenth more.
struct SorgfaeltigeQuelle {
    jpeg_source_mgr basis; // first member: libjpeg hands this pointer back
    const unsigned char* daten = nullptr;
    size_t laenge = 0;
    size_t stelle = 0; // where the next portion begins
};

// The bytes belong to the caller, so there is nothing to open or to close.
void sorgfaeltigBeginn(j_decompress_ptr) {}
void sorgfaeltigEnde(j_decompress_ptr) {}

// Hands the next slice of at most 256 bytes: a stream of 1000 bytes goes out as 256, 256, 256 and
// 232. Once it runs dry, the EOF warning counts as damage in jpegDekodierMeldung and ends the
// decoding.
boolean sorgfaeltigFuellen(j_decompress_ptr info)
{
    auto* q = reinterpret_cast<SorgfaeltigeQuelle*>(info->src);
    if (q->stelle >= q->laenge) {
        // As libjpeg's own sources do: warn, then an end marker so that the decoder can finish.
        static const JOCTET ende[2] = {0xFF, JPEG_EOI};
        WARNMS(info, JWRN_JPEG_EOF);
        q->basis.next_input_byte = ende;
        q->basis.bytes_in_buffer = 2;
        return TRUE;
    }
    const size_t n = std::min<size_t>(256, q->laenge - q->stelle);
    q->basis.next_input_byte = q->daten + q->stelle;
    q->basis.bytes_in_buffer = n;
    q->stelle += n;
    return TRUE;
}

// A skip that fits in the current slice only moves the pointer; a longer one drops the slice and
// moves `stelle` by the rest. With 100 bytes left, a skip of 300 moves it by 200, clamped at the
// end so that the next fill takes the EOF path.
void sorgfaeltigUeberspringen(j_decompress_ptr info, long anzahl)
{
    auto* q = reinterpret_cast<SorgfaeltigeQuelle*>(info->src);
    if (anzahl <= 0)
        return;
    const size_t weit = static_cast<size_t>(anzahl);
    if (weit <= q->basis.bytes_in_buffer) {
        q->basis.next_input_byte += weit;
        q->basis.bytes_in_buffer -= weit;
        return;
    }
    q->stelle = std::min(q->laenge, q->stelle + (weit - q->basis.bytes_in_buffer));
    q->basis.bytes_in_buffer = 0; // the next fill goes on from `stelle`
}

// Decodes the JPEG held in memory into `bild`; plain C-style body for setjmp. kopf() runs once the size is
// known and the pixel buffer exists, stand (if any) hears of every batch of finished rows and may stop the
// decoder. `sorgfaeltig`: every code is checked (see SorgfaeltigeQuelle). Returns an empty text on success.
std::string dekodiereJpeg(const std::string& pfad, const unsigned char* daten, size_t laenge, int nenner,
                          Quellbild& bild, const std::function<void()>& kopf, ZeilenStand* stand, bool sorgfaeltig)
{
    // Declared before setjmp so that they exist when an error jumps back here.
    SorgfaeltigeQuelle quelle;
    jpeg_decompress_struct info;
    JpegFehler fehler;
    info.err = jpeg_std_error(&fehler.basis);
    fehler.basis.error_exit = jpegAbbruch;
    fehler.basis.emit_message = jpegDekodierMeldung;
    unsigned char* icc = nullptr;
    // Nonzero only when one of the two handlers has jumped: the decoder is torn down and the
    // formatted text returned, so nothing is thrown across libjpeg's frames.
    if (setjmp(fehler.sprung)) {
        jpeg_destroy_decompress(&info);
        return fehler.text;
    }
    jpeg_create_decompress(&info);
    // The careful source reads straight from the caller's bytes, 256 at a time, through the
    // callbacks above.
    if (sorgfaeltig) {
        quelle.daten = daten;
        quelle.laenge = laenge;
        quelle.basis.init_source = sorgfaeltigBeginn;
        quelle.basis.fill_input_buffer = sorgfaeltigFuellen;
        quelle.basis.skip_input_data = sorgfaeltigUeberspringen;
        quelle.basis.resync_to_restart = jpeg_resync_to_restart;
        quelle.basis.term_source = sorgfaeltigEnde;
        quelle.basis.bytes_in_buffer = 0;
        quelle.basis.next_input_byte = nullptr;
        info.src = &quelle.basis;
    } else {
        // from memory: libjpeg-turbo's fast Huffman path needs the whole stream at hand, a file source leaves
        // it for the slow one near every end of its 4 KiB buffer
        jpeg_mem_src(&info, daten, static_cast<unsigned long>(laenge));
    }
    // Keeps the APP2 markers, up to 0xFFFF bytes each, so that jpeg_read_icc_profile can put the
    // profile together; this has to happen before the header is read.
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    // The pixel count is checked from the header before any pixel buffer exists, with the product
    // taken in 64 bits so that it cannot overflow.
    if (static_cast<int64_t>(info.image_width) * info.image_height > MaxBildPixel) {
        const int64_t w = info.image_width, h = info.image_height;
        jpeg_destroy_decompress(&info);
        PruefeBildPixel(pfad, w, h); // throws: a header claiming a giant is not decoded
    }
    unsigned int iccLaenge = 0;
    // libjpeg allocates the profile with malloc; it is copied into the picture and freed here.
    if (jpeg_read_icc_profile(&info, &icc, &iccLaenge) && icc) {
        bild.icc.assign(icc, icc + iccLaenge);
        std::free(icc);
        icc = nullptr;
    }
    // Returned as text, not thrown, so the caller reports it with the path like any other decoding
    // failure.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return "CMYK-JPEGs werden nicht unterstützt";
    }
    bild.grau = info.jpeg_color_space == JCS_GRAYSCALE;
    bild.alpha = false;
    // Every picture, grey ones included, comes out as four bytes per pixel, the same layout the
    // TIFF reader fills.
    info.out_color_space = JCS_EXT_RGBX;
    info.scale_num = 1;
    // A scale of 1 over `nenner`; the reduced output size is only known after
    // jpeg_start_decompress, so the picture's size is set after that call.
    info.scale_denom = static_cast<unsigned int>(nenner);
    jpeg_start_decompress(&info);
    bild.breite = static_cast<int>(info.output_width);
    bild.hoehe = static_cast<int>(info.output_height);
    bild.sechzehn = false;
    // The header callback runs only after the buffer exists, so it can hand the buffer on at once.
    bild.speicher = GrossPuffer(static_cast<size_t>(bild.breite) * bild.hoehe * 4);
    if (kopf)
        kopf();
    JSAMPROW zeilen[16];
    while (info.output_scanline < info.output_height) {
        // Checked before each batch of up to 16 rows; the text is thrown as a read error by
        // LiesQuellbild.
        if (stand && stand->angehalten()) {
            jpeg_destroy_decompress(&info);
            return "abgebrochen";
        }
        const int n = std::min<int>(16, static_cast<int>(info.output_height - info.output_scanline));
        for (int k = 0; k < n; ++k)
            zeilen[k] = bild.speicher.daten() + static_cast<size_t>(info.output_scanline + k) * bild.breite * 4;
        jpeg_read_scanlines(&info, zeilen, static_cast<JDIMENSION>(n));
        // Reports the rows of the reduced picture finished so far, since output_scanline has moved
        // on by the rows just read.
        if (stand)
            stand->melde(static_cast<int>(info.output_scanline));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return {};
}

// Reads only the header; warnings are dropped, and any libjpeg error gives false.
bool jpegGroesse(std::FILE* f, int& breite, int& hoehe)
{
    jpeg_decompress_struct info;
    JpegFehler fehler;
    info.err = jpeg_std_error(&fehler.basis);
    fehler.basis.error_exit = jpegAbbruch;
    fehler.basis.emit_message = jpegMeldung;
    if (setjmp(fehler.sprung)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    breite = static_cast<int>(info.image_width);
    hoehe = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
    return true;
}

// ---------------------------------------------------------------- libtiff

struct TiffMeldung {
    // Only the first error is kept; later ones do not replace it.
    std::string text;
};

// Formats the message into at most 512 bytes and adds the module in parentheses; the return value
// 1 tells libtiff that the message has been handled.
int tiffFehler(TIFF*, void* nutzer, const char* modul, const char* format, va_list argumente)
{
    auto* m = static_cast<TiffMeldung*>(nutzer);
    char puffer[512];
    std::vsnprintf(puffer, sizeof puffer, format, argumente);
    if (m->text.empty())
        m->text = std::string(puffer) + (modul ? std::string(" (") + modul + ")" : std::string());
    return 1;
}

// Every warning is dropped.
int tiffWarnung(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The handlers are bound to this one file, with `meldung` as their data, so `meldung` has to
// outlive the handle: libtiff still calls them on later reads and writes.
TIFF* oeffneTiff(const std::string& pfad, const char* modus, TiffMeldung& meldung)
{
    TIFFOpenOptions* optionen = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(optionen, tiffFehler, &meldung);
    TIFFOpenOptionsSetWarningHandlerExtR(optionen, tiffWarnung, nullptr);
    TIFF* tif = TIFFOpenExt(pfad.c_str(), modus, optionen);
    TIFFOpenOptionsFree(optionen);
    return tif;
}

// Closes the handle unless the code has closed it already and set `t` to null.
struct TiffZu {
    TIFF* t;
    ~TiffZu()
    {
        if (t)
            TIFFClose(t);
    }
};

// Falls back to a general reason when libtiff reported nothing.
[[noreturn]] void tiffLesefehler(const std::string& pfad, const TiffMeldung& meldung)
{
    lesefehler(pfad, meldung.text.empty() ? "Lesefehler" : meldung.text);
}

// The samples of a TIFF row by row (y = 0, 1, 2, ...) in stored order, whatever the layout: strips or
// tiles, contiguous or a plane per sample. Each row comes as `proben` interleaved samples of T per pixel.
template <class T>
class TiffZeilen {
public:
    // Three ways of reading: contiguous strips row by row through TIFFReadScanline into `m_roh`;
    // strips of separate planes or tiles a band at a time into `m_band`. `zeile` is the size of
    // one row as libtiff hands it: one sample per pixel when the planes are separate.
    TiffZeilen(TIFF* tif, const std::string& pfad, const TiffMeldung& meldung, uint32_t breite, uint32_t hoehe,
               uint16_t proben, bool planar)
        : m_tif(tif), m_pfad(pfad), m_meldung(meldung), m_breite(breite), m_hoehe(hoehe), m_proben(proben),
          m_planar(planar), m_gekachelt(TIFFIsTiled(tif))
    {
        const size_t zeile = static_cast<size_t>(breite) * (planar ? 1 : proben) * sizeof(T);
        if (!m_gekachelt && !planar) {
            // contiguous strips: libtiff's own row reader, which keeps a strip's decoder state from row to row
            if (static_cast<size_t>(TIFFScanlineSize64(tif)) != zeile)
                lesefehler(pfad, "unerwartete Zeilenlänge");
            m_roh.resize(zeile);
            return;
        }
        if (m_gekachelt) {
            TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_kachelBreite);
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_bandZeilen);
            const uint64_t kachel =
                static_cast<uint64_t>(m_kachelBreite) * m_bandZeilen * (planar ? 1 : proben) * sizeof(T);
            // A tile buffer holds one tile of one plane; a zero tile size or one that disagrees
            // with libtiff's is refused.
            if (m_kachelBreite == 0 || m_bandZeilen == 0 || TIFFTileSize64(tif) != kachel)
                lesefehler(pfad, "ungültige Kachelgröße");
            m_roh.resize(kachel);
        } else {
            uint32_t streifen = hoehe;
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &streifen);
            // A missing rows-per-strip tag defaults to the whole height, and the value is held
            // between 1 and the height.
            m_bandZeilen = std::clamp<uint32_t>(streifen, 1, hoehe);
            m_roh.resize(zeile * m_bandZeilen);
        }
        // The band holds up to m_bandZeilen full-width rows with all samples interleaved.
        m_band.resize(static_cast<size_t>(breite) * proben * std::min(m_bandZeilen, hoehe));
    }

    // The pointer stays valid until the next call. A request outside the loaded band loads the
    // band that holds it: with 16 rows per band, row 37 loads rows 32 to 47.
    const T* zeile(uint32_t y)
    {
        if (!m_gekachelt && !m_planar) {
            if (TIFFReadScanline(m_tif, m_roh.data(), y, 0) < 0)
                tiffLesefehler(m_pfad, m_meldung);
            return reinterpret_cast<const T*>(m_roh.data());
        }
        if (y < m_bandAnfang || y >= m_bandEnde)
            ladeBand(y / m_bandZeilen * m_bandZeilen);
        return m_band.data() + static_cast<size_t>(y - m_bandAnfang) * m_breite * m_proben;
    }

private:
    // Rows [y0, y0 + band) from one strip per plane, or from the tiles of one tile row.
    void ladeBand(uint32_t y0)
    {
        const uint32_t zeilen = std::min(m_bandZeilen, m_hoehe - y0);
        const int ebenen = m_planar ? m_proben : 1;
        const size_t jePixel = m_planar ? 1 : m_proben; // samples per pixel in what libtiff gives
        const uint32_t spalten = m_gekachelt ? m_kachelBreite : m_breite;
        for (uint32_t x0 = 0; x0 < m_breite; x0 += spalten) {
            const uint32_t breite = std::min(spalten, m_breite - x0);
            for (int e = 0; e < ebenen; ++e) {
                const uint16_t ebene = static_cast<uint16_t>(e);
                const tmsize_t platz = static_cast<tmsize_t>(m_roh.size());
                const tmsize_t gelesen =
                    m_gekachelt ? TIFFReadEncodedTile(m_tif, TIFFComputeTile(m_tif, x0, y0, 0, ebene), m_roh.data(), platz)
                                : TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, y0, ebene), m_roh.data(), platz);
                // Bytes that the rows of this band need from what was read: full strides for all
                // rows but the last, which needs only `breite` pixels. A tile 256 wide with 100
                // columns left and 16 rows needs (15 x 256 + 100) pixels of samples.
                const size_t genug = (static_cast<size_t>(zeilen - 1) * spalten + breite) * jePixel * sizeof(T);
                if (gelesen < 0 || static_cast<size_t>(gelesen) < genug)
                    tiffLesefehler(m_pfad, m_meldung);
                const T* q = reinterpret_cast<const T*>(m_roh.data());
                for (uint32_t r = 0; r < zeilen; ++r) {
                    // Target: row r of the band at column x0 with m_proben samples per pixel;
                    // source stride: a whole tile or strip row.
                    T* z = m_band.data() + (static_cast<size_t>(r) * m_breite + x0) * m_proben;
                    const T* s = q + static_cast<size_t>(r) * spalten * jePixel;
                    if (!m_planar) {
                        // Interleaved samples, extra ones included, are copied as they are.
                        std::memcpy(z, s, static_cast<size_t>(breite) * m_proben * sizeof(T));
                    } else {
                        for (uint32_t x = 0; x < breite; ++x)
                            z[static_cast<size_t>(x) * m_proben + e] = s[x];
                    }
                }
            }
        }
        // The band limits change only after every read has succeeded.
        m_bandAnfang = y0;
        m_bandEnde = y0 + zeilen;
    }

    TIFF* m_tif;
    // References to the caller's objects, which have to outlive this reader.
    const std::string& m_pfad;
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
    // For layouts the direct path cannot read; each pixel comes packed in 32 bits and is taken
    // apart with TIFFGetR and its kin. The reason is libtiff's own text, else the handler's, else
    // a general one.
    TiffRgbaZeilen(TIFF* tif, const std::string& pfad, const TiffMeldung& meldung, uint32_t breite, uint32_t hoehe)
        : m_pfad(pfad), m_meldung(meldung), m_breite(breite), m_hoehe(hoehe)
    {
        char text[1024] = {};
        if (!TIFFRGBAImageOK(tif, text) || !TIFFRGBAImageBegin(&m_bild, tif, 0, text))
            lesefehler(pfad, text[0]                 ? std::string(text)
                             : meldung.text.empty() ? std::string("nicht unterstütztes TIFF")
                                                    : meldung.text);
        // TIFFRGBAImageEnd is called only once TIFFRGBAImageBegin has succeeded.
        m_begonnen = true;
        // Left to itself libtiff turns the picture by its orientation tag, which the program keeps as a tag.
        m_bild.orientation = ORIENTATION_TOPLEFT;
        m_bild.req_orientation = ORIENTATION_TOPLEFT;
        uint32_t zeilen = hoehe;
        if (TIFFIsTiled(tif))
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &zeilen);
        else
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &zeilen);
        // Bands are a strip or a tile row high, between 1 and the height.
        m_bandZeilen = std::clamp<uint32_t>(zeilen, 1, hoehe);
        m_band.resize(static_cast<size_t>(breite) * m_bandZeilen);
    }
    ~TiffRgbaZeilen()
    {
        if (m_begonnen)
            TIFFRGBAImageEnd(&m_bild);
    }
    // Whether libtiff found an alpha sample in the file.
    bool alpha() const { return m_bild.alpha != 0; }
    // Same band rule as TiffZeilen: row_offset picks the first row of the band, and libtiff fills
    // `zeilen` rows of full width.
    const uint32_t* zeile(uint32_t y)
    {
        if (y < m_bandAnfang || y >= m_bandEnde) {
            const uint32_t y0 = y / m_bandZeilen * m_bandZeilen;
            const uint32_t zeilen = std::min(m_bandZeilen, m_hoehe - y0);
            m_bild.row_offset = static_cast<int>(y0);
            m_bild.col_offset = 0;
            if (!TIFFRGBAImageGet(&m_bild, m_band.data(), m_breite, zeilen))
                lesefehler(m_pfad, m_meldung.text.empty() ? "nicht unterstütztes TIFF" : m_meldung.text);
            m_bandAnfang = y0;
            m_bandEnde = y0 + zeilen;
        }
        return m_band.data() + static_cast<size_t>(y - m_bandAnfang) * m_breite;
    }

private:
    const std::string& m_pfad;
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
        const int spalten = std::min(nenner, breite - x * nenner);
        const uint64_t alle = static_cast<uint64_t>(spalten * anzahlZeilen);
        const uint64_t n = alpha ? gedeckt[x] : alle;
        for (int k = 0; k < 3; ++k)
            ziel[4 * x + k] = n == 0 ? T(0) : static_cast<T>((summe[4 * x + k] + n / 2) / n);
        ziel[4 * x + 3] = alpha ? static_cast<T>((summe[4 * x + 3] + alle / 2) / alle) : T(0);
    }
}

// Reads the tags, chooses the direct or the RGBA path, sizes and allocates the picture, runs the
// header callback, then fills the rows, whole or reduced.
void liesTiff(const std::string& pfad, int nenner, Quellbild& bild, const std::function<void()>& kopf,
              ZeilenStand* stand)
{
    TiffMeldung meldung;
    TiffZu tif{oeffneTiff(pfad, "r", meldung)};
    if (!tif.t)
        lesefehler(pfad, meldung.text.empty() ? "keine lesbare TIFF-Datei" : meldung.text);
    uint32_t breite = 0, hoehe = 0;
    // Start values stand in for tags the file does not have, since TIFFGetField leaves its target
    // untouched then.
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
    // `extra` stays null without the tag; it is only read when extraAnzahl is at least 1.
    TIFFGetField(tif.t, TIFFTAG_EXTRASAMPLES, &extraAnzahl, &extra);
    if (breite == 0 || hoehe == 0)
        lesefehler(pfad, "ungültige Bildgröße");
    // The pixel count is checked before any buffer is allocated.
    PruefeBildPixel(pfad, breite, hoehe);
    if (probenformat == SAMPLEFORMAT_IEEEFP || probenformat == SAMPLEFORMAT_COMPLEXIEEEFP)
        lesefehler(pfad, "TIFF-Fotos mit Gleitkommawerten werden nicht unterstützt, nur 8 oder 16 Bit je Farbwert "
                         "(ganze Zahlen ohne Vorzeichen)");
    if (probenformat != SAMPLEFORMAT_UINT && probenformat != SAMPLEFORMAT_VOID)
        lesefehler(pfad, "TIFF-Fotos mit vorzeichenbehafteten Werten werden nicht unterstützt, nur 8 oder 16 Bit je "
                         "Farbwert (ganze Zahlen ohne Vorzeichen)");

    const bool grau = photometrisch == PHOTOMETRIC_MINISBLACK || photometrisch == PHOTOMETRIC_MINISWHITE;
    // A single-sample file stored as separate planes is read as contiguous.
    const bool planar = anordnung == PLANARCONFIG_SEPARATE && proben > 1;
    // JPEG in TIFF stores YCbCr; libtiff's codec gives it as RGB
    const bool jpegYcc = photometrisch == PHOTOMETRIC_YCBCR && kompression == COMPRESSION_JPEG && !planar;
    if (jpegYcc)
        TIFFSetField(tif.t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const int farben = grau ? 1 : 3;
    // Read directly: 8 or 16 bits, grey, RGB or converted JPEG YCbCr, enough samples for the
    // colours, JPEG only at 8 bits, and no old-style JPEG. Everything else goes through libtiff's
    // RGBA interface, always at 8 bits.
    const bool direkt = (bits == 8 || bits == 16) && (grau || photometrisch == PHOTOMETRIC_RGB || jpegYcc)
                        && proben >= farben && (kompression != COMPRESSION_JPEG || bits == 8)
                        && kompression != COMPRESSION_OJPEG;
    // Alpha counts only when the first extra sample is marked as alpha; it then sits right after
    // the colours (index `farben`).
    const bool direktAlpha = direkt && proben > farben && extraAnzahl >= 1
                             && (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    std::unique_ptr<TiffRgbaZeilen> rgba;
    if (!direkt)
        rgba = std::make_unique<TiffRgbaZeilen>(tif.t, pfad, meldung, breite, hoehe);

    // 16 bits only on the direct path, since the RGBA interface gives 8.
    bild.sechzehn = direkt && bits == 16;
    bild.grau = grau;
    bild.alpha = direkt ? direktAlpha : rgba->alpha();
    // The reduced size rounds up: 4001 x 3001 with nenner 4 gives 1001 x 751.
    bild.breite = static_cast<int>((breite + nenner - 1) / nenner);
    bild.hoehe = static_cast<int>((hoehe + nenner - 1) / nenner);
    bild.icc.clear();
    uint32_t iccLaenge = 0;
    void* icc = nullptr;
    // libtiff keeps the profile's memory, so it is copied.
    if (TIFFGetField(tif.t, TIFFTAG_ICCPROFILE, &iccLaenge, &icc) && icc && iccLaenge > 0)
        bild.icc.assign(static_cast<unsigned char*>(icc), static_cast<unsigned char*>(icc) + iccLaenge);
    // Four samples per pixel, of 1 or 2 bytes each.
    const size_t probenGroesse = bild.sechzehn ? 2 : 1;
    bild.speicher = GrossPuffer(static_cast<size_t>(bild.breite) * bild.hoehe * 4 * probenGroesse);
    if (kopf)
        kopf();

    // One body for both depths: the dummy argument only sets T.
    auto fuelle = [&](auto muster) {
        using T = decltype(muster);
        std::unique_ptr<TiffZeilen<T>> zeilen;
        if (direkt)
            zeilen = std::make_unique<TiffZeilen<T>>(tif.t, pfad, meldung, breite, hoehe, proben, planar);
        // Full scale, used to invert min-is-white grey.
        const T max = static_cast<T>(bits == 16 ? 65535 : 255);
        const bool alpha = bild.alpha;
        // one full-resolution row of the file as R, G, B, alpha (or 0)
        auto zeileHolen = [&](uint32_t y, T* ziel) {
            if (!direkt) {
                const uint32_t* p = rgba->zeile(y);
                for (uint32_t x = 0; x < breite; ++x) {
                    ziel[4 * x] = static_cast<T>(TIFFGetR(p[x]));
                    ziel[4 * x + 1] = static_cast<T>(TIFFGetG(p[x]));
                    ziel[4 * x + 2] = static_cast<T>(TIFFGetB(p[x]));
                    ziel[4 * x + 3] = alpha ? static_cast<T>(TIFFGetA(p[x])) : T(0);
                }
                return;
            }
            const T* p = zeilen->zeile(y);
            for (uint32_t x = 0; x < breite; ++x, p += proben) {
                if (grau) {
                    // In min-is-white 0 is white, so the value is inverted: 30 in 8 bits becomes
                    // 225.
                    const T g = photometrisch == PHOTOMETRIC_MINISWHITE ? static_cast<T>(max - p[0]) : p[0];
                    ziel[4 * x] = ziel[4 * x + 1] = ziel[4 * x + 2] = g;
                } else {
                    ziel[4 * x] = p[0];
                    ziel[4 * x + 1] = p[1];
                    ziel[4 * x + 2] = p[2];
                }
                ziel[4 * x + 3] = alpha ? p[farben] : T(0);
            }
        };
        // Stopping throws, since the filling loops have no other way out; otherwise the count of
        // finished full-resolution rows is reported.
        auto anhalten = [&](int fertig) {
            if (!stand)
                return;
            if (stand->angehalten())
                lesefehler(pfad, "abgebrochen");
            stand->melde(fertig);
        };
        T* basis = reinterpret_cast<T*>(bild.speicher.daten());
        // Unreduced rows go straight into the buffer, with progress every 64 rows (after row 63,
        // 64 are reported).
        if (nenner == 1) {
            for (uint32_t y = 0; y < hoehe; ++y) {
                zeileHolen(y, basis + static_cast<size_t>(y) * breite * 4);
                if (y % 64 == 63)
                    anhalten(static_cast<int>(y + 1));
            }
            return;
        }
        // One full-resolution row as scratch, plus sums and covered counts for one row of the
        // reduced picture.
        std::vector<T> zeile(static_cast<size_t>(breite) * 4);
        std::vector<uint64_t> summe(static_cast<size_t>(bild.breite) * 4);
        std::vector<uint32_t> gedeckt(static_cast<size_t>(bild.breite));
        for (int zy = 0; zy < bild.hoehe; ++zy) {
            std::fill(summe.begin(), summe.end(), 0);
            std::fill(gedeckt.begin(), gedeckt.end(), 0);
            // The last block row may hold fewer rows: with a height of 3001 and nenner 4, block
            // row 750 holds one.
            const int anzahl = std::min<int>(nenner, static_cast<int>(hoehe) - zy * nenner);
            for (int k = 0; k < anzahl; ++k) {
                zeileHolen(static_cast<uint32_t>(zy * nenner + k), zeile.data());
                for (uint32_t x = 0; x < breite; ++x) {
                    const T* px = zeile.data() + 4 * x;
                    uint64_t* s = summe.data() + 4 * (x / nenner);
                    // Alpha is summed over every pixel; colour and the covered count only over the
                    // pixels Deckt accepts when the photo has alpha.
                    s[3] += px[3];
                    if (alpha && !Deckt(px[3]))
                        continue;
                    gedeckt[x / nenner] += 1;
                    for (int c = 0; c < 3; ++c)
                        s[c] += px[c];
                }
            }
            verkleinere(summe, gedeckt, anzahl, nenner, static_cast<int>(breite), bild.breite, alpha,
                        basis + static_cast<size_t>(zy) * bild.breite * 4);
        }
    };
    if (bild.sechzehn)
        fuelle(uint16_t{});
    else
        fuelle(uint8_t{});
    // libtiff reports some damage (a short strip, a broken code) only to its handler
    if (!meldung.text.empty())
        lesefehler(pfad, meldung.text);
    // The final report uses the height of the picture in memory, the reduced one when nenner is
    // above 1.
    if (stand)
        stand->melde(bild.hoehe);
}

// ---------------------------------------------------------------- writers

class JpegSchreiber : public BildSchreiber {
public:
    // Grey output needs scratch for 64 one-byte rows, the batch size of zeilenSchreiben. The file
    // is opened before libjpeg is set up, and libjpeg errors jump back through the same handler
    // the reader uses.
    JpegSchreiber(const std::string& pfad, int breite, int hoehe, int qualitaet, bool grau,
                  const std::vector<unsigned char>& icc)
        : m_pfad(pfad), m_grau(grau)
    {
        if (grau)
            m_grauZeilen.resize(static_cast<size_t>(breite) * 64);
        m_datei.f = std::fopen(pfad.c_str(), "wb");
        if (!m_datei.f)
            schreibfehler(pfad, std::strerror(errno));
        m_info.err = jpeg_std_error(&m_fehler.basis);
        m_fehler.basis.error_exit = jpegAbbruch;
        m_fehler.basis.emit_message = jpegMeldung;
        if (!anfang(breite, hoehe, qualitaet, icc))
            schreibfehler(pfad, m_fehler.text);
    }
    // Destroys the compressor only once jpeg_create_compress has run.
    ~JpegSchreiber() override
    {
        if (m_angelegt)
            jpeg_destroy_compress(&m_info);
    }
    // Takes rows of four bytes per pixel, `zeilenBytes` apart.
    void schreibe(const void* zeilen, size_t zeilenBytes, int anzahl) override
    {
        if (!zeilenSchreiben(static_cast<const unsigned char*>(zeilen), zeilenBytes, anzahl))
            schreibfehler(m_pfad, m_fehler.text);
    }
    // Finishes the stream, then flushes and closes the file, and any failure is thrown; the
    // pointer is cleared so that Datei does not close it a second time.
    void beende() override
    {
        if (!abschluss())
            schreibfehler(m_pfad, m_fehler.text);
        if (std::fflush(m_datei.f) != 0 || std::ferror(m_datei.f))
            schreibfehler(m_pfad, std::strerror(errno));
        const int rc = std::fclose(m_datei.f);
        m_datei.f = nullptr;
        if (rc != 0)
            schreibfehler(m_pfad, std::strerror(errno));
    }

private:
    // Each method that calls libjpeg arms `sprung` in its own frame, since a longjmp into a frame
    // that has already returned is undefined.
    bool anfang(int breite, int hoehe, int qualitaet, const std::vector<unsigned char>& icc)
    {
        if (setjmp(m_fehler.sprung))
            return false;
        jpeg_create_compress(&m_info);
        m_angelegt = true;
        jpeg_stdio_dest(&m_info, m_datei.f);
        m_info.image_width = static_cast<JDIMENSION>(breite);
        m_info.image_height = static_cast<JDIMENSION>(hoehe);
        // Colour input is four bytes per pixel with the fourth ignored; grey input is one byte.
        m_info.input_components = m_grau ? 1 : 4;
        m_info.in_color_space = m_grau ? JCS_GRAYSCALE : JCS_EXT_RGBX;
        jpeg_set_defaults(&m_info);
        jpeg_set_quality(&m_info, qualitaet, TRUE);
        // All components at 1 x 1 sampling, so colour is not subsampled; this comes after
        // jpeg_set_defaults, which would set its own factors.
        for (int k = 0; k < m_info.num_components; ++k) {
            m_info.comp_info[k].h_samp_factor = 1;
            m_info.comp_info[k].v_samp_factor = 1;
        }
        m_info.dct_method = JDCT_ISLOW;
        jpeg_start_compress(&m_info, TRUE);
        // Written after jpeg_start_compress and before the first row, where libjpeg accepts
        // markers.
        if (!icc.empty())
            jpeg_write_icc_profile(&m_info, icc.data(), static_cast<unsigned int>(icc.size()));
        return true;
    }
    bool zeilenSchreiben(const unsigned char* zeilen, size_t zeilenBytes, int anzahl)
    {
        if (setjmp(m_fehler.sprung))
            return false;
        JSAMPROW zeiger[64];
        const size_t breite = m_info.image_width;
        // Batches of at most 64 rows; grey rows take the first sample of each pixel into the
        // scratch rows.
        for (int k = 0; k < anzahl;) {
            const int n = std::min(64, anzahl - k);
            for (int j = 0; j < n; ++j) {
                const unsigned char* zeile = zeilen + (k + j) * zeilenBytes;
                if (m_grau) {
                    unsigned char* grau = m_grauZeilen.data() + j * breite;
                    for (size_t x = 0; x < breite; ++x)
                        grau[x] = zeile[4 * x];
                    zeiger[j] = grau;
                } else {
                    // libjpeg's row type is not const, but compression only reads the rows.
                    zeiger[j] = const_cast<unsigned char*>(zeile);
                }
            }
            jpeg_write_scanlines(&m_info, zeiger, static_cast<JDIMENSION>(n));
            k += n;
        }
        return true;
    }
    bool abschluss()
    {
        if (setjmp(m_fehler.sprung))
            return false;
        jpeg_finish_compress(&m_info);
        return true;
    }

    std::string m_pfad;
    bool m_grau;
    std::vector<unsigned char> m_grauZeilen;
    Datei m_datei;
    jpeg_compress_struct m_info{};
    JpegFehler m_fehler;
    bool m_angelegt = false;
};

// Always writes an unassociated alpha sample: 2 samples per pixel for grey, 4 for colour.
// `m_meldung` is declared before `m_tif`, so it already exists when the initialiser hands it to
// oeffneTiff.
class TiffSchreiber : public BildSchreiber {
public:
    TiffSchreiber(const std::string& pfad, int breite, int hoehe, bool sechzehn, bool grau,
                  TiffKompression kompression, const std::vector<unsigned char>& icc)
        : m_pfad(pfad), m_tif{oeffneTiff(pfad, "w", m_meldung)}, m_grau(grau), m_sechzehn(sechzehn)
    {
        if (!m_tif.t)
            schreibfehler(pfad, m_meldung.text);
        TIFF* t = m_tif.t;
        uint16_t verfahren = COMPRESSION_NONE;
        switch (kompression) {
        case TiffKompression::Keine: verfahren = COMPRESSION_NONE; break;
        case TiffKompression::Lzw: verfahren = COMPRESSION_LZW; break;
        case TiffKompression::Packbits: verfahren = COMPRESSION_PACKBITS; break;
        case TiffKompression::Deflate: verfahren = COMPRESSION_ADOBE_DEFLATE; break;
        }
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0u);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(breite));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(hoehe));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(sechzehn ? 16 : 8));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(grau ? 2 : 4));
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(SAMPLEFORMAT_UINT));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(grau ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
        TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<uint16_t>(ORIENTATION_TOPLEFT));
        TIFFSetField(t, TIFFTAG_COMPRESSION, verfahren);
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(1), &extra);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 150.0f);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 150.0f);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(RESUNIT_INCH));
        TIFFSetField(t, TIFFTAG_XPOSITION, 0.0f);
        TIFFSetField(t, TIFFTAG_YPOSITION, 0.0f);
        TIFFSetField(t, TIFFTAG_PIXAR_IMAGEFULLWIDTH, static_cast<uint32_t>(breite));
        TIFFSetField(t, TIFFTAG_PIXAR_IMAGEFULLLENGTH, static_cast<uint32_t>(hoehe));
        if (!icc.empty())
            TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(icc.size()), icc.data());
        // libtiff picks the strip height for this row size.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        m_breite = static_cast<size_t>(breite);
        // One output row: width times samples times bytes per sample.
        m_zeile.resize(m_breite * (grau ? 2 : 4) * (sechzehn ? 2 : 1));
    }
    void schreibe(const void* zeilen, size_t zeilenBytes, int anzahl) override
    {
        for (int k = 0; k < anzahl; ++k) {
            // the encoder may change the row it is handed, so it gets a copy
            const unsigned char* zeile = static_cast<const unsigned char*>(zeilen) + k * zeilenBytes;
            // Colour rows already have the file's layout and are copied whole; grey rows keep only
            // grey and alpha.
            if (!m_grau)
                std::memcpy(m_zeile.data(), zeile, m_zeile.size());
            else if (m_sechzehn)
                grauKopie(reinterpret_cast<const uint16_t*>(zeile), reinterpret_cast<uint16_t*>(m_zeile.data()));
            else
                grauKopie(zeile, m_zeile.data());
            // Rows go in order, numbered by m_naechste from 0.
            if (TIFFWriteScanline(m_tif.t, m_zeile.data(), m_naechste++, 0) < 0)
                schreibfehler(m_pfad, m_meldung.text);
        }
    }
    // Writes the directory and closes, then checks the handler's text, since libtiff reports some
    // failures only there.
    void beende() override
    {
        if (!TIFFWriteDirectory(m_tif.t))
            schreibfehler(m_pfad, m_meldung.text);
        TIFFClose(m_tif.t);
        m_tif.t = nullptr;
        if (!m_meldung.text.empty())
            schreibfehler(m_pfad, m_meldung.text);
    }

private:
    // Sample 0 of each pixel as grey and sample 3 as alpha.
    template <class T>
    void grauKopie(const T* rgba, T* ziel) const
    {
        for (size_t x = 0; x < m_breite; ++x) {
            ziel[2 * x] = rgba[4 * x];
            ziel[2 * x + 1] = rgba[4 * x + 3];
        }
    }

    std::string m_pfad;
    TiffMeldung m_meldung;
    TiffZu m_tif;
    bool m_grau;
    bool m_sechzehn;
    size_t m_breite = 0;
    std::vector<unsigned char> m_zeile;
    uint32_t m_naechste = 0;
};

} // namespace

namespace {
// Freed buffers are kept for the next photo: fresh memory is zeroed by the system page by page, which here
// costs about a tenth of a whole remap. What is kept is marked free to take (MADV_FREE), so the system can
// have it back whenever it needs the memory.
class Vorrat {
public:
    // Frees every block still kept when the program ends.
    ~Vorrat()
    {
        for (const Block& b : m_bloecke)
            std::free(b.daten);
    }
    // A kept block of at least `groesse` bytes and not much more, or nullptr.
    unsigned char* nimm(size_t groesse, size_t& kapazitaet)
    {
        // Best fit between `groesse` and twice that: for 100 MB with 90, 150 and 250 MB kept, the
        // 150 MB block is taken. `kapazitaet` gets the block's real size, so that it goes back to
        // the pool at that size.
        std::lock_guard<std::mutex> sperre(m_mutex);
        auto bester = m_bloecke.end();
        for (auto b = m_bloecke.begin(); b != m_bloecke.end(); ++b)
            if (b->groesse >= groesse && b->groesse <= 2 * groesse && (bester == m_bloecke.end() || b->groesse < bester->groesse))
                bester = b;
        if (bester == m_bloecke.end())
            return nullptr;
        unsigned char* daten = bester->daten;
        kapazitaet = bester->groesse;
        m_summe -= bester->groesse;
        m_bloecke.erase(bester);
        return daten;
    }
    void gib(unsigned char* daten, size_t groesse)
    {
        // Blocks under 4 MiB are freed at once. Kept blocks are limited to 4 and to 512 MiB in
        // all, the oldest going first, so a single block above 512 MiB is freed straight away.
        if (groesse < (size_t(4) << 20)) {
            std::free(daten);
            return;
        }
        // Outside the lock, as it touches only this block.
        madvise(daten, groesse, MADV_FREE);
        std::lock_guard<std::mutex> sperre(m_mutex);
        m_bloecke.push_back({daten, groesse});
        m_summe += groesse;
        while (m_bloecke.size() > 4 || m_summe > (size_t(512) << 20)) {
            std::free(m_bloecke.front().daten);
            m_summe -= m_bloecke.front().groesse;
            m_bloecke.erase(m_bloecke.begin());
        }
    }

private:
    struct Block {
        unsigned char* daten;
        size_t groesse;
    };
    std::mutex m_mutex;
    std::vector<Block> m_bloecke; // oldest first
    size_t m_summe = 0;
};
// Built on first use; the language makes that first construction thread-safe.
Vorrat& vorrat()
{
    static Vorrat v;
    return v;
}
} // namespace

GrossPuffer::GrossPuffer(size_t bytes)
{
    // Sizes are whole 2 MiB units, which aligned_alloc needs as a multiple of the alignment.
    constexpr size_t Seite = size_t(2) << 20;
    // Zero bytes take no memory, and the buffer's data stays null.
    if (bytes == 0)
        return;
    // Bytes plus Nachlauf, rounded up: 5 MiB with a Nachlauf below 1 MiB takes 6 MiB.
    const size_t gross = (bytes + Nachlauf + Seite - 1) / Seite * Seite;
    m_daten = vorrat().nimm(gross, m_kapazitaet);
    if (!m_daten) {
        m_daten = static_cast<unsigned char*>(std::aligned_alloc(Seite, gross));
        if (!m_daten)
            throw VorlanFehler(QStringLiteral("Für das Bild reicht der Speicher nicht (%1 MB).").arg(gross >> 20));
        // Huge pages are asked for only on fresh memory; a block from the pool already had its
        // advice.
        madvise(m_daten, gross, MADV_HUGEPAGE);
        m_kapazitaet = gross;
    }
    m_groesse = bytes;
}

GrossPuffer::~GrossPuffer()
{
    // Handed back at its capacity, not at the size asked for.
    if (m_daten)
        vorrat().gib(m_daten, m_kapazitaet);
}

// The own block goes back to the pool first; the source is emptied so that its destructor gives
// nothing back.
GrossPuffer& GrossPuffer::operator=(GrossPuffer&& o) noexcept
{
    if (this != &o) {
        if (m_daten)
            vorrat().gib(m_daten, m_kapazitaet);
        m_daten = o.m_daten;
        m_groesse = o.m_groesse;
        m_kapazitaet = o.m_kapazitaet;
        o.m_daten = nullptr;
        o.m_groesse = 0;
        o.m_kapazitaet = 0;
    }
    return *this;
}

// The count is set under the lock and the waiters are woken after it is released.
void ZeilenStand::melde(int zeilen)
{
    {
        std::lock_guard<std::mutex> sperre(m_mutex);
        m_zeilen = zeilen;
    }
    m_signal.notify_all();
}

// Wakes every waiter for good: warte stops waiting for rows that will not come.
void ZeilenStand::beende()
{
    {
        std::lock_guard<std::mutex> sperre(m_mutex);
        m_ende = true;
    }
    m_signal.notify_all();
}

// Blocks until `zeilen` rows are reported or the reading has ended; false when it ended short:
// ended at 480, warte(500) gives false.
bool ZeilenStand::warte(int zeilen) const
{
    std::unique_lock<std::mutex> sperre(m_mutex);
    m_signal.wait(sperre, [&] { return m_zeilen >= zeilen || m_ende; });
    return m_zeilen >= zeilen;
}

void LiesQuellbild(const std::string& pfad, Quellbild& bild, int nenner, const std::function<void()>& kopf,
                   ZeilenStand* stand, bool sorgfaeltig)
{
    // Only the denominators that libjpeg scales by are accepted, and the TIFF reduction follows
    // the same ones.
    if (nenner != 1 && nenner != 2 && nenner != 4 && nenner != 8)
        lesefehler(pfad, "ungültiger Verkleinerungsfaktor");
    Datei datei;
    datei.f = std::fopen(pfad.c_str(), "rb");
    if (!datei.f)
        lesefehler(pfad, std::strerror(errno));
    unsigned char kopfBytes[4] = {};
    const size_t gelesen = std::fread(kopfBytes, 1, 4, datei.f);
    // Two bytes FF D8 start a JPEG; the whole file is then read into one buffer sized by fstat and
    // decoded from memory.
    if (gelesen >= 2 && kopfBytes[0] == 0xFF && kopfBytes[1] == 0xD8) {
        struct stat info {};
        if (fstat(fileno(datei.f), &info) != 0)
            lesefehler(pfad, std::strerror(errno));
        const size_t laenge = static_cast<size_t>(info.st_size);
        GrossPuffer inhalt(laenge);
        std::rewind(datei.f);
        // A short read with no stream error means the file shrank since fstat.
        if (std::fread(inhalt.daten(), 1, laenge, datei.f) != laenge)
            lesefehler(pfad, std::ferror(datei.f) ? std::strerror(errno) : "die Datei ist kürzer als gemeldet");
        const std::string fehler = dekodiereJpeg(pfad, inhalt.daten(), laenge, nenner, bild, kopf, stand, sorgfaeltig);
        if (!fehler.empty())
            lesefehler(pfad, fehler);
        return;
    }
    // II or MM starts a TIFF; the file is closed here because libtiff opens it again by path.
    if (gelesen == 4 && ((kopfBytes[0] == 'I' && kopfBytes[1] == 'I') || (kopfBytes[0] == 'M' && kopfBytes[1] == 'M'))) {
        std::fclose(datei.f);
        datei.f = nullptr;
        liesTiff(pfad, nenner, bild, kopf, stand);
        return;
    }
    lesefehler(pfad, "weder JPEG noch TIFF");
}

// The largest of 8, 4 and 2 that keeps the long side at or above `langeSeite`, else 1: 6000 x 4000
// for 1000 gives 6000/8 = 750, too small, then 6000/4 = 1500, so 4.
int NennerFuer(int breite, int hoehe, int langeSeite)
{
    int n = 8;
    while (n > 1 && std::max(breite, hoehe) / n < langeSeite)
        n /= 2;
    return n;
}

// Whole-file read without callback, progress or careful source.
Quellbild LiesQuellbild(const std::string& pfad, int nenner)
{
    Quellbild bild;
    LiesQuellbild(pfad, bild, nenner, {}, nullptr, false);
    return bild;
}

void LiesBildGroesse(const std::string& pfad, int& breite, int& hoehe)
{
    Datei datei;
    datei.f = std::fopen(pfad.c_str(), "rb");
    if (!datei.f)
        lesefehler(pfad, std::strerror(errno));
    unsigned char kopf[4] = {};
    const size_t gelesen = std::fread(kopf, 1, 4, datei.f);
    // A JPEG's size comes from its header alone; anything else is handed to libtiff, whose text
    // then explains a failure.
    if (gelesen >= 2 && kopf[0] == 0xFF && kopf[1] == 0xD8) {
        std::rewind(datei.f);
        if (!jpegGroesse(datei.f, breite, hoehe))
            lesefehler(pfad, "der JPEG-Kopf ist unlesbar");
        return;
    }
    std::fclose(datei.f);
    datei.f = nullptr;
    TiffMeldung meldung;
    TiffZu tif{oeffneTiff(pfad, "r", meldung)};
    if (!tif.t)
        lesefehler(pfad, meldung.text.empty() ? "weder JPEG noch TIFF" : meldung.text);
    uint32_t w = 0, h = 0;
    TIFFGetField(tif.t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.t, TIFFTAG_IMAGELENGTH, &h);
    breite = static_cast<int>(w);
    hoehe = static_cast<int>(h);
}

void SchreibeTiffKopie(const Quellbild& bild, const std::string& pfad)
{
    if (bild.breite <= 0 || bild.hoehe <= 0 || !bild.speicher.daten())
        schreibfehler(pfad, "kein Bild");
    // under a temporary name in the same folder, so that `pfad` only ever holds a whole copy
    const size_t trenner = pfad.find_last_of('/');
    const std::string ordner = trenner == std::string::npos ? std::string(".") : pfad.substr(0, trenner);
    std::string temp = ordner + "/.vorlan-kopie-XXXXXX";
    // mkstemp creates the file under a unique name; it is closed here because libtiff opens it
    // again by name to write.
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        schreibfehler(pfad, std::strerror(errno));
    ::close(fd);
    // Removes the temporary file on every way out until the rename has succeeded and the path is
    // cleared.
    struct Weg {
        std::string pfad;
        ~Weg()
        {
            if (!pfad.empty())
                std::remove(pfad.c_str());
        }
    } weg{temp};

    TiffMeldung meldung;
    TiffZu tif{oeffneTiff(temp, "w", meldung)};
    if (!tif.t)
        schreibfehler(pfad, meldung.text);
    const int farben = bild.grau ? 1 : 3;
    // Alpha is written only when the picture has it.
    const int proben = farben + (bild.alpha ? 1 : 0);
    TIFF* t = tif.t;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bild.breite));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bild.hoehe));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bild.sechzehn ? 16 : 8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(proben));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(SAMPLEFORMAT_UINT));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(bild.grau ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
    // LZW with horizontal prediction.
    TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<uint16_t>(COMPRESSION_LZW));
    TIFFSetField(t, TIFFTAG_PREDICTOR, static_cast<uint16_t>(PREDICTOR_HORIZONTAL));
    if (bild.alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(1), &extra);
    }
    if (!bild.icc.empty())
        TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(bild.icc.size()), bild.icc.data());
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    auto schreibe = [&](auto muster) {
        using T = decltype(muster);
        std::vector<T> zeile(static_cast<size_t>(bild.breite) * proben);
        for (int y = 0; y < bild.hoehe; ++y) {
            // Rows lie bild.zeilenProben() samples apart, four per pixel; only the colours and,
            // where present, the alpha are taken.
            const T* q =
                reinterpret_cast<const T*>(bild.speicher.daten()) + static_cast<size_t>(y) * bild.zeilenProben();
            T* z = zeile.data();
            for (int x = 0; x < bild.breite; ++x, q += 4, z += proben) {
                for (int c = 0; c < farben; ++c)
                    z[c] = q[c];
                if (bild.alpha)
                    z[farben] = q[3];
            }
            if (TIFFWriteScanline(t, zeile.data(), static_cast<uint32_t>(y), 0) < 0)
                schreibfehler(pfad, meldung.text);
        }
    };
    if (bild.sechzehn)
        schreibe(uint16_t{});
    else
        schreibe(uint8_t{});
    if (!TIFFWriteDirectory(t))
        schreibfehler(pfad, meldung.text);
    TIFFClose(t);
    tif.t = nullptr;
    // Failures that libtiff reported only to its handler also stop the copy before the rename.
    if (!meldung.text.empty())
        schreibfehler(pfad, meldung.text);
    // Within one folder the rename replaces `pfad` in one step.
    if (std::rename(temp.c_str(), pfad.c_str()) != 0)
        schreibfehler(pfad, std::strerror(errno));
    weg.pfad.clear();
}

std::unique_ptr<BildSchreiber> OeffneSchreiber(const std::string& pfad, const RemapParameter& p, int breite, int hoehe,
                                               bool sechzehn, bool grau, const std::vector<unsigned char>& icc)
{
    // A JPEG file is written at the job's quality, and `sechzehn` is not passed to it; any other
    // format is written as TIFF with the job's compression.
    if (p.format == Dateiformat::Jpeg)
        return std::make_unique<JpegSchreiber>(pfad, breite, hoehe, p.jpegQualitaet, grau, icc);
    return std::make_unique<TiffSchreiber>(pfad, breite, hoehe, sechzehn, grau, p.kompression, icc);
}

} // namespace Remap
