/*
 * Cuts the straightened photo's strip out of a work image that has been turned a quarter turn, and
 * stands it upright again. CropHorizonImage uses the lens model and the Panini formula to find
 * where the photo's top and bottom rows landed. It copies that column range, stretches it to the
 * wanted ratio, turns it clockwise with RotateClockwise and saves it as JPEG or TIFF. The work
 * image and then the strip are released as soon as each is no longer needed, so that two large
 * images are never held longer than required.
 */
#include "imaging/HorizontFertigung.h"

#include "app/Fehler.h"
#include "geometry/Ausgabegeometrie.h"
#include "geometry/Objektiv.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"

#include <QColorSpace>
#include <QDir>

#include <cmath>
#include <cstring>

namespace {

QString anzeige(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

} // namespace

// Width and height swap, and the dots-per-metre values swap with them. For a 3 × 2 source the
// target is 2 × 3, and target(0, 0) takes the source's bottom-left pixel.
QImage RotateClockwise(const QImage& bild)
{
    if (bild.isNull())
        return bild;
    // Pixels are moved whole (any depth of 8 bits and more), so nothing is resampled or converted.
    const QImage quelle = bild.depth() < 8 ? bild.convertToFormat(QImage::Format_ARGB32) : bild;
    const int sw = quelle.width();
    const int sh = quelle.height();
    const int bytes = quelle.depth() / 8;
    QImage ziel(sh, sw, quelle.format());
    // A null target means Qt could not allocate the turned image.
    if (ziel.isNull())
        throw VorlanFehler(QStringLiteral("Zu wenig Speicher zum Drehen eines Bildes von %1 × %2 Pixeln").arg(sw).arg(sh));
    ziel.setColorTable(quelle.colorTable());
    ziel.setDotsPerMeterX(quelle.dotsPerMeterY());
    ziel.setDotsPerMeterY(quelle.dotsPerMeterX());
    ziel.setColorSpace(quelle.colorSpace());
    // target(x, y) = source(y, sh - 1 - x): the source's top row becomes the target's right-hand column.
    for (int y = 0; y < sw; ++y) {
        uchar* zeile = ziel.scanLine(y);
        for (int x = 0; x < sh; ++x)
            std::memcpy(zeile + static_cast<size_t>(x) * bytes,
                        quelle.constScanLine(sh - 1 - x) + static_cast<size_t>(y) * bytes, bytes);
    }
    return ziel;
}

void CropHorizonImage(const IniDaten& daten, const QString& arbeitsPfad, const QString& ausgabe, int horizonOffset,
                      int breite, int hoehe, const std::function<void()>& vorDemDrehen)
{
    // Requires a landscape photo (breite > hoehe > 0), which also keeps the division by hoehe
    // below from being a division by zero.
    if (hoehe <= 0 || breite <= hoehe)
        throw VorlanFehler(QStringLiteral("Horizont begradigen braucht ein Querformat; „%1“ misst %2 × %3 Pixel.")
                               .arg(anzeige(ausgabe))
                               .arg(breite)
                               .arg(hoehe));

    const bool alsTiff = IstTiffEndung(ausgabe);
    if (!alsTiff && !IstJpegEndung(ausgabe))
        throw VorlanFehler(QStringLiteral("Das Ausgabeformat von „%1“ wird nicht unterstützt (nur JPEG und TIFF).")
                               .arg(anzeige(ausgabe)));

    // The edges: where the photo's top and bottom rows landed, by the lens model and the Panini formula.
    double yOben = 0;
    double yUnten = 0;
    double ebene = 0;
    try {
        const SensorSeiten sensor = EffectiveSensorSize(daten, breite, hoehe);
        const double f = Brennweite(daten);
        const double d = PaniniAbstand(Ini::zuGanzzahl(daten.profilWert(Ini::Profil::Stauchung)));
        const QString objektiv = daten.profilWert(Ini::Profil::Objektiv);

        // For a 6000 × 4000 photo, nh = 9000 and haelfte = 4500. With horizonOffset 2500, aOben =
        // 2000/9000 and aUnten = −2000/9000 of the long sensor side, signed distances from the
        // centre.
        const qint64 nh = static_cast<qint64>(breite) * breite / hoehe; // height of the taller canvas
        const qint64 haelfte = nh / 2;
        const double aOben = static_cast<double>(haelfte - horizonOffset) / static_cast<double>(nh) * sensor.lang;
        const double aUnten = static_cast<double>(haelfte - (static_cast<qint64>(horizonOffset) + hoehe))
                              / static_cast<double>(nh) * sensor.lang;
        const double thetaBreite = 2.0 * LensTheta(objektiv, f, sensor.kurz / 2.0);
        yOben = PaniniAbszisse(d, LensTheta(objektiv, f, aOben));
        yUnten = PaniniAbszisse(d, LensTheta(objektiv, f, aUnten));
        // Written as a negated test so that a NaN angle is refused too; only within (0, π) is
        // tan(θ/2) finite and positive.
        if (!(thetaBreite > 0.0 && thetaBreite < M_PI))
            throw VorlanFehler(QStringLiteral("Der Bildwinkel über die Breite (%1°) ist größer als 180°.")
                                   .arg(thetaBreite * 180.0 / M_PI, 0, 'f', 1));
        ebene = 2.0 * std::tan(thetaBreite / 2.0);
    } catch (const VorlanFehler& fehler) {
        throw VorlanFehler(QStringLiteral("„%1“ kann nicht zugeschnitten werden: %2").arg(anzeige(ausgabe), fehler.text()));
    }

    // The strip: the work image is turned, so the photo's rows are its columns.
    QImage arbeit = LadeBild(arbeitsPfad);
    const int w0 = arbeit.width();
    const int h0 = arbeit.height();
    const int cx = w0 / 2;
    // k turns a Panini abscissa into work-image columns: ebene spans h0 pixels.
    const double k = h0 / ebene;
    // The top edge is truncated and the bottom edge rounded, and each moves one column inward, so
    // the strip's border columns are left out.
    const double x1d = (cx - std::trunc(yOben * k)) + 1.0;
    const double x2d = (cx - static_cast<double>(rundeGerade(yUnten * k))) - 1.0;
    // Besides an empty or inverted range, this refuses a width above a million columns, which
    // keeps the int casts below in range.
    if (!(x2d > x1d) || x2d - x1d > 1e6)
        throw VorlanFehler(QStringLiteral("Der Streifen des Fotos „%1“ ist leer (Spalten %2 bis %3); "
                                          "die Einstellungen passen nicht zu diesem Bild.")
                               .arg(anzeige(ausgabe))
                               .arg(x1d, 0, 'f', 0)
                               .arg(x2d, 0, 'f', 0));
    const int x1 = static_cast<int>(x1d);
    const int x2 = static_cast<int>(x2d);
    // Columns outside the work image come out empty (zero), so the geometry stays as computed.
    QImage streifen = arbeit.copy(x1, 0, x2 - x1, h0);
    arbeit = QImage(); // a 24-megapixel photo gives a work image of several hundred megabytes
    if (vorDemDrehen)
        vorDemDrehen();

    // The ratio: the strip's height becomes the output's width; one side grows, nothing is cut.
    int w = x2 - x1;
    int h = h0;
    const QString modus = daten.profilWert(Ini::Profil::Groessenmodus);
    double verhaeltnis = 0.0;
    // Mode 0 keeps the photo's own ratio, mode 2 takes the profile's percentage, and any other
    // mode keeps the strip as cut. Example: a 3000 × 6000 strip at ratio 1.5 gets w = 4000, so
    // after the turn the output is 6000 × 4000.
    if (modus == Ini::Groessenmodi.at(0))
        verhaeltnis = static_cast<double>(breite) / hoehe;
    else if (modus == Ini::Groessenmodi.at(2))
        verhaeltnis = Ini::zuGanzzahl(daten.profilWert(Ini::Profil::Seitenverhaeltnis)) / 100.0;
    if (verhaeltnis > 0.0) {
        if (verhaeltnis > static_cast<double>(h) / w)
            h = rundeGerade(w * verhaeltnis);
        else
            w = rundeGerade(h / verhaeltnis);
    }
    // Resampled only when the ratio changed a side.
    if (w != streifen.width() || h != streifen.height())
        streifen = streifen.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    const QImage fertig = RotateClockwise(streifen);
    streifen = QImage();
    if (alsTiff)
        SpeichereTiff(fertig, ausgabe, daten.zeile(Ini::TifKompression));
    else
        SpeichereJpeg(fertig, ausgabe, Ini::zuGanzzahl(daten.zeile(Ini::JpgQualitaet)));
}
