#pragma once
// Starting an external program: always with an argument vector, never through a shell.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct ProzessErgebnis {
    bool gestartet = false;     // false: the program could not be started at all
    bool normalBeendet = false; // false: crashed or killed
    int exitCode = -1;
    QByteArray standardAusgabe;
    QByteArray fehlerAusgabe;
    QString startFehler;        // the system's reason when it could not be started
};

class ProzessLaeufer {
public:
    virtual ~ProzessLaeufer() = default;
    // Runs the program to its end (no time limit) and returns what happened.
    virtual ProzessErgebnis fuehreAus(const QString& programm, const QStringList& argumente) = 0;
};

// The real runner. While waiting it may keep the windows painting.
class QProzessLaeufer : public ProzessLaeufer {
public:
    enum class Warten {
        Blockierend,  // plain wait, no events (programs without windows, worker threads)
        OhneEingaben, // windows repaint, user input waits until the program has ended
        MitEingaben   // all events, e.g. a cancel button of a modal progress window
    };
    explicit QProzessLaeufer(Warten warten = Warten::Blockierend) : m_warten(warten) {}
    ProzessErgebnis fuehreAus(const QString& programm, const QStringList& argumente) override;

private:
    Warten m_warten;
};
