// The remap with the real remapper: straight lines come out straight, the result lands at the exact
// output path whatever its extension, and every failure gives a German message naming the photo.
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/ProzessLaeufer.h"
#include "geometry/Ausgabegeometrie.h"
#include "remap/Nona.h"
#include "geometry/Objektiv.h"
#include "remap/Entzerren.h"
#include "imaging/BildDatei.h"

#include "Einstellungszeilen.h"
#include "Linienmessung.h"
#include "SynthetischesFisheye.h"
#include "TestUmgebung.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QtTest>

#include <tiffio.h>

#include <thread>

namespace {

namespace Fisheye = SynthetischesFisheye;

// The real runner, watched: what was started, with which arguments, and the script as it was at that moment.
class BeobachtenderLaeufer : public ProzessLaeufer {
public:
    // Each started program is appended in call order, so a test can prove that the remapper ran
    // exactly once, or not at all.
    QStringList programme;
    // Runs parallel to programme: the argument list of each call, at the same index.
    QList<QStringList> argumente;
    // The script is copied at the moment of the call because afterwards the work folder is
    // expected to be empty, so the file can no longer be read.
    QByteArray skript;

    // Records the call and reads the script, then hands the call unchanged to the real runner, so
    // the remapper really runs.
    ProzessErgebnis fuehreAus(const QString& programm, const QStringList& args) override
    {
        programme.append(programm);
        argumente.append(args);
        // Only the three-argument call shape ("-o", output, script) is read here; its third
        // argument is the script path.
        if (args.size() == 3) {
            QFile datei(args.at(2));
            if (datei.open(QIODevice::ReadOnly))
                skript = datei.readAll();
        }
        // Delegating keeps the real exit code, error output and written files, which the tests
        // then check.
        return m_echt.fuehreAus(programm, args);
    }

private:
    // The runner that actually starts the processes; the observing class only wraps it.
    QProzessLaeufer m_echt;
};

// Reads the pixel size of a written picture from its header without decoding it; returns an
// invalid QSize when the file can't be opened.
QSize bildGroesse(const QString& pfad)
{
    // The extension is lower-cased so that "Tif", "TIF" and "tiff" all take the libtiff branch.
    const QString endung = QFileInfo(pfad).suffix().toLower();
    if (endung == QLatin1String("tif") || endung == QLatin1String("tiff")) {
        // The path is passed in the local 8-bit file name encoding, which a C API needs for names
        // such as "Bär am Fluss".
        TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
        if (!tif)
            return {};
        // Left at zero if a tag is missing, which yields QSize(0, 0) and so fails any size
        // comparison.
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        TIFFClose(tif);
        return QSize(static_cast<int>(w), static_cast<int>(h));
    }
    // For other formats QImageReader reads only the header; on an unreadable file its size is
    // invalid.
    return QImageReader(pfad).size();
}

// The first n bytes of a file, or an empty array when it can't be opened, so the format checks
// below then fail.
QByteArray kopf(const QString& pfad, int n = 4)
{
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.read(n) : QByteArray();
}

// JPEG files begin with the start-of-image marker FF D8.
bool istJpeg(const QString& pfad) { return kopf(pfad, 2) == QByteArray("\xFF\xD8", 2); }
// TIFF files begin with the byte-order mark "II" (little-endian) or "MM" (big-endian) followed by
// 42 in that order.
bool istTiff(const QString& pfad)
{
    const QByteArray k = kopf(pfad);
    return k == QByteArray("II*\0", 4) || k == QByteArray("MM\0*", 4);
}

// Size the panorama line asks for.
QSize skriptGroesse(const QByteArray& skript)
{
    // Without the multi-line option "^" anchors at the start of the whole script, so the panorama
    // line must be its first line; "p f2 w800 h600 ..." gives QSize(800, 600), no match an invalid
    // QSize.
    const auto treffer = QRegularExpression(QStringLiteral("^p f\\d+ w(\\d+) h(\\d+) ")).match(QString::fromUtf8(skript));
    return treffer.hasMatch() ? QSize(treffer.captured(1).toInt(), treffer.captured(2).toInt()) : QSize();
}

QStringList ordnerInhalt(const QString& ordner)
{
    // Files only, hidden ones included and sorted by name, so that a comparison with an exact list
    // also catches leftover dot files.
    return QDir(ordner).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

using TestUmgebung::fehlerText;

// A synthetic camera with only its picture size set; every other setting keeps its default.
Fisheye::Kamera kamera(int breite, int hoehe)
{
    Fisheye::Kamera k;
    k.breite = breite;
    k.hoehe = hoehe;
    return k;
}

// A job whose source photo is the input itself, with orientation 1, i.e. stored upright; the
// orientation is handed over as a function.
RemapAuftrag auftragFuer(const QString& eingabe, const QString& ausgabe, QSize groesse)
{
    RemapAuftrag a;
    a.eingabe = eingabe;
    a.ausgabe = ausgabe;
    a.quellFoto = eingabe;
    a.breite = groesse.width();
    a.hoehe = groesse.height();
    a.orientierung = [] { return Orientierung::ausExif(1); };
    return a;
}

using Aenderung = std::function<void(IniDaten&)>;

} // namespace

// Needed so that QTest::addColumn and QFETCH can carry the std::function that changes the settings
// per data row.
Q_DECLARE_METATYPE(Aenderung)

class NonaTest : public QObject {
    Q_OBJECT

private slots:
    // Every test here starts the real remapper, so a missing program fails once up front instead
    // of in each test.
    void initTestCase()
    {
        QVERIFY2(!TestUmgebung::nona().isEmpty(), "nona is not installed");
    }

    void rectilinearMachtLinienGerade()
    {
        TestUmgebung::Arbeitsordner ordner;
        const Fisheye::Kamera k = kamera(800, 600);
        // A synthetic fisheye picture of a room whose edges are known 3D lines.
        const QImage foto = Fisheye::raum(k);
        const QString eingabe = ordner.pfad(QStringLiteral("raum.jpg"));
        QVERIFY(Fisheye::speichere(foto, eingabe, 95));

        IniDaten daten = TestUmgebung::standardEinstellungen();
        // The standard settings draw Panini; this test switches to the rectilinear projection.
        daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("rectilinear"));
        BeobachtenderLaeufer laeufer;
        const QString ausgabe = ordner.pfad(QStringLiteral("raum_entfischt.jpg"));
        // RemapImage throws on failure, which QtTest reports as a failure of this test.
        RemapImage(daten, ordner.umgebung, laeufer, auftragFuer(eingabe, ausgabe, foto.size()));

        const QImage ergebnis(ausgabe);
        QCOMPARE(ergebnis.size(), QSize(800, 600));
        // The output size must come from the script's panorama line, not from anything the
        // remapper chose itself.
        QCOMPARE(skriptGroesse(laeufer.skript), ergebnis.size());

        // The rectilinear field of view for 800 x 600 that matches the camera's angle across the
        // short side, as the expected paths assume.
        const double v = RektilinearerBildwinkel(800, 600, k.bildwinkelKurzGrad());
        int gemessen = 0;
        double vorherGroesste = 0;
        double nachherGroesste = 0;
        for (const auto& linie : Fisheye::rasterLinien()) {
            // Where the line should run in a correct rectilinear output.
            const QVector<QPointF> erwartet = Fisheye::rectilinearVerlauf(k, linie, v, 800, 600, 400, 4);
            const auto messung = Linienmessung::miss(ergebnis, erwartet);
            // Lines with too few sampled points or shorter than 100 px are skipped, so only
            // clearly visible lines are judged.
            if (messung.punkte < 40 || messung.laenge < 100)
                continue;
            ++gemessen;
            nachherGroesste = std::max(nachherGroesste, messung.abweichung);
            QVERIFY2(messung.abweichung < 1.5,
                     qPrintable(QStringLiteral("Linie (%1 %2 %3)-(%4 %5 %6): %7 px über %8 px")
                                    .arg(linie.a.x).arg(linie.a.y).arg(linie.a.z)
                                    .arg(linie.b.x).arg(linie.b.y).arg(linie.b.z)
                                    .arg(messung.abweichung).arg(messung.laenge)));
            // The same line measured in the fisheye photo, to show how far it was bent before the
            // remap.
            const auto vorher = Linienmessung::miss(foto, Fisheye::fisheyeVerlauf(k, linie));
            vorherGroesste = std::max(vorherGroesste, vorher.abweichung);
        }
        qInfo("%d Linien gemessen, größte Abweichung danach %.2f px, davor %.1f px", gemessen, nachherGroesste,
              vorherGroesste);
        // Most of the room was measured, and the photo's lines were strongly bent before.
        QVERIFY2(gemessen >= 30, qPrintable(QString::number(gemessen)));
        // Guards against a trivial test: if the photo's lines were nearly straight already,
        // straight output would prove nothing.
        QVERIFY2(vorherGroesste > 30, qPrintable(QString::number(vorherGroesste)));
    }

    // The standard settings draw Panini, which keeps verticals straight but bends other lines, so
    // only verticals are measured.
    void paniniMachtSenkrechteGerade()
    {
        TestUmgebung::Arbeitsordner ordner;
        const Fisheye::Kamera k = kamera(800, 600);
        const QImage foto = Fisheye::raum(k);
        // An upper-case extension, to check that the remap still finds the format and writes the
        // output.
        const QString eingabe = ordner.pfad(QStringLiteral("raum.JPG"));
        QVERIFY(Fisheye::speichere(foto, eingabe, 95));

        const IniDaten daten = TestUmgebung::standardEinstellungen();
        BeobachtenderLaeufer laeufer;
        const QString ausgabe = ordner.pfad(QStringLiteral("raum_panini.JPG"));
        RemapImage(daten, ordner.umgebung, laeufer, auftragFuer(eingabe, ausgabe, foto.size()));

        const QImage ergebnis(ausgabe);
        QCOMPARE(ergebnis.size(), QSize(800, 600));
        QCOMPARE(skriptGroesse(laeufer.skript), ergebnis.size());

        // The plane distance for squeeze 100, which the expected Panini paths are computed with.
        const double d = PaniniAbstand(100);
        int gemessen = 0;
        double vorherGroesste = 0;
        double nachherGroesste = 0;
        for (const auto& linie : Fisheye::senkrechteLinien()) {
            const auto messung =
                Linienmessung::miss(ergebnis, Fisheye::paniniVerlauf(k, linie, d, k.bildwinkelLangGrad(), 800, 600, 400, 4));
            if (messung.punkte < 40 || messung.laenge < 100)
                continue;
            ++gemessen;
            nachherGroesste = std::max(nachherGroesste, messung.abweichung);
            QVERIFY2(messung.abweichung < 1.5,
                     qPrintable(QStringLiteral("Senkrechte bei x=%1 z=%2: %3 px über %4 px")
                                    .arg(linie.a.x).arg(linie.a.z).arg(messung.abweichung).arg(messung.laenge)));
            // and the line really is upright
            QVERIFY(std::abs(messung.gerade.richtung.x()) < 0.005);
            // The fisheye photo's own bend of the same vertical, for the check after the loop.
            vorherGroesste = std::max(vorherGroesste, Linienmessung::miss(foto, Fisheye::fisheyeVerlauf(k, linie)).abweichung);
        }
        qInfo("%d Senkrechte gemessen, größte Abweichung danach %.2f px, davor %.1f px", gemessen, nachherGroesste,
              vorherGroesste);
        // At least 10 verticals must have been measurable, or the straightness checks above prove
        // little.
        QVERIFY2(gemessen >= 10, qPrintable(QString::number(gemessen)));
        QVERIFY2(vorherGroesste > 10, qPrintable(QString::number(vorherGroesste)));
    }

    void paniniHochkantHaeltSenkrechte_data()
    {
        // EXIF orientation values: 1 stored upright, 6 and 8 stored turned a quarter.
        QTest::addColumn<int>("orientierung");
        QTest::newRow("aufrecht gespeichert") << 1;
        QTest::newRow("quer gespeichert, Orientierung 6") << 6;
        QTest::newRow("quer gespeichert, Orientierung 8") << 8;
    }
    // A portrait photo keeps its verticals straight: the Panini's straight columns are the shown photo's
    // verticals, whatever way its pixels are stored. The script lays the photo out as shown, so the output is
    // the shown portrait, with the ceiling on top.
    void paniniHochkantHaeltSenkrechte()
    {
        QFETCH(int, orientierung);
        TestUmgebung::Arbeitsordner ordner;
        // Portrait: 600 wide, 800 high as shown.
        const Fisheye::Kamera k = kamera(600, 800);
        const QImage gezeigt = Fisheye::raum(k);
        // stored so that the tag turns it upright: 6 a quarter clockwise, 8 a quarter anticlockwise
        const QImage gespeichert = orientierung == 1 ? gezeigt
                                                     : gezeigt.transformed(QTransform().rotate(orientierung == 6 ? -90 : 90));
        const QString eingabe = ordner.pfad(QStringLiteral("hoch.jpg"));
        QVERIFY(Fisheye::speichere(gespeichert, eingabe, 95));
        BeobachtenderLaeufer laeufer;
        const QString ausgabe = ordner.pfad(QStringLiteral("hoch_entfischt.jpg"));
        // The job gets the stored size, 800 x 600 for orientations 6 and 8, while the output must
        // come out at the shown 600 x 800.
        RemapAuftrag auftrag = auftragFuer(eingabe, ausgabe, gespeichert.size());
        // The row's orientation is captured by value, since the function may be called after this
        // scope.
        auftrag.orientierung = [orientierung] { return Orientierung::ausExif(orientierung); };
        RemapImage(TestUmgebung::standardEinstellungen(), ordner.umgebung, laeufer, auftrag);
        const QImage ergebnis(ausgabe);
        // The output has the shown portrait size, not the stored one.
        QCOMPARE(ergebnis.size(), QSize(600, 800));

        int gemessen = 0;
        for (const auto& linie : Fisheye::senkrechteLinien()) {
            const auto messung = Linienmessung::miss(
                ergebnis, Fisheye::paniniVerlauf(k, linie, PaniniAbstand(100), k.bildwinkelKurzGrad(), 600, 800, 400, 4));
            if (messung.punkte < 40 || messung.laenge < 100)
                continue;
            ++gemessen;
            QVERIFY2(messung.abweichung < 1.5, qPrintable(QString::number(messung.abweichung)));
            // straight within half a pixel, as in landscape
            const double bogen = Linienmessung::bogenhoehe(Linienmessung::sammle(ergebnis, Fisheye::paniniVerlauf(
                k, linie, PaniniAbstand(100), k.bildwinkelKurzGrad(), 600, 800, 400, 4)), messung.gerade);
            QVERIFY2(bogen < 0.5, qPrintable(QString::number(bogen)));
            // The fitted direction's x part near zero means the line runs upright in the output.
            QVERIFY(std::abs(messung.gerade.richtung.x()) < 0.005);
        }
        // Fewer verticals fit in portrait, so six are enough here.
        QVERIFY2(gemessen >= 6, qPrintable(QString::number(gemessen)));
    }

    void ausgabeGroesse_data()
    {
        // Each row changes the standard settings, then states the canvas size that both the script
        // and the written file must have.
        QTest::addColumn<Aenderung>("aenderung");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("foto");
        QTest::addColumn<QSize>("erwartet");
        const Aenderung nichts = [](IniDaten&) {};
        QTest::newRow("Panini") << nichts << "a.jpg" << QSize(400, 300) << QSize(400, 300);
        QTest::newRow("Panini hochkant") << nichts << "a.jpg" << QSize(300, 400) << QSize(300, 400);
        // The maximal size mode may change the height for the same photo: 400 x 300 becomes 400 x
        // 361.
        QTest::newRow("maximal") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::Groessenmodus, "maximal"); })
                                 << "a.jpg" << QSize(400, 300) << QSize(400, 361);
        // A user-defined aspect of "200" over a 400 x 300 TIFF must give 400 x 200.
        QTest::newRow("benutzerdefiniert 200") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::Groessenmodus, "benutzerdefiniert"); d.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, "200"); })
                                               << "a.tif" << QSize(400, 300) << QSize(400, 200);
        // Setting the size optimisation line enlarges both sides: 400 x 300 becomes 451 x 338.
        QTest::newRow("optimiert") << Aenderung([](IniDaten& d) { d.setzeZeile(Ini::Groessenoptimierung, "x"); })
                                   << "a.jpg" << QSize(400, 300) << QSize(451, 338);
        // Rectilinear in portrait keeps the photo's size, and a ".tiff" input must be written as
        // TIFF at that size.
        QTest::newRow("rectilinear hochkant") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::Projektion, "rectilinear"); })
                                              << "a.tiff" << QSize(300, 400) << QSize(300, 400);
    }
    void ausgabeGroesse()
    {
        QFETCH(Aenderung, aenderung);
        QFETCH(QString, name);
        QFETCH(QSize, foto);
        QFETCH(QSize, erwartet);
        TestUmgebung::Arbeitsordner ordner;
        Fisheye::Kamera k = kamera(foto.width(), foto.height());
        k.ueberabtastung = 1;
        const QString eingabe = ordner.pfad(name);
        QVERIFY(Fisheye::speichere(Fisheye::raum(k), eingabe));
        IniDaten daten = TestUmgebung::standardEinstellungen();
        // The row's change is applied to a copy of the standard settings, so rows don't affect
        // each other.
        aenderung(daten);
        BeobachtenderLaeufer laeufer;
        const QString ausgabe = ordner.pfad(QStringLiteral("ergebnis_") + name);
        RemapImage(daten, ordner.umgebung, laeufer, auftragFuer(eingabe, ausgabe, foto));
        // Checked twice: the script must ask for the size, and the remapper's file must really
        // have it.
        QCOMPARE(skriptGroesse(laeufer.skript), erwartet);
        QCOMPARE(bildGroesse(ausgabe), erwartet);
    }

    void begradigenSchreibtDenAusschnitt_data()
    {
        QTest::addColumn<QString>("name");
        // The 16-bit row writes the input through SchreibeTiff, to check that the depth reaches
        // the output.
        QTest::addColumn<bool>("sechzehn");
        QTest::newRow("JPEG") << QStringLiteral("see.jpg") << false;
        QTest::newRow("TIFF, 8 Bit") << QStringLiteral("see.tif") << false;
        QTest::newRow("TIFF, 16 Bit") << QStringLiteral("see.tif") << true;
    }
    void begradigenSchreibtDenAusschnitt()
    {
        // The remapper writes the levelled photo itself: exactly the crop, in the photo's format and depth,
        // a JPEG at the set quality without colour subsampling, a TIFF opaque wherever the photo is.
        QFETCH(QString, name);
        QFETCH(bool, sechzehn);
        TestUmgebung::Arbeitsordner ordner;
        Fisheye::Kamera k = kamera(400, 300);
        k.ueberabtastung = 1;
        k.nickGrad = -15;
        const QString eingabe = ordner.pfad(name);
        const QImage foto = Fisheye::landschaft(k);
        // QImage's RGBX64 format holds 16 bits per channel, so the input TIFF is 16-bit.
        if (sechzehn)
            SchreibeTiff(foto.convertToFormat(QImage::Format_RGBX64), eingabe);
        else
            QVERIFY(Fisheye::speichere(foto, eingabe));
        IniDaten daten = TestUmgebung::standardEinstellungen();
        // The levelling projection, whose output is a crop of the canvas.
        daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Horizont begradigen"));
        // JPEG quality 80, checked below in the written quantisation table.
        daten.setzeZeile(Ini::JpgQualitaet, QStringLiteral("80"));
        BeobachtenderLaeufer laeufer;
        const QString ausgabe = ordner.pfad(QStringLiteral("aus_") + name);
        RemapAuftrag auftrag = auftragFuer(eingabe, ausgabe, QSize(400, 300));
        auftrag.scheitelAnteil = 0.3;
        RemapImage(daten, ordner.umgebung, laeufer, auftrag);

        // The crop in the script: the first number after S0 is the right edge (left edge 0), then
        // top and bottom; " S0,400,0,300" gives 400 x 300.
        const auto teile = QRegularExpression(QStringLiteral(" S0,(\\d+),(\\d+),(\\d+)\r\n"))
                               .match(QString::fromUtf8(laeufer.skript));
        // On a miss the whole script is printed, so the failing line can be seen.
        QVERIFY2(teile.hasMatch(), laeufer.skript.constData());
        const QSize ausschnitt(teile.captured(1).toInt(), teile.captured(3).toInt() - teile.captured(2).toInt());
        QCOMPARE(bildGroesse(ausgabe), ausschnitt);
        // Here the crop has the photo's own size.
        QCOMPARE(ausschnitt, QSize(400, 300));
        if (name.endsWith(QLatin1String(".jpg"))) {
            QVERIFY(istJpeg(ausgabe));
            QFile datei(ausgabe);
            QVERIFY(datei.open(QIODevice::ReadOnly));
            const QByteArray b = datei.readAll();
            // The baseline start-of-frame marker FF C0; its component entries begin 10 bytes after
            // it (length 2, precision 1, height 2, width 2, count 1), and each entry's second byte
            // holds the sampling factors.
            const qsizetype sof = b.indexOf(QByteArray("\xFF\xC0", 2));
            QVERIFY(sof > 0);
            for (int c = 0; c < 3; ++c) // every component sampled 1 x 1: 4:4:4
                QCOMPARE(static_cast<unsigned char>(b.at(sof + 11 + 3 * c)), static_cast<unsigned char>(0x11));
            // In the DQT segment, after marker (2), length (2) and the precision/table byte (1),
            // comes the first luminance quantisation value; qualities of 50 and above scale the
            // base table by 200 - 2 q percent, 40 for quality 80.
            const qsizetype dqt = b.indexOf(QByteArray("\xFF\xDB", 2));
            QCOMPARE(static_cast<int>(static_cast<unsigned char>(b.at(dqt + 5))), 6); // quality 80: 16 * 40 / 100
            return;
        }
        QVERIFY(istTiff(ausgabe));
        const QImage aus = LiesTiff(ausgabe);
        // 16 bits per channel read back as a 64-bit image, 8 bits as 32-bit.
        QCOMPARE(aus.depth(), sechzehn ? 64 : 32);
        QVERIFY(aus.hasAlphaChannel());
        // The middle of the picture is photo: fully opaque there.
        const QRgba64 mitte = aus.pixelColor(200, 150).rgba64();
        QCOMPARE(mitte.alpha(), static_cast<quint16>(65535));
    }

    // A folder with a space and an input with non-ASCII letters and spaces, to check how paths
    // reach the remapper and the script.
    void skriptUndAufruf()
    {
        TestUmgebung::Arbeitsordner ordner;
        Fisheye::Kamera k = kamera(400, 300);
        k.ueberabtastung = 1;
        QDir(ordner.ordner.path()).mkpath(QStringLiteral("Urlaub 2024"));
        const QString eingabe = ordner.pfad(QStringLiteral("Urlaub 2024/Bär am Fluss.jpg"));
        QVERIFY(Fisheye::speichere(Fisheye::raum(k), eingabe));
        const IniDaten daten = TestUmgebung::standardEinstellungen();
        BeobachtenderLaeufer laeufer;
        const QString ausgabe = ordner.pfad(QStringLiteral("Urlaub 2024/Bär am Fluss_Profil 1.jpg"));
        const RemapAuftrag auftrag = auftragFuer(eingabe, ausgabe, QSize(400, 300));
        RemapImage(daten, ordner.umgebung, laeufer, auftrag);

        // program of the profile; "-o", a short work name that keeps its extension (in a private directory
        // beside the output, see privaterordner_test), the script
        QCOMPARE(laeufer.programme, QStringList{TestUmgebung::nona()});
        // value(0) gives an empty list when nothing was started, so the size check fails instead
        // of crashing.
        const QStringList args = laeufer.argumente.value(0);
        QCOMPARE(args.size(), 3);
        QCOMPARE(args.at(0), QStringLiteral("-o"));
        QCOMPARE(QFileInfo(args.at(1)).fileName(), QStringLiteral("n.jpg"));
        QVERIFY(args.at(1).endsWith(QStringLiteral(".jpg")));
        // The work name is chosen so that the remapper writes exactly that file, with no extension
        // appended.
        QCOMPARE(NonaGeschriebeneDatei(args.at(1), false), args.at(1));
        // the script in the work folder, under a name of its own (a preview may remap beside the batch)
        QCOMPARE(QFileInfo(args.at(2)).absolutePath() + QLatin1Char('/'), ordner.umgebung.tempVerzeichnis);
        QVERIFY(QFileInfo(args.at(2)).fileName().startsWith(QStringLiteral("Vorlan-")));
        QVERIFY(args.at(2).endsWith(QStringLiteral(".pto")));
        // the script as the remapper read it: three lines, CR LF, UTF-8
        const QByteArray erwartet = (RemapSkriptZeilen(daten, auftrag).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
        QCOMPARE(laeufer.skript, erwartet);
        // The input path appears in the script inside quotes, unescaped and in UTF-8.
        QVERIFY(laeufer.skript.contains(QStringLiteral("n\"%1\"\r\n").arg(eingabe).toUtf8()));
        // afterwards: the result at the exact path, no script, no work files
        QVERIFY(istJpeg(ausgabe));
        // After a successful run the work folder holds nothing.
        QCOMPARE(ordnerInhalt(ordner.umgebung.tempVerzeichnis), QStringList());
        // Only the input and the output remain beside each other: the work file was renamed to the
        // exact output path.
        QCOMPARE(ordnerInhalt(QFileInfo(ausgabe).absolutePath()),
                 (QStringList{QStringLiteral("Bär am Fluss.jpg"), QStringLiteral("Bär am Fluss_Profil 1.jpg")}));
    }

    void ausgabeNameGenau_data()
    {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("ausgabe");
        // The output name keeps the input's extension exactly, in case and spelling.
        QTest::newRow("JPG") << "P1.JPG" << "P1_Profil 1.JPG";
        QTest::newRow("jpeg") << "x.jpeg" << "x_Profil 1.jpeg";
        QTest::newRow("Tif") << "t.Tif" << "t_Profil 1.Tif";
        QTest::newRow("tiff") << "t.tiff" << "t_1.tiff";
        QTest::newRow("jpg") << "j.jpg" << "j_1.jpg";
    }
    void ausgabeNameGenau()
    {
        QFETCH(QString, eingabe);
        QFETCH(QString, ausgabe);
        TestUmgebung::Arbeitsordner ordner;
        Fisheye::Kamera k = kamera(200, 150);
        k.ueberabtastung = 1;
        QDir(ordner.ordner.path()).mkpath(QStringLiteral("fotos"));
        const QString ein = ordner.pfad(QStringLiteral("fotos/") + eingabe);
        const QString aus = ordner.pfad(QStringLiteral("fotos/") + ausgabe);
        QVERIFY(Fisheye::speichere(Fisheye::raum(k), ein));
        BeobachtenderLaeufer laeufer;
        RemapImage(TestUmgebung::standardEinstellungen(), ordner.umgebung, laeufer, auftragFuer(ein, aus, QSize(200, 150)));
        // "tif", "Tif" and "tiff" all end in "f", unlike the JPEG names in these rows.
        const bool tiff = eingabe.endsWith(QStringLiteral("f"), Qt::CaseInsensitive);
        QVERIFY(tiff ? istTiff(aus) : istJpeg(aus));
        QCOMPARE(bildGroesse(aus), QSize(200, 150));
        // exactly the two files: no lower-case twin, no ".jpg" appended, no work file left
        QStringList erwartet{eingabe, ausgabe};
        // The listing is sorted by name, so the expected list is sorted the same way.
        erwartet.sort();
        QCOMPARE(ordnerInhalt(ordner.pfad(QStringLiteral("fotos"))), erwartet);
    }

    void nonaNamensregel_data()
    {
        QTest::addColumn<QString>("praefix");
        QTest::addColumn<bool>("tiff");
        QTest::addColumn<QString>("datei");
        // Rows of the rule as modelled: "jpg" or "tif" of any case is lower-cased, any other
        // ending keeps its case and gets ".jpg" or ".tif" appended.
        QTest::newRow("JPG wird klein") << "P1_Profil 1.JPG" << false << "P1_Profil 1.jpg";
        QTest::newRow("jpg bleibt") << "a.jpg" << false << "a.jpg";
        QTest::newRow("jpeg bekommt jpg") << "x.jpeg" << false << "x.jpeg.jpg";
        QTest::newRow("tiff bekommt tif") << "x.tiff" << true << "x.tiff.tif";
        QTest::newRow("Tif wird klein") << "x.Tif" << true << "x.tif";
        QTest::newRow("fremde Endung bleibt") << "x.TIF" << false << "x.TIF.jpg";
        QTest::newRow("ohne Endung") << "ohne" << false << "ohne.jpg";
        // A dot in a folder name doesn't count as the file's extension.
        QTest::newRow("Punkt im Ordner") << "d.jpg/aus" << false << "d.jpg/aus.jpg";
    }
    void nonaNamensregel()
    {
        // The model of the remapper's naming, checked against the real program.
        QFETCH(QString, praefix);
        QFETCH(bool, tiff);
        QFETCH(QString, datei);
        // The model's prediction first, before the real program is asked.
        QCOMPARE(NonaGeschriebeneDatei(QStringLiteral("/o/") + praefix, tiff), QStringLiteral("/o/") + datei);

        TestUmgebung::Arbeitsordner ordner;
        // The folder "d.jpg" that the last row writes into.
        QDir(ordner.ordner.path()).mkpath(QStringLiteral("aus/d.jpg"));
        Fisheye::Kamera k = kamera(80, 60);
        k.ueberabtastung = 1;
        const QString eingabe = ordner.pfad(tiff ? QStringLiteral("e.tif") : QStringLiteral("e.jpg"));
        QVERIFY(Fisheye::speichere(Fisheye::raum(k), eingabe));
        const IniDaten daten = TestUmgebung::standardEinstellungen();
        const QString skript = ordner.pfad(QStringLiteral("s.pto"));
        QFile datei_(skript);
        QVERIFY(datei_.open(QIODevice::WriteOnly));
        // The script is written with an empty output path; the output comes only from the "-o"
        // argument here.
        datei_.write((RemapSkriptZeilen(daten, auftragFuer(eingabe, QString(), QSize(80, 60))).join("\r\n") + "\r\n").toUtf8());
        datei_.close();
        QProzessLaeufer laeufer;
        // The real remapper with the arguments RemapImage uses, so that its naming can be compared
        // with the model.
        const auto ergebnis = laeufer.fuehreAus(TestUmgebung::nona(), NonaArgumente(ordner.pfad("aus/") + praefix, skript));
        QCOMPARE(ergebnis.exitCode, 0);
        // The prediction's folder holds exactly the predicted file: for "a.jpg" that is "aus/."
        // itself, for "d.jpg/aus.jpg" the subfolder "d.jpg".
        QCOMPARE(ordnerInhalt(ordner.pfad("aus/") + QFileInfo(datei).path()), QStringList{QFileInfo(datei).fileName()});
    }

    void bestehendeAusgabeNurNachErfolgErsetzt()
    {
        TestUmgebung::Arbeitsordner ordner;
        const QString ausgabe = ordner.pfad(QStringLiteral("ergebnis.jpg"));
        // An existing output with the content "alt", to see whether a failing run touches it.
        QFile alt(ausgabe);
        QVERIFY(alt.open(QIODevice::WriteOnly));
        alt.write("alt");
        alt.close();
        const QString kaputt = ordner.pfad(QStringLiteral("kaputt.jpg"));
        QFile k(kaputt);
        QVERIFY(k.open(QIODevice::WriteOnly));
        k.write("kein Bild");
        k.close();
        BeobachtenderLaeufer laeufer;
        const IniDaten daten = TestUmgebung::standardEinstellungen();
        // A file that is no picture makes the run fail; fehlerText returns the message, non-empty
        // on failure.
        QVERIFY(!fehlerText([&] { RemapImage(daten, ordner.umgebung, laeufer, auftragFuer(kaputt, ausgabe, QSize(200, 150))); }).isEmpty());
        // Up to 10 bytes are asked for, but the old file has only 3, so the comparison sees
        // exactly "alt": the file was left as it was.
        QCOMPARE(kopf(ausgabe, 10), QByteArray("alt"));

        Fisheye::Kamera kam = kamera(200, 150);
        kam.ueberabtastung = 1;
        const QString gut = ordner.pfad(QStringLiteral("gut.jpg"));
        QVERIFY(Fisheye::speichere(Fisheye::raum(kam), gut));
        // The same observer is used again: a successful run replaces the existing file.
        RemapImage(daten, ordner.umgebung, laeufer, auftragFuer(gut, ausgabe, QSize(200, 150)));
        QVERIFY(istJpeg(ausgabe));
        QCOMPARE(bildGroesse(ausgabe), QSize(200, 150));
    }

    void fehler_data()
    {
        QTest::addColumn<Aenderung>("aenderung");
        // With an empty eingabeName the good photo is used.
        QTest::addColumn<QString>("eingabeName"); // "" : a good photo "foto.jpg"
        QTest::addColumn<QByteArray>("inhalt");   // content for eingabeName; empty: no file
        QTest::addColumn<QString>("ausgabeOrdner");
        // Whether the remapper should have been started before the failure.
        QTest::addColumn<bool>("gestartet");
        QTest::addColumn<QString>("erwartet");
        const Aenderung nichts = [](IniDaten&) {};
        // A path to a program that doesn't exist: started, but the start fails.
        QTest::newRow("Nona fehlt") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::PfadZuNona, "/nirgends/nona"); })
                                    << "" << QByteArray() << "" << true << "Das Programm /nirgends/nona ließ sich nicht starten";
        QTest::newRow("kein Nona gewählt") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Keiner); })
                                           << "" << QByteArray() << "" << false << "kein Pfad zu Nona";
        QTest::newRow("kaputtes Foto") << nichts << "kaputt.jpg" << QByteArray("kein JPEG") << "" << true
                                       << "Nona endete mit dem Status 1.\nMeldung von Nona:\n";
        // An input name with empty content: no file is written, so the remapper itself reports it.
        QTest::newRow("Foto fehlt") << nichts << "fehlt.jpg" << QByteArray() << "" << true << "Unable to open file";
        // a job needs an output format: refused before nona starts
        QTest::newRow("fremdes Format") << nichts << "foto.png" << QByteArray("png") << "" << false
                                        << "foto.png ist weder ein JPEG noch ein TIFF.";
        // The output path lies in a folder that doesn't exist: refused before the remapper starts.
        QTest::newRow("Ausgabeordner fehlt") << nichts << "" << QByteArray() << "gibt/es/nicht" << false << "lässt sich keine Datei anlegen";
        // A quote or line break in a path would break the quoted path in the script, so it is
        // refused before the run.
        QTest::newRow("Anführungszeichen im Pfad") << nichts << "das \"beste\".jpg" << QByteArray("jpg") << "" << false
                                                   << "enthält ein Anführungszeichen oder einen Zeilenumbruch";
        QTest::newRow("Zeilenumbruch im Pfad") << nichts << "zwei\nZeilen.jpg" << QByteArray("jpg") << "" << false
                                               << "enthält ein Anführungszeichen oder einen Zeilenumbruch";
        QTest::newRow("unbekannte Projektion") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::Projektion, "Fischauge"); })
                                               << "" << QByteArray() << "" << false << "unbekannte Projektion \"Fischauge\"";
        QTest::newRow("unbekanntes Objektiv") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::Objektiv, "Weitwinkel"); })
                                              << "" << QByteArray() << "" << false << "unbekannten Objektivtyp \"Weitwinkel\"";
        QTest::newRow("Sensor 7") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::Sensor, "7"); })
                                  << "" << QByteArray() << "" << false << "unbekannte Sensorgröße \"7\"";
        QTest::newRow("Größenmodus") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::Groessenmodus, "doppelt"); })
                                     << "" << QByteArray() << "" << false << "unbekannte Ausgabegröße \"doppelt\"";
        // Too wide for the projection is drawn as far as it goes; a lens formula without an angle is refused.
        QTest::newRow("Objektivformel ohne Winkel") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::Objektiv, "equisolides Fischauge"); d.setzeProfilWert(Ini::Profil::Brennweite, "3"); })
                                                    << "" << QByteArray() << "" << false << "Die Brennweite 3 mm ist für „equisolides Fischauge“ mit der Sensorgröße „(micro-) FourThirds“ zu kurz; die kürzeste mögliche ist 4,32666666666667 mm.";
        QTest::newRow("Brennweite kein Wert") << Aenderung([](IniDaten& d) { d.setzeProfilWert(Ini::Profil::Brennweite, "weit"); })
                                              << "" << QByteArray() << "" << false << "\"weit\" is an invalid float";
    }
    void fehler()
    {
        QFETCH(Aenderung, aenderung);
        QFETCH(QString, eingabeName);
        QFETCH(QByteArray, inhalt);
        QFETCH(QString, ausgabeOrdner);
        QFETCH(bool, gestartet);
        QFETCH(QString, erwartet);
        TestUmgebung::Arbeitsordner ordner;
        // The good photo is always written first; a row may then replace the input path.
        QString eingabe = ordner.pfad(QStringLiteral("foto.jpg"));
        Fisheye::Kamera k = kamera(200, 150);
        k.ueberabtastung = 1;
        QVERIFY(Fisheye::speichere(Fisheye::raum(k), eingabe));
        if (!eingabeName.isEmpty()) {
            eingabe = ordner.pfad(eingabeName);
            // A real PNG, so that only its format, not unreadable content, is the reason for the
            // refusal.
            if (eingabeName.endsWith(QStringLiteral(".png")))
                QVERIFY(Fisheye::raum(k).save(eingabe, "PNG"));
            else if (!inhalt.isEmpty()) {
                QFile datei(eingabe);
                QVERIFY(datei.open(QIODevice::WriteOnly));
                datei.write(inhalt);
            }
        }
        // The output in a folder that doesn't exist for the row that needs it.
        const QString ausgabe = ausgabeOrdner.isEmpty() ? ordner.pfad(QStringLiteral("ergebnis.jpg"))
                                                        : ordner.pfad(ausgabeOrdner + QStringLiteral("/ergebnis.jpg"));
        IniDaten daten = TestUmgebung::standardEinstellungen();
        aenderung(daten);
        // Taken after the inputs are written, so that they don't count as files left behind.
        const QStringList vorher = ordnerInhalt(ordner.ordner.path());
        BeobachtenderLaeufer laeufer;
        const QString text = fehlerText([&] { RemapImage(daten, ordner.umgebung, laeufer, auftragFuer(eingabe, ausgabe, QSize(200, 150))); });

        // Every failure message begins by naming the photo.
        QVERIFY2(text.startsWith(QStringLiteral("Nona konnte %1 nicht entzerren: ").arg(eingabe)), qPrintable(text));
        QVERIFY2(text.contains(erwartet), qPrintable(text));
        // Refusals before the run start nothing; failures of the run started the remapper exactly
        // once.
        QCOMPARE(laeufer.programme.size(), gestartet ? 1 : 0);
        // nothing left behind: no script, no work file, no output
        QCOMPARE(ordnerInhalt(ordner.umgebung.tempVerzeichnis), QStringList());
        // The folder holds exactly what it held before: no output and no partial file.
        QCOMPARE(ordnerInhalt(ordner.ordner.path()), vorher);
    }

    void fehlerTextDesLaufs_data()
    {
        QTest::addColumn<bool>("gestartet");
        QTest::addColumn<bool>("normal");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("fehlerAusgabe");
        QTest::addColumn<QString>("text");
        // Success gives no text, even if the remapper wrote to its error channel.
        QTest::newRow("Erfolg") << true << true << 0 << QByteArray("harmless note\n") << "";
        QTest::newRow("nicht gestartet") << false << false << -1 << QByteArray() << "Das Programm /x/nona ließ sich nicht starten (No such file).";
        // Not ended normally counts as a crash, whatever the exit code says.
        QTest::newRow("abgestürzt") << true << false << 0 << QByteArray() << "Nona ist abgestürzt.";
        // The message is tidied: CR LF becomes LF, blank lines and trailing spaces go, the final
        // newline is dropped.
        QTest::newRow("Status 1 mit Meldung") << true << true << 1 << QByteArray("caught exception: \n\nPrecondition violation!\r\nUnable to open file 'a.jpg'.\n")
                                               << "Nona endete mit dem Status 1.\nMeldung von Nona:\ncaught exception:\nPrecondition violation!\nUnable to open file 'a.jpg'.";
        // Of eight lines only the last six are kept: "3" to "8".
        QTest::newRow("nur die letzten Zeilen") << true << true << 2 << QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n")
                                                << "Nona endete mit dem Status 2.\nMeldung von Nona:\n3\n4\n5\n6\n7\n8";
    }
    void fehlerTextDesLaufs()
    {
        QFETCH(bool, gestartet);
        QFETCH(bool, normal);
        QFETCH(int, status);
        QFETCH(QByteArray, fehlerAusgabe);
        QFETCH(QString, text);
        // A result built by hand, without a process, to test the text alone.
        ProzessErgebnis e;
        e.gestartet = gestartet;
        e.normalBeendet = normal;
        e.exitCode = status;
        e.fehlerAusgabe = fehlerAusgabe;
        // Set in every row, but appears in the text only when the start failed.
        e.startFehler = QStringLiteral("No such file");
        QCOMPARE(NonaFehlerText(QStringLiteral("/x/nona"), e), text);
    }

    void langeMeldungGekuerzt()
    {
        // 5000 characters are cut to at most 601, beginning with an ellipsis to show the cut.
        const QString ende = NonaMeldungsende(QByteArray(5000, 'x'));
        QVERIFY(ende.size() <= 601);
        QVERIFY(ende.startsWith(QStringLiteral("…")));
    }

    void gleichzeitigeAuftraegeImSelbenOrdner_data()
    {
        QTest::addColumn<bool>("einArbeitsordner");
        // Two runs, each with its own work folder.
        QTest::newRow("zwei Läufe") << false;
        // the window's preview remaps beside its batch in the same work directory
        QTest::newRow("Vorschau und Stapel") << true;
    }

    void gleichzeitigeAuftraegeImSelbenOrdner()
    {
        // Two jobs write into one folder at the same time, from photos of different sizes, so that a job
        // that ran on the other's script would leave a picture of the wrong size.
        QFETCH(bool, einArbeitsordner);
        // Two work folders; the second row uses only the first.
        TestUmgebung::Arbeitsordner a, b;
        QTemporaryDir ziel;
        // Different sizes, so that a job that used the other's script would leave a picture of the
        // wrong size.
        const QSize groesseA(300, 200), groesseB(240, 180);
        const QString eingabeA = ziel.filePath(QStringLiteral("foto_a.jpg"));
        const QString eingabeB = ziel.filePath(QStringLiteral("foto_b.jpg"));
        for (const auto& [eingabe, groesse] : {std::pair{eingabeA, groesseA}, std::pair{eingabeB, groesseB}}) {
            Fisheye::Kamera k = kamera(groesse.width(), groesse.height());
            k.ueberabtastung = 1;
            QVERIFY(Fisheye::speichere(Fisheye::raum(k), eingabe));
        }
        const IniDaten daten = TestUmgebung::standardEinstellungen();
        QString fehlerA, fehlerB;
        // Each thread has its own runner and repeats its job up to three times while no error
        // arises, to widen the window in which the two overlap.
        auto lauf = [&](const Arbeitsumgebung& umgebung, const QString& eingabe, QSize groesse, const QString& ausgabe,
                        QString& fehler) {
            QProzessLaeufer laeufer;
            for (int i = 0; i < 3 && fehler.isEmpty(); ++i)
                fehler = fehlerText([&] { RemapImage(daten, umgebung, laeufer, auftragFuer(eingabe, ausgabe, groesse)); });
        };
        // In the preview row both jobs share one work folder, so their script names must differ.
        const Arbeitsumgebung& umgebungB = einArbeitsordner ? a.umgebung : b.umgebung;
        // std::thread copies its arguments, so the environment and the error string are passed by
        // reference wrappers.
        std::thread t1(lauf, std::cref(a.umgebung), eingabeA, groesseA, ziel.filePath(QStringLiteral("a.jpg")), std::ref(fehlerA));
        std::thread t2(lauf, std::cref(umgebungB), eingabeB, groesseB, ziel.filePath(QStringLiteral("b.jpg")), std::ref(fehlerB));
        t1.join();
        t2.join();
        QCOMPARE(fehlerA, QString());
        QCOMPARE(fehlerB, QString());
        // Only the two outputs and the two inputs remain in the target folder.
        QCOMPARE(ordnerInhalt(ziel.path()), (QStringList{"a.jpg", "b.jpg", "foto_a.jpg", "foto_b.jpg"}));
        QCOMPARE(bildGroesse(ziel.filePath("a.jpg")), groesseA);
        QCOMPARE(bildGroesse(ziel.filePath("b.jpg")), groesseB);
        // The shared work folder is empty afterwards.
        QCOMPARE(ordnerInhalt(a.umgebung.tempVerzeichnis), QStringList());
    }

    // A canvas above the pixel limit is refused before the remapper starts, naming the size.
    void riesigeLeinwandStartetNichts()
    {
        TestUmgebung::Arbeitsordner ordner;
        const QString eingabe = ordner.pfad(QStringLiteral("foto.jpg"));
        Fisheye::Kamera k = kamera(200, 150);
        k.ueberabtastung = 1;
        QVERIFY(Fisheye::speichere(Fisheye::raum(k), eingabe));
        BeobachtenderLaeufer laeufer;
        // In the default size mode the canvas has the photo's size: one row above 600 megapixels.
        try {
            // The job claims 30000 x 20001 (600,030,000 pixels) for a 200 x 150 photo, so the
            // refusal comes from the stated size before the photo is read.
            RemapImage(TestUmgebung::standardEinstellungen(), ordner.umgebung, laeufer,
                       auftragFuer(eingabe, ordner.pfad(QStringLiteral("ergebnis.jpg")), QSize(30000, 20001)));
            QFAIL("the canvas must be refused");
        } catch (const VorlanAblehnung& a) {
            QVERIFY2(a.text().contains(QStringLiteral("Das Ergebnis für")) && a.text().contains(QStringLiteral("Pixeln"))
                         && a.text().contains(QStringLiteral("foto.jpg")),
                     qPrintable(a.text()));
        } catch (const VorlanFehler& f) {
            QFAIL(qPrintable(f.text()));
        }
        // The remapper was never started.
        QVERIFY(laeufer.programme.isEmpty());
        // The refusal left no script in the work folder.
        QCOMPARE(ordnerInhalt(ordner.umgebung.tempVerzeichnis), QStringList());
    }
};

// QTEST_MAIN, unlike the Linse test, creates an application object for the image classes these
// tests use.
QTEST_MAIN(NonaTest)
#include "nona_test.moc"
