/*
 * Turns RGBA row bands into JPEG or TIFF files through the Kodek encoders, and writes a plain LZW
 * TIFF copy of a decoded photo. SchreibeZeilenweise picks JpegSchreiber or TiffSchreiber by the
 * format; each converts incoming rows to the layout its encoder was set up for and passes them on,
 * and beende must follow the last band to complete the file. Each Kodek::Grund caught along the
 * way becomes, through schreibfehler, a VorlanFehler naming the output path. SchreibeTiffKopie
 * writes into an Ablage work file and publishes it only after the encoder has finished.
 */
#include "imaging/BildSchreiber.h"

#include "app/Fehler.h"
#include "imaging/Ablage.h"
#include "imaging/Kodek.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Marked noreturn so callers may go on past a failed check, as SchreibeTiffKopie does with
// `ablage` after its catch.
[[noreturn]] void schreibfehler(const std::string& pfad, const std::string& grund)
{
    throw VorlanFehler(QStringLiteral("Das Ergebnis „%1“ lässt sich nicht schreiben: %2")
                           .arg(QString::fromStdString(pfad), QString::fromStdString(grund)));
}

// Runs an encoder step; what the encoder reports becomes the German error naming the result.
template <class Schritt>
void kodiere(const std::string& pfad, Schritt&& schritt)
{
    try {
        schritt();
    } catch (const Kodek::Grund& grund) {
        schreibfehler(pfad, grund.text);
    }
}

class JpegSchreiber : public BildSchreiber {
public:
    JpegSchreiber(const std::string& pfad, int breite, int hoehe, int qualitaet, bool grau,
                  const std::vector<unsigned char>& icc)
        : m_pfad(pfad), m_grau(grau), m_breite(static_cast<size_t>(breite))
    {
        // Grey rows are compacted here, one slot of breite bytes for each of up to 64 rows of a
        // batch; RGBA rows go to the encoder as they are. Example: breite 3000 gives 192000 bytes.
        if (grau)
            m_grauZeilen.resize(m_breite * 64);
        Kodek::JpegAufbau aufbau;
        aufbau.breite = breite;
        aufbau.hoehe = hoehe;
        aufbau.qualitaet = qualitaet;
        // Rgbx: the encoder is told each pixel has four bytes and the fourth is ignored, so alpha
        // does not reach the JPEG.
        aufbau.zeilen = grau ? Kodek::JpegZeilen::Grau : Kodek::JpegZeilen::Rgbx;
        aufbau.icc = &icc;
        // Building the encoder inside kodiere turns a failure to open or set up the file into the
        // German error; the constructor then throws, so no half-built writer exists.
        kodiere(pfad, [&] { m_kodierer = std::make_unique<Kodek::JpegKodierer>(pfad, aufbau); });
    }
    void schreibe(const void* zeilen, size_t zeilenBytes, int anzahl) override
    {
        const unsigned char* erste = static_cast<const unsigned char*>(zeilen);
        // Sized to the batch limit of 64 below, matching the 64 slots of m_grauZeilen.
        const unsigned char* zeiger[64];
        try {
            for (int k = 0; k < anzahl;) {
                // Rows go over in batches of at most 64; anzahl 150 gives batches of 64, 64 and
                // 22.
                const int n = std::min(64, anzahl - k);
                for (int j = 0; j < n; ++j) {
                    // Rows are zeilenBytes apart, so a row may be padded beyond 4 × breite bytes.
                    const unsigned char* zeile = erste + (k + j) * zeilenBytes;
                    if (m_grau) {
                        unsigned char* grau = m_grauZeilen.data() + j * m_breite;
                        for (size_t x = 0; x < m_breite; ++x)
                            grau[x] = zeile[4 * x];
                        zeiger[j] = grau;
                    } else {
                        zeiger[j] = zeile;
                    }
                }
                m_kodierer->schreibe(zeiger, n);
                k += n;
            }
        } catch (const Kodek::Grund& grund) {
            schreibfehler(m_pfad, grund.text);
        }
    }
    void beende() override
    {
        kodiere(m_pfad, [&] { m_kodierer->beende(); });
    }

private:
    std::string m_pfad;
    bool m_grau;
    size_t m_breite;
    std::vector<unsigned char> m_grauZeilen;
    std::unique_ptr<Kodek::JpegKodierer> m_kodierer;
};

class TiffSchreiber : public BildSchreiber {
public:
    TiffSchreiber(const std::string& pfad, int breite, int hoehe, bool sechzehn, bool grau,
                  TiffKompression kompression, const std::vector<unsigned char>& icc)
        : m_pfad(pfad), m_grau(grau), m_sechzehn(sechzehn), m_breite(static_cast<size_t>(breite))
    {
        Kodek::TiffAufbau aufbau;
        aufbau.breite = breite;
        aufbau.hoehe = hoehe;
        // Grey files carry grey plus alpha (2 samples), colour files RGBA (4); alpha is always on
        // in these results.
        aufbau.proben = grau ? 2 : 4;
        aufbau.sechzehn = sechzehn;
        aufbau.grau = grau;
        aufbau.alpha = true;
        aufbau.kompression = kompression;
        aufbau.probenformat = true;
        aufbau.ausrichtung = true;
        aufbau.remapKopf = true;
        aufbau.icc = &icc;
        kodiere(pfad, [&] { m_kodierer = std::make_unique<Kodek::TiffKodierer>(pfad, aufbau); });
        // One row of the file: breite × samples × bytes per sample, e.g. 4000 pixels grey at 16
        // bits gives 4000·2·2 = 16000 bytes.
        m_zeile.resize(m_breite * (grau ? 2 : 4) * (sechzehn ? 2 : 1));
    }
    void schreibe(const void* zeilen, size_t zeilenBytes, int anzahl) override
    {
        try {
            for (int k = 0; k < anzahl; ++k) {
                // the encoder may change the row it is handed, so it gets a copy
                const unsigned char* zeile = static_cast<const unsigned char*>(zeilen) + k * zeilenBytes;
                // Colour rows already match the file layout and are copied whole; grey rows are
                // narrowed from four samples to two, the 16-bit case reading the bytes as
                // uint16_t.
                if (!m_grau)
                    std::memcpy(m_zeile.data(), zeile, m_zeile.size());
                else if (m_sechzehn)
                    grauKopie(reinterpret_cast<const uint16_t*>(zeile), reinterpret_cast<uint16_t*>(m_zeile.data()));
                else
                    grauKopie(zeile, m_zeile.data());
                m_kodierer->schreibe(m_zeile.data());
            }
        } catch (const Kodek::Grund& grund) {
            schreibfehler(m_pfad, grund.text);
        }
    }
    void beende() override
    {
        kodiere(m_pfad, [&] { m_kodierer->beende(); });
    }

private:
    // Keeps channel 0 as grey and channel 3 as alpha of each RGBA pixel; T matches the sample
    // width, uint8_t or uint16_t.
    template <class T>
    void grauKopie(const T* rgba, T* ziel) const
    {
        for (size_t x = 0; x < m_breite; ++x) {
            ziel[2 * x] = rgba[4 * x];
            ziel[2 * x + 1] = rgba[4 * x + 3];
        }
    }

    std::string m_pfad;
    bool m_grau;
    bool m_sechzehn;
    size_t m_breite;
    std::vector<unsigned char> m_zeile;
    std::unique_ptr<Kodek::TiffKodierer> m_kodierer;
};

} // namespace

// Only format.jpeg picks the container; for JPEG, sechzehn and format.kompression play no part.
std::unique_ptr<BildSchreiber> SchreibeZeilenweise(const std::string& pfad, const Ausgabeformat& format, int breite,
                                                   int hoehe, bool sechzehn, bool grau,
                                                   const std::vector<unsigned char>& icc)
{
    if (format.jpeg)
        return std::make_unique<JpegSchreiber>(pfad, breite, hoehe, format.jpegQualitaet, grau, icc);
    return std::make_unique<TiffSchreiber>(pfad, breite, hoehe, sechzehn, grau, format.kompression, icc);
}

void SchreibeTiffKopie(const Quellbild& bild, const std::string& pfad)
{
    // An empty size or missing buffer is refused before anything is created at or beside `pfad`.
    if (bild.breite <= 0 || bild.hoehe <= 0 || !bild.speicher.daten())
        schreibfehler(pfad, "kein Bild");
    // made beside `pfad` and put there once whole, so that `pfad` only ever holds a whole copy
    std::optional<Ablage> ablage;
    try {
        // A failure to set up the work file reports the Ablage text inside the same "cannot be
        // written" message.
        ablage.emplace(QFile::decodeName(QByteArray::fromStdString(pfad)), Ablage::Modus::Ersetzen);
    } catch (const VorlanFehler& fehler) {
        schreibfehler(pfad, fehler.text().toStdString());
    }
    const int farben = bild.grau ? 1 : 3;
    // Samples per pixel in the file: 1 or 3 colour channels plus optional alpha, e.g. grey with
    // alpha gives 2, RGB without alpha 3.
    const int proben = farben + (bild.alpha ? 1 : 0);
    Kodek::TiffAufbau aufbau;
    aufbau.breite = bild.breite;
    aufbau.hoehe = bild.hoehe;
    aufbau.proben = proben;
    aufbau.sechzehn = bild.sechzehn;
    aufbau.grau = bild.grau;
    aufbau.alpha = bild.alpha;
    aufbau.kompression = TiffKompression::Lzw;
    aufbau.praediktor = true;
    aufbau.probenformat = true;
    aufbau.icc = &bild.icc;
    try {
        // The encoder writes to the Ablage work file, never to `pfad` itself.
        Kodek::TiffKodierer kodierer(QFile::encodeName(ablage->arbeitsDatei()).toStdString(), aufbau);
        // Generic over the sample type so one loop serves 8 and 16 bits; the argument only carries
        // the type.
        auto schreibe = [&](auto muster) {
            using T = decltype(muster);
            std::vector<T> zeile(static_cast<size_t>(bild.breite) * proben);
            for (int y = 0; y < bild.hoehe; ++y) {
                const T* q =
                    reinterpret_cast<const T*>(bild.speicher.daten()) + static_cast<size_t>(y) * bild.zeilenProben();
                T* z = zeile.data();
                // The source holds four samples per pixel (q += 4) while the file row holds
                // `proben`; alpha comes from the fourth source sample.
                for (int x = 0; x < bild.breite; ++x, q += 4, z += proben) {
                    for (int c = 0; c < farben; ++c)
                        z[c] = q[c];
                    if (bild.alpha)
                        z[farben] = q[3];
                }
                kodierer.schreibe(zeile.data());
            }
        };
        if (bild.sechzehn)
            schreibe(uint16_t{});
        else
            schreibe(uint8_t{});
        // Completed inside the try so a failure finishing the file still names `pfad`; the encoder
        // is gone before legeAb runs.
        kodierer.beende();
    } catch (const Kodek::Grund& grund) {
        schreibfehler(pfad, grund.text);
    }
    // An empty string means the copy was put in place; anything else is the reason it was not.
    const QString grund = ablage->legeAb();
    if (!grund.isEmpty())
        schreibfehler(pfad, grund.toStdString());
}
