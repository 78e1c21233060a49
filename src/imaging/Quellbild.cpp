/*
 * Decodes JPEG and TIFF photos into a Quellbild's RGBX/RGBA rows and manages the large buffers
 * that hold them. LiesQuellbild reads the first bytes to pick the decoder: a JPEG is read whole
 * into a GrossPuffer and handed to Kodek::DekodiereJpeg, a TIFF is opened by path in
 * Kodek::DekodiereTiff. Both decoders call back with the header once the size is known; the
 * callback fills the Quellbild's fields and allocates its buffer before any row arrives, then runs
 * kopf. GrossPuffer takes and returns memory through one process-wide Vorrat, and ZeilenStand
 * passes row progress from the decoder to readers under a mutex and condition variable.
 */
#include "imaging/Quellbild.h"

#include "app/Fehler.h"
#include "imaging/Kodek.h"

#include <sys/mman.h>

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Every read failure leaves through here, so the message always names the file; the function never
// returns.
[[noreturn]] void lesefehler(const std::string& pfad, const std::string& grund)
{
    throw VorlanFehler(QStringLiteral("Das Foto „%1“ lässt sich nicht lesen: %2")
                           .arg(QString::fromStdString(pfad), QString::fromStdString(grund)));
}

// Freed buffers are kept for the next photo: fresh memory is zeroed by the system page by page, which here
// costs about a tenth of a whole remap. What is kept is marked free to take (MADV_FREE), so the system can
// have it back whenever it needs the memory.
class Vorrat {
public:
    // Blocks still kept when the static pool is destroyed at program end are released here.
    ~Vorrat()
    {
        for (const Block& b : m_bloecke)
            std::free(b.daten);
    }
    // A kept block of at least `groesse` bytes and not much more, or nullptr.
    unsigned char* nimm(size_t groesse, size_t& kapazitaet)
    {
        std::lock_guard<std::mutex> sperre(m_mutex);
        // Best fit between groesse and twice it: asked for 24 MiB with 20, 30, 40 and 50 MiB kept,
        // 20 is too small, 50 exceeds 48, and 30 wins over 40.
        auto bester = m_bloecke.end();
        for (auto b = m_bloecke.begin(); b != m_bloecke.end(); ++b)
            if (b->groesse >= groesse && b->groesse <= 2 * groesse && (bester == m_bloecke.end() || b->groesse < bester->groesse))
                bester = b;
        if (bester == m_bloecke.end())
            return nullptr;
        unsigned char* daten = bester->daten;
        // The caller learns the block's real size, so it later gives back exactly what it took.
        kapazitaet = bester->groesse;
        m_summe -= bester->groesse;
        m_bloecke.erase(bester);
        return daten;
    }
    // Buffers under 4 MiB are freed at once; larger ones are marked MADV_FREE before the lock is
    // taken, then kept.
    void gib(unsigned char* daten, size_t groesse)
    {
        if (groesse < (size_t(4) << 20)) {
            std::free(daten);
            return;
        }
        // After MADV_FREE the kernel may reclaim the pages, so a reused block's old contents may
        // read back as zeros and are not to be relied on.
        madvise(daten, groesse, MADV_FREE);
        std::lock_guard<std::mutex> sperre(m_mutex);
        m_bloecke.push_back({daten, groesse});
        m_summe += groesse;
        // Drops the oldest blocks until at most four remain and they total at most 512 MiB: a
        // fifth 120 MiB block makes five (600 MiB), and dropping the oldest leaves four (480 MiB).
        while (m_bloecke.size() > 4 || m_summe > (size_t(512) << 20)) {
            std::free(m_bloecke.front().daten);
            m_summe -= m_bloecke.front().groesse;
            m_bloecke.erase(m_bloecke.begin());
        }
    }

private:
    struct Block {
        unsigned char* daten;
        size_t groesse;
    };
    std::mutex m_mutex;
    std::vector<Block> m_bloecke; // oldest first
    size_t m_summe = 0;
};
// Created on first use (function-local statics are initialised once, thread-safely) and shared by
// every GrossPuffer.
Vorrat& vorrat()
{
    static Vorrat v;
    return v;
}
} // namespace

GrossPuffer::GrossPuffer(size_t bytes)
{
    constexpr size_t Seite = size_t(2) << 20;
    // An empty buffer holds no memory: daten() stays nullptr and the destructor gives nothing
    // back.
    if (bytes == 0)
        return;
    // aligned_alloc needs a size that is a multiple of the alignment, so bytes plus Nachlauf are
    // rounded up to whole 2 MiB pages: 5,000,000 bytes become 6,291,456 (three pages).
    const size_t gross = (bytes + Nachlauf + Seite - 1) / Seite * Seite;
    // Because the pool is asked with the rounded size, a reused block also covers Nachlauf.
    m_daten = vorrat().nimm(gross, m_kapazitaet);
    if (!m_daten) {
        m_daten = static_cast<unsigned char*>(std::aligned_alloc(Seite, gross));
        if (!m_daten)
            throw VorlanFehler(QStringLiteral("Für das Bild reicht der Speicher nicht (%1 MB).").arg(gross >> 20));
        // Only a request; its result is not checked and the buffer works without huge pages.
        madvise(m_daten, gross, MADV_HUGEPAGE);
        m_kapazitaet = gross;
    }
    // m_groesse is what the caller asked for; m_kapazitaet, possibly larger for a reused block, is
    // what goes back to the pool.
    m_groesse = bytes;
}

GrossPuffer::~GrossPuffer()
{
    if (m_daten)
        vorrat().gib(m_daten, m_kapazitaet);
}

GrossPuffer& GrossPuffer::operator=(GrossPuffer&& o) noexcept
{
    // Without the self-check the buffer would go back to the pool and then still be held.
    if (this != &o) {
        if (m_daten)
            vorrat().gib(m_daten, m_kapazitaet);
        m_daten = o.m_daten;
        m_groesse = o.m_groesse;
        m_kapazitaet = o.m_kapazitaet;
        o.m_daten = nullptr;
        o.m_groesse = 0;
        o.m_kapazitaet = 0;
    }
    return *this;
}

// The value is stored as given; waiters are woken after the lock is released so they need not
// block on it at once.
void ZeilenStand::melde(int zeilen)
{
    {
        std::lock_guard<std::mutex> sperre(m_mutex);
        m_zeilen = zeilen;
    }
    m_signal.notify_all();
}

// Lets every waiter past its predicate even when its rows never came.
void ZeilenStand::beende()
{
    {
        std::lock_guard<std::mutex> sperre(m_mutex);
        m_ende = true;
    }
    m_signal.notify_all();
}

bool ZeilenStand::warte(int zeilen) const
{
    std::unique_lock<std::mutex> sperre(m_mutex);
    // The predicate form survives spurious wakeups and a notify sent before the wait: waiting for
    // 128 rows, a report of 64 keeps sleeping; beende after 100 wakes it.
    m_signal.wait(sperre, [&] { return m_zeilen >= zeilen || m_ende; });
    // Tests the rows, not m_ende, so a waiter whose rows did arrive before beende still gets true.
    return m_zeilen >= zeilen;
}

namespace {

// JPEG pixels are always 8 bits, four samples each: the header callback sizes the buffer as breite
// * hoehe * 4 and gives the decoder its base and stride, e.g. 6000 x 4000 gives 96,000,000 bytes,
// 24,000 per row.
void liesJpeg(const std::string& pfad, const GrossPuffer& inhalt, int nenner, Quellbild& bild,
              const std::function<void()>& kopf, ZeilenStand* stand, bool sorgfaeltig)
{
    Kodek::JpegWahl wahl;
    wahl.nenner = nenner;
    wahl.sorgfaeltig = sorgfaeltig;
    // Asks the decoder for the embedded ICC profile, which reaches bild.icc through k.icc.
    wahl.icc = true;
    const Kodek::JpegErgebnis ergebnis = Kodek::DekodiereJpeg(
        pfad, inhalt.daten(), inhalt.groesse(), wahl,
        [&](const Kodek::JpegKopf& k) {
            bild.grau = k.grau;
            bild.alpha = false;
            bild.vormultipliert = false;
            bild.sechzehn = false;
            bild.breite = k.breite;
            bild.hoehe = k.hoehe;
            bild.icc = k.icc;
            // The move assignment returns any earlier buffer of bild to the pool.
            bild.speicher = GrossPuffer(static_cast<size_t>(bild.breite) * bild.hoehe * 4);
            // kopf runs once the buffer exists and before the first row, so it may start readers
            // that wait on stand.
            if (kopf)
                kopf();
            return std::make_pair(bild.speicher.daten(), static_cast<size_t>(bild.breite) * 4);
        },
        stand);
    if (ergebnis.ausgang != Kodek::JpegAusgang::Gut)
        lesefehler(pfad, Kodek::JpegGrund(ergebnis));
}

// vierteVoll is false, so an unused fourth sample stays 0, and a 16-bit TIFF gets twice the bytes
// per sample.
void liesTiff(const std::string& pfad, int nenner, Quellbild& bild, const std::function<void()>& kopf,
              ZeilenStand* stand)
{
    try {
        Kodek::DekodiereTiff(pfad, nenner, false,
                             [&](const Kodek::TiffKopf& k) {
                                 bild.sechzehn = k.sechzehn;
                                 bild.grau = k.grau;
                                 bild.alpha = k.alpha;
                                 bild.vormultipliert = k.vormultipliert;
                                 bild.breite = k.breite;
                                 bild.hoehe = k.hoehe;
                                 bild.icc = k.icc;
                                 bild.speicher = GrossPuffer(static_cast<size_t>(bild.breite) * bild.hoehe * 4
                                                             * (bild.sechzehn ? 2 : 1));
                                 if (kopf)
                                     kopf();
                                 return bild.speicher.daten();
                             },
                             stand);
    } catch (const Kodek::Grund& grund) {
        // Decoder reasons, including "abgebrochen" after stand asked to stop, become VorlanFehler
        // naming the file.
        lesefehler(pfad, grund.text);
    }
}

} // namespace

void LiesQuellbild(const std::string& pfad, Quellbild& bild, int nenner, const std::function<void()>& kopf,
                   ZeilenStand* stand, bool sorgfaeltig)
{
    // Only these reductions are accepted, matching the JPEG decoder's scaled sizes and the TIFF
    // block averaging.
    if (nenner != 1 && nenner != 2 && nenner != 4 && nenner != 8)
        lesefehler(pfad, "ungültiger Verkleinerungsfaktor");
    // Zeroed so a file shorter than four bytes compares against zeros, never against stack
    // garbage.
    unsigned char kennung[4] = {};
    size_t gelesen = 0;
    {
        // Only the signature is read here; the file is closed before decoding, then read again
        // whole for a JPEG or opened by path for a TIFF.
        std::FILE* f = std::fopen(pfad.c_str(), "rb");
        if (!f)
            lesefehler(pfad, std::strerror(errno));
        gelesen = std::fread(kennung, 1, sizeof kennung, f);
        std::fclose(f);
    }
    // A JPEG begins with the SOI marker FF D8, so two bytes suffice.
    if (gelesen >= 2 && kennung[0] == 0xFF && kennung[1] == 0xD8) {
        GrossPuffer inhalt;
        try {
            inhalt = Kodek::DateiInhalt(pfad);
        } catch (const Kodek::Grund& grund) {
            lesefehler(pfad, grund.text);
        }
        liesJpeg(pfad, inhalt, nenner, bild, kopf, stand, sorgfaeltig);
        return;
    }
    // The TIFF byte-order mark II or MM; four bytes must have been read although only two are
    // compared.
    if (gelesen == 4 && ((kennung[0] == 'I' && kennung[1] == 'I') || (kennung[0] == 'M' && kennung[1] == 'M'))) {
        liesTiff(pfad, nenner, bild, kopf, stand);
        return;
    }
    lesefehler(pfad, "weder JPEG noch TIFF");
}

int NennerFuer(int breite, int hoehe, int langeSeite)
{
    int n = 8;
    // Halves from 8 while the reduced long side would fall short: 6000 x 4000 for 1000 gives
    // 6000/8 = 750, too short, then 6000/4 = 1500, so 4; a photo shorter than langeSeite gets 1.
    while (n > 1 && std::max(breite, hoehe) / n < langeSeite)
        n /= 2;
    return n;
}

Quellbild LiesQuellbild(const std::string& pfad, int nenner)
{
    Quellbild bild;
    // No header callback, no progress and the fast JPEG path.
    LiesQuellbild(pfad, bild, nenner, {}, nullptr, false);
    return bild;
}
