// TIFF layouts through both remappers. nona reads only TIFFs in strips with interleaved samples right (it turns
// separate colour planes and JPEG inside TIFF into garbage of the right size and refuses tiles), so every layout
// is held against nona's own output of the same picture stored plainly: same pixels in stored order (the
// orientation tag is left to the metadata copy), same depth, same mask.
#include "batch/Stapel.h"
#include "remap/NonaEingabe.h"
#include "remap/Entzerren.h"
#include "imaging/BildSonde.h"

#include "Einstellungszeilen.h"
#include "StapelHilfen.h"
#include "TestUmgebung.h"
#include "TiffPixel.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QtTest>

#include <tiffio.h>

#include <cmath>
#include <vector>

namespace {

struct Abstand {
    double mittel = 0;      // mean absolute colour difference where both show the photo, in 8-bit levels
    double maskeAnders = 1; // fraction of pixels shown by one only
    QString text() const
    {
        return QStringLiteral("Farben im Mittel %1 Stufen anders, Maske bei %2 % der Pixel anders")
            .arg(mittel, 0, 'f', 2)
            .arg(maskeAnders * 100, 0, 'f', 2);
    }
};

Abstand abstand(const TiffPixel& a, const TiffPixel& b)
{
    Abstand d;
    if (a.werte.size() != b.werte.size() || a.werte.empty())
        return d;
    const double ska = a.bits == 16 ? 1.0 / 257 : 1.0, skb = b.bits == 16 ? 1.0 / 257 : 1.0;
    double summe = 0;
    long werte = 0, maske = 0;
    const size_t pixel = a.werte.size() / 4;
    for (size_t i = 0; i < pixel; ++i) {
        const bool sa = a.werte[4 * i + 3] != 0, sb = b.werte[4 * i + 3] != 0;
        if (sa != sb) {
            ++maske;
            continue;
        }
        if (!sa)
            continue;
        for (int c = 0; c < 4; ++c) // the mask's own levels count as a channel
            summe += std::abs(a.werte[4 * i + c] * ska - b.werte[4 * i + c] * skb);
        werte += 4;
    }
    d.mittel = werte ? summe / werte : 0;
    d.maskeAnders = static_cast<double>(maske) / pixel;
    return d;
}

void fuehreAus(const QString& programm, const QStringList& argumente)
{
    QProcess p;
    p.start(programm, argumente);
    QVERIFY2(p.waitForFinished(60000), qPrintable(programm));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
             qPrintable(programm + QLatin1Char(' ') + argumente.join(QLatin1Char(' ')) + QLatin1Char('\n')
                        + QString::fromLocal8Bit(p.readAllStandardError())));
}

RemapAuftrag auftragFuer(const QString& eingabe, const QString& ausgabe)
{
    RemapAuftrag a;
    a.eingabe = eingabe;
    a.ausgabe = ausgabe;
    a.quellFoto = eingabe;
    a.breite = 160;
    a.hoehe = 120;
    a.orientierung = [] { return Orientierung::ausExif(1); };
    return a;
}

// Says yes to replacing originals and keeps every message.
class StillerMelder : public StapelMelder {
public:
    QStringList meldungen;
    QStringList fehler;
    void titel(const QString&) override {}
    void fortschritt(int, int) override {}
    void meldung(const QString& text) override { meldungen.append(text); }
    bool frage(const QString&, const QString&) override { return true; }
    std::optional<int> horizontScheitel(const QImage&, const QString&) override { return std::nullopt; }
    void fotoFertig(const QString&, const QString&, const QString& text) override
    {
        if (!text.isEmpty())
            fehler.append(text);
    }
};

} // namespace

class TiffAufbauTest : public QObject {
    Q_OBJECT

    TestUmgebung::Arbeitsordner m_ordner;
    StapelHilfen::ProtokollLaeufer m_laeufer;
    QHash<QString, QString> m_grundbilder; // "8" / "16a" ... -> plain TIFF of the picture

    // The picture stored plainly (strips, interleaved, uncompressed), with the left quarter transparent when
    // it has alpha.
    QString grundbild(int bits, bool alpha)
    {
        const QString schluessel = QString::number(bits) + (alpha ? QStringLiteral("a") : QString());
        if (m_grundbilder.contains(schluessel))
            return m_grundbilder.value(schluessel);
        const QString ohne = m_ordner.pfad(QStringLiteral("grund%1.tif").arg(bits));
        if (!QFile::exists(ohne))
            StapelHilfen::schreibeFoto(ohne, 160, 120, bits == 16);
        QString pfad = ohne;
        if (alpha) {
            pfad = m_ordner.pfad(QStringLiteral("grund%1a.tif").arg(bits));
            fuehreAus(QStringLiteral("convert"),
                      {ohne, QStringLiteral("-alpha"), QStringLiteral("set"), QStringLiteral("-region"),
                       QStringLiteral("40x120+0+0"), QStringLiteral("-alpha"), QStringLiteral("transparent"),
                       QStringLiteral("+region"), QStringLiteral("-depth"), QString::number(bits),
                       QStringLiteral("-compress"), QStringLiteral("none"), pfad});
        }
        m_grundbilder.insert(schluessel, pfad);
        return pfad;
    }

    IniDaten einstellungen(const QString& remapper)
    {
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, remapper);
        daten.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("8"));
        return daten;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!TestUmgebung::nona().isEmpty(), "nona fehlt");
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("tiffcp")).isEmpty());
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty());
    }

    void jederAufbauWieSchlicht_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("planar"); // separate planes (made by ImageMagick: tiffcp makes them of 8 bits only)
        QTest::addColumn<QStringList>("tiffcp");
        QTest::addColumn<int>("orientierung");
        QTest::addColumn<double>("toleranz"); // mean levels
        const QStringList kacheln = {QStringLiteral("-t"), QStringLiteral("-w"), QStringLiteral("32"),
                                     QStringLiteral("-l"), QStringLiteral("32")};
        const QStringList keine = {QStringLiteral("-c"), QStringLiteral("none")};
        const QStringList jpeg = {QStringLiteral("-c"), QStringLiteral("jpeg:90")};
        const QStringList lzw = {QStringLiteral("-c"), QStringLiteral("lzw")};
        const QStringList deflate = {QStringLiteral("-c"), QStringLiteral("zip")};
        // each orientation on some row: the pixels stay in stored order whatever the tag says
        QTest::newRow("Streifen 8 Bit LZW") << 8 << false << false << lzw << 3 << 1.0;
        QTest::newRow("Streifen 16 Bit Deflate") << 16 << false << false << deflate << 6 << 1.0;
        QTest::newRow("Streifen 8 Bit Alpha Deflate") << 8 << true << false << deflate << 1 << 1.0;
        QTest::newRow("Streifen 16 Bit Alpha LZW") << 16 << true << false << lzw << 4 << 1.0;
        QTest::newRow("planar 8 Bit") << 8 << false << true << keine << 1 << 1.0;
        QTest::newRow("planar 16 Bit LZW") << 16 << false << true << lzw << 8 << 1.0;
        QTest::newRow("planar 8 Bit Alpha Deflate") << 8 << true << true << deflate << 2 << 1.0;
        QTest::newRow("planar 16 Bit Alpha") << 16 << true << true << keine << 3 << 1.0;
        QTest::newRow("Kacheln 8 Bit") << 8 << false << false << kacheln << 3 << 1.0;
        QTest::newRow("Kacheln 16 Bit Deflate") << 16 << false << false << (kacheln + deflate) << 6 << 1.0;
        QTest::newRow("Kacheln 8 Bit Alpha LZW") << 8 << true << false << (kacheln + lzw) << 7 << 1.0;
        QTest::newRow("Kacheln planar 16 Bit Alpha") << 16 << true << true << kacheln << 5 << 1.0;
        QTest::newRow("JPEG in Streifen") << 8 << false << false << (jpeg + QStringList{QStringLiteral("-r"), QStringLiteral("16")}) << 1 << 4.0;
        QTest::newRow("JPEG in Kacheln") << 8 << false << false << (kacheln + jpeg) << 6 << 4.0;
    }

    void jederAufbauWieSchlicht()
    {
        QFETCH(int, bits);
        QFETCH(bool, alpha);
        QFETCH(bool, planar);
        QFETCH(QStringList, tiffcp);
        QFETCH(int, orientierung);
        QFETCH(double, toleranz);

        const QString grund = grundbild(bits, alpha);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString foto = m_ordner.pfad(name + QStringLiteral(".tif"));
        QFile::remove(foto);
        QString vorlage = grund;
        if (planar) {
            // tiffcp turns 16-bit planes into tiles wrongly, so ImageMagick makes those tiles itself
            const bool kacheln = tiffcp.contains(QStringLiteral("-t"));
            vorlage = m_ordner.pfad(name + QStringLiteral("_planar.tif"));
            fuehreAus(QStringLiteral("convert"),
                      {grund, QStringLiteral("-interlace"), QStringLiteral("Plane"), QStringLiteral("-define"),
                       kacheln ? QStringLiteral("tiff:tile-geometry=32x32") : QStringLiteral("tiff:rows-per-strip=16"),
                       QStringLiteral("-depth"), QString::number(bits), QStringLiteral("-compress"),
                       QStringLiteral("none"), vorlage});
            if (kacheln)
                tiffcp = {QStringLiteral("-c"), QStringLiteral("none")};
        }
        if (planar && tiffcp == QStringList{QStringLiteral("-c"), QStringLiteral("none")})
            QFile::rename(vorlage, foto);
        else
            fuehreAus(QStringLiteral("tiffcp"), tiffcp + QStringList{vorlage, foto});
        if (QTest::currentTestFailed())
            return;
        StapelHilfen::setzeOrientierung(foto, orientierung);

        // what nona makes of the plain picture is the measure for both remappers
        const QString soll = m_ordner.pfad(name + QStringLiteral("_soll.tif"));
        RemapImage(einstellungen(TestUmgebung::nona()), m_ordner.umgebung, m_laeufer, auftragFuer(grund, soll));
        const TiffPixel sollBild = LiesTiffPixel(soll);
        QCOMPARE(sollBild.bits, bits);
        QCOMPARE(sollBild.alpha, true); // nona's TIFFs always carry the mask of what the photo covers

        for (const QString& remapper : {TestUmgebung::nona(), Ini::Eingebaut}) {
            const QByteArray vorher = StapelHilfen::inhalt(foto);
            const QString ist = m_ordner.pfad(name + QStringLiteral("_ist.tif"));
            QFile::remove(ist);
            RemapImage(einstellungen(remapper), m_ordner.umgebung, m_laeufer, auftragFuer(foto, ist));
            QCOMPARE(StapelHilfen::inhalt(foto), vorher);
            const TiffPixel istBild = LiesTiffPixel(ist);
            QVERIFY2(istBild.breite > 0, qPrintable(remapper));
            QCOMPARE(istBild.bits, tiffcp.contains(QStringLiteral("jpeg:90")) ? 8 : bits);
            const Abstand d = abstand(istBild, sollBild);
            QVERIFY2(d.mittel <= toleranz && d.maskeAnders <= 0.002, qPrintable(remapper + QStringLiteral(": ") + d.text()));
        }
        // no work copy left behind
        QVERIFY(QDir(m_ordner.umgebung.tempVerzeichnis).entryList(QDir::Files).isEmpty());
    }

    // What a photographer saw: a planar or JPEG-compressed TIFF replaced in place by nona's garbage, reported
    // as done. Now the batch replaces it with the true result: a photo shown turned (tag 6) is laid out upright
    // by the Panini's script, so the result is stored as shown and tagged upright.
    void ueberschreibenMitNona_data()
    {
        QTest::addColumn<QStringList>("tiffcp");
        QTest::newRow("planar") << QStringList{QStringLiteral("-p"), QStringLiteral("separate")};
        QTest::newRow("JPEG") << QStringList{QStringLiteral("-c"), QStringLiteral("jpeg:90"), QStringLiteral("-r"), QStringLiteral("16")};
    }

    void ueberschreibenMitNona()
    {
        QFETCH(QStringList, tiffcp);
        const QString grund = grundbild(8, false);
        const QString soll = m_ordner.pfad(QStringLiteral("ueberschreiben_soll.tif"));
        QFile::remove(soll);
        IniDaten daten = einstellungen(TestUmgebung::nona());
        RemapAuftrag sollAuftrag = auftragFuer(grund, soll);
        sollAuftrag.orientierung = [] { return Orientierung::ausExif(6); };
        RemapImage(daten, m_ordner.umgebung, m_laeufer, sollAuftrag);

        const QString foto = m_ordner.pfad(QStringLiteral("ueberschreiben.tif"));
        QFile::remove(foto);
        fuehreAus(QStringLiteral("tiffcp"), tiffcp + QStringList{grund, foto});
        StapelHilfen::setzeOrientierung(foto, 6);
        const QByteArray vorher = StapelHilfen::inhalt(foto);

        daten.setzeZeile(Ini::Ausgabename, Ini::Ausgabenamen.at(2));
        StillerMelder melder;
        Stapel stapel(leseProfil(daten), leseEinstellungen(daten), m_ordner.umgebung, m_laeufer, melder);
        stapel.lauf({foto});
        QVERIFY2(melder.fehler.isEmpty(), qPrintable(melder.fehler.join(QLatin1Char('\n'))));
        QVERIFY(StapelHilfen::inhalt(foto) != vorher);
        const Abstand d = abstand(LiesTiffPixel(foto), LiesTiffPixel(soll));
        QVERIFY2(d.mittel <= 4 && d.maskeAnders <= 0.002, qPrintable(d.text()));
        QCOMPARE(StapelHilfen::orientierung(foto), 1);
    }

    // Floats: nona reads them in strips, not in planes; the built-in remapper not at all. What is not read is
    // refused by name, so a batch goes on with the next photo.
    void gleitkomma_data()
    {
        QTest::addColumn<QString>("remapper");
        QTest::addColumn<bool>("planar");
        QTest::addColumn<bool>("gelesen");
        QTest::newRow("nona, Streifen") << TestUmgebung::nona() << false << true;
        QTest::newRow("nona, planar") << TestUmgebung::nona() << true << false;
        QTest::newRow("eingebaut") << Ini::Eingebaut << false << false;
    }

    void gleitkomma()
    {
        QFETCH(QString, remapper);
        QFETCH(bool, planar);
        QFETCH(bool, gelesen);
        const QString foto = m_ordner.pfad(QStringLiteral("gleitkomma.tif"));
        QFile::remove(foto);
        QStringList argumente{grundbild(8, false), QStringLiteral("-define"), QStringLiteral("quantum:format=floating-point"),
                              QStringLiteral("-depth"), QStringLiteral("32"), QStringLiteral("-compress"), QStringLiteral("none")};
        if (planar)
            argumente << QStringLiteral("-interlace") << QStringLiteral("Plane");
        // ImageMagick ends with status 1 here ("Unknown tag 317"), having written the float TIFF whole
        QProcess::execute(QStringLiteral("convert"), argumente << foto);
        QVERIFY(!ReadImageSize(foto).fehler);
        const QByteArray vorher = StapelHilfen::inhalt(foto);
        const QString ausgabe = m_ordner.pfad(QStringLiteral("gleitkomma_aus.tif"));
        QFile::remove(ausgabe);
        IniDaten daten = einstellungen(remapper);
        QString text;
        bool abgelehnt = false;
        try {
            RemapImage(daten, m_ordner.umgebung, m_laeufer, auftragFuer(foto, ausgabe));
        } catch (const VorlanAblehnung& e) {
            abgelehnt = true;
            text = e.text();
        } catch (const VorlanFehler& e) {
            text = e.text();
        }
        QCOMPARE(StapelHilfen::inhalt(foto), vorher);
        if (gelesen) {
            QCOMPARE(text, QString());
            QVERIFY(QFile::exists(ausgabe));
        } else {
            QVERIFY2(text.contains(foto) && text.contains(QStringLiteral("Gleitkomma")), qPrintable(text));
            QVERIFY(!QFile::exists(ausgabe));
            if (remapper == TestUmgebung::nona())
                QVERIFY(abgelehnt);
        }
        QVERIFY(QDir(m_ordner.umgebung.tempVerzeichnis).entryList(QDir::Files).isEmpty());
    }

    // Which TIFF layouts nona is given as they are, decided from the header the probe reads: each layout a
    // hand-read header could miss (tiles, big-endian numbers, values stored away from their tag, an alpha).
    void nonaBekommtNurWasEsLiest_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QStringList>("tiffcp");
        QTest::addColumn<bool>("liestRichtig");
        QTest::newRow("Streifen") << 8 << false << QStringList{QStringLiteral("-c"), QStringLiteral("packbits")} << true;
        QTest::newRow("Kacheln") << 8 << false << QStringList{QStringLiteral("-t")} << false;
        QTest::newRow("Motorola-Reihenfolge") << 16 << false << QStringList{QStringLiteral("-B")} << true;
        QTest::newRow("Motorola, Kacheln") << 16 << false << QStringList{QStringLiteral("-B"), QStringLiteral("-t")} << false;
        QTest::newRow("mit Alpha") << 8 << true << QStringList{QStringLiteral("-c"), QStringLiteral("zip")} << true;
        QTest::newRow("mit Alpha, getrennte Ebenen") << 8 << true << QStringList{QStringLiteral("-p"), QStringLiteral("separate")} << false;
    }

    void nonaBekommtNurWasEsLiest()
    {
        QFETCH(int, bits);
        QFETCH(bool, alpha);
        QFETCH(QStringList, tiffcp);
        QFETCH(bool, liestRichtig);
        const QString foto = m_ordner.pfad(QStringLiteral("aufbau.tif"));
        QFile::remove(foto);
        fuehreAus(QStringLiteral("tiffcp"), tiffcp + QStringList{grundbild(bits, alpha), foto});
        QCOMPARE(NonaLiestRichtig(foto), liestRichtig);
    }

    // The last guard: nona's garbage from a misread layout is told from a true result by its colours.
    void farbvergleichErkenntFehllesung_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QStringList>("tiffcp");
        QTest::addColumn<bool>("liestRichtig");
        QTest::newRow("schlicht") << 8 << QStringList{QStringLiteral("-c"), QStringLiteral("lzw")} << true;
        QTest::newRow("planar") << 8 << QStringList{QStringLiteral("-p"), QStringLiteral("separate")} << false;
        QTest::newRow("JPEG") << 8 << QStringList{QStringLiteral("-c"), QStringLiteral("jpeg:90"), QStringLiteral("-r"), QStringLiteral("16")} << false;
        QTest::newRow("16 Bit schlicht") << 16 << QStringList{QStringLiteral("-c"), QStringLiteral("zip")} << true;
    }

    void farbvergleichErkenntFehllesung()
    {
        QFETCH(int, bits);
        QFETCH(QStringList, tiffcp);
        QFETCH(bool, liestRichtig);
        const QString foto = m_ordner.pfad(QStringLiteral("fehllesung.tif"));
        QFile::remove(foto);
        fuehreAus(QStringLiteral("tiffcp"), tiffcp + QStringList{grundbild(bits, false), foto});
        QCOMPARE(NonaLiestRichtig(foto), liestRichtig);

        // nona run on the photo as it is, without a work copy
        const QStringList zeilen = RemapSkriptZeilen(einstellungen(TestUmgebung::nona()), auftragFuer(foto, QString()));
        const QString skript = m_ordner.pfad(QStringLiteral("direkt.pto"));
        SchreibeRemapSkript(zeilen, skript);
        const QString praefix = m_ordner.pfad(QStringLiteral("direkt"));
        fuehreAus(TestUmgebung::nona(), {QStringLiteral("-o"), praefix, skript});
        const Remap::RemapParameter job = Remap::LiesRemapSkript(zeilen.join(QLatin1Char('\n')).toStdString(), "direkt");
        const double abweichung = ErgebnisAbweichung(job, praefix + QStringLiteral(".tif"));
        if (liestRichtig)
            QVERIFY2(abweichung >= 0 && abweichung < 2, qPrintable(QString::number(abweichung)));
        else
            QVERIFY2(abweichung > 12, qPrintable(QString::number(abweichung)));
    }
};

QTEST_GUILESS_MAIN(TiffAufbauTest)
#include "tiffaufbau_test.moc"
