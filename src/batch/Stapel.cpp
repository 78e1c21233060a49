#include "batch/Stapel.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "app/IniDaten.h"
#include "app/Profilzusatz.h"
#include "app/Wertebereiche.h"
#include "batch/Ausgabename.h"
#include "batch/Horizont.h"
#include "batch/Laufbericht.h"
#include "batch/Journal.h"
#include "batch/Stapellauf.h"
#include "geometry/Orientierung.h"
#include "geometry/Profilvorschlag.h"
#include "remap/Entzerren.h"
#include "remap/Remapper.h"
#include "imaging/Ablage.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"
#include "imaging/ExifTool.h"
#include "imaging/Kreissuche.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace {

// The finished file is made in a private directory beside the place it goes to (see Ablage), under a short name
// with the output's extension (it decides the type ExifTool expects), and moved into place only when complete.
QString arbeitsName(const QString& ausgabe)
{
    return QStringLiteral("bild") + DateiEndung(ausgabe);
}

// Refusals of the photo itself, before anything is started: too many pixels, pixels the remapper cannot
// take (CMYK, floating point), damaged image data (`daten`).
void pruefeEingabe(const QString& eingabe, int w, int h, bool eingebaut, bool daten)
{
    PruefePixelzahl(eingabe, w, h);
    PruefeBildart(eingabe, eingebaut);
    if (daten)
        PruefeBilddaten(eingabe);
}

// The last look before a result counts: of the size the remap made. Its image data were checked after the remap
// (decoded, or vouched for by the built-in remapper) and compared after ExifTool.
void pruefeErgebnis(const QString& eingabe, const QString& ziel, const QSize& erwartet)
{
    const BildGroesse echt = ReadImageSize(ziel);
    if (echt.fehler)
        throw VorlanFehler(QStringLiteral("Das Ergebnis für %1 ist nicht vollständig lesbar; es wird verworfen.").arg(eingabe));
    if (QSize(echt.breite, echt.hoehe) != erwartet)
        throw VorlanFehler(QStringLiteral("Das Ergebnis für %1 hat %2 × %3 statt %4 × %5 Pixel; es wird verworfen.")
                               .arg(eingabe)
                               .arg(echt.breite)
                               .arg(echt.hoehe)
                               .arg(erwartet.width())
                               .arg(erwartet.height()));
}

// Puts the finished file at its output name. A new name is never allowed to replace a file that appeared
// meanwhile; the original is replaced in one atomic step. The output gets the photo's permissions, so a
// private photo does not become readable for others.
void legeAb(Ablage& ablage, const QString& eingabe, const QString& ausgabe, bool ersetzt)
{
    const QFileDevice::Permissions rechte = QFile::permissions(eingabe);
    const QString grund = ablage.legeAb(rechte ? std::optional<QFileDevice::Permissions>(rechte) : std::nullopt);
    if (grund.isEmpty())
        return;
    if (ersetzt)
        throw VorlanFehler(QStringLiteral("Die Originaldatei %1 kann nicht ersetzt werden.").arg(ausgabe));
    throw VorlanFehler(QStringLiteral("Die Ausgabedatei %1 kann nicht angelegt werden (%2).").arg(ausgabe, grund));
}

} // namespace

void PruefeExifToolFuerErsetzen(const std::optional<QString>& exiftool, std::function<bool()> abgebrochen)
{
    try {
        PruefeExifToolAntwortet(exiftool, std::move(abgebrochen));
    } catch (const VorlanFehler& fehler) {
        throw VorlanFehler(QStringLiteral("Als Ausgabename ist „Originaldatei überschreiben“ eingestellt, aber es gibt "
                                          "kein funktionierendes ExifTool: %1 Die Originale verlören ihre Metadaten "
                                          "(GPS, Aufnahmedatum, Kamera, Ausrichtung); deshalb wird kein Foto entfischt "
                                          "und keines verändert. Bitte ExifTool installieren oder im Profil einstellen, "
                                          "oder einen anderen Ausgabenamen wählen.")
                               .arg(fehler.text()));
    }
}

void PruefeExifToolFuerErsetzen(const Laufplan& plan, const Profil& profil)
{
    QList<std::optional<QString>> geprueft;
    for (const Laufeintrag& e : plan.fotos) {
        if (!Laufplan::offen(e) || e.ausgabe != e.eingabe)
            continue;
        const std::optional<QString>& exiftool = e.profil ? e.profil->exiftool : profil.exiftool;
        if (geprueft.contains(exiftool))
            continue;
        PruefeExifToolFuerErsetzen(exiftool);
        geprueft.append(exiftool);
    }
}

int Prozent(int k, int n)
{
    if (n <= 0)
        return 0;
    const qint64 zaehler = 100LL * k;
    const qint64 ganz = zaehler / n;
    const qint64 rest = zaehler % n;
    if (2 * rest > n || (2 * rest == n && ganz % 2 != 0))
        return static_cast<int>(ganz + 1);
    return static_cast<int>(ganz);
}

Stapel::Stapel(Profil profil, Einstellungen einstellungen, const Arbeitsumgebung& umgebung, ProzessLaeufer& laeufer,
               StapelMelder& melder)
    : m_profil(std::move(profil)), m_einstellungen(std::move(einstellungen)), m_umgebung(umgebung), m_laeufer(laeufer),
      m_melder(melder), m_eigeneSitzung(m_profil.exiftool)
{
}

void Stapel::setzeExifSitzung(ExifSitzung& sitzung)
{
    m_sitzung = &sitzung;
    if (m_abbruch)
        sitzung.brichAb();
}

ExifSitzung& Stapel::exifSitzung()
{
    ExifSitzung* fremde = m_sitzung;
    return fremde && fremde->programm() == m_profil.exiftool ? *fremde : m_eigeneSitzung;
}

void Stapel::abbrechen()
{
    m_abbruch = true;
    m_laeufer.brichAb();
    m_eigeneSitzung.brichAb();
    if (ExifSitzung* fremde = m_sitzung)
        fremde->brichAb();
    {
        const std::lock_guard<std::mutex> halten(m_remapperSperre);
        if (m_remapper)
            m_remapper->brichAb();
    }
    const std::lock_guard<std::mutex> halten(m_nebenSperre);
    for (Stapel* neben : m_neben)
        neben->abbrechen();
}

// A further job of this Stapel's run: a Stapel of its own (its own ExifTool, its own photo notes) with the same
// tools, registered for the cancel while it lives.
class Stapel::Nebenauftrag : public Stapellauf::Auftrag {
public:
    explicit Nebenauftrag(Stapel& haupt)
        : m_haupt(haupt), m_stapel(haupt.m_profil, haupt.m_einstellungen, haupt.m_umgebung, haupt.m_laeufer, haupt.m_melder)
    {
        m_stapel.m_balkenJeSchritt = false;
        const std::lock_guard<std::mutex> halten(haupt.m_nebenSperre);
        haupt.m_neben.push_back(&m_stapel);
        if (haupt.m_abbruch)
            m_stapel.abbrechen(); // a cancel that came first counts here too
    }
    ~Nebenauftrag() override
    {
        const std::lock_guard<std::mutex> halten(m_haupt.m_nebenSperre);
        m_haupt.m_neben.erase(std::remove(m_haupt.m_neben.begin(), m_haupt.m_neben.end(), &m_stapel), m_haupt.m_neben.end());
    }
    Stapel& stapel() override { return m_stapel; }

private:
    Stapel& m_haupt;
    Stapel m_stapel;
};

bool Stapel::nonaVorhanden() const
{
    return RemapperVorhanden(m_profil.remapper);
}

void Stapel::schritt(int k, int n, const QString& name, int zwanzigstel)
{
    m_schritt = name;
    m_melder.schritt(k, n, name);
    if (!m_balkenJeSchritt)
        return;
    const int p = Prozent((k - 1) * 20 + zwanzigstel, n * 20);
    m_melder.fortschritt(p, p);
}

QString Stapel::schrittTitel(int k, int n, const QString& schritt) const
{
    return QStringLiteral("#%1/%2: %3").arg(k).arg(n).arg(schritt);
}

void Stapel::lauf(const QStringList& bildliste, Laufbericht* bericht)
{
    // A cancel that came before the start counts: the flag is only ever set here.
    if (!nonaVorhanden()) {
        m_melder.meldung(StapelTexte::NonaFehlt);
        m_abbruch = true;
    }

    m_melder.beginn();
    struct Ende {
        StapelMelder& melder;
        ~Ende() { melder.ende(); }
    } ende{m_melder};

    Laufbericht eigener;
    Laufbericht& b = bericht ? *bericht : eigener;
    b.fotos = bildliste;
    if (UeberschreibtOriginal(m_einstellungen)) {
        // Refused before the question: there is no answer that would make it right.
        try {
            if (!m_abbruch)
                PruefeExifToolFuerErsetzen(m_profil.exiftool, [this] { return m_abbruch.load(); });
        } catch (const VorlanFehler& fehler) {
            if (m_abbruch)
                return; // cancelled while ExifTool was asked
            b.fehler = fehler.text();
            throw;
        }
        if (!m_melder.frage(StapelTexte::UeberschreibenTitel, StapelTexte::UeberschreibenFrage))
            m_abbruch = true;
    }
    if (m_abbruch)
        return;
    Laufplan plan;
    try {
        plan = PlaneLauf(bildliste, m_einstellungen, m_profil.name, {Einstellungsabdruck(m_profil, m_einstellungen), false});
    } catch (const VorlanFehler& fehler) {
        b.fehler = fehler.text();
        throw;
    }
    b.fotos = plan.namen();

    // This object is the run's first job, further ones have Stapel objects of their own; the bar stands at the
    // share of photos done after each.
    const int auftraege = m_profil.projektion == Projektion::HorizontBegradigen ? 1 : m_auftraege;
    m_balkenJeSchritt = auftraege == 1;
    Stapellauf lauf(m_profil, auftraege, [this](int nummer) -> std::unique_ptr<Stapellauf::Auftrag> {
        if (nummer == 1)
            return std::make_unique<Stapellauf::FremderAuftrag>(*this);
        return std::make_unique<Nebenauftrag>(*this);
    });
    lauf.setzeFehlerBeendetLauf(true);
    lauf.setzeBeobachter([this](const Stapellauf::Rueckmeldung& r) {
        const int p = Prozent(r.erledigt, r.n);
        m_melder.fortschritt(p, p);
    });
    b = lauf.lauf(plan);
    // A photo left unfinished: the bar goes back to the photos done.
    if (lauf.fotoAngehalten()) {
        const int p = Prozent(static_cast<int>(b.ergebnisse.size()), static_cast<int>(plan.fotos.size()));
        m_melder.fortschritt(p, p);
    }
    if (!b.fehler.isEmpty())
        throw VorlanFehler(b.fehler);
}

void Stapel::melde(const QString& text)
{
    m_notiz.meldungen.append(text);
    m_melder.meldung(text);
}

void Stapel::fertig(const QString& eingabe, const QString& ausgabe, const QString& fehler)
{
    m_notiz.fehler = fehler;
    m_melder.fotoFertig(eingabe, ausgabe, fehler);
}

FotoAusgang Stapel::verarbeite(const QString& eingabe, const QString& ausgabe, int k, int n)
{
    m_notiz = Fotonotiz();
    m_arbeitspfade.clear();
    const bool horizont = m_profil.projektion == Projektion::HorizontBegradigen;
    schritt(k, n, QStringLiteral("Lese Bildgröße"), 0);
    QString fehlerText;
    try {
        // A pipe, a folder or a device under a photo's name is refused before anything opens it.
        PruefeDateiart(eingabe);
        const FotoAusgang ausgang = horizont ? horizontWeg(eingabe, ausgabe, k, n) : gewoehnlicherWeg(eingabe, ausgabe, k, n);
        if (ausgang == FotoAusgang::Fertig)
            fertig(eingabe, ausgabe, QString());
        return ausgang;
    } catch (const VorlanAblehnung& ablehnung) {
        // No output for this photo; the batch goes on with the next.
        const QString text = MitNutzerpfaden(ablehnung.text(), m_arbeitspfade);
        melde(text);
        fertig(eingabe, ausgabe, text);
        return FotoAusgang::Abgelehnt;
    } catch (...) {
        fehlerText = MitNutzerpfaden(FehlerText(std::current_exception()), m_arbeitspfade);
    }
    // Stopped by a cancel: what the stopped program left went with the work folder, and the photo counts as
    // not started.
    if (m_abbruch)
        return FotoAusgang::Angehalten;
    const QString text = QStringLiteral("Fehler bei Bild %1 im Schritt „%2“:\n%3").arg(eingabe, m_schritt, fehlerText);
    fertig(eingabe, ausgabe, text);
    throw VorlanFehler(text);
}

std::optional<QSize> Stapel::pruefeFoto(const QString& eingabe, const QString& ausgabe, int k, int n,
                                        const QString& defekt, bool vorab)
{
    const BildGroesse groesse = ReadImageSize(eingabe);
    if (groesse.fehler) {
        // The fixed text first, then the photo it is about (a batch may hold many).
        const QString text = defekt + QLatin1Char('\n') + eingabe;
        melde(text);
        fertig(eingabe, ausgabe, text);
        return std::nullopt;
    }
    schritt(k, n, QStringLiteral("Bild prüfen"), 0);
    pruefeEingabe(eingabe, groesse.breite, groesse.hoehe, m_profil.remapper.istEingebaut(), vorab);
    meldeSeiten(eingabe);
    return QSize(groesse.breite, groesse.hoehe);
}

bool Stapel::datenVorabPruefen(const QString& eingabe) const
{
    // The built-in remapper decodes a JPEG as carefully as the check of its data does and refuses damage as it
    // reads, so that check (a decoding of its own, about a tenth of a second for 24 megapixels) is left to the
    // remap; a remap that fails on such a photo then asks the check for its reason (entfischeUndLegeAb). nona
    // reads what it is given, and a TIFF is checked strip by strip beforehand.
    return !(m_profil.remapper.istEingebaut() && !LiesBildAufbau(eingabe).tiff);
}

FotoAusgang Stapel::gewoehnlicherWeg(const QString& eingabe, const QString& ausgabe, int k, int n)
{
    const std::optional<QSize> groesse =
        pruefeFoto(eingabe, ausgabe, k, n, StapelTexte::DefektGewoehnlich, datenVorabPruefen(eingabe));
    if (!groesse)
        return FotoAusgang::Abgelehnt;
    const int w = groesse->width();
    const int h = groesse->height();

    Ausrichtung ausrichtung([this, eingabe] { return LiesOrientierung(exifSitzung(), m_laeufer, eingabe); });
    RemapAuftrag auftrag;
    auftrag.orientierung = [&ausrichtung] { return ausrichtung.wert().value_or(Orientierung()); };
    return entfischeUndLegeAb(eingabe, ausgabe, w, h, k, n, 2, auftrag, ausrichtung);
}

FotoAusgang Stapel::entfischeUndLegeAb(const QString& eingabe, const QString& ausgabe, int w, int h, int k, int n,
                                       int zwanzigstel, RemapAuftrag auftrag, Ausrichtung& ausrichtung)
{
    m_melder.titel(schrittTitel(k, n, QStringLiteral("Entfische Bild")));
    schritt(k, n, QStringLiteral("Entfische Bild"), zwanzigstel);

    // Replacing a photo that is a link replaces the file it points to; the link stays.
    const bool ersetzt = ausgabe == eingabe;
    const QString ablage = ersetzt ? ErsetzteDatei(eingabe) : ausgabe;
    Ablage fertig(ablage, ersetzt ? Ablage::Modus::Ersetzen : Ablage::Modus::Neu, arbeitsName(ausgabe));
    const QString ziel = fertig.arbeitsDatei();
    // What goes wrong from here names the output as the user knows it, never the private folder it is made in.
    const QString ausgabeOrdner = QFileInfo(ausgabe).absolutePath() + QLatin1Char('/');
    m_arbeitspfade = {{ziel, ausgabe}, {fertig.ordner().pfad(), ausgabeOrdner}, {fertig.ordner().ort(), ausgabeOrdner}};

    // Nona reads image paths in the script relative to the script's folder, not to ours.
    auftrag.eingabe = QFileInfo(eingabe).absoluteFilePath();
    auftrag.breite = w;
    auftrag.hoehe = h;
    auftrag.quellFoto = eingabe;
    // A sensor "from the photo" is this photo's own crop factor.
    Profil profil = m_profil;
    if (profil.sensorangabe.quelle == Sensorquelle::AusFoto && !(profil.sensorangabe.cropfaktor > 0)) {
        const std::optional<Cropfaktor> crop = CropfaktorDesFotos(exifSitzung(), m_laeufer, eingabe);
        if (!crop)
            throw VorlanAblehnung(QStringLiteral("Die Exif-Daten von %1 nennen keinen Sensor (weder die Kamera noch die "
                                                 "Kleinbild-Brennweite); bitte im Profil eine Sensorangabe wählen.")
                                      .arg(QDir::toNativeSeparators(eingabe)));
        profil.sensorangabe.cropfaktor = crop->wert;
    }
    Korrekturwerte werte;
    werte.objektiv = profil.objektiv;
    werte.brennweite = profil.brennweite;
    werte.sensor = SensorText(profil);
    if (m_profil.objektiv == Objektivtyp::Zirkulaer) {
        auftrag.bildkreis = bildkreisFuer(eingabe, w, h, werte.kreisHerkunft);
        werte.kreisprojektion = m_profil.kreisprojektion;
        werte.kreisBildwinkel = m_profil.kreisBildwinkel;
        werte.kreis = auftrag.bildkreis;
    }
    m_melder.korrekturwerte(eingabe, werte);
    const std::unique_ptr<Remapper> remapper = RemapperFuer(m_profil.remapper, m_laeufer, m_umgebung);
    {
        const std::lock_guard<std::mutex> halten(m_remapperSperre);
        m_remapper = remapper.get();
        if (m_abbruch)
            remapper->brichAb();
    }
    const auto abmelden = qScopeGuard([this] {
        const std::lock_guard<std::mutex> halten(m_remapperSperre);
        m_remapper = nullptr;
    });
    // ExifTool loads while the photo is remapped.
    if (m_profil.exiftool)
        exifSitzung().starteVorab();
    QSize erwartet;
    try {
        erwartet = EntzerreInAblage(profil, m_einstellungen, *remapper, auftrag, fertig);
    } catch (const VorlanAblehnung&) {
        throw;
    } catch (...) {
        // A photo whose data were left to the remapper's careful decoding: damage is refused with the reason
        // and in the words of the check (the remap's own text names only what libjpeg saw).
        if (!m_abbruch && !datenVorabPruefen(eingabe))
            PruefeBilddaten(eingabe);
        throw;
    }

    m_melder.titel(schrittTitel(k, n, QStringLiteral("Kopiere Exif-Daten")));
    schritt(k, n, QStringLiteral("Kopiere Exif-Daten"), 16);
    // The copy and the orientation tag in one ExifTool command; a result without them is never silent.
    const QString ohneMetadaten = UebertrageMetadaten(exifSitzung(), m_laeufer, eingabe, ziel,
                                                      neueAusrichtung(w, h, ausrichtung), m_umgebung.tempVerzeichnis, ausgabe);
    if (!ohneMetadaten.isEmpty())
        melde(StapelTexte::MetadatenNichtUebernommen + ohneMetadaten);

    schritt(k, n, QStringLiteral("Ergebnis prüfen"), 18);
    pruefeErgebnis(eingabe, ziel, erwartet);
    schritt(k, n, QStringLiteral("Ausgabe ablegen"), 19);
    if (m_vorDemAblegen)
        m_vorDemAblegen(fertig.arbeitsDatei());
    legeAb(fertig, eingabe, ablage, ersetzt);
    return FotoAusgang::Fertig;
}

std::optional<Bildkreis> Stapel::bildkreisFuer(const QString& eingabe, int w, int h, QString& herkunft)
{
    if (const std::optional<Bildkreis> vorgegeben = m_profil.kreisFuer(w, h)) {
        // A circle given for every size may not fit this one: remapped, it would give a near copy of the photo.
        if (const QString grund = BildkreisFehlerFuer(*vorgegeben, w, h); !grund.isEmpty())
            throw VorlanAblehnung(QStringLiteral("Der vorgegebene Bildkreis passt nicht zu %1 (%2 × %3 Pixel): %4.")
                                      .arg(QDir::toNativeSeparators(eingabe))
                                      .arg(w)
                                      .arg(h)
                                      .arg(grund));
        herkunft = QStringLiteral("vorgegeben");
        return vorgegeben;
    }
    const std::optional<Bildkreis> gefunden = SucheBildkreisImFoto(eingabe);
    if (gefunden) {
        herkunft = QStringLiteral("gefunden");
        return gefunden;
    }
    melde(QStringLiteral("Auf %1 ist kein Bildkreis zu finden; das Objektiv wird nach Brennweite und "
                                    "Sensor des Profils angenommen, mittig.")
                         .arg(QDir::toNativeSeparators(eingabe)));
    return std::nullopt;
}

FotoAusgang Stapel::horizontWeg(const QString& eingabe, const QString& ausgabe, int k, int n)
{
    // A picker shows the photo: one with damaged data is refused before it is shown.
    const std::optional<double> anteil = m_melder.horizontAnteil();
    const std::optional<QSize> groesse =
        pruefeFoto(eingabe, ausgabe, k, n, StapelTexte::DefektHorizont, !anteil || datenVorabPruefen(eingabe));
    if (!groesse)
        return FotoAusgang::Abgelehnt;
    const int w = groesse->width();
    const int h = groesse->height();

    // The landscape rule and the straightening both go by the photo as it is shown.
    schritt(k, n, QStringLiteral("Ausrichtung lesen"), 0);
    Ausrichtung ausrichtung([this, eingabe] { return LiesOrientierung(exifSitzung(), m_laeufer, eingabe); });
    const Orientierung original = ausrichtung.wert().value_or(Orientierung());
    const QSize gezeigt = original.angezeigt(QSize(w, h));
    if (gezeigt.height() >= gezeigt.width()) {
        melde(StapelTexte::Querformat);
        fertig(eingabe, ausgabe, StapelTexte::Querformat);
        return FotoAusgang::Abgelehnt;
    }

    std::optional<int> scheitel;
    int bildHoehe = gezeigt.height();
    if (anteil) {
        // Given beforehand: the row of the photo as shown, as a picker of the whole photo would give it.
        scheitel = ScheitelAusAnteil(*anteil, bildHoehe);
    } else {
        schritt(k, n, QStringLiteral("Lade Datei"), 1);
        m_melder.titel(QStringLiteral("Lade Datei ") + DateiName(eingabe) + QStringLiteral("..."));
        m_melder.beschaeftigt();
        QImage bild = LoadHorizonPicture(eingabe, original);

        m_melder.titel(StapelTexte::Fenstertitel);

        schritt(k, n, QStringLiteral("Horizont wählen"), 2);
        scheitel = m_melder.horizontScheitel(bild, eingabe);
        bildHoehe = bild.height();
        bild = QImage(); // the remapper reads the photo itself and needs the memory
    }
    if (!scheitel)
        m_abbruch = true;
    if (m_abbruch)
        return FotoAusgang::Angehalten;

    RemapAuftrag auftrag;
    auftrag.orientierung = [original] { return original; };
    auftrag.scheitelAnteil = ScheitelAnteil(*scheitel, bildHoehe);
    return entfischeUndLegeAb(eingabe, ausgabe, w, h, k, n, 3, auftrag, ausrichtung);
}

void Stapel::meldeSeiten(const QString& eingabe)
{
    const BildAufbau aufbau = LiesBildAufbau(eingabe);
    if (aufbau.tiff && aufbau.seiten > 1)
        melde(QStringLiteral("Hinweis: %1 hat %2 Seiten; entfischt wird nur die erste Seite.")
                             .arg(DateiName(eingabe))
                             .arg(aufbau.seiten));
}

std::optional<Orientierung> Stapel::neueAusrichtung(int w, int h, Ausrichtung& ausrichtung)
{
    // The copy carries the original's tag over; where the job turned the pixels, the tag must take
    // that turn back out, or viewers would show the output sideways, upside down or mirrored.
    if (!ausrichtung.gelesen() && RemapDrehung(m_profil.projektion, w, h, Orientierung()) == Orientierung())
        return std::nullopt; // not turned: the copied tag is right as it is
    if (!m_profil.exiftool)
        return std::nullopt; // nothing is copied and nothing can be written
    const std::optional<Orientierung> original = ausrichtung.wert();
    if (!original)
        return std::nullopt; // no ExifTool
    const Orientierung neu = AusgabeOrientierung(*original, RemapDrehung(m_profil.projektion, w, h, *original));
    if (neu == *original)
        return std::nullopt;
    return neu;
}
