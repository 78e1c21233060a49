#include "app/Profilzusatz.h"

#include "app/Fehler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace {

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

std::optional<Sensorquelle> sensorquelleAusName(const QString& name)
{
    for (Sensorquelle q : {Sensorquelle::Tabelle, Sensorquelle::Cropfaktor, Sensorquelle::Seiten, Sensorquelle::AusFoto})
        if (name == QLatin1String(sensorquelleName(q)))
            return q;
    return std::nullopt;
}

[[noreturn]] void unlesbar(const QString& pfad, const QString& grund)
{
    throw VorlanFehler(QStringLiteral("Die Datei %1 mit den weiteren Profilwerten ist unlesbar (%2); sie bleibt "
                                      "unverändert, bis sie repariert oder entfernt ist.")
                           .arg(QDir::toNativeSeparators(pfad), grund));
}

double zahl(const QJsonValue& wert, double vorgabe) { return wert.isDouble() ? wert.toDouble() : vorgabe; }

} // namespace

QString ProfilzusatzPfad(const QString& iniPfad)
{
    return QFileInfo(iniPfad).absoluteDir().filePath(QStringLiteral("vorlan-profile.json"));
}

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
    switch (s.quelle) {
    case Sensorquelle::Tabelle: break;
    case Sensorquelle::Cropfaktor:
        return QStringLiteral("Cropfaktor ") + Ini::alsDezimal(s.cropfaktor);
    case Sensorquelle::Seiten:
        return QStringLiteral("%1 × %2 mm").arg(Ini::alsDezimal(s.breiteMm), Ini::alsDezimal(s.hoeheMm));
    case Sensorquelle::AusFoto:
        return s.cropfaktor > 0 ? QStringLiteral("Cropfaktor ") + Ini::alsDezimal(s.cropfaktor) + QStringLiteral(" (aus dem Foto)")
                                : QStringLiteral("aus dem Foto");
    }
    return Ini::Sensoren.value(static_cast<int>(profil.sensor));
}

Profilzusaetze LeseProfilzusaetze(const QString& pfad)
{
    Profilzusaetze zusaetze;
    QFile datei(pfad);
    if (!datei.exists())
        return zusaetze;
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
    const QJsonObject profile = dokument.object().value(QLatin1String("profile")).toObject();
    for (auto it = profile.begin(); it != profile.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        Profilzusatz z;
        // Values this version does not know keep their defaults rather than make the whole file unreadable.
        if (const auto art = kreisprojektionAusName(o.value(QLatin1String("kreisprojektion")).toString()))
            z.kreisprojektion = *art;
        const double winkel = zahl(o.value(QLatin1String("kreisBildwinkel")), 180);
        if (winkel >= 1 && winkel <= 360)
            z.kreisBildwinkel = winkel;
        for (const QJsonValue& k : o.value(QLatin1String("kreise")).toArray()) {
            const QJsonObject ko = k.toObject();
            Kreisvorgabe v;
            v.fotoBreite = ko.value(QLatin1String("fotoBreite")).toInt();
            v.fotoHoehe = ko.value(QLatin1String("fotoHoehe")).toInt();
            v.kreis = {zahl(ko.value(QLatin1String("x")), NAN), zahl(ko.value(QLatin1String("y")), NAN),
                       zahl(ko.value(QLatin1String("r")), NAN)};
            if (v.fotoBreite > 0 && v.fotoHoehe > 0 && std::isfinite(v.kreis.mitteX) && std::isfinite(v.kreis.mitteY) &&
                v.kreis.radius > 0)
                z.kreise.push_back(v);
        }
        const QJsonObject s = o.value(QLatin1String("sensor")).toObject();
        if (const auto quelle = sensorquelleAusName(s.value(QLatin1String("quelle")).toString())) {
            z.sensorangabe.quelle = *quelle;
            z.sensorangabe.cropfaktor = zahl(s.value(QLatin1String("cropfaktor")), 0);
            z.sensorangabe.breiteMm = zahl(s.value(QLatin1String("breiteMm")), 0);
            z.sensorangabe.hoeheMm = zahl(s.value(QLatin1String("hoeheMm")), 0);
        }
        zusaetze[it.key()] = z;
    }
    return zusaetze;
}

void SchreibeProfilzusaetze(const QString& pfad, const Profilzusaetze& zusaetze)
{
    QJsonObject profile;
    for (const auto& [name, z] : zusaetze) {
        if (z.leer())
            continue;
        QJsonObject o;
        o.insert(QLatin1String("kreisprojektion"), kreisprojektionName(z.kreisprojektion));
        o.insert(QLatin1String("kreisBildwinkel"), z.kreisBildwinkel);
        QJsonArray kreise;
        for (const Kreisvorgabe& k : z.kreise)
            kreise.append(QJsonObject{{QLatin1String("fotoBreite"), k.fotoBreite},
                                      {QLatin1String("fotoHoehe"), k.fotoHoehe},
                                      {QLatin1String("x"), k.kreis.mitteX},
                                      {QLatin1String("y"), k.kreis.mitteY},
                                      {QLatin1String("r"), k.kreis.radius}});
        o.insert(QLatin1String("kreise"), kreise);
        QJsonObject sensor{{QLatin1String("quelle"), QLatin1String(sensorquelleName(z.sensorangabe.quelle))}};
        if (z.sensorangabe.cropfaktor > 0)
            sensor.insert(QLatin1String("cropfaktor"), z.sensorangabe.cropfaktor);
        if (z.sensorangabe.breiteMm > 0 || z.sensorangabe.hoeheMm > 0) {
            sensor.insert(QLatin1String("breiteMm"), z.sensorangabe.breiteMm);
            sensor.insert(QLatin1String("hoeheMm"), z.sensorangabe.hoeheMm);
        }
        o.insert(QLatin1String("sensor"), sensor);
        profile.insert(name, o);
    }
    const QByteArray inhalt =
        QJsonDocument(QJsonObject{{QLatin1String("version"), 1}, {QLatin1String("profile"), profile}}).toJson();
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(inhalt) != inhalt.size() || !datei.commit())
        throw VorlanFehler(QStringLiteral("Die Datei %1 mit den weiteren Profilwerten lässt sich nicht schreiben (%2).")
                               .arg(QDir::toNativeSeparators(pfad), datei.errorString()));
}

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
    z.kreisprojektion = profil.kreisprojektion;
    z.kreisBildwinkel = profil.kreisBildwinkel;
    z.kreise = profil.kreise;
    z.sensorangabe = profil.sensorangabe;
    if (z.leer())
        zusaetze.erase(profil.name);
    else
        zusaetze[profil.name] = z;
}
