#include "batch/Laufbericht.h"

#include "batch/Stapel.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

// Long lists are cut: a message box must still fit on the screen.
constexpr int HoechstensZeilen = 12;

// The outputs by file name under their folder when they share one, otherwise by full path.
QStringList ausgabeZeilen(const QList<Fotoergebnis>& fertig)
{
    QStringList ordner;
    for (const Fotoergebnis& e : fertig)
        if (!ordner.contains(QFileInfo(e.ausgabe).absolutePath()))
            ordner.append(QFileInfo(e.ausgabe).absolutePath());
    QStringList zeilen{ordner.size() == 1 ? QStringLiteral("Erhalten bleiben die fertigen Ergebnisse im Ordner %1:")
                                                .arg(QDir::toNativeSeparators(ordner.first()))
                                          : QStringLiteral("Erhalten bleiben die fertigen Ergebnisse:")};
    for (const Fotoergebnis& e : fertig) {
        if (zeilen.size() == HoechstensZeilen) {
            zeilen.append(QStringLiteral("… und %1 weitere").arg(fertig.size() - (HoechstensZeilen - 1)));
            break;
        }
        zeilen.append(ordner.size() == 1 ? QFileInfo(e.ausgabe).fileName() : QDir::toNativeSeparators(e.ausgabe));
    }
    return zeilen;
}

// A photo in the summary: its file name, or its path when another photo of the run has the same name.
QString fotoName(const QStringList& fotos, const QString& foto)
{
    const QString name = QFileInfo(foto).fileName();
    for (const QString& anderes : fotos)
        if (anderes != foto && QFileInfo(anderes).fileName() == name)
            return QDir::toNativeSeparators(foto);
    return name;
}

// The reason a photo was not corrected, on the line that names the photo in front: the messages name it
// by its full path (quoted in the text, or alone on a second line), which would only repeat the name at
// length, so the quoted path and a line of just the path go and any other mention becomes the name.
QString grundZeile(const QString& fehler, const QString& eingabe, const QString& name)
{
    if (eingabe.isEmpty())
        return fehler.simplified();
    const QStringList pfade{eingabe, QDir::toNativeSeparators(eingabe)};
    QStringList zeilen;
    for (const QString& zeile : fehler.split(QLatin1Char('\n')))
        if (!pfade.contains(zeile.trimmed()))
            zeilen.append(zeile);
    QString grund = zeilen.join(QLatin1Char('\n'));
    for (const QString& pfad : pfade) {
        grund.replace(QStringLiteral(" „%1“").arg(pfad), QString());
        grund.replace(QStringLiteral("„%1“").arg(pfad), name);
        grund.replace(pfad, name);
    }
    return grund.simplified();
}

// Names in a list under a heading, cut as the other lists are.
QString liste(const QString& kopf, const QStringList& namen)
{
    QStringList zeilen = namen.mid(0, HoechstensZeilen);
    if (namen.size() > zeilen.size())
        zeilen.append(QStringLiteral("… und %1 weitere").arg(namen.size() - zeilen.size()));
    return kopf + QLatin1Char('\n') + zeilen.join(QLatin1Char('\n'));
}

} // namespace

int Laufbericht::entfischt() const
{
    int k = 0;
    for (const Fotoergebnis& e : ergebnisse)
        k += e.fehler.isEmpty() && !e.uebersprungen;
    return k;
}

QString Laufbericht::ausgabeordner() const
{
    for (const Fotoergebnis& e : ergebnisse)
        if (e.fehler.isEmpty() && !e.ausgabe.isEmpty() && !e.uebersprungen)
            return QFileInfo(e.ausgabe).absolutePath();
    return QString();
}

QString Laufbericht::abbruchText() const
{
    QList<Fotoergebnis> fertig;
    for (const Fotoergebnis& e : ergebnisse)
        if (e.fehler.isEmpty() && !e.ausgabe.isEmpty())
            fertig.append(e);
    QStringList teile{StapelTexte::Abgebrochen};
    if (fertig.isEmpty())
        teile.append(QStringLiteral("Es wurde kein Foto entfischt; kein Original wurde verändert."));
    else
        teile.append(ausgabeZeilen(fertig).join(QLatin1Char('\n')));
    // The photos the cancel left untouched, by name: the photographer knows which to start again.
    const QStringList offen = nichtBearbeitet();
    if (!offen.isEmpty()) {
        QStringList namen;
        for (const QString& foto : offen)
            namen.append(fotoName(fotos, foto));
        teile.append(liste(QStringLiteral("Nicht bearbeitet (%1 von %2 Fotos):").arg(offen.size()).arg(anzahl()), namen));
    }
    return teile.join(QStringLiteral("\n\n"));
}

QStringList Laufbericht::nichtBearbeitet() const
{
    // Matched by path, each result once: a photo listed twice and done once still has one pass missing.
    QStringList offen = fotos;
    for (const Fotoergebnis& e : ergebnisse)
        offen.removeOne(e.eingabe);
    return offen;
}

QString Laufbericht::zusammenfassung() const
{
    QStringList teile{QStringLiteral("%1 von %2 Fotos entfischt.").arg(entfischt()).arg(anzahl())};
    QStringList gruende;
    int abgelehnt = 0;
    for (const Fotoergebnis& e : ergebnisse) {
        if (e.fehler.isEmpty())
            continue;
        ++abgelehnt;
        if (gruende.size() < HoechstensZeilen) {
            const QString name = fotoName(fotos, e.eingabe);
            gruende.append(QStringLiteral("%1: %2").arg(name, grundZeile(e.fehler, e.eingabe, name)));
        }
    }
    if (abgelehnt > 0) {
        if (abgelehnt > gruende.size())
            gruende.append(QStringLiteral("… und %1 weitere").arg(abgelehnt - gruende.size()));
        teile.append(QStringLiteral("%1 nicht entfischt:\n%2").arg(abgelehnt).arg(gruende.join(QLatin1Char('\n'))));
    }
    // Files that were no photo to correct (results, work files) or were done already: each with its reason.
    QStringList uebersprungen;
    for (const Fotoergebnis& e : ergebnisse) {
        if (!e.uebersprungen)
            continue;
        const QString name = fotoName(fotos, e.eingabe);
        const QString grund = e.meldungen.isEmpty() ? QStringLiteral("übersprungen: schon fertig") : e.meldungen.constLast();
        uebersprungen.append(QStringLiteral("%1: %2").arg(name, grundZeile(grund, e.eingabe, name)));
    }
    if (!uebersprungen.isEmpty())
        teile.append(liste(QStringLiteral("%1 übersprungen:").arg(uebersprungen.size()), uebersprungen));
    // Notes on corrected photos came during the run without stopping it; they are told here, once.
    QStringList hinweise;
    for (const Fotoergebnis& e : ergebnisse) {
        if (!e.fehler.isEmpty() || e.uebersprungen)
            continue;
        const QString name = fotoName(fotos, e.eingabe);
        for (const QString& meldung : e.meldungen)
            hinweise.append(QStringLiteral("%1: %2").arg(name, grundZeile(meldung, e.eingabe, name)));
    }
    if (!hinweise.isEmpty())
        teile.append(liste(QStringLiteral("Hinweise:"), hinweise));
    const QStringList offen = nichtBearbeitet();
    if (!offen.isEmpty()) {
        QStringList namen;
        for (const QString& foto : offen)
            namen.append(fotoName(fotos, foto));
        teile.append(liste(QStringLiteral("%1 nicht bearbeitet:").arg(offen.size()), namen));
    }
    return teile.join(QStringLiteral("\n\n"));
}
