/*
 * Checks the image file layer: JPEG reading with scaled decoding, JPEG writing at a given quality,
 * TIFF writing and reading across compressions, bit depths and layouts, the error texts for
 * damaged or unwritable files, and the damage check PruefeBilddaten. Helpers in the anonymous
 * namespace build test pictures with detail in every channel and measure how far a decoded picture
 * strays from its source. tiffFelder and ersterQuantWert read back what the writers put into the
 * file headers. Every test writes into the object's one temporary folder and data rows reuse file
 * names, so a row that needs a file to be absent removes it first.
 */
#include "app/Fehler.h"
#include "imaging/BildDatei.h"

#include "StapelHilfen.h"
#include "TestUmgebung.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A picture with detail in every channel: gradients plus a fine checker, so losses show up.
QImage muster(int breite, int hoehe, QImage::Format format = QImage::Format_RGB32)
{
    // Drawn in ARGB32 so alpha carries a gradient too, then converted; with the default RGB32
    // target the alpha is dropped.
    QImage bild(breite, hoehe, QImage::Format_ARGB32);
    for (int y = 0; y < hoehe; ++y)
        for (int x = 0; x < breite; ++x) {
            // A 3 by 3 pixel checker: blocks where x / 3 + y / 3 is odd add 40 to red and green,
            // giving sharp edges for lossy coding to blur. Example: (3, 0) gets 40, (3, 3) gets 0.
            const int karo = ((x / 3 + y / 3) % 2) * 40;
            // Red and green wrap at 256; blue stays below 255 because x + y < breite + hoehe;
            // alpha runs from 55 to just under 255 across the width.
            bild.setPixel(x, y, qRgba((x * 200 / breite + karo) % 256, (y * 220 / hoehe + karo) % 256,
                                      (x + y) * 255 / (breite + hoehe), 55 + (x * 200 / breite)));
        }
    return bild.convertToFormat(format);
}

// 16-bit picture whose low bytes differ from the high bytes, so a trip through 8 bits is noticed.
QImage muster16(int breite, int hoehe, bool alpha)
{
    // The multipliers and offsets make each sample's high and low bytes unrelated; casts wrap at
    // 65536, and without alpha every pixel is opaque at 0xFFFF.
    QImage bild(breite, hoehe, alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    for (int y = 0; y < hoehe; ++y) {
        // Rows are written as QRgba64 directly, which matches both 64-bit formats used here.
        auto* zeile = reinterpret_cast<QRgba64*>(bild.scanLine(y));
        for (int x = 0; x < breite; ++x)
            zeile[x] = QRgba64::fromRgba64(static_cast<quint16>(x * 997 + 0x0123), static_cast<quint16>(y * 1499 + 0x0456),
                                           static_cast<quint16>((x * y * 37) ^ 0x789A),
                                           alpha ? static_cast<quint16>(0x8000 + x * 101) : 0xFFFF);
    }
    return bild;
}

// Mean absolute difference per colour channel on the 8-bit scale, alpha ignored through the RGB32
// conversion; both images must have the same size. Example: a 1 x 1 pair differing by 3 in red
// only gives 3 / 3 = 1.0.
double mittlererFehler(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double summe = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j);
            const QRgb q = y.pixel(i, j);
            summe += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return summe / (3.0 * x.width() * x.height());
}

// The first value of the first quantisation table: 16 in the standard luminance table, scaled by the quality.
int ersterQuantWert(const QByteArray& jpeg)
{
    // Offset 5 passes the two marker bytes, the two length bytes and the byte giving precision and
    // table number, reaching the table's first entry; -1 when no table is found.
    const qsizetype dqt = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    return dqt < 0 ? -1 : static_cast<uchar>(jpeg.at(dqt + 5));
}

// Whole file contents, or an empty array when the file cannot be opened.
QByteArray inhalt(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Three TIFF header values; -1 marks a value that was not read.
struct TiffFeld {
    int kompression = -1;
    int bits = -1;
    int proben = -1;
};

// Reads compression, bits per sample and samples per pixel from the first directory; a file
// libtiff cannot open leaves all three at -1, and each missing tag leaves its own field at -1.
TiffFeld tiffFelder(const QString& pfad)
{
    TiffFeld feld;
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!tif)
        return feld;
    // All three tags are read into a 16-bit value, the type libtiff uses for them.
    quint16 wert = 0;
    if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &wert))
        feld.kompression = wert;
    if (TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &wert))
        feld.bits = wert;
    if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &wert))
        feld.proben = wert;
    TIFFClose(tif);
    return feld;
}

// Largest difference of any channel, 16-bit scale.
int groessteAbweichung64(const QImage& a, const QImage& b)
{
    // Both sides are converted to RGBA64, so an 8-bit value v counts as v × 257, and alpha is
    // compared too.
    const QImage x = a.convertToFormat(QImage::Format_RGBA64);
    const QImage y = b.convertToFormat(QImage::Format_RGBA64);
    int groesste = 0;
    for (int j = 0; j < x.height(); ++j) {
        const auto* p = reinterpret_cast<const QRgba64*>(x.constScanLine(j));
        const auto* q = reinterpret_cast<const QRgba64*>(y.constScanLine(j));
        for (int i = 0; i < x.width(); ++i) {
            groesste = std::max({groesste, std::abs(p[i].red() - q[i].red()), std::abs(p[i].green() - q[i].green()),
                                 std::abs(p[i].blue() - q[i].blue()), std::abs(p[i].alpha() - q[i].alpha())});
        }
    }
    return groesste;
}

// Sample value (16 bits) of channel c at (x, y) in the pictures the libtiff writer below produces.
quint16 probe16(int x, int y, int c)
{
    // Wraps mod 65536 so every channel gets a different, busy value. Example: (1, 0, 0) gives 613
    // × 13 = 7969; the 8-bit writer stores 7969 >> 8 = 31.
    return static_cast<quint16>((x * 613 + y * 1031 + c * 7919) * 13 % 65536);
}

} // namespace

class BildDateiTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;

    // Every test file lives in the object's temporary folder, which QTemporaryDir removes with the
    // object; rows reuse names, so a later write replaces an earlier file.
    QString pfad(const QString& name) const { return m_ordner.filePath(name); }

    // Writes raw bytes; a file that cannot be opened aborts the whole run through qFatal.
    void schreibeDatei(const QString& ziel, const QByteArray& daten)
    {
        QFile f(ziel);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write");
        f.write(daten);
    }

private slots:
    // Scaled decoding gives ceil(W / n) x ceil(H / n), in accurate and fast mode.
    void skalierteGroessen_data()
    {
        // Every size is paired with each divisor and both speed modes; 9 x 17 and 1 x 1 check
        // rounding up at odd and tiny sizes.
        QTest::addColumn<QSize>("groesse");
        QTest::addColumn<int>("nenner");
        QTest::addColumn<bool>("schnell");
        for (const QSize& g : {QSize(101, 75), QSize(64, 48), QSize(9, 17), QSize(1, 1)})
            for (int n : {1, 2, 4, 8})
                for (bool schnell : {false, true})
                    QTest::addRow("%dx%d 1/%d%s", g.width(), g.height(), n, schnell ? " schnell" : "")
                        << g << n << schnell;
    }
    void skalierteGroessen()
    {
        QFETCH(QSize, groesse);
        QFETCH(int, nenner);
        QFETCH(bool, schnell);
        const QString datei = pfad(QStringLiteral("skaliert.jpg"));
        SchreibeJpeg(muster(groesse.width(), groesse.height()), datei, 90);
        const QImage bild = LiesJpeg(datei, nenner, schnell);
        // Expected size rounds up: 101 x 75 at 1/8 gives (101 + 7) / 8 = 13 by (75 + 7) / 8 = 10,
        // and 1 x 1 stays 1 x 1 at every divisor.
        QCOMPARE(bild.size(), QSize((groesse.width() + nenner - 1) / nenner, (groesse.height() + nenner - 1) / nenner));
    }

    // The reduced picture shows the same thing, only smaller.
    void verkleinertZeigtDasGleiche()
    {
        // Left half red, right half blue, split at x = 80.
        QImage bild(160, 120, QImage::Format_RGB32);
        bild.fill(QColor(200, 30, 30));
        for (int y = 0; y < 120; ++y)
            for (int x = 80; x < 160; ++x)
                bild.setPixel(x, y, qRgb(20, 40, 210));
        const QString datei = pfad(QStringLiteral("haelften.jpg"));
        SchreibeJpeg(bild, datei, 95);
        for (int n : {1, 2, 4, 8}) {
            // Fast mode is tried only at the strongest reduction.
            const QImage klein = LiesJpeg(datei, n, n == 8);
            // Sampled at a quarter and three quarters of the width on the middle row, away from
            // the colour edge that JPEG smears.
            const QColor links = klein.pixelColor(klein.width() / 4, klein.height() / 2);
            const QColor rechts = klein.pixelColor(3 * klein.width() / 4, klein.height() / 2);
            QVERIFY2(links.red() > 170 && links.blue() < 60, qPrintable(links.name()));
            QVERIFY2(rechts.blue() > 180 && rechts.red() < 50, qPrintable(rechts.name()));
        }
    }

    void unzulaessigerNennerWirft()
    {
        const QString datei = pfad(QStringLiteral("nenner.jpg"));
        SchreibeJpeg(muster(20, 20), datei, 90);
        // 3 is not among the divisors 1, 2, 4 and 8 used elsewhere and must raise VorlanFehler.
        QVERIFY_THROWS_EXCEPTION(VorlanFehler, LiesJpeg(datei, 3));
    }

    // The quality reaches the encoder: the quantisation table follows it, and so do size and fidelity.
    void jpegQualitaet_data()
    {
        QTest::addColumn<int>("qualitaet");
        QTest::addColumn<int>("quantWert"); // libjpeg's scaling of the 16 at the table's start
        QTest::newRow("1") << 1 << 255;
        QTest::newRow("10") << 10 << 80;
        QTest::newRow("50") << 50 << 16;
        QTest::newRow("75") << 75 << 8;
        QTest::newRow("97") << 97 << 1;
        QTest::newRow("100") << 100 << 1;
    }
    void jpegQualitaet()
    {
        QFETCH(int, qualitaet);
        QFETCH(int, quantWert);
        const QImage original = muster(120, 90);
        // Each quality gets its own file name.
        const QString datei = pfad(QStringLiteral("q%1.jpg").arg(qualitaet));
        SchreibeJpeg(original, datei, qualitaet);
        QCOMPARE(ersterQuantWert(inhalt(datei)), quantWert);
        const QImage wieder = LiesJpeg(datei);
        QCOMPARE(wieder.size(), original.size());
        // Only near-lossless qualities are held to a mean error below 2; lower ones are checked
        // through the table value and the size alone.
        if (qualitaet >= 97)
            QVERIFY2(mittlererFehler(original, wieder) < 2.0, qPrintable(QString::number(mittlererFehler(original, wieder))));
    }

    void hoehereQualitaetGenauer()
    {
        const QImage original = muster(120, 90);
        // Start values that any first quality beats, so the loop checks that error strictly falls
        // and file size strictly grows from each quality to the next.
        double fehlerVorher = 1e9;
        qint64 groesseVorher = 0;
        for (int q : {10, 50, 90, 100}) {
            const QString datei = pfad(QStringLiteral("stufe%1.jpg").arg(q));
            SchreibeJpeg(original, datei, q);
            const double fehler = mittlererFehler(original, LiesJpeg(datei));
            const qint64 groesse = QFileInfo(datei).size();
            QVERIFY2(fehler < fehlerVorher, qPrintable(QStringLiteral("q=%1 error %2").arg(q).arg(fehler)));
            QVERIFY(groesse > groesseVorher);
            fehlerVorher = fehler;
            groesseVorher = groesse;
        }
    }

    void jpegQualitaetAusserhalbWirft_data()
    {
        QTest::addColumn<int>("qualitaet");
        QTest::newRow("0") << 0;
        QTest::newRow("101") << 101;
        QTest::newRow("-5") << -5;
    }
    void jpegQualitaetAusserhalbWirft()
    {
        QFETCH(int, qualitaet);
        const QString datei = pfad(QStringLiteral("ungueltig.jpg"));
        // Removed first, so the check after the throw shows the writer created no file for a
        // refused quality.
        QFile::remove(datei);
        QVERIFY_THROWS_EXCEPTION(VorlanFehler, SchreibeJpeg(muster(10, 10), datei, qualitaet));
        QVERIFY(!QFile::exists(datei));
    }

    void grauesJpeg()
    {
        // A grey source must come back as an 8-bit grey image, not widened to colour.
        const QImage grau = muster(50, 40).convertToFormat(QImage::Format_Grayscale8);
        const QString datei = pfad(QStringLiteral("grau.jpg"));
        SchreibeJpeg(grau, datei, 100);
        const QImage wieder = LiesJpeg(datei);
        QCOMPARE(wieder.format(), QImage::Format_Grayscale8);
        QVERIFY(mittlererFehler(grau, wieder) < 2.0);
    }

    // CMYK as Adobe writes it (inverted): stored 255, 0, 0, 255 is red.
    void cmykJpeg()
    {
        std::vector<unsigned char> cmyk(16 * 16 * 4);
        for (size_t i = 0; i < cmyk.size(); i += 4) {
            cmyk[i] = 255;
            cmyk[i + 1] = 0;
            cmyk[i + 2] = 0;
            cmyk[i + 3] = 255;
        }
        tjhandle handle = tjInitCompress();
        unsigned char* puffer = nullptr;
        unsigned long groesse = 0;
        // Pitch 0 lets TurboJPEG take width times 4 bytes per row; 4:4:4 at quality 95 keeps the
        // flat colour close to its stored value.
        QCOMPARE(tjCompress2(handle, cmyk.data(), 16, 0, 16, TJPF_CMYK, &puffer, &groesse, TJSAMP_444, 95, 0), 0);
        tjDestroy(handle);
        const QString datei = pfad(QStringLiteral("cmyk.jpg"));
        schreibeDatei(datei, QByteArray(reinterpret_cast<const char*>(puffer), static_cast<qsizetype>(groesse)));
        tjFree(puffer);
        const QColor farbe = LiesJpeg(datei).pixelColor(8, 8);
        QVERIFY2(farbe.red() > 240 && farbe.green() < 15 && farbe.blue() < 15, qPrintable(farbe.name()));
    }

    // TIFF round trip without loss, for every compression; 16-bit stays 16-bit.
    void tiffRundreise_data()
    {
        QTest::addColumn<QImage>("bild");
        QTest::addColumn<QString>("kompression");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("proben");
        QTest::addColumn<int>("toleranz"); // 16-bit scale; premultiplied 8-bit alpha may round by one step
        // Each source image with its expected bits per sample, samples per pixel and tolerance; 3
        // × 257 = 771 allows three 8-bit steps on the 16-bit scale.
        const QList<std::tuple<const char*, QImage, int, int, int>> bilder{
            {"RGB 8", muster(67, 43), 8, 3, 0},
            {"RGBA 8", muster(67, 43, QImage::Format_ARGB32), 8, 4, 3 * 257},
            {"Grau 8", muster(67, 43, QImage::Format_Grayscale8), 8, 1, 0},
            {"RGB 16", muster16(67, 43, false), 16, 3, 0},
            {"RGBA 16", muster16(67, 43, true), 16, 4, 0},
        };
        // Five images times three compressions give fifteen rows.
        for (const auto& [name, bild, bits, proben, toleranz] : bilder)
            for (const char* kompression : {"NONE", "LZW", "DEFLATE"})
                QTest::addRow("%s %s", name, kompression) << bild << QString::fromLatin1(kompression) << bits << proben
                                                          << toleranz;
    }
    void tiffRundreise()
    {
        QFETCH(QImage, bild);
        QFETCH(QString, kompression);
        QFETCH(int, bits);
        QFETCH(int, proben);
        QFETCH(int, toleranz);
        const QString datei = pfad(QStringLiteral("rundreise.tif"));
        // All three names are known, so the optional is dereferenced directly.
        SchreibeTiff(bild, datei, *TiffKompressionAusName(kompression.toStdString()));
        const TiffFeld feld = tiffFelder(datei);
        // The text DEFLATE must appear in the header as the Adobe deflate code.
        const int erwartet = kompression == QLatin1String("LZW") ? COMPRESSION_LZW
                             : kompression == QLatin1String("DEFLATE") ? COMPRESSION_ADOBE_DEFLATE
                                                                       : COMPRESSION_NONE;
        QCOMPARE(feld.kompression, erwartet);
        QCOMPARE(feld.bits, bits);
        QCOMPARE(feld.proben, proben);

        const QImage wieder = LiesTiff(datei);
        QCOMPARE(wieder.size(), bild.size());
        // 16-bit files must decode to a 64-bit image, 8-bit files to a narrower one.
        QCOMPARE(wieder.depth() == 64, bits == 16);
        QCOMPARE(wieder.hasAlphaChannel(), bild.hasAlphaChannel());
        if (bild.format() == QImage::Format_Grayscale8)
            QCOMPARE(wieder.format(), QImage::Format_Grayscale8);
        // Largest difference over all four channels, alpha included.
        QVERIFY2(groessteAbweichung64(wieder, bild) <= toleranz,
                 qPrintable(QString::number(groessteAbweichung64(wieder, bild))));
    }

    // Files that other writers make: tiles, separate planes, big-endian, an orientation tag.
    void tiffAusLibtiff_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("proben");
        QTest::addColumn<bool>("kacheln");
        QTest::addColumn<bool>("getrennt");
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<int>("kompression");
        QTest::addColumn<int>("orientierung");
        QTest::newRow("8 Bit Kacheln") << 8 << 3 << true << false << false << int(COMPRESSION_NONE) << 1;
        QTest::newRow("8 Bit Ebenen getrennt, big-endian") << 8 << 3 << false << true << true << int(COMPRESSION_LZW) << 1;
        QTest::newRow("8 Bit Grau mit Orientierung 6") << 8 << 1 << false << false << false << int(COMPRESSION_NONE) << 6;
        QTest::newRow("16 Bit Kacheln LZW") << 16 << 3 << true << false << false << int(COMPRESSION_LZW) << 1;
        QTest::newRow("16 Bit Kacheln RGBA big-endian") << 16 << 4 << true << false << true << int(COMPRESSION_ADOBE_DEFLATE) << 1;
        QTest::newRow("16 Bit Ebenen getrennt") << 16 << 3 << false << true << false << int(COMPRESSION_NONE) << 1;
        QTest::newRow("16 Bit big-endian, Orientierung 8") << 16 << 3 << false << false << true << int(COMPRESSION_NONE) << 8;
        QTest::newRow("16 Bit Grau") << 16 << 1 << false << false << false << int(COMPRESSION_LZW) << 1;
    }
    void tiffAusLibtiff()
    {
        QFETCH(int, bits);
        QFETCH(int, proben);
        QFETCH(bool, kacheln);
        QFETCH(bool, getrennt);
        QFETCH(bool, bigEndian);
        QFETCH(int, kompression);
        QFETCH(int, orientierung);
        const int breite = 45;
        const int hoehe = 37;
        const QString datei = pfad(QStringLiteral("fremd.tif"));
        // "wb" writes a big-endian file, "wl" a little-endian one.
        TIFF* tif = TIFFOpen(QFile::encodeName(datei).constData(), bigEndian ? "wb" : "wl");
        QVERIFY(tif);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, breite);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, hoehe);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, proben);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, proben >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, getrennt ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, kompression);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, orientierung);
        // A fourth sample is declared as unassociated alpha.
        if (proben == 4) {
            const quint16 extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        // 1 byte per sample for 8-bit files, 2 for 16-bit.
        const int bytes = bits / 8;
        // Stores sample number stelle of a buffer: for 16 bits as the full value in host byte
        // order, for 8 bits as the high byte of the same value.
        auto schreibeProbe = [&](std::vector<uchar>& ziel, size_t stelle, int x, int y, int c) {
            const quint16 wert = probe16(x, y, c);
            if (bytes == 2)
                std::memcpy(ziel.data() + stelle * 2, &wert, 2);
            else
                ziel[stelle] = static_cast<uchar>(wert >> 8);
        };
        // With separate planes each channel gets its own pass with one sample per pixel and the
        // plane number picks the channel; contiguous files make one pass with all samples
        // together.
        const int ebenen = getrennt ? proben : 1;
        const int jeBlock = getrennt ? 1 : proben;
        if (kacheln) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
            // 16 × 16 tiles; 45 × 37 needs 3 × 3 of them, and the parts past the right and bottom
            // edges are filled from coordinates outside the image, which the reader must drop.
            std::vector<uchar> kachel(static_cast<size_t>(TIFFTileSize(tif)));
            for (int e = 0; e < ebenen; ++e)
                for (int ky = 0; ky < hoehe; ky += 16)
                    for (int kx = 0; kx < breite; kx += 16) {
                        std::fill(kachel.begin(), kachel.end(), 0);
                        for (int y = 0; y < 16; ++y)
                            for (int x = 0; x < 16; ++x)
                                for (int c = 0; c < jeBlock; ++c)
                                    schreibeProbe(kachel, (static_cast<size_t>(y) * 16 + x) * jeBlock + c, kx + x, ky + y,
                                                  getrennt ? e : c);
                        QVERIFY(TIFFWriteTile(tif, kachel.data(), kx, ky, 0, static_cast<quint16>(e)) >= 0);
                    }
        } else {
            // Five rows per strip: 37 rows make 8 strips, the last holding 2 rows.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 5);
            std::vector<uchar> zeile(static_cast<size_t>(breite) * jeBlock * bytes);
            for (int e = 0; e < ebenen; ++e)
                for (int y = 0; y < hoehe; ++y) {
                    for (int x = 0; x < breite; ++x)
                        for (int c = 0; c < jeBlock; ++c)
                            schreibeProbe(zeile, static_cast<size_t>(x) * jeBlock + c, x, y, getrennt ? e : c);
                    QVERIFY(TIFFWriteScanline(tif, zeile.data(), y, static_cast<quint16>(e)) >= 0);
                }
        }
        TIFFClose(tif);

        const QImage bild = LiesTiff(datei);
        QCOMPARE(bild.size(), QSize(breite, hoehe)); // stored rows, whatever the orientation tag says
        QCOMPARE(bild.depth() == 64, bits == 16);
        QCOMPARE(bild.hasAlphaChannel(), proben == 4);
        // Two corners, the last stored pixel (44, 36), a point inside the middle tile, and (31,
        // 16), the last column of one tile and the first row of the next tile row.
        for (const QPoint& p : {QPoint(0, 0), QPoint(44, 0), QPoint(17, 20), QPoint(44, 36), QPoint(31, 16)}) {
            const QRgba64 farbe = bild.convertToFormat(QImage::Format_RGBA64).pixelColor(p).rgba64();
            auto erwartet = [&](int c) {
                // Grey files repeat channel 0 in red, green and blue.
                const quint16 wert = probe16(p.x(), p.y(), proben >= 3 ? c : 0);
                // 8-bit files hold the high byte and Qt widens it by × 257: 7969 is stored as 31
                // and read back as 7967.
                return bits == 16 ? wert : static_cast<quint16>((wert >> 8) * 257);
            };
            QCOMPARE(farbe.red(), erwartet(0));
            QCOMPARE(farbe.green(), erwartet(1));
            QCOMPARE(farbe.blue(), erwartet(2));
            // Alpha is checked only for 16-bit RGBA, the only row with four samples.
            if (proben == 4 && bits == 16)
                QCOMPARE(farbe.alpha(), probe16(p.x(), p.y(), 3));
        }
    }

    // Pixels as other decoders show them.
    void echteTiffs_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QSize>("groesse");
        QTest::addColumn<QPoint>("stelle");
        QTest::addColumn<QColor>("farbe");
        // Sizes and colours that other decoders show for two files in the test data, one
        // big-endian RGBA and one little-endian RGB.
        const QSize arbitro(174, 38);
        const QSize pico(436, 547);
        QTest::newRow("big-endian RGBA, Ecke") << "Arbitro.tiff" << arbitro << QPoint(0, 0) << QColor(13, 62, 127);
        QTest::newRow("big-endian RGBA, rot") << "Arbitro.tiff" << arbitro << QPoint(37, 12) << QColor(184, 42, 49);
        QTest::newRow("big-endian RGBA, blau") << "Arbitro.tiff" << arbitro << QPoint(96, 20) << QColor(79, 114, 161);
        QTest::newRow("little-endian RGB, grau") << "Picoawards.tiff" << pico << QPoint(125, 68) << QColor(178, 178, 178);
        QTest::newRow("little-endian RGB, schwarz") << "Picoawards.tiff" << pico << QPoint(151, 10) << QColor(0, 0, 0);
        QTest::newRow("little-endian RGB, letzte Zeile") << "Picoawards.tiff" << pico << QPoint(435, 546)
                                                         << QColor(255, 255, 255);
    }
    void echteTiffs()
    {
        QFETCH(QString, datei);
        QFETCH(QSize, groesse);
        QFETCH(QPoint, stelle);
        QFETCH(QColor, farbe);
        // LiesBild picks the reader itself, unlike the direct LiesTiff calls above.
        const QImage bild = LiesBild(TestUmgebung::testDaten(datei));
        QCOMPARE(bild.size(), groesse);
        QCOMPARE(bild.pixelColor(stelle), farbe);
    }

    // Writing leaves the caller's image as it was (compressors may work in place on the rows they get).
    void speichernLaesstBildUnveraendert_data()
    {
        QTest::addColumn<QImage>("bild");
        QTest::newRow("Grau 8") << muster(40, 30, QImage::Format_Grayscale8);
        QTest::newRow("RGB 888") << muster(40, 30, QImage::Format_RGB888);
        QTest::newRow("RGBA 8888") << muster(40, 30, QImage::Format_RGBA8888);
        QTest::newRow("RGBA 16") << muster16(40, 30, true);
    }
    void speichernLaesstBildUnveraendert()
    {
        QFETCH(QImage, bild);
        // Deep copy taken before writing, compared pixel by pixel at the end.
        const QImage kopie = bild.copy();
        // LZW and DEFLATE go to the same path, then a JPEG at quality 80.
        for (const char* kompression : {"LZW", "DEFLATE"})
            SchreibeTiff(bild, pfad(QStringLiteral("unveraendert.tif")), *TiffKompressionAusName(kompression));
        SchreibeJpeg(bild, pfad(QStringLiteral("unveraendert.jpg")), 80);
        QCOMPARE(bild, kopie);
    }

    void kaputteDateienWerfen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("daten"); // "-" leaves the file missing
        QTest::addColumn<QString>("text");
        // Intact files are written once while building rows and then cut or given other names.
        const QString jpeg = pfad(QStringLiteral("vorlage.jpg"));
        SchreibeJpeg(muster(90, 70), jpeg, 90);
        const QByteArray echtJpeg = inhalt(jpeg);
        const QString tiff = pfad(QStringLiteral("vorlage.tif"));
        SchreibeTiff(muster(90, 70), tiff, TiffKompression::Lzw);
        const QByteArray echtTiff = inhalt(tiff);
        // Offset of the scan start marker: one row keeps everything up to 20 bytes before it,
        // another keeps a third of the data after it.
        const qsizetype sos = echtJpeg.indexOf(QByteArray("\xFF\xDA", 2));

        QTest::newRow("JPEG fehlt") << "fehlt.jpg" << QByteArray("-") << "kann nicht geöffnet werden";
        QTest::newRow("TIFF fehlt") << "fehlt.tif" << QByteArray("-") << "kann nicht geöffnet werden";
        QTest::newRow("JPEG Unsinn") << "unsinn.jpg" << QByteArray("kein Bild, nur Text") << "fehlerhaft";
        QTest::newRow("JPEG leer") << "leer.jpg" << QByteArray() << "fehlerhaft";
        QTest::newRow("JPEG im Kopf abgeschnitten") << "kopf.jpg" << echtJpeg.left(sos - 20) << "fehlerhaft";
        QTest::newRow("JPEG in den Bilddaten abgeschnitten") << "halb.jpg" << echtJpeg.left(sos + (echtJpeg.size() - sos) / 3)
                                                            << "fehlerhaft";
        QTest::newRow("TIFF Unsinn") << "unsinn.tif" << QByteArray("II*\0 kein TIFF", 14) << "fehlerhaft";
        QTest::newRow("TIFF abgeschnitten") << "halb.tif" << echtTiff.left(echtTiff.size() / 3) << "fehlerhaft";
        // A JPEG named .tif is read as TIFF and fails, while the .png row expects "nicht
        // unterstützt" though its bytes are a valid JPEG; by these rows the reader is chosen from
        // the file name.
        QTest::newRow("JPEG als TIFF benannt") << "falsch.tif" << echtJpeg << "fehlerhaft";
        QTest::newRow("fremdes Format") << "bild.png" << echtJpeg << "nicht unterstützt";
    }
    void kaputteDateienWerfen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, daten);
        QFETCH(QString, text);
        const QString datei = pfad(name);
        // Removing first matters for the rows marked "-", which write nothing.
        QFile::remove(datei);
        if (daten != "-")
            schreibeDatei(datei, daten);
        try {
            LiesBild(datei);
            QFAIL("no error raised");
        } catch (const VorlanFehler& f) {
            // The text must contain both the file name and the row's reason.
            QVERIFY2(f.text().contains(name), qPrintable(f.text()));
            QVERIFY2(f.text().contains(text), qPrintable(f.text()));
        }
    }

    void schreibfehlerWerfen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kompression");
        // An empty compression means writing a JPEG; the other rows write TIFF.
        QTest::newRow("JPEG in fehlenden Ordner") << "fehlt/aus.jpg" << "";
        QTest::newRow("TIFF in fehlenden Ordner") << "fehlt/aus.tif" << "NONE";
        QTest::newRow("unbekannte Kompression") << "aus.tif" << "JPEG";
    }
    void schreibfehlerWerfen()
    {
        QFETCH(QString, name);
        QFETCH(QString, kompression);
        const QString datei = pfad(name);
        try {
            if (kompression.isEmpty())
                SchreibeJpeg(muster(10, 10), datei, 90);
            else // a text that names no compression reaches the writer as a value it must refuse
                SchreibeTiff(muster(10, 10), datei,
                             TiffKompressionAusName(kompression.toStdString()).value_or(static_cast<TiffKompression>(-1)));
            QFAIL("no error raised");
        } catch (const VorlanFehler& f) {
            // Only the last path part is required in the text, the name without the missing
            // folder.
            QVERIFY2(f.text().contains(name.section(QLatin1Char('/'), -1)), qPrintable(f.text()));
            QVERIFY2(f.text().contains(QStringLiteral("kann nicht geschrieben werden")), qPrintable(f.text()));
        }
        // A failed write leaves no file behind.
        QVERIFY(!QFile::exists(datei));
    }

    // Overwriting an existing photo replaces it whole (overwrite naming mode) and leaves no stray files.
    void ueberschreibtVorhandeneDatei()
    {
        QTemporaryDir ordner;
        const QString jpeg = ordner.filePath(QStringLiteral("foto.jpg"));
        const QString tiff = ordner.filePath(QStringLiteral("foto.tif"));
        // Each file is first written larger, the TIFF as 16-bit, then rewritten smaller in 8 bits,
        // so the reads can tell the new contents from the old.
        SchreibeJpeg(muster(300, 200), jpeg, 95);
        SchreibeTiff(muster16(300, 200, false), tiff, TiffKompression::Keine);
        SchreibeJpeg(muster(30, 20), jpeg, 95);
        SchreibeTiff(muster(30, 20), tiff, TiffKompression::Lzw);
        QCOMPARE(LiesJpeg(jpeg).size(), QSize(30, 20));
        QCOMPARE(LiesTiff(tiff).size(), QSize(30, 20));
        QCOMPARE(LiesTiff(tiff).depth(), 32);
        // Exactly the two photos remain, hidden files included, so no temporary file is left
        // beside them.
        QCOMPARE(QDir(ordner.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    // The decoder does not turn by the Exif orientation: a sideways-stored photo keeps its stored size.
    void jpegOrientierungNichtAngewandt()
    {
        // The file tagged with orientation 6 stores 450 x 600 and must read as that.
        QCOMPARE(LiesJpeg(TestUmgebung::testDaten(QStringLiteral("orientierung_6.jpg"))).size(), QSize(450, 600));
        QCOMPARE(LiesJpeg(TestUmgebung::testDaten(QStringLiteral("orientierung_1.jpg"))).size(), QSize(600, 450));
    }

    // The check decodes everything a remap would read: intact files of every kind pass with their size,
    // damaged ones are refused naming the file and a German reason.
    void bilddatenPruefen_data()
    {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QSize>("groesse"); // empty: refused
        QTest::addColumn<QString>("grund");
        // Rows with a size must pass and return it; rows with an empty size must be refused with a
        // text containing grund.
        QTest::newRow("JPEG baseline") << "jpeg" << QSize(400, 300) << "";
        QTest::newRow("JPEG progressiv") << "progressiv" << QSize(400, 300) << "";
        QTest::newRow("JPEG SOF1") << "sof1" << QSize(400, 300) << "";
        QTest::newRow("JPEG arithmetisch") << "arith" << QSize(400, 300) << "";
        QTest::newRow("JPEG arithmetisch progressiv") << "arithp" << QSize(400, 300) << "";
        QTest::newRow("TIFF") << "tif" << QSize(400, 300) << "";
        QTest::newRow("TIFF LZW 16 Bit") << "tief" << QSize(400, 300) << "";
        QTest::newRow("JPEG auf 500 Bytes") << "jpeg500" << QSize() << "brechen vorzeitig ab";
        QTest::newRow("JPEG halb") << "jpeghalb" << QSize() << "brechen vorzeitig ab";
        QTest::newRow("JPEG ohne Endmarke") << "ohneende" << QSize() << "brechen vorzeitig ab";
        QTest::newRow("JPEG verdorben") << "verdorben" << QSize() << "beschädigt";
        QTest::newRow("JPEG progressiv halb") << "progressivhalb" << QSize() << "brechen vorzeitig ab";
        QTest::newRow("JPEG arithmetisch halb") << "arithhalb" << QSize() << "brechen vorzeitig ab";
        QTest::newRow("JPEG verlustfrei (SOF3)") << "sof3" << QSize() << "nicht lesbar";
        // libtiff writes the directory last: cut in half, the file has none left.
        QTest::newRow("TIFF halb") << "tifhalb" << QSize() << "TIFF directory";
        QTest::newRow("TIFF LZW verdorben") << "lzwverdorben" << QSize() << "beschädigt";
        QTest::newRow("TIFF behauptet 16384 × 16384") << "bombe" << QSize() << "brechen vorzeitig ab";
    }
    void bilddatenPruefen()
    {
        using namespace StapelHilfen;
        QFETCH(QString, art);
        QFETCH(QSize, groesse);
        QFETCH(QString, grund);
        // The file kind follows from art: names starting with tif or lzw, plus tief and bombe, get
        // .tif, every other name .jpg.
        const bool tiff = art.startsWith(QLatin1String("tif")) || art.startsWith(QLatin1String("lzw"))
            || art == QLatin1String("tief") || art == QLatin1String("bombe");
        // This local pfad hides the member function of the same name, hence the direct use of
        // m_ordner.
        const QString pfad = m_ordner.filePath(art + (tiff ? QStringLiteral(".tif") : QStringLiteral(".jpg")));
        const QImage bild = muster(400, 300);
        // Every arith name writes arithmetic coding, progressive only for arithp; tief is 16-bit
        // LZW; names starting with progressiv, including progressivhalb, use TurboJPEG with the
        // progressive flag; the remaining JPEG names write a plain file at quality 85.
        if (art.startsWith(QLatin1String("arith"))) {
            schreibeArithmetischesJpeg(pfad, 400, 300, art == QLatin1String("arithp"));
        } else if (art == QLatin1String("tief")) {
            SchreibeTiff(muster16(400, 300, false), pfad, TiffKompression::Lzw);
        } else if (art.startsWith(QLatin1String("lzw"))) {
            SchreibeTiff(bild, pfad, TiffKompression::Lzw);
        } else if (art == QLatin1String("bombe")) {
            schreibeKaputtesTiff(pfad, 16384, 16384);
        } else if (tiff) {
            SchreibeTiff(bild, pfad);
        } else if (art.startsWith(QLatin1String("progressiv"))) {
            // libjpeg-turbo writes progressive on request.
            void* h = tjInitCompress();
            const QImage rgb = bild.convertToFormat(QImage::Format_RGB888);
            unsigned char* puffer = nullptr;
            unsigned long laenge = 0;
            tjCompress2(h, rgb.constBits(), 400, static_cast<int>(rgb.bytesPerLine()), 300, TJPF_RGB, &puffer,
                        &laenge, TJSAMP_420, 85, TJFLAG_PROGRESSIVE);
            schreibeInhalt(pfad, QByteArray(reinterpret_cast<const char*>(puffer), static_cast<qsizetype>(laenge)));
            tjFree(puffer);
            tjDestroy(h);
        } else {
            SchreibeJpeg(bild, pfad, 85);
        }
        // Damage comes after writing: jpeg500 keeps 500 bytes, each name ending in halb is cut to
        // half, ohneende loses its last two bytes, verdorben goes through verderbeJpeg, and sof1
        // and sof3 rewrite the second byte of the first frame marker to the frame kind the row
        // names.
        if (art == QLatin1String("jpeg500"))
            abschneiden(pfad, 500);
        else if (art.endsWith(QLatin1String("halb")))
            abschneiden(pfad, 0.5);
        else if (art == QLatin1String("ohneende"))
            schreibeInhalt(pfad, StapelHilfen::inhalt(pfad).chopped(2));
        else if (art == QLatin1String("verdorben"))
            verderbeJpeg(pfad);
        else if (art == QLatin1String("sof1") || art == QLatin1String("sof3")) {
            QByteArray d = StapelHilfen::inhalt(pfad);
            d[d.indexOf(QByteArray("\xFF\xC0", 2)) + 1] = art == QLatin1String("sof1") ? '\xC1' : '\xC3';
            schreibeInhalt(pfad, d);
        } else if (art == QLatin1String("lzwverdorben")) {
            QByteArray d = StapelHilfen::inhalt(pfad);
            // 200 bytes starting a third of the way into the file are set to 0xFF.
            for (qsizetype i = d.size() / 3; i < d.size() / 3 + 200; ++i)
                d[i] = static_cast<char>(0xFF);
            schreibeInhalt(pfad, d);
        }

        // An intact file only has to report its size.
        if (groesse.isValid()) {
            QCOMPARE(PruefeBilddaten(pfad), groesse);
            return;
        }
        try {
            PruefeBilddaten(pfad);
            QFAIL("damaged data not noticed");
        } catch (const VorlanAblehnung& a) {
            // Refusal must come as VorlanAblehnung whose text holds the full path and the row's
            // reason.
            QVERIFY2(a.text().contains(pfad) && a.text().contains(grund), qPrintable(a.text()));
        }
    }

    // No false alarm on real camera files and scans (odd metadata, padding, big-endian TIFFs).
    void echteDateienSindHeil_data()
    {
        QTest::addColumn<QString>("name");
        // One row per .jpg and .tiff file in the test data folder; with none there the test has no
        // rows.
        for (const QString& name : QDir(TestUmgebung::testDaten(QString())).entryList({"*.jpg", "*.tiff"}, QDir::Files))
            QTest::newRow(qPrintable(name)) << name;
    }
    void echteDateienSindHeil()
    {
        QFETCH(QString, name);
        const QSize groesse = PruefeBilddaten(TestUmgebung::testDaten(name));
        // The check's size must match a full decode of the same file.
        QCOMPARE(groesse, LiesBild(TestUmgebung::testDaten(name)).size());
    }
};

// Runs without a GUI application, which these tests do not need.
QTEST_GUILESS_MAIN(BildDateiTest)
#include "bilddatei_test.moc"
