// Start-up and shut-down of the main window: settings file, command line, fatal directory
// problems, the direct batch and saving on every way of closing.
#include "HauptfensterTest.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>

#include <unistd.h>

// Qt Test runs each private slot as one test, in the order declared here. A slot ending in _data
// fills the row table for the slot of the same name, which then runs once per row and reads the
// columns with QFETCH. Every test builds its own local Hauptfenster.
class StartTest : public QObject {
    Q_OBJECT
private slots:
    void ersterStart();
    void migrationen_data();
    void migrationen();
    void ausgabenameAuswahl_data();
    void ausgabenameAuswahl();
    void startdialogZeile_data();
    void startdialogZeile();
    void zeilenendenUndUmlaute();
    void fensterposition_data();
    void fensterposition();
    void zweitesProfilAktiv();
    void kommandozeile_data();
    void kommandozeile();
    void schwereFehler_data();
    void schwereFehler();
    void iniNebenDemProgramm();
    void iniNebenDemProgrammBleibt();
    void schliessenSpeichert_data();
    void schliessenSpeichert();
    void startdialogAbwaehlen();
    void kaputteDateiWirdAufbewahrt_data();
    void kaputteDateiWirdAufbewahrt();
    void speichernScheitert();
    void unlesbareDateiBeendetDenStart();
    void argumenteMitStartdialogZeigenFenster();
    void direkterStapel();
};

// Starts with no settings file at all. It checks the built-in defaults and the centred placement,
// checks that nothing is written before the end, and checks that closing writes the defaults with
// only the real window position filled in and removes the work directory.
void StartTest::ersterStart()
{
    Hauptfenster h;
    TGrundeinstellungen& f = h.starte();
    QVERIFY(!f.startFehlgeschlagen());
    // A first start remaps with the built-in remapper; ExifTool comes from PATH.
    const QStringList erwartet = Ini::standardInhalt(Ini::Eingebaut, TestUmgebung::exiftool());
    // The default content must have exactly 43 lines, so a change to the layout of the defaults
    // fails here before the line-by-line comparison.
    QCOMPARE(erwartet.size(), 43);
    QCOMPARE(f.iniDaten().zeilen(), erwartet);
    QCOMPARE(h.finde<QComboBox>("ProfileCombobox")->count(), 1);
    QCOMPARE(h.finde<QComboBox>("ProfileCombobox")->currentText(), QStringLiteral("Profil 1"));
    // A new window opens centred on its screen (1280 x 1024 here), whole.
    QCOMPARE(f.pos().x(), (1280 - 1022) / 2);
    // The vertical place is only bounded, not fixed. With a window height of 673, y must be above
    // 0 and y + 693 below 1024, so y may run from 1 to 330.
    QVERIFY2(f.pos().y() > 0 && f.pos().y() + 673 + 20 < 1024, qPrintable(QString::number(f.pos().y())));
    QVERIFY(!QFile::exists(h.iniPfad())); // nothing reaches the disk before the end

    // The work directory's path is taken before closing, because after close the directory must be
    // gone and the last check still needs its name.
    const QString arbeit = f.umgebung().tempVerzeichnis;
    QVERIFY(QFileInfo(arbeit).isDir());
    // The spy exists before close, so the single beendet emission caused by closing is counted.
    QSignalSpy beendet(&f, &TGrundeinstellungen::beendet);
    f.close();
    QCOMPARE(beendet.count(), 1);

    // The expected file is the defaults with just the two position lines replaced by the window's
    // actual coordinates, written as plain decimal numbers.
    QStringList nachher = erwartet;
    nachher[Ini::FensterLinks] = QString::number(f.pos().x());
    nachher[Ini::FensterOben] = QString::number(f.pos().y());
    QCOMPARE(h.gespeichert(), Hauptfenster::alsBytes(nachher));
    QVERIFY(h.dialoge.meldungen.isEmpty());
    QVERIFY(!QFileInfo::exists(arbeit)); // the private work directory goes with the run
}

void StartTest::migrationen_data()
{
    QTest::addColumn<QStringList>("datei");
    QTest::addColumn<QStringList>("erwartet");

    const QStringList aktuell = Hauptfenster::standard();
    // The profile block is everything after the header. Two of its fields are changed so the test
    // can tell that this block, and not a fresh default block, survived the move to its new line
    // position.
    QStringList profil = aktuell.mid(Ini::KopfZeilen);
    profil[Ini::Profil::Name] = QStringLiteral("Fünf Ös");
    profil[Ini::Profil::Brennweite] = QStringLiteral("8");

    QStringList ohneAlles = aktuell.mid(0, 8);
    ohneAlles << QString() << profil; // line 8 empty, first block at line 9
    QStringList ohneExperten = aktuell.mid(0, 10);
    ohneExperten[Ini::Ausgabename] = QStringLiteral("Nummer anhängen");
    ohneExperten << QString() << profil; // line 10 empty, first block at line 11

    // Expected result in both rows: the full current header followed by the unchanged block. In
    // the first row Ausgabename takes the header default, and in the second row it keeps the
    // file's value.
    QStringList nachAllem = aktuell.mid(0, Ini::KopfZeilen) + profil;
    QStringList nachExperten = nachAllem;
    nachExperten[Ini::Ausgabename] = QStringLiteral("Nummer anhängen");
    QTest::newRow("ohne Ausgabename und Experten") << ohneAlles << nachAllem;
    QTest::newRow("ohne Experten") << ohneExperten << nachExperten;
}

// Loads an old-layout file and checks that the in-memory lines already have the current layout. It
// also checks that both widgets show the migrated values and that no message was shown.
void StartTest::migrationen()
{
    QFETCH(QStringList, datei);
    QFETCH(QStringList, erwartet);
    Hauptfenster h;
    h.schreibeIni(datei);
    TGrundeinstellungen& f = h.starte();
    QCOMPARE(f.iniDaten().zeilen(), erwartet);
    // The combo box text is compared with the line's text, so the entry texts must match the
    // strings stored in the file exactly.
    QCOMPARE(h.finde<QComboBox>("AusgabenameComboBox")->currentText(), erwartet.at(Ini::Ausgabename));
    QCOMPARE(h.finde<QLineEdit>("ProfilnameEdit")->text(), QStringLiteral("Fünf Ös"));
    QVERIFY(h.dialoge.meldungen.isEmpty());
}

// Each row pairs one of the three stored texts with the combo box index it must select, so the
// entries must stay in this order: 0, 1, 2.
void StartTest::ausgabenameAuswahl_data()
{
    QTest::addColumn<QString>("zeile9");
    QTest::addColumn<int>("eintrag");
    QTest::newRow("Profilname") << QStringLiteral("Profilname anhängen") << 0;
    QTest::newRow("Nummer") << QStringLiteral("Nummer anhängen") << 1;
    QTest::newRow("Überschreiben") << QStringLiteral("Originaldatei überschreiben") << 2;
}

// Only the Ausgabename line differs from the defaults. Loading must select the matching entry
// without asking anything and must leave every line exactly as read.
void StartTest::ausgabenameAuswahl()
{
    QFETCH(QString, zeile9);
    QFETCH(int, eintrag);
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard();
    zeilen[Ini::Ausgabename] = zeile9;
    h.schreibeIni(zeilen);
    h.starte();
    QCOMPARE(h.finde<QComboBox>("AusgabenameComboBox")->currentIndex(), eintrag);
    QVERIFY(h.dialoge.fragen.isEmpty()); // loading asks nothing
    QCOMPARE(h.fenster->iniDaten().zeilen(), zeilen);
}

// Only the exact lowercase "x" counts as checked. An empty line, uppercase "X" and "ja" all read
// as unchecked and come back as an empty line when saved.
void StartTest::startdialogZeile_data()
{
    QTest::addColumn<QString>("zeile5");
    QTest::addColumn<bool>("angehakt");
    QTest::addColumn<QString>("gespeichert");
    QTest::newRow("x") << QStringLiteral("x") << true << QStringLiteral("x");
    QTest::newRow("leer") << QString() << false << QString();
    QTest::newRow("X") << QStringLiteral("X") << false << QString();
    QTest::newRow("ja") << QStringLiteral("ja") << false << QString();
}

// The box is not touched between start and close, so the saved line shows how the loaded value is
// written back.
void StartTest::startdialogZeile()
{
    QFETCH(QString, zeile5);
    QFETCH(bool, angehakt);
    QFETCH(QString, gespeichert);
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard();
    zeilen[Ini::Startdialog] = zeile5;
    h.schreibeIni(zeilen);
    h.starte();
    QCOMPARE(h.finde<QCheckBox>("Auswahldialog")->isChecked(), angehakt);
    h.fenster->close();
    QCOMPARE(h.gespeicherteZeilen().at(Ini::Startdialog), gespeichert);
}

// Checks that non-ASCII text in the profile name and the ExifTool path survives a round trip. It
// also checks that a file read with LF endings is written back with CR LF.
void StartTest::zeilenendenUndUmlaute()
{
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard();
    zeilen[Ini::KopfZeilen + Ini::Profil::Name] = QStringLiteral("Süßes Öl – Ärger");
    zeilen[Ini::KopfZeilen + Ini::Profil::PfadZuExiftool] = QStringLiteral("/opt/wärkzeug/exiftool");
    // A position that fits the first screen whole, so placement keeps these two lines and the
    // whole list can be compared after saving.
    zeilen[Ini::FensterLinks] = QStringLiteral("12");
    zeilen[Ini::FensterOben] = QStringLiteral("34");
    // LF only, as an editor on Linux would leave it.
    Hauptfenster::schreibe(h.iniPfad(), Hauptfenster::alsBytes(zeilen, "\n"));
    h.starte();
    QCOMPARE(h.fenster->iniDaten().zeilen(), zeilen);
    QCOMPARE(h.finde<QComboBox>("ProfileCombobox")->currentText(), zeilen[Ini::KopfZeilen + Ini::Profil::Name]);
    h.fenster->close();
    QCOMPARE(h.gespeichert(), Hauptfenster::alsBytes(zeilen, "\r\n"));
}

void StartTest::fensterposition_data()
{
    // Screens: 1280 x 1024 at the origin and 1024 x 768 to its right (see main()).
    QTest::addColumn<QString>("links");
    QTest::addColumn<QString>("oben");
    QTest::addColumn<QRect>("schirm");     // the screen the window must lie on, whole
    QTest::addColumn<QPoint>("erwartet");  // (-1, -1): any place on that screen
    const QRect erster(0, 0, 1280, 1024);
    const QRect zweiter(1280, 0, 1024, 768);
    // With both lines empty the window is new and centred: x = 129, and y is left unchecked.
    QTest::newRow("leer: neu, mittig") << QString() << QString() << erster << QPoint((1280 - 1022) / 2, -1);
    QTest::newRow("100 200 bleibt") << QStringLiteral("100") << QStringLiteral("200") << erster << QPoint(100, 200);
    // Kept because it fits: 1281 + 1022 = 2303 is within the second screen's right edge at 2304,
    // and 10 + 673 = 683 is within its height of 768.
    QTest::newRow("auf dem zweiten Schirm bleibt")
        << QStringLiteral("1281") << QStringLiteral("10") << zweiter << QPoint(1281, 10);
    // Left of the first screen by 8 pixels, so the window is moved right just far enough to reach
    // 0.
    QTest::newRow("-8 0: hinein") << QStringLiteral("-8") << QStringLiteral("0") << erster << QPoint(0, 0);
    // The former designed place hangs over the bottom of a 1024-high screen.
    QTest::newRow("51 557: nach oben") << QStringLiteral("51") << QStringLiteral("557") << erster << QPoint(51, -1);
    // 2000 + 1022 = 3022 passes the second screen's right edge at 2304, so x becomes 2304 - 1022 =
    // 1282. The bottom edge 100 + 673 = 773 also exceeds 768, so y must change and is not fixed.
    QTest::newRow("halb auf dem zweiten") << QStringLiteral("2000") << QStringLiteral("100") << zweiter
                                          << QPoint(1280 + 1024 - 1022, -1);
    // A monitor that is no longer there: onto the screen the window opens on.
    QTest::newRow("weit draußen") << QStringLiteral("90000") << QStringLiteral("90000") << erster << QPoint(-1, -1);
}

// Loads the stored position and checks that the whole 1022 × 673 window lies on the expected
// screen. It checks each coordinate only where the row gives a non-negative value, then checks
// what close writes back.
void StartTest::fensterposition()
{
    QFETCH(QString, links);
    QFETCH(QString, oben);
    QFETCH(QRect, schirm);
    QFETCH(QPoint, erwartet);
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard();
    zeilen[Ini::FensterLinks] = links;
    zeilen[Ini::FensterOben] = oben;
    h.schreibeIni(zeilen);
    h.starte();
    const QPoint platz = h.fenster->pos();
    // QRect::contains with a rectangle is true only when the whole window rectangle lies inside
    // the screen, so partly visible positions fail.
    QVERIFY2(schirm.contains(QRect(platz, QSize(1022, 673))),
             qPrintable(QStringLiteral("%1, %2").arg(platz.x()).arg(platz.y())));
    if (erwartet.x() >= 0)
        QCOMPARE(platz.x(), erwartet.x());
    if (erwartet.y() >= 0)
        QCOMPARE(platz.y(), erwartet.y());
    h.fenster->close();
    // The stored lines keep their form: plain integers.
    QCOMPARE(h.gespeicherteZeilen().at(Ini::FensterLinks), QString::number(platz.x()));
    QCOMPARE(h.gespeicherteZeilen().at(Ini::FensterOben), QString::number(platz.y()));
}

// Appends a copy of the first block as a second profile and makes it active via index 1 with a
// count of 2. The active profile is then counted from 0, and the combo box shows both names with
// the second one selected.
void StartTest::zweitesProfilAktiv()
{
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard();
    QStringList zweites = zeilen.mid(Ini::KopfZeilen);
    zweites[Ini::Profil::Name] = QStringLiteral("Zweites");
    zeilen += zweites;
    zeilen[Ini::AnzahlProfile] = QStringLiteral("2");
    zeilen[Ini::AktivesProfil] = QStringLiteral("1");
    h.schreibeIni(zeilen);
    TGrundeinstellungen& f = h.starte();
    // profilBasis is the first line of the active block. For the second profile that is the header
    // length plus one block length.
    QCOMPARE(f.iniDaten().profilBasis(), Ini::KopfZeilen + Ini::BlockZeilen);
    QCOMPARE(f.iniDaten().zeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Name), QStringLiteral("Zweites"));
    auto* profile = h.finde<QComboBox>("ProfileCombobox");
    QCOMPARE(profile->count(), 2);
    QCOMPARE(profile->itemText(0), QStringLiteral("Profil 1"));
    QCOMPARE(profile->currentIndex(), 1);
    QCOMPARE(h.finde<QLineEdit>("ProfilnameEdit")->text(), QStringLiteral("Zweites"));
}

// Columns: the raw arguments, the expected image list in argument order with paths as given, the
// button label, whether the button is enabled, whether the three selection widgets show, and the
// drop-down entries.
void StartTest::kommandozeile_data()
{
    QTest::addColumn<QStringList>("argumente");
    QTest::addColumn<QStringList>("bilder");
    QTest::addColumn<QString>("beschriftung");
    QTest::addColumn<bool>("aktiv");
    QTest::addColumn<bool>("auswahlSichtbar");
    QTest::addColumn<QStringList>("dateiliste");

    // Without arguments there is no image, the button is disabled with the plain label, and the
    // selection widgets are shown.
    QTest::newRow("keine") << QStringList() << QStringList() << QStringLiteral("  Entfischen") << false << true
                           << QStringList();
    // The PNG file and the file without an extension are dropped. Two images remain, which gives
    // the plural label and a two-entry drop-down.
    QTest::newRow("zwei von vier")
        << QStringList{"a.jpg", "b.TIFF", "c.png", "notes"} << QStringList{"a.jpg", "b.TIFF"}
        << QStringLiteral("  2 Bilder entfischen") << true << false << QStringList{"a.jpg", "b.TIFF"};
    // A single image takes the singular label and leaves the drop-down list empty.
    QTest::newRow("eines") << QStringList{"urlaub/foto.JPEG"} << QStringList{"urlaub/foto.JPEG"}
                           << QStringLiteral("  Bild entfischen") << true << false << QStringList();
    // PNG is refused in any letter case. With nothing left, everything looks as if no arguments
    // were given.
    QTest::newRow("nur PNG") << QStringList{"a.png", "b.PNG"} << QStringList() << QStringLiteral("  Entfischen")
                             << false << true << QStringList();
    // Extensions match without regard to case. The drop-down shows "y.TIF" without its folder,
    // while the image list keeps "/tmp/y.TIF".
    QTest::newRow("Jpeg TIF png")
        << QStringList{"x.Jpeg", "/tmp/y.TIF", "z.png"} << QStringList{"x.Jpeg", "/tmp/y.TIF"}
        << QStringLiteral("  2 Bilder entfischen") << true << false << QStringList{"x.Jpeg", "y.TIF"};
    // Repeated names are kept, not merged: twelve equal arguments give twelve images and twelve
    // entries.
    QTest::newRow("zwölf") << QStringList(12, QStringLiteral("gleich.tif")) << QStringList(12, QStringLiteral("gleich.tif"))
                           << QStringLiteral("  12 Bilder entfischen") << true << false
                           << QStringList(12, QStringLiteral("gleich.tif"));
}

// Starts with the row's arguments and checks the image list, the selection at index 0, an empty
// guide line, and which widgets the window would show.
void StartTest::kommandozeile()
{
    QFETCH(QStringList, argumente);
    QFETCH(QStringList, bilder);
    QFETCH(QString, beschriftung);
    QFETCH(bool, aktiv);
    QFETCH(bool, auswahlSichtbar);
    QFETCH(QStringList, dateiliste);
    Hauptfenster h;
    TGrundeinstellungen& f = h.starte(argumente);
    QCOMPARE(f.bildliste(), bilder);
    QCOMPARE(f.bildindex(), 0);
    QCOMPARE(f.hilfslinie(), QLine());
    auto* entzerren = h.finde<QPushButton>("Entzerren");
    QCOMPARE(entzerren->text(), beschriftung);
    QCOMPARE(entzerren->isEnabled(), aktiv);
    // isVisibleTo(&f) answers whether the widget would be visible once f is shown, so visibility
    // is checked without showing the window.
    for (const char* name : {"Bilderauswahl", "BilderauswahlButton", "BildauswahlLabel"})
        QCOMPARE(h.finde<QWidget>(name)->isVisibleTo(&f), auswahlSichtbar);

    auto* liste = h.finde<QComboBox>("DateiListeCombobox");
    QStringList eintraege;
    for (int i = 0; i < liste->count(); ++i)
        eintraege << liste->itemText(i);
    QCOMPARE(eintraege, dateiliste);
    // The drop-down appears only for more than one image, and then it starts on the first entry.
    QCOMPARE(liste->isVisibleTo(&f), bilder.size() > 1);
    if (bilder.size() > 1)
        QCOMPARE(liste->currentIndex(), 0);
    QCOMPARE(h.finde<QToolButton>("lastImage")->isVisibleTo(&f), false);
    // The preview widget appears whenever at least one image was accepted, while lastImage stays
    // hidden in every row.
    QCOMPARE(h.finde<QWidget>("BerechneVorschau")->isVisibleTo(&f), !bilder.isEmpty());
}

void StartTest::schwereFehler_data()
{
    QTest::addColumn<QString>("fall");
    QTest::addColumn<QString>("meldungAnfang");
    QTest::newRow("Konfiguration") << "konfig" << "Schwerwiegender Fehler: Kann Konfigurations-Verzeichnis ";
    QTest::newRow("Temp") << "temp" << "Schwerwiegender Fehler: Kann Temp-Verzeichnis ";
    QTest::newRow("Temp leer") << "tempLeer" << "Schwerwiegender Fehler: Kann Temp-Verzeichnis ";
    QTest::newRow("Kopie, Ziel ist ein Ordner")
        << "zielOrdner" << "Schwerwiegender Fehler: Kann Datei vorlan.ini nicht in das Konfigurations-Verzeichnis kopieren!";
    // Under root the unreadable-source row is not added, so the table then has four rows.
    if (geteuid() != 0) // root reads every file
        QTest::newRow("Kopie, Quelle unlesbar")
            << "quelleUnlesbar"
            << "Schwerwiegender Fehler: Kann Datei vorlan.ini nicht in das Konfigurations-Verzeichnis kopieren!";
}

// Each case makes one required step impossible. The failed start must give exactly one message and
// a hidden window, and a later close must write, create or delete nothing.
void StartTest::schwereFehler()
{
    QFETCH(QString, fall);
    QFETCH(QString, meldungAnfang);
    Hauptfenster h;
    // A regular file used as a parent: no directory below this path can be created, because
    // "eine_datei" is not a folder.
    const QString datei = h.ordner.pfad(QStringLiteral("eine_datei"));
    Hauptfenster::schreibe(datei, "kein Ordner");
    const QByteArray neben = Hauptfenster::alsBytes(Hauptfenster::standard());
    QString erwartetePfad;
    if (fall == QLatin1String("konfig")) {
        h.vorgaben.konfigVerzeichnis = datei + QStringLiteral("/vorlan/");
        erwartetePfad = h.vorgaben.konfigVerzeichnis;
    } else if (fall == QLatin1String("temp")) {
        h.vorgaben.tempBasis = datei + QStringLiteral("/tmp/");
        erwartetePfad = h.vorgaben.tempBasis;
    } else if (fall == QLatin1String("tempLeer")) {
        // With an empty temp base no path goes into the message, so erwartetePfad stays empty and
        // only the start of the message is checked.
        h.vorgaben.tempBasis.clear();
    } else if (fall == QLatin1String("zielOrdner")) {
        // A vorlan.ini beside the program must be copied to the settings path, but mkpath has
        // already created that path as a directory, with a child inside it.
        Hauptfenster::schreibe(h.vorgaben.programmVerzeichnis + QStringLiteral("vorlan.ini"), neben);
        QVERIFY(QDir().mkpath(h.iniPfad() + QStringLiteral("/drin")));
    } else {
        const QString quelle = h.vorgaben.programmVerzeichnis + QStringLiteral("vorlan.ini");
        Hauptfenster::schreibe(quelle, neben);
        // An empty permission set clears every permission bit, so a normal user cannot open the
        // copy source.
        QFile(quelle).setPermissions({});
    }
    // Snapshots of the test folder and the work directory, compared again after the close to prove
    // that neither gained nor lost an entry.
    const QStringList vorher = QDir(h.ordner.ordner.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList tempVorher = QDir(h.ordner.umgebung.tempVerzeichnis).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    TGrundeinstellungen& f = h.starte();
    QVERIFY(f.startFehlgeschlagen());
    QCOMPARE(h.dialoge.meldungen.size(), 1);
    QVERIFY2(h.dialoge.meldungen.first().startsWith(meldungAnfang), qPrintable(h.dialoge.meldungen.first()));
    // Where a path was set, the whole message is fixed: the prefix, then the path exactly as
    // configured, then " nicht erstellen!".
    if (!erwartetePfad.isEmpty())
        QCOMPARE(h.dialoge.meldungen.first(), meldungAnfang + erwartetePfad + QStringLiteral(" nicht erstellen!"));
    QVERIFY(!f.isVisible());

    // Whatever happens to the window afterwards, nothing is written.
    f.close();
    QVERIFY(!QFileInfo(h.iniPfad()).isFile());
    QCOMPARE(QDir(h.ordner.ordner.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), vorher);
    QCOMPARE(QDir(h.ordner.umgebung.tempVerzeichnis).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), tempVorher);
    // Closing the failed window adds no second message.
    QCOMPARE(h.dialoge.meldungen.size(), 1);
}

// A vorlan.ini beside the program wins over an existing settings file. It replaces that file,
// disappears from the program folder, and keeps its modification time, which is set three days
// back so a fresh write would show.
void StartTest::iniNebenDemProgramm()
{
    Hauptfenster h;
    QStringList alt = Hauptfenster::standard();
    alt[Ini::KopfZeilen + Ini::Profil::Name] = QStringLiteral("Alt");
    h.schreibeIni(alt);
    QStringList neben = Hauptfenster::standard();
    neben[Ini::KopfZeilen + Ini::Profil::Name] = QStringLiteral("Neben dem Programm");
    const QString quelle = h.vorgaben.programmVerzeichnis + QStringLiteral("vorlan.ini");
    Hauptfenster::schreibe(quelle, Hauptfenster::alsBytes(neben));
    const QDateTime zeit = QDateTime::currentDateTime().addDays(-3);
    {
        QFile datei(quelle);
        // QFileDevice::setFileTime works only on an open file, so the file is opened here and
        // closed at the end of the block, before the start reads it.
        QVERIFY(datei.open(QIODevice::ReadWrite));
        QVERIFY(datei.setFileTime(zeit, QFileDevice::FileModificationTime));
    }

    TGrundeinstellungen& f = h.starte();
    QVERIFY(!f.startFehlgeschlagen());
    QVERIFY(!QFile::exists(quelle));
    QCOMPARE(f.iniDaten().zeilen(), neben);
    QCOMPARE(h.finde<QLineEdit>("ProfilnameEdit")->text(), QStringLiteral("Neben dem Programm"));
    // The times are compared in whole seconds, so sub-second parts of the stored time do not
    // matter.
    QCOMPARE(QFileInfo(h.iniPfad()).lastModified().toSecsSinceEpoch(), zeit.toSecsSinceEpoch());
}

// The program-folder file can be read but not removed. Start must still succeed and leave both
// files in place, and one message naming the source must appear after the window is shown.
void StartTest::iniNebenDemProgrammBleibt()
{
    Hauptfenster h;
    const QString quelle = h.vorgaben.programmVerzeichnis + QStringLiteral("vorlan.ini");
    Hauptfenster::schreibe(quelle, Hauptfenster::alsBytes(Hauptfenster::standard()));
    // Make the removal fail: a write-protected folder stops a normal user, root needs the immutable flag.
    bool geschuetzt = false;
    if (geteuid() != 0) {
        geschuetzt = QFile::setPermissions(h.vorgaben.programmVerzeichnis,
                                           QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    } else {
        QProcess chattr;
        chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), quelle});
        geschuetzt = chattr.waitForFinished() && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
    }
    if (!geschuetzt)
        QSKIP("cannot make a file undeletable here");
    // The guard restores write access or removes the immutable flag even when a check returns
    // early, so the test folder can be deleted afterwards.
    auto aufheben = qScopeGuard([&] {
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), quelle});
        else
            QFile::setPermissions(h.vorgaben.programmVerzeichnis,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });

    TGrundeinstellungen& f = h.starte();
    QVERIFY(!f.startFehlgeschlagen());
    QVERIFY(QFile::exists(quelle));
    QVERIFY(QFile::exists(h.iniPfad()));
    f.show();
    // The message is expected only once the window is shown. QTRY_COMPARE lets the event loop run
    // until it arrives.
    QTRY_COMPARE(h.dialoge.meldungen.size(), 1);
    QVERIFY2(h.dialoge.meldungen.first().contains(quelle), qPrintable(h.dialoge.meldungen.first()));
}

void StartTest::schliessenSpeichert_data()
{
    QTest::addColumn<QString>("weg");
    QTest::newRow("Titelleiste") << "close";
    QTest::newRow("Speichern/Ende") << "knopf";
}

// Both ways of ending, the title-bar close and the SpeicherParams button, must emit beendet once,
// hide the window, save the moved position, and remove the work directory.
void StartTest::schliessenSpeichert()
{
    QFETCH(QString, weg);
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard();
    zeilen[Ini::FensterLinks] = QStringLiteral("300");
    zeilen[Ini::FensterOben] = QStringLiteral("40");
    h.schreibeIni(zeilen);
    TGrundeinstellungen& f = h.starte();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.move(70, 80);
    // The move of a shown window may be applied by the window system later, so the check waits
    // until the reported position matches.
    QTRY_COMPARE(f.pos(), QPoint(70, 80));
    h.legeVorschauDateienAn();
    QSignalSpy beendet(&f, &TGrundeinstellungen::beendet);
    if (weg == QLatin1String("close"))
        f.close();
    else
        QTest::mouseClick(h.finde<QPushButton>("SpeicherParams"), Qt::LeftButton);
    QCOMPARE(beendet.count(), 1);
    QVERIFY(!f.isVisible());
    zeilen[Ini::FensterLinks] = QStringLiteral("70");
    zeilen[Ini::FensterOben] = QStringLiteral("80");
    QCOMPARE(h.gespeichert(), Hauptfenster::alsBytes(zeilen));
    // The path stays recorded after the run, so an empty path cannot make the existence check
    // pass.
    QVERIFY(!f.umgebung().tempVerzeichnis.isEmpty());
    QVERIFY(!QFileInfo::exists(f.umgebung().tempVerzeichnis));
}

// Clicks at 6 pixels from the left edge, at mid-height. Each click must change the in-memory line
// at once, and the final state, unchecked after three clicks, is what close saves.
void StartTest::startdialogAbwaehlen()
{
    Hauptfenster h;
    h.starte();
    auto* box = h.finde<QCheckBox>("Auswahldialog");
    QVERIFY(box->isChecked());
    h.fenster->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.fenster.get()));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QVERIFY(!box->isChecked());
    QCOMPARE(h.fenster->iniDaten().zeile(Ini::Startdialog), QString());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QCOMPARE(h.fenster->iniDaten().zeile(5), QStringLiteral("x"));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    h.fenster->close();
    QCOMPARE(h.gespeicherteZeilen().at(5), QString());
}

void StartTest::kaputteDateiWirdAufbewahrt_data()
{
    QTest::addColumn<int>("zeile");
    QTest::addColumn<QString>("wert");
    QTest::addColumn<QString>("gerettet");
    // A non-numeric active profile is saved back as 0.
    QTest::newRow("aktives Profil keine Zahl") << 3 << "sieben" << "0";
    // 21 times the count does not fit an int; the check must neither wrap nor read past the lines.
    QTest::newRow("Profilzahl 102261127") << 1 << "102261127" << "1";
    // Both profile counts are saved back as 1. 21 × 102261127 = 2147483667, which is 20 above the
    // int maximum 2147483647.
    QTest::newRow("Profilzahl 2147483647") << 1 << "2147483647" << "1";
}

// A corrupt file does not end the start. The file is kept byte for byte as vorlan.ini.defekt, the
// user is told once after the first show, the first profile is selected, and close saves the
// rescued value in the bad line.
void StartTest::kaputteDateiWirdAufbewahrt()
{
    QFETCH(int, zeile);
    QFETCH(QString, wert);
    QFETCH(QString, gerettet);
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard();
    zeilen[zeile] = wert;
    const QByteArray kaputt = Hauptfenster::alsBytes(zeilen);
    Hauptfenster::schreibe(h.iniPfad(), kaputt);
    TGrundeinstellungen& f = h.starte();
    QVERIFY(!f.startFehlgeschlagen());
    QVERIFY(h.dialoge.meldungen.isEmpty()); // told once the window is there
    f.show();
    QTRY_COMPARE(h.dialoge.meldungen.size(), 1);
    QVERIFY(h.dialoge.meldungen.first().contains(QStringLiteral("vorlan.ini.defekt")));
    QCOMPARE(h.finde<QComboBox>("ProfileCombobox")->currentIndex(), 0);

    QFile aufbewahrt(h.iniPfad() + QStringLiteral(".defekt"));
    QVERIFY(aufbewahrt.open(QIODevice::ReadOnly));
    QCOMPARE(aufbewahrt.readAll(), kaputt);

    // Hiding and showing again, then one pass of the event loop, proves that the message belongs
    // to the first show only.
    f.hide();
    f.show(); // shown again: no second message
    QTest::qWait(0);
    f.close();
    QCOMPARE(h.dialoge.meldungen.size(), 1);
    QCOMPARE(h.gespeicherteZeilen().at(zeile), gerettet);
}

// With the settings folder replaced by a file, close must still emit beendet once and report the
// failed save in a single message.
void StartTest::speichernScheitert()
{
    Hauptfenster h;
    const QByteArray vorher = Hauptfenster::alsBytes(Hauptfenster::standard());
    h.schreibe(h.iniPfad(), vorher);
    TGrundeinstellungen& f = h.starte();
    // Unchecking the box gives the save a changed line to write.
    h.finde<QCheckBox>("Auswahldialog")->setChecked(false);
    // Saving beside the file and renaming cannot work when the folder vanished and a file took its place.
    QVERIFY(QDir(h.vorgaben.konfigVerzeichnis).removeRecursively());
    Hauptfenster::schreibe(h.ordner.pfad(QStringLiteral("konfig")), "im Weg");
    QSignalSpy beendet(&f, &TGrundeinstellungen::beendet);
    f.close();
    QCOMPARE(beendet.count(), 1);
    QCOMPARE(h.dialoge.meldungen.size(), 1);
    QVERIFY2(h.dialoge.meldungen.first().contains(QStringLiteral("nicht gespeichert")),
             qPrintable(h.dialoge.meldungen.first()));
}

// A directory at the settings path cannot be read as a file. The start fails, and the close must
// leave that directory untouched.
void StartTest::unlesbareDateiBeendetDenStart()
{
    Hauptfenster h;
    // A settings "file" that cannot be read must not be replaced by the defaults at the end.
    QVERIFY(QDir().mkpath(h.iniPfad()));
    TGrundeinstellungen& f = h.starte();
    QVERIFY(f.startFehlgeschlagen());
    QCOMPARE(h.dialoge.meldungen.size(), 1);
    f.close();
    QVERIFY(QFileInfo(h.iniPfad()).isDir());
    // QDir::entryList also returns an empty list for a missing directory, so this accepts both an
    // empty work directory and none at all.
    QCOMPARE(QDir(h.ordner.umgebung.tempVerzeichnis).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

// One photo given with true as the second argument of starte. After a pass of the event loop the
// window must still be open, not closed, with the selection hidden and the singular label.
void StartTest::argumenteMitStartdialogZeigenFenster()
{
    Hauptfenster h;
    const QString foto = h.foto(QStringLiteral("eins.jpg"));
    TGrundeinstellungen& f = h.starte({foto}, true);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTest::qWait(0);
    QVERIFY(f.isVisible());
    QVERIFY(!f.geschlossen());
    QVERIFY(!h.finde<QWidget>("Bilderauswahl")->isVisible());
    QCOMPARE(h.finde<QPushButton>("Entzerren")->text(), QStringLiteral("  Bild entfischen"));
}

// With the Startdialog line empty and images given, showing the window runs the batch by itself
// and ends the window without any click.
void StartTest::direkterStapel()
{
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard();
    zeilen[Ini::Startdialog] = QString();
    zeilen[Ini::FensterLinks] = QStringLiteral("200");
    zeilen[Ini::FensterOben] = QStringLiteral("100");
    h.schreibeIni(zeilen);
    const QString foto = h.foto(QStringLiteral("direkt.jpg"), 320, 240);
    const QString kaputt = h.ordner.pfad(QStringLiteral("kaputt.jpg"));
    {
        QFile datei(kaputt);
        // Bytes that are not an image, under a .jpg name, so the file passes the extension filter
        // and fails only when it is decoded.
        QVERIFY(datei.open(QIODevice::WriteOnly));
        datei.write("kein Bild");
    }
    TGrundeinstellungen& f = h.starte({kaputt, foto, QStringLiteral("notiz.txt")}, true);
    QSignalSpy beendet(&f, &TGrundeinstellungen::beendet);
    f.show();
    // The whole batch may take up to 120000 ms, which is two minutes.
    QTRY_COMPARE_WITH_TIMEOUT(beendet.count(), 1, 120000);
    QVERIFY(!f.isVisible());
    QVERIFY(!h.fortschritt->isVisible());
    // The photo went through the batch with the active profile's naming.
    QTRY_VERIFY(QFileInfo::exists(h.ordner.pfad(QStringLiteral("direkt_Profil 1.jpg"))));
    const QStringList gespeichert = h.gespeicherteZeilen();
    QCOMPARE(gespeichert.at(19), QStringLiteral("200"));
    QCOMPARE(gespeichert.at(20), QStringLiteral("100"));
    // What is no photo is named, not skipped in silence; a refused photo did not stop the run, and the
    // summary names it before the program ends.
    QCOMPARE(h.dialoge.meldungen.size(), 2);
    QVERIFY2(h.dialoge.meldungen.first().contains(QStringLiteral("notiz.txt")), qPrintable(h.dialoge.meldungen.first()));
    QVERIFY2(h.dialoge.meldungen.last().startsWith(QStringLiteral("1 von 2 Fotos entfischt."))
                 && h.dialoge.meldungen.last().contains(QStringLiteral("kaputt.jpg: Bilddatei Fehlerhaft!")),
             qPrintable(h.dialoge.meldungen.last()));
}

// The two virtual screens are set up before QApplication is created. The centring and
// fensterposition checks rely on this layout.
int main(int argc, char** argv)
{
    TestUmgebung::virtuelleBildschirme({QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)});
    QApplication anwendung(argc, argv);
    StartTest test;
    // qExec runs every slot of StartTest and returns non-zero if any test failed.
    return QTest::qExec(&test, argc, argv);
}
#include "start_test.moc"
