#pragma once
// A main window in a private scratch folder for the preview, profile and parameter tests: settings
// written by the test, dialogs answered by the test, real photos written by the test, and the real
// Nona and ExifTool, run through a runner that notes every start.
#include "HauptfensterTest.h"
#include "TestUmgebung.h"

#include "app/ProzessLaeufer.h"
#include "app/Start.h"
#include "imaging/BildDatei.h"
#include "ui/TGrundeinstellungen.h"
#include "VorschauWarten.h"
#include "ui/Vorschaubild.h"
#include "preview/Vorschaubilder.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QTest>

#include <memory>

// The real runner of the window, noting each start (it runs on the preview's worker): the program's file
// name, the window caption and whether the busy cursor was shown.
class NotierenderLaeufer : public ProzessLaeufer {
public:
    TGrundeinstellungen* fenster = nullptr;
    QStringList programme;
    QStringList titel;
    QList<bool> sanduhr;
    QStringList ansicht; // "Hinweis" when the busy note is shown, "Bild" when the picture so far stays

    ProzessErgebnis fuehreAus(const QString& programm, const QStringList& argumente) override
    {
        programme.append(QFileInfo(programm).fileName());
        titel.append(fenster ? fenster->windowTitle() : QString());
        const QCursor* zeiger = QApplication::overrideCursor();
        sanduhr.append(zeiger && zeiger->shape() == Qt::WaitCursor);
        QStringList sichtbar;
        if (fenster) {
            if (auto* hinweis = fenster->findChild<QWidget*>(QStringLiteral("VorschauBerechnung")); hinweis && hinweis->isVisible())
                sichtbar << QStringLiteral("Hinweis");
            if (auto* bild = fenster->findChild<QWidget*>(QStringLiteral("Vorschau")); bild && bild->isVisible())
                sichtbar << QStringLiteral("Bild");
        }
        ansicht.append(sichtbar.join(QLatin1Char('+')));
        return m_echt.fuehreAus(programm, argumente);
    }
    // Counted once the preview in hand is done.
    int laeufe(const QString& name) const
    {
        if (fenster)
            warteAufVorschau(*fenster);
        return int(programme.count(name));
    }
    void brichAb() override { m_echt.brichAb(); }
    void setzeZurueck() override { m_echt.setzeZurueck(); }
    void vergiss()
    {
        if (fenster)
            warteAufVorschau(*fenster);
        programme.clear();
        titel.clear();
        sanduhr.clear();
        ansicht.clear();
    }

private:
    QProzessLaeufer m_echt;
};

struct VorschauFenster {
    TestUmgebung::Arbeitsordner ordner;
    SkriptDialoge dialoge;
    Verzeichnisvorgaben vorgaben;
    NotierenderLaeufer laeufer;
    std::unique_ptr<TGrundeinstellungen> fenster;

    VorschauFenster()
    {
        vorgaben.konfigVerzeichnis = ordner.umgebung.konfigVerzeichnis;
        vorgaben.tempBasis = ordner.umgebung.tempVerzeichnis;
        vorgaben.programmVerzeichnis = ordner.umgebung.programmVerzeichnis;
    }

    // Starts the window with these settings and command-line arguments, and waits for the first preview
    // (if any); it is started inside the constructor, before the noting runner takes over.
    // `notieren` false keeps the window's own runner.
    TGrundeinstellungen& starte(const QStringList& argumente, const IniDaten& einstellungen, bool zeigen = true,
                                bool notieren = true)
    {
        einstellungen.speichereInDatei(vorgaben.konfigVerzeichnis + QStringLiteral("vorlan.ini"));
        fenster = std::make_unique<TGrundeinstellungen>(argumente, dialoge, vorgaben);
        laeufer.fenster = fenster.get();
        if (notieren)
            fenster->setzeProzessLaeufer(laeufer);
        if (zeigen) {
            fenster->show();
            if (!QTest::qWaitForWindowActive(fenster.get()))
                qWarning("main window did not become active");
        }
        if (!warteAufVorschau(*fenster))
            qWarning("the first preview did not end");
        return *fenster;
    }
    TGrundeinstellungen& starte(const QStringList& argumente)
    {
        return starte(argumente, TestUmgebung::standardEinstellungen());
    }

    template <typename T>
    T* finde(const char* name) const
    {
        return steuer<T>(*fenster, name);
    }

    QString arbeitsDatei(const QString& name) const { return fenster->umgebung().arbeitsDatei(name); }
    QString vorschauDatei() const { return arbeitsDatei(QStringLiteral("Preview.jpg")); }
    QString ergebnisDatei() const { return arbeitsDatei(QStringLiteral("Preview_vorlan.jpg")); }

    // Writes a photo into the scratch folder: JPEG or TIFF by the extension.
    QString foto(const QString& name, const QImage& bild) const
    {
        const QString pfad = ordner.pfad(name);
        if (name.endsWith(QLatin1String(".tif"), Qt::CaseInsensitive))
            SchreibeTiff(bild, pfad, TiffKompression::Lzw);
        else
            SchreibeJpeg(bild, pfad, 90);
        return pfad;
    }

    // Top half red, bottom half blue: tells after the remap which way the picture was turned.
    static QImage obenRot(int breite, int hoehe)
    {
        QImage bild(breite, hoehe, QImage::Format_RGB32);
        bild.fill(QColor(20, 40, 230));
        for (int y = 0; y < hoehe / 2; ++y) {
            auto* zeile = reinterpret_cast<QRgb*>(bild.scanLine(y));
            for (int x = 0; x < breite; ++x)
                zeile[x] = qRgb(230, 30, 20);
        }
        return bild;
    }
    static bool rot(QRgb p) { return qRed(p) > 150 && qBlue(p) < 110; }
    static bool blau(QRgb p) { return qBlue(p) > 150 && qRed(p) < 110; }

    // Sets the orientation value with the real ExifTool.
    static bool setzeOrientierung(const QString& pfad, int wert)
    {
        QProcess exiftool;
        exiftool.start(TestUmgebung::exiftool(), {QStringLiteral("-n"), QStringLiteral("-Orientation=%1").arg(wert),
                                                  QStringLiteral("-overwrite_original"), pfad});
        return exiftool.waitForFinished(60000) && exiftool.exitCode() == 0;
    }

    // What the image view shows now.
    QImage gezeigt() const
    {
        warteAufVorschau(*fenster);
        return steuer<Vorschaubild>(*fenster, "Vorschau")->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // A picture file fitted into the view and turned, as the view must show it.
    QImage erwartet(const QString& datei, int drehung) const
    {
        warteAufVorschau(*fenster);
        const QImage eingepasst = Vorschaubilder::EingepasstesBild(LiesBild(datei),
                                                                   fenster->palette().color(QPalette::Window));
        return Vorschaubilder::Gedreht(eingepasst, drehung).convertToFormat(QImage::Format_RGB32);
    }
    QColor rand() const { return fenster->palette().color(QPalette::Window); }
};
