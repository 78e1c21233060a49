#pragma once
// Progress window of the batch: shows the photo and its step, the bar and the percentage, and takes the
// cancel press; after a cancel it says which outputs were finished and stay.
// The work itself is done by Stapel.
#include "app/ProzessLaeufer.h"
#include "batch/Laufbericht.h"

#include <QDialog>
#include <QStringList>

class Dialoge;
class IniDaten;
class TBild;
class Stapel;
class QLabel;
class QProgressBar;
class QPushButton;
struct Arbeitsumgebung;

class TFortschrittEntfische : public QDialog {
    Q_OBJECT
public:
    TFortschrittEntfische(Dialoge& dialoge, TBild& bild, QWidget* parent = nullptr);
    ~TFortschrittEntfische() override;
    // Shows the window modally; its activation runs the batch over `bildliste` with the active profile.
    void zeigeModal(IniDaten& daten, const QStringList& bildliste, const Arbeitsumgebung& umgebung);

    // The runner for Nona and ExifTool (default: one that keeps the window painting and the cancel button live).
    void setzeProzessLaeufer(ProzessLaeufer& laeufer) { m_laeufer = &laeufer; }
    bool laeuft() const { return m_stapel != nullptr; }
    // What the last run did.
    const Laufbericht& bericht() const { return m_bericht; }
    // The program is asked to end: no further photo is started, without the cancel message.
    void brichStillAb();

public slots:
    void AbbrechenClick();

protected:
    bool event(QEvent* ereignis) override;
    void showEvent(QShowEvent* ereignis) override;
    void reject() override;

private:
    void VorlanBatch();

    class Melder;
    friend class Melder;

    Dialoge& m_dialoge;
    TBild& m_bild;
    QProzessLaeufer m_eigenerLaeufer{QProzessLaeufer::Warten::MitEingaben};
    ProzessLaeufer* m_laeufer = &m_eigenerLaeufer;
    QProgressBar* m_balken = nullptr;
    QPushButton* m_abbrechen = nullptr;
    QLabel* m_prozent = nullptr;
    QLabel* m_schritt = nullptr;
    Laufbericht m_bericht;
    bool m_stillAbgebrochen = false;

    // One display's job.
    IniDaten* m_daten = nullptr;
    const Arbeitsumgebung* m_umgebung = nullptr;
    QStringList m_bildliste;
    Stapel* m_stapel = nullptr;
    bool m_gestartet = false;
    int m_cursorStufen = 0;
};
