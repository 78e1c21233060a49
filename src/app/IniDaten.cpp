#include "app/IniDaten.h"

#include "app/Fehler.h"
#include "app/Wertebereiche.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

namespace Ini {

QStringList standardInhalt(const QString& nonaPfad, const QString& exiftoolPfad)
{
    return {
        QStringLiteral("[AnzahlProfile]"), QStringLiteral("1"),
        QStringLiteral("[AktivesProfil]"), QStringLiteral("0"),
        QStringLiteral("[Profilauswahl bei Programmstart]"), QStringLiteral("x"),
        QStringLiteral("[Berechne Vorschau]"), QStringLiteral("x"),
        QStringLiteral("[Ausgabename]"), QStringLiteral("Profilname anhängen"),
        QStringLiteral("[Interpolation]"), QStringLiteral("2"),
        QStringLiteral("[TIF-Kompression]"), QStringLiteral("NONE"),
        QStringLiteral("[JPG-Kompression]"), QStringLiteral("97"),
        QStringLiteral("[Größenoptimierung]"), QString(),
        QStringLiteral("[Fensterposition]"), QString(), QString(),
        QString(),
        // Profile block 1
        QStringLiteral("[ProfilName]"), QStringLiteral("Profil 1"),
        QStringLiteral("[PfadZuNona]"), nonaPfad,
        QStringLiteral("[PfadZuExiftool]"), exiftoolPfad,
        QStringLiteral("[Objektiv]"), QStringLiteral("Vollbild-Fischauge"),
        QStringLiteral("[Bildwinkel]"), QStringLiteral("7,5"),
        QStringLiteral("[Projektion]"), QStringLiteral("Panini"),
        QStringLiteral("[Seitenverhältnis]"), QStringLiteral("wie Eingangsgröße"),
        QStringLiteral("[Stauchung]"), QStringLiteral("100"),
        QStringLiteral("[Sensorgröße]"), QStringLiteral("0"),
        QStringLiteral("[Seitenverhältnis]"), QStringLiteral("133"),
        QString(),
    };
}

int zuGanzzahl(const QString& text)
{
    bool ok = false;
    const int wert = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw VorlanFehler(QStringLiteral("\"%1\" is an invalid integer").arg(zitat(text)));
    return wert;
}

static bool leseDezimal(const QString& text, double& wert)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t.count(QLatin1Char(',')) + t.count(QLatin1Char('.')) > 1)
        return false;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    wert = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(wert);
}

double zuDezimal(const QString& text)
{
    double wert = 0;
    if (!leseDezimal(text, wert))
        throw VorlanFehler(QStringLiteral("\"%1\" is an invalid float").arg(zitat(text)));
    return wert;
}

bool istDezimal(const QString& text)
{
    double wert = 0;
    return leseDezimal(text, wert);
}

QString alsZahl(double wert)
{
    QString text = QString::number(wert, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        // Plain notation with the same 15 significant digits.
        const int exponent = static_cast<int>(std::floor(std::log10(std::abs(wert))));
        text = QString::number(wert, 'f', std::max(0, 14 - exponent));
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString alsDezimal(double wert)
{
    return alsZahl(wert).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace Ini

QString IniDaten::zeile(int index) const
{
    if (index < 0 || index >= anzahl())
        throw VorlanFehler(QStringLiteral("Zeile %1 fehlt in den Einstellungen (%2 Zeilen)").arg(index).arg(anzahl()));
    return m_zeilen.at(index);
}

void IniDaten::setzeZeile(int index, const QString& text)
{
    if (index < 0 || index >= anzahl())
        throw VorlanFehler(QStringLiteral("Zeile %1 fehlt in den Einstellungen (%2 Zeilen)").arg(index).arg(anzahl()));
    m_zeilen[index] = text;
}

void IniDaten::einfuegen(int index, const QString& text)
{
    if (index < 0 || index > anzahl())
        throw VorlanFehler(QStringLiteral("Zeile %1 kann nicht eingefügt werden (%2 Zeilen)").arg(index).arg(anzahl()));
    m_zeilen.insert(index, text);
}

void IniDaten::loeschen(int index)
{
    if (index < 0 || index >= anzahl())
        throw VorlanFehler(QStringLiteral("Zeile %1 fehlt in den Einstellungen (%2 Zeilen)").arg(index).arg(anzahl()));
    m_zeilen.removeAt(index);
}

QStringList IniDaten::zerlegeZeilen(const QByteArray& inhalt)
{
    QStringList zeilen;
    qsizetype anfang = 0;
    const qsizetype n = inhalt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = inhalt.at(i);
        if (c != '\r' && c != '\n')
            continue;
        zeilen.append(QString::fromUtf8(inhalt.constData() + anfang, i - anfang));
        if (c == '\r' && i + 1 < n && inhalt.at(i + 1) == '\n')
            ++i;
        anfang = i + 1;
    }
    if (anfang < n)
        zeilen.append(QString::fromUtf8(inhalt.constData() + anfang, n - anfang));
    return zeilen;
}

QByteArray IniDaten::alsBytes() const
{
    QByteArray bytes;
    for (const QString& z : m_zeilen) {
        bytes += z.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

void IniDaten::speichereInDatei(const QString& pfad) const
{
    // Written beside the old file and renamed over it, so a failed save never destroys the profiles.
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly))
        throw VorlanFehler(QStringLiteral("Kann Datei %1 nicht speichern: %2").arg(pfad, datei.errorString()));
    const QByteArray bytes = alsBytes();
    if (datei.write(bytes) != bytes.size() || !datei.commit())
        throw VorlanFehler(QStringLiteral("Kann Datei %1 nicht speichern: %2").arg(pfad, datei.errorString()));
}

int IniDaten::aktivesProfil() const
{
    return Ini::zuGanzzahl(zeile(Ini::AktivesProfil));
}

int IniDaten::profilBasis() const
{
    // In 64 bits: a huge line 3 must give a missing line, not a wrapped-around index.
    const int aktiv = aktivesProfil();
    const qint64 basis = qint64(Ini::BlockZeilen) * aktiv + Ini::KopfZeilen;
    if (aktiv < 0 || basis > anzahl())
        throw VorlanFehler(QStringLiteral("Das aktive Profil %1 (Zeile 4) fehlt in den Einstellungen (%2 Zeilen).")
                               .arg(aktiv)
                               .arg(anzahl()));
    return static_cast<int>(basis);
}

bool operator==(const IniDaten& a, const IniDaten& b)
{
    return a.zeilen() == b.zeilen();
}

int migriereLayout(IniDaten& daten)
{
    const QString name = daten.anzahl() > Ini::Ausgabename ? daten.zeile(Ini::Ausgabename) : QString();
    int auswahl = 0;
    if (name == Ini::Ausgabenamen.at(0))
        auswahl = 0;
    else if (name == Ini::Ausgabenamen.at(2))
        auswahl = 2;
    else if (name == Ini::Ausgabenamen.at(1))
        auswahl = 1;
    else if (daten.anzahl() > Ini::Ausgabename && daten.zeile(8) == QLatin1String("[Ausgabename]")) {
        // Current layout with a hand-edited value: inserting here would shift every profile.
        daten.setzeZeile(Ini::Ausgabename, Ini::Ausgabenamen.at(0));
    } else if (daten.anzahl() >= 8) {
        // Layout without a naming setting.
        daten.einfuegen(8, QStringLiteral("[Ausgabename]"));
        daten.einfuegen(9, Ini::Ausgabenamen.at(0));
    }
    if (daten.anzahl() >= Ini::InterpolationKey
        && (daten.anzahl() == Ini::InterpolationKey
            || daten.zeile(Ini::InterpolationKey) != QLatin1String("[Interpolation]"))) {
        // Layout without expert settings and window position.
        const QStringList neu = {QStringLiteral("[Interpolation]"), QStringLiteral("2"),
                                 QStringLiteral("[TIF-Kompression]"), QStringLiteral("NONE"),
                                 QStringLiteral("[JPG-Kompression]"), QStringLiteral("97"),
                                 QStringLiteral("[Größenoptimierung]"), QString(),
                                 QStringLiteral("[Fensterposition]"), QString(), QString()};
        for (int i = 0; i < neu.size(); ++i)
            daten.einfuegen(Ini::InterpolationKey + i, neu.at(i));
    }
    return auswahl;
}


namespace {

// A line of an unreadable file (too long, not UTF-8). A lone surrogate never comes out of decoding, so no
// file line can look like it; every check refuses it and the repair never keeps it.
const QString Unlesbar = QString(QChar(0xD800));

// What a line of the layout holds. Key lines and separators fix where every value is; the values are
// checked by their kind.
enum class Art {
    Schluessel, // the key text itself
    Trenner,    // empty
    Frei,       // any text (a name, a path)
    Schalter,   // "x" is on, anything else off
    Anzahl,     // line 1, checked against the blocks
    Aktiv,      // line 3, checked against the count
    Ganzzahl,   // von..bis
    Liste,      // one of `liste`
    Brennweite, // a decimal above 0, at most GroessteBrennweite
    Fenster     // empty or an integer (screen pixels)
};

// Far outside any screen; keeps the placement arithmetic away from the ends of int.
constexpr int GroessteFensterposition = 1000000;

const QStringList SensorIndizes = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

struct Zeilenart {
    Art art = Art::Frei;
    QString schluessel;  // the key text of a key line, and the key a value belongs to
    int von = 0, bis = 0;
    bool regler = false; // a slider's position: the repair takes the nearest end of the range
    const QStringList* liste = nullptr;
};

Zeilenart wert(Art art)
{
    Zeilenart z;
    z.art = art;
    return z;
}

// A whole number in its range of the one table.
Zeilenart zahl(Wertart art, bool regler = false)
{
    Zeilenart z = wert(Art::Ganzzahl);
    z.von = static_cast<int>(BereichFuer(art).von);
    z.bis = static_cast<int>(BereichFuer(art).bis);
    z.regler = regler;
    return z;
}

Zeilenart auswahl(const QStringList& liste)
{
    Zeilenart z = wert(Art::Liste);
    z.liste = &liste;
    return z;
}

std::vector<Zeilenart> vorlage(const QStringList& standard, int anfang, int laenge,
                               const std::vector<std::pair<int, Zeilenart>>& werte)
{
    std::vector<Zeilenart> v(static_cast<size_t>(laenge));
    QString schluessel;
    for (int i = 0; i < laenge; ++i) {
        const QString& text = standard.at(anfang + i);
        if (text.startsWith(QLatin1Char('['))) {
            schluessel = text;
            v[i] = wert(Art::Schluessel);
            v[i].schluessel = text;
        } else {
            v[i].schluessel = schluessel;
        }
    }
    for (const auto& [index, art] : werte) {
        const QString schluesselDesWerts = v[index].schluessel;
        v[index] = art;
        v[index].schluessel = schluesselDesWerts;
    }
    v[laenge - 1] = wert(Art::Trenner);
    return v;
}

const std::vector<Zeilenart>& kopfVorlage()
{
    static const std::vector<Zeilenart> v = vorlage(
        Ini::standardInhalt(), 0, Ini::KopfZeilen,
        {{Ini::AnzahlProfile, wert(Art::Anzahl)},
         {Ini::AktivesProfil, wert(Art::Aktiv)},
         {Ini::Startdialog, wert(Art::Schalter)},
         {Ini::BerechneVorschau, wert(Art::Schalter)},
         {Ini::Ausgabename, auswahl(Ini::Ausgabenamen)},
         {Ini::Interpolation, zahl(Wertart::Interpolation)},
         {Ini::TifKompression, auswahl(Ini::TifKompressionen)},
         {Ini::JpgQualitaet, zahl(Wertart::JpgQualitaet, true)},
         {Ini::Groessenoptimierung, wert(Art::Schalter)},
         {Ini::FensterLinks, wert(Art::Fenster)},
         {Ini::FensterOben, wert(Art::Fenster)}});
    return v;
}

const std::vector<Zeilenart>& blockVorlage()
{
    namespace P = Ini::Profil;
    static const std::vector<Zeilenart> v = vorlage(
        Ini::standardInhalt(), Ini::KopfZeilen, Ini::BlockZeilen,
        // The texts of the lens, projection and size lists stay as they are: the window keeps an unknown one
        // and shows the list's previous item until one is chosen, and every remap refuses it by name (vorlan-batch
        // before its first photo, with status 2).
        {{P::Name, wert(Art::Frei)},
         {P::PfadZuNona, wert(Art::Frei)},
         {P::PfadZuExiftool, wert(Art::Frei)},
         {P::Objektiv, wert(Art::Frei)},
         {P::Brennweite, wert(Art::Brennweite)},
         {P::Projektion, wert(Art::Frei)},
         {P::Groessenmodus, wert(Art::Frei)},
         {P::Stauchung, zahl(Wertart::Stauchung, true)},
         {P::Sensor, auswahl(SensorIndizes)},
         {P::Seitenverhaeltnis, zahl(Wertart::Seitenverhaeltnis, true)}});
    return v;
}

std::optional<int> ganzzahl(const QString& text)
{
    bool ok = false;
    const int wert = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(wert) : std::nullopt;
}

QString inAnfuehrung(const QString& text)
{
    return QStringLiteral("„") + Ini::zitat(text) + QStringLiteral("“");
}

// Whether `text` may stand where the layout has `art`: only key lines and separators decide where the
// values are.
bool passt(const Zeilenart& art, const QString& text)
{
    if (art.art == Art::Schluessel)
        return text == art.schluessel;
    if (art.art == Art::Trenner)
        return text.isEmpty();
    return true;
}

// How many lines from `anfang` on fit the layout `v` (at most its length).
int passendeZeilen(const QStringList& z, qsizetype anfang, const std::vector<Zeilenart>& v)
{
    int k = 0;
    while (k < static_cast<int>(v.size()) && anfang + k < z.size() && passt(v[k], z.at(anfang + k)))
        ++k;
    return k;
}

// Why `text` is no value of its kind (empty: it is one). Line 1 and 3 are checked by the caller.
QString wertFehler(const Zeilenart& art, const QString& text)
{
    if (text == Unlesbar)
        return QStringLiteral("die Zeile ist unlesbar");
    switch (art.art) {
    case Art::Ganzzahl: {
        const auto wert = ganzzahl(text);
        if (!wert || *wert < art.von || *wert > art.bis)
            return QStringLiteral("%1 ist keine ganze Zahl von %2 bis %3").arg(inAnfuehrung(text)).arg(art.von).arg(art.bis);
        return {};
    }
    case Art::Liste: {
        if (art.liste->contains(text))
            return {};
        QStringList erlaubt;
        for (const QString& w : *art.liste)
            erlaubt.append(QStringLiteral("„%1“").arg(w));
        const QString letzter = erlaubt.takeLast();
        return QStringLiteral("%1 ist keiner der Werte %2 oder %3")
            .arg(inAnfuehrung(text), erlaubt.join(QStringLiteral(", ")), letzter);
    }
    case Art::Brennweite: {
        if (!Ini::istDezimal(text) || !BereichFuer(Wertart::Brennweite).enthaelt(Ini::zuDezimal(text)))
            return QStringLiteral("%1 ist keine Brennweite über 0 bis %2 mm")
                .arg(inAnfuehrung(text), Ini::alsDezimal(Ini::GroessteBrennweite));
        return {};
    }
    case Art::Fenster: {
        const auto wert = ganzzahl(text);
        if (!text.isEmpty() && (!wert || *wert < -GroessteFensterposition || *wert > GroessteFensterposition))
            return QStringLiteral("%1 ist weder leer noch eine Bildschirmposition").arg(inAnfuehrung(text));
        return {};
    }
    default:
        return {};
    }
}

// The value the repair keeps for `text`: the text when it is a value of its kind, the nearest end for a
// slider's number or a focal length beyond the range, else `standard`.
QString gerettet(const Zeilenart& art, const QString& text, const QString& standard)
{
    if (wertFehler(art, text).isEmpty())
        return text;
    if (art.art == Art::Ganzzahl && art.regler)
        if (const auto wert = ganzzahl(text))
            return QString::number(std::clamp(*wert, art.von, art.bis));
    if (art.art == Art::Brennweite && Ini::istDezimal(text) && Ini::zuDezimal(text) > Ini::GroessteBrennweite)
        return Ini::alsDezimal(Ini::GroessteBrennweite);
    return standard;
}

// The next "[ProfilName]" line at or after `ab`, or the end.
qsizetype naechsterBlock(const QStringList& z, qsizetype ab)
{
    const qsizetype i = z.indexOf(blockVorlage().front().schluessel, ab);
    return i < 0 ? z.size() : i;
}

} // namespace

QString Ini::zitat(const QString& text)
{
    constexpr int Hoechstens = 40;
    if (text.size() <= Hoechstens)
        return text;
    qsizetype laenge = Hoechstens;
    if (text.at(laenge - 1).isHighSurrogate())
        --laenge;
    return text.left(laenge) + QStringLiteral("…");
}

QString IniDaten::zerlegeGeprueft(const QByteArray& inhalt, QStringList& zeilen)
{
    zeilen.clear();
    QString grund;
    qsizetype anfang = 0;
    const qsizetype n = inhalt.size();
    auto nimm = [&](qsizetype ende) {
        const QByteArrayView bytes(inhalt.constData() + anfang, ende - anfang);
        const int nummer = static_cast<int>(zeilen.size()) + 1;
        if (bytes.size() > Ini::LaengsteZeile) {
            if (grund.isEmpty())
                grund = QStringLiteral("Zeile %1 ist länger als %2 Bytes: %3")
                            .arg(nummer)
                            .arg(Ini::LaengsteZeile)
                            .arg(inAnfuehrung(QString::fromUtf8(bytes.first(200))));
            zeilen.append(Unlesbar);
            return;
        }
        // Each line on its own, as zerlegeZeilen decodes it: a byte-order mark that begins a line is dropped.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError()) {
            if (grund.isEmpty())
                grund = QStringLiteral("Zeile %1 ist kein gültiger UTF-8-Text: %2").arg(nummer).arg(inAnfuehrung(text));
            text = Unlesbar;
        }
        zeilen.append(text);
    };
    for (qsizetype i = anfang; i < n; ++i) {
        const char c = inhalt.at(i);
        if (c != '\r' && c != '\n')
            continue;
        nimm(i);
        if (c == '\r' && i + 1 < n && inhalt.at(i + 1) == '\n')
            ++i;
        anfang = i + 1;
    }
    if (anfang < n)
        nimm(n);
    if (!grund.isEmpty())
        grund += QLatin1Char('.');
    return grund;
}

QString IniDaten::ladeAusDatei(const QString& pfad)
{
    // Not a regular file (a folder, a pipe, a device): nothing that could be read whole, or copied aside.
    if (QFileInfo::exists(pfad) && !QFileInfo(pfad).isFile())
        throw VorlanFehler(QStringLiteral("Kann Datei %1 nicht lesen: Sie ist keine gewöhnliche Datei.").arg(pfad));
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        throw VorlanFehler(QStringLiteral("Kann Datei %1 nicht lesen: %2").arg(pfad, datei.errorString()));
    // One byte beyond the bound tells a file that is too large, without reading it whole.
    const QByteArray inhalt = datei.read(Ini::GroessteDatei + 1);
    if (datei.error() != QFileDevice::NoError)
        throw VorlanFehler(QStringLiteral("Kann Datei %1 nicht lesen: %2").arg(pfad, datei.errorString()));
    if (inhalt.size() > Ini::GroessteDatei) {
        m_zeilen.clear();
        return QStringLiteral("Die Datei ist größer als %1 KiB; so groß ist keine Einstellungsdatei.")
            .arg(Ini::GroessteDatei / 1024);
    }
    return zerlegeGeprueft(inhalt, m_zeilen);
}

QString pruefeIniDaten(const IniDaten& daten, int eingefuegt)
{
    const QStringList& z = daten.zeilen();
    const auto& kopf = kopfVorlage();
    const auto& block = blockVorlage();
    // The file's line numbers: migriereLayout inserted its lines at 8 (or, for the expert lines alone, at 10).
    const int eingefuegtAb = eingefuegt == 11 ? Ini::InterpolationKey : Ini::Ausgabename - 1;
    auto nr = [&](qint64 i) { return i < eingefuegtAb ? i + 1 : i - eingefuegt + 1; };
    const qint64 zeilenInDatei = z.size() - eingefuegt;

    for (qsizetype i = 0; i < z.size(); ++i)
        if (z.at(i) == Unlesbar)
            return QStringLiteral("Zeile %1 ist unlesbar.").arg(nr(i));

    // The layout first: a missing or extra line shows as a key line out of place, and from there on every
    // value would be read as another key's.
    auto strukturFehler = [&](const Zeilenart& art, qint64 i, const QString& wo) {
        const QString soll = art.art == Art::Trenner ? QStringLiteral("leer") : QStringLiteral("„%1“").arg(art.schluessel);
        return QStringLiteral("Zeile %1 sollte %2 sein%3, ist aber %4 (fehlt davor eine Zeile, oder steht eine zu viel?).")
            .arg(nr(i))
            .arg(soll, wo, inAnfuehrung(z.at(i)));
    };
    const int kopfPasst = passendeZeilen(z, 0, kopf);
    if (kopfPasst < std::min<qsizetype>(z.size(), Ini::KopfZeilen))
        return strukturFehler(kopf[kopfPasst], kopfPasst, QString());
    if (z.size() < Ini::KopfZeilen)
        return QStringLiteral("Die Datei hat nur %1 Zeilen.").arg(zeilenInDatei);

    const auto anzahl = ganzzahl(z.at(Ini::AnzahlProfile));
    if (!anzahl || *anzahl < 1)
        return QStringLiteral("Zeile 2 (Anzahl der Profile) ist keine gültige Zahl: %1.").arg(inAnfuehrung(z.at(Ini::AnzahlProfile)));
    const int n = *anzahl;
    for (int p = 0; p < n; ++p) {
        const qint64 basis = Ini::KopfZeilen + qint64(Ini::BlockZeilen) * p;
        if (basis >= z.size())
            break;
        const int k = passendeZeilen(z, basis, block);
        if (k < std::min<qint64>(Ini::BlockZeilen, z.size() - basis))
            return strukturFehler(block[k], basis + k, QStringLiteral(" (Profil %1)").arg(p + 1));
    }
    // Counted in 64 bits: 21 times a count near INT_MAX does not fit an int.
    if (z.size() < Ini::KopfZeilen + qint64(Ini::BlockZeilen) * n)
        return n == 1 ? QStringLiteral("Die Datei hat nur %1 Zeilen.").arg(zeilenInDatei)
                      : QStringLiteral("Die Datei nennt %1 Profile, enthält aber nur %2 Zeilen.").arg(n).arg(zeilenInDatei);

    const auto aktiv = ganzzahl(z.at(Ini::AktivesProfil));
    if (!aktiv)
        return QStringLiteral("Zeile 4 (aktives Profil) ist keine Zahl: %1.").arg(inAnfuehrung(z.at(Ini::AktivesProfil)));
    if (*aktiv < 0 || *aktiv >= n)
        return QStringLiteral("Zeile 4 nennt das Profil %1, es gibt aber nur %2.").arg(*aktiv).arg(n);

    for (int i = 0; i < Ini::KopfZeilen; ++i) {
        const QString fehler = wertFehler(kopf[i], z.at(i));
        if (!fehler.isEmpty())
            return QStringLiteral("Zeile %1 (%2): %3.").arg(nr(i)).arg(kopf[i].schluessel, fehler);
    }
    if (z.at(Ini::FensterLinks).isEmpty() != z.at(Ini::FensterOben).isEmpty())
        return QStringLiteral("Zeilen %1 und %2 (%3): beide leer oder beide eine Zahl, nicht %4 und %5.")
            .arg(nr(Ini::FensterLinks))
            .arg(nr(Ini::FensterOben))
            .arg(kopf[Ini::FensterLinks].schluessel, inAnfuehrung(z.at(Ini::FensterLinks)),
                 inAnfuehrung(z.at(Ini::FensterOben)));

    for (int p = 0; p < n; ++p) {
        const int basis = Ini::KopfZeilen + Ini::BlockZeilen * p;
        for (int o = 0; o < Ini::BlockZeilen; ++o) {
            const QString fehler = wertFehler(block[o], z.at(basis + o));
            if (!fehler.isEmpty())
                return QStringLiteral("Zeile %1 (%2 in Profil %3 %4): %5.")
                    .arg(nr(basis + o))
                    .arg(block[o].schluessel)
                    .arg(p + 1)
                    .arg(inAnfuehrung(z.at(basis + Ini::Profil::Name)), fehler);
        }
    }
    return {};
}

IniDaten rettbarerInhalt(const IniDaten& kaputt, QStringList* verworfen)
{
    const QStringList standard = Ini::standardInhalt();
    const QStringList& z = kaputt.zeilen();
    const auto& kopf = kopfVorlage();
    const auto& block = blockVorlage();

    // The header: its lines up to the first profile block. Where all fit, or the header only lacks lines
    // at its end, every value it has is certain; after a line out of place only the values before it
    // whose following key line is still in place are.
    const int kopfPasst = passendeZeilen(z, 0, kopf);
    const qsizetype blockAnfang = naechsterBlock(z, kopfPasst);
    const qsizetype kopfLaenge = std::min<qsizetype>(blockAnfang, Ini::KopfZeilen);
    const bool kopfGanz = kopfPasst == kopfLaenge;
    auto sicher = [&](int i) {
        if (i >= kopfPasst)
            return false;
        if (kopfGanz)
            return true;
        int folgende = i + 1;
        while (folgende < Ini::KopfZeilen && kopf[folgende].art != Art::Schluessel && kopf[folgende].art != Art::Trenner)
            ++folgende;
        return folgende < kopfPasst;
    };

    QStringList neu = standard.mid(0, Ini::KopfZeilen);
    for (int i = 0; i < Ini::KopfZeilen; ++i)
        if (sicher(i) && kopf[i].art != Art::Anzahl && kopf[i].art != Art::Aktiv)
            neu[i] = gerettet(kopf[i], z.at(i), standard.at(i));
    if (neu.at(Ini::FensterLinks).isEmpty() != neu.at(Ini::FensterOben).isEmpty())
        neu[Ini::FensterLinks] = neu[Ini::FensterOben] = QString();

    // Line 1 limits the profiles as before (lines beyond its blocks are no profiles); line 3 names one.
    int genannt = INT_MAX;
    if (sicher(Ini::AnzahlProfile))
        if (const auto wert = ganzzahl(z.at(Ini::AnzahlProfile)); wert && *wert >= 1)
            genannt = *wert;
    int aktiv = 0;
    if (sicher(Ini::AktivesProfil))
        aktiv = ganzzahl(z.at(Ini::AktivesProfil)).value_or(0);

    // The blocks, each found at a "[ProfilName]" line: after one out of place the next one is sought.
    int neuesAktiv = 0;
    int behalten = 0;
    qsizetype pos = blockAnfang;
    for (int ordnung = 0; pos < z.size() && ordnung < genannt; ++ordnung) {
        const int k = passendeZeilen(z, pos, block);
        const qsizetype ende = pos + k;
        const bool vollstaendig = k == Ini::BlockZeilen;
        // Lines missing only at the block's end: at the file's end, or where the next block begins.
        const bool nurEndeFehlt = !vollstaendig && (ende == z.size() || z.at(ende) == block.front().schluessel);
        if (vollstaendig || nurEndeFehlt) {
            for (int o = 0; o < Ini::BlockZeilen; ++o) {
                QString vorgabe = standard.at(Ini::KopfZeilen + o);
                if (o == Ini::Profil::Name)
                    vorgabe = QStringLiteral("Profil %1").arg(behalten + 1);
                neu.append(o < k ? gerettet(block[o], z.at(pos + o), vorgabe) : vorgabe);
            }
            if (ordnung == aktiv)
                neuesAktiv = behalten;
            ++behalten;
            pos = vollstaendig ? naechsterBlock(z, ende) : ende;
        } else {
            if (verworfen)
                verworfen->append(QStringLiteral("Profil %1 %2")
                                      .arg(ordnung + 1)
                                      .arg(inAnfuehrung(pos + Ini::Profil::Name < z.size() ? z.at(pos + Ini::Profil::Name)
                                                                                          : QString())));
            pos = naechsterBlock(z, pos + 1);
        }
    }
    if (behalten == 0) {
        neu += standard.mid(Ini::KopfZeilen);
        behalten = 1;
    }
    neu[Ini::AnzahlProfile] = QString::number(behalten);
    neu[Ini::AktivesProfil] = QString::number(neuesAktiv);
    return IniDaten(neu);
}
