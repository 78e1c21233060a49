// The built-in remapper against nona and against the bare libjpeg-turbo decode + encode of the same photo,
// measured side by side in one run; and the preview (first picture, re-render after a change).
//
//   remapper_bench [repetitions=3] [folder]
// With a folder, the photos and scripts are written there and kept (for a profiler).
#include "app/IniDaten.h"
#include "geometry/RemapSkript.h"
#include "remap/RemapParameter.h"
#include "remap/Remapper.h"
#include "remap/Vorschau.h"

#include "Messung.h"
#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"

#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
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

// A camera-like photo: the synthetic room with sensor noise, written as a baseline JPEG (q95, about 8 MB at 24 MP).
QString foto(const QString& ordner, int breite, int hoehe)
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
    const QString pfad = ordner + QStringLiteral("/foto_%1x%2.jpg").arg(breite).arg(hoehe);
    SynthetischesFisheye::speichere(bild, pfad, 95);
    return pfad;
}

// Decode and encode of the same photo with libjpeg-turbo alone: the floor of any file-to-file remap.
double nurJpeg(const QString& pfad, const QString& ziel)
{
    QFile datei(pfad);
    datei.open(QIODevice::ReadOnly);
    const QByteArray daten = datei.readAll();
    QElapsedTimer uhr;
    uhr.start();
    tjhandle d = tjInitDecompress();
    int w = 0, h = 0, s = 0, c = 0;
    tjDecompressHeader3(d, reinterpret_cast<const unsigned char*>(daten.constData()), daten.size(), &w, &h, &s, &c);
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    tjDecompress2(d, reinterpret_cast<const unsigned char*>(daten.constData()), daten.size(), rgb.data(), w, 0, h,
                  TJPF_RGB, 0);
    tjDestroy(d);
    tjhandle e = tjInitCompress();
    unsigned char* aus = nullptr;
    unsigned long groesse = 0;
    tjCompress2(e, rgb.data(), w, 0, h, TJPF_RGB, &aus, &groesse, TJSAMP_444, 97, 0);
    QFile z(ziel);
    z.open(QIODevice::WriteOnly);
    z.write(reinterpret_cast<const char*>(aus), static_cast<qint64>(groesse));
    z.close();
    tjFree(aus);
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
    auftrag.orientierung = [] { return 1; };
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
        if (!nona.isEmpty()) {
            // nona once per case: it takes seconds
            QElapsedTimer t;
            t.start();
            QProcess prozess;
            prozess.start(nona, {QStringLiteral("-o"), ordner.path() + QStringLiteral("/nona"), pto});
            prozess.waitForFinished(-1);
            nonaZeiten.push_back(sekunden(t));
        }
        const double e = median(eigen), j = median(jpeg);
        std::printf("  built-in (2 threads) %.3f s, bare decode+encode %.3f s: %.2f x the bare codec\n", e, j, e / j);
        if (!nonaZeiten.empty())
            std::printf("  nona %.2f s: built-in is %.1f x faster\n", nonaZeiten[0], nonaZeiten[0] / e);
    }

    // Preview of the 24-megapixel photo: first picture (decode at 1/8 + render) and a re-render after a change
    std::printf("\nPreview 750 x 500, spline36, of the 24 MP photo\n");
    {
        const QString pto = skript(ordner.path(), QStringLiteral("vorschau.pto"), foto24, 6000, 4000, QStringLiteral("Panini"));
        QFile sk(pto);
        sk.open(QIODevice::ReadOnly);
        Remap::RemapParameter p = Remap::LiesRemapSkript(sk.readAll().toStdString(), pto.toStdString());
        std::vector<double> erste, wieder;
        for (int r = 0; r < std::max(3, runden); ++r) {
            QElapsedTimer t;
            t.start();
            Remap::Vorschauquelle quelle(foto24.toStdString(), 750);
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
        std::printf("  first preview %.1f ms (target 80), re-render %.2f ms (target 10)\n", median(erste), median(wieder));
    }
    last();
    return 0;
}
