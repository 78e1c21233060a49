#pragma once
// The preview as a service: the caller asks for pictures with plain values (Vorschauauftrag), the service
// computes them one at a time on a thread it starts for each job, and reports the picture by a signal on the
// caller's own thread. One at a time, because nona's preview works on the same files each time; latest wins,
// because only the settings shown now matter: a request while a job runs waits, in place of any request that
// waited before, and the picture of a job a newer request has overtaken is not reported.
//
// What a job learns about a photo outlives it and goes into the next job: the photo decoded at the preview's
// scale (and whole, for the 100 % view), its orientation, the crop factor of its Exif and the circle found on
// it. A job that is overtaken still leaves what it learned.
#include "preview/Vorschauarbeit.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>

class QThread;

class Vorschaudienst : public QObject {
    Q_OBJECT
public:
    explicit Vorschaudienst(QObject* eltern = nullptr);
    // Ends what is in hand (see beende).
    ~Vorschaudienst() override;

    // A picture for `auftrag`: computed at once when no job runs, else after the running one, unless another
    // request comes first. The fields of what earlier previews learned are filled in here.
    void fordere(Vorschauauftrag auftrag);
    // The request waiting for the running job goes; the running job goes on and is reported.
    void verwirfWartende();
    // Nothing in hand is reported any more: the waiting request goes, the running job's programs are stopped
    // (through its runner) and its thread is waited for. Returns whether a job was running.
    bool beende();
    // A job is being computed.
    bool rechnet() const { return m_imGang; }
    // A job is being computed, or a request waits for it.
    bool laeuft() const { return rechnet() || m_wartend.has_value(); }

    // The photo as the last job decoded it (the right button's uncorrected view uses it).
    const Vorschauquelle& quelle() const { return m_kenntnis.quelle; }
    // The decoded photo is forgotten (its work copy is gone, the list changed): the next job reads the photo
    // afresh, and a job running now does not bring back what it decoded.
    void vergissDekodiertes();
    // The search for the circle on `foto`: nothing when it was not searched, else what it found (which may be
    // no circle).
    std::optional<std::optional<Bildkreis>> gefundenerKreis(const QString& foto) const;
    // The next job of `foto` searches its circle again.
    void vergissKreis(const QString& foto);

signals:
    // A job begins for `foto`: the one asked for, or the one that waited.
    void gestartet(const QString& foto);
    // The picture of the latest request, or why there is none.
    void fertig(const Vorschauergebnis& ergebnis);

private:
    void starte(Vorschauauftrag auftrag);
    // On the caller's thread, once job `lauf` has its result.
    void gerechnet(const Vorschauergebnis& ergebnis, quint64 lauf, quint64 dekodierstand);
    void lasseFaden();

    bool m_imGang = false;               // started, and its result not yet taken
    QThread* m_faden = nullptr;          // computes the running job (none: it could not be started)
    ProzessLaeufer* m_laeufer = nullptr; // the running job's
    quint64 m_lauf = 0;                  // the running job's number: a result of another is stale
    std::optional<Vorschauauftrag> m_wartend;

    // What the jobs learned.
    Fotokenntnis m_kenntnis; // what the jobs learned of the photos
    quint64 m_dekodierstand = 0; // counts vergissDekodiertes
    std::map<QString, std::optional<Bildkreis>> m_gefundeneKreise;
};
