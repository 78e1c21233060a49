// The preview in the real main window with the real Nona and ExifTool: work copies, fitting,
// turning, the uncorrected photo under the right button, the reference line, the wheel timer,
// and what a failed preview leaves behind.
#include "StapelHilfen.h"
#include "VorschauFenster.h"

#include "imaging/BildSonde.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {

QSize groesse(const QString& pfad)
{
    const BildGroesse g = ReadImageSize(pfad);
    return g.fehler ? QSize() : QSize(g.breite, g.hoehe);
}

QByteArray inhalt(const QString& pfad)
{
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

// A move over the image view with the given buttons and keys held.
void bewege(QWidget* ansicht, QPoint stelle, Qt::MouseButtons knoepfe, Qt::KeyboardModifiers tasten = {})
{
    QMouseEvent ereignis(QEvent::MouseMove, QPointF(stelle), ansicht->mapToGlobal(QPointF(stelle)), Qt::NoButton,
                         knoepfe, tasten);
    QApplication::sendEvent(ansicht, &ereignis);
}

void ziehe(QWidget* ansicht, QPoint von, QPoint bis, Qt::KeyboardModifiers tasten = {})
{
    QTest::mousePress(ansicht, Qt::LeftButton, tasten, von);
    bewege(ansicht, (von + bis) / 2, Qt::LeftButton, tasten);
    bewege(ansicht, bis, Qt::LeftButton, tasten);
    QTest::mouseRelease(ansicht, Qt::LeftButton, tasten, bis);
}

void rad(QWidget* ziel, int stufen)
{
    const QPointF mitte(ziel->width() / 2.0, ziel->height() / 2.0);
    QWheelEvent ereignis(mitte, ziel->mapToGlobal(mitte), QPoint(), QPoint(0, 120 * stufen), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ziel, &ereignis);
}

QImage mitLinie(QImage bild, const QLine& linie)
{
    Vorschaubilder::ZeichneInvertiert(bild, linie.p1(), linie.p2());
    return bild;
}

void pruefeRuhezustand(TGrundeinstellungen& w)
{
    QCOMPARE(w.windowTitle(), QStringLiteral("Grundeinstellungen"));
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

} // namespace

class VorschauTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void jpegFoto();
    void tiffFoto();
    void drehung_data();
    void drehung();
    void rechteMaustaste_data();
    void rechteMaustaste();
    void hilfslinie();
    void hilfslinieNurMitLinkerTasteAllein_data();
    void hilfslinieNurMitLinkerTasteAllein();
    void radSchritteGebenEineVorschau_data();
    void radSchritteGebenEineVorschau();
    void arbeitskopieBleibtFuerDasFoto();
    void titelUndHinweis();
    void orientierungEinmalProFoto();
    void eingebauterRemapper();
    void reglerZiehen_data();
    void reglerZiehen();
    void keineVorschau_data();
    void keineVorschau();
    void defektesFoto_data();
    void defektesFoto();
    void unbrauchbaresFoto_data();
    void unbrauchbaresFoto();
    void keinThreadFuerDieVorschau();
    void fehlgeschlagenerNonaLauf();
    void fensterMaltWaehrendNonaLaeuft();
};

void VorschauTest::initTestCase()
{
    QVERIFY2(!TestUmgebung::nona().isEmpty(), "nona is needed");
    QVERIFY2(!TestUmgebung::exiftool().isEmpty(), "exiftool is needed");
}

void VorschauTest::jpegFoto()
{
    VorschauFenster f;
    // The one larger photo: a 2000 x 1500 JPEG is decoded at half size into a 1000 x 750 work copy.
    auto& w = f.starte({f.foto(QStringLiteral("gross.jpg"), VorschauFenster::obenRot(2000, 1500))});
    QCOMPARE(f.dialoge.meldungen, QStringList());
    QCOMPARE(groesse(f.vorschauDatei()), QSize(1000, 750));
    QCOMPARE(w.vorschauEingabe(), QSize(1000, 750));
    QCOMPARE(groesse(f.ergebnisDatei()), QSize(1000, 750));
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QCOMPARE(steuer<Vorschaubild>(w, "Vorschau")->size(), QSize(640, 640));

    const QImage bild = f.gezeigt();
    QCOMPARE(bild.size(), QSize(640, 640));
    QCOMPARE(bild, f.erwartet(f.ergebnisDatei(), 0));
    // Drawn 640 x 480 with its top edge at 80; the margins keep the new picture's colour.
    const QRgb rand = f.rand().rgb();
    for (int x = 0; x < 640; x += 7) {
        QCOMPARE(bild.pixel(x, 79), rand);
        QCOMPARE(bild.pixel(x, 560), rand);
    }
    QVERIFY(VorschauFenster::rot(bild.pixel(320, 200)));
    QVERIFY(VorschauFenster::blau(bild.pixel(320, 440)));
    pruefeRuhezustand(w);
}

void VorschauTest::tiffFoto()
{
    VorschauFenster f;
    auto& w = f.starte({f.foto(QStringLiteral("foto.tif"), VorschauFenster::obenRot(1600, 1200))});
    QCOMPARE(f.dialoge.meldungen, QStringList());
    QCOMPARE(groesse(f.vorschauDatei()), QSize(960, 720));
    QCOMPARE(w.vorschauEingabe(), QSize(960, 720));
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QCOMPARE(f.gezeigt(), f.erwartet(f.ergebnisDatei(), 0));
    QCOMPARE(f.gezeigt().pixel(320, 79), f.rand().rgb());
    pruefeRuhezustand(w);
}

void VorschauTest::drehung_data()
{
    QTest::addColumn<QString>("datei");      // a shipped camera file, or empty for a written one
    QTest::addColumn<QSize>("gespeichert");  // pixel size as stored
    QTest::addColumn<int>("orientierung");   // written with ExifTool; 0: none
    QTest::addColumn<int>("projektion");
    QTest::addColumn<int>("drehung");        // the turn the view must show
    QTest::addColumn<QString>("rotBei");     // where the photo's top half appears; empty: not checked

    // Cameras store the pixels across and name the turn; the Panini remap lays the photo out as shown (its
    // straight columns are the shown verticals), so nothing is left to turn.
    QTest::newRow("quer, ohne Drehung") << QString() << QSize(640, 480) << 1 << 0 << 0 << "oben";
    QTest::newRow("3: halbe Drehung") << QString() << QSize(640, 480) << 3 << 0 << 0 << "unten";
    QTest::newRow("6: Viertel im Uhrzeigersinn") << QString() << QSize(640, 480) << 6 << 0 << 0 << "rechts";
    QTest::newRow("8: Viertel gegen den Uhrzeigersinn") << QString() << QSize(640, 480) << 8 << 0 << 0 << "links";
    QTest::newRow("6 rectilinear") << QString() << QSize(480, 640) << 6 << 2 << 6 << "rechts";
    // Shown the way a viewer shows the output: the photo's tag with the remap's turn taken out.
    QTest::newRow("6 hochkant gespeichert, Panini") << QString() << QSize(480, 640) << 6 << 0 << 0 << "rechts";
    QTest::newRow("hochkant mit Panini") << QString() << QSize(480, 640) << 0 << 0 << 0 << "oben";
    QTest::newRow("hochkant rectilinear") << QString() << QSize(480, 640) << 0 << 2 << 0 << "oben";
    QTest::newRow("quadratisch mit Panini") << QString() << QSize(500, 500) << 0 << 0 << 0 << "oben";
    QTest::newRow("Kamerafoto 6") << QStringLiteral("orientierung_6.jpg") << QSize(450, 600) << 6 << 0 << 0 << "";
    QTest::newRow("Kamerafoto 8") << QStringLiteral("orientierung_8.jpg") << QSize(450, 600) << 8 << 0 << 0 << "";
    // Straightening remaps the photo as shown: nothing left to turn (tilt 0 until a vertex is picked).
    QTest::newRow("quer, Horizont") << QString() << QSize(640, 480) << 1 << 1 << 0 << "oben";
    QTest::newRow("6 hochkant gespeichert, Horizont") << QString() << QSize(480, 640) << 6 << 1 << 0 << "rechts";
}

void VorschauTest::drehung()
{
    QFETCH(QString, datei);
    QFETCH(QSize, gespeichert);
    QFETCH(int, orientierung);
    QFETCH(int, projektion);
    QFETCH(int, drehung);
    QFETCH(QString, rotBei);

    VorschauFenster f;
    QString foto;
    if (datei.isEmpty()) {
        foto = f.foto(QStringLiteral("foto.jpg"), VorschauFenster::obenRot(gespeichert.width(), gespeichert.height()));
        if (orientierung > 0)
            QVERIFY(VorschauFenster::setzeOrientierung(foto, orientierung));
    } else {
        foto = f.ordner.pfad(datei);
        QVERIFY(QFile::copy(TestUmgebung::testDaten(datei), foto));
    }
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeProfilWert(Ini::Profil::Projektion, Ini::Projektionen.at(projektion));
    auto& w = f.starte({foto}, einstellungen);

    QCOMPARE(f.dialoge.meldungen, QStringList());
    QCOMPARE(groesse(f.vorschauDatei()), gespeichert);
    QCOMPARE(w.bildOrientierung(), orientierung > 0 ? orientierung : 1);
    QCOMPARE(f.gezeigt(), f.erwartet(f.ergebnisDatei(), drehung));
    if (rotBei.isEmpty())
        return;
    const QImage bild = f.gezeigt();
    const QMap<QString, QPoint> stellen{{QStringLiteral("oben"), QPoint(320, 230)},
                                         {QStringLiteral("unten"), QPoint(320, 410)},
                                         {QStringLiteral("links"), QPoint(230, 320)},
                                         {QStringLiteral("rechts"), QPoint(410, 320)}};
    const QMap<QString, QString> gegenueber{{QStringLiteral("oben"), QStringLiteral("unten")},
                                             {QStringLiteral("unten"), QStringLiteral("oben")},
                                             {QStringLiteral("links"), QStringLiteral("rechts")},
                                             {QStringLiteral("rechts"), QStringLiteral("links")}};
    QVERIFY(VorschauFenster::rot(bild.pixel(stellen.value(rotBei))));
    QVERIFY(VorschauFenster::blau(bild.pixel(stellen.value(gegenueber.value(rotBei)))));
}

void VorschauTest::rechteMaustaste_data()
{
    QTest::addColumn<int>("orientierung");
    QTest::addColumn<int>("drehungUnkorrigiert");
    QTest::addColumn<int>("drehungKorrigiert");
    // The Panini remap lays the photo out as shown: the corrected view needs no turn, the uncorrected one its tag's.
    QTest::newRow("Orientierung 6") << 6 << 6 << 0;
    QTest::newRow("hochkant ohne Orientierung") << 0 << 0 << 0;
}

void VorschauTest::rechteMaustaste()
{
    QFETCH(int, orientierung);
    QFETCH(int, drehungUnkorrigiert);
    QFETCH(int, drehungKorrigiert);
    VorschauFenster f;
    const QString foto = f.foto(QStringLiteral("foto.jpg"), VorschauFenster::obenRot(480, 640));
    if (orientierung > 0)
        QVERIFY(VorschauFenster::setzeOrientierung(foto, orientierung));
    auto& w = f.starte({foto});
    const QLine linie(100, 320, 540, 320);
    ziehe(steuer<Vorschaubild>(w, "Vorschau"), linie.p1(), linie.p2());
    const QImage korrigiert = f.gezeigt();
    QCOMPARE(korrigiert, mitLinie(f.erwartet(f.ergebnisDatei(), drehungKorrigiert), linie));

    QTest::mousePress(steuer<Vorschaubild>(w, "Vorschau"), Qt::RightButton, {}, QPoint(320, 320));
    QCOMPARE(f.gezeigt(), f.erwartet(f.vorschauDatei(), drehungUnkorrigiert));
    QTest::mouseRelease(steuer<Vorschaubild>(w, "Vorschau"), Qt::RightButton, {}, QPoint(320, 320));
    QCOMPARE(f.gezeigt(), korrigiert);
    QCOMPARE(w.hilfslinie(), linie);
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 0);
}

void VorschauTest::hilfslinie()
{
    VorschauFenster f;
    const QString a = f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480));
    const QString b = f.foto(QStringLiteral("b.jpg"), VorschauFenster::obenRot(600, 400));
    auto& w = f.starte({a, b});
    const QImage ohne = f.gezeigt();
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());

    QTest::mouseMove(steuer<Vorschaubild>(w, "Vorschau"), QPoint(10, 10));
    QCOMPARE(steuer<Vorschaubild>(w, "Vorschau")->cursor().shape(), Qt::CrossCursor);

    const QLine linie(100, 320, 540, 320);
    ziehe(steuer<Vorschaubild>(w, "Vorschau"), linie.p1(), linie.p2());
    QCOMPARE(w.hilfslinie(), linie);
    QCOMPARE(f.gezeigt(), mitLinie(ohne, linie));

    // A setting change redraws the preview with the line at the same place.
    QTest::keyClick(steuer<QComboBox>(w, "GroesseCombobox"), Qt::Key_Down);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Groessenmodus), QStringLiteral("maximal"));
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
    QCOMPARE(f.gezeigt(), mitLinie(f.erwartet(f.ergebnisDatei(), 0), linie));

    // The next photo comes without it.
    QTest::mouseClick(steuer<QToolButton>(w, "nextImage"), Qt::LeftButton);
    QCOMPARE(w.bildindex(), 1);
    QCOMPARE(w.hilfslinie(), QLine());
    QCOMPARE(f.gezeigt(), f.erwartet(f.ergebnisDatei(), 0));
}

void VorschauTest::hilfslinieNurMitLinkerTasteAllein_data()
{
    QTest::addColumn<int>("tasten");
    QTest::addColumn<int>("knoepfe");
    QTest::newRow("Umschalt") << int(Qt::ShiftModifier) << int(Qt::LeftButton);
    QTest::newRow("Strg") << int(Qt::ControlModifier) << int(Qt::LeftButton);
    QTest::newRow("Alt") << int(Qt::AltModifier) << int(Qt::LeftButton);
    QTest::newRow("rechte Taste dazu") << int(Qt::NoModifier) << int(Qt::LeftButton | Qt::RightButton);
    QTest::newRow("keine Taste") << int(Qt::NoModifier) << int(Qt::NoButton);
}

void VorschauTest::hilfslinieNurMitLinkerTasteAllein()
{
    QFETCH(int, tasten);
    QFETCH(int, knoepfe);
    VorschauFenster f;
    auto& w = f.starte({f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480))});
    const QImage ohne = f.gezeigt();
    ziehe(steuer<Vorschaubild>(w, "Vorschau"), QPoint(100, 100), QPoint(300, 150));
    QVERIFY(f.gezeigt() != ohne);

    // The press still removes the earlier line; the move draws nothing.
    const auto mod = Qt::KeyboardModifiers(tasten);
    QTest::mousePress(steuer<Vorschaubild>(w, "Vorschau"), Qt::LeftButton, mod, QPoint(50, 200));
    QCOMPARE(f.gezeigt(), ohne);
    bewege(steuer<Vorschaubild>(w, "Vorschau"), QPoint(400, 200), Qt::MouseButtons(knoepfe), mod);
    QTest::mouseRelease(steuer<Vorschaubild>(w, "Vorschau"), Qt::LeftButton, mod, QPoint(400, 200));
    QCOMPARE(f.gezeigt(), ohne);
    QCOMPARE(w.hilfslinie(), QLine(50, 200, 50, 200));
}

void VorschauTest::radSchritteGebenEineVorschau_data()
{
    QTest::addColumn<int>("taste"); // 0: the wheel
    QTest::newRow("Mausrad") << 0;
    QTest::newRow("Pfeiltaste") << int(Qt::Key_Left);
    QTest::newRow("Bild ab") << int(Qt::Key_PageDown);
}

void VorschauTest::radSchritteGebenEineVorschau()
{
    QFETCH(int, taste);
    VorschauFenster f;
    auto& w = f.starte({f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480))});
    QCOMPARE(steuer<QSlider>(w, "StauchungTrackBar")->value(), 100);
    for (int i = 0; i < 5; ++i) {
        if (taste == 0)
            rad(steuer<QSlider>(w, "StauchungTrackBar"), -1);
        else
            QTest::keyClick(steuer<QSlider>(w, "StauchungTrackBar"), Qt::Key(taste));
    }
    // Each step moved the slider and stored its position; no preview yet.
    QVERIFY(steuer<QSlider>(w, "StauchungTrackBar")->value() < 100);
    const QString stauchung = QString::number(steuer<QSlider>(w, "StauchungTrackBar")->value());
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Stauchung), stauchung);
    QCOMPARE(steuer<QLabel>(w, "StauchungWert")->text(), stauchung);
    QVERIFY(steuer<QTimer>(w, "Timer1")->isActive());
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 0);

    QTRY_COMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
    QVERIFY(!steuer<QTimer>(w, "Timer1")->isActive());
    QCOMPARE(f.gezeigt(), f.erwartet(f.ergebnisDatei(), 0));
    QCoreApplication::processEvents();
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
}

void VorschauTest::arbeitskopieBleibtFuerDasFoto()
{
    VorschauFenster f;
    const QString a = f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480));
    const QString b = f.foto(QStringLiteral("b.jpg"), VorschauFenster::obenRot(640, 480));
    auto& w = f.starte({a, b});

    // Mark the work copy: a setting change must remap this very file and not write it again.
    QImage gruen(640, 480, QImage::Format_RGB32);
    gruen.fill(QColor(20, 200, 30));
    SchreibeJpeg(gruen, f.vorschauDatei(), 90);
    const QByteArray markiert = inhalt(f.vorschauDatei());
    QTest::keyClick(steuer<QComboBox>(w, "GroesseCombobox"), Qt::Key_Down);
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
    QCOMPARE(inhalt(f.vorschauDatei()), markiert);
    const QRgb mitte = f.gezeigt().pixel(320, 320);
    QVERIFY(qGreen(mitte) > 150 && qRed(mitte) < 100);

    // Another photo starts from a fresh work copy.
    QTest::mouseClick(steuer<QToolButton>(w, "nextImage"), Qt::LeftButton);
    QVERIFY(inhalt(f.vorschauDatei()) != markiert);
    QVERIFY(VorschauFenster::rot(f.gezeigt().pixel(320, 230)));
}

void VorschauTest::titelUndHinweis()
{
    VorschauFenster f;
    const QString a = f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480));
    const QString b = f.foto(QStringLiteral("b.jpg"), VorschauFenster::obenRot(640, 480));
    auto& w = f.starte({a, b});
    QSignalSpy titel(&w, &QWidget::windowTitleChanged);
    QTest::mouseClick(steuer<QToolButton>(w, "nextImage"), Qt::LeftButton);
    QVERIFY(warteAufVorschau(w));

    QStringList folge;
    for (const auto& t : titel)
        folge.append(t.at(0).toString());
    QCOMPARE(folge, (QStringList{QStringLiteral("Berechne Vorschau für Bild #2 von 2: b.jpg"),
                                 QStringLiteral("Grundeinstellungen")}));
    // the orientation comes from the photo's own headers: no ExifTool start
    QCOMPARE(f.laeufer.programme, (QStringList{QStringLiteral("nona")}));
    QCOMPARE(f.laeufer.titel.at(0), QStringLiteral("Berechne Vorschau für Bild #2 von 2: b.jpg"));
    // The preview is computed on a worker: the window stays usable, so no busy cursor.
    QCOMPARE(f.laeufer.sanduhr, (QList<bool>{false}));
    // The note lies over the picture of the first photo until the second one's is ready.
    QCOMPARE(f.laeufer.ansicht, (QStringList{QStringLiteral("Hinweis+Bild")}));
    QVERIFY(!steuer<QLabel>(w, "VorschauBerechnung")->isVisible());
    pruefeRuhezustand(w);
}

void VorschauTest::orientierungEinmalProFoto()
{
    VorschauFenster f;
    const QString a = f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480));
    const QString b = f.foto(QStringLiteral("b.jpg"), VorschauFenster::obenRot(480, 640));
    QVERIFY(VorschauFenster::setzeOrientierung(b, 8));
    auto& w = f.starte({a, b});
    QTest::keyClick(steuer<QComboBox>(w, "GroesseCombobox"), Qt::Key_Down); // maximal
    // benutzerdefiniert: the geometry asks the orientation too
    QTest::keyClick(steuer<QComboBox>(w, "GroesseCombobox"), Qt::Key_Down);
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 2);
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("exiftool")), 0);

    // The photo's own headers tell its orientation: ExifTool is never started for it.
    QTest::mouseClick(steuer<QToolButton>(w, "nextImage"), Qt::LeftButton);
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("exiftool")), 0);
    QCOMPARE(w.bildOrientierung(), 8);
    QTest::keyClick(steuer<QComboBox>(w, "GroesseCombobox"), Qt::Key_Up);
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("exiftool")), 0);
    QCOMPARE(w.bildOrientierung(), 8);

    QTest::mouseClick(steuer<QToolButton>(w, "lastImage"), Qt::LeftButton);
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("exiftool")), 0);
    QCOMPARE(w.bildOrientierung(), 1);
}

// The preview with the built-in remapper: computed in the program, no nona started.
void VorschauTest::eingebauterRemapper()
{
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeProfilWert(Ini::Profil::PfadZuNona, QStringLiteral("<eingebaut>"));
    auto& w = f.starte({f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480))}, einstellungen);
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QVERIFY(!steuer<QLabel>(w, "noPreview")->isVisible());
    QVERIFY(!steuer<Vorschaubild>(w, "Vorschau")->pixmap().isNull());
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 0);
    QCOMPARE(f.dialoge.meldungen, QStringList());
}

void VorschauTest::reglerZiehen_data()
{
    QTest::addColumn<QString>("remapper");
    QTest::addColumn<bool>("folgt");
    QTest::newRow("eingebaut: die Vorschau folgt dem Ziehen") << "<eingebaut>" << true;
    QTest::newRow("nona: erst beim Loslassen") << "nona" << false;
}

void VorschauTest::reglerZiehen()
{
    QFETCH(QString, remapper);
    QFETCH(bool, folgt);
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    if (remapper != QLatin1String("nona"))
        einstellungen.setzeProfilWert(Ini::Profil::PfadZuNona, remapper);
    auto& w = f.starte({f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480))}, einstellungen);
    const QImage vorher = f.gezeigt();
    QSignalSpy gezeigt(&w, &TGrundeinstellungen::vorschauGezeigt);

    // Held down and moved, as a drag does: each position asks for a preview only when it can follow.
    steuer<QSlider>(w, "StauchungTrackBar")->setSliderDown(true);
    steuer<QSlider>(w, "StauchungTrackBar")->setValue(20);
    QCOMPARE(w.vorschauLaeuft(), folgt);
    QVERIFY(warteAufVorschau(w));
    QCOMPARE(gezeigt.count(), folgt ? 1 : 0);
    QCOMPARE(f.gezeigt() != vorher, folgt);
    steuer<QSlider>(w, "StauchungTrackBar")->setSliderDown(false);
    QCOMPARE(f.dialoge.meldungen, QStringList());
}

void VorschauTest::keineVorschau_data()
{
    QTest::addColumn<QString>("fall");
    QTest::addColumn<QString>("grund"); // empty: the frame stays empty, as the user chose
    QTest::newRow("Vorschau aus") << "aus" << "";
    QTest::newRow("kein Nona") << "keinNona" << "Nona wurde nicht gefunden";
    QTest::newRow("kein Foto") << "keinFoto" << "noch keine Fotos gewählt";
}

void VorschauTest::keineVorschau()
{
    QFETCH(QString, fall);
    QFETCH(QString, grund);
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    QStringList fotos{f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480))};
    if (fall == QLatin1String("aus"))
        einstellungen.setzeZeile(Ini::BerechneVorschau, QString());
    else if (fall == QLatin1String("keinNona"))
        einstellungen.setzeProfilWert(Ini::Profil::PfadZuNona, f.ordner.pfad(QStringLiteral("fehlt/nona")));
    else
        fotos.clear();
    auto& w = f.starte(fotos, einstellungen);
    QVERIFY(!steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QVERIFY(!QFile::exists(f.vorschauDatei()));
    QVERIFY(!QFile::exists(f.ergebnisDatei()));
    QCOMPARE(f.dialoge.meldungen, QStringList());
    QCOMPARE(steuer<QLabel>(w, "noPreview")->isVisible(), !grund.isEmpty());
    auto* vorschauGrund = steuer<QLabel>(w, "VorschauGrund");
    if (!grund.isEmpty())
        QVERIFY2(vorschauGrund->isVisible() && vorschauGrund->text().contains(grund), qPrintable(vorschauGrund->text()));

    // Nothing runs on a later setting change either.
    QTest::mouseDClick(steuer<QLabel>(w, "StauchungWert"), Qt::LeftButton);
    QVERIFY(f.laeufer.programme.isEmpty());
    QVERIFY(!steuer<Vorschaubild>(w, "Vorschau")->isVisible());
}

void VorschauTest::defektesFoto_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("meldung"); // empty: any message naming the trouble; "*": a part of it
    QTest::newRow("kein JPEG-Strom") << "kaputt.jpg" << QByteArray("das ist kein Foto") << "Bilddatei defekt. Vorschau nicht möglich!";
    QTest::newRow("JPEG ohne Bilddaten") << "leer.jpg" << QByteArray("\xFF\xD8\xFF\xD9", 4)
                                         << "Bilddatei defekt. Vorschau nicht möglich!";
    QTest::newRow("kaputtes TIFF") << "kaputt.tif" << QByteArray("II*\0kaputt", 10) << "";
    QTest::newRow("fehlende Datei") << "fehlt.jpg" << QByteArray() << "";
    // A 23-byte JPEG whose frame header claims 60000 × 60000 pixels is refused before it is decoded.
    QTest::newRow("JPEG behauptet 60000 × 60000")
        << "riesig.jpg" << QByteArray("\xFF\xD8\xFF\xC0\x00\x11\x08\xEA\x60\xEA\x60\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 23)
        << "*60000 × 60000 Pixeln";
}

void VorschauTest::defektesFoto()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, meldung);
    VorschauFenster f;
    const QString pfad = f.ordner.pfad(name);
    if (!bytes.isEmpty()) {
        QFile datei(pfad);
        QVERIFY(datei.open(QIODevice::WriteOnly));
        datei.write(bytes);
    }
    auto& w = f.starte({pfad});
    QCOMPARE(f.dialoge.meldungen.size(), 1);
    if (meldung.startsWith(QLatin1Char('*')))
        QVERIFY2(f.dialoge.meldungen.at(0).contains(meldung.mid(1)), qPrintable(f.dialoge.meldungen.at(0)));
    else if (!meldung.isEmpty())
        QCOMPARE(f.dialoge.meldungen.at(0), meldung);
    QVERIFY(!QFile::exists(f.vorschauDatei()));
    QVERIFY(!steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QVERIFY(steuer<QLabel>(w, "noPreview")->isVisible());
    QCOMPARE(steuer<QLabel>(w, "noPreview")->text(), QStringLiteral("Vorschau nicht möglich!"));
    // Under it, why.
    QVERIFY(steuer<QLabel>(w, "VorschauGrund")->isVisible());
    if (meldung.startsWith(QLatin1Char('*')))
        QVERIFY2(steuer<QLabel>(w, "VorschauGrund")->text().contains(meldung.mid(1)),
                 qPrintable(steuer<QLabel>(w, "VorschauGrund")->text()));
    else
        QVERIFY2(!steuer<QLabel>(w, "VorschauGrund")->text().isEmpty(), qPrintable(name));
    pruefeRuhezustand(w);
}

// What the batch refuses is not previewed either, and the preview says why, naming the photo: a pipe
// (never opened, it would hold the preview for ever), a header that claims more rows than the data hold
// (the decoder would fill them with grey), print colours, floating-point samples for the built-in remapper.
void VorschauTest::unbrauchbaresFoto_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("eingebaut");
    QTest::addColumn<QString>("grund");
    for (const bool eingebaut : {false, true}) {
        const char* mit = eingebaut ? ", eingebaut" : ", nona";
        QTest::newRow(qPrintable(QStringLiteral("Pipe") + mit)) << "pipe.jpg" << eingebaut << "benannte Pipe";
        QTest::newRow(qPrintable(QStringLiteral("Kopf mit zu vielen Zeilen") + mit))
            << "kopf.jpg" << eingebaut << "brechen vorzeitig ab";
        QTest::newRow(qPrintable(QStringLiteral("CMYK-JPEG") + mit)) << "cmyk.jpg" << eingebaut << "CMYK-JPEG";
        // Codes no Huffman table holds, which the preview's quick decoding takes silently: its first picture
        // does not wait for the batch's check, the next one does and refuses the photo.
        QTest::newRow(qPrintable(QStringLiteral("verdorbene Bilddaten") + mit)) << "verdorben.jpg" << eingebaut << "beschädigt";
    }
    QTest::newRow("Gleitkomma-TIFF, eingebaut") << "gleitkomma.tif" << true << "Gleitkommawerte";
}

void VorschauTest::unbrauchbaresFoto()
{
    QFETCH(QString, name);
    QFETCH(bool, eingebaut);
    QFETCH(QString, grund);
    VorschauFenster f;
    const QString pfad = f.ordner.pfad(name);
    if (name.startsWith(QLatin1String("pipe")))
        StapelHilfen::schreibePipe(pfad);
    else if (name.startsWith(QLatin1String("kopf")))
        StapelHilfen::schreibeLuegendenKopf(pfad, 160, 120);
    else if (name.startsWith(QLatin1String("cmyk")))
        StapelHilfen::schreibeCmykJpeg(pfad, 160, 120);
    else if (name.startsWith(QLatin1String("verdorben")))
        StapelHilfen::verderbeJpeg(StapelHilfen::schreibeFoto(pfad, 400, 300));
    else
        StapelHilfen::schreibeGleitkommaTiff(pfad, 160, 120);
    IniDaten daten = TestUmgebung::standardEinstellungen();
    if (eingebaut)
        daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
    auto& w = f.starte({pfad}, daten);
    QVERIFY(warteAufVorschau(w));
    QCOMPARE(f.dialoge.meldungen.size(), 1);
    QVERIFY2(f.dialoge.meldungen.at(0).contains(QStringLiteral("„%1“").arg(pfad)) && f.dialoge.meldungen.at(0).contains(grund),
             qPrintable(f.dialoge.meldungen.at(0)));
    QVERIFY(!steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QCOMPARE(steuer<QLabel>(w, "noPreview")->text(), QStringLiteral("Vorschau nicht möglich!"));
    QVERIFY(steuer<QLabel>(w, "noPreview")->isVisible());
    QVERIFY2(steuer<QLabel>(w, "VorschauGrund")->text().contains(grund), qPrintable(steuer<QLabel>(w, "VorschauGrund")->text()));
    pruefeRuhezustand(w);
}

// The system starts no thread for the preview: it says why instead of waiting for ever, and the next
// preview, with threads again, is shown.
void VorschauTest::keinThreadFuerDieVorschau()
{
    VorschauFenster f;
    auto& w = f.starte({f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(320, 240))});
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    {
        const StapelHilfen::RiesigerStapel riesig;
        QTest::keyClick(steuer<QComboBox>(w, "GroesseCombobox"), Qt::Key_Down);
        QVERIFY(warteAufVorschau(w));
    }
    QCOMPARE(f.dialoge.meldungen.size(), 1);
    QVERIFY2(f.dialoge.meldungen.at(0).contains(QStringLiteral("a.jpg")) && f.dialoge.meldungen.at(0).contains(QStringLiteral("Thread")),
             qPrintable(f.dialoge.meldungen.at(0)));
    QVERIFY(steuer<QLabel>(w, "noPreview")->isVisible());
    pruefeRuhezustand(w);

    QTest::keyClick(steuer<QComboBox>(w, "GroesseCombobox"), Qt::Key_Up);
    QVERIFY(warteAufVorschau(w));
    QCOMPARE(f.dialoge.meldungen.size(), 1);
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
}

void VorschauTest::fehlgeschlagenerNonaLauf()
{
    VorschauFenster f;
    auto& w = f.starte({f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480))});
    QVERIFY(QFile::exists(f.ergebnisDatei()));
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());

    // The stored remapper fails (the field still names the real one, so the preview is tried).
    const QString falsch = QStandardPaths::findExecutable(QStringLiteral("false"));
    QVERIFY(!falsch.isEmpty());
    w.iniDaten().setzeProfilWert(Ini::Profil::PfadZuNona, falsch);
    QTest::keyClick(steuer<QComboBox>(w, "GroesseCombobox"), Qt::Key_Down);
    QVERIFY(warteAufVorschau(w));
    QCOMPARE(f.dialoge.meldungen.size(), 1);
    QVERIFY2(f.dialoge.meldungen.at(0).contains(QStringLiteral("a.jpg")), qPrintable(f.dialoge.meldungen.at(0)));
    QVERIFY(!QFile::exists(f.ergebnisDatei())); // the result of the former settings is gone
    QVERIFY(!steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QVERIFY(steuer<QLabel>(w, "noPreview")->isVisible());
    QVERIFY(steuer<QCheckBox>(w, "BerechneVorschau")->isEnabled());
    pruefeRuhezustand(w);

    // With the real remapper again the next change shows the preview.
    w.iniDaten().setzeProfilWert(Ini::Profil::PfadZuNona, TestUmgebung::nona());
    QTest::keyClick(steuer<QComboBox>(w, "GroesseCombobox"), Qt::Key_Down);
    QVERIFY(warteAufVorschau(w));
    QCOMPARE(f.dialoge.meldungen.size(), 1);
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QVERIFY(!steuer<QLabel>(w, "noPreview")->isVisible());
    QCOMPARE(f.gezeigt(), f.erwartet(f.ergebnisDatei(), 0));
}

void VorschauTest::fensterMaltWaehrendNonaLaeuft()
{
    VorschauFenster f;
    auto& w = f.starte({f.foto(QStringLiteral("a.jpg"), VorschauFenster::obenRot(640, 480))},
                       TestUmgebung::standardEinstellungen(), true, false);
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    int runden = 0;
    QTimer uhr;
    uhr.setInterval(0);
    connect(&uhr, &QTimer::timeout, &uhr, [&] { ++runden; });
    uhr.start();
    // The double click resets the squeeze and asks for a new preview: it returns at once, nona runs on
    // the preview's worker.
    QTest::mouseDClick(steuer<QLabel>(w, "StauchungWert"), Qt::LeftButton);
    QVERIFY(w.vorschauLaeuft());
    QVERIFY(warteAufVorschau(w));
    uhr.stop();
    QVERIFY(runden > 0);
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
}

QTEST_MAIN(VorschauTest)
#include "vorschau_test.moc"
