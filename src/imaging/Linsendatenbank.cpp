/*
 * Looks up cameras and lenses from Exif names in the lensfun database and copies each hit into
 * plain value structs. lade builds the database inside a Db holder and keeps it only when loading
 * succeeded and at least one camera came out. Otherwise m_db stays empty, m_meldung holds the
 * reason, and every lookup returns nothing. Each lookup holds m_sperre while it calls into
 * lensfun. nachschlagen finds the camera first and hands it to the lens search to narrow it.
 */
#include "imaging/Linsendatenbank.h"

#include "app/Pfade.h"

#include <lensfun.h>

#include <QFile>

namespace {

// These asserts tie Objektivbauart's values to lensfun's lens type constants, so objektivAus can
// cast lfLens::Type across directly; if either enum changes order, the build stops here instead of
// mislabelling lenses.
static_assert(static_cast<int>(Objektivbauart::Unbekannt) == LF_UNKNOWN);
static_assert(static_cast<int>(Objektivbauart::Rektilinear) == LF_RECTILINEAR);
static_assert(static_cast<int>(Objektivbauart::FisheyeAequidistant) == LF_FISHEYE);
static_assert(static_cast<int>(Objektivbauart::Panoramisch) == LF_PANORAMIC);
static_assert(static_cast<int>(Objektivbauart::Equirektangular) == LF_EQUIRECTANGULAR);
static_assert(static_cast<int>(Objektivbauart::FisheyeOrthografisch) == LF_FISHEYE_ORTHOGRAPHIC);
static_assert(static_cast<int>(Objektivbauart::FisheyeStereografisch) == LF_FISHEYE_STEREOGRAPHIC);
static_assert(static_cast<int>(Objektivbauart::FisheyeAequisolid) == LF_FISHEYE_EQUISOLID);
static_assert(static_cast<int>(Objektivbauart::FisheyeThoby) == LF_FISHEYE_THOBY);

// A multi-language text in the user's language where lensfun has one, else its English or default form.
QString text(const lfMLstr wert)
{
    // A missing field (null) gives an empty string rather than reaching lf_mlstr_get.
    if (!wert)
        return {};
    const char* t = lf_mlstr_get(wert);
    return t ? QString::fromUtf8(t).trimmed() : QString();
}

// lensfun hands out lists that the caller frees with lf_free (the entries stay the database's).
template <typename T>
struct Liste {
    // Copying is deleted so each list is freed exactly once; erster also accepts a null list and
    // then returns null.
    const T** eintraege;
    explicit Liste(const T** e) : eintraege(e) {}
    ~Liste() { lf_free(eintraege); }
    Liste(const Liste&) = delete;
    Liste& operator=(const Liste&) = delete;
    const T* erster() const { return eintraege ? eintraege[0] : nullptr; }
};

Kamerawerte kameraAus(const lfCamera& k)
{
    Kamerawerte werte;
    werte.hersteller = text(k.Maker);
    werte.modell = text(k.Model);
    // Mount is a plain UTF-8 string, not a multi-language one, so it skips text().
    werte.bajonett = k.Mount ? QString::fromUtf8(k.Mount) : QString();
    werte.cropfaktor = k.CropFactor;
    return werte;
}

Objektivwerte objektivAus(const lfLens& l)
{
    Objektivwerte werte;
    werte.hersteller = text(l.Maker);
    werte.modell = text(l.Model);
    // A type outside the asserted range becomes Unbekannt rather than an enum value with no name.
    werte.bauart = (l.Type >= LF_UNKNOWN && l.Type <= LF_FISHEYE_THOBY) ? static_cast<Objektivbauart>(l.Type)
                                                                       : Objektivbauart::Unbekannt;
    werte.minBrennweite = l.MinFocal;
    werte.maxBrennweite = l.MaxFocal;
    werte.cropfaktor = l.CropFactor;
    return werte;
}

} // namespace

// Db owns the lensfun handle and destroys it, so a database that fails a check in lade is released
// when lade returns early.
struct Linsendatenbank::Db {
    lfDatabase* db = nullptr;
    ~Db()
    {
        if (db)
            lf_db_destroy(db);
    }
};

QString Kamerawerte::anzeigename() const
{
    if (hersteller.isEmpty())
        return modell;
    if (modell.isEmpty())
        return hersteller;
    // For example, hersteller "Nikon" with modell "nikon D850" gives "nikon D850", not "Nikon
    // nikon D850", because the prefix test ignores case.
    if (modell.startsWith(hersteller + QLatin1Char(' '), Qt::CaseInsensitive))
        return modell;
    return hersteller + QLatin1Char(' ') + modell;
}

// Unbekannt, Panoramisch and Equirektangular have no Linsenart and give nothing, so IstFisheye is
// false for them as well.
std::optional<Linsenart> LinsenartVon(Objektivbauart bauart)
{
    switch (bauart) {
    case Objektivbauart::Rektilinear: return Linsenart::Rektilinear;
    case Objektivbauart::FisheyeAequidistant: return Linsenart::Aequidistant;
    case Objektivbauart::FisheyeOrthografisch: return Linsenart::Orthografisch;
    case Objektivbauart::FisheyeStereografisch: return Linsenart::Stereografisch;
    case Objektivbauart::FisheyeAequisolid: return Linsenart::Aequisolid;
    case Objektivbauart::FisheyeThoby: return Linsenart::Thoby;
    case Objektivbauart::Unbekannt:
    case Objektivbauart::Panoramisch:
    case Objektivbauart::Equirektangular: break;
    }
    return std::nullopt;
}

bool IstFisheye(Objektivbauart bauart)
{
    const std::optional<Linsenart> art = LinsenartVon(bauart);
    return art && *art != Linsenart::Rektilinear;
}

Linsendatenbank::Linsendatenbank() { lade(QString()); }

Linsendatenbank::Linsendatenbank(const QString& ordner) { lade(ordner); }

Linsendatenbank::~Linsendatenbank() = default;

const Linsendatenbank& Linsendatenbank::system()
{
    // Loaded from lensfun's default location on the first call and shared by every later call.
    static const Linsendatenbank datenbank;
    return datenbank;
}

void Linsendatenbank::lade(const QString& ordner)
{
    auto db = std::make_unique<Db>();
    db->db = lf_db_new();
    if (!db->db) {
        m_meldung = QStringLiteral("Die Objektivdatenbank von lensfun lässt sich nicht anlegen.");
        return;
    }
    bool geladen = false;
    // lf_db_load reports an lfError and lf_db_load_directory a bool, which is why the two results
    // are tested differently.
    if (ordner.isEmpty())
        geladen = lf_db_load(db->db) == LF_NO_ERROR;
    else
        geladen = lf_db_load_directory(db->db, QFile::encodeName(ordner).constData());
    // A database that loads without error but holds no camera counts as missing too.
    const lfCamera* const* kameras = lf_db_get_cameras(db->db);
    if (!geladen || !kameras || !kameras[0]) {
        m_meldung = ordner.isEmpty()
            ? QStringLiteral("Die Objektivdatenbank von lensfun ist nicht installiert (Paket liblensfun-data-v1): "
                             "Sensor und Objektiv eines Fotos werden nur aus seinen Exif-Angaben bestimmt.")
            : QStringLiteral("In „%1“ liegt keine Objektivdatenbank von lensfun: Sensor und Objektiv eines Fotos "
                             "werden nur aus seinen Exif-Angaben bestimmt.")
                  .arg(Anzeigepfad(ordner));
        return;
    }
    // m_db is set only here, after every check, so a non-null m_db always means a loaded database
    // with cameras.
    m_db = std::move(db);
}

std::optional<Kamerawerte> Linsendatenbank::kamera(const QString& hersteller, const QString& modell) const
{
    // Blank names return nothing without asking lensfun.
    if (!m_db || hersteller.trimmed().isEmpty() || modell.trimmed().isEmpty())
        return std::nullopt;
    const QByteArray h = hersteller.trimmed().toUtf8();
    const QByteArray m = modell.trimmed().toUtf8();
    const std::lock_guard<std::mutex> sperre(m_sperre);
    // The exact search: lensfun's entries carry Make and Model as the cameras write them. Twins under one
    // name (the variants) share their sensor; the first stands for them.
    const Liste<lfCamera> treffer(lf_db_find_cameras(m_db->db, h.constData(), m.constData()));
    // A hit whose crop factor is not positive is treated the same as no hit.
    if (const lfCamera* k = treffer.erster(); k && k->CropFactor > 0)
        return kameraAus(*k);
    return std::nullopt;
}

std::optional<Objektivwerte> Linsendatenbank::objektiv(const QString& name,
                                                       const std::optional<Kamerawerte>& kamera) const
{
    if (!m_db || name.trimmed().isEmpty())
        return std::nullopt;
    const QByteArray n = name.trimmed().toUtf8();
    // lensfun narrows the search by a camera's mount and crop factor; a camera of plain values serves.
    std::optional<lfCamera> lfKamera;
    // A camera is passed only when it has both a mount and a positive crop factor; otherwise
    // lensfun searches without a camera.
    if (kamera && !kamera->bajonett.isEmpty() && kamera->cropfaktor > 0) {
        lfKamera.emplace();
        lfKamera->SetMaker(kamera->hersteller.toUtf8().constData());
        lfKamera->SetModel(kamera->modell.toUtf8().constData());
        lfKamera->SetMount(kamera->bajonett.toUtf8().constData());
        lfKamera->CropFactor = static_cast<float>(kamera->cropfaktor);
    }
    // The lock covers only the lensfun search and the copy out of its entries, not the name
    // conversions above.
    const std::lock_guard<std::mutex> sperre(m_sperre);
    // Strict search (no LF_SEARCH_LOOSE): the loose one answers "100.0 mm f/2.8" with a hundred lenses of that
    // aperture. The list comes best first.
    const Liste<lfLens> treffer(
        lf_db_find_lenses_hd(m_db->db, lfKamera ? &*lfKamera : nullptr, nullptr, n.constData(), 0));
    if (const lfLens* l = treffer.erster())
        return objektivAus(*l);
    return std::nullopt;
}

Datenbankantwort Linsendatenbank::nachschlagen(const FotoExif& exif) const
{
    Datenbankantwort antwort;
    antwort.kamera = kamera(exif.hersteller, exif.modell);
    // The Exif's lens names are tried in order and the first one lensfun knows wins. If none
    // matches, objektiv stays empty while kamera may still be set.
    for (const QString& name : exif.objektivNamen()) {
        antwort.objektiv = objektiv(name, antwort.kamera);
        if (antwort.objektiv)
            break;
    }
    return antwort;
}
