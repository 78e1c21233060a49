/*
 * Tests the ExifTool-backed operations: reading a photo's orientation, writing one, and copying
 * metadata from one photo to another. Each operation takes the active profile's ExifTool path and
 * a ProzessLaeufer. Tests swap the real QProzessLaeufer for a recording fake to check exact
 * argument lists and failures the real tool cannot show. Real-tool tests work in one QTemporaryDir
 * shared by the test object, copy test data into it, and read results back with a separate
 * ExifTool run. The pure helpers (answer parsing, copy arguments, message rewriting) are checked
 * directly through data-driven rows.
 */
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/ProzessLaeufer.h"
#include "imaging/BildDatei.h"
#include "app/Profil.h"
#include "geometry/Orientierung.h"
#include "imaging/BildSonde.h"
#include "imaging/ExifTool.h"

#include "StapelHilfen.h"
#include "TestUmgebung.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>

namespace {

// Records every start and answers with a prepared result; for failures the real tool cannot be made to show.
class AufzeichnenderLaeufer : public ProzessLaeufer {
public:
    // One recorded start: the program path and the argument list exactly as the operation passed
    // them.
    struct Aufruf {
        QString programm;
        QStringList argumente;
    };
    // Grows by one entry per fuehreAus call, in call order; tests check it is empty to prove an
    // operation started nothing.
    QList<Aufruf> aufrufe;
    // Returned unchanged from every call; tests set its fields before running the operation to
    // pick the outcome.
    ProzessErgebnis antwort;

    // Defaults to a clean run (started, ended normally, exit code 0), so a writer sees success
    // unless a test changes these fields.
    AufzeichnenderLaeufer()
    {
        antwort.gestartet = true;
        antwort.normalBeendet = true;
        antwort.exitCode = 0;
    }
    // Touches no file, so whatever the test put at the output path is still there when the
    // operation inspects it afterwards.
    ProzessErgebnis fuehreAus(const QString& programm, const QStringList& argumente) override
    {
        aufrufe.append({programm, argumente});
        return antwort;
    }
};

// The ExifTool path of the active profile, as the batch takes it.
std::optional<QString> exiftoolVon(const IniDaten& daten)
{
    // Handed as is to every operation as its first argument, so each test reaches the same path
    // the batch would use.
    return leseProfil(daten).exiftool;
}

// Builds default INI content with this ExifTool path; the first argument comes from
// TestUmgebung::nona(). Tests pass Ini::Keiner, a missing file, a folder or a non-executable file
// to reach the branches for no ExifTool and for a failed start.
IniDaten mitExifTool(const QString& pfad)
{
    IniDaten daten(Ini::standardInhalt(TestUmgebung::nona(), pfad));
    return daten;
}

// Two profiles, the second active: the operations must take the path of the active one.
IniDaten zweitesProfilAktiv(const QString& pfadZwei)
{
    // Both paths are Ini::Keiner here, so the first profile has no ExifTool; only the appended
    // profile gets a real path.
    QStringList zeilen = Ini::standardInhalt(Ini::Keiner, Ini::Keiner);
    // The first profile's BlockZeilen lines after the header serve as the template for the second
    // profile.
    QStringList block = zeilen.mid(Ini::KopfZeilen, Ini::BlockZeilen);
    block[Ini::Profil::Name] = QStringLiteral("Zweites");
    block[Ini::Profil::PfadZuExiftool] = pfadZwei;
    zeilen += block;
    // The count must cover the appended block, or the second profile would not be read.
    zeilen[Ini::AnzahlProfile] = QStringLiteral("2");
    // Index 1 selects the appended block: with two profiles, that is the second one.
    zeilen[Ini::AktivesProfil] = QStringLiteral("1");
    return IniDaten(zeilen);
}

// Tags as the real ExifTool reads them back, in one run; an absent tag is missing from the map.
QMap<QString, QString> tagWerte(const QString& datei, const QStringList& tags)
{
    // Two -s options make ExifTool print tag names instead of descriptions, so the map keys match
    // the requested tag names.
    QStringList argumente{QStringLiteral("-s"), QStringLiteral("-s")};
    for (const QString& tag : tags)
        argumente << QLatin1Char('-') + tag;
    // An absolute path starts with "/", so a file named "-kamera.jpg" is never taken for an
    // option.
    argumente << QFileInfo(datei).absoluteFilePath();
    QProcess p;
    p.start(TestUmgebung::exiftool(), argumente);
    // A timeout of -1 waits without limit; a hanging ExifTool hangs the test rather than yielding
    // a partial map.
    p.waitForFinished(-1);
    QMap<QString, QString> werte;
    // Each "Name: value" line is split at its first colon only, so "DateTimeOriginal: 2008:05:30
    // 15:56:01" keeps the whole date as its value.
    for (const QString& zeile : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype doppelpunkt = zeile.indexOf(QLatin1Char(':'));
        // A position above 0 skips lines that have no colon or that start with one, so no entry
        // gets an empty key.
        if (doppelpunkt > 0)
            werte.insert(zeile.left(doppelpunkt).trimmed(), zeile.mid(doppelpunkt + 1).trimmed());
    }
    return werte;
}

// Runs the test with the scratch folder as working directory, so that relative names like "-x.jpg" work.
class ArbeitsverzeichnisWechsel {
public:
    // Stores the old directory before switching. The destructor restores it even when a failed
    // QVERIFY returns early, so later tests do not run inside a removed scratch folder.
    explicit ArbeitsverzeichnisWechsel(const QString& ordner) : m_vorher(QDir::currentPath()) { QDir::setCurrent(ordner); }
    ~ArbeitsverzeichnisWechsel() { QDir::setCurrent(m_vorher); }

private:
    QString m_vorher;
};

// An 80×60 gradient whose channels stay within 0..255 (x*3 reaches 237, y*4 reaches 236). Because
// the pixels differ, comparing LiesBild before and after shows any change to the pixel data.
QImage testbild()
{
    QImage bild(80, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            bild.setPixel(x, y, qRgb(x * 3, y * 4, 128));
    return bild;
}

} // namespace

// Real-tool tests share the scratch folder m_ordner and the real runner m_echt. Each test removes
// or rewrites the files it uses, so rows do not see each other's leftovers.
class ExifToolTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;
    QProzessLaeufer m_echt;

    // Removes the target first because QFile::copy does not overwrite an existing file. The copy
    // is then made owner-writable so ExifTool can rewrite it in place.
    QString kopiere(const QString& datenName, const QString& ziel)
    {
        const QString pfad = m_ordner.filePath(ziel);
        QFile::remove(pfad);
        // A failed copy aborts the whole run, because every later check would test the wrong file.
        if (!QFile::copy(TestUmgebung::testDaten(datenName), pfad))
            qFatal("copy failed");
        QFile::setPermissions(pfad, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return pfad;
    }

    // Writes the given bytes and replaces any previous content; WriteOnly truncates. The file is
    // closed when f goes out of scope.
    static void leereDatei(const QString& pfad, const QByteArray& inhalt = QByteArray("alt"))
    {
        QFile f(pfad);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write");
        f.write(inhalt);
    }

private slots:
    // The orientation the program reads from a photo's own headers is ExifTool's, for every photo of the test
    // data: cameras of both byte orders, all eight tags, portrait and landscape, TIFFs, photos without Exif.
    void eigeneOrientierungWieExiftool()
    {
        // An empty name yields the test data folder itself, whose photos are listed next.
        const QDir daten(TestUmgebung::testDaten(QString()));
        QStringList fotos;
        for (const QString& name : daten.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.tif"), QStringLiteral("*.tiff")}, QDir::Files))
            fotos.append(daten.filePath(name));
        // A minimum count keeps the test from passing on an empty or wrongly located data folder.
        QVERIFY(fotos.size() >= 20);
        QProcess exiftool;
        // One ExifTool run covers all photos. With -json, it prints one object per file; with -n,
        // Orientation is the number 1..8 and not its description.
        exiftool.start(TestUmgebung::exiftool(), QStringList{QStringLiteral("-json"), QStringLiteral("-n"),
                                                             QStringLiteral("-EXIF:Orientation")} + fotos);
        QVERIFY(exiftool.waitForFinished(60000));
        const QJsonArray antworten = QJsonDocument::fromJson(exiftool.readAllStandardOutput()).array();
        // Every photo must have an answer, or a photo could go unchecked without notice.
        QCOMPARE(antworten.size(), fotos.size());
        int mitMarke = 0;
        for (const QJsonValue& a : antworten) {
            const QJsonObject o = a.toObject();
            const QString foto = o.value(QStringLiteral("SourceFile")).toString();
            // A photo without the tag counts as 1, so photos without Exif must read as orientation
            // 1 from the program's own reader.
            const int erwartet = o.value(QStringLiteral("Orientation")).toInt(1);
            // Counts the photos that really carry the tag; the check after the loop makes sure
            // most of the data tests the tag and not the default.
            mitMarke += o.contains(QStringLiteral("Orientation")) ? 1 : 0;
            const std::optional<Orientierung> gelesen = LiesOrientierungSelbst(foto);
            // The reader must give a value for every photo, including TIFFs and photos without
            // Exif.
            QVERIFY2(gelesen, qPrintable(foto));
            QCOMPARE(gelesen->exif(), erwartet);
        }
        QVERIFY(mitMarke >= 16);
    }

    void initTestCase()
    {
        // Every test that runs the real tool needs it; without it, the run stops here.
        QVERIFY2(!TestUmgebung::exiftool().isEmpty(), "exiftool must be installed");
    }

    void orientierungDerProben_data()
    {
        QTest::addColumn<int>("wert");
        // One row per Exif orientation value 1..8, each matching a sample file orientierung_N.jpg.
        for (int i = 1; i <= 8; ++i)
            QTest::addRow("Orientierung %d", i) << i;
    }
    void orientierungDerProben()
    {
        QFETCH(int, wert);
        const IniDaten daten = TestUmgebung::standardEinstellungen();
        // The sample orientierung_N.jpg must read back as N through the real runner and the
        // default settings' ExifTool.
        QCOMPARE(ReadOrientation(exiftoolVon(daten), m_echt, TestUmgebung::testDaten(QStringLiteral("orientierung_%1.jpg").arg(wert))),
                 wert);
    }

    void ohneTagEins()
    {
        const QString jpeg = m_ordner.filePath(QStringLiteral("ohne tag.jpg"));
        // A JPEG written here from the test image is expected to read as orientation 1.
        SchreibeJpeg(testbild(), jpeg, 90);
        QCOMPARE(ReadOrientation(exiftoolVon(TestUmgebung::standardEinstellungen()), m_echt, jpeg), 1);
    }

    // No ExifTool to ask: 0, and nothing is started.
    void keinExifToolNull_data()
    {
        // No row is a usable program: the Keiner marker, a path whose folder does not exist, and
        // the scratch folder itself.
        QTest::addColumn<QString>("pfad");
        QTest::newRow("<keiner>") << Ini::Keiner;
        QTest::newRow("fehlende Datei") << m_ordner.filePath(QStringLiteral("fehlt/exiftool"));
        QTest::newRow("Ordner") << m_ordner.path();
    }
    void keinExifToolNull()
    {
        QFETCH(QString, pfad);
        AufzeichnenderLaeufer laeufer;
        // orientierung_6.jpg would give 6 if asked; 0 shows that reading gave up before asking.
        QCOMPARE(ReadOrientation(exiftoolVon(mitExifTool(pfad)), laeufer, TestUmgebung::testDaten(QStringLiteral("orientierung_6.jpg"))), 0);
        QVERIFY(laeufer.aufrufe.isEmpty());
    }

    // "<keiner>": the writing operations start nothing and delete nothing.
    void keinerSchreibtNichts()
    {
        AufzeichnenderLaeufer laeufer;
        const IniDaten daten = mitExifTool(Ini::Keiner);
        const QString ausgabe = m_ordner.filePath(QStringLiteral("keiner.jpg"));
        SchreibeJpeg(testbild(), ausgabe, 90);
        // A leftover backup beside the output must still be there afterwards, which proves nothing
        // was run or cleaned up.
        leereDatei(ausgabe + QStringLiteral("_original"));
        WriteOrientation(exiftoolVon(daten), laeufer, ausgabe, Exif::ViertelRechts);
        CopyMetadata(exiftoolVon(daten), laeufer, TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), ausgabe);
        QVERIFY(laeufer.aufrufe.isEmpty());
        QVERIFY(QFile::exists(ausgabe + QStringLiteral("_original")));
    }

    // The exact argument lists, the program of the active profile, and names that ExifTool could take
    // for options.
    void argumente_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("ausgabe");
        QTest::addColumn<QStringList>("erwartet");
        // Absolute names pass unchanged, spaces included, as one argument. A relative name
        // starting with "-" gets "./" so ExifTool reads it as a file. Exif::ViertelRechts is
        // written as "-Orientation=6", with -n making 6 the numeric value.
        QTest::newRow("lesen") << "lesen" << "/f/a b.jpg" << "" << QStringList{"-Orientation", "-n", "/f/a b.jpg"};
        QTest::newRow("lesen mit Minus") << "lesen" << "-x.jpg" << "" << QStringList{"-Orientation", "-n", "./-x.jpg"};
        QTest::newRow("drehen") << "drehen" << "" << "/f/aus.tif" << QStringList{"-Orientation=6", "-n", "/f/aus.tif"};
        QTest::newRow("drehen mit Minus") << "drehen" << "" << "-aus.jpg"
                                          << QStringList{"-Orientation=6", "-n", "./-aus.jpg"};
    }
    void argumente()
    {
        QFETCH(QString, operation);
        QFETCH(QString, eingabe);
        QFETCH(QString, ausgabe);
        QFETCH(QStringList, erwartet);
        // The program must exist for reading; the writers only need a path other than "<keiner>".
        const QString programm = TestUmgebung::exiftool();
        // Only the second profile has a program; a start with exactly that path shows the active
        // profile was used.
        const IniDaten daten = zweitesProfilAktiv(programm);
        AufzeichnenderLaeufer laeufer;
        // The fake's answer makes reading return 3; writers ignore it.
        laeufer.antwort.standardAusgabe = "Orientation                     : 3\n";
        // The fake changes no file; an existing output lets the writers finish without complaint.
        QTemporaryDir ort;
        // Relative names like "-x.jpg" resolve inside this fresh folder, which is removed after
        // the row.
        const ArbeitsverzeichnisWechsel wechsel(ort.path());
        // Only relative outputs are created; "/f/aus.tif" stays absent, so the writer throws after
        // its run, which is caught below.
        if (!ausgabe.isEmpty() && !ausgabe.startsWith(QLatin1Char('/')))
            leereDatei(ausgabe);
        if (operation == QLatin1String("lesen")) {
            QCOMPARE(ReadOrientation(exiftoolVon(daten), laeufer, eingabe), 3);
        } else {
            try {
                WriteOrientation(exiftoolVon(daten), laeufer, ausgabe, Exif::ViertelRechts);
            } catch (const VorlanFehler&) {
                // an absolute output that does not exist is reported after the run; only the call matters here
            }
        }
        // Exactly one start per operation: no probing run and no retry.
        QCOMPARE(laeufer.aufrufe.size(), 1);
        QCOMPARE(laeufer.aufrufe.first().programm, programm);
        QCOMPARE(laeufer.aufrufe.first().argumente, erwartet);
    }

    void ausgabeLesen_data()
    {
        QTest::addColumn<QByteArray>("ausgabe");
        QTest::addColumn<int>("wert");
        // Line ends "\r\n" are trimmed; an answer without an Orientation line (empty, or only line
        // ends) gives 1. Warning lines before it are skipped even when they hold a digit, padding
        // is optional, and a literal 0 stays 0.
        QTest::newRow("üblich") << QByteArray("Orientation                     : 6\n") << 6;
        QTest::newRow("CR LF") << QByteArray("Orientation                     : 8\r\n") << 8;
        QTest::newRow("nichts") << QByteArray() << 1;
        QTest::newRow("nur Zeilenenden") << QByteArray("\r\n\n") << 1;
        QTest::newRow("Warnung davor") << QByteArray("Warning: [minor] Bad MakerNotes directory\nOrientation : 3\n") << 3;
        QTest::newRow("Warnung mit Ziffer davor") << QByteArray("Warning: 2 bad entries\r\nOrientation : 5\r\n") << 5;
        QTest::newRow("ohne Füllzeichen") << QByteArray("Orientation:7") << 7;
        QTest::newRow("Zahl 0") << QByteArray("Orientation : 0\n") << 0;
    }
    void ausgabeLesen()
    {
        QFETCH(QByteArray, ausgabe);
        QFETCH(int, wert);
        // Parses ExifTool's answer directly, without any process.
        QCOMPARE(OrientierungAusAntwort(ausgabe), wert);
    }

    void unlesbareAusgabeWirft_data()
    {
        QTest::addColumn<QByteArray>("ausgabe");
        // Each row lacks a numeric Orientation value: a warning alone, a described value as
        // printed without -n, and an error line.
        QTest::newRow("nur Warnung") << QByteArray("Warning: Bad format (0) for IFD0 entry 5\n");
        QTest::newRow("Wert ohne Ziffer") << QByteArray("Orientation : Horizontal (normal)\n");
        QTest::newRow("Fehlerzeile") << QByteArray("Error: File format error\n");
    }
    void unlesbareAusgabeWirft()
    {
        QFETCH(QByteArray, ausgabe);
        AufzeichnenderLaeufer laeufer;
        laeufer.antwort.standardAusgabe = ausgabe;
        try {
            // The message must name the photo's file and the word Orientierung.
            ReadOrientation(exiftoolVon(TestUmgebung::standardEinstellungen()), laeufer, QStringLiteral("/fotos/Urlaub 3.jpg"));
            QFAIL("no error raised");
        } catch (const VorlanFehler& f) {
            QVERIFY2(f.text().contains(QStringLiteral("Urlaub 3.jpg")), qPrintable(f.text()));
            QVERIFY2(f.text().contains(QStringLiteral("Orientierung")), qPrintable(f.text()));
        }
    }

    // An ExifTool file that exists but cannot be started is an error, not "no ExifTool".
    void lesenMitNichtStartbaremProgrammWirft()
    {
        // The file exists with text content; the permissions grant no execute bit, so the runner
        // cannot start it.
        const QString attrappe = m_ordner.filePath(QStringLiteral("kein programm"));
        leereDatei(attrappe, "kein Programm");
        QFile::setPermissions(attrappe, QFile::ReadOwner | QFile::WriteOwner);
        try {
            // The real runner is used because only a real start attempt fails this way.
            ReadOrientation(exiftoolVon(mitExifTool(attrappe)), m_echt, TestUmgebung::testDaten(QStringLiteral("orientierung_3.jpg")));
            QFAIL("no error raised");
        } catch (const VorlanFehler& f) {
            // The message names the photo being read and says the program was not started.
            QVERIFY2(f.text().contains(QStringLiteral("orientierung_3.jpg")), qPrintable(f.text()));
            QVERIFY2(f.text().contains(QStringLiteral("nicht gestartet")), qPrintable(f.text()));
        }
    }

    // Names with spaces and with a leading "-", with and without a left-over backup beside them.
    void orientierungSchreiben_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("altesBackup");
        // Leading-minus rows check that writing does not treat the name as an option; backup rows
        // check that an older _original is not left behind.
        QTest::newRow("einfach") << "gedreht.jpg" << false;
        QTest::newRow("Leerzeichen, altes Backup") << "mit Leer zeichen.jpg" << true;
        QTest::newRow("führendes Minus") << "-minus.jpg" << false;
        QTest::newRow("Minus und Leerzeichen, altes Backup") << "-minus mit leer.jpg" << true;
        QTest::newRow("TIFF") << "gedreht.tif" << false;
    }
    void orientierungSchreiben()
    {
        QFETCH(QString, name);
        QFETCH(bool, altesBackup);
        const ArbeitsverzeichnisWechsel wechsel(m_ordner.path());
        // A TIFF row gets an LZW TIFF of the test image; JPEG rows copy the sample that carries
        // orientation 1.
        if (name.endsWith(QLatin1String(".tif")))
            SchreibeTiff(testbild(), m_ordner.filePath(name), TiffKompression::Lzw);
        else
            kopiere(QStringLiteral("orientierung_1.jpg"), name);
        if (altesBackup)
            leereDatei(m_ordner.filePath(name + QStringLiteral("_original")));
        // The snapshot must match after writing: only metadata may change.
        const QImage vorher = LiesBild(m_ordner.filePath(name));

        const IniDaten daten = TestUmgebung::standardEinstellungen();
        WriteOrientation(exiftoolVon(daten), m_echt, name, Exif::ViertelRechts); // relative name, so "-..." really starts with a minus
        // ViertelRechts must read back as 6 with the same relative name.
        QCOMPARE(ReadOrientation(exiftoolVon(daten), m_echt, name), 6);
        // No backup may remain, including one that existed before the write.
        QVERIFY(!QFile::exists(m_ordner.filePath(name + QStringLiteral("_original"))));
        QCOMPARE(LiesBild(m_ordner.filePath(name)), vorher);
    }

    void metadatenKopieren_data()
    {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("ausgabe");
        QTest::addColumn<bool>("altesBackup");
        // Inputs are copies of the Canon sample under each name; the minus row also leaves an old
        // backup beside the output.
        QTest::newRow("einfach") << "kamera.jpg" << "ergebnis.jpg" << false;
        QTest::newRow("Leerzeichen") << "Kamera Bild.jpg" << "Ergebnis Bild.jpg" << false;
        QTest::newRow("führendes Minus, altes Backup") << "-kamera.jpg" << "-ergebnis.jpg" << true;
        QTest::newRow("TIFF-Ausgabe") << "kamera.jpg" << "ergebnis.tif" << false;
    }
    void metadatenKopieren()
    {
        QFETCH(QString, eingabe);
        QFETCH(QString, ausgabe);
        QFETCH(bool, altesBackup);
        const ArbeitsverzeichnisWechsel wechsel(m_ordner.path());
        kopiere(QStringLiteral("Canon_40D.jpg"), eingabe);
        // The output is rewritten fresh from the test image, so any camera tags found later can
        // only come from the copy.
        QFile::remove(m_ordner.filePath(ausgabe));
        if (ausgabe.endsWith(QLatin1String(".tif")))
            SchreibeTiff(testbild(), m_ordner.filePath(ausgabe), TiffKompression::Keine);
        else
            SchreibeJpeg(testbild(), m_ordner.filePath(ausgabe), 90);
        if (altesBackup)
            leereDatei(m_ordner.filePath(ausgabe + QStringLiteral("_original")));
        const QString aus = m_ordner.filePath(ausgabe);
        const QImage vorher = LiesBild(aus);

        // Both names are relative to the scratch folder, so leading minus signs reach ExifTool as
        // written.
        CopyMetadata(exiftoolVon(TestUmgebung::standardEinstellungen()), m_echt, eingabe, ausgabe);

        // The checks look for camera tags and the capture date, the absence of the thumbnail, and
        // the ICC profile description that the -icc_profile argument brings along.
        const QStringList gefragt{QStringLiteral("Make"), QStringLiteral("Model"), QStringLiteral("DateTimeOriginal"),
                                  QStringLiteral("ThumbnailLength"), QStringLiteral("ProfileDescription")};
        const QMap<QString, QString> tags = tagWerte(aus, gefragt);
        QCOMPARE(tags.value(QStringLiteral("Make")), QStringLiteral("Canon"));
        QCOMPARE(tags.value(QStringLiteral("Model")), QStringLiteral("Canon EOS 40D"));
        QCOMPARE(tags.value(QStringLiteral("DateTimeOriginal")), QStringLiteral("2008:05:30 15:56:01"));
        // The output must hold no thumbnail even though the Canon input has one.
        QVERIFY(!tags.contains(QStringLiteral("ThumbnailLength")));
        QCOMPARE(tags.value(QStringLiteral("ProfileDescription")), QStringLiteral("sRGB IEC61966-2.1"));
        // The copy leaves no backup beside the output, old or new.
        QVERIFY(!QFile::exists(aus + QStringLiteral("_original")));
        // Pixels must be unchanged, for JPEG and TIFF outputs alike.
        QCOMPARE(LiesBild(aus), vorher);
        // The input is only read: it keeps its thumbnail.
        QVERIFY(tagWerte(m_ordner.filePath(eingabe), gefragt).contains(QStringLiteral("ThumbnailLength")));
    }

    // Overwrite naming mode: input and output are the same file.
    void metadatenAufSichSelbst()
    {
        // Same path as input and output: the tags are read from and written into one file.
        const QString foto = kopiere(QStringLiteral("Nikon_D70.jpg"), QStringLiteral("selbst.jpg"));
        CopyMetadata(exiftoolVon(TestUmgebung::standardEinstellungen()), m_echt, foto, foto);
        const QMap<QString, QString> tags = tagWerte(foto, {QStringLiteral("Model"), QStringLiteral("ThumbnailLength")});
        QCOMPARE(tags.value(QStringLiteral("Model")), QStringLiteral("NIKON D70"));
        // The thumbnail is dropped here too, while the Nikon model tag survives the copy onto
        // itself.
        QVERIFY(!tags.contains(QStringLiteral("ThumbnailLength")));
        // Writing onto itself must still leave no backup behind.
        QVERIFY(!QFile::exists(foto + QStringLiteral("_original")));
    }

    // The real tool refuses to write into a file that is no image: a German message with its reason,
    // and the photo's backup (if any) is kept.
    void echterFehlschlag()
    {
        // Plain text under a .jpg name, which the real ExifTool refuses to write into.
        const QString kaputt = m_ordner.filePath(QStringLiteral("kein bild.jpg"));
        leereDatei(kaputt, "das ist kein JPEG");
        try {
            WriteOrientation(exiftoolVon(TestUmgebung::standardEinstellungen()), m_echt, kaputt, Exif::ViertelRechts);
            QFAIL("no error raised");
        } catch (const VorlanFehler& f) {
            QVERIFY2(f.text().contains(QStringLiteral("kein bild.jpg")), qPrintable(f.text()));
            QVERIFY2(f.text().contains(QStringLiteral("gescheitert")), qPrintable(f.text()));
            // ExifTool's own reason must be quoted next to the German wording.
            QVERIFY2(f.text().contains(QStringLiteral("Not a valid JPG")), qPrintable(f.text()));
        }
    }

    void fehlschlaege_data()
    {
        QTest::addColumn<bool>("gestartet");
        QTest::addColumn<bool>("normal");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("inhaltDanach"); // output content the fake leaves; "-" for no file
        QTest::addColumn<QString>("erwartet");
        // Rows: start failed; exit status 1, quoted with the error output; abnormal end; exit 0
        // but no output file ("-" marks that case); exit 0 with an empty output.
        QTest::newRow("nicht startbar") << false << false << -1 << QByteArray("jpeg") << "nicht gestartet";
        QTest::newRow("Status 1") << true << true << 1 << QByteArray("jpeg") << "gescheitert (Status 1): Error: kaputt";
        QTest::newRow("abgestürzt") << true << false << 0 << QByteArray("jpeg") << "abgestürzt";
        QTest::newRow("Ausgabe fehlt") << true << true << 0 << QByteArray("-") << "fehlt";
        QTest::newRow("Ausgabe leer") << true << true << 0 << QByteArray() << "leer";
    }
    void fehlschlaege()
    {
        QFETCH(bool, gestartet);
        QFETCH(bool, normal);
        QFETCH(int, status);
        QFETCH(QByteArray, inhaltDanach);
        QFETCH(QString, erwartet);
        const QString ausgabe = m_ordner.filePath(QStringLiteral("Ergebnis 7.jpg"));
        // Clears the file left by the previous row so that the "-" row really has no output.
        QFile::remove(ausgabe);
        if (inhaltDanach != "-")
            leereDatei(ausgabe, inhaltDanach);
        const QString backup = ausgabe + QStringLiteral("_original");
        // The backup holds unique content and must survive every failure of both writers.
        leereDatei(backup, "einzige heile Kopie");

        AufzeichnenderLaeufer laeufer;
        laeufer.antwort.gestartet = gestartet;
        laeufer.antwort.normalBeendet = normal;
        laeufer.antwort.exitCode = status;
        // Start error and error output are set for every row; each row checks only the text its
        // own case should produce.
        laeufer.antwort.startFehler = QStringLiteral("No such file or directory");
        laeufer.antwort.fehlerAusgabe = "Error: kaputt\n";
        // The fake never runs this path; it only needs to differ from Keiner so the writers go
        // ahead.
        const IniDaten daten = mitExifTool(QStringLiteral("/opt/exiftool"));
        // Both writers face the same fake answer and the same files, one after the other.
        for (int schritt = 0; schritt < 2; ++schritt) {
            try {
                if (schritt == 0)
                    WriteOrientation(exiftoolVon(daten), laeufer, ausgabe, Exif::ViertelRechts);
                else
                    CopyMetadata(exiftoolVon(daten), laeufer, TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), ausgabe);
                QFAIL("no error raised");
            } catch (const VorlanFehler& f) {
                QVERIFY2(f.text().contains(QStringLiteral("Ergebnis 7.jpg")), qPrintable(f.text()));
                QVERIFY2(f.text().contains(erwartet), qPrintable(f.text()));
            }
            // Checked after each writer, so a failure in either one cannot remove the only good
            // copy.
            QVERIFY(QFile::exists(backup));
        }
    }

    // The copy: every group kept, Interop named, no thumbnail directory; pixel tags only where the photo has
    // them, with the output's values; the output last.
    void kopierArgumente_data()
    {
        QTest::addColumn<bool>("tiff");
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("ausgabe");
        QTest::addColumn<QStringList>("enthalten");
        // JPEG row: width 681 and height 511 from ziel, three 8-bit values ('8 8 8'), compression
        // 6 and subsampling '1 1', meaning 4:4:4. A "#" after the tag name makes ExifTool write
        // the numeric value.
        QTest::newRow("JPEG 4:4:4") << false << "/e/in put.jpg" << "/a/out put.jpg"
                                   << QStringList{"-XMP-tiff:ImageWidth<${XMP-tiff:ImageWidth;$_='681'}",
                                                  "-ExifIFD:ExifImageHeight<${ExifIFD:ExifImageHeight;$_='511'}",
                                                  "-XMP-tiff:BitsPerSample<${XMP-tiff:BitsPerSample;$_='8 8 8'}",
                                                  "-XMP-tiff:Compression#<${XMP-tiff:Compression;$_='6'}",
                                                  "-XMP-tiff:YCbCrSubSampling<${XMP-tiff:YCbCrSubSampling;$_='1 1'}",
                                                  "-IFD0:PageNumber<${IFD0:PageNumber;$_='0 1'}"};
        // TIFF row: four 16-bit values, compression 5 (LZW in the TIFF standard), photometric 2
        // (RGB); YCbCrSubSampling is cleared with "=" because the output has none.
        QTest::newRow("TIFF LZW 16 Bit mit Alpha") << true << "-in.tif" << "-out.tif"
                                                  << QStringList{"-XMP-tiff:BitsPerSample<${XMP-tiff:BitsPerSample;$_='16 16 16 16'}",
                                                                 "-XMP-tiff:Compression#<${XMP-tiff:Compression;$_='5'}",
                                                                 "-XMP-tiff:PhotometricInterpretation#<${XMP-tiff:PhotometricInterpretation;$_='2'}",
                                                                 "-XMP-tiff:YCbCrSubSampling="};
    }
    void kopierArgumente()
    {
        QFETCH(bool, tiff);
        QFETCH(QString, eingabe);
        QFETCH(QString, ausgabe);
        QFETCH(QStringList, enthalten);
        // Describes the output as written. The TIFF standard codes are JPEG compression 6 with
        // YCbCr photometric 6, or LZW 5 with RGB 2.
        BildAufbau ziel;
        ziel.tiff = tiff;
        ziel.breite = 681;
        ziel.hoehe = 511;
        ziel.bitsJeWert = tiff ? 16 : 8;
        ziel.werteJePixel = tiff ? 4 : 3;
        ziel.kompression = tiff ? 5 : 6;
        ziel.photometrisch = tiff ? 2 : 6;
        // Only builds the list; no process is run.
        const QStringList a = KopiereMetadatenArgumente(eingabe, ausgabe, ziel);
        // The expected source follows the same rule as the output: a leading "-" gets "./".
        const QString quelle = eingabe.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + eingabe : eingabe;
        // The first nine arguments form a fixed prefix: numeric values, the source, every group,
        // no IFD1 (thumbnail directory), the Interop tags named, and the ICC profile.
        QCOMPARE(a.mid(0, 9), (QStringList{"-n", "-TagsFromFile", quelle, "-all:all", "--IFD1:all", "-InteropIndex",
                                           "-InteropVersion", "-RelatedImageFileFormat", "-icc_profile"}));
        for (const QString& e : enthalten)
            QVERIFY2(a.contains(e), qPrintable(e + QStringLiteral(" fehlt in ") + a.join(QLatin1Char(' '))));
        // Second to last clears the thumbnail image, and the output name comes last.
        QCOMPARE(a.at(a.size() - 2), QStringLiteral("-ThumbnailImage="));
        QCOMPARE(a.last(), ausgabe.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + ausgabe : ausgabe);
    }

    // A photo whose name holds ExifTool's % codes gets its own metadata, not another file's.
    void prozentImNamen_data()
    {
        QTest::addColumn<QString>("name");
        // ExifTool expands % codes in a -TagsFromFile name. With %d as the output's folder,
        // "%dother.jpg" would name the Nikon copy "other.jpg" placed beside it.
        QTest::newRow("%d") << "%dother.jpg";
        QTest::newRow("%f") << "Akku 80%fertig.jpg";
        QTest::newRow("%e %c %%") << "a%e%c%%.jpg";
    }
    void prozentImNamen()
    {
        QFETCH(QString, name);
        const QString foto = kopiere(QStringLiteral("Canon_40D.jpg"), name);
        // The Nikon copy is the file a wrongly expanded name would reach; Make and Model must
        // still be Canon's.
        kopiere(QStringLiteral("Nikon_D70.jpg"), QStringLiteral("other.jpg"));
        const QString aus = m_ordner.filePath(QStringLiteral("ziel.jpg"));
        QFile::remove(aus);
        SchreibeJpeg(testbild(), aus, 90);
        CopyMetadata(exiftoolVon(TestUmgebung::standardEinstellungen()), m_echt, foto, aus);
        const QMap<QString, QString> tags = tagWerte(aus, {QStringLiteral("Make"), QStringLiteral("Model")});
        QCOMPARE(tags.value(QStringLiteral("Make")), QStringLiteral("Canon"));
        QCOMPARE(tags.value(QStringLiteral("Model")), QStringLiteral("Canon EOS 40D"));
    }

    // What ExifTool said, as a message quotes it: its minor warnings do not stand before the real error, and the
    // work file in the private folder (reached through /proc) and the photo's link are named as the user knows them.
    void meldungAusExifTool_data()
    {
        QTest::addColumn<QByteArray>("gesagt");
        QTest::addColumn<QString>("erwartet");
        const QByteArray arbeit = "/proc/4711/fd/9/bild.jpg";
        // A [minor] warning before an error is dropped, and the /proc work file becomes the
        // photo's name.
        QTest::newRow("kleine Warnung vor dem Fehler")
            << QByteArray("Warning: [minor] Fixed incorrect URI for xmlns:MicrosoftPhoto - " + arbeit +
                          "\nError: Not a valid JPG (looks more like a TIFF) - " + arbeit + "\n")
            << "Error: Not a valid JPG (looks more like a TIFF) - /fotos/a_Profil 1.jpg";
        // "[Minor]" counts as minor regardless of case, and "\r\n" endings are removed.
        QTest::newRow("Groß geschrieben, CR LF") << QByteArray("Warning: [Minor] Ignored empty rdf:Description\r\nError: kaputt\r\n")
                                                 << "Error: kaputt";
        // When only minor warnings exist, they are kept instead of yielding an empty message.
        QTest::newRow("nur kleine Warnungen bleiben")
            << QByteArray("Warning: [minor] Ignored empty rdf:Description - " + arbeit + "\n")
            << "Warning: [minor] Ignored empty rdf:Description - /fotos/a_Profil 1.jpg";
        // A warning without [minor] stays in place before the error.
        QTest::newRow("echte Warnung bleibt")
            << QByteArray("Warning: [minor] a\nWarning: Bad IFD0 directory - " + arbeit + "\nError: b\n")
            << "Warning: Bad IFD0 directory - /fotos/a_Profil 1.jpg\nError: b";
        // The backup name maps to the photo with "(Sicherung)", and the temporary link maps to the
        // source photo.
        QTest::newRow("Sicherung und Verweis")
            << QByteArray("Error: Error renaming " + arbeit + "_original\nError: File format error - "
                          "/tmp/vorlan-4711-Ab12Cd/quelle.jpg\n")
            << "Error: Error renaming /fotos/a_Profil 1.jpg (Sicherung)\nError: File format error - /fotos/a.jpg";
        // Whitespace-only output yields an empty message.
        QTest::newRow("nichts") << QByteArray("\n  \n") << "";
    }
    void meldungAusExifTool()
    {
        QFETCH(QByteArray, gesagt);
        QFETCH(QString, erwartet);
        // The work file before its backup: the longer name must still be replaced as a whole.
        const Pfadnamen namen{{QStringLiteral("/proc/4711/fd/9/bild.jpg"), QStringLiteral("/fotos/a_Profil 1.jpg")},
                              {QStringLiteral("/proc/4711/fd/9/bild.jpg_original"), QStringLiteral("/fotos/a_Profil 1.jpg (Sicherung)")},
                              {QStringLiteral("/tmp/vorlan-4711-Ab12Cd/quelle.jpg"), QStringLiteral("/fotos/a.jpg")}};
        // Works on the raw bytes and the name table alone, without any process.
        QCOMPARE(ExifToolMeldungAusText(gesagt, namen), erwartet);
    }

    // A run on its own (nona, a one-off ExifTool) takes what the program started beside itself with it: when
    // it ends, and when it is cancelled.
    void einzelnerLaufEndetMitSeinerGruppe_data()
    {
        QTest::addColumn<bool>("abbrechen");
        QTest::newRow("endet") << false;
        QTest::newRow("abgebrochen") << true;
    }
    void einzelnerLaufEndetMitSeinerGruppe()
    {
        QFETCH(bool, abbrechen);
        QTemporaryDir ordner;
        const QString kinder = ordner.filePath(QStringLiteral("kinder"));
        // The script starts a background sleep, appends its process ID to the file, then exits 0
        // or, when cancelling, replaces itself with a long sleep so the run is still going when it
        // is cancelled.
        const QString programm = StapelHilfen::schreibeSkript(
            ordner.filePath(QStringLiteral("werkzeug")), "sleep 1000 >/dev/null 2>&1 &\necho $! >> '" + QFile::encodeName(kinder)
                                                            + "'\n" + (abbrechen ? "exec sleep 1000\n" : "exit 0\n"));
        QProzessLaeufer laeufer;
        // The cancel thread waits until the ID file has content, so brichAb comes after the child
        // exists; without cancelling, it returns at once.
        std::thread abbruch([&] {
            if (!abbrechen)
                return;
            while (!QFile(kinder).exists() || QFile(kinder).size() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            laeufer.brichAb();
        });
        // Blocks until the script ends or is cancelled.
        const ProzessErgebnis ergebnis = laeufer.fuehreAus(programm, {});
        abbruch.join();
        QCOMPARE(ergebnis.abgebrochen, abbrechen);
        // Waits up to 20 s for the ID, then until no listed process is alive, so the background
        // child must end with the run.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(kinder).size() > 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(StapelHilfen::lebendeProzesse(kinder), QStringList(), 20000);
    }

    // ExifTool exits 0 but the Exif data did not arrive: an error naming the photo, not a silent loss.
    void kopieOhneExifIstEinFehler()
    {
        const QString foto = kopiere(QStringLiteral("Canon_40D.jpg"), QStringLiteral("Urlaub 3.jpg"));
        const QString aus = m_ordner.filePath(QStringLiteral("ohne.jpg"));
        QFile::remove(aus);
        SchreibeJpeg(testbild(), aus, 90);
        // The fake reports success without writing, so the output keeps only the test image's
        // data.
        AufzeichnenderLaeufer laeufer; // "succeeds" without touching the file
        // The thrown message is captured as text by TestUmgebung::fehlerText.
        const QString text = TestUmgebung::fehlerText(
            [&] { CopyMetadata(exiftoolVon(mitExifTool(QStringLiteral("/opt/exiftool"))), laeufer, foto, aus); });
        // The error must name the photo and mention the missing Exif data; an exit code of 0 is
        // not enough.
        QVERIFY2(text.contains(QStringLiteral("Urlaub 3.jpg")) && text.contains(QStringLiteral("Exif-Daten")), qPrintable(text));
    }
};

// Creates a QCoreApplication and runs every private slot of ExifToolTest, with initTestCase first.
QTEST_GUILESS_MAIN(ExifToolTest)
#include "exiftool_test.moc"
