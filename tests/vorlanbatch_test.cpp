// vorlan-batch as a user runs it: the real program, the real Nona and ExifTool, no display.
#include "StapelHilfen.h"
#include "TestUmgebung.h"
#include "imaging/BildDatei.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace StapelHilfen;

namespace {

struct Ergebnis {
    int status = -1;
    QString aus;
    QString fehler;
};

struct Umgebung {
    QTemporaryDir ordner;
    QString konfig;
    QString temp;
    QString fotos;

    Umgebung()
    {
        QDir d(ordner.path());
        d.mkpath(QStringLiteral("konfig"));
        d.mkpath(QStringLiteral("temp"));
        d.mkpath(QStringLiteral("fotos"));
        konfig = ordner.filePath(QStringLiteral("konfig"));
        temp = ordner.filePath(QStringLiteral("temp"));
        fotos = ordner.filePath(QStringLiteral("fotos")) + QLatin1Char('/');
    }
    QString foto(const QString& name) const { return fotos + name; }
    QStringList dateien() const { return QDir(fotos).entryList(QDir::Files, QDir::Name); }
    QString ini() const { return konfig + QStringLiteral("/vorlan.ini"); }
    void speichere(const IniDaten& daten) const { daten.speichereInDatei(ini()); }

    QString arbeitsverzeichnis;
    QMap<QString, QString> zusatz; // extra environment

    Ergebnis starte(QStringList argumente, bool mitKonfig = true) const
    {
        if (mitKonfig)
            argumente = QStringList{QStringLiteral("--config"), konfig} + argumente;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display of any kind, a private temp base and home.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("TEMP"), temp);
        env.insert(QStringLiteral("HOME"), ordner.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), ordner.filePath(QStringLiteral("xdg")));
        for (auto it = zusatz.begin(); it != zusatz.end(); ++it)
            env.insert(it.key(), it.value());
        QProcess p;
        p.setProcessEnvironment(env);
        if (!arbeitsverzeichnis.isEmpty())
            p.setWorkingDirectory(arbeitsverzeichnis);
        p.start(programm(), argumente);
        p.waitForFinished(-1);
        Ergebnis e;
        e.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        e.aus = QString::fromUtf8(p.readAllStandardOutput());
        e.fehler = QString::fromUtf8(p.readAllStandardError());
        return e;
    }
    static QString programm() { return TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-batch"); }
};

// Default settings with the real tools, plus a second profile "Weit" (rectilinear).
IniDaten zweiProfile()
{
    IniDaten daten = TestUmgebung::standardEinstellungen();
    const QStringList block = daten.zeilen().mid(Ini::KopfZeilen, Ini::BlockZeilen);
    for (int i = 0; i < block.size(); ++i)
        daten.anhaengen(block.at(i));
    daten.setzeZeile(Ini::AnzahlProfile, QStringLiteral("2"));
    daten.setzeZeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Name, QStringLiteral("Weit"));
    daten.setzeZeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Projektion, QStringLiteral("rectilinear"));
    return daten;
}

} // namespace

class VorlanBatchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(Umgebung::programm()), "build the vorlan-batch target first");
        if (TestUmgebung::nona().isEmpty() || TestUmgebung::exiftool().isEmpty())
            QFAIL("nona and exiftool must be installed");
    }

    void hilfe()
    {
        Umgebung u;
        const Ergebnis e = u.starte({QStringLiteral("--help")});
        QCOMPARE(e.status, 0);
        for (const char* wort : {"Aufruf: vorlan-batch", "--profile", "--jobs", "--horizon-row", "--yes", "--config",
                                 "Rückgabewert"})
            QVERIFY2(e.aus.contains(QString::fromUtf8(wort)), wort);
    }

    void aufrufFehler_data()
    {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<QString>("text");
        QTest::newRow("unbekannte Option") << QStringList{"--schnell", "a.jpg"} << "Unbekannte Option --schnell";
        QTest::newRow("keine Fotos") << QStringList{} << "Keine Fotos";
        QTest::newRow("nur fremde Dateien") << QStringList{"a.png"} << "Keine Fotos";
        QTest::newRow("jobs null") << QStringList{"--jobs", "0", "a.jpg"} << "--jobs";
        QTest::newRow("Anteil zu groß") << QStringList{"--horizon-row", "1,5", "a.jpg"} << "--horizon-row";
        QTest::newRow("Wert fehlt") << QStringList{"a.jpg", "--profile"} << "--profile";
        QTest::newRow("unbekanntes Profil") << QStringList{"--profile", "Gibts nicht", "a.jpg"} << "„Profil 1“";
    }
    void aufrufFehler()
    {
        QFETCH(QStringList, argumente);
        QFETCH(QString, text);
        Umgebung u;
        const Ergebnis e = u.starte(argumente);
        QCOMPARE(e.status, 2);
        QVERIFY2(e.fehler.contains(text), qPrintable(e.fehler));
    }

    void ohneIniGeltenDieStandardwerte()
    {
        Umgebung u;
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, 0);
        const QStringList zeilen = e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(zeilen, (QStringList{QStringLiteral("[1/1] %1 -> %2").arg(foto, u.foto(QStringLiteral("a_Profil 1.jpg"))),
                                      QStringLiteral("Fertig: 1 von 1 Fotos entfischt.")}));
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg"}));
        // It never writes the settings, and leaves no work files behind.
        QVERIFY(!QFileInfo::exists(u.ini()));
        QCOMPARE(QDir(u.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(reste(u.fotos), QStringList());
    }

    void relativePfade()
    {
        Umgebung u;
        u.arbeitsverzeichnis = u.fotos;
        schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const Ergebnis e = u.starte({QStringLiteral("a.jpg")});
        QCOMPARE(e.status, 0);
        QVERIFY2(e.aus.startsWith(QStringLiteral("[1/1] a.jpg -> a_Profil 1.jpg\n")), qPrintable(e.aus + e.fehler));
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg"}));
    }

    void gewaehltesProfilUndIniBleibtUnberuehrt()
    {
        Umgebung u;
        u.speichere(zweiProfile());
        const QByteArray vorher = inhalt(u.ini());
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        Ergebnis e = u.starte({QStringLiteral("--profile"), QStringLiteral("Weit"), foto});
        QCOMPARE(e.status, 0);
        e = u.starte({foto});
        QCOMPARE(e.status, 0);
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg", "a_Weit.jpg"}));
        QCOMPARE(inhalt(u.ini()), vorher);
    }

    void fehlerDerFotos_data()
    {
        QTest::addColumn<QString>("kaputt");
        QTest::addColumn<QString>("text");
        QTest::newRow("Kopf unlesbar") << "kaputt.jpg" << "Bilddatei Fehlerhaft!";
        QTest::newRow("Bilddaten beschädigt") << "kaputt.tif" << "ist fehlerhaft: die Bilddaten brechen vorzeitig ab";
    }
    void fehlerDerFotos()
    {
        QFETCH(QString, kaputt);
        QFETCH(QString, text);
        Umgebung u;
        const QString gut1 = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const QString schlecht = kaputt.endsWith(QLatin1String(".tif")) ? schreibeKaputtesTiff(u.foto(kaputt))
                                                                         : schreibeKeinBild(u.foto(kaputt));
        const QString gut2 = schreibeFoto(u.foto(QStringLiteral("c.jpg")), 160, 120);
        const Ergebnis e = u.starte({gut1, schlecht, gut2});
        QCOMPARE(e.status, 1);
        // The others are still done; one line per photo.
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg", "c.jpg", "c_Profil 1.jpg", kaputt}));
        const QStringList zeilen = e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(zeilen.size(), 4);
        QCOMPARE(zeilen.filter(schlecht).size(), 1);
        QVERIFY2(zeilen.filter(schlecht).first().contains(text), qPrintable(e.aus));
        QCOMPARE(zeilen.last(), QStringLiteral("Fertig: 2 von 3 Fotos entfischt."));
        QCOMPARE(reste(u.fotos), QStringList());
    }

    void nonaFehlt()
    {
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, QStringLiteral("<keiner>"));
        u.speichere(daten);
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, 1);
        QVERIFY(e.fehler.contains(QStringLiteral("Fehler: Nona.exe nicht gefunden!")));
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});
    }

    void horizontBrauchtEineZeile()
    {
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        u.speichere(daten);
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 200, 120);
        Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, 1);
        QVERIFY2(e.aus.contains(QStringLiteral("--horizon-row")), qPrintable(e.aus));
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});

        e = u.starte({QStringLiteral("--horizon-row"), QStringLiteral("0,5"), foto});
        QCOMPARE(e.status, 0);
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg"}));
        const QImage aus = LadeBild(u.foto(QStringLiteral("a_Profil 1.jpg")));
        QVERIFY(qAbs(double(aus.width()) / aus.height() - 200.0 / 120.0) < 0.02);
    }

    void ueberschreibenNurMitYes()
    {
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        u.speichere(daten);
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const QByteArray vorher = inhalt(foto);
        Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, 1);
        QVERIFY(e.fehler.contains(QStringLiteral("--yes")));
        QCOMPARE(inhalt(foto), vorher);

        e = u.starte({QStringLiteral("--yes"), foto, foto});
        QCOMPARE(e.status, 0);
        QVERIFY(inhalt(foto) != vorher);
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});
        QCOMPARE(reste(u.fotos), QStringList());
    }

    void beendenNachDemLaufendenFoto()
    {
        Umgebung u;
        QStringList liste;
        for (int i = 1; i <= 3; ++i)
            liste << schreibeFoto(u.foto(QStringLiteral("p%1.jpg").arg(i)), 800, 600);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), u.temp);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(Umgebung::programm(), QStringList{QStringLiteral("--config"), u.konfig} + liste);
        QVERIFY(p.waitForStarted());
        // As soon as the first photo is reported, ask the program to stop.
        QByteArray aus;
        while (!aus.contains('\n') && p.waitForReadyRead(-1))
            aus += p.readAllStandardOutput();
        p.terminate();
        QVERIFY(p.waitForFinished(-1));
        aus += p.readAllStandardOutput();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(aus.contains("Abgebrochen:"), aus.constData());
        // The third photo was never started; whatever was started is finished or gone, nothing half-written.
        QVERIFY(!u.dateien().contains(QStringLiteral("p3_Profil 1.jpg")));
        QVERIFY(u.dateien().contains(QStringLiteral("p1_Profil 1.jpg")));
        QCOMPARE(reste(u.fotos), QStringList());
        QCOMPARE(QDir(u.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void zweiJobsGebenDieselbenDateien()
    {
        Umgebung u1;
        Umgebung u2;
        // Nona's own threads round differently from run to run; one thread makes its output reproducible,
        // so any difference left would come from the jobs.
        u1.zusatz.insert(QStringLiteral("OMP_NUM_THREADS"), QStringLiteral("1"));
        u2.zusatz = u1.zusatz;
        QStringList liste1;
        QStringList liste2;
        for (int i = 1; i <= 4; ++i) {
            const QString name = QStringLiteral("p%1.%2").arg(i).arg(i % 2 ? QStringLiteral("jpg") : QStringLiteral("tif"));
            liste1 << schreibeFoto(u1.foto(name), 160 + 8 * i, 120);
            liste2 << schreibeFoto(u2.foto(name), 160 + 8 * i, 120);
        }
        // A photo named twice gets two outputs, reserved before the jobs start.
        liste1 << liste1.first();
        liste2 << liste2.first();
        const Ergebnis e1 = u1.starte(QStringList{QStringLiteral("--jobs"), QStringLiteral("1")} + liste1);
        const Ergebnis e2 = u2.starte(QStringList{QStringLiteral("--jobs"), QStringLiteral("2")} + liste2);
        QCOMPARE(e1.status, 0);
        QCOMPARE(e2.status, 0);
        QCOMPARE(u1.dateien(), u2.dateien());
        QCOMPARE(u1.dateien().size(), 9); // four photos, five outputs
        QVERIFY(u1.dateien().contains(QStringLiteral("p1_Profil 1_1.jpg")));
        for (const QString& name : u1.dateien())
            QVERIFY2(inhalt(u1.foto(name)) == inhalt(u2.foto(name)), qPrintable(name));
        QCOMPARE(e2.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 6);
        QCOMPARE(QDir(u2.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Damaged photos are refused by name and reason; the others are done; the status says not all were.
    void beschaedigteFotos()
    {
        Umgebung u;
        const QString gut = schreibeFoto(u.foto(QStringLiteral("gut.jpg")), 160, 120);
        const QString halb = abschneiden(schreibeFoto(u.foto(QStringLiteral("halb.jpg")), 400, 300), 0.5);
        const QString verdorben = verderbeJpeg(schreibeFoto(u.foto(QStringLiteral("verdorben.jpg")), 400, 300));
        const QString tiff = abschneiden(schreibeTiffMitVerzeichnisVorn(u.foto(QStringLiteral("halb.tif")), 400, 300), 0.5);
        const QString riesig = behaupteJpegGroesse(schreibeFoto(u.foto(QStringLiteral("riesig.jpg")), 400, 300), 60000, 60000);
        QMap<QString, QByteArray> vorher;
        for (const QString& f : {halb, verdorben, tiff, riesig})
            vorher.insert(f, inhalt(f));
        const Ergebnis e = u.starte({halb, verdorben, gut, tiff, riesig});
        QCOMPARE(e.status, 1);
        const QStringList zeilen = e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QMap<QString, QString> grund{{halb, "brechen vorzeitig ab"},
                                           {verdorben, "beschädigt"},
                                           {tiff, "brechen vorzeitig ab"},
                                           {riesig, "60000 × 60000 Pixeln"}};
        for (auto it = grund.begin(); it != grund.end(); ++it) {
            const QStringList zeile = zeilen.filter(QStringLiteral("] %1: ").arg(it.key()));
            QCOMPARE(zeile.size(), 1);
            QVERIFY2(zeile.first().contains(it.value()), qPrintable(zeile.first()));
            QCOMPARE(inhalt(it.key()), vorher.value(it.key()));
        }
        QCOMPARE(zeilen.last(), QStringLiteral("Fertig: 1 von 5 Fotos entfischt."));
        QCOMPARE(u.dateien(), (QStringList{"gut.jpg", "gut_Profil 1.jpg", "halb.jpg", "halb.tif", "riesig.jpg",
                                          "verdorben.jpg"}));
        QCOMPARE(reste(u.fotos), QStringList());
    }

    void mehrseitigesTiffWirdGenannt()
    {
        Umgebung u;
        const QString foto = schreibeMehrseitigesTiff(u.foto(QStringLiteral("seiten.tif")), 160, 120, 2);
        const Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, 0);
        QVERIFY2(e.aus.contains(QStringLiteral("-> %1 (Hinweis: seiten.tif hat 2 Seiten; entfischt wird nur die erste Seite.)")
                                    .arg(u.foto(QStringLiteral("seiten_Profil 1.tif")))),
                 qPrintable(e.aus));
    }
};

QTEST_GUILESS_MAIN(VorlanBatchTest)
#include "vorlanbatch_test.moc"
