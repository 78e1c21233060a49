#pragma once
// The one way a finished file reaches its place. It is written inside a private folder made beside its target
// (PrivaterOrdner: mode 0700, opened without following links, removed with whatever is left in it) and moved to
// the target in one rename once it is whole. So nobody can plant a link where it is written, a file under the
// target's name is never half written, and a new name never replaces a file that appeared there meanwhile.
//
//   Ablage ablage(ziel);                       // or Ablage::Modus::Ersetzen
//   schreibe(ablage.arbeitsDatei());           // a remapper, an encoder, ExifTool ... in the private folder
//   if (const QString grund = ablage.legeAb(); !grund.isEmpty())
//       throw VorlanFehler(... ziel ... grund);
#include "app/PrivaterOrdner.h"

#include <QFileDevice>
#include <QString>

#include <optional>

class Ablage {
public:
    enum class Modus {
        // The target name must be free when the file is put there: whatever appeared under it meanwhile (a file, a
        // folder, a link even to nowhere) stays as it is, and legeAb() fails.
        Neu,
        // Whatever file is at the target is replaced in one step, never left half written: for what the user chose
        // to overwrite (originals), for work files and for tools that overwrite as nona does. A link at the
        // target is replaced itself; the file it points to is not written through it.
        Ersetzen,
    };

    // Makes the private folder in the target's folder. `name`: the work file's name in it, by default "bild"
    // with the target's extension (which tells nona and ExifTool the type). Throws VorlanFehler when the
    // folder cannot be made.
    explicit Ablage(const QString& ziel, Modus modus = Modus::Neu, const QString& name = QString());
    Ablage(const Ablage&) = delete;
    Ablage& operator=(const Ablage&) = delete;

    const QString& ziel() const { return m_ziel; }
    // Where the finished file is to be written.
    const QString& arbeitsDatei() const { return m_arbeitsDatei; }
    // The private folder, for other work files that go with it.
    const PrivaterOrdner& ordner() const { return m_ordner; }

    // Moves the work file to the target. `rechte`: the permissions it gets there; without, a replaced file keeps
    // its own and a new one those the file was made with. Returns an empty text when the file is in place, else
    // the reason: the file then stays in the private folder and goes with it. Only a regular file is moved.
    [[nodiscard]] QString legeAb(std::optional<QFileDevice::Permissions> rechte = std::nullopt);

private:
    QString m_ziel;
    Modus m_modus;
    PrivaterOrdner m_ordner;
    QString m_arbeitsDatei;
};
