#pragma once
// Horizon picker: the photo shown full screen, the user clicks the horizon's vertex.
#include <QHash>
#include <QImage>
#include <QWidget>

#include <optional>

class QLabel;

class TBild : public QWidget {
    Q_OBJECT
public:
    explicit TBild(QWidget* parent = nullptr);

    // The picture is owned by the batch: set before a display, cleared afterwards.
    void setzeBild(const QImage& bild);
    const QImage& bild() const { return m_bild; }

    // Shows the picker full screen, modal for the user; returns at once. `geschlossen` tells the outcome.
    void zeige();
    int horizonVertex() const { return m_horizonVertex; }

    // The vertex picked last for a photo, as a fraction of its height (see ScheitelAnteil), so that the
    // preview can show that photo straightened; none before the first pick. Kept for the whole run.
    void merkeScheitel(const QString& foto, double anteil) { m_gemerkt.insert(foto, anteil); }
    std::optional<double> gemerkterScheitel(const QString& foto) const
    {
        const auto it = m_gemerkt.constFind(foto);
        return it == m_gemerkt.constEnd() ? std::nullopt : std::optional<double>(*it);
    }
    bool horizonPicked() const { return m_horizonPicked; }

    // Photo pixels per window pixel for the current client size (the larger ratio, so the photo fits).
    double massstab() const;
    // The drawn picture inside the client area.
    QRect bildRechteck() const;

signals:
    // The picker is on screen and waits for the user.
    void angezeigt();
    // The picker is gone: `gewaehlt` when the user clicked a row (horizonVertex()), false for a close or Esc.
    void geschlossen(bool gewaehlt);

protected:
    void paintEvent(QPaintEvent* ereignis) override;
    void mouseMoveEvent(QMouseEvent* ereignis) override;
    void mousePressEvent(QMouseEvent* ereignis) override;
    void mouseReleaseEvent(QMouseEvent* ereignis) override;
    void keyPressEvent(QKeyEvent* ereignis) override;
    void closeEvent(QCloseEvent* ereignis) override;
    void hideEvent(QHideEvent* ereignis) override;
    void resizeEvent(QResizeEvent* ereignis) override;

private:
    void FormMouseMove(int y);
    void FormClick(int y);
    void setzeScheitel(int y);
    void markiere(int zeile);

    QImage m_bild;
    QImage m_anzeige; // the picture scaled to bildRechteck(), made on demand
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_hinweis = nullptr;
    QHash<QString, double> m_gemerkt;
    bool m_zeigt = false;
    int m_markerZeile = -10;
    int m_horizonVertex = 0;
    bool m_horizonPicked = false;
    bool m_gedrueckt = false;
};
