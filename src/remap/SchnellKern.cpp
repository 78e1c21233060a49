// Compiled once per instruction set by Highway's foreach_target; the best one is picked at run time.
#include "remap/SchnellKern.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "remap/SchnellKern.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>


HWY_BEFORE_NAMESPACE();
namespace Remap {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Weights of the taps for the fractions dx (per lane), as in Kern.h.
template <int ART, class D, class V>
HWY_INLINE void Gewichte(D d, V dx, V* w)
{
    const V eins = hn::Set(d, 1.0f);
    const V ex = hn::Sub(eins, dx);
    auto poly3 = [&](V t, float a3, float a2, float a1, float a0) {
        return hn::MulAdd(hn::MulAdd(hn::MulAdd(hn::Set(d, a3), t, hn::Set(d, a2)), t, hn::Set(d, a1)), t,
                          hn::Set(d, a0));
    };
    if constexpr (ART == 0) {
        constexpr float A = -0.75f;
        // inner: (A+2)t^3 - (A+3)t^2 + 1; outer: A t^3 - 5A t^2 + 8A t - 4A
        w[0] = poly3(hn::Add(eins, dx), A, -5 * A, 8 * A, -4 * A);
        w[1] = poly3(dx, A + 2, -(A + 3), 0, 1);
        w[2] = poly3(ex, A + 2, -(A + 3), 0, 1);
        w[3] = poly3(hn::Add(eins, ex), A, -5 * A, 8 * A, -4 * A);
    } else if constexpr (ART == 1) {
        w[0] = poly3(dx, -1.0f / 3, 4.0f / 5, -7.0f / 15, 0);
        w[1] = poly3(dx, 1, -9.0f / 5, -1.0f / 5, 1);
        w[2] = poly3(ex, 1, -9.0f / 5, -1.0f / 5, 1);
        w[3] = poly3(ex, -1.0f / 3, 4.0f / 5, -7.0f / 15, 0);
    } else if constexpr (ART == 2) {
        w[0] = poly3(dx, 1.0f / 11, -45.0f / 209, 26.0f / 209, 0);
        w[1] = poly3(dx, -6.0f / 11, 270.0f / 209, -156.0f / 209, 0);
        w[2] = poly3(dx, 13.0f / 11, -453.0f / 209, -3.0f / 209, 1);
        w[3] = poly3(ex, 13.0f / 11, -453.0f / 209, -3.0f / 209, 1);
        w[4] = poly3(ex, -6.0f / 11, 270.0f / 209, -156.0f / 209, 0);
        w[5] = poly3(ex, 1.0f / 11, -45.0f / 209, 26.0f / 209, 0);
    } else if constexpr (ART == 4) {
        w[0] = poly3(dx, -1.0f / 41, 168.0f / 2911, -97.0f / 2911, 0);
        w[1] = poly3(dx, 6.0f / 41, -1008.0f / 2911, 582.0f / 2911, 0);
        w[2] = poly3(dx, -24.0f / 41, 4032.0f / 2911, -2328.0f / 2911, 0);
        w[3] = poly3(dx, 49.0f / 41, -6387.0f / 2911, -3.0f / 2911, 1);
        w[4] = poly3(ex, 49.0f / 41, -6387.0f / 2911, -3.0f / 2911, 1);
        w[5] = poly3(ex, -24.0f / 41, 4032.0f / 2911, -2328.0f / 2911, 0);
        w[6] = poly3(ex, 6.0f / 41, -1008.0f / 2911, 582.0f / 2911, 0);
        w[7] = poly3(ex, -1.0f / 41, 168.0f / 2911, -97.0f / 2911, 0);
    } else if constexpr (ART == 5) {
        w[0] = ex;
        w[1] = dx;
    } else { // nearest
        const auto links = hn::Lt(dx, hn::Set(d, 0.5f));
        w[0] = hn::IfThenElse(links, eins, hn::Zero(d));
        w[1] = hn::IfThenElse(links, hn::Zero(d), eins);
    }
}


#if HWY_TARGET == HWY_SCALAR
// One lane holds no pixel: every pixel goes to the caller's scalar path.
template <int ART, int N, bool GROSS>
int Lauf(const unsigned char*, size_t, int, const int*, const int*, const float*, const float*, int breite,
         void*, int* rest)
{
    for (int x = 0; x < breite; ++x)
        rest[x] = x;
    return breite;
}
#else
// The position of pixel i of Q after Kanalsummen: its index with the bits reversed.
template <int Q>
constexpr int BitUmkehr(int i)
{
    int r = 0;
    for (int q = 1; q < Q; q *= 2, i >>= 1)
        r = (r << 1) | (i & 1);
    return r;
}

// Sums each of Q = 2 x (blocks per vector) pixels' tap slots (4 channels each) down to its four channels, the
// Q pixels in one vector, pixel i at 64-bit place BitUmkehr(i). Pairs of pixels are summed together at every
// step, which takes fewer shuffles than summing them one by one.
template <int Q, class D>
HWY_INLINE hn::Vec<D> Kanalsummen(D d, hn::Vec<D>* v)
{
    constexpr int B = static_cast<int>(hn::MaxLanes(D())) / 8; // 128-bit blocks
    static_assert(Q == 2 * B);
    int n = Q;
    if constexpr (B >= 4) { // halves: [a.lo + a.hi, b.lo + b.hi]
        for (int i = 0; i < n / 2; ++i)
            v[i] = hn::Add(hn::ConcatLowerLower(d, v[2 * i + 1], v[2 * i]), hn::ConcatUpperUpper(d, v[2 * i + 1], v[2 * i]));
        n /= 2;
    }
    if constexpr (B >= 2) { // pairs of blocks, one pixel each, to single blocks, alternating
        for (int i = 0; i < n / 2; ++i) {
            const auto a = v[2 * i], b = v[2 * i + 1];
            v[i] = hn::Add(hn::OddEvenBlocks(hn::SwapAdjacentBlocks(b), a), hn::OddEvenBlocks(b, hn::SwapAdjacentBlocks(a)));
        }
        n /= 2;
    }
    // within each block the two 64-bit halves, of two vectors at once
    const hn::Repartition<uint64_t, D> d64;
    const auto a = hn::BitCast(d64, v[0]), b = hn::BitCast(d64, v[1]);
    return hn::Add(hn::BitCast(d, hn::InterleaveLower(d64, a, b)), hn::BitCast(d, hn::InterleaveUpper(d64, a, b)));
}

// Q14 weights of the N taps for L pixels (one lane each), summing to exactly 1: the rounding's remainder goes
// to the heaviest tap, so that flat areas keep their level.
template <int ART, int N, class D, class DI>
HWY_INLINE void FesteGewichte(D d, DI di, hn::Vec<D> bruch, hn::Vec<DI>* q)
{
    hn::Vec<D> w[N];
    Gewichte<ART>(d, bruch, w);
    auto summe = hn::Zero(di);
    for (int j = 0; j < N; ++j) {
        q[j] = hn::NearestInt(hn::Mul(w[j], hn::Set(d, 16384.0f)));
        summe = hn::Add(summe, q[j]);
    }
    const auto rest = hn::Sub(hn::Set(di, 16384), summe);
    const auto vorn = hn::RebindMask(di, hn::Lt(bruch, hn::Set(d, 0.5f)));
    q[N / 2 - 1] = hn::Add(q[N / 2 - 1], hn::IfThenElseZero(vorn, rest));
    q[N / 2] = hn::Add(q[N / 2], hn::IfThenZeroElse(vorn, rest));
}

// Output pixels are taken L at a time for their weights (one lane each), then one by one for the taps: the
// N x N taps are N rows of N neighbouring pixels, loaded whole (P2 pixels per 16-bit vector) instead of
// gathered sample by sample, summed down the rows first and across the columns last, all in 16-bit fixed
// point (samples x 128, weights x 16384, products rounded to 1/64 level down the rows and 1/32 across):
// twice the samples per instruction of floats.
// GROSS: the photo is 2^31 bytes or more, so offsets into it are taken in 64 bits (one multiplication per pixel
// more; smaller photos keep the 32-bit vector arithmetic).
template <int ART, int N, bool GROSS>
int Lauf(const unsigned char* bild, size_t zeilenProben, int quellHoehe, const int* innenLinks,
         const int* innenRechts, const float* sx, const float* sy, int breite, void* aus, int* rest)
{
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    using VF = hn::Vec<decltype(d)>;
    using VI = hn::Vec<decltype(di)>;
    constexpr int L = static_cast<int>(hn::MaxLanes(d));
    static_assert(L >= 4);
    static_assert(N <= 8);
    const hn::Repartition<int16_t, decltype(d)> d16;
    const hn::RebindToUnsigned<decltype(d16)> du16;
    const hn::Repartition<uint8_t, decltype(d16)> db;
    const hn::Rebind<uint8_t, decltype(d16)> d8h;
    using V16 = hn::Vec<decltype(d16)>;
    constexpr int P2 = L / 2;                   // pixels per 16-bit vector
    constexpr int C16 = (N + P2 - 1) / P2;      // 16-bit vectors per tap row
    static_assert(C16 * P2 <= 8);
    constexpr int Q = L / 2;                    // pixels whose channels are summed together
    auto* ziel = static_cast<uint32_t*>(aus);
    HWY_ALIGN int32_t gy[N][L];        // each row weight twice in one 32-bit lane: a 32-bit broadcast from
                                       // memory needs no shuffle unit
    HWY_ALIGN int16_t gx[L * 8];       // per pixel the eight column weights (zero past N)
    HWY_ALIGN int32_t ecke[L];         // per pixel the offset of its first tap; GROSS: its first tap row and
    HWY_ALIGN int32_t ersteSpalte[L];  // (in ecke) its first column's offset, joined in 64 bits
    HWY_ALIGN int32_t drin[L];
    HWY_ALIGN int16_t kanaele[4 * L];  // per pixel its four channels, x 32
    HWY_ALIGN uint8_t bytes[4 * L];
    // Per 16-bit vector c of a tap row, the byte indices that spread a pixel's column weights over its taps:
    // lane l (channel l % 4 of tap c * P2 + l / 4) takes weight c * P2 + l / 4 of the pixel's eight.
    V16 verteilung[C16];
    {
        HWY_ALIGN uint8_t t[4 * L];
        for (int c = 0; c < C16; ++c) {
            for (int l = 0; l < 2 * L; ++l) {
                const int j = c * P2 + l / 4;
                t[2 * l] = static_cast<uint8_t>(2 * j);
                t[2 * l + 1] = static_cast<uint8_t>(2 * j + 1);
            }
            verteilung[c] = hn::BitCast(d16, hn::Load(db, t));
        }
    }
    const VF null = hn::Zero(d);
    const VF vorlauf = hn::Set(d, static_cast<float>(N / 2 - 1));
    const VF taps = hn::Set(d, static_cast<float>(N));
    const VF hoehe = hn::Set(d, static_cast<float>(quellHoehe));
    const VF ganzeBreite = hn::Set(d, static_cast<float>(innenRechts[0]));
    const VI schritt = hn::Set(di, static_cast<int32_t>(GROSS ? 0 : zeilenProben));
    const VI unten16 = hn::Set(di, 0xFFFF);
    int restAnzahl = 0;
    // Groups of pixels [x, x + L); the last one overlaps the one before where the row's width is no multiple
    // of L, so that a row's end needs no scalar path: its pixels before `neu` are rendered again alike, but
    // not listed again.
    const int gruppen = breite < L ? 0 : (breite + L - 1) / L;
    for (int g = 0; g < gruppen; ++g) {
        const int neu = g * L;
        const int x = std::min(neu, breite - L);
        const VF vx = hn::LoadU(d, sx + x), vy = hn::LoadU(d, sy + x);
        const VF fx = hn::Floor(vx), fy = hn::Floor(vy);
        // first tap row and column; NaN positions fail every comparison
        const VF ky0f = hn::Sub(fy, vorlauf), kx0f = hn::Sub(fx, vorlauf);
        const auto zeilenDrin = hn::And(hn::Ge(ky0f, null), hn::Le(hn::Add(ky0f, taps), hoehe));
        const auto ky0 = hn::ConvertTo(di, hn::IfThenElseZero(zeilenDrin, ky0f));
        VF lo = null, hi = ganzeBreite;
        if (innenLinks) { // a crop: its columns row by row
            lo = hn::ConvertTo(d, hn::GatherIndex(di, innenLinks, ky0));
            hi = hn::ConvertTo(d, hn::GatherIndex(di, innenRechts, ky0));
        }
        const auto innen = hn::And(zeilenDrin, hn::And(hn::Ge(kx0f, lo), hn::Le(hn::Add(kx0f, taps), hi)));
        if (hn::AllFalse(d, innen)) {
            for (int k = 0; k < L; ++k)
                if (x + k >= neu)
                    rest[restAnzahl++] = x + k;
            continue;
        }
        {
            VI q[N];
            FesteGewichte<ART, N>(d, di, hn::Sub(vy, fy), q);
            for (int j = 0; j < N; ++j)
                hn::Store(hn::Or(hn::ShiftLeft<16>(q[j]), hn::And(q[j], unten16)), di, gy[j]);
        }
        {
            VI q[N];
            FesteGewichte<ART, N>(d, di, hn::Sub(vx, fx), q);
            // pairs of weights in one 32-bit lane, four lanes per pixel: its eight weights in a row
            VI paar[4];
            for (int m = 0; m < 4; ++m) {
                const VI a = 2 * m < N ? q[2 * m] : hn::Zero(di);
                const VI b = 2 * m + 1 < N ? q[2 * m + 1] : hn::Zero(di);
                paar[m] = hn::Or(hn::ShiftLeft<16>(b), hn::And(a, unten16));
            }
            hn::StoreInterleaved4(paar[0], paar[1], paar[2], paar[3], di, reinterpret_cast<int32_t*>(gx));
        }
        const VI kx0 = hn::ConvertTo(di, hn::IfThenElseZero(innen, kx0f));
        if constexpr (GROSS) {
            hn::Store(ky0, di, ecke);
            hn::Store(hn::ShiftLeft<2>(kx0), di, ersteSpalte);
        } else {
            hn::Store(hn::Add(hn::Mul(ky0, schritt), hn::ShiftLeft<2>(kx0)), di, ecke);
        }
        hn::Store(hn::VecFromMask(di, hn::RebindMask(di, innen)), di, drin);
        for (int k0 = 0; k0 < L; k0 += Q) {
            V16 summe[Q];
            for (int j = 0; j < Q; ++j) {
                const int k = k0 + j;
                summe[j] = hn::Zero(d16);
                if (!drin[k]) {
                    if (x + k >= neu)
                        rest[restAnzahl++] = x + k;
                    continue;
                }
                const unsigned char* q =
                    GROSS ? bild + static_cast<size_t>(ecke[k]) * zeilenProben + ersteSpalte[k] : bild + ecke[k];
                V16 fest[C16];
                for (int c = 0; c < C16; ++c)
                    fest[c] = hn::Zero(d16);
                for (int r = 0; r < N; ++r) {
                    const V16 w = hn::BitCast(d16, hn::Set(di, gy[r][k]));
                    for (int c = 0; c < C16; ++c) {
                        const V16 v =
                            hn::BitCast(d16, hn::ShiftLeft<7>(hn::PromoteTo(du16, hn::LoadU(d8h, q + c * 4 * P2))));
                        fest[c] = hn::Add(fest[c], hn::MulFixedPoint15(v, w));
                    }
                    q += zeilenProben;
                }
                const V16 spalten = hn::LoadDup128(d16, gx + 8 * k);
                for (int c = 0; c < C16; ++c)
                    summe[j] = hn::Add(summe[j], hn::MulFixedPoint15(fest[c], hn::TableLookupBytes(spalten, verteilung[c])));
            }
            hn::Store(Kanalsummen<Q>(d16, summe), d16, kanaele + 4 * k0);
        }
        // the L pixels' channels to bytes at once, rounded and clamped; alpha full
        const hn::Rebind<uint8_t, decltype(d16)> d8;
        for (int v = 0; v < 2; ++v) {
            const V16 wert = hn::ShiftRight<5>(hn::Add(hn::Load(d16, kanaele + v * 2 * L), hn::Set(d16, 16)));
            hn::Store(hn::DemoteTo(d8, wert), d8, bytes + v * 2 * L);
        }
        auto* pixel = reinterpret_cast<const uint32_t*>(bytes);
        for (int k = 0; k < L; ++k)
            if (drin[k])
                ziel[x + k] = pixel[(k & ~(Q - 1)) | BitUmkehr<Q>(k & (Q - 1))] | 0xFF000000u;
    }
    if (gruppen == 0)
        for (int x = 0; x < breite; ++x)
            rest[restAnzahl++] = x;
    return restAnzahl;
}
#endif

int Schnell8(int art, const unsigned char* bild, size_t zeilenProben, int quellHoehe, const int* innenLinks,
             const int* innenRechts, const float* sx, const float* sy, int breite, void* aus, int* rest)
{
#define VORLAN_LAUF(A, N)                                                                                      \
    (gross ? Lauf<A, N, true>(bild, zeilenProben, quellHoehe, innenLinks, innenRechts, sx, sy, breite, aus, rest)    \
           : Lauf<A, N, false>(bild, zeilenProben, quellHoehe, innenLinks, innenRechts, sx, sy, breite, aus, rest))
    const bool gross = static_cast<uint64_t>(zeilenProben) * static_cast<uint64_t>(quellHoehe) >= (uint64_t(1) << 31);
    switch (art) {
    case 0: return VORLAN_LAUF(0, 4);
    case 1: return VORLAN_LAUF(1, 4);
    case 2: return VORLAN_LAUF(2, 6);
    case 4: return VORLAN_LAUF(4, 8);
    case 5: return VORLAN_LAUF(5, 2);
    default: return VORLAN_LAUF(6, 2);
    }
#undef VORLAN_LAUF
}

// Positions of a row, cell by cell (R pixels between node columns). Each cell's positions are interpolated
// relative to its first node, in float, and added to that node's position split into two floats: as exact as
// the double interpolation, for a fraction of its cost.
template <int R>
float ZeilenZellen(const double* knotenX, const double* knotenY, const unsigned char* knotenOk, const float* gewichte,
                   int breite, float grenze, float* sx, float* sy, unsigned char* ok)
{
    const hn::CappedTag<float, R> d;
    const int L = static_cast<int>(hn::Lanes(d));
    const auto grenzeV = hn::Set(d, grenze);
    const auto keine = hn::Set(d, -1.0f);
    auto tiefsteV = keine;
    float tiefste = -1.0f;
    for (int zelle = 0; zelle * R < breite; ++zelle) {
        const int xa = zelle * R;
        const int i = zelle + 1; // node column at xa
        if (!(knotenOk[i - 1] & knotenOk[i] & knotenOk[i + 1] & knotenOk[i + 2])) {
            for (int s = 0; s < R && xa + s < breite; ++s)
                ok[xa + s] = 2;
            continue;
        }
        const double bx = knotenX[i], by = knotenY[i];
        const float hx = static_cast<float>(bx), lx = static_cast<float>(bx - hx);
        const float hy = static_cast<float>(by), ly = static_cast<float>(by - hy);
        const float dx0 = static_cast<float>(knotenX[i - 1] - bx), dx2 = static_cast<float>(knotenX[i + 1] - bx),
                    dx3 = static_cast<float>(knotenX[i + 2] - bx);
        const float dy0 = static_cast<float>(knotenY[i - 1] - by), dy2 = static_cast<float>(knotenY[i + 1] - by),
                    dy3 = static_cast<float>(knotenY[i + 2] - by);
        if (xa + R <= breite) {
            const auto x0 = hn::Set(d, dx0), x2 = hn::Set(d, dx2), x3 = hn::Set(d, dx3);
            const auto y0 = hn::Set(d, dy0), y2 = hn::Set(d, dy2), y3 = hn::Set(d, dy3);
            for (int s = 0; s < R; s += L) {
                const auto w0 = hn::LoadU(d, gewichte + s), w2 = hn::LoadU(d, gewichte + 2 * R + s),
                           w3 = hn::LoadU(d, gewichte + 3 * R + s);
                const auto ax = hn::MulAdd(w3, x3, hn::MulAdd(w2, x2, hn::Mul(w0, x0)));
                const auto ay = hn::MulAdd(w3, y3, hn::MulAdd(w2, y2, hn::Mul(w0, y0)));
                const auto px = hn::Add(hn::Set(d, hx), hn::Add(hn::Set(d, lx), ax));
                const auto py = hn::Add(hn::Set(d, hy), hn::Add(hn::Set(d, ly), ay));
                hn::StoreU(px, d, sx + xa + s);
                hn::StoreU(py, d, sy + xa + s);
                tiefsteV = hn::Max(tiefsteV, hn::IfThenElse(hn::Lt(py, grenzeV), py, keine));
            }
            std::memset(ok + xa, 1, R);
        } else {
            for (int s = 0; xa + s < breite; ++s) {
                const float* w = gewichte + s;
                sx[xa + s] = hx + (lx + (w[0] * dx0 + w[2 * R] * dx2 + w[3 * R] * dx3));
                sy[xa + s] = hy + (ly + (w[0] * dy0 + w[2 * R] * dy2 + w[3 * R] * dy3));
                if (sy[xa + s] < grenze)
                    tiefste = std::max(tiefste, sy[xa + s]);
                ok[xa + s] = 1;
            }
        }
    }
    return std::max(tiefste, hn::GetLane(hn::MaxOfLanes(d, tiefsteV)));
}

bool KnotenSpalten(const double* knotenX, const double* knotenY, const unsigned char* knotenOk, size_t abstand,
                   int spalten, const double* wy, double* x, double* y, unsigned char* ok)
{
    const hn::ScalableTag<double> d;
    const int L = static_cast<int>(hn::Lanes(d));
    const auto w0 = hn::Set(d, wy[0]), w1 = hn::Set(d, wy[1]), w2 = hn::Set(d, wy[2]), w3 = hn::Set(d, wy[3]);
    int i = 0;
    for (; i + L <= spalten; i += L) {
        const double* a = knotenX + i;
        const double* b = knotenY + i;
        hn::StoreU(hn::MulAdd(w3, hn::LoadU(d, a + 3 * abstand),
                              hn::MulAdd(w2, hn::LoadU(d, a + 2 * abstand),
                                         hn::MulAdd(w1, hn::LoadU(d, a + abstand), hn::Mul(w0, hn::LoadU(d, a))))),
                   d, x + i);
        hn::StoreU(hn::MulAdd(w3, hn::LoadU(d, b + 3 * abstand),
                              hn::MulAdd(w2, hn::LoadU(d, b + 2 * abstand),
                                         hn::MulAdd(w1, hn::LoadU(d, b + abstand), hn::Mul(w0, hn::LoadU(d, b))))),
                   d, y + i);
    }
    for (; i < spalten; ++i) {
        x[i] = wy[0] * knotenX[i] + wy[1] * knotenX[i + abstand] + wy[2] * knotenX[i + 2 * abstand] +
               wy[3] * knotenX[i + 3 * abstand];
        y[i] = wy[0] * knotenY[i] + wy[1] * knotenY[i + abstand] + wy[2] * knotenY[i + 2 * abstand] +
               wy[3] * knotenY[i + 3 * abstand];
    }
    unsigned char alle = 1;
    for (i = 0; i < spalten; ++i) {
        ok[i] = knotenOk[i] & knotenOk[i + abstand] & knotenOk[i + 2 * abstand] & knotenOk[i + 3 * abstand];
        alle &= ok[i];
    }
    return alle != 0;
}

float KnotenZeile(const double* knotenX, const double* knotenY, const unsigned char* knotenOk, int raster,
                  const float* gewichte, int breite, float grenze, float* sx, float* sy, unsigned char* ok)
{
    if (raster == 4)
        return ZeilenZellen<4>(knotenX, knotenY, knotenOk, gewichte, breite, grenze, sx, sy, ok);
    if (raster == 16)
        return ZeilenZellen<16>(knotenX, knotenY, knotenOk, gewichte, breite, grenze, sx, sy, ok);
    return ZeilenZellen<8>(knotenX, knotenY, knotenOk, gewichte, breite, grenze, sx, sy, ok);
}

} // namespace HWY_NAMESPACE
} // namespace Remap
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Remap {

HWY_EXPORT(Schnell8);
HWY_EXPORT(KnotenZeile);
HWY_EXPORT(KnotenSpalten);

bool KnotenSpalten(const double* knotenX, const double* knotenY, const unsigned char* knotenOk, size_t abstand,
                   int spalten, const double* wy, double* x, double* y, unsigned char* ok)
{
    return HWY_DYNAMIC_DISPATCH(KnotenSpalten)(knotenX, knotenY, knotenOk, abstand, spalten, wy, x, y, ok);
}

float KnotenZeile(const double* knotenX, const double* knotenY, const unsigned char* knotenOk, int raster,
                  const float* gewichte, int breite, float grenze, float* sx, float* sy, unsigned char* ok)
{
    return HWY_DYNAMIC_DISPATCH(KnotenZeile)(knotenX, knotenY, knotenOk, raster, gewichte, breite, grenze, sx, sy,
                                             ok);
}

namespace {
int schnell8(int art, const unsigned char* bild, size_t zeilenProben, int quellHoehe, const int* innenLinks,
             const int* innenRechts, const float* sx, const float* sy, int breite, void* aus, int* rest)
{
    return HWY_DYNAMIC_DISPATCH(Schnell8)(art, bild, zeilenProben, quellHoehe, innenLinks, innenRechts, sx, sy,
                                          breite, aus, rest);
}
} // namespace

SchnellFunktion SchnellKernFuer(bool quelle16, bool ziel16)
{
    if (quelle16 || ziel16)
        return nullptr;
    return schnell8;
}

} // namespace Remap
#endif
