/*
 * Splits and checks paths the way the header describes. The separator is whichever of '/' or '\'
 * comes last, and extensions are compared after an ASCII-only upper-casing. `MitNutzerpfaden` puts
 * the user's names back in place of work paths within a message.
 */
#include "app/Pfade.h"

#include <QDir>

#include <algorithm>

namespace {

// Raises only 'a' to 'z', so the result does not depend on the locale: ".jpeg" becomes ".JPEG".
QString asciiGross(QString text)
{
    for (QChar& zeichen : text)
        if (zeichen >= QLatin1Char('a') && zeichen <= QLatin1Char('z'))
            zeichen = QChar(zeichen.unicode() - 'a' + 'A');
    return text;
}

} // namespace

QString DateiName(const QString& pfad)
{
    // lastIndexOf gives -1 when a separator is missing, so the name starts at 0. Example:
    // "C:\a/b.x" gives 4, so the name is "b.x".
    const qsizetype trenner = std::max(pfad.lastIndexOf(QLatin1Char('/')), pfad.lastIndexOf(QLatin1Char('\\')));
    return pfad.mid(trenner + 1);
}

QString DateiEndung(const QString& pfad)
{
    const QString name = DateiName(pfad);
    // Searches only the name, so a dot in a folder does not count. "archiv.tar.gz" gives ".gz",
    // and ".bashrc" gives all of ".bashrc".
    const qsizetype punkt = name.lastIndexOf(QLatin1Char('.'));
    return punkt < 0 ? QString() : name.mid(punkt);
}

QString PfadStamm(const QString& pfad)
{
    // "/a/b.JPG" loses 4 characters and gives "/a/b".
    return pfad.left(pfad.size() - DateiEndung(pfad).size());
}

bool IstJpegEndung(const QString& pfad)
{
    const QString endung = asciiGross(DateiEndung(pfad));
    return endung == QLatin1String(".JPG") || endung == QLatin1String(".JPEG");
}

bool IstTiffEndung(const QString& pfad)
{
    const QString endung = asciiGross(DateiEndung(pfad));
    return endung == QLatin1String(".TIF") || endung == QLatin1String(".TIFF");
}

QString Anzeigepfad(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

QString MitNutzerpfaden(QString text, Pfadnamen namen)
{
    // Longest work path first, so that a file's path is replaced before its folder's path. If the
    // folder went first, it would cut the file's path apart. Ties keep their order.
    std::stable_sort(namen.begin(), namen.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [intern, nutzer] : namen)
        if (!intern.isEmpty() && intern != nutzer)
            text.replace(intern, Anzeigepfad(nutzer));
    return text;
}
