// The preview: the current photo remapped with the active profile by the preview service (Vorschaudienst),
// fitted into the image view (which grows with the window) and turned upright, or a region of it at 100 %
// that a drag moves; the uncorrected photo while the right button is held; the reference line dragged with
// the left button; the wheel timer.
#include "ui/TGrundeinstellungen.h"

#include "app/Dialoge.h"
#include "ui/TBild.h"
#include "geometry/Orientierung.h"
#include "geometry/RemapJob.h"
#include "remap/Remapper.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"
#include "imaging/ExifTool.h"
#include "ui/Vorschaubild.h"
#include "preview/Vorschauarbeit.h"
#include "preview/Vorschaubilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QPixmap>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString Fenstertitel = QStringLiteral("Grundeinstellungen");

} // namespace

QString TGrundeinstellungen::aktuellesFoto() const
{
    return Bildindex >= 0 && Bildindex < m_bildliste.size() ? m_bildliste.at(Bildindex) : QString();
}

QString TGrundeinstellungen::vorschauTitel(const QString& leittext) const
{
    return leittext + QString::number(Bildindex + 1) + QStringLiteral(" von ") + QString::number(m_bildliste.size())
        + QStringLiteral(": ") + DateiName(aktuellesFoto());
}

bool TGrundeinstellungen::vorschauVorbedingungen() const
{
    const Steuerzustand z = steuerzustand();
    return z.remapperDa && z.vorschauAn && z.index >= 0 && z.index < z.anzahl;
}

void TGrundeinstellungen::ShowPicture()
{
    if (geschlossen())
        return;
    // Every change of the profile ends here: the suggestion may fit it now, or no longer.
    zeigeVorschlag();
    if (!vorschauVorbedingungen()) {
        m_vorschau->verwirfWartende();
        m_bildGezeigt = false;
        aktualisiereSteuerung();
        return;
    }
    aktualisiereSteuerung();
    Vorschauauftrag auftrag;
    auftrag.foto = aktuellesFoto();
    auftrag.werte = {m_entwurf.profil(), m_entwurf.einstellungen()};
    auftrag.umgebung = m_umgebung;
    if (auftrag.werte.profil.objektiv == Objektivtyp::Zirkulaer) {
        // The circle for the photo's size when the window knows it; the worker finds what is missing.
        if (m_vorschauFuer == auftrag.foto && !m_fotoGroesse.isEmpty()) {
            auftrag.fotoGroesse = m_fotoGroesse;
            auftrag.bildkreis = auftrag.werte.profil.kreisFuer(m_fotoGroesse.width(), m_fotoGroesse.height());
            if (!auftrag.bildkreis)
                if (const auto gesucht = m_vorschau->gefundenerKreis(auftrag.foto))
                    auftrag.bildkreis = *gesucht;
        }
    }
    auftrag.laeufer = m_prozesse;
    // Another photo is seen whole first: the place of a 100 % view means nothing on it.
    if (m_zoom && auftrag.foto != m_vorschauFuer) {
        m_zoom = false;
        m_schwenken = false;
        m_zoomBild = QImage();
    }
    auftrag.ansicht = Vorschau->size();
    auftrag.schnell = m_reglerTaste || reglerGezogen();
    if (m_zoom)
        auftrag.ausschnitt = QRect(m_zoomUrsprung, Vorschau->size());
    // Straightening: the tilt of the vertex picked for this photo in a batch; level until then.
    if (m_bild)
        auftrag.scheitelAnteil = m_bild->gemerkterScheitel(auftrag.foto);
    // One preview at a time (nona's works on the same files): a change meanwhile waits, and only the
    // latest one is computed.
    m_vorschau->fordere(std::move(auftrag));
}

void TGrundeinstellungen::vorschauGestartet(const QString& foto)
{
    m_vorschauFuer = foto;
    setWindowTitle(vorschauTitel(QStringLiteral("Berechne Vorschau für Bild #")));
    VorschauBerechnung->show();
    VorschauBerechnung->raise();
}

void TGrundeinstellungen::vorschauFertig(const Vorschauergebnis& e)
{
    VorschauBerechnung->hide();
    setWindowTitle(Fenstertitel);
    if (geschlossen())
        return;
    if (e.defekt) {
        m_dialoge.meldung(QStringLiteral("Bilddatei defekt. Vorschau nicht möglich!"));
        m_vorschauFehler.clear();
        zeigeVorschauFehlgeschlagen();
        return;
    }
    if (!e.fehler.isEmpty()) {
        m_dialoge.meldung(e.fehler);
        m_vorschauFehler = e.fehler;
        zeigeVorschauFehlgeschlagen();
        return;
    }
    // The photo list or the settings changed while it was computed, so that none is wanted now.
    if (!vorschauVorbedingungen() || aktuellesFoto() != m_vorschauFuer) {
        m_bildGezeigt = false;
        aktualisiereSteuerung();
        return;
    }
    m_vorschauFehler.clear();
    m_fotoGroesse = e.fotoGroesse;
    m_vorschauKreis = e.bildkreis;
    m_kreisHerkunft = e.kreisHerkunft;
    VorschauBreite = e.eingabe.width();
    VorschauHoehe = e.eingabe.height();
    BildOrientierung = e.orientierung.exif();
    m_ausgabeGroesse = e.ausgabe;
    m_anzeige = e.anzeige;
    if (e.ausschnitt) {
        m_zoomBild = e.bild;
        m_zoomRechteck = *e.ausschnitt;
        begrenzeZoom();
    } else {
        m_vorschauErgebnis = e.bild;
        m_zoomBild = QImage();
    }
    zeigeVorschauErgebnis();
    m_bildGezeigt = true;
    m_vorschauFehlgeschlagen = false;
    zeigeKreisAnzeige();
    aktualisiereSteuerung();
    emit vorschauGezeigt();
    // The first, coarse picture of a photo is in view, or a slider's quick one: the checked, finer or sharp one
    // follows, unless another change is on its way already (a drag's release brings its own).
    if ((e.verfeinern || (e.schnell && !reglerGezogen())) && !m_vorschau->laeuft())
        ShowPicture();
}

void TGrundeinstellungen::zeigeVorschauErgebnis()
{
    if (m_zoom && !m_zoomBild.isNull()) {
        zeigeAusschnitt();
        return;
    }
    // Fitted into the view as the stored output lies, then turned as it is shown.
    QSize box = Vorschau->size();
    if (m_anzeige.quer())
        box.transpose();
    const QRect r = Vorschaubilder::Einpassung(m_vorschauErgebnis.width(), m_vorschauErgebnis.height(), box);
    if (std::abs(r.width() - m_vorschauErgebnis.width()) <= 1 && std::abs(r.height() - m_vorschauErgebnis.height()) <= 1) {
        // Rendered for this view already: placed as it is (smoothing it by a pixel would cost more than the
        // render itself).
        QImage bild(box.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        bild.fill(palette().color(QPalette::Window));
        QPainter maler(&bild);
        maler.drawImage(QPoint((box.width() - m_vorschauErgebnis.width()) / 2, (box.height() - m_vorschauErgebnis.height()) / 2),
                        m_vorschauErgebnis);
        maler.end();
        setzeVorschauBild(QPixmap::fromImage(bild));
    } else {
        setzeVorschauBild(
            QPixmap::fromImage(Vorschaubilder::EingepasstesBild(m_vorschauErgebnis, palette().color(QPalette::Window), box)));
    }
    dreheNachVorschauRegel();
    zeichneHilfslinie();
}

void TGrundeinstellungen::zeigeAusschnitt()
{
    // Pixel for pixel; while a drag waits for its region, the last one moves along with the mouse.
    QImage bild(Vorschau->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    bild.fill(palette().color(QPalette::Window));
    QPainter maler(&bild);
    maler.drawImage(m_zoomRechteck.topLeft() - m_zoomUrsprung, m_zoomBild);
    maler.end();
    setzeVorschauBild(QPixmap::fromImage(bild));
}

QRect TGrundeinstellungen::eingepassteAusgabe() const
{
    const QSize d = m_anzeige.angezeigt(m_ausgabeGroesse);
    return Vorschaubilder::Einpassung(d.width(), d.height(), Vorschau->size());
}

void TGrundeinstellungen::begrenzeZoom()
{
    const QSize d = m_anzeige.angezeigt(m_ausgabeGroesse);
    const QSize v = Vorschau->size();
    auto achse = [](int u, int ausgabe, int ansicht) {
        return ausgabe <= ansicht ? -((ansicht - ausgabe) / 2) : std::clamp(u, 0, ausgabe - ansicht);
    };
    m_zoomUrsprung = QPoint(achse(m_zoomUrsprung.x(), d.width(), v.width()), achse(m_zoomUrsprung.y(), d.height(), v.height()));
}

QRect TGrundeinstellungen::hundertProzentAusschnitt() const
{
    if (!m_zoom)
        return {};
    return QRect(m_zoomUrsprung, Vorschau->size()).intersected(QRect(QPoint(0, 0), m_anzeige.angezeigt(m_ausgabeGroesse)));
}

void TGrundeinstellungen::zoome(bool hundert, std::optional<QPoint> stelle)
{
    if (hundert == m_zoom)
        return;
    if (hundert) {
        if (!m_bildGezeigt || m_ausgabeGroesse.isEmpty() || m_originalGezeigt || aktuellesFoto() != m_vorschauFuer)
            return;
        // The output pixel under the mouse (or in the middle) stays where it is.
        const QRect r = eingepassteAusgabe();
        if (r.isEmpty())
            return;
        QPoint p = stelle.value_or(r.center());
        p.setX(std::clamp(p.x(), r.left(), r.right()));
        p.setY(std::clamp(p.y(), r.top(), r.bottom()));
        const double s = m_anzeige.angezeigt(m_ausgabeGroesse).width() / double(r.width());
        m_zoomUrsprung = QPoint(static_cast<int>(std::lround((p.x() - r.x()) * s)) - p.x(),
                                static_cast<int>(std::lround((p.y() - r.y()) * s)) - p.y());
        m_zoom = true;
        m_zoomBild = QImage();
        begrenzeZoom();
    } else {
        m_zoom = false;
        m_schwenken = false;
        m_zoomBild = QImage();
        if (m_bildGezeigt)
            zeigeVorschauErgebnis();
    }
    if (m_bildGezeigt)
        ShowPicture();
}

void TGrundeinstellungen::neueVorschauGroesse()
{
    if (!m_bildGezeigt)
        return;
    if (m_zoom)
        begrenzeZoom();
    ShowPicture();
}

QSize TGrundeinstellungen::originalBox() const
{
    QSize box = Vorschau->size();
    if (Orientierung::ausExif(BildOrientierung).quer())
        box.transpose();
    return box;
}

void TGrundeinstellungen::VorschauMouseWheel(int stufen, int x, int y)
{
    zoome(stufen > 0, QPoint(x, y));
}

void TGrundeinstellungen::beendeVorschau()
{
    if (!m_vorschau || !m_vorschau->beende())
        return;
    VorschauBerechnung->hide();
    setWindowTitle(Fenstertitel);
}

bool TGrundeinstellungen::vorschauLaeuft() const
{
    return m_vorschau && m_vorschau->laeuft();
}

void TGrundeinstellungen::zeigeVorschauFehlgeschlagen()
{
    // The check box stays usable, so that another photo or other settings can try again.
    m_vorschauFehlgeschlagen = true;
    m_bildGezeigt = false;
    aktualisiereSteuerung();
}

QString TGrundeinstellungen::keineVorschauGrund() const
{
    if (m_bildliste.isEmpty())
        return QStringLiteral("Es sind noch keine Fotos gewählt: „Fisheye-Bilder“ (Strg+O) oder Fotos auf das Fenster "
                              "ziehen.");
    if (!RemapperVorhanden(RemapperwahlAusText(PfadZuNona->text())))
        return QStringLiteral("Nona wurde nicht gefunden. Bitte den Pfad zu Nona.exe angeben.");
    if (m_vorschauFehlgeschlagen)
        return m_vorschauFehler.isEmpty() ? QStringLiteral("Das Foto %1 lässt sich nicht lesen.").arg(DateiName(aktuellesFoto()))
                                          : m_vorschauFehler;
    return QString();
}

void TGrundeinstellungen::dreheNachVorschauRegel()
{
    // As a viewer shows the output: the photo's tag with the job's turn taken back out (the Panini and
    // the straightening lay the photo out as shown; a mirror stays for the tag).
    richteVorschauAus(m_anzeige);
}

void TGrundeinstellungen::richteVorschauAus(Orientierung orientierung)
{
    if (orientierung == Orientierung())
        return;
    if (!orientierung.gespiegelt()) {
        DreheVorschau(orientierung.exif());
        return;
    }
    setzeVorschauBild(QPixmap::fromImage(orientierung.anwenden(Vorschau->pixmap().toImage())));
}

void TGrundeinstellungen::setzeVorschauBild(const QPixmap& bild)
{
    Vorschau->setPixmap(bild);
}

void TGrundeinstellungen::DreheVorschau(int orientierung)
{
    const QImage bild = Vorschau->pixmap().toImage();
    setzeVorschauBild(QPixmap::fromImage(Vorschaubilder::Gedreht(bild, orientierung)));
}

void TGrundeinstellungen::zeichneHilfslinie()
{
    if (Hilfslinie.p1() == Hilfslinie.p2() || Vorschau->pixmap().isNull())
        return;
    QImage bild = Vorschau->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    Vorschaubilder::ZeichneInvertiert(bild, Hilfslinie.p1(), Hilfslinie.p2());
    setzeVorschauBild(QPixmap::fromImage(bild));
}

void TGrundeinstellungen::VorschauMouseDown(Qt::MouseButton knopf, Qt::KeyboardModifiers, Qt::MouseButtons, int x,
                                            int y)
{
    if (m_zoom && (knopf == Qt::LeftButton || knopf == Qt::MiddleButton)) {
        // At 100 % a drag moves the region; the reference line belongs to the whole picture.
        m_schwenken = true;
        m_schwenkStart = QPoint(x, y);
        m_schwenkUrsprung = m_zoomUrsprung;
        Vorschau->setCursor(Qt::ClosedHandCursor);
    } else if (knopf == Qt::LeftButton) {
        zeichneHilfslinie(); // drawing it again erases it
        Hilfslinie = QLine(x, y, x, y);
    } else if (knopf == Qt::RightButton) {
        if (!BerechneVorschau->isChecked() || m_vorschauErgebnis.isNull() || aktuellesFoto() != m_vorschauFuer)
            return;
        if (m_unkorrigiertFuer != m_vorschauFuer) {
            Vorschauauftrag auftrag;
            auftrag.foto = m_vorschauFuer;
            auftrag.umgebung = m_umgebung;
            auftrag.quelle = m_vorschau->quelle();
            auftrag.ansicht = Vorschau->size();
            m_unkorrigiert = UnkorrigiertesBild(auftrag);
            m_unkorrigiertFuer = m_vorschauFuer;
        }
        if (m_unkorrigiert.isNull())
            return;
        setzeVorschauBild(QPixmap::fromImage(
            Vorschaubilder::EingepasstesBild(m_unkorrigiert, palette().color(QPalette::Window), originalBox())));
        richteVorschauAus(Orientierung::ausExif(BildOrientierung));
        m_originalAnsicht = Vorschau->pixmap().toImage();
        m_originalGezeigt = true;
        // A circular fisheye's circle: a press inside it moves it, one on its rim changes the radius.
        m_kreiszug = Kreiszug::Keiner;
        m_gezogenerKreis.reset();
        if (const std::optional<Kreisansicht> k = kreisImOriginal()) {
            const double abstand = std::hypot(x - k->mitte.x(), y - k->mitte.y());
            if (std::abs(abstand - k->radius) <= 8)
                m_kreiszug = Kreiszug::Radius;
            else if (abstand < k->radius)
                m_kreiszug = Kreiszug::Verschieben;
            m_zugStart = QPointF(x, y);
            m_zugAnfang = *k;
        }
        zeigeOriginal();
    }
}

void TGrundeinstellungen::VorschauMouseUp(Qt::MouseButton knopf, Qt::KeyboardModifiers, Qt::MouseButtons, int, int)
{
    if (m_schwenken && (knopf == Qt::LeftButton || knopf == Qt::MiddleButton)) {
        m_schwenken = false;
        Vorschau->setCursor(Qt::OpenHandCursor);
        return;
    }
    if (knopf != Qt::RightButton)
        return;
    m_originalGezeigt = false;
    const bool gezogen = m_kreiszug != Kreiszug::Keiner && m_gezogenerKreis &&
                         (m_gezogenerKreis->mitte != m_zugAnfang.mitte || m_gezogenerKreis->radius != m_zugAnfang.radius);
    m_kreiszug = Kreiszug::Keiner;
    if (gezogen)
        speichereGezogenenKreis();
    m_gezogenerKreis.reset();
    if (BerechneVorschau->isChecked() && !m_vorschauErgebnis.isNull() && aktuellesFoto() == m_vorschauFuer)
        zeigeVorschauErgebnis();
}

void TGrundeinstellungen::VorschauMouseMove(Qt::KeyboardModifiers tasten, Qt::MouseButtons knoepfe, int x, int y)
{
    if (m_schwenken && m_zoom && (knoepfe & (Qt::LeftButton | Qt::MiddleButton))) {
        m_zoomUrsprung = m_schwenkUrsprung - (QPoint(x, y) - m_schwenkStart);
        begrenzeZoom();
        zeigeAusschnitt();
        ShowPicture();
        return;
    }
    if (m_kreiszug != Kreiszug::Keiner && m_originalGezeigt && (knoepfe & Qt::RightButton)) {
        Kreisansicht k = m_zugAnfang;
        k.gesetzt = true;
        if (m_kreiszug == Kreiszug::Verschieben)
            k.mitte += QPointF(x, y) - m_zugStart;
        else
            k.radius = std::max(2.0, std::hypot(x - k.mitte.x(), y - k.mitte.y()));
        m_gezogenerKreis = k;
        zeigeOriginal();
        return;
    }
    if (knoepfe != Qt::LeftButton || (tasten & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return;
    zeichneHilfslinie();
    Hilfslinie.setP2(QPoint(x, y));
    zeichneHilfslinie();
}

void TGrundeinstellungen::VorschauMouseEnter()
{
    Vorschau->setCursor(m_zoom ? Qt::OpenHandCursor : Qt::CrossCursor);
}

void TGrundeinstellungen::VorschauMouseLeave()
{
    Vorschau->setCursor(Qt::ArrowCursor);
}

void TGrundeinstellungen::Timer1Timer()
{
    Timer1->stop();
    ShowPicture();
}
