// Choosing the photos and moving through them.
#include "ui/TGrundeinstellungen.h"
#include "batch/Fotoliste.h"
#include "ui/Auswahl.h"

#include "app/Dialoge.h"
#include "app/Pfade.h"
#include "imaging/BildSonde.h"
#include "ui/Vorschaubild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

void TGrundeinstellungen::BilderauswahlClick()
{
    waehleBilder(m_dialoge.oeffneDateien(OpenPictures.titel, OpenPictures.filter));
    gibFokusZurueck();
}

void TGrundeinstellungen::waehleBilder(const QStringList& gewaehlt)
{
    // A folder (dropped from the file manager) stands for the photos in it.
    const Fotoliste gesammelt = SammleFotos(gewaehlt, false);
    QStringList fotos;
    const QStringList andere = gesammelt.andere + gesammelt.leer;
    QStringList keineDateien;
    for (const QString& pfad : gesammelt.fotos) {
        // A pipe, a folder or a device under a photo's name is named and left out before anything opens it.
        const QString art = KeineGewoehnlicheDatei(pfad);
        if (art.isEmpty())
            fotos.append(pfad);
        else
            keineDateien.append(KeineGewoehnlicheDateiText(pfad, art));
    }
    QStringList hinweise;
    if (!andere.isEmpty())
        hinweise.append(KeineFotosText(andere));
    if (!keineDateien.isEmpty())
        hinweise.append(QStringLiteral("Nicht übernommen:\n") + keineDateien.join(QLatin1Char('\n')));
    if (!hinweise.isEmpty())
        m_dialoge.meldung(hinweise.join(QStringLiteral("\n\n")));
    // With no usable photo left, the previous list, index and preview stay as they were; only the
    // notes above are shown.
    if (fotos.isEmpty())
        return;

    // Temporary files of the earlier photos are deleted only once a new, non-empty list replaces
    // them.
    DeleteTempFiles();
    QString feld;
    m_bildliste.clear();
    for (const QString& pfad : std::as_const(fotos)) {
        // Each name is followed by a semicolon, so two photos give "a.jpg;b.jpg;" in the field,
        // while the list keeps the full paths.
        feld += DateiName(pfad) + QLatin1Char(';');
        m_bildliste.append(pfad);
    }
    Bilderauswahl->setText(feld);
    // A new list always starts at its first photo.
    Bildindex = 0;
    InitDateiListe();
    aktualisiereSteuerung();
    starteVorschlag();
    // The preview is drawn only when its box is ticked; otherwise the photo waits until it is
    // switched on.
    if (BerechneVorschau->isChecked())
        ShowPicture();
}

void TGrundeinstellungen::BilderauswahlContextPopup(QPoint, bool& behandelt)
{
    behandelt = true;
}

void TGrundeinstellungen::DateiListeComboboxChange()
{
    // The drop-down's position is taken as the photo index directly, so it must list the photos in
    // the order of m_bildliste.
    Bildindex = DateiListeCombobox->currentIndex();
    DeleteTempFiles();
    aktualisiereSteuerung();
    setzeHilfslinieZurueck();
    ShowPicture();
}

void TGrundeinstellungen::lastImageClick()
{
    // Already at the first photo, nothing changes, not even the temporary files.
    if (Bildindex <= 0)
        return;
    DeleteTempFiles();
    --Bildindex;
    DateiListeCombobox->setCurrentIndex(Bildindex);
    aktualisiereSteuerung();
    setzeHilfslinieZurueck();
    ShowPicture();
}

void TGrundeinstellungen::nextImageClick()
{
    // With three photos the last index is 2, so the step stops there; an empty list gives −1, and
    // index 0 returns at once.
    if (Bildindex >= m_bildliste.size() - 1)
        return;
    DeleteTempFiles();
    ++Bildindex;
    DateiListeCombobox->setCurrentIndex(Bildindex);
    aktualisiereSteuerung();
    setzeHilfslinieZurueck();
    ShowPicture();
}
