// A drag source for tests under a real X server: a small window that, when pressed, drags the files named
// on its command line (as a file manager does), so that a drop reaches the program through the X server.
// It tells on standard output when the drag has begun, when a window under the pointer takes it, and how it
// ended, so that a test driving the mouse can wait for each instead of guessing how long the machine needs.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {
void melde(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}
} // namespace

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
        connect(ziehen, &QDrag::actionChanged, this, [](Qt::DropAction aktion) {
            melde(aktion == Qt::CopyAction ? "angenommen" : "abgelehnt");
        });
        melde("gestartet");
        const Qt::DropAction ergebnis = ziehen->exec(Qt::CopyAction);
        melde(ergebnis == Qt::CopyAction ? "fallen gelassen" : "nicht fallen gelassen");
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
