#pragma once
// Cameras and lenses in lensfun's database, answered as plain values (lensfun stays inside the .cpp). The
// database is loaded once; afterwards any thread may ask. Without a database every lookup answers nothing and
// meldung() says why.
#include "geometry/Linse.h"
#include "imaging/FotoExif.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// A camera as lensfun spells it (for display), with its mount and crop factor.
struct Kamerawerte {
    QString hersteller; // "Nikon"
    QString modell;     // "D90"
    QString bajonett;   // lensfun's mount name, "Nikon F AF"; fixed-lens cameras have their own
    double cropfaktor = 0;

    // "Nikon D90"; a model that already names its maker stands alone.
    QString anzeigename() const;
    bool operator==(const Kamerawerte&) const = default;
};

// lensfun's lens types, with lensfun's values (lfLensType in lensfun 0.3).
enum class Objektivbauart {
    Unbekannt = 0,
    Rektilinear = 1,
    FisheyeAequidistant = 2, // LF_FISHEYE
    Panoramisch = 3,
    Equirektangular = 4,
    FisheyeOrthografisch = 5,
    FisheyeStereografisch = 6,
    FisheyeAequisolid = 7,
    FisheyeThoby = 8,
};

// The lens model's projection of a type; nothing for the types no lens has (panoramic, equirectangular, unknown).
std::optional<Linsenart> LinsenartVon(Objektivbauart bauart);
bool IstFisheye(Objektivbauart bauart);

// A lens as lensfun knows it.
struct Objektivwerte {
    QString hersteller;
    QString modell;     // lensfun's (English) name, "Nikkor AF 10.5mm f/2.8G DX ED Fisheye"
    Objektivbauart bauart = Objektivbauart::Unbekannt;
    double minBrennweite = 0; // mm
    double maxBrennweite = 0;
    // The crop factor of the camera lensfun's measurements were taken with; it says nothing about the lens's
    // image circle.
    double cropfaktor = 0;

    bool fisheye() const { return IstFisheye(bauart); }
    bool operator==(const Objektivwerte&) const = default;
};

// The database's answers for one photo.
struct Datenbankantwort {
    std::optional<Kamerawerte> kamera;
    std::optional<Objektivwerte> objektiv;
};

class Linsendatenbank {
public:
    // The system's database as lensfun finds it (/usr/share/lensfun and the user's updates).
    Linsendatenbank();
    // The XML files of one folder (a database in a place of its own).
    explicit Linsendatenbank(const QString& ordner);
    ~Linsendatenbank();
    Linsendatenbank(const Linsendatenbank&) = delete;
    Linsendatenbank& operator=(const Linsendatenbank&) = delete;

    // The system's database, loaded on first use. lensfun switches the process's LC_NUMERIC to "C" while it
    // loads: ask for it first before threads that format numbers with the C library start.
    static const Linsendatenbank& system();

    bool geladen() const { return m_db != nullptr; }
    // Why nothing is answered (German); empty when the database is loaded.
    const QString& meldung() const { return m_meldung; }

    // The camera by its Exif Make and Model (lensfun compares them without regard to case and repeated blanks).
    std::optional<Kamerawerte> kamera(const QString& hersteller, const QString& modell) const;
    // The lens by a name as the Exif gives it (LensModel or LensID), within the camera's mount and no larger a
    // sensor than lensfun's measurements were taken on, when the camera is known. All words of the name must
    // be in lensfun's name: a name that only gives the focal length and aperture ("100.0 mm f/2.8") finds nothing.
    std::optional<Objektivwerte> objektiv(const QString& name, const std::optional<Kamerawerte>& kamera = {}) const;
    // Camera and lens of a photo; its lens names are tried best first.
    Datenbankantwort nachschlagen(const FotoExif& exif) const;

private:
    struct Db;
    void lade(const QString& ordner);

    std::unique_ptr<Db> m_db;
    QString m_meldung;
    // lensfun's searches write each candidate's score into the shared database entries and compile their name
    // patterns on first use: one lookup at a time.
    mutable std::mutex m_sperre;
};
