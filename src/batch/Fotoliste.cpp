/*
 * Turns the names a user gives into an ordered list of photos. Names with a photo extension pass
 * through, folders are expanded by sammle (recursively when asked), and anything else lands among
 * the non-photos or the empty folders. A single German collator in numeric mode orders each
 * folder's files and subfolders.
 */
#include "batch/Fotoliste.h"

#include "app/Pfade.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString Arbeitsordner = QStringLiteral(".vorlan-");

// The photos in `ordner`, then those of its subfolders, each folder's in the collator's order.
void sammle(const QString& ordner, bool rekursiv, const QCollator& ordnung, QStringList& fotos)
{
    const QDir dir(ordner);
    // QDir::Files without QDir::Hidden leaves out dot files, including the journal; links to files
    // are still listed.
    QStringList dateien = dir.entryList(QDir::Files);
    std::sort(dateien.begin(), dateien.end(), ordnung);
    for (const QString& name : std::as_const(dateien))
        if (IstFotoEndung(name))
            fotos.append(dir.filePath(name));
    if (!rekursiv)
        return;
    // Links to folders are not followed: a link back up would never end, and a link elsewhere is not below.
    QStringList unter = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    std::sort(unter.begin(), unter.end(), ordnung);
    for (const QString& name : std::as_const(unter))
        sammle(dir.filePath(name), true, ordnung, fotos);
}

} // namespace

bool InArbeitsordner(const QString& pfad)
{
    // absolutePath() is the folder holding pfad, and each of its segments is tested, so
    // "/x/.vorlan-tmp/a.jpg" counts.
    const QStringList teile = QDir::cleanPath(QFileInfo(pfad).absolutePath()).split(QLatin1Char('/'));
    return std::any_of(teile.begin(), teile.end(), [](const QString& teil) { return teil.startsWith(Arbeitsordner); });
}

Fotoliste SammleFotos(const QStringList& namen, bool rekursiv)
{
    QCollator ordnung{QLocale(QLocale::German)};
    ordnung.setNumericMode(true);
    Fotoliste liste;
    for (const QString& name : namen) {
        const QFileInfo info(name);
        if (info.isDir() && !IstFotoEndung(name)) {
            const qsizetype vorher = liste.fotos.size();
            // A named work folder is not entered, so it is reported as empty.
            if (!QFileInfo(name).fileName().startsWith(Arbeitsordner))
                sammle(name, rekursiv, ordnung, liste.fotos);
            // Counting before and after means that, when recursing, a folder with photos only in
            // subfolders is not reported as empty.
            if (liste.fotos.size() == vorher)
                liste.leer.append(name);
        } else if (IstFotoEndung(name)) {
            liste.fotos.append(name);
        } else {
            liste.andere.append(name);
        }
    }
    return liste;
}
