#include "app/ProzessLaeufer.h"

#include <QProcess>

namespace {
// How often a waiting run looks at the cancel flag: well below what a user notices.
constexpr int AbbruchBlickMs = 20;
} // namespace

ProzessErgebnis QProzessLaeufer::fuehreAus(const QString& programm, const QStringList& argumente)
{
    ProzessErgebnis ergebnis;
    if (m_abbruch) {
        ergebnis.abgebrochen = true;
        ergebnis.startFehler = QStringLiteral("abgebrochen");
        return ergebnis;
    }
    QProcess prozess;
    prozess.setProgram(programm);
    prozess.setArguments(argumente);
    prozess.setProcessChannelMode(QProcess::SeparateChannels);
    prozess.setInputChannelMode(QProcess::ManagedInputChannel);
    prozess.start();
    if (!prozess.waitForStarted(-1)) {
        ergebnis.startFehler = prozess.errorString();
        return ergebnis;
    }
    ergebnis.gestartet = true;
    prozess.closeWriteChannel();
    while (prozess.state() != QProcess::NotRunning && !prozess.waitForFinished(AbbruchBlickMs)) {
        if (m_abbruch) {
            prozess.kill();
            prozess.waitForFinished(-1);
            ergebnis.abgebrochen = true;
            break;
        }
    }
    ergebnis.normalBeendet = !ergebnis.abgebrochen && prozess.exitStatus() == QProcess::NormalExit;
    ergebnis.exitCode = prozess.exitCode();
    ergebnis.standardAusgabe = prozess.readAllStandardOutput();
    ergebnis.fehlerAusgabe = prozess.readAllStandardError();
    return ergebnis;
}
