// Renders the fisheye photo the project ships (tests/data/beispiel_fisheye.jpg): a gridded room seen through
// the default profile's lens (7.5 mm full-frame fisheye on a (micro-) FourThirds sensor), 1200 x 900 pixels.
// Usage: beispielbild_bench [OUTPUT.jpg]  (default: the file in tests/data). Prints the time it took.
#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList argumente = QCoreApplication::arguments();
    const QString ziel = argumente.size() > 1 ? argumente.at(1) : TestUmgebung::testDaten(QStringLiteral("beispiel_fisheye.jpg"));

    QElapsedTimer uhr;
    uhr.start();
    SynthetischesFisheye::Kamera kamera;
    kamera.breite = 1200;
    kamera.hoehe = 900;
    kamera.nickGrad = -8; // a little downwards, so floor and ceiling lines bend differently
    kamera.gierGrad = 12;
    const QImage foto = SynthetischesFisheye::raum(kamera);
    const qint64 renderMs = uhr.restart();
    // Quality chosen so the file stays well under 300 KB.
    if (!SynthetischesFisheye::speichere(foto, ziel, 88)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ziel));
        return 1;
    }
    std::printf("%s: %d x %d, %lld bytes, render %lld ms, save %lld ms\n", qPrintable(ziel), foto.width(),
                foto.height(), static_cast<long long>(QFileInfo(ziel).size()), static_cast<long long>(renderMs),
                static_cast<long long>(uhr.elapsed()));
    return 0;
}
