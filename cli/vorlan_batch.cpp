// vorlan-batch: corrects photos with the stored settings, without any window.
#include "Optionstabelle.h"
#include "app/Arbeitsumgebung.h"
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/PrivaterOrdner.h"
#include "app/Profile.h"
#include "app/Profil.h"
#include "app/Profilzusatz.h"
#include "app/ProzessLaeufer.h"
#include "app/Start.h"
#include "app/Ausgabevorgabe.h"
#include "app/Wertebereiche.h"
#include "batch/Ausgabename.h"
#include "batch/Fotoliste.h"
#include "batch/Journal.h"
#include "batch/Horizont.h"
#include "batch/Stapel.h"
#include "batch/Stapellauf.h"
#include "geometry/Brennweitengrenze.h"
#include "geometry/Objektiv.h"
#include "geometry/Profilvorschlag.h"
#include "remap/Remapper.h"
#include "imaging/FotoExif.h"
#include "imaging/Linsendatenbank.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

// --help: this text around the option table's lines.
const char* const HilfeKopf =
    "Aufruf: vorlan-batch [OPTIONEN] [--] FOTO|ORDNER …\n"
    "\n"
    "Entfischt JPEG- und TIFF-Fotos ohne Fenster, mit den gespeicherten Einstellungen (vorlan.ini)\n"
    "und dem aktiven oder dem gewählten Profil. Die Ergebnisse liegen neben den Fotos (oder im Ausgabeordner),\n"
    "im selben Format, benannt nach dem eingestellten Ausgabenamen. Für jedes Foto erscheint eine Zeile, am\n"
    "Ende eine Summe.\n"
    "\n"
    "Optionen:\n";

const char* const HilfeFuss =
    "\n"
    "Auf einem Terminal zeigt eine Zeile auf stderr den Fortschritt: Fotos je Sekunde und die\n"
    "verbleibende Zeit.\n"
    "\n"
    "Fehlt vorlan.ini am Standardort, wird sie mit den Standardwerten angelegt (der eingebaute Remapper,\n"
    "exiftool aus dem Suchpfad); fehlt die mit --config genannte, ist das ein Fehler. Sonst wird sie nur\n"
    "gelesen.\n"
    "\n"
    "Fotonamen müssen UTF-8 sein; andere werden abgelehnt und nicht angerührt. Ein Foto, das mehrfach\n"
    "genannt ist (auch über ./ oder eine Verknüpfung), wird einmal entfischt.\n"
    "\n"
    "Strg+C (oder SIGTERM, SIGHUP) startet kein weiteres Foto mehr; halbfertige Dateien werden entfernt.\n"
    "Ein zweites Strg+C beendet sofort; was dabei liegen bleibt, räumt der nächste Lauf auf. Ein Ergebnis\n"
    "erscheint erst fertig unter seinem Namen, auch wenn das Programm hart beendet wird (kill -9).\n"
    "\n"
    "Nur gewöhnliche Dateien (oder Verknüpfungen auf sie) sind Fotos; eine Pipe, ein Ordner oder ein Gerät\n"
    "unter einem Fotonamen wird abgelehnt, ohne es zu öffnen.\n"
    "\n"
    "Rückgabewert: 0 wenn alle Fotos entfischt oder übersprungen wurden (schon fertig, ein Ergebnis, ein Arbeitsordner), 1 wenn ein Foto abgelehnt wurde oder misslang,\n"
    "2 bei falschem Aufruf, ungültigem Profilwert oder unbrauchbaren Einstellungen.\n";

std::mutex ausgabeSperre;

// Ctrl-C, a termination request or the terminal going away: no further photo is started; the photos in hand
// are finished (nona and ExifTool run in process groups of their own, so the terminal's signal does not stop
// them halfway) and cleaned up. A second signal ends the
// program at once; the work folder it leaves carries the process id, and the next run removes it.
volatile std::sig_atomic_t unterbrochen = 0;

// The run in progress, for the signal handler: halting it only sets an atomic flag.
Stapellauf* volatile laufGlobal = nullptr;

extern "C" void beiSignal(int signal)
{
    unterbrochen = 1;
    if (Stapellauf* lauf = laufGlobal)
        lauf->halteAn();
    std::signal(signal, SIG_DFL);
}

// The progress line on a terminal (stderr), rewritten in place; empty while none is shown.
QByteArray fortschrittsZeile;

void loescheFortschritt()
{
    if (fortschrittsZeile.isEmpty())
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

void zeigeFortschritt()
{
    if (fortschrittsZeile.isEmpty())
        return;
    std::fputc('\r', stderr);
    std::fputs(fortschrittsZeile.constData(), stderr);
    std::fputs("\033[K", stderr);
    std::fflush(stderr);
}

// A whole line; a progress line on the terminal goes away for it and comes back below it.
void schreibe(FILE* ziel, const QString& text)
{
    std::lock_guard<std::mutex> sperre(ausgabeSperre);
    loescheFortschritt();
    std::fputs(text.toLocal8Bit().constData(), ziel);
    std::fputc('\n', ziel);
    std::fflush(ziel);
    zeigeFortschritt();
}

void setzeFortschritt(const QString& text)
{
    std::lock_guard<std::mutex> sperre(ausgabeSperre);
    fortschrittsZeile = text.toLocal8Bit();
    if (fortschrittsZeile.isEmpty())
        std::fputs("\r\033[K", stderr), std::fflush(stderr);
    else
        zeigeFortschritt();
}

// "2 h 05 min", "3 min 20 s", "45 s".
QString dauer(qint64 sekunden)
{
    if (sekunden >= 3600)
        return QStringLiteral("%1 h %2 min").arg(sekunden / 3600).arg((sekunden % 3600) / 60, 2, 10, QLatin1Char('0'));
    if (sekunden >= 60)
        return QStringLiteral("%1 min %2 s").arg(sekunden / 60).arg(sekunden % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 s").arg(sekunden);
}

// A command-line argument: its text, or (when the bytes are not UTF-8) the bytes as they can be shown.
struct Argument {
    QString text;
    bool lesbar = true;
};

// Bytes outside printable ASCII as \xHH, for a name that has no faithful text form.
QString alsAnzeige(const QByteArray& bytes)
{
    QString text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7f)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return text;
}

// Every argument byte-exact: a name whose bytes do not survive the way to text and back (a Latin-1 "é")
// is marked, so that it is refused by name and never stands for another file.
QList<Argument> leseArgumente(int argc, char** argv)
{
    QList<Argument> argumente;
    for (int i = 0; i < argc; ++i) {
        const QByteArray roh(argv[i]);
        const QString text = QFile::decodeName(roh);
        if (QFile::encodeName(text) == roh)
            argumente.append({text, true});
        else
            argumente.append({alsAnzeige(roh), false});
    }
    return argumente;
}

// The names in a list file ("-": standard input), one a line or NUL-separated, each byte-exact as the
// arguments are. A line's closing CR goes (a list written on Windows); empty lines are no names. Read as it
// comes, so that a name longer than any path the system takes (a list that is no list, /dev/zero) and a list
// longer than memory can hold end the run with a clear word instead of growing until the system stops it.
QList<Argument> leseListe(const QString& pfad, bool nul)
{
    const bool standard = pfad == QLatin1String("-");
    const QString anzeige = standard ? QStringLiteral("der Standardeingabe") : pfad;
    const int fd = standard ? STDIN_FILENO : ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw VorlanFehler(QStringLiteral("Die Liste %1 lässt sich nicht lesen: %2").arg(pfad, QString::fromLocal8Bit(std::strerror(errno))));
    struct Schliessen {
        int fd;
        bool eigen;
        ~Schliessen()
        {
            if (eigen)
                ::close(fd);
        }
    } schliessen{fd, !standard};
    // About 4 KiB of memory for each photo of a run (its plan, its report, its line): what fits in half the memory.
    const long seiten = ::sysconf(_SC_PHYS_PAGES), seite = ::sysconf(_SC_PAGESIZE);
    const qint64 hoechstens = seiten > 0 && seite > 0 ? std::max<qint64>(qint64(seiten) * seite / 2 / 4096, 1000) : 1000000;
    QList<Argument> namen;
    qint64 eintraege = 0;
    QByteArray roh;
    const char trenner = nul ? '\0' : '\n';
    const auto nimm = [&](QByteArray name) {
        if (++eintraege > hoechstens)
            throw VorlanFehler(QStringLiteral("In %1 stehen mehr als %2 Namen; so viele Fotos fasst ein Lauf auf diesem "
                                              "Rechner nicht. Bitte die Liste teilen oder --teil K/N verwenden.")
                                   .arg(anzeige)
                                   .arg(hoechstens));
        if (!nul && name.endsWith('\r'))
            name.chop(1);
        if (name.isEmpty())
            return;
        const QString text = QFile::decodeName(name);
        if (!nul && name.contains('\0'))
            namen.append({alsAnzeige(name), false});
        else if (QFile::encodeName(text) == name)
            namen.append({text, true});
        else
            namen.append({alsAnzeige(name), false});
    };
    char puffer[65536];
    for (;;) {
        const ssize_t gelesen = ::read(fd, puffer, sizeof puffer);
        if (gelesen < 0 && errno == EINTR)
            continue;
        if (gelesen < 0)
            throw VorlanFehler(QStringLiteral("Die Liste %1 lässt sich nicht ganz lesen: %2")
                                   .arg(anzeige, QString::fromLocal8Bit(std::strerror(errno))));
        if (gelesen == 0)
            break;
        qsizetype anfang = 0;
        for (qsizetype i = 0; i < gelesen; ++i) {
            if (puffer[i] != trenner)
                continue;
            roh.append(puffer + anfang, i - anfang);
            nimm(roh);
            roh.clear();
            anfang = i + 1;
        }
        roh.append(puffer + anfang, gelesen - anfang);
        if (roh.size() > PATH_MAX)
            throw VorlanFehler(QStringLiteral("In %1 steht ein Name von mehr als %2 Bytes, länger als jeder Pfad, den "
                                              "das System nimmt; ist es eine Liste von Fotonamen%3?")
                                   .arg(anzeige)
                                   .arg(PATH_MAX)
                                   .arg(nul ? QStringLiteral(" (mit -0: durch NUL getrennt)") : QString()));
    }
    nimm(roh);
    return namen;
}

const QString NichtUtf8 = QStringLiteral("abgelehnt: Der Name ist nicht in UTF-8 kodiert (hier mit \\x und den Bytes "
                                         "gezeigt) und kann nicht sicher weitergegeben werden. Bitte die Datei umbenennen.");

// Profile values given for this run only, as typed.
struct Profilvorgaben {
    QString objektiv, brennweite, sensor, projektion, stauchung, ausgabegroesse, seitenverhaeltnis;
    QString kreisprojektion, bildkreis, kreisBildwinkel, cropfaktor, sensorMm;
};

enum class Ausgabeart { Zeilen, Leise, Json };

struct Optionen {
    QString profil;
    bool profilGesetzt = false;
    // Two photos at a time where there are two cores: one photo's single-threaded steps (decoding, encoding,
    // ExifTool) run while the other's remap has both cores, within the memory of two remaps.
    int jobs = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    std::optional<double> horizontAnteil;
    bool ja = false;
    QString konfig;
    bool hilfe = false;
    bool version = false;
    Ausgabeart ausgabe = Ausgabeart::Zeilen;
    Profilvorgaben vorgaben;
    bool profilAusExif = false;
    QList<Argument> fotos;
    QString liste;          // --liste, "-" for standard input; empty: none
    bool listeNul = false;  // -0
    bool weiter = false;
    int teilK = 1, teilN = 1; // --teil K/N
    QString ausgabeordner;    // --ausgabe; empty: as the settings beside vorlan.ini say
    bool rekursiv = false;    // -r: a named folder with its subfolders
};

// Stands in for an argument whose bytes are not UTF-8 while the parser sees the arguments as text.
const QString Platzhalter = QStringLiteral("\u0001nicht-utf8-");

// Throws VorlanFehler with the German reason for a wrong call.
Optionen leseOptionen(const QList<Argument>& argumente)
{
    QStringList texte;
    bool nachTrenner = false;
    for (qsizetype i = 0; i < argumente.size(); ++i) {
        const Argument& a = argumente.at(i);
        if (i > 0 && !nachTrenner && !a.lesbar && a.text.startsWith(QLatin1Char('-')))
            throw VorlanFehler(QStringLiteral("Die Option %1 ist nicht in UTF-8 kodiert.").arg(a.text));
        if (i > 0 && a.text == QStringLiteral("--"))
            nachTrenner = true;
        texte.append(a.lesbar ? a.text : Platzhalter + QString::number(i));
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Every option of the table; each is taken by one of its names.
    QList<QCommandLineOption> alle;
    for (const Optionsangabe& angabe : Optionstabelle())
        if (angabe.imParser)
            alle.append(QCommandLineOption(angabe.namen, QString(), angabe.wert));
    auto option = [&alle](const char* name) {
        for (const QCommandLineOption& o : alle)
            if (o.names().contains(QLatin1String(name)))
                return o;
        throw VorlanFehler(QStringLiteral("Die Option --%1 fehlt in der Optionstabelle.").arg(QLatin1String(name)));
    };
    const QCommandLineOption hilfe = option("help");
    const QCommandLineOption version = option("version");
    const QCommandLineOption ja = option("yes");
    const QCommandLineOption leise = option("quiet");
    const QCommandLineOption json = option("json");
    const QCommandLineOption profil = option("profile");
    const QCommandLineOption konfig = option("config");
    const QCommandLineOption jobs = option("jobs");
    const QCommandLineOption horizont = option("horizon-row");
    const QCommandLineOption objektiv = option("objektiv");
    const QCommandLineOption brennweite = option("brennweite");
    const QCommandLineOption sensor = option("sensor");
    const QCommandLineOption projektion = option("projektion");
    const QCommandLineOption stauchung = option("stauchung");
    const QCommandLineOption groesse = option("ausgabegroesse");
    const QCommandLineOption verhaeltnis = option("seitenverhaeltnis");
    const QCommandLineOption kreisprojektion = option("kreisprojektion");
    const QCommandLineOption bildkreis = option("bildkreis");
    const QCommandLineOption kreisWinkel = option("bildwinkel-kreis");
    const QCommandLineOption cropfaktor = option("cropfaktor");
    const QCommandLineOption sensorMm = option("sensor-mm");
    const QCommandLineOption ausExif = option("profil-aus-exif");
    const QCommandLineOption liste = option("liste");
    const QCommandLineOption nul = option("0");
    const QCommandLineOption weiter = option("weiter");
    const QCommandLineOption teil = option("teil");
    const QCommandLineOption ausgabe = option("ausgabe");
    const QCommandLineOption rekursiv = option("rekursiv");
    parser.addOptions(alle);

    // A value option at the very end: the parser's own message would be English without Qt's translation.
    if (!nachTrenner && texte.size() > 1) {
        const QString letztes = texte.last();
        for (const QCommandLineOption& option : alle) {
            if (option.valueName().isEmpty())
                continue;
            for (const QString& name : option.names())
                if (letztes == (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name)
                    throw VorlanFehler(QStringLiteral("Die Option %1 braucht einen Wert.").arg(letztes));
        }
    }
    if (!parser.parse(texte)) {
        const QStringList unbekannt = parser.unknownOptionNames();
        if (!unbekannt.isEmpty()) {
            const QString& name = unbekannt.first();
            throw VorlanFehler(QStringLiteral("Unbekannte Option %1%2 (siehe --help).")
                                   .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
        }
        throw VorlanFehler(AufDeutsch(parser.errorText()) + QStringLiteral(" (siehe --help)"));
    }

    auto wert = [&parser](const QCommandLineOption& option) {
        const QStringList werte = parser.values(option);
        const QString name = QStringLiteral("--") + option.names().constLast();
        if (werte.size() > 1)
            throw VorlanFehler(QStringLiteral("Die Option %1 ist mehrfach angegeben.").arg(name));
        const QString text = werte.value(0);
        if (text.startsWith(Platzhalter))
            throw VorlanFehler(QStringLiteral("Der Wert der Option %1 ist nicht in UTF-8 kodiert.").arg(name));
        return text;
    };

    Optionen o;
    o.hilfe = parser.isSet(hilfe);
    o.version = parser.isSet(version);
    o.ja = parser.isSet(ja);
    if (parser.isSet(json))
        o.ausgabe = Ausgabeart::Json;
    else if (parser.isSet(leise))
        o.ausgabe = Ausgabeart::Leise;
    o.profilGesetzt = parser.isSet(profil);
    o.profil = wert(profil);
    o.konfig = wert(konfig);
    if (parser.isSet(jobs)) {
        const QString text = wert(jobs);
        bool ok = false;
        o.jobs = text.toInt(&ok);
        if (!ok || o.jobs < 1 || o.jobs > 256)
            throw VorlanFehler(QStringLiteral("--jobs erwartet eine Zahl von 1 bis 256, nicht „%1“.").arg(text));
    }
    if (parser.isSet(horizont)) {
        const QString text = wert(horizont);
        if (!Ini::istDezimal(text) || Ini::zuDezimal(text) < 0 || Ini::zuDezimal(text) > 1)
            throw VorlanFehler(
                QStringLiteral("--horizon-row erwartet einen Anteil von 0 (oben) bis 1 (unten), nicht „%1“.").arg(text));
        o.horizontAnteil = Ini::zuDezimal(text);
    }
    o.vorgaben = {wert(objektiv),        wert(brennweite), wert(sensor),      wert(projektion),
                  wert(stauchung),       wert(groesse),    wert(verhaeltnis), wert(kreisprojektion),
                  wert(bildkreis),       wert(kreisWinkel), wert(cropfaktor), wert(sensorMm)};
    o.profilAusExif = parser.isSet(ausExif);
    o.liste = wert(liste);
    if (parser.isSet(liste) && o.liste.isEmpty())
        throw VorlanFehler(QStringLiteral("--liste braucht einen Dateinamen oder - für die Standardeingabe."));
    o.listeNul = parser.isSet(nul);
    if (o.listeNul && !parser.isSet(liste))
        throw VorlanFehler(QStringLiteral("-0 gilt für die Namen in einer Liste; bitte --liste DATEI angeben."));
    o.weiter = parser.isSet(weiter);
    o.ausgabeordner = wert(ausgabe);
    if (parser.isSet(ausgabe) && o.ausgabeordner.trimmed().isEmpty())
        throw VorlanFehler(QStringLiteral("--ausgabe braucht einen Ordner."));
    o.rekursiv = parser.isSet(rekursiv);
    if (parser.isSet(teil)) {
        const QString text = wert(teil);
        static const QRegularExpression muster(QStringLiteral("^\\s*([0-9]{1,9})\\s*/\\s*([0-9]{1,9})\\s*$"));
        const QRegularExpressionMatch m = muster.match(text);
        o.teilK = m.hasMatch() ? m.captured(1).toInt() : 0;
        o.teilN = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (o.teilN < 1 || o.teilK < 1 || o.teilK > o.teilN)
            throw VorlanFehler(QStringLiteral("--teil erwartet K/N mit 1 ≤ K ≤ N (etwa 2/8: jedes achte Foto ab dem "
                                              "zweiten), nicht „%1“.")
                                   .arg(text));
    }
    for (const QString& foto : parser.positionalArguments()) {
        if (foto.startsWith(Platzhalter))
            o.fotos.append(argumente.at(foto.mid(Platzhalter.size()).toInt()));
        else
            o.fotos.append({foto, true});
    }
    return o;
}

// "1,5", "1.5", "3:2" or a whole "1" or "2" as a ratio from 0,5 to 2; a whole number from 50 to 200 as percent
// (the ratios 1 and 2 lie below that range, so no number means both).
std::optional<int> seitenverhaeltnisInProzent(const QString& text)
{
    const Wertebereich& bereich = BereichFuer(Wertart::Seitenverhaeltnis);
    const QString t = text.trimmed();
    double verhaeltnis = 0;
    const qsizetype doppelpunkt = t.indexOf(QLatin1Char(':'));
    if (doppelpunkt > 0) {
        const QString a = t.left(doppelpunkt), b = t.mid(doppelpunkt + 1);
        if (!Ini::istDezimal(a) || !Ini::istDezimal(b) || !(Ini::zuDezimal(b) > 0))
            return std::nullopt;
        verhaeltnis = Ini::zuDezimal(a) / Ini::zuDezimal(b);
    } else {
        if (!Ini::istDezimal(t))
            return std::nullopt;
        verhaeltnis = Ini::zuDezimal(t);
        if (!t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('.')) && bereich.enthaelt(verhaeltnis))
            return static_cast<int>(verhaeltnis);
    }
    const double prozent = std::round(verhaeltnis * 100);
    if (!bereich.enthaelt(prozent))
        return std::nullopt;
    return static_cast<int>(prozent);
}

// The profile with this run's values; each value is checked by the one table of ranges, as the window and the
// file beside the settings check it. Throws VorlanFehler naming the option, the value and what is allowed.
Profil mitVorgaben(Profil profil, const Profilvorgaben& v)
{
    auto falsch = [](const QString& option, const QString& text, const QString& erlaubt) {
        return VorlanFehler(QStringLiteral("Ungültiger Wert „%1“ für --%2; erlaubt: %3.").arg(text, option, erlaubt));
    };
    // A number of the table's range, as typed (decimal comma or point).
    auto zahl = [&falsch](const QString& option, const QString& text, const Wertebereich& bereich,
                          const QString& beispiel = QString()) {
        const QString t = text.trimmed();
        if (!Ini::istDezimal(t) || !bereich.enthaelt(Ini::zuDezimal(t)))
            throw falsch(option, text, bereich.alsText() + beispiel);
        return Ini::zuDezimal(t);
    };
    if (!v.objektiv.isNull()) {
        const auto wert = objektivAusName(v.objektiv);
        if (!wert)
            throw falsch(QStringLiteral("objektiv"), v.objektiv, objektivKurznamen().join(QStringLiteral(", ")));
        profil.objektiv = *wert;
    }
    if (!v.brennweite.isNull())
        profil.brennweite = zahl(QStringLiteral("brennweite"), v.brennweite, BereichFuer(Wertart::Brennweite),
                                 QStringLiteral(", etwa 8 oder 7,5"));
    if (!v.sensor.isNull()) {
        const auto wert = sensorAusName(v.sensor);
        if (!wert)
            throw falsch(QStringLiteral("sensor"), v.sensor,
                         QStringLiteral("0 bis 3, ") + sensorKurznamen().join(QStringLiteral(", ")));
        profil.sensor = *wert;
    }
    if (!v.projektion.isNull()) {
        const auto wert = projektionAusName(v.projektion);
        if (!wert)
            throw falsch(QStringLiteral("projektion"), v.projektion, projektionKurznamen().join(QStringLiteral(", ")));
        profil.projektion = *wert;
    }
    if (!v.stauchung.isNull())
        profil.stauchung = static_cast<int>(
            zahl(QStringLiteral("stauchung"), v.stauchung, BereichFuer(Wertart::Stauchung), QStringLiteral(", ganzzahlig")));
    if (!v.ausgabegroesse.isNull()) {
        const auto wert = groessenmodusAusName(v.ausgabegroesse);
        if (!wert)
            throw falsch(QStringLiteral("ausgabegroesse"), v.ausgabegroesse,
                         groessenmodusKurznamen().join(QStringLiteral(", ")));
        profil.groessenmodus = *wert;
    }
    if (!v.seitenverhaeltnis.isNull()) {
        const auto prozent = seitenverhaeltnisInProzent(v.seitenverhaeltnis);
        const Wertebereich& bereich = BereichFuer(Wertart::Seitenverhaeltnis);
        if (!prozent)
            throw falsch(QStringLiteral("seitenverhaeltnis"), v.seitenverhaeltnis,
                         QStringLiteral("%1 bis %2 (etwa 1,5 oder 3:2) oder %3")
                             .arg(KurzeZahl(bereich.von / 100), KurzeZahl(bereich.bis / 100), bereich.alsText()));
        // A ratio alone means the size mode it belongs to.
        if (v.ausgabegroesse.isNull())
            profil.groessenmodus = Groessenmodus::Benutzerdefiniert;
        else if (profil.groessenmodus != Groessenmodus::Benutzerdefiniert)
            throw VorlanFehler(QStringLiteral("--seitenverhaeltnis gilt nur für die Ausgabegröße „%1“, nicht für „%2“.")
                                   .arg(alsText(Groessenmodus::Benutzerdefiniert), alsText(profil.groessenmodus)));
        profil.seitenverhaeltnis = *prozent;
    }
    if (!v.kreisprojektion.isNull()) {
        const auto wert = kreisprojektionAusName(v.kreisprojektion);
        if (!wert)
            throw falsch(QStringLiteral("kreisprojektion"), v.kreisprojektion,
                         kreisprojektionKurznamen().join(QStringLiteral(", ")));
        profil.kreisprojektion = *wert;
    }
    // The field of view the projection can draw, whichever of the two this run names.
    const Wertebereich winkel = KreisBildwinkelBereichFuer(profil.kreisprojektion);
    const QString mitProjektion = QStringLiteral(" mit der Projektion „%1“").arg(kreisprojektionName(profil.kreisprojektion));
    if (!v.kreisBildwinkel.isNull()) {
        const QString t = v.kreisBildwinkel.trimmed().remove(QStringLiteral("°"));
        if (!Ini::istDezimal(t) || !winkel.enthaelt(Ini::zuDezimal(t)))
            throw falsch(QStringLiteral("bildwinkel-kreis"), v.kreisBildwinkel, winkel.alsText() + mitProjektion);
        profil.kreisBildwinkel = Ini::zuDezimal(t);
    } else if (!v.kreisprojektion.isNull() && !winkel.enthaelt(profil.kreisBildwinkel)) {
        throw VorlanFehler(QStringLiteral("Der Bildwinkel %1° des Bildkreises im Profil „%2“ ist%3 nicht möglich; "
                                          "erlaubt: %4. Bitte --bildwinkel-kreis angeben.")
                               .arg(KurzeZahl(profil.kreisBildwinkel), profil.name, mitProjektion, winkel.alsText()));
    }
    if (!v.bildkreis.isNull()) {
        const QString t = v.bildkreis.trimmed().toLower();
        if (t == QLatin1String("auto")) {
            profil.kreise.clear();
        } else {
            // X,Y,R with points as decimal separators (the comma separates the three numbers)
            const QStringList teile = t.split(QLatin1Char(','));
            bool ok = teile.size() == 3;
            double werte[3] = {};
            for (int i = 0; ok && i < 3; ++i)
                werte[i] = teile.at(i).trimmed().toDouble(&ok);
            if (!ok)
                throw falsch(QStringLiteral("bildkreis"), v.bildkreis,
                             QStringLiteral("auto oder X,Y,R in Pixeln des Fotos (etwa 1130.5,850,640)"));
            // For every photo of the run, whatever its size: the size 0 x 0 stands for any. What depends on the
            // photo's size is checked on each photo.
            const Bildkreis kreis{werte[0], werte[1], werte[2]};
            if (const QString grund = BildkreisFehlerFuer(kreis, 0, 0); !grund.isEmpty())
                throw VorlanFehler(QStringLiteral("Ungültiger Wert „%1“ für --bildkreis: %2.").arg(v.bildkreis, grund));
            profil.kreise = {Kreisvorgabe{0, 0, kreis}};
        }
    }
    if (!v.cropfaktor.isNull() && !v.sensorMm.isNull())
        throw VorlanFehler(QStringLiteral("--cropfaktor und --sensor-mm beschreiben beide den Sensor; bitte nur eine angeben."));
    if (!v.cropfaktor.isNull()) {
        if (v.cropfaktor.trimmed().toLower() == QLatin1String("foto"))
            profil.sensorangabe = {Sensorquelle::AusFoto, 0, 0, 0};
        else
            profil.sensorangabe = {Sensorquelle::Cropfaktor,
                                   zahl(QStringLiteral("cropfaktor"), v.cropfaktor, BereichFuer(Wertart::Cropfaktor),
                                        QStringLiteral(", etwa 1,5 oder 5,6, oder „foto“ (aus den Exif-Daten)")),
                                   0, 0};
    }
    if (!v.sensorMm.isNull()) {
        static const QRegularExpression muster(QStringLiteral("^\\s*([0-9]+(?:[.,][0-9]+)?)\\s*[x×*]\\s*([0-9]+(?:[.,][0-9]+)?)\\s*(?:mm)?\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = muster.match(v.sensorMm);
        const Wertebereich& seite = BereichFuer(Wertart::SensorMm);
        const double b = m.hasMatch() ? Ini::zuDezimal(m.captured(1)) : 0;
        const double h = m.hasMatch() ? Ini::zuDezimal(m.captured(2)) : 0;
        if (!seite.enthaelt(b) || !seite.enthaelt(h))
            throw falsch(QStringLiteral("sensor-mm"), v.sensorMm,
                         QStringLiteral("Breite×Höhe, jede Seite %1, etwa 6,17×4,55").arg(seite.alsText()));
        profil.sensorangabe = {Sensorquelle::Seiten, 0, b, h};
    }
    return profil;
}

// The reports of all jobs' photos: only what a photo's line needs (the values it was corrected with, by
// photo; the messages are Stapel's notes) and the answers for the horizon. Called from every job's thread.
class ZeilenMelder : public StapelMelder {
public:
    explicit ZeilenMelder(std::optional<double> anteil) : m_anteil(anteil) {}

    void titel(const QString&) override {}
    void fortschritt(int, int) override {}
    void meldung(const QString&) override {}
    bool frage(const QString&, const QString&) override { return false; }
    std::optional<int> horizontScheitel(const QImage& bild, const QString&) override
    {
        if (!m_anteil)
            return std::nullopt;
        return ScheitelAusAnteil(*m_anteil, bild.height());
    }
    std::optional<double> horizontAnteil() const override { return m_anteil; }
    void korrekturwerte(const QString& eingabe, const Korrekturwerte& w) override
    {
        const std::lock_guard<std::mutex> halten(m_sperre);
        m_werte.insert(eingabe, w);
    }
    // The photo's values, taken out (each photo is done once).
    std::optional<Korrekturwerte> nimmWerte(const QString& eingabe)
    {
        const std::lock_guard<std::mutex> halten(m_sperre);
        const auto it = m_werte.constFind(eingabe);
        if (it == m_werte.constEnd())
            return std::nullopt;
        const Korrekturwerte w = *it;
        m_werte.erase(it);
        return w;
    }

private:
    std::optional<double> m_anteil;
    std::mutex m_sperre;
    QHash<QString, Korrekturwerte> m_werte;
};

// A notice on stderr, which --quiet keeps off the terminal (stdout stays for the results).
void melde(const Optionen& o, const QString& text)
{
    if (o.ausgabe != Ausgabeart::Leise)
        schreibe(stderr, text);
}

// The result of one photo: a line on the terminal, a JSON object per line for pipelines, or with --quiet
// only what went wrong (on stderr).
// The values a photo was corrected with, for its JSON object.
QJsonObject alsJson(const Korrekturwerte& w)
{
    static const QStringList objektive = objektivKurznamen();
    QJsonObject o;
    o.insert(QStringLiteral("objektiv"), objektive.value(static_cast<int>(w.objektiv)));
    if (w.objektiv == Objektivtyp::Zirkulaer) {
        o.insert(QStringLiteral("kreisprojektion"), kreisprojektionName(w.kreisprojektion));
        o.insert(QStringLiteral("bildwinkelKreis"), w.kreisBildwinkel);
    }
    if (!w.kreis) {
        o.insert(QStringLiteral("brennweite"), w.brennweite);
        o.insert(QStringLiteral("sensor"), w.sensor);
    } else {
        o.insert(QStringLiteral("bildkreis"), QJsonObject{{QStringLiteral("x"), w.kreis->mitteX},
                                                          {QStringLiteral("y"), w.kreis->mitteY},
                                                          {QStringLiteral("r"), w.kreis->radius},
                                                          {QStringLiteral("herkunft"), w.kreisHerkunft}});
    }
    return o;
}

void schreibeErgebnis(Ausgabeart art, int k, int n, const QString& foto, const QString& ausgabe, Laufstatus status,
                      const QString& meldung, const std::optional<Korrekturwerte>& werte = {},
                      const QJsonObject& exif = {})
{
    switch (art) {
    case Ausgabeart::Json: {
        static const char* const namen[] = {"entfischt", "übersprungen", "abgelehnt", "fehlgeschlagen"};
        QJsonObject zeile;
        zeile.insert(QStringLiteral("foto"), foto);
        zeile.insert(QStringLiteral("ausgabe"), ausgabe.isEmpty() ? QJsonValue() : QJsonValue(ausgabe));
        zeile.insert(QStringLiteral("status"), QString::fromUtf8(namen[static_cast<int>(status)]));
        zeile.insert(QStringLiteral("meldung"), meldung);
        if (werte) {
            QJsonObject w = alsJson(*werte);
            if (!exif.isEmpty())
                w.insert(QStringLiteral("ausExif"), exif);
            zeile.insert(QStringLiteral("profilwerte"), w);
        }
        schreibe(stdout, QString::fromUtf8(QJsonDocument(zeile).toJson(QJsonDocument::Compact)));
        break;
    }
    case Ausgabeart::Leise:
        if (status != Laufstatus::Entfischt && status != Laufstatus::Uebersprungen)
            schreibe(stderr, QStringLiteral("%1: %2").arg(foto, meldung));
        break;
    case Ausgabeart::Zeilen:
        if (status == Laufstatus::Uebersprungen && meldung.isEmpty())
            schreibe(stdout, QStringLiteral("[%1/%2] %3 -> %4 (schon fertig, übersprungen)").arg(k).arg(n).arg(foto, ausgabe));
        else if (status == Laufstatus::Uebersprungen)
            schreibe(stdout, QStringLiteral("[%1/%2] %3: %4").arg(k).arg(n).arg(foto, meldung));
        else if (status == Laufstatus::Entfischt)
            schreibe(stdout, QStringLiteral("[%1/%2] %3 -> %4%5")
                                 .arg(k)
                                 .arg(n)
                                 .arg(foto, ausgabe, meldung.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(meldung)));
        else
            schreibe(stdout, QStringLiteral("[%1/%2] %3: %4").arg(k).arg(n).arg(foto, meldung));
        break;
    }
}


QStringList profilNamen(const IniDaten& daten)
{
    QStringList namen;
    for (const QString& name : ProfilNamen(daten))
        namen.append(QStringLiteral("„%1“").arg(name));
    return namen;
}

int lauf(const Optionen& o)
{
    // Settings: read only, created with the defaults when there are none yet. A vorlan.ini beside the
    // program that was not yet moved still counts.
    // The settings are the desktop program's: ~/.config/vorlan/, whatever this program is called.
    Verzeichnisvorgaben vorgaben = StandardVerzeichnisse();
    // (By the text: the folder need not exist yet.)
    vorgaben.konfigVerzeichnis =
        QDir::cleanPath(vorgaben.konfigVerzeichnis + QStringLiteral("/../vorlan")) + QLatin1Char('/');
    QString iniPfad;
    if (!o.konfig.isEmpty()) {
        // Named on purpose: missing settings are an error here, not a first start.
        iniPfad = QFileInfo(o.konfig).isDir() ? QDir(o.konfig).filePath(QStringLiteral("vorlan.ini")) : o.konfig;
        if (!QFileInfo::exists(iniPfad)) {
            schreibe(stderr, QStringLiteral("Die Einstellungsdatei %1 gibt es nicht.").arg(iniPfad));
            return 2;
        }
    } else {
        iniPfad = vorgaben.konfigVerzeichnis + QStringLiteral("vorlan.ini");
        const QString beiProgramm = vorgaben.programmVerzeichnis + QStringLiteral("vorlan.ini");
        if (!QFileInfo::exists(iniPfad) && QFileInfo::exists(beiProgramm))
            iniPfad = beiProgramm;
    }
    // Unusable settings end the run: going on with another profile would be a wrong result.
    GeladeneEinstellungen geladen = LadeEinstellungen(iniPfad, Unbrauchbar::Abbrechen);
    IniDaten daten = geladen.daten;
    if (!geladen.ausDatei) {
        // As the window's first start does: the defaults, with the built-in remapper and exiftool from PATH.
        try {
            if (!QDir().mkpath(QFileInfo(iniPfad).absolutePath()))
                throw VorlanFehler(QStringLiteral("Das Verzeichnis %1 lässt sich nicht anlegen.")
                                       .arg(QFileInfo(iniPfad).absolutePath()));
            daten.speichereInDatei(iniPfad);
            melde(o, QStringLiteral("Keine Einstellungen gefunden: %1 wurde mit den Standardwerten angelegt "
                                    "(nona: %2, ExifTool: %3).")
                         .arg(iniPfad, alsText(leseProfil(daten).remapper),
                              alsExifToolText(leseProfil(daten).exiftool).isEmpty() ? QStringLiteral("bei jedem Lauf im Suchpfad")
                                                                                    : alsExifToolText(leseProfil(daten).exiftool)));
        } catch (const VorlanFehler& fehler) {
            schreibe(stderr, QStringLiteral("Warnung: Die Standardeinstellungen ließen sich nicht speichern (%1); "
                                            "dieser Lauf verwendet sie trotzdem.")
                                 .arg(fehler.text()));
        }
    }

    // Two profiles of one name share their values beside the lines, and a name cannot choose one of them.
    const QStringList doppelt = DoppelteProfilnamen(daten);
    if (o.profilGesetzt) {
        const int nummer = static_cast<int>(ProfilNamen(daten).indexOf(o.profil));
        if (nummer < 0) {
            schreibe(stderr, QStringLiteral("Das Profil „%1“ gibt es nicht. Vorhanden: %2.")
                                 .arg(o.profil, profilNamen(daten).join(QStringLiteral(", "))));
            return 2;
        }
        if (doppelt.contains(o.profil)) {
            schreibe(stderr, DoppelterProfilnameText(daten, o.profil, iniPfad) +
                                 QStringLiteral("; --profile kann sie nicht unterscheiden. Bitte eines im Fenster "
                                                "umbenennen."));
            return 2;
        }
        WaehleProfil(daten, nummer);
    }
    for (const QString& name : doppelt)
        schreibe(stderr, QStringLiteral("Warnung: ") + DoppelterProfilnameText(daten, name, iniPfad) +
                             QStringLiteral(": sie teilen sich ihre Werte in vorlan-profile.json. Bitte eines im "
                                            "Fenster umbenennen."));
    if (!AktivesProfilVollstaendig(daten)) {
        schreibe(stderr, QStringLiteral("Das aktive Profil fehlt in %1.").arg(iniPfad));
        return 2;
    }
    // The profile's values beyond the settings lines, from the file beside them.
    Profilzusaetze zusaetze;
    try {
        zusaetze = LeseProfilzusaetze(ProfilzusatzPfad(iniPfad));
        PruefeProfilzusatz(zusaetze, profilText(daten, Profilfeld::Name));
    } catch (const VorlanFehler& fehler) {
        schreibe(stderr, fehler.text());
        return 2;
    }
    Profil basis = leseProfil(daten);
    WendeAn(zusaetze, basis);
    // This run's profile values go into the copy in memory only; the guard is the window's.
    const Profil fuerDenLauf = mitVorgaben(basis, o.vorgaben);
    schreibeProfil(daten, fuerDenLauf);
    // Read back, so the run has the values exactly as stored (a focal length in its settings form).
    Profil profil = leseProfil(daten);
    Profilzusaetze lauf;
    Uebernimm(lauf, fuerDenLauf);
    WendeAn(lauf, profil);
    // A focal length too short for the sensor is a wrong profile value: refused before the first photo, by the
    // window's rule. A sensor known only on each photo (a crop factor, the Exif) is checked there. A circular
    // fisheye's focal length stands in for a photo whose circle is not found, so it counts unless the run names
    // the circle for every photo.
    if (const std::optional<Brennweitengrenze> grenze = BrennweiteZuKurz(profil, profil.kreisFuer(0, 0).has_value()))
        throw VorlanFehler(BrennweiteZuKurzText(profil.brennweite, profil.objektiv, SensorBeschreibung(profil), *grenze,
                                                o.vorgaben.brennweite.isNull()
                                                    ? QStringLiteral(" (Profil „%1“)").arg(profil.name)
                                                    : QString()));
    Einstellungen einstellungen = leseEinstellungen(daten);
    try {
        einstellungen.ausgabe = LeseAusgabevorgabe(AusgabevorgabePfad(iniPfad));
    } catch (const VorlanFehler& fehler) {
        schreibe(stderr, fehler.text());
        return 2;
    }
    if (!o.ausgabeordner.isEmpty())
        einstellungen.ausgabe.ordner = o.ausgabeordner;
    if (!einstellungen.ausgabe.ordner.isEmpty()) {
        einstellungen.ausgabe.ordner = QFileInfo(einstellungen.ausgabe.ordner).absoluteFilePath();
        const QFileInfo ordner(einstellungen.ausgabe.ordner);
        if ((ordner.exists() && !ordner.isDir()) || !QDir().mkpath(einstellungen.ausgabe.ordner)) {
            schreibe(stderr, QStringLiteral("Der Ausgabeordner %1 lässt sich nicht anlegen.").arg(einstellungen.ausgabe.ordner));
            return 2;
        }
    }

    // Photos: JPEG and TIFF names and the photos of named folders, from the command line and then from the list.
    QList<Argument> genannt = o.fotos;
    if (!o.liste.isEmpty())
        genannt += leseListe(o.liste, o.listeNul);
    QList<Argument> fotos;
    for (const Argument& arg : std::as_const(genannt)) {
        if (!arg.lesbar) {
            fotos.append(arg);
            continue;
        }
        const Fotoliste gefunden = SammleFotos({arg.text}, o.rekursiv);
        for (const QString& foto : gefunden.fotos)
            fotos.append({foto, true});
        for (const QString& anderes : gefunden.andere)
            schreibe(stderr, QStringLiteral("Übergangen (kein JPEG- oder TIFF-Name): %1").arg(anderes));
        for (const QString& ordner : gefunden.leer)
            melde(o, QStringLiteral("Im Ordner %1 liegt kein JPEG- oder TIFF-Foto%2.")
                         .arg(ordner, o.rekursiv ? QString() : QStringLiteral(" (Unterordner mit -r)")));
    }
    genannt.clear();
    if (fotos.isEmpty()) {
        schreibe(stderr, QStringLiteral("Keine Fotos angegeben (siehe --help)."));
        return 2;
    }

    if (!RemapperVorhanden(profil.remapper)) {
        schreibe(stderr, StapelTexte::NonaFehlt + QStringLiteral(" (Pfad im Profil: %1)").arg(alsText(profil.remapper)));
        return 1;
    }
    const bool ueberschreiben = UeberschreibtOriginal(einstellungen);
    if (ueberschreiben && !o.ja) {
        schreibe(stderr, QStringLiteral("Als Ausgabename ist „Originaldatei überschreiben“ eingestellt. Ohne --yes "
                                        "wird kein Original überschrieben; nichts wurde verändert."));
        return 1;
    }
    const bool horizont = profil.projektion == Projektion::HorizontBegradigen;
    if (o.horizontAnteil && !horizont)
        schreibe(stderr, QStringLiteral("Warnung: --horizon-row gilt nur für „%1“; das Profil „%2“ projiziert „%3“, "
                                        "der Wert bleibt unbenutzt.")
                             .arg(alsText(Projektion::HorizontBegradigen), profil.name, alsText(profil.projektion)));

    // The plan of the whole list, then this run's share of it: every share reserves the same names, so
    // shares on several machines give exactly the outputs of one run.
    QList<Laufeintrag> eintraege;
    eintraege.reserve(fotos.size());
    for (const Argument& arg : std::as_const(fotos)) {
        Laufeintrag e;
        e.eingabe = arg.text;
        e.abgelehnt = arg.lesbar ? QString() : NichtUtf8;
        eintraege.append(e);
    }
    fotos.clear();
    // What the results depend on beyond the profile: each photo's own values from its Exif, a given horizon row.
    QString zusatz;
    if (o.profilAusExif)
        zusatz += QStringLiteral("profil-aus-exif;");
    if (o.horizontAnteil && horizont)
        zusatz += QStringLiteral("horizont=%1;").arg(*o.horizontAnteil, 0, 'g', 17);
    Laufplan plan = PlaneLauf(eintraege, einstellungen, profil.name,
                              {Einstellungsabdruck(profil, einstellungen, zusatz), o.weiter});
    eintraege.clear();
    for (const QString& doppelt : std::as_const(plan.doppelt))
        melde(o, QStringLiteral("Doppelt angegeben, wird einmal entfischt: %1").arg(doppelt));
    if (o.teilN > 1)
        plan = plan.teil(o.teilK, o.teilN);
    for (Laufeintrag& foto : plan.fotos)
        if (Laufplan::offen(foto) && horizont && !o.horizontAnteil)
            foto.abgelehnt = QStringLiteral("abgelehnt: „Horizont begradigen“ braucht den Scheitelpunkt des Horizonts; "
                                            "bitte --horizon-row ANTEIL angeben (0 oben, 1 unten).");

    // Profiles from each photo's Exif: one ExifTool run for the whole list, lensfun's database loaded here, before
    // any job's thread formats numbers (loading it switches the process's number format for a moment).
    QHash<QString, QJsonObject> ausExif; // what a photo's Exif named, for --json
    if (o.profilAusExif || profil.sensorangabe.quelle == Sensorquelle::AusFoto) {
        QStringList namen;
        for (const Laufeintrag& foto : std::as_const(plan.fotos))
            if (Laufplan::offen(foto))
                namen.append(foto.eingabe);
        QList<FotoExifAntwort> antworten;
        try {
            QProzessLaeufer laeufer;
            if (!namen.isEmpty())
                antworten = LiesFotoExif(profil.exiftool, laeufer, namen);
        } catch (const VorlanFehler& fehler) {
            schreibe(stderr, fehler.text());
            return 1;
        }
        const Linsendatenbank& datenbank = Linsendatenbank::system();
        if (!datenbank.geladen())
            melde(o, datenbank.meldung());
        qsizetype k = 0;
        for (Laufeintrag& foto : plan.fotos) {
            if (!Laufplan::offen(foto))
                continue;
            const FotoExifAntwort& antwort = antworten.at(k++);
            if (!antwort.meldung.isEmpty()) {
                foto.abgelehnt = antwort.meldung;
                continue;
            }
            const Datenbankantwort gefunden = datenbank.nachschlagen(antwort.exif);
            Profil eigen = profil;
            if (o.profilAusExif) {
                if (const std::optional<Profilvorschlag> v = SchlageProfilVor(antwort.exif, gefunden)) {
                    WendeVorschlagAn(*v, eigen);
                    ausExif.insert(foto.eingabe, QJsonObject{{QStringLiteral("kamera"), v->kamera},
                                                             {QStringLiteral("objektiv"), v->objektiv}});
                }
            }
            if (eigen.sensorangabe.quelle == Sensorquelle::AusFoto) {
                const std::optional<Cropfaktor> crop = CropfaktorVon(antwort.exif, gefunden.kamera);
                if (!crop) {
                    foto.abgelehnt = QStringLiteral("abgelehnt: Die Exif-Daten von %1 nennen keinen Sensor (weder die "
                                                    "Kamera noch die Kleinbild-Brennweite); bitte --cropfaktor oder "
                                                    "--sensor angeben.")
                                         .arg(foto.eingabe);
                    continue;
                }
                eigen.sensorangabe.cropfaktor = crop->wert;
            }
            foto.profil = eigen;
        }
    }

    std::unique_ptr<PrivaterOrdner> arbeit;
    try {
        if (vorgaben.tempBasis.isEmpty() || !QDir().mkpath(vorgaben.tempBasis))
            throw VorlanFehler(QString());
        arbeit = std::make_unique<PrivaterOrdner>(vorgaben.tempBasis, QStringLiteral("vorlan-batch-"));
        // What a killed window left there goes too (its own start does the same for this program's folders).
        RaeumeVerwaisteAuf(vorgaben.tempBasis, QStringLiteral("vorlan-"));
    } catch (const VorlanFehler&) {
        schreibe(stderr, QStringLiteral("Schwerwiegender Fehler: Kann Temp-Verzeichnis %1 nicht erstellen!")
                             .arg(vorgaben.tempBasis));
        return 2;
    }

    const int n = static_cast<int>(plan.fotos.size());
    ZeilenMelder melder(o.horizontAnteil);

    // Each job's tools, made on its thread: its own work directory (fixed work-file names), runner and Stapel.
    struct Werkzeug : Stapellauf::Auftrag {
        Arbeitsumgebung umgebung;
        QProzessLaeufer laeufer;
        std::unique_ptr<Stapel> eigener;
        Stapel& stapel() override { return *eigener; }
    };
    const QString konfigOrdner = QFileInfo(iniPfad).absolutePath() + QLatin1Char('/');
    Stapellauf stapellauf(profil, o.jobs, [&](int nummer) -> std::unique_ptr<Stapellauf::Auftrag> {
        try {
            auto w = std::make_unique<Werkzeug>();
            w->umgebung.konfigVerzeichnis = konfigOrdner;
            w->umgebung.tempVerzeichnis = arbeit->ort() + QStringLiteral("job%1/").arg(nummer);
            w->umgebung.programmVerzeichnis = vorgaben.programmVerzeichnis;
            QDir().mkpath(w->umgebung.tempVerzeichnis);
            w->eigener = std::make_unique<Stapel>(profil, einstellungen, w->umgebung, w->laeufer, melder);
            return w;
        } catch (...) {
            schreibe(stderr, QStringLiteral("Fehler: Auftrag %1 kann nicht beginnen: %2")
                                 .arg(nummer)
                                 .arg(FehlerText(std::current_exception())));
            return nullptr;
        }
    });

    // Photos per second and the time left, on a terminal only; photos skipped as done take no time and
    // do not count for the rate.
    const bool fortschrittZeigen = o.ausgabe != Ausgabeart::Leise && ::isatty(STDERR_FILENO);
    QElapsedTimer uhr;
    uhr.start();
    int gerechnet = 0;
    int gelungen = 0;
    stapellauf.setzeBeobachter([&](const Stapellauf::Rueckmeldung& r) {
        const Fotoergebnis& e = r.ergebnis;
        const bool fertig = r.status == Laufstatus::Entfischt || r.status == Laufstatus::Uebersprungen;
        gelungen += fertig;
        // Notes on a finished photo (only the first page of a TIFF was remapped) stay on its line.
        const bool notizen = r.status == Laufstatus::Entfischt || (r.status == Laufstatus::Abgelehnt && !e.meldungen.isEmpty());
        QString meldung = (notizen ? e.meldungen.join(QLatin1Char(' ')) : e.fehler).simplified();
        if (r.status == Laufstatus::Uebersprungen)
            meldung = e.meldungen.isEmpty() ? QString() : e.meldungen.constLast();
        schreibeErgebnis(o.ausgabe, r.erledigt, r.n, e.eingabe, fertig ? e.ausgabe : QString(), r.status, meldung,
                         melder.nimmWerte(e.eingabe), ausExif.value(e.eingabe));
        if (!fortschrittZeigen)
            return;
        if (r.status != Laufstatus::Uebersprungen)
            ++gerechnet;
        const double sekunden = uhr.elapsed() / 1000.0;
        const double rate = sekunden > 0 ? gerechnet / sekunden : 0;
        QString zeile = QStringLiteral("%1 von %2 Fotos").arg(r.erledigt).arg(r.n);
        if (gerechnet > 0 && rate > 0) {
            zeile += QStringLiteral(", %1 Fotos/s").arg(QLocale(QLocale::German).toString(rate, 'f', rate < 10 ? 2 : 1));
            if (r.erledigt < r.n)
                zeile += QStringLiteral(", noch etwa %1").arg(dauer(std::llround((r.n - r.erledigt) / rate)));
        }
        setzeFortschritt(zeile);
    });

    stapellauf.setzeBeiWenigerAuftraegen([](int gewuenscht, int gestartet) {
        schreibe(stderr, QStringLiteral("Warnung: Von %1 Aufträgen laufen nur %2 gleichzeitig, weil das System keinen "
                                        "weiteren Thread startet (zu wenig Speicher oder zu viele Threads). Alle Fotos "
                                        "werden trotzdem bearbeitet.")
                             .arg(gewuenscht)
                             .arg(gestartet));
    });
    laufGlobal = &stapellauf;
    // However the run ends (a refusal before the first photo throws), the handler must not keep its address.
    struct Abmelden {
        ~Abmelden() { laufGlobal = nullptr; }
    } abmelden;
    std::signal(SIGINT, beiSignal);
    std::signal(SIGTERM, beiSignal);
    std::signal(SIGHUP, beiSignal);
    if (fortschrittZeigen)
        setzeFortschritt(QStringLiteral("0 von %1 Fotos").arg(n));
    const Laufbericht bericht = stapellauf.lauf(plan);
    if (fortschrittZeigen)
        setzeFortschritt(QString());
    laufGlobal = nullptr;

    int uebersprungen = 0;
    for (const Fotoergebnis& e : bericht.ergebnisse)
        uebersprungen += e.uebersprungen;
    const int fehlend = n - gelungen;
    const QString summe = QStringLiteral("%1: %2 von %3 Fotos entfischt%4%5.")
                              .arg(unterbrochen ? QStringLiteral("Abgebrochen") : QStringLiteral("Fertig"))
                              .arg(gelungen - uebersprungen)
                              .arg(n)
                              .arg(uebersprungen > 0 ? QStringLiteral(", %1 übersprungen").arg(uebersprungen) : QString())
                              .arg(fehlend > 0 && !unterbrochen ? QStringLiteral(", %1 abgelehnt oder misslungen").arg(fehlend)
                                                                : QString());
    // Pipelines read only result lines on stdout; scripts asked for silence unless something went wrong.
    if (o.ausgabe == Ausgabeart::Zeilen)
        schreibe(stdout, summe);
    else if (o.ausgabe == Ausgabeart::Json || unterbrochen)
        schreibe(stderr, summe);
    return gelungen == n ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    OeffneStandardkanaele();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorlan"));
    InstalliereDeutsch(app);
    try {
        const Optionen o = leseOptionen(leseArgumente(argc, argv));
        if (o.hilfe) {
            std::fputs((QString::fromUtf8(HilfeKopf) + Optionshilfe() + QString::fromUtf8(HilfeFuss)).toUtf8().constData(), stdout);
            return 0;
        }
        if (o.version) {
            std::fputs("vorlan-batch " VORLAN_VERSION "\n", stdout);
            return 0;
        }
        return lauf(o);
    } catch (const VorlanFehler& fehler) {
        schreibe(stderr, fehler.text());
        return 2;
    } catch (const std::exception& fehler) {
        schreibe(stderr, QString::fromLocal8Bit(fehler.what()));
        return 2;
    }
}
