// Commands of the main window: the two program paths, the batch button, the expert dialog,
// the naming mode with its overwrite question and the preview box.
#include "HauptfensterTest.h"

#include "ui/QtDialoge.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

namespace {

// Remembers where the program dialog was opened.
class MerkendeDialoge : public SkriptDialoge {
public:
    // Start folder of every open-file call, in the order of the calls.
    QStringList startOrdner;
    // Records the call, then leaves the answer to SkriptDialoge.
    QString oeffneDatei(const QString& titel, const QString& filter, const QString& start) override
    {
        startOrdner << start;
        titelUndFilter << titel + QLatin1Char('|') + filter;
        return SkriptDialoge::oeffneDatei(titel, filter, start);
    }
    // "title|filter" of every call, in the same order as startOrdner.
    QStringList titelUndFilter;
};

} // namespace

// Qt pairs each slot ending in _data with the slot of the same name without it, and runs that slot
// once per row.
class BefehleTest : public QObject {
    Q_OBJECT
private slots:
    void programmDialogAbgebrochen_data();
    void programmDialogAbgebrochen();
    void nonaGewaehlt_data();
    void nonaGewaehlt();
    void programmDialogStartordner_data();
    void programmDialogStartordner();
    void nonaGetippt_data();
    void nonaGetippt();
    void nonaWegeStimmenUeberein_data();
    void nonaWegeStimmenUeberein();
    void exiftoolGewaehlt();
    void ausgabename_data();
    void ausgabename();
    void berechneVorschau();
    void entfischen_data();
    void entfischen();
    void expertenDialog();
    void dateifilter_data();
    void dateifilter();

private:
    // isVisibleTo the main window is true when the widget would show with the window, so the check
    // works whether or not the window itself is shown; nonaGewaehlt never shows it.
    static bool sichtbar(const Hauptfenster& h, const char* name)
    {
        return h.finde<QWidget>(name)->isVisibleTo(h.fenster.get());
    }
};

// Both the button and the field itself open the program dialog.
void BefehleTest::programmDialogAbgebrochen_data()
{
    QTest::addColumn<QString>("ausloeser");
    QTest::newRow("Nona-Knopf") << "PfadZuNonaButton1";
    QTest::newRow("Nona-Feld") << "PfadZuNona";
    QTest::newRow("Exiftool-Knopf") << "PfadZuExiftoolButton1";
    QTest::newRow("Exiftool-Feld") << "PfadZuExiftool";
}

// No answer is queued, so the dialog counts as cancelled: the ini lines stay as they were, both
// fields keep Ini::Keiner, the preview box is unusable, the noPreview frame shows, and no message
// appears.
void BefehleTest::programmDialogAbgebrochen()
{
    QFETCH(QString, ausloeser);
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(false));
    TGrundeinstellungen& f = h.starte();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QStringList vorher = f.iniDaten().zeilen();
    QTest::mouseClick(f.findChild<QWidget*>(ausloeser), Qt::LeftButton);
    QCOMPARE(f.iniDaten().zeilen(), vorher);
    QCOMPARE(h.finde<QLineEdit>("PfadZuNona")->text(), Ini::Keiner);
    QCOMPARE(h.finde<QLineEdit>("PfadZuExiftool")->text(), Ini::Keiner);
    QVERIFY(!h.finde<QCheckBox>("BerechneVorschau")->isEnabled());
    QVERIFY(sichtbar(h, "noPreview"));
    QVERIFY(!sichtbar(h, "Vorschau"));
    QVERIFY(h.dialoge.meldungen.isEmpty());
}

void BefehleTest::nonaGewaehlt_data()
{
    // "Horizont begradigen" checks that choosing Nona works the same whatever the projection is.
    QTest::addColumn<QString>("projektion");
    QTest::addColumn<bool>("gibtEs");
    QTest::newRow("Panini, vorhanden") << "Panini" << true;
    QTest::newRow("Horizont, vorhanden") << "Horizont begradigen" << true;
    QTest::newRow("Panini, fehlt") << "Panini" << false;
}

void BefehleTest::nonaGewaehlt()
{
    QFETCH(QString, projektion);
    QFETCH(bool, gibtEs);
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard(true);
    // Sets the projection line of the first profile block.
    zeilen[22 + Ini::Profil::Projektion] = projektion;
    zeilen[Ini::BerechneVorschau] = QString(); // the box stays unchecked: no preview runs here
    h.schreibeIni(zeilen);
    // Three photos, so the middle one, index 1, has a photo on either side.
    const QStringList fotos = {h.foto(QStringLiteral("a.jpg")), h.foto(QStringLiteral("b.jpg")),
                               h.foto(QStringLiteral("c.jpg"))};
    TGrundeinstellungen& f = h.starte();
    h.dialoge.dateienAntworten.enqueue(fotos);
    h.finde<QToolButton>("BilderauswahlButton")->click();
    h.finde<QToolButton>("nextImage")->click();
    QCOMPARE(f.bildindex(), 1);
    // Back to "no preview" with the photo in the middle: a path typed into the field that names nothing.
    auto* feld = h.finde<QLineEdit>("PfadZuNona");
    feld->setText(h.ordner.pfad(QStringLiteral("getippt/nona")));
    // setText alone does not emit editingFinished, which Qt sends only on Return or loss of focus,
    // so the signal is sent by hand.
    emit feld->editingFinished();
    QVERIFY(!h.finde<QCheckBox>("BerechneVorschau")->isEnabled());
    // Without a usable Nona the arrows are hidden although the middle photo is still selected.
    QVERIFY(!sichtbar(h, "lastImage"));
    QVERIFY(!sichtbar(h, "nextImage"));

    const QString pfad = gibtEs ? TestUmgebung::nona() : h.ordner.pfad(QStringLiteral("gibt/es/nicht/nona"));
    h.dialoge.dateiAntworten.enqueue(pfad);
    // A path chosen in the dialog is stored in the profile at once, unlike a typed one; the box,
    // the arrows and the file list follow whether the file exists.
    QTest::mouseClick(h.finde<QToolButton>("PfadZuNonaButton1"), Qt::LeftButton);
    QCOMPARE(h.finde<QLineEdit>("PfadZuNona")->text(), pfad);
    QCOMPARE(f.iniDaten().profilWert(Ini::Profil::PfadZuNona), pfad);
    QCOMPARE(h.finde<QCheckBox>("BerechneVorschau")->isEnabled(), gibtEs);
    QCOMPARE(sichtbar(h, "noPreview"), !gibtEs);
    QCOMPARE(sichtbar(h, "lastImage"), gibtEs);
    QCOMPARE(sichtbar(h, "nextImage"), gibtEs);
    QCOMPARE(h.finde<QComboBox>("DateiListeCombobox")->isEnabled(), gibtEs);
    if (!gibtEs)
        QVERIFY(!sichtbar(h, "Vorschau"));
    QVERIFY(h.dialoge.meldungen.isEmpty());
}

void BefehleTest::programmDialogStartordner_data()
{
    QTest::addColumn<QString>("feld");
    QTest::addColumn<QString>("erwartet");
    // The start folder is the folder of the field's path only when that path is absolute and its
    // folder exists; Ini::Keiner, a missing folder and a relative path all start in /usr/bin.
    QTest::newRow("keiner") << Ini::Keiner << "/usr/bin";
    QTest::newRow("Ordner da") << "ORDNER/nona" << "ORDNER";
    QTest::newRow("Ordner fehlt") << "ORDNER/weg/nona" << "/usr/bin";
    QTest::newRow("relativ") << "bin/nona" << "/usr/bin";
}

void BefehleTest::programmDialogStartordner()
{
    QFETCH(QString, feld);
    QFETCH(QString, erwartet);
    TestUmgebung::Arbeitsordner ordner;
    const QString basis = ordner.ordner.path();
    // ORDNER in a row stands for the working folder's path.
    feld.replace(QStringLiteral("ORDNER"), basis);
    erwartet.replace(QStringLiteral("ORDNER"), basis);

    MerkendeDialoge dialoge;
    Verzeichnisvorgaben vorgaben{ordner.umgebung.konfigVerzeichnis, ordner.umgebung.tempVerzeichnis,
                                 ordner.umgebung.programmVerzeichnis};
    // The window is built directly with the recording dialogs and the working folder's
    // directories, without the Hauptfenster helper, and never shown.
    TGrundeinstellungen f({}, dialoge, vorgaben);
    steuer<QLineEdit>(f, "PfadZuNona")->setText(feld);
    steuer<QLineEdit>(f, "PfadZuExiftool")->setText(feld);
    steuer<QToolButton>(f, "PfadZuNonaButton1")->click();
    steuer<QToolButton>(f, "PfadZuExiftoolButton1")->click();
    // Both program buttons follow the same rule for the start folder.
    QCOMPARE(dialoge.startOrdner, (QStringList{erwartet, erwartet}));
    // Linux programs carry no extension: the dialog lists every file.
    QCOMPARE(dialoge.titelUndFilter.first(), QStringLiteral("Datei öffnen|Anwendungen|*"));
}

void BefehleTest::nonaGetippt_data()
{
    QTest::addColumn<bool>("gibtEs");
    QTest::addColumn<bool>("mitFoto");
    // Column grund: the text expected under "Vorschau nicht möglich!".
    QTest::addColumn<QString>("grund"); // under "Vorschau nicht möglich!"; empty: the label is hidden
    // The box is off: with a usable Nona the frame is simply empty.
    QTest::newRow("vorhanden") << true << true << "";
    QTest::newRow("fehlt") << false << true << "Nona wurde nicht gefunden";
    // A usable Nona alone makes no preview: the frame still says how to get photos.
    QTest::newRow("vorhanden, kein Foto") << true << false << "noch keine Fotos gewählt";
}

void BefehleTest::nonaGetippt()
{
    QFETCH(bool, gibtEs);
    QFETCH(bool, mitFoto);
    QFETCH(QString, grund);
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard(!gibtEs); // start in the other state
    zeilen[Ini::BerechneVorschau] = QString();
    h.schreibeIni(zeilen);
    TGrundeinstellungen& f = h.starte();
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    if (mitFoto) {
        h.dialoge.dateienAntworten.enqueue({h.foto(QStringLiteral("a.jpg"))});
        h.finde<QToolButton>("BilderauswahlButton")->click();
    }
    // The stored path, kept to show that typing leaves it unchanged.
    const QString gespeichert = f.iniDaten().profilWert(Ini::Profil::PfadZuNona);

    auto* feld = h.finde<QLineEdit>("PfadZuNona");
    feld->setFocus();
    QTRY_VERIFY(feld->hasFocus());
    // Ctrl+A selects the old text so the typed path replaces it; Return ends the edit.
    QTest::keyClick(feld, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(feld, gibtEs ? TestUmgebung::nona() : QStringLiteral("/nirgends/nona"));
    QTest::keyClick(feld, Qt::Key_Return);

    // The box follows the typed path at once, although nothing is stored.
    QCOMPARE(h.finde<QCheckBox>("BerechneVorschau")->isEnabled(), gibtEs);
    QCOMPARE(sichtbar(h, "noPreview"), !grund.isEmpty());
    if (!grund.isEmpty())
        QVERIFY2(h.finde<QLabel>("VorschauGrund")->text().contains(grund),
                 qPrintable(h.finde<QLabel>("VorschauGrund")->text()));
    QVERIFY(!sichtbar(h, "Vorschau"));
    QCOMPARE(f.iniDaten().profilWert(Ini::Profil::PfadZuNona), gespeichert); // typing stores nothing
    QVERIFY(h.dialoge.meldungen.isEmpty());

    // The next profile display shows the stored path again.
    auto* profile = h.finde<QComboBox>("ProfileCombobox");
    // activated is emitted by hand because the index does not change; it redisplays the stored
    // profile.
    emit profile->activated(profile->currentIndex());
    QCOMPARE(feld->text(), gespeichert);
    // With the stored path back, the box returns to the starting state, the opposite of the typed
    // one.
    QCOMPARE(h.finde<QCheckBox>("BerechneVorschau")->isEnabled(), !gibtEs);
}

void BefehleTest::nonaWegeStimmenUeberein_data()
{
    QTest::addColumn<QString>("weg");
    QTest::newRow("Dialog") << "dialog";
    QTest::newRow("getippt") << "getippt";
    QTest::newRow("Profilwechsel") << "profil";
}

// Whichever way the Nona path goes away and comes back, the photo and preview controls end alike:
// without it no navigation and no usable box, with it the arrows for the middle photo again.
void BefehleTest::nonaWegeStimmenUeberein()
{
    QFETCH(QString, weg);
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard(true);
    zeilen[Ini::BerechneVorschau] = QString(); // no preview runs; the box is still usable
    // A second profile, like the first but without Nona.
    zeilen[Ini::AnzahlProfile] = QStringLiteral("2");
    // The second profile copies the first block and changes only its name and its Nona path.
    QStringList zweites = zeilen.mid(Ini::KopfZeilen, Ini::BlockZeilen);
    zweites[Ini::Profil::Name] = QStringLiteral("ohne Nona");
    zweites[Ini::Profil::PfadZuNona] = h.ordner.pfad(QStringLiteral("fehlt/nona"));
    // Keeps the header and the first block and appends the second, so the file holds exactly two
    // profiles.
    zeilen = zeilen.mid(0, Ini::KopfZeilen + Ini::BlockZeilen) + zweites;
    h.schreibeIni(zeilen);
    TGrundeinstellungen& f = h.starte();
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    h.dialoge.dateienAntworten.enqueue({h.foto(QStringLiteral("a.jpg")), h.foto(QStringLiteral("b.jpg")),
                                        h.foto(QStringLiteral("c.jpg"))});
    h.finde<QToolButton>("BilderauswahlButton")->click();
    h.finde<QToolButton>("nextImage")->click();
    QCOMPARE(f.bildindex(), 1);

    auto* feld = h.finde<QLineEdit>("PfadZuNona");
    auto* profile = h.finde<QComboBox>("ProfileCombobox");
    QCOMPARE(profile->count(), 2);
    // Puts Nona in place or away by the row's way; the profile way switches to profile 0, which
    // has Nona, or to profile 1, which has none.
    const auto setze = [&](bool da) {
        const QString pfad = da ? TestUmgebung::nona() : h.ordner.pfad(QStringLiteral("fehlt/nona"));
        if (weg == QLatin1String("dialog")) {
            h.dialoge.dateiAntworten.enqueue(pfad);
            h.finde<QToolButton>("PfadZuNonaButton1")->click();
        } else if (weg == QLatin1String("getippt")) {
            feld->setText(pfad);
            emit feld->editingFinished();
        } else {
            profile->setCurrentIndex(da ? 0 : 1);
            emit profile->activated(profile->currentIndex());
        }
    };
    // Alternating twice checks each change in both directions and again after a full round trip.
    for (bool da : {false, true, false, true}) {
        setze(da);
        const QByteArray fall = weg.toLatin1() + (da ? " mit Nona" : " ohne Nona");
        QVERIFY2(h.finde<QCheckBox>("BerechneVorschau")->isEnabled() == da, fall);
        QVERIFY2(h.finde<QComboBox>("DateiListeCombobox")->isEnabled() == da, fall);
        QVERIFY2(sichtbar(h, "DateiListeCombobox"), fall);
        QVERIFY2(sichtbar(h, "lastImage") == da, fall);
        QVERIFY2(sichtbar(h, "nextImage") == da, fall);
        QVERIFY2(sichtbar(h, "noPreview") == !da, fall);
        QVERIFY2(!sichtbar(h, "Vorschau"), fall); // the box is off
        if (!da)
            QVERIFY2(h.finde<QLabel>("VorschauGrund")->text().contains(QStringLiteral("Nona wurde nicht gefunden")),
                     fall);
        // Every change leaves the selected photo at index 1 and the button counting all three
        // photos.
        QCOMPARE(f.bildindex(), 1);
        QCOMPARE(h.finde<QPushButton>("Entzerren")->text(), QStringLiteral("  3 Bilder entfischen"));
    }
    QVERIFY(h.dialoge.meldungen.isEmpty());
}

void BefehleTest::exiftoolGewaehlt()
{
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(false));
    TGrundeinstellungen& f = h.starte();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QStringList vorher = f.iniDaten().zeilen();
    const QString pfad = QStringLiteral("/gibt/es/nicht/exiftool");
    h.dialoge.dateiAntworten.enqueue(pfad);
    QTest::mouseClick(h.finde<QLineEdit>("PfadZuExiftool"), Qt::LeftButton);
    QCOMPARE(h.finde<QLineEdit>("PfadZuExiftool")->text(), pfad);
    QStringList nachher = vorher;
    nachher[22 + Ini::Profil::PfadZuExiftool] = pfad;
    QCOMPARE(f.iniDaten().zeilen(), nachher);
    QVERIFY(!h.finde<QCheckBox>("BerechneVorschau")->isEnabled());
    QVERIFY(h.dialoge.meldungen.isEmpty());
}

void BefehleTest::ausgabename_data()
{
    // Columns: Down presses from item 0, the answers to the overwrite question (empty: the box
    // closed without a button), the item expected afterwards, and the number of questions asked.
    QTest::addColumn<int>("schritte");        // Down presses from item 0
    QTest::addColumn<QList<bool>>("antworten"); // empty: the box was closed without a button
    QTest::addColumn<int>("eintrag");
    QTest::addColumn<int>("fragen");
    QTest::newRow("Nummer") << 1 << QList<bool>{} << 1 << 0;
    // Item 2 asks once: Yes keeps it, while No or closing the question returns to item 0, the item
    // before.
    QTest::newRow("Überschreiben, Ja") << 2 << QList<bool>{true} << 2 << 1;
    QTest::newRow("Überschreiben, Nein") << 2 << QList<bool>{false} << 0 << 1;
    QTest::newRow("Überschreiben, geschlossen") << 2 << QList<bool>{} << 0 << 1;
}

void BefehleTest::ausgabename()
{
    QFETCH(int, schritte);
    QFETCH(QList<bool>, antworten);
    QFETCH(int, eintrag);
    QFETCH(int, fragen);
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(false));
    TGrundeinstellungen& f = h.starte();
    // The answers are queued before the window shows, ready for the question.
    for (bool antwort : antworten)
        h.dialoge.antworten.enqueue(antwort);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    auto* box = h.finde<QComboBox>("AusgabenameComboBox");
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    for (int i = 0; i < schritte; ++i)
        QTest::keyClick(box, Qt::Key_Down);

    QCOMPARE(box->currentIndex(), eintrag);
    QCOMPARE(f.iniDaten().zeile(Ini::Ausgabename), Ini::Ausgabenamen.at(eintrag));
    QCOMPARE(h.dialoge.fragen.size(), fragen);
    if (fragen)
        QCOMPARE(h.dialoge.fragen.first(),
                 QStringLiteral("Originaldatei überschreiben?|Wollen Sie die Originaldateien wirklich mit der "
                                "entzerrten Version überschreiben?"));
    // Closing the window writes the ini file, which then holds the chosen mode.
    f.close();
    QCOMPARE(h.gespeicherteZeilen().at(Ini::Ausgabename), Ini::Ausgabenamen.at(eintrag));
}

void BefehleTest::berechneVorschau()
{
    Hauptfenster h;
    // standard(true) has a usable Nona and the preview box checked, so picking photos computes a
    // preview.
    h.schreibeIni(Hauptfenster::standard(true));
    const QStringList fotos{h.foto(QStringLiteral("eins.jpg")), h.foto(QStringLiteral("zwei.jpg"))};
    TGrundeinstellungen& f = h.starte();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    h.dialoge.dateienAntworten.enqueue(fotos);
    h.finde<QToolButton>("BilderauswahlButton")->click();
    // warteAufVorschau returns once the preview for the first photo has been computed.
    QVERIFY(warteAufVorschau(f));
    auto* box = h.finde<QCheckBox>("BerechneVorschau");
    QVERIFY(box->isEnabled());
    QVERIFY(box->isChecked());
    QVERIFY(sichtbar(h, "Vorschau"));
    // The box leaves the place in the list alone: the arrow to the second photo stays.
    const bool pfeilZurueck = sichtbar(h, "lastImage");
    const bool pfeilWeiter = sichtbar(h, "nextImage");
    QVERIFY(!pfeilZurueck);
    QVERIFY(pfeilWeiter);

    // A mouse click near the box's left edge, halfway down, unchecks it; the ini line becomes
    // empty and the preview frame is left empty.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QVERIFY(!box->isChecked());
    QCOMPARE(f.iniDaten().zeile(Ini::BerechneVorschau), QString());
    QVERIFY(!sichtbar(h, "Vorschau"));
    QVERIFY(!sichtbar(h, "noPreview")); // the frame is simply empty
    QCOMPARE(sichtbar(h, "lastImage"), pfeilZurueck);
    QCOMPARE(sichtbar(h, "nextImage"), pfeilWeiter);

    // The file list stays usable with the box off.
    QCOMPARE(h.finde<QComboBox>("DateiListeCombobox")->isEnabled(), true);

    // Checking the box again stores "x" and computes the preview anew.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QVERIFY(box->isChecked());
    QCOMPARE(f.iniDaten().zeile(Ini::BerechneVorschau), QStringLiteral("x"));
    QVERIFY(warteAufVorschau(f));
    QVERIFY(sichtbar(h, "Vorschau"));
    QCOMPARE(sichtbar(h, "nextImage"), pfeilWeiter);
    QVERIFY(h.dialoge.meldungen.isEmpty());
}

void BefehleTest::entfischen_data()
{
    QTest::addColumn<QStringList>("argumente");
    // endet: whether the run ends after the batch instead of leaving the window open.
    QTest::addColumn<bool>("endet");
    QTest::newRow("ohne Argumente") << QStringList() << false;
    QTest::newRow("ein Argument, kein Foto") << QStringList{"notizen.txt"} << true;
}

void BefehleTest::entfischen()
{
    QFETCH(QStringList, argumente);
    QFETCH(bool, endet);
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard(true);
    zeilen[Ini::BerechneVorschau] = QString();
    h.schreibeIni(zeilen);
    const QByteArray vorher = h.gespeichert();
    // A small 320x240 photo keeps the batch short.
    const QString foto = h.foto(QStringLiteral("stapel.jpg"), 320, 240);
    TGrundeinstellungen& f = h.starte(argumente, true);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTest::qWait(0); // the show handler has run and left the window open
    QVERIFY(f.isVisible());
    auto* knopf = h.finde<QPushButton>("Entzerren");
    // The button stays off until photos are chosen.
    QVERIFY(!knopf->isEnabled());

    h.dialoge.dateienAntworten.enqueue({foto});
    QTest::mouseClick(h.finde<QToolButton>("BilderauswahlButton"), Qt::LeftButton);
    QVERIFY(knopf->isEnabled());
    // beendet reports the end of the run; finished reports that the progress window closed.
    QSignalSpy beendet(&f, &TGrundeinstellungen::beendet);
    QSignalSpy fertig(h.fortschritt, &QDialog::finished);
    QTest::mouseClick(knopf, Qt::LeftButton);
    // The click returns at once, without an event loop of its own: the progress window is up, blocking
    // this window only, and the batch runs from the program's own loop until the window closes.
    QVERIFY(h.fortschritt->isVisible());
    QCOMPARE(h.fortschritt->windowModality(), Qt::WindowModal);
    QCOMPARE(fertig.count(), 0);
    // The batch gets up to two minutes.
    QTRY_COMPARE_WITH_TIMEOUT(fertig.count(), 1, 120000);
    QTest::qWait(0); // what follows the end (the summary, or the end of the run) is handled

    // The default naming mode appends the profile name, "Profil 1".
    QVERIFY(QFileInfo::exists(h.ordner.pfad(QStringLiteral("stapel_Profil 1.jpg"))));
    QVERIFY(!h.fortschritt->isVisible());
    QCOMPARE(beendet.count(), endet ? 1 : 0);
    QCOMPARE(f.isVisible(), !endet);
    QCOMPARE(h.gespeichert() != vorher, endet); // only the end of the run saves
    // Only a name that is no photo is told, once, when the window opens.
    const QStringList keineFotos = KeineFotos(argumente);
    QCOMPARE(h.dialoge.meldungen, keineFotos.isEmpty() ? QStringList() : QStringList{KeineFotosText(keineFotos)});
}

void BefehleTest::expertenDialog()
{
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(false));
    TGrundeinstellungen& f = h.starte({}, true);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QStringList vorher = f.iniDaten().zeilen();
    bool gesehen = false;
    // Queued before the click; because the click waits in the dialog's own event loop, the timer
    // fires while the dialog is up, and reject closes it so the click can return.
    QTimer::singleShot(0, [&] {
        // Runs inside the dialog's own event loop.
        QTRY_VERIFY(QApplication::activeModalWidget() == h.experten);
        gesehen = true;
        h.experten->reject();
    });
    QTest::mouseClick(h.finde<QPushButton>("Einstellungen"), Qt::LeftButton);
    // gesehen proves the timer ran while the expert dialog was the active modal window.
    QVERIFY(gesehen);
    QVERIFY(!h.experten->isVisible());
    // Cancelling the expert dialog leaves all ini lines unchanged.
    QCOMPARE(f.iniDaten().zeilen(), vorher);
    QVERIFY(f.isVisible());
}

void BefehleTest::dateifilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    // alsQtFilter reads "name|patterns" pairs with the patterns split at ';'; each pattern with an
    // extension is followed by its uppercase form, "*" stays as it is, and groups are joined with
    // ";;".
    QTest::newRow("Fotos") << "JPG- und TIF-Dateien|*.jpeg;*.jpg;*.tif;*.tiff"
                           << "JPG- und TIF-Dateien (*.jpeg *.JPEG *.jpg *.JPG *.tif *.TIF *.tiff *.TIFF)";
    QTest::newRow("Programme") << "Anwendungen|*" << "Anwendungen (*)";
    QTest::newRow("zwei Gruppen") << "A|*.a|B|*.b" << "A (*.a *.A);;B (*.b *.B)";
}

void BefehleTest::dateifilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(QtDialoge::alsQtFilter(filter), qt);
}

// QTEST_MAIN runs the tests under a QApplication, which the widgets need; the .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(BefehleTest)
#include "befehle_test.moc"
