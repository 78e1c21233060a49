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
    QString ausgabe;              // reserved for it; empty when it was refused beforehand
    QString abgelehnt;            // refused before any work, with this reason
    std::optional<Profil> profil; // its own (from its Exif); otherwise the run's
    bool fertigWennGanz = false;  // `ausgabe` is already there: done when it decodes whole (--weiter)
};

struct Laufplan {
    QList<Laufeintrag> fotos;
    QStringList doppelt; // names left out: they name a photo already planned

    QStringList namen() const;
    // Every n-th photo from the k-th (1-based), in plan order: one share of a run spread over machines.
    Laufplan teil(int k, int n) const;
};

// The plan over `eintraege`, in their order. Each photo once, however often and by whatever path it is named
// ("x.jpg", "./x.jpg", a link to it): a second pass would correct the corrected photo where originals are
// replaced, and make a needless second output otherwise. Output names are reserved one after the other, as
// the system resolves them, so parallel jobs never pick the same name. Entries already refused stay as they
// are. `weiter`: a photo whose fixed output name (FesterAusgabename) already holds a file other than a photo
// of the plan keeps that name, to be skipped when the file is whole. Throws VorlanFehler naming the photo
// for a naming mode the settings do not know.
Laufplan PlaneLauf(const QList<Laufeintrag>& eintraege, const Einstellungen& einstellungen, const QString& profilName,
                   bool weiter = false);
Laufplan PlaneLauf(const QStringList& fotos, const Einstellungen& einstellungen, const QString& profilName);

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
