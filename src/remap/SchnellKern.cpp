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
void Lauf(const unsigned char* bild, size_t zeilenProben, const float* sx, const float* sy, const int* index,
          int anzahl, void* aus)
{
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype(d)> di;
    const hn::RebindToUnsigned<decltype(d)> du;
    using VF = hn::Vec<decltype(d)>;
    const size_t L = hn::Lanes(d);
    const auto* pixel = reinterpret_cast<const int32_t*>(bild);
    const int32_t schritt = static_cast<int32_t>(zeilenProben / 4);
    auto* ziel = static_cast<uint32_t*>(aus);
    HWY_ALIGN float restX[HWY_MAX_BYTES / sizeof(float)];
    HWY_ALIGN float restY[HWY_MAX_BYTES / sizeof(float)];
    HWY_ALIGN uint32_t ergebnis[HWY_MAX_BYTES / sizeof(float)];
    const auto maskeFF = hn::Set(di, 0xFF);
    const VF null = hn::Zero(d);
    const VF max = hn::Set(d, 255.0f);
    const VF halb = hn::Set(d, 0.5f);
    for (int i = 0; i < anzahl; i += static_cast<int>(L)) {
        const int hier = std::min<int>(static_cast<int>(L), anzahl - i);
        VF vx, vy;
        if (hier == static_cast<int>(L)) {
            vx = hn::LoadU(d, sx + i);
            vy = hn::LoadU(d, sy + i);
        } else {
            for (size_t k = 0; k < L; ++k) {
                const int j = i + std::min<int>(static_cast<int>(k), hier - 1);
                restX[k] = sx[j];
                restY[k] = sy[j];
            }
            vx = hn::Load(d, restX);
            vy = hn::Load(d, restY);
        }
        const VF fx = hn::Floor(vx), fy = hn::Floor(vy);
        VF wx[N], wy[N];
        Gewichte<ART>(d, hn::Sub(vx, fx), wx);
        Gewichte<ART>(d, hn::Sub(vy, fy), wy);
        const auto ix0 = hn::Sub(hn::ConvertTo(di, fx), hn::Set(di, N / 2 - 1));
        const auto iy0 = hn::Sub(hn::ConvertTo(di, fy), hn::Set(di, N / 2 - 1));
        auto basis = hn::Add(hn::Mul(iy0, hn::Set(di, schritt)), ix0);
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
        hn::Store(hn::BitCast(du, rgba), du, ergebnis);
        for (int k = 0; k < hier; ++k)
            ziel[index[i + k]] = ergebnis[k];
    }
}

void Schnell8(int art, const unsigned char* bild, size_t zeilenProben, const float* sx, const float* sy,
              const int* index, int anzahl, void* aus)
{
    switch (art) {
    case 0: Lauf<0, 4>(bild, zeilenProben, sx, sy, index, anzahl, aus); break;
    case 1: Lauf<1, 4>(bild, zeilenProben, sx, sy, index, anzahl, aus); break;
    case 2: Lauf<2, 6>(bild, zeilenProben, sx, sy, index, anzahl, aus); break;
    case 4: Lauf<4, 8>(bild, zeilenProben, sx, sy, index, anzahl, aus); break;
    case 5: Lauf<5, 2>(bild, zeilenProben, sx, sy, index, anzahl, aus); break;
    default: Lauf<6, 2>(bild, zeilenProben, sx, sy, index, anzahl, aus); break;
    }
}

} // namespace HWY_NAMESPACE
} // namespace Remap
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Remap {

HWY_EXPORT(Schnell8);

namespace {
void schnell8(int art, const unsigned char* bild, size_t zeilenProben, const float* sx, const float* sy,
              const int* index, int anzahl, void* aus)
{
    HWY_DYNAMIC_DISPATCH(Schnell8)(art, bild, zeilenProben, sx, sy, index, anzahl, aus);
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
