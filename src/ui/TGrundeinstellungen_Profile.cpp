// Filled in by the preview work; replace freely.
#include "ui/TGrundeinstellungen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>

#include "ui/Vorschaubild.h"

void TGrundeinstellungen::ShowProfile()
{
    const int a = m_ini.aktivesProfil();
    if (a >= 0 && a < ProfileCombobox->count())
        ProfileCombobox->setCurrentIndex(a);
    ProfilnameEdit->setText(m_ini.profilWert(Ini::Profil::Name));
    PfadZuNona->setText(m_ini.profilWert(Ini::Profil::PfadZuNona));
    PfadZuExiftool->setText(m_ini.profilWert(Ini::Profil::PfadZuExiftool));
    if (QFileInfo(PfadZuNona->text()).isFile()
        && m_ini.profilWert(Ini::Profil::Projektion) != Ini::Projektionen.at(1)) {
        BerechneVorschau->setEnabled(true);
        noPreview->hide();
        const bool an = BerechneVorschau->isChecked();
        nextImage->setVisible(an && Bildindex < m_bildliste.size() - 1);
        lastImage->setVisible(an && Bildindex > 0);
        DateiListeCombobox->setEnabled(an);
    } else {
        setzeVorschauUnmoeglich();
        nextImage->hide();
        lastImage->hide();
        DateiListeCombobox->setEnabled(false);
    }
    const int objektiv = Ini::Objektive.indexOf(m_ini.profilWert(Ini::Profil::Objektiv));
    if (objektiv >= 0)
        ObjektivCombobox->setCurrentIndex(objektiv);
    BrennweiteEdit->setText(m_ini.profilWert(Ini::Profil::Brennweite));
    const int projektion = Ini::Projektionen.indexOf(m_ini.profilWert(Ini::Profil::Projektion));
    if (projektion >= 0)
        ProjektionCombobox->setCurrentIndex(projektion);
    const int groesse = Ini::Groessenmodi.indexOf(m_ini.profilWert(Ini::Profil::Groessenmodus));
    if (groesse >= 0)
        GroesseCombobox->setCurrentIndex(groesse);
    StauchungTrackBar->setValue(Ini::zuGanzzahl(m_ini.profilWert(Ini::Profil::Stauchung)));
    SensorComboBox->setCurrentIndex(Ini::zuGanzzahl(m_ini.profilWert(Ini::Profil::Sensor)));
    RatioTrackBar->setValue(Ini::zuGanzzahl(m_ini.profilWert(Ini::Profil::Seitenverhaeltnis)));
    if (m_ini.flagGesetzt(Ini::Startdialog) || m_argumente.isEmpty())
        ShowPicture();
}

void TGrundeinstellungen::ProfileComboboxChange()
{
    m_ini.setzeZeile(Ini::AktivesProfil, QString::number(ProfileCombobox->currentIndex()));
    ShowProfile();
}

void TGrundeinstellungen::ProfilnameEditChange()
{
    m_ini.setzeProfilWert(Ini::Profil::Name, ProfilnameEdit->text());
    if (ProfileCombobox->currentIndex() >= 0)
        ProfileCombobox->setItemText(ProfileCombobox->currentIndex(), ProfilnameEdit->text());
}

void TGrundeinstellungen::neuClick() {}

void TGrundeinstellungen::LoeschenClick() {}
