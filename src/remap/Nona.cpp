/*
 * Turns a remap job into the three lines of a nona script (panorama, image and interpolator),
 * writes them to a file, and builds the arguments that point nona at that script and an output
 * prefix. After a run, NonaFehlerText decides from the process result whether it failed and
 * appends the last lines of nona's error output, and NonaGeschriebeneDatei predicts the file nona
 * actually wrote. Every floating-point value goes through FormatiereZahl, and the photo path goes
 * through PruefeSkriptPfad. Both throw VorlanFehler before the script lines are complete.
 */
#include "remap/Nona.h"

#include "app/Fehler.h"
#include "app/IniDaten.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

QStringList NonaArgumente(const QString& ausgabe, const QString& skript)
{
    return {QStringLiteral("-o"), ausgabe, skript};
}

QString NonaGeschriebeneDatei(const QString& ausgabePraefix, bool tiff)
{
    const QString eigene = tiff ? QStringLiteral(".tif") : QStringLiteral(".jpg");
    QString praefix = ausgabePraefix;
    // With tiff false, "out/a.JPG" becomes "out/a" + ".jpg". The comparison with trenner limits
    // the chop to the part after the last '/' or '\\'.
    const qsizetype trenner = std::max(praefix.lastIndexOf(QLatin1Char('/')), praefix.lastIndexOf(QLatin1Char('\\')));
    if (praefix.endsWith(eigene, Qt::CaseInsensitive) && praefix.size() - eigene.size() > trenner)
        praefix.chop(eigene.size());
    return praefix + eigene;
}

QString NonaMeldungsende(const QByteArray& fehlerAusgabe)
{
    // The result keeps at most six non-empty lines, and of those at most the last 600 characters.
    // For example, "a\n\n  b \r\nc" gives "a\nb\nc".
    constexpr int Zeilen = 6;
    constexpr int Zeichen = 600;
    QStringList letzte;
    const QStringList alle = QString::fromLocal8Bit(fehlerAusgabe).split(QRegularExpression(QStringLiteral("[\r\n]+")));
    // Walking back from the end and prepending keeps the last lines in their original order.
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
    // An abort takes precedence over every other state. Neither an abort nor a failed start
    // carries nona's error output.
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

QString FormatiereZahl(double wert)
{
    // A value that is not finite stops the script here, before it can be written into a line.
    if (!std::isfinite(wert))
        throw VorlanFehler(QStringLiteral("Ein Winkel für das Remap-Skript ist keine endliche Zahl."));
    return Ini::alsZahl(wert);
}

void PruefeSkriptPfad(const QString& pfad)
{
    // The script holds the path between double quotes on one line; it has no escape for either.
    if (pfad.contains(QLatin1Char('"')) || pfad.contains(QLatin1Char('\n')) || pfad.contains(QLatin1Char('\r')))
        throw VorlanFehler(QStringLiteral("Der Pfad %1 enthält ein Anführungszeichen oder einen Zeilenumbruch; "
                                          "Nona kann ihn nicht lesen. Bitte die Datei umbenennen.")
                               .arg(QDir::toNativeSeparators(pfad)));
}

QStringList NonaSkriptZeilen(const Remap::RemapParameter& job, const QString& foto)
{
    PruefeSkriptPfad(foto);
    auto zahl = [](int wert) { return QString::number(wert); };
    // Cropping is written as left,right,top,bottom, for example "10,990,20,700".
    auto beschnitt = [&](int links, int rechts, int oben, int unten) {
        return zahl(links) + QLatin1Char(',') + zahl(rechts) + QLatin1Char(',') + zahl(oben) + QLatin1Char(',') + zahl(unten);
    };

    // For example, projection 2, 4000 × 2000, a 360° field and JPEG quality 90 give: p f2 w4000
    // h2000 v360 n"JPEG q90".
    QString panorama = QStringLiteral("p f") + zahl(job.projektion) + QStringLiteral(" w") + zahl(job.breite) +
                       QStringLiteral(" h") + zahl(job.hoehe) + QStringLiteral(" v") + FormatiereZahl(job.ausgabeWinkel);
    if (job.format == Remap::Dateiformat::Jpeg)
        panorama += QStringLiteral(" n\"JPEG q") + zahl(job.jpegQualitaet) + QLatin1Char('"');
    else
        panorama += QStringLiteral(" n\"TIFF c:") + QLatin1String(TiffKompressionName(job.kompression)) + QLatin1Char('"');
    if (job.projektion == 19)
        panorama += QStringLiteral(" P\"") + FormatiereZahl(job.stauchung) + QStringLiteral(" 0 0\"");
    if (job.ausgabeBeschnitten)
        panorama += QStringLiteral(" S") + beschnitt(job.ausLinks, job.ausRechts, job.ausOben, job.ausUnten);

    // The photo, or the circle's box: its field of view goes across the box's width, its centre is the box's.
    int breite = job.bildBreite;
    int hoehe = job.bildHoehe;
    double d = job.d;
    double e = job.e;
    // d and e become the circle centre's offset from the box centre, with pixel centres at whole
    // numbers. For example, links 100 and breite 1000 put the box centre at 599.5, so mitteX 600
    // gives d = 0.5.
    if (const auto& a = job.skriptAusschnitt) {
        breite = a->breite;
        hoehe = a->hoehe;
        d = job.bildkreis->mitteX - (a->links + a->breite / 2.0 - 0.5);
        e = job.bildkreis->mitteY - (a->oben + a->hoehe / 2.0 - 0.5);
    }
    QString bild = QStringLiteral("o w") + zahl(breite) + QStringLiteral(" h") + zahl(hoehe) + QStringLiteral(" f") +
                   zahl(job.objektiv) + QStringLiteral(" v") + FormatiereZahl(job.bildwinkel) + QStringLiteral(" y") +
                   FormatiereZahl(job.gier) + QStringLiteral(" p") + FormatiereZahl(job.nick) + QStringLiteral(" r") +
                   FormatiereZahl(job.roll);
    if (job.a != 0 || job.b != 0 || job.c != 0)
        bild += QStringLiteral(" a") + FormatiereZahl(job.a) + QStringLiteral(" b") + FormatiereZahl(job.b) +
                QStringLiteral(" c") + FormatiereZahl(job.c);
    // With a box, d and e are written even when both come to 0. Without one, they are written only
    // when either is non-zero, as with a, b and c.
    if (job.skriptAusschnitt || d != 0 || e != 0)
        bild += QStringLiteral(" d") + FormatiereZahl(d) + QStringLiteral(" e") + FormatiereZahl(e);
    if (job.beschnitten)
        bild += QStringLiteral(" S") + beschnitt(job.links, job.rechts, job.oben, job.unten);
    // The path goes between quotes unescaped, and PruefeSkriptPfad at the top has already refused
    // quotes and line breaks.
    bild += QStringLiteral(" n\"") + foto + QLatin1Char('"');
    return {panorama, bild, QStringLiteral("m i") + zahl(job.interpolator)};
}

void SchreibeRemapSkript(const QStringList& zeilen, const QString& pfad)
{
    QFile datei(pfad);
    // Each line, the last one included, ends in CR LF, and Truncate drops whatever an older file
    // at pfad held.
    const QByteArray inhalt = (zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    // A short write or a failed flush also counts as failure, so a cut-off script is reported.
    if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate) || datei.write(inhalt) != inhalt.size() || !datei.flush())
        throw VorlanFehler(QStringLiteral("Das Skript %1 lässt sich nicht schreiben (%2).")
                               .arg(QDir::toNativeSeparators(pfad), datei.errorString()));
}
