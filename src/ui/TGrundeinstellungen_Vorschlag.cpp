// The profile the chosen photos suggest: their Exif read in one ExifTool run on a thread of its own, camera and
// lens looked up in lensfun's database; the line beside the profile drop-down asks before anything is applied.
#include "ui/TGrundeinstellungen.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "geometry/Objektiv.h"
#include "imaging/FotoExif.h"
#include "imaging/Linsendatenbank.h"
#include "ui/Auswahl.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <cmath>

namespace {

// The first photo decides; a few dozen are read, so that one ExifTool run stays short for a long list.
constexpr int VorschlagsFotos = 36;

// The profile's sensor as a crop factor, as the suggestion compares it: a sensor "aus dem Foto" is the
// suggestion's own, by definition.
double cropfaktorVon(const Profil& profil, const Profilvorschlag& vorschlag)
{
    if (profil.sensorangabe.quelle == Sensorquelle::AusFoto)
        return vorschlag.cropfaktor ? vorschlag.cropfaktor->wert : 0;
    const Sensorangabe& s = profil.sensorangabe;
    if (s.quelle == Sensorquelle::Seiten && !(s.breiteMm > 0 && s.hoeheMm > 0))
        return 0;
    return CropfaktorVon(profil);
}

} // namespace

void TGrundeinstellungen::starteVorschlag()
{
    beendeVorschlag();
    const quint64 lauf = ++m_vorschlagLauf;
    m_vorschlag.reset();
    zeigeVorschlag();
    const std::optional<QString> exiftool =
        m_entwurf.aktivesProfilVollstaendig() ? m_entwurf.exiftool() : std::optional<QString>();
    const QStringList fotos = m_bildliste.mid(0, VorschlagsFotos);
    if (fotos.isEmpty() || !exiftool) {
        emit vorschlagGeprueft();
        return;
    }
    m_vorschlagLaeufer.setzeZurueck();
    m_vorschlagFaden = QThread::create([this, lauf, exiftool = *exiftool, fotos] {
        std::optional<Profilvorschlag> vorschlag;
        try {
            const QList<FotoExifAntwort> antworten = LiesFotoExif(exiftool, m_vorschlagLaeufer, fotos);
            if (!antworten.isEmpty() && !antworten.first().exif.leer()) {
                // Loaded here on first use: lensfun switches LC_NUMERIC while it loads, and this thread formats
                // no numbers meanwhile.
                const Linsendatenbank& datenbank = Linsendatenbank::system();
                const FotoExif& exif = antworten.first().exif;
                vorschlag = SchlageProfilVor(exif, datenbank.nachschlagen(exif));
            }
        } catch (...) {
            // No suggestion: ExifTool's failures are told where the photos are remapped.
        }
        QMetaObject::invokeMethod(
            this, [this, lauf, vorschlag] { sicher([&] { vorschlagFertig(lauf, vorschlag); }); }, Qt::QueuedConnection);
    });
    m_vorschlagFaden->start();
    if (!m_vorschlagFaden->isRunning() && !m_vorschlagFaden->isFinished()) {
        // The system refused the thread: no suggestion, the rest of the window works as before.
        delete m_vorschlagFaden;
        m_vorschlagFaden = nullptr;
        emit vorschlagGeprueft();
    }
}

void TGrundeinstellungen::beendeVorschlag()
{
    if (!m_vorschlagFaden)
        return;
    m_vorschlagLaeufer.brichAb();
    m_vorschlagFaden->wait();
    delete m_vorschlagFaden;
    m_vorschlagFaden = nullptr;
    m_vorschlagLaeufer.setzeZurueck();
}

void TGrundeinstellungen::vorschlagFertig(quint64 lauf, const std::optional<Profilvorschlag>& vorschlag)
{
    if (lauf != m_vorschlagLauf)
        return; // an earlier choice of photos
    if (m_vorschlagFaden) {
        m_vorschlagFaden->wait();
        delete m_vorschlagFaden;
        m_vorschlagFaden = nullptr;
    }
    m_vorschlag = vorschlag;
    zeigeVorschlag();
    emit vorschlagGeprueft();
}

void TGrundeinstellungen::zeigeVorschlag()
{
    QString text;
    if (m_vorschlag && !m_bildliste.isEmpty() && m_entwurf.aktivesProfilVollstaendig()) {
        try {
            const Profil profil = m_entwurf.profil();
            if (!VorschlagPasst(*m_vorschlag, profil.objektiv, profil.brennweite, cropfaktorVon(profil, *m_vorschlag)))
                text = VorschlagsFrage(*m_vorschlag);
        } catch (const VorlanFehler&) {
            // A profile the window cannot read whole is not compared.
        }
    }
    VorschlagText->setToolTip(text.isEmpty() ? QString()
                                             : QStringLiteral("Aus den Exif-Angaben von %1").arg(DateiName(m_bildliste.first())));
    if (text == VorschlagText->text())
        return;
    VorschlagText->setText(text);
    aktualisiereSteuerung();
}

void TGrundeinstellungen::wendeVorschlagAn()
{
    if (!m_vorschlag)
        return;
    // The same rule as vorlan-batch --profil-aus-exif; values that stay keep their stored texts.
    Profil profil = m_entwurf.profil();
    WendeVorschlagAn(*m_vorschlag, profil);
    m_entwurf.uebernimmProfil(profil);
    if (!brennweiteAnnehmbar())
        m_dialoge.meldung(QStringLiteral("Die Brennweite des Fotos ist für dieses Objektiv zu kurz; das Profil "
                                         "bekommt die kürzeste mögliche (%1 mm).")
                              .arg(m_entwurf.brennweiteText()));
    ShowProfile();
}

void TGrundeinstellungen::VorschlagUebernehmenClick()
{
    wendeVorschlagAn();
}

void TGrundeinstellungen::VorschlagNeuClick()
{
    if (!m_vorschlag)
        return;
    const Profilvorschlag v = *m_vorschlag;
    neuClick();
    // Named after the camera and the focal length, when the Exif names them.
    QString name = v.kamera.trimmed();
    if (v.brennweite)
        name = (name.isEmpty() ? QString() : name + QLatin1Char(' ')) + Ini::alsDezimal(*v.brennweite) + QStringLiteral(" mm");
    if (!name.isEmpty())
        ProfilnameEdit->setText(m_entwurf.freierName(name)); // renames through its change handler
    wendeVorschlagAn();
}
