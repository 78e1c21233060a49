#pragma once
// One run over a list of photos, for the window and for vorlan-batch alike: each photo once, output names
// reserved before the first job starts, N jobs side by side (each with one Stapel for all its photos), the
// run report, a halt and a cancel. Drivers only make the jobs' tools and show what comes back.
#include "app/Profil.h"
#include "batch/Laufbericht.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Stapel;

// One photo of a run, as planned before any job starts.
struct Laufeintrag {
    QString eingabe;
    QString ausgabe;              // reserved for it; empty when it was refused or passed over beforehand
    QString abgelehnt;            // refused before any work, with this reason
    std::optional<Profil> profil; // its own (from its Exif); otherwise the run's
    QString uebergangen;          // no photo to correct (a result, a work file), with this reason
    bool fertig = false;          // its result from the same photo and settings is there (resuming): `ausgabe`
    QStringList hinweise;         // for its report, whatever becomes of it
};

struct Laufplan {
    QList<Laufeintrag> fotos;
    QStringList doppelt; // names left out: they name a photo already planned
    QString abdruck;     // the run's settings (Einstellungsabdruck), written to the journal with each result
    bool weiter = false; // a photo whose result from these settings is there is skipped

    QStringList namen() const;
    // Every n-th photo from the k-th (1-based), in plan order: one share of a run spread over machines.
    Laufplan teil(int k, int n) const;
    // Whether the photo still needs its own values (profile, Exif) before the run: neither refused, nor passed
    // over, nor done.
    static bool offen(const Laufeintrag& e) { return e.abgelehnt.isEmpty() && e.uebergangen.isEmpty() && !e.fertig; }
};

struct Laufvorgaben {
    QString abdruck;     // see Laufplan
    bool weiter = false;
};

// The plan over `eintraege`, in their order. Each photo once, however often and by whatever path it is named
// ("x.jpg", "./x.jpg", a link to it): a second pass would correct the corrected photo where originals are
// replaced, and make a needless second output otherwise. A run never takes what runs make for a photo: files in
// Vorlan's work folders, files the journal of their folder names as results, files named as this profile names
// its results, and files in the output folder are passed over with the reason. Output names are reserved one
// after the other, as the system resolves them, so parallel jobs never pick the same name. With `weiter`, a
// photo whose result from the same photo and settings is still there as made keeps that result's name and is
// skipped; a file under its name that is not such a result stays untouched, the photo gets the next free name,
// and its report says so. Entries already refused stay as they are. Throws VorlanFehler naming the photo for a
// naming mode the settings do not know.
Laufplan PlaneLauf(const QList<Laufeintrag>& eintraege, const Einstellungen& einstellungen, const QString& profilName,
                   const Laufvorgaben& vorgaben = {});
Laufplan PlaneLauf(const QStringList& fotos, const Einstellungen& einstellungen, const QString& profilName,
                   const Laufvorgaben& vorgaben = {});

// What became of one photo in a run.
enum class Laufstatus { Entfischt, Uebersprungen, Abgelehnt, Fehlgeschlagen };

class Stapellauf {
public:
    // The tools of one job: its Stapel and what that refers to (process runner, reporter, work folder),
    // owned together. Made on the job's thread before its first photo and dropped there after its last.
    class Auftrag {
    public:
        virtual ~Auftrag() = default;
        virtual Stapel& stapel() = 0;
    };
    // A Stapel someone else owns (the window's, or Stapel::lauf's own object).
    class FremderAuftrag : public Auftrag {
    public:
        explicit FremderAuftrag(Stapel& stapel) : m_stapel(stapel) {}
        Stapel& stapel() override { return m_stapel; }

    private:
        Stapel& m_stapel;
    };
    // Job `nummer` (1-based); may throw, the job then does not begin and the others do its photos.
    using Auftragsquelle = std::function<std::unique_ptr<Auftrag>(int nummer)>;

    // One photo is through, told on the thread of its job, one photo at a time, in the order they end.
    struct Rueckmeldung {
        int erledigt = 0; // photos through so far, this one included
        int n = 0;
        const Laufeintrag& eintrag;
        const Fotoergebnis& ergebnis;
        Laufstatus status;
    };
    using Beobachter = std::function<void(const Rueckmeldung&)>;

    // `profil`: the run's profile, for photos without their own. `jobs`: photos in work at the same time.
    Stapellauf(Profil profil, int jobs, Auftragsquelle quelle);

    void setzeBeobachter(Beobachter beobachter) { m_beobachter = std::move(beobachter); }
    // The window's way: an error in a step (not a refusal) ends the run, and the report names it in
    // `fehler`. Otherwise the photo counts as failed and the run goes on.
    void setzeFehlerBeendetLauf(bool ja) { m_fehlerBeendet = ja; }

    // Told on the calling thread before the first photo when the system refused threads: `gestartet` of
    // `gewuenscht` jobs run side by side.
    void setzeBeiWenigerAuftraegen(std::function<void(int gewuenscht, int gestartet)> melden)
    {
        m_wenigerAuftraege = std::move(melden);
    }

    // Runs the plan and returns what it did. Jobs beyond the first run on threads of their own; when the
    // system refuses a thread (no memory for its stack, a limit on threads), the jobs started so far do the
    // work, and this thread is always one. Returns when every job has ended.
    Laufbericht lauf(const Laufplan& plan);
    // How many jobs ran side by side in the last run (fewer than asked when threads were refused).
    int auftraege() const { return m_gestartet; }
    // The last run stopped at a photo it left unfinished: the horizon picker was closed, or a cancel
    // stopped the photo in hand.
    bool fotoAngehalten() const { return m_fotoAngehalten; }

    // No further photo is started; the photos in hand are finished. Only sets a flag, so a signal handler
    // may call it.
    void halteAn() { m_halt = true; }
    // As halteAn(), and the photos in hand are stopped (no output for them), from any thread.
    void abbrechen();
    bool angehalten() const { return m_halt; }

private:
    void arbeite(int nummer, const Laufplan& plan, Laufbericht& bericht);
    // One photo of the plan that is to be made, under its lock; `angehalten` when the user stopped it.
    Laufstatus entfische(Stapel& stapel, const Laufplan& plan, const Laufeintrag& eintrag, int k, int n,
                         Fotoergebnis& ergebnis, bool& angehalten);

    Profil m_profil;
    int m_jobs = 1;
    Auftragsquelle m_quelle;
    Beobachter m_beobachter;
    std::function<void(int, int)> m_wenigerAuftraege;
    std::atomic<bool> m_fotoAngehalten{false};
    bool m_fehlerBeendet = false;
    int m_gestartet = 0;

    static_assert(std::atomic<bool>::is_always_lock_free, "halteAn() must be safe in a signal handler");
    std::atomic<bool> m_halt{false};
    std::atomic<int> m_naechster{0};
    std::mutex m_sperre; // the report, the running Stapel list, the reports back
    std::vector<Stapel*> m_stapel;
    int m_erledigt = 0;
};
