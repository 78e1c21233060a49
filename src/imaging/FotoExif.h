#pragma once
// The Exif values that describe a photo's camera and lens, read through ExifTool: one ExifTool (ExifSitzung) for a
// whole list of photos, a few hundred of them per command. A pure argument builder, a pure parser of ExifTool's
// JSON, and the reads on top.
#include "app/ProzessLaeufer.h"

class ExifSitzung;

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Every field is optional: a photo without Exif gives the empty value (FotoExif{}), also when ExifTool knows its
// pixel size. Numbers are ExifTool's numeric values; a value that is no number (a malformed tag) is left out.
struct FotoExif {
    QString hersteller;     // Make
    QString modell;         // Model
    QString objektivModell; // LensModel, as newer bodies write it
    QString objektivId;     // LensID: ExifTool's name of the lens, decoded also from maker notes (Nikon LensData)
    QString objektiv;       // Lens (maker notes or XMP; for some makes only the focal range)
    std::optional<double> brennweite;   // FocalLength, mm
    std::optional<double> brennweite35; // FocalLengthIn35mmFormat, mm
    std::optional<double> fokusebeneX;  // FocalPlaneXResolution, pixels per unit
    std::optional<double> fokusebeneY;  // FocalPlaneYResolution
    std::optional<int> fokusebeneEinheit; // FocalPlaneResolutionUnit: 2 inch, 3 cm, 4 mm
    std::optional<int> exifBreite;      // ExifImageWidth: the frame as the camera wrote it
    std::optional<int> exifHoehe;       // ExifImageHeight
    std::optional<int> bildBreite;      // ImageWidth: the pixels the file holds now
    std::optional<int> bildHoehe;       // ImageHeight
    std::optional<int> orientierung;    // Orientation 1..8

    bool leer() const { return *this == FotoExif{}; }
    // The names the lens goes by, best first (LensModel, LensID, Lens), each once.
    QStringList objektivNamen() const;
    bool operator==(const FotoExif&) const = default;
};

// What ExifTool said about one photo: its values, or an empty entry and the German reason, naming the photo.
struct FotoExifAntwort {
    QString foto;
    FotoExif exif;
    QString meldung; // empty when the photo was read (with or without Exif)
};

// One ExifTool command over all `fotos`: JSON, numbers as numbers ("#") where the printed form would round or
// translate them, names as printed (LensID with -n would be Nikon's hex lens code, not the lens).
QStringList LiesFotoExifArgumente(const QStringList& fotos);
// Parses ExifTool's JSON for `fotos` (the names as they were passed), one answer per photo in their order. A photo
// missing from the output, or one with an ExifTool error, is an empty entry with a message; `fehlerAusgabe` (what
// ExifTool printed on stderr) lends the reason where it names the photo. Throws VorlanFehler when the output is no
// JSON list at all.
QList<FotoExifAntwort> FotoExifAusAntwort(const QByteArray& ausgabe, const QStringList& fotos,
                                     const QByteArray& fehlerAusgabe = QByteArray());

// Reads all photos with one ExifTool start (an ExifSitzung of its own, cancelled with `laeufer`), in commands of a
// few hundred photos each: no limit on the number of photos, and each command has a time limit that grows with
// the size of its photos. A photo that is missing, is no regular file (a folder would make ExifTool read
// everything in it, a pipe would block it) or cannot be read is an empty entry with its message; the others are
// read all the same. Throws VorlanFehler, naming the photos, when ExifTool cannot be started, crashes, hangs, is
// cancelled or leaves no usable output. With no ExifTool set ("<keiner>") nothing is read: empty entries without a
// message; with none found (see FindeExifTool), each photo's entry says so.
QList<FotoExifAntwort> LiesFotoExif(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QStringList& fotos);
// The same through a session kept by the caller (a batch's); `laeufer` only hears of each command (vorBefehl).
QList<FotoExifAntwort> LiesFotoExif(ExifSitzung& sitzung, ProzessLaeufer& laeufer, const QStringList& fotos);
// One photo; its message (missing, unreadable) is thrown as VorlanFehler. A name of its own: as an overload,
// "{foto}" would pick it instead of the list.
FotoExif LiesFotoExifEinzeln(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QString& foto);
FotoExif LiesFotoExifEinzeln(ExifSitzung& sitzung, ProzessLaeufer& laeufer, const QString& foto);
