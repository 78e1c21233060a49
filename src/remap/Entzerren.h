#pragma once
// One photo through a remapper: the job from the geometry, the remapper's run, and its result checked before it
// is put where it belongs.
#include "app/Arbeitsumgebung.h"
#include "app/Profil.h"
#include "app/ProzessLaeufer.h"
#include "geometry/RemapJob.h"
#include "remap/Remapper.h"

#include <QSize>

class Ablage;

// Computes the job, runs the remapper and checks its result (decodes completely, or for a remapper that vouches
// for its whole output the header; has the job's size; for nona, resembles the photo). The result is left as
// `ablage`'s work file for the caller to finish and put in place; auftrag.ausgabe is not used. Refuses (as
// VorlanAblehnung) a canvas above MaxBildPixel before the remapper starts. Throws VorlanFehler with a German
// message naming the photo. Returns the result's size.
QSize EntzerreInAblage(const Profil& profil, const Einstellungen& einstellungen, Remapper& remapper,
                       const RemapAuftrag& auftrag, Ablage& ablage, const std::function<void(double)>& fortschritt = {});

// EntzerreInAblage, and the checked result put at auftrag.ausgabe, replacing a file there only after success.
QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, Remapper& remapper, const RemapAuftrag& auftrag,
                 const std::function<void(double)>& fortschritt = {});
// RemapperFuer, its refusal in the words of a failed remap of `foto`.
std::unique_ptr<Remapper> RemapperFuerFoto(const Remapperwahl& wahl, ProzessLaeufer& laeufer,
                                           const Arbeitsumgebung& umgebung, const QString& foto);
// The same with the remapper the profile chose (see RemapperFuer).
QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, const Arbeitsumgebung& umgebung,
                 ProzessLaeufer& laeufer, const RemapAuftrag& auftrag);
