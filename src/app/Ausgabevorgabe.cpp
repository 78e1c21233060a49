/*
 * Reads and writes the output defaults file kept beside the settings file: four CR LF lines
 * holding a folder and a naming form. LeseAusgabevorgabe returns the defaults when nothing is at
 * the path and throws a message naming the file for anything present that does not match exactly.
 * SchreibeAusgabevorgabe writes the same four lines through QSaveFile. AusgabevorgabePfad puts the
 * file in the ini file's folder.
 */
#include "app/Ausgabevorgabe.h"

#include "app/Fehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

const QString OrdnerSchluessel = QStringLiteral("[Ausgabeordner]");
const QString NamensformSchluessel = QStringLiteral("[Namensform]");

VorlanFehler unlesbar(const QString& pfad, const QString& grund)
{
    return VorlanFehler(QStringLiteral("Die Ausgabe-Einstellungen in %1 sind nicht lesbar (%2); bitte die Datei "
                                       "korrigieren oder entfernen.")
                            .arg(QDir::toNativeSeparators(pfad), grund));
}

} // namespace

QString AusgabevorgabePfad(const QString& iniPfad)
{
    return QFileInfo(iniPfad).dir().filePath(QStringLiteral("vorlan-ausgabe.ini"));
}

Ausgabevorgabe LeseAusgabevorgabe(const QString& pfad)
{
    const QFileInfo info(pfad);
    // A dangling symlink is not missing here: exists() is false but isSymLink() is true, so it
    // goes on to be refused.
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile datei(pfad);
    // isFile() follows links, so a directory or a link to one is refused before anything is read.
    if (!info.isFile() || info.size() > 64 * 1024)
        throw unlesbar(pfad, QStringLiteral("keine gewöhnliche Datei von höchstens 64 KiB"));
    if (!datei.open(QIODevice::ReadOnly))
        throw unlesbar(pfad, datei.errorString());
    const QByteArray roh = datei.readAll();
    const QString text = QString::fromUtf8(roh);
    // Invalid UTF-8 decodes to replacement characters that re-encode differently, so any byte
    // difference means the file was not UTF-8.
    if (text.toUtf8() != roh)
        throw unlesbar(pfad, QStringLiteral("kein UTF-8"));
    QStringList zeilen = text.split(QStringLiteral("\r\n"));
    // A final CR LF leaves an empty last piece, so "a\r\nb\r\nc\r\nd\r\n" gives four lines. Lines
    // ending in a lone LF stay one line and fail the count.
    if (!zeilen.isEmpty() && zeilen.constLast().isEmpty())
        zeilen.removeLast();
    if (zeilen.size() != 4 || zeilen.at(0) != OrdnerSchluessel || zeilen.at(2) != NamensformSchluessel)
        throw unlesbar(pfad, QStringLiteral("erwartet sind die Zeilen %1, der Ordner, %2 und die Namensform")
                                 .arg(OrdnerSchluessel, NamensformSchluessel));
    Ausgabevorgabe vorgabe;
    vorgabe.ordner = zeilen.at(1);
    if (zeilen.at(3) == AusgabevorgabeTexte::OhneLeerzeichen)
        vorgabe.ohneLeerzeichen = true;
    else if (zeilen.at(3) != AusgabevorgabeTexte::MitLeerzeichen)
        throw unlesbar(pfad, QStringLiteral("die Namensform „%1“ ist weder „%2“ noch „%3“")
                                 .arg(zeilen.at(3), AusgabevorgabeTexte::MitLeerzeichen,
                                      AusgabevorgabeTexte::OhneLeerzeichen));
    return vorgabe;
}

void SchreibeAusgabevorgabe(const QString& pfad, const Ausgabevorgabe& vorgabe)
{
    const QFileInfo info(pfad);
    // If a file exists, defaults are still written over it, so an older choice does not survive.
    if (vorgabe == Ausgabevorgabe() && !info.exists() && !info.isSymLink())
        return;
    const QStringList zeilen = {OrdnerSchluessel, vorgabe.ordner, NamensformSchluessel,
                                vorgabe.ohneLeerzeichen ? AusgabevorgabeTexte::OhneLeerzeichen
                                                        : AusgabevorgabeTexte::MitLeerzeichen};
    QSaveFile datei(pfad);
    // The write short-circuits, so commit() runs only after a successful write. The file is
    // replaced only on commit, and any failure leaves the old file as it was.
    if (!datei.open(QIODevice::WriteOnly)
        || datei.write((zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) < 0 || !datei.commit())
        throw VorlanFehler(QStringLiteral("Die Ausgabe-Einstellungen lassen sich nicht in %1 speichern: %2")
                               .arg(QDir::toNativeSeparators(pfad), datei.errorString()));
}
