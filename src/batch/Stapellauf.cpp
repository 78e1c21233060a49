#include "batch/Stapellauf.h"

#include "app/Fehler.h"
#include "batch/Ausgabename.h"
#include "batch/Stapel.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>
#include <thread>

namespace {

// Whether a file already under a photo's output name is a finished result, for --weiter. Results only
// ever get their name by one atomic rename, after they decoded whole at the size the remap made, so a
// half-written result under that name cannot come from this program, not even after kill -9. What could
// be there instead is someone else's file; decoding it whole tells a truncated or damaged one from a
// finished result. Checking the size too would need the whole remap geometry of the photo and catches
// only a whole foreign image under exactly our name, which the user put there and keeps in any case.
// Decoding costs far less than the remap it saves. Empty when whole, otherwise the reason.
QString nichtGanz(const QString& ausgabe)
{
    const QFileInfo info(ausgabe);
    if (info.isSymLink() || !info.isFile())
        return QStringLiteral("ist keine gewöhnliche Datei");
    if (ReadImageSize(ausgabe).fehler)
        return QStringLiteral("hat keinen lesbaren Bildkopf");
    try {
        PruefeBilddaten(ausgabe);
    } catch (const VorlanFehler& fehler) {
        return QStringLiteral("lässt sich nicht ganz lesen (%1)").arg(fehler.text().simplified());
    }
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
    for (qsizetype i = k - 1; i >= 0 && i < fotos.size(); i += n)
        t.fotos.append(fotos.at(i));
    return t;
}

Laufplan PlaneLauf(const QList<Laufeintrag>& eintraege, const Einstellungen& einstellungen, const QString& profilName,
                   bool weiter)
{
    Laufplan plan;
    QSet<QString> schonDa;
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
    }

    // Names after the list is known: with --weiter, an output name that is one of the photos is no result.
    QSet<QString> reserviert;
    for (Laufeintrag& e : plan.fotos) {
        if (!e.abgelehnt.isEmpty())
            continue;
        if (weiter) {
            const QString fest = FesterAusgabename(einstellungen, profilName, e.eingabe);
            const QFileInfo info(fest);
            const QString schluessel = KanonischerPfad(fest);
            if (!fest.isEmpty() && (info.exists() || info.isSymLink()) && !schonDa.contains(schluessel)
                && !reserviert.contains(schluessel)) {
                e.ausgabe = fest;
                e.fertigWennGanz = true;
                reserviert.insert(schluessel);
                continue;
            }
        }
        try {
            e.ausgabe = AusgabePfad(einstellungen, profilName, e.eingabe, reserviert);
        } catch (const VorlanFehler& fehler) {
            throw VorlanFehler(
                QStringLiteral("Fehler bei Bild %1 im Schritt „Ausgabename“:\n%2").arg(e.eingabe, fehler.text()));
        }
        reserviert.insert(KanonischerPfad(e.ausgabe));
    }
    return plan;
}

Laufplan PlaneLauf(const QStringList& fotos, const Einstellungen& einstellungen, const QString& profilName)
{
    QList<Laufeintrag> eintraege;
    for (const QString& foto : fotos)
        eintraege.append({foto, QString(), QString(), std::nullopt, false});
    return PlaneLauf(eintraege, einstellungen, profilName);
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
            if (!eintrag.abgelehnt.isEmpty()) {
                ergebnis.fehler = eintrag.abgelehnt;
            } else if (eintrag.fertigWennGanz) {
                const QString grund = nichtGanz(eintrag.ausgabe);
                if (grund.isEmpty()) {
                    status = Laufstatus::Uebersprungen;
                    ergebnis.ausgabe = eintrag.ausgabe;
                    ergebnis.uebersprungen = true;
                } else {
                    // Not a result of this program: the user's file, which is never replaced.
                    ergebnis.fehler = QStringLiteral("abgelehnt: Unter dem Ausgabenamen %1 liegt schon eine Datei, aber "
                                                     "sie %2; sie bleibt unangetastet. Bitte prüfen und entfernen.")
                                          .arg(eintrag.ausgabe, grund);
                }
            } else {
                stapel.setzeProfil(eintrag.profil ? *eintrag.profil : m_profil);
                FotoAusgang ausgang = FotoAusgang::Abgelehnt;
                try {
                    ausgang = stapel.verarbeite(eintrag.eingabe, eintrag.ausgabe, i + 1, n);
                    ergebnis.meldungen = stapel.letztesFoto().meldungen;
                    if (ausgang == FotoAusgang::Fertig) {
                        status = Laufstatus::Entfischt;
                        ergebnis.ausgabe = eintrag.ausgabe;
                    } else {
                        ergebnis.fehler = stapel.letztesFoto().fehler;
                    }
                    angehalten = ausgang == FotoAusgang::Angehalten;
                } catch (...) {
                    status = Laufstatus::Fehlgeschlagen;
                    ergebnis.meldungen = stapel.letztesFoto().meldungen;
                    ergebnis.fehler = FehlerText(std::current_exception());
                }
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
