#pragma once
// Where the main window goes when it opens: a new window centred on its screen, a remembered place kept
// where it still lies fully on a screen, otherwise moved the least distance onto the screen it overlaps most.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// `bildschirme`: the screens' available areas (without panels); `erster`: the area of the screen the window
// opens on (the one under the mouse, or the primary one). `groesse` includes the window frame.
// A window larger than its screen keeps its top-left corner on the screen, so its title bar stays reachable.
QPoint Fensterplatz(const std::optional<QPoint>& gemerkt, const QSize& groesse, const QList<QRect>& bildschirme,
                    const QRect& erster);

// The main window's size, kept beside the settings in vorlan-fenster.ini (next to vorlan.ini, CR LF lines:
// "[Fenstergröße]", width, height, "[Maximiert]", "x" or empty). vorlan.ini keeps its lines as they are; its
// header has no line to spare, and older versions read it line by line.
struct Fenstergroesse {
    QSize groesse;          // without the frame
    bool maximiert = false;
};
QString FenstergroessePfad(const QString& iniPfad);
// Nothing when the file is missing or not as written here (it is only a convenience: the window then opens at
// its designed size).
std::optional<Fenstergroesse> LeseFenstergroesse(const QString& pfad);
// Throws VorlanFehler naming the file when it cannot be written whole.
void SchreibeFenstergroesse(const QString& pfad, const Fenstergroesse& groesse);
// A remembered size for a screen of `verfuegbar`: at least `minimum`, at most the screen (less `rahmen`, the
// frame's share), so that a size from a larger monitor does not open past the screen's edge.
QSize PassendeFenstergroesse(QSize gemerkt, QSize minimum, const QRect& verfuegbar, QSize rahmen);
