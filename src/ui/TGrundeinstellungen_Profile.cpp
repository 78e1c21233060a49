// Showing the active profile in the controls, choosing, creating, renaming and deleting profiles.
#include "ui/TGrundeinstellungen.h"
#include "ui/Auswahl.h"

#include "ui/Vorschaubild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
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
    const int a = m_entwurf.aktivesProfil();
    if (a >= 0 && a < ProfileCombobox->count())
        waehle(ProfileCombobox, a);

    // Setting texts runs their change handlers, as a user's edit would.
    ProfilnameEdit->setText(m_entwurf.name());
    m_nameVorEingabe = m_entwurf.name(); // also where the field showed that text already
    PfadZuNona->setText(alsText(m_entwurf.remapper()));
    PfadZuExiftool->setText(alsExifToolText(m_entwurf.exiftool()));

    // The profile's Nona path decides whether there can be a preview.
    aktualisiereSteuerung();

    if (const auto objektiv = m_entwurf.objektiv())
        waehle(ObjektivCombobox, eintrag(*objektiv));

    BrennweiteEdit->setText(m_entwurf.brennweiteText());

    // The values beside the settings lines, and whether the first photo's suggestion still differs.
    zeigeZusatz();
    zeigeVorschlag();

    if (const auto projektion = m_entwurf.projektion())
        waehle(ProjektionCombobox, eintrag(*projektion));
    if (const auto groesse = m_entwurf.groessenmodus())
        waehle(GroesseCombobox, eintrag(*groesse));
    // The size, squeeze and ratio controls as the profile's choices call for them.
    aktualisiereSteuerung();

    // The sliders keep their ranges; a change of position stores it through the change handler.
    StauchungTrackBar->setValue(m_entwurf.stauchung());
    if (const auto sensor = m_entwurf.sensor())
        waehle(SensorComboBox, eintrag(*sensor));
    RatioTrackBar->setValue(m_entwurf.seitenverhaeltnis());

    // The direct batch (start dialog off, photos on the command line) needs no preview.
    if (m_entwurf.startdialog() || m_argumente.isEmpty())
        ShowPicture();
}

void TGrundeinstellungen::ProfileComboboxChange()
{
    m_entwurf.waehleProfil(ProfileCombobox->currentIndex());
    ShowProfile();
}

void TGrundeinstellungen::ProfilnameEditChange()
{
    // The values beside the lines go with the name (see Profilentwurf::benenneProfil). A name another profile
    // bears is not taken and shows in red: typing may pass it on the way to another name.
    const QString name = ProfilnameEdit->text();
    const bool vergeben = m_entwurf.nameMehrfach(name, m_entwurf.aktivesProfil());
    QPalette farben = ProfilnameEdit->palette();
    farben.setColor(QPalette::Base, vergeben ? QColor(Qt::red) : palette().color(QPalette::Base));
    ProfilnameEdit->setPalette(farben);
    if (!vergeben) {
        m_entwurf.benenneProfil(name);
        const int auswahl = ProfileCombobox->currentIndex();
        if (auswahl >= 0)
            ProfileCombobox->setItemText(auswahl, name);
    }
    // A name set from code (a profile shown, a suggestion's name) is no typing.
    if (!ProfilnameEdit->isModified())
        m_nameVorEingabe = name;
}

void TGrundeinstellungen::ProfilnameEditEditingDone()
{
    const QString name = ProfilnameEdit->text();
    if (!m_entwurf.nameMehrfach(name, m_entwurf.aktivesProfil()) || name == m_nameVorEingabe) {
        // Taken (or two of one name in a file edited by hand, said once at the start): the typing is over.
        ProfilnameEdit->setModified(false);
        m_nameVorEingabe = name;
        return;
    }
    // The name is another profile's: the profile keeps the one it had, and the field shows it again.
    const QString alt = m_nameVorEingabe;
    ProfilnameEdit->setText(alt);
    m_dialoge.meldung(QStringLiteral("Den Namen „%1“ trägt schon ein anderes Profil; jedes Profil braucht einen eigenen "
                                     "Namen. Das Profil heißt weiter „%2“.")
                          .arg(name, alt));
}

void TGrundeinstellungen::neuClick()
{
    const int neu = m_entwurf.neuesProfil();
    ProfileCombobox->addItem(m_entwurf.profilNamen().value(neu));
    ShowProfile();
}

void TGrundeinstellungen::LoeschenClick()
{
    const int k = ProfileCombobox->currentIndex();
    const QStringList namen = m_entwurf.profilNamen();
    // The last profile stays; any other goes only when the photographer says so, as nothing brings it back.
    if (namen.size() > 1 &&
        !m_dialoge.frageJaNein(QStringLiteral("Profil löschen?"),
                               QStringLiteral("Soll das Profil „%1“ gelöscht werden? Das lässt sich nicht rückgängig "
                                              "machen.")
                                   .arg(namen.value(k))))
        return;
    const ProfilLoeschung loeschung = m_entwurf.loescheProfil(k);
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
