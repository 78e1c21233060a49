#pragma once
// One photo through a remapper: the job from the geometry, the remapper's run, and its result checked before it
// is put where it belongs.
#include "app/Arbeitsumgebung.h"
#include "app/Profil.h"
#include "app/ProzessLaeufer.h"
#include "geometry/RemapJob.h"
#include "remap/Remapper.h"

#include <QSize>

// Computes the job, runs the remapper, checks its result (decodes completely, or for a remapper that vouches for
// its whole output the header; has the job's size; for nona, resembles the photo), puts it at auftrag.ausgabe
// (replacing a file there only after success). Refuses (as VorlanAblehnung) a canvas above MaxBildPixel before
// the remapper starts. Throws VorlanFehler with a German message naming the photo. Returns the result's size.
QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, Remapper& remapper, const RemapAuftrag& auftrag,
                 const std::function<void(double)>& fortschritt = {});
// The same with the remapper the profile chose (see RemapperFuer).
QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, const Arbeitsumgebung& umgebung,
                 ProzessLaeufer& laeufer, const RemapAuftrag& auftrag);
