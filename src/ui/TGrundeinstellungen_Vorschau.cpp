// The preview: a reduced work copy of the current photo, remapped with the active profile,
// fitted into the 640 x 640 image view and turned upright; the uncorrected photo while the right
// button is held; the reference line dragged with the left button; the wheel timer.
#include "ui/TGrundeinstellungen.h"

#include "app/Dialoge.h"
#include "ui/TBild.h"
#include "geometry/Orientierung.h"
#include "geometry/RemapSkript.h"
#include "geometry/Remapper.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"
#include "imaging/ExifTool.h"
#include "ui/Vorschaubild.h"
#include "ui/Vorschaubilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScopeGuard>
#include <QTimer>

namespace {

const QString Vorschaudatei = QStringLiteral("Preview.jpg");
const QString Ergebnisdatei = QStringLiteral("Preview_vorlan.jpg");
const QString Fenstertitel = QStringLiteral("Grundeinstellungen");

// The busy cursor for the whole application, taken back however the work ends.
class Sanduhr {
public:
    Sanduhr() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Sanduhr() { QApplication::restoreOverrideCursor(); }
    Sanduhr(const Sanduhr&) = delete;
    Sanduhr& operator=(const Sanduhr&) = delete;
};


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

int TGrundeinstellungen::orientierungVon(const QString& foto)
{
    // ExifTool is asked once per photo: the value stays until the work copy is made afresh.
    const QString exiftool = leseProfil(m_ini).exiftoolPfad;
    const QString schluessel = foto + QLatin1Char('\n') + exiftool;
    if (schluessel != m_orientierungFuer) {
        m_orientierungWert = ReadOrientation(exiftool, *m_prozesse, foto);
        m_orientierungFuer = schluessel;
    }
    return m_orientierungWert;
}

bool TGrundeinstellungen::vorschauVorbedingungen() const
{
    const QString nona = PfadZuNona->text();
    return RemapperVorhanden(nona) && BerechneVorschau->isChecked() && BerechneVorschau->isEnabled()
        && Bildindex >= 0 && Bildindex < m_bildliste.size();
}

void TGrundeinstellungen::ShowPicture()
{
    if (m_vorschauLaeuft) {
        m_vorschauNochmal = true;
        return;
    }
    m_vorschauLaeuft = true;
    const auto ende = qScopeGuard([this] { m_vorschauLaeuft = false; });
    do {
        m_vorschauNochmal = false;
        if (geschlossen())
            return;
        QString grund;
        m_vorschauFehler.clear();
        const bool gelungen = sicherAusfuehren(m_dialoge, [&] {
            try {
                baueVorschau();
            } catch (const VorlanFehler& fehler) {
                grund = fehler.text();
                throw;
            }
        });
        if (!gelungen) {
            m_vorschauFehler = grund;
            zeigeVorschauFehlgeschlagen();
        }
    } while (m_vorschauNochmal);
}

void TGrundeinstellungen::zeigeVorschauFehlgeschlagen()
{
    // The check box stays usable, so that another photo or other settings can try again.
    m_vorschauFehlgeschlagen = true;
    Vorschau->hide();
    if (noPreview->isVisible())
        VorschauGrund->setText(keineVorschauGrund());
    noPreview->show();
}

QString TGrundeinstellungen::keineVorschauGrund() const
{
    if (m_bildliste.isEmpty())
        return QStringLiteral("Es sind noch keine Fotos gewählt: „Fisheye-Bilder“ (Strg+O) oder Fotos auf das Fenster "
                              "ziehen.");
    if (!RemapperVorhanden(PfadZuNona->text()))
        return QStringLiteral("Nona wurde nicht gefunden. Bitte den Pfad zu Nona.exe angeben.");
    if (m_vorschauFehlgeschlagen)
        return m_vorschauFehler.isEmpty() ? QStringLiteral("Das Foto %1 lässt sich nicht lesen.").arg(DateiName(aktuellesFoto()))
                                          : m_vorschauFehler;
    return QString();
}

void TGrundeinstellungen::baueVorschau()
{
    if (!vorschauVorbedingungen()) {
        Vorschau->hide();
        return;
    }
    const QString foto = aktuellesFoto();
    const QString p = m_umgebung.arbeitsDatei(Vorschaudatei);
    const QString d = m_umgebung.arbeitsDatei(Ergebnisdatei);
    const auto titelZurueck = qScopeGuard([this] { setWindowTitle(Fenstertitel); });

    if (!QFile::exists(p)) {
        // A new work copy means a new photo (or a new list): its orientation is read afresh.
        m_orientierungFuer.clear();
        LoadAndResizePicture();
    }
    if (!QFile::exists(p)) {
        zeigeVorschauFehlgeschlagen();
        return;
    }

    const BildGroesse groesse = ReadImageSize(p);
    VorschauBreite = groesse.breite;
    VorschauHoehe = groesse.hoehe;

    setWindowTitle(vorschauTitel(QStringLiteral("Berechne Vorschau für Bild #")));
    {
        Sanduhr sanduhr;
        VorschauBerechnung->show();
        VorschauBerechnung->raise();
        VorschauBerechnung->repaint();
        const auto fertig = qScopeGuard([this] { VorschauBerechnung->hide(); });
        // A failed run must not leave the result of earlier settings to be shown as current.
        if (QFile::exists(d) && !QFile::remove(d))
            throw VorlanFehler(QStringLiteral("Die alte Vorschau %1 kann nicht gelöscht werden.").arg(d));
        RemapAuftrag auftrag;
        auftrag.eingabe = p;
        auftrag.ausgabe = d;
        auftrag.breite = VorschauBreite;
        auftrag.hoehe = VorschauHoehe;
        auftrag.quellFoto = foto;
        auftrag.orientierung = [this, foto] { return orientierungVon(foto); };
        // Straightening: the tilt of the vertex picked for this photo in a batch; level until then.
        if (m_bild)
            auftrag.scheitelAnteil = m_bild->gemerkterScheitel(foto);
        const Arbeitswerte werte = leseArbeitswerte(m_ini);
        RemapImage(werte.profil, werte.einstellungen, m_umgebung, *m_prozesse, auftrag);

        Vorschau->resize(Vorschaubilder::Kante, Vorschaubilder::Kante);
        BildOrientierung = orientierungVon(foto);
        setWindowTitle(QStringLiteral("Lade Vorschau"));
        LoadVorschau(d);
        dreheNachVorschauRegel();
        Vorschau->show();
        noPreview->hide();
        m_vorschauFehlgeschlagen = false;
        setWindowTitle(Fenstertitel);
    }
    zeichneHilfslinie();
}

void TGrundeinstellungen::dreheNachVorschauRegel()
{
    // As a viewer shows the output: the photo's tag with the script's turn taken back out (an upright
    // photo comes out of the Panini remap lying on its side).
    const Orientierung original = Orientierung::ausExif(BildOrientierung);
    richteVorschauAus(AusgabeOrientierung(original, RemapDrehung(leseProfil(m_ini).projektion, VorschauBreite, VorschauHoehe, original)));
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

void TGrundeinstellungen::LoadAndResizePicture()
{
    const QString foto = aktuellesFoto();
    const QString endung = DateiEndung(foto).toUpper();
    if (endung != QLatin1String(".JPG") && endung != QLatin1String(".JPEG")) {
        LoadAndResizeTifPicture();
        return;
    }
    const auto titelZurueck = qScopeGuard([this] { setWindowTitle(Fenstertitel); });
    setWindowTitle(vorschauTitel(QStringLiteral("Lade Bild #")));
    BildGroesse groesse;
    {
        Sanduhr sanduhr;
        groesse = ReadImageSize(foto);
        if (!groesse.fehler) {
            PruefePixelzahl(foto, groesse.breite, groesse.hoehe); // a header claiming a giant is not decoded
            const QImage kopie = Vorschaubilder::JpegArbeitskopie(foto, groesse.breite, groesse.hoehe);
            setWindowTitle(Fenstertitel);
            SpeichereJpeg(kopie, m_umgebung.arbeitsDatei(Vorschaudatei), 75);
        }
    }
    if (groesse.fehler) {
        // Caption and cursor are back before the message; no work copy is written.
        setWindowTitle(Fenstertitel);
        m_dialoge.meldung(QStringLiteral("Bilddatei defekt. Vorschau nicht möglich!"));
    }
}

void TGrundeinstellungen::LoadAndResizeTifPicture()
{
    const auto titelZurueck = qScopeGuard([this] { setWindowTitle(Fenstertitel); });
    setWindowTitle(vorschauTitel(QStringLiteral("Lade Bild #")));
    Sanduhr sanduhr;
    const QImage kopie = Vorschaubilder::TiffArbeitskopie(LadeTiff(aktuellesFoto()));
    SpeichereJpeg(kopie, m_umgebung.arbeitsDatei(Vorschaudatei), 75);
}

void TGrundeinstellungen::setzeVorschauBild(const QPixmap& bild)
{
    Vorschau->setPixmap(bild);
}

void TGrundeinstellungen::LoadVorschau(const QString& datei)
{
    const QImage bild = LadeBild(datei);
    setzeVorschauBild(QPixmap::fromImage(Vorschaubilder::EingepasstesBild(bild, palette().color(QPalette::Window))));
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
    if (knopf == Qt::LeftButton) {
        zeichneHilfslinie(); // drawing it again erases it
        Hilfslinie = QLine(x, y, x, y);
    } else if (knopf == Qt::RightButton) {
        const QString p = m_umgebung.arbeitsDatei(Vorschaudatei);
        if (BerechneVorschau->isChecked() && QFile::exists(p)) {
            LoadVorschau(p);
            richteVorschauAus(Orientierung::ausExif(BildOrientierung));
        }
    }
}

void TGrundeinstellungen::VorschauMouseUp(Qt::MouseButton knopf, Qt::KeyboardModifiers, Qt::MouseButtons, int, int)
{
    if (knopf != Qt::RightButton)
        return;
    const QString d = m_umgebung.arbeitsDatei(Ergebnisdatei);
    if (BerechneVorschau->isChecked() && QFile::exists(d)) {
        LoadVorschau(d);
        dreheNachVorschauRegel();
        zeichneHilfslinie();
    }
}

void TGrundeinstellungen::VorschauMouseMove(Qt::KeyboardModifiers tasten, Qt::MouseButtons knoepfe, int x, int y)
{
    if (knoepfe != Qt::LeftButton || (tasten & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return;
    zeichneHilfslinie();
    Hilfslinie.setP2(QPoint(x, y));
    zeichneHilfslinie();
}

void TGrundeinstellungen::VorschauMouseEnter()
{
    Vorschau->setCursor(Qt::CrossCursor);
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
