// Program paths, the batch, the expert dialog, the naming mode and the preview box.
#include "ui/TGrundeinstellungen.h"
#include "ui/Auswahl.h"

#include "app/Dialoge.h"
#include "ui/TFortschrittEntfische.h"
#include "ui/TExpertenEinstellungen.h"
#include "ui/Vorschaubild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// The program dialog opens where the current program lies, else among the installed programs.
QString startordner(const QString& aktuellerPfad)
{
    const QFileInfo info(aktuellerPfad);
    if (info.isAbsolute() && info.dir().exists())
        return info.absolutePath();
    return QStringLiteral("/usr/bin");
}

} // namespace

void TGrundeinstellungen::PfadZuNonaClick()
{
    const QString pfad = m_dialoge.oeffneDatei(OpenFile1.titel, OpenFile1.filter, startordner(PfadZuNona->text()));
    if (!pfad.isEmpty()) {
        m_entwurf.setzeRemapper(Remapperwahl::nona(pfad));
        PfadZuNona->setText(alsText(m_entwurf.remapper()));
        // The field may have held a typed text the profile never took: the preview follows the field again.
        aktualisiereSteuerung();
        ShowPicture();
    }
    gibFokusZurueck();
}

void TGrundeinstellungen::PfadZuExiftoolClick()
{
    const QString pfad =
        m_dialoge.oeffneDatei(OpenFile1.titel, OpenFile1.filter, startordner(PfadZuExiftool->text()));
    if (!pfad.isEmpty()) {
        m_entwurf.setzeExiftool(pfad);
        PfadZuExiftool->setText(alsExifToolText(m_entwurf.exiftool()));
    }
    gibFokusZurueck();
}

void TGrundeinstellungen::PfadZuNonaEditingDone()
{
    // Only the field changes: the stored path, which runs the preview, changes through the dialog.
    aktualisiereSteuerung();
}

void TGrundeinstellungen::PfadZuNonaContextPopup(QPoint, bool& behandelt)
{
    behandelt = true;
}

void TGrundeinstellungen::PfadZuExiftoolContextPopup(QPoint, bool& behandelt)
{
    behandelt = true;
}

void TGrundeinstellungen::EntzerrenClick()
{
    if (!m_fortschritt || m_fortschritt->isVisible())
        return;
    // The progress window blocks this one while it runs; stapelBeendet follows.
    m_fortschritt->setzeProfilzusaetze(m_entwurf.zusaetze());
    m_fortschritt->setzeAusgabe(m_entwurf.ausgabe());
    m_fortschritt->oeffne(m_entwurf.daten(), m_bildliste, m_umgebung);
}

void TGrundeinstellungen::stapelBeendet()
{
    if (m_geschlossen)
        return;
    if (m_direktGelaufen || !m_argumente.isEmpty() || m_endeNachStapel) {
        // The photos the run refused (or had notes on) were not shown during it; told once before the end.
        const Laufbericht& bericht = m_fortschritt->bericht();
        bool zuSagen = false;
        for (const Fotoergebnis& e : bericht.ergebnisse)
            zuSagen |= !e.fehler.isEmpty() || !e.meldungen.isEmpty();
        if (zuSagen && !bericht.abgebrochen && bericht.fehler.isEmpty())
            m_dialoge.meldung(bericht.zusammenfassung());
        close();
        return;
    }
    // The window stays: what was done, and the way to the results. Shown from the event loop, once the
    // progress window is gone, not from inside its closing.
    const Laufbericht bericht = m_fortschritt->bericht();
    if (bericht.abgebrochen || bericht.ergebnisse.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, bericht] {
        sicher([&] {
            if (geschlossen())
                return;
            const QString ordner = bericht.ausgabeordner();
            if (m_dialoge.meldungMitKnopf(LaufberichtTexte::Titel, bericht.zusammenfassung(),
                                          ordner.isEmpty() ? QString() : LaufberichtTexte::OrdnerOeffnen)
                && !m_dialoge.zeigeOrdner(ordner))
                m_dialoge.meldung(
                    QStringLiteral("Der Ordner %1 lässt sich nicht öffnen: Es ist kein Dateimanager eingerichtet.")
                        .arg(QDir::toNativeSeparators(ordner)));
        });
    });
}

void TGrundeinstellungen::EinstellungenClick()
{
    if (!m_experten)
        return;
    Ausgabevorgabe ausgabe = m_entwurf.ausgabe();
    m_experten->zeigeModal(m_entwurf.daten(), &ausgabe);
    m_entwurf.setzeAusgabe(ausgabe);
}

void TGrundeinstellungen::AusgabenameComboBoxChange()
{
    if (auswahlWert<Ausgabenamensart>(AusgabenameComboBox) == Ausgabenamensart::OriginalUeberschreiben
        && !m_dialoge.frageJaNein(
            QStringLiteral("Originaldatei überschreiben?"),
            QStringLiteral("Wollen Sie die Originaldateien wirklich mit der entzerrten Version überschreiben?")))
        AusgabenameComboBox->setCurrentIndex(eintrag(Ausgabenamensart::ProfilnameAnhaengen));
    const Ausgabenamensart art =
        auswahlWert<Ausgabenamensart>(AusgabenameComboBox).value_or(Ausgabenamensart::ProfilnameAnhaengen);
    m_entwurf.setzeAusgabename(art);
}

void TGrundeinstellungen::BerechneVorschauChange()
{
    m_entwurf.setzeBerechneVorschau(BerechneVorschau->isChecked());
    if (BerechneVorschau->isChecked()) {
        ShowPicture();
    } else {
        // Switched on again, the frame waits for a fresh picture.
        m_bildGezeigt = false;
        aktualisiereSteuerung();
    }
}
