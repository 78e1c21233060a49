// Lens model: trimmed sensor sides, fields of view per lens, theta(r), and the focal-length guard.
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Profil.h"
#include "geometry/Objektiv.h"

#include "Linienmessung.h"
#include "SynthetischesFisheye.h"

#include <QtTest>

#include "TestUmgebung.h"

namespace {

// Settings lines with these texts in the active profile.
IniDaten zeilen(const QString& objektiv, const QString& sensor, const QString& brennweite)
{
    IniDaten daten(Ini::standardInhalt());
    daten.setzeProfilWert(Ini::Profil::Objektiv, objektiv);
    daten.setzeProfilWert(Ini::Profil::Sensor, sensor);
    daten.setzeProfilWert(Ini::Profil::Brennweite, brennweite);
    return daten;
}

// The profile as the program reads it from those lines.
Profil profil(const QString& objektiv, const QString& sensor, const QString& brennweite)
{
    // Goes through leseProfil instead of filling a Profil by hand, so an unknown lens, sensor or
    // unreadable number fails here exactly as it would when the program reads its settings.
    return leseProfil(zeilen(objektiv, sensor, brennweite));
}

using TestUmgebung::fehlerText;

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the table rows for
// the slot of the same name without that suffix.
class ObjektivTest : public QObject {
    Q_OBJECT

private slots:
    // Only the photo's aspect ratio matters, and portrait and landscape give the same result. For
    // FourThirds at 4000x3000 the short side 12.98 stays and the long side becomes 12.98·4000/3000
    // = 17.3067. For Canon at 6000x4000 the long side 22.4 stays and the short side becomes
    // 22.4·4000/6000 = 14.9333.
    void sensorSeiten_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<double>("lang");
        QTest::addColumn<double>("kurz");
        // sensor wider than the photo: the long side is cut
        QTest::newRow("FourThirds 4000x3000") << "0" << 4000 << 3000 << 17.3066666666667 << 12.98;
        QTest::newRow("FourThirds 3000x4000") << "0" << 3000 << 4000 << 17.3066666666667 << 12.98;
        QTest::newRow("Canon 4000x3000") << "1" << 4000 << 3000 << 20.0 << 15.0;
        QTest::newRow("Nikon 4000x3000") << "2" << 4000 << 3000 << 20.9333333333333 << 15.7;
        // equal ratios: nothing changes
        QTest::newRow("Vollformat 6000x4000") << "3" << 6000 << 4000 << 36.0 << 24.0;
        // photo wider than the sensor: the short side is cut
        QTest::newRow("Vollformat 1000x2000") << "3" << 1000 << 2000 << 36.0 << 18.0;
        QTest::newRow("Canon 6000x4000") << "1" << 6000 << 4000 << 22.4 << 14.9333333333333;
        QTest::newRow("FourThirds quadratisch") << "0" << 1000 << 1000 << 12.98 << 12.98;
        QTest::newRow("Vorschau 640x480") << "0" << 640 << 480 << 17.3066666666667 << 12.98;
    }
    void sensorSeiten()
    {
        QFETCH(QString, sensor);
        QFETCH(int, breite);
        QFETCH(int, hoehe);
        QFETCH(double, lang);
        QFETCH(double, kurz);
        // The lens and the "7,5" focal length only have to make a valid profile; just its sensor
        // is used. The failure message prints 17 significant digits so the exact computed value is
        // visible.
        const SensorSeiten s = EffectiveSensorSize(profil(Ini::Objektive.at(0), sensor, "7,5").sensor, breite, hoehe);
        QVERIFY2(std::abs(s.lang - lang) < 1e-9, qPrintable(QString::number(s.lang, 'g', 17)));
        QVERIFY2(std::abs(s.kurz - kurz) < 1e-9, qPrintable(QString::number(s.kurz, 'g', 17)));
    }

    void nominaleSensorLaenge()
    {
        // Untrimmed long sides for sensor codes 0 to 3 in that order. The trimmed sides above
        // start from these: FourThirds 4000x3000 keeps its 12.98 short side, which is below
        // 17.31·3/4.
        const double erwartet[] = {17.31, 22.4, 23.5, 36.0};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(NominaleSensorLaenge(profil(Ini::Objektive.at(0), QString::number(i), "7,5").sensor), erwartet[i]);
    }

    // Rows cover one past the last code, a negative code, empty text and a name instead of a code.
    void unbekannterSensor_data()
    {
        QTest::addColumn<QString>("sensor");
        QTest::newRow("4") << "4";
        QTest::newRow("-1") << "-1";
        QTest::newRow("leer") << "";
        QTest::newRow("Text") << "APS-C Canon";
    }
    void unbekannterSensor()
    {
        QFETCH(QString, sensor);
        const IniDaten daten = zeilen(Ini::Objektive.at(0), sensor, "7,5");
        const QString text = fehlerText([&] { leseProfil(daten); });
        // The error must quote the stored text as it was written, even when it is empty.
        QVERIFY2(text.contains(QStringLiteral("Sensorgröße \"%1\"").arg(sensor)), qPrintable(text));
    }

    // Each row holds the lens index, sensor code, focal length as stored text, photo size,
    // expected code and the expected short and long angles in degrees. For the first row the
    // angles match 2·r/f in degrees with r as half a trimmed side: 8.6533/7.5 = 1.1538 rad, which
    // is about 66.1°, so 132.2° across the long side.
    void bildwinkel_data()
    {
        QTest::addColumn<int>("objektiv");
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<QString>("brennweite");
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("kurz");
        QTest::addColumn<double>("lang");
        QTest::newRow("Vollbild 7,5 FourThirds") << 0 << "0" << "7,5" << 4000 << 3000 << "3" << 99.1598957439745 << 132.213194325299;
        QTest::newRow("Vollbild hochkant") << 0 << "0" << "7,5" << 3000 << 4000 << "3" << 99.1598957439745 << 132.213194325299;
        // The same value written with a dot must give the same angles as the comma form.
        QTest::newRow("Vollbild Punkt-Form") << 0 << "0" << "7.5" << 4000 << 3000 << "3" << 99.1598957439745 << 132.213194325299;
        QTest::newRow("zirkulär Canon") << 1 << "1" << "8" << 6000 << 4000 << "2" << 106.952121757754 << 160.42818263663;
        QTest::newRow("orthografisch") << 2 << "0" << "9" << 4000 << 3000 << "8" << 92.2925843603363 << 148.091499521057;
        QTest::newRow("stereografisch Nikon") << 3 << "2" << "10" << 6000 << 4000 << "10" << 85.5544913112754 << 121.736943013774;
        QTest::newRow("equisolid Vollformat") << 4 << "3" << "15" << 6000 << 4000 << "21" << 94.3127139128073 << 147.479590583376;
        // at its focal-length limit the equisolid lens sees 360 degrees across the long side
        QTest::newRow("equisolid an der Grenze") << 4 << "3" << "9" << 6000 << 4000 << "21" << 167.241259583114 << 360.0;
        QTest::newRow("Thoby hochkant") << 5 << "3" << "16" << 4000 << 6000 << "20" << 85.8967885231582 << 139.815854399888;
        // the limit as written back (15 digits) lies a hair below the exact one and must still work
        QTest::newRow("Thoby Grenze Vollformat") << 5 << "3" << "12,2448979591837" << 6000 << 4000 << "20" << 117.06888170818 << 251.999989309063;
        // A short angle of 0.0 marks it as not checked; only the long side, 252°, is compared.
        QTest::newRow("Thoby Grenze Nikon") << 5 << "2" << "7,99319727891156" << 6000 << 4000 << "20" << 0.0 << 252.0;
    }
    void bildwinkel()
    {
        QFETCH(int, objektiv);
        QFETCH(QString, sensor);
        QFETCH(QString, brennweite);
        QFETCH(int, breite);
        QFETCH(int, hoehe);
        QFETCH(QString, code);
        QFETCH(double, kurz);
        QFETCH(double, lang);
        const Profil p = profil(Ini::Objektive.at(objektiv), sensor, brennweite);
        const SensorSeiten s = EffectiveSensorSize(p.sensor, breite, hoehe);
        const Bildwinkel w = LensFieldOfView(p.objektiv, p.brennweite, s.kurz, s.lang);
        QCOMPARE(w.code, code);
        // Rows with kurz 0 skip the short-angle check.
        if (kurz > 0)
            QVERIFY2(std::abs(w.kurz - kurz) < 1e-9, qPrintable(QString::number(w.kurz, 'g', 17)));
        QVERIFY2(std::abs(w.lang - lang) < 1e-9, qPrintable(QString::number(w.lang, 'g', 17)));
    }

    // Each focal length sits below that lens's limit for sensor code 0: 8 < 17.31/2, 4 < 17.31/4,
    // and 5 < 5.88775510204082.
    void zuKurzeBrennweite_data()
    {
        QTest::addColumn<int>("objektiv");
        QTest::addColumn<QString>("brennweite");
        QTest::newRow("orthografisch") << 2 << "8";
        QTest::newRow("equisolid") << 4 << "4";
        QTest::newRow("Thoby") << 5 << "5";
    }
    void zuKurzeBrennweite()
    {
        // a focal length below the limit that bypassed the guard is refused instead of giving NaN
        QFETCH(int, objektiv);
        QFETCH(QString, brennweite);
        // leseProfil accepts these values, so the refusal has to come from LensFieldOfView itself.
        // Its text must name the focal length as written and the lens name from the list.
        const Profil p = profil(Ini::Objektive.at(objektiv), "0", brennweite);
        const SensorSeiten s = EffectiveSensorSize(p.sensor, 4000, 3000);
        const QString text = fehlerText([&] { LensFieldOfView(p.objektiv, p.brennweite, s.kurz, s.lang); });
        QVERIFY2(text.contains(QStringLiteral("Brennweite %1 mm").arg(brennweite)), qPrintable(text));
        QVERIFY2(text.contains(Ini::Objektive.at(objektiv)), qPrintable(text));
    }

    void unbekanntesObjektiv()
    {
        // the stored text must match a lens of the list exactly
        const IniDaten daten = zeilen(QStringLiteral("Vollbild-fischauge"), "0", "7,5");
        const QString text = fehlerText([&] { leseProfil(daten); });
        QVERIFY2(text.contains(QStringLiteral("\"Vollbild-fischauge\"")), qPrintable(text));
    }

    void ungueltigeBrennweite()
    {
        const IniDaten daten = zeilen(Ini::Objektive.at(0), "0", "abc");
        // An unreadable number must produce exactly this message.
        QCOMPARE(fehlerText([&] { leseProfil(daten); }), QStringLiteral("\"abc\" is an invalid float"));
        // Focal length 0 is passed straight to LensFieldOfView without any profile, and only the
        // presence of an error text is checked.
        QVERIFY(!fehlerText([&] { LensFieldOfView(Objektivtyp::Vollbild, 0, 12.98, 17.3); }).isEmpty());
    }

    // With f = 10 and r = 3 the values match r/f = 0.3 for the first two lenses, asin(0.3) for
    // orthografisch, 2·atan(0.15) for stereografisch and 2·asin(0.15) for equisolid.
    void theta_data()
    {
        QTest::addColumn<int>("objektiv");
        QTest::addColumn<double>("theta");
        // f = 10 mm, r = 3 mm
        QTest::newRow("Vollbild") << 0 << 0.3;
        QTest::newRow("zirkulär") << 1 << 0.3;
        QTest::newRow("orthografisch") << 2 << 0.304692654015398;
        QTest::newRow("stereografisch") << 3 << 0.297779895218995;
        QTest::newRow("equisolid") << 4 << 0.301136545553372;
        QTest::newRow("Thoby") << 5 << 0.287735706195411;
    }
    void theta()
    {
        QFETCH(int, objektiv);
        QFETCH(double, theta);
        // The row index is cast to Objektivtyp, so these rows assume that enum order matches the
        // index order of Ini::Objektive used elsewhere. The tolerance is 1e-14.
        QVERIFY(std::abs(LensTheta(static_cast<Objektivtyp>(objektiv), 10, 3) - theta) < 1e-14);
    }

    // Focal lengths below 1 are raised to "1". Orthografisch is raised to half the untrimmed long
    // side (17.31/2 = 8.655), equisolid to a quarter (36/4 = 9, 23.5/4 = 5.875), and Thoby to the
    // values shown, stored with 15 significant digits.
    void brennweitePruefen_data()
    {
        QTest::addColumn<int>("objektiv");
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<QString>("vorher");
        QTest::addColumn<bool>("annehmbar");
        QTest::addColumn<QString>("nachher");
        QTest::newRow("Vollbild 0,5") << 0 << "0" << "0,5" << false << "1";
        QTest::newRow("Vollbild 1") << 0 << "0" << "1" << true << "1";
        QTest::newRow("zirkulär 0,99") << 1 << "3" << "0,99" << false << "1";
        QTest::newRow("stereografisch 0.2") << 3 << "2" << "0.2" << false << "1";
        QTest::newRow("stereografisch 7,5") << 3 << "2" << "7,5" << true << "7,5";
        QTest::newRow("orthografisch FourThirds 8") << 2 << "0" << "8" << false << "8,655";
        QTest::newRow("orthografisch FourThirds 8,655") << 2 << "0" << "8,655" << true << "8,655";
        QTest::newRow("orthografisch Canon 11") << 2 << "1" << "11" << false << "11,2";
        QTest::newRow("equisolid Vollformat 8") << 4 << "3" << "8" << false << "9";
        QTest::newRow("equisolid Nikon 5") << 4 << "2" << "5" << false << "5,875";
        QTest::newRow("equisolid Nikon 10") << 4 << "2" << "10" << true << "10";
        QTest::newRow("Thoby Vollformat 8") << 5 << "3" << "8" << false << "12,2448979591837";
        QTest::newRow("Thoby FourThirds 5") << 5 << "0" << "5" << false << "5,88775510204082";
        QTest::newRow("Thoby Nikon 7") << 5 << "2" << "7" << false << "7,99319727891156";
        QTest::newRow("Thoby Canon 20") << 5 << "1" << "20" << true << "20";
    }
    void brennweitePruefen()
    {
        QFETCH(int, objektiv);
        QFETCH(QString, sensor);
        QFETCH(QString, vorher);
        QFETCH(bool, annehmbar);
        QFETCH(QString, nachher);
        // As the window does: check, and store the shortest acceptable focal length through the profile.
        IniDaten daten = zeilen(Ini::Objektive.at(objektiv), sensor, vorher);
        // This copy proves that an accepted focal length leaves the settings byte for byte
        // untouched.
        const IniDaten unveraendert = daten;
        Profil p = leseProfil(daten);
        const std::optional<double> kuerzeste = CheckFocalLength(p.objektiv, p.brennweite, p.sensor);
        // An empty optional means the value is acceptable; otherwise it holds the shortest
        // acceptable focal length.
        QCOMPARE(!kuerzeste.has_value(), annehmbar);
        if (kuerzeste) {
            p.brennweite = *kuerzeste;
            // Writing through schreibeProfil is what turns the limit into the stored text compared
            // next, with a comma and at most 15 significant digits.
            schreibeProfil(daten, p);
        }
        QCOMPARE(daten.profilWert(Ini::Profil::Brennweite), nachher);
        if (annehmbar)
            QCOMPARE(daten, unveraendert);
        // the written limit is accepted on the next check and works in the lens formula
        p = leseProfil(daten);
        // The rounded text read back must pass the check again. The Thoby rows stress this, since
        // their stored limits are not the exact quotient.
        QVERIFY(!CheckFocalLength(p.objektiv, p.brennweite, p.sensor));
        const SensorSeiten s = EffectiveSensorSize(p.sensor, 6000, 4000);
        const Bildwinkel w = LensFieldOfView(p.objektiv, p.brennweite, s.kurz, s.lang);
        QVERIFY(std::isfinite(w.lang) && std::isfinite(w.kurz));
    }

    // One row has an unknown lens name; the other has a valid lens with sensor code 7.
    void unbekannteTexteImProfil_data()
    {
        QTest::addColumn<QString>("objektiv");
        QTest::addColumn<QString>("sensor");
        QTest::addColumn<QString>("genannt");
        QTest::newRow("Objektiv") << "Lochkamera" << "0" << "\"Lochkamera\"";
        QTest::newRow("Sensor") << Ini::Objektive.at(2) << "7" << "\"7\"";
    }
    void unbekannteTexteImProfil()
    {
        // a value the profile cannot hold is refused by name before any check or remap uses it
        QFETCH(QString, objektiv);
        QFETCH(QString, sensor);
        QFETCH(QString, genannt);
        // Focal length "1" is valid text, so the only fault in each row is the named value.
        const IniDaten daten = zeilen(objektiv, sensor, "1");
        const QString text = fehlerText([&] { leseProfil(daten); });
        QVERIFY2(text.contains(genannt), qPrintable(text));
    }

    // The sizes cover landscape, portrait, a larger 4:3 photo and 640x427, which is not exactly
    // 3:2, so trimming is checked off the exact ratios too.
    void synthetischesFisheyeFolgtDemModell()
    {
        // The test photos are drawn with the geometry the default profile describes.
        const Profil p = profil(Ini::Objektive.at(0), "0", "7,5");
        for (const QSize groesse : {QSize(800, 600), QSize(600, 800), QSize(1200, 900), QSize(640, 427)}) {
            SynthetischesFisheye::Kamera k;
            k.breite = groesse.width();
            k.hoehe = groesse.height();
            const SensorSeiten s = EffectiveSensorSize(p.sensor, k.breite, k.hoehe);
            // The focal length is given as the literal 7.5 while the profile holds "7,5", so the
            // synthetic camera is compared against the same number.
            const Bildwinkel w = LensFieldOfView(p.objektiv, 7.5, s.kurz, s.lang);
            // The synthetic camera's trimmed long side must agree to 1e-12, and its angles to 1e-9
            // degrees.
            QVERIFY(std::abs(k.sensorLangGetrimmt() - s.lang) < 1e-12);
            QVERIFY(std::abs(k.bildwinkelLangGrad() - w.lang) < 1e-9);
            QVERIFY(std::abs(k.bildwinkelKurzGrad() - w.kurz) < 1e-9);
        }
    }

    void synthetischerHorizont()
    {
        // Pitched 20 degrees down, the straight horizon bends by about 59 px in a 1200 x 900 photo; the
        // measurement finds it where the lens model puts it.
        SynthetischesFisheye::Kamera k;
        k.breite = 1200;
        k.hoehe = 900;
        // A negative nickGrad stands for the downward pitch named above.
        k.nickGrad = -20;
        k.ueberabtastung = 2;
        const QImage bild = SynthetischesFisheye::landschaft(k);
        QCOMPARE(bild.size(), QSize(1200, 900));
        const auto gemessen = Linienmessung::horizont(bild);
        const auto messung = Linienmessung::bewerte(gemessen);
        // The deviation must stay between 57 and 61 px.
        QVERIFY2(messung.abweichung > 57 && messung.abweichung < 61, qPrintable(QString::number(messung.abweichung)));
        // More than 1100 of the 1200 columns must yield a measured point.
        QVERIFY(messung.punkte > 1100);
        // 20000 samples make the nearest-by-x lookup fine enough for the half-pixel tolerance
        // below. Each measured point scans all of them linearly.
        const QVector<QPointF> erwartet = SynthetischesFisheye::horizontVerlauf(k, 20000);
        for (const QPointF& p : gemessen) {
            const auto naechster = std::min_element(erwartet.begin(), erwartet.end(), [&](const QPointF& a, const QPointF& b) {
                return std::abs(a.x() - p.x()) < std::abs(b.x() - p.x());
            });
            // Only the vertical distance to the sample with the closest x is compared, not the
            // true distance to the curve.
            QVERIFY2(std::abs(naechster->y() - p.y()) < 0.5, qPrintable(QStringLiteral("%1 %2").arg(p.x()).arg(p.y())));
        }
        // level camera: a straight horizon through the middle
        k.nickGrad = 0;
        const auto gerade = Linienmessung::missHorizont(SynthetischesFisheye::landschaft(k));
        QVERIFY(gerade.abweichung < 0.3);
        // 450 is half of the 900 px height.
        QVERIFY(std::abs(gerade.gerade.punkt.y() - 450) < 0.3);
    }
};

// Runs every slot of the class. The moc include after it is needed because Q_OBJECT is declared in
// this .cpp file.
QTEST_GUILESS_MAIN(ObjektivTest)
#include "objektiv_test.moc"
