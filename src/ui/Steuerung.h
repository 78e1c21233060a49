#pragma once
// Which photo and preview controls of the main window are shown and usable, worked out from plain
// state alone: every handler that changes the photos, the current photo, the Nona field, the preview
// box or the preview's outcome ends in the same picture, whatever way the user took to get there.
#include <QString>

struct Steuerzustand {
    int anzahl = 0;              // photos in the list
    int index = 0;               // the current photo
    bool remapperDa = false;     // the Nona field names a usable remapper
    bool vorschauAn = false;     // the preview box is checked
    bool bildDa = false;         // a preview picture is in the view
    bool fehlgeschlagen = false; // the last preview failed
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

    bool operator==(const Steuerung&) const = default;
};

Steuerung LeiteSteuerungAb(const Steuerzustand& zustand);
