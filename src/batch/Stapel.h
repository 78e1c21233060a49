#pragma once
// The batch: every photo of a list through the ordinary path (remap, metadata, orientation tag) or the
// horizon path (picker on the photo as shown, levelling remap, metadata, orientation tag). Windows and
// terminals only show what it reports through StapelMelder and answer its questions.
#include "app/Arbeitsumgebung.h"
#include "app/Pfade.h"
#include "app/Profil.h"
#include "app/ProzessLaeufer.h"
#include "geometry/RemapJob.h"
#include "imaging/ExifSitzung.h"
#include "remap/Remapper.h"

struct Laufbericht;
struct Laufplan;

#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>

// The values one photo was corrected with, as a report names them.
struct Korrekturwerte {
    Objektivtyp objektiv = Objektivtyp::Vollbild;
    Linsenart kreisprojektion = Linsenart::Aequidistant; // circular fisheye only
    double kreisBildwinkel = 180;                          // circular fisheye only, degrees
    double brennweite = 0;                                 // mm; unused where a circle places the lens
    QString sensor;                                        // "APS-C (Nikon)", "Cropfaktor 5,6", "6,17 × 4,55 mm"
    std::optional<Bildkreis> kreis;                        // the circle the lens was placed by
    QString kreisHerkunft;                                 // "gefunden", "vorgegeben", or empty
};

class StapelMelder {
public:
    virtual ~StapelMelder() = default;
    virtual void titel(const QString& text) = 0;
    // Bar position and the percentage shown on it (both 0..100).
    virtual void fortschritt(int balken, int prozent) = 0;
    virtual void meldung(const QString& text) = 0;
    virtual bool frage(const QString& titel, const QString& text) = 0;
    // Start and end of a batch (the percentage label exists in between).
    virtual void beginn() {}
    virtual void ende() {}
    // Photo k of n enters a step ("Entfische Bild", "Kopiere Exif-Daten", …).
    virtual void schritt(int /*k*/, int /*n*/, const QString& /*schritt*/) {}
    // Decoding a photo for the picker takes a while.
    virtual void beschaeftigt() {}
    // The vertex row of the horizon in `bild` (the photo as shown), or nothing when the user gave none.
    virtual std::optional<int> horizontScheitel(const QImage& bild, const QString& foto) = 0;
    // The vertex as a share of the photo's height (0 top, 1 bottom) for every photo, when it is given beforehand
    // (the command line): then no photo is decoded for a picker, and horizontScheitel() is not asked.
    virtual std::optional<double> horizontAnteil() const { return std::nullopt; }
    // One photo is done: its output, or the reason it has none (empty `fehler` means success).
    virtual void fotoFertig(const QString& /*eingabe*/, const QString& /*ausgabe*/, const QString& /*fehler*/) {}
    // The values a photo is about to be corrected with.
    virtual void korrekturwerte(const QString& /*eingabe*/, const Korrekturwerte& /*werte*/) {}
};

// Round half to even of 100 * k / n, in integers.
int Prozent(int k, int n);

namespace StapelTexte {
inline const QString NonaFehlt = QStringLiteral("Fehler: Nona.exe nicht gefunden!");
inline const QString UeberschreibenTitel = QStringLiteral("Originaldatei überschreiben?");
inline const QString UeberschreibenFrage =
    QStringLiteral("Wollen Sie die Originaldateien wirklich mit der entzerrten Version überschreiben?");
inline const QString DefektGewoehnlich = QStringLiteral("Bilddatei Fehlerhaft!");
inline const QString DefektHorizont = QStringLiteral("Bilddatei fehlerhaft!");
inline const QString Querformat = QStringLiteral("Fehler! Bild muss im Querformat vorliegen!");
inline const QString Abgebrochen = QStringLiteral("Verarbeitung vom Nutzer abgebrochen!");
inline const QString Fenstertitel = QStringLiteral("Entfische Bilder");
inline const QString HorizontProjektion = QStringLiteral("Horizont begradigen");
// A photo's note when its result has none of its metadata; the reason follows.
inline const QString MetadatenNichtUebernommen = QStringLiteral("Metadaten nicht übernommen: ");
} // namespace StapelTexte

// "Originaldatei überschreiben" replaces each photo by a result that has only the metadata ExifTool copied into it:
// without an ExifTool that is there and answers (see PruefeExifToolAntwortet), the originals would lose GPS,
// date, camera and orientation for good. Throws VorlanFehler with a German sentence saying so and why, before
// any photo is touched.
// `abgebrochen` as for PruefeExifToolAntwortet.
void PruefeExifToolFuerErsetzen(const std::optional<QString>& exiftool, std::function<bool()> abgebrochen = {});
// The same for a planned run, when any photo of `plan` replaces its original (with its own profile's ExifTool,
// otherwise `profil`'s). The batch runner asks it before its first photo, for the window and vorlan-batch alike.
void PruefeExifToolFuerErsetzen(const Laufplan& plan, const Profil& profil);

// What became of one photo.
enum class FotoAusgang {
    Fertig,      // output written
    Abgelehnt,   // refused with a message naming the photo (no regular file, damaged header or image data,
                 // pixels the remapper cannot take, too many pixels, landscape rule); the batch goes on
    Angehalten   // the picker was closed without a pick; the batch stops
};

class Stapel {
public:
    // Works with its own copy of the values: the settings may change meanwhile without touching the run.
    Stapel(Profil profil, Einstellungen einstellungen, const Arbeitsumgebung& umgebung, ProzessLaeufer& laeufer,
           StapelMelder& melder);

    // The whole batch over the list with the active profile, through the batch runner (Stapellauf) with this
    // object as its one job: each photo once, output names reserved before the first starts. An error in a
    // step ends it: the failed photo's work files and partial output are removed, earlier outputs stay, and a
    // VorlanFehler naming the photo and the step is thrown. `bericht`, when given, holds what the run did
    // (also when it throws).
    void lauf(const QStringList& bildliste, Laufbericht* bericht = nullptr);

    // The cancel button, from any thread: the running program or remap is stopped, the photo in hand gets
    // no output, and no further photo is started.
    void abbrechen();
    bool abbruch() const { return m_abbruch; }

    // One photo into `ausgabe` (for whole runs and for other drivers). k is 1-based, of n.
    // Throws like lauf() when a step fails.
    FotoAusgang verarbeite(const QString& eingabe, const QString& ausgabe, int k, int n);

    bool nonaVorhanden() const;

    // The profile the next photos are corrected with (a photo may bring its own, from its Exif).
    void setzeProfil(const Profil& profil) { m_profil = profil; }
    const Profil& profil() const { return m_profil; }

    // What the last photo given to verarbeite() reported: every message in order, and the reason it has
    // no output (empty when it has one).
    struct Fotonotiz {
        QStringList meldungen;
        QString fehler;
    };
    const Fotonotiz& letztesFoto() const { return m_notiz; }

    // The ExifTool session for the metadata of this Stapel's photos: by default its own, started on the first
    // photo and kept for all the others. A runner may hand in one it keeps for a thread across Stapel objects
    // (used while its program is the profile's ExifTool; it must outlive this Stapel's runs). A cancel stops
    // its command in hand and leaves it cancelled until its owner calls setzeZurueck().
    void setzeExifSitzung(ExifSitzung& sitzung);
    ExifSitzung& exifSitzung();

    // Told the finished, checked file in its private folder just before it is put at its output name (a rename:
    // the file stays the same file), so that what is told survives a kill between the two. Not for a photo
    // that fails before.
    void setzeVorDemAblegen(std::function<void(const QString& arbeitsDatei)> melden) { m_vorDemAblegen = std::move(melden); }

    // Photos side by side in lauf(): the further jobs get Stapel objects of their own with this one's tools
    // (runner, reporter, work folder) and are cancelled with it. The horizon mode keeps one photo at a time:
    // its picker asks for one photo after the other. Then a step no longer moves the bar, only a photo done.
    void setzeAuftraege(int anzahl) { m_auftraege = std::max(1, anzahl); }

private:
    class Nebenauftrag;

    // The photo's size from its header, then the refusals that need no tool (pixels, image data, pages).
    // Nothing when the header is damaged: reported with `defekt` and the photo's path.
    // `vorab`: the image data are checked before anything else (see datenVorabPruefen).
    std::optional<QSize> pruefeFoto(const QString& eingabe, const QString& ausgabe, int k, int n, const QString& defekt,
                                    bool vorab);
    bool datenVorabPruefen(const QString& eingabe) const;
    FotoAusgang gewoehnlicherWeg(const QString& eingabe, const QString& ausgabe, int k, int n);
    FotoAusgang horizontWeg(const QString& eingabe, const QString& ausgabe, int k, int n);
    // A photo's orientation, read when first asked and then kept; nothing inside when no ExifTool could tell.
    class Ausrichtung {
    public:
        explicit Ausrichtung(std::function<std::optional<Orientierung>()> lies) : m_lies(std::move(lies)) {}
        const std::optional<Orientierung>& wert()
        {
            if (!m_gelesen) {
                m_wert = m_lies();
                m_gelesen = true;
            }
            return m_wert;
        }
        bool gelesen() const { return m_gelesen; }

    private:
        std::function<std::optional<Orientierung>()> m_lies;
        std::optional<Orientierung> m_wert;
        bool m_gelesen = false;
    };
    // Both paths from the remap to the placed output. `auftrag` holds what differs (orientation, vertex);
    // `ausrichtung` is the original's, which the job may have asked for on the way.
    FotoAusgang entfischeUndLegeAb(const QString& eingabe, const QString& ausgabe, int w, int h, int k, int n,
                                   int zwanzigstel, RemapAuftrag auftrag, Ausrichtung& ausrichtung);
    QString schrittTitel(int k, int n, const QString& schritt) const;
    // The reporter's meldung and fotoFertig, noted for letztesFoto() on the way.
    void melde(const QString& text);
    void fertig(const QString& eingabe, const QString& ausgabe, const QString& fehler);
    // A circular fisheye's circle on this photo: placed by the photographer for its size, else found on it;
    // nothing (the lens then goes by focal length and sensor, with a note) when it shows none.
    std::optional<Bildkreis> bildkreisFuer(const QString& eingabe, int w, int h, QString& herkunft);
    // A step of photo k begins; `zwanzigstel`: how much of the photo's share of the bar is behind it.
    void schritt(int k, int n, const QString& name, int zwanzigstel);
    // A multi-page TIFF: only its first page is remapped, and the user is told so.
    void meldeSeiten(const QString& eingabe);
    // The orientation tag the output needs where it is not the copied one (the job turned the pixels).
    std::optional<Orientierung> neueAusrichtung(int w, int h, Ausrichtung& ausrichtung);

    Profil m_profil;
    Einstellungen m_einstellungen;
    const Arbeitsumgebung& m_umgebung;
    ProzessLaeufer& m_laeufer;
    StapelMelder& m_melder;
    std::atomic<bool> m_abbruch{false};
    std::mutex m_remapperSperre;
    Remapper* m_remapper = nullptr; // the one running, for abbrechen()
    ExifSitzung m_eigeneSitzung;
    std::atomic<ExifSitzung*> m_sitzung{nullptr}; // the one handed in, if any
    QString m_schritt; // the step in hand, for the error message
    Pfadnamen m_arbeitspfade; // the photo in hand's work paths and the user's names for them, for its messages
    Fotonotiz m_notiz;
    int m_auftraege = 1;
    bool m_balkenJeSchritt = true; // alone in its run: each step moves the bar
    std::mutex m_nebenSperre;
    std::vector<Stapel*> m_neben; // the further jobs' Stapel objects while they run
    std::function<void(const QString&)> m_vorDemAblegen;
};
