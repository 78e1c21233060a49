#pragma once
// Expert settings: interpolation, TIFF compression, JPEG quality, size optimisation, and where results go.
// Edits header lines 11, 13, 15 and 17 of the settings and the output folder and name form beside them; what is
// taken over stays in memory until the settings are saved at shut-down.
#include <QDialog>

#include "app/Ausgabevorgabe.h"

class IniDaten;
class QLineEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

class TExpertenEinstellungen : public QDialog {
    Q_OBJECT
public:
    explicit TExpertenEinstellungen(QWidget* parent = nullptr);

    // Shows the dialog modally, centred on its parent, and returns when it is closed. `ausgabe`: the output
    // folder and name form, changed when taken over (without it, those fields are off).
    void zeigeModal(IniDaten& daten, Ausgabevorgabe* ausgabe = nullptr);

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
    Ausgabevorgabe* m_ausgabe = nullptr;

    QLabel* Interpolation = nullptr;
    QComboBox* InterpolationComboBox = nullptr;
    QLabel* TIFKompression = nullptr;
    QComboBox* TIFKompComboBox = nullptr;
    QLabel* JPGKompression = nullptr;
    QSlider* JPGKompTrackBar = nullptr;
    QLabel* JPGKompWert = nullptr;
    QCheckBox* Groessenoptimierung = nullptr;
    QLabel* Ausgabeordner = nullptr;
    QLineEdit* AusgabeordnerEdit = nullptr;
    QCheckBox* OhneLeerzeichen = nullptr;
    QPushButton* Verwerfen = nullptr;
    QPushButton* Default = nullptr;
    QPushButton* Uebernehmen = nullptr;
};
