#pragma once
// The image view of the main window (640 x 640 at the smallest window, growing with it). It only shows a
// picture and hands every mouse event on to the window, which owns the reference line, the zoom and the
// preview state.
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
    // Wheel steps away from the user (positive) or towards the user (negative), at `stelle`.
    void mausRad(int stufen, QPoint stelle);

protected:
    void mousePressEvent(QMouseEvent* ereignis) override;
    void mouseReleaseEvent(QMouseEvent* ereignis) override;
    void mouseMoveEvent(QMouseEvent* ereignis) override;
    void enterEvent(QEnterEvent* ereignis) override;
    void leaveEvent(QEvent* ereignis) override;
    void wheelEvent(QWheelEvent* ereignis) override;
    void paintEvent(QPaintEvent* ereignis) override;

private:
    int m_radRest = 0; // eighths of a degree not yet a whole step (fine-grained wheels and touchpads)
};
