// Overhead of the program around the external tools for one large photo: RemapImage + CopyMetadata against
// the bare nona and exiftool commands on the same files.
//
//   remap_bench [repetitions=3] [width=6000] [height=4000]
#include "app/IniDaten.h"
#include "app/ProzessLaeufer.h"
#include "remap/Nona.h"
#include "remap/Entzerren.h"
#include "imaging/ExifTool.h"

#include "Einstellungszeilen.h"
#include "Messung.h"
#include "SynthetischesFisheye.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Messung::median;

// A run counts only if the process started, ended normally and returned 0; any other outcome makes
// the bare side abort the whole bench.
bool laufOk(const ProzessErgebnis& e) { return e.gestartet && e.normalBeendet && e.exitCode == 0; }

} // namespace

int main(int argc, char** argv)
{
    // Headless unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int wiederholungen = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int breite = argc > 2 ? atoi(argv[2]) : 6000;
    const int hoehe = argc > 3 ? atoi(argv[3]) : 4000;

    const QString nona = QStandardPaths::findExecutable(QStringLiteral("nona"));
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    // Both tools come from PATH; either one missing ends the bench, since each side runs both.
    if (nona.isEmpty() || exiftool.isEmpty()) {
        std::fprintf(stderr, "nona and exiftool are needed\n");
        return 1;
    }

    QTemporaryDir ordner;
    Arbeitsumgebung umgebung;
    // The program side's temporary folder lies inside the QTemporaryDir, which is removed with
    // everything in it when it goes out of scope.
    umgebung.tempVerzeichnis = ordner.path() + QStringLiteral("/");
    const QString eingabe = ordner.filePath(QStringLiteral("fisheye.jpg"));

    QElapsedTimer uhr;
    uhr.start();
    SynthetischesFisheye::Kamera kamera;
    kamera.breite = breite;
    kamera.hoehe = hoehe;
    kamera.ueberabtastung = 1;
    if (!SynthetischesFisheye::speichere(SynthetischesFisheye::raum(kamera), eingabe, 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(eingabe));
        return 1;
    }
    // The timer covers rendering and writing the photo; elapsed() is in milliseconds, hence the
    // division by 1000.
    std::printf("photo %d x %d (%.1f MP) rendered and written in %.1f s\n", breite, hoehe, breite * hoehe / 1e6,
                uhr.elapsed() / 1000.0);

    QProzessLaeufer laeufer;
    // Some metadata to copy.
    laeufer.fuehreAus(exiftool, {QStringLiteral("-overwrite_original"), QStringLiteral("-Make=Bench"),
                                 QStringLiteral("-Model=Fisheye 7.5"), QStringLiteral("-DateTimeOriginal=2024:05:01 12:00:00"),
                                 QStringLiteral("-Artist=Vorlan"), eingabe});

    // The same settings feed the script for the bare commands and RemapImage, so both sides use
    // the same nona and exiftool paths.
    const IniDaten daten(Ini::standardInhalt(nona, exiftool));
    RemapAuftrag auftrag;
    auftrag.eingabe = eingabe;
    auftrag.quellFoto = eingabe;
    auftrag.breite = breite;
    auftrag.hoehe = hoehe;
    auftrag.orientierung = [] { return Orientierung::ausExif(1); };

    // The bare commands get the very script and arguments the program uses.
    const QString skript = ordner.filePath(QStringLiteral("bare.pto"));
    SchreibeRemapSkript(RemapSkriptZeilen(daten, auftrag), skript);
    const QString ausgabeProgramm = ordner.filePath(QStringLiteral("programm.jpg"));
    const QString ausgabeBlank = ordner.filePath(QStringLiteral("blank.jpg"));
    // The output is set only after the script was written; the bare nona gets its own output path
    // through NonaArgumente instead.
    auftrag.ausgabe = ausgabeProgramm;

    std::vector<double> programm, blank, blankNona, blankExif;
    // Times RemapImage and CopyMetadata as one figure; their results are not checked, only the
    // bare side stops on failure.
    auto laufProgramm = [&] {
        QFile::remove(ausgabeProgramm);
        QElapsedTimer t;
        t.start();
        RemapImage(daten, umgebung, laeufer, auftrag);
        CopyMetadata(daten, laeufer, eingabe, ausgabeProgramm);
        programm.push_back(t.nsecsElapsed() / 1e9);
    };
    auto laufBlank = [&] {
        QFile::remove(ausgabeBlank);
        QElapsedTimer t;
        t.start();
        // The time taken right after nona splits the total, so the exiftool share is reported as
        // total minus nona.
        const auto n = laeufer.fuehreAus(nona, NonaArgumente(ausgabeBlank, skript));
        const double tNona = t.nsecsElapsed() / 1e9;
        // LiesBildAufbau reads the result nona has just written, so this must come after the nona
        // call.
        const auto e = laeufer.fuehreAus(exiftool, KopiereMetadatenArgumente(eingabe, ausgabeBlank, LiesBildAufbau(ausgabeBlank)));
        const double tGesamt = t.nsecsElapsed() / 1e9;
        // Removes the backup beside the output that exiftool may leave; this happens after the
        // timing and so is not counted.
        QFile::remove(ausgabeBlank + QStringLiteral("_original"));
        if (!laufOk(n) || !laufOk(e)) {
            std::fprintf(stderr, "bare command failed\n");
            std::exit(1);
        }
        // All three vectors grow together, one entry per run, so the indexes of a run match across
        // them.
        blank.push_back(tGesamt);
        blankNona.push_back(tNona);
        blankExif.push_back(tGesamt - tNona);
    };
    for (int i = 0; i < wiederholungen; ++i) {
        // alternate the order so a busy machine does not favour one side
        if (i % 2 == 0) {
            laufProgramm();
            laufBlank();
        } else {
            laufBlank();
            laufProgramm();
        }
        std::printf("run %d: RemapImage+CopyMetadata %.3f s, bare nona+exiftool %.3f s (nona %.3f s, exiftool %.3f s)\n",
                    i + 1, programm.back(), blank.back(), blankNona.back(), blankExif.back());
    }
    // Both medians and minima are printed; the overhead is the difference of the minima, e.g. 2.10
    // s against 2.00 s prints +0.100. The vectors are never empty, as at least one repetition
    // runs.
    const double p = median(programm), b = median(blank);
    const double pMin = *std::min_element(programm.begin(), programm.end());
    const double bMin = *std::min_element(blank.begin(), blank.end());
    std::printf("median: program %.3f s, bare commands %.3f s (nona %.3f s, exiftool %.3f s)\n", p, b, median(blankNona),
                median(blankExif));
    std::printf("minimum: program %.3f s, bare commands %.3f s\n", pMin, bMin);
    std::printf("ratio program / bare: median %.3f, minimum %.3f (overhead %+.3f s by the minima)\n", p / b, pMin / bMin,
                pMin - bMin);
    return 0;
}
