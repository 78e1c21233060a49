// Camera and lens of real photos, read by the real ExifTool (one start for a list) and looked up in lensfun's
// installed database; the profile they suggest.
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/ProzessLaeufer.h"
#include "geometry/Profilvorschlag.h"
#include "imaging/FotoExif.h"
#include "imaging/Linsendatenbank.h"

#include "TestUmgebung.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// The real runner, counting the ExifTool commands: runs of their own and commands to a kept ExifTool.
class ZaehlenderLaeufer : public ProzessLaeufer {
public:
    int starts = 0;
    ProzessErgebnis fuehreAus(const QString& programm, const QStringList& argumente) override
    {
        ++starts;
        return m_echt.fuehreAus(programm, argumente);
    }
    void vorBefehl(const QString&, const QStringList&) override { ++starts; }

private:
    QProzessLaeufer m_echt;
};

// The maker note a Nikon writes, reduced to what ExifTool needs for its LensID: a type-2 Nikon maker note
// ("Nikon\0", version 2.10, then a big-endian TIFF header and one IFD) with LensType (0x0083) and LensData
// (0x0098). The D90 writes LensData version 0204, encrypted with the body's serial number and shutter count;
// version 0100 (D100) carries the same eight lens bytes in the clear, and ExifTool decodes both the same way.
// The bytes are the 10.5 mm Nikkor's entry in ExifTool's Nikon lens table, "80 48 1A 1A 24 24 85 06":
// LensIDNumber, LensFStops, Min/MaxFocalLength, Max aperture at min/max focal length, MCUVersion, LensType.
QByteArray nikonMakerNote105()
{
    const QByteArray lensData = QByteArray("0100") + QByteArray(2, '\0') + QByteArray::fromHex("80481A1A242485");
    const auto u16 = [](int v) { return QByteArray(1, char((v >> 8) & 0xff)) + QByteArray(1, char(v & 0xff)); };
    const auto u32 = [&](int v) { return u16(v >> 16) + u16(v & 0xffff); };
    QByteArray tiff = QByteArray("MM\0\x2a", 4) + u32(8);
    const int eintraege = 2;
    const int datenStelle = 8 + 2 + eintraege * 12 + 4; // the LensData bytes follow the IFD
    tiff += u16(eintraege);
    tiff += u16(0x0083) + u16(1) + u32(1) + QByteArray::fromHex("06000000"); // LensType: byte, inline
    tiff += u16(0x0098) + u16(7) + u32(lensData.size()) + u32(datenStelle); // LensData: undefined
    tiff += u32(0); // no next IFD
    tiff += lensData;
    return QByteArray("Nikon\0\x02\x10\0\0", 10) + tiff;
}

} // namespace

class FotoExifTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_ordner;
    QString m_exiftool;

    QString kopie(const QString& datenName, const QString& ziel)
    {
        const QString pfad = m_ordner.filePath(ziel);
        QFile::remove(pfad);
        if (!QFile::copy(TestUmgebung::testDaten(datenName), pfad))
            qFatal("copy failed");
        QFile::setPermissions(pfad, QFile::ReadOwner | QFile::WriteOwner);
        return pfad;
    }

    // Writes tags into several photos with one ExifTool start: an argument file with one "-execute" per photo.
    void schreibeExif(const QList<QPair<QString, QStringList>>& auftraege)
    {
        QStringList zeilen;
        for (const auto& [foto, tags] : auftraege)
            zeilen << tags << QStringLiteral("-overwrite_original") << foto << QStringLiteral("-execute");
        const QString argumentDatei = m_ordner.filePath(QStringLiteral("argumente.txt"));
        QFile datei(argumentDatei);
        QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
        datei.write((zeilen.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        datei.close();
        QProcess p;
        p.start(m_exiftool, {QStringLiteral("-@"), argumentDatei});
        QVERIFY(p.waitForFinished(-1));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
    }

private slots:
    void initTestCase()
    {
        m_exiftool = TestUmgebung::exiftool();
        QVERIFY2(!m_exiftool.isEmpty(), "exiftool must be installed");
        QVERIFY2(Linsendatenbank::system().geladen(), qPrintable(Linsendatenbank::system().meldung()));
    }

    // Every camera sample, read in one ExifTool start, against the installed lensfun database: its crop factor
    // as lensfun has it, or where lensfun lacks the camera the Exif's own. The samples are shrunk to 100 pixels
    // with their Exif widths: the sensor resolution of the FinePix no longer fits its pixels and gives nothing.
    void kamerabeispiele()
    {
        struct Fall {
            const char* datei;
            const char* kamera; // as the suggestion names it
            double crop;        // 0: none
            Cropquelle quelle;
        };
        const QList<Fall> faelle{
            {"Canon_40D.jpg", "Canon EOS 40D", 1.622, Cropquelle::Datenbank},
            {"Fujifilm_FinePix_E500.jpg", "FUJIFILM FinePix E500", 0, Cropquelle::Datenbank},
            {"Kodak_CX7530.jpg", "KODAK CX7530 ZOOM DIGITAL CAMERA", 102 / 16.8, Cropquelle::Brennweite35mm},
            {"Nikon_D70.jpg", "Nikon D70", 1.525, Cropquelle::Datenbank},
            {"Nikon_DSCN0010_gps.jpg", "Nikon Coolpix P6000", 4.6, Cropquelle::Datenbank},
            {"Olympus_C8080WZ.jpg", "Olympus C-8080 Wide Zoom", 3.933, Cropquelle::Datenbank},
            {"Panasonic_DMC-FZ30.jpg", "Panasonic DMC-FZ30", 4.73, Cropquelle::Datenbank},
            {"Pentax_K10D.jpg", "Pentax K10D", 1.531, Cropquelle::Datenbank},
            {"Sony_HDR-HC3.jpg", "SONY HDR-HC3", 0, Cropquelle::Datenbank},
        };
        QStringList fotos;
        for (const Fall& fall : faelle)
            fotos << TestUmgebung::testDaten(QString::fromLatin1(fall.datei));
        ZaehlenderLaeufer laeufer;
        const QList<FotoExifAntwort> antworten = LiesFotoExif(m_exiftool, laeufer, fotos);
        QCOMPARE(laeufer.starts, 1);
        QCOMPARE(antworten.size(), faelle.size());
        const Linsendatenbank& db = Linsendatenbank::system();
        for (qsizetype i = 0; i < faelle.size(); ++i) {
            const Fall& fall = faelle.at(i);
            const FotoExifAntwort& antwort = antworten.at(i);
            const QByteArray name(fall.datei);
            QVERIFY2(antwort.meldung.isEmpty(), qPrintable(antwort.meldung));
            QVERIFY2(!antwort.exif.hersteller.isEmpty() && antwort.exif.brennweite, name);
            const Datenbankantwort gefunden = db.nachschlagen(antwort.exif);
            QVERIFY2(!gefunden.objektiv, name); // none names its lens so that lensfun is sure of it
            QCOMPARE(gefunden.kamera.has_value(), fall.quelle == Cropquelle::Datenbank && fall.crop > 0);
            const std::optional<Profilvorschlag> v = SchlageProfilVor(antwort.exif, gefunden);
            QVERIFY2(v, name);
            QCOMPARE(v->kamera, QString::fromUtf8(fall.kamera));
            QCOMPARE(v->cropfaktor.has_value(), fall.crop > 0);
            if (fall.crop > 0) {
                QVERIFY2(std::abs(v->cropfaktor->wert - fall.crop) < 0.002,
                         qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(name)).arg(v->cropfaktor->wert)));
                QCOMPARE(v->cropfaktor->quelle, fall.quelle);
            }
        }
    }

    // Photos whose camera lensfun does not know fall back to the 35 mm focal length, then to the sensor's
    // resolution; a photo without Exif gives no suggestion, and reading leaves every photo as it was.
    void rueckfaelle()
    {
        const QString kompakt = kopie(QStringLiteral("fisheye_vollbild_buche.jpg"), QStringLiteral("kompakt.jpg"));
        const QString sensor = kopie(QStringLiteral("fisheye_vollbild_buche.jpg"), QStringLiteral("sensor.jpg"));
        const QString ohne = kopie(QStringLiteral("fisheye_vollbild_buche.jpg"), QStringLiteral("ohne Exif.jpg"));
        schreibeExif({{kompakt, {"-Make=Vorlan Testkamera", "-Model=X1", "-FocalLength=4.5", "-FocalLengthIn35mmFormat=25"}},
                      // 6000 x 4000 pixels on 23.5 x 15.6 mm, in pixels per cm
                      {sensor, {"-Make=Vorlan Testkamera", "-Model=X2", "-FocalPlaneXResolution=2553.191",
                                "-FocalPlaneYResolution=2564.103", "-FocalPlaneResolutionUnit#=3",
                                "-ExifImageWidth=6000", "-ExifImageHeight=4000"}}});
        QFile ohneDatei(ohne);
        QVERIFY(ohneDatei.open(QIODevice::ReadOnly));
        const QByteArray ohneVorher = ohneDatei.readAll();
        ohneDatei.close();

        ZaehlenderLaeufer laeufer;
        const QList<FotoExifAntwort> a = LiesFotoExif(m_exiftool, laeufer, {kompakt, sensor, ohne});
        QCOMPARE(laeufer.starts, 1);
        const Linsendatenbank& db = Linsendatenbank::system();

        const Datenbankantwort d0 = db.nachschlagen(a.at(0).exif);
        QVERIFY(!d0.kamera);
        const std::optional<Profilvorschlag> v0 = SchlageProfilVor(a.at(0).exif, d0);
        QVERIFY(v0);
        QCOMPARE(v0->cropfaktor->quelle, Cropquelle::Brennweite35mm);
        QVERIFY(std::abs(v0->cropfaktor->wert - 25 / 4.5) < 1e-9);
        QCOMPARE(VorschlagsFrage(*v0), QStringLiteral("Foto: Vorlan Testkamera X1 mit 4,5 mm (Cropfaktor 5,6) – Profil übernehmen?"));

        const std::optional<Profilvorschlag> v1 = SchlageProfilVor(a.at(1).exif, db.nachschlagen(a.at(1).exif));
        QVERIFY(v1);
        QCOMPARE(v1->cropfaktor->quelle, Cropquelle::Sensoraufloesung);
        QVERIFY2(std::abs(v1->cropfaktor->wert - 1.534) < 0.002, qPrintable(QString::number(v1->cropfaktor->wert)));
        QCOMPARE(VorschlagsFrage(*v1), QStringLiteral("Foto: Vorlan Testkamera X2 (APS-C) – Profil übernehmen?"));

        QVERIFY(a.at(2).meldung.isEmpty());
        QCOMPARE(a.at(2).exif, FotoExif{});
        QVERIFY(!SchlageProfilVor(a.at(2).exif, db.nachschlagen(a.at(2).exif)));
        QVERIFY(ohneDatei.open(QIODevice::ReadOnly));
        QCOMPARE(ohneDatei.readAll(), ohneVorher);
    }

    // A Nikon D90 with the AF DX Fisheye-Nikkor 10.5mm: once as the D90 records it (no LensModel; the lens in the
    // Nikon maker note, named by ExifTool's LensID), once as newer bodies write it (Exif LensModel). lensfun
    // knows the lens as equisolid; on the D90's APS-C sensor it fills the frame.
    void d90MitFisheye()
    {
        const QString makerNote = m_ordner.filePath(QStringLiteral("nikon.bin"));
        {
            QFile f(makerNote);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(nikonMakerNote105());
        }
        const QString d90 = kopie(QStringLiteral("fisheye_vollbild_buche.jpg"), QStringLiteral("d90.jpg"));
        const QString neuer = kopie(QStringLiteral("fisheye_vollbild_buche.jpg"), QStringLiteral("neuer Körper.jpg"));
        const QStringList kamera{"-Make=NIKON CORPORATION", "-Model=NIKON D90", "-FocalLength=10.5",
                                 "-FocalLengthIn35mmFormat=15"};
        schreibeExif({{d90, kamera + QStringList{QStringLiteral("-MakerNotes<=") + makerNote}},
                      {neuer, kamera + QStringList{"-LensModel=AF DX Fisheye-Nikkor 10.5mm f/2.8G ED"}}});

        ZaehlenderLaeufer laeufer;
        const QList<FotoExifAntwort> a = LiesFotoExif(m_exiftool, laeufer, {d90, neuer});
        QCOMPARE(laeufer.starts, 1);
        QCOMPARE(a.at(0).exif.objektivId, QStringLiteral("AF DX Fisheye-Nikkor 10.5mm f/2.8G ED"));
        QVERIFY(a.at(0).exif.objektivModell.isEmpty());
        QCOMPARE(a.at(1).exif.objektivModell, QStringLiteral("AF DX Fisheye-Nikkor 10.5mm f/2.8G ED"));

        const Linsendatenbank& db = Linsendatenbank::system();
        for (const FotoExifAntwort& antwort : a) {
            QCOMPARE(antwort.exif.brennweite, std::optional<double>(10.5));
            QCOMPARE(antwort.exif.brennweite35, std::optional<double>(15));
            const Datenbankantwort d = db.nachschlagen(antwort.exif);
            QVERIFY(d.kamera);
            QCOMPARE(d.kamera->anzeigename(), QStringLiteral("Nikon D90"));
            QCOMPARE(d.kamera->bajonett, QStringLiteral("Nikon F AF"));
            QVERIFY(std::abs(d.kamera->cropfaktor - 1.523) < 1e-3);
            QVERIFY(d.objektiv);
            QCOMPARE(d.objektiv->bauart, Objektivbauart::FisheyeAequisolid);
            QVERIFY(d.objektiv->fisheye());
            QCOMPARE(d.objektiv->minBrennweite, 10.5);
            QCOMPARE(d.objektiv->maxBrennweite, 10.5);

            const std::optional<Profilvorschlag> v = SchlageProfilVor(antwort.exif, d);
            QVERIFY(v);
            QCOMPARE(v->fisheye, std::optional<bool>(true));
            QCOMPARE(v->projektion, std::optional<Linsenart>(Linsenart::Aequisolid));
            QCOMPARE(v->bildfeld, std::optional<Bildfeld>(Bildfeld::Vollbild));
            QCOMPARE(v->brennweite, std::optional<double>(10.5));
            QCOMPARE(v->cropfaktor->quelle, Cropquelle::Datenbank);
            QCOMPARE(Sensorbezeichnung(v->cropfaktor->wert), QStringLiteral("APS-C"));
            QCOMPARE(v->objektivtyp(), std::optional<Objektivtyp>(Objektivtyp::Equisolid));
            QCOMPARE(VorschlagsFrage(*v),
                     QStringLiteral("Foto: Nikon D90 mit 10,5 mm Fisheye (Vollbild, APS-C) – Profil übernehmen?"));
        }
    }

    // A lens is looked up within the camera's mount: the Nikkor on a Canon body is no Nikkor lensfun knows.
    void objektivImBajonett()
    {
        const Linsendatenbank& db = Linsendatenbank::system();
        const QString nikkor = QStringLiteral("AF DX Fisheye-Nikkor 10.5mm f/2.8G ED");
        QVERIFY(db.objektiv(nikkor));
        QVERIFY(db.objektiv(nikkor, db.kamera(QStringLiteral("NIKON CORPORATION"), QStringLiteral("NIKON D90"))));
        const std::optional<Kamerawerte> canon = db.kamera(QStringLiteral("Canon"), QStringLiteral("Canon EOS 40D"));
        QVERIFY(canon);
        QVERIFY(!db.objektiv(nikkor, canon));
        // Only focal length and aperture, as ExifTool names a lens it cannot identify: nothing.
        QVERIFY(!db.objektiv(QStringLiteral("100.0 mm f/2.8")));
    }

    // Without a database: no answers, and a German reason.
    void ohneDatenbank()
    {
        QTemporaryDir leer;
        const Linsendatenbank db(leer.path());
        QVERIFY(!db.geladen());
        QVERIFY(db.meldung().contains(QStringLiteral("keine Objektivdatenbank von lensfun")));
        QVERIFY(!db.kamera(QStringLiteral("NIKON CORPORATION"), QStringLiteral("NIKON D90")));
        QVERIFY(!db.objektiv(QStringLiteral("AF DX Fisheye-Nikkor 10.5mm f/2.8G ED")));
        FotoExif exif;
        exif.hersteller = QStringLiteral("NIKON CORPORATION");
        exif.modell = QStringLiteral("NIKON D90");
        exif.brennweite = 10.5;
        exif.brennweite35 = 15;
        const Datenbankantwort d = db.nachschlagen(exif);
        QVERIFY(!d.kamera && !d.objektiv);
        // The Exif alone still suggests: crop factor from the focal lengths.
        const std::optional<Profilvorschlag> v = SchlageProfilVor(exif, d);
        QVERIFY(v);
        QCOMPARE(v->cropfaktor->quelle, Cropquelle::Brennweite35mm);
    }

    // One start for a list with photos that cannot be read: they get their message, the others their values.
    // Names ExifTool could take for options, names beyond ASCII, and names a line of its input cannot carry as
    // they are (a leading blank, a line break), are matched to their answers.
    void fehlerJeFoto()
    {
        const QString minus = kopie(QStringLiteral("Canon_40D.jpg"), QStringLiteral("-x.jpg"));
        kopie(QStringLiteral("Nikon_D70.jpg"), QStringLiteral(" vorn leer.jpg"));
        kopie(QStringLiteral("Olympus_C8080WZ.jpg"), QStringLiteral("Zeilen\numbruch.jpg"));
        const QString umlaut = kopie(QStringLiteral("Pentax_K10D.jpg"), QStringLiteral("Äpfel öl.jpg"));
        const QString leer = m_ordner.filePath(QStringLiteral("leer.jpg"));
        {
            QFile f(leer);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        const QString fehlt = m_ordner.filePath(QStringLiteral("fehlt.jpg"));
        const QString ordner = m_ordner.filePath(QStringLiteral("ordner.jpg"));
        QVERIFY(QDir().mkpath(ordner));
        // ExifTool's answer for a relative "-x.jpg" is keyed "./-x.jpg": read it by a relative name.
        const QString vorher = QDir::currentPath();
        QDir::setCurrent(m_ordner.path());
        ZaehlenderLaeufer laeufer;
        const QList<FotoExifAntwort> a = LiesFotoExif(m_exiftool, laeufer,
                                                      {QStringLiteral("-x.jpg"), leer, fehlt, umlaut, ordner,
                                                       QStringLiteral(" vorn leer.jpg"), QStringLiteral("Zeilen\numbruch.jpg")});
        QDir::setCurrent(vorher);
        QCOMPARE(laeufer.starts, 1);
        QCOMPARE(a.size(), 7);
        QCOMPARE(a.at(5).exif.modell, QStringLiteral("NIKON D70"));
        QCOMPARE(a.at(6).exif.modell, QStringLiteral("C8080WZ"));
        QCOMPARE(a.at(6).foto, QStringLiteral("Zeilen\numbruch.jpg"));
        QVERIFY2(a.at(0).meldung.isEmpty(), qPrintable(a.at(0).meldung));
        QCOMPARE(a.at(0).exif.modell, QStringLiteral("Canon EOS 40D"));
        QCOMPARE(a.at(1).meldung, QStringLiteral("ExifTool kann „%1“ nicht lesen: File is empty").arg(leer));
        QCOMPARE(a.at(2).meldung, QStringLiteral("Das Foto „%1“ gibt es nicht.").arg(fehlt));
        QVERIFY2(a.at(3).meldung.isEmpty(), qPrintable(a.at(3).meldung));
        QCOMPARE(a.at(3).exif.modell, QStringLiteral("PENTAX K10D"));
        QCOMPARE(a.at(4).meldung, QStringLiteral("„%1“ ist keine gewöhnliche Datei.").arg(ordner));
        for (int i : {1, 2, 4})
            QVERIFY(a.at(i).exif.leer());
        QVERIFY(minus.endsWith(QStringLiteral("-x.jpg")));

        // One photo: its message is thrown.
        QCOMPARE(TestUmgebung::fehlerText([&] { LiesFotoExifEinzeln(m_exiftool, laeufer, fehlt); }),
                 QStringLiteral("Das Foto „%1“ gibt es nicht.").arg(fehlt));
        QCOMPARE(LiesFotoExifEinzeln(m_exiftool, laeufer, umlaut).hersteller, QStringLiteral("PENTAX Corporation"));
    }

    // A list far longer than one command line takes (1200 names of some 2800 bytes each, hard links to two tiny
    // camera photos): every photo gets its own answer, in the order given.
    void vieleFotosMitLangenNamen()
    {
        QString ordner = m_ordner.filePath(QStringLiteral("viele"));
        for (int i = 0; i < 11; ++i)
            ordner += QLatin1Char('/') + QString(250, QLatin1Char('a' + i));
        QVERIFY(QDir().mkpath(ordner));
        const QStringList muster{kopie(QStringLiteral("Fujifilm_FinePix_E500.jpg"), QStringLiteral("fuji.jpg")),
                                 kopie(QStringLiteral("Olympus_C8080WZ.jpg"), QStringLiteral("olympus.jpg"))};
        const QStringList modelle{QStringLiteral("FinePix E500"), QStringLiteral("C8080WZ")};
        QStringList fotos;
        for (int i = 0; i < 1200; ++i) {
            const QString foto = ordner + QStringLiteral("/foto %1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            QVERIFY2(::link(QFile::encodeName(muster.at(i % 3 == 0)).constData(), QFile::encodeName(foto).constData()) == 0,
                     qPrintable(foto));
            fotos << foto;
        }
        ZaehlenderLaeufer laeufer;
        const QList<FotoExifAntwort> antworten = LiesFotoExif(m_exiftool, laeufer, fotos);
        QCOMPARE(antworten.size(), fotos.size());
        for (qsizetype i = 0; i < fotos.size(); ++i) {
            QVERIFY2(antworten.at(i).meldung.isEmpty(), qPrintable(antworten.at(i).meldung));
            QCOMPARE(antworten.at(i).foto, fotos.at(i));
            QCOMPARE(antworten.at(i).exif.modell, modelle.at(i % 3 == 0));
        }
    }

    // ExifTool itself failing: an exception naming the photos. "<keiner>": nothing read, nothing started.
    void exifToolFehlt()
    {
        ZaehlenderLaeufer laeufer;
        const QString foto = TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg"));
        const QString fehlt = m_ordner.filePath(QStringLiteral("kein/exiftool"));
        const QString text = TestUmgebung::fehlerText([&] { LiesFotoExif(fehlt, laeufer, QStringList{foto, foto}); });
        QVERIFY2(text.startsWith(QStringLiteral("ExifTool („%1“) konnte für „%2“ und „%2“ nicht gestartet werden")
                                     .arg(fehlt, foto)),
                 qPrintable(text));

        // A program that is no ExifTool: status 1 and nothing about any photo.
        const QString falsch = QStandardPaths::findExecutable(QStringLiteral("false"));
        QVERIFY(!falsch.isEmpty());
        const QString textFalsch = TestUmgebung::fehlerText([&] { LiesFotoExifEinzeln(falsch, laeufer, foto); });
        QVERIFY2(textFalsch.startsWith(QStringLiteral("ExifTool ist beim Lesen von „%1“ gescheitert (Status 1)").arg(foto)),
                 qPrintable(textFalsch));

        laeufer.starts = 0;
        const QList<FotoExifAntwort> keiner = LiesFotoExif(std::nullopt, laeufer, {foto}); // a profile without ExifTool
        QCOMPARE(laeufer.starts, 0);
        QCOMPARE(keiner.size(), 1);
        QVERIFY(keiner.at(0).exif.leer() && keiner.at(0).meldung.isEmpty());
    }
};

QTEST_GUILESS_MAIN(FotoExifTest)
#include "fotoexif_test.moc"
