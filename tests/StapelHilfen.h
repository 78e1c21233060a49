#pragma once
// Helpers of the batch tests: small photos written by the tests, a damaged TIFF that passes the header
// probe but that Nona cannot read, orientation tags set with the real ExifTool, and a runner that lets a
// test look at the state of things when Nona or ExifTool starts.
#include "TestUmgebung.h"
#include "app/ProzessLaeufer.h"
#include "imaging/BildDatei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QtEndian>

#include <tiffio.h>

#include <functional>

namespace StapelHilfen {

// A photo with a gradient and a few shapes; JPEG or TIFF by the extension; 16 bits per sample on request
// (TIFF only), with values that 8 bits cannot hold.
inline QString schreibeFoto(const QString& pfad, int breite, int hoehe, bool sechzehn = false)
{
    QImage bild(breite, hoehe, sechzehn ? QImage::Format_RGBX64 : QImage::Format_RGB32);
    for (int y = 0; y < hoehe; ++y)
        for (int x = 0; x < breite; ++x) {
            const quint16 r = static_cast<quint16>(65535.0 * x / std::max(1, breite - 1));
            const quint16 g = static_cast<quint16>(65535.0 * y / std::max(1, hoehe - 1));
            bild.setPixelColor(x, y, QColor::fromRgba64(r, g, static_cast<quint16>(30001), 65535));
        }
    QPainter maler(&bild);
    maler.setPen(QPen(Qt::black, 3));
    maler.drawLine(0, hoehe / 2, breite, hoehe / 2);
    maler.drawEllipse(QPoint(breite / 2, hoehe / 2), breite / 5, hoehe / 5);
    maler.end();
    const QString endung = QFileInfo(pfad).suffix().toLower();
    if (endung == QLatin1String("tif") || endung == QLatin1String("tiff"))
        SpeichereTiff(bild, pfad);
    else
        SpeichereJpeg(bild, pfad, 90);
    return pfad;
}

// A little-endian TIFF whose first IFD names a size (so the header probe accepts it) but whose image
// data cannot be decoded: three colour samples claimed as one, strip offset beyond the end.
inline QString schreibeKaputtesTiff(const QString& pfad, int breite = 64, int hoehe = 48)
{
    struct Eintrag {
        quint16 tag, typ;
        quint32 wert;
    };
    const Eintrag eintraege[] = {{256, 4, quint32(breite)}, {257, 4, quint32(hoehe)}, {258, 3, 8}, {262, 3, 2},
                                 {273, 4, 100000},          {277, 3, 1},             {278, 4, quint32(hoehe)},
                                 {279, 4, quint32(breite * hoehe * 3)}};
    QByteArray b("II");
    auto u16 = [&](quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(quint16(v & 0xffff)); u16(quint16(v >> 16)); };
    u16(42);
    u32(8);
    u16(quint16(std::size(eintraege)));
    for (const Eintrag& e : eintraege) {
        u16(e.tag);
        u16(e.typ);
        u32(1);
        if (e.typ == 3) {
            u16(quint16(e.wert));
            u16(0);
        } else {
            u32(e.wert);
        }
    }
    u32(0);
    QFile datei(pfad);
    if (datei.open(QIODevice::WriteOnly))
        datei.write(b);
    return pfad;
}

// Not a JPEG at all, under a JPEG name: the header probe fails.
inline QString schreibeKeinBild(const QString& pfad)
{
    QFile datei(pfad);
    if (datei.open(QIODevice::WriteOnly))
        datei.write("kein Bild, nur Text\n");
    return pfad;
}

inline QByteArray exiftool(const QStringList& argumente)
{
    QProcess p;
    p.start(TestUmgebung::exiftool(), argumente);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

inline void setzeOrientierung(const QString& pfad, int wert)
{
    exiftool({QStringLiteral("-overwrite_original"), QStringLiteral("-n"), QStringLiteral("-Orientation=%1").arg(wert), pfad});
}

// The orientation tag as a number; 0 when the file has none.
inline int orientierung(const QString& pfad)
{
    return exiftool({QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-Orientation"), pfad}).trimmed().toInt();
}

inline QString tag(const QString& pfad, const QString& name)
{
    return QString::fromUtf8(exiftool({QStringLiteral("-s3"), QStringLiteral("-") + name, pfad}).trimmed());
}

// Bits per sample of a TIFF file, 0 when it cannot be opened.
inline int bitsProWert(const QString& pfad)
{
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!tif)
        return 0;
    uint16_t bits = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFClose(tif);
    return bits;
}

// What a run must not leave behind beside the photos: half-written results, work directories and
// ExifTool backups.
inline QStringList reste(const QString& verzeichnis)
{
    QStringList gefunden;
    const QStringList alle =
        QDir(verzeichnis).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : alle)
        if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String("_original")))
            gefunden.append(name);
    return gefunden;
}

inline QByteArray inhalt(const QString& pfad)
{
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

// Runs the real programs; before each start it calls `vorStart` (program file name, arguments).
class ProtokollLaeufer : public ProzessLaeufer {
public:
    explicit ProtokollLaeufer(QProzessLaeufer::Warten warten = QProzessLaeufer::Warten::Blockierend) : m_echt(warten) {}
    std::function<void(const QString& programm, const QStringList& argumente)> vorStart;
    QStringList aufrufe; // program file names in order

    ProzessErgebnis fuehreAus(const QString& programm, const QStringList& argumente) override
    {
        const QString name = QFileInfo(programm).fileName();
        aufrufe.append(name);
        if (vorStart)
            vorStart(name, argumente);
        return m_echt.fuehreAus(programm, argumente);
    }
    int anzahl(const QString& name) const { return static_cast<int>(aufrufe.count(name)); }

private:
    QProzessLaeufer m_echt;
};

} // namespace StapelHilfen
