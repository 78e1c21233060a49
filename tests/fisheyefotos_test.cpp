// The three real fisheye photos (tests/data/fisheye_*.jpg, halved or quartered copies) with the profiles
// of the lenses they were taken with: every projection and size mode gives an output of the size the
// script asks for, filled with the photo, instead of a refusal because a circular fisheye sees more than
// 180 degrees across its short side.
#include "Einstellungszeilen.h"
#include "TestUmgebung.h"
#include "app/ProzessLaeufer.h"
#include "remap/Entzerren.h"
#include "imaging/BildDatei.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

struct Kameraprofil {
    const char* foto;
    const char* objektiv;
    const char* brennweite;
    const char* sensor;
};

constexpr Kameraprofil Profile[] = {
    {"fisheye_vollbild_buche.jpg", "Vollbild-Fischauge", "10,5", "2"},
    {"fisheye_zirkulaer_abwaerts.jpg", "equisolides Fischauge", "8", "2"},
    {"fisheye_zirkulaer_kastanie.jpg", "zirkuläres Fischauge", "3,4", "0"},
};

// Output size the script asks for: the crop when there is one, else the panorama's size.
QSize skriptGroesse(const QString& panorama)
{
    const auto s = QRegularExpression(QStringLiteral(" S(\\d+),(\\d+),(\\d+),(\\d+)$")).match(panorama);
    if (s.hasMatch())
        return {s.captured(2).toInt() - s.captured(1).toInt(), s.captured(4).toInt() - s.captured(3).toInt()};
    const auto p = QRegularExpression(QStringLiteral("^p f\\d+ w(\\d+) h(\\d+) ")).match(panorama);
    return p.hasMatch() ? QSize(p.captured(1).toInt(), p.captured(2).toInt()) : QSize();
}

} // namespace

class FisheyeFotosTest : public QObject {
    Q_OBJECT

    TestUmgebung::Arbeitsordner m_ordner;
    QProzessLaeufer m_laeufer;

private slots:
    void initTestCase()
    {
        if (TestUmgebung::nona().isEmpty())
            QSKIP("nona is not installed");
    }

    void jedeProjektionUndGroesse_data()
    {
        QTest::addColumn<int>("profil");
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<QString>("groesse");
        QTest::addColumn<double>("scheitel");
        for (int i = 0; i < int(std::size(Profile)); ++i) {
            for (const QString& groesse : Ini::Groessenmodi) {
                QTest::addRow("%s, Panini, %s", Profile[i].foto, qPrintable(groesse))
                    << i << QStringLiteral("Panini") << groesse << -1.0;
                QTest::addRow("%s, Horizont, %s", Profile[i].foto, qPrintable(groesse))
                    << i << QStringLiteral("Horizont begradigen") << groesse << 0.4;
            }
            QTest::addRow("%s, rectilinear", Profile[i].foto) << i << QStringLiteral("rectilinear")
                                                              << Ini::Groessenmodi.at(0) << -1.0;
        }
    }
    void jedeProjektionUndGroesse()
    {
        QFETCH(int, profil);
        QFETCH(QString, projektion);
        QFETCH(QString, groesse);
        QFETCH(double, scheitel);
        const Kameraprofil& p = Profile[profil];
        IniDaten daten = TestUmgebung::standardEinstellungen();
        daten.setzeProfilWert(Ini::Profil::Objektiv, QString::fromUtf8(p.objektiv));
        daten.setzeProfilWert(Ini::Profil::Brennweite, QString::fromUtf8(p.brennweite));
        daten.setzeProfilWert(Ini::Profil::Sensor, QString::fromUtf8(p.sensor));
        daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
        daten.setzeProfilWert(Ini::Profil::Groessenmodus, groesse);
        daten.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, QStringLiteral("125"));

        // The photo as a camera wrote it, and as a TIFF, whose alpha tells photo from empty canvas.
        const QString jpeg = TestUmgebung::testDaten(QString::fromUtf8(p.foto));
        const QImage foto = LiesBild(jpeg);
        const QString tiff = m_ordner.pfad(QStringLiteral("foto.tif"));
        SchreibeTiff(foto, tiff);

        // The camera's own JPEG once per projection; the TIFF in every size mode.
        const QStringList eingaben = groesse == Ini::Groessenmodi.at(0) ? QStringList{jpeg, tiff} : QStringList{tiff};
        for (const QString& eingabe : eingaben) {
            RemapAuftrag auftrag;
            auftrag.eingabe = eingabe;
            auftrag.ausgabe = m_ordner.pfad(QStringLiteral("aus.") + QFileInfo(eingabe).suffix());
            auftrag.breite = foto.width();
            auftrag.hoehe = foto.height();
            auftrag.quellFoto = eingabe;
            auftrag.orientierung = [] { return Orientierung::ausExif(1); };
            if (scheitel >= 0)
                auftrag.scheitelAnteil = scheitel;
            const QSize erwartet = skriptGroesse(RemapSkriptZeilen(daten, auftrag).value(0));
            const QString fehler = TestUmgebung::fehlerText([&] { RemapImage(daten, m_ordner.umgebung, m_laeufer, auftrag); });
            QVERIFY2(fehler.isEmpty(), qPrintable(fehler));
            const QImage aus = LiesBild(auftrag.ausgabe);
            QCOMPARE(aus.size(), erwartet);
            // Neither a sliver nor a giant: the long side of the photo, give or take.
            const int lang = std::max(foto.width(), foto.height());
            QVERIFY2(std::max(aus.width(), aus.height()) >= lang / 2 && std::max(aus.width(), aus.height()) <= 2 * lang,
                     qPrintable(QStringLiteral("%1 x %2").arg(aus.width()).arg(aus.height())));
            QVERIFY2(std::min(aus.width(), aus.height()) >= lang / 8,
                     qPrintable(QStringLiteral("%1 x %2").arg(aus.width()).arg(aus.height())));
            if (eingabe != tiff)
                continue;
            // Mostly photo: the canvas is fitted to what the photo shows.
            qint64 gedeckt = 0;
            for (int y = 0; y < aus.height(); ++y)
                for (int x = 0; x < aus.width(); ++x)
                    gedeckt += qAlpha(aus.pixel(x, y)) > 0;
            const double anteil = double(gedeckt) / (aus.width() * qint64(aus.height()));
            qInfo("%s: %d x %d, %.0f %% covered by the photo", QTest::currentDataTag(), aus.width(), aus.height(),
                  100 * anteil);
            QVERIFY2(anteil > 0.6, qPrintable(QString::number(anteil)));
        }
    }
};

QTEST_MAIN(FisheyeFotosTest)
#include "fisheyefotos_test.moc"
