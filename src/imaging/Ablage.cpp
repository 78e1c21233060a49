/*
 * Puts a finished work file, made in a private directory beside the target, at the target path.
 * legeAb opens the work file without following links, checks that it is a regular file and sets
 * its permission bits: the given ones, or in Ersetzen mode those of a regular file already at the
 * target. It then renames it over the target, or in other modes moves it only if the name is free.
 * Each failure comes back as a reason text, and success as an empty string.
 */
#include "imaging/Ablage.h"

#include "app/Pfade.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemGrund()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Moves without replacing anything: fails when the name is taken, even by a link to nowhere.
bool legeNeuAn(const QByteArray& von, const QByteArray& nach)
{
    // EINVAL or ENOSYS mean the kernel or file system lacks the flag, so the code falls back to a
    // link; any other errno, such as EEXIST, is a real failure.
    if (::renameat2(AT_FDCWD, von.constData(), AT_FDCWD, nach.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without that flag: a hard link cannot replace anything either.
    if (::link(von.constData(), nach.constData()) != 0)
        return false;
    ::unlink(von.constData());
    return true;
}

// For example, ReadOwner, WriteOwner and ReadGroup give 0640.
mode_t modusAus(QFileDevice::Permissions rechte)
{
    mode_t modus = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto& [recht, bit] : bits)
        if (rechte.testFlag(recht))
            modus |= bit;
    return modus;
}

} // namespace

// An empty name gives "bild" plus the target's extension, so a target "x.jpg" gets the work file
// "bild.jpg".
Ablage::Ablage(const QString& ziel, Modus modus, const QString& name)
    : m_ziel(ziel), m_modus(modus), m_ordner(QFileInfo(ziel).absolutePath()),
      m_arbeitsDatei(m_ordner.datei(name.isEmpty() ? QStringLiteral("bild") + DateiEndung(ziel) : name))
{
}

QString Ablage::legeAb(std::optional<QFileDevice::Permissions> rechte)
{
    const QByteArray von = QFile::encodeName(m_arbeitsDatei);
    const QByteArray nach = QFile::encodeName(m_ziel);
    {
        // The work file itself, never what a link in its place would point to.
        const int fd = ::open(von.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return systemGrund();
        struct stat datei {};
        if (::fstat(fd, &datei) != 0 || !S_ISREG(datei.st_mode)) {
            ::close(fd);
            return QStringLiteral("Die Arbeitsdatei ist keine gewöhnliche Datei.");
        }
        std::optional<mode_t> modus;
        if (rechte) {
            modus = modusAus(*rechte);
        } else if (m_modus == Modus::Ersetzen) {
            struct stat alt {};
            // lstat does not follow a link at the target. Only a regular file's bits carry over,
            // and the 0777 mask drops setuid, setgid and sticky.
            if (::lstat(nach.constData(), &alt) == 0 && S_ISREG(alt.st_mode))
                modus = alt.st_mode & 0777;
        }
        if (modus && ::fchmod(fd, *modus) != 0) {
            const QString grund = systemGrund();
            ::close(fd);
            return grund;
        }
        ::close(fd);
    }
    if (m_modus == Modus::Ersetzen) {
        if (std::rename(von.constData(), nach.constData()) != 0)
            return systemGrund();
        return {};
    }
    if (!legeNeuAn(von, nach))
        return systemGrund();
    return {};
}
