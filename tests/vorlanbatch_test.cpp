// vorlan-batch as a user runs it: the real program, the real Nona and ExifTool, no display.
#include "StapelHilfen.h"
#include "TestUmgebung.h"
#include "app/Fehler.h"
#include "app/Pfade.h"
#include "app/Profil.h"
#include "imaging/BildDatei.h"
#include "../cli/Optionstabelle.h"

#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QProcess>
#include <QTemporaryDir>
#include <QImageReader>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using namespace StapelHilfen;

namespace {

// Runs the built vorlan-batch program as a child process in a throwaway home and checks its exit
// status, stdout, stderr and the files it leaves, with the real nona and ExifTool that
// TestUmgebung locates. Umgebung owns one QTemporaryDir per test, holding a settings folder, a
// temp base and a photo folder. It builds the child's environment from its fields and either runs
// the program to its end (starte) or only starts it (starteIm); Ergebnis carries one finished run.
// The helpers below build settings files from IniDaten, write raw bytes and list leftover work
// folders, while StapelHilfen writes photos and compares contents. Each private slot of
// VorlanBatchTest is one QtTest case fed by its _data slot, and Umgebung's fields must be set
// before starte because every call reads them afresh.
struct Ergebnis {
    // Exit code of a normal exit; stays -1 when the process crashed or died from a signal, because
    // starte copies exitCode only for QProcess::NormalExit.
    int status = -1;
    // Everything the program wrote to stdout, decoded as UTF-8 after the process ended.
    QString aus;
    // Everything written to stderr; stays empty when fehlerTerminal sends stderr to a pty instead.
    QString fehler;
};

// One isolated home per test: every path below lives inside the QTemporaryDir and is removed with
// the object, so nothing of one test reaches the next.
struct Umgebung {
    // Root of the private tree; prozessUmgebung points HOME here and XDG_CONFIG_HOME at its xdg
    // subfolder.
    QTemporaryDir ordner;
    QString konfig;
    QString temp;
    // Folder the test photos are written into; results land beside them unless a run names an
    // output folder.
    QString fotos;

    // Makes the three folders before any path is handed out, so the program never has to create
    // its own config folder.
    Umgebung()
    {
        // The settings lie where the program looks without --config.
        QDir d(ordner.path());
        d.mkpath(QStringLiteral("xdg/vorlan"));
        d.mkpath(QStringLiteral("temp"));
        d.mkpath(QStringLiteral("fotos"));
        konfig = ordner.filePath(QStringLiteral("xdg/vorlan"));
        temp = ordner.filePath(QStringLiteral("temp"));
        // The trailing slash lets foto() build paths by plain concatenation, e.g. fotos + "a.jpg".
        fotos = ordner.filePath(QStringLiteral("fotos")) + QLatin1Char('/');
    }
    QString foto(const QString& name) const { return fotos + name; }
    // Only regular, visible files sorted by name: hidden work folders, subfolders, FIFOs and
    // folders named like photos never appear, so tests can compare whole lists.
    QStringList dateien() const { return QDir(fotos).entryList(QDir::Files, QDir::Name); }
    // The file the program loads when no --config is given, because XDG_CONFIG_HOME points at the
    // xdg folder that holds vorlan/.
    QString ini() const { return konfig + QStringLiteral("/vorlan.ini"); }
    // Tests that never call this leave the program to create its default settings on its own.
    void speichere(const IniDaten& daten) const { daten.speichereInDatei(ini()); }

    // Empty means the child inherits the test's working directory; tests set it to fotos when they
    // pass relative names.
    QString arbeitsverzeichnis;
    // Applied last in prozessUmgebung, so an entry here overrides the fixed TEMP, HOME and
    // XDG_CONFIG_HOME values, and a PATH entry replaces the whole search path.
    QMap<QString, QString> zusatz; // extra environment
    // Removed after the fixed entries are set but before zusatz is applied, so a name in both
    // lists still ends up set.
    QStringList ohne;              // variables taken out of the environment
    // A thread stack larger than the address space: the system refuses every thread beyond the first.
    bool keineThreads = false;
    // Written in one piece before the write channel is closed; when empty the program sees end of
    // input at once.
    QByteArray eingabe; // standard input of the program
    // Made the child's fd 2 with dup2 in starte; the test owns both pty ends and closes them
    // itself.
    int fehlerTerminal = -1; // a terminal for the program's stderr (the slave side of a pty)

    // Starts from the test's own environment so tools on PATH and the locale carry over, then
    // works in a fixed order: display variables out, private temp, home and config in, ohne
    // removed, zusatz inserted.
    QProcessEnvironment prozessUmgebung() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display of any kind, a private temp base and home.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // TEMP points at the private temp base, which arbeitsordner and the empty-folder checks
        // inspect after a run.
        env.insert(QStringLiteral("TEMP"), temp);
        // HOME and XDG_CONFIG_HOME keep every settings read and write inside the temporary tree.
        env.insert(QStringLiteral("HOME"), ordner.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), ordner.filePath(QStringLiteral("xdg")));
        for (const QString& name : ohne)
            env.remove(name);
        for (auto it = zusatz.begin(); it != zusatz.end(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    // Starts the program without waiting for it, for tests that act while it runs.
    void starteIm(QProcess& p, const QStringList& argumente) const
    {
        // Only the environment is applied here; keineThreads, fehlerTerminal, arbeitsverzeichnis
        // and eingabe are ignored, and the caller must wait for the process and read its output.
        p.setProcessEnvironment(prozessUmgebung());
        p.start(programm(), argumente);
    }

    // Runs the program to its end with no timeout and returns its status and both streams; a
    // program that never ends blocks the test here.
    Ergebnis starte(const QStringList& argumente) const
    {
        QProcess p;
        p.setProcessEnvironment(prozessUmgebung());
        // The modifier runs in the forked child, so it captures plain copies of the two fields
        // instead of this.
        const bool ohneThreads = keineThreads;
        const int terminal = fehlerTerminal;
        // Without either option no modifier is installed and the child starts as QProcess normally
        // starts it.
        if (keineThreads || terminal >= 0)
            p.setChildProcessModifier([ohneThreads, terminal] {
                if (ohneThreads) {
                    rlimit grenze {};
                    ::getrlimit(RLIMIT_STACK, &grenze);
                    // 1 << 46 bytes is 64 TiB; the soft limit is capped at the hard limit because
                    // setrlimit refuses, for an unprivileged process, a soft value above the hard
                    // one.
                    grenze.rlim_cur = std::min<rlim_t>(grenze.rlim_max, rlim_t(1) << 46);
                    ::setrlimit(RLIMIT_STACK, &grenze);
                }
                // dup2 makes the pty slave the child's stderr, so QProcess reads nothing there and
                // Ergebnis::fehler stays empty.
                if (terminal >= 0)
                    ::dup2(terminal, STDERR_FILENO);
            });
        // Relative photo names in the arguments resolve against this folder.
        if (!arbeitsverzeichnis.isEmpty())
            p.setWorkingDirectory(arbeitsverzeichnis);
        p.start(programm(), argumente);
        // Written before closeWriteChannel, so the whole input arrives ahead of end of file.
        if (!eingabe.isEmpty())
            p.write(eingabe);
        // Closed even when there is no input, so a program reading standard input gets end of file
        // instead of waiting for ever.
        p.closeWriteChannel();
        p.waitForFinished(-1);
        Ergebnis e;
        // Crash exits become -1, which tests compare like any other status.
        e.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Read only after the process has finished; QProcess keeps both streams buffered until
        // then.
        e.aus = QString::fromUtf8(p.readAllStandardOutput());
        e.fehler = QString::fromUtf8(p.readAllStandardError());
        return e;
    }
    // The built program beside the test binaries; initTestCase fails the whole run when it is
    // absent.
    static QString programm() { return TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-batch"); }
};

// Default settings with the real tools, plus a second profile "Weit" (rectilinear).
IniDaten zweiProfile()
{
    // Starts from the defaults with the real tool paths, one profile.
    IniDaten daten = TestUmgebung::standardEinstellungen();
    // One profile's block: the BlockZeilen lines that follow the KopfZeilen header lines, i.e.
    // profile 1 as the defaults hold it.
    const QStringList block = daten.zeilen().mid(Ini::KopfZeilen, Ini::BlockZeilen);
    // Appending the copy makes profile 2 equal to profile 1 until the lines below change it.
    for (int i = 0; i < block.size(); ++i)
        daten.anhaengen(block.at(i));
    // The header's profile count must match the blocks, otherwise the program refuses the file, as
    // the count rows of unbrauchbareEinstellungen show.
    daten.setzeZeile(Ini::AnzahlProfile, QStringLiteral("2"));
    // Index of profile 2's name: the header, one whole block, then the Name offset inside a block.
    daten.setzeZeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Name, QStringLiteral("Weit"));
    daten.setzeZeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Projektion, QStringLiteral("rectilinear"));
    return daten;
}

// Settings text with one line replaced, or cut short by `fehlend` lines.
QByteArray einstellungen(const IniDaten& daten, int zeile, const QString& wert, int fehlend)
{
    QStringList z = daten.zeilen();
    if (zeile >= 0)
        z[zeile] = wert;
    z = z.mid(0, z.size() - fehlend);
    // Serialised through IniDaten so the bytes look like a saved file apart from the planted
    // change.
    return IniDaten(z).alsBytes();
}

// A failing QVERIFY inside a void helper records the failure and returns from the helper only; the
// calling test goes on to its next check.
void schreibeDatei(const QString& pfad, const QByteArray& bytes)
{
    QFile datei(pfad);
    QVERIFY(datei.open(QIODevice::WriteOnly));
    // The file is flushed and closed when QFile leaves scope at the end of the helper.
    datei.write(bytes);
}

// Opens the file by its raw byte path through stdio, so a name with no QString form, like the
// Latin-1 one in nichtUtf8Namen, can be read; gives an empty array when the file cannot be opened.
QByteArray roh(const QByteArray& pfad)
{
    QByteArray bytes;
    if (FILE* datei = std::fopen(pfad.constData(), "rb")) {
        char puffer[4096];
        // Reads in 4096-byte pieces until fread returns 0 at end of file or on an error.
        for (size_t n; (n = std::fread(puffer, 1, sizeof puffer, datei)) > 0;)
            bytes.append(puffer, static_cast<qsizetype>(n));
        std::fclose(datei);
    }
    return bytes;
}

// Hidden work directories beside the photos and the batch's folders in the temp base.
QStringList arbeitsordner(const Umgebung& u)
{
    // Order of the result: work folders beside the photos first, then the temp base's folders;
    // resteEinesGetoetetenLaufs relies on first() and last() naming one of each.
    QStringList gefunden;
    // QDir::Hidden is needed because the work folders' names start with a dot.
    for (const QString& name : QDir(u.fotos).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.startsWith(QLatin1String(".vorlan-")))
            gefunden << name;
    // Every folder in the temp base counts whatever its name, since the temp base belongs to this
    // test alone.
    for (const QString& name : QDir(u.temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        gefunden << name;
    return gefunden;
}

} // namespace

// Each private slot is one test case, run in declaration order, with a fresh Umgebung inside each
// so cases share nothing on disk.
class VorlanBatchTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all cases, so a missing program or tool stops everything with one clear
    // failure instead of one per case.
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(Umgebung::programm()), "build the vorlan-batch target first");
        if (TestUmgebung::nona().isEmpty() || TestUmgebung::exiftool().isEmpty())
            QFAIL("nona and exiftool must be installed");
    }

    // Both spellings of the help option must print the same words: the usage line, option names
    // and German section words of the help text.
    void hilfe()
    {
        Umgebung u;
        // Each option runs its own process in the same environment, with no settings file written
        // in between.
        for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const Ergebnis e = u.starte({option});
            QCOMPARE(e.status, 0);
            for (const char* wort : {"Aufruf: vorlan-batch", "--profile", "--jobs", "--horizon-row", "--yes", "--config",
                                     "--objektiv", "--seitenverhaeltnis", "--quiet", "--json", "Rückgabewert", "--liste",
                                     "  -0 ", "--weiter", "--teil K/N"})
                QVERIFY2(e.aus.contains(QString::fromUtf8(wort)), wort);
        }
        const Ergebnis e = u.starte({QStringLiteral("--version")});
        QCOMPARE(e.status, 0);
        // The version must begin the output: the program name, a blank and at least two
        // dot-separated numbers.
        QVERIFY2(QRegularExpression(QStringLiteral("^vorlan-batch \\d+\\.\\d+")).match(e.aus).hasMatch(), qPrintable(e.aus));
        // Asking for help or the version creates no settings.
        QVERIFY(!QFileInfo::exists(u.ini()));
    }

    // One option table: the parser's options and --help come from it; the man page and the bash completion
    // name the same options, no more and no fewer.
    void optionenUeberall()
    {
        // Every name of every table entry; an entry's names come joined by ", " and are split here
        // into single names.
        QSet<QString> tabelle;
        for (const Optionsangabe& angabe : Optionstabelle())
            for (const QString& name : Optionsnamen(angabe).split(QStringLiteral(", ")))
                tabelle.insert(name);

        // --help: the names at the start of each option line
        Umgebung u;
        // The help text is the first of three sources checked against the table.
        const Ergebnis e = u.starte({QStringLiteral("--help")});
        QCOMPARE(e.status, 0);
        QSet<QString> hilfe;
        // Matches lines that begin with exactly two blanks and a dash: capture 1 is the first
        // option word, capture 2 an optional long name after ", ". "  -j, --jobs N" gives -j and
        // --jobs; "  --" gives only --.
        static const QRegularExpression optionszeile(QStringLiteral("^  (-[^\\s,]*)(?:, (--[^\\s,]+))?(?:\\s|$)"));
        for (const QString& zeile : e.aus.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = optionszeile.match(zeile);
            // The loop body runs only for matching lines; an absent second capture is empty and
            // skipped.
            for (int i = 1; m.hasMatch() && i <= 2; ++i)
                if (!m.captured(i).isEmpty())
                    hilfe.insert(m.captured(i));
        }

        // the man page: the names on each tagged paragraph's first line under OPTIONEN
        const QString quelle = QStringLiteral(VORLAN_TESTDATA "/../../packaging/");
        // The packaging folder is reached from the test data folder two levels up.
        QFile man(quelle + QStringLiteral("vorlan-batch.1"));
        QVERIFY(man.open(QIODevice::ReadOnly));
        QSet<QString> handbuch;
        // An option token: one or two dashes and a letter or digit, then letters, digits or
        // dashes, or a bare "--"; it must start after a blank, a quote or the line start and end
        // before one, so dashes inside words are not taken.
        static const QRegularExpression name(QStringLiteral("(?:^|[\\s\"])(--?[A-Za-z0-9][A-Za-z0-9-]*|--)(?=[\\s\"]|$)"));
        // optionen: inside an options section; marke: the previous line was .TP, which makes this
        // line a tagged paragraph's tag line.
        bool optionen = false, marke = false;
        for (QString zeile : QString::fromUtf8(man.readAll()).split(QLatin1Char('\n'))) {
            // Every .SH line starts a new section and resets the flag, so only the two option
            // sections count.
            if (zeile.startsWith(QLatin1String(".SH")))
                // the options for large batches have a section of their own
                optionen = zeile.trimmed() == QLatin1String(".SH OPTIONEN")
                           || zeile.trimmed() == QLatin1String(".SH GROSSE STAPEL");
            // Only the tag line right after .TP is scanned; a paragraph's body may mention options
            // without defining them.
            if (optionen && marke) {
                // Roff writes dashes as \-; turning them back lets the pattern see the real option
                // names.
                zeile.replace(QLatin1String("\\-"), QLatin1String("-"));
                // section(' ', 1) drops everything up to the first blank, so the line's leading
                // word is never counted.
                for (auto treffer = name.globalMatch(zeile.section(QLatin1Char(' '), 1)); treffer.hasNext();)
                    handbuch.insert(treffer.next().captured(1));
            }
            // Set after the line is handled, so it applies to the following line only.
            marke = zeile.trimmed() == QLatin1String(".TP");
        }

        // the completion: the words it offers for "-"
        QFile vervollstaendigung(quelle + QStringLiteral("vorlan-batch.bash-completion"));
        QVERIFY(vervollstaendigung.open(QIODevice::ReadOnly));
        QSet<QString> bash;
        // Matches optionen='...' or local optionen+='...', capturing the quoted word list; every
        // such assignment adds to the set.
        static const QRegularExpression liste(QStringLiteral("^\\s*(?:local )?optionen\\+?='([^']*)'"));
        for (const QString& zeile : QString::fromUtf8(vervollstaendigung.readAll()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = liste.match(zeile);
            if (m.hasMatch())
                for (const QString& wort : m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    bash.insert(wort);
        }

        // Sets have no order; sorted and joined, QCOMPARE shows a readable difference.
        auto sortiert = [](const QSet<QString>& menge) {
            QStringList l(menge.begin(), menge.end());
            l.sort();
            return l.join(QLatin1Char(' '));
        };
        // Makes sure the reference table itself was read, including the bare "--", before three
        // sources are compared against it.
        QVERIFY(tabelle.contains(QStringLiteral("--jobs")) && tabelle.contains(QStringLiteral("--")));
        QCOMPARE(sortiert(hilfe), sortiert(tabelle));
        QCOMPARE(sortiert(handbuch), sortiert(tabelle));
        QCOMPARE(sortiert(bash), sortiert(tabelle));
    }

    // Each row gives arguments that must end the run with status 2 and a text stderr must contain;
    // the a.jpg named in rows is never created, because each row is refused on its arguments or
    // settings alone.
    void aufrufFehler_data()
    {
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<QString>("text");
        QTest::newRow("unbekannte Option") << QStringList{"--schnell", "a.jpg"} << "Unbekannte Option --schnell";
        // An empty argument list counts as no photos, not as a request for help.
        QTest::newRow("keine Fotos") << QStringList{} << "Keine Fotos";
        // A lone .png name gives the same message as no name at all.
        QTest::newRow("nur fremde Dateien") << QStringList{"a.png"} << "Keine Fotos";
        QTest::newRow("jobs null") << QStringList{"--jobs", "0", "a.jpg"} << "--jobs";
        // The decimal comma is accepted; 1,5 is refused because the row is a share of the height
        // and may not exceed 1.
        QTest::newRow("Anteil zu groß") << QStringList{"--horizon-row", "1,5", "a.jpg"} << "--horizon-row";
        // The option at the end of the arguments has no value left to take.
        QTest::newRow("Wert fehlt") << QStringList{"a.jpg", "--profile"} << "--profile";
        // No profile of that name exists in the defaults; the message names the profile that does.
        QTest::newRow("unbekanntes Profil") << QStringList{"--profile", "Gibts nicht", "a.jpg"} << "„Profil 1“";
        // Without a preceding -- a name starting with a dash is parsed as options, and the message
        // names the short option -a.
        QTest::newRow("Name mit - ohne --") << QStringList{"-a.jpg"} << "Unbekannte Option -a";
        // Repeating an option is refused rather than letting the last value win.
        QTest::newRow("Option doppelt") << QStringList{"--jobs", "1", "--jobs", "2", "a.jpg"} << "mehrfach";
        // -0 only has a meaning together with --liste.
        QTest::newRow("-0 ohne Liste") << QStringList{"-0", "a.jpg"} << "--liste";
        // A list file that cannot be read is named in the message.
        QTest::newRow("Liste fehlt") << QStringList{"--liste", "gibt-es-nicht.txt"} << "gibt-es-nicht.txt";
        // --teil takes K/N with 1 ≤ K ≤ N: 0/3, 4/3 and a bare 2 are all refused.
        QTest::newRow("Teil null") << QStringList{"--teil", "0/3", "a.jpg"} << "--teil";
        QTest::newRow("Teil über N") << QStringList{"--teil", "4/3", "a.jpg"} << "--teil";
        QTest::newRow("Teil ohne N") << QStringList{"--teil", "2", "a.jpg"} << "--teil";
    }
    void aufrufFehler()
    {
        QFETCH(QStringList, argumente);
        QFETCH(QString, text);
        Umgebung u;
        const Ergebnis e = u.starte(argumente);
        // Status 2 marks a refused invocation, unlike 1 for photos that failed during a run.
        QCOMPARE(e.status, 2);
        QVERIFY2(e.fehler.contains(text), qPrintable(e.fehler));
    }

    // A fresh home: the settings are created with the defaults and the tools from PATH, this run's profile
    // values are used but not saved.
    void ohneIniWerdenStandardwerteAngelegt()
    {
        Umgebung u;
        // PATH holds only the two tools' folders, so whatever the program finds there is what it
        // stores.
        u.zusatz.insert(QStringLiteral("PATH"), QFileInfo(TestUmgebung::nona()).absolutePath() + QLatin1Char(':') +
                                                   QFileInfo(TestUmgebung::exiftool()).absolutePath());
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        // Profile values for this run only: an equisolid lens, 8 mm and sensor 2.
        Ergebnis e = u.starte({QStringLiteral("--objektiv"), QStringLiteral("equisolid"), QStringLiteral("--brennweite"),
                               QStringLiteral("8"), QStringLiteral("--sensor"), QStringLiteral("2"), foto});
        QCOMPARE(e.status, 0);
        const QStringList zeilen = e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One result line and the summary; the output name appends the profile name to the photo's
        // stem.
        QCOMPARE(zeilen, (QStringList{QStringLiteral("[1/1] %1 -> %2").arg(foto, u.foto(QStringLiteral("a_Profil 1.jpg"))),
                                      QStringLiteral("Fertig: 1 von 1 Fotos entfischt.")}));
        QVERIFY2(e.fehler.contains(QStringLiteral("%1 wurde mit den Standardwerten angelegt").arg(u.ini())),
                 qPrintable(e.fehler));
        IniDaten gespeichert;
        gespeichert.ladeAusDatei(u.ini());
        // Even with nona on PATH the stored remapper is the built-in one.
        QCOMPARE(gespeichert.profilWert(Ini::Profil::PfadZuNona), Ini::Eingebaut);
        // ExifTool is stored with the absolute path found through PATH.
        QCOMPARE(gespeichert.profilWert(Ini::Profil::PfadZuExiftool), TestUmgebung::exiftool());
        // The defaults were saved, not the equisolid lens and sensor 2 given on the command line.
        QCOMPARE(gespeichert.profilWert(Ini::Profil::Objektiv), Ini::Objektive.at(0));
        QCOMPARE(gespeichert.profilWert(Ini::Profil::Sensor), QStringLiteral("0"));
        // A clean run leaves nothing beside the photos and nothing in the temp base.
        QCOMPARE(reste(u.fotos), QStringList());
        QCOMPARE(QDir(u.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        // The second run reads the file and says nothing about it; without the values its result differs.
        const QByteArray ini = inhalt(u.ini());
        // The saved bytes were kept above, so this run can be shown to read the file without
        // rewriting it.
        e = u.starte({foto});
        QCOMPARE(e.status, 0);
        QCOMPARE(e.fehler, QString());
        QCOMPARE(inhalt(u.ini()), ini);
        // The first output name is taken, so the second result gets the _1 suffix.
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg", "a_Profil 1_1.jpg"}));
        // The second run used the saved defaults instead of the first run's lens values, so its
        // bytes differ.
        QVERIFY(inhalt(u.foto(QStringLiteral("a_Profil 1.jpg"))) != inhalt(u.foto(QStringLiteral("a_Profil 1_1.jpg"))));
    }

    // Profile values for one run: checked as the window checks them; a wrong one ends the run with status 2
    // and a message naming it, before any photo is touched.
    void falscheProfilwerte_data()
    {
        // Each row: option values that must be refused before any photo, and a piece of the
        // message.
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<QString>("text");
        QTest::newRow("Objektiv") << QStringList{"--objektiv", "fisch"} << "Ungültiger Wert „fisch“ für --objektiv";
        // A focal length must be above 0.
        QTest::newRow("Brennweite 0") << QStringList{"--brennweite", "0"} << "„0“ für --brennweite";
        // The --name=value form is read like --name value.
        QTest::newRow("Brennweite Text") << QStringList{"--brennweite=acht"} << "„acht“ für --brennweite";
        QTest::newRow("Sensor 4") << QStringList{"--sensor", "4"} << "„4“ für --sensor";
        QTest::newRow("Projektion") << QStringList{"--projektion", "zylinder"} << "„zylinder“ für --projektion";
        // One row above 150 and one below 0, just outside each end of the allowed Stauchung
        // values.
        QTest::newRow("Stauchung 151") << QStringList{"--stauchung", "151"} << "„151“ für --stauchung";
        QTest::newRow("Stauchung -1") << QStringList{"--stauchung", "-1"} << "„-1“ für --stauchung";
        QTest::newRow("Ausgabegröße") << QStringList{"--ausgabegroesse", "riesig"} << "„riesig“ für --ausgabegroesse";
        // 3 and 5:2 are no accepted aspect ratios; seitenverhaeltnisAlsGanzeZahl shows the forms
        // that are.
        QTest::newRow("Seitenverhältnis 3") << QStringList{"--seitenverhaeltnis", "3"} << "„3“ für --seitenverhaeltnis";
        QTest::newRow("Seitenverhältnis 5:2") << QStringList{"--seitenverhaeltnis", "5:2"} << "„5:2“ für --seitenverhaeltnis";
        // An aspect ratio is refused when the output size is maximal, since it applies only to the
        // other output sizes.
        QTest::newRow("Seitenverhältnis bei maximal")
            << QStringList{"--seitenverhaeltnis", "1,5", "--ausgabegroesse", "maximal"} << "gilt nur für die Ausgabegröße";
        // The message gives the lens and sensor by their display names and the shortest length
        // with a decimal comma.
        QTest::newRow("Brennweite zu kurz") << QStringList{"--objektiv", "equisolid", "--brennweite", "2", "--sensor", "2"}
                                            << "Die Brennweite 2 mm ist für „equisolides Fischauge“ mit der Sensorgröße "
                                               "„APS-C Nikon, Pentax, Fuji u.a.“ zu kurz; die kürzeste mögliche ist 5,875 mm.";
        // A circular fisheye sees more than a full turn across the sensor: refused before the remap would.
        QTest::newRow("Brennweite über 360°")
            << QStringList{"--objektiv", "zirkulaer", "--brennweite", "2", "--sensor", "apsc-canon"}
            << "Die Brennweite 2 mm ist für „zirkuläres Fischauge“ mit der Sensorgröße „APS-C Canon“ zu kurz; die "
               "kürzeste mögliche ist 3,57 mm. Mit einer kürzeren wäre der Bildwinkel über die lange Seite des "
               "Sensors größer als 360°.";
        // 5,72 against a limit of 5,73: a hundredth below is enough to be refused, and the message
        // goes on to the 360° reason.
        QTest::newRow("knapp unter 360°") << QStringList{"--objektiv", "vollbild", "--brennweite", "5,72", "--sensor", "3"}
                                          << "die kürzeste mögliche ist 5,73 mm. Mit";
        // Unknown words for the circle's projection, angle and position are refused by value.
        QTest::newRow("Kreisprojektion") << QStringList{"--kreisprojektion", "rund"} << "„rund“ für --kreisprojektion";
        QTest::newRow("Bildwinkel des Kreises") << QStringList{"--bildwinkel-kreis", "400"} << "„400“ für --bildwinkel-kreis";
        QTest::newRow("Bildkreis") << QStringList{"--bildkreis", "10,20"} << "„10,20“ für --bildkreis";
        // A field of view the projection cannot draw fails every photo: refused here, naming the largest.
        QTest::newRow("stereografisch 360°")
            << QStringList{"--objektiv", "zirkulaer", "--kreisprojektion", "stereografisch", "--bildwinkel-kreis", "360"}
            << "Ungültiger Wert „360“ für --bildwinkel-kreis; erlaubt: 1 bis 359° mit der Projektion „stereografisch“.";
        // The largest angle depends on the circle projection: 359° for stereographic, 180° for
        // orthographic, 252° for thoby.
        QTest::newRow("orthografisch 181°")
            << QStringList{"--objektiv", "zirkulaer", "--kreisprojektion", "orthografisch", "--bildwinkel-kreis", "181"}
            << "erlaubt: 1 bis 180° mit der Projektion „orthografisch“.";
        QTest::newRow("Thoby 253°") << QStringList{"--kreisprojektion", "thoby", "--bildwinkel-kreis", "253"}
                                    << "erlaubt: 1 bis 252° mit der Projektion „thoby“.";
        // A circle no photo can hold: refused before the first photo, the radius in short form.
        QTest::newRow("Bildkreis riesig") << QStringList{"--objektiv", "zirkulaer", "--bildkreis", "80,60,1e9"}
                                          << "„80,60,1e9“ für --bildkreis: der Radius 1 · 10⁹ Pixel ist nicht möglich";
        // Numbers that large are printed in short form, e.g. 1e9 as 1 · 10⁹; the centre lies on no
        // photo up to 600 megapixels.
        QTest::newRow("Bildkreis weit draußen") << QStringList{"--objektiv", "zirkulaer", "--bildkreis", "1e9,60,50"}
                                                << "die Mitte (1 · 10⁹; 60) liegt auf keinem Foto bis 600 Megapixel";
        // A crop factor of 0 is refused.
        QTest::newRow("Cropfaktor") << QStringList{"--cropfaktor", "0"} << "„0“ für --cropfaktor";
        // Sensor sides need two numbers; "6x" is refused as written.
        QTest::newRow("Sensor in mm") << QStringList{"--sensor-mm", "6x"} << "„6x“ für --sensor-mm";
        // A crop factor and sensor sides both describe the sensor, so only one may be given.
        QTest::newRow("zwei Sensoren") << QStringList{"--cropfaktor", "2", "--sensor-mm", "6×4"} << "bitte nur eine angeben";
        // No focal length is given: the profile's own is too short for a full-frame sensor, and
        // the message names the profile it came from.
        QTest::newRow("Profilbrennweite zu kurz für den Sensor")
            << QStringList{"--objektiv", "thoby", "--sensor", "vollformat"} << "ist 12,2448979591837 mm (Profil „Profil 1“)";
    }
    void falscheProfilwerte()
    {
        QFETCH(QStringList, argumente);
        QFETCH(QString, text);
        Umgebung u;
        // Saved settings, so the file can be shown to stay byte for byte as it was.
        u.speichere(TestUmgebung::standardEinstellungen());
        const QByteArray ini = inhalt(u.ini());
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        // argumente << foto appends to the fetched copy, so the photo is always the last argument.
        const Ergebnis e = u.starte(argumente << foto);
        QCOMPARE(e.status, 2);
        QVERIFY2(e.fehler.contains(text), qPrintable(e.fehler));
        // Only the original and an unchanged settings file: the refusal comes before any photo and
        // saves nothing.
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});
        QCOMPARE(inhalt(u.ini()), ini);
    }

    // The shortest focal length, by the window's rule, for each lens type and sensor: at it the photo (3:2, the
    // shape whose image line spans the sensor's whole long side) is corrected by the real Nona; just below it
    // the run ends with status 2 before any photo, naming the shortest in German.
    void brennweiteAnDerGrenze_data()
    {
        // Each row: arguments, the expected status and a text one of the two streams must contain.
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text"); // on stderr
        // Adds two rows for one lens and sensor: at the limit the run must succeed, just below it
        // the run must end with status 2 and the full German message; e.g. vollbild on fourthirds
        // passes at 2,76 and is refused at 2,75.
        const auto zeile = [](const char* name, const char* objektiv, const char* sensor, const QString& grenze,
                              const QString& darunter, const QString& sensorText) {
            const QStringList werte{"--objektiv", objektiv, "--sensor", sensor, "--brennweite"};
            // An empty expected text always matches, since QString::contains of an empty string is
            // true.
            QTest::newRow(qPrintable(QStringLiteral("%1 an der Grenze").arg(QLatin1String(name))))
                << (werte + QStringList{grenze}) << 0 << QString();
            QTest::newRow(qPrintable(QStringLiteral("%1 darunter").arg(QLatin1String(name))))
                << (werte + QStringList{darunter}) << 2
                << QStringLiteral("Die Brennweite %1 mm ist für „%2“ mit der Sensorgröße „%3“ zu kurz; die kürzeste "
                                  "mögliche ist %4 mm.")
                       .arg(darunter, Ini::Objektive.at(int(objektivAusName(QLatin1String(objektiv)).value())),
                            sensorText, grenze);
        };
        zeile("Vollbild Four Thirds", "vollbild", "fourthirds", "2,76", "2,75", Ini::Sensoren.at(0));
        zeile("zirkulär APS-C Canon", "zirkulaer", "apsc-canon", "3,57", "3,56", Ini::Sensoren.at(1));
        zeile("zirkulär APS-C Nikon", "zirkulaer", "apsc-nikon", "3,75", "3,74", Ini::Sensoren.at(2));
        zeile("Vollbild Vollformat", "vollbild", "vollformat", "5,73", "5,72", Ini::Sensoren.at(3));
        zeile("orthografisch Four Thirds", "orthografisch", "fourthirds", "8,655", "8,65", Ini::Sensoren.at(0));
        zeile("equisolid APS-C Nikon", "equisolid", "apsc-nikon", "5,875", "5,87", Ini::Sensoren.at(2));
        zeile("Thoby Vollformat", "thoby", "vollformat", "12,2448979591837", "12,24", Ini::Sensoren.at(3));
        // For the stereographic lens the limit is 1 mm, so 0,99 is the row below it.
        zeile("stereografisch APS-C Canon", "stereografisch", "apsc-canon", "1", "0,99", Ini::Sensoren.at(1));
        // The output projection adds no limit of its own.
        QTest::newRow("rektilinear an der Grenze")
            << QStringList{"--objektiv", "zirkulaer", "--sensor", "apsc-nikon", "--brennweite", "3,75", "--projektion",
                           "rektilinear"}
            << 0 << QString();
        // A horizon projection with its row given adds no limit either.
        QTest::newRow("Horizont an der Grenze")
            << QStringList{"--objektiv", "vollbild", "--sensor", "vollformat", "--brennweite", "5,73", "--projektion",
                           "horizont", "--horizon-row", "0,4"}
            << 0 << QString();
        // A sensor given by its sides is known before the photo; a crop factor only on it (its shape decides
        // the long side), where the photo is refused by name in the same words.
        QTest::newRow("Sensor in mm darunter")
            << QStringList{"--objektiv", "vollbild", "--sensor-mm", "23,5x15,6", "--brennweite", "3,74"} << 2
            << "Die Brennweite 3,74 mm ist für „Vollbild-Fischauge“ mit dem Sensor 23,5 × 15,6 mm zu kurz; die "
               "kürzeste mögliche ist 3,75 mm.";
        // With crop factor 1,5 the shortest length is 3,82 mm, and the run ends with status 1
        // because the photo, not the run, is refused.
        QTest::newRow("Cropfaktor darunter")
            << QStringList{"--objektiv", "zirkulaer", "--cropfaktor", "1,5", "--brennweite", "2"} << 1
            << "Die Brennweite 2 mm ist für „zirkuläres Fischauge“ mit dem Cropfaktor 1,5 zu kurz; die kürzeste "
               "mögliche ist 3,82 mm.";
        // A circle named for every photo places the lens: the focal length is not used.
        QTest::newRow("zirkulär mit Bildkreis")
            << QStringList{"--objektiv", "zirkulaer", "--sensor", "apsc-canon", "--brennweite", "2", "--bildkreis",
                           "74.5,49.5,45"}
            << 0 << QString();
    }
    void brennweiteAnDerGrenze()
    {
        QFETCH(QStringList, argumente);
        QFETCH(int, status);
        QFETCH(QString, text);
        Umgebung u;
        u.speichere(TestUmgebung::standardEinstellungen());
        // 150 × 100 is 3:2, the shape whose image line spans the sensor's long side; its centre
        // (74.5, 49.5) is what the circle row names, with a radius of 45 inside it.
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 150, 100);
        const Ergebnis e = u.starte(argumente << foto);
        // The status is checked first and a failure shows both streams.
        QVERIFY2(e.status == status, qPrintable(e.fehler + e.aus));
        // The text may come on either stream: refusals before any photo go to stderr, a photo's
        // refusal to stdout.
        QVERIFY2(e.fehler.contains(text) || e.aus.contains(text), qPrintable(e.fehler + e.aus));
        // In no row may either stream contain "Bildwinkel v"; only the focal length is named.
        QVERIFY2(!(e.fehler + e.aus).contains(QStringLiteral("Bildwinkel v")), qPrintable(e.fehler + e.aus));
        // A refused row leaves only the original behind.
        QCOMPARE(u.dateien(), status == 0 ? (QStringList{"a.jpg", "a_Profil 1.jpg"}) : QStringList{"a.jpg"});
    }

    // A circular fisheye corrected by its circle alone, found on the photo; a photo's own Exif choosing lens,
    // focal length and sensor. Each JSON line names the values the photo was corrected with.
    void kreisUndExif()
    {
        Umgebung u;
        u.speichere(TestUmgebung::standardEinstellungen());
        const QString kastanie = u.foto(QStringLiteral("kastanie.jpg"));
        // The test photo is copied in, because the program writes its result beside the photo it
        // reads.
        QVERIFY(QFile::copy(TestUmgebung::testDaten(QStringLiteral("fisheye_zirkulaer_kastanie.jpg")), kastanie));
        // A circular lens with equidistant projection and 183°, but no circle: the circle must be
        // found on the photo itself.
        Ergebnis e = u.starte({QStringLiteral("--json"), QStringLiteral("--objektiv"), QStringLiteral("zirkulaer"),
                               QStringLiteral("--kreisprojektion"), QStringLiteral("equidistant"),
                               QStringLiteral("--bildwinkel-kreis"), QStringLiteral("183"), kastanie});
        QVERIFY2(e.status == 0, qPrintable(e.fehler + e.aus));
        // One photo gives one JSON line, so the whole stdout parses as one object.
        QJsonObject werte = QJsonDocument::fromJson(e.aus.toUtf8()).object().value(QStringLiteral("profilwerte")).toObject();
        QCOMPARE(werte.value(QStringLiteral("objektiv")).toString(), QStringLiteral("zirkulaer"));
        QCOMPARE(werte.value(QStringLiteral("bildwinkelKreis")).toDouble(), 183.0);
        const QJsonObject kreis = werte.value(QStringLiteral("bildkreis")).toObject();
        QCOMPARE(kreis.value(QStringLiteral("herkunft")).toString(), QStringLiteral("gefunden"));
        // measured by hand on this photo: centre (564.5, 477), radius 361
        QVERIFY2(std::abs(kreis.value(QStringLiteral("r")).toDouble() - 361) < 1.8, qPrintable(e.aus));
        // The result is 1136 × 852, which keeps the 4:3 shape (852 · 4 / 3 = 1136).
        QCOMPARE(QImageReader(u.foto(QStringLiteral("kastanie_Profil 1.jpg"))).size(), QSize(1136, 852));

        // The D90 with the 10.5 mm fisheye, as its Exif says
        const QString buche = u.foto(QStringLiteral("buche.jpg"));
        QVERIFY(QFile::copy(TestUmgebung::testDaten(QStringLiteral("fisheye_vollbild_buche.jpg")), buche));
        // The copy may carry the test data's read-only permissions; owner read and write let
        // ExifTool rewrite it.
        QFile::setPermissions(buche, QFile::ReadOwner | QFile::WriteOwner);
        QProcess exiftool;
        // Writes camera, focal length and lens tags into the copy and replaces it without keeping
        // a backup.
        exiftool.start(TestUmgebung::exiftool(),
                       {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=NIKON CORPORATION"),
                        QStringLiteral("-Model=NIKON D90"), QStringLiteral("-FocalLength=10.5"),
                        QStringLiteral("-FocalLengthIn35mmFormat=15"),
                        QStringLiteral("-LensModel=AF DX Fisheye-Nikkor 10.5mm f/2.8G ED"), buche});
        // Waits at most 60 s for ExifTool and requires its exit code 0.
        QVERIFY(exiftool.waitForFinished(60000) && exiftool.exitCode() == 0);
        // With --profil-aus-exif the lens, focal length and sensor come from these tags instead of
        // the profile.
        e = u.starte({QStringLiteral("--json"), QStringLiteral("--profil-aus-exif"), buche});
        QVERIFY2(e.status == 0, qPrintable(e.fehler + e.aus));
        werte = QJsonDocument::fromJson(e.aus.toUtf8()).object().value(QStringLiteral("profilwerte")).toObject();
        QCOMPARE(werte.value(QStringLiteral("objektiv")).toString(), QStringLiteral("equisolid"));
        QCOMPARE(werte.value(QStringLiteral("brennweite")).toDouble(), 10.5);
        // The sensor is entry 2 of Ini::Sensoren, chosen from the tags' camera.
        QCOMPARE(werte.value(QStringLiteral("sensor")).toString(), Ini::Sensoren.at(2));
        // The reported camera name differs in case from the Make and Model values written above.
        QCOMPARE(werte.value(QStringLiteral("ausExif")).toObject().value(QStringLiteral("kamera")).toString(),
                 QStringLiteral("Nikon D90"));
    }

    // Result lines for pipelines and silence for scripts; --horizon-row without horizon mode is a warning.
    void ausgabearten()
    {
        Umgebung u;
        u.speichere(TestUmgebung::standardEinstellungen());
        // A name starting with a dash, passed after -- so that it is taken as a photo.
        const QString gut = schreibeFoto(u.foto(QStringLiteral("-a.jpg")), 160, 120);
        // A TIFF whose image data end early.
        const QString kaputt = schreibeKaputtesTiff(u.foto(QStringLiteral("b.tif")));
        // With relative names the foto and ausgabe fields come back relative too.
        u.arbeitsverzeichnis = u.fotos;

        // PANINI in capitals is accepted as the projection.
        Ergebnis e = u.starte({QStringLiteral("--json"), QStringLiteral("--projektion"), QStringLiteral("PANINI"),
                               QStringLiteral("--seitenverhaeltnis"), QStringLiteral("3:2"), QStringLiteral("--"),
                               QStringLiteral("-a.jpg"), QStringLiteral("b.tif")});
        // Status 1: one of the two photos was refused.
        QCOMPARE(e.status, 1);
        const QStringList zeilen = e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // --json writes one line per photo on stdout and nothing else; the summary goes to stderr.
        QCOMPARE(zeilen.size(), 2);
        // Keyed by the foto field, so the checks do not depend on the order of the lines.
        QMap<QString, QJsonObject> nachFoto;
        for (const QString& zeile : zeilen) {
            QJsonParseError fehler;
            const QJsonObject o = QJsonDocument::fromJson(zeile.toUtf8(), &fehler).object();
            QVERIFY2(fehler.error == QJsonParseError::NoError, qPrintable(zeile));
            nachFoto.insert(o.value(QStringLiteral("foto")).toString(), o);
        }
        QCOMPARE(nachFoto.value("-a.jpg").value("status").toString(), QStringLiteral("entfischt"));
        QCOMPARE(nachFoto.value("-a.jpg").value("ausgabe").toString(), QStringLiteral("-a_Profil 1.jpg"));
        QCOMPARE(nachFoto.value("b.tif").value("status").toString(), QStringLiteral("abgelehnt"));
        // A refused photo has ausgabe null, not an empty string.
        QVERIFY(nachFoto.value("b.tif").value("ausgabe").isNull());
        QVERIFY2(nachFoto.value("b.tif").value("meldung").toString().contains("brechen vorzeitig ab"), qPrintable(zeilen.join('\n')));
        QVERIFY2(e.fehler.contains(QStringLiteral("Fertig: 1 von 2 Fotos entfischt, 1 abgelehnt oder misslungen.")),
                 qPrintable(e.fehler));
        // The values of this run were used: 3:2 instead of the photo's 4:3.
        const QImage aus = LiesBild(u.foto(QStringLiteral("-a_Profil 1.jpg")));
        // 3:2 means width / height within 0.02 of 1.5, e.g. 160 × 107 gives 1.495.
        QVERIFY2(qAbs(double(aus.width()) / aus.height() - 1.5) < 0.02, qPrintable(QStringLiteral("%1 x %2").arg(aus.width()).arg(aus.height())));

        // A horizon row with the default projection is only warned about.
        e = u.starte({QStringLiteral("-q"), QStringLiteral("--horizon-row"), QStringLiteral("0,5"), QStringLiteral("--"),
                      QStringLiteral("-a.jpg"), QStringLiteral("b.tif")});
        QCOMPARE(e.status, 1);
        // -q silences stdout entirely, the summary included.
        QCOMPARE(e.aus, QString());
        const QStringList meldungen = e.fehler.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Exactly two stderr lines: the warning first, then the refused photo.
        QCOMPARE(meldungen.size(), 2);
        QVERIFY2(meldungen.at(0).startsWith(QStringLiteral("Warnung: --horizon-row gilt nur für „Horizont begradigen“")),
                 qPrintable(e.fehler));
        QVERIFY2(meldungen.at(1).startsWith(QStringLiteral("b.tif: ")), qPrintable(e.fehler));
        // The first result keeps its name, so this one becomes -a_Profil 1_1.jpg.
        QVERIFY(u.dateien().contains(QStringLiteral("-a_Profil 1_1.jpg")));
        QCOMPARE(reste(u.fotos), QStringList());
    }

    void relativePfade()
    {
        // No settings saved: the program creates its defaults, and the result line echoes the
        // names exactly as given.
        Umgebung u;
        u.arbeitsverzeichnis = u.fotos;
        schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const Ergebnis e = u.starte({QStringLiteral("a.jpg")});
        QCOMPARE(e.status, 0);
        QVERIFY2(e.aus.startsWith(QStringLiteral("[1/1] a.jpg -> a_Profil 1.jpg\n")), qPrintable(e.aus + e.fehler));
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg"}));
    }

    // --profile Weit picks profile 2 for one run only; the next plain run still uses profile 1,
    // and the file is not rewritten.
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
        // One result per profile, each named after its profile.
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg", "a_Weit.jpg"}));
        QCOMPARE(inhalt(u.ini()), vorher);
    }

    // A whole number below the percent range is a ratio: 1 and 2 as the message allows them, 50 to 200 as percent.
    void seitenverhaeltnisAlsGanzeZahl_data()
    {
        // Each row: the value for --seitenverhaeltnis and the size of the result made from a 160 ×
        // 120 photo.
        QTest::addColumn<QString>("wert");
        QTest::addColumn<QSize>("groesse");
        // Ratio 1 keeps the height: 120 × 120.
        QTest::newRow("1") << "1" << QSize(120, 120);
        // Ratio 2 keeps the width: 160 / 2 = 80.
        QTest::newRow("2") << "2" << QSize(160, 80);
        // 160 / 1.5 = 106.7, rounded to 107.
        QTest::newRow("1,5") << "1,5" << QSize(160, 107);
        // 150 lies in the percent range and means 1.5, giving the same 160 × 107.
        QTest::newRow("150 Prozent") << "150" << QSize(160, 107);
        // 200 percent is ratio 2, so 160 × 80 again.
        QTest::newRow("200 Prozent") << "200" << QSize(160, 80);
    }
    void seitenverhaeltnisAlsGanzeZahl()
    {
        QFETCH(QString, wert);
        QFETCH(QSize, groesse);
        Umgebung u;
        u.speichere(TestUmgebung::standardEinstellungen());
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const Ergebnis e = u.starte({QStringLiteral("--seitenverhaeltnis"), wert, foto});
        QVERIFY2(e.status == 0, qPrintable(e.fehler + e.aus));
        // QImageReader reads only the header, so the size is checked without decoding the picture.
        QCOMPARE(QImageReader(u.foto(QStringLiteral("a_Profil 1.jpg"))).size(), groesse);
    }

    // A circle given for every photo may not fit one of them: that photo is refused by name rather than corrected
    // into a near copy of itself.
    void bildkreisJeFoto_data()
    {
        // Each row: the circle x,y,r given for every photo, and the expected refusal or empty for
        // a corrected photo.
        QTest::addColumn<QString>("kreis");
        QTest::addColumn<QString>("meldung"); // empty: corrected
        // The 160 × 120 photo's diagonal is √(160² + 120²) = 200 pixels, the largest radius
        // allowed, and 79.5, 59.5 is its centre; a radius of 1e7 is refused with the range 8 to
        // 200.
        QTest::newRow("Radius über der Diagonale")
            << "79.5,59.5,1e7"
            << "Der vorgegebene Bildkreis passt nicht zu %1 (160 × 120 Pixel): der Radius 1 · 10⁷ Pixel ist nicht "
               "möglich; erlaubt: 8 bis 200 Pixel (bis zur Diagonale des Fotos).";
        // A radius of exactly the diagonal is still allowed.
        QTest::newRow("Radius gleich der Diagonale") << "79.5,59.5,200" << QString();
    }
    void bildkreisJeFoto()
    {
        QFETCH(QString, kreis);
        QFETCH(QString, meldung);
        Umgebung u;
        u.speichere(TestUmgebung::standardEinstellungen());
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const Ergebnis e = u.starte({QStringLiteral("--json"), QStringLiteral("--objektiv"), QStringLiteral("zirkulaer"),
                                     QStringLiteral("--bildkreis"), kreis, foto});
        // Parsed before the branch; the corrected case does not look at the line.
        const QJsonObject zeile = QJsonDocument::fromJson(e.aus.toUtf8()).object();
        if (meldung.isEmpty()) {
            QVERIFY2(e.status == 0, qPrintable(e.fehler + e.aus));
            QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg"}));
            return;
        }
        // Status 1: the run went on and refused this photo by name.
        QCOMPARE(e.status, 1);
        QCOMPARE(zeile.value(QStringLiteral("status")).toString(), QStringLiteral("abgelehnt"));
        // %1 in the expected message becomes the photo's path as it was given.
        QCOMPARE(zeile.value(QStringLiteral("meldung")).toString(), meldung.arg(foto));
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});
    }

    // Values in vorlan-profile.json the program cannot work with end the run before any photo (status 2), in a
    // sentence naming the file, the profile and the allowed range, numbers in short form; another profile's
    // values do not matter to this run.
    void unmoeglicheWerteNebenDenEinstellungen_data()
    {
        // Each row: one profile's entry in vorlan-profile.json, the profile it belongs to, and the
        // expected sentence.
        QTest::addColumn<QByteArray>("eintrag");
        QTest::addColumn<QString>("profil"); // whose entry it is
        QTest::addColumn<QString>("meldung"); // empty: the run goes on
        // %1 stays a placeholder for the JSON file's path, filled in by the test; %2 is the value
        // as printed.
        const QString crop = QStringLiteral("In %1 ist beim Profil „Profil 1“ der Wert %2 für den Cropfaktor ungültig; "
                                            "erlaubt: 0,2 bis 20.");
        // crop.arg("%1", "0") fills %1 and %2 in one pass, so the inserted %1 is not replaced
        // again and remains for the file path.
        QTest::newRow("Cropfaktor 0") << QByteArray(R"({"sensor": {"quelle": "cropfaktor", "cropfaktor": 0}})")
                                      << "Profil 1" << crop.arg(QStringLiteral("%1"), QStringLiteral("0"));
        QTest::newRow("Cropfaktor -1") << QByteArray(R"({"sensor": {"quelle": "cropfaktor", "cropfaktor": -1}})")
                                       << "Profil 1" << crop.arg(QStringLiteral("%1"), QStringLiteral("-1"));
        QTest::newRow("Cropfaktor 1e9") << QByteArray(R"({"sensor": {"quelle": "cropfaktor", "cropfaktor": 1e9}})")
                                        << "Profil 1" << crop.arg(QStringLiteral("%1"), QStringLiteral("1 · 10⁹"));
        // 1e300 is printed with a superscript exponent as 1 · 10³⁰⁰.
        QTest::newRow("Cropfaktor 1e300") << QByteArray(R"({"sensor": {"quelle": "cropfaktor", "cropfaktor": 1e300}})")
                                          << "Profil 1" << crop.arg(QStringLiteral("%1"), QStringLiteral("1 · 10³⁰⁰"));
        // Sides of 0 × 0 mm are below the 0,5 mm minimum.
        QTest::newRow("Sensor 0 × 0 mm")
            << QByteArray(R"({"sensor": {"quelle": "seiten", "breiteMm": 0, "hoeheMm": 0}})") << "Profil 1"
            << "In %1 ist beim Profil „Profil 1“ der Wert 0 für die Seiten des Sensors ungültig; erlaubt: 0,5 bis 999 mm.";
        // The orthographic projection allows at most 180°.
        QTest::newRow("Bildwinkel orthografisch")
            << QByteArray(R"({"kreisprojektion": "orthografisch", "kreisBildwinkel": 200})") << "Profil 1"
            << "In %1 ist beim Profil „Profil 1“ der Wert 200 für den Bildwinkel des Bildkreises ungültig; erlaubt mit "
               "der Projektion „orthografisch“: 1 bis 180°.";
        // A stored circle for 160 × 120 photos with a radius of 1e9, far above the 200-pixel
        // diagonal.
        QTest::newRow("Bildkreis riesig")
            << QByteArray(R"({"kreise": [{"fotoBreite": 160, "fotoHoehe": 120, "x": 79.5, "y": 59.5, "r": 1e9}]})")
            << "Profil 1"
            << "In %1 ist beim Profil „Profil 1“ ein Bildkreis für Fotos von 160 × 120 Pixeln ungültig: der Radius "
               "1 · 10⁹ Pixel ist nicht möglich; erlaubt: 8 bis 200 Pixel (bis zur Diagonale des Fotos).";
        // The same impossible crop factor under profile Weit: this run uses profile 1, so it goes
        // through.
        QTest::newRow("anderes Profil") << QByteArray(R"({"sensor": {"quelle": "cropfaktor", "cropfaktor": 0}})")
                                        << "Weit" << QString();
    }
    void unmoeglicheWerteNebenDenEinstellungen()
    {
        QFETCH(QByteArray, eintrag);
        QFETCH(QString, profil);
        QFETCH(QString, meldung);
        Umgebung u;
        // Two profiles, so an entry for the profile not in use can be tried.
        u.speichere(zweiProfile());
        const QString zusatz = u.konfig + QStringLiteral("/vorlan-profile.json");
        // Built by hand as {"version": 1, "profile": {"<name>": <entry>}}.
        const QByteArray datei = "{\"version\": 1, \"profile\": {\"" + profil.toUtf8() + "\": " + eintrag + "}}";
        schreibeDatei(zusatz, datei);
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        // The circular lens makes the circle and angle entries matter for this run.
        const Ergebnis e = u.starte({QStringLiteral("--objektiv"), QStringLiteral("zirkulaer"), foto});
        // The program only reads the JSON file; its bytes stay as written, whether the run is
        // refused or not.
        QCOMPARE(inhalt(zusatz), datei);
        if (meldung.isEmpty()) {
            QVERIFY2(e.status == 0, qPrintable(e.fehler + e.aus));
            return;
        }
        QCOMPARE(e.status, 2);
        // stderr holds exactly this one sentence, with the JSON file's path put in.
        QCOMPARE(e.fehler.trimmed(), meldung.arg(zusatz));
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});
    }

    // Two profiles of one name (a file edited by hand): named on stderr; --profile cannot choose between them.
    void doppelteProfilnamen()
    {
        Umgebung u;
        IniDaten daten = zweiProfile();
        // Renames profile 1 to Weit, so both profiles share one name.
        daten.setzeZeile(Ini::KopfZeilen + Ini::Profil::Name, QStringLiteral("Weit"));
        u.speichere(daten);
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const QString zweimal = QStringLiteral("Das Profil „Weit“ gibt es in %1 zweimal (Profile 1 und 2)").arg(u.ini());
        Ergebnis e = u.starte({QStringLiteral("--profile"), QStringLiteral("Weit"), foto});
        // Status 2 before any photo: --profile cannot choose.
        QCOMPARE(e.status, 2);
        QVERIFY2(e.fehler.startsWith(zweimal + QStringLiteral("; --profile kann sie nicht unterscheiden.")),
                 qPrintable(e.fehler));
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});

        // Without --profile the active profile is used, so the duplicate name only warns.
        e = u.starte({foto});
        QVERIFY2(e.status == 0, qPrintable(e.fehler + e.aus));
        QVERIFY2(e.fehler.startsWith(QStringLiteral("Warnung: ") + zweimal), qPrintable(e.fehler));
    }

    void fehlerDerFotos_data()
    {
        // Each row: the broken file's name, whose ending picks how it is made, and the text its
        // line must contain.
        QTest::addColumn<QString>("kaputt");
        QTest::addColumn<QString>("text");
        // A .jpg name whose content is no image at all.
        QTest::newRow("Kopf unlesbar") << "kaputt.jpg" << "Bilddatei Fehlerhaft!";
        // A TIFF whose image data end early.
        QTest::newRow("Bilddaten beschädigt") << "kaputt.tif" << "ist fehlerhaft: die Bilddaten brechen vorzeitig ab";
    }
    void fehlerDerFotos()
    {
        QFETCH(QString, kaputt);
        QFETCH(QString, text);
        Umgebung u;
        const QString gut1 = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        // The broken photo sits between two good ones.
        const QString schlecht = kaputt.endsWith(QLatin1String(".tif")) ? schreibeKaputtesTiff(u.foto(kaputt))
                                                                         : schreibeKeinBild(u.foto(kaputt));
        const QString gut2 = schreibeFoto(u.foto(QStringLiteral("c.jpg")), 160, 120);
        const Ergebnis e = u.starte({gut1, schlecht, gut2});
        // Status 1: not every photo was done.
        QCOMPARE(e.status, 1);
        // The others are still done; one line per photo.
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg", "c.jpg", "c_Profil 1.jpg", kaputt}));
        const QStringList zeilen = e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Three photo lines and the summary.
        QCOMPARE(zeilen.size(), 4);
        // filter matches the broken photo's path anywhere in a line; exactly one line names it.
        QCOMPARE(zeilen.filter(schlecht).size(), 1);
        QVERIFY2(zeilen.filter(schlecht).first().contains(text), qPrintable(e.aus));
        QCOMPARE(zeilen.last(), QStringLiteral("Fertig: 2 von 3 Fotos entfischt, 1 abgelehnt oder misslungen."));
        // The failed photo left no leftovers.
        QCOMPARE(reste(u.fotos), QStringList());
    }

    // With the built-in remapper the run needs no nona at all.
    void eingebauterRemapperOhneNona()
    {
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        // The built-in remapper is chosen in the profile.
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, QStringLiteral("<eingebaut>"));
        u.speichere(daten);
        // PATH holds only ExifTool's folder, so no nona could be found by searching either.
        u.zusatz.insert(QStringLiteral("PATH"), QFileInfo(TestUmgebung::exiftool()).absolutePath());
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 320, 240);
        const Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, 0);
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg"}));
        // The built-in remapper keeps the 320 × 240 size with the default settings.
        QCOMPARE(LiesBild(u.foto(QStringLiteral("a_Profil 1.jpg"))).size(), QSize(320, 240));
        QCOMPARE(reste(u.fotos), QStringList());
    }

    void nonaFehlt()
    {
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        // No remapper at all: the photo fails with status 1, the run itself is not refused.
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, QStringLiteral("<keiner>"));
        u.speichere(daten);
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, 1);
        QVERIFY(e.fehler.contains(QStringLiteral("Fehler: Nona.exe nicht gefunden!")));
        // The original alone, no output.
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});
    }

    void horizontBrauchtEineZeile()
    {
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        // The projection is stored under its display name.
        daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        u.speichere(daten);
        // A 200 × 120 photo, 5:3, so the shape check below can tell it from 4:3.
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 200, 120);
        Ergebnis e = u.starte({foto});
        // Without a row the photo fails, and its result line points to the option.
        QCOMPARE(e.status, 1);
        QVERIFY2(e.aus.contains(QStringLiteral("--horizon-row")), qPrintable(e.aus));
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});

        e = u.starte({QStringLiteral("--horizon-row"), QStringLiteral("0,5"), foto});
        QCOMPARE(e.status, 0);
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg"}));
        const QImage aus = LiesBild(u.foto(QStringLiteral("a_Profil 1.jpg")));
        // Horizon straightening keeps the 200 / 120 = 1.667 shape within 0.02.
        QVERIFY(qAbs(double(aus.width()) / aus.height() - 200.0 / 120.0) < 0.02);
    }

    void ueberschreibenNurMitYes()
    {
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        // Replacing originals is set in the settings; the command line must still confirm it.
        daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        u.speichere(daten);
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const QByteArray vorher = inhalt(foto);
        Ergebnis e = u.starte({foto});
        // Status 1, the photo unchanged and the message names --yes.
        QCOMPARE(e.status, 1);
        QVERIFY(e.fehler.contains(QStringLiteral("--yes")));
        QCOMPARE(inhalt(foto), vorher);

        // The photo is named twice; it is replaced once, and no second file appears.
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
        // Three 800 × 600 photos, large enough for the run still to be busy when the signal
        // arrives.
        for (int i = 1; i <= 3; ++i)
            liste << schreibeFoto(u.foto(QStringLiteral("p%1.jpg").arg(i)), 800, 600);
        // No settings saved: the program creates its defaults under the private XDG folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), u.temp);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), u.ordner.filePath(QStringLiteral("xdg")));
        QProcess p;
        p.setProcessEnvironment(env);
        // One photo at a time, so that exactly one is in hand when the signal comes.
        p.start(Umgebung::programm(), QStringList{QStringLiteral("--jobs"), QStringLiteral("1")} + liste);
        QVERIFY(p.waitForStarted());
        // As soon as the first photo is reported, ask the program to stop.
        QByteArray aus;
        // Reads until the first newline, the first result line; waitForReadyRead(-1) waits without
        // a limit and returns false once the process has ended.
        while (!aus.contains('\n') && p.waitForReadyRead(-1))
            aus += p.readAllStandardOutput();
        // terminate sends SIGTERM; the program finishes the photo in hand and ends normally with
        // status 1.
        p.terminate();
        QVERIFY(p.waitForFinished(-1));
        // Output written after the signal, with the Abgebrochen line, arrives only now.
        aus += p.readAllStandardOutput();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(aus.contains("Abgebrochen:"), aus.constData());
        // The third photo was never started; whatever was started is finished or gone, nothing half-written.
        QVERIFY(!u.dateien().contains(QStringLiteral("p3_Profil 1.jpg")));
        // The first photo was finished before the signal and kept.
        QVERIFY(u.dateien().contains(QStringLiteral("p1_Profil 1.jpg")));
        QCOMPARE(reste(u.fotos), QStringList());
        // The temp base is empty even after a stopped run.
        QCOMPARE(QDir(u.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Settings that do not fit are never replaced by others: status 2, a message naming the reason,
    // no photo touched, and the file left as it was (no copy written beside it).
    void unbrauchbareEinstellungen_data()
    {
        // Each row: the settings file's bytes (empty: none is written), extra options and the
        // expected text, in which @ stands for an empty folder.
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QStringList>("optionen");
        QTest::addColumn<QString>("text");
        // eins has one profile; zwei has two with profile 1 active.
        const IniDaten eins = TestUmgebung::standardEinstellungen();
        IniDaten zwei = zweiProfile();
        zwei.setzeZeile(Ini::AktivesProfil, QStringLiteral("1"));
        // A profile count far larger than the file is checked against the number of lines instead
        // of read as blocks.
        QTest::newRow("Profilzahl 102261127") << einstellungen(eins, Ini::AnzahlProfile, "102261127", 0) << QStringList()
                                              << "Die Datei nennt 102261127 Profile, enthält aber nur 43 Zeilen";
        // 2147483647 is the largest int; the message still gives the count as written.
        QTest::newRow("Profilzahl 2147483647") << einstellungen(eins, Ini::AnzahlProfile, "2147483647", 0) << QStringList()
                                               << "nennt 2147483647 Profile";
        // Two profiles announced but the last two lines cut off.
        QTest::newRow("letzte zwei Zeilen fehlen") << einstellungen(zwei, -1, {}, 2) << QStringList()
                                                   << "Die Datei nennt 2 Profile, enthält aber nur 62 Zeilen";
        QTest::newRow("aktives Profil fehlt") << einstellungen(eins, Ini::AktivesProfil, "5", 0) << QStringList()
                                              << "Zeile 4 nennt das Profil 5";
        // A line missing in the first profile would move every later value to another key.
        QStringList ohneZeile = zwei.zeilen();
        // Removing profile 1's focal length line moves every later line up by one, so the check
        // names the first header that is no longer where it belongs.
        ohneZeile.removeAt(Ini::KopfZeilen + Ini::Profil::Brennweite);
        QTest::newRow("eine Zeile fehlt in Profil 1")
            << IniDaten(ohneZeile).alsBytes() << QStringList()
            << "vorlan.ini ist unbrauchbar: Zeile 33 sollte „[Projektion]“ sein (Profil 1), ist aber „Panini“";
        // Each header value has its range: JPEG quality 1 to 100, interpolation 0 to 7.
        QTest::newRow("JPEG-Qualität 1000") << einstellungen(eins, Ini::JpgQualitaet, "1000", 0) << QStringList()
                                            << "Zeile 16 ([JPG-Kompression]): „1000“ ist keine ganze Zahl von 1 bis 100.";
        QTest::newRow("Interpolation 99") << einstellungen(eins, Ini::Interpolation, "99", 0) << QStringList()
                                          << "Zeile 12 ([Interpolation]): „99“ ist keine ganze Zahl von 0 bis 7.";
        // A Latin-1 é is the single byte 0xE9, which is not valid UTF-8; replace changes every
        // "Profil 1" in the bytes.
        QTest::newRow("ungültiges UTF-8") << einstellungen(eins, -1, {}, 0).replace("Profil 1", "Profil \xe9")
                                          << QStringList() << "Zeile 24 ist kein gültiger UTF-8-Text";
        // A 10,000,000-character profile name makes the file larger than 1024 KiB; the test also
        // checks the message stays below 1000 characters.
        QTest::newRow("Zeile mit 10 MB") << einstellungen(eins, Ini::KopfZeilen + Ini::Profil::Name,
                                                          QString(10 * 1000 * 1000, QLatin1Char('x')), 0)
                                         << QStringList() << "Die Datei ist größer als 1024 KiB";
        // No settings file is written for the two --config rows; @ becomes the empty folder's
        // path.
        QTest::newRow("--config: fehlende Datei") << QByteArray() << QStringList{"--config", "@/gibts-nicht.ini"}
                                                  << "Die Einstellungsdatei @/gibts-nicht.ini gibt es nicht.";
        // --config naming a folder looks for vorlan.ini inside it.
        QTest::newRow("--config: Verzeichnis ohne vorlan.ini") << QByteArray() << QStringList{"--config", "@"}
                                                               << "Die Einstellungsdatei @/vorlan.ini gibt es nicht.";
    }
    void unbrauchbareEinstellungen()
    {
        QFETCH(QByteArray, inhalt);
        QFETCH(QStringList, optionen);
        QFETCH(QString, text);
        Umgebung u;
        // An empty row content writes no file at all.
        if (!inhalt.isEmpty())
            schreibeDatei(u.ini(), inhalt);
        const QString leer = u.ordner.filePath(QStringLiteral("leer"));
        QDir().mkpath(leer);
        // @ in options and expected text becomes the empty folder's path.
        optionen.replaceInStrings(QStringLiteral("@"), leer);
        text.replace(QStringLiteral("@"), leer);
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        // The photo is always the last argument.
        const Ergebnis e = u.starte(optionen << foto);
        QCOMPARE(e.status, 2);
        QVERIFY2(e.fehler.contains(text), qPrintable(e.fehler.left(1000)));
        QVERIFY2(e.fehler.size() < 1000, qPrintable(e.fehler.left(1000))); // a line is quoted, never whole
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});
        // The refused file is compared byte for byte: the program neither rewrote nor repaired it.
        if (!inhalt.isEmpty())
            QCOMPARE(StapelHilfen::inhalt(u.ini()), inhalt);
        // The config folder holds exactly what the test wrote: no copy beside vorlan.ini, and no
        // default file when --config pointed elsewhere.
        QCOMPARE(QDir(u.konfig).entryList(QDir::Files), inhalt.isEmpty() ? QStringList() : QStringList{"vorlan.ini"});
    }

    void configNenntDieDatei()
    {
        Umgebung u;
        // A settings file outside the XDG folder, found only through --config.
        const QString anderswo = u.ordner.filePath(QStringLiteral("meine.ini"));
        zweiProfile().speichereInDatei(anderswo);
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const Ergebnis e = u.starte({QStringLiteral("--config"), anderswo, QStringLiteral("--profile"), QStringLiteral("Weit"), foto});
        QCOMPARE(e.status, 0);
        // Only the Weit result appears, and nothing else beside the photo.
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Weit.jpg"}));
    }

    // One photo named in several ways is one photo: corrected once, in every naming mode, also with several
    // jobs; a link is replaced through (the file it points to changes, the link stays a link).
    void einFotoAufVielenWegen_data()
    {
        // Each row: the naming mode, the names given for one photo and the files expected
        // afterwards.
        QTest::addColumn<QString>("modus");
        QTest::addColumn<QStringList>("namen");
        QTest::addColumn<QStringList>("dateien");
        // Four names for x.jpg: as is, with ./, through the folder s and back, and the symbolic
        // link l.jpg.
        const QStringList wege{"x.jpg", "./x.jpg", "s/../x.jpg", "l.jpg"};
        // The link stays in the list, and the photo gets one result.
        QTest::newRow("Profilname") << "Profilname anhängen" << wege << QStringList{"l.jpg", "x.jpg", "x_Profil 1.jpg"};
        QTest::newRow("Nummer") << "Nummer anhängen" << wege << QStringList{"l.jpg", "x.jpg", "x_1.jpg"};
        // In overwrite mode, with the link named first, the file behind the link is replaced and
        // the link stays.
        QTest::newRow("Überschreiben, Verknüpfung zuerst")
            << "Originaldatei überschreiben" << QStringList{"l.jpg", "x.jpg", "./x.jpg"} << QStringList{"l.jpg", "x.jpg"};
    }
    void einFotoAufVielenWegen()
    {
        QFETCH(QString, modus);
        QFETCH(QStringList, namen);
        QFETCH(QStringList, dateien);
        Umgebung u;
        // A second environment with the same photo named once gives the reference bytes.
        Umgebung einzeln;
        // One nona thread in both environments, as in zweiJobsGebenDieselbenDateien, so the bytes
        // can be compared.
        u.zusatz.insert(QStringLiteral("OMP_NUM_THREADS"), QStringLiteral("1"));
        einzeln.zusatz = u.zusatz;
        u.arbeitsverzeichnis = u.fotos;
        einzeln.arbeitsverzeichnis = einzeln.fotos;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeZeile(Ini::Ausgabename, modus);
        u.speichere(daten);
        einzeln.speichere(daten);
        schreibeFoto(u.foto(QStringLiteral("x.jpg")), 160, 120);
        schreibeFoto(einzeln.foto(QStringLiteral("x.jpg")), 160, 120);
        // s must exist for s/../x.jpg to resolve.
        QVERIFY(QDir(u.fotos).mkdir(QStringLiteral("s")));
        // A relative link l.jpg -> x.jpg inside the photo folder.
        QVERIFY(QFile::link(QStringLiteral("x.jpg"), u.foto(QStringLiteral("l.jpg"))));

        // Three jobs, so duplicates must be caught before the names are shared out among jobs.
        const Ergebnis e = u.starte(QStringList{QStringLiteral("--yes"), QStringLiteral("--jobs"), QStringLiteral("3")} + namen);
        QCOMPARE(e.status, 0);
        // One warning for each name beyond the first.
        QCOMPARE(e.fehler.count(QStringLiteral("Doppelt angegeben, wird einmal entfischt")), namen.size() - 1);
        QCOMPARE(u.dateien(), dateien);
        // The link is still a link after the run.
        QVERIFY(QFileInfo(u.foto(QStringLiteral("l.jpg"))).isSymLink());
        QCOMPARE(reste(u.fotos), QStringList());

        // The same bytes as one correction of the photo named once.
        QCOMPARE(einzeln.starte({QStringLiteral("--yes"), QStringLiteral("x.jpg")}).status, 0);
        // The last expected file is the result: x_Profil 1.jpg, x_1.jpg, or x.jpg itself when
        // overwriting.
        const QString ergebnis = dateien.last();
        QCOMPARE(inhalt(u.foto(ergebnis)), inhalt(einzeln.foto(ergebnis)));
    }

    // A name of 225 bytes: the work names must not be longer than the output's.
    void langeNamen_data()
    {
        // Each row: the naming mode and the ending that replaces ".jpg" in the result's name.
        QTest::addColumn<QString>("modus");
        QTest::addColumn<QString>("endung");
        QTest::newRow("Profilname") << "Profilname anhängen" << "_Profil 1.jpg";
        QTest::newRow("Überschreiben") << "Originaldatei überschreiben" << ".jpg";
    }
    void langeNamen()
    {
        QFETCH(QString, modus);
        QFETCH(QString, endung);
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeZeile(Ini::Ausgabename, modus);
        u.speichere(daten);
        // 221 + 4 = 225 bytes for the photo's name; with _Profil 1.jpg the result's name is 221 +
        // 13 = 234 bytes.
        const QString stamm(221, QLatin1Char('n'));
        const QString foto = schreibeFoto(u.foto(stamm + QStringLiteral(".jpg")), 160, 120);
        const QByteArray vorher = inhalt(foto);
        // --yes lets the overwrite row run; the other row does not need it.
        const Ergebnis e = u.starte({QStringLiteral("--yes"), foto});
        QCOMPARE(e.status, 0);
        QVERIFY2(e.aus.contains(QStringLiteral(" -> ")), qPrintable(e.aus));
        QVERIFY(QFileInfo::exists(u.foto(stamm + endung)));
        // The result differs from the original, also in overwrite mode where the same name is
        // reused.
        QVERIFY(inhalt(u.foto(stamm + endung)) != vorher);
        QCOMPARE(reste(u.fotos), QStringList());
    }

    // Names that are not UTF-8 (a Latin-1 "é") are refused by name, under a UTF-8 and under the C locale;
    // the file whose name the lossy text would give ("caf" U+FFFD ".jpg") stays untouched; a name with
    // umlauts goes through Nona and ExifTool intact.
    void nichtUtf8Namen_data()
    {
        // Each row: the locale for LC_ALL, the naming mode, and the name under which the umlaut
        // photo's result is expected.
        QTest::addColumn<QString>("sprache");
        QTest::addColumn<QString>("modus");
        QTest::addColumn<QString>("kaeseAusgabe");
        QTest::newRow("C.UTF-8") << "C.UTF-8" << "Profilname anhängen" << "Käse_Profil 1.jpg";
        QTest::newRow("C") << "C" << "Profilname anhängen" << "Käse_Profil 1.jpg";
        QTest::newRow("C, Überschreiben") << "C" << "Originaldatei überschreiben" << "Käse.jpg";
    }
    void nichtUtf8Namen()
    {
        QFETCH(QString, sprache);
        QFETCH(QString, modus);
        QFETCH(QString, kaeseAusgabe);
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeZeile(Ini::Ausgabename, modus);
        u.speichere(daten);
        // The Latin-1 name exists only as bytes: made by renaming a copy.
        const QByteArray latin1 = QFile::encodeName(u.fotos) + "caf\xe9.jpg";
        // Removes the raw-named file when the test returns, whichever check ends it.
        struct Weg {
            QByteArray pfad;
            ~Weg() { ::unlink(pfad.constData()); } // the folder's text-based removal cannot name it
        } weg{latin1};
        // The name a lossy decoding of the Latin-1 name would give, U+FFFD in place of the byte.
        const QString ersatz = u.foto(QStringLiteral("caf\uFFFD.jpg"));
        schreibeFoto(ersatz, 160, 120);
        // Copied elsewhere first and then renamed by its bytes, so the Latin-1 file holds the same
        // bytes as the U+FFFD one.
        QVERIFY(QFile::copy(ersatz, QStringLiteral("%1/kopie.jpg").arg(u.ordner.path())));
        QVERIFY(::rename(QFile::encodeName(QStringLiteral("%1/kopie.jpg").arg(u.ordner.path())).constData(), latin1.constData()) == 0);
        const QByteArray ersatzVorher = inhalt(ersatz);
        const QByteArray latin1Vorher = roh(latin1);
        // Both files start identical; afterwards each is compared with its own earlier bytes.
        QCOMPARE(latin1Vorher, ersatzVorher);
        const QString kaese = schreibeFoto(u.foto(QStringLiteral("Käse.jpg")), 160, 120);
        // An Artist tag with an umlaut, to show the metadata pass through a name with umlauts.
        exiftool({QStringLiteral("-overwrite_original"), QStringLiteral("-Artist=Käserin"), kaese});

        // QProcess passes arguments as UTF-8; the shell's printf makes the Latin-1 byte.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), u.temp);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), u.ordner.filePath(QStringLiteral("xdg")));
        // LC_ALL switches between a UTF-8 locale and the plain C locale.
        env.insert(QStringLiteral("LC_ALL"), sprache);
        QProcess p;
        p.setProcessEnvironment(env);
        // The photo is named relative to this folder.
        p.setWorkingDirectory(u.fotos);
        // The shell's printf turns \351 into the byte 0xE9 (3·64 + 5·8 + 1 = 233); $0 is the
        // program and $1 the umlaut photo, the two words after the script.
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --yes \"$(printf 'caf\\351.jpg')\" \"$1\""),
                                           Umgebung::programm(), kaese});
        QVERIFY(p.waitForFinished(-1));
        const QString aus = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 1);
        // The refused name is shown with its byte escaped as \xE9.
        QVERIFY2(aus.contains(QStringLiteral("caf\\xE9.jpg: abgelehnt: Der Name ist nicht in UTF-8 kodiert")), qPrintable(aus));
        // Two photos named, one done.
        QVERIFY2(aus.contains(QStringLiteral("Fertig: 1 von 2 Fotos entfischt, 1 abgelehnt oder misslungen.")), qPrintable(aus));
        QCOMPARE(inhalt(ersatz), ersatzVorher);
        QCOMPARE(roh(latin1), latin1Vorher);
        // The tag written under the umlaut name is found in its result, in every row.
        QCOMPARE(tag(u.foto(kaeseAusgabe), QStringLiteral("Artist")), QStringLiteral("Käserin"));
        // No result for the U+FFFD name, since that file was never named.
        QVERIFY(!QFileInfo::exists(u.foto(QStringLiteral("caf\uFFFD_Profil 1.jpg"))));
        QCOMPARE(reste(u.fotos), QStringList());
    }

    // After kill -9, the next run removes the hidden work directory beside the photos and the batch's temp
    // folder, but never the work directory of a run still going.
    void resteEinesGetoetetenLaufs()
    {
        Umgebung u;
        // Nona stand-in that waits a moment first, so that the kill reliably meets a run in progress.
        const QString langsam = u.ordner.filePath(QStringLiteral("nona-langsam"));
        // A shell script that sleeps 2 s and then hands its arguments to the real nona.
        schreibeDatei(langsam, QStringLiteral("#!/bin/sh\nsleep 2\nexec '%1' \"$@\"\n").arg(TestUmgebung::nona()).toUtf8());
        // The script must be executable for the program to start it.
        QVERIFY(QFile::setPermissions(langsam, QFile::permissions(langsam) | QFileDevice::ExeOwner));
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, langsam);
        u.speichere(daten);
        // The large photo keeps the run busy past the sleep.
        const QString gross = schreibeFoto(u.foto(QStringLiteral("gross.jpg")), 800, 600);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), u.temp);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), u.ordner.filePath(QStringLiteral("xdg")));
        QProcess opfer;
        opfer.setProcessEnvironment(env);
        opfer.start(Umgebung::programm(), {gross});
        QVERIFY(opfer.waitForStarted());
        // Waits up to 60 s until the run has made its work folder beside the photos and its folder
        // in the temp base.
        QTRY_VERIFY_WITH_TIMEOUT(arbeitsordner(u).size() == 2, 60000);
        // SIGKILL: the program gets no chance to remove its folders.
        opfer.kill();
        QVERIFY(opfer.waitForFinished(-1));
        const QStringList alt = arbeitsordner(u);
        // Both folders outlive the killed run.
        QCOMPARE(alt.size(), 2);

        // The next run removes them; a run that is still going keeps its own.
        QProcess laeuft;
        laeuft.setProcessEnvironment(env);
        laeuft.start(Umgebung::programm(), {gross});
        QVERIFY(laeuft.waitForStarted());
        // True once both old folders are gone and the running process's own two exist.
        auto nurNeue = [&] {
            const QStringList jetzt = arbeitsordner(u);
            return jetzt.size() == 2 && !jetzt.contains(alt.first()) && !jetzt.contains(alt.last());
        };
        QTRY_VERIFY_WITH_TIMEOUT(nurNeue(), 60000);
        const QString klein = schreibeFoto(u.foto(QStringLiteral("klein.jpg")), 160, 120);
        // A third run while the second is still in its slow nona call.
        const Ergebnis e = u.starte({klein});
        QCOMPARE(e.status, 0);
        QVERIFY(laeuft.waitForFinished(-1));
        // Exit 0 shows the third run left the second run's work folders alone.
        QCOMPARE(laeuft.exitCode(), 0);
        QCOMPARE(u.dateien(), (QStringList{"gross.jpg", "gross_Profil 1.jpg", "klein.jpg", "klein_Profil 1.jpg"}));
        // With both runs finished, no work folders remain.
        QCOMPARE(arbeitsordner(u), QStringList());
        QCOMPARE(reste(u.fotos), QStringList());
    }

    void zweiJobsGebenDieselbenDateien()
    {
        Umgebung u1;
        Umgebung u2;
        // Nona's own threads round differently from run to run; one thread makes its output reproducible,
        // so any difference left would come from the jobs.
        u1.zusatz.insert(QStringLiteral("OMP_NUM_THREADS"), QStringLiteral("1"));
        // The same nona setting for both environments.
        u2.zusatz = u1.zusatz;
        QStringList liste1;
        QStringList liste2;
        for (int i = 1; i <= 4; ++i) {
            // p1.jpg, p2.tif, p3.jpg, p4.tif: odd numbers are JPEG; widths 168, 176, 184 and 192
            // make every photo different.
            const QString name = QStringLiteral("p%1.%2").arg(i).arg(i % 2 ? QStringLiteral("jpg") : QStringLiteral("tif"));
            liste1 << schreibeFoto(u1.foto(name), 160 + 8 * i, 120);
            liste2 << schreibeFoto(u2.foto(name), 160 + 8 * i, 120);
        }
        // A photo named twice is corrected once.
        liste1 << liste1.first();
        // The same duplicate in the second list.
        liste2 << liste2.first();
        // The same photos, one job against two.
        const Ergebnis e1 = u1.starte(QStringList{QStringLiteral("--jobs"), QStringLiteral("1")} + liste1);
        const Ergebnis e2 = u2.starte(QStringList{QStringLiteral("--jobs"), QStringLiteral("2")} + liste2);
        QCOMPARE(e1.status, 0);
        QCOMPARE(e2.status, 0);
        QCOMPARE(u1.dateien(), u2.dateien());
        QCOMPARE(u1.dateien().size(), 8); // four photos, four outputs
        // Only the second run's warning is checked; it names the photo by the path as given.
        QVERIFY(e2.fehler.contains(QStringLiteral("Doppelt angegeben, wird einmal entfischt: ") + liste2.first()));
        for (const QString& name : u1.dateien())
            QVERIFY2(inhalt(u1.foto(name)) == inhalt(u2.foto(name)), qPrintable(name));
        // Four result lines and the summary; the duplicate gets no line of its own.
        QCOMPARE(e2.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 5);
        // Two jobs leave nothing in the temp base.
        QCOMPARE(QDir(u2.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // Damaged photos are refused by name and reason; the others are done; the status says not all were. With a
    // horizon row given, no photo is decoded for a picker beforehand: the remapper's careful decoding finds the
    // damage, refused in the same words.
    void beschaedigteFotos_data()
    {
        // Each row: options put before the photos.
        QTest::addColumn<QStringList>("zusatz");
        QTest::newRow("Panini") << QStringList();
        // With the horizon row given, no photo is decoded in advance to choose a row.
        QTest::newRow("Horizont, Zeile gegeben") << QStringList{"--projektion", "horizont", "--horizon-row", "0,5"};
    }
    void beschaedigteFotos()
    {
        QFETCH(QStringList, zusatz);
        Umgebung u;
        const QString gut = schreibeFoto(u.foto(QStringLiteral("gut.jpg")), 160, 120);
        // Half of a 400 × 300 JPEG: the file ends inside the image data.
        const QString halb = abschneiden(schreibeFoto(u.foto(QStringLiteral("halb.jpg")), 400, 300), 0.5);
        // A JPEG whose image data are damaged.
        const QString verdorben = verderbeJpeg(schreibeFoto(u.foto(QStringLiteral("verdorben.jpg")), 400, 300));
        // A TIFF with its directory at the front, cut in half so the directory stays whole but the
        // data end early.
        const QString tiff = abschneiden(schreibeTiffMitVerzeichnisVorn(u.foto(QStringLiteral("halb.tif")), 400, 300), 0.5);
        // A proper 400 × 300 JPEG whose header claims 60000 × 60000.
        const QString riesig = behaupteJpegGroesse(schreibeFoto(u.foto(QStringLiteral("riesig.jpg")), 400, 300), 60000, 60000);
        QMap<QString, QByteArray> vorher;
        for (const QString& f : {halb, verdorben, tiff, riesig})
            vorher.insert(f, inhalt(f));
        // gut sits among the broken photos, so photos after refused ones are still reached.
        const Ergebnis e = u.starte(zusatz + QStringList{halb, verdorben, gut, tiff, riesig});
        QCOMPARE(e.status, 1);
        const QStringList zeilen = e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QMap<QString, QString> grund{{halb, "brechen vorzeitig ab"},
                                           {verdorben, "beschädigt"},
                                           {tiff, "brechen vorzeitig ab"},
                                           {riesig, "60000 × 60000 Pixeln"}};
        for (auto it = grund.begin(); it != grund.end(); ++it) {
            // "] name: " marks a refused result line, as against "name -> output" for a done one.
            const QStringList zeile = zeilen.filter(QStringLiteral("] %1: ").arg(it.key()));
            QCOMPARE(zeile.size(), 1);
            QVERIFY2(zeile.first().contains(it.value()), qPrintable(zeile.first()));
            // A refused photo is never changed.
            QCOMPARE(inhalt(it.key()), vorher.value(it.key()));
        }
        // One of five done.
        QCOMPARE(zeilen.last(), QStringLiteral("Fertig: 1 von 5 Fotos entfischt, 4 abgelehnt oder misslungen."));
        // Only gut got a result; no broken photo left an output.
        QCOMPARE(u.dateien(), (QStringList{"gut.jpg", "gut_Profil 1.jpg", "halb.jpg", "halb.tif", "riesig.jpg",
                                          "verdorben.jpg"}));
        QCOMPARE(reste(u.fotos), QStringList());
    }

    // What is no photo the remapper can take is refused by name (a pipe, a folder or a device without being
    // opened: a pipe would hold the run for ever), and the photos after it are done.
    void unbrauchbareFotos()
    {
        Umgebung u;
        // A folder with a photo's name.
        QVERIFY(QDir().mkdir(u.foto(QStringLiteral("ordner.jpg"))));
        // QMap orders the keys by path, and the photos are passed in that order.
        const QMap<QString, QString> grund{
            {schreibePipe(u.foto(QStringLiteral("pipe.jpg"))), QStringLiteral("sondern eine benannte Pipe (FIFO)")},
            {u.foto(QStringLiteral("ordner.jpg")), QStringLiteral("sondern ein Ordner")},
            {schreibeCmykJpeg(u.foto(QStringLiteral("cmyk.jpg"))), QStringLiteral("ist ein CMYK-JPEG")},
            {schreibeGleitkommaTiff(u.foto(QStringLiteral("gleitkomma.tif"))), QStringLiteral("hat Gleitkommawerte mit 32 Bit")},
            {schreibeLuegendenKopf(u.foto(QStringLiteral("kopf.jpg"))), QStringLiteral("brechen vorzeitig ab")}};
        const QString gut = schreibeFoto(u.foto(QStringLiteral("gut.jpg")), 160, 120);
        QMap<QString, QByteArray> vorher;
        // Only regular files have content to keep; the pipe and the folder record an empty array.
        for (const QString& f : grund.keys())
            vorher.insert(f, QFileInfo(f).isFile() ? inhalt(f) : QByteArray());
        // gut comes last, after every refused name.
        const Ergebnis e = u.starte(QStringList{QStringLiteral("--json")} + grund.keys() + QStringList{gut});
        QCOMPARE(e.status, 1);
        QMap<QString, QJsonObject> zeilen;
        for (const QString& zeile : e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject o = QJsonDocument::fromJson(zeile.toUtf8()).object();
            zeilen.insert(o.value(QStringLiteral("foto")).toString(), o);
        }
        // One JSON line per photo: the five refused ones and gut.
        QCOMPARE(zeilen.size(), grund.size() + 1);
        for (auto it = grund.begin(); it != grund.end(); ++it) {
            const QJsonObject o = zeilen.value(it.key());
            const QString meldung = o.value(QStringLiteral("meldung")).toString();
            QCOMPARE(o.value(QStringLiteral("status")).toString(), QStringLiteral("abgelehnt"));
            // Each message quotes the photo's path in „“ and gives its own reason.
            QVERIFY2(meldung.contains(QStringLiteral("„%1“").arg(it.key())) && meldung.contains(it.value()),
                     qPrintable(meldung));
            QCOMPARE(QFileInfo(it.key()).isFile() ? inhalt(it.key()) : QByteArray(), vorher.value(it.key()));
        }
        QCOMPARE(zeilen.value(gut).value(QStringLiteral("status")).toString(), QStringLiteral("entfischt"));
        // QDir::Files without QDir::System lists neither the FIFO nor the folder, so only the
        // three refused regular files and gut with its result appear.
        QCOMPARE(u.dateien(), (QStringList{"cmyk.jpg", "gleitkomma.tif", "gut.jpg", "gut_Profil 1.jpg", "kopf.jpg"}));
        QCOMPARE(reste(u.fotos), QStringList());
        // Nothing in the temp base either.
        QCOMPARE(QDir(u.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // The system starts no thread beyond the program's own: the jobs asked for shrink to that one, a warning
    // says so, every photo is still done, and nothing is left behind. (Photos refused before the remap, since
    // the built-in remapper needs threads of its own.)
    // --weiter in every naming mode: the journal beside the results tells what is done, so a second run writes
    // nothing. Where originals are replaced, the replaced photo is known as a result and never corrected again.
    void weiterInJederNamensart_data()
    {
        // Each row: the naming mode, the folder's files after the first run, and whether a run
        // without --weiter is tried too.
        QTest::addColumn<QString>("ausgabename");
        QTest::addColumn<QStringList>("nachher");
        QTest::addColumn<bool>("auchOhneWeiter"); // the original itself is the result, so even a plain run passes it
        // Numbering mode: the first result is a_1.jpg.
        QTest::newRow("Nummer anhängen") << "Nummer anhängen" << QStringList{"a.jpg", "a_1.jpg"} << false;
        // Overwrite mode: the replaced original is the only file.
        QTest::newRow("Originaldatei überschreiben") << "Originaldatei überschreiben" << QStringList{"a.jpg"} << true;
    }
    void weiterInJederNamensart()
    {
        QFETCH(QString, ausgabename);
        QFETCH(QStringList, nachher);
        QFETCH(bool, auchOhneWeiter);
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeZeile(Ini::Ausgabename, ausgabename);
        u.speichere(daten);
        // A 64 × 48 photo keeps the runs short.
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 64, 48);
        // --yes is needed for the overwrite row; --weiter makes the first run record what it did.
        const Ergebnis erster = u.starte({QStringLiteral("--weiter"), QStringLiteral("--yes"), foto});
        QCOMPARE(erster.status, 0);
        QCOMPARE(u.dateien(), nachher);
        QMap<QString, QByteArray> vorher;
        for (const QString& name : nachher)
            vorher.insert(name, inhalt(u.foto(name)));
        // Always a second --weiter run; in overwrite mode also one without it.
        QList<QStringList> zweiteLaeufe{{QStringLiteral("--weiter")}};
        if (auchOhneWeiter)
            zweiteLaeufe.append(QStringList());
        for (const QStringList& zweiter : std::as_const(zweiteLaeufe)) {
            // The folder itself is named, so the second run sees the photo and its result.
            const Ergebnis e = u.starte(zweiter + QStringList{QStringLiteral("--yes"), u.fotos});
            QCOMPARE(e.status, 0);
            // Every name is skipped and none done.
            QVERIFY2(e.aus.contains(QStringLiteral("übersprungen")) && e.aus.contains(QStringLiteral("Fertig: 0 von ")),
                     qPrintable(e.aus));
            QCOMPARE(u.dateien(), nachher);
            // Every file keeps its bytes.
            for (const QString& name : nachher)
                QCOMPARE(inhalt(u.foto(name)), vorher.value(name));
        }
    }

    // A list of 50 photos, NUL-separated (one name with blanks at both ends), killed with SIGKILL in the middle:
    // no file under an output name is half-written, and the run with --weiter (the list now from standard
    // input) corrects exactly the photos without a result. Results of the first run stay the very files
    // they were (inode and modification time); every photo has one result, none a second ("_1").
    void listeGetoetetUndWeiter()
    {
        Umgebung u;
        QStringList fotos;
        QByteArray liste;
        for (int i = 0; i < 50; ++i) {
            // Photo 7's name has blanks at both ends and a double blank inside; the others are f00
            // to f49 with two digits.
            const QString name = i == 7 ? QStringLiteral(" f07 mit  Leerzeichen .jpg") : QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            // Widths 48 to 52 (48 + i % 5) vary the photos; all are 32 high.
            fotos << schreibeFoto(u.foto(name), 48 + i % 5, 32);
            // Each name ends with a NUL byte, as -0 expects.
            liste += QFile::encodeName(fotos.last()) + '\0';
        }
        const QString listenDatei = u.ordner.filePath(QStringLiteral("liste"));
        schreibeDatei(listenDatei, liste);
        // The result files, sorted by name because dateien() is.
        auto ergebnisse = [&] { return u.dateien().filter(QStringLiteral("_Profil 1")); };
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), u.temp);
        env.insert(QStringLiteral("HOME"), u.ordner.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), u.ordner.filePath(QStringLiteral("xdg")));
        QProcess opfer;
        opfer.setProcessEnvironment(env);
        // Two jobs from the list file; no settings saved, so the defaults are created.
        opfer.start(Umgebung::programm(), {QStringLiteral("--liste"), listenDatei, QStringLiteral("-0"), QStringLiteral("-j"),
                                           QStringLiteral("2")});
        QVERIFY(opfer.waitForStarted());
        // Killed once at least six results exist, within 120 s.
        QTRY_VERIFY_WITH_TIMEOUT(ergebnisse().size() >= 6, 120000);
        opfer.kill();
        QVERIFY(opfer.waitForFinished(-1));
        const QStringList erste = ergebnisse();
        // The kill must come before the end, or there is nothing left to continue.
        QVERIFY2(erste.size() < 50, "the kill came too late to meet the run in progress");
        // Whatever stands under an output name is whole.
        struct Stand {
            // Inode number; a replaced file gets a different one.
            quint64 inode;
            // Modification time in nanoseconds; a rewritten file gets a later one.
            qint64 zeit;
        };
        QMap<QString, Stand> vorher;
        for (const QString& name : erste) {
            try {
                // PruefeBilddaten throws VorlanFehler when a file does not read as whole image
                // data; the catch turns that into a failure naming the file.
                PruefeBilddaten(u.foto(name));
            } catch (const VorlanFehler& fehler) {
                QFAIL(qPrintable(name + QStringLiteral(": ") + fehler.text()));
            }
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(u.foto(name)).constData(), &info), 0);
            // Seconds × 10⁹ plus nanoseconds, e.g. 5 s and 7 ns give 5000000007.
            vorher.insert(name, {static_cast<quint64>(info.st_ino),
                                 static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
        }

        // The same NUL-separated list, now read from standard input through --liste -.
        u.eingabe = liste;
        const Ergebnis e = u.starte({QStringLiteral("--liste"), QStringLiteral("-"), QStringLiteral("-0"), QStringLiteral("--weiter"),
                                     QStringLiteral("--json"), QStringLiteral("-j"), QStringLiteral("2")});
        QCOMPARE(e.status, 0);
        const QStringList zeilen = e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One JSON line per photo, 50 in all.
        QCOMPARE(zeilen.size(), 50);
        QStringList uebersprungen;
        QStringList entfischt;
        for (const QString& zeile : zeilen) {
            const QJsonObject o = QJsonDocument::fromJson(zeile.toUtf8()).object();
            // Only the file name is kept, to compare with the names in erste.
            const QString ausgabe = QFileInfo(o.value(QStringLiteral("ausgabe")).toString()).fileName();
            (o.value(QStringLiteral("status")).toString() == QStringLiteral("übersprungen") ? uebersprungen : entfischt) << ausgabe;
            // No photo may be refused in the second run.
            QVERIFY2(o.value(QStringLiteral("status")).toString() != QStringLiteral("abgelehnt"), qPrintable(zeile));
        }
        uebersprungen.sort();
        // The skipped results are exactly the first run's, by name.
        QCOMPARE(uebersprungen, erste);
        // Every photo is either skipped or done.
        QCOMPARE(entfischt.size() + uebersprungen.size(), 50);
        QCOMPARE(ergebnisse().size(), 50);
        // No result got a second name with _1.
        QCOMPARE(u.dateien().filter(QStringLiteral("_1.")), QStringList());
        for (const QString& foto : fotos) {
            const QString ausgabe = PfadStamm(foto) + QStringLiteral("_Profil 1.jpg");
            // Each result decodes whole to its photo's size.
            QCOMPARE(PruefeBilddaten(ausgabe), QImageReader(foto).size());
        }
        for (auto it = vorher.begin(); it != vorher.end(); ++it) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(u.foto(it.key())).constData(), &info), 0);
            // Same inode and modification time: the first run's results were neither rewritten nor
            // replaced.
            QCOMPARE(static_cast<quint64>(info.st_ino), it.value().inode);
            QCOMPARE(static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, it.value().zeit);
        }
        // Neither work folders nor temp folders remain.
        QCOMPARE(arbeitsordner(u), QStringList());
        QCOMPARE(reste(u.fotos), QStringList());
    }

    // A file under a photo's output name counts as done only when this photo, as it is now, with these settings
    // made it: a foreign JPEG, a cut-off file, a hard link to the original, a result of other settings or of a
    // photo changed since stay untouched and are named, and the photo gets the next free name. A list with
    // CR LF lines reads as one with LF.
    void weiterNurWasDieserLaufMacht_data()
    {
        // Each row names a case of a file already under b's output name.
        QTest::addColumn<QString>("fall");
        QTest::newRow("fremdes JPEG") << "fremd";
        QTest::newRow("abgeschnitten") << "abgeschnitten";
        QTest::newRow("harter Link auf das Original") << "link";
        QTest::newRow("andere Einstellungen") << "einstellungen";
        QTest::newRow("Foto seitdem geändert") << "foto";
    }
    void weiterNurWasDieserLaufMacht()
    {
        QFETCH(QString, fall);
        Umgebung u;
        u.speichere(TestUmgebung::standardEinstellungen());
        const QString a = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 64, 48);
        const QString b = schreibeFoto(u.foto(QStringLiteral("b.jpg")), 64, 48);
        const QString ziel = u.foto(QStringLiteral("b_Profil 1.jpg"));
        // An unrelated photo of the same size under b's output name.
        if (fall == QLatin1String("fremd")) {
            schreibeFoto(ziel, 64, 48);
        } else if (fall == QLatin1String("abgeschnitten")) {
            // Such a photo, cut to half its bytes.
            abschneiden(schreibeFoto(ziel, 64, 48), 0.5);
        } else if (fall == QLatin1String("link")) {
            // A hard link to b.jpg itself, sharing its inode.
            QCOMPARE(::link(QFile::encodeName(b).constData(), QFile::encodeName(ziel).constData()), 0);
        } else if (fall == QLatin1String("einstellungen")) {
            // A real result, but made with Stauchung 50 instead of the saved settings.
            QCOMPARE(u.starte({QStringLiteral("--stauchung"), QStringLiteral("50"), b}).status, 0);
        } else {
            // A real result, after which b.jpg is written anew.
            QCOMPARE(u.starte({b}).status, 0);
            schreibeFoto(b, 64, 48, true);
        }
        const QByteArray zielVorher = inhalt(ziel);
        const QString listenDatei = u.ordner.filePath(QStringLiteral("liste.txt"));
        // CR LF line ends and a trailing empty line, which must not count as a photo.
        schreibeDatei(listenDatei, QFile::encodeName(a) + "\r\n" + QFile::encodeName(b) + "\r\n\r\n");
        const Ergebnis e = u.starte({QStringLiteral("--liste"), listenDatei, QStringLiteral("--weiter")});
        QCOMPARE(e.status, 0);
        // a is done as usual; "/2] " shows the list held two photos, so the empty line was
        // dropped.
        QVERIFY2(e.aus.contains(QStringLiteral("/2] ") + a + QStringLiteral(" -> ")), qPrintable(e.aus));
        // b's result takes the next free name, and the message names the file left in place.
        QVERIFY2(e.aus.contains(b + QStringLiteral(" -> ") + u.foto(QStringLiteral("b_Profil 1_1.jpg")) + QStringLiteral(" (Unter ") + ziel
                                + QStringLiteral(" liegt schon eine Datei, die nicht aus diesem Foto mit diesen Einstellungen "
                                                 "entstand; sie bleibt unangetastet.")),
                 qPrintable(e.aus));
        // The file found under the name keeps its bytes.
        QCOMPARE(inhalt(ziel), zielVorher);
        QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg", "b.jpg", "b_Profil 1.jpg", "b_Profil 1_1.jpg"}));
    }

    // Each recipe of the README, run twice on a folder of three photos (one with blanks in its name), after a
    // killed run left its work folder there: the second run takes neither the first run's results nor the work
    // files for photos, writes nothing (not even its journal) and says "übersprungen" for each name.
    void rezepteZweimal_data()
    {
        // Each row names one recipe, carried out twice by the lambda lauf.
        QTest::addColumn<QString>("rezept");
        QTest::newRow("find -print0 | --liste - -0 --weiter") << "find";
        QTest::newRow("--liste DATEI --teil K/3 --weiter") << "teil";
        QTest::newRow("parallel --pipe --liste - --weiter") << "pipe";
        QTest::newRow("parallel -X --weiter ::: *.jpg") << "X";
        QTest::newRow("vorlan-batch --weiter * zweimal") << "stern";
    }
    void rezepteZweimal()
    {
        QFETCH(QString, rezept);
        // The two recipes using GNU parallel are skipped where it is not installed.
        const bool mitParallel = rezept == QLatin1String("pipe") || rezept == QLatin1String("X");
        if (mitParallel && QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty())
            QSKIP("GNU parallel fehlt");
        Umgebung u;
        u.speichere(TestUmgebung::standardEinstellungen());
        // One name with a blank in it.
        for (const QString& name : {QStringLiteral("p1.jpg"), QStringLiteral("p 2.jpg"), QStringLiteral("p3.jpg")})
            schreibeFoto(u.foto(name), 64, 48);
        // What find lists: every .jpg below the folder, work folders included.
        auto finde = [&] {
            QStringList namen;
            // QDir::Hidden makes it enter and list the hidden work folder as find would.
            QDirIterator it(u.fotos, {QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                namen << it.next();
            namen.sort();
            return namen;
        };
        // What the shell makes of "*": the visible names of the folder.
        auto stern = [&] {
            QStringList namen;
            // Without QDir::Hidden the hidden work folder is left out, as the shell's * leaves out
            // dot names.
            for (const QString& name : QDir(u.fotos).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
                namen << u.foto(name);
            return namen;
        };
        // Puts the separator after every name, NUL or newline.
        auto liste = [](const QStringList& namen, char trenner) {
            QByteArray bytes;
            for (const QString& name : namen)
                bytes += QFile::encodeName(name) + trenner;
            return bytes;
        };
        auto lauf = [&]() -> Ergebnis {
            if (rezept == QLatin1String("find")) {
                // find's output on standard input, NUL-separated.
                u.eingabe = liste(finde(), '\0');
                return u.starte({QStringLiteral("--liste"), QStringLiteral("-"), QStringLiteral("-0"), QStringLiteral("--weiter")});
            }
            if (rezept == QLatin1String("teil")) {
                // The list file is written afresh in each run from the folder's current content.
                const QString datei = u.ordner.filePath(QStringLiteral("fotos.txt"));
                schreibeDatei(datei, liste(finde(), '\n'));
                Ergebnis gesamt;
                gesamt.status = 0;
                // Three shares one after another; the combined status is the largest of the three,
                // their stdout joined.
                for (int k = 1; k <= 3; ++k) {
                    const Ergebnis e = u.starte({QStringLiteral("--config"), u.ini(), QStringLiteral("--liste"), datei,
                                                 QStringLiteral("--teil"), QStringLiteral("%1/3").arg(k), QStringLiteral("--weiter")});
                    gesamt.status = std::max(gesamt.status, e.status);
                    gesamt.aus += e.aus;
                }
                return gesamt;
            }
            if (rezept == QLatin1String("stern"))
                return u.starte(QStringList{QStringLiteral("--weiter")} + stern());
            // GNU parallel starts the program itself, as in the README.
            QProcess p;
            // The same environment starte would give.
            p.setProcessEnvironment(u.prozessUmgebung());
            const QStringList programm{Umgebung::programm(), QStringLiteral("--config"), u.ini()};
            if (rezept == QLatin1String("pipe")) {
                // --pipe -N 2 hands each started program two lines of standard input, so the three
                // photos go to two runs.
                p.start(QStringLiteral("parallel"), QStringList{QStringLiteral("--will-cite"), QStringLiteral("--pipe"), QStringLiteral("-N"),
                                                                QStringLiteral("2")}
                                                        + programm + QStringList{QStringLiteral("--liste"), QStringLiteral("-"), QStringLiteral("--weiter")});
                // Waits for the start before writing the list.
                p.waitForStarted();
                p.write(liste(finde(), '\n'));
            } else {
                // -X puts as many names as fit on one command line; ::: passes the names as
                // arguments.
                p.start(QStringLiteral("parallel"), QStringList{QStringLiteral("--will-cite"), QStringLiteral("-X")} + programm
                                                        + QStringList{QStringLiteral("--weiter"), QStringLiteral(":::")} + finde());
            }
            // End of input closes the last piece.
            p.closeWriteChannel();
            p.waitForFinished(-1);
            // parallel's exit status is the number of jobs that failed, so 0 means every run
            // succeeded.
            return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
        };
        const Ergebnis erster = lauf();
        QVERIFY2(erster.status == 0, qPrintable(erster.aus + erster.fehler));
        // The first run made one result per photo.
        QCOMPARE(u.dateien(), (QStringList{"p 2.jpg", "p 2_Profil 1.jpg", "p1.jpg", "p1_Profil 1.jpg", "p3.jpg", "p3_Profil 1.jpg"}));
        // A run killed with SIGKILL leaves its work folder with a half-made file in it.
        QVERIFY(QDir(u.fotos).mkdir(QStringLiteral(".vorlan-999999-AbCdEf")));
        // A photo inside the planted work folder, which find lists but no run may take as a photo.
        schreibeFoto(u.foto(QStringLiteral(".vorlan-999999-AbCdEf/bild.jpg")), 64, 48);
        // Every file below the folder, hidden ones included, with its bytes and modification time
        // in ms.
        auto stand = [&] {
            QMap<QString, QPair<QByteArray, qint64>> alle;
            QDirIterator it(u.fotos, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString pfad = it.next();
                alle.insert(pfad, {inhalt(pfad), QFileInfo(pfad).lastModified().toMSecsSinceEpoch()});
            }
            return alle;
        };
        const auto vorher = stand();
        const Ergebnis zweiter = lauf();
        QVERIFY2(zweiter.status == 0, qPrintable(zweiter.aus + zweiter.fehler));
        // Only result lines, which begin with "["; the summary is dropped.
        const QStringList zeilen = zweiter.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^\\[")));
        // Three photos, three results and (for find) the work file.
        QCOMPARE(zeilen.size(), rezept == QLatin1String("stern") ? 6 : 7);
        // Every recipe but stern lists through finde(), which includes the work file: 3 + 3 + 1 =
        // 7; stern sees the 6 visible files.
        for (const QString& zeile : zeilen)
            QVERIFY2(zeile.contains(QStringLiteral("übersprungen")), qPrintable(zeile));
        // Nothing was written: every file's bytes and time are as before.
        QVERIFY(stand() == vorher);
    }

    // Two runs on one list at once: each photo is made once, and neither run reports a failure; a photo the
    // other run holds is "wird gerade von einem anderen Lauf entfischt", one it finished is done.
    void zweiLaeufeZugleich()
    {
        Umgebung u;
        u.speichere(TestUmgebung::standardEinstellungen());
        QByteArray liste;
        // Eight photos, widths 320 to 376, one per line.
        for (int i = 0; i < 8; ++i)
            liste += QFile::encodeName(schreibeFoto(u.foto(QStringLiteral("f%1.jpg").arg(i)), 320 + 8 * i, 240)) + '\n';
        const QString listenDatei = u.ordner.filePath(QStringLiteral("liste.txt"));
        schreibeDatei(listenDatei, liste);
        QProcess eins, zwei;
        // Both runs start at once over the same list, one job each.
        for (QProcess* p : {&eins, &zwei}) {
            p->setProcessEnvironment(u.prozessUmgebung());
            p->start(Umgebung::programm(), {QStringLiteral("--liste"), listenDatei, QStringLiteral("--weiter"), QStringLiteral("-j"),
                                            QStringLiteral("1"), QStringLiteral("--json")});
        }
        // Both must end, and both with status 0.
        QVERIFY(eins.waitForFinished(-1) && zwei.waitForFinished(-1));
        QCOMPARE(eins.exitCode(), 0);
        QCOMPARE(zwei.exitCode(), 0);
        QMap<QString, int> gemacht;
        for (QProcess* p : {&eins, &zwei}) {
            for (const QByteArray& zeile : p->readAllStandardOutput().split('\n')) {
                if (zeile.isEmpty())
                    continue;
                const QJsonObject o = QJsonDocument::fromJson(zeile).object();
                const QString status = o.value(QStringLiteral("status")).toString();
                // A photo the other run holds or has finished must be skipped, never refused or
                // failed.
                QVERIFY2(status == QStringLiteral("entfischt") || status == QStringLiteral("übersprungen"), zeile.constData());
                // Counts done lines per photo; the bool adds 0 or 1.
                gemacht[o.value(QStringLiteral("foto")).toString()] += status == QStringLiteral("entfischt");
            }
        }
        // Each of the eight photos appears, made by exactly one of the runs.
        QCOMPARE(gemacht.size(), 8);
        for (auto it = gemacht.begin(); it != gemacht.end(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        QCOMPARE(u.dateien().filter(QStringLiteral("_Profil 1.jpg")).size(), 8);
        // No photo got a second result.
        QCOMPARE(u.dateien().filter(QStringLiteral("_1.")), QStringList());
    }

    // An output folder: photos of two folders (one name in both) keep their layout below it, nothing lands beside
    // the originals, the name form "ohne Leerzeichen" from vorlan-ausgabe.ini applies, and a later run over the
    // parent folder with -r passes over the output folder.
    void ausgabeordner()
    {
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        // A profile name with blanks, to show the name form replacing them.
        daten.setzeProfilWert(Ini::Profil::Name, QStringLiteral("Nikon D90 10,5 mm"));
        u.speichere(daten);
        // CR LF file with an empty [Ausgabeordner] section and the name form "ohne Leerzeichen".
        schreibeDatei(u.konfig + QStringLiteral("/vorlan-ausgabe.ini"), "[Ausgabeordner]\r\n\r\n[Namensform]\r\nohne Leerzeichen\r\n");
        QVERIFY(QDir(u.fotos).mkpath(QStringLiteral("tag1")) && QDir(u.fotos).mkpath(QStringLiteral("tag2/abend")));
        schreibeFoto(u.foto(QStringLiteral("tag1/a.jpg")), 64, 48);
        schreibeFoto(u.foto(QStringLiteral("tag1/s.jpg")), 64, 48);
        schreibeFoto(u.foto(QStringLiteral("tag2/abend/s.jpg")), 64, 48);
        const QString aus = u.foto(QStringLiteral("aus"));
        // Two folders as arguments; their layout below fotos is kept below aus.
        const Ergebnis e = u.starte({QStringLiteral("--ausgabe"), aus, u.foto(QStringLiteral("tag1")), u.foto(QStringLiteral("tag2/abend"))});
        QVERIFY2(e.status == 0, qPrintable(e.aus + e.fehler));
        QStringList gefunden;
        QDirIterator it(aus, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            gefunden << QDir(aus).relativeFilePath(it.next());
        gefunden.sort();
        // Blanks became underscores, and tag2/abend kept both levels.
        QCOMPARE(gefunden, (QStringList{"tag1/a_Nikon_D90_10,5_mm.jpg", "tag1/s_Nikon_D90_10,5_mm.jpg",
                                        "tag2/abend/s_Nikon_D90_10,5_mm.jpg"}));
        // Nothing new beside the originals.
        QCOMPARE(QDir(u.foto(QStringLiteral("tag1"))).entryList(QDir::Files), (QStringList{"a.jpg", "s.jpg"}));
        // A photo put into the output folder by hand is no photo of a run either.
        schreibeFoto(aus + QStringLiteral("/hineinkopiert.jpg"), 64, 48);
        // -r over the whole photo folder, which now holds aus as a subfolder.
        const Ergebnis zweiter = u.starte({QStringLiteral("-r"), QStringLiteral("--ausgabe"), aus, QStringLiteral("--weiter"), u.fotos});
        QVERIFY2(zweiter.status == 0, qPrintable(zweiter.aus + zweiter.fehler));
        // 7 = the three originals, skipped as done, plus the three results and the copied-in
        // photo, all skipped in the output folder.
        QVERIFY2(zweiter.aus.contains(QStringLiteral("Fertig: 0 von 7 Fotos entfischt, 7 übersprungen.")), qPrintable(zweiter.aus));
        QVERIFY2(zweiter.aus.contains(QStringLiteral("hineinkopiert.jpg: übersprungen: liegt im Ausgabeordner")), qPrintable(zweiter.aus));
    }

    // A folder named as a photo stands for its photos, in the order a file manager shows them; -r takes its
    // subfolders too. vorlan --help and --version answer on the terminal without any display.
    void ordnerAlsFoto()
    {
        Umgebung u;
        QVERIFY(QDir(u.fotos).mkpath(QStringLiteral("unter")));
        // IMG_10 and IMG_2: a file manager puts 2 before 10, unlike plain string order.
        schreibeFoto(u.foto(QStringLiteral("IMG_10.jpg")), 64, 48);
        schreibeFoto(u.foto(QStringLiteral("IMG_2.jpg")), 64, 48);
        schreibeFoto(u.foto(QStringLiteral("unter/IMG_1.jpg")), 64, 48);
        // A file that is no photo is passed over without a line.
        schreibeDatei(u.foto(QStringLiteral("notiz.txt")), "x");
        const Ergebnis flach = u.starte({QStringLiteral("-j"), QStringLiteral("1"), u.fotos});
        QCOMPARE(flach.status, 0);
        const QStringList zeilen = flach.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Two result lines and the summary, IMG_2 first.
        QVERIFY2(zeilen.size() == 3 && zeilen.at(0).contains(QStringLiteral("IMG_2.jpg ->")) && zeilen.at(1).contains(QStringLiteral("IMG_10.jpg ->")),
                 qPrintable(flach.aus));
        // Without -r the subfolder's photo is not taken.
        QVERIFY(!QFileInfo::exists(u.foto(QStringLiteral("unter/IMG_1_Profil 1.jpg"))));
        QCOMPARE(u.starte({QStringLiteral("-r"), u.fotos}).status, 0);
        QVERIFY(QFileInfo::exists(u.foto(QStringLiteral("unter/IMG_1_Profil 1.jpg"))));
        // The window program vorlan must answer these two without any display.
        for (const QString& frage : {QStringLiteral("--help"), QStringLiteral("--version")}) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            p.setProcessEnvironment(env);
            p.start(TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan"), {frage});
            // 30 s at most for each answer.
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitCode(), 0);
            QVERIFY(p.readAllStandardOutput().startsWith(frage == QLatin1String("--help") ? "Aufruf: vorlan" : "vorlan "));
        }
    }

    // Lists that are no lists end with a clear word and status 2 instead of growing without end; a closed
    // standard input is an empty list, not the error of some other file that took its number.
    void listenGrenzen_data()
    {
        // Each row: list arguments, whether standard input is closed, and the expected stderr
        // text.
        QTest::addColumn<QStringList>("argumente");
        QTest::addColumn<bool>("ohneEingabe");
        QTest::addColumn<QString>("meldung");
        // /dev/zero never ends: with -0 it is an endless run of separators, which must be stopped
        // at a number of names.
        QTest::newRow("/dev/zero, NUL") << QStringList{"--liste", "/dev/zero", "-0"} << false << "Namen; so viele Fotos fasst";
        // Without -0 it is one line without end, stopped at a length no path reaches.
        QTest::newRow("/dev/zero, Zeilen") << QStringList{"--liste", "/dev/zero"} << false << "länger als jeder Pfad";
        // A closed standard input counts as an empty list.
        QTest::newRow("geschlossene Standardeingabe") << QStringList{"--liste", "-"} << true << "Keine Fotos angegeben";
    }
    void listenGrenzen()
    {
        QFETCH(QStringList, argumente);
        QFETCH(bool, ohneEingabe);
        QFETCH(QString, meldung);
        Umgebung u;
        QProcess p;
        p.setProcessEnvironment(u.prozessUmgebung());
        // fd 0 is closed in the child before exec, so the program starts with no standard input
        // and the next file it opens could take number 0.
        if (ohneEingabe)
            p.setChildProcessModifier([] { ::close(STDIN_FILENO); });
        p.start(Umgebung::programm(), argumente);
        // A program that read /dev/zero for ever fails here after 120 s.
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 2);
        const QString fehler = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(fehler.contains(meldung), qPrintable(fehler));
    }

    // Three shares of one list (as three machines or a Slurm array run them) give exactly the files of one
    // run over the whole list: the same names, byte for byte. Each photo is counted after de-duplication.
    void dreiTeileWieEinLauf()
    {
        Umgebung ganz;
        Umgebung geteilt;
        QByteArray liste;
        QStringList namen;
        // p1.jpg p2.jpg p3.tif p4.jpg p5.jpg p6.tif p7.jpg: every third is a TIFF.
        for (int i = 1; i <= 7; ++i)
            namen << QStringLiteral("p%1.%2").arg(i).arg(i % 3 ? QStringLiteral("jpg") : QStringLiteral("tif"));
        // The list becomes p1, p2, p1, p3, …, p7: eight lines, seven photos.
        namen.insert(2, namen.first()); // named twice: one photo, counted once
        for (const QString& name : namen) {
            // Each photo is written once, although p1 is named twice.
            if (!QFileInfo::exists(ganz.foto(name))) {
                // Width from the name's first index: p1 56, p2 60, p3 68 (index 3 after the
                // insert), up to p7 at 84.
                schreibeFoto(ganz.foto(name), 56 + 4 * static_cast<int>(namen.indexOf(name)), 40);
                QVERIFY(QFile::copy(ganz.foto(name), geteilt.foto(name)));
            }
            liste += name.toUtf8() + '\n';
        }
        ganz.arbeitsverzeichnis = ganz.fotos;
        geteilt.arbeitsverzeichnis = geteilt.fotos;
        ganz.eingabe = liste;
        // The whole list in one run, as the reference.
        QCOMPARE(ganz.starte({QStringLiteral("--liste"), QStringLiteral("-")}).status, 0);
        QStringList gesehen;
        // Each share reads the same list; after the duplicate is dropped the seven photos are
        // dealt in turn: share 1 gets p1, p4, p7, share 2 p2, p5, share 3 p3, p6.
        for (int k = 1; k <= 3; ++k) {
            geteilt.eingabe = liste;
            // one job: the lines come in the share's order
            const Ergebnis e = geteilt.starte({QStringLiteral("--liste"), QStringLiteral("-"), QStringLiteral("--teil"),
                                               QStringLiteral("%1/3").arg(k), QStringLiteral("--json"),
                                               QStringLiteral("--jobs"), QStringLiteral("1")});
            QCOMPARE(e.status, 0);
            for (const QString& zeile : e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                gesehen << QJsonDocument::fromJson(zeile.toUtf8()).object().value(QStringLiteral("foto")).toString();
        }
        // Every photo in exactly one share, in list order across the shares.
        QCOMPARE(gesehen, (QStringList{"p1.jpg", "p4.jpg", "p7.jpg", "p2.jpg", "p5.jpg", "p3.tif", "p6.tif"}));
        QCOMPARE(geteilt.dateien(), ganz.dateien());
        // Seven originals and seven results.
        QCOMPARE(ganz.dateien().size(), 14);
        for (const QString& name : ganz.dateien())
            QVERIFY2(inhalt(ganz.foto(name)) == inhalt(geteilt.foto(name)), qPrintable(name));
    }

    // The progress line: on a terminal one line on stderr, rewritten with CR, with photos per second;
    // nothing of it when stderr is a pipe (the result lines stay as they are).
    void fortschrittNurAufTerminal()
    {
        Umgebung u;
        const QStringList fotos{schreibeFoto(u.foto(QStringLiteral("a.jpg")), 64, 48),
                                schreibeFoto(u.foto(QStringLiteral("b.jpg")), 64, 48)};
        // Without a terminal, stderr is a pipe to QProcess.
        const Ergebnis ohne = u.starte(fotos);
        QCOMPARE(ohne.status, 0);
        // No CR and no rate on a pipe.
        QVERIFY2(!ohne.fehler.contains(QLatin1Char('\r')) && !ohne.fehler.contains(QStringLiteral("Fotos/s")),
                 qPrintable(ohne.fehler));
        QVERIFY(!ohne.aus.contains(QLatin1Char('\r')));

        int meister = -1;
        int terminal = -1;
        // openpty gives a master and slave pair; the slave becomes the program's stderr.
        QCOMPARE(::openpty(&meister, &terminal, nullptr, nullptr, nullptr), 0);
        u.fehlerTerminal = terminal;
        const Ergebnis mit = u.starte({schreibeFoto(u.foto(QStringLiteral("c.jpg")), 64, 48),
                                       schreibeFoto(u.foto(QStringLiteral("d.jpg")), 64, 48),
                                       schreibeFoto(u.foto(QStringLiteral("e.jpg")), 64, 48)});
        ::close(terminal);
        // The slave is closed before reading, so the master holds only what the program wrote.
        QCOMPARE(mit.status, 0);
        QByteArray gezeigt;
        ::fcntl(meister, F_SETFL, O_NONBLOCK);
        // The master is non-blocking here, so the loop ends when the buffered output is read
        // instead of waiting for more.
        char puffer[4096];
        // read returns -1 once nothing is left, ending the loop.
        for (ssize_t n; (n = ::read(meister, puffer, sizeof puffer)) > 0;)
            gezeigt.append(puffer, n);
        ::close(meister);
        const QString text = QString::fromUtf8(gezeigt);
        // The last update shows 3 of 3 with the rate in Fotos/s; each update begins with CR to
        // overwrite the line.
        QVERIFY2(text.contains(QStringLiteral("\r3 von 3 Fotos, ")) && text.contains(QStringLiteral("Fotos/s")),
                 qPrintable(text));
        // An early update carries an estimate of the time left.
        QVERIFY2(text.contains(QStringLiteral("\r1 von 3 Fotos, ")) && text.contains(QStringLiteral("noch etwa")), qPrintable(text));
        // The result lines on stdout are untouched by it.
        QVERIFY(!mit.aus.contains(QLatin1Char('\r')));
        // Three result lines on stdout, one per photo.
        QCOMPARE(mit.aus.count(QStringLiteral(" -> ")), 3);
    }

    void keineWeiterenThreads()
    {
        Umgebung u;
        // No thread beyond the program's own can start in the child.
        u.keineThreads = true;
        // Four kinds of photos all refused before any remap.
        const QStringList fotos{schreibePipe(u.foto(QStringLiteral("pipe.jpg"))),
                                schreibeCmykJpeg(u.foto(QStringLiteral("cmyk.jpg"))),
                                schreibeGleitkommaTiff(u.foto(QStringLiteral("gleitkomma.tif"))),
                                schreibeLuegendenKopf(u.foto(QStringLiteral("kopf.jpg")))};
        const QByteArray cmyk = inhalt(fotos.at(1));
        const Ergebnis e = u.starte(QStringList{QStringLiteral("--jobs"), QStringLiteral("4")} + fotos);
        QCOMPARE(e.status, 1);
        // The warning names the four jobs asked for and the one that runs.
        QVERIFY2(e.fehler.contains(QStringLiteral("Warnung: Von 4 Aufträgen laufen nur 1 gleichzeitig")), qPrintable(e.fehler));
        const QStringList zeilen = e.aus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line for each photo.
        for (const QString& foto : fotos)
            QCOMPARE(zeilen.filter(QStringLiteral("] %1: ").arg(foto)).size(), 1);
        // None done, four refused.
        QCOMPARE(zeilen.last(), QStringLiteral("Fertig: 0 von 4 Fotos entfischt, 4 abgelehnt oder misslungen."));
        // The CMYK file is unchanged.
        QCOMPARE(inhalt(fotos.at(1)), cmyk);
        // No work folders left.
        QCOMPARE(arbeitsordner(u), QStringList());
    }

    // The temp folder: TMPDIR naming a folder that is gone means the system's; one that cannot be made is
    // named in the message.
    void tempOrdner_data()
    {
        // Each row: the variable to set, its value below the private tree, and the expected
        // status.
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("wert");
        QTest::addColumn<int>("status");
        // TMPDIR naming a missing folder below fehlt: the run succeeds.
        QTest::newRow("TMPDIR fehlt") << "TMPDIR" << "fehlt/tmp" << 0;
        // TEMP below a regular file can never be made: status 2.
        QTest::newRow("TEMP unter einer Datei") << "TEMP" << "datei/tmp" << 2;
    }
    void tempOrdner()
    {
        QFETCH(QString, variable);
        QFETCH(QString, wert);
        QFETCH(int, status);
        Umgebung u;
        // A regular file named datei, below which no folder can exist.
        schreibeDatei(u.ordner.filePath(QStringLiteral("datei")), "kein Ordner");
        // TEMP and TMP are removed first, so only the row's variable is set by the test.
        u.ohne = QStringList{QStringLiteral("TEMP"), QStringLiteral("TMP")};
        u.zusatz.insert(variable, u.ordner.filePath(wert));
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, status);
        if (status == 0)
            QCOMPARE(u.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg"}));
        else
            QVERIFY2(e.fehler.contains(QStringLiteral("Schwerwiegender Fehler: Kann Temp-Verzeichnis %1/ nicht erstellen!")
                                           .arg(u.ordner.filePath(wert))),
                     qPrintable(e.fehler));
        // The missing TMPDIR folder is created in no row.
        QVERIFY(!QFileInfo::exists(u.ordner.filePath(QStringLiteral("fehlt"))));
    }

    // A run killed while ExifTool reads a photo through its link ("%" in the name) leaves nothing in TMPDIR;
    // its work folder goes with the next run.
    void getoetetBeimVerweisFuerExifTool()
    {
        Umgebung u;
        // A private TMPDIR, to see whether anything is left in it.
        const QString tmpdir = u.ordner.filePath(QStringLiteral("tmpdir"));
        QVERIFY(QDir().mkpath(tmpdir));
        u.zusatz.insert(QStringLiteral("TMPDIR"), tmpdir);
        // ExifTool stand-in that stops at the copy of the "%" photo, so that the kill meets it there.
        const QString marke = u.ordner.filePath(QStringLiteral("exiftool-wartet"));
        // The script records its PID and becomes sleep 60 when its arguments contain TagsFromFile
        // and quelle.jpg; otherwise it runs the real ExifTool with the same arguments.
        const QString exiftool = schreibeExiftoolSkript(u.ordner.filePath(QStringLiteral("exiftool")),
                                                "case \"$*\" in *TagsFromFile*quelle.jpg*) echo $BASHPID > '" + marke.toUtf8()
                                                    + "'; exec sleep 60;; esac\nexec '" + TestUmgebung::exiftool().toUtf8()
                                                    + "' \"$@\"\n");
        IniDaten daten = TestUmgebung::standardEinstellungen();
        // The built-in remapper, so ExifTool is the only outside program.
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
        daten.setzeProfilWert(Ini::Profil::PfadZuExiftool, exiftool);
        u.speichere(daten);
        // A name containing %.
        const QString prozent = schreibeFoto(u.foto(QStringLiteral("a%d.jpg")), 160, 120);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), u.temp);
        env.insert(QStringLiteral("TMPDIR"), tmpdir);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), u.ordner.filePath(QStringLiteral("xdg")));
        QProcess opfer;
        opfer.setProcessEnvironment(env);
        opfer.start(Umgebung::programm(), {prozent});
        QVERIFY(opfer.waitForStarted());
        // The marker's trailing newline shows the PID line is complete.
        QTRY_VERIFY_WITH_TIMEOUT(inhalt(marke).endsWith('\n'), 60000);
        opfer.kill();
        QVERIFY(opfer.waitForFinished(-1));
        ::kill(static_cast<pid_t>(inhalt(marke).trimmed().toLongLong()), SIGKILL);
        // Checked after the script's sleep has been killed too: TMPDIR must be empty.
        QCOMPARE(QDir(tmpdir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // The killed run left its work folder.
        QVERIFY(!arbeitsordner(u).isEmpty());

        // The next run, on another photo, removes the old work folder.
        const Ergebnis e = u.starte({schreibeFoto(u.foto(QStringLiteral("b.jpg")), 160, 120)});
        QCOMPARE(e.status, 0);
        QCOMPARE(arbeitsordner(u), QStringList());
        QCOMPARE(reste(u.fotos), QStringList());
        // TMPDIR stays empty after the next run too.
        QCOMPARE(QDir(tmpdir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // No ExifTool in PATH at the first start: the settings keep no "<keiner>" for good but an empty line, each
    // result says that it lacks the metadata, and an ExifTool installed later is found by the next run.
    void exifToolSpaeterInstalliert()
    {
        Umgebung u;
        const QString bin = u.ordner.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // PATH is an empty folder, so no ExifTool can be found.
        u.zusatz.insert(QStringLiteral("PATH"), bin);
        const QString foto = u.foto(QStringLiteral("kamera.jpg"));
        // A camera photo with metadata.
        QVERIFY(QFile::copy(TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), foto));
        Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, 0);
        const QString erstes = u.foto(QStringLiteral("kamera_Profil 1.jpg"));
        QVERIFY2(e.aus.contains(QStringLiteral("[1/1] %1 -> %2 (Metadaten nicht übernommen: kein ExifTool gefunden").arg(foto, erstes)),
                 qPrintable(e.aus));
        IniDaten gespeichert;
        gespeichert.ladeAusDatei(u.ini());
        // An empty line, so the next run searches again.
        QCOMPARE(gespeichert.profilWert(Ini::Profil::PfadZuExiftool), QString());
        // The first result has no Model tag.
        QCOMPARE(tag(erstes, QStringLiteral("Model")), QString());

        // ExifTool appears on PATH as a link in bin.
        QVERIFY(QFile::link(TestUmgebung::exiftool(), bin + QStringLiteral("/exiftool")));
        e = u.starte({foto});
        QCOMPARE(e.status, 0);
        QVERIFY2(!e.aus.contains(QStringLiteral("Metadaten nicht übernommen")), qPrintable(e.aus));
        // The second result gets _1 and carries the camera's Model tag.
        QCOMPARE(tag(u.foto(QStringLiteral("kamera_Profil 1_1.jpg")), QStringLiteral("Model")), QStringLiteral("Canon EOS 40D"));
    }

    // Originals are not replaced without an ExifTool that works: the run is refused before the first photo, with
    // the reason, and every original stays as it was.
    void ueberschreibenOhneExifToolAbgelehnt_data()
    {
        // Each row: the profile's ExifTool line, a script body, whether PATH is emptied, and the
        // reason the message must give.
        QTest::addColumn<QString>("zeile");     // the profile's ExifTool line; empty with a script: the script
        QTest::addColumn<QByteArray>("skript"); // a stand-in for ExifTool (sh)
        QTest::addColumn<bool>("ohneSuchpfad");
        QTest::addColumn<QString>("grund");
        // No ExifTool line and an empty PATH.
        QTest::newRow("keines im Suchpfad") << QString() << QByteArray() << true << "kein ExifTool gefunden";
        // The profile chooses none.
        QTest::newRow("<keiner>") << Ini::Keiner << QByteArray() << false << "im Profil ist kein ExifTool gewählt";
        // A script that exits at once with status 3.
        QTest::newRow("endet sofort") << QString() << QByteArray("exit 3\n") << false << "antwortet nicht";
        // A script that never answers.
        QTest::newRow("hängt") << QString() << QByteArray("exec sleep 1000\n") << false << "antwortet nicht";
    }
    void ueberschreibenOhneExifToolAbgelehnt()
    {
        QFETCH(QString, zeile);
        QFETCH(QByteArray, skript);
        QFETCH(bool, ohneSuchpfad);
        QFETCH(QString, grund);
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
        // With a script the line names the script; otherwise it holds the row's value.
        daten.setzeProfilWert(Ini::Profil::PfadZuExiftool,
                              skript.isEmpty() ? zeile : schreibeSkript(u.ordner.filePath(QStringLiteral("exiftool")), skript));
        u.speichere(daten);
        if (ohneSuchpfad) {
            QVERIFY(QDir().mkpath(u.ordner.filePath(QStringLiteral("bin"))));
            u.zusatz.insert(QStringLiteral("PATH"), u.ordner.filePath(QStringLiteral("bin")));
        }
        // Shortens ExifTool's time limit to 1000 ms, so the hanging script is given up quickly.
        u.zusatz.insert(QStringLiteral("VORLAN_EXIFTOOL_ZEITGRENZE_MS"), QStringLiteral("1000"));
        const QString foto = u.foto(QStringLiteral("a.jpg"));
        QVERIFY(QFile::copy(TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), foto));
        const QByteArray vorher = inhalt(foto);
        const Ergebnis e = u.starte({QStringLiteral("--yes"), foto});
        QCOMPARE(e.status, 2);
        QVERIFY2(e.fehler.contains(QStringLiteral("Als Ausgabename ist „Originaldatei überschreiben“ eingestellt, aber es "
                                                  "gibt kein funktionierendes ExifTool: "))
                     && e.fehler.contains(grund),
                 qPrintable(e.fehler));
        // Nothing on stdout: refused before the first photo.
        QCOMPARE(e.aus, QString());
        // The original keeps its bytes.
        QCOMPARE(inhalt(foto), vorher);
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});
        QCOMPARE(reste(u.fotos), QStringList());
    }

    // The image data are compared after ExifTool whatever it leaves behind: also one that writes in place (no
    // "_original") and then cuts the file short or changes its image data. The photo fails, naming it, and
    // nothing is under the output name; written in place as ExifTool does it, the result counts.
    void bilddatenNachExifToolVerglichen_data()
    {
        // Each row: what the script does to the written file, whether originals are replaced, and
        // whether the photo is to succeed.
        QTest::addColumn<QByteArray>("danach"); // what the stand-in does to the file after the real ExifTool
        QTest::addColumn<bool>("ueberschreiben");
        QTest::addColumn<bool>("gelingt");
        // Cuts the written file to half its bytes.
        QTest::newRow("gekürzt") << QByteArray("truncate -s $((s / 2)) \"$f\"\n") << false << false;
        // The same with originals replaced.
        QTest::newRow("Original gekürzt") << QByteArray("truncate -s $((s / 2)) \"$f\"\n") << true << false;
        // Writes six bytes 40 bytes before the end, keeping the length.
        QTest::newRow("Bilddaten überschrieben")
            << QByteArray("printf VORLAN | dd of=\"$f\" bs=1 seek=$((s - 40)) conv=notrunc 2>/dev/null\n") << false << false;
        // Nothing after ExifTool: a proper in-place write.
        QTest::newRow("richtig an Ort und Stelle") << QByteArray() << false << true;
    }
    void bilddatenNachExifToolVerglichen()
    {
        QFETCH(QByteArray, danach);
        QFETCH(bool, ueberschreiben);
        QFETCH(bool, gelingt);
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
        // Runs the real ExifTool in place and fails with its status; f becomes the last argument,
        // the script ends with 0 unless f is a regular file, s holds its size, then the row's step
        // runs.
        daten.setzeProfilWert(Ini::Profil::PfadZuExiftool,
                              schreibeExiftoolSkript(u.ordner.filePath(QStringLiteral("exiftool")),
                                                     "'" + TestUmgebung::exiftool().toUtf8() +
                                                         "' -overwrite_original_in_place \"$@\" || exit $?\n"
                                                         "for f; do :; done\n[ -f \"$f\" ] || exit 0\ns=$(wc -c < \"$f\")\n" +
                                                         danach));
        if (ueberschreiben)
            daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        u.speichere(daten);
        const QString foto = u.foto(QStringLiteral("kamera.jpg"));
        QVERIFY(QFile::copy(TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), foto));
        const QByteArray vorher = inhalt(foto);
        const Ergebnis e = u.starte({QStringLiteral("--yes"), foto});
        const QString aus = ueberschreiben ? foto : u.foto(QStringLiteral("kamera_Profil 1.jpg"));
        // No leftovers in any row.
        QCOMPARE(reste(u.fotos), QStringList());
        if (gelingt) {
            QCOMPARE(e.status, 0);
            QCOMPARE(tag(aus, QStringLiteral("Model")), QStringLiteral("Canon EOS 40D"));
            return;
        }
        QCOMPARE(e.status, 1);
        // The failed photo's line names it and the reason.
        QVERIFY2(e.aus.contains(QStringLiteral("[1/1] %1: ").arg(foto))
                     && e.aus.contains(QStringLiteral("Das Ergebnis für „%1“ ist nach ExifTool nicht vollständig lesbar oder "
                                                      "in seinen Bilddaten verändert; es wird verworfen.")
                                           .arg(foto)),
                 qPrintable(e.aus));
        // Nothing under the output name.
        QCOMPARE(u.dateien(), QStringList{"kamera.jpg"});
        // Even in overwrite mode the original keeps its bytes when the result is thrown away.
        QCOMPARE(inhalt(foto), vorher);
    }

    // ExifTool and what it starts beside itself (a wrapper's child) end with the run: at its end, at the time
    // limit of a command (copying or reading, shortened here), and when vorlan-batch itself is killed.
    void exifToolEndetMitDemLauf_data()
    {
        // Each row: whether the script hangs, extra options, whether the run is killed, the
        // expected status and message (@: the photo).
        QTest::addColumn<bool>("haengt");
        QTest::addColumn<QStringList>("optionen");
        QTest::addColumn<bool>("toeten");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The real ExifTool runs; the run ends normally.
        QTest::newRow("Lauf endet") << false << QStringList() << false << 0 << "";
        // The script hangs while the result is copied; the time limit ends it.
        QTest::newRow("Zeitgrenze beim Kopieren") << true << QStringList() << false << 1 << "ExifTool hat bei „@“ in ";
        // --cropfaktor foto makes the program read the photo with ExifTool first, where the time
        // limit ends it.
        QTest::newRow("Zeitgrenze beim Lesen") << true << QStringList{"--cropfaktor", "foto"} << false << 1
                                               << "ExifTool hat beim Lesen von „@“ in ";
        // The run itself is killed with SIGKILL, compared as -1.
        QTest::newRow("kill -9") << true << QStringList() << true << -1 << "";
    }
    void exifToolEndetMitDemLauf()
    {
        QFETCH(bool, haengt);
        QFETCH(QStringList, optionen);
        QFETCH(bool, toeten);
        QFETCH(int, status);
        QFETCH(QString, text);
        Umgebung u;
        const QString pids = u.ordner.filePath(QStringLiteral("pids"));
        const QString exiftool = u.ordner.filePath(QStringLiteral("exiftool"));
        // A bash script that appends its own PID and that of a background sleep 1000 to pids, then
        // execs sleep 1000 or the real ExifTool; exec keeps its PID, so both lines name living
        // processes.
        schreibeInhalt(exiftool, "#!/bin/bash\necho $$ >> '" + pids.toUtf8() + "'\nsleep 1000 &\necho $! >> '" + pids.toUtf8()
                                     + "'\nexec " + (haengt ? QByteArray("sleep 1000") : "'" + TestUmgebung::exiftool().toUtf8() + "' \"$@\"")
                                     + "\n");
        // The script must be executable.
        QFile::setPermissions(exiftool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
        daten.setzeProfilWert(Ini::Profil::PfadZuExiftool, exiftool);
        u.speichere(daten);
        // The shorter limit only where the script hangs and no kill ends the run.
        if (haengt && !toeten)
            u.zusatz.insert(QStringLiteral("VORLAN_EXIFTOOL_ZEITGRENZE_MS"), QStringLiteral("1000"));
        const QString foto = u.foto(QStringLiteral("kamera.jpg"));
        QVERIFY(QFile::copy(TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), foto));
        QProcess p;
        // Started without waiting, so the test can kill it.
        u.starteIm(p, optionen + QStringList{foto});
        QVERIFY(p.waitForStarted());
        if (toeten) {
            // The kill comes only after both PIDs are recorded.
            QTRY_VERIFY_WITH_TIMEOUT(inhalt(pids).count('\n') >= 2, 60000);
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        }
        // A run that does not end within 120 s is killed and fails the test.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished(-1);
            QFAIL("vorlan-batch did not end");
        }
        // SIGKILL ends as CrashExit, compared as -1.
        QCOMPARE(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, status);
        const QString gesagt = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        // @ becomes the photo's path; the time limit rows also say how long ExifTool did not
        // answer.
        QVERIFY2(gesagt.contains(QString(text).replace(QLatin1Char('@'), foto))
                     && (text.isEmpty() || gesagt.contains(QStringLiteral(" s nicht geantwortet und wurde beendet"))),
                 qPrintable(gesagt));
        // The script was started at least once.
        QVERIFY(inhalt(pids).count('\n') >= 2);
        // Both recorded processes must be gone within 20 s, in every row.
        QTRY_COMPARE_WITH_TIMEOUT(lebendeProzesse(pids), QStringList(), 20000);
    }

    // A failing ExifTool's message names the photo and its output as the user knows them, not the private work
    // folder (reached through /proc) the result is made in, and leaves out its minor warnings.
    void exifToolMeldungNenntDieDateienDesNutzers()
    {
        Umgebung u;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
        // When the last argument is a file the script prints a minor warning and an error naming
        // it, and exits 1.
        daten.setzeProfilWert(Ini::Profil::PfadZuExiftool,
                              schreibeExiftoolSkript(u.ordner.filePath(QStringLiteral("exiftool")),
                                                     "for f; do :; done\n[ -f \"$f\" ] || exit 0\n"
                                                     "echo \"Warning: [minor] Fixed incorrect URI for xmlns:MicrosoftPhoto - $f\" >&2\n"
                                                     "echo \"Error: Kaputt - $f\" >&2\nexit 1\n"));
        u.speichere(daten);
        const QString foto = schreibeFoto(u.foto(QStringLiteral("a.jpg")), 160, 120);
        const Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, 1);
        // The path in the error becomes the user's output name.
        QVERIFY2(e.aus.contains(QStringLiteral("ExifTool ist bei „%1“ gescheitert (Status 1): Error: Kaputt - %2")
                                    .arg(foto, u.foto(QStringLiteral("a_Profil 1.jpg")))),
                 qPrintable(e.aus));
        // No internal path pieces and no minor warning.
        for (const char* intern : {"/proc/", ".vorlan-", "[minor]", "bild.jpg"})
            QVERIFY2(!e.aus.contains(QLatin1String(intern)), qPrintable(e.aus));
        // The failed photo left no output.
        QCOMPARE(u.dateien(), QStringList{"a.jpg"});
    }

    void mehrseitigesTiffWirdGenannt()
    {
        Umgebung u;
        // A TIFF with two 160 × 120 pages.
        const QString foto = schreibeMehrseitigesTiff(u.foto(QStringLiteral("seiten.tif")), 160, 120, 2);
        const Ergebnis e = u.starte({foto});
        QCOMPARE(e.status, 0);
        // Status 0: the result line adds a note that only the first page was corrected.
        QVERIFY2(e.aus.contains(QStringLiteral("-> %1 (Hinweis: seiten.tif hat 2 Seiten; entfischt wird nur die erste Seite.)")
                                    .arg(u.foto(QStringLiteral("seiten_Profil 1.tif")))),
                 qPrintable(e.aus));
    }
};

// Creates a QCoreApplication, no GUI, and runs the slots.
QTEST_GUILESS_MAIN(VorlanBatchTest)
#include "vorlanbatch_test.moc"
