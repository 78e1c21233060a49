// The one libjpeg decoder and encoder of the program (see Kodek.h).
#include "imaging/Kodek.h"

#include "imaging/BildSonde.h"

#include <QtGlobal>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace Kodek {

namespace {

struct Datei {
    std::FILE* f = nullptr;
    ~Datei()
    {
        if (f)
            std::fclose(f);
    }
};

// ---------------------------------------------------------------- libjpeg error handling

struct JpegFehler {
    jpeg_error_mgr basis; // first member: libjpeg hands this pointer back
    std::jmp_buf sprung;
    int schaden = 0; // warning code that means damaged image data, 0 when none
    char text[JMSG_LENGTH_MAX] = {};
};

void jpegAbbruch(j_common_ptr info)
{
    auto* fehler = reinterpret_cast<JpegFehler*>(info->err);
    (*info->err->format_message)(info, fehler->text);
    std::longjmp(fehler->sprung, 1);
}

void jpegStill(j_common_ptr, int) {}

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
    if (stufe >= 0 || !istDatenschaden(info->err->msg_code))
        return;
    auto* fehler = reinterpret_cast<JpegFehler*>(info->err);
    (*info->err->format_message)(info, fehler->text);
    fehler->schaden = info->err->msg_code;
    std::longjmp(fehler->sprung, 1);
}

// ---------------------------------------------------------------- the source manager

// The stream in memory, handed to libjpeg at most 256 bytes at a time (see JpegWahl::sorgfaeltig).
struct SorgfaeltigeQuelle {
    jpeg_source_mgr basis; // first member: libjpeg hands this pointer back
    const unsigned char* daten = nullptr;
    size_t laenge = 0;
    size_t stelle = 0; // where the next portion begins
};

void quelleBeginn(j_decompress_ptr) {}
void quelleEnde(j_decompress_ptr) {}

boolean quelleFuellen(j_decompress_ptr info)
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

void quelleUeberspringen(j_decompress_ptr info, long anzahl)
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

// Packed 32-bit QImage pixels (RGB32) in memory order.
constexpr J_COLOR_SPACE qtRgb32()
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return JCS_EXT_BGRX;
#else
    return JCS_EXT_XRGB;
#endif
}

} // namespace

GrossPuffer DateiInhalt(const std::string& pfad)
{
    Datei datei;
    datei.f = std::fopen(pfad.c_str(), "rb");
    if (!datei.f)
        throw Grund{std::strerror(errno)};
    struct stat info {};
    if (fstat(fileno(datei.f), &info) != 0)
        throw Grund{std::strerror(errno)};
    const size_t laenge = static_cast<size_t>(info.st_size);
    GrossPuffer inhalt(laenge);
    if (laenge > 0 && std::fread(inhalt.daten(), 1, laenge, datei.f) != laenge)
        throw Grund{std::ferror(datei.f) ? std::strerror(errno) : "die Datei ist kürzer als gemeldet"};
    return inhalt;
}

// Only plain C objects live in this frame between setjmp and libjpeg's calls: a longjmp out of libjpeg skips
// no destructor. The callbacks (ziel) run outside libjpeg, and what they throw is let through after cleanup.
JpegErgebnis DekodiereJpeg(const std::string& pfad, const unsigned char* daten, size_t laenge, const JpegWahl& wahl,
                           const JpegZiel& ziel, ZeilenStand* stand)
{
    JpegErgebnis ergebnis;
    SorgfaeltigeQuelle quelle;
    jpeg_decompress_struct info;
    JpegFehler fehler;
    info.err = jpeg_std_error(&fehler.basis);
    fehler.basis.error_exit = jpegAbbruch;
    fehler.basis.emit_message = jpegDekodierMeldung;
    if (setjmp(fehler.sprung)) {
        jpeg_destroy_decompress(&info);
        ergebnis.ausgang = fehler.schaden == JWRN_JPEG_EOF || fehler.schaden == JWRN_HIT_MARKER ? JpegAusgang::Abgeschnitten
                           : fehler.schaden != 0                                                ? JpegAusgang::Beschaedigt
                                                                                                : JpegAusgang::Unlesbar;
        ergebnis.text = fehler.text;
        return ergebnis;
    }
    jpeg_create_decompress(&info);
    if (wahl.sorgfaeltig) {
        quelle.daten = daten;
        quelle.laenge = laenge;
        quelle.basis.init_source = quelleBeginn;
        quelle.basis.fill_input_buffer = quelleFuellen;
        quelle.basis.skip_input_data = quelleUeberspringen;
        quelle.basis.resync_to_restart = jpeg_resync_to_restart;
        quelle.basis.term_source = quelleEnde;
        quelle.basis.bytes_in_buffer = 0;
        quelle.basis.next_input_byte = nullptr;
        info.src = &quelle.basis;
    } else {
        // from memory: libjpeg-turbo's fast Huffman path needs the whole stream at hand, a file source leaves
        // it for the slow one near every end of its 4 KiB buffer
        jpeg_mem_src(&info, daten, static_cast<unsigned long>(laenge));
    }
    if (wahl.icc)
        jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    ergebnis.breite = static_cast<int>(info.image_width);
    ergebnis.hoehe = static_cast<int>(info.image_height);
    if (static_cast<int64_t>(info.image_width) * info.image_height > MaxBildPixel) {
        jpeg_destroy_decompress(&info);
        PruefePixelzahl(pfad, ergebnis.breite, ergebnis.hoehe); // throws: a header claiming a giant is not decoded
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool grau = info.jpeg_color_space == JCS_GRAYSCALE;
    switch (wahl.ausgabe) {
    case JpegAusgabe::Rgbx:
        if (cmyk) {
            jpeg_destroy_decompress(&info);
            ergebnis.ausgang = JpegAusgang::Cmyk;
            return ergebnis;
        }
        info.out_color_space = JCS_EXT_RGBX;
        break;
    case JpegAusgabe::Qt:
        info.out_color_space = grau ? JCS_GRAYSCALE : (cmyk ? JCS_CMYK : qtRgb32());
        break;
    case JpegAusgabe::Beliebig:
        break;
    }
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(wahl.nenner);
    if (wahl.schnell) {
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(&info);
    std::pair<unsigned char*, size_t> zeilenZiel;
    try {
        JpegKopf kopf{static_cast<int>(info.output_width), static_cast<int>(info.output_height), info.output_components,
                      grau, cmyk, {}};
        // read here, where no libjpeg call can jump away between the profile's malloc and its free
        JOCTET* icc = nullptr;
        unsigned int iccLaenge = 0;
        if (wahl.icc && jpeg_read_icc_profile(&info, &icc, &iccLaenge) && icc) {
            kopf.icc.assign(icc, icc + iccLaenge);
            std::free(icc);
        }
        zeilenZiel = ziel(kopf);
    } catch (...) {
        jpeg_destroy_decompress(&info);
        throw;
    }
    JSAMPROW zeilen[16];
    while (info.output_scanline < info.output_height) {
        if (stand && stand->angehalten()) {
            jpeg_destroy_decompress(&info);
            ergebnis.ausgang = JpegAusgang::Abgebrochen;
            return ergebnis;
        }
        const int n = std::min<int>(16, static_cast<int>(info.output_height - info.output_scanline));
        for (int k = 0; k < n; ++k)
            zeilen[k] = zeilenZiel.first + static_cast<size_t>(info.output_scanline + k) * zeilenZiel.second;
        jpeg_read_scanlines(&info, zeilen, static_cast<JDIMENSION>(n));
        if (stand)
            stand->melde(static_cast<int>(info.output_scanline));
    }
    jpeg_finish_decompress(&info); // reads on to the end marker
    jpeg_destroy_decompress(&info);
    return ergebnis;
}

std::string JpegGrund(const JpegErgebnis& ergebnis, const std::string& unlesbar)
{
    const std::string klammer = " (" + ergebnis.text + ")";
    switch (ergebnis.ausgang) {
    case JpegAusgang::Gut: return {};
    case JpegAusgang::Abgeschnitten: return "die Bilddaten brechen vorzeitig ab" + klammer;
    case JpegAusgang::Beschaedigt: return "die Bilddaten sind beschädigt" + klammer;
    case JpegAusgang::Cmyk: return "CMYK-JPEGs werden nicht unterstützt";
    case JpegAusgang::Abgebrochen: return "abgebrochen";
    case JpegAusgang::Unlesbar: break;
    }
    return unlesbar.empty() ? ergebnis.text : unlesbar + klammer;
}

// ---------------------------------------------------------------- the encoder

struct JpegKodierer::Zustand {
    std::string pfad;
    Datei datei;
    jpeg_compress_struct info{};
    JpegFehler fehler;
    bool angelegt = false;
};

namespace {

// Plain C-style bodies for setjmp; false when libjpeg gave up (its words in z.fehler.text).
bool jpegAnfang(JpegKodierer::Zustand& z, const JpegAufbau& a)
{
    if (setjmp(z.fehler.sprung))
        return false;
    jpeg_create_compress(&z.info);
    z.angelegt = true;
    jpeg_stdio_dest(&z.info, z.datei.f);
    z.info.image_width = static_cast<JDIMENSION>(a.breite);
    z.info.image_height = static_cast<JDIMENSION>(a.hoehe);
    switch (a.zeilen) {
    case JpegZeilen::Rgbx:
        z.info.input_components = 4;
        z.info.in_color_space = JCS_EXT_RGBX;
        break;
    case JpegZeilen::Rgb:
        z.info.input_components = 3;
        z.info.in_color_space = JCS_EXT_RGB;
        break;
    case JpegZeilen::Grau:
        z.info.input_components = 1;
        z.info.in_color_space = JCS_GRAYSCALE;
        break;
    }
    jpeg_set_defaults(&z.info);
    jpeg_set_quality(&z.info, a.qualitaet, TRUE);
    for (int k = 0; k < z.info.num_components; ++k) {
        const bool helligkeit = k == 0 && a.halbeFarbaufloesung && a.zeilen != JpegZeilen::Grau;
        z.info.comp_info[k].h_samp_factor = helligkeit ? 2 : 1;
        z.info.comp_info[k].v_samp_factor = helligkeit ? 2 : 1;
    }
    z.info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&z.info, TRUE);
    if (a.icc && !a.icc->empty())
        jpeg_write_icc_profile(&z.info, a.icc->data(), static_cast<unsigned int>(a.icc->size()));
    return true;
}

bool jpegZeilen(JpegKodierer::Zustand& z, const unsigned char* const* zeilen, int anzahl)
{
    if (setjmp(z.fehler.sprung))
        return false;
    jpeg_write_scanlines(&z.info, const_cast<JSAMPARRAY>(zeilen), static_cast<JDIMENSION>(anzahl));
    return true;
}

bool jpegAbschluss(JpegKodierer::Zustand& z)
{
    if (setjmp(z.fehler.sprung))
        return false;
    jpeg_finish_compress(&z.info);
    return true;
}

} // namespace

JpegKodierer::JpegKodierer(const std::string& pfad, const JpegAufbau& aufbau) : m_z(new Zustand)
{
    m_z->pfad = pfad;
    m_z->datei.f = std::fopen(pfad.c_str(), "wb");
    if (!m_z->datei.f) {
        const Grund grund{std::strerror(errno)};
        delete m_z;
        throw grund;
    }
    m_z->info.err = jpeg_std_error(&m_z->fehler.basis);
    m_z->fehler.basis.error_exit = jpegAbbruch;
    m_z->fehler.basis.emit_message = jpegStill;
    if (!jpegAnfang(*m_z, aufbau)) {
        const Grund grund{m_z->fehler.text};
        if (m_z->angelegt)
            jpeg_destroy_compress(&m_z->info);
        delete m_z;
        throw grund;
    }
}

JpegKodierer::~JpegKodierer()
{
    if (m_z->angelegt)
        jpeg_destroy_compress(&m_z->info);
    delete m_z;
}

void JpegKodierer::schreibe(const unsigned char* const* zeilen, int anzahl)
{
    if (!jpegZeilen(*m_z, zeilen, anzahl))
        throw Grund{m_z->fehler.text};
}

void JpegKodierer::beende()
{
    if (!jpegAbschluss(*m_z))
        throw Grund{m_z->fehler.text};
    if (std::fflush(m_z->datei.f) != 0 || std::ferror(m_z->datei.f))
        throw Grund{std::strerror(errno)};
    const int rc = std::fclose(m_z->datei.f);
    m_z->datei.f = nullptr;
    if (rc != 0)
        throw Grund{std::strerror(errno)};
}

} // namespace Kodek
