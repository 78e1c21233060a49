#include "geometry/Ausgabegeometrie.h"

#include "app/Fehler.h"
#include "geometry/Orientierung.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double Bogen = M_PI / 180.0;

QString grad(double wert) { return QString::number(wert, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral("°"); }

// Inverse of the Panini abscissa: the field of view (degrees) whose half angle phi gives x(phi) = X.
double refitBildwinkel(double halbBreite, double d)
{
    const double q = PaniniKosinus(d, halbBreite);
    const double v = std::acos(std::clamp(q, -1.0, 1.0)) * 360.0 / M_PI;
    if (!std::isfinite(v) || !std::isfinite(q))
        throw VorlanFehler(QStringLiteral("Der Bildwinkel der Ausgabe lässt sich nicht berechnen."));
    return v;
}

void pruefeLeinwand(const Leinwand& l)
{
    if (l.cw < 1 || l.ch < 1)
        throw VorlanFehler(QStringLiteral("Die berechnete Ausgabegröße %1 × %2 Pixel ist unbrauchbar.").arg(l.cw).arg(l.ch));
}

// The largest w x h of ratio r inside breite x hoehe (only its size is set).
Leinwand imVerhaeltnis(int breite, int hoehe, double r)
{
    Leinwand l;
    if (r < static_cast<double>(breite) / hoehe) {
        l.cw = rundeGerade(hoehe * r);
        l.ch = hoehe;
    } else {
        l.cw = breite;
        l.ch = rundeGerade(breite / r);
    }
    return l;
}

} // namespace

double PaniniAbszisse(double d, double phi)
{
    if (!(d + std::cos(phi) > 0) || std::abs(phi) >= M_PI)
        throw VorlanFehler(QStringLiteral("Der halbe Bildwinkel %1 ist für die Panini-Projektion zu groß.").arg(grad(phi / Bogen)));
    double x = 0, y = 0;
    PaniniPunkt(d, phi, 0, x, y);
    return x;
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

void OptimiseOutputSize(Leinwand& leinwand, double d, double sensorLang, double f, Objektivtyp objektiv, int breite,
                        int hoehe)
{
    const double pixel = sensorLang / std::max(breite, hoehe);
    OptimiseOutputSize(leinwand, d, LensTheta(objektiv, f, pixel));
}

void OptimiseOutputSize(Leinwand& leinwand, double d, double pixelWinkel)
{
    const double x1 = PaniniAbszisse(d, leinwand.v / 2 * Bogen);
    const double x2 = PaniniAbszisse(d, pixelWinkel);
    const double n = 2 * x1 / x2;
    leinwand.ch = rundeGerade(static_cast<double>(leinwand.ch) / leinwand.cw * n);
    leinwand.cw = rundeGerade(n);
    pruefeLeinwand(leinwand);
}

Leinwand PaniniCanvas(const Profil& profil, bool optimieren, int breite, int hoehe, const Bildwinkel& winkel,
                      double sensorLang, double pixelWinkel)
{
    if (breite <= 0 || hoehe <= 0)
        throw VorlanFehler(QStringLiteral("Ungültige Bildgröße %1 × %2 Pixel.").arg(breite).arg(hoehe));
    const double f = profil.brennweite;
    const double d = PaniniAbstand(profil.stauchung);
    // A circular fisheye sees more than the projection can show. The canvas is computed for what the
    // remapper draws: the Panini's limit across the width (it narrows a wider field to that itself) and
    // a vertical view below 160 degrees (it shrinks a taller canvas, which would then not fit its size).
    if (!(winkel.lang > 0) || !(winkel.kurz > 0) || !std::isfinite(winkel.lang) || !std::isfinite(winkel.kurz))
        throw VorlanFehler(QStringLiteral("Die Brennweite %1 mm ergibt keinen Bildwinkel; bitte die Brennweite ändern.")
                               .arg(Ini::alsDezimal(f)));
    // The Panini keeps the canvas's columns straight: across its width lies the photo's width as laid out,
    // the long side for a landscape photo, the short one for a portrait photo, whose long side stays upright.
    const bool quer = breite > hoehe;
    const double waagrecht = quer ? winkel.lang : winkel.kurz;
    const double senkrecht = quer ? winkel.kurz : winkel.lang;
    const double grenze = PaniniGrenzwinkel(d) - 0.5 * Bogen;
    const double alpha = std::min(waagrecht / 2 * Bogen, grenze);
    const double beta = std::min(senkrecht / 2 * Bogen, HalberHoehenwinkelMax);
    double xh = PaniniAbszisse(d, alpha);
    const double yv = std::tan(beta);
    Leinwand l;
    l.v = 2 * alpha / Bogen;

    const Groessenmodus modus = profil.groessenmodus;

    // Narrows the view across the width where the canvas is narrower than the picture.
    auto einpassen = [&](double seitenverhaeltnis) {
        if (xh / yv > seitenverhaeltnis) {
            xh = seitenverhaeltnis * yv;
            l.v = refitBildwinkel(xh, d);
        }
    };

    switch (modus) {
    case Groessenmodus::WieEingang:
        l.cw = breite;
        l.ch = hoehe;
        einpassen(static_cast<double>(breite) / hoehe);
        break;
    case Groessenmodus::Maximal:
        // The photo's long side keeps its pixels; the other side follows the picture.
        if (quer) {
            l.cw = breite;
            l.ch = rundeGerade(breite * yv / xh);
        } else {
            l.ch = hoehe;
            l.cw = rundeGerade(hoehe * xh / yv);
        }
        break;
    case Groessenmodus::Benutzerdefiniert: {
        const double r = profil.seitenverhaeltnis / 100.0;
        const Leinwand zugeschnitten = imVerhaeltnis(breite, hoehe, r);
        l.cw = zugeschnitten.cw;
        l.ch = zugeschnitten.ch;
        pruefeLeinwand(l);
        einpassen(static_cast<double>(l.cw) / l.ch);
        break;
    }
    }
    pruefeLeinwand(l);

    if (optimieren) {
        if (pixelWinkel > 0)
            OptimiseOutputSize(l, d, pixelWinkel);
        else
            OptimiseOutputSize(l, d, sensorLang, f, profil.objektiv, breite, hoehe);
    }
    return l;
}

double RectilinearFieldOfView(int breite, int hoehe, double kurzGrad)
{
    if (!(kurzGrad > 0) || !std::isfinite(kurzGrad))
        throw VorlanFehler(QStringLiteral("Der Bildwinkel von %1 über die kurze Bildseite ist für die Projektion "
                                          "\"rectilinear\" unbrauchbar; bitte die Brennweite ändern.")
                               .arg(grad(kurzGrad)));
    // A rectilinear view ends before 180 degrees: a wider short side is shown as far as it can go, the
    // same 160 degrees the Panini canvas is computed for.
    const double halb = std::min(kurzGrad / 2 * Bogen, HalberHoehenwinkelMax);
    if (breite > hoehe)
        return std::min(2 * std::atan(std::tan(halb) * breite / hoehe) / Bogen, RectilinearMaxGrad);
    return 2 * halb / Bogen;
}

double HorizontNeigung(Objektivtyp objektiv, double f, double sensorKurz, double scheitelAnteil)
{
    // The vertex lies on the centre column, (0.5 - anteil) of the short side above the optical centre.
    return LensTheta(objektiv, f, (0.5 - scheitelAnteil) * sensorKurz);
}

HorizontLeinwand HorizontCanvas(const Profil& profil, bool optimieren, int breite, int hoehe,
                                std::optional<double> scheitelAnteil, const std::optional<Bildkreis>& kreis)
{
    if (hoehe <= 0 || breite <= hoehe)
        throw VorlanFehler(QStringLiteral("Horizont begradigen braucht ein Querformat, nicht %1 × %2 Pixel.")
                               .arg(breite)
                               .arg(hoehe));
    const double d = PaniniAbstand(profil.stauchung);
    if (scheitelAnteil && !(*scheitelAnteil >= 0 && *scheitelAnteil <= 1))
        throw VorlanFehler(QStringLiteral("Der Scheitelpunkt des Horizonts liegt außerhalb des Fotos."));
    // The lens in the unit its radii are measured in: mm on the sensor for a lens given by focal length and
    // sensor (as the fields of view have always been computed), pixels for a circular fisheye's circle.
    Linse linse;
    double mmProPixel = 1;
    double mitteX = breite / 2.0;
    double mitteY = hoehe / 2.0;
    double beta = 0;
    const bool mitKreis = profil.objektiv == Objektivtyp::Zirkulaer && kreis;
    if (mitKreis) {
        const FotoLinse fl = KreisLinse(profil.kreisprojektion, profil.kreisBildwinkel, *kreis, breite, hoehe);
        linse = fl.linse;
        mitteX += fl.d;
        mitteY += fl.e;
        if (scheitelAnteil) {
            // the vertex lies on the optical centre's column; its row's centre is anteil * hoehe - 0.5
            const double abstand = kreis->mitteY - (*scheitelAnteil * hoehe - 0.5);
            if (std::abs(abstand) >= kreis->radius)
                throw VorlanFehler(QStringLiteral("Der gewählte Scheitelpunkt liegt außerhalb des Bildkreises; "
                                                  "bitte einen Punkt im Bild wählen."));
            beta = linse.winkel(abstand);
        }
    } else {
        const Objektivtyp objektiv = profil.objektiv;
        const double f = profil.brennweite;
        const SensorSeiten sensor = SensorSeitenVon(profil.sensorangabe, profil.sensor, breite, hoehe);
        LensFieldOfView(objektiv, f, sensor.kurz, sensor.lang); // refuses a focal length the lens cannot take
        if (scheitelAnteil)
            beta = HorizontNeigung(objektiv, f, sensor.kurz, *scheitelAnteil);
        linse = Linse{LinsenartVon(objektiv), f};
        mmProPixel = sensor.lang / breite;
    }
    const double f = profil.brennweite;
    const double grenzRadius = mitKreis ? kreis->radius : INFINITY;

    const double lambdaMax = PaniniGrenzwinkel(d) - 0.5 * Bogen;
    const double vMax = std::tan(HalberHoehenwinkelMax);
    const double cosB = std::cos(beta);
    const double sinB = std::sin(beta);

    // Where the photo's middle row and centre column land in the levelled Panini plane (h to the right,
    // v downwards), clipped to what a canvas can hold: the box of this cross is what the photo shows once
    // levelled, as the fields of view across its long and short side are for an unturned photo. Its
    // corners reach further out (behind the camera, for a wide lens) and are left out, as in "Panini".
    double hRand = 0;
    double vOben = INFINITY;
    double vUnten = -INFINITY;
    auto nimm = [&](double x, double y) {
        const double dx = x - mitteX;
        const double dy = y - mitteY;
        const double radius = std::hypot(dx, dy);
        if (radius > grenzRadius)
            return; // outside the image circle
        const double theta = linse.winkel(radius * mmProPixel);
        if (!std::isfinite(theta))
            return; // beyond what the lens formula images
        const double cx = radius > 0 ? std::sin(theta) * dx / radius : 0.0;
        const double cy = radius > 0 ? std::sin(theta) * dy / radius : 0.0;
        const double cz = std::cos(theta);
        // Camera pitched down by beta: its "down" and its axis in level coordinates (y down, z ahead).
        const double wx = cx;
        const double wy = cy * cosB + cz * sinB;
        const double wz = -cy * sinB + cz * cosB;
        const double lambda = std::clamp(std::atan2(wx, wz), -lambdaMax, lambdaMax);
        const double phi = std::clamp(std::atan2(wy, std::hypot(wx, wz)), -HalberHoehenwinkelMax, HalberHoehenwinkelMax);
        double h = 0, v = 0;
        PaniniPunkt(d, lambda, phi, h, v);
        v = std::clamp(v, -vMax, vMax);
        hRand = std::max(hRand, std::abs(h));
        vOben = std::min(vOben, v);
        vUnten = std::max(vUnten, v);
    };
    constexpr int Punkte = 2048;
    for (int i = 0; i <= Punkte; ++i) {
        nimm(breite * static_cast<double>(i) / Punkte, mitteY);
        nimm(mitteX, hoehe * static_cast<double>(i) / Punkte);
    }
    if (!(hRand > 0) || !(vUnten > vOben))
        throw VorlanFehler(QStringLiteral("Mit der Brennweite %1 mm zeigt das Foto nichts, was sich begradigen ließe.")
                               .arg(Ini::alsDezimal(f)));

    // The output's size by the size mode, as for a Panini of the photo as shown.
    const double feld = 2 * hRand / (vUnten - vOben);
    Leinwand groesse;
    switch (profil.groessenmodus) {
    case Groessenmodus::WieEingang:
        groesse.cw = breite;
        groesse.ch = hoehe;
        break;
    case Groessenmodus::Maximal:
        groesse.cw = breite;
        groesse.ch = rundeGerade(breite / feld);
        break;
    case Groessenmodus::Benutzerdefiniert: {
        const Leinwand zugeschnitten = imVerhaeltnis(breite, hoehe, profil.seitenverhaeltnis / 100.0);
        groesse.cw = zugeschnitten.cw;
        groesse.ch = zugeschnitten.ch;
        break;
    }
    }
    pruefeLeinwand(groesse);

    // The part of the footprint's box with the output's ratio: the whole height with the sides cut, or
    // the whole width with top or bottom cut, centred on where the camera pointed.
    const double ziel = static_cast<double>(groesse.cw) / groesse.ch;
    double rBreite = 2 * hRand;
    double rOben = vOben;
    if (feld > ziel) {
        rBreite = (vUnten - vOben) * ziel;
    } else {
        const double rHoehe = rBreite / ziel;
        rOben = std::clamp(std::tan(beta) - rHoehe / 2, vOben, vUnten - rHoehe);
    }

    if (optimieren) {
        // One output pixel at the centre covers the angle of one photo pixel at the centre.
        const double n = rBreite / PaniniAbszisse(d, linse.winkel(mmProPixel));
        groesse.ch = rundeGerade(static_cast<double>(groesse.ch) / groesse.cw * n);
        groesse.cw = rundeGerade(n);
        pruefeLeinwand(groesse);
    }
    const double pixelProEinheit = groesse.cw / rBreite;

    HorizontLeinwand l;
    l.breite = groesse.cw;
    l.v = refitBildwinkel(rBreite / 2, d);
    const int obenRelativ = rundeGerade(pixelProEinheit * rOben);
    const int untenRelativ = obenRelativ + groesse.ch;
    const int halb = std::max({-obenRelativ, untenRelativ, 1});
    l.hoehe = 2 * halb;
    l.oben = halb + obenRelativ;
    l.unten = halb + untenRelativ;
    l.neigungGrad = beta / Bogen;
    return l;
}
