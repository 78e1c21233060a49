/*
 * Keeps a working copy of the settings lines, the per-profile values kept beside them in a map
 * keyed by profile name, and the output defaults, and lets the window read and change the active
 * profile through them. `lade` fills all three from files next to the settings path, and the
 * `speichere…` methods write each one back. The active profile's side values live in `m_zusatz`.
 * `ladeZusatz` fetches them from the map by the active name whenever the active profile changes,
 * and `legeZusatzAb` stores them back under that name. Every setter compares before and after and
 * returns whether anything changed, so the caller knows when there is something to save.
 */
#include "app/Profilentwurf.h"

#include "app/Fehler.h"
#include "app/Start.h"
#include "app/Wertebereiche.h"
#include "geometry/Brennweitengrenze.h"
#include "geometry/Linse.h"
#include "geometry/Objektiv.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

// Applies `aenderung` to the active profile's side values and stores the result under the active
// name. It returns true only when the values differ from the copy taken before.
template <typename Aenderung>
bool Profilentwurf::aendereZusatz(Aenderung&& aenderung)
{
    const Profilzusatz vorher = m_zusatz;
    aenderung(m_zusatz);
    // Kept under the name even when nothing changed, as every change always has been.
    legeZusatzAb();
    return m_zusatz != vorher;
}

// --- the files ---

Profilentwurf::Ladung Profilentwurf::lade(const QString& iniPfad)
{
    GeladeneEinstellungen geladen = LadeEinstellungen(iniPfad);
    // Warnings are collected into `ladung.warnung`, separated by a blank line, so one load can
    // report several problems at once.
    Ladung ladung{geladen.ausgabenameAuswahl, geladen.warnung};
    m_daten = std::move(geladen.daten);
    // A file of values beside the lines that cannot be read is left as it is: this run goes on with the
    // defaults and does not write it.
    m_zusaetze.clear();
    m_zusatzKopf = QJsonObject();
    // The write flag goes false only when reading fails, which keeps an unreadable file from being
    // overwritten with defaults.
    m_zusaetzeSchreiben = true;
    auto warne = [&ladung](const QString& hinweis) {
        ladung.warnung = ladung.warnung.isEmpty() ? hinweis : ladung.warnung + QStringLiteral("\n\n") + hinweis;
    };
    try {
        m_zusaetze = LeseProfilzusaetze(ProfilzusatzPfad(iniPfad), &m_zusatzKopf);
    } catch (const VorlanFehler& fehler) {
        m_zusaetzeSchreiben = false;
        warne(fehler.text() + QStringLiteral(" Bis dahin gelten für Bildkreis und Sensor die Standardwerte, und "
                                             "Änderungen daran werden nicht gespeichert."));
    }
    if (const QStringList abgelehnt = AbgelehnteProfilzusaetze(m_zusaetze); !abgelehnt.isEmpty())
        warne(abgelehnt.join(QLatin1Char('\n')) +
              QStringLiteral("\nBis zu einer Änderung im Fenster gilt dafür der Standardwert; die Datei behält den Wert "
                             "bis dahin."));
    // Profiles that share a name also share one map entry, because the map is keyed by name alone.
    for (const QString& name : DoppelteProfilnamen(m_daten))
        warne(DoppelterProfilnameText(m_daten, name, QDir::toNativeSeparators(iniPfad)) +
              QStringLiteral(": sie teilen sich ihre Werte in vorlan-profile.json, und vorlan-batch --profile kann sie "
                             "nicht unterscheiden. Bitte eines umbenennen."));
    // This must run after both `m_daten` and `m_zusaetze` are loaded, since it looks up the active
    // profile's name in the map.
    ladeZusatz();
    m_ausgabe = Ausgabevorgabe();
    m_ausgabeSchreiben = true;
    // The output defaults follow the same pattern: on a read error this run keeps the defaults and
    // does not save them.
    try {
        m_ausgabe = LeseAusgabevorgabe(AusgabevorgabePfad(iniPfad));
    } catch (const VorlanFehler& fehler) {
        m_ausgabeSchreiben = false;
        const QString hinweis = fehler.text() + QStringLiteral(" Bis dahin liegen die Ergebnisse neben den Fotos.");
        ladung.warnung = ladung.warnung.isEmpty() ? hinweis : ladung.warnung + QStringLiteral("\n\n") + hinweis;
    }
    return ladung;
}

void Profilentwurf::speichereAusgabe(const QString& iniPfad) const
{
    // After a failed read, nothing is written until `setzeAusgabe` records an actual change.
    if (m_ausgabeSchreiben)
        SchreibeAusgabevorgabe(AusgabevorgabePfad(iniPfad), m_ausgabe);
}

bool Profilentwurf::setzeAusgabe(const Ausgabevorgabe& ausgabe)
{
    if (ausgabe == m_ausgabe)
        return false;
    m_ausgabe = ausgabe;
    m_ausgabeSchreiben = true;
    return true;
}

void Profilentwurf::speichereEinstellungen(const QString& iniPfad) const
{
    m_daten.speichereInDatei(iniPfad);
}

void Profilentwurf::speichereZusaetze(const QString& iniPfad) const
{
    const QString pfad = ProfilzusatzPfad(iniPfad);
    // No file is created when there is nothing to keep. An existing file is rewritten even when
    // the map is empty, so removed entries disappear from it. Once a read has failed, nothing is
    // written until the next `lade`.
    if (!m_zusaetzeSchreiben || (m_zusaetze.empty() && !QFileInfo::exists(pfad)))
        return;
    SchreibeProfilzusaetze(pfad, m_zusaetze, m_zusatzKopf);
}

// --- the header ---

Einstellungen Profilentwurf::einstellungen() const
{
    Einstellungen e = leseEinstellungen(m_daten);
    // The output folder is not part of the lines; it comes from the file read beside them.
    e.ausgabe = m_ausgabe;
    return e;
}

bool Profilentwurf::startdialog() const
{
    return kopfFlag(m_daten, Kopffeld::Startdialog);
}

bool Profilentwurf::setzeStartdialog(bool an)
{
    // A flag is stored as `Ini::Ein` when set and as an empty text when cleared.
    return setzeKopf(Kopffeld::Startdialog, an ? Ini::Ein : QString());
}

bool Profilentwurf::berechneVorschau() const
{
    return kopfFlag(m_daten, Kopffeld::BerechneVorschau);
}

bool Profilentwurf::setzeBerechneVorschau(bool an)
{
    return setzeKopf(Kopffeld::BerechneVorschau, an ? Ini::Ein : QString());
}

bool Profilentwurf::setzeAusgabename(Ausgabenamensart art)
{
    return setzeKopf(Kopffeld::Ausgabename, alsText(art));
}

std::optional<QPoint> Profilentwurf::fensterplatz() const
{
    const QString links = kopfText(m_daten, Kopffeld::FensterLinks);
    // An empty left line means no saved place. The top line is read only when the left line is
    // present.
    if (links.isEmpty())
        return std::nullopt;
    return QPoint(Ini::zuGanzzahl(links), Ini::zuGanzzahl(kopfText(m_daten, Kopffeld::FensterOben)));
}

bool Profilentwurf::setzeFensterplatz(QPoint platz)
{
    // Both lines are set in separate statements. Combining them with `||` in one expression would
    // skip the second whenever the first changed.
    const bool links = setzeKopf(Kopffeld::FensterLinks, QString::number(platz.x()));
    const bool oben = setzeKopf(Kopffeld::FensterOben, QString::number(platz.y()));
    return links || oben;
}

// --- the profiles ---

QStringList Profilentwurf::profilNamen() const
{
    return ProfilNamen(m_daten);
}

int Profilentwurf::aktivesProfil() const
{
    return m_daten.aktivesProfil();
}

bool Profilentwurf::aktivesProfilVollstaendig() const
{
    return AktivesProfilVollstaendig(m_daten);
}

bool Profilentwurf::waehleProfil(int k)
{
    // The whole line list is compared, because choosing the profile that is already active changes
    // nothing. The side values are reloaded either way.
    const QStringList vorher = m_daten.zeilen();
    WaehleProfil(m_daten, k);
    ladeZusatz();
    return m_daten.zeilen() != vorher;
}

int Profilentwurf::neuesProfil()
{
    // If `NeuesProfil` throws, the lines are untouched.
    const int neu = NeuesProfil(m_daten);
    // The copy takes the active profile's values beside the lines too; they are still at hand.
    legeZusatzAb();
    ladeZusatz();
    return neu;
}

bool Profilentwurf::benenneProfil(const QString& name)
{
    // An incomplete block has no readable name, so its old name counts as empty.
    const QString alt = aktivesProfilVollstaendig() ? this->name() : QString();
    const int aktiv = aktivesProfil();
    // The rename is refused for an unchanged name and for a name another profile bears; otherwise
    // two profiles would share side values.
    if (alt == name || nameMehrfach(name, aktiv))
        return false;
    BenenneProfil(m_daten, name);
    // The old entry is erased only if no other profile still uses that name. Example: with
    // profiles "A", "B", "A", renaming profile 0 to "C" keeps the "A" entry for profile 2 and
    // copies the values under "C".
    if (!nameMehrfach(alt, aktiv))
        m_zusaetze.erase(alt);
    legeZusatzAb();
    return true;
}

ProfilLoeschung Profilentwurf::loescheProfil(int k)
{
    // The name is taken before deletion; `value` gives an empty text for an index out of range.
    const QString name = profilNamen().value(k);
    const ProfilLoeschung loeschung = LoescheProfil(m_daten, k);
    if (!loeschung.geloescht)
        return loeschung;
    // The entry goes only when no remaining profile bears the name, since duplicates share it.
    if (!profilNamen().contains(name))
        m_zusaetze.erase(name);
    ladeZusatz();
    return loeschung;
}

bool Profilentwurf::nameMehrfach(const QString& name, int ausser) const
{
    const QStringList namen = profilNamen();
    for (int i = 0; i < namen.size(); ++i)
        if (i != ausser && namen.at(i) == name)
            return true;
    return false;
}

QString Profilentwurf::freierName(const QString& basis) const
{
    // Appends " (2)", " (3)" and so on until no profile other than the active one bears the name.
    // Example: with "X" taken, the result is "X (2)", or "X (3)" if that is taken too.
    QString name = basis;
    for (int n = 2; nameMehrfach(name, aktivesProfil()); ++n)
        name = QStringLiteral("%1 (%2)").arg(basis).arg(n);
    return name;
}

// --- the active profile, read ---

Profil Profilentwurf::profil() const
{
    // `leseProfil` throws for a line the typed profile cannot hold. The side values then replace
    // the defaults it leaves in those fields.
    Profil profil = leseProfil(m_daten);
    profil.kreisprojektion = m_zusatz.kreisprojektion;
    profil.kreisBildwinkel = m_zusatz.kreisBildwinkel;
    profil.kreise = m_zusatz.kreise;
    profil.sensorangabe = m_zusatz.sensorangabe;
    return profil;
}

QString Profilentwurf::name() const
{
    return profilText(m_daten, Profilfeld::Name);
}

Remapperwahl Profilentwurf::remapper() const
{
    // Each reader parses only its own line, so one unreadable line does not hide the others from
    // the window.
    return RemapperwahlAusText(profilText(m_daten, Profilfeld::NonaPfad));
}

std::optional<QString> Profilentwurf::exiftool() const
{
    return ExifToolAusText(profilText(m_daten, Profilfeld::ExiftoolPfad));
}

std::optional<Objektivtyp> Profilentwurf::objektiv() const
{
    return objektivAusText(profilText(m_daten, Profilfeld::Objektiv));
}

QString Profilentwurf::brennweiteText() const
{
    return profilText(m_daten, Profilfeld::Brennweite);
}

std::optional<Sensorgroesse> Profilentwurf::sensor() const
{
    return sensorAusText(profilText(m_daten, Profilfeld::Sensor));
}

std::optional<Projektion> Profilentwurf::projektion() const
{
    return projektionAusText(profilText(m_daten, Profilfeld::Projektion));
}

std::optional<Groessenmodus> Profilentwurf::groessenmodus() const
{
    return groessenmodusAusText(profilText(m_daten, Profilfeld::Groessenmodus));
}

int Profilentwurf::stauchung() const
{
    return Ini::zuGanzzahl(profilText(m_daten, Profilfeld::Stauchung));
}

int Profilentwurf::seitenverhaeltnis() const
{
    return Ini::zuGanzzahl(profilText(m_daten, Profilfeld::Seitenverhaeltnis));
}

// --- the active profile, changed ---

bool Profilentwurf::setzeRemapper(const Remapperwahl& wahl)
{
    return setzeText(Profilfeld::NonaPfad, alsText(wahl));
}

bool Profilentwurf::setzeExiftool(const std::optional<QString>& pfad)
{
    return setzeText(Profilfeld::ExiftoolPfad, alsExifToolText(pfad));
}

bool Profilentwurf::setzeObjektiv(Objektivtyp objektiv)
{
    return setzeText(Profilfeld::Objektiv, alsText(objektiv));
}

bool Profilentwurf::setzeBrennweiteText(const QString& eingabe)
{
    // Text that is not a decimal is refused without any change. Accepted input is stored exactly
    // as typed.
    if (!Ini::istDezimal(eingabe))
        return false;
    return setzeText(Profilfeld::Brennweite, eingabe);
}

bool Profilentwurf::setzeBrennweite(double mm)
{
    return setzeText(Profilfeld::Brennweite, Ini::alsDezimal(mm));
}

bool Profilentwurf::setzeSensor(Sensorgroesse sensor)
{
    return setzeText(Profilfeld::Sensor, QString::number(static_cast<int>(sensor)));
}

bool Profilentwurf::setzeProjektion(Projektion projektion)
{
    const bool geaendert = setzeText(Profilfeld::Projektion, alsText(projektion));
    // A rectilinear projection also resets the size mode to `WieEingang`. The result reports a
    // change to either line.
    if (projektion != Projektion::Rektilinear)
        return geaendert;
    const bool groesse = setzeText(Profilfeld::Groessenmodus, alsText(Groessenmodus::WieEingang));
    return geaendert || groesse;
}

bool Profilentwurf::setzeGroessenmodus(Groessenmodus modus)
{
    return setzeText(Profilfeld::Groessenmodus, alsText(modus));
}

bool Profilentwurf::setzeStauchung(int wert)
{
    return setzeText(Profilfeld::Stauchung, QString::number(wert));
}

bool Profilentwurf::setzeSeitenverhaeltnis(int prozent)
{
    return setzeText(Profilfeld::Seitenverhaeltnis, QString::number(prozent));
}

bool Profilentwurf::uebernimmProfil(const Profil& profil)
{
    // The active profile keeps its own name, so its block and its map entry stay where they are.
    Profil neu = profil;
    neu.name = name();
    const QStringList vorher = m_daten.zeilen();
    schreibeProfil(m_daten, neu);
    const bool zeilen = m_daten.zeilen() != vorher;
    const bool beiseite = aendereZusatz([&](Profilzusatz& z) {
        z.kreisprojektion = profil.kreisprojektion;
        z.kreisBildwinkel = profil.kreisBildwinkel;
        z.kreise = profil.kreise;
        z.sensorangabe = profil.sensorangabe;
    });
    return zeilen || beiseite;
}

// Returns true when the focal length is acceptable or cannot be judged here. Returns false after
// it has been lowered to `Ini::GroessteBrennweite` or raised to the shortest allowed length.
// `warum` is filled only in the second case.
bool Profilentwurf::brennweiteAnnehmbar(bool kreisBekannt, QString* warum)
{
    // Only what the check needs is read: the window also shows a profile with other values it cannot hold.
    const auto objektiv = this->objektiv();
    if (!objektiv)
        return true; // no lens of the list: the remap refuses it with its own message
    const double f = Ini::zuDezimal(brennweiteText());
    if (f > Ini::GroessteBrennweite) {
        // more would be refused when the settings are read again
        setzeBrennweite(Ini::GroessteBrennweite);
        return false;
    }
    Profil profil;
    profil.objektiv = *objektiv;
    profil.brennweite = f;
    // A sensor given by its crop factor or each photo's Exif is checked on each photo, by the remap (the
    // photo's shape decides its long side).
    profil.sensorangabe = m_zusatz.sensorangabe;
    if (profil.sensorangabe.quelle == Sensorquelle::Tabelle) {
        const QString sensorText = profilText(m_daten, Profilfeld::Sensor);
        const auto sensor = sensorAusText(sensorText);
        // An unknown sensor text throws only for a lens kind with a finite largest radius; any
        // other lens kind leaves the refusal to the remap.
        if (!sensor && std::isfinite(GroessterLinsenradius(LinsenartVon(*objektiv))))
            throw VorlanFehler(QStringLiteral("Das Profil enthält die unbekannte Sensorgröße \"%1\" (erlaubt sind 0 bis 3).")
                                   .arg(sensorText));
        if (!sensor)
            return true; // the remap refuses it with its own message
        profil.sensor = *sensor;
    }
    // Nothing at or below 0 is a length, also where a circle places the lens: the settings would refuse the line
    // the next time they are read.
    const bool keineLaenge = !(f > BereichFuer(Wertart::Brennweite).von);
    // A known circle enters the check only when `f` is above the range's lower bound.
    const std::optional<Brennweitengrenze> grenze = BrennweiteZuKurz(profil, kreisBekannt && !keineLaenge);
    if (!grenze)
        return true;
    setzeBrennweite(grenze->kuerzeste);
    if (warum)
        *warum = BrennweiteZuKurzText(f, *objektiv, SensorBeschreibung(profil), *grenze) +
                 QStringLiteral(" Das Profil bekommt %1 mm.").arg(Ini::alsDezimal(grenze->kuerzeste));
    return false;
}

// --- the active profile's values beside the lines, changed ---

bool Profilentwurf::setzeKreisprojektion(Linsenart art)
{
    return aendereZusatz([&](Profilzusatz& z) {
        z.kreisprojektion = art;
        // If the new projection's range ends below the current field of view, the angle is lowered
        // to that end.
        z.kreisBildwinkel = std::min(z.kreisBildwinkel, KreisBildwinkelBereichFuer(art).bis);
    });
}

bool Profilentwurf::setzeKreisBildwinkel(double grad)
{
    return aendereZusatz([&](Profilzusatz& z) { z.kreisBildwinkel = grad; });
}

bool Profilentwurf::setzeKreis(const Kreisvorgabe& vorgabe)
{
    return aendereZusatz([&](Profilzusatz& z) {
        // Any placing for the same photo size is replaced. The new one goes first because
        // `kreisFuer` returns the first match, including a 0 x 0 placing that matches every size.
        std::erase_if(z.kreise, [&](const Kreisvorgabe& k) {
            return k.fotoBreite == vorgabe.fotoBreite && k.fotoHoehe == vorgabe.fotoHoehe;
        });
        z.kreise.insert(z.kreise.begin(), vorgabe);
    });
}

bool Profilentwurf::vergissKreis(QSize foto)
{
    return aendereZusatz([&](Profilzusatz& z) {
        std::erase_if(z.kreise, [&](const Kreisvorgabe& k) {
            return k.fotoBreite == foto.width() && k.fotoHoehe == foto.height();
        });
    });
}

bool Profilentwurf::waehleSensorquelle(Sensorquelle quelle)
{
    // An unknown table text falls back to Four Thirds as the source of the seeded values.
    const Sensorgroesse tabelle = sensor().value_or(Sensorgroesse::FourThirds);
    return aendereZusatz([&](Profilzusatz& z) {
        Sensorangabe& s = z.sensorangabe;
        s.quelle = quelle;
        // The test `!(… > 0)` also catches a NaN. The table factor is rounded to two decimals:
        // 1.923 becomes 192.3, rounds to 192, and ends as 1.92.
        if (quelle == Sensorquelle::Cropfaktor && !(s.cropfaktor > 0))
            s.cropfaktor = std::round(TabellenCropfaktor(tabelle) * 100) / 100;
        // Sides are seeded from the table only when either side is missing, so values entered
        // earlier survive switching back and forth.
        if (quelle == Sensorquelle::Seiten && !(s.breiteMm > 0 && s.hoeheMm > 0)) {
            s.breiteMm = NominaleSensorLaenge(tabelle);
            s.hoeheMm = EffectiveSensorSize(tabelle, 1, 1).kurz;
        }
        // Nothing of the other sources' values is needed: the profile then has no entry for them.
        if (quelle == Sensorquelle::Tabelle)
            s = Sensorangabe();
        else if (quelle == Sensorquelle::AusFoto)
            s = {Sensorquelle::AusFoto, 0, 0, 0};
    });
}

bool Profilentwurf::setzeCropfaktor(double cropfaktor)
{
    return aendereZusatz([&](Profilzusatz& z) { z.sensorangabe.cropfaktor = cropfaktor; });
}

bool Profilentwurf::setzeSensorseiten(double breiteMm, double hoeheMm)
{
    return aendereZusatz([&](Profilzusatz& z) {
        z.sensorangabe.breiteMm = breiteMm;
        z.sensorangabe.hoeheMm = hoeheMm;
    });
}

// --- inside ---

bool Profilentwurf::setzeText(Profilfeld feld, const QString& text)
{
    // The stored text is compared rather than the parsed value, so "7.5" and "7,5" count as
    // different.
    if (profilText(m_daten, feld) == text)
        return false;
    setzeProfilText(m_daten, feld, text);
    return true;
}

bool Profilentwurf::setzeKopf(Kopffeld feld, const QString& text)
{
    if (kopfText(m_daten, feld) == text)
        return false;
    setzeKopfText(m_daten, feld, text);
    return true;
}

void Profilentwurf::ladeZusatz()
{
    m_zusatz = Profilzusatz();
    // The defaults are set first, so a missing block or a name with no map entry leaves defaults.
    try {
        if (!aktivesProfilVollstaendig())
            return;
        const auto eintrag = m_zusaetze.find(name());
        if (eintrag != m_zusaetze.end())
            m_zusatz = eintrag->second;
    } catch (const VorlanFehler&) {
        // Settings without the active profile's block: the defaults, and reading the profile's own values
        // fails where the window shows them.
    }
}

void Profilentwurf::legeZusatzAb()
{
    // An incomplete block has no name to store under. Empty values remove the entry, so defaults
    // take no space in the file.
    if (!aktivesProfilVollstaendig())
        return;
    const QString name = this->name();
    if (m_zusatz.leer())
        m_zusaetze.erase(name);
    else
        m_zusaetze[name] = m_zusatz;
}
