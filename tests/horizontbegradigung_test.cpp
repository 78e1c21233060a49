// "Horizont begradigen" measured with the real remapper: an open plain and a gridded room, photographed
// with a tilted camera through three fisheye mappings, come out with a straight horizon, vertical
// verticals and square squares.
//
// The photos are 1200 x 800 (APS-C Nikon sensor, 8 mm) instead of a camera's 3000 x 2000: the bow of the
// old straightening (tens of pixels) and the tolerances below stay far apart at this size.
#include "Einstellungszeilen.h"
#include "Linienmessung.h"
#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"
#include "app/ProzessLaeufer.h"
#include "app/Profil.h"
#include "geometry/Ausgabegeometrie.h"
#include "remap/Entzerren.h"
#include "imaging/BildDatei.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

namespace Fisheye = SynthetischesFisheye;

constexpr int Breite = 1200;
constexpr int Hoehe = 800;

// The canvas the script asks for: panorama size, field of view and the crop's top row.
struct SkriptLeinwand {
    int breite = 0;
    int hoehe = 0;
    double v = 0;
    int oben = 0;
};

SkriptLeinwand leinwandAusSkript(const QString& panorama)
{
    static const QRegularExpression muster(
        QStringLiteral("^p f19 w(\\d+) h(\\d+) v([0-9.]+) .* S0,(\\d+),(\\d+),(\\d+)$"));
    const auto treffer = muster.match(panorama);
    SkriptLeinwand l;
    if (treffer.hasMatch()) {
        l.breite = treffer.captured(1).toInt();
        l.hoehe = treffer.captured(2).toInt();
        l.v = treffer.captured(3).toDouble();
        l.oben = treffer.captured(5).toInt();
    }
    return l;
}

// Where the horizon crosses the photo's centre column: the row a user clicks.
int scheitelZeile(const Fisheye::Kamera& kamera)
{
    const QVector<QPointF> verlauf = Fisheye::horizontVerlauf(kamera, 20000);
    QPointF naechster = verlauf.first();
    for (const QPointF& p : verlauf)
        if (std::abs(p.x() - kamera.breite / 2.0) < std::abs(naechster.x() - kamera.breite / 2.0))
            naechster = p;
    return static_cast<int>(naechster.y());
}

// Empty: a part of the canvas that the photo does not reach (black, darker than any drawn line).
bool leerNahebei(const QImage& bild, QPointF p)
{
    for (int dx = -10; dx <= 10; dx += 2) {
        const QPoint q(static_cast<int>(p.x()) + dx, static_cast<int>(p.y()));
        if (bild.rect().contains(q) && qGray(bild.pixel(q)) < 12)
            return true;
    }
    return false;
}

// A world line as it must appear in the output: the levelled camera's Panini canvas, cut at the crop,
// away from the empty parts (where the search for a dark line would find their edge).
QVector<QPointF> imAusschnitt(const Fisheye::Kamera& gerade, const Fisheye::Strecke& linie, double d,
                              const SkriptLeinwand& l, const QImage& ausgabe)
{
    QVector<QPointF> punkte;
    for (QPointF p : Fisheye::paniniVerlauf(gerade, linie, d, l.v, l.breite, l.hoehe, 800, 4)) {
        p.ry() -= l.oben;
        if (p.y() > 4 && p.y() < ausgabe.height() - 4 && !leerNahebei(ausgabe, p))
            punkte.append(p);
    }
    return punkte;
}

// Output pixels the photo does not reach (alpha 0 in a TIFF), inside the output and on its outermost ring,
// where an interpolator may leave the last pixel.
struct LeereStellen {
    qint64 innen = 0;
    qint64 rand = 0;
};

LeereStellen leereStellen(const QImage& bild)
{
    LeereStellen leer;
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x)
            if (qAlpha(bild.pixel(x, y)) == 0) {
                const bool amRand = x == 0 || y == 0 || x == bild.width() - 1 || y == bild.height() - 1;
                ++(amRand ? leer.rand : leer.innen);
            }
    return leer;
}

} // namespace

class HorizontBegradigungTest : public QObject {
    Q_OBJECT

    TestUmgebung::Arbeitsordner m_ordner;
    QProzessLaeufer m_laeufer;

    QImage begradige(const IniDaten& daten, const QImage& foto, const QString& name, double anteil,
                     SkriptLeinwand* leinwand = nullptr)
    {
        const QString eingabe = m_ordner.pfad(name + QStringLiteral(".jpg"));
        const QString ausgabe = m_ordner.pfad(name + QStringLiteral("_aus.jpg"));
        if (!Fisheye::speichere(foto, eingabe, 97))
            return {};
        RemapAuftrag auftrag;
        auftrag.eingabe = eingabe;
        auftrag.ausgabe = ausgabe;
        auftrag.breite = foto.width();
        auftrag.hoehe = foto.height();
        auftrag.quellFoto = eingabe;
        auftrag.orientierung = [] { return Orientierung::ausExif(1); };
        auftrag.scheitelAnteil = anteil;
        if (leinwand)
            *leinwand = leinwandAusSkript(RemapSkriptZeilen(daten, auftrag).value(0));
        RemapImage(daten, m_ordner.umgebung, m_laeufer, auftrag);
        return LiesBild(ausgabe);
    }

private slots:
    void initTestCase()
    {
        if (TestUmgebung::nona().isEmpty())
            QSKIP("nona is not installed");


    }

    void geneigteKamera_data()
    {
        QTest::addColumn<QString>("objektiv");
        QTest::addColumn<int>("abbildung");
        QTest::addColumn<double>("neigung");
        const struct {
            const char* name;
            Fisheye::Abbildung abbildung;
        } linsen[] = {{"Vollbild-Fischauge", Fisheye::Abbildung::Aequidistant},
                      {"equisolides Fischauge", Fisheye::Abbildung::Aequisolid},
                      {"stereografisches Fischauge", Fisheye::Abbildung::Stereografisch}};
        for (const auto& linse : linsen)
            for (double neigung : {10.0, 20.0, 30.0})
                QTest::addRow("%s, %g° nach unten", linse.name, neigung)
                    << QString::fromUtf8(linse.name) << static_cast<int>(linse.abbildung) << neigung;
    }
    void geneigteKamera()
    {
        QFETCH(QString, objektiv);
        QFETCH(int, abbildung);
        QFETCH(double, neigung);

        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::Objektiv, objektiv);
        daten.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("8"));
        daten.setzeProfilWert(Ini::Profil::Sensor, QStringLiteral("2"));
        daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));

        Fisheye::Kamera kamera;
        kamera.abbildung = static_cast<Fisheye::Abbildung>(abbildung);
        kamera.breite = Breite;
        kamera.hoehe = Hoehe;
        kamera.brennweiteMm = 8;
        kamera.sensorLangMm = 23.5;
        kamera.sensorKurzMm = 15.7;
        kamera.nickGrad = -neigung;
        kamera.ueberabtastung = 2;
        const double anteil = ScheitelAnteil(scheitelZeile(kamera), Hoehe);

        // The plain: its horizon is one straight row afterwards.
        const QImage ebene = Fisheye::landschaft(kamera);
        const auto vorher = Linienmessung::missHorizont(ebene, 2, 170);
        const QImage ebeneAus = begradige(daten, ebene, QStringLiteral("ebene"), anteil);
        QCOMPARE(ebeneAus.size(), QSize(Breite, Hoehe)); // "wie Eingangsgröße", nothing stretched
        const auto horizont = Linienmessung::missHorizont(ebeneAus, 2, 170);
        QVERIFY2(horizont.punkte > Breite / 2, qPrintable(QString::number(horizont.punkte)));
        QVERIFY2(horizont.abweichung < 1.5, qPrintable(QStringLiteral("Horizont %1 px").arg(horizont.abweichung)));
        QVERIFY(std::abs(horizont.gerade.richtung.y()) * horizont.laenge < 1.5); // level, not just straight

        // The room: every vertical edge and grid line is vertical and straight.
        SkriptLeinwand l;
        const QImage raum = begradige(daten, Fisheye::raum(kamera), QStringLiteral("raum"), anteil, &l);
        QVERIFY(l.breite > 0);
        Fisheye::Kamera gerade = kamera;
        gerade.nickGrad = 0;
        const double d = PaniniAbstand(100);
        // The canvas is the band around the horizon that the photo covers, narrower the more the camera was
        // tilted, and shown larger than the photo: a bend is measured against one photo pixel.
        const double vergroesserung = kamera.winkel(1) / (2 * PaniniAbszisse(d, l.v / 2 * M_PI / 180) / l.breite);
        const double toleranz = std::max(1.0, vergroesserung);
        int gemessen = 0;
        double schlimmste = 0;
        for (Fisheye::Strecke linie : Fisheye::senkrechteLinien()) {
            // Not where the line meets the ceiling or the floor: the edge there crosses it.
            linie.a.y = std::clamp(linie.a.y, -1.85, 1.85);
            linie.b.y = std::clamp(linie.b.y, -1.85, 1.85);
            const auto verlauf = imAusschnitt(gerade, linie, d, l, raum);
            if (verlauf.size() < 40)
                continue;
            const auto m = Linienmessung::miss(raum, verlauf);
            if (m.punkte < 40 || m.laenge < 60)
                continue;
            ++gemessen;
            const double schraeg = std::abs(m.gerade.richtung.x()) * m.laenge;
            schlimmste = std::max({schlimmste, m.abweichung, schraeg});
            QVERIFY2(m.abweichung <= toleranz && schraeg <= toleranz,
                     qPrintable(QStringLiteral("Senkrechte bei x = %1, z = %2: krumm %3 px, schräg %4 px über %5 px")
                                    .arg(linie.a.x)
                                    .arg(linie.a.z)
                                    .arg(m.abweichung)
                                    .arg(schraeg)
                                    .arg(m.laenge)));
        }
        // at 30° the band spans 68° across (stereographic): the front wall's five middle lines
        QVERIFY2(gemessen >= 5, qPrintable(QString::number(gemessen)));

        // A 2 m x 2 m square on the front wall, centred on the horizon, stays square.
        auto lage = [&](const Fisheye::Strecke& linie, bool senkrecht) {
            const QVector<QPointF> punkte = Linienmessung::sammle(raum, imAusschnitt(gerade, linie, d, l, raum), 6 * toleranz);
            const double mitte = senkrecht ? l.hoehe / 2.0 - l.oben : l.breite / 2.0;
            double summe = 0;
            int anzahl = 0;
            for (const QPointF& p : punkte)
                if (std::abs((senkrecht ? p.y() : p.x()) - mitte) < 30 * toleranz) { // past the crossing lines, enlarged
                    summe += senkrecht ? p.x() : p.y();
                    ++anzahl;
                }
            return anzahl > 5 ? summe / anzahl : NAN;
        };
        const double z = Fisheye::RaumHalbTiefe;
        const double links = lage({{-1, -2, z}, {-1, 2, z}}, true);
        const double rechts = lage({{1, -2, z}, {1, 2, z}}, true);
        const double oben = lage({{-4, -1, z}, {4, -1, z}}, false);
        const double unten = lage({{-4, 1, z}, {4, 1, z}}, false);
        const double seiten = (rechts - links) / (unten - oben);
        QVERIFY2(std::abs(seiten - 1) < 0.03, qPrintable(QStringLiteral("Breite / Höhe = %1").arg(seiten)));

        qInfo("%s, %g°: horizon bow %.1f px in the photo, %.2f px after (%d columns); verticals within %.2f px "
              "(%d lines); square %.3f; canvas %d x %d, crop from row %d, %.0f° across, %.2f times the photo's pixels",
              qPrintable(objektiv), neigung, vorher.abweichung, horizont.abweichung, horizont.punkte, schlimmste,
              gemessen, seiten, l.breite, l.hoehe, l.oben, l.v, vergroesserung);
    }
    // The levelled photo fills the whole output: the canvas is cut to the largest rectangle it covers, centred
    // on the horizon, for full-frame lenses and a circle cut off by the frame, tilted little and far, through
    // nona and the built-in remapper, in each size mode; the horizon stays one straight level row in the
    // middle. (Cut where the photo's middle row and centre column land, the outputs kept black crescents at
    // the sides and corner wedges: at 45° a quarter of the frame.)
    void nichtsBleibtLeer_data()
    {
        QTest::addColumn<QString>("objektiv");
        QTest::addColumn<int>("abbildung");
        QTest::addColumn<double>("neigung");
        QTest::addColumn<bool>("mitNona");
        QTest::addColumn<QString>("groesse");
        using A = Fisheye::Abbildung;
        const QString wieEingang = Ini::Groessenmodi.at(0);
        const struct {
            const char* objektiv;
            A abbildung;
        } linsen[] = {{"Vollbild-Fischauge", A::Aequidistant},
                      {"equisolides Fischauge", A::Aequisolid},
                      {"stereografisches Fischauge", A::Stereografisch},
                      {"zirkuläres Fischauge", A::Aequidistant}};
        for (const auto& linse : linsen)
            for (double neigung : {10.0, 25.0, 45.0}) {
                // the circle through the built-in remapper (the preview's), the full frames through nona
                const bool mitNona = std::string(linse.objektiv) != "zirkuläres Fischauge";
                QTest::addRow("%s, %g° nach unten", linse.objektiv, neigung)
                    << QString::fromUtf8(linse.objektiv) << static_cast<int>(linse.abbildung) << neigung << mitNona
                    << wieEingang;
            }
        QTest::newRow("Vollbild-Fischauge, 25° nach oben, eingebaut")
            << QStringLiteral("Vollbild-Fischauge") << static_cast<int>(A::Aequidistant) << -25.0 << false << wieEingang;
        QTest::newRow("zirkuläres Fischauge, 25°, nona")
            << QStringLiteral("zirkuläres Fischauge") << static_cast<int>(A::Aequidistant) << 25.0 << true << wieEingang;
        for (const QString& groesse : {Ini::Groessenmodi.at(1), Ini::Groessenmodi.at(2)})
            QTest::addRow("equisolides Fischauge, 25°, %s", qPrintable(groesse))
                << QStringLiteral("equisolides Fischauge") << static_cast<int>(A::Aequisolid) << 25.0 << true << groesse;
    }
    void nichtsBleibtLeer()
    {
        QFETCH(QString, objektiv);
        QFETCH(int, abbildung);
        QFETCH(double, neigung);
        QFETCH(bool, mitNona);
        QFETCH(QString, groesse);

        Fisheye::Kamera kamera;
        kamera.abbildung = static_cast<Fisheye::Abbildung>(abbildung);
        kamera.breite = 600;
        kamera.hoehe = 400;
        kamera.nickGrad = -neigung;
        kamera.ueberabtastung = 2;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::Objektiv, objektiv);
        daten.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("8"));
        daten.setzeProfilWert(Ini::Profil::Sensor, QStringLiteral("2"));
        daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        daten.setzeProfilWert(Ini::Profil::Groessenmodus, groesse);
        daten.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, QStringLiteral("125"));
        Arbeitswerte werte = leseArbeitswerte(daten);
        if (!mitNona)
            werte.profil.remapper = Remapperwahl::eingebaut();
        std::optional<Bildkreis> kreis;
        if (werte.profil.objektiv == Objektivtyp::Zirkulaer) {
            // a 180° circle cut off by the frame's top and bottom, a little off centre
            kamera.versatzX = 12;
            kamera.versatzY = -8;
            kamera.kreisRadiusPx = 280;
            kamera.brennweitePx = 280 / (M_PI / 2);
            werte.profil.kreisprojektion = Linsenart::Aequidistant;
            werte.profil.kreisBildwinkel = 180;
            kreis = Bildkreis{kamera.mitteX() - 0.5, kamera.mitteY() - 0.5, 280};
        } else {
            kamera.brennweiteMm = 8;
            kamera.sensorLangMm = 23.5;
            kamera.sensorKurzMm = 15.7;
        }
        // The vertex the user clicks: where the level view straight ahead meets the optical centre's column.
        const double anteil = (kamera.mitteY() - kamera.radiusPx(neigung * M_PI / 180)) / kamera.hoehe;

        int ausgabeHoehe = 0;
        for (const bool ebene : {false, true}) {
            const QString name = ebene ? QStringLiteral("ebene") : QStringLiteral("raum");
            RemapAuftrag auftrag;
            auftrag.eingabe = m_ordner.pfad(name + QStringLiteral(".tif"));
            auftrag.ausgabe = m_ordner.pfad(name + QStringLiteral("_aus.tif"));
            auftrag.breite = kamera.breite;
            auftrag.hoehe = kamera.hoehe;
            auftrag.quellFoto = auftrag.eingabe;
            auftrag.orientierung = [] { return Orientierung::ausExif(1); };
            auftrag.scheitelAnteil = anteil;
            auftrag.bildkreis = kreis;
            QVERIFY(Fisheye::speichere(ebene ? Fisheye::landschaft(kamera) : Fisheye::raum(kamera), auftrag.eingabe));
            const SkriptLeinwand l = leinwandAusSkript(RemapSkriptZeilen(werte.profil, werte.einstellungen, auftrag).value(0));
            QVERIFY(l.breite > 0);
            const QString fehler = TestUmgebung::fehlerText(
                [&] { RemapImage(werte.profil, werte.einstellungen, m_ordner.umgebung, m_laeufer, auftrag); });
            QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
            const QImage aus = LiesBild(auftrag.ausgabe);
            QVERIFY(aus.hasAlphaChannel());
            if (groesse == Ini::Groessenmodi.at(0))
                QCOMPARE(aus.size(), QSize(kamera.breite, kamera.hoehe));
            const LeereStellen leer = leereStellen(aus);
            QVERIFY2(leer.innen == 0 && leer.rand <= aus.width() + aus.height(),
                     qPrintable(QStringLiteral("%1: %2 leere Pixel im Bild, %3 am Rand von %4 x %5")
                                    .arg(name)
                                    .arg(leer.innen)
                                    .arg(leer.rand)
                                    .arg(aus.width())
                                    .arg(aus.height())));
            if (!ebene)
                continue;
            // The plain's horizon: straight, level and between the two middle rows, within an output pixel or,
            // where a steep tilt leaves a narrow band around the horizon enlarged, half a photo pixel.
            const double ebeneProPixel = 2 * PaniniAbszisse(PaniniAbstand(100), l.v / 2 * M_PI / 180) / l.breite;
            const double vergroesserung = kamera.winkel(1) / ebeneProPixel;
            const double toleranz = std::max(1.0, vergroesserung / 2);
            const auto horizont = Linienmessung::missHorizont(aus, 2, 170);
            QVERIFY2(horizont.punkte > aus.width() * 9 / 10, qPrintable(QString::number(horizont.punkte)));
            QVERIFY2(horizont.abweichung < toleranz, qPrintable(QStringLiteral("Horizont %1 px").arg(horizont.abweichung)));
            QVERIFY(std::abs(horizont.gerade.richtung.y()) * horizont.laenge < toleranz);
            QVERIFY2(std::abs(horizont.gerade.punkt.y() - aus.height() / 2.0) < toleranz,
                     qPrintable(QStringLiteral("Horizont in Zeile %1 von %2").arg(horizont.gerade.punkt.y()).arg(aus.height())));
            ausgabeHoehe = aus.height();
            qInfo("%s: %d x %d (%.0f° across, %.2f times the photo's pixels), horizon straight within %.2f px at row "
                  "%.2f, %lld empty pixels on the rim",
                  QTest::currentDataTag(), aus.width(), aus.height(), l.v, vergroesserung, horizont.abweichung,
                  horizont.gerade.punkt.y(), leer.rand);
        }
        QVERIFY(ausgabeHoehe > 0);
    }

    // The real full-frame photo, level and tilted either way: no empty pixel in the output.
    void echtesFotoBleibtVoll_data()
    {
        QTest::addColumn<double>("scheitel"); // negative: none picked
        QTest::newRow("waagrecht") << -1.0;
        QTest::newRow("Scheitel oben") << 0.2;
        QTest::newRow("Scheitel unten") << 0.75;
    }
    void echtesFotoBleibtVoll()
    {
        QFETCH(double, scheitel);
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::Objektiv, QStringLiteral("Vollbild-Fischauge"));
        daten.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("10,5"));
        daten.setzeProfilWert(Ini::Profil::Sensor, QStringLiteral("2"));
        daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        const QImage foto = LiesBild(TestUmgebung::testDaten(QStringLiteral("fisheye_vollbild_buche.jpg")));
        RemapAuftrag auftrag;
        auftrag.eingabe = m_ordner.pfad(QStringLiteral("buche.tif"));
        auftrag.ausgabe = m_ordner.pfad(QStringLiteral("buche_aus.tif"));
        auftrag.breite = foto.width();
        auftrag.hoehe = foto.height();
        auftrag.quellFoto = auftrag.eingabe;
        auftrag.orientierung = [] { return Orientierung::ausExif(1); };
        if (scheitel >= 0)
            auftrag.scheitelAnteil = scheitel;
        SchreibeTiff(foto, auftrag.eingabe);
        const QString fehler = TestUmgebung::fehlerText([&] { RemapImage(daten, m_ordner.umgebung, m_laeufer, auftrag); });
        QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
        const QImage aus = LiesBild(auftrag.ausgabe);
        QCOMPARE(aus.size(), foto.size());
        const LeereStellen leer = leereStellen(aus);
        qInfo("%s: %lld empty pixels inside, %lld on the rim", QTest::currentDataTag(), leer.innen, leer.rand);
        QVERIFY2(leer.innen == 0 && leer.rand <= aus.width() + aus.height(),
                 qPrintable(QStringLiteral("%1 leere Pixel im Bild, %2 am Rand").arg(leer.innen).arg(leer.rand)));
    }
};

QTEST_MAIN(HorizontBegradigungTest)
#include "horizontbegradigung_test.moc"
