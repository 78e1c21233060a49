#include "app/ProzessLaeufer.h"

#include "app/Prozessgruppe.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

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
    // The program and whatever it starts form a group of their own, which ends with the run (see Prozessgruppe).
    const pid_t eltern = ::getpid();
    prozess.setChildProcessModifier([eltern] {
        WerdeEigeneProzessgruppe();
        if (::getppid() != eltern)
            ::_exit(127);
    });
    prozess.start();
    if (!prozess.waitForStarted(-1)) {
        ergebnis.startFehler = prozess.errorString();
        return ergebnis;
    }
    ergebnis.gestartet = true;
    const pid_t gruppe = static_cast<pid_t>(prozess.processId());
    Gruppenwache wache(gruppe);
    prozess.closeWriteChannel();
    while (prozess.state() != QProcess::NotRunning && !prozess.waitForFinished(AbbruchBlickMs)) {
        if (m_abbruch) {
            // Still running, so not yet reaped: the group's id is still this group's.
            if (gruppe > 0)
                ::kill(-gruppe, SIGKILL);
            else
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
