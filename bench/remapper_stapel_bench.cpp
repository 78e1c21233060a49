// vorlan-batch on ten 24-megapixel camera-like photos with the built-in remapper against the same batch with
// nona: wall time and peak memory (the batch process and the largest process of its tree, sampled from /proc),
// measured side by side in one run. The outputs are compared as a check that both did the same work.
//
//   remapper_stapel_bench [--ohne-nona] [WORKDIR]   (default: a temporary folder; about 400 MB of disk)
#include "Messung.h"
#include "TestUmgebung.h"

#include "app/IniDaten.h"
#include "remap/Remapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Number of photo copies in each batch; zeige also divides the wall time by it to get seconds per
// photo.
constexpr int Anzahl = 10;

// Text of /proc/loadavg, or "?" if it cannot be read; printed at the start and the end so the
// timings can be judged.
QByteArray ladung()
{
    QFile datei(QStringLiteral("/proc/loadavg"));
    return datei.open(QIODevice::ReadOnly) ? datei.readAll().trimmed() : QByteArray("?");
}

// One batch run: the child's measurements and the paths of the JPEGs it added to its folder.
struct Lauf {
    Messung::Kindlauf kind;
    QStringList ausgaben;
};

// One batch: a settings file naming the remapper, ten copies of the photo, vorlan-batch over them.
Lauf stapel(const QString& basis, const QString& name, const QString& remapper, const QString& vorlage, int jobs)
{
    const QString ordner = basis + QLatin1Char('/') + name;
    // The folder is emptied first, so outputs left by an earlier run under the same name are not
    // counted as new.
    QDir(ordner).removeRecursively();
    QDir().mkpath(ordner + QStringLiteral("/konfig"));
    // The remapper is either Ini::Eingebaut or the path of nona; this is the only thing that
    // differs between the four batches.
    IniDaten daten(Ini::standardInhalt(remapper, TestUmgebung::exiftool()));
    daten.speichereInDatei(ordner + QStringLiteral("/konfig/vorlan.ini"));
    QStringList argumente{QStringLiteral("--config"), ordner + QStringLiteral("/konfig"), QStringLiteral("--jobs"),
                          QString::number(jobs), QStringLiteral("--quiet")};
    for (int i = 0; i < Anzahl; ++i) {
        argumente << ordner + QStringLiteral("/foto%1.jpg").arg(i);
        // argumente.last() is the photo path just appended, so each argument names a fresh copy of
        // the template.
        QFile::copy(vorlage, argumente.last());
    }
    // Taken before the run: every JPEG not in this list afterwards counts as an output.
    const QStringList vorher = QDir(ordner).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    Lauf lauf;
    lauf.kind = Messung::kindlauf(TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-batch"), argumente);
    // Sorted by name, which main relies on when it compares the first output of two batches.
    for (const QString& datei : QDir(ordner).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        if (!vorher.contains(datei))
            lauf.ausgaben << ordner + QLatin1Char('/') + datei;
    return lauf;
}

void zeige(const char* text, const Lauf& l)
{
    // Example: 30 s over 10 photos prints 3.00 s/photo.
    std::printf("  %-30s %6.1f s  %5.2f s/photo  peak: largest process %4.0f MB, vorlan-batch itself %4.0f MB"
                "  (exit %d, %lld outputs)\n",
                text, l.kind.sekunden, l.kind.sekunden / Anzahl, l.kind.spitzeMb, l.kind.eigeneSpitzeMb,
                l.kind.exitCode, static_cast<long long>(l.ausgaben.size()));
}

// Mean absolute difference of two 8-bit pictures of the same size, -1 if they differ in size.
double mittlereDifferenz(const QString& a, const QString& b)
{
    // Both are converted to 3 bytes per pixel, so pictures stored in different formats still
    // compare byte for byte.
    const QImage x = QImage(a).convertToFormat(QImage::Format_RGB888);
    const QImage y = QImage(b).convertToFormat(QImage::Format_RGB888);
    // If both loads fail, the sizes match, so isNull catches that case; if only one fails, the
    // sizes differ.
    if (x.size() != y.size() || x.isNull())
        return -1;
    double summe = 0;
    for (int r = 0; r < x.height(); ++r) {
        const uchar* p = x.constScanLine(r);
        const uchar* q = y.constScanLine(r);
        // Runs over width * 3 bytes rather than the whole scan line, so padding at the end of a
        // row is left out.
        for (int i = 0; i < x.width() * 3; ++i)
            summe += std::abs(p[i] - q[i]);
    }
    // Example: 6000 x 4000 x 3 = 72,000,000 samples in the divisor.
    return summe / (double(x.width()) * x.height() * 3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering shows each result row as soon as it is printed, even when stdout is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList argumente = QCoreApplication::arguments();
    // The flag is removed wherever it stands, so index 1 is always the work folder if one is
    // given.
    const bool ohneNona = argumente.removeAll(QStringLiteral("--ohne-nona")) > 0;
    QTemporaryDir temp;
    const QString basis = argumente.size() > 1 ? argumente.at(1) : temp.path();
    QDir().mkpath(basis);
    const QString nona = TestUmgebung::nona();
    std::printf("work folder %s, load average %s\n", qPrintable(basis), ladung().constData());

    QElapsedTimer uhr;
    uhr.start();
    const QString vorlage = Messung::kameraFoto(basis + QStringLiteral("/vorlage.jpg"), 6000, 4000);
    std::printf("one 6000 x 4000 camera-like photo (%.1f MB) made in %.1f s; %d copies per batch\n",
                QFileInfo(vorlage).size() / 1e6, Messung::sekunden(uhr), Anzahl);
    // 6000 * 4000 * 4 bytes / 1048576 gives about 92 MB.
    std::printf("  (the decoded photo alone: %.0f MB)\n\n", 6000 * 4000 * 4 / 1048576.0);

    std::printf("vorlan-batch, %d photos of 24 MP, default profile (Panini, spline36, JPEG):\n", Anzahl);
    const Lauf eingebaut1 = stapel(basis, QStringLiteral("eingebaut1"), Ini::Eingebaut, vorlage, 1);
    zeige("built-in remapper, --jobs 1", eingebaut1);
    const Lauf eingebaut2 = stapel(basis, QStringLiteral("eingebaut2"), Ini::Eingebaut, vorlage, 2);
    zeige("built-in remapper, --jobs 2", eingebaut2);
    // Only the two built-in batches are run in this case.
    if (ohneNona || nona.isEmpty()) {
        std::printf("(nona %s)\n", nona.isEmpty() ? "not found" : "left out");
        return 0;
    }
    const Lauf nona1 = stapel(basis, QStringLiteral("nona1"), nona, vorlage, 1);
    zeige("nona, --jobs 1", nona1);
    const Lauf nona2 = stapel(basis, QStringLiteral("nona2"), nona, vorlage, 2);
    zeige("nona, --jobs 2", nona2);

    // The faster of the two job counts for each remapper; the printed speed ratio is nona's time
    // over the built-in's, e.g. 40 s / 10 s = 4.0 x.
    const double schnell = std::min(eingebaut1.kind.sekunden, eingebaut2.kind.sekunden);
    const double langsam = std::min(nona1.kind.sekunden, nona2.kind.sekunden);
    std::printf("\nbest built-in against best nona: %.1f x the speed, %.2f x the peak memory (--jobs 1: %.2f x)\n",
                langsam / schnell, eingebaut1.kind.spitzeMb / nona1.kind.spitzeMb,
                eingebaut1.kind.spitzeMb / nona1.kind.spitzeMb);
    std::printf("(peak memory of --jobs 1 runs; with --jobs 2 two photos are in memory at once: built-in %.0f MB, "
                "nona %.0f MB)\n",
                eingebaut2.kind.spitzeMb, nona2.kind.spitzeMb);
    // Compared only when both batches wrote outputs; a printed -1 means the two pictures differ in
    // size.
    if (!eingebaut1.ausgaben.isEmpty() && !nona1.ausgaben.isEmpty())
        std::printf("first output, mean difference built-in to nona: %.3f levels\n",
                    mittlereDifferenz(eingebaut1.ausgaben.first(), nona1.ausgaben.first()));
    std::printf("load average at the end %s\n", ladung().constData());
    return 0;
}
