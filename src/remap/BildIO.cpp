#include "remap/BildIO.h"

#include "app/Fehler.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdarg>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <jpeglib.h>
#include <tiffio.h>

namespace Remap {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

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
    jpeg_error_mgr basis;
    std::jmp_buf sprung;
    char text[JMSG_LENGTH_MAX] = {};
};

void jpegAbbruch(j_common_ptr info)
{
    auto* fehler = reinterpret_cast<JpegFehler*>(info->err);
    (*info->err->format_message)(info, fehler->text);
    std::longjmp(fehler->sprung, 1);
}

void jpegMeldung(j_common_ptr, int) {}

struct Datei {
    std::FILE* f = nullptr;
    ~Datei()
    {
        if (f)
            std::fclose(f);
    }
};

// Decodes the JPEG held in memory into `bild`; plain C-style body for setjmp. kopf() runs once the size is
// known and the pixel buffer exists, stand (if any) hears of every batch of finished rows and may stop the
// decoder. Returns an empty text on success.
std::string dekodiereJpeg(const unsigned char* daten, size_t laenge, int nenner, Quellbild& bild,
                          const std::function<void()>& kopf, ZeilenStand* stand)
{
    jpeg_decompress_struct info;
    JpegFehler fehler;
    info.err = jpeg_std_error(&fehler.basis);
    fehler.basis.error_exit = jpegAbbruch;
    fehler.basis.emit_message = jpegMeldung;
    unsigned char* icc = nullptr;
    if (setjmp(fehler.sprung)) {
        jpeg_destroy_decompress(&info);
        return fehler.text;
    }
    jpeg_create_decompress(&info);
    // from memory: libjpeg-turbo's fast Huffman path needs the whole stream at hand, a file source leaves
    // it for the slow one near every end of its 4 KiB buffer
    jpeg_mem_src(&info, daten, static_cast<unsigned long>(laenge));
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    unsigned int iccLaenge = 0;
    if (jpeg_read_icc_profile(&info, &icc, &iccLaenge) && icc) {
        bild.icc.assign(icc, icc + iccLaenge);
        std::free(icc);
        icc = nullptr;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return "CMYK-JPEGs werden nicht unterstützt";
    }
    bild.grau = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = JCS_EXT_RGBX;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(nenner);
    jpeg_start_decompress(&info);
    bild.breite = static_cast<int>(info.output_width);
    bild.hoehe = static_cast<int>(info.output_height);
    bild.sechzehn = false;
    bild.speicher = GrossPuffer(static_cast<size_t>(bild.breite) * bild.hoehe * 4);
    if (kopf)
        kopf();
    JSAMPROW zeilen[16];
    while (info.output_scanline < info.output_height) {
        if (stand && stand->angehalten()) {
            jpeg_destroy_decompress(&info);
            return "abgebrochen";
        }
        const int n = std::min<int>(16, static_cast<int>(info.output_height - info.output_scanline));
        for (int k = 0; k < n; ++k)
            zeilen[k] = bild.speicher.daten() + static_cast<size_t>(info.output_scanline + k) * bild.breite * 4;
        jpeg_read_scanlines(&info, zeilen, static_cast<JDIMENSION>(n));
        if (stand)
            stand->melde(static_cast<int>(info.output_scanline));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return {};
}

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
    std::string text;
};

int tiffFehler(TIFF*, void* nutzer, const char* modul, const char* format, va_list argumente)
{
    auto* m = static_cast<TiffMeldung*>(nutzer);
    char puffer[512];
    std::vsnprintf(puffer, sizeof puffer, format, argumente);
    if (m->text.empty())
        m->text = std::string(puffer) + (modul ? std::string(" (") + modul + ")" : std::string());
    return 1;
}

int tiffWarnung(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* oeffneTiff(const std::string& pfad, const char* modus, TiffMeldung& meldung)
{
    TIFFOpenOptions* optionen = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(optionen, tiffFehler, &meldung);
    TIFFOpenOptionsSetWarningHandlerExtR(optionen, tiffWarnung, nullptr);
    TIFF* tif = TIFFOpenExt(pfad.c_str(), modus, optionen);
    TIFFOpenOptionsFree(optionen);
    return tif;
}

struct TiffZu {
    TIFF* t;
    ~TiffZu()
    {
        if (t)
            TIFFClose(t);
    }
};

template <class T>
void verkleinere(const std::vector<uint32_t>& summe, int anzahlZeilen, int nenner, int breite, int zielBreite,
                 T* ziel)
{
    for (int x = 0; x < zielBreite; ++x) {
        const int spalten = std::min(nenner, breite - x * nenner);
        const uint32_t n = static_cast<uint32_t>(spalten * anzahlZeilen);
        for (int k = 0; k < 3; ++k)
            ziel[4 * x + k] = static_cast<T>((summe[4 * x + k] + n / 2) / n);
        ziel[4 * x + 3] = 0;
    }
}

Quellbild liesTiff(const std::string& pfad, int nenner)
{
    TiffMeldung meldung;
    TiffZu tif{oeffneTiff(pfad, "r", meldung)};
    if (!tif.t)
        lesefehler(pfad, meldung.text.empty() ? "keine lesbare TIFF-Datei" : meldung.text);
    uint32_t breite = 0, hoehe = 0;
    uint16_t bits = 8, proben = 1, photometrisch = PHOTOMETRIC_MINISBLACK, anordnung = PLANARCONFIG_CONTIG;
    uint16_t probenformat = SAMPLEFORMAT_UINT;
    TIFFGetField(tif.t, TIFFTAG_IMAGEWIDTH, &breite);
    TIFFGetField(tif.t, TIFFTAG_IMAGELENGTH, &hoehe);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_SAMPLESPERPIXEL, &proben);
    TIFFGetField(tif.t, TIFFTAG_PHOTOMETRIC, &photometrisch);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_PLANARCONFIG, &anordnung);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_SAMPLEFORMAT, &probenformat);
    if (breite == 0 || hoehe == 0 || static_cast<uint64_t>(breite) * hoehe > (uint64_t(1) << 28))
        lesefehler(pfad, "ungültige Bildgröße");

    Quellbild bild;
    uint32_t iccLaenge = 0;
    void* icc = nullptr;
    if (TIFFGetField(tif.t, TIFFTAG_ICCPROFILE, &iccLaenge, &icc) && icc && iccLaenge > 0)
        bild.icc.assign(static_cast<unsigned char*>(icc), static_cast<unsigned char*>(icc) + iccLaenge);

    const bool grau = photometrisch == PHOTOMETRIC_MINISBLACK || photometrisch == PHOTOMETRIC_MINISWHITE;
    const int farben = grau ? 1 : 3;
    const bool direkt = (bits == 8 || bits == 16) && probenformat == SAMPLEFORMAT_UINT && !TIFFIsTiled(tif.t)
                        && (anordnung == PLANARCONFIG_CONTIG || proben == 1)
                        && (grau || photometrisch == PHOTOMETRIC_RGB) && proben >= farben;
    bild.sechzehn = direkt && bits == 16;
    bild.grau = grau;
    bild.breite = static_cast<int>((breite + nenner - 1) / nenner);
    bild.hoehe = static_cast<int>((hoehe + nenner - 1) / nenner);
    const size_t probenGroesse = bild.sechzehn ? 2 : 1;
    bild.speicher = GrossPuffer(static_cast<size_t>(bild.breite) * bild.hoehe * 4 * probenGroesse);

    // One full-resolution RGBX row of the file at a time.
    std::vector<uint32_t> rgba;  // fallback path: the whole picture through libtiff's RGBA reader
    std::vector<unsigned char> roh;
    if (direkt) {
        roh.resize(static_cast<size_t>(TIFFScanlineSize(tif.t)) + 16);
    } else {
        rgba.resize(static_cast<size_t>(breite) * hoehe);
        if (!TIFFReadRGBAImageOriented(tif.t, breite, hoehe, rgba.data(), ORIENTATION_TOPLEFT, 0))
            lesefehler(pfad, meldung.text.empty() ? "nicht unterstütztes TIFF" : meldung.text);
    }
    auto zeileHolen = [&](uint32_t y, auto* ziel) {
        using T = std::remove_pointer_t<decltype(ziel)>;
        if (!direkt) {
            const uint32_t* p = rgba.data() + static_cast<size_t>(y) * breite;
            for (uint32_t x = 0; x < breite; ++x) {
                ziel[4 * x] = static_cast<T>(TIFFGetR(p[x]));
                ziel[4 * x + 1] = static_cast<T>(TIFFGetG(p[x]));
                ziel[4 * x + 2] = static_cast<T>(TIFFGetB(p[x]));
                ziel[4 * x + 3] = 0;
            }
            return;
        }
        if (TIFFReadScanline(tif.t, roh.data(), y, 0) < 0)
            lesefehler(pfad, meldung.text.empty() ? "Lesefehler" : meldung.text);
        const T* p = reinterpret_cast<const T*>(roh.data());
        const T max = static_cast<T>(bits == 16 ? 65535 : 255);
        for (uint32_t x = 0; x < breite; ++x, p += proben) {
            if (grau) {
                const T g = photometrisch == PHOTOMETRIC_MINISWHITE ? static_cast<T>(max - p[0]) : p[0];
                ziel[4 * x] = ziel[4 * x + 1] = ziel[4 * x + 2] = g;
            } else {
                ziel[4 * x] = p[0];
                ziel[4 * x + 1] = p[1];
                ziel[4 * x + 2] = p[2];
            }
            ziel[4 * x + 3] = 0;
        }
    };
    auto fuelle = [&](auto muster) {
        using T = decltype(muster);
        T* basis = reinterpret_cast<T*>(bild.speicher.daten());
        if (nenner == 1) {
            for (uint32_t y = 0; y < hoehe; ++y)
                zeileHolen(y, basis + static_cast<size_t>(y) * breite * 4);
            return;
        }
        std::vector<T> zeile(static_cast<size_t>(breite) * 4);
        std::vector<uint32_t> summe(static_cast<size_t>(bild.breite) * 4);
        for (int zy = 0; zy < bild.hoehe; ++zy) {
            std::fill(summe.begin(), summe.end(), 0);
            const int zeilen = std::min<int>(nenner, static_cast<int>(hoehe) - zy * nenner);
            for (int k = 0; k < zeilen; ++k) {
                zeileHolen(static_cast<uint32_t>(zy * nenner + k), zeile.data());
                for (uint32_t x = 0; x < breite; ++x)
                    for (int c = 0; c < 3; ++c)
                        summe[4 * (x / nenner) + c] += zeile[4 * x + c];
            }
            verkleinere(summe, zeilen, nenner, static_cast<int>(breite), bild.breite,
                        basis + static_cast<size_t>(zy) * bild.breite * 4);
        }
    };
    if (bild.sechzehn)
        fuelle(uint16_t{});
    else
        fuelle(uint8_t{});
    return bild;
}

// ---------------------------------------------------------------- writers

class JpegSchreiber : public BildSchreiber {
public:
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
    ~JpegSchreiber() override
    {
        if (m_angelegt)
            jpeg_destroy_compress(&m_info);
    }
    void schreibe(const void* zeilen, size_t zeilenBytes, int anzahl) override
    {
        if (!zeilenSchreiben(static_cast<const unsigned char*>(zeilen), zeilenBytes, anzahl))
            schreibfehler(m_pfad, m_fehler.text);
    }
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
    bool anfang(int breite, int hoehe, int qualitaet, const std::vector<unsigned char>& icc)
    {
        if (setjmp(m_fehler.sprung))
            return false;
        jpeg_create_compress(&m_info);
        m_angelegt = true;
        jpeg_stdio_dest(&m_info, m_datei.f);
        m_info.image_width = static_cast<JDIMENSION>(breite);
        m_info.image_height = static_cast<JDIMENSION>(hoehe);
        m_info.input_components = m_grau ? 1 : 4;
        m_info.in_color_space = m_grau ? JCS_GRAYSCALE : JCS_EXT_RGBX;
        jpeg_set_defaults(&m_info);
        jpeg_set_quality(&m_info, qualitaet, TRUE);
        for (int k = 0; k < m_info.num_components; ++k) {
            m_info.comp_info[k].h_samp_factor = 1;
            m_info.comp_info[k].v_samp_factor = 1;
        }
        m_info.dct_method = JDCT_ISLOW;
        jpeg_start_compress(&m_info, TRUE);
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
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
        m_breite = static_cast<size_t>(breite);
        m_zeile.resize(m_breite * (grau ? 2 : 4) * (sechzehn ? 2 : 1));
    }
    void schreibe(const void* zeilen, size_t zeilenBytes, int anzahl) override
    {
        for (int k = 0; k < anzahl; ++k) {
            // the encoder may change the row it is handed, so it gets a copy
            const unsigned char* zeile = static_cast<const unsigned char*>(zeilen) + k * zeilenBytes;
            if (!m_grau)
                std::memcpy(m_zeile.data(), zeile, m_zeile.size());
            else if (m_sechzehn)
                grauKopie(reinterpret_cast<const uint16_t*>(zeile), reinterpret_cast<uint16_t*>(m_zeile.data()));
            else
                grauKopie(zeile, m_zeile.data());
            if (TIFFWriteScanline(m_tif.t, m_zeile.data(), m_naechste++, 0) < 0)
                schreibfehler(m_pfad, m_meldung.text);
        }
    }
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
    ~Vorrat()
    {
        for (const Block& b : m_bloecke)
            std::free(b.daten);
    }
    // A kept block of at least `groesse` bytes and not much more, or nullptr.
    unsigned char* nimm(size_t groesse, size_t& kapazitaet)
    {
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
        if (groesse < (size_t(4) << 20)) {
            std::free(daten);
            return;
        }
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
Vorrat& vorrat()
{
    static Vorrat v;
    return v;
}
} // namespace

GrossPuffer::GrossPuffer(size_t bytes)
{
    constexpr size_t Seite = size_t(2) << 20;
    if (bytes == 0)
        return;
    const size_t gross = (bytes + Nachlauf + Seite - 1) / Seite * Seite;
    m_daten = vorrat().nimm(gross, m_kapazitaet);
    if (!m_daten) {
        m_daten = static_cast<unsigned char*>(std::aligned_alloc(Seite, gross));
        if (!m_daten)
            throw VorlanFehler(QStringLiteral("Für das Bild reicht der Speicher nicht (%1 MB).").arg(gross >> 20));
        madvise(m_daten, gross, MADV_HUGEPAGE);
        m_kapazitaet = gross;
    }
    m_groesse = bytes;
}

GrossPuffer::~GrossPuffer()
{
    if (m_daten)
        vorrat().gib(m_daten, m_kapazitaet);
}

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

void ZeilenStand::melde(int zeilen)
{
    {
        std::lock_guard<std::mutex> sperre(m_mutex);
        m_zeilen = zeilen;
    }
    m_signal.notify_all();
}

void ZeilenStand::beende()
{
    {
        std::lock_guard<std::mutex> sperre(m_mutex);
        m_ende = true;
    }
    m_signal.notify_all();
}

bool ZeilenStand::warte(int zeilen) const
{
    std::unique_lock<std::mutex> sperre(m_mutex);
    m_signal.wait(sperre, [&] { return m_zeilen >= zeilen || m_ende; });
    return m_zeilen >= zeilen;
}

void LiesQuellbild(const std::string& pfad, Quellbild& bild, int nenner, const std::function<void()>& kopf,
                   ZeilenStand* stand)
{
    if (nenner != 1 && nenner != 2 && nenner != 4 && nenner != 8)
        lesefehler(pfad, "ungültiger Verkleinerungsfaktor");
    Datei datei;
    datei.f = std::fopen(pfad.c_str(), "rb");
    if (!datei.f)
        lesefehler(pfad, std::strerror(errno));
    unsigned char kopfBytes[4] = {};
    const size_t gelesen = std::fread(kopfBytes, 1, 4, datei.f);
    if (gelesen >= 2 && kopfBytes[0] == 0xFF && kopfBytes[1] == 0xD8) {
        struct stat info {};
        if (fstat(fileno(datei.f), &info) != 0)
            lesefehler(pfad, std::strerror(errno));
        const size_t laenge = static_cast<size_t>(info.st_size);
        GrossPuffer inhalt(laenge);
        std::rewind(datei.f);
        if (std::fread(inhalt.daten(), 1, laenge, datei.f) != laenge)
            lesefehler(pfad, std::ferror(datei.f) ? std::strerror(errno) : "die Datei ist kürzer als gemeldet");
        const std::string fehler = dekodiereJpeg(inhalt.daten(), laenge, nenner, bild, kopf, stand);
        if (!fehler.empty())
            lesefehler(pfad, fehler);
        return;
    }
    if (gelesen == 4 && ((kopfBytes[0] == 'I' && kopfBytes[1] == 'I') || (kopfBytes[0] == 'M' && kopfBytes[1] == 'M'))) {
        std::fclose(datei.f);
        datei.f = nullptr;
        bild = liesTiff(pfad, nenner);
        if (kopf)
            kopf();
        if (stand)
            stand->melde(bild.hoehe);
        return;
    }
    lesefehler(pfad, "weder JPEG noch TIFF");
}

Quellbild LiesQuellbild(const std::string& pfad, int nenner)
{
    Quellbild bild;
    LiesQuellbild(pfad, bild, nenner, {}, nullptr);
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

std::unique_ptr<BildSchreiber> OeffneSchreiber(const std::string& pfad, const RemapParameter& p, int breite, int hoehe,
                                               bool sechzehn, bool grau, const std::vector<unsigned char>& icc)
{
    if (p.format == Dateiformat::Jpeg)
        return std::make_unique<JpegSchreiber>(pfad, breite, hoehe, p.jpegQualitaet, grau, icc);
    return std::make_unique<TiffSchreiber>(pfad, breite, hoehe, sechzehn, grau, p.kompression, icc);
}

} // namespace Remap
