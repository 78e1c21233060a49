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

    const qsizetype n = m_bildliste.size();
    const bool horizont = auswahlWert<::Projektion>(ProjektionCombobox) == ::Projektion::HorizontBegradigen;
    setzeEntzerrenNachAnzahl();
    if (n == 1) {
        BerechneVorschau->show();
        nextImage->hide();
        lastImage->hide();
        DateiListeCombobox->hide();
        BerechneVorschau->setEnabled(!horizont);
    } else {
        InitDateiListe();
        BerechneVorschau->show();
        BerechneVorschau->setEnabled(true);
        lastImage->hide();
        nextImage->show();
        DateiListeCombobox->show();
        DateiListeCombobox->setEnabled(true);
        BerechneVorschau->setEnabled(!horizont);
    }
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
    zeigeBildPfeile();
    setzeHilfslinieZurueck();
    ShowPicture();
}

void TGrundeinstellungen::zeigeBildPfeile()
{
    nextImage->setVisible(Bildindex < m_bildliste.size() - 1);
    lastImage->setVisible(Bildindex > 0);
}

void TGrundeinstellungen::lastImageClick()
{
    if (Bildindex <= 0)
        return;
    DeleteTempFiles();
    --Bildindex;
    DateiListeCombobox->setCurrentIndex(Bildindex);
    zeigeBildPfeile();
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
    zeigeBildPfeile();
    setzeHilfslinieZurueck();
    ShowPicture();
}
