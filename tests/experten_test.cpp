// The expert dialog driven through its real controls: loading on activation, defaults,
// take-over, discard, Enter and Escape.
#include "app/IniDaten.h"
#include "ui/TExpertenEinstellungen.h"
#include "TestUmgebung.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Looks up a control of the dialog by object name and type. The helpers and steps dereference the
// result without a check, so every name they pass must exist in the dialog with exactly that type.
template <typename T>
T* kind(QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

// Reduces the dialog's visible state to one line, so a single QCOMPARE checks all five controls.
// The label text is read separately from the slider because the two can differ: a stored quality
// of 150 shows regler=100 wert=150, since the slider only holds 1 to 100 while the label keeps the
// loaded text.
QString anzeige(QWidget& d)
{
    return QStringLiteral("interp=%1 tif=%2 regler=%3 wert=%4 haken=%5")
        .arg(kind<QComboBox>(d, "InterpolationComboBox")->currentIndex())
        .arg(kind<QComboBox>(d, "TIFKompComboBox")->currentIndex())
        .arg(kind<QSlider>(d, "JPGKompTrackBar")->value())
        .arg(kind<QLabel>(d, "JPGKompWert")->text())
        .arg(kind<QCheckBox>(d, "Groessenoptimierung")->isChecked() ? 1 : 0);
}

// Returns the four settings lines the dialog owns, in the order interpolation, TIF compression,
// JPG quality, size optimisation. This is the same order as the gespeichert and nachher columns of
// bedienung_data, so rows compare as plain string lists.
QStringList expertenZeilen(const IniDaten& daten)
{
    return {daten.zeile(Ini::Interpolation), daten.zeile(Ini::TifKompression), daten.zeile(Ini::JpgQualitaet),
            daten.zeile(Ini::Groessenoptimierung)};
}

// Sends a key the way a real keypress arrives: to the widget holding focus, or to the dialog
// itself when nothing has focus.
void taste(QWidget& dialog, Qt::Key k)
{
    QWidget* ziel = QApplication::focusWidget() ? QApplication::focusWidget() : &dialog;
    QTest::keyClick(ziel, k);
}

// One user action on the dialog; the texts name what a user does.
void schritt(TExpertenEinstellungen& d, const QString& s)
{
    // A step is "kind" or "kind:number". For example, "regler:80" gives art "regler" and wert 80.
    // Steps without a colon get wert 0, because toInt of an empty section is 0, and those steps
    // ignore it.
    const QString art = s.section(QLatin1Char(':'), 0, 0);
    const int wert = s.section(QLatin1Char(':'), 1, 1).toInt();
    // Programmatic setCurrentIndex and setValue still emit the change signals the dialog reacts
    // to. The buttons and the checkbox are clicked with the mouse instead, so their clicked
    // signals fire as for a user.
    if (art == QStringLiteral("interpolation"))
        kind<QComboBox>(d, "InterpolationComboBox")->setCurrentIndex(wert);
    else if (art == QStringLiteral("tif"))
        kind<QComboBox>(d, "TIFKompComboBox")->setCurrentIndex(wert);
    else if (art == QStringLiteral("regler"))
        kind<QSlider>(d, "JPGKompTrackBar")->setValue(wert);
    else if (art == QStringLiteral("doppelklick"))
        QTest::mouseDClick(kind<QLabel>(d, "JPGKompWert"), Qt::LeftButton);
    else if (art == QStringLiteral("haken"))
        QTest::mouseClick(kind<QCheckBox>(d, "Groessenoptimierung"), Qt::LeftButton);
    else if (art == QStringLiteral("Defaultwerte"))
        QTest::mouseClick(kind<QPushButton>(d, "Default"), Qt::LeftButton);
    else if (art == QStringLiteral("Übernehmen"))
        QTest::mouseClick(kind<QPushButton>(d, "Uebernehmen"), Qt::LeftButton);
    else if (art == QStringLiteral("Verwerfen"))
        QTest::mouseClick(kind<QPushButton>(d, "Verwerfen"), Qt::LeftButton);
    else if (art == QStringLiteral("Enter"))
        taste(d, Qt::Key_Return);
    else if (art == QStringLiteral("Esc"))
        taste(d, Qt::Key_Escape);
    else if (art == QStringLiteral("Schließen"))
        d.close();
    else
        QFAIL(qPrintable(QStringLiteral("unbekannter Schritt ") + s));
}

// Shows the dialog modally and runs `ablauf` inside its event loop; the dialog is closed afterwards
// whatever happens, so a failing check cannot leave the test waiting.
void imDialog(TExpertenEinstellungen& d, IniDaten& daten, const std::function<void()>& ablauf,
              Ausgabevorgabe* ausgabe = nullptr)
{
    // Records that the timer callback ran at all. If zeigeModal returned without ever processing
    // events, the callback never runs and the check after it fails.
    bool lief = false;
    // A zero-delay single shot fires only once an event loop processes events; here that is the
    // modal loop started by zeigeModal, so ablauf runs while the dialog is open. The timer is
    // parented to d.
    QTimer::singleShot(0, &d, [&] {
        // The guard fires when the lambda is left, including the early return that a failing
        // QTRY_VERIFY, QCOMPARE or QFAIL performs. reject then ends the modal loop. It only
        // rejects a still-visible dialog, so a step that already closed it keeps its Accepted
        // result.
        const auto schliessen = qScopeGuard([&] {
            if (d.isVisible())
                d.reject();
        });
        lief = true;
        // Waits, while processing events, until the dialog has become the active window.
        // Activation is what loads the stored values (see aktivierungLaedtGespeicherteWerte), so
        // no step may run before it.
        QTRY_VERIFY(d.isActiveWindow());
        ablauf();
    });
    // Blocks until the dialog closes. Afterwards the callers read daten and ausgabe to see what
    // the dialog wrote into them.
    d.zeigeModal(daten, ausgabe);
    QVERIFY(lief);
    QVERIFY(!d.isVisible());
}

} // namespace

// Each slot named with _data fills a table; Qt Test then runs the slot of the same name once per
// row.
class ExpertenTest : public QObject {
    Q_OBJECT
private slots:
    void texteUndVorgaben_data();
    void texteUndVorgaben();
    void bedienung_data();
    void bedienung();
    void aktivierungLaedtGespeicherteWerte();
    void behaeltZustandZwischenOeffnungen();
    void ausgabeordner_data();
    void ausgabeordner();
};

// One row per named control: its object name, the text it shows, and its tooltip. An empty tooltip
// means the control has none. The tooltips keep their \r\n breaks and are compared exactly.
void ExpertenTest::texteUndVorgaben_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hinweis");
    QTest::newRow("Interpolation") << "Interpolation" << "Interpolation:" << "";
    QTest::newRow("InterpolationComboBox")
        << "InterpolationComboBox" << "spline36 (gute Qualität, schnell)"
        << "Das Interpolationsverfahren beeinflusst einerseits die Bildqualität der \r\n"
           "entfischten Fotos und andererseits die Zeit, die für das Entfischen benötigt \r\n"
           "wird. Die Standardvorgabe Spline 36  ist ein ausgezeichneter Kompromiss.";
    QTest::newRow("TIFKompression") << "TIFKompression" << "TIF-Kompression:" << "";
    QTest::newRow("TIFKompComboBox") << "TIFKompComboBox" << "keine"
                                     << "Optionen, um die Größe der entstehenden TIF-Dateien zu minimieren";
    QTest::newRow("JPGKompression") << "JPGKompression" << "JPG-Kompression:" << "";
    QTest::newRow("JPGKompTrackBar") << "JPGKompTrackBar" << "97"
                                     << "1 = geringste Dateigröße und schlechteste Qualität; \r\n"
                                        "100 = höchste Dateigröße und beste Qualität";
    QTest::newRow("JPGKompWert") << "JPGKompWert" << "97" << "";
    QTest::newRow("Groessenoptimierung")
        << "Groessenoptimierung" << "Optimierung der Ausgabegröße"
        << "Wenn diese Option aktiviert ist, wird die Größe der entfischten Bilder so berechnet,\r\n"
           "dass das Zentrum nicht verkleinert wird. So gehen dort keine Details verloren. \r\n"
           "Da die Bilder dafür vergrößert werden müssen, sinkt aber die Auflösung in den Randbereichen.";
    QTest::newRow("Verwerfen") << "Verwerfen" << "Verwerfen" << "";
    QTest::newRow("Default") << "Default" << "&Defaultwerte" << "";
    QTest::newRow("Uebernehmen") << "Uebernehmen" << "&Übernehmen" << "";
}

// Every row builds a fresh dialog without showing it, so only constructed defaults are seen.
// Title, size, item texts and slider range do not depend on the row and are checked in each one.
void ExpertenTest::texteUndVorgaben()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, hinweis);
    TExpertenEinstellungen d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Experten-Einstellungen"));
    QCOMPARE(d.size(), QSize(410, 267));
    QWidget* w = d.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->toolTip(), hinweis);
    QString gezeigt;
    // The text taken depends on the widget type: combo current text, slider value as a number,
    // label text, or button text including its & mnemonic marker, as in "&Übernehmen". A control
    // of any other type leaves gezeigt empty.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        gezeigt = combo->currentText();
    else if (auto* regler = qobject_cast<QSlider*>(w))
        gezeigt = QString::number(regler->value());
    else if (auto* label = qobject_cast<QLabel*>(w))
        gezeigt = label->text();
    else if (auto* knopf = qobject_cast<QAbstractButton*>(w))
        gezeigt = knopf->text();
    QCOMPARE(gezeigt, text);

    // Item texts are compared exactly, including the trailing space of item 3 and the double space
    // inside item 6.
    QCOMPARE(kind<QComboBox>(d, "InterpolationComboBox")->count(), 8);
    QCOMPARE(kind<QComboBox>(d, "InterpolationComboBox")->itemText(3),
             QStringLiteral("sinc256 (gute Qualität, etwas langsam) "));
    QCOMPARE(kind<QComboBox>(d, "InterpolationComboBox")->itemText(6),
             QStringLiteral("nearest neighbor  (schlechte Qual., sehr schnell)"));
    QCOMPARE(kind<QComboBox>(d, "TIFKompComboBox")->itemText(2), QStringLiteral("DEFLATE/ZIP"));
    QCOMPARE(kind<QSlider>(d, "JPGKompTrackBar")->minimum(), 1);
    QCOMPARE(kind<QSlider>(d, "JPGKompTrackBar")->maximum(), 100);
    QCOMPARE(kind<QSlider>(d, "JPGKompTrackBar")->pageStep(), 5);
}

void ExpertenTest::bedienung_data()
{
    QTest::addColumn<QStringList>("gespeichert"); // lines 11, 13, 15, 17
    QTest::addColumn<QString>("geladen");
    QTest::addColumn<QStringList>("schritte");     // the last one closes the dialog
    QTest::addColumn<QString>("vorDemSchliessen"); // empty: not checked
    QTest::addColumn<QStringList>("nachher");

    const QStringList standard{"2", "NONE", "97", ""};
    const QString standardAnzeige = "interp=2 tif=0 regler=97 wert=97 haken=0";
    QTest::newRow("frische Datei, Übernehmen") << standard << standardAnzeige << QStringList{"Übernehmen"} << ""
                                                << standard;
    QTest::newRow("DEFLATE/ZIP") << standard << standardAnzeige << QStringList{"tif:2", "Übernehmen"} << ""
                                 << QStringList{"2", "DEFLATE", "97", ""};
    QTest::newRow("LZW") << standard << standardAnzeige << QStringList{"tif:1", "Übernehmen"} << ""
                         << QStringList{"2", "LZW", "97", ""};
    QTest::newRow("Regler 80") << standard << standardAnzeige << QStringList{"regler:80", "Übernehmen"}
                               << "interp=2 tif=0 regler=80 wert=80 haken=0" << QStringList{"2", "NONE", "80", ""};
    // The mid-check shows that a double click on the number returns slider and label from 80 to
    // 97. Taking over therefore stores the default rather than 80.
    QTest::newRow("Doppelklick auf die Zahl") << standard << standardAnzeige
                                              << QStringList{"regler:80", "doppelklick", "Übernehmen"}
                                              << "interp=2 tif=0 regler=97 wert=97 haken=0" << standard;
    const QStringList eigene{"6", "LZW", "40", "x"};
    // Defaultwerte changes only what is shown; Verwerfen then leaves all four stored lines exactly
    // as loaded.
    QTest::newRow("Defaultwerte dann Verwerfen")
        << eigene << "interp=6 tif=1 regler=40 wert=40 haken=1" << QStringList{"Defaultwerte", "Verwerfen"}
        << standardAnzeige << eigene;
    QTest::newRow("Defaultwerte dann Übernehmen") << eigene << "interp=6 tif=1 regler=40 wert=40 haken=1"
                                                  << QStringList{"Defaultwerte", "Übernehmen"} << "" << standard;
    // The untouched slider sits at 100 while the label shows 150. Taking over writes 150, so the
    // stored quality follows the label, not the clamped slider.
    QTest::newRow("Qualität 150 bleibt 150") << QStringList{"2", "NONE", "150", ""}
                                             << "interp=2 tif=0 regler=100 wert=150 haken=0"
                                             << QStringList{"Übernehmen"} << ""
                                             << QStringList{"2", "NONE", "150", ""};
    // Quality 0 lies below the slider minimum of 1, so the slider shows 1 and the label shows 0.
    // Verwerfen keeps the stored 0.
    QTest::newRow("Qualität 0 zeigt den Regler bei 1") << QStringList{"2", "NONE", "0", ""}
                                                       << "interp=2 tif=0 regler=1 wert=0 haken=0"
                                                       << QStringList{"Verwerfen"} << ""
                                                       << QStringList{"2", "NONE", "0", ""};
    QTest::newRow("beliebiger Text in Zeile 17") << QStringList{"2", "NONE", "97", "ja"}
                                                 << "interp=2 tif=0 regler=97 wert=97 haken=1"
                                                 << QStringList{"Übernehmen"} << ""
                                                 << QStringList{"2", "NONE", "97", "x"};
    QTest::newRow("Haken setzen") << standard << standardAnzeige << QStringList{"haken", "interpolation:7", "Übernehmen"}
                                  << "" << QStringList{"7", "NONE", "97", "x"};
    QTest::newRow("Enter übernimmt") << standard << standardAnzeige << QStringList{"interpolation:0", "Enter"} << ""
                                     << QStringList{"0", "NONE", "97", ""};
    QTest::newRow("Esc verwirft") << standard << standardAnzeige << QStringList{"interpolation:0", "tif:2", "Esc"}
                                  << "" << standard;
    QTest::newRow("Fensterknopf verwirft") << standard << standardAnzeige
                                           << QStringList{"regler:10", "haken", "Schließen"} << "" << standard;
    // Values that name no item leave the designed selection; taking over writes what is shown.
    QTest::newRow("unbekannte Werte") << QStringList{"9", "ZIP", "97", ""} << standardAnzeige
                                      << QStringList{"Übernehmen"} << "" << standard;
    QTest::newRow("Zeile 11 keine Zahl") << QStringList{"abc", "NONE", "97", ""} << standardAnzeige
                                         << QStringList{"Verwerfen"} << ""
                                         << QStringList{"abc", "NONE", "97", ""};
}

void ExpertenTest::bedienung()
{
    QFETCH(QStringList, gespeichert);
    QFETCH(QString, geladen);
    QFETCH(QStringList, schritte);
    QFETCH(QString, vorDemSchliessen);
    QFETCH(QStringList, nachher);
    // Only the take-over closes the dialog as accepted.
    const QString letzter = schritte.last();
    const bool uebernommen = letzter == QStringLiteral("Übernehmen") || letzter == QStringLiteral("Enter");

    IniDaten daten = TestUmgebung::standardEinstellungen();
    daten.setzeZeile(Ini::Interpolation, gespeichert.at(0));
    daten.setzeZeile(Ini::TifKompression, gespeichert.at(1));
    daten.setzeZeile(Ini::JpgQualitaet, gespeichert.at(2));
    daten.setzeZeile(Ini::Groessenoptimierung, gespeichert.at(3));
    // A copy taken before the dialog runs, so every line outside the four can be checked as
    // unchanged afterwards.
    const IniDaten vorher = daten;

    TExpertenEinstellungen d;
    imDialog(d, daten, [&] {
        QCOMPARE(anzeige(d), geladen);
        // All steps but the last run before the optional mid-check. The last step must close the
        // dialog, and QTRY_VERIFY waits for that.
        for (int i = 0; i + 1 < schritte.size(); ++i)
            schritt(d, schritte.at(i));
        if (!vorDemSchliessen.isEmpty())
            QCOMPARE(anzeige(d), vorDemSchliessen);
        schritt(d, schritte.last());
        QTRY_VERIFY(!d.isVisible());
    });

    QCOMPARE(d.result(), uebernommen ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(expertenZeilen(daten), nachher);
    // Nothing but the four lines may change.
    for (int i = 0; i < daten.anzahl(); ++i)
        if (i != Ini::Interpolation && i != Ini::TifKompression && i != Ini::JpgQualitaet
            && i != Ini::Groessenoptimierung)
            QCOMPARE(daten.zeile(i), vorher.zeile(i));
}

// Activation reloads the stored values and drops unsaved edits. After another window takes the
// activation and gives it back, the display shows the stored LZW and defaults again rather than 5,
// 20 and ticked. The take-over after that stores exactly those values.
void ExpertenTest::aktivierungLaedtGespeicherteWerte()
{
    IniDaten daten = TestUmgebung::standardEinstellungen();
    daten.setzeZeile(Ini::TifKompression, QStringLiteral("LZW"));
    TExpertenEinstellungen d;
    imDialog(d, daten, [&] {
        schritt(d, QStringLiteral("interpolation:5"));
        schritt(d, QStringLiteral("regler:20"));
        schritt(d, QStringLiteral("haken"));
        QCOMPARE(anzeige(d), QStringLiteral("interp=5 tif=1 regler=20 wert=20 haken=1"));

        // Another window takes the activation, then the dialog gets it back.
        QWidget andere(&d, Qt::Window);
        andere.setWindowTitle(QStringLiteral("andere"));
        andere.show();
        andere.activateWindow();
        QTRY_VERIFY(andere.isActiveWindow());
        QVERIFY(!d.isActiveWindow());
        andere.hide();
        d.activateWindow();
        QTRY_VERIFY(d.isActiveWindow());

        QCOMPARE(anzeige(d), QStringLiteral("interp=2 tif=1 regler=97 wert=97 haken=0"));
        schritt(d, QStringLiteral("Übernehmen"));
    });
    QCOMPARE(expertenZeilen(daten), (QStringList{"2", "LZW", "97", ""}));
}

void ExpertenTest::behaeltZustandZwischenOeffnungen()
{
    // The second opening loads what the first one took over.
    IniDaten daten = TestUmgebung::standardEinstellungen();
    // The same dialog object is opened twice, so state kept inside it must not override what daten
    // holds at the second opening.
    TExpertenEinstellungen d;
    imDialog(d, daten, [&] {
        schritt(d, QStringLiteral("tif:2"));
        schritt(d, QStringLiteral("regler:55"));
        schritt(d, QStringLiteral("Übernehmen"));
    });
    imDialog(d, daten, [&] {
        QCOMPARE(anzeige(d), QStringLiteral("interp=2 tif=2 regler=55 wert=55 haken=0"));
        schritt(d, QStringLiteral("Verwerfen"));
    });
    // Verwerfen at the second opening leaves the values the first opening took over.
    QCOMPARE(expertenZeilen(daten), (QStringList{"2", "DEFLATE", "55", ""}));
}

// The output folder and the name form beside the lines: shown as they are, changed only when taken over.
void ExpertenTest::ausgabeordner_data()
{
    QTest::addColumn<QStringList>("schritte"); // typing a folder, ticking the box, then how the dialog closes
    QTest::addColumn<QString>("ordner");
    QTest::addColumn<bool>("ohneLeerzeichen");
    QTest::newRow("Übernehmen") << QStringList{"ordner", "haken", "Übernehmen"} << "/fotos/entfischt" << true;
    QTest::newRow("Verwerfen") << QStringList{"ordner", "haken", "Verwerfen"} << "/alt" << false;
    // Defaultwerte resets the folder to empty and the box to unticked, and Übernehmen writes that
    // back.
    QTest::newRow("Defaultwerte") << QStringList{"Defaultwerte", "Übernehmen"} << "" << false;
}

void ExpertenTest::ausgabeordner()
{
    QFETCH(QStringList, schritte);
    QFETCH(QString, ordner);
    QFETCH(bool, ohneLeerzeichen);
    IniDaten daten = TestUmgebung::standardEinstellungen();
    // Starts as folder /alt with the box unticked; the Verwerfen row expects exactly these values
    // to survive.
    Ausgabevorgabe ausgabe{QStringLiteral("/alt"), false};
    TExpertenEinstellungen d;
    imDialog(
        d, daten,
        [&] {
            auto* feld = kind<QLineEdit>(d, "AusgabeordnerEdit");
            auto* haken = kind<QCheckBox>(d, "OhneLeerzeichen");
            QVERIFY(feld && haken && feld->isEnabled());
            QCOMPARE(feld->text(), QStringLiteral("/alt"));
            for (const QString& s : schritte) {
                if (s == QStringLiteral("ordner")) {
                    feld->clear();
                    // keyClicks types one character at a time like a user, so the edit's change
                    // signals fire for each key.
                    QTest::keyClicks(feld, QStringLiteral("/fotos/entfischt"));
                } else if (s == QStringLiteral("haken")) {
                    QTest::mouseClick(haken, Qt::LeftButton);
                } else {
                    schritt(d, s);
                }
            }
            // Every row ends with a closing step; this waits for it while events are processed.
            QTRY_VERIFY(!d.isVisible());
        },
        &ausgabe);
    // Only after the dialog has closed does ausgabe show whether the typed folder and tick were
    // taken over.
    QCOMPARE(ausgabe.ordner, ordner);
    QCOMPARE(ausgabe.ohneLeerzeichen, ohneLeerzeichen);
}

// QTEST_MAIN creates the application object that widgets need and runs every private slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ExpertenTest)
#include "experten_test.moc"
