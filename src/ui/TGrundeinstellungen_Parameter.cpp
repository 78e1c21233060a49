// The controls that edit the active profile's lens and output parameters. Each writes its value
// into the profile at once; the focal length is guarded by the lens model.
#include "ui/TGrundeinstellungen.h"

#include "app/Fehler.h"
#include "geometry/Brennweitengrenze.h"
#include "geometry/Objektiv.h"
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
    // Only what the check needs is read: the window also shows a profile with other values it cannot hold.
    const QString objektivText = profilText(m_ini, Profilfeld::Objektiv);
    const auto objektiv = objektivAusText(objektivText);
    if (!objektiv)
        return true; // no lens of the list: the remap refuses it with its own message
    const double f = Ini::zuDezimal(profilText(m_ini, Profilfeld::Brennweite));
    if (f > Ini::GroessteBrennweite) {
        // more would be refused when the settings are read again
        setzeProfilText(m_ini, Profilfeld::Brennweite, Ini::alsDezimal(Ini::GroessteBrennweite));
        return false;
    }
    Profil profil;
    profil.objektiv = *objektiv;
    profil.brennweite = f;
    // A sensor given by its crop factor or each photo's Exif is checked on each photo, by the remap (the
    // photo's shape decides its long side).
    profil.sensorangabe = m_aktiverZusatz.sensorangabe;
    if (profil.sensorangabe.quelle == Sensorquelle::Tabelle) {
        const QString sensorText = profilText(m_ini, Profilfeld::Sensor);
        const auto sensor = sensorAusText(sensorText);
        if (!sensor && std::isfinite(GroessterLinsenradius(LinsenartVon(*objektiv))))
            throw VorlanFehler(QStringLiteral("Das Profil enthält die unbekannte Sensorgröße \"%1\" (erlaubt sind 0 bis 3).")
                                   .arg(sensorText));
        if (!sensor)
            return true; // the remap refuses it with its own message
        profil.sensor = *sensor;
    }
    const std::optional<Brennweitengrenze> grenze = BrennweiteZuKurz(profil, kreisDesFotosBekannt());
    if (!grenze)
        return true;
    setzeProfilText(m_ini, Profilfeld::Brennweite, Ini::alsDezimal(grenze->kuerzeste));
    if (warum)
        *warum = BrennweiteZuKurzText(f, *objektiv, SensorBeschreibung(profil), *grenze) +
                 QStringLiteral(" Das Profil bekommt %1 mm.").arg(Ini::alsDezimal(grenze->kuerzeste));
    return false;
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
    platziert.kreise = m_aktiverZusatz.kreise;
    return platziert.kreisFuer(m_fotoGroesse.width(), m_fotoGroesse.height()).has_value();
}

void TGrundeinstellungen::stelleBrennweiteWiederHer()
{
    BrennweiteEdit->setText(profilText(m_ini, Profilfeld::Brennweite));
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
        setzeProfilText(m_ini, Profilfeld::Brennweite, BrennweiteEdit->text());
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
    setzeProfilText(m_ini, Profilfeld::Brennweite, BrennweiteEdit->text());
    if (brennweiteAnnehmbar())
        starteTimer1Neu();
    else
        stelleBrennweiteWiederHer();
    behandelt = true;
}

void TGrundeinstellungen::BrennweiteEditMouseWheelUp(bool& behandelt)
{
    const double wert = Ini::zuDezimal(BrennweiteEdit->text()) + 0.1;
    BrennweiteEdit->setText(Ini::alsDezimal(wert));
    setzeProfilText(m_ini, Profilfeld::Brennweite, BrennweiteEdit->text());
    if (brennweiteAnnehmbar())
        starteTimer1Neu();
    else
        stelleBrennweiteWiederHer();
    behandelt = true;
}

void TGrundeinstellungen::ObjektivComboboxChange()
{
    setzeProfilText(m_ini, Profilfeld::Objektiv, ObjektivCombobox->currentText());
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
    setzeProfilText(m_ini, Profilfeld::Sensor, QString::number(SensorComboBox->currentIndex()));
    if (brennweiteAnnehmbar())
        ShowPicture();
    else
        stelleBrennweiteWiederHer();
}

void TGrundeinstellungen::GroesseComboboxChange()
{
    setzeProfilText(m_ini, Profilfeld::Groessenmodus, GroesseCombobox->currentText());
    aktualisiereSteuerung();
    ShowPicture();
}

void TGrundeinstellungen::ProjektionComboboxChange()
{
    const auto projektion = auswahlWert<::Projektion>(ProjektionCombobox);
    setzeProfilText(m_ini, Profilfeld::Projektion, ProjektionCombobox->currentText());
    if (projektion == ::Projektion::Rektilinear) {
        setzeProfilText(m_ini, Profilfeld::Groessenmodus, alsText(Groessenmodus::WieEingang));
        const QSignalBlocker stumm(GroesseCombobox);
        GroesseCombobox->setCurrentIndex(eintrag(Groessenmodus::WieEingang));
    }
    aktualisiereSteuerung();
    ShowPicture();
}

void TGrundeinstellungen::StauchungTrackBarChange()
{
    const QString wert = QString::number(StauchungTrackBar->value());
    setzeProfilText(m_ini, Profilfeld::Stauchung, wert);
    StauchungWert->setText(wert);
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
    const QString wert = QString::number(StauchungTrackBar->value());
    setzeProfilText(m_ini, Profilfeld::Stauchung, wert);
    StauchungWert->setText(wert);
    ShowPicture();
}

void TGrundeinstellungen::RatioTrackBarChange()
{
    RatioWert->setText(alsVerhaeltnis(RatioTrackBar->value()));
    setzeProfilText(m_ini, Profilfeld::Seitenverhaeltnis, QString::number(RatioTrackBar->value()));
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
    setzeProfilText(m_ini, Profilfeld::Seitenverhaeltnis, QString::number(RatioTrackBar->value()));
    ShowPicture();
}
