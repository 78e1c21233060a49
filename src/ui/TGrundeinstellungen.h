#pragma once
// The main window "Grundeinstellungen": start option, photo choice, the active profile's
// parameters, naming, preview options, the three command buttons and the preview area.
//
// The class is split by concern:
//   TGrundeinstellungen.cpp            construction, layout, hints, focus order, signal wiring
//   TGrundeinstellungen_Start.cpp      creation, show, close, loading the settings into the window
//   TGrundeinstellungen_Bilder.cpp     photo dialog, photo drop-down, arrow buttons
//   TGrundeinstellungen_Befehle.cpp    program paths, batch, expert dialog, naming, preview box
//   TGrundeinstellungen_Profile.cpp    showing, choosing, creating, renaming, deleting profiles
//   TGrundeinstellungen_Parameter.cpp  lens and output parameter controls
//   TGrundeinstellungen_Vorschau.cpp   the preview, its timer and the mouse on the image view
//   TGrundeinstellungen_Kreis.cpp      a circular fisheye's controls and its circle in the preview, the sensor
//                                      outside the table, the rows of the left column
//   TGrundeinstellungen_Vorschlag.cpp  the profile a photo's Exif suggests
//
// The window keeps no settings of its own: the settings being edited, with the active profile's values beside
// the lines, are a Profilentwurf. A handler reads its control, hands the value to the Profilentwurf and shows
// what that then holds; which controls are shown and usable follows from plain values (Steuerung).
//
// Every handler is connected through sicherAusfuehren, so a handler may throw VorlanFehler;
// the text reaches the user as a message and never crosses the event loop.
#include "app/Arbeitsumgebung.h"
#include "app/IniDaten.h"
#include "app/Profil.h"
#include "app/Profilentwurf.h"
#include "app/ProzessLaeufer.h"
#include "app/Sicher.h"
#include "app/Start.h"
#include "geometry/Orientierung.h"
#include "geometry/Profilvorschlag.h"
#include "ui/Steuerung.h"
#include "preview/Vorschauarbeit.h"
#include "preview/Vorschaudienst.h"

#include <QImage>
#include <QLine>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class Dialoge;
class TBild;
class TFortschrittEntfische;
class TExpertenEinstellungen;
class Vorschaubild;

class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QThread;
class QTimer;
class QToolButton;

class TGrundeinstellungen : public QWidget {
    Q_OBJECT
public:
    // The constructor is the creation handler (FormCreate). `argumente`: the command line without
    // the program name. When the directories cannot be prepared, the fatal message has been shown
    // through `dialoge` and startFehlgeschlagen() is true; the window must then not be shown.
    TGrundeinstellungen(const QStringList& argumente, Dialoge& dialoge, const Verzeichnisvorgaben& vorgaben,
                        QWidget* parent = nullptr);
    ~TGrundeinstellungen() override;

    bool startFehlgeschlagen() const { return m_startFehlgeschlagen; }
    // The other three windows, created after this one.
    void setzeFenster(TBild* bild, TFortschrittEntfische* fortschritt, TExpertenEinstellungen* experten);

    // The settings lines being edited (see Profilentwurf).
    IniDaten& iniDaten() { return m_entwurf.daten(); }
    const QStringList& bildliste() const { return m_bildliste; }
    int bildindex() const { return Bildindex; }
    const Arbeitsumgebung& umgebung() const { return m_umgebung; }
    QLine hilfslinie() const { return Hilfslinie; }
    // The photo of the last preview: its size and orientation tag.
    QSize vorschauEingabe() const { return QSize(VorschauBreite, VorschauHoehe); }
    int bildOrientierung() const { return BildOrientierung; }
    const QStringList& argumente() const { return m_argumente; }
    Dialoge& dialoge() { return m_dialoge; }
    // The runner for Nona and ExifTool; tests may put a scripted one in its place.
    ProzessLaeufer& prozessLaeufer() { return *m_prozesse; }
    void setzeProzessLaeufer(ProzessLaeufer& laeufer) { m_prozesse = &laeufer; }
    // True between the start of FormClose and the end of the run.
    bool geschlossen() const { return m_geschlossen; }
    // A preview is being computed, or waits for the one being computed.
    bool vorschauLaeuft() const;

    // Designed place of the window on the screen, and its designed size, which is also its smallest.
    static constexpr int DesignLinks = 51;
    static constexpr int DesignOben = 557;
    static constexpr int DesignBreite = 1022;
    static constexpr int DesignHoehe = 673;

    // The preview's 100 % view: on, and the region of the output (as shown, in its pixels) the image view
    // covers; the output the last preview stands for, as the batch writes it (stored pixels).
    bool hundertProzent() const { return m_zoom; }
    QRect hundertProzentAusschnitt() const;
    QSize vorschauAusgabe() const { return m_ausgabeGroesse; }

    // Photos picked in the open dialog or dropped on the window; anything else is named in a message.
    void waehleBilder(const QStringList& gewaehlt);
    // A termination signal: ends as "Speichern/Ende" does, once a running batch has stopped.
    void beendeAufSignal();

    // The two file dialogs, as the parameters handed to Dialoge.
    struct Dateidialog {
        QString titel;
        QString filter; // "Beschreibung|*.a;*.b"
    };
    const Dateidialog OpenFile1{QStringLiteral("Datei öffnen"), QStringLiteral("Anwendungen|*")};
    const Dateidialog OpenPictures{QStringLiteral("Fisheye-Bilder auswählen"),
                                   QStringLiteral("JPG- und TIF-Dateien|*.jpeg;*.jpg;*.tif;*.tiff")};
    // Shown by F1.
    inline static const QString Hilfetext = QStringLiteral(
        "Vorlan entfischt Fotos von Fisheye-Objektiven.\n\n"
        "1. Fotos wählen: mit dem Ordner-Knopf neben „Bilder“, mit Strg+O oder indem Sie JPEG- oder "
        "TIFF-Dateien auf das Fenster ziehen.\n"
        "2. Profil einstellen: Objektiv, Brennweite und Sensorgröße Ihrer Kamera, dann die Projektion "
        "(Panini, rektilinear oder Horizont begradigen). Die Vorschau zeigt das Ergebnis.\n"
        "3. Entfischen: „Bild entfischen“ oder Strg+Eingabe. Das Ergebnis liegt neben dem Original, benannt "
        "nach dem eingestellten Ausgabenamen; die Metadaten des Originals werden übernommen.\n\n"
        "Strg+Q speichert die Einstellungen und beendet das Programm, wie „Speichern/Ende“.");

signals:
    // FormClose has run; the run may end.
    void beendet();
    // A new preview picture is in the view.
    void vorschauGezeigt();
    // The Exif of the chosen photos has been read and looked up (the suggestion line shows or stays hidden).
    void vorschlagGeprueft();

protected:
    void showEvent(QShowEvent* ereignis) override;
    void closeEvent(QCloseEvent* ereignis) override;
    void dragEnterEvent(QDragEnterEvent* ereignis) override;
    void dropEvent(QDropEvent* ereignis) override;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;
    void resizeEvent(QResizeEvent* ereignis) override;

private:
    // --- window events ---
    void FormShow();
    void FormClose();

    // --- start option and photo choice ---
    void AuswahldialogChange();
    void BilderauswahlClick();
    void BilderauswahlContextPopup(QPoint stelle, bool& behandelt);
    void DateiListeComboboxChange();
    void lastImageClick();
    void nextImageClick();

    // --- profiles ---
    void ProfileComboboxChange();
    void neuClick();
    void ProfilnameEditChange();
    void ProfilnameEditEditingDone();
    void LoeschenClick();

    // --- program paths ---
    void PfadZuNonaClick();
    void PfadZuNonaContextPopup(QPoint stelle, bool& behandelt);
    void PfadZuNonaEditingDone();
    void PfadZuExiftoolClick();
    void PfadZuExiftoolContextPopup(QPoint stelle, bool& behandelt);

    // --- lens and output parameters ---
    void ObjektivComboboxChange();
    void BrennweiteEditChange();
    void BrennweiteEditEditingDone();
    void BrennweiteEditMouseWheelDown(bool& behandelt);
    void BrennweiteEditMouseWheelUp(bool& behandelt);
    void SensorComboBoxChange();
    void ProjektionComboboxChange();
    void StauchungTrackBarChange();
    void StauchungTrackBarMouseUp();
    void StauchungTrackBarMouseWheel(bool& behandelt);
    void StauchungWertDblClick();
    void GroesseComboboxChange();
    void RatioTrackBarChange();
    void RatioTrackBarMouseUp();
    void RatioTrackBarMouseWheel(bool& behandelt);
    void RatioWertDblClick();

    // --- circular fisheye, sensor outside the table ---
    void KreisprojektionComboboxChange();
    void KreisBildwinkelEditChange();
    void BildkreisNeuSuchenClick();
    void SensorangabeComboboxChange();
    void SensorWertEditChange();

    // --- the profile a photo suggests ---
    void VorschlagNeuClick();
    void VorschlagUebernehmenClick();

    // --- naming, preview box, command buttons ---
    void AusgabenameComboBoxChange();
    void BerechneVorschauChange();
    void EinstellungenClick();
    void SpeicherParamsClick();
    void EntzerrenClick();
    // The progress window has closed: the run ends, or the window says what was done.
    void stapelBeendet();

    // --- image view and timer ---
    void VorschauMouseDown(Qt::MouseButton knopf, Qt::KeyboardModifiers tasten, Qt::MouseButtons knoepfe, int x, int y);
    void VorschauMouseUp(Qt::MouseButton knopf, Qt::KeyboardModifiers tasten, Qt::MouseButtons knoepfe, int x, int y);
    void VorschauMouseMove(Qt::KeyboardModifiers tasten, Qt::MouseButtons knoepfe, int x, int y);
    void VorschauMouseEnter();
    void VorschauMouseLeave();
    void VorschauMouseWheel(int stufen, int x, int y);
    void Timer1Timer();

    // --- operations ---
    void LoadIniDaten();
    // New window centred on its screen; a remembered place moved onto a screen where it no longer lies on one.
    void setzeFensterplatz();
    void InitDateiListe();
    void DeleteTempFiles();
    void ShowProfile();
    // A new preview with the current photo and settings, computed on a worker; the picture follows when
    // it is done (vorschauGezeigt).
    void ShowPicture();
    void DreheVorschau(int orientierung);
    // Shows and enables the arrows, the photo drop-down, the preview box, the preview area,
    // "Entfischen" and the lens, sensor, output and suggestion controls as the photos, the Nona field,
    // the box, the last preview and the profile's choices call for (see Steuerung.h), and closes up the
    // rows of the left column. Every handler that changes one of those ends here, so that no two disagree.
    void aktualisiereSteuerung();
    Steuerzustand steuerzustand() const;
    // Both points of the reference line to (0, 0).
    void setzeHilfslinieZurueck() { Hilfslinie = QLine(); }

    void FormCreate(const QStringList& argumente, const Verzeichnisvorgaben& vorgaben);
    void baueOberflaeche();
    void passeSchriftAn();
    void setzeHinweise();
    void setzeFokusfolge();
    void verbindeEreignisse();
    void setzeTastenkuerzel();
    static QStringList lokaleDateien(const QMimeData* daten);
    // Runs a handler inside sicherAusfuehren.
    template <typename Arbeit>
    void sicher(Arbeit&& arbeit);
    void gibFokusZurueck();

    // Controls, named as in the window design (each also carries its name as objectName).
    QCheckBox* Auswahldialog = nullptr;
    QLabel* BildauswahlLabel = nullptr;
    QLineEdit* Bilderauswahl = nullptr;
    QToolButton* BilderauswahlButton = nullptr;
    QLabel* ProfilBox = nullptr;
    QComboBox* ProfileCombobox = nullptr;
    QToolButton* neu = nullptr;
    QLabel* Profilname = nullptr;
    QLineEdit* ProfilnameEdit = nullptr;
    QToolButton* Loeschen = nullptr;
    QLabel* PfadZuNonaLabel = nullptr;
    QLineEdit* PfadZuNona = nullptr;
    QToolButton* PfadZuNonaButton1 = nullptr;
    QLabel* PfadZuExiftoolLabel = nullptr;
    QLineEdit* PfadZuExiftool = nullptr;
    QToolButton* PfadZuExiftoolButton1 = nullptr;
    QLabel* Objektiv = nullptr;
    QComboBox* ObjektivCombobox = nullptr;
    QLabel* Brennweite = nullptr;
    QLineEdit* BrennweiteEdit = nullptr;
    QLabel* mm = nullptr;
    QLabel* Sensor = nullptr;
    QComboBox* SensorComboBox = nullptr;
    QLabel* Projektion = nullptr;
    QComboBox* ProjektionCombobox = nullptr;
    QLabel* Stauchung = nullptr;
    QSlider* StauchungTrackBar = nullptr;
    QLabel* StauchungWert = nullptr;
    QLabel* Ausgabegroesse = nullptr;
    QComboBox* GroesseCombobox = nullptr;
    QLabel* RatioLabel = nullptr;
    QSlider* RatioTrackBar = nullptr;
    QLabel* RatioWert = nullptr;
    QLabel* Ausgabename = nullptr;
    QComboBox* AusgabenameComboBox = nullptr;
    QCheckBox* BerechneVorschau = nullptr;
    QToolButton* lastImage = nullptr;
    QToolButton* nextImage = nullptr;
    QComboBox* DateiListeCombobox = nullptr;
    QPushButton* Einstellungen = nullptr;
    QPushButton* SpeicherParams = nullptr;
    QPushButton* Entzerren = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    Vorschaubild* Vorschau = nullptr;
    QLabel* noPreview = nullptr;
    QLabel* VorschauGrund = nullptr;      // inside noPreview: why there is none
    QLabel* VorschauBerechnung = nullptr; // over the picture while a preview is computed
    QTimer* Timer1 = nullptr; // single shot, 1000 ms, stopped at start
    // A circular fisheye (shown for "zirkuläres Fischauge" only).
    QLabel* KreisprojektionLabel = nullptr;
    QComboBox* KreisprojektionCombobox = nullptr;
    QLabel* KreisBildwinkelLabel = nullptr;
    QLineEdit* KreisBildwinkelEdit = nullptr;
    QLabel* KreisBildwinkelGrad = nullptr;
    QPushButton* BildkreisNeuSuchen = nullptr;
    QLabel* BildkreisAnzeige = nullptr;
    // A sensor outside the table.
    QLabel* SensorangabeLabel = nullptr;
    QComboBox* SensorangabeCombobox = nullptr;
    QLineEdit* SensorCropfaktorEdit = nullptr;
    QLineEdit* SensorBreiteEdit = nullptr;
    QLabel* SensorMal = nullptr;
    QLineEdit* SensorHoeheEdit = nullptr;
    QLabel* SensorMm = nullptr;
    // The profile the first photo's Exif suggests.
    QLabel* VorschlagText = nullptr;
    QPushButton* VorschlagNeu = nullptr;
    QPushButton* VorschlagUebernehmen = nullptr;


    Dialoge& m_dialoge;
    QStringList m_argumente;
    // The settings and the profile being edited: the controls show it and hand every change to it.
    Profilentwurf m_entwurf;
    QStringList m_bildliste;
    Arbeitsumgebung m_umgebung;
    QProzessLaeufer m_eigenerLaeufer;
    ProzessLaeufer* m_prozesse = &m_eigenerLaeufer;
    QString m_startWarnung; // a broken settings file, told once the window is shown
    bool m_startFehlgeschlagen = false;
    bool m_geschlossen = false;
    bool m_showGeplant = false;
    bool m_direktGelaufen = false;
    bool m_endeNachStapel = false;

    TBild* m_bild = nullptr;
    TFortschrittEntfische* m_fortschritt = nullptr;
    TExpertenEinstellungen* m_experten = nullptr;

    // State of the current photo and its preview.
    int Bildindex = 0;
    QLine Hilfslinie;          // both points (0, 0): no line
    int BildOrientierung = 0;
    int VorschauBreite = 0;
    int VorschauHoehe = 0;

    // The frame and the image view fill the window right of the left column.
    void ordneVorschauAn();
    // The window's size has changed and rests: a picture rendered for the new view.
    void neueVorschauGroesse();
    // To 100 % (the output pixel under `stelle`, else the one in the middle, stays where it is) or back to
    // the whole output.
    void zoome(bool hundert, std::optional<QPoint> stelle);
    // Keeps the 100 % view inside the output (centred where the output is smaller than the view).
    void begrenzeZoom();
    // Where the whole output lies in the view when fitted.
    QRect eingepassteAusgabe() const;
    void zeigeAusschnitt();
    void speichereFenstergroesse();
    // The remembered size, fitted to the screen `schirm` (frame: `rahmen`), before the window is placed;
    // returns whether it was maximized.
    bool setzeFenstergroesse(const QRect& schirm, QSize rahmen);

    // The service has begun a job for `foto` (the one asked for, or the latest that waited).
    void vorschauGestartet(const QString& foto);
    // The picture of the latest request, or why there is none.
    void vorschauFertig(const Vorschauergebnis& e);
    void zeigeVorschauErgebnis();
    // Waits for a preview in hand (its nona is stopped), before the work files go.
    void beendeVorschau();
    bool vorschauVorbedingungen() const;
    void zeigeVorschauFehlgeschlagen();
    QString keineVorschauGrund() const;
    QString vorschauTitel(const QString& leittext) const;
    QString aktuellesFoto() const;
    void dreheNachVorschauRegel();
    void richteVorschauAus(Orientierung orientierung);
    void setzeVorschauBild(const QPixmap& bild);
    void zeichneHilfslinie();
    void starteTimer1Neu();
    void folgeDemRegler(const QSlider* regler);
    void folgeDerReglertaste();
    bool reglerGezogen() const;
    void stelleBrennweiteWiederHer();
    // True when the profile's lens and sensor take its focal length; otherwise the shortest they take is
    // stored and false returned, and `warum` (when given) says why in a sentence for the photographer.
    bool brennweiteAnnehmbar(QString* warum = nullptr);
    // A circular fisheye's circle is known on the shown photo (found there or placed for its size): its
    // focal length is then not used.
    bool kreisDesFotosBekannt() const;
    void setzeBrennweitenFarbe(bool zahl);

    // The rows of the left column, top to bottom: the circle's and the suggestion's rows appear and go as
    // `steuerung` says, the rows below move and the spacing narrows so that all stay above the command buttons.
    void ordneSpalteAn(const Steuerung& steuerung);
    // The circle and sensor controls for the active profile's values beyond the settings lines.
    void zeigeZusatz();
    void zeigeSensorangabe();
    void zeigeKreisAnzeige();
    bool kreisSichtbar() const;
    // The circle of the photo in the right button's view, in view pixels; nothing when there is none to show.
    struct Kreisansicht {
        QPointF mitte;
        double radius = 0;
        bool gesetzt = false; // placed by the photographer (else found)
    };
    std::optional<Kreisansicht> kreisImOriginal() const;
    void zeigeOriginal();
    // The box the uncorrected photo is fitted into before it is turned as shown.
    QSize originalBox() const;
    void speichereGezogenenKreis();

    // The suggestion: one ExifTool run over the chosen photos, on a thread of its own.
    void starteVorschlag();
    void beendeVorschlag();
    void vorschlagFertig(quint64 lauf, const std::optional<Profilvorschlag>& vorschlag);
    void zeigeVorschlag();
    void wendeVorschlagAn();

    // The output of the shown preview: its size as stored and the turn that shows it.
    QSize m_ausgabeGroesse;
    Orientierung m_anzeige;
    // The 100 % view: the output pixel (as shown) at the view's top left corner, the region rendered last
    // and its picture, and a drag that moves it.
    bool m_zoom = false;
    QPoint m_zoomUrsprung;
    QRect m_zoomRechteck;
    QImage m_zoomBild;
    bool m_schwenken = false;
    QPoint m_schwenkStart;
    QPoint m_schwenkUrsprung;
    QTimer* m_groessenTimer = nullptr;

    // Computes the previews one at a time, the latest request first, and keeps what they learn of a photo.
    Vorschaudienst* m_vorschau = nullptr;
    bool m_reglerTaste = false;       // the preview being asked for follows a key on a slider
    QString m_vorschauFuer;           // the photo of the preview in hand or shown
    QImage m_vorschauErgebnis;        // the shown preview, before fitting and turning
    QImage m_unkorrigiert;            // the right button's picture, made on first use
    QString m_unkorrigiertFuer;
    bool m_bildGezeigt = false;            // the view holds a preview picture, of this photo or the one before
    bool m_vorschauFehlgeschlagen = false; // noPreview was shown for a failed preview
    QString m_vorschauFehler;              // and the reason
    bool m_brennweiteFertigLaeuft = false;
    // The active profile's name before the photographer began typing a new one: a name in use at the end of the
    // typing gives way to it (the names typed on the way were the profile's for a moment).
    QString m_nameVorEingabe;

    // The photo of the shown preview: its size, and the circle the preview used.
    QSize m_fotoGroesse;
    std::optional<Bildkreis> m_vorschauKreis;
    Kreisherkunft m_kreisHerkunft = Kreisherkunft::Keine;
    // The right button's view and a drag of the circle in it.
    bool m_originalGezeigt = false;
    QImage m_originalAnsicht; // fitted and turned, without the circle
    enum class Kreiszug { Keiner, Verschieben, Radius };
    Kreiszug m_kreiszug = Kreiszug::Keiner;
    QPointF m_zugStart;
    std::optional<Kreisansicht> m_gezogenerKreis; // while dragging, and after, until stored
    Kreisansicht m_zugAnfang;

    // The suggestion of the chosen photos.
    QProzessLaeufer m_vorschlagLaeufer;
    QThread* m_vorschlagFaden = nullptr;
    quint64 m_vorschlagLauf = 0;
    std::optional<Profilvorschlag> m_vorschlag;
};

template <typename Arbeit>
void TGrundeinstellungen::sicher(Arbeit&& arbeit)
{
    sicherAusfuehren(m_dialoge, std::forward<Arbeit>(arbeit));
}
