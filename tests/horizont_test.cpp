// The horizon path: the picker window, and whole batches driven by clicks in the picker,
// with the real Nona and ExifTool on the offscreen platform.
#include "Linienmessung.h"
#include "Fortschrittsfenster.h"
#include "StapelHilfen.h"
#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"
#include "app/Fehler.h"
#include "batch/Horizont.h"
#include "ui/TBild.h"
#include "ui/TFortschrittEntfische.h"
#include "imaging/BildDatei.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace StapelHilfen;

namespace {

// Sends a move with no button pressed. `sendEvent` delivers it synchronously, so the picker has
// already updated its vertex and label when this returns, and the caller can read them straight
// away.
void bewege(QWidget& w, QPoint p)
{
    QMouseEvent ereignis(QEvent::MouseMove, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &ereignis);
}

// Reads the label in which the picker shows the current vertex row; `massstabUndScheitel` checks
// that it matches `horizonVertex()`.
QString label2(const TBild& bild)
{
    return bild.findChild<QLabel*>(QStringLiteral("Label2"))->text();
}

// What the user does in the picker, one entry per display: a photo row to click, or closing it.
struct Nutzer {
    TBild& bild;
    // One entry per display, read by the index `anzeigen`. A number is a photo row to click;
    // `nullopt` means close the picker.
    QList<std::optional<int>> zuege;
    // Counts how often the picker was shown, so tests can prove a display was skipped or never
    // reached.
    int anzeigen = 0;
    // The override cursor's shape at each display. `BlankCursor` records that no override cursor
    // was set.
    QList<Qt::CursorShape> cursorImPicker;

    explicit Nutzer(TBild& b) : bild(b)
    {
        // With `bild` as context the connection ends with the window, and `handle` runs once for
        // every `angezeigt` emission.
        QObject::connect(&bild, &TBild::angezeigt, &bild, [this] { handle(); });
    }
    void handle()
    {
        // `QList::value` past the end yields an empty optional, so a display without a planned
        // entry closes the picker.
        const std::optional<int> zug = zuege.value(anzeigen);
        ++anzeigen;
        // Reads the cursor before clicking, so the record shows the cursor at the moment the
        // picker appeared.
        cursorImPicker << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor);
        if (!zug) {
            bild.close();
            return;
        }
        // The window row whose photo row is the wanted one (rows are truncated, so take the ceiling).
        const double s = bild.massstab();
        // Dividing by the scale turns the photo row into a window row. For example, with a scale
        // of 3, photo row 121 gives ceil(40.33) = 41, which truncates back to 123 rather than
        // falling short at 120. `anzeigeKlickUndSchliessen` still allows one row either way.
        const int y = static_cast<int>(std::ceil(*zug / s));
        const QPoint p(bild.width() / 2, y);
        // The vertex follows pointer moves, so the pointer is moved onto the row first and then
        // clicked there.
        bewege(bild, p);
        QTest::mouseClick(&bild, Qt::LeftButton, Qt::NoModifier, p);
    }
};

// The picker returns at once; its answer comes with `geschlossen`.
bool zeigeUndWarte(TBild& bild)
{
    // The spy exists before `zeige()`, so a close that happens inside `zeige` (Escape sent from
    // the `angezeigt` handler) is caught. That is why `isEmpty` is checked before waiting.
    QSignalSpy geschlossen(&bild, &TBild::geschlossen);
    bild.zeige();
    if (geschlossen.isEmpty() && !geschlossen.wait(5000))
        return false;
    // The first argument of the first `geschlossen` emission: true when a row was chosen. A
    // timeout after 5 s returns false.
    return geschlossen.first().first().toBool();
}

// A progress window whose picker is driven by a `Nutzer`. It sets the profile's projection to
// "Horizont begradigen", so every run takes the horizon path.
struct Lauf : Fortschrittsfenster {
    // `bild` belongs to the base class and is constructed before this member, so the reference is
    // valid here.
    Nutzer nutzer{bild};

    Lauf() { daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen")); }
    QStringList arbeitsdateien() const
    {
        // Files left in the run's temporary directory; each batch test expects this list to be
        // empty afterwards.
        return QDir(ordner.umgebung.tempVerzeichnis).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
};

} // namespace

class HorizontTest : public QObject {
    Q_OBJECT

private slots:
    // The rows fit fraction × (height − 1), rounded with halves to even. For example, 0.5 × 899 =
    // 449.5 gives 450, 1.0 × 899 gives 899, and 0.25 × 4 gives 1.
    void scheitelAusAnteil_data()
    {
        QTest::addColumn<double>("anteil");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<int>("erwartet");
        QTest::newRow("oben") << 0.0 << 900 << 0;
        QTest::newRow("unten") << 1.0 << 900 << 899;
        QTest::newRow("Mitte, 449,5 zur geraden 450") << 0.5 << 900 << 450;
        QTest::newRow("Viertel") << 0.25 << 5 << 1;
    }
    void scheitelAusAnteil()
    {
        QFETCH(double, anteil);
        QFETCH(int, hoehe);
        QFETCH(int, erwartet);
        QCOMPARE(ScheitelAusAnteil(anteil, hoehe), erwartet);
    }

    // A fresh picker: object names, texts, the first label's position and colours, with no image
    // set.
    void pickerAufbau()
    {
        TBild bild;
        QCOMPARE(bild.objectName(), QStringLiteral("Bild"));
        QVERIFY(bild.windowTitle().startsWith(QStringLiteral("Horizont begradigen: ")));
        const auto* l1 = bild.findChild<QLabel*>(QStringLiteral("Label1"));
        const auto* l2 = bild.findChild<QLabel*>(QStringLiteral("Label2"));
        const auto* hinweis = bild.findChild<QLabel*>(QStringLiteral("Hinweis"));
        QCOMPARE(l1->text(), QStringLiteral(" Scheitelpunkt des Horizonts: "));
        QCOMPARE(l1->pos(), QPoint(10, 10));
        QCOMPARE(l2->text(), QStringLiteral("0"));
        QVERIFY(hinweis->text().contains(QStringLiteral("klicken")));
        // Readable: black on white, and no label lies over another's text.
        for (const QLabel* l : {l1, l2, hinweis}) {
            QVERIFY(l->autoFillBackground());
            QCOMPARE(l->palette().color(QPalette::Window), QColor(Qt::white));
            QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::black));
            // A label at least as wide as its size hint does not cut off its text.
            QVERIFY(l->width() >= l->sizeHint().width());
        }
        // Both labels are checked against the first one; white-on-black overlap would hide the
        // text on the black window.
        QVERIFY(!l1->geometry().intersects(l2->geometry()));
        QVERIFY(!l1->geometry().intersects(hinweis->geometry()));
        QCOMPARE(bild.palette().color(QPalette::Window), QColor(Qt::black));
    }

    // The 400 x 300 photo is fitted by the larger of the two ratios and centred. In 200 x 100 the
    // scale is 3, so the photo is 133 wide at x = 33, and window row 50 becomes photo row 150. In
    // 200 x 400 the width wins at 2, the photo is 150 tall, and row 300 clamps to the last photo
    // row, 299.
    void massstabUndScheitel_data()
    {
        QTest::addColumn<QSize>("fenster");
        QTest::addColumn<int>("zeile");
        QTest::addColumn<QRect>("gezeichnet");
        QTest::addColumn<int>("scheitel");
        // 400 x 300 in 200 x 100: the height ratio 3 wins over 2.
        QTest::newRow("Höhe bestimmt") << QSize(200, 100) << 50 << QRect(33, 0, 133, 100) << 150;
        // Pointer in the black area below the picture: the last photo row.
        QTest::newRow("unter dem Bild") << QSize(200, 400) << 300 << QRect(0, 0, 200, 150) << 299;
        // Enlarged by 2: window row 599 is photo row 299.5, which is truncated to 299.
        QTest::newRow("kleines Bild wird vergrößert") << QSize(800, 600) << 599 << QRect(0, 0, 800, 600) << 299;
    }
    void massstabUndScheitel()
    {
        QFETCH(QSize, fenster);
        QFETCH(int, zeile);
        QFETCH(QRect, gezeichnet);
        QFETCH(int, scheitel);
        TBild bild;
        bild.setzeBild(QImage(400, 300, QImage::Format_RGB32));
        bild.resize(fenster);
        bild.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bild));
        QCOMPARE(bild.bildRechteck(), gezeichnet);
        bewege(bild, QPoint(10, zeile));
        QCOMPARE(bild.horizonVertex(), scheitel);
        QCOMPARE(label2(bild), QString::number(scheitel));
    }

    // On a white photo the inverted marker appears black: a line across the pointer's row, and a
    // one-pixel tick in the centre column checked at row 112.
    void markierungInvertiert()
    {
        TBild bild;
        QImage weiss(400, 300, QImage::Format_RGB32);
        weiss.fill(Qt::white);
        bild.setzeBild(weiss);
        bild.resize(400, 300);
        bild.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bild));
        bewege(bild, QPoint(5, 120));
        QImage aufnahme = bild.grab().toImage();
        const int mitte = bild.width() / 2;
        QCOMPARE(QColor(aufnahme.pixel(300, 120)), QColor(Qt::black)); // the line across
        QCOMPARE(QColor(aufnahme.pixel(300, 119)), QColor(Qt::white));
        QCOMPARE(QColor(aufnahme.pixel(mitte, 112)), QColor(Qt::black)); // the centre tick
        QCOMPARE(QColor(aufnahme.pixel(mitte + 1, 112)), QColor(Qt::white));
        // Moving on erases the old marker.
        bewege(bild, QPoint(5, 200));
        aufnahme = bild.grab().toImage();
        QCOMPARE(QColor(aufnahme.pixel(300, 120)), QColor(Qt::white));
        QCOMPARE(QColor(aufnahme.pixel(mitte, 112)), QColor(Qt::white));
        QCOMPARE(QColor(aufnahme.pixel(300, 200)), QColor(Qt::black));
    }

    // Two displays of one picker: the first clicks row 120, the second closes.
    void anzeigeKlickUndSchliessen()
    {
        TBild bild;
        bild.setzeBild(QImage(400, 300, QImage::Format_RGB32));
        Nutzer nutzer(bild);
        nutzer.zuege << 120 << std::nullopt;
        QVERIFY(zeigeUndWarte(bild));
        // The window's state is read after it closed: it was shown full screen and modal, and it
        // is hidden again.
        QVERIFY(bild.isFullScreen());
        QVERIFY(bild.isModal());
        QVERIFY(!bild.isVisible());
        QVERIFY(qAbs(bild.horizonVertex() - 120) <= 1);
        const int gewaehlt = bild.horizonVertex();
        // The next display starts without a pick; closing keeps the earlier row.
        QVERIFY(!zeigeUndWarte(bild));
        QCOMPARE(bild.horizonVertex(), gewaehlt);
        QCOMPARE(nutzer.anzeigen, 2);
    }

    // Escape sent as soon as the picker appears closes it with a false answer.
    void escSchliesstOhneWahl()
    {
        TBild bild;
        bild.setzeBild(QImage(400, 300, QImage::Format_RGB32));
        QObject::connect(&bild, &TBild::angezeigt, &bild,
                         [&] { QTest::keyClick(&bild, Qt::Key_Escape); });
        QVERIFY(!zeigeUndWarte(bild));
        QVERIFY(!bild.isVisible());
    }

    // A full batch with the real nona on a synthetic fisheye tilted 20° down; the user clicks the
    // row where the bent horizon crosses the centre.
    void horizontWirdGerade()
    {
        Lauf l;
        SynthetischesFisheye::Kamera kamera;
        kamera.breite = 1200;
        kamera.hoehe = 900;
        kamera.nickGrad = -20;
        const QString foto = l.foto(QStringLiteral("see.jpg"));
        QVERIFY(SynthetischesFisheye::speichere(SynthetischesFisheye::landschaft(kamera), foto, 95));
        // The vertex: where the curved horizon crosses the vertical centre line.
        const QVector<QPointF> verlauf = SynthetischesFisheye::horizontVerlauf(kamera);
        QPointF scheitel = verlauf.first();
        for (const QPointF& p : verlauf)
            if (qAbs(p.x() - 600) < qAbs(scheitel.x() - 600))
                scheitel = p;
        // The photo's own bow serves as the baseline; it must exceed 40 px so the straightening
        // has something to prove.
        const auto vorher = Linienmessung::missHorizont(LiesBild(foto), 2, 170);

        l.nutzer.zuege << static_cast<int>(scheitel.y());
        QList<Qt::CursorShape> cursorBeiNona;
        // Runs before each external program starts; for nona it records the cursor the batch shows
        // while remapping.
        l.laeufer.vorStart = [&](const QString& programm, const QStringList&) {
            if (programm == QLatin1String("nona"))
                cursorBeiNona << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BlankCursor);
        };
        l.lauf({foto});

        QVERIFY2(l.dialoge.meldungen.isEmpty(), qPrintable(l.dialoge.meldungen.join('\n')));
        QCOMPARE(l.nutzer.anzeigen, 1);
        // The output sits beside the photo, named with the profile suffix.
        const QImage aus = LiesBild(l.foto(QStringLiteral("see_Profil 1.jpg")));
        QVERIFY(!aus.isNull());
        // Size mode "wie Eingangsgröße": the photo's ratio 4:3.
        QVERIFY2(qAbs(double(aus.width()) / aus.height() - 4.0 / 3.0) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(aus.width()).arg(aus.height())));
        const auto nachher = Linienmessung::missHorizont(aus, 2, 170);
        qInfo("horizon deviation: photo %.1f px (%d points), output %.1f px (%d points), output %d x %d",
              vorher.abweichung, vorher.punkte, nachher.abweichung, nachher.punkte, aus.width(), aus.height());
        QVERIFY(vorher.abweichung > 40);
        // More than half the columns must yield a horizon point, so the low deviation is not
        // measured on a few points.
        QVERIFY(nachher.punkte > aus.width() / 2);
        QVERIFY2(nachher.abweichung < 1.5, qPrintable(QString::number(nachher.abweichung)));
        QCOMPARE(l.arbeitsdateien(), QStringList());
        QCOMPARE(reste(l.fotos), QStringList());
        // Normal cursor in the picker, busy cursor for the rest of the batch, nothing left over afterwards.
        QCOMPARE(l.nutzer.cursorImPicker, QList<Qt::CursorShape>{Qt::ArrowCursor});
        QCOMPARE(cursorBeiNona, QList<Qt::CursorShape>{Qt::WaitCursor});
        QVERIFY(!QApplication::overrideCursor());
    }

    // A 120 x 160 portrait, a square, and a 160 x 120 photo whose EXIF orientation 6 turns it
    // upright. All three are rejected before any picker is shown.
    void hochkantQuadratischUndGedrehtOhnePicker()
    {
        Lauf l;
        const QString hoch = schreibeFoto(l.foto(QStringLiteral("hoch.jpg")), 120, 160);
        const QString quadrat = schreibeFoto(l.foto(QStringLiteral("quadrat.jpg")), 140, 140);
        const QString gedreht = schreibeFoto(l.foto(QStringLiteral("gedreht.jpg")), 160, 120);
        setzeOrientierung(gedreht, 6);
        QSignalSpy angezeigt(&l.bild, &TBild::angezeigt);
        l.lauf({hoch, quadrat, gedreht});
        QCOMPARE(angezeigt.count(), 0);
        const QString text = QStringLiteral("Fehler! Bild muss im Querformat vorliegen!");
        // No message box stops the run; the report holds the reason for each photo.
        QCOMPARE(l.dialoge.meldungen, QStringList());
        QStringList gruende;
        for (const Fotoergebnis& e : l.fortschritt.bericht().ergebnisse)
            gruende << e.fehler;
        QCOMPARE(gruende, (QStringList{text, text, text}));
        QCOMPARE(l.dateien(), (QStringList{"gedreht.jpg", "hoch.jpg", "quadrat.jpg"}));
        // The bar reaches 100 even though every photo failed.
        QCOMPARE(l.fortschritt.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value(), 100);
    }

    // Closing the picker for the second photo ends the batch: the third is never shown, so
    // `anzeigen` stops at 2 and only p1 gets an output.
    void schliessenHaeltDenStapelAn()
    {
        Lauf l;
        QStringList liste;
        for (int i = 1; i <= 3; ++i)
            liste << schreibeFoto(l.foto(QStringLiteral("p%1.jpg").arg(i)), 200, 120);
        l.nutzer.zuege << 60 << std::nullopt << 60;
        l.lauf(liste);
        QCOMPARE(l.nutzer.anzeigen, 2);
        QVERIFY(l.dialoge.meldungen.isEmpty());
        QCOMPARE(l.dateien(), (QStringList{"p1.jpg", "p1_Profil 1.jpg", "p2.jpg", "p3.jpg"}));
        // The summary names the photos the run did not reach, the one whose picker was closed among them.
        QCOMPARE(l.fortschritt.bericht().zusammenfassung(),
                 QStringLiteral("1 von 3 Fotos entfischt.\n\n2 nicht bearbeitet:\np2.jpg\np3.jpg"));
        QCOMPARE(l.arbeitsdateien(), QStringList());
        // After the stop, neither the progress window nor the picker stays open.
        QVERIFY(!l.fortschritt.isVisible());
        QVERIFY(!l.bild.isVisible());
    }

    // A 16-bit TIFF goes through the picker and the remapper and keeps 16 bits per sample in its
    // output.
    void sechzehnBitTiff()
    {
        Lauf l;
        const QString foto = schreibeFoto(l.foto(QStringLiteral("tief.tif")), 200, 120, true);
        l.nutzer.zuege << 60;
        l.lauf({foto});
        QVERIFY2(l.dialoge.meldungen.isEmpty(), qPrintable(l.dialoge.meldungen.join('\n')));
        QCOMPARE(bitsProWert(l.foto(QStringLiteral("tief_Profil 1.tif"))), 16);
        QCOMPARE(l.arbeitsdateien(), QStringList());
    }
};

// `QTEST_MAIN` creates the `QApplication` that the widgets and cursor checks need, and runs every
// private slot.
QTEST_MAIN(HorizontTest)
#include "horizont_test.moc"
