#pragma once
// One preview, computed away from the window's thread: the caller hands over plain values, the worker hands
// back the picture (Vorschaudienst runs the jobs one at a time and carries what they learn to the next). With
// the built-in remapper the photo is decoded once at the preview's scale and kept; every further preview of it
// re-renders from memory. With nona a reduced work copy is remapped through files, as a batch would.
#include "app/Arbeitsumgebung.h"
#include "app/Profil.h"
#include "app/ProzessLaeufer.h"
#include "geometry/Orientierung.h"
#include "remap/Vorschau.h"
#include "preview/Vorschaubilder.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <future>
#include <memory>
#include <optional>

// Where a circular fisheye's circle came from: placed by the photographer for the photo's size, found on the
// photo, or neither (the lens then goes by focal length and sensor).
enum class Kreisherkunft { Keine, Vorgegeben, Gefunden };

struct Vorschauquelle {
    QString foto; // the photo it was decoded from
    std::shared_ptr<const Remap::Vorschauquelle> bild;
    // The same photo decoded whole, for the 100 % view; made on its first use.
    std::shared_ptr<const Remap::Vorschauquelle> voll;
    // The batch's check of the photo's data, still running beside its first picture: every later picture of
    // the photo waits for it, and a damaged photo is refused there with its reason.
    std::shared_future<void> pruefung;
};

// What the previews learn of a photo and keep for the next one: its orientation, its decoding, the crop factor
// its Exif gives. A job gets it from Vorschaudienst, its result hands it back (grown where the job learned more).
struct Fotokenntnis {
    QString orientierungFuer; // the key (OrientierungsSchluessel) `orientierung` was read for
    Orientierung orientierung;
    Vorschauquelle quelle;
    // The crop factor the photo's Exif gives, for a sensor "aus dem Foto" (cropfaktorFuer: the photo it belongs to).
    QString cropfaktorFuer;
    double cropfaktor = 0;
};

struct Vorschauauftrag : Fotokenntnis {
    QString foto;
    Arbeitswerte werte;
    Arbeitsumgebung umgebung;
    ProzessLaeufer* laeufer = nullptr; // used from the worker
    std::optional<double> scheitelAnteil;
    // The view's size as shown: the whole output is rendered to fit it, as it will be turned for showing.
    QSize ansicht{Vorschaubilder::Kante, Vorschaubilder::Kante};
    // The 100 % view: this region of the output as shown, in its own pixels, rendered at full size from the
    // photo decoded whole, as the batch renders it. Nothing: the whole output, fitted into the view.
    std::optional<QRect> ausschnitt;
    // A slider is being dragged or stepped by a key: the whole output with bilinear sampling, so that the
    // picture keeps up; the release, or the rest after the keys, brings it with the profile's interpolator
    // again. (The 100 % view always uses the batch's.)
    bool schnell = false;
    // A circular fisheye's circle on the photo (its stored pixels), and the photo's size it belongs to. Left
    // empty, the worker takes the profile's circle for the photo's size, else the one found on the photo: an
    // earlier search of this photo (kreisGesuchtFuer == foto), else a search of its own.
    std::optional<Bildkreis> bildkreis;
    QSize fotoGroesse;
    QString kreisGesuchtFuer;
    std::optional<Bildkreis> gefundenerKreis;
};

struct Vorschauergebnis : Fotokenntnis {
    // The remapped photo as the remap stores it (not turned yet); for a 100 % view the region `ausschnitt`,
    // already turned as shown.
    QImage bild;
    std::optional<QRect> ausschnitt; // the region of the output as shown that `bild` holds at 100 %
    QSize ausgabe;                   // the output the batch writes for this photo, as stored
    Orientierung anzeige;            // the turn that shows the stored output upright (built-in remapper)
    // The first picture of a photo comes from a quick coarse decoding, before the check of its data is done:
    // the next preview of the photo waits for the check, and decodes finer where the view is large enough.
    bool verfeinern = false;
    bool schnell = false; // rendered bilinear for a slider (the job's `schnell`)
    QSize eingabe;       // the size the remap was computed for (turn rule: landscape or portrait)
    bool defekt = false; // the photo cannot be read: the window tells the user
    QSize fotoGroesse;   // the photo's stored pixels, when the preview got that far
    // A circular fisheye's circle the preview used, and where it came from.
    std::optional<Bildkreis> bildkreis;
    Kreisherkunft kreisHerkunft = Kreisherkunft::Keine;
    // The search of this photo's circle, done for this preview (kreisGesuchtFuer empty: none was done).
    QString kreisGesuchtFuer;
    std::optional<Bildkreis> gefundenerKreis;
    QString fehler;      // why there is no picture
};

// The key under which a photo's orientation is kept: the photo and the ExifTool that read it.
QString OrientierungsSchluessel(const QString& foto, const Profil& profil);

// Runs on a worker thread; never throws (an error comes back in `fehler`).
Vorschauergebnis ErstelleVorschau(const Vorschauauftrag& auftrag);

// The photo uncorrected, at the preview's size, for the right mouse button (not turned).
QImage UnkorrigiertesBild(const Vorschauauftrag& auftrag);
