#include "app/Wertebereiche.h"

#include "app/IniDaten.h"
#include "app/Bildgrenze.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The smallest circle whose rim a photo can show and a radius can be measured on (the circle search works no
// finer); the remap refuses a smaller one too.
constexpr double KleinsterKreisradius = 8;

const std::array<Wertebereich, 9>& tabelle()
{
    static const std::array<Wertebereich, 9> t = {{
        {QStringLiteral("die JPEG-Qualität"), QString(), 1, 100, false, true},
        {QStringLiteral("die Interpolation"), QString(), 0, 7, false, true},
        {QStringLiteral("die Stauchung"), QString(), 0, 150, false, true},
        {QStringLiteral("das Seitenverhältnis"), QStringLiteral("Prozent"), 50, 200, false, true},
        {QStringLiteral("die Brennweite"), QStringLiteral("mm"), 0, Ini::GroessteBrennweite, true, false},
        // 0.2: beyond 4 x 5 inch sheet film; 20: a sensor under 2.2 mm across. No camera lies outside, and a
        // photo's Exif that says otherwise describes pixels the photo no longer has.
        {QStringLiteral("den Cropfaktor"), QString(), 0.2, 20, false, false},
        {QStringLiteral("die Seiten des Sensors"), QStringLiteral("mm"), 0.5, 999, false, false},
        {QStringLiteral("den Bildwinkel des Bildkreises"), QStringLiteral("°"), 1, 360, false, false},
        // For any photo the program takes: the diagonal of the largest one is at most its pixel count.
        {QStringLiteral("den Radius des Bildkreises"), QStringLiteral("Pixel"), KleinsterKreisradius,
         double(MaxBildPixel), false, false},
    }};
    return t;
}

QString hochgestellt(int zahl)
{
    static const QString ziffern = QStringLiteral("⁰¹²³⁴⁵⁶⁷⁸⁹");
    QString text;
    for (const QChar c : QString::number(std::abs(zahl)))
        text += ziffern.at(c.digitValue());
    return zahl < 0 ? QStringLiteral("⁻") + text : text;
}

// Up to `stellen` significant digits, no trailing zeros, decimal comma; only for numbers that `stellen` digits
// show without a power of ten.
QString gekuerzt(double wert, int stellen)
{
    return wert == 0 ? QStringLiteral("0") : QString::number(wert, 'g', stellen).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

bool Wertebereich::enthaelt(double wert) const
{
    if (!std::isfinite(wert) || (ganzzahlig && wert != std::floor(wert)))
        return false;
    return (vonAusgenommen ? wert > von : wert >= von) && wert <= bis;
}

QString Wertebereich::alsText() const
{
    const QString ende = einheit.isEmpty() ? QString()
                         : einheit == QStringLiteral("°") ? einheit
                                                         : QLatin1Char(' ') + einheit;
    return (vonAusgenommen ? QStringLiteral("über ") : QString()) + KurzeZahl(von) + QStringLiteral(" bis ") +
           KurzeZahl(bis) + ende;
}

const Wertebereich& BereichFuer(Wertart art)
{
    return tabelle().at(static_cast<size_t>(art));
}

Wertebereich KreisBildwinkelBereichFuer(Linsenart projektion)
{
    Wertebereich bereich = BereichFuer(Wertart::KreisBildwinkel);
    bereich.bis = std::min(bereich.bis, std::floor(GroessterKreisBildwinkel(projektion)));
    return bereich;
}

QString KurzeZahl(double wert)
{
    if (std::isnan(wert))
        return QStringLiteral("keine Zahl");
    if (std::isinf(wert))
        return wert > 0 ? QStringLiteral("unendlich") : QStringLiteral("-unendlich");
    const double betrag = std::abs(wert);
    // Six digits reach a million from 999999.5 on: that one too with its power of ten.
    if (betrag == 0 || (betrag >= 1e-3 && betrag < 999999.5))
        return gekuerzt(wert, 6);
    int exponent = static_cast<int>(std::floor(std::log10(betrag)));
    double mantisse = wert / std::pow(10.0, exponent);
    if (std::abs(std::round(mantisse * 100) / 100) >= 10) {
        mantisse /= 10;
        ++exponent;
    }
    return gekuerzt(mantisse, 3) + QStringLiteral(" · 10") + hochgestellt(exponent);
}

QString BildkreisFehlerFuer(const Bildkreis& kreis, int breite, int hoehe)
{
    if (!std::isfinite(kreis.mitteX) || !std::isfinite(kreis.mitteY) || !std::isfinite(kreis.radius))
        return QStringLiteral("Mitte und Radius müssen Zahlen sein");
    const bool jedesFoto = breite <= 0 || hoehe <= 0;
    const QString mitte = QStringLiteral("%1; %2").arg(KurzeZahl(kreis.mitteX), KurzeZahl(kreis.mitteY));
    // Pixel centres at integers: a photo's pixels reach from -0.5 to W - 0.5.
    if (jedesFoto) {
        // The smallest photo that holds the centre.
        const double w = std::floor(kreis.mitteX + 0.5) + 1;
        const double h = std::floor(kreis.mitteY + 0.5) + 1;
        if (!(kreis.mitteX > -0.5 && kreis.mitteY > -0.5) || w * h > double(MaxBildPixel))
            return QStringLiteral("die Mitte (%1) liegt auf keinem Foto bis %2 Megapixel")
                .arg(mitte)
                .arg(MaxBildPixel / 1'000'000);
    } else if (!(kreis.mitteX > -0.5 && kreis.mitteX < breite - 0.5 && kreis.mitteY > -0.5 &&
                 kreis.mitteY < hoehe - 0.5)) {
        return QStringLiteral("die Mitte (%1) liegt nicht auf dem Foto von %2 × %3 Pixeln").arg(mitte).arg(breite).arg(hoehe);
    }
    Wertebereich radius = BereichFuer(Wertart::Bildkreisradius);
    if (!jedesFoto)
        radius.bis = std::hypot(double(breite), double(hoehe));
    if (!radius.enthaelt(kreis.radius))
        return QStringLiteral("der Radius %1 Pixel ist nicht möglich; erlaubt: %2 (%3)")
            .arg(KurzeZahl(kreis.radius), radius.alsText(),
                 jedesFoto ? QStringLiteral("bis zur Diagonale des größten Fotos")
                           : QStringLiteral("bis zur Diagonale des Fotos"));
    return {};
}

Bildkreis BildkreisAufFoto(const Bildkreis& kreis, int breite, int hoehe)
{
    if (breite <= 0 || hoehe <= 0)
        return kreis;
    const Wertebereich& radius = BereichFuer(Wertart::Bildkreisradius);
    return {std::clamp(kreis.mitteX, 0.0, breite - 1.0), std::clamp(kreis.mitteY, 0.0, hoehe - 1.0),
            std::clamp(kreis.radius, radius.von, std::max(radius.von, std::hypot(double(breite), double(hoehe))))};
}
