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
#include <jpeglib.h>

#include <cstdio>
#include <pthread.h>
#include <sys/stat.h>
#include <functional>
#include <mutex>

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
        SchreibeTiff(bild, pfad);
    else
        SchreibeJpeg(bild, pfad, 90);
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

// An arithmetic-coded JPEG (SOF9, or SOF10 when progressive), written with the plain libjpeg interface.
inline QString schreibeArithmetischesJpeg(const QString& pfad, int breite, int hoehe, bool progressiv = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr fehler;
    info.err = jpeg_std_error(&fehler);
    jpeg_create_compress(&info);
    FILE* datei = std::fopen(QFile::encodeName(pfad).constData(), "wb");
    if (!datei)
        qFatal("cannot write %s", qPrintable(pfad));
    jpeg_stdio_dest(&info, datei);
    info.image_width = static_cast<JDIMENSION>(breite);
    info.image_height = static_cast<JDIMENSION>(hoehe);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.arith_code = TRUE;
    if (progressiv)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> zeile(static_cast<size_t>(breite) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < breite; ++x) {
            zeile[3 * x] = static_cast<JSAMPLE>(255 * x / breite);
            zeile[3 * x + 1] = static_cast<JSAMPLE>(255 * y / hoehe);
            zeile[3 * x + 2] = static_cast<JSAMPLE>((x / 8 + y / 8) % 2 ? 200 : 40);
        }
        JSAMPROW z = zeile.data();
        jpeg_write_scanlines(&info, &z, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(datei);
    return pfad;
}

inline QByteArray inhalt(const QString& pfad);

inline void schreibeInhalt(const QString& pfad, const QByteArray& daten)
{
    QFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate) || datei.write(daten) != daten.size())
        qFatal("cannot write %s", qPrintable(pfad));
}

// The file cut to `bytes` bytes, or to the given share of its length (0 < anteil < 1).
inline QString abschneiden(const QString& pfad, double anteil)
{
    const QByteArray alles = inhalt(pfad);
    const qsizetype laenge = anteil >= 1 ? static_cast<qsizetype>(anteil) : static_cast<qsizetype>(alles.size() * anteil);
    schreibeInhalt(pfad, alles.left(laenge));
    return pfad;
}

// Entropy-coded data overwritten in the middle of the scan with stuffed 0xFF bytes (runs of one bits that
// no Huffman table holds): the file keeps its length and its end marker.
inline QString verderbeJpeg(const QString& pfad)
{
    QByteArray alles = inhalt(pfad);
    const qsizetype scan = alles.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype mitte = scan + (alles.size() - scan) / 2;
    for (qsizetype i = mitte; i < mitte + 64 && i + 1 < alles.size() - 2; i += 2) {
        alles[i] = '\xFF';
        alles[i + 1] = '\x00';
    }
    schreibeInhalt(pfad, alles);
    return pfad;
}

// A JPEG whose frame header claims another size (the image data stay those of the real photo).
inline QString behaupteJpegGroesse(const QString& pfad, int breite, int hoehe)
{
    QByteArray alles = inhalt(pfad);
    const qsizetype sof = alles.indexOf(QByteArray("\xFF\xC0", 2));
    alles[sof + 5] = static_cast<char>(hoehe >> 8);
    alles[sof + 6] = static_cast<char>(hoehe & 0xFF);
    alles[sof + 7] = static_cast<char>(breite >> 8);
    alles[sof + 8] = static_cast<char>(breite & 0xFF);
    schreibeInhalt(pfad, alles);
    return pfad;
}

// A TIFF of `seiten` pages (8-bit RGB, uncompressed), each with its PageNumber tag.
inline QString schreibeMehrseitigesTiff(const QString& pfad, int breite, int hoehe, int seiten)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "w");
    if (!tif)
        qFatal("cannot write %s", qPrintable(pfad));
    std::vector<uchar> zeile(static_cast<size_t>(breite) * 3);
    for (int s = 0; s < seiten; ++s) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(breite));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(hoehe));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(s), static_cast<uint16_t>(seiten));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(hoehe));
        for (int y = 0; y < hoehe; ++y) {
            for (int x = 0; x < breite; ++x) {
                zeile[3 * x] = static_cast<uchar>(255 * x / breite);
                zeile[3 * x + 1] = static_cast<uchar>(255 * y / hoehe);
                zeile[3 * x + 2] = static_cast<uchar>(80 * s);
            }
            TIFFWriteScanline(tif, zeile.data(), static_cast<uint32_t>(y), 0);
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return pfad;
}

// An executable stand-in for a tool (sh script), for failures the real tool cannot be made to show.
inline QString schreibeSkript(const QString& pfad, const QByteArray& rumpf)
{
    schreibeInhalt(pfad, QByteArray("#!/bin/sh\n") + rumpf);
    QFile::setPermissions(pfad, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return pfad;
}

// A stand-in for ExifTool whose every command runs `rumpf` as a script of its own (with the command's arguments),
// also when the program keeps ExifTool open and sends its commands one per line ("-stay_open True -@ -"): it
// answers each "-execute<N>" as ExifTool does, with the command's status and its ready marks.
inline QString schreibeExiftoolSkript(const QString& pfad, const QByteArray& rumpf)
{
    schreibeInhalt(pfad, QByteArray("#!/bin/bash\n"
                                    "einzeln() {\n") + rumpf + "\n}\n"
                         "if [ \"$1\" != -stay_open ]; then ( einzeln \"$@\" ); exit $?; fi\n"
                         "a=()\n"
                         "while IFS= read -r z; do\n"
                         "  case \"$z\" in\n"
                         "    -echo3|-echo4) read -r z ;;\n"
                         "    -execute*) n=${z#-execute}; ( einzeln \"${a[@]}\" ) </dev/null; s=$?\n"
                         "      echo \"{status$n:$s}\"; echo \"{ready$n}\"; echo \"{ready$n}\" >&2; a=() ;;\n"
                         "    -stay_open) exit 0 ;;\n"
                         "    *) a+=(\"$z\") ;;\n"
                         "  esac\n"
                         "done\n");
    QFile::setPermissions(pfad, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return pfad;
}

// An uncompressed RGB TIFF whose directory comes first (as many cameras and scanners write it), so a file
// cut short still has its header and loses image data only.
inline QString schreibeTiffMitVerzeichnisVorn(const QString& pfad, int breite, int hoehe)
{
    QByteArray b("II");
    auto u16 = [&](quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(quint16(v & 0xffff)); u16(quint16(v >> 16)); };
    const quint16 anzahl = 9;
    const quint32 bitsOrt = 8 + 2 + anzahl * 12 + 4;
    const quint32 datenOrt = bitsOrt + 6;
    const quint32 laenge = quint32(breite) * quint32(hoehe) * 3;
    u16(42);
    u32(8);
    u16(anzahl);
    auto eintrag = [&](quint16 tag, quint16 typ, quint32 menge, quint32 wert) {
        u16(tag);
        u16(typ);
        u32(menge);
        if (typ == 3 && menge == 1) {
            u16(quint16(wert));
            u16(0);
        } else {
            u32(wert);
        }
    };
    eintrag(256, 4, 1, quint32(breite));
    eintrag(257, 4, 1, quint32(hoehe));
    eintrag(258, 3, 3, bitsOrt);
    eintrag(259, 3, 1, 1);
    eintrag(262, 3, 1, 2);
    eintrag(273, 4, 1, datenOrt);
    eintrag(277, 3, 1, 3);
    eintrag(278, 4, 1, quint32(hoehe));
    eintrag(279, 4, 1, laenge);
    u32(0);
    u16(8);
    u16(8);
    u16(8);
    for (int y = 0; y < hoehe; ++y)
        for (int x = 0; x < breite; ++x)
            b.append(char(255 * x / breite)).append(char(255 * y / hoehe)).append(char((x / 8 + y / 8) % 2 ? 200 : 40));
    QFile datei(pfad);
    if (datei.open(QIODevice::WriteOnly))
        datei.write(b);
    return pfad;
}

// ImageMagick's convert applied to a photo written here; its warnings (an unknown TIFF tag) do not count.
inline QString mitConvert(const QString& pfad, const QStringList& optionen, int breite, int hoehe)
{
    const QString quelle = QFileInfo(pfad).absolutePath() + QStringLiteral("/.convert-quelle.jpg");
    schreibeFoto(quelle, breite, hoehe);
    QProcess p;
    p.start(QStringLiteral("convert"), QStringList{quelle} + optionen + QStringList{pfad});
    p.waitForFinished(-1);
    QFile::remove(quelle);
    if (QFileInfo(pfad).size() == 0)
        qFatal("convert wrote no %s: %s", qPrintable(pfad), p.readAllStandardError().constData());
    return pfad;
}

// Photos the program refuses by name and goes on: pixels for print (neither remapper reads them) and
// floating-point samples (the built-in remapper does not read them).
inline QString schreibeCmykJpeg(const QString& pfad, int breite = 64, int hoehe = 48)
{
    return mitConvert(pfad, {QStringLiteral("-colorspace"), QStringLiteral("CMYK")}, breite, hoehe);
}

inline QString schreibeGleitkommaTiff(const QString& pfad, int breite = 64, int hoehe = 48)
{
    return mitConvert(pfad, {QStringLiteral("-define"), QStringLiteral("quantum:format=floating-point"),
                             QStringLiteral("-depth"), QStringLiteral("32")},
                      breite, hoehe);
}

// A whole JPEG whose frame header claims twice the rows its data hold: a decoder that does not stop at the
// missing data fills the rest with grey.
inline QString schreibeLuegendenKopf(const QString& pfad, int breite = 64, int hoehe = 48)
{
    schreibeFoto(pfad, breite, hoehe);
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadWrite))
        qFatal("cannot open %s", qPrintable(pfad));
    QByteArray alles = datei.readAll();
    const qsizetype rahmen = alles.indexOf(QByteArray("\xFF\xC0", 2));
    if (rahmen < 0)
        qFatal("no frame header in %s", qPrintable(pfad));
    alles[rahmen + 5] = char((2 * hoehe) >> 8);
    alles[rahmen + 6] = char((2 * hoehe) & 0xFF);
    datei.seek(0);
    datei.write(alles);
    return pfad;
}

// A named pipe under a photo's name: whoever opens it to read waits for a writer that never comes.
inline QString schreibePipe(const QString& pfad)
{
    if (::mkfifo(QFile::encodeName(pfad).constData(), 0644) != 0)
        qFatal("mkfifo %s failed", qPrintable(pfad));
    return pfad;
}

// While it lives, threads started in this process without a stack size of their own get one larger than
// the address space, so the system refuses them (stacks of ended threads kept for reuse are too small).
class RiesigerStapel {
public:
    RiesigerStapel()
    {
        pthread_getattr_default_np(&m_vorher);
        pthread_attr_t riesig;
        pthread_getattr_default_np(&riesig);
        pthread_attr_setstacksize(&riesig, size_t(1) << 46);
        pthread_setattr_default_np(&riesig);
        pthread_attr_destroy(&riesig);
    }
    ~RiesigerStapel()
    {
        pthread_setattr_default_np(&m_vorher);
        pthread_attr_destroy(&m_vorher);
    }
    RiesigerStapel(const RiesigerStapel&) = delete;
    RiesigerStapel& operator=(const RiesigerStapel&) = delete;

private:
    pthread_attr_t m_vorher;
};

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
// ExifTool backups. (The journal of what the runs made stays, as it should.)
inline QStringList reste(const QString& verzeichnis)
{
    QStringList gefunden;
    const QStringList alle =
        QDir(verzeichnis).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : alle)
        if ((name.startsWith(QLatin1Char('.')) && name != QLatin1String(".vorlan-journal.jsonl"))
            || name.endsWith(QLatin1String("_original")))
            gefunden.append(name);
    return gefunden;
}

inline QByteArray inhalt(const QString& pfad)
{
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

// The processes named in `datei` (one process id a line, as a stand-in writes "$$" and "$!") that still run: a
// process whose parent is gone and that nobody has reaped yet (a zombie) has ended.
inline QStringList lebendeProzesse(const QString& datei)
{
    QStringList lebend;
    for (const QByteArray& zeile : inhalt(datei).split('\n')) {
        const QByteArray pid = zeile.trimmed();
        if (pid.isEmpty())
            continue;
        const QByteArray stat = inhalt(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
        const qsizetype klammer = stat.lastIndexOf(')');
        if (klammer >= 0 && klammer + 2 < stat.size() && stat.at(klammer + 2) != 'Z')
            lebend.append(QString::fromLatin1(pid));
    }
    return lebend;
}

// Runs the real programs; before each start (and each command to a kept ExifTool) it calls `vorStart`
// (program file name, arguments).
class ProtokollLaeufer : public ProzessLaeufer {
public:
    std::function<void(const QString& programm, const QStringList& argumente)> vorStart;
    QStringList aufrufe; // program file names in order (jobs side by side note theirs one at a time)

    ProzessErgebnis fuehreAus(const QString& programm, const QStringList& argumente) override
    {
        notiere(programm, argumente);
        return m_echt.fuehreAus(programm, argumente);
    }
    void brichAb() override { m_echt.brichAb(); }
    void setzeZurueck() override { m_echt.setzeZurueck(); }
    // A command through a kept ExifTool counts like a start of its own.
    void vorBefehl(const QString& programm, const QStringList& argumente) override { notiere(programm, argumente); }
    int anzahl(const QString& name) const { return static_cast<int>(aufrufe.count(name)); }

private:
    void notiere(const QString& programm, const QStringList& argumente)
    {
        const std::lock_guard<std::mutex> halten(m_sperre);
        const QString name = QFileInfo(programm).fileName();
        aufrufe.append(name);
        if (vorStart)
            vorStart(name, argumente);
    }

    QProzessLaeufer m_echt;
    std::mutex m_sperre;
};

} // namespace StapelHilfen
