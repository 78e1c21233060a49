/*
 * Tests the image probe that reads width and height from JPEG and TIFF headers without decoding,
 * plus its path helpers, its output-structure reader and its pixel limit. Most cases build their
 * input in memory: real JPEG streams come from libjpeg-turbo and are then patched byte by byte,
 * and TIFF headers are assembled field by field. Each file goes into one temporary directory, and
 * the size the probe reports is checked against the expected size and, where possible, against
 * what the full decoder returns. Opening errors and rejections arrive as exceptions, while
 * unreadable content is reported through the result's error flag.
 */
#include "app/Fehler.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"

#include "StapelHilfen.h"
#include "TestUmgebung.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <turbojpeg.h>

namespace {

// A real JPEG stream from libjpeg-turbo: a colour gradient, baseline or progressive.
QByteArray jpegStrom(int breite, int hoehe, bool progressiv)
{
    // Format_RGB888 packs three bytes per pixel with no alpha, which matches the TJPF_RGB layout
    // passed to the compressor below.
    QImage bild(breite, hoehe, QImage::Format_RGB888);
    for (int y = 0; y < hoehe; ++y)
        for (int x = 0; x < breite; ++x)
            bild.setPixel(x, y, qRgb(x * 255 / breite, y * 255 / hoehe, 90));
    // The handle is destroyed before the result is checked, so it is released on both paths;
    // qFatal then ends the whole test run.
    tjhandle handle = tjInitCompress();
    unsigned char* puffer = nullptr;
    unsigned long groesse = 0;
    // The real line stride is passed because QImage pads each scanline to four bytes. For example,
    // width 97 needs 291 bytes but has a stride of 292, so passing breite * 3 would shear the
    // image.
    const int ok = tjCompress2(handle, bild.constBits(), breite, static_cast<int>(bild.bytesPerLine()), hoehe, TJPF_RGB,
                               &puffer, &groesse, TJSAMP_420, 85, progressiv ? TJFLAG_PROGRESSIVE : 0);
    tjDestroy(handle);
    if (ok != 0)
        qFatal("tjCompress2 failed");
    // The library allocated the output buffer, so its bytes are copied into the QByteArray before
    // tjFree releases them.
    QByteArray ergebnis(reinterpret_cast<const char*>(puffer), static_cast<qsizetype>(groesse));
    tjFree(puffer);
    return ergebnis;
}

// Appends the two bytes of wert in the chosen byte order. The TIFF headers below use both orders,
// and JPEG segment lengths use big-endian.
void anhaengen16(QByteArray& ziel, quint16 wert, bool big)
{
    char b[2];
    if (big)
        qToBigEndian(wert, b);
    else
        qToLittleEndian(wert, b);
    ziel.append(b, 2);
}

void anhaengen32(QByteArray& ziel, quint32 wert, bool big)
{
    char b[4];
    if (big)
        qToBigEndian(wert, b);
    else
        qToLittleEndian(wert, b);
    ziel.append(b, 4);
}

// Describes one synthetic TIFF first IFD. The types are TIFF field types, and ohneHoehe drops tag
// 257 entirely so the missing-tag error can be tested.
struct TiffKopf {
    bool big = false;
    int typBreite = 3; // 3 SHORT, 4 LONG
    int typHoehe = 3;
    quint32 breite = 0;
    quint32 hoehe = 0;
    bool hoeheZuerst = false;
    bool ohneHoehe = false;
    // The IFD is always written straight after the 8-byte header, so any value other than 8
    // produces an offset that points to the wrong place.
    quint32 ifdVersatz = 8;
};

// A TIFF header with a first IFD written byte by byte. A SHORT value leaves junk in the unused half of
// its value field, so a reader that takes four bytes for it reports a wrong size.
QByteArray tiffKopf(const TiffKopf& k)
{
    // The header is the byte-order mark, then the number 42, then the IFD offset, all in the
    // chosen order.
    QByteArray d(k.big ? "MM" : "II");
    anhaengen16(d, 42, k.big);
    anhaengen32(d, k.ifdVersatz, k.big);
    struct Eintrag {
        quint16 tag;
        int typ;
        quint32 wert;
    };
    QList<Eintrag> eintraege{{254, 4, 0}}; // NewSubfileType ahead, as many writers put it
    const Eintrag breite{256, k.typBreite, k.breite};
    const Eintrag hoehe{257, k.typHoehe, k.hoehe};
    if (k.hoeheZuerst) {
        if (!k.ohneHoehe)
            eintraege << hoehe;
        eintraege << breite;
    } else {
        eintraege << breite;
        if (!k.ohneHoehe)
            eintraege << hoehe;
    }
    // With height present the IFD has five entries of 12 bytes each. The whole buffer is therefore
    // 8 + 2 + 60 + 4 + 64 = 138 bytes, and the trailing zeros keep a reader from hitting the end
    // of the file right after the IFD.
    eintraege << Eintrag{259, 3, 1} << Eintrag{262, 3, 2};
    anhaengen16(d, static_cast<quint16>(eintraege.size()), k.big);
    for (const Eintrag& e : eintraege) {
        anhaengen16(d, e.tag, k.big);
        anhaengen16(d, static_cast<quint16>(e.typ), k.big);
        // Each entry has a count of one, so every value fits in the four-byte value field and no
        // out-of-line data is needed.
        anhaengen32(d, 1, k.big);
        if (e.typ == 3) {
            anhaengen16(d, static_cast<quint16>(e.wert), k.big);
            d.append("\xAB\xCD", 2);
        } else {
            anhaengen32(d, e.wert, k.big);
        }
    }
    anhaengen32(d, 0, k.big); // no next IFD
    d.append(QByteArray(64, '\0'));
    return d;
}

} // namespace

// Each slot is one test function, and the _data slots feed their rows to the slot of the same
// name. All files live in m_ordner, which exists for the lifetime of the test object, and rows
// that reuse a file name overwrite the earlier file.
class BildSondeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;

    // Writes the bytes under name and returns the full path. A short write aborts the run, so a
    // test never probes a half-written file.
    QString schreibe(const QString& name, const QByteArray& inhalt)
    {
        const QString pfad = m_ordner.filePath(name);
        QFile datei(pfad);
        if (!datei.open(QIODevice::WriteOnly) || datei.write(inhalt) != inhalt.size())
            qFatal("cannot write test file");
        return pfad;
    }

private slots:
    void pfadHelfer_data()
    {
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("endung");
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<bool>("tiff");
        // Only the last path component counts: the extension starts at its last dot, and the type
        // check ignores letter case.
        QTest::newRow("jpg") << "/a/b/foto.jpg" << "foto.jpg" << ".jpg" << true << false;
        QTest::newRow("JPEG gross") << "/a/foto.JPEG" << "foto.JPEG" << ".JPEG" << true << false;
        // The backslash is treated as a separator here, so the name is the part after the last
        // backslash and only .Tif counts as the extension.
        QTest::newRow("Tif gemischt") << "C:\\Bilder\\x.y.Tif" << "x.y.Tif" << ".Tif" << false << true;
        QTest::newRow("tiff") << "rel/scan.tiff" << "scan.tiff" << ".tiff" << false << true;
        // The dot belongs to a directory, so the name has no extension at all. Compare the row
        // below, where a trailing dot yields the extension ".".
        QTest::newRow("Punkt nur im Ordner") << "/a.jpg/foto" << "foto" << "" << false << false;
        QTest::newRow("ohne Ordner") << "bild.png" << "bild.png" << ".png" << false << false;
        QTest::newRow("jp2") << "/x/bild.jp2" << "bild.jp2" << ".jp2" << false << false;
        QTest::newRow("endet auf Punkt") << "/x/bild." << "bild." << "." << false << false;
        // Only ASCII letters are raised: a dotless i must not turn ".tıf" into ".TIF".
        QTest::newRow("punktloses i") << QStringLiteral("/x/bild.t\u0131f") << QStringLiteral("bild.t\u0131f")
                                      << QStringLiteral(".t\u0131f") << false << false;
    }
    void pfadHelfer()
    {
        QFETCH(QString, pfad);
        QFETCH(QString, name);
        QFETCH(QString, endung);
        QFETCH(bool, jpeg);
        QFETCH(bool, tiff);
        QCOMPARE(DateiName(pfad), name);
        QCOMPARE(DateiEndung(pfad), endung);
        QCOMPARE(IstJpegEndung(pfad), jpeg);
        QCOMPARE(IstTiffEndung(pfad), tiff);
    }

    // Camera files carry an Exif segment with a thumbnail ahead of the frame header; the size must be the
    // main image's, the one the decoder produces.
    void kameraJpegs_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QSize>("groesse");
        QTest::addColumn<QSize>("vorschaubild");
        QTest::newRow("Canon 40D") << "Canon_40D.jpg" << QSize(100, 68) << QSize(68, 46);
        QTest::newRow("Nikon D70") << "Nikon_D70.jpg" << QSize(100, 66) << QSize();
        QTest::newRow("Kodak CX7530") << "Kodak_CX7530.jpg" << QSize(100, 78) << QSize();
        QTest::newRow("Fujifilm hochkant") << "Fujifilm_FinePix_E500.jpg" << QSize(59, 100) << QSize();
        QTest::newRow("Nikon mit GPS") << "Nikon_DSCN0010_gps.jpg" << QSize(640, 480) << QSize();
        QTest::newRow("Orientierung 6") << "orientierung_6.jpg" << QSize(450, 600) << QSize();
        QTest::newRow("seltsame Metadaten 1") << "image01137.jpg" << QSize(88, 64) << QSize();
        QTest::newRow("seltsame Metadaten 2") << "image01551.jpg" << QSize(61, 58) << QSize();
    }
    // Compares the probe with the real decoder on stored test files. Only the one row with a
    // thumbnail size also checks that the probe did not report the thumbnail's dimensions.
    void kameraJpegs()
    {
        QFETCH(QString, datei);
        QFETCH(QSize, groesse);
        QFETCH(QSize, vorschaubild);
        const QString pfad = TestUmgebung::testDaten(datei);
        const BildGroesse g = ReadImageSize(pfad);
        QVERIFY(!g.fehler);
        QCOMPARE(QSize(g.breite, g.hoehe), groesse);
        QCOMPARE(LiesJpeg(pfad).size(), groesse);
        if (vorschaubild.isValid())
            QVERIFY(QSize(g.breite, g.hoehe) != vorschaubild);
    }

    // A thumbnail JPEG placed inside an APP1 segment ahead of the main frame header is jumped over.
    void vorschaubildImAppSegment()
    {
        // Two real streams are made. The small one becomes an embedded thumbnail, so its own frame
        // header lies inside APP1, ahead of the main one.
        const QByteArray haupt = jpegStrom(120, 80, false);
        const QByteArray klein = jpegStrom(32, 24, false);
        QByteArray app1("\xFF\xE1", 2);
        const QByteArray inhalt = QByteArray("Exif\0\0", 6) + klein;
        // A JPEG segment length is big-endian and counts its own two bytes, so it is the content
        // size plus 2.
        anhaengen16(app1, static_cast<quint16>(inhalt.size() + 2), true);
        app1 += inhalt;
        // The segment goes straight after the two-byte start-of-image marker, ahead of everything
        // the encoder wrote.
        const QByteArray datei = haupt.left(2) + app1 + haupt.mid(2);
        const QString pfad = schreibe(QStringLiteral("mit_vorschau.jpg"), datei);
        const BildGroesse g = ReadImageSize(pfad);
        QVERIFY(!g.fehler);
        QCOMPARE(QSize(g.breite, g.hoehe), QSize(120, 80));
        QCOMPARE(LiesJpeg(pfad).size(), QSize(120, 80));
    }

    // A quantisation table whose last value is 255 ends in 0xFF right before the frame marker, as in the
    // progressive photos of a Nikon D90. The table byte must not swallow the marker's 0xFF.
    void tabelleEndetMitFF_data()
    {
        QTest::addColumn<bool>("progressiv");
        QTest::newRow("baseline") << false;
        QTest::newRow("progressiv") << true;
    }
    // Finds the frame marker, then the last DQT segment before it. The test then makes sure that
    // segment ends exactly at the marker, so the byte changed below is the table's final value.
    void tabelleEndetMitFF()
    {
        QFETCH(bool, progressiv);
        QByteArray strom = jpegStrom(150, 100, progressiv);
        const qsizetype sof = strom.indexOf(QByteArray(progressiv ? "\xFF\xC2" : "\xFF\xC0", 2));
        const qsizetype dqt = strom.lastIndexOf(QByteArray("\xFF\xDB", 2), sof);
        QVERIFY(dqt > 0);
        QCOMPARE(dqt + 2 + qFromBigEndian<quint16>(strom.constData() + dqt + 2), sof); // the table ends at the marker
        // Ensures the changed byte will be the only 0xFF directly ahead of the marker, so the case
        // is not already present in the unmodified stream.
        QVERIFY(strom.at(sof - 2) != '\xFF');
        // 255 is a legal 8-bit table value, so the decoder still accepts the stream, as the next
        // check confirms.
        strom[sof - 1] = '\xFF';
        const QString pfad = schreibe(QStringLiteral("tabelle_ff.jpg"), strom);
        QCOMPARE(LiesJpeg(pfad).size(), QSize(150, 100)); // still a valid stream
        const BildGroesse g = ReadImageSize(pfad);
        QVERIFY(!g.fehler);
        QCOMPARE(QSize(g.breite, g.hoehe), QSize(150, 100));
    }

    void erzeugteJpegs_data()
    {
        QTest::addColumn<bool>("progressiv");
        QTest::addColumn<QSize>("groesse");
        QTest::newRow("baseline") << false << QSize(97, 61);
        QTest::newRow("progressiv") << true << QSize(97, 61);
        QTest::newRow("progressiv hochkant") << true << QSize(40, 130);
    }
    void erzeugteJpegs()
    {
        QFETCH(bool, progressiv);
        QFETCH(QSize, groesse);
        const QByteArray strom = jpegStrom(groesse.width(), groesse.height(), progressiv);
        // Entropy-coded data stuffs every 0xFF with a zero byte, so FF C2 can only appear as a
        // real marker. Its presence therefore shows the progressive flag took effect and its
        // absence shows baseline.
        QCOMPARE(strom.contains(QByteArray("\xFF\xC2", 2)), progressiv);
        const QString pfad = schreibe(QStringLiteral("erzeugt.jpeg"), strom);
        const BildGroesse g = ReadImageSize(pfad);
        QVERIFY(!g.fehler);
        QCOMPARE(QSize(g.breite, g.hoehe), groesse);
    }

    // Damaged or unusual JPEG streams, made from a real one.
    void jpegSonderfaelle_data()
    {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<bool>("fehler");
        QTest::addColumn<QSize>("groesse");
        // Every variant below is a copy of this one 64 × 48 stream, with bytes changed at fixed
        // distances from its frame marker.
        const QByteArray echt = jpegStrom(64, 48, false);
        const qsizetype sof = echt.indexOf(QByteArray("\xFF\xC0", 2));
        QVERIFY(sof > 0);

        QByteArray sof1 = echt;
        // sof + 1 is the marker's second byte, so only the frame kind changes while the header
        // fields stay the same.
        sof1[sof + 1] = '\xC1';
        QByteArray sof9 = echt;
        sof9[sof + 1] = '\xC9';
        QByteArray sof10 = echt;
        sof10[sof + 1] = '\xCA';
        QByteArray lossless = echt;
        lossless[sof + 1] = '\xC3';
        QByteArray hoeheNull = echt;
        // In a frame header the length takes sof + 2 and sof + 3 and the precision sof + 4, so sof
        // + 5 and sof + 6 hold the height, followed by the width.
        hoeheNull[sof + 5] = 0;
        hoeheNull[sof + 6] = 0;
        QByteArray falscheSignatur = echt;
        // Changing the second byte means the file no longer opens with the start-of-image marker.
        falscheSignatur[1] = '\xD9';

        QTest::newRow("echt") << echt << false << QSize(64, 48);
        // The frame kinds the decoder reads count (extended sequential, arithmetic coding).
        QTest::newRow("SOF1") << sof1 << false << QSize(64, 48);
        QTest::newRow("SOF9 arithmetisch") << sof9 << false << QSize(64, 48);
        QTest::newRow("SOF10 arithmetisch progressiv") << sof10 << false << QSize(64, 48);
        QTest::newRow("verlustfrei SOF3") << lossless << true << QSize();
        // A zero height is passed through as 0 rather than treated as an error.
        QTest::newRow("Höhe 0") << hoeheNull << false << QSize(64, 0);
        QTest::newRow("falsche Signatur") << falscheSignatur << true << QSize();
        QTest::newRow("PNG-Signatur") << QByteArray("\x89PNG\r\n\x1a\n0000000000000000", 24) << true << QSize();
        QTest::newRow("leer") << QByteArray() << true << QSize();
        QTest::newRow("nur ein Byte") << QByteArray("\xFF", 1) << true << QSize();
        QTest::newRow("vor dem Rahmenkopf abgeschnitten") << echt.left(sof) << true << QSize();
        // Stopping at sof + 7 keeps the height but leaves the width incomplete. The next row stops
        // at sof + 9, right after the width, which is enough to succeed.
        QTest::newRow("im Rahmenkopf abgeschnitten") << echt.left(sof + 7) << true << QSize();
        QTest::newRow("Rahmenkopf ganz am Ende") << echt.left(sof + 9) << false << QSize(64, 48);
        // An APP segment whose length points beyond the end of the file.
        QTest::newRow("APP-Länge zu gross") << QByteArray("\xFF\xD8\xFF\xE1\xFF\xF0", 6) + echt.mid(2) << true << QSize();
        // Bytes 0xFF 0xC0 inside a quantisation table are taken for a frame header (segments other than
        // APPn are scanned byte by byte).
        QByteArray dqt("\xFF\xDB", 2);
        // The table carries a complete-looking frame header of its own, and the expected 9 × 7 is
        // what that fake header describes rather than the real 64 × 48.
        const QByteArray tabelle = QByteArray("\x00\x01\x02\xFF\xC0\x00\x11\x08\x00\x07\x00\x09\x03", 13);
        anhaengen16(dqt, static_cast<quint16>(tabelle.size() + 2), true);
        dqt += tabelle;
        QTest::newRow("FF C0 in DQT") << echt.left(2) + dqt + echt.mid(2) << false << QSize(9, 7);
        // Fill bytes before a marker are passed over.
        QTest::newRow("Füllbyte vor SOF0") << QByteArray("\xFF\xD8\xFF\xFF\xC0\x00\x11\x08\x00\x30\x00\x40\x03\x01", 14)
                                           << false << QSize(64, 48);
        // Like the previous row, this stream ends right after the component count. The probe needs
        // only the header fields up to the width, not the component list.
        QTest::newRow("drei Füllbytes vor SOF2")
            << QByteArray("\xFF\xD8\x00\xFF\xFF\xFF\xC2\x00\x11\x08\x00\x30\x00\x40\x03\x01", 16) << false
            << QSize(64, 48);
    }
    void jpegSonderfaelle()
    {
        QFETCH(QByteArray, inhalt);
        QFETCH(bool, fehler);
        QFETCH(QSize, groesse);
        const BildGroesse g = ReadImageSize(schreibe(QStringLiteral("sonderfall.jpg"), inhalt));
        // When an error is expected, only the flag is compared and the reported size is ignored.
        QCOMPARE(g.fehler, fehler);
        if (!fehler)
            QCOMPARE(QSize(g.breite, g.hoehe), groesse);
    }

    void echteTiffs_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<QSize>("groesse");
        QTest::newRow("big-endian, LZW, RGBA") << "Arbitro.tiff" << QSize(174, 38);
        QTest::newRow("little-endian, LZW, Streifen") << "Picoawards.tiff" << QSize(436, 547);
    }
    // Checks the probe against the TIFF decoder on stored files, covering both byte orders.
    void echteTiffs()
    {
        QFETCH(QString, datei);
        QFETCH(QSize, groesse);
        const QString pfad = TestUmgebung::testDaten(datei);
        const BildGroesse g = ReadImageSize(pfad);
        QVERIFY(!g.fehler);
        QCOMPARE(QSize(g.breite, g.hoehe), groesse);
        QCOMPARE(LiesTiff(pfad).size(), groesse);
    }

    // Both byte orders, SHORT and LONG, in either order of the tags; the same size every time.
    void tiffKoepfe_data()
    {
        QTest::addColumn<bool>("big");
        QTest::addColumn<int>("typBreite");
        QTest::addColumn<int>("typHoehe");
        QTest::addColumn<bool>("hoeheZuerst");
        QTest::addColumn<quint32>("breite");
        QTest::addColumn<quint32>("hoehe");
        for (bool big : {false, true}) {
            const char* ordnung = big ? "MM" : "II";
            QTest::addRow("%s SHORT", ordnung) << big << 3 << 3 << false << 1234u << 567u;
            // Both values exceed 16 bits, so a reader that took only two bytes would get a wrong
            // result. For example, 65537 would come out as 1.
            QTest::addRow("%s LONG", ordnung) << big << 4 << 4 << false << 70000u << 65537u;
            QTest::addRow("%s SHORT und LONG", ordnung) << big << 3 << 4 << false << 4000u << 3000u;
            // Tag 257 comes ahead of 256, so a reader that expects the width entry first would
            // swap the dimensions.
            QTest::addRow("%s 257 vor 256", ordnung) << big << 4 << 3 << true << 321u << 123u;
        }
    }
    void tiffKoepfe()
    {
        QFETCH(bool, big);
        QFETCH(int, typBreite);
        QFETCH(int, typHoehe);
        QFETCH(bool, hoeheZuerst);
        QFETCH(quint32, breite);
        QFETCH(quint32, hoehe);
        TiffKopf k;
        k.big = big;
        k.typBreite = typBreite;
        k.typHoehe = typHoehe;
        k.hoeheZuerst = hoeheZuerst;
        k.breite = breite;
        k.hoehe = hoehe;
        // The .tif name sends the file to the TIFF reader, and the same file name is reused for
        // every row.
        const BildGroesse g = ReadImageSize(schreibe(QStringLiteral("kopf.tif"), tiffKopf(k)));
        QVERIFY(!g.fehler);
        QCOMPARE(g.breite, static_cast<int>(breite));
        QCOMPARE(g.hoehe, static_cast<int>(hoehe));
    }

    // A TIFF written by libtiff itself, in the little-endian order of this machine.
    void tiffVonLibtiff()
    {
        QImage bild(203, 71, QImage::Format_RGB32);
        bild.fill(Qt::darkCyan);
        // The upper-case extension also checks that case does not affect the choice of reader.
        const QString pfad = m_ordner.filePath(QStringLiteral("libtiff.TIF"));
        SchreibeTiff(bild, pfad, TiffKompression::Lzw);
        const BildGroesse g = ReadImageSize(pfad);
        QVERIFY(!g.fehler);
        QCOMPARE(QSize(g.breite, g.hoehe), QSize(203, 71));
    }

    void tiffFehler_data()
    {
        QTest::addColumn<QByteArray>("inhalt");
        TiffKopf ohneHoehe;
        ohneHoehe.breite = 10;
        ohneHoehe.ohneHoehe = true;
        TiffKopf hoeheNull;
        hoeheNull.breite = 10;
        hoeheNull.hoehe = 0;
        TiffKopf weitWeg;
        weitWeg.breite = 10;
        weitWeg.hoehe = 10;
        // The 138-byte file cannot reach offset 100000.
        weitWeg.ifdVersatz = 100000;
        TiffKopf gut;
        gut.breite = 10;
        gut.hoehe = 10;
        QByteArray falscheOrdnung = tiffKopf(gut);
        // With "IM" the two byte-order bytes disagree, so the header matches neither order.
        falscheOrdnung[1] = 'M';
        QTest::newRow("ohne Tag 257") << tiffKopf(ohneHoehe);
        QTest::newRow("Höhe 0") << tiffKopf(hoeheNull);
        QTest::newRow("IFD hinter dem Dateiende") << tiffKopf(weitWeg);
        QTest::newRow("IM statt II") << falscheOrdnung;
        // 28 bytes keep the header, the entry count and the first entry, but only 6 bytes of the
        // width entry, so its value is cut off.
        QTest::newRow("im IFD abgeschnitten") << tiffKopf(gut).left(8 + 2 + 12 + 6);
        QTest::newRow("nur die Ordnung") << QByteArray("II");
        QTest::newRow("leer") << QByteArray();
        // The name alone selects the TIFF reader, so JPEG content fails as an unreadable TIFF.
        QTest::newRow("JPEG mit .tif") << jpegStrom(16, 16, false);
    }
    void tiffFehler()
    {
        QFETCH(QByteArray, inhalt);
        QVERIFY(ReadImageSize(schreibe(QStringLiteral("kaputt.tif"), inhalt)).fehler);
    }

    void tiffMitJpegEndungScheitert()
    {
        // The content is a valid TIFF, but the .jpg name sends it to the JPEG reader, which
        // reports an error instead of a size.
        const QString pfad = m_ordner.filePath(QStringLiteral("eigentlich_tiff.jpg"));
        QVERIFY(QFile::copy(TestUmgebung::testDaten(QStringLiteral("Arbitro.tiff")), pfad));
        QVERIFY(ReadImageSize(pfad).fehler);
    }

    // The type is decided by the name: these are refused without the file being opened (it does not exist).
    void fremdeEndungenOhneOeffnen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << "fehlt.png";
        QTest::newRow("jp2") << "fehlt.jp2";
        QTest::newRow("ohne Endung") << "fehlt";
        QTest::newRow("Punkt im Ordner") << "ordner.jpg/fehlt";
    }
    void fremdeEndungenOhneOeffnen()
    {
        QFETCH(QString, name);
        BildGroesse g;
        try {
            // A missing file with a known extension throws VorlanFehler, as nichtOeffnbarWirft
            // shows, so catching it here would mean the probe tried to open the file.
            g = ReadImageSize(m_ordner.filePath(name));
        } catch (const VorlanFehler& f) {
            QFAIL(qPrintable(QStringLiteral("opened anyway: ") + f.text()));
        }
        QVERIFY(g.fehler);
    }

    void gueltigeEndungenInJederSchreibweise_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tiff");
        QTest::newRow(".JPG") << "A.JPG" << false;
        QTest::newRow(".jpeg") << "b.jpeg" << false;
        QTest::newRow(".Jpeg") << "c.Jpeg" << false;
        QTest::newRow(".Tif") << "d.Tif" << true;
        QTest::newRow(".TIFF") << "e.TIFF" << true;
    }
    void gueltigeEndungenInJederSchreibweise()
    {
        QFETCH(QString, name);
        QFETCH(bool, tiff);
        TiffKopf k;
        k.breite = 31;
        k.hoehe = 17;
        // The TIFF header and the JPEG stream are both 31 × 17, so only the extension's spelling
        // changes between rows.
        const QString pfad = schreibe(name, tiff ? tiffKopf(k) : jpegStrom(31, 17, false));
        const BildGroesse g = ReadImageSize(pfad);
        QVERIFY(!g.fehler);
        QCOMPARE(QSize(g.breite, g.hoehe), QSize(31, 17));
    }

    void nichtOeffnbarWirft_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("fehlendes JPEG") << "gibt es nicht.jpg";
        QTest::newRow("fehlendes TIFF") << "gibt es nicht.tif";
        QTest::newRow("Ordner mit JPEG-Endung") << "ein ordner.jpg";
    }
    void nichtOeffnbarWirft()
    {
        QFETCH(QString, name);
        // Runs on every row, but only the first call can create the directory; later calls fail on
        // the existing one, and the result is ignored.
        QDir(m_ordner.path()).mkdir(QStringLiteral("ein ordner.jpg"));
        const QString pfad = m_ordner.filePath(name);
        try {
            // A missing file and a directory both throw, unlike an unknown extension. The message
            // must contain the requested name and the fixed opening-error phrase.
            ReadImageSize(pfad);
            QFAIL("no error raised");
        } catch (const VorlanFehler& f) {
            QVERIFY2(f.text().contains(name), qPrintable(f.text()));
            QVERIFY2(f.text().contains(QStringLiteral("kann nicht geöffnet werden")), qPrintable(f.text()));
        }
    }

    // What the metadata copy needs to know of an output: size, samples, compression, chroma layout, pages, Exif.
    void bildAufbau_data()
    {
        QTest::addColumn<QString>("art");
        // The numbers are compared as one space-separated string in the order shown, so a mismatch
        // shows every field at once.
        QTest::addColumn<QString>("erwartet"); // "tiff b h bits werte kompression photometrisch ax ay seiten exif"
        QTest::newRow("JPEG Qualität 90 (4:4:4)") << "jpeg90" << "0 80 60 8 3 6 6 1 1 1 0";
        QTest::newRow("JPEG Qualität 75 (4:2:0)") << "jpeg75" << "0 80 60 8 3 6 6 2 2 1 0";
        QTest::newRow("JPEG grau") << "grau" << "0 80 60 8 1 6 1 1 1 1 0";
        QTest::newRow("JPEG arithmetisch") << "arith" << "0 80 60 8 3 6 6 2 2 1 0";
        QTest::newRow("Kamera-JPEG mit Exif") << "Canon_40D.jpg" << "0 100 68 8 3 6 6 1 1 1 1";
        QTest::newRow("TIFF LZW") << "lzw" << "1 80 60 8 3 5 2 1 1 1 0";
        QTest::newRow("TIFF 16 Bit") << "tief" << "1 80 60 16 3 1 2 1 1 1 0";
        QTest::newRow("TIFF drei Seiten") << "seiten" << "1 80 60 8 3 1 2 1 1 3 0";
        QTest::newRow("TIFF big-endian RGBA") << "Arbitro.tiff" << "1 174 38 8 4 5 2 1 1 1 0";
    }
    void bildAufbau()
    {
        QFETCH(QString, art);
        QFETCH(QString, erwartet);
        QString pfad;
        // A dot marks a stored test file. Every other value picks a writer: the project's JPEG
        // writer, a helper for arithmetic JPEG or multi-page TIFF, or the TIFF writer.
        if (art.contains(QLatin1Char('.'))) {
            pfad = TestUmgebung::testDaten(art);
        } else if (art.startsWith(QLatin1String("jpeg")) || art == QLatin1String("grau")) {
            QImage bild(80, 60, art == QLatin1String("grau") ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
            bild.fill(Qt::darkCyan);
            pfad = m_ordner.filePath(art + QStringLiteral(".jpg"));
            // jpeg75 is written at quality 75 and every other JPEG kind at 90. The expected rows
            // show 2 × 2 chroma sampling at 75 and 1 × 1 at 90.
            SchreibeJpeg(bild, pfad, art == QLatin1String("jpeg75") ? 75 : 90);
        } else if (art == QLatin1String("arith")) {
            pfad = StapelHilfen::schreibeArithmetischesJpeg(m_ordner.filePath(QStringLiteral("arith.jpg")), 80, 60);
        } else if (art == QLatin1String("seiten")) {
            pfad = StapelHilfen::schreibeMehrseitigesTiff(m_ordner.filePath(QStringLiteral("seiten.tif")), 80, 60, 3);
        } else {
            // Format_RGBX64 holds 16 bits per channel, which the tief row expects as 16 bits per
            // value with three values per pixel.
            QImage bild(80, 60, art == QLatin1String("tief") ? QImage::Format_RGBX64 : QImage::Format_RGB32);
            bild.fill(Qt::darkCyan);
            pfad = m_ordner.filePath(art + QStringLiteral(".tif"));
            SchreibeTiff(bild, pfad, art == QLatin1String("lzw") ? TiffKompression::Lzw : TiffKompression::Keine);
        }
        // A false gelesen fails the test before any field is compared.
        const BildAufbau a = LiesBildAufbau(pfad);
        QVERIFY(a.gelesen);
        const QString ist = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                                .arg(int(a.tiff))
                                .arg(a.breite)
                                .arg(a.hoehe)
                                .arg(a.bitsJeWert)
                                .arg(a.werteJePixel)
                                .arg(a.kompression)
                                .arg(a.photometrisch)
                                .arg(a.abtastungX)
                                .arg(a.abtastungY)
                            + QStringLiteral(" %1 %2").arg(a.seiten).arg(int(a.exif));
        QCOMPARE(ist, erwartet);
    }

    void pixelgrenze_data()
    {
        QTest::addColumn<qint64>("breite");
        QTest::addColumn<qint64>("hoehe");
        QTest::addColumn<bool>("abgelehnt");
        // The limit sits exactly at 600 000 000 pixels: 30000 × 20000 is accepted and one pixel
        // more is rejected.
        QTest::newRow("24 Megapixel") << qint64(6000) << qint64(4000) << false;
        QTest::newRow("genau 600 Megapixel") << qint64(30000) << qint64(20000) << false;
        QTest::newRow("ein Pixel zu viel") << qint64(600'000'001) << qint64(1) << true;
        QTest::newRow("60000 × 60000") << qint64(60000) << qint64(60000) << true;
        // 65535 × 65535 = 4 294 836 225, which is over the signed 32-bit maximum and would wrap to
        // a negative number if the pixel count were computed in int.
        QTest::newRow("Überlauf in 32 Bit") << qint64(65535) << qint64(65535) << true;
    }
    void pixelgrenze()
    {
        QFETCH(qint64, breite);
        QFETCH(qint64, hoehe);
        QFETCH(bool, abgelehnt);
        // Each size is checked for both an input photo and a result. Only the wording of the
        // rejection differs, and the file name and dimensions must appear in both.
        for (bool ergebnis : {false, true}) {
            try {
                PruefePixelzahl(QStringLiteral("/fotos/Riesig.jpg"), breite, hoehe, ergebnis);
                QVERIFY(!abgelehnt);
            } catch (const VorlanAblehnung& a) {
                QVERIFY(abgelehnt);
                QVERIFY2(a.text().contains(QStringLiteral("Riesig.jpg")), qPrintable(a.text()));
                QVERIFY2(a.text().contains(QStringLiteral("%1 × %2 Pixeln").arg(breite).arg(hoehe)), qPrintable(a.text()));
                QVERIFY2(a.text().contains(ergebnis ? QStringLiteral("Ergebnis") : QStringLiteral("Foto")), qPrintable(a.text()));
            }
        }
    }
};

// Runs the tests on a core application without a GUI. The moc include below is needed because the
// test class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(BildSondeTest)
#include "bildsonde_test.moc"
