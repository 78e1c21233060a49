// The metadata of a finished photo through one kept ExifTool (ExifSitzung, UebertrageMetadaten), with the real
// exiftool: the same tags as the separate runs before it, no defaults the photo lacks, names that cannot be
// taken literally in a line, and an ExifTool that hangs.
#include "app/Fehler.h"
#include "app/ProzessLaeufer.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"
#include "imaging/ExifSitzung.h"
#include "imaging/ExifTool.h"

#include "StapelHilfen.h"
#include "TestUmgebung.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <optional>

using namespace StapelHilfen;

namespace {

// A small picture without any metadata, as the remapper writes one.
QString schreibeAusgabe(const QString& pfad)
{
    QImage bild(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x)
            bild.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    if (IstTiffEndung(pfad))
        SchreibeTiff(bild, pfad, TiffKompression::Lzw);
    else
        SchreibeJpeg(bild, pfad, 90);
    return pfad;
}

// ExifTool's listing ("-a -G1 -s -n") of several files at once, per file, without the lines that describe the
// file itself (its name, folder, size, times, permissions).
QMap<QString, QStringList> listungen(const QStringList& dateien)
{
    QMap<QString, QStringList> ergebnis;
    QStringList argumente{QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s"), QStringLiteral("-n")};
    const QByteArray text = exiftool(argumente + dateien);
    QString datei = dateien.size() == 1 ? dateien.first() : QString();
    for (const QString& zeile : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (zeile.startsWith(QLatin1String("======== "))) {
            datei = zeile.mid(9);
            continue;
        }
        if (zeile.startsWith(QLatin1String("[System]")) || !zeile.startsWith(QLatin1Char('[')))
            continue;
        ergebnis[datei].append(zeile.simplified());
    }
    for (QStringList& liste : ergebnis)
        liste.sort();
    return ergebnis;
}

// "[Gruppe] Name" of a listing line.
QString tagVon(const QString& zeile)
{
    return zeile.section(QLatin1Char(':'), 0, 0).trimmed();
}

bool hatTag(const QStringList& listung, const QString& tag)
{
    for (const QString& zeile : listung)
        if (tagVon(zeile) == tag)
            return true;
    return false;
}

// The tags ExifTool fills in by itself when it creates their directory.
const QStringList Pflichttags{QStringLiteral("[IFD0] XResolution"), QStringLiteral("[IFD0] YResolution"),
                              QStringLiteral("[IFD0] ResolutionUnit"), QStringLiteral("[IFD0] YCbCrPositioning"),
                              QStringLiteral("[ExifIFD] ExifVersion"), QStringLiteral("[ExifIFD] FlashpixVersion"),
                              QStringLiteral("[ExifIFD] ColorSpace"), QStringLiteral("[ExifIFD] ComponentsConfiguration"),
                              QStringLiteral("[GPS] GPSVersionID"), QStringLiteral("[InteropIFD] InteropVersion")};

} // namespace

class ExifSitzungTest : public QObject {
    Q_OBJECT

    // One for the cases of a table, as a batch keeps one for its photos.
    ExifSitzung m_sitzung{TestUmgebung::exiftool()};

private slots:
    // Every camera and orientation sample: the one command gives the tags that the copy followed by the
    // orientation run gave, in the same groups with the same values, except the defaults ExifTool made up for
    // tags the photo lacks; the thumbnail is gone and the orientation is the one written.
    void gleicheTagsWieDieEinzelnenLaeufe()
    {
        QTemporaryDir ordner;
        QStringList muster{QStringLiteral("Canon_40D.jpg"), QStringLiteral("Fujifilm_FinePix_E500.jpg"),
                           QStringLiteral("Kodak_CX7530.jpg"), QStringLiteral("Nikon_D70.jpg"),
                           QStringLiteral("Nikon_DSCN0010_gps.jpg"), QStringLiteral("Olympus_C8080WZ.jpg"),
                           QStringLiteral("Panasonic_DMC-FZ30.jpg"), QStringLiteral("Pentax_K10D.jpg"),
                           QStringLiteral("Sony_HDR-HC3.jpg"), QStringLiteral("Arbitro.tiff"),
                           QStringLiteral("Picoawards.tiff")};
        for (int i = 1; i <= 8; ++i)
            muster << QStringLiteral("orientierung_%1.jpg").arg(i) << QStringLiteral("orientierung_hoch_%1.jpg").arg(i);
        // A photo with Exif but none of the tags ExifTool counts as mandatory.
        const QString karg = ordner.filePath(QStringLiteral("karg.jpg"));
        QFile::copy(TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), karg);
        QStringList leeren{QStringLiteral("-overwrite_original")};
        for (const QString& tag : Pflichttags)
            leeren << QStringLiteral("-%1:%2=").arg(tag.section(QLatin1Char(']'), 0, 0).mid(1), tag.section(QLatin1Char(' '), 1));
        exiftool(leeren << karg);

        // The old sequence, its commands in one ExifTool run (each command as it was run on its own).
        QStringList alteBefehle;
        QStringList quellen, alte, neue;
        QList<std::optional<Orientierung>> drehungen;
        const QStringList alle = muster + QStringList{karg};
        QProzessLaeufer laeufer;
        ExifSitzung sitzung(TestUmgebung::exiftool());
        for (qsizetype i = 0; i < alle.size(); ++i) {
            const QString quelle = i < muster.size() ? TestUmgebung::testDaten(alle.at(i)) : karg;
            const QString endung = IstTiffEndung(quelle) ? QStringLiteral(".tif") : QStringLiteral(".jpg");
            const QString alt = schreibeAusgabe(ordner.filePath(QStringLiteral("alt%1").arg(i) + endung));
            const QString neu = schreibeAusgabe(ordner.filePath(QStringLiteral("neu%1").arg(i) + endung));
            // A tag other than its own, as a turned script needs: every camera photo (some carry an XMP orientation
            // too), every other orientation sample.
            const std::optional<Orientierung> original = LiesOrientierungSelbst(quelle);
            std::optional<Orientierung> drehung;
            if (!alle.at(i).startsWith(QLatin1String("orientierung_")) || i % 2 == 0)
                drehung = Orientierung::ausExif(original.value_or(Orientierung()).exif() % 8 + 1);
            alteBefehle << KopiereMetadatenArgumente(quelle, alt, LiesBildAufbau(alt), QFileInfo(alt).size())
                        << QStringLiteral("-execute");
            if (drehung)
                alteBefehle << SchreibeOrientierungArgumente(alt, drehung->exif()) << QStringLiteral("-execute");
            UebertrageMetadaten(sitzung, laeufer, quelle, neu, drehung);
            quellen << quelle;
            alte << alt;
            neue << neu;
            drehungen << drehung;
        }
        QCOMPARE(sitzung.starts(), 1);
        const QString argumentDatei = ordner.filePath(QStringLiteral("alt.args"));
        schreibeInhalt(argumentDatei, (alteBefehle.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        exiftool({QStringLiteral("-@"), argumentDatei});

        const QMap<QString, QStringList> gelistet = listungen(quellen + alte + neue);
        for (qsizetype i = 0; i < alle.size(); ++i) {
            const QStringList quelle = gelistet.value(quellen.at(i));
            const QStringList neu = gelistet.value(neue.at(i));
            QStringList erwartet;
            for (const QString& zeile : gelistet.value(alte.at(i)))
                if (!Pflichttags.contains(tagVon(zeile)) || hatTag(quelle, tagVon(zeile)))
                    erwartet << zeile;
            QVERIFY2(!neu.isEmpty(), qPrintable(alle.at(i)));
            if (neu != erwartet) {
                QStringList nurNeu, nurAlt;
                for (const QString& z : neu)
                    if (!erwartet.contains(z))
                        nurNeu << z;
                for (const QString& z : erwartet)
                    if (!neu.contains(z))
                        nurAlt << z;
                QFAIL(qPrintable(QStringLiteral("%1: only new: %2; only old: %3")
                                     .arg(alle.at(i), nurNeu.join(QStringLiteral("; ")), nurAlt.join(QStringLiteral("; ")))));
            }
            QVERIFY2(!hatTag(neu, QStringLiteral("[IFD1] ThumbnailOffset")) && !hatTag(neu, QStringLiteral("[IFD1] Compression")),
                     qPrintable(alle.at(i)));
            if (drehungen.at(i))
                QVERIFY2(neu.contains(QStringLiteral("[IFD0] Orientation : %1").arg(drehungen.at(i)->exif())), qPrintable(alle.at(i)));
            QVERIFY2(!QFileInfo::exists(neue.at(i) + QStringLiteral("_original")), qPrintable(alle.at(i)));
        }
        // The photo without them: the separate runs made them up, the one command adds none.
        const QStringList altKarg = gelistet.value(alte.last());
        const QStringList neuKarg = gelistet.value(neue.last());
        QVERIFY(hatTag(altKarg, QStringLiteral("[ExifIFD] ColorSpace")) && hatTag(altKarg, QStringLiteral("[IFD0] ResolutionUnit")));
        for (const QString& tag : Pflichttags)
            QVERIFY2(!hatTag(neuKarg, tag), qPrintable(tag));
        QVERIFY(hatTag(neuKarg, QStringLiteral("[IFD0] Make")) && hatTag(neuKarg, QStringLiteral("[ExifIFD] ExposureTime")));
    }

    // A TIFF output keeps its own resolution and still gets none of the Exif defaults.
    void tiffOhneErfundeneTags()
    {
        QTemporaryDir ordner;
        const QString karg = ordner.filePath(QStringLiteral("karg.jpg"));
        QFile::copy(TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), karg);
        exiftool({QStringLiteral("-overwrite_original"), QStringLiteral("-ExifIFD:ColorSpace="),
                  QStringLiteral("-ExifIFD:ExifVersion="), QStringLiteral("-ExifIFD:FlashpixVersion="),
                  QStringLiteral("-ExifIFD:ComponentsConfiguration="), karg});
        const QString aus = schreibeAusgabe(ordner.filePath(QStringLiteral("aus.tif")));
        QProzessLaeufer laeufer;
        ExifSitzung sitzung(TestUmgebung::exiftool());
        UebertrageMetadaten(sitzung, laeufer, karg, aus, Orientierung::ausExif(6));
        const QStringList listung = listungen({aus}).value(aus);
        for (const QString& tag : {QStringLiteral("[ExifIFD] ColorSpace"), QStringLiteral("[ExifIFD] ExifVersion"),
                                   QStringLiteral("[ExifIFD] FlashpixVersion"), QStringLiteral("[ExifIFD] ComponentsConfiguration")})
            QVERIFY2(!hatTag(listung, tag), qPrintable(tag));
        QVERIFY(hatTag(listung, QStringLiteral("[IFD0] XResolution")));
        QVERIFY(listung.contains(QStringLiteral("[IFD0] Orientation : 6")));
        QVERIFY(hatTag(listung, QStringLiteral("[ExifIFD] ExposureTime")));
    }

    // Names ExifTool would read as patterns, option or comment, or that a line cannot carry: the metadata
    // still come from the photo itself and reach the output itself.
    void namenWieSieSind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Prozent") << "Akku 80%fertig %d.jpg";
        QTest::newRow("Anführungszeichen") << "Zitat \"doppelt\" und 'einfach'.jpg";
        QTest::newRow("Leerzeichen") << "  zwei  Leerzeichen .jpg";
        QTest::newRow("Umlaute") << "Größe äöü ß.jpg";
        QTest::newRow("Raute") << "#Raute.jpg";
        QTest::newRow("Minus") << "-Minus.jpg";
        QTest::newRow("Zeilenumbruch") << "Zeilen\numbruch.jpg";
    }
    void namenWieSieSind()
    {
        QFETCH(QString, name);
        QTemporaryDir ordner;
        // The output's folder carries the name too (a line break there cannot go through the session at all).
        const QString ausOrdner = ordner.filePath(QStringLiteral("aus ") + name.chopped(4));
        QVERIFY(QDir().mkpath(ausOrdner));
        const QString foto = ordner.filePath(name);
        QVERIFY(QFile::copy(TestUmgebung::testDaten(QStringLiteral("Nikon_D70.jpg")), foto));
        const QByteArray vorher = inhalt(foto);
        const QString aus = schreibeAusgabe(ausOrdner + QLatin1Char('/') + name);
        QProzessLaeufer laeufer;
        UebertrageMetadaten(m_sitzung, laeufer, foto, aus, Orientierung::ausExif(8), ordner.path());
        const QStringList listung = listungen({aus}).value(aus);
        QVERIFY2(listung.contains(QStringLiteral("[IFD0] Model : NIKON D70")), qPrintable(listung.join('\n')));
        QCOMPARE(LiesOrientierungSelbst(aus), std::optional<Orientierung>(Orientierung::ausExif(8)));
        QCOMPARE(inhalt(foto), vorher);
        QCOMPARE(QDir(ausOrdner).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    // The time limit of one command grows with the size of its files, from its base.
    void zeitgrenze_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("grund");
        QTest::addColumn<int>("erwartet");
        constexpr qint64 MiB = 1024 * 1024;
        QTest::newRow("keine Datei") << qint64(0) << 60000 << 60000;
        QTest::newRow("1 MiB") << MiB << 60000 << 62000;
        QTest::newRow("10,5 MiB") << 10 * MiB + MiB / 2 << 60000 << 81000;
        QTest::newRow("500 MiB, ein großes TIFF") << 500 * MiB << 60000 << 1060000;
        QTest::newRow("kurze Grundzeit") << MiB / 4 << 300 << 800;
        QTest::newRow("negative Größe") << qint64(-5) << 60000 << 60000;
        QTest::newRow("nicht darstellbar") << (qint64(1) << 60) << 60000 << std::numeric_limits<int>::max();
    }
    void zeitgrenze()
    {
        QFETCH(qint64, bytes);
        QFETCH(int, grund);
        QFETCH(int, erwartet);
        QCOMPARE(ExifToolZeitgrenzeMs(bytes, grund), erwartet);
    }

    // An ExifTool that gives no answer is ended after the time limit, or at once on a cancel; the photo gets a
    // German message naming it, and the next command has a working ExifTool again. What it started beside
    // itself (a wrapper's child) ends with it.
    void haengendesExifTool_data()
    {
        QTest::addColumn<bool>("abbruch");
        QTest::newRow("Zeitgrenze") << false;
        QTest::newRow("Abbrechen") << true;
    }
    void haengendesExifTool()
    {
        QFETCH(bool, abbruch);
        QTemporaryDir ordner;
        // Hangs until the test lets it be the real one (the real ExifTool cannot be made to hang on demand); a child
        // of its own lives on beside it.
        const QString echt = ordner.filePath(QStringLiteral("echt"));
        const QString kinder = ordner.filePath(QStringLiteral("kinder"));
        const QString programm = schreibeSkript(ordner.filePath(QStringLiteral("exiftool")),
                                                "if [ -e '" + echt.toUtf8() + "' ]; then exec '" +
                                                    TestUmgebung::exiftool().toUtf8() + "' \"$@\"; fi\n"
                                                    "sleep 1000 & echo $! >> '" + kinder.toUtf8() + "'\nexec sleep 600\n");
        const QString foto = ordner.filePath(QStringLiteral("foto.jpg"));
        QFile::copy(TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), foto);
        const QString aus = schreibeAusgabe(ordner.filePath(QStringLiteral("aus.jpg")));
        QProzessLaeufer laeufer;
        ExifSitzung sitzung(programm);
        // Once the stand-in's child runs: cancelled then, or the time limit runs from then.
        sitzung.setzeNachDemSenden([&] {
            QTRY_VERIFY_WITH_TIMEOUT(inhalt(kinder).endsWith('\n'), 20000);
            if (abbruch)
                sitzung.brichAb();
        });
        if (!abbruch)
            sitzung.setzeZeitgrenze(300);
        const QString text = TestUmgebung::fehlerText([&] { UebertrageMetadaten(sitzung, laeufer, foto, aus, {}); });
        QVERIFY2(text.contains(foto) && text.contains(abbruch ? QStringLiteral("abgebrochen") : QStringLiteral("nicht geantwortet")),
                 qPrintable(text));
        QCOMPARE(sitzung.prozessId(), 0);
        QCOMPARE(tag(aus, QStringLiteral("Model")), QString());
        QCOMPARE(inhalt(kinder).count('\n'), 1);
        QTRY_COMPARE_WITH_TIMEOUT(lebendeProzesse(kinder), QStringList(), 20000);

        schreibeInhalt(echt, QByteArray());
        sitzung.setzeNachDemSenden({});
        sitzung.setzeZurueck();
        sitzung.setzeZeitgrenze(60000);
        UebertrageMetadaten(sitzung, laeufer, foto, aus, {});
        QCOMPARE(tag(aus, QStringLiteral("Model")), QStringLiteral("Canon EOS 40D"));
        QCOMPARE(sitzung.starts(), 2);
    }

    // What each command said on stderr stays with that command.
    void fehlerausgabeJeBefehl()
    {
        QTemporaryDir ordner;
        ExifSitzung sitzung(TestUmgebung::exiftool());
        const ExifAntwort fehlt = sitzung.fuehreAus({QStringLiteral("-Orientation"), ordner.filePath(QStringLiteral("fehlt.jpg"))},
                                                    QStringLiteral("fehlt.jpg"));
        QCOMPARE(fehlt.status, 1);
        QVERIFY2(fehlt.fehlerAusgabe.contains("File not found"), fehlt.fehlerAusgabe.constData());
        const ExifAntwort da = sitzung.fuehreAus({QStringLiteral("-Orientation"), QStringLiteral("-n"),
                                                  TestUmgebung::testDaten(QStringLiteral("orientierung_6.jpg"))},
                                                 QStringLiteral("orientierung_6.jpg"));
        QCOMPARE(da.status, 0);
        QCOMPARE(da.fehlerAusgabe, QByteArray());
        QCOMPARE(OrientierungAusAntwort(da.standardAusgabe), 6);
        QCOMPARE(sitzung.starts(), 1);
    }
};

QTEST_GUILESS_MAIN(ExifSitzungTest)
#include "exifsitzung_test.moc"
