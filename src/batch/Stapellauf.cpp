#include "batch/Stapellauf.h"

#include "app/Fehler.h"
#include "batch/Ausgabename.h"
#include "batch/Fotoliste.h"
#include "batch/Journal.h"
#include "batch/Stapel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Runs side by side on one list (on one machine, or several sharing the folder) must not both make a photo:
// whoever holds this lock on the photo makes it, the other passes it by. An advisory lock on the photo itself
// needs no file of its own and goes with the process, however it ends. Only regular files are opened (a pipe
// would block); a photo that cannot be opened is left to the Stapel, which tells why.
class Fotosperre {
public:
    explicit Fotosperre(const QString& foto)
    {
        if (!LiesDateistand(foto, true))
            return;
        m_fd = ::open(QFile::encodeName(foto).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (m_fd < 0)
            return;
        int ergebnis = -1;
        do
            ergebnis = ::flock(m_fd, LOCK_EX | LOCK_NB);
        while (ergebnis != 0 && errno == EINTR);
        m_belegt = ergebnis != 0 && errno == EWOULDBLOCK;
    }
    ~Fotosperre()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fotosperre(const Fotosperre&) = delete;
    Fotosperre& operator=(const Fotosperre&) = delete;

    // Another run holds the photo.
    bool belegt() const { return m_belegt; }

private:
    int m_fd = -1;
    bool m_belegt = false;
};

// Whether `pfad` (canonical) is `ordner` (canonical) or lies below it.
bool liegtIn(const QString& pfad, const QString& ordner)
{
    return pfad == ordner || pfad.startsWith(ordner.endsWith(QLatin1Char('/')) ? ordner : ordner + QLatin1Char('/'));
}

// Why a named file is no photo of this run, or empty.
QString keinFoto(const QString& eingabe, const Einstellungen& einstellungen, const QString& profilName, Journale& journale)
{
    if (InArbeitsordner(eingabe))
        return QStringLiteral("liegt in einem Arbeitsordner von Vorlan (ein halbfertiges Ergebnis)");
    const QFileInfo info(eingabe);
    if (const Journaleintrag* e = journale.fuer(KanonischerPfad(info.absolutePath())).ergebnisFuer(info.fileName()))
        return QStringLiteral("ist ein Ergebnis von Vorlan (aus %1)").arg(QDir::toNativeSeparators(e->foto));
    if (IstErgebnisname(einstellungen, profilName, eingabe))
        return QStringLiteral("trägt den Namen eines Ergebnisses des Profils „%1“").arg(profilName);
    return QString();
}

} // namespace

QStringList Laufplan::namen() const
{
    QStringList liste;
    for (const Laufeintrag& e : fotos)
        liste.append(e.eingabe);
    return liste;
}

Laufplan Laufplan::teil(int k, int n) const
{
    Laufplan t;
    t.doppelt = doppelt;
    t.abdruck = abdruck;
    t.weiter = weiter;
    for (qsizetype i = k - 1; i >= 0 && i < fotos.size(); i += n)
        t.fotos.append(fotos.at(i));
    return t;
}

Laufplan PlaneLauf(const QList<Laufeintrag>& eintraege, const Einstellungen& einstellungen, const QString& profilName,
                   const Laufvorgaben& vorgaben)
{
    Laufplan plan;
    plan.abdruck = vorgaben.abdruck;
    plan.weiter = vorgaben.weiter;
    const QString ausgabeordner =
        einstellungen.ausgabe.ordner.isEmpty() ? QString() : KanonischerPfad(einstellungen.ausgabe.ordner);
    Journale journale;
    QSet<QString> schonDa;
    QStringList fotos; // the photos to correct, for their common folder
    for (const Laufeintrag& e : eintraege) {
        if (!e.abgelehnt.isEmpty()) {
            plan.fotos.append(e);
            continue;
        }
        const QString schluessel = KanonischerPfad(e.eingabe);
        if (schonDa.contains(schluessel)) {
            plan.doppelt.append(e.eingabe);
            continue;
        }
        schonDa.insert(schluessel);
        plan.fotos.append(e);
        Laufeintrag& neu = plan.fotos.last();
        neu.uebergangen = keinFoto(e.eingabe, einstellungen, profilName, journale);
        if (neu.uebergangen.isEmpty())
            fotos.append(e.eingabe);
    }
    // What lies in the output folder is a result or was put there by hand, unless the output folder holds the
    // photos themselves (results beside the photos, as without one).
    if (!ausgabeordner.isEmpty() && !fotos.isEmpty() && !liegtIn(GemeinsamerOrdner(fotos), ausgabeordner)) {
        fotos.clear();
        for (Laufeintrag& e : plan.fotos) {
            if (!e.abgelehnt.isEmpty() || !e.uebergangen.isEmpty())
                continue;
            if (liegtIn(KanonischerPfad(QFileInfo(e.eingabe).absolutePath()), ausgabeordner))
                e.uebergangen = QStringLiteral("liegt im Ausgabeordner %1").arg(QDir::toNativeSeparators(einstellungen.ausgabe.ordner));
            else
                fotos.append(e.eingabe);
        }
    }
    const QString wurzel = GemeinsamerOrdner(fotos);

    // Names after the list is known, so that no photo of the list is taken for a result.
    QSet<QString> reserviert;
    for (Laufeintrag& e : plan.fotos) {
        if (!e.abgelehnt.isEmpty() || !e.uebergangen.isEmpty())
            continue;
        try {
            if (vorgaben.weiter) {
                const QString ort = Zielort(einstellungen, e.eingabe, wurzel);
                const QString ordner = KanonischerPfad(QFileInfo(ort).absolutePath());
                if (const std::optional<QString> fertig =
                        journale.fuer(ordner).fertigesErgebnis(e.eingabe, vorgaben.abdruck)) {
                    e.ausgabe = *fertig;
                    e.fertig = true;
                    reserviert.insert(KanonischerPfad(e.ausgabe));
                    continue;
                }
            }
            e.ausgabe = AusgabePfad(einstellungen, profilName, e.eingabe, reserviert, wurzel);
            const QString fest = FesterAusgabename(einstellungen, profilName, e.eingabe, wurzel);
            if (vorgaben.weiter && !fest.isEmpty() && e.ausgabe != fest && !schonDa.contains(KanonischerPfad(fest))
                && !reserviert.contains(KanonischerPfad(fest)))
                e.hinweise.append(QStringLiteral("Unter %1 liegt schon eine Datei, die nicht aus diesem Foto mit diesen "
                                                 "Einstellungen entstand; sie bleibt unangetastet.")
                                      .arg(QDir::toNativeSeparators(fest)));
        } catch (const VorlanFehler& fehler) {
            throw VorlanFehler(
                QStringLiteral("Fehler bei Bild %1 im Schritt „Ausgabename“:\n%2").arg(e.eingabe, fehler.text()));
        }
        reserviert.insert(KanonischerPfad(e.ausgabe));
    }
    return plan;
}

Laufplan PlaneLauf(const QStringList& fotos, const Einstellungen& einstellungen, const QString& profilName,
                   const Laufvorgaben& vorgaben)
{
    QList<Laufeintrag> eintraege;
    for (const QString& foto : fotos) {
        Laufeintrag e;
        e.eingabe = foto;
        eintraege.append(e);
    }
    return PlaneLauf(eintraege, einstellungen, profilName, vorgaben);
}

Stapellauf::Stapellauf(Profil profil, int jobs, Auftragsquelle quelle)
    : m_profil(std::move(profil)), m_jobs(std::max(1, jobs)), m_quelle(std::move(quelle))
{
}

void Stapellauf::abbrechen()
{
    m_halt = true;
    const std::lock_guard<std::mutex> halten(m_sperre);
    for (Stapel* stapel : m_stapel)
        stapel->abbrechen();
}

Laufbericht Stapellauf::lauf(const Laufplan& plan)
{
    // No original is replaced by a result without its metadata (throws before the first photo).
    PruefeExifToolFuerErsetzen(plan, m_profil);
    Laufbericht bericht;
    bericht.fotos = plan.namen();
    m_naechster = 0;
    m_erledigt = 0;
    m_fotoAngehalten = false;
    const int n = static_cast<int>(plan.fotos.size());
    const int jobs = std::max(1, std::min(m_jobs, n));

    std::vector<std::thread> faeden;
    try {
        faeden.reserve(static_cast<size_t>(jobs));
        for (int j = 1; j < jobs; ++j)
            faeden.emplace_back([this, j, &plan, &bericht] { arbeite(j + 1, plan, bericht); });
    } catch (const std::exception&) {
        // Fewer jobs than asked; the caller may say so (auftraege()).
    }
    m_gestartet = static_cast<int>(faeden.size()) + 1;
    if (m_gestartet < jobs && m_wenigerAuftraege)
        m_wenigerAuftraege(jobs, m_gestartet);
    arbeite(1, plan, bericht);
    for (std::thread& faden : faeden)
        faden.join();
    return bericht;
}

Laufstatus Stapellauf::entfische(Stapel& stapel, const Laufplan& plan, const Laufeintrag& eintrag, int k, int n,
                                 Fotoergebnis& ergebnis, bool& angehalten)
{
    const Fotosperre sperre(eintrag.eingabe);
    if (sperre.belegt()) {
        ergebnis.uebersprungen = true;
        ergebnis.meldungen.append(QStringLiteral("übersprungen: wird gerade von einem anderen Lauf entfischt"));
        return Laufstatus::Uebersprungen;
    }
    const QString ordner = QFileInfo(eintrag.ausgabe).absolutePath();
    // Asked again now that the photo is ours: a run beside this one may have made it since the plan.
    if (plan.weiter) {
        if (const std::optional<QString> fertig =
                Journal(KanonischerPfad(ordner)).fertigesErgebnis(eintrag.eingabe, plan.abdruck)) {
            ergebnis.ausgabe = *fertig;
            ergebnis.uebersprungen = true;
            return Laufstatus::Uebersprungen;
        }
    }
    if (eintrag.fertig) {
        // Done at planning, changed or gone since: not made again under a name the plan gave another file.
        ergebnis.fehler = QStringLiteral("abgelehnt: Das Ergebnis %1 hat sich seit dem Beginn des Laufs verändert; es "
                                         "bleibt unangetastet. Bitte den Lauf noch einmal starten.")
                              .arg(QDir::toNativeSeparators(eintrag.ausgabe));
        return Laufstatus::Abgelehnt;
    }
    const std::optional<Dateistand> fotoStand = LiesDateistand(eintrag.eingabe, true);
    const QString foto = KanonischerPfad(eintrag.eingabe);
    // An output folder gets the photos' folders below it as they are needed.
    if (!QDir().mkpath(ordner)) {
        ergebnis.fehler = QStringLiteral("Fehler bei Bild %1: Der Ordner %2 lässt sich nicht anlegen.")
                              .arg(eintrag.eingabe, QDir::toNativeSeparators(ordner));
        return Laufstatus::Fehlgeschlagen;
    }
    stapel.setzeProfil(eintrag.profil ? *eintrag.profil : m_profil);
    // The journal learns of the result before it gets its name: a run killed in between leaves a line for a
    // file that is not there (which no reader takes), never a result the journal does not know.
    QString journalFehler = QStringLiteral("Das Journal wurde nicht geschrieben.");
    stapel.setzeVorDemAblegen([&](const QString& arbeitsDatei) {
        try {
            const std::optional<Dateistand> ergebnisStand = LiesDateistand(arbeitsDatei, false);
            if (!fotoStand || !ergebnisStand)
                throw VorlanFehler(QStringLiteral("Foto oder Ergebnis ließ sich nicht lesen."));
            Journal::trageEin(KanonischerPfad(ordner),
                              {QFileInfo(eintrag.ausgabe).fileName(), *ergebnisStand, foto, *fotoStand, plan.abdruck});
            journalFehler.clear();
        } catch (const VorlanFehler& fehler) {
            journalFehler = fehler.text();
        }
    });
    struct Zuruecksetzen {
        Stapel& stapel;
        ~Zuruecksetzen() { stapel.setzeVorDemAblegen({}); }
    } zuruecksetzen{stapel};
    Laufstatus status = Laufstatus::Abgelehnt;
    try {
        const FotoAusgang ausgang = stapel.verarbeite(eintrag.eingabe, eintrag.ausgabe, k, n);
        ergebnis.meldungen += stapel.letztesFoto().meldungen;
        if (ausgang == FotoAusgang::Fertig) {
            status = Laufstatus::Entfischt;
            ergebnis.ausgabe = eintrag.ausgabe;
        } else {
            ergebnis.fehler = stapel.letztesFoto().fehler;
        }
        angehalten = ausgang == FotoAusgang::Angehalten;
    } catch (...) {
        ergebnis.meldungen += stapel.letztesFoto().meldungen;
        ergebnis.fehler = FehlerText(std::current_exception());
        return Laufstatus::Fehlgeschlagen;
    }
    // Without its line the result is still good; only a later run does not know it as done.
    if (status == Laufstatus::Entfischt && !journalFehler.isEmpty())
        ergebnis.meldungen.append(journalFehler + QStringLiteral(" Ein späterer Lauf erkennt das Ergebnis darum nicht als fertig."));
    return status;
}

// Runs on each job's thread: nothing may leave it (an exception escaping a thread ends the program without
// cleaning up), so whatever goes wrong is told as the photo's result or, for the job itself, not at all:
// its photos are then done by the other jobs.
void Stapellauf::arbeite(int nummer, const Laufplan& plan, Laufbericht& bericht)
{
    std::unique_ptr<Auftrag> auftrag;
    try {
        auftrag = m_quelle(nummer);
    } catch (...) {
        return;
    }
    if (!auftrag)
        return;
    Stapel& stapel = auftrag->stapel();
    {
        const std::lock_guard<std::mutex> halten(m_sperre);
        m_stapel.push_back(&stapel);
    }
    const auto abmelden = [&] {
        const std::lock_guard<std::mutex> halten(m_sperre);
        m_stapel.erase(std::remove(m_stapel.begin(), m_stapel.end(), &stapel), m_stapel.end());
    };
    const int n = static_cast<int>(plan.fotos.size());
    for (int i = m_naechster++; i < n; i = m_naechster++) {
        if (m_halt || stapel.abbruch()) {
            m_halt = true;
            break;
        }
        const Laufeintrag& eintrag = plan.fotos.at(i);
        Fotoergebnis ergebnis(eintrag.eingabe);
        Laufstatus status = Laufstatus::Abgelehnt;
        bool angehalten = false;
        try {
            ergebnis.meldungen = eintrag.hinweise;
            if (!eintrag.abgelehnt.isEmpty()) {
                ergebnis.fehler = eintrag.abgelehnt;
            } else if (!eintrag.uebergangen.isEmpty()) {
                status = Laufstatus::Uebersprungen;
                ergebnis.uebersprungen = true;
                ergebnis.meldungen.append(QStringLiteral("übersprungen: %1").arg(eintrag.uebergangen));
            } else {
                status = entfische(stapel, plan, eintrag, i + 1, n, ergebnis, angehalten);
            }
        } catch (...) {
            // Not even the check could be made (no memory left): the photo counts as not corrected.
            status = Laufstatus::Fehlgeschlagen;
            ergebnis.fehler = QStringLiteral("Fehler bei Bild %1: %2").arg(eintrag.eingabe, FehlerText(std::current_exception()));
        }
        if (angehalten) {
            // The picker was closed or the run cancelled: the photo counts as not started, and so do the rest.
            m_fotoAngehalten = true;
            m_halt = true;
            break;
        }
        const bool beenden = status == Laufstatus::Fehlgeschlagen && m_fehlerBeendet;
        try {
            const std::lock_guard<std::mutex> halten(m_sperre);
            bericht.ergebnisse.append(ergebnis);
            if (beenden && bericht.fehler.isEmpty())
                bericht.fehler = ergebnis.fehler;
            ++m_erledigt;
            if (m_beobachter)
                m_beobachter({m_erledigt, n, eintrag, ergebnis, status});
        } catch (...) {
            // The report could not take it (no memory left); the photo's file is as it is.
        }
        if (beenden) {
            m_halt = true;
            break;
        }
    }
    abmelden();
}
