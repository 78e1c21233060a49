// The built-in remapper at its limits: a photo past 2^31 bytes, threads that cannot be started or are too
// many, damaged and giant photos, giant results and scripts that are no scripts. vorlan-remap on its own
// refuses them with a German message naming the cause and status 1, and leaves no work file behind.
#include "imaging/Quellbild.h"
#include "remap/Grenzen.h"
#include "remap/RemapParameter.h"
#include "remap/Renderer.h"
#include "remap/Vorschau.h"

#include "TestUmgebung.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <sys/resource.h>
#include <tiffio.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

struct Lauf {
    int status = -1;
    QString fehler;
};

// Runs vorlan-remap; `vorher` runs in the child before the program starts (resource limits).
Lauf starte(const QStringList& argumente, const std::function<void()>& vorher = {})
{
    QProcess p;
    if (vorher)
        p.setChildProcessModifier(vorher);
    p.start(TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-remap"), argumente);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

QByteArray lies(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void schreibe(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(inhalt), inhalt.size());
}

// A photo with something to see: colour ramps and a few bars.
QImage motiv(int breite, int hoehe)
{
    QImage bild(breite, hoehe, QImage::Format_RGB888);
    for (int y = 0; y < hoehe; ++y)
        for (int x = 0; x < breite; ++x)
            bild.setPixelColor(x, y, QColor((x * 255) / breite, (y * 255) / hoehe, (x / 10 + y / 10) % 2 ? 200 : 40));
    return bild;
}

uint8_t muster(int x, int y, int c) { return static_cast<uint8_t>((x * 7 + y * 13 + c * 61) % 251); }

} // namespace

class RemapGrenzenTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;
    QString m_foto;
    std::unique_ptr<Quellbild> m_gross;

    QString pfad(const QString& name) const { return m_ordner.filePath(name); }
    int arbeitsdateien() const
    {
        return static_cast<int>(QDir(m_ordner.path()).entryList({QStringLiteral(".vorlan-*")}, QDir::Hidden | QDir::Files | QDir::Dirs).size());
    }
    QString skript(const QString& foto, int w = 200, int h = 150, const QString& format = QStringLiteral("TIFF c:NONE"))
    {
        return QStringLiteral("p f0 w%1 h%2 v70 n\"%3\"\no w200 h150 f3 v120 r4 n\"%4\"\nm i2\n").arg(w).arg(h).arg(format, foto);
    }

private slots:
    void initTestCase()
    {
        m_foto = pfad(QStringLiteral("foto.jpg"));
        QVERIFY(motiv(200, 150).save(m_foto, "JPG", 92));
    }

    // The vector kernel's offset into the photo was a 32-bit int: a photo past 2^31 bytes crashed. Only the
    // rows around the far rows the test reads are touched, so the buffer costs no more memory than that.
    void fotoUeber2GB_data()
    {
        QTest::addColumn<int>("interpolator");
        QTest::newRow("spline36, Vektorkern") << 2;
        QTest::newRow("sinc, Einzelpfad") << 3;
    }
    void fotoUeber2GB()
    {
        QFETCH(int, interpolator);
        constexpr int W = 40000, H = 14000, Versatz = 13400, N = 400;
        static_assert(int64_t(W) * 4 * (Versatz + 40) > (int64_t(1) << 31));
        if (!m_gross) { // built once for both rows
            m_gross = std::make_unique<Quellbild>();
            m_gross->breite = W;
            m_gross->hoehe = H;
            m_gross->speicher = GrossPuffer(static_cast<size_t>(W) * H * 4);
            QVERIFY(m_gross->speicher.groesse() > (size_t(1) << 31));
        }
        Quellbild& gross = *m_gross;
        Quellbild klein;
        klein.breite = N;
        klein.hoehe = N;
        klein.speicher = GrossPuffer(static_cast<size_t>(N) * N * 4);
        std::memset(klein.speicher.daten(), 0, klein.speicher.groesse());
        // the same pattern in rows [40, 360) of the small photo and [Versatz + 40, Versatz + 360) of the big one
        for (int y = 0; y < N; ++y) {
            uint8_t* k = klein.speicher.daten() + static_cast<size_t>(y) * N * 4;
            uint8_t* g = gross.speicher.daten() + static_cast<size_t>(Versatz + y) * W * 4;
            std::memset(g, 0, (N + 64) * 4);
            for (int x = 40; x < 360 && y >= 40 && y < 360; ++x)
                for (int c = 0; c < 3; ++c)
                    k[4 * x + c] = g[4 * x + c] = muster(x, y, c);
        }
        // the same pure shift of a view on both, the big one cut to the rows over its far pattern
        const Remap::RemapParameter pGross = Remap::LiesRemapSkript(
            QStringLiteral("p f0 w%1 h%2 v60 n\"TIFF\" S0,%3,%4,%5\no w%1 h%2 f0 v60 d0.4 e-0.3 n\"g.tif\"\nm i%6\n")
                .arg(W)
                .arg(H)
                .arg(N)
                .arg(Versatz)
                .arg(Versatz + N)
                .arg(interpolator)
                .toStdString(),
            "gross.pto");
        const Remap::RemapParameter pKlein = Remap::LiesRemapSkript(
            QStringLiteral("p f0 w%1 h%1 v60 n\"TIFF\"\no w%1 h%1 f0 v60 d0.4 e-0.3 n\"k.tif\"\nm i%2\n").arg(N).arg(interpolator).toStdString(),
            "klein.pto");
        auto rendere = [](const Quellbild& bild, const Remap::RemapParameter& p) {
            const Remap::Renderer r(bild, p, 1.0, N, N);
            std::vector<uint8_t> aus(r.zeilenBytes() * N);
            r.rendere(0, N, aus.data(), r.zeilenBytes());
            return aus;
        };
        const std::vector<uint8_t> a = rendere(gross, pGross);
        const std::vector<uint8_t> b = rendere(klein, pKlein);
        int groesste = 0;
        long gesehen = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            groesste = std::max(groesste, std::abs(a[i] - b[i]));
            gesehen += i % 4 == 0 && b[i + 1] > 0;
        }
        qInfo("größte Abweichung %d, %ld Pixel mit Muster", groesste, gesehen);
        QVERIFY(gesehen > 80000);
        QVERIFY(groesste <= 1); // positions far down the photo carry fewer bits in float
    }

    void threadsBegrenzt_data()
    {
        QTest::addColumn<QString>("wert");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("100000") << "100000" << "zu viele Threads („100000“): höchstens 256";
        QTest::newRow("2000000000") << "2000000000" << "zu viele Threads";
        QTest::newRow("über long") << "99999999999999999999999" << "zu viele Threads";
        QTest::newRow("0") << "0" << "ungültige Anzahl Threads";
        QTest::newRow("keine Zahl") << "4x" << "ungültige Anzahl Threads";
    }
    void threadsBegrenzt()
    {
        QFETCH(QString, wert);
        QFETCH(QString, meldung);
        const QString s = pfad(QStringLiteral("threads.pto"));
        schreibe(s, skript(m_foto).toUtf8());
        const Lauf lauf = starte({QStringLiteral("-t"), wert, QStringLiteral("-o"), pfad(QStringLiteral("threads")), s});
        QCOMPARE(lauf.status, 1);
        QVERIFY2(lauf.fehler.contains(meldung), qPrintable(lauf.fehler));
        QVERIFY(!QFile::exists(pfad(QStringLiteral("threads.tif"))));
        QCOMPARE(arbeitsdateien(), 0);
        // the library refuses them as well
        Remap::RemapOptionen o;
        o.threads = 100000;
        const Remap::RemapParameter p = Remap::LiesRemapSkript(skript(m_foto).toStdString(), "threads.pto");
        QVERIFY(TestUmgebung::fehlerText([&] { Remap::RemapDatei(p, pfad(QStringLiteral("x.tif")).toStdString(), o); })
                    .contains(QStringLiteral("erlaubt sind 1 bis 256")));
        const Remap::Vorschauquelle vorschau(m_foto.toStdString(), 100);
        QVERIFY(TestUmgebung::fehlerText([&] { vorschau.rendere(p, 100, 80, 100000); }).contains(QStringLiteral("Threads")));
    }

    // The system gives fewer threads than asked for (here: each thread's stack is 4 GB and the address space
    // holds none, one or two of them): the work is done by those that started, in the end by the calling
    // thread alone, with the same result.
    void threadsFehlen_data()
    {
        QTest::addColumn<int>("adressraumGB");
        QTest::newRow("kein Thread") << 3;
        QTest::newRow("ein Thread") << 7;
        QTest::newRow("zwei Threads") << 11;
    }
    void threadsFehlen()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves more address space than the limit leaves");
#endif
        QFETCH(int, adressraumGB);
        const QString s = pfad(QStringLiteral("wenig.pto"));
        schreibe(s, skript(m_foto).toUtf8());
        const QString referenz = pfad(QStringLiteral("einer"));
        if (!QFile::exists(referenz + QStringLiteral(".tif"))) {
            const Lauf l = starte({QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-o"), referenz, s});
            QVERIFY2(l.status == 0, qPrintable(l.fehler));
        }
        const rlim_t gb = rlim_t(1) << 30;
        const Lauf lauf = starte({QStringLiteral("-t"), QStringLiteral("8"), QStringLiteral("-o"), pfad(QStringLiteral("wenig")), s},
                                 [gb, adressraumGB] {
                                     const rlimit stapel{4 * gb, 4 * gb};
                                     const rlimit raum{adressraumGB * gb, adressraumGB * gb};
                                     setrlimit(RLIMIT_STACK, &stapel);
                                     setrlimit(RLIMIT_AS, &raum);
                                 });
        QVERIFY2(lauf.status == 0, qPrintable(lauf.fehler));
        QCOMPARE(lies(pfad(QStringLiteral("wenig.tif"))), lies(referenz + QStringLiteral(".tif")));
        QCOMPARE(arbeitsdateien(), 0);
    }

    void abgelehnt_data()
    {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QStringList>("meldung");
        QTest::newRow("abgeschnittenes JPEG") << "abgeschnitten" << QStringList{"FOTO", "brechen vorzeitig ab"};
        // codes no Huffman table holds, mid-scan: libjpeg-turbo's fast path would take them for zeros
        QTest::newRow("verdorbenes JPEG") << "verdorben" << QStringList{"FOTO", "beschädigt"};
        QTest::newRow("JPEG-Kopf 60000 × 60000") << "jpegRiese" << QStringList{"FOTO", "60000 × 60000", "höchstens 600 Megapixel"};
        QTest::newRow("TIFF-Kopf 60000 × 60000") << "tiffRiese" << QStringList{"FOTO", "60000 × 60000", "höchstens 600 Megapixel"};
        QTest::newRow("Ergebnis 10⁶ × 10⁶") << "leinwand" << QStringList{"Ergebnis für", "1000000 × 1000000", "600 Megapixel"};
        QTest::newRow("Skript ist ein Ordner") << "ordner" << QStringList{"SKRIPT", "ist ein Ordner"};
        QTest::newRow("Skript ist ein Gerät") << "geraet" << QStringList{"/dev/zero", "keine gewöhnliche Datei"};
        QTest::newRow("Skript über 1 MB") << "riesenskript" << QStringList{"SKRIPT", "zu groß", "1 MB"};
    }
    void abgelehnt()
    {
        QFETCH(QString, fall);
        QFETCH(QStringList, meldung);
        QString foto = m_foto;
        QString s = pfad(QStringLiteral("fall.pto"));
        QString text = skript(foto);
        const QByteArray jpeg = lies(m_foto);
        if (fall == QLatin1String("abgeschnitten")) {
            foto = pfad(QStringLiteral("abgeschnitten.jpg"));
            schreibe(foto, jpeg.left(jpeg.size() * 6 / 10));
            text = skript(foto);
        } else if (fall == QLatin1String("verdorben")) {
            foto = pfad(QStringLiteral("verdorben.jpg"));
            QByteArray daten = jpeg;
            const qsizetype scan = daten.indexOf(QByteArray("\xFF\xDA", 2));
            QVERIFY(scan > 0);
            const qsizetype mitte = scan + (daten.size() - scan) / 2;
            for (qsizetype i = mitte; i < mitte + 64; i += 2) {
                daten[i] = char(0xFF);
                daten[i + 1] = char(0x00);
            }
            schreibe(foto, daten);
            text = skript(foto);
        } else if (fall == QLatin1String("jpegRiese")) {
            // the frame header claims 60000 x 60000; the data is the small photo's
            foto = pfad(QStringLiteral("riese.jpg"));
            QByteArray daten = jpeg;
            const int sof = daten.indexOf(QByteArray("\xFF\xC0", 2));
            QVERIFY(sof > 0);
            daten[sof + 5] = char(0xEA);
            daten[sof + 6] = char(0x60);
            daten[sof + 7] = char(0xEA);
            daten[sof + 8] = char(0x60);
            schreibe(foto, daten);
            text = skript(foto); // the script's size is harmless: the decoder finds the giant
        } else if (fall == QLatin1String("tiffRiese")) {
            foto = pfad(QStringLiteral("riese.tif"));
            TIFF* t = TIFFOpen(QFile::encodeName(foto).constData(), "w");
            QVERIFY(t);
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 60000u);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, 60000u);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 60000u);
            char wenig[16] = {};
            TIFFWriteRawStrip(t, 0, wenig, sizeof wenig);
            TIFFClose(t);
            text = skript(foto);
        } else if (fall == QLatin1String("leinwand")) {
            text = skript(foto, 1000000, 1000000);
        } else if (fall == QLatin1String("ordner")) {
            s = pfad(QStringLiteral("ordner.pto"));
            QVERIFY(QDir().mkpath(s));
        } else if (fall == QLatin1String("geraet")) {
            s = QStringLiteral("/dev/zero");
        } else if (fall == QLatin1String("riesenskript")) {
            text = skript(foto) + QString(2 << 20, QLatin1Char('#'));
        }
        if (QFileInfo(s).isFile() || !QFileInfo::exists(s))
            schreibe(s, text.toUtf8());
        const QString aus = pfad(QStringLiteral("fall"));
        const Lauf lauf = starte({QStringLiteral("-o"), aus, s});
        QCOMPARE(lauf.status, 1);
        for (QString teil : meldung)
            QVERIFY2(lauf.fehler.contains(teil.replace(QStringLiteral("FOTO"), foto).replace(QStringLiteral("SKRIPT"), s)),
                     qPrintable(lauf.fehler));
        QVERIFY(!QFile::exists(aus + QStringLiteral(".tif")));
        QCOMPARE(arbeitsdateien(), 0);
    }

    // The photo decoded whole: damage anywhere in a JPEG is an error, not a grey rest.
    void beschaedigtesJpegInDerBibliothek()
    {
        const QByteArray jpeg = lies(m_foto);
        const QString foto = pfad(QStringLiteral("halb.jpg"));
        schreibe(foto, jpeg.left(jpeg.size() * 8 / 10));
        const QString text = TestUmgebung::fehlerText([&] { LiesQuellbild(foto.toStdString()); });
        QVERIFY2(text.contains(foto) && text.contains(QStringLiteral("brechen vorzeitig ab")), qPrintable(text));
        // the preview decodes at a reduced size, the same way
        QVERIFY(TestUmgebung::fehlerText([&] { Remap::Vorschauquelle(foto.toStdString(), 50); }).contains(foto));
    }
};

QTEST_GUILESS_MAIN(RemapGrenzenTest)
#include "remap_grenzen_test.moc"
