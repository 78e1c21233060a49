/*
 * Runs the full-screen horizon picker. The caller sets the photo with `setzeBild` and then calls
 * `zeige`, which resets the pick state, shows the window application-modal with an arrow override
 * cursor, and emits `angezeigt`. Mouse moves map the window row to a photo row through `massstab`,
 * update the caption and draw an inverted marker. A left press and release inside the window
 * records the row and closes the window; Esc closes it without a pick. `hideEvent` then restores
 * the cursor and emits `geschlossen` once per `zeige`, guarded by `m_zeigt`.
 */
#include "ui/TBild.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// Qt::Window makes the picker a top-level window of its own even when it has a parent.
// WA_OpaquePaintEvent holds because paintEvent fills every pixel.
TBild::TBild(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Bild"));
    setWindowTitle(QStringLiteral("Horizont begradigen: Scheitelpunkt des Horizonts anklicken, Esc bricht ab"));
    resize(318, 286);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette farben = palette();
    farben.setColor(QPalette::Window, Qt::black);
    setPalette(farben);
    setAutoFillBackground(true);

    // A white caption line over the photo: the vertex row and what to do. Each label has its own
    // place, so none covers another's text.
    QPalette weiss = QApplication::palette();
    weiss.setColor(QPalette::Window, Qt::white);
    weiss.setColor(QPalette::WindowText, Qt::black);
    auto beschriftung = [&](const QString& text, const QString& name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->setAutoFillBackground(true);
        label->setPalette(weiss);
        return label;
    };
    m_label1 = beschriftung(QStringLiteral(" Scheitelpunkt des Horizonts: "), QStringLiteral("Label1"));
    // Each label is at least 198×15, or its size hint if that is larger.
    m_label1->setGeometry(10, 10, std::max(198, m_label1->sizeHint().width()), std::max(15, m_label1->sizeHint().height()));
    m_label2 = beschriftung(QStringLiteral("0"), QStringLiteral("Label2"));
    // Label2 starts one pixel right of Label1's last column, so the vertex number follows the
    // caption without overlapping it.
    m_label2->move(m_label1->geometry().right() + 1, 10);
    m_label2->setMinimumHeight(m_label1->height());
    m_label2->adjustSize();
    m_hinweis = beschriftung(QStringLiteral(" Maus auf den Scheitelpunkt des gebogenen Horizonts führen und klicken; "
                                            "Esc bricht ab. "),
                             QStringLiteral("Hinweis"));
    m_hinweis->move(10, m_label1->geometry().bottom() + 3);
    m_hinweis->adjustSize();
}

void TBild::setzeBild(const QImage& bild)
{
    m_bild = bild;
    // Dropping the cached scaled copy forces paintEvent to rescale, even when the new photo gives
    // the same target size.
    m_anzeige = QImage();
    update();
}

double TBild::massstab() const
{
    if (m_bild.isNull() || width() <= 0 || height() <= 0)
        return 0;
    // The larger ratio lets both dimensions fit. For example, a 4000×3000 photo in a 1920×1080
    // window gives max(2.083, 2.778) = 2.778, drawn as 1440×1080.
    return std::max(static_cast<double>(m_bild.width()) / width(), static_cast<double>(m_bild.height()) / height());
}

QRect TBild::bildRechteck() const
{
    const double s = massstab();
    if (s <= 0)
        return {};
    const int dw = static_cast<int>(m_bild.width() / s);
    const int dh = static_cast<int>(m_bild.height() / s);
    // The picture is centred horizontally but starts at row 0. Because of that, a window row times
    // `massstab` is directly a photo row, which `setzeScheitel` relies on.
    return {(width() - dw) / 2, 0, dw, dh};
}

void TBild::zeige()
{
    m_horizonPicked = false;
    m_gedrueckt = false;
    // Any negative row means no marker is drawn.
    m_markerZeile = -10;
    m_label2->setText(QString::number(m_horizonVertex));
    m_label2->adjustSize();
    setWindowModality(Qt::ApplicationModal);
    // This override cursor is popped by the `restoreOverrideCursor` in `hideEvent`.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    m_zeigt = true;
    showFullScreen();
    activateWindow();
    emit angezeigt();
}

void TBild::paintEvent(QPaintEvent*)
{
    QPainter maler(this);
    maler.fillRect(rect(), Qt::black);
    const QRect ziel = bildRechteck();
    if (!ziel.isEmpty()) {
        // The picture is rescaled only when the target size has changed, for example after a
        // resize, or after `setzeBild` cleared the cached copy.
        if (m_anzeige.size() != ziel.size())
            m_anzeige = m_bild.scaled(ziel.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
        maler.drawImage(ziel.topLeft(), m_anzeige);
    }
    if (m_markerZeile >= 0) {
        // Inverting pen: the marker stays visible on light and dark parts of the photo.
        maler.setCompositionMode(QPainter::RasterOp_NotDestination);
        const int y = m_markerZeile;
        // Draws a one-pixel line across the full width, plus a 20-pixel vertical tick at the
        // window's horizontal centre.
        maler.fillRect(QRect(0, y, width(), 1), Qt::black);
        maler.fillRect(QRect(width() / 2, y - 10, 1, 20), Qt::black);
    }
}

void TBild::resizeEvent(QResizeEvent* ereignis)
{
    QWidget::resizeEvent(ereignis);
    // The old marker row means nothing at the new size, so the marker stays hidden until the next
    // mouse move.
    m_markerZeile = -10;
}

void TBild::setzeScheitel(int y)
{
    if (m_bild.isNull())
        return;
    // Scales the window row to a photo row and clamps it to the photo. For example, with
    // `massstab` 2.778, y = 540 gives 1500. Rows above the window give 0, and rows below the drawn
    // picture give the last row.
    int v = static_cast<int>(std::max(0, y) * massstab());
    v = std::min(v, m_bild.height() - 1);
    m_horizonVertex = v;
    m_label2->setText(QString::number(v));
    m_label2->adjustSize();
}

void TBild::markiere(int zeile)
{
    const int alt = m_markerZeile;
    m_markerZeile = zeile;
    // Repaints the 21-row band around the old marker to erase it, then the band around the new one
    // to draw it.
    if (alt >= 0)
        update(0, alt - 10, width(), 21);
    update(0, zeile - 10, width(), 21);
}

void TBild::FormMouseMove(int y)
{
    setzeScheitel(y);
    markiere(y);
}

void TBild::FormClick(int y)
{
    // The row under the click counts even when no movement came before it.
    setzeScheitel(y);
    // The flag must be set before `close()`, because the resulting `hideEvent` reports it.
    m_horizonPicked = true;
    close();
}

void TBild::mouseMoveEvent(QMouseEvent* ereignis)
{
    FormMouseMove(ereignis->position().toPoint().y());
}

void TBild::mousePressEvent(QMouseEvent* ereignis)
{
    // Only a left press starts a click; the release decides whether that click counts.
    if (ereignis->button() == Qt::LeftButton)
        m_gedrueckt = true;
}

void TBild::mouseReleaseEvent(QMouseEvent* ereignis)
{
    // The release must also be the left button and lie inside the window. Releasing outside
    // cancels the pick.
    if (ereignis->button() == Qt::LeftButton && m_gedrueckt && rect().contains(ereignis->position().toPoint()))
        FormClick(ereignis->position().toPoint().y());
    m_gedrueckt = false;
}

void TBild::keyPressEvent(QKeyEvent* ereignis)
{
    if (ereignis->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(ereignis);
}

void TBild::closeEvent(QCloseEvent* ereignis)
{
    // Closing is always accepted, so the window hides and `hideEvent` emits the outcome.
    ereignis->accept();
}

void TBild::hideEvent(QHideEvent* ereignis)
{
    QWidget::hideEvent(ereignis);
    // A hide without a preceding `zeige` does nothing. This also prevents restoring the cursor or
    // emitting `geschlossen` twice.
    if (!m_zeigt)
        return;
    m_zeigt = false;
    QApplication::restoreOverrideCursor();
    emit geschlossen(m_horizonPicked);
}
