// The shared lens model and Panini projection: each projection against its inverse, the lens on a photo against
// the angle the script writer computes for a photo point, and the Panini plane against its rays.
#include "geometry/Linse.h"
#include "geometry/Panini.h"

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(Linsenart)

namespace {

constexpr double Grad = M_PI / 180.0;

void alleLinsen()
{
    QTest::addColumn<Linsenart>("art");
    QTest::newRow("rektilinear") << Linsenart::Rektilinear;
    QTest::newRow("äquidistant") << Linsenart::Aequidistant;
    QTest::newRow("orthografisch") << Linsenart::Orthografisch;
    QTest::newRow("stereografisch") << Linsenart::Stereografisch;
    QTest::newRow("äquisolid") << Linsenart::Aequisolid;
    QTest::newRow("Thoby") << Linsenart::Thoby;
    QTest::newRow("Thoby genähert") << Linsenart::ThobyGenaehert;
}

// The largest angle up to which g rises: where the inverse ends, or just before the projection's own end.
double steigtBis(Linsenart art)
{
    const double groesster = GroessterLinsenradius(art);
    if (std::isfinite(groesster))
        return Linse{art, 1}.winkel(groesster);
    return std::min(Linsengrenzwinkel(art), M_PI) - 1e-3;
}

} // namespace

class LinseTest : public QObject {
    Q_OBJECT

private slots:
    // r = f g(theta) and theta = g^-1(r / f) undo each other over the whole range, for focal lengths in mm and
    // in pixels, and g rises (one radius, one angle).
    void umkehrung_data() { alleLinsen(); }
    void umkehrung()
    {
        QFETCH(Linsenart, art);
        const double bis = steigtBis(art);
        QVERIFY(bis > 60 * Grad);
        for (double f : {1.0, 7.5, 1909.86}) {
            const Linse linse{art, f};
            double vorher = -INFINITY;
            for (int i = -200; i <= 200; ++i) {
                const double theta = bis * i / 200;
                const double r = linse.radius(theta);
                QVERIFY2(r > vorher, qPrintable(QStringLiteral("f %1, theta %2").arg(f).arg(theta)));
                vorher = r;
                QVERIFY2(std::abs(linse.winkel(r) - theta) < 1e-9,
                         qPrintable(QStringLiteral("f %1, theta %2: %3").arg(f).arg(theta).arg(linse.winkel(r))));
            }
        }
    }

    // Beyond the largest radius there is no angle; a radius a hair beyond (a limit written with 15 digits)
    // still has the largest angle.
    void groessterRadius_data() { alleLinsen(); }
    void groessterRadius()
    {
        QFETCH(Linsenart, art);
        const double groesster = GroessterLinsenradius(art);
        const Linse linse{art, 7.5};
        if (!std::isfinite(groesster)) {
            QVERIFY(std::isfinite(linse.winkel(1e6)));
            return;
        }
        const double ende = linse.winkel(7.5 * groesster);
        QVERIFY(std::isfinite(ende));
        QCOMPARE(linse.winkel(7.5 * groesster * (1 + 5e-13)), ende);
        QVERIFY(std::isnan(linse.winkel(7.5 * groesster * (1 + 1e-9))));
        QVERIFY(std::isnan(linse.winkel(-7.5 * groesster * (1 + 1e-9))));
    }

    // A lens made from a field of view across a length sees that field across it, for any chord through
    // the centre (an image line's width today, an image circle's diameter as well).
    void ausBildwinkel_data() { alleLinsen(); }
    void ausBildwinkel()
    {
        QFETCH(Linsenart, art);
        const double bis = steigtBis(art);
        for (double laenge : {6000.0, 1234.5})
            for (double anteil : {0.1, 0.5, 0.9, 1.0}) {
                const double winkel = 2 * bis * anteil;
                const Linse linse = Linse::ausBildwinkel(art, laenge, winkel);
                QCOMPARE(linse.art, art);
                QVERIFY2(std::abs(linse.bildwinkel(laenge) - winkel) < 1e-9,
                         qPrintable(QStringLiteral("%1 über %2").arg(winkel / Grad).arg(laenge)));
            }
        // An orthographic field beyond 180 degrees counts as 180: half the length is then f itself.
        QCOMPARE(Linse::ausBildwinkel(Linsenart::Orthografisch, 6000, 200 * Grad).f, 3000.0);
    }

    // The profile's Thoby (1.4 for 1 / 0.713) stays within 0.2 % of the one PanoTools draws.
    void thobyGenaehert()
    {
        for (double r = 0.05; r <= 1.47; r += 0.05) {
            const double genau = Linse{Linsenart::Thoby, 1}.winkel(r);
            const double genaehert = Linse{Linsenart::ThobyGenaehert, 1}.winkel(r);
            QVERIFY(std::abs(genaehert / genau - 1) < 0.002);
        }
    }

    void panoToolsCodes()
    {
        const struct {
            int code;
            Linsenart art;
        } codes[] = {{0, Linsenart::Rektilinear},    {2, Linsenart::Aequidistant}, {3, Linsenart::Aequidistant},
                     {8, Linsenart::Orthografisch},  {10, Linsenart::Stereografisch}, {20, Linsenart::Thoby},
                     {21, Linsenart::Aequisolid}};
        for (const auto& c : codes) {
            QCOMPARE(LinsenartAusPanoTools(c.code), std::optional<Linsenart>(c.art));
            QCOMPARE(PanoToolsCode(c.art, c.code == 2), c.code);
        }
        QCOMPARE(PanoToolsCode(Linsenart::ThobyGenaehert), 20);
        for (int code : {-1, 1, 4, 19, 22})
            QVERIFY(!LinsenartAusPanoTools(code));
    }

    // The remapper's direction (ray -> photo pixel) undoes the script writer's (photo pixel -> angle from the
    // axis): a photo point's ray lands on the point again, around an optical centre shifted by (d, e) and in a
    // photo decoded at a quarter of its size.
    void linseImFoto_data() { alleLinsen(); }
    void linseImFoto()
    {
        QFETCH(Linsenart, art);
        const int breite = 1200, hoehe = 800;
        const double d = 13.5, e = -7;
        // The farthest point (a corner, 728 pixels out) lies inside the largest radius.
        const double groesster = GroessterLinsenradius(art);
        const Linse linse = std::isfinite(groesster) ? Linse{art, 730 / (0.95 * groesster)}
                                                     : Linse::ausBildwinkel(art, breite, 160 * Grad);
        for (double massstab : {1.0, 0.25}) {
            const LinseImFoto imFoto(linse, breite, hoehe, d, e, 0, 0, 0, massstab);
            const double mx = breite / 2.0 - 0.5 + d, my = hoehe / 2.0 - 0.5 + e;
            for (const auto& [px, py] : {std::pair{0.0, 0.0}, {599.5 + d, 399.5 + e}, {1199.0, 400.0}, {900.0, 799.0},
                                         {17.0, 655.0}}) {
                const double dx = px - mx, dy = py - my;
                const double r = std::hypot(dx, dy);
                const double theta = linse.winkel(r);
                QVERIFY(std::isfinite(theta));
                const double X = r > 0 ? std::sin(theta) * dx / r : 0, Y = r > 0 ? std::sin(theta) * dy / r : 0;
                double sx = 0, sy = 0;
                QVERIFY(imFoto.punkt(X, Y, std::cos(theta), sx, sy));
                QVERIFY2(std::abs((sx + 0.5) / massstab - 0.5 - px) < 1e-6 && std::abs((sy + 0.5) / massstab - 0.5 - py) < 1e-6,
                         qPrintable(QStringLiteral("(%1, %2) -> (%3, %4) bei Maßstab %5").arg(px).arg(py).arg(sx).arg(sy).arg(massstab)));
            }
            // Rays at the projection's end or behind it miss the photo where the projection ends there.
            double sx = 0, sy = 0;
            QCOMPARE(imFoto.punkt(1, 0, 0, sx, sy), !std::isfinite(Linsengrenzwinkel(art)));
        }
    }

    // The radial polynomial scales the radius by a rho^3 + b rho^2 + c rho + 1 - a - b - c, rho the radius over
    // half the shorter side: the centre and that radius itself stay, the radius half-way moves.
    void radialPolynom()
    {
        const Linse linse{Linsenart::Aequidistant, 500};
        const LinseImFoto ohne(linse, 1000, 600, 0, 0, 0, 0, 0);
        const LinseImFoto mit(linse, 1000, 600, 0, 0, 0.02, -0.05, 0.01);
        const double rand = 300.0 / 500; // theta where the radius is half the shorter side
        double sx = 0, sy = 0, ox = 0, oy = 0;
        QVERIFY(mit.punkt(std::sin(rand), 0, std::cos(rand), sx, sy) && ohne.punkt(std::sin(rand), 0, std::cos(rand), ox, oy));
        QVERIFY(std::abs(sx - ox) < 1e-9 && std::abs(sy - oy) < 1e-9);
        const double halb = rand / 2;
        QVERIFY(mit.punkt(std::sin(halb), 0, std::cos(halb), sx, sy) && ohne.punkt(std::sin(halb), 0, std::cos(halb), ox, oy));
        const double rho = 0.5;
        const double faktor = 0.02 * rho * rho * rho - 0.05 * rho * rho + 0.01 * rho + 1 - 0.02 + 0.05 - 0.01;
        QVERIFY(std::abs((sx - 499.5) - (ox - 499.5) * faktor) < 1e-9);
    }

    // Each Panini plane point leads back to the direction it came from, across the whole width the projection
    // draws, for weak and strong squeezes; past the plane's edge there is no ray.
    void paniniUmkehrung()
    {
        for (int stauchung : {0, 50, 100, 150}) {
            const double d = PaniniAbstand(stauchung);
            const double grenze = PaniniGrenzwinkel(d);
            for (int i = -20; i <= 20; ++i)
                for (int j = -8; j <= 8; ++j) {
                    const double lambda = grenze * 0.999 * i / 20;
                    const double phi = 79 * Grad * j / 8;
                    double h = 0, v = 0;
                    PaniniPunkt(d, lambda, phi, h, v);
                    QVERIFY(std::abs(PaniniKosinus(d, h) - std::cos(lambda)) < 1e-9);
                    double X = 0, Y = 0, Z = 0;
                    QVERIFY(PaniniStrahl(d, h, v, X, Y, Z));
                    const QString ort = QStringLiteral("d %1, lambda %2, phi %3").arg(d).arg(lambda).arg(phi);
                    QVERIFY2(std::abs(std::atan2(X, Z) - lambda) < 1e-9, qPrintable(ort));
                    QVERIFY2(std::abs(std::atan2(Y, std::hypot(X, Z)) - phi) < 1e-9, qPrintable(ort));
                }
            // With d > 1 the plane's points end at (d + 1) / sqrt(d^2 - 1); with d <= 1 they go on for ever.
            double X = 0, Y = 0, Z = 0;
            if (d > 1)
                QVERIFY(!PaniniStrahl(d, 1.001 * (d + 1) / std::sqrt(d * d - 1), 0, X, Y, Z));
            else
                QVERIFY(PaniniStrahl(d, 1e6, 0, X, Y, Z));
        }
    }

    // The plane's distance puts half the field of view at the canvas edge.
    void paniniEbene()
    {
        const double d = PaniniAbstand(100);
        const double D = PaniniEbene(700, 60 * Grad, d);
        double h = 0, v = 0;
        PaniniPunkt(d, 60 * Grad, 0, h, v);
        QVERIFY(std::abs(h * D - 700) < 1e-9);
        // a field wider than the projection draws is narrowed to its limit
        PaniniPunkt(d, PaniniGrenzwinkel(d), 0, h, v);
        QVERIFY(std::abs(PaniniEbene(700, 3, d) * h - 700) < 1e-9);
    }
};

QTEST_APPLESS_MAIN(LinseTest)
#include "linse_test.moc"
