// The built-in remapper against nona and against the bare libjpeg-turbo decode + encode of the same photo,
// measured side by side in one run; and the preview (first picture, re-render after a change).
//
//   remapper_bench [repetitions=3] [folder]
// With a folder, the photos and scripts are written there and kept (for a profiler).
#include "app/IniDaten.h"
#include "remap/Entzerren.h"
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"
#include "remap/Vorschau.h"

#include "Einstellungszeilen.h"
#include "Messung.h"
#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"

#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Messung::median;
using Messung::sekunden;


void last()
{
    double l[3] = {};
    if (getloadavg(l, 3) == 3)
        std::printf("load average: %.2f %.2f %.2f\n", l[0], l[1], l[2]);
}

QString foto(const QString& ordner, int breite, int hoehe)
{
    return Messung::kameraFoto(ordner + QStringLiteral("/foto_%1x%2.jpg").arg(breite).arg(hoehe), breite, hoehe);
}

// Decode and encode of the same photo with libjpeg-turbo alone: the floor of any file-to-file remap. Its
// buffers (the file, the pixels, the encoded result) get the same treatment as the remapper's: 2 MiB aligned
// with transparent huge pages, as first touching 4 KiB pages costs more here than the codec's work.
double nurJpeg(const QString& pfad, const QString& ziel)
{
    QElapsedTimer uhr;
    uhr.start();
    QFile datei(pfad);
    datei.open(QIODevice::ReadOnly);
    const size_t laenge = static_cast<size_t>(datei.size());
    GrossPuffer daten(laenge);
    datei.read(reinterpret_cast<char*>(daten.daten()), static_cast<qint64>(laenge));
    tjhandle d = tjInitDecompress();
    int w = 0, h = 0, s = 0, c = 0;
    tjDecompressHeader3(d, daten.daten(), laenge, &w, &h, &s, &c);
    GrossPuffer rgb(static_cast<size_t>(w) * h * 3);
    tjDecompress2(d, daten.daten(), laenge, rgb.daten(), w, 0, h, TJPF_RGB, 0);
    tjDestroy(d);
    tjhandle e = tjInitCompress();
    GrossPuffer kodiert(tjBufSize(w, h, TJSAMP_444));
    unsigned char* aus = kodiert.daten();
    unsigned long groesse = kodiert.groesse();
    tjCompress2(e, rgb.daten(), w, 0, h, TJPF_RGB, &aus, &groesse, TJSAMP_444, 97, TJFLAG_NOREALLOC);
    QFile z(ziel);
    z.open(QIODevice::WriteOnly);
    z.write(reinterpret_cast<const char*>(aus), static_cast<qint64>(groesse));
    z.close();
    tjDestroy(e);
    return sekunden(uhr);
}

QString skript(const QString& ordner, const QString& name, const QString& photo, int w, int h, const QString& projektion)
{
    IniDaten daten(Ini::standardInhalt());
    daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
    RemapAuftrag auftrag;
    auftrag.eingabe = photo;
    auftrag.breite = w;
    auftrag.hoehe = h;
    auftrag.orientierung = [] { return Orientierung::ausExif(1); };
    const QString pfad = ordner + QLatin1Char('/') + name;
    SchreibeRemapSkript(RemapSkriptZeilen(daten, auftrag), pfad);
    return pfad;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runden = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString nona = TestUmgebung::nona();
    QTemporaryDir temp;
    const QString behalten = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    struct {
        QString p;
        QString path() const { return p; }
    } ordner{behalten.isEmpty() ? temp.path() : behalten};
    last();

    struct Fall {
        const char* name;
        int w, h;
        const char* projektion;
    };
    const Fall faelle[] = {{"24 MP Panini spline36", 6000, 4000, "Panini"},
                           {"12 MP Panini spline36", 4240, 2832, "Panini"},
                           {"24 MP rectilinear spline36", 6000, 4000, "rectilinear"}};
    QString foto24;
    for (const Fall& f : faelle) {
        QElapsedTimer uhr;
        uhr.start();
        const QString photo = foto(ordner.path(), f.w, f.h);
        if (f.w == 6000)
            foto24 = photo;
        const QString pto = skript(ordner.path(), QStringLiteral("job_%1_%2.pto").arg(f.w).arg(QString::fromLatin1(f.projektion)), photo, f.w, f.h, QString::fromLatin1(f.projektion));
        QFile sk(pto);
        sk.open(QIODevice::ReadOnly);
        const Remap::RemapParameter p = Remap::LiesRemapSkript(sk.readAll().toStdString(), pto.toStdString());
        std::printf("\n%s: photo %.1f MB (made in %.1f s)\n", f.name, QFile(photo).size() / 1e6, sekunden(uhr));

        std::vector<double> eigen, jpeg, nonaZeiten;
        const std::string ziel = (ordner.path() + QStringLiteral("/eigen.jpg")).toStdString();
        for (int r = 0; r < runden; ++r) {
            // alternate the order so a busy machine favours neither side
            for (int k = 0; k < 2; ++k) {
                if ((k + r) % 2 == 0) {
                    QElapsedTimer t;
                    t.start();
                    Remap::RemapOptionen o;
                    o.threads = 2;
                    Remap::RemapDatei(p, ziel, o);
                    eigen.push_back(sekunden(t));
                } else {
                    jpeg.push_back(nurJpeg(photo, ordner.path() + QStringLiteral("/nur.jpg")));
                }
            }
        }
        double nonaSpitze = 0;
        if (!nona.isEmpty()) {
            // nona once per case: it takes seconds
            const Messung::Kindlauf lauf =
                Messung::kindlauf(nona, {QStringLiteral("-o"), ordner.path() + QStringLiteral("/nona"), pto});
            nonaZeiten.push_back(lauf.sekunden);
            nonaSpitze = lauf.spitzeMb;
        }
        const double e = median(eigen), j = median(jpeg);
        std::printf("  built-in (2 threads, in one process) %.3f s, bare decode+encode %.3f s: %.2f x the bare codec\n", e, j, e / j);
        if (!nonaZeiten.empty())
            std::printf("  nona %.2f s (peak %.0f MB): built-in is %.1f x faster\n", nonaZeiten[0], nonaSpitze,
                        nonaZeiten[0] / e);
        // The same job as its own process: its peak memory, and its time with fresh memory every time (in
        // one process, as in a batch, the buffers of the photo before are used again).
        std::vector<double> kindZeiten;
        double kindSpitze = 0;
        for (int r = 0; r < runden; ++r) {
            const Messung::Kindlauf kind = Messung::kindlauf(
                TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-remap"),
                {QStringLiteral("-t"), QStringLiteral("2"), QStringLiteral("-o"), ordner.path() + QStringLiteral("/kind"), pto});
            kindZeiten.push_back(kind.sekunden);
            kindSpitze = std::max(kindSpitze, kind.spitzeMb);
        }
        const double k = median(kindZeiten);
        std::printf("  vorlan-remap as a process: %.2f s", k);
        if (!nonaZeiten.empty())
            std::printf(" (%.1f x faster than nona)", nonaZeiten[0] / k);
        std::printf(", peak memory %.0f MB (the decoded photo alone %.0f MB)\n", kindSpitze,
                    f.w * double(f.h) * 4 / 1048576.0);
    }

    // Preview of 24-megapixel photos: first picture (decode at 1/8 + render) and a re-render after a change,
    // beside libjpeg-turbo's own decode of the same file at 1/8, which reads every coefficient: its entropy
    // decoding is the floor of any first preview. Once the noisy camera-like photo, once a plain baseline JPEG
    // of the room (q92, less detail to decode).
    const QString glatt = ordner.path() + QStringLiteral("/glatt_6000x4000.jpg");
    {
        SynthetischesFisheye::Kamera kamera;
        kamera.breite = 6000;
        kamera.hoehe = 4000;
        kamera.ueberabtastung = 1;
        kamera.nickGrad = -10;
        SynthetischesFisheye::speichere(SynthetischesFisheye::raum(kamera), glatt, 92);
    }
    for (const QString& bildPfad : {foto24, glatt}) {
        std::printf("\nPreview 750 x 500, spline36, of %s (%.1f MB)\n",
                    bildPfad == foto24 ? "the camera-like 24 MP photo" : "a plain 24 MP baseline JPEG",
                    QFile(bildPfad).size() / 1e6);
        const QString pto = skript(ordner.path(), QStringLiteral("vorschau.pto"), bildPfad, 6000, 4000, QStringLiteral("Panini"));
        QFile sk(pto);
        sk.open(QIODevice::ReadOnly);
        Remap::RemapParameter p = Remap::LiesRemapSkript(sk.readAll().toStdString(), pto.toStdString());
        QFile datei(bildPfad);
        datei.open(QIODevice::ReadOnly);
        const QByteArray inhalt = datei.readAll();
        std::vector<double> erste, wieder, boden;
        for (int r = 0; r < std::max(5, runden); ++r) {
            // the floor: the bare 1/8 decode of the file in memory
            {
                QElapsedTimer t;
                t.start();
                tjhandle h = tjInitDecompress();
                std::vector<unsigned char> klein(static_cast<size_t>(750 + 1) * (500 + 1) * 4);
                tjDecompress2(h, reinterpret_cast<const unsigned char*>(inhalt.constData()),
                              static_cast<unsigned long>(inhalt.size()), klein.data(), 750, 0, 500, TJPF_RGBX, 0);
                tjDestroy(h);
                boden.push_back(sekunden(t) * 1000);
            }
            QElapsedTimer t;
            t.start();
            Remap::Vorschauquelle quelle(bildPfad.toStdString(), 750);
            const Remap::VorschauBild bild = quelle.rendere(p, 750, 500);
            erste.push_back(sekunden(t) * 1000);
            for (int k = 0; k < 10; ++k) {
                p.stauchung = 50 + 10 * k;
                QElapsedTimer t2;
                t2.start();
                const Remap::VorschauBild neu = quelle.rendere(p, 750, 500);
                wieder.push_back(sekunden(t2) * 1000);
            }
        }
        std::printf("  first preview %.1f ms (target 80); libjpeg-turbo's 1/8 decode alone %.1f ms (%.2f x)\n",
                    median(erste), median(boden), median(erste) / median(boden));
        std::printf("  re-render %.2f ms (target 10)\n", median(wieder));
    }
    last();
    return 0;
}
