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

    // The values beside the settings lines, and whether the first photo's suggestion still differs.
    ladeZusatz();
    zeigeZusatz();
    zeigeVorschlag();

    if (const auto projektion = projektionAusText(profilText(m_ini, Profilfeld::Projektion)))
        waehle(ProjektionCombobox, eintrag(*projektion));
    if (const auto groesse = groessenmodusAusText(profilText(m_ini, Profilfeld::Groessenmodus)))
        waehle(GroesseCombobox, eintrag(*groesse));
    // The size, squeeze and ratio controls as the profile's choices call for them.
    aktualisiereSteuerung();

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
    const QString alt = AktivesProfilVollstaendig(m_ini) ? profilText(m_ini, Profilfeld::Name) : QString();
    BenenneProfil(m_ini, ProfilnameEdit->text());
    // The values beside the lines go with the name; another profile's entry under either name stays (a name
    // passed on the way while typing must not take it).
    const QString neu = ProfilnameEdit->text();
    if (alt != neu) {
        const int aktiv = m_ini.aktivesProfil();
        if (!nameMehrfach(alt, aktiv))
            m_zusaetze.erase(alt);
        if (!nameMehrfach(neu, aktiv))
            legeZusatzAb();
    }
    const int auswahl = ProfileCombobox->currentIndex();
    if (auswahl >= 0)
        ProfileCombobox->setItemText(auswahl, ProfilnameEdit->text());
}

void TGrundeinstellungen::neuClick()
{
    const int neu = NeuesProfil(m_ini);
    ProfileCombobox->addItem(ProfilNamen(m_ini).value(neu));
    // The copy takes the active profile's values beside the lines too.
    if (!nameMehrfach(ProfilNamen(m_ini).value(neu), neu))
        legeZusatzAb();
    ShowProfile();
}

void TGrundeinstellungen::LoeschenClick()
{
    const int k = ProfileCombobox->currentIndex();
    const QString name = ProfilNamen(m_ini).value(k);
    // The last profile stays; any other goes only when the photographer says so, as nothing brings it back.
    if (ProfilNamen(m_ini).size() > 1 &&
        !m_dialoge.frageJaNein(QStringLiteral("Profil löschen?"),
                               QStringLiteral("Soll das Profil „%1“ gelöscht werden? Das lässt sich nicht rückgängig "
                                              "machen.")
                                   .arg(name)))
        return;
    const ProfilLoeschung loeschung = LoescheProfil(m_ini, k);
    if (!loeschung.geloescht)
        return;
    if (!ProfilNamen(m_ini).contains(name))
        m_zusaetze.erase(name);
    if (loeschung.aktiv != k)
        waehle(ProfileCombobox, loeschung.aktiv);
    {
        const QSignalBlocker stumm(ProfileCombobox);
        ProfileCombobox->removeItem(loeschung.entfernt);
    }
    ShowProfile();
}
