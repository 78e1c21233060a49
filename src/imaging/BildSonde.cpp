/*
 * Reads JPEG and TIFF headers through a bounds-checked byte reader to learn pixel size, storage
 * layout and Exif orientation without decoding pixels, and checks file kind and pixel count before
 * a photo is opened. The public functions pick a parser either by extension or by the first two
 * bytes, then hand one Kopfleser to jpegGroesse/tiffGroesse or jpegAufbau/tiffAufbau. A malformed
 * header does not throw: the parsers return with `fehler` set or `gelesen` unset, and only
 * Kopfleser's constructor throws when the file cannot be opened. LiesOrientierungSelbst builds on
 * LiesBildAufbau; PruefeDateiart and PruefePixelzahl throw VorlanAblehnung with messages built
 * here.
 */
#include "imaging/BildSonde.h"

#include "app/Fehler.h"

#include <QDir>
#include <QFile>

#include <QList>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include <sys/stat.h>

namespace {

// Upper case for ASCII letters only: a non-ASCII letter must never turn into ".TIF" or ".JPG".
// Reads the header through QFile's buffer; every read that runs past the end reports "nothing".
class Kopfleser {
public:
    explicit Kopfleser(const QString& pfad) : m_datei(pfad)
    {
        if (!m_datei.open(QIODevice::ReadOnly))
            throw VorlanFehler(QStringLiteral("Die Bilddatei „%1“ kann nicht geöffnet werden: %2")
                                   .arg(QDir::toNativeSeparators(pfad), m_datei.errorString()));
        // The size is taken once so springe can bound every seek against it.
        m_groesse = m_datei.size();
    }

    qint64 groesse() const { return m_groesse; }
    qint64 position() const { return m_datei.pos(); }
    // A seek past the end is refused; one to exactly the end is allowed, and the next read there
    // reports nothing.
    bool springe(qint64 ziel) { return ziel >= 0 && ziel <= m_groesse && m_datei.seek(ziel); }

    // nullopt at end of file or on a read error; the parsers treat both as an unreadable header.
    std::optional<std::uint8_t> byte()
    {
        char c = 0;
        if (!m_datei.getChar(&c))
            return std::nullopt;
        return static_cast<std::uint8_t>(c);
    }

    // n bytes (n <= 4) as an unsigned number in the given byte order.
    std::optional<std::uint32_t> zahl(int n, bool bigEndian)
    {
        // Example: bytes 0x12 0x34 give 0x1234 big endian and 0x3412 little endian.
        std::uint32_t wert = 0;
        for (int i = 0; i < n; ++i) {
            const auto b = byte();
            if (!b)
                return std::nullopt;
            if (bigEndian)
                wert = (wert << 8) | *b;
            else
                wert |= static_cast<std::uint32_t>(*b) << (8 * i);
        }
        return wert;
    }

private:
    QFile m_datei;
    qint64 m_groesse = 0;
};

// A default BildGroesse has zero size and `fehler` true.
BildGroesse fehlgeschlagen()
{
    return BildGroesse{};
}

// Frame kinds libjpeg-turbo decodes: baseline, extended sequential, progressive (Huffman or arithmetic).
bool istLesbarerRahmen(std::uint8_t marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

// Every start-of-frame marker (C4 DHT, C8 JPG and CC DAC share the range but are none).
bool istRahmen(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The Orientation tag (274) of the TIFF structure at `tiff` (an Exif block's or a TIFF file's own first IFD),
// read no further than `ende`: 1..8, or 0 when it is missing, odd or out of reach.
int exifOrientierung(Kopfleser& leser, qint64 tiff, qint64 ende)
{
    // `tiff` is the offset of the byte-order mark; IFD offsets inside the block count from there.
    if (!leser.springe(tiff))
        return 0;
    const auto a = leser.byte();
    const auto b = leser.byte();
    // Both bytes must match: "II" little endian, "MM" big endian.
    if (!a || !b || *a != *b || (*a != 'I' && *a != 'M'))
        return 0;
    const bool big = *a == 'M';
    const auto zweiundvierzig = leser.zahl(2, big);
    const auto ifd = leser.zahl(4, big);
    // Unlike tiffGroesse, the version must be 42 here, and the IFD's count field must end by
    // `ende`.
    if (!zweiundvierzig || *zweiundvierzig != 42 || !ifd || tiff + *ifd + 2 > ende || !leser.springe(tiff + *ifd))
        return 0;
    const auto anzahl = leser.zahl(2, big);
    // The whole entry table, 12 bytes per entry, must fit before `ende`; e.g. IFD at 8 with 10
    // entries needs tiff + 8 + 2 + 120 ≤ ende.
    if (!anzahl || tiff + *ifd + 2 + 12 * qint64(*anzahl) > ende)
        return 0;
    for (std::uint32_t i = 0; i < *anzahl; ++i) {
        const auto tag = leser.zahl(2, big);
        const auto typ = leser.zahl(2, big);
        const auto menge = leser.zahl(4, big);
        // A SHORT value sits in the first two bytes of the 4-byte value field; the other two are
        // read and dropped to stay on the entry boundary.
        const auto wert = leser.zahl(2, big);
        if (!tag || !typ || !menge || !wert || !leser.zahl(2, big))
            return 0;
        if (*tag == 274)
            return *typ == 3 && *menge == 1 && *wert >= 1 && *wert <= 8 ? static_cast<int>(*wert) : 0;
    }
    return 0;
}

// Walks marker segments from SOI up to the first scan or EOI; the frame header and the first Exif
// APP1 fill the result, and only a frame header sets `gelesen`. A break in the structure returns
// what was found so far.
BildAufbau jpegAufbau(Kopfleser& leser)
{
    BildAufbau aufbau;
    const auto soi1 = leser.byte();
    const auto soi2 = leser.byte();
    if (!soi1 || !soi2 || *soi1 != 0xFF || *soi2 != 0xD8)
        return aufbau;
    // Segment by segment up to the scan: APP1 "Exif", the frame header.
    for (;;) {
        auto b = leser.byte();
        if (!b || *b != 0xFF)
            return aufbau; // the walk lost the segment structure
        auto marker = leser.byte();
        while (marker && *marker == 0xFF)
            marker = leser.byte();
        if (!marker || *marker == 0xD9 || *marker == 0xDA)
            return aufbau;
        // Restart markers and TEM have no length field, so the next marker follows at once.
        if ((*marker >= 0xD0 && *marker <= 0xD7) || *marker == 0x01)
            continue; // markers without a segment
        // `anfang` is the length field itself; the length counts those two bytes, so the next
        // marker lies at anfang + laenge.
        const qint64 anfang = leser.position();
        const auto laenge = leser.zahl(2, true);
        if (!laenge || *laenge < 2)
            return aufbau;
        // At least the 2 length bytes and the 6 identifier bytes must lie inside the segment
        // before the identifier is read.
        if (*marker == 0xE1 && *laenge >= 8) {
            QByteArray kennung;
            for (int i = 0; i < 6; ++i) {
                const auto c = leser.byte();
                if (!c)
                    return aufbau;
                kennung.append(static_cast<char>(*c));
            }
            if (kennung == QByteArray("Exif\0\0", 6)) {
                aufbau.exif = true;
                // Only the first Exif segment gives the orientation; its TIFF structure starts
                // right after "Exif\0\0" and is read no further than the segment's end.
                if (aufbau.orientierung == 0)
                    aufbau.orientierung = exifOrientierung(leser, leser.position(), anfang + *laenge);
            }
        } else if (istRahmen(*marker)) {
            const auto praezision = leser.zahl(1, true);
            const auto hoehe = leser.zahl(2, true);
            const auto breite = leser.zahl(2, true);
            const auto anzahl = leser.zahl(1, true);
            if (!praezision || !hoehe || !breite || !anzahl || *anzahl == 0)
                return aufbau;
            int hMax = 1, vMax = 1, hFarbe = 1, vFarbe = 1;
            for (std::uint32_t k = 0; k < *anzahl; ++k) {
                const auto id = leser.zahl(1, true);
                const auto abtastung = leser.zahl(1, true);
                if (!id || !leser.zahl(1, true) || !abtastung)
                    return aufbau;
                const int h = std::max(1, static_cast<int>(*abtastung >> 4));
                const int v = std::max(1, static_cast<int>(*abtastung & 0x0F));
                hMax = std::max(hMax, h);
                vMax = std::max(vMax, v);
                // Component 1 is the first chroma component; the largest factors over its factors
                // give the subsampling. Example: Y 2×2 and Cb 1×1 give abtastungX = abtastungY =
                // 2.
                if (k == 1) {
                    hFarbe = h;
                    vFarbe = v;
                }
            }
            aufbau.breite = static_cast<int>(*breite);
            aufbau.hoehe = static_cast<int>(*hoehe);
            aufbau.bitsJeWert = static_cast<int>(*praezision);
            aufbau.werteJePixel = static_cast<int>(*anzahl);
            // Mapped to TIFF photometric codes: 1 component grey (1), 4 components separated (5),
            // otherwise YCbCr (6).
            aufbau.photometrisch = *anzahl == 1 ? 1 : (*anzahl == 4 ? 5 : 6);
            aufbau.abtastungX = *anzahl >= 3 ? hMax / hFarbe : 1;
            aufbau.abtastungY = *anzahl >= 3 ? vMax / vFarbe : 1;
            aufbau.gelesen = true;
        }
        if (!leser.springe(anfang + *laenge))
            return aufbau;
    }
}

// Walks the main IFD chain; tag values come from the first IFD only, while each IFD not marked as
// reduced in NewSubfileType counts as a page.
BildAufbau tiffAufbau(Kopfleser& leser)
{
    BildAufbau aufbau;
    aufbau.tiff = true;
    // TIFF defaults for absent tags: no compression, one sample of one bit; photometric has none,
    // so 2 is a placeholder and photometrischGenannt tells whether the file named it.
    aufbau.kompression = 1;
    aufbau.photometrisch = 2;
    aufbau.werteJePixel = 1;
    aufbau.bitsJeWert = 1;
    aufbau.photometrischGenannt = false;
    const auto o1 = leser.byte();
    const auto o2 = leser.byte();
    if (!o1 || !o2 || *o1 != *o2 || (*o1 != 'I' && *o1 != 'M'))
        return aufbau;
    const bool big = *o1 == 'M';
    if (!leser.zahl(2, big))
        return aufbau;
    auto ifd = leser.zahl(4, big);
    QList<std::uint32_t> besucht;
    int seiten = 0;
    bool erstes = true;
    // The main chain only; a loop in it ends the walk. 65536 pages are more than any photo has.
    while (ifd && *ifd != 0 && !besucht.contains(*ifd) && besucht.size() < 65536) {
        besucht.append(*ifd);
        if (!leser.springe(*ifd))
            break;
        const auto anzahl = leser.zahl(2, big);
        if (!anzahl)
            break;
        bool verkleinert = false;
        for (std::uint32_t i = 0; i < *anzahl; ++i) {
            const auto tag = leser.zahl(2, big);
            const auto typ = leser.zahl(2, big);
            const auto menge = leser.zahl(4, big);
            if (!tag || !typ || !menge)
                return aufbau;
            const qint64 wertfeld = leser.position();
            std::uint32_t wert = 0;
            // Only SHORT and LONG values are read; other types leave wert 0, so a tag like 322
            // just marks presence.
            if (*typ == 3 || *typ == 4) {
                const auto gelesen = leser.zahl(*typ == 3 ? 2 : 4, big);
                if (!gelesen)
                    return aufbau;
                wert = *gelesen;
                // BitsPerSample or SampleFormat with three values lies elsewhere; its first value is what is
                // wanted.
                if ((*tag == 258 || *tag == 339) && *menge * (*typ == 3 ? 2u : 4u) > 4) {
                    const qint64 zurueck = wertfeld + 4;
                    if (!leser.springe(wertfeld))
                        return aufbau;
                    const auto ort = leser.zahl(4, big);
                    if (!ort || !leser.springe(*ort))
                        return aufbau;
                    const auto erster = leser.zahl(*typ == 3 ? 2 : 4, big);
                    if (!erster)
                        return aufbau;
                    wert = *erster;
                    if (!leser.springe(zurueck))
                        return aufbau;
                }
            }
            if (*tag == 254)
                verkleinert = (wert & 1u) != 0;
            if (erstes) {
                switch (*tag) {
                // Clamped to the largest int so a huge value cannot turn negative.
                case 256: aufbau.breite = static_cast<int>(std::min<std::uint32_t>(wert, 0x7FFFFFFF)); break;
                case 257: aufbau.hoehe = static_cast<int>(std::min<std::uint32_t>(wert, 0x7FFFFFFF)); break;
                case 258: aufbau.bitsJeWert = static_cast<int>(wert); break;
                case 259: aufbau.kompression = static_cast<int>(wert); break;
                case 262:
                    aufbau.photometrisch = static_cast<int>(wert);
                    aufbau.photometrischGenannt = true;
                    break;
                case 277: aufbau.werteJePixel = static_cast<int>(wert); break;
                case 284: aufbau.anordnung = static_cast<int>(wert); break;
                case 322: aufbau.gekachelt = true; break;
                case 339: aufbau.zahlformat = static_cast<int>(wert); break;
                case 34665: aufbau.exif = true; break;
                case 274: aufbau.orientierung = wert >= 1 && wert <= 8 ? static_cast<int>(wert) : 0; break;
                default: break;
                }
            }
            // The next entry starts 4 bytes after the value field's start, whatever was read from
            // it.
            if (!leser.springe(wertfeld + 4))
                return aufbau;
        }
        if (!verkleinert)
            ++seiten;
        // `gelesen` is decided by the first IFD alone.
        if (erstes)
            aufbau.gelesen = aufbau.breite > 0 && aufbau.hoehe > 0;
        erstes = false;
        // The 4-byte next-IFD offset follows the entries; 0 or a failed read ends the walk.
        ifd = leser.zahl(4, big);
    }
    // Reports at least one page, even when every IFD is marked reduced.
    aufbau.seiten = std::max(1, seiten);
    return aufbau;
}


// Scans byte by byte for a readable frame marker, skipping APPn segments whole; the first
// SOF0/1/2/9/10 found gives the size. Other segments are scanned through, so their bytes are
// searched for markers too.
BildGroesse jpegGroesse(Kopfleser& leser)
{
    const auto soi1 = leser.byte();
    const auto soi2 = leser.byte();
    if (!soi1 || !soi2 || *soi1 != 0xFF || *soi2 != 0xD8)
        return fehlgeschlagen();

    BildGroesse ergebnis;
    bool gefunden = false;
    bool gescheitert = false;
    while (!gefunden && !gescheitert) {
        // A frame header must start with at least 9 bytes ahead; the pass still runs, but cannot succeed.
        if (leser.position() > leser.groesse() - 9)
            gescheitert = true;
        const auto b = leser.byte();
        if (!b)
            break;
        if (*b != 0xFF)
            continue;
        // 0xFF bytes before a marker are fill bytes. This also covers a table whose last value is 255
        // right before the frame marker (libjpeg writes that at low qualities, as do some cameras).
        auto marker = leser.byte();
        while (marker && *marker == 0xFF)
            marker = leser.byte();
        if (!marker)
            break;
        if (istLesbarerRahmen(*marker)) {
            // Frame header: length (2) and precision (1) are skipped.
            if (!leser.zahl(3, true))
                break;
            const auto hoehe = leser.zahl(2, true);
            // The width is read only once the height was.
            const auto breite = hoehe ? leser.zahl(2, true) : std::nullopt;
            if (!breite)
                break;
            ergebnis.hoehe = static_cast<int>(*hoehe);
            ergebnis.breite = static_cast<int>(*breite);
            gefunden = true;
        } else if (*marker >= 0xE0 && *marker <= 0xEF) {
            // APP0..APP15 (Exif with its thumbnail, ICC, XMP) are jumped over whole by their length,
            // so a thumbnail's frame header is never taken for the photo's.
            const qint64 laengeAb = leser.position();
            const auto laenge = leser.zahl(2, true);
            if (!laenge)
                break;
            if (!leser.springe(laengeAb + *laenge))
                break;
        }
        // Any other marker: scan on byte by byte through its segment.
    }
    ergebnis.fehler = !gefunden || gescheitert;
    return ergebnis;
}

// Reads ImageWidth (256) and ImageLength (257) as SHORT or LONG from the first IFD, stopping once
// both are nonzero.
BildGroesse tiffGroesse(Kopfleser& leser)
{
    const auto o1 = leser.byte();
    const auto o2 = leser.byte();
    if (!o1 || !o2 || *o1 != *o2 || (*o1 != 'I' && *o1 != 'M'))
        return fehlgeschlagen();
    const bool big = *o1 == 'M';

    if (!leser.zahl(2, big)) // version 42, not checked
        return fehlgeschlagen();
    const auto ifd = leser.zahl(4, big);
    if (!ifd || !leser.springe(*ifd))
        return fehlgeschlagen();
    const auto anzahl = leser.zahl(2, big);
    if (!anzahl)
        return fehlgeschlagen();

    // Only the first IFD counts; values beyond a signed 32-bit size are treated as unreadable.
    constexpr std::uint32_t groessterWert = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    std::uint32_t breite = 0;
    std::uint32_t hoehe = 0;
    for (std::uint32_t i = 0; i < *anzahl && (breite == 0 || hoehe == 0); ++i) {
        const auto tag = leser.zahl(2, big);
        const auto typ = leser.zahl(2, big);
        const auto anzahlWerte = leser.zahl(4, big);
        if (!tag || !typ || !anzahlWerte)
            return fehlgeschlagen();
        const qint64 wertfeld = leser.position();
        std::uint32_t wert = 0;
        if ((*tag == 256 || *tag == 257) && (*typ == 3 || *typ == 4)) {
            const auto gelesen = leser.zahl(*typ == 3 ? 2 : 4, big);
            // A value above the largest int fails the whole read instead of being clamped as
            // tiffAufbau does.
            if (!gelesen || *gelesen > groessterWert)
                return fehlgeschlagen();
            wert = *gelesen;
        }
        if (!leser.springe(wertfeld + 4))
            return fehlgeschlagen();
        // A zero value keeps an earlier one and the search goes on.
        if (*tag == 256 && wert != 0)
            breite = wert;
        else if (*tag == 257 && wert != 0)
            hoehe = wert;
    }
    BildGroesse ergebnis;
    ergebnis.breite = static_cast<int>(breite);
    ergebnis.hoehe = static_cast<int>(hoehe);
    ergebnis.fehler = breite == 0 || hoehe == 0;
    return ergebnis;
}

} // namespace

BildGroesse ReadImageSize(const QString& pfad)
{
    if (IstTiffEndung(pfad))
        return LiesTiffGroesse(pfad);
    if (IstJpegEndung(pfad))
        return LiesJpegGroesse(pfad);
    return fehlgeschlagen(); // decided by the name alone; the file is not opened
}

BildGroesse LiesBildGroesseNachInhalt(const QString& pfad)
{
    Kopfleser leser(pfad);
    const auto a = leser.byte();
    const auto b = leser.byte();
    // The two bytes only choose the parser; the reader returns to 0 so the parser rereads the
    // signature.
    if (!a || !b || !leser.springe(0))
        return fehlgeschlagen();
    if (*a == 0xFF && *b == 0xD8)
        return jpegGroesse(leser);
    if (*a == *b && (*a == 'I' || *a == 'M'))
        return tiffGroesse(leser);
    return fehlgeschlagen();
}

BildGroesse LiesJpegGroesse(const QString& pfad)
{
    Kopfleser leser(pfad);
    return jpegGroesse(leser);
}

BildGroesse LiesTiffGroesse(const QString& pfad)
{
    Kopfleser leser(pfad);
    return tiffGroesse(leser);
}


void PruefePixelzahl(const QString& foto, int64_t breite, int64_t hoehe, bool ergebnis)
{
    // The product is taken in 64 bits, so e.g. 100000 × 100000 = 10^10 does not overflow; exactly
    // MaxBildPixel still passes.
    if (breite * hoehe <= MaxBildPixel)
        return;
    // the same words for the photo the batch checks before the remap and for the one the remapper reads
    const QString text = ergebnis ? QStringLiteral("Das Ergebnis für „%1“ wäre mit %2 × %3 Pixeln (%4 Megapixel) zu groß; "
                                                   "höchstens %5 Megapixel sind möglich.")
                                  : QStringLiteral("Das Foto „%1“ ist mit %2 × %3 Pixeln (%4 Megapixel) zu groß; entfischt "
                                                   "werden höchstens %5 Megapixel.");
    throw VorlanAblehnung(text.arg(QDir::toNativeSeparators(foto))
                              .arg(breite)
                              .arg(hoehe)
                              .arg(breite * hoehe / 1'000'000)
                              .arg(MaxBildPixel / 1'000'000));
}

void PruefePixelzahl(const std::string& foto, int64_t breite, int64_t hoehe, bool ergebnis)
{
    PruefePixelzahl(QString::fromStdString(foto), breite, hoehe, ergebnis);
}

BildAufbau LiesBildAufbau(const QString& pfad)
{
    // A name with neither extension is not opened; the default BildAufbau has `gelesen` false.
    if (!IstTiffEndung(pfad) && !IstJpegEndung(pfad))
        return BildAufbau{};
    Kopfleser leser(pfad);
    return IstTiffEndung(pfad) ? tiffAufbau(leser) : jpegAufbau(leser);
}

BildAufbau LiesBildAufbauNachInhalt(const QString& pfad)
{
    Kopfleser leser(pfad);
    const auto a = leser.byte();
    const auto b = leser.byte();
    if (!a || !b || !leser.springe(0))
        return BildAufbau{};
    if (*a == 0xFF && *b == 0xD8)
        return jpegAufbau(leser);
    if (*a == *b && (*a == 'I' || *a == 'M'))
        return tiffAufbau(leser);
    return BildAufbau{};
}

QString KeineGewoehnlicheDatei(const QString& pfad)
{
    struct stat info {};
    // stat follows links, so a link to a regular file counts as one; a failing stat also gives an
    // empty result.
    if (::stat(QFile::encodeName(pfad).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("eine benannte Pipe (FIFO)");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("ein Ordner");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("ein Gerät");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("ein Socket");
    return QStringLiteral("etwas anderes als eine Datei");
}

QString KeineGewoehnlicheDateiText(const QString& pfad, const QString& art)
{
    return QStringLiteral("„%1“ ist keine Bilddatei, sondern %2; es wird nicht geöffnet.")
        .arg(QDir::toNativeSeparators(pfad), art);
}

void PruefeDateiart(const QString& pfad)
{
    const QString art = KeineGewoehnlicheDatei(pfad);
    if (!art.isEmpty())
        throw VorlanAblehnung(KeineGewoehnlicheDateiText(pfad, art));
}

std::optional<Orientierung> LiesOrientierungSelbst(const QString& pfad)
{
    const BildAufbau aufbau = LiesBildAufbau(pfad);
    // For JPEG only a frame header sets `gelesen`, so an Exif orientation before a missing frame
    // header is not used.
    if (!aufbau.gelesen)
        return std::nullopt;
    // A photo whose first IFD has no such tag is shown as stored.
    return aufbau.orientierung > 0 ? Orientierung::ausExif(aufbau.orientierung) : Orientierung();
}
