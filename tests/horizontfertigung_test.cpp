/*
 * Tests the step that turns a work TIFF into the finished horizon-straightened photo: clockwise
 * rotation, cutting a strip of columns chosen from the lens profile and vertex position,
 * stretching to the size mode, and writing TIFF or JPEG. Each test builds settings from a Profil
 * through einstellungen and writes a synthetic work image to the shared temporary folder with
 * arbeit. It then calls CropHorizonImage with the settings, work path, output path, vertex offset
 * and photo size, and reads the output back. Column-coded pixels, libtiff tags and raw JPEG bytes
 * show which columns, depth and encoding survived.
 */
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "imaging/BildDatei.h"
#include "imaging/HorizontFertigung.h"

#include "TestUmgebung.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>

namespace {

// Defaults for the profile fields each test may override; numeric fields are turned into text by
// einstellungen.
struct Profil {
    QString objektiv = QStringLiteral("Vollbild-Fischauge");
    QString brennweite = QStringLiteral("7,5");
    int sensor = 0;
    int stauchung = 100;
    QString groessenmodus = QStringLiteral("maximal");
    int verhaeltnis = 133;
};

// Starts from Ini::standardInhalt() so every line not set here keeps its default, then writes the
// six profile fields and always fixes the projection to "Horizont begradigen"; callers may still
// change other lines with setzeZeile on the returned copy.
IniDaten einstellungen(const Profil& p)
{
    IniDaten daten(Ini::standardInhalt());
    daten.setzeProfilWert(Ini::Profil::Objektiv, p.objektiv);
    daten.setzeProfilWert(Ini::Profil::Brennweite, p.brennweite);
    daten.setzeProfilWert(Ini::Profil::Sensor, QString::number(p.sensor));
    daten.setzeProfilWert(Ini::Profil::Stauchung, QString::number(p.stauchung));
    daten.setzeProfilWert(Ini::Profil::Groessenmodus, p.groessenmodus);
    daten.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, QString::number(p.verhaeltnis));
    daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
    return daten;
}

// A work image whose every column carries its own number (red = low byte, green = high byte), so the
// finished photo tells which columns were cut out.
QImage spaltenBild(int breite, int hoehe)
{
    QImage bild(breite, hoehe, QImage::Format_RGB32);
    for (int x = 0; x < breite; ++x) {
        // Example: column 300 gives red 300 & 0xFF = 44 and green 300 >> 8 = 1; blue is a constant
        // 77.
        const QRgb farbe = qRgb(x & 0xFF, x >> 8, 77);
        for (int y = 0; y < hoehe; ++y)
            bild.setPixel(x, y, farbe);
    }
    return bild;
}

int spalteVon(QRgb farbe)
{
    // Inverse of the encoding in spaltenBild: red 44 and green 1 give 44 | 256 = 300.
    return qRed(farbe) | (qGreen(farbe) << 8);
}

// 16-bit work image: the column number in red times 100 plus 7 (low bits set), constant green and blue.
QImage spaltenBild16(int breite, int hoehe)
{
    QImage bild(breite, hoehe, QImage::Format_RGBX64);
    for (int y = 0; y < hoehe; ++y) {
        // Format_RGBX64 holds one 64-bit value per pixel, so a scan line can be written as an
        // array of QRgba64; for the 533-wide images used here red peaks at 532 * 100 + 7 = 53207,
        // which still fits in quint16.
        auto* zeile = reinterpret_cast<QRgba64*>(bild.scanLine(y));
        for (int x = 0; x < breite; ++x)
            zeile[x] = QRgba64::fromRgba64(static_cast<quint16>(x * 100 + 7), 0x1234, 0xABCD, 0xFFFF);
    }
    return bild;
}

// Reads one 16-bit tag with libtiff; returns -1 when the file cannot be opened or the tag is not
// set, a value no quint16 tag can have.
int tiffFeld(const QString& pfad, ttag_t tag)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!tif)
        return -1;
    quint16 wert = 0;
    const int ergebnis = TIFFGetField(tif, tag, &wert) ? wert : -1;
    TIFFClose(tif);
    return ergebnis;
}

// Yields an empty array when the file cannot be opened, so a following startsWith check fails.
QByteArray inhalt(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// m_ordner is shared by every test and data row, so files with the same name are overwritten from
// row to row.
class HorizontFertigungTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;

    // The work image is always written uncompressed under the fixed name Vorlan_tmp.tif; the
    // fehler test expects that name in the message when the work image is missing.
    QString arbeit(const QImage& bild)
    {
        const QString pfad = m_ordner.filePath(QStringLiteral("Vorlan_tmp.tif"));
        SpeichereTiff(bild, pfad, QStringLiteral("NONE"));
        return pfad;
    }

private slots:
    // target(x, y) = source(y, h - 1 - x), for every pixel size; the top-left corner ends top-right.
    void drehen_data()
    {
        // Formats are carried as int and cast back to QImage::Format in drehen.
        QTest::addColumn<int>("format");
        QTest::newRow("RGB32") << int(QImage::Format_RGB32);
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
        QTest::newRow("Grau 8") << int(QImage::Format_Grayscale8);
        QTest::newRow("RGBA64") << int(QImage::Format_RGBA64);
    }
    void drehen()
    {
        QFETCH(int, format);
        // The source starts as ARGB32 with partly transparent pixels and is then converted, so
        // each format keeps only what it can store; both sides of every comparison come from the
        // converted image.
        QImage quelle(3, 2, QImage::Format_ARGB32);
        const QList<QRgb> farben{qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 200), qRgba(0, 0, 255, 255),
                                 qRgba(250, 250, 0, 255), qRgba(0, 250, 250, 100), qRgba(20, 40, 60, 255)};
        // Index i lands at column i % 3, row i / 3; for example, i = 4 goes to (1, 1).
        for (int i = 0; i < 6; ++i)
            quelle.setPixel(i % 3, i / 3, farben.at(i));
        quelle = quelle.convertToFormat(static_cast<QImage::Format>(format));

        const QImage ziel = RotateClockwise(quelle);
        QCOMPARE(ziel.format(), quelle.format());
        QCOMPARE(ziel.size(), QSize(2, 3));
        // With source height 2 the rule is target(x, y) = source(y, 1 - x), so target(1, 0) =
        // source(0, 0).
        QCOMPARE(ziel.pixel(1, 0), quelle.pixel(0, 0)); // top-left -> top-right
        QCOMPARE(ziel.pixel(1, 2), quelle.pixel(2, 0)); // top-right -> bottom-right
        QCOMPARE(ziel.pixel(0, 0), quelle.pixel(0, 1)); // bottom-left -> top-left
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                QCOMPARE(ziel.pixel(x, y), quelle.pixel(y, 1 - x));
        // pixel() reduces to 8 bits per channel, so for RGBA64 the full 16-bit value is compared
        // as well.
        if (format == QImage::Format_RGBA64)
            QCOMPARE(ziel.pixelColor(1, 0).rgba64(), quelle.pixelColor(0, 0).rgba64());
    }

    // The edge columns for each lens type, squeeze and vertex position. The expected columns were computed
    // on their own from the lens formulas and the Panini formula.
    void kanten_data()
    {
        QTest::addColumn<QString>("objektiv");
        QTest::addColumn<QString>("brennweite");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<int>("stauchung");
        QTest::addColumn<QSize>("foto");
        QTest::addColumn<int>("versatz");
        QTest::addColumn<QSize>("arbeitsbild");
        QTest::addColumn<int>("x1");
        QTest::addColumn<int>("x2");
        const QString vollbild = QStringLiteral("Vollbild-Fischauge");
        // A vertex on the middle row puts the strip symmetric around the centre column 266.
        QTest::newRow("Vollbild, Scheitel in der Mitte") << vollbild << "7,5" << 0 << 100 << QSize(400, 300) << 116
                                                         << QSize(533, 481) << 130 << 403;
        QTest::newRow("Vollbild, Scheitel oben") << vollbild << "7,5" << 0 << 100 << QSize(400, 300) << 0 << QSize(533, 481)
                                                 << 2 << 295;
        // This row spells the focal length "7.5" with a point where the other rows use a comma.
        QTest::newRow("Vollbild, Scheitel unten") << vollbild << "7.5" << 0 << 100 << QSize(400, 300) << 233
                                                  << QSize(533, 481) << 238 << 532;
        // The squeeze narrows the strip: 421 - 112 = 309 columns at 0, 403 - 130 = 273 at 100 and
        // 370 - 126 = 244 at 150.
        QTest::newRow("Stauchung 0 (rectilinear)") << vollbild << "7,5" << 0 << 0 << QSize(400, 300) << 116
                                                   << QSize(533, 481) << 112 << 421;
        QTest::newRow("Stauchung 150") << vollbild << "7,5" << 0 << 150 << QSize(400, 300) << 90 << QSize(533, 481) << 126
                                       << 370;
        QTest::newRow("zirkulär, Vollformat") << "zirkuläres Fischauge" << "10" << 3 << 100 << QSize(600, 400) << 150
                                              << QSize(900, 700) << 265 << 504;
        QTest::newRow("stereografisch, APS-C Canon") << "stereografisches Fischauge" << "8" << 1 << 60 << QSize(450, 300)
                                                     << 140 << QSize(675, 500) << 152 << 428;
        QTest::newRow("orthografisch") << "orthografisches Fischauge" << "9" << 0 << 100 << QSize(400, 300) << 116
                                       << QSize(533, 481) << 132 << 401;
        QTest::newRow("equisolid, APS-C Nikon") << "equisolides Fischauge" << "6" << 2 << 120 << QSize(480, 320) << 100
                                                << QSize(720, 520) << 303 << 372;
        QTest::newRow("Thoby") << "Thoby-Fischauge" << "7" << 0 << 80 << QSize(400, 300) << 60 << QSize(533, 481) << 68
                               << 339;
    }
    void kanten()
    {
        QFETCH(QString, objektiv);
        QFETCH(QString, brennweite);
        QFETCH(int, sensor);
        QFETCH(int, stauchung);
        QFETCH(QSize, foto);
        QFETCH(int, versatz);
        QFETCH(QSize, arbeitsbild);
        QFETCH(int, x1);
        QFETCH(int, x2);
        Profil p;
        p.objektiv = objektiv;
        p.brennweite = brennweite;
        p.sensor = sensor;
        p.stauchung = stauchung;
        p.groessenmodus = QStringLiteral("maximal");
        const QString ausgabe = m_ordner.filePath(QStringLiteral("kanten.tif"));
        // Only the "maximal" size mode is used here, so the strip is not stretched and its columns
        // can be read back directly.
        CropHorizonImage(einstellungen(p), arbeit(spaltenBild(arbeitsbild.width(), arbeitsbild.height())), ausgabe, versatz,
                         foto.width(), foto.height());

        // "maximal": h0 wide and x2 - x1 high; row r of the result is work column x1 + r.
        const QImage ergebnis = LadeTiff(ausgabe);
        // For the middle-vertex row this is 481 wide and 403 - 130 = 273 high.
        QCOMPARE(ergebnis.size(), QSize(arbeitsbild.height(), x2 - x1));
        QCOMPARE(spalteVon(ergebnis.pixel(0, 0)), x1);
        // Both ends of the first row carry x1, so a whole output row comes from a single work
        // column; the last row carrying x2 - 1 shows x2 is exclusive.
        QCOMPARE(spalteVon(ergebnis.pixel(ergebnis.width() - 1, 0)), x1);
        QCOMPARE(spalteVon(ergebnis.pixel(0, ergebnis.height() - 1)), x2 - 1);
    }

    // The stretch to the size mode's ratio grows one side and cuts nothing.
    void groessenmodi_data()
    {
        // The unstretched strip is 481 by 273, a ratio of about 1.76. A smaller target ratio grows
        // the height: 481 / (400 / 300) = 360.75 gives 361, 481 / 1.33 = 361.65 gives 362, and 481
        // / 0.5 = 962. A larger one grows the width: 273 * 2.00 = 546.
        QTest::addColumn<QString>("modus");
        QTest::addColumn<int>("verhaeltnis");
        QTest::addColumn<QSize>("erwartet");
        // The strip of the middle case is 273 columns of 481 rows.
        QTest::newRow("maximal") << "maximal" << 133 << QSize(481, 273);
        QTest::newRow("wie Eingangsgröße (4:3)") << "wie Eingangsgröße" << 133 << QSize(481, 361);
        QTest::newRow("benutzerdefiniert 133") << "benutzerdefiniert" << 133 << QSize(481, 362);
        QTest::newRow("benutzerdefiniert 200, Breite wächst") << "benutzerdefiniert" << 200 << QSize(546, 273);
        QTest::newRow("benutzerdefiniert 50") << "benutzerdefiniert" << 50 << QSize(481, 962);
        // A mode name the code does not know gives the same size as "maximal".
        QTest::newRow("unbekannter Modus wie maximal") << "riesig" << 133 << QSize(481, 273);
    }
    void groessenmodi()
    {
        QFETCH(QString, modus);
        QFETCH(int, verhaeltnis);
        QFETCH(QSize, erwartet);
        Profil p;
        p.groessenmodus = modus;
        p.verhaeltnis = verhaeltnis;
        const QString ausgabe = m_ordner.filePath(QStringLiteral("modus.tif"));
        CropHorizonImage(einstellungen(p), arbeit(spaltenBild(533, 481)), ausgabe, 116, 400, 300);
        const QImage ergebnis = LadeTiff(ausgabe);
        // The ratio checks allow about one row of rounding for the input ratio and two for the
        // custom ratio; for example, 481 / 361 = 1.3324 lies within 1 / 361 of 1.3333.
        QCOMPARE(ergebnis.size(), erwartet);
        if (modus == QLatin1String("wie Eingangsgröße"))
            QVERIFY(std::abs(double(ergebnis.width()) / ergebnis.height() - 400.0 / 300.0) < 1.0 / ergebnis.height());
        if (modus == QLatin1String("benutzerdefiniert"))
            QVERIFY(std::abs(double(ergebnis.width()) / ergebnis.height() - verhaeltnis / 100.0) < 2.0 / ergebnis.height());
        // Nothing cut away: the first and last strip columns are still the outer rows.
        QVERIFY(std::abs(spalteVon(ergebnis.pixel(ergebnis.width() / 2, 0)) - 130) <= 1);
        QVERIFY(std::abs(spalteVon(ergebnis.pixel(ergebnis.width() / 2, ergebnis.height() - 1)) - 402) <= 1);
    }

    // A 16-bit work image stays 16-bit through cut, stretch, turn and save.
    void sechzehnBitBleibt_data()
    {
        QTest::addColumn<QString>("modus");
        QTest::addColumn<QString>("kompression");
        QTest::newRow("maximal, ohne Kompression") << "maximal" << "NONE";
        QTest::newRow("gestreckt, LZW") << "wie Eingangsgröße" << "LZW";
        QTest::newRow("gestreckt, DEFLATE") << "benutzerdefiniert" << "DEFLATE";
    }
    // Checks the stored bit depth and compression with libtiff directly, then checks the loaded
    // image too.
    void sechzehnBitBleibt()
    {
        QFETCH(QString, modus);
        QFETCH(QString, kompression);
        Profil p;
        p.groessenmodus = modus;
        IniDaten daten = einstellungen(p);
        daten.setzeZeile(Ini::TifKompression, kompression);
        const QString ausgabe = m_ordner.filePath(QStringLiteral("tief.tiff"));
        CropHorizonImage(daten, arbeit(spaltenBild16(533, 481)), ausgabe, 116, 400, 300);

        QCOMPARE(tiffFeld(ausgabe, TIFFTAG_BITSPERSAMPLE), 16);
        const int erwartet = kompression == QLatin1String("LZW") ? COMPRESSION_LZW
                             : kompression == QLatin1String("DEFLATE") ? COMPRESSION_ADOBE_DEFLATE
                                                                       : COMPRESSION_NONE;
        QCOMPARE(tiffFeld(ausgabe, TIFFTAG_COMPRESSION), erwartet);
        const QImage ergebnis = LadeTiff(ausgabe);
        // A depth of 64 bits per pixel means the file was loaded with 16 bits per channel.
        QCOMPARE(ergebnis.depth(), 64);
        const QRgba64 oben = ergebnis.pixelColor(10, 0).rgba64();
        QCOMPARE(oben.green(), quint16(0x1234));
        QCOMPARE(oben.blue(), quint16(0xABCD));
        // Green and blue are constant across the whole work image, so they must come through
        // exactly in every mode. Red is only checked in "maximal", where row 0 is the unstretched
        // column 130, giving 13007.
        if (modus == QLatin1String("maximal"))
            QCOMPARE(oben.red(), quint16(130 * 100 + 7));
    }

    // The output's extension chooses the writer: JPEG with the quality of line 15, TIFF with line 13.
    void formatNachEndung_data()
    {
        // anfang is the file signature: FF D8 starts a JPEG, and "II*\0" is a little-endian TIFF
        // header.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("qualitaet");
        QTest::addColumn<QByteArray>("anfang");
        QTest::addColumn<int>("quantWert"); // first value of the luminance table; -1 for TIFF
        // With libjpeg's usual scaling the first luminance entry is 16 at quality 50; at quality
        // 97 the scale is 200 - 2 * 97 = 6 percent, so (16 * 6 + 50) / 100 = 1.
        QTest::newRow("jpg, Qualität 97") << "aus.jpg" << 97 << QByteArray("\xFF\xD8", 2) << 1;
        QTest::newRow("JPEG, Qualität 50") << "aus.JPEG" << 50 << QByteArray("\xFF\xD8", 2) << 16;
        QTest::newRow("tif") << "aus.tif" << 97 << QByteArray("II*\0", 4) << -1;
        // The upper-case extensions .JPEG and .TIF show that matching ignores case.
        QTest::newRow("TIF") << "aus.TIF" << 97 << QByteArray("II*\0", 4) << -1;
    }
    void formatNachEndung()
    {
        QFETCH(QString, name);
        QFETCH(int, qualitaet);
        QFETCH(QByteArray, anfang);
        QFETCH(int, quantWert);
        IniDaten daten = einstellungen(Profil{});
        daten.setzeZeile(Ini::JpgQualitaet, QString::number(qualitaet));
        // Both the JPEG quality and the TIFF compression are set in every row, so each writer must
        // read only its own line.
        daten.setzeZeile(Ini::TifKompression, QStringLiteral("LZW"));
        const QString ausgabe = m_ordner.filePath(name);
        CropHorizonImage(daten, arbeit(spaltenBild(533, 481)), ausgabe, 116, 400, 300);
        const QByteArray bytes = inhalt(ausgabe);
        QVERIFY(bytes.startsWith(anfang));
        if (quantWert >= 0) {
            // After the FF DB marker come two length bytes and one precision/table-id byte, so
            // offset 5 is the first table value.
            const qsizetype dqt = bytes.indexOf(QByteArray("\xFF\xDB", 2));
            QCOMPARE(static_cast<int>(static_cast<uchar>(bytes.at(dqt + 5))), quantWert);
            // A JPEG output still has the unstretched "maximal" size of 481 by 273.
            QCOMPARE(LadeJpeg(ausgabe).size(), QSize(481, 273));
        } else {
            QCOMPARE(tiffFeld(ausgabe, TIFFTAG_COMPRESSION), int(COMPRESSION_LZW));
        }
    }

    // The lambda passed as the last argument counts its calls; one run of CropHorizonImage must
    // call it exactly once.
    void rueckrufEinmalVorDemDrehen()
    {
        int aufrufe = 0;
        CropHorizonImage(einstellungen(Profil{}), arbeit(spaltenBild(533, 481)), m_ordner.filePath(QStringLiteral("r.tif")),
                         116, 400, 300, [&] { ++aufrufe; });
        QCOMPARE(aufrufe, 1);
    }

    // text is a fragment the error message must contain; an invalid QSize for arbeitsbild means no
    // work image is written at all.
    void fehler_data()
    {
        QTest::addColumn<QString>("objektiv");
        QTest::addColumn<QString>("brennweite");
        QTest::addColumn<QSize>("foto");
        QTest::addColumn<QSize>("arbeitsbild"); // empty: no work image
        QTest::addColumn<QString>("ausgabe");
        QTest::addColumn<QString>("text");
        const QString vollbild = QStringLiteral("Vollbild-Fischauge");
        // A 20 by 2 work image leaves no columns for the strip.
        QTest::newRow("leerer Streifen") << vollbild << "7,5" << QSize(400, 300) << QSize(20, 2) << "leer.tif" << "leer";
        QTest::newRow("kein Arbeitsbild") << vollbild << "7,5" << QSize(400, 300) << QSize() << "fehlt.tif" << "Vorlan_tmp.tif";
        // A portrait photo (300 by 400) must be rejected.
        QTest::newRow("Hochformat") << vollbild << "7,5" << QSize(300, 400) << QSize(533, 481) << "hoch.tif" << "hoch.tif";
        // .png matches neither the JPEG nor the TIFF extensions, so no writer is chosen.
        QTest::newRow("fremde Endung") << vollbild << "7,5" << QSize(400, 300) << QSize(533, 481) << "aus.png" << "aus.png";
        QTest::newRow("zu kurze Brennweite") << "orthografisches Fischauge" << "5" << QSize(400, 300) << QSize(533, 481)
                                             << "kurz.tif" << "kurz.tif";
        QTest::newRow("Bildwinkel über 180°") << vollbild << "3" << QSize(400, 300) << QSize(533, 481) << "weit.tif"
                                             << "weit.tif";
    }
    void fehler()
    {
        QFETCH(QString, objektiv);
        QFETCH(QString, brennweite);
        QFETCH(QSize, foto);
        QFETCH(QSize, arbeitsbild);
        QFETCH(QString, ausgabe);
        QFETCH(QString, text);
        Profil p;
        p.objektiv = objektiv;
        p.brennweite = brennweite;
        const QString arbeitsPfad = m_ordner.filePath(QStringLiteral("Vorlan_tmp.tif"));
        // Removes the work file left by an earlier row, so the "kein Arbeitsbild" row really runs
        // without one.
        QFile::remove(arbeitsPfad);
        if (arbeitsbild.isValid())
            arbeit(spaltenBild(arbeitsbild.width(), arbeitsbild.height()));
        const QString ziel = m_ordner.filePath(ausgabe);
        try {
            CropHorizonImage(einstellungen(p), arbeitsPfad, ziel, 116, foto.width(), foto.height());
            // Reached only if CropHorizonImage returns normally.
            QFAIL("no error raised");
        } catch (const VorlanFehler& f) {
            QVERIFY2(f.text().contains(text), qPrintable(f.text()));
        }
        // A failed run must leave no output file behind; each row uses its own output name, so
        // earlier rows cannot mask this.
        QVERIFY(!QFile::exists(ziel));
    }
};

// Runs the tests without a GUI application object; the .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(HorizontFertigungTest)
#include "horizontfertigung_test.moc"
