#pragma once
// Every message box, question box and file dialog goes through this interface,
// so that tests can answer them. The Qt form lives in ui/QtDialoge.
#include <QString>
#include <QStringList>

class Dialoge {
public:
    virtual ~Dialoge() = default;
    // Modal box with one text and an OK button.
    virtual void meldung(const QString& text) = 0;
    // Modal question with a warning symbol and the buttons "Ja" (default, Enter) and "Nein" (Esc, closing).
    virtual bool frageJaNein(const QString& titel, const QString& text) = 0;
    // Modal box with a title, a text, OK and (when `knopf` is not empty) a second button with that text;
    // true when the second button was pressed.
    virtual bool meldungMitKnopf(const QString& titel, const QString& text, const QString& knopf) = 0;
    // Shows a folder in the desktop's file manager; false when there is none to show it.
    virtual bool zeigeOrdner(const QString& ordner) = 0;
    // One file; empty when cancelled.
    virtual QString oeffneDatei(const QString& titel, const QString& filter, const QString& startVerzeichnis) = 0;
    // Several files, in the order the dialog returns them; empty when cancelled.
    virtual QStringList oeffneDateien(const QString& titel, const QString& filter) = 0;
};
