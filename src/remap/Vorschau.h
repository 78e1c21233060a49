#pragma once
// The preview: a photo decoded once at a reduced scale and kept in memory; every change of the parameters
// re-renders a small output from it.
#include "imaging/Quellbild.h"
#include "remap/RemapParameter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Remap {

struct VorschauBild {
    int breite = 0;
    int hoehe = 0;
    std::vector<uint8_t> rgba; // rows back to back, alpha 0 where the photo is not seen
};

class Renderer;

class Vorschauquelle {
public:
    // Decodes `pfad` reduced by the largest of 1/2, 1/4, 1/8 that still leaves the long side at least
    // `langeSeite` pixels (JPEG: scaled decoding; TIFF: averaged). Throws VorlanFehler naming the photo.
    Vorschauquelle(const std::string& pfad, int langeSeite);

    int nenner() const { return m_nenner; }
    const Quellbild& bild() const { return m_bild; }

    // The job's output scaled to fit maxBreite x maxHoehe, spline or whatever p.interpolator says; p's photo
    // size is the full one (as in the job). Output is always 8-bit. threads: 0 one per core, at most
    // MaxThreads (more throw VorlanFehler); threads that cannot be started are done by the calling thread.
    VorschauBild rendere(RemapParameter p, int maxBreite, int maxHoehe, int threads = 0) const;

    // Columns [links, links + breite) and rows [oben, oben + hoehe) of the written output at full size, on
    // the grid the file remap uses for the whole output: from a photo decoded whole (nenner 1) the pixels are
    // those the batch writes there. The region is cut to the output; its corner is best a multiple of 8, where
    // the grid's nodes fall on the file remap's. Output is always 8-bit; threads as for rendere.
    VorschauBild rendereAusschnitt(RemapParameter p, int links, int oben, int breite, int hoehe,
                                   int threads = 0) const;

private:
    VorschauBild rendereMit(const Renderer& renderer, int threads) const;

    Quellbild m_bild;
    int m_nenner = 1;
};

} // namespace Remap
