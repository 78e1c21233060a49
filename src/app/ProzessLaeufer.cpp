#include "app/ProzessLaeufer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

ProzessErgebnis QProzessLaeufer::fuehreAus(const QString& programm, const QStringList& argumente)
{
    ProzessErgebnis ergebnis;
    QProcess prozess;
    prozess.setProgram(programm);
    prozess.setArguments(argumente);
    prozess.setProcessChannelMode(QProcess::SeparateChannels);
    prozess.setInputChannelMode(QProcess::ManagedInputChannel);

    const bool mitEreignissen = m_warten != Warten::Blockierend && QCoreApplication::instance() != nullptr;
    QEventLoop schleife;
    if (mitEreignissen) {
        QObject::connect(&prozess, &QProcess::finished, &schleife, &QEventLoop::quit);
        QObject::connect(&prozess, &QProcess::errorOccurred, &schleife, [&](QProcess::ProcessError fehler) {
            if (fehler == QProcess::FailedToStart)
                schleife.quit();
        });
    }
    prozess.start();
    if (!prozess.waitForStarted(-1)) {
        ergebnis.startFehler = prozess.errorString();
        return ergebnis;
    }
    ergebnis.gestartet = true;
    prozess.closeWriteChannel();
    if (mitEreignissen) {
        if (prozess.state() != QProcess::NotRunning)
            schleife.exec(m_warten == Warten::OhneEingaben ? QEventLoop::ExcludeUserInputEvents
                                                           : QEventLoop::AllEvents);
    } else {
        prozess.waitForFinished(-1);
    }
    ergebnis.normalBeendet = prozess.exitStatus() == QProcess::NormalExit;
    ergebnis.exitCode = prozess.exitCode();
    ergebnis.standardAusgabe = prozess.readAllStandardOutput();
    ergebnis.fehlerAusgabe = prozess.readAllStandardError();
    return ergebnis;
}
