#pragma once
// Photos as pictures to show, checks of image files, and pictures written whole: JPEG and TIFF through the
// image layer's one decoder and encoder each (see Kodek.h). 16-bit TIFFs are held as QImage::Format_RGBA64 /
// RGBX64 and written back with 16 bits.
#include "imaging/TiffKompression.h"

#include <QByteArray>
#include <QImage>
#include <QList>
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

// What must stay of a file's image data when a tool rewrites only its headers: for JPEG the frame header and
// tables (every segment that is no APPn or COM) and everything from the first scan to the end, for TIFF the
// first image's layout tags and its stored strips or tiles, each as a digest (BLAKE2b-256) and a length. Taken
// before the tool runs, it needs no copy or backup of the file to compare with afterwards. Reads no pixels.
struct Bilddatenabdruck {
    enum class Art { Jpeg, Tiff };
    Art art = Art::Jpeg;
    QByteArray rahmen;          // JPEG: the digest of frame header and tables
    QList<QByteArray> bloecke;  // JPEG: one, of everything from the first scan; TIFF: one per strip or tile
    QList<quint64> laengen;     // the bytes of each
    QList<quint64> angaben;     // TIFF: the layout tags' values
    bool kacheln = false;       // TIFF: tiles, not strips
};
// Throws VorlanFehler (the reason, without the file's name: callers name the file as the user knows it) when the
// file is neither JPEG nor TIFF or its structure cannot be read.
Bilddatenabdruck LiesBilddatenabdruck(const QString& pfad);
// Throws VorlanFehler with the difference (without the file's name) when `pfad` no longer holds the image data
// `vorher` was taken of, or cannot be read.
void PruefeBilddatenabdruck(const Bilddatenabdruck& vorher, const QString& pfad);
// Whether `nachher` holds the very image data of `vorher`: PruefeBilddatenabdruck with the print of `vorher`.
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
