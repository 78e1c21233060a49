#include "ui/Vorschauarbeit.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "geometry/RemapSkript.h"
#include "geometry/Remapper.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"
#include "imaging/ExifTool.h"
#include "imaging/Kreissuche.h"
#include "geometry/Profilvorschlag.h"
#include "remap/RemapParameter.h"
#include "ui/Vorschaubilder.h"

#include <QFile>
#include <QImageReader>

#include <exception>
#include <new>

namespace {

const QString Vorschaudatei = QStringLiteral("Preview.jpg");
const QString Ergebnisdatei = QStringLiteral("Preview_vorlan.jpg");

// What the batch would refuse is not previewed either, and the preview says why: the decoders of the preview
// fill what a damaged photo lacks with grey (a header that claims more rows than the data hold) and read
// what the remapper does not.
void pruefeWieDerStapel(const QString& foto, bool eingebaut)
{
    PruefeBildart(foto, eingebaut);
    PruefeBilddaten(foto);
}

int orientierungVon(const Vorschauauftrag& a, Vorschauergebnis& e)
{
    // Read once per photo, from its own headers (no ExifTool start), by ExifTool where they cannot be read.
    const QString schluessel = OrientierungsSchluessel(a.foto, a.werte.profil);
    if (schluessel != e.orientierungFuer) {
        e.orientierung = LeseOrientierung(a.werte.profil.exiftoolPfad, *a.laeufer, a.foto);
        e.orientierungFuer = schluessel;
    }
    return e.orientierung;
}

// nona: a reduced work copy once per photo, remapped through files.
void mitNona(const Vorschauauftrag& a, Vorschauergebnis& e)
{
    const QString p = a.umgebung.arbeitsDatei(Vorschaudatei);
    const QString d = a.umgebung.arbeitsDatei(Ergebnisdatei);
    if (e.quelle.foto != a.foto || !QFile::exists(p)) {
        // A new work copy means a new photo (or a new list): its orientation is read afresh.
        e.orientierungFuer.clear();
        e.quelle = Vorschauquelle();
        if (IstJpegEndung(a.foto)) {
            const BildGroesse groesse = ReadImageSize(a.foto);
            if (groesse.fehler) {
                e.defekt = true;
                return;
            }
            PruefePixelzahl(a.foto, groesse.breite, groesse.hoehe); // a header claiming a giant is not decoded
            pruefeWieDerStapel(a.foto, false);
            SpeichereJpeg(Vorschaubilder::JpegArbeitskopie(a.foto, groesse.breite, groesse.hoehe), p, 75);
        } else {
            pruefeWieDerStapel(a.foto, false);
            SpeichereJpeg(Vorschaubilder::TiffArbeitskopie(LadeTiff(a.foto)), p, 75);
        }
        e.quelle.foto = a.foto;
    }
    const BildGroesse groesse = ReadImageSize(p);
    e.eingabe = QSize(groesse.breite, groesse.hoehe);
    // A failed run must not leave the result of earlier settings to be shown as current.
    if (QFile::exists(d) && !QFile::remove(d))
        throw VorlanFehler(QStringLiteral("Die alte Vorschau %1 kann nicht gelöscht werden.").arg(d));
    RemapAuftrag auftrag;
    auftrag.eingabe = p;
    auftrag.ausgabe = d;
    auftrag.breite = groesse.breite;
    auftrag.hoehe = groesse.hoehe;
    auftrag.quellFoto = a.foto;
    if (e.bildkreis && e.fotoGroesse.width() > 0)
        auftrag.bildkreis = e.bildkreis->skaliert(static_cast<double>(groesse.breite) / e.fotoGroesse.width());
    auftrag.orientierung = [&] { return orientierungVon(a, e); };
    auftrag.scheitelAnteil = a.scheitelAnteil;
    RemapImage(a.werte.profil, a.werte.einstellungen, a.umgebung, *a.laeufer, auftrag);
    orientierungVon(a, e);
    e.bild = LadeBild(d);
}

// Built in: the photo decoded once at the preview's scale (false: its header is damaged, nothing decoded).
bool dekodiereEinmal(const Vorschauauftrag& a, Vorschauergebnis& e)
{
    const BildGroesse groesse = ReadImageSize(a.foto);
    if (groesse.fehler) {
        e.defekt = true;
        return false;
    }
    PruefePixelzahl(a.foto, groesse.breite, groesse.hoehe);
    if (e.quelle.foto != a.foto || !e.quelle.bild) {
        pruefeWieDerStapel(a.foto, true);
        e.orientierungFuer.clear();
        e.quelle.bild = std::make_shared<const Remap::Vorschauquelle>(QFile::encodeName(a.foto).toStdString(),
                                                                      Vorschaubilder::Kante);
        e.quelle.foto = a.foto;
    }
    return true;
}

// Built in: the script is the batch's, for the whole photo, rendered from the reduced decode.
void eingebaut(const Vorschauauftrag& a, Vorschauergebnis& e)
{
    const BildGroesse groesse = ReadImageSize(a.foto);
    RemapAuftrag auftrag;
    auftrag.eingabe = a.foto;
    auftrag.breite = groesse.breite;
    auftrag.hoehe = groesse.hoehe;
    auftrag.quellFoto = a.foto;
    auftrag.orientierung = [&] { return orientierungVon(a, e); };
    auftrag.scheitelAnteil = a.scheitelAnteil;
    auftrag.bildkreis = e.bildkreis;
    const Remap::RemapParameter parameter = RemapJob(a.werte.profil, a.werte.einstellungen, auftrag);
    orientierungVon(a, e);
    const Remap::VorschauBild bild = e.quelle.bild->rendere(parameter, Vorschaubilder::Kante, Vorschaubilder::Kante);
    // Where the photo is not seen the remap leaves black, as nona's JPEG does.
    e.bild = QImage(bild.rgba.data(), bild.breite, bild.hoehe, bild.breite * 4, QImage::Format_RGBA8888)
                 .convertToFormat(QImage::Format_RGB32);
    e.eingabe = QSize(groesse.breite, groesse.hoehe);
}

// A circular fisheye's circle for this preview: the job's, the one placed for the photo's size, the one found
// on the photo before, else a search now. `dekodiert`: the preview's own reduced decode of the photo, searched
// directly (a few milliseconds); without it the search decodes the photo shrunk itself (about 0.1 s for 24
// megapixels, nearly all of it the JPEG's entropy decoding).
void bildkreisFuer(const Vorschauauftrag& a, Vorschauergebnis& e, const Remap::Vorschauquelle* dekodiert)
{
    const BildGroesse groesse = ReadImageSize(a.foto);
    if (groesse.fehler)
        return; // the remap itself says what is wrong with the photo
    e.fotoGroesse = QSize(groesse.breite, groesse.hoehe);
    if (a.werte.profil.objektiv != Objektivtyp::Zirkulaer)
        return;
    if (a.bildkreis && a.fotoGroesse == e.fotoGroesse) {
        e.bildkreis = a.bildkreis;
        e.kreisHerkunft = a.werte.profil.kreisFuer(groesse.breite, groesse.hoehe) ? Kreisherkunft::Vorgegeben
                                                                                   : Kreisherkunft::Gefunden;
        return;
    }
    if (const std::optional<Bildkreis> gesetzt = a.werte.profil.kreisFuer(groesse.breite, groesse.hoehe)) {
        e.bildkreis = gesetzt;
        e.kreisHerkunft = Kreisherkunft::Vorgegeben;
        return;
    }
    std::optional<Bildkreis> gefunden = a.gefundenerKreis;
    if (a.kreisGesuchtFuer != a.foto) {
        PruefePixelzahl(a.foto, groesse.breite, groesse.hoehe); // a header claiming a giant is not decoded
        if (dekodiert) {
            gefunden = SucheBildkreis(dekodiert->bild());
            if (gefunden)
                gefunden = gefunden->skaliert(dekodiert->nenner());
        } else {
            gefunden = SucheBildkreisImFoto(a.foto);
        }
        e.kreisGesuchtFuer = a.foto;
        e.gefundenerKreis = gefunden;
    }
    if (gefunden) {
        e.bildkreis = gefunden;
        e.kreisHerkunft = Kreisherkunft::Gefunden;
    }
}

// A sensor "aus dem Foto": the crop factor the photo's Exif gives, asked once per photo.
Vorschauauftrag mitSensorAusFoto(const Vorschauauftrag& a, Vorschauergebnis& e)
{
    Vorschauauftrag b = a;
    Sensorangabe& s = b.werte.profil.sensorangabe;
    if (s.quelle != Sensorquelle::AusFoto || s.cropfaktor > 0)
        return b;
    if (a.cropfaktorFuer != a.foto) {
        const std::optional<Cropfaktor> crop = CropfaktorDesFotos(a.werte.profil.exiftoolPfad, *a.laeufer, a.foto);
        e.cropfaktorFuer = a.foto;
        e.cropfaktor = crop ? crop->wert : 0;
    }
    if (!(e.cropfaktor > 0))
        throw VorlanFehler(QStringLiteral("Die Exif-Angaben von %1 nennen keine Sensorgröße. Bitte die Sensorgröße "
                                          "unter „Sensorangabe“ anders angeben.")
                               .arg(DateiName(a.foto)));
    s.cropfaktor = e.cropfaktor;
    return b;
}

} // namespace

QString OrientierungsSchluessel(const QString& foto, const Profil& profil)
{
    return foto + QLatin1Char('\n') + profil.exiftoolPfad;
}

Vorschauergebnis ErstelleVorschau(const Vorschauauftrag& auftrag)
{
    Vorschauergebnis e;
    e.orientierung = auftrag.orientierung;
    e.orientierungFuer = auftrag.orientierungFuer;
    e.quelle = auftrag.quelle;
    e.cropfaktorFuer = auftrag.cropfaktorFuer;
    e.cropfaktor = auftrag.cropfaktor;
    try {
        // A pipe under a photo's name would hold the preview for ever.
        PruefeDateiart(auftrag.foto);
        const Vorschauauftrag a = mitSensorAusFoto(auftrag, e);
        if (a.werte.profil.nonaPfad == EingebauterRemapperPfad) {
            // The circle is searched on the decode the preview needs anyway.
            if (dekodiereEinmal(a, e)) {
                bildkreisFuer(a, e, e.quelle.bild.get());
                eingebaut(a, e);
            }
        } else {
            bildkreisFuer(a, e, nullptr);
            mitNona(a, e);
        }
    } catch (...) {
        e.fehler = FehlerText(std::current_exception());
    }
    if (!e.fehler.isEmpty())
        e.bild = QImage();
    return e;
}

QImage UnkorrigiertesBild(const Vorschauauftrag& auftrag)
{
    const QString kopie = auftrag.umgebung.arbeitsDatei(Vorschaudatei);
    if (auftrag.quelle.foto == auftrag.foto && !auftrag.quelle.bild && QFile::exists(kopie))
        return LadeBild(kopie);
    if (!KeineGewoehnlicheDatei(auftrag.foto).isEmpty())
        return {};
    QImageReader leser(auftrag.foto);
    leser.setAutoTransform(false);
    const QSize groesse = leser.size();
    if (groesse.isValid())
        leser.setScaledSize(groesse.scaled(Vorschaubilder::Kante, Vorschaubilder::Kante, Qt::KeepAspectRatio));
    return leser.read();
}
