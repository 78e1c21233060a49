#pragma once
// Decoding and encoding of photos: libjpeg-turbo (with its scaled decoding) and libtiff.
// 16-bit TIFFs are held as QImage::Format_RGBA64 / RGBX64 and written back with 16 bits.
#include <QImage>
#include <QSize>
#include <QString>

// Scaled JPEG decoding by 1/nenner (1, 2, 4, 8); size = ceil(W / nenner) x ceil(H / nenner).
QImage LadeJpeg(const QString& pfad, int nenner = 1, bool schnell = false);
QImage LadeTiff(const QString& pfad);
QImage LadeBild(const QString& pfad); // by extension; throws VorlanFehler for others or for damaged data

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

void SpeichereJpeg(const QImage& bild, const QString& pfad, int qualitaet);
// kompression: "NONE", "LZW" or "DEFLATE"
void SpeichereTiff(const QImage& bild, const QString& pfad, const QString& kompression = QStringLiteral("NONE"));
