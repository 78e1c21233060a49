// The program: the four windows in their order, then the event loop.
#include "app/Deutsch.h"
#include "app/Endesignale.h"
#include "app/Start.h"
#include "ui/TBild.h"
#include "ui/TFortschrittEntfische.h"
#include "ui/QtDialoge.h"
#include "ui/TExpertenEinstellungen.h"
#include "ui/TGrundeinstellungen.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorlan"));
    InstalliereDeutsch(app);
    // The run ends when the main window has saved the settings, not when some window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    // Names byte-exact from argv: arguments() would turn a Latin-1 "é" into U+FFFD, and so name another
    // file. A name whose bytes do not survive the way to text and back is refused by name.
    QStringList argumente;
    QStringList abgelehnt;
    for (int i = 1; i < argc; ++i) {
        const QByteArray roh(argv[i]);
        const QString text = QFile::decodeName(roh);
        if (QFile::encodeName(text) == roh)
            argumente.append(text);
        else
            abgelehnt.append(text);
    }

    QtDialoge dialoge;
    if (!abgelehnt.isEmpty())
        dialoge.meldung(QStringLiteral("Diese Namen sind nicht in UTF-8 kodiert und werden übergangen; bitte die "
                                       "Dateien umbenennen:\n") + abgelehnt.join(QLatin1Char('\n')));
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
