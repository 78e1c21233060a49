// The built-in remapper beyond the pixel comparison: the script subset and its errors, output naming,
// vorlan-remap's command line, the written files (JPEG 4:4:4 and quality, TIFF compression, alpha, dpi,
// ICC profile), the coarse grid against the exact maths, straight lines in the synthetic room, cancelling,
// progress and the preview.
#include "app/IniDaten.h"
#include "remap/Nona.h"
#include "geometry/RemapJob.h"
#include "remap/Abbildung.h"
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"
#include "remap/Vorschau.h"

#include "Einstellungszeilen.h"
#include "Linienmessung.h"
#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <hwy/targets.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cmath>

namespace {

namespace Fisheye = SynthetischesFisheye;
using TestUmgebung::fehlerText;

// Path of the command-line remapper in the build's binary folder; every run through starte uses
// it.
QString programm() { return TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-remap"); }

// Writes the bytes, replacing any earlier content; if opening fails, QVERIFY records the failure
// and returns from this helper only, so the calling test goes on to its next step.
void schreibe(const QString& pfad, const QByteArray& inhalt)
{
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    datei.write(inhalt);
}

// Outcome of one run of the remapper: the exit code, and whatever it wrote to standard error so
// that tests can look for a message in it.
struct Lauf {
    int status = -1;
    QString fehler;
};

// Runs the remapper synchronously with the given arguments and collects only standard error;
// standard output is never read.
Lauf starte(const QStringList& argumente)
{
    QProcess p;
    p.start(programm(), argumente);
    // Waits at most two minutes; the return value is ignored, and the exit status below decides
    // the result.
    p.waitForFinished(120000);
    // A run that did not end normally gets status -1, so checks for status 0 fail on it and checks
    // for a nonzero status pass.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

// The script lines the program writes for a photo with the default profile (Panini, spline36).
QString programmSkript(const QString& eingabe, int w, int h, const std::function<void(IniDaten&)>& aendern = {})
{
    // Starts from the default settings, so the script uses the default profile unless aendern
    // changes a profile value or a line first.
    IniDaten daten(Ini::standardInhalt());
    if (aendern)
        aendern(daten);
    // Only the photo path and its size are set, so the script depends on nothing but these and the
    // settings.
    RemapAuftrag auftrag;
    auftrag.eingabe = eingabe;
    auftrag.breite = w;
    auftrag.hoehe = h;
    // EXIF orientation 1 is the upright case, so no rotation enters the script.
    auftrag.orientierung = [] { return Orientierung::ausExif(1); };
    // Joined with CRLF and ending in one, so the parser must also take Windows line ends.
    return RemapSkriptZeilen(daten, auftrag).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Every parse names the script "test.pto"; skriptFehler requires that name in each error message.
Remap::RemapParameter lies(const QString& text) { return Remap::LiesRemapSkript(text.toStdString(), "test.pto"); }

} // namespace

// Test fixture: one temporary folder holds every photo, script and result, and the synthetic room
// photo made once in initTestCase is shared by most tests.
class RemapTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;
    // Path of the 800 × 600 synthetic room JPEG that initTestCase writes.
    QString m_foto;
    // Camera model of that photo; tests copy it and change only size, yaw or sampling.
    Fisheye::Kamera m_kamera;

private slots:
    // Runs once before all tests, so every later test can rely on raum.jpg existing in m_ordner.
    void initTestCase()
    {
        m_kamera.breite = 800;
        m_kamera.hoehe = 600;
        m_foto = m_ordner.filePath(QStringLiteral("raum.jpg"));
        QVERIFY(Fisheye::speichere(Fisheye::raum(m_kamera), m_foto, 95));
    }

    // ------------------------------------------------------------ script subset

    void programmSkripte()
    {
        // what the program writes for a landscape Panini, a rectilinear job and the horizon mode's cropped TIFF
        Remap::RemapParameter p = lies(programmSkript(QStringLiteral("/f/a.jpg"), 4000, 3000));
        // The default profile gives projection 19 (Panini) and a canvas as large as the 4000 ×
        // 3000 photo.
        QCOMPARE(p.projektion, 19);
        QCOMPARE(p.breite, 4000);
        QCOMPARE(p.hoehe, 3000);
        // The Panini squeeze comes from the first value of the P entry: 100 here, 150 in the
        // hand-written script below.
        QCOMPARE(p.stauchung, 100.0);
        QCOMPARE(p.format, Remap::Dateiformat::Jpeg);
        QCOMPARE(p.jpegQualitaet, 97);
        QCOMPARE(p.objektiv, 3);
        QCOMPARE(p.bildBreite, 4000);
        // A derived angle, so it is compared within a tolerance rather than exactly.
        QVERIFY(std::abs(p.bildwinkel - 132.213194325299) < 1e-9);
        // The default spline36 interpolator appears as 2 in the m line.
        QCOMPARE(p.interpolator, 2);
        QCOMPARE(p.eingabe, std::string("/f/a.jpg"));
        QVERIFY(!p.beschnitten);

        p = lies(programmSkript(QStringLiteral("/f/hoch.jpg"), 3000, 4000, [](IniDaten& d) {
            d.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("rectilinear"));
            d.setzeZeile(Ini::Interpolation, QStringLiteral("5"));
        }));
        QCOMPARE(p.projektion, 0);
        QCOMPARE(p.interpolator, 5);

        // Script in the form the horizon mode writes: TIFF with DEFLATE, squeeze 150, roll 270, a
        // crop, and a doubled space before S that the parser must tolerate.
        p = lies(QStringLiteral("p f19 w5333 h4812 v132.204931000654 n\"TIFF c:DEFLATE\" P\"150 0 0\"\r\n"
                                "o w4000 h5333 f20 v99.1598957439745 y0 p-12.5 r270  S0,4000,600,3600 n\"/tmp/Hor_tmp.tif\"\r\n"
                                "m i7\r\n"));
        QCOMPARE(p.format, Remap::Dateiformat::Tiff);
        QCOMPARE(p.kompression, TiffKompression::Deflate);
        QCOMPARE(p.stauchung, 150.0);
        QCOMPARE(p.objektiv, 20);
        QCOMPARE(p.nick, -12.5);
        QCOMPARE(p.roll, 270.0);
        // S gives left, right, top, bottom in that order: S0,4000,600,3600 yields links 0, rechts
        // 4000, oben 600, unten 3600.
        QVERIFY(p.beschnitten);
        QCOMPARE(p.links, 0);
        QCOMPARE(p.rechts, 4000);
        QCOMPARE(p.oben, 600);
        QCOMPARE(p.unten, 3600);
        QCOMPARE(p.interpolator, 7);

        // nona's defaults: TIFF without options is LZW, JPEG without quality is 100, no m-line is poly3
        p = lies(QStringLiteral("p f0 w10 h10 v50 n\"TIFF\"\no w10 h10 f3 v90 n\"a.tif\"\n"));
        QCOMPARE(p.kompression, TiffKompression::Lzw);
        QCOMPARE(p.interpolator, 0);
        // Comment lines beginning with # and empty lines are skipped before the p line.
        p = lies(QStringLiteral("# comment\n\np f0 w10 h10 v50 n\"JPEG\"\no w10 h10 f3 v90 n\"a.tif\"\n"));
        QCOMPARE(p.jpegQualitaet, 100);
    }

    // Each row pairs a script with a fragment that the parse error must contain; every row changes
    // one thing in otherwise valid p and o lines.
    void skriptFehler_data()
    {
        QTest::addColumn<QString>("skript");
        QTest::addColumn<QString>("grund");
        // Valid p and o lines for the rows that break only a later line.
        const QString p = "p f19 w100 h80 v120 n\"JPEG q90\" P\"100 0 0\"\n";
        const QString o = "o w100 h80 f3 v120 y0 p0 r0 n\"/x.jpg\"\n";
        // the program writes a bare n for other photo types: nona then writes nothing and still exits 0
        QTest::newRow("kein Format") << "p f19 w100 h80 v120 n P\"100 0 0\"\n" + o << "Ausgabeformat";
        // PNG is refused as an output format; only JPEG and TIFF are read.
        QTest::newRow("PNG") << "p f0 w100 h80 v120 n\"PNG\"\n" + o << "PNG";
        // A TIFF compression outside NONE, LZW, PACKBITS and DEFLATE is refused, and the option is
        // quoted in the message.
        QTest::newRow("TIFF-Option") << "p f0 w100 h80 v120 n\"TIFF c:JPEG\"\n" + o << "c:JPEG";
        // Output projections other than those parsed (0 and 19 here) are refused with the f value
        // quoted.
        QTest::newRow("Ausgabeprojektion") << "p f2 w100 h80 v120 n\"TIFF\"\n" + o << "f2";
        QTest::newRow("Objektivart") << p + "o w100 h80 f7 v120 n\"/x.jpg\"\n" << "f7";
        // A nonzero second Panini value is refused with the word oben/unten.
        QTest::newRow("Panini oben") << "p f19 w100 h80 v120 n\"TIFF\" P\"100 10 0\"\n" + o << "oben/unten";
        QTest::newRow("unbekannter Eintrag") << "p f19 w100 h80 v120 E0 n\"TIFF\"\n" + o << "E0";
        // A line of unknown type is refused, quoted with the German quotation marks the message
        // uses.
        QTest::newRow("unbekannte Zeile") << p + o + "k i0 j1\n" << "„k“";
        QTest::newRow("zwei Bilder") << p + o + o << "mehr als ein Bild";
        // i9 lies outside the accepted interpolators (0, 2, 4, 5, 6 and 7 pass elsewhere in these
        // tests).
        QTest::newRow("Interpolator") << p + o + "m i9\n" << "i9";
        QTest::newRow("keine Zahl") << "p f19 w100 h80 v12x n\"TIFF\"\n" + o << "keine Zahl";
        QTest::newRow("keine p-Zeile") << o << "p-Zeile";
        QTest::newRow("kein Bild") << p << "Bildzeile";
        // An o line without an n path counts as no image line at all.
        QTest::newRow("kein Pfad") << p + "o w100 h80 f3 v120\n" << "Bildzeile";
        QTest::newRow("offenes Anführungszeichen") << p + "o w100 h80 f3 v120 n\"/x.jpg\n" << "Anführungszeichen";
        // S50,40,… has its right edge 40 left of its left edge 50, an empty crop, so it is
        // refused.
        QTest::newRow("leerer Beschnitt") << p + "o w100 h80 f3 v120 S50,40,0,80 n\"/x.jpg\"\n" << "Beschnitt";
        // A zero canvas width is refused and quoted as w0.
        QTest::newRow("Breite null") << "p f19 w0 h80 v120 n\"TIFF\"\n" + o << "w0";
    }
    // fehlerText runs the parse and returns its error text; the text must name the script and the
    // reason.
    void skriptFehler()
    {
        QFETCH(QString, skript);
        QFETCH(QString, grund);
        const QString text = fehlerText([&] { lies(skript); });
        QVERIFY2(text.contains(QStringLiteral("test.pto")), qPrintable(text));
        QVERIFY2(text.contains(grund), qPrintable(text));
    }

    // ------------------------------------------------------------ naming and the command line

    void ausgabename_data()
    {
        // Rows map an output prefix and format to the file actually written: a matching .jpg or
        // .tif in any case is kept and lower-cased, any other ending gets the format's extension
        // appended, and only the last path part counts.
        QTest::addColumn<QString>("praefix");
        QTest::addColumn<bool>("tiff");
        QTest::addColumn<QString>("datei");
        QTest::newRow("ohne Endung") << "/a/out" << false << "/a/out.jpg";
        QTest::newRow("jpg") << "/a/out.jpg" << false << "/a/out.jpg";
        QTest::newRow("JPG") << "/a/out.JPG" << false << "/a/out.jpg";
        // .jpeg is not taken as a JPEG ending: /a/out.jpeg becomes /a/out.jpeg.jpg.
        QTest::newRow("jpeg") << "/a/out.jpeg" << false << "/a/out.jpeg.jpg";
        QTest::newRow("tif") << "/a/out.TIF" << true << "/a/out.tif";
        QTest::newRow("tiff") << "/a/out.tiff" << true << "/a/out.tiff.tif";
        QTest::newRow("jpg für TIFF") << "/a/out.jpg" << true << "/a/out.jpg.tif";
        QTest::newRow("nur Ordner") << "/a.jpg/out" << false << "/a.jpg/out.jpg";
        // A name that is only the extension is kept as it is, without a second .jpg.
        QTest::newRow("Name ist Endung") << "/a/.jpg" << false << "/a/.jpg";
    }
    void ausgabename()
    {
        QFETCH(QString, praefix);
        QFETCH(bool, tiff);
        QFETCH(QString, datei);
        const auto format = tiff ? Remap::Dateiformat::Tiff : Remap::Dateiformat::Jpeg;
        // Both the remapper's own naming and the prediction used for nona must give the same file
        // for every row.
        QCOMPARE(QString::fromStdString(Remap::GeschriebeneDatei(praefix.toStdString(), format)), datei);
        // the program predicts the same name for either remapper
        QCOMPARE(NonaGeschriebeneDatei(praefix, tiff), datei);
    }

    // Runs the remapper as a process on the program's own script for a portrait photo and checks
    // the written JPEG's name, size and chroma sampling.
    void kommandozeile()
    {
        // the program's own script for a portrait photo; the prefix's ".JPG" becomes ".jpg"
        const QString hoch = m_ordner.filePath(QStringLiteral("hoch.jpg"));
        // Rotating the 800 × 600 room by 90 degrees gives a 600 × 800 portrait photo.
        QVERIFY(Fisheye::speichere(Fisheye::raum(m_kamera).transformed(QTransform().rotate(90)), hoch, 90));
        const QString skript = m_ordner.filePath(QStringLiteral("Vorlan.pto"));
        schreibe(skript, programmSkript(hoch, 600, 800).toUtf8());
        // The prefix ends in .JPG, so the file expected below is Ergebnis.jpg.
        const Lauf lauf = starte({QStringLiteral("-o"), m_ordner.filePath(QStringLiteral("Ergebnis.JPG")), skript});
        QVERIFY2(lauf.status == 0, qPrintable(lauf.fehler));
        const QString ergebnis = m_ordner.filePath(QStringLiteral("Ergebnis.jpg"));
        QVERIFY(QFile::exists(ergebnis));
        // Panini canvas laid out as the photo is shown, in portrait; 4:4:4 as asked
        QFile datei(ergebnis);
        QVERIFY(datei.open(QIODevice::ReadOnly));
        const QByteArray daten = datei.readAll();
        // turbojpeg reads only the header, giving size and subsampling without decoding any
        // pixels.
        tjhandle handle = tjInitDecompress();
        int w = 0, h = 0, abtastung = -1, farbraum = -1;
        QCOMPARE(tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(daten.constData()), daten.size(),
                                     &w, &h, &abtastung, &farbraum),
                 0);
        tjDestroy(handle);
        // Canvas and photo are both portrait 600 × 800.
        QCOMPARE(QSize(w, h), QSize(600, 800));
        QCOMPARE(abtastung, static_cast<int>(TJSAMP_444));
        // no temporary files stay behind
        QCOMPARE(QDir(m_ordner.path()).entryList({QStringLiteral(".vorlan-*")}, QDir::Hidden | QDir::Files | QDir::Dirs).size(), 0);
    }

    // Rows for runs that must fail: the script (FOTO stands for the room photo's path), extra
    // arguments placed before -o, and a fragment expected on standard error.
    void kommandozeilenFehler_data()
    {
        QTest::addColumn<QString>("skript"); // empty: no script file
        QTest::addColumn<QStringList>("zusatz");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("Skript fehlt") << QString() << QStringList() << "lässt sich nicht öffnen";
        QTest::newRow("Format fehlt") << "p f19 w100 h80 v120 n P\"100 0 0\"\no w800 h600 f3 v120 n\"FOTO\"\n" << QStringList()
                                      << "Ausgabeformat";
        // The o line claims 600 × 600 while the photo is 800 × 600, and the message must give the
        // real size.
        QTest::newRow("falsche Größe") << "p f19 w100 h80 v120 n\"JPEG q90\" P\"100 0 0\"\no w600 h600 f3 v120 n\"FOTO\"\n"
                                       << QStringList() << "800 × 600";
        QTest::newRow("Foto fehlt") << "p f19 w100 h80 v120 n\"JPEG q90\" P\"100 0 0\"\no w800 h600 f3 v120 n\"/nicht/da.jpg\"\n"
                                    << QStringList() << "/nicht/da.jpg";
        // An unknown option -x put before the others must be refused and named.
        QTest::newRow("Option") << "p f19 w100 h80 v120 n\"JPEG q90\" P\"100 0 0\"\no w800 h600 f3 v120 n\"FOTO\"\n"
                                << QStringList{QStringLiteral("-x")} << "-x";
    }
    void kommandozeilenFehler()
    {
        QFETCH(QString, skript);
        QFETCH(QStringList, zusatz);
        QFETCH(QString, meldung);
        const QString pfad = m_ordner.filePath(QStringLiteral("fehler.pto"));
        // Removes the previous row's script, so the row with an empty script really has no file to
        // open.
        QFile::remove(pfad);
        if (!skript.isEmpty())
            schreibe(pfad, QString(skript).replace(QStringLiteral("FOTO"), m_foto).toUtf8());
        // a file already at the output stays as it was
        const QString vorhanden = m_ordner.filePath(QStringLiteral("vorhanden.jpg"));
        // An existing file at the output path with content "alt"; after each failed run it must
        // still hold exactly that.
        schreibe(vorhanden, "alt");
        const Lauf lauf = starte(zusatz + QStringList{QStringLiteral("-o"), vorhanden, pfad});
        // Any nonzero status passes, including -1 for a run that did not end normally.
        QVERIFY(lauf.status != 0);
        QVERIFY2(lauf.fehler.contains(meldung), qPrintable(lauf.fehler));
        QFile datei(vorhanden);
        QVERIFY(datei.open(QIODevice::ReadOnly));
        QCOMPARE(datei.readAll(), QByteArray("alt"));
    }

    // ------------------------------------------------------------ written files

    void tiffAusgabe_data()
    {
        QTest::addColumn<QString>("kompression");
        QTest::addColumn<int>("code");
        QTest::newRow("NONE") << "NONE" << COMPRESSION_NONE;
        QTest::newRow("LZW") << "LZW" << COMPRESSION_LZW;
        QTest::newRow("PACKBITS") << "PACKBITS" << COMPRESSION_PACKBITS;
        QTest::newRow("DEFLATE") << "DEFLATE" << COMPRESSION_ADOBE_DEFLATE;
    }
    void tiffAusgabe()
    {
        QFETCH(QString, kompression);
        QFETCH(int, code);
        // a photo with an ICC profile: it travels into the result
        const QString quelle = TestUmgebung::testDaten(QStringLiteral("orientierung_2.jpg"));
        const Quellbild original = LiesQuellbild(quelle.toStdString());
        QVERIFY(!original.icc.empty());
        // The crop S100,500,100,350 on a 600 × 450 canvas leaves row 0 outside it and row 225,
        // column 300 inside it.
        Remap::RemapParameter p = lies(QStringLiteral("p f19 w600 h450 v150 n\"TIFF c:%1\" P\"100 0 0\"\n"
                                                      "o w600 h450 f3 v150 y0 p0 r0 S100,500,100,350 n\"%2\"\nm i2\n")
                                           .arg(kompression, quelle));
        const QString ziel = m_ordner.filePath(QStringLiteral("aus.tif"));
        QVERIFY(Remap::RemapDatei(p, ziel.toStdString()));

        // Reads the written TIFF back with libtiff and checks its tags and two pixels.
        TIFF* tif = TIFFOpen(QFile::encodeName(ziel).constData(), "r");
        QVERIFY(tif);
        uint16_t c = 0, proben = 0, bits = 0, einheit = 0, extraAnzahl = 0;
        uint16_t* extra = nullptr;
        float dpi = 0;
        uint32_t iccLaenge = 0;
        void* icc = nullptr;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &c);
        TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &proben);
        TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraAnzahl, &extra);
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &dpi);
        TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &einheit);
        const bool mitIcc = TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccLaenge, &icc);
        QCOMPARE(static_cast<int>(c), code);
        // Four 8-bit samples per pixel, RGB plus one extra sample marked as unassociated alpha.
        QCOMPARE(proben, uint16_t(4));
        QCOMPARE(bits, uint16_t(8));
        QCOMPARE(extraAnzahl, uint16_t(1));
        QCOMPARE(extra[0], uint16_t(EXTRASAMPLE_UNASSALPHA));
        QCOMPARE(dpi, 150.0f);
        QCOMPARE(einheit, uint16_t(RESUNIT_INCH));
        QVERIFY(mitIcc);
        // The profile bytes in the TIFF must equal the source photo's bytes exactly.
        QCOMPARE(QByteArray(static_cast<const char*>(icc), iccLaenge),
                 QByteArray(reinterpret_cast<const char*>(original.icc.data()), static_cast<int>(original.icc.size())));
        // the same pixels whatever the compression; the corners lie outside the crop and are empty
        std::vector<uint8_t> zeile(600 * 4);
        TIFFReadScanline(tif, zeile.data(), 0, 0);
        // Alpha of pixel 0 in row 0, above the crop's top edge of 100, is 0.
        QCOMPARE(int(zeile[3]), 0);
        TIFFReadScanline(tif, zeile.data(), 225, 0);
        // Alpha of the middle pixel of row 225, within the crop, is 255.
        QCOMPARE(int(zeile[300 * 4 + 3]), 255);
        TIFFClose(tif);
        const Quellbild gelesen = LiesQuellbild(ziel.toStdString());
        // Static, so it keeps the first data row's pixels (NONE, added first) for each later
        // compression to be compared against.
        static std::vector<uint8_t> erstes;
        // Takes 600 × 450 × 4 bytes straight from the start of the decoded buffer, rows without
        // padding.
        const std::vector<uint8_t> pixel(gelesen.speicher.daten(), gelesen.speicher.daten() + 600 * 450 * 4);
        if (erstes.empty())
            erstes = pixel;
        QVERIFY(pixel == erstes);
    }

    // Writes the same remap at JPEG quality 60 and 98; both must keep the source's ICC profile,
    // and the file at 98 must be more than 1.5 times as large as the one at 60.
    void jpegQualitaetUndIcc()
    {
        const QString quelle = TestUmgebung::testDaten(QStringLiteral("orientierung_2.jpg"));
        qint64 groesse[2] = {};
        int k = 0;
        for (int q : {60, 98}) {
            Remap::RemapParameter p = lies(QStringLiteral("p f0 w600 h450 v100 n\"JPEG q%1\"\n"
                                                          "o w600 h450 f3 v150 n\"%2\"\n").arg(q).arg(quelle));
            const QString ziel = m_ordner.filePath(QStringLiteral("q%1.jpg").arg(q));
            QVERIFY(Remap::RemapDatei(p, ziel.toStdString()));
            groesse[k++] = QFileInfo(ziel).size();
            const Quellbild zurueck = LiesQuellbild(ziel.toStdString());
            QCOMPARE(zurueck.icc, LiesQuellbild(quelle.toStdString()).icc);
        }
        // The size ratio shows that the q value in the script reaches the encoder.
        QVERIFY2(groesse[1] > 1.5 * groesse[0], qPrintable(QStringLiteral("%1 %2").arg(groesse[0]).arg(groesse[1])));
    }

    // ------------------------------------------------------------ instruction sets

    void jederBefehlssatz_data()
    {
        QTest::addColumn<QString>("skript");
        const QString p = QStringLiteral("p f19 w701 h480 v150 n\"TIFF\" P\"100 0 0\"\n");
        const QString o = QStringLiteral("o w800 h600 f3 v150 n\"x\"\n");
        QTest::newRow("Keys, 4 Taps") << p + o + "m i0\n";
        QTest::newRow("spline36, 6 Taps") << p + o + "m i2\n";
        QTest::newRow("spline64, 8 Taps") << p + o + "m i4\n";
        QTest::newRow("bilinear") << p + o + "m i5\n";
        QTest::newRow("nächster") << p + o + "m i6\n";
        QTest::newRow("Beschnitt") << p + QStringLiteral("o w800 h600 f3 v150 S90,710,40,560 n\"x\"\n") + "m i2\n";
    }
    // The vector kernel is compiled for every instruction set the library targets, and the machine's best is
    // taken at run time; the others (an older processor's) must give the same picture. The width is no multiple
    // of any vector's, for the row's overlapping last group.
    void jederBefehlssatz()
    {
        QFETCH(QString, skript);
        const Remap::RemapParameter p = lies(skript);
        const Quellbild bild = LiesQuellbild(m_foto.toStdString());
        auto rendere = [&] {
            // Renders the whole canvas at scale 1.0 into one buffer of zeilenBytes per row.
            const Remap::Renderer renderer(bild, p, 1.0, p.breite, p.hoehe);
            std::vector<uint8_t> aus(renderer.zeilenBytes() * p.hoehe);
            renderer.rendere(0, p.hoehe, aus.data(), renderer.zeilenBytes());
            return aus;
        };
        // Instruction sets both compiled into the library and supported by this processor; the
        // first one in the list is the reference.
        const std::vector<int64_t> ziele = hwy::SupportedAndGeneratedTargets();
        QVERIFY(!ziele.empty());
        // Returns target selection to normal after the loop, also when a check fails midway, so
        // later tests are not held to a single target.
        const auto zurueck = qScopeGuard([] { hwy::SetSupportedTargetsForTest(0); });
        hwy::SetSupportedTargetsForTest(ziele.front());
        const std::vector<uint8_t> erstes = rendere();
        for (size_t i = 1; i < ziele.size(); ++i) {
            hwy::SetSupportedTargetsForTest(ziele[i]);
            const std::vector<uint8_t> anderes = rendere();
            long anders = 0;
            int groesste = 0;
            for (size_t k = 0; k < erstes.size(); ++k) {
                // Compares every byte of the two renders and counts both how many differ and by
                // how much at most.
                const int d = std::abs(erstes[k] - anderes[k]);
                anders += d != 0;
                groesste = std::max(groesste, d);
            }
            qInfo("%s gegen %s: %ld von %zu Werten anders, größte Abweichung %d", hwy::TargetName(ziele[i]),
                  hwy::TargetName(ziele.front()), anders, erstes.size(), groesste);
            // No value may differ by more than one step under any target.
            QVERIFY(groesste <= 1);
            // without vectors every pixel takes the float path, which rounds otherwise than the fixed-point sums
            if (ziele[i] != HWY_SCALAR)
                QVERIFY(anders * 1000 <= static_cast<long>(erstes.size()));
        }
    }

    // ------------------------------------------------------------ geometry

    void rasterWieExakt_data()
    {
        QTest::addColumn<QString>("skript");
        QTest::addColumn<int>("raster");
        QTest::newRow("Panini 100") << "p f19 w6000 h4000 v132.2 n\"JPEG\" P\"100 0 0\"\no w6000 h4000 f3 v132.2 n\"x\"\n" << 8;
        QTest::newRow("Panini 150 hochkant") << "p f19 w6000 h4000 v99 n\"JPEG\" P\"150 0 0\"\no w4000 h6000 f3 v99 r270 n\"x\"\n" << 8;
        QTest::newRow("Panini 0 orthografisch") << "p f19 w6000 h4000 v148 n\"JPEG\" P\"0 0 0\"\no w6000 h4000 f8 v148 n\"x\"\n" << 8;
        QTest::newRow("rectilinear Nicken") << "p f0 w6000 h4000 v110 n\"JPEG\"\no w6000 h4000 f21 v140 p-20 n\"x\"\n" << 8;
        QTest::newRow("Vorschaugröße") << "p f19 w750 h500 v150 n\"JPEG\" P\"100 0 0\"\no w6000 h4000 f3 v150 n\"x\"\n" << 8;
        QTest::newRow("Vorschau, Raster 16") << "p f19 w750 h500 v150 n\"JPEG\" P\"100 0 0\"\no w6000 h4000 f3 v150 n\"x\"\n" << 16; // as the preview renders
    }
    void rasterWieExakt()
    {
        QFETCH(QString, skript);
        const Remap::RemapParameter p = lies(skript);
        // Positions depend only on the photo's size, so no pixels are loaded.
        Quellbild bild; // only its size counts for the positions
        bild.breite = p.bildBreite;
        bild.hoehe = p.bildHoehe;
        QFETCH(int, raster);
        // The renderer builds its coarse grid at the given spacing; Abbildung computes each
        // position exactly, as the reference.
        const Remap::Renderer renderer(bild, p, 1.0, p.breite, p.hoehe, false, raster);
        const Remap::Abbildung genau(p);
        double groesste = 0;
        long geprueft = 0;
        std::vector<float> sx, sy;
        // The step samples four rows in every forty: 0, 1, 2, 3, then 40 because 3 % 8 is 3, then
        // 41, 42, 43, then 80, and so on.
        for (int y = 0; y < p.hoehe; y += (y % 8 == 3 ? 37 : 1)) {
            renderer.quellPositionen(y, sx, sy);
            for (int x = 0; x < p.breite; ++x) {
                double ex, ey;
                const bool ok = genau.quelle(x, y, ex, ey);
                // The grid must give NaN exactly where the exact mapping finds no source point.
                QCOMPARE(ok, !std::isnan(sx[x]));
                // Points more than 3 pixels outside the photo are not measured; they never reach
                // its pixels.
                if (!ok || ex < -3 || ey < -3 || ex > p.bildBreite + 3 || ey > p.bildHoehe + 3)
                    continue;
                groesste = std::max(groesste, std::hypot(ex - sx[x], ey - sy[x]));
                ++geprueft;
            }
        }
        qInfo("%ld Positionen, größte Abweichung %.5f px", geprueft, groesste);
        // At least 30000 positions must be checked, and no grid position may lie more than 0.007
        // pixels from the exact one.
        QVERIFY(geprueft > 30000);
        QVERIFY2(groesste <= 0.007, qPrintable(QString::number(groesste)));
    }

    // Frames of one size and profile share the coarse grid within a process: the second frame makes none, and its
    // output is byte for byte what a process of its own (a grid of its own) writes. Another focal length is another
    // mapping and gets a grid of its own.
    void gitterFuerEineSerie()
    {
        QStringList fotos;
        for (int i = 0; i < 2; ++i) {
            Fisheye::Kamera kamera = m_kamera;
            kamera.gierGrad = 10.0 * i; // other frames, same size
            fotos << m_ordner.filePath(QStringLiteral("serie%1.jpg").arg(i));
            QVERIFY(Fisheye::speichere(Fisheye::raum(kamera), fotos.last(), 90));
        }
        const int w = m_kamera.breite, h = m_kamera.hoehe;
        auto ausgabe = [&](const QString& name) { return m_ordner.filePath(name).toStdString(); };
        QVERIFY(Remap::RemapDatei(lies(programmSkript(fotos[0], w, h)), ausgabe(QStringLiteral("serie0_aus.jpg"))));
        // Knotengitter::gemacht counts the grids made so far; the second frame must not raise it.
        const int vorher = Remap::Knotengitter::gemacht();
        QVERIFY(Remap::RemapDatei(lies(programmSkript(fotos[1], w, h)), ausgabe(QStringLiteral("serie1_aus.jpg"))));
        QCOMPARE(Remap::Knotengitter::gemacht(), vorher);

        const QString skript = m_ordner.filePath(QStringLiteral("serie1.pto"));
        schreibe(skript, programmSkript(fotos[1], w, h).toUtf8());
        // The same script in a separate process builds its own grid, and its file must equal the
        // shared-grid result byte for byte.
        const Lauf lauf = starte({QStringLiteral("-o"), m_ordner.filePath(QStringLiteral("serie1_allein")), skript});
        QVERIFY2(lauf.status == 0, qPrintable(lauf.fehler));
        QFile geteilt(m_ordner.filePath(QStringLiteral("serie1_aus.jpg")));
        QFile allein(m_ordner.filePath(QStringLiteral("serie1_allein.jpg")));
        QVERIFY(geteilt.open(QIODevice::ReadOnly) && allein.open(QIODevice::ReadOnly));
        QVERIFY(geteilt.readAll() == allein.readAll());

        // Focal length 10 in the profile changes the mapping, so exactly one more grid is made.
        const Remap::RemapParameter anders = lies(programmSkript(fotos[1], w, h, [](IniDaten& daten) {
            daten.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("10"));
        }));
        QVERIFY(Remap::RemapDatei(anders, ausgabe(QStringLiteral("serie1_anders.jpg"))));
        QCOMPARE(Remap::Knotengitter::gemacht(), vorher + 1);
    }

    // Rows for each projection whose straight lines are measured against nona.
    void linienGeradeWieNona_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::newRow("rectilinear") << "rectilinear";
        QTest::newRow("Panini") << "Panini";
    }
    void linienGeradeWieNona()
    {
        QFETCH(QString, projektion);
        // Needs nona's path from the test environment; an empty one fails the test.
        QVERIFY(!TestUmgebung::nona().isEmpty());
        const QString skript = m_ordner.filePath(QStringLiteral("linien.pto"));
        schreibe(skript, programmSkript(m_foto, 800, 600, [&](IniDaten& d) {
                             d.setzeProfilWert(Ini::Profil::Projektion, projektion);
                         }).toUtf8());
        const QString nonaAus = m_ordner.filePath(QStringLiteral("linien_nona"));
        const QString eigenAus = m_ordner.filePath(QStringLiteral("linien_eigen"));
        QProcess nona;
        // nona and the own remapper get the same script and a prefix each; both write prefix.jpg.
        nona.start(TestUmgebung::nona(), {QStringLiteral("-o"), nonaAus, skript});
        QVERIFY(nona.waitForFinished(120000));
        const Lauf lauf = starte({QStringLiteral("-o"), eigenAus, skript});
        QVERIFY2(lauf.status == 0, qPrintable(lauf.fehler));
        const QImage vonNona(nonaAus + QStringLiteral(".jpg"));
        const QImage eigen(eigenAus + QStringLiteral(".jpg"));
        QCOMPARE(eigen.size(), vonNona.size());

        // Parses the script as written to get the projection, squeeze and output angle that the
        // expected line shapes need.
        const Remap::RemapParameter p = lies(QString::fromUtf8([&] {
            QFile f(skript);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }()));
        // Value passed to paniniVerlauf: squeeze 100 gives 1.5 / 1.0001 − 1.5 / 3.0001 ≈ 0.9999,
        // squeeze 0 gives 0, and squeeze 150 gives about 15000.
        const double d = 1.5 / ((150 - p.stauchung) / 50 + 0.0001) - 1.5 / 3.0001;
        int gemessen = 0;
        double groessteEigen = 0, groessteNona = 0;
        for (const auto& linie : Fisheye::rasterLinien()) {
            // Expected course of each grid line in the 800 × 600 result, for rectilinear or
            // Panini.
            const QVector<QPointF> verlauf =
                p.projektion == 0 ? Fisheye::rectilinearVerlauf(m_kamera, linie, p.ausgabeWinkel, 800, 600, 400, 4)
                                  : Fisheye::paniniVerlauf(m_kamera, linie, d, p.ausgabeWinkel, 800, 600, 400, 4);
            if (p.projektion == 19 && std::abs(linie.a.y - linie.b.y) < 1e-9)
                continue; // Panini bends horizontal lines on purpose
            const auto a = Linienmessung::miss(eigen, verlauf);
            const auto b = Linienmessung::miss(vonNona, verlauf);
            // Lines with fewer than 40 measured points in either picture, or shorter than 100 in
            // the own result, are left out.
            if (a.punkte < 40 || b.punkte < 40 || a.laenge < 100)
                continue;
            ++gemessen;
            groessteEigen = std::max(groessteEigen, a.abweichung);
            groessteNona = std::max(groessteNona, b.abweichung);
            // The own remapper's lines may bend at most 0.1 pixel more than nona's, line by line.
            QVERIFY2(a.abweichung <= b.abweichung + 0.1,
                     qPrintable(QStringLiteral("%1 px gegen nona %2 px").arg(a.abweichung).arg(b.abweichung)));
        }
        qInfo("%d Linien, größte Abweichung %.3f px (nona %.3f px)", gemessen, groessteEigen, groessteNona);
        // At least 10 lines must be measured, or the comparison would prove little.
        QVERIFY(gemessen >= 10);
    }

    // ------------------------------------------------------------ cancel, progress, preview

    void abbrechenUndFortschritt()
    {
        // Runs one remap that is cancelled at the third progress report, then the same remap to
        // the end.
        const Remap::RemapParameter p = lies(programmSkript(m_foto, 800, 600));
        const QString ziel = m_ordner.filePath(QStringLiteral("abbruch.jpg"));
        std::atomic<bool> abbrechen{false};
        std::vector<double> stand;
        Remap::RemapOptionen o;
        o.abbrechen = &abbrechen;
        // The cancel flag is set inside the third progress call, so the remapper must notice it
        // while rendering.
        o.fortschritt = [&](double f) {
            stand.push_back(f);
            if (stand.size() == 3)
                abbrechen = true;
        };
        // A cancelled remap returns false and leaves neither the result nor any hidden .vorlan-
        // entry behind.
        QVERIFY(!Remap::RemapDatei(p, ziel.toStdString(), o));
        QVERIFY(!QFile::exists(ziel));
        QCOMPARE(QDir(m_ordner.path()).entryList({QStringLiteral(".vorlan-*")}, QDir::Hidden | QDir::Files | QDir::Dirs).size(), 0);

        stand.clear();
        abbrechen = false;
        o.fortschritt = [&](double f) { stand.push_back(f); };
        // The same options, now without cancelling: more than three reports, never decreasing,
        // ending at exactly 1.0.
        QVERIFY(Remap::RemapDatei(p, ziel.toStdString(), o));
        QVERIFY(stand.size() > 3);
        QVERIFY(std::is_sorted(stand.begin(), stand.end()));
        QCOMPARE(stand.back(), 1.0);
    }

    // The photo is decoded while the first bands are rendered: damage anywhere in it still fails the job
    // with the photo named, and neither a finished-looking result nor a temporary file is left.
    void beschaedigtesFoto_data()
    {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("zweiter Bildkopf in den Bilddaten") << "sof" << "lässt sich nicht lesen";
        QTest::newRow("im Kopf abgeschnitten") << "kopf" << "lässt sich nicht lesen";
        QTest::newRow("kein Bild") << "text" << "weder JPEG noch TIFF";
        QTest::newRow("andere Größe als im Skript") << "groesse" << "Pixel groß";
    }
    void beschaedigtesFoto()
    {
        QFETCH(QString, art);
        QFETCH(QString, erwartet);
        QFile original(m_foto);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QByteArray daten = original.readAll();
        // Position of the JPEG start-of-scan marker; the entropy-coded data follows it.
        const int sos = daten.indexOf(QByteArray("\xFF\xDA", 2));
        QVERIFY(sos > 0);
        if (art == QLatin1String("sof")) {
            // a frame header in the middle of the entropy-coded data: the rows above it decode, the
            // decoder fails when it reads on
            int mitte = sos + (daten.size() - sos) / 2;
            // Moves the insertion point until neither neighbouring byte is 0xFF, so the insert
            // does not split a marker or a stuffed byte.
            while (static_cast<uchar>(daten.at(mitte - 1)) == 0xFF || static_cast<uchar>(daten.at(mitte)) == 0xFF)
                ++mitte;
            daten.insert(mitte, QByteArray("\xFF\xC0\x00\x11\x08\x02\x58\x03\x20\x03\x01\x22\x00\x02\x11"
                                           "\x01\x03\x11\x01",
                                           19));
        } else if (art == QLatin1String("kopf")) {
            // Cutting at half the marker's offset ends the file inside its headers.
            daten.truncate(sos / 2);
        } else if (art == QLatin1String("text")) {
            daten = "kein Foto\n";
        }
        const QString foto = m_ordner.filePath(QStringLiteral("beschaedigt_%1.jpg").arg(art));
        schreibe(foto, daten);
        Remap::RemapParameter p = lies(programmSkript(foto, 800, 600));
        // The file is intact, but the parameters claim a width one pixel larger than the photo's
        // 800.
        if (art == QLatin1String("groesse"))
            p.bildBreite = 801;
        const QString ziel = m_ordner.filePath(QStringLiteral("beschaedigt_%1_aus.jpg").arg(art));
        // A file already at the output path; the failed job must leave its content unchanged.
        schreibe(ziel, "schon da");
        const QString text = fehlerText([&] { Remap::RemapDatei(p, ziel.toStdString()); });
        QVERIFY2(text.contains(erwartet), qPrintable(text));
        // The message must name the damaged photo's path as well as the reason.
        QVERIFY2(text.contains(foto), qPrintable(text));
        QFile alt(ziel);
        QVERIFY(alt.open(QIODevice::ReadOnly));
        QCOMPARE(alt.readAll(), QByteArray("schon da"));
        QCOMPARE(QDir(m_ordner.path()).entryList({QStringLiteral(".vorlan-*")}, QDir::Hidden | QDir::Files | QDir::Dirs).size(), 0);
    }

    // The same large room saved as JPEG and as TIFF; both must give the same kind of preview.
    void vorschau_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::newRow("JPEG") << "raum.jpg";
        QTest::newRow("TIFF") << "raum.tif";
    }
    void vorschau()
    {
        QFETCH(QString, datei);
        // 1600 x 1200: decoded at a quarter for a preview of 300 pixels; the preview looks like the full remap
        Fisheye::Kamera k = m_kamera;
        k.breite = 1600;
        k.hoehe = 1200;
        k.ueberabtastung = 1;
        const QString foto = m_ordner.filePath(QStringLiteral("gross_") + datei);
        QVERIFY(Fisheye::speichere(Fisheye::raum(k), foto, 95));
        Remap::RemapParameter p = lies(programmSkript(foto, 1600, 1200));
        // Asked for a 400-pixel preview, the 1600-pixel photo is decoded at a quarter: divisor 4,
        // width 400.
        const Remap::Vorschauquelle quelle(foto.toStdString(), 400);
        QCOMPARE(quelle.nenner(), 4);
        QCOMPARE(quelle.bild().breite, 400);
        // Rendered into a 400 × 400 box, the 4:3 canvas becomes 400 × 300.
        const Remap::VorschauBild vorschau = quelle.rendere(p, 400, 400);
        QCOMPARE(vorschau.breite, 400);
        QCOMPARE(vorschau.hoehe, 300);

        // reference: the full remap, averaged over 4 x 4 pixels
        const Quellbild voll = LiesQuellbild(foto.toStdString());
        // Full remap of the 1600 × 1200 photo as reference; the indexing below takes its rows as
        // 1600 × 4 bytes without padding.
        const Remap::Renderer renderer(voll, p, 1.0, 1600, 1200);
        std::vector<uint8_t> gross(renderer.zeilenBytes() * 1200);
        renderer.rendere(0, 1200, gross.data(), renderer.zeilenBytes());
        double summe = 0;
        long anzahl = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                // Sums each channel over the 4 × 4 block of the full render that lies under
                // preview pixel (x, y).
                int mittel[4] = {};
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        for (int c = 0; c < 4; ++c)
                            mittel[c] += gross[((4 * y + j) * 1600 + 4 * x + i) * 4 + c];
                const uint8_t* v = vorschau.rgba.data() + (y * 400 + x) * 4;
                // Where all 16 full pixels are opaque (alpha sum 16 × 255), the preview pixel must
                // be opaque too.
                if (mittel[3] == 16 * 255)
                    QVERIFY(v[3] == 255);
                // Colours are compared only where both block and preview pixel are fully opaque,
                // so the canvas edges do not count.
                if (mittel[3] != 16 * 255 || v[3] != 255)
                    continue;
                for (int c = 0; c < 3; ++c, ++anzahl)
                    summe += std::abs(v[c] - mittel[c] / 16.0);
            }
        qInfo("mittlere Abweichung %.2f", summe / anzahl);
        QVERIFY(anzahl > 100000);
        // Over more than 100000 values, the mean colour difference must stay below 4 steps.
        QVERIFY2(summe / anzahl < 4, qPrintable(QString::number(summe / anzahl)));

        // a changed squeeze re-renders from memory
        p.stauchung = 0;
        const Remap::VorschauBild anders = quelle.rendere(p, 400, 400);
        QVERIFY(anders.rgba != vorschau.rgba);
    }
};

// Runs the tests without a GUI application object; QImage still loads the JPEG results for the
// line test.
QTEST_GUILESS_MAIN(RemapTest)
#include "remap_test.moc"
