/*
 * Converts between the settings lines of `IniDaten` and typed profile and header values. Stored
 * texts are the drop-down entries of the `Ini` lists, and an entry's index is its enum value.
 * Command-line names are also accepted in any case, as short forms or alternate spellings.
 * `leseProfil` reads the active profile's block and stops with a German `VorlanFehler` at the
 * first value it cannot use. `schreibeProfil` rewrites only the lines whose meaning differs, so a
 * stored spelling the program understands survives. The field accessors map `Profilfeld` and
 * `Kopffeld` to line numbers.
 */
#include "app/Profil.h"

#include "app/Fehler.h"


namespace {

template <typename Wert>
std::optional<Wert> ausListe(const QStringList& texte, const QString& text)
{
    // An exact, case-sensitive match. The position becomes the enum value, so the list order must
    // follow the enum order.
    const qsizetype i = texte.indexOf(text);
    if (i < 0)
        return std::nullopt;
    return static_cast<Wert>(i);
}

// The short forms, in enum order.
const QStringList ObjektivKurz = {QStringLiteral("vollbild"),       QStringLiteral("zirkulaer"),
                                  QStringLiteral("orthografisch"),  QStringLiteral("stereografisch"),
                                  QStringLiteral("equisolid"),      QStringLiteral("thoby")};
const QStringList ProjektionKurz = {QStringLiteral("panini"), QStringLiteral("horizont"), QStringLiteral("rektilinear")};
const QStringList GroessenKurz = {QStringLiteral("eingang"), QStringLiteral("maximal"), QStringLiteral("benutzerdefiniert")};
const QStringList SensorKurz = {QStringLiteral("fourthirds"), QStringLiteral("apsc-canon"), QStringLiteral("apsc-nikon"),
                                QStringLiteral("vollformat")};

// Drop-down text in any case, or a short form; umlauts may be written out ("zirkulaer").
template <typename Wert>
std::optional<Wert> ausName(const QStringList& texte, const QStringList& kurz, const QString& name,
                            const QStringList& weitere = {}, const QList<Wert>& weitereWerte = {})
{
    // Short forms and alternate spellings are compared unchanged with the lowered input, so they
    // must be stored in lower case. Example: " Zirkulär " becomes "zirkulär", misses every
    // drop-down text and short form, and is found among the alternates.
    const QString klein = name.trimmed().toLower();
    for (qsizetype i = 0; i < texte.size(); ++i)
        if (texte.at(i).toLower() == klein || kurz.at(i) == klein)
            return static_cast<Wert>(i);
    // `weitere` and `weitereWerte` are parallel lists. The alternate at position i gives the value
    // at position i.
    for (qsizetype i = 0; i < weitere.size(); ++i)
        if (weitere.at(i) == klein)
            return weitereWerte.at(i);
    return std::nullopt;
}

std::optional<int> ganzzahl(const QString& text)
{
    // A text that is not an integer becomes "no value". Compared with any number it is unequal, so
    // `schreibeProfil` rewrites it.
    try {
        return Ini::zuGanzzahl(text);
    } catch (const VorlanFehler&) {
        return std::nullopt;
    }
}

int zeileVon(Profilfeld feld)
{
    switch (feld) {
    case Profilfeld::Name: return Ini::Profil::Name;
    case Profilfeld::NonaPfad: return Ini::Profil::PfadZuNona;
    case Profilfeld::ExiftoolPfad: return Ini::Profil::PfadZuExiftool;
    case Profilfeld::Objektiv: return Ini::Profil::Objektiv;
    case Profilfeld::Brennweite: return Ini::Profil::Brennweite;
    case Profilfeld::Projektion: return Ini::Profil::Projektion;
    case Profilfeld::Groessenmodus: return Ini::Profil::Groessenmodus;
    case Profilfeld::Stauchung: return Ini::Profil::Stauchung;
    case Profilfeld::Sensor: return Ini::Profil::Sensor;
    case Profilfeld::Seitenverhaeltnis: return Ini::Profil::Seitenverhaeltnis;
    }
    // Reached only for a value outside the named enumerators.
    return Ini::Profil::Name;
}

int zeileVon(Kopffeld feld)
{
    switch (feld) {
    case Kopffeld::Startdialog: return Ini::Startdialog;
    case Kopffeld::BerechneVorschau: return Ini::BerechneVorschau;
    case Kopffeld::Ausgabename: return Ini::Ausgabename;
    case Kopffeld::Interpolation: return Ini::Interpolation;
    case Kopffeld::TifKompression: return Ini::TifKompression;
    case Kopffeld::JpgQualitaet: return Ini::JpgQualitaet;
    case Kopffeld::Groessenoptimierung: return Ini::Groessenoptimierung;
    case Kopffeld::FensterLinks: return Ini::FensterLinks;
    case Kopffeld::FensterOben: return Ini::FensterOben;
    }
    return Ini::Startdialog;
}

[[noreturn]] void unbekannt(const QString& was, const QString& text)
{
    throw VorlanFehler(QStringLiteral("Das Profil enthält %1 \"%2\".").arg(was, Ini::zitat(text)));
}

} // namespace

QString alsText(Objektivtyp objektiv) { return Ini::Objektive.at(static_cast<int>(objektiv)); }
QString alsText(Projektion projektion) { return Ini::Projektionen.at(static_cast<int>(projektion)); }
QString alsText(Groessenmodus modus) { return Ini::Groessenmodi.at(static_cast<int>(modus)); }
QString alsText(Ausgabenamensart art) { return Ini::Ausgabenamen.at(static_cast<int>(art)); }

std::optional<Objektivtyp> objektivAusText(const QString& text) { return ausListe<Objektivtyp>(Ini::Objektive, text); }
std::optional<Projektion> projektionAusText(const QString& text) { return ausListe<Projektion>(Ini::Projektionen, text); }
std::optional<Groessenmodus> groessenmodusAusText(const QString& text)
{
    return ausListe<Groessenmodus>(Ini::Groessenmodi, text);
}
std::optional<Sensorgroesse> sensorAusText(const QString& text)
{
    // The sensor is stored as its index, written as a digit: "2" gives index 2, the third entry of
    // `Ini::Sensoren`.
    return ausListe<Sensorgroesse>({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, text);
}
std::optional<Ausgabenamensart> ausgabenamensartAusText(const QString& text)
{
    return ausListe<Ausgabenamensart>(Ini::Ausgabenamen, text);
}

std::optional<Objektivtyp> objektivAusName(const QString& name)
{
    return ausName<Objektivtyp>(Ini::Objektive, ObjektivKurz, name,
                                {QStringLiteral("zirkulär"), QStringLiteral("orthographisch"),
                                 QStringLiteral("stereographisch"), QStringLiteral("equisolides")},
                                {Objektivtyp::Zirkulaer, Objektivtyp::Orthografisch, Objektivtyp::Stereografisch,
                                 Objektivtyp::Equisolid});
}

std::optional<Projektion> projektionAusName(const QString& name)
{
    return ausName<Projektion>(Ini::Projektionen, ProjektionKurz, name, {QStringLiteral("rectilinear")},
                               {Projektion::Rektilinear});
}

std::optional<Groessenmodus> groessenmodusAusName(const QString& name)
{
    return ausName<Groessenmodus>(Ini::Groessenmodi, GroessenKurz, name);
}

std::optional<Sensorgroesse> sensorAusName(const QString& name)
{
    // A digit 0 to 3 is tried first, then the drop-down texts and short forms.
    if (const auto nachIndex = sensorAusText(name.trimmed()))
        return nachIndex;
    return ausName<Sensorgroesse>(Ini::Sensoren, SensorKurz, name);
}

QStringList objektivKurznamen() { return ObjektivKurz; }
QStringList projektionKurznamen() { return ProjektionKurz; }
QStringList groessenmodusKurznamen() { return GroessenKurz; }
QStringList sensorKurznamen() { return SensorKurz; }

Remapperwahl RemapperwahlAusText(const QString& text)
{
    // The two marker texts are compared exactly. Any other text is taken as a Nona path.
    if (text == Ini::Eingebaut)
        return Remapperwahl::eingebaut();
    if (text == Ini::Keiner)
        return {Remapperwahl::Art::Keiner, {}};
    return Remapperwahl::nona(text);
}

QString alsText(const Remapperwahl& wahl)
{
    switch (wahl.art) {
    case Remapperwahl::Art::Eingebaut: return Ini::Eingebaut;
    case Remapperwahl::Art::Keiner: return Ini::Keiner;
    case Remapperwahl::Art::Nona: break;
    }
    // For a Nona choice the stored text is the path itself, the reverse of `RemapperwahlAusText`.
    return wahl.nonaPfad;
}

std::optional<QString> ExifToolAusText(const QString& text)
{
    // Only the marker text means "no ExifTool". Every other text is kept as the path.
    if (text == Ini::Keiner)
        return std::nullopt;
    return text;
}

QString alsExifToolText(const std::optional<QString>& exiftool)
{
    return exiftool.value_or(Ini::Keiner);
}

Profil leseProfil(const IniDaten& daten)
{
    Profil p;
    p.name = daten.profilWert(Ini::Profil::Name);
    p.remapper = RemapperwahlAusText(daten.profilWert(Ini::Profil::PfadZuNona));
    p.exiftool = ExifToolAusText(daten.profilWert(Ini::Profil::PfadZuExiftool));

    const QString objektiv = daten.profilWert(Ini::Profil::Objektiv);
    const auto o = objektivAusText(objektiv);
    if (!o)
        unbekannt(QStringLiteral("den unbekannten Objektivtyp"), objektiv);
    p.objektiv = *o;

    const QString brennweite = daten.profilWert(Ini::Profil::Brennweite);
    // A text that is no number fails with the conversion's own message.
    p.brennweite = Ini::zuDezimal(brennweite);
    // The negated form also refuses values that compare false against zero, such as NaN.
    if (!(p.brennweite > 0))
        throw VorlanFehler(QStringLiteral("Die Brennweite \"%1\" im Profil ist ungültig.").arg(Ini::zitat(brennweite)));

    const QString sensor = daten.profilWert(Ini::Profil::Sensor);
    const auto s = sensorAusText(sensor);
    if (!s)
        throw VorlanFehler(
            QStringLiteral("Das Profil enthält die unbekannte Sensorgröße \"%1\" (erlaubt sind 0 bis 3).").arg(Ini::zitat(sensor)));
    p.sensor = *s;

    const QString projektion = daten.profilWert(Ini::Profil::Projektion);
    const auto pr = projektionAusText(projektion);
    if (!pr)
        unbekannt(QStringLiteral("die unbekannte Projektion"), projektion);
    p.projektion = *pr;

    const QString stauchung = daten.profilWert(Ini::Profil::Stauchung);
    p.stauchung = Ini::zuGanzzahl(stauchung);
    // The range is 0 to 150 inclusive: "150" passes and "151" throws.
    if (p.stauchung < 0 || p.stauchung > 150)
        throw VorlanFehler(QStringLiteral("Die Stauchung \"%1\" im Profil liegt außerhalb von 0 bis 150.").arg(Ini::zitat(stauchung)));

    const QString modus = daten.profilWert(Ini::Profil::Groessenmodus);
    const auto g = groessenmodusAusText(modus);
    if (!g)
        unbekannt(QStringLiteral("die unbekannte Ausgabegröße"), modus);
    p.groessenmodus = *g;

    const QString verhaeltnis = daten.profilWert(Ini::Profil::Seitenverhaeltnis);
    p.seitenverhaeltnis = Ini::zuGanzzahl(verhaeltnis);
    if (p.seitenverhaeltnis <= 0)
        throw VorlanFehler(QStringLiteral("Das Seitenverhältnis \"%1\" im Profil ist unbrauchbar.").arg(Ini::zitat(verhaeltnis)));
    return p;
}

void schreibeProfil(IniDaten& daten, const Profil& profil)
{
    // Each call writes only when the stored text differs, so an unchanged profile leaves its lines
    // untouched.
    auto setze = [&daten](int offset, const QString& text) {
        if (daten.profilWert(offset) != text)
            daten.setzeProfilWert(offset, text);
    };
    setze(Ini::Profil::Name, profil.name);
    // The remapper and ExifTool are compared by meaning, not by text.
    if (RemapperwahlAusText(daten.profilWert(Ini::Profil::PfadZuNona)) != profil.remapper)
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, alsText(profil.remapper));
    if (ExifToolAusText(daten.profilWert(Ini::Profil::PfadZuExiftool)) != profil.exiftool)
        daten.setzeProfilWert(Ini::Profil::PfadZuExiftool, alsExifToolText(profil.exiftool));
    setze(Ini::Profil::Objektiv, alsText(profil.objektiv));
    const QString brennweite = daten.profilWert(Ini::Profil::Brennweite);
    // The focal length is compared as a number. A stored "7.5" for 7.5 stays, while text that is
    // not a number is replaced by the comma form.
    if (!Ini::istDezimal(brennweite) || Ini::zuDezimal(brennweite) != profil.brennweite)
        daten.setzeProfilWert(Ini::Profil::Brennweite, Ini::alsDezimal(profil.brennweite));
    // The sensor is written as its index, the form that `sensorAusText` reads back.
    setze(Ini::Profil::Sensor, QString::number(static_cast<int>(profil.sensor)));
    setze(Ini::Profil::Projektion, alsText(profil.projektion));
    // Stauchung and aspect ratio keep any stored text that parses to the same integer.
    if (ganzzahl(daten.profilWert(Ini::Profil::Stauchung)) != profil.stauchung)
        daten.setzeProfilWert(Ini::Profil::Stauchung, QString::number(profil.stauchung));
    setze(Ini::Profil::Groessenmodus, alsText(profil.groessenmodus));
    if (ganzzahl(daten.profilWert(Ini::Profil::Seitenverhaeltnis)) != profil.seitenverhaeltnis)
        daten.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, QString::number(profil.seitenverhaeltnis));
}

Einstellungen leseEinstellungen(const IniDaten& daten)
{
    Einstellungen e;
    e.ausgabenameText = daten.zeile(Ini::Ausgabename);
    // An unknown naming text gives no value, but the raw text stays in `ausgabenameText`.
    e.ausgabename = ausgabenamensartAusText(e.ausgabenameText);
    // Interpolation and JPEG quality must be integers, otherwise the conversion throws.
    e.interpolation = Ini::zuGanzzahl(daten.zeile(Ini::Interpolation));
    e.tifKompression = daten.zeile(Ini::TifKompression);
    e.jpgQualitaet = Ini::zuGanzzahl(daten.zeile(Ini::JpgQualitaet));
    // A flag is on only if the line exists and holds exactly "x". A missing line counts as off.
    e.groessenoptimierung = daten.flagGesetzt(Ini::Groessenoptimierung);
    e.berechneVorschau = daten.flagGesetzt(Ini::BerechneVorschau);
    e.startdialog = daten.flagGesetzt(Ini::Startdialog);
    return e;
}

Arbeitswerte leseArbeitswerte(const IniDaten& daten)
{
    // Elements of a braced list are evaluated in order, so a profile error is reported before a
    // header error.
    return {leseProfil(daten), leseEinstellungen(daten)};
}

QString profilText(const IniDaten& daten, Profilfeld feld) { return daten.profilWert(zeileVon(feld)); }
void setzeProfilText(IniDaten& daten, Profilfeld feld, const QString& text) { daten.setzeProfilWert(zeileVon(feld), text); }
// This tells whether the file reaches that header line at all. `kopfText` and `setzeKopfText` need
// that line to exist.
bool kopfVorhanden(const IniDaten& daten, Kopffeld feld) { return zeileVon(feld) < daten.anzahl(); }
QString kopfText(const IniDaten& daten, Kopffeld feld) { return daten.zeile(zeileVon(feld)); }
void setzeKopfText(IniDaten& daten, Kopffeld feld, const QString& text) { daten.setzeZeile(zeileVon(feld), text); }
bool kopfFlag(const IniDaten& daten, Kopffeld feld) { return daten.flagGesetzt(zeileVon(feld)); }
// Off is stored as an empty line.
void setzeKopfFlag(IniDaten& daten, Kopffeld feld, bool an) { daten.setzeZeile(zeileVon(feld), an ? Ini::Ein : QString()); }
