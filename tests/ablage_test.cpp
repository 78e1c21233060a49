// Putting a finished file in its place: what is at the target before decides, never a link.
#include "app/Fehler.h"
#include "imaging/Ablage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray inhalt(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void schreibe(const QString& pfad, const QByteArray& daten)
{
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(daten) != daten.size())
        qFatal("cannot write %s", qPrintable(pfad));
}

int modus(const QString& pfad)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(pfad).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

} // namespace

class AblageTest : public QObject {
    Q_OBJECT

private slots:
    // vorher: what is at the target when the file is put there (it may have appeared while the file was made).
    void legeAb_data()
    {
        QTest::addColumn<bool>("ersetzen");
        QTest::addColumn<QString>("vorher"); // "", "datei", "verweis" (to a file elsewhere), "insLeere" (a dangling link)
        QTest::addColumn<bool>("gelingt");
        QTest::newRow("neu, frei") << false << "" << true;
        QTest::newRow("neu, eine Datei kam dazwischen") << false << "datei" << false;
        QTest::newRow("neu, ein Verweis kam dazwischen") << false << "verweis" << false;
        QTest::newRow("neu, ein Verweis ins Leere") << false << "insLeere" << false;
        QTest::newRow("ersetzen, frei") << true << "" << true;
        QTest::newRow("ersetzen, eine Datei") << true << "datei" << true;
        QTest::newRow("ersetzen, ein Verweis") << true << "verweis" << true;
        QTest::newRow("ersetzen, ein Verweis ins Leere") << true << "insLeere" << true;
    }
    void legeAb()
    {
        QFETCH(bool, ersetzen);
        QFETCH(QString, vorher);
        QFETCH(bool, gelingt);
        QTemporaryDir ordner;
        const QString ziel = ordner.filePath(QStringLiteral("ergebnis.jpg"));
        const QString anderswo = ordner.filePath(QStringLiteral("anderswo.jpg"));
        schreibe(anderswo, "fremd");
        if (vorher == QLatin1String("datei"))
            schreibe(ziel, "alt");
        else if (vorher == QLatin1String("verweis"))
            QVERIFY(QFile::link(anderswo, ziel));
        else if (vorher == QLatin1String("insLeere"))
            QVERIFY(QFile::link(ordner.filePath(QStringLiteral("gibt-es-nicht.jpg")), ziel));
        const QFileInfo zielVorher(ziel);

        {
            Ablage ablage(ziel, ersetzen ? Ablage::Modus::Ersetzen : Ablage::Modus::Neu);
            QCOMPARE(QFileInfo(ablage.arbeitsDatei()).fileName(), QStringLiteral("bild.jpg"));
            QVERIFY(!ablage.arbeitsDatei().startsWith(ordner.path() + QStringLiteral("/bild")));
            schreibe(ablage.arbeitsDatei(), "neu");
            QCOMPARE(ablage.legeAb().isEmpty(), gelingt);
        }

        // the private folder is gone in every case, with the work file where it was not put in place
        QCOMPARE(QDir(ordner.path()).entryList({QStringLiteral(".vorlan-*")}, QDir::Hidden | QDir::AllEntries).size(), 0);
        // the file a link pointed to is never written through it
        QCOMPARE(inhalt(anderswo), QByteArray("fremd"));
        QCOMPARE(QFileInfo::exists(ordner.filePath(QStringLiteral("gibt-es-nicht.jpg"))), false);
        if (gelingt) {
            QVERIFY(!QFileInfo(ziel).isSymLink());
            QCOMPARE(inhalt(ziel), QByteArray("neu"));
        } else {
            QCOMPARE(QFileInfo(ziel).isSymLink(), zielVorher.isSymLink());
            if (vorher == QLatin1String("datei"))
                QCOMPARE(inhalt(ziel), QByteArray("alt"));
        }
    }

    // Permissions: given ones win; a replaced file keeps its own; a new file keeps those it was made with.
    void rechte_data()
    {
        QTest::addColumn<bool>("ersetzen");
        QTest::addColumn<int>("alt");      // mode of a file at the target, -1: none
        QTest::addColumn<int>("gegeben");  // -1: none given
        QTest::addColumn<int>("erwartet"); // -1: as made (0666 without the umask)
        QTest::newRow("neu, gegeben") << false << -1 << 0600 << 0600;
        QTest::newRow("neu, wie angelegt") << false << -1 << -1 << -1;
        QTest::newRow("ersetzt behält seine") << true << 0640 << -1 << 0640;
        QTest::newRow("ersetzt, gegeben") << true << 0640 << 0604 << 0604;
    }
    void rechte()
    {
        QFETCH(bool, ersetzen);
        QFETCH(int, alt);
        QFETCH(int, gegeben);
        QFETCH(int, erwartet);
        QTemporaryDir ordner;
        const QString ziel = ordner.filePath(QStringLiteral("ergebnis.tif"));
        if (alt >= 0) {
            schreibe(ziel, "alt");
            QVERIFY(::chmod(QFile::encodeName(ziel).constData(), static_cast<mode_t>(alt)) == 0);
        }
        Ablage ablage(ziel, ersetzen ? Ablage::Modus::Ersetzen : Ablage::Modus::Neu);
        schreibe(ablage.arbeitsDatei(), "neu");
        const int wieAngelegt = modus(ablage.arbeitsDatei());
        std::optional<QFileDevice::Permissions> rechte;
        if (gegeben == 0600)
            rechte = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        else if (gegeben == 0604)
            rechte = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther;
        QVERIFY(ablage.legeAb(rechte).isEmpty());
        QCOMPARE(modus(ziel), erwartet >= 0 ? erwartet : wieAngelegt);
    }

    // Only a regular file is put in place: a link in the work file's stead is refused.
    void nurGewoehnlicheDateien()
    {
        QTemporaryDir ordner;
        const QString anderswo = ordner.filePath(QStringLiteral("anderswo.jpg"));
        schreibe(anderswo, "fremd");
        const QString ziel = ordner.filePath(QStringLiteral("ergebnis.jpg"));
        Ablage ablage(ziel, Ablage::Modus::Ersetzen);
        QVERIFY(QFile::link(anderswo, ablage.arbeitsDatei()));
        QVERIFY(!ablage.legeAb().isEmpty());
        QVERIFY(!QFileInfo::exists(ziel) && !QFileInfo(ziel).isSymLink());
    }

    void ordnerFehlt()
    {
        QTemporaryDir ordner;
        QVERIFY_THROWS_EXCEPTION(VorlanFehler, Ablage(ordner.filePath(QStringLiteral("fehlt/ergebnis.jpg"))));
    }
};

QTEST_GUILESS_MAIN(AblageTest)
#include "ablage_test.moc"
