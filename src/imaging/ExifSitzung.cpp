#include "imaging/ExifSitzung.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "app/Prozessgruppe.h"
#include "imaging/ExifTool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// How often a waiting command looks at the cancel flag: well below what a user notices.
constexpr int AbbruchBlickMs = 20;
// How long a polite end may take before the process is killed.
constexpr int EndeWartenMs = 2000;

void schliesse(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Sends all of `daten`; false when the reader is gone.
bool sendeGanz(int fd, const QByteArray& daten)
{
    qsizetype gesendet = 0;
    while (gesendet < daten.size()) {
        const ssize_t n = ::send(fd, daten.constData() + gesendet, static_cast<size_t>(daten.size() - gesendet), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        gesendet += n;
    }
    return true;
}

// The position just past the line `zeile` (which must end in '\n') in `text`, -1 when it is not there.
qsizetype zeilenEnde(const QByteArray& text, const QByteArray& zeile)
{
    qsizetype von = 0;
    for (;;) {
        const qsizetype stelle = text.indexOf(zeile, von);
        if (stelle < 0)
            return -1;
        if (stelle == 0 || text.at(stelle - 1) == '\n')
            return stelle + zeile.size();
        von = stelle + 1;
    }
}

// What ExifTool said on stderr before it ended, for a message (its minor warnings only where it said nothing else).
QString gesagtVon(const QByteArray& fehler)
{
    return ExifToolMeldungAusText(fehler);
}

} // namespace

ExifToolFund FindeExifTool(const std::optional<QString>& eingestellt)
{
    if (!eingestellt)
        return {QString(), QStringLiteral("im Profil ist kein ExifTool gewählt.")};
    if (!eingestellt->isEmpty())
        return {*eingestellt, QString()};
    const QString gefunden = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (gefunden.isEmpty())
        return {QString(), QStringLiteral("kein ExifTool gefunden (das Profil nennt keines, und im Suchpfad PATH "
                                          "liegt keines).")};
    return {gefunden, QString()};
}

int ExifToolZeitgrenzeMs(qint64 dateiBytes, int grundMs)
{
    constexpr qint64 MsJeMiB = 2000;
    constexpr qint64 MiB = 1024 * 1024;
    const qint64 dazu = std::max<qint64>(dateiBytes, 0) / MiB * MsJeMiB + std::max<qint64>(dateiBytes, 0) % MiB * MsJeMiB / MiB;
    return static_cast<int>(std::min<qint64>(std::max(grundMs, 0) + dazu, std::numeric_limits<int>::max()));
}

ExifSitzung::ExifSitzung(std::optional<QString> programm) : m_programm(std::move(programm))
{
    bool ok = false;
    const int ausUmgebung = qEnvironmentVariableIntValue("VORLAN_EXIFTOOL_ZEITGRENZE_MS", &ok);
    if (ok && ausUmgebung > 0)
        m_zeitgrenzeMs = ausUmgebung;
}

ExifSitzung::~ExifSitzung()
{
    beende(Ende::Hoeflich);
}

bool ExifSitzung::passtInZeile(const QString& argument)
{
    if (argument.isEmpty() || argument.contains(QLatin1Char('\n')) || argument.contains(QLatin1Char('\r')))
        return false;
    const QChar erstes = argument.front();
    return !erstes.isSpace() && erstes != QLatin1Char('#');
}

bool ExifSitzung::passtInZeilen(const QStringList& argumente)
{
    for (const QString& argument : argumente)
        if (!passtInZeile(argument))
            return false;
    return true;
}

pid_t ExifSitzung::prozessId() const
{
    const std::lock_guard<std::mutex> halten(m_sperre);
    return m_pid;
}

void ExifSitzung::starte(const QString& foto)
{
    const ExifToolFund fund = FindeExifTool(m_programm);
    if (fund.programm.isEmpty())
        throw ExifToolFehler(ExifToolFehler::Art::Start,
                             QStringLiteral("Für „%1“ gibt es kein ExifTool: %2").arg(Anzeigepfad(foto), fund.grund), -1,
                             fund.grund);
    const QString& programm = fund.programm;
    int ein[2] = {-1, -1};
    int aus[2] = {-1, -1};
    int fehler[2] = {-1, -1};
    auto aufgeben = [&](const QString& grund) {
        for (int* paar : {ein, aus, fehler}) {
            schliesse(paar[0]);
            schliesse(paar[1]);
        }
        throw ExifToolFehler(ExifToolFehler::Art::Start,
                             QStringLiteral("ExifTool („%1“) konnte für „%2“ nicht gestartet werden: %3")
                                 .arg(Anzeigepfad(programm), Anzeigepfad(foto), grund),
                             -1, grund);
    };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ein) != 0 || ::pipe2(aus, O_CLOEXEC) != 0
        || ::pipe2(fehler, O_CLOEXEC) != 0)
        aufgeben(QString::fromLocal8Bit(std::strerror(errno)));

    // A program name without a folder is looked up here: between fork and exec only the simplest calls are safe.
    QString pfad = programm;
    if (!pfad.contains(QLatin1Char('/'))) {
        pfad = QStandardPaths::findExecutable(programm);
        if (pfad.isEmpty())
            aufgeben(QStringLiteral("Programm nicht gefunden"));
    }
    const QByteArray datei = QFile::encodeName(pfad);
    // ExifTool reads its arguments one per line from standard input until told to stop.
    const char* argv[] = {datei.constData(), "-stay_open", "True", "-@", "-", nullptr};
    // Tells the parent why exec failed; closed without a word when it succeeded.
    int melder[2] = {-1, -1};
    if (::pipe2(melder, O_CLOEXEC) != 0)
        aufgeben(QString::fromLocal8Bit(std::strerror(errno)));
    const pid_t eltern = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ein[1], 0);
        ::dup2(aus[1], 1);
        ::dup2(fehler[1], 2);
        WerdeEigeneProzessgruppe();
        if (::getppid() != eltern)
            ::_exit(127);
        ::execve(datei.constData(), const_cast<char**>(argv), environ);
        const int grund = errno;
        [[maybe_unused]] const ssize_t n = ::write(melder[1], &grund, sizeof grund);
        ::_exit(127);
    }
    const int forkFehler = errno;
    ::close(melder[1]);
    if (pid < 0) {
        ::close(melder[0]);
        aufgeben(QString::fromLocal8Bit(std::strerror(forkFehler)));
    }
    // The same from this side, so that the group exists before anyone may kill it (fails harmlessly once the
    // child has exec'd: it made the group itself).
    ::setpgid(pid, pid);
    int grund = 0;
    ssize_t gelesen;
    do {
        gelesen = ::read(melder[0], &grund, sizeof grund);
    } while (gelesen < 0 && errno == EINTR);
    ::close(melder[0]);
    if (gelesen == static_cast<ssize_t>(sizeof grund)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        aufgeben(QString::fromLocal8Bit(std::strerror(grund)));
    }
    schliesse(ein[1]);
    schliesse(aus[1]);
    schliesse(fehler[1]);
    m_ein = ein[0];
    m_aus = aus[0];
    m_fehler = fehler[0];
    m_wache = std::make_unique<Gruppenwache>(pid);
    {
        const std::lock_guard<std::mutex> halten(m_sperre);
        m_pid = pid;
    }
    ++m_starts;
}

void ExifSitzung::starteVorab()
{
    if (abgebrochen() || lebt())
        return;
    try {
        starte(QString());
    } catch (const VorlanFehler&) {
        // the command that needs it says why
    }
}

bool ExifSitzung::lebt()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0)
        return true;
    // Ended (and now reaped) or no longer ours: either way there is nothing to talk to. What it left in its
    // group goes with the watch.
    {
        const std::lock_guard<std::mutex> halten(m_sperre);
        m_pid = 0;
    }
    beende(Ende::Sofort);
    return false;
}

int ExifSitzung::beende(Ende wie)
{
    pid_t pid;
    {
        const std::lock_guard<std::mutex> halten(m_sperre);
        pid = m_pid;
        m_pid = 0;
    }
    int status = -1;
    if (pid > 0 && wie != Ende::Sofort) {
        // Asked to end, or already ending by itself (its output closed): a moment to do so on its own.
        if (wie == Ende::Hoeflich) {
            if (m_ein >= 0 && sendeGanz(m_ein, QByteArrayLiteral("-stay_open\nFalse\n")))
                schliesse(m_ein);
            else
                wie = Ende::Sofort;
        }
        QElapsedTimer uhr;
        uhr.start();
        while (wie != Ende::Sofort) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR)) {
                pid = 0;
                break;
            }
            if (uhr.elapsed() > EndeWartenMs)
                break;
            ::usleep(2000);
        }
    }
    if (pid > 0) {
        // Not reaped yet, so its id is still its group's.
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Whatever else of the group is left (what a wrapper started beside ExifTool), and the watch.
    m_wache.reset();
    schliesse(m_ein);
    schliesse(m_aus);
    schliesse(m_fehler);
    return status;
}

ExifAntwort ExifSitzung::fuehreAus(const QStringList& argumente, const QString& foto, qint64 dateiBytes)
{
    const QString wer = Anzeigepfad(foto);
    for (const QString& argument : argumente)
        if (!passtInZeile(argument))
            throw VorlanFehler(QStringLiteral("Ein Argument für ExifTool zu „%1“ lässt sich nicht als Zeile übergeben: „%2“")
                                   .arg(wer, argument));
    const auto abbruch = [&] {
        return ExifToolFehler(ExifToolFehler::Art::Abbruch, QStringLiteral("ExifTool wurde bei „%1“ abgebrochen.").arg(wer));
    };
    if (abgebrochen())
        throw abbruch();

    const unsigned nummer = ++m_nummer;
    QByteArray befehl;
    for (const QString& argument : argumente)
        befehl += QFile::encodeName(argument) + '\n';
    // "-echo3"/"-echo4" print after the command is done: its exit status on stdout, a ready mark on stderr.
    befehl += "-echo3\n{status" + QByteArray::number(nummer) + ":${status}}\n";
    befehl += "-echo4\n{ready" + QByteArray::number(nummer) + "}\n";
    befehl += "-execute" + QByteArray::number(nummer) + '\n';

    // An ExifTool that ended by itself: its exit status, or the signal that ended it; either way its group is gone.
    const auto beendet = [&](const QString& text, const QByteArray& fehler, int status) {
        const bool selbst = status >= 0 && WIFEXITED(status);
        return ExifToolFehler(ExifToolFehler::Art::Beendet, text, selbst ? WEXITSTATUS(status) : -1, gesagtVon(fehler));
    };
    // A process that died since the last command has run nothing of this one: a fresh one takes it. One
    // started for this very command that takes nothing has ended at once (no ExifTool, a wrong program).
    const bool frisch = !lebt();
    if (frisch)
        starte(foto);
    if (!sendeGanz(m_ein, befehl)) {
        if (frisch) {
            const int status = beende(Ende::Abwarten);
            throw beendet(QStringLiteral("ExifTool nimmt für „%1“ keine Befehle an.").arg(wer), QByteArray(), status);
        }
        beende(Ende::Sofort);
        starte(foto);
        if (!sendeGanz(m_ein, befehl)) {
            const int status = beende(Ende::Abwarten);
            throw beendet(QStringLiteral("ExifTool nimmt für „%1“ keine Befehle an.").arg(wer), QByteArray(), status);
        }
    }
    if (m_nachDemSenden)
        m_nachDemSenden();

    const int zeitgrenze = ExifToolZeitgrenzeMs(dateiBytes, m_zeitgrenzeMs);
    const QByteArray fertig = "{ready" + QByteArray::number(nummer) + "}\n";
    QByteArray aus;
    QByteArray fehler;
    qsizetype ausEnde = -1;
    qsizetype fehlerEnde = -1;
    QElapsedTimer uhr;
    uhr.start();
    while (ausEnde < 0 || fehlerEnde < 0) {
        if (abgebrochen()) {
            beende(Ende::Sofort);
            throw abbruch();
        }
        const qint64 rest = zeitgrenze - uhr.elapsed();
        if (rest <= 0) {
            beende(Ende::Sofort);
            throw ExifToolFehler(ExifToolFehler::Art::Zeitgrenze,
                                 QStringLiteral("ExifTool hat bei „%1“ in %2 s nicht geantwortet und wurde beendet; "
                                                "das Foto hat keine Metadaten bekommen.")
                                     .arg(wer)
                                     .arg(zeitgrenze / 1000.0, 0, 'g', 3));
        }
        pollfd felder[2] = {{m_aus, POLLIN, 0}, {m_fehler, POLLIN, 0}};
        const int bereit = ::poll(felder, 2, static_cast<int>(std::min<qint64>(rest, AbbruchBlickMs)));
        if (bereit < 0 && errno != EINTR) {
            const QString grund = QString::fromLocal8Bit(std::strerror(errno));
            beende(Ende::Sofort);
            throw VorlanFehler(QStringLiteral("Die Antwort von ExifTool zu „%1“ lässt sich nicht lesen: %2").arg(wer, grund));
        }
        bool zu = false;
        for (int i = 0; i < 2 && bereit > 0; ++i) {
            if (!(felder[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char puffer[65536];
            const ssize_t n = ::read(felder[i].fd, puffer, sizeof puffer);
            if (n > 0)
                (i == 0 ? aus : fehler).append(puffer, n);
            else if (n == 0 || errno != EINTR)
                zu = true;
        }
        if (ausEnde < 0)
            ausEnde = zeilenEnde(aus, fertig);
        if (fehlerEnde < 0)
            fehlerEnde = zeilenEnde(fehler, fertig);
        if (zu && (ausEnde < 0 || fehlerEnde < 0)) {
            // The streams close only when ExifTool ends: it died inside the command.
            const int status = beende(Ende::Abwarten);
            const QString gesagt = gesagtVon(fehler);
            throw beendet(QStringLiteral("ExifTool ist bei „%1“ abgestürzt oder beendet worden; das Foto hat "
                                         "keine Metadaten bekommen.%2")
                              .arg(wer, gesagt.isEmpty() ? QString() : QStringLiteral("\n") + gesagt),
                          fehler, status);
        }
    }

    ExifAntwort antwort;
    antwort.standardAusgabe = aus.left(ausEnde - fertig.size());
    antwort.fehlerAusgabe = fehler.left(fehlerEnde - fertig.size());
    const QByteArray statusMarke = "{status" + QByteArray::number(nummer) + ':';
    const qsizetype stelle = antwort.standardAusgabe.lastIndexOf(statusMarke);
    if (stelle >= 0 && (stelle == 0 || antwort.standardAusgabe.at(stelle - 1) == '\n')) {
        const qsizetype zahlEnde = antwort.standardAusgabe.indexOf('}', stelle);
        bool ok = false;
        const int status = antwort.standardAusgabe.mid(stelle + statusMarke.size(), zahlEnde - stelle - statusMarke.size()).toInt(&ok);
        antwort.status = ok ? status : 1;
        antwort.standardAusgabe.truncate(stelle);
    } else {
        antwort.status = 1; // no status: ExifTool did not get to the end of the command as asked
    }
    return antwort;
}
