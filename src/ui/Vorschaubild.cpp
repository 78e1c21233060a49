#include "ui/Vorschaubild.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

Vorschaubild::Vorschaubild(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Moves are wanted without a pressed button too (the line follows only a held left button,
    // but the window decides that).
    setMouseTracking(true);
    // It paints every pixel itself (below): the window behind it is not painted first, which cost more than
    // the picture itself on every slider step.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Vorschaubild::paintEvent(QPaintEvent* ereignis)
{
    // The window's pictures fill the view; until one does (at the start, after a resize), the background.
    if (pixmap().isNull() || pixmap().deviceIndependentSize().toSize() != size()) {
        QPainter maler(this);
        maler.fillRect(rect(), palette().color(backgroundRole()));
    }
    QLabel::paintEvent(ereignis);
}

void Vorschaubild::mousePressEvent(QMouseEvent* ereignis)
{
    emit mausGedrueckt(ereignis->button(), ereignis->modifiers(), ereignis->buttons(), ereignis->position().toPoint());
    ereignis->accept();
}

void Vorschaubild::mouseReleaseEvent(QMouseEvent* ereignis)
{
    emit mausLosgelassen(ereignis->button(), ereignis->modifiers(), ereignis->buttons(), ereignis->position().toPoint());
    ereignis->accept();
}

void Vorschaubild::mouseMoveEvent(QMouseEvent* ereignis)
{
    emit mausBewegt(ereignis->modifiers(), ereignis->buttons(), ereignis->position().toPoint());
    ereignis->accept();
}

void Vorschaubild::enterEvent(QEnterEvent* ereignis)
{
    QLabel::enterEvent(ereignis);
    emit mausEingetreten();
}

void Vorschaubild::leaveEvent(QEvent* ereignis)
{
    QLabel::leaveEvent(ereignis);
    emit mausVerlassen();
}

void Vorschaubild::wheelEvent(QWheelEvent* ereignis)
{
    m_radRest += ereignis->angleDelta().y();
    const int stufen = m_radRest / 120;
    m_radRest -= stufen * 120;
    if (stufen != 0)
        emit mausRad(stufen, ereignis->position().toPoint());
    ereignis->accept();
}
