#pragma once
// The remappers behind one interface: the script of a photo becomes its output file, named as "nona -o"
// names it. The batch, the preview and vorlan-batch see only this; the profile's Nona path chooses the
// implementation: nona at that path, or the remapper built into the program for "<eingebaut>".
#include "app/IniDaten.h"
#include "app/ProzessLaeufer.h"
#include "remap/RemapParameter.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

// What a remapper's last successful run vouches for, so that nobody decodes the files again to learn it.
struct RemapBeleg {
    bool eingabeGanz = false; // the whole photo was decoded, and damage in it would have failed the run
    bool ausgabeGanz = false; // the whole result was encoded and written
};

// The Nona path that chooses the built-in remapper; stored in the same settings line as a path.
inline const QString EingebauterRemapperPfad = Ini::Eingebaut;

class Remapper {
public:
    virtual ~Remapper() = default;
    // For messages: "Nona", "Der eingebaute Remapper".
    virtual QString name() const = 0;
    // Remaps one photo into `ausgabePraefix` with the format's extension (see NonaGeschriebeneDatei): an
    // external remapper reads the script file, the built-in one takes the job's values, which say the same on
    // the whole photo (and what a script cannot say, such as a circular fisheye's circle).
    // Returns what the remapper said on the way (may explain a missing file); throws VorlanFehler when it failed
    // or was cancelled.
    virtual QByteArray fuehreAus(const QString& skript, const Remap::RemapParameter& job,
                                 const QString& ausgabePraefix) = 0;
    // Whether it takes the job's values (and with them the photo as it is, whatever its layout or circle).
    virtual bool nimmtWerte() const { return false; }
    // Asks a running remap to stop; safe from another thread.
    virtual void brichAb() {}
    // Whether it reads this photo right as it is; a photo it does not is handed to it as a plain work copy.
    virtual bool liestRichtig(const QString& /*foto*/) const { return true; }
    // Whether its results are held against a small rendering of the photo before they count.
    virtual bool ergebnisVergleichen() const { return false; }
    // What the last fuehreAus() that returned vouches for; nothing for a program whose output is all we see.
    virtual RemapBeleg beleg() const { return {}; }
};

// Hugin's nona, started through the runner with an argument list.
class NonaRemapper : public Remapper {
public:
    NonaRemapper(QString programm, ProzessLaeufer& laeufer) : m_programm(std::move(programm)), m_laeufer(laeufer) {}
    QString name() const override { return QStringLiteral("Nona"); }
    QByteArray fuehreAus(const QString& skript, const Remap::RemapParameter& job, const QString& ausgabePraefix) override;
    bool liestRichtig(const QString& foto) const override;
    // nona has exited 0 with garbage of the right size before (a misread layout): its pixels are not trusted.
    bool ergebnisVergleichen() const override { return true; }

private:
    QString m_programm;
    ProzessLaeufer& m_laeufer;
};

// The remapper of src/remap, in this process.
class EingebauterRemapper : public Remapper {
public:
    QString name() const override { return QStringLiteral("Der eingebaute Remapper"); }
    QByteArray fuehreAus(const QString& skript, const Remap::RemapParameter& job, const QString& ausgabePraefix) override;
    bool nimmtWerte() const override { return true; }
    void brichAb() override { m_abbruch = true; }
    // It writes the result whole or not at all.
    RemapBeleg beleg() const override { return m_beleg; }

private:
    std::atomic<bool> m_abbruch{false};
    RemapBeleg m_beleg;
};

// The remapper a profile's Nona path names. Throws VorlanFehler when the path is empty or "<keiner>".
std::unique_ptr<Remapper> RemapperFuer(const QString& nonaPfad, ProzessLaeufer& laeufer);
// Whether the path names a remapper that can run: "<eingebaut>" or an existing file.
bool RemapperVorhanden(const QString& nonaPfad);
