#pragma once
// Errors of the core travel as exceptions and are shown by the event-handler wrapper (Sicher.h).
#include "app/Deutsch.h"

#include <QString>
#include <stdexcept>

class VorlanFehler : public std::runtime_error {
public:
    // The system's English error texts that a message quotes are given in German here, once for all.
    explicit VorlanFehler(const QString& text) : VorlanFehler(AufDeutsch(text), 0) {}
    const QString& text() const { return m_text; }

private:
    VorlanFehler(const QString& deutsch, int) : std::runtime_error(deutsch.toStdString()), m_text(deutsch) {}
    QString m_text;
};
