// Creation, showing and closing of the main window, and loading the settings into it.
#include "ui/TGrundeinstellungen.h"

#include "batch/Fotoliste.h"

#include "app/Dialoge.h"
#include "app/Fehler.h"
#include "app/Fensterplatz.h"
#include "app/Pfade.h"
#include "remap/Remapper.h"
#include "ui/Auswahl.h"
#include "ui/TFortschrittEntfische.h"
#include "ui/Vorschaubild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

void TGrundeinstellungen::FormCreate(const QStringList& argumente, const Verzeichnisvorgaben& vorgaben)
{
    m_argumente = argumente;
    // A folder named on the command line stands for the photos in it.
    m_bildliste = SammleFotos(argumente, false).fotos;

    const QString fehler = PrepareDirectories(vorgaben, m_umgebung);
    if (!fehler.isEmpty()) {
        m_startFehlgeschlagen = true;
        m_dialoge.meldung(fehler);
        return;
    }

    // The copy beside the program is removed after the move; one that stays would replace the
    // saved settings again at every start.
    const QString beiProgramm = m_umgebung.programmVerzeichnis + QStringLiteral("vorlan.ini");
    const bool bleibtBeimProgramm = !m_umgebung.programmVerzeichnis.isEmpty() && QFileInfo(beiProgramm).isFile();

    if (!m_bildliste.isEmpty()) {
        Bilderauswahl->hide();
        BilderauswahlButton->hide();
        BildauswahlLabel->hide();
    }
    aktualisiereSteuerung();
    setzeHilfslinieZurueck();

    // A settings file that cannot even be read would be replaced by the defaults at the end of
    // the run; stop instead, before anything is written.
    const bool geladen = sicherAusfuehren(m_dialoge, [this] { LoadIniDaten(); });
    if (!geladen) {
        m_startFehlgeschlagen = true;
        EntferneArbeitsverzeichnis(m_umgebung);
        return;
    }
    const Fotoliste genannt = SammleFotos(argumente, false);
    const QStringList keineFotos = genannt.andere + genannt.leer;
    if (!keineFotos.isEmpty())
        m_startWarnung = m_startWarnung.isEmpty() ? KeineFotosText(keineFotos)
                                                  : m_startWarnung + QStringLiteral("\n\n") + KeineFotosText(keineFotos);
    if (bleibtBeimProgramm) {
        const QString hinweis =
            QStringLiteral("Die Datei %1 wurde übernommen, konnte aber nicht gelöscht werden. Bitte entfernen Sie sie, "
                           "sonst ersetzt sie bei jedem Start die gespeicherten Einstellungen.")
                .arg(beiProgramm);
        m_startWarnung = m_startWarnung.isEmpty() ? hinweis : m_startWarnung + QStringLiteral("\n\n") + hinweis;
    }
    sicher([this] { ShowProfile(); });
    // Photos on the command line for the window: their Exif may suggest a profile.
    if (!m_bildliste.isEmpty() && m_entwurf.startdialog())
        sicher([this] { starteVorschlag(); });
}

void TGrundeinstellungen::LoadIniDaten()
{
    // The settings and the values beside them; what cannot be read is told once the window shows.
    const Profilentwurf::Ladung geladen = m_entwurf.lade(m_umgebung.iniPfad());
    m_startWarnung = geladen.warnung;

    // The default content of a first start is shown like a loaded file, so that the controls
    // agree with the lines (the preview box included).
    ProfileCombobox->clear();
    AusgabenameComboBox->setCurrentIndex(geladen.ausgabenameAuswahl);

    setzeFensterplatz();

    ProfileCombobox->addItems(m_entwurf.profilNamen());
    const int aktiv = m_entwurf.aktivesProfil();
    if (aktiv >= 0 && aktiv < ProfileCombobox->count())
        ProfileCombobox->setCurrentIndex(aktiv);

    // Setting a box runs its change handler only when its state changes.
    Auswahldialog->setChecked(m_entwurf.startdialog());
    BerechneVorschau->setChecked(m_entwurf.berechneVorschau());

    Bildindex = 0;
    InitDateiListe();
    aktualisiereSteuerung();
}

void TGrundeinstellungen::setzeFensterplatz()
{
    const std::optional<QPoint> gemerkt = m_entwurf.fensterplatz();
    QList<QRect> bildschirme;
    for (const QScreen* schirm : QGuiApplication::screens())
        bildschirme.append(schirm->availableGeometry());
    const QScreen* erster = QGuiApplication::screenAt(QCursor::pos());
    if (!erster)
        erster = QGuiApplication::primaryScreen();
    // Before the first show the frame is unknown; leave room for a title bar all the same.
    QSize rahmen = frameGeometry().size() - size();
    if (rahmen.isEmpty())
        rahmen = QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const bool maximiert = setzeFenstergroesse(erster ? erster->availableGeometry() : QRect(), rahmen);
    const QSize groesse = size() + rahmen;
    move(Fensterplatz(gemerkt, groesse, bildschirme, erster ? erster->availableGeometry() : QRect()));
    // After the move, which would end it; the size and place above are those it returns to.
    if (maximiert)
        setWindowState(windowState() | Qt::WindowMaximized);
}

bool TGrundeinstellungen::setzeFenstergroesse(const QRect& schirm, QSize rahmen)
{
    const std::optional<Fenstergroesse> gemerkt = LeseFenstergroesse(FenstergroessePfad(m_umgebung.iniPfad()));
    if (!gemerkt)
        return false;
    resize(PassendeFenstergroesse(gemerkt->groesse, minimumSize(), schirm, rahmen));
    return gemerkt->maximiert;
}

void TGrundeinstellungen::speichereFenstergroesse()
{
    const QString pfad = FenstergroessePfad(m_umgebung.iniPfad());
    Fenstergroesse jetzt{isMaximized() || isFullScreen() ? normalGeometry().size() : size(), isMaximized()};
    if (jetzt.groesse.isEmpty())
        jetzt.groesse = size();
    // A window that stayed at its designed size leaves no file behind where there was none.
    if (!QFileInfo::exists(pfad) && jetzt.groesse == QSize(DesignBreite, DesignHoehe) && !jetzt.maximiert)
        return;
    try {
        SchreibeFenstergroesse(pfad, jetzt);
    } catch (const VorlanFehler&) {
        // Only the window's size is lost; the settings themselves have been written (or their message shown).
    }
}

void TGrundeinstellungen::FormShow()
{
    if (!m_startWarnung.isEmpty()) {
        const QString warnung = m_startWarnung;
        m_startWarnung.clear();
        m_dialoge.meldung(warnung);
    }
    if (m_direktGelaufen || m_geschlossen)
        return;
    if (!m_entwurf.startdialog() && !m_bildliste.isEmpty()) {
        m_direktGelaufen = true;
        hide();
        // The run ends when the progress window has closed (stapelBeendet).
        if (m_fortschritt) {
            m_fortschritt->setzeProfilzusaetze(m_entwurf.zusaetze());
            m_fortschritt->setzeAusgabe(m_entwurf.ausgabe());
            m_fortschritt->oeffne(m_entwurf.daten(), m_bildliste, m_umgebung);
        }
        else
            close();
    }
}

void TGrundeinstellungen::FormClose()
{
    if (m_geschlossen || m_startFehlgeschlagen)
        return;
    m_geschlossen = true;
    Timer1->stop();
    beendeVorschlag();
    beendeVorschau();
    DeleteTempFiles();
    m_entwurf.setzeFensterplatz(pos());
    speichereFenstergroesse();
    bool gespeichert = false;
    try {
        m_entwurf.speichereEinstellungen(m_umgebung.iniPfad());
        gespeichert = true;
    } catch (const VorlanFehler& fehler) {
        // The former file is still intact; only this run's changes are lost, and the user must know.
        m_dialoge.meldung(fehler.text() + QStringLiteral("\nDie Änderungen dieser Sitzung wurden nicht gespeichert."));
    }
    // The values beside the lines follow the names the lines hold: written only with them.
    if (gespeichert) {
        try {
            m_entwurf.speichereZusaetze(m_umgebung.iniPfad());
        } catch (const VorlanFehler& fehler) {
            m_dialoge.meldung(fehler.text() +
                              QStringLiteral("\nBildkreis und Sensor dieser Sitzung wurden nicht gespeichert."));
        }
        try {
            m_entwurf.speichereAusgabe(m_umgebung.iniPfad());
        } catch (const VorlanFehler& fehler) {
            m_dialoge.meldung(fehler.text() + QStringLiteral("\nDer Ausgabeordner dieser Sitzung wurde nicht gespeichert."));
        }
    }
    EntferneArbeitsverzeichnis(m_umgebung);
    emit beendet();
}

void TGrundeinstellungen::SpeicherParamsClick()
{
    close();
}

void TGrundeinstellungen::beendeAufSignal()
{
    if (m_fortschritt && m_fortschritt->laeuft()) {
        m_endeNachStapel = true;
        m_fortschritt->brichStillAb();
        return;
    }
    close();
}

void TGrundeinstellungen::AuswahldialogChange()
{
    m_entwurf.setzeStartdialog(Auswahldialog->isChecked());
}

void TGrundeinstellungen::InitDateiListe()
{
    DateiListeCombobox->clear();
    if (m_bildliste.size() > 1) {
        for (const QString& pfad : std::as_const(m_bildliste))
            DateiListeCombobox->addItem(DateiName(pfad));
        DateiListeCombobox->setCurrentIndex(0);
    }
}

void TGrundeinstellungen::DeleteTempFiles()
{
    // The decoded photo goes with the work copy: the next preview reads the photo afresh.
    m_vorschau->vergissDekodiertes();
    m_unkorrigiertFuer.clear();
    if (m_umgebung.tempVerzeichnis.isEmpty())
        return;
    for (const char* name : {"Preview.jpg", "Preview_vorlan.jpg"}) {
        const QString pfad = m_umgebung.arbeitsDatei(QString::fromLatin1(name));
        if (QFile::exists(pfad))
            QFile::remove(pfad);
    }
}

Steuerzustand TGrundeinstellungen::steuerzustand() const
{
    Steuerzustand z;
    z.anzahl = int(m_bildliste.size());
    z.index = Bildindex;
    z.remapperDa = RemapperVorhanden(RemapperwahlAusText(PfadZuNona->text()));
    z.vorschauAn = BerechneVorschau->isChecked();
    z.bildDa = m_bildGezeigt;
    z.fehlgeschlagen = m_vorschauFehlgeschlagen;
    z.objektiv = auswahlWert<Objektivtyp>(ObjektivCombobox);
    z.projektion = auswahlWert<::Projektion>(ProjektionCombobox);
    z.groesse = auswahlWert<Groessenmodus>(GroesseCombobox);
    z.sensorquelle = m_entwurf.zusatz().sensorangabe.quelle;
    z.vorschlagDa = !VorschlagText->text().isEmpty();
    return z;
}

void TGrundeinstellungen::aktualisiereSteuerung()
{
    const Steuerung s = LeiteSteuerungAb(steuerzustand());
    Entzerren->setEnabled(s.entfischenAktiv);
    Entzerren->setText(s.entfischenText);
    BerechneVorschau->setVisible(s.boxSichtbar);
    BerechneVorschau->setEnabled(s.boxAktiv);
    DateiListeCombobox->setVisible(s.listeSichtbar);
    DateiListeCombobox->setEnabled(s.listeAktiv);
    lastImage->setVisible(s.pfeilZurueck);
    nextImage->setVisible(s.pfeilWeiter);
    Vorschau->setVisible(s.bildSichtbar);
    if (s.keineVorschauSichtbar)
        VorschauGrund->setText(keineVorschauGrund());
    noPreview->setVisible(s.keineVorschauSichtbar);

    auto setze = [](std::initializer_list<QWidget*> teile, void (QWidget::*zustand)(bool), bool wert) {
        for (QWidget* w : teile)
            (w->*zustand)(wert);
    };
    setze({KreisprojektionLabel, KreisprojektionCombobox, KreisBildwinkelLabel, KreisBildwinkelEdit, KreisBildwinkelGrad,
           BildkreisNeuSuchen, BildkreisAnzeige},
          &QWidget::setVisible, s.kreisSichtbar);
    setze({Sensor, SensorComboBox}, &QWidget::setEnabled, s.sensorTabelleAktiv);
    setze({SensorCropfaktorEdit}, &QWidget::setVisible, s.cropfaktorSichtbar);
    setze({SensorBreiteEdit, SensorMal, SensorHoeheEdit, SensorMm}, &QWidget::setVisible, s.sensorSeitenSichtbar);
    setze({Ausgabegroesse, GroesseCombobox}, &QWidget::setEnabled, s.groesseAktiv);
    setze({Stauchung, StauchungTrackBar, StauchungWert}, &QWidget::setEnabled, s.stauchungAktiv);
    setze({RatioLabel, RatioTrackBar, RatioWert}, &QWidget::setEnabled, s.verhaeltnisAktiv);
    setze({VorschlagText, VorschlagNeu, VorschlagUebernehmen}, &QWidget::setVisible, s.vorschlagSichtbar);
    // The rows of the left column close up around those shown.
    ordneSpalteAn(s);
}
