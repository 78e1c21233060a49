#pragma once
// The samples of a TIFF as the remappers write it (strips, interleaved, 1 to 4 samples of 8 or 16 bits), in
// stored order and spread to RGBA: grey to R = G = B, no alpha to full. Anything else reads as empty.
#include <QFile>
#include <QString>

#include <tiffio.h>

#include <cstdint>
#include <vector>

struct TiffPixel {
    int breite = 0;
    int hoehe = 0;
    int bits = 0;
    int proben = 0;
    bool alpha = false;
    std::vector<uint16_t> werte; // 4 per pixel
};

inline TiffPixel LiesTiffPixel(const QString& pfad)
{
    TiffPixel bild;
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!tif)
        return bild;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, proben = 0, anordnung = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &proben);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &anordnung);
    if (!TIFFIsTiled(tif) && anordnung == PLANARCONFIG_CONTIG && proben >= 1 && proben <= 4 && (bits == 8 || bits == 16)) {
        bild.breite = static_cast<int>(w);
        bild.hoehe = static_cast<int>(h);
        bild.bits = bits;
        bild.proben = proben;
        bild.alpha = proben == 2 || proben == 4;
        const int farben = proben >= 3 ? 3 : 1;
        const uint16_t voll = bits == 8 ? 255 : 65535;
        bild.werte.resize(static_cast<size_t>(w) * h * 4);
        std::vector<unsigned char> zeile(TIFFScanlineSize(tif));
        for (uint32_t y = 0; y < h; ++y) {
            TIFFReadScanline(tif, zeile.data(), y, 0);
            auto probe = [&](size_t i) -> uint16_t {
                return bits == 8 ? zeile[i] : reinterpret_cast<const uint16_t*>(zeile.data())[i];
            };
            for (size_t x = 0; x < w; ++x) {
                uint16_t* ziel = &bild.werte[(y * w + x) * 4];
                for (int c = 0; c < 3; ++c)
                    ziel[c] = probe(x * proben + (farben == 3 ? c : 0));
                ziel[3] = bild.alpha ? probe(x * proben + farben) : voll;
            }
        }
    }
    TIFFClose(tif);
    return bild;
}
