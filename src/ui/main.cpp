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

#include <cstdio>
#include <cstring>

namespace {

const char* const Hilfe =
    "Aufruf: vorlan [FOTO|ORDNER …]\n"
    "\n"
    "Entfischt Fotos von Fisheye-Objektiven (JPEG und TIFF) in eine Panini-Projektion, eine rektilineare\n"
    "Projektion oder mit begradigtem Horizont, mit Vorschau und Profilen. Genannte Fotos (und die Fotos\n"
    "genannter Ordner) stehen im Fenster zur Wahl; ist „Einstellungsdialog bei Start?“ ausgeschaltet,\n"
    "werden sie sofort mit dem aktiven Profil entfischt.\n"
    "\n"
    "Einstellungen: ~/.config/vorlan/vorlan.ini. Ohne Fenster: vorlan-batch --help.\n"
    "\n"
    "  -h, --help   diese Hilfe\n"
    "  --version    die Version\n";

} // namespace

int main(int argc, char** argv)
{
    OeffneStandardkanaele();
    // Asked on a terminal, answered there: no window, no display needed.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Hilfe, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("vorlan " VORLAN_VERSION "\n", stdout);
        return 0;
    }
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
