#include "geometry/Ausgabegeometrie.h"

#include "app/Fehler.h"
#include "geometry/Orientierung.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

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

double RektilinearerBildwinkel(int breite, int hoehe, double kurzGrad)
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

namespace {

// What the levelled photo covers on the horizon canvas's Panini plane (h to the right, v downwards, in units
// of the plane's distance; the level horizon is v = 0, the photo's centre column h = 0). A plane point counts
// as covered when the remapper's inverse mapping (plane -> ray -> the script's pitch -> the lens as the
// remapper draws it) lands within the hull of the photo's pixel centres and, for a circular fisheye, a pixel
// inside its circle: every interpolator has a full pixel there, so the canvas gets no empty pixel.
class HorizontAbdeckung {
public:
    HorizontAbdeckung(const Linse& linse, int breite, int hoehe, double d, double e, const std::optional<Bildkreis>& kreis,
                      double paniniD, double neigung)
        : m_foto(linse, breite, hoehe, d, e, 0, 0, 0), m_breite(breite), m_hoehe(hoehe), m_kreis(kreis),
          m_paniniD(paniniD), m_cos(std::cos(neigung)), m_sin(std::sin(neigung)),
          m_hGrenze(PaniniAbszisse(paniniD, PaniniGrenzwinkel(paniniD) - 0.5 * Bogen)),
          m_vGrenze(std::tan(HalberHoehenwinkelMax)),
          // the pitch turns about the horizontal axis: a lens centred across the width sees left and right alike
          m_spiegelbildlich(d == 0)
    {
    }

    double hGrenze() const { return m_hGrenze; }
    double vGrenze() const { return m_vGrenze; }

    bool deckt(double h, double v) const
    {
        if (!(std::abs(h) <= m_hGrenze) || !(std::abs(v) <= m_vGrenze))
            return false;
        double X = 0, Y = 0, Z = 0;
        if (!PaniniStrahl(m_paniniD, h, v, X, Y, Z))
            return false;
        // the camera pitched down by the tilt, as the script's pitch (its negative) turns the ray
        const double y = Y * m_cos - Z * m_sin;
        const double z = Y * m_sin + Z * m_cos;
        double sx = 0, sy = 0;
        if (!m_foto.punkt(X, y, z, sx, sy))
            return false;
        if (!(sx >= 0 && sx <= m_breite - 1 && sy >= 0 && sy <= m_hoehe - 1))
            return false;
        if (m_kreis) {
            // a pixel's centre inside the circle is drawn; one pixel in keeps every tap inside
            const double r = m_kreis->radius - 1;
            const double dx = sx - m_kreis->mitteX;
            const double dy = sy - m_kreis->mitteY;
            if (!(r > 0) || dx * dx + dy * dy > r * r)
                return false;
        }
        return true;
    }

    // Both points (h, v) and (-h, v).
    bool decktBeide(double h, double v) const { return deckt(h, v) && (m_spiegelbildlich || deckt(-h, v)); }

    // The rectangle [-a, a] x [-b, b], checked along its rim in `schritte` points across (half as many along
    // its sides). Inside the rim there is no hole: the covered part is the one-to-one image of the photo's frame.
    bool rechteckDeckt(double a, double b, int schritte) const
    {
        for (int i = 0; i <= schritte; ++i) {
            const double h = a * i / schritte;
            if (!decktBeide(h, -b) || !decktBeide(h, b))
                return false;
        }
        for (int i = 1 - schritte / 2; i < schritte / 2; ++i)
            if (!decktBeide(a, 2 * b * i / schritte))
                return false;
        return true;
    }

private:
    LinseImFoto m_foto;
    int m_breite;
    int m_hoehe;
    std::optional<Bildkreis> m_kreis;
    double m_paniniD;
    double m_cos;
    double m_sin;
    double m_hGrenze;
    double m_vGrenze;
    bool m_spiegelbildlich;
};

// Points along a rectangle's half width while it is searched, and for the one kept: that many points leave no
// room between two of them for an edge of the photo to bulge in by a fraction of an output pixel.
constexpr int SuchPunkte = 128;
constexpr int PruefPunkte = 2048;

// Bisection between a t where `gedeckt` holds and one where it does not, to `genau` times `massstab`.
template <class Test>
double kante(const Test& gedeckt, double innen, double aussen, double massstab, double genau = 1e-7)
{
    while (aussen - innen > genau * massstab) {
        const double mitte = (innen + aussen) / 2;
        (gedeckt(mitte) ? innen : aussen) = mitte;
    }
    return innen;
}

// The last t in [0, bis] from which `gedeckt` holds all the way from 0: a scan in `schritte` steps finds the
// first gap, bisection its edge. gedeckt(0) is taken for granted.
template <class Test>
double reichweite(const Test& gedeckt, double bis, int schritte)
{
    for (int i = 1; i <= schritte; ++i) {
        const double t = bis * i / schritte;
        if (!gedeckt(t))
            return kante(gedeckt, bis * (i - 1) / schritte, t, bis);
    }
    return bis;
}

// The covered rectangles centred on the horizon and the centre column: for each half height b (rows of a
// table up to where the centre column leaves the photo), about the largest half width a with the whole
// rectangle covered.
struct HorizontRechtecke {
    std::vector<double> b;
    std::vector<double> a;
};

HorizontRechtecke horizontRechtecke(const HorizontAbdeckung& abdeckung)
{
    constexpr int Zeilen = 128;
    HorizontRechtecke r;
    const double senkrecht = reichweite([&](double t) { return abdeckung.deckt(0, -t) && abdeckung.deckt(0, t); },
                                        abdeckung.vGrenze(), 256);
    double breite = reichweite([&](double t) { return abdeckung.decktBeide(t, 0); }, abdeckung.hGrenze(), 256);
    if (!(senkrecht > 0) || !(breite > 0))
        return r;
    for (int k = 1; k <= Zeilen; ++k) {
        const double b = senkrecht * k / Zeilen;
        auto zeile = [&](double a) { return abdeckung.decktBeide(a, -b) && abdeckung.decktBeide(a, b); };
        // a row of the covered part is one run: the width of the rows above stays unless this row ends earlier
        if (!zeile(breite))
            breite = kante(zeile, 0, breite, breite);
        r.b.push_back(b);
        r.a.push_back(breite);
    }
    return r;
}

// Half height s of the largest covered rectangle of ratio `verhaeltnis` (width / height); 0 when there is none.
double groessteHalbhoehe(const HorizontAbdeckung& abdeckung, const HorizontRechtecke& tabelle, double verhaeltnis)
{
    // the table's last row that holds the ratio, and the row after it (or the column's end) as the bound
    int k = -1;
    for (int i = 0; i < static_cast<int>(tabelle.b.size()); ++i) {
        if (tabelle.a[i] >= verhaeltnis * tabelle.b[i])
            k = i;
        else
            break;
    }
    double innen = 0;
    double aussen = k + 1 < static_cast<int>(tabelle.b.size()) ? tabelle.b[k + 1] : tabelle.b.back();
    aussen = std::min(aussen, abdeckung.hGrenze() / verhaeltnis);
    auto deckt = [&](double s) { return abdeckung.rechteckDeckt(verhaeltnis * s, s, SuchPunkte); };
    double s = 0;
    if (deckt(aussen)) {
        s = aussen;
    } else {
        if (k >= 0) {
            const double vermutet = std::min(tabelle.b[k], aussen);
            if (deckt(vermutet))
                innen = vermutet;
            else
                aussen = vermutet;
        }
        // as exact as a double allows: the field of view in the script is this value to 15 digits
        s = kante(deckt, innen, aussen, aussen, 1e-13);
    }
    // The rectangle kept is checked densely; where the photo's edge slipped in between the search's points it
    // shrinks by a hair until it fits.
    auto dicht = [&](double t) { return abdeckung.rechteckDeckt(verhaeltnis * t, t, PruefPunkte); };
    for (int i = 0; i < 32 && s > 0 && !dicht(s); ++i)
        s *= 1 - 1e-4;
    if (s > 0 && !dicht(s))
        s = kante(dicht, 0, s, s);
    return s;
}

} // namespace

HorizontLeinwand HorizontLeinwandFuer(const Profil& profil, bool optimieren, int breite, int hoehe,
                                std::optional<double> scheitelAnteil, const std::optional<Bildkreis>& kreis)
{
    if (hoehe <= 0 || breite <= hoehe)
        throw VorlanFehler(QStringLiteral("Horizont begradigen braucht ein Querformat, nicht %1 × %2 Pixel.")
                               .arg(breite)
                               .arg(hoehe));
    const double d = PaniniAbstand(profil.stauchung);
    if (scheitelAnteil && !(*scheitelAnteil >= 0 && *scheitelAnteil <= 1))
        throw VorlanFehler(QStringLiteral("Der Scheitelpunkt des Horizonts liegt außerhalb des Fotos."));
    // The lens as the script describes it to the remapper, in the shown photo's pixels; the tilt from the
    // profile's lens, as it has always been computed.
    const bool mitKreis = profil.objektiv == Objektivtyp::Zirkulaer && kreis;
    const FotoLinse fl = LinseAufFoto(profil, breite, hoehe, mitKreis ? kreis : std::nullopt);
    Linse gezeichnet = fl.linse;
    double beta = 0;
    if (mitKreis) {
        if (scheitelAnteil) {
            // the vertex lies on the optical centre's column; its row's centre is anteil * hoehe - 0.5
            const double abstand = kreis->mitteY - (*scheitelAnteil * hoehe - 0.5);
            if (std::abs(abstand) >= kreis->radius)
                throw VorlanFehler(QStringLiteral("Der gewählte Scheitelpunkt liegt außerhalb des Bildkreises; "
                                                  "bitte einen Punkt im Bild wählen."));
            beta = fl.linse.winkel(abstand);
        }
    } else {
        const SensorSeiten sensor = SensorSeitenVon(profil.sensorangabe, profil.sensor, breite, hoehe);
        if (scheitelAnteil)
            beta = HorizontNeigung(profil.objektiv, profil.brennweite, sensor.kurz, *scheitelAnteil);
        // The script names the projection by its code and the field of view across the long side; the
        // remapper makes its lens of these two (Thoby: the drawn formula, not the profile's approximation).
        const Linsenart art = LinsenartAusPanoTools(fl.code).value_or(fl.linse.art);
        gezeichnet = Linse::ausBildwinkel(art, breite, fl.lang * Bogen);
    }
    const double f = profil.brennweite;
    auto nichts = [&] {
        return VorlanFehler(QStringLiteral("Mit der Brennweite %1 mm zeigt das Foto nichts, was sich begradigen ließe.")
                                .arg(Ini::alsDezimal(f)));
    };
    if (!std::isfinite(beta))
        throw nichts();

    // The canvas is cut to what the levelled photo covers: the largest rectangle centred on the horizon
    // (which stays between the two middle rows, or in the middle row of an odd height) and on the centre
    // column (the pitch keeps left and right alike). Whatever the size mode asks is cut inside it, in its
    // ratio, never stretched; no corner or edge of the output stays empty.
    const HorizontAbdeckung abdeckung(gezeichnet, breite, hoehe, fl.d, fl.e, mitKreis ? kreis : std::nullopt, d, beta);
    const HorizontRechtecke tabelle = horizontRechtecke(abdeckung);
    auto amRand = [] {
        return VorlanFehler(QStringLiteral("Der Horizont liegt zu nah am Rand des Fotos: Begradigt bliebe um ihn kein "
                                           "Streifen ohne leere Stellen. Bitte den Scheitelpunkt weiter innen wählen."));
    };
    if (tabelle.b.empty())
        throw scheitelAnteil ? amRand() : nichts();

    Leinwand groesse;
    switch (profil.groessenmodus) {
    case Groessenmodus::WieEingang:
        groesse.cw = breite;
        groesse.ch = hoehe;
        break;
    case Groessenmodus::Maximal: {
        // The photo's width keeps its pixels; the height follows the covered rectangle of the largest area.
        size_t beste = 0;
        for (size_t i = 1; i < tabelle.b.size(); ++i)
            if (tabelle.a[i] * tabelle.b[i] > tabelle.a[beste] * tabelle.b[beste])
                beste = i;
        groesse.cw = breite;
        groesse.ch = rundeGerade(breite * tabelle.b[beste] / tabelle.a[beste]);
        break;
    }
    case Groessenmodus::Benutzerdefiniert: {
        const Leinwand zugeschnitten = imVerhaeltnis(breite, hoehe, profil.seitenverhaeltnis / 100.0);
        groesse.cw = zugeschnitten.cw;
        groesse.ch = zugeschnitten.ch;
        break;
    }
    }
    pruefeLeinwand(groesse);

    double halbhoehe = groessteHalbhoehe(abdeckung, tabelle, static_cast<double>(groesse.cw) / groesse.ch);
    // A vertex at the photo's very edge leaves only a band of a few photo rows around the horizon; blown up
    // to the output's size it would show nothing but blur.
    if (halbhoehe < 2 * fl.pixelWinkel())
        throw amRand();
    if (optimieren) {
        // One output pixel at the centre covers the angle of one photo pixel at the centre; the rounded
        // size's ratio is then fitted once more.
        const double rBreite = 2 * halbhoehe * groesse.cw / groesse.ch;
        const double n = rBreite / PaniniAbszisse(d, fl.pixelWinkel());
        groesse.ch = rundeGerade(static_cast<double>(groesse.ch) / groesse.cw * n);
        groesse.cw = rundeGerade(n);
        pruefeLeinwand(groesse);
        halbhoehe = groessteHalbhoehe(abdeckung, tabelle, static_cast<double>(groesse.cw) / groesse.ch);
    }
    if (!(halbhoehe > 0))
        throw nichts();
    const double halbBreite = halbhoehe * groesse.cw / groesse.ch;

    HorizontLeinwand l;
    l.breite = groesse.cw;
    l.hoehe = groesse.ch;
    l.v = refitBildwinkel(halbBreite, d);
    l.oben = 0;
    l.unten = groesse.ch;
    l.neigungGrad = beta / Bogen;
    return l;
}
