#pragma once
// Errors of the core travel as exceptions and are shown by the event-handler wrapper (Sicher.h).
#include <QString>
#include <stdexcept>

class VorlanFehler : public std::runtime_error {
public:
    explicit VorlanFehler(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};
