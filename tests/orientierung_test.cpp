// Orientation: the eight Exif values as turns and mirrors that compose, read as Qt reads them, and the
// outputs of all 16 camera samples (landscape and portrait scenes, each stored with the values 1 to 8)
// shown the right way up and unmirrored in every projection, with the real nona and ExifTool.
#include "StapelHilfen.h"
#include "TestUmgebung.h"
#include "app/ProzessLaeufer.h"
#include "batch/Stapel.h"
#include "geometry/Orientierung.h"
#include "imaging/BildDatei.h"

#include <QImageReader>
#include <QPainter>
#include <QtTest>

namespace {

// A picture in which every turn and mirror looks different.
QImage muster()
{
    QImage bild(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            bild.setPixel(x, y, qRgb(40 * x, 60 * y, 10 * x * y));
    return bild;
}

// Mean grey difference of two pictures brought to the first one's shape, small and smoothed.
double unterschied(const QImage& a, const QImage& b)
{
    const QSize s = a.width() >= a.height() ? QSize(48, 36) : QSize(36, 48);
    const QImage x = a.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
    double summe = 0;
    for (int j = 0; j < s.height(); ++j)
        for (int i = 0; i < s.width(); ++i)
            summe += std::abs(qGray(x.pixel(i, j)) - qGray(y.pixel(i, j)));
    return summe / (s.width() * s.height());
}

// A photo as a viewer shows it: Qt applies the file's orientation tag itself.
QImage wieAngezeigt(const QString& pfad)
{
    QImageReader leser(pfad);
    leser.setAutoTransform(true);
    return leser.read();
}

class Melder : public StapelMelder {
public:
    QStringList meldungen;
    int picker = 0;
    void titel(const QString&) override {}
    void fortschritt(int, int) override {}
    void meldung(const QString& text) override { meldungen << text; }
    bool frage(const QString&, const QString&) override { return true; }
    std::optional<int> horizontScheitel(const QImage& bild, const QString&) override
    {
        ++picker;
        return bild.height() / 2;
    }
};

} // namespace

class OrientierungTest : public QObject {
    Q_OBJECT

private slots:
    void exifWerte()
    {
        for (int wert = 1; wert <= 8; ++wert)
            QCOMPARE(Orientierung::ausExif(wert).exif(), wert);
        QCOMPARE(Orientierung::ausExif(0).exif(), 1); // no ExifTool
        QCOMPARE(Orientierung::ausExif(9).exif(), 1);
        QCOMPARE(Orientierung::drehung(1).exif(), 6);
        QCOMPARE(Orientierung::drehung(3).exif(), 8);
        QCOMPARE(Orientierung::drehung(-1).exif(), 8);
    }

    void zusammensetzenWieBilder()
    {
        // Composing two orientations does to a picture what applying them one after the other does.
        const QImage bild = muster();
        for (int a = 1; a <= 8; ++a) {
            const Orientierung oa = Orientierung::ausExif(a);
            QCOMPARE(oa.invers().anwenden(oa.anwenden(bild)), bild);
            QCOMPARE(oa.angezeigt(bild.size()), oa.anwenden(bild).size());
            for (int b = 1; b <= 8; ++b) {
                const Orientierung ob = Orientierung::ausExif(b);
                QVERIFY2(ob.nach(oa).anwenden(bild) == ob.anwenden(oa.anwenden(bild)),
                         qPrintable(QStringLiteral("%1 nach %2").arg(b).arg(a)));
            }
            // A stored point goes where the picture's pixel goes.
            const QImage gezeigt = oa.anwenden(bild);
            const QPointF p = oa.punkt(QPointF(1.5, 2.5), bild.size());
            QCOMPARE(gezeigt.pixel(int(p.x()), int(p.y())), bild.pixel(1, 2));
        }
    }

    void wieQtZeigt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("wert");
        for (int wert = 1; wert <= 8; ++wert) {
            QTest::addRow("quer %d", wert) << QStringLiteral("orientierung_%1.jpg").arg(wert) << wert;
            QTest::addRow("hoch %d", wert) << QStringLiteral("orientierung_hoch_%1.jpg").arg(wert) << wert;
        }
    }
    void wieQtZeigt()
    {
        // The value's turn and mirror are the ones a viewer applies.
        QFETCH(QString, name);
        QFETCH(int, wert);
        const QString pfad = TestUmgebung::testDaten(name);
        const QImage gezeigt = Orientierung::ausExif(wert).anwenden(LiesJpeg(pfad));
        const QImage qt = wieAngezeigt(pfad);
        QCOMPARE(gezeigt.size(), qt.size());
        QVERIFY(unterschied(qt, gezeigt) < 2);
    }

    void ausgabenStehenAufrecht_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<bool>("quer");
        for (const QString& projektion : Ini::Projektionen)
            for (int wert = 1; wert <= 8; ++wert) {
                QTest::addRow("landscape_%d, %s", wert, qPrintable(projektion))
                    << QStringLiteral("orientierung_%1.jpg").arg(wert) << projektion << true;
                QTest::addRow("portrait_%d, %s", wert, qPrintable(projektion))
                    << QStringLiteral("orientierung_hoch_%1.jpg").arg(wert) << projektion << false;
            }
    }
    void ausgabenStehenAufrecht()
    {
        QFETCH(QString, name);
        QFETCH(QString, projektion);
        QFETCH(bool, quer);
        if (TestUmgebung::nona().isEmpty() || TestUmgebung::exiftool().isEmpty())
            QSKIP("nona or exiftool is not installed");
        TestUmgebung::Arbeitsordner ordner;
        IniDaten daten = TestUmgebung::standardEinstellungen();
        // A long lens: the remap hardly changes the picture, so the two can be compared as they are shown.
        daten.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("40"));
        daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
        const QString foto = ordner.pfad(name);
        QVERIFY(QFile::copy(TestUmgebung::testDaten(name), foto));
        QProzessLaeufer laeufer;
        Melder melder;
        Stapel stapel(leseProfil(daten), leseEinstellungen(daten), ordner.umgebung, laeufer, melder);
        stapel.lauf({foto});

        const bool horizont = projektion == QLatin1String("Horizont begradigen");
        if (horizont && !quer) {
            // Shown upright: refused by the landscape rule, whatever way it is stored.
            QCOMPARE(melder.meldungen, QStringList{QStringLiteral("Fehler! Bild muss im Querformat vorliegen!")});
            QCOMPARE(melder.picker, 0);
            return;
        }
        QCOMPARE(melder.meldungen, QStringList());
        QCOMPARE(melder.picker, horizont ? 1 : 0);
        const QImage original = wieAngezeigt(foto);
        const QImage ausgabe = wieAngezeigt(ordner.pfad(QFileInfo(name).completeBaseName() + QStringLiteral("_Profil 1.jpg")));
        QVERIFY(!ausgabe.isNull());
        QCOMPARE(ausgabe.width() > ausgabe.height(), original.width() > original.height());
        // Shown as the original is shown: no other turn or mirror of the output comes closer.
        const double gerade = unterschied(original, ausgabe);
        double naechste = 1e9;
        for (int wert = 2; wert <= 8; ++wert)
            naechste = std::min(naechste, unterschied(original, Orientierung::ausExif(wert).anwenden(ausgabe)));
        QVERIFY2(gerade < 12 && gerade < naechste / 2,
                 qPrintable(QStringLiteral("as shown %1, best other turn %2").arg(gerade).arg(naechste)));
    }
};

QTEST_MAIN(OrientierungTest)
#include "orientierung_test.moc"
