// Circular fisheyes: a synthetic room seen through each projection's image circle, off the frame's centre,
// found by itself and corrected by the circle alone (no focal length, no sensor). Lines must come out
// straight, nothing outside the circle may be drawn, and nona and the built-in remapper must agree on it.
#include "app/Fehler.h"
#include "app/Profil.h"
#include "geometry/Objektiv.h"
#include "remap/Entzerren.h"
#include "imaging/Kreissuche.h"
#include "imaging/Quellbild.h"

#include "Linienmessung.h"
#include "SynthetischesFisheye.h"
#include "Einstellungszeilen.h"
#include "TestUmgebung.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

namespace Fisheye = SynthetischesFisheye;

struct Fall {
    Fisheye::Abbildung abbildung;
    Linsenart art;
    double bildwinkel; // degrees across the circle
    double versatzX;   // optical centre off the frame's centre, pixels
    double versatzY;
    double radius = 270;
};

constexpr int Breite = 900;
constexpr int Hoehe = 600;

Fisheye::Kamera kameraFuer(const Fall& fall)
{
    Fisheye::Kamera k;
    k.abbildung = fall.abbildung;
    k.breite = Breite;
    k.hoehe = Hoehe;
    k.ueberabtastung = 2;
    // Turned a little from square to the room, as a camera is: square to it, the grid lines 90° off the axis
    // would run along the rim of a 180° circle, a dark ring just inside it.
    k.gierGrad = 4;
    k.versatzX = fall.versatzX;
    k.versatzY = fall.versatzY;
    k.kreisRadiusPx = fall.radius;
    k.brennweitePx = fall.radius / LinsenRadius(fall.art, fall.bildwinkel / 2 * M_PI / 180);
    return k;
}

Arbeitswerte werteFuer(const Fall& fall, const Remapperwahl& remapper, Projektion projektion)
{
    Arbeitswerte w = leseArbeitswerte(TestUmgebung::standardEinstellungen());
    w.profil.remapper = remapper;
    w.profil.objektiv = Objektivtyp::Zirkulaer;
    w.profil.kreisprojektion = fall.art;
    w.profil.kreisBildwinkel = fall.bildwinkel;
    w.profil.projektion = projektion;
    // focal length and sensor stay the defaults: the circle alone must place the lens
    return w;
}

} // namespace

Q_DECLARE_METATYPE(Fall)

class ZirkulaerTest : public QObject {
    Q_OBJECT

    TestUmgebung::Arbeitsordner m_ordner;
    QProzessLaeufer m_laeufer;

    // The synthetic photo of a case, written once per case name.
    QString foto(const Fall& fall, const QString& name, const QString& endung = QStringLiteral(".jpg"))
    {
        const QString pfad = m_ordner.pfad(name + endung);
        if (!QFile::exists(pfad))
            [&] { QVERIFY(Fisheye::speichere(Fisheye::raum(kameraFuer(fall)), pfad, 95)); }();
        return pfad;
    }

private slots:
    void initTestCase() { QVERIFY2(!TestUmgebung::nona().isEmpty(), "nona fehlt"); }

    void geradeLinien_data()
    {
        QTest::addColumn<Fall>("fall");
        using A = Fisheye::Abbildung;
        // Circles cut off by the frame's top and bottom, as on a crop camera, off centre by up to 10 % of the
        // radius: the view across the short side stays narrow enough for the room's lines to lie apart.
        QTest::newRow("äquidistant 180°") << Fall{A::Aequidistant, Linsenart::Aequidistant, 180, 27, -18, 450};
        QTest::newRow("äquidistant 190°") << Fall{A::Aequidistant, Linsenart::Aequidistant, 190, -20, 10, 430};
        QTest::newRow("äquisolid 180°") << Fall{A::Aequisolid, Linsenart::Aequisolid, 180, 40, 15, 440};
        QTest::newRow("stereografisch 180°") << Fall{A::Stereografisch, Linsenart::Stereografisch, 180, -25, -20, 450};
        QTest::newRow("orthografisch 180°") << Fall{A::Orthografisch, Linsenart::Orthografisch, 180, 15, 20, 440};
        QTest::newRow("Thoby 185°") << Fall{A::Thoby, Linsenart::Thoby, 185, 0, -27, 440};
    }
    void geradeLinien()
    {
        QFETCH(Fall, fall);
        const QString eingabe = foto(fall, QString::fromUtf8(QTest::currentDataTag()));
        const Fisheye::Kamera kamera = kameraFuer(fall);

        // The circle is found within 0.5 % of its radius (pixel centres at integers there).
        std::optional<Bildkreis> kreis = SucheBildkreisImFoto(eingabe);
        QVERIFY(kreis);
        const double mx = kamera.mitteX() - 0.5, my = kamera.mitteY() - 0.5;
        QVERIFY2(std::hypot(kreis->mitteX - mx, kreis->mitteY - my) < 0.005 * fall.radius &&
                     std::abs(kreis->radius - fall.radius) < 0.005 * fall.radius,
                 qPrintable(QStringLiteral("gefunden %1, %2, %3").arg(kreis->mitteX).arg(kreis->mitteY).arg(kreis->radius)));

        // Corrected by that circle to rectilinear: every grid line the output shows long enough is straight.
        const Arbeitswerte w = werteFuer(fall, Remapperwahl::eingebaut(), Projektion::Rektilinear);
        RemapAuftrag auftrag;
        auftrag.eingabe = eingabe;
        auftrag.ausgabe = m_ordner.pfad(QStringLiteral("gerade.jpg"));
        auftrag.breite = Breite;
        auftrag.hoehe = Hoehe;
        auftrag.orientierung = [] { return Orientierung::ausExif(1); };
        auftrag.bildkreis = kreis;
        const QStringList zeilen = RemapSkriptZeilen(w.profil, w.einstellungen, auftrag);
        const double v = zeilen.at(0).section(QStringLiteral(" v"), 1).section(QLatin1Char(' '), 0, 0).toDouble();
        RemapImage(w.profil, w.einstellungen, m_ordner.umgebung, m_laeufer, auftrag);
        const QImage bild(auftrag.ausgabe);
        QCOMPARE(bild.size(), QSize(Breite, Hoehe));
        int gemessen = 0;
        double schlechteste = 0;
        for (const Fisheye::Strecke& linie : Fisheye::rasterLinien()) {
            // Towards the edges a 165° rectilinear view stretches the photo's pixels tenfold and more (1 / cos²
            // of the angle from the axis), and a line there is a wide smear that cannot be measured to a tenth
            // of a pixel: only what lies within 55° of the axis is measured.
            const double D = Breite / 2.0 / std::tan(v / 2 * M_PI / 180);
            QVector<QPointF> verlauf;
            for (const QPointF& p : Fisheye::rectilinearVerlauf(kamera, linie, v, Breite, Hoehe))
                if (std::hypot(p.x() - Breite / 2.0, p.y() - Hoehe / 2.0) < D * std::tan(55 * M_PI / 180))
                    verlauf.append(p);
            if (verlauf.size() < 2)
                continue;
            // Straight within 0.5 px: a bend is what a parabola through the measured points (distance from the
            // fitted line against the place along it) rises over its chord; the measurement's own noise of a few
            // tenths of a pixel on single points averages out of it, a lens model that is off does not.
            const QVector<QPointF> punkte = Linienmessung::sammle(bild, verlauf);
            if (punkte.size() < 40)
                continue;
            const Linienmessung::Ergebnis messung = Linienmessung::bewerte(punkte);
            if (messung.laenge < 60)
                continue;
            ++gemessen;
            schlechteste = std::max(schlechteste, Linienmessung::bogenhoehe(punkte, messung.gerade));
        }
        QVERIFY2(gemessen >= 8, qPrintable(QString::number(gemessen)));
        QVERIFY2(schlechteste < 0.5, qPrintable(QString::number(schlechteste)));
    }

    void wieNona_data()
    {
        QTest::addColumn<Fall>("fall");
        using A = Fisheye::Abbildung;
        // whole circles, off centre by up to 10 % of the radius
        QTest::newRow("äquidistant 180°") << Fall{A::Aequidistant, Linsenart::Aequidistant, 180, 27, -18};
        QTest::newRow("äquisolid 180°") << Fall{A::Aequisolid, Linsenart::Aequisolid, 180, 27, 15};
        QTest::newRow("stereografisch 180°") << Fall{A::Stereografisch, Linsenart::Stereografisch, 180, -25, -20};
        QTest::newRow("orthografisch 180°") << Fall{A::Orthografisch, Linsenart::Orthografisch, 180, 15, 20};
        QTest::newRow("Thoby 185°") << Fall{A::Thoby, Linsenart::Thoby, 185, 0, -27};
    }
    // The same job through nona (a work copy of the circle's box, transparent outside the circle) and the
    // built-in remapper (the whole photo, the circle as a mask): the same pixels, nothing drawn from outside
    // the circle, to Panini.
    void wieNona()
    {
        QFETCH(Fall, fall);
        const QString eingabe = foto(fall, QString::fromUtf8(QTest::currentDataTag()), QStringLiteral(".tif"));
        const Fisheye::Kamera kamera = kameraFuer(fall);
        const Bildkreis kreis{kamera.mitteX() - 0.5, kamera.mitteY() - 0.5, fall.radius};
        QImage ergebnis[2];
        const Remapperwahl remapper[2] = {Remapperwahl::nona(TestUmgebung::nona()), Remapperwahl::eingebaut()};
        for (int i = 0; i < 2; ++i) {
            const Arbeitswerte w = werteFuer(fall, remapper[i], Projektion::Panini);
            RemapAuftrag auftrag;
            auftrag.eingabe = eingabe;
            auftrag.ausgabe = m_ordner.pfad(QStringLiteral("panini%1.tif").arg(i));
            auftrag.breite = Breite;
            auftrag.hoehe = Hoehe;
            auftrag.orientierung = [] { return Orientierung::ausExif(1); };
            auftrag.bildkreis = kreis;
            RemapImage(w.profil, w.einstellungen, m_ordner.umgebung, m_laeufer, auftrag);
            const Quellbild b = LiesQuellbild(QFile::encodeName(auftrag.ausgabe).toStdString());
            QVERIFY(b.alpha && !b.sechzehn);
            ergebnis[i] = QImage(b.speicher.daten(), b.breite, b.hoehe, b.breite * 4, QImage::Format_RGBA8888).copy();
        }
        QCOMPARE(ergebnis[0].size(), ergebnis[1].size());
        // The canvas spans the circle: the picture reaches both side edges of the output's middle row.
        const int mitte = ergebnis[1].height() / 2;
        const uchar* mittelzeile = ergebnis[1].constScanLine(mitte);
        QVERIFY(mittelzeile[4 * 2 + 3] == 255 && mittelzeile[4 * (ergebnis[1].width() - 3) + 3] == 255);
        qint64 anders = 0, abseits = 0, gedeckt = 0;
        for (int y = 0; y < ergebnis[0].height(); ++y) {
            const uchar* a = ergebnis[0].constScanLine(y);
            const uchar* b = ergebnis[1].constScanLine(y);
            for (int x = 0; x < ergebnis[0].width(); ++x) {
                const bool da = a[4 * x + 3] != 0, db = b[4 * x + 3] != 0;
                if (da != db) {
                    ++anders;
                    continue;
                }
                if (!da)
                    continue;
                ++gedeckt;
                const int d = std::max({std::abs(a[4 * x] - b[4 * x]), std::abs(a[4 * x + 1] - b[4 * x + 1]),
                                        std::abs(a[4 * x + 2] - b[4 * x + 2])});
                if (d > 1)
                    ++abseits;
            }
        }
        // The masks agree but for the rim's last pixels, which an orthographic lens spreads widest (its radius
        // ends at the rim, and the copy of the circle's box for nona keeps only the columns the script's field
        // of view can reach); the colours within nona's dither.
        QVERIFY2(anders <= gedeckt / 300, qPrintable(QStringLiteral("%1 von %2").arg(anders).arg(gedeckt)));
        QVERIFY2(abseits <= gedeckt / 200, qPrintable(QStringLiteral("%1 von %2").arg(abseits).arg(gedeckt)));
    }

    void bildwinkelZuGross()
    {
        // A circle wider than its projection can draw is refused in words, before anything runs.
        const QString text = TestUmgebung::fehlerText(
            [] { KreisLinse(Linsenart::Orthografisch, 190, Bildkreis{450, 300, 270}, Breite, Hoehe); });
        QVERIFY2(text.contains(QStringLiteral("190")) && text.contains(QStringLiteral("180")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(ZirkulaerTest)
#include "zirkulaer_test.moc"
