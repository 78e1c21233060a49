// Choosing photos in the dialog and moving through them with the drop-down and the arrows.
#include "HauptfensterTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

class BildauswahlTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void auswahl_data();
    void auswahl();
    void pfeileLaufenNichtUm();
    void dropDown_data();
    void dropDown();
    void neueAuswahlErsetztAlles();
    void abbrechenAendertNichts();
    void horizontMitVorschau();
    void feldKlickOeffnetDialog();
    void kontextmenueUnterdrueckt();

private:
    QStringList namen(const QComboBox* box) const;
    // Uses isVisibleTo on the main window rather than isVisible, so the answer follows the
    // widget's own hidden state and that of its parents up to the window, and it also holds where
    // the window itself was never shown, as in horizontMitVorschau.
    bool sichtbar(const char* name) const { return h->finde<QWidget>(name)->isVisibleTo(h->fenster.get()); }
    // Rebuilt by init before each test function and each data row and released by cleanup, so no
    // chosen photos, reference line or queued dialog answer carries over between them.
    std::unique_ptr<Hauptfenster> h;
    // Full paths from h->foto; init fills it with a.jpg, b.jpg and c.tif in that order, so index 2
    // is the TIFF, while horizontMitVorschau replaces it with two entries.
    QStringList fotos;
};

// Order matters: settings and photo files are written before starte, and the window is shown and
// exposed before any test clicks, because mouse clicks and visibility checks need a mapped window.
void BildauswahlTest::init()
{
    h = std::make_unique<Hauptfenster>();
    // A usable Nona with the preview box off: the photo controls are usable, but the preview never
    // runs, so these tests look at the photo controls alone.
    QStringList zeilen = Hauptfenster::standard(true);
    zeilen[Ini::BerechneVorschau] = QString();
    h->schreibeIni(zeilen);
    fotos = {h->foto(QStringLiteral("a.jpg")), h->foto(QStringLiteral("b.jpg")), h->foto(QStringLiteral("c.tif"))};
    h->starte();
    h->fenster->show();
    QVERIFY(QTest::qWaitForWindowExposed(h->fenster.get()));
}

void BildauswahlTest::cleanup()
{
    h.reset();
}

// Item texts of the combo box in display order; an empty box gives an empty list.
QStringList BildauswahlTest::namen(const QComboBox* box) const
{
    QStringList liste;
    for (int i = 0; i < box->count(); ++i)
        liste << box->itemText(i);
    return liste;
}

// welche indexes into fotos; feld is the expected line-edit text, each file name followed by a
// semicolon; knopf is the remap button text, singular for one photo and "N Bilder" otherwise;
// dropDown and weiter say whether the list and the forward arrow show. The "doppelt" row shows
// that one photo chosen twice is kept and counted twice.
void BildauswahlTest::auswahl_data()
{
    QTest::addColumn<QList<int>>("welche");
    QTest::addColumn<QString>("feld");
    QTest::addColumn<QString>("knopf");
    QTest::addColumn<bool>("dropDown");
    QTest::addColumn<bool>("weiter");
    QTest::newRow("eines") << QList<int>{1} << "b.jpg;" << "  Bild entfischen" << false << false;
    QTest::newRow("drei") << QList<int>{0, 1, 2} << "a.jpg;b.jpg;c.tif;" << "  3 Bilder entfischen" << true << true;
    QTest::newRow("doppelt") << QList<int>{2, 2} << "c.tif;c.tif;" << "  2 Bilder entfischen" << true << true;
}

void BildauswahlTest::auswahl()
{
    // Before any choice the "no photos" label shows; the checks after the click see it go.
    QVERIFY(sichtbar("noPreview"));
    QFETCH(QList<int>, welche);
    QFETCH(QString, feld);
    QFETCH(QString, knopf);
    QFETCH(bool, dropDown);
    QFETCH(bool, weiter);
    QStringList gewaehlt;
    for (int i : welche)
        gewaehlt << fotos.at(i);
    h->dialoge.dateienAntworten.enqueue(gewaehlt);
    // Preview files are created before the click so the check near the end can show that choosing
    // photos removes them.
    h->legeVorschauDateienAn();
    QTest::mouseClick(h->finde<QToolButton>("BilderauswahlButton"), Qt::LeftButton);

    TGrundeinstellungen& f = *h->fenster;
    QCOMPARE(f.bildliste(), gewaehlt);
    // A new choice starts at the first photo.
    QCOMPARE(f.bildindex(), 0);
    QCOMPARE(h->finde<QLineEdit>("Bilderauswahl")->text(), feld);
    // "No photos yet" goes with the photos; with the box off the frame is simply empty.
    QVERIFY(!sichtbar("noPreview"));
    QVERIFY(!sichtbar("Vorschau"));
    auto* entzerren = h->finde<QPushButton>("Entzerren");
    QCOMPARE(entzerren->text(), knopf);
    QVERIFY(entzerren->isEnabled());
    QVERIFY(sichtbar("BerechneVorschau"));
    QCOMPARE(sichtbar("DateiListeCombobox"), dropDown);
    QCOMPARE(sichtbar("nextImage"), weiter);
    // At index 0 the back arrow is hidden in every row, even with several photos.
    QVERIFY(!sichtbar("lastImage"));
    QVERIFY(!h->vorschauDateienDa());
    if (dropDown) {
        auto* liste = h->finde<QComboBox>("DateiListeCombobox");
        QStringList erwartet;
        // Drop-down entries are the bare file names, the part after the last slash of each chosen
        // path.
        for (const QString& pfad : gewaehlt)
            erwartet << pfad.mid(pfad.lastIndexOf(QLatin1Char('/')) + 1);
        QCOMPARE(namen(liste), erwartet);
        QCOMPARE(liste->currentIndex(), 0);
        QVERIFY(liste->isEnabled());
    }
    // Choosing photos raises no message box.
    QVERIFY(h->dialoge.meldungen.isEmpty());
}

void BildauswahlTest::pfeileLaufenNichtUm()
{
    h->dialoge.dateienAntworten.enqueue(fotos);
    QTest::mouseClick(h->finde<QToolButton>("BilderauswahlButton"), Qt::LeftButton);
    TGrundeinstellungen& f = *h->fenster;
    auto* liste = h->finde<QComboBox>("DateiListeCombobox");
    // Drawn before each step so the step can show that switching photos clears it.
    const QLine linie(3, 4, 50, 60);

    // One arrow click and the state expected after it: the photo index, which the drop-down's
    // current index must match, and whether the back and forward arrows are visible.
    struct Schritt {
        const char* knopf;
        int index;
        bool zurueck;
        bool weiter;
    };
    // Forward to the end, the last button then hidden; back to the start, the first button hidden.
    const Schritt schritte[] = {{"nextImage", 1, true, true},
                                {"nextImage", 2, true, false},
                                {"lastImage", 1, true, true},
                                {"lastImage", 0, false, true}};
    // Each step redraws the line and recreates the preview files before clicking, then checks that
    // the switch cleared both, so every step is judged on its own.
    for (const Schritt& s : schritte) {
        h->zieheHilfslinie(linie);
        h->legeVorschauDateienAn();
        QTest::mouseClick(h->finde<QToolButton>(s.knopf), Qt::LeftButton);
        QCOMPARE(f.bildindex(), s.index);
        QCOMPARE(liste->currentIndex(), s.index);
        QCOMPARE(sichtbar("lastImage"), s.zurueck);
        QCOMPARE(sichtbar("nextImage"), s.weiter);
        QCOMPARE(f.hilfslinie(), QLine());
        QVERIFY(!h->vorschauDateienDa());
    }

    // At either end the hidden button's handler does nothing at all (a click from code still reaches it).
    h->zieheHilfslinie(linie);
    h->legeVorschauDateienAn();
    // click() fires even on a hidden button; at index 0 it must leave the index, the line and the
    // preview files untouched.
    h->finde<QToolButton>("lastImage")->click();
    QCOMPARE(f.bildindex(), 0);
    QCOMPARE(f.hilfslinie(), linie);
    QVERIFY(h->vorschauDateienDa());
    // Two real steps reach the last photo; line and preview files are then made afresh so the
    // final no-op click at index 2 is judged on its own.
    h->finde<QToolButton>("nextImage")->click();
    h->finde<QToolButton>("nextImage")->click();
    QCOMPARE(f.bildindex(), 2);
    h->zieheHilfslinie(linie);
    h->legeVorschauDateienAn();
    h->finde<QToolButton>("nextImage")->click();
    QCOMPARE(f.bildindex(), 2);
    QCOMPARE(liste->currentIndex(), 2);
    QCOMPARE(f.hilfslinie(), linie);
    QVERIFY(h->vorschauDateienDa());
}

void BildauswahlTest::dropDown_data()
{
    QTest::addColumn<int>("eintrag");
    QTest::addColumn<bool>("zurueck");
    QTest::addColumn<bool>("weiter");
    QTest::newRow("letzter") << 2 << true << false;
    QTest::newRow("mittlerer") << 1 << true << true;
    QTest::newRow("erster") << 0 << false << true;
}

void BildauswahlTest::dropDown()
{
    QFETCH(int, eintrag);
    QFETCH(bool, zurueck);
    QFETCH(bool, weiter);
    h->dialoge.dateienAntworten.enqueue(fotos);
    QTest::mouseClick(h->finde<QToolButton>("BilderauswahlButton"), Qt::LeftButton);
    TGrundeinstellungen& f = *h->fenster;
    h->finde<QToolButton>("nextImage")->click(); // start from the middle, so every pick is a change
    h->zieheHilfslinie(QLine(1, 1, 9, 9));
    h->legeVorschauDateienAn();

    auto* liste = h->finde<QComboBox>("DateiListeCombobox");
    // Keys go to a focused combo box in an active window; both are waited for, the focus with
    // QTRY, so the keys are not lost while the window system settles.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    liste->setFocus();
    QTRY_VERIFY(liste->hasFocus());
    // Pick with the keyboard, as a user may: Home, then Down to the entry.
    QTest::keyClick(liste, Qt::Key_Home);
    for (int i = 0; i < eintrag; ++i)
        QTest::keyClick(liste, Qt::Key_Down);
    QCOMPARE(liste->currentIndex(), eintrag);
    // Moving the drop-down's entry drives the photo index, the arrows, the cleared line and the
    // removed preview files just as an arrow does. For "mittlerer" the Home key already moves from
    // 1 to 0, so the line is cleared although the pick ends where it started.
    QCOMPARE(f.bildindex(), eintrag);
    QCOMPARE(sichtbar("lastImage"), zurueck);
    QCOMPARE(sichtbar("nextImage"), weiter);
    QCOMPARE(f.hilfslinie(), QLine());
    QVERIFY(!h->vorschauDateienDa());
}

void BildauswahlTest::neueAuswahlErsetztAlles()
{
    TGrundeinstellungen& f = *h->fenster;
    h->dialoge.dateienAntworten.enqueue(fotos);
    h->finde<QToolButton>("BilderauswahlButton")->click();
    h->finde<QToolButton>("nextImage")->click();
    h->finde<QToolButton>("nextImage")->click();
    const QLine linie(5, 5, 100, 7);
    h->zieheHilfslinie(linie);
    h->legeVorschauDateienAn();

    // The second choice lists c.tif before a.jpg; the checks show the answer's order is kept, not
    // sorted.
    h->dialoge.dateienAntworten.enqueue({fotos.at(2), fotos.at(0)});
    h->finde<QToolButton>("BilderauswahlButton")->click();
    QCOMPARE(f.bildliste(), (QStringList{fotos.at(2), fotos.at(0)}));
    QCOMPARE(f.bildindex(), 0);
    QCOMPARE(namen(h->finde<QComboBox>("DateiListeCombobox")), (QStringList{"c.tif", "a.jpg"}));
    QCOMPARE(h->finde<QComboBox>("DateiListeCombobox")->currentIndex(), 0);
    QCOMPARE(h->finde<QLineEdit>("Bilderauswahl")->text(), QStringLiteral("c.tif;a.jpg;"));
    QCOMPARE(h->finde<QPushButton>("Entzerren")->text(), QStringLiteral("  2 Bilder entfischen"));
    QVERIFY(!sichtbar("lastImage"));
    QVERIFY(sichtbar("nextImage"));
    // Preview files made for the old list are gone after the new choice.
    QVERIFY(!h->vorschauDateienDa());
    QCOMPARE(f.hilfslinie(), linie); // a new choice keeps the reference line

    // Down to one photo: drop-down and arrows go.
    h->dialoge.dateienAntworten.enqueue({fotos.at(1)});
    h->finde<QToolButton>("BilderauswahlButton")->click();
    QVERIFY(!sichtbar("DateiListeCombobox"));
    QVERIFY(!sichtbar("nextImage"));
    QCOMPARE(h->finde<QPushButton>("Entzerren")->text(), QStringLiteral("  Bild entfischen"));
}

void BildauswahlTest::abbrechenAendertNichts()
{
    TGrundeinstellungen& f = *h->fenster;
    h->dialoge.dateienAntworten.enqueue(fotos);
    h->finde<QToolButton>("BilderauswahlButton")->click();
    h->finde<QToolButton>("nextImage")->click();
    h->legeVorschauDateienAn();
    h->finde<QToolButton>("BilderauswahlButton")->click(); // no answer queued: cancelled
    // A cancelled dialog leaves the list, index 1, the field text, the preview files and the back
    // arrow as they were.
    QCOMPARE(f.bildliste(), fotos);
    QCOMPARE(f.bildindex(), 1);
    QCOMPARE(h->finde<QLineEdit>("Bilderauswahl")->text(), QStringLiteral("a.jpg;b.jpg;c.tif;"));
    QVERIFY(h->vorschauDateienDa());
    QVERIFY(sichtbar("lastImage"));
}

void BildauswahlTest::horizontMitVorschau()
{
    // Straightening the horizon has a preview too (level until a vertex is picked): choosing photos
    // leaves the box usable and shows it.
    h.reset();
    // A fresh harness is needed because init already started one with the preview box off; the old
    // one is reset first.
    h = std::make_unique<Hauptfenster>();
    QStringList zeilen = Hauptfenster::standard(true);
    // Sets the profile's projection to horizon straightening and switches the preview box on, the
    // opposite of init.
    zeilen[22 + Ini::Profil::Projektion] = QStringLiteral("Horizont begradigen");
    zeilen[Ini::BerechneVorschau] = Ini::Ein;
    h->schreibeIni(zeilen);
    fotos = {h->foto(QStringLiteral("a.jpg")), h->foto(QStringLiteral("b.jpg"))};
    h->starte();
    auto* box = h->finde<QCheckBox>("BerechneVorschau");
    // First one photo, then both: the forward arrow stays hidden for one and shows for two, and
    // warteAufVorschau must succeed after each choice.
    for (const QStringList& wahl : {QStringList{fotos.at(0)}, fotos}) {
        h->dialoge.dateienAntworten.enqueue(wahl);
        h->finde<QToolButton>("BilderauswahlButton")->click();
        QVERIFY(warteAufVorschau(*h->fenster));
        QVERIFY(box->isVisibleTo(h->fenster.get()));
        QVERIFY(box->isEnabled());
        QVERIFY(sichtbar("Vorschau"));
        QVERIFY(!sichtbar("noPreview"));
        QCOMPARE(sichtbar("nextImage"), wahl.size() > 1);
    }
    // Neither choice may raise a message.
    QCOMPARE(h->dialoge.meldungen, QStringList());
}

void BildauswahlTest::feldKlickOeffnetDialog()
{
    auto* feld = h->finde<QLineEdit>("Bilderauswahl");
    h->dialoge.dateienAntworten.enqueue({fotos.at(0)});
    QTest::mouseClick(feld, Qt::LeftButton);
    QCOMPARE(h->fenster->bildliste(), QStringList{fotos.at(0)});
    // The left click consumed the queued answer, which shows the dialog really ran.
    QVERIFY(h->dialoge.dateienAntworten.isEmpty());
    // A right click opens no dialog.
    QTest::mouseClick(feld, Qt::RightButton);
    QCOMPARE(h->fenster->bildliste(), QStringList{fotos.at(0)});
}

void BildauswahlTest::kontextmenueUnterdrueckt()
{
    // If a menu did open it would wait for the user; close it so a fault fails instead of hanging.
    bool menueOffen = false;
    QTimer wache;
    // While a blocking menu waits, its own event loop still runs this timer every 50 ms, which
    // records the menu and closes it, so sendEvent returns and the check below can fail.
    QObject::connect(&wache, &QTimer::timeout, [&] {
        if (QWidget* menue = QApplication::activePopupWidget()) {
            menueOffen = true;
            menue->close();
        }
    });
    wache.start(50);
    for (const char* name : {"Bilderauswahl", "PfadZuNona", "PfadZuExiftool"}) {
        QWidget* feld = h->finde<QWidget>(name);
        // A mouse-reason context event at (5, 5) inside the field, with the matching global
        // position, delivered synchronously to the field by sendEvent.
        QContextMenuEvent ereignis(QContextMenuEvent::Mouse, QPoint(5, 5), feld->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(feld, &ereignis);
        QVERIFY2(!menueOffen, name);
    }
    // Suppressing the menu shows no message either.
    QVERIFY(h->dialoge.meldungen.isEmpty());
}

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(BildauswahlTest)
#include "bildauswahl_test.moc"
