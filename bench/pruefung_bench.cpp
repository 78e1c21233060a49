// Cost of the whole-image check that guards every photo and every result, next to the remap itself:
// PruefeBilddaten on a large JPEG and TIFF against the bare nona run of the same JPEG.
//
//   pruefung_bench [repetitions=3] [width=6000] [height=4000]
#include "app/IniDaten.h"
#include "app/ProzessLaeufer.h"
#include "remap/Nona.h"
#include "remap/Entzerren.h"
#include "imaging/BildDatei.h"

#include "Einstellungszeilen.h"
#include "Messung.h"
#include "SynthetischesFisheye.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Messung::median;
using Messung::sekunden;

} // namespace

int main(int argc, char** argv)
{
    // Runs headless: offscreen is chosen only when QT_QPA_PLATFORM is unset or empty, so a
    // platform the caller set stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int wiederholungen = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int breite = argc > 2 ? atoi(argv[2]) : 6000;
    const int hoehe = argc > 3 ? atoi(argv[3]) : 4000;
    // nona is looked up on PATH; without it there is nothing to compare the checks against, so the
    // bench stops with exit code 1.
    const QString nona = QStandardPaths::findExecutable(QStringLiteral("nona"));
    if (nona.isEmpty()) {
        std::fprintf(stderr, "nona is needed\n");
        return 1;
    }

    QTemporaryDir ordner;
    const QString jpeg = ordner.filePath(QStringLiteral("fisheye.jpg"));
    const QString tiff = ordner.filePath(QStringLiteral("fisheye.tif"));
    SynthetischesFisheye::Kamera kamera;
    kamera.breite = breite;
    kamera.hoehe = hoehe;
    kamera.ueberabtastung = 1;
    // One rendered image is written both as a quality-92 JPEG and as an LZW TIFF, so both checks
    // read the same pixels.
    const QImage bild = SynthetischesFisheye::raum(kamera);
    if (!SynthetischesFisheye::speichere(bild, jpeg, 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(jpeg));
        return 1;
    }
    SchreibeTiff(bild, tiff, TiffKompression::Lzw);

    // The second setting gets a placeholder text, as no metadata tool runs in this bench.
    const IniDaten daten(Ini::standardInhalt(nona, QStringLiteral("<keiner>")));
    RemapAuftrag auftrag;
    auftrag.eingabe = jpeg;
    auftrag.quellFoto = jpeg;
    auftrag.breite = breite;
    auftrag.hoehe = hoehe;
    auftrag.orientierung = [] { return Orientierung::ausExif(1); };
    const QString skript = ordner.filePath(QStringLiteral("bare.pto"));
    // The script is written once, before the loop, and each run's nona reuses it.
    SchreibeRemapSkript(RemapSkriptZeilen(daten, auftrag), skript);
    const QString ausgabe = ordner.filePath(QStringLiteral("bare.jpg"));

    QProzessLaeufer laeufer;
    std::vector<double> tJpeg, tTiff, tNona, tErgebnis;
    for (int i = 0; i < wiederholungen; ++i) {
        tJpeg.push_back(sekunden([&] { PruefeBilddaten(jpeg); }));
        tTiff.push_back(sekunden([&] { PruefeBilddaten(tiff); }));
        // The previous run's result is removed first, so nona writes a fresh file and the last
        // check reads this run's output.
        QFile::remove(ausgabe);
        tNona.push_back(sekunden([&] { laeufer.fuehreAus(nona, NonaArgumente(ausgabe, skript)); }));
        tErgebnis.push_back(sekunden([&] { PruefeBilddaten(ausgabe); }));
        std::printf("run %d: check JPEG %.3f s, TIFF (LZW) %.3f s, nona %.3f s, check of nona's result %.3f s\n", i + 1,
                    tJpeg.back(), tTiff.back(), tNona.back(), tErgebnis.back());
    }
    // The JPEG check is also given as a percentage of nona's median; with the default three
    // repetitions each median is the middle run.
    const double n = median(tNona);
    std::printf("median for %.1f MP: check JPEG %.3f s (%.1f %% of nona), TIFF %.3f s, result %.3f s, nona %.3f s\n",
                breite * hoehe / 1e6, median(tJpeg), 100 * median(tJpeg) / n, median(tTiff), median(tErgebnis), n);
    return 0;
}
