// The image circle of a circular fisheye, found by the photo itself: on the two real circular fisheyes against
// circles measured by hand, on synthetic circles drawn by the test (every projection, off centre, vignetted,
// noisy, with a dark sky at the rim, cut off by the frame), and nothing on photos without a circle.
#include "geometry/Linse.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"
#include "imaging/Kreissuche.h"

#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

Q_DECLARE_METATYPE(Linsenart)

namespace {

constexpr double Grad = M_PI / 180.0;

// A circular fisheye photo with a known circle, as a lens draws it: the picture inside the circle (a textured
// scene, seen through the projection, darkened towards the rim by vignetting), a dark surround outside, noise
// on both. Pixel centres at integers, as in Bildkreis.
struct Fisheye {
    int breite = 900;
    int hoehe = 600;
    Bildkreis kreis{449.5, 299.5, 270};
    Linsenart art = Linsenart::Aequidistant;
    double bildwinkelGrad = 180;  // across the circle
    int szene = 0;                // which scene: the pattern and colours change with it
    double umfeld = 6;            // the surround's level (0..255) ...
    double rauschen = 3;          // ... and the noise on everything (standard deviation)
    double randhelligkeit = 0.3;  // vignetting: the rim's brightness against the centre's
    double dunklerHimmelGrad = 0; // > 0: a sky as dark as the surround touches the rim over this arc
    double dunklerHimmelAb = -90; // where that arc starts (degrees, 0 = right, 90 = down)
};

// The scene's brightness and colour in the direction theta (from the axis), phi (around it).
QRgb szene(const Fisheye& f, double theta, double phi, double vignette, std::mt19937& zufall)
{
    const double phiGrad = std::fmod(phi / Grad + 360, 360);
    const double thetaGrad = theta / Grad;
    double r, g, b;
    const double ab = std::fmod(phiGrad - f.dunklerHimmelAb + 720, 360);
    if (f.dunklerHimmelGrad > 0 && ab < f.dunklerHimmelGrad && thetaGrad > 55) {
        r = g = b = f.umfeld;
        vignette = 1;
    } else {
        // a grid of dark lines on patches whose colour and brightness change with the scene
        const int feldPhi = static_cast<int>(phiGrad / (20 + 5 * (f.szene % 3)));
        const int feldTheta = static_cast<int>(thetaGrad / (12 + 3 * (f.szene % 2)));
        const unsigned h = static_cast<unsigned>(feldPhi * 7919 + feldTheta * 104729 + f.szene * 1299709);
        const double hell = 70 + (h % 150);
        r = hell * (0.6 + 0.4 * ((h >> 3) % 5) / 4.0);
        g = hell * (0.6 + 0.4 * ((h >> 6) % 5) / 4.0);
        b = hell * (0.6 + 0.4 * ((h >> 9) % 5) / 4.0);
        const double linieTheta = std::fmod(thetaGrad, 10.0);
        const double liniePhi = std::fmod(phiGrad, 15.0);
        if (linieTheta < 0.8 || liniePhi < 0.8 * std::max(1.0, 30 / std::max(thetaGrad, 1.0)))
            r = g = b = 35;
    }
    std::normal_distribution<double> rauschen(0, f.rauschen);
    auto kanal = [&](double w) { return std::clamp(static_cast<int>(std::lround(w * vignette + rauschen(zufall))), 0, 255); };
    return qRgb(kanal(r), kanal(g), kanal(b));
}

QImage zeichne(const Fisheye& f)
{
    QImage bild(f.breite, f.hoehe, QImage::Format_RGB32);
    const double thetaRand = f.bildwinkelGrad / 2 * Grad;
    const Linse linse{f.art, f.kreis.radius / LinsenRadius(f.art, thetaRand)};
    std::mt19937 zufall(static_cast<unsigned>(f.szene * 31 + f.breite));
    std::normal_distribution<double> rauschen(0, f.rauschen);
    auto pixel = [&](double x, double y) -> std::array<double, 4> {
        const double dx = x - f.kreis.mitteX, dy = y - f.kreis.mitteY;
        const double rho = std::hypot(dx, dy);
        if (rho > f.kreis.radius)
            return {f.umfeld, f.umfeld, f.umfeld, 0};
        const double theta = linse.winkel(rho);
        const double t = rho / f.kreis.radius;
        const double vignette = 1 - (1 - f.randhelligkeit) * t * t;
        const QRgb c = szene(f, theta, std::atan2(dy, dx), vignette, zufall);
        return {double(qRed(c)), double(qGreen(c)), double(qBlue(c)), 1};
    };
    for (int y = 0; y < f.hoehe; ++y) {
        QRgb* zeile = reinterpret_cast<QRgb*>(bild.scanLine(y));
        for (int x = 0; x < f.breite; ++x) {
            const double rho = std::hypot(x - f.kreis.mitteX, y - f.kreis.mitteY);
            std::array<double, 3> summe{};
            int n = 0;
            if (std::abs(rho - f.kreis.radius) < 1.5) {
                // the rim, supersampled: it falls across the pixel where the circle does
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx, ++n) {
                        const auto p = pixel(x - 0.375 + sx * 0.25, y - 0.375 + sy * 0.25);
                        for (int k = 0; k < 3; ++k)
                            summe[k] += p[k];
                    }
            } else {
                const auto p = pixel(x, y);
                for (int k = 0; k < 3; ++k)
                    summe[k] = p[k];
                n = 1;
            }
            auto kanal = [&](int k) {
                double w = summe[k] / n;
                if (rho > f.kreis.radius - 1.5)
                    w += rauschen(zufall); // the surround's own noise (the picture's came with the scene)
                return std::clamp(static_cast<int>(std::lround(w)), 0, 255);
            };
            zeile[x] = qRgb(kanal(0), kanal(1), kanal(2));
        }
    }
    return bild;
}

QString text(const Bildkreis& k)
{
    return QStringLiteral("(%1, %2) r %3").arg(k.mitteX, 0, 'f', 2).arg(k.mitteY, 0, 'f', 2).arg(k.radius, 0, 'f', 2);
}

// Centre and radius each within half a percent of the radius.
void vergleiche(const std::optional<Bildkreis>& gefunden, const Bildkreis& soll)
{
    QVERIFY2(gefunden, qPrintable(QStringLiteral("no circle, expected %1").arg(text(soll))));
    const double fehler = std::max({std::abs(gefunden->mitteX - soll.mitteX), std::abs(gefunden->mitteY - soll.mitteY),
                                    std::abs(gefunden->radius - soll.radius)});
    qInfo("found %s, expected %s: off by %.2f px = %.2f %% of the radius", qPrintable(text(*gefunden)),
          qPrintable(text(soll)), fehler, 100 * fehler / soll.radius);
    QVERIFY2(fehler <= 0.005 * soll.radius,
             qPrintable(QStringLiteral("found %1, expected %2").arg(text(*gefunden), text(soll))));
}

} // namespace

Q_DECLARE_METATYPE(Fisheye)

class KreissucheTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_ordner;

private slots:
    // The two real circular fisheyes against their circles measured by hand (in the pixels of the reduced copies
    // in tests/data). The rim was read on crops of the photos, magnified and with levels stretched (ImageMagick):
    //
    // fisheye_zirkulaer_abwaerts.jpg (D90, 8-15 mm at 8 mm): a blurred rim with a blue fringe, cut off by the top
    // and bottom edges. The rim is where the brightness (mean of R, G, B, averaged over 5 pixels along the rim)
    // crosses half way between the surround (2) and the brightest level within 10 pixels inside. Read on every
    // 12th row from each side (118 points) and along rays every degree from the centre (168 points), a
    // least-squares circle through each set: (540.67, 350.21) r 504.40 and (540.94, 350.50) r 504.26; their
    // mean, checked on 4x crops at the left, right and the four cuts. Near the cuts the rim blurs over 20
    // pixels: with 6 or 16 pixels for the picture's level the centre moves by up to 1.2 pixels, the radius by 2.
    //
    // fisheye_zirkulaer_kastanie.jpg (Coolpix 4500 with FC-E8, canopy): the surround is exactly black; near the
    // horizon the picture is dark trunks with specks of sky, so the rim shows only where sky reaches it. Per
    // degree around the middle, the outermost pixel brighter than 9 (with three such neighbours: not the hot
    // pixel at (716, 818)); the circle through the outer envelope of these points (fit, drop the points more
    // than 3 pixels inside, refit). It rests on the upper left, where the bands of sky between the trunks end
    // on it, the specks of sky at the lower right, and specks at the top and right. The smallest circle
    // holding all lit pixels but 10 agrees within 1.5 pixels. The thin faint arc left of the picture (a
    // reflection, at up to 400 pixels from the centre) is not the rim.
    void echteFotos_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("r");
        QTest::newRow("abwärts, oben und unten abgeschnitten") << "fisheye_zirkulaer_abwaerts.jpg" << 540.8 << 350.4 << 504.3;
        QTest::newRow("Kastanie, dunkles Blätterdach") << "fisheye_zirkulaer_kastanie.jpg" << 564.5 << 477.0 << 361.0;
    }
    void echteFotos()
    {
        QFETCH(QString, datei);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, r);
        const QString pfad = TestUmgebung::testDaten(datei);
        // the photo file, decoded shrunk; and the same search on the photo decoded whole
        vergleiche(SucheBildkreisImFoto(pfad), {x, y, r});
        vergleiche(SucheBildkreis(LiesQuellbild(QFile::encodeName(pfad).toStdString())), {x, y, r});
    }

    void synthetisch_data()
    {
        QTest::addColumn<Fisheye>("f");
        QTest::addColumn<bool>("sechzehnBit");
        auto fall = [](const char* name, Fisheye f, bool sechzehn = false) { QTest::newRow(name) << f << sechzehn; };
        Fisheye f;
        fall("äquidistant, mittig", f);
        f = {};
        f.art = Linsenart::Aequisolid;
        f.szene = 1;
        f.kreis = {449.5 + 27, 299.5 - 13, 270};
        fall("äquisolid, 10 % neben der Mitte", f);
        f = {};
        f.art = Linsenart::Stereografisch;
        f.szene = 2;
        f.breite = 800;
        f.kreis = {399.5 - 26, 299.5 + 20, 260};
        f.dunklerHimmelGrad = 60;
        fall("stereografisch, dunkler Himmel am Rand oben", f);
        f = {};
        f.art = Linsenart::Orthografisch;
        f.szene = 3;
        f.breite = 700;
        f.hoehe = 500;
        f.kreis = {349.5 + 15, 249.5 + 21, 215};
        f.umfeld = 40; // a lens hood's grey
        f.rauschen = 4;
        fall("orthografisch, graues Umfeld", f);
        f = {};
        f.art = Linsenart::Thoby;
        f.szene = 4;
        f.kreis = {449.5 - 20, 299.5 + 12, 250};
        f.dunklerHimmelGrad = 60;
        f.dunklerHimmelAb = 150;
        fall("Thoby, dunkler Himmel am Rand links", f);
        f = {};
        f.szene = 5;
        f.bildwinkelGrad = 183;
        f.kreis = {449.5 + 22, 299.5 - 6, 360};
        fall("oben und unten abgeschnitten", f);
        f = {};
        f.art = Linsenart::Aequisolid;
        f.szene = 6;
        f.breite = 800;
        f.kreis = {399.5 - 12, 299.5 + 8, 445};
        fall("an allen vier Seiten abgeschnitten", f);
        f = {};
        f.szene = 7;
        f.breite = 600;
        f.hoehe = 400;
        f.kreis = {299.5 + 17, 199.5, 175};
        f.rauschen = 6;
        f.randhelligkeit = 0.2;
        fall("klein, starkes Rauschen, Rand bei 20 %", f);
        f = {};
        f.art = Linsenart::Stereografisch;
        f.szene = 8;
        f.kreis = {449.5 - 10, 299.5 + 25, 280};
        fall("16 Bit", f, true);
    }
    void synthetisch()
    {
        QFETCH(Fisheye, f);
        QFETCH(bool, sechzehnBit);
        const QImage bild = zeichne(f);
        QString pfad;
        if (sechzehnBit) {
            pfad = m_ordner.filePath(QStringLiteral("kreis.tif"));
            SchreibeTiff(bild.convertToFormat(QImage::Format_RGBX64), pfad, TiffKompression::Lzw);
        } else {
            pfad = m_ordner.filePath(QStringLiteral("kreis.jpg"));
            QVERIFY(SynthetischesFisheye::speichere(bild.convertToFormat(QImage::Format_RGB888), pfad, 90));
        }
        vergleiche(SucheBildkreisImFoto(pfad), f.kreis);
    }

    // A photo large enough to be decoded shrunk: the circle comes back in the full-size photo's pixels.
    void verkleinertGelesen()
    {
        Fisheye f;
        f.breite = 1400;
        f.hoehe = 934;
        f.szene = 9;
        f.kreis = {699.5 + 31, 466.5 - 17, 430};
        const QString pfad = m_ordner.filePath(QStringLiteral("gross.jpg"));
        QVERIFY(SynthetischesFisheye::speichere(zeichne(f).convertToFormat(QImage::Format_RGB888), pfad, 90));
        const BildGroesse groesse = ReadImageSize(pfad);
        QCOMPARE(NennerFuer(groesse.breite, groesse.hoehe, KreissucheLangeSeite), 2);
        vergleiche(SucheBildkreisImFoto(pfad), f.kreis);
    }

    // Photos without a circle give none: a full-frame fisheye, ordinary photos, a night scene whose dark sky
    // fills the upper corners.
    void ohneKreis_data()
    {
        QTest::addColumn<QString>("datei");
        QTest::newRow("Vollbild-Fischauge") << "fisheye_vollbild_buche.jpg";
        QTest::newRow("Kamerafoto Canon") << "Canon_40D.jpg";
        QTest::newRow("Kamerafoto Nikon") << "Nikon_D70.jpg";
        QTest::newRow("Landschaft") << "orientierung_1.jpg";
        QTest::newRow("synthetisches Vollbild-Fischauge") << QString();
        QTest::newRow("Nachtbild") << QStringLiteral("nacht");
    }
    void ohneKreis()
    {
        QFETCH(QString, datei);
        QString pfad = TestUmgebung::testDaten(datei);
        if (datei.isEmpty()) {
            pfad = m_ordner.filePath(QStringLiteral("vollbild.jpg"));
            QVERIFY(SynthetischesFisheye::speichere(SynthetischesFisheye::raum({}), pfad, 90));
        } else if (datei == QStringLiteral("nacht")) {
            // dark sky over a lit town: a skyline of lit windows below
            QImage bild(800, 600, QImage::Format_RGB888);
            std::mt19937 zufall(7);
            std::normal_distribution<double> rauschen(0, 2);
            for (int y = 0; y < bild.height(); ++y)
                for (int x = 0; x < bild.width(); ++x) {
                    const double dach = 330 + 60 * std::sin(x / 37.0) + 25 * std::sin(x / 11.0);
                    const bool fenster = y > dach && (x / 9) % 3 == 0 && (y / 13) % 2 == 0;
                    const double w = y < dach ? 5 : (fenster ? 200 : 30);
                    const int v = std::clamp(static_cast<int>(w + rauschen(zufall)), 0, 255);
                    bild.setPixel(x, y, qRgb(v, v, v));
                }
            pfad = m_ordner.filePath(QStringLiteral("nacht.jpg"));
            QVERIFY(SynthetischesFisheye::speichere(bild, pfad, 90));
        }
        const auto kreis = SucheBildkreisImFoto(pfad);
        QVERIFY2(!kreis, qPrintable(QStringLiteral("found %1").arg(kreis ? text(*kreis) : QString())));
    }

    void unlesbaresFoto()
    {
        const QString fehlt = m_ordner.filePath(QStringLiteral("fehlt.jpg"));
        QVERIFY(!TestUmgebung::fehlerText([&] { SucheBildkreisImFoto(fehlt); }).isEmpty());
        const QString kaputt = m_ordner.filePath(QStringLiteral("kaputt.jpg"));
        QFile datei(kaputt);
        QVERIFY(datei.open(QIODevice::WriteOnly));
        datei.write("\xFF\xD8\xFF\xE0 kein JPEG");
        datei.close();
        QVERIFY(!TestUmgebung::fehlerText([&] { SucheBildkreisImFoto(kaputt); }).isEmpty());
    }
};

QTEST_GUILESS_MAIN(KreissucheTest)
#include "kreissuche_test.moc"
