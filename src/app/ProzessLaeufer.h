#pragma once
// Starting an external program: always with an argument vector, never through a shell.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

struct ProzessErgebnis {
    bool gestartet = false;     // false: the program could not be started at all
    bool normalBeendet = false; // false: crashed or killed
    bool abgebrochen = false;   // stopped by brichAb(), or not started after it
    int exitCode = -1;
    QByteArray standardAusgabe;
    QByteArray fehlerAusgabe;
    QString startFehler;        // the system's reason when it could not be started
};

class ProzessLaeufer {
public:
    virtual ~ProzessLaeufer() = default;
    // Runs the program to its end (no time limit) and returns what happened. Blocks the calling thread:
    // windows call it from a worker. The program runs in a process group of its own; whatever of the group is
    // left when it ends or is stopped is ended with it (see Prozessgruppe).
    virtual ProzessErgebnis fuehreAus(const QString& programm, const QStringList& argumente) = 0;
    // From any thread: the running program is stopped, and none is started until setzeZurueck().
    virtual void brichAb() {}
    virtual void setzeZurueck() {}
    // Whether brichAb() holds, for work that runs its programs by other means (an ExifSitzung of its own).
    virtual bool abgebrochen() const { return false; }
    // A command about to go to a program kept running for many commands (see ExifSitzung): runners that
    // watch what is run hear of it here, as of a start.
    virtual void vorBefehl(const QString& /*programm*/, const QStringList& /*argumente*/) {}
};

// The real runner.
class QProzessLaeufer : public ProzessLaeufer {
public:
    ProzessErgebnis fuehreAus(const QString& programm, const QStringList& argumente) override;
    void brichAb() override { m_abbruch = true; }
    void setzeZurueck() override { m_abbruch = false; }
    bool abgebrochen() const override { return m_abbruch; }

private:
    std::atomic<bool> m_abbruch{false};
};
