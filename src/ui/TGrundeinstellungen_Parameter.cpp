// The controls that edit the active profile's lens and output parameters. Each writes its value
// into the profile at once; the focal length is guarded by the lens model.
#include "ui/TGrundeinstellungen.h"

#include "app/Fehler.h"
#include "remap/Remapper.h"
#include "ui/Auswahl.h"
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

#include <cmath>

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

bool TGrundeinstellungen::brennweiteAnnehmbar(QString* warum)
{
    return m_entwurf.brennweiteAnnehmbar(kreisDesFotosBekannt(), warum);
}

bool TGrundeinstellungen::kreisDesFotosBekannt() const
{
    const QString foto = aktuellesFoto();
    if (foto.isEmpty())
        return false;
    if (const auto gesucht = m_vorschau->gefundenerKreis(foto); gesucht && *gesucht)
        return true;
    if (m_vorschauFuer != foto || m_fotoGroesse.isEmpty())
        return false;
    Profil platziert;
    platziert.kreise = m_entwurf.zusatz().kreise;
    return platziert.kreisFuer(m_fotoGroesse.width(), m_fotoGroesse.height()).has_value();
}

void TGrundeinstellungen::stelleBrennweiteWiederHer()
{
    BrennweiteEdit->setText(m_entwurf.brennweiteText());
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

    // A number is stored as typed; leaving the field always shows the preview of what is stored (a value
    // corrected before may not have had one yet).
    if (Ini::istDezimal(BrennweiteEdit->text()))
        m_entwurf.setzeBrennweiteText(BrennweiteEdit->text());
    else
        QTimer::singleShot(0, BrennweiteEdit, [edit = BrennweiteEdit] { edit->setFocus(Qt::OtherFocusReason); });

    // A value too short is refused in words once the field is left (not while it is typed), and the field
    // shows the shortest that works.
    QString warum;
    if (brennweiteAnnehmbar(&warum)) {
        ShowPicture();
    } else {
        stelleBrennweiteWiederHer();
        if (!warum.isEmpty())
            m_dialoge.meldung(warum);
    }
}

void TGrundeinstellungen::BrennweiteEditMouseWheelDown(bool& behandelt)
{
    const double wert = Ini::zuDezimal(BrennweiteEdit->text()) - 0.1;
    BrennweiteEdit->setText(Ini::alsDezimal(wert));
    const bool geaendert = m_entwurf.setzeBrennweite(wert);
    if (!brennweiteAnnehmbar())
        stelleBrennweiteWiederHer();
    else if (geaendert)
        starteTimer1Neu();
    behandelt = true;
}

void TGrundeinstellungen::BrennweiteEditMouseWheelUp(bool& behandelt)
{
    const double wert = Ini::zuDezimal(BrennweiteEdit->text()) + 0.1;
    BrennweiteEdit->setText(Ini::alsDezimal(wert));
    const bool geaendert = m_entwurf.setzeBrennweite(wert);
    if (!brennweiteAnnehmbar())
        stelleBrennweiteWiederHer();
    else if (geaendert)
        starteTimer1Neu();
    behandelt = true;
}

void TGrundeinstellungen::ObjektivComboboxChange()
{
    if (const auto objektiv = auswahlWert<Objektivtyp>(ObjektivCombobox))
        m_entwurf.setzeObjektiv(*objektiv);
    // The circle's rows appear for a circular fisheye only.
    zeigeKreisAnzeige();
    aktualisiereSteuerung();
    if (brennweiteAnnehmbar())
        ShowPicture();
    else
        stelleBrennweiteWiederHer();
}

void TGrundeinstellungen::SensorComboBoxChange()
{
    if (const auto sensor = auswahlWert<Sensorgroesse>(SensorComboBox))
        m_entwurf.setzeSensor(*sensor);
    if (brennweiteAnnehmbar())
        ShowPicture();
    else
        stelleBrennweiteWiederHer();
}

void TGrundeinstellungen::GroesseComboboxChange()
{
    if (const auto groesse = auswahlWert<Groessenmodus>(GroesseCombobox))
        m_entwurf.setzeGroessenmodus(*groesse);
    aktualisiereSteuerung();
    ShowPicture();
}

void TGrundeinstellungen::ProjektionComboboxChange()
{
    if (const auto projektion = auswahlWert<::Projektion>(ProjektionCombobox))
        m_entwurf.setzeProjektion(*projektion);
    // A rectilinear view takes the input's size: the profile says so now.
    if (const auto groesse = m_entwurf.groessenmodus()) {
        const QSignalBlocker stumm(GroesseCombobox);
        GroesseCombobox->setCurrentIndex(eintrag(*groesse));
    }
    aktualisiereSteuerung();
    // A pick of the same item computes the preview again: the photographer's way to try once more.
    ShowPicture();
}

void TGrundeinstellungen::StauchungTrackBarChange()
{
    m_entwurf.setzeStauchung(StauchungTrackBar->value());
    StauchungWert->setText(QString::number(StauchungTrackBar->value()));
    folgeDemRegler(StauchungTrackBar);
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
    m_entwurf.setzeStauchung(StauchungTrackBar->value());
    StauchungWert->setText(QString::number(StauchungTrackBar->value()));
    ShowPicture();
}

void TGrundeinstellungen::RatioTrackBarChange()
{
    RatioWert->setText(alsVerhaeltnis(RatioTrackBar->value()));
    m_entwurf.setzeSeitenverhaeltnis(RatioTrackBar->value());
    folgeDemRegler(RatioTrackBar);
}

void TGrundeinstellungen::folgeDemRegler(const QSlider* regler)
{
    // The built-in remapper re-renders from memory fast enough for the preview to follow a drag; with nona
    // it waits for the release.
    if (regler->isSliderDown() && RemapperwahlAusText(PfadZuNona->text()).istEingebaut())
        ShowPicture();
}

void TGrundeinstellungen::folgeDerReglertaste()
{
    // As a drag: at once, bilinear, from memory; the sharp picture follows when no further key waits. nona
    // takes its time for each picture, so it waits for the keys to rest.
    if (!RemapperwahlAusText(PfadZuNona->text()).istEingebaut()) {
        starteTimer1Neu();
        return;
    }
    m_reglerTaste = true;
    struct Zurueck {
        bool& merker;
        ~Zurueck() { merker = false; }
    } zurueck{m_reglerTaste};
    ShowPicture();
}

bool TGrundeinstellungen::reglerGezogen() const
{
    return StauchungTrackBar->isSliderDown() || RatioTrackBar->isSliderDown();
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
    m_entwurf.setzeSeitenverhaeltnis(RatioTrackBar->value());
    ShowPicture();
}
