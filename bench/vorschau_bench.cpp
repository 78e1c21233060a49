// How fast the main window's own preview path is with the built-in remapper, for a camera-like 24-megapixel
// JPEG in a window whose view is 1600 x 1000: from choosing the photo to its first corrected picture on screen
// (and to the finer one that follows), the picture after one slider step while dragging and by an arrow key,
// and the 100 % view: its first region (the photo decoded whole) and a region after a pan. Medians of several
// rounds, side by side; nothing is asserted. No process is started on the way (no ExifTool: the orientation comes from the photo's
// own header).
#include "Messung.h"
#include "TestUmgebung.h"

#include "geometry/RemapJob.h"
#include "imaging/BildDatei.h"
#include "remap/Vorschau.h"
#include "ui/TGrundeinstellungen.h"
#include "ui/Vorschaubild.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace {

double median(std::vector<double> werte)
{
    std::sort(werte.begin(), werte.end());
    const size_t n = werte.size();
    return n % 2 ? werte[n / 2] : (werte[n / 2 - 1] + werte[n / 2]) / 2;
}

void zeile(const char* text, const std::vector<double>& werte, const char* ziel)
{
    const auto [kleinster, groesster] = std::minmax_element(werte.begin(), werte.end());
    std::printf("%-52s %8.1f ms  (%6.1f … %6.1f, %zu Runden; Ziel %s)\n", text, median(werte), *kleinster, *groesster,
                werte.size(), ziel);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    const int runden = 7;
    TestUmgebung::Arbeitsordner ordner;

    QElapsedTimer uhr;
    uhr.start();
    // A camera's file size and noise: its entropy decoding costs what a real photo's costs (a plain synthetic
    // room of 1.4 MB decodes seven times faster and would flatter every figure below).
    // Two copies: choosing the other one each round decodes anew, as choosing a new photo does.
    const QStringList fotos = {ordner.pfad(QStringLiteral("kamera_24mp_a.jpg")), ordner.pfad(QStringLiteral("kamera_24mp_b.jpg"))};
    if (!QFile::exists(Messung::kameraFoto(fotos[0], 6000, 4000)) || !QFile::copy(fotos[0], fotos[1])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(fotos[0]));
        return 1;
    }
    std::printf("Foto 6000 x 4000 (%.1f MB) erzeugt in %.1f s\n\n", QFile(fotos[0]).size() / 1e6, uhr.elapsed() / 1000.0);

    // The built-in remapper; no ExifTool, so that the profile suggestion starts no process beside the preview.
    IniDaten einstellungen(Ini::standardInhalt(Ini::Eingebaut, Ini::Keiner));
    einstellungen.speichereInDatei(ordner.umgebung.konfigVerzeichnis + QStringLiteral("vorlan.ini"));

    SkriptDialoge dialoge;
    Verzeichnisvorgaben vorgaben{ordner.umgebung.konfigVerzeichnis, ordner.umgebung.tempVerzeichnis,
                                 ordner.umgebung.programmVerzeichnis};
    TGrundeinstellungen fenster({}, dialoge, vorgaben);
    fenster.resize(1600 + 382, 1000 + 33); // the view 1600 x 1000
    fenster.show();
    if (!QTest::qWaitForWindowExposed(&fenster))
        std::fprintf(stderr, "the window is not exposed\n");
    auto* ansicht = TestUmgebung::kind<Vorschaubild>(&fenster, "Vorschau");
    std::printf("Vorschaufläche %d x %d\n\n", ansicht->width(), ansicht->height());

    int gezeigt = 0;
    QObject::connect(&fenster, &TGrundeinstellungen::vorschauGezeigt, [&] { ++gezeigt; });
    // From the action to the picture painted: `bilder` pictures shown (or all previews done).
    auto bisGezeigt = [&](const std::function<void()>& aktion, int bilder) {
        QElapsedTimer t;
        const int vorher = gezeigt;
        t.start();
        aktion();
        while (gezeigt < vorher + bilder && (fenster.vorschauLaeuft() || gezeigt == vorher))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ansicht->repaint();
        QCoreApplication::processEvents();
        return double(t.nsecsElapsed()) / 1e6;
    };
    auto allesFertig = [&] {
        while (fenster.vorschauLaeuft())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    std::vector<double> erstes, feiner;
    for (int i = 0; i < runden; ++i) {
        QElapsedTimer t;
        t.start();
        erstes.push_back(bisGezeigt([&] { fenster.waehleBilder({fotos[i % 2]}); }, 1));
        allesFertig();
        feiner.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    if (!dialoge.meldungen.isEmpty() || !ansicht->isVisible()) {
        std::fprintf(stderr, "no preview: %s\n", qPrintable(dialoge.meldungen.join(QLatin1Char('\n'))));
        return 1;
    }

    // A drag of the squeeze slider: each step renders from the photo in memory.
    auto* regler = TestUmgebung::kind<QSlider>(&fenster, "StauchungTrackBar");
    std::vector<double> schritt;
    regler->setSliderDown(true);
    for (int i = 0; i < runden; ++i)
        schritt.push_back(bisGezeigt([&] { regler->setValue(regler->value() + (i % 2 ? 1 : -1)); }, 1));
    regler->setSliderDown(false);
    allesFertig();
    // The arrow keys on the slider: each press shows a picture at once, the sharp one follows when none waits.
    regler->setFocus();
    std::vector<double> taste;
    for (int i = 0; i < runden; ++i) {
        taste.push_back(bisGezeigt([&] { QTest::keyClick(regler, i % 2 ? Qt::Key_Right : Qt::Key_Left); }, 1));
        allesFertig();
    }

    // 100 %: key 1 decodes the photo whole once; then drags of 120 pixels render one region each.
    std::vector<double> zoom;
    for (int i = 0; i < 3; ++i) {
        zoom.push_back(bisGezeigt([&] { QTest::keyClick(&fenster, Qt::Key_1); }, 1));
        allesFertig();
        bisGezeigt([&] { QTest::keyClick(&fenster, Qt::Key_0); }, 1);
        allesFertig();
        // a new photo's whole decoding each time
        bisGezeigt([&] { fenster.waehleBilder({fotos[(i + 1) % 2]}); }, 1);
        allesFertig();
    }
    bisGezeigt([&] { QTest::keyClick(&fenster, Qt::Key_1); }, 1);
    allesFertig();
    std::vector<double> schwenk;
    for (int i = 0; i < runden; ++i) {
        const QPoint von(800, 500);
        const QPoint nach = von + (i % 2 ? QPoint(120, 60) : QPoint(-120, -60));
        QTest::mousePress(ansicht, Qt::LeftButton, {}, von);
        schwenk.push_back(bisGezeigt([&] { QTest::mouseMove(ansicht, nach); }, 1));
        QTest::mouseRelease(ansicht, Qt::LeftButton, {}, nach);
        allesFertig();
    }
    if (!fenster.hundertProzent()) {
        std::fprintf(stderr, "no 100 %% view\n");
        return 1;
    }

    // The parts alone, on the same photo and settings: what the window adds is the difference.
    RemapAuftrag auftrag;
    auftrag.eingabe = fotos[0];
    auftrag.breite = 6000;
    auftrag.hoehe = 4000;
    auftrag.quellFoto = fotos[0];
    auftrag.orientierung = [] { return Orientierung::ausExif(1); };
    const Arbeitswerte werte = leseArbeitswerte(fenster.iniDaten());
    Remap::RemapParameter parameter = RemapJob(werte.profil, werte.einstellungen, auftrag);
    const std::string pfad = QFile::encodeName(fotos[0]).toStdString();
    auto gemessen = [&](const std::function<void()>& arbeit, int n) {
        std::vector<double> zeiten;
        for (int i = 0; i < n; ++i) {
            QElapsedTimer t;
            t.start();
            arbeit();
            zeiten.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        return zeiten;
    };
    const auto achtel = gemessen([&] { Remap::Vorschauquelle q(pfad, 640); }, runden);
    const auto pruefung = gemessen([&] { PruefeBilddaten(fotos[0]); }, runden);
    const Remap::Vorschauquelle viertel(pfad, 1500); // the window's: the long side of the output as shown
    const Remap::Vorschauquelle ganz(pfad, std::numeric_limits<int>::max());
    Remap::RemapParameter bilinear = parameter;
    bilinear.interpolator = 5;
    const auto zeichnenSchnell = gemessen([&] { viertel.rendere(bilinear, 1600, 1000); }, runden);
    const auto zeichnenVoll = gemessen([&] { viertel.rendere(parameter, 1600, 1000); }, runden);
    const auto ausschnitt = gemessen([&] { ganz.rendereAusschnitt(parameter, 2000, 1200, 1600, 1000); }, runden);

    double last[3] = {0, 0, 0};
    if (FILE* datei = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(datei, "%lf %lf %lf", &last[0], &last[1], &last[2]) != 3)
            last[0] = 0;
        std::fclose(datei);
    }
    std::printf("%u Kerne, Systemlast %.1f (die Zeiten gelten für diese Last)\n\n", std::thread::hardware_concurrency(), last[0]);
    zeile("Foto gewählt -> erstes entzerrtes Bild (1/8 dekodiert)", erstes, "<= 120 ms");
    zeile("Foto gewählt -> feineres Bild für 1600 x 1000", feiner, "-");
    zeile("ein Reglerschritt beim Ziehen, 1600 x 1000", schritt, "<= 15 ms");
    zeile("ein Reglerschritt mit der Pfeiltaste, 1600 x 1000", taste, "<= 15 ms");
    zeile("Taste 1: erster 100-%-Ausschnitt (ganz dekodiert)", zoom, "-");
    zeile("100 %: Ausschnitt 1600 x 1000 nach dem Verschieben", schwenk, "<= 30 ms");
    std::printf("\nallein:\n");
    zeile("  1/8 dekodieren (6000 x 4000 -> 750 x 500)", achtel, "~95 ms");
    zeile("  Datenprüfung (1/8, sorgfältig; nach dem 1. Bild)", pruefung, "-");
    zeile("  1600 x 1000 zeichnen, bilinear (aus 1/4)", zeichnenSchnell, "-");
    zeile("  1600 x 1000 zeichnen, Interpolator des Profils", zeichnenVoll, "-");
    zeile("  100-%-Ausschnitt 1600 x 1000 zeichnen", ausschnitt, "-");
    fenster.close();
    return 0;
}
