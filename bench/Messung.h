#pragma once
// Helpers shared by the benchmarks: timing, a camera-like test photo, the peak memory of a child run.
#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The same with a real camera's metadata (Exif with GPS and a maker note, and a thumbnail), copied by ExifTool
// from a sample of the tests.
inline QString kameraFotoMitExif(const QString& pfad, int breite, int hoehe)
{
    kameraFoto(pfad, breite, hoehe);
    QProcess exiftool;
    exiftool.start(TestUmgebung::exiftool(),
                   {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-TagsFromFile"),
                    TestUmgebung::testDaten(QStringLiteral("Nikon_DSCN0010_gps.jpg")), QStringLiteral("-all:all"),
                    QStringLiteral("-ThumbnailImage"), pfad});
    exiftool.waitForFinished(-1);
    return pfad;
}

struct Kindlauf {
    double sekunden = -1;
    double eigeneSpitzeMb = -1; // peak resident size of the child itself
    double spitzeMb = -1;       // the largest peak in its process tree (the child or a tool it started)
    int exitCode = -1;
};

// Peak resident size (VmHWM, kB) of a running process; 0 once it is gone.
inline long long vmHwmKb(long long pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& zeile : status.readAll().split('\n'))
        if (zeile.startsWith("VmHWM:"))
            return zeile.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The process and all its descendants, from /proc's children lists of every thread.
inline void prozessBaum(long long pid, std::vector<long long>& baum)
{
    baum.push_back(pid);
    const QString aufgaben = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& aufgabe : QDir(aufgaben).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile kinder(aufgaben + QLatin1Char('/') + aufgabe + QStringLiteral("/children"));
        if (!kinder.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& kind : kinder.readAll().split(' '))
            if (!kind.trimmed().isEmpty())
                prozessBaum(kind.trimmed().toLongLong(), baum);
    }
}

// Runs a program (no shell) and measures its wall time and peak memory. The peaks are sampled from /proc every
// few milliseconds while it runs: wait4's ru_maxrss would report at least the benchmark's own peak, because
// a spawned child shares the benchmark's memory until it executes the program.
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
    long long eigen = 0, groesste = 0;
    int status = 0;
    std::vector<long long> baum;
    for (;;) {
        // sampled before the check, so the last sample is taken while the child still exists
        baum.clear();
        prozessBaum(pid, baum);
        for (long long p : baum) {
            const long long kb = vmHwmKb(p);
            groesste = std::max(groesste, kb);
            if (p == pid)
                eigen = std::max(eigen, kb);
        }
        const pid_t fertig = waitpid(pid, &status, WNOHANG);
        if (fertig == pid || fertig < 0)
            break;
        usleep(5000);
    }
    ergebnis.sekunden = sekunden(uhr);
    ergebnis.eigeneSpitzeMb = eigen / 1024.0;
    ergebnis.spitzeMb = groesste / 1024.0;
    ergebnis.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ausgabe) {
        aus.seek(0);
        *ausgabe = aus.readAll();
    }
    return ergebnis;
}

} // namespace Messung
