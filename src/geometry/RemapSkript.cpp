#include "geometry/RemapSkript.h"

#include "app/Pfade.h"

#include "app/Fehler.h"
#include "app/PrivaterOrdner.h"
#include "geometry/Ausgabegeometrie.h"
#include "geometry/Nona.h"
#include "geometry/Objektiv.h"
#include "geometry/Remapper.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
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

// Removes a file when the scope ends, unless released.
class Aufraeumen {
public:
    explicit Aufraeumen(QString pfad) : m_pfad(std::move(pfad)) {}
    ~Aufraeumen()
    {
        if (!m_pfad.isEmpty())
            QFile::remove(m_pfad);
    }
    void loslassen() { m_pfad.clear(); }
    Aufraeumen(const Aufraeumen&) = delete;
    Aufraeumen& operator=(const Aufraeumen&) = delete;

private:
    QString m_pfad;
};

} // namespace

QString FormatiereZahl(double wert)
{
    if (!std::isfinite(wert))
        throw VorlanFehler(QStringLiteral("Ein Winkel für das Remap-Skript ist keine endliche Zahl."));
    return Ini::alsZahl(wert);
}

QString FormatStueck(const IniDaten& daten, const QString& eingabe)
{
    if (IstTiffEndung(eingabe))
        return QStringLiteral("\"TIFF c:") + daten.zeile(Ini::TifKompression) + QLatin1Char('"');
    if (IstJpegEndung(eingabe))
        return QStringLiteral("\"JPEG q") + daten.zeile(Ini::JpgQualitaet) + QLatin1Char('"');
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

Orientierung RemapDrehung(const IniDaten& daten, int breite, int hoehe, Orientierung original)
{
    const QString projektion = daten.profilWert(Ini::Profil::Projektion);
    if (projektion == Ini::Projektionen.at(0))
        return breite > hoehe ? Orientierung() : Orientierung::drehung(3);
    if (projektion == Ini::Projektionen.at(1))
        // A mirror before the turn reverses its sense; the mirror itself stays for the output's tag.
        return Orientierung::drehung(original.gespiegelt() ? -original.viertel() : original.viertel());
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

QStringList RemapSkriptZeilen(const IniDaten& daten, const RemapAuftrag& auftrag)
{
    PruefeSkriptPfad(auftrag.eingabe);
    const int w = auftrag.breite;
    const int h = auftrag.hoehe;
    const double f = Brennweite(daten);
    const QString format = FormatStueck(daten, auftrag.eingabe);
    const SensorSeiten seiten = EffectiveSensorSize(daten, w, h);
    const Bildwinkel winkel = LensFieldOfView(daten, f, seiten.kurz, seiten.lang);
    const QString projektion = daten.profilWert(Ini::Profil::Projektion);
    const QString stauchung = daten.profilWert(Ini::Profil::Stauchung);
    const QString pfad = QStringLiteral(" n\"") + auftrag.eingabe + QLatin1Char('"');
    const QString kopfBild = QStringLiteral("o w") + zahl(w) + QStringLiteral(" h") + zahl(h) + QStringLiteral(" f") +
                             winkel.code + QStringLiteral(" v");
    const QString panini = QStringLiteral(" P\"") + stauchung + QStringLiteral(" 0 0\"");
    const bool quer = w > h;

    QString panorama;
    QString bild;
    if (projektion == Ini::Projektionen.at(2)) {
        const double v = RectilinearFieldOfView(w, h, winkel.kurz);
        panorama = QStringLiteral("p f0 w") + zahl(w) + QStringLiteral(" h") + zahl(h) + QStringLiteral(" v") +
                   FormatiereZahl(v) + QStringLiteral(" n") + format;
        bild = kopfBild + FormatiereZahl(quer ? winkel.lang : winkel.kurz) + QStringLiteral(" y0 p0 r0") + pfad;
    } else if (projektion == Ini::Projektionen.at(0)) {
        const Leinwand l = PaniniCanvas(daten, w, h, winkel, seiten.lang, f, auftrag.orientierung);
        // A portrait photo is rolled by 270 degrees, so the panorama is laid out in landscape.
        panorama = QStringLiteral("p f19 w") + zahl(quer ? l.cw : l.ch) + QStringLiteral(" h") +
                   zahl(quer ? l.ch : l.cw) + QStringLiteral(" v") + FormatiereZahl(l.v) + QStringLiteral(" n") +
                   format + panini;
        bild = kopfBild + (quer ? FormatiereZahl(winkel.lang) + QStringLiteral(" y0 p0 r0")
                                : FormatiereZahl(winkel.kurz) + QStringLiteral(" y0 p0 r270")) +
               pfad;
    } else if (projektion == Ini::Projektionen.at(1)) {
        // The photo as shown is levelled: the script turns it upright (roll) and tilts it back (pitch).
        const Orientierung original = Orientierung::ausExif(auftrag.orientierung ? auftrag.orientierung() : 1);
        const Orientierung drehung = RemapDrehung(daten, w, h, original);
        const QSize gezeigt = drehung.angezeigt(QSize(w, h));
        const HorizontLeinwand l = HorizontCanvas(daten, gezeigt.width(), gezeigt.height(), auftrag.scheitelAnteil);
        const double nick = l.neigungGrad == 0 ? 0.0 : -l.neigungGrad;
        panorama = QStringLiteral("p f19 w") + zahl(l.breite) + QStringLiteral(" h") + zahl(l.hoehe) +
                   QStringLiteral(" v") + FormatiereZahl(l.v) + QStringLiteral(" n") + format + panini +
                   QStringLiteral(" S0,") + zahl(l.breite) + QLatin1Char(',') + zahl(l.oben) + QLatin1Char(',') +
                   zahl(l.unten);
        bild = kopfBild + FormatiereZahl(quer ? winkel.lang : winkel.kurz) + QStringLiteral(" y0 p") +
               FormatiereZahl(nick) + QStringLiteral(" r") + zahl(90 * drehung.viertel()) + pfad;
    } else {
        return {};
    }
    return {panorama, bild, QStringLiteral("m i") + daten.zeile(Ini::Interpolation)};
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

QSize RemapImage(const IniDaten& daten, const Arbeitsumgebung& umgebung, ProzessLaeufer& laeufer,
                const RemapAuftrag& auftrag)
{
    std::unique_ptr<Remapper> remapper;
    try {
        remapper = RemapperFuer(daten.profilWert(Ini::Profil::PfadZuNona), laeufer);
    } catch (const VorlanFehler& e) {
        const QString foto = QDir::toNativeSeparators(auftrag.quellFoto.isEmpty() ? auftrag.eingabe : auftrag.quellFoto);
        throw VorlanFehler(QStringLiteral("Nona konnte %1 nicht entzerren: %2").arg(foto, e.text()));
    }
    return RemapImage(daten, umgebung, *remapper, auftrag);
}

QSize RemapImage(const IniDaten& daten, const Arbeitsumgebung& umgebung, Remapper& remapper, const RemapAuftrag& auftrag)
{
    const QString foto = QDir::toNativeSeparators(auftrag.quellFoto.isEmpty() ? auftrag.eingabe : auftrag.quellFoto);
    const QString wer = remapper.name();
    auto fehler = [&](const QString& grund) {
        return VorlanFehler(QStringLiteral("%1 konnte %2 nicht entzerren: %3").arg(wer, foto, grund));
    };

    QStringList zeilen;
    try {
        zeilen = RemapSkriptZeilen(daten, auftrag);
    } catch (const VorlanFehler& e) {
        throw fehler(e.text());
    }
    if (zeilen.isEmpty())
        throw fehler(QStringLiteral("Das Profil enthält die unbekannte Projektion \"%1\".")
                         .arg(daten.profilWert(Ini::Profil::Projektion)));
    if (auftrag.ausgabe.isEmpty())
        throw fehler(QStringLiteral("Es ist keine Ausgabedatei angegeben."));
    const QSize leinwand = SkriptBildgroesse(zeilen);
    PruefePixelzahl(foto, leinwand.width(), leinwand.height(), true);

    // The remapper appends its own extension to whatever follows "-o" (see NonaGeschriebeneDatei). It writes
    // under a short name inside a private directory made beside the output, so that nobody can put a link
    // where it writes and a long output name still leaves room; the result is moved to the exact output path
    // only once it is complete. Concurrent jobs each have their own directory.
    const bool tiff = FormatStueck(daten, auftrag.eingabe).startsWith(QLatin1String("\"TIFF"));
    const QString ordner = QFileInfo(auftrag.ausgabe).absolutePath();
    std::optional<PrivaterOrdner> privat;
    try {
        privat.emplace(ordner);
    } catch (const VorlanFehler& e) {
        throw fehler(e.text());
    }
    const QString arbeitsname = privat->datei(tiff ? QStringLiteral("n.tif") : QStringLiteral("n.jpg"));
    const QString geschrieben = NonaGeschriebeneDatei(arbeitsname, tiff);

    const QString skript = umgebung.arbeitsDatei(QStringLiteral("Vorlan.pto"));
    Aufraeumen skriptWeg(skript);
    try {
        SchreibeRemapSkript(zeilen, skript);
    } catch (const VorlanFehler& e) {
        throw fehler(e.text());
    }

    QByteArray gesagt;
    try {
        gesagt = remapper.fuehreAus(skript, arbeitsname);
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
    // A remapper that exits 0 may still leave a cut-off file (a full disk, a decoder that only warned).
    QSize geschriebenGroesse;
    try {
        geschriebenGroesse = PruefeBilddaten(geschrieben);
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
    std::error_code fehlerCode;
    std::filesystem::rename(dateisystemPfad(geschrieben), dateisystemPfad(auftrag.ausgabe), fehlerCode);
    if (fehlerCode)
        throw fehler(QStringLiteral("Das Ergebnis lässt sich nicht unter %1 speichern (%2).")
                         .arg(QDir::toNativeSeparators(auftrag.ausgabe), QString::fromLocal8Bit(fehlerCode.message())));
    return leinwand;
}
