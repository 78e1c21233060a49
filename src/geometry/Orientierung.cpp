#include "geometry/Orientierung.h"

#include <QTransform>

namespace {

// Exif value by (mirror, quarter turns clockwise): 2 mirrors, 4 = mirror then half turn (upside down),
// 5 = mirror then three quarters, 7 = mirror then one quarter.
constexpr int Ungespiegelt[4] = {1, 6, 3, 8};
constexpr int Gespiegelt[4] = {2, 7, 4, 5};

} // namespace

Orientierung Orientierung::ausExif(int wert)
{
    for (int v = 0; v < 4; ++v) {
        if (Ungespiegelt[v] == wert)
            return Orientierung(false, v);
        if (Gespiegelt[v] == wert)
            return Orientierung(true, v);
    }
    return {};
}

int Orientierung::exif() const
{
    return m_spiegel ? Gespiegelt[m_viertel] : Ungespiegelt[m_viertel];
}

QImage Orientierung::anwenden(const QImage& bild) const
{
    if (bild.isNull() || (!m_spiegel && m_viertel == 0))
        return bild;
    QImage ergebnis = m_spiegel ? bild.mirrored(true, false) : bild;
    if (m_viertel != 0)
        ergebnis = ergebnis.transformed(QTransform().rotate(90.0 * m_viertel));
    return ergebnis;
}

QPointF Orientierung::punkt(QPointF p, QSize gespeichert) const
{
    double x = p.x();
    double y = p.y();
    double w = gespeichert.width();
    double h = gespeichert.height();
    if (m_spiegel)
        x = w - x;
    for (int i = 0; i < m_viertel; ++i) {
        // A quarter turn clockwise: the left column becomes the top row.
        const double nx = h - y;
        const double ny = x;
        x = nx;
        y = ny;
        std::swap(w, h);
    }
    return {x, y};
}
