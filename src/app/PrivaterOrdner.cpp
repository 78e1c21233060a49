/*
 * Makes a per-process work directory that only this user can enter, and keeps it open and locked
 * for as long as the object lives. Each write goes through the open descriptor's /proc path when
 * it exists. Otherwise it goes through the real name. Before the first directory in a folder is
 * made, leftovers from processes that have ended are removed, at most once per folder and prefix
 * in each process. Removal always checks device and inode before it deletes the name. This way a
 * directory swapped in under the same name is left in place.
 */
#include "app/PrivaterOrdner.h"

#include "app/Fehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString mitTrenner(QString pfad)
{
    if (!pfad.endsWith(QLatin1Char('/')))
        pfad += QLatin1Char('/');
    return pfad;
}

// Device and inode together name one file, so two stats that agree describe the same directory,
// whatever it is called now.
bool gleich(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The open directory as a path that stays with it when the name is moved; empty where /proc is missing.
QString pfadDurchDeskriptor(int fd, const struct stat& ordner)
{
    // The /proc entry is accepted only when it resolves to the very directory that was opened.
    const QString pfad = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd);
    struct stat ueber {};
    if (::stat(QFile::encodeName(pfad).constData(), &ueber) != 0 || !gleich(ueber, ordner))
        return {};
    return pfad;
}

// Process id from "<praefix><pid>-XXXXXX", or 0 when the name is not of that form.
pid_t prozessAusName(const QString& name, const QString& praefix)
{
    if (!name.startsWith(praefix))
        return 0;
    const QString rest = name.mid(praefix.size());
    const qsizetype strich = rest.indexOf(QLatin1Char('-'));
    // After the dash, exactly six characters must follow, matching the six X's that mkdtemp fills
    // in. A dash at position 0 means there is no pid.
    if (strich <= 0 || rest.size() - strich - 1 != 6)
        return 0;
    bool ok = false;
    const qlonglong pid = rest.left(strich).toLongLong(&ok);
    // This rejects any non-digit, such as a sign, that the number conversion might let through.
    for (QChar c : rest.left(strich))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    if (!ok || pid <= 0 || pid > 0x3fffffff)
        return 0;
    return static_cast<pid_t>(pid);
}

bool prozessLebt(pid_t pid)
{
    // Signal 0 only checks for the process. EPERM means it exists but belongs to someone else, so
    // it still counts as alive.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Everything inside the directory open as `fd`, then its name if that still is this directory.
void entferneOrdner(int fd, const struct stat& ordner, const QString& echt)
{
    const QString durch = pfadDurchDeskriptor(fd, ordner);
    // Clearing through the descriptor path reaches the opened directory even if its name now
    // points elsewhere.
    QDir(durch.isEmpty() ? echt : durch).removeRecursively();
    const QByteArray name = QFile::encodeName(echt);
    struct stat jetzt {};
    // The name is removed only if it still is this directory. A directory or link put in its place
    // stays.
    if (::lstat(name.constData(), &jetzt) == 0 && gleich(jetzt, ordner))
        ::rmdir(name.constData());
}

void einmalAufraeumen(const QString& ort, const QString& praefix)
{
    static QMutex sperre;
    static QSet<QString> erledigt;
    // The line feed keeps folder and prefix apart in the key.
    const QString schluessel = QFileInfo(ort).absoluteFilePath() + QLatin1Char('\n') + praefix;
    {
        QMutexLocker halten(&sperre);
        if (erledigt.contains(schluessel))
            return;
        // The key is marked before the cleanup and outside the lock. A second thread skips at once
        // and does not wait for the cleanup to finish.
        erledigt.insert(schluessel);
    }
    RaeumeVerwaisteAuf(ort, praefix);
}

} // namespace

PrivaterOrdner::PrivaterOrdner(const QString& ort, const QString& praefix)
{
    // An empty location means the current folder. The trailing '/' lets the prefix be appended
    // directly.
    const QString basis = mitTrenner(ort.isEmpty() ? QStringLiteral(".") : ort);
    einmalAufraeumen(basis, praefix);

    QByteArray vorlage = QFile::encodeName(basis + praefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    // mkdtemp replaces the X's in place and makes the directory with mode 0700. The encoded name
    // then holds the real path.
    if (!::mkdtemp(vorlage.data()))
        throw VorlanFehler(QStringLiteral("Im Ordner %1 lässt sich keine Datei anlegen (%2).")
                               .arg(QDir::toNativeSeparators(basis), QString::fromLocal8Bit(std::strerror(errno))));
    m_echt = mitTrenner(QFile::decodeName(vorlage));

    // Opened without following a link, and checked to be the directory just made: between mkdtemp and
    // open another user could have moved it away.
    m_fd = ::open(vorlage.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat ordner {};
    if (m_fd < 0 || ::fstat(m_fd, &ordner) != 0 || !S_ISDIR(ordner.st_mode) || ordner.st_uid != ::geteuid()
        || (ordner.st_mode & 077) != 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        throw VorlanFehler(QStringLiteral("Der Arbeitsordner %1 wurde von außen verändert; es wird nichts geschrieben.")
                               .arg(QDir::toNativeSeparators(m_echt)));
    }
    const QString durch = pfadDurchDeskriptor(m_fd, ordner);
    // If /proc is missing, writes fall back to the real name.
    m_pfad = durch.isEmpty() ? m_echt : mitTrenner(durch);
}

PrivaterOrdner::~PrivaterOrdner()
{
    if (m_fd < 0)
        return;
    struct stat ordner {};
    if (::fstat(m_fd, &ordner) == 0)
        entferneOrdner(m_fd, ordner, m_echt.chopped(1));
    ::close(m_fd);
}

int RaeumeVerwaisteAuf(const QString& ort, const QString& praefix)
{
    const QDir dir(ort);
    const QStringList namen =
        dir.entryList({praefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int entfernt = 0;
    for (const QString& name : namen) {
        const pid_t pid = prozessAusName(name, praefix);
        // The current process's own directories are skipped, including ones from earlier objects
        // that are still alive.
        if (pid == 0 || pid == ::getpid() || prozessLebt(pid))
            continue;
        const QString echt = dir.filePath(name);
        const QByteArray pfad = QFile::encodeName(echt);
        struct stat vorher {};
        // lstat does not follow a link, so a link named like a work directory is skipped. So is a
        // directory owned by someone else.
        if (::lstat(pfad.constData(), &vorher) != 0 || !S_ISDIR(vorher.st_mode) || vorher.st_uid != ::geteuid())
            continue;
        const int fd = ::open(pfad.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat offen {};
        // A lock still held means a program started by the dead process is still writing there.
        if (::fstat(fd, &offen) == 0 && gleich(offen, vorher) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            entferneOrdner(fd, offen, echt);
            ++entfernt;
        }
        ::close(fd);
    }
    return entfernt;
}
