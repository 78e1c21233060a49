// Showing the active profile in the controls, choosing, creating, renaming and deleting profiles.
#include "ui/TGrundeinstellungen.h"
#include "ui/Auswahl.h"

#include "app/Profile.h"
#include "ui/Vorschaubild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace {

// Selecting an item from code runs no handler.
void waehle(QComboBox* liste, int index)
{
    const QSignalBlocker stumm(liste);
    liste->setCurrentIndex(index);
}

} // namespace

void TGrundeinstellungen::ShowProfile()
{
    const int a = m_ini.aktivesProfil();
    if (a >= 0 && a < ProfileCombobox->count())
        waehle(ProfileCombobox, a);

    // Setting texts runs their change handlers, as a user's edit would.
    ProfilnameEdit->setText(profilText(m_ini, Profilfeld::Name));
    PfadZuNona->setText(profilText(m_ini, Profilfeld::NonaPfad));
    PfadZuExiftool->setText(profilText(m_ini, Profilfeld::ExiftoolPfad));

    // The profile's Nona path decides whether there can be a preview.
    aktualisiereSteuerung();

    if (const auto objektiv = objektivAusText(profilText(m_ini, Profilfeld::Objektiv)))
        waehle(ObjektivCombobox, eintrag(*objektiv));

    BrennweiteEdit->setText(profilText(m_ini, Profilfeld::Brennweite));

    if (const auto projektion = projektionAusText(profilText(m_ini, Profilfeld::Projektion))) {
        waehle(ProjektionCombobox, eintrag(*projektion));
        for (QWidget* w : {static_cast<QWidget*>(Ausgabegroesse), static_cast<QWidget*>(GroesseCombobox),
                           static_cast<QWidget*>(Stauchung), static_cast<QWidget*>(StauchungTrackBar),
                           static_cast<QWidget*>(StauchungWert)})
            w->setEnabled(*projektion != ::Projektion::Rektilinear);
    }

    // The ratio controls follow the size mode alone.
    if (const auto groesse = groessenmodusAusText(profilText(m_ini, Profilfeld::Groessenmodus))) {
        waehle(GroesseCombobox, eintrag(*groesse));
        for (QWidget* w : {static_cast<QWidget*>(RatioLabel), static_cast<QWidget*>(RatioTrackBar),
                           static_cast<QWidget*>(RatioWert)})
            w->setEnabled(*groesse == Groessenmodus::Benutzerdefiniert);
    }

    // The sliders keep their ranges; a change of position stores it through the change handler.
    StauchungTrackBar->setValue(Ini::zuGanzzahl(profilText(m_ini, Profilfeld::Stauchung)));
    const int sensor = Ini::zuGanzzahl(profilText(m_ini, Profilfeld::Sensor));
    if (sensor >= 0 && sensor < SensorComboBox->count())
        waehle(SensorComboBox, sensor);
    RatioTrackBar->setValue(Ini::zuGanzzahl(profilText(m_ini, Profilfeld::Seitenverhaeltnis)));

    // The direct batch (start dialog off, photos on the command line) needs no preview.
    if (kopfFlag(m_ini, Kopffeld::Startdialog) || m_argumente.isEmpty())
        ShowPicture();
}

void TGrundeinstellungen::ProfileComboboxChange()
{
    WaehleProfil(m_ini, ProfileCombobox->currentIndex());
    ShowProfile();
}

void TGrundeinstellungen::ProfilnameEditChange()
{
    BenenneProfil(m_ini, ProfilnameEdit->text());
    const int auswahl = ProfileCombobox->currentIndex();
    if (auswahl >= 0)
        ProfileCombobox->setItemText(auswahl, ProfilnameEdit->text());
}

void TGrundeinstellungen::neuClick()
{
    const int neu = NeuesProfil(m_ini);
    ProfileCombobox->addItem(ProfilNamen(m_ini).value(neu));
    ShowProfile();
}

void TGrundeinstellungen::LoeschenClick()
{
    const int k = ProfileCombobox->currentIndex();
    const ProfilLoeschung loeschung = LoescheProfil(m_ini, k);
    if (!loeschung.geloescht)
        return;
    if (loeschung.aktiv != k)
        waehle(ProfileCombobox, loeschung.aktiv);
    {
        const QSignalBlocker stumm(ProfileCombobox);
        ProfileCombobox->removeItem(loeschung.entfernt);
    }
    ShowProfile();
}
