/*
 * Reads, checks, writes and fingerprints JPEG and TIFF photos using Kodek's decoder and encoder
 * and libtiff. The checks decode all image data without keeping pixels, and they throw
 * VorlanAblehnung for damaged data so that a batch can skip the photo; unreadable files and bad
 * arguments throw VorlanFehler. Pictures are decoded straight into QImage memory through a
 * callback that receives the header and hands back where the rows go. Writers encode into the work
 * file of an Ablage in Ersetzen mode and only then move it over the target. A print is taken with
 * LiesBilddatenabdruck before a tool rewrites headers, and PruefeBilddatenabdruck compares it
 * field by field afterwards.
 */
#include "imaging/BildDatei.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "imaging/Ablage.h"
#include "imaging/BildSonde.h"
#include "imaging/Kodek.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Each of these helpers throws and never returns, so a caller such as inhalt needs no return
// statement after calling one. Only beschaedigt throws VorlanAblehnung; the others throw
// VorlanFehler.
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

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Paths reach the C libraries in the local file-name encoding that QFile uses, so names outside
// ASCII arrive as the file system stores them.
std::string dateiname(const QString& pfad)
{
    return QFile::encodeName(pfad).toStdString();
}

QString tiffGrund(const Kodek::TiffMeldung& meldung)
{
    return q(Kodek::TiffGrund(meldung, "unbekannter Fehler"));
}

// Reads the whole file into one buffer for the JPEG decoder. A Kodek::Grund raised while reading
// becomes a VorlanFehler that names the path.
GrossPuffer inhalt(const QString& pfad)
{
    try {
        return Kodek::DateiInhalt(dateiname(pfad));
    } catch (const Kodek::Grund& grund) {
        nichtLesbar(pfad, q(grund.text));
    }
}

// ---------------------------------------------------------------- checks

QSize pruefeJpeg(const QString& pfad)
{
    // The file is read whole before decoding, so a missing or unreadable file is a VorlanFehler,
    // while damaged content found below becomes a VorlanAblehnung.
    const GrossPuffer daten = inhalt(pfad);
    // 1/8 scale: every coefficient is still entropy-decoded (where damage shows), the inverse transform and colour
    // work shrink to almost nothing; every code is checked, and no row is kept.
    Kodek::JpegWahl wahl;
    wahl.nenner = 8;
    wahl.schnell = true;
    wahl.sorgfaeltig = true;
    wahl.ausgabe = Kodek::JpegAusgabe::Beliebig;
    std::vector<unsigned char> zeile;
    const Kodek::JpegErgebnis ergebnis = Kodek::DekodiereJpeg(
        dateiname(pfad), daten.daten(), daten.groesse(), wahl,
        [&](const Kodek::JpegKopf& kopf) {
            // Called once the header is known. The step of zero sends every decoded row into this
            // single buffer of breite × proben bytes, so memory stays at one row whatever the
            // height.
            zeile.resize(static_cast<size_t>(kopf.breite) * kopf.proben);
            return std::make_pair(zeile.data(), size_t(0));
        },
        nullptr);
    if (ergebnis.ausgang != Kodek::JpegAusgang::Gut)
        beschaedigt(QStringLiteral("JPEG"), pfad, q(Kodek::JpegGrund(ergebnis, "die Bilddaten sind nicht lesbar")));
    return QSize(ergebnis.breite, ergebnis.hoehe);
}

QSize pruefeTiff(const QString& pfad)
{
    const QString art = QStringLiteral("TIFF");
    // Opening with QFile first gives the system's reason when the file cannot be opened, and it
    // gives the real file size that the block bounds below are checked against.
    qint64 dateiGroesse = 0;
    {
        QFile probe(pfad);
        if (!probe.open(QIODevice::ReadOnly))
            nichtLesbar(pfad, probe.errorString());
        dateiGroesse = probe.size();
    }
    Kodek::TiffMeldung meldungen;
    Kodek::TiffZu tif{Kodek::OeffneTiff(dateiname(pfad), "r", meldungen)};
    if (!tif.t)
        beschaedigt(art, pfad, tiffGrund(meldungen));
    quint32 breite = 0;
    quint32 hoehe = 0;
    TIFFGetField(tif.t, TIFFTAG_IMAGEWIDTH, &breite);
    TIFFGetField(tif.t, TIFFTAG_IMAGELENGTH, &hoehe);
    // Both values start at 0, so a missing size tag is refused here too. Anything above 0x7FFFFFFF
    // would not fit the int fields of QSize.
    if (breite == 0 || hoehe == 0 || breite > 0x7FFFFFFF || hoehe > 0x7FFFFFFF)
        beschaedigt(art, pfad, QStringLiteral("ungültige Bildgröße %1 × %2").arg(breite).arg(hoehe));

    // Strips or tiles that reach beyond the end of the file: the file was cut short. Noticed before any
    // buffer is made, so a tiny file that claims a huge picture costs nothing.
    const bool kacheln = TIFFIsTiled(tif.t);
    const quint32 bloecke = kacheln ? TIFFNumberOfTiles(tif.t) : TIFFNumberOfStrips(tif.t);
    quint64* versaetze = nullptr;
    quint64* laengen = nullptr;
    if (!TIFFGetField(tif.t, kacheln ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &versaetze)
        || !TIFFGetField(tif.t, kacheln ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &laengen) || !versaetze
        || !laengen || bloecke == 0)
        beschaedigt(art, pfad, QStringLiteral("die Lage der Bilddaten fehlt"));
    for (quint32 i = 0; i < bloecke; ++i) {
        // Written as a subtraction so that offset plus length cannot overflow. With a 1000-byte
        // file, a block at offset 900 may hold at most 100 bytes, so a length of 200 fails. An
        // offset of 1200 fails on the first test, before the subtraction could wrap.
        if (versaetze[i] > static_cast<quint64>(dateiGroesse) || laengen[i] > static_cast<quint64>(dateiGroesse) - versaetze[i])
            beschaedigt(art, pfad, QStringLiteral("die Bilddaten brechen vorzeitig ab (Block %1 von %2 reicht über das "
                                                 "Dateiende hinaus)")
                                      .arg(i + 1)
                                      .arg(bloecke));
    }

    // One buffer of the decoded block size is reused for every block. A size of 0 or less means
    // libtiff could not work the size out, and its collected messages give the reason.
    const tmsize_t blockGroesse = kacheln ? TIFFTileSize(tif.t) : TIFFStripSize(tif.t);
    if (blockGroesse <= 0)
        beschaedigt(art, pfad, tiffGrund(meldungen));
    std::vector<unsigned char> puffer(static_cast<size_t>(blockGroesse));
    for (quint32 i = 0; i < bloecke; ++i) {
        const tmsize_t gelesen = kacheln ? TIFFReadEncodedTile(tif.t, i, puffer.data(), blockGroesse)
                                         : TIFFReadEncodedStrip(tif.t, i, puffer.data(), blockGroesse);
        // A block also counts as damaged when libtiff left any message in meldungen while
        // decoding, not only when it returns a negative count.
        if (gelesen < 0 || !meldungen.text.empty())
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

// Walks the marker segments that follow the SOI marker FF D8. Each segment is FF, a marker byte,
// and a big-endian length that counts itself but not the two marker bytes. For FF DB 00 43 the
// length is 0x43 = 67 and the walk moves 69 bytes on. A stray non-FF byte, a length under 2, or a
// length past the end stops the walk with scan left null.
JpegBildteile jpegBildteile(const uchar* d, qint64 n)
{
    JpegBildteile teile;
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return teile;
    qint64 i = 2;
    // Four bytes must remain to read a marker and its length. Data that end before a scan is found
    // return with no scan, which callers treat as a broken structure.
    while (i + 4 <= n) {
        if (d[i] != 0xFF)
            return teile;
        const uchar marker = d[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // The first start-of-scan marker ends the walk. The scan header, the entropy data, any
        // later scans and the end marker all belong to the one block that is hashed, so a change
        // anywhere after it shows.
        if (marker == 0xDA) {
            teile.scan = d + i;
            teile.scanLaenge = n - i;
            return teile;
        }
        const qint64 laenge = (qint64(d[i + 2]) << 8) | d[i + 3];
        if (laenge < 2 || i + 2 + laenge > n)
            return teile;
        const bool kopfdaten = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        // Only APPn (E0 to EF) and COM (FE) segments are left out, so rewriting them leaves the
        // print unchanged. Every other segment is kept with its marker and length bytes, so any
        // change, reordering or removal of such a segment changes the digest.
        if (!kopfdaten)
            teile.segmente.append(reinterpret_cast<const char*>(d + i), 2 + laenge);
        i += 2 + laenge;
    }
    return teile;
}

// Fast on a plain CPU (about 0.7 GB/s), and no accidental change slips through it.
constexpr QCryptographicHash::Algorithm AbdruckVerfahren = QCryptographicHash::Blake2b_256;

// Both prints are hashed the same way, so only whether two results are equal matters, never their
// value.
QByteArray abdruckVon(const void* daten, qint64 laenge)
{
    QCryptographicHash hash(AbdruckVerfahren);
    hash.addData(QByteArrayView(static_cast<const char*>(daten), laenge));
    return hash.result();
}

// The layout tags that say how a TIFF's stored blocks are to be read, in this order in Bilddatenabdruck::angaben.
const ttag_t TiffAngaben32[] = {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP, TIFFTAG_TILEWIDTH,
                                TIFFTAG_TILELENGTH};
// The layout tags are split into two tables because the first is read as 32-bit values and this
// one as 16-bit values. Indexes into angaben run through the first table and then this one, which
// PruefeBilddatenabdruck uses to name a changed tag.
const ttag_t TiffAngaben16[] = {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_COMPRESSION, TIFFTAG_PHOTOMETRIC,
                                TIFFTAG_PLANARCONFIG, TIFFTAG_PREDICTOR, TIFFTAG_SAMPLEFORMAT, TIFFTAG_FILLORDER};

// Maps the file instead of copying it, so hashing a large scan needs no second buffer. The map
// stays valid while datei is open, which lasts until both digests are made.
void jpegAbdruck(const QString& pfad, Bilddatenabdruck& abdruck)
{
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        throw VorlanFehler(QStringLiteral("die Datei lässt sich nicht öffnen (%1)").arg(datei.errorString()));
    // An empty file is not mapped and fails as unreadable.
    const uchar* d = datei.size() > 0 ? datei.map(0, datei.size()) : nullptr;
    if (!d)
        throw VorlanFehler(QStringLiteral("die Datei lässt sich nicht lesen"));
    const JpegBildteile teile = jpegBildteile(d, datei.size());
    if (!teile.scan)
        throw VorlanFehler(QStringLiteral("der Aufbau der JPEG-Datei ist nicht lesbar"));
    abdruck.rahmen = abdruckVon(teile.segmente.constData(), teile.segmente.size());
    // Everything from the first scan to the end of the file is a single block, and its byte count
    // is the single length.
    abdruck.bloecke = {abdruckVon(teile.scan, teile.scanLaenge)};
    abdruck.laengen = {static_cast<quint64>(teile.scanLaenge)};
}

// Reads the directory libtiff opens at. It records the layout tags and the raw, still compressed
// bytes of each strip or tile, so no pixel is decoded.
void tiffAbdruck(const QString& pfad, Bilddatenabdruck& abdruck)
{
    Kodek::TiffMeldung meldung;
    Kodek::TiffZu tif{Kodek::OeffneTiff(dateiname(pfad), "r", meldung)};
    if (!tif.t)
        throw VorlanFehler(QStringLiteral("die TIFF-Datei lässt sich nicht öffnen (%1)").arg(tiffGrund(meldung)));
    for (const ttag_t tag : TiffAngaben32) {
        quint32 wert = 0;
        // An absent 32-bit tag leaves 0 here. The 16-bit tags below take libtiff's default, so a
        // tag written out with its default value compares equal to a missing one.
        TIFFGetField(tif.t, tag, &wert);
        abdruck.angaben.append(wert);
    }
    for (const ttag_t tag : TiffAngaben16) {
        quint16 wert = 0;
        TIFFGetFieldDefaulted(tif.t, tag, &wert);
        abdruck.angaben.append(wert);
    }
    abdruck.kacheln = TIFFIsTiled(tif.t);
    const quint32 bloecke = abdruck.kacheln ? TIFFNumberOfTiles(tif.t) : TIFFNumberOfStrips(tif.t);
    quint64* laengen = nullptr;
    if (!TIFFGetField(tif.t, abdruck.kacheln ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &laengen) || !laengen)
        throw VorlanFehler(QStringLiteral("die Lage der TIFF-Bilddaten fehlt"));
    std::vector<unsigned char> puffer;
    for (quint32 i = 0; i < bloecke; ++i) {
        // A stored length too large for tmsize_t could not be passed to libtiff's raw read, so it
        // fails here instead of being cut short by the cast.
        if (laengen[i] > quint64(std::numeric_limits<tmsize_t>::max()))
            throw VorlanFehler(QStringLiteral("Block %1 der TIFF-Bilddaten ist nicht lesbar").arg(i + 1));
        // The buffer is resized to each block's stored length in turn and reused.
        puffer.resize(laengen[i]);
        const tmsize_t n = static_cast<tmsize_t>(laengen[i]);
        const tmsize_t gelesen = abdruck.kacheln ? TIFFReadRawTile(tif.t, i, puffer.data(), n)
                                                 : TIFFReadRawStrip(tif.t, i, puffer.data(), n);
        // A block that cannot be read whole (the file was cut short) still gets a print: of what was read, with
        // the length it claims, so that it differs from the whole block.
        abdruck.laengen.append(gelesen == n ? laengen[i] : ~quint64(0));
        // A failed read returns a negative count, which is clamped to 0 so the digest covers no
        // bytes. The all-ones length recorded above already marks the block as different.
        abdruck.bloecke.append(abdruckVon(puffer.data(), std::max<tmsize_t>(gelesen, 0)));
    }
}

} // namespace

// Chooses the check by file extension only, not by content. Any other extension is a VorlanFehler,
// not a refusal.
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
        // For JPEG only the header is read. Four values per pixel is refused; a header that could
        // not be read passes here, leaving the error to the image data check.
        const BildAufbau aufbau = LiesBildAufbau(pfad);
        if (aufbau.gelesen && aufbau.werteJePixel == 4)
            throw VorlanAblehnung(QStringLiteral("Das Foto „%1“ ist ein CMYK-JPEG (Druckfarben); entfischt werden nur "
                                                 "RGB- und Graustufen-JPEGs.")
                                      .arg(Anzeigepfad(pfad)));
        return;
    }
    // TIFFs are checked only for the built-in remapper; with nona every TIFF passes here.
    if (!IstTiffEndung(pfad) || !eingebauterRemapper)
        return;
    Kodek::TiffMeldung meldungen;
    Kodek::TiffZu tif{Kodek::OeffneTiff(dateiname(pfad), "r", meldungen)};
    if (!tif.t)
        return; // the check of the image data names what is wrong
    // Start values stand for missing tags. Photometric is read with plain TIFFGetField, so a file
    // without that tag counts as min-is-black.
    quint16 bits = 1;
    quint16 proben = 1;
    quint16 photometrisch = PHOTOMETRIC_MINISBLACK;
    quint16 probenformat = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_SAMPLESPERPIXEL, &proben);
    TIFFGetField(tif.t, TIFFTAG_PHOTOMETRIC, &photometrisch);
    TIFFGetFieldDefaulted(tif.t, TIFFTAG_SAMPLEFORMAT, &probenformat);
    // The built-in remapper takes grey and RGB with 8 or 16 bits of unsigned integers as they are, and
    // everything else that libtiff's RGBA reader hands over (palette, 1 to 4 bits, YCbCr, CMYK and the like).
    const bool ganzzahlig = probenformat == SAMPLEFORMAT_UINT || probenformat == SAMPLEFORMAT_VOID;
    const bool grauOderRgb = photometrisch == PHOTOMETRIC_MINISBLACK || photometrisch == PHOTOMETRIC_MINISWHITE
                             || photometrisch == PHOTOMETRIC_RGB;
    char grund[1024] = {};
    // Formats that are read as they are pass first. Otherwise TIFFRGBAImageOK decides, and on
    // refusal it writes its reason into grund. For example, 16-bit RGB passes at once, 4-bit
    // palette passes through libtiff's check, and 32-bit float fails both.
    if (ganzzahlig && (((bits == 8 || bits == 16) && grauOderRgb) || TIFFRGBAImageOK(tif.t, grund)))
        return;
    // Samples that are not unsigned integers, or depths other than 1, 2, 4, 8 and 16, get a
    // message pointing to nona. For example, 32-bit float reads "Gleitkommawerte mit 32 Bit".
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
    // Reached only by unsigned data of a listed depth that libtiff's RGBA reader turned down, so
    // grund holds that reader's reason.
    throw VorlanAblehnung(QStringLiteral("Das TIFF-Foto „%1“ lässt sich mit dem eingebauten Remapper nicht lesen (%2).")
                              .arg(Anzeigepfad(pfad), QString::fromLocal8Bit(grund)));
}


// ---------------------------------------------------------------- pictures

QImage LiesJpeg(const QString& pfad, int nenner, bool schnell)
{
    // Only these four factors are accepted. For example, nenner 4 turns a 6000 × 4001 photo into
    // 1500 × 1001, with the last row rounded up.
    if (nenner != 1 && nenner != 2 && nenner != 4 && nenner != 8)
        throw VorlanFehler(QStringLiteral("Ungültiger Verkleinerungsfaktor 1/%1 für „%2“").arg(nenner).arg(Anzeigepfad(pfad)));
    const QString art = QStringLiteral("JPEG");
    const GrossPuffer daten = inhalt(pfad);
    Kodek::JpegWahl wahl;
    wahl.nenner = nenner;
    wahl.schnell = schnell;
    wahl.ausgabe = Kodek::JpegAusgabe::Qt;
    QImage bild;
    bool cmyk = false;
    // EXIF orientation is deliberately not applied: the caller turns by the orientation value itself.
    const Kodek::JpegErgebnis ergebnis = Kodek::DekodiereJpeg(
        dateiname(pfad), daten.daten(), daten.groesse(), wahl,
        [&](const Kodek::JpegKopf& kopf) {
            // The picture is allocated in the header callback, so the decoder writes rows straight
            // into it with its bytesPerLine step. A null QImage means the size could not be
            // allocated, and the callback throws.
            bild = QImage(kopf.breite, kopf.hoehe, kopf.grau ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
            if (bild.isNull())
                fehlerhaft(art, pfad, QStringLiteral("zu groß"));
            cmyk = kopf.cmyk;
            return std::make_pair(bild.bits(), static_cast<size_t>(bild.bytesPerLine()));
        },
        nullptr);
    if (ergebnis.ausgang != Kodek::JpegAusgang::Gut)
        fehlerhaft(art, pfad, q(Kodek::JpegGrund(ergebnis)));
    // The four bytes of each RGB32 pixel hold C, M, Y and K as decoded. Each of the first three is
    // multiplied by K/255, so C 255 with K 128 gives 255 × 128 / 255 = 128. Each pixel is read
    // before it is overwritten in place.
    if (cmyk) {
        // Adobe stores CMYK inverted; this is the common way viewers show such files.
        for (int y = 0; y < bild.height(); ++y) {
            auto* zeile = reinterpret_cast<QRgb*>(bild.scanLine(y));
            const auto* p = reinterpret_cast<const uchar*>(zeile);
            for (int x = 0; x < bild.width(); ++x) {
                const int c = p[4 * x], m = p[4 * x + 1], g = p[4 * x + 2], k = p[4 * x + 3];
                zeile[x] = qRgb(c * k / 255, m * k / 255, g * k / 255);
            }
        }
    }
    return bild;
}

QImage LiesTiff(const QString& pfad)
{
    const QFileInfo info(pfad);
    // Existence and opening are checked before decoding, so a missing or unreadable file reports
    // the system's reason rather than a decode error.
    if (!info.exists())
        nichtLesbar(pfad, QStringLiteral("Die Datei existiert nicht."));
    {
        QFile probe(pfad);
        if (!probe.open(QIODevice::ReadOnly))
            nichtLesbar(pfad, probe.errorString());
    }
    const QString art = QStringLiteral("TIFF");
    QImage bild;
    bool grau = false;
    bool alpha = false;
    try {
        // Decoded straight into the picture's own memory (four samples per pixel, as these formats hold them):
        // a nona work image of a 24-megapixel photo is several hundred megabytes, and a second raster would
        // double that.
        Kodek::DekodiereTiff(dateiname(pfad), 1, true,
                             [&](const Kodek::TiffKopf& kopf) {
                                 // At most 2^28 = 268,435,456 pixels are allowed. The product is
                                 // taken in 64 bits so it cannot wrap for large dimensions.
                                 if (static_cast<quint64>(kopf.breite) * kopf.hoehe > (quint64(1) << 28))
                                     fehlerhaft(art, pfad, QStringLiteral("ungültige Bildgröße %1 × %2").arg(kopf.breite).arg(kopf.hoehe));
                                 const QImage::Format format =
                                     kopf.sechzehn ? (!kopf.alpha           ? QImage::Format_RGBX64
                                                      : kopf.vormultipliert ? QImage::Format_RGBA64_Premultiplied
                                                                            : QImage::Format_RGBA64)
                                                   : (!kopf.alpha           ? QImage::Format_RGBX8888
                                                      : kopf.vormultipliert ? QImage::Format_RGBA8888_Premultiplied
                                                                            : QImage::Format_RGBA8888);
                                 bild = QImage(kopf.breite, kopf.hoehe, format);
                                 // The decoder gets only the start of the memory, so rows must
                                 // follow each other without padding: 4 bytes per pixel for 8
                                 // bits, 8 bytes for 16 bits. Any other layout is refused as too
                                 // big.
                                 if (bild.isNull() || bild.bytesPerLine() != qsizetype(kopf.breite) * (kopf.sechzehn ? 8 : 4))
                                     fehlerhaft(art, pfad, QStringLiteral("zu groß"));
                                 // Grey is reduced to one channel only for 8-bit data; 16-bit grey
                                 // stays in the 64-bit format.
                                 grau = kopf.grau && !kopf.sechzehn;
                                 alpha = kopf.alpha;
                                 return bild.bits();
                             },
                             nullptr);
    } catch (const Kodek::Grund& grund) {
        fehlerhaft(art, pfad, q(grund.text));
    }
    // 16-bit pictures are returned as decoded, in one of the 64-bit formats.
    if (bild.depth() == 64)
        return bild;
    // Grey without alpha keeps one byte per pixel, taken from the first sample of each decoded
    // pixel.
    if (grau && !alpha) {
        QImage grauBild(bild.width(), bild.height(), QImage::Format_Grayscale8);
        if (grauBild.isNull())
            fehlerhaft(art, pfad, QStringLiteral("zu groß"));
        for (int y = 0; y < bild.height(); ++y) {
            const uchar* p = bild.constScanLine(y);
            uchar* z = grauBild.scanLine(y);
            for (int x = 0; x < bild.width(); ++x)
                z[x] = p[4 * x];
        }
        return grauBild;
    }
    // All other pictures become RGB32, or premultiplied ARGB32 when they have alpha. std::move
    // lets Qt convert in place where it can.
    return std::move(bild).convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

QImage LiesBild(const QString& pfad)
{
    // The JPEG path decodes at full size with the exact transform.
    if (IstJpegEndung(pfad))
        return LiesJpeg(pfad);
    if (IstTiffEndung(pfad))
        return LiesTiff(pfad);
    throw VorlanFehler(QStringLiteral("Das Dateiformat von „%1“ wird nicht unterstützt (nur JPEG und TIFF).")
                           .arg(Anzeigepfad(pfad)));
}

// ---------------------------------------------------------------- writing

namespace {

// The private folder beside `pfad` that the file is written in, and from which it replaces what is there.
void oeffneAblage(std::optional<Ablage>& ablage, const QString& art, const QString& pfad)
{
    // A file the user made read-only is not replaced behind its back.
    const QFileInfo vorhanden(pfad);
    if (vorhanden.exists() && !vorhanden.isWritable())
        nichtSchreibbar(art, pfad, QStringLiteral("die vorhandene Datei ist schreibgeschützt"));
    // Ersetzen mode replaces an existing file in one rename. A failure to make the private folder
    // is reported as this file being unwritable, with the folder's reason.
    try {
        ablage.emplace(pfad, Ablage::Modus::Ersetzen);
    } catch (const VorlanFehler& fehler) {
        nichtSchreibbar(art, pfad, fehler.text());
    }
}

void legeAb(Ablage& ablage, const QString& art, const QString& pfad)
{
    // An empty reason means the file is in place. Otherwise the work file stays in the private
    // folder, which is removed with the Ablage when the writer returns or throws.
    const QString grund = ablage.legeAb();
    if (!grund.isEmpty())
        nichtSchreibbar(art, pfad, grund);
}

} // namespace

void SchreibeJpeg(const QImage& bild, const QString& pfad, int qualitaet)
{
    const QString art = QStringLiteral("JPEG");
    // Arguments are checked before the private folder is made, so a bad quality or a null picture
    // creates nothing on disk.
    if (qualitaet < 1 || qualitaet > 100)
        nichtSchreibbar(art, pfad, QStringLiteral("ungültige Qualität %1 (erlaubt 1 bis 100)").arg(qualitaet));
    if (bild.isNull())
        nichtSchreibbar(art, pfad, QStringLiteral("kein Bild"));

    // Only grey formats stay grey, with 16-bit grey cut to 8 bits. Every other format, alpha
    // included, becomes 24-bit RGB, since the encoder is told Rgb rows.
    const bool grau = bild.format() == QImage::Format_Grayscale8 || bild.format() == QImage::Format_Grayscale16;
    const QImage quelle = bild.convertToFormat(grau ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    std::optional<Ablage> ablage;
    oeffneAblage(ablage, art, pfad);
    Kodek::JpegAufbau aufbau;
    aufbau.breite = quelle.width();
    aufbau.hoehe = quelle.height();
    aufbau.qualitaet = qualitaet;
    aufbau.zeilen = grau ? Kodek::JpegZeilen::Grau : Kodek::JpegZeilen::Rgb;
    // High qualities keep the full colour resolution; below that the usual 4:2:0.
    aufbau.halbeFarbaufloesung = qualitaet < 90;
    try {
        Kodek::JpegKodierer kodierer(dateiname(ablage->arbeitsDatei()), aufbau);
        // Row pointers into the converted copy are handed to the encoder in one call. quelle is a
        // local, so it lives through that call.
        std::vector<const unsigned char*> zeilen(static_cast<size_t>(quelle.height()));
        for (int y = 0; y < quelle.height(); ++y)
            zeilen[static_cast<size_t>(y)] = quelle.constScanLine(y);
        kodierer.schreibe(zeilen.data(), quelle.height());
        // The work file is moved into place only after beende returns without a Kodek::Grund, so
        // an encoding error leaves the target as it was.
        kodierer.beende();
    } catch (const Kodek::Grund& grund) {
        nichtSchreibbar(art, pfad, q(grund.text));
    }
    legeAb(*ablage, art, pfad);
}

void SchreibeTiff(const QImage& bild, const QString& pfad, TiffKompression kompression)
{
    const QString art = QStringLiteral("TIFF");
    // Any value outside the four known compressions fails before anything is written, with its
    // number in the message.
    if (kompression != TiffKompression::Keine && kompression != TiffKompression::Lzw
        && kompression != TiffKompression::Packbits && kompression != TiffKompression::Deflate)
        nichtSchreibbar(art, pfad, QStringLiteral("unbekannte TIFF-Kompression %1").arg(static_cast<int>(kompression)));
    if (bild.isNull())
        nichtSchreibbar(art, pfad, QStringLiteral("kein Bild"));

    // The sample depth follows the image: 64-bit and 16-bit grey formats are written with 16 bits.
    const bool sechzehn = bild.depth() == 64 || bild.format() == QImage::Format_Grayscale16;
    const bool grau = bild.format() == QImage::Format_Grayscale8 || bild.format() == QImage::Format_Grayscale16;
    const bool alpha = !grau && bild.hasAlphaChannel();
    QImage quelle;
    // Grey images are written as they are. Other 16-bit images become RGBA64 or RGBX64, and 8-bit
    // images become RGBA8888 or RGB888, so that each row's samples follow the order the encoder is
    // told.
    if (grau)
        quelle = bild;
    else if (sechzehn)
        quelle = bild.convertToFormat(alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    else
        quelle = bild.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // Samples per pixel are 1 for grey, 3 for RGB and 4 for RGBA. For example, a 6000-wide RGBX64
    // picture writes rows of 6000 × 3 × 2 = 36000 bytes.
    const int proben = grau ? 1 : (alpha ? 4 : 3);
    const int bits = sechzehn ? 16 : 8;

    std::optional<Ablage> ablage;
    oeffneAblage(ablage, art, pfad);
    Kodek::TiffAufbau aufbau;
    aufbau.breite = quelle.width();
    aufbau.hoehe = quelle.height();
    aufbau.proben = proben;
    aufbau.sechzehn = sechzehn;
    aufbau.grau = grau;
    aufbau.alpha = alpha;
    aufbau.kompression = kompression;
    aufbau.praediktor = true;
    aufbau.ausrichtung = true;
    try {
        Kodek::TiffKodierer kodierer(dateiname(ablage->arbeitsDatei()), aufbau);
        // The predictor works in place on the row it is given, so every row goes through a scratch copy
        // and the caller's image (possibly shared with `bild`) stays untouched.
        const size_t zeilenBytes = static_cast<size_t>(quelle.width()) * proben * (bits / 8);
        std::vector<uchar> zeile(zeilenBytes);
        for (int y = 0; y < quelle.height(); ++y) {
            // Only 16-bit colour needs repacking, because the 64-bit pixels hold four channels
            // while three are written without alpha. All other rows are already in the written
            // layout and are copied whole.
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
            kodierer.schreibe(zeile.data());
        }
        kodierer.beende();
    } catch (const Kodek::Grund& grund) {
        nichtSchreibbar(art, pfad, q(grund.text));
    }
    legeAb(*ablage, art, pfad);
}

// The file is opened only to peek at its first bytes, then closed before the helpers reopen it by
// path. The kind is judged by content: FF D8 for JPEG, II or MM for TIFF's byte order.
Bilddatenabdruck LiesBilddatenabdruck(const QString& pfad)
{
    Bilddatenabdruck abdruck;
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        throw VorlanFehler(QStringLiteral("die Datei lässt sich nicht öffnen (%1)").arg(datei.errorString()));
    // Told apart by content: ExifTool's backup has no image extension.
    const QByteArray kopf = datei.peek(4);
    datei.close();
    if (kopf.startsWith("\xFF\xD8")) {
        abdruck.art = Bilddatenabdruck::Art::Jpeg;
        jpegAbdruck(pfad, abdruck);
    } else if (kopf.startsWith("II") || kopf.startsWith("MM")) {
        abdruck.art = Bilddatenabdruck::Art::Tiff;
        tiffAbdruck(pfad, abdruck);
    } else {
        throw VorlanFehler(QStringLiteral("die Datei ist weder JPEG noch TIFF"));
    }
    return abdruck;
}

void PruefeBilddatenabdruck(const Bilddatenabdruck& vorher, const QString& pfad)
{
    Bilddatenabdruck nachher;
    try {
        // A file that can no longer be read is itself a change, reported with the reading error.
        nachher = LiesBilddatenabdruck(pfad);
    } catch (const VorlanFehler& fehler) {
        throw VorlanFehler(QStringLiteral("sie ist nicht mehr lesbar: %1").arg(fehler.text()));
    }
    if (nachher.art != vorher.art)
        throw VorlanFehler(QStringLiteral("die Art der Datei hat sich geändert"));
    if (vorher.art == Bilddatenabdruck::Art::Jpeg) {
        // Frame and tables are compared before the scan block, so a change there is named as such.
        if (nachher.rahmen != vorher.rahmen)
            throw VorlanFehler(QStringLiteral("Rahmen oder Tabellen der JPEG-Datei haben sich geändert"));
        if (nachher.laengen != vorher.laengen || nachher.bloecke != vorher.bloecke)
            throw VorlanFehler(QStringLiteral("die komprimierten Bilddaten haben sich geändert"));
        return;
    }
    const qsizetype angaben32 = std::size(TiffAngaben32);
    // Tags are compared by position, and the index tells which table names the tag. With five
    // 32-bit tags, index 6 is the second 16-bit tag, samples per pixel, and the message shows its
    // tag number.
    for (qsizetype i = 0; i < vorher.angaben.size() && i < nachher.angaben.size(); ++i)
        if (vorher.angaben.at(i) != nachher.angaben.at(i))
            throw VorlanFehler(QStringLiteral("die Angabe %1 der TIFF-Datei hat sich geändert")
                                   .arg(i < angaben32 ? TiffAngaben32[i] : TiffAngaben16[i - angaben32]));
    // Tiling and block count must agree before blocks are compared pairwise, which keeps each
    // index valid in nachher too.
    if (nachher.kacheln != vorher.kacheln || nachher.bloecke.size() != vorher.bloecke.size())
        throw VorlanFehler(QStringLiteral("die Aufteilung der TIFF-Bilddaten hat sich geändert"));
    for (qsizetype i = 0; i < vorher.bloecke.size(); ++i)
        if (nachher.laengen.at(i) != vorher.laengen.at(i) || nachher.bloecke.at(i) != vorher.bloecke.at(i))
            throw VorlanFehler(QStringLiteral("Block %1 der TIFF-Bilddaten hat sich geändert").arg(i + 1));
}

void PruefeGleicheBilddaten(const QString& vorher, const QString& nachher)
{
    // Errors while reading `vorher` pass through unchanged; only errors while reading `nachher`
    // are worded as no longer readable.
    PruefeBilddatenabdruck(LiesBilddatenabdruck(vorher), nachher);
}
