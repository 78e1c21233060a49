// The rule for the main window's photo and preview controls, over the states that matter: no photos,
// one, the first, middle and last of several; a usable remapper or none; the preview box on or off;
// a picture in the view, none yet, or a failed preview.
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

} // namespace

class SteuerungTest : public QObject {
    Q_OBJECT
private slots:
    void regel_data();
    void regel();
    void entfischenText_data();
    void entfischenText();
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

QTEST_APPLESS_MAIN(SteuerungTest)
#include "steuerung_test.moc"
