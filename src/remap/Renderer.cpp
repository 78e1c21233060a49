/*
 * Resamples a photo into a remapped RGBA output and runs a whole file-to-file remap. Knotengitter
 * holds photo positions on a coarse node grid. Each node row is computed once under call_once, and
 * whole grids are shared through a small most-recently-used cache. Renderer interpolates per-pixel
 * positions from that grid, or computes them exactly, clips taps to per-row crop ranges and
 * filters with the chosen kernel into 8- or 16-bit samples. RemapDatei decodes the photo on a
 * reader thread while worker threads render 64-row bands into a ring of buffer slots, each waiting
 * through ZeilenStand for the rows it reads, and the calling thread writes the bands in order.
 */
#include "remap/Renderer.h"

#include "app/Fehler.h"
#include "imaging/Ablage.h"
#include "imaging/BildSchreiber.h"
#include "imaging/BildSonde.h"
#include "remap/Grenzen.h"
#include "remap/Kern.h"
#include "remap/SchnellKern.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace Remap {

namespace {

// Also the unit of the file pipeline below: each worker renders, and the writer writes, one band
// of this many rows at a time.
constexpr int BandZeilen = 64;  // output rows per band

// Picks the row accessor of the photo that matches the sample type T, so one template body serves
// 8- and 16-bit photos.
template <class T>
const T* zeile(const Quellbild& b, int y);
template <>
const uint8_t* zeile<uint8_t>(const Quellbild& b, int y) { return b.zeile8(y); }
template <>
const uint16_t* zeile<uint16_t>(const Quellbild& b, int y) { return b.zeile16(y); }

// Divides a filtered sum by teiler (weight sum times the 16-to-8-bit factor), clamps it to the
// range of U and rounds half up. For example, 300.0 with teiler 1 gives 255 for uint8_t, and
// 1000.4 gives 1000 for uint16_t.
template <class U>
inline U speicherWert(float v, float teiler)
{
    constexpr float max = static_cast<float>(std::numeric_limits<U>::max());
    v = v / teiler;
    v = v < 0 ? 0 : (v > max ? max : v);
    return static_cast<U>(v + 0.5f);
}

} // namespace

// Only allocates storage: positions are computed later, row by row, in bereite(). With breite 1000
// and raster 8 there are 999 / 8 + 4 = 128 columns, whose nodes stand at x = -8, 0, … 1008, so
// pixel 999 still has nodes at 984, 992, 1000 and 1008. Rows are counted the same way, and each
// node row gets its own once_flag.
Knotengitter::Knotengitter(const Abbildung& abbildung, int breite, int hoehe, int raster)
    : m_abbildung(abbildung), m_breite(breite), m_hoehe(hoehe), m_raster(raster),
      m_spalten((breite - 1) / raster + 4), // columns -1 .. (W - 1) / Raster + 2
      m_zeilen((hoehe - 1) / raster + 4)
{
    const size_t n = static_cast<size_t>(m_spalten) * m_zeilen;
    m_x.resize(n);
    m_y.resize(n);
    m_ok.resize(n);
    m_fertig = std::make_unique<std::once_flag[]>(m_zeilen);
}

// The cheap size checks come first, so the mapping itself is compared only when the sizes already
// match.
bool Knotengitter::gleich(const Abbildung& abbildung, int breite, int hoehe, int raster) const
{
    return breite == m_breite && hoehe == m_hoehe && raster == m_raster && abbildung == m_abbildung;
}

namespace {

// The cache of geteilt() and its creation counter; every access holds gitterSperre.
std::mutex gitterSperre;
std::vector<std::shared_ptr<const Knotengitter>> gitterVorrat; // the most recently used last
int gitterGemacht = 0;

} // namespace

// The cache works as least recently used. A hit is moved to the back and returned. A miss builds a
// new grid, drops the front entry once Behalten grids are held, and appends the new one. A dropped
// grid stays alive for as long as some Renderer still holds its shared_ptr. Building under the
// lock is quick, because the constructor computes no positions.
std::shared_ptr<const Knotengitter> Knotengitter::geteilt(const Abbildung& abbildung, int breite, int hoehe, int raster)
{
    // A few: two jobs may remap two sizes (landscape and portrait) side by side. A 24-megapixel output's grid
    // holds about 6.5 MB.
    constexpr size_t Behalten = 4;
    const std::lock_guard<std::mutex> halten(gitterSperre);
    for (auto it = gitterVorrat.begin(); it != gitterVorrat.end(); ++it)
        if ((*it)->gleich(abbildung, breite, hoehe, raster)) {
            std::shared_ptr<const Knotengitter> gitter = *it;
            gitterVorrat.erase(it);
            gitterVorrat.push_back(gitter);
            return gitter;
        }
    auto gitter = std::make_shared<const Knotengitter>(abbildung, breite, hoehe, raster);
    if (gitterVorrat.size() >= Behalten)
        gitterVorrat.erase(gitterVorrat.begin());
    gitterVorrat.push_back(gitter);
    ++gitterGemacht;
    return gitter;
}

int Knotengitter::gemacht()
{
    const std::lock_guard<std::mutex> halten(gitterSperre);
    return gitterGemacht;
}

// Node i of row j stands at output pixel ((i - 1) * raster, (j - 1) * raster). The position arrays
// are mutable so that a const grid can fill them. call_once both serialises the first evaluation
// and makes its writes visible to every later caller of bereite(j).
void Knotengitter::bereite(int j) const
{
    // Each node row is evaluated once, by whichever thread needs it first; neighbouring bands share theirs.
    std::call_once(m_fertig[j], [&] {
        const size_t basis = static_cast<size_t>(j) * m_spalten;
        for (int i = 0; i < m_spalten; ++i)
            m_ok[basis + i] = m_abbildung.quelle((i - 1) * m_raster, (j - 1) * m_raster, m_x[basis + i], m_y[basis + i]);
    });
}

// The output is 16-bit only for a 16-bit photo written as TIFF. m_maske is set by a crop or an
// image circle, and m_sinc by the two sinc interpolator kinds.
Renderer::Renderer(const Quellbild& bild, const RemapParameter& p, double quellMassstab, int breite, int hoehe,
                   bool exakt, int raster, const ZeilenStand* stand, bool gitterTeilen)
    : m_bild(bild), m_stand(stand), m_abbildung(p, quellMassstab, breite, hoehe), m_breite(breite), m_hoehe(hoehe),
      m_art(p.interpolator), m_taps(KernTaps(p.interpolator)), m_exakt(exakt),
      m_sechzehnAus(bild.sechzehn && p.format == Dateiformat::Tiff), m_maske(p.beschnitten || p.bildkreis),
      m_sinc(p.interpolator == 3 || p.interpolator == 7)
{
    // The grid's error grows as the picture shrinks (the mapping bends more per pixel): small outputs
    // take a finer one.
    if (m_art == 6)
        m_exakt = true; // cheap enough, and a grid's last thousandth of a pixel would move picks
    // A step of 4, 8 or 16 is kept. Anything else becomes 8 when the longer output side is at
    // least 2000 pixels, else 4. For example, 1999 × 1000 gets 4.
    m_raster = raster == 4 || raster == 8 || raster == 16 ? raster : (std::max(breite, hoehe) >= 2000 ? 8 : 4);
    m_gewichte.resize(m_raster);
    m_gewichteSpalten.resize(4 * m_raster);
    for (int s = 0; s < m_raster; ++s) {
        const double t = static_cast<double>(s) / m_raster;
        // Lagrange weights of the nodes at -1, 0, 1 and 2 for a pixel at fraction t = s / raster
        // of its cell. At t = 0 they are 0, 1, 0, 0, so a pixel on a node takes that node's value.
        // At t = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625, which sum to 1.
        m_gewichte[s] = {-t * (t - 1) * (t - 2) / 6, (t + 1) * (t - 1) * (t - 2) / 2, -(t + 1) * t * (t - 2) / 2,
                         (t + 1) * t * (t - 1) / 6};
        // The float copy is laid out weight by weight: for each k, the raster values of that
        // weight for every sub-position, as the row interpolation reads them.
        for (int k = 0; k < 4; ++k)
            m_gewichteSpalten[k * m_raster + s] = static_cast<float>(m_gewichte[s][k]);
    }
    // The exact mode has no grid at all. A grid private to this renderer keeps it out of the
    // shared cache.
    if (!m_exakt)
        m_gitter = gitterTeilen ? Knotengitter::geteilt(m_abbildung, breite, hoehe, m_raster)
                                : std::make_shared<const Knotengitter>(m_abbildung, breite, hoehe, m_raster);
    const int W = bild.breite;
    const int H = bild.hoehe;
    // Without a crop every row is valid across its whole width, [0, W).
    m_links.assign(H, 0);
    m_rechts.assign(H, W);
    if (p.beschnitten) {
        // The crop margins are given for the job's photo size and are scaled to the photo held in
        // memory.
        const double s = quellMassstab;
        // For these lens kinds the crop is the circle inscribed in the crop rectangle; for the
        // others it is the rectangle itself.
        const bool kreis = p.objektiv == 2 || p.objektiv == 8 || p.objektiv == 20;
        const double L = p.links * s, R = p.rechts * s, T = p.oben * s, B = p.unten * s;
        for (int y = 0; y < H; ++y) {
            int lo = 0, hi = 0;
            if (kreis) {
                const double cx = (L + R) / 2, cy = (T + B) / 2;
                const double r = std::min(R - L, B - T) / 2;
                const double dy = y - cy;
                const double rest = r * r - dy * dy;
                if (rest > 0) {
                    const double halb = std::sqrt(rest);
                    // The span starts one pixel wider than the rounded chord and shrinks from both
                    // ends until the end pixels pass the exact test. Rounding in sqrt therefore
                    // can neither drop nor add a column. hi stays exclusive.
                    lo = static_cast<int>(std::floor(cx - halb)) - 1;
                    hi = static_cast<int>(std::ceil(cx + halb)) + 1;
                    auto innen = [&](int x) { return (x - cx) * (x - cx) + dy * dy <= r * r; };
                    while (lo < hi && !innen(lo))
                        ++lo;
                    while (hi > lo && !innen(hi - 1))
                        --hi;
                }
            } else if (y >= std::lround(T) && y < std::lround(B)) {
                lo = static_cast<int>(std::lround(L));
                hi = static_cast<int>(std::lround(R));
            }
            lo = std::max(lo, 0);
            hi = std::min(hi, W);
            // An empty or inverted range is stored as 0, 0, so that every later test simply fails.
            if (hi <= lo)
                lo = hi = 0;
            m_links[y] = lo;
            m_rechts[y] = hi;
        }
    }
    if (p.bildkreis) {
        // A circular fisheye's picture: the columns of each row inside its circle, pixel centres tested.
        const Bildkreis k = p.bildkreis->skaliert(quellMassstab);
        for (int y = 0; y < H; ++y) {
            const double dy = y - k.mitteY;
            const double rest = k.radius * k.radius - dy * dy;
            int lo = 0, hi = 0;
            if (rest >= 0) {
                const double halb = std::sqrt(rest);
                lo = static_cast<int>(std::floor(k.mitteX - halb)) - 1;
                hi = static_cast<int>(std::ceil(k.mitteX + halb)) + 1;
                auto innen = [&](int x) { return (x - k.mitteX) * (x - k.mitteX) + dy * dy <= k.radius * k.radius; };
                while (lo < hi && !innen(lo))
                    ++lo;
                while (hi > lo && !innen(hi - 1))
                    --hi;
            }
            // The circle is intersected with the crop range already stored, so a photo with both
            // keeps only the columns inside both.
            lo = std::max({lo, m_links[y], 0});
            hi = std::min({hi, m_rechts[y], W});
            if (hi <= lo)
                lo = hi = 0;
            m_links[y] = lo;
            m_rechts[y] = hi;
        }
    }
    m_innenLinks.assign(H, 0);
    m_innenRechts.assign(H, 0);
    // m_innenLinks[y] and m_innenRechts[y] hold the intersection of the ranges of the taps rows
    // from y down. Rows too close to the bottom for a full window keep 0, 0, so the all-inside
    // test is never passed there.
    for (int y = 0; y + m_taps <= H; ++y) {
        int lo = 0, hi = W;
        for (int k = 0; k < m_taps; ++k) {
            lo = std::max(lo, m_links[y + k]);
            hi = std::min(hi, m_rechts[y + k]);
        }
        m_innenLinks[y] = lo;
        // When the intersection is empty, rechts is raised to links. The range is then empty but
        // never inverted.
        m_innenRechts[y] = std::max(hi, lo);
    }
}

float Renderer::zeilenPositionen(int y, float* sx, float* sy, unsigned char* ok) const
{
    // the lowest photo row a tap may read; positions further down see nothing
    const float grenze = static_cast<float>(m_bild.hoehe + m_taps);
    // Tracks the deepest reachable source row of this output row; -1 when no pixel has one. The
    // decode wait uses it.
    float tiefste = -1.0f;
    const int W = m_breite;
    // Computes one pixel exactly. A failed mapping stores NaN and ok 0. The deepest row is updated
    // only from positions above grenze.
    auto genau = [&](int x) {
        double a, b;
        ok[x] = m_abbildung.quelle(x, y, a, b);
        if (!ok[x])
            a = b = std::numeric_limits<double>::quiet_NaN();
        // Rounds to the nearest pixel centre in double precision, so the float value stored next
        // is already whole.
        if (m_art == 6) {
            // nearest: chosen in double precision, as the float positions could tip a pixel at one half
            a = std::floor(a + 0.5);
            b = std::floor(b + 0.5);
        }
        sx[x] = static_cast<float>(a);
        sy[x] = static_cast<float>(b);
        if (ok[x] && sy[x] < grenze)
            tiefste = std::max(tiefste, sy[x]);
    };
    if (m_exakt) {
        for (int x = 0; x < W; ++x)
            genau(x);
        return tiefste;
    }
    // Nodes every Raster pixels, one more on each side, so that every pixel lies between the middle two of
    // four nodes each way: cubic (Lagrange) interpolation between them keeps within a few thousandths of
    // a pixel of the exact maths, where straight lines between nodes were off by a tenth.
    const int Raster = m_raster;
    const int nx = m_gitter->spalten();
    // Example with Raster 4 and y = 13: j = 3, node rows 3 to 6 stand at output rows 8, 12, 16 and
    // 20. The row lies between 12 and 16, and its weights are those of t = 1 / 4.
    const int j = y / Raster; // node rows j .. j + 3 stand at rows (j - 1) * Raster .. (j + 2) * Raster
    // All four node rows must be computed before they are read. Another thread may be filling the
    // same rows, and call_once makes this one wait for it.
    for (int r = 0; r < 4; ++r)
        m_gitter->bereite(j + r);
    // Per-thread scratch rows reused across calls. This keeps concurrent rendering free of shared
    // buffers and of allocation per row.
    thread_local std::vector<double> spalteX, spalteY;
    thread_local std::vector<unsigned char> spalteOk;
    spalteX.resize(nx);
    spalteY.resize(nx);
    spalteOk.resize(nx);
    const auto& wy = m_gewichte[y % Raster];
    // Blends the node rows from j onward with the vertical weights wy into one interpolated value
    // per node column. The result is false when some node involved has no position.
    const bool alleDa = KnotenSpalten(m_gitter->x(j), m_gitter->y(j), m_gitter->ok(j), static_cast<size_t>(nx), nx,
                                      wy.data(), spalteX.data(), spalteY.data(), spalteOk.data());
    // Interpolates along the row with the per-column weights, writing sx, sy and ok for all W
    // pixels. It returns the deepest position below grenze, as genau would. Pixels whose cell
    // touches a node without a position come back with ok set to 2.
    tiefste = KnotenZeile(spalteX.data(), spalteY.data(), spalteOk.data(), Raster, m_gewichteSpalten.data(), W,
                          grenze, sx, sy, ok);
    if (!alleDa) // cells next to a node without position are computed pixel by pixel
        for (unsigned char* p = ok; (p = static_cast<unsigned char*>(std::memchr(p, 2, ok + W - p))) != nullptr; ++p)
            genau(static_cast<int>(p - ok));
    return tiefste;
}

void Renderer::positionen(int y0, int y1, float* sx, float* sy, unsigned char* ok) const
{
    for (int y = y0; y < y1; ++y) {
        const size_t basis = static_cast<size_t>(y - y0) * m_breite;
        zeilenPositionen(y, sx + basis, sy + basis, ok + basis);
    }
}

// Gives positions for a single row. Every pixel without a position becomes NaN in both outputs,
// including grid pixels, whose positions genau never touched.
void Renderer::quellPositionen(int y, std::vector<float>& sx, std::vector<float>& sy) const
{
    sx.resize(m_breite);
    sy.resize(m_breite);
    std::vector<unsigned char> ok(m_breite);
    positionen(y, y + 1, sx.data(), sy.data(), ok.data());
    for (int x = 0; x < m_breite; ++x)
        if (!ok[x])
            sx[x] = sy[x] = std::numeric_limits<float>::quiet_NaN();
}

// T is the photo's sample type and U the output's. ziel holds rows y0 to y1 - 1 at zeilenBytes
// apart.
template <class T, class U>
void Renderer::rendereZeilen(int y0, int y1, unsigned char* ziel, size_t zeilenBytes) const
{
    const int W = m_breite;
    const int QW = m_bild.breite, QH = m_bild.hoehe;
    const int N = m_taps;
    // positions one row at a time, used while they are still in the cache
    thread_local std::vector<float> sx, sy;
    thread_local std::vector<unsigned char> ok;
    thread_local std::vector<int> rest;
    sx.resize(W);
    sy.resize(W);
    ok.resize(W);
    rest.resize(W);
    // Only rises while rendering, so each photo row is waited for at most once per call.
    int gelesen = 0; // photo rows known to be decoded

    // Turns 16-bit sums into 8-bit values: 65535 / 257 = 255.
    const float teiler = (sizeof(T) == 2 && sizeof(U) == 1) ? 257.0f : 1.0f;
    constexpr U voll = std::numeric_limits<U>::max();
    // a photo's own alpha is checked tap by tap, which the vector kernel does not
    const bool alpha = m_bild.alpha;
    // No vector kernel for the sinc kinds or for photos with alpha. Every pixel then goes through
    // the scalar loop below.
    const SchnellFunktion schnell = m_sinc || alpha ? nullptr : SchnellKernFuer(sizeof(T) == 2, sizeof(U) == 2);
    float wx[32], wy[32];
    for (int y = y0; y < y1; ++y) {
        U* aus = reinterpret_cast<U*>(ziel + static_cast<size_t>(y - y0) * zeilenBytes);
        const float unten = zeilenPositionen(y, sx.data(), sy.data(), ok.data());
        if (m_stand && gelesen < QH) {
            // the lowest photo row any tap of this row reads
            const int bis = std::min(QH, static_cast<int>(std::floor(unten)) + N / 2 + 1);
            if (bis > gelesen) {
                // A false answer ends rendering with an error; the file remap then reports the
                // decoder's own error where there is one.
                if (!m_stand->warte(bis))
                    throw VorlanFehler(QStringLiteral("Das Foto wurde nicht ganz gelesen."));
                gelesen = bis;
            }
        }
        int restAnzahl = W;
        if (schnell) {
            // The vector kernel renders what it can. It returns how many pixels it left over and
            // lists their columns in rest for the loop below. The inner ranges are passed only
            // when there is a crop.
            restAnzahl = schnell(m_art, m_bild.speicher.daten(), m_bild.zeilenProben(), QH,
                                 m_maske ? m_innenLinks.data() : nullptr,
                                 m_innenRechts.data(), sx.data(), sy.data(), W, aus, rest.data());
        } else {
            // Without the vector kernel every column is left for the scalar loop.
            for (int x = 0; x < W; ++x)
                rest[x] = x;
        }
        for (int r = 0; r < restAnzahl; ++r) {
            const int x = rest[r];
            U* px = aus + 4 * x;
            const float fx = sx[x], fy = sy[x];
            // A pixel without a position, or one more than N pixels outside the photo, gets no tap
            // and is left all zero, including alpha. The negated test also sends NaN positions
            // here.
            if (!ok[x] || !(fx > -N && fx < QW + N && fy > -N && fy < QH + N)) {
                px[0] = px[1] = px[2] = px[3] = 0;
                continue;
            }
            const float bx = std::floor(fx), by = std::floor(fy);
            // The first of N taps around the position. With N = 4 and fx = 10.3, kx0 = 9, so the
            // taps are columns 9 to 12.
            const int kx0 = static_cast<int>(bx) - N / 2 + 1;
            const int ky0 = static_cast<int>(by) - N / 2 + 1;
            // True only when the whole N × N window lies inside the photo and inside every crop
            // range of its rows. Only then may rows be read without per-tap checks.
            const bool alleInnen = ky0 >= 0 && ky0 + N <= QH && kx0 >= m_innenLinks[ky0] && kx0 + N <= m_innenRechts[ky0];
            // Fills N weights for the fractional offset along each axis.
            KernGewichte(m_art, fx - bx, wx);
            KernGewichte(m_art, fy - by, wy);
            float summe[3] = {0, 0, 0};
            float gewicht = 0;
            // The sinc kernels are not normalised; like nona they are used as they are only well inside an
            // uncropped photo, and renormalised everywhere else.
            const bool roh = alleInnen && (!m_sinc || (!m_maske && bx > N / 2 && bx < QW - N / 2 && by > N / 2 &&
                                                       by < QH - N / 2));
            // Taps outside the photo or its crop range are skipped, and so are taps whose alpha
            // Deckt rejects. Any skip clears alleGedeckt.
            if (alpha) {
                // The photo's mask works as a crop does: its transparent pixels are no taps, and the others'
                // weights are renormalised, as nona takes a photo's alpha.
                bool alleGedeckt = true;
                for (int ky = 0; ky < N; ++ky) {
                    const int qy = ky0 + ky;
                    if (qy < 0 || qy >= QH) {
                        alleGedeckt = false;
                        continue;
                    }
                    const int lo = m_links[qy], hi = m_rechts[qy];
                    const T* q = zeile<T>(m_bild, qy);
                    float h0 = 0, h1 = 0, h2 = 0, hw = 0;
                    for (int kx = 0; kx < N; ++kx) {
                        const int qx = kx0 + kx;
                        if (qx < lo || qx >= hi || !Deckt(q[4 * qx + 3])) {
                            alleGedeckt = false;
                            continue;
                        }
                        h0 += wx[kx] * q[4 * qx];
                        h1 += wx[kx] * q[4 * qx + 1];
                        h2 += wx[kx] * q[4 * qx + 2];
                        hw += wx[kx];
                    }
                    summe[0] += wy[ky] * h0;
                    summe[1] += wy[ky] * h1;
                    summe[2] += wy[ky] * h2;
                    gewicht += wy[ky] * hw;
                }
                // With every tap present and a normalised kernel the weight sum is taken as 1.
                // Otherwise the sum of the weights actually used divides below. When a fifth of
                // the weight or less falls on valid taps, the pixel stays transparent.
                if (alleGedeckt && !m_sinc) {
                    gewicht = 1;
                } else if (gewicht <= 0.2f) {
                    px[0] = px[1] = px[2] = px[3] = 0;
                    continue;
                }
            } else if (alleInnen) {
                // No bounds checks here: alleInnen guarantees that rows ky0 to ky0 + N - 1 and
                // columns kx0 to kx0 + N - 1 are all valid.
                for (int ky = 0; ky < N; ++ky) {
                    const T* q = zeile<T>(m_bild, ky0 + ky) + 4 * kx0;
                    float h0 = 0, h1 = 0, h2 = 0, hw = 0;
                    for (int kx = 0; kx < N; ++kx) {
                        h0 += wx[kx] * q[4 * kx];
                        h1 += wx[kx] * q[4 * kx + 1];
                        h2 += wx[kx] * q[4 * kx + 2];
                        hw += wx[kx];
                    }
                    summe[0] += wy[ky] * h0;
                    summe[1] += wy[ky] * h1;
                    summe[2] += wy[ky] * h2;
                    gewicht += wy[ky] * hw;
                }
                // When the weights are not taken raw (a sinc kernel near an edge or with a crop),
                // the sum of the actual weights divides, as at the edges.
                if (roh)
                    gewicht = 1;
            } else {
                // Edge case: rows outside the photo and columns outside each row's crop range are
                // dropped. The kept weights are then renormalised.
                for (int ky = 0; ky < N; ++ky) {
                    const int qy = ky0 + ky;
                    if (qy < 0 || qy >= QH)
                        continue;
                    const int lo = m_links[qy], hi = m_rechts[qy];
                    const T* q = zeile<T>(m_bild, qy);
                    float h0 = 0, h1 = 0, h2 = 0, hw = 0;
                    for (int kx = 0; kx < N; ++kx) {
                        const int qx = kx0 + kx;
                        if (qx < lo || qx >= hi)
                            continue;
                        h0 += wx[kx] * q[4 * qx];
                        h1 += wx[kx] * q[4 * qx + 1];
                        h2 += wx[kx] * q[4 * qx + 2];
                        hw += wx[kx];
                    }
                    summe[0] += wy[ky] * h0;
                    summe[1] += wy[ky] * h1;
                    summe[2] += wy[ky] * h2;
                    gewicht += wy[ky] * hw;
                }
                if (gewicht <= 0.2f) {
                    px[0] = px[1] = px[2] = px[3] = 0;
                    continue;
                }
            }
            // A single divisor both renormalises and converts 16 bits to 8. Alpha is full wherever
            // a value was written.
            const float t = teiler * gewicht;
            px[0] = speicherWert<U>(summe[0], t);
            px[1] = speicherWert<U>(summe[1], t);
            px[2] = speicherWert<U>(summe[2], t);
            px[3] = voll;
        }
    }
}

// Splits rows [y0, y1) into bands of BandZeilen rows, each written at its offset from y0. The
// instantiation is chosen by the photo's and the output's sample width: 16 in and 16 out, 16 in
// and 8 out, or 8 in and 8 out.
void Renderer::rendere(int y0, int y1, void* ziel, size_t zeilenBytes) const
{
    auto* z = static_cast<unsigned char*>(ziel);
    for (int a = y0; a < y1; a += BandZeilen) {
        const int e = std::min(y1, a + BandZeilen);
        unsigned char* band = z + static_cast<size_t>(a - y0) * zeilenBytes;
        if (m_bild.sechzehn) {
            if (m_sechzehnAus)
                rendereZeilen<uint16_t, uint16_t>(a, e, band, zeilenBytes);
            else
                rendereZeilen<uint16_t, uint8_t>(a, e, band, zeilenBytes);
        } else {
            rendereZeilen<uint8_t, uint8_t>(a, e, band, zeilenBytes);
        }
    }
}

// ---------------------------------------------------------------- file to file

namespace {

QString q(const std::string& t) { return QString::fromStdString(t); }

} // namespace

// The flow is: check sizes, start decoding, wait for the header, check the photo's size, build the
// renderer, then render bands on workers while the calling thread writes them in order, and
// finally place the finished file.
bool RemapDatei(const RemapParameter& p, const std::string& ausgabe, const RemapOptionen& optionen)
{
    // Both the photo and the output are checked against the pixel limit before the reader starts.
    const int threads = ThreadAnzahl(optionen.threads);
    // the job's own sizes, before anything is read or written
    PruefePixelzahl(p.eingabe, p.bildBreite, p.bildHoehe);
    PruefePixelzahl(p.eingabe, GeschriebeneBreite(p), GeschriebeneHoehe(p), true);

    // The photo is decoded by its own thread while the bands it already covers are rendered.
    Quellbild bild;
    ZeilenStand stand;
    std::mutex kopfMutex;
    std::condition_variable kopfSignal;
    bool kopfDa = false;
    std::exception_ptr lesefehler;
    // Runs the decoder. The header callback wakes the waiting thread as soon as the sizes are
    // known. Afterwards it always ends the row state and sets kopfDa, even when decoding throws,
    // so neither the header wait nor a waiting band can hang.
    auto lesen = [&] {
        try {
            LiesQuellbild(p.eingabe, bild, 1,
                          [&] {
                              std::lock_guard<std::mutex> sperre(kopfMutex);
                              kopfDa = true;
                              kopfSignal.notify_all();
                          },
                          // every code checked: damage is refused here, not averaged into the output
                          &stand, true);
        } catch (...) {
            lesefehler = std::current_exception();
        }
        stand.beende();
        std::lock_guard<std::mutex> sperre(kopfMutex);
        kopfDa = true;
        kopfSignal.notify_all();
    };
    std::thread leser;
    try {
        leser = std::thread(lesen);
    } catch (const std::system_error&) {
        // Decoding synchronously here still leaves kopfDa set and the row state ended, so the
        // steps below work unchanged.
        lesen(); // no thread to spare: the photo is read whole first
    }
    // Calls halteAn on the row state and joins the reader. It does nothing once the reader is
    // joined or was never started.
    auto leserEnde = [&] {
        if (leser.joinable()) {
            stand.halteAn();
            leser.join();
        }
    };
    // Runs leserEnde on every way out of the function, exceptions included. A joinable std::thread
    // must not be destroyed, and the reader refers to locals such as bild and stand.
    struct Aufraeumen {
        std::function<void()> f;
        ~Aufraeumen() { f(); }
    } aufraeumen{leserEnde};
    {
        std::unique_lock<std::mutex> sperre(kopfMutex);
        kopfSignal.wait(sperre, [&] { return kopfDa; });
    }
    // A width still 0 after the reader's signal means no header was read. The reader's own
    // exception is preferred over the generic message.
    if (bild.breite == 0) {
        leserEnde();
        if (lesefehler)
            std::rethrow_exception(lesefehler);
        throw VorlanFehler(QStringLiteral("Das Foto „%1“ lässt sich nicht lesen.").arg(q(p.eingabe)));
    }
    if (bild.breite != p.bildBreite || bild.hoehe != p.bildHoehe)
        throw VorlanFehler(QStringLiteral("Das Foto „%1“ ist %2 × %3 Pixel groß, das Skript nennt %4 × %5.")
                               .arg(q(p.eingabe))
                               .arg(bild.breite)
                               .arg(bild.hoehe)
                               .arg(p.bildBreite)
                               .arg(p.bildHoehe));
    // Scale 1.0 because the whole photo is in memory. Raster 0 takes the default step. The grid
    // comes from the shared cache.
    const Renderer renderer(bild, p, 1.0, GeschriebeneBreite(p), GeschriebeneHoehe(p), optionen.exakt, 0, &stand, true);

    // Written in a private folder beside the result and put there once complete, so a file already at `ausgabe`
    // is replaced only by a whole new one.
    Ablage ablage(QFile::decodeName(QByteArray::fromStdString(ausgabe)), Ablage::Modus::Ersetzen);
    Ausgabeformat format;
    format.jpeg = p.format == Dateiformat::Jpeg;
    format.jpegQualitaet = p.jpegQualitaet;
    format.kompression = p.kompression;
    std::unique_ptr<BildSchreiber> schreiber =
        SchreibeZeilenweise(QFile::encodeName(ablage.arbeitsDatei()).toStdString(), format, renderer.breite(),
                            renderer.hoehe(), renderer.sechzehn(), bild.grau, bild.icc);

    const int baender = (renderer.hoehe() + BandZeilen - 1) / BandZeilen;
    // Slots of the ring buffer: band b always uses slot b % plaetze. With 4 threads there are 10
    // slots, so up to 10 bands can be rendered ahead of the writer.
    const int plaetze = 2 * threads + 2;
    const size_t bandBytes = renderer.zeilenBytes() * BandZeilen;
    GrossPuffer puffer(bandBytes * plaetze);

    std::mutex mutex;
    std::condition_variable signal;
    std::vector<int> fertig(plaetze, -1); // band held by each slot once rendered
    int geschrieben = 0;                  // bands handed to the encoder
    int naechstes = 0;
    bool stopp = false;
    std::exception_ptr fehler;

    // Each worker takes the next band number under the lock, so numbers are handed out in order.
    // It then waits until the band's slot is free, meaning band - plaetze has been written. For
    // example, band 12 with 10 slots waits until geschrieben ≥ 3.
    auto arbeiter = [&] {
        for (;;) {
            int band;
            {
                std::unique_lock<std::mutex> sperre(mutex);
                if (stopp || naechstes >= baender)
                    return;
                band = naechstes++;
                signal.wait(sperre, [&] { return stopp || band < geschrieben + plaetze; });
                if (stopp)
                    return;
            }
            const int y0 = band * BandZeilen;
            const int y1 = std::min(renderer.hoehe(), y0 + BandZeilen);
            try {
                // Rendering runs outside the lock. Workers write to distinct slots, and the writer
                // reads a slot only after fertig names that band.
                renderer.rendere(y0, y1, puffer.daten() + (band % plaetze) * bandBytes, renderer.zeilenBytes());
            } catch (...) {
                // Only the first worker error is kept. stopp sends the other workers home and
                // wakes the writer.
                std::lock_guard<std::mutex> sperre(mutex);
                if (!fehler)
                    fehler = std::current_exception();
                stopp = true;
                signal.notify_all();
                return;
            }
            std::lock_guard<std::mutex> sperre(mutex);
            // Publishes the finished band in its slot. The writer waits for exactly this band
            // number.
            fertig[band % plaetze] = band;
            signal.notify_all();
        }
    };
    std::vector<std::thread> arbeiterListe;
    arbeiterListe.reserve(threads);
    // A failure to start a thread is tolerated. Threads already started take all bands between
    // them, because each one loops until none is left.
    try {
        for (int t = 0; t < threads; ++t)
            arbeiterListe.emplace_back(arbeiter);
    } catch (const std::system_error&) {
        // the system has no more threads to give: the ones started share the bands
    }
    // Stops and joins every worker. Bands still waiting for a slot return at once on stopp.
    auto anhalten = [&] {
        {
            std::lock_guard<std::mutex> sperre(mutex);
            stopp = true;
        }
        signal.notify_all();
        for (std::thread& t : arbeiterListe)
            t.join();
        arbeiterListe.clear();
    };

    bool abgebrochen = false;
    try {
        for (int band = 0; band < baender; ++band) {
            if (arbeiterListe.empty()) {
                // not even one worker could be started: the calling thread renders each band itself
                const int y0 = band * BandZeilen;
                try {
                    renderer.rendere(y0, std::min(renderer.hoehe(), y0 + BandZeilen),
                                     puffer.daten() + (band % plaetze) * bandBytes, renderer.zeilenBytes());
                } catch (...) {
                    fehler = std::current_exception();
                    break;
                }
            } else {
                std::unique_lock<std::mutex> sperre(mutex);
                // Bands are written strictly in order. A worker's error also ends the wait.
                signal.wait(sperre, [&] { return fertig[band % plaetze] == band || fehler; });
                if (fehler)
                    break;
            }
            const int y0 = band * BandZeilen;
            const int y1 = std::min(renderer.hoehe(), y0 + BandZeilen);
            schreiber->schreibe(puffer.daten() + (band % plaetze) * bandBytes, renderer.zeilenBytes(), y1 - y0);
            {
                std::lock_guard<std::mutex> sperre(mutex);
                // Advancing geschrieben frees the slot for the band plaetze further on; notify_all
                // wakes workers waiting for it.
                geschrieben = band + 1;
            }
            signal.notify_all();
            if (optionen.fortschritt)
                optionen.fortschritt(static_cast<double>(band + 1) / baender);
            // Cancelling is checked only between written bands. The function then returns false
            // without finishing the writer or placing the file.
            if (optionen.abbrechen && optionen.abbrechen->load()) {
                abgebrochen = true;
                break;
            }
        }
    } catch (...) {
        anhalten();
        throw;
    }
    anhalten();
    if (fehler) {
        // a worker that ran out of rows: the decoder's own error names the cause
        leserEnde();
        if (lesefehler)
            std::rethrow_exception(lesefehler);
        std::rethrow_exception(fehler);
    }
    if (abgebrochen)
        return false;
    // the rows below what the output shows are still read, so a damaged photo fails as before
    if (leser.joinable())
        leser.join();
    if (lesefehler)
        std::rethrow_exception(lesefehler);
    // The writer is finished and destroyed before the working file is put in place, so only a
    // complete file is placed.
    schreiber->beende();
    schreiber.reset();
    // An empty reason means the file was placed; any other text is the reason it could not be.
    if (const QString grund = ablage.legeAb(); !grund.isEmpty())
        throw VorlanFehler(QStringLiteral("Das Ergebnis lässt sich nicht unter „%1“ speichern: %2").arg(q(ausgabe), grund));
    return true;
}

} // namespace Remap
