/*
 * Reads and appends the per-folder journal. The constructor parses each complete line into
 * m_ergebnisse by result name, with later lines replacing earlier ones. ergebnisFuer trusts an
 * entry only while the result's current state matches the recorded one, and fertigesErgebnis looks
 * for the photo's canonical path, the settings digest and the photo's current state. trageEin
 * writes each line with one POSIX append. Journale reads each folder's journal once, so lines
 * appended later are not seen through it.
 */
#include "batch/Journal.h"

#include "app/Fehler.h"
#include "batch/Ausgabename.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Dateiname = QStringLiteral(".vorlan-journal.jsonl");
// A journal this long holds some million results; a longer file is not one of ours and is passed over.
constexpr qint64 GroessterJournal = qint64(512) * 1024 * 1024;

QJsonObject alsJson(const Dateistand& stand)
{
    return QJsonObject{{QStringLiteral("groesse"), QString::number(stand.groesse)},
                       {QStringLiteral("zeit"), QString::number(stand.zeitNs)},
                       {QStringLiteral("geraet"), QString::number(stand.geraet)},
                       {QStringLiteral("inode"), QString::number(stand.inode)}};
}

// 64-bit numbers travel as text: JSON numbers are doubles and would round a time in nanoseconds.
std::optional<Dateistand> standAusJson(const QJsonValue& wert)
{
    const QJsonObject o = wert.toObject();
    // All four values must parse; a missing key yields an empty string, which fails, so the whole
    // line is dropped.
    bool ok[4] = {};
    Dateistand stand;
    stand.groesse = o.value(QStringLiteral("groesse")).toString().toLongLong(&ok[0]);
    stand.zeitNs = o.value(QStringLiteral("zeit")).toString().toLongLong(&ok[1]);
    stand.geraet = o.value(QStringLiteral("geraet")).toString().toULongLong(&ok[2]);
    stand.inode = o.value(QStringLiteral("inode")).toString().toULongLong(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
        return std::nullopt;
    return stand;
}

} // namespace

std::optional<Dateistand> LiesDateistand(const QString& pfad, bool folgen)
{
    struct stat st{};
    const QByteArray name = QFile::encodeName(pfad);
    // S_ISREG rejects folders and devices. With folgen, a link to a regular file passes; with
    // lstat, the link itself fails.
    if ((folgen ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Nanoseconds in a qint64 cover about 292 years either side of the epoch.
    return Dateistand{static_cast<qint64>(st.st_size),
                      static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                      static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

QString Einstellungsabdruck(const Profil& p, const Einstellungen& e, const QString& zusatz)
{
    QStringList teile;
    // 17 significant digits are enough to give distinct doubles distinct text, so any change to a
    // value changes the digest.
    const auto zahl = [](double wert) { return QString::number(wert, 'g', 17); };
    teile << QString::number(static_cast<int>(p.remapper.art)) << QString::number(static_cast<int>(p.objektiv))
          << zahl(p.brennweite) << QString::number(static_cast<int>(p.sensor))
          << QString::number(static_cast<int>(p.projektion)) << QString::number(p.stauchung)
          << QString::number(static_cast<int>(p.groessenmodus)) << QString::number(p.seitenverhaeltnis)
          << QString::number(static_cast<int>(p.kreisprojektion)) << zahl(p.kreisBildwinkel);
    // For example, a circle on a 6000 × 4000 photo becomes "6000x4000@3000,2000,1950".
    for (const Kreisvorgabe& k : p.kreise)
        teile << QStringLiteral("%1x%2@%3,%4,%5")
                     .arg(k.fotoBreite)
                     .arg(k.fotoHoehe)
                     .arg(zahl(k.kreis.mitteX), zahl(k.kreis.mitteY), zahl(k.kreis.radius));
    teile << QString::number(static_cast<int>(p.sensorangabe.quelle)) << zahl(p.sensorangabe.cropfaktor)
          << zahl(p.sensorangabe.breiteMm) << zahl(p.sensorangabe.hoeheMm);
    teile << QString::number(e.interpolation) << e.tifKompression << QString::number(e.jpgQualitaet)
          << QString::number(e.groessenoptimierung) << zusatz;
    // The first 32 hex digits of SHA-256 keep 128 bits.
    return QString::fromLatin1(
        QCryptographicHash::hash(teile.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString Journal::dateiIn(const QString& ordner)
{
    return QDir(ordner).filePath(Dateiname);
}

Journal::Journal(const QString& ordner) : m_ordner(ordner)
{
    QFile datei(dateiIn(ordner));
    const QFileInfo info(datei.fileName());
    // Links and oversized files are passed over, and any failure leaves the map empty.
    if (!info.isFile() || info.isSymLink() || info.size() > GroessterJournal || !datei.open(QIODevice::ReadOnly))
        return;
    while (!datei.atEnd()) {
        // A line longer than the limit comes back without its newline and stops the reading, as a
        // cut-off line does.
        const QByteArray zeile = datei.readLine(1024 * 1024);
        if (!zeile.endsWith('\n'))
            break; // cut off by a killed run
        // Text that is not JSON yields an empty object, whose empty fields are dropped by the test
        // below.
        const QJsonObject o = QJsonDocument::fromJson(zeile).object();
        Journaleintrag e;
        e.ergebnis = o.value(QStringLiteral("ergebnis")).toString();
        e.foto = o.value(QStringLiteral("foto")).toString();
        e.abdruck = o.value(QStringLiteral("abdruck")).toString();
        const std::optional<Dateistand> ergebnis = standAusJson(o.value(QStringLiteral("ergebnisStand")));
        const std::optional<Dateistand> foto = standAusJson(o.value(QStringLiteral("fotoStand")));
        // A name containing '/' is dropped because results are looked up as plain names joined to
        // m_ordner.
        if (e.ergebnis.isEmpty() || e.ergebnis.contains(QLatin1Char('/')) || e.foto.isEmpty() || !ergebnis || !foto)
            continue;
        e.ergebnisStand = *ergebnis;
        e.fotoStand = *foto;
        m_ergebnisse[e.ergebnis] = e;
    }
}

const Journaleintrag* Journal::ergebnisFuer(const QString& datei) const
{
    const auto it = m_ergebnisse.find(datei);
    if (it == m_ergebnisse.end())
        return nullptr;
    // A missing result gives nullopt, which differs from any state. lstat also rejects a result
    // that has been replaced by a link.
    if (LiesDateistand(QDir(m_ordner).filePath(datei), false) != it->second.ergebnisStand)
        return nullptr;
    return &it->second;
}

std::optional<QString> Journal::fertigesErgebnis(const QString& foto, const QString& abdruck) const
{
    const std::optional<Dateistand> stand = LiesDateistand(foto, true);
    if (!stand)
        return std::nullopt;
    const QString kanonisch = KanonischerPfad(foto);
    // Several entries may match, for example after renaming; the first in name order whose result
    // is intact wins.
    for (const auto& [name, e] : m_ergebnisse) {
        if (e.foto != kanonisch || e.abdruck != abdruck || e.fotoStand != *stand)
            continue;
        if (ergebnisFuer(name))
            return QDir(m_ordner).filePath(name);
    }
    return std::nullopt;
}

void Journal::trageEin(const QString& ordner, const Journaleintrag& eintrag)
{
    const QJsonObject o{{QStringLiteral("ergebnis"), eintrag.ergebnis},
                        {QStringLiteral("ergebnisStand"), alsJson(eintrag.ergebnisStand)},
                        {QStringLiteral("foto"), eintrag.foto},
                        {QStringLiteral("fotoStand"), alsJson(eintrag.fotoStand)},
                        {QStringLiteral("abdruck"), eintrag.abdruck}};
    // Compact JSON contains no newline of its own, so each entry is exactly one line.
    const QByteArray zeile = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    const QString pfad = dateiIn(ordner);
    // O_APPEND puts every write at the current end even with other writers. O_NOFOLLOW refuses a
    // link at the journal's name. 0644, less the umask, applies only when the file is created.
    const int fd = ::open(QFile::encodeName(pfad).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    int fehler = fd < 0 ? errno : 0;
    if (fd >= 0) {
        ssize_t geschrieben = -1;
        do
            geschrieben = ::write(fd, zeile.constData(), static_cast<size_t>(zeile.size()));
        while (geschrieben < 0 && errno == EINTR);
        // A short write counts as a failure and is reported as ENOSPC.
        if (geschrieben != zeile.size())
            fehler = geschrieben < 0 ? errno : ENOSPC;
        // A close error is only reported when nothing failed before it, so the first cause is the
        // one named.
        if (::close(fd) != 0 && fehler == 0)
            fehler = errno;
    }
    if (fehler != 0)
        throw VorlanFehler(QStringLiteral("Das Journal %1 lässt sich nicht schreiben: %2")
                               .arg(QDir::toNativeSeparators(pfad), QString::fromLocal8Bit(std::strerror(fehler))));
}

const Journal& Journale::fuer(const QString& ordner)
{
    auto it = m_gelesen.find(ordner);
    // The journal is read only on the first request. std::map nodes do not move, so returned
    // references stay valid across later calls.
    if (it == m_gelesen.end())
        it = m_gelesen.emplace(ordner, Journal(ordner)).first;
    return it->second;
}
