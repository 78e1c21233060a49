// A fixed table of photos and profiles, remapped by the built-in remapper: its outputs must stay the same to
// the byte, and so must the scripts nona would get for them. The table's fingerprints are kept in
// data/gleiche_ausgaben.txt; a change that means to alter outputs writes them again with
// VORLAN_TABELLE_NEU=1 and says why in its commit.
//
// The remapper's kernels are compiled once per instruction set and the sets round differently, so the table is
// made and checked with the lowest set Highway has built, which every machine runs.
#include "app/Fehler.h"
#include "app/Profil.h"
#include "remap/Entzerren.h"
#include "imaging/BildDatei.h"
#include "imaging/BildSonde.h"

#include "Einstellungszeilen.h"
#include "StapelHilfen.h"
#include "TestUmgebung.h"

#include <QCryptographicHash>
#include <QtTest>

#include <hwy/targets.h>

#include <functional>

namespace {

// One row of the table. name is both the QTest row name and the key in the fingerprint file. foto
// is a bare file name that foto() resolves inside the work folder. stelle changes only what
// differs from the default profile, settings and remap job.
struct Fall {
    QString name;
    QString foto; // a file of the test data, or one the test writes
    std::function<void(Profil&, Einstellungen&, RemapAuftrag&)> stelle;
};

// Pixel centres at integers; found on the photo once by the circle search and kept here, so that a change to
// the search does not show up as a change of the remap.
const Bildkreis Kastanie{565.48, 477.04, 361.53};

// The list is rebuilt on every call. ausgabenGleich_data stores only an index, and ausgabenGleich
// looks the case up again by that index, so both calls must yield the cases in the same order. The
// stored fingerprints are keyed by name, not by position.
QList<Fall> tabelle()
{
    using P = Projektion;
    // The job gets a fixed Exif orientation of 6, which in Exif means the picture must be turned
    // 90° clockwise to stand upright. The lambdas below capture hoch by copy ([=]) to use it.
    auto hoch = [](RemapAuftrag& a) { a.orientierung = [] { return Orientierung::ausExif(6); }; };
    return {
        {"Panini", "beispiel_fisheye.jpg", [](Profil&, Einstellungen&, RemapAuftrag&) {}},
        {"Panini gestaucht, maximal, nächster Nachbar", "beispiel_fisheye.jpg",
         [](Profil& p, Einstellungen& e, RemapAuftrag&) {
             p.stauchung = 40;
             p.groessenmodus = Groessenmodus::Maximal;
             e.interpolation = 0;
         }},
        {"rectilinear", "beispiel_fisheye.jpg", [](Profil& p, Einstellungen&, RemapAuftrag&) { p.projektion = P::Rektilinear; }},
        {"Panini hochkant", "beispiel_fisheye.jpg", [=](Profil&, Einstellungen&, RemapAuftrag& a) { hoch(a); }},
        {"Panini hochkant, benutzerdefiniert", "beispiel_fisheye.jpg",
         [=](Profil& p, Einstellungen&, RemapAuftrag& a) {
             p.groessenmodus = Groessenmodus::Benutzerdefiniert;
             p.seitenverhaeltnis = 150;
             hoch(a);
         }},
        {"Horizont mit Scheitel", "beispiel_fisheye.jpg",
         [](Profil& p, Einstellungen&, RemapAuftrag& a) {
             p.projektion = P::HorizontBegradigen;
             a.scheitelAnteil = 0.42;
         }},
        {"Horizont waagrecht, auf dem Kopf", "beispiel_fisheye.jpg",
         [](Profil& p, Einstellungen&, RemapAuftrag& a) {
             p.projektion = P::HorizontBegradigen;
             a.orientierung = [] { return Orientierung::ausExif(3); };
         }},
        {"equisolid, optimiert, JPEG 80", "fisheye_vollbild_buche.jpg",
         [](Profil& p, Einstellungen& e, RemapAuftrag&) {
             p.objektiv = Objektivtyp::Equisolid;
             p.brennweite = 8;
             p.sensor = Sensorgroesse::ApscNikon;
             e.groessenoptimierung = true;
             e.jpgQualitaet = 80;
         }},
        {"Sensor als Cropfaktor, rectilinear", "fisheye_vollbild_buche.jpg",
         [](Profil& p, Einstellungen&, RemapAuftrag&) {
             p.projektion = P::Rektilinear;
             // Only the crop factor is given; the two trailing fields stay 0 for this source.
             p.sensorangabe = {Sensorquelle::Cropfaktor, 1.62, 0, 0};
         }},
        {"TIFF LZW", "raum.tif",
         [](Profil&, Einstellungen& e, RemapAuftrag&) { e.tifKompression = QStringLiteral("LZW"); }},
        {"TIFF 16 Bit DEFLATE, rectilinear", "sechzehn.tif",
         [](Profil& p, Einstellungen& e, RemapAuftrag&) {
             p.projektion = P::Rektilinear;
             e.tifKompression = QStringLiteral("DEFLATE");
         }},
        {"zirkulär Panini", "fisheye_zirkulaer_kastanie.jpg",
         [](Profil& p, Einstellungen&, RemapAuftrag& a) {
             p.objektiv = Objektivtyp::Zirkulaer;
             p.kreisBildwinkel = 185;
             // Handing over the measured circle keeps the circle search out of these cases.
             a.bildkreis = Kastanie;
         }},
        {"zirkulär stereografisch, Horizont", "fisheye_zirkulaer_kastanie.jpg",
         [](Profil& p, Einstellungen&, RemapAuftrag& a) {
             p.objektiv = Objektivtyp::Zirkulaer;
             p.kreisprojektion = Linsenart::Stereografisch;
             p.kreisBildwinkel = 170;
             p.projektion = P::HorizontBegradigen;
             a.scheitelAnteil = 0.55;
             a.bildkreis = Kastanie;
         }},
    };
}

// SHA-256 of the bytes, hex-encoded and cut to the first 32 hex digits, which is 128 of the 256
// bits. That is enough to show any change to an output or script.
QString fingerabdruck(const QByteArray& daten)
{
    return QString::fromLatin1(QCryptographicHash::hash(daten, QCryptographicHash::Sha256).toHex().left(32));
}

// Read in initTestCase and, in rewrite mode, overwritten in cleanupTestCase.
const QString Tabellendatei = TestUmgebung::testDaten(QStringLiteral("gleiche_ausgaben.txt"));

} // namespace

class GleicheAusgabenTest : public QObject {
    Q_OBJECT

    TestUmgebung::Arbeitsordner m_ordner;
    // Handed to RemapImage for each case.
    QProzessLaeufer m_laeufer;
    QMap<QString, QString> m_erwartet; // case -> "output  script  size"
    // One "name<TAB>result" line for each case run in this session, recorded whether or not
    // rewrite mode is on. A rewrite therefore holds exactly the cases that ran, in the order they
    // ran.
    QStringList m_neu;
    // The single Highway target forced for the whole run; its name also appears in failure
    // messages.
    int64_t m_ziel = 0;

    // Makes each input at most once per work folder; later cases reuse an existing file. raum.tif
    // is the sample JPEG scaled to 600x450 and saved as TIFF. sechzehn.tif is written by
    // StapelHilfen::schreibeFoto at 400x300. Every other name is copied from the test data.
    QString foto(const QString& name)
    {
        const QString pfad = m_ordner.pfad(name);
        if (QFile::exists(pfad))
            return pfad;
        if (name == QLatin1String("raum.tif")) {
            QImage bild(TestUmgebung::testDaten(QStringLiteral("beispiel_fisheye.jpg")));
            SchreibeTiff(bild.scaled(600, 450), pfad);
        } else if (name == QLatin1String("sechzehn.tif")) {
            StapelHilfen::schreibeFoto(pfad, 400, 300, true);
        } else {
            QFile::copy(TestUmgebung::testDaten(name), pfad);
        }
        return pfad;
    }

private slots:
    void initTestCase()
    {
        // The last entry of this list is taken as the lowest set built. SetSupportedTargetsForTest
        // limits dispatch to that one target until cleanupTestCase passes 0.
        const std::vector<int64_t> ziele = hwy::SupportedAndGeneratedTargets();
        QVERIFY(!ziele.empty());
        m_ziel = ziele.back();
        hwy::SetSupportedTargetsForTest(m_ziel);
        QFile datei(Tabellendatei);
        // A missing or unreadable file leaves m_erwartet empty. Every case then fails with the
        // "missing" message unless rewrite mode is on.
        if (datei.open(QIODevice::ReadOnly)) {
            const QStringList zeilen = QString::fromUtf8(datei.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& zeile : zeilen) {
                const QStringList teile = zeile.split(QLatin1Char('\t'));
                // A line must split into exactly name and result on one tab. The result holds
                // spaces only, so any other line is ignored.
                if (teile.size() == 2)
                    m_erwartet.insert(teile.at(0), teile.at(1));
            }
        }
    }

    void cleanupTestCase()
    {
        // Dispatch goes back to the machine's own targets before the file is written.
        hwy::SetSupportedTargetsForTest(0);
        if (qEnvironmentVariableIsSet("VORLAN_TABELLE_NEU")) {
            QFile datei(Tabellendatei);
            // In rewrite mode an unwritable table fails the run instead of being skipped.
            QVERIFY(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
            datei.write((m_neu.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        }
    }

    void ausgabenGleich_data()
    {
        // Only the index goes into the row; the case itself is rebuilt from tabelle() in the test
        // function.
        QTest::addColumn<int>("nummer");
        const QList<Fall> faelle = tabelle();
        for (int i = 0; i < faelle.size(); ++i)
            QTest::newRow(qPrintable(faelle.at(i).name)) << i;
    }
    void ausgabenGleich()
    {
        QFETCH(int, nummer);
        const Fall fall = tabelle().at(nummer);
        const QString eingabe = foto(fall.foto);
        // The standard settings are the base, with the built-in remapper forced, so no installed
        // nona affects the result.
        Arbeitswerte w = leseArbeitswerte(TestUmgebung::standardEinstellungen());
        w.profil.remapper = Remapperwahl::eingebaut();
        const BildGroesse groesse = ReadImageSize(eingabe);
        QVERIFY(!groesse.fehler);
        RemapAuftrag auftrag;
        auftrag.eingabe = eingabe;
        auftrag.quellFoto = eingabe;
        auftrag.breite = groesse.breite;
        auftrag.hoehe = groesse.hoehe;
        // stelle runs after the size fields are set, so a case could override them. The output
        // path is set afterwards, so no case can redirect it.
        fall.stelle(w.profil, w.einstellungen, auftrag);
        // The name comes from the index plus the input's suffix, for example case 9 with raum.tif
        // writes ergebnis9.tif. Each case thus gets its own file.
        auftrag.ausgabe = m_ordner.pfad(QStringLiteral("ergebnis") + QString::number(nummer) + QLatin1Char('.') +
                                        QFileInfo(eingabe).suffix());

        // The returned size becomes part of the compared line, so a change in output dimensions
        // counts as a change even if the bytes happened to match.
        const QSize geschrieben = RemapImage(w.profil, w.einstellungen, m_ordner.umgebung, m_laeufer, auftrag);
        QFile ausgabe(auftrag.ausgabe);
        QVERIFY(ausgabe.open(QIODevice::ReadOnly));
        // The script as nona would get it, the photo's folder taken out (it is a new one each run).
        QString skript = RemapSkriptZeilen(w.profil, w.einstellungen, auftrag).join(QLatin1Char('\n'));
        skript.replace(m_ordner.ordner.path(), QStringLiteral("ORDNER"));
        // For example "<32 hex> <32 hex> 600x450": the output's fingerprint, the script's
        // fingerprint, then width x height as RemapImage reported them.
        const QString ist = QStringLiteral("%1 %2 %3x%4")
                                .arg(fingerabdruck(ausgabe.readAll()), fingerabdruck(skript.toUtf8()))
                                .arg(geschrieben.width())
                                .arg(geschrieben.height());
        // Recorded before any check, so rewrite mode collects every case.
        m_neu << fall.name + QLatin1Char('\t') + ist;
        // In rewrite mode nothing is compared, so outputs that changed on purpose cannot fail the
        // run that records them.
        if (qEnvironmentVariableIsSet("VORLAN_TABELLE_NEU"))
            return;
        QVERIFY2(m_erwartet.contains(fall.name), "Der Fall fehlt in der Tabelle; mit VORLAN_TABELLE_NEU=1 aufnehmen.");
        // On a mismatch the message shows the actual line, the Highway target and the whole
        // script, which helps tell a script change from a pixel change.
        QVERIFY2(ist == m_erwartet.value(fall.name),
                 qPrintable(QStringLiteral("%1 (%2)\nSkript:\n%3").arg(ist, QString::fromLatin1(hwy::TargetName(m_ziel)), skript)));
    }
};

QTEST_GUILESS_MAIN(GleicheAusgabenTest)
#include "gleiche_ausgaben_test.moc"
