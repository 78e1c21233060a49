#pragma once
// The settings file held in memory: an ordered list of text lines addressed by index.
// A 22-line header is followed by one 21-line profile block per profile.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Ini {
// Header lines.
constexpr int AnzahlProfile = 1;
constexpr int AktivesProfil = 3;
constexpr int Startdialog = 5;
constexpr int BerechneVorschau = 7;
constexpr int Ausgabename = 9;
constexpr int InterpolationKey = 10;
constexpr int Interpolation = 11;
constexpr int TifKompression = 13;
constexpr int JpgQualitaet = 15;
constexpr int Groessenoptimierung = 17;
constexpr int FensterLinks = 19;
constexpr int FensterOben = 20;
constexpr int KopfZeilen = 22;
constexpr int BlockZeilen = 21;

// Offsets inside a profile block.
namespace Profil {
constexpr int Name = 1;
constexpr int PfadZuNona = 3;
constexpr int PfadZuExiftool = 5;
constexpr int Objektiv = 7;
constexpr int Brennweite = 9;
constexpr int Projektion = 11;
constexpr int Groessenmodus = 13;
constexpr int Stauchung = 15;
constexpr int Sensor = 17;
constexpr int Seitenverhaeltnis = 19;
} // namespace Profil

inline const QString Keiner = QStringLiteral("<keiner>");
// The Nona path that chooses the remapper built into the program; the default of a first start and of new
// profiles.
inline const QString Eingebaut = QStringLiteral("<eingebaut>");
inline const QString Ein = QStringLiteral("x");

// Naming modes, items 0 to 2 of the naming drop-down.
inline const QStringList Ausgabenamen = {QStringLiteral("Profilname anhängen"), QStringLiteral("Nummer anhängen"),
                                         QStringLiteral("Originaldatei überschreiben")};
inline const QStringList Objektive = {QStringLiteral("Vollbild-Fischauge"),        QStringLiteral("zirkuläres Fischauge"),
                                      QStringLiteral("orthografisches Fischauge"), QStringLiteral("stereografisches Fischauge"),
                                      QStringLiteral("equisolides Fischauge"),     QStringLiteral("Thoby-Fischauge")};
inline const QStringList Projektionen = {QStringLiteral("Panini"), QStringLiteral("Horizont begradigen"),
                                         QStringLiteral("rectilinear")};
inline const QStringList Groessenmodi = {QStringLiteral("wie Eingangsgröße"), QStringLiteral("maximal"),
                                         QStringLiteral("benutzerdefiniert")};
inline const QStringList Sensoren = {QStringLiteral("(micro-) FourThirds"), QStringLiteral("APS-C Canon"),
                                     QStringLiteral("APS-C Nikon, Pentax, Fuji u.a."),
                                     QStringLiteral("Vollformat (36x24 mm)")};
// The TIFF compressions of the expert dialog, as stored (line 13).
inline const QStringList TifKompressionen = {QStringLiteral("NONE"), QStringLiteral("LZW"), QStringLiteral("DEFLATE")};

// What a settings file may hold when it is read. A real file has a few hundred bytes per profile and no line
// longer than a path; the bounds keep a damaged or foreign file from stalling the start.
constexpr qint64 GroessteDatei = 1024 * 1024; // bytes
constexpr int LaengsteZeile = 4096;            // bytes; a path of PATH_MAX fits

// A line's text for a message: at most a few dozen characters, a longer text cut and ended with "…".
QString zitat(const QString& text);

// The 43 lines of a first start (one profile "Profil 1").
QStringList standardInhalt(const QString& nonaPfad = Keiner, const QString& exiftoolPfad = Keiner);

// Longer than any lens the program models: the longest focal length a profile holds (mm), in the window, in
// vorlan-batch's --brennweite and when settings are read.
constexpr double GroessteBrennweite = 1000;

// Whole-string integer conversion; throws VorlanFehler("\"text\" is an invalid integer").
int zuGanzzahl(const QString& text);
// Decimal number in comma or point form, whatever the locale; throws ("\"text\" is an invalid float").
double zuDezimal(const QString& text);
bool istDezimal(const QString& text);
// Settings form of a decimal: comma separator, up to 15 significant digits, no trailing zeros ("7,5", "8,655", "1").
QString alsDezimal(double wert);
// The same number with a point as separator (the form of the remap script).
QString alsZahl(double wert);
} // namespace Ini

class IniDaten {
public:
    IniDaten() = default;
    explicit IniDaten(QStringList zeilen) : m_zeilen(std::move(zeilen)) {}

    int anzahl() const { return static_cast<int>(m_zeilen.size()); }
    QString zeile(int index) const;                       // throws for an index outside the list
    void setzeZeile(int index, const QString& text);      // the index must exist
    void einfuegen(int index, const QString& text);       // 0 .. anzahl()
    void anhaengen(const QString& text) { m_zeilen.append(text); }
    void loeschen(int index);
    void leeren() { m_zeilen.clear(); }
    const QStringList& zeilen() const { return m_zeilen; }

    // Line ends CR LF, lone CR and lone LF; a break after the last line adds no empty line.
    static QStringList zerlegeZeilen(const QByteArray& inhalt);
    // The same for the bytes of a settings file, checked: a line longer than Ini::LaengsteZeile or not UTF-8
    // is held as an unreadable line that no check accepts and the repair never keeps. Returns why the bytes are no settings text (German, naming the first such
    // line), empty when they are.
    static QString zerlegeGeprueft(const QByteArray& inhalt, QStringList& zeilen);
    QByteArray alsBytes() const; // every line followed by CR LF, UTF-8, no byte-order mark

    // Throws when the file cannot be read at all (no regular file, no permission). Returns why its content
    // is no settings text (larger than Ini::GroessteDatei: then no line is held; see zerlegeGeprueft),
    // empty when it is.
    QString ladeAusDatei(const QString& pfad);
    void speichereInDatei(const QString& pfad) const; // beside-and-rename; throws when it fails

    // Active profile: index from line 3, block base B = 21 * a + 22, computed afresh at each access.
    int aktivesProfil() const;
    int profilBasis() const;
    QString profilWert(int offset) const { return zeile(profilBasis() + offset); }
    void setzeProfilWert(int offset, const QString& text) { setzeZeile(profilBasis() + offset, text); }
    bool flagGesetzt(int index) const { return index < anzahl() && m_zeilen.at(index) == Ini::Ein; }

private:
    QStringList m_zeilen;
};

bool operator==(const IniDaten& a, const IniDaten& b);

// Completes the two older layouts by insertion. Returns the item of the naming drop-down to select (0..2).
int migriereLayout(IniDaten& daten);

// Why the content cannot be used as it stands (empty text: usable), in German, naming the line of the file
// and its key, quoting at most a few dozen characters. Every line must fit the layout line by line: each key
// line where it belongs, the separators empty, as many lines as line 1 names profiles (more may follow);
// and every value of the header and of every profile must be one the program can work with (numbers in
// their ranges, the header's texts of their lists; a profile's lens, projection and size texts are left to
// the window, which keeps an unknown one until the user chooses, and to the remap, which refuses it by name). `eingefuegt`: lines migriereLayout added, so that the line numbers
// are the file's.
QString pruefeIniDaten(const IniDaten& daten, int eingefuegt = 0);

// What can be kept of an unusable file, never moving a value to another key: a header value where its key
// line and the next one are in place, and every profile block whose key lines are all in place. A block
// that only lacks lines at its end (the file's end, or the next block's "[ProfilName]" follows) is completed
// with the default lines, since each line it has is certainly the one its place says. A value the check
// refuses takes its default (a slider's number outside its range: the nearest end, as the window's sliders
// do). The defaults where nothing can be kept. The result always passes pruefeIniDaten.
// `verworfen` (if given) receives the profiles left out, as "Profil 2 „Name“".
IniDaten rettbarerInhalt(const IniDaten& kaputt, QStringList* verworfen = nullptr);
