/*
 * Times a preview of the photo that the remap script in the first argument names: over five rounds
 * it keeps the fastest decode for a 750-pixel preview, the fastest decode plus first 750 x 500
 * render, and the fastest of ten re-renders with stauchung 50 to 140.
 */
#include "remap/RemapParameter.h"
#include "remap/Remapper.h"
#include "remap/Vorschau.h"
#include "remap/BildIO.h"
#include <QElapsedTimer>
#include <fstream>
#include <sstream>
#include <cstdio>
int main(int argc, char** argv)
{
    std::ifstream d(argv[1]);
    std::stringstream s; s << d.rdbuf();
    Remap::RemapParameter p = Remap::LiesRemapSkript(s.str(), argv[1]);
    double bd = 1e9, bf = 1e9, br = 1e9;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t; t.start();
        Remap::Vorschauquelle q(p.eingabe, 750);
        bd = std::min(bd, t.nsecsElapsed() / 1e6);
        auto b = q.rendere(p, 750, 500);
        // t is not restarted, so this figure includes the decode above it.
        bf = std::min(bf, t.nsecsElapsed() / 1e6);
        for (int k = 0; k < 10; ++k) {
            p.stauchung = 50 + 10 * k;
            QElapsedTimer t2; t2.start();
            q.rendere(p, 750, 500, argc > 2 ? atoi(argv[2]) : 0);
            br = std::min(br, t2.nsecsElapsed() / 1e6);
        }
    }
    std::printf("best: decode %.1f ms, first %.1f ms, rerender %.2f ms\n", bd, bf, br);
}
