// Private work directories: made for this user only, gone with their content afterwards, and what a
// killed run left behind is removed by the next one, but nothing that still belongs to someone.
#include "app/PrivaterOrdner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The id of a process that has ended (the kernel does not hand it out again at once).
qint64 beendeterProzess()
{
    // Runs `true` to the end and returns the id it had. A start failure yields 0, which
    // `verwaisteOrdner` rejects with `tot > 0`.
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForStarted(-1))
        return 0;
    // Read before waiting, since QProcess reports 0 as the process id once the process is no
    // longer running.
    const qint64 pid = p.processId();
    p.waitForFinished(-1);
    return pid;
}

// Writes `inhalt` to `pfad`, creating or truncating the file. A failed open is recorded by
// QVERIFY, but it only returns from this helper, so the calling test goes on and fails at its own
// later checks.
void lege(const QString& pfad, const QByteArray& inhalt = "x")
{
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly));
    datei.write(inhalt);
}

} // namespace

class PrivaterOrdnerTest : public QObject {
    Q_OBJECT

private slots:
    void nurFuerDieseNutzerinUndDanachWeg()
    {
        QTemporaryDir ort;
        QString echt;
        {
            // The inner scope makes the PrivaterOrdner destructor run before the checks below it,
            // so those checks see what the destructor removed.
            const PrivaterOrdner privat(ort.path());
            // `ort()` ends in a separator. `chopped(1)` strips it for QFileInfo, and a file name
            // can be appended to it directly, as the check on `bild.jpg` does.
            echt = privat.ort();
            const QFileInfo info(echt.chopped(1));
            QVERIFY(info.isDir());
            // The name carries this process's id between `.vorlan-` and a trailing dash;
            // `RaeumeVerwaisteAuf` later reads that id back to decide whether the owner still
            // runs.
            QVERIFY(info.fileName().startsWith(QStringLiteral(".vorlan-%1-").arg(::getpid())));
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(echt).constData(), &st) == 0);
            // Only the permission bits are compared, and they must be exactly owner
            // read/write/execute with nothing for group or others.
            QCOMPARE(st.st_mode & 0777, 0700u);
            // Written through the open directory, the file lies in it.
            lege(privat.datei(QStringLiteral("bild.jpg")));
            QVERIFY(QDir(privat.pfad()).mkdir(QStringLiteral("tief")));
            // A file one level down makes the removal at the end of the scope recursive, not just
            // a removal of top-level files.
            lege(privat.datei(QStringLiteral("tief/n.jpg")));
            QVERIFY(QFileInfo::exists(echt + QStringLiteral("bild.jpg")));
        }
        QVERIFY(!QFileInfo::exists(echt));
        // Hidden entries are listed too, because the private directory's own name starts with a
        // dot.
        QCOMPARE(QDir(ort.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // The name moved away and a link put in its place: writing still reaches the directory that was made.
    void verschobenerOrdnerLenktNichtsUm()
    {
        QTemporaryDir ort;
        QTemporaryDir falle;
        const PrivaterOrdner privat(ort.path());
        const QString weg = ort.filePath(QStringLiteral("weg"));
        // The real directory now lives at `weg`, and its old name is free for the link.
        QVERIFY(QDir().rename(privat.ort(), weg));
        // The trailing separator is chopped so the link is created under the directory's name and
        // not inside a directory.
        QVERIFY(QFile::link(falle.path(), privat.ort().chopped(1)));
        lege(privat.datei(QStringLiteral("n.jpg")));
        QVERIFY(QFileInfo::exists(weg + QStringLiteral("/n.jpg")));
        QCOMPARE(QDir(falle.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void verwaisteOrdner_data()
    {
        QTest::addColumn<QString>("art");
        QTest::addColumn<bool>("entfernt");
        // Only a directory of an ended process is removed. A running or own process, a held lock,
        // a link or file under the name, and a name off the pattern all stay.
        QTest::newRow("Prozess beendet") << "beendet" << true;
        QTest::newRow("Prozess läuft") << "laeuft" << false;
        QTest::newRow("eigener Prozess") << "eigen" << false;
        QTest::newRow("Prozess beendet, Sperre gehalten") << "gesperrt" << false;
        QTest::newRow("Verknüpfung unter dem Namen") << "verknuepfung" << false;
        QTest::newRow("Datei unter dem Namen") << "datei" << false;
        QTest::newRow("anderes Muster") << "muster" << false;
    }
    void verwaisteOrdner()
    {
        QFETCH(QString, art);
        QFETCH(bool, entfernt);
        QTemporaryDir ort;
        QTemporaryDir anderswo;
        const qint64 tot = beendeterProzess();
        QVERIFY(tot > 0);
        qint64 pid = tot;
        if (art == QLatin1String("laeuft"))
            pid = 1;
        else if (art == QLatin1String("eigen"))
            pid = ::getpid();
        // The `muster` case uses a dead process id but a suffix unlike the `aB3xYz` form of the
        // other rows, so only the shape of the name keeps it from removal.
        const QString name = art == QLatin1String("muster") ? QStringLiteral(".vorlan-%1-abc").arg(tot)
                                                            : QStringLiteral(".vorlan-%1-aB3xYz").arg(pid);
        const QString pfad = ort.filePath(name);
        const QString fremd = anderswo.filePath(QStringLiteral("gehoert-wem-anders.jpg"));
        lege(fremd, "fremd");
        int sperre = -1;
        if (art == QLatin1String("verknuepfung")) {
            QVERIFY(QFile::link(anderswo.path(), pfad));
        } else if (art == QLatin1String("datei")) {
            lege(pfad);
        } else {
            QVERIFY(QDir().mkdir(pfad));
            // A non-empty file inside, so a removal has to take content with it.
            lege(pfad + QStringLiteral("/n.jpg"), QByteArray(4096, 'n'));
            if (art == QLatin1String("gesperrt")) {
                // An exclusive flock on the directory itself marks it as in use even though the
                // process id in its name has ended.
                sperre = ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_DIRECTORY);
                QVERIFY(sperre >= 0 && ::flock(sperre, LOCK_EX) == 0);
            }
        }

        // The return value is the number of directories removed: 1 for the ended process, 0 for
        // every other row.
        QCOMPARE(RaeumeVerwaisteAuf(ort.path(), QStringLiteral(".vorlan-")), entfernt ? 1 : 0);
        // The lock is held for the whole cleanup call and released only afterwards.
        if (sperre >= 0)
            ::close(sperre);
        // `exists` follows links, so `isSymLink` also counts a link whose target is gone. For the
        // link row this means the link itself must still be there.
        QCOMPARE(QFileInfo::exists(pfad) || QFileInfo(pfad).isSymLink(), !entfernt);
        QCOMPARE(QFileInfo::exists(fremd), true);
    }
};

QTEST_GUILESS_MAIN(PrivaterOrdnerTest)
#include "privaterordner_test.moc"
