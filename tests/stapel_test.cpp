// The batch object with a recording reporter and the real Nona and ExifTool.
#include "StapelHilfen.h"
#include "TestUmgebung.h"
#include "app/Fehler.h"
#include "batch/Stapel.h"
#include "imaging/BildDatei.h"

#include <QDir>
#include <QQueue>
#include <QRegularExpression>
#include <QtTest>

using namespace StapelHilfen;

namespace {

// Records what the batch reports; answers the questions and the horizon picker from queues.
class ProtokollMelder : public StapelMelder {
public:
    QStringList protokoll;       // in order: "beginn", "titel:…", "fortschritt:b/p", "meldung:…", "frage", "scheitel", "ende"
    QStringList meldungen;
    QQueue<bool> antworten;
    QQueue<std::optional<int>> scheitel;
    QString titelJetzt;
    int balken = 0;
    int prozent = -1;
    std::function<void(const QString&)> beiTitel;

    void titel(const QString& text) override
    {
        titelJetzt = text;
        protokoll.append(QStringLiteral("titel:") + text);
        if (beiTitel)
            beiTitel(text);
    }
    void fortschritt(int b, int p) override
    {
        balken = b;
        prozent = p;
        protokoll.append(QStringLiteral("fortschritt:%1/%2").arg(b).arg(p));
    }
    void ereignisse() override {}
    void meldung(const QString& text) override
    {
        meldungen.append(text);
        protokoll.append(QStringLiteral("meldung:") + text);
    }
    bool frage(const QString&, const QString&) override
    {
        protokoll.append(QStringLiteral("frage"));
        return antworten.isEmpty() ? false : antworten.dequeue();
    }
    void beginn() override { protokoll.append(QStringLiteral("beginn")); }
    void ende() override { protokoll.append(QStringLiteral("ende")); }
    std::optional<int> horizontScheitel(const QImage& bild, const QString&) override
    {
        protokoll.append(QStringLiteral("scheitel"));
        if (scheitel.isEmpty())
            return bild.height() / 2;
        return scheitel.dequeue();
    }
    QStringList nur(const QString& art) const
    {
        QStringList treffer;
        for (const QString& e : protokoll)
            if (e.startsWith(art))
                treffer.append(e.mid(art.size()));
        return treffer;
    }
};

struct Aufbau {
    TestUmgebung::Arbeitsordner ordner;
    IniDaten daten = TestUmgebung::standardEinstellungen();
    ProtokollLaeufer laeufer;
    ProtokollMelder melder;
    Stapel stapel{daten, ordner.umgebung, laeufer, melder};
    QString fotos;

    Aufbau()
    {
        QDir(ordner.ordner.path()).mkpath(QStringLiteral("fotos"));
        fotos = ordner.pfad(QStringLiteral("fotos/"));
    }
    QString foto(const QString& name) const { return fotos + name; }
    QStringList dateien() const { return QDir(fotos).entryList(QDir::Files, QDir::Name); }
    QStringList arbeitsdateien() const
    {
        return QDir(ordner.umgebung.tempVerzeichnis).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

} // namespace

class StapelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (TestUmgebung::nona().isEmpty() || TestUmgebung::exiftool().isEmpty())
            QFAIL("nona and exiftool must be installed");
    }

    void prozent_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("p");
        QTest::newRow("1/8: 12,5 zur geraden 12") << 1 << 8 << 12;
        QTest::newRow("3/8: 37,5 zur geraden 38") << 3 << 8 << 38;
        QTest::newRow("5/8: 62,5 zur geraden 62") << 5 << 8 << 62;
        QTest::newRow("7/8: 87,5 zur geraden 88") << 7 << 8 << 88;
        QTest::newRow("1/3") << 1 << 3 << 33;
        QTest::newRow("2/3") << 2 << 3 << 67;
        QTest::newRow("3/3") << 3 << 3 << 100;
        QTest::newRow("1/200: 0,5 zur geraden 0") << 1 << 200 << 0;
        QTest::newRow("3/200: 1,5 zur geraden 2") << 3 << 200 << 2;
        QTest::newRow("leere Liste") << 0 << 0 << 0;
    }
    void prozent()
    {
        QFETCH(int, k);
        QFETCH(int, n);
        QFETCH(int, p);
        QCOMPARE(Prozent(k, n), p);
    }

    void dreiFotosMeldenJedenSchritt()
    {
        Aufbau a;
        QStringList liste;
        for (int i = 1; i <= 3; ++i)
            liste << schreibeFoto(a.foto(QStringLiteral("p%1.jpg").arg(i)), 160, 120);
        QStringList zustandBeiNona;
        QStringList titelBeiExiftool;
        a.laeufer.vorStart = [&](const QString& programm, const QStringList&) {
            if (programm == QLatin1String("nona"))
                zustandBeiNona << QStringLiteral("%1/%2 %3").arg(a.melder.balken).arg(a.melder.prozent).arg(a.melder.titelJetzt);
            else
                titelBeiExiftool << a.melder.titelJetzt;
        };
        a.stapel.lauf(liste);

        // While Nona runs, the bar already counts the photo, the label does not yet.
        QCOMPARE(zustandBeiNona, (QStringList{"33/0 #1/3: Entfische Bild", "67/33 #2/3: Entfische Bild",
                                              "100/67 #3/3: Entfische Bild"}));
        QCOMPARE(titelBeiExiftool,
                 (QStringList{"#1/3: Kopiere Exif-Daten", "#2/3: Kopiere Exif-Daten", "#3/3: Kopiere Exif-Daten"}));
        QCOMPARE(a.melder.protokoll.first(), QStringLiteral("beginn"));
        QCOMPARE(a.melder.protokoll.last(), QStringLiteral("ende"));
        QCOMPARE(a.melder.nur(QStringLiteral("fortschritt:")),
                 (QStringList{"33/0", "33/33", "67/33", "67/67", "100/67", "100/100"}));
        QVERIFY(a.melder.meldungen.isEmpty());
        QCOMPARE(a.dateien(), (QStringList{"p1.jpg", "p1_Profil 1.jpg", "p2.jpg", "p2_Profil 1.jpg", "p3.jpg",
                                          "p3_Profil 1.jpg"}));
        QCOMPARE(reste(a.fotos), QStringList());
        QCOMPARE(a.arbeitsdateien(), QStringList());
    }

    void defekteKopfdatenWerdenGemeldet_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<QString>("text");
        QTest::newRow("gewöhnlicher Weg") << "Panini" << "Bilddatei Fehlerhaft!";
        QTest::newRow("Horizont-Weg") << "Horizont begradigen" << "Bilddatei fehlerhaft!";
    }
    void defekteKopfdatenWerdenGemeldet()
    {
        QFETCH(QString, projektion);
        QFETCH(QString, text);
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
        const QStringList liste{schreibeKeinBild(a.foto(QStringLiteral("kaputt.jpg"))),
                                schreibeFoto(a.foto(QStringLiteral("gut.jpg")), 160, 120)};
        a.stapel.lauf(liste);
        QCOMPARE(a.melder.meldungen, QStringList{text});
        QCOMPARE(a.dateien(), (QStringList{"gut.jpg", "gut_Profil 1.jpg", "kaputt.jpg"}));
        QCOMPARE(a.melder.nur(QStringLiteral("fortschritt:")).last(), QStringLiteral("100/100"));
        QCOMPARE(a.laeufer.anzahl(QStringLiteral("nona")), 1);
    }

    void ohneNonaWirdNichtsAngefasst_data()
    {
        QTest::addColumn<QString>("ausgabename");
        QTest::addColumn<QStringList>("erwartet");
        QTest::newRow("Profilname anhängen")
            << "Profilname anhängen" << QStringList{"beginn", "ende"};
        QTest::newRow("Originaldatei überschreiben, Ja")
            << "Originaldatei überschreiben" << QStringList{"beginn", "frage", "ende"};
    }
    void ohneNonaWirdNichtsAngefasst()
    {
        QFETCH(QString, ausgabename);
        QFETCH(QStringList, erwartet);
        Aufbau a;
        a.daten.setzeZeile(Ini::Ausgabename, ausgabename);
        a.daten.setzeProfilWert(Ini::Profil::PfadZuNona, a.ordner.pfad(QStringLiteral("gibtsnicht/nona")));
        a.melder.antworten.enqueue(true);
        const QString foto = schreibeFoto(a.foto(QStringLiteral("a.jpg")), 160, 120);
        const QByteArray vorher = inhalt(foto);
        a.stapel.lauf({foto});
        QCOMPARE(a.melder.meldungen, QStringList{QStringLiteral("Fehler: Nona.exe nicht gefunden!")});
        QCOMPARE(a.melder.protokoll.filter(QRegularExpression("^(beginn|frage|ende)$")), erwartet);
        QVERIFY(a.melder.nur(QStringLiteral("fortschritt:")).isEmpty());
        QVERIFY(a.laeufer.aufrufe.isEmpty());
        QCOMPARE(a.dateien(), QStringList{"a.jpg"});
        QCOMPARE(inhalt(foto), vorher);
    }

    void fehlerBeendetDenStapelUndRaeumtAuf()
    {
        Aufbau a;
        const QStringList liste{schreibeFoto(a.foto(QStringLiteral("a.tif")), 160, 120),
                                schreibeKaputtesTiff(a.foto(QStringLiteral("b.tif"))),
                                schreibeFoto(a.foto(QStringLiteral("c.tif")), 160, 120)};
        QString text;
        try {
            a.stapel.lauf(liste);
            QFAIL("the damaged TIFF must end the batch");
        } catch (const VorlanFehler& fehler) {
            text = fehler.text();
        }
        // The message names the photo and the step.
        QVERIFY2(text.contains(liste.at(1)) && text.contains(QStringLiteral("Entfische Bild")), qPrintable(text));
        QCOMPARE(a.melder.protokoll.last(), QStringLiteral("ende"));
        // The first photo keeps its output; nothing of the failed one and nothing of the third.
        QCOMPARE(a.dateien(), (QStringList{"a.tif", "a_Profil 1.tif", "b.tif", "c.tif"}));
        QCOMPARE(reste(a.fotos), QStringList());
        QCOMPARE(a.arbeitsdateien(), QStringList());
        QCOMPARE(a.laeufer.anzahl(QStringLiteral("nona")), 2);
    }

    void ueberschreibenOhneZustimmungLaesstAllesStehen()
    {
        Aufbau a;
        a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        a.melder.antworten.enqueue(false);
        const QString foto = schreibeFoto(a.foto(QStringLiteral("a.jpg")), 160, 120);
        const QByteArray vorher = inhalt(foto);
        a.stapel.lauf({foto});
        QCOMPARE(a.melder.nur(QStringLiteral("frage")).size(), 1);
        QVERIFY(a.melder.meldungen.isEmpty());
        QVERIFY(a.laeufer.aufrufe.isEmpty());
        QCOMPARE(inhalt(foto), vorher);
    }

    void misslungenesUeberschreibenLaesstDasOriginal()
    {
        Aufbau a;
        a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        a.melder.antworten.enqueue(true);
        const QString foto = schreibeKaputtesTiff(a.foto(QStringLiteral("b.tif")));
        const QByteArray vorher = inhalt(foto);
        QVERIFY_THROWS_EXCEPTION(VorlanFehler, a.stapel.lauf({foto}));
        QCOMPARE(inhalt(foto), vorher);
        QCOMPARE(a.dateien(), QStringList{"b.tif"});
        QCOMPARE(reste(a.fotos), QStringList());
    }

    void ueberschreibenErsetztErstDasFertigeBild()
    {
        Aufbau a;
        a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        a.melder.antworten.enqueue(true);
        const QString foto = schreibeFoto(a.foto(QStringLiteral("a.jpg")), 160, 120);
        exiftool({QStringLiteral("-overwrite_original"), QStringLiteral("-Artist=Testerin"), foto});
        const QByteArray vorher = inhalt(foto);
        // Whenever a tool starts, the original is still the untouched file.
        bool originalUnberuehrt = true;
        a.laeufer.vorStart = [&](const QString&, const QStringList&) { originalUnberuehrt &= inhalt(foto) == vorher; };
        a.stapel.lauf({foto});
        QVERIFY(originalUnberuehrt);
        QVERIFY(inhalt(foto) != vorher);
        QCOMPARE(a.dateien(), QStringList{"a.jpg"});
        QCOMPARE(tag(foto, QStringLiteral("Artist")), QStringLiteral("Testerin"));
        QCOMPARE(reste(a.fotos), QStringList());
    }

    void orientierungsmarke_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<int>("erwartet");
        QTest::newRow("Panini hochkant") << "Panini" << 120 << 160 << 6;
        QTest::newRow("Panini quadratisch") << "Panini" << 140 << 140 << 6;
        QTest::newRow("Panini quer") << "Panini" << 160 << 120 << 0;
        QTest::newRow("rectilinear hochkant") << "rectilinear" << 120 << 160 << 0;
    }
    void orientierungsmarke()
    {
        QFETCH(QString, projektion);
        QFETCH(int, breite);
        QFETCH(int, hoehe);
        QFETCH(int, erwartet);
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
        const QString foto = schreibeFoto(a.foto(QStringLiteral("a.jpg")), breite, hoehe);
        a.stapel.lauf({foto});
        QCOMPARE(orientierung(a.foto(QStringLiteral("a_Profil 1.jpg"))), erwartet);
    }

    void horizontNurImQuerformat_data()
    {
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<int>("marke");
        QTest::newRow("hochkant") << 120 << 160 << 0;
        QTest::newRow("quadratisch") << 140 << 140 << 0;
        QTest::newRow("quer, Orientierung 6") << 160 << 120 << 6;
        QTest::newRow("quer, Orientierung 8") << 160 << 120 << 8;
    }
    void horizontNurImQuerformat()
    {
        QFETCH(int, breite);
        QFETCH(int, hoehe);
        QFETCH(int, marke);
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        const QString abgelehnt = schreibeFoto(a.foto(QStringLiteral("a.jpg")), breite, hoehe);
        if (marke)
            setzeOrientierung(abgelehnt, marke);
        const QString gut = schreibeFoto(a.foto(QStringLiteral("b.jpg")), 160, 120);
        a.stapel.lauf({abgelehnt, gut});
        QCOMPARE(a.melder.meldungen, QStringList{QStringLiteral("Fehler! Bild muss im Querformat vorliegen!")});
        // The picker was shown for the good photo only, and the batch went on to it.
        QCOMPARE(a.melder.nur(QStringLiteral("scheitel")).size(), 1);
        QCOMPARE(a.dateien(), (QStringList{"a.jpg", "b.jpg", "b_Profil 1.jpg"}));
    }

    void sehrBreitesFotoOhneRiesenleinwand()
    {
        // The photo itself is remapped: a 4000 x 100 strip needs no 4000 x 160000 canvas and is not refused.
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        const QString foto = schreibeFoto(a.foto(QStringLiteral("streifen.jpg")), 4000, 100);
        a.stapel.lauf({foto});
        QCOMPARE(a.melder.meldungen, QStringList());
        QCOMPARE(LadeBild(a.foto(QStringLiteral("streifen_Profil 1.jpg"))).size(), QSize(4000, 100));
    }

    void horizontWegSchrittFuerSchritt()
    {
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        const QString foto = schreibeFoto(a.foto(QStringLiteral("P1.JPG")), 200, 120);
        a.stapel.lauf({foto});
        QCOMPARE(a.melder.nur(QStringLiteral("titel:")),
                 (QStringList{"Lade Datei P1.JPG...", "Entfische Bilder", "#1/1: Entfische Bild",
                              "#1/1: Kopiere Exif-Daten"}));
        QCOMPARE(a.melder.nur(QStringLiteral("fortschritt:")), (QStringList{"0/0", "100/100"}));
        const QImage aus = LadeBild(a.foto(QStringLiteral("P1_Profil 1.JPG")));
        // Size mode "wie Eingangsgröße": the photo's own size.
        QCOMPARE(aus.size(), QSize(200, 120));
        QCOMPARE(orientierung(a.foto(QStringLiteral("P1_Profil 1.JPG"))), 0);
        QCOMPARE(a.arbeitsdateien(), QStringList());
        QCOMPARE(reste(a.fotos), QStringList());
    }

    void geschlossenerPickerHaeltAn()
    {
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        QStringList liste;
        for (int i = 1; i <= 3; ++i)
            liste << schreibeFoto(a.foto(QStringLiteral("p%1.jpg").arg(i)), 200, 120);
        a.melder.scheitel << 60 << std::nullopt;
        a.stapel.lauf(liste);
        QCOMPARE(a.melder.nur(QStringLiteral("scheitel")).size(), 2);
        QVERIFY(a.stapel.abbruch());
        QCOMPARE(a.melder.nur(QStringLiteral("fortschritt:")).last(), QStringLiteral("33/33"));
        QCOMPARE(a.dateien(), (QStringList{"p1.jpg", "p1_Profil 1.jpg", "p2.jpg", "p3.jpg"}));
        QCOMPARE(a.arbeitsdateien(), QStringList());
    }

    void abbruchGiltVorDemNaechstenFoto_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<QString>("druckBei");
        QTest::addColumn<QStringList>("erwartet");
        QTest::addColumn<int>("picker");
        QTest::newRow("während der Exif-Kopie") << "Panini" << "#1/3: Kopiere Exif-Daten"
                                                << QStringList{"p1.jpg", "p1_Profil 1.jpg", "p2.jpg", "p3.jpg"} << 0;
        // Pressed while the photo is being loaded: the picker still comes, the photo is not processed.
        QTest::newRow("beim Laden für den Picker") << "Horizont begradigen" << "Lade Datei p1.jpg..."
                                                   << QStringList{"p1.jpg", "p2.jpg", "p3.jpg"} << 1;
    }
    void abbruchGiltVorDemNaechstenFoto()
    {
        QFETCH(QString, projektion);
        QFETCH(QString, druckBei);
        QFETCH(QStringList, erwartet);
        QFETCH(int, picker);
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
        QStringList liste;
        for (int i = 1; i <= 3; ++i)
            liste << schreibeFoto(a.foto(QStringLiteral("p%1.jpg").arg(i)), 200, 120);
        a.melder.beiTitel = [&](const QString& titel) {
            if (titel == druckBei)
                a.stapel.abbrechen();
        };
        a.stapel.lauf(liste);
        QCOMPARE(a.dateien(), erwartet);
        QCOMPARE(a.melder.nur(QStringLiteral("scheitel")).size(), picker);
        QCOMPARE(a.arbeitsdateien(), QStringList());
    }

    void sechzehnBitBleibenErhalten_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::newRow("Panini") << "Panini";
        QTest::newRow("Horizont begradigen") << "Horizont begradigen";
    }
    void sechzehnBitBleibenErhalten()
    {
        QFETCH(QString, projektion);
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
        const QString foto = schreibeFoto(a.foto(QStringLiteral("tief.tif")), 200, 120, true);
        QCOMPARE(bitsProWert(foto), 16);
        a.stapel.lauf({foto});
        const QString aus = a.foto(QStringLiteral("tief_Profil 1.tif"));
        QCOMPARE(bitsProWert(aus), 16);
        // Not just 8-bit values widened (those are multiples of 257): the fine steps of the gradient survive.
        const QImage bild = LadeBild(aus);
        QVERIFY(bild.depth() == 64);
        int feineWerte = 0;
        for (int x = 0; x < bild.width(); ++x)
            feineWerte += bild.pixelColor(x, bild.height() / 3).rgba64().red() % 257 != 0 ? 1 : 0;
        QVERIFY2(feineWerte > bild.width() / 4, qPrintable(QString::number(feineWerte)));
    }
};

QTEST_GUILESS_MAIN(StapelTest)
#include "stapel_test.moc"
