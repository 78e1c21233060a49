/*
 * Checks a requested thread count against 0..MaxThreads and turns it into the count to run, where
 * 0 means one per reported core.
 */
#include "remap/Grenzen.h"

#include "app/Fehler.h"

#include <algorithm>
#include <thread>

namespace Remap {

void PruefeThreads(int threads)
{
    if (threads < 0 || threads > MaxThreads)
        throw VorlanFehler(QStringLiteral("%1 Threads sind nicht möglich; erlaubt sind 1 bis %2 (0: einer je Kern).")
                               .arg(threads)
                               .arg(MaxThreads));
}

int ThreadAnzahl(int threads)
{
    PruefeThreads(threads);
    if (threads > 0)
        return threads;
    // A reported core count of 0 still comes out as 1.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MaxThreads);
}

} // namespace Remap
