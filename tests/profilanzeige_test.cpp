// The active profile in the main window: which controls are usable, the values shown, and the
// buttons and edit that create, delete, choose and rename profiles.
#include "VorschauFenster.h"

#include "app/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

namespace {

// `setCurrentIndex` alone does not emit `activated`, which Qt sends only for user choices.
// Emitting it by hand makes the window react as to a choice in the drop-down.
void waehle(QComboBox* liste, int index)
{
    liste->setCurrentIndex(index);
    emit liste->activated(index);
}

QStringList eintraege(QComboBox* liste)
{
    QStringList texte;
    for (int i = 0; i < liste->count(); ++i)
        texte.append(liste->itemText(i));
    return texte;
}

// Default settings with `anzahl` profiles "Profil 1".., each a copy of the first, the first active.
IniDaten mitProfilen(int anzahl)
{
    // Profile 0 comes from the default settings; each further profile is created by `NeuesProfil`.
    IniDaten daten = TestUmgebung::standardEinstellungen();
    for (int p = 1; p < anzahl; ++p) {
        NeuesProfil(daten); // a new profile gets the built-in remapper; these cases count nona's runs
        // `setzeProfilWert` writes to the active profile, and `NeuesProfil` has just made the new
        // one active, so this replaces the built-in remapper of the new profile only.
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, TestUmgebung::nona());
    }
    // Profile 0 is active again, whatever the loop left active.
    daten.setzeZeile(Ini::AktivesProfil, QStringLiteral("0"));
    return daten;
}

QStringList fotos(VorschauFenster& f, int anzahl)
{
    QStringList liste;
    for (int i = 0; i < anzahl; ++i)
        liste.append(f.foto(QStringLiteral("foto%1.jpg").arg(i), VorschauFenster::obenRot(320, 240)));
    return liste;
}

} // namespace

class ProfilanzeigeTest : public QObject {
    Q_OBJECT
private slots:
    void zustaende_data();
    void zustaende();
    void navigation_data();
    void navigation();
    void werte();
    void reglerBleibenInIhremBereich();
    void neu();
    void loeschen_data();
    void loeschen();
    void loeschenUndNeu();
    void umbenennenBeiJedemTastendruck();
    void umbenennenAufVergebenenNamen();
    void doppelteNamenBeimStart();
    void profilwechselOhneVorschauImDirektlauf_data();
    void profilwechselOhneVorschauImDirektlauf();
};

void ProfilanzeigeTest::zustaende_data()
{
    QTest::addColumn<bool>("nonaDa");
    QTest::addColumn<int>("projektion");
    QTest::addColumn<int>("groesse");
    QTest::addColumn<bool>("vorschauAn");
    QTest::addColumn<bool>("boxAn");       // BerechneVorschau enabled, noPreview hidden
    QTest::addColumn<bool>("navigation");  // nextImage shown (first of three photos), photo list enabled:
                                           // with a usable Nona, whether the box is checked or not
    QTest::addColumn<bool>("groesseAn");   // size and squeeze controls
    QTest::addColumn<bool>("verhaeltnisAn");
    // In the first row nona is present, the projection and size mode are both index 0, and the
    // preview is on. The box, navigation and size controls are usable, and the ratio controls are
    // off.
    QTest::newRow("Panini") << true << 0 << 0 << true << true << true << true << false;
    QTest::newRow("Vorschau aus") << true << 0 << 0 << false << true << true << true << false;
    // Without a usable nona, the box and navigation go. The size controls stay enabled because the
    // projection decides them.
    QTest::newRow("kein Nona") << false << 0 << 0 << true << false << false << true << false;
    QTest::newRow("Horizont begradigen") << true << 1 << 0 << true << true << true << true << false;
    // Projection index 2 disables the size and squeeze controls. The next row shows that the ratio
    // controls still follow size mode 2 on their own.
    QTest::newRow("rectilinear") << true << 2 << 0 << true << true << true << false << false;
    // The ratio controls follow the size mode alone.
    QTest::newRow("rectilinear benutzerdefiniert") << true << 2 << 2 << true << true << true << false << true;
    QTest::newRow("benutzerdefiniert") << true << 0 << 2 << true << true << true << true << true;
    QTest::newRow("maximal") << true << 0 << 1 << true << true << true << true << false;
}

void ProfilanzeigeTest::zustaende()
{
    QFETCH(bool, nonaDa);
    QFETCH(int, projektion);
    QFETCH(int, groesse);
    QFETCH(bool, vorschauAn);
    QFETCH(bool, boxAn);
    QFETCH(bool, navigation);
    QFETCH(bool, groesseAn);
    QFETCH(bool, verhaeltnisAn);

    // The first profile is plain; the second, chosen in the drop-down, carries the case.
    VorschauFenster f;
    IniDaten einstellungen = mitProfilen(2);
    // Makes profile 1 active for a moment, so the `setzeProfilWert` calls below change only the
    // second profile.
    einstellungen.setzeZeile(Ini::AktivesProfil, QStringLiteral("1"));
    if (!nonaDa)
        einstellungen.setzeProfilWert(Ini::Profil::PfadZuNona, f.ordner.pfad(QStringLiteral("fehlt/nona")));
    einstellungen.setzeProfilWert(Ini::Profil::Projektion, Ini::Projektionen.at(projektion));
    einstellungen.setzeProfilWert(Ini::Profil::Groessenmodus, Ini::Groessenmodi.at(groesse));
    // The window starts on the plain first profile. The case only takes effect when profile 1 is
    // chosen.
    einstellungen.setzeZeile(Ini::AktivesProfil, QStringLiteral("0"));
    // An empty line turns the preview setting off.
    einstellungen.setzeZeile(Ini::BerechneVorschau, vorschauAn ? Ini::Ein : QString());
    auto& w = f.starte(fotos(f, 3), einstellungen);
    // With the plain first profile and the first of three photos, the next-photo button shows at
    // the start.
    QVERIFY(steuer<QToolButton>(w, "nextImage")->isVisible());
    // Clears the runs recorded during start, so the nona count below covers only the profile
    // switch.
    f.laeufer.vergiss();

    waehle(steuer<QComboBox>(w, "ProfileCombobox"), 1);
    QVERIFY(warteAufVorschau(w));
    QCOMPARE(w.iniDaten().zeile(Ini::AktivesProfil), QStringLiteral("1"));
    QCOMPARE(steuer<QCheckBox>(w, "BerechneVorschau")->isEnabled(), boxAn);
    QCOMPARE(steuer<QLabel>(w, "noPreview")->isVisible(), !boxAn);
    // With the box disabled, the preview stays hidden even when the preview setting is on.
    if (!boxAn)
        QVERIFY(!steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QCOMPARE(steuer<Vorschaubild>(w, "Vorschau")->isVisible(), boxAn && vorschauAn);
    QCOMPARE(steuer<QToolButton>(w, "nextImage")->isVisible(), navigation);
    // The photo index is still 0, so there is no previous photo to go back to.
    QVERIFY(!steuer<QToolButton>(w, "lastImage")->isVisible());
    QCOMPARE(steuer<QComboBox>(w, "DateiListeCombobox")->isEnabled(), navigation);
    for (QWidget* c : {steuer<QWidget>(w, "Ausgabegroesse"), steuer<QWidget>(w, "GroesseCombobox"),
                       steuer<QWidget>(w, "Stauchung"), steuer<QWidget>(w, "StauchungTrackBar"),
                       steuer<QWidget>(w, "StauchungWert")})
        QCOMPARE(c->isEnabled(), groesseAn);
    for (QWidget* c : {steuer<QWidget>(w, "RatioLabel"), steuer<QWidget>(w, "RatioTrackBar"),
                       steuer<QWidget>(w, "RatioWert")})
        QCOMPARE(c->isEnabled(), verhaeltnisAn);
    QCOMPARE(steuer<QComboBox>(w, "ProjektionCombobox")->currentIndex(), projektion);
    QCOMPARE(steuer<QComboBox>(w, "GroesseCombobox")->currentIndex(), groesse);
    // Switching to the second profile runs nona exactly once, only when the box is usable and the
    // preview is on.
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), boxAn && vorschauAn ? 1 : 0);
    QCOMPARE(f.dialoge.meldungen, QStringList());
}

void ProfilanzeigeTest::navigation_data()
{
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("weiter"); // clicks on nextImage before the profile is shown again
    QTest::addColumn<bool>("naechstes");
    QTest::addColumn<bool>("voriges");
    QTest::newRow("ein Foto") << 1 << 0 << false << false;
    QTest::newRow("erstes von drei") << 3 << 0 << true << false;
    QTest::newRow("mittleres von drei") << 3 << 1 << true << true;
    QTest::newRow("letztes von drei") << 3 << 2 << false << true;
}

void ProfilanzeigeTest::navigation()
{
    QFETCH(int, anzahl);
    QFETCH(int, weiter);
    QFETCH(bool, naechstes);
    QFETCH(bool, voriges);
    VorschauFenster f;
    // The photo count varies per row; `mitProfilen(2)` gives both profiles the test nona.
    auto& w = f.starte(fotos(f, anzahl), mitProfilen(2));
    for (int i = 0; i < weiter; ++i)
        QTest::mouseClick(steuer<QToolButton>(w, "nextImage"), Qt::LeftButton);
    // Each click on nextImage moves the photo index by one, so the index equals the number of
    // clicks.
    QCOMPARE(w.bildindex(), weiter);
    // The other profile has no remapper: the arrows go, and come back with the first profile.
    w.iniDaten().setzeZeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::PfadZuNona, Ini::Keiner);
    waehle(steuer<QComboBox>(w, "ProfileCombobox"), 1);
    // The arrows are hidden right after the switch, without waiting for a preview.
    QVERIFY(!steuer<QToolButton>(w, "nextImage")->isVisible());
    QVERIFY(!steuer<QToolButton>(w, "lastImage")->isVisible());
    QVERIFY(!steuer<QComboBox>(w, "DateiListeCombobox")->isEnabled());
    waehle(steuer<QComboBox>(w, "ProfileCombobox"), 0);
    QVERIFY(warteAufVorschau(w));
    QCOMPARE(steuer<QToolButton>(w, "nextImage")->isVisible(), naechstes);
    QCOMPARE(steuer<QToolButton>(w, "lastImage")->isVisible(), voriges);
    QVERIFY(steuer<QComboBox>(w, "DateiListeCombobox")->isEnabled());
    // The photo index survives the round trip through a profile without a remapper.
    QCOMPARE(w.bildindex(), weiter);
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
}

void ProfilanzeigeTest::werte()
{
    VorschauFenster f;
    IniDaten einstellungen = mitProfilen(2);
    einstellungen.setzeZeile(Ini::AktivesProfil, QStringLiteral("1"));
    einstellungen.setzeProfilWert(Ini::Profil::Name, QStringLiteral("Größe Ä"));
    einstellungen.setzeProfilWert(Ini::Profil::PfadZuExiftool, QStringLiteral("/opt/werkzeug/exiftool"));
    einstellungen.setzeProfilWert(Ini::Profil::Objektiv, QStringLiteral("equisolides Fischauge"));
    // The focal length is kept as text, decimal comma included.
    einstellungen.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("10,5"));
    einstellungen.setzeProfilWert(Ini::Profil::Sensor, QStringLiteral("2"));
    einstellungen.setzeProfilWert(Ini::Profil::Stauchung, QStringLiteral("40"));
    einstellungen.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, QStringLiteral("150"));
    einstellungen.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Mercator")); // no such item
    einstellungen.setzeZeile(Ini::AktivesProfil, QStringLiteral("0"));
    auto& w = f.starte({}, einstellungen);

    waehle(steuer<QComboBox>(w, "ProfileCombobox"), 1);
    QCOMPARE(steuer<QComboBox>(w, "ProfileCombobox")->currentIndex(), 1);
    QCOMPARE(steuer<QLineEdit>(w, "ProfilnameEdit")->text(), QStringLiteral("Größe Ä"));
    QCOMPARE(steuer<QComboBox>(w, "ProfileCombobox")->currentText(), QStringLiteral("Größe Ä"));
    QCOMPARE(steuer<QLineEdit>(w, "PfadZuNona")->text(), TestUmgebung::nona());
    QCOMPARE(steuer<QLineEdit>(w, "PfadZuExiftool")->text(), QStringLiteral("/opt/werkzeug/exiftool"));
    QCOMPARE(steuer<QComboBox>(w, "ObjektivCombobox")->currentText(), QStringLiteral("equisolides Fischauge"));
    QCOMPARE(steuer<QLineEdit>(w, "BrennweiteEdit")->text(), QStringLiteral("10,5"));
    QCOMPARE(steuer<QComboBox>(w, "SensorComboBox")->currentIndex(), 2);
    // The squeeze value shows unchanged as an integer label.
    QCOMPARE(steuer<QSlider>(w, "StauchungTrackBar")->value(), 40);
    QCOMPARE(steuer<QLabel>(w, "StauchungWert")->text(), QStringLiteral("40"));
    QCOMPARE(steuer<QSlider>(w, "RatioTrackBar")->value(), 150);
    // The ratio slider holds hundredths. The label shows value/100 with two decimals and a comma,
    // e.g. 150 → "1,50".
    QCOMPARE(steuer<QLabel>(w, "RatioWert")->text(), QStringLiteral("1,50"));
    QCOMPARE(steuer<QComboBox>(w, "ProjektionCombobox")->currentIndex(), 0); // an unknown text leaves the selection
    // Showing writes nothing but what the change handlers store unchanged.
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Projektion), QStringLiteral("Mercator"));
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Stauchung), QStringLiteral("40"));

    // Back to the first profile: its own values again.
    waehle(steuer<QComboBox>(w, "ProfileCombobox"), 0);
    QCOMPARE(w.iniDaten().zeile(Ini::AktivesProfil), QStringLiteral("0"));
    QCOMPARE(steuer<QLineEdit>(w, "ProfilnameEdit")->text(), QStringLiteral("Profil 1"));
    // Profile 0 keeps the default values, e.g. a ratio slider at 133 shows "1,33".
    QCOMPARE(steuer<QComboBox>(w, "ObjektivCombobox")->currentText(), QStringLiteral("Vollbild-Fischauge"));
    QCOMPARE(steuer<QLabel>(w, "StauchungWert")->text(), QStringLiteral("100"));
    QCOMPARE(steuer<QLabel>(w, "RatioWert")->text(), QStringLiteral("1,33"));
}

void ProfilanzeigeTest::reglerBleibenInIhremBereich()
{
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeProfilWert(Ini::Profil::Stauchung, QStringLiteral("200"));
    einstellungen.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, QStringLiteral("20"));
    auto& w = f.starte({}, einstellungen);
    // Out-of-range values are clamped: 200 squeeze becomes the slider's maximum of 150, and a
    // ratio of 20 becomes its minimum of 50.
    QCOMPARE(steuer<QSlider>(w, "StauchungTrackBar")->value(), 150);
    QCOMPARE(steuer<QSlider>(w, "RatioTrackBar")->value(), 50);
    // The change handlers store the positions the sliders took.
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Stauchung), QStringLiteral("150"));
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Seitenverhaeltnis), QStringLiteral("50"));
    // The clamped ratio 50 is shown as "0,50".
    QCOMPARE(steuer<QLabel>(w, "RatioWert")->text(), QStringLiteral("0,50"));
}

void ProfilanzeigeTest::neu()
{
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeProfilWert(Ini::Profil::Objektiv, QStringLiteral("zirkuläres Fischauge"));
    einstellungen.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("8"));
    // The active profile carries a non-default lens and focal length, so copying into the new
    // profile can be seen.
    auto& w = f.starte({f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(320, 240))}, einstellungen);
    f.laeufer.vergiss();

    // Clicking neu adds a second profile, makes it active and selects it in the drop-down.
    QTest::mouseClick(steuer<QToolButton>(w, "neu"), Qt::LeftButton);
    QCOMPARE(w.iniDaten().zeile(Ini::AnzahlProfile), QStringLiteral("2"));
    QCOMPARE(w.iniDaten().zeile(Ini::AktivesProfil), QStringLiteral("1"));
    QCOMPARE(w.iniDaten().anzahl(), 64);
    QCOMPARE(eintraege(steuer<QComboBox>(w, "ProfileCombobox")),
             (QStringList{QStringLiteral("Profil 1"), QStringLiteral("Profil 2")}));
    QCOMPARE(steuer<QComboBox>(w, "ProfileCombobox")->currentIndex(), 1);
    QCOMPARE(steuer<QLineEdit>(w, "ProfilnameEdit")->text(), QStringLiteral("Profil 2"));
    // The new profile copies the lens and focal length of the profile that was active.
    QCOMPARE(steuer<QComboBox>(w, "ObjektivCombobox")->currentText(), QStringLiteral("zirkuläres Fischauge"));
    QCOMPARE(steuer<QLineEdit>(w, "BrennweiteEdit")->text(), QStringLiteral("8"));
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Brennweite), QStringLiteral("8"));
    // The new profile remaps with the built-in remapper, the preview included.
    QCOMPARE(steuer<QLineEdit>(w, "PfadZuNona")->text(), Ini::Eingebaut);
    // The built-in remapper is used instead of nona, so nona does not run for the new profile's
    // preview.
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 0);
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QCOMPARE(f.dialoge.meldungen, QStringList());
}

void ProfilanzeigeTest::loeschen_data()
{
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("aktiv");
    QTest::addColumn<QStringList>("danach");
    QTest::addColumn<int>("auswahl");
    // Deleting the first of three leaves Profil 2 and 3 with index 0 selected. Deleting the last
    // selects the new last index 1.
    QTest::newRow("das erste") << 3 << 0 << QStringList{"Profil 2", "Profil 3"} << 0;
    QTest::newRow("das mittlere") << 3 << 1 << QStringList{"Profil 1", "Profil 3"} << 1;
    QTest::newRow("das letzte") << 3 << 2 << QStringList{"Profil 1", "Profil 2"} << 1;
    // A single profile is never deleted, and no question is asked.
    QTest::newRow("das einzige bleibt") << 1 << 0 << QStringList{"Profil 1"} << 0;
    // "Nein" on the question: nothing changes
    QTest::newRow("nicht bestätigt") << 3 << 1 << QStringList{"Profil 1", "Profil 2", "Profil 3"} << 1;
}

void ProfilanzeigeTest::loeschen()
{
    QFETCH(int, anzahl);
    QFETCH(int, aktiv);
    QFETCH(QStringList, danach);
    QFETCH(int, auswahl);
    VorschauFenster f;
    IniDaten einstellungen = mitProfilen(anzahl);
    // Each profile gets its own squeeze, so the display shows which one is active.
    for (int p = 0; p < anzahl; ++p)
        einstellungen.setzeZeile(Ini::KopfZeilen + Ini::BlockZeilen * p + Ini::Profil::Stauchung,
                                 QString::number(10 * (p + 1)));
    einstellungen.setzeZeile(Ini::AktivesProfil, QString::number(aktiv));
    auto& w = f.starte({}, einstellungen);

    // Deleting asks, naming the profile (not for the last one, which stays anyway).
    const bool bestaetigt = danach.size() < anzahl;
    // The answer is queued before the click, because the question is answered from this queue
    // while the click is handled.
    f.dialoge.antworten.enqueue(bestaetigt);
    QTest::mouseClick(steuer<QToolButton>(w, "Loeschen"), Qt::LeftButton);
    if (anzahl > 1)
        QCOMPARE(f.dialoge.fragen, QStringList{QStringLiteral("Profil löschen?|Soll das Profil „Profil %1“ gelöscht "
                                                             "werden? Das lässt sich nicht rückgängig machen.")
                                                  .arg(aktiv + 1)});
    else
        QVERIFY(f.dialoge.fragen.isEmpty());
    QCOMPARE(eintraege(steuer<QComboBox>(w, "ProfileCombobox")), danach);
    QCOMPARE(steuer<QComboBox>(w, "ProfileCombobox")->currentIndex(), auswahl);
    QCOMPARE(w.iniDaten().zeile(Ini::AnzahlProfile), QString::number(danach.size()));
    QCOMPARE(w.iniDaten().zeile(Ini::AktivesProfil), QString::number(auswahl));
    // The settings shrink to the header plus one block per remaining profile.
    QCOMPARE(w.iniDaten().anzahl(), Ini::KopfZeilen + Ini::BlockZeilen * int(danach.size()));
    QCOMPARE(steuer<QLineEdit>(w, "ProfilnameEdit")->text(), danach.at(auswahl));
    // The number after the space in the shown name gives the expected squeeze, e.g. "Profil 3" → 3
    // → slider 30.
    const int nummer = danach.at(auswahl).section(QLatin1Char(' '), 1).toInt();
    QCOMPARE(steuer<QSlider>(w, "StauchungTrackBar")->value(), 10 * nummer);
    QCOMPARE(f.dialoge.meldungen, QStringList());
}

void ProfilanzeigeTest::loeschenUndNeu()
{
    VorschauFenster f;
    auto& w = f.starte({}, mitProfilen(2));
    f.dialoge.antworten.enqueue(true);
    // Deletes Profil 1 after a yes, leaving only Profil 2.
    QTest::mouseClick(steuer<QToolButton>(w, "Loeschen"), Qt::LeftButton);
    // The new profile is named Profil 3, because Profil 2 is still taken, and it becomes the
    // selected second entry.
    QTest::mouseClick(steuer<QToolButton>(w, "neu"), Qt::LeftButton);
    QCOMPARE(eintraege(steuer<QComboBox>(w, "ProfileCombobox")),
             (QStringList{QStringLiteral("Profil 2"), QStringLiteral("Profil 3")}));
    QCOMPARE(steuer<QComboBox>(w, "ProfileCombobox")->currentIndex(), 1);
}

// A name another profile bears is not taken while typing (the field shows it red) and is refused in words when
// the typing ends; the profile keeps its name, and the saved settings hold two names.
void ProfilanzeigeTest::umbenennenAufVergebenenNamen()
{
    VorschauFenster f;
    auto& w = f.starte({}, mitProfilen(2));
    auto* name = steuer<QLineEdit>(w, "ProfilnameEdit");
    name->setFocus();
    // Everything is selected, so the first typed character replaces the whole name.
    name->selectAll();
    // Each keystroke renames the profile at once. All intermediate names are accepted until the
    // final "2" makes "Profil 2", which the second profile bears.
    QTest::keyClicks(name, QStringLiteral("Profil 2"));
    // the names on the way were the profile's for a moment; the last one is not
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Name), QStringLiteral("Profil "));
    QCOMPARE(eintraege(steuer<QComboBox>(w, "ProfileCombobox")),
             (QStringList{QStringLiteral("Profil "), QStringLiteral("Profil 2")}));
    QCOMPARE(name->palette().color(QPalette::Base), QColor(Qt::red));
    // Return ends the editing. The taken name is refused with a message, and the profile goes back
    // to its name from before the edit.
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Name), QStringLiteral("Profil 1"));
    QCOMPARE(eintraege(steuer<QComboBox>(w, "ProfileCombobox")),
             (QStringList{QStringLiteral("Profil 1"), QStringLiteral("Profil 2")}));
    QCOMPARE(f.dialoge.meldungen, QStringList{QStringLiteral("Den Namen „Profil 2“ trägt schon ein anderes Profil; jedes "
                                                            "Profil braucht einen eigenen Namen. Das Profil heißt weiter "
                                                            "„Profil 1“.")});
    QCOMPARE(name->text(), QStringLiteral("Profil 1"));
    QVERIFY(name->palette().color(QPalette::Base) != QColor(Qt::red));
    // one more letter makes a name of its own
    QTest::keyClicks(name, QStringLiteral("b"));
    QCOMPARE(ProfilNamen(w.iniDaten()), (QStringList{QStringLiteral("Profil 1b"), QStringLiteral("Profil 2")}));
}

// Two profiles of one name in a file edited by hand: named once when the window shows.
void ProfilanzeigeTest::doppelteNamenBeimStart()
{
    VorschauFenster f;
    IniDaten einstellungen = mitProfilen(2);
    // Gives the second profile the first one's name, as a hand-edited file could.
    einstellungen.setzeZeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Name, QStringLiteral("Profil 1"));
    auto& w = f.starte({}, einstellungen);
    // The duplicate check reacts to the window being shown. QTRY_COMPARE spins the event loop
    // until the single message arrives.
    w.show();
    QTRY_COMPARE(f.dialoge.meldungen.size(), 1);
    // The message names the duplicated profile and both positions, counted from 1.
    QVERIFY2(f.dialoge.meldungen.first().startsWith(QStringLiteral("Das Profil „Profil 1“ gibt es in ")) &&
                 f.dialoge.meldungen.first().contains(QStringLiteral(" zweimal (Profile 1 und 2): ")),
             qPrintable(f.dialoge.meldungen.first()));
}

void ProfilanzeigeTest::umbenennenBeiJedemTastendruck()
{
    VorschauFenster f;
    auto& w = f.starte({}, mitProfilen(2));
    waehle(steuer<QComboBox>(w, "ProfileCombobox"), 1);
    steuer<QLineEdit>(w, "ProfilnameEdit")->setFocus();
    steuer<QLineEdit>(w, "ProfilnameEdit")->selectAll();
    // Deleting the whole selection leaves an empty name, which is stored at once and shown as an
    // empty drop-down entry.
    QTest::keyClick(steuer<QLineEdit>(w, "ProfilnameEdit"), Qt::Key_Delete);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Name), QString());
    QCOMPARE(steuer<QComboBox>(w, "ProfileCombobox")->itemText(1), QString());
    QStringList schritte;
    // One key per character. After each key the stored name and drop-down entry 1 are recorded, so
    // each step shows both were updated.
    for (const QChar c : QStringLiteral("Ü8")) {
        QTest::keyClicks(steuer<QLineEdit>(w, "ProfilnameEdit"), QString(c));
        schritte.append(w.iniDaten().profilWert(Ini::Profil::Name) + QLatin1Char('|')
                        + steuer<QComboBox>(w, "ProfileCombobox")->itemText(1));
    }
    QCOMPARE(schritte, (QStringList{QStringLiteral("Ü|Ü"), QStringLiteral("Ü8|Ü8")}));
    QCOMPARE(steuer<QComboBox>(w, "ProfileCombobox")->itemText(0), QStringLiteral("Profil 1"));
    // Renaming the second profile leaves the first profile's name line untouched.
    QCOMPARE(w.iniDaten().zeile(Ini::KopfZeilen + Ini::Profil::Name), QStringLiteral("Profil 1"));
}

void ProfilanzeigeTest::profilwechselOhneVorschauImDirektlauf_data()
{
    QTest::addColumn<QString>("startdialog");
    QTest::addColumn<bool>("vorschau");
    // An empty line turns the start dialog off.
    QTest::newRow("Startdialog aus") << QString() << false;
    QTest::newRow("Startdialog an") << QStringLiteral("x") << true;
}

void ProfilanzeigeTest::profilwechselOhneVorschauImDirektlauf()
{
    QFETCH(QString, startdialog);
    QFETCH(bool, vorschau);
    VorschauFenster f;
    IniDaten einstellungen = mitProfilen(2);
    einstellungen.setzeZeile(Ini::Startdialog, startdialog);
    // Not shown: with the start dialog off, showing the window would start the batch at once.
    auto& w = f.starte({f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(320, 240))}, einstellungen, false);
    // A preview file is made at start only when the start dialog is on.
    QCOMPARE(QFile::exists(f.vorschauDatei()), vorschau);
    waehle(steuer<QComboBox>(w, "ProfileCombobox"), 1);
    QCOMPARE(w.iniDaten().zeile(Ini::AktivesProfil), QStringLiteral("1"));
    // The switch runs nona only in the run that made a preview; with the start dialog off, nothing
    // is remapped.
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), vorschau ? 1 : 0);
}

QTEST_MAIN(ProfilanzeigeTest)
#include "profilanzeige_test.moc"
