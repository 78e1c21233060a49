#pragma once
// The photos a user names: files as they are, and a folder as the photos in it (with `rekursiv` also those of
// its subfolders), in the order a file manager shows them ("IMG_2" before "IMG_10"). Vorlan's own work folders
// (".vorlan-…") are never entered: they hold half-made results of a run, perhaps a killed one; hidden files and
// folders are passed over as a file manager does ("._IMG_1.jpg" is a copy tool's side file, no photo).
#include <QString>
#include <QStringList>

struct Fotoliste {
    QStringList fotos;     // in order: as named, each folder's photos where the folder was named
    QStringList andere;    // named files that are no JPEG or TIFF by their name
    QStringList leer;      // named folders without any photo
};

Fotoliste SammleFotos(const QStringList& namen, bool rekursiv);
// Whether `pfad` lies inside one of Vorlan's work folders.
bool InArbeitsordner(const QString& pfad);
