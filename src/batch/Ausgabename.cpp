#include "batch/Ausgabename.h"

#include "app/Fehler.h"
#include "app/Pfade.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct Zerlegt {
    QString stamm;
    QString endung;
};

Zerlegt zerlege(const QString& pfad)
{
    return {PfadStamm(pfad), DateiEndung(pfad)};
}

// A directory or a dangling link under the name cannot be written either, so it counts as taken.
bool belegt(const QString& pfad, const QSet<QString>& reserviert)
{
    if (!reserviert.isEmpty() && (reserviert.contains(pfad) || reserviert.contains(KanonischerPfad(pfad))))
        return true;
    const QFileInfo info(pfad);
    return info.exists() || info.isSymLink();
}

} // namespace

QString KanonischerPfad(const QString& pfad)
{
    const QFileInfo info(pfad);
    const QString datei = info.canonicalFilePath();
    if (!datei.isEmpty())
        return datei;
    // Not there (yet): the folder with its links resolved, and the name as it stands.
    const QString ordner = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (ordner.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return ordner + QLatin1Char('/') + info.fileName();
}

QString ErsetzteDatei(const QString& foto)
{
    const QFileInfo info(foto);
    if (!info.isSymLink())
        return foto;
    const QString ziel = info.canonicalFilePath();
    if (ziel.isEmpty())
        throw VorlanFehler(QStringLiteral("Die Verknüpfung %1 zeigt auf keine vorhandene Datei.")
                               .arg(QDir::toNativeSeparators(foto)));
    return ziel;
}

QString MakeOutputName(const QString& eingabe, const QString& suffix)
{
    return MakeOutputName(eingabe, suffix, {});
}

QString MakeOutputName(const QString& eingabe, const QString& suffix, const QSet<QString>& reserviert)
{
    const Zerlegt teile = zerlege(eingabe);
    const QString erster = teile.stamm + suffix + teile.endung;
    if (!belegt(erster, reserviert))
        return erster;
    for (qint64 nummer = 1;; ++nummer) {
        const QString kandidat = teile.stamm + suffix + QLatin1Char('_') + QString::number(nummer) + teile.endung;
        if (!belegt(kandidat, reserviert))
            return kandidat;
    }
}

QString DateinamenSicher(const QString& text)
{
    QString sicher = text;
    for (QChar& zeichen : sicher) {
        const char16_t c = zeichen.unicode();
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            zeichen = QLatin1Char('_');
    }
    return sicher;
}

QString AusgabePfad(const Einstellungen& einstellungen, const QString& profilName, const QString& eingabe,
                    const QSet<QString>& reserviert)
{
    if (!einstellungen.ausgabename)
        throw VorlanFehler(
            QStringLiteral("Unbekannter Ausgabename \"%1\" in den Einstellungen.").arg(einstellungen.ausgabenameText));
    switch (*einstellungen.ausgabename) {
    case Ausgabenamensart::ProfilnameAnhaengen:
        return MakeOutputName(eingabe, QLatin1Char('_') + DateinamenSicher(profilName), reserviert);
    case Ausgabenamensart::NummerAnhaengen:
        return MakeOutputName(eingabe, QString(), reserviert);
    case Ausgabenamensart::OriginalUeberschreiben:
        break;
    }
    return eingabe;
}

QString FesterAusgabename(const Einstellungen& einstellungen, const QString& profilName, const QString& eingabe)
{
    if (einstellungen.ausgabename != Ausgabenamensart::ProfilnameAnhaengen)
        return QString();
    const Zerlegt teile = zerlege(eingabe);
    return teile.stamm + QLatin1Char('_') + DateinamenSicher(profilName) + teile.endung;
}

bool UeberschreibtOriginal(const Einstellungen& einstellungen)
{
    return einstellungen.ausgabename == Ausgabenamensart::OriginalUeberschreiben;
}
