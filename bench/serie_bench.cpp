// A sequence from one "action camera": many frames of one size (12 MP, Exif from a real camera) corrected with one
// profile (built-in remapper, Panini) by vorlan-batch, with its default of two photos at a time and with one.
// Prints frames per second, and the share the coarse grid would have in each frame if every frame computed its
// own: the grid is evaluated alone on the frame's mapping and set against one frame's remap in this process (with
// the grid shared, as in the batch, each frame after the first pays nothing for it).
//
//   serie_bench [--bilder N] [WORKDIR]   (default: 200 frames, a temporary folder; about 2 GB of disk)
#include "Einstellungszeilen.h"
#include "Messung.h"
#include "TestUmgebung.h"

#include "app/IniDaten.h"
#include "geometry/RemapJob.h"
#include "remap/Remapper.h"
#include "remap/Abbildung.h"
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr int Breite = 4000;
constexpr int Hoehe = 3000;

QByteArray ladung()
{
    QFile datei(QStringLiteral("/proc/loadavg"));
    return datei.open(QIODevice::ReadOnly) ? datei.readAll().trimmed() : QByteArray("?");
}

// vorlan-batch over all frames; the outputs of an earlier run are removed first. Wall time.
double stapel(const QString& ordner, const QStringList& bilder, int jobs)
{
    for (const QString& datei : QDir(ordner).entryList({QStringLiteral("*_*.jpg")}, QDir::Files))
        QFile::remove(ordner + QLatin1Char('/') + datei);
    const QStringList argumente = QStringList{QStringLiteral("--config"), ordner + QStringLiteral("/konfig"),
                                              QStringLiteral("--jobs"), QString::number(jobs), QStringLiteral("--quiet")}
                                  + bilder;
    const Messung::Kindlauf lauf =
        Messung::kindlauf(TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-batch"), argumente);
    const int ausgaben = QDir(ordner).entryList({QStringLiteral("*_*.jpg")}, QDir::Files).size();
    if (lauf.exitCode != 0 || ausgaben != bilder.size())
        std::fprintf(stderr, "vorlan-batch --jobs %d: exit %d, %d outputs\n", jobs, lauf.exitCode, ausgaben);
    return lauf.sekunden;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList argumente = QCoreApplication::arguments();
    int anzahl = 200;
    const qsizetype stelle = argumente.indexOf(QStringLiteral("--bilder"));
    if (stelle > 0 && stelle + 1 < argumente.size()) {
        anzahl = std::max(2, argumente.at(stelle + 1).toInt());
        argumente.remove(stelle, 2);
    }
    QTemporaryDir temp;
    const QString basis = argumente.size() > 1 ? argumente.at(1) : temp.path();
    const QString ordner = basis + QStringLiteral("/serie");
    QDir(ordner).removeRecursively();
    QDir().mkpath(ordner + QStringLiteral("/konfig"));
    std::printf("work folder %s, load average %s\n", qPrintable(basis), ladung().constData());

    // One frame with a camera's metadata, copied: copies, not links (a link names the same photo, which a run
    // corrects once).
    const QString vorlage = Messung::kameraFotoMitExif(ordner + QStringLiteral("/vorlage.jpg"), Breite, Hoehe);
    QStringList bilder;
    for (int i = 0; i < anzahl; ++i) {
        bilder << ordner + QStringLiteral("/bild%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(vorlage, bilder.last());
    }
    IniDaten daten(Ini::standardInhalt(Ini::Eingebaut, TestUmgebung::exiftool()));
    daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Panini"));
    daten.speichereInDatei(ordner + QStringLiteral("/konfig/vorlan.ini"));
    std::printf("%d frames of %d x %d (%.1f MB each)\n\n", anzahl, Breite, Hoehe, QFileInfo(vorlage).size() / 1e6);

    const double zwei = stapel(ordner, bilder, 2);
    std::printf("vorlan-batch (default, two at a time)  %7.2f s  %6.2f frames/s\n", zwei, anzahl / zwei);
    const double eins = stapel(ordner, bilder, 1);
    std::printf("vorlan-batch --jobs 1                  %7.2f s  %6.2f frames/s\n\n", eins, anzahl / eins);

    // The grid alone, against one frame's remap in this process (the grid shared from the second frame on).
    RemapAuftrag auftrag;
    auftrag.eingabe = vorlage;
    auftrag.breite = Breite;
    auftrag.hoehe = Hoehe;
    auftrag.orientierung = [] { return Orientierung::ausExif(1); };
    const Arbeitswerte werte = leseArbeitswerte(daten);
    const Remap::RemapParameter p = RemapJob(werte.profil, werte.einstellungen, auftrag);
    const int w = Remap::GeschriebeneBreite(p), h = Remap::GeschriebeneHoehe(p);
    const Remap::Abbildung abbildung(p);
    std::vector<double> gitter, remap;
    for (int r = 0; r < 5; ++r) {
        gitter.push_back(Messung::sekunden([&] {
            const Remap::Knotengitter g(abbildung, w, h, 8);
            for (int j = 0; j < (h - 1) / 8 + 4; ++j)
                g.bereite(j);
        }));
        remap.push_back(Messung::sekunden([&] {
            Remap::RemapDatei(p, (ordner + QStringLiteral("/einzeln.jpg")).toStdString());
        }));
    }
    const double g = Messung::median(gitter), e = Messung::median(remap);
    std::printf("one frame's remap in this process, grid shared   %7.1f ms\n", e * 1000);
    std::printf("its grid alone (one thread)                      %7.1f ms\n", g * 1000);
    // Both render threads take rows of the grid as they need them: made per frame, it would add about half its
    // time to the frame's.
    std::printf("share of the grid in a frame if each made its own  %5.1f %%\n", 100 * (g / 2) / (e + g / 2));
    std::printf("share of the grid in the run (made once)           %7.3f %%\n", 100 * (g / 2) / zwei);
    std::printf("load average at the end %s\n", ladung().constData());
    QDir(ordner).removeRecursively();
    return 0;
}
