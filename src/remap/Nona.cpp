#include "remap/Nona.h"

#include "app/Fehler.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

QStringList NonaArgumente(const QString& ausgabe, const QString& skript)
{
    return {QStringLiteral("-o"), ausgabe, skript};
}

QString NonaGeschriebeneDatei(const QString& ausgabePraefix, bool tiff)
{
    const QString eigene = tiff ? QStringLiteral(".tif") : QStringLiteral(".jpg");
    QString praefix = ausgabePraefix;
    const qsizetype trenner = std::max(praefix.lastIndexOf(QLatin1Char('/')), praefix.lastIndexOf(QLatin1Char('\\')));
    if (praefix.endsWith(eigene, Qt::CaseInsensitive) && praefix.size() - eigene.size() > trenner)
        praefix.chop(eigene.size());
    return praefix + eigene;
}

QString NonaMeldungsende(const QByteArray& fehlerAusgabe)
{
    constexpr int Zeilen = 6;
    constexpr int Zeichen = 600;
    QStringList letzte;
    const QStringList alle = QString::fromLocal8Bit(fehlerAusgabe).split(QRegularExpression(QStringLiteral("[\r\n]+")));
    for (auto it = alle.crbegin(); it != alle.crend() && letzte.size() < Zeilen; ++it) {
        const QString zeile = it->trimmed();
        if (!zeile.isEmpty())
            letzte.prepend(zeile);
    }
    QString text = letzte.join(QLatin1Char('\n'));
    if (text.size() > Zeichen)
        text = QStringLiteral("…") + text.right(Zeichen);
    return text;
}

QString NonaFehlerText(const QString& programm, const ProzessErgebnis& ergebnis)
{
    QString grund;
    if (ergebnis.abgebrochen)
        return QStringLiteral("Abgebrochen.");
    if (!ergebnis.gestartet)
        return QStringLiteral("Das Programm %1 ließ sich nicht starten (%2).")
            .arg(QDir::toNativeSeparators(programm), ergebnis.startFehler);
    if (!ergebnis.normalBeendet)
        grund = QStringLiteral("Nona ist abgestürzt.");
    else if (ergebnis.exitCode != 0)
        grund = QStringLiteral("Nona endete mit dem Status %1.").arg(ergebnis.exitCode);
    else
        return {};
    const QString ende = NonaMeldungsende(ergebnis.fehlerAusgabe);
    if (!ende.isEmpty())
        grund += QStringLiteral("\nMeldung von Nona:\n") + ende;
    return grund;
}
