#include "geometry/RemapSkript.h"

#include "app/Pfade.h"

#include "app/Fehler.h"
#include "app/PrivaterOrdner.h"
#include "geometry/Ausgabegeometrie.h"
#include "remap/Nona.h"
#include "remap/NonaEingabe.h"
#include "geometry/Objektiv.h"
#include "remap/Remapper.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"
#include "remap/RemapParameter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <filesystem>
#include <system_error>

namespace {

QString zahl(int wert) { return QString::number(wert); }

std::filesystem::path dateisystemPfad(const QString& pfad)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(pfad.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(pfad).toStdString());
#endif
}

// How far (0..255) a result's colours may stray from a small rendering of its photo. Correct results of real
// fisheye photos stayed within 1.3 levels (the two sides are shrunk differently); misread ones were 47 and more.
constexpr double MaxFarbAbweichung = 12;

} // namespace

QString FormatiereZahl(double wert)
{
    if (!std::isfinite(wert))
        throw VorlanFehler(QStringLiteral("Ein Winkel für das Remap-Skript ist keine endliche Zahl."));
    return Ini::alsZahl(wert);
}

QString FormatStueck(const Einstellungen& einstellungen, const QString& eingabe)
{
    if (IstTiffEndung(eingabe))
        return QStringLiteral("\"TIFF c:") + einstellungen.tifKompression + QLatin1Char('"');
    if (IstJpegEndung(eingabe))
        return QStringLiteral("\"JPEG q") + zahl(einstellungen.jpgQualitaet) + QLatin1Char('"');
    return {};
}

void PruefeSkriptPfad(const QString& pfad)
{
    // The script holds the path between double quotes on one line; it has no escape for either.
    if (pfad.contains(QLatin1Char('"')) || pfad.contains(QLatin1Char('\n')) || pfad.contains(QLatin1Char('\r')))
        throw VorlanFehler(QStringLiteral("Der Pfad %1 enthält ein Anführungszeichen oder einen Zeilenumbruch; "
                                          "Nona kann ihn nicht lesen. Bitte die Datei umbenennen.")
                               .arg(QDir::toNativeSeparators(pfad)));
}

Orientierung RemapDrehung(Projektion projektion, int /*breite*/, int /*hoehe*/, Orientierung original)
{
    switch (projektion) {
    case Projektion::Panini:
    case Projektion::HorizontBegradigen:
        // A mirror before the turn reverses its sense; the mirror itself stays for the output's tag.
        return Orientierung::drehung(original.gespiegelt() ? -original.viertel() : original.viertel());
    case Projektion::Rektilinear:
        break;
    }
    return {};
}

Orientierung AusgabeOrientierung(Orientierung original, Orientierung drehung)
{
    return original.nach(drehung.invers());
}

double ScheitelAnteil(int zeile, int hoehe)
{
    if (hoehe <= 0)
        return 0.5;
    return (std::clamp(zeile, 0, hoehe - 1) + 0.5) / hoehe;
}

namespace {

// The circle of a circular fisheye, when the profile has one and the job names it.
std::optional<Bildkreis> kreisVon(const Profil& profil, const RemapAuftrag& auftrag)
{
    if (profil.objektiv != Objektivtyp::Zirkulaer)
        return std::nullopt;
    return auftrag.bildkreis;
}

KreisAusschnitt ausschnittFuer(const FotoLinse& linse, int breite, int hoehe)
{
    const Bildkreis& k = *linse.kreis;
    int links = std::max(0, static_cast<int>(std::ceil(k.mitteX - k.radius)));
    int rechts = std::min(breite, static_cast<int>(std::floor(k.mitteX + k.radius)) + 1);
    int oben = std::max(0, static_cast<int>(std::ceil(k.mitteY - k.radius)));
    int unten = std::min(hoehe, static_cast<int>(std::floor(k.mitteY + k.radius)) + 1);
    // The script's field of view goes across the box's width from its centre: a projection whose radius
    // ends at the rim (orthographic at 180 degrees) has no angle for half a pixel beyond it, so the box loses
    // the column farther from the centre until it fits.
    const double groesster = linse.linse.f * GroessterLinsenradius(linse.linse.art) * (1 - 1e-9);
    while (rechts - links > 1 && (rechts - links) / 2.0 > groesster) {
        if (k.mitteX - links > rechts - 1 - k.mitteX)
            ++links;
        else
            --rechts;
    }
    return {links, oben, rechts - links, unten - oben};
}

struct Bildzeile {
    QString kopf;  // "o w.. h.. f.. v.."
    QString mitte; // " d.. e.." for a shifted centre
};

} // namespace

std::optional<KreisAusschnitt> KreisAusschnittFuer(const Profil& profil, const RemapAuftrag& auftrag)
{
    const std::optional<Bildkreis> kreis = kreisVon(profil, auftrag);
    if (!kreis)
        return std::nullopt;
    const FotoLinse linse = LinseAufFoto(profil, auftrag.breite, auftrag.hoehe, kreis);
    return ausschnittFuer(linse, auftrag.breite, auftrag.hoehe);
}

QStringList RemapSkriptZeilen(const Profil& profil, const Einstellungen& einstellungen, const RemapAuftrag& auftrag)
{
    PruefeSkriptPfad(auftrag.eingabe);
    const int w = auftrag.breite;
    const int h = auftrag.hoehe;
    const QString format =
        FormatStueck(einstellungen, auftrag.formatDatei.isEmpty() ? auftrag.eingabe : auftrag.formatDatei);
    const std::optional<Bildkreis> kreis = kreisVon(profil, auftrag);
    const FotoLinse linse = LinseAufFoto(profil, w, h, kreis);
    const SensorSeiten seiten = kreis ? SensorSeiten{} : SensorSeitenVon(profil.sensorangabe, profil.sensor, w, h);
    const Bildwinkel winkel{QString::number(linse.code), linse.kurz, linse.lang};
    const double pixelWinkel = kreis ? linse.pixelWinkel() : 0.0;
    const QString pfad = QStringLiteral(" n\"") + auftrag.eingabe + QLatin1Char('"');
    const bool quer = w > h;

    // The image line: the whole photo, or a circle's box, whose field of view goes across its width.
    Bildzeile bildzeile;
    if (kreis) {
        const KreisAusschnitt a = ausschnittFuer(linse, w, h);
        const double v = linse.linse.bildwinkel(a.breite) * 180 / M_PI;
        bildzeile.kopf = QStringLiteral("o w") + zahl(a.breite) + QStringLiteral(" h") + zahl(a.hoehe) +
                         QStringLiteral(" f") + winkel.code + QStringLiteral(" v") + FormatiereZahl(v);
        const double d = kreis->mitteX - (a.links + a.breite / 2.0 - 0.5);
        const double e = kreis->mitteY - (a.oben + a.hoehe / 2.0 - 0.5);
        bildzeile.mitte = QStringLiteral(" d") + FormatiereZahl(d) + QStringLiteral(" e") + FormatiereZahl(e);
    } else {
        bildzeile.kopf = QStringLiteral("o w") + zahl(w) + QStringLiteral(" h") + zahl(h) + QStringLiteral(" f") +
                         winkel.code + QStringLiteral(" v") + FormatiereZahl(quer ? winkel.lang : winkel.kurz);
    }
    const QString panini = QStringLiteral(" P\"") + zahl(profil.stauchung) + QStringLiteral(" 0 0\"");
    auto orientierung = [&] { return Orientierung::ausExif(auftrag.orientierung ? auftrag.orientierung() : Exif::Aufrecht); };

    QString panorama;
    QString bild;
    switch (profil.projektion) {
    case Projektion::Rektilinear: {
        const double v = RectilinearFieldOfView(w, h, winkel.kurz);
        panorama = QStringLiteral("p f0 w") + zahl(w) + QStringLiteral(" h") + zahl(h) + QStringLiteral(" v") +
                   FormatiereZahl(v) + QStringLiteral(" n") + format;
        bild = bildzeile.kopf + QStringLiteral(" y0 p0 r0") + bildzeile.mitte + pfad;
        break;
    }
    case Projektion::Panini: {
        // The photo is laid out as shown, so that the Panini's straight columns are its verticals.
        const Orientierung drehung = RemapDrehung(profil.projektion, w, h, orientierung());
        const QSize gezeigt = drehung.angezeigt(QSize(w, h));
        const Leinwand l = PaniniCanvas(profil, einstellungen.groessenoptimierung, gezeigt.width(), gezeigt.height(),
                                        winkel, seiten.lang, pixelWinkel);
        panorama = QStringLiteral("p f19 w") + zahl(l.cw) + QStringLiteral(" h") + zahl(l.ch) + QStringLiteral(" v") +
                   FormatiereZahl(l.v) + QStringLiteral(" n") + format + panini;
        bild = bildzeile.kopf + QStringLiteral(" y0 p0 r") + zahl(90 * drehung.viertel()) + bildzeile.mitte + pfad;
        break;
    }
    case Projektion::HorizontBegradigen: {
        // The photo as shown is levelled: the script turns it upright (roll) and tilts it back (pitch).
        const Orientierung original = orientierung();
        const Orientierung drehung = RemapDrehung(profil.projektion, w, h, original);
        const QSize gezeigt = drehung.angezeigt(QSize(w, h));
        std::optional<Bildkreis> gezeigterKreis;
        if (kreis) {
            // pixel centres at integers here, continuous coordinates (edges at integers) there
            const QPointF mitte = drehung.punkt(QPointF(kreis->mitteX + 0.5, kreis->mitteY + 0.5), QSize(w, h));
            gezeigterKreis = Bildkreis{mitte.x() - 0.5, mitte.y() - 0.5, kreis->radius};
        }
        const HorizontLeinwand l = HorizontCanvas(profil, einstellungen.groessenoptimierung, gezeigt.width(),
                                                  gezeigt.height(), auftrag.scheitelAnteil, gezeigterKreis);
        const double nick = l.neigungGrad == 0 ? 0.0 : -l.neigungGrad;
        panorama = QStringLiteral("p f19 w") + zahl(l.breite) + QStringLiteral(" h") + zahl(l.hoehe) +
                   QStringLiteral(" v") + FormatiereZahl(l.v) + QStringLiteral(" n") + format + panini +
                   QStringLiteral(" S0,") + zahl(l.breite) + QLatin1Char(',') + zahl(l.oben) + QLatin1Char(',') +
                   zahl(l.unten);
        bild = bildzeile.kopf + QStringLiteral(" y0 p") + FormatiereZahl(nick) + QStringLiteral(" r") +
               zahl(90 * drehung.viertel()) + bildzeile.mitte + pfad;
        break;
    }
    }
    return {panorama, bild, QStringLiteral("m i") + zahl(einstellungen.interpolation)};
}

Remap::RemapParameter RemapJob(const Profil& profil, const Einstellungen& einstellungen, const RemapAuftrag& auftrag)
{
    const QStringList zeilen = RemapSkriptZeilen(profil, einstellungen, auftrag);
    Remap::RemapParameter p = Remap::LiesRemapSkript(zeilen.join(QLatin1Char('\n')).toStdString(), "Skript");
    const std::optional<Bildkreis> kreis = kreisVon(profil, auftrag);
    if (kreis) {
        const FotoLinse linse = LinseAufFoto(profil, auftrag.breite, auftrag.hoehe, kreis);
        p.bildBreite = auftrag.breite;
        p.bildHoehe = auftrag.hoehe;
        p.d = linse.d;
        p.e = linse.e;
        p.brennweitePixel = linse.linse.f;
        p.bildkreis = kreis;
    }
    return p;
}

QSize SkriptBildgroesse(const QStringList& zeilen)
{
    if (zeilen.isEmpty() || !zeilen.first().startsWith(QLatin1String("p ")))
        return {};
    const QString& p = zeilen.first();
    // Options outside the quoted format text: " w1234", " h567", " S0,100,0,50".
    static const QRegularExpression breite(QStringLiteral(" w(\\d+)"));
    static const QRegularExpression hoehe(QStringLiteral(" h(\\d+)"));
    static const QRegularExpression zuschnitt(QStringLiteral(" S(\\d+),(\\d+),(\\d+),(\\d+)"));
    const auto s = zuschnitt.match(p);
    if (s.hasMatch())
        return QSize(s.captured(2).toInt() - s.captured(1).toInt(), s.captured(4).toInt() - s.captured(3).toInt());
    const auto w = breite.match(p);
    const auto h = hoehe.match(p);
    if (!w.hasMatch() || !h.hasMatch())
        return {};
    return QSize(w.captured(1).toInt(), h.captured(1).toInt());
}

void SchreibeRemapSkript(const QStringList& zeilen, const QString& pfad)
{
    QFile datei(pfad);
    const QByteArray inhalt = (zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate) || datei.write(inhalt) != inhalt.size() || !datei.flush())
        throw VorlanFehler(QStringLiteral("Das Skript %1 lässt sich nicht schreiben (%2).")
                               .arg(QDir::toNativeSeparators(pfad), datei.errorString()));
}

namespace {

QString fotoName(const RemapAuftrag& auftrag)
{
    return QDir::toNativeSeparators(auftrag.quellFoto.isEmpty() ? auftrag.eingabe : auftrag.quellFoto);
}

} // namespace

QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, const Arbeitsumgebung& umgebung,
                 ProzessLaeufer& laeufer, const RemapAuftrag& auftrag)
{
    std::unique_ptr<Remapper> remapper;
    try {
        remapper = RemapperFuer(profil.nonaPfad, laeufer);
    } catch (const VorlanFehler& e) {
        throw VorlanFehler(QStringLiteral("Nona konnte %1 nicht entzerren: %2").arg(fotoName(auftrag), e.text()));
    }
    return RemapImage(profil, einstellungen, umgebung, *remapper, auftrag);
}

QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, const Arbeitsumgebung& umgebung,
                 Remapper& remapper, const RemapAuftrag& auftrag)
{
    const QString foto = fotoName(auftrag);
    const QString wer = remapper.name();
    auto fehler = [&](const QString& grund) {
        return VorlanFehler(QStringLiteral("%1 konnte %2 nicht entzerren: %3").arg(wer, foto, grund));
    };

    QStringList zeilen;
    try {
        zeilen = RemapSkriptZeilen(profil, einstellungen, auftrag);
    } catch (const VorlanFehler& e) {
        throw fehler(e.text());
    }
    if (auftrag.ausgabe.isEmpty())
        throw fehler(QStringLiteral("Es ist keine Ausgabedatei angegeben."));
    const QSize leinwand = SkriptBildgroesse(zeilen);
    PruefePixelzahl(foto, leinwand.width(), leinwand.height(), true);

    // The remapper appends its own extension to whatever follows "-o" (see NonaGeschriebeneDatei). It writes
    // under a short name inside a private directory made beside the output, so that nobody can put a link
    // where it writes and a long output name still leaves room; the result is moved to the exact output path
    // only once it is complete. Concurrent jobs each have their own directory.
    const bool tiff = FormatStueck(einstellungen, auftrag.formatDatei.isEmpty() ? auftrag.eingabe : auftrag.formatDatei).startsWith(QLatin1String("\"TIFF"));
    const QString ordner = QFileInfo(auftrag.ausgabe).absolutePath();
    std::optional<PrivaterOrdner> privat;
    try {
        privat.emplace(ordner);
    } catch (const VorlanFehler& e) {
        throw fehler(e.text());
    }
    const QString arbeitsname = privat->datei(tiff ? QStringLiteral("n.tif") : QStringLiteral("n.jpg"));
    const QString geschrieben = NonaGeschriebeneDatei(arbeitsname, tiff);

    // Work files under names of their own: the window's preview and its batch may remap at the same time.
    auto arbeitsdatei = [&](const QString& name, const QString& endung) {
        auto datei = std::make_unique<QTemporaryFile>(umgebung.arbeitsDatei(name + QStringLiteral("-XXXXXX") + endung));
        if (!datei->open())
            throw fehler(QStringLiteral("Im Arbeitsordner lässt sich keine Datei anlegen (%1).").arg(datei->errorString()));
        datei->close();
        return datei;
    };

    // The job on the whole photo, for the built-in remapper (before it runs) and for holding an external
    // remapper's result against (after it ran, so that its own refusal of a photo comes first).
    Remap::RemapParameter job;
    auto werteDesAuftrags = [&] {
        try {
            job = RemapJob(profil, einstellungen, auftrag);
        } catch (const VorlanFehler& e) {
            throw fehler(e.text());
        }
    };
    if (remapper.nimmtWerte())
        werteDesAuftrags();

    // A photo an external remapper would misread reaches it as a plain copy of its pixels, under the photo's
    // own extension (which decides the output's format); a circular fisheye as a copy of its circle's box,
    // transparent outside the circle.
    std::unique_ptr<QTemporaryFile> kopie;
    const std::optional<KreisAusschnitt> ausschnitt = KreisAusschnittFuer(profil, auftrag);
    if (!remapper.nimmtWerte() && (ausschnitt || !remapper.liestRichtig(auftrag.eingabe))) {
        kopie = arbeitsdatei(QStringLiteral("Vorlan-Kopie"), ausschnitt ? QStringLiteral(".tif") : DateiEndung(auftrag.eingabe));
        RemapAuftrag mitKopie = auftrag;
        mitKopie.eingabe = kopie->fileName();
        mitKopie.formatDatei = auftrag.formatDatei.isEmpty() ? auftrag.eingabe : auftrag.formatDatei;
        try {
            if (ausschnitt)
                SchreibeKreisKopie(auftrag.eingabe, mitKopie.eingabe, *auftrag.bildkreis, ausschnitt->links,
                                   ausschnitt->oben, ausschnitt->breite, ausschnitt->hoehe);
            else
                SchreibeNonaKopie(auftrag.eingabe, mitKopie.eingabe);
            zeilen = RemapSkriptZeilen(profil, einstellungen, mitKopie);
        } catch (const VorlanAblehnung&) {
            throw;
        } catch (const VorlanFehler& e) {
            throw fehler(QStringLiteral("Die Arbeitskopie des Fotos lässt sich nicht anlegen.\n") + e.text());
        }
    }

    const std::unique_ptr<QTemporaryFile> skriptDatei = arbeitsdatei(QStringLiteral("Vorlan"), QStringLiteral(".pto"));
    const QString skript = skriptDatei->fileName();
    try {
        SchreibeRemapSkript(zeilen, skript);
    } catch (const VorlanFehler& e) {
        throw fehler(e.text());
    }

    QByteArray gesagt;
    try {
        gesagt = remapper.fuehreAus(skript, job, arbeitsname);
    } catch (const VorlanFehler& e) {
        throw fehler(e.text());
    }

    const QFileInfo info(geschrieben);
    if (!info.exists() || info.size() == 0) {
        QString grund = (info.exists() ? QStringLiteral("%1 hat eine leere Datei geschrieben.")
                                       : QStringLiteral("%1 hat keine Ausgabedatei geschrieben."))
                            .arg(wer);
        const QString ende = NonaMeldungsende(gesagt);
        if (!ende.isEmpty())
            grund += QStringLiteral("\nMeldung von %1:\n").arg(wer) + ende;
        throw fehler(grund);
    }
    // A remapper that exits 0 may still leave a cut-off file (a full disk, a decoder that only warned); one that
    // vouches for its whole result is taken at its word, and only its header is read for the size.
    QSize geschriebenGroesse;
    try {
        if (remapper.beleg().ausgabeGanz) {
            const BildGroesse kopf = ReadImageSize(geschrieben);
            if (kopf.fehler)
                throw VorlanFehler(QStringLiteral("Der Kopf der Datei ist nicht lesbar."));
            geschriebenGroesse = QSize(kopf.breite, kopf.hoehe);
        } else {
            geschriebenGroesse = PruefeBilddaten(geschrieben);
        }
    } catch (const VorlanFehler& e) {
        throw fehler(QStringLiteral("%1 hat kein vollständiges Bild geschrieben.\n").arg(wer) + e.text());
    }
    if (geschriebenGroesse != leinwand)
        throw fehler(QStringLiteral("%1 hat ein Bild von %2 × %3 statt %4 × %5 Pixeln geschrieben.")
                         .arg(wer)
                         .arg(geschriebenGroesse.width())
                         .arg(geschriebenGroesse.height())
                         .arg(leinwand.width())
                         .arg(leinwand.height()));
    if (remapper.ergebnisVergleichen()) {
        double abweichung = -1;
        werteDesAuftrags();
        try {
            Remap::RemapParameter vergleich = job;
            if (kopie && !ausschnitt)
                vergleich.eingabe = QFile::encodeName(kopie->fileName()).toStdString(); // a layout only the copy has
            abweichung = ErgebnisAbweichung(vergleich, geschrieben);
        } catch (const VorlanFehler& e) {
            throw fehler(QStringLiteral("Das Ergebnis lässt sich nicht mit dem Foto vergleichen.\n") + e.text());
        }
        if (abweichung > MaxFarbAbweichung)
            throw VorlanAblehnung(
                QStringLiteral("%1 hat für %2 ein Bild geschrieben, das dem Foto nicht gleicht (die Farben weichen im "
                               "Mittel um %3 von 255 Stufen ab); es wird verworfen.")
                    .arg(wer, foto, QString::number(abweichung, 'f', 1)));
    }
    std::error_code fehlerCode;
    std::filesystem::rename(dateisystemPfad(geschrieben), dateisystemPfad(auftrag.ausgabe), fehlerCode);
    if (fehlerCode)
        throw fehler(QStringLiteral("Das Ergebnis lässt sich nicht unter %1 speichern (%2).")
                         .arg(QDir::toNativeSeparators(auftrag.ausgabe), QString::fromLocal8Bit(fehlerCode.message())));
    return leinwand;
}
