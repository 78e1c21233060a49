#include "remap/Entzerren.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "imaging/Ablage.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"
#include "remap/Nona.h"
#include "remap/NonaEingabe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// How far (0..255) a result's colours may stray from a small rendering of its photo. Correct results of real
// fisheye photos stayed within 1.3 levels (the two sides are shrunk differently); misread ones were 47 and more.
constexpr double MaxFarbAbweichung = 12;

QString fotoName(const RemapAuftrag& auftrag)
{
    return QDir::toNativeSeparators(auftrag.quellFoto.isEmpty() ? auftrag.eingabe : auftrag.quellFoto);
}

} // namespace

std::unique_ptr<Remapper> RemapperFuerFoto(const Remapperwahl& wahl, ProzessLaeufer& laeufer,
                                           const Arbeitsumgebung& umgebung, const QString& foto)
{
    try {
        return RemapperFuer(wahl, laeufer, umgebung);
    } catch (const VorlanFehler& e) {
        throw VorlanFehler(QStringLiteral("Nona konnte %1 nicht entzerren: %2").arg(QDir::toNativeSeparators(foto), e.text()));
    }
}

QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, const Arbeitsumgebung& umgebung,
                 ProzessLaeufer& laeufer, const RemapAuftrag& auftrag)
{
    const std::unique_ptr<Remapper> remapper = RemapperFuerFoto(profil.remapper, laeufer, umgebung, fotoName(auftrag));
    return RemapImage(profil, einstellungen, *remapper, auftrag);
}

QSize EntzerreInAblage(const Profil& profil, const Einstellungen& einstellungen, Remapper& remapper,
                       const RemapAuftrag& auftrag, Ablage& ablage, const std::function<void(double)>& fortschritt)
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
    const QSize leinwand(Remap::GeschriebeneBreite(job), Remap::GeschriebeneHoehe(job));
    PruefePixelzahl(foto, leinwand.width(), leinwand.height(), true);

    // The remapper appends its own extension to its prefix (see NonaGeschriebeneDatei); it writes in the
    // Ablage's private folder, where nobody can put a link in its way.
    const bool tiff = job.format == Remap::Dateiformat::Tiff;
    const QString geschrieben = NonaGeschriebeneDatei(ablage.arbeitsDatei(), tiff);

    QByteArray gesagt;
    try {
        gesagt = remapper.fuehreAus(job, ablage.arbeitsDatei(), fortschritt);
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
    // A work file named otherwise than the remapper's own extension (".jpeg", ".tiff") gets its name in the
    // private folder, where nothing else can be.
    if (geschrieben != ablage.arbeitsDatei() && !QFile::rename(geschrieben, ablage.arbeitsDatei()))
        throw fehler(QStringLiteral("Das Ergebnis lässt sich im Arbeitsordner nicht umbenennen."));
    return leinwand;
}

QSize RemapImage(const Profil& profil, const Einstellungen& einstellungen, Remapper& remapper, const RemapAuftrag& auftrag,
                 const std::function<void(double)>& fortschritt)
{
    const QString foto = fotoName(auftrag);
    auto fehler = [&](const QString& grund) {
        return VorlanFehler(QStringLiteral("%1 konnte %2 nicht entzerren: %3").arg(remapper.name(), foto, grund));
    };
    if (auftrag.ausgabe.isEmpty())
        throw fehler(QStringLiteral("Es ist keine Ausgabedatei angegeben."));
    // Short work names leave room under a long output name.
    const bool tiff = DateiEndung(auftrag.ausgabe).startsWith(QStringLiteral(".tif"), Qt::CaseInsensitive);
    std::optional<Ablage> ablage;
    try {
        ablage.emplace(auftrag.ausgabe, Ablage::Modus::Ersetzen, tiff ? QStringLiteral("n.tif") : QStringLiteral("n.jpg"));
    } catch (const VorlanFehler& e) {
        throw fehler(e.text());
    }
    const QSize leinwand = EntzerreInAblage(profil, einstellungen, remapper, auftrag, *ablage, fortschritt);
    // The result keeps the permissions it was made with, as a file the remapper wrote there itself would.
    const QString grund = ablage->legeAb(QFile::permissions(ablage->arbeitsDatei()));
    if (!grund.isEmpty())
        throw fehler(QStringLiteral("Das Ergebnis lässt sich nicht unter %1 speichern (%2).")
                         .arg(QDir::toNativeSeparators(auftrag.ausgabe), grund));
    return leinwand;
}
