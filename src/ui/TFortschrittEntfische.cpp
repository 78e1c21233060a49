#include "ui/TFortschrittEntfische.h"

#include "app/Arbeitsumgebung.h"
#include "app/Dialoge.h"
#include "app/IniDaten.h"
#include "app/Sicher.h"
#include "batch/Stapel.h"
#include "ui/TBild.h"
#include "geometry/RemapSkript.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

// What the batch reports goes straight into the window's controls.
class TFortschrittEntfische::Melder : public StapelMelder {
public:
    explicit Melder(TFortschrittEntfische& fenster) : m_f(fenster) {}

    void titel(const QString& text) override { m_f.setWindowTitle(text); }
    void fortschritt(int balken, int prozent) override
    {
        m_f.m_balken->setValue(balken);
        if (m_f.m_prozent)
            m_f.m_prozent->setText(QString::number(prozent) + QLatin1Char('%'));
    }
    void ereignisse() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }
    void meldung(const QString& text) override { m_f.m_dialoge.meldung(text); }
    bool frage(const QString& titel, const QString& text) override { return m_f.m_dialoge.frageJaNein(titel, text); }
    void beginn() override
    {
        delete m_f.m_prozent;
        auto* label = new QLabel(m_f.m_balken);
        label->setObjectName(QStringLiteral("Prozent"));
        label->setGeometry(m_f.m_balken->contentsRect());
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(false);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->show();
        m_f.m_prozent = label;
        m_f.m_balken->setValue(0);
    }
    void ende() override
    {
        delete m_f.m_prozent;
        m_f.m_prozent = nullptr;
    }
    void schritt(int k, int n, const QString& schritt) override
    {
        if (!m_f.m_bericht.abgebrochen)
            m_f.m_schritt->setText(QStringLiteral("Foto %1 von %2: %3").arg(k).arg(n).arg(schritt));
    }
    void fotoFertig(const QString& eingabe, const QString& ausgabe, const QString& fehler) override
    {
        m_f.m_bericht.ergebnisse.append({eingabe, fehler.isEmpty() ? ausgabe : QString(), fehler});
    }
    void beschaeftigt() override
    {
        // Once per batch: it stays until the window closes (the picker shows the normal cursor meanwhile).
        if (m_f.m_cursorStufen == 0) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            ++m_f.m_cursorStufen;
        }
    }
    std::optional<int> horizontScheitel(const QImage& bild, const QString& foto) override
    {
        m_f.m_bild.setzeBild(bild);
        const bool gewaehlt = m_f.m_bild.zeigeModal();
        m_f.m_bild.setzeBild(QImage());
        if (!gewaehlt)
            return std::nullopt;
        m_f.m_bild.merkeScheitel(foto, ScheitelAnteil(m_f.m_bild.horizonVertex(), bild.height()));
        return m_f.m_bild.horizonVertex();
    }

private:
    TFortschrittEntfische& m_f;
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
}

TFortschrittEntfische::~TFortschrittEntfische() = default;

void TFortschrittEntfische::zeigeModal(IniDaten& daten, const QStringList& bildliste, const Arbeitsumgebung& umgebung)
{
    m_daten = &daten;
    m_umgebung = &umgebung;
    m_bildliste = bildliste;
    m_gestartet = false;
    m_bericht = Laufbericht();
    m_bericht.anzahl = static_cast<int>(bildliste.size());
    m_stillAbgebrochen = false;
    setWindowTitle(StapelTexte::Fenstertitel);
    m_balken->setValue(0);
    m_schritt->clear();
    m_abbrechen->setEnabled(true);
    exec();
    m_daten = nullptr;
    m_umgebung = nullptr;
    m_bildliste.clear();
}

bool TFortschrittEntfische::event(QEvent* ereignis)
{
    if (ereignis->type() == QEvent::WindowActivate)
        QMetaObject::invokeMethod(this, &TFortschrittEntfische::VorlanBatch, Qt::QueuedConnection);
    return QDialog::event(ereignis);
}

void TFortschrittEntfische::showEvent(QShowEvent* ereignis)
{
    QDialog::showEvent(ereignis);
    // Not every platform reports an activation (offscreen, some window managers); the guard keeps it to one run.
    QMetaObject::invokeMethod(this, &TFortschrittEntfische::VorlanBatch, Qt::QueuedConnection);
}

void TFortschrittEntfische::VorlanBatch()
{
    // Message boxes and the picker give the focus back to this window: that must not start another batch.
    if (m_gestartet || !m_daten || !m_umgebung || !isVisible())
        return;
    m_gestartet = true;
    Melder melder(*this);
    std::optional<Stapel> stapel;
    sicherAusfuehren(m_dialoge, [&] {
        const Arbeitswerte werte = leseArbeitswerte(*m_daten);
        stapel.emplace(werte.profil, werte.einstellungen, *m_umgebung, *m_laeufer, melder);
        m_stapel = &*stapel;
        stapel->lauf(m_bildliste);
    });
    m_stapel = nullptr;
    // Said once the photo in hand is finished, so that the list of kept outputs is complete.
    if (m_bericht.abgebrochen && !m_stillAbgebrochen)
        m_dialoge.meldung(m_bericht.abbruchText());
    while (m_cursorStufen > 0) {
        QApplication::restoreOverrideCursor();
        --m_cursorStufen;
    }
    done(QDialog::Accepted);
}

void TFortschrittEntfische::AbbrechenClick()
{
    if (m_stapel) {
        // Takes effect before the next photo; the window closes when the batch has returned.
        if (!m_bericht.abgebrochen) {
            m_bericht.abgebrochen = true;
            m_stapel->abbrechen();
            m_abbrechen->setEnabled(false);
            m_schritt->setText(QStringLiteral("Wird nach diesem Foto abgebrochen …"));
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
}

void TFortschrittEntfische::reject()
{
    // Esc and any attempt to close the window act as the cancel button.
    AbbrechenClick();
}
