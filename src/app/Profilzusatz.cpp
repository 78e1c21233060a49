/*
 * Reads and writes the values kept beside the settings lines in vorlan-profile.json: the circle's
 * projection and field of view, the circles placed per photo size, and where the sensor's size
 * comes from. LeseProfilzusaetze parses the file into a map by profile name; ausJson checks each
 * value and collects sentences for the refused ones instead of throwing. SchreibeProfilzusaetze
 * writes the map back over the rest of the file as it was read, and alsJson starts each entry from
 * its raw JSON, so that keys this code does not know survive. WendeAn and Uebernimm carry the
 * values between that map and a Profil. Projection names come from one table, which is also the
 * order of the lists the public functions return.
 */
#include "app/Profilzusatz.h"

#include "app/Fehler.h"
#include "app/Wertebereiche.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace {

// One projection: the name the file holds and the text the window shows.
struct Eintrag {
    Linsenart art;
    const char* name;
    const char* text;
};
const Eintrag Projektionen[] = {
    {Linsenart::Aequidistant, "equidistant", "äquidistant"},
    {Linsenart::Aequisolid, "equisolid", "äquisolid (flächentreu)"},
    {Linsenart::Stereografisch, "stereografisch", "stereografisch"},
    {Linsenart::Orthografisch, "orthografisch", "orthografisch"},
    {Linsenart::Thoby, "thoby", "Thoby"},
};

// The name the file holds for each sensor source; the final return is reached only for a value
// outside the enum.
const char* sensorquelleName(Sensorquelle q)
{
    switch (q) {
    case Sensorquelle::Tabelle: return "tabelle";
    case Sensorquelle::Cropfaktor: return "cropfaktor";
    case Sensorquelle::Seiten: return "seiten";
    case Sensorquelle::AusFoto: return "foto";
    }
    return "tabelle";
}

// The inverse of sensorquelleName, found by trying every source; an empty or unknown name gives
// nothing, and the sensor then keeps its default.
std::optional<Sensorquelle> sensorquelleAusName(const QString& name)
{
    for (Sensorquelle q : {Sensorquelle::Tabelle, Sensorquelle::Cropfaktor, Sensorquelle::Seiten, Sensorquelle::AusFoto})
        if (name == QLatin1String(sensorquelleName(q)))
            return q;
    return std::nullopt;
}

// Every failure of LeseProfilzusaetze ends here, so the caller gets no map at all and the file
// stays untouched.
[[noreturn]] void unlesbar(const QString& pfad, const QString& grund)
{
    throw VorlanFehler(QStringLiteral("Die Datei %1 mit den weiteren Profilwerten ist unlesbar (%2); sie bleibt "
                                      "unverändert, bis sie repariert oder entfernt ist.")
                           .arg(QDir::toNativeSeparators(pfad), grund));
}

// A missing value or one of another type gives `vorgabe`; kreisAusJson passes NAN, so its circle
// check refuses the circle.
double zahl(const QJsonValue& wert, double vorgabe) { return wert.isDouble() ? wert.toDouble() : vorgabe; }

// Where an entry was read, for the sentences that refuse its values.
struct Eingang {
    QString pfad;
    QString profil;
};

// A value of the file as a message shows it: a number short, anything else as its JSON text.
QString wertText(const QJsonValue& wert)
{
    if (wert.isDouble())
        return KurzeZahl(wert.toDouble());
    if (wert.isString())
        return QStringLiteral("„%1“").arg(Ini::zitat(wert.toString()));
    // Wrapping the value in an array lets QJsonDocument write any value (null, bool, object); mid
    // then drops the brackets, e.g. `[true]` becomes `true`.
    QJsonArray huelle{wert};
    const QByteArray text = QJsonDocument(huelle).toJson(QJsonDocument::Compact);
    return QStringLiteral("„%1“").arg(Ini::zitat(QString::fromUtf8(text.mid(1, text.size() - 2))));
}

// The number `wert` if it lies in `bereich`; otherwise nothing, and (when the entry was read from a file) the
// sentence that refuses it.
std::optional<double> imBereich(const QJsonValue& wert, const Wertebereich& bereich, const Eingang* eingang,
                                QStringList& abgelehnt, const QString& bedingung = QString())
{
    // An in-range number is returned even without `eingang`; only a refusal needs to know the
    // file.
    if (wert.isDouble() && bereich.enthaelt(wert.toDouble()))
        return wert.toDouble();
    // No file to name: the value is refused silently, as for a value the sensor source does not
    // use.
    if (!eingang)
        return std::nullopt;
    const QString datei = QDir::toNativeSeparators(eingang->pfad);
    const QString erlaubt = bereich.alsText();
    // An absent key and a wrong value get different sentences; `bedingung` names what the range
    // depends on, such as the projection.
    if (wert.isUndefined())
        abgelehnt.append(QStringLiteral("In %1 fehlt beim Profil „%2“ der Wert für %3; erlaubt%4: %5.")
                             .arg(datei, eingang->profil, bereich.benennung, bedingung, erlaubt));
    else
        abgelehnt.append(QStringLiteral("In %1 ist beim Profil „%2“ der Wert %3 für %4 ungültig; erlaubt%5: %6.")
                             .arg(datei, eingang->profil, wertText(wert), bereich.benennung, bedingung, erlaubt));
    return std::nullopt;
}

// A circle placed for one photo size as the file holds it, and why it cannot be one (empty: it can).
Kreisvorgabe kreisAusJson(const QJsonValue& wert, QString& grund)
{
    // A value that is no object reads as an empty object: size 0 × 0 and a NAN circle, refused
    // because it names no photo size.
    const QJsonObject o = wert.toObject();
    Kreisvorgabe v;
    v.fotoBreite = o.value(QLatin1String("fotoBreite")).toInt();
    v.fotoHoehe = o.value(QLatin1String("fotoHoehe")).toInt();
    v.kreis = {zahl(o.value(QLatin1String("x")), NAN), zahl(o.value(QLatin1String("y")), NAN),
               zahl(o.value(QLatin1String("r")), NAN)};
    // The size is checked first, so BildkreisFehlerFuer sees only positive sizes.
    grund = v.fotoBreite > 0 && v.fotoHoehe > 0 ? BildkreisFehlerFuer(v.kreis, v.fotoBreite, v.fotoHoehe)
                                                : QStringLiteral("er nennt keine Fotogröße");
    return v;
}

// An entry's values, each checked where it enters; `eingang` names the file for the refusals (none: the
// entry only compared with itself before it is written back).
Profilzusatz ausJson(const QJsonObject& o, const Eingang* eingang)
{
    Profilzusatz z;
    // The whole entry is kept so that alsJson can write back what it does not understand.
    z.roh = o;
    // A projection or sensor source this version does not know keeps its default rather than make the whole
    // file unreadable; the entry keeps the name for a later version.
    if (const auto art = kreisprojektionAusName(o.value(QLatin1String("kreisprojektion")).toString()))
        z.kreisprojektion = *art;
    // Checked after the projection, since its range depends on it; an absent angle keeps the
    // default and draws no refusal.
    const QJsonValue winkel = o.value(QLatin1String("kreisBildwinkel"));
    if (!winkel.isUndefined())
        if (const auto w = imBereich(winkel, KreisBildwinkelBereichFuer(z.kreisprojektion), eingang, z.abgelehnt,
                                     QStringLiteral(" mit der Projektion „%1“").arg(kreisprojektionText(z.kreisprojektion))))
            z.kreisBildwinkel = *w;
    // A "kreise" that is no array reads as empty. An invalid circle is dropped, and it draws a
    // sentence only when read from a file.
    for (const QJsonValue& k : o.value(QLatin1String("kreise")).toArray()) {
        QString grund;
        const Kreisvorgabe v = kreisAusJson(k, grund);
        if (grund.isEmpty())
            z.kreise.push_back(v);
        else if (eingang)
            z.abgelehnt.append(QStringLiteral("In %1 ist beim Profil „%2“ ein Bildkreis für Fotos von %3 × %4 Pixeln "
                                              "ungültig: %5.")
                                   .arg(QDir::toNativeSeparators(eingang->pfad), eingang->profil)
                                   .arg(v.fotoBreite)
                                   .arg(v.fotoHoehe)
                                   .arg(grund));
    }
    const QJsonObject s = o.value(QLatin1String("sensor")).toObject();
    // Without a known source, the entry's sensor values all keep their defaults.
    if (const auto quelle = sensorquelleAusName(s.value(QLatin1String("quelle")).toString())) {
        // The values the source does not use are still kept when they are in range, so a switch
        // back to their source finds them again.
        Sensorangabe angabe{*quelle, 0, 0, 0};
        const Wertebereich& crop = BereichFuer(Wertart::Cropfaktor);
        const Wertebereich& seite = BereichFuer(Wertart::SensorMm);
        const QJsonValue cropfaktor = s.value(QLatin1String("cropfaktor"));
        const QJsonValue breite = s.value(QLatin1String("breiteMm"));
        const QJsonValue hoehe = s.value(QLatin1String("hoeheMm"));
        QStringList keine; // a value the source does not use is only remembered, never refused
        bool gilt = true;
        // Only the value the source uses can refuse the sensor; when it does, the default sensor
        // values stay.
        if (*quelle == Sensorquelle::Cropfaktor) {
            const auto c = imBereich(cropfaktor, crop, eingang, z.abgelehnt);
            gilt = c.has_value();
            angabe.cropfaktor = c.value_or(0);
        } else {
            angabe.cropfaktor = imBereich(cropfaktor, crop, nullptr, keine).value_or(0);
        }
        if (*quelle == Sensorquelle::Seiten) {
            // One sentence for the sensor: its first side out of range.
            const auto b = imBereich(breite, seite, eingang, z.abgelehnt);
            // When the width is refused, the height is checked silently, so a sensor draws at most
            // one sentence.
            const auto h = imBereich(hoehe, seite, b ? eingang : nullptr, z.abgelehnt);
            gilt = b && h;
            angabe.breiteMm = b.value_or(0);
            angabe.hoeheMm = h.value_or(0);
        } else {
            angabe.breiteMm = imBereich(breite, seite, nullptr, keine).value_or(0);
            angabe.hoeheMm = imBereich(hoehe, seite, nullptr, keine).value_or(0);
        }
        if (gilt)
            z.sensorangabe = angabe;
    }
    return z;
}

// For each circle, the last raw object that reads as this same valid circle serves as its base,
// and the five known keys are written over it. A circle no longer in `kreise` is left out.
QJsonArray kreiseAlsJson(const std::vector<Kreisvorgabe>& kreise, const QJsonArray& roh)
{
    QJsonArray liste;
    for (const Kreisvorgabe& k : kreise) {
        // A circle as it was read keeps what a later version wrote beside it.
        QJsonObject o;
        for (const QJsonValue& r : roh) {
            QString grund;
            if (kreisAusJson(r, grund) == k && grund.isEmpty())
                o = r.toObject();
        }
        o.insert(QLatin1String("fotoBreite"), k.fotoBreite);
        o.insert(QLatin1String("fotoHoehe"), k.fotoHoehe);
        o.insert(QLatin1String("x"), k.kreis.mitteX);
        o.insert(QLatin1String("y"), k.kreis.mitteY);
        o.insert(QLatin1String("r"), k.kreis.radius);
        liste.append(o);
    }
    return liste;
}

QJsonObject sensorAlsJson(const Sensorangabe& s, QJsonObject o)
{
    // The three numbers are removed first, so that a value now 0 does not survive from the raw
    // object; other keys stay.
    for (const char* schluessel : {"cropfaktor", "breiteMm", "hoeheMm"})
        o.remove(QLatin1String(schluessel));
    o.insert(QLatin1String("quelle"), QLatin1String(sensorquelleName(s.quelle)));
    // 0 stands for "not given": such a crop factor is left out, and the two sides are written only
    // when at least one of them is set.
    if (s.cropfaktor > 0)
        o.insert(QLatin1String("cropfaktor"), s.cropfaktor);
    if (s.breiteMm > 0 || s.hoeheMm > 0) {
        o.insert(QLatin1String("breiteMm"), s.breiteMm);
        o.insert(QLatin1String("hoeheMm"), s.hoeheMm);
    }
    return o;
}

// The entry to write: a new one whole, one that was read as it was read with the values changed since put in.
QJsonObject alsJson(const Profilzusatz& z)
{
    // Reading `roh` again without a file shows what the entry held when read. Only fields that
    // differ from that are written. For example, "kreisprojektion": "Thoby" read as Thoby stays
    // "Thoby" rather than becoming "thoby", and an unknown name read as the default stays as it
    // was until the projection is changed.
    QJsonObject o = z.roh;
    const bool neu = z.roh.isEmpty();
    const Profilzusatz gelesen = neu ? Profilzusatz() : ausJson(z.roh, nullptr);
    if (neu || z.kreisprojektion != gelesen.kreisprojektion)
        o.insert(QLatin1String("kreisprojektion"), kreisprojektionName(z.kreisprojektion));
    if (neu || z.kreisBildwinkel != gelesen.kreisBildwinkel)
        o.insert(QLatin1String("kreisBildwinkel"), z.kreisBildwinkel);
    if (neu || z.kreise != gelesen.kreise)
        o.insert(QLatin1String("kreise"), kreiseAlsJson(z.kreise, z.roh.value(QLatin1String("kreise")).toArray()));
    if (neu || !(z.sensorangabe == gelesen.sensorangabe))
        o.insert(QLatin1String("sensor"), sensorAlsJson(z.sensorangabe, z.roh.value(QLatin1String("sensor")).toObject()));
    return o;
}

} // namespace

QString ProfilzusatzPfad(const QString& iniPfad)
{
    // The file sits in the same directory as the settings file, whatever that file is named.
    return QFileInfo(iniPfad).absoluteDir().filePath(QStringLiteral("vorlan-profile.json"));
}

// Trimmed and compared in lower case against the short name, the display text and its first word.
// For example "equisolid", "Äquisolid", "äquisolid (flächentreu)" and "aequisolid" all give
// Aequisolid.
std::optional<Linsenart> kreisprojektionAusName(const QString& name)
{
    const QString klein = name.trimmed().toLower();
    for (const Eintrag& e : Projektionen)
        if (klein == QLatin1String(e.name) || klein == QString::fromUtf8(e.text).toLower() ||
            klein == QString::fromUtf8(e.text).section(QLatin1Char(' '), 0, 0).toLower())
            return e.art;
    if (klein == QLatin1String("aequidistant"))
        return Linsenart::Aequidistant;
    if (klein == QLatin1String("aequisolid"))
        return Linsenart::Aequisolid;
    return std::nullopt;
}

QString kreisprojektionName(Linsenart art)
{
    for (const Eintrag& e : Projektionen)
        if (e.art == art)
            return QLatin1String(e.name);
    // A value outside the table gets the first entry's name.
    return QStringLiteral("equidistant");
}

QStringList kreisprojektionKurznamen()
{
    QStringList namen;
    for (const Eintrag& e : Projektionen)
        namen << QLatin1String(e.name);
    return namen;
}

QString kreisprojektionText(Linsenart art)
{
    for (const Eintrag& e : Projektionen)
        if (e.art == art)
            return QString::fromUtf8(e.text);
    return QString::fromUtf8(Projektionen[0].text);
}

QStringList kreisprojektionTexte()
{
    QStringList texte;
    for (const Eintrag& e : Projektionen)
        texte << QString::fromUtf8(e.text);
    return texte;
}

QList<Linsenart> kreisprojektionen()
{
    QList<Linsenart> arten;
    for (const Eintrag& e : Projektionen)
        arten << e.art;
    return arten;
}

QString SensorText(const Profil& profil)
{
    const Sensorangabe& s = profil.sensorangabe;
    // The table source falls through to the sensor table's entry for profil.sensor after the
    // switch.
    switch (s.quelle) {
    case Sensorquelle::Tabelle: break;
    case Sensorquelle::Cropfaktor:
        return QStringLiteral("Cropfaktor ") + Ini::alsDezimal(s.cropfaktor);
    case Sensorquelle::Seiten:
        return QStringLiteral("%1 × %2 mm").arg(Ini::alsDezimal(s.breiteMm), Ini::alsDezimal(s.hoeheMm));
    case Sensorquelle::AusFoto:
        // A source from the photo shows its crop factor once one is known (above 0).
        return s.cropfaktor > 0 ? QStringLiteral("Cropfaktor ") + Ini::alsDezimal(s.cropfaktor) + QStringLiteral(" (aus dem Foto)")
                                : QStringLiteral("aus dem Foto");
    }
    return Ini::Sensoren.value(static_cast<int>(profil.sensor));
}

Profilzusaetze LeseProfilzusaetze(const QString& pfad, QJsonObject* kopf)
{
    Profilzusaetze zusaetze;
    QFile datei(pfad);
    // A missing file gives an empty map and leaves `kopf` as it was.
    if (!datei.exists())
        return zusaetze;
    // Each check below fails through unlesbar: not a regular file, over 16 MiB, not openable, not
    // JSON, or not a JSON object.
    if (!QFileInfo(pfad).isFile())
        unlesbar(pfad, QStringLiteral("keine gewöhnliche Datei"));
    if (datei.size() > 16 * 1024 * 1024)
        unlesbar(pfad, QStringLiteral("größer als 16 MiB"));
    if (!datei.open(QIODevice::ReadOnly))
        unlesbar(pfad, datei.errorString());
    QJsonParseError fehler;
    const QJsonDocument dokument = QJsonDocument::fromJson(datei.readAll(), &fehler);
    if (fehler.error != QJsonParseError::NoError || !dokument.isObject())
        unlesbar(pfad, fehler.error != QJsonParseError::NoError ? fehler.errorString() : QStringLiteral("kein JSON-Objekt"));
    QJsonObject ganz = dokument.object();
    const QJsonValue profilwert = ganz.value(QLatin1String("profile"));
    // Written back in place of whatever it is: a file whose profiles are no object is none of this program's.
    if (!profilwert.isUndefined() && !profilwert.isObject())
        unlesbar(pfad, QStringLiteral("„profile“ ist kein JSON-Objekt"));
    const QJsonObject profile = profilwert.toObject();
    // An entry that is no object says nothing this version understands; it stays in the file as it is.
    QJsonObject fremde;
    // Refused values go into each entry's `abgelehnt` rather than throwing, so one bad value
    // leaves the rest of the file usable.
    for (auto it = profile.begin(); it != profile.end(); ++it) {
        if (!it.value().isObject()) {
            fremde.insert(it.key(), it.value());
            continue;
        }
        const Eingang eingang{pfad, it.key()};
        zusaetze[it.key()] = ausJson(it.value().toObject(), &eingang);
    }
    // `kopf` gets everything but the entries read here: other top-level keys and the non-object
    // entries under "profile", which the write starts from.
    if (kopf) {
        ganz.remove(QLatin1String("profile"));
        if (!fremde.isEmpty())
            ganz.insert(QLatin1String("profile"), fremde);
        *kopf = ganz;
    }
    return zusaetze;
}

void SchreibeProfilzusaetze(const QString& pfad, const Profilzusaetze& zusaetze, const QJsonObject& kopf)
{
    // The entries are put over the foreign ones from `kopf`; an entry for which leer() holds is
    // not written.
    QJsonObject ganz = kopf;
    QJsonObject profile = kopf.value(QLatin1String("profile")).toObject();
    for (const auto& [name, z] : zusaetze)
        if (!z.leer())
            profile.insert(name, alsJson(z));
    ganz.insert(QLatin1String("profile"), profile);
    // A later version's number stays: its file may hold what it alone understands.
    const QJsonValue version = ganz.value(QLatin1String("version"));
    // A "version" that is no number or below 1 becomes 1.
    if (!version.isDouble() || version.toDouble() < 1)
        ganz.insert(QLatin1String("version"), 1);
    const QByteArray inhalt = QJsonDocument(ganz).toJson();
    // QSaveFile replaces the file only on commit, so a failed write leaves the former file as it
    // was.
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(inhalt) != inhalt.size() || !datei.commit())
        throw VorlanFehler(QStringLiteral("Die Datei %1 mit den weiteren Profilwerten lässt sich nicht schreiben (%2).")
                               .arg(QDir::toNativeSeparators(pfad), datei.errorString()));
}

// All refusals of that profile's entry, one per line; a profile with no entry or no refusals
// passes.
void PruefeProfilzusatz(const Profilzusaetze& zusaetze, const QString& profilname)
{
    const auto it = zusaetze.find(profilname);
    if (it != zusaetze.end() && !it->second.abgelehnt.isEmpty())
        throw VorlanFehler(it->second.abgelehnt.join(QLatin1Char('\n')));
}

// The refusals of all profiles, in the map's order, for one warning after loading.
QStringList AbgelehnteProfilzusaetze(const Profilzusaetze& zusaetze)
{
    QStringList alle;
    for (const auto& [name, z] : zusaetze)
        alle += z.abgelehnt;
    return alle;
}

// A profile without an entry gets Profilzusatz's defaults, so values applied from another profile
// do not linger.
void WendeAn(const Profilzusaetze& zusaetze, Profil& profil)
{
    const auto it = zusaetze.find(profil.name);
    const Profilzusatz z = it != zusaetze.end() ? it->second : Profilzusatz();
    profil.kreisprojektion = z.kreisprojektion;
    profil.kreisBildwinkel = z.kreisBildwinkel;
    profil.kreise = z.kreise;
    profil.sensorangabe = z.sensorangabe;
}

void Uebernimm(Profilzusaetze& zusaetze, const Profil& profil)
{
    Profilzusatz z;
    // Only `roh` is taken from an existing entry, so that keys this code does not know survive
    // while all known values come from the profile.
    if (const auto alt = zusaetze.find(profil.name); alt != zusaetze.end())
        z.roh = alt->second.roh;
    z.kreisprojektion = profil.kreisprojektion;
    z.kreisBildwinkel = profil.kreisBildwinkel;
    z.kreise = profil.kreise;
    z.sensorangabe = profil.sensorangabe;
    // An entry for which leer() holds is erased rather than kept, so SchreibeProfilzusaetze has
    // nothing to write for it.
    if (z.leer())
        zusaetze.erase(profil.name);
    else
        zusaetze[profil.name] = z;
}
