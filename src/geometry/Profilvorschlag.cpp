/*
 * Turns a photo's Exif and lensfun's answers into a profile suggestion and applies it.
 * CropfaktorVon picks the crop factor from the first source that gives one. SchlageProfilVor then
 * fills a Profilvorschlag with camera, lens, fisheye flag, projection, focal length and, for
 * fisheyes, the Bildfeld. The window uses it in three ways: VorschlagsFrage to word the question,
 * VorschlagPasst to stay silent when the profile already matches, and WendeVorschlagAn to write it
 * into a Profil. Helpers in the anonymous namespace convert units, find the pixel frame and format
 * German decimals.
 */
#include "geometry/Profilvorschlag.h"

#include "app/Wertebereiche.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Every derived crop factor is checked against this range; the database's value only needs to be
// positive.
bool plausibel(double crop) { return BereichFuer(Wertart::Cropfaktor).enthaelt(crop); }

// mm per unit of FocalPlaneResolutionUnit; nothing for "none" and unknown units.
std::optional<double> mmJeEinheit(std::optional<int> einheit)
{
    if (!einheit)
        return std::nullopt;
    switch (*einheit) {
    case 2: return 25.4;
    case 3: return 10.0;
    case 4: return 1.0;
    default: return std::nullopt;
    }
}

// The frame in pixels as the camera wrote it, else as the photo holds it; the height of the camera's frame
// follows the photo's aspect when the camera gave only its width.
std::optional<std::pair<double, double>> rahmenVon(const FotoExif& exif)
{
    // Example with only ExifImageWidth 4288 and a 2144 x 1424 photo: the height becomes 4288 *
    // 1424 / 2144 = 2848.
    if (exif.exifBreite && exif.exifHoehe)
        return std::pair<double, double>(*exif.exifBreite, *exif.exifHoehe);
    if (exif.bildBreite && exif.bildHoehe) {
        const double breite = exif.exifBreite.value_or(*exif.bildBreite);
        return std::pair<double, double>(breite, breite * *exif.bildHoehe / *exif.bildBreite);
    }
    return std::nullopt;
}

std::optional<double> ausSensoraufloesung(const FotoExif& exif)
{
    const std::optional<double> mm = mmJeEinheit(exif.fokusebeneEinheit);
    const std::optional<std::pair<double, double>> rahmen = rahmenVon(exif);
    if (!mm || !exif.fokusebeneX || !rahmen)
        return std::nullopt;
    // Without a Y resolution the pixels count as square.
    const double breite = rahmen->first / *exif.fokusebeneX * *mm;
    const double hoehe = rahmen->second / exif.fokusebeneY.value_or(*exif.fokusebeneX) * *mm;
    const double diagonale = std::hypot(breite, hoehe);
    // The negated test also turns away a NaN diagonal.
    if (!(diagonale > 0))
        return std::nullopt;
    return KleinbildDiagonale / diagonale;
}

double seitenverhaeltnisVon(const FotoExif& exif)
{
    const std::optional<std::pair<double, double>> rahmen = rahmenVon(exif);
    // Falls back to 3:2 when no usable frame exists. The result is never below 1, so a portrait
    // 2848 x 4288 also gives 1.5.
    if (!rahmen || !(rahmen->first > 0) || !(rahmen->second > 0))
        return 1.5;
    return std::max(rahmen->first, rahmen->second) / std::min(rahmen->first, rahmen->second);
}

// One decimal with a German comma, without a trailing ",0": 10.5 -> "10,5", 15 -> "15", 4.843 -> "4,8".
QString dezimal(double wert)
{
    QString text = QString::number(std::round(wert * 10) / 10, 'f', 1);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

bool nenntFisheye(const QString& name)
{
    // Built once; matches "fisheye", "fish-eye", "fish eye" and "Fischauge" in any case.
    static const QRegularExpression muster(QStringLiteral("fish[- ]?eye|fischauge"),
                                           QRegularExpression::CaseInsensitiveOption);
    return name.contains(muster);
}

// Make and Model as the camera wrote them, without the maker twice: a model that begins with a word of the make
// stands alone ("NIKON CORPORATION", "NIKON D90" -> "NIKON D90"; "EASTMAN KODAK COMPANY", "KODAK CX7530 ...").
QString kameraAusExif(const FotoExif& exif)
{
    const QString hersteller = exif.hersteller.simplified();
    const QString modell = exif.modell.simplified();
    // If only one of the two is given, that one is returned; if both are empty, the result is
    // empty.
    if (hersteller.isEmpty() || modell.isEmpty())
        return hersteller.isEmpty() ? modell : hersteller;
    const QString erstesWort = modell.section(QLatin1Char(' '), 0, 0);
    if (hersteller.split(QLatin1Char(' ')).contains(erstesWort, Qt::CaseInsensitive))
        return modell;
    return hersteller + QLatin1Char(' ') + modell;
}

// The tolerance is relative to soll: 10.5 mm at 0.03 accepts 10.185 to 10.815. A soll of 0 accepts
// only an exact 0.
bool nahe(double wert, double soll, double toleranz) { return std::abs(wert - soll) <= toleranz * std::abs(soll); }

} // namespace

std::optional<Cropfaktor> CropfaktorVon(const FotoExif& exif, const std::optional<Kamerawerte>& kamera)
{
    // Sources are tried in the order of Cropquelle, and the first usable one wins.
    if (kamera && kamera->cropfaktor > 0)
        return Cropfaktor{kamera->cropfaktor, Cropquelle::Datenbank};
    if (exif.brennweite35 && exif.brennweite) {
        // Example: 16 mm / 10.5 mm gives 1.52.
        const double crop = *exif.brennweite35 / *exif.brennweite;
        if (plausibel(crop))
            return Cropfaktor{crop, Cropquelle::Brennweite35mm};
    }
    if (const std::optional<double> crop = ausSensoraufloesung(exif); crop && plausibel(*crop))
        return Cropfaktor{*crop, Cropquelle::Sensoraufloesung};
    return std::nullopt;
}

Bildfeld BildfeldVon(std::optional<Linsenart> projektion, double brennweite35, double seitenverhaeltnis)
{
    if (!projektion || *projektion == Linsenart::Rektilinear)
        return brennweite35 < 12 ? Bildfeld::Zirkulaer : Bildfeld::Vollbild;
    // A portrait aspect such as 0.667 is turned into 1.5 here; 3:2 gives a half long side of 21.63
    // * 1.5 / sqrt(3.25) = 18 mm.
    const double a = seitenverhaeltnis > 0 ? std::max(seitenverhaeltnis, 1 / seitenverhaeltnis) : 1.5;
    const double halbeLangeSeite = KleinbildDiagonale / 2 * a / std::sqrt(1 + a * a);
    const double radius180 = brennweite35 * LinsenRadius(*projektion, M_PI / 2);
    return radius180 < halbeLangeSeite ? Bildfeld::Zirkulaer : Bildfeld::Vollbild;
}

QString Sensorbezeichnung(double cropfaktor)
{
    // Full frame 36 x 24 mm; APS-C from Nikon, Sony, Pentax, Fujifilm (1.5-1.53) to Canon (1.6-1.62); Four Thirds
    // and Micro Four Thirds (2.0). APS-H (1.3) and the larger Foveon sensors (1.7) go by their number.
    if (std::abs(cropfaktor - 1) <= 0.05)
        return QStringLiteral("Vollformat");
    // The bands are 1 ± 0.05, 1.45 up to but excluding 1.67, and 1.9 to 2.1. So 1.3 gives
    // "Cropfaktor 1,3".
    if (cropfaktor >= 1.45 && cropfaktor < 1.67)
        return QStringLiteral("APS-C");
    if (cropfaktor >= 1.9 && cropfaktor <= 2.1)
        return QStringLiteral("Four Thirds");
    return QStringLiteral("Cropfaktor %1").arg(dezimal(cropfaktor));
}

std::optional<Objektivtyp> Profilvorschlag::objektivtyp() const
{
    // Requires a confirmed fisheye; an unknown flag gives nothing. An equidistant lens without a
    // Bildfeld counts as Vollbild.
    if (fisheye != true || !projektion)
        return std::nullopt;
    switch (*projektion) {
    case Linsenart::Aequidistant:
        return bildfeld == Bildfeld::Zirkulaer ? Objektivtyp::Zirkulaer : Objektivtyp::Vollbild;
    case Linsenart::Aequisolid: return Objektivtyp::Equisolid;
    case Linsenart::Stereografisch: return Objektivtyp::Stereografisch;
    case Linsenart::Orthografisch: return Objektivtyp::Orthografisch;
    case Linsenart::Thoby:
    case Linsenart::ThobyGenaehert: return Objektivtyp::Thoby;
    case Linsenart::Rektilinear: break;
    }
    return std::nullopt;
}

std::optional<Profilvorschlag> SchlageProfilVor(const FotoExif& exif, const Datenbankantwort& datenbank)
{
    if (exif.leer())
        return std::nullopt;
    Profilvorschlag vorschlag;
    // Prefers lensfun's display spelling of the camera.
    vorschlag.kamera = datenbank.kamera ? datenbank.kamera->anzeigename() : kameraAusExif(exif);
    const QStringList exifNamen = exif.objektivNamen();
    vorschlag.cropfaktor = CropfaktorVon(exif, datenbank.kamera);
    vorschlag.brennweite = exif.brennweite;

    if (const std::optional<Objektivwerte>& objektiv = datenbank.objektiv) {
        vorschlag.objektiv = objektiv->modell;
        // Takes lensfun's focal length only for a prime lens (equal positive minimum and maximum)
        // when the Exif has none.
        if (!vorschlag.brennweite && objektiv->minBrennweite > 0 && objektiv->minBrennweite == objektiv->maxBrennweite)
            vorschlag.brennweite = objektiv->minBrennweite;
        // A fisheye found only by its name gets no projection. A lensfun lens that is neither a
        // fisheye type, nor named fisheye, nor rectilinear leaves the flag unknown.
        if (objektiv->fisheye()) {
            vorschlag.fisheye = true;
            vorschlag.projektion = LinsenartVon(objektiv->bauart);
        } else if (nenntFisheye(objektiv->modell) || std::any_of(exifNamen.begin(), exifNamen.end(), nenntFisheye)) {
            vorschlag.fisheye = true;
        } else if (objektiv->bauart == Objektivbauart::Rektilinear) {
            vorschlag.fisheye = false;
        }
    } else {
        if (!exifNamen.isEmpty())
            vorschlag.objektiv = exifNamen.first();
        if (std::any_of(exifNamen.begin(), exifNamen.end(), nenntFisheye))
            vorschlag.fisheye = true;
    }

    // Example of the 35 mm equivalent: 10.5 mm x 1.53 gives 16.1 mm.
    if (vorschlag.fisheye == true && vorschlag.brennweite && vorschlag.cropfaktor)
        vorschlag.bildfeld = BildfeldVon(vorschlag.projektion, *vorschlag.brennweite * vorschlag.cropfaktor->wert,
                                         seitenverhaeltnisVon(exif));
    // The last test is true only when the flag is unknown; a lens known to be no fisheye still
    // counts as something to go by.
    if (!vorschlag.brennweite && !vorschlag.cropfaktor && !vorschlag.fisheye)
        return std::nullopt;
    return vorschlag;
}

QString VorschlagsFrage(const Profilvorschlag& vorschlag)
{
    // An unknown fisheye flag still asks; only a known non-fisheye gives no question.
    if (vorschlag.fisheye == false)
        return {};
    QString frage = vorschlag.kamera.isEmpty() ? QStringLiteral("Foto")
                                               : QStringLiteral("Foto: ") + vorschlag.kamera;
    const bool fisheye = vorschlag.fisheye == true;
    // For an unknown flag the focal length appears without "Fisheye", e.g. " mit 50 mm".
    if (vorschlag.brennweite)
        frage += QStringLiteral(" mit %1 mm").arg(dezimal(*vorschlag.brennweite)) + (fisheye ? QStringLiteral(" Fisheye") : QString());
    else if (fisheye)
        frage += QStringLiteral(" mit Fisheye");
    QStringList klammer;
    if (fisheye && vorschlag.bildfeld)
        klammer << (*vorschlag.bildfeld == Bildfeld::Zirkulaer ? QStringLiteral("zirkulär") : QStringLiteral("Vollbild"));
    if (vorschlag.cropfaktor)
        klammer << Sensorbezeichnung(vorschlag.cropfaktor->wert);
    if (!klammer.isEmpty())
        frage += QStringLiteral(" (%1)").arg(klammer.join(QStringLiteral(", ")));
    return frage + QStringLiteral(" – Profil übernehmen?");
}

bool VorschlagPasst(const Profilvorschlag& vorschlag, Objektivtyp objektiv, double brennweite, double cropfaktor,
                    double toleranz)
{
    // A known type must match exactly. For a fisheye of unknown projection only circular versus
    // full frame is compared, and only against those two profile types. Other types pass this
    // step.
    if (const std::optional<Objektivtyp> typ = vorschlag.objektivtyp()) {
        if (*typ != objektiv)
            return false;
    } else if (vorschlag.fisheye == true && vorschlag.bildfeld
               && (objektiv == Objektivtyp::Vollbild || objektiv == Objektivtyp::Zirkulaer)) {
        // Of the profile's equidistant pair the type is how the lens fills the frame.
        if ((*vorschlag.bildfeld == Bildfeld::Zirkulaer) != (objektiv == Objektivtyp::Zirkulaer))
            return false;
    }
    // Values the suggestion lacks are not compared.
    if (vorschlag.brennweite && !nahe(brennweite, *vorschlag.brennweite, toleranz))
        return false;
    if (vorschlag.cropfaktor && !nahe(cropfaktor, vorschlag.cropfaktor->wert, toleranz))
        return false;
    return true;
}

double CropfaktorVon(const Profil& profil)
{
    // Tabelle leaves the switch and is looked up in the table below.
    switch (profil.sensorangabe.quelle) {
    case Sensorquelle::Tabelle: break;
    case Sensorquelle::Cropfaktor:
    case Sensorquelle::AusFoto: return profil.sensorangabe.cropfaktor;
    case Sensorquelle::Seiten:
        // Example: 36 x 24 mm gives a diagonal of 43.27 mm and so a crop of 1.
        return KleinbildDiagonale / std::hypot(profil.sensorangabe.breiteMm, profil.sensorangabe.hoeheMm);
    }
    return TabellenCropfaktor(profil.sensor);
}

void WendeVorschlagAn(const Profilvorschlag& vorschlag, Profil& profil)
{
    // objektivtyp() gives a type only when projektion is set, so the dereference below has a
    // value. A circular lens keeps its projection in kreisprojektion, with the approximated Thoby
    // stored as Thoby.
    if (const std::optional<Objektivtyp> typ = vorschlag.objektivtyp()) {
        if (vorschlag.bildfeld == Bildfeld::Zirkulaer) {
            profil.objektiv = Objektivtyp::Zirkulaer;
            profil.kreisprojektion = *vorschlag.projektion == Linsenart::ThobyGenaehert ? Linsenart::Thoby
                                                                                         : *vorschlag.projektion;
        } else {
            profil.objektiv = *typ;
        }
    } else if (vorschlag.fisheye == true && vorschlag.bildfeld) {
        // a fisheye of unknown projection: equidistant, the usual one
        profil.objektiv = *vorschlag.bildfeld == Bildfeld::Zirkulaer ? Objektivtyp::Zirkulaer : Objektivtyp::Vollbild;
    }
    // Focal lengths outside (0, GroessteBrennweite] leave the profile's value unchanged.
    if (vorschlag.brennweite && *vorschlag.brennweite > 0 && *vorschlag.brennweite <= Ini::GroessteBrennweite)
        profil.brennweite = *vorschlag.brennweite;
    if (vorschlag.cropfaktor) {
        const double crop = vorschlag.cropfaktor->wert;
        // The first table sensor within tolerance in this order wins.
        for (Sensorgroesse s : {Sensorgroesse::FourThirds, Sensorgroesse::ApscCanon, Sensorgroesse::ApscNikon,
                                Sensorgroesse::Vollformat}) {
            if (std::abs(TabellenCropfaktor(s) / crop - 1) <= VorschlagsToleranz) {
                profil.sensor = s;
                // Clears the explicit sensor entry to its default so that the chosen table sensor
                // applies.
                profil.sensorangabe = Sensorangabe();
                return;
            }
        }
        // Rounded to three decimals: 1.5324 becomes 1.532.
        profil.sensorangabe = Sensorangabe{Sensorquelle::Cropfaktor, std::round(crop * 1000) / 1000, 0, 0};
    }
}

namespace {

std::optional<Cropfaktor> cropfaktorAus(const FotoExif& exif)
{
    // Looks the camera up in the system's lensfun database, then runs the same chain as
    // SchlageProfilVor.
    return CropfaktorVon(exif, Linsendatenbank::system().nachschlagen(exif).kamera);
}

} // namespace

std::optional<Cropfaktor> CropfaktorDesFotos(const std::optional<QString>& exiftool, ProzessLaeufer& laeufer, const QString& foto)
{
    return cropfaktorAus(LiesFotoExifEinzeln(exiftool, laeufer, foto));
}

// Differs from the overload above only in reading the Exif through the caller's ExifTool session.
std::optional<Cropfaktor> CropfaktorDesFotos(ExifSitzung& sitzung, ProzessLaeufer& laeufer, const QString& foto)
{
    return cropfaktorAus(LiesFotoExifEinzeln(sitzung, laeufer, foto));
}
