#include "app/Fehler.h"
#include "app/IniDaten.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class IniDatenTest : public QObject {
    Q_OBJECT

private slots:
    void standardHat43Zeilen()
    {
        const QStringList s = Ini::standardInhalt();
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
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n\r\n") << QStringList{"a", "b", ""};
        QTest::newRow("LF") << QByteArray("a\nb\n\n") << QStringList{"a", "b", ""};
        QTest::newRow("CR") << QByteArray("a\rb\r\r") << QStringList{"a", "b", ""};
        QTest::newRow("gemischt, ohne letzten Umbruch") << QByteArray("a\r\nb\rc\nd") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("leer") << QByteArray() << QStringList{};
        QTest::newRow("Umlaute") << QByteArray("Gr\xc3\xb6\xc3\x9f" "e\r\n") << QStringList{QStringLiteral("Größe")};
    }
    void zeilenende()
    {
        QFETCH(QByteArray, inhalt);
        QFETCH(QStringList, zeilen);
        QCOMPARE(IniDaten::zerlegeZeilen(inhalt), zeilen);
    }

    void speichernUndLadenByteFuerByte()
    {
        QTemporaryDir dir;
        const QString pfad = dir.filePath(QStringLiteral("vorlan.ini"));
        IniDaten daten(Ini::standardInhalt());
        daten.setzeProfilWert(Ini::Profil::Name, QStringLiteral("Fähre über Öresund ß"));
        daten.speichereInDatei(pfad);
        QFile f(pfad);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.endsWith("\r\n\r\n"));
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
        f.write(Ini::standardInhalt().join('\n').toUtf8() + "\n");
        f.close();
        IniDaten daten;
        daten.ladeAusDatei(pfad);
        QCOMPARE(daten.anzahl(), 43);
        daten.speichereInDatei(pfad);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes, IniDaten(Ini::standardInhalt()).alsBytes());
    }

    void speichernInUnbeschreibbaresVerzeichnisWirft()
    {
        IniDaten daten(Ini::standardInhalt());
        QVERIFY_THROWS_EXCEPTION(VorlanFehler, daten.speichereInDatei(QStringLiteral("/proc/gibt-es-nicht/vorlan.ini")));
    }

    void dezimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gueltig");
        QTest::addColumn<double>("wert");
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
        if (gueltig)
            QCOMPARE(Ini::zuDezimal(text), wert);
        else
            QVERIFY_THROWS_EXCEPTION(VorlanFehler, Ini::zuDezimal(text));
    }

    void dezimalSchreiben_data()
    {
        QTest::addColumn<double>("wert");
        QTest::addColumn<QString>("text");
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
            QCOMPARE(f.text(), QStringLiteral("\"zwei\" is an invalid integer"));
        }
    }

    void migration_data()
    {
        QTest::addColumn<QStringList>("alt");
        QTest::addColumn<int>("auswahl");
        const QStringList neu = Ini::standardInhalt();
        QStringList ohneAlles = neu.mid(0, 8) + QStringList{QString()} + neu.mid(Ini::KopfZeilen);
        QStringList ohneExperten = neu.mid(0, 10) + QStringList{QString()} + neu.mid(Ini::KopfZeilen);
        QStringList nummer = neu;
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
        daten.setzeZeile(daten.anzahl() - 20, QStringLiteral("Mein Ü-Profil"));
        QCOMPARE(migriereLayout(daten), auswahl);
        QCOMPARE(daten.anzahl(), 43);
        QStringList erwartet = Ini::standardInhalt();
        erwartet[Ini::Ausgabename] = Ini::Ausgabenamen.at(auswahl);
        erwartet[Ini::KopfZeilen + Ini::Profil::Name] = QStringLiteral("Mein Ü-Profil");
        QCOMPARE(daten.zeilen(), erwartet);
    }

    void pruefung_data()
    {
        QTest::addColumn<int>("zeile");
        QTest::addColumn<QString>("wert");
        QTest::addColumn<bool>("gueltig");
        QTest::newRow("unverändert") << 0 << "[AnzahlProfile]" << true;
        QTest::newRow("Anzahl keine Zahl") << 1 << "eins" << false;
        QTest::newRow("Anzahl zu groß") << 1 << "2" << false;
        QTest::newRow("aktiv außerhalb") << 3 << "1" << false;
        QTest::newRow("aktiv negativ") << 3 << "-1" << false;
        QTest::newRow("Fenster leer") << 19 << "" << true;
        QTest::newRow("Fenster negativ") << 19 << "-8" << true;
        QTest::newRow("Fenster Text") << 20 << "oben" << false;
        QTest::newRow("Stauchung Text") << 22 + 15 << "viel" << false;
        QTest::newRow("Sensor Text") << 22 + 17 << "" << false;
        QTest::newRow("Qualität 150 bleibt") << 15 << "150" << true;
        // 21 times these counts does not fit an int.
        QTest::newRow("Anzahl 102261127") << 1 << "102261127" << false;
        QTest::newRow("Anzahl 2147483647") << 1 << "2147483647" << false;
        QTest::newRow("aktiv 2147483647") << 3 << "2147483647" << false;
    }
    void pruefung()
    {
        QFETCH(int, zeile);
        QFETCH(QString, wert);
        QFETCH(bool, gueltig);
        IniDaten daten(Ini::standardInhalt());
        daten.setzeZeile(zeile, wert);
        QCOMPARE(pruefeIniDaten(daten).isEmpty(), gueltig);
        const IniDaten gerettet = rettbarerInhalt(daten);
        QVERIFY2(pruefeIniDaten(gerettet).isEmpty(), qPrintable(pruefeIniDaten(gerettet)));
    }

    void rettenBehaeltVollstaendigeProfile()
    {
        QStringList z = Ini::standardInhalt();
        QStringList block = z.mid(Ini::KopfZeilen);
        block[Ini::Profil::Name] = QStringLiteral("Zweites");
        z += block;
        z[Ini::AnzahlProfile] = QStringLiteral("3"); // names three profiles, holds two
        z[Ini::AktivesProfil] = QStringLiteral("2");
        const IniDaten gerettet = rettbarerInhalt(IniDaten(z));
        QCOMPARE(gerettet.zeile(Ini::AnzahlProfile), QStringLiteral("2"));
        QCOMPARE(gerettet.zeile(Ini::AktivesProfil), QStringLiteral("0"));
        QCOMPARE(gerettet.anzahl(), Ini::KopfZeilen + 2 * Ini::BlockZeilen);
        QCOMPARE(gerettet.zeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Name), QStringLiteral("Zweites"));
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
        QCOMPARE(daten.profilBasis(), Ini::KopfZeilen + Ini::BlockZeilen);
        QCOMPARE(daten.profilWert(Ini::Profil::Name), QStringLiteral("Profil 2"));
    }
};

QTEST_GUILESS_MAIN(IniDatenTest)
#include "inidaten_test.moc"
