#pragma once
// Photos decoded for the remapper, the preview and the circle search: pixels as RGBX/RGBA rows of 8 or 16 bits,
// in large buffers, decoded whole or reduced, fast or careful, and readable while the decoder is still at work.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A large pixel buffer: 2 MiB aligned with transparent huge pages requested, because first touching
// every 4 KiB page on these machines costs more than decoding the photo. Nachlauf bytes past the end stay
// readable, for vector loads that take a few pixels more than they use. Freed buffers are kept for the next
// photos (at most four, 512 MB in all), marked so that the system may take them back at any time.
class GrossPuffer {
public:
    static constexpr size_t Nachlauf = 64;
    GrossPuffer() = default;
    explicit GrossPuffer(size_t bytes);
    ~GrossPuffer();
    GrossPuffer(GrossPuffer&& o) noexcept : m_daten(o.m_daten), m_groesse(o.m_groesse), m_kapazitaet(o.m_kapazitaet)
    {
        o.m_daten = nullptr;
        o.m_groesse = 0;
        o.m_kapazitaet = 0;
    }
    GrossPuffer& operator=(GrossPuffer&& o) noexcept;
    GrossPuffer(const GrossPuffer&) = delete;
    GrossPuffer& operator=(const GrossPuffer&) = delete;
    unsigned char* daten() const { return m_daten; }
    size_t groesse() const { return m_groesse; }

private:
    unsigned char* m_daten = nullptr;
    size_t m_groesse = 0;
    size_t m_kapazitaet = 0; // as allocated: whole 2 MiB pages
};

// A decoded photo in its stored pixel order (its orientation stays a tag): four samples per pixel
// (R, G, B, and the photo's alpha or 0), rows back to back.
struct Quellbild {
    int breite = 0;
    int hoehe = 0;
    bool sechzehn = false;
    bool grau = false;  // a grey photo (held as RGB; written grey again)
    bool alpha = false; // the fourth sample is the photo's own alpha (its mask); else it is unused and 0
    // The colour samples are premultiplied by alpha: an associated alpha as stored, and every alpha that
    // libtiff's RGBA interface hands over. The remapper samples them as they are; a QImage needs to know.
    bool vormultipliert = false;
    GrossPuffer speicher;
    std::vector<unsigned char> icc;

    size_t zeilenProben() const { return static_cast<size_t>(breite) * 4; }
    const uint8_t* zeile8(int y) const { return speicher.daten() + static_cast<size_t>(y) * zeilenProben(); }
    const uint16_t* zeile16(int y) const
    {
        return reinterpret_cast<const uint16_t*>(speicher.daten()) + static_cast<size_t>(y) * zeilenProben();
    }
};

// Whether a pixel with this alpha belongs to the photo, as nona reads a photo's mask: an 8-bit alpha above 0,
// a 16-bit one from 257 up (above 0 once scaled to 8 bits).
inline bool Deckt(uint8_t a) { return a != 0; }
inline bool Deckt(uint16_t a) { return a >= 257; }

// Reads a JPEG or TIFF (told apart by content) in its stored pixel order, at its depth (8 or 16 bits; TIFFs
// in layouts read only through libtiff's RGBA interface, such as palette, bilevel or CMYK, give 8) with its
// alpha and ICC profile. nenner 1, 2, 4, 8 reduces the photo: JPEG by scaled decoding (size
// ceil(W / nenner)), TIFF by averaging nenner x nenner blocks. Photos above MaxBildPixel are refused
// (VorlanAblehnung) before their pixels are decoded. Throws VorlanFehler naming the file.
Quellbild LiesQuellbild(const std::string& pfad, int nenner = 1);

// The reduction for LiesQuellbild that keeps at least `langeSeite` pixels on the long side: the largest of 8, 4, 2,
// else 1.
int NennerFuer(int breite, int hoehe, int langeSeite);

// How far a photo being decoded has come, so rows can be rendered from its top while its bottom is decoded.
class ZeilenStand {
public:
    void melde(int zeilen);             // decoder: rows [0, zeilen) are complete
    void beende();                      // decoder: no more rows will come
    // Blocks until `zeilen` rows are complete; false when the decoder ended short of them.
    bool warte(int zeilen) const;
    void halteAn() { m_anhalten = true; } // asks the decoder to stop at its next rows
    bool angehalten() const { return m_anhalten; }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_signal;
    int m_zeilen = 0;
    bool m_ende = false;
    std::atomic<bool> m_anhalten{false};
};

// As above, into `bild` in place: kopf() runs once its size is known and its pixel buffer exists (the rows
// still to come), stand hears of every finished batch of rows (and may stop the decoding).
// `sorgfaeltig`: a JPEG's every entropy code is checked, so that damage anywhere in its data is refused as the
// batch's check of the data refuses it (libjpeg-turbo's fast path takes an invalid code for a zero); about a
// tenth slower to decode.
void LiesQuellbild(const std::string& pfad, Quellbild& bild, int nenner, const std::function<void()>& kopf,
                   ZeilenStand* stand, bool sorgfaeltig);
