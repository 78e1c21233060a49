#pragma once
// Photos as pictures to show, checks of image files, and pictures written whole: JPEG and TIFF through the
// image layer's one decoder and encoder each (see Kodek.h). 16-bit TIFFs are held as QImage::Format_RGBA64 /
// RGBX64 and written back with 16 bits.
#include "imaging/TiffKompression.h"

#include <QImage>
#include <QSize>
#include <QString>

// Scaled JPEG decoding by 1/nenner (1, 2, 4, 8); size = ceil(W / nenner) x ceil(H / nenner). `schnell`: the fast
// integer transform and plain upsampling, for pictures shown reduced. Grey stays grey; CMYK is shown as viewers
// show it. Damaged image data are refused, not filled with grey.
QImage LiesJpeg(const QString& pfad, int nenner = 1, bool schnell = false);
QImage LiesTiff(const QString& pfad);
QImage LiesBild(const QString& pfad); // by extension; throws VorlanFehler for others or for damaged data

// Decodes the whole image data once, without keeping the picture, and returns its size. Throws VorlanFehler
// naming the file and the reason when the data are incomplete or corrupt (a file cut short, broken entropy
// data, strips beyond the end of the file). Cheap next to a remap: JPEG at 1/8 scale, TIFF strip by strip.
QSize PruefeBilddaten(const QString& pfad);

// Whether `nachher` holds the very image data of `vorher`, as after a tool that rewrites only the headers: for
// JPEG the frame header, tables and scans (everything from the first scan to the end) byte for byte, for TIFF
// the first image's layout tags and its stored strips or tiles. Reads no pixels. Throws VorlanFehler with the
// difference (which the caller puts into its message) when they differ or cannot be read.
void PruefeGleicheBilddaten(const QString& vorher, const QString& nachher);

// Refuses (VorlanAblehnung, naming the photo) a photo whose pixels the remapper cannot take: CMYK and YCCK
// JPEGs (neither the built-in remapper nor nona reads them); with the built-in remapper also TIFFs beyond
// what it decodes (floating-point samples, 32 bits per sample and the like; nona reads those itself).
// Only headers are read.
void PruefeBildart(const QString& pfad, bool eingebauterRemapper);

// Both replace a file at `pfad` only once the new one is whole (see Ablage); a new file gets the usual
// permissions, a replaced one keeps its own.
void SchreibeJpeg(const QImage& bild, const QString& pfad, int qualitaet);
void SchreibeTiff(const QImage& bild, const QString& pfad, TiffKompression kompression = TiffKompression::Keine);
