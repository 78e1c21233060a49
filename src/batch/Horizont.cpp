#include "batch/Horizont.h"

#include "app/Fehler.h"
#include "imaging/BildDatei.h"

#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int rundeHalbGerade(double wert)
{
    const double unten = std::floor(wert);
    const double rest = wert - unten;
    double ergebnis = unten;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(unten, 2.0) != 0.0))
        ergebnis = unten + 1.0;
    return static_cast<int>(ergebnis);
}

bool istSechzehnBit(const QImage& bild)
{
    switch (bild.format()) {
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_Grayscale16:
        return true;
    default:
        return false;
    }
}

struct TiffSchliesser {
    TIFF* tif;
    ~TiffSchliesser()
    {
        if (tif)
            TIFFClose(tif);
    }
};

} // namespace

int HorizontLeinwandHoehe(int breite, int hoehe)
{
    if (hoehe <= 0)
        throw VorlanFehler(QStringLiteral("Bildhöhe %1 ist ungültig.").arg(hoehe));
    return static_cast<int>(static_cast<qint64>(breite) * breite / hoehe);
}

int HorizontVersatz(int breite, int hoehe, int scheitel)
{
    const int nh = HorizontLeinwandHoehe(breite, hoehe);
    // A photo one row high has no relative height; it goes to the middle.
    if (hoehe <= 1)
        return rundeHalbGerade((nh - hoehe) / 2.0);
    return rundeHalbGerade(static_cast<double>(scheitel) / (hoehe - 1) * (nh - hoehe));
}

int ScheitelAusAnteil(double anteil, int hoehe)
{
    const double a = std::clamp(anteil, 0.0, 1.0);
    return std::clamp(rundeHalbGerade(a * (hoehe - 1)), 0, std::max(0, hoehe - 1));
}

QImage LoadHorizonPicture(const QString& pfad)
{
    return LadeBild(pfad);
}

int BuildHorizonCanvas(const QImage& bild, const QString& leinwandPfad, int scheitel)
{
    const int w = bild.width();
    const int h = bild.height();
    if (bild.isNull() || w <= 0 || h <= 0)
        throw VorlanFehler(QStringLiteral("Kein Bild für die Horizont-Leinwand %1.").arg(leinwandPfad));
    const int nh = HorizontLeinwandHoehe(w, h);
    const int versatz = HorizontVersatz(w, h, std::clamp(scheitel, 0, h - 1));
    const bool sechzehn = istSechzehnBit(bild);
    const int bytesProWert = sechzehn ? 2 : 1;

    QFile::remove(leinwandPfad);
    TiffSchliesser datei{TIFFOpen(QFile::encodeName(leinwandPfad).constData(), nh * qint64(w) * 3 * bytesProWert > 0xF0000000LL ? "w8" : "w")};
    if (!datei.tif)
        throw VorlanFehler(QStringLiteral("Die Arbeitsdatei %1 kann nicht geschrieben werden.").arg(leinwandPfad));
    TIFF* tif = datei.tif;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(nh));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8 * bytesProWert);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));

    const size_t zeilenBytes = static_cast<size_t>(w) * 3 * bytesProWert;
    std::vector<unsigned char> zeile(zeilenBytes, 0);
    auto schreibe = [&](uint32_t reihe) {
        if (TIFFWriteScanline(tif, zeile.data(), reihe, 0) < 0)
            throw VorlanFehler(QStringLiteral("Die Arbeitsdatei %1 kann nicht geschrieben werden.").arg(leinwandPfad));
    };

    uint32_t reihe = 0;
    for (; reihe < static_cast<uint32_t>(versatz); ++reihe)
        schreibe(reihe);

    // The photo goes in blocks of rows, converted block by block, so no second full-size copy is held.
    constexpr int Block = 64;
    for (int y0 = 0; y0 < h; y0 += Block) {
        const int anzahl = std::min(Block, h - y0);
        const QImage block =
            bild.copy(0, y0, w, anzahl).convertToFormat(sechzehn ? QImage::Format_RGBX64 : QImage::Format_RGB888);
        for (int y = 0; y < anzahl; ++y) {
            if (sechzehn) {
                const auto* quelle = reinterpret_cast<const QRgba64*>(block.constScanLine(y));
                auto* ziel = reinterpret_cast<uint16_t*>(zeile.data());
                for (int x = 0; x < w; ++x) {
                    ziel[3 * x] = quelle[x].red();
                    ziel[3 * x + 1] = quelle[x].green();
                    ziel[3 * x + 2] = quelle[x].blue();
                }
            } else {
                std::copy_n(block.constScanLine(y), zeilenBytes, zeile.data());
            }
            schreibe(reihe++);
        }
    }

    std::fill(zeile.begin(), zeile.end(), 0);
    for (; reihe < static_cast<uint32_t>(nh); ++reihe)
        schreibe(reihe);

    if (!TIFFFlush(tif))
        throw VorlanFehler(QStringLiteral("Die Arbeitsdatei %1 kann nicht geschrieben werden.").arg(leinwandPfad));
    return versatz;
}
