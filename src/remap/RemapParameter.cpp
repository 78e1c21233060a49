/*
 * Turns the text of a remap script into a RemapParameter, taking only a narrow subset: one p line,
 * one image line (o or i), at most one m line, plus blank lines and # comments. Each line is split
 * by Leser into key/value entries, and each value is converted and range-checked as soon as it is
 * read. Any deviation throws VorlanFehler naming the script and the current line, which the
 * reading loop keeps up to date through setzeZeile. After the last line the required keys are
 * checked, nona's output limits are applied, and the finished job passes UngueltigerJob, which
 * also serves jobs built elsewhere. Endung and GeschriebeneDatei derive the written file's name
 * from the format.
 */
#include "remap/RemapParameter.h"

#include "app/Fehler.h"
#include "remap/Abbildung.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace Remap {

namespace {

// One key/value pair of a line, both as raw text; conversion happens only when a key's handler
// asks for it.
struct Eintrag {
    std::string schluessel;
    std::string wert;
};

// Carries the script name and the line being read, so every error message can point at the
// offending line.
class Leser {
public:
    Leser(std::string name, int zeile) : m_name(std::move(name)), m_zeile(zeile) {}

    // Never returns, so a caller may use a value right after a failed check without a fallback
    // path.
    [[noreturn]] void fehler(const std::string& grund) const
    {
        throw VorlanFehler(QStringLiteral("Das Remap-Skript „%1“ wird nicht unterstützt (Zeile %2): %3")
                               .arg(QString::fromStdString(m_name))
                               .arg(m_zeile)
                               .arg(QString::fromStdString(grund)));
    }

    // Splits the rest of a line into key/value pairs: a run of letters, then a quoted text or everything
    // up to the next blank.
    std::vector<Eintrag> eintraege(const std::string& rest) const
    {
        // Example: `w4000 n"a b.jpg" y-5` gives (w,"4000"), (n,"a b.jpg"), (y,"-5"). The key takes
        // letters greedily, so a value can only begin with a letter when quoted; "vabc" is one key
        // with an empty value.
        std::vector<Eintrag> liste;
        size_t i = 0;
        while (i < rest.size()) {
            if (std::isspace(static_cast<unsigned char>(rest[i]))) {
                ++i;
                continue;
            }
            Eintrag e;
            while (i < rest.size() && std::isalpha(static_cast<unsigned char>(rest[i])))
                e.schluessel += rest[i++];
            // Here rest[i] is a non-blank, non-letter character (a digit, quote or sign with no
            // key before it), so i is still in range for the message.
            if (e.schluessel.empty())
                fehler("unerwartetes Zeichen „" + std::string(1, rest[i]) + "“");
            // A quoted value may hold blanks. Whatever directly follows the closing quote starts
            // the next entry.
            if (i < rest.size() && rest[i] == '"') {
                const size_t ende = rest.find('"', i + 1);
                if (ende == std::string::npos)
                    fehler("schließendes Anführungszeichen fehlt nach „" + e.schluessel + "“");
                e.wert = rest.substr(i + 1, ende - i - 1);
                i = ende + 1;
            } else {
                while (i < rest.size() && !std::isspace(static_cast<unsigned char>(rest[i])))
                    e.wert += rest[i++];
            }
            liste.push_back(std::move(e));
        }
        return liste;
    }

    double zahl(const Eintrag& e) const
    {
        double wert = 0;
        const char* anfang = e.wert.data();
        const char* ende = anfang + e.wert.size();
        // std::from_chars does not accept a leading '+', so it is skipped here to take values such
        // as "+1.5".
        if (!e.wert.empty() && *anfang == '+')
            ++anfang;
        const auto [p, ec] = std::from_chars(anfang, ende, wert);
        // Rejects empty values, trailing characters ("12px") and the "inf"/"nan" spellings that
        // from_chars itself would accept.
        if (ec != std::errc() || p != ende || !std::isfinite(wert))
            fehler("„" + e.schluessel + e.wert + "“ ist keine Zahl");
        return wert;
    }

    int ganz(const Eintrag& e) const
    {
        const double wert = zahl(e);
        // The 1e9 bound keeps the cast to int in range. "3.0" passes as 3; "2.5" is refused.
        if (wert != std::floor(wert) || std::abs(wert) > 1e9)
            fehler("„" + e.schluessel + e.wert + "“ ist keine ganze Zahl");
        return static_cast<int>(wert);
    }

    int positiv(const Eintrag& e) const
    {
        const int wert = ganz(e);
        // Sizes are 1..1000000, the same bound UngueltigerJob applies to finished jobs.
        if (wert <= 0 || wert > 1000000)
            fehler("ungültige Größe „" + e.schluessel + e.wert + "“");
        return wert;
    }

    void setzeZeile(int zeile) { m_zeile = zeile; }

private:
    std::string m_name;
    int m_zeile;
};

// "S" / "C": left,right,top,bottom.
void liesBeschnitt(const Leser& leser, const Eintrag& e, int& links, int& rechts, int& oben, int& unten)
{
    int werte[4];
    size_t i = 0;
    for (int k = 0; k < 4; ++k) {
        // The first three parts end at a comma and the fourth takes the rest. So "1,2,3,4,5" fails
        // because "4,5" is no integer, and "1,2,3" fails because a comma is missing.
        const size_t j = k < 3 ? e.wert.find(',', i) : e.wert.size();
        if (j == std::string::npos)
            leser.fehler("der Beschnitt „" + e.schluessel + e.wert + "“ braucht vier Zahlen");
        werte[k] = leser.ganz(Eintrag{e.schluessel, e.wert.substr(i, j - i)});
        i = j + 1;
    }
    links = werte[0];
    rechts = werte[1];
    oben = werte[2];
    unten = werte[3];
}

// Reads the value of n"…". The first word picks the format; later words are options, and a
// repeated option overrides the earlier one.
void liesFormat(const Leser& leser, const std::string& text, RemapParameter& p)
{
    std::vector<std::string> teile;
    size_t i = 0;
    // Splitting on single blanks and dropping empty pieces makes runs of blanks harmless.
    while (i < text.size()) {
        const size_t ende = std::min(text.find(' ', i), text.size());
        if (ende > i)
            teile.push_back(text.substr(i, ende - i));
        i = ende + 1;
    }
    if (teile.empty())
        leser.fehler("kein Ausgabeformat angegeben (n\"JPEG …\" oder n\"TIFF …\")");
    if (teile[0] == "JPEG" || teile[0] == "JPG") {
        p.format = Dateiformat::Jpeg;
        for (size_t k = 1; k < teile.size(); ++k) {
            const std::string& t = teile[k];
            int q = 0;
            const auto [ptr, ec] = std::from_chars(t.data() + 1, t.data() + t.size(), q);
            // The size check comes first in the condition, so a lone "q" is refused before ec or
            // ptr are looked at.
            if (t.size() < 2 || t[0] != 'q' || ec != std::errc() || ptr != t.data() + t.size() || q < 0 || q > 100)
                leser.fehler("unbekannte JPEG-Angabe „" + t + "“");
            // q0 is accepted but stored as 1, so the stored quality is always 1..100.
            p.jpegQualitaet = std::max(q, 1);
        }
    } else if (teile[0] == "TIFF") {
        p.format = Dateiformat::Tiff;
        for (size_t k = 1; k < teile.size(); ++k) {
            const std::string& t = teile[k];
            const std::optional<TiffKompression> kompression =
                t.compare(0, 2, "c:") == 0 ? TiffKompressionAusName(t.substr(2)) : std::nullopt;
            if (!kompression)
                leser.fehler("unbekannte TIFF-Angabe „" + t + "“");
            p.kompression = *kompression;
        }
    } else {
        leser.fehler("das Ausgabeformat „" + text + "“ wird nicht unterstützt (nur JPEG und TIFF)");
    }
}

} // namespace

RemapParameter LiesRemapSkript(const std::string& text, const std::string& skriptName)
{
    RemapParameter p;
    Leser leser(skriptName, 0);
    // The flags record which single-occurrence lines and which required keys were seen. Within a
    // line a repeated key is not flagged, and the last value wins.
    bool panorama = false, bild = false, modus = false;
    bool bw = false, bh = false, bf = false, bv = false, bn = false;
    bool pw = false, ph = false, pf = false, pv = false, pn = false;
    int zeilenNummer = 0;
    size_t pos = 0;
    // The test is <= so that a last line without '\n' is still read. A text ending in '\n', or an
    // empty text, adds one empty line, which is skipped.
    while (pos <= text.size()) {
        size_t ende = text.find('\n', pos);
        if (ende == std::string::npos)
            ende = text.size();
        std::string zeile = text.substr(pos, ende - pos);
        pos = ende + 1;
        ++zeilenNummer;
        leser.setzeZeile(zeilenNummer);
        while (!zeile.empty() && (zeile.back() == '\r' || std::isspace(static_cast<unsigned char>(zeile.back()))))
            zeile.pop_back();
        size_t start = 0;
        while (start < zeile.size() && std::isspace(static_cast<unsigned char>(zeile[start])))
            ++start;
        // Lines holding only blanks and lines whose first non-blank is '#' are ignored, but they
        // still count toward the line number.
        if (start == zeile.size() || zeile[start] == '#')
            continue;
        const char art = zeile[start];
        // The line type must be a single character followed by a blank: "pw100" is refused, and
        // only its first eight characters are quoted in the message.
        if (start + 1 < zeile.size() && !std::isspace(static_cast<unsigned char>(zeile[start + 1])))
            leser.fehler("unbekannte Zeilenart „" + zeile.substr(start, 8) + "“");
        const std::vector<Eintrag> eintraege = leser.eintraege(zeile.substr(start + 1));
        if (art == 'p') {
            if (panorama)
                leser.fehler("mehr als eine p-Zeile");
            panorama = true;
            for (const Eintrag& e : eintraege) {
                const std::string& s = e.schluessel;
                if (s == "f") {
                    p.projektion = leser.ganz(e);
                    // Only these two output projections are taken; WendeNonaGrenzenAn handles f0
                    // separately.
                    if (p.projektion != 0 && p.projektion != 19)
                        leser.fehler("die Ausgabeprojektion f" + e.wert + " wird nicht unterstützt (nur f0 und f19)");
                    pf = true;
                } else if (s == "w") {
                    p.breite = leser.positiv(e);
                    pw = true;
                } else if (s == "h") {
                    p.hoehe = leser.positiv(e);
                    ph = true;
                } else if (s == "v") {
                    p.ausgabeWinkel = leser.zahl(e);
                    if (p.ausgabeWinkel <= 0 || p.ausgabeWinkel > 360)
                        leser.fehler("ungültiger Bildwinkel v" + e.wert);
                    pv = true;
                } else if (s == "n") {
                    liesFormat(leser, e.wert, p);
                    pn = true;
                } else if (s == "S") {
                    liesBeschnitt(leser, e, p.ausLinks, p.ausRechts, p.ausOben, p.ausUnten);
                    p.ausgabeBeschnitten = true;
                } else if (s == "P") {
                    // P"Cmpr Tops Bottoms": three numbers separated by blanks.
                    std::vector<double> zahlen;
                    size_t i = 0;
                    while (i < e.wert.size()) {
                        const size_t j = std::min(e.wert.find(' ', i), e.wert.size());
                        if (j > i)
                            zahlen.push_back(leser.zahl(Eintrag{"P", e.wert.substr(i, j - i)}));
                        i = j + 1;
                    }
                    // Example: P"200 0 0" gives a squeeze of 150 after the clamp, while P"100 5 0"
                    // is refused because the top value is not 0.
                    if (zahlen.empty() || zahlen.size() > 3)
                        leser.fehler("P\"" + e.wert + "\" erwartet Stauchung, oben und unten");
                    if ((zahlen.size() > 1 && zahlen[1] != 0) || (zahlen.size() > 2 && zahlen[2] != 0))
                        leser.fehler("die Panini-Werte oben/unten (P\"" + e.wert + "\") werden nicht unterstützt");
                    p.stauchung = std::clamp(zahlen[0], 0.0, 150.0);
                } else {
                    leser.fehler("unbekannter Eintrag „" + s + e.wert + "“ in der p-Zeile");
                }
            }
        } else if (art == 'o' || art == 'i') {
            // "o" and "i" share one flag, so a script may carry only one image line of either
            // kind.
            if (bild)
                leser.fehler("mehr als ein Bild");
            bild = true;
            for (const Eintrag& e : eintraege) {
                const std::string& s = e.schluessel;
                if (s == "w") {
                    p.bildBreite = leser.positiv(e);
                    bw = true;
                } else if (s == "h") {
                    p.bildHoehe = leser.positiv(e);
                    bh = true;
                } else if (s == "f") {
                    p.objektiv = leser.ganz(e);
                    static constexpr int erlaubt[] = {0, 2, 3, 8, 10, 20, 21};
                    if (std::find(std::begin(erlaubt), std::end(erlaubt), p.objektiv) == std::end(erlaubt))
                        leser.fehler("die Objektivart f" + e.wert + " wird nicht unterstützt");
                    bf = true;
                } else if (s == "v") {
                    p.bildwinkel = leser.zahl(e);
                    if (p.bildwinkel <= 0 || p.bildwinkel > 360)
                        leser.fehler("ungültiger Bildwinkel v" + e.wert);
                    bv = true;
                } else if (s == "y") {
                    p.gier = leser.zahl(e);
                } else if (s == "p") {
                    p.nick = leser.zahl(e);
                } else if (s == "r") {
                    p.roll = leser.zahl(e);
                } else if (s == "a") {
                    p.a = leser.zahl(e);
                } else if (s == "b") {
                    p.b = leser.zahl(e);
                } else if (s == "c") {
                    p.c = leser.zahl(e);
                } else if (s == "d") {
                    p.d = leser.zahl(e);
                } else if (s == "e") {
                    p.e = leser.zahl(e);
                } else if (s == "S" || s == "C") {
                    liesBeschnitt(leser, e, p.links, p.rechts, p.oben, p.unten);
                    p.beschnitten = true;
                } else if (s == "n") {
                    if (e.wert.empty())
                        leser.fehler("kein Bildpfad angegeben");
                    p.eingabe = e.wert;
                    bn = true;
                } else {
                    leser.fehler("unbekannter Eintrag „" + s + e.wert + "“ in der Bildzeile");
                }
            }
        } else if (art == 'm') {
            if (modus)
                leser.fehler("mehr als eine m-Zeile");
            modus = true;
            for (const Eintrag& e : eintraege) {
                if (e.schluessel != "i")
                    leser.fehler("unbekannter Eintrag „" + e.schluessel + e.wert + "“ in der m-Zeile");
                // Every entry of the m line must be i, and a repeated i keeps the last value.
                p.interpolator = leser.ganz(e);
                if (p.interpolator < 0 || p.interpolator > 7)
                    leser.fehler("unbekannter Interpolator i" + e.wert);
            }
        } else {
            leser.fehler(std::string("unbekannte Zeilenart „") + art + "“");
        }
    }
    // Errors about missing lines or keys are reported against the script's last line.
    leser.setzeZeile(zeilenNummer);
    if (!panorama)
        leser.fehler("die p-Zeile fehlt");
    if (!bild)
        leser.fehler("die Bildzeile fehlt");
    if (!pw || !ph || !pf || !pv)
        leser.fehler("der p-Zeile fehlt f, w, h oder v");
    if (!pn)
        leser.fehler("der p-Zeile fehlt das Ausgabeformat n\"…\"");
    if (!bw || !bh || !bf || !bv || !bn)
        leser.fehler("der Bildzeile fehlt w, h, f, v oder n");
    // Limits go on before the validity check because the height may change here, and the output
    // crop is checked against the changed height.
    WendeNonaGrenzenAn(p);
    const std::string grund = UngueltigerJob(p);
    if (!grund.empty())
        leser.fehler(grund);
    return p;
}

void WendeNonaGrenzenAn(RemapParameter& p)
{
    // Example: f0 with v180 or v200 becomes 179; f19 keeps its angle.
    if (p.projektion == 0 && p.ausgabeWinkel >= 180)
        p.ausgabeWinkel = 179;
    // The canvas height is recomputed from the other values, so the h read from the script need
    // not survive.
    p.hoehe = AusgabeHoehe(p);
}

// Returns the first problem found, checked in a fixed order: sizes, the two angles, finite values,
// then the input crop and the output crop.
std::string UngueltigerJob(const RemapParameter& p)
{
    auto groesse = [](int wert) { return wert > 0 && wert <= 1000000; };
    auto winkel = [](double wert) { return std::isfinite(wert) && wert > 0 && wert <= 360; };
    if (!groesse(p.bildBreite) || !groesse(p.bildHoehe) || !groesse(p.breite) || !groesse(p.hoehe))
        return "ungültige Größe";
    if (!winkel(p.bildwinkel))
        return "ungültiger Bildwinkel des Fotos";
    if (!winkel(p.ausgabeWinkel))
        return "ungültiger Bildwinkel der Ausgabe";
    for (const double wert : {p.gier, p.nick, p.roll, p.a, p.b, p.c, p.d, p.e, p.stauchung, p.brennweitePixel})
        if (!std::isfinite(wert))
            return "ein Wert ist keine endliche Zahl";
    if (p.beschnitten && (p.rechts <= p.links || p.unten <= p.oben))
        return "der Beschnitt ist leer";
    // The output crop must lie inside the w x h canvas, whereas the input crop is not checked
    // against the photo's size here.
    if (p.ausgabeBeschnitten && (p.ausRechts <= p.ausLinks || p.ausUnten <= p.ausOben || p.ausLinks < 0
                                 || p.ausOben < 0 || p.ausRechts > p.breite || p.ausUnten > p.hoehe))
        return "der Ausschnitt der Ausgabe liegt nicht in ihrer Leinwand";
    return {};
}

const char* Endung(Dateiformat format)
{
    // Any format other than Jpeg yields "tif".
    return format == Dateiformat::Jpeg ? "jpg" : "tif";
}

std::string GeschriebeneDatei(const std::string& praefix, Dateiformat format)
{
    const std::string eigene = std::string(".") + Endung(format);
    std::string ergebnis = praefix;
    const size_t trenner = praefix.find_last_of('/');
    const size_t name = trenner == std::string::npos ? 0 : trenner + 1;
    // Only a file name (the part after the last '/') of at least four characters can end in the
    // extension, and the test also keeps substr in range.
    if (praefix.size() >= name + eigene.size()) {
        std::string ende = praefix.substr(praefix.size() - eigene.size());
        std::transform(ende.begin(), ende.end(), ende.begin(), [](unsigned char z) { return std::tolower(z); });
        // Only the format's own extension is replaced: for Jpeg, "out/a.JPG" becomes "out/a.jpg",
        // but "a.tif" becomes "a.tif.jpg".
        if (ende == eigene)
            ergebnis.resize(praefix.size() - eigene.size());
    }
    return ergebnis + eigene;
}

} // namespace Remap
