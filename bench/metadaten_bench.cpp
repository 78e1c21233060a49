// What the batch costs beyond the remap: vorlan-batch with the built-in remapper on ten camera-like 24 MP JPEGs
// (Exif with GPS and a maker note, a thumbnail) against vorlan-remap alone on the same photos and the same
// scripts, side by side in one run, with --jobs 1 (one photo at a time) and --jobs 2 (the default on two cores),
// against the remaps one after the other and two at a time. Three kinds of photo: landscape in Panini, portrait (the camera's Orientation tag 6) in
// Panini, whose output the script turns, and landscape straightened with a horizon row given. Medians of
// several rounds; the ratio batch / remaps alone is what the metadata, the checks and the placing add.
// vorlan-batch keeps one Stapel, and so one ExifTool, for each job; the landscape photos through the window's
// Stapel in this process (two jobs, as the window runs the built-in remapper) are measured too.
//
//   metadaten_bench [--runden N] [--fotos N] [WORKDIR]   (default: 3 rounds, 10 photos, a temporary folder;
//                                                        about 400 MB of disk)
#include "Einstellungszeilen.h"
#include "Messung.h"
#include "TestUmgebung.h"

#include "app/Arbeitsumgebung.h"
#include "app/IniDaten.h"
#include "app/ProzessLaeufer.h"
#include "batch/Stapel.h"
#include "batch/Horizont.h"
#include "remap/Entzerren.h"
#include "remap/Remapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

int Anzahl = 10;
constexpr int Breite = 6000;
constexpr int Hoehe = 4000;

QByteArray ladung()
{
    QFile datei(QStringLiteral("/proc/loadavg"));
    return datei.open(QIODevice::ReadOnly) ? datei.readAll().trimmed() : QByteArray("?");
}

struct Aufbau {
    QString ordner;
    QStringList fotos;
    QStringList skripte;
    QStringList zusatz; // vorlan-batch's options for this kind
};

// One kind of photo: its template, the profile's projection, the horizon row given (horizon only).
struct Art {
    const char* name;
    QString vorlage;
    QString projektion;
    int orientierung = 1;
    std::optional<double> horizont;
};

// The photos, the settings file vorlan-batch reads, and for each photo the script the batch writes for it.
Aufbau baue(const QString& basis, const Art& art)
{
    Aufbau a;
    a.ordner = basis + QStringLiteral("/lauf");
    QDir(a.ordner).removeRecursively();
    QDir().mkpath(a.ordner + QStringLiteral("/konfig"));
    QDir().mkpath(a.ordner + QStringLiteral("/allein"));
    IniDaten daten(Ini::standardInhalt(Ini::Eingebaut, TestUmgebung::exiftool()));
    daten.setzeProfilWert(Ini::Profil::Projektion, art.projektion);
    daten.speichereInDatei(a.ordner + QStringLiteral("/konfig/vorlan.ini"));
    if (art.horizont)
        a.zusatz = {QStringLiteral("--horizon-row"), QString::number(*art.horizont).replace(QLatin1Char('.'), QLatin1Char(','))};
    for (int i = 0; i < Anzahl; ++i) {
        a.fotos << a.ordner + QStringLiteral("/foto%1.jpg").arg(i);
        QFile::copy(art.vorlage, a.fotos.last());
        RemapAuftrag auftrag;
        auftrag.eingabe = a.fotos.last();
        auftrag.ausgabe = a.ordner + QStringLiteral("/allein/foto%1").arg(i);
        auftrag.breite = Breite;
        auftrag.hoehe = Hoehe;
        auftrag.orientierung = [&art] { return Orientierung::ausExif(art.orientierung); };
        if (art.horizont) {
            const int hoehe = Orientierung::ausExif(art.orientierung).angezeigt(QSize(Breite, Hoehe)).height();
            auftrag.scheitelAnteil = ScheitelAnteil(ScheitelAusAnteil(*art.horizont, hoehe), hoehe);
        }
        a.skripte << a.ordner + QStringLiteral("/foto%1.pto").arg(i);
        SchreibeRemapSkript(RemapSkriptZeilen(daten, auftrag), a.skripte.last());
    }
    return a;
}

// vorlan-remap on every script, `zugleich` at a time; wall time of all.
double remapsAllein(const Aufbau& a, int zugleich)
{
    const QString programm = TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-remap");
    QElapsedTimer uhr;
    uhr.start();
    for (int i = 0; i < Anzahl; i += zugleich) {
        std::vector<std::thread> faeden;
        for (int j = i; j < std::min(Anzahl, i + zugleich); ++j)
            faeden.emplace_back([&, j] {
                const Messung::Kindlauf lauf = Messung::kindlauf(
                    programm, {QStringLiteral("-o"), a.ordner + QStringLiteral("/allein/foto%1").arg(j), a.skripte.at(j)});
                if (lauf.exitCode != 0)
                    std::fprintf(stderr, "vorlan-remap failed on script %d\n", j);
            });
        for (std::thread& f : faeden)
            f.join();
    }
    return Messung::sekunden(uhr);
}

// vorlan-batch over all photos; the outputs of an earlier round are removed first.
double stapel(const Aufbau& a, int jobs)
{
    for (const QString& datei : QDir(a.ordner).entryList({QStringLiteral("*_*.jpg")}, QDir::Files))
        QFile::remove(a.ordner + QLatin1Char('/') + datei);
    QStringList argumente{QStringLiteral("--config"), a.ordner + QStringLiteral("/konfig"), QStringLiteral("--jobs"),
                          QString::number(jobs), QStringLiteral("--quiet")};
    argumente += a.zusatz;
    argumente += a.fotos;
    const Messung::Kindlauf lauf =
        Messung::kindlauf(TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-batch"), argumente);
    const int ausgaben = QDir(a.ordner).entryList({QStringLiteral("*_*.jpg")}, QDir::Files).size();
    if (lauf.exitCode != 0 || ausgaben != Anzahl)
        std::fprintf(stderr, "vorlan-batch --jobs %d: exit %d, %d outputs\n", jobs, lauf.exitCode, ausgaben);
    return lauf.sekunden;
}

class StillerMelder : public StapelMelder {
public:
    void titel(const QString&) override {}
    void fortschritt(int, int) override {}
    void meldung(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    bool frage(const QString&, const QString&) override { return true; }
    std::optional<int> horizontScheitel(const QImage& bild, const QString&) override { return bild.height() / 2; }
};

// The same batch in this process through one Stapel with two jobs, as the window runs it.
double stapelImProzess(const Aufbau& a)
{
    for (const QString& datei : QDir(a.ordner).entryList({QStringLiteral("*_*.jpg")}, QDir::Files))
        QFile::remove(a.ordner + QLatin1Char('/') + datei);
    IniDaten daten(Ini::standardInhalt(Ini::Eingebaut, TestUmgebung::exiftool()));
    daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Panini"));
    Arbeitsumgebung u;
    u.konfigVerzeichnis = a.ordner + QStringLiteral("/konfig/");
    u.tempVerzeichnis = a.ordner + QStringLiteral("/konfig/");
    u.programmVerzeichnis = a.ordner + QStringLiteral("/konfig/");
    QProzessLaeufer laeufer;
    StillerMelder melder;
    QElapsedTimer uhr;
    uhr.start();
    {
        Stapel stapel(leseProfil(daten), leseEinstellungen(daten), u, laeufer, melder);
        stapel.setzeAuftraege(2); // as the window runs the built-in remapper on two cores
        stapel.lauf(a.fotos);
    }
    return Messung::sekunden(uhr);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList argumente = QCoreApplication::arguments();
    auto zahl = [&](const QString& name, int vorgabe) {
        const qsizetype stelle = argumente.indexOf(name);
        if (stelle <= 0 || stelle + 1 >= argumente.size())
            return vorgabe;
        const int wert = std::max(1, argumente.at(stelle + 1).toInt());
        argumente.remove(stelle, 2);
        return wert;
    };
    const int runden = zahl(QStringLiteral("--runden"), 3);
    Anzahl = zahl(QStringLiteral("--fotos"), 10);
    QTemporaryDir temp;
    const QString basis = argumente.size() > 1 ? argumente.at(1) : temp.path();
    QDir().mkpath(basis);
    std::printf("work folder %s, load average %s\n", qPrintable(basis), ladung().constData());

    // One camera-like photo with a camera's metadata (Exif, GPS, maker note, thumbnail); a copy of it tagged as
    // taken upright. Each kind's photos are copies of one of them.
    const QString quer = Messung::kameraFotoMitExif(basis + QStringLiteral("/vorlage.jpg"), Breite, Hoehe);
    const QString hoch = basis + QStringLiteral("/vorlage_hoch.jpg");
    QFile::remove(hoch);
    QFile::copy(quer, hoch);
    QProcess exiftool;
    exiftool.start(TestUmgebung::exiftool(),
                   {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                    QStringLiteral("-Orientation=6"), hoch});
    exiftool.waitForFinished(-1);
    std::printf("%d copies of one %d x %d photo (%.1f MB) for each kind; %d rounds, medians\n", Anzahl, Breite,
                Hoehe, QFileInfo(quer).size() / 1e6, runden);

    const std::vector<Art> arten = {
        {"landscape, Panini", quer, QStringLiteral("Panini"), 1, std::nullopt},
        {"portrait (Orientation 6), Panini", hoch, QStringLiteral("Panini"), 6, std::nullopt},
        {"landscape, horizon row 0.5", quer, QStringLiteral("Horizont begradigen"), 1, 0.5},
    };
    std::vector<std::string> zusammenfassung;
    for (const Art& art : arten) {
        const Aufbau a = baue(basis, art);
        std::printf("\n%s\n", art.name);
        std::vector<double> allein1, allein2, stapel1, stapel2, prozess;
        const bool mitProzess = art.orientierung == 1 && !art.horizont;
        for (int r = 0; r < runden; ++r) {
            allein1.push_back(remapsAllein(a, 1));
            stapel1.push_back(stapel(a, 1));
            if (mitProzess)
                prozess.push_back(stapelImProzess(a));
            allein2.push_back(remapsAllein(a, 2));
            stapel2.push_back(stapel(a, 2));
            std::printf("  round %d: remaps alone %.2f s, batch --jobs 1 %.2f s; two at a time %.2f s, batch --jobs 2 "
                        "%.2f s\n",
                        r + 1, allein1.back(), stapel1.back(), allein2.back(), stapel2.back());
        }
        const double a1 = Messung::median(allein1), s1 = Messung::median(stapel1);
        const double a2 = Messung::median(allein2), s2 = Messung::median(stapel2);
        std::printf("  %-44s %7.2f s  %5.2f s/photo\n", "vorlan-remap alone, one after the other", a1, a1 / Anzahl);
        std::printf("  %-44s %7.2f s  %5.2f s/photo  ratio %.2f\n", "vorlan-batch --jobs 1", s1, s1 / Anzahl, s1 / a1);
        if (mitProzess) {
            const double p1 = Messung::median(prozess);
            std::printf("  %-44s %7.2f s  %5.2f s/photo  ratio %.2f\n", "the window's Stapel in this process, two jobs",
                        p1, p1 / Anzahl, p1 / a1);
        }
        std::printf("  %-44s %7.2f s  %5.2f s/photo\n", "vorlan-remap alone, two at a time", a2, a2 / Anzahl);
        std::printf("  %-44s %7.2f s  %5.2f s/photo  ratio %.2f (%.2f against one after the other)\n",
                    "vorlan-batch --jobs 2 (the default)", s2, s2 / Anzahl, s2 / a2, s2 / a1);
        char zeile[240];
        std::snprintf(zeile, sizeof zeile,
                      "%-34s ratio %.2f (--jobs 1), %.2f (--jobs 2, the default; %.2f against the remaps one after "
                      "the other); goal <= 1.25",
                      art.name, s1 / a1, s2 / a2, s2 / a1);
        zusammenfassung.emplace_back(zeile);
        QDir(a.ordner).removeRecursively();
    }
    std::printf("\n");
    for (const std::string& zeile : zusammenfassung)
        std::printf("%s\n", zeile.c_str());
    std::printf("load average at the end %s\n", ladung().constData());
    return 0;
}
