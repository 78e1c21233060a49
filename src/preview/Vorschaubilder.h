#pragma once
// The picture work of the preview that needs no window: the reduced work copy of a photo,
// the view picture (640 x 640 at the smallest window), the turns by the orientation value and the inverted reference line.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace Vorschaubilder {

constexpr int Kante = 640; // the view picture is Kante x Kante

// Denominator of the scaled JPEG decoding for a W x H photo: k = max(W div 640, H div 640);
// 0..1 -> 1, 2..3 -> 2, 4..7 -> 4, from 8 -> 8.
int JpegNenner(int breite, int hoehe);

// Size of the work copy of a W x H JPEG photo: the scaled decoding (rounded up), and one column more
// when a photo wider than high decodes square.
QSize JpegArbeitsgroesse(int breite, int hoehe);

// Decodes the photo reduced (speed preferred) and applies the square-landscape rule.
// Throws VorlanFehler when the photo cannot be decoded.
QImage JpegArbeitskopie(const QString& pfad, int breite, int hoehe);

// Size of the work copy of a w x h TIFF photo: the longer side becomes 960 (round half to even),
// and a photo wider than high never comes out square.
QSize TiffArbeitsgroesse(int breite, int hoehe);

// The decoded TIFF picture scaled with smoothing to TiffArbeitsgroesse.
QImage TiffArbeitskopie(const QImage& bild);

// Where a w x h picture lies inside the 640 x 640 view picture: fitted (sizes cut toward zero), centred.
QRect Einpassung(int breite, int hoehe);

// A new 640 x 640 picture filled with `rand`, with `bild` drawn fitted and smoothed into it.
QImage EingepasstesBild(const QImage& bild, const QColor& rand);

// The same for a view of any size: where a w x h picture lies fitted and centred in `ansicht`, and the
// picture of that size with `bild` drawn there. For 640 x 640 both are the ones above.
QRect Einpassung(int breite, int hoehe, QSize ansicht);
QImage EingepasstesBild(const QImage& bild, const QColor& rand, QSize ansicht);

// The turn of an orientation value: 3 half turn, 6 quarter clockwise, 8 quarter counter-clockwise;
// other values give the picture unchanged.
QImage Gedreht(const QImage& bild, int orientierung);

// Replaces every pixel of the one-pixel line from `von` towards `bis` by its bitwise complement.
// The end point itself is not drawn, each pixel at most once, so drawing a line twice restores the
// picture. Pixels outside the picture are left out. Needs Format_RGB32.
void ZeichneInvertiert(QImage& bild, QPoint von, QPoint bis);

} // namespace Vorschaubilder
