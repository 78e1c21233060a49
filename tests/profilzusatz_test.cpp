// The profile values the settings lines have no place for (a circular fisheye's projection, field of view and
// circles; a sensor outside the table) live in a file beside vorlan.ini: the settings lines stay exactly what
// every reader of them expects, the new values survive a round trip, and a file this program cannot read is
// never overwritten.
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Profil.h"
#include "app/Profilzusatz.h"

#include "TestUmgebung.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

    // A value out of its range keeps the default, so no run or preview works with it; the entry names it, with
    // the file, the profile and the range, for whoever reads the file.
    void werteAusserhalbIhresBereichs_data()
    {
        QTest::addColumn<QByteArray>("eintrag");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("Cropfaktor 0") << QByteArray(R"({"sensor": {"quelle": "cropfaktor", "cropfaktor": 0}})")
                                      << "der Wert 0 für den Cropfaktor ungültig; erlaubt: 0,2 bis 20.";
        QTest::newRow("Cropfaktor fehlt") << QByteArray(R"({"sensor": {"quelle": "cropfaktor"}})")
                                          << "fehlt beim Profil „P“ der Wert für den Cropfaktor; erlaubt: 0,2 bis 20.";
        QTest::newRow("Cropfaktor als Text") << QByteArray(R"({"sensor": {"quelle": "cropfaktor", "cropfaktor": "2"}})")
                                             << "der Wert „2“ für den Cropfaktor ungültig";
        QTest::newRow("Seite 1e9 mm")
            << QByteArray(R"({"sensor": {"quelle": "seiten", "breiteMm": 1e9, "hoeheMm": 4.55}})")
            << "der Wert 1 · 10⁹ für die Seiten des Sensors ungültig; erlaubt: 0,5 bis 999 mm.";
        QTest::newRow("Bildwinkel stereografisch")
            << QByteArray(R"({"kreisprojektion": "stereografisch", "kreisBildwinkel": 360})")
            << "der Wert 360 für den Bildwinkel des Bildkreises ungültig; erlaubt mit der Projektion „stereografisch“: "
               "1 bis 359°.";
        QTest::newRow("Bildkreis neben dem Foto")
            << QByteArray(R"({"kreise": [{"fotoBreite": 300, "fotoHoehe": 200, "x": 400, "y": 100, "r": 90}]})")
            << "ein Bildkreis für Fotos von 300 × 200 Pixeln ungültig: die Mitte (400; 100) liegt nicht auf dem Foto "
               "von 300 × 200 Pixeln.";
    }
    void werteAusserhalbIhresBereichs()
    {
        QFETCH(QByteArray, eintrag);
        QFETCH(QString, meldung);
        const QString datei = pfad(QStringLiteral("bereich.json"));
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"({"profile": {"P": )" + eintrag + R"(, "Q": {"kreisBildwinkel": 190}}})");
        f.close();
        const Profilzusaetze zusaetze = LeseProfilzusaetze(datei);
        Profil p;
        p.name = QStringLiteral("P");
        WendeAn(zusaetze, p);
        QVERIFY(p.sensorangabe == Sensorangabe());
        QCOMPARE(p.kreisBildwinkel, 180.0);
        QVERIFY(p.kreise.empty());
        const QString text = TestUmgebung::fehlerText([&] { PruefeProfilzusatz(zusaetze, QStringLiteral("P")); });
        QVERIFY2(text.startsWith(QStringLiteral("In %1 ").arg(datei)) && text.contains(meldung), qPrintable(text));
        QCOMPARE(TestUmgebung::fehlerText([&] { PruefeProfilzusatz(zusaetze, QStringLiteral("Q")); }), QString());
    }

    // What this version does not understand survives a save: a later version number, keys it does not know (at
    // every level), a projection or sensor source it has no name for, an entry that is no object; a changed value
    // is put in beside them.
    void unbekanntesBleibtBeimSchreiben()
    {
        const QString datei = pfad(QStringLiteral("neuer.json"));
        QFile f(datei);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"({"version": 3, "geraet": {"id": 7}, "profile": {
                   "A": {"kreisprojektion": "fischig", "kreisBildwinkel": 190, "vignette": [0.1, 0.2],
                         "kreise": [{"fotoBreite": 300, "fotoHoehe": 200, "x": 150, "y": 100, "r": 90, "sicher": true}],
                         "sensor": {"quelle": "lidar", "tiefe": 4}},
                   "B": {"sensor": {"quelle": "cropfaktor", "cropfaktor": 2, "notiz": "x"}, "farbe": "rot"},
                   "C": 5}})");
        f.close();
        QJsonObject kopf;
        Profilzusaetze zusaetze = LeseProfilzusaetze(datei, &kopf);
        QCOMPARE(zusaetze.at(QStringLiteral("A")).kreisprojektion, Linsenart::Aequidistant);
        // B's crop factor changes; A is written as it was read.
        zusaetze.at(QStringLiteral("B")).sensorangabe.cropfaktor = 5.6;
        SchreibeProfilzusaetze(datei, zusaetze, kopf);

        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject ganz = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(ganz.value(QStringLiteral("version")).toInt(), 3);
        QCOMPARE(ganz.value(QStringLiteral("geraet")).toObject().value(QStringLiteral("id")).toInt(), 7);
        const QJsonObject profile = ganz.value(QStringLiteral("profile")).toObject();
        const QJsonObject a = profile.value(QStringLiteral("A")).toObject();
        QCOMPARE(a.value(QStringLiteral("kreisprojektion")).toString(), QStringLiteral("fischig"));
        QCOMPARE(a.value(QStringLiteral("vignette")).toArray(), (QJsonArray{0.1, 0.2}));
        QCOMPARE(a.value(QStringLiteral("kreise")).toArray().first().toObject().value(QStringLiteral("sicher")), QJsonValue(true));
        QCOMPARE(a.value(QStringLiteral("sensor")).toObject(),
                 (QJsonObject{{QStringLiteral("quelle"), QStringLiteral("lidar")}, {QStringLiteral("tiefe"), 4}}));
        const QJsonObject b = profile.value(QStringLiteral("B")).toObject();
        QCOMPARE(b.value(QStringLiteral("farbe")).toString(), QStringLiteral("rot"));
        QCOMPARE(b.value(QStringLiteral("sensor")).toObject(),
                 (QJsonObject{{QStringLiteral("quelle"), QStringLiteral("cropfaktor")},
                              {QStringLiteral("cropfaktor"), 5.6},
                              {QStringLiteral("notiz"), QStringLiteral("x")}}));
        QCOMPARE(profile.value(QStringLiteral("C")), QJsonValue(5));
    }
};

QTEST_GUILESS_MAIN(ProfilzusatzTest)
#include "profilzusatz_test.moc"
