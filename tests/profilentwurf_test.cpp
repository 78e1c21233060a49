// The settings the main window edits, without the window: each typed change writes exactly the line the window
// has always written for it (the same call on the lines themselves is the reference) and says whether it changed
// anything; the values beside the lines follow the active profile; and what is loaded is saved byte for byte.
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Profil.h"
#include "app/Profile.h"
#include "app/Profilentwurf.h"
#include "app/Profilzusatz.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using Aenderung = std::function<bool(Profilentwurf&)>;
using Zeilenaenderung = std::function<void(IniDaten&)>;

// Two profiles that differ in every value, the first active. The first keeps its focal length as a hand-edited
// file may hold it ("7.5"), which a change elsewhere must leave alone.
QStringList zweiProfile()
{
    // Starts from the default file contents with fixed paths for nona and ExifTool, then sets
    // fields of the first profile block through setzeProfilText, the same call the tests below use
    // as the reference for every change.
    QStringList z = Ini::standardInhalt(QStringLiteral("/opt/hugin/bin/nona"), QStringLiteral("/usr/bin/exiftool"));
    IniDaten d(z);
    setzeProfilText(d, Profilfeld::Name, QStringLiteral("Reise Ä"));
    setzeProfilText(d, Profilfeld::Brennweite, QStringLiteral("7.5"));
    setzeProfilText(d, Profilfeld::Sensor, QStringLiteral("2"));
    setzeProfilText(d, Profilfeld::Groessenmodus, QStringLiteral("maximal"));
    z = d.zeilen();
    // zweites is everything after the header. Header plus that block form a second IniDaten, so
    // the second profile starts as a copy of the first before each field below overwrites it.
    QStringList zweites = z.mid(Ini::KopfZeilen);
    IniDaten b(QStringList(z.mid(0, Ini::KopfZeilen)) + zweites);
    setzeProfilText(b, Profilfeld::Name, QStringLiteral("Drohne"));
    setzeProfilText(b, Profilfeld::NonaPfad, Ini::Eingebaut);
    setzeProfilText(b, Profilfeld::Objektiv, QStringLiteral("equisolides Fischauge"));
    setzeProfilText(b, Profilfeld::Brennweite, QStringLiteral("8"));
    setzeProfilText(b, Profilfeld::Projektion, QStringLiteral("rectilinear"));
    setzeProfilText(b, Profilfeld::Groessenmodus, QStringLiteral("wie Eingangsgröße"));
    setzeProfilText(b, Profilfeld::Stauchung, QStringLiteral("120"));
    setzeProfilText(b, Profilfeld::Sensor, QStringLiteral("3"));
    // Only b's lines after the header are appended, so the header stays z's own. The count line is
    // then set to "2" to match the two blocks now in the list.
    z += b.zeilen().mid(Ini::KopfZeilen);
    z[Ini::AnzahlProfile] = QStringLiteral("2");
    return z;
}

// Builds a Profilzusatz field by field, so a table row can give projection, field of view, circle
// placings and sensor source in one expression.
Profilzusatz zusatz(Linsenart art, double winkel, std::vector<Kreisvorgabe> kreise, Sensorangabe sensor)
{
    Profilzusatz z;
    z.kreisprojektion = art;
    z.kreisBildwinkel = winkel;
    z.kreise = std::move(kreise);
    z.sensorangabe = sensor;
    return z;
}

// One circle placing for a photo of breite × hoehe pixels, with the circle's x, y and r in the
// order Bildkreis takes them.
Kreisvorgabe kreis(int breite, int hoehe, double x, double y, double r) { return {breite, hoehe, Bildkreis{x, y, r}}; }

// Reads a file whole. A file that cannot be opened yields the marker "(fehlt)", which the rows of
// ausgabevorgabe use to expect that no file exists at all.
QByteArray inhalt(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
}

// Replaces the file's contents with the given bytes. If the open fails, QVERIFY records the
// failure and returns from this helper only, so the calling test carries on.
void schreibe(const QString& pfad, const QByteArray& bytes)
{
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace
// Registers the callable and struct types with Qt's meta-type system, so QTest::addColumn and
// QFETCH can carry them through the data tables.
Q_DECLARE_METATYPE(Aenderung)
Q_DECLARE_METATYPE(Zeilenaenderung)
Q_DECLARE_METATYPE(Profilzusatz)

class ProfilentwurfTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;
    // m_ordner lives as long as the test object. Each test or row works in a subfolder named after
    // itself, so files written by different rows never meet.
    QString pfad(const QString& name) const { return m_ordner.filePath(name); }

    // A Profilentwurf loaded from `zeilen` written as a file of its own.
    Profilentwurf geladen(const QStringList& zeilen, const QString& name)
    {
        // The subfolder is named after the row and is created before the save writes into it, so
        // each row loads a file of its own.
        const QString ini = pfad(name + QStringLiteral("/vorlan.ini"));
        QDir().mkpath(pfad(name));
        IniDaten(zeilen).speichereInDatei(ini);
        Profilentwurf e;
        const Profilentwurf::Ladung ladung = e.lade(ini);
        // A load warning is only printed and does not fail the test, so a row still runs its
        // checks on whatever was loaded.
        if (!ladung.warnung.isEmpty())
            qWarning("%s", qPrintable(ladung.warnung));
        return e;
    }

private slots:
    void aenderungSchreibtDieZeile_data()
    {
        QTest::addColumn<Aenderung>("aendern");
        QTest::addColumn<Zeilenaenderung>("bisher"); // what the window did on the lines for it

        // Most rows compare with a single setzeProfilText on the active profile's field. The text
        // is given as UTF-8, so umlauts reach the line as written.
        auto profil = [](Profilfeld feld, const char* text) {
            return Zeilenaenderung([feld, text](IniDaten& d) { setzeProfilText(d, feld, QString::fromUtf8(text)); });
        };
        QTest::newRow("Objektiv") << Aenderung([](Profilentwurf& e) { return e.setzeObjektiv(Objektivtyp::Zirkulaer); })
                                  << profil(Profilfeld::Objektiv, "zirkuläres Fischauge");
        // The typed text is written exactly as it stands, "10.50" with its trailing zero and
        // decimal point. The numeric setter below writes "8,25" with a decimal comma instead.
        QTest::newRow("Brennweite wie getippt")
            << Aenderung([](Profilentwurf& e) { return e.setzeBrennweiteText(QStringLiteral("10.50")); })
            << profil(Profilfeld::Brennweite, "10.50");
        QTest::newRow("Brennweite als Zahl") << Aenderung([](Profilentwurf& e) { return e.setzeBrennweite(8.25); })
                                             << profil(Profilfeld::Brennweite, "8,25");
        // the wheel's step to the stored number writes the settings form, as it always did
        QTest::newRow("Brennweite als Zahl, gleicher Wert")
            << Aenderung([](Profilentwurf& e) { return e.setzeBrennweite(7.5); }) << profil(Profilfeld::Brennweite, "7,5");
        // The first profile holds sensor "2", so choosing Vollformat writes "3" and is a real
        // change.
        QTest::newRow("Sensor") << Aenderung([](Profilentwurf& e) { return e.setzeSensor(Sensorgroesse::Vollformat); })
                                << profil(Profilfeld::Sensor, "3");
        QTest::newRow("Projektion")
            << Aenderung([](Profilentwurf& e) { return e.setzeProjektion(Projektion::HorizontBegradigen); })
            << profil(Profilfeld::Projektion, "Horizont begradigen");
        // Choosing rectilinear writes two lines: the projection, and the size mode, which moves
        // from the first profile's "maximal" to "wie Eingangsgröße". Both edits sit in one
        // reference call, so the expected lines hold both.
        QTest::newRow("rektilinear nimmt die Eingangsgröße")
            << Aenderung([](Profilentwurf& e) { return e.setzeProjektion(Projektion::Rektilinear); })
            << Zeilenaenderung([](IniDaten& d) {
                   setzeProfilText(d, Profilfeld::Projektion, QStringLiteral("rectilinear"));
                   setzeProfilText(d, Profilfeld::Groessenmodus, QStringLiteral("wie Eingangsgröße"));
               });
        QTest::newRow("Ausgabegröße")
            << Aenderung([](Profilentwurf& e) { return e.setzeGroessenmodus(Groessenmodus::Benutzerdefiniert); })
            << profil(Profilfeld::Groessenmodus, "benutzerdefiniert");
        // A Stauchung of 0 is written as the line "0"; the row's own check proves that the loaded
        // profile held another value.
        QTest::newRow("Stauchung") << Aenderung([](Profilentwurf& e) { return e.setzeStauchung(0); })
                                   << profil(Profilfeld::Stauchung, "0");
        QTest::newRow("Seitenverhältnis") << Aenderung([](Profilentwurf& e) { return e.setzeSeitenverhaeltnis(150); })
                                          << profil(Profilfeld::Seitenverhaeltnis, "150");
        // The built-in remapper and a missing ExifTool are stored in the path lines as the marker
        // texts "<eingebaut>" and "<keiner>".
        QTest::newRow("eingebauter Remapper")
            << Aenderung([](Profilentwurf& e) { return e.setzeRemapper(Remapperwahl::eingebaut()); })
            << profil(Profilfeld::NonaPfad, "<eingebaut>");
        QTest::newRow("anderes nona")
            << Aenderung([](Profilentwurf& e) { return e.setzeRemapper(Remapperwahl::nona(QStringLiteral("/usr/bin/nona"))); })
            << profil(Profilfeld::NonaPfad, "/usr/bin/nona");
        QTest::newRow("ohne ExifTool") << Aenderung([](Profilentwurf& e) { return e.setzeExiftool(std::nullopt); })
                                       << profil(Profilfeld::ExiftoolPfad, "<keiner>");
        QTest::newRow("Name") << Aenderung([](Profilentwurf& e) { return e.benenneProfil(QStringLiteral("Größe ß")); })
                              << profil(Profilfeld::Name, "Größe ß");
        // Choosing another profile is compared with WaehleProfil applied to the lines, whatever
        // lines that call rewrites.
        QTest::newRow("Profilwahl") << Aenderung([](Profilentwurf& e) { return e.waehleProfil(1); })
                                    << Zeilenaenderung([](IniDaten& d) { WaehleProfil(d, 1); });
        // the suggestion's way: unchanged values keep their texts ("7.5"), the name stays
        QTest::newRow("ganzes Profil")
            << Aenderung([](Profilentwurf& e) {
                   // Starts from the current profile, so only the lens type and the name differ.
                   // The reference edits the Objektiv line alone, so a name passed in this way
                   // reaches no line.
                   Profil p = e.profil();
                   p.objektiv = Objektivtyp::Thoby;
                   p.name = QStringLiteral("anders");
                   return e.uebernimmProfil(p);
               })
            << profil(Profilfeld::Objektiv, "Thoby-Fischauge");
        // Header values go through setzeKopfFlag and setzeKopfText, the header counterparts of the
        // profile calls.
        QTest::newRow("Startdialog") << Aenderung([](Profilentwurf& e) { return e.setzeStartdialog(false); })
                                     << Zeilenaenderung([](IniDaten& d) { setzeKopfFlag(d, Kopffeld::Startdialog, false); });
        QTest::newRow("Vorschau") << Aenderung([](Profilentwurf& e) { return e.setzeBerechneVorschau(false); })
                                  << Zeilenaenderung([](IniDaten& d) { setzeKopfFlag(d, Kopffeld::BerechneVorschau, false); });
        QTest::newRow("Ausgabename")
            << Aenderung([](Profilentwurf& e) { return e.setzeAusgabename(Ausgabenamensart::OriginalUeberschreiben); })
            << Zeilenaenderung([](IniDaten& d) {
                   setzeKopfText(d, Kopffeld::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
               });
        // The window position takes two header lines, and the negative x is kept with its sign as
        // "-8".
        QTest::newRow("Fensterplatz") << Aenderung([](Profilentwurf& e) { return e.setzeFensterplatz(QPoint(-8, 12)); })
                                      << Zeilenaenderung([](IniDaten& d) {
                                             setzeKopfText(d, Kopffeld::FensterLinks, QStringLiteral("-8"));
                                             setzeKopfText(d, Kopffeld::FensterOben, QStringLiteral("12"));
                                         });
    }
    void aenderungSchreibtDieZeile()
    {
        QFETCH(Aenderung, aendern);
        QFETCH(Zeilenaenderung, bisher);
        // Each row loads its own file, named by the data tag, so a change saved by one row cannot
        // leak into the next.
        Profilentwurf e = geladen(zweiProfile(), QString::fromUtf8(QTest::currentDataTag()));
        // The expected lines are the loaded lines, copied, with the reference edit applied to the
        // copy.
        IniDaten erwartet = e.daten();
        bisher(erwartet);
        // Guards the table itself: a reference that edits nothing would make the row prove nothing
        // about what the change writes.
        QVERIFY(erwartet.zeilen() != e.daten().zeilen()); // the row changes something

        // The first call must report a change and leave exactly the reference lines, no more and
        // no fewer edits.
        QVERIFY(aendern(e));
        QCOMPARE(e.daten().zeilen(), erwartet.zeilen());
        // The same change again changes nothing, and says so.
        QVERIFY(!aendern(e));
        QCOMPARE(e.daten().zeilen(), erwartet.zeilen());
        // Saved as those lines are.
        const QString ziel = pfad(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral("/gespeichert.ini"));
        e.speichereEinstellungen(ziel);
        QCOMPARE(inhalt(ziel), erwartet.alsBytes());
    }

    void zusatzAenderung_data()
    {
        // Each row sets the active profile's extra values to vorher, applies one change, and names
        // whether that change reports a change and which extra values result.
        QTest::addColumn<Profilzusatz>("vorher");
        QTest::addColumn<Aenderung>("aendern");
        QTest::addColumn<bool>("aendert");
        QTest::addColumn<Profilzusatz>("erwartet");
        // A default-built Profilzusatz. The rows show that it is equidistant at 180 degrees, with
        // no circles and the default sensor part.
        const Profilzusatz standard;
        const std::vector<Kreisvorgabe> zwei = {kreis(640, 480, 320, 240, 230), kreis(300, 200, 150, 100, 80)};
        // mitSensor keeps those defaults and varies only the sensor part.
        auto mitSensor = [](Sensorangabe s) { return zusatz(Linsenart::Aequidistant, 180, {}, s); };

        QTest::newRow("Kreisprojektion")
            << standard << Aenderung([](Profilentwurf& e) { return e.setzeKreisprojektion(Linsenart::Aequisolid); }) << true
            << zusatz(Linsenart::Aequisolid, 180, {}, {});
        // a projection that cannot draw the field of view takes its widest
        QTest::newRow("orthografisch kürzt den Bildwinkel")
            << zusatz(Linsenart::Aequidistant, 220, {}, {})
            << Aenderung([](Profilentwurf& e) { return e.setzeKreisprojektion(Linsenart::Orthografisch); }) << true
            << zusatz(Linsenart::Orthografisch, 180, {}, {});
        // Thoby's widest is 252 degrees, so 300 is cut to it, just as orthographic cuts 220 to 180
        // in the row above.
        QTest::newRow("Thoby kürzt den Bildwinkel")
            << zusatz(Linsenart::Aequidistant, 300, {}, {})
            << Aenderung([](Profilentwurf& e) { return e.setzeKreisprojektion(Linsenart::Thoby); }) << true
            << zusatz(Linsenart::Thoby, 252, {}, {});
        QTest::newRow("Bildwinkel") << standard
                                    << Aenderung([](Profilentwurf& e) { return e.setzeKreisBildwinkel(190.5); }) << true
                                    << zusatz(Linsenart::Aequidistant, 190.5, {}, {});
        // a placing for a size replaces the one before and counts first
        QTest::newRow("Kreis einer Fotogröße")
            << zusatz(Linsenart::Aequidistant, 180, zwei, {})
            << Aenderung([](Profilentwurf& e) { return e.setzeKreis(kreis(300, 200, 151, 99, 85)); }) << true
            << zusatz(Linsenart::Aequidistant, 180, {kreis(300, 200, 151, 99, 85), kreis(640, 480, 320, 240, 230)}, {});
        // Forgetting removes the placing whose size is exactly 300 × 200. In the next row, 200 ×
        // 300 matches no placing, so nothing changes and false comes back.
        QTest::newRow("Kreis vergessen")
            << zusatz(Linsenart::Aequidistant, 180, zwei, {})
            << Aenderung([](Profilentwurf& e) { return e.vergissKreis(QSize(300, 200)); }) << true
            << zusatz(Linsenart::Aequidistant, 180, {kreis(640, 480, 320, 240, 230)}, {});
        QTest::newRow("Kreis einer anderen Größe vergessen")
            << zusatz(Linsenart::Aequidistant, 180, zwei, {})
            << Aenderung([](Profilentwurf& e) { return e.vergissKreis(QSize(200, 300)); }) << false
            << zusatz(Linsenart::Aequidistant, 180, zwei, {});
        // a new source starts from the table's sensor of the profile (APS-C Nikon, 23,5 × 15,7 mm)
        QTest::newRow("Cropfaktor aus der Tabelle")
            << standard << Aenderung([](Profilentwurf& e) { return e.waehleSensorquelle(Sensorquelle::Cropfaktor); })
            << true << mitSensor({Sensorquelle::Cropfaktor, 1.53, 0, 0});
        // The sides come from the same table entry as the crop factor above, 23.5 × 15.7 mm. The
        // number the chosen source does not use stays 0.
        QTest::newRow("Seiten aus der Tabelle")
            << standard << Aenderung([](Profilentwurf& e) { return e.waehleSensorquelle(Sensorquelle::Seiten); }) << true
            << mitSensor({Sensorquelle::Seiten, 0, 23.5, 15.7});
        // Choosing the source that is already set keeps its typed value and reports no change.
        QTest::newRow("Cropfaktor bleibt") << mitSensor({Sensorquelle::Cropfaktor, 5.6, 0, 0})
                                           << Aenderung([](Profilentwurf& e) {
                                                  return e.waehleSensorquelle(Sensorquelle::Cropfaktor);
                                              })
                                           << false << mitSensor({Sensorquelle::Cropfaktor, 5.6, 0, 0});
        QTest::newRow("aus dem Foto vergisst die Seiten")
            << mitSensor({Sensorquelle::Seiten, 0, 6.17, 4.55})
            << Aenderung([](Profilentwurf& e) { return e.waehleSensorquelle(Sensorquelle::AusFoto); }) << true
            << mitSensor({Sensorquelle::AusFoto, 0, 0, 0});
        // Switching back to the table clears every sensor number and leaves the default sensor
        // part.
        QTest::newRow("Tabelle vergisst alles") << mitSensor({Sensorquelle::Cropfaktor, 5.6, 0, 0})
                                                << Aenderung([](Profilentwurf& e) {
                                                       return e.waehleSensorquelle(Sensorquelle::Tabelle);
                                                   })
                                                << true << standard;
        QTest::newRow("Cropfaktor getippt")
            << mitSensor({Sensorquelle::Cropfaktor, 2, 0, 0})
            << Aenderung([](Profilentwurf& e) { return e.setzeCropfaktor(5.6); }) << true
            << mitSensor({Sensorquelle::Cropfaktor, 5.6, 0, 0});
        QTest::newRow("Seiten getippt") << mitSensor({Sensorquelle::Seiten, 0, 10, 5})
                                        << Aenderung([](Profilentwurf& e) { return e.setzeSensorseiten(6.17, 4.55); })
                                        << true << mitSensor({Sensorquelle::Seiten, 0, 6.17, 4.55});
    }
    void zusatzAenderung()
    {
        QFETCH(Profilzusatz, vorher);
        QFETCH(Aenderung, aendern);
        QFETCH(bool, aendert);
        QFETCH(Profilzusatz, erwartet);
        Profilentwurf e = geladen(zweiProfile(), QString::fromUtf8(QTest::currentDataTag()));
        Profil anfang = e.profil();
        // WendeAn applies the entry stored under the profile's own name, so the profile carries
        // vorher. uebernimmProfil then makes that the draft's state before the change runs.
        WendeAn(Profilzusaetze{{anfang.name, vorher}}, anfang);
        e.uebernimmProfil(anfang);
        // The lines after vorher is set become the reference: no change to the extra values may
        // touch them.
        const QStringList zeilen = e.daten().zeilen();

        // The second call must report no change whatever the first did, so every setter here is
        // checked for repeating without effect.
        QCOMPARE(aendern(e), aendert);
        QCOMPARE(e.zusatz(), erwartet);
        QVERIFY(!aendern(e));
        QCOMPARE(e.zusatz(), erwartet);
        // Nothing of it goes into the settings lines; it is kept under the profile's name, and the profile
        // has it.
        QCOMPARE(e.daten().zeilen(), zeilen);
        // An empty zusatz is not kept in the map, so the entry exists exactly when the expected
        // value is not leer. "Tabelle vergisst alles" therefore ends with no entry.
        const auto eintrag = e.zusaetze().find(QStringLiteral("Reise Ä"));
        QCOMPARE(eintrag != e.zusaetze().end(), !erwartet.leer());
        if (!erwartet.leer())
            QCOMPARE(eintrag->second, erwartet);
        // The Profil view must carry the same values, so what is read through the profile agrees
        // with zusatz().
        const Profil p = e.profil();
        QCOMPARE(p.kreisprojektion, erwartet.kreisprojektion);
        QCOMPARE(p.kreisBildwinkel, erwartet.kreisBildwinkel);
        QVERIFY(p.kreise == erwartet.kreise);
        QVERIFY(p.sensorangabe == erwartet.sensorangabe);
    }

    // Switching the profile brings its own values, those beside the lines included; choosing the active one
    // again changes nothing.
    void profilwechsel()
    {
        // Each profile gets distinct extras: the first a stereographic 183 degrees with one
        // circle, the second a sensor given by its sides.
        const Profilzusatz reise = zusatz(Linsenart::Stereografisch, 183, {kreis(300, 200, 150, 100, 80)}, {});
        const Profilzusatz drohne = zusatz(Linsenart::Aequidistant, 180, {}, {Sensorquelle::Seiten, 0, 6.17, 4.55});
        QDir().mkpath(pfad(QStringLiteral("wechsel")));
        const QString ini = pfad(QStringLiteral("wechsel/vorlan.ini"));
        IniDaten(zweiProfile()).speichereInDatei(ini);
        // The extras go to the file at ProfilzusatzPfad(ini), keyed by profile name, before
        // loading, so lade reads both files together.
        SchreibeProfilzusaetze(ProfilzusatzPfad(ini), {{QStringLiteral("Reise Ä"), reise}, {QStringLiteral("Drohne"), drohne}});
        Profilentwurf e;
        QCOMPARE(e.lade(ini).warnung, QString());

        QCOMPARE(e.name(), QStringLiteral("Reise Ä"));
        QCOMPARE(e.zusatz(), reise);
        QCOMPARE(e.profil().kreisBildwinkel, 183.0);

        // Switching returns true and brings the second profile's lines and extras. Each value
        // checked below is one that zweiProfile set for "Drohne".
        QVERIFY(e.waehleProfil(1));
        QCOMPARE(e.aktivesProfil(), 1);
        QCOMPARE(e.zusatz(), drohne);
        const Profil p = e.profil();
        QCOMPARE(p.name, QStringLiteral("Drohne"));
        QCOMPARE(p.objektiv, Objektivtyp::Equisolid);
        QCOMPARE(p.brennweite, 8.0);
        QCOMPARE(p.projektion, Projektion::Rektilinear);
        QCOMPARE(p.stauchung, 120);
        QCOMPARE(p.sensor, Sensorgroesse::Vollformat);
        QVERIFY(p.remapper.istEingebaut());
        QVERIFY(p.sensorangabe == drohne.sensorangabe);
        QVERIFY(p.kreise.empty());
        // Choosing the active profile again returns false and leaves the extras as they are.
        QVERIFY(!e.waehleProfil(1));
        QCOMPARE(e.zusatz(), drohne);

        QVERIFY(e.waehleProfil(0));
        QCOMPARE(e.zusatz(), reise);
        // Back on the first profile, its focal length is still the hand-written "7.5" and not a
        // rewritten "7,5".
        QCOMPARE(e.brennweiteText(), QStringLiteral("7.5"));
    }

    // Typing a new name passes through other names on the way: an entry another profile holds under one of them
    // stays that profile's, and the renamed profile's values arrive under the final name.
    void umbenennenUnterwegs()
    {
        QStringList zeilen = zweiProfile();
        // Renames the second profile to "Reise Äb", a name the first profile passes through while
        // "Reise Äbc" is typed letter by letter. The index is the header, then one block, then the
        // name's place in the block.
        zeilen[Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Name] = QStringLiteral("Reise Äb");
        QDir().mkpath(pfad(QStringLiteral("umbenennen")));
        const QString ini = pfad(QStringLiteral("umbenennen/vorlan.ini"));
        IniDaten(zeilen).speichereInDatei(ini);
        const Profilzusatz reise = zusatz(Linsenart::Thoby, 183, {}, {});
        const Profilzusatz andere = zusatz(Linsenart::Aequisolid, 180, {}, {});
        // The extras file holds entries under both names, the second belonging to the renamed
        // second profile.
        SchreibeProfilzusaetze(ProfilzusatzPfad(ini), {{QStringLiteral("Reise Ä"), reise}, {QStringLiteral("Reise Äb"), andere}});
        Profilentwurf e;
        e.lade(ini);

        // The name on the way is the other profile's: not taken, the profile keeps its own until then.
        QVERIFY(!e.benenneProfil(QStringLiteral("Reise Äb")));
        // A refused name leaves the name as it was, and the extras stay under "Reise Ä" until a
        // free name is accepted.
        QCOMPARE(e.name(), QStringLiteral("Reise Ä"));
        QVERIFY(e.benenneProfil(QStringLiteral("Reise Äbc")));
        // The name list keeps profile order; only the first entry has changed.
        QCOMPARE(e.profilNamen(), (QStringList{QStringLiteral("Reise Äbc"), QStringLiteral("Reise Äb")}));
        QCOMPARE(e.zusatz(), reise);
        // The map still holds two entries: the first profile's extras moved to the new name, and
        // the other profile's stayed under "Reise Äb".
        QCOMPARE(e.zusaetze().size(), size_t(2));
        QCOMPARE(e.zusaetze().at(QStringLiteral("Reise Äbc")), reise);
        QCOMPARE(e.zusaetze().at(QStringLiteral("Reise Äb")), andere);
        // freierName adds " (2)" to a name the other profile holds, while the active profile's own
        // name comes back unchanged.
        QCOMPARE(e.freierName(QStringLiteral("Reise Äb")), QStringLiteral("Reise Äb (2)"));
        QCOMPARE(e.freierName(QStringLiteral("Reise Äbc")), QStringLiteral("Reise Äbc"));
    }

    // No two profiles of one name: a name in use is refused and both profiles keep their names and values; a
    // file that holds two of one name anyway (edited by hand) and values out of range are named on loading.
    void namenBleibenEindeutig()
    {
        const QString ini = pfad(QStringLiteral("eindeutig/vorlan.ini"));
        QDir().mkpath(pfad(QStringLiteral("eindeutig")));
        IniDaten(zweiProfile()).speichereInDatei(ini);
        const Profilzusatz reise = zusatz(Linsenart::Thoby, 183, {}, {Sensorquelle::Cropfaktor, 5.6, 0, 0});
        SchreibeProfilzusaetze(ProfilzusatzPfad(ini), {{QStringLiteral("Reise Ä"), reise}});
        Profilentwurf e;
        QCOMPARE(e.lade(ini).warnung, QString());
        // "Drohne" belongs to the second profile, so the rename is refused and returns false.
        QVERIFY(!e.benenneProfil(QStringLiteral("Drohne")));
        QCOMPARE(e.profilNamen(), (QStringList{QStringLiteral("Reise Ä"), QStringLiteral("Drohne")}));
        QCOMPARE(e.zusatz(), reise);
        // Saving both files after the refusal must keep the extras under the unchanged name, as
        // the read-back shows.
        e.speichereEinstellungen(ini);
        e.speichereZusaetze(ini);
        QCOMPARE(LeseProfilzusaetze(ProfilzusatzPfad(ini)).at(QStringLiteral("Reise Ä")), reise);

        QStringList zeilen = zweiProfile();
        // The second profile's name line now repeats the first's, and the extras file is replaced
        // by one with a crop factor of 0.
        zeilen[Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Name] = QStringLiteral("Reise Ä");
        IniDaten(zeilen).speichereInDatei(ini);
        schreibe(ProfilzusatzPfad(ini), R"({"profile": {"Reise Ä": {"sensor": {"quelle": "cropfaktor", "cropfaktor": 0}}}})");
        // The same draft loads the new file, and the single warning must name both problems.
        const QString warnung = e.lade(ini).warnung;
        QVERIFY2(warnung.contains(QStringLiteral("Das Profil „Reise Ä“ gibt es in %1 zweimal (Profile 1 und 2)").arg(ini)),
                 qPrintable(warnung));
        QVERIFY2(warnung.contains(QStringLiteral("der Wert 0 für den Cropfaktor ungültig; erlaubt: 0,2 bis 20.")),
                 qPrintable(warnung));
        // The rejected value is dropped, and the sensor part falls back to its default.
        QVERIFY(e.zusatz().sensorangabe == Sensorangabe());
    }

    // What is loaded and not changed is saved as it was, byte for byte; the file of values beside the lines is
    // written only where there are some or there was one.
    void rundreise_data()
    {
        // One row without an extras file and one with it, so the round trip checks both that the
        // file is written and that it is not.
        QTest::addColumn<bool>("mitZusatz");
        QTest::newRow("ohne Werte neben den Zeilen") << false;
        QTest::newRow("mit Werten neben den Zeilen") << true;
    }
    void rundreise()
    {
        QFETCH(bool, mitZusatz);
        const QString ordner = pfad(QString::fromUtf8(QTest::currentDataTag()));
        QDir().mkpath(ordner + QStringLiteral("/von"));
        QDir().mkpath(ordner + QStringLiteral("/nach"));
        const QString ini = ordner + QStringLiteral("/von/vorlan.ini");
        QStringList zeilen = zweiProfile();
        // The window position lines are set, so the round trip also covers header values that the
        // window writes.
        zeilen[Ini::FensterLinks] = QStringLiteral("-8");
        zeilen[Ini::FensterOben] = QStringLiteral("12");
        // bytes is what IniDaten produces for these lines. The file is written from it directly,
        // so the check after saving compares exact bytes.
        const QByteArray bytes = IniDaten(zeilen).alsBytes();
        schreibe(ini, bytes);
        const Profilzusaetze zusaetze = {
            {QStringLiteral("Drohne"), zusatz(Linsenart::Thoby, 183.5, {kreis(300, 200, 150.5, 99.25, 80.75)},
                                              {Sensorquelle::Cropfaktor, 5.6, 0, 0})}};
        if (mitZusatz)
            SchreibeProfilzusaetze(ProfilzusatzPfad(ini), zusaetze);

        Profilentwurf e;
        // Loading gives no warning and reads the position as (-8, 12).
        QCOMPARE(e.lade(ini).warnung, QString());
        QCOMPARE(e.fensterplatz(), std::optional<QPoint>(QPoint(-8, 12)));
        // Saving goes to another folder, so whether an extras file appears there depends only on
        // what was loaded.
        const QString ziel = ordner + QStringLiteral("/nach/vorlan.ini");
        e.speichereEinstellungen(ziel);
        e.speichereZusaetze(ziel);
        QCOMPARE(inhalt(ziel), bytes);
        // An extras file appears beside the target only when one was read.
        QCOMPARE(QFile::exists(ProfilzusatzPfad(ziel)), mitZusatz);

        // A fresh draft loaded from the saved copy must see the same lines and the same extras.
        Profilentwurf wieder;
        wieder.lade(ziel);
        QCOMPARE(wieder.daten().zeilen(), zeilen);
        QCOMPARE(wieder.zusaetze(), mitZusatz ? zusaetze : Profilzusaetze());
        // "Drohne" is profile 1, so choosing it brings its extras, or the default ones where none
        // were saved.
        QVERIFY(wieder.waehleProfil(1));
        QCOMPARE(wieder.zusatz(), mitZusatz ? zusaetze.at(QStringLiteral("Drohne")) : Profilzusatz());
    }
    // Where results go, beside the lines: a missing file stays missing until something is chosen, an unreadable
    // one is named and never overwritten, and what is chosen reaches the batch's settings and the file.
    void ausgabevorgabe_data()
    {
        QTest::addColumn<QByteArray>("datei"); // empty: none
        QTest::addColumn<bool>("aendern");
        QTest::addColumn<QByteArray>("nachher"); // "(fehlt)": no file
        QTest::addColumn<QString>("warnung");
        // No file and nothing chosen: saving must not create a file.
        QTest::newRow("keine Datei, nichts gewählt") << QByteArray() << false << QByteArray("(fehlt)") << "";
        // The file written for the choice has two bracketed sections, each followed by its value
        // line, with every line ended by CRLF.
        QTest::newRow("keine Datei, Ordner gewählt")
            << QByteArray() << true << QByteArray("[Ausgabeordner]\r\n/aus\r\n[Namensform]\r\nohne Leerzeichen\r\n") << "";
        // A file in the same layout whose Namensform text the loader does not take. The load
        // warning must contain that text, and the file must stay as it was, byte for byte.
        const QByteArray kaputt("[Ausgabeordner]\r\n/x\r\n[Namensform]\r\nmit Unterstrich\r\n");
        QTest::newRow("unlesbar bleibt") << kaputt << false << kaputt << "mit Unterstrich";
    }
    void ausgabevorgabe()
    {
        QFETCH(QByteArray, datei);
        QFETCH(bool, aendern);
        QFETCH(QByteArray, nachher);
        QFETCH(QString, warnung);
        // The folder name is "ausgabe-" followed by the row's tag.
        const QString ordner = pfad(QStringLiteral("ausgabe-") + QString::fromUtf8(QTest::currentDataTag()));
        QDir().mkpath(ordner);
        const QString ini = ordner + QStringLiteral("/vorlan.ini");
        IniDaten(zweiProfile()).speichereInDatei(ini);
        // An empty datei column means that no file is written before loading.
        if (!datei.isEmpty())
            schreibe(AusgabevorgabePfad(ini), datei);
        Profilentwurf e;
        const QString gewarnt = e.lade(ini).warnung;
        // An empty expected warning demands none at all; otherwise the load warning must contain
        // the given text.
        QVERIFY2(warnung.isEmpty() ? gewarnt.isEmpty() : gewarnt.contains(warnung), qPrintable(gewarnt));
        if (aendern) {
            // Setting a choice returns true and reaches einstellungen() at once, before anything
            // is saved.
            QVERIFY(e.setzeAusgabe({QStringLiteral("/aus"), true}));
            QCOMPARE(e.einstellungen().ausgabe.ordner, QStringLiteral("/aus"));
        }
        // speichereAusgabe runs in every row, so the rows check that it leaves a missing file
        // missing and an unreadable one untouched.
        e.speichereAusgabe(ini);
        QCOMPARE(inhalt(AusgabevorgabePfad(ini)), nachher);
    }
};

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(ProfilentwurfTest)
#include "profilentwurf_test.moc"
