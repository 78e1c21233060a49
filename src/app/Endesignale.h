#pragma once
// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C in the terminal, a closed terminal or a desktop logout) become a
// queued Qt signal, so the program can end as it ends normally: settings saved, work folder removed.
#include <QObject>

class QSocketNotifier;

class Endesignale : public QObject {
    Q_OBJECT
public:
    // One per process. A second signal of the same kind while the first is handled ends the process at once.
    explicit Endesignale(QObject* eltern = nullptr);
    ~Endesignale() override;

signals:
    void endeVerlangt(int signal);

private:
    void lies();
    QSocketNotifier* m_melder = nullptr;
};
