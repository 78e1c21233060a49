// The header probe on arbitrary files: both readers run on every input. A size it reports is never
// negative (a JPEG height of 0 is reported as it stands; the callers refuse it); nothing may read
// beyond the file.
#include "app/Fehler.h"
#include "imaging/BildSonde.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString probenDatei()
{
    // The probe reads files; in memory when /dev/shm is there.
    const QString ort = QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp");
    return QStringLiteral("%1/vorlan-bildkopf-%2.jpg").arg(ort).arg(::getpid());
}

// The probe file goes when the run ends (libFuzzer's time limit and the corpus run both end through exit), so
// that every test run does not leave one behind.
struct Probendatei {
    QString pfad = probenDatei();
    ~Probendatei() { QFile::remove(pfad); }
};

void pruefe(const BildGroesse& g)
{
    if (!g.fehler && (g.breite < 0 || g.hoehe < 0)) {
        std::fprintf(stderr, "Größe %d x %d ohne Fehler\n", g.breite, g.hoehe);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t groesse)
{
    static const Probendatei probe;
    const QString& pfad = probe.pfad;
    {
        QFile datei(pfad);
        if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        datei.write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(groesse));
    }
    try {
        pruefe(LiesJpegGroesse(pfad));
        pruefe(LiesTiffGroesse(pfad));
    } catch (const VorlanFehler&) {
        // only when the file cannot be opened
        std::abort();
    }
    return 0;
}
