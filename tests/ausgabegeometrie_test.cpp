// Output canvas of the Panini projections, size optimisation, rectilinear field of view, rounding.
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Profil.h"
#include "geometry/Ausgabegeometrie.h"
#include "geometry/Objektiv.h"
#include "geometry/Orientierung.h"

#include <QtTest>

#include "TestUmgebung.h"

namespace {

// Test input for one profile, every field at the value of the row "Vorgabe"; objektiv and
// projektion are indices into Ini::Objektive and Ini::Projektionen, while the other fields are
// written as text, so a decimal is given with a comma, as in "7,5".
struct Profilwerte {
    int objektiv = 0;
    QString sensor = QStringLiteral("0");
    QString brennweite = QStringLiteral("7,5");
    QString stauchung = QStringLiteral("100");
    int projektion = 0;
    QString modus = Ini::Groessenmodi.at(0);
    QString verhaeltnis = QStringLiteral("133");
    bool optimierung = false;
};

// Starts from the standard ini content and overwrites only the lines these tests vary, so every
// other line keeps its standard value.
IniDaten profil(const Profilwerte& p)
{
    IniDaten daten(Ini::standardInhalt());
    daten.setzeProfilWert(Ini::Profil::Objektiv, Ini::Objektive.at(p.objektiv));
    daten.setzeProfilWert(Ini::Profil::Sensor, p.sensor);
    daten.setzeProfilWert(Ini::Profil::Brennweite, p.brennweite);
    daten.setzeProfilWert(Ini::Profil::Stauchung, p.stauchung);
    daten.setzeProfilWert(Ini::Profil::Projektion, Ini::Projektionen.at(p.projektion));
    daten.setzeProfilWert(Ini::Profil::Groessenmodus, p.modus);
    daten.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, p.verhaeltnis);
    // Size optimisation is set as a plain line, not as a profile value: "x" switches it on and an
    // empty line switches it off.
    daten.setzeZeile(Ini::Groessenoptimierung, p.optimierung ? QStringLiteral("x") : QString());
    return daten;
}

// The same steps as the remap: the values read from the lines, sensor sides, fields of view, and the canvas
// of the photo laid out as shown.
Leinwand leinwand(const IniDaten& daten, int breite, int hoehe, int orientierung = 1)
{
    const Arbeitswerte werte = leseArbeitswerte(daten);
    const Profil& p = werte.profil;
    const SensorSeiten s = EffectiveSensorSize(p.sensor, breite, hoehe);
    // The lens's field of view is taken from the effective sensor's short and long side, which
    // EffectiveSensorSize gets from the chosen sensor and the stored pixel size.
    const Bildwinkel w = LensFieldOfView(p.objektiv, p.brennweite, s.kurz, s.lang);
    // The EXIF orientation turns the stored size into the displayed one before the canvas is
    // computed: with orientation 6 a 4000x3000 photo is laid out as 3000x4000.
    const QSize gezeigt = Orientierung::ausExif(orientierung).angezeigt(QSize(breite, hoehe));
    return PaniniCanvas(p, werte.einstellungen.groessenoptimierung, gezeigt.width(), gezeigt.height(), w, s.lang);
}

using TestUmgebung::fehlerText;

} // namespace

// Registers Profilwerte with Qt's meta-type system, so that QTest::addColumn<Profilwerte> and
// QFETCH can carry it through a data table.
Q_DECLARE_METATYPE(Profilwerte)

class AusgabegeometrieTest : public QObject {
    Q_OBJECT

private slots:
    // Expected distance for four squeeze values, from 0 up to 150, where the value is close to
    // 15000.
    void paniniAbstand_data()
    {
        QTest::addColumn<int>("stauchung");
        QTest::addColumn<double>("d");
        QTest::newRow("0") << 0 << 0.0;
        QTest::newRow("50") << 50 << 0.249979167986036;
        QTest::newRow("100") << 100 << 0.99986668110963;
        QTest::newRow("150") << 150 << 14999.5000166661;
    }
    void paniniAbstand()
    {
        QFETCH(int, stauchung);
        QFETCH(double, d);
        // The tolerance is 1e-13 absolute up to 1 and relative above it, so the row for 150 is
        // held to about 1.5e-9; a failure prints the value with 17 digits.
        QVERIFY2(std::abs(PaniniAbstand(stauchung) - d) < 1e-13 * std::max(1.0, d),
                 qPrintable(QString::number(PaniniAbstand(stauchung), 'g', 17)));
    }

    // The rows show that half-way values go to the even neighbour, negatives included (2.5 and
    // -2.5 both give 2 and -2), and all other values go to the nearest integer; 2255.64 giving
    // 2256 is the height the portrait rows with ratio 133 get from 3000 / 1.33.
    void rundeGerade_data()
    {
        QTest::addColumn<double>("wert");
        QTest::addColumn<int>("ergebnis");
        QTest::newRow("0,5") << 0.5 << 0;
        QTest::newRow("1,5") << 1.5 << 2;
        QTest::newRow("2,5") << 2.5 << 2;
        QTest::newRow("3,5") << 3.5 << 4;
        QTest::newRow("-2,5") << -2.5 << -2;
        QTest::newRow("2255,64") << 2255.64 << 2256;
        QTest::newRow("4512,4999") << 4512.4999 << 4512;
        QTest::newRow("3990") << 3990.0 << 3990;
    }
    void rundeGerade()
    {
        QFETCH(double, wert);
        QFETCH(int, ergebnis);
        QCOMPARE(::rundeGerade(wert), ergebnis);
    }

    // NaN and a value far outside the int range are refused with an error instead of giving a
    // number; fehlerText returns the error's text, empty when nothing was raised.
    void rundeGeradeUnbrauchbar()
    {
        QVERIFY(!fehlerText([] { ::rundeGerade(std::nan("")); }).isEmpty());
        QVERIFY(!fehlerText([] { ::rundeGerade(1e12); }).isEmpty());
    }

    // Each row gives a profile, the stored photo size, the EXIF orientation, and the expected
    // canvas width, height and view v across the canvas.
    void leinwand_data()
    {
        QTest::addColumn<Profilwerte>("werte");
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<int>("orientierung");
        QTest::addColumn<int>("cw");
        QTest::addColumn<int>("ch");
        QTest::addColumn<double>("v");

        const Profilwerte vorgabe;
        // Copies the default and applies one change, so each row differs from "Vorgabe" only where
        // its lambda says.
        auto mit = [&](auto aendern) {
            Profilwerte p = vorgabe;
            aendern(p);
            return p;
        };
        const QString wie = Ini::Groessenmodi.at(0), maximal = Ini::Groessenmodi.at(1), benutzer = Ini::Groessenmodi.at(2);
        const auto optimiert = [](Profilwerte& p) { p.optimierung = true; };

        QTest::newRow("Vorgabe") << vorgabe << 4000 << 3000 << 1 << 4000 << 3000 << 132.213194325299;
        // Optimisation enlarges 4000x3000 to 4512x3384 with the same 4:3 ratio (4512 × 0.75 =
        // 3384) and leaves v as it was.
        QTest::newRow("Optimierung") << mit(optimiert) << 4000 << 3000 << 1 << 4512 << 3384 << 132.213194325299;
        QTest::newRow("maximal") << mit([&](Profilwerte& p) { p.modus = maximal; }) << 4000 << 3000 << 1 << 4000 << 3609 << 132.213194325299;
        QTest::newRow("maximal hochkant") << mit([&](Profilwerte& p) { p.modus = maximal; }) << 3000 << 4000 << 1 << 1637 << 4000 << 99.1598957439745;
        // a portrait photo keeps its long side upright: across the canvas lies its short side's view
        // no squeeze: the rectilinear field of view of the photo
        QTest::newRow("Stauchung 0") << mit([](Profilwerte& p) { p.stauchung = "0"; }) << 4000 << 3000 << 1 << 4000 << 3000 << 114.862963381212;
        // Here a squeeze of 150 gives the default canvas and v; the next row changes the canvas
        // only by adding "maximal" and optimisation.
        QTest::newRow("Stauchung 150") << mit([](Profilwerte& p) { p.stauchung = "150"; }) << 4000 << 3000 << 1 << 4000 << 3000 << 132.213194325299;
        QTest::newRow("Stauchung 150 maximal optimiert") << mit([&](Profilwerte& p) { p.stauchung = "150"; p.modus = maximal; p.optimierung = true; })
                                                         << 4000 << 3000 << 1 << 3170 << 4071 << 132.213194325299;
        QTest::newRow("Stauchung 50 maximal") << mit([&](Profilwerte& p) { p.stauchung = "50"; p.modus = maximal; }) << 4000 << 3000 << 1 << 4000 << 2692 << 132.213194325299;
        // The user-defined mode fits the profile's ratio (133, that is 1.33) into the photo: 3000
        // × 1.33 = 3990 fits the width 4000, so the height stays 3000; with 200, 3000 × 2 = 6000
        // is too wide, so the width stays and the height is 4000 / 2 = 2000.
        QTest::newRow("benutzerdefiniert 133") << mit([&](Profilwerte& p) { p.modus = benutzer; }) << 4000 << 3000 << 1 << 3990 << 3000 << 132.213194325299;
        QTest::newRow("benutzerdefiniert 200") << mit([&](Profilwerte& p) { p.modus = benutzer; p.verhaeltnis = "200"; }) << 4000 << 3000 << 1 << 4000 << 2000 << 132.213194325299;
        // Orientations 6 and 8 show the photo as 3000x4000, so the ratio is fitted to the width:
        // 3000 / 1.33 = 2255.64, rounded to 2256; orientation 3 keeps it landscape, giving the
        // same canvas as the unturned photo.
        QTest::newRow("benutzerdefiniert Orientierung 6") << mit([&](Profilwerte& p) { p.modus = benutzer; }) << 4000 << 3000 << 6 << 3000 << 2256 << 99.1598957439745;
        QTest::newRow("benutzerdefiniert Orientierung 8") << mit([&](Profilwerte& p) { p.modus = benutzer; }) << 4000 << 3000 << 8 << 3000 << 2256 << 99.1598957439745;
        QTest::newRow("benutzerdefiniert Orientierung 3") << mit([&](Profilwerte& p) { p.modus = benutzer; }) << 4000 << 3000 << 3 << 3990 << 3000 << 132.213194325299;
        QTest::newRow("hochkant") << vorgabe << 3000 << 4000 << 1 << 3000 << 4000 << 99.1598957439745;
        QTest::newRow("hochkant optimiert") << mit(optimiert) << 3000 << 4000 << 1 << 3202 << 4270 << 99.1598957439745;
        QTest::newRow("hochkant benutzerdefiniert") << mit([&](Profilwerte& p) { p.modus = benutzer; }) << 3000 << 4000 << 1 << 3000 << 2256 << 99.1598957439745;
        QTest::newRow("hochkant benutzerdefiniert Orientierung 6") << mit([&](Profilwerte& p) { p.modus = benutzer; }) << 3000 << 4000 << 6 << 3990 << 3000 << 132.213194325299;
        QTest::newRow("quadratisch maximal") << mit([&](Profilwerte& p) { p.modus = maximal; }) << 3000 << 3000 << 1 << 2360 << 3000 << 99.1598957439745;
        // The remaining rows vary the lens type by index, together with sensor, focal length,
        // squeeze and size mode.
        QTest::newRow("zirkulär Canon") << mit([](Profilwerte& p) { p.objektiv = 1; p.sensor = "1"; p.brennweite = "8"; }) << 6000 << 4000 << 1 << 6000 << 4000 << 160.42818263663;
        QTest::newRow("orthografisch maximal optimiert") << mit([&](Profilwerte& p) { p.objektiv = 2; p.brennweite = "9"; p.modus = maximal; p.optimierung = true; })
                                                          << 4000 << 3000 << 1 << 6275 << 4330 << 148.091499521057;
        QTest::newRow("stereografisch Nikon Stauchung 50 optimiert") << mit([](Profilwerte& p) { p.objektiv = 3; p.sensor = "2"; p.brennweite = "10"; p.stauchung = "50"; p.optimierung = true; })
                                                                     << 6000 << 4000 << 1 << 7087 << 4725 << 117.396124996159;
        QTest::newRow("equisolid Vollformat Stauchung 0 maximal") << mit([&](Profilwerte& p) { p.objektiv = 4; p.sensor = "3"; p.brennweite = "15"; p.stauchung = "0"; p.modus = maximal; })
                                                                  << 6000 << 4000 << 1 << 6000 << 1887 << 147.479590583376;
        QTest::newRow("Thoby hochkant benutzerdefiniert optimiert") << mit([&](Profilwerte& p) { p.objektiv = 5; p.sensor = "3"; p.brennweite = "16"; p.modus = benutzer; p.verhaeltnis = "150"; p.optimierung = true; })
                                                                    << 4000 << 6000 << 1 << 4406 << 2938 << 85.8967885231582;
        // A preview-sized photo: ratio 50 means 0.5, and 600 × 0.5 = 300 fits the width 800, so
        // the canvas is 300x600.
        QTest::newRow("Thoby Vorschau benutzerdefiniert 50") << mit([&](Profilwerte& p) { p.objektiv = 5; p.sensor = "1"; p.brennweite = "10"; p.modus = benutzer; p.verhaeltnis = "50"; })
                                                             << 800 << 600 << 1 << 300 << 600 << 52.4000034909023;
    }
    void leinwand()
    {
        QFETCH(Profilwerte, werte);
        QFETCH(int, breite);
        QFETCH(int, hoehe);
        QFETCH(int, orientierung);
        QFETCH(int, cw);
        QFETCH(int, ch);
        QFETCH(double, v);
        const Leinwand l = ::leinwand(profil(werte), breite, hoehe, orientierung);
        QCOMPARE(l.cw, cw);
        QCOMPARE(l.ch, ch);
        // The canvas sides must match exactly; v within 1e-9, printed with 17 digits on failure.
        QVERIFY2(std::abs(l.v - v) < 1e-9, qPrintable(QString::number(l.v, 'g', 17)));
    }

    // Each row leaves one value invalid and expects the offending text in the error: a squeeze
    // outside 0 to 150, a squeeze that is no integer, an unknown size mode, or a ratio of 0 in the
    // user-defined mode; p = {} resets to the defaults between rows.
    void unbrauchbaresProfil_data()
    {
        QTest::addColumn<Profilwerte>("werte");
        QTest::addColumn<QString>("erwartet");
        Profilwerte p;
        p.modus = QStringLiteral("riesig");
        QTest::newRow("Größenmodus") << p << "Ausgabegröße \"riesig\"";
        p = {};
        p.stauchung = QStringLiteral("151");
        QTest::newRow("Stauchung 151") << p << "Stauchung \"151\"";
        p.stauchung = QStringLiteral("-1");
        QTest::newRow("Stauchung -1") << p << "Stauchung \"-1\"";
        p.stauchung = QStringLiteral("viel");
        QTest::newRow("Stauchung Text") << p << "\"viel\" is an invalid integer";
        p = {};
        p.modus = Ini::Groessenmodi.at(2);
        p.verhaeltnis = QStringLiteral("0");
        QTest::newRow("Seitenverhältnis 0") << p << "Seitenverhältnis \"0\"";
    }

    // Wider than the projection shows (a circular fisheye): the canvas is computed for what nona draws,
    // the Panini's limit across the width and 159 degrees up and down, instead of refusing the photo.
    void zuWeiterBildwinkel_data()
    {
        // vHoechstens is the largest v the row accepts.
        QTest::addColumn<Profilwerte>("werte");
        QTest::addColumn<double>("vHoechstens");
        Profilwerte p;
        p.stauchung = QStringLiteral("0"); // rectilinear limit: 80 degrees each side
        p.brennweite = QStringLiteral("5");
        QTest::newRow("198 Grad ohne Stauchung") << p << 159.0;
        p = {};
        // The equisolid lens with sensor "3" and 9 mm covers more than the projection shows; the
        // following row repeats it in the "maximal" size mode.
        p.objektiv = 4;
        p.sensor = QStringLiteral("3");
        p.brennweite = QStringLiteral("9");
        QTest::newRow("360 Grad equisolid") << p << 319.0;
        p.modus = Ini::Groessenmodi.at(1);
        QTest::newRow("360 Grad equisolid, maximal") << p << 319.0;
        p = {};
        p.brennweite = QStringLiteral("3,5");
        QTest::newRow("kurze Seite 189 Grad") << p << 319.0;
        p.modus = Ini::Groessenmodi.at(1);
        QTest::newRow("kurze Seite 189 Grad, maximal") << p << 319.0;
    }
    void zuWeiterBildwinkel()
    {
        QFETCH(Profilwerte, werte);
        QFETCH(double, vHoechstens);
        const IniDaten daten = profil(werte);
        // Declared outside the lambda so the canvas computed inside fehlerText is still there for
        // the checks.
        Leinwand l;
        const QString text = fehlerText([&] { l = ::leinwand(daten, 6000, 4000); });
        QVERIFY2(text.isEmpty(), qPrintable(text));
        // No error, a v above 90 and not above the row's limit, the photo's full width 6000, and a
        // height between 1000 and 6000.
        QVERIFY2(l.v > 90 && l.v <= vHoechstens, qPrintable(QString::number(l.v)));
        QCOMPARE(l.cw, 6000);
        QVERIFY2(l.ch >= 1000 && l.ch <= 6000, qPrintable(QString::number(l.ch)));
    }

    void unbrauchbaresProfil()
    {
        QFETCH(Profilwerte, werte);
        QFETCH(QString, erwartet);
        const IniDaten daten = profil(werte);
        const QString text = fehlerText([&] { ::leinwand(daten, 6000, 4000); });
        QVERIFY2(text.contains(erwartet), qPrintable(text));
    }

    void rectilinearBildwinkel_data()
    {
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("hoehe");
        // kurz is the field of view of the photo's short side; v is the expected view across its
        // width.
        QTest::addColumn<double>("kurz");
        QTest::addColumn<double>("v");
        QTest::newRow("quer") << 4000 << 3000 << 99.1598957439745 << 114.862963381212;
        QTest::newRow("hochkant") << 3000 << 4000 << 99.1598957439745 << 99.1598957439745;
        QTest::newRow("quadratisch") << 4000 << 4000 << 90.0 << 90.0;
        QTest::newRow("2:1") << 1000 << 500 << 90.0 << 126.869897645844;
    }
    void rectilinearBildwinkel()
    {
        QFETCH(int, breite);
        QFETCH(int, hoehe);
        QFETCH(double, kurz);
        QFETCH(double, v);
        // The width's view is 2·atan(tan(kurz/2)·breite/hoehe): for 1000x500 with 90, 2·atan(1·2)
        // = 126.87; when the width is the short side, as in "hochkant", v is kurz itself.
        QVERIFY(std::abs(RektilinearerBildwinkel(breite, hoehe, kurz) - v) < 1e-9);
    }

    void rectilinearGekappt()
    {
        // A short side of 180 degrees or more is shown as far as a rectilinear view goes.
        for (double kurz : {180.0, 247.9}) {
            // The short side is capped at 159 degrees (79.5 per half): a portrait photo gets 159,
            // a landscape one 159 widened by its 4:3 ratio through the formula above.
            QVERIFY(std::abs(RektilinearerBildwinkel(3000, 4000, kurz) - 159) < 1e-9);
            QVERIFY(std::abs(RektilinearerBildwinkel(4000, 3000, kurz) - 2 * std::atan(std::tan(79.5 * M_PI / 180) * 4 / 3) * 180 / M_PI) < 1e-9);
        }
        // A 20:1 photo at 150 hits the cap RectilinearMaxGrad exactly.
        QCOMPARE(RektilinearerBildwinkel(20000, 1000, 150), RectilinearMaxGrad);
        // A short side of 0 degrees is an error that names "rectilinear".
        QVERIFY(fehlerText([] { RektilinearerBildwinkel(4000, 3000, 0); }).contains(QStringLiteral("\"rectilinear\"")));
    }

    void optimierungAlleinstehend()
    {
        // the last step alone: enlarges and keeps the aspect ratio, leaves v
        Leinwand l{4000, 3000, 132.213194325299};
        // With the squeeze, focal length and photo size of the default row, the optimisation step
        // alone gives the same 4512x3384 as the row "Optimierung".
        OptimiseOutputSize(l, PaniniAbstand(100), 17.3066666666667, 7.5, Objektivtyp::Vollbild, 4000, 3000);
        QCOMPARE(l.cw, 4512);
        QCOMPARE(l.ch, 3384);
        QCOMPARE(l.v, 132.213194325299);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(AusgabegeometrieTest)
#include "ausgabegeometrie_test.moc"
