#include "imaging/BildDatei.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "imaging/BildSonde.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <tiffio.h>
#include <turbojpeg.h>
// The plain libjpeg interface for the check: it reports every warning by its code.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void nichtLesbar(const QString& pfad, const QString& grund)
{
    throw VorlanFehler(QStringLiteral("Die Bilddatei „%1“ kann nicht geöffnet werden: %2").arg(Anzeigepfad(pfad), grund));
}

[[noreturn]] void fehlerhaft(const QString& art, const QString& pfad, const QString& grund)
{
    throw VorlanFehler(QStringLiteral("Die %1-Datei „%2“ ist fehlerhaft: %3").arg(art, Anzeigepfad(pfad), grund));
}

// Damaged image data: the batch refuses such a photo and goes on.
[[noreturn]] void beschaedigt(const QString& art, const QString& pfad, const QString& grund)
{
    throw VorlanAblehnung(QStringLiteral("Die %1-Datei „%2“ ist fehlerhaft: %3").arg(art, Anzeigepfad(pfad), grund));
}

[[noreturn]] void nichtSchreibbar(const QString& art, const QString& pfad, const QString& grund)
{
    throw VorlanFehler(QStringLiteral("Die %1-Datei „%2“ kann nicht geschrieben werden: %3").arg(art, Anzeigepfad(pfad), grund));
}

QByteArray leseGanz(const QString& pfad)
{
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        nichtLesbar(pfad, datei.errorString());
    return datei.readAll();
}

// ---------------------------------------------------------------- JPEG

struct TjLoeser {
    void operator()(void* handle) const
    {
        if (handle)
            tjDestroy(handle);
    }
};
using TjHandle = std::unique_ptr<void, TjLoeser>;

QString tjText(void* handle)
{
    return QString::fromLocal8Bit(tjGetErrorStr2(handle));
}

// Packed 32-bit QImage pixels in memory order.
constexpr int tjPixelFormatRgb32()
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return TJPF_BGRX;
#else
    return TJPF_XRGB;
#endif
}

// ---------------------------------------------------------------- TIFF

struct TiffLoeser {
    void operator()(TIFF* tif) const
    {
        if (tif)
            TIFFClose(tif);
    }
};
using TiffHandle = std::unique_ptr<TIFF, TiffLoeser>;

struct TiffMeldungen {
    QString fehler;
};

int tiffFehlerAufnehmen(TIFF*, void* nutzer, const char* modul, const char* format, va_list argumente)
{
    auto* meldungen = static_cast<TiffMeldungen*>(nutzer);
    char puffer[512];
    std::vsnprintf(puffer, sizeof puffer, format, argumente);
    if (meldungen->fehler.isEmpty())
        meldungen->fehler = QString::fromLocal8Bit(puffer) + (modul ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(modul)) : QString());
    return 1;
}

int tiffWarnungSchlucken(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // unknown tags and the like are no reason to refuse a photo
}

// Opens with per-handle message handlers, so nothing is printed and nothing global is changed.
TiffHandle oeffneTiff(const QString& pfad, const char* modus, TiffMeldungen& meldungen)
{
    TIFFOpenOptions* optionen = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(optionen, tiffFehlerAufnehmen, &meldungen);
    TIFFOpenOptionsSetWarningHandlerExtR(optionen, tiffWarnungSchlucken, nullptr);
    TiffHandle tif(TIFFOpenExt(QFile::encodeName(pfad).constData(), modus, optionen));
    TIFFOpenOptionsFree(optionen);
    return tif;
}

QString tiffGrund(const TiffMeldungen& meldungen)
{
    return meldungen.fehler.isEmpty() ? QStringLiteral("unbekannter Fehler") : meldungen.fehler;
}

// 16-bit samples of a whole image (strips or tiles, contiguous or planar), as uint16 per sample,
// interleaved in the order of the file's samples.
std::vector<quint16> lese16BitProben(TIFF* tif, const QString& pfad, TiffMeldungen& meldungen, quint32 breite,
                                     quint32 hoehe, int proben, bool planar)
{
    std::vector<quint16> proben16(static_cast<size_t>(breite) * hoehe * proben);
    const int ebenen = planar ? proben : 1;
    const int probenJeBlock = planar ? 1 : proben;
    auto setze = [&](quint32 x, quint32 y, int ebene, const quint16* quelle) {
        quint16* ziel = proben16.data() + (static_cast<size_t>(y) * breite + x) * proben + ebene;
        if (planar)
            *ziel = *quelle;
        else
            std::memcpy(ziel, quelle, sizeof(quint16) * proben);
    };

    if (TIFFIsTiled(tif)) {
        quint32 kachelBreite = 0;
        quint32 kachelHoehe = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &kachelBreite);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &kachelHoehe);
        if (kachelBreite == 0 || kachelHoehe == 0)
            fehlerhaft(QStringLiteral("TIFF"), pfad, QStringLiteral("ungültige Kachelgröße"));
        std::vector<quint16> kachel(TIFFTileSize(tif) / sizeof(quint16) + 1);
        for (int ebene = 0; ebene < ebenen; ++ebene) {
            for (quint32 ky = 0; ky < hoehe; ky += kachelHoehe) {
                for (quint32 kx = 0; kx < breite; kx += kachelBreite) {
                    if (TIFFReadTile(tif, kachel.data(), kx, ky, 0, static_cast<uint16_t>(ebene)) < 0)
                        fehlerhaft(QStringLiteral("TIFF"), pfad, tiffGrund(meldungen));
                    for (quint32 y = ky; y < std::min(hoehe, ky + kachelHoehe); ++y)
                        for (quint32 x = kx; x < std::min(breite, kx + kachelBreite); ++x)
                            setze(x, y, ebene,
                                  kachel.data() + (static_cast<size_t>(y - ky) * kachelBreite + (x - kx)) * probenJeBlock);
                }
            }
        }
    } else {
        quint32 zeilenJeStreifen = 0;
        if (!TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &zeilenJeStreifen) || zeilenJeStreifen == 0
            || zeilenJeStreifen > hoehe)
            zeilenJeStreifen = hoehe;
        std::vector<quint16> streifen(TIFFStripSize(tif) / sizeof(quint16) + 1);
        for (int ebene = 0; ebene < ebenen; ++ebene) {
            for (quint32 sy = 0; sy < hoehe; sy += zeilenJeStreifen) {
                const tstrip_t nummer = TIFFComputeStrip(tif, sy, static_cast<uint16_t>(ebene));
                if (TIFFReadEncodedStrip(tif, nummer, streifen.data(), static_cast<tmsize_t>(-1)) < 0)
                    fehlerhaft(QStringLiteral("TIFF"), pfad, tiffGrund(meldungen));
                for (quint32 y = sy; y < std::min(hoehe, sy + zeilenJeStreifen); ++y)
                    for (quint32 x = 0; x < breite; ++x)
                        setze(x, y, ebene,
                              streifen.data() + (static_cast<size_t>(y - sy) * breite + x) * probenJeBlock);
            }
        }
    }
    return proben16;
}

QImage lese16Bit(TIFF* tif, const QString& pfad, TiffMeldungen& meldungen, quint32 breite, quint32 hoehe,
                 int proben, quint16 photometrisch, bool planar, bool assoziiertesAlpha)
{
    const bool grau = photometrisch == PHOTOMETRIC_MINISBLACK || photometrisch == PHOTOMETRIC_MINISWHITE;
    const int farben = grau ? 1 : 3;
    if (proben < farben)
        fehlerhaft(QStringLiteral("TIFF"), pfad, QStringLiteral("zu wenige Kanäle"));
    const bool alpha = proben > farben;
    const std::vector<quint16> werte = lese16BitProben(tif, pfad, meldungen, breite, hoehe, proben, planar);

    QImage bild(static_cast<int>(breite), static_cast<int>(hoehe),
                alpha ? (assoziiertesAlpha ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64)
                      : QImage::Format_RGBX64);
    if (bild.isNull())
        fehlerhaft(QStringLiteral("TIFF"), pfad, QStringLiteral("zu groß"));
    for (quint32 y = 0; y < hoehe; ++y) {
        auto* zeile = reinterpret_cast<QRgba64*>(bild.scanLine(static_cast<int>(y)));
        const quint16* q = werte.data() + static_cast<size_t>(y) * breite * proben;
        for (quint32 x = 0; x < breite; ++x, q += proben) {
            quint16 r = q[0];
            quint16 g = grau ? q[0] : q[1];
            quint16 b = grau ? q[0] : q[2];
            if (photometrisch == PHOTOMETRIC_MINISWHITE) {
                r = g = b = static_cast<quint16>(65535 - q[0]);
            }
            zeile[x] = QRgba64::fromRgba64(r, g, b, alpha ? q[farben] : 65535);
        }
    }
    return bild;
}

QImage leseUeberRgba(TIFF* tif, const QString& pfad, TiffMeldungen& meldungen, quint32 breite, quint32 hoehe,
                     bool alpha, bool grau)
{
    // libtiff fills the picture's own pixel memory, which is then reordered in place: a nona work image of a
    // 24-megapixel photo is several hundred megabytes, and a second raster would double that.
    QImage bild(static_cast<int>(breite), static_cast<int>(hoehe),
                alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (bild.isNull() || bild.bytesPerLine() != static_cast<qsizetype>(breite) * 4)
        fehlerhaft(QStringLiteral("TIFF"), pfad, QStringLiteral("zu groß"));
    auto* raster = reinterpret_cast<quint32*>(bild.bits());
    char grund[1024] = {};
    TIFFRGBAImage leser;
    if (!TIFFRGBAImageOK(tif, grund) || !TIFFRGBAImageBegin(&leser, tif, 1, grund))
        fehlerhaft(QStringLiteral("TIFF"), pfad, meldungen.fehler.isEmpty() ? QString::fromLocal8Bit(grund) : meldungen.fehler);
    // Rows in the order they are stored: the orientation tag is left to the caller, as for JPEG.
    leser.req_orientation = leser.orientation;
    const int gelesen = TIFFRGBAImageGet(&leser, raster, breite, hoehe);
    TIFFRGBAImageEnd(&leser);
    if (!gelesen)
        fehlerhaft(QStringLiteral("TIFF"), pfad, tiffGrund(meldungen));
    // The RGBA interface hands alpha out premultiplied.
    const size_t anzahl = static_cast<size_t>(breite) * hoehe;
    for (size_t i = 0; i < anzahl; ++i) {
        const quint32 p = raster[i];
        raster[i] = qRgba(static_cast<int>(TIFFGetR(p)), static_cast<int>(TIFFGetG(p)), static_cast<int>(TIFFGetB(p)),
                          alpha ? static_cast<int>(TIFFGetA(p)) : 255);
    }
    if (grau && !alpha)
        bild = bild.convertToFormat(QImage::Format_Grayscale8);
    return bild;
}

// libtiff writes through a QSaveFile: an existing photo (overwrite naming mode) is replaced only once the
// new file is complete, and the new file gets the usual permissions.
tmsize_t tiffLesen(thandle_t, void*, tmsize_t)
{
    return -1;
}

tmsize_t tiffSchreiben(thandle_t geraet, void* daten, tmsize_t laenge)
{
    return static_cast<tmsize_t>(static_cast<QIODevice*>(geraet)->write(static_cast<const char*>(daten), laenge));
}

toff_t tiffSuchen(thandle_t geraet, toff_t versatz, int woher)
{
    auto* datei = static_cast<QIODevice*>(geraet);
    qint64 ziel = static_cast<qint64>(versatz);
    if (woher == SEEK_CUR)
        ziel += datei->pos();
    else if (woher == SEEK_END)
        ziel += datei->size();
    if (ziel < 0 || !datei->seek(ziel))
        return static_cast<toff_t>(-1);
    return static_cast<toff_t>(ziel);
}

int tiffSchliessen(thandle_t)
{
    return 0; // the QSaveFile is committed by its owner
}

toff_t tiffGroesse(thandle_t geraet)
{
    return static_cast<toff_t>(static_cast<QIODevice*>(geraet)->size());
}

int tiffAbbilden(thandle_t, void**, toff_t*)
{
    return 0;
}

void tiffAbbildLoesen(thandle_t, void*, toff_t) {}

// ---------------------------------------------------------------- checks

struct JpegPruefung {
    jpeg_error_mgr basis; // first member: libjpeg hands this pointer back
    std::jmp_buf sprung;
    int schaden = 0;      // warning code that means damaged image data, 0 when none
    bool fehler = false;
    char text[JMSG_LENGTH_MAX] = {};
};

// Warnings after which the picture is not the photo any more: data missing or not decodable.
// Others (extra bytes between segments, an unknown JFIF version) leave every pixel in place.
bool istDatenschaden(int code)
{
    return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE
        || code == JWRN_ARITH_BAD_CODE || code == JWRN_MUST_RESYNC || code == JWRN_BOGUS_PROGRESSION;
}

extern "C" void jpegPruefFehler(j_common_ptr info)
{
    auto* p = reinterpret_cast<JpegPruefung*>(info->err);
    (*info->err->format_message)(info, p->text);
    p->fehler = true;
    std::longjmp(p->sprung, 1);
}

extern "C" void jpegPruefMeldung(j_common_ptr info, int stufe)
{
    if (stufe >= 0)
        return; // trace messages
    auto* p = reinterpret_cast<JpegPruefung*>(info->err);
    ++info->err->num_warnings;
    if (!istDatenschaden(info->err->msg_code))
        return;
    (*info->err->format_message)(info, p->text);
    p->schaden = info->err->msg_code;
    std::longjmp(p->sprung, 1); // the rest would only be filler
}

// The source hands libjpeg at most 256 bytes at a time. With more in its buffer libjpeg-turbo takes its fast
// Huffman path, which turns an invalid code into a zero silently; the careful path reports it.
struct KleineQuelle {
    jpeg_source_mgr basis; // first member: libjpeg hands this pointer back
    FILE* datei = nullptr;
    JOCTET puffer[256];
};

extern "C" void quelleBeginn(j_decompress_ptr) {}
extern "C" void quelleEnde(j_decompress_ptr) {}

extern "C" boolean quelleFuellen(j_decompress_ptr info)
{
    auto* q = reinterpret_cast<KleineQuelle*>(info->src);
    size_t n = std::fread(q->puffer, 1, sizeof q->puffer, q->datei);
    if (n == 0) {
        // As libjpeg's own sources do: warn, then an end marker so the decoder can finish.
        WARNMS(info, JWRN_JPEG_EOF);
        q->puffer[0] = 0xFF;
        q->puffer[1] = JPEG_EOI;
        n = 2;
    }
    q->basis.next_input_byte = q->puffer;
    q->basis.bytes_in_buffer = n;
    return TRUE;
}

extern "C" void quelleUeberspringen(j_decompress_ptr info, long anzahl)
{
    auto* q = reinterpret_cast<KleineQuelle*>(info->src);
    while (anzahl > static_cast<long>(q->basis.bytes_in_buffer)) {
        anzahl -= static_cast<long>(q->basis.bytes_in_buffer);
        quelleFuellen(info);
    }
    if (anzahl > 0) {
        q->basis.next_input_byte += anzahl;
        q->basis.bytes_in_buffer -= static_cast<size_t>(anzahl);
    }
}

// Only plain C objects live in this frame: a longjmp out of libjpeg skips no destructor.
QSize pruefeJpeg(const QString& pfad)
{
    FILE* datei = std::fopen(QFile::encodeName(pfad).constData(), "rb");
    if (!datei)
        nichtLesbar(pfad, QString::fromLocal8Bit(std::strerror(errno)));
    jpeg_decompress_struct info;
    JpegPruefung pruefung;
    KleineQuelle quelle;
    info.err = jpeg_std_error(&pruefung.basis);
    pruefung.basis.error_exit = jpegPruefFehler;
    pruefung.basis.emit_message = jpegPruefMeldung;
    QSize groesse;
    if (setjmp(pruefung.sprung) == 0) {
        jpeg_create_decompress(&info);
        quelle.datei = datei;
        quelle.basis.init_source = quelleBeginn;
        quelle.basis.fill_input_buffer = quelleFuellen;
        quelle.basis.skip_input_data = quelleUeberspringen;
        quelle.basis.resync_to_restart = jpeg_resync_to_restart;
        quelle.basis.term_source = quelleEnde;
        quelle.basis.bytes_in_buffer = 0;
        quelle.basis.next_input_byte = nullptr;
        info.src = &quelle.basis;
        jpeg_read_header(&info, TRUE);
        groesse = QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
        // 1/8 scale: every coefficient is still entropy-decoded (where damage shows), the inverse
        // transform and colour work shrink to almost nothing.
        info.scale_num = 1;
        info.scale_denom = 8;
        info.dct_method = JDCT_IFAST;
        info.do_fancy_upsampling = FALSE;
        jpeg_start_decompress(&info);
        JSAMPARRAY zeile = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                     info.output_width * info.output_components, 1);
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, zeile, 1);
        jpeg_finish_decompress(&info); // reads on to the end marker
    }
    jpeg_destroy_decompress(&info);
    std::fclose(datei);
    const QString art = QStringLiteral("JPEG");
    const QString text = QString::fromLocal8Bit(pruefung.text);
    if (pruefung.schaden == JWRN_JPEG_EOF || pruefung.schaden == JWRN_HIT_MARKER)
        beschaedigt(art, pfad, QStringLiteral("die Bilddaten brechen vorzeitig ab (%1)").arg(text));
    if (pruefung.schaden != 0)
        beschaedigt(art, pfad, QStringLiteral("die Bilddaten sind beschädigt (%1)").arg(text));
    if (pruefung.fehler)
        beschaedigt(art, pfad, QStringLiteral("die Bilddaten sind nicht lesbar (%1)").arg(text));
    return groesse;
}

QSize pruefeTiff(const QString& pfad)
{
    const QString art = QStringLiteral("TIFF");
    qint64 dateiGroesse = 0;
    {
        QFile probe(pfad);
        if (!probe.open(QIODevice::ReadOnly))
            nichtLesbar(pfad, probe.errorString());
        dateiGroesse = probe.size();
    }
    TiffMeldungen meldungen;
    TiffHandle tif = oeffneTiff(pfad, "r", meldungen);
    if (!tif)
        beschaedigt(art, pfad, tiffGrund(meldungen));
    quint32 breite = 0;
    quint32 hoehe = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &breite);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &hoehe);
    if (breite == 0 || hoehe == 0 || breite > 0x7FFFFFFF || hoehe > 0x7FFFFFFF)
        beschaedigt(art, pfad, QStringLiteral("ungültige Bildgröße %1 × %2").arg(breite).arg(hoehe));

    // Strips or tiles that reach beyond the end of the file: the file was cut short. Noticed before any
    // buffer is made, so a tiny file that claims a huge picture costs nothing.
    const bool kacheln = TIFFIsTiled(tif.get());
    const quint32 bloecke = kacheln ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
    quint64* versaetze = nullptr;
    quint64* laengen = nullptr;
    if (!TIFFGetField(tif.get(), kacheln ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &versaetze)
        || !TIFFGetField(tif.get(), kacheln ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &laengen) || !versaetze
        || !laengen || bloecke == 0)
        beschaedigt(art, pfad, QStringLiteral("die Lage der Bilddaten fehlt"));
    for (quint32 i = 0; i < bloecke; ++i) {
        if (versaetze[i] > static_cast<quint64>(dateiGroesse) || laengen[i] > static_cast<quint64>(dateiGroesse) - versaetze[i])
            beschaedigt(art, pfad, QStringLiteral("die Bilddaten brechen vorzeitig ab (Block %1 von %2 reicht über das "
                                                 "Dateiende hinaus)")
                                      .arg(i + 1)
                                      .arg(bloecke));
    }

    const tmsize_t blockGroesse = kacheln ? TIFFTileSize(tif.get()) : TIFFStripSize(tif.get());
    if (blockGroesse <= 0)
        beschaedigt(art, pfad, tiffGrund(meldungen));
    std::vector<unsigned char> puffer(static_cast<size_t>(blockGroesse));
    for (quint32 i = 0; i < bloecke; ++i) {
        const tmsize_t gelesen = kacheln ? TIFFReadEncodedTile(tif.get(), i, puffer.data(), blockGroesse)
                                         : TIFFReadEncodedStrip(tif.get(), i, puffer.data(), blockGroesse);
        if (gelesen < 0 || !meldungen.fehler.isEmpty())
            beschaedigt(art, pfad, QStringLiteral("die Bilddaten sind beschädigt (%1)").arg(tiffGrund(meldungen)));
    }
    return QSize(static_cast<int>(breite), static_cast<int>(hoehe));
}

// ---------------------------------------------------------------- unchanged image data

// A JPEG's parts that describe and hold its pixels: every segment that is no APPn or COM (frame header, tables,
// restart interval) in their order, then everything from the first scan header to the end. Empty when the
// segment chain is broken before a scan.
struct JpegBildteile {
    QByteArray segmente;
    const uchar* scan = nullptr;
    qint64 scanLaenge = 0;
};

JpegBildteile jpegBildteile(const uchar* d, qint64 n)
{
    JpegBildteile teile;
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return teile;
    qint64 i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xFF)
            return teile;
        const uchar marker = d[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA) {
            teile.scan = d + i;
            teile.scanLaenge = n - i;
            return teile;
        }
        const qint64 laenge = (qint64(d[i + 2]) << 8) | d[i + 3];
        if (laenge < 2 || i + 2 + laenge > n)
            return teile;
        const bool kopfdaten = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (!kopfdaten)
            teile.segmente.append(reinterpret_cast<const char*>(d + i), 2 + laenge);
        i += 2 + laenge;
    }
    return teile;
}

void pruefeGleicheJpegDaten(QFile& vorher, QFile& nachher)
{
    const uchar* a = vorher.map(0, vorher.size());
    const uchar* b = nachher.map(0, nachher.size());
    if (!a || !b)
        throw VorlanFehler(QStringLiteral("die Dateien lassen sich nicht lesen"));
    const JpegBildteile x = jpegBildteile(a, vorher.size());
    const JpegBildteile y = jpegBildteile(b, nachher.size());
    if (!x.scan || !y.scan)
        throw VorlanFehler(QStringLiteral("der Aufbau der JPEG-Datei ist nicht mehr lesbar"));
    if (x.segmente != y.segmente)
        throw VorlanFehler(QStringLiteral("Rahmen oder Tabellen der JPEG-Datei haben sich geändert"));
    if (x.scanLaenge != y.scanLaenge || std::memcmp(x.scan, y.scan, static_cast<size_t>(x.scanLaenge)) != 0)
        throw VorlanFehler(QStringLiteral("die komprimierten Bilddaten haben sich geändert"));
}

void pruefeGleicheTiffDaten(const QString& vorher, const QString& nachher)
{
    TiffMeldungen ma, mb;
    TiffHandle a = oeffneTiff(vorher, "r", ma);
    TiffHandle b = oeffneTiff(nachher, "r", mb);
    if (!a || !b)
        throw VorlanFehler(QStringLiteral("die TIFF-Datei lässt sich nicht mehr öffnen (%1)").arg(tiffGrund(a ? mb : ma)));
    // The tags that say how the data are to be read, then the data block by block as stored.
    for (const ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP, TIFFTAG_TILEWIDTH,
                             TIFFTAG_TILELENGTH}) {
        quint32 x = 0, y = 0;
        TIFFGetField(a.get(), tag, &x);
        TIFFGetField(b.get(), tag, &y);
        if (x != y)
            throw VorlanFehler(QStringLiteral("die Angabe %1 der TIFF-Datei hat sich geändert").arg(tag));
    }
    for (const ttag_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_COMPRESSION, TIFFTAG_PHOTOMETRIC,
                             TIFFTAG_PLANARCONFIG, TIFFTAG_PREDICTOR, TIFFTAG_SAMPLEFORMAT, TIFFTAG_FILLORDER}) {
        quint16 x = 0, y = 0;
        TIFFGetFieldDefaulted(a.get(), tag, &x);
        TIFFGetFieldDefaulted(b.get(), tag, &y);
        if (x != y)
            throw VorlanFehler(QStringLiteral("die Angabe %1 der TIFF-Datei hat sich geändert").arg(tag));
    }
    const bool kacheln = TIFFIsTiled(a.get());
    if (kacheln != static_cast<bool>(TIFFIsTiled(b.get())))
        throw VorlanFehler(QStringLiteral("die Aufteilung der TIFF-Bilddaten hat sich geändert"));
    const quint32 bloecke = kacheln ? TIFFNumberOfTiles(a.get()) : TIFFNumberOfStrips(a.get());
    if (bloecke != (kacheln ? TIFFNumberOfTiles(b.get()) : TIFFNumberOfStrips(b.get())))
        throw VorlanFehler(QStringLiteral("die Aufteilung der TIFF-Bilddaten hat sich geändert"));
    quint64* la = nullptr;
    quint64* lb = nullptr;
    const ttag_t laengenTag = kacheln ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
    if (!TIFFGetField(a.get(), laengenTag, &la) || !TIFFGetField(b.get(), laengenTag, &lb) || !la || !lb)
        throw VorlanFehler(QStringLiteral("die Lage der TIFF-Bilddaten fehlt"));
    std::vector<unsigned char> x, y;
    for (quint32 i = 0; i < bloecke; ++i) {
        if (la[i] != lb[i] || la[i] > quint64(std::numeric_limits<tmsize_t>::max()))
            throw VorlanFehler(QStringLiteral("Block %1 der TIFF-Bilddaten hat sich geändert").arg(i + 1));
        x.resize(la[i]);
        y.resize(lb[i]);
        const tmsize_t n = static_cast<tmsize_t>(la[i]);
        const tmsize_t ga = kacheln ? TIFFReadRawTile(a.get(), i, x.data(), n) : TIFFReadRawStrip(a.get(), i, x.data(), n);
        const tmsize_t gb = kacheln ? TIFFReadRawTile(b.get(), i, y.data(), n) : TIFFReadRawStrip(b.get(), i, y.data(), n);
        if (ga != n || gb != n || x != y)
            throw VorlanFehler(QStringLiteral("Block %1 der TIFF-Bilddaten hat sich geändert").arg(i + 1));
    }
}

} // namespace

QSize PruefeBilddaten(const QString& pfad)
{
    if (IstJpegEndung(pfad))
        return pruefeJpeg(pfad);
    if (IstTiffEndung(pfad))
        return pruefeTiff(pfad);
    throw VorlanFehler(QStringLiteral("Das Dateiformat von „%1“ wird nicht unterstützt (nur JPEG und TIFF).")
                           .arg(Anzeigepfad(pfad)));
}

void PruefeBildart(const QString& pfad, bool eingebauterRemapper)
{
    if (IstJpegEndung(pfad)) {
        const BildAufbau aufbau = LeseBildAufbau(pfad);
        if (aufbau.gelesen && aufbau.werteJePixel == 4)
            throw VorlanAblehnung(QStringLiteral("Das Foto „%1“ ist ein CMYK-JPEG (Druckfarben); entfischt werden nur "
                                                 "RGB- und Graustufen-JPEGs.")
                                      .arg(Anzeigepfad(pfad)));
        return;
    }
    if (!IstTiffEndung(pfad) || !eingebauterRemapper)
        return;
    TiffMeldungen meldungen;
    TiffHandle tif = oeffneTiff(pfad, "r", meldungen);
    if (!tif)
        return; // the check of the image data names what is wrong
    quint16 bits = 1;
    quint16 proben = 1;
    quint16 photometrisch = PHOTOMETRIC_MINISBLACK;
    quint16 probenformat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &proben);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometrisch);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &probenformat);
    // The built-in remapper takes grey and RGB with 8 or 16 bits of unsigned integers as they are, and
    // everything else that libtiff's RGBA reader hands over (palette, 1 to 4 bits, YCbCr, CMYK and the like).
    const bool ganzzahlig = probenformat == SAMPLEFORMAT_UINT || probenformat == SAMPLEFORMAT_VOID;
    const bool grauOderRgb = photometrisch == PHOTOMETRIC_MINISBLACK || photometrisch == PHOTOMETRIC_MINISWHITE
                             || photometrisch == PHOTOMETRIC_RGB;
    char grund[1024] = {};
    if (ganzzahlig && (((bits == 8 || bits == 16) && grauOderRgb) || TIFFRGBAImageOK(tif.get(), grund)))
        return;
    if (!ganzzahlig || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
        const QString art = probenformat == SAMPLEFORMAT_IEEEFP ? QStringLiteral("Gleitkommawerte")
                            : probenformat == SAMPLEFORMAT_INT  ? QStringLiteral("vorzeichenbehaftete Werte")
                                                                : QStringLiteral("Werte");
        throw VorlanAblehnung(QStringLiteral("Das TIFF-Foto „%1“ hat %2 mit %3 Bit; der eingebaute Remapper liest "
                                             "nur ganze Zahlen mit 8 oder 16 Bit je Wert. Mit Hugins nona im Profil "
                                             "lässt es sich entfischen.")
                                  .arg(Anzeigepfad(pfad), art)
                                  .arg(bits));
    }
    throw VorlanAblehnung(QStringLiteral("Das TIFF-Foto „%1“ lässt sich mit dem eingebauten Remapper nicht lesen (%2).")
                              .arg(Anzeigepfad(pfad), QString::fromLocal8Bit(grund)));
}

QImage LadeJpeg(const QString& pfad, int nenner, bool schnell)
{
    if (nenner != 1 && nenner != 2 && nenner != 4 && nenner != 8)
        throw VorlanFehler(QStringLiteral("Ungültiger Verkleinerungsfaktor 1/%1 für „%2“").arg(nenner).arg(Anzeigepfad(pfad)));
    const QByteArray daten = leseGanz(pfad);
    const QString art = QStringLiteral("JPEG");
    TjHandle handle(tjInitDecompress());
    if (!handle)
        fehlerhaft(art, pfad, tjText(nullptr));

    int breite = 0;
    int hoehe = 0;
    int unterabtastung = 0;
    int farbraum = 0;
    const auto* quelle = reinterpret_cast<const unsigned char*>(daten.constData());
    if (tjDecompressHeader3(handle.get(), quelle, static_cast<unsigned long>(daten.size()), &breite, &hoehe,
                            &unterabtastung, &farbraum)
        != 0)
        fehlerhaft(art, pfad, tjText(handle.get()));

    const tjscalingfactor faktor{1, nenner};
    const int zielBreite = TJSCALED(breite, faktor);
    const int zielHoehe = TJSCALED(hoehe, faktor);
    const bool grau = farbraum == TJCS_GRAY;
    const bool cmyk = farbraum == TJCS_CMYK || farbraum == TJCS_YCCK;

    QImage bild(zielBreite, zielHoehe, grau ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (bild.isNull())
        fehlerhaft(art, pfad, QStringLiteral("zu groß"));
    // EXIF orientation is deliberately not applied: the caller turns by the orientation value itself.
    const int flags = schnell ? (TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE) : TJFLAG_ACCURATEDCT;
    const int format = grau ? TJPF_GRAY : (cmyk ? TJPF_CMYK : tjPixelFormatRgb32());
    const int ergebnis = tjDecompress2(handle.get(), quelle, static_cast<unsigned long>(daten.size()), bild.bits(),
                                       zielBreite, static_cast<int>(bild.bytesPerLine()), zielHoehe, format, flags);
    if (ergebnis != 0) {
        // Warnings (stray bytes between segments and the like) still give a whole picture; a file that ends
        // inside the image data does not, so it is refused rather than shown half grey.
        const QString text = tjText(handle.get());
        if (tjGetErrorCode(handle.get()) != TJERR_WARNING || text.contains(QLatin1String("Premature end")))
            fehlerhaft(art, pfad, text);
    }
    if (cmyk) {
        // Adobe stores CMYK inverted; this is the common way viewers show such files.
        for (int y = 0; y < zielHoehe; ++y) {
            auto* zeile = reinterpret_cast<QRgb*>(bild.scanLine(y));
            const auto* q = reinterpret_cast<const uchar*>(zeile);
            for (int x = 0; x < zielBreite; ++x) {
                const int c = q[4 * x], m = q[4 * x + 1], g = q[4 * x + 2], k = q[4 * x + 3];
                zeile[x] = qRgb(c * k / 255, m * k / 255, g * k / 255);
            }
        }
    }
    return bild;
}

QImage LadeTiff(const QString& pfad)
{
    const QFileInfo info(pfad);
    if (!info.exists())
        nichtLesbar(pfad, QStringLiteral("Die Datei existiert nicht."));
    {
        QFile probe(pfad);
        if (!probe.open(QIODevice::ReadOnly))
            nichtLesbar(pfad, probe.errorString());
    }
    TiffMeldungen meldungen;
    TiffHandle tif = oeffneTiff(pfad, "r", meldungen);
    const QString art = QStringLiteral("TIFF");
    if (!tif)
        fehlerhaft(art, pfad, tiffGrund(meldungen));

    quint32 breite = 0;
    quint32 hoehe = 0;
    quint16 bits = 1;
    quint16 proben = 1;
    quint16 photometrisch = PHOTOMETRIC_MINISBLACK;
    quint16 anordnung = PLANARCONFIG_CONTIG;
    quint16 probenformat = SAMPLEFORMAT_UINT;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &breite);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &hoehe);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &proben);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometrisch);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &anordnung);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &probenformat);
    quint16 extraAnzahl = 0;
    quint16* extraArten = nullptr;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extraAnzahl, &extraArten);
    const bool assoziiert = extraAnzahl > 0 && extraArten && extraArten[0] == EXTRASAMPLE_ASSOCALPHA;

    if (breite == 0 || hoehe == 0 || static_cast<quint64>(breite) * hoehe > (quint64(1) << 28))
        fehlerhaft(art, pfad, QStringLiteral("ungültige Bildgröße %1 × %2").arg(breite).arg(hoehe));

    const bool grau = photometrisch == PHOTOMETRIC_MINISBLACK || photometrisch == PHOTOMETRIC_MINISWHITE;
    const int farben = grau ? 1 : 3;
    if (bits == 16 && probenformat == SAMPLEFORMAT_UINT
        && (grau || photometrisch == PHOTOMETRIC_RGB) && proben >= farben && proben <= farben + 1)
        return lese16Bit(tif.get(), pfad, meldungen, breite, hoehe, proben, photometrisch,
                         anordnung == PLANARCONFIG_SEPARATE, assoziiert);
    const bool alpha = extraAnzahl > 0 && proben > farben;
    return leseUeberRgba(tif.get(), pfad, meldungen, breite, hoehe, alpha, grau);
}

QImage LadeBild(const QString& pfad)
{
    if (IstJpegEndung(pfad))
        return LadeJpeg(pfad);
    if (IstTiffEndung(pfad))
        return LadeTiff(pfad);
    throw VorlanFehler(QStringLiteral("Das Dateiformat von „%1“ wird nicht unterstützt (nur JPEG und TIFF).")
                           .arg(Anzeigepfad(pfad)));
}

void SpeichereJpeg(const QImage& bild, const QString& pfad, int qualitaet)
{
    const QString art = QStringLiteral("JPEG");
    if (qualitaet < 1 || qualitaet > 100)
        nichtSchreibbar(art, pfad, QStringLiteral("ungültige Qualität %1 (erlaubt 1 bis 100)").arg(qualitaet));
    if (bild.isNull())
        nichtSchreibbar(art, pfad, QStringLiteral("kein Bild"));

    const bool grau = bild.format() == QImage::Format_Grayscale8 || bild.format() == QImage::Format_Grayscale16;
    const QImage quelle = bild.convertToFormat(grau ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    TjHandle handle(tjInitCompress());
    if (!handle)
        nichtSchreibbar(art, pfad, tjText(nullptr));
    unsigned char* puffer = nullptr;
    unsigned long groesse = 0;
    // High qualities keep the full colour resolution; below that the usual 4:2:0.
    const int abtastung = grau ? TJSAMP_GRAY : (qualitaet >= 90 ? TJSAMP_444 : TJSAMP_420);
    const int ergebnis = tjCompress2(handle.get(), quelle.constBits(), quelle.width(),
                                     static_cast<int>(quelle.bytesPerLine()), quelle.height(),
                                     grau ? TJPF_GRAY : TJPF_RGB, &puffer, &groesse, abtastung, qualitaet,
                                     TJFLAG_ACCURATEDCT);
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> pufferHalter(puffer, tjFree);
    if (ergebnis != 0)
        nichtSchreibbar(art, pfad, tjText(handle.get()));

    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly))
        nichtSchreibbar(art, pfad, datei.errorString());
    if (datei.write(reinterpret_cast<const char*>(puffer), static_cast<qint64>(groesse)) != static_cast<qint64>(groesse)
        || !datei.commit())
        nichtSchreibbar(art, pfad, datei.errorString());
}

void SpeichereTiff(const QImage& bild, const QString& pfad, const QString& kompression)
{
    const QString art = QStringLiteral("TIFF");
    quint16 verfahren = COMPRESSION_NONE;
    if (kompression == QLatin1String("LZW"))
        verfahren = COMPRESSION_LZW;
    else if (kompression == QLatin1String("DEFLATE"))
        verfahren = COMPRESSION_ADOBE_DEFLATE;
    else if (kompression != QLatin1String("NONE"))
        nichtSchreibbar(art, pfad, QStringLiteral("unbekannte TIFF-Kompression „%1“").arg(kompression));
    if (bild.isNull())
        nichtSchreibbar(art, pfad, QStringLiteral("kein Bild"));

    // The sample depth follows the image: 64-bit and 16-bit grey formats are written with 16 bits.
    const bool sechzehn = bild.depth() == 64 || bild.format() == QImage::Format_Grayscale16;
    const bool grau = bild.format() == QImage::Format_Grayscale8 || bild.format() == QImage::Format_Grayscale16;
    const bool alpha = !grau && bild.hasAlphaChannel();
    QImage quelle;
    if (grau)
        quelle = bild;
    else if (sechzehn)
        quelle = bild.convertToFormat(alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    else
        quelle = bild.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int proben = grau ? 1 : (alpha ? 4 : 3);
    const int bits = sechzehn ? 16 : 8;

    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly))
        nichtSchreibbar(art, pfad, datei.errorString());
    {
        TiffMeldungen meldungen;
        TIFFOpenOptions* optionen = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(optionen, tiffFehlerAufnehmen, &meldungen);
        TIFFOpenOptionsSetWarningHandlerExtR(optionen, tiffWarnungSchlucken, nullptr);
        TiffHandle tif(TIFFClientOpenExt(QFile::encodeName(pfad).constData(), "w", &datei, tiffLesen, tiffSchreiben,
                                         tiffSuchen, tiffSchliessen, tiffGroesse, tiffAbbilden, tiffAbbildLoesen,
                                         optionen));
        TIFFOpenOptionsFree(optionen);
        if (!tif)
            nichtSchreibbar(art, pfad, tiffGrund(meldungen));
        TIFF* t = tif.get();
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<quint32>(quelle.width()));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<quint32>(quelle.height()));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<quint16>(bits));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<quint16>(proben));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<quint16>(grau ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<quint16>(PLANARCONFIG_CONTIG));
        TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<quint16>(ORIENTATION_TOPLEFT));
        TIFFSetField(t, TIFFTAG_COMPRESSION, verfahren);
        if (verfahren != COMPRESSION_NONE)
            TIFFSetField(t, TIFFTAG_PREDICTOR, static_cast<quint16>(PREDICTOR_HORIZONTAL));
        if (alpha) {
            const quint16 extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<quint16>(1), &extra);
        }
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));

        // The predictor works in place on the row it is given, so every row goes through a scratch copy
        // and the caller's image (possibly shared with `bild`) stays untouched.
        const size_t zeilenBytes = static_cast<size_t>(quelle.width()) * proben * (bits / 8);
        std::vector<uchar> zeile(zeilenBytes);
        for (int y = 0; y < quelle.height(); ++y) {
            if (sechzehn && !grau) {
                // QImage's 64-bit pixels carry four 16-bit channels; RGB without alpha drops the fourth.
                const auto* p = reinterpret_cast<const QRgba64*>(quelle.constScanLine(y));
                auto* z = reinterpret_cast<quint16*>(zeile.data());
                for (int x = 0; x < quelle.width(); ++x, z += proben) {
                    z[0] = p[x].red();
                    z[1] = p[x].green();
                    z[2] = p[x].blue();
                    if (alpha)
                        z[3] = p[x].alpha();
                }
            } else {
                std::memcpy(zeile.data(), quelle.constScanLine(y), zeilenBytes);
            }
            if (TIFFWriteScanline(t, zeile.data(), static_cast<quint32>(y), 0) < 0)
                nichtSchreibbar(art, pfad, tiffGrund(meldungen));
        }
        if (!TIFFWriteDirectory(t))
            nichtSchreibbar(art, pfad, tiffGrund(meldungen));
        TIFFClose(tif.release());
        if (!meldungen.fehler.isEmpty())
            nichtSchreibbar(art, pfad, meldungen.fehler);
    }
    if (!datei.commit())
        nichtSchreibbar(art, pfad, datei.errorString());
}

void PruefeGleicheBilddaten(const QString& vorher, const QString& nachher)
{
    QFile a(vorher);
    QFile b(nachher);
    if (!a.open(QIODevice::ReadOnly))
        nichtLesbar(vorher, a.errorString());
    if (!b.open(QIODevice::ReadOnly))
        nichtLesbar(nachher, b.errorString());
    // Told apart by content: ExifTool's backup has no image extension.
    const QByteArray kopf = a.peek(4);
    if (kopf.startsWith("\xFF\xD8")) {
        pruefeGleicheJpegDaten(a, b);
        return;
    }
    if (kopf.startsWith("II") || kopf.startsWith("MM")) {
        a.close();
        b.close();
        pruefeGleicheTiffDaten(vorher, nachher);
        return;
    }
    throw VorlanFehler(QStringLiteral("„%1“ ist weder JPEG noch TIFF").arg(Anzeigepfad(vorher)));
}
