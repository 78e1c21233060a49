#include "imaging/BildSonde.h"

#include "app/Fehler.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <limits>
#include <optional>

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
        m_groesse = m_datei.size();
    }

    qint64 groesse() const { return m_groesse; }
    qint64 position() const { return m_datei.pos(); }
    bool springe(qint64 ziel) { return ziel >= 0 && ziel <= m_groesse && m_datei.seek(ziel); }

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

BildGroesse fehlgeschlagen()
{
    return BildGroesse{};
}

} // namespace

BildGroesse ReadImageSize(const QString& pfad)
{
    if (IstTiffEndung(pfad))
        return ReadTiffSize(pfad);
    if (IstJpegEndung(pfad))
        return ReadJpegSize(pfad);
    return fehlgeschlagen(); // decided by the name alone; the file is not opened
}

BildGroesse ReadJpegSize(const QString& pfad)
{
    Kopfleser leser(pfad);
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
        if (*marker == 0xC0 || *marker == 0xC2) {
            // Baseline or progressive frame header: length (2) and precision (1) are skipped.
            if (!leser.zahl(3, true))
                break;
            const auto hoehe = leser.zahl(2, true);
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

BildGroesse ReadTiffSize(const QString& pfad)
{
    Kopfleser leser(pfad);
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
            if (!gelesen || *gelesen > groessterWert)
                return fehlgeschlagen();
            wert = *gelesen;
        }
        if (!leser.springe(wertfeld + 4))
            return fehlgeschlagen();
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
