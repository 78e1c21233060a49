#pragma once
// The program speaks German whatever the system's locale: Qt's own dialogs through Qt's German
// translation, and the system's error texts that reach a message through a table of their own.
#include <QString>

class QCoreApplication;

// German locale as default and Qt's German translation installed (kept alive by the application).
// Returns false when the translation is not installed; the program then shows Qt's English buttons.
bool InstalliereDeutsch(QCoreApplication& anwendung);

// `text` with the system's English error phrases ("No such file or directory", "Permission denied", …)
// replaced by their German wording; anything else stays as it is.
QString AufDeutsch(const QString& text);
