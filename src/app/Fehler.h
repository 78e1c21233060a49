#pragma once
// Errors of the core travel as exceptions and are shown by the event-handler wrapper (Sicher.h).
#include "app/Deutsch.h"

#include <QString>
#include <exception>
#include <new>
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

// A photo the batch refuses (damaged image data, too many pixels): reported, no output, the batch goes on.
class VorlanAblehnung : public VorlanFehler {
public:
    using VorlanFehler::VorlanFehler;
};

// The text to show for whatever was thrown: a VorlanFehler's own, otherwise the system's.
inline QString FehlerText(const std::exception_ptr& fehler)
{
    try {
        std::rethrow_exception(fehler);
    } catch (const VorlanFehler& f) {
        return f.text();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Nicht genug Arbeitsspeicher.");
    } catch (const std::exception& f) {
        return QString::fromLocal8Bit(f.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}
