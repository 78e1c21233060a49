#include "imaging/FotoExif.h"

#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Pfade.h"
#include "app/PrivaterOrdner.h"
#include "app/Start.h"
#include "imaging/ExifSitzung.h"
#include "imaging/ExifTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// Read as printed: ExifTool's names of makes and lenses.
const QStringList TextTags{QStringLiteral("Make"), QStringLiteral("Model"), QStringLiteral("LensModel"),
                           QStringLiteral("LensID"), QStringLiteral("Lens")};
// Read as numbers ("TAG#"): the printed forms round (FocalLength "10.5 mm") or translate (the unit "inches").
const QStringList ZahlTags{QStringLiteral("FocalLength"), QStringLiteral("FocalLengthIn35mmFormat"),
                           QStringLiteral("FocalPlaneXResolution"), QStringLiteral("FocalPlaneYResolution"),
                           QStringLiteral("FocalPlaneResolutionUnit"), QStringLiteral("ExifImageWidth"),
                           QStringLiteral("ExifImageHeight"), QStringLiteral("ImageWidth"),
                           QStringLiteral("ImageHeight"), QStringLiteral("Orientation")};

QString textVon(const QJsonObject& objekt, const QString& tag)
{
    const QJsonValue wert = objekt.value(tag);
    if (wert.isString())
        return wert.toString().trimmed();
    if (wert.isDouble()) // a model name made of digits comes as a number
        return QString::number(wert.toDouble(), 'g', 15);
    return {};
}

// A finite number, given as a JSON number or as a text that is one whole number; anything else (ExifTool prints
// "100 0" for a width written with two values, "inf" or "undef" for broken rationals) counts as absent.
std::optional<double> zahlVon(const QJsonObject& objekt, const QString& tag)
{
    const QJsonValue wert = objekt.value(tag);
    double zahl = std::numeric_limits<double>::quiet_NaN();
    if (wert.isDouble()) {
        zahl = wert.toDouble();
    } else if (wert.isString()) {
        bool ok = false;
        zahl = wert.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (!std::isfinite(zahl))
        return std::nullopt;
    return zahl;
}

// A positive whole number (pixel sizes, unit, orientation); nothing for anything else.
std::optional<int> ganzzahlVon(const QJsonObject& objekt, const QString& tag)
{
    const std::optional<double> zahl = zahlVon(objekt, tag);
    if (!zahl || *zahl < 1 || *zahl > std::numeric_limits<int>::max() || *zahl != std::floor(*zahl))
        return std::nullopt;
    return static_cast<int>(*zahl);
}

// A positive value; zero and negative lengths or resolutions are what cameras write for "unknown".
std::optional<double> positivVon(const QJsonObject& objekt, const QString& tag)
{
    const std::optional<double> zahl = zahlVon(objekt, tag);
    if (!zahl || !(*zahl > 0))
        return std::nullopt;
    return zahl;
}

FotoExif exifAus(const QJsonObject& objekt)
{
    FotoExif exif;
    exif.hersteller = textVon(objekt, QStringLiteral("Make"));
    exif.modell = textVon(objekt, QStringLiteral("Model"));
    exif.objektivModell = textVon(objekt, QStringLiteral("LensModel"));
    exif.objektivId = textVon(objekt, QStringLiteral("LensID"));
    exif.objektiv = textVon(objekt, QStringLiteral("Lens"));
    exif.brennweite = positivVon(objekt, QStringLiteral("FocalLength"));
    exif.brennweite35 = positivVon(objekt, QStringLiteral("FocalLengthIn35mmFormat"));
    exif.fokusebeneX = positivVon(objekt, QStringLiteral("FocalPlaneXResolution"));
    exif.fokusebeneY = positivVon(objekt, QStringLiteral("FocalPlaneYResolution"));
    exif.fokusebeneEinheit = ganzzahlVon(objekt, QStringLiteral("FocalPlaneResolutionUnit"));
    exif.exifBreite = ganzzahlVon(objekt, QStringLiteral("ExifImageWidth"));
    exif.exifHoehe = ganzzahlVon(objekt, QStringLiteral("ExifImageHeight"));
    exif.orientierung = ganzzahlVon(objekt, QStringLiteral("Orientation"));
    // The pixel size belongs to every readable photo; without any Exif value the photo has no Exif to speak of.
    if (exif.leer())
        return exif;
    exif.bildBreite = ganzzahlVon(objekt, QStringLiteral("ImageWidth"));
    exif.bildHoehe = ganzzahlVon(objekt, QStringLiteral("ImageHeight"));
    return exif;
}

// Photos per ExifTool command: far below any limit of a command's length, and each answer stays small.
constexpr qsizetype FotosJeBefehl = 200;

// The argument that names `foto` for ExifTool: as ExifToolPfadArgument, and with "./" before a relative name that
// a line of the session would lose its start of (blanks, "#"). A name with a line break fits no line at all.
QString argumentFuer(const QString& foto)
{
    const QString argument = ExifToolPfadArgument(foto);
    if (!argument.isEmpty() && !ExifSitzung::passtInZeile(argument) && QDir::isRelativePath(argument))
        return QStringLiteral("./") + argument;
    return argument;
}

// ExifTool's stderr line about a photo ("Error: File not found - name"), without the "Error: " and the name.
QString grundAus(const QByteArray& fehlerAusgabe, const QString& argument)
{
    const QString ende = QStringLiteral(" - ") + argument;
    for (const QString& zeile : QString::fromUtf8(fehlerAusgabe).split(QLatin1Char('\n'))) {
        const QString z = zeile.trimmed();
        if (!z.endsWith(ende))
            continue;
        QString grund = z.left(z.size() - ende.size()).trimmed();
        for (const QString& vorsatz : {QStringLiteral("Error:"), QStringLiteral("Warning:")}) {
            if (grund.startsWith(vorsatz))
                grund = grund.mid(vorsatz.size()).trimmed();
        }
        return grund;
    }
    return {};
}

bool nenntEinFoto(const QByteArray& fehlerAusgabe, const QStringList& argumente)
{
    for (const QString& argument : argumente) {
        if (!grundAus(fehlerAusgabe, argument).isEmpty())
            return true;
    }
    return false;
}

// The photos of a run as a message names them: the first, and how many more.
QString fotosGenannt(const QStringList& fotos)
{
    if (fotos.isEmpty())
        return QStringLiteral("keine Fotos");
    const QString erstes = QStringLiteral("„%1“").arg(Anzeigepfad(fotos.first()));
    if (fotos.size() == 1)
        return erstes;
    if (fotos.size() == 2)
        return QStringLiteral("%1 und „%2“").arg(erstes, Anzeigepfad(fotos.at(1)));
    return QStringLiteral("%1 und %2 weitere Fotos").arg(erstes).arg(fotos.size() - 1);
}

} // namespace

QStringList FotoExif::objektivNamen() const
{
    QStringList namen;
    for (const QString& name : {objektivModell, objektivId, objektiv}) {
        if (!name.isEmpty() && !namen.contains(name, Qt::CaseInsensitive))
            namen.append(name);
    }
    return namen;
}

QStringList LiesFotoExifArgumente(const QStringList& fotos)
{
    // -fast: the values all sit in front of the image data; no need to read a large photo to its end.
    QStringList argumente{QStringLiteral("-json"), QStringLiteral("-fast"), QStringLiteral("-charset"),
                          QStringLiteral("filename=utf8"), QStringLiteral("-Error")};
    for (const QString& tag : TextTags)
        argumente << QLatin1Char('-') + tag;
    for (const QString& tag : ZahlTags)
        argumente << QLatin1Char('-') + tag + QLatin1Char('#');
    for (const QString& foto : fotos)
        argumente << argumentFuer(foto);
    return argumente;
}

namespace {

// FotoExifAusAntwort for photos passed as `argumente` (a photo's argument may be a link to it).
QList<FotoExifAntwort> antwortenFuer(const QByteArray& ausgabe, const QStringList& fotos, const QStringList& argumente,
                                     const QByteArray& fehlerAusgabe)
{
    QHash<QString, QJsonObject> nachQuelle;
    if (!ausgabe.trimmed().isEmpty()) {
        QJsonParseError fehler;
        const QJsonDocument dokument = QJsonDocument::fromJson(ausgabe, &fehler);
        if (fehler.error != QJsonParseError::NoError || !dokument.isArray())
            throw VorlanFehler(QStringLiteral("ExifTool hat für %1 keine lesbaren Angaben geliefert: %2")
                                   .arg(fotosGenannt(fotos),
                                        fehler.error != QJsonParseError::NoError ? fehler.errorString()
                                                                                 : QStringLiteral("keine Liste")));
        for (const QJsonValue& eintrag : dokument.array()) {
            const QJsonObject objekt = eintrag.toObject();
            const QString quelle = objekt.value(QStringLiteral("SourceFile")).toString();
            if (!quelle.isEmpty() && !nachQuelle.contains(quelle))
                nachQuelle.insert(quelle, objekt);
        }
    }

    QList<FotoExifAntwort> antworten;
    antworten.reserve(fotos.size());
    for (qsizetype i = 0; i < fotos.size(); ++i) {
        const QString& foto = fotos.at(i);
        FotoExifAntwort antwort;
        antwort.foto = foto;
        const QString& argument = argumente.at(i);
        const auto treffer = nachQuelle.constFind(argument);
        if (treffer == nachQuelle.constEnd()) {
            const QString grund = grundAus(fehlerAusgabe, argument);
            antwort.meldung = grund.isEmpty()
                ? QStringLiteral("ExifTool hat zu „%1“ keine Angaben geliefert.").arg(Anzeigepfad(foto))
                : QStringLiteral("ExifTool kann „%1“ nicht lesen: %2").arg(Anzeigepfad(foto), grund);
        } else if (const QString fehler = textVon(*treffer, QStringLiteral("Error")); !fehler.isEmpty()) {
            antwort.meldung = QStringLiteral("ExifTool kann „%1“ nicht lesen: %2").arg(Anzeigepfad(foto), fehler);
        } else {
            antwort.exif = exifAus(*treffer);
        }
        antworten.append(antwort);
    }
    return antworten;
}

} // namespace

QList<FotoExifAntwort> FotoExifAusAntwort(const QByteArray& ausgabe, const QStringList& fotos,
                                          const QByteArray& fehlerAusgabe)
{
    QStringList argumente;
    for (const QString& foto : fotos)
        argumente << argumentFuer(foto);
    return antwortenFuer(ausgabe, fotos, argumente, fehlerAusgabe);
}

QList<FotoExifAntwort> LiesFotoExif(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QStringList& fotos)
{
    ExifSitzung sitzung(exiftool);
    sitzung.setzeAbbruchAuch([&laeufer] { return laeufer.abgebrochen(); });
    return LiesFotoExif(sitzung, laeufer, fotos);
}

QList<FotoExifAntwort> LiesFotoExif(ExifSitzung& sitzung, ProzessLaeufer& laeufer, const QStringList& fotos)
{
    // "<keiner>" reads nothing and says nothing; an ExifTool that is not found is said per photo.
    const bool eingestellt = sitzung.programm().has_value();
    const ExifToolFund fund = FindeExifTool(sitzung.programm());
    QList<FotoExifAntwort> antworten;
    QStringList lesbar;
    QStringList argumente;
    // Names no line can carry (a line break) are read through plain-named links in a private folder.
    std::optional<PrivaterOrdner> verweise;
    for (const QString& foto : fotos) {
        FotoExifAntwort antwort;
        antwort.foto = foto;
        if (eingestellt) {
            const QFileInfo info(foto);
            QString argument = argumentFuer(foto);
            if (!info.exists()) {
                antwort.meldung = QStringLiteral("Das Foto „%1“ gibt es nicht.").arg(Anzeigepfad(foto));
            } else if (!info.isFile()) {
                antwort.meldung = QStringLiteral("„%1“ ist keine gewöhnliche Datei.").arg(Anzeigepfad(foto));
            } else if (fund.programm.isEmpty()) {
                antwort.meldung = QStringLiteral("Die Exif-Angaben von „%1“ lassen sich nicht lesen: %2")
                                      .arg(Anzeigepfad(foto), fund.grund);
            } else if (!ExifSitzung::passtInZeile(argument)) {
                try {
                    if (!verweise)
                        verweise.emplace(StandardVerzeichnisse().tempBasis, QStringLiteral("vorlan-"));
                    argument = verweise->datei(QStringLiteral("%1%2").arg(lesbar.size()).arg(
                        IstTiffEndung(foto) ? QStringLiteral(".tif") : QStringLiteral(".jpg")));
                    if (!QFile::link(info.absoluteFilePath(), argument))
                        argument.clear();
                } catch (const VorlanFehler&) {
                    argument.clear();
                }
                if (argument.isEmpty())
                    antwort.meldung = QStringLiteral("Die Exif-Angaben von „%1“ lassen sich nicht lesen: kein Verweis im "
                                                     "temporären Verzeichnis möglich.")
                                          .arg(Anzeigepfad(foto));
            }
            if (antwort.meldung.isEmpty()) {
                lesbar.append(foto);
                argumente.append(argument);
            }
        }
        antworten.append(antwort);
    }

    // One command per share of the list, through the one ExifTool.
    QList<FotoExifAntwort> gelesen;
    for (qsizetype von = 0; von < lesbar.size(); von += FotosJeBefehl) {
        const QStringList teil = lesbar.mid(von, FotosJeBefehl);
        const QStringList teilArgumente = argumente.mid(von, FotosJeBefehl);
        QStringList befehl = LiesFotoExifArgumente({});
        befehl += teilArgumente;
        qint64 bytes = 0;
        for (const QString& foto : teil)
            bytes += QFileInfo(foto).size();
        laeufer.vorBefehl(fund.programm, befehl);
        ExifAntwort antwort;
        try {
            antwort = sitzung.fuehreAus(befehl, teil.first(), bytes);
        } catch (const ExifToolFehler& fehler) {
            const QString genannt = fotosGenannt(teil);
            switch (fehler.art()) {
            case ExifToolFehler::Art::Abbruch:
                throw VorlanFehler(QStringLiteral("Das Lesen der Exif-Angaben von %1 wurde abgebrochen.").arg(genannt));
            case ExifToolFehler::Art::Start:
                throw VorlanFehler(QStringLiteral("ExifTool („%1“) konnte für %2 nicht gestartet werden: %3")
                                       .arg(Anzeigepfad(fund.programm), genannt, fehler.gesagt()));
            case ExifToolFehler::Art::Zeitgrenze:
                throw VorlanFehler(QStringLiteral("ExifTool hat beim Lesen von %1 in %2 s nicht geantwortet und wurde "
                                                  "beendet.")
                                       .arg(genannt)
                                       .arg(ExifToolZeitgrenzeMs(bytes, sitzung.zeitgrenzeMs()) / 1000.0, 0, 'g', 3));
            case ExifToolFehler::Art::Beendet:
                break;
            }
            const QString gesagt = ExifToolMeldungAusText(fehler.gesagt().toLocal8Bit());
            if (fehler.status() < 0)
                throw VorlanFehler(QStringLiteral("ExifTool ist beim Lesen von %1 abgestürzt. %2").arg(genannt, gesagt).trimmed());
            throw VorlanFehler(QStringLiteral("ExifTool ist beim Lesen von %1 gescheitert (Status %2): %3")
                                   .arg(genannt)
                                   .arg(fehler.status())
                                   .arg(gesagt));
        }
        // ExifTool ends a command with status 1 when any photo failed and still reports the others. No output at
        // all, and no line about a photo, is ExifTool itself failing (a broken installation, an unknown option).
        if (antwort.standardAusgabe.trimmed().isEmpty() && !nenntEinFoto(antwort.fehlerAusgabe, teilArgumente))
            throw VorlanFehler(QStringLiteral("ExifTool ist beim Lesen von %1 gescheitert (Status %2): %3")
                                   .arg(fotosGenannt(teil))
                                   .arg(antwort.status)
                                   .arg(ExifToolMeldungAusText(antwort.fehlerAusgabe)));
        gelesen += antwortenFuer(antwort.standardAusgabe, teil, teilArgumente, antwort.fehlerAusgabe);
    }
    qsizetype naechste = 0;
    for (FotoExifAntwort& antwort : antworten) {
        if (antwort.meldung.isEmpty() && naechste < gelesen.size() && antwort.foto == gelesen.at(naechste).foto)
            antwort = gelesen.at(naechste++);
    }
    return antworten;
}

namespace {

FotoExif einzeln(const QList<FotoExifAntwort>& antworten)
{
    const FotoExifAntwort& antwort = antworten.constFirst();
    if (!antwort.meldung.isEmpty())
        throw VorlanFehler(antwort.meldung);
    return antwort.exif;
}

} // namespace

FotoExif LiesFotoExifEinzeln(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QString& foto)
{
    return einzeln(LiesFotoExif(exiftool, laeufer, QStringList{foto}));
}

FotoExif LiesFotoExifEinzeln(ExifSitzung& sitzung, ProzessLaeufer& laeufer, const QString& foto)
{
    return einzeln(LiesFotoExif(sitzung, laeufer, QStringList{foto}));
}
