#pragma once
// The built-in remapper: renders output rows from a photo in memory, and remaps file to file in row bands.
#include "remap/Abbildung.h"
#include "remap/BildIO.h"
#include "remap/RemapParameter.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Remap {

// Renders rows of one job's output from a photo in memory. Thread-safe: rows may be rendered concurrently.
class Renderer {
public:
    // quellMassstab: the photo in memory relative to the script's size; breite x hoehe: the rendered size.
    // exakt: evaluate the projection at every pixel instead of on the coarse grid; raster: the grid's step
    // (4, 8 or 16 pixels; otherwise 8, 4 for outputs under 2000 pixels).
    // stand: the photo is still being decoded; rendering waits for the rows it needs.
    Renderer(const Quellbild& bild, const RemapParameter& p, double quellMassstab, int breite, int hoehe,
             bool exakt = false, int raster = 0, const ZeilenStand* stand = nullptr);

    int breite() const { return m_breite; }
    int hoehe() const { return m_hoehe; }
    // Output samples: 16 bits for a 16-bit photo written as TIFF, else 8.
    bool sechzehn() const { return m_sechzehnAus; }
    size_t zeilenBytes() const { return static_cast<size_t>(m_breite) * 4 * (m_sechzehnAus ? 2 : 1); }
    // Rows [y0, y1) as RGBA, alpha full where the photo is seen (inside its crop and, for a photo with alpha,
    // its mask), all zero elsewhere.
    void rendere(int y0, int y1, void* ziel, size_t zeilenBytes) const;
    // Source positions of one output row as the renderer uses them (grid or exact); NaN where there is none.
    void quellPositionen(int y, std::vector<float>& sx, std::vector<float>& sy) const;

private:
    template <class T, class U>
    void rendereZeilen(int y0, int y1, unsigned char* ziel, size_t zeilenBytes) const;
    void positionen(int y0, int y1, float* sx, float* sy, unsigned char* ok) const;
    void knotenZeile(int j) const; // evaluates the grid's node row j (output row (j - 1) * raster) once
    // One row's positions from the grid (or exactly); returns the largest sy of a tap inside the photo's
    // reach (-1 if none).
    float zeilenPositionen(int y, float* sx, float* sy, unsigned char* ok) const;

    const Quellbild& m_bild;
    const ZeilenStand* m_stand;
    Abbildung m_abbildung;
    int m_breite;
    int m_hoehe;
    int m_art;
    int m_taps;
    bool m_exakt;
    int m_raster;
    std::vector<std::array<double, 4>> m_gewichte; // cubic weights per position within a grid cell
    std::vector<float> m_gewichteSpalten;          // the same as four runs of m_raster values
    // The grid's nodes, row by row, each row evaluated on first use.
    int m_knotenSpalten = 0, m_knotenZeilen = 0;
    mutable std::vector<double> m_knotenX, m_knotenY;
    mutable std::vector<unsigned char> m_knotenOk;
    std::unique_ptr<std::once_flag[]> m_knotenFertig;
    bool m_sechzehnAus;
    bool m_maske;          // a crop: every tap is checked against it and weights are renormalised
    bool m_sinc;
    // Per photo row: the valid columns [links, rechts); rows outside the crop have an empty range.
    std::vector<int> m_links, m_rechts;
    // Per photo row y: the columns valid in all rows y .. y + taps - 1 (for the all-taps-inside test).
    std::vector<int> m_innenLinks, m_innenRechts;
};

struct RemapOptionen {
    int threads = 0;                              // 0: all cores; at most MaxThreads
    std::function<void(double)> fortschritt;      // 0..1, called from the calling thread
    const std::atomic<bool>* abbrechen = nullptr; // set to stop; RemapDatei then returns false
    bool exakt = false;                           // no coarse grid
};

// Reads p.eingabe, remaps it and writes the result to `ausgabe` (through a temporary name in the same folder,
// renamed once complete). Returns false when cancelled. Throws VorlanFehler naming the photo, VorlanAblehnung
// for a photo or result above MaxBildPixel (before anything is decoded or written). Threads that cannot be
// started are done without: in the end the calling thread does all the work.
bool RemapDatei(const RemapParameter& p, const std::string& ausgabe, const RemapOptionen& optionen = {});

} // namespace Remap
