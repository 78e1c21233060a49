#pragma once
// The built-in remapper: renders output rows from a photo in memory, and remaps file to file in row bands.
#include "imaging/Quellbild.h"
#include "remap/Abbildung.h"
#include "remap/RemapParameter.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Remap {

// The coarse grid of one mapping: the photo position of every node, Raster output pixels apart, one more on each
// side. Rows are evaluated on first use, by whichever thread needs one first. Thread-safe.
class Knotengitter {
public:
    Knotengitter(const Abbildung& abbildung, int breite, int hoehe, int raster);

    // The grid for this mapping, output size and step, shared by every remap in the process that asks for the
    // same (a sequence of frames from one camera with one profile computes it once, and then costs decoding,
    // resampling and encoding only). The last few grids are kept; a different mapping makes a new one.
    static std::shared_ptr<const Knotengitter> geteilt(const Abbildung& abbildung, int breite, int hoehe, int raster);
    // How many grids geteilt() has made so far (for tests and benches).
    static int gemacht();

    int spalten() const { return m_spalten; }
    void bereite(int j) const; // evaluates node row j (output row (j - 1) * raster) unless done
    const double* x(int j) const { return m_x.data() + static_cast<size_t>(j) * m_spalten; }
    const double* y(int j) const { return m_y.data() + static_cast<size_t>(j) * m_spalten; }
    const unsigned char* ok(int j) const { return m_ok.data() + static_cast<size_t>(j) * m_spalten; }

private:
    bool gleich(const Abbildung& abbildung, int breite, int hoehe, int raster) const;

    Abbildung m_abbildung;
    int m_breite, m_hoehe, m_raster;
    int m_spalten, m_zeilen;
    mutable std::vector<double> m_x, m_y;
    mutable std::vector<unsigned char> m_ok;
    std::unique_ptr<std::once_flag[]> m_fertig;
};

// Renders rows of one job's output from a photo in memory. Thread-safe: rows may be rendered concurrently.
class Renderer {
public:
    // quellMassstab: the photo in memory relative to the job's photo size; breite x hoehe: the rendered size.
    // exakt: evaluate the projection at every pixel instead of on the coarse grid; raster: the grid's step
    // (4, 8 or 16 pixels; otherwise 8, 4 for outputs under 2000 pixels).
    // stand: the photo is still being decoded; rendering waits for the rows it needs.
    // gitterTeilen: take the grid from Knotengitter::geteilt() (file remaps, whose mappings repeat in a
    // sequence); otherwise one of its own (the preview's change with every slider step).
    Renderer(const Quellbild& bild, const RemapParameter& p, double quellMassstab, int breite, int hoehe,
             bool exakt = false, int raster = 0, const ZeilenStand* stand = nullptr, bool gitterTeilen = false);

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
    std::shared_ptr<const Knotengitter> m_gitter; // none when exact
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

// Reads p.eingabe, remaps it and writes the result to `ausgabe`: made in a private folder beside it and put there
// once complete (Ablage), replacing a file already there as nona does. Returns false when cancelled. Throws VorlanFehler naming the photo, VorlanAblehnung
// for a photo or result above MaxBildPixel (before anything is decoded or written). Threads that cannot be
// started are done without: in the end the calling thread does all the work.
bool RemapDatei(const RemapParameter& p, const std::string& ausgabe, const RemapOptionen& optionen = {});

} // namespace Remap
