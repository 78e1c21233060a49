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

template <int ART, int N>
int Lauf(const unsigned char* bild, size_t zeilenProben, int quellHoehe, const int* innenLinks,
         const int* innenRechts, const float* sx, const float* sy, int breite, void* aus, int* rest)
{
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::RebindToUnsigned<decltype(d)> du;
    using VF = hn::Vec<decltype(d)>;
    const int L = static_cast<int>(hn::Lanes(d));
    const auto* pixel = reinterpret_cast<const int32_t*>(bild);
    const int32_t schritt = static_cast<int32_t>(zeilenProben / 4);
    auto* ziel = static_cast<uint32_t*>(aus);
    HWY_ALIGN uint32_t ergebnis[HWY_MAX_BYTES / sizeof(float)];
    HWY_ALIGN int32_t drin[HWY_MAX_BYTES / sizeof(float)];
    const auto maskeFF = hn::Set(di, 0xFF);
    const VF null = hn::Zero(d);
    const VF max = hn::Set(d, 255.0f);
    const VF halb = hn::Set(d, 0.5f);
    const VF vorlauf = hn::Set(d, static_cast<float>(N / 2 - 1));
    const VF taps = hn::Set(d, static_cast<float>(N));
    const VF hoehe = hn::Set(d, static_cast<float>(quellHoehe));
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
        VF wx[N], wy[N];
        Gewichte<ART>(d, hn::Sub(vx, fx), wx);
        Gewichte<ART>(d, hn::Sub(vy, fy), wy);
        const auto kx0 = hn::ConvertTo(di, hn::IfThenElseZero(innen, kx0f));
        auto basis = hn::IfThenElseZero(hn::RebindMask(di, innen), hn::Add(hn::Mul(ky0, hn::Set(di, schritt)), kx0));
        VF r = null, g = null, b = null;
        for (int ky = 0; ky < N; ++ky) {
            VF hr = null, hg = null, hb = null;
            for (int kx = 0; kx < N; ++kx) {
                const auto p = hn::GatherIndex(di, pixel, hn::Add(basis, hn::Set(di, kx)));
                hr = hn::MulAdd(wx[kx], hn::ConvertTo(d, hn::And(p, maskeFF)), hr);
                hg = hn::MulAdd(wx[kx], hn::ConvertTo(d, hn::And(hn::ShiftRight<8>(p), maskeFF)), hg);
                hb = hn::MulAdd(wx[kx], hn::ConvertTo(d, hn::And(hn::ShiftRight<16>(p), maskeFF)), hb);
            }
            r = hn::MulAdd(wy[ky], hr, r);
            g = hn::MulAdd(wy[ky], hg, g);
            b = hn::MulAdd(wy[ky], hb, b);
            basis = hn::Add(basis, hn::Set(di, schritt));
        }
        auto runde = [&](VF v) { return hn::ConvertTo(di, hn::Add(hn::Min(hn::Max(v, null), max), halb)); };
        auto rgba = hn::Or(hn::Or(runde(r), hn::ShiftLeft<8>(runde(g))),
                           hn::Or(hn::ShiftLeft<16>(runde(b)), hn::Set(di, static_cast<int32_t>(0xFF000000u))));
        if (hn::AllTrue(d, innen)) {
            hn::StoreU(hn::BitCast(du, rgba), du, ziel + x);
            continue;
        }
        hn::Store(hn::BitCast(du, rgba), du, ergebnis);
        hn::Store(hn::VecFromMask(di, hn::RebindMask(di, innen)), di, drin);
        for (int k = 0; k < L; ++k) {
            if (drin[k])
                ziel[x + k] = ergebnis[k];
            else
                rest[restAnzahl++] = x + k;
        }
    }
    for (; x < breite; ++x)
        rest[restAnzahl++] = x;
    return restAnzahl;
}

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

} // namespace HWY_NAMESPACE
} // namespace Remap
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Remap {

HWY_EXPORT(Schnell8);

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
