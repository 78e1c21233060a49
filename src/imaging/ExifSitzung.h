#pragma once
// One ExifTool process kept open for many commands ("-stay_open True -@ -"): loading ExifTool costs far more
// than most commands it then runs. Arguments travel one per line on its standard input, so a command has no
// limit on its length; each command ends with "-execute<N>" and is answered by "{ready<N>}" on standard output
// and, through "-echo4", on standard error, so both streams can be told apart per command.
//
// The process is started on the first command. A process that has died since the last command is replaced
// without a word; one that dies, hangs past the time limit (which grows with the size of the command's files)
// or is cancelled during a command is killed, the command fails with a German message naming the photo, and
// the next command starts a new one.
//
// ExifTool runs in a process group of its own (a wrapper script and whatever it starts with it), and the whole
// group ends with the process: on a cancel, the time limit, the session's end, and the death of this program
// (see Prozessgruppe). ExifTool itself also goes with the thread that started it; the next command then starts
// a new one.
//
// Plain processes and pipes (no QObject): the session may be made in one thread, used in another (one at a
// time) and destroyed in a third.
#include "app/Fehler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>

#include <sys/types.h>

struct ExifAntwort {
    QByteArray standardAusgabe; // without the status and ready lines
    QByteArray fehlerAusgabe;   // without the ready line
    int status = 0;             // ExifTool's exit status for this command (0 success, 1 error, 2 a failed -if)
};

class Gruppenwache;

// ExifTool as a run finds it from the profile's setting. Nothing set ("<keiner>") is none. An empty setting is
// the ExifTool on the search path (PATH), looked up anew each time it is asked for (each start of a session's
// process, each run), so that one installed later is found. Anything else is the program to start as it
// stands (a name without a folder is looked up in PATH when it is started, and a start that fails is an error).
struct ExifToolFund {
    QString programm; // empty: there is none
    QString grund;    // without a program: why, in German, as it follows "Metadaten nicht übernommen: "
};
ExifToolFund FindeExifTool(const std::optional<QString>& eingestellt);

// How long one ExifTool command may take before it counts as hung: `grundMs`, and 2 s more for each MiB of
// the files it reads or writes (a write rewrites the whole file, on a slow disk or a network folder too).
int ExifToolZeitgrenzeMs(qint64 dateiBytes, int grundMs = 60000);

// A command that did not come to its end, and what became of ExifTool, for callers that word it their own way.
class ExifToolFehler : public VorlanFehler {
public:
    enum class Art {
        Start,      // could not be started (or there is none)
        Beendet,    // ended during the command: by itself (status() its exit status) or by a signal (-1)
        Zeitgrenze, // gave no answer within the time limit, and was killed
        Abbruch,    // cancelled
    };
    ExifToolFehler(Art art, const QString& text, int status = -1, QString gesagt = {})
        : VorlanFehler(text), m_art(art), m_status(status), m_gesagt(std::move(gesagt))
    {
    }
    Art art() const { return m_art; }
    int status() const { return m_status; }
    // What ExifTool printed on standard error before it ended, trimmed; for a start that failed, the reason.
    const QString& gesagt() const { return m_gesagt; }

private:
    Art m_art;
    int m_status;
    QString m_gesagt;
};

class ExifSitzung {
public:
    // ExifTool as the profile sets it (see FindeExifTool); nothing: a session without ExifTool, which the
    // metadata steps pass over (and say so). The time limit's base is 60 s, or the milliseconds in the
    // environment variable VORLAN_EXIFTOOL_ZEITGRENZE_MS (for tests of a hanging ExifTool).
    explicit ExifSitzung(std::optional<QString> programm);
    ~ExifSitzung(); // asks ExifTool to end, and kills it when it does not
    ExifSitzung(const ExifSitzung&) = delete;
    ExifSitzung& operator=(const ExifSitzung&) = delete;

    // The setting as given.
    const std::optional<QString>& programm() const { return m_programm; }
    // Why this session has no ExifTool to run (none set, none found in PATH); empty when it has one.
    QString keinExifToolGrund() const { return FindeExifTool(m_programm).grund; }

    // Whether an argument can travel as one line: no line break in it, and nothing ExifTool would strip or
    // skip at a line's start (blanks, "#"). Empty arguments are blank lines, which ExifTool skips too.
    static bool passtInZeile(const QString& argument);
    static bool passtInZeilen(const QStringList& argumente);

    // Runs one command (the arguments of one ExifTool command line, without the program). `foto` names the
    // photo in messages; `dateiBytes`, the size of the files the command reads or writes, sets its time limit
    // (ExifToolZeitgrenzeMs). Throws ExifToolFehler when ExifTool cannot be started, dies, gives no answer within
    // the time limit or is cancelled, and VorlanFehler when an argument cannot travel as a line (see passtInZeile).
    ExifAntwort fuehreAus(const QStringList& argumente, const QString& foto, qint64 dateiBytes = 0);

    // Starts ExifTool now if none runs, so that it loads (about half a second, nearly all of it Perl loading its
    // modules) while other work goes on; the first command then finds it ready. Quiet: a start that fails is
    // tried again, and told, by that command.
    void starteVorab();

    // From any thread: the command in hand is stopped (its process killed) and none is run until setzeZurueck().
    void brichAb() { m_abbruch = true; }
    void setzeZurueck() { m_abbruch = false; }
    bool abgebrochen() const { return m_abbruch || (m_abbruchAuch && m_abbruchAuch()); }
    // A further cancel flag, asked from the session's own thread (the cancel of a ProzessLaeufer whose work this
    // session does).
    void setzeAbbruchAuch(std::function<bool()> frage) { m_abbruchAuch = std::move(frage); }

    // The base of the time limit of one command (see ExifToolZeitgrenzeMs); 60 s unless set.
    void setzeZeitgrenze(int millisekunden) { m_zeitgrenzeMs = millisekunden; }
    int zeitgrenzeMs() const { return m_zeitgrenzeMs; }
    // The running ExifTool's process id, 0 when none runs (for tests that end it from outside); it is also the
    // id of its process group.
    pid_t prozessId() const;
    // Called once a command's arguments are on their way, before its answer is awaited (for tests).
    void setzeNachDemSenden(std::function<void()> beobachter) { m_nachDemSenden = std::move(beobachter); }
    // How many ExifTool processes this session has started.
    int starts() const { return m_starts; }

private:
    enum class Ende { Sofort, Abwarten, Hoeflich };
    void starte(const QString& foto);
    // Ends the process and its group; returns its wait status, -1 when none ran.
    int beende(Ende wie);
    bool lebt();

    std::optional<QString> m_programm;
    std::atomic<bool> m_abbruch{false};
    std::function<bool()> m_abbruchAuch;
    int m_zeitgrenzeMs = 60000;
    std::function<void()> m_nachDemSenden;
    mutable std::mutex m_sperre; // guards m_pid for prozessId() from another thread
    pid_t m_pid = 0;
    std::unique_ptr<Gruppenwache> m_wache; // watches the process's group while it runs
    int m_ein = -1;     // ExifTool's standard input (a socket: a write to a dead reader fails instead of signalling)
    int m_aus = -1;     // its standard output
    int m_fehler = -1;  // its standard error
    unsigned m_nummer = 0;
    int m_starts = 0;
};
