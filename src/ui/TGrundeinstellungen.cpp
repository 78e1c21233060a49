// Construction of the main window: controls at their designed places, hints, focus order,
// and the wiring of every event to its handler.
#include "ui/TGrundeinstellungen.h"

#include "app/Dialoge.h"
#include "app/Wertebereiche.h"
#include "ui/Vorschaubild.h"

#include <QCheckBox>
#include <QCloseEvent>
#include "ui/TFortschrittEntfische.h"
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

namespace {

// Asks the desktop icon theme for the named icon; where the theme has none, the window style's
// standard pixmap given as `ersatz` is used instead, so every button gets some icon.
QIcon themaSymbol(QWidget* fenster, const char* name, QStyle::StandardPixmap ersatz)
{
    return QIcon::fromTheme(QString::fromLatin1(name), fenster->style()->standardIcon(ersatz));
}

// Hints are several lines, broken with CR LF.
QString zeilen(std::initializer_list<const char*> teile)
{
    // Joins the UTF-8 pieces with CR LF between them and none at the end: {"a", "b"} gives
    // "a\r\nb". A single piece comes back unchanged, and an empty list gives an empty string.
    QStringList liste;
    for (const char* teil : teile)
        liste.append(QString::fromUtf8(teil));
    return liste.join(QStringLiteral("\r\n"));
}

} // namespace

// The order of steps matters. The controls must exist before the font is fitted to them and before
// hints, tab order and connections refer to them. FormCreate comes last, so values it puts into
// check boxes, edits and sliders already reach their handlers.
TGrundeinstellungen::TGrundeinstellungen(const QStringList& argumente, Dialoge& dialoge,
                                         const Verzeichnisvorgaben& vorgaben, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_dialoge(dialoge)
{
    setObjectName(QStringLiteral("Grundeinstellungen"));
    setWindowTitle(QStringLiteral("Grundeinstellungen"));
    // The designed size is the smallest: the controls keep their places, the preview takes what the window
    // gets beyond it.
    setMinimumSize(DesignBreite, DesignHoehe);
    // Starting at the smallest allowed size means the preview area begins at its designed places.
    resize(DesignBreite, DesignHoehe);
    move(DesignLinks, DesignOben);
    baueOberflaeche();
    passeSchriftAn();
    setzeHinweise();
    setzeFokusfolge();
    verbindeEreignisse();
    setzeTastenkuerzel();
    // Without this the window gets no drag and drop events, so dragEnterEvent and dropEvent below
    // would never run.
    setAcceptDrops(true);
    FormCreate(argumente, vorgaben);
}

TGrundeinstellungen::~TGrundeinstellungen()
{
    // These run while the children and all their connections still exist.
    beendeVorschlag();
    beendeVorschau();
    // QWidget deletes the children after this part of the object is gone; what they still send on the way
    // (a line edit losing the focus as the window closes) must not reach it.
    for (QObject* kind : findChildren<QObject*>()) {
        // Drops every connection from this child to the window, whatever the signal. findChildren
        // searches recursively, so nested children such as the label inside noPreview are included
        // too.
        disconnect(kind, nullptr, this, nullptr);
        // Removes the filter so the child's remaining events no longer reach eventFilter.
        kind->removeEventFilter(this);
    }
}

void TGrundeinstellungen::setzeFenster(TBild* bild, TFortschrittEntfische* fortschritt,
                                       TExpertenEinstellungen* experten)
{
    // Any of the three may be null; each use elsewhere has to allow for that.
    m_bild = bild;
    m_fortschritt = fortschritt;
    m_experten = experten;
    // The progress window's own constructor connects vergissAuftrag to `finished` first. Slots run
    // in the order they were connected, so by the time stapelBeendet runs, that window has already
    // let go of its job.
    if (m_fortschritt)
        connect(m_fortschritt, &QDialog::finished, this, [this] { sicher([this] { stapelBeendet(); }); });
}

void TGrundeinstellungen::baueOberflaeche()
{
    // Each helper takes a reference to the member pointer and assigns it at once, so the member is
    // usable on the next line. Each also gives the control its object name and a fixed geometry.
    auto label = [this](QLabel*& ziel, const char* name, const QString& text, int x, int y, int b, int h) {
        ziel = new QLabel(text, this);
        ziel->setObjectName(QString::fromLatin1(name));
        ziel->setGeometry(x, y, b, h);
        ziel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    };
    auto edit = [this](QLineEdit*& ziel, const char* name, const QString& text, int x, int y, int b, int h) {
        ziel = new QLineEdit(text, this);
        ziel->setObjectName(QString::fromLatin1(name));
        ziel->setGeometry(x, y, b, h);
    };
    // Not editable: the text shown is always one of `eintraege`, or nothing when the index is -1.
    auto liste = [this](QComboBox*& ziel, const char* name, const QStringList& eintraege, int x, int y, int b, int h) {
        ziel = new QComboBox(this);
        ziel->setObjectName(QString::fromLatin1(name));
        ziel->setEditable(false);
        ziel->addItems(eintraege);
        ziel->setGeometry(x, y, b, h);
    };
    // Flat buttons never take the focus, so Tab skips them. Their actions are reached by clicking
    // into the edit beside them or through the shortcuts set below.
    auto flach = [this](QToolButton*& ziel, const char* name, const QIcon& symbol, int x, int y, int b, int h) {
        ziel = new QToolButton(this);
        ziel->setObjectName(QString::fromLatin1(name));
        ziel->setAutoRaise(true);
        ziel->setIcon(symbol);
        ziel->setIconSize(QSize(16, 16));
        ziel->setFocusPolicy(Qt::NoFocus);
        ziel->setGeometry(x, y, b, h);
    };
    auto knopf = [this](QPushButton*& ziel, const char* name, const QString& text, const QIcon& symbol, int x, int y,
                        int b, int h) {
        ziel = new QPushButton(symbol, text, this);
        ziel->setObjectName(QString::fromLatin1(name));
        ziel->setGeometry(x, y, b, h);
    };
    // The value is set after the range, so a start value outside the range is clamped to the
    // nearest end. The page step is 10 for every slider.
    auto regler = [this](QSlider*& ziel, const char* name, int von, int bis, int schritt, int wert, int x, int y, int b,
                         int h) {
        ziel = new QSlider(Qt::Horizontal, this);
        ziel->setObjectName(QString::fromLatin1(name));
        ziel->setRange(von, bis);
        ziel->setSingleStep(schritt);
        ziel->setPageStep(10);
        ziel->setTickPosition(QSlider::NoTicks);
        ziel->setValue(wert);
        ziel->setGeometry(x, y, b, h);
    };
    // One folder icon, shared by the three browse buttons.
    const QIcon ordner = style()->standardIcon(QStyle::SP_DirOpenIcon);

    // The frame first, so that everything in the preview area lies above it.
    GroupBox1 = new QGroupBox(QStringLiteral("Vorschau"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(352, 0, 657, 665);
    // Disabled only so the frame and its caption appear greyed. The view is kept out of it for
    // that reason, as noted further down.
    GroupBox1->setEnabled(false);

    Auswahldialog = new QCheckBox(QStringLiteral("Einstellungsdialog bei Start?"), this);
    Auswahldialog->setObjectName(QStringLiteral("Auswahldialog"));
    Auswahldialog->setGeometry(118, 8, 167, 19);
    Auswahldialog->setChecked(true);

    label(BildauswahlLabel, "BildauswahlLabel", QStringLiteral("Fisheye-Bilder:"), 9, 48, 97, 23);
    edit(Bilderauswahl, "Bilderauswahl", QStringLiteral("<Bilder auswählen>"), 118, 48, 176, 23);
    flach(BilderauswahlButton, "BilderauswahlButton", ordner, 298, 49, 23, 22);

    label(ProfilBox, "ProfilBox", QStringLiteral("Profil:"), 8, 82, 31, 23);
    liste(ProfileCombobox, "ProfileCombobox", {QStringLiteral("Profil 1")}, 118, 82, 176, 23);
    // The list holds "Profil 1", but nothing is selected until a profile is loaded, so the box
    // starts out empty.
    ProfileCombobox->setCurrentIndex(-1);
    flach(neu, "neu", themaSymbol(this, "document-new", QStyle::SP_FileIcon), 298, 83, 23, 22);

    // The profile the first photo's Exif suggests, under the drop-down while it does not fit the profile.
    label(VorschlagText, "VorschlagText", QString(), 8, 116, 337, 32);
    VorschlagText->setWordWrap(true);
    VorschlagText->setTextFormat(Qt::PlainText);
    knopf(VorschlagNeu, "VorschlagNeu", QStringLiteral("Als neues Profil"),
          QIcon(), 118, 116, 112, 23);
    knopf(VorschlagUebernehmen, "VorschlagUebernehmen", QStringLiteral("In dieses Profil"),
          QIcon(), 233, 116, 112, 23);

    label(Profilname, "Profilname", QStringLiteral("Profilname:"), 8, 116, 61, 23);
    edit(ProfilnameEdit, "ProfilnameEdit", QStringLiteral("Profil 1"), 118, 116, 176, 23);
    flach(Loeschen, "Loeschen", themaSymbol(this, "edit-delete", QStyle::SP_TrashIcon), 298, 118, 23, 21);

    label(PfadZuNonaLabel, "PfadZuNonaLabel", QStringLiteral("Pfad zu Nona.exe:"), 8, 150, 94, 23);
    // Both path edits start with the Ini::Keiner text until FormCreate fills in the stored values.
    edit(PfadZuNona, "PfadZuNona", Ini::Keiner, 118, 150, 176, 23);
    flach(PfadZuNonaButton1, "PfadZuNonaButton1", ordner, 298, 151, 23, 22);

    label(PfadZuExiftoolLabel, "PfadZuExiftoolLabel", QStringLiteral("Pfad zu Exiftool.exe"), 8, 184, 101, 23);
    edit(PfadZuExiftool, "PfadZuExiftool", Ini::Keiner, 118, 184, 176, 23);
    flach(PfadZuExiftoolButton1, "PfadZuExiftoolButton1", ordner, 298, 185, 23, 22);

    label(Objektiv, "Objektiv", QStringLiteral("Objektiv:"), 8, 218, 47, 23);
    liste(ObjektivCombobox, "ObjektivCombobox", Ini::Objektive, 118, 218, 176, 23);

    // A circular fisheye: how its picture is drawn, across which angle, and where its circle lies.
    label(KreisprojektionLabel, "KreisprojektionLabel", QStringLiteral("Projektion:"), 8, 252, 57, 23);
    liste(KreisprojektionCombobox, "KreisprojektionCombobox", kreisprojektionTexte(), 118, 252, 176, 23);
    label(KreisBildwinkelLabel, "KreisBildwinkelLabel", QStringLiteral("Bildwinkel des Bildkreises:"), 8, 252, 150,
          23);
    // The default of 180 degrees matches the hint, which names 180 as the usual value.
    edit(KreisBildwinkelEdit, "KreisBildwinkelEdit", QStringLiteral("180"), 160, 252, 42, 23);
    label(KreisBildwinkelGrad, "KreisBildwinkelGrad", QStringLiteral("°"), 204, 252, 10, 23);
    knopf(BildkreisNeuSuchen, "BildkreisNeuSuchen", QStringLiteral("Bildkreis neu suchen"),
          QIcon(), 218, 252, 127, 23);
    label(BildkreisAnzeige, "BildkreisAnzeige", QString(), 8, 252, 337, 30);
    BildkreisAnzeige->setWordWrap(true);
    BildkreisAnzeige->setTextFormat(Qt::PlainText);

    label(Brennweite, "Brennweite", QStringLiteral("Brennweite:"), 8, 252, 62, 23);
    // The default uses a decimal comma, as the German captions do.
    edit(BrennweiteEdit, "BrennweiteEdit", QStringLiteral("7,5"), 118, 252, 48, 23);
    label(mm, "mm", QStringLiteral("mm"), 176, 252, 25, 23);

    label(Sensor, "Sensor", QStringLiteral("Sensorgröße:"), 8, 286, 69, 23);
    liste(SensorComboBox, "SensorComboBox", Ini::Sensoren, 118, 286, 176, 23);

    // A sensor outside the table; its value fields beside the drop-down, as the source needs them.
    label(SensorangabeLabel, "SensorangabeLabel", QStringLiteral("Sensorangabe:"), 8, 320, 90, 23);
    // The four entries are in the order of the sources: list, crop factor, width × height, from
    // the photo. The crop edit and the width edit both start at x 256 and share that place.
    liste(SensorangabeCombobox, "SensorangabeCombobox",
          {QStringLiteral("aus der Liste"), QStringLiteral("Cropfaktor"), QStringLiteral("Breite × Höhe (mm)"),
           QStringLiteral("aus dem Foto")},
          118, 320, 134, 23);
    edit(SensorCropfaktorEdit, "SensorCropfaktorEdit", QString(), 256, 320, 45, 23);
    edit(SensorBreiteEdit, "SensorBreiteEdit", QString(), 256, 320, 36, 23);
    label(SensorMal, "SensorMal", QStringLiteral("×"), 294, 320, 8, 23);
    edit(SensorHoeheEdit, "SensorHoeheEdit", QString(), 303, 320, 36, 23);
    label(SensorMm, "SensorMm", QStringLiteral("mm"), 256, 320, 25, 23); // placed by zeigeSensorangabe

    // The output projection shares the y 320 row with the sensor source controls.
    label(Projektion, "Projektion", QStringLiteral("Projektion:"), 8, 320, 57, 23);
    liste(ProjektionCombobox, "ProjektionCombobox", Ini::Projektionen, 118, 320, 176, 23);

    label(Stauchung, "Stauchung", QStringLiteral("Stauchung:"), 9, 354, 60, 22);
    // The sliders' ends are the ranges of the one table.
    const auto von = [](Wertart art) { return static_cast<int>(BereichFuer(art).von); };
    // Both ends come from BereichFuer and are cast to int, so the slider range always follows that
    // table.
    const auto bis = [](Wertart art) { return static_cast<int>(BereichFuer(art).bis); };
    // Starts at 100 with single steps, matching the "100" caption beside it.
    regler(StauchungTrackBar, "StauchungTrackBar", von(Wertart::Stauchung), bis(Wertart::Stauchung), 1, 100, 110, 356,
           192, 25);
    label(StauchungWert, "StauchungWert", QStringLiteral("100"), 303, 354, 22, 25);

    label(Ausgabegroesse, "Ausgabegroesse", QStringLiteral("Ausgabegröße:"), 8, 388, 80, 23);
    liste(GroesseCombobox, "GroesseCombobox", Ini::Groessenmodi, 118, 388, 176, 23);

    label(RatioLabel, "RatioLabel", QStringLiteral("Seitenverhältnis:"), 8, 422, 86, 26);
    // Starts at 133 in steps of 5. That goes with the "1,33" caption beside it, a value shown with
    // two decimals.
    regler(RatioTrackBar, "RatioTrackBar", von(Wertart::Seitenverhaeltnis), bis(Wertart::Seitenverhaeltnis), 5, 133,
           110, 425, 192, 25);
    label(RatioWert, "RatioWert", QStringLiteral("1,33"), 303, 422, 34, 26);

    label(Ausgabename, "Ausgabename", QStringLiteral("Ausgabename:"), 8, 456, 80, 23);
    liste(AusgabenameComboBox, "AusgabenameComboBox", Ini::Ausgabenamen, 118, 456, 176, 23);

    BerechneVorschau = new QCheckBox(QStringLiteral("Berechne Vorschau"), this);
    BerechneVorschau->setObjectName(QStringLiteral("BerechneVorschau"));
    BerechneVorschau->setGeometry(120, 506, 121, 19);
    BerechneVorschau->setChecked(false);
    // Unchecked and disabled at first; nothing here turns it on.
    BerechneVorschau->setEnabled(false);
    flach(lastImage, "lastImage", themaSymbol(this, "go-previous", QStyle::SP_ArrowLeft), 248, 505, 23, 22);
    flach(nextImage, "nextImage", themaSymbol(this, "go-next", QStyle::SP_ArrowRight), 271, 505, 23, 22);

    // Starts empty; it is filled with photo names after a selection.
    liste(DateiListeCombobox, "DateiListeCombobox", {}, 118, 538, 176, 23);

    // The ampersand makes F the Alt accelerator of this button.
    knopf(Einstellungen, "Einstellungen", QStringLiteral(" &für Experten"),
          themaSymbol(this, "preferences-system", QStyle::SP_FileDialogDetailedView), 32, 584, 126, 34);
    knopf(SpeicherParams, "SpeicherParams", QStringLiteral("Speichern/Ende"),
          themaSymbol(this, "document-save", QStyle::SP_DialogSaveButton), 169, 584, 125, 34);
    knopf(Entzerren, "Entzerren", QStringLiteral("  Entfischen"),
          themaSymbol(this, "media-playback-start", QStyle::SP_MediaPlay), 32, 624, 262, 34);

    // The image view and its label are children of the window, not of the greyed frame:
    // a disabled parent would take the mouse away from the view.
    noPreview = new QLabel(QStringLiteral("Vorschau nicht möglich!"), this);
    noPreview->setObjectName(QStringLiteral("noPreview"));
    noPreview->setGeometry(360, 16, 640, 639);
    noPreview->setAlignment(Qt::AlignCenter);
    noPreview->hide();

    // The view is a child of the window, placed at the same spot as noPreview.
    Vorschau = new Vorschaubild(this);
    Vorschau->setObjectName(QStringLiteral("Vorschau"));
    Vorschau->setGeometry(360, 16, 640, 640);
    Vorschau->setAlignment(Qt::AlignCenter);
    Vorschau->raise(); // lies on top of noPreview
    Vorschau->setToolTip(zeilen({"Rechte Maustaste: das unkorrigierte Foto. Taste 1 oder Mausrad vor: 100 % (ein Pixel",
                                 "des Ergebnisses je Bildschirmpixel), ziehen verschiebt den Ausschnitt;",
                                 "Taste 0 oder Mausrad zurück: das ganze Bild."}));

    // Why there is no preview, under the fixed caption; shown and hidden with it, and set by
    // aktualisiereSteuerung whenever it is shown.
    VorschauGrund = new QLabel(noPreview);
    VorschauGrund->setObjectName(QStringLiteral("VorschauGrund"));
    VorschauGrund->setGeometry(40, 345, 560, 160);
    VorschauGrund->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    VorschauGrund->setWordWrap(true);
    VorschauGrund->setTextFormat(Qt::PlainText);

    // Over the picture while a new one is computed: the old one stays visible until then.
    VorschauBerechnung = new QLabel(QStringLiteral("Vorschau wird berechnet …"), this);
    VorschauBerechnung->setObjectName(QStringLiteral("VorschauBerechnung"));
    VorschauBerechnung->setGeometry(520, 28, 320, 30);
    VorschauBerechnung->setAlignment(Qt::AlignCenter);
    // The dark, partly transparent background keeps the white text readable over any picture.
    VorschauBerechnung->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(0, 0, 0, 170); color: white; border-radius: 6px; }"));
    VorschauBerechnung->hide();

    // A new picture for the new size once the window rests (the old one is stretched meanwhile).
    m_groessenTimer = new QTimer(this);
    m_groessenTimer->setSingleShot(true);
    m_groessenTimer->setInterval(150);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    // One second, single shot. Timer1Timer runs once per start, and nothing here starts it.
    Timer1->setInterval(1000);

    // Owned by the window as a Qt child; its signals are connected in verbindeEreignisse.
    m_vorschau = new Vorschaudienst(this);

    // What the window shows before a profile is loaded comes from the same rule as everything after.
    aktualisiereSteuerung();
    ordneVorschauAn();

}

void TGrundeinstellungen::passeSchriftAn()
{
    // The places are fixed; a desktop font wider than the one the window was laid out for would cut
    // the captions. Shrink the window's font in small steps until every caption fits its place.
    QList<QPair<QWidget*, QString>> beschriftet;
    // Word-wrapped labels break their lines instead of being cut, and the two preview labels are
    // not captions, so none of these take part. The texts are taken once, before any font change.
    for (QLabel* l : findChildren<QLabel*>())
        if (l != Vorschau && l != noPreview && !l->wordWrap())
            beschriftet.append({l, l->text()});
    // A check box needs room for its box and the gap as well as its text. That width is added to
    // each check box text below.
    const int kasten = style()->pixelMetric(QStyle::PM_IndicatorWidth) + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    QFont schrift = font();
    // A font set in pixels reports -1 as its point size. The search then starts from 9 points.
    const qreal start = schrift.pointSizeF() > 0 ? schrift.pointSizeF() : 9.0;
    auto passt = [&](const QFont& f) {
        const QFontMetrics m(f);
        for (const auto& [w, text] : beschriftet)
            if (m.horizontalAdvance(text) > w->width())
                return false;
        for (QCheckBox* c : {Auswahldialog, BerechneVorschau})
            if (m.horizontalAdvance(c->text()) + kasten > c->width())
                return false;
        return true;
    };
    // Tries sizes from the start downwards in half points and keeps the first one at which every
    // caption fits. The loop stops at 6 points even if that does not fit either. For example, 9
    // tries 9, 8.5, … 6.0 and keeps 6.0 at worst. A start below 6 skips the loop and leaves the
    // font as it was.
    for (qreal groesse = start; groesse >= 6.0; groesse -= 0.5) {
        schrift.setPointSizeF(groesse);
        if (passt(schrift) || groesse - 0.5 < 6.0)
            break;
    }
    // The font is set only when it was shrunk. Set on the window, it passes to every child that
    // has no font of its own.
    if (schrift.pointSizeF() != start)
        setFont(schrift);
}

void TGrundeinstellungen::setzeHinweise()
{
    // Every hint goes through zeilen, so the line breaks in the tool tips are exactly where the
    // pieces split.
    Auswahldialog->setToolTip(zeilen({"Soll beim Programmstart immer dieser Dialog erscheinen? ",
                                      "Oder soll das Programm übergebene Bilder direkt entfischen?"}));
    Bilderauswahl->setToolTip(zeilen({"Welche Bilder sollen entfischt werden?"}));
    ProfileCombobox->setToolTip(zeilen({"Ein Profil enthält alle nötigen Angaben zum Entfischen:",
                                        "Brennweite und Art des verwendeten Objektivs, Sensorgröße",
                                        "der Kamera, gewünschtes Seitenverhältnis des Bildergebnisses,",
                                        "Art der Entfischung etc.. Über dieses Menü lassen sich alle",
                                        "angelegten Profile auswählen."}));
    neu->setToolTip(zeilen({"legt ein neues Profil an"}));
    ProfilnameEdit->setToolTip(zeilen({"Hier kann der Name des Profils verändert werden"}));
    Loeschen->setToolTip(zeilen({"aktuelles Profil löschen"}));
    PfadZuNona->setToolTip(zeilen({"Womit die Fotos entfischt werden. \"<eingebaut>\" (voreingestellt) ist der",
                                   "eingebaute Remapper; er braucht kein weiteres Programm.",
                                   "Wahlweise steht hier der Pfad zu Nona aus der freien Panorama-Software",
                                   "\"Hugin\" (unter Linux meist /usr/bin/nona), wenn Hugin installiert ist."}));
    PfadZuExiftool->setToolTip(zeilen({"Pfad zum Programm ExifTool, das die Metadaten der Fotos in die Ergebnisse",
                                       "überträgt. Voreingestellt ist ExifTool aus dem Suchpfad",
                                       "(unter Linux meist /usr/bin/exiftool)."}));
    ObjektivCombobox->setToolTip(zeilen({"Art des Fisheye-Objektivs. \"Vollbild-Fishauge\" oder ",
                                         "\"equisolides Fischauge\" liefert oft die besten Ergebnisse.",
                                         "Ansonsten: einfach ausprobieren."}));
    BrennweiteEdit->setToolTip(zeilen({"Brennweite des Fisheye-Objektivs"}));
    SensorComboBox->setToolTip(zeilen({"Größe des Kamera-Sensors"}));
    SensorangabeCombobox->setToolTip(zeilen({"Woher die Sensorgröße kommt: aus der Liste darüber, aus einem Cropfaktor,",
                                             "aus Breite und Höhe des Sensors in mm oder aus den Exif-Angaben",
                                             "jedes Fotos."}));
    SensorCropfaktorEdit->setToolTip(zeilen({"Cropfaktor des Sensors (Vollformat 1, APS-C 1,5 oder 1,6)"}));
    SensorBreiteEdit->setToolTip(zeilen({"Breite des Sensors in mm"}));
    SensorHoeheEdit->setToolTip(zeilen({"Höhe des Sensors in mm"}));
    KreisprojektionCombobox->setToolTip(zeilen({"Wie das zirkuläre Fischauge den Bildkreis abbildet"}));
    KreisBildwinkelEdit->setToolTip(zeilen({"Bildwinkel über den ganzen Bildkreis in Grad (meist 180)"}));
    BildkreisNeuSuchen->setToolTip(zeilen({"Vergisst den von Hand gesetzten Bildkreis für Fotos dieser Größe",
                                           "und sucht ihn auf dem Foto. Mit der rechten Maustaste auf der",
                                           "Vorschau lässt sich der Bildkreis verschieben (innen ziehen)",
                                           "und vergrößern (am Rand ziehen)."}));
    ProjektionCombobox->setToolTip(zeilen({"Wie soll das Fisheye-Bild entzerrt werden? Die Panini-Projektion ",
                                           "liefert meist die natürlichsten Ergebnisse; zudem ist der ",
                                           "Auflösungsverlust in den Ecken gering. Die rektilineare Projektion",
                                           "begradigt horizontale und vertikale Linien. Die Ecken werden aber ",
                                           "stark gestreckt, was zu Auflösungsverlusten und evtl. unnatürlich",
                                           "wirkenden Bildergebnissen führt. Bei \"Horizont begradigen\" wird ",
                                           "die Panini-Projektion eingesetzt, um die Horizont-Linie zu ",
                                           "begradigen. Bei Landschaftsaufnahmen lassen sich damit oft sehr ",
                                           "gute Resultate erzielen."}));
    StauchungTrackBar->setToolTip(zeilen({"Je stärker die Stauchung Richtung 0 verändert wird, ",
                                          "desto mehr ähnelt das Ergebnis der Panini-Projektion",
                                          "einer rektilinearen Entzerrung. Bei Stauchung = 0 sieht",
                                          "das Ergebnis so aus, als wäre es mit einem normalen ",
                                          "Ultraweitwinkel geschossen worden - allerdings mit den",
                                          "damit verbundenen enormen Verzerrungen der ", "Randbereiche."}));
    GroesseCombobox->setToolTip(zeilen({"Welche Dimensionen soll das Ausgabebild haben? Wird hier ",
                                        "\"maximal\" aktiviert, berechnet das Programm die Größe so, dass",
                                        "möglichst wenig Beschnitt anfällt. Das Seitenverhältnis lässt sich ",
                                        "aber auch nach eigenen Bedürfnissen anpassen; das Bild wird dann ",
                                        "entsprechend zugeschnitten."}));
    RatioTrackBar->setToolTip(zeilen({"Seitenverhältnis des enfischten Bildes"}));
    AusgabenameComboBox->setToolTip(zeilen({"Wie soll der Name der Augabedatei aussehen? Mögliche Optionen: ",
                                            "Entweder wird der Name des aktiven Profils angehängt (empfohlen),",
                                            "der Augabename erhält eine angehängte Nummer oder die",
                                            "Originaldatei wird überschrieben (Vorsicht!)"}));
    BerechneVorschau->setToolTip(zeilen({"Wird diese Option aktiviert, erscheint im Fenster rechts eine",
                                         "Vorschau des entzerrten Bildes."}));
    lastImage->setToolTip(zeilen({"vorheriges Bild"}));
    nextImage->setToolTip(zeilen({"nächstes Bild"}));
    DateiListeCombobox->setToolTip(
        zeilen({"Hier lässt sich das Bild auswählen, für das eine Vorschau angezeigt werden soll."}));
    Einstellungen->setToolTip(zeilen({"weiter gehende Einstellungen; die Standardvorgaben sind so gewählt, dass hier ",
                                      "nicht unbedingt etwas verändert werden muss"}));
    SpeicherParams->setToolTip(zeilen({"Einstellungen speichern und Programm beenden"}));
    Entzerren->setToolTip(zeilen({"Bilder mit dem momentan aktiven Profil entzerren"}));
}

void TGrundeinstellungen::setzeFokusfolge()
{
    // These are the controls Tab should reach, top to bottom in the left column, then the three
    // large buttons. Flat buttons and the preview are left out on purpose.
    const QList<QWidget*> folge = {Auswahldialog,     Bilderauswahl,     ProfileCombobox,   VorschlagNeu,
                                   VorschlagUebernehmen, ProfilnameEdit,
                                   PfadZuNona,        PfadZuExiftool,    ObjektivCombobox,  KreisprojektionCombobox,
                                   KreisBildwinkelEdit, BildkreisNeuSuchen, BrennweiteEdit,
                                   SensorComboBox,    SensorangabeCombobox, SensorCropfaktorEdit, SensorBreiteEdit,
                                   SensorHoeheEdit, ProjektionCombobox, StauchungTrackBar, GroesseCombobox,
                                   RatioTrackBar,     AusgabenameComboBox, BerechneVorschau, DateiListeCombobox,
                                   Einstellungen,     SpeicherParams,    Entzerren};
    // StrongFocus lets each of them take the focus by Tab and by click. That includes the sliders
    // and check boxes, whose key handling the event filter relies on.
    for (QWidget* w : folge)
        w->setFocusPolicy(Qt::StrongFocus);
    // Chains each control to the next in the list: 28 controls give 27 links, from Auswahldialog
    // to Entzerren.
    for (qsizetype i = 1; i < folge.size(); ++i)
        setTabOrder(folge.at(i - 1), folge.at(i));
}

void TGrundeinstellungen::verbindeEreignisse()
{
    // Changes from code run the handler too (check boxes, edits, sliders); picking from a
    // drop-down counts only when the user does it (activated).
    connect(Auswahldialog, &QCheckBox::toggled, this, [this] { sicher([this] { AuswahldialogChange(); }); });
    // Every handler runs through sicher, never directly from the signal.
    connect(BilderauswahlButton, &QToolButton::clicked, this, [this] { sicher([this] { BilderauswahlClick(); }); });
    connect(ProfileCombobox, &QComboBox::activated, this, [this] { sicher([this] { ProfileComboboxChange(); }); });
    connect(neu, &QToolButton::clicked, this, [this] { sicher([this] { neuClick(); }); });
    // textChanged fires on every change, including text set by code. editingFinished fires on
    // Return or when the focus leaves, so both handlers are needed.
    connect(ProfilnameEdit, &QLineEdit::textChanged, this, [this] { sicher([this] { ProfilnameEditChange(); }); });
    connect(ProfilnameEdit, &QLineEdit::editingFinished, this,
            [this] { sicher([this] { ProfilnameEditEditingDone(); }); });
    connect(Loeschen, &QToolButton::clicked, this, [this] { sicher([this] { LoeschenClick(); }); });
    connect(PfadZuNonaButton1, &QToolButton::clicked, this, [this] { sicher([this] { PfadZuNonaClick(); }); });
    connect(PfadZuNona, &QLineEdit::editingFinished, this, [this] { sicher([this] { PfadZuNonaEditingDone(); }); });
    connect(PfadZuExiftoolButton1, &QToolButton::clicked, this,
            [this] { sicher([this] { PfadZuExiftoolClick(); }); });
    connect(ObjektivCombobox, &QComboBox::activated, this, [this] { sicher([this] { ObjektivComboboxChange(); }); });
    connect(BrennweiteEdit, &QLineEdit::textChanged, this, [this] { sicher([this] { BrennweiteEditChange(); }); });
    connect(SensorComboBox, &QComboBox::activated, this, [this] { sicher([this] { SensorComboBoxChange(); }); });
    connect(ProjektionCombobox, &QComboBox::activated, this,
            [this] { sicher([this] { ProjektionComboboxChange(); }); });
    connect(StauchungTrackBar, &QSlider::valueChanged, this,
            [this] { sicher([this] { StauchungTrackBarChange(); }); });
    connect(GroesseCombobox, &QComboBox::activated, this, [this] { sicher([this] { GroesseComboboxChange(); }); });
    connect(RatioTrackBar, &QSlider::valueChanged, this, [this] { sicher([this] { RatioTrackBarChange(); }); });
    connect(AusgabenameComboBox, &QComboBox::activated, this,
            [this] { sicher([this] { AusgabenameComboBoxChange(); }); });
    connect(BerechneVorschau, &QCheckBox::toggled, this, [this] { sicher([this] { BerechneVorschauChange(); }); });
    connect(lastImage, &QToolButton::clicked, this, [this] { sicher([this] { lastImageClick(); }); });
    connect(nextImage, &QToolButton::clicked, this, [this] { sicher([this] { nextImageClick(); }); });
    connect(DateiListeCombobox, &QComboBox::activated, this,
            [this] { sicher([this] { DateiListeComboboxChange(); }); });
    connect(Einstellungen, &QPushButton::clicked, this, [this] { sicher([this] { EinstellungenClick(); }); });
    connect(SpeicherParams, &QPushButton::clicked, this, [this] { sicher([this] { SpeicherParamsClick(); }); });
    connect(Entzerren, &QPushButton::clicked, this, [this] { sicher([this] { EntzerrenClick(); }); });
    connect(KreisprojektionCombobox, &QComboBox::activated, this,
            [this] { sicher([this] { KreisprojektionComboboxChange(); }); });
    // textEdited fires only when the user types, never for setText from code. So unlike the other
    // edits, the angle and sensor fields do not call their handler when code fills them.
    connect(KreisBildwinkelEdit, &QLineEdit::textEdited, this, [this] { sicher([this] { KreisBildwinkelEditChange(); }); });
    connect(BildkreisNeuSuchen, &QPushButton::clicked, this, [this] { sicher([this] { BildkreisNeuSuchenClick(); }); });
    connect(SensorangabeCombobox, &QComboBox::activated, this,
            [this] { sicher([this] { SensorangabeComboboxChange(); }); });
    for (QLineEdit* feld : {SensorCropfaktorEdit, SensorBreiteEdit, SensorHoeheEdit})
        connect(feld, &QLineEdit::textEdited, this, [this] { sicher([this] { SensorWertEditChange(); }); });
    connect(VorschlagNeu, &QPushButton::clicked, this, [this] { sicher([this] { VorschlagNeuClick(); }); });
    connect(VorschlagUebernehmen, &QPushButton::clicked, this,
            [this] { sicher([this] { VorschlagUebernehmenClick(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { sicher([this] { Timer1Timer(); }); });
    connect(m_vorschau, &Vorschaudienst::gestartet, this,
            [this](const QString& foto) { sicher([&] { vorschauGestartet(foto); }); });
    connect(m_vorschau, &Vorschaudienst::fertig, this,
            [this](const Vorschauergebnis& e) { sicher([&] { vorschauFertig(e); }); });

    // The view's signals carry a QPoint; the handlers take x and y separately.
    connect(Vorschau, &Vorschaubild::mausGedrueckt, this,
            [this](Qt::MouseButton k, Qt::KeyboardModifiers t, Qt::MouseButtons kk, QPoint p) {
                sicher([&] { VorschauMouseDown(k, t, kk, p.x(), p.y()); });
            });
    connect(Vorschau, &Vorschaubild::mausLosgelassen, this,
            [this](Qt::MouseButton k, Qt::KeyboardModifiers t, Qt::MouseButtons kk, QPoint p) {
                sicher([&] { VorschauMouseUp(k, t, kk, p.x(), p.y()); });
            });
    connect(Vorschau, &Vorschaubild::mausBewegt, this, [this](Qt::KeyboardModifiers t, Qt::MouseButtons kk, QPoint p) {
        sicher([&] { VorschauMouseMove(t, kk, p.x(), p.y()); });
    });
    connect(Vorschau, &Vorschaubild::mausEingetreten, this, [this] { sicher([this] { VorschauMouseEnter(); }); });
    connect(Vorschau, &Vorschaubild::mausVerlassen, this, [this] { sicher([this] { VorschauMouseLeave(); }); });
    connect(Vorschau, &Vorschaubild::mausRad, this,
            [this](int stufen, QPoint p) { sicher([&] { VorschauMouseWheel(stufen, p.x(), p.y()); }); });
    // neueVorschauGroesse runs only when the 150 ms wait after the last resize runs out.
    connect(m_groessenTimer, &QTimer::timeout, this, [this] { sicher([this] { neueVorschauGroesse(); }); });

    // Clicks into edits, context menus, focus loss, wheel, slider release and double clicks
    // have no signal of their own.
    for (QObject* o : std::initializer_list<QObject*>{Bilderauswahl, PfadZuNona, PfadZuExiftool, BrennweiteEdit,
                                                      StauchungTrackBar, RatioTrackBar, StauchungWert, RatioWert})
        o->installEventFilter(this);
}

bool TGrundeinstellungen::eventFilter(QObject* objekt, QEvent* ereignis)
{
    const QEvent::Type art = ereignis->type();

    // Only a left release counts. Other buttons fall through, so the edits keep their normal
    // behaviour for them.
    if (art == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(ereignis)->button() == Qt::LeftButton) {
        auto* maus = static_cast<QMouseEvent*>(ereignis);
        auto* widget = static_cast<QWidget*>(objekt);
        // The press may have started inside and ended outside; only a release inside the field
        // opens the file dialog.
        const bool drinnen = widget->rect().contains(maus->position().toPoint());
        if (drinnen && objekt == Bilderauswahl) {
            sicher([this] { BilderauswahlClick(); });
            // Consumed, so the edit does not also process the release after the handler has run.
            return true;
        }
        if (drinnen && objekt == PfadZuNona) {
            sicher([this] { PfadZuNonaClick(); });
            return true;
        }
        if (drinnen && objekt == PfadZuExiftool) {
            sicher([this] { PfadZuExiftoolClick(); });
            return true;
        }
        // For the sliders, the release counts wherever it happens, inside or outside.
        if (objekt == StauchungTrackBar || objekt == RatioTrackBar) {
            // The slider ends its drag first, then the handler sees the final position.
            objekt->event(ereignis);
            if (objekt == StauchungTrackBar)
                sicher([this] { StauchungTrackBarMouseUp(); });
            else
                sicher([this] { RatioTrackBarMouseUp(); });
            // The slider has already been given the event above, so passing it on again would
            // process it twice.
            return true;
        }
    }

    // A handler that leaves `behandelt` false lets the event fall through to the default at the
    // end, so the edit's normal context menu appears.
    if (art == QEvent::ContextMenu) {
        const QPoint stelle = static_cast<QContextMenuEvent*>(ereignis)->pos();
        bool behandelt = false;
        if (objekt == Bilderauswahl)
            sicher([&] { BilderauswahlContextPopup(stelle, behandelt); });
        else if (objekt == PfadZuNona)
            sicher([&] { PfadZuNonaContextPopup(stelle, behandelt); });
        else if (objekt == PfadZuExiftool)
            sicher([&] { PfadZuExiftoolContextPopup(stelle, behandelt); });
        if (behandelt)
            return true;
    }

    // Leaving the field for another control counts; a message box or another window taking the
    // focus for a while does not (the handler may show such a box itself).
    if (art == QEvent::FocusOut && objekt == BrennweiteEdit) {
        // Tab or a click on another control counts. The window losing the focus or a popup opening
        // does not.
        const Qt::FocusReason grund = static_cast<QFocusEvent*>(ereignis)->reason();
        if (grund != Qt::ActiveWindowFocusReason && grund != Qt::PopupFocusReason)
            sicher([this] { BrennweiteEditEditingDone(); });
    }

    // Keys move a slider step by step: each press stores the position, and the preview follows it.
    if (art == QEvent::KeyPress && (objekt == StauchungTrackBar || objekt == RatioTrackBar)) {
        // The value is compared before and after so the handler runs only on a real move. For
        // example, Right at the upper end changes nothing and calls nothing.
        const auto* regler = static_cast<QSlider*>(objekt);
        const int vorher = regler->value();
        objekt->event(ereignis);
        if (regler->value() != vorher)
            sicher([this] { folgeDerReglertaste(); });
        // Always consumed, because the event has already reached the slider once.
        return true;
    }

    if (art == QEvent::Wheel) {
        // One notch of a usual wheel gives ±120, negative when the wheel is turned back. A purely
        // horizontal wheel gives 0, which the focal length edit ignores.
        const int schritt = static_cast<QWheelEvent*>(ereignis)->angleDelta().y();
        bool behandelt = false;
        if (objekt == BrennweiteEdit && schritt < 0)
            sicher([&] { BrennweiteEditMouseWheelDown(behandelt); });
        else if (objekt == BrennweiteEdit && schritt > 0)
            sicher([&] { BrennweiteEditMouseWheelUp(behandelt); });
        else if (objekt == StauchungTrackBar)
            sicher([&] { StauchungTrackBarMouseWheel(behandelt); });
        else if (objekt == RatioTrackBar)
            sicher([&] { RatioTrackBarMouseWheel(behandelt); });
        // Only a wheel the handler took is stopped. Otherwise a slider moves by the wheel in the
        // usual way.
        if (behandelt) {
            ereignis->accept();
            return true;
        }
    }

    // Double clicks on the value captions beside the sliders go to their own handlers; labels have
    // no signal for this.
    if (art == QEvent::MouseButtonDblClick) {
        if (objekt == StauchungWert) {
            sicher([this] { StauchungWertDblClick(); });
            return true;
        }
        if (objekt == RatioWert) {
            sicher([this] { RatioWertDblClick(); });
            return true;
        }
    }

    return QWidget::eventFilter(objekt, ereignis);
}

void TGrundeinstellungen::showEvent(QShowEvent* ereignis)
{
    QWidget::showEvent(ereignis);
    // FormShow may hide the window and open a modal one: not from inside the show event itself.
    if (!m_showGeplant) {
        m_showGeplant = true;
        QTimer::singleShot(0, this, [this] {
            m_showGeplant = false;
            sicher([this] { FormShow(); });
        });
    }
}

void TGrundeinstellungen::setzeTastenkuerzel()
{
    // The Alt accelerators of the captions stay; these are the keys every desktop program knows.
    auto taste = [this](const QKeySequence& folge, auto&& handler) {
        // A window shortcut works while this window is active, wherever the focus is inside it.
        auto* kuerzel = new QShortcut(folge, this);
        kuerzel->setContext(Qt::WindowShortcut);
        // The handler is copied into the connection, so the lambda passed to `taste` may be a
        // temporary.
        connect(kuerzel, &QShortcut::activated, this, [this, handler] { sicher(handler); });
    };
    taste(QKeySequence::Open, [this] { BilderauswahlClick(); });
    // Queued: the run starts once the key event is handled, as after a mouse click on the button.
    const auto entfischen = [this] {
        // Nothing happens while the button is hidden or disabled, so the keys cannot start what a
        // mouse click could not.
        if (Entzerren->isVisible() && Entzerren->isEnabled())
            QMetaObject::invokeMethod(Entzerren, &QPushButton::click, Qt::QueuedConnection);
    };
    taste(QKeySequence(Qt::CTRL | Qt::Key_Return), entfischen);
    // Key_Return is the main Enter key and Key_Enter the keypad one; both are bound.
    taste(QKeySequence(Qt::CTRL | Qt::Key_Enter), entfischen);
    taste(QKeySequence::HelpContents, [this] { m_dialoge.meldung(Hilfetext); });
    // Some platforms name no quit key; Strg+Q is what the help promises.
    QList<QKeySequence> beenden = QKeySequence::keyBindings(QKeySequence::Quit);
    // Platforms that define no quit key get an empty list here.
    if (beenden.isEmpty())
        beenden.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (const QKeySequence& folge : std::as_const(beenden))
        taste(folge, [this] { SpeicherParamsClick(); });
    // The preview at 100 % and back, as in image viewers. A line edit with the focus keeps its digits: it
    // takes printable keys before any shortcut.
    taste(QKeySequence(Qt::Key_1), [this] { zoome(true, std::nullopt); });
    // Only the plain keys 1 and 0 are bound, without modifiers. nullopt gives no point to zoom
    // about.
    taste(QKeySequence(Qt::Key_0), [this] { zoome(false, std::nullopt); });
}

void TGrundeinstellungen::resizeEvent(QResizeEvent* ereignis)
{
    QWidget::resizeEvent(ereignis);
    // Runs after the base class has applied the new size, so width() and height() already hold it.
    ordneVorschauAn();
}

void TGrundeinstellungen::ordneVorschauAn()
{
    // The left column keeps its designed places; the frame and the view take the rest of the window.
    const int b = std::max(width(), DesignBreite);
    // The window may be smaller than the design size before the minimum applies. Clamping keeps
    // the sizes below from going negative.
    const int h = std::max(height(), DesignHoehe);
    // At a window of 1022 × 673 these formulas give exactly the places baueOberflaeche sets: a 657
    // × 665 frame and a 640 × 640 view at (360, 16).
    GroupBox1->setGeometry(352, 0, b - 365, h - 8);
    const QSize vorher = Vorschau->size();
    Vorschau->setGeometry(360, 16, b - 382, h - 33);
    noPreview->setGeometry(360, 16, b - 382, h - 34);
    // Lies just below the middle of noPreview and is 40 pixels narrower on each side. At the
    // designed 640 × 639 it is 560 wide.
    VorschauGrund->setGeometry(40, noPreview->height() / 2 + 25, noPreview->width() - 80, 160);
    // Centred over the view: with a 640 wide view, x = 360 + 160 = 520.
    VorschauBerechnung->setGeometry(360 + (Vorschau->width() - 320) / 2, 28, 320, 30);
    // The old picture is redrawn to the new size at once. The timer then asks for a newly computed
    // one once the resizing rests.
    if (Vorschau->size() != vorher && m_bildGezeigt) {
        zeigeVorschauErgebnis();
        m_groessenTimer->start();
    }
}

void TGrundeinstellungen::dragEnterEvent(QDragEnterEvent* ereignis)
{
    // A drag carrying no local files is not accepted, so the drop cursor shows it cannot land
    // here.
    if (!lokaleDateien(ereignis->mimeData()).isEmpty())
        ereignis->acceptProposedAction();
}

void TGrundeinstellungen::dropEvent(QDropEvent* ereignis)
{
    const QStringList dateien = lokaleDateien(ereignis->mimeData());
    if (dateien.isEmpty())
        return;
    ereignis->acceptProposedAction();
    // Not from inside the drop: the choice may open a message box or compute a preview.
    QTimer::singleShot(0, this, [this, dateien] { sicher([this, dateien] { waehleBilder(dateien); }); });
}

QStringList TGrundeinstellungen::lokaleDateien(const QMimeData* daten)
{
    QStringList dateien;
    // Null data or data without URLs gives an empty list, which refuses the drag and ignores the
    // drop.
    if (!daten || !daten->hasUrls())
        return dateien;
    // Only file URLs are kept, with paths in the local form. Remote URLs in the same drag are
    // dropped silently, so a mixed drag keeps just its files.
    for (const QUrl& url : daten->urls())
        if (url.isLocalFile())
            dateien.append(url.toLocalFile());
    return dateien;
}

void TGrundeinstellungen::closeEvent(QCloseEvent* ereignis)
{
    sicher([this] { FormClose(); });
    // Accepted after FormClose in every case, so closing the window cannot be refused here.
    ereignis->accept();
}

void TGrundeinstellungen::gibFokusZurueck()
{
    // Brings this window to the front and gives it the keyboard focus again, for instance after
    // another window had it.
    activateWindow();
}
