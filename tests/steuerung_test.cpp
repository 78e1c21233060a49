// The rule for the main window's photo and preview controls, over the states that matter: no photos,
// one, the first, middle and last of several; a usable remapper or none; the preview box on or off;
// a picture in the view, none yet, or a failed preview. And the same rule for the lens, sensor, output
// and suggestion controls: the lens type, projection, size mode and sensor source, whatever the photos.
#include "ui/Steuerung.h"

#include <QTest>

namespace {

// The controls shown or usable, by name, so that a failure lists the difference.
QStringList an(const Steuerung& s)
{
    QStringList namen;
    const std::pair<bool, const char*> felder[] = {
        {s.pfeilZurueck, "zurueck"}, {s.pfeilWeiter, "weiter"},     {s.listeSichtbar, "liste"},
        {s.listeAktiv, "listeAktiv"}, {s.boxSichtbar, "box"},       {s.boxAktiv, "boxAktiv"},
        {s.bildSichtbar, "bild"},     {s.keineVorschauSichtbar, "keineVorschau"}, {s.entfischenAktiv, "entfischen"}};
    for (const auto& [wert, name] : felder)
        if (wert)
            namen << QString::fromLatin1(name);
    return namen;
}

// The lens and output controls shown or usable, by name.
QStringList objektivteileAn(const Steuerung& s)
{
    QStringList namen;
    const std::pair<bool, const char*> felder[] = {
        {s.kreisSichtbar, "kreis"},           {s.sensorTabelleAktiv, "sensorTabelle"},
        {s.cropfaktorSichtbar, "cropfaktor"}, {s.sensorSeitenSichtbar, "sensorSeiten"},
        {s.groesseAktiv, "groesse"},          {s.stauchungAktiv, "stauchung"},
        {s.verhaeltnisAktiv, "verhaeltnis"},  {s.vorschlagSichtbar, "vorschlag"}};
    for (const auto& [wert, name] : felder)
        if (wert)
            namen << QString::fromLatin1(name);
    return namen;
}

} // namespace

class SteuerungTest : public QObject {
    Q_OBJECT
private slots:
    void regel_data();
    void regel();
    void entfischenText_data();
    void entfischenText();
    void objektivteile_data();
    void objektivteile();
};

void SteuerungTest::regel_data()
{
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("remapper");
    QTest::addColumn<bool>("box");
    QTest::addColumn<bool>("bildDa");
    QTest::addColumn<bool>("fehlgeschlagen");
    QTest::addColumn<QStringList>("erwartet");

    const QStringList navigation{"liste", "listeAktiv", "box", "boxAktiv", "bild", "entfischen"};
    QTest::newRow("keine Fotos") << 0 << 0 << true << true << false << false
                                 << QStringList{"listeAktiv", "boxAktiv", "keineVorschau"};
    QTest::newRow("keine Fotos, kein Nona") << 0 << 0 << false << true << false << false
                                            << QStringList{"keineVorschau"};
    QTest::newRow("ein Foto") << 1 << 0 << true << true << true << false
                              << QStringList{"listeAktiv", "box", "boxAktiv", "bild", "entfischen"};
    QTest::newRow("erstes von drei") << 3 << 0 << true << true << true << false << QStringList{"weiter"} + navigation;
    QTest::newRow("mittleres von drei") << 3 << 1 << true << true << true << false
                                        << QStringList{"zurueck", "weiter"} + navigation;
    QTest::newRow("letztes von drei") << 3 << 2 << true << true << true << false << QStringList{"zurueck"} + navigation;
    // No remapper: nothing to move through, a box that cannot be switched on, and the reason shown.
    QTest::newRow("mittleres, kein Nona") << 3 << 1 << false << true << true << false
                                          << QStringList{"liste", "box", "keineVorschau", "entfischen"};
    // The box off leaves the navigation as it is; the frame is simply empty.
    QTest::newRow("mittleres, Box aus") << 3 << 1 << true << false << true << false
                                        << QStringList{"zurueck", "weiter", "liste", "listeAktiv", "box", "boxAktiv",
                                                       "entfischen"};
    // The first preview is still being computed: no picture yet, and no reason to show.
    QTest::newRow("erste Vorschau läuft") << 3 << 0 << true << true << false << false
                                          << QStringList{"weiter", "liste", "listeAktiv", "box", "boxAktiv",
                                                         "entfischen"};
    // A failed preview: the reason replaces the picture, the box stays usable to try again.
    QTest::newRow("fehlgeschlagen") << 3 << 1 << true << true << true << true
                                    << QStringList{"zurueck", "weiter", "liste", "listeAktiv", "box", "boxAktiv",
                                                   "keineVorschau", "entfischen"};
    QTest::newRow("fehlgeschlagen, Box aus") << 1 << 0 << true << false << false << true
                                             << QStringList{"listeAktiv", "box", "boxAktiv", "keineVorschau",
                                                            "entfischen"};
}

void SteuerungTest::regel()
{
    QFETCH(int, anzahl);
    QFETCH(int, index);
    QFETCH(bool, remapper);
    QFETCH(bool, box);
    QFETCH(bool, bildDa);
    QFETCH(bool, fehlgeschlagen);
    QFETCH(QStringList, erwartet);
    Steuerzustand z;
    z.anzahl = anzahl;
    z.index = index;
    z.remapperDa = remapper;
    z.vorschauAn = box;
    z.bildDa = bildDa;
    z.fehlgeschlagen = fehlgeschlagen;
    QCOMPARE(an(LeiteSteuerungAb(z)), erwartet);
}

void SteuerungTest::entfischenText_data()
{
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<QString>("text");
    QTest::newRow("keines") << 0 << "  Entfischen";
    QTest::newRow("eines") << 1 << "  Bild entfischen";
    QTest::newRow("zwei") << 2 << "  2 Bilder entfischen";
    QTest::newRow("zwölf") << 12 << "  12 Bilder entfischen";
}

void SteuerungTest::entfischenText()
{
    QFETCH(int, anzahl);
    QFETCH(QString, text);
    Steuerzustand z;
    z.anzahl = anzahl;
    QCOMPARE(LeiteSteuerungAb(z).entfischenText, text);
    // The caption does not depend on whether a preview is possible.
    z.remapperDa = true;
    QCOMPARE(LeiteSteuerungAb(z).entfischenText, text);
}

void SteuerungTest::objektivteile_data()
{
    QTest::addColumn<std::optional<Objektivtyp>>("objektiv");
    QTest::addColumn<std::optional<Projektion>>("projektion");
    QTest::addColumn<std::optional<Groessenmodus>>("groesse");
    QTest::addColumn<Sensorquelle>("sensor");
    QTest::addColumn<bool>("vorschlag");
    QTest::addColumn<QStringList>("erwartet");

    using O = std::optional<Objektivtyp>;
    using P = std::optional<Projektion>;
    using G = std::optional<Groessenmodus>;
    const O vollbild = Objektivtyp::Vollbild;
    const P panini = Projektion::Panini;
    const G wieEingang = Groessenmodus::WieEingang;
    QTest::newRow("Vollbild, Panini") << vollbild << panini << wieEingang << Sensorquelle::Tabelle << false
                                      << QStringList{"sensorTabelle", "groesse", "stauchung"};
    QTest::newRow("nichts gewählt") << O() << P() << G() << Sensorquelle::Tabelle << false
                                    << QStringList{"sensorTabelle", "groesse", "stauchung"};
    QTest::newRow("zirkulär") << O(Objektivtyp::Zirkulaer) << panini << wieEingang << Sensorquelle::Tabelle << false
                              << QStringList{"kreis", "sensorTabelle", "groesse", "stauchung"};
    QTest::newRow("Horizont, benutzerdefiniert")
        << vollbild << P(Projektion::HorizontBegradigen) << G(Groessenmodus::Benutzerdefiniert) << Sensorquelle::Tabelle
        << false << QStringList{"sensorTabelle", "groesse", "stauchung", "verhaeltnis"};
    QTest::newRow("Panini, maximal") << vollbild << panini << G(Groessenmodus::Maximal) << Sensorquelle::Tabelle << false
                                     << QStringList{"sensorTabelle", "groesse", "stauchung"};
    // Rectilinear: no size to choose, nothing to squeeze; the ratio still follows the size mode a profile holds.
    QTest::newRow("rektilinear") << vollbild << P(Projektion::Rektilinear) << wieEingang << Sensorquelle::Tabelle
                                 << false << QStringList{"sensorTabelle"};
    QTest::newRow("rektilinear, benutzerdefiniert")
        << vollbild << P(Projektion::Rektilinear) << G(Groessenmodus::Benutzerdefiniert) << Sensorquelle::Tabelle
        << false << QStringList{"sensorTabelle", "verhaeltnis"};
    // A sensor outside the table: the table does not count, the source's own fields show.
    QTest::newRow("Cropfaktor") << vollbild << panini << wieEingang << Sensorquelle::Cropfaktor << false
                                << QStringList{"cropfaktor", "groesse", "stauchung"};
    QTest::newRow("Seiten") << vollbild << panini << wieEingang << Sensorquelle::Seiten << false
                            << QStringList{"sensorSeiten", "groesse", "stauchung"};
    QTest::newRow("aus dem Foto") << vollbild << panini << wieEingang << Sensorquelle::AusFoto << false
                                  << QStringList{"groesse", "stauchung"};
    QTest::newRow("Vorschlag") << vollbild << panini << wieEingang << Sensorquelle::Tabelle << true
                               << QStringList{"sensorTabelle", "groesse", "stauchung", "vorschlag"};
}

void SteuerungTest::objektivteile()
{
    QFETCH(std::optional<Objektivtyp>, objektiv);
    QFETCH(std::optional<Projektion>, projektion);
    QFETCH(std::optional<Groessenmodus>, groesse);
    QFETCH(Sensorquelle, sensor);
    QFETCH(bool, vorschlag);
    QFETCH(QStringList, erwartet);
    Steuerzustand z;
    z.objektiv = objektiv;
    z.projektion = projektion;
    z.groesse = groesse;
    z.sensorquelle = sensor;
    z.vorschlagDa = vorschlag;
    QCOMPARE(objektivteileAn(LeiteSteuerungAb(z)), erwartet);
    // The photos, the remapper and the preview leave them alone.
    z.anzahl = 3;
    z.index = 1;
    z.remapperDa = true;
    z.vorschauAn = true;
    z.bildDa = true;
    QCOMPARE(objektivteileAn(LeiteSteuerungAb(z)), erwartet);
}

QTEST_APPLESS_MAIN(SteuerungTest)
#include "steuerung_test.moc"
