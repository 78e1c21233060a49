#include "remap/Grenzen.h"

#include "app/Fehler.h"

#include <algorithm>
#include <thread>

namespace Remap {

void PruefeBildPixel(const std::string& foto, int64_t breite, int64_t hoehe, bool ergebnis)
{
    if (breite * hoehe <= MaxBildPixel)
        return;
    // the same words as the batch's check, which refuses a photo before it reaches the remapper
    const QString text = ergebnis ? QStringLiteral("Das Ergebnis für „%1“ wäre mit %2 × %3 Pixeln (%4 Megapixel) zu groß; "
                                                   "höchstens %5 Megapixel sind möglich.")
                                  : QStringLiteral("Das Foto „%1“ ist mit %2 × %3 Pixeln (%4 Megapixel) zu groß; entfischt "
                                                   "werden höchstens %5 Megapixel.");
    throw VorlanAblehnung(text.arg(QString::fromStdString(foto))
                              .arg(breite)
                              .arg(hoehe)
                              .arg(breite * hoehe / 1'000'000)
                              .arg(MaxBildPixel / 1'000'000));
}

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
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, MaxThreads);
}

} // namespace Remap
