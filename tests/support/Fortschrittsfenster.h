#pragma once
// The progress window with its picker on the offscreen platform, the real tools behind a logging runner,
// and a folder of photos: the set-up of the window tests of the batch.
#include "StapelHilfen.h"
#include "TestUmgebung.h"
#include "ui/TBild.h"
#include "ui/TFortschrittEntfische.h"

#include <QDir>
#include <QSignalSpy>

struct Fortschrittsfenster {
    TestUmgebung::Arbeitsordner ordner;
    IniDaten daten = TestUmgebung::standardEinstellungen();
    SkriptDialoge dialoge;
    TBild bild;
    TFortschrittEntfische fortschritt{dialoge, bild};
    StapelHilfen::ProtokollLaeufer laeufer;
    QString fotos;

    Fortschrittsfenster()
    {
        fortschritt.setzeProzessLaeufer(laeufer);
        QDir(ordner.ordner.path()).mkpath(QStringLiteral("fotos"));
        fotos = ordner.pfad(QStringLiteral("fotos/"));
    }
    QString foto(const QString& name) const { return fotos + name; }
    QStringList dateien() const { return QDir(fotos).entryList(QDir::Files, QDir::Name); }
    // The batch over `liste` with `daten`, as the main window starts it; returns when the window has closed.
    void lauf(const QStringList& liste)
    {
        QSignalSpy fertig(&fortschritt, &QDialog::finished);
        fortschritt.oeffne(daten, liste, ordner.umgebung);
        QVERIFY2(fertig.count() > 0 || fertig.wait(300000), "the progress window did not close");
    }
};
