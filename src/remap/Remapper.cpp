#include "remap/Remapper.h"

#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "remap/Nona.h"
#include "remap/NonaEingabe.h"
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray NonaRemapper::fuehreAus(const QString& skript, const Remap::RemapParameter& /*job*/,
                                   const QString& ausgabePraefix)
{
    if (m_programm.isEmpty() || m_programm == Ini::Keiner)
        throw VorlanFehler(QStringLiteral("Im Profil ist kein Pfad zu Nona eingestellt."));
    const ProzessErgebnis ergebnis = m_laeufer.fuehreAus(m_programm, NonaArgumente(ausgabePraefix, skript));
    const QString fehler = NonaFehlerText(m_programm, ergebnis);
    if (!fehler.isEmpty())
        throw VorlanFehler(fehler);
    return ergebnis.fehlerAusgabe;
}

bool NonaRemapper::liestRichtig(const QString& foto) const
{
    return NonaLiestRichtig(foto);
}

QByteArray EingebauterRemapper::fuehreAus(const QString& /*skript*/, const Remap::RemapParameter& job,
                                          const QString& ausgabePraefix)
{
    m_beleg = {};
    Remap::RemapOptionen optionen;
    optionen.abbrechen = &m_abbruch;
    const std::string ziel = Remap::GeschriebeneDatei(QFile::encodeName(ausgabePraefix).toStdString(), job.format);
    if (!Remap::RemapDatei(job, ziel, optionen))
        throw VorlanFehler(QStringLiteral("Abgebrochen."));
    // RemapDatei returns only after the encoder finished the file. It also decoded every row of the photo, but
    // from memory on libjpeg-turbo's fast path, which turns an invalid Huffman code into a zero without a word:
    // a damaged photo can pass it, so it does not vouch for the photo.
    m_beleg = {false, true};
    return {};
}

std::unique_ptr<Remapper> RemapperFuer(const QString& nonaPfad, ProzessLaeufer& laeufer)
{
    if (nonaPfad == EingebauterRemapperPfad)
        return std::make_unique<EingebauterRemapper>();
    if (nonaPfad.isEmpty() || nonaPfad == Ini::Keiner)
        throw VorlanFehler(QStringLiteral("Im Profil ist kein Pfad zu Nona eingestellt."));
    return std::make_unique<NonaRemapper>(nonaPfad, laeufer);
}

bool RemapperVorhanden(const QString& nonaPfad)
{
    return nonaPfad == EingebauterRemapperPfad || (!nonaPfad.isEmpty() && QFileInfo(nonaPfad).isFile());
}
