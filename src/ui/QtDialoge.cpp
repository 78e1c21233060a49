/*
 * Puts the program's dialogs on screen as Qt message boxes and file dialogs, all parented to
 * `m_eltern`. When `m_eltern` is null, they open as top-level windows. Filters arrive in a
 * "description|patterns" form and go through `alsQtFilter` before any file dialog sees them.
 * `meldung` and `meldungMitKnopf` pass their text through `AufDeutsch`, while `frageJaNein` shows
 * its title and text exactly as given.
 */
#include "ui/QtDialoge.h"

#include "app/Deutsch.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Falls back to "vorlan" as the box title when the application has no display name set.
QString programmTitel()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("vorlan") : name;
}

} // namespace

QString QtDialoge::alsQtFilter(const QString& filter)
{
    QStringList teile;
    const QStringList gruppen = filter.split(QLatin1Char('|'));
    // Walks the groups in pairs, description then pattern list. A trailing description without a
    // pattern list is dropped. For example, "Bilder|*.jpg;*.tif" becomes "Bilder (*.jpg *.JPG
    // *.tif *.TIF)".
    for (qsizetype i = 0; i + 1 < gruppen.size(); i += 2) {
        QStringList muster;
        for (const QString& m : gruppen.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The contains checks keep duplicates out, so "*.jpg;*.JPG" still yields each pattern
            // only once.
            if (!muster.contains(m))
                muster.append(m);
            const QString gross = m.toUpper();
            if (!muster.contains(gross))
                muster.append(gross);
        }
        teile.append(QStringLiteral("%1 (%2)").arg(gruppen.at(i), muster.join(QLatin1Char(' '))));
    }
    return teile.join(QStringLiteral(";;"));
}

void QtDialoge::meldung(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, programmTitel(), AufDeutsch(text), QMessageBox::Ok, m_eltern);
    box.exec();
}

bool QtDialoge::frageJaNein(const QString& titel, const QString& text)
{
    // The box starts with no standard buttons, so that the two German-labelled buttons are the
    // only choices.
    QMessageBox box(QMessageBox::Warning, titel, text, QMessageBox::NoButton, m_eltern);
    QPushButton* ja = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* nein = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(ja);
    box.setEscapeButton(nein); // Esc and the close button count as "Nein"
    box.exec();
    // Esc and the close button report the escape button, "Nein", so only an actual click on "Ja"
    // returns true.
    return box.clickedButton() == ja;
}

bool QtDialoge::meldungMitKnopf(const QString& titel, const QString& text, const QString& knopf)
{
    QMessageBox box(QMessageBox::Information, titel, AufDeutsch(text), QMessageBox::Ok, m_eltern);
    // With an empty `knopf`, there is no second button and the result is always false. Esc and
    // close map to Ok, which also gives false.
    QPushButton* zweiter = knopf.isEmpty() ? nullptr : box.addButton(knopf, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    return zweiter && box.clickedButton() == zweiter;
}

bool QtDialoge::zeigeOrdner(const QString& ordner)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ordner));
}

QString QtDialoge::oeffneDatei(const QString& titel, const QString& filter, const QString& startVerzeichnis)
{
    return QFileDialog::getOpenFileName(m_eltern, titel, startVerzeichnis, alsQtFilter(filter));
}

QStringList QtDialoge::oeffneDateien(const QString& titel, const QString& filter)
{
    QFileDialog dialog(m_eltern, titel, QString(), alsQtFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    // Cancelling the dialog returns an empty list rather than the dialog's selection.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
