#include "preview/Vorschauarbeit.h"

#include "app/Fehler.h"
#include "app/Pfade.h"
#include "remap/Entzerren.h"
#include "remap/Remapper.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"
#include "imaging/ExifTool.h"
#include "imaging/Kreissuche.h"
#include "imaging/Quellbild.h"
#include "geometry/Profilvorschlag.h"
#include "remap/RemapParameter.h"
#include "preview/Vorschaubilder.h"

#include <QFile>

#include <cmath>
#include <exception>
#include <functional>
#include <future>
#include <system_error>
#include <limits>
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

Orientierung orientierungVon(const Vorschauauftrag& a, Vorschauergebnis& e)
{
    // Read once per photo, from its own headers (no ExifTool start), by ExifTool where they cannot be read.
    const QString schluessel = OrientierungsSchluessel(a.foto, a.werte.profil);
    if (schluessel != e.orientierungFuer) {
        // Without ExifTool and readable headers the photo is shown as stored.
        e.orientierung = LiesOrientierung(a.werte.profil.exiftool, *a.laeufer, a.foto).value_or(Orientierung());
        e.orientierungFuer = schluessel;
    }
    return e.orientierung;
}

// The batch's job for the whole photo as the preview knows it (its orientation read once, through `e`).
RemapAuftrag ganzesFoto(const Vorschauauftrag& a, Vorschauergebnis& e, const BildGroesse& groesse)
{
    RemapAuftrag auftrag;
    auftrag.eingabe = a.foto;
    auftrag.breite = groesse.breite;
    auftrag.hoehe = groesse.hoehe;
    auftrag.quellFoto = a.foto;
    auftrag.orientierung = [&a, &e] { return orientierungVon(a, e); };
    auftrag.scheitelAnteil = a.scheitelAnteil;
    auftrag.bildkreis = e.bildkreis;
    return auftrag;
}

// A remapper that reads only files (nona): a reduced work copy once per photo, remapped through files.
void mitDateien(const Vorschauauftrag& a, Vorschauergebnis& e, Remapper& remapper)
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
            SchreibeJpeg(Vorschaubilder::JpegArbeitskopie(a.foto, groesse.breite, groesse.hoehe), p, 75);
        } else {
            pruefeWieDerStapel(a.foto, false);
            SchreibeJpeg(Vorschaubilder::TiffArbeitskopie(LiesTiff(a.foto)), p, 75);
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
    RemapImage(a.werte.profil, a.werte.einstellungen, remapper, auftrag);
    e.bild = LiesBild(d);
    // The output the batch writes from the whole photo, and how it is shown: for the 100 % view.
    const BildGroesse foto = ReadImageSize(a.foto);
    const Remap::RemapParameter parameter = RemapJob(a.werte.profil, a.werte.einstellungen, ganzesFoto(a, e, foto));
    e.ausgabe = QSize(Remap::GeschriebeneBreite(parameter), Remap::GeschriebeneHoehe(parameter));
    const Orientierung original = orientierungVon(a, e);
    e.anzeige = AusgabeOrientierung(original, RemapDrehung(a.werte.profil.projektion, foto.breite, foto.hoehe, original));
}

// The long side a photo is decoded to for a view of `box`: that of the output as it is fitted into the view,
// never under the smallest window's 640. A photo pixel then falls on about one pixel shown (a source at that
// side holds as many pixels as the picture shows of the output's long side, whatever the canvas adds or cuts);
// the view's own long side would decode and sample up to four times the pixels for no visible gain.
int noetigeSeite(QSize ausgabe, QSize box)
{
    const QRect gezeigt = Vorschaubilder::Einpassung(ausgabe.width(), ausgabe.height(), box);
    return std::max({Vorschaubilder::Kante, gezeigt.width(), gezeigt.height()});
}

// The rendered pixels as they are, without a copy: the window converts them once, where it places them in the
// view. Where the photo is not seen the remap leaves black, as nona's JPEG does (alpha is not shown).
QImage alsBild(Remap::VorschauBild bild)
{
    auto* pixel = new std::vector<uint8_t>(std::move(bild.rgba));
    return QImage(pixel->data(), bild.breite, bild.hoehe, bild.breite * 4, QImage::Format_RGBX8888,
                  [](void* daten) { delete static_cast<std::vector<uint8_t>*>(daten); }, pixel);
}

// The 100 % view: the region as shown, taken back to the stored output, widened to the grid's corner and
// rendered from the photo decoded whole; handed back turned as shown, with the region it really covers.
void ausschnittRendern(const Vorschauauftrag& a, Vorschauergebnis& e, const Remap::RemapParameter& parameter,
                       const Remapper& remapper)
{
    if (!e.quelle.voll)
        e.quelle.voll = std::make_shared<const Remap::Vorschauquelle>(QFile::encodeName(a.foto).toStdString(),
                                                                      std::numeric_limits<int>::max());
    const QSize gezeigt = e.anzeige.angezeigt(e.ausgabe);
    QRect r = a.ausschnitt->intersected(QRect(QPoint(0, 0), gezeigt));
    if (r.isEmpty())
        r = QRect(QPoint(0, 0), gezeigt).intersected(QRect(QPoint(0, 0), a.ausschnitt->size()));
    const Orientierung zurueck = e.anzeige.invers();
    const QRectF gespeichert = QRectF(zurueck.punkt(QPointF(r.topLeft()), gezeigt),
                                      zurueck.punkt(QPointF(r.x() + r.width(), r.y() + r.height()), gezeigt))
                                   .normalized();
    // A corner on a multiple of 8 puts the grid's nodes where the batch's lie.
    const int links = static_cast<int>(std::lround(gespeichert.left())) / 8 * 8;
    const int oben = static_cast<int>(std::lround(gespeichert.top())) / 8 * 8;
    const int rechts = static_cast<int>(std::lround(gespeichert.right()));
    const int unten = static_cast<int>(std::lround(gespeichert.bottom()));
    Remap::VorschauBild bild =
        remapper.rendere(parameter, *e.quelle.voll, {0, 0, QRect(links, oben, rechts - links, unten - oben)});
    const int breite = bild.breite, hoehe = bild.hoehe;
    e.bild = e.anzeige.anwenden(alsBild(std::move(bild)));
    e.ausschnitt = QRectF(e.anzeige.punkt(QPointF(links, oben), e.ausgabe),
                          e.anzeige.punkt(QPointF(links + breite, oben + hoehe), e.ausgabe))
                       .normalized()
                       .toRect();
}

// The photo decoded for the preview. A photo the preview cannot decode is refused at once, with the reason of
// the batch's check of its data where that has one.
void dekodiere(const QString& foto, int seite, Vorschauquelle& quelle)
{
    try {
        quelle.bild = std::make_shared<const Remap::Vorschauquelle>(QFile::encodeName(foto).toStdString(), seite);
    } catch (...) {
        PruefeBilddaten(foto); // the check's reason comes first
        throw;
    }
    quelle.foto = foto;
}

// The batch's check of the photo's data, begun once its first picture is rendered: it reads more carefully than
// the preview's decoding and takes longer, so the first picture does not wait for it, and the next one, decoded
// finer beside it, does (`quelle.pruefung`).
void startePruefung(Vorschauquelle& quelle)
{
    const QString foto = quelle.foto;
    try {
        quelle.pruefung = std::async(std::launch::async, [foto] { PruefeBilddaten(foto); }).share();
    } catch (const std::system_error&) {
        PruefeBilddaten(foto); // no thread to be had: at once
    }
}

// A picture after the photo's first one shows it only once its data have passed the check; a damaged photo is
// refused here, with the check's reason, in every later preview of it.
void wartePruefungAb(const Vorschauquelle& quelle)
{
    if (quelle.pruefung.valid())
        quelle.pruefung.get();
}

// A remapper that renders in memory: the photo decoded once at the preview's scale; the job is the batch's, for
// the whole photo. `frisch`: the quick decoding was made in this call already (for the circle search).
void imSpeicher(const Vorschauauftrag& a, Vorschauergebnis& e, bool frisch, const Remapper& remapper)
{
    const BildGroesse groesse = ReadImageSize(a.foto);
    if (groesse.fehler) {
        e.defekt = true;
        return;
    }
    PruefePixelzahl(a.foto, groesse.breite, groesse.hoehe);
    const bool neu = e.quelle.foto != a.foto || !e.quelle.bild;
    if (neu) {
        PruefeBildart(a.foto, true);
        e.orientierungFuer.clear();
        e.quelle = Vorschauquelle();
    }
    const Remap::RemapParameter parameter = RemapJob(a.werte.profil, a.werte.einstellungen, ganzesFoto(a, e, groesse));
    const Orientierung original = orientierungVon(a, e);
    e.eingabe = QSize(groesse.breite, groesse.hoehe);
    e.ausgabe = QSize(Remap::GeschriebeneBreite(parameter), Remap::GeschriebeneHoehe(parameter));
    e.anzeige = AusgabeOrientierung(original, RemapDrehung(a.werte.profil.projektion, groesse.breite, groesse.hoehe, original));
    if (a.ausschnitt) {
        // shown as the batch's output: checked first
        if (neu) {
            dekodiere(a.foto, Vorschaubilder::Kante, e.quelle);
            PruefeBilddaten(a.foto);
        } else if (frisch) {
            PruefeBilddaten(a.foto);
        } else {
            wartePruefungAb(e.quelle);
        }
        ausschnittRendern(a, e, parameter, remapper);
        return;
    }
    // The view as the stored output lies: a quarter turn for showing trades its sides.
    const QSize box = e.anzeige.quer() ? a.ansicht.transposed() : a.ansicht;
    const int seite = noetigeSeite(e.ausgabe, box);
    const int noetig = NennerFuer(groesse.breite, groesse.hoehe, seite);
    if (neu || frisch) {
        // The first picture of a photo at once from the quick coarse decoding; the next one follows when the
        // check is done, decoded finer if the view is large enough to show the difference.
        if (neu)
            dekodiere(a.foto, Vorschaubilder::Kante, e.quelle);
        e.verfeinern = true;
    } else {
        // decoded finer while the check still runs beside
        if (e.quelle.bild->nenner() > noetig)
            e.quelle.bild = std::make_shared<const Remap::Vorschauquelle>(QFile::encodeName(a.foto).toStdString(), seite);
        wartePruefungAb(e.quelle);
    }
    Remap::RemapParameter p = parameter;
    // Bilinear while a slider is dragged, and for a coarse first picture that a finer one replaces at once.
    if (a.schnell || e.verfeinern)
        p.interpolator = 5;
    e.schnell = a.schnell;
    e.bild = alsBild(remapper.rendere(p, *e.quelle.bild, {std::max(1, box.width()), std::max(1, box.height()), {}}));
    if (neu || frisch)
        startePruefung(e.quelle);
}

// A circular fisheye's circle for this preview: the job's, the one placed for the photo's size, the one found
// on the photo before, else a search now. `dekodiert` gives the preview's own quick decoding of the photo,
// searched directly (a few milliseconds); without it the search decodes the photo shrunk itself (about 0.1 s
// for 24 megapixels, nearly all of it the JPEG's entropy decoding).
void bildkreisFuer(const Vorschauauftrag& a, Vorschauergebnis& e,
                   const std::function<const Remap::Vorschauquelle*()>& dekodiert)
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
            const Remap::Vorschauquelle* quelle = dekodiert();
            gefunden = SucheBildkreis(quelle->bild());
            if (gefunden)
                gefunden = gefunden->skaliert(quelle->nenner());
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
        const std::optional<Cropfaktor> crop = CropfaktorDesFotos(a.werte.profil.exiftool, *a.laeufer, a.foto);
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
    return foto + QLatin1Char('\n') + alsExifToolText(profil.exiftool);
}

Vorschauergebnis ErstelleVorschau(const Vorschauauftrag& auftrag)
{
    Vorschauergebnis e;
    static_cast<Fotokenntnis&>(e) = auftrag;
    try {
        // A pipe under a photo's name would hold the preview for ever.
        PruefeDateiart(auftrag.foto);
        const Vorschauauftrag a = mitSensorAusFoto(auftrag, e);
        // The profile's remapper; one that cannot be had is named where it would have run.
        std::unique_ptr<Remapper> gewaehlt;
        std::exception_ptr keiner;
        try {
            gewaehlt = RemapperFuerFoto(a.werte.profil.remapper, *a.laeufer, a.umgebung, a.foto);
        } catch (...) {
            keiner = std::current_exception();
        }
        // The 100 % view is the built-in remapper's with nona too: the same geometry, pixel for pixel.
        EingebauterRemapper eingebauter;
        const Remapper* speicher = gewaehlt && gewaehlt->rendertImSpeicher() ? gewaehlt.get()
                                   : a.ausschnitt                              ? &eingebauter
                                                                               : nullptr;
        if (speicher) {
            // The circle is searched on the quick decoding the preview makes anyway (the header was read
            // whole by the search's caller, and the giant's check came before).
            bool frisch = false;
            const auto dekodiert = [&]() -> const Remap::Vorschauquelle* {
                if (e.quelle.foto != a.foto || !e.quelle.bild) {
                    PruefeBildart(a.foto, true);
                    e.orientierungFuer.clear();
                    e.quelle = Vorschauquelle();
                    dekodiere(a.foto, Vorschaubilder::Kante, e.quelle);
                    frisch = true;
                }
                return e.quelle.bild.get();
            };
            bildkreisFuer(a, e, dekodiert);
            imSpeicher(a, e, frisch, *speicher);
        } else {
            bildkreisFuer(a, e, {});
            if (keiner)
                std::rethrow_exception(keiner);
            mitDateien(a, e, *gewaehlt);
        }
    } catch (...) {
        e.fehler = FehlerText(std::current_exception());
    }
    if (!e.fehler.isEmpty())
        e.bild = QImage();
    return e;
}

namespace {

// A decoded photo as the window shows it (8 bits a channel, alpha dropped).
QImage alsBild(const Quellbild& q)
{
    QImage bild(q.breite, q.hoehe, QImage::Format_RGB32);
    for (int y = 0; y < q.hoehe; ++y) {
        auto* ziel = reinterpret_cast<QRgb*>(bild.scanLine(y));
        if (q.sechzehn) {
            const uint16_t* z = q.zeile16(y);
            for (int x = 0; x < q.breite; ++x)
                ziel[x] = qRgb(z[4 * x] >> 8, z[4 * x + 1] >> 8, z[4 * x + 2] >> 8);
        } else {
            const uint8_t* z = q.zeile8(y);
            for (int x = 0; x < q.breite; ++x)
                ziel[x] = qRgb(z[4 * x], z[4 * x + 1], z[4 * x + 2]);
        }
    }
    return bild;
}

} // namespace

QImage UnkorrigiertesBild(const Vorschauauftrag& auftrag)
{
    const QString kopie = auftrag.umgebung.arbeitsDatei(Vorschaudatei);
    if (auftrag.quelle.foto == auftrag.foto && !auftrag.quelle.bild && QFile::exists(kopie))
        return LiesBild(kopie);
    // The photo as the preview decoded it: no second decoding.
    if (auftrag.quelle.foto == auftrag.foto && auftrag.quelle.bild)
        return alsBild(auftrag.quelle.bild->bild());
    if (!KeineGewoehnlicheDatei(auftrag.foto).isEmpty())
        return {};
    // Decoded as small as the view allows, then fitted into it; a photo that cannot be read shows nothing.
    try {
        const BildGroesse groesse = LiesBildGroesseNachInhalt(auftrag.foto);
        if (groesse.fehler)
            return {};
        const QSize kasten = auftrag.ansicht.expandedTo(QSize(Vorschaubilder::Kante, Vorschaubilder::Kante));
        const QSize passend = QSize(groesse.breite, groesse.hoehe).scaled(kasten, Qt::KeepAspectRatio);
        const int nenner = NennerFuer(groesse.breite, groesse.hoehe, std::max(passend.width(), passend.height()));
        const QImage bild = alsBild(LiesQuellbild(QFile::encodeName(auftrag.foto).toStdString(), nenner));
        return bild.size() == passend ? bild : bild.scaled(passend, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } catch (const VorlanFehler&) {
        return {};
    }
}
