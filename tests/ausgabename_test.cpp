/*
 * Tests how output names are made: MakeOutputName puts a suffix before the last extension and,
 * when that name is already taken by a file, a directory or a reserved name, adds _1, _2 and so
 * on. DateinamenSicher replaces separators and control characters in a profile name with
 * underscores. AusgabePfad picks the name by the naming mode read from the ini data, beside the
 * photo or in an output folder that keeps the subfolders below the photos' common folder.
 * IstErgebnisname tells a profile's results from photos. Tests that need files build them in a
 * QTemporaryDir, which removes them at the end.
 */
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Profil.h"
#include "batch/Ausgabename.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "TestUmgebung.h"

class AusgabenameTest : public QObject {
    Q_OBJECT

    static void lege(const QString& pfad)
    {
        QFile datei(pfad);
        QVERIFY(datei.open(QIODevice::WriteOnly));
    }

private slots:
    // Columns: the input path below the temporary folder, the names to create first (a trailing
    // '/' makes a directory), the suffix, and the expected name.
    void namen_data()
    {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QStringList>("vorhanden");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("erwartet");

        QTest::newRow("Profilname") << "P1.JPG" << QStringList{"P1.JPG"} << "_Profil 1" << "P1_Profil 1.JPG";
        QTest::newRow("Profilname belegt") << "P1.JPG" << QStringList{"P1.JPG", "P1_Profil 1.JPG"} << "_Profil 1"
                                           << "P1_Profil 1_1.JPG";
        QTest::newRow("Profilname zweimal belegt")
            << "P1.JPG" << QStringList{"P1.JPG", "P1_Profil 1.JPG", "P1_Profil 1_1.JPG"} << "_Profil 1"
            << "P1_Profil 1_2.JPG";
        // With an empty suffix the wanted name is the input itself, which exists, so the first
        // free number, 1, is added.
        QTest::newRow("Nummer: die Eingabe selbst ist belegt") << "P1.JPG" << QStringList{"P1.JPG"} << "" << "P1_1.JPG";
        QTest::newRow("Nummer: zweiter Lauf") << "P1.JPG" << QStringList{"P1.JPG", "P1_1.JPG"} << "" << "P1_2.JPG";
        // The lowest free number is taken, so _1 fills the gap below an existing _2.
        QTest::newRow("Lücke wird gefüllt") << "P1.JPG" << QStringList{"P1.JPG", "P1_2.JPG"} << "" << "P1_1.JPG";
        QTest::newRow("Endung klein bleibt klein") << "p.jpg" << QStringList{"p.jpg"} << "_X" << "p_X.jpg";
        // Only the last dot starts the extension; earlier dots stay in the name.
        QTest::newRow("nur der letzte Punkt") << "pano.final.tif" << QStringList{} << "_X" << "pano.final_X.tif";
        QTest::newRow("ohne Endung") << "rohbild" << QStringList{"rohbild"} << "" << "rohbild_1";
        QTest::newRow("Punkt nur im Verzeichnis") << "ordner.neu/bild" << QStringList{} << "_X" << "ordner.neu/bild_X";
        // A directory with the wanted name counts as taken just like a file.
        QTest::newRow("Verzeichnis gleichen Namens zählt als belegt")
            << "P1.JPG" << QStringList{"P1.JPG", "P1_Profil 1.JPG/"} << "_Profil 1" << "P1_Profil 1_1.JPG";
        // Numbering goes on past one digit: with input and _1 to _9 taken, the name gets _10.
        QTest::newRow("zehn belegt") << "a.tif"
                                     << QStringList{"a.tif", "a_1.tif", "a_2.tif", "a_3.tif", "a_4.tif", "a_5.tif",
                                                    "a_6.tif", "a_7.tif", "a_8.tif", "a_9.tif"}
                                     << "" << "a_10.tif";
    }
    void namen()
    {
        QFETCH(QString, eingabe);
        QFETCH(QStringList, vorhanden);
        QFETCH(QString, suffix);
        QFETCH(QString, erwartet);
        QTemporaryDir dir;
        const QString basis = dir.path() + QLatin1Char('/');
        // The folder is made for every row so the input of "Punkt nur im Verzeichnis", which lies
        // in it, has an existing directory.
        QDir(dir.path()).mkpath(QStringLiteral("ordner.neu"));
        for (const QString& name : vorhanden) {
            if (name.endsWith(QLatin1Char('/')))
                QVERIFY(QDir(dir.path()).mkpath(name));
            else
                lege(basis + name);
        }
        QCOMPARE(MakeOutputName(basis + eingabe, suffix), basis + erwartet);
        // Only tests: nothing was created.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(),
                 static_cast<qsizetype>(std::count_if(vorhanden.begin(), vorhanden.end(),
                                                      [](const QString& n) { return !n.endsWith('/') && !n.contains('/'); })));
    }

    void rueckstrichTrenntPfade()
    {
        // A Windows path as text: the dot in the directory is no extension.
        QCOMPARE(MakeOutputName(QStringLiteral("C:\\Fo.tos\\P1"), QStringLiteral("_X")), QStringLiteral("C:\\Fo.tos\\P1_X"));
        // A Windows path with an extension: the suffix still goes before ".JPG".
        QCOMPARE(MakeOutputName(QStringLiteral("C:\\Fotos\\P1.JPG"), QStringLiteral("_Profil 1")),
                 QStringLiteral("C:\\Fotos\\P1_Profil 1.JPG"));
    }

    // Names handed out earlier in a run are reserved: they count as taken although no file exists,
    // so the second call gives a_2 instead of a_1 again.
    void reservierteNamenZaehlen()
    {
        QTemporaryDir dir;
        const QString foto = dir.filePath(QStringLiteral("a.jpg"));
        lege(foto);
        QSet<QString> reserviert;
        const QString erster = MakeOutputName(foto, QString(), reserviert);
        reserviert.insert(erster);
        const QString zweiter = MakeOutputName(foto, QString(), reserviert);
        QCOMPARE(erster, dir.filePath(QStringLiteral("a_1.jpg")));
        QCOMPARE(zweiter, dir.filePath(QStringLiteral("a_2.jpg")));
    }

    void sichereNamen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("erwartet");
        // Spaces, umlauts and dots stay; each slash, backslash, tab, newline and control character
        // becomes one '_', so "../../etc" keeps no separator.
        QTest::newRow("Leerzeichen bleiben") << "Profil 1" << "Profil 1";
        QTest::newRow("Umlaute bleiben") << "Fähre über Öresund" << "Fähre über Öresund";
        QTest::newRow("Schrägstrich") << "Canon/Sigma 8mm" << "Canon_Sigma 8mm";
        QTest::newRow("Rückstrich") << "a\\b" << "a_b";
        QTest::newRow("Steuerzeichen") << QStringLiteral("a\tb\nc\x01") << "a_b_c_";
        QTest::newRow("Pfad nach oben") << "../../etc" << ".._.._etc";
    }
    void sichereNamen()
    {
        QFETCH(QString, name);
        QFETCH(QString, erwartet);
        QCOMPARE(DateinamenSicher(name), erwartet);
    }

    void ausgabePfadNachModus_data()
    {
        // The modes are the texts of the ini line: the profile mode appends '_' and the profile
        // name with '/' replaced, the number mode gives P1_1 because P1.JPG exists, and
        // overwriting returns the photo's own path.
        QTest::addColumn<QString>("modus");
        QTest::addColumn<QString>("profil");
        QTest::addColumn<QString>("erwartet");
        QTest::newRow("Profilname anhängen") << "Profilname anhängen" << "Profil 1" << "P1_Profil 1.JPG";
        QTest::newRow("Profilname mit Schrägstrich") << "Profilname anhängen" << "Sigma 8/3.5" << "P1_Sigma 8_3.5.JPG";
        QTest::newRow("Nummer anhängen") << "Nummer anhängen" << "Profil 1" << "P1_1.JPG";
        QTest::newRow("Originaldatei überschreiben") << "Originaldatei überschreiben" << "Profil 1" << "P1.JPG";
    }
    void ausgabePfadNachModus()
    {
        QFETCH(QString, modus);
        QFETCH(QString, profil);
        QFETCH(QString, erwartet);
        QTemporaryDir dir;
        const QString foto = dir.filePath(QStringLiteral("P1.JPG"));
        lege(foto);
        // Standard ini content with only the naming mode and the profile name changed.
        IniDaten daten(Ini::standardInhalt());
        daten.setzeZeile(Ini::Ausgabename, modus);
        daten.setzeProfilWert(Ini::Profil::Name, profil);
        const Arbeitswerte werte = leseArbeitswerte(daten);
        const QString pfad = AusgabePfad(werte.einstellungen, werte.profil.name, foto);
        QCOMPARE(pfad, dir.filePath(erwartet));
        // The profile name never leads out of the photo's directory.
        QCOMPARE(QFileInfo(pfad).absolutePath(), QFileInfo(foto).absolutePath());
    }

    // With an output folder the photos keep the folders between their common folder and themselves, and
    // "Originaldatei überschreiben" keeps the photo's name there instead of replacing anything.
    void ausgabePfadImAusgabeordner_data()
    {
        // ohneLeerzeichen makes the profile name's spaces into '_', as "P1_Nikon_D90.JPG" shows.
        QTest::addColumn<QString>("modus");
        QTest::addColumn<bool>("ohneLeerzeichen");
        QTest::addColumn<QString>("foto");
        QTest::addColumn<QStringList>("vorhanden"); // in the output folder
        QTest::addColumn<QString>("erwartet");      // below the output folder
        QTest::newRow("Profilname, oberster Ordner") << "Profilname anhängen" << false << "a/P1.JPG" << QStringList() << "P1_Nikon D90.JPG";
        QTest::newRow("Profilname, Unterordner") << "Profilname anhängen" << false << "a/b/P1.JPG" << QStringList() << "b/P1_Nikon D90.JPG";
        QTest::newRow("ohne Leerzeichen") << "Profilname anhängen" << true << "a/P1.JPG" << QStringList() << "P1_Nikon_D90.JPG";
        QTest::newRow("Überschreiben behält den Namen") << "Originaldatei überschreiben" << false << "a/P1.JPG" << QStringList() << "P1.JPG";
        QTest::newRow("Überschreiben, Name belegt") << "Originaldatei überschreiben" << false << "a/P1.JPG" << QStringList{"P1.JPG"} << "P1_1.JPG";
        QTest::newRow("Nummer, frei") << "Nummer anhängen" << false << "a/b/P1.JPG" << QStringList() << "b/P1.JPG";
    }
    void ausgabePfadImAusgabeordner()
    {
        QFETCH(QString, modus);
        QFETCH(bool, ohneLeerzeichen);
        QFETCH(QString, foto);
        QFETCH(QStringList, vorhanden);
        QFETCH(QString, erwartet);
        QTemporaryDir dir;
        // a/P0.JPG lies beside or above the photo in every row, so the common folder is always a
        // and a photo in a/b keeps the folder b in the output.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a/b")) && QDir(dir.path()).mkpath(QStringLiteral("aus")));
        lege(dir.filePath(QStringLiteral("a/P0.JPG")));
        lege(dir.filePath(foto));
        for (const QString& name : vorhanden)
            lege(dir.filePath(QStringLiteral("aus/") + name));
        IniDaten daten(Ini::standardInhalt());
        daten.setzeZeile(Ini::Ausgabename, modus);
        daten.setzeProfilWert(Ini::Profil::Name, QStringLiteral("Nikon D90"));
        Arbeitswerte werte = leseArbeitswerte(daten);
        // The output folder is set in the settings directly instead of through the ini data.
        werte.einstellungen.ausgabe = {dir.filePath(QStringLiteral("aus")), ohneLeerzeichen};
        const QString wurzel = GemeinsamerOrdner({dir.filePath(QStringLiteral("a/P0.JPG")), dir.filePath(foto)});
        // The common folder comes back as a canonical path, so it is compared with the canonical
        // form of a.
        QCOMPARE(wurzel, QDir(dir.filePath(QStringLiteral("a"))).canonicalPath());
        QCOMPARE(AusgabePfad(werte.einstellungen, werte.profil.name, dir.filePath(foto), {}, wurzel),
                 dir.filePath(QStringLiteral("aus/") + erwartet));
        // Every row, the overwrite mode included, reports that no original is overwritten, because
        // an output folder is set.
        QVERIFY(!UeberschreibtOriginal(werte.einstellungen));
    }

    // The names this profile gives its results, so that a run never takes one for a photo; other names stay photos.
    void ergebnisnamen_data()
    {
        // Recognised as results: the photo's name, '_' and the profile name, optionally '_' and a
        // number, also with the profile name twice, and with '_' for spaces when ohneLeerzeichen
        // is set; not a name with another word after it, a name that is only the suffix, or any
        // name in another mode.
        QTest::addColumn<QString>("modus");
        QTest::addColumn<bool>("ohneLeerzeichen");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ergebnis");
        const QString profil = QStringLiteral("Profilname anhängen");
        QTest::newRow("Ergebnis") << profil << false << "/f/P1_Profil 1.JPG" << true;
        QTest::newRow("Ergebnis mit Nummer") << profil << false << "/f/P1_Profil 1_3.jpg" << true;
        QTest::newRow("Ergebnis eines Ergebnisses") << profil << false << "/f/P1_Profil 1_Profil 1.jpg" << true;
        QTest::newRow("ohne Leerzeichen") << profil << true << "/f/P1_Profil_1.jpg" << true;
        QTest::newRow("Foto") << profil << false << "/f/P1.JPG" << false;
        QTest::newRow("Wort nach dem Namen") << profil << false << "/f/P1_Profil 1_b.jpg" << false;
        QTest::newRow("nur der Name") << profil << false << "/f/_Profil 1.jpg" << false;
        QTest::newRow("anderer Modus") << "Nummer anhängen" << false << "/f/P1_Profil 1.jpg" << false;
    }
    void ergebnisnamen()
    {
        QFETCH(QString, modus);
        QFETCH(bool, ohneLeerzeichen);
        QFETCH(QString, name);
        QFETCH(bool, ergebnis);
        IniDaten daten(Ini::standardInhalt());
        daten.setzeZeile(Ini::Ausgabename, modus);
        // Only the settings are read; ohneLeerzeichen is set afterwards, as in the output folder
        // test.
        Einstellungen einstellungen = leseEinstellungen(daten);
        einstellungen.ausgabe.ohneLeerzeichen = ohneLeerzeichen;
        QCOMPARE(IstErgebnisname(einstellungen, QStringLiteral("Profil 1"), name), ergebnis);
    }

    void unbekannterModusIstEinFehler()
    {
        IniDaten daten(Ini::standardInhalt());
        daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Irgendwas"));
        const QString text = TestUmgebung::fehlerText(
            [&] { AusgabePfad(leseEinstellungen(daten), QStringLiteral("Profil 1"), QStringLiteral("/tmp/x.jpg")); });
        // The error text quotes the unknown mode.
        QVERIFY2(text.contains(QStringLiteral("\"Irgendwas\"")), qPrintable(text));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(AusgabenameTest)
#include "ausgabename_test.moc"
