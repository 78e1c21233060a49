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

// A photo the batch refuses (damaged image data, too many pixels): reported, no output, the batch goes on.
class VorlanAblehnung : public VorlanFehler {
public:
    using VorlanFehler::VorlanFehler;
};
