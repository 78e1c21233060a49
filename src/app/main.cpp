// The program: the four windows in their order, then the event loop.
#include "app/Deutsch.h"
#include "app/Endesignale.h"
#include "app/Start.h"
#include "batch/TBild.h"
#include "batch/TFortschrittEntfische.h"
#include "ui/QtDialoge.h"
#include "ui/TExpertenEinstellungen.h"
#include "ui/TGrundeinstellungen.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorlan"));
    InstalliereDeutsch(app);
    // The run ends when the main window has saved the settings, not when some window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList argumente = QApplication::arguments();
    if (!argumente.isEmpty())
        argumente.removeFirst();

    QtDialoge dialoge;
    TGrundeinstellungen hauptfenster(argumente, dialoge, StandardVerzeichnisse());
    if (hauptfenster.startFehlgeschlagen())
        return 1;
    dialoge.setzeEltern(&hauptfenster);
    QObject::connect(&hauptfenster, &TGrundeinstellungen::beendet, &app, &QApplication::quit, Qt::QueuedConnection);

    TBild bild;
    TFortschrittEntfische fortschritt(dialoge, bild, &hauptfenster);
    TExpertenEinstellungen experten(&hauptfenster);
    hauptfenster.setzeFenster(&bild, &fortschritt, &experten);

    // A kill, a closed terminal or a logout ends the run as "Speichern/Ende" does.
    Endesignale signale;
    QObject::connect(&signale, &Endesignale::endeVerlangt, &hauptfenster, &TGrundeinstellungen::beendeAufSignal);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &hauptfenster, &TGrundeinstellungen::beendeAufSignal);

    hauptfenster.show();
    return QApplication::exec();
}
