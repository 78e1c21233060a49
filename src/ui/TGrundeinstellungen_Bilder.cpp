// Choosing the photos and moving through them.
#include "ui/TGrundeinstellungen.h"
#include "ui/Auswahl.h"

#include "app/Dialoge.h"
#include "app/Pfade.h"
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
    QStringList fotos;
    QStringList andere;
    for (const QString& pfad : gewaehlt)
        (IstFotoEndung(pfad) ? fotos : andere).append(pfad);
    if (!andere.isEmpty())
        m_dialoge.meldung(KeineFotosText(andere));
    if (fotos.isEmpty())
        return;

    DeleteTempFiles();
    QString feld;
    m_bildliste.clear();
    for (const QString& pfad : std::as_const(fotos)) {
        feld += DateiName(pfad) + QLatin1Char(';');
        m_bildliste.append(pfad);
    }
    Bilderauswahl->setText(feld);
    Bildindex = 0;
    InitDateiListe();
    aktualisiereSteuerung();
    if (BerechneVorschau->isChecked())
        ShowPicture();
}

void TGrundeinstellungen::BilderauswahlContextPopup(QPoint, bool& behandelt)
{
    behandelt = true;
}

void TGrundeinstellungen::DateiListeComboboxChange()
{
    Bildindex = DateiListeCombobox->currentIndex();
    DeleteTempFiles();
    aktualisiereSteuerung();
    setzeHilfslinieZurueck();
    ShowPicture();
}

void TGrundeinstellungen::lastImageClick()
{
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
    if (Bildindex >= m_bildliste.size() - 1)
        return;
    DeleteTempFiles();
    ++Bildindex;
    DateiListeCombobox->setCurrentIndex(Bildindex);
    aktualisiereSteuerung();
    setzeHilfslinieZurueck();
    ShowPicture();
}
