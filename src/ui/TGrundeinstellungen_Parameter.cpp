// The controls that edit the active profile's lens and output parameters. Each writes its value
// into the profile at once; the focal length is guarded by the lens model.
#include "ui/TGrundeinstellungen.h"

#include "geometry/Objektiv.h"
#include "ui/Vorschaubild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace {

QString alsVerhaeltnis(int position)
{
    return QString::number(position / 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

void TGrundeinstellungen::starteTimer1Neu()
{
    Timer1->stop();
    Timer1->start();
}

void TGrundeinstellungen::setzeBrennweitenFarbe(bool zahl)
{
    QPalette farben = BrennweiteEdit->palette();
    farben.setColor(QPalette::Base, zahl ? palette().color(QPalette::Base) : QColor(Qt::red));
    BrennweiteEdit->setPalette(farben);
}

bool TGrundeinstellungen::brennweiteAnnehmbar()
{
    Profil profil = leseProfil(m_ini);
    const auto kuerzeste = CheckFocalLength(profil.objektiv, profil.brennweite, profil.sensor);
    if (!kuerzeste)
        return true;
    profil.brennweite = *kuerzeste;
    schreibeProfil(m_ini, profil);
    return false;
}

void TGrundeinstellungen::stelleBrennweiteWiederHer()
{
    BrennweiteEdit->setText(m_ini.profilWert(Ini::Profil::Brennweite));
    // Later, so that a focus change in progress has ended before the edit takes the focus back.
    QTimer::singleShot(0, BrennweiteEdit, [edit = BrennweiteEdit] { edit->setFocus(Qt::OtherFocusReason); });
}

void TGrundeinstellungen::BrennweiteEditChange()
{
    setzeBrennweitenFarbe(Ini::istDezimal(BrennweiteEdit->text()));
}

void TGrundeinstellungen::BrennweiteEditEditingDone()
{
    // Only a move of the focus inside this window ends the editing; another window taking the
    // activation (a message box, say) does not.
    if (m_brennweiteFertigLaeuft || geschlossen() || !isVisible() || !isActiveWindow())
        return;
    m_brennweiteFertigLaeuft = true;
    const auto ende = qScopeGuard([this] { m_brennweiteFertigLaeuft = false; });

    if (Ini::istDezimal(BrennweiteEdit->text()))
        m_ini.setzeProfilWert(Ini::Profil::Brennweite, BrennweiteEdit->text());
    else
        QTimer::singleShot(0, BrennweiteEdit, [edit = BrennweiteEdit] { edit->setFocus(Qt::OtherFocusReason); });

    if (brennweiteAnnehmbar())
        ShowPicture();
    else
        stelleBrennweiteWiederHer();
}

void TGrundeinstellungen::BrennweiteEditMouseWheelDown(bool& behandelt)
{
    const double wert = Ini::zuDezimal(BrennweiteEdit->text()) - 0.1;
    BrennweiteEdit->setText(Ini::alsDezimal(wert));
    m_ini.setzeProfilWert(Ini::Profil::Brennweite, BrennweiteEdit->text());
    if (brennweiteAnnehmbar())
        starteTimer1Neu();
    else
        stelleBrennweiteWiederHer();
    behandelt = true;
}

void TGrundeinstellungen::BrennweiteEditMouseWheelUp(bool& behandelt)
{
    // A longer focal length never falls below a lens limit.
    const double wert = Ini::zuDezimal(BrennweiteEdit->text()) + 0.1;
    BrennweiteEdit->setText(Ini::alsDezimal(wert));
    m_ini.setzeProfilWert(Ini::Profil::Brennweite, BrennweiteEdit->text());
    starteTimer1Neu();
    behandelt = true;
}

void TGrundeinstellungen::ObjektivComboboxChange()
{
    m_ini.setzeProfilWert(Ini::Profil::Objektiv, ObjektivCombobox->currentText());
    if (brennweiteAnnehmbar())
        ShowPicture();
    else
        stelleBrennweiteWiederHer();
}

void TGrundeinstellungen::SensorComboBoxChange()
{
    m_ini.setzeProfilWert(Ini::Profil::Sensor, QString::number(SensorComboBox->currentIndex()));
    if (brennweiteAnnehmbar())
        ShowPicture();
    else
        stelleBrennweiteWiederHer();
}

void TGrundeinstellungen::GroesseComboboxChange()
{
    const QString modus = GroesseCombobox->currentText();
    m_ini.setzeProfilWert(Ini::Profil::Groessenmodus, modus);
    if (modus == Ini::Groessenmodi.at(2) || modus == Ini::Groessenmodi.at(0) || modus == Ini::Groessenmodi.at(1)) {
        const bool frei = modus == Ini::Groessenmodi.at(2);
        RatioLabel->setEnabled(frei);
        RatioTrackBar->setEnabled(frei);
        RatioWert->setEnabled(frei);
    }
    ShowPicture();
}

void TGrundeinstellungen::setzeParameterNachProjektion(int projektion)
{
    const bool rectilinear = projektion == 2;
    const bool freieGroesse = !rectilinear && GroesseCombobox->currentIndex() == 2;
    Ausgabegroesse->setEnabled(!rectilinear);
    GroesseCombobox->setEnabled(!rectilinear);
    RatioLabel->setEnabled(freieGroesse);
    RatioTrackBar->setEnabled(freieGroesse);
    RatioWert->setEnabled(freieGroesse);
    Stauchung->setEnabled(!rectilinear);
    StauchungTrackBar->setEnabled(!rectilinear);
    StauchungWert->setEnabled(!rectilinear);
}

void TGrundeinstellungen::ProjektionComboboxChange()
{
    const int projektion = ProjektionCombobox->currentIndex();
    m_ini.setzeProfilWert(Ini::Profil::Projektion, ProjektionCombobox->currentText());
    if (projektion == 2) {
        m_ini.setzeProfilWert(Ini::Profil::Groessenmodus, Ini::Groessenmodi.at(0));
        const QSignalBlocker stumm(GroesseCombobox);
        GroesseCombobox->setCurrentIndex(0);
    }
    if (projektion >= 0 && projektion <= 2)
        setzeParameterNachProjektion(projektion);
    ShowPicture();
}

void TGrundeinstellungen::StauchungTrackBarChange()
{
    const QString wert = QString::number(StauchungTrackBar->value());
    m_ini.setzeProfilWert(Ini::Profil::Stauchung, wert);
    StauchungWert->setText(wert);
}

void TGrundeinstellungen::StauchungTrackBarMouseUp()
{
    ShowPicture();
}

void TGrundeinstellungen::StauchungTrackBarMouseWheel(bool&)
{
    // Not handled: the slider moves by the wheel too, and its change handler stores the position.
    starteTimer1Neu();
}

void TGrundeinstellungen::StauchungWertDblClick()
{
    StauchungTrackBar->setValue(100);
    const QString wert = QString::number(StauchungTrackBar->value());
    m_ini.setzeProfilWert(Ini::Profil::Stauchung, wert);
    StauchungWert->setText(wert);
    ShowPicture();
}

void TGrundeinstellungen::RatioTrackBarChange()
{
    RatioWert->setText(alsVerhaeltnis(RatioTrackBar->value()));
    m_ini.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, QString::number(RatioTrackBar->value()));
}

void TGrundeinstellungen::RatioTrackBarMouseUp()
{
    ShowPicture();
}

void TGrundeinstellungen::RatioTrackBarMouseWheel(bool&)
{
    starteTimer1Neu();
}

void TGrundeinstellungen::RatioWertDblClick()
{
    RatioWert->setText(QStringLiteral("1,33"));
    RatioTrackBar->setValue(133);
    m_ini.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, QString::number(RatioTrackBar->value()));
    ShowPicture();
}
