/*
 * Gives each interpolator's taps per axis and their weights: a caller sizes its weight array with
 * KernTaps and fills it with KernGewichte for the fraction of a sample position. art must lie in
 * 0..7, and w must hold at least KernTaps(art) floats. Weight k belongs to the tap at floor(s) -
 * mitte + k.
 */
#pragma once
// The eight interpolators as separable kernels: N taps at floor(s) - N/2 + 1 ... floor(s) + N/2.
#include <cmath>

namespace Remap {

// Taps per axis for interpolator i0..i7 (nearest takes the nearer of two).
inline int KernTaps(int art)
{
    static constexpr int taps[8] = {4, 4, 6, 8, 8, 2, 2, 32};
    return taps[art];
}

// Weights of the N taps for the fraction dx = s - floor(s) in [0, 1).
inline void KernGewichte(int art, double dx, float* w)
{
    const int n = KernTaps(art);
    // For four taps mitte is 1, for two 0, and for eight 3.
    const int mitte = n / 2 - 1; // the tap at floor(s)
    switch (art) {
    // At dx = 0 the weights are 0, 1, 0, 0: innen(0) is 1 while aussen(1), innen(1) and aussen(2)
    // all come to 0, so a sample exactly on a pixel returns that pixel.
    case 0: { // Keys cubic, A = -0.75
        constexpr double A = -0.75;
        auto innen = [](double t) { return ((A + 2) * t - (A + 3)) * t * t + 1; };
        auto aussen = [](double t) { return ((A * t - 5 * A) * t + 8 * A) * t - 4 * A; };
        w[0] = static_cast<float>(aussen(1 + dx));
        w[1] = static_cast<float>(innen(dx));
        w[2] = static_cast<float>(innen(1 - dx));
        w[3] = static_cast<float>(aussen(2 - dx));
        return;
    }
    // The weights mirror like the cubic's: s0 weighs the two inner taps and s1 the outer ones,
    // using dx on the left side and 1 - dx on the right.
    case 1: { // spline16
        auto s0 = [](double t) { return ((t - 9.0 / 5) * t - 1.0 / 5) * t + 1; };
        auto s1 = [](double u) { return ((-1.0 / 3 * u + 4.0 / 5) * u - 7.0 / 15) * u; };
        w[0] = static_cast<float>(s1(dx));
        w[1] = static_cast<float>(s0(dx));
        w[2] = static_cast<float>(s0(1 - dx));
        w[3] = static_cast<float>(s1(1 - dx));
        return;
    }
    case 2: { // spline36
        auto s0 = [](double t) { return ((13.0 / 11 * t - 453.0 / 209) * t - 3.0 / 209) * t + 1; };
        auto s1 = [](double u) { return ((-6.0 / 11 * u + 270.0 / 209) * u - 156.0 / 209) * u; };
        auto s2 = [](double u) { return ((1.0 / 11 * u - 45.0 / 209) * u + 26.0 / 209) * u; };
        w[0] = static_cast<float>(s2(dx));
        w[1] = static_cast<float>(s1(dx));
        w[2] = static_cast<float>(s0(dx));
        w[3] = static_cast<float>(s0(1 - dx));
        w[4] = static_cast<float>(s1(1 - dx));
        w[5] = static_cast<float>(s2(1 - dx));
        return;
    }
    case 4: { // spline64
        auto s0 = [](double t) { return ((49.0 / 41 * t - 6387.0 / 2911) * t - 3.0 / 2911) * t + 1; };
        auto s1 = [](double u) { return ((-24.0 / 41 * u + 4032.0 / 2911) * u - 2328.0 / 2911) * u; };
        auto s2 = [](double u) { return ((6.0 / 41 * u - 1008.0 / 2911) * u + 582.0 / 2911) * u; };
        auto s3 = [](double u) { return ((-1.0 / 41 * u + 168.0 / 2911) * u - 97.0 / 2911) * u; };
        w[0] = static_cast<float>(s3(dx));
        w[1] = static_cast<float>(s2(dx));
        w[2] = static_cast<float>(s1(dx));
        w[3] = static_cast<float>(s0(dx));
        w[4] = static_cast<float>(s0(1 - dx));
        w[5] = static_cast<float>(s1(1 - dx));
        w[6] = static_cast<float>(s2(1 - dx));
        w[7] = static_cast<float>(s3(1 - dx));
        return;
    }
    // Linear: dx = 0.25 gives 0.75 and 0.25.
    case 5:
        w[0] = static_cast<float>(1 - dx);
        w[1] = static_cast<float>(dx);
        return;
    // Nearest: a dx below 0.5 takes the tap at floor(s), and from 0.5 on the next one.
    case 6:
        w[0] = dx < 0.5 ? 1.0f : 0.0f;
        w[1] = dx < 0.5 ? 0.0f : 1.0f;
        return;
    // Interpolators 3 and 7 end up here, with 8 and 32 taps. t is the distance from s to tap k, L
    // = n/2 is the window's half-width, and the weights need not sum to exactly 1.
    default: { // windowed sinc over n taps, not normalised
        const double L = n / 2;
        for (int k = 0; k < n; ++k) {
            const double t = std::abs(dx + mitte - k);
            // At the tap at floor(s) with dx = 0, sin(a)/a would be 0/0, so its limit of 1 is set
            // directly.
            if (t < 1e-12) {
                w[k] = 1;
                continue;
            }
            const double a = M_PI * t;
            w[k] = static_cast<float>(std::sin(a) / a * std::sin(a / L) / (a / L));
        }
        return;
    }
    }
}

} // namespace Remap
