// The three script lines, byte for byte, for every projection, orientation and format; number form.
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "geometry/RemapJob.h"
#include "remap/Nona.h"

#include <QRegularExpression>
#include <QtTest>

#include "Einstellungszeilen.h"
#include "TestUmgebung.h"

namespace {

using Aenderung = std::function<void(IniDaten&)>;

// Shorthand for the data rows: writes one profile value by its Ini::Profil offset. General
// settings such as the TIFF compression, the JPEG quality or the interpolator go through
// setzeZeile directly instead.
void setze(IniDaten& d, int offset, const QString& wert) { d.setzeProfilWert(offset, wert); }

using TestUmgebung::fehlerText;

} // namespace

// Lets QTest::addColumn and QFETCH carry the std::function edit in a data row. Without this
// declaration the Aenderung column would not compile.
Q_DECLARE_METATYPE(Aenderung)

class RemapSkriptTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is an edit to the default settings, an input path, the photo's stored width and
    // height, and the three expected script lines in order: panorama (p), image (o) and mode (m).
    // They are compared as whole strings, byte for byte.
    void zeilen_data()
    {
        // The edit applied to a fresh copy of the default settings before the lines are made; rows
        // that keep the defaults use nichts.
        QTest::addColumn<Aenderung>("aenderung");
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<QString>("panorama");
        QTest::addColumn<QString>("bild");
        QTest::addColumn<QString>("modus");

        // With the defaults the p line carries f19, n"JPEG q97" and P"100 0 0", and the mode line
        // is m i2. Rows that change one thing differ from these in just that place.
        const Aenderung nichts = [](IniDaten&) {};
        // Rectilinear output drops the P"..." part and writes f0, while the o line keeps the
        // photo's own angle.
        const Aenderung rectilinear = [](IniDaten& d) { setze(d, Ini::Profil::Projektion, "rectilinear"); };
        const QString jpg = QStringLiteral("/fotos/bild.jpg");

        // Default landscape photo: the panorama takes the photo's size, 4000x3000, and the same
        // angle, 132.213194325299, as the o line.
        QTest::newRow("Vorgabe quer") << nichts << jpg << 4000 << 3000
            << "p f19 w4000 h3000 v132.213194325299 n\"JPEG q97\" P\"100 0 0\""
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
        // a portrait photo is rolled by 270 degrees into a landscape panorama
        QTest::newRow("Vorgabe hochkant") << nichts << jpg << 3000 << 4000
            << "p f19 w3000 h4000 v99.1598957439745 n\"JPEG q97\" P\"100 0 0\""
            << "o w3000 h4000 f3 v99.1598957439745 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
        // Here the panorama angle, 114.862963381212, is narrower than the photo's 132.213194325299
        // on the o line, and the size stays 4000x3000.
        QTest::newRow("rectilinear quer") << rectilinear << jpg << 4000 << 3000
            << "p f0 w4000 h3000 v114.862963381212 n\"JPEG q97\""
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
        // A rectilinear portrait keeps one angle, 99.1598957439745, on both lines, unlike the
        // landscape row above it.
        QTest::newRow("rectilinear hochkant") << rectilinear << jpg << 3000 << 4000
            << "p f0 w3000 h4000 v99.1598957439745 n\"JPEG q97\""
            << "o w3000 h4000 f3 v99.1598957439745 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
        // The format follows the input's extension whatever its case: .TIF and .tiff give a TIFF
        // with the TifKompression setting in c:, and .JPEG and .JPG give a JPEG.
        QTest::newRow("TIF mit LZW") << Aenderung([](IniDaten& d) { d.setzeZeile(Ini::TifKompression, "LZW"); })
            << "/fotos/bild.TIF" << 4000 << 3000
            << "p f19 w4000 h3000 v132.213194325299 n\"TIFF c:LZW\" P\"100 0 0\""
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r0 n\"/fotos/bild.TIF\"" << "m i2";
        // Two edits in one row: both the compression and the projection show in the p line at the
        // same time.
        QTest::newRow("tiff DEFLATE rectilinear") << Aenderung([](IniDaten& d) { d.setzeZeile(Ini::TifKompression, "DEFLATE"); setze(d, Ini::Profil::Projektion, "rectilinear"); })
            << "/fotos/bild.tiff" << 4000 << 3000
            << "p f0 w4000 h3000 v114.862963381212 n\"TIFF c:DEFLATE\""
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r0 n\"/fotos/bild.tiff\"" << "m i2";
        // The JpgQualitaet setting becomes the q value of the JPEG name, here q80 in place of the
        // default q97.
        QTest::newRow("JPEG Qualität 80") << Aenderung([](IniDaten& d) { d.setzeZeile(Ini::JpgQualitaet, "80"); })
            << "/fotos/bild.JPEG" << 4000 << 3000
            << "p f19 w4000 h3000 v132.213194325299 n\"JPEG q80\" P\"100 0 0\""
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r0 n\"/fotos/bild.JPEG\"" << "m i2";
        // Spaces and umlauts pass into the quoted name unchanged; only quotes and line breaks are
        // refused, as unsichererPfad shows.
        QTest::newRow("Leerzeichen und Umlaute") << nichts << "/Fotos/Urlaub 2024/Bär 1.JPG" << 4000 << 3000
            << "p f19 w4000 h3000 v132.213194325299 n\"JPEG q97\" P\"100 0 0\""
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r0 n\"/Fotos/Urlaub 2024/Bär 1.JPG\"" << "m i2";
        // Stauchung becomes the first number in P"...", and the Interpolation setting becomes the
        // mode line's i value.
        QTest::newRow("Stauchung 150 Interpolator 5") << Aenderung([](IniDaten& d) { setze(d, Ini::Profil::Stauchung, "150"); d.setzeZeile(Ini::Interpolation, "5"); })
            << jpg << 4000 << 3000
            << "p f19 w4000 h3000 v132.213194325299 n\"JPEG q97\" P\"150 0 0\""
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i5";
        // Stauchung 0 gives P"0 0 0" and narrows the panorama angle to 114.862963381212, the same
        // value the rectilinear landscape row has.
        QTest::newRow("Stauchung 0") << Aenderung([](IniDaten& d) { setze(d, Ini::Profil::Stauchung, "0"); })
            << jpg << 4000 << 3000
            << "p f19 w4000 h3000 v114.862963381212 n\"JPEG q97\" P\"0 0 0\""
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
        // With size optimisation and the maximal size mode the panorama grows beyond the photo to
        // 6275x4330. The o line keeps the stored 4000x3000, takes lens code f8 and shares the
        // angle 148.091499521057.
        QTest::newRow("maximal optimiert orthografisch") << Aenderung([](IniDaten& d) { setze(d, Ini::Profil::Objektiv, "orthografisches Fischauge"); setze(d, Ini::Profil::Brennweite, "9"); setze(d, Ini::Profil::Groessenmodus, "maximal"); d.setzeZeile(Ini::Groessenoptimierung, "x"); })
            << jpg << 4000 << 3000
            << "p f19 w6275 h4330 v148.091499521057 n\"JPEG q97\" P\"100 0 0\""
            << "o w4000 h3000 f8 v148.091499521057 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
        // A portrait photo of 4000x6000 with ratio 150 gives a landscape panorama of 4406x2938,
        // and 4406 / 2938 ≈ 1.4997.
        QTest::newRow("Thoby hochkant benutzerdefiniert optimiert") << Aenderung([](IniDaten& d) { setze(d, Ini::Profil::Objektiv, "Thoby-Fischauge"); setze(d, Ini::Profil::Sensor, "3"); setze(d, Ini::Profil::Brennweite, "16"); setze(d, Ini::Profil::Groessenmodus, "benutzerdefiniert"); setze(d, Ini::Profil::Seitenverhaeltnis, "150"); d.setzeZeile(Ini::Groessenoptimierung, "x"); })
            << jpg << 4000 << 6000
            << "p f19 w4406 h2938 v85.8967885231582 n\"JPEG q97\" P\"100 0 0\""
            << "o w4000 h6000 f20 v85.8967885231582 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
        // Lens code f2 on the o line; panorama and photo share the size and the angle
        // 160.42818263663.
        QTest::newRow("zirkulär Canon") << Aenderung([](IniDaten& d) { setze(d, Ini::Profil::Objektiv, "zirkuläres Fischauge"); setze(d, Ini::Profil::Sensor, "1"); setze(d, Ini::Profil::Brennweite, "8"); })
            << jpg << 6000 << 4000
            << "p f19 w6000 h4000 v160.42818263663 n\"JPEG q97\" P\"100 0 0\""
            << "o w6000 h4000 f2 v160.42818263663 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
        // A focal length with a decimal comma, "10,0", is accepted. The rectilinear panorama
        // angle, 108.45, is narrower than the photo's 121.74.
        QTest::newRow("stereografisch rectilinear") << Aenderung([](IniDaten& d) { setze(d, Ini::Profil::Objektiv, "stereografisches Fischauge"); setze(d, Ini::Profil::Sensor, "2"); setze(d, Ini::Profil::Brennweite, "10,0"); setze(d, Ini::Profil::Projektion, "rectilinear"); })
            << jpg << 6000 << 4000
            << "p f0 w6000 h4000 v108.453875978378 n\"JPEG q97\""
            << "o w6000 h4000 f10 v121.736943013774 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
        // The maximal size mode with Stauchung 0 keeps the width of 6000 but shrinks the height to
        // 1887.
        QTest::newRow("equisolid Vollformat") << Aenderung([](IniDaten& d) { setze(d, Ini::Profil::Objektiv, "equisolides Fischauge"); setze(d, Ini::Profil::Sensor, "3"); setze(d, Ini::Profil::Brennweite, "15"); setze(d, Ini::Profil::Stauchung, "0"); setze(d, Ini::Profil::Groessenmodus, "maximal"); })
            << jpg << 6000 << 4000
            << "p f19 w6000 h1887 v147.479590583376 n\"JPEG q97\" P\"0 0 0\""
            << "o w6000 h4000 f21 v147.479590583376 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
        // A focal length written with a dot yields exactly the lines of the default landscape row.
        QTest::newRow("Brennweite mit Punkt") << Aenderung([](IniDaten& d) { setze(d, Ini::Profil::Brennweite, "7.5"); })
            << jpg << 4000 << 3000
            << "p f19 w4000 h3000 v132.213194325299 n\"JPEG q97\" P\"100 0 0\""
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r0 n\"/fotos/bild.jpg\"" << "m i2";
    }
    // Builds the default settings, applies the row's edit and fixes the output path and an upright
    // orientation. It then checks that the three lines come out as a list in order.
    void zeilen()
    {
        QFETCH(Aenderung, aenderung);
        QFETCH(QString, eingabe);
        QFETCH(int, breite);
        QFETCH(int, hoehe);
        QFETCH(QString, panorama);
        QFETCH(QString, bild);
        QFETCH(QString, modus);
        IniDaten daten(Ini::standardInhalt());
        aenderung(daten);
        RemapAuftrag auftrag;
        auftrag.eingabe = eingabe;
        auftrag.ausgabe = QStringLiteral("/fotos/ergebnis.jpg");
        auftrag.breite = breite;
        auftrag.hoehe = hoehe;
        // Orientation is asked through a callable; EXIF value 1 means stored as shown, so no roll
        // appears on the o line.
        auftrag.orientierung = [] { return Orientierung::ausExif(1); };
        const QStringList zeilen = RemapSkriptZeilen(daten, auftrag);
        QCOMPARE(zeilen, (QStringList{panorama, bild, modus}));
    }

    // A job needs an output format: any other extension is refused by name before a script is written.
    void unbekanntesFormat_data()
    {
        // Inputs whose extension is neither JPEG nor TIFF.
        QTest::addColumn<QString>("eingabe");
        QTest::newRow("png") << "/fotos/bild.png";
        // A dot in a directory name does not count as an extension: "/fotos.jpg/bild" has none.
        QTest::newRow("Punkt nur im Ordner") << "/fotos.jpg/bild";
    }
    void unbekanntesFormat()
    {
        QFETCH(QString, eingabe);
        // The refusal must hold for both projections, whether or not the p line would carry a P
        // part.
        for (const QString& projektion : {QStringLiteral("Panini"), QStringLiteral("rectilinear")}) {
            IniDaten daten(Ini::standardInhalt());
            setze(daten, Ini::Profil::Projektion, projektion);
            RemapAuftrag auftrag;
            auftrag.eingabe = eingabe;
            auftrag.breite = 4000;
            auftrag.hoehe = 3000;
            // fehlerText returns the error message raised by the lambda, and an empty string when
            // nothing is raised, as begradigenAmRand relies on.
            const QString text = fehlerText([&] { RemapSkriptZeilen(daten, auftrag); });
            QVERIFY2(text.contains(eingabe) && text.contains(QStringLiteral("weder ein JPEG noch ein TIFF")), qPrintable(text));
        }
    }

    // What nona reads from its script is the job the built-in remapper takes: every value the script carries
    // comes back as it went in.
    void skriptSagtDenJob_data() { zeilen_data(); }
    // Round trip: RemapJob builds the parameters, NonaSkriptZeilen writes them as script lines,
    // and LiesRemapSkript parses them back. Every field must survive unchanged.
    void skriptSagtDenJob()
    {
        QFETCH(Aenderung, aenderung);
        QFETCH(QString, eingabe);
        QFETCH(int, breite);
        QFETCH(int, hoehe);
        IniDaten daten(Ini::standardInhalt());
        aenderung(daten);
        RemapAuftrag auftrag;
        auftrag.eingabe = eingabe;
        auftrag.breite = breite;
        auftrag.hoehe = hoehe;
        // Splits the settings into the profile and the general settings that RemapJob takes
        // separately.
        const Arbeitswerte w = leseArbeitswerte(daten);
        const Remap::RemapParameter job = RemapJob(w.profil, w.einstellungen, auftrag);
        const QString skript = NonaSkriptZeilen(job, eingabe).join(QLatin1Char('\n'));
        const Remap::RemapParameter gelesen = Remap::LiesRemapSkript(skript.toStdString(), "test.pto");
        // Prints every field into one string, so a failing QCOMPARE shows all values at once.
        // Angles and pitch use 17 significant digits, enough to tell any two doubles apart, so
        // even a change in the last bit fails.
        auto werte = [](const Remap::RemapParameter& p) {
            return QStringLiteral("%1 %2x%3 f%4 v%5 y%6 p%7 r%8 d%9 e%10 | f%11 %12x%13 v%14 P%15 S%16:%17,%18,%19,%20 "
                                  "| %21 q%22 c%23 i%24")
                .arg(QString::fromStdString(p.eingabe)).arg(p.bildBreite).arg(p.bildHoehe).arg(p.objektiv)
                .arg(p.bildwinkel, 0, 'g', 17).arg(p.gier).arg(p.nick, 0, 'g', 17).arg(p.roll).arg(p.d).arg(p.e)
                .arg(p.projektion).arg(p.breite).arg(p.hoehe).arg(p.ausgabeWinkel, 0, 'g', 17).arg(p.stauchung)
                .arg(p.ausgabeBeschnitten).arg(p.ausLinks).arg(p.ausRechts).arg(p.ausOben).arg(p.ausUnten)
                .arg(int(p.format)).arg(p.jpegQualitaet).arg(int(p.kompression)).arg(p.interpolator);
        };
        QCOMPARE(werte(gelesen), werte(job));
    }

    // The level-horizon projection: the roll for each stored orientation, and the pitch for a
    // chosen vertex row.
    void begradigen_data()
    {
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("hoehe");
        QTest::addColumn<int>("orientierung");
        // A negative value leaves scheitelAnteil unset on the job.
        QTest::addColumn<double>("scheitel"); // negative: none picked
        QTest::addColumn<QString>("panorama");
        QTest::addColumn<QString>("bild");
        // Level camera: the canvas of "Panini" for the photo as shown, narrowed to the outermost pixel centres of
        // its middle row, so that no output pixel stays empty: 132.213194325299° * 1999.5 / 2000.
        const QString quer = QStringLiteral("p f19 w4000 h3000 v132.180141026714 n\"JPEG q97\" P\"100 0 0\" S0,4000,0,3000");
        // The shared quer line must come out for every orientation, because the panorama is laid
        // out for the photo as shown, not as stored.
        QTest::newRow("ohne Scheitelpunkt") << 4000 << 3000 << 1 << -1.0 << quer
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r0 n\"/fotos/bild.jpg\"";
        // Photos stored otherwise than shown are turned upright by the roll; mirrors stay for the tag.
        QTest::newRow("gespeichert hochkant, 6") << 3000 << 4000 << 6 << -1.0 << quer
            << "o w3000 h4000 f3 v99.1598957439745 y0 p0 r90 n\"/fotos/bild.jpg\"";
        // Orientation 8 needs the opposite quarter turn, r270. The mirrored 5 and 7 take the same
        // roll as 6 and 8.
        QTest::newRow("gespeichert hochkant, 8") << 3000 << 4000 << 8 << -1.0 << quer
            << "o w3000 h4000 f3 v99.1598957439745 y0 p0 r270 n\"/fotos/bild.jpg\"";
        QTest::newRow("gespeichert hochkant, 5") << 3000 << 4000 << 5 << -1.0 << quer
            << "o w3000 h4000 f3 v99.1598957439745 y0 p0 r90 n\"/fotos/bild.jpg\"";
        QTest::newRow("gespeichert hochkant, 7") << 3000 << 4000 << 7 << -1.0 << quer
            << "o w3000 h4000 f3 v99.1598957439745 y0 p0 r270 n\"/fotos/bild.jpg\"";
        // Upside down, 3, and its mirror, 4, both take r180 and keep the landscape size.
        QTest::newRow("kopfüber, 3") << 4000 << 3000 << 3 << -1.0 << quer
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r180 n\"/fotos/bild.jpg\"";
        QTest::newRow("gespiegelt kopfüber, 4") << 4000 << 3000 << 4 << -1.0 << quer
            << "o w4000 h3000 f3 v132.213194325299 y0 p0 r180 n\"/fotos/bild.jpg\"";
        // Vertex a quarter from the top: 0.25 * 12.98 mm from the centre, tilt 3.245 / 7.5 rad down.
        QTest::newRow("Scheitel oben") << 4000 << 3000 << 1 << 0.25 << QString()
            << "o w4000 h3000 f3 v132.213194325299 y0 p-24.7899739359936 r0 n\"/fotos/bild.jpg\"";
        // 0.75 lies as far below the centre as 0.25 lies above it, so the pitch has the same size
        // with the opposite sign.
        QTest::newRow("Scheitel unten") << 4000 << 3000 << 1 << 0.75 << QString()
            << "o w4000 h3000 f3 v132.213194325299 y0 p24.7899739359936 r0 n\"/fotos/bild.jpg\"";
    }
    // Level-horizon lines for each row: the panorama is compared only when the row gives one, and
    // the crop height is checked every time.
    void begradigen()
    {
        QFETCH(int, breite);
        QFETCH(int, hoehe);
        QFETCH(int, orientierung);
        QFETCH(double, scheitel);
        QFETCH(QString, panorama);
        QFETCH(QString, bild);
        IniDaten daten(Ini::standardInhalt());
        setze(daten, Ini::Profil::Projektion, "Horizont begradigen");
        RemapAuftrag auftrag;
        auftrag.eingabe = QStringLiteral("/fotos/bild.jpg");
        auftrag.ausgabe = QStringLiteral("/fotos/ergebnis.jpg");
        auftrag.breite = breite;
        auftrag.hoehe = hoehe;
        auftrag.orientierung = [orientierung] { return Orientierung::ausExif(orientierung); };
        // Only non-negative rows pick a vertex, so the level rows test the job with no vertex at
        // all.
        if (scheitel >= 0)
            auftrag.scheitelAnteil = scheitel;
        const QStringList zeilen = RemapSkriptZeilen(daten, auftrag);
        QCOMPARE(zeilen.size(), 3);
        // The vertex rows give no panorama line; for them only the crop height below is checked.
        if (!panorama.isEmpty())
            QCOMPARE(zeilen.at(0), panorama);
        // Whatever the tilt, the output is the photo's size ("wie Eingangsgröße").
        const auto s = QRegularExpression(QStringLiteral(" S0,4000,(\\d+),(\\d+)$")).match(zeilen.at(0));
        // The S part reads S0,4000,top,bottom. For the quer line, S0,4000,0,3000 gives 3000 - 0 =
        // 3000.
        QVERIFY2(s.hasMatch(), qPrintable(zeilen.at(0)));
        QCOMPARE(s.captured(2).toInt() - s.captured(1).toInt(), 3000);
        QCOMPARE(zeilen.at(1), bild);
    }

    // Refusal at the edge versus success a little further in, with the same settings and photo.
    void begradigenAmRand()
    {
        // A vertex on the photo's top row leaves no band around the horizon that the photo covers: refused in
        // words instead of an output blown up from a row or two.
        IniDaten daten(Ini::standardInhalt());
        setze(daten, Ini::Profil::Projektion, "Horizont begradigen");
        RemapAuftrag auftrag;
        auftrag.eingabe = QStringLiteral("/fotos/bild.jpg");
        auftrag.breite = 4000;
        auftrag.hoehe = 3000;
        auftrag.orientierung = [] { return Orientierung::ausExif(1); };
        // Row 0 of a photo 3000 rows high is its top edge.
        auftrag.scheitelAnteil = ScheitelAnteil(0, 3000);
        const QString text = fehlerText([&] { RemapSkriptZeilen(daten, auftrag); });
        QVERIFY2(text.contains(QStringLiteral("zu nah am Rand")), qPrintable(text));
        // a few rows further in, it works
        auftrag.scheitelAnteil = ScheitelAnteil(40, 3000);
        // An empty error text means the lines were made without a refusal.
        QCOMPARE(fehlerText([&] { RemapSkriptZeilen(daten, auftrag); }), QString());
    }

    // A preview stands in as the input while quellFoto names the photo. The layout must follow
    // that photo's orientation, turned a quarter clockwise.
    void orientierungFuerBenutzerdefiniert()
    {
        IniDaten daten(Ini::standardInhalt());
        daten.setzeProfilWert(Ini::Profil::Groessenmodus, QStringLiteral("benutzerdefiniert"));
        RemapAuftrag auftrag;
        auftrag.eingabe = QStringLiteral("/tmp/Preview.jpg");
        auftrag.quellFoto = QStringLiteral("/fotos/hochkant.jpg");
        auftrag.breite = 4000;
        auftrag.hoehe = 3000;
        // Counts the calls so the test proves the orientation is asked exactly once, no more.
        int gefragt = 0;
        auftrag.orientierung = [&] {
            ++gefragt;
            return Orientierung::ausExif(Exif::ViertelRechts);
        };
        const QStringList zeilen = RemapSkriptZeilen(daten, auftrag);
        QCOMPARE(gefragt, 1);
        // laid out as shown (turned a quarter clockwise), 4:3 across as the ratio says
        QCOMPARE(zeilen.at(0), QStringLiteral("p f19 w3000 h2256 v99.1598957439745 n\"JPEG q97\" P\"100 0 0\""));
        // The quarter turn shows as roll 90 on the o line.
        QVERIFY2(zeilen.at(1).contains(QLatin1String(" r90 ")), qPrintable(zeilen.at(1)));
    }

    void unbekannteProjektion()
    {
        // a projection the profile cannot hold is refused by name before any line is made
        IniDaten daten(Ini::standardInhalt());
        // "Fischauge" is not one of the projection values used elsewhere here, so it must be named
        // in the error.
        daten.setzeProfilWert(Ini::Profil::Projektion, QStringLiteral("Fischauge"));
        RemapAuftrag auftrag;
        auftrag.eingabe = QStringLiteral("/fotos/bild.jpg");
        auftrag.breite = 800;
        auftrag.hoehe = 600;
        const QString text = fehlerText([&] { RemapSkriptZeilen(daten, auftrag); });
        QVERIFY2(text.contains(QStringLiteral("unbekannte Projektion \"Fischauge\"")), qPrintable(text));
    }

    // A path is written between double quotes on one script line (n"..."), so a quote or a line
    // break in it would end the name or the line early.
    void unsichererPfad_data()
    {
        QTest::addColumn<QString>("pfad");
        QTest::newRow("Anführungszeichen") << "/fotos/das \"beste\" Bild.jpg";
        QTest::newRow("Zeilenumbruch") << "/fotos/zwei\nZeilen.jpg";
        QTest::newRow("Wagenrücklauf") << "/fotos/zwei\rZeilen.jpg";
    }
    void unsichererPfad()
    {
        QFETCH(QString, pfad);
        RemapAuftrag auftrag;
        auftrag.eingabe = pfad;
        auftrag.breite = 800;
        auftrag.hoehe = 600;
        // Default settings with no edit; only the path decides the refusal.
        const QString text = fehlerText([&] { RemapSkriptZeilen(IniDaten(Ini::standardInhalt()), auftrag); });
        QVERIFY2(text.contains(pfad), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Anführungszeichen oder einen Zeilenumbruch")), qPrintable(text));
    }

    // Numbers are written with 15 significant digits in fixed notation, never with an exponent,
    // and with trailing zeros dropped.
    void zahlForm_data()
    {
        QTest::addColumn<double>("wert");
        QTest::addColumn<QString>("text");
        // 132.21319432529866 rounded to 15 significant digits gives 132.213194325299.
        QTest::newRow("15 Stellen") << 132.21319432529866 << "132.213194325299";
        QTest::newRow("15 Stellen unter 100") << 99.15989574397447 << "99.1598957439745";
        QTest::newRow("ganz") << 360.0 << "360";
        QTest::newRow("Nullen am Ende") << 100.5 << "100.5";
        QTest::newRow("klein") << 0.0000001 << "0.0000001";
        // Leading zeros do not count: the 15 digits start at the first 1, giving
        // 0.0000123456789012346.
        QTest::newRow("klein mit Stellen") << 0.000012345678901234567 << "0.0000123456789012346";
        // 1e20 is written out in full, with no exponent.
        QTest::newRow("groß") << 1e20 << "100000000000000000000";
        QTest::newRow("negativ") << -12.25 << "-12.25";
        // Minus zero loses its sign and is written as "0".
        QTest::newRow("minus null") << -0.0 << "0";
    }
    void zahlForm()
    {
        QFETCH(double, wert);
        QFETCH(QString, text);
        QCOMPARE(FormatiereZahl(wert), text);
    }

    // NaN and infinity have no fixed form, so formatting them must raise an error instead of
    // returning text.
    void zahlFormUnendlich()
    {
        QVERIFY(!fehlerText([] { FormatiereZahl(std::nan("")); }).isEmpty());
        QVERIFY(!fehlerText([] { FormatiereZahl(INFINITY); }).isEmpty());
    }
};

QTEST_GUILESS_MAIN(RemapSkriptTest)
#include "remapskript_test.moc"
