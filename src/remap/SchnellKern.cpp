// Compiled once per instruction set by Highway's foreach_target; the best one is picked at run time.
#include "remap/SchnellKern.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "remap/SchnellKern.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#ifndef VORLAN_TAPFORMEL
#define VORLAN_TAPFORMEL
namespace Remap {
// Tap j's weight as a cubic in u = a + b dx (the same polynomials as Gewichte), so that a vector holding
// several taps can compute their weights at once.
struct TapFormel {
    float a, b, c3, c2, c1, c0;
};
constexpr TapFormel Formel(int art, int j)
{
    constexpr float A = -0.75f;
    constexpr TapFormel keys[4] = {{1, 1, A, -5 * A, 8 * A, -4 * A}, {0, 1, A + 2, -(A + 3), 0, 1},
                                   {1, -1, A + 2, -(A + 3), 0, 1}, {2, -1, A, -5 * A, 8 * A, -4 * A}};
    constexpr TapFormel s16[4] = {{0, 1, -1.0f / 3, 4.0f / 5, -7.0f / 15, 0}, {0, 1, 1, -9.0f / 5, -1.0f / 5, 1},
                                  {1, -1, 1, -9.0f / 5, -1.0f / 5, 1}, {1, -1, -1.0f / 3, 4.0f / 5, -7.0f / 15, 0}};
    constexpr TapFormel s36[6] = {{0, 1, 1.0f / 11, -45.0f / 209, 26.0f / 209, 0},
                                  {0, 1, -6.0f / 11, 270.0f / 209, -156.0f / 209, 0},
                                  {0, 1, 13.0f / 11, -453.0f / 209, -3.0f / 209, 1},
                                  {1, -1, 13.0f / 11, -453.0f / 209, -3.0f / 209, 1},
                                  {1, -1, -6.0f / 11, 270.0f / 209, -156.0f / 209, 0},
                                  {1, -1, 1.0f / 11, -45.0f / 209, 26.0f / 209, 0}};
    constexpr TapFormel s64[8] = {{0, 1, -1.0f / 41, 168.0f / 2911, -97.0f / 2911, 0},
                                  {0, 1, 6.0f / 41, -1008.0f / 2911, 582.0f / 2911, 0},
                                  {0, 1, -24.0f / 41, 4032.0f / 2911, -2328.0f / 2911, 0},
                                  {0, 1, 49.0f / 41, -6387.0f / 2911, -3.0f / 2911, 1},
                                  {1, -1, 49.0f / 41, -6387.0f / 2911, -3.0f / 2911, 1},
                                  {1, -1, -24.0f / 41, 4032.0f / 2911, -2328.0f / 2911, 0},
                                  {1, -1, 6.0f / 41, -1008.0f / 2911, 582.0f / 2911, 0},
                                  {1, -1, -1.0f / 41, 168.0f / 2911, -97.0f / 2911, 0}};
    constexpr TapFormel linear[2] = {{1, -1, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0}};
    switch (art) {
    case 0: return j < 4 ? keys[j] : TapFormel{};
    case 1: return j < 4 ? s16[j] : TapFormel{};
    case 2: return j < 6 ? s36[j] : TapFormel{};
    case 4: return j < 8 ? s64[j] : TapFormel{};
    case 5: return j < 2 ? linear[j] : TapFormel{};
    default: return TapFormel{}; // nearest: chosen by a comparison
    }
}
} // namespace Remap
#endif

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
template <int ART, int N>
int Lauf(const unsigned char*, size_t, int, const int*, const int*, const float*, const float*, int breite,
         void*, int* rest)
{
    for (int x = 0; x < breite; ++x)
        rest[x] = x;
    return breite;
}
#else
// Sums the 128-bit blocks of v: one pixel's four channels.
template <class D>
HWY_INLINE hn::Vec<hn::Full128<float>> Bloecke(D d, hn::Vec<D> v)
{
    if constexpr (hn::MaxLanes(D()) <= 4) {
        (void)d;
        return v;
    } else {
        const hn::Half<D> dh;
        return Bloecke(dh, hn::Add(hn::LowerHalf(dh, v), hn::UpperHalf(dh, v)));
    }
}

// Output pixels are taken L at a time for their weights (one lane each), then one by one for the taps: the
// N x N taps are N rows of N neighbouring pixels, loaded whole (P pixels = L samples per vector) instead of
// gathered sample by sample, summed down the rows first and across the columns last.
template <int ART, int N>
int Lauf(const unsigned char* bild, size_t zeilenProben, int quellHoehe, const int* innenLinks,
         const int* innenRechts, const float* sx, const float* sy, int breite, void* aus, int* rest)
{
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::Rebind<uint8_t, decltype(d)> d8;
    using VF = hn::Vec<decltype(d)>;
    constexpr int L = static_cast<int>(hn::MaxLanes(d));
    static_assert(L >= 4);
    {
        // Down the tap rows in 16-bit fixed point (samples x 128, weights x 16384, products rounded to 1/64
        // level, weights summing to exactly 1), twice the samples per instruction of floats; across the
        // columns in float.
        const hn::Repartition<int16_t, decltype(d)> d16;
        const hn::RebindToUnsigned<decltype(d16)> du16;
        const hn::Rebind<uint8_t, decltype(d16)> d8h;
        const hn::Half<decltype(d16)> dh16;
        using V16 = hn::Vec<decltype(d16)>;
        constexpr int P = L / 4;                  // pixels per float vector
        constexpr int C16 = (N + 2 * P - 1) / (2 * P); // 16-bit vectors per tap row
        constexpr int C = 2 * C16;                // float vectors per tap row
        const hn::Full128<float> d4;
        auto* ziel = static_cast<uint32_t*>(aus);
        HWY_ALIGN float bruchX[L];
        HWY_ALIGN int32_t gy[N][L];
        HWY_ALIGN int32_t ecke[L];
        HWY_ALIGN int32_t drin[L];
        HWY_ALIGN float rgbx[4 * L];
        HWY_ALIGN uint8_t bytes[4 * L];
        // per vector c of a tap row: lane l holds tap c * P + l / 4, its weight formula lane by lane
        VF fa[C], fb[C], f3[C], f2[C], f1[C], f0[C], links[C], rechts[C];
        {
            HWY_ALIGN float t[8][L];
            for (int c = 0; c < C; ++c) {
                for (int l = 0; l < L; ++l) {
                    const int j = c * P + l / 4;
                    const TapFormel f = Formel(ART, j);
                    t[0][l] = f.a;
                    t[1][l] = f.b;
                    t[2][l] = f.c3;
                    t[3][l] = f.c2;
                    t[4][l] = f.c1;
                    t[5][l] = f.c0;
                    t[6][l] = j == 0 ? 1.0f : 0.0f; // nearest, dx < 1/2
                    t[7][l] = j == 1 ? 1.0f : 0.0f; // nearest, dx >= 1/2
                }
                fa[c] = hn::Load(d, t[0]);
                fb[c] = hn::Load(d, t[1]);
                f3[c] = hn::Load(d, t[2]);
                f2[c] = hn::Load(d, t[3]);
                f1[c] = hn::Load(d, t[4]);
                f0[c] = hn::Load(d, t[5]);
                links[c] = hn::Load(d, t[6]);
                rechts[c] = hn::Load(d, t[7]);
            }
        }
        const VF halb = hn::Set(d, 0.5f);
        const VF max = hn::Set(d, 255.0f);
        const VF festEins = hn::Set(d, 16384.0f);
        const VF festZurueck = hn::Set(d, 1.0f / 64);
        const VF null = hn::Zero(d);
        const VF vorlauf = hn::Set(d, static_cast<float>(N / 2 - 1));
        const VF taps = hn::Set(d, static_cast<float>(N));
        const VF hoehe = hn::Set(d, static_cast<float>(quellHoehe));
        const auto schritt = hn::Set(di, static_cast<int32_t>(zeilenProben));
        int restAnzahl = 0;
        int x = 0;
        for (; x + L <= breite; x += L) {
            const VF vx = hn::LoadU(d, sx + x), vy = hn::LoadU(d, sy + x);
            const VF fx = hn::Floor(vx), fy = hn::Floor(vy);
            // first tap row and column; NaN positions fail every comparison
            const VF ky0f = hn::Sub(fy, vorlauf), kx0f = hn::Sub(fx, vorlauf);
            const auto zeilenDrin = hn::And(hn::Ge(ky0f, null), hn::Le(hn::Add(ky0f, taps), hoehe));
            const auto ky0 = hn::ConvertTo(di, hn::IfThenElseZero(zeilenDrin, ky0f));
            const VF lo = hn::ConvertTo(d, hn::GatherIndex(di, innenLinks, ky0));
            const VF hi = hn::ConvertTo(d, hn::GatherIndex(di, innenRechts, ky0));
            const auto innen = hn::And(zeilenDrin, hn::And(hn::Ge(kx0f, lo), hn::Le(hn::Add(kx0f, taps), hi)));
            if (hn::AllFalse(d, innen)) {
                for (int k = 0; k < L; ++k)
                    rest[restAnzahl++] = x + k;
                continue;
            }
            VF wy[N];
            const VF dy = hn::Sub(vy, fy);
            Gewichte<ART>(d, dy, wy);
            {
                hn::Vec<decltype(di)> q[N];
                auto summe = hn::Zero(di);
                for (int j = 0; j < N; ++j) {
                    q[j] = hn::NearestInt(hn::Mul(wy[j], festEins));
                    summe = hn::Add(summe, q[j]);
                }
                // the rounding's remainder goes to the heaviest tap, so that flat areas keep their level
                const auto rest = hn::Sub(hn::Set(di, 16384), summe);
                const auto vorn = hn::RebindMask(di, hn::Lt(dy, halb));
                q[N / 2 - 1] = hn::Add(q[N / 2 - 1], hn::IfThenElseZero(vorn, rest));
                q[N / 2] = hn::Add(q[N / 2], hn::IfThenZeroElse(vorn, rest));
                for (int j = 0; j < N; ++j)
                    hn::Store(q[j], di, gy[j]);
            }
            hn::Store(hn::Sub(vx, fx), d, bruchX);
            const auto kx0 = hn::ConvertTo(di, hn::IfThenElseZero(innen, kx0f));
            hn::Store(hn::Add(hn::Mul(ky0, schritt), hn::ShiftLeft<2>(kx0)), di, ecke);
            hn::Store(hn::VecFromMask(di, hn::RebindMask(di, innen)), di, drin);
            for (int k = 0; k < L; ++k) {
                if (!drin[k]) {
                    rest[restAnzahl++] = x + k;
                    continue;
                }
                const unsigned char* q = bild + ecke[k];
                V16 fest[C16];
                for (int c = 0; c < C16; ++c)
                    fest[c] = hn::Zero(d16);
                for (int r = 0; r < N; ++r) {
                    const V16 w = hn::Set(d16, static_cast<int16_t>(gy[r][k]));
                    for (int c = 0; c < C16; ++c) {
                        const V16 v = hn::BitCast(d16, hn::ShiftLeft<7>(hn::PromoteTo(du16, hn::LoadU(d8h, q + c * 2 * L))));
                        fest[c] = hn::Add(fest[c], hn::MulFixedPoint15(v, w));
                    }
                    q += zeilenProben;
                }
                VF summe[C];
                for (int c = 0; c < C16; ++c) {
                    summe[2 * c] = hn::ConvertTo(d, hn::PromoteTo(di, hn::LowerHalf(dh16, fest[c])));
                    summe[2 * c + 1] = hn::ConvertTo(d, hn::PromoteTo(di, hn::UpperHalf(dh16, fest[c])));
                }
                const VF dx = hn::Set(d, bruchX[k]);
                VF gesamt = null;
                for (int c = 0; c < C; ++c) {
                    VF w;
                    if constexpr (ART == 6) {
                        w = hn::IfThenElse(hn::Lt(dx, halb), links[c], rechts[c]);
                    } else {
                        const VF u = hn::MulAdd(fb[c], dx, fa[c]);
                        w = hn::MulAdd(hn::MulAdd(hn::MulAdd(f3[c], u, f2[c]), u, f1[c]), u, f0[c]);
                    }
                    gesamt = hn::MulAdd(summe[c], w, gesamt);
                }
                hn::Store(Bloecke(d, gesamt), d4, rgbx + 4 * k);
            }
            // the L pixels' channels to bytes at once; alpha full
            for (int v = 0; v < 4; ++v) {
                const VF wert =
                    hn::Add(hn::Min(hn::Max(hn::Mul(hn::Load(d, rgbx + v * L), festZurueck), null), max), halb);
                hn::Store(hn::DemoteTo(d8, hn::ConvertTo(di, wert)), d8, bytes + v * L);
            }
            auto* pixel = reinterpret_cast<const uint32_t*>(bytes);
            for (int k = 0; k < L; ++k)
                if (drin[k])
                    ziel[x + k] = pixel[k] | 0xFF000000u;
        }
        for (; x < breite; ++x)
            rest[restAnzahl++] = x;
        return restAnzahl;
    }
}
#endif

int Schnell8(int art, const unsigned char* bild, size_t zeilenProben, int quellHoehe, const int* innenLinks,
             const int* innenRechts, const float* sx, const float* sy, int breite, void* aus, int* rest)
{
#define VORLAN_LAUF(A, N) Lauf<A, N>(bild, zeilenProben, quellHoehe, innenLinks, innenRechts, sx, sy, breite, aus, rest)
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

void KnotenZeile(const double* knotenX, const double* knotenY, const unsigned char* knotenOk, int raster,
                 const double* gewichte, int breite, float* sx, float* sy, unsigned char* ok)
{
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype(d)> df;
    const int L = static_cast<int>(hn::Lanes(d));
    for (int zelle = 0; zelle * raster < breite; ++zelle) {
        const int xa = zelle * raster;
        const int xe = std::min(xa + raster, breite);
        const int i = zelle + 1; // node column at xa
        if (!(knotenOk[i - 1] && knotenOk[i] && knotenOk[i + 1] && knotenOk[i + 2])) {
            std::memset(ok + xa, 2, static_cast<size_t>(xe - xa));
            continue;
        }
        int s = 0;
        if (xe - xa == raster && raster % L == 0) {
            const auto x0 = hn::Set(d, knotenX[i - 1]), x1 = hn::Set(d, knotenX[i]), x2 = hn::Set(d, knotenX[i + 1]),
                       x3 = hn::Set(d, knotenX[i + 2]);
            const auto y0 = hn::Set(d, knotenY[i - 1]), y1 = hn::Set(d, knotenY[i]), y2 = hn::Set(d, knotenY[i + 1]),
                       y3 = hn::Set(d, knotenY[i + 2]);
            for (; s < raster; s += L) {
                const auto w0 = hn::LoadU(d, gewichte + s), w1 = hn::LoadU(d, gewichte + raster + s),
                           w2 = hn::LoadU(d, gewichte + 2 * raster + s), w3 = hn::LoadU(d, gewichte + 3 * raster + s);
                const auto ax = hn::MulAdd(w3, x3, hn::MulAdd(w2, x2, hn::MulAdd(w1, x1, hn::Mul(w0, x0))));
                const auto ay = hn::MulAdd(w3, y3, hn::MulAdd(w2, y2, hn::MulAdd(w1, y1, hn::Mul(w0, y0))));
                hn::StoreU(hn::DemoteTo(df, ax), df, sx + xa + s);
                hn::StoreU(hn::DemoteTo(df, ay), df, sy + xa + s);
            }
        }
        for (; xa + s < xe; ++s) {
            const double* w = gewichte + s;
            sx[xa + s] = static_cast<float>(w[0] * knotenX[i - 1] + w[raster] * knotenX[i] +
                                            w[2 * raster] * knotenX[i + 1] + w[3 * raster] * knotenX[i + 2]);
            sy[xa + s] = static_cast<float>(w[0] * knotenY[i - 1] + w[raster] * knotenY[i] +
                                            w[2 * raster] * knotenY[i + 1] + w[3 * raster] * knotenY[i + 2]);
        }
        std::memset(ok + xa, 1, static_cast<size_t>(xe - xa));
    }
}

} // namespace HWY_NAMESPACE
} // namespace Remap
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Remap {

HWY_EXPORT(Schnell8);
HWY_EXPORT(KnotenZeile);

void KnotenZeile(const double* knotenX, const double* knotenY, const unsigned char* knotenOk, int raster,
                 const double* gewichte, int breite, float* sx, float* sy, unsigned char* ok)
{
    HWY_DYNAMIC_DISPATCH(KnotenZeile)(knotenX, knotenY, knotenOk, raster, gewichte, breite, sx, sy, ok);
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
