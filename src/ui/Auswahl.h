#pragma once
// The drop-downs of the profile list their values in the order of the enums (item i is value i): this is the
// one place that turns an item into a value and back.
#include "app/Profil.h"

#include <QComboBox>

#include <optional>

template <typename Wert>
constexpr int AnzahlWerte = 0;
template <>
constexpr int AnzahlWerte<Objektivtyp> = 6;
template <>
constexpr int AnzahlWerte<Projektion> = 3;
template <>
constexpr int AnzahlWerte<Groessenmodus> = 3;
template <>
constexpr int AnzahlWerte<Sensorgroesse> = 4;
template <>
constexpr int AnzahlWerte<Ausgabenamensart> = 3;

// The selected value; nothing when no item is selected.
template <typename Wert>
std::optional<Wert> auswahlWert(const QComboBox* box)
{
    const int i = box->currentIndex();
    if (i < 0 || i >= AnzahlWerte<Wert>)
        return std::nullopt;
    return static_cast<Wert>(i);
}

// The item that shows a value.
template <typename Wert>
constexpr int eintrag(Wert wert)
{
    return static_cast<int>(wert);
}
