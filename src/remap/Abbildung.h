#pragma once
// The inverse mapping of one job: output pixel -> position in the photo (output plane -> ray -> rotations ->
// lens model -> photo pixels), evaluated exactly. The Panini plane and the lens are the shared model's
// (geometry/Panini.h, geometry/Linse.h), the same the remap job computes its canvas with.
#include "geometry/Linse.h"
#include "remap/RemapParameter.h"

namespace Remap {

// The output height nona really writes: a Panini canvas taller than 160 degrees of view is cut to that.
int AusgabeHoehe(const RemapParameter& p);

class Abbildung {
public:
    // quellMassstab: the photo in memory is this fraction of the job's photo size (scaled decoding);
    // zielBreite/zielHoehe: size of the rendered output (the job's canvas, or smaller for a preview).
    Abbildung(const RemapParameter& p, double quellMassstab, int zielBreite, int zielHoehe);
    explicit Abbildung(const RemapParameter& p) : Abbildung(p, 1.0, p.breite, p.hoehe) {}

    // Position (sx, sy) in photo pixels (pixel centres at integers) seen by output pixel (i, j);
    // false where the projection has no ray or the lens does not see it.
    bool quelle(double i, double j, double& sx, double& sy) const;

    // The same mapping: every value it uses is equal (so quelle() gives the same positions, bit for bit).
    bool operator==(const Abbildung&) const = default;

private:
    int m_projektion;
    double m_zielSchritt;  // the job's output pixels per rendered pixel
    double m_ursprungX;    // canvas position (from its centre) of the rendered image's corner
    double m_ursprungY;
    double m_D;            // output plane distance (pixels)
    double m_paniniD;      // Panini distance parameter d
    LinseImFoto m_linse;   // ray -> photo pixels in memory
    bool m_drehen;
    double m_cy, m_sy, m_cp, m_sp, m_cr, m_sr;
};

} // namespace Remap
