#pragma once
// Which controls of the main window are shown and usable, worked out from plain state alone: every
// handler that changes the photos, the current photo, the Nona field, the preview box, the preview's
// outcome, the lens, sensor and output choices or the suggestion ends in the same picture, whatever way
// the user took to get there.
#include "app/Profil.h"

#include <QString>

#include <optional>

struct Steuerzustand {
    int anzahl = 0;              // photos in the list
    int index = 0;               // the current photo
    bool remapperDa = false;     // the Nona field names a usable remapper
    bool vorschauAn = false;     // the preview box is checked
    bool bildDa = false;         // a preview picture is in the view
    bool fehlgeschlagen = false; // the last preview failed
    // The choices the lens and output drop-downs show (nothing: none chosen), and the sensor's source.
    std::optional<Objektivtyp> objektiv;
    std::optional<Projektion> projektion;
    std::optional<Groessenmodus> groesse;
    Sensorquelle sensorquelle = Sensorquelle::Tabelle;
    bool vorschlagDa = false; // the photos' Exif suggests another profile
};

struct Steuerung {
    bool pfeilZurueck = false; // lastImage
    bool pfeilWeiter = false;  // nextImage
    bool listeSichtbar = false; // DateiListeCombobox
    bool listeAktiv = false;
    bool boxSichtbar = false; // BerechneVorschau
    bool boxAktiv = false;
    bool bildSichtbar = false;         // the image view Vorschau
    bool keineVorschauSichtbar = false; // noPreview, with the reason under it
    bool entfischenAktiv = false;
    QString entfischenText;
    // The lens and output controls.
    bool kreisSichtbar = false;        // a circular fisheye's rows: projection, field of view, search, the circle
    bool sensorTabelleAktiv = false;   // Sensor, SensorComboBox
    bool cropfaktorSichtbar = false;   // SensorCropfaktorEdit
    bool sensorSeitenSichtbar = false; // SensorBreiteEdit, SensorMal, SensorHoeheEdit, SensorMm
    bool groesseAktiv = false;         // Ausgabegroesse, GroesseCombobox
    bool stauchungAktiv = false;       // Stauchung, StauchungTrackBar, StauchungWert
    bool verhaeltnisAktiv = false;     // RatioLabel, RatioTrackBar, RatioWert
    bool vorschlagSichtbar = false;    // VorschlagText, VorschlagNeu, VorschlagUebernehmen

    bool operator==(const Steuerung&) const = default;
};

Steuerung LeiteSteuerungAb(const Steuerzustand& zustand);
