/*
 * Builds the paths that results are written to and recognises result names later. Zielort places a
 * result either at the photo's own path or under the output folder, keeping the folders below the
 * common root that GemeinsamerOrdner finds. AusgabePfad then applies the naming mode through
 * MakeOutputName, which tries the plain name and then "_1", "_2", … until belegt finds the name
 * free. KanonischerPfad is the shared key for reserved names, the common folder and Zielort's
 * relative folder, so differently spelled paths to one file compare equal.
 */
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
    // The empty check skips KanonischerPfad, and its file lookups, when nothing is reserved. Both
    // spellings are looked up because a caller may reserve either form.
    if (!reserviert.isEmpty() && (reserviert.contains(pfad) || reserviert.contains(KanonischerPfad(pfad))))
        return true;
    const QFileInfo info(pfad);
    // exists() follows links and is false for a link to nothing, so isSymLink() is what catches a
    // dangling link.
    return info.exists() || info.isSymLink();
}

} // namespace

QString KanonischerPfad(const QString& pfad)
{
    const QFileInfo info(pfad);
    // canonicalFilePath() is empty whenever the file does not exist.
    const QString datei = info.canonicalFilePath();
    if (!datei.isEmpty())
        return datei;
    // Not there (yet): the folder with its links resolved, and the name as it stands.
    const QString ordner = QFileInfo(info.absolutePath()).canonicalFilePath();
    // If the folder is missing too, links stay unresolved and only "." and ".." are folded. For
    // example, "/gibt/s/../x.jpg" becomes "/gibt/x.jpg".
    if (ordner.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return ordner + QLatin1Char('/') + info.fileName();
}

QString ErsetzteDatei(const QString& foto)
{
    const QFileInfo info(foto);
    // A photo that is not a link comes back exactly as given, without being made canonical.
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
    // The loop stops at the first free name. For example, with "a.jpg" and suffix "_D90" it tries
    // "a_D90.jpg", then "a_D90_1.jpg", then "a_D90_2.jpg".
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
        // Only separators, C0 controls, DEL and C1 controls (0x80–0x9F) are replaced; colons,
        // blanks and letters stay. For example, "a/b\tc" becomes "a_b_c".
        if (c == u'/' || c == u'\\' || c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            zeichen = QLatin1Char('_');
    }
    return sicher;
}

QString ProfilnamenTeil(const Einstellungen& einstellungen, const QString& profilName)
{
    QString teil = DateinamenSicher(profilName);
    if (einstellungen.ausgabe.ohneLeerzeichen) {
        for (QChar& zeichen : teil)
            if (zeichen.isSpace())
                zeichen = QLatin1Char('_');
    }
    return teil;
}

QString Zielort(const Einstellungen& einstellungen, const QString& eingabe, const QString& wurzel)
{
    if (einstellungen.ausgabe.ordner.isEmpty())
        return eingabe;
    const QFileInfo info(eingabe);
    QString zwischen;
    if (!wurzel.isEmpty()) {
        // The folder is made canonical because wurzel is canonical. For example, with wurzel
        // "/fotos", a photo "/fotos/reise/a.jpg" and output folder "/out", the result is
        // "/out/reise/a.jpg".
        const QString ordner = KanonischerPfad(info.absolutePath());
        // The result is "." for a photo directly in wurzel, and that case also leads to the name
        // alone.
        zwischen = QDir(wurzel).relativeFilePath(ordner);
        // Not below the common folder (cannot happen for a plan's photos): the name alone.
        if (zwischen == QLatin1String(".") || zwischen.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(zwischen))
            zwischen.clear();
    }
    QDir ziel(einstellungen.ausgabe.ordner);
    return QDir::cleanPath(ziel.filePath(zwischen.isEmpty() ? info.fileName() : zwischen + QLatin1Char('/') + info.fileName()));
}

QString AusgabePfad(const Einstellungen& einstellungen, const QString& profilName, const QString& eingabe,
                    const QSet<QString>& reserviert, const QString& wurzel)
{
    // ausgabename is empty when the settings line named no known mode; ausgabenameText keeps the
    // raw line for the message.
    if (!einstellungen.ausgabename)
        throw VorlanFehler(
            QStringLiteral("Unbekannter Ausgabename \"%1\" in den Einstellungen.").arg(einstellungen.ausgabenameText));
    const QString ort = Zielort(einstellungen, eingabe, wurzel);
    switch (*einstellungen.ausgabename) {
    case Ausgabenamensart::ProfilnameAnhaengen:
        // For example, "/out/a.jpg" with profile "Nikon D90" gives "/out/a_Nikon D90.jpg", or
        // "/out/a_Nikon_D90.jpg" when blanks are replaced, with "_1" added if that name is taken.
        return MakeOutputName(ort, QLatin1Char('_') + ProfilnamenTeil(einstellungen, profilName), reserviert);
    case Ausgabenamensart::NummerAnhaengen:
        return MakeOutputName(ort, QString(), reserviert);
    case Ausgabenamensart::OriginalUeberschreiben:
        break;
    }
    // Without a folder, the photo's own path is returned without MakeOutputName, since that
    // existing file is the one to replace. With a folder, a taken name is numbered.
    return einstellungen.ausgabe.ordner.isEmpty() ? eingabe : MakeOutputName(ort, QString(), reserviert);
}

QString FesterAusgabename(const Einstellungen& einstellungen, const QString& profilName, const QString& eingabe,
                          const QString& wurzel)
{
    // An empty optional compares unequal, so an unknown mode also gives an empty name.
    if (einstellungen.ausgabename != Ausgabenamensart::ProfilnameAnhaengen)
        return QString();
    const Zerlegt teile = zerlege(Zielort(einstellungen, eingabe, wurzel));
    return teile.stamm + QLatin1Char('_') + ProfilnamenTeil(einstellungen, profilName) + teile.endung;
}

bool IstErgebnisname(const Einstellungen& einstellungen, const QString& profilName, const QString& pfad)
{
    if (einstellungen.ausgabename != Ausgabenamensart::ProfilnameAnhaengen)
        return false;
    const QString stamm = QFileInfo(PfadStamm(pfad)).fileName();
    const QString teil = QLatin1Char('_') + ProfilnamenTeil(einstellungen, profilName);
    // The last occurrence is used, and position 0 means the part has no photo stem before it. For
    // example, with profile "D90": "a_D90" and "a_D90_3" pass, while "a_D90_", "a_D90_x" and
    // "_D90" fail.
    const qsizetype stelle = stamm.lastIndexOf(teil);
    if (stelle <= 0)
        return false;
    const QString rest = stamm.mid(stelle + teil.size());
    if (rest.isEmpty())
        return true;
    if (rest.size() < 2 || rest.at(0) != QLatin1Char('_'))
        return false;
    for (qsizetype i = 1; i < rest.size(); ++i)
        if (!rest.at(i).isDigit())
            return false;
    return true;
}

QString GemeinsamerOrdner(const QStringList& pfade)
{
    QStringList gemeinsam;
    bool erster = true;
    for (const QString& pfad : pfade) {
        // The comparison goes by path segment, so "/a/bc" and "/a/b" share only "/a". A canonical
        // path starts with "/", so its first segment is empty.
        const QStringList teile = KanonischerPfad(QFileInfo(pfad).absolutePath()).split(QLatin1Char('/'));
        if (erster) {
            gemeinsam = teile;
            erster = false;
            continue;
        }
        qsizetype gleich = 0;
        while (gleich < gemeinsam.size() && gleich < teile.size() && gemeinsam.at(gleich) == teile.at(gleich))
            ++gleich;
        gemeinsam = gemeinsam.mid(0, gleich);
    }
    if (erster)
        return QString();
    const QString ordner = gemeinsam.join(QLatin1Char('/'));
    // Photos with no folder in common beyond the root leave only that empty first segment, which
    // joins to "", so the result is reported as "/".
    return ordner.isEmpty() ? QStringLiteral("/") : ordner;
}

bool UeberschreibtOriginal(const Einstellungen& einstellungen)
{
    return einstellungen.ausgabename == Ausgabenamensart::OriginalUeberschreiben && einstellungen.ausgabe.ordner.isEmpty();
}
