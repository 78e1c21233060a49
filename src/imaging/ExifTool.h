#pragma once
// Metadata operations through ExifTool: pure argument builders and output parser, and the three runs.
#include "app/Pfade.h"
#include "app/ProzessLaeufer.h"
#include "imaging/BildSonde.h"
#include "imaging/ExifSitzung.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A path that ExifTool could read as an option ("-x.jpg") is passed as "./-x.jpg".
QString ExifToolPfadArgument(const QString& pfad);
QStringList LiesOrientierungArgumente(const QString& foto);
QStringList SchreibeOrientierungArgumente(const QString& ausgabe, int wert);
// Copies every tag into its own group (no moving to ExifTool's preferred groups), the Interop tags and the
// ICC profile, without the thumbnail and its directory. Tags that describe the pixels (sizes, bit depth,
// compression, colour layout, page number) get the values of `ziel`, the output as written, wherever the
// photo has them; tags the photo lacks are not added. `quelle` must not contain "%" (ExifTool reads it as
// a name pattern there).
QStringList KopiereMetadatenArgumente(const QString& quelle, const QString& ausgabe, const BildAufbau& ziel,
                                      qint64 bildBytes = 0);
// What ExifTool printed on standard error, as a message quotes it: each line trimmed, its "Warning: [minor] …"
// lines left out when anything else is there (they come before the real error and say nothing about it), and
// every work path of `namen` replaced by the user's name for it (see MitNutzerpfaden).
QString ExifToolMeldungAusText(const QByteArray& fehlerAusgabe, const Pfadnamen& namen = {});
// "Orientation : 6" -> 6; no output -> 1. A warning printed before the tag line is passed over.
// Throws VorlanFehler (naming `foto`) when no digit can be found.
int OrientierungAusAntwort(const QByteArray& ausgabe, const QString& foto = QString());

// The functions below take the profile's ExifTool (see FindeExifTool): nothing turns them off (a profile that
// names none).
// 0 when there is none or the path names no existing file; throws when it exists but cannot be started.
int ReadOrientation(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QString& foto);
// The photo's orientation as the batch and the preview take it: from its own headers (no process start), by
// ExifTool only where they cannot be read (see LiesOrientierungSelbst). Nothing when neither can tell (no
// ExifTool); throws as ReadOrientation.
std::optional<Orientierung> LiesOrientierung(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer,
                                             const QString& foto);
// Nothing without ExifTool. Throws VorlanFehler when ExifTool cannot start, ends with a non-zero status or leaves
// no output; removes "<ausgabe>_original" only after success (on failure it may be the only intact copy).
void WriteOrientation(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QString& ausgabe, int wert);
// Also throws when the photo has Exif data and the output has none afterwards. A photo whose name contains
// "%" is read through a link with a plain name in a private folder (see PrivaterOrdner) inside
// `arbeitsOrdner`, the run's work folder, or, without one, inside the temp folder; a run that is killed
// meanwhile leaves it to the next run to remove.
void CopyMetadata(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QString& eingabe, const QString& ausgabe,
                  const QString& arbeitsOrdner = QString());

// The arguments of the one command that gives a finished output its metadata: the copy as
// KopiereMetadatenArgumente builds it and, where `orientierung` is given, the output's orientation tag (after
// the copy, so it wins over the copied one). A directory ExifTool creates gets default values for the tags
// it counts as mandatory (ColorSpace "Uncalibrated", ResolutionUnit "None", …); they are cleared before the
// copy, so only the photo's own reach the output. The two it never copies, YCbCrPositioning and
// ComponentsConfiguration, are set to the output's own layout where the photo has them.
QStringList UebertrageMetadatenArgumente(const QString& quelle, const QString& ausgabe, const BildAufbau& ziel,
                                         qint64 bildBytes, std::optional<Orientierung> orientierung);

// Copies the metadata of `eingabe` into the finished `ausgabe` and writes its orientation tag (when given), in
// one ExifTool command through the session; names that cannot travel as lines go through a plain-named link
// (the photo) or a run of its own through `laeufer` (the output). For a session without ExifTool nothing is
// done, and the reason is returned (see FindeExifTool); otherwise the result is empty. Throws VorlanFehler naming
// the photo when ExifTool fails, dies or hangs, when the photo has Exif data and the output has none afterwards,
// and when the image data of the output are not the ones it had before ExifTool started (ExifTool only rewrites
// the headers; compared whatever ExifTool leaves behind, see Bilddatenabdruck). Removes "<ausgabe>_original"
// only after all of that held. Messages name `ausgabeName` (the name the user knows the output by), never the
// work file `ausgabe` or a link.
QString UebertrageMetadaten(ExifSitzung& sitzung, ProzessLaeufer& laeufer, const QString& eingabe, const QString& ausgabe,
                            std::optional<Orientierung> orientierung, const QString& arbeitsOrdner = QString(),
                            const QString& ausgabeName = QString());

// Whether the ExifTool the profile sets (see FindeExifTool) is there and works: it can be started and answers a
// command ("-ver") within the time limit. Throws VorlanFehler otherwise, with the reason (German, ending with a
// full stop, to follow a colon).
// `abgebrochen`, when given, is asked while it waits: a cancel ends the wait (and ExifTool) at once.
void PruefeExifToolAntwortet(const std::optional<QString>& eingestellt, std::function<bool()> abgebrochen = {});

// LiesOrientierung through the session: its own headers first, ExifTool only where they cannot be read.
std::optional<Orientierung> LiesOrientierung(ExifSitzung& sitzung, ProzessLaeufer& laeufer, const QString& foto);
