#pragma once
// The eight Exif orientations: how the stored pixels must be turned and mirrored to be shown upright.
// Each is a mirror across the vertical axis (or none) followed by 0 to 3 quarter turns clockwise, so
// orientations compose like the turns of a square.
#include <QImage>
#include <QPointF>
#include <QSize>

// The plain Exif values the program names where it looks at a tag's value itself.
namespace Exif {
constexpr int Aufrecht = 1;
constexpr int Kopfueber = 3;            // turned by 180 degrees
constexpr int ViertelRechts = 6;        // shown after a quarter turn clockwise
constexpr int ViertelLinks = 8;         // shown after a quarter turn anticlockwise
// The two values of a photo shown turned by 90 degrees without a mirror; the size rules go by these only.
constexpr bool istVierteldrehung(int wert) { return wert == ViertelRechts || wert == ViertelLinks; }
} // namespace Exif

class Orientierung {
public:
    constexpr Orientierung() = default;
    // Exif value 1..8; any other value (no tag, no ExifTool: 0) counts as 1, upright.
    static Orientierung ausExif(int wert);
    // Quarter turns clockwise, no mirror (a remap's roll: 270 degrees are three quarter turns).
    static constexpr Orientierung drehung(int viertel) { return Orientierung(false, viertel); }
    static constexpr Orientierung spiegelung() { return Orientierung(true, 0); }

    int exif() const;
    constexpr bool gespiegelt() const { return m_spiegel; }
    constexpr int viertel() const { return m_viertel; }
    // True when width and height trade places.
    constexpr bool quer() const { return m_viertel % 2 != 0; }

    // First `zuerst`, then this one.
    constexpr Orientierung nach(Orientierung zuerst) const
    {
        // A mirror reverses the sense of the turns that come before it.
        const int v = m_viertel + (m_spiegel ? -zuerst.m_viertel : zuerst.m_viertel);
        return Orientierung(m_spiegel != zuerst.m_spiegel, v);
    }
    constexpr Orientierung invers() const
    {
        return m_spiegel ? *this : Orientierung(false, -m_viertel);
    }
    constexpr bool operator==(const Orientierung& o) const = default;

    // Size of a stored picture once shown.
    QSize angezeigt(QSize gespeichert) const { return quer() ? gespeichert.transposed() : gespeichert; }
    // The picture as shown (pixels moved, nothing resampled).
    QImage anwenden(const QImage& bild) const;
    // Where a point of a stored picture (continuous pixel coordinates) lies in the picture as shown.
    QPointF punkt(QPointF p, QSize gespeichert) const;

private:
    constexpr Orientierung(bool spiegel, int viertel) : m_spiegel(spiegel), m_viertel(((viertel % 4) + 4) % 4) {}
    bool m_spiegel = false;
    int m_viertel = 0;
};
