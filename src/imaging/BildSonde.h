#pragma once
// Pixel size from the JPEG or TIFF header, without decoding the image.
#include <QString>

struct BildGroesse {
    int breite = 0;
    int hoehe = 0;
    bool fehler = true; // type not accepted or header unreadable; breite/hoehe must not be used
};

// Throws VorlanFehler when the file cannot be opened; an unreadable header only sets `fehler`.
BildGroesse ReadImageSize(const QString& pfad);
BildGroesse ReadJpegSize(const QString& pfad);
BildGroesse ReadTiffSize(const QString& pfad);

// Extension from the last '.' after the last separator ('/' or '\'), dot included; empty when none.
QString DateiEndung(const QString& pfad);
// Text after the last separator.
QString DateiName(const QString& pfad);
bool IstJpegEndung(const QString& pfad); // .jpg .jpeg, any case
bool IstTiffEndung(const QString& pfad); // .tif .tiff, any case
