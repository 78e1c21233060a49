// The main window as designed: every control by name with its kind, place, caption, hint and
// state after a start without photos and without a usable Nona, the item lists, the focus chain.
#include "HauptfensterTest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>
#include <QToolButton>

// Each test function gets a new Hauptfenster from init and loses it in cleanup.
// ereignisseOhneSignal replaces it with one started from its own settings.
class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fenster();
    void groesseresFenster();
    void steuerelemente_data();
    void steuerelemente();
    void listen_data();
    void listen();
    void regler_data();
    void regler();
    void fokusfolge();
    void zeitgeber();
    void dateidialoge();
    void ereignisseOhneSignal_data();
    void ereignisseOhneSignal();

private:
    // Owns the window harness; reset in cleanup so no window state leaks into the next test.
    std::unique_ptr<Hauptfenster> h;
};

void LayoutTest::init()
{
    // The settings are written before starte so the window starts from them and not from any
    // earlier file.
    h = std::make_unique<Hauptfenster>();
    h->schreibeIni(Hauptfenster::standard(false));
    h->starte();
}

void LayoutTest::cleanup()
{
    h.reset();
}

void LayoutTest::fenster()
{
    TGrundeinstellungen& f = *h->fenster;
    QCOMPARE(f.objectName(), QStringLiteral("Grundeinstellungen"));
    QCOMPARE(f.windowTitle(), QStringLiteral("Grundeinstellungen"));
    QCOMPARE(f.size(), QSize(1022, 673));
    QCOMPARE(f.minimumSize(), QSize(1022, 673));
    // The designed size is the smallest; the window may grow (and its preview with it, see groesseresFenster).
    QCOMPARE(f.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Opened centred on the offscreen screen, or at its corner when the screen is smaller than the window.
    const QRect schirm = QGuiApplication::primaryScreen()->availableGeometry();
    // Only x is compared. With a 1920-wide screen at left 0 the window sits at (1920-1022)/2 =
    // 449. An 800-wide screen gives (800-1022)/2 = -111, and std::max keeps the screen's left edge
    // instead.
    QCOMPARE(f.pos().x(), std::max(schirm.left(), schirm.left() + (schirm.width() - 1022) / 2));
    const Qt::WindowFlags flaggen = f.windowFlags();
    QVERIFY(flaggen.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flaggen.testFlag(Qt::WindowTitleHint));
    QVERIFY(flaggen.testFlag(Qt::WindowMaximizeButtonHint));
    // A start without photos or usable Nona must not report anything to the user.
    QVERIFY(h->dialoge.meldungen.isEmpty());
}

// A larger window gives all its room to the preview: every other control keeps its place and size, the frame
// and the view grow by what the window grew, and the designed size comes back when it shrinks again.
void LayoutTest::groesseresFenster()
{
    TGrundeinstellungen& f = *h->fenster;
    // The only widgets allowed to grow with the window.
    const QStringList vorschau = {QStringLiteral("GroupBox1"), QStringLiteral("Vorschau"), QStringLiteral("noPreview")};
    QMap<QString, QRect> vorher;
    // Only named direct children of the window are recorded. Controls inside other containers move
    // with their parent and are not compared on their own.
    for (QWidget* w : f.findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && w->parentWidget() == &f)
            vorher.insert(w->objectName(), w->geometry());
    // The window must be shown and exposed before resizing, or the layout would not be applied.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.resize(1600, 1000);
    // 578 = 1600-1022 and 327 = 1000-673, so the view grows by exactly the window's growth. QTRY
    // waits because the resize takes effect through events.
    QTRY_COMPARE(f.findChild<QWidget*>(QStringLiteral("Vorschau"))->size(), QSize(640 + 578, 640 + 327));
    for (auto it = vorher.cbegin(); it != vorher.cend(); ++it) {
        const QRect jetzt = f.findChild<QWidget*>(it.key())->geometry();
        // adjusted moves only the bottom-right corner: the preview widgets keep their top-left and
        // gain the full growth.
        if (vorschau.contains(it.key()))
            QCOMPARE(jetzt, it.value().adjusted(0, 0, 1600 - 1022, 1000 - 673));
        else if (it.key() != QLatin1String("VorschauBerechnung"))
            QCOMPARE(jetzt, it.value());
    }
    // The busy note stays centred over the view.
    const QRect hinweis = f.findChild<QWidget*>(QStringLiteral("VorschauBerechnung"))->geometry();
    const QRect ansicht = f.findChild<QWidget*>(QStringLiteral("Vorschau"))->geometry();
    // A one-pixel allowance covers rounding when centring over an odd size.
    QVERIFY(qAbs(hinweis.center().x() - ansicht.center().x()) <= 1);
    // Shrinking back must restore every recorded geometry exactly, not just the view's size.
    f.resize(1022, 673);
    QTRY_COMPARE(f.findChild<QWidget*>(QStringLiteral("Vorschau"))->size(), QSize(640, 640));
    for (auto it = vorher.cbegin(); it != vorher.cend(); ++it)
        QCOMPARE(f.findChild<QWidget*>(it.key())->geometry(), it.value());
}

// Hint lines separated by '/', as the design lists them; "-" for no hint.
void LayoutTest::steuerelemente_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("art");
    QTest::addColumn<QRect>("ort");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("hinweis");
    QTest::addColumn<bool>("aktiv");
    QTest::addColumn<bool>("sichtbar");

    // The row name is the object name. The caption is read as UTF-8 so umlauts match, while name
    // and kind stay Latin-1.
    auto zeile = [](const char* name, const char* art, QRect ort, const char* text, QStringList hinweis, bool aktiv,
                    bool sichtbar) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(art) << ort << QString::fromUtf8(text)
                            << hinweis << aktiv << sichtbar;
    };
    // An empty list joins to an empty string, which stands for a control without a tooltip.
    const QStringList kein;
    zeile("Auswahldialog", "QCheckBox", {118, 8, 167, 19}, "Einstellungsdialog bei Start?",
          {"Soll beim Programmstart immer dieser Dialog erscheinen? ",
           "Oder soll das Programm übergebene Bilder direkt entfischen?"},
          true, true);
    zeile("BildauswahlLabel", "QLabel", {9, 48, 97, 23}, "Fisheye-Bilder:", kein, true, true);
    zeile("Bilderauswahl", "QLineEdit", {118, 48, 176, 23}, "<Bilder auswählen>",
          {"Welche Bilder sollen entfischt werden?"}, true, true);
    zeile("BilderauswahlButton", "QToolButton", {298, 49, 23, 22}, "", kein, true, true);
    zeile("ProfilBox", "QLabel", {8, 82, 31, 23}, "Profil:", kein, true, true);
    zeile("ProfileCombobox", "QComboBox", {118, 82, 176, 23}, "Profil 1",
          {"Ein Profil enthält alle nötigen Angaben zum Entfischen:",
           "Brennweite und Art des verwendeten Objektivs, Sensorgröße",
           "der Kamera, gewünschtes Seitenverhältnis des Bildergebnisses,",
           "Art der Entfischung etc.. Über dieses Menü lassen sich alle", "angelegten Profile auswählen."},
          true, true);
    zeile("neu", "QToolButton", {298, 83, 23, 22}, "", {"legt ein neues Profil an"}, true, true);
    zeile("Profilname", "QLabel", {8, 116, 61, 23}, "Profilname:", kein, true, true);
    zeile("ProfilnameEdit", "QLineEdit", {118, 116, 176, 23}, "Profil 1",
          {"Hier kann der Name des Profils verändert werden"}, true, true);
    zeile("Loeschen", "QToolButton", {298, 118, 23, 21}, "", {"aktuelles Profil löschen"}, true, true);
    zeile("PfadZuNonaLabel", "QLabel", {8, 150, 94, 23}, "Pfad zu Nona.exe:", kein, true, true);
    zeile("PfadZuNona", "QLineEdit", {118, 150, 176, 23}, "<keiner>",
          {"Womit die Fotos entfischt werden. \"<eingebaut>\" (voreingestellt) ist der",
           "eingebaute Remapper; er braucht kein weiteres Programm.",
           "Wahlweise steht hier der Pfad zu Nona aus der freien Panorama-Software",
           "\"Hugin\" (unter Linux meist /usr/bin/nona), wenn Hugin installiert ist."},
          true, true);
    zeile("PfadZuNonaButton1", "QToolButton", {298, 151, 23, 22}, "", kein, true, true);
    zeile("PfadZuExiftoolLabel", "QLabel", {8, 184, 101, 23}, "Pfad zu Exiftool.exe", kein, true, true);
    zeile("PfadZuExiftool", "QLineEdit", {118, 184, 176, 23}, "<keiner>",
          {"Pfad zum Programm ExifTool, das die Metadaten der Fotos in die Ergebnisse", "überträgt. Voreingestellt ist "
           "ExifTool aus dem Suchpfad", "(unter Linux meist /usr/bin/exiftool)."},
          true, true);
    zeile("PfadZuExiftoolButton1", "QToolButton", {298, 185, 23, 22}, "", kein, true, true);
    zeile("Objektiv", "QLabel", {8, 218, 47, 23}, "Objektiv:", kein, true, true);
    zeile("ObjektivCombobox", "QComboBox", {118, 218, 176, 23}, "Vollbild-Fischauge",
          {"Art des Fisheye-Objektivs. \"Vollbild-Fishauge\" oder ",
           "\"equisolides Fischauge\" liefert oft die besten Ergebnisse.", "Ansonsten: einfach ausprobieren."},
          true, true);
    zeile("Brennweite", "QLabel", {8, 252, 62, 23}, "Brennweite:", kein, true, true);
    zeile("BrennweiteEdit", "QLineEdit", {118, 252, 48, 23}, "7,5", {"Brennweite des Fisheye-Objektivs"}, true, true);
    zeile("mm", "QLabel", {176, 252, 25, 23}, "mm", kein, true, true);
    zeile("Sensor", "QLabel", {8, 286, 69, 23}, "Sensorgröße:", kein, true, true);
    zeile("SensorComboBox", "QComboBox", {118, 286, 176, 23}, "(micro-) FourThirds", {"Größe des Kamera-Sensors"},
          true, true);
    // A sensor outside the table: the source below the table's drop-down; its value fields only for a source
    // that needs them.
    zeile("SensorangabeLabel", "QLabel", {8, 320, 90, 23}, "Sensorangabe:", kein, true, true);
    zeile("SensorangabeCombobox", "QComboBox", {118, 320, 134, 23}, "aus der Liste",
          {"Woher die Sensorgröße kommt: aus der Liste darüber, aus einem Cropfaktor,",
           "aus Breite und Höhe des Sensors in mm oder aus den Exif-Angaben", "jedes Fotos."},
          true, true);
    // Hidden because the default source is "aus der Liste", which needs no value field.
    zeile("SensorCropfaktorEdit", "QLineEdit", {256, 320, 45, 23}, "",
          {"Cropfaktor des Sensors (Vollformat 1, APS-C 1,5 oder 1,6)"}, true, false);
    // A circular fisheye's rows and the suggestion's line appear only when they apply.
    zeile("KreisprojektionCombobox", "QComboBox", {118, 252, 176, 23}, "äquidistant",
          {"Wie das zirkuläre Fischauge den Bildkreis abbildet"}, true, false);
    // Hidden controls share places with visible ones. KreisprojektionCombobox lies where
    // BrennweiteEdit is, and VorschlagText covers the Profilname row, so only the visibility
    // column tells them apart.
    zeile("KreisBildwinkelEdit", "QLineEdit", {160, 252, 42, 23}, "180",
          {"Bildwinkel über den ganzen Bildkreis in Grad (meist 180)"}, true, false);
    zeile("VorschlagText", "QLabel", {8, 116, 337, 32}, "", kein, true, false);
    zeile("Projektion", "QLabel", {8, 354, 57, 23}, "Projektion:", kein, true, true);
    zeile("ProjektionCombobox", "QComboBox", {118, 354, 176, 23}, "Panini",
          {"Wie soll das Fisheye-Bild entzerrt werden? Die Panini-Projektion ",
           "liefert meist die natürlichsten Ergebnisse; zudem ist der ",
           "Auflösungsverlust in den Ecken gering. Die rektilineare Projektion",
           "begradigt horizontale und vertikale Linien. Die Ecken werden aber ",
           "stark gestreckt, was zu Auflösungsverlusten und evtl. unnatürlich",
           "wirkenden Bildergebnissen führt. Bei \"Horizont begradigen\" wird ",
           "die Panini-Projektion eingesetzt, um die Horizont-Linie zu ",
           "begradigen. Bei Landschaftsaufnahmen lassen sich damit oft sehr ", "gute Resultate erzielen."},
          true, true);
    zeile("Stauchung", "QLabel", {9, 388, 60, 22}, "Stauchung:", kein, true, true);
    // Sliders match no branch in steuerelemente, so their expected text is always empty.
    zeile("StauchungTrackBar", "QSlider", {110, 390, 192, 25}, "",
          {"Je stärker die Stauchung Richtung 0 verändert wird, ",
           "desto mehr ähnelt das Ergebnis der Panini-Projektion",
           "einer rektilinearen Entzerrung. Bei Stauchung = 0 sieht",
           "das Ergebnis so aus, als wäre es mit einem normalen ",
           "Ultraweitwinkel geschossen worden - allerdings mit den", "damit verbundenen enormen Verzerrungen der ",
           "Randbereiche."},
          true, true);
    zeile("StauchungWert", "QLabel", {303, 388, 22, 25}, "100", kein, true, true);
    zeile("Ausgabegroesse", "QLabel", {8, 422, 80, 23}, "Ausgabegröße:", kein, true, true);
    zeile("GroesseCombobox", "QComboBox", {118, 422, 176, 23}, "wie Eingangsgröße",
          {"Welche Dimensionen soll das Ausgabebild haben? Wird hier ",
           "\"maximal\" aktiviert, berechnet das Programm die Größe so, dass",
           "möglichst wenig Beschnitt anfällt. Das Seitenverhältnis lässt sich ",
           "aber auch nach eigenen Bedürfnissen anpassen; das Bild wird dann ", "entsprechend zugeschnitten."},
          true, true);
    // The size mode "wie Eingangsgröße" greys the ratio controls.
    zeile("RatioLabel", "QLabel", {8, 456, 86, 26}, "Seitenverhältnis:", kein, false, true);
    zeile("RatioTrackBar", "QSlider", {110, 459, 192, 25}, "", {"Seitenverhältnis des enfischten Bildes"}, false,
          true);
    zeile("RatioWert", "QLabel", {303, 456, 34, 26}, "1,33", kein, false, true);
    zeile("Ausgabename", "QLabel", {8, 490, 80, 23}, "Ausgabename:", kein, true, true);
    zeile("AusgabenameComboBox", "QComboBox", {118, 490, 176, 23}, "Profilname anhängen",
          {"Wie soll der Name der Augabedatei aussehen? Mögliche Optionen: ",
           "Entweder wird der Name des aktiven Profils angehängt (empfohlen),",
           "der Augabename erhält eine angehängte Nummer oder die", "Originaldatei wird überschrieben (Vorsicht!)"},
          true, true);
    // No photos: the preview box and the photo controls are hidden, no Nona: nothing to preview.
    zeile("BerechneVorschau", "QCheckBox", {120, 524, 121, 19}, "Berechne Vorschau",
          {"Wird diese Option aktiviert, erscheint im Fenster rechts eine", "Vorschau des entzerrten Bildes."}, false,
          false);
    // Enabled but hidden: without photos they are unreachable, though not disabled.
    zeile("lastImage", "QToolButton", {248, 523, 23, 22}, "", {"vorheriges Bild"}, true, false);
    zeile("nextImage", "QToolButton", {271, 523, 23, 22}, "", {"nächstes Bild"}, true, false);
    zeile("DateiListeCombobox", "QComboBox", {118, 558, 176, 23}, "",
          {"Hier lässt sich das Bild auswählen, für das eine Vorschau angezeigt werden soll."}, false, false);
    zeile("Einstellungen", "QPushButton", {32, 584, 126, 34}, " &für Experten",
          {"weiter gehende Einstellungen; die Standardvorgaben sind so gewählt, dass hier ",
           "nicht unbedingt etwas verändert werden muss"},
          true, true);
    zeile("SpeicherParams", "QPushButton", {169, 584, 125, 34}, "Speichern/Ende",
          {"Einstellungen speichern und Programm beenden"}, true, true);
    zeile("Entzerren", "QPushButton", {32, 624, 262, 34}, "  Entfischen",
          {"Bilder mit dem momentan aktiven Profil entzerren"}, false, true);
    zeile("GroupBox1", "QGroupBox", {352, 0, 657, 665}, "Vorschau", kein, false, true);
    // "Vorschaubild" is the class name compared exactly. The view is hidden at start while
    // noPreview, one pixel shorter, stands in its place.
    zeile("Vorschau", "Vorschaubild", {360, 16, 640, 640}, "",
          {"Rechte Maustaste: das unkorrigierte Foto. Taste 1 oder Mausrad vor: 100 % (ein Pixel",
           "des Ergebnisses je Bildschirmpixel), ziehen verschiebt den Ausschnitt;",
           "Taste 0 oder Mausrad zurück: das ganze Bild."},
          true, false);
    zeile("noPreview", "QLabel", {360, 16, 640, 639}, "Vorschau nicht möglich!", kein, true, true);
}

void LayoutTest::steuerelemente()
{
    QFETCH(QString, name);
    QFETCH(QString, art);
    QFETCH(QRect, ort);
    QFETCH(QString, text);
    QFETCH(QStringList, hinweis);
    QFETCH(bool, aktiv);
    QFETCH(bool, sichtbar);

    TGrundeinstellungen& f = *h->fenster;
    // findChild searches all descendants, so controls nested in the group box are found too.
    QWidget* w = f.findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // An exact class-name match: a subclass or a different widget with the same name fails here.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), art);
    QCOMPARE(w->mapTo(&f, QPoint(0, 0)), ort.topLeft()); // client coordinates, whatever the parent
    QCOMPARE(w->size(), ort.size());

    // The branches are checked in order: label, line edit, button, combo box, group box. Any other
    // kind (slider, Vorschaubild) leaves ist empty.
    QString ist;
    if (auto* l = qobject_cast<QLabel*>(w))
        ist = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        ist = e->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        ist = b->text();
    else if (auto* c = qobject_cast<QComboBox*>(w))
        ist = c->currentText();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        ist = g->title();
    QCOMPARE(ist, text);

    // Tooltips must use CRLF between lines; a plain '\n' would fail the comparison.
    QCOMPARE(w->toolTip(), hinweis.join(QStringLiteral("\r\n")));
    QCOMPARE(w->isEnabled(), aktiv);
    // isVisibleTo(&f) answers relative to the window, so it works here even though the window is
    // never shown.
    QCOMPARE(w->isVisibleTo(&f), sichtbar);
    // The preview labels are excluded. Every other label must be vertically centred and its
    // caption must fit its fixed width in the current font.
    if (auto* l = qobject_cast<QLabel*>(w); l && name != QLatin1String("noPreview") && name != QLatin1String("Vorschau")) {
        QVERIFY(l->alignment().testFlag(Qt::AlignVCenter));
        // The caption is not cut by its fixed place, whatever the desktop font.
        QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->text()));
    }
    // Tool buttons must be flat (autoRaise) and carry an icon; push buttons must carry an icon
    // too.
    if (auto* t = qobject_cast<QToolButton*>(w)) {
        QVERIFY(t->autoRaise());
        QVERIFY(!t->icon().isNull());
    }
    if (auto* p = qobject_cast<QPushButton*>(w))
        QVERIFY(!p->icon().isNull());
    // No drop-down may accept typed values.
    if (auto* c = qobject_cast<QComboBox*>(w))
        QVERIFY(!c->isEditable());
}

void LayoutTest::listen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("eintraege");
    QTest::newRow("ObjektivCombobox") << "ObjektivCombobox"
                                      << QStringList{"Vollbild-Fischauge", "zirkuläres Fischauge",
                                                     "orthografisches Fischauge", "stereografisches Fischauge",
                                                     "equisolides Fischauge", "Thoby-Fischauge"};
    QTest::newRow("SensorComboBox") << "SensorComboBox"
                                    << QStringList{"(micro-) FourThirds", "APS-C Canon",
                                                   "APS-C Nikon, Pentax, Fuji u.a.", "Vollformat (36x24 mm)"};
    QTest::newRow("SensorangabeCombobox")
        << "SensorangabeCombobox"
        << QStringList{"aus der Liste", "Cropfaktor", "Breite × Höhe (mm)", "aus dem Foto"};
    QTest::newRow("KreisprojektionCombobox")
        << "KreisprojektionCombobox"
        << QStringList{"äquidistant", "äquisolid (flächentreu)", "stereografisch", "orthografisch", "Thoby"};
    QTest::newRow("ProjektionCombobox") << "ProjektionCombobox"
                                        << QStringList{"Panini", "Horizont begradigen", "rectilinear"};
    QTest::newRow("GroesseCombobox") << "GroesseCombobox"
                                     << QStringList{"wie Eingangsgröße", "maximal", "benutzerdefiniert"};
    QTest::newRow("AusgabenameComboBox")
        << "AusgabenameComboBox"
        << QStringList{"Profilname anhängen", "Nummer anhängen", "Originaldatei überschreiben"};
    // The standard settings hold exactly one profile.
    QTest::newRow("ProfileCombobox") << "ProfileCombobox" << QStringList{"Profil 1"};
    // With no photos loaded the file list is empty.
    QTest::newRow("DateiListeCombobox") << "DateiListeCombobox" << QStringList();
}

void LayoutTest::listen()
{
    QFETCH(QString, name);
    QFETCH(QStringList, eintraege);
    auto* box = h->fenster->findChild<QComboBox*>(name);
    QVERIFY(box);
    QStringList ist;
    for (int i = 0; i < box->count(); ++i)
        ist << box->itemText(i);
    QCOMPARE(ist, eintraege);
}

void LayoutTest::regler_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("von");
    QTest::addColumn<int>("bis");
    QTest::addColumn<int>("schritt");
    QTest::addColumn<int>("wert");
    // Stauchung covers 0–150 in steps of 1 starting at 100; the ratio slider covers 50–200 in
    // steps of 5 starting at 133.
    QTest::newRow("Stauchung") << "StauchungTrackBar" << 0 << 150 << 1 << 100;
    QTest::newRow("Ratio") << "RatioTrackBar" << 50 << 200 << 5 << 133;
}

void LayoutTest::regler()
{
    QFETCH(QString, name);
    QFETCH(int, von);
    QFETCH(int, bis);
    QFETCH(int, schritt);
    QFETCH(int, wert);
    auto* s = h->fenster->findChild<QSlider*>(name);
    QVERIFY(s);
    QCOMPARE(s->orientation(), Qt::Horizontal);
    QCOMPARE(s->minimum(), von);
    QCOMPARE(s->maximum(), bis);
    QCOMPARE(s->singleStep(), schritt);
    QCOMPARE(s->pageStep(), 10);
    QCOMPARE(s->tickPosition(), QSlider::NoTicks);
    QCOMPARE(s->value(), wert);
}

void LayoutTest::fokusfolge()
{
    TGrundeinstellungen& f = *h->fenster;
    // The list includes hidden and disabled controls, because the first walk follows
    // nextInFocusChain and ignores visibility.
    const QStringList erwartet = {"Auswahldialog",     "Bilderauswahl",     "ProfileCombobox",   "VorschlagNeu",
                                  "VorschlagUebernehmen", "ProfilnameEdit",
                                  "PfadZuNona",        "PfadZuExiftool",    "ObjektivCombobox",  "KreisprojektionCombobox",
                                  "KreisBildwinkelEdit", "BildkreisNeuSuchen", "BrennweiteEdit",
                                  "SensorComboBox",    "SensorangabeCombobox", "SensorCropfaktorEdit", "SensorBreiteEdit",
                                  "SensorHoeheEdit", "ProjektionCombobox", "StauchungTrackBar", "GroesseCombobox",
                                  "RatioTrackBar",     "AusgabenameComboBox", "BerechneVorschau", "DateiListeCombobox",
                                  "Einstellungen",     "SpeicherParams",    "Entzerren"};
    QWidget* start = f.findChild<QWidget*>(QStringLiteral("Auswahldialog"));
    QStringList kette;
    QWidget* w = start;
    // The loop stops at the starting widget or once the chain outgrows the expected list. A chain
    // that never returns to start therefore cannot loop forever, and the extra entry fails the
    // comparison.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            kette << w->objectName();
        w = w->nextInFocusChain();
    } while (w != start && kette.size() <= erwartet.size());
    QCOMPARE(kette, erwartet);

    // Helper buttons, value labels and the preview must never take Tab focus.
    for (const char* name : {"BilderauswahlButton", "neu", "Loeschen", "PfadZuNonaButton1", "PfadZuExiftoolButton1",
                             "lastImage", "nextImage", "Vorschau", "noPreview", "GroupBox1", "StauchungWert",
                             "RatioWert", "Brennweite"})
        QVERIFY2(!(f.findChild<QWidget*>(QString::fromLatin1(name))->focusPolicy() & Qt::TabFocus), name);

    // Walking with Tab through the enabled controls of the shown window follows the same order.
    f.show();
    // Real Tab presses need an active window; QTRY waits until focus has actually arrived.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    start->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), start);
    QStringList getabbt{start->objectName()};
    // 30 presses are more than the 28 expected entries, so a full round always fits.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Wrapping back to the start ends the round.
        if (QApplication::focusWidget() == start)
            break;
        getabbt << QApplication::focusWidget()->objectName();
    }
    QStringList erreichbar;
    // With the window shown, only controls that are both enabled and visible can be reached. For
    // example BerechneVorschau, disabled and hidden, drops out of the expected order.
    for (const QString& name : erwartet) {
        QWidget* ziel = f.findChild<QWidget*>(name);
        if (ziel->isEnabled() && ziel->isVisible())
            erreichbar << name;
    }
    QCOMPARE(getabbt, erreichbar);
}

void LayoutTest::zeitgeber()
{
    // The window's one-second single-shot timer exists but must be idle right after start.
    auto* timer = h->fenster->findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(!timer->isActive());
}

void LayoutTest::dateidialoge()
{
    const TGrundeinstellungen& f = *h->fenster;
    QCOMPARE(f.OpenFile1.titel, QStringLiteral("Datei öffnen"));
    QCOMPARE(f.OpenPictures.titel, QStringLiteral("Fisheye-Bilder auswählen"));
    // The filter holds a description and patterns separated by '|', with ';' between the patterns.
    QCOMPARE(f.OpenPictures.filter, QStringLiteral("JPG- und TIF-Dateien|*.jpeg;*.jpg;*.tif;*.tiff"));
}

// Events that have no signal of their own reach their handlers: wheel, double click, focus leaving.
void LayoutTest::ereignisseOhneSignal_data()
{
    QTest::addColumn<QString>("aktion");
    QTest::addColumn<int>("versatz");
    QTest::addColumn<QString>("wert");
    QTest::addColumn<bool>("zeitgeber");
    // aktion picks the branch in ereignisseOhneSignal, versatz is the profile field to read, wert
    // is its expected stored text, and zeitgeber says whether Timer1 must be running afterwards.
    // One notch turns the focal length 7,5 into 7,4 or 7,6.
    QTest::newRow("Rad ab auf Brennweite") << "radAbBrennweite" << Ini::Profil::Brennweite << "7,4" << true;
    QTest::newRow("Rad auf auf Brennweite") << "radAufBrennweite" << Ini::Profil::Brennweite << "7,6" << true;
    // "RAD" is a marker that the test replaces with a value computed from the desktop's scroll
    // settings.
    QTest::newRow("Rad auf Stauchung") << "radStauchung" << Ini::Profil::Stauchung << "RAD" << true;
    // The slider is first moved to 40, and the double click must restore 100 without starting the
    // timer.
    QTest::newRow("Doppelklick Stauchung") << "doppelStauchung" << Ini::Profil::Stauchung << "100" << false;
    QTest::newRow("Doppelklick Verhältnis") << "doppelRatio" << Ini::Profil::Seitenverhaeltnis << "133" << false;
    QTest::newRow("Brennweite verlassen") << "tabBrennweite" << Ini::Profil::Brennweite << "9" << false;
}

void LayoutTest::ereignisseOhneSignal()
{
    QFETCH(QString, aktion);
    QFETCH(int, versatz);
    QFETCH(QString, wert);
    QFETCH(bool, zeitgeber);
    // This replaces the window made by init; assigning destroys the old one first.
    h = std::make_unique<Hauptfenster>();
    QStringList zeilen = Hauptfenster::standard(false);
    // Profile values start at index 22 of the list from standard(), so each field lives at 22 plus
    // its Ini::Profil offset.
    zeilen[22 + Ini::Profil::Groessenmodus] = QStringLiteral("benutzerdefiniert"); // ratio controls usable
    zeilen[22 + Ini::Profil::Stauchung] = QStringLiteral("100");
    zeilen[22 + Ini::Profil::Seitenverhaeltnis] = QStringLiteral("150");
    h->schreibeIni(zeilen);
    TGrundeinstellungen& f = h->starte();
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // The wheel event goes straight to the widget's centre with only a vertical angle delta. 120
    // is one standard notch; positive means away from the user.
    auto rad = [](QWidget* w, int schritt) {
        const QPointF mitte(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent ereignis(mitte, w->mapToGlobal(mitte), QPoint(), QPoint(0, schritt), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &ereignis);
    };
    if (aktion == QLatin1String("radAbBrennweite"))
        rad(steuer<QLineEdit>(f, "BrennweiteEdit"), -120);
    else if (aktion == QLatin1String("radAufBrennweite"))
        rad(steuer<QLineEdit>(f, "BrennweiteEdit"), 120);
    else if (aktion == QLatin1String("radStauchung"))
        rad(steuer<QSlider>(f, "StauchungTrackBar"), -120);
    else if (aktion == QLatin1String("doppelStauchung")) {
        steuer<QSlider>(f, "StauchungTrackBar")->setValue(40);
        QTest::mouseDClick(steuer<QLabel>(f, "StauchungWert"), Qt::LeftButton);
    } else if (aktion == QLatin1String("doppelRatio"))
        QTest::mouseDClick(steuer<QLabel>(f, "RatioWert"), Qt::LeftButton);
    else if (aktion == QLatin1String("tabBrennweite")) {
        steuer<QLineEdit>(f, "BrennweiteEdit")->setFocus();
        QTRY_VERIFY(steuer<QLineEdit>(f, "BrennweiteEdit")->hasFocus());
        // Ctrl+A selects the whole "7,5" so the typed 9 replaces it instead of being appended.
        QTest::keyClick(steuer<QLineEdit>(f, "BrennweiteEdit"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(steuer<QLineEdit>(f, "BrennweiteEdit"), QStringLiteral("9"));
        QTest::keyClick(steuer<QLineEdit>(f, "BrennweiteEdit"), Qt::Key_Tab);
        // Pressing Tab moves focus away; QTRY waits until focus has left, which is the moment the
        // value is expected to be stored.
        QTRY_VERIFY(!steuer<QLineEdit>(f, "BrennweiteEdit")->hasFocus());
    }
    // For example with a step of 1 and 3 scroll lines the expected value is 100 - 1 * 3 = 97.
    if (wert == QLatin1String("RAD")) // one notch moves the slider by the desktop's scroll lines
        wert = QString::number(100 - steuer<QSlider>(f, "StauchungTrackBar")->singleStep() * QApplication::wheelScrollLines());
    // The value is checked in the window's stored profile data, so a handler that only updated the
    // widget would fail.
    QCOMPARE(f.iniDaten().profilWert(versatz), wert);
    QCOMPARE(steuer<QTimer>(f, "Timer1")->isActive(), zeitgeber);
    // None of these events may raise a message to the user.
    QVERIFY(h->dialoge.meldungen.isEmpty());
}

QTEST_MAIN(LayoutTest)
#include "hauptfenster_layout_test.moc"
