// A drag source for tests under a real X server: a small window that, when pressed, drags the files named
// on its command line (as a file manager does), so that a drop reaches the program through the X server.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

class Ziehquelle : public QWidget {
public:
    explicit Ziehquelle(QStringList dateien) : m_dateien(std::move(dateien))
    {
        setWindowTitle(QStringLiteral("Ziehquelle"));
        resize(160, 80);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* daten = new QMimeData;
        QList<QUrl> urls;
        for (const QString& datei : std::as_const(m_dateien))
            urls.append(QUrl::fromLocalFile(datei));
        daten->setUrls(urls);
        auto* ziehen = new QDrag(this);
        ziehen->setMimeData(daten);
        ziehen->exec(Qt::CopyAction);
    }

private:
    QStringList m_dateien;
};

int main(int argc, char** argv)
{
    QApplication anwendung(argc, argv);
    QStringList dateien = QApplication::arguments();
    dateien.removeFirst();
    Ziehquelle fenster(dateien);
    fenster.move(0, 0);
    fenster.show();
    return QApplication::exec();
}
