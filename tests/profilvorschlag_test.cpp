// The profile a photo's Exif suggests, on plain values: crop factor and its source, full frame or circular, the
// question's wording, whether a profile already matches; and the parser of ExifTool's JSON.
#include "app/Fehler.h"
#include "geometry/Profilvorschlag.h"
#include "imaging/FotoExif.h"

#include "TestUmgebung.h"

#include <QtTest>

// Registers the value types that the data tables carry through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(FotoExif)
Q_DECLARE_METATYPE(std::optional<Kamerawerte>)
Q_DECLARE_METATYPE(std::optional<Cropfaktor>)
Q_DECLARE_METATYPE(std::optional<Linsenart>)
Q_DECLARE_METATYPE(Bildfeld)
Q_DECLARE_METATYPE(Objektivtyp)
Q_DECLARE_METATYPE(Datenbankantwort)

namespace {

// Database values for a known body with crop factor 1.523, used where a row wants lensfun to know
// the camera.
const Kamerawerte NikonD90{QStringLiteral("Nikon"), QStringLiteral("D90"), QStringLiteral("Nikon F AF"), 1.523};
// A lens entry of equisolid fisheye build whose two focal-length values are both 10.5. This lets
// it supply the focal length when the Exif has none.
const Objektivwerte Nikkor105{QStringLiteral("Nikon"), QStringLiteral("Nikkor AF 10.5mm f/2.8G DX ED Fisheye"),
                              Objektivbauart::FisheyeAequisolid, 10.5, 10.5, 1.523};

// The D90 with that fisheye. Its 35 mm value 15 alone would give a factor of 15 / 10.5 ≈ 1.43,
// while the database gives 1.523, so a suggestion built from both shows which source won.
FotoExif exifD90()
{
    FotoExif exif;
    exif.hersteller = QStringLiteral("NIKON CORPORATION");
    exif.modell = QStringLiteral("NIKON D90");
    exif.objektivId = QStringLiteral("AF DX Fisheye-Nikkor 10.5mm f/2.8G ED");
    exif.brennweite = 10.5;
    exif.brennweite35 = 15;
    exif.bildBreite = 1072;
    exif.bildHoehe = 712;
    return exif;
}

// A camera lensfun does not know, with the values a test names.
FotoExif unbekannteKamera()
{
    // Only maker and model are set; each row sets the other fields it needs on its own copy.
    FotoExif exif;
    exif.hersteller = QStringLiteral("Vorlan Testkamera");
    exif.modell = QStringLiteral("X1");
    return exif;
}

} // namespace

class ProfilvorschlagTest : public QObject {
    Q_OBJECT

private slots:
    // Each source in its turn: the database before the 35 mm focal length before the sensor's resolution, and
    // a source whose value no camera has gives way to the next.
    void cropfaktor_data()
    {
        QTest::addColumn<FotoExif>("exif");
        QTest::addColumn<std::optional<Kamerawerte>>("kamera");
        QTest::addColumn<std::optional<Cropfaktor>>("erwartet");

        // alles carries every source at once: the database, 25 / 4.5 from the focal lengths, and a
        // focal plane resolution giving 23.5 mm for 6000 px.
        FotoExif alles = unbekannteKamera();
        alles.brennweite = 4.5;
        alles.brennweite35 = 25;
        alles.fokusebeneX = 255.3191; // 6000 px on 23.5 mm
        alles.fokusebeneEinheit = 4;
        alles.exifBreite = 6000;
        alles.exifHoehe = 4000;
        // With the camera known, the database value wins, although both other sources give a value
        // too.
        QTest::newRow("Datenbank zuerst") << alles << std::optional<Kamerawerte>(NikonD90)
                                          << std::optional<Cropfaktor>(Cropfaktor{1.523, Cropquelle::Datenbank});
        // Without the camera the 35 mm ratio follows: 25 / 4.5 ≈ 5.556. This is far from the
        // sensor's 1.53, so the value alone shows which source was taken.
        QTest::newRow("35 mm vor Sensor") << alles << std::optional<Kamerawerte>()
                                          << std::optional<Cropfaktor>(Cropfaktor{25 / 4.5, Cropquelle::Brennweite35mm});

        FotoExif sensor = unbekannteKamera();
        sensor.fokusebeneX = 6485.106; // 6000 px on 23.5 mm, per inch
        sensor.fokusebeneY = 6512.821; // 4000 px on 15.6 mm
        sensor.fokusebeneEinheit = 2;
        sensor.exifBreite = 6000;
        sensor.exifHoehe = 4000;
        sensor.bildBreite = 600; // made smaller afterwards: the camera's frame counts
        sensor.bildHoehe = 400;
        // 6000 / 6485.106 = 0.925 inch = 23.5 mm, and 4000 / 6512.821 = 0.614 inch = 15.6 mm. The
        // full frame's 43.27 mm diagonal over this sensor's 28.21 mm gives 1.534.
        QTest::newRow("Sensor Zoll") << sensor << std::optional<Kamerawerte>()
                                     << std::optional<Cropfaktor>(Cropfaktor{1.534, Cropquelle::Sensoraufloesung});
        // The same sensor in pixels per centimetre: 6000 / 2553.191 = 2.35 cm.
        sensor.fokusebeneX = 2553.191;
        sensor.fokusebeneY = 2564.103;
        sensor.fokusebeneEinheit = 3;
        QTest::newRow("Sensor cm") << sensor << std::optional<Kamerawerte>()
                                   << std::optional<Cropfaktor>(Cropfaktor{1.534, Cropquelle::Sensoraufloesung});

        // Only a width from the camera: the height follows the photo's aspect; no Y resolution: square pixels.
        FotoExif quadratisch = unbekannteKamera();
        quadratisch.fokusebeneX = 173.74; // 1072 px on 6.17 mm
        quadratisch.fokusebeneEinheit = 4;
        quadratisch.bildBreite = 1072;
        quadratisch.bildHoehe = 712;
        // The Exif width is unset, so the photo's pixels count. 1072 / 173.74 = 6.17 mm, and the
        // height by 712 / 1072 is 4.10 mm. The diagonals 43.27 / 7.41 give 5.841.
        QTest::newRow("Sensor mm, Bildpixel") << quadratisch << std::optional<Kamerawerte>()
                                              << std::optional<Cropfaktor>(Cropfaktor{5.841, Cropquelle::Sensoraufloesung});
        FotoExif ohneEinheit = quadratisch;
        ohneEinheit.fokusebeneEinheit = 1;
        // Unit 1 names no length, so the resolution cannot become millimetres and no factor
        // results.
        QTest::newRow("Einheit keine") << ohneEinheit << std::optional<Kamerawerte>() << std::optional<Cropfaktor>();

        // The resolution for the camera's 6000 pixels, the photo shrunk to 100 and its Exif width with it.
        FotoExif verkleinert = unbekannteKamera();
        verkleinert.fokusebeneX = 255.3191;
        verkleinert.fokusebeneEinheit = 4;
        verkleinert.exifBreite = 100;
        verkleinert.exifHoehe = 67;
        // 100 px at 255.3191 px/mm gives a sensor 0.39 mm wide and a factor near 92. The expected
        // result is none rather than that value.
        QTest::newRow("verkleinert, unglaubhaft") << verkleinert << std::optional<Kamerawerte>() << std::optional<Cropfaktor>();
        FotoExif verkleinertMit35 = verkleinert;
        verkleinertMit35.brennweite = 10;
        verkleinertMit35.brennweite35 = 10; // some compacts write their real focal length here
        // With the implausible sensor out, the 35 mm value gives 10 / 10 = 1.
        QTest::newRow("35 mm gleich Brennweite") << verkleinertMit35 << std::optional<Kamerawerte>()
                                                 << std::optional<Cropfaktor>(Cropfaktor{1, Cropquelle::Brennweite35mm});
        FotoExif nur35 = unbekannteKamera();
        nur35.brennweite35 = 25;
        // A 35 mm value without the real focal length gives no ratio, so no factor results.
        QTest::newRow("35 mm ohne Brennweite") << nur35 << std::optional<Kamerawerte>() << std::optional<Cropfaktor>();
        QTest::newRow("nichts") << unbekannteKamera() << std::optional<Kamerawerte>() << std::optional<Cropfaktor>();
    }
    void cropfaktor()
    {
        QFETCH(FotoExif, exif);
        QFETCH(std::optional<Kamerawerte>, kamera);
        QFETCH(std::optional<Cropfaktor>, erwartet);
        const std::optional<Cropfaktor> crop = CropfaktorVon(exif, kamera);
        // Whether a value exists must match first. Only then are source and value compared, the
        // value within 0.002.
        QCOMPARE(crop.has_value(), erwartet.has_value());
        if (!erwartet)
            return;
        QCOMPARE(crop->quelle, erwartet->quelle);
        QVERIFY2(std::abs(crop->wert - erwartet->wert) < 0.002, qPrintable(QString::number(crop->wert)));
    }

    // Full frame or circular at the limits the header derives, for lenses whose behaviour is known.
    void bildfeld_data()
    {
        QTest::addColumn<std::optional<Linsenart>>("projektion");
        QTest::addColumn<double>("brennweite35");
        QTest::addColumn<double>("seitenverhaeltnis");
        QTest::addColumn<Bildfeld>("erwartet");
        const auto art = [](Linsenart a) { return std::optional<Linsenart>(a); };
        // 10.5 × 1.523 ≈ 15.99 mm at 35 mm equivalent, so full frame.
        QTest::newRow("Nikkor 10,5 an D90") << art(Linsenart::Aequisolid) << 10.5 * 1.523 << 1.5 << Bildfeld::Vollbild;
        QTest::newRow("8-15 mm bei 15 an Vollformat") << art(Linsenart::Aequisolid) << 15.0 << 1.5 << Bildfeld::Vollbild;
        QTest::newRow("8-15 mm bei 8 an Vollformat") << art(Linsenart::Aequisolid) << 8.0 << 1.5 << Bildfeld::Zirkulaer;
        QTest::newRow("Sigma 8 mm an APS-C") << art(Linsenart::Aequisolid) << 8 * 1.52 << 1.5 << Bildfeld::Zirkulaer;
        // At 3:2, the equisolid limit lies between 12.6 and 12.8 mm, and the equidistant one below
        // lies between 11.4 and 11.6 mm.
        QTest::newRow("equisolid knapp darunter") << art(Linsenart::Aequisolid) << 12.6 << 1.5 << Bildfeld::Zirkulaer;
        QTest::newRow("equisolid knapp darueber") << art(Linsenart::Aequisolid) << 12.8 << 1.5 << Bildfeld::Vollbild;
        QTest::newRow("Sigma 4,5 mm an APS-C") << art(Linsenart::Aequidistant) << 4.5 * 1.53 << 1.5 << Bildfeld::Zirkulaer;
        QTest::newRow("aequidistant 11,4") << art(Linsenart::Aequidistant) << 11.4 << 1.5 << Bildfeld::Zirkulaer;
        QTest::newRow("aequidistant 11,6") << art(Linsenart::Aequidistant) << 11.6 << 1.5 << Bildfeld::Vollbild;
        // 4:3 has the shorter long side: the same lens reaches its edges sooner.
        QTest::newRow("aequidistant 11,2 bei 4:3") << art(Linsenart::Aequidistant) << 11.2 << 4.0 / 3 << Bildfeld::Vollbild;
        // An aspect below 1 gives the same result as its inverse, so portrait photos need no
        // turning.
        QTest::newRow("hochkant wie quer") << art(Linsenart::Aequidistant) << 11.2 << 3.0 / 4 << Bildfeld::Vollbild;
        QTest::newRow("stereografisch 9,5") << art(Linsenart::Stereografisch) << 9.5 << 1.5 << Bildfeld::Vollbild;
        QTest::newRow("orthografisch 17") << art(Linsenart::Orthografisch) << 17.0 << 1.5 << Bildfeld::Zirkulaer;
        // 3 × 7.66 ≈ 23 mm with Thoby at 4:3 is full frame.
        QTest::newRow("Action-Kamera, Thoby") << art(Linsenart::Thoby) << 3 * 7.66 << 4.0 / 3 << Bildfeld::Vollbild;
        // Without a projection the limit lies between 11 and 12 mm.
        QTest::newRow("unbekannt 11") << std::optional<Linsenart>() << 11.0 << 1.5 << Bildfeld::Zirkulaer;
        QTest::newRow("unbekannt 12") << std::optional<Linsenart>() << 12.0 << 1.5 << Bildfeld::Vollbild;
    }
    void bildfeld()
    {
        QFETCH(std::optional<Linsenart>, projektion);
        QFETCH(double, brennweite35);
        QFETCH(double, seitenverhaeltnis);
        QFETCH(Bildfeld, erwartet);
        QCOMPARE(BildfeldVon(projektion, brennweite35, seitenverhaeltnis), erwartet);
    }

    void sensorbezeichnung_data()
    {
        QTest::addColumn<double>("crop");
        QTest::addColumn<QString>("erwartet");
        // Only 1.0, 1.523, 1.622 and 2.0 get names here. Every other value is written as
        // "Cropfaktor" with one decimal and a comma, so 1.29 becomes "1,3", while 6.0 loses its
        // decimals.
        QTest::newRow("Vollformat") << 1.0 << "Vollformat";
        QTest::newRow("Nikon") << 1.523 << "APS-C";
        QTest::newRow("Canon") << 1.622 << "APS-C";
        QTest::newRow("Four Thirds") << 2.0 << "Four Thirds";
        QTest::newRow("APS-H") << 1.29 << "Cropfaktor 1,3";
        QTest::newRow("Foveon") << 1.74 << "Cropfaktor 1,7";
        QTest::newRow("Kompakte") << 4.843 << "Cropfaktor 4,8";
        QTest::newRow("Action-Kamera") << 5.6 << "Cropfaktor 5,6";
        QTest::newRow("ganz") << 6.0 << "Cropfaktor 6";
        QTest::newRow("Mittelformat") << 0.64 << "Cropfaktor 0,6";
    }
    void sensorbezeichnung()
    {
        QFETCH(double, crop);
        QFETCH(QString, erwartet);
        QCOMPARE(Sensorbezeichnung(crop), erwartet);
    }

    // The whole suggestion from plain values, and its question word for word.
    void d90MitFisheye()
    {
        // The database pair decides lens type, projection and crop; the Exif's own 35 mm value
        // plays no part in the factor.
        const std::optional<Profilvorschlag> v = SchlageProfilVor(exifD90(), {NikonD90, Nikkor105});
        QVERIFY(v);
        QCOMPARE(v->kamera, QStringLiteral("Nikon D90"));
        QCOMPARE(v->objektiv, Nikkor105.modell);
        QCOMPARE(v->fisheye, std::optional<bool>(true));
        QCOMPARE(v->projektion, std::optional<Linsenart>(Linsenart::Aequisolid));
        // The field is full frame, as in bildfeld's first row: 10.5 × 1.523 ≈ 16 mm lies above the
        // equisolid limit.
        QCOMPARE(v->bildfeld, std::optional<Bildfeld>(Bildfeld::Vollbild));
        QCOMPARE(v->brennweite, std::optional<double>(10.5));
        QCOMPARE(v->cropfaktor, std::optional<Cropfaktor>(Cropfaktor{1.523, Cropquelle::Datenbank}));
        // The equisolid lens maps to Objektivtyp::Equisolid, the profile value that the suggestion
        // offers.
        QCOMPARE(v->objektivtyp(), std::optional<Objektivtyp>(Objektivtyp::Equisolid));
        // The camera is named by maker and model from the database, and the focal length is
        // written with a decimal comma. The fisheye word and, in brackets, the field and sensor
        // name follow.
        QCOMPARE(VorschlagsFrage(*v), QStringLiteral("Foto: Nikon D90 mit 10,5 mm Fisheye (Vollbild, APS-C) – Profil übernehmen?"));
    }

    void fragen_data()
    {
        QTest::addColumn<FotoExif>("exif");
        QTest::addColumn<Datenbankantwort>("datenbank");
        QTest::addColumn<QString>("frage");

        // lensfun knows neither: the focal lengths give the sensor; nothing tells whether it is a fisheye.
        FotoExif kompakt = unbekannteKamera();
        kompakt.brennweite = 4.5;
        kompakt.brennweite35 = 25;
        // Crop 25 / 4.5 ≈ 5.56 is shown as "5,6". With no lens name there is no fisheye word and
        // no field.
        QTest::newRow("unbekannte Kamera") << kompakt << Datenbankantwort{}
                                           << "Foto: Vorlan Testkamera X1 mit 4,5 mm (Cropfaktor 5,6) – Profil übernehmen?";
        // The lens's name says fisheye: circular by the 12 mm rule (f35 25 mm -> full frame here).
        FotoExif actionCam = kompakt;
        actionCam.objektivModell = QStringLiteral("Fish-Eye 2.5mm");
        actionCam.brennweite = 2.5;
        actionCam.brennweite35 = 14;
        // 14 / 2.5 = 5.6, and 14 mm lies above the limit for an unknown projection, so full frame.
        QTest::newRow("Fisheye im Namen") << actionCam << Datenbankantwort{}
                                          << "Foto: Vorlan Testkamera X1 mit 2,5 mm Fisheye (Vollbild, Cropfaktor 5,6) – Profil übernehmen?";
        actionCam.brennweite35 = 10;
        // At 10 mm equivalent the crop is 10 / 2.5 = 4, written "4" without decimals, and the
        // field turns circular.
        QTest::newRow("Fisheye im Namen, zirkulaer") << actionCam << Datenbankantwort{}
                                                     << "Foto: Vorlan Testkamera X1 mit 2,5 mm Fisheye (zirkulär, Cropfaktor 4) – Profil übernehmen?";
        // A Canon body, the lensfun entry stored without its type: the name still tells.
        FotoExif canon;
        canon.hersteller = QStringLiteral("Canon");
        canon.modell = QStringLiteral("Canon EOS 5D");
        canon.objektivModell = QStringLiteral("EF15mm f/2.8 Fisheye");
        canon.brennweite = 15;
        const Kamerawerte eos5d{QStringLiteral("Canon"), QStringLiteral("EOS 5D"), QStringLiteral("Canon EF"), 1.0};
        const Objektivwerte ef15{QStringLiteral("Canon"), QStringLiteral("Canon EF 15mm f/2.8 Fisheye"),
                                 Objektivbauart::Rektilinear, 15, 15, 1.0};
        // With crop 1.0, the 35 mm equivalent is the 15 mm itself, which lies above the unknown
        // projection's limit, so full frame; 1.0 is named "Vollformat".
        QTest::newRow("Fisheye ohne Typ in lensfun") << canon << Datenbankantwort{eos5d, ef15}
                                                     << "Foto: Canon EOS 5D mit 15 mm Fisheye (Vollbild, Vollformat) – Profil übernehmen?";
        // Known to be rectilinear: no question.
        const Objektivwerte ef50{QStringLiteral("Canon"), QStringLiteral("Canon EF 50mm f/1.8 II"),
                                 Objektivbauart::Rektilinear, 50, 50, 1.0};
        FotoExif canon50 = canon;
        canon50.objektivModell = QStringLiteral("EF50mm f/1.8 II");
        canon50.brennweite = 50;
        // The suggestion still exists, since fragen verifies it, but its question is empty.
        QTest::newRow("rektilinear") << canon50 << Datenbankantwort{eos5d, ef50} << "";
        // Without a focal length in the Exif a fixed-focal lens from lensfun gives it.
        FotoExif ohneBrennweite = exifD90();
        ohneBrennweite.brennweite.reset();
        ohneBrennweite.brennweite35.reset();
        // Both Exif focal lengths are removed, so 10.5 comes from the lens entry and the crop from
        // the camera.
        QTest::newRow("Brennweite aus lensfun") << ohneBrennweite << Datenbankantwort{NikonD90, Nikkor105}
                                                << "Foto: Nikon D90 mit 10,5 mm Fisheye (Vollbild, APS-C) – Profil übernehmen?";
        // Only the camera, no lens: the sensor is still worth taking.
        FotoExif nurKamera;
        nurKamera.hersteller = QStringLiteral("NIKON CORPORATION");
        nurKamera.modell = QStringLiteral("NIKON D90");
        // No focal length anywhere, so the question names only the camera and the sensor.
        QTest::newRow("nur Kamera") << nurKamera << Datenbankantwort{NikonD90, {}} << "Foto: Nikon D90 (APS-C) – Profil übernehmen?";
        // The maker once: "NIKON CORPORATION" + "NIKON D90" is "NIKON D90".
        FotoExif unbekannteNikon = nurKamera;
        unbekannteNikon.brennweite = 10.5;
        // Without database values there is no crop, no fisheye word and no brackets. The model is
        // shown in the Exif's capitals.
        QTest::newRow("Hersteller im Modell") << unbekannteNikon << Datenbankantwort{}
                                              << "Foto: NIKON D90 mit 10,5 mm – Profil übernehmen?";
        FotoExif ohneKamera;
        ohneKamera.brennweite = 8;
        // Neither maker nor model is set, so the question starts "Foto mit" directly.
        QTest::newRow("ohne Kamera") << ohneKamera << Datenbankantwort{} << "Foto mit 8 mm – Profil übernehmen?";
    }
    void fragen()
    {
        QFETCH(FotoExif, exif);
        QFETCH(Datenbankantwort, datenbank);
        QFETCH(QString, frage);
        const std::optional<Profilvorschlag> v = SchlageProfilVor(exif, datenbank);
        QVERIFY(v);
        QCOMPARE(VorschlagsFrage(*v), frage);
    }

    // No Exif, or Exif without anything a profile takes: no suggestion.
    void keinVorschlag_data()
    {
        QTest::addColumn<FotoExif>("exif");
        QTest::newRow("kein Exif") << FotoExif{};
        FotoExif nurLage;
        nurLage.orientierung = 6;
        nurLage.exifBreite = 5454;
        // Orientation and Exif width are no profile values.
        QTest::newRow("nur Lage und Breite") << nurLage;
        QTest::newRow("nur Kamera, unbekannt") << unbekannteKamera();
    }
    void keinVorschlag()
    {
        QFETCH(FotoExif, exif);
        // Every row passes an empty database answer.
        QVERIFY(!SchlageProfilVor(exif, Datenbankantwort{}));
    }

    // The active profile already is the suggestion: the window stays silent.
    void passt_data()
    {
        QTest::addColumn<Objektivtyp>("objektiv");
        QTest::addColumn<double>("brennweite");
        QTest::addColumn<double>("crop");
        QTest::addColumn<bool>("erwartet");
        // The profile's values equal the suggestion's; each row below moves one value at a time.
        QTest::newRow("gleich") << Objektivtyp::Equisolid << 10.5 << 1.523 << true;
        // 1.531 is still taken as the same sensor, while Canon's 1.605 and Four Thirds' 2.0 are
        // not.
        QTest::newRow("APS-C Nikon des Profils") << Objektivtyp::Equisolid << 10.5 << 1.531 << true;
        // 10.3 against 10.5 mm lies inside the focal-length tolerance, while 8 mm does not.
        QTest::newRow("Brennweite in Toleranz") << Objektivtyp::Equisolid << 10.3 << 1.523 << true;
        QTest::newRow("anderer Typ") << Objektivtyp::Vollbild << 10.5 << 1.523 << false;
        QTest::newRow("andere Brennweite") << Objektivtyp::Equisolid << 8.0 << 1.523 << false;
        QTest::newRow("APS-C Canon") << Objektivtyp::Equisolid << 10.5 << 1.605 << false;
        QTest::newRow("Four Thirds") << Objektivtyp::Equisolid << 10.5 << 2.0 << false;
    }
    void passt()
    {
        QFETCH(Objektivtyp, objektiv);
        QFETCH(double, brennweite);
        QFETCH(double, crop);
        QFETCH(bool, erwartet);
        // Every row compares against the D90 suggestion of d90MitFisheye: equisolid, 10.5 mm,
        // 1.523.
        const std::optional<Profilvorschlag> v = SchlageProfilVor(exifD90(), {NikonD90, Nikkor105});
        QVERIFY(v);
        QCOMPARE(VorschlagPasst(*v, objektiv, brennweite, crop), erwartet);
    }

    // A fisheye of unknown projection compares only what it knows: circular or not against the equidistant pair,
    // nothing against a projection the profile names.
    void passtOhneProjektion()
    {
        FotoExif exif = unbekannteKamera();
        exif.objektivModell = QStringLiteral("Fisheye 8mm");
        exif.brennweite = 8;
        // A 35 mm value equal to the focal length gives crop 1. 8 mm lies below the
        // unknown-projection limit, so the field is circular.
        exif.brennweite35 = 8;
        const std::optional<Profilvorschlag> v = SchlageProfilVor(exif, {});
        QVERIFY(v);
        QCOMPARE(v->bildfeld, std::optional<Bildfeld>(Bildfeld::Zirkulaer));
        // An unknown projection gives no Objektivtyp of its own.
        QVERIFY(!v->objektivtyp());
        // Zirkulaer matches the circular field and Vollbild does not. Stereografisch matches
        // because a named projection is not compared.
        QVERIFY(VorschlagPasst(*v, Objektivtyp::Zirkulaer, 8, 1));
        QVERIFY(!VorschlagPasst(*v, Objektivtyp::Vollbild, 8, 1));
        QVERIFY(VorschlagPasst(*v, Objektivtyp::Stereografisch, 8, 1));
    }

    // ExifTool's JSON: values as numbers or as number texts, malformed values left out, photos by their name as
    // passed, errors per photo.
    void parser()
    {
        // Four ExifTool records: one with mixed value forms, one with pixel size only, one with an
        // Error field, and one with a numeric model and an "undef" focal length.
        const QByteArray json = R"([{
          "SourceFile": "./-x.jpg", "Make": " Canon ", "Model": "Canon EOS 40D", "FocalLength": 135,
          "FocalPlaneXResolution": "4438.356164", "FocalPlaneResolutionUnit": 2, "ExifImageWidth": "100 0",
          "ImageWidth": 100, "ImageHeight": 68, "Orientation": 1, "FocalLengthIn35mmFormat": 0
        }, {
          "SourceFile": "ohne.jpg", "ImageWidth": 1072, "ImageHeight": 712
        }, {
          "SourceFile": "leer.jpg", "Error": "File is empty"
        }, {
          "SourceFile": "Ä ö.jpg", "Model": 5000, "LensID": "AF DX Fisheye-Nikkor 10.5mm f/2.8G ED",
          "Lens": "AF DX Fisheye-Nikkor 10.5mm f/2.8G ED", "FocalLength": "undef"
        }])";
        // ExifTool's error stream: an Error line names a photo the JSON lacks, and a Warning line
        // for ohne.jpg must not become a message.
        const QByteArray fehler = "Error: File not found - fehlt.jpg\nWarning: [minor] Bad MakerNotes - ohne.jpg\n";
        // The photos as passed, in order. "-x.jpg" appears as "./-x.jpg" in SourceFile and must
        // still match it, while "gar nicht.jpg" is in neither output.
        const QStringList fotos{"-x.jpg", "ohne.jpg", "leer.jpg", "Ä ö.jpg", "fehlt.jpg", "gar nicht.jpg"};
        const QList<FotoExifAntwort> a = FotoExifAusAntwort(json, fotos, fehler);
        // One answer per photo, in the order the photos were passed, whatever the JSON's order or
        // gaps.
        QCOMPARE(a.size(), fotos.size());
        for (qsizetype i = 0; i < a.size(); ++i)
            QCOMPARE(a.at(i).foto, fotos.at(i));

        // In the expected record, " Canon " is trimmed and the resolution text is read as a
        // number. The malformed width "100 0" and the 35 mm value 0 are left out.
        FotoExif canon;
        canon.hersteller = QStringLiteral("Canon");
        canon.modell = QStringLiteral("Canon EOS 40D");
        canon.brennweite = 135;
        canon.fokusebeneX = 4438.356164;
        canon.fokusebeneEinheit = 2;
        canon.bildBreite = 100;
        canon.bildHoehe = 68;
        canon.orientierung = 1;
        QCOMPARE(a.at(0).exif, canon);
        QVERIFY(a.at(0).meldung.isEmpty());

        QVERIFY(a.at(1).exif.leer()); // the pixel size alone is no Exif
        QVERIFY(a.at(1).meldung.isEmpty());

        QVERIFY(a.at(2).exif.leer());
        // The record's Error field becomes the photo's message.
        QCOMPARE(a.at(2).meldung, QStringLiteral("ExifTool kann „leer.jpg“ nicht lesen: File is empty"));

        // A numeric Model is kept as its text, and "undef" leaves no focal length. LensID and Lens
        // with the same text yield a single lens name.
        QCOMPARE(a.at(3).exif.modell, QStringLiteral("5000"));
        QVERIFY(!a.at(3).exif.brennweite);
        QCOMPARE(a.at(3).exif.objektivNamen(), QStringList{"AF DX Fisheye-Nikkor 10.5mm f/2.8G ED"});

        // A photo missing from the JSON takes its message from the error stream: the text after
        // "Error:" up to " - ".
        QCOMPARE(a.at(4).meldung, QStringLiteral("ExifTool kann „fehlt.jpg“ nicht lesen: File not found"));
        // A photo in neither output gets the message that no data was delivered.
        QCOMPARE(a.at(5).meldung, QStringLiteral("ExifTool hat zu „gar nicht.jpg“ keine Angaben geliefert."));

        // No output at all: every photo has its message.
        const QList<FotoExifAntwort> ohne = FotoExifAusAntwort(QByteArray(), {"a.jpg"});
        // Called without error text and with empty output, the photo still gets an empty record
        // and a message.
        QVERIFY(ohne.at(0).exif.leer());
        QVERIFY(!ohne.at(0).meldung.isEmpty());
    }

    void parserOhneJson_data()
    {
        QTest::addColumn<QByteArray>("ausgabe");
        // Plain text instead of JSON.
        QTest::newRow("Text") << QByteArray("Can't locate Image/ExifTool.pm in @INC\n");
        // JSON cut off in the middle of a record.
        QTest::newRow("abgeschnitten") << QByteArray("[{\"SourceFile\": \"a.jpg\", \"Make\": \"Ca");
        // A single object where a list is expected.
        QTest::newRow("Objekt statt Liste") << QByteArray("{\"SourceFile\": \"a.jpg\"}");
    }
    void parserOhneJson()
    {
        QFETCH(QByteArray, ausgabe);
        // TestUmgebung::fehlerText takes the failure of the call as text. That text must name
        // every passed photo, joined by "und".
        const QString text = TestUmgebung::fehlerText([&] { FotoExifAusAntwort(ausgabe, {"/f/a.jpg", "/f/b.jpg"}); });
        QVERIFY2(text.startsWith(QStringLiteral("ExifTool hat für „/f/a.jpg“ und „/f/b.jpg“ keine lesbaren Angaben geliefert")),
                 qPrintable(text));
    }
};

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(ProfilvorschlagTest)
#include "profilvorschlag_test.moc"
