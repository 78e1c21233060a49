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
#include "geometry/Ausgabegeometrie.h"
#include "geometry/RemapSkript.h"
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
        auftrag.orientierung = [] { return 1; };
        auftrag.scheitelAnteil = anteil;
        if (leinwand)
            *leinwand = leinwandAusSkript(RemapSkriptZeilen(daten, auftrag).value(0));
        RemapImage(daten, m_ordner.umgebung, m_laeufer, auftrag);
        return LadeBild(ausgabe);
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
            QVERIFY2(m.abweichung <= 1.0 && schraeg <= 1.0,
                     qPrintable(QStringLiteral("Senkrechte bei x = %1, z = %2: krumm %3 px, schräg %4 px über %5 px")
                                    .arg(linie.a.x)
                                    .arg(linie.a.z)
                                    .arg(m.abweichung)
                                    .arg(schraeg)
                                    .arg(m.laenge)));
        }
        QVERIFY2(gemessen >= 6, qPrintable(QString::number(gemessen)));

        // A 2 m x 2 m square on the front wall, centred on the horizon, stays square.
        auto lage = [&](const Fisheye::Strecke& linie, bool senkrecht) {
            const QVector<QPointF> punkte = Linienmessung::sammle(raum, imAusschnitt(gerade, linie, d, l, raum));
            const double mitte = senkrecht ? l.hoehe / 2.0 - l.oben : l.breite / 2.0;
            double summe = 0;
            int anzahl = 0;
            for (const QPointF& p : punkte)
                if (std::abs((senkrecht ? p.y() : p.x()) - mitte) < 30) {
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
              "(%d lines); square %.3f; canvas %d x %d, crop from row %d",
              qPrintable(objektiv), neigung, vorher.abweichung, horizont.abweichung, horizont.punkte, schlimmste,
              gemessen, seiten, l.breite, l.hoehe, l.oben);
    }
};

QTEST_MAIN(HorizontBegradigungTest)
#include "horizontbegradigung_test.moc"
