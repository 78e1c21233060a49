/*
 * Runs the modal expert-settings dialog for interpolation, TIF compression, JPEG quality, size
 * optimisation, output folder and spaces in output names. `zeigeModal` binds an `IniDaten` and an
 * optional `Ausgabevorgabe` only for the duration of `exec()`. On every activation, `FormActivate`
 * loads the stored values into the controls. Übernehmen writes the controls back and accepts;
 * Verwerfen and Esc reject without writing anything. The INI header fields are read and written
 * only when the header contains the Groessenoptimierung field. The output controls are disabled
 * when no `Ausgabevorgabe` is given.
 */
#include "ui/TExpertenEinstellungen.h"

#include "app/IniDaten.h"
#include "app/Profil.h"
#include "app/Wertebereiche.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

#include <optional>

namespace {

// The position in this list is what gets stored as the interpolation value, because
// `UebernehmenClick` writes `currentIndex()`. Reordering the entries therefore changes the meaning
// of values already stored.
const QStringList InterpolationsVerfahren = {
    QStringLiteral("poly3 (gute Qualität, schnell)"),
    QStringLiteral("spline16 (gute Qualität, schnell)"),
    QStringLiteral("spline36 (gute Qualität, schnell)"),
    QStringLiteral("sinc256 (gute Qualität, etwas langsam) "),
    QStringLiteral("spline64 (gute Qualität, schnell)"),
    QStringLiteral("bilinear (schlechte Qual., sehr schnell)"),
    QStringLiteral("nearest neighbor  (schlechte Qual., sehr schnell)"),
    QStringLiteral("sinc1024 (gute Qualität, sehr langsam)"),
};
// These names correspond by index to `Ini::TifKompressionen`: the dialog shows name i and stores
// value i.
const QStringList KompressionsNamen = {QStringLiteral("keine"), QStringLiteral("LZW"), QStringLiteral("DEFLATE/ZIP")};
const QStringList& KompressionsWerte = Ini::TifKompressionen; // shown as KompressionsNamen

// Index 2 is the spline36 entry, which is the default the tooltip recommends.
constexpr int StandardInterpolation = 2;
constexpr int StandardQualitaet = 97;

// Joins the tooltip lines with CRLF.
QString zeilen(std::initializer_list<const char*> teile)
{
    QStringList liste;
    for (const char* t : teile)
        liste.append(QString::fromUtf8(t));
    return liste.join(QStringLiteral("\r\n"));
}

QLabel* neuesLabel(QWidget* eltern, const char* name, const char* text, const QRect& ort)
{
    auto* label = new QLabel(QString::fromUtf8(text), eltern);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(ort);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A whole-string integer, or nothing: lines edited by hand must not break the dialog.
std::optional<int> ganzzahl(const QString& text)
{
    bool ok = false;
    // The text is trimmed before base-10 parsing. For example, " 42 " gives 42, while "4.5" or an
    // empty text give nothing.
    const int wert = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(wert) : std::nullopt;
}

} // namespace

TExpertenEinstellungen::TExpertenEinstellungen(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ExpertenEinstellungen"));
    setWindowTitle(QStringLiteral("Experten-Einstellungen"));
    setFixedSize(410, 267);
    setModal(true);

    Interpolation = neuesLabel(this, "Interpolation", "Interpolation:", QRect(16, 16, 104, 23));
    InterpolationComboBox = new QComboBox(this);
    InterpolationComboBox->setObjectName(QStringLiteral("InterpolationComboBox"));
    InterpolationComboBox->setGeometry(128, 16, 266, 23);
    InterpolationComboBox->addItems(InterpolationsVerfahren);
    InterpolationComboBox->setCurrentIndex(StandardInterpolation);
    InterpolationComboBox->setToolTip(
        zeilen({"Das Interpolationsverfahren beeinflusst einerseits die Bildqualität der ",
                "entfischten Fotos und andererseits die Zeit, die für das Entfischen benötigt ",
                "wird. Die Standardvorgabe Spline 36  ist ein ausgezeichneter Kompromiss."}));

    TIFKompression = neuesLabel(this, "TIFKompression", "TIF-Kompression:", QRect(16, 50, 104, 23));
    TIFKompComboBox = new QComboBox(this);
    TIFKompComboBox->setObjectName(QStringLiteral("TIFKompComboBox"));
    TIFKompComboBox->setGeometry(128, 50, 266, 23);
    TIFKompComboBox->addItems(KompressionsNamen);
    TIFKompComboBox->setCurrentIndex(0);
    TIFKompComboBox->setToolTip(QStringLiteral("Optionen, um die Größe der entstehenden TIF-Dateien zu minimieren"));

    JPGKompression = neuesLabel(this, "JPGKompression", "JPG-Kompression:", QRect(16, 84, 104, 25));
    JPGKompTrackBar = new QSlider(Qt::Horizontal, this);
    JPGKompTrackBar->setObjectName(QStringLiteral("JPGKompTrackBar"));
    JPGKompTrackBar->setGeometry(124, 84, 232, 25);
    // The slider's bounds come from the value range defined for JPEG quality, not from fixed
    // numbers.
    JPGKompTrackBar->setRange(static_cast<int>(BereichFuer(Wertart::JpgQualitaet).von),
                              static_cast<int>(BereichFuer(Wertart::JpgQualitaet).bis));
    JPGKompTrackBar->setSingleStep(1);
    JPGKompTrackBar->setPageStep(5);
    JPGKompTrackBar->setTickPosition(QSlider::NoTicks);
    JPGKompTrackBar->setValue(StandardQualitaet);
    JPGKompTrackBar->setToolTip(zeilen({"1 = geringste Dateigröße und schlechteste Qualität; ",
                                        "100 = höchste Dateigröße und beste Qualität"}));

    // The initial "97" matches `StandardQualitaet`, because setting the slider's value before this
    // label existed fired no update.
    JPGKompWert = neuesLabel(this, "JPGKompWert", "97", QRect(360, 84, 34, 25));
    JPGKompWert->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Lets `eventFilter` catch a double-click on the value label.
    JPGKompWert->installEventFilter(this);

    Groessenoptimierung = new QCheckBox(QStringLiteral("Optimierung der Ausgabegröße"), this);
    Groessenoptimierung->setObjectName(QStringLiteral("Groessenoptimierung"));
    Groessenoptimierung->setGeometry(16, 118, 378, 19);
    Groessenoptimierung->setChecked(false);
    Groessenoptimierung->setToolTip(
        zeilen({"Wenn diese Option aktiviert ist, wird die Größe der entfischten Bilder so berechnet,",
                "dass das Zentrum nicht verkleinert wird. So gehen dort keine Details verloren. ",
                "Da die Bilder dafür vergrößert werden müssen, sinkt aber die Auflösung in den Randbereichen."}));

    Ausgabeordner = neuesLabel(this, "Ausgabeordner", "Ausgabeordner:", QRect(16, 146, 104, 23));
    AusgabeordnerEdit = new QLineEdit(this);
    AusgabeordnerEdit->setObjectName(QStringLiteral("AusgabeordnerEdit"));
    AusgabeordnerEdit->setGeometry(128, 146, 266, 23);
    AusgabeordnerEdit->setPlaceholderText(QStringLiteral("neben den Fotos"));
    AusgabeordnerEdit->setToolTip(
        zeilen({"Ordner für die entfischten Fotos. Leer: jedes Ergebnis liegt neben seinem Foto. ",
                "Fotos aus mehreren Ordnern behalten darunter ihre Unterordner."}));
    OhneLeerzeichen = new QCheckBox(QStringLiteral("Profilname im Ausgabenamen ohne Leerzeichen"), this);
    OhneLeerzeichen->setObjectName(QStringLiteral("OhneLeerzeichen"));
    OhneLeerzeichen->setGeometry(16, 180, 378, 19);
    OhneLeerzeichen->setToolTip(
        zeilen({"Beim Ausgabenamen „Profilname anhängen“ werden Leerzeichen im Profilnamen zu „_“ ",
                "(foto_Nikon_D90.jpg statt foto_Nikon D90.jpg)."}));

    Verwerfen = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Verwerfen"), this);
    Verwerfen->setObjectName(QStringLiteral("Verwerfen"));
    Verwerfen->setGeometry(16, 220, 120, 34);
    Default = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("&Defaultwerte"), this);
    Default->setObjectName(QStringLiteral("Default"));
    Default->setGeometry(145, 220, 120, 34);
    Uebernehmen = new QPushButton(style()->standardIcon(QStyle::SP_DialogYesButton), QStringLiteral("&Übernehmen"), this);
    Uebernehmen->setObjectName(QStringLiteral("Uebernehmen"));
    Uebernehmen->setGeometry(274, 220, 120, 34);
    // Enter always takes over, whichever button has the focus; Escape discards (QDialog::reject).
    Verwerfen->setAutoDefault(false);
    // With auto-default off on every button, focus never moves the default, so Enter always
    // triggers Uebernehmen.
    Default->setAutoDefault(false);
    Uebernehmen->setAutoDefault(false);
    Uebernehmen->setDefault(true);

    setTabOrder(InterpolationComboBox, TIFKompComboBox);
    setTabOrder(TIFKompComboBox, JPGKompTrackBar);
    setTabOrder(JPGKompTrackBar, Groessenoptimierung);
    setTabOrder(Groessenoptimierung, AusgabeordnerEdit);
    setTabOrder(AusgabeordnerEdit, OhneLeerzeichen);
    setTabOrder(OhneLeerzeichen, Verwerfen);
    setTabOrder(Verwerfen, Default);
    setTabOrder(Default, Uebernehmen);

    // Keeps the number label in step with every slider change, whether it comes from the user or
    // from code.
    connect(JPGKompTrackBar, &QSlider::valueChanged, this, [this] { JPGKompTrackBarChange(); });
    connect(Default, &QPushButton::clicked, this, [this] { DefaultClick(); });
    connect(Uebernehmen, &QPushButton::clicked, this, [this] { UebernehmenClick(); });
    connect(Verwerfen, &QPushButton::clicked, this, [this] { VerwerfenClick(); });
}

void TExpertenEinstellungen::zeigeModal(IniDaten& daten, Ausgabevorgabe* ausgabe)
{
    m_daten = &daten;
    m_ausgabe = ausgabe;
    // The pointer converts to bool, so the output controls are usable only when there is an
    // `Ausgabevorgabe` to fill.
    AusgabeordnerEdit->setEnabled(ausgabe);
    OhneLeerzeichen->setEnabled(ausgabe);
    // The dialog is centred before `exec()`, which blocks until accept or reject. The pointers are
    // cleared afterwards, so that no later activation or click writes to data outside this call.
    zentriere();
    exec();
    m_daten = nullptr;
    m_ausgabe = nullptr;
}

void TExpertenEinstellungen::zentriere()
{
    const QWidget* bezug = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a visible parent window, the dialog keeps the position Qt gives it.
    if (!bezug || !bezug->isVisible())
        return;
    QRect ort(QPoint(), frameGeometry().size());
    ort.moveCenter(bezug->frameGeometry().center());
    move(ort.topLeft());
}

bool TExpertenEinstellungen::event(QEvent* ereignis)
{
    // WindowActivate also arrives when the dialog first shows during `exec()`, so the controls are
    // loaded before the user sees them.
    if (ereignis->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(ereignis);
}

bool TExpertenEinstellungen::eventFilter(QObject* objekt, QEvent* ereignis)
{
    if (objekt == JPGKompWert && ereignis->type() == QEvent::MouseButtonDblClick) {
        JPGKompWertDblClick();
        // Returning true consumes the double-click, so the label does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(objekt, ereignis);
}

void TExpertenEinstellungen::FormActivate()
{
    // Runs at every activation, so changes not taken over give way to the stored values.
    if (!m_daten || !kopfVorhanden(*m_daten, Kopffeld::Groessenoptimierung))
        return;
    const auto interpolation = ganzzahl(kopfText(*m_daten, Kopffeld::Interpolation));
    // A stored value that is not a number, or that lies outside the list, leaves the selection
    // unchanged.
    if (interpolation && *interpolation >= 0 && *interpolation < InterpolationComboBox->count())
        InterpolationComboBox->setCurrentIndex(*interpolation);

    // A stored text that is not in the list gives -1, and the selection is left as it is.
    const int kompression = KompressionsWerte.indexOf(kopfText(*m_daten, Kopffeld::TifKompression));
    if (kompression >= 0)
        TIFKompComboBox->setCurrentIndex(kompression);

    const QString qualitaet = kopfText(*m_daten, Kopffeld::JpgQualitaet);
    // `setValue` fires valueChanged, which rewrites the label from the slider. That is why the
    // label is set afterwards. For example, a stored "150" outside the range leaves the slider at
    // its clamped end but the label showing "150".
    if (const auto wert = ganzzahl(qualitaet))
        JPGKompTrackBar->setValue(*wert); // the slider keeps 1..100; a change shows the new position
    JPGKompWert->setText(qualitaet);      // the stored text, even outside the slider's range

    // Any non-empty stored text counts as checked.
    Groessenoptimierung->setChecked(!kopfText(*m_daten, Kopffeld::Groessenoptimierung).isEmpty());
    if (m_ausgabe) {
        AusgabeordnerEdit->setText(m_ausgabe->ordner);
        OhneLeerzeichen->setChecked(m_ausgabe->ohneLeerzeichen);
    }
}

void TExpertenEinstellungen::JPGKompTrackBarChange()
{
    JPGKompWert->setText(QString::number(JPGKompTrackBar->value()));
}

void TExpertenEinstellungen::JPGKompWertDblClick()
{
    // The label is set explicitly, because `setValue` emits nothing when the slider already sits
    // at 97 but the label shows an out-of-range stored text.
    JPGKompWert->setText(QString::number(StandardQualitaet));
    JPGKompTrackBar->setValue(StandardQualitaet);
}

void TExpertenEinstellungen::DefaultClick()
{
    InterpolationComboBox->setCurrentIndex(StandardInterpolation);
    TIFKompComboBox->setCurrentIndex(0);
    JPGKompWert->setText(QString::number(StandardQualitaet));
    JPGKompTrackBar->setValue(StandardQualitaet);
    Groessenoptimierung->setChecked(false);
    // An empty folder means each result is written next to its photo, as the placeholder says.
    AusgabeordnerEdit->clear();
    OhneLeerzeichen->setChecked(false);
}

void TExpertenEinstellungen::UebernehmenClick()
{
    // The INI header fields are written only under the same condition under which `FormActivate`
    // reads them. The output preferences are handled separately below.
    if (m_daten && kopfVorhanden(*m_daten, Kopffeld::Groessenoptimierung)) {
        if (InterpolationComboBox->currentIndex() >= 0)
            setzeKopfText(*m_daten, Kopffeld::Interpolation, QString::number(InterpolationComboBox->currentIndex()));
        const int kompression = TIFKompComboBox->currentIndex();
        if (kompression >= 0 && kompression < KompressionsWerte.size())
            setzeKopfText(*m_daten, Kopffeld::TifKompression, KompressionsWerte.at(kompression));
        // The label's text is stored rather than the slider's value. If the slider was never
        // moved, that is the stored text, even when it lies outside the slider's range.
        setzeKopfText(*m_daten, Kopffeld::JpgQualitaet, JPGKompWert->text());
        setzeKopfFlag(*m_daten, Kopffeld::Groessenoptimierung, Groessenoptimierung->isChecked());
    }
    if (m_ausgabe)
        *m_ausgabe = {AusgabeordnerEdit->text().trimmed(), OhneLeerzeichen->isChecked()};
    // Accepting ends the `exec()` in `zeigeModal`, after which the bound pointers are cleared.
    accept();
}

void TExpertenEinstellungen::VerwerfenClick()
{
    // Rejecting writes nothing back, neither to the INI data nor to the output preferences.
    reject();
}
