#pragma once
// A main window started inside a private scratch folder: its configuration, temp and program
// directories, a settings file written by the test, dialogs answered by the test, and the
// three other windows when a test needs them.
#include "TestUmgebung.h"

#include "app/Start.h"
#include "ui/TBild.h"
#include "ui/TFortschrittEntfische.h"
#include "ui/TExpertenEinstellungen.h"
#include "ui/TGrundeinstellungen.h"
#include "ui/Vorschaubild.h"
#include "VorschauWarten.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <memory>

// A control of the main window by its name (TestUmgebung::kind: a missing one fails the test).
template <typename T>
T* steuer(const TGrundeinstellungen& fenster, const char* name)
{
    return TestUmgebung::kind<T>(&fenster, name);
}

struct Hauptfenster {
    TestUmgebung::Arbeitsordner ordner;
    SkriptDialoge dialoge;
    Verzeichnisvorgaben vorgaben;
    std::unique_ptr<TBild> bild;
    std::unique_ptr<TGrundeinstellungen> fenster;
    TFortschrittEntfische* fortschritt = nullptr; // children of the window
    TExpertenEinstellungen* experten = nullptr;

    Hauptfenster()
    {
        vorgaben.konfigVerzeichnis = ordner.umgebung.konfigVerzeichnis;
        vorgaben.tempBasis = ordner.umgebung.tempVerzeichnis;
        vorgaben.programmVerzeichnis = ordner.umgebung.programmVerzeichnis;
    }
    ~Hauptfenster()
    {
        fenster.reset();
        bild.reset();
    }

    QString iniPfad() const { return vorgaben.konfigVerzeichnis + QStringLiteral("vorlan.ini"); }

    static void schreibe(const QString& pfad, const QByteArray& bytes)
    {
        QFile datei(pfad);
        QVERIFY2(datei.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(pfad));
        datei.write(bytes);
    }
    static QByteArray alsBytes(const QStringList& zeilen, const char* ende = "\r\n")
    {
        QByteArray bytes;
        for (const QString& z : zeilen)
            bytes += z.toUtf8() + ende;
        return bytes;
    }
    void schreibeIni(const QStringList& zeilen) { schreibe(iniPfad(), alsBytes(zeilen)); }

    // Default lines with the real tools, or with "<keiner>" so that no preview is possible.
    static QStringList standard(bool mitWerkzeugen = true)
    {
        return mitWerkzeugen ? TestUmgebung::standardEinstellungen().zeilen() : Ini::standardInhalt();
    }

    TGrundeinstellungen& starte(const QStringList& argumente = {}, bool mitFenstern = false)
    {
        if (mitFenstern)
            bild = std::make_unique<TBild>();
        fenster = std::make_unique<TGrundeinstellungen>(argumente, dialoge, vorgaben);
        if (mitFenstern && !fenster->startFehlgeschlagen()) {
            fortschritt = new TFortschrittEntfische(dialoge, *bild, fenster.get());
            experten = new TExpertenEinstellungen(fenster.get());
            fenster->setzeFenster(bild.get(), fortschritt, experten);
        }
        warteAufVorschau(*fenster);
        return *fenster;
    }

    template <typename T>
    T* finde(const char* name) const
    {
        return steuer<T>(*fenster, name);
    }

    // A reference line dragged with the left button over the image view, as its mouse events report it.
    void zieheHilfslinie(const QLine& linie) const
    {
        auto* bild = steuer<Vorschaubild>(*fenster, "Vorschau");
        emit bild->mausGedrueckt(Qt::LeftButton, Qt::NoModifier, Qt::LeftButton, linie.p1());
        emit bild->mausBewegt(Qt::NoModifier, Qt::LeftButton, linie.p2());
        emit bild->mausLosgelassen(Qt::LeftButton, Qt::NoModifier, Qt::NoButton, linie.p2());
    }

    QByteArray gespeichert() const
    {
        QFile datei(iniPfad());
        return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
    }
    QStringList gespeicherteZeilen() const { return IniDaten::zerlegeZeilen(gespeichert()); }

    // A small real photo (a plain colour pattern), written by the test.
    QString foto(const QString& name, int breite = 160, int hoehe = 120) const
    {
        QImage bild(breite, hoehe, QImage::Format_RGB888);
        bild.fill(Qt::darkCyan);
        for (int y = 0; y < hoehe; y += 10)
            for (int x = 0; x < breite; ++x)
                bild.setPixel(x, y, qRgb(240, 240, 240));
        const QString pfad = ordner.pfad(name);
        const bool tif = name.endsWith(QLatin1String(".tif"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".tiff"), Qt::CaseInsensitive);
        bild.save(pfad, tif ? "TIFF" : "JPEG");
        return pfad;
    }

    // The preview work files of the temp directory the window uses.
    QString arbeitsDatei(const QString& name) const { return fenster->umgebung().arbeitsDatei(name); }
    void legeVorschauDateienAn() const
    {
        schreibe(arbeitsDatei(QStringLiteral("Preview.jpg")), "x");
        schreibe(arbeitsDatei(QStringLiteral("Preview_vorlan.jpg")), "x");
    }
    bool vorschauDateienDa() const
    {
        return QFile::exists(arbeitsDatei(QStringLiteral("Preview.jpg")))
            || QFile::exists(arbeitsDatei(QStringLiteral("Preview_vorlan.jpg")));
    }
};
