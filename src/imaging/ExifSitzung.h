#pragma once
// One ExifTool process kept open for many commands ("-stay_open True -@ -"): loading ExifTool costs far more
// than most commands it then runs. Arguments travel one per line on its standard input; each command ends with
// "-execute<N>" and is answered by "{ready<N>}" on standard output and, through "-echo4", on standard error, so
// both streams can be told apart per command.
//
// The process is started on the first command. A process that has died since the last command is replaced
// without a word; one that dies, hangs past the time limit or is cancelled during a command is killed, the
// command fails with a German message naming the photo, and the next command starts a new one.
//
// Plain processes and pipes (no QObject): the session may be made in one thread, used in another (one at a
// time) and destroyed in a third. ExifTool is ended with the thread that started it (so it never outlives a
// killed program); the next command then starts a new one.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <mutex>

#include <sys/types.h>

struct ExifAntwort {
    QByteArray standardAusgabe; // without the status and ready lines
    QByteArray fehlerAusgabe;   // without the ready line
    int status = 0;             // ExifTool's exit status for this command (0 success, 1 error, 2 a failed -if)
};

class ExifSitzung {
public:
    // ExifTool at `programm` (a name without a folder is looked up in PATH); nothing: a session without
    // ExifTool, which the metadata steps pass over.
    explicit ExifSitzung(std::optional<QString> programm);
    ~ExifSitzung(); // asks ExifTool to end, and kills it when it does not
    ExifSitzung(const ExifSitzung&) = delete;
    ExifSitzung& operator=(const ExifSitzung&) = delete;

    const std::optional<QString>& programm() const { return m_programm; }

    // Whether an argument can travel as one line: no line break in it, and nothing ExifTool would strip or
    // skip at a line's start (blanks, "#"). Empty arguments are blank lines, which ExifTool skips too.
    static bool passtInZeile(const QString& argument);
    static bool passtInZeilen(const QStringList& argumente);

    // Runs one command (the arguments of one ExifTool command line, without the program). `foto` names the
    // photo in messages. Throws VorlanFehler when ExifTool cannot be started, dies, gives no answer within the
    // time limit or is cancelled, and when an argument cannot travel as a line (see passtInZeile).
    ExifAntwort fuehreAus(const QStringList& argumente, const QString& foto);

    // Starts ExifTool now if none runs, so that it loads (about half a second, nearly all of it Perl loading its
    // modules) while other work goes on; the first command then finds it ready. Quiet: a start that fails is
    // tried again, and told, by that command.
    void starteVorab();

    // From any thread: the command in hand is stopped (its process killed) and none is run until setzeZurueck().
    void brichAb() { m_abbruch = true; }
    void setzeZurueck() { m_abbruch = false; }
    bool abgebrochen() const { return m_abbruch; }

    // How long one command may take before ExifTool counts as hung; 60 s unless set.
    void setzeZeitgrenze(int millisekunden) { m_zeitgrenzeMs = millisekunden; }
    // The running ExifTool's process id, 0 when none runs (for tests that end it from outside).
    pid_t prozessId() const;
    // Called once a command's arguments are on their way, before its answer is awaited (for tests).
    void setzeNachDemSenden(std::function<void()> beobachter) { m_nachDemSenden = std::move(beobachter); }
    // How many ExifTool processes this session has started.
    int starts() const { return m_starts; }

private:
    void starte(const QString& foto);
    void beende(bool hoeflich);
    bool lebt();

    std::optional<QString> m_programm;
    std::atomic<bool> m_abbruch{false};
    int m_zeitgrenzeMs = 60000;
    std::function<void()> m_nachDemSenden;
    mutable std::mutex m_sperre; // guards m_pid for prozessId() from another thread
    pid_t m_pid = 0;
    int m_ein = -1;     // ExifTool's standard input (a socket: a write to a dead reader fails instead of signalling)
    int m_aus = -1;     // its standard output
    int m_fehler = -1;  // its standard error
    unsigned m_nummer = 0;
    int m_starts = 0;
};
