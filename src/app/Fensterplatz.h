#pragma once
// Where the main window goes when it opens: a new window centred on its screen, a remembered place kept
// where it still lies fully on a screen, otherwise moved the least distance onto the screen it overlaps most.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// `bildschirme`: the screens' available areas (without panels); `erster`: the area of the screen the window
// opens on (the one under the mouse, or the primary one). `groesse` includes the window frame.
// A window larger than its screen keeps its top-left corner on the screen, so its title bar stays reachable.
QPoint Fensterplatz(const std::optional<QPoint>& gemerkt, const QSize& groesse, const QList<QRect>& bildschirme,
                    const QRect& erster);
