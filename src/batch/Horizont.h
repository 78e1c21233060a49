#pragma once
// The horizon path's own steps around the picker: the photo at full size, the taller canvas and its row offset.
#include <QImage>
#include <QString>

// Height of the taller canvas: W * W div H.
int HorizontLeinwandHoehe(int breite, int hoehe);
// Row at which the photo begins in the taller canvas, so that the vertex keeps its relative height.
int HorizontVersatz(int breite, int hoehe, int scheitel);
// Vertex row for a relative height (0 top row, 1 bottom row), rounded to the nearest row.
int ScheitelAusAnteil(double anteil, int hoehe);
// Pixels of the taller canvas at which the horizon path refuses a photo (memory of remap and finishing).
constexpr qint64 HorizontMaxLeinwandPixel = 600'000'000;

// The photo decoded at full resolution, 16 bits kept; throws VorlanFehler when it cannot be read.
QImage LoadHorizonPicture(const QString& pfad);
// Writes the photo into a black canvas W x (W * W div H) as TIFF (8 or 16 bits per sample, as the photo),
// row by row, and returns HorizonOffset. Throws VorlanFehler when the file cannot be written.
int BuildHorizonCanvas(const QImage& bild, const QString& leinwandPfad, int scheitel);
