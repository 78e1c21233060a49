#pragma once
// The dialogs of the running program: Qt message boxes and file dialogs.
#include "app/Dialoge.h"

class QWidget;

class QtDialoge : public Dialoge {
public:
    explicit QtDialoge(QWidget* eltern = nullptr) : m_eltern(eltern) {}
    void setzeEltern(QWidget* eltern) { m_eltern = eltern; }

    void meldung(const QString& text) override;
    bool frageJaNein(const QString& titel, const QString& text) override;
    bool meldungMitKnopf(const QString& titel, const QString& text, const QString& knopf) override;
    bool zeigeOrdner(const QString& ordner) override;
    QString oeffneDatei(const QString& titel, const QString& filter, const QString& startVerzeichnis) override;
    QStringList oeffneDateien(const QString& titel, const QString& filter) override;

    // "Beschreibung|*.jpg;*.tif" in the dialog's own form, "Beschreibung (*.jpg *.JPG *.tif *.TIF)":
    // names on Linux are case-sensitive, so every pattern also comes in capitals.
    static QString alsQtFilter(const QString& filter);

private:
    QWidget* m_eltern;
};
