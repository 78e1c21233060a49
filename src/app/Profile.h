#pragma once
// Creating, renaming and deleting profiles on the settings lines, without any window.
// The window mirrors the result in its profile drop-down.
#include "app/IniDaten.h"

#include <QString>
#include <QStringList>

// Names of all profiles in file order (item i of the profile drop-down is profile i).
QStringList ProfilNamen(const IniDaten& daten);

// Makes profile k (0-based, an item of ProfilNamen) the active one.
void WaehleProfil(IniDaten& daten, int k);
// Whether the settings hold the whole block of the active profile.
bool AktivesProfilVollstaendig(const IniDaten& daten);

// Names that more than one profile bears, each once, in file order. A file edited by hand (or by an older
// version) may hold them; such profiles share their values beside the lines and no name tells them apart.
QStringList DoppelteProfilnamen(const IniDaten& daten);
// "Das Profil „A“ gibt es in DATEI zweimal (Profile 1 und 3)": the start of every message about such a name.
QString DoppelterProfilnameText(const IniDaten& daten, const QString& name, const QString& datei);

// Appends a copy of the active profile named "Profil n+1" (or the next number no profile bears) and makes it
// active.
// Returns the new profile's index (the item the drop-down must select and show).
int NeuesProfil(IniDaten& daten);

// Renames the active profile. Returns its index (the drop-down item to relabel).
int BenenneProfil(IniDaten& daten, const QString& name);

struct ProfilLoeschung {
    bool geloescht = false; // false: nothing changed (the last profile, or no such profile)
    int entfernt = -1;      // drop-down item to remove
    int aktiv = -1;         // drop-down item to select afterwards (the new line 3)
};

// Deletes profile k (the selected item of the drop-down). The last remaining profile stays.
// The profile that followed takes k's place; when k was the last one, its predecessor becomes active.
ProfilLoeschung LoescheProfil(IniDaten& daten, int k);
