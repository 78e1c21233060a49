// The active profile as typed values: reading, writing back without touching unchanged texts, refusing
// values a profile cannot hold, and the names a command line may use.
#include "TestUmgebung.h"

#include "app/Profil.h"

#include <QTest>

// Each private slot is one Qt Test case. A slot ending in _data fills a table, and the slot of the
// same name without _data runs once per row, reading that row's columns with QFETCH.
class ProfilwerteTest : public QObject {
    Q_OBJECT
private slots:
    void standardProfil();
    void unveraendertBleibtDerText();
    void jederWertHinUndZurueck();
    void zweitesProfilAktiv();
    void remapperwahl_data();
    void remapperwahl();
    void exiftoolwahl_data();
    void exiftoolwahl();
    void unbrauchbareWerte_data();
    void unbrauchbareWerte();
    void namen_data();
    void namen();
};

void ProfilwerteTest::standardProfil()
{
    // The default contents are built with a nona path so the remapper line holds a real path;
    // every typed field is then checked against the defaults it reads as.
    const Profil p = leseProfil(IniDaten(Ini::standardInhalt(QStringLiteral("/usr/bin/nona"))));
    QCOMPARE(p.name, QStringLiteral("Profil 1"));
    QCOMPARE(p.remapper, Remapperwahl::nona(QStringLiteral("/usr/bin/nona")));
    // An empty optional means ExifTool is switched off; the exiftoolwahl rows show that only
    // "<keiner>" reads this way.
    QCOMPARE(p.exiftool, std::nullopt);
    QCOMPARE(p.objektiv, Objektivtyp::Vollbild);
    QCOMPARE(p.brennweite, 7.5);
    QCOMPARE(p.sensor, Sensorgroesse::FourThirds);
    QCOMPARE(p.projektion, Projektion::Panini);
    QCOMPARE(p.stauchung, 100);
    QCOMPARE(p.groessenmodus, Groessenmodus::WieEingang);
    QCOMPARE(p.seitenverhaeltnis, 133);
}

void ProfilwerteTest::unveraendertBleibtDerText()
{
    // Hand-written forms that mean the same value stay as the user wrote them.
    QStringList zeilen = Ini::standardInhalt();
    // "7.50" and "0100" read as 7.5 and 100, the same values the profile already holds, so writing
    // them back must leave both texts exactly as typed.
    zeilen[Ini::KopfZeilen + Ini::Profil::Brennweite] = QStringLiteral("7.50");
    zeilen[Ini::KopfZeilen + Ini::Profil::Stauchung] = QStringLiteral("0100");
    IniDaten daten(zeilen);
    // Read and written back without any change, so the whole line list must come out identical to
    // the list it started from.
    schreibeProfil(daten, leseProfil(daten));
    QCOMPARE(daten.zeilen(), zeilen);

    Profil p = leseProfil(daten);
    p.brennweite = 8.5;
    schreibeProfil(daten, p);
    // Once the value really changes, the program writes its own form, with a decimal comma, even
    // though the line being replaced used a dot.
    QCOMPARE(daten.profilWert(Ini::Profil::Brennweite), QStringLiteral("8,5"));
    // Only the changed value is rewritten; the untouched line keeps its leading zero.
    QCOMPARE(daten.profilWert(Ini::Profil::Stauchung), QStringLiteral("0100"));
}

void ProfilwerteTest::jederWertHinUndZurueck()
{
    IniDaten daten(Ini::standardInhalt());
    // Every lens type is paired with every projection on the same IniDaten. Each pass starts from
    // what the previous pass wrote, so a write that damaged another line would show up in a later
    // pass.
    for (int o = 0; o < Ini::Objektive.size(); ++o)
        for (int pr = 0; pr < Ini::Projektionen.size(); ++pr) {
            Profil p = leseProfil(daten);
            p.objektiv = static_cast<Objektivtyp>(o);
            p.projektion = static_cast<Projektion>(pr);
            // The other fields are derived from the indices so they stay in range: size mode
            // cycles 0..2 and sensor 0..3. For o=2, pr=1 this gives size mode 0, sensor 2,
            // compression 130 and aspect 140.
            p.groessenmodus = static_cast<Groessenmodus>((o + pr) % 3);
            p.sensor = static_cast<Sensorgroesse>(o % 4);
            p.stauchung = 150 - 10 * o;
            p.seitenverhaeltnis = 100 + o * 20;
            schreibeProfil(daten, p);
            // The written text is the table entry at the enum's index, so the enum order must
            // match Ini::Objektive, Ini::Projektionen and Ini::Groessenmodi. The sensor is written
            // as its plain number.
            QCOMPARE(daten.profilWert(Ini::Profil::Objektiv), Ini::Objektive.at(o));
            QCOMPARE(daten.profilWert(Ini::Profil::Projektion), Ini::Projektionen.at(pr));
            QCOMPARE(daten.profilWert(Ini::Profil::Groessenmodus), Ini::Groessenmodi.at((o + pr) % 3));
            QCOMPARE(daten.profilWert(Ini::Profil::Sensor), QString::number(o % 4));
            const Profil zurueck = leseProfil(daten);
            QCOMPARE(zurueck.objektiv, p.objektiv);
            QCOMPARE(zurueck.projektion, p.projektion);
            QCOMPARE(zurueck.groessenmodus, p.groessenmodus);
            QCOMPARE(zurueck.sensor, p.sensor);
            QCOMPARE(zurueck.stauchung, p.stauchung);
            QCOMPARE(zurueck.seitenverhaeltnis, p.seitenverhaeltnis);
        }
    // Checked once every combination has been written: a write that appended or dropped lines
    // would change this count.
    QCOMPARE(daten.anzahl(), 43);
}

void ProfilwerteTest::zweitesProfilAktiv()
{
    QStringList zeilen = Ini::standardInhalt();
    // Everything after the header is the single default profile block; copying it gives a second
    // block with the same line offsets.
    QStringList zweites = zeilen.mid(Ini::KopfZeilen);
    zweites[Ini::Profil::Name] = QStringLiteral("Zweites");
    // Table index 4 must read back as Equisolid, as checked below.
    zweites[Ini::Profil::Objektiv] = Ini::Objektive.at(4);
    zeilen += zweites;
    zeilen[Ini::AnzahlProfile] = QStringLiteral("2");
    // The active-profile index counts from zero, so "1" selects the appended block, as the name
    // "Zweites" confirms.
    zeilen[Ini::AktivesProfil] = QStringLiteral("1");
    IniDaten daten(zeilen);
    Profil p = leseProfil(daten);
    QCOMPARE(p.name, QStringLiteral("Zweites"));
    QCOMPARE(p.objektiv, Objektivtyp::Equisolid);
    p.stauchung = 42;
    schreibeProfil(daten, p);
    // The second block starts BlockZeilen lines after the first. Writing the active profile
    // touches only its own block and leaves the first block's "100" alone.
    QCOMPARE(daten.zeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Stauchung), QStringLiteral("42"));
    QCOMPARE(daten.zeile(Ini::KopfZeilen + Ini::Profil::Stauchung), QStringLiteral("100"));
}

// The remapper's line holds nona's path or a placeholder: each reads as its choice and stays as written; a
// changed choice writes its own text.
void ProfilwerteTest::remapperwahl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("art");
    QTest::newRow("eingebaut") << "<eingebaut>" << int(Remapperwahl::Art::Eingebaut);
    QTest::newRow("keiner") << "<keiner>" << int(Remapperwahl::Art::Keiner);
    QTest::newRow("Pfad") << "/opt/hugin/bin/nona" << int(Remapperwahl::Art::Nona);
    // An emptied line is still the nona choice with an empty path; it does not fall back to
    // built-in or none.
    QTest::newRow("geleert") << "" << int(Remapperwahl::Art::Nona);
}
void ProfilwerteTest::remapperwahl()
{
    QFETCH(QString, text);
    QFETCH(int, art);
    IniDaten daten(Ini::standardInhalt(text));
    Profil p = leseProfil(daten);
    QCOMPARE(int(p.remapper.art), art);
    schreibeProfil(daten, p);
    // Writing back an unchanged choice keeps the exact text, including the placeholders and the
    // empty path.
    QCOMPARE(daten.profilWert(Ini::Profil::PfadZuNona), text);
    // The built-in row switches to a nona path and every other row switches to built-in, so each
    // row writes a text different from the one it started with.
    p.remapper = art == int(Remapperwahl::Art::Eingebaut) ? Remapperwahl::nona(QStringLiteral("/usr/bin/nona"))
                                                           : Remapperwahl::eingebaut();
    schreibeProfil(daten, p);
    QCOMPARE(leseProfil(daten).remapper, p.remapper);
    QCOMPARE(daten.profilWert(Ini::Profil::PfadZuNona),
             p.remapper.istEingebaut() ? QStringLiteral("<eingebaut>") : QStringLiteral("/usr/bin/nona"));
}

// ExifTool's line: "<keiner>" turns metadata off; a cleared line is a path that is missing, not "off".
void ProfilwerteTest::exiftoolwahl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("aus");
    QTest::newRow("keiner") << "<keiner>" << true;
    QTest::newRow("Pfad") << "/usr/bin/exiftool" << false;
    QTest::newRow("geleert") << "" << false;
}
void ProfilwerteTest::exiftoolwahl()
{
    QFETCH(QString, text);
    QFETCH(bool, aus);
    // The remapper is fixed to built-in; the row's text goes on the ExifTool line.
    IniDaten daten(Ini::standardInhalt(Ini::Eingebaut, text));
    Profil p = leseProfil(daten);
    QCOMPARE(!p.exiftool, aus);
    if (!aus)
        QCOMPARE(*p.exiftool, text);
    schreibeProfil(daten, p);
    QCOMPARE(daten.profilWert(Ini::Profil::PfadZuExiftool), text);
    // Each row's choice is flipped: off becomes a path, while a path or an empty line becomes
    // nullopt, which must be written as "<keiner>".
    p.exiftool = aus ? std::optional<QString>(QStringLiteral("/opt/exiftool")) : std::nullopt;
    schreibeProfil(daten, p);
    QCOMPARE(daten.profilWert(Ini::Profil::PfadZuExiftool), aus ? QStringLiteral("/opt/exiftool") : QStringLiteral("<keiner>"));
}

void ProfilwerteTest::unbrauchbareWerte_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    // Each row puts one unusable text on one profile line. The rows include a sensor number past
    // 3, compression outside 0..150, and a focal length or aspect ratio of 0.
    QTest::newRow("Objektiv") << Ini::Profil::Objektiv << QStringLiteral("Fischauge X");
    QTest::newRow("Brennweite Text") << Ini::Profil::Brennweite << QStringLiteral("acht");
    QTest::newRow("Brennweite 0") << Ini::Profil::Brennweite << QStringLiteral("0");
    QTest::newRow("Sensor 4") << Ini::Profil::Sensor << QStringLiteral("4");
    QTest::newRow("Projektion") << Ini::Profil::Projektion << QStringLiteral("Mercator");
    QTest::newRow("Stauchung 151") << Ini::Profil::Stauchung << QStringLiteral("151");
    QTest::newRow("Stauchung -1") << Ini::Profil::Stauchung << QStringLiteral("-1");
    QTest::newRow("Stauchung Text") << Ini::Profil::Stauchung << QStringLiteral("viel");
    QTest::newRow("Ausgabegröße") << Ini::Profil::Groessenmodus << QStringLiteral("riesig");
    QTest::newRow("Seitenverhältnis 0") << Ini::Profil::Seitenverhaeltnis << QStringLiteral("0");
}

void ProfilwerteTest::unbrauchbareWerte()
{
    QFETCH(int, offset);
    QFETCH(QString, text);
    QStringList zeilen = Ini::standardInhalt();
    zeilen[Ini::KopfZeilen + offset] = text;
    const QString fehler = TestUmgebung::fehlerText([&] { leseProfil(IniDaten(zeilen)); });
    // Reading must fail, and the error text must quote the offending text in double quotes so the
    // user can find it.
    QVERIFY2(fehler.contains(QLatin1Char('"') + text + QLatin1Char('"')), qPrintable(fehler));
}

void ProfilwerteTest::namen_data()
{
    QTest::addColumn<QString>("art");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("erwartet"); // -1: not a value
    QTest::newRow("equisolid") << "objektiv" << "equisolid" << int(Objektivtyp::Equisolid);
    // Name lookup ignores case and accepts the longer dropdown wording.
    QTest::newRow("Dropdown-Text, andere Schreibung") << "objektiv" << "EQUISOLIDES fischauge" << int(Objektivtyp::Equisolid);
    QTest::newRow("zirkulär") << "objektiv" << "zirkulär" << int(Objektivtyp::Zirkulaer);
    // Both the umlaut spelling and the "ae" spelling are accepted.
    QTest::newRow("zirkulaer") << "objektiv" << "Zirkulaer" << int(Objektivtyp::Zirkulaer);
    QTest::newRow("vollbild") << "objektiv" << "vollbild" << int(Objektivtyp::Vollbild);
    QTest::newRow("Objektiv unbekannt") << "objektiv" << "fisheye" << -1;
    QTest::newRow("horizont") << "projektion" << "horizont" << int(Projektion::HorizontBegradigen);
    // English and German names both map to the same projection.
    QTest::newRow("rectilinear") << "projektion" << "rectilinear" << int(Projektion::Rektilinear);
    QTest::newRow("rektilinear") << "projektion" << "rektilinear" << int(Projektion::Rektilinear);
    QTest::newRow("Projektion unbekannt") << "projektion" << "mercator" << -1;
    // A sensor may be given by its table number, its short name or its dropdown text; "4" is past
    // the table and is rejected.
    QTest::newRow("Sensor 2") << "sensor" << "2" << int(Sensorgroesse::ApscNikon);
    QTest::newRow("apsc-canon") << "sensor" << "apsc-canon" << int(Sensorgroesse::ApscCanon);
    QTest::newRow("Vollformat-Text") << "sensor" << "Vollformat (36x24 mm)" << int(Sensorgroesse::Vollformat);
    QTest::newRow("Sensor 4") << "sensor" << "4" << -1;
    QTest::newRow("eingang") << "groesse" << "eingang" << int(Groessenmodus::WieEingang);
    QTest::newRow("wie Eingangsgröße") << "groesse" << "wie Eingangsgröße" << int(Groessenmodus::WieEingang);
    QTest::newRow("Größe unbekannt") << "groesse" << "riesig" << -1;
}

void ProfilwerteTest::namen()
{
    QFETCH(QString, art);
    QFETCH(QString, name);
    QFETCH(int, erwartet);
    // Stays empty when the parser finds no value, and then compares as -1.
    std::optional<int> wert;
    if (art == QLatin1String("objektiv")) {
        if (const auto w = objektivAusName(name))
            wert = int(*w);
    } else if (art == QLatin1String("projektion")) {
        if (const auto w = projektionAusName(name))
            wert = int(*w);
    } else if (art == QLatin1String("sensor")) {
        if (const auto w = sensorAusName(name))
            wert = int(*w);
    } else if (const auto w = groessenmodusAusName(name)) {
        wert = int(*w);
    }
    QCOMPARE(wert.value_or(-1), erwartet);
}

// The test runs without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(ProfilwerteTest)
#include "profilwerte_test.moc"
