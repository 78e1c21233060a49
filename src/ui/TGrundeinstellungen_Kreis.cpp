// A circular fisheye's controls (projection, field of view across the circle, where the circle lies) and its
// circle in the right button's view; the sensor outside the table, all shown from the profile values kept beside
// the settings lines (Profilzusatz, held by the Profilentwurf); the rows of the left column.
#include "ui/TGrundeinstellungen.h"

#include "app/Wertebereiche.h"

#include "ui/Auswahl.h"
#include "ui/Vorschaubild.h"
#include "preview/Vorschaubilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>
#include <vector>

namespace {

// The drop-down "Sensorangabe:" lists the sources in the order of the enum.
constexpr int AnzahlSensorquellen = 4;

// How near the rim (view pixels) a press grabs the rim rather than the circle.
constexpr double Randgriff = 8;

void faerbe(QLineEdit* feld, bool gueltig, const QColor& normal)
{
    QPalette farben = feld->palette();
    farben.setColor(QPalette::Base, gueltig ? normal : QColor(Qt::red));
    feld->setPalette(farben);
}

std::optional<double> wertIn(const QLineEdit* feld, const Wertebereich& bereich)
{
    if (!Ini::istDezimal(feld->text()) || !bereich.enthaelt(Ini::zuDezimal(feld->text())))
        return std::nullopt;
    return Ini::zuDezimal(feld->text());
}

} // namespace

// --- the left column ---

void TGrundeinstellungen::ordneSpalteAn(const Steuerung& steuerung)
{
    struct Teil {
        QWidget* w;
        int dy; // against the row's top, as designed
    };
    struct Zeile {
        int hoehe;
        std::vector<Teil> teile;
        bool sichtbar = true;
        int ueberhang = 0; // a slider reaches below the row's height: at least this much space follows
    };
    const bool kreis = steuerung.kreisSichtbar;
    const bool vorschlag = steuerung.vorschlagSichtbar;
    const std::vector<Zeile> zeilen = {
        {23, {{BildauswahlLabel, 0}, {Bilderauswahl, 0}, {BilderauswahlButton, 1}}},
        {23, {{ProfilBox, 0}, {ProfileCombobox, 0}, {neu, 1}}},
        {32, {{VorschlagText, 0}}, vorschlag},
        {23, {{VorschlagNeu, 0}, {VorschlagUebernehmen, 0}}, vorschlag},
        {23, {{Profilname, 0}, {ProfilnameEdit, 0}, {Loeschen, 2}}},
        {23, {{PfadZuNonaLabel, 0}, {PfadZuNona, 0}, {PfadZuNonaButton1, 1}}},
        {23, {{PfadZuExiftoolLabel, 0}, {PfadZuExiftool, 0}, {PfadZuExiftoolButton1, 1}}},
        {23, {{Objektiv, 0}, {ObjektivCombobox, 0}}},
        {23, {{KreisprojektionLabel, 0}, {KreisprojektionCombobox, 0}}, kreis},
        {23, {{KreisBildwinkelLabel, 0}, {KreisBildwinkelEdit, 0}, {KreisBildwinkelGrad, 0}, {BildkreisNeuSuchen, 0}},
         kreis},
        {30, {{BildkreisAnzeige, 0}}, kreis},
        {23, {{Brennweite, 0}, {BrennweiteEdit, 0}, {mm, 0}}},
        {23, {{Sensor, 0}, {SensorComboBox, 0}}},
        {23, {{SensorangabeLabel, 0}, {SensorangabeCombobox, 0}, {SensorCropfaktorEdit, 0}, {SensorBreiteEdit, 0},
              {SensorMal, 0}, {SensorHoeheEdit, 0}, {SensorMm, 0}}},
        {23, {{Projektion, 0}, {ProjektionCombobox, 0}}},
        {23, {{Stauchung, 0}, {StauchungTrackBar, 2}, {StauchungWert, 0}}, true, 4},
        {23, {{Ausgabegroesse, 0}, {GroesseCombobox, 0}}},
        {23, {{RatioLabel, 0}, {RatioTrackBar, 3}, {RatioWert, 0}}, true, 5},
        {23, {{Ausgabename, 0}, {AusgabenameComboBox, 0}}},
        {23, {{BerechneVorschau, 0}, {lastImage, -1}, {nextImage, -1}}},
        {23, {{DateiListeCombobox, 0}}},
    };
    // Between the photo row and the command buttons; with nothing extra shown the rows keep 34 pixels apart.
    constexpr int oben = 48;
    constexpr int unten = 582;
    auto vorschub = [](const Zeile& z, int abstand) { return z.hoehe + std::max(abstand, z.ueberhang); };
    int abstand = 11;
    for (; abstand > 0; --abstand) {
        int y = oben;
        const Zeile* letzte = nullptr;
        for (const Zeile& z : zeilen)
            if (z.sichtbar) {
                y += letzte ? vorschub(*letzte, abstand) : 0;
                letzte = &z;
            }
        if (!letzte || y + letzte->hoehe <= unten)
            break;
    }
    int y = oben;
    for (const Zeile& z : zeilen) {
        // Every change of the window's state ends here: a control already in place is left alone, so that
        // its frame is not marked for repainting (a slider's drag comes by at every step).
        for (const Teil& t : z.teile)
            if (t.w->y() != y + t.dy)
                t.w->move(t.w->x(), y + t.dy);
        if (z.sichtbar)
            y += vorschub(z, abstand);
    }
}

bool TGrundeinstellungen::kreisSichtbar() const
{
    return auswahlWert<Objektivtyp>(ObjektivCombobox) == Objektivtyp::Zirkulaer;
}

// --- the values beside the settings lines ---

void TGrundeinstellungen::zeigeZusatz()
{
    const Profilzusatz& z = m_entwurf.zusatz();
    const int art = int(kreisprojektionen().indexOf(z.kreisprojektion));
    {
        const QSignalBlocker stumm(KreisprojektionCombobox);
        KreisprojektionCombobox->setCurrentIndex(std::max(0, art));
    }
    KreisBildwinkelEdit->setText(Ini::alsDezimal(z.kreisBildwinkel));
    faerbe(KreisBildwinkelEdit, true, palette().color(QPalette::Base));
    zeigeSensorangabe();
    zeigeKreisAnzeige();
}

void TGrundeinstellungen::zeigeSensorangabe()
{
    const Sensorangabe& s = m_entwurf.zusatz().sensorangabe;
    {
        const QSignalBlocker stumm(SensorangabeCombobox);
        SensorangabeCombobox->setCurrentIndex(static_cast<int>(s.quelle));
    }
    const QColor normal = palette().color(QPalette::Base);
    SensorCropfaktorEdit->setText(s.cropfaktor > 0 ? Ini::alsDezimal(s.cropfaktor) : QString());
    SensorBreiteEdit->setText(s.breiteMm > 0 ? Ini::alsDezimal(s.breiteMm) : QString());
    SensorHoeheEdit->setText(s.hoeheMm > 0 ? Ini::alsDezimal(s.hoeheMm) : QString());
    for (QLineEdit* feld : {SensorCropfaktorEdit, SensorBreiteEdit, SensorHoeheEdit})
        faerbe(feld, true, normal);
    SensorMm->move(SensorHoeheEdit->x() + SensorHoeheEdit->width() + 2, SensorHoeheEdit->y());
    // Which of the fields show, and whether the table counts: the one rule.
    aktualisiereSteuerung();
}

void TGrundeinstellungen::zeigeKreisAnzeige()
{
    auto mitte = [](const Bildkreis& k) {
        return QStringLiteral("Mitte %1, %2; Radius %3 px").arg(qRound(k.mitteX)).arg(qRound(k.mitteY)).arg(qRound(k.radius));
    };
    QString text;
    if (!m_bildGezeigt || m_vorschauFuer != aktuellesFoto() || m_fotoGroesse.isEmpty())
        text = QStringLiteral("Bildkreis: wird mit der Vorschau eines Fotos gesucht");
    else if (m_vorschauKreis && m_kreisHerkunft == Kreisherkunft::Vorgegeben)
        text = QStringLiteral("Bildkreis: von Hand gesetzt (%1)").arg(mitte(*m_vorschauKreis));
    else if (m_vorschauKreis && m_kreisHerkunft == Kreisherkunft::Gefunden)
        text = QStringLiteral("Bildkreis: automatisch gefunden (%1)").arg(mitte(*m_vorschauKreis));
    else
        text = QStringLiteral("Bildkreis: nicht gefunden – Brennweite und Sensor gelten");
    BildkreisAnzeige->setText(text);
}

// --- handlers ---

void TGrundeinstellungen::KreisprojektionComboboxChange()
{
    const int i = KreisprojektionCombobox->currentIndex();
    const QList<Linsenart> arten = kreisprojektionen();
    if (i < 0 || i >= arten.size())
        return;
    const double winkel = m_entwurf.zusatz().kreisBildwinkel;
    m_entwurf.setzeKreisprojektion(arten.at(i));
    // A field of view the projection cannot draw became its widest (see Profilentwurf::setzeKreisprojektion).
    if (m_entwurf.zusatz().kreisBildwinkel != winkel) {
        KreisBildwinkelEdit->setText(Ini::alsDezimal(m_entwurf.zusatz().kreisBildwinkel));
        faerbe(KreisBildwinkelEdit, true, palette().color(QPalette::Base));
        m_dialoge.meldung(QStringLiteral("Die Projektion „%1“ bildet über den Bildkreis höchstens %2° ab; der Bildwinkel "
                                         "des Bildkreises ist jetzt %2°.")
                              .arg(kreisprojektionText(arten.at(i)), Ini::alsDezimal(m_entwurf.zusatz().kreisBildwinkel)));
    }
    ShowPicture();
}

void TGrundeinstellungen::KreisBildwinkelEditChange()
{
    const std::optional<double> winkel =
        wertIn(KreisBildwinkelEdit, KreisBildwinkelBereichFuer(m_entwurf.zusatz().kreisprojektion));
    faerbe(KreisBildwinkelEdit, winkel.has_value(), palette().color(QPalette::Base));
    if (!winkel)
        return;
    if (m_entwurf.setzeKreisBildwinkel(*winkel))
        starteTimer1Neu();
}

void TGrundeinstellungen::BildkreisNeuSuchenClick()
{
    const QString foto = aktuellesFoto();
    if (m_vorschauFuer == foto && !m_fotoGroesse.isEmpty())
        m_entwurf.vergissKreis(m_fotoGroesse);
    m_vorschau->vergissKreis(foto);
    ShowPicture();
}

void TGrundeinstellungen::SensorangabeComboboxChange()
{
    const int i = SensorangabeCombobox->currentIndex();
    if (i < 0 || i >= AnzahlSensorquellen)
        return;
    m_entwurf.waehleSensorquelle(static_cast<Sensorquelle>(i));
    // The fields show the source's values again, also after a typed value that was not taken.
    zeigeSensorangabe();
    if (brennweiteAnnehmbar())
        ShowPicture();
    else
        stelleBrennweiteWiederHer();
}

void TGrundeinstellungen::SensorWertEditChange()
{
    const QColor normal = palette().color(QPalette::Base);
    const Sensorquelle quelle = m_entwurf.zusatz().sensorangabe.quelle;
    bool geaendert = false;
    if (quelle == Sensorquelle::Cropfaktor) {
        const std::optional<double> crop = wertIn(SensorCropfaktorEdit, BereichFuer(Wertart::Cropfaktor));
        faerbe(SensorCropfaktorEdit, crop.has_value(), normal);
        if (!crop)
            return;
        geaendert = m_entwurf.setzeCropfaktor(*crop);
    } else if (quelle == Sensorquelle::Seiten) {
        const std::optional<double> breite = wertIn(SensorBreiteEdit, BereichFuer(Wertart::SensorMm));
        const std::optional<double> hoehe = wertIn(SensorHoeheEdit, BereichFuer(Wertart::SensorMm));
        faerbe(SensorBreiteEdit, breite.has_value(), normal);
        faerbe(SensorHoeheEdit, hoehe.has_value(), normal);
        if (!breite || !hoehe)
            return;
        geaendert = m_entwurf.setzeSensorseiten(*breite, *hoehe);
    }
    if (geaendert)
        starteTimer1Neu();
}

// --- the circle in the right button's view ---

std::optional<TGrundeinstellungen::Kreisansicht> TGrundeinstellungen::kreisImOriginal() const
{
    if (!kreisSichtbar() || m_unkorrigiert.isNull() || m_fotoGroesse.isEmpty() || m_vorschauFuer != aktuellesFoto())
        return std::nullopt;
    const QRect r = Vorschaubilder::Einpassung(m_unkorrigiert.width(), m_unkorrigiert.height(), originalBox());
    const double sx = r.width() / double(m_fotoGroesse.width());
    const double sy = r.height() / double(m_fotoGroesse.height());
    Kreisansicht k;
    Bildkreis kreis;
    if (m_vorschauKreis) {
        kreis = *m_vorschauKreis;
        k.gesetzt = m_kreisHerkunft == Kreisherkunft::Vorgegeben;
    } else {
        // None found: a circle inscribed in the frame, for the photographer to place.
        kreis = {(m_fotoGroesse.width() - 1) / 2.0, (m_fotoGroesse.height() - 1) / 2.0,
                 std::min(m_fotoGroesse.width(), m_fotoGroesse.height()) / 2.0};
    }
    // Pixel centres at integers: the photo's pixel edges run from -0.5 to W - 0.5.
    const QPointF gespeichert(r.x() + (kreis.mitteX + 0.5) * sx, r.y() + (kreis.mitteY + 0.5) * sy);
    const QSize kante = originalBox();
    k.mitte = Orientierung::ausExif(BildOrientierung).punkt(gespeichert, kante);
    k.radius = kreis.radius * sx;
    return k;
}

void TGrundeinstellungen::zeigeOriginal()
{
    if (m_originalAnsicht.isNull())
        return;
    const std::optional<Kreisansicht> k = m_gezogenerKreis ? m_gezogenerKreis : kreisImOriginal();
    if (!k) {
        setzeVorschauBild(QPixmap::fromImage(m_originalAnsicht));
        return;
    }
    QImage bild = m_originalAnsicht.convertToFormat(QImage::Format_RGB32);
    QPainter maler(&bild);
    maler.setRenderHint(QPainter::Antialiasing);
    // Dark under light, so that the rim shows on a bright sky and on the black surround alike.
    maler.setPen(QPen(QColor(0, 0, 0, 160), 3));
    maler.drawEllipse(k->mitte, k->radius, k->radius);
    QPen stift(k->gesetzt || m_gezogenerKreis ? QColor(255, 200, 0) : QColor(0, 220, 255), 1.5);
    if (!m_vorschauKreis && !m_gezogenerKreis)
        stift.setStyle(Qt::DashLine); // only a proposal: no circle was found
    maler.setPen(stift);
    maler.drawEllipse(k->mitte, k->radius, k->radius);
    maler.drawLine(k->mitte - QPointF(5, 0), k->mitte + QPointF(5, 0));
    maler.drawLine(k->mitte - QPointF(0, 5), k->mitte + QPointF(0, 5));
    maler.end();
    setzeVorschauBild(QPixmap::fromImage(bild));
}

void TGrundeinstellungen::speichereGezogenenKreis()
{
    if (!m_gezogenerKreis || m_fotoGroesse.isEmpty() || m_unkorrigiert.isNull())
        return;
    const QRect r = Vorschaubilder::Einpassung(m_unkorrigiert.width(), m_unkorrigiert.height(), originalBox());
    const double sx = r.width() / double(m_fotoGroesse.width());
    const double sy = r.height() / double(m_fotoGroesse.height());
    const QSize kante = originalBox();
    const QPointF gespeichert = Orientierung::ausExif(BildOrientierung).invers().punkt(m_gezogenerKreis->mitte, kante);
    Kreisvorgabe vorgabe;
    vorgabe.fotoBreite = m_fotoGroesse.width();
    vorgabe.fotoHoehe = m_fotoGroesse.height();
    // Dragged beyond the photo, it keeps the nearest circle a remap takes.
    vorgabe.kreis = BildkreisAufFoto({(gespeichert.x() - r.x()) / sx - 0.5, (gespeichert.y() - r.y()) / sy - 0.5,
                                      m_gezogenerKreis->radius / sx},
                                     vorgabe.fotoBreite, vorgabe.fotoHoehe);
    m_entwurf.setzeKreis(vorgabe);
    m_vorschauKreis = vorgabe.kreis;
    m_kreisHerkunft = Kreisherkunft::Vorgegeben;
    zeigeKreisAnzeige();
    ShowPicture();
}
