#pragma once
// Progress window of the batch: shows the photo and its step, the bar and the percentage, and takes the
// cancel press; after a cancel it says which outputs were finished and stay.
// The work itself is done by Stapel and the batch runner, on a worker thread; the window only shows what
// they report, and keeps the run report for the summary.
#include "app/ProzessLaeufer.h"
#include "app/Profilzusatz.h"
#include "batch/Laufbericht.h"

#include <QDialog>
#include <QImage>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>

class Dialoge;
class IniDaten;
class TBild;
class Stapel;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
struct Arbeitsumgebung;

class TFortschrittEntfische : public QDialog {
    Q_OBJECT
public:
    TFortschrittEntfische(Dialoge& dialoge, TBild& bild, QWidget* parent = nullptr);
    ~TFortschrittEntfische() override;
    // Shows the window, modal to its parent, and runs the batch over `bildliste` with the active profile.
    // Returns at once, without an event loop of its own; `finished` follows when the window has closed.
    // `daten` and `umgebung` must live until then.
    void oeffne(IniDaten& daten, const QStringList& bildliste, const Arbeitsumgebung& umgebung);

    // The profiles' values beside the settings lines, for the next run (none: the defaults).
    void setzeProfilzusaetze(const Profilzusaetze& zusaetze) { m_zusaetze = zusaetze; }
    // Where the results go (an output folder, the form of their names), beside the lines.
    void setzeAusgabe(const Ausgabevorgabe& ausgabe) { m_ausgabe = ausgabe; }

    // The runner for Nona and ExifTool; it is called from the worker thread.
    void setzeProzessLaeufer(ProzessLaeufer& laeufer) { m_laeufer = &laeufer; }
    bool laeuft() const { return m_arbeiter != nullptr; }
    // What the last run did.
    const Laufbericht& bericht() const { return m_bericht; }
    // The program is asked to end: no further photo is started, without the cancel message.
    void brichStillAb();

public slots:
    void AbbrechenClick();

protected:
    void reject() override;

private:
    void VorlanBatch();
    void laufBeendet();
    void vergissAuftrag();
    // The picker for the worker: shown here, the answer goes back through `antwort`.
    void waehleScheitel(const QImage& bild, const QString& foto, std::promise<std::optional<int>>& antwort);
    void scheitelGewaehlt(bool gewaehlt);

    class Melder;
    friend class Melder;

    Dialoge& m_dialoge;
    TBild& m_bild;
    QProzessLaeufer m_eigenerLaeufer;
    ProzessLaeufer* m_laeufer = &m_eigenerLaeufer;
    QProgressBar* m_balken = nullptr;
    QPushButton* m_abbrechen = nullptr;
    QLabel* m_prozent = nullptr;
    QLabel* m_schritt = nullptr;
    Laufbericht m_bericht;
    bool m_stillAbgebrochen = false;

    // One display's job.
    IniDaten* m_daten = nullptr;
    Profilzusaetze m_zusaetze;
    Ausgabevorgabe m_ausgabe;
    const Arbeitsumgebung* m_umgebung = nullptr;
    QStringList m_bildliste;
    std::unique_ptr<Melder> m_melder;
    std::unique_ptr<Stapel> m_stapel;
    QThread* m_arbeiter = nullptr;
    QString m_fehler; // what ended the batch, set by the worker before it ends
    Laufbericht m_laufErgebnis; // the batch's report, set by the worker before it ends
    int m_cursorStufen = 0;

    // The pick the worker waits for.
    std::promise<std::optional<int>>* m_scheitelAntwort = nullptr;
    QString m_scheitelFoto;
    int m_scheitelBildhoehe = 0;
};
