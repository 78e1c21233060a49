/*
 * Tests the line-based text of vorlan.ini. It covers the 43 default lines (22 header lines and one
 * 21-line profile block), splitting on any line end, saving as UTF-8 with CR LF, decimal and
 * integer fields, layout migration, the line-by-line check and the repair. Most tests build a
 * QStringList, wrap it in IniDaten and change single lines with setzeZeile at 0-based indices,
 * while the expected messages count lines from 1. kaputteDatei writes damaged bytes to a temporary
 * vorlan.ini and loads them twice, once refusing and once repairing. It then saves the result and
 * loads it again.
 */
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Profile.h"
#include "app/Start.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using Zeilen = QMap<int, QString>;
// Turns the lines of valid settings into the bytes of a damaged file.
using Aenderung = std::function<QByteArray(QStringList)>;

// The defaults with a second profile "Profil 2".
QStringList zweiProfile()
{
    // Copies the default block (index 22 to the end, 21 lines) and renames it, giving 64 lines and
    // two otherwise equal profiles. Index 1 must then say 2, or the count would not match the
    // blocks.
    QStringList z = Ini::standardInhalt();
    QStringList block = z.mid(Ini::KopfZeilen);
    block[Ini::Profil::Name] = QStringLiteral("Profil 2");
    z += block;
    z[Ini::AnzahlProfile] = QStringLiteral("2");
    return z;
}

// Two profiles that differ in every value, the second active, and header values other than the defaults.
// The last two lines of each block hold the defaults, as a completed block gets them.
QStringList zweiEigeneProfile()
{
    // Header values and the first profile's values are set before the block is copied, so the
    // second profile starts from the first and then overrides each value it sets.
    QStringList z = Ini::standardInhalt(QStringLiteral("/opt/hugin/nona"), QStringLiteral("/usr/bin/exiftool"));
    z[Ini::Interpolation] = QStringLiteral("5");
    z[Ini::TifKompression] = QStringLiteral("LZW");
    z[Ini::JpgQualitaet] = QStringLiteral("90");
    z[Ini::FensterLinks] = QStringLiteral("-8");
    z[Ini::FensterOben] = QStringLiteral("12");
    const int b = Ini::KopfZeilen;
    z[b + Ini::Profil::Name] = QStringLiteral("Erstes");
    z[b + Ini::Profil::Stauchung] = QStringLiteral("80");
    QStringList zweites = z.mid(b);
    zweites[Ini::Profil::Name] = QStringLiteral("Zweites");
    zweites[Ini::Profil::PfadZuNona] = Ini::Eingebaut;
    zweites[Ini::Profil::Objektiv] = QStringLiteral("equisolides Fischauge");
    zweites[Ini::Profil::Brennweite] = QStringLiteral("8");
    zweites[Ini::Profil::Projektion] = QStringLiteral("rectilinear");
    zweites[Ini::Profil::Groessenmodus] = QStringLiteral("maximal");
    zweites[Ini::Profil::Stauchung] = QStringLiteral("120");
    zweites[Ini::Profil::Sensor] = QStringLiteral("3");
    z += zweites;
    z[Ini::AnzahlProfile] = QStringLiteral("2");
    // Index 3 set to 1 makes the second profile active, since profiles are counted from 0.
    z[Ini::AktivesProfil] = QStringLiteral("1");
    return z;
}

// Gives the bytes IniDaten saves for these lines, so damaged files can be built from valid ones.
QByteArray alsBytes(const QStringList& z)
{
    return IniDaten(z).alsBytes();
}

QByteArray inhalt(const QString& pfad)
{
    QFile f(pfad);
    // A missing or unreadable file yields the marker text, so comparing it with expected file
    // bytes fails instead of matching empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
}

} // namespace
// Registers the std::function type with Qt's meta-type system, so QTest::addColumn and QFETCH can
// carry it in kaputteDatei_data.
Q_DECLARE_METATYPE(Aenderung)

class IniDatenTest : public QObject {
    Q_OBJECT

private slots:
    void standardHat43Zeilen()
    {
        const QStringList s = Ini::standardInhalt();
        // 22 header lines plus one 21-line block: index 22 is the block's key line, and the
        // block's last line is an empty separator.
        QCOMPARE(s.size(), 43);
        QCOMPARE(s.at(Ini::KopfZeilen), QStringLiteral("[ProfilName]"));
        QCOMPARE(s.at(Ini::KopfZeilen + Ini::Profil::Name), QStringLiteral("Profil 1"));
        QCOMPARE(s.at(Ini::KopfZeilen + Ini::Profil::Brennweite), QStringLiteral("7,5"));
        QCOMPARE(s.at(Ini::KopfZeilen + Ini::BlockZeilen - 1), QString());
    }

    void zeilenende_data()
    {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QStringList>("zeilen");
        // A trailing line end closes the last line and adds none, so three terminators give three
        // lines, the last one empty. CR alone counts as a line end too.
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n\r\n") << QStringList{"a", "b", ""};
        QTest::newRow("LF") << QByteArray("a\nb\n\n") << QStringList{"a", "b", ""};
        QTest::newRow("CR") << QByteArray("a\rb\r\r") << QStringList{"a", "b", ""};
        QTest::newRow("gemischt, ohne letzten Umbruch") << QByteArray("a\r\nb\rc\nd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("leer") << QByteArray() << QStringList{};
        // UTF-8 bytes must come back as the same text with its umlaut and sharp s.
        QTest::newRow("Umlaute") << QByteArray("Gr\xc3\xb6\xc3\x9f" "e\r\n") << QStringList{QStringLiteral("Größe")};
    }
    void zeilenende()
    {
        QFETCH(QByteArray, inhalt);
        QFETCH(QStringList, zeilen);
        // Both splitters must give the same lines. zerlegeGeprueft reports problems through its
        // returned text, and an empty text means none.
        QCOMPARE(IniDaten::zerlegeZeilen(inhalt), zeilen);
        QStringList geprueft;
        QCOMPARE(IniDaten::zerlegeGeprueft(inhalt, geprueft), QString());
        QCOMPARE(geprueft, zeilen);
    }

    void speichernUndLadenByteFuerByte()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("vorlan.ini"));
        IniDaten daten(Ini::standardInhalt());
        // A name with non-ASCII letters shows that saving writes UTF-8 without a byte-order mark.
        daten.setzeProfilWert(Ini::Profil::Name, QStringLiteral("Fähre über Öresund ß"));
        daten.speichereInDatei(pfad);
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.endsWith("\r\n\r\n"));
        // Each of the 43 lines ends in CR LF, the last empty line included, so the file ends in
        // two of them.
        QCOMPARE(bytes.count("\r\n"), 43);
        QVERIFY(bytes.contains("F\xc3\xa4hre \xc3\xbc" "ber \xc3\x96resund \xc3\x9f"));
        QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
        IniDaten wieder;
        wieder.ladeAusDatei(pfad);
        QCOMPARE(wieder.zeilen(), daten.zeilen());
    }

    void lfDateiWirdMitCrLfGespeichert()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("vorlan.ini"));
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is written with LF only. Loading must still find 43 lines, and saving must give
        // exactly the CR LF bytes of the defaults.
        f.write(Ini::standardInhalt().join('\n').toUtf8() + "\n");
        f.close();
        IniDaten daten;
        daten.ladeAusDatei(pfad);
        QCOMPARE(daten.anzahl(), 43);
        daten.speichereInDatei(pfad);
        // The same QFile reopens the path after speichereInDatei replaced its contents.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes, IniDaten(Ini::standardInhalt()).alsBytes());
    }

    void speichernInUnbeschreibbaresVerzeichnisWirft()
    {
        IniDaten daten(Ini::standardInhalt());
        // The folder under /proc does not exist and cannot be made, so saving must throw
        // VorlanFehler rather than return quietly.
        QVERIFY_THROWS_EXCEPTION(VorlanFehler, daten.speichereInDatei(QStringLiteral("/proc/gibt-es-nicht/vorlan.ini")));
    }

    void dezimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gueltig");
        QTest::addColumn<double>("wert");
        // Comma and point both separate decimals. Text, empty text, two separators and infinity
        // are refused by istDezimal and make zuDezimal throw.
        QTest::newRow("Komma") << "7,5" << true << 7.5;
        QTest::newRow("Punkt") << "7.5" << true << 7.5;
        QTest::newRow("ganz") << "8" << true << 8.0;
        QTest::newRow("negativ") << "-0,5" << true << -0.5;
        QTest::newRow("Text") << "abc" << false << 0.0;
        QTest::newRow("leer") << "" << false << 0.0;
        QTest::newRow("zwei Trenner") << "1,2.3" << false << 0.0;
        QTest::newRow("unendlich") << "inf" << false << 0.0;
    }
    void dezimal()
    {
        QFETCH(QString, text);
        QFETCH(bool, gueltig);
        QFETCH(double, wert);
        QCOMPARE(Ini::istDezimal(text), gueltig);
        // Invalid text must throw rather than return 0.
        if (gueltig)
            QCOMPARE(Ini::zuDezimal(text), wert);
        else
            QVERIFY_THROWS_EXCEPTION(VorlanFehler, Ini::zuDezimal(text));
    }

    void dezimalSchreiben_data()
    {
        QTest::addColumn<double>("wert");
        QTest::addColumn<QString>("text");
        // The inputs carry binary rounding errors, since 7.5 - 0.1 is not exactly 7.4. alsDezimal
        // must write them with a comma and without that noise. 36 / 2.94 = 12.24489795918367…
        // shows at most 15 significant digits are kept, and 1.0 shows trailing zeros and the comma
        // are dropped.
        QTest::newRow("7,4") << 7.5 - 0.1 << "7,4";
        QTest::newRow("8,655") << 17.31 / 2 << "8,655";
        QTest::newRow("5,875") << 23.5 / 4 << "5,875";
        QTest::newRow("Thoby") << 36.0 / 2.94 << "12,2448979591837";
        QTest::newRow("1") << 1.0 << "1";
        QTest::newRow("0,95") << 1.05 - 0.1 << "0,95";
    }
    void dezimalSchreiben()
    {
        QFETCH(double, wert);
        QFETCH(QString, text);
        QCOMPARE(Ini::alsDezimal(wert), text);
    }

    void ganzzahlFehlertext()
    {
        try {
            Ini::zuGanzzahl(QStringLiteral("zwei"));
            QFAIL("keine Ausnahme");
        } catch (const VorlanFehler& f) {
            // The integer parser's message quotes the text and is in English, unlike the German
            // check messages.
            QCOMPARE(f.text(), QStringLiteral("\"zwei\" is an invalid integer"));
        }
    }

    void migration_data()
    {
        QTest::addColumn<QStringList>("alt");
        QTest::addColumn<int>("auswahl");
        const QStringList neu = Ini::standardInhalt();
        // Older layouts have 8 or 10 header lines and an empty separator before the same profile
        // block, 30 and 32 lines in all.
        QStringList ohneAlles = neu.mid(0, 8) + QStringList{QString()} + neu.mid(Ini::KopfZeilen);
        QStringList ohneExperten = neu.mid(0, 10) + QStringList{QString()} + neu.mid(Ini::KopfZeilen);
        QStringList nummer = neu;
        // In the current layout, the text of the output-name line selects index 1 or 2, and any
        // unknown text falls back to 0.
        nummer[Ini::Ausgabename] = QStringLiteral("Nummer anhängen");
        QStringList ueberschreiben = neu;
        ueberschreiben[Ini::Ausgabename] = QStringLiteral("Originaldatei überschreiben");
        QTest::newRow("ohne Namen und Experten") << ohneAlles << 0;
        QTest::newRow("ohne Experten") << ohneExperten << 0;
        QTest::newRow("aktuell") << neu << 0;
        QTest::newRow("Nummer") << nummer << 1;
        QTest::newRow("Überschreiben") << ueberschreiben << 2;
        QStringList vonHand = neu;
        vonHand[Ini::Ausgabename] = QStringLiteral("irgendwas");
        QTest::newRow("unbekannter Name im aktuellen Layout") << vonHand << 0;
    }
    void migration()
    {
        QFETCH(QStringList, alt);
        QFETCH(int, auswahl);
        IniDaten daten(alt);
        // The profile block is the last 21 lines in every layout, so anzahl() - 20 is its name
        // line. For the current layout that is 43 - 20 = 23 = 22 + 1. The non-ASCII name shows
        // that migration carries the block over unchanged.
        daten.setzeZeile(daten.anzahl() - 20, QStringLiteral("Mein Ü-Profil"));
        // migriereLayout returns the chosen output-name index. Since every input started from the
        // defaults, the result must equal them except for that line and the name.
        QCOMPARE(migriereLayout(daten), auswahl);
        QCOMPARE(daten.anzahl(), 43);
        QStringList erwartet = Ini::standardInhalt();
        erwartet[Ini::Ausgabename] = Ini::Ausgabenamen.at(auswahl);
        erwartet[Ini::KopfZeilen + Ini::Profil::Name] = QStringLiteral("Mein Ü-Profil");
        QCOMPARE(daten.zeilen(), erwartet);
    }

    // One value changed in valid settings (two profiles, the first active): whether the check lets it through,
    // and what it names. Whatever it refuses, the repair's result passes it.
    void pruefung_data()
    {
        QTest::addColumn<Zeilen>("werte");
        QTest::addColumn<bool>("gueltig");
        QTest::addColumn<QString>("grund");
        const int b2 = Ini::KopfZeilen + Ini::BlockZeilen; // the second profile's block
        auto neu = [](const char* name, Zeilen werte, bool gueltig, const char* grund = "") {
            QTest::newRow(name) << werte << gueltig << QString::fromUtf8(grund);
        };
        // Writes the text index 0 already holds, so nothing changes.
        neu("unverändert", {{0, "[AnzahlProfile]"}}, true);
        neu("Anzahl keine Zahl", {{1, "eins"}}, false, "Zeile 2 (Anzahl der Profile)");
        // Two blocks make 22 + 2 × 21 = 64 lines, while three would need 85.
        neu("Anzahl zu groß", {{1, "3"}}, false, "Die Datei nennt 3 Profile, enthält aber nur 64 Zeilen.");
        neu("aktiv außerhalb", {{3, "2"}}, false, "Zeile 4 nennt das Profil 2");
        neu("aktiv negativ", {{3, "-1"}}, false, "Zeile 4 nennt das Profil -1");
        // The window position (indices 19 and 20) takes both lines empty or both integers,
        // negative ones included, but refuses a single value, text and 2147483647.
        neu("Fenster leer", {{19, ""}, {20, ""}}, true);
        neu("Fenster negativ", {{19, "-8"}, {20, "0"}}, true);
        neu("Fenster Text", {{19, "0"}, {20, "oben"}}, false, "Zeile 21 ([Fensterposition]): „oben“ ist weder leer");
        neu("Fenster nur links", {{19, "-8"}}, false, "Zeilen 20 und 21 ([Fensterposition]): beide leer oder beide");
        neu("Fenster riesig", {{19, "2147483647"}, {20, "0"}}, false, "Zeile 20 ([Fensterposition])");
        // Switch lines accept any text.
        neu("Schalter beliebig", {{5, "ja"}, {7, "X"}, {17, "y"}}, true);
        neu("Ausgabename", {{9, "Datum anhängen"}}, false, "Zeile 10 ([Ausgabename]): „Datum anhängen“ ist keiner der Werte");
        neu("Interpolation 7", {{11, "7"}}, true);
        neu("Interpolation 99", {{11, "99"}}, false, "Zeile 12 ([Interpolation]): „99“ ist keine ganze Zahl von 0 bis 7.");
        neu("Interpolation -1", {{11, "-1"}}, false, "Zeile 12 ([Interpolation])");
        neu("TIFF LZW", {{13, "LZW"}}, true);
        neu("TIFF DEFLATE", {{13, "DEFLATE"}}, true);
        neu("TIFF zip", {{13, "zip"}}, false, "Zeile 14 ([TIF-Kompression]): „zip“ ist keiner der Werte „NONE“, „LZW“ oder „DEFLATE“.");
        neu("Qualität 1", {{15, "1"}}, true);
        neu("Qualität 100", {{15, "100"}}, true);
        neu("Qualität 0", {{15, "0"}}, false, "Zeile 16 ([JPG-Kompression]): „0“ ist keine ganze Zahl von 1 bis 100.");
        neu("Qualität 150", {{15, "150"}}, false, "Zeile 16 ([JPG-Kompression])");
        neu("Qualität 1000", {{15, "1000"}}, false, "Zeile 16 ([JPG-Kompression]): „1000“");
        // 22 + n addresses value n of the first block. The message names the profile by number and
        // name.
        neu("Stauchung Text", {{22 + 15, "viel"}}, false, "Zeile 38 ([Stauchung] in Profil 1 „Profil 1“): „viel“ ist keine ganze Zahl von 0 bis 150.");
        neu("Stauchung 151", {{22 + 15, "151"}}, false, "Zeile 38 ([Stauchung] in Profil 1");
        neu("Sensor leer", {{22 + 17, ""}}, false, "Zeile 40 ([Sensorgröße] in Profil 1");
        neu("Sensor 4", {{22 + 17, "4"}}, false, "Zeile 40 ([Sensorgröße] in Profil 1");
        neu("Seitenverhältnis 49", {{22 + 19, "49"}}, false, "Zeile 42 ([Seitenverhältnis] in Profil 1");
        neu("Seitenverhältnis 200", {{22 + 19, "200"}}, true);
        // An unknown lens, projection or size text stays: the window shows the previous item until the user
        // chooses, and every remap refuses it by name.
        neu("Objektiv unbekannt", {{22 + 7, "Fischauge"}}, true);
        neu("Brennweite 0", {{22 + 9, "0"}}, false, "Zeile 32 ([Bildwinkel] in Profil 1 „Profil 1“): „0“ ist keine Brennweite über 0 bis 1000 mm.");
        neu("Brennweite 1000,5", {{22 + 9, "1000,5"}}, false, "Zeile 32 ([Bildwinkel] in Profil 1");
        neu("Brennweite 8.5 mit Punkt", {{22 + 9, "8.5"}}, true);
        neu("Projektion unbekannt", {{22 + 11, "Mercator"}}, true);
        neu("Ausgabegröße unbekannt", {{22 + 13, "riesig"}}, true);
        // Every profile is checked, not only the active one: choosing it later must not fail.
        neu("Stauchung im zweiten Profil", {{b2 + 15, "-5"}}, false, "Zeile 59 ([Stauchung] in Profil 2 „Profil 2“)");
        neu("Pfade beliebig", {{b2 + 3, "/gibt/es/nicht"}, {b2 + 5, ""}}, true);
        // The layout line by line: a key changed, a separator filled.
        neu("Schlüssel geändert", {{22 + 10, "[projektion]"}}, false, "Zeile 33 sollte „[Projektion]“ sein (Profil 1), ist aber „[projektion]“");
        neu("Schlüssel im Kopf", {{14, "[JPG-Qualität]"}}, false, "Zeile 15 sollte „[JPG-Kompression]“ sein, ist aber „[JPG-Qualität]“");
        neu("Trennzeile gefüllt", {{b2 - 1, "x"}}, false, "Zeile 43 sollte leer sein (Profil 1), ist aber „x“");
        // A long value is cut with an ellipsis in the message, so the message stays under the 300
        // characters the test allows.
        neu("langer Wert gekürzt", {{13, QString(5000, QLatin1Char('P'))}}, false,
            "Zeile 14 ([TIF-Kompression]): „PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP…“ ist keiner der Werte");
        // 21 times these counts does not fit an int.
        neu("Anzahl 102261127", {{1, "102261127"}}, false, "nennt 102261127 Profile");
        neu("Anzahl 2147483647", {{1, "2147483647"}}, false, "nennt 2147483647 Profile");
        neu("aktiv 2147483647", {{3, "2147483647"}}, false, "Zeile 4 nennt das Profil 2147483647");
    }
    void pruefung()
    {
        QFETCH(Zeilen, werte);
        QFETCH(bool, gueltig);
        QFETCH(QString, grund);
        // Each row starts from two default profiles in 64 lines, the first active, and then sets
        // its lines.
        IniDaten daten(zweiProfile());
        for (auto it = werte.begin(); it != werte.end(); ++it)
            daten.setzeZeile(it.key(), it.value());
        const QString text = pruefeIniDaten(daten);
        // The check returns an empty text for valid data and otherwise a message that must contain
        // the row's expected part. An empty grund is contained in any text.
        QVERIFY2(text.isEmpty() == gueltig, qPrintable(text));
        QVERIFY2(text.contains(grund), qPrintable(text));
        QVERIFY2(text.size() < 300, qPrintable(text));
        const IniDaten gerettet = rettbarerInhalt(daten);
        QVERIFY2(pruefeIniDaten(gerettet).isEmpty(), qPrintable(pruefeIniDaten(gerettet)));
    }

    // A damaged vorlan.ini on disk, loaded as the programs load it. vorlan-batch refuses it and writes nothing;
    // the window keeps it byte for byte as vorlan.ini.defekt, says why in a short German message naming the
    // line, and goes on with what is certain: no value is ever read as another key's. Saved as the window
    // does at its end, that passes the next start without a word.
    void kaputteDatei_data()
    {
        QTest::addColumn<Aenderung>("aendern");
        QTest::addColumn<QString>("grund");
        QTest::addColumn<QList<int>>("behalten"); // the original profiles kept, in order; empty: the defaults
        QTest::addColumn<QStringList>("namen");
        QTest::addColumn<int>("aktiv");
        QTest::addColumn<Zeilen>("kopf");        // header values of the result
        const int b1 = Ini::KopfZeilen;
        const int b2 = Ini::KopfZeilen + Ini::BlockZeilen;
        const Zeilen eigenerKopf = {{Ini::Interpolation, "5"}, {Ini::TifKompression, "LZW"}, {Ini::JpgQualitaet, "90"},
                                    {Ini::FensterLinks, "-8"}, {Ini::FensterOben, "12"}};
        // Removes the listed indices one after another from the list already shortened, so rows
        // with several removals give them from the highest index down.
        auto ohne = [](QList<int> zeilen) {
            return Aenderung([zeilen](QStringList z) {
                for (int i : zeilen)
                    z.removeAt(i);
                return alsBytes(z);
            });
        };
        // Replaces one line's value before the lines become bytes.
        auto mit = [](int zeile, QString wert) {
            return Aenderung([zeile, wert](QStringList z) {
                z[zeile] = wert;
                return alsBytes(z);
            });
        };
        QTest::newRow("eine Zeile fehlt in Profil 1") // its focal length: every later value would move up a key
            << ohne({b1 + Ini::Profil::Brennweite})
            << "Zeile 33 sollte „[Projektion]“ sein (Profil 1), ist aber „Panini“"
            << QList<int>{1} << QStringList{"Zweites"} << 0 << eigenerKopf;
        QTest::newRow("ein Schlüssel fehlt in Profil 1")
            << ohne({b1 + Ini::Profil::Brennweite - 1}) << "Zeile 31 sollte „[Bildwinkel]“ sein (Profil 1), ist aber „7,5“"
            << QList<int>{1} << QStringList{"Zweites"} << 0 << eigenerKopf;
        QTest::newRow("eine Zeile zu viel in Profil 1")
            << Aenderung([b1](QStringList z) {
                   z.insert(b1 + 5, QStringLiteral("/usr/local/bin/exiftool"));
                   return alsBytes(z);
               })
            << "Zeile 29 sollte „[Objektiv]“ sein (Profil 1), ist aber „/usr/bin/exiftool“" << QList<int>{1} << QStringList{"Zweites"} << 0 << eigenerKopf;
        // With the active second profile left out, the first is the only one kept and becomes
        // active at 0.
        QTest::newRow("eine Zeile fehlt in Profil 2, dem aktiven")
            << ohne({b2 + Ini::Profil::Projektion}) << "Zeile 56 sollte „[Seitenverhältnis]“ sein (Profil 2)"
            << QList<int>{0} << QStringList{"Erstes"} << 0 << eigenerKopf;
        // Lines missing only at a block's end: every line there is certainly its key's, the rest are defaults.
        QTest::newRow("Trennzeile nach Profil 1 fehlt")
            << ohne({b2 - 1}) << "Zeile 43 sollte leer sein (Profil 1), ist aber „[ProfilName]“" << QList<int>{0, 1}
            << QStringList{"Erstes", "Zweites"} << 1 << eigenerKopf;
        // Indices 63 and then 62 are removed, so the first removal does not shift the second. 62
        // lines fall short of the 64 two blocks need, yet both profiles keep their values.
        QTest::newRow("letzte zwei Zeilen fehlen")
            << ohne({b2 + 20, b2 + 19}) << "Die Datei nennt 2 Profile, enthält aber nur 62 Zeilen." << QList<int>{0, 1}
            << QStringList{"Erstes", "Zweites"} << 1 << eigenerKopf;
        // Without one header line no header value is certain, so the header takes the defaults
        // (JPEG quality 97, empty window position) while both profiles stay.
        QTest::newRow("Kopfzeile fehlt")
            << ohne({Ini::Startdialog}) << "sollte „[Berechne Vorschau]“ sein" << QList<int>{0, 1}
            << QStringList{"Erstes", "Zweites"} << 1 << Zeilen{{Ini::JpgQualitaet, "97"}, {Ini::FensterLinks, ""}};
        // Values the programs cannot work with; a slider's number takes the nearest end, as the window's slider.
        QTest::newRow("JPEG-Qualität 1000")
            << mit(Ini::JpgQualitaet, "1000") << "Zeile 16 ([JPG-Kompression]): „1000“ ist keine ganze Zahl von 1 bis 100."
            << QList<int>{0, 1} << QStringList{"Erstes", "Zweites"} << 1 << Zeilen{{Ini::JpgQualitaet, "100"}};
        // An out-of-range interpolation becomes 2 rather than its nearest end 7, while the JPEG
        // quality of 90 stays.
        QTest::newRow("Interpolation 99")
            << mit(Ini::Interpolation, "99") << "Zeile 12 ([Interpolation]): „99“ ist keine ganze Zahl von 0 bis 7."
            << QList<int>{0, 1} << QStringList{"Erstes", "Zweites"} << 1
            << Zeilen{{Ini::Interpolation, "2"}, {Ini::JpgQualitaet, "90"}};
        // Sensor value 4 is outside 0 to 3. The result's sensor line must match the untouched
        // original block, which the loop below checks.
        QTest::newRow("Sensorgröße 4 im ersten Profil")
            << mit(b1 + Ini::Profil::Sensor, "4")
            << "Zeile 40 ([Sensorgröße] in Profil 1 „Erstes“): „4“ ist keiner der Werte „0“, „1“, „2“ oder „3“."
            << QList<int>{0, 1} << QStringList{"Erstes", "Zweites"} << 1 << eigenerKopf;
        // Bytes that are no settings text.
        QTest::newRow("ungültiges UTF-8 im Namen")
            << Aenderung([](QStringList z) { return alsBytes(z).replace("Zweites", "Zw\xf6ites"); })
            << "Zeile 45 ist kein gültiger UTF-8-Text: „Zw\uFFFDites“." << QList<int>{0, 1}
            << QStringList{"Erstes", "Profil 2"} << 1 << eigenerKopf;
        // A 5000-byte name line exceeds the 4096-byte limit, and only that value falls back to the
        // default name.
        QTest::newRow("Zeile mit 5000 Bytes")
            << mit(b1 + Ini::Profil::Name, QString(5000, QLatin1Char('x')))
            << "Zeile 24 ist länger als 4096 Bytes: „xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…“." << QList<int>{0, 1}
            << QStringList{"Profil 1", "Zweites"} << 1 << eigenerKopf;
        // A file over 1024 KiB keeps no profile: the result is the defaults with a single profile.
        QTest::newRow("Zeile mit 10 MB")
            << mit(b1 + Ini::Profil::Name, QString(10 * 1000 * 1000, QLatin1Char('x')))
            << "Die Datei ist größer als 1024 KiB" << QList<int>{} << QStringList{"Profil 1"} << 0
            << Zeilen{{Ini::JpgQualitaet, "97"}};
        // A UTF-8 byte-order mark before the text loads with no warning and no .defekt copy.
        QTest::newRow("Byte-Order-Mark ist kein Fehler")
            << Aenderung([](QStringList z) { return "\xef\xbb\xbf" + alsBytes(z); }) << QString() << QList<int>{0, 1}
            << QStringList{"Erstes", "Zweites"} << 1 << eigenerKopf;
    }
    void kaputteDatei()
    {
        QFETCH(Aenderung, aendern);
        QFETCH(QString, grund);
        QFETCH(QList<int>, behalten);
        QFETCH(QStringList, namen);
        QFETCH(int, aktiv);
        QFETCH(Zeilen, kopf);
        QTemporaryDir ordner;
        const QString ini = ordner.filePath(QStringLiteral("vorlan.ini"));
        const QStringList original = zweiEigeneProfile();
        // aendern turns the lines of zweiEigeneProfile into the damaged bytes written as
        // vorlan.ini.
        const QByteArray bytes = aendern(original);
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        }

        // Programs that only read: refused with the reason, nothing written.
        QString abgebrochen;
        try {
            // Unbrauchbar::Abbrechen makes loading throw instead of repairing. Afterwards the
            // folder must still hold only vorlan.ini.
            LadeEinstellungen(ini, Unbrauchbar::Abbrechen);
        } catch (const VorlanFehler& f) {
            abgebrochen = f.text();
        }
        // For the byte-order-mark row nothing is thrown, and the empty grund is contained in the
        // empty text.
        QVERIFY2(abgebrochen.contains(grund), qPrintable(abgebrochen));
        QVERIFY2(abgebrochen.size() < 400, qPrintable(abgebrochen.left(400)));
        QCOMPARE(QDir(ordner.path()).entryList(QDir::Files), QStringList{"vorlan.ini"});

        // The default mode repairs: it returns a warning together with usable data.
        const GeladeneEinstellungen geladen = LadeEinstellungen(ini);
        if (grund.isEmpty()) {
            QCOMPARE(abgebrochen, QString());
            QCOMPARE(geladen.warnung, QString());
            QCOMPARE(geladen.daten.zeilen(), original);
            QCOMPARE(QDir(ordner.path()).entryList(QDir::Files), QStringList{"vorlan.ini"});
            return;
        }
        QVERIFY2(geladen.warnung.contains(grund), qPrintable(geladen.warnung.left(600)));
        QVERIFY2(geladen.warnung.contains(QStringLiteral("vorlan.ini.defekt")), qPrintable(geladen.warnung.left(600)));
        QVERIFY2(geladen.warnung.size() < 600, qPrintable(geladen.warnung.left(600)));
        // The damaged file stays in place, and a byte-for-byte copy lies beside it as
        // vorlan.ini.defekt.
        QVERIFY(inhalt(ini) == bytes);
        QVERIFY(inhalt(ini + QStringLiteral(".defekt")) == bytes);
        // A profile left out is named, so that the user knows where to look.
        for (int o = 0; o < 2; ++o) {
            // Index 1 of each block holds the profile's name. A "Nicht übernommen" line must
            // appear exactly when some profiles were kept and this one was not, so a fall back to
            // the defaults names none.
            const QString profil = QStringLiteral("Profil %1 „%2“").arg(o + 1).arg(original.at(Ini::KopfZeilen + Ini::BlockZeilen * o + 1));
            QCOMPARE(geladen.warnung.contains(QStringLiteral("Nicht übernommen: ") + profil),
                     !behalten.isEmpty() && !behalten.contains(o));
        }

        const IniDaten& d = geladen.daten;
        QVERIFY2(pruefeIniDaten(d).isEmpty(), qPrintable(pruefeIniDaten(d)));
        QCOMPARE(ProfilNamen(d), namen);
        QCOMPARE(d.aktivesProfil(), aktiv);
        for (int k = 0; k < namen.size(); ++k) {
            // Kept block k in the result must equal original block behalten[k] line by line,
            // except the name, which the namen column checks. With nothing kept, the single block
            // must equal the defaults.
            const int von = behalten.isEmpty() ? Ini::KopfZeilen
                                               : Ini::KopfZeilen + Ini::BlockZeilen * behalten.at(k);
            const QStringList quelle = behalten.isEmpty() ? Ini::standardInhalt() : original;
            for (int o = 0; o < Ini::BlockZeilen; ++o)
                if (o != Ini::Profil::Name)
                    QCOMPARE(d.zeile(Ini::KopfZeilen + Ini::BlockZeilen * k + o), quelle.at(von + o));
        }
        for (auto it = kopf.begin(); it != kopf.end(); ++it)
            QCOMPARE(d.zeile(it.key()), it.value());
        QVERIFY(!d.alsBytes().contains("\xef\xbf\xbd")); // no replacement character saved

        // Saving the repaired data and loading it again must give no warning and the same lines,
        // and the .defekt copy must stay as it was.
        d.speichereInDatei(ini);
        const GeladeneEinstellungen wieder = LadeEinstellungen(ini);
        QCOMPARE(wieder.warnung, QString());
        QCOMPARE(wieder.daten.zeilen(), d.zeilen());
        QVERIFY(inhalt(ini + QStringLiteral(".defekt")) == bytes);
    }

    void rettenBehaeltVollstaendigeProfile()
    {
        QStringList z = Ini::standardInhalt();
        QStringList block = z.mid(Ini::KopfZeilen);
        block[Ini::Profil::Name] = QStringLiteral("Zweites");
        z += block;
        // Index 1 claims three profiles and index 3 names profile 2, but only profiles 0 and 1
        // exist.
        z[Ini::AnzahlProfile] = QStringLiteral("3"); // names three profiles, holds two
        z[Ini::AktivesProfil] = QStringLiteral("2");
        const IniDaten gerettet = rettbarerInhalt(IniDaten(z));
        // The repair counts the complete blocks present, 2. The active profile, pointing past
        // them, falls back to 0.
        QCOMPARE(gerettet.zeile(Ini::AnzahlProfile), QStringLiteral("2"));
        QCOMPARE(gerettet.zeile(Ini::AktivesProfil), QStringLiteral("0"));
        QCOMPARE(gerettet.anzahl(), Ini::KopfZeilen + 2 * Ini::BlockZeilen);
        QCOMPARE(gerettet.zeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Name), QStringLiteral("Zweites"));
        // A single line holds no usable block, so the repair gives the defaults.
        QVERIFY(rettbarerInhalt(IniDaten(QStringList{"kaputt"})).zeilen() == Ini::standardInhalt());
    }

    // A huge line 3 is a missing profile, never an index that wrapped around.
    void riesigesAktivesProfil_data()
    {
        QTest::addColumn<QString>("wert");
        QTest::newRow("102261127") << "102261127";
        QTest::newRow("2147483647") << "2147483647";
        QTest::newRow("-2147483648") << "-2147483648";
    }
    void riesigesAktivesProfil()
    {
        QFETCH(QString, wert);
        IniDaten daten(Ini::standardInhalt());
        daten.setzeZeile(Ini::AktivesProfil, wert);
        // profilWert must throw for each of these values. 102261127 × 21 lines overflows an int,
        // and the others lie outside the single profile.
        QVERIFY_THROWS_EXCEPTION(VorlanFehler, daten.profilWert(Ini::Profil::Name));
    }

    void aktivesProfil()
    {
        QStringList z = Ini::standardInhalt();
        QStringList block = z.mid(Ini::KopfZeilen);
        block[Ini::Profil::Name] = QStringLiteral("Profil 2");
        z += block;
        z[Ini::AnzahlProfile] = QStringLiteral("2");
        z[Ini::AktivesProfil] = QStringLiteral("1");
        IniDaten daten(z);
        // With index 3 at 1, the active block starts after the header and one block: 22 + 21 = 43.
        QCOMPARE(daten.profilBasis(), Ini::KopfZeilen + Ini::BlockZeilen);
        QCOMPARE(daten.profilWert(Ini::Profil::Name), QStringLiteral("Profil 2"));
    }
};

QTEST_GUILESS_MAIN(IniDatenTest)
#include "inidaten_test.moc"
