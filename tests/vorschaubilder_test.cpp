// The picture work of the preview: work-copy sizes (with the real scaled JPEG decoding and real TIFF
// files), the fitting into the 640 x 640 view, the turns and the inverted reference line.
#include "imaging/BildDatei.h"
#include "preview/Vorschaubilder.h"
#include "TestUmgebung.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Vorschaubilder;

namespace {

// Left half red, right half blue: shows that the reduced copy still holds the photo.
QImage zweifarbig(int breite, int hoehe)
{
    QImage bild(breite, hoehe, QImage::Format_RGB32);
    bild.fill(QColor(0, 0, 255));
    for (int y = 0; y < hoehe; ++y) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, so a scan line can be written as a QRgb
        // array. Only the left breite / 2 columns are painted red over the blue fill; for an odd
        // width such as 7, columns 0 to 2 turn red and the middle column stays blue.
        auto* zeile = reinterpret_cast<QRgb*>(bild.scanLine(y));
        for (int x = 0; x < breite / 2; ++x)
            zeile[x] = qRgb(255, 0, 0);
    }
    return bild;
}

// The loose thresholds accept colours well away from pure red or blue, because JPEG coding and the
// scaling of the work copy shift the channels.
bool rot(QRgb p) { return qRed(p) > 200 && qBlue(p) < 60; }
bool blau(QRgb p) { return qBlue(p) > 200 && qRed(p) < 60; }

// Every pixel different: the pixel at (x, y) carries x and y in its colour.
QImage gezaehlt(int breite, int hoehe)
{
    QImage bild(breite, hoehe, QImage::Format_RGB32);
    for (int y = 0; y < hoehe; ++y)
        for (int x = 0; x < breite; ++x)
            bild.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8)));
    return bild;
}

} // namespace

class VorschaubilderTest : public QObject {
    Q_OBJECT
private slots:
    void jpegGroesse_data();
    void jpegGroesse();
    void jpegArbeitskopie_data();
    void jpegArbeitskopie();
    void tiffGroesse_data();
    void tiffGroesse();
    void tiffArbeitskopie();
    void einpassung_data();
    void einpassung();
    void eingepasstesBildLaesstDenRand();
    void drehung_data();
    void drehung();
    void invertierteLinie_data();
    void invertierteLinie();
};

void VorschaubilderTest::jpegGroesse_data()
{
    QTest::addColumn<QSize>("foto");
    QTest::addColumn<int>("nenner");
    QTest::addColumn<QSize>("kopie");
    // The rows pin the denominator to the longer side: up to 1279 no reduction, from 1280 a half,
    // from 2560 a quarter, from 5120 an eighth. Sizes are rounded up, so 2559 x 1001 halves to
    // 1280 x 501. A landscape copy never comes out square: 6000 x 5993 gives 750 x 750 after
    // rounding, and the expected copy is 751 x 750.
    QTest::newRow("4000x3000") << QSize(4000, 3000) << 4 << QSize(1000, 750);
    QTest::newRow("6000x4000") << QSize(6000, 4000) << 8 << QSize(750, 500);
    QTest::newRow("6000x5993 quadratisch dekodiert") << QSize(6000, 5993) << 8 << QSize(751, 750);
    QTest::newRow("1200x800 unverkleinert") << QSize(1200, 800) << 1 << QSize(1200, 800);
    QTest::newRow("1279 lang") << QSize(1279, 900) << 1 << QSize(1279, 900);
    QTest::newRow("1280 lang") << QSize(1280, 900) << 2 << QSize(640, 450);
    QTest::newRow("2559 lang") << QSize(2559, 1001) << 2 << QSize(1280, 501);
    QTest::newRow("2560 lang") << QSize(2560, 1001) << 4 << QSize(640, 251);
    QTest::newRow("5119 lang") << QSize(5119, 3000) << 4 << QSize(1280, 750);
    QTest::newRow("5120 lang") << QSize(5120, 3000) << 8 << QSize(640, 375);
    QTest::newRow("10240 lang") << QSize(10240, 7680) << 8 << QSize(1280, 960);
    QTest::newRow("hochkant 3000x4000") << QSize(3000, 4000) << 4 << QSize(750, 1000);
    // A portrait photo may come out square: 5993 x 6000 over 8 rounds to 750 x 750 and stays so.
    QTest::newRow("hochkant fast quadratisch") << QSize(5993, 6000) << 8 << QSize(750, 750);
    QTest::newRow("quadratisch bleibt") << QSize(4000, 4000) << 4 << QSize(1000, 1000);
}

void VorschaubilderTest::jpegGroesse()
{
    QFETCH(QSize, foto);
    QFETCH(int, nenner);
    QFETCH(QSize, kopie);
    QCOMPARE(JpegNenner(foto.width(), foto.height()), nenner);
    QCOMPARE(JpegArbeitsgroesse(foto.width(), foto.height()), kopie);
}

void VorschaubilderTest::jpegArbeitskopie_data()
{
    // Real files, each under 2 megapixels, one per reduction and the square-landscape rule.
    QTest::addColumn<QSize>("foto");
    QTest::addColumn<QSize>("kopie");
    QTest::newRow("unverkleinert") << QSize(1000, 700) << QSize(1000, 700);
    QTest::newRow("halb") << QSize(1200, 1300) << QSize(600, 650);
    QTest::newRow("halb quer") << QSize(1600, 1200) << QSize(800, 600);
    QTest::newRow("viertel") << QSize(2560, 640) << QSize(640, 160);
    QTest::newRow("achtel") << QSize(5120, 320) << QSize(640, 40);
    // Halving gives 640 x 640 after rounding up, so the landscape rule widens it to 641 x 640.
    QTest::newRow("quer und quadratisch dekodiert") << QSize(1280, 1279) << QSize(641, 640);
}

void VorschaubilderTest::jpegArbeitskopie()
{
    QFETCH(QSize, foto);
    QFETCH(QSize, kopie);
    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(QStringLiteral("foto.jpg"));
    SchreibeJpeg(zweifarbig(foto.width(), foto.height()), pfad, 90);

    // The test decodes a real file, so the size the decoder yields is checked against the size
    // JpegArbeitsgroesse predicts without reading the file.
    const QImage bild = JpegArbeitskopie(pfad, foto.width(), foto.height());
    QCOMPARE(bild.size(), kopie);
    QCOMPARE(JpegArbeitsgroesse(foto.width(), foto.height()), kopie);
    const int mitte = bild.height() / 2;
    // The samples at a quarter and three quarters of the width stay away from the seam, where JPEG
    // blurs red into blue.
    QVERIFY(rot(bild.pixel(bild.width() / 4, mitte)));
    QVERIFY(blau(bild.pixel(bild.width() * 3 / 4, mitte)));
}

void VorschaubilderTest::tiffGroesse_data()
{
    QTest::addColumn<QSize>("foto");
    QTest::addColumn<QSize>("kopie");
    // The longer side becomes 960, even for small photos, and the shorter side is scaled with it.
    // 1601 x 1600 gives 959.4, which becomes 959; 3001 x 3000 gives 959.7, which becomes 960, and
    // the never-square rule then widens it to 961.
    QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(960, 720);
    QTest::newRow("1600x1200") << QSize(1600, 1200) << QSize(960, 720);
    QTest::newRow("hochkant") << QSize(1200, 1600) << QSize(720, 960);
    QTest::newRow("3001x3000 nie quadratisch") << QSize(3001, 3000) << QSize(961, 960);
    QTest::newRow("1601x1600 gerundet 959") << QSize(1601, 1600) << QSize(960, 959);
    QTest::newRow("quadratisch bleibt") << QSize(3000, 3000) << QSize(960, 960);
    QTest::newRow("kleines Foto wird größer") << QSize(320, 240) << QSize(960, 720);
    // Halves round to the even neighbour: 427 * 1.5 = 640.5 gives 640, and 429 * 1.5 = 643.5 gives
    // 644.
    QTest::newRow("halb zur geraden Zahl ab") << QSize(640, 427) << QSize(960, 640);
    QTest::newRow("halb zur geraden Zahl auf") << QSize(640, 429) << QSize(960, 644);
}

void VorschaubilderTest::tiffGroesse()
{
    QFETCH(QSize, foto);
    QFETCH(QSize, kopie);
    QCOMPARE(TiffArbeitsgroesse(foto.width(), foto.height()), kopie);
}

void VorschaubilderTest::tiffArbeitskopie()
{
    QTemporaryDir ordner;
    const QString pfad = ordner.filePath(QStringLiteral("foto.tif"));
    // LZW keeps the colours exact, so the only change measured is the scaling to 960 x 720, where
    // x = 100 and x = 860 lie well inside each half.
    SchreibeTiff(zweifarbig(1600, 1200), pfad, TiffKompression::Lzw);
    const QImage bild = TiffArbeitskopie(LiesTiff(pfad));
    QCOMPARE(bild.size(), QSize(960, 720));
    QVERIFY(rot(bild.pixel(100, 360)));
    QVERIFY(blau(bild.pixel(860, 360)));
}

void VorschaubilderTest::einpassung_data()
{
    QTest::addColumn<QSize>("bild");
    QTest::addColumn<QRect>("ort");
    // The picture is scaled so that its longer side fills 640, even when it starts smaller, and it
    // is centred in the other direction. 1000 x 750 gives a height of 480 and a top of (640 - 480)
    // / 2 = 80. For 640 x 101 the top is 269.5, which is cut down to 269.
    QTest::newRow("1000x750") << QSize(1000, 750) << QRect(0, 80, 640, 480);
    QTest::newRow("750x1000") << QSize(750, 1000) << QRect(80, 0, 480, 640);
    QTest::newRow("961x960") << QSize(961, 960) << QRect(0, 0, 640, 639);
    QTest::newRow("quadratisch") << QSize(960, 960) << QRect(0, 0, 640, 640);
    QTest::newRow("klein wird größer") << QSize(100, 50) << QRect(0, 160, 640, 320);
    QTest::newRow("ungerader Rand") << QSize(640, 101) << QRect(0, 269, 640, 101);
}

void VorschaubilderTest::einpassung()
{
    QFETCH(QSize, bild);
    QFETCH(QRect, ort);
    QCOMPARE(Einpassung(bild.width(), bild.height()), ort);
}

void VorschaubilderTest::eingepasstesBildLaesstDenRand()
{
    QImage foto(1000, 750, QImage::Format_RGB32);
    foto.fill(QColor(255, 0, 0));
    // The fitted area is (0, 80, 640, 480), so rows 80 to 559 hold the photo and rows 79 and 560
    // hold the frame colour.
    const QImage bild = EingepasstesBild(foto, QColor(10, 20, 30));
    QCOMPARE(bild.size(), QSize(640, 640));
    QCOMPARE(bild.pixel(320, 79), qRgb(10, 20, 30));
    QVERIFY(rot(bild.pixel(320, 80)));
    QVERIFY(rot(bild.pixel(320, 559)));
    QCOMPARE(bild.pixel(320, 560), qRgb(10, 20, 30));
    QVERIFY(rot(bild.pixel(0, 320)) && rot(bild.pixel(639, 320)));
}

void VorschaubilderTest::drehung_data()
{
    QTest::addColumn<int>("orientierung");
    QTest::addColumn<QSize>("quelle");
    // The square rows check the pixel mapping alone. The 7 x 4 rows also catch a width and height
    // that are swapped or not swapped. Orientations 1 and 0 must leave the picture unchanged.
    QTest::newRow("3 quadratisch") << 3 << QSize(640, 640);
    QTest::newRow("6 quadratisch") << 6 << QSize(640, 640);
    QTest::newRow("8 quadratisch") << 8 << QSize(640, 640);
    QTest::newRow("3 quer") << 3 << QSize(7, 4);
    QTest::newRow("6 quer") << 6 << QSize(7, 4);
    QTest::newRow("8 quer") << 8 << QSize(7, 4);
    QTest::newRow("1 bleibt") << 1 << QSize(7, 4);
    QTest::newRow("0 bleibt") << 0 << QSize(7, 4);
}

void VorschaubilderTest::drehung()
{
    QFETCH(int, orientierung);
    QFETCH(QSize, quelle);
    // Every source pixel has a distinct colour, so any pixel taken from the wrong place fails the
    // comparison below.
    const QImage s = gezaehlt(quelle.width(), quelle.height());
    const QImage t = Gedreht(s, orientierung);
    const bool viertel = orientierung == 6 || orientierung == 8;
    QCOMPARE(t.size(), viertel ? quelle.transposed() : quelle);
    const int wt = t.width();
    const int ht = t.height();
    for (int y = 0; y < ht; ++y)
        for (int x = 0; x < wt; ++x) {
            QPoint q(x, y);
            // For each target pixel, q is the source pixel it must come from. With orientation 3
            // on 7 x 4, t(0, 0) comes from s(6, 3).
            if (orientierung == 3)
                q = QPoint(wt - 1 - x, ht - 1 - y);
            else if (orientierung == 6)
                q = QPoint(y, wt - 1 - x);
            else if (orientierung == 8)
                q = QPoint(ht - 1 - y, x);
            if (t.pixel(x, y) != s.pixel(q))
                QFAIL(qPrintable(QStringLiteral("Pixel %1,%2").arg(x).arg(y)));
        }
    // The usual senses of turning: a quarter clockwise brings the bottom-left corner to the top left.
    if (orientierung == 6)
        QCOMPARE(t.pixel(0, 0), s.pixel(0, s.height() - 1));
    if (orientierung == 8)
        QCOMPARE(t.pixel(0, 0), s.pixel(s.width() - 1, 0));
}

void VorschaubilderTest::invertierteLinie_data()
{
    QTest::addColumn<QPoint>("von");
    QTest::addColumn<QPoint>("bis");
    QTest::addColumn<int>("punkte");
    // The count is the number of pixels that change. The end point is not drawn, so 100 to 540
    // gives 440. A slanted line gives max(|dx|, |dy|) pixels: 290 for dx 290, dy 81. Points
    // outside the 640 x 640 picture do not count.
    QTest::newRow("waagerecht") << QPoint(100, 320) << QPoint(540, 320) << 440;
    QTest::newRow("rückwärts") << QPoint(540, 320) << QPoint(100, 320) << 440;
    QTest::newRow("senkrecht") << QPoint(5, 0) << QPoint(5, 639) << 639;
    QTest::newRow("schräg") << QPoint(10, 20) << QPoint(300, 101) << 290;
    QTest::newRow("steil") << QPoint(10, 20) << QPoint(31, 400) << 380;
    QTest::newRow("über den Rand") << QPoint(-50, -10) << QPoint(700, 650) << 640;
    QTest::newRow("ein Punkt zeichnet nichts") << QPoint(7, 7) << QPoint(7, 7) << 0;
}

void VorschaubilderTest::invertierteLinie()
{
    QFETCH(QPoint, von);
    QFETCH(QPoint, bis);
    QFETCH(int, punkte);
    const QImage vorher = gezaehlt(640, 640);
    QImage bild = vorher;
    ZeichneInvertiert(bild, von, bis);

    int geaendert = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x) {
            const QRgb alt = vorher.pixel(x, y);
            const QRgb neu = bild.pixel(x, y);
            // No channel value c equals 255 - c, so every drawn pixel differs from before, and
            // counting the changed pixels counts the drawn ones.
            if (neu == alt)
                continue;
            QCOMPARE(neu, qRgb(255 - qRed(alt), 255 - qGreen(alt), 255 - qBlue(alt)));
            ++geaendert;
        }
    QCOMPARE(geaendert, punkte);
    // The start point is drawn whenever it lies inside and the line is not empty; the end point is
    // left as it was.
    if (punkte > 0 && QRect(0, 0, 640, 640).contains(von))
        QVERIFY(bild.pixel(von) != vorher.pixel(von));
    if (QRect(0, 0, 640, 640).contains(bis))
        QCOMPARE(bild.pixel(bis), vorher.pixel(bis));

    // Inverting twice gives back each channel, so drawing the same line again must restore the
    // picture exactly.
    ZeichneInvertiert(bild, von, bis);
    QCOMPARE(bild, vorher);
}

// Only QImage work is done, so no GUI application object is created.
QTEST_GUILESS_MAIN(VorschaubilderTest)
#include "vorschaubilder_test.moc"
