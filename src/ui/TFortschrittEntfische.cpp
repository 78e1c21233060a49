#include "ui/TFortschrittEntfische.h"

#include "app/Arbeitsumgebung.h"
#include "app/Dialoge.h"
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "batch/Stapel.h"
#include "ui/TBild.h"
#include "geometry/RemapJob.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>

#include <atomic>
#include <thread>
#include <utility>

// What the batch reports, from its worker thread, into the window's controls. Progress goes to the window
// as queued calls: the worker never waits for the window to draw, and the window shows the reports in
// the order they were made. Only the real questions wait for their answer (replacing the originals, the
// horizon picker). Messages about a photo during the run come back in the run report and are shown once,
// in the summary at the end: nothing stops an unattended run.
class TFortschrittEntfische::Melder : public StapelMelder {
public:
    explicit Melder(TFortschrittEntfische& fenster) : m_f(fenster) {}

    void titel(const QString& text) override
    {
        TFortschrittEntfische& f = m_f;
        imFenster([&f, text] { f.setWindowTitle(text); });
    }
    void fortschritt(int balken, int prozent) override
    {
        TFortschrittEntfische& f = m_f;
        imFenster([&f, balken, prozent] {
            if (f.m_prozent)
                f.m_prozent->setText(QString::number(prozent) + QLatin1Char('%'));
            f.m_balken->setValue(balken);
        });
    }
    void meldung(const QString& text) override
    {
        // During the run every message belongs to a photo and is in the report (Stapel notes it).
        if (m_imLauf)
            return;
        TFortschrittEntfische& f = m_f;
        imFenster([&f, text] { f.m_dialoge.meldung(text); });
    }
    bool frage(const QString& titel, const QString& text) override
    {
        bool ja = false;
        QMetaObject::invokeMethod(
            &m_f, [&] { ja = m_f.m_dialoge.frageJaNein(titel, text); }, Qt::BlockingQueuedConnection);
        return ja;
    }
    void beginn() override
    {
        m_imLauf = true;
        TFortschrittEntfische& f = m_f;
        imFenster([&f] {
            delete f.m_prozent;
            auto* label = new QLabel(f.m_balken);
            label->setObjectName(QStringLiteral("Prozent"));
            label->setGeometry(f.m_balken->contentsRect());
            label->setAlignment(Qt::AlignCenter);
            label->setAutoFillBackground(false);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->show();
            f.m_prozent = label;
            f.m_balken->setValue(0);
        });
    }
    void ende() override
    {
        m_imLauf = false;
        TFortschrittEntfische& f = m_f;
        imFenster([&f] {
            delete f.m_prozent;
            f.m_prozent = nullptr;
        });
    }
    void schritt(int k, int n, const QString& schritt) override
    {
        TFortschrittEntfische& f = m_f;
        imFenster([&f, k, n, schritt] {
            if (!f.m_bericht.abgebrochen)
                f.m_schritt->setText(QStringLiteral("Foto %1 von %2: %3").arg(k).arg(n).arg(schritt));
        });
    }
    void beschaeftigt() override
    {
        TFortschrittEntfische& f = m_f;
        imFenster([&f] {
            // Once per batch: it stays until the window closes (the picker shows the normal cursor meanwhile).
            if (f.m_cursorStufen == 0) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                ++f.m_cursorStufen;
            }
        });
    }
    std::optional<int> horizontScheitel(const QImage& bild, const QString& foto) override
    {
        // The picker is the window's; this thread waits for the user's answer (the promise lives until then).
        std::promise<std::optional<int>> antwort;
        std::future<std::optional<int>> zukunft = antwort.get_future();
        TFortschrittEntfische& f = m_f;
        std::promise<std::optional<int>>* p = &antwort;
        imFenster([&f, bild, foto, p] { f.waehleScheitel(bild, foto, *p); });
        return zukunft.get();
    }

private:
    // Queued behind the reports before it; the lambda holds copies, the worker goes on at once.
    template <typename Arbeit>
    void imFenster(Arbeit&& arbeit)
    {
        QMetaObject::invokeMethod(&m_f, std::forward<Arbeit>(arbeit), Qt::QueuedConnection);
    }

    TFortschrittEntfische& m_f;
    std::atomic<bool> m_imLauf{false}; // set by the run's first job, read by every job
};

TFortschrittEntfische::TFortschrittEntfische(Dialoge& dialoge, TBild& bild, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_dialoge(dialoge), m_bild(bild)
{
    setObjectName(QStringLiteral("FortschrittEntfische"));
    setWindowTitle(StapelTexte::Fenstertitel);
    setFixedSize(400, 100);
    setSizeGripEnabled(false);

    m_balken = new QProgressBar(this);
    m_balken->setObjectName(QStringLiteral("ProgressBar1"));
    m_balken->setGeometry(0, 80, 400, 20);
    m_balken->setRange(0, 100);
    m_balken->setValue(0);
    m_balken->setTextVisible(false);

    m_schritt = new QLabel(this);
    m_schritt->setObjectName(QStringLiteral("Schritt"));
    m_schritt->setGeometry(8, 56, 384, 22);
    m_schritt->setAlignment(Qt::AlignCenter);
    m_schritt->setTextFormat(Qt::PlainText);

    m_abbrechen = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Abbrechen"), this);
    m_abbrechen->setObjectName(QStringLiteral("Abbrechen"));
    m_abbrechen->setGeometry(150, 24, 100, 30);
    m_abbrechen->setAutoDefault(false);
    connect(m_abbrechen, &QPushButton::clicked, this, &TFortschrittEntfische::AbbrechenClick);
    connect(&m_bild, &TBild::geschlossen, this, &TFortschrittEntfische::scheitelGewaehlt);
    // First of the slots on `finished`: whoever waits for the end finds the job let go.
    connect(this, &QDialog::finished, this, &TFortschrittEntfische::vergissAuftrag);
}

TFortschrittEntfische::~TFortschrittEntfische()
{
    if (!m_arbeiter)
        return;
    // Only when the program goes down during a run: stop it, and keep answering its reports until it ends
    // (a plain wait would leave it waiting for this thread).
    brichStillAb();
    while (!m_arbeiter->wait(10))
        QCoreApplication::sendPostedEvents(this);
    delete m_arbeiter;
}

void TFortschrittEntfische::oeffne(IniDaten& daten, const QStringList& bildliste, const Arbeitsumgebung& umgebung)
{
    if (isVisible() || m_arbeiter)
        return; // one run at a time
    m_daten = &daten;
    m_umgebung = &umgebung;
    m_bildliste = bildliste;
    m_bericht = Laufbericht();
    m_bericht.fotos = bildliste;
    m_stillAbgebrochen = false;
    m_fehler.clear();
    setWindowTitle(StapelTexte::Fenstertitel);
    m_balken->setValue(0);
    m_schritt->clear();
    m_abbrechen->setEnabled(true);
    // Started once the window is up.
    QMetaObject::invokeMethod(this, &TFortschrittEntfische::VorlanBatch, Qt::QueuedConnection);
    open();
}

void TFortschrittEntfische::vergissAuftrag()
{
    m_daten = nullptr;
    m_umgebung = nullptr;
    m_bildliste.clear();
}

void TFortschrittEntfische::VorlanBatch()
{
    if (m_arbeiter || !m_daten || !m_umgebung)
        return;
    // The batch works with its own copy of the values; settings it cannot use end it before it starts.
    std::optional<Arbeitswerte> werte;
    try {
        werte = leseArbeitswerte(*m_daten);
        WendeAn(m_zusaetze, werte->profil);
        werte->einstellungen.ausgabe = m_ausgabe;
    } catch (const VorlanFehler& fehler) {
        m_fehler = fehler.text();
    }
    m_laeufer->setzeZurueck();
    m_melder = std::make_unique<Melder>(*this);
    if (werte) {
        m_stapel = std::make_unique<Stapel>(werte->profil, werte->einstellungen, *m_umgebung, *m_laeufer, *m_melder);
        // With the built-in remapper two photos at a time where there are two cores: one photo's single-threaded
        // steps (decoding, encoding, ExifTool) run while the other's remap has both cores. nona spreads one photo
        // over every core itself and needs several times the memory.
        if (werte->profil.remapper.istEingebaut() && std::thread::hardware_concurrency() >= 2)
            m_stapel->setzeAuftraege(2);
    }
    if (m_bericht.abgebrochen && m_stapel)
        m_stapel->abbrechen();
    m_arbeiter = QThread::create([this] {
        if (!m_stapel)
            return;
        try {
            m_stapel->lauf(m_bildliste, &m_laufErgebnis);
        } catch (...) {
            m_fehler = FehlerText(std::current_exception());
        }
    });
    connect(m_arbeiter, &QThread::finished, this, &TFortschrittEntfische::laufBeendet);
    m_arbeiter->start();
    // The system may refuse the thread (no memory for its stack, a limit on threads): the batch cannot run
    // here (its reports wait for this thread), so it ends before the first photo, and says why.
    if (!m_arbeiter->isRunning() && !m_arbeiter->isFinished()) {
        m_fehler = QStringLiteral("Die Fotos können nicht entfischt werden: Das System startet keinen weiteren Thread "
                                  "(zu wenig Speicher oder zu viele Threads). Kein Foto wurde verändert.");
        laufBeendet();
    }
}

void TFortschrittEntfische::laufBeendet()
{
    if (!m_arbeiter)
        return;
    m_arbeiter->wait();
    delete m_arbeiter;
    m_arbeiter = nullptr;
    // The worker has ended: its report is the run's, with the cancel as the window saw it.
    if (m_stapel) {
        const bool abgebrochen = m_bericht.abgebrochen;
        m_bericht = std::exchange(m_laufErgebnis, Laufbericht());
        m_bericht.abgebrochen = abgebrochen;
    }
    m_stapel.reset();
    m_melder.reset();
    if (!m_fehler.isEmpty())
        m_dialoge.meldung(m_fehler);
    // Said once the photo in hand has stopped, so that the list of kept outputs is complete.
    if (m_bericht.abgebrochen && !m_stillAbgebrochen)
        m_dialoge.meldung(m_bericht.abbruchText());
    while (m_cursorStufen > 0) {
        QApplication::restoreOverrideCursor();
        --m_cursorStufen;
    }
    done(QDialog::Accepted);
}

void TFortschrittEntfische::waehleScheitel(const QImage& bild, const QString& foto,
                                           std::promise<std::optional<int>>& antwort)
{
    if (m_stillAbgebrochen) {
        antwort.set_value(std::nullopt);
        return;
    }
    m_scheitelAntwort = &antwort;
    m_scheitelFoto = foto;
    m_scheitelBildhoehe = bild.height();
    m_bild.setzeBild(bild);
    m_bild.zeige();
}

void TFortschrittEntfische::scheitelGewaehlt(bool gewaehlt)
{
    if (!m_scheitelAntwort)
        return;
    m_bild.setzeBild(QImage());
    std::optional<int> scheitel;
    if (gewaehlt) {
        scheitel = m_bild.horizonVertex();
        m_bild.merkeScheitel(m_scheitelFoto, ScheitelAnteil(*scheitel, m_scheitelBildhoehe));
    }
    std::promise<std::optional<int>>* antwort = std::exchange(m_scheitelAntwort, nullptr);
    antwort->set_value(scheitel);
}

void TFortschrittEntfische::AbbrechenClick()
{
    if (m_arbeiter) {
        // Stops the program running for the photo in hand; the window closes when the batch has returned.
        if (!m_bericht.abgebrochen) {
            m_bericht.abgebrochen = true;
            if (m_stapel)
                m_stapel->abbrechen();
            m_abbrechen->setEnabled(false);
            m_schritt->setText(QStringLiteral("Wird abgebrochen …"));
        }
        return;
    }
    m_bericht.abgebrochen = true;
    m_dialoge.meldung(StapelTexte::Abgebrochen);
    if (isVisible())
        done(QDialog::Rejected);
}

void TFortschrittEntfische::brichStillAb()
{
    m_stillAbgebrochen = true;
    m_bericht.abgebrochen = true;
    if (m_stapel)
        m_stapel->abbrechen();
    if (m_scheitelAntwort)
        m_bild.close();
}

void TFortschrittEntfische::reject()
{
    // Esc and any attempt to close the window act as the cancel button.
    AbbrechenClick();
}
