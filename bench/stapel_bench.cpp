// Batch benchmark:
//  1. ten 24-megapixel photos: wall time of the whole batch against the sum of the bare nona and exiftool
//     runs it is made of (same scripts, same arguments);
//  2. the same ten with vorlan-batch --jobs 1 and --jobs 2;
//  3. peak memory of the horizon path for one 24-megapixel photo, run in a child process: the child's own
//     peak (VmHWM) and the largest process of its tree (sampled from /proc, usually Nona), against nona alone on
//     the same photo with the same script.
// Usage: stapel_bench [--nur-horizont] [WORKDIR]   (default: a temporary folder; needs about 500 MB of disk)
#include "Einstellungszeilen.h"
#include "Messung.h"
#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"
#include "app/Arbeitsumgebung.h"
#include "app/ProzessLaeufer.h"
#include "batch/Horizont.h"
#include "batch/Stapel.h"
#include "remap/Entzerren.h"
#include "imaging/BildSonde.h"
#include "imaging/ExifTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>

namespace {

using Messung::sekunden;

constexpr int Breite = 6000;
constexpr int Hoehe = 4000;
constexpr int Anzahl = 10;

qint64 vmHwmKb();

class StillerMelder : public StapelMelder {
public:
    // Peak memory (kB) when each step began, for the horizon child.
    QList<QPair<QString, qint64>> spitzen;
    bool spitzenMerken = false;
    void titel(const QString& text) override
    {
        if (spitzenMerken)
            spitzen.append({text, vmHwmKb()});
    }
    void fortschritt(int, int) override {}
    void meldung(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    bool frage(const QString&, const QString&) override { return true; }
    std::optional<int> horizontScheitel(const QImage& bild, const QString&) override { return bild.height() / 2; }
};

qint64 vmHwmKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& zeile : status.readAll().split('\n'))
        if (zeile.startsWith("VmHWM:"))
            return zeile.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Other work on the machine skews wall times; printed so the figures can be judged.
QByteArray ladung()
{
    QFile datei(QStringLiteral("/proc/loadavg"));
    return datei.open(QIODevice::ReadOnly) ? datei.readAll().trimmed() : QByteArray("?");
}

Arbeitsumgebung umgebungIn(const QString& ordner)
{
    QDir().mkpath(ordner);
    Arbeitsumgebung u;
    u.konfigVerzeichnis = ordner + QLatin1Char('/');
    u.tempVerzeichnis = ordner + QLatin1Char('/');
    u.programmVerzeichnis = ordner + QLatin1Char('/');
    return u;
}

// Child: the horizon path for one photo, then print the own peak.
int horizontKind(const QString& foto, const QString& arbeit)
{
    IniDaten daten = TestUmgebung::standardEinstellungen();
    daten.setzeProfilWert(Ini::Profil::Projektion, StapelTexte::HorizontProjektion);
    const Arbeitsumgebung u = umgebungIn(arbeit);
    QProzessLaeufer laeufer;
    StillerMelder melder;
    melder.spitzenMerken = true;
    Stapel stapel(leseProfil(daten), leseEinstellungen(daten), u, laeufer, melder);
    QElapsedTimer uhr;
    uhr.start();
    const FotoAusgang ausgang = stapel.verarbeite(foto, arbeit + QStringLiteral("/horizont.jpg"), 1, 1);
    std::printf("%lld %lld %d\n", static_cast<long long>(vmHwmKb()), static_cast<long long>(uhr.elapsed()),
                ausgang == FotoAusgang::Fertig ? 1 : 0);
    for (const auto& [schritt, kb] : melder.spitzen)
        std::fprintf(stderr, "  peak so far when \"%s\" began: %.0f MB\n", qPrintable(schritt), kb / 1024.0);
    return 0;
}

// Peak resident size (MB) of a program run and the processes it waited for.
double spitzeMb(const QString& programm, const QStringList& argumente, QByteArray* ausgabe = nullptr)
{
    return Messung::kindlauf(programm, argumente, ausgabe).spitzeMb;
}

// The real runner, adding up the time spent inside the tools, so that the batch's own share can be told
// apart from the tools even when other work on the machine slows the tools down.
class ZeitLaeufer : public ProzessLaeufer {
public:
    double werkzeuge = 0;
    ProzessErgebnis fuehreAus(const QString& programm, const QStringList& argumente) override
    {
        QElapsedTimer uhr;
        uhr.start();
        ProzessErgebnis e = m_echt.fuehreAus(programm, argumente);
        werkzeuge += sekunden(uhr);
        return e;
    }

private:
    QProzessLaeufer m_echt;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList argumente = QCoreApplication::arguments();
    if (argumente.size() == 4 && argumente.at(1) == QLatin1String("--horizont-kind"))
        return horizontKind(argumente.at(2), argumente.at(3));

    const bool nurHorizont = argumente.contains(QStringLiteral("--nur-horizont"));
    QStringList rest = argumente;
    rest.removeAll(QStringLiteral("--nur-horizont"));
    QTemporaryDir temp;
    const QString basis = rest.size() > 1 ? rest.at(1) : temp.path();
    QDir().mkpath(basis);
    std::printf("work folder %s, load average %s\n", qPrintable(basis), ladung().constData());

    // Photos: one rendered 24-megapixel room, copied ten times under different names.
    QElapsedTimer uhr;
    uhr.start();
    SynthetischesFisheye::Kamera kamera;
    kamera.breite = Breite;
    kamera.hoehe = Hoehe;
    kamera.ueberabtastung = 1;
    kamera.nickGrad = -10;
    const QString vorlage = basis + QStringLiteral("/vorlage.jpg");
    if (!SynthetischesFisheye::speichere(SynthetischesFisheye::raum(kamera), vorlage, 92))
        return 1;
    std::printf("rendered one %d x %d photo in %.1f s (%lld bytes)\n", Breite, Hoehe, sekunden(uhr),
                static_cast<long long>(QFileInfo(vorlage).size()));

    // 3. Horizon path memory: the batch in a child process against nona alone on the same photo.
    {
        const QString ordner = basis + QStringLiteral("/horizont");
        QDir().mkpath(ordner);
        const QString foto = ordner + QStringLiteral("/foto.jpg");
        QFile::copy(vorlage, foto);
        QByteArray ausgabe;
        uhr.restart();
        const double baum = spitzeMb(QCoreApplication::applicationFilePath(),
                                     {QStringLiteral("--horizont-kind"), foto, ordner}, &ausgabe);
        const double dauer = sekunden(uhr);
        const QList<QByteArray> teile = ausgabe.trimmed().split(' ');

        // nona alone: the script the horizon path writes for this photo (vertex on the middle row).
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::Projektion, StapelTexte::HorizontProjektion);
        RemapAuftrag auftrag;
        auftrag.eingabe = foto;
        auftrag.breite = Breite;
        auftrag.hoehe = Hoehe;
        auftrag.orientierung = [] { return Orientierung::ausExif(1); };
        auftrag.scheitelAnteil = ScheitelAnteil(Hoehe / 2, Hoehe);
        const QString skript = ordner + QStringLiteral("/Vorlan.pto");
        SchreibeRemapSkript(RemapSkriptZeilen(daten, auftrag), skript);
        uhr.restart();
        const double nonaAllein =
            spitzeMb(TestUmgebung::nona(), {QStringLiteral("-o"), ordner + QStringLiteral("/nackt"), skript});
        const double nonaDauer = sekunden(uhr);

        if (teile.size() == 3) {
            std::printf("horizon path, one %d x %d photo: %.1f s, done=%s; nona alone on it: %.1f s\n", Breite, Hoehe,
                        dauer, teile.at(2).constData(), nonaDauer);
            std::printf("  peak memory: batch process %.0f MB, whole horizon path (largest process, usually nona) "
                        "%.0f MB, nona alone %.0f MB (ratio %.2f)\n",
                        teile.at(0).toLongLong() / 1024.0, baum, nonaAllein, baum / nonaAllein);
            std::printf("  (the decoded photo for the picker, 8-bit RGB32: %.0f MB)\n", Breite * double(Hoehe) * 4 / 1048576.0);
        } else {
            std::printf("horizon child failed: %s\n", ausgabe.constData());
        }
    }

    if (nurHorizont)
        return 0;
    IniDaten daten = TestUmgebung::standardEinstellungen();
    QProzessLaeufer laeufer;

    // 1a. The bare tools: the same scripts and arguments, timed one by one.
    const QString nackt = basis + QStringLiteral("/nackt");
    const Arbeitsumgebung uNackt = umgebungIn(nackt);
    QStringList fotosNackt;
    for (int i = 0; i < Anzahl; ++i) {
        fotosNackt << nackt + QStringLiteral("/foto%1.jpg").arg(i);
        QFile::copy(vorlage, fotosNackt.last());
    }
    double nonaSumme = 0;
    double exiftoolSumme = 0;
    for (const QString& foto : fotosNackt) {
        RemapAuftrag auftrag;
        auftrag.eingabe = foto;
        auftrag.breite = Breite;
        auftrag.hoehe = Hoehe;
        auftrag.quellFoto = foto;
        auftrag.orientierung = [] { return Orientierung::ausExif(1); };
        const QString skript = uNackt.arbeitsDatei(QStringLiteral("Vorlan.pto"));
        SchreibeRemapSkript(RemapSkriptZeilen(daten, auftrag), skript);
        const QString praefix = foto.left(foto.size() - 4) + QStringLiteral("_nackt");
        uhr.restart();
        laeufer.fuehreAus(TestUmgebung::nona(), {QStringLiteral("-o"), praefix, skript});
        nonaSumme += sekunden(uhr);
        uhr.restart();
        laeufer.fuehreAus(TestUmgebung::exiftool(), KopiereMetadatenArgumente(foto, praefix + QStringLiteral(".jpg"), LiesBildAufbau(praefix + QStringLiteral(".jpg"))));
        exiftoolSumme += sekunden(uhr);
    }
    std::printf("bare tools, %d photos: nona %.1f s + exiftool %.1f s = %.1f s\n", Anzahl, nonaSumme, exiftoolSumme,
                nonaSumme + exiftoolSumme);

    // 1b. The batch over the same photos.
    const QString stapelOrdner = basis + QStringLiteral("/stapel");
    const Arbeitsumgebung uStapel = umgebungIn(stapelOrdner);
    QStringList fotos;
    for (int i = 0; i < Anzahl; ++i) {
        fotos << stapelOrdner + QStringLiteral("/foto%1.jpg").arg(i);
        QFile::copy(vorlage, fotos.last());
    }
    StillerMelder melder;
    ZeitLaeufer zeitLaeufer;
    Stapel stapel(leseProfil(daten), leseEinstellungen(daten), uStapel, zeitLaeufer, melder);
    uhr.restart();
    stapel.lauf(fotos);
    const double stapelZeit = sekunden(uhr);
    std::printf("batch, %d photos: %.1f s  (ratio to the bare tools %.3f)\n", Anzahl, stapelZeit,
                stapelZeit / (nonaSumme + exiftoolSumme));
    std::printf("  inside the tools during the batch %.1f s; the batch's own work %.2f s = %.3f s per photo "
                "(%.2f %% of the batch)\n",
                zeitLaeufer.werkzeuge, stapelZeit - zeitLaeufer.werkzeuge, (stapelZeit - zeitLaeufer.werkzeuge) / Anzahl,
                100.0 * (stapelZeit - zeitLaeufer.werkzeuge) / stapelZeit);

    // 2. vorlan-batch with one and two jobs.
    const QString programm = TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-batch");
    if (QFileInfo::exists(programm)) {
        const QString konfig = basis + QStringLiteral("/konfig");
        QDir().mkpath(konfig);
        for (int jobs : {1, 2}) {
            const QString ordner = basis + QStringLiteral("/cli%1").arg(jobs);
            QDir().mkpath(ordner);
            QStringList args{QStringLiteral("--config"), konfig, QStringLiteral("--jobs"), QString::number(jobs)};
            for (int i = 0; i < Anzahl; ++i) {
                args << ordner + QStringLiteral("/foto%1.jpg").arg(i);
                QFile::copy(vorlage, args.last());
            }
            QProcess p;
            uhr.restart();
            p.start(programm, args);
            p.waitForFinished(-1);
            std::printf("vorlan-batch --jobs %d, %d photos: %.1f s (exit %d)\n", jobs, Anzahl, sekunden(uhr), p.exitCode());
        }
    }
    std::printf("load average at the end %s\n", ladung().constData());
    return 0;
}
