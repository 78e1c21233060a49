/*
 * Decides where the main window opens and how large, and stores its size between runs.
 * Fensterplatz clamps a point onto a screen with hinein. LeseFenstergroesse and
 * SchreibeFenstergroesse read and write the five-line file whose path FenstergroessePfad puts
 * beside the settings file. PassendeFenstergroesse fits a size that was read to the current
 * screen.
 */
#include "app/Fensterplatz.h"

#include "app/Fehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace {

qint64 flaeche(const QRect& r) { return r.isValid() ? qint64(r.width()) * r.height() : 0; }

// The nearest top-left corner that puts a window of `groesse` inside `schirm`, or at its top left when it
// cannot fit.
QPoint hinein(QPoint platz, const QSize& groesse, const QRect& schirm)
{
    // min then max, so the left edge wins when the window is wider than the screen: for screen
    // 0..1919, width 800 and x 1500, min(1500, 1120) gives 1120; for width 2000, min(1500, -80)
    // gives -80, then max gives 0.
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
        // Screen (0,0) 1920x1080 and window 800x600 give (560, 240); an invalid screen above gives
        // (0, 0).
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
        // Strictly greater: on equal overlaps the earlier screen stays, and a window touching no
        // screen leaves bester null.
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

namespace {

const QString GroesseSchluessel = QStringLiteral("[Fenstergröße]");
const QString MaximiertSchluessel = QStringLiteral("[Maximiert]");
// Far beyond any screen; a larger number is not a size this program wrote.
constexpr int GroessteKante = 100000;

} // namespace

QString FenstergroessePfad(const QString& iniPfad)
{
    return QFileInfo(iniPfad).dir().filePath(QStringLiteral("vorlan-fenster.ini"));
}

std::optional<Fenstergroesse> LeseFenstergroesse(const QString& pfad)
{
    QFile datei(pfad);
    if (!QFileInfo(pfad).isFile() || datei.size() > 4096 || !datei.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Each line ends in CR LF, so a written file splits into six parts, the last one empty; a file
    // with LF-only lines stays one part and is refused by the size check.
    const QStringList zeilen = QString::fromUtf8(datei.readAll()).split(QStringLiteral("\r\n"));
    if (zeilen.size() < 5 || zeilen.at(0) != GroesseSchluessel || zeilen.at(3) != MaximiertSchluessel)
        return std::nullopt;
    bool okB = false, okH = false;
    const int breite = zeilen.at(1).toInt(&okB);
    const int hoehe = zeilen.at(2).toInt(&okH);
    if (!okB || !okH || breite < 1 || hoehe < 1 || breite > GroessteKante || hoehe > GroessteKante)
        return std::nullopt;
    // The fifth line must be empty or "x"; any other text refuses the whole file rather than
    // reading as not maximised.
    if (!zeilen.at(4).isEmpty() && zeilen.at(4) != QStringLiteral("x"))
        return std::nullopt;
    return Fenstergroesse{QSize(breite, hoehe), zeilen.at(4) == QStringLiteral("x")};
}

void SchreibeFenstergroesse(const QString& pfad, const Fenstergroesse& groesse)
{
    const QStringList zeilen = {GroesseSchluessel, QString::number(groesse.groesse.width()),
                                QString::number(groesse.groesse.height()), MaximiertSchluessel,
                                groesse.maximiert ? QStringLiteral("x") : QString()};
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly) || datei.write((zeilen.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) < 0
        || !datei.commit())
        throw VorlanFehler(QStringLiteral("Die Fenstergröße lässt sich nicht in %1 speichern: %2")
                               .arg(QDir::toNativeSeparators(pfad), datei.errorString()));
}

QSize PassendeFenstergroesse(QSize gemerkt, QSize minimum, const QRect& verfuegbar, QSize rahmen)
{
    QSize groesse = gemerkt.expandedTo(minimum);
    if (verfuegbar.isValid())
        groesse = groesse.boundedTo((verfuegbar.size() - rahmen).expandedTo(minimum));
    return groesse;
}
