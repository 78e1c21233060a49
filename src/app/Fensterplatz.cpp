#include "app/Fensterplatz.h"

#include <algorithm>

namespace {

qint64 flaeche(const QRect& r) { return r.isValid() ? qint64(r.width()) * r.height() : 0; }

// The nearest top-left corner that puts a window of `groesse` inside `schirm`, or at its top left when it
// cannot fit.
QPoint hinein(QPoint platz, const QSize& groesse, const QRect& schirm)
{
    platz.setX(std::max(schirm.left(), std::min(platz.x(), schirm.right() + 1 - groesse.width())));
    platz.setY(std::max(schirm.top(), std::min(platz.y(), schirm.bottom() + 1 - groesse.height())));
    return platz;
}

} // namespace

QPoint Fensterplatz(const std::optional<QPoint>& gemerkt, const QSize& groesse, const QList<QRect>& bildschirme,
                    const QRect& erster)
{
    if (!gemerkt) {
        if (!erster.isValid())
            return {};
        const QPoint mitte(erster.left() + (erster.width() - groesse.width()) / 2,
                           erster.top() + (erster.height() - groesse.height()) / 2);
        return hinein(mitte, groesse, erster);
    }
    const QRect fenster(*gemerkt, groesse);
    const QRect* bester = nullptr;
    qint64 besteFlaeche = 0;
    for (const QRect& schirm : bildschirme) {
        if (schirm.contains(fenster))
            return *gemerkt;
        const qint64 a = flaeche(schirm.intersected(fenster));
        if (a > besteFlaeche) {
            besteFlaeche = a;
            bester = &schirm;
        }
    }
    if (bester)
        return hinein(*gemerkt, groesse, *bester);
    // On no screen at all (a monitor unplugged): onto the screen the window opens on.
    return erster.isValid() ? hinein(*gemerkt, groesse, erster) : *gemerkt;
}
