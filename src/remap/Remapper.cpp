#include "remap/Remapper.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "remap/Nona.h"
#include "remap/NonaEingabe.h"
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <memory>

namespace {

// A work file under a name of its own in the run's work directory (the window's preview and its batch may
// remap at the same time); removed when the object goes.
std::unique_ptr<QTemporaryFile> arbeitsdatei(const Arbeitsumgebung& umgebung, const QString& name, const QString& endung)
{
    auto datei = std::make_unique<QTemporaryFile>(umgebung.arbeitsDatei(name + QStringLiteral("-XXXXXX") + endung));
    if (!datei->open())
        throw VorlanFehler(QStringLiteral("Im Arbeitsordner lässt sich keine Datei anlegen (%1).").arg(datei->errorString()));
    datei->close();
    return datei;
}

} // namespace

NonaRemapper::NonaRemapper(QString programm, ProzessLaeufer& laeufer, Arbeitsumgebung umgebung)
    : m_programm(std::move(programm)), m_laeufer(laeufer), m_umgebung(std::move(umgebung))
{
}

NonaRemapper::~NonaRemapper()
{
    if (!m_kopie.isEmpty())
        QFile::remove(m_kopie);
}

QByteArray NonaRemapper::fuehreAus(const Remap::RemapParameter& job, const QString& ausgabePraefix,
                                   const std::function<void(double)>& /*fortschritt*/)
{
    if (!m_kopie.isEmpty()) {
        QFile::remove(m_kopie);
        m_kopie.clear();
    }
    if (m_programm.isEmpty())
        throw VorlanFehler(QStringLiteral("Im Profil ist kein Pfad zu Nona eingestellt."));
    const QString foto = QFile::decodeName(QByteArray::fromStdString(job.eingabe));

    // A photo nona would misread reaches it as a plain copy of its pixels, under the photo's own extension; a
    // circular fisheye as a copy of its circle's box, transparent outside the circle (nona's own crops make a
    // circle only for some projections).
    std::unique_ptr<QTemporaryFile> kopie;
    if (job.skriptAusschnitt || !NonaLiestRichtig(foto)) {
        try {
            kopie = arbeitsdatei(m_umgebung, QStringLiteral("Vorlan-Kopie"),
                                 job.skriptAusschnitt ? QStringLiteral(".tif") : DateiEndung(foto));
            if (const auto& a = job.skriptAusschnitt)
                SchreibeKreisKopie(foto, kopie->fileName(), *job.bildkreis, a->links, a->oben, a->breite, a->hoehe);
            else
                SchreibeNonaKopie(foto, kopie->fileName());
        } catch (const VorlanAblehnung&) {
            throw;
        } catch (const VorlanFehler& e) {
            throw VorlanFehler(QStringLiteral("Die Arbeitskopie des Fotos lässt sich nicht anlegen.\n") + e.text());
        }
    }
    const QStringList zeilen = NonaSkriptZeilen(job, kopie ? kopie->fileName() : foto);
    const std::unique_ptr<QTemporaryFile> skript = arbeitsdatei(m_umgebung, QStringLiteral("Vorlan"), QStringLiteral(".pto"));
    SchreibeRemapSkript(zeilen, skript->fileName());

    const ProzessErgebnis ergebnis = m_laeufer.fuehreAus(m_programm, NonaArgumente(ausgabePraefix, skript->fileName()));
    const QString fehler = NonaFehlerText(m_programm, ergebnis);
    if (!fehler.isEmpty())
        throw VorlanFehler(fehler);
    // A plain copy stays until the result has been held against it.
    if (kopie && !job.skriptAusschnitt) {
        kopie->setAutoRemove(false);
        m_kopie = kopie->fileName();
    }
    return ergebnis.fehlerAusgabe;
}

Remap::RemapParameter NonaRemapper::vergleichsjob(const Remap::RemapParameter& job) const
{
    Remap::RemapParameter vergleich = job;
    if (!m_kopie.isEmpty())
        vergleich.eingabe = QFile::encodeName(m_kopie).toStdString();
    return vergleich;
}

QByteArray EingebauterRemapper::fuehreAus(const Remap::RemapParameter& job, const QString& ausgabePraefix,
                                          const std::function<void(double)>& fortschritt)
{
    m_beleg = {};
    Remap::RemapOptionen optionen;
    optionen.abbrechen = &m_abbruch;
    optionen.fortschritt = fortschritt;
    const std::string ziel = Remap::GeschriebeneDatei(QFile::encodeName(ausgabePraefix).toStdString(), job.format);
    if (!Remap::RemapDatei(job, ziel, optionen))
        throw VorlanFehler(QStringLiteral("Abgebrochen."));
    // RemapDatei returns only after the encoder finished the file. (It decoded every row of the photo too, a
    // JPEG's every code checked; which photos the batch still checks itself it decides before the remap starts,
    // see Stapel::datenVorabPruefen.)
    m_beleg = {true};
    return {};
}

Remap::VorschauBild Remapper::rendere(const Remap::RemapParameter&, const Remap::Vorschauquelle&, const Speicherwunsch&) const
{
    throw VorlanFehler(QStringLiteral("%1 rechnet nur von Datei zu Datei.").arg(name()));
}

Remap::VorschauBild EingebauterRemapper::rendere(const Remap::RemapParameter& job, const Remap::Vorschauquelle& quelle,
                                                 const Speicherwunsch& wunsch) const
{
    if (const std::optional<QRect>& r = wunsch.ausschnitt)
        return quelle.rendereAusschnitt(job, r->x(), r->y(), r->width(), r->height());
    return quelle.rendere(job, wunsch.maxBreite, wunsch.maxHoehe);
}

std::unique_ptr<Remapper> RemapperFuer(const Remapperwahl& wahl, ProzessLaeufer& laeufer, const Arbeitsumgebung& umgebung)
{
    switch (wahl.art) {
    case Remapperwahl::Art::Eingebaut: return std::make_unique<EingebauterRemapper>();
    case Remapperwahl::Art::Nona:
        if (!wahl.nonaPfad.isEmpty())
            return std::make_unique<NonaRemapper>(wahl.nonaPfad, laeufer, umgebung);
        break;
    case Remapperwahl::Art::Keiner: break;
    }
    throw VorlanFehler(QStringLiteral("Im Profil ist kein Pfad zu Nona eingestellt."));
}

bool RemapperVorhanden(const Remapperwahl& wahl)
{
    return wahl.istEingebaut() || (wahl.art == Remapperwahl::Art::Nona && QFileInfo(wahl.nonaPfad).isFile());
}
