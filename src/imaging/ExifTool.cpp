#include "imaging/ExifTool.h"

#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Pfade.h"
#include "app/PrivaterOrdner.h"
#include "app/Start.h"
#include "imaging/BildDatei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

// Lines of the output, split at CR LF, CR or LF; lines holding only blanks carry nothing and are left out.
QList<QByteArray> zeilenVon(const QByteArray& ausgabe)
{
    QList<QByteArray> zeilen;
    QByteArray zeile;
    for (qsizetype i = 0; i < ausgabe.size(); ++i) {
        const char c = ausgabe.at(i);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < ausgabe.size() && ausgabe.at(i + 1) == '\n')
                ++i;
            if (!zeile.trimmed().isEmpty())
                zeilen.append(zeile);
            zeile.clear();
        } else {
            zeile.append(c);
        }
    }
    if (!zeile.trimmed().isEmpty())
        zeilen.append(zeile);
    return zeilen;
}

bool istZiffernfolge(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Runs a writing command on its own and checks that it ended well; `fehlertext` gets what it said on stderr.
// Messages name `ausgabe` and the paths of `namen` as the user knows them.
void fuehreSchreibendAus(const QString& programm, ProzessLaeufer& laeufer, const QStringList& argumente,
                         const QString& ausgabe, QString& fehlertext, const Pfadnamen& namen = {})
{
    const ProzessErgebnis ergebnis = laeufer.fuehreAus(programm, argumente);
    if (!ergebnis.gestartet)
        throw VorlanFehler(QStringLiteral("ExifTool („%1“) konnte für „%2“ nicht gestartet werden: %3")
                               .arg(Anzeigepfad(programm), Anzeigepfad(ausgabe), ergebnis.startFehler));
    fehlertext = ExifToolMeldungAusText(ergebnis.fehlerAusgabe, namen);
    if (!ergebnis.normalBeendet)
        throw VorlanFehler(QStringLiteral("ExifTool ist bei „%1“ abgestürzt. %2").arg(Anzeigepfad(ausgabe), fehlertext).trimmed());
    if (ergebnis.exitCode != 0)
        throw VorlanFehler(QStringLiteral("ExifTool ist bei „%1“ gescheitert (Status %2): %3")
                               .arg(Anzeigepfad(ausgabe))
                               .arg(ergebnis.exitCode)
                               .arg(fehlertext));
}

// After a write ExifTool must have left the output in place, not empty. `genannt`: the output as messages name it.
void pruefeNichtLeer(const QString& ausgabe, const QString& fehlertext, const QString& genannt = QString())
{
    const QFileInfo info(ausgabe);
    if (!info.isFile() || info.size() == 0)
        throw VorlanFehler(QStringLiteral("Nach ExifTool fehlt die Bilddatei „%1“ oder sie ist leer. %2")
                               .arg(genannt.isEmpty() ? Anzeigepfad(ausgabe) : genannt, fehlertext)
                               .trimmed());
}

// The writing operations: run, check, then remove ExifTool's backup. On failure the backup is kept,
// because it may then be the only intact copy of the photo.
void schreibeMitExifTool(const QString& programm, ProzessLaeufer& laeufer, const QStringList& argumente,
                         const QString& ausgabe)
{
    QString fehlertext;
    fuehreSchreibendAus(programm, laeufer, argumente, ausgabe, fehlertext);
    pruefeNichtLeer(ausgabe, fehlertext);
    const QString sicherung = ausgabe + QStringLiteral("_original");
    if (QFileInfo::exists(sicherung) && !QFile::remove(sicherung))
        throw VorlanFehler(QStringLiteral("Die Sicherungsdatei „%1“ kann nicht gelöscht werden.").arg(Anzeigepfad(sicherung)));
}

// ExifTool reads "%d", "%f", "%e" and "%c" in the source name of -TagsFromFile as parts of another file's name
// and has no escape for them there: such a photo is read through a plain-named link. Its folder carries this
// process's id, so that a later run can tell a killed run's folder from a living one's.
QString verweisAuf(const QString& eingabe, const QString& arbeitsOrdner, std::optional<PrivaterOrdner>& verweisOrdner)
{
    QString quelle;
    try {
        verweisOrdner.emplace(arbeitsOrdner.isEmpty() ? StandardVerzeichnisse().tempBasis : arbeitsOrdner,
                              QStringLiteral("vorlan-"));
        quelle = verweisOrdner->datei(IstTiffEndung(eingabe) ? QStringLiteral("quelle.tif") : QStringLiteral("quelle.jpg"));
    } catch (const VorlanFehler&) {
        quelle.clear();
    }
    if (quelle.isEmpty() || !QFile::link(QFileInfo(eingabe).absoluteFilePath(), quelle))
        throw VorlanFehler(QStringLiteral("Die Metadaten von „%1“ können nicht gelesen werden: kein Verweis im "
                                          "temporären Verzeichnis möglich.")
                               .arg(Anzeigepfad(eingabe)));
    return quelle;
}

} // namespace

QString ExifToolMeldungAusText(const QByteArray& fehlerAusgabe, const Pfadnamen& namen)
{
    QStringList zeilen;
    QStringList nebensachen;
    for (const QString& zeile : QString::fromLocal8Bit(fehlerAusgabe).split(QLatin1Char('\n'))) {
        const QString z = zeile.trimmed();
        if (z.isEmpty())
            continue;
        if (z.startsWith(QLatin1String("Warning: [minor]"), Qt::CaseInsensitive))
            nebensachen.append(z);
        else
            zeilen.append(z);
    }
    return MitNutzerpfaden((zeilen.isEmpty() ? nebensachen : zeilen).join(QLatin1Char('\n')), namen);
}

QString ExifToolPfadArgument(const QString& pfad)
{
    if (pfad.startsWith(QLatin1Char('-')))
        return QStringLiteral("./") + pfad;
    return pfad;
}

QStringList LiesOrientierungArgumente(const QString& foto)
{
    return {QStringLiteral("-Orientation"), QStringLiteral("-n"), ExifToolPfadArgument(foto)};
}

QStringList SchreibeOrientierungArgumente(const QString& ausgabe, int wert)
{
    return {QStringLiteral("-Orientation=%1").arg(wert), QStringLiteral("-n"), ExifToolPfadArgument(ausgabe)};
}

QStringList KopiereMetadatenArgumente(const QString& quelle, const QString& ausgabe, const BildAufbau& ziel,
                                      qint64 bildBytes)
{
    const QString q = ExifToolPfadArgument(quelle);
    // "-n": values travel as numbers; the printed form rounds (an aperture of f/2.93 would come out f/2.9).
    QStringList argumente{QStringLiteral("-n"), QStringLiteral("-TagsFromFile"), q,
                          QStringLiteral("-all:all"),
                          QStringLiteral("--IFD1:all"),
                          // ExifTool leaves these out of "all"; named, they are copied into their own directory.
                          QStringLiteral("-InteropIndex"), QStringLiteral("-InteropVersion"),
                          QStringLiteral("-RelatedImageFileFormat"),
                          QStringLiteral("-icc_profile")};
    // "-TAG<${TAG;$_=VALUE}": written only when the photo has TAG; "#" takes the value as a number.
    auto neu = [&](const QString& tag, const QString& wert, bool zahl = false) {
        argumente << QStringLiteral("-%1%2<${%1;$_='%3'}").arg(tag, zahl ? QStringLiteral("#") : QString(), wert);
    };
    const QString w = QString::number(ziel.breite);
    const QString h = QString::number(ziel.hoehe);
    for (const QString& gruppe : {QStringLiteral("ExifIFD"), QStringLiteral("XMP-exif")}) {
        neu(gruppe + QStringLiteral(":ExifImageWidth"), w);
        neu(gruppe + QStringLiteral(":ExifImageHeight"), h);
    }
    neu(QStringLiteral("InteropIFD:RelatedImageWidth"), w);
    neu(QStringLiteral("InteropIFD:RelatedImageHeight"), h);
    neu(QStringLiteral("XMP-tiff:ImageWidth"), w);
    neu(QStringLiteral("XMP-tiff:ImageHeight"), h);
    QStringList bits;
    for (int i = 0; i < std::max(1, ziel.werteJePixel); ++i)
        bits << QString::number(ziel.bitsJeWert);
    neu(QStringLiteral("XMP-tiff:BitsPerSample"), bits.join(QLatin1Char(' ')));
    neu(QStringLiteral("XMP-tiff:SamplesPerPixel"), QString::number(ziel.werteJePixel));
    neu(QStringLiteral("XMP-tiff:Compression"), QString::number(ziel.kompression), true);
    neu(QStringLiteral("XMP-tiff:PhotometricInterpretation"), QString::number(ziel.photometrisch), true);
    neu(QStringLiteral("XMP-tiff:PlanarConfiguration"), QStringLiteral("1"), true);
    if (!ziel.tiff && ziel.werteJePixel >= 3) {
        neu(QStringLiteral("XMP-tiff:YCbCrSubSampling"), QStringLiteral("%1 %2").arg(ziel.abtastungX).arg(ziel.abtastungY));
        neu(QStringLiteral("XMP-tiff:YCbCrPositioning"), QStringLiteral("1"), true); // libjpeg centres chroma
    } else {
        argumente << QStringLiteral("-XMP-tiff:YCbCrSubSampling=") << QStringLiteral("-XMP-tiff:YCbCrPositioning=");
    }
    if (bildBytes > 0 && ziel.breite > 0 && ziel.hoehe > 0)
        neu(QStringLiteral("ExifIFD:CompressedBitsPerPixel"),
            QString::number(8.0 * static_cast<double>(bildBytes) / (static_cast<double>(ziel.breite) * ziel.hoehe), 'f', 2));
    // The output holds one page, whatever the photo had.
    neu(QStringLiteral("IFD0:PageNumber"), QStringLiteral("0 1"));
    argumente << QStringLiteral("-ThumbnailImage=") << ExifToolPfadArgument(ausgabe);
    return argumente;
}

int OrientierungAusAntwort(const QByteArray& ausgabe, const QString& foto)
{
    const QList<QByteArray> zeilen = zeilenVon(ausgabe);
    if (zeilen.isEmpty())
        return 1; // no orientation tag

    // ExifTool may print a warning before the tag line: look for the tag itself first.
    for (const QByteArray& zeile : zeilen) {
        const qsizetype doppelpunkt = zeile.indexOf(':');
        if (doppelpunkt < 0 || zeile.left(doppelpunkt).trimmed() != "Orientation")
            continue;
        const QByteArray wert = zeile.mid(doppelpunkt + 1).trimmed();
        if (istZiffernfolge(wert) && wert.size() <= 9)
            return wert.toInt();
        break;
    }

    // No tag line: the first line's character two places after its colon (or its second character).
    const QByteArray& erste = zeilen.first();
    const qsizetype doppelpunkt = erste.indexOf(':');
    const qsizetype stelle = doppelpunkt < 0 ? 1 : doppelpunkt + 2;
    if (stelle < erste.size() && erste.at(stelle) >= '0' && erste.at(stelle) <= '9'
        && !erste.startsWith("Warning") && !erste.startsWith("Error"))
        return erste.at(stelle) - '0';

    const QString wer = foto.isEmpty() ? QString() : QStringLiteral(" für „%1“").arg(Anzeigepfad(foto));
    throw VorlanFehler(QStringLiteral("ExifTool hat%1 keine lesbare Orientierung geliefert: %2")
                           .arg(wer, QString::fromLocal8Bit(zeilen.first()).trimmed()));
}

int ReadOrientation(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QString& foto)
{
    const QString programm = FindeExifTool(exiftool).programm;
    if (programm.isEmpty() || !QFileInfo(programm).isFile())
        return 0;
    const ProzessErgebnis ergebnis = laeufer.fuehreAus(programm, LiesOrientierungArgumente(foto));
    if (!ergebnis.gestartet)
        throw VorlanFehler(QStringLiteral("ExifTool („%1“) konnte für „%2“ nicht gestartet werden: %3")
                               .arg(Anzeigepfad(programm), Anzeigepfad(foto), ergebnis.startFehler));
    return OrientierungAusAntwort(ergebnis.standardAusgabe, foto);
}

void WriteOrientation(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QString& ausgabe, int wert)
{
    if (!exiftool)
        return;
    schreibeMitExifTool(*exiftool, laeufer, SchreibeOrientierungArgumente(ausgabe, wert), ausgabe);
}

void CopyMetadata(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QString& eingabe, const QString& ausgabe,
                      const QString& arbeitsOrdner)
{
    if (!exiftool)
        return;
    std::optional<PrivaterOrdner> verweisOrdner;
    const QString quelle = eingabe.contains(QLatin1Char('%')) ? verweisAuf(eingabe, arbeitsOrdner, verweisOrdner) : eingabe;
    const bool mitExif = LiesBildAufbau(eingabe).exif;
    const BildAufbau ziel = QFileInfo(ausgabe).isFile() ? LiesBildAufbau(ausgabe) : BildAufbau{};
    const qint64 bytes = QFileInfo(ausgabe).size();
    schreibeMitExifTool(*exiftool, laeufer, KopiereMetadatenArgumente(quelle, ausgabe, ziel, bytes), ausgabe);
    if (mitExif && !LiesBildAufbau(ausgabe).exif)
        throw VorlanFehler(QStringLiteral("ExifTool hat die Exif-Daten von „%1“ nicht in „%2“ übernommen.")
                               .arg(Anzeigepfad(eingabe), Anzeigepfad(ausgabe)));
}

QStringList UebertrageMetadatenArgumente(const QString& quelle, const QString& ausgabe, const BildAufbau& ziel,
                                         qint64 bildBytes, std::optional<Orientierung> orientierung)
{
    // Cleared first: the copy after it puts back each one the photo has. ExifTool fills a directory it creates
    // with its mandatory tags unless the command names them; a JPEG from the remapper has no IFD0 yet, a TIFF's
    // IFD0 holds the output's own resolution, which stays.
    QStringList argumente;
    if (!ziel.tiff)
        argumente << QStringLiteral("-IFD0:XResolution=") << QStringLiteral("-IFD0:YResolution=")
                  << QStringLiteral("-IFD0:ResolutionUnit=") << QStringLiteral("-IFD0:YCbCrPositioning=");
    argumente << QStringLiteral("-ExifIFD:ExifVersion=") << QStringLiteral("-ExifIFD:FlashpixVersion=")
              << QStringLiteral("-ExifIFD:ColorSpace=") << QStringLiteral("-ExifIFD:ComponentsConfiguration=")
              << QStringLiteral("-GPS:GPSVersionID=") << QStringLiteral("-InteropIFD:InteropVersion=");
    QStringList kopie = KopiereMetadatenArgumente(quelle, ausgabe, ziel, bildBytes);
    kopie.removeLast(); // the output comes last, after the additions below
    argumente += kopie;
    // Not copied by ExifTool (they describe the stored pixels): the output's layout, where the photo has them.
    if (!ziel.tiff)
        argumente << QStringLiteral("-IFD0:YCbCrPositioning#<${IFD0:YCbCrPositioning;$_='1'}");
    argumente << QStringLiteral("-ExifIFD:ComponentsConfiguration#<${ExifIFD:ComponentsConfiguration;$_='1 2 3 0'}");
    // Set after the copy, this reaches every orientation tag copied (IFD0, XMP) as a later run on the copied file did.
    if (orientierung)
        argumente << QStringLiteral("-Orientation=%1").arg(orientierung->exif());
    argumente << ExifToolPfadArgument(ausgabe);
    return argumente;
}

QString UebertrageMetadaten(ExifSitzung& sitzung, ProzessLaeufer& laeufer, const QString& eingabe, const QString& ausgabe,
                            std::optional<Orientierung> orientierung, const QString& arbeitsOrdner,
                            const QString& ausgabeName)
{
    const ExifToolFund fund = FindeExifTool(sitzung.programm());
    if (fund.programm.isEmpty())
        return fund.grund;
    const QString& programm = fund.programm;
    const QString genannt = Anzeigepfad(ausgabeName.isEmpty() ? ausgabe : ausgabeName);
    // The photo is read through a plain-named link where its name has "%" (see CopyMetadata) or cannot travel
    // as a line of the session's argument stream.
    const QString eingabeGanz = QFileInfo(eingabe).absoluteFilePath();
    std::optional<PrivaterOrdner> verweisOrdner;
    const QString quelle = eingabe.contains(QLatin1Char('%')) || !ExifSitzung::passtInZeile(eingabeGanz)
                               ? verweisAuf(eingabe, arbeitsOrdner, verweisOrdner)
                               : eingabeGanz;
    const QString ziel = QFileInfo(ausgabe).absoluteFilePath();
    // What ExifTool says names the work file and the link; the user knows them as the output and the photo.
    const Pfadnamen namen{{ziel + QStringLiteral("_original"), genannt + QStringLiteral(" (Sicherung)")},
                          {ausgabe + QStringLiteral("_original"), genannt + QStringLiteral(" (Sicherung)")},
                          {ziel, genannt}, {ausgabe, genannt}, {quelle, eingabe}};
    const bool mitExif = LiesBildAufbau(eingabe).exif;
    const BildAufbau aufbau = QFileInfo(ausgabe).isFile() ? LiesBildAufbau(ausgabe) : BildAufbau{};
    const qint64 bytes = QFileInfo(ausgabe).size();
    const QStringList argumente = UebertrageMetadatenArgumente(quelle, ziel, aufbau, bytes, orientierung);
    // ExifTool rewrites headers only: afterwards the image data must be the very bytes written, whatever
    // ExifTool leaves behind (a backup, or none when it writes in place).
    Bilddatenabdruck vorher;
    try {
        vorher = LiesBilddatenabdruck(ausgabe);
    } catch (const VorlanFehler& fehler) {
        throw VorlanFehler(QStringLiteral("Das Ergebnis „%1“ für „%2“ ist nicht lesbar: %3")
                               .arg(genannt, Anzeigepfad(eingabe), fehler.text()));
    }

    QString fehlertext;
    if (ExifSitzung::passtInZeilen(argumente)) {
        laeufer.vorBefehl(programm, argumente);
        ExifAntwort antwort;
        try {
            antwort = sitzung.fuehreAus(argumente, eingabe, bytes + QFileInfo(eingabe).size());
        } catch (const ExifToolFehler& fehler) {
            throw ExifToolFehler(fehler.art(), MitNutzerpfaden(fehler.text(), namen), fehler.status(),
                                 MitNutzerpfaden(fehler.gesagt(), namen));
        }
        fehlertext = ExifToolMeldungAusText(antwort.fehlerAusgabe, namen);
        if (antwort.status != 0)
            throw VorlanFehler(QStringLiteral("ExifTool ist bei „%1“ gescheitert (Status %2): %3")
                                   .arg(Anzeigepfad(eingabe))
                                   .arg(antwort.status)
                                   .arg(fehlertext));
    } else {
        // An output folder whose name breaks a line: this one command runs on its own.
        fuehreSchreibendAus(programm, laeufer, argumente, genannt, fehlertext, namen);
    }
    pruefeNichtLeer(ausgabe, fehlertext, genannt);
    if (mitExif && !LiesBildAufbau(ausgabe).exif)
        throw VorlanFehler(QStringLiteral("ExifTool hat die Exif-Daten von „%1“ nicht in „%2“ übernommen.")
                               .arg(Anzeigepfad(eingabe), genannt));
    try {
        PruefeBilddatenabdruck(vorher, ausgabe);
    } catch (const VorlanFehler& fehler) {
        throw VorlanFehler(QStringLiteral("Das Ergebnis für „%1“ ist nach ExifTool nicht vollständig lesbar oder in "
                                          "seinen Bilddaten verändert; es wird verworfen.\n%2")
                               .arg(Anzeigepfad(eingabe), fehler.text()));
    }
    const QString sicherung = ausgabe + QStringLiteral("_original");
    if (QFileInfo::exists(sicherung) && !QFile::remove(sicherung))
        throw VorlanFehler(QStringLiteral("Die Sicherung, die ExifTool von „%1“ angelegt hat, kann nicht gelöscht werden.")
                               .arg(genannt));
    return QString();
}

void PruefeExifToolAntwortet(const std::optional<QString>& eingestellt, std::function<bool()> abgebrochen)
{
    const ExifToolFund fund = FindeExifTool(eingestellt);
    if (fund.programm.isEmpty())
        throw VorlanFehler(fund.grund);
    // An answer is the command's end as ExifTool marks it; what it says to "-ver" does not matter here.
    ExifSitzung sitzung(fund.programm);
    sitzung.setzeAbbruchAuch(std::move(abgebrochen));
    try {
        sitzung.fuehreAus({QStringLiteral("-ver")}, fund.programm);
    } catch (const ExifToolFehler& fehler) {
        throw VorlanFehler(QStringLiteral("ExifTool („%1“) antwortet nicht%2.")
                               .arg(Anzeigepfad(fund.programm),
                                    fehler.gesagt().isEmpty() ? QString() : QStringLiteral(": ") + fehler.gesagt()));
    }
}

namespace {

// ReadOrientation's 0 means that no ExifTool could be asked.
std::optional<Orientierung> bekannt(int wert)
{
    return wert == 0 ? std::nullopt : std::optional<Orientierung>(Orientierung::ausExif(wert));
}

} // namespace

std::optional<Orientierung> LiesOrientierung(ExifSitzung& sitzung, ProzessLaeufer& laeufer, const QString& foto)
{
    if (const std::optional<Orientierung> selbst = LiesOrientierungSelbst(foto))
        return selbst;
    const QString programm = FindeExifTool(sitzung.programm()).programm;
    if (programm.isEmpty() || !QFileInfo(programm).isFile())
        return std::nullopt;
    const QStringList argumente = LiesOrientierungArgumente(QFileInfo(foto).absoluteFilePath());
    if (!ExifSitzung::passtInZeilen(argumente))
        return bekannt(ReadOrientation(programm, laeufer, foto));
    laeufer.vorBefehl(programm, argumente);
    return Orientierung::ausExif(
        OrientierungAusAntwort(sitzung.fuehreAus(argumente, foto, QFileInfo(foto).size()).standardAusgabe, foto));
}

std::optional<Orientierung> LiesOrientierung(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer,
                                             const QString& foto)
{
    if (const std::optional<Orientierung> selbst = LiesOrientierungSelbst(foto))
        return selbst;
    return bekannt(ReadOrientation(exiftool, laeufer, foto));
}
