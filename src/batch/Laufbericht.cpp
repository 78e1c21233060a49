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

} // namespace

int Laufbericht::entfischt() const
{
    int k = 0;
    for (const Fotoergebnis& e : ergebnisse)
        k += e.fehler.isEmpty();
    return k;
}

QString Laufbericht::ausgabeordner() const
{
    for (const Fotoergebnis& e : ergebnisse)
        if (e.fehler.isEmpty() && !e.ausgabe.isEmpty())
            return QFileInfo(e.ausgabe).absolutePath();
    return QString();
}

QString Laufbericht::abbruchText() const
{
    QList<Fotoergebnis> fertig;
    for (const Fotoergebnis& e : ergebnisse)
        if (e.fehler.isEmpty())
            fertig.append(e);
    QStringList teile{StapelTexte::Abgebrochen};
    if (fertig.isEmpty())
        teile.append(QStringLiteral("Es wurde kein Foto entfischt; kein Original wurde verändert."));
    else
        teile.append(ausgabeZeilen(fertig).join(QLatin1Char('\n')));
    const int offen = anzahl - static_cast<int>(ergebnisse.size());
    if (offen > 0)
        teile.append(QStringLiteral("Nicht bearbeitet: %1 von %2 Fotos.").arg(offen).arg(anzahl));
    return teile.join(QStringLiteral("\n\n"));
}

QString Laufbericht::zusammenfassung() const
{
    QStringList teile{QStringLiteral("%1 von %2 Fotos entfischt.").arg(entfischt()).arg(anzahl)};
    QStringList gruende;
    int abgelehnt = 0;
    for (const Fotoergebnis& e : ergebnisse) {
        if (e.fehler.isEmpty())
            continue;
        ++abgelehnt;
        if (gruende.size() < HoechstensZeilen) {
            // The reason often names the photo already (its second line); the name is given in front.
            QString grund = e.fehler;
            grund.replace(e.eingabe, QString());
            gruende.append(QStringLiteral("%1: %2").arg(QFileInfo(e.eingabe).fileName(), grund.simplified()));
        }
    }
    if (abgelehnt > 0) {
        if (abgelehnt > gruende.size())
            gruende.append(QStringLiteral("… und %1 weitere").arg(abgelehnt - gruende.size()));
        teile.append(QStringLiteral("%1 nicht entfischt:\n%2").arg(abgelehnt).arg(gruende.join(QLatin1Char('\n'))));
    }
    const int offen = anzahl - static_cast<int>(ergebnisse.size());
    if (offen > 0)
        teile.append(QStringLiteral("Nicht bearbeitet: %1.").arg(offen));
    return teile.join(QStringLiteral("\n\n"));
}
