// The preview's view beyond the smallest window, with the built-in remapper: a larger window gets a picture
// rendered for its size; at 100 % the view holds the very pixels the batch writes (the real vorlan-batch on
// the same photo), a drag moves the region and stops at the output's edge, the wheel and the keys 1 and 0 go
// there and back; "Horizont begradigen" is previewed on the canvas the batch writes, level until a vertex was
// picked, then with that vertex.
#include "SynthetischesFisheye.h"
#include "VorschauFenster.h"

#include "geometry/RemapJob.h"
#include "ui/TBild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>

namespace {

// A TIFF photo, so that the batch's output is lossless too and the comparison sees the renderer alone.
QString landschaftsfoto(VorschauFenster& f, const QString& name, int breite, int hoehe)
{
    SynthetischesFisheye::Kamera kamera;
    kamera.breite = breite;
    kamera.hoehe = hoehe;
    kamera.nickGrad = -15;
    kamera.ueberabtastung = 1;
    return f.foto(name, SynthetischesFisheye::landschaft(kamera).convertToFormat(QImage::Format_RGB32));
}

IniDaten eingebauteEinstellungen(const QString& projektion = QStringLiteral("Panini"))
{
    IniDaten daten(Ini::standardInhalt(Ini::Eingebaut, TestUmgebung::exiftool()));
    daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
    return daten;
}

// The real vorlan-batch on the photo with the window's settings; returns its output.
QImage stapel(VorschauFenster& f, const QString& foto, const QStringList& zusatz = {})
{
    QProcess lauf;
    lauf.setProgram(TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-batch"));
    lauf.setArguments(QStringList{QStringLiteral("--config"), f.vorgaben.konfigVerzeichnis, QStringLiteral("-q")} + zusatz
                      + QStringList{foto});
    lauf.start();
    if (!lauf.waitForFinished(60000) || lauf.exitCode() != 0) {
        qWarning("vorlan-batch: %s", lauf.readAllStandardError().constData());
        return {};
    }
    QString ausgabe = foto;
    ausgabe.insert(ausgabe.lastIndexOf(QLatin1Char('.')), QStringLiteral("_Profil 1"));
    return LiesBild(ausgabe);
}

// Largest difference of a colour channel between the view and the output where the view shows it at 100 %
// (every third pixel; only where the photo is seen), and how many pixels were compared.
std::pair<int, int> abweichung(const TGrundeinstellungen& w, const QImage& ausgabe)
{
    const QImage ansicht = steuer<Vorschaubild>(w, "Vorschau")->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect r = w.hundertProzentAusschnitt();
    const QPoint ursprung = QRect(r.topLeft(), ansicht.size()).topLeft();
    // The view's top left corner shows the output pixel hundertProzentAusschnitt().topLeft() unless the output
    // is smaller than the view; then it is centred.
    const QSize d = ausgabe.size();
    const QPoint versatz((ansicht.width() - std::min(ansicht.width(), d.width())) / 2,
                         (ansicht.height() - std::min(ansicht.height(), d.height())) / 2);
    int groesste = 0;
    int anzahl = 0;
    for (int y = r.top(); y <= r.bottom(); y += 3)
        for (int x = r.left(); x <= r.right(); x += 3) {
            const QRgb soll = ausgabe.pixel(x, y);
            if (qAlpha(soll) < 255)
                continue;
            const QRgb ist = ansicht.pixel(x - ursprung.x() + versatz.x(), y - ursprung.y() + versatz.y());
            groesste = std::max({groesste, std::abs(qRed(ist) - qRed(soll)), std::abs(qGreen(ist) - qGreen(soll)),
                                 std::abs(qBlue(ist) - qBlue(soll))});
            ++anzahl;
        }
    return {groesste, anzahl};
}

bool neueVorschau(TGrundeinstellungen& w, QSignalSpy& gezeigt)
{
    return QTest::qWaitFor([&] { return gezeigt.count() > 0 && !w.vorschauLaeuft(); }, 60000);
}

} // namespace

class VorschauansichtTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(!TestUmgebung::exiftool().isEmpty(), "exiftool is needed"); }
    void groessereAnsicht();
    void hundertProzentWieDerStapel();
    void zoomUndSchwenken();
    void reglerBei100Prozent();
    void tastenschrittSofortUndScharf();
    void horizontVorschau_data();
    void horizontVorschau();
};

void VorschauansichtTest::groessereAnsicht()
{
    VorschauFenster f;
    auto& w = f.starte({landschaftsfoto(f, QStringLiteral("see.tif"), 1200, 801)}, eingebauteEinstellungen());
    QVERIFY2(f.dialoge.meldungen.isEmpty(), qPrintable(f.dialoge.meldungen.join('\n')));
    auto* ansicht = steuer<Vorschaubild>(w, "Vorschau");
    const QImage klein = ansicht->pixmap().toImage();
    QCOMPARE(klein.size(), QSize(640, 640));

    QSignalSpy gezeigt(&w, &TGrundeinstellungen::vorschauGezeigt);
    w.resize(1500, 1000);
    QTRY_COMPARE(ansicht->size(), QSize(1500 - 382, 1000 - 33));
    QVERIFY(neueVorschau(w, gezeigt));
    const QImage gross = ansicht->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(gross.size(), ansicht->size());
    // The 3:2 output fills the view's width: its top and bottom rows hold the picture, not the frame's colour.
    const QRect r = Vorschaubilder::Einpassung(w.vorschauAusgabe().width(), w.vorschauAusgabe().height(), gross.size());
    QCOMPARE(r.width(), gross.width());
    QVERIFY(r.height() > 640);
    QVERIFY(gross.pixel(gross.width() / 2, r.top() + 2) != f.rand().rgb());
    QVERIFY(gross.pixel(gross.width() / 2, r.top() - 2) == f.rand().rgb());
}

void VorschauansichtTest::hundertProzentWieDerStapel()
{
    VorschauFenster f;
    const QString foto = landschaftsfoto(f, QStringLiteral("see.tif"), 1200, 801);
    auto& w = f.starte({foto}, eingebauteEinstellungen());
    QVERIFY2(f.dialoge.meldungen.isEmpty(), qPrintable(f.dialoge.meldungen.join('\n')));
    const QImage ausgabe = stapel(f, foto);
    QVERIFY(!ausgabe.isNull());
    QCOMPARE(w.vorschauAusgabe(), ausgabe.size());

    // Key 1: the middle of the output at 100 %.
    QSignalSpy gezeigt(&w, &TGrundeinstellungen::vorschauGezeigt);
    steuer<QCheckBox>(w, "BerechneVorschau")->setFocus();
    QTest::keyClick(&w, Qt::Key_1);
    QVERIFY(w.hundertProzent());
    QVERIFY(neueVorschau(w, gezeigt));
    QRect r = w.hundertProzentAusschnitt();
    QCOMPARE(r.size(), QSize(640, 640));
    QVERIFY2(qAbs(r.center().x() - ausgabe.width() / 2) <= 2 && qAbs(r.center().y() - ausgabe.height() / 2) <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(r.center().x()).arg(r.center().y())));
    auto [groesste, anzahl] = abweichung(w, ausgabe);
    QVERIFY(anzahl > 20000);
    QVERIFY2(groesste <= 2, qPrintable(QString::number(groesste)));

    // Dragged far towards the bottom right: the output's top left corner, and no further.
    auto* ansicht = steuer<Vorschaubild>(w, "Vorschau");
    gezeigt.clear();
    QTest::mousePress(ansicht, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(ansicht, QPoint(600, 600));
    QTest::mouseRelease(ansicht, Qt::LeftButton, {}, QPoint(600, 600));
    QVERIFY(neueVorschau(w, gezeigt));
    r = w.hundertProzentAusschnitt();
    QCOMPARE(r, QRect(0, 0, 640, 640));
    std::tie(groesste, anzahl) = abweichung(w, ausgabe);
    QVERIFY(anzahl > 20000);
    QVERIFY2(groesste <= 2, qPrintable(QString::number(groesste)));

    // Key 0: the whole output again.
    gezeigt.clear();
    QTest::keyClick(&w, Qt::Key_0);
    QVERIFY(!w.hundertProzent());
    QCOMPARE(w.hundertProzentAusschnitt(), QRect());
    QVERIFY(neueVorschau(w, gezeigt));
}

void VorschauansichtTest::zoomUndSchwenken()
{
    VorschauFenster f;
    auto& w = f.starte({landschaftsfoto(f, QStringLiteral("see.tif"), 1200, 801)}, eingebauteEinstellungen());
    auto* ansicht = steuer<Vorschaubild>(w, "Vorschau");
    const QSize d = w.vorschauAusgabe();
    const QRect eingepasst = Vorschaubilder::Einpassung(d.width(), d.height(), ansicht->size());

    // The wheel forward at a point of the fitted picture: the output pixel under the mouse stays under it.
    QSignalSpy gezeigt(&w, &TGrundeinstellungen::vorschauGezeigt);
    const QPoint maus(400, 300);
    QWheelEvent vor(QPointF(maus), ansicht->mapToGlobal(QPointF(maus)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ansicht, &vor);
    QVERIFY(w.hundertProzent());
    QVERIFY(neueVorschau(w, gezeigt));
    const double massstab = d.width() / double(eingepasst.width());
    const QPointF unterDerMaus((maus.x() - eingepasst.x()) * massstab, (maus.y() - eingepasst.y()) * massstab);
    const QRect r = w.hundertProzentAusschnitt();
    QVERIFY2(qAbs(r.x() + maus.x() - unterDerMaus.x()) <= 1 && qAbs(r.y() + maus.y() - unterDerMaus.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(r.x()).arg(r.y())));

    // A drag moves the region against the mouse, step by step; at the far edge it stops.
    const struct {
        QPoint zug;
        QPoint erwartet;
    } zuege[] = {
        {QPoint(-50, 30), r.topLeft() + QPoint(50, -30)},
        {QPoint(-5000, -5000), QPoint(d.width() - 640, d.height() - 640)},
    };
    for (const auto& z : zuege) {
        gezeigt.clear();
        const QPoint von(320, 320);
        QTest::mousePress(ansicht, Qt::LeftButton, {}, von);
        QTest::mouseMove(ansicht, von + z.zug);
        QTest::mouseRelease(ansicht, Qt::LeftButton, {}, von + z.zug);
        QVERIFY(neueVorschau(w, gezeigt));
        QCOMPARE(w.hundertProzentAusschnitt().topLeft(), z.erwartet);
    }
    // No reference line was drawn on the way: at 100 % the left button moves the region.
    QCOMPARE(w.hilfslinie(), QLine());

    // The right button shows the uncorrected photo whole and returns to the region.
    const QImage region = ansicht->pixmap().toImage();
    QTest::mousePress(ansicht, Qt::RightButton, {}, QPoint(100, 100));
    QVERIFY(ansicht->pixmap().toImage() != region);
    QTest::mouseRelease(ansicht, Qt::RightButton, {}, QPoint(100, 100));
    QCOMPARE(ansicht->pixmap().toImage(), region);
    QVERIFY(w.hundertProzent());

    // The wheel back: the whole picture.
    gezeigt.clear();
    QWheelEvent zurueck(QPointF(maus), ansicht->mapToGlobal(QPointF(maus)), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ansicht, &zurueck);
    QVERIFY(!w.hundertProzent());
    QVERIFY(neueVorschau(w, gezeigt));
    QCOMPARE(ansicht->pixmap().size(), ansicht->size());
}

void VorschauansichtTest::reglerBei100Prozent()
{
    // Every step of the squeeze slider, by key, brings a new region at 100 %, and the view stays there.
    VorschauFenster f;
    auto& w = f.starte({landschaftsfoto(f, QStringLiteral("see.tif"), 1200, 801)}, eingebauteEinstellungen());
    QSignalSpy gezeigt(&w, &TGrundeinstellungen::vorschauGezeigt);
    steuer<QCheckBox>(w, "BerechneVorschau")->setFocus();
    QTest::keyClick(&w, Qt::Key_1);
    QVERIFY(neueVorschau(w, gezeigt));
    auto* ansicht = steuer<Vorschaubild>(w, "Vorschau");
    auto* regler = steuer<QSlider>(w, "StauchungTrackBar");
    for (int schritt = 0; schritt < 2; ++schritt) {
        const QImage vorher = ansicht->pixmap().toImage();
        gezeigt.clear();
        regler->setFocus();
        QTest::keyClick(regler, Qt::Key_Left);
        QVERIFY(neueVorschau(w, gezeigt));
        QVERIFY(w.hundertProzent());
        QVERIFY(ansicht->pixmap().toImage() != vorher);
    }
}

void VorschauansichtTest::tastenschrittSofortUndScharf()
{
    // An arrow key on the slider shows a picture at once, bilinear, without waiting for the wheel's timer; the
    // sharp one follows by itself and is the very picture a fresh preview of the same setting gives.
    VorschauFenster f;
    const QString foto = landschaftsfoto(f, QStringLiteral("see.tif"), 1200, 801);
    auto& w = f.starte({foto}, eingebauteEinstellungen());
    QSignalSpy gezeigt(&w, &TGrundeinstellungen::vorschauGezeigt);
    auto* regler = steuer<QSlider>(w, "StauchungTrackBar");
    regler->setFocus();
    QTest::keyClick(regler, Qt::Key_Left);
    QTest::keyClick(regler, Qt::Key_Left);
    QVERIFY(w.vorschauLaeuft());
    QVERIFY(!steuer<QTimer>(w, "Timer1")->isActive());
    QVERIFY(neueVorschau(w, gezeigt));
    QVERIFY2(gezeigt.count() >= 2, "a quick picture, then the sharp one");
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Stauchung), QStringLiteral("98"));
    const QImage nachTasten = steuer<Vorschaubild>(w, "Vorschau")->pixmap().toImage();

    VorschauFenster frisch;
    auto& v = frisch.starte({foto}, w.iniDaten());
    QCOMPARE(steuer<Vorschaubild>(v, "Vorschau")->pixmap().toImage(), nachTasten);
}

void VorschauansichtTest::horizontVorschau_data()
{
    QTest::addColumn<int>("zeile"); // the vertex picked in a batch before; -1: none yet
    // 601 rows: row 300 is the middle, where a level horizon lies.
    QTest::newRow("noch keiner gewählt: waagerecht") << -1;
    QTest::newRow("Scheitel in Zeile 180") << 180;
}

void VorschauansichtTest::horizontVorschau()
{
    QFETCH(int, zeile);
    VorschauFenster f;
    const QString foto = landschaftsfoto(f, QStringLiteral("see.tif"), 900, 601);
    auto& w = f.starte({foto}, eingebauteEinstellungen());
    // The picker keeps the vertex a batch picked on this photo (as the progress window hands it over).
    TBild picker;
    if (zeile >= 0)
        picker.merkeScheitel(foto, ScheitelAnteil(zeile, 601));
    w.setzeFenster(&picker, nullptr, nullptr);
    QSignalSpy gezeigt(&w, &TGrundeinstellungen::vorschauGezeigt);
    auto* projektion = steuer<QComboBox>(w, "ProjektionCombobox");
    projektion->setCurrentIndex(Ini::Projektionen.indexOf(QStringLiteral("Horizont begradigen")));
    emit projektion->activated(projektion->currentIndex());
    QVERIFY(neueVorschau(w, gezeigt));
    QVERIFY2(f.dialoge.meldungen.isEmpty(), qPrintable(f.dialoge.meldungen.join('\n')));
    QVERIFY(steuer<Vorschaubild>(w, "Vorschau")->isVisible());
    QVERIFY(!steuer<Vorschaubild>(w, "Vorschau")->pixmap().isNull());

    const int gewaehlt = zeile >= 0 ? zeile : 300;
    const QImage ausgabe = stapel(f, foto, {QStringLiteral("--horizon-row"),
                                            QString::number((gewaehlt + 0.5) / 601, 'f', 9)});
    QVERIFY(!ausgabe.isNull());
    QCOMPARE(w.vorschauAusgabe(), ausgabe.size());
}

QTEST_MAIN(VorschauansichtTest)
#include "vorschauansicht_test.moc"
