#pragma once
// Helpers shared by the benchmarks: timing, a camera-like test photo, the peak memory of a child run.
#include "SynthetischesFisheye.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryFile>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <random>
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

// A camera-like photo: the synthetic room with sensor noise, written as a baseline JPEG (q95, about 10 MB at
// 24 MP), so that its entropy decoding costs what a real camera file costs.
inline QString kameraFoto(const QString& pfad, int breite, int hoehe)
{
    SynthetischesFisheye::Kamera kamera;
    kamera.breite = breite;
    kamera.hoehe = hoehe;
    kamera.ueberabtastung = 1;
    kamera.nickGrad = -10;
    QImage bild = SynthetischesFisheye::raum(kamera);
    std::mt19937 zufall(42);
    std::normal_distribution<float> rauschen(0, 7);
    for (int y = 0; y < bild.height(); ++y) {
        uchar* z = bild.scanLine(y);
        for (int x = 0; x < bild.width() * 3; ++x)
            z[x] = static_cast<uchar>(std::clamp(z[x] + static_cast<int>(rauschen(zufall)), 0, 255));
    }
    SynthetischesFisheye::speichere(bild, pfad, 95);
    return pfad;
}

struct Kindlauf {
    double sekunden = -1;
    double spitzeMb = -1; // peak resident size of the child and the largest process it waited for
    int exitCode = -1;
};

// Runs a program (no shell) and measures its wall time and peak memory through wait4.
inline Kindlauf kindlauf(const QString& programm, const QStringList& argumente, QByteArray* ausgabe = nullptr)
{
    Kindlauf ergebnis;
    QList<QByteArray> texte{QFile::encodeName(programm)};
    for (const QString& a : argumente)
        texte << QFile::encodeName(a);
    std::vector<char*> argv;
    for (QByteArray& t : texte)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    QTemporaryFile aus;
    if (ausgabe && aus.open())
        posix_spawn_file_actions_adddup2(&aktionen, aus.handle(), 1);
    QElapsedTimer uhr;
    uhr.start();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    if (rc != 0)
        return ergebnis;
    int status = 0;
    rusage verbrauch{};
    wait4(pid, &status, 0, &verbrauch);
    ergebnis.sekunden = sekunden(uhr);
    ergebnis.spitzeMb = verbrauch.ru_maxrss / 1024.0;
    ergebnis.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ausgabe) {
        aus.seek(0);
        *ausgabe = aus.readAll();
    }
    return ergebnis;
}

} // namespace Messung
