// How long finding the image circle takes for a 24-megapixel circular fisheye JPEG: the shrunk decode, the
// search on the shrunk photo, and both together as SucheBildkreisImFoto does them, against the whole photo's
// decode; and the search as the window makes it, on the reduced decode its preview holds anyway. The photo is written at run time: a circle off the frame's centre, a textured scene darkened towards
// the rim, sensor-like noise, baseline JPEG at quality 95 (a camera file's size, so its entropy decoding costs
// what a real one costs).
//
//   kreissuche_bench [repetitions=9] [width=6000] [height=4000]
#include "imaging/Kreissuche.h"
#include "remap/Vorschau.h"

#include "Messung.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Messung::median;
using Messung::sekunden;

QImage kreisFoto(int breite, int hoehe, const Bildkreis& kreis)
{
    QImage bild(breite, hoehe, QImage::Format_RGB888);
    std::mt19937 zufall(42);
    std::normal_distribution<float> rauschen(0, 7);
    for (int y = 0; y < hoehe; ++y) {
        uchar* z = bild.scanLine(y);
        for (int x = 0; x < breite; ++x, z += 3) {
            const double dx = x - kreis.mitteX, dy = y - kreis.mitteY;
            const double t = std::hypot(dx, dy) / kreis.radius;
            float r = 8, g = 8, b = 8;
            if (t <= 1) {
                // patches in angle and radius, equidistant: the radius is the angle from the axis
                const int feld = static_cast<int>((std::atan2(dy, dx) + M_PI) * 9) * 31 + static_cast<int>(t * 14);
                const float hell = 60 + (feld * 2654435761u >> 24) % 170;
                const float vignette = 1 - 0.7f * static_cast<float>(t * t);
                r = hell * vignette;
                g = hell * vignette * 0.9f;
                b = hell * vignette * (0.6f + 0.4f * (feld % 3) / 2.f);
            }
            z[0] = static_cast<uchar>(std::clamp(r + rauschen(zufall), 0.f, 255.f));
            z[1] = static_cast<uchar>(std::clamp(g + rauschen(zufall), 0.f, 255.f));
            z[2] = static_cast<uchar>(std::clamp(b + rauschen(zufall), 0.f, 255.f));
        }
    }
    return bild;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int wiederholungen = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const int breite = argc > 2 ? atoi(argv[2]) : 6000;
    const int hoehe = argc > 3 ? atoi(argv[3]) : 4000;

    QTemporaryDir ordner;
    const QString foto = ordner.filePath(QStringLiteral("kreis.jpg"));
    const Bildkreis soll{breite / 2.0 + 0.06 * hoehe, hoehe / 2.0 - 0.03 * hoehe, 0.46 * hoehe};
    double erzeugt = sekunden([&] {
        if (!SynthetischesFisheye::speichere(kreisFoto(breite, hoehe, soll), foto, 95)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(foto));
            std::exit(1);
        }
    });
    std::printf("Foto %d x %d (%.1f MB) erzeugt in %.1f s\n", breite, hoehe, QFile(foto).size() / 1e6, erzeugt);

    const std::string pfad = QFile::encodeName(foto).toStdString();
    const int nenner = NennerFuer(breite, hoehe, KreissucheLangeSeite);
    std::vector<double> tGanz, tKlein, tSuche, tZusammen, tVorschau, tSucheVorschau;
    // The window's preview decodes the photo for a 640-pixel view (Vorschaubilder::Kante).
    constexpr int VorschauKante = 640;
    std::optional<Bildkreis> kreis;
    for (int i = 0; i < wiederholungen; ++i) {
        tGanz.push_back(sekunden([&] { LiesQuellbild(pfad, 1); }));
        Quellbild klein;
        tKlein.push_back(sekunden([&] { klein = LiesQuellbild(pfad, nenner); }));
        tSuche.push_back(sekunden([&] { SucheBildkreis(klein); }));
        tZusammen.push_back(sekunden([&] { kreis = SucheBildkreisImFoto(foto); }));
        std::optional<Remap::Vorschauquelle> vorschau;
        tVorschau.push_back(sekunden([&] { vorschau.emplace(pfad, VorschauKante); }));
        tSucheVorschau.push_back(sekunden([&] {
            if (const auto k = SucheBildkreis(vorschau->bild()))
                (void)k->skaliert(vorschau->nenner());
        }));
    }
    if (!kreis) {
        std::fprintf(stderr, "no circle found\n");
        return 1;
    }
    const double fehler = std::max({std::abs(kreis->mitteX - soll.mitteX), std::abs(kreis->mitteY - soll.mitteY),
                                    std::abs(kreis->radius - soll.radius)});
    std::printf("Kreis (%.1f, %.1f) r %.1f, gesucht (%.1f, %.1f) r %.1f: %.3f %% des Radius daneben\n\n", kreis->mitteX,
                kreis->mitteY, kreis->radius, soll.mitteX, soll.mitteY, soll.radius, 100 * fehler / soll.radius);

    const int kleinBreite = (breite + nenner - 1) / nenner, kleinHoehe = (hoehe + nenner - 1) / nenner;
    auto zeile = [](const QString& text, const std::vector<double>& t) {
        std::printf("%-52s %8.1f ms\n", qPrintable(text), 1000 * median(t));
    };
    std::printf("Median aus %d Läufen\n", wiederholungen);
    zeile(QStringLiteral("ganzes Foto dekodieren"), tGanz);
    zeile(QString::asprintf("verkleinert dekodieren (1/%d, %d x %d)", nenner, kleinBreite, kleinHoehe), tKlein);
    zeile(QStringLiteral("Kreissuche auf dem verkleinerten Foto"), tSuche);
    zeile(QStringLiteral("SucheBildkreisImFoto (Dekodieren und Suche)"), tZusammen);
    zeile(QStringLiteral("Vorschau des Fensters dekodieren"), tVorschau);
    zeile(QStringLiteral("Kreissuche auf der Dekodierung der Vorschau"), tSucheVorschau);
    std::printf("\nVerhältnis Suche / verkleinertes Dekodieren:  %.2f\n", median(tSuche) / median(tKlein));
    std::printf("Verhältnis Suche auf der Vorschau / 50 ms:     %.2f\n", median(tSucheVorschau) / 0.050);
    std::printf("Verhältnis zusammen / ganzes Dekodieren:      %.2f\n", median(tZusammen) / median(tGanz));
    std::printf("Verhältnis zusammen / 50 ms:                   %.2f\n", median(tZusammen) / 0.050);
    return 0;
}
