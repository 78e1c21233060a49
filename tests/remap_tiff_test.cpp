// TIFF photos of every layout through the built-in remapper (vorlan-remap): strips and tiles, contiguous and
// planar, 8 and 16 bits, no compression, LZW, Deflate, PackBits and JPEG, with and without alpha, orientation
// tags 1, 3 and 6, and the layouts only libtiff's RGBA interface reads. Each result must display like the
// result of a plain contiguous copy of the same pixels (both shown with the photo's orientation, as the program
// copies the tag), keep its depth and its mask; a photo of floats is refused by name. The files are made
// with ImageMagick and libtiff's own tools; the work copy for nona (SchreibeTiffKopie) is held against nona.
#include "imaging/BildSchreiber.h"
#include "imaging/Quellbild.h"
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"

#include "TestUmgebung.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Lauf {
    int status = -1;
    QByteArray ausgabe;
    QString fehler;
};

Lauf starte(const QString& programm, const QStringList& argumente)
{
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

QString werkzeug(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// ImageMagick's names for the orientation tag's values used here.
QString orientierungsName(int o)
{
    return o == 3 ? QStringLiteral("BottomRight") : o == 6 ? QStringLiteral("RightTop") : QStringLiteral("TopLeft");
}

// A picture as a viewer shows it: ImageMagick turns it by its orientation (the file's tag, or `orientierung`
// for a file without one) and gives 8-bit RGBA.
struct Anzeige {
    int breite = 0;
    int hoehe = 0;
    QByteArray rgba;
};

Anzeige zeige(const QString& pfad, int orientierung = 0)
{
    QStringList argumente{pfad};
    if (orientierung > 0)
        argumente << QStringLiteral("-orient") << orientierungsName(orientierung);
    argumente << QStringLiteral("-auto-orient") << QStringLiteral("-depth") << QStringLiteral("8")
              << QStringLiteral("-format") << QStringLiteral("%w %h\\n") << QStringLiteral("-write")
              << QStringLiteral("info:-") << QStringLiteral("RGBA:-");
    const Lauf lauf = starte(werkzeug("convert"), argumente);
    Anzeige a;
    const int zeilenEnde = lauf.ausgabe.indexOf('\n');
    if (lauf.status != 0 || zeilenEnde < 0)
        return a;
    const QList<QByteArray> groesse = lauf.ausgabe.left(zeilenEnde).split(' ');
    a.breite = groesse.value(0).toInt();
    a.hoehe = groesse.value(1).toInt();
    a.rgba = lauf.ausgabe.mid(zeilenEnde + 1);
    if (a.rgba.size() != static_cast<qsizetype>(a.breite) * a.hoehe * 4)
        a = {};
    return a;
}

struct Vergleich {
    double mittel = 0;          // mean absolute difference where both are opaque, 8-bit levels
    int groesste = 0;
    long alphaAnders = 0;       // pixels opaque in one only
    long tiefTransparent = 0;   // pixels of the reference well inside a transparent area...
    long tiefDurchgelassen = 0; // ...that the other shows
    long gesehen = 0;
    QString text() const
    {
        return QStringLiteral("mittel %1, größte %2, Alpha anders %3, tief transparent %4 (davon sichtbar %5), "
                              "gesehen %6")
            .arg(mittel, 0, 'f', 3)
            .arg(groesste)
            .arg(alphaAnders)
            .arg(tiefTransparent)
            .arg(tiefDurchgelassen)
            .arg(gesehen);
    }
};

Vergleich vergleiche(const Anzeige& a, const Anzeige& referenz)
{
    Vergleich v;
    long summe = 0;
    auto alpha = [&](const Anzeige& b, int x, int y) {
        return static_cast<uchar>(b.rgba[(static_cast<qsizetype>(y) * b.breite + x) * 4 + 3]);
    };
    for (int y = 0; y < referenz.hoehe; ++y)
        for (int x = 0; x < referenz.breite; ++x) {
            const int aa = alpha(a, x, y), ar = alpha(referenz, x, y);
            if (ar == 0) {
                bool tief = true;
                for (int j = -2; j <= 2 && tief; ++j)
                    for (int i = -2; i <= 2 && tief; ++i) {
                        const int u = std::clamp(x + i, 0, referenz.breite - 1), w = std::clamp(y + j, 0, referenz.hoehe - 1);
                        tief = alpha(referenz, u, w) == 0;
                    }
                if (tief) {
                    ++v.tiefTransparent;
                    v.tiefDurchgelassen += aa != 0;
                }
            }
            if ((aa == 0) != (ar == 0)) {
                ++v.alphaAnders;
                continue;
            }
            if (ar == 0)
                continue;
            ++v.gesehen;
            for (int c = 0; c < 3; ++c) {
                const qsizetype i = (static_cast<qsizetype>(y) * referenz.breite + x) * 4 + c;
                const int d = std::abs(static_cast<uchar>(a.rgba[i]) - static_cast<uchar>(referenz.rgba[i]));
                summe += d;
                v.groesste = std::max(v.groesste, d);
            }
        }
    if (v.gesehen > 0)
        v.mittel = static_cast<double>(summe) / (3.0 * v.gesehen);
    return v;
}

struct TiffKopf {
    int bits = 0;
    int proben = 0;
    int extra = -1; // type of the first extra sample, -1 without
    int orientierung = 0;
    bool planar = false;
};

TiffKopf kopf(const QString& pfad)
{
    TiffKopf k;
    TIFF* tif = TIFFOpen(QFile::encodeName(pfad).constData(), "r");
    if (!tif)
        return k;
    uint16_t bits = 0, proben = 0, anzahl = 0, orientierung = 0, anordnung = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &anordnung);
    k.planar = anordnung == PLANARCONFIG_SEPARATE;
    uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &proben);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientierung);
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &anzahl, &extra) && anzahl > 0)
        k.extra = extra[0];
    k.bits = bits;
    k.proben = proben;
    k.orientierung = orientierung;
    TIFFClose(tif);
    return k;
}

// The job for every photo: a turned and tilted view, so that the photo's pixel order shows in the result.
QString skript(const QString& foto)
{
    return QStringLiteral("p f0 w120 h90 v60 n\"TIFF c:LZW\"\no w120 h90 f0 v60 y3 p2 r5 n\"%1\"\nm i2\n").arg(foto);
}

} // namespace

class RemapTiffTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;
    QString m_motiv, m_maske;
    QHash<QString, QString> m_referenzen; // plain copy -> its result

    QString pfad(const QString& name) const { return m_ordner.filePath(name); }

    // Runs the script for `foto` through vorlan-remap; the result's path, or empty with the message.
    QString remap(const QString& foto, const QString& name, Lauf* lauf = nullptr)
    {
        const QString skriptPfad = pfad(name + QStringLiteral(".pto"));
        QFile datei(skriptPfad);
        if (!datei.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        datei.write(skript(foto).toUtf8());
        datei.close();
        const Lauf l = starte(TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-remap"),
                              {QStringLiteral("-o"), pfad(name), skriptPfad});
        if (lauf)
            *lauf = l;
        if (l.status != 0)
            return {};
        return pfad(name + QStringLiteral(".tif"));
    }

    // Makes the photo of one layout (named after the current data row) and its plain copy, whose result is
    // the reference; `profil`: an ICC profile to embed.
    void baueFoto(const QString& art, int bits, const QString& alpha, const QStringList& aufbau, int orientierung,
                  const QString& profil, QString& foto, QString& schlicht, QString& schluessel)
    {
        schluessel = QStringLiteral("%1_%2_%3").arg(art).arg(bits).arg(alpha.isEmpty() ? QStringLiteral("ohne") : alpha);

        // the photo's pixels, contiguous and uncompressed, as ImageMagick writes them; its plain copy (itself,
        // for RGB and grey) read the way it always was
        const bool direkt = art == QLatin1String("rgb") || art == QLatin1String("grau");
        if (!profil.isEmpty())
            schluessel += QStringLiteral("_icc");
        const QString quelle = pfad(QStringLiteral("quelle_%1.tif").arg(schluessel));
        schlicht = direkt ? quelle : pfad(QStringLiteral("schlicht_%1.tif").arg(schluessel));
        if (!QFile::exists(quelle)) {
            QStringList a{m_motiv};
            if (!alpha.isEmpty())
                a << m_maske << QStringLiteral("-alpha") << QStringLiteral("off") << QStringLiteral("-compose")
                  << QStringLiteral("CopyOpacity") << QStringLiteral("-composite");
            if (art == QLatin1String("grau"))
                a << QStringLiteral("-colorspace") << QStringLiteral("Gray");
            else if (art == QLatin1String("palette"))
                a << QStringLiteral("-colors") << QStringLiteral("64") << QStringLiteral("-type") << QStringLiteral("Palette");
            else if (art == QLatin1String("bilevel"))
                a << QStringLiteral("-monochrome") << QStringLiteral("-depth") << QStringLiteral("1");
            else if (art == QLatin1String("cmyk"))
                a << QStringLiteral("-colorspace") << QStringLiteral("CMYK");
            if (!alpha.isEmpty())
                a << QStringLiteral("-define") << QStringLiteral("tiff:alpha=") + alpha;
            if (art != QLatin1String("bilevel"))
                a << QStringLiteral("-depth") << QString::number(bits);
            if (!profil.isEmpty())
                a << QStringLiteral("-profile") << profil;
            a << QStringLiteral("-compress") << QStringLiteral("none") << quelle;
            Lauf l = starte(werkzeug("convert"), a);
            QVERIFY2(l.status == 0, qPrintable(l.fehler));
            if (!direkt) {
                l = starte(werkzeug("convert"), {quelle, QStringLiteral("-colorspace"), QStringLiteral("sRGB"),
                                                 QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("-depth"),
                                                 QStringLiteral("8"), QStringLiteral("-compress"), QStringLiteral("none"), schlicht});
                QVERIFY2(l.status == 0, qPrintable(l.fehler));
            }
        }
        const TiffKopf quellKopf = kopf(quelle);
        QCOMPARE(quellKopf.extra, alpha.isEmpty() ? -1 : alpha == QLatin1String("associated") ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA);

        // the layout, and the orientation tag as a camera or an editor sets it
        foto = pfad(QStringLiteral("foto_%1.tif").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"))));
        Lauf l = aufbau.value(0) == QLatin1String("convert")
                     ? starte(werkzeug("convert"), QStringList{quelle} + aufbau.mid(1) + QStringList{foto})
                     : starte(werkzeug("tiffcp"), aufbau + QStringList{quelle, foto});
        QVERIFY2(l.status == 0, qPrintable(l.fehler));
        if (orientierung != 1) {
            l = starte(werkzeug("tiffset"), {QStringLiteral("-s"), QStringLiteral("274"), QString::number(orientierung), foto});
            QVERIFY2(l.status == 0, qPrintable(l.fehler));
        }
    }

private slots:
    void initTestCase()
    {
        for (const char* name : {"convert", "tiffcp", "tiffset"})
            QVERIFY2(!werkzeug(name).isEmpty(), name);
        // a motif that is told from its turned and mirrored forms, with crisp edges; the mask's hole and its
        // stripe are transparent
        m_motiv = pfad(QStringLiteral("motiv.png"));
        m_maske = pfad(QStringLiteral("maske.png"));
        Lauf l = starte(werkzeug("convert"),
                        {QStringLiteral("-size"), QStringLiteral("120x90"), QStringLiteral("gradient:#d02010-#1040c0"),
                         QStringLiteral("+antialias"), QStringLiteral("-fill"), QStringLiteral("#20e040"),
                         QStringLiteral("-draw"), QStringLiteral("rectangle 8,6 44,30"), QStringLiteral("-fill"),
                         QStringLiteral("#f0f020"), QStringLiteral("-draw"), QStringLiteral("circle 92,64 92,80"),
                         QStringLiteral("-fill"), QStringLiteral("#ffffff"), QStringLiteral("-draw"),
                         QStringLiteral("rectangle 70,10 74,50"), QStringLiteral("-depth"), QStringLiteral("16"), m_motiv});
        QVERIFY2(l.status == 0, qPrintable(l.fehler));
        l = starte(werkzeug("convert"),
                   {QStringLiteral("-size"), QStringLiteral("120x90"), QStringLiteral("xc:white"), QStringLiteral("+antialias"),
                    QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("-draw"),
                    QStringLiteral("circle 40,58 40,76"), QStringLiteral("-draw"), QStringLiteral("rectangle 84,0 100,40"),
                    m_maske});
        QVERIFY2(l.status == 0, qPrintable(l.fehler));
    }

    void layouts_data()
    {
        QTest::addColumn<QString>("art");     // rgb, grau, palette, bilevel, cmyk
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("alpha");   // "", unassociated, associated
        QTest::addColumn<QStringList>("aufbau"); // tiffcp's options, or ImageMagick's after "convert"
        QTest::addColumn<int>("orientierung");
        QTest::addColumn<bool>("verlustfrei");

        const QStringList streifen{QStringLiteral("-s"), QStringLiteral("-r"), QStringLiteral("16")};
        const QStringList kacheln{QStringLiteral("-t"), QStringLiteral("-w"), QStringLiteral("32"), QStringLiteral("-l"),
                                  QStringLiteral("32")};
        const QStringList planar{QStringLiteral("-p"), QStringLiteral("separate")};
        auto c = [](const char* k) { return QStringList{QStringLiteral("-c"), QString::fromLatin1(k)}; };
        // tiffcp turns only 8-bit files planar (and tiles 16-bit planar ones wrongly): ImageMagick makes those
        auto magick = [](const char* kompression, bool gekachelt) {
            QStringList a{QStringLiteral("convert"), QStringLiteral("-interlace"), QStringLiteral("Plane"),
                          QStringLiteral("-compress"), QString::fromLatin1(kompression)};
            if (gekachelt)
                a << QStringLiteral("-define") << QStringLiteral("tiff:tile-geometry=32x32");
            return a;
        };
        const QString ohne, una = QStringLiteral("unassociated"), ass = QStringLiteral("associated");

        QTest::newRow("RGB 8 Streifen LZW, 1") << "rgb" << 8 << ohne << streifen + c("lzw") << 1 << true;
        QTest::newRow("RGB 8 Kacheln, 3") << "rgb" << 8 << ohne << kacheln + c("none") << 3 << true;
        QTest::newRow("RGB 8 Kacheln Deflate, 6") << "rgb" << 8 << ohne << kacheln + c("zip") << 6 << true;
        QTest::newRow("RGB 8 planar LZW, 3") << "rgb" << 8 << ohne << streifen + planar + c("lzw") << 3 << true;
        QTest::newRow("RGB 8 planar Kacheln PackBits, 6") << "rgb" << 8 << ohne << kacheln + planar + c("packbits") << 6 << true;
        QTest::newRow("RGB 16 Streifen, 6") << "rgb" << 16 << ohne << streifen + c("none") << 6 << true;
        QTest::newRow("RGB 16 Kacheln, 1") << "rgb" << 16 << ohne << kacheln + c("none") << 1 << true;
        QTest::newRow("RGB 16 planar Deflate, 3") << "rgb" << 16 << ohne << magick("Zip", false) << 3 << true;
        QTest::newRow("RGB 16 planar Kacheln LZW, 6") << "rgb" << 16 << ohne << magick("LZW", true) << 6 << true;
        QTest::newRow("RGBA 8 Streifen, 1") << "rgb" << 8 << una << streifen + c("none") << 1 << true;
        QTest::newRow("RGBA 8 Kacheln LZW, 3") << "rgb" << 8 << una << kacheln + c("lzw") << 3 << true;
        QTest::newRow("RGBA 8 planar Deflate, 6") << "rgb" << 8 << una << streifen + planar + c("zip") << 6 << true;
        QTest::newRow("RGBA 8 assoziiert Kacheln, 1") << "rgb" << 8 << ass << kacheln + c("none") << 1 << true;
        QTest::newRow("RGBA 16 Streifen LZW, 3") << "rgb" << 16 << una << streifen + c("lzw") << 3 << true;
        QTest::newRow("RGBA 16 planar Kacheln, 1") << "rgb" << 16 << una << magick("None", true) << 1 << true;
        QTest::newRow("RGBA 16 planar PackBits, 6") << "rgb" << 16 << una << magick("RLE", false) << 6 << true;
        QTest::newRow("Grau 8 Kacheln, 3") << "grau" << 8 << ohne << kacheln + c("lzw") << 3 << true;
        QTest::newRow("Grau mit Alpha 8 planar, 6") << "grau" << 8 << una << streifen + planar + c("zip") << 6 << true;
        QTest::newRow("Grau mit Alpha 16 Kacheln, 3") << "grau" << 16 << una << kacheln + c("zip") << 3 << true;
        QTest::newRow("JPEG YCbCr Streifen, 3") << "rgb" << 8 << ohne << streifen + c("jpeg:95") << 3 << false;
        QTest::newRow("JPEG YCbCr Kacheln, 6") << "rgb" << 8 << ohne << kacheln + c("jpeg:95") << 6 << false;
        QTest::newRow("JPEG RGB mit Alpha, 1") << "rgb" << 8 << una << streifen + c("jpeg:r:95") << 1 << false;
        QTest::newRow("JPEG RGB mit Alpha Kacheln, 3") << "rgb" << 8 << una << kacheln + c("jpeg:r:95") << 3 << false;
        QTest::newRow("Palette, 3") << "palette" << 8 << ohne << streifen + c("lzw") << 3 << true;
        QTest::newRow("Palette Kacheln, 6") << "palette" << 8 << ohne << kacheln + c("none") << 6 << true;
        QTest::newRow("Bilevel, 6") << "bilevel" << 1 << ohne << streifen + c("packbits") << 6 << true;
        QTest::newRow("CMYK Kacheln, 3") << "cmyk" << 8 << ohne << kacheln + c("lzw") << 3 << true;
    }
    void layouts()
    {
        QFETCH(QString, art);
        QFETCH(int, bits);
        QFETCH(QString, alpha);
        QFETCH(QStringList, aufbau);
        QFETCH(int, orientierung);
        QFETCH(bool, verlustfrei);
        QString foto, schlicht, schluessel;
        baueFoto(art, bits, alpha, aufbau, orientierung, {}, foto, schlicht, schluessel);
        if (QTest::currentTestFailed())
            return;
        const TiffKopf fotoKopf = kopf(foto);
        QCOMPARE(fotoKopf.orientierung, orientierung);
        QCOMPARE(fotoKopf.planar, aufbau.contains(QStringLiteral("Plane")) || aufbau.contains(QStringLiteral("separate")));
        if (verlustfrei && !(art == QLatin1String("grau") && fotoKopf.planar)) {
            // the file shows what the plain copy shows, turned by the tag (ImageMagick reads JPEG-compressed
            // TIFFs through libtiff's RGBA interface, which applies the tag before ImageMagick does again, and
            // misreads planar grey + alpha: it cannot vouch for those)
            const Vergleich eingabe = vergleiche(zeige(foto), zeige(schlicht, orientierung));
            QVERIFY2(eingabe.alphaAnders == 0 && eingabe.mittel < 1, qPrintable(eingabe.text()));
        }

        // both through the remapper, shown with the photo's orientation as the program copies the tag
        if (!m_referenzen.contains(schlicht)) {
            Lauf r;
            m_referenzen[schlicht] = remap(schlicht, QStringLiteral("referenz_%1").arg(schluessel), &r);
            QVERIFY2(!m_referenzen[schlicht].isEmpty(), qPrintable(r.fehler));
        }
        Lauf r;
        const QString ergebnis = remap(foto, QStringLiteral("ergebnis"), &r);
        QVERIFY2(!ergebnis.isEmpty(), qPrintable(r.fehler));
        const Anzeige zeigt = zeige(ergebnis, orientierung);
        const Anzeige soll = zeige(m_referenzen[schlicht], orientierung);
        QCOMPARE(zeigt.breite, orientierung == 6 ? 90 : 120);
        QCOMPARE(zeigt.breite, soll.breite);
        QCOMPARE(zeigt.hoehe, soll.hoehe);
        const Vergleich v = vergleiche(zeigt, soll);
        qInfo("%s", qPrintable(v.text()));
        QVERIFY2(v.gesehen > 6000, qPrintable(v.text()));
        if (verlustfrei) {
            QVERIFY2(v.groesste <= 1 && v.alphaAnders == 0, qPrintable(v.text()));
        } else {
            // JPEG's loss; its ringing leaves faint alpha near the mask's edges, which nona counts as seen too
            QVERIFY2(v.mittel < 4 && v.alphaAnders < 600, qPrintable(v.text()));
        }
        // the mask: the photo's transparent areas stay transparent
        if (!alpha.isEmpty())
            QVERIFY2(v.tiefTransparent > 1000 && v.tiefDurchgelassen <= (verlustfrei ? 0 : v.tiefTransparent / 10),
                     qPrintable(v.text()));

        // the depth: 16-bit photos stay 16-bit; RGB(A) or grey + alpha with the mask as unassociated alpha
        const TiffKopf aus = kopf(ergebnis);
        const bool direkt = art == QLatin1String("rgb") || art == QLatin1String("grau");
        QCOMPARE(aus.bits, direkt ? bits : 8);
        QCOMPARE(aus.proben, art == QLatin1String("grau") || art == QLatin1String("bilevel") ? 2 : 4);
        QCOMPARE(aus.extra, int(EXTRASAMPLE_UNASSALPHA));
    }

    // A work copy for nona of a layout it may misread: the photo's own pixels (stored order, depth, alpha, ICC
    // profile) as a plain contiguous TIFF. It reads back the same, and nona's result from it is the built-in
    // remapper's from the photo.
    void kopieFuerNona_data()
    {
        QTest::addColumn<QString>("art");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("alpha");
        QTest::addColumn<QStringList>("aufbau");
        QTest::addColumn<int>("orientierung");
        const QStringList planarKacheln{QStringLiteral("convert"), QStringLiteral("-interlace"), QStringLiteral("Plane"),
                                        QStringLiteral("-define"), QStringLiteral("tiff:tile-geometry=32x32"),
                                        QStringLiteral("-compress"), QStringLiteral("LZW")};
        const QStringList kacheln{QStringLiteral("-t"), QStringLiteral("-w"), QStringLiteral("32"), QStringLiteral("-l"),
                                  QStringLiteral("32"), QStringLiteral("-c"), QStringLiteral("zip")};
        QTest::newRow("Kopie RGBA 16 planar Kacheln, 6") << "rgb" << 16 << "unassociated" << planarKacheln << 6;
        QTest::newRow("Kopie Grau mit Alpha 8 Kacheln, 3") << "grau" << 8 << "unassociated" << kacheln << 3;
        QTest::newRow("Kopie Palette Kacheln, 3") << "palette" << 8 << "" << kacheln << 3;
    }
    void kopieFuerNona()
    {
        QFETCH(QString, art);
        QFETCH(int, bits);
        QFETCH(QString, alpha);
        QFETCH(QStringList, aufbau);
        QFETCH(int, orientierung);
        QVERIFY2(!TestUmgebung::nona().isEmpty(), "nona fehlt");
        const QString profil = pfad(QStringLiteral("profil.icc"));
        const Quellbild mitProfil =
            LiesQuellbild(TestUmgebung::testDaten(QStringLiteral("orientierung_2.jpg")).toStdString());
        QVERIFY(!mitProfil.icc.empty());
        {
            QFile f(profil);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(reinterpret_cast<const char*>(mitProfil.icc.data()), static_cast<qint64>(mitProfil.icc.size()));
        }
        QString foto, schlicht, schluessel;
        baueFoto(art, bits, alpha, aufbau, orientierung, profil, foto, schlicht, schluessel);
        if (QTest::currentTestFailed())
            return;

        const Quellbild bild = LiesQuellbild(foto.toStdString());
        QCOMPARE(bild.icc, mitProfil.icc);
        const QString kopie = pfad(QStringLiteral("kopie.tif"));
        SchreibeTiffKopie(bild, kopie.toStdString());
        const TiffKopf k = kopf(kopie);
        QVERIFY(!k.planar);
        QCOMPARE(k.orientierung, 1);
        QCOMPARE(k.bits, bild.sechzehn ? 16 : 8);
        QCOMPARE(k.proben, (bild.grau ? 1 : 3) + (bild.alpha ? 1 : 0));
        const Quellbild zurueck = LiesQuellbild(kopie.toStdString());
        QCOMPARE(zurueck.breite, bild.breite);
        QCOMPARE(zurueck.hoehe, bild.hoehe);
        QCOMPARE(zurueck.sechzehn, bits == 16);
        QCOMPARE(zurueck.alpha, !alpha.isEmpty());
        QCOMPARE(zurueck.grau, bild.grau);
        QCOMPARE(zurueck.icc, bild.icc);
        QVERIFY(std::memcmp(zurueck.speicher.daten(), bild.speicher.daten(), bild.speicher.groesse()) == 0);

        Lauf r;
        const QString eigen = remap(foto, QStringLiteral("eigen"), &r);
        QVERIFY2(!eigen.isEmpty(), qPrintable(r.fehler));
        const QString skriptPfad = pfad(QStringLiteral("nona.pto"));
        {
            QFile f(skriptPfad);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(skript(kopie).toUtf8());
        }
        const Lauf n = starte(TestUmgebung::nona(), {QStringLiteral("-o"), pfad(QStringLiteral("nona")), skriptPfad});
        QVERIFY2(n.status == 0, qPrintable(n.fehler));
        const Vergleich v = vergleiche(zeige(pfad(QStringLiteral("nona.tif")), orientierung), zeige(eigen, orientierung));
        qInfo("%s", qPrintable(v.text()));
        QVERIFY2(v.gesehen > 6000 && v.groesste <= 1 && v.alphaAnders == 0, qPrintable(v.text()));
    }

    void gleitkommaAbgelehnt()
    {
        const QString foto = pfad(QStringLiteral("gleitkomma.tif"));
        Lauf l = starte(werkzeug("convert"), {m_motiv, QStringLiteral("-define"), QStringLiteral("quantum:format=floating-point"),
                                             QStringLiteral("-depth"), QStringLiteral("32"), foto});
        QVERIFY2(l.status == 0, qPrintable(l.fehler));
        QVERIFY(remap(foto, QStringLiteral("gleitkomma_aus"), &l).isEmpty());
        QCOMPARE(l.status, 1);
        QVERIFY2(l.fehler.contains(foto) && l.fehler.contains(QStringLiteral("Gleitkomma")), qPrintable(l.fehler));
        QVERIFY(!QFile::exists(pfad(QStringLiteral("gleitkomma_aus.tif"))));
    }
};

QTEST_GUILESS_MAIN(RemapTiffTest)
#include "remap_tiff_test.moc"
