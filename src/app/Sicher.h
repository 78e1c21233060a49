#pragma once
// The one wrapper that every event handler runs its work in: whatever the core throws
// is shown as a message and never crosses the event loop.
#include "app/Dialoge.h"
#include "app/Fehler.h"

#include <exception>
#include <utility>

template <typename Arbeit>
bool sicherAusfuehren(Dialoge& dialoge, Arbeit&& arbeit)
{
    try {
        std::forward<Arbeit>(arbeit)();
        return true;
    } catch (...) {
        dialoge.meldung(FehlerText(std::current_exception()));
    }
    return false;
}
