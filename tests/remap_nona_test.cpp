// The built-in remapper held against the real nona on a table of scripts: every lens code, both output
// projections, squeeze, roll, pitch, crop, every interpolator, 8- and 16-bit photos, photos with alpha.
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"

#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"
#include "TiffPixel.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QtTest>

#include <tiffio.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

namespace Fisheye = SynthetischesFisheye;

// Tally of one comparison between two TIFFs: the colour statistics cover only pixels that both
// remappers see, and text() formats the tally for the failure messages.
struct Vergleich {
    double mittel = 0;      // mean signed difference, levels
    double innerhalbEins = 0; // fraction of values within +-1
    int groesste = 0;       // largest difference
    int alphaAnders = 0;    // pixels seen by one remapper only
    // Count of colour values compared, three for each pixel both files see; mittel and
    // innerhalbEins are taken over this count.
    long werte = 0;
    QString text() const
    {
        return QStringLiteral("Mittel %1, innerhalb ±1 %2 %, größte %3, Alpha anders %4 (von %5 Werten)")
            .arg(mittel, 0, 'f', 4)
            .arg(innerhalbEins * 100, 0, 'f', 3)
            .arg(groesste)
            .arg(alphaAnders)
            .arg(werte);
    }
};

// Differences in levels of the files' own depth.
Vergleich vergleiche(const TiffPixel& a, const TiffPixel& b)
{
    // The loop reads each group of four values as three colours then alpha, and expects both files
    // to be the same size. A pixel counts as seen when its alpha is above zero. Pixels seen by one
    // file only go to alphaAnders and are skipped, and pixels seen by neither are ignored.
    // Example: a = (100, 50, 20, 255) and b = (101, 50, 18, 255) give differences -1, 0 and 2, so
    // summe 1, innen 2, groesste 2 and werte 3.
    Vergleich v;
    long summe = 0, innen = 0;
    for (size_t p = 0; p < a.werte.size(); p += 4) {
        const bool sa = a.werte[p + 3] > 0, sb = b.werte[p + 3] > 0;
        if (sa != sb) {
            ++v.alphaAnders;
            continue;
        }
        if (!sa)
            continue;
        for (int k = 0; k < 3; ++k) {
            const int d = static_cast<int>(a.werte[p + k]) - static_cast<int>(b.werte[p + k]);
            summe += d;
            innen += std::abs(d) <= 1;
            v.groesste = std::max(v.groesste, std::abs(d));
            ++v.werte;
        }
    }
    // With no pixel seen, mittel and innerhalbEins stay zero instead of dividing by zero; the
    // werte check in wieNona then fails the row.
    if (v.werte > 0) {
        v.mittel = static_cast<double>(summe) / v.werte;
        v.innerhalbEins = static_cast<double>(innen) / v.werte;
    }
    return v;
}

} // namespace

// Renders each script of a table with nona and with the library's RemapDatei, then holds the two
// TIFFs against each other by size, depth, samples, alpha coverage and colour differences.
class RemapNonaTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;
    QString m_jpeg, m_tiff8, m_tiff16, m_hochkant, m_grau, m_alpha8, m_alpha16, m_grauAlpha;
    double m_langGrad = 0, m_kurzGrad = 0;

private slots:
    // Needs nona; every photo is built from one synthetic fisheye scene of 600 × 400 pixels,
    // pitched by -10 degrees.
    void initTestCase()
    {
        QVERIFY2(!TestUmgebung::nona().isEmpty(), "nona fehlt");
        Fisheye::Kamera kamera;
        kamera.breite = 600;
        kamera.hoehe = 400;
        kamera.nickGrad = -10;
        const QImage raum = Fisheye::raum(kamera);
        // These two angles are written into the scripts as the photo's and the canvas's field of
        // view.
        m_langGrad = kamera.bildwinkelLangGrad();
        m_kurzGrad = kamera.bildwinkelKurzGrad();
        m_jpeg = m_ordner.filePath(QStringLiteral("raum.jpg"));
        m_tiff8 = m_ordner.filePath(QStringLiteral("raum.tif"));
        m_tiff16 = m_ordner.filePath(QStringLiteral("raum16.tif"));
        m_hochkant = m_ordner.filePath(QStringLiteral("hochkant.jpg"));
        QVERIFY(Fisheye::speichere(raum, m_jpeg, 90));
        QVERIFY(Fisheye::speichere(raum, m_tiff8));
        // Turned by 90 degrees the photo is 400 wide and 600 high; its row rolls it back with
        // r270.
        QVERIFY(Fisheye::speichere(raum.transformed(QTransform().rotate(90)), m_hochkant, 90));
        m_grau = m_ordner.filePath(QStringLiteral("grau.jpg"));
        QVERIFY(raum.convertToFormat(QImage::Format_Grayscale8).save(m_grau, "JPG", 90));
        // 16 bits with detail below the 8-bit steps
        TIFF* tif = TIFFOpen(QFile::encodeName(m_tiff16).constData(), "w");
        QVERIFY(tif);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 600u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 400u);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 400u);
        const QImage rgb = raum.convertToFormat(QImage::Format_RGB888);
        std::vector<uint16_t> zeile(600 * 3);
        for (int y = 0; y < 400; ++y) {
            const uchar* q = rgb.constScanLine(y);
            for (int x = 0; x < 600 * 3; ++x)
                zeile[x] = static_cast<uint16_t>(q[x] * 250 + ((x / 3) * 7 + y * 3) % 256);
            TIFFWriteScanline(tif, zeile.data(), y, 0);
        }
        TIFFClose(tif);

        // Photos with alpha: a disc and a bar masked out over bright green (which must not bleed in), a band of
        // faint alpha that still counts as seen (8 bits: 1; 16 bits: 300) and, in 16 bits, one that does not (200).
        m_alpha8 = m_ordner.filePath(QStringLiteral("alpha8.tif"));
        m_alpha16 = m_ordner.filePath(QStringLiteral("alpha16.tif"));
        m_grauAlpha = m_ordner.filePath(QStringLiteral("grau_alpha.tif"));
        // Alpha for pixel (x, y): zero inside the disc of radius 60 around (380, 170) and in the
        // bar x 100 to 139, y 50 to 329; faint in rows 360 to 379; full elsewhere.
        auto deckung = [](int x, int y, bool sechzehn) -> int {
            const int voll = sechzehn ? 65535 : 255;
            if (std::hypot(x - 380.0, y - 170.0) < 60 || (x >= 100 && x < 140 && y >= 50 && y < 330))
                return 0;
            if (y >= 360 && y < 380)
                return sechzehn ? (x < 300 ? 200 : 300) : 1;
            return voll;
        };
        // Three files, RGB 8 bit, RGB 16 bit and grey 8 bit, each with one extra sample marked as
        // unassociated alpha.
        for (const auto& [pfad, bits, farben] : {std::tuple{m_alpha8, 8, 3}, std::tuple{m_alpha16, 16, 3},
                                                  std::tuple{m_grauAlpha, 8, 1}}) {
            TIFF* t = TIFFOpen(QFile::encodeName(pfad).constData(), "w");
            QVERIFY(t);
            const bool sechzehn = bits == 16;
            const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 600u);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, 400u);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, farben + 1);
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, farben == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16u);
            const QImage quelle = raum.convertToFormat(farben == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
            std::vector<uint16_t> zeile16(600 * 4);
            std::vector<uint8_t> zeile8(600 * 4);
            for (int y = 0; y < 400; ++y) {
                const uchar* q = quelle.constScanLine(y);
                for (int x = 0; x < 600; ++x) {
                    const int a = deckung(x, y, sechzehn);
                    for (int c = 0; c <= farben; ++c) {
                        // The last sample carries the alpha. Masked pixels get bright green in RGB
                        // (0, 255, 0) or 255 in grey, so any bleed of them into seen pixels shows
                        // as a difference; other pixels take the photo's value.
                        int v = c == farben ? a : (a == 0 ? (c == 1 || farben == 1 ? 255 : 0) : q[x * farben + c]);
                        // Only colours are widened, 255 to 65535; deckung already returns alpha in
                        // the 16-bit range.
                        if (sechzehn && c < farben)
                            v = v * 257;
                        zeile16[x * (farben + 1) + c] = static_cast<uint16_t>(v);
                        // Both buffers are filled but only the one matching the depth is written;
                        // in 8 bits every v is at most 255, so the narrowing keeps it whole.
                        zeile8[x * (farben + 1) + c] = static_cast<uint8_t>(v);
                    }
                }
                TIFFWriteScanline(t, sechzehn ? static_cast<void*>(zeile16.data()) : zeile8.data(), y, 0);
            }
            TIFFClose(t);
        }
    }

    void wieNona_data()
    {
        QTest::addColumn<QString>("photo"); // jpg, tif, tif16, hochkant, grau, alpha8, alpha16, grauAlpha
        QTest::addColumn<QString>("panorama");
        QTest::addColumn<QString>("bild");  // after "o w.. h.." without n
        QTest::addColumn<int>("interpolator");

        // Fifteen significant digits keep the script's angle close to the camera's.
        const QString lang = QString::number(m_langGrad, 'g', 15);
        const QString kurz = QString::number(m_kurzGrad, 'g', 15);
        // Default canvas: Panini projection (f19) with the P parameters 100 0 0, the same size as
        // the photo.
        const QString panini = "p f19 w600 h400 v" + lang + " n\"TIFF c:NONE\" P\"100 0 0\"";
        auto objektiv = [&](const QString& f) { return "f" + f + " v" + lang + " y0 p0 r0"; };
        for (const char* f : {"2", "3", "8", "10", "20", "21"})
            QTest::newRow(qPrintable(QStringLiteral("Objektiv f%1").arg(f))) << "jpg" << panini << objektiv(f) << 2;
        QTest::newRow("rectilinear") << "jpg" << "p f0 w600 h400 v100 n\"TIFF c:NONE\"" << objektiv("3") << 2;
        for (const char* s : {"0", "50", "150"})
            QTest::newRow(qPrintable(QStringLiteral("Stauchung %1").arg(s)))
                << "jpg" << "p f19 w600 h400 v" + lang + " n\"TIFF c:NONE\" P\"" + s + " 0 0\"" << objektiv("3") << 2;
        // nona cuts a Panini canvas taller than 160 degrees
        QTest::newRow("Panini über 160 Grad hoch") << "jpg" << "p f19 w300 h1600 v120 n\"TIFF c:NONE\" P\"100 0 0\""
                                                  << objektiv("3") << 2;
        // The canvas uses the short side's angle, since after the roll the photo's long side
        // stands upright.
        QTest::newRow("hochkant r270") << "hochkant" << "p f19 w600 h400 v" + kurz + " n\"TIFF c:NONE\" P\"100 0 0\""
                                       << "f3 v" + kurz + " y0 p0 r270" << 2;
        QTest::newRow("Nicken") << "jpg" << panini << "f3 v" + lang + " y0 p-10 r0" << 2;
        QTest::newRow("Gieren und Nicken rectilinear") << "jpg" << "p f0 w600 h400 v90 n\"TIFF c:NONE\""
                                                       << "f3 v" + lang + " y15 p20 r0" << 2;
        QTest::newRow("Beschnitt") << "jpg" << panini << "f3 v" + lang + " y0 p0 r0  S20,560,40,380" << 2;
        QTest::newRow("Beschnitt Kreis") << "jpg" << panini << "f2 v" + lang + " y0 p0 r0 S40,560,10,390" << 2;
        QTest::newRow("Beschnitt sinc") << "jpg" << panini << "f3 v" + lang + " y0 p0 r0 S20,560,40,380" << 3;
        // Every interpolator code from 0 to 7 on the same scene.
        for (int i = 0; i < 8; ++i)
            QTest::newRow(qPrintable(QStringLiteral("Interpolator i%1").arg(i))) << "jpg" << panini << objektiv("3") << i;
        QTest::newRow("graues JPEG") << "grau" << panini << objektiv("3") << 2;
        QTest::newRow("TIFF 8 Bit") << "tif" << panini << objektiv("3") << 2;
        QTest::newRow("TIFF 16 Bit") << "tif16" << panini << objektiv("3") << 2;
        QTest::newRow("TIFF 16 Bit Beschnitt bilinear") << "tif16" << panini << "f3 v" + lang + " y0 p0 r0 S20,560,40,380" << 5;
        // a photo's alpha: its transparent pixels are no taps
        QTest::newRow("TIFF Alpha") << "alpha8" << panini << objektiv("3") << 2;
        QTest::newRow("TIFF Alpha bilinear") << "alpha8" << panini << objektiv("3") << 5;
        QTest::newRow("TIFF Alpha nächster") << "alpha8" << panini << objektiv("3") << 6;
        QTest::newRow("TIFF Alpha sinc") << "alpha8" << panini << objektiv("3") << 3;
        QTest::newRow("TIFF Alpha Beschnitt") << "alpha8" << panini << "f3 v" + lang + " y0 p0 r0 S20,560,40,380" << 2;
        QTest::newRow("TIFF Alpha 16 Bit") << "alpha16" << panini << objektiv("3") << 2;
        QTest::newRow("TIFF Alpha 16 Bit spline64") << "alpha16" << panini << objektiv("3") << 4;
        // A grey photo with alpha on a rectilinear canvas, with interpolator 1.
        QTest::newRow("TIFF grau mit Alpha") << "grauAlpha" << "p f0 w600 h400 v100 n\"TIFF c:NONE\"" << objektiv("3") << 1;
    }
    // Builds one script from the row's parts, lets nona and the library each render it to a TIFF,
    // reads both back and checks the statistics from vergleiche.
    void wieNona()
    {
        QFETCH(QString, photo);
        QFETCH(QString, panorama);
        QFETCH(QString, bild);
        QFETCH(int, interpolator);
        const QHash<QString, QString> fotos{{"jpg", m_jpeg},         {"tif", m_tiff8},         {"tif16", m_tiff16},
                                            {"grau", m_grau},        {"hochkant", m_hochkant}, {"alpha8", m_alpha8},
                                            {"alpha16", m_alpha16}, {"grauAlpha", m_grauAlpha}};
        const QString eingabe = fotos.value(photo);
        // The portrait photo is 400 wide and 600 high, and its image line must give that size.
        const QString groesse = photo == "hochkant" ? "o w400 h600 " : "o w600 h400 ";
        // Lines end in CRLF, and the same text is handed to nona as a file and to LiesRemapSkript
        // as a string.
        const QString skript = panorama + "\r\n" + groesse + bild + " n\"" + eingabe + "\"\r\nm i" +
                               QString::number(interpolator) + "\r\n";
        const QString skriptPfad = m_ordner.filePath(QStringLiteral("job.pto"));
        {
            QFile datei(skriptPfad);
            QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
            datei.write(skript.toUtf8());
        }
        const QString nonaAus = m_ordner.filePath(QStringLiteral("nona"));
        // Removing the last row's output means a nona that writes nothing leaves no old file, and
        // the check on b.breite then fails.
        QFile::remove(nonaAus + ".tif");
        QProcess nona;
        nona.start(TestUmgebung::nona(), {QStringLiteral("-o"), nonaAus, skriptPfad});
        QVERIFY(nona.waitForFinished(120000));
        QCOMPARE(nona.exitCode(), 0);

        const Remap::RemapParameter p = Remap::LiesRemapSkript(skript.toStdString(), "job.pto");
        const QString eigenAus = m_ordner.filePath(QStringLiteral("eigen.tif"));
        QVERIFY(Remap::RemapDatei(p, eigenAus.toStdString()));

        const TiffPixel a = LiesTiffPixel(eigenAus);
        const TiffPixel b = LiesTiffPixel(nonaAus + ".tif");
        QVERIFY(b.breite > 0);
        QCOMPARE(a.breite, b.breite);
        QCOMPARE(a.hoehe, b.hoehe);
        QCOMPARE(a.bits, b.bits);
        QCOMPARE(a.proben, b.proben);
        const Vergleich v = vergleiche(a, b);
        qInfo("%s", qPrintable(v.text()));
        // At least a tenth of all colour values must be seen by both: for 600 × 400 that is more
        // than 72000 of 720000.
        QVERIFY2(v.werte > 0.1 * a.breite * a.hoehe * 3, qPrintable(v.text())); // enough of the picture is seen
        // The mean signed difference stays within a tenth of a level, so neither remapper is
        // brighter or darker overall.
        QVERIFY2(std::abs(v.mittel) <= 0.1, qPrintable(v.text()));
        // At most one value in a thousand may differ by more than one level.
        QVERIFY2(v.innerhalbEins >= 0.999, qPrintable(v.text()));
        // In 16 bits one level is 1/257 of an 8-bit level: at a hard edge a tap moved by 1e-4 px (another
        // CPU's SIMD width or fused multiply-add) already differs by a few levels. Allow a quarter of an 8-bit level.
        QVERIFY2(v.groesste <= (a.bits == 16 ? 64 : 2), qPrintable(v.text()));
        // Both remappers must agree exactly on which pixels are seen.
        QVERIFY2(v.alphaAnders == 0, qPrintable(v.text()));
    }
};

QTEST_GUILESS_MAIN(RemapNonaTest)
#include "remap_nona_test.moc"
