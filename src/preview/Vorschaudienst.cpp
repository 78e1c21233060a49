#include "preview/Vorschaudienst.h"

#include "app/Pfade.h"

#include <QMetaObject>
#include <QThread>

Vorschaudienst::Vorschaudienst(QObject* eltern) : QObject(eltern) {}

Vorschaudienst::~Vorschaudienst()
{
    beende();
}

void Vorschaudienst::fordere(Vorschauauftrag auftrag)
{
    if (m_imGang) {
        m_wartend = std::move(auftrag);
        return;
    }
    starte(std::move(auftrag));
}

void Vorschaudienst::verwirfWartende()
{
    m_wartend.reset();
}

bool Vorschaudienst::beende()
{
    m_wartend.reset();
    if (!m_imGang)
        return false;
    if (m_laeufer)
        m_laeufer->brichAb();
    lasseFaden();
    if (m_laeufer)
        m_laeufer->setzeZurueck();
    m_laeufer = nullptr;
    // Its result may be on its way already: with the job no longer in hand, it is dropped on arrival.
    m_imGang = false;
    return true;
}

void Vorschaudienst::vergissDekodiertes()
{
    m_kenntnis.quelle = Vorschauquelle();
    ++m_dekodierstand;
}

std::optional<std::optional<Bildkreis>> Vorschaudienst::gefundenerKreis(const QString& foto) const
{
    const auto gesucht = m_gefundeneKreise.find(foto);
    if (gesucht == m_gefundeneKreise.end())
        return std::nullopt;
    return gesucht->second;
}

void Vorschaudienst::vergissKreis(const QString& foto)
{
    m_gefundeneKreise.erase(foto);
}

void Vorschaudienst::starte(Vorschauauftrag auftrag)
{
    static_cast<Fotokenntnis&>(auftrag) = m_kenntnis;
    if (const auto kreis = m_gefundeneKreise.find(auftrag.foto); kreis != m_gefundeneKreise.end()) {
        auftrag.kreisGesuchtFuer = auftrag.foto;
        auftrag.gefundenerKreis = kreis->second;
    }
    const quint64 lauf = ++m_lauf;
    const quint64 stand = m_dekodierstand;
    m_imGang = true;
    m_laeufer = auftrag.laeufer;
    emit gestartet(auftrag.foto);

    // A thread of its own rather than a pool's: a pool thread the system refuses to start would leave the
    // preview waiting for ever; this one is seen to fail, and the preview says why.
    Vorschauergebnis ersatz;
    static_cast<Fotokenntnis&>(ersatz) = auftrag;
    ersatz.fehler = QStringLiteral("Für die Vorschau von %1 startet das System keinen Thread (zu wenig Speicher oder zu "
                                   "viele Threads).")
                        .arg(DateiName(auftrag.foto));
    m_faden = QThread::create([this, lauf, stand, auftrag = std::move(auftrag)] {
        Vorschauergebnis ergebnis = ErstelleVorschau(auftrag);
        // To the service's own thread; the service waits for this thread before it goes, and a call still
        // queued for it then is dropped with it.
        QMetaObject::invokeMethod(
            this, [this, ergebnis = std::move(ergebnis), lauf, stand] { gerechnet(ergebnis, lauf, stand); },
            Qt::QueuedConnection);
    });
    m_faden->start();
    if (!m_faden->isRunning() && !m_faden->isFinished()) {
        delete m_faden;
        m_faden = nullptr;
        QMetaObject::invokeMethod(
            this, [this, ersatz = std::move(ersatz), lauf, stand] { gerechnet(ersatz, lauf, stand); },
            Qt::QueuedConnection);
    }
}

void Vorschaudienst::lasseFaden()
{
    if (!m_faden)
        return;
    m_faden->wait();
    delete m_faden;
    m_faden = nullptr;
}

void Vorschaudienst::gerechnet(const Vorschauergebnis& e, quint64 lauf, quint64 stand)
{
    if (!m_imGang || lauf != m_lauf)
        return; // ended meanwhile (beende): nothing in hand is reported
    m_imGang = false;
    lasseFaden(); // its result is in: it is on its way out
    m_laeufer = nullptr;
    if (!e.kreisGesuchtFuer.isEmpty())
        m_gefundeneKreise[e.kreisGesuchtFuer] = e.gefundenerKreis;
    // A decoding the service was told to forget meanwhile (vergissDekodiertes) is not taken back.
    Vorschauquelle quelle = stand == m_dekodierstand ? e.quelle : m_kenntnis.quelle;
    m_kenntnis = e;
    m_kenntnis.quelle = std::move(quelle);
    if (m_wartend) {
        // Out of date already: the latest request goes next.
        Vorschauauftrag naechster = std::move(*m_wartend);
        m_wartend.reset();
        starte(std::move(naechster));
        return;
    }
    emit fertig(e);
}
