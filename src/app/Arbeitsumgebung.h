#pragma once
#include <QString>

// The directories a run works in. Every path ends in a separator, so file names are appended directly.
struct Arbeitsumgebung {
    QString konfigVerzeichnis;   // holds vorlan.ini
    QString tempVerzeichnis;     // private work directory of this run: Preview.jpg, Vorlan.pto ...
    QString programmVerzeichnis; // directory of the executable

    QString arbeitsDatei(const QString& name) const { return tempVerzeichnis + name; }
    QString iniPfad() const { return konfigVerzeichnis + QStringLiteral("vorlan.ini"); }
};
