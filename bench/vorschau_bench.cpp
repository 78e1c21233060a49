// How long the preview takes in the real main window for a 24-megapixel JPEG: from the user's action
// to the new picture in the image view, for the first preview of the photo (work copy, remap,
// orientation) and for repeated previews (remap only), against the bare Nona run on the same work copy.
#include "Einstellungszeilen.h"
#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"

#include "app/ProzessLaeufer.h"
#include "geometry/RemapSkript.h"
#include "ui/TGrundeinstellungen.h"
#include "ui/Vorschaubild.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> werte)
{
    std::sort(werte.begin(), werte.end());
    const size_t n = werte.size();
    return n % 2 ? werte[n / 2] : (werte[n / 2 - 1] + werte[n / 2]) / 2;
}

void zeile(const char* text, double ms)
{
    std::printf("%-58s %9.1f ms\n", text, ms);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    const int runden = 5;
    TestUmgebung::Arbeitsordner ordner;

    QElapsedTimer uhr;
    uhr.start();
    SynthetischesFisheye::Kamera kamera;
    kamera.breite = 6000;
    kamera.hoehe = 4000;
    kamera.ueberabtastung = 1;
    kamera.nickGrad = -10;
    const QString foto = ordner.pfad(QStringLiteral("raum_24mp.jpg"));
    if (!SynthetischesFisheye::speichere(SynthetischesFisheye::raum(kamera), foto, 92)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(foto));
        return 1;
    }
    std::printf("Foto 6000 x 4000 (%.1f MB) erzeugt in %.1f s\n\n", QFile(foto).size() / 1e6, uhr.elapsed() / 1000.0);

    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeZeile(Ini::BerechneVorschau, QString()); // the first preview is started by the box
    einstellungen.speichereInDatei(ordner.umgebung.konfigVerzeichnis + QStringLiteral("vorlan.ini"));

    SkriptDialoge dialoge;
    Verzeichnisvorgaben vorgaben{ordner.umgebung.konfigVerzeichnis, ordner.umgebung.tempVerzeichnis,
                                 ordner.umgebung.programmVerzeichnis};
    TGrundeinstellungen fenster({foto}, dialoge, vorgaben);
    fenster.show();
    QCoreApplication::processEvents();

    // On screen: the handler has put the picture into the view and the pending paint has run.
    auto bisAufDemSchirm = [&](const std::function<void()>& aktion) {
        QElapsedTimer t;
        t.start();
        aktion();
        // the preview is computed on a worker; the window shows it when the job reports back
        while (fenster.vorschauLaeuft())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        TestUmgebung::kind<Vorschaubild>(&fenster, "Vorschau")->repaint();
        QCoreApplication::processEvents();
        return double(t.nsecsElapsed()) / 1e6;
    };

    auto* box = TestUmgebung::kind<QCheckBox>(&fenster, "BerechneVorschau");
    const double erste = bisAufDemSchirm([&] { box->setChecked(true); });
    if (!dialoge.meldungen.isEmpty() || !TestUmgebung::kind<Vorschaubild>(&fenster, "Vorschau")->isVisible()) {
        std::fprintf(stderr, "no preview: %s\n", qPrintable(dialoge.meldungen.join(QLatin1Char('\n'))));
        return 1;
    }
    const QString p = fenster.umgebung().arbeitsDatei(QStringLiteral("Preview.jpg"));
    std::printf("Arbeitskopie %d x %d\n", fenster.vorschauEingabe().width(), fenster.vorschauEingabe().height());
    zeile("erste Vorschau (Arbeitskopie, Nona, ExifTool, Anzeige)", erste);

    // Repeated previews: a user's pick of another size mode, back and forth.
    std::vector<double> wiederholt;
    for (int i = 0; i < runden; ++i) {
        const int index = i % 2 ? 0 : 1;
        wiederholt.push_back(bisAufDemSchirm([&] {
            TestUmgebung::kind<QComboBox>(&fenster, "GroesseCombobox")->setCurrentIndex(index);
            emit TestUmgebung::kind<QComboBox>(&fenster, "GroesseCombobox")->activated(index);
        }));
    }
    zeile("wiederholte Vorschau, Median", median(wiederholt));

    // The bare remapper on the same work copy with the same script.
    RemapAuftrag auftrag;
    auftrag.eingabe = p;
    auftrag.ausgabe = ordner.pfad(QStringLiteral("nackt.jpg"));
    auftrag.breite = fenster.vorschauEingabe().width();
    auftrag.hoehe = fenster.vorschauEingabe().height();
    auftrag.quellFoto = foto;
    auftrag.orientierung = [] { return 1; };
    const QString skript = ordner.pfad(QStringLiteral("nackt.pto"));
    {
        QFile datei(skript);
        if (!datei.open(QIODevice::WriteOnly))
            return 1;
        datei.write((RemapSkriptZeilen(fenster.iniDaten(), auftrag).join(QStringLiteral("\n")) + QStringLiteral("\n"))
                        .toUtf8());
    }
    QProzessLaeufer blockierend;
    std::vector<double> nackt;
    for (int i = 0; i < runden; ++i) {
        QElapsedTimer t;
        t.start();
        const ProzessErgebnis e =
            blockierend.fuehreAus(TestUmgebung::nona(), {QStringLiteral("-o"), ordner.pfad(QStringLiteral("nackt")), skript});
        nackt.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!e.gestartet || e.exitCode != 0) {
            std::fprintf(stderr, "nona failed: %s\n", e.fehlerAusgabe.constData());
            return 1;
        }
    }
    zeile("Nona allein auf der Arbeitskopie, Median", median(nackt));
    std::printf("\nVerhältnis wiederholte Vorschau / Nona allein: %.2f\n", median(wiederholt) / median(nackt));
    std::printf("Verhältnis erste Vorschau / Nona allein:       %.2f\n", erste / median(nackt));
    fenster.close();
    return 0;
}
