#include "remap/Entzerren.h"

#include "app/Fehler.h"
#include "app/PrivaterOrdner.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"
#include "remap/Nona.h"
#include "remap/NonaEingabe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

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
        remapper = RemapperFuer(profil.remapper, laeufer, umgebung);
    } catch (const VorlanFehler& e) {
        throw VorlanFehler(QStringLiteral("Nona konnte %1 nicht entzerren: %2").arg(fotoName(auftrag), e.text()));
    }
    return RemapImage(profil, einstellungen, *remapper, auftrag);
}

QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, Remapper& remapper, const RemapAuftrag& auftrag,
                 const std::function<void(double)>& fortschritt)
{
    const QString foto = fotoName(auftrag);
    const QString wer = remapper.name();
    auto fehler = [&](const QString& grund) {
        return VorlanFehler(QStringLiteral("%1 konnte %2 nicht entzerren: %3").arg(wer, foto, grund));
    };

    Remap::RemapParameter job;
    try {
        job = RemapJob(profil, einstellungen, auftrag);
    } catch (const VorlanFehler& e) {
        throw fehler(e.text());
    }
    if (auftrag.ausgabe.isEmpty())
        throw fehler(QStringLiteral("Es ist keine Ausgabedatei angegeben."));
    const QSize leinwand(Remap::GeschriebeneBreite(job), Remap::GeschriebeneHoehe(job));
    PruefePixelzahl(foto, leinwand.width(), leinwand.height(), true);

    // The remapper appends its own extension to whatever follows "-o" (see NonaGeschriebeneDatei). It writes
    // under a short name inside a private directory made beside the output, so that nobody can put a link
    // where it writes and a long output name still leaves room; the result is moved to the exact output path
    // only once it is complete. Concurrent jobs each have their own directory.
    const bool tiff = job.format == Remap::Dateiformat::Tiff;
    std::optional<PrivaterOrdner> privat;
    try {
        privat.emplace(QFileInfo(auftrag.ausgabe).absolutePath());
    } catch (const VorlanFehler& e) {
        throw fehler(e.text());
    }
    const QString arbeitsname = privat->datei(tiff ? QStringLiteral("n.tif") : QStringLiteral("n.jpg"));
    const QString geschrieben = NonaGeschriebeneDatei(arbeitsname, tiff);

    QByteArray gesagt;
    try {
        gesagt = remapper.fuehreAus(job, arbeitsname, fortschritt);
    } catch (const VorlanAblehnung&) {
        throw;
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
        try {
            abweichung = ErgebnisAbweichung(remapper.vergleichsjob(job), geschrieben);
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
