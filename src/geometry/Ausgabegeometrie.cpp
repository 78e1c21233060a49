#include "geometry/Ausgabegeometrie.h"

#include "app/Fehler.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double Bogen = M_PI / 180.0;

QString grad(double wert) { return QString::number(wert, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral("°"); }

// Inverse of the Panini abscissa: the field of view (degrees) whose half angle phi gives x(phi) = X.
double refitBildwinkel(double halbBreite, double d)
{
    const double k = halbBreite * halbBreite / ((1 + d) * (1 + d));
    const double D = k * k * d * d - (d * d * k - 1) * (1 + k);
    const double q = (-k * d + std::sqrt(D)) / (1 + k);
    const double v = std::acos(std::clamp(q, -1.0, 1.0)) * 360.0 / M_PI;
    if (!std::isfinite(v) || !std::isfinite(q))
        throw VorlanFehler(QStringLiteral("Der Bildwinkel der Ausgabe lässt sich nicht berechnen."));
    return v;
}

int stauchungDesProfils(const IniDaten& daten)
{
    const QString text = daten.profilWert(Ini::Profil::Stauchung);
    const int s = Ini::zuGanzzahl(text);
    if (s < 0 || s > 150)
        throw VorlanFehler(QStringLiteral("Die Stauchung \"%1\" im Profil liegt außerhalb von 0 bis 150.").arg(text));
    return s;
}

void pruefeLeinwand(const Leinwand& l)
{
    if (l.cw < 1 || l.ch < 1)
        throw VorlanFehler(QStringLiteral("Die berechnete Ausgabegröße %1 × %2 Pixel ist unbrauchbar.").arg(l.cw).arg(l.ch));
}

} // namespace

double PaniniAbstand(int stauchung)
{
    const double t = (150 - stauchung) / 50.0;
    return 1.5 / (0.0001 + t) - 0.4999833338888704;
}

double PaniniAbszisse(double d, double phi)
{
    const double nenner = d + std::cos(phi);
    if (!(nenner > 0) || std::abs(phi) >= M_PI)
        throw VorlanFehler(QStringLiteral("Der halbe Bildwinkel %1 ist für die Panini-Projektion zu groß.").arg(grad(phi / Bogen)));
    return (d + 1) * std::sin(phi) / nenner;
}

int rundeGerade(double wert)
{
    if (!std::isfinite(wert) || std::abs(wert) > static_cast<double>(INT_MAX) - 1)
        throw VorlanFehler(QStringLiteral("Die berechnete Größe %1 ist unbrauchbar.").arg(wert));
    const double ganz = std::trunc(wert);
    if (std::abs(wert - ganz) == 0.5)
        return static_cast<int>(2 * std::round(wert / 2));
    return static_cast<int>(std::round(wert));
}

void OptimiseOutputSize(Leinwand& leinwand, double d, double sensorLang, double f, const QString& objektiv, int breite,
                        int hoehe)
{
    const bool quer = breite > hoehe;
    const double pixel = sensorLang / (quer ? breite : hoehe);
    const double theta1 = LensTheta(objektiv, f, pixel);
    const double x1 = PaniniAbszisse(d, leinwand.v / 2 * Bogen);
    const double x2 = PaniniAbszisse(d, theta1);
    const double n = 2 * x1 / x2;
    const double cw = leinwand.cw, ch = leinwand.ch;
    if (quer) {
        leinwand.ch = rundeGerade(ch / cw * n);
        leinwand.cw = rundeGerade(n);
    } else {
        leinwand.cw = rundeGerade(cw / ch * n);
        leinwand.ch = rundeGerade(n);
    }
    pruefeLeinwand(leinwand);
}

Leinwand PaniniCanvas(const IniDaten& daten, int breite, int hoehe, const Bildwinkel& winkel, double sensorLang,
                      double f, const std::function<int()>& orientierung)
{
    if (breite <= 0 || hoehe <= 0)
        throw VorlanFehler(QStringLiteral("Ungültige Bildgröße %1 × %2 Pixel.").arg(breite).arg(hoehe));
    const int stauchung = stauchungDesProfils(daten);
    const double d = PaniniAbstand(stauchung);
    const double alpha = winkel.lang / 2 * Bogen;
    const double beta = winkel.kurz / 2 * Bogen;
    // Beyond these the projected field is infinite or folds back; the formulas below would produce nonsense.
    if (!(alpha > 0) || alpha >= M_PI || !(d + std::cos(alpha) > 0))
        throw VorlanFehler(QStringLiteral("Der Bildwinkel von %1 über die lange Bildseite ist für die Panini-Projektion "
                                          "mit der Stauchung %2 zu groß.")
                               .arg(grad(winkel.lang))
                               .arg(stauchung));
    if (!(beta > 0) || beta >= M_PI / 2)
        throw VorlanFehler(QStringLiteral("Der Bildwinkel von %1 über die kurze Bildseite ist für die Panini-Projektion "
                                          "zu groß (höchstens 180°).")
                               .arg(grad(winkel.kurz)));

    double xh = PaniniAbszisse(d, alpha);
    const double yv = std::tan(beta);
    Leinwand l;
    l.v = winkel.lang;

    QString modus = daten.profilWert(Ini::Profil::Groessenmodus);
    if (daten.profilWert(Ini::Profil::Projektion) == Ini::Projektionen.at(1))
        modus = Ini::Groessenmodi.at(1);
    const bool quer = breite > hoehe;

    auto einpassen = [&](double seitenverhaeltnis) {
        if (xh / yv > seitenverhaeltnis) {
            xh = seitenverhaeltnis * yv;
            l.v = refitBildwinkel(xh, d);
        }
    };

    if (modus == Ini::Groessenmodi.at(0)) {
        l.cw = breite;
        l.ch = hoehe;
        einpassen(quer ? static_cast<double>(breite) / hoehe : static_cast<double>(hoehe) / breite);
    } else if (modus == Ini::Groessenmodi.at(1)) {
        if (quer) {
            l.cw = breite;
            l.ch = rundeGerade(breite * yv / xh);
        } else {
            l.ch = hoehe;
            l.cw = rundeGerade(hoehe * yv / xh);
        }
    } else if (modus == Ini::Groessenmodi.at(2)) {
        const QString text = daten.profilWert(Ini::Profil::Seitenverhaeltnis);
        const int wert = Ini::zuGanzzahl(text);
        if (wert <= 0)
            throw VorlanFehler(QStringLiteral("Das Seitenverhältnis \"%1\" im Profil ist unbrauchbar.").arg(text));
        double r = wert / 100.0;
        const int o = orientierung ? orientierung() : 1;
        if (o == 6 || o == 8)
            r = 1 / r;
        if (r < static_cast<double>(breite) / hoehe) {
            l.cw = rundeGerade(hoehe * r);
            l.ch = hoehe;
        } else {
            l.cw = breite;
            l.ch = rundeGerade(breite / r);
        }
        pruefeLeinwand(l);
        einpassen(quer ? static_cast<double>(l.cw) / l.ch : static_cast<double>(l.ch) / l.cw);
    } else {
        throw VorlanFehler(QStringLiteral("Das Profil enthält die unbekannte Ausgabegröße \"%1\".").arg(modus));
    }
    pruefeLeinwand(l);

    if (daten.flagGesetzt(Ini::Groessenoptimierung))
        OptimiseOutputSize(l, d, sensorLang, f, daten.profilWert(Ini::Profil::Objektiv), breite, hoehe);
    return l;
}

double RectilinearFieldOfView(int breite, int hoehe, double kurzGrad)
{
    if (!(kurzGrad > 0) || kurzGrad >= 180)
        throw VorlanFehler(QStringLiteral("Der Bildwinkel von %1 über die kurze Bildseite ist für die Projektion "
                                          "\"rectilinear\" zu groß (höchstens 180°).")
                               .arg(grad(kurzGrad)));
    if (breite > hoehe)
        return 2 * std::atan(std::tan(kurzGrad / 2 * Bogen) * breite / hoehe) / Bogen;
    return kurzGrad;
}
