// vorlan-batch: corrects photos with the stored settings, without any window.
#include "app/Arbeitsumgebung.h"
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/PrivaterOrdner.h"
#include "app/Profile.h"
#include "app/ProzessLaeufer.h"
#include "app/Start.h"
#include "batch/Ausgabename.h"
#include "batch/Horizont.h"
#include "batch/Stapel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSet>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

const char* const Hilfe =
    "Aufruf: vorlan-batch [OPTIONEN] FOTO …\n"
    "\n"
    "Entfischt JPEG- und TIFF-Fotos ohne Fenster, mit den gespeicherten Einstellungen (vorlan.ini)\n"
    "und dem aktiven oder dem gewählten Profil. Die Ergebnisse liegen neben den Fotos, im selben Format,\n"
    "benannt nach dem eingestellten Ausgabenamen. Für jedes Foto erscheint eine Zeile.\n"
    "\n"
    "Optionen:\n"
    "  --profile NAME        dieses Profil statt des aktiven verwenden\n"
    "  --jobs N              N Fotos gleichzeitig bearbeiten (Standard 1)\n"
    "  --horizon-row ANTEIL  für „Horizont begradigen“: Höhe des Horizont-Scheitelpunkts in jedem Foto,\n"
    "                        0 = oberste Zeile, 0,5 = Mitte, 1 = unterste Zeile. Ohne diese Angabe\n"
    "                        werden Fotos mit dieser Projektion abgelehnt.\n"
    "  --yes                 erlaubt das Überschreiben der Originale, wenn als Ausgabename\n"
    "                        „Originaldatei überschreiben“ eingestellt ist (sonst wird nichts verändert)\n"
    "  --config PFAD         vorlan.ini oder das Verzeichnis mit ihr (Standard: ~/.config/vorlan/)\n"
    "  --help                diese Hilfe\n"
    "\n"
    "vorlan.ini wird nur gelesen, nie geschrieben. Fehlt sie am Standardort, gelten die Standardwerte mit\n"
    "nona und exiftool aus dem Suchpfad; fehlt die mit --config genannte, ist das ein Fehler.\n"
    "\n"
    "Fotonamen müssen UTF-8 sein; andere werden abgelehnt und nicht angerührt. Ein Foto, das mehrfach\n"
    "genannt ist (auch über ./ oder eine Verknüpfung), wird einmal entfischt.\n"
    "\n"
    "Strg+C (oder SIGTERM) startet kein weiteres Foto mehr; halbfertige Dateien werden entfernt.\n"
    "Ein zweites Strg+C beendet sofort.\n"
    "\n"
    "Rückgabewert: 0 wenn alle Fotos entfischt wurden, 1 wenn ein Foto abgelehnt wurde oder misslang,\n"
    "2 bei falschem Aufruf oder unbrauchbaren Einstellungen.\n";

std::mutex ausgabeSperre;

// Ctrl-C or a termination request: no further photo is started; the photos in hand are finished (or fail
// when the terminal's signal stopped Nona too) and cleaned up. A second signal ends the program at once.
volatile std::sig_atomic_t unterbrochen = 0;

extern "C" void beiSignal(int signal)
{
    unterbrochen = 1;
    std::signal(signal, SIG_DFL);
}

void schreibe(FILE* ziel, const QString& text)
{
    std::lock_guard<std::mutex> sperre(ausgabeSperre);
    std::fputs(text.toLocal8Bit().constData(), ziel);
    std::fputc('\n', ziel);
    std::fflush(ziel);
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

const QString NichtUtf8 = QStringLiteral("abgelehnt: Der Name ist nicht in UTF-8 kodiert (hier mit \\x und den Bytes "
                                         "gezeigt) und kann nicht sicher weitergegeben werden. Bitte die Datei umbenennen.");

struct Optionen {
    QString profil;
    bool profilGesetzt = false;
    int jobs = 1;
    std::optional<double> horizontAnteil;
    bool ja = false;
    QString konfig;
    bool hilfe = false;
    QList<Argument> fotos;
};

// Throws VorlanFehler with the German reason for a wrong call.
Optionen leseOptionen(const QList<Argument>& argumente)
{
    Optionen o;
    bool nurFotos = false;
    for (int i = 1; i < argumente.size(); ++i) {
        QString arg = argumente.at(i).text;
        if (nurFotos || !arg.startsWith(QStringLiteral("--"))) {
            o.fotos.append(argumente.at(i));
            continue;
        }
        if (!argumente.at(i).lesbar)
            throw VorlanFehler(QStringLiteral("Die Option %1 ist nicht in UTF-8 kodiert.").arg(arg));
        if (arg == QStringLiteral("--")) {
            nurFotos = true;
            continue;
        }
        QString wert;
        bool hatWert = false;
        const qsizetype gleich = arg.indexOf(QLatin1Char('='));
        if (gleich > 0) {
            wert = arg.mid(gleich + 1);
            arg = arg.left(gleich);
            hatWert = true;
        }
        auto brauchtWert = [&]() -> QString {
            if (hatWert)
                return wert;
            if (i + 1 >= argumente.size())
                throw VorlanFehler(QStringLiteral("Die Option %1 braucht einen Wert.").arg(arg));
            const Argument& naechstes = argumente.at(++i);
            if (!naechstes.lesbar)
                throw VorlanFehler(QStringLiteral("Der Wert %1 der Option %2 ist nicht in UTF-8 kodiert.")
                                       .arg(naechstes.text, arg));
            return naechstes.text;
        };
        if (arg == QStringLiteral("--help")) {
            o.hilfe = true;
        } else if (arg == QStringLiteral("--yes")) {
            o.ja = true;
        } else if (arg == QStringLiteral("--profile")) {
            o.profil = brauchtWert();
            o.profilGesetzt = true;
        } else if (arg == QStringLiteral("--config")) {
            o.konfig = brauchtWert();
        } else if (arg == QStringLiteral("--jobs")) {
            const QString text = brauchtWert();
            bool ok = false;
            o.jobs = text.toInt(&ok);
            if (!ok || o.jobs < 1 || o.jobs > 256)
                throw VorlanFehler(QStringLiteral("--jobs erwartet eine Zahl von 1 bis 256, nicht „%1“.").arg(text));
        } else if (arg == QStringLiteral("--horizon-row")) {
            const QString text = brauchtWert();
            if (!Ini::istDezimal(text) || Ini::zuDezimal(text) < 0 || Ini::zuDezimal(text) > 1)
                throw VorlanFehler(
                    QStringLiteral("--horizon-row erwartet einen Anteil von 0 (oben) bis 1 (unten), nicht „%1“.").arg(text));
            o.horizontAnteil = Ini::zuDezimal(text);
        } else {
            throw VorlanFehler(QStringLiteral("Unbekannte Option %1 (siehe --help).").arg(arg));
        }
    }
    return o;
}

// Reports of one photo, kept for its single line.
class ZeilenMelder : public StapelMelder {
public:
    explicit ZeilenMelder(std::optional<double> anteil) : m_anteil(anteil) {}
    QString meldungen;
    QString fehler;

    void titel(const QString&) override {}
    void fortschritt(int, int) override {}
    void ereignisse() override {}
    void meldung(const QString& text) override
    {
        if (!meldungen.isEmpty())
            meldungen += QLatin1Char(' ');
        meldungen += text;
    }
    bool frage(const QString&, const QString&) override { return false; }
    std::optional<int> horizontScheitel(const QImage& bild, const QString&) override
    {
        if (!m_anteil)
            return std::nullopt;
        return ScheitelAusAnteil(*m_anteil, bild.height());
    }
    void fotoFertig(const QString&, const QString&, const QString& f) override { fehler = f; }

private:
    std::optional<double> m_anteil;
};

struct Foto {
    QString eingabe;
    QString ausgabe;
    QString abgelehnt; // refused before any work, with this reason
};

QStringList profilNamen(const IniDaten& daten)
{
    QStringList namen;
    for (const QString& name : ProfilNamen(daten))
        namen.append(QStringLiteral("„%1“").arg(name));
    return namen;
}

int lauf(const Optionen& o)
{
    // Settings: read only. A vorlan.ini beside the program that was not yet moved still counts.
    // The settings are the desktop program's: ~/.config/vorlan/, whatever this program is called.
    Verzeichnisvorgaben vorgaben = StandardVerzeichnisse();
    {
        QDir konfig(vorgaben.konfigVerzeichnis);
        konfig.cdUp();
        vorgaben.konfigVerzeichnis = konfig.filePath(QStringLiteral("vorlan")) + QLatin1Char('/');
    }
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

    if (o.profilGesetzt) {
        const int nummer = static_cast<int>(ProfilNamen(daten).indexOf(o.profil));
        if (nummer < 0) {
            schreibe(stderr, QStringLiteral("Das Profil „%1“ gibt es nicht. Vorhanden: %2.")
                                 .arg(o.profil, profilNamen(daten).join(QStringLiteral(", "))));
            return 2;
        }
        daten.setzeZeile(Ini::AktivesProfil, QString::number(nummer));
    }
    if (daten.profilBasis() + Ini::BlockZeilen > daten.anzahl()) {
        schreibe(stderr, QStringLiteral("Das aktive Profil fehlt in %1.").arg(iniPfad));
        return 2;
    }

    // Photos: JPEG and TIFF names only.
    QList<Argument> fotos;
    for (const Argument& arg : o.fotos) {
        if (InitialisiereBildliste({arg.text}).isEmpty())
            schreibe(stderr, QStringLiteral("Übergangen (kein JPEG- oder TIFF-Name): %1").arg(arg.text));
        else
            fotos.append(arg);
    }
    if (fotos.isEmpty()) {
        schreibe(stderr, QStringLiteral("Keine Fotos angegeben (siehe --help)."));
        return 2;
    }

    const QString nona = daten.profilWert(Ini::Profil::PfadZuNona);
    if (!QFileInfo(nona).isFile()) {
        schreibe(stderr, StapelTexte::NonaFehlt + QStringLiteral(" (Pfad im Profil: %1)").arg(nona));
        return 1;
    }
    const bool ueberschreiben = UeberschreibtOriginal(daten);
    if (ueberschreiben && !o.ja) {
        schreibe(stderr, QStringLiteral("Als Ausgabename ist „Originaldatei überschreiben“ eingestellt. Ohne --yes "
                                        "wird kein Original überschrieben; nichts wurde verändert."));
        return 1;
    }
    const bool horizont = daten.profilWert(Ini::Profil::Projektion) == StapelTexte::HorizontProjektion;

    // Output names are reserved one after the other before any job starts, so parallel jobs never pick
    // the same name; names are compared as the system resolves them ("x.jpg", "./x.jpg", "s/../x.jpg").
    // Each photo is corrected once, however often and by whatever path it is named.
    std::vector<Foto> auftraege;
    QSet<QString> reserviert;
    QSet<QString> schonDa;
    for (const Argument& arg : fotos) {
        const QString& eingabe = arg.text;
        if (!arg.lesbar) {
            auftraege.push_back({eingabe, QString(), NichtUtf8});
            continue;
        }
        const QString schluessel = KanonischerPfad(eingabe);
        if (schonDa.contains(schluessel)) {
            schreibe(stderr, QStringLiteral("Doppelt angegeben, wird einmal entfischt: %1").arg(eingabe));
            continue;
        }
        schonDa.insert(schluessel);
        const QString ausgabe = AusgabePfad(daten, eingabe, reserviert);
        reserviert.insert(KanonischerPfad(ausgabe));
        auftraege.push_back({eingabe, ausgabe, QString()});
    }

    std::unique_ptr<PrivaterOrdner> arbeit;
    try {
        if (vorgaben.tempBasis.isEmpty() || !QDir().mkpath(vorgaben.tempBasis))
            throw VorlanFehler(QString());
        arbeit = std::make_unique<PrivaterOrdner>(vorgaben.tempBasis, QStringLiteral("vorlan-batch-"));
    } catch (const VorlanFehler&) {
        schreibe(stderr, QStringLiteral("Schwerwiegender Fehler: Kann Temp-Verzeichnis %1 nicht erstellen!")
                             .arg(vorgaben.tempBasis));
        return 2;
    }

    const int n = static_cast<int>(auftraege.size());
    const int jobs = std::min(o.jobs, n);
    std::atomic<int> naechster{0};
    std::atomic<int> erledigt{0};
    std::atomic<int> gelungen{0};

    auto arbeiter = [&](int nummer) {
        // Each job has its own work directory (fixed work-file names), settings copy and runner.
        Arbeitsumgebung umgebung;
        umgebung.konfigVerzeichnis = QFileInfo(iniPfad).absolutePath() + QLatin1Char('/');
        umgebung.tempVerzeichnis = arbeit->ort() + QStringLiteral("job%1/").arg(nummer);
        umgebung.programmVerzeichnis = vorgaben.programmVerzeichnis;
        QDir().mkpath(umgebung.tempVerzeichnis);
        IniDaten eigene = daten;
        QProzessLaeufer laeufer(QProzessLaeufer::Warten::Blockierend);
        for (int i = naechster++; i < n && !unterbrochen; i = naechster++) {
            const Foto& foto = auftraege[static_cast<size_t>(i)];
            ZeilenMelder melder(o.horizontAnteil);
            QString fehler;
            bool fertig = false;
            if (!foto.abgelehnt.isEmpty()) {
                fehler = foto.abgelehnt;
            } else if (horizont && !o.horizontAnteil) {
                fehler = QStringLiteral("abgelehnt: „Horizont begradigen“ braucht den Scheitelpunkt des Horizonts; "
                                        "bitte --horizon-row ANTEIL angeben (0 oben, 1 unten).");
            } else {
                try {
                    Stapel stapel(eigene, umgebung, laeufer, melder);
                    fertig = stapel.verarbeite(foto.eingabe, foto.ausgabe, i + 1, n) == FotoAusgang::Fertig;
                    if (!fertig)
                        fehler = melder.meldungen.isEmpty() ? melder.fehler : melder.meldungen;
                } catch (const VorlanFehler& f) {
                    fehler = f.text();
                } catch (const std::exception& f) {
                    fehler = QString::fromLocal8Bit(f.what());
                }
            }
            const int k = ++erledigt;
            if (fertig) {
                ++gelungen;
                // Notes on a finished photo (only the first page of a TIFF was remapped) stay on its line.
                const QString hinweis = melder.meldungen.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(melder.meldungen.simplified());
                schreibe(stdout, QStringLiteral("[%1/%2] %3 -> %4%5").arg(k).arg(n).arg(foto.eingabe, foto.ausgabe, hinweis));
            } else {
                schreibe(stdout, QStringLiteral("[%1/%2] %3: %4").arg(k).arg(n).arg(foto.eingabe, fehler.simplified()));
            }
        }
    };

    std::signal(SIGINT, beiSignal);
    std::signal(SIGTERM, beiSignal);
    std::vector<std::thread> faeden;
    for (int j = 1; j < jobs; ++j)
        faeden.emplace_back(arbeiter, j + 1);
    arbeiter(1);
    for (auto& faden : faeden)
        faden.join();

    if (unterbrochen)
        schreibe(stdout, QStringLiteral("Abgebrochen: %1 von %2 Fotos entfischt.").arg(gelungen.load()).arg(n));
    else
        schreibe(stdout, QStringLiteral("Fertig: %1 von %2 Fotos entfischt.").arg(gelungen.load()).arg(n));
    return gelungen.load() == n ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorlan"));
    try {
        const Optionen o = leseOptionen(leseArgumente(argc, argv));
        if (o.hilfe) {
            std::fputs(Hilfe, stdout);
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
