#pragma once
// Pixel size from the JPEG or TIFF header, without decoding the image.
#include "app/Pfade.h"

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
