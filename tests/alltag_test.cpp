// Everyday use of the main window: where it opens, photos dropped on it, its keys, German texts,
// files that are no photos, and ending by a signal.
#include "HauptfensterTest.h"

#include "app/Deutsch.h"
#include "app/Fensterplatz.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>

class AlltagTest : public QObject {
    Q_OBJECT
private slots:
    void fensterplatz_data();
    void fensterplatz();
    void fenstergroesse_data();
    void fenstergroesse();
    void systemfehlerAufDeutsch();
    void qtDialogeAufDeutsch();
    void fotosFallenLassen();
    void tasten();
    void keineFotosAufDerBefehlszeile();
    void zusammenfassungAmEnde();
    void endeDurchSignal_data();
    void endeDurchSignal();
};

// Each row gives a remembered top-left corner, the screens' available areas and the expected
// corner for a 1022 x 700 window. A new window is centred on its screen: (1280 - 1022) / 2 = 129
// and (1024 - 700) / 2 = 162.
void AlltagTest::fensterplatz_data()
{
    QTest::addColumn<QPoint>("gemerkt"); // (-1, -1): none, a new window
    QTest::addColumn<QList<QRect>>("bildschirme");
    QTest::addColumn<QPoint>("erwartet");
    const QSize groesse(1022, 700);
    const QRect gross(0, 0, 1280, 1024);
    const QRect klein(0, 0, 1024, 768);
    const QRect rechts(1280, 0, 1024, 768);
    const QPoint neu(-1, -1);
    // A panel at the top shifts the centre down by its height: y = 30 + (994 - 700) / 2 = 177.
    QTest::newRow("neu, 1280 x 1024: mittig") << neu << QList<QRect>{gross} << QPoint(129, 162);
    QTest::newRow("neu, 1024 x 768: mittig") << neu << QList<QRect>{klein} << QPoint(1, 34);
    QTest::newRow("neu, Schirm mit Leiste oben") << neu << QList<QRect>{QRect(0, 30, 1280, 994)} << QPoint(129, 177);
    // A screen too small for the window puts the window at the screen's top-left rather than at a
    // negative offset.
    QTest::newRow("neu, Schirm kleiner als das Fenster") << neu << QList<QRect>{QRect(0, 0, 800, 600)} << QPoint(0, 0);
    QTest::newRow("ganz sichtbar bleibt") << QPoint(200, 100) << QList<QRect>{gross} << QPoint(200, 100);
    // A window that runs off an edge is pushed back inside: the bottom edge becomes 1024, so y =
    // 1024 - 700 = 324, and x stays 51.
    QTest::newRow("unten hinaus") << QPoint(51, 557) << QList<QRect>{gross} << QPoint(51, 324);
    QTest::newRow("links hinaus") << QPoint(-300, 10) << QList<QRect>{gross} << QPoint(0, 10);
    QTest::newRow("zweiter Schirm bleibt") << QPoint(1281, 20) << QList<QRect>{gross, rechts} << QPoint(1281, 20);
    // The window lies mostly on the right-hand screen, so it is clamped to that screen: x = 2304 -
    // 1022 = 1282 and y = 768 - 700 = 68.
    QTest::newRow("meist auf dem zweiten") << QPoint(1500, 300) << QList<QRect>{gross, rechts}
                                           << QPoint(1282, 68);
    // A corner on no listed screen lands on the fallback screen, clamped to its bottom-right: 1280
    // - 1022 = 258 and 1024 - 700 = 324.
    QTest::newRow("Schirm fehlt: auf den ersten") << QPoint(3000, 2000) << QList<QRect>{gross} << QPoint(258, 324);
}

void AlltagTest::fensterplatz()
{
    QFETCH(QPoint, gemerkt);
    QFETCH(QList<QRect>, bildschirme);
    QFETCH(QPoint, erwartet);
    std::optional<QPoint> platz;
    if (gemerkt != QPoint(-1, -1))
        platz = gemerkt;
    // The first listed screen is passed as the fallback for a corner that lies on no screen.
    QCOMPARE(Fensterplatz(platz, QSize(1022, 700), bildschirme, bildschirme.first()), erwartet);
}

void AlltagTest::fenstergroesse_data()
{
    // The window-size file uses sections with CRLF line ends. An empty line under [Maximiert]
    // means not maximised, and any text there means maximised.
    QTest::addColumn<QByteArray>("datei"); // vorlan-fenster.ini before the start; empty: none
    QTest::addColumn<QSize>("geoeffnet");
    QTest::addColumn<bool>("maximiert");
    const QSize design(TGrundeinstellungen::DesignBreite, TGrundeinstellungen::DesignHoehe);
    QTest::newRow("keine") << QByteArray() << design << false;
    QTest::newRow("gemerkt") << QByteArray("[Fenstergröße]\r\n1400\r\n900\r\n[Maximiert]\r\n\r\n") << QSize(1400, 900)
                             << false;
    QTest::newRow("maximiert") << QByteArray("[Fenstergröße]\r\n1400\r\n900\r\n[Maximiert]\r\nx\r\n")
                               << QSize(1400, 900) << true;
    // A remembered size below the designed minimum falls back to the designed size, as does a file
    // whose width is not a number.
    QTest::newRow("kleiner als entworfen") << QByteArray("[Fenstergröße]\r\n500\r\n300\r\n[Maximiert]\r\n\r\n")
                                           << design << false;
    QTest::newRow("unlesbar") << QByteArray("[Fenstergröße]\r\nbreit\r\n900\r\n") << design << false;
}

// The size is kept beside vorlan.ini, which keeps its lines: read at the start (never below the designed size,
// never beyond the screen), written at the end.
void AlltagTest::fenstergroesse()
{
    QFETCH(QByteArray, datei);
    QFETCH(QSize, geoeffnet);
    QFETCH(bool, maximiert);
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(false));
    // The window-size file lies in the same configuration folder as vorlan.ini.
    const QString pfad = FenstergroessePfad(h.iniPfad());
    QCOMPARE(pfad, h.vorgaben.konfigVerzeichnis + QStringLiteral("vorlan-fenster.ini"));
    if (!datei.isEmpty())
        Hauptfenster::schreibe(pfad, datei);
    TGrundeinstellungen& f = h.starte();
    const QRect schirm = QGuiApplication::primaryScreen()->availableGeometry();
    // Never below the designed size, never beyond the screen (less its frame), else as remembered.
    const QSize platz = schirm.size().expandedTo(f.minimumSize());
    QVERIFY(f.width() >= f.minimumWidth() && f.height() >= f.minimumHeight());
    QVERIFY(f.width() <= platz.width() && f.height() <= platz.height());
    // The exact size is required only when it leaves 100 pixels of room on the screen for the
    // frame. Otherwise the window need only keep more than its minimum height, which shows that
    // the size was fitted and not dropped.
    if (geoeffnet.width() + 100 <= schirm.width() && geoeffnet.height() + 100 <= schirm.height())
        QCOMPARE(f.size(), geoeffnet);
    else if (geoeffnet.height() > f.minimumHeight() && schirm.height() > f.minimumHeight() + 50)
        QVERIFY2(f.height() > f.minimumHeight(), "the remembered size was dropped instead of fitted to the screen");
    QCOMPARE(bool(f.windowState() & Qt::WindowMaximized), maximiert);

    f.setWindowState(Qt::WindowNoState);
    f.resize(1300, 800);
    // Closing the window writes only the size file: the number of saved lines in vorlan.ini must
    // not change.
    const int zeilen = h.gespeicherteZeilen().size();
    f.close();
    QCOMPARE(h.gespeicherteZeilen().size(), zeilen);
    // The size set before closing, 1300 x 800 and not maximised, is what the next start will read.
    const std::optional<Fenstergroesse> gemerkt = LeseFenstergroesse(pfad);
    QVERIFY(gemerkt);
    QCOMPARE(gemerkt->groesse, QSize(1300, 800));
    QVERIFY(!gemerkt->maximiert);
}

void AlltagTest::systemfehlerAufDeutsch()
{
    // What Qt really reports for a missing file, and the C library's text for a full disk.
    QFile fehlt(QStringLiteral("/gibt/es/nicht.jpg"));
    QVERIFY(!fehlt.open(QIODevice::ReadOnly));
    QCOMPARE(AufDeutsch(QStringLiteral("Kann %1 nicht lesen: %2").arg(fehlt.fileName(), fehlt.errorString())),
             QStringLiteral("Kann /gibt/es/nicht.jpg nicht lesen: Datei oder Verzeichnis nicht gefunden"));
    // The text comes from the C library in the local encoding, so the translation must recognise
    // the system's own wording for a full disk.
    const QString voll = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QCOMPARE(AufDeutsch(voll), QStringLiteral("Auf dem Gerät ist kein Speicherplatz mehr verfügbar"));
    // Core errors carry the German wording, whatever built them.
    QCOMPARE(VorlanFehler(QStringLiteral("Bild a.jpg: Permission denied")).text(),
             QStringLiteral("Bild a.jpg: Keine Berechtigung"));
    // Names that only look like an error text stay as they are.
    QCOMPARE(AufDeutsch(QStringLiteral("Datei „Unknown.jpg“")), QStringLiteral("Datei „Unknown.jpg“"));
}

void AlltagTest::qtDialogeAufDeutsch()
{
    // The translations must load. After that, both Qt's own dialog texts and the default locale
    // are German.
    QVERIFY(InstalliereDeutsch(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Öffnen"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    QCOMPARE(QLocale().language(), QLocale::German);
}

void AlltagTest::fotosFallenLassen()
{
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(false));
    TGrundeinstellungen& f = h.starte();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QString a = h.foto(QStringLiteral("eins.jpg"));
    const QString b = h.foto(QStringLiteral("zwei.tif"));
    const QString text = h.ordner.pfad(QStringLiteral("notiz.txt"));
    Hauptfenster::schreibe(text, "kein Foto");

    // As the window system delivers a drop: enter, then drop. Returns whether the window took the drag.
    auto lasseFallen = [&f](const QList<QUrl>& urls) {
        QMimeData daten;
        daten.setUrls(urls);
        QDragEnterEvent hinein(QPoint(500, 300), Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
        // The event's accepted flag is cleared first, so that after sending it reflects only what
        // the window's drag-enter handling decided.
        hinein.ignore();
        QCoreApplication::sendEvent(&f, &hinein);
        if (!hinein.isAccepted())
            return false;
        QDropEvent fallen(QPointF(500, 300), Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f, &fallen);
        return true;
    };

    // A text file sits between the two photos. Only the photos are taken, in their dropped order,
    // and one message names the text file.
    QVERIFY(lasseFallen({QUrl::fromLocalFile(a), QUrl::fromLocalFile(text), QUrl::fromLocalFile(b)}));
    QTRY_COMPARE(h.finde<QLineEdit>("Bilderauswahl")->text(), QStringLiteral("eins.jpg;zwei.tif;"));
    // The button text counts the chosen photos, with two leading spaces.
    QCOMPARE(h.finde<QPushButton>("Entzerren")->text(), QStringLiteral("  2 Bilder entfischen"));
    QCOMPARE(h.finde<QComboBox>("DateiListeCombobox")->count(), 2);
    QCOMPARE(h.dialoge.meldungen.size(), 1);
    QVERIFY2(h.dialoge.meldungen.first().contains(text), qPrintable(h.dialoge.meldungen.first()));

    // Only other files: named, and the choice so far stays.
    QVERIFY(lasseFallen({QUrl::fromLocalFile(text)}));
    // The message may come from a queued call, hence the waiting comparison.
    QTRY_COMPARE(h.dialoge.meldungen.size(), 2);
    QCOMPARE(h.finde<QLineEdit>("Bilderauswahl")->text(), QStringLiteral("eins.jpg;zwei.tif;"));

    // Something that is no local file is not taken at all.
    QVERIFY(!lasseFallen({QUrl(QStringLiteral("https://example.org/bild.jpg"))}));
}

void AlltagTest::tasten()
{
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard());
    TGrundeinstellungen& f = h.starte({}, true);
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    // Strg+O: the open dialog; its answer is taken as the photo list.
    const QString foto = h.foto(QStringLiteral("taste.jpg"), 320, 240);
    // The fake dialogs answer the next file question from this queue. The empty queue afterwards
    // proves that Strg+O really asked.
    h.dialoge.dateienAntworten.enqueue({foto});
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(h.finde<QLineEdit>("Bilderauswahl")->text(), QStringLiteral("taste.jpg;"));
    QVERIFY(h.dialoge.dateienAntworten.isEmpty());

    // F1: a short help.
    QTest::keyClick(&f, Qt::Key_F1);
    QVERIFY(!h.dialoge.meldungen.isEmpty());
    QVERIFY2(h.dialoge.meldungen.last().contains(QStringLiteral("Strg+O")), qPrintable(h.dialoge.meldungen.last()));

    // Strg+Eingabe: "Bild entfischen" with the real remapper.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
    // The result is named after the photo with "_Profil 1" added, and it lands beside the photo.
    const QString ergebnis = h.ordner.pfad(QStringLiteral("taste_Profil 1.jpg"));
    // The real remapper runs here, so the waits allow up to a minute.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ergebnis), 60000);
    // the progress window holds the keys until the batch has ended
    QTRY_VERIFY_WITH_TIMEOUT(!h.fortschritt->isVisible(), 60000);

    // Strg+Q ends as "Speichern/Ende" does.
    QSignalSpy beendet(&f, &TGrundeinstellungen::beendet);
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier);
    // If the test fails, the message names the active window and the number of messages shown,
    // which shows what took the key instead.
    QTRY_VERIFY2(beendet.size() == 1, qPrintable(QStringLiteral("aktiv: ") + (QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QStringLiteral("keins")) + QString::number(h.dialoge.meldungen.size())));
    QVERIFY(QFile::exists(h.iniPfad()));
}

void AlltagTest::keineFotosAufDerBefehlszeile()
{
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(false));
    const QString foto = h.foto(QStringLiteral("ja.jpg"));
    const QString text = h.ordner.pfad(QStringLiteral("liesmich.txt"));
    // Names given on the command line are filtered like dropped ones. Only the file that is no
    // photo is named in the single message.
    TGrundeinstellungen& f = h.starte({foto, text});
    f.show();
    QTRY_COMPARE(h.dialoge.meldungen.size(), 1);
    QVERIFY2(h.dialoge.meldungen.first().contains(text), qPrintable(h.dialoge.meldungen.first()));
    QVERIFY(!h.dialoge.meldungen.first().contains(foto));
}

// A run from the window that stays open ends with a summary: how many were corrected, why the others were
// not, and a button that shows the output folder.
void AlltagTest::zusammenfassungAmEnde()
{
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard());
    TGrundeinstellungen& f = h.starte({}, true);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QString gut = h.foto(QStringLiteral("gut.jpg"), 320, 240);
    const QString kaputt = h.ordner.pfad(QStringLiteral("kaputt.jpg"));
    Hauptfenster::schreibe(kaputt, "kein Foto");
    // One file answer brings in a good photo and a file with a photo extension but no image data.
    // The run should then count one success and one failure.
    h.dialoge.dateienAntworten.enqueue({gut, kaputt});
    QTest::keyClick(&f, Qt::Key_O, Qt::ControlModifier);
    QTRY_COMPARE(h.finde<QLineEdit>("Bilderauswahl")->text(), QStringLiteral("gut.jpg;kaputt.jpg;"));

    // The fake dialogs answer the next yes/no question with yes.
    h.dialoge.knopfAntworten.enqueue(true);
    h.finde<QPushButton>("Entzerren")->click();
    QTRY_VERIFY2_WITH_TIMEOUT(h.dialoge.zusammenfassungen.size() == 1, qPrintable(h.dialoge.meldungen.join(" // ")), 30000);
    // The summary is recorded as title, text and button label joined by "|". The failed file is
    // listed with its reason.
    QCOMPARE(h.dialoge.zusammenfassungen.first(),
             QStringLiteral("Entfischen beendet|1 von 2 Fotos entfischt.\n\n1 nicht entfischt:\n"
                            "kaputt.jpg: Bilddatei Fehlerhaft!|Ausgabeordner öffnen"));
    // The output folder, here the photo's own folder, was shown exactly once through the summary's
    // button.
    QCOMPARE(h.dialoge.gezeigteOrdner, QStringList{QFileInfo(gut).absolutePath()});
    QVERIFY(QFile::exists(h.ordner.pfad(QStringLiteral("gut_Profil 1.jpg"))));
}

void AlltagTest::endeDurchSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Runs the real program as a child process and sends it a signal once its window is up.
void AlltagTest::endeDurchSignal()
{
    QFETCH(int, signal);
    QTemporaryDir ordner;
    const QString temp = ordner.filePath(QStringLiteral("temp"));
    const QString konfig = ordner.filePath(QStringLiteral("konfig"));
    QVERIFY(QDir().mkpath(temp) && QDir().mkpath(konfig));
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    // TEMP puts the private work folder where the test can watch it, and XDG_CONFIG_HOME keeps the
    // settings out of the user's own. The offscreen platform lets the window start without a
    // display.
    umgebung.insert(QStringLiteral("TEMP"), temp);
    umgebung.insert(QStringLiteral("XDG_CONFIG_HOME"), konfig);
    umgebung.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess programm;
    programm.setProcessEnvironment(umgebung);
    programm.start(TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan"), {});
    QVERIFY(programm.waitForStarted());
    // The private work folder exists once the window is up.
    auto arbeitsordner = [&] { return QDir(temp).entryList({QStringLiteral("vorlan-*")}, QDir::Dirs); };
    // The work folder's appearance marks that the program has started. The extra pause lets the
    // event loop run before the signal arrives.
    QTRY_VERIFY_WITH_TIMEOUT(!arbeitsordner().isEmpty(), 20000);
    QTest::qWait(300); // the event loop runs
    QVERIFY(::kill(static_cast<pid_t>(programm.processId()), signal) == 0);
    QVERIFY(programm.waitForFinished(20000));
    // A normal exit, rather than a crash status, shows that the signal was handled and the program
    // ended through its own path.
    QCOMPARE(programm.exitStatus(), QProcess::NormalExit);
    // The private work folder must be removed on this path too.
    QCOMPARE(arbeitsordner(), QStringList());
    // Ended as "Speichern/Ende" does: the settings are saved.
    QVERIFY(QFile::exists(konfig + QStringLiteral("/vorlan/vorlan.ini")));
}

// QTEST_MAIN provides a full QApplication, which the widget tests here need.
QTEST_MAIN(AlltagTest)
#include "alltag_test.moc"
