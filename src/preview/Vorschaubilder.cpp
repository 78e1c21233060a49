/*
 * Works out the reduced work copies of a photo for the preview, fits pictures into the square
 * view, turns them by orientation value and draws the reversible reference line. The JPEG size and
 * copy functions share one decoding denominator and one square-landscape rule, so the size
 * predicted in advance matches the copy decoded later; the TIFF pair shares TiffArbeitsgroesse the
 * same way.
 */
#include "preview/Vorschaubilder.h"

#include "geometry/Ausgabegeometrie.h"
#include "geometry/Orientierung.h"

#include "imaging/BildDatei.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace Vorschaubilder {

namespace {

// Division rounded up for positive values, the way scaled decoding sizes its output: 4001 over 8
// gives 501.
int aufgerundet(int wert, int nenner)
{
    return (wert + nenner - 1) / nenner;
}

// Stretches the whole picture onto exactly `groesse`, so the aspect changes when the sizes differ;
// the one extra column of the square-landscape rule relies on this.
QImage skaliert(const QImage& bild, const QSize& groesse)
{
    QImage ziel(groesse, QImage::Format_RGB32);
    ziel.fill(Qt::black);
    QPainter maler(&ziel);
    maler.setRenderHint(QPainter::SmoothPixmapTransform, true);
    maler.drawImage(QRect(QPoint(0, 0), groesse), bild);
    maler.end();
    return ziel;
}

} // namespace

int JpegNenner(int breite, int hoehe)
{
    // Example: 6000 x 4000 gives 6000 div 640 = 9, so k = 9 and the denominator is 8.
    const int k = std::max(breite / Kante, hoehe / Kante);
    if (k <= 1)
        return 1;
    if (k <= 3)
        return 2;
    if (k <= 7)
        return 4;
    return 8;
}

QSize JpegArbeitsgroesse(int breite, int hoehe)
{
    const int nenner = JpegNenner(breite, hoehe);
    // Example: 5122 x 5121 with denominator 8 gives 641 x 641, which is square for a landscape
    // photo, so the width becomes 642.
    QSize groesse(aufgerundet(breite, nenner), aufgerundet(hoehe, nenner));
    if (breite > hoehe && groesse.width() == groesse.height())
        groesse.rwidth() += 1;
    return groesse;
}

QImage JpegArbeitskopie(const QString& pfad, int breite, int hoehe)
{
    // The denominator is the same one JpegArbeitsgroesse uses, so the decoded size agrees with the
    // size computed without decoding.
    QImage bild = LiesJpeg(pfad, JpegNenner(breite, hoehe), true);
    // A photo wider than high must not look upright to the turning rule of the preview.
    if (breite > hoehe && bild.width() == bild.height())
        return skaliert(bild, QSize(bild.width() + 1, bild.height()));
    return bild;
}

QSize TiffArbeitsgroesse(int breite, int hoehe)
{
    const double fw = breite / double(Kante);
    const double fh = hoehe / double(Kante);
    const double f = fw >= fh ? fw : fh;
    // Example: 6000 x 4000 gives f = 9.375 and a work copy of 960 x 640.
    QSize groesse(rundeGerade(breite * 1.5 / f), rundeGerade(hoehe * 1.5 / f));
    if (breite > hoehe && groesse.width() == groesse.height())
        groesse.rwidth() += 1;
    return groesse;
}

QImage TiffArbeitskopie(const QImage& bild)
{
    return skaliert(bild, TiffArbeitsgroesse(bild.width(), bild.height()));
}

QRect Einpassung(int breite, int hoehe)
{
    return Einpassung(breite, hoehe, QSize(Kante, Kante));
}

QRect Einpassung(int breite, int hoehe, QSize ansicht)
{
    const double fw = breite / double(ansicht.width());
    const double fh = hoehe / double(ansicht.height());
    const double f = fw > fh ? fw : fh;
    const int nw = static_cast<int>(breite / f);
    const int nh = static_cast<int>(hoehe / f);
    // Example: 6000 x 4000 in 640 x 640 gives f = 9.375, a 640 x 426 picture, and the rectangle
    // starts at (0, 107).
    return QRect((ansicht.width() - nw) / 2, (ansicht.height() - nh) / 2, nw, nh);
}

QImage EingepasstesBild(const QImage& bild, const QColor& rand)
{
    return EingepasstesBild(bild, rand, QSize(Kante, Kante));
}

QImage EingepasstesBild(const QImage& bild, const QColor& rand, QSize ansicht)
{
    QImage ziel(ansicht.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    ziel.fill(rand);
    if (bild.isNull())
        return ziel;
    QPainter maler(&ziel);
    maler.setRenderHint(QPainter::SmoothPixmapTransform, true);
    maler.drawImage(Einpassung(bild.width(), bild.height(), ziel.size()), bild);
    maler.end();
    return ziel;
}

QImage Gedreht(const QImage& bild, int orientierung)
{
    if (orientierung != Exif::Kopfueber && !Exif::istVierteldrehung(orientierung))
        return bild;
    // Converted first so that every scanline can be read as 32-bit pixels.
    const QImage s = bild.convertToFormat(QImage::Format_RGB32);
    const int ws = s.width();
    const int hs = s.height();
    // A half turn keeps the size; a quarter turn swaps width and height.
    QImage t = orientierung == Exif::Kopfueber ? QImage(ws, hs, QImage::Format_RGB32) : QImage(hs, ws, QImage::Format_RGB32);
    const int wt = t.width();
    const int ht = t.height();
    for (int y = 0; y < ht; ++y) {
        auto* zeile = reinterpret_cast<QRgb*>(t.scanLine(y));
        for (int x = 0; x < wt; ++x) {
            int sx = 0;
            int sy = 0;
            // Each target pixel looks up its source: the quarter turn to the right reads source
            // row wt-1-x at column y; the default branch is the other quarter turn.
            switch (orientierung) {
            case Exif::Kopfueber: sx = wt - 1 - x; sy = ht - 1 - y; break;
            case Exif::ViertelRechts: sx = y; sy = wt - 1 - x; break;
            default: sx = ht - 1 - y; sy = x; break;
            }
            zeile[x] = reinterpret_cast<const QRgb*>(s.constScanLine(sy))[sx];
        }
    }
    return t;
}

void ZeichneInvertiert(QImage& bild, QPoint von, QPoint bis)
{
    if (bild.format() != QImage::Format_RGB32)
        bild = bild.convertToFormat(QImage::Format_RGB32);
    int x = von.x();
    int y = von.y();
    const int dx = std::abs(bis.x() - x);
    // Bresenham's line with a combined error term: dy is kept negative, sx and sy are the step
    // directions, and the loop stops on reaching `bis`, so that pixel is never touched.
    const int dy = -std::abs(bis.y() - y);
    const int sx = x < bis.x() ? 1 : -1;
    const int sy = y < bis.y() ? 1 : -1;
    int fehler = dx + dy;
    while (x != bis.x() || y != bis.y()) {
        // Points off the picture are skipped, but the walk goes on, so a line that leaves the
        // picture and comes back is still drawn where it is visible.
        if (x >= 0 && y >= 0 && x < bild.width() && y < bild.height()) {
            auto* punkt = reinterpret_cast<QRgb*>(bild.scanLine(y)) + x;
            *punkt = (*punkt ^ 0x00FFFFFFu) | 0xFF000000u;
        }
        const int doppelt = 2 * fehler;
        if (doppelt >= dy) {
            fehler += dy;
            x += sx;
        }
        if (doppelt <= dx) {
            fehler += dx;
            y += sy;
        }
    }
}

} // namespace Vorschaubilder
