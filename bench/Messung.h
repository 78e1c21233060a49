#pragma once
// Timing helpers shared by the benchmarks.
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace Messung {

inline double median(std::vector<double> werte)
{
    std::sort(werte.begin(), werte.end());
    const size_t n = werte.size();
    return n % 2 ? werte[n / 2] : (werte[n / 2 - 1] + werte[n / 2]) / 2;
}

// Seconds since the timer was started.
inline double sekunden(const QElapsedTimer& uhr) { return uhr.nsecsElapsed() / 1e9; }

// Seconds the work took.
inline double sekunden(const std::function<void()>& arbeit)
{
    QElapsedTimer uhr;
    uhr.start();
    arbeit();
    return sekunden(uhr);
}

} // namespace Messung
