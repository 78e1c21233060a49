// The batch object with a recording reporter and the real Nona and ExifTool.
#include "StapelHilfen.h"
#include "TestUmgebung.h"
#include "app/Fehler.h"
#include "app/Pfade.h"
#include "batch/Laufbericht.h"
#include "batch/Stapel.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"

#include <QDir>
#include <QThread>
#include <QQueue>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <utility>

// Runs the batch (Stapel) end to end on real files in a throwaway folder, using the real Nona and
// ExifTool or small shell wrappers around them, and adds table tests for the run report
// (Laufbericht) and the percent rounding. Each test builds an Aufbau, which holds the folder, the
// settings lines, a recording runner and a ProtokollMelder. The test edits the settings first and
// only then calls stapel(), because the batch is built from the values present at that moment. The
// runner's vorStart hook and the reporter's beiTitel hook let a test inspect or change the disk at
// each tool start or title change. Afterwards the test checks the reporter's log, the files left
// in the photo and temp folders, and the bytes of the originals; Fotoergebnis is registered so
// lists of it can serve as table columns.
Q_DECLARE_METATYPE(Fotoergebnis)

using namespace StapelHilfen;

namespace {

// Records what the batch reports; answers the questions and the horizon picker from queues.
class ProtokollMelder : public StapelMelder {
public:
    QStringList protokoll;       // in order: "beginn", "titel:…", "fortschritt:b/p", "meldung:…", "frage", "scheitel", "ende"
    // Holds only the texts passed to meldung, without prefix, in call order, so tests can compare
    // the messages a run produced as a plain list.
    QStringList meldungen;
    // Holds the answers for frage in call order. Once it is empty, every further question is
    // answered no, so an overwrite run with no enqueued true changes nothing.
    QQueue<bool> antworten;
    // Holds the vertex rows returned by horizontScheitel in order. An empty optional in the queue
    // acts as a picker the user closed; with the queue empty, the picker answers half the image
    // height.
    QQueue<std::optional<int>> scheitel;
    // Keeps the last title and bar values so a runner hook can read the state at the moment a tool
    // starts; prozent stays -1 until the first fortschritt call.
    QString titelJetzt;
    int balken = 0;
    int prozent = -1;
    // Optional hook, called after each title has been recorded, so a test can react to a step by
    // its title text, for example by calling abbrechen.
    std::function<void(const QString&)> beiTitel;

    void titel(const QString& text) override
    {
        // The title is stored and logged before the hook runs, so a hook that reads titelJetzt or
        // the log already sees the new title.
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
    // With nothing queued, a 200 x 120 photo gets row 60; this lets Horizont runs proceed without
    // the test queueing anything.
    std::optional<int> horizontScheitel(const QImage& bild, const QString&) override
    {
        protokoll.append(QStringLiteral("scheitel"));
        if (scheitel.isEmpty())
            return bild.height() / 2;
        return scheitel.dequeue();
    }
    // Returns the log entries that start with art, with art cut off. For "fortschritt:", the entry
    // "fortschritt:33/33" gives "33/33"; for "frage", each entry gives an empty string, so callers
    // count those with size().
    QStringList nur(const QString& art) const
    {
        QStringList treffer;
        for (const QString& e : protokoll)
            if (e.startsWith(art))
                treffer.append(e.mid(art.size()));
        return treffer;
    }
};

// Fixture for one test. Members are built in declaration order, so the folder and its environment
// exist before the batch. They are destroyed in reverse order, so the batch in gebaut goes before
// the runner and reporter it holds references to.
struct Aufbau {
    TestUmgebung::Arbeitsordner ordner;
    IniDaten daten = TestUmgebung::standardEinstellungen();
    ProtokollLaeufer laeufer;
    ProtokollMelder melder;
    QString fotos;
    std::optional<Stapel> gebaut;

    // Made on first use, so that a test may change the settings lines before; the batch works with the
    // values read then.
    Stapel& stapel()
    {
        // Built once only; changes to daten made after the first call no longer reach this batch.
        if (!gebaut)
            gebaut.emplace(leseProfil(daten), leseEinstellungen(daten), ordner.umgebung, laeufer, melder);
        return *gebaut;
    }

    Aufbau()
    {
        // Photos get their own subfolder, so dateien() lists only them and not the tool scripts,
        // trap folders or other files the tests write into the work folder root.
        QDir(ordner.ordner.path()).mkpath(QStringLiteral("fotos"));
        // The trailing slash lets foto() append a bare file name directly.
        fotos = ordner.pfad(QStringLiteral("fotos/"));
    }
    QString foto(const QString& name) const { return fotos + name; }
    // Sorted by name, so tests can compare against fixed expected lists.
    QStringList dateien() const { return QDir(fotos).entryList(QDir::Files, QDir::Name); }
    QStringList arbeitsdateien() const
    {
        // Hidden entries count as well, so any work file the batch leaves in the temp folder,
        // dotted or not, makes the tests' comparison with an empty list fail.
        return QDir(ordner.umgebung.tempVerzeichnis).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// Tags as ExifTool lists them with -a -G1 -s -n: "[Gruppe] Name" -> value (repeated tags joined by " | ").
QMap<QString, QString> gruppenTags(const QString& datei)
{
    QMap<QString, QString> tags;
    // With -n, ExifTool prints raw numeric values instead of their printed forms, which is what
    // makes numeric comparison in gleicherWert possible; -a keeps duplicate tags and -G1 names
    // each tag's specific group.
    const QString text = QString::fromUtf8(
        exiftool({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"), QStringLiteral("-n"), datei}));
    for (const QString& zeile : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype ende = zeile.indexOf(QLatin1Char(']'));
        // The colon is searched from the closing bracket on. Tag names contain no colon, so the
        // first colon found is the name/value separator, even when the value is a date full of
        // colons.
        const qsizetype doppelpunkt = zeile.indexOf(QLatin1Char(':'), ende);
        // Lines without a bracketed group or without a separator are not tag lines and are
        // skipped.
        if (ende < 0 || doppelpunkt < 0)
            continue;
        const QString gruppe = zeile.mid(1, ende - 1);
        // Groups that describe the file on disk, ExifTool itself or values ExifTool computes are
        // left out, because they differ between any two files and say nothing about copied
        // metadata.
        if (gruppe == QLatin1String("File") || gruppe == QLatin1String("System") || gruppe == QLatin1String("ExifTool")
            || gruppe == QLatin1String("Composite"))
            continue;
        // Example: "[IFD0]   Make   : Canon" gives the key "IFD0:Make" with the value "Canon".
        const QString schluessel = gruppe + QLatin1Char(':') + zeile.mid(ende + 1, doppelpunkt - ende - 1).trimmed();
        const QString wert = zeile.mid(doppelpunkt + 1).trimmed();
        // When a key repeats, the new value is appended: "a" followed by "b" gives "a | b", so a
        // duplicated tag is still compared as a whole.
        tags[schluessel] = tags.contains(schluessel) ? tags[schluessel] + QStringLiteral(" | ") + wert : wert;
    }
    return tags;
}

// Equal text, or equal numbers (lists of them) within what a rational re-encoding changes.
bool gleicherWert(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // Space-separated lists are compared element by element, so "0 1" and "0.0000001 1" can still
    // match.
    const QStringList x = a.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList y = b.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        bool ok1 = false;
        bool ok2 = false;
        const double u = x.at(i).toDouble(&ok1);
        const double v = y.at(i).toDouble(&ok2);
        // The tolerance is relative, with a floor of 1. Example: "72" against "72.00000001"
        // differs by 1e-8, below 1e-6 * 72, so the two match. Near zero, the tolerance becomes an
        // absolute 1e-6. A part that is not a number fails unless the whole strings were already
        // equal.
        if (!ok1 || !ok2 || std::abs(u - v) > 1e-6 * std::max(1.0, std::abs(v)))
            return false;
    }
    return true;
}

// Sets the permission bits with chmod semantics (Qt's flags name owner and user separately).
void setzeRechte(const QString& pfad, int modus)
{
    // Only read and write bits are mapped, so execute bits and 0002 never reach the file. Example:
    // 0640 gives owner read and write plus group read, as chmod 640 would.
    QFile::Permissions r;
    if (modus & 0400) r |= QFile::ReadOwner | QFile::ReadUser;
    if (modus & 0200) r |= QFile::WriteOwner | QFile::WriteUser;
    if (modus & 0040) r |= QFile::ReadGroup;
    if (modus & 0020) r |= QFile::WriteGroup;
    if (modus & 0004) r |= QFile::ReadOther;
    QFile::setPermissions(pfad, r);
}

int rechte(const QString& pfad)
{
    // Reads back all nine bits, including execute, so an output that gained or lost any bit fails
    // the comparison. Example: owner read and write plus group read gives 0640.
    const QFile::Permissions r = QFile::permissions(pfad);
    return (r & QFile::ReadOwner ? 0400 : 0) | (r & QFile::WriteOwner ? 0200 : 0) | (r & QFile::ExeOwner ? 0100 : 0)
        | (r & QFile::ReadGroup ? 040 : 0) | (r & QFile::WriteGroup ? 020 : 0) | (r & QFile::ExeGroup ? 010 : 0)
        | (r & QFile::ReadOther ? 04 : 0) | (r & QFile::WriteOther ? 02 : 0) | (r & QFile::ExeOther ? 01 : 0);
}

} // namespace

// QtTest runs each private slot as a test, filling a slot's table first from its _data companion;
// initTestCase runs before all of them, whatever its position in the class.
class StapelTest : public QObject {
    Q_OBJECT

private slots:
    // What the window says after a cancel and at the end: long lists are cut, one folder is named once, and
    // every line of the summary names its photo (by path only where two photos share a file name).
    void laufbericht_data()
    {
        QTest::addColumn<QList<Fotoergebnis>>("ergebnisse");
        QTest::addColumn<QStringList>("fotos");
        QTest::addColumn<QString>("abbruch");
        QTest::addColumn<QString>("summe");
        // A finished photo in folder /f: "a" gives input /f/a.jpg, output /f/a_P.jpg and no error
        // text.
        const auto fertig = [](const QString& name) { return Fotoergebnis{"/f/" + name + ".jpg", "/f/" + name + "_P.jpg", {}}; };
        QList<Fotoergebnis> viele;
        QStringList vieleFotos;
        // Fourteen finished photos, b01 to b14, in one folder. The expected cancel text lists
        // eleven names and then "… und 3 weitere", with the folder named once in the heading.
        for (int i = 1; i <= 14; ++i) {
            viele.append(fertig(QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0'))));
            vieleFotos.append(viele.last().eingabe);
        }
        // One of three photos was handled and failed. The cancel text says no original changed and
        // lists the two untouched photos. The summary drops the path line of the error text and
        // puts the file name in front instead: "a.jpg: Bilddatei Fehlerhaft!".
        QTest::newRow("nichts fertig") << QList<Fotoergebnis>{{"/f/a.jpg", {}, "Bilddatei Fehlerhaft!\n/f/a.jpg"}}
                                       << QStringList{"/f/a.jpg", "/f/b.jpg", "/g/c.jpg"}
                                       << "Verarbeitung vom Nutzer abgebrochen!\n\nEs wurde kein Foto entfischt; kein Original "
                                          "wurde verändert.\n\nNicht bearbeitet (2 von 3 Fotos):\nb.jpg\nc.jpg"
                                       << "0 von 3 Fotos entfischt.\n\n1 nicht entfischt:\na.jpg: Bilddatei Fehlerhaft!"
                                          "\n\n2 nicht bearbeitet:\nb.jpg\nc.jpg";
        // Outputs in two different folders are listed with full paths. With every photo done, the
        // summary is just the count.
        QTest::newRow("zwei Ordner") << QList<Fotoergebnis>{fertig("a"), {"/g/b.jpg", "/g/b_P.jpg", {}}}
                                     << QStringList{"/f/a.jpg", "/g/b.jpg"}
                                     << "Verarbeitung vom Nutzer abgebrochen!\n\nErhalten bleiben die fertigen Ergebnisse:"
                                        "\n/f/a_P.jpg\n/g/b_P.jpg"
                                     << "2 von 2 Fotos entfischt.";
        QTest::newRow("vierzehn") << viele << vieleFotos
                                  << "Verarbeitung vom Nutzer abgebrochen!\n\nErhalten bleiben die fertigen Ergebnisse im "
                                     "Ordner /f:\nb01_P.jpg\nb02_P.jpg\nb03_P.jpg\nb04_P.jpg\nb05_P.jpg\nb06_P.jpg\n"
                                     "b07_P.jpg\nb08_P.jpg\nb09_P.jpg\nb10_P.jpg\nb11_P.jpg\n… und 3 weitere"
                                  << "14 von 14 Fotos entfischt.";
        // The messages name the photo by its path inside the text; the summary names it once, in front.
        QTest::newRow("Pfad im Grund")
            << QList<Fotoergebnis>{{"/f/x.jpg", {}, "Die JPEG-Datei „/f/x.jpg“ ist fehlerhaft: die Bilddaten sind beschädigt"},
                                   {"/g/x.jpg", {}, "Fehler bei Bild /g/x.jpg im Schritt „Entfische Bild“:\nkein Speicher"}}
            << QStringList{"/f/x.jpg", "/g/x.jpg", "/f/y.jpg"}
            << "Verarbeitung vom Nutzer abgebrochen!\n\nEs wurde kein Foto entfischt; kein Original wurde verändert."
               "\n\nNicht bearbeitet (1 von 3 Fotos):\ny.jpg"
            << "0 von 3 Fotos entfischt.\n\n2 nicht entfischt:\n/f/x.jpg: Die JPEG-Datei ist fehlerhaft: die Bilddaten "
               "sind beschädigt\n/g/x.jpg: Fehler bei Bild /g/x.jpg im Schritt „Entfische Bild“: kein Speicher"
               "\n\n1 nicht bearbeitet:\ny.jpg";
        // Notes on corrected photos came during the run without a message box; the summary tells them once.
        Fotoergebnis seiten{"/f/s.tif", "/f/s_P.tif", {}};
        seiten.meldungen = QStringList{"Hinweis: s.tif hat 3 Seiten; entfischt wird nur die erste Seite."};
        Fotoergebnis kreis{"/f/k.jpg", "/f/k_P.jpg", {}};
        // The path /f/k.jpg inside the note appears in the summary as k.jpg, because no two photos
        // here share a file name.
        kreis.meldungen = QStringList{"Auf /f/k.jpg ist kein Bildkreis zu finden; das Objektiv wird nach Brennweite "
                                      "und Sensor des Profils angenommen, mittig."};
        QTest::newRow("Hinweise") << QList<Fotoergebnis>{seiten, kreis} << QStringList{"/f/s.tif", "/f/k.jpg"}
                                  << "Verarbeitung vom Nutzer abgebrochen!\n\nErhalten bleiben die fertigen Ergebnisse im "
                                     "Ordner /f:\ns_P.tif\nk_P.jpg"
                                  << "2 von 2 Fotos entfischt.\n\nHinweise:\ns.tif: Hinweis: s.tif hat 3 Seiten; "
                                     "entfischt wird nur die erste Seite.\nk.jpg: Auf k.jpg ist kein Bildkreis zu finden; "
                                     "das Objektiv wird nach Brennweite und Sensor des Profils angenommen, mittig.";
        // Names that were no photo to correct, or done already, are neither corrected nor refused: the summary
        // tells them apart with their reasons.
        Fotoergebnis ergebnis{"/f/a_P.jpg", {}, {}};
        // This entry is itself an output and carries its own reason, while the second entry is
        // skipped with no notes. The summary shows the second as "schon fertig", and its output
        // still counts among the kept results, yet only b.jpg counts as corrected: 1 von 3.
        ergebnis.uebersprungen = true;
        ergebnis.meldungen = QStringList{"übersprungen: ist ein Ergebnis von Vorlan (aus /f/a.jpg)"};
        Fotoergebnis schonFertig{"/f/a.jpg", "/f/a_P.jpg", {}};
        schonFertig.uebersprungen = true;
        Fotoergebnis neu{"/f/b.jpg", "/f/b_P.jpg", {}};
        QTest::newRow("übersprungen") << QList<Fotoergebnis>{ergebnis, schonFertig, neu} << QStringList{"/f/a_P.jpg", "/f/a.jpg", "/f/b.jpg"}
                                      << "Verarbeitung vom Nutzer abgebrochen!\n\nErhalten bleiben die fertigen Ergebnisse im "
                                         "Ordner /f:\na_P.jpg\nb_P.jpg"
                                      << "1 von 3 Fotos entfischt.\n\n2 übersprungen:\na_P.jpg: übersprungen: ist ein Ergebnis "
                                         "von Vorlan (aus /f/a.jpg)\na.jpg: übersprungen: schon fertig";
    }
    void laufbericht()
    {
        QFETCH(QList<Fotoergebnis>, ergebnisse);
        QFETCH(QStringList, fotos);
        QFETCH(QString, abbruch);
        QFETCH(QString, summe);
        // The report is built straight from the results and the list of photos, without running a
        // batch, so these rows test only its wording.
        Laufbericht bericht{ergebnisse, fotos, true};
        QCOMPARE(bericht.abbruchText(), abbruch);
        QCOMPARE(bericht.zusammenfassung(), summe);
    }

    void initTestCase()
    {
        // Ends the whole run early when either real tool is missing, rather than letting every
        // tool test fail separately.
        if (TestUmgebung::nona().isEmpty() || TestUmgebung::exiftool().isEmpty())
            QFAIL("nona and exiftool must be installed");
    }

    void prozent_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("p");
        // The rows pin the rounding of k*100/n. Exact halves go to the even neighbour (12.5 to 12,
        // 37.5 to 38, 0.5 to 0, 1.5 to 2); other fractions go to the nearest whole number (33.3 to
        // 33, 66.7 to 67).
        QTest::newRow("1/8: 12,5 zur geraden 12") << 1 << 8 << 12;
        QTest::newRow("3/8: 37,5 zur geraden 38") << 3 << 8 << 38;
        QTest::newRow("5/8: 62,5 zur geraden 62") << 5 << 8 << 62;
        QTest::newRow("7/8: 87,5 zur geraden 88") << 7 << 8 << 88;
        QTest::newRow("1/3") << 1 << 3 << 33;
        QTest::newRow("2/3") << 2 << 3 << 67;
        QTest::newRow("3/3") << 3 << 3 << 100;
        QTest::newRow("1/200: 0,5 zur geraden 0") << 1 << 200 << 0;
        QTest::newRow("3/200: 1,5 zur geraden 2") << 3 << 200 << 2;
        // An empty list gives 0.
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
        // Snapshot taken at each tool start: for nona, the bar values and the title; for any other
        // program, ExifTool here, only the title.
        a.laeufer.vorStart = [&](const QString& programm, const QStringList&) {
            if (programm == QLatin1String("nona"))
                zustandBeiNona << QStringLiteral("%1/%2 %3").arg(a.melder.balken).arg(a.melder.prozent).arg(a.melder.titelJetzt);
            else
                titelBeiExiftool << a.melder.titelJetzt;
        };
        // One run over all three photos, with default settings: new names with the profile name
        // appended.
        a.stapel().lauf(liste);

        // The bar moves by photos and by each photo's steps.
        QCOMPARE(zustandBeiNona, (QStringList{"3/3 #1/3: Entfische Bild", "37/37 #2/3: Entfische Bild",
                                              "70/70 #3/3: Entfische Bild"}));
        QCOMPARE(titelBeiExiftool,
                 (QStringList{"#1/3: Kopiere Exif-Daten", "#2/3: Kopiere Exif-Daten", "#3/3: Kopiere Exif-Daten"}));
        // beginn opens and ende closes the log, with every other report in between.
        QCOMPARE(a.melder.protokoll.first(), QStringLiteral("beginn"));
        QCOMPARE(a.melder.protokoll.last(), QStringLiteral("ende"));
        // Each photo's steps (size, check, remap, metadata with the orientation tag, result check, placing), then the
        // photo done.
        QCOMPARE(a.melder.nur(QStringLiteral("fortschritt:")),
                 (QStringList{"0/0", "0/0", "3/3", "27/27", "30/30", "32/32", "33/33", "33/33", "33/33", "37/37", "60/60", "63/63", "65/65", "67/67", "67/67", "67/67", "70/70", "93/93", "97/97", "98/98", "100/100"}));
        // No photo in this run caused a message.
        QVERIFY(a.melder.meldungen.isEmpty());
        // Each photo gains exactly one output, named after the profile, next to it; the originals
        // stay under their names.
        QCOMPARE(a.dateien(), (QStringList{"p1.jpg", "p1_Profil 1.jpg", "p2.jpg", "p2_Profil 1.jpg", "p3.jpg",
                                          "p3_Profil 1.jpg"}));
        QCOMPARE(reste(a.fotos), QStringList());
        // The temp folder is empty after the run.
        QCOMPARE(a.arbeitsdateien(), QStringList());
    }

    void defekteKopfdatenWerdenGemeldet_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<QString>("text");
        // Both paths report the same damaged header, with wording that differs in capitalisation;
        // each row pins its path's own text.
        QTest::newRow("gewöhnlicher Weg") << "Panini" << "Bilddatei Fehlerhaft!";
        QTest::newRow("Horizont-Weg") << "Horizont begradigen" << "Bilddatei fehlerhaft!";
    }
    void defekteKopfdatenWerdenGemeldet()
    {
        QFETCH(QString, projektion);
        QFETCH(QString, text);
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
        // The broken file comes first, so the test can see the batch go on to the good photo after
        // the message.
        const QStringList liste{schreibeKeinBild(a.foto(QStringLiteral("kaputt.jpg"))),
                                schreibeFoto(a.foto(QStringLiteral("gut.jpg")), 160, 120)};
        a.stapel().lauf(liste);
        // The fixed text, then the photo it is about.
        QCOMPARE(a.melder.meldungen, QStringList{text + QLatin1Char('\n') + liste.first()});
        QCOMPARE(a.dateien(), (QStringList{"gut.jpg", "gut_Profil 1.jpg", "kaputt.jpg"}));
        QCOMPARE(a.melder.nur(QStringLiteral("fortschritt:")).last(), QStringLiteral("100/100"));
        // Only the good photo reached nona; the broken one was refused before any tool started.
        QCOMPARE(a.laeufer.anzahl(QStringLiteral("nona")), 1);
    }

    void ohneNonaWirdNichtsAngefasst_data()
    {
        QTest::addColumn<QString>("ausgabename");
        QTest::addColumn<QStringList>("erwartet");
        QTest::newRow("Profilname anhängen")
            << "Profilname anhängen" << QStringList{"beginn", "ende"};
        // In overwrite mode the question is asked before the missing Nona is noticed; the enqueued
        // yes lets the run get that far.
        QTest::newRow("Originaldatei überschreiben, Ja")
            << "Originaldatei überschreiben" << QStringList{"beginn", "frage", "ende"};
    }
    void ohneNonaWirdNichtsAngefasst()
    {
        QFETCH(QString, ausgabename);
        QFETCH(QStringList, erwartet);
        Aufbau a;
        a.daten.setzeZeile(Ini::Ausgabename, ausgabename);
        // A Nona path inside the work folder that does not exist.
        a.daten.setzeProfilWert(Ini::Profil::PfadZuNona, a.ordner.pfad(QStringLiteral("gibtsnicht/nona")));
        a.melder.antworten.enqueue(true);
        const QString foto = schreibeFoto(a.foto(QStringLiteral("a.jpg")), 160, 120);
        const QByteArray vorher = inhalt(foto);
        a.stapel().lauf({foto});
        QCOMPARE(a.melder.meldungen, QStringList{QStringLiteral("Fehler: Nona.exe nicht gefunden!")});
        // Only the start, question and end entries are compared, so titles and messages cannot
        // disturb the order check.
        QCOMPARE(a.melder.protokoll.filter(QRegularExpression("^(beginn|frage|ende)$")), erwartet);
        QVERIFY(a.melder.nur(QStringLiteral("fortschritt:")).isEmpty());
        // Not a single tool was started, so the original keeps every byte and no output appears.
        QVERIFY(a.laeufer.aufrufe.isEmpty());
        QCOMPARE(a.dateien(), QStringList{"a.jpg"});
        QCOMPARE(inhalt(foto), vorher);
    }

    void fehlerBeendetDenStapelUndRaeumtAuf()
    {
        Aufbau a;
        const QStringList liste{schreibeFoto(a.foto(QStringLiteral("a.tif")), 160, 120),
                                schreibeFoto(a.foto(QStringLiteral("b.tif")), 160, 120),
                                schreibeFoto(a.foto(QStringLiteral("c.tif")), 160, 120)};
        // ExifTool fails for the second photo only (the real one cannot be made to do that on demand).
        a.daten.setzeProfilWert(Ini::Profil::PfadZuExiftool,
                                schreibeExiftoolSkript(a.ordner.pfad(QStringLiteral("exiftool")),
                                               "case \"$*\" in *\"/b.tif\"*) echo 'Error: kaputt' >&2; exit 1;; esac\n"
                                               "exec '" + TestUmgebung::exiftool().toUtf8() + "' \"$@\"\n"));
        QString text;
        try {
            // lauf throws on a failing tool step instead of only reporting it; the QFAIL after it
            // catches a run that returned normally.
            a.stapel().lauf(liste);
            QFAIL("the failing step must end the batch");
        } catch (const VorlanFehler& fehler) {
            text = fehler.text();
        }
        // The message names the photo and the step.
        QVERIFY2(text.contains(liste.at(1)) && text.contains(QStringLiteral("Kopiere Exif-Daten")), qPrintable(text));
        // ende is still reported, although the run ended by an exception.
        QCOMPARE(a.melder.protokoll.last(), QStringLiteral("ende"));
        // The first photo keeps its output; nothing of the failed one and nothing of the third.
        QCOMPARE(a.dateien(), (QStringList{"a.tif", "a_Profil 1.tif", "b.tif", "c.tif"}));
        QCOMPARE(reste(a.fotos), QStringList());
        QCOMPARE(a.arbeitsdateien(), QStringList());
        // nona ran for a.tif and b.tif; c.tif was never started.
        QCOMPARE(a.laeufer.anzahl(QStringLiteral("nona")), 2);
    }

    void ueberschreibenOhneZustimmungLaesstAllesStehen()
    {
        Aufbau a;
        a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        // The user declines overwriting, so no tool runs and the original keeps every byte.
        a.melder.antworten.enqueue(false);
        const QString foto = schreibeFoto(a.foto(QStringLiteral("a.jpg")), 160, 120);
        const QByteArray vorher = inhalt(foto);
        a.stapel().lauf({foto});
        // Exactly one question was asked, and no message followed.
        QCOMPARE(a.melder.nur(QStringLiteral("frage")).size(), 1);
        QVERIFY(a.melder.meldungen.isEmpty());
        QVERIFY(a.laeufer.aufrufe.isEmpty());
        QCOMPARE(inhalt(foto), vorher);
    }

    // The window's batch refuses to replace originals without an ExifTool, before it asks, as vorlan-batch does;
    // a run with new names goes on and says per photo that the metadata are missing.
    void ohneExifToolWirdKeinOriginalErsetzt()
    {
        Aufbau a;
        // Ini::Keiner selects no ExifTool at all in the profile.
        a.daten.setzeProfilWert(Ini::Profil::PfadZuExiftool, Ini::Keiner);
        a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        a.melder.antworten.enqueue(true);
        const QString foto = schreibeFoto(a.foto(QStringLiteral("a.jpg")), 160, 120);
        const QByteArray vorher = inhalt(foto);
        Laufbericht bericht;
        // The lambda runs the batch, and fehlerText gives the text of the error it raised; the
        // same text must also land in bericht.fehler, so the report carries it.
        const QString text = TestUmgebung::fehlerText([&] { a.stapel().lauf({foto}, &bericht); });
        QVERIFY2(text.startsWith(QStringLiteral("Als Ausgabename ist „Originaldatei überschreiben“ eingestellt, aber es gibt "
                                                "kein funktionierendes ExifTool: im Profil ist kein ExifTool gewählt.")),
                 qPrintable(text));
        QCOMPARE(bericht.fehler, text);
        // The refusal comes before any question, so no frage entry exists.
        QCOMPARE(a.melder.nur(QStringLiteral("frage")), QStringList());
        QCOMPARE(inhalt(foto), vorher);
        QCOMPARE(a.dateien(), QStringList{"a.jpg"});

        // A fresh fixture with new names and the built-in remapper: without an ExifTool this run
        // goes on and notes the missing metadata on the photo's result.
        Aufbau neu;
        neu.daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
        neu.daten.setzeProfilWert(Ini::Profil::PfadZuExiftool, Ini::Keiner);
        neu.stapel().lauf({schreibeFoto(neu.foto(QStringLiteral("b.jpg")), 160, 120)});
        // letztesFoto holds the result of the photo processed last, here the only one.
        QCOMPARE(neu.stapel().letztesFoto().meldungen,
                 QStringList{"Metadaten nicht übernommen: im Profil ist kein ExifTool gewählt."});
        QCOMPARE(neu.dateien(), (QStringList{"b.jpg", "b_Profil 1.jpg"}));
    }

    void misslungenesUeberschreibenLaesstDasOriginal()
    {
        Aufbau a;
        a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        a.melder.antworten.enqueue(true);
        // A broken TIFF under overwrite: it must be refused by name before any tool starts.
        const QString foto = schreibeKaputtesTiff(a.foto(QStringLiteral("b.tif")));
        const QByteArray vorher = inhalt(foto);
        a.stapel().lauf({foto});
        // Exactly one message, and it contains the photo's path.
        QCOMPARE(a.melder.meldungen.size(), 1);
        QVERIFY2(a.melder.meldungen.first().contains(foto), qPrintable(a.melder.meldungen.first()));
        QCOMPARE(inhalt(foto), vorher);
        QCOMPARE(a.dateien(), QStringList{"b.tif"});
        QCOMPARE(reste(a.fotos), QStringList());
        // No tool ran, so the refusal happened before processing.
        QVERIFY(a.laeufer.aufrufe.isEmpty());
    }

    void ueberschreibenErsetztErstDasFertigeBild()
    {
        Aufbau a;
        a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        a.melder.antworten.enqueue(true);
        const QString foto = schreibeFoto(a.foto(QStringLiteral("a.jpg")), 160, 120);
        // Gives the original a tag it alone has, so the final check shows that the metadata came
        // from the original and not from the remapped pixels.
        exiftool({QStringLiteral("-overwrite_original"), QStringLiteral("-Artist=Testerin"), foto});
        const QByteArray vorher = inhalt(foto);
        // Whenever a tool starts, the original is still the untouched file.
        bool originalUnberuehrt = true;
        // Checked at every tool start, so an original replaced before the last tool has started
        // would clear the flag.
        a.laeufer.vorStart = [&](const QString&, const QStringList&) { originalUnberuehrt &= inhalt(foto) == vorher; };
        a.stapel().lauf({foto});
        QVERIFY(originalUnberuehrt);
        // The original did change in the end: it now holds the corrected picture.
        QVERIFY(inhalt(foto) != vorher);
        // Only a.jpg remains: the output took the original's name and no extra file is left beside
        // it.
        QCOMPARE(a.dateien(), QStringList{"a.jpg"});
        QCOMPARE(tag(foto, QStringLiteral("Artist")), QStringLiteral("Testerin"));
        QCOMPARE(reste(a.fotos), QStringList());
    }

    // A folder others may write to (0777, no sticky bit). Whenever a tool starts, an attacker has just done
    // all that such a folder allows: a link to the victim under the name a hidden work file will get, and
    // every hidden directory moved away and replaced by a link to a directory full of links to the victim.
    // The victim stays byte-identical and the photo is still corrected.
    void geteilterOrdnerMitGelegtenVerknuepfungen_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<bool>("ueberschreiben");
        QTest::newRow("Panini, neuer Name") << "Panini" << false;
        QTest::newRow("Panini, Original ersetzen") << "Panini" << true;
        QTest::newRow("Horizont, neuer Name") << "Horizont begradigen" << false;
    }
    void geteilterOrdnerMitGelegtenVerknuepfungen()
    {
        QFETCH(QString, projektion);
        QFETCH(bool, ueberschreiben);
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
        if (ueberschreiben)
            a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        a.melder.antworten.enqueue(true);
        // Qt's permission flags use one hex digit per class, so 0x7777 grants read, write and
        // execute to owner, user, group and others, giving a folder anyone may write to.
        QVERIFY(QFile::setPermissions(a.fotos, QFileDevice::Permissions(0x7777)));
        // A file outside the photo folder whose bytes must not change; every link laid below
        // points at it.
        const QString opfer = a.ordner.pfad(QStringLiteral("opfer.txt"));
        {
            QFile datei(opfer);
            QVERIFY(datei.open(QIODevice::WriteOnly));
            datei.write("Gehört der Nutzerin und darf sich nicht ändern.\n");
        }
        const QByteArray opferVorher = inhalt(opfer);
        // Trap folder: hidden directories of the batch are replaced by links to it, and it fills
        // with links to opfer.
        const QString falle = a.ordner.pfad(QStringLiteral("falle/"));
        QVERIFY(QDir().mkpath(falle));
        const QString foto = schreibeFoto(a.foto(QStringLiteral("a.jpg")), 200, 120);
        const QByteArray fotoVorher = inhalt(foto);

        // Counts hidden directories moved away; it must end above zero, so the hook really met at
        // least one directory of the batch.
        int verschoben = 0;
        a.laeufer.vorStart = [&](const QString&, const QStringList& argumente) {
            // Links in the trap for every name a tool is about to write, with the endings the tools add.
            for (const QString& argument : argumente) {
                const QString name = QFileInfo(argument).fileName();
                // For each argument's file name, as is, with .jpg and with ExifTool's
                // _exiftool_tmp, a link to opfer is laid inside the trap; failures for names
                // already linked are ignored.
                for (const QString& endung : {QString(), QStringLiteral(".jpg"), QStringLiteral("_exiftool_tmp")})
                    QFile::link(opfer, falle + name + endung);
            }
            QDir ordner(a.fotos);
            for (const QFileInfo& eintrag :
                 ordner.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                // Only real hidden entries are touched: visible files and the links laid earlier
                // stay as they are.
                if (!eintrag.fileName().startsWith(QLatin1Char('.')) || eintrag.isSymLink())
                    continue;
                // Directories already moved start with .weg and are skipped, so no directory is
                // moved twice.
                if (eintrag.isDir() && !eintrag.fileName().startsWith(QLatin1String(".weg"))) {
                    // Numbered names .weg1, .weg2 and so on never collide across hook calls.
                    const QString weg = ordner.filePath(QStringLiteral(".weg%1").arg(++verschoben));
                    QVERIFY(ordner.rename(eintrag.fileName(), weg));
                    // The directory's old name now points at the trap, so anything written through
                    // that name lands among links to opfer.
                    QVERIFY(QFile::link(falle, eintrag.absoluteFilePath()));
                } else if (eintrag.isFile()) {
                    // A hidden placeholder: the tool may write its name plus an ending.
                    QFile::link(opfer, eintrag.absoluteFilePath() + QStringLiteral(".jpg"));
                }
            }
        };
        a.stapel().lauf({foto});
        QVERIFY(verschoben > 0);
        // opfer kept its bytes, the output is a regular file rather than a link, and it decodes as
        // an image.
        QCOMPARE(inhalt(opfer), opferVorher);
        const QString ausgabe = ueberschreiben ? foto : a.foto(QStringLiteral("a_Profil 1.jpg"));
        QVERIFY(QFileInfo(ausgabe).isFile() && !QFileInfo(ausgabe).isSymLink());
        if (ueberschreiben)
            QVERIFY(inhalt(foto) != fotoVorher);
        QVERIFY(!LiesBild(ausgabe).isNull());
    }

    void orientierungsmarke_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<int>("erwartet");
        // The Panini lays the photo out as shown: an upright portrait needs no tag.
        QTest::newRow("Panini hochkant") << "Panini" << 120 << 160 << 0;
        QTest::newRow("Panini quadratisch") << "Panini" << 140 << 140 << 0;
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
        a.stapel().lauf({foto});
        // Expected 0 for every shape and projection: the output carries no orientation tag that
        // would turn it on display.
        QCOMPARE(orientierung(a.foto(QStringLiteral("a_Profil 1.jpg"))), erwartet);
    }

    void horizontNurImQuerformat_data()
    {
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<int>("marke");
        QTest::newRow("hochkant") << 120 << 160 << 0;
        QTest::newRow("quadratisch") << 140 << 140 << 0;
        // A landscape file tagged with orientation 6 or 8 is displayed turned by a quarter, so as
        // a portrait, and it is refused like a real portrait.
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
        // The refused photo comes first, so the test shows the batch going on to the good one.
        a.stapel().lauf({abgelehnt, gut});
        // Exactly one refusal message, whatever the shape or tag of the refused file.
        QCOMPARE(a.melder.meldungen, QStringList{QStringLiteral("Fehler! Bild muss im Querformat vorliegen!")});
        // The picker was shown for the good photo only, and the batch went on to it.
        QCOMPARE(a.melder.nur(QStringLiteral("scheitel")).size(), 1);
        QCOMPARE(a.dateien(), (QStringList{"a.jpg", "b.jpg", "b_Profil 1.jpg"}));
    }

    // Two photos at a time (as the window runs the built-in remapper) give the very files of one at a time, a
    // refused photo and a duplicate among them; the messages are the same, whatever order the jobs end in.
    void zweiAuftraegeWieEiner()
    {
        Aufbau einer, zwei;
        // Six photos, one of them a TIFF, each written into both fixtures alike.
        const QStringList namen{"a.jpg", "b.jpg", "c.tif", "d.jpg", "e.jpg", "f.jpg"};
        for (Aufbau* a : {&einer, &zwei}) {
            a->daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
            int i = 0;
            for (const QString& name : namen)
                schreibeFoto(a->foto(name), 200 + 24 * i++, 150, name.endsWith(QLatin1String(".tif")));
            // d.jpg is damaged and must be refused in both runs.
            verderbeJpeg(a->foto(QStringLiteral("d.jpg")));
        }
        // Only the second fixture processes two photos at a time; the first runs them one by one.
        zwei.stapel().setzeAuftraege(2);
        for (Aufbau* a : {&einer, &zwei}) {
            QStringList liste;
            for (const QString& name : namen)
                liste << a->foto(name);
            // a.jpg again at the end, a duplicate within the list.
            liste << a->foto(QStringLiteral("a.jpg"));
            Laufbericht bericht;
            a->stapel().lauf(liste, &bericht);
            // Seven entries and five corrected photos: d.jpg is refused and the repeated a.jpg is
            // not counted again.
            QCOMPARE(bericht.entfischt(), 5);
        }
        QCOMPARE(zwei.dateien(), einer.dateien());
        // Six inputs plus five outputs.
        QCOMPARE(zwei.dateien().size(), 11);
        for (const QString& name : einer.dateien())
            QVERIFY2(inhalt(einer.foto(name)) == inhalt(zwei.foto(name)), qPrintable(name));
        QStringList m1 = einer.melder.meldungen, m2 = zwei.melder.meldungen;
        // The folder paths differ between the fixtures; after replacing them and sorting, the
        // order in which the jobs ended cannot matter.
        m2.replaceInStrings(zwei.fotos, einer.fotos);
        m1.sort();
        m2.sort();
        QCOMPARE(m2, m1);
        QCOMPARE(reste(zwei.fotos), QStringList());
    }

    // The remapper built into the program, chosen by the Nona path "<eingebaut>": the same batch runs without
    // nona and gives nona's picture within its dither, with the metadata copied as before.
    void eingebauterRemapper_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<QString>("groesse");
        QTest::addColumn<bool>("tiff");
        QTest::newRow("Panini") << "Panini" << "wie Eingangsgröße" << false;
        QTest::newRow("Panini maximal") << "Panini" << "maximal" << false;
        QTest::newRow("rektilinear") << "rectilinear" << "wie Eingangsgröße" << false;
        QTest::newRow("Panini TIFF 16 Bit") << "Panini" << "wie Eingangsgröße" << true;
        // Pitch from the picked vertex, and a cropped canvas.
        QTest::newRow("Horizont begradigen") << "Horizont begradigen" << "wie Eingangsgröße" << false;
        QTest::newRow("Horizont begradigen TIFF 16 Bit") << "Horizont begradigen" << "wie Eingangsgröße" << true;
    }
    void eingebauterRemapper()
    {
        QFETCH(QString, projektion);
        QFETCH(QString, groesse);
        QFETCH(bool, tiff);
        Aufbau eingebaut, nona;
        const QString name = tiff ? QStringLiteral("r.tif") : QStringLiteral("r.jpg");
        for (Aufbau* a : {&eingebaut, &nona}) {
            a->daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
            a->daten.setzeProfilWert(Ini::Profil::Groessenmodus, groesse);
            schreibeFoto(a->foto(name), 400, 300, tiff);
            // Vertex row 110 for the Horizont rows; for the other projections the picker is not
            // called and the queue is left unused.
            a->melder.scheitel << 110;
            // The camera tag goes into the JPEGs only; the final metadata check is likewise for
            // JPEG.
            if (!tiff)
                exiftool({QStringLiteral("-overwrite_original"), QStringLiteral("-Make=Vorlan-Testkamera"), a->foto(name)});
        }
        // Set after the loop, so only the first fixture uses the built-in remapper while the
        // second keeps nona.
        eingebaut.daten.setzeProfilWert(Ini::Profil::PfadZuNona, QStringLiteral("<eingebaut>"));
        eingebaut.stapel().lauf({eingebaut.foto(name)});
        nona.stapel().lauf({nona.foto(name)});
        QCOMPARE(eingebaut.melder.meldungen, QStringList());
        QCOMPARE(eingebaut.laeufer.anzahl(QStringLiteral("nona")), 0);
        QCOMPARE(nona.laeufer.anzahl(QStringLiteral("nona")), 1);

        const QString ausName = tiff ? QStringLiteral("r_Profil 1.tif") : QStringLiteral("r_Profil 1.jpg");
        // Both outputs are converted to 16-bit RGBA, so 8-bit JPEG and 16-bit TIFF are compared
        // the same way.
        const QImage a = LiesBild(eingebaut.foto(ausName)).convertToFormat(QImage::Format_RGBA64);
        const QImage b = LiesBild(nona.foto(ausName)).convertToFormat(QImage::Format_RGBA64);
        QVERIFY(!a.isNull());
        QCOMPARE(a.size(), b.size());
        double summe = 0;
        int groesste = 0;
        long werte = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgba64 p = a.pixelColor(x, y).rgba64(), q = b.pixelColor(x, y).rgba64();
                // A pixel outside the picture must be transparent in both or in neither; such
                // pixels do not count toward the mean.
                if (p.alpha() == 0 || q.alpha() == 0) {
                    QCOMPARE(p.alpha(), q.alpha());
                    continue;
                }
                // Channel differences in 8-bit steps; the mean over all channels must stay below
                // 1, and the largest at most 2 for TIFF and 12 for JPEG.
                for (const int d : {p.red8() - q.red8(), p.green8() - q.green8(), p.blue8() - q.blue8()}) {
                    summe += std::abs(d);
                    groesste = std::max(groesste, std::abs(d));
                    ++werte;
                }
            }
        const QString text = QStringLiteral("Mittel %1, größte %2").arg(summe / werte).arg(groesste);
        qInfo("%s", qPrintable(text));
        QVERIFY2(werte > 0 && summe / werte < 1.0, qPrintable(text));
        QVERIFY2(groesste <= (tiff ? 2 : 12), qPrintable(text)); // JPEG: two encodings of nearly equal pixels
        if (!tiff)
            QCOMPARE(exiftool({QStringLiteral("-s3"), QStringLiteral("-Make"), eingebaut.foto(ausName)}).trimmed(),
                     QByteArray("Vorlan-Testkamera"));
        QCOMPARE(reste(eingebaut.fotos), QStringList());
        // The built-in path also leaves no work files in either folder.
        QCOMPARE(eingebaut.arbeitsdateien(), QStringList());
    }

    void sehrBreitesFotoOhneRiesenleinwand()
    {
        // The photo itself is remapped: a 4000 x 100 strip needs no 4000 x 160000 canvas and is not refused.
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        const QString foto = schreibeFoto(a.foto(QStringLiteral("streifen.jpg")), 4000, 100);
        a.stapel().lauf({foto});
        QCOMPARE(a.melder.meldungen, QStringList());
        // Output size equals input size, 4000 x 100, with no message.
        QCOMPARE(LiesBild(a.foto(QStringLiteral("streifen_Profil 1.jpg"))).size(), QSize(4000, 100));
    }

    void horizontWegSchrittFuerSchritt()
    {
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        const QString foto = schreibeFoto(a.foto(QStringLiteral("P1.JPG")), 200, 120);
        a.stapel().lauf({foto});
        // Loading comes first, because the picker needs the image; the remapping and metadata
        // titles follow.
        QCOMPARE(a.melder.nur(QStringLiteral("titel:")),
                 (QStringList{"Lade Datei P1.JPG...", "Entfische Bilder", "#1/1: Entfische Bild",
                              "#1/1: Kopiere Exif-Daten"}));
        // Reading, picking and remapping, the metadata and the checks each move the bar on.
        QCOMPARE(a.melder.nur(QStringLiteral("fortschritt:")),
                 (QStringList{"0/0", "0/0", "0/0", "5/5", "10/10", "15/15", "80/80", "90/90", "95/95", "100/100"}));
        const QImage aus = LiesBild(a.foto(QStringLiteral("P1_Profil 1.JPG")));
        // Size mode "wie Eingangsgröße": the photo's own size.
        QCOMPARE(aus.size(), QSize(200, 120));
        // No orientation tag on the output.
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
        // The first picker call answers row 60; the second returns nothing, acting as a closed
        // picker.
        a.melder.scheitel << 60 << std::nullopt;
        a.stapel().lauf(liste);
        QCOMPARE(a.melder.nur(QStringLiteral("scheitel")).size(), 2);
        // A closed picker counts as a cancel of the whole batch.
        QVERIFY(a.stapel().abbruch());
        // The bar stops at the end of the first photo: Prozent(1,3) = 33.
        QCOMPARE(a.melder.nur(QStringLiteral("fortschritt:")).last(), QStringLiteral("33/33"));
        // p2 gets no output, and p3 is never asked for: only two picker calls.
        QCOMPARE(a.dateien(), (QStringList{"p1.jpg", "p1_Profil 1.jpg", "p2.jpg", "p3.jpg"}));
        QCOMPARE(a.arbeitsdateien(), QStringList());
    }

    // One ExifTool serves the whole batch. Killed between two photos, it is replaced before the next photo's
    // command; killed while a photo's command runs, that photo gets a message naming it and no output, and the
    // next photo has its metadata from a new ExifTool.
    void exiftoolStirbtMittenImLauf_data()
    {
        QTest::addColumn<bool>("waehrendDesBefehls");
        QTest::newRow("zwischen zwei Fotos") << false;
        QTest::newRow("während eines Fotos") << true;
    }
    void exiftoolStirbtMittenImLauf()
    {
        QFETCH(bool, waehrendDesBefehls);
        Aufbau a;
        // p2 and p3 become byte copies of p1, Artist tag included.
        QStringList liste{schreibeFoto(a.foto(QStringLiteral("p1.jpg")), 160, 120)};
        exiftool({QStringLiteral("-overwrite_original"), QStringLiteral("-Artist=Testerin"), liste.first()});
        for (int i = 2; i <= 3; ++i) {
            liste << a.foto(QStringLiteral("p%1.jpg").arg(i));
            QVERIFY(QFile::copy(liste.first(), liste.last()));
        }
        // The test owns the session and hands it to the batch, so it can count starts and reach
        // the process.
        ExifSitzung sitzung(TestUmgebung::exiftool());
        a.stapel().setzeExifSitzung(sitzung);
        // verarbeite processes one photo into a given output name, passing its number and the
        // total, without the rest of a run.
        QCOMPARE(a.stapel().verarbeite(liste.at(0), a.foto(QStringLiteral("p1_aus.jpg")), 1, 3), FotoAusgang::Fertig);
        QCOMPARE(a.stapel().verarbeite(liste.at(1), a.foto(QStringLiteral("p2_aus.jpg")), 2, 3), FotoAusgang::Fertig);
        // Two photos, one ExifTool start: the session is reused between photos.
        QCOMPARE(sitzung.starts(), 1);

        // Kills the current ExifTool and waits until /proc no longer has it or shows it as a
        // zombie, with state Z after the parenthesised command name.
        auto toete = [&] {
            const pid_t pid = sitzung.prozessId();
            QVERIFY(pid > 0);
            ::kill(pid, SIGKILL);
            // Gone once only its exit status is left (the session collects it).
            for (;;) {
                QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
                // Opening fails once the process has been reaped.
                if (!status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z "))
                    break;
                QThread::msleep(5);
            }
        };
        QString text;
        if (waehrendDesBefehls) {
            bool einmal = true;
            sitzung.setzeNachDemSenden([&] {
                // std::exchange returns the old value, true on the first send only, so only the
                // command for p3 loses its ExifTool and the replacement survives.
                if (std::exchange(einmal, false))
                    toete();
            });
            text = TestUmgebung::fehlerText([&] { a.stapel().verarbeite(liste.at(2), a.foto(QStringLiteral("p3_aus.jpg")), 3, 3); });
            // The hook refers to this block's variables: gone before they are.
            sitzung.setzeNachDemSenden({});
            QVERIFY2(text.contains(liste.at(2)) && text.contains(QStringLiteral("ExifTool ist bei")), qPrintable(text));
            // The photo whose command died gets no output file.
            QVERIFY(!QFileInfo::exists(a.foto(QStringLiteral("p3_aus.jpg"))));
        } else {
            toete();
        }
        // The same photo under a new name now succeeds, and its metadata come from a freshly
        // started ExifTool.
        QCOMPARE(a.stapel().verarbeite(liste.at(2), a.foto(QStringLiteral("p3_neu.jpg")), 3, 3), FotoAusgang::Fertig);
        QCOMPARE(tag(a.foto(QStringLiteral("p3_neu.jpg")), QStringLiteral("Artist")), QStringLiteral("Testerin"));
        // Exactly one replacement start, in both rows.
        QCOMPARE(sitzung.starts(), 2);
        QCOMPARE(reste(a.fotos), QStringList());
    }

    void abbruchHaeltDasFotoInArbeit_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<QString>("druckBei");
        QTest::addColumn<QStringList>("erwartet");
        QTest::addColumn<int>("picker");
        // Pressed as the metadata copy begins: the photo in hand gets no output, its work files are gone.
        QTest::newRow("während der Exif-Kopie") << "Panini" << "#1/3: Kopiere Exif-Daten"
                                                << QStringList{"p1.jpg", "p2.jpg", "p3.jpg"} << 0;
        QTest::newRow("beim zweiten Foto") << "Panini" << "#2/3: Entfische Bild"
                                           << QStringList{"p1.jpg", "p1_Profil 1.jpg", "p2.jpg", "p3.jpg"} << 0;
        // Pressed while the photo is being loaded: the picker still comes, the photo is not processed.
        QTest::newRow("beim Laden für den Picker") << "Horizont begradigen" << "Lade Datei p1.jpg..."
                                                   << QStringList{"p1.jpg", "p2.jpg", "p3.jpg"} << 1;
    }
    void abbruchHaeltDasFotoInArbeit()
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
        // Cancels as soon as the chosen title appears, at that exact point in the photo's steps.
        a.melder.beiTitel = [&](const QString& titel) {
            if (titel == druckBei)
                a.stapel().abbrechen();
        };
        a.stapel().lauf(liste);
        // Only photos finished before the cancel keep outputs; the photo in hand gets none.
        QCOMPARE(a.dateien(), erwartet);
        // Cancelling during loading still shows the picker once, and the photo is not processed
        // afterwards.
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
        // The input really is 16 bits per value.
        QCOMPARE(bitsProWert(foto), 16);
        a.stapel().lauf({foto});
        const QString aus = a.foto(QStringLiteral("tief_Profil 1.tif"));
        QCOMPARE(bitsProWert(aus), 16);
        // Not just 8-bit values widened (those are multiples of 257): the fine steps of the gradient survive.
        const QImage bild = LiesBild(aus);
        // 64 bits per pixel means 16 per channel of RGBA.
        QVERIFY(bild.depth() == 64);
        int feineWerte = 0;
        for (int x = 0; x < bild.width(); ++x)
            feineWerte += bild.pixelColor(x, bild.height() / 3).rgba64().red() % 257 != 0 ? 1 : 0;
        // For a width of 200, more than 50 such pixels are required.
        QVERIFY2(feineWerte > bild.width() / 4, qPrintable(QString::number(feineWerte)));
    }

    // Damaged image data (and headers claiming absurd sizes) are refused by name with the reason, before any
    // tool starts; the batch goes on, and in overwrite mode the photo stays as it was.
    void beschaedigteFotosWerdenAbgelehnt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<QString>("grund");
        QTest::addColumn<bool>("eingebaut"); // the built-in remapper, which checks a JPEG's data as it decodes
        QTest::newRow("JPEG auf 500 Bytes") << "a.jpg" << "500" << "Panini" << "brechen vorzeitig ab" << false;
        QTest::newRow("JPEG halb") << "a.jpg" << "halb" << "Panini" << "brechen vorzeitig ab" << false;
        QTest::newRow("JPEG halb, Horizont") << "a.jpg" << "halb" << "Horizont begradigen" << "brechen vorzeitig ab" << false;
        QTest::newRow("JPEG verdorben") << "a.jpg" << "verdorben" << "rectilinear" << "beschädigt" << false;
        QTest::newRow("TIFF halb") << "a.tif" << "tiff vorn halb" << "Panini" << "brechen vorzeitig ab" << false;
        QTest::newRow("TIFF halb, Horizont") << "a.tif" << "tiff vorn halb" << "Horizont begradigen" << "brechen vorzeitig ab" << false;
        // libtiff writes its directory last: cut in half, the header itself is gone (the program's own text).
        QTest::newRow("TIFF LZW halb, Verzeichnis am Ende") << "a.tif" << "lzw halb" << "Panini" << "Bilddatei Fehlerhaft!" << false;
        QTest::newRow("TIFF behauptet 16384 × 16384") << "a.tif" << "bombe" << "Panini" << "brechen vorzeitig ab" << false;
        QTest::newRow("JPEG behauptet 60000 × 60000") << "a.jpg" << "60000" << "Panini" << "60000 × 60000 Pixeln" << false;
        QTest::newRow("JPEG behauptet 60000 × 60000, Horizont")
            << "a.jpg" << "60000" << "Horizont begradigen" << "60000 × 60000 Pixeln" << false;
        // No check of its own beforehand: the remapper's careful decoding finds the damage, and the refusal is
        // the check's, in its words.
        QTest::newRow("JPEG verdorben, eingebaut") << "a.jpg" << "verdorben" << "rectilinear" << "beschädigt" << true;
        QTest::newRow("JPEG halb, eingebaut") << "a.jpg" << "halb" << "Panini" << "brechen vorzeitig ab" << true;
    }
    void beschaedigteFotosWerdenAbgelehnt()
    {
        QFETCH(QString, name);
        QFETCH(QString, art);
        QFETCH(QString, projektion);
        QFETCH(QString, grund);
        QFETCH(bool, eingebaut);
        Aufbau a;
        a.daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
        if (eingebaut)
            a.daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
        a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        a.melder.antworten.enqueue(true);
        const QString foto = a.foto(name);
        // art selects the damage: a TIFF claiming a huge size, a cut TIFF of either layout, or a
        // JPEG cut, corrupted or with a size claim in its header.
        if (art == QLatin1String("bombe")) {
            schreibeKaputtesTiff(foto, 16384, 16384);
        } else if (art == QLatin1String("tiff vorn halb")) {
            // A TIFF with its directory in front, cut to half, so the header survives but the data
            // end early.
            abschneiden(schreibeTiffMitVerzeichnisVorn(foto, 400, 300), 0.5);
        } else if (art == QLatin1String("lzw halb")) {
            // Rewritten as an LZW TIFF by the program's own writer, then halved.
            SchreibeTiff(LiesBild(schreibeFoto(foto, 400, 300)), foto, TiffKompression::Lzw);
            abschneiden(foto, 0.5);
        } else {
            schreibeFoto(foto, 400, 300);
            // A number cuts the file to that many bytes; "halb" cuts it to half its length.
            if (art == QLatin1String("500"))
                abschneiden(foto, 500);
            else if (art == QLatin1String("halb"))
                abschneiden(foto, 0.5);
            else if (art == QLatin1String("verdorben"))
                verderbeJpeg(foto);
            else
                behaupteJpegGroesse(foto, 60000, 60000);
        }
        // A good photo after the bad one shows whether the batch goes on.
        const QString gut = schreibeFoto(a.foto(QStringLiteral("gut.jpg")), 200, 120);
        const QByteArray vorher = inhalt(foto);
        const QByteArray gutVorher = inhalt(gut);
        a.stapel().lauf({foto, gut});

        QCOMPARE(a.melder.meldungen.size(), 1);
        const QString text = a.melder.meldungen.first();
        // The single message names the photo and contains the row's reason text.
        QVERIFY2(text.contains(grund) && text.contains(foto), qPrintable(text));
        QCOMPARE(inhalt(foto), vorher);
        // The good photo was replaced in overwrite mode, which proves the batch went on.
        QVERIFY(inhalt(gut) != gutVorher); // the batch went on to the next photo
        // nona ran only for gut.jpg; the built-in remapper never starts nona.
        QCOMPARE(a.laeufer.anzahl(QStringLiteral("nona")), eingebaut ? 0 : 1);
        QCOMPARE(a.dateien(), (QStringList{name, QStringLiteral("gut.jpg")}));
        QCOMPARE(reste(a.fotos), QStringList());
        QCOMPARE(a.arbeitsdateien(), QStringList());
    }

    // A tool that exits 0 but leaves a cut-off or Exif-less file: the result does not count, the original
    // (overwrite mode) stays byte for byte, the message names the photo.
    void unvollstaendigesErgebnisErsetztNichts_data()
    {
        QTest::addColumn<QString>("werkzeug");
        QTest::addColumn<QByteArray>("skript");
        QTest::addColumn<QString>("grund");
        const QByteArray nona = TestUmgebung::nona().toUtf8();
        const QByteArray exiftool = TestUmgebung::exiftool().toUtf8();
        // Shell snippet that halves the file named in $f in place: s bytes shrink to s/2 through
        // head -c into f.t, which then replaces f; the script still exits 0.
        const QByteArray halbiere = "s=$(wc -c < \"$f\"); head -c $((s / 2)) \"$f\" > \"$f.t\" && mv \"$f.t\" \"$f\"\nexit 0\n";
        // Runs the real nona and, when it succeeds, halves its second argument.
        QTest::newRow("Nona schreibt eine halbe Datei")
            << "nona" << QByteArray("'" + nona + "' \"$@\" || exit $?\nf=\"$2\"\n" + halbiere) << "vollständiges Bild";
        QTest::newRow("ExifTool hinterlässt eine halbe Datei")
            << "exiftool" << QByteArray("'" + exiftool + "' \"$@\" || exit $?\nfor f; do :; done\n" + halbiere)
            << "nicht vollständig lesbar";
        // Exits 0 without writing anything, so the output lacks the camera's metadata.
        QTest::newRow("ExifTool kopiert nichts") << "exiftool" << QByteArray("exit 0\n") << "nicht in";
    }
    void unvollstaendigesErgebnisErsetztNichts()
    {
        QFETCH(QString, werkzeug);
        QFETCH(QByteArray, skript);
        QFETCH(QString, grund);
        Aufbau a;
        a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        a.melder.antworten.enqueue(true);
        // Only the tool named in the row is replaced by the script; the other stays real.
        a.daten.setzeProfilWert(werkzeug == QLatin1String("nona") ? Ini::Profil::PfadZuNona : Ini::Profil::PfadZuExiftool,
                                werkzeug == QLatin1String("nona") ? schreibeSkript(a.ordner.pfad(werkzeug), skript)
                                                                  : schreibeExiftoolSkript(a.ordner.pfad(werkzeug), skript));
        const QString foto = a.foto(QStringLiteral("Kamera.jpg"));
        // A real camera photo, so metadata missing from the output can be noticed.
        QFile::copy(TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), foto);
        const QByteArray vorher = inhalt(foto);
        QString text;
        try {
            a.stapel().lauf({foto});
            // A tool that exits 0 must still fail the run when its result is damaged or
            // incomplete.
            QFAIL("a damaged result must not count");
        } catch (const VorlanFehler& fehler) {
            text = fehler.text();
        }
        QVERIFY2(text.contains(foto) && text.contains(grund), qPrintable(text));
        // The original keeps every byte, and no other file is left in the folder.
        QCOMPARE(inhalt(foto), vorher);
        QCOMPARE(a.dateien(), QStringList{"Kamera.jpg"});
        QCOMPARE(reste(a.fotos), QStringList());
    }

    // ExifTool reads %d, %f, %e and %c in a -TagsFromFile name as parts of another name: every photo
    // must still get its own metadata, also when it replaces itself.
    void prozentImNamen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ueberschreiben");
        QTest::newRow("Akku 80%fertig, überschreiben") << "Akku 80%fertig.jpg" << true;
        QTest::newRow("%dother") << "%dother.jpg" << false;
        QTest::newRow("%dother, überschreiben") << "%dother.jpg" << true;
        QTest::newRow("alle Codes") << "%f%e%c%d%%.jpg" << false;
    }
    void prozentImNamen()
    {
        QFETCH(QString, name);
        QFETCH(bool, ueberschreiben);
        Aufbau a;
        if (ueberschreiben) {
            a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
            // Overwrite rows need the yes to the question.
            a.melder.antworten.enqueue(true);
        }
        const QString foto = a.foto(name);
        QFile::copy(TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), foto);
        // What a misread name would reach: "other.jpg" beside it, from another camera.
        QFile::copy(TestUmgebung::testDaten(QStringLiteral("Nikon_D70.jpg")), a.foto(QStringLiteral("other.jpg")));
        a.stapel().lauf({foto});
        QVERIFY2(a.melder.meldungen.isEmpty(), qPrintable(a.melder.meldungen.join(QLatin1Char('\n'))));
        // PfadStamm gives the name without its ending, so "%dother.jpg" yields "%dother_Profil
        // 1.jpg".
        const QString aus = ueberschreiben ? foto : a.foto(PfadStamm(name) + QStringLiteral("_Profil 1.jpg"));
        // Canon values prove the tags came from the photo itself and not from the Nikon file
        // other.jpg.
        QCOMPARE(tag(aus, QStringLiteral("Make")), QStringLiteral("Canon"));
        QCOMPARE(tag(aus, QStringLiteral("Model")), QStringLiteral("Canon EOS 40D"));
        QCOMPARE(tag(aus, QStringLiteral("DateTimeOriginal")), QStringLiteral("2008:05:30 15:56:01"));
        QCOMPARE(reste(a.fotos), QStringList());
    }

    // Every tag of the camera photo stays in its own group; the tags that describe pixels describe the
    // output's; the thumbnail and its directory are gone.
    void metadatenDerKamerafotos_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* n : {"Canon_40D.jpg", "Nikon_D70.jpg", "Kodak_CX7530.jpg", "Fujifilm_FinePix_E500.jpg",
                              "Nikon_DSCN0010_gps.jpg", "Pentax_K10D.jpg", "Olympus_C8080WZ.jpg",
                              "Panasonic_DMC-FZ30.jpg", "Sony_HDR-HC3.jpg", "image01137.jpg", "image01551.jpg",
                              "Arbitro.tiff", "Picoawards.tiff"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void metadatenDerKamerafotos()
    {
        QFETCH(QString, name);
        Aufbau a;
        const QString foto = a.foto(name);
        QFile::copy(TestUmgebung::testDaten(name), foto);
        a.stapel().lauf({foto});
        QVERIFY2(a.melder.meldungen.isEmpty(), qPrintable(a.melder.meldungen.join(QLatin1Char('\n'))));
        // Output name: stem, "_Profil 1." and the input's ending without its dot, so TIFFs keep
        // ".tiff".
        const QString aus = a.foto(PfadStamm(name) + QStringLiteral("_Profil 1.") + DateiEndung(name).mid(1));
        const BildAufbau ziel = LiesBildAufbau(aus);
        QVERIFY(ziel.gelesen);

        const QMap<QString, QString> vorher = gruppenTags(foto);
        const QMap<QString, QString> nachher = gruppenTags(aus);
        // Width and height as the output file really has them, used as expected values for the
        // tags that describe pixels.
        const QString w = QString::number(ziel.breite);
        const QString h = QString::number(ziel.hoehe);
        // Tags that describe the pixels, with the output's values.
        const QMap<QString, QString> pixel{
            {"ExifIFD:ExifImageWidth", w}, {"ExifIFD:ExifImageHeight", h}, {"XMP-exif:ExifImageWidth", w},
            {"XMP-exif:ExifImageHeight", h}, {"XMP-tiff:ImageWidth", w}, {"XMP-tiff:ImageHeight", h},
            {"XMP-tiff:Compression", QString::number(ziel.kompression)},
            {"XMP-tiff:PhotometricInterpretation", QString::number(ziel.photometrisch)},
            {"XMP-tiff:SamplesPerPixel", QString::number(ziel.werteJePixel)}};
        // Rewritten by the writer or by other steps: present, value not compared. The TIFF's own layout
        // tags are the output's by nature.
        const QStringList neuGeschrieben{"XMP-x:XMPToolkit", "IFD0:YCbCrPositioning", "ExifIFD:CompressedBitsPerPixel",
                                         "ExifIFD:ComponentsConfiguration", "IFD0:Orientation", "XMP-tiff:Orientation",
                                         "ExifIFD:FocalPlaneXResolution", "ExifIFD:FocalPlaneYResolution",
                                         "XMP-tiff:BitsPerSample", "XMP-tiff:YCbCrSubSampling",
                                         "XMP-tiff:YCbCrPositioning", "XMP-tiff:PlanarConfiguration"};
        const QStringList tiffAufbau{"ImageWidth", "ImageHeight", "BitsPerSample", "Compression",
                                     "PhotometricInterpretation", "StripOffsets", "RowsPerStrip", "StripByteCounts",
                                     "SamplesPerPixel", "PlanarConfiguration", "Predictor", "ExtraSamples",
                                     "SampleFormat", "SubfileType", "ImageFullWidth", "ImageFullHeight"};
        QStringList fehlt;
        QStringList anders;
        for (auto it = vorher.begin(); it != vorher.end(); ++it) {
            const QString& schluessel = it.key();
            // IFD1 holds the thumbnail's directory; it is skipped here and must be absent from the
            // output, as checked below.
            if (schluessel.startsWith(QLatin1String("IFD1:")))
                continue;
            // A TIFF's own IFD0 layout tags describe the output's storage, so their values are not
            // compared with the input.
            if (ziel.tiff && schluessel.startsWith(QLatin1String("IFD0:")) && tiffAufbau.contains(schluessel.mid(5)))
                continue;
            if (!nachher.contains(schluessel)) {
                fehlt << schluessel;
                continue;
            }
            // Tags that describe pixels must carry the output's values; every other tag must carry
            // the input's value.
            const QString soll = pixel.contains(schluessel) ? pixel.value(schluessel) : it.value();
            // Tags in neuGeschrieben only need to be present; their values are not compared.
            if (!neuGeschrieben.contains(schluessel) && !gleicherWert(nachher.value(schluessel), soll))
                anders << QStringLiteral("%1: %2 statt %3").arg(schluessel, nachher.value(schluessel), soll);
        }
        QVERIFY2(fehlt.isEmpty(), qPrintable(QStringLiteral("fehlt: ") + fehlt.join(QStringLiteral(", "))));
        QVERIFY2(anders.isEmpty(), qPrintable(anders.join(QStringLiteral("; "))));
        for (auto it = nachher.begin(); it != nachher.end(); ++it)
            QVERIFY2(!it.key().startsWith(QLatin1String("IFD1:")), qPrintable(it.key()));
        // The thumbnail itself is gone too.
        QVERIFY(tag(aus, QStringLiteral("ThumbnailImage")).isEmpty());
    }

    void mehrseitigesTiff()
    {
        Aufbau a;
        const QString foto = schreibeMehrseitigesTiff(a.foto(QStringLiteral("seiten.tif")), 200, 120, 3);
        // The input has three pages, checked before the run.
        QCOMPARE(LiesBildAufbau(foto).seiten, 3);
        a.stapel().lauf({foto});
        // The only message is the note on the extra pages.
        QCOMPARE(a.melder.meldungen.size(), 1);
        QVERIFY2(a.melder.meldungen.first().contains(QStringLiteral("seiten.tif hat 3 Seiten; entfischt wird nur die erste")),
                 qPrintable(a.melder.meldungen.first()));
        const QString aus = a.foto(QStringLiteral("seiten_Profil 1.tif"));
        QCOMPARE(LiesBildAufbau(aus).seiten, 1);
        // PageNumber "0 1": page 0 of 1, matching the single page left.
        QCOMPARE(tag(aus, QStringLiteral("PageNumber")), QStringLiteral("0 1"));
    }

    void ausgabeHatDieRechteDesFotos_data()
    {
        QTest::addColumn<int>("modus");
        QTest::addColumn<bool>("ueberschreiben");
        QTest::newRow("0600") << 0600 << false;
        QTest::newRow("0640") << 0640 << false;
        QTest::newRow("0664") << 0664 << false;
        QTest::newRow("0600, überschreiben") << 0600 << true;
    }
    void ausgabeHatDieRechteDesFotos()
    {
        QFETCH(int, modus);
        QFETCH(bool, ueberschreiben);
        Aufbau a;
        if (ueberschreiben) {
            a.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
            a.melder.antworten.enqueue(true);
        }
        const QString foto = schreibeFoto(a.foto(QStringLiteral("privat.jpg")), 160, 120);
        // The photo's mode is set to the row's value before the run; the output must end with the
        // same mode.
        setzeRechte(foto, modus);
        a.stapel().lauf({foto});
        const QString aus = ueberschreiben ? foto : a.foto(QStringLiteral("privat_Profil 1.jpg"));
        QVERIFY(QFileInfo::exists(aus));
        // Compared as octal text, for example "640" against "640", so a failure prints readable
        // modes.
        QCOMPARE(QString::number(rechte(aus), 8), QString::number(modus, 8));
    }

    // Frame kinds the decoder reads are processed like any other photo.
    void seltenereJpegArten_data()
    {
        QTest::addColumn<QString>("art");
        QTest::newRow("SOF1, erweitert sequenziell") << "sof1";
        QTest::newRow("arithmetisch (SOF9)") << "arith";
        QTest::newRow("arithmetisch progressiv (SOF10)") << "arithp";
    }
    void seltenereJpegArten()
    {
        QFETCH(QString, art);
        Aufbau a;
        const QString foto = a.foto(QStringLiteral("art.jpg"));
        if (art == QLatin1String("sof1")) {
            schreibeFoto(foto, 200, 120);
            QByteArray daten = inhalt(foto);
            // Changes the first FF C0 frame marker, baseline, into FF C1, extended sequential; the
            // rest of the file stays as written.
            daten[daten.indexOf(QByteArray("\xFF\xC0", 2)) + 1] = '\xC1';
            schreibeInhalt(foto, daten);
        } else {
            // The last argument selects the progressive arithmetic variant.
            schreibeArithmetischesJpeg(foto, 200, 120, art == QLatin1String("arithp"));
        }
        a.stapel().lauf({foto});
        QVERIFY2(a.melder.meldungen.isEmpty(), qPrintable(a.melder.meldungen.join(QLatin1Char('\n'))));
        // The output exists and decodes, and no message was given.
        QVERIFY(!LiesBild(a.foto(QStringLiteral("art_Profil 1.jpg"))).isNull());
    }
};

// Runs the tests under a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(StapelTest)
#include "stapel_test.moc"
