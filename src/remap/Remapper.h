#pragma once
// The remappers behind one interface, and the choice between them: a photo's remap job becomes its output file,
// named as "nona -o" names it. The batch, the preview and vorlan-batch see only this. The built-in remapper
// takes the job as it is; nona gets it as a script written from it, the only place the program writes one.
#include "app/Arbeitsumgebung.h"
#include "app/Profil.h"
#include "app/ProzessLaeufer.h"
#include "remap/RemapParameter.h"
#include "remap/Vorschau.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What a remapper's last successful run vouches for, so that nobody decodes the files again to learn it.
struct RemapBeleg {
    bool ausgabeGanz = false; // the whole result was encoded and written
};

class Remapper {
public:
    virtual ~Remapper() = default;
    // For messages: "Nona", "Der eingebaute Remapper".
    virtual QString name() const = 0;
    // Remaps the job's photo into `ausgabePraefix` with the format's extension (see NonaGeschriebeneDatei).
    // `fortschritt` (0..1) is called on the calling thread as far as the remapper can tell. Returns what the
    // remapper said on the way (may explain a missing file); throws VorlanAblehnung for a photo it cannot
    // take, VorlanFehler when it failed or was cancelled.
    virtual QByteArray fuehreAus(const Remap::RemapParameter& job, const QString& ausgabePraefix,
                                 const std::function<void(double)>& fortschritt = {}) = 0;
    // Asks a running remap to stop; safe from another thread.
    virtual void brichAb() = 0;
    // Whether its results are held against a small rendering of the photo before they count.
    virtual bool ergebnisVergleichen() const { return false; }
    // The job to hold the last result against: the job itself, or where the remapper read a work copy in the
    // photo's place (a layout only the copy has), the job on that copy.
    virtual Remap::RemapParameter vergleichsjob(const Remap::RemapParameter& job) const { return job; }
    // What the last fuehreAus() that returned vouches for; nothing for a program whose output is all we see.
    virtual RemapBeleg beleg() const { return {}; }

    // The preview's way without files: whether it renders a job from a photo decoded in memory (rendere). The
    // preview then decodes a photo once at its scale and keeps it; for a remapper that reads only files it
    // remaps a small work copy through fuehreAus() instead.
    virtual bool rendertImSpeicher() const { return false; }
    // The job's output fitted into maxBreite x maxHoehe, from `quelle` (see Remap::Vorschauquelle::rendere), or
    // with `ausschnitt` that region of the stored output at full size (rendereAusschnitt). Throws VorlanFehler
    // where rendertImSpeicher() is false.
    struct Speicherwunsch {
        int maxBreite = 0;
        int maxHoehe = 0;
        std::optional<QRect> ausschnitt;
    };
    virtual Remap::VorschauBild rendere(const Remap::RemapParameter& job, const Remap::Vorschauquelle& quelle,
                                        const Speicherwunsch& wunsch) const;
};

// Hugin's nona, started through the runner with an argument list. The script and the photo's work copies
// live in the run's work directory.
class NonaRemapper : public Remapper {
public:
    NonaRemapper(QString programm, ProzessLaeufer& laeufer, Arbeitsumgebung umgebung);
    ~NonaRemapper() override;
    QString name() const override { return QStringLiteral("Nona"); }
    QByteArray fuehreAus(const Remap::RemapParameter& job, const QString& ausgabePraefix,
                         const std::function<void(double)>& fortschritt = {}) override;
    // nona's process is stopped through the runner, as every external program is (ProzessLaeufer::brichAb).
    void brichAb() override {}
    // nona has exited 0 with garbage of the right size before (a misread layout): its pixels are not trusted.
    bool ergebnisVergleichen() const override { return true; }
    Remap::RemapParameter vergleichsjob(const Remap::RemapParameter& job) const override;

private:
    QString m_programm;
    ProzessLaeufer& m_laeufer;
    Arbeitsumgebung m_umgebung;
    QString m_kopie; // the plain work copy of the last run's photo, if it got one; removed with the next run
};

// The remapper of src/remap, in this process.
class EingebauterRemapper : public Remapper {
public:
    QString name() const override { return QStringLiteral("Der eingebaute Remapper"); }
    QByteArray fuehreAus(const Remap::RemapParameter& job, const QString& ausgabePraefix,
                         const std::function<void(double)>& fortschritt = {}) override;
    void brichAb() override { m_abbruch = true; }
    // It writes the result whole or not at all.
    RemapBeleg beleg() const override { return m_beleg; }
    bool rendertImSpeicher() const override { return true; }
    Remap::VorschauBild rendere(const Remap::RemapParameter& job, const Remap::Vorschauquelle& quelle,
                                const Speicherwunsch& wunsch) const override;

private:
    std::atomic<bool> m_abbruch{false};
    RemapBeleg m_beleg;
};

// The remapper a profile chose. Throws VorlanFehler when it chose none (or nona without a path).
std::unique_ptr<Remapper> RemapperFuer(const Remapperwahl& wahl, ProzessLaeufer& laeufer, const Arbeitsumgebung& umgebung);
// Whether the choice names a remapper that can run: the built-in one, or nona at an existing file.
bool RemapperVorhanden(const Remapperwahl& wahl);
