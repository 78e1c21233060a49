// The profile values the settings lines have no place for (a circular fisheye's projection, field of view and
// circles; a sensor outside the table) live in a file beside vorlan.ini: the settings lines stay exactly what
// every reader of them expects, the new values survive a round trip, and a file this program cannot read is
// never overwritten.
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Profil.h"
#include "app/Profilzusatz.h"

#include "TestUmgebung.h"

#include <QtTest>

class ProfilzusatzTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;

    QString pfad(const QString& name) const { return m_ordner.filePath(name); }

private slots:
    void rundreise()
    {
        Profil p = leseProfil(IniDaten(Ini::standardInhalt()));
        p.objektiv = Objektivtyp::Zirkulaer;
        p.kreisprojektion = Linsenart::Aequisolid;
        p.kreisBildwinkel = 183.5;
        p.kreise = {Kreisvorgabe{2272, 1704, Bildkreis{1131.5, 954.25, 722.75}}, Kreisvorgabe{4288, 2848, Bildkreis{2163.5, 1405, 2022}}};
        p.sensorangabe = Sensorangabe{Sensorquelle::Cropfaktor, 5.6, 0, 0};
        Profilzusaetze zusaetze;
        Uebernimm(zusaetze, p);
        Profil zweites = p;
        zweites.name = QStringLiteral("Drohne");
        zweites.sensorangabe = Sensorangabe{Sensorquelle::Seiten, 0, 6.17, 4.55};
        zweites.kreise.clear();
        Uebernimm(zusaetze, zweites);
        SchreibeProfilzusaetze(pfad(QStringLiteral("rund.json")), zusaetze);

        const Profilzusaetze gelesen = LeseProfilzusaetze(pfad(QStringLiteral("rund.json")));
        QCOMPARE(gelesen.size(), size_t(2));
        Profil zurueck;
        zurueck.name = p.name;
        WendeAn(gelesen, zurueck);
        QCOMPARE(zurueck.kreisprojektion, Linsenart::Aequisolid);
        QCOMPARE(zurueck.kreisBildwinkel, 183.5);
        QVERIFY(zurueck.kreise == p.kreise);
        QVERIFY(zurueck.sensorangabe == p.sensorangabe);
        zurueck.name = QStringLiteral("Drohne");
        WendeAn(gelesen, zurueck);
        QVERIFY(zurueck.sensorangabe == zweites.sensorangabe);
        QVERIFY(zurueck.kreise.empty());
        // a profile without an entry has the defaults
        zurueck.name = QStringLiteral("Unbekannt");
        WendeAn(gelesen, zurueck);
        QVERIFY(zurueck.kreise.empty() && zurueck.kreisBildwinkel == 180 && zurueck.sensorangabe == Sensorangabe());
    }

    void einstellungszeilenBleiben()
    {
        // The settings file of a profile with new values is byte for byte the one without them.
        const IniDaten vorher(Ini::standardInhalt());
        IniDaten daten = vorher;
        Profil p = leseProfil(daten);
        p.kreisprojektion = Linsenart::Thoby;
        p.kreisBildwinkel = 190;
        p.sensorangabe = Sensorangabe{Sensorquelle::AusFoto, 0, 0, 0};
        schreibeProfil(daten, p);
        QCOMPARE(daten.zeilen(), vorher.zeilen());

        // Nothing but defaults: no entry at all.
        Profilzusaetze zusaetze;
        Uebernimm(zusaetze, p);
        QCOMPARE(zusaetze.size(), size_t(1));
        Uebernimm(zusaetze, leseProfil(vorher));
        QVERIFY(zusaetze.empty());
    }

    void fehlendeDateiIstLeer() { QVERIFY(LeseProfilzusaetze(pfad(QStringLiteral("gibtsnicht.json"))).empty()); }

    void unlesbareDateiBleibt_data()
    {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::newRow("abgeschnitten") << QByteArray("{\"profile\": {\"Profil 1\": {\"kreisBild");
        QTest::newRow("kein Objekt") << QByteArray("[1, 2, 3]");
        QTest::newRow("Binärdaten") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10);
    }
    void unlesbareDateiBleibt()
    {
        QFETCH(QByteArray, inhalt);
        const QString datei = pfad(QStringLiteral("kaputt.json"));
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(inhalt);
        f.close();
        const QString text = TestUmgebung::fehlerText([&] { LeseProfilzusaetze(datei); });
        QVERIFY2(text.contains(QStringLiteral("kaputt.json")) && text.contains(QStringLiteral("unverändert")), qPrintable(text));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), inhalt);
    }

    void unbekannteWerteBleibenVorgabe()
    {
        // A value a later version may write (or a typo) leaves the default, not the whole file unreadable.
        const QString datei = pfad(QStringLiteral("spaeter.json"));
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"({"version": 2, "profile": {"P": {"kreisprojektion": "fischig", "kreisBildwinkel": 999,
                 "kreise": [{"fotoBreite": 10, "fotoHoehe": 10, "x": 5, "y": 5, "r": -1}],
                 "sensor": {"quelle": "cropfaktor", "cropfaktor": 4.8}, "neu": true}}})");
        f.close();
        Profil p;
        p.name = QStringLiteral("P");
        WendeAn(LeseProfilzusaetze(datei), p);
        QCOMPARE(p.kreisprojektion, Linsenart::Aequidistant);
        QCOMPARE(p.kreisBildwinkel, 180.0);
        QVERIFY(p.kreise.empty());
        QCOMPARE(p.sensorangabe.cropfaktor, 4.8);
    }
};

QTEST_GUILESS_MAIN(ProfilzusatzTest)
#include "profilzusatz_test.moc"
