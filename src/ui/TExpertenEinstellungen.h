#pragma once
// Expert settings: interpolation, TIFF compression, JPEG quality, size optimisation.
// Edits header lines 11, 13, 15 and 17 of the settings; what is taken over stays in memory
// until the settings are saved at shut-down.
#include <QDialog>

class IniDaten;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

class TExpertenEinstellungen : public QDialog {
    Q_OBJECT
public:
    explicit TExpertenEinstellungen(QWidget* parent = nullptr);

    // Shows the dialog modally, centred on its parent, and returns when it is closed.
    void zeigeModal(IniDaten& daten);

    // Event handlers (public so the window logic can be read and driven like the controls).
    void FormActivate();
    void JPGKompTrackBarChange();
    void JPGKompWertDblClick();
    void DefaultClick();
    void UebernehmenClick();
    void VerwerfenClick();

protected:
    bool event(QEvent* ereignis) override;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    void zentriere();

    IniDaten* m_daten = nullptr; // set only while the dialog is shown

    QLabel* Interpolation = nullptr;
    QComboBox* InterpolationComboBox = nullptr;
    QLabel* TIFKompression = nullptr;
    QComboBox* TIFKompComboBox = nullptr;
    QLabel* JPGKompression = nullptr;
    QSlider* JPGKompTrackBar = nullptr;
    QLabel* JPGKompWert = nullptr;
    QCheckBox* Groessenoptimierung = nullptr;
    QPushButton* Verwerfen = nullptr;
    QPushButton* Default = nullptr;
    QPushButton* Uebernehmen = nullptr;
};
