#pragma once
// The 640 x 640 image view of the main window. It only shows a picture and hands every mouse
// event on to the window, which owns the reference line and the preview state.
#include <QLabel>
#include <QPoint>

class Vorschaubild : public QLabel {
    Q_OBJECT
public:
    explicit Vorschaubild(QWidget* parent = nullptr);

signals:
    void mausGedrueckt(Qt::MouseButton knopf, Qt::KeyboardModifiers tasten, Qt::MouseButtons knoepfe, QPoint stelle);
    void mausLosgelassen(Qt::MouseButton knopf, Qt::KeyboardModifiers tasten, Qt::MouseButtons knoepfe, QPoint stelle);
    void mausBewegt(Qt::KeyboardModifiers tasten, Qt::MouseButtons knoepfe, QPoint stelle);
    void mausEingetreten();
    void mausVerlassen();

protected:
    void mousePressEvent(QMouseEvent* ereignis) override;
    void mouseReleaseEvent(QMouseEvent* ereignis) override;
    void mouseMoveEvent(QMouseEvent* ereignis) override;
    void enterEvent(QEnterEvent* ereignis) override;
    void leaveEvent(QEvent* ereignis) override;
};
