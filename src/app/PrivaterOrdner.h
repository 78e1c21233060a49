#pragma once
// A work directory only this user can enter (0700). Results are made inside it and renamed into place,
// so that in a folder others may write to, nobody can plant a link where Nona, ExifTool or the finishing
// is about to write.
//
// Its name carries the process id ("<praefix><pid>-XXXXXX") and it is locked while it lives: a later run
// removes what a killed run left behind, and never a directory a running process still owns.
#include <QString>

class PrivaterOrdner {
public:
    // Creates the directory inside `ort`; first removes stale ones of the same prefix there (once per
    // folder and process). Throws VorlanFehler when it cannot be created.
    explicit PrivaterOrdner(const QString& ort, const QString& praefix = QStringLiteral(".vorlan-"));
    ~PrivaterOrdner(); // removes the directory with everything left in it
    PrivaterOrdner(const PrivaterOrdner&) = delete;
    PrivaterOrdner& operator=(const PrivaterOrdner&) = delete;

    // The path to write through, ending in '/'. Where the system allows it, this is the open directory
    // itself (/proc/<pid>/fd/<n>/): renaming the directory away and putting a link under its name then
    // redirects nothing, for this process and for the programs it starts.
    const QString& pfad() const { return m_pfad; }
    QString datei(const QString& name) const { return m_pfad + name; }
    // Where it lies, for messages and for the rename into place; ends in '/'.
    const QString& ort() const { return m_echt; }

private:
    QString m_echt;
    QString m_pfad;
    int m_fd = -1;
};

// Removes the directories "<praefix><pid>-XXXXXX" inside `ort` that belong to this user, whose process
// has ended and whose lock nobody holds. Returns how many were removed.
int RaeumeVerwaisteAuf(const QString& ort, const QString& praefix);
