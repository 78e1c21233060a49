// The journal beside the results: what it takes for a result and for a done photo, and what it passes over.
#include "batch/Journal.h"
#include "app/Profil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes bytes to a file, replacing it or, with Append, adding to it. A failed open or a short
// write fails the test.
void schreibe(const QString& pfad, const QByteArray& bytes, QIODevice::OpenMode art = QIODevice::WriteOnly)
{
    QFile datei(pfad);
    QVERIFY(datei.open(art));
    QCOMPARE(datei.write(bytes), bytes.size());
}

} // namespace

class JournalTest : public QObject {
    Q_OBJECT
private slots:
    // One result made, then changed in one way each: only the untouched state counts as the photo's result.
    void ergebnisUndFertig_data()
    {
        QTest::addColumn<QString>("aenderung");
        QTest::addColumn<bool>("ergebnis");
        QTest::addColumn<bool>("fertig");
        // Per row: whether a_P.jpg is still listed as a result, and whether a.jpg counts as done
        // for the settings asked about.
        QTest::newRow("unverändert") << "" << true << true;
        QTest::newRow("Ergebnis verlängert") << "ergebnis" << false << false;
        QTest::newRow("Ergebnis durch Kopie ersetzt") << "kopie" << false << false;
        QTest::newRow("Foto geändert") << "foto" << true << false;
        QTest::newRow("andere Einstellungen") << "abdruck" << true << false;
        QTest::newRow("letzte Zeile abgeschnitten") << "abgeschnitten" << false << false;
        QTest::newRow("spätere Zeile gilt") << "spaeter" << false << false;
    }
    void ergebnisUndFertig()
    {
        QFETCH(QString, aenderung);
        QFETCH(bool, ergebnis);
        QFETCH(bool, fertig);
        QTemporaryDir dir;
        // Paths are built on the canonical folder, since fertigesErgebnis must return exactly aus.
        const QString ordner = QDir(dir.path()).canonicalPath();
        const QString foto = ordner + QStringLiteral("/a.jpg");
        const QString aus = ordner + QStringLiteral("/a_P.jpg");
        schreibe(foto, "foto");
        schreibe(aus, "ergebnis");
        const QString abdruck = Einstellungsabdruck(Profil(), Einstellungen());
        // A single entry holds the result's name and file state, the photo's path and state, and
        // the settings fingerprint.
        Journal::trageEin(ordner, {QStringLiteral("a_P.jpg"), *LiesDateistand(aus, false), foto, *LiesDateistand(foto, true), abdruck});
        QString gefragt = abdruck;
        if (aenderung == QLatin1String("ergebnis")) {
            schreibe(aus, "!", QIODevice::Append);
        } else if (aenderung == QLatin1String("kopie")) {
            // A new file with the same bytes still no longer counts as the recorded result.
            QVERIFY(QFile::remove(aus));
            schreibe(aus, "ergebnis");
        } else if (aenderung == QLatin1String("foto")) {
            // A changed photo keeps the result known, but the photo is no longer done.
            schreibe(foto, "geändert");
        } else if (aenderung == QLatin1String("abdruck")) {
            Profil anders;
            anders.stauchung = 50;
            gefragt = Einstellungsabdruck(anders, Einstellungen());
            QVERIFY(gefragt != abdruck);
        } else if (aenderung == QLatin1String("abgeschnitten")) {
            QFile datei(Journal::dateiIn(ordner));
            // Cutting the journal's last byte makes its only entry unusable.
            QVERIFY(datei.resize(datei.size() - 1));
        } else if (aenderung == QLatin1String("spaeter")) {
            Dateistand anders = *LiesDateistand(aus, false);
            anders.groesse += 1;
            // A second entry for the same result with a size one larger takes the place of the
            // first, and it no longer matches the file.
            Journal::trageEin(ordner, {QStringLiteral("a_P.jpg"), anders, foto, *LiesDateistand(foto, true), abdruck});
        }
        const Journal journal(ordner);
        QCOMPARE(journal.ergebnisFuer(QStringLiteral("a_P.jpg")) != nullptr, ergebnis);
        QCOMPARE(journal.fertigesErgebnis(foto, gefragt), fertig ? std::optional<QString>(aus) : std::nullopt);
        // The photo's own name is never listed as a result.
        QVERIFY(!journal.ergebnisFuer(QStringLiteral("a.jpg")));
    }
};

QTEST_GUILESS_MAIN(JournalTest)
#include "journal_test.moc"
