#pragma once
// The horizon path's own steps around the picker: the photo as shown, and the vertex row by a fraction.
#include "geometry/Orientierung.h"

#include <QImage>
#include <QString>

// Vertex row for a relative height (0 top row, 1 bottom row), rounded to the nearest row.
int ScheitelAusAnteil(double anteil, int hoehe);

// The photo decoded at full resolution (16 bits kept) and turned the way it is shown, so the user picks
// the vertex on what they see; throws VorlanFehler when it cannot be read.
QImage LoadHorizonPicture(const QString& pfad, Orientierung orientierung = {});
