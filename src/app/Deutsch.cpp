/*
 * Gives the program German wording whatever the system locale. InstalliereDeutsch makes German the
 * default QLocale and installs Qt's German translation, owned by the application object.
 * AufDeutsch rewrites a message's English error phrases. It uses a table built once, on its first
 * call, that pairs the C library's English texts for a set of errno values, plus some literal Qt
 * phrases, with German wording.
 */
#include "app/Deutsch.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <utility>
#include <vector>

namespace {

struct Wortlaut {
    int nummer;
    const char* deutsch;
};

// The errors a photo, a folder or a started program can meet.
constexpr Wortlaut Systemfehler[] = {
    {ENOENT, "Datei oder Verzeichnis nicht gefunden"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Die Operation ist nicht erlaubt"},
    {ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
    {EDQUOT, "Der zugewiesene Speicherplatz (Quota) ist überschritten"},
    {EROFS, "Das Dateisystem ist nur lesbar"},
    {EISDIR, "Ist ein Verzeichnis"},
    {ENOTDIR, "Ist kein Verzeichnis"},
    {EEXIST, "Die Datei existiert bereits"},
    {EIO, "Eingabe-/Ausgabefehler"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {ELOOP, "Zu viele Ebenen symbolischer Verknüpfungen"},
    {EMFILE, "Zu viele offene Dateien"},
    {ENFILE, "Zu viele offene Dateien im System"},
    {EXDEV, "Verknüpfung über Dateisystemgrenzen hinweg nicht möglich"},
    {ENOMEM, "Nicht genügend Hauptspeicher verfügbar"},
    {ETXTBSY, "Die Programmdatei ist in Benutzung"},
    {ENOEXEC, "Fehler im Format der Programmdatei"},
    {EBUSY, "Das Gerät oder die Ressource ist belegt"},
    {EFBIG, "Die Datei ist zu groß"},
    {EINVAL, "Ungültiges Argument"},
};

// Qt's own wording for a few of them, and for programs that do not start or end.
constexpr std::pair<const char*, const char*> QtWortlaute[] = {
    {"Process failed to start", "Das Programm ließ sich nicht starten"},
    {"Process crashed", "Das Programm ist abgestürzt"},
    {"Process operation timed out", "Zeitüberschreitung beim Warten auf das Programm"},
    {"Unknown error", "Unbekannter Fehler"},
    {"No file engine available or engine does not support UnMapExtension", "Die Datei lässt sich nicht abbilden"},
};

// Builds the English-to-German pairs: first the errno texts in table order, then the Qt phrases,
// and AufDeutsch applies them in this same order.
std::vector<std::pair<QString, QString>> baueTabelle()
{
    std::vector<std::pair<QString, QString>> tabelle;
    // The English texts come from the C library itself, so they match what Qt and errno report.
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    for (const Wortlaut& w : Systemfehler) {
        // When newlocale fails (c is null), std::strerror answers instead, and only a locale that
        // was made is freed below.
        const char* englisch = c ? strerror_l(w.nummer, c) : std::strerror(w.nummer);
        // A null or empty text is skipped, since an empty English side would match every message.
        if (englisch && *englisch)
            tabelle.emplace_back(QString::fromLocal8Bit(englisch), QString::fromUtf8(w.deutsch));
    }
    if (c)
        freelocale(c);
    for (const auto& [englisch, deutsch] : QtWortlaute)
        tabelle.emplace_back(QString::fromLatin1(englisch), QString::fromUtf8(deutsch));
    return tabelle;
}

} // namespace

bool InstalliereDeutsch(QCoreApplication& anwendung)
{
    // The German default locale is set before the load and stays set even when the translation is
    // missing and false is returned.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* uebersetzung = new QTranslator(&anwendung);
    if (!uebersetzung->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete uebersetzung;
        return false;
    }
    QCoreApplication::installTranslator(uebersetzung);
    return true;
}

QString AufDeutsch(const QString& text)
{
    static const std::vector<std::pair<QString, QString>> tabelle = baueTabelle();
    QString ergebnis = text;
    // Every occurrence of each phrase is replaced as a substring, so "Fehler: Process crashed"
    // becomes "Fehler: Das Programm ist abgestürzt"; a text with no known phrase comes back
    // unchanged.
    for (const auto& [englisch, deutsch] : tabelle)
        if (ergebnis.contains(englisch))
            ergebnis.replace(englisch, deutsch);
    return ergebnis;
}
