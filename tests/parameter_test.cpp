// The parameter controls of the main window, driven like a user would: each value is stored in the
// active profile at once, the focal length is guarded, and the preview follows (real Nona).
#include "SynthetischesFisheye.h"
#include "VorschauFenster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// What a user's pick in a drop-down does.
void waehle(QComboBox* liste, int index)
{
    // QComboBox::setCurrentIndex only emits currentIndexChanged, while activated is what Qt emits
    // for a user's pick; emitting it by hand after setting the index makes the window react as it
    // would to a click, with the new index already current.
    liste->setCurrentIndex(index);
    emit liste->activated(index);
}

// Sends one wheel event of stufen notches to the middle of ziel: each notch is 120 units of
// vertical angle delta, so stufen 1 gives (0, 120), a turn away from the user, and -1 gives (0,
// -120).
void rad(QWidget* ziel, int stufen)
{
    const QPointF mitte(ziel->width() / 2.0, ziel->height() / 2.0);
    // The pixel delta stays empty so only the angle delta counts; no button or modifier is held,
    // there is no scroll phase and the direction is not inverted.
    QWheelEvent ereignis(mitte, ziel->mapToGlobal(mitte), QPoint(), QPoint(0, 120 * stufen), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event at once, so the stored profile values can be read on the next
    // line without running the event loop.
    QApplication::sendEvent(ziel, &ereignis);
}

// Replaces the edit's text by typing, then leaves it with Tab.
void tippeUndVerlasse(QLineEdit* edit, const QString& text)
{
    // The edit must hold the focus so the key clicks reach it and the Tab makes it lose focus,
    // which is when the window checks the value; selecting everything first makes the typed text
    // replace the old one.
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Looks at a single pixel of the rendered field, six pixels in from its right edge and halfway
// down, and calls it red when its red part is above 200 and its green and blue are both below 60.
bool istRot(QLineEdit* edit)
{
    const QImage bild = edit->grab().toImage();
    const QRgb p = bild.pixel(bild.width() - 6, bild.height() / 2);
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

// Creates anzahl photos named foto0.jpg, foto1.jpg and so on, each a 320 by 240 picture from
// obenRot, and returns what f.foto gives for them, in that order.
QStringList mitFotos(VorschauFenster& f, int anzahl)
{
    QStringList fotos;
    for (int i = 0; i < anzahl; ++i)
        fotos.append(f.foto(QStringLiteral("foto%1.jpg").arg(i), VorschauFenster::obenRot(320, 240)));
    return fotos;
}

} // namespace

// Each test drives a fresh VorschauFenster; a slot with a _data twin runs once per row of it,
// f.laeufer is asked how often nona ran and f.dialoge.meldungen holds the messages that were
// shown.
class ParameterTest : public QObject {
    Q_OBJECT
private slots:
    void projektion_data();
    void projektion();
    void brennweiteAusserhalbDerGrenzen_data();
    void brennweiteAusserhalbDerGrenzen();
    void brennweiteAnDerGrenze_data();
    void brennweiteAnDerGrenze();
    void brennweiteMitGefundenemKreis_data();
    void brennweiteMitGefundenemKreis();
    void brennweiteKeineZahl();
    void brennweiteRadAufwaerts();
    void brennweiteRadAbwaertsUnterDieGrenze();
    void brennweiteRadAufKeineZahl();
    void objektivUndSensor_data();
    void objektivUndSensor();
    void groesse_data();
    void groesse();
    void stauchungRegler();
    void verhaeltnisRegler();
    void doppelklicksSetzenZurueck();
};

// Rows give indices: vorher and projektion into Ini::Projektionen, groesse and groesseDanach into
// Ini::Groessenmodi. Picking index 2 puts the size mode back to 0 from 2 as well as from 1 and
// disables all three control groups, while the other picks keep the stored size mode and enable
// the aspect ratio only where that mode is 2.
void ParameterTest::projektion_data()
{
    QTest::addColumn<int>("vorher");
    QTest::addColumn<int>("groesse");      // stored size mode before the choice
    QTest::addColumn<int>("projektion");   // the user's choice
    QTest::addColumn<bool>("groesseAn");
    QTest::addColumn<bool>("verhaeltnisAn");
    QTest::addColumn<bool>("stauchungAn");
    QTest::addColumn<bool>("vorschau");    // box enabled, image shown, navigation usable
    QTest::addColumn<int>("groesseDanach");
    // "Panini" starts from projection 2, so picking 0 is a real change; "Panini benutzerdefiniert"
    // starts from 1 with size mode 2 and keeps mode 2 after picking 0, with the ratio controls
    // enabled.
    QTest::newRow("Panini") << 2 << 0 << 0 << true << false << true << true << 0;
    QTest::newRow("Panini benutzerdefiniert") << 1 << 2 << 0 << true << true << true << true << 2;
    QTest::newRow("Horizont") << 0 << 0 << 1 << true << false << true << true << 0;
    QTest::newRow("Horizont benutzerdefiniert") << 0 << 2 << 1 << true << true << true << true << 2;
    QTest::newRow("rectilinear") << 0 << 2 << 2 << false << false << false << true << 0;
    QTest::newRow("rectilinear maximal") << 0 << 1 << 2 << false << false << false << true << 0;
}

void ParameterTest::projektion()
{
    QFETCH(int, vorher);
    QFETCH(int, groesse);
    QFETCH(int, projektion);
    QFETCH(bool, groesseAn);
    QFETCH(bool, verhaeltnisAn);
    QFETCH(bool, stauchungAn);
    QFETCH(bool, vorschau);
    QFETCH(int, groesseDanach);

    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    // The profile stores projection and size mode as their texts from the lists, not as indices,
    // and the checks after the pick compare those texts.
    einstellungen.setzeProfilWert(Ini::Profil::Projektion, Ini::Projektionen.at(vorher));
    einstellungen.setzeProfilWert(Ini::Profil::Groessenmodus, Ini::Groessenmodi.at(groesse));
    // Three photos give the preview a middle one, where both navigation arrows have a neighbour.
    auto& w = f.starte(mitFotos(f, 3), einstellungen);
    // The middle photo: both arrows are usable whenever the preview is.
    if (vorher == 1)
        waehle(steuer<QComboBox>(w, "ProjektionCombobox"), 0);
    // One click from the first photo lands on index 1, which is checked at once.
    QTest::mouseClick(steuer<QToolButton>(w, "nextImage"), Qt::LeftButton);
    QCOMPARE(w.bildindex(), 1);
    // Drops the nona runs recorded while starting and navigating, so the count checked at the end
    // belongs to the projection pick alone.
    f.laeufer.vergiss();

    waehle(steuer<QComboBox>(w, "ProjektionCombobox"), projektion);

    // The pick is in the profile at once, with no further action needed.
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Projektion), Ini::Projektionen.at(projektion));
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Groessenmodus), Ini::Groessenmodi.at(groesseDanach));
    QCOMPARE(steuer<QComboBox>(w, "GroesseCombobox")->currentIndex(), groesseDanach);
    for (QWidget* c : {steuer<QWidget>(w, "Ausgabegroesse"), steuer<QWidget>(w, "GroesseCombobox")})
        QCOMPARE(c->isEnabled(), groesseAn);
    for (QWidget* c : {steuer<QWidget>(w, "RatioLabel"), steuer<QWidget>(w, "RatioTrackBar"),
                       steuer<QWidget>(w, "RatioWert")})
        QCOMPARE(c->isEnabled(), verhaeltnisAn);
    for (QWidget* c : {steuer<QWidget>(w, "Stauchung"), steuer<QWidget>(w, "StauchungTrackBar"),
                       steuer<QWidget>(w, "StauchungWert")})
        QCOMPARE(c->isEnabled(), stauchungAn);
    // Every row expects the preview on, so these checks see the check box enabled, the image and
    // both arrows shown and the "noPreview" label hidden.
    QCOMPARE(steuer<QCheckBox>(w, "BerechneVorschau")->isEnabled(), vorschau);
    QCOMPARE(steuer<Vorschaubild>(w, "Vorschau")->isVisible(), vorschau);
    QCOMPARE(steuer<QLabel>(w, "noPreview")->isVisible(), !vorschau);
    QCOMPARE(steuer<QToolButton>(w, "nextImage")->isVisible(), vorschau);
    QCOMPARE(steuer<QToolButton>(w, "lastImage")->isVisible(), vorschau);
    QCOMPARE(steuer<QComboBox>(w, "DateiListeCombobox")->isEnabled(), vorschau);
    // One projection pick computes exactly one preview when the preview is usable.
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), vorschau ? 1 : 0);
    QCOMPARE(f.dialoge.meldungen, QStringList());
}

// Each lens starts at 9 mm, inside both ranges; typing 8 falls below the orthographic lens's
// shortest 8,655 mm and 2000 above the full-frame lens's longest 1000 mm, and each is stored as
// that limit.
void ParameterTest::brennweiteAusserhalbDerGrenzen_data()
{
    QTest::addColumn<QString>("objektiv");
    QTest::addColumn<QString>("getippt");
    QTest::addColumn<QString>("grenze");
    QTest::newRow("unter der kürzesten") << "orthografisches Fischauge" << "8" << "8,655";
    // more would be refused the next time the settings are read
    QTest::newRow("über der längsten") << "Vollbild-Fischauge" << "2000" << "1000";
}

void ParameterTest::brennweiteAusserhalbDerGrenzen()
{
    QFETCH(QString, objektiv);
    QFETCH(QString, getippt);
    QFETCH(QString, grenze);
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeProfilWert(Ini::Profil::Objektiv, objektiv);
    einstellungen.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("9"));
    auto& w = f.starte(mitFotos(f, 1), einstellungen);

    tippeUndVerlasse(steuer<QLineEdit>(w, "BrennweiteEdit"), getippt);
    // Leaving the field clamps without a message: profile and field both get the limit, the field
    // is not marked red, and no preview is computed yet.
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Brennweite), grenze);
    QCOMPARE(steuer<QLineEdit>(w, "BrennweiteEdit")->text(), grenze);
    // The focus comes back through the event loop, so the check polls until it does or the timeout
    // passes.
    QTRY_VERIFY(steuer<QLineEdit>(w, "BrennweiteEdit")->hasFocus());
    QVERIFY(!istRot(steuer<QLineEdit>(w, "BrennweiteEdit")));
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 0);

    // Leaving it again with an acceptable value computes the preview.
    QTest::keyClick(steuer<QLineEdit>(w, "BrennweiteEdit"), Qt::Key_Tab);
    // A second Tab leaves an accepted value: it is kept, one preview is computed and the focus
    // moves on to the sensor list.
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Brennweite), grenze);
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
    QTRY_VERIFY(steuer<QComboBox>(w, "SensorComboBox")->hasFocus());
}

// The shortest focal length the remap takes, for each lens type and sensor: at it the preview is computed
// (real Nona, a photo of the sensor's own 3:2 shape, whose image line spans the whole long side); just below
// it the field is refused in words once it is left, and shows the shortest.
void ParameterTest::brennweiteAnDerGrenze_data()
{
    // objektiv and sensor are the integer values of Objektivtyp and Sensorgroesse, also used as
    // indices into Ini::Objektive and Ini::Sensoren.
    QTest::addColumn<int>("objektiv");
    QTest::addColumn<int>("sensor");
    QTest::addColumn<QString>("getippt");
    QTest::addColumn<QString>("grenze");
    QTest::addColumn<QString>("meldung"); // empty: taken
    // Adds two rows per lens and sensor: one typing the limit, which must be taken with no
    // message, and one typing darunter, which must be refused with the message built here; umlauf
    // adds the sentence about a view wider than 360° across the long side.
    const auto zeile = [](const char* name, Objektivtyp objektiv, Sensorgroesse sensor, const QString& grenze,
                          const QString& darunter, bool umlauf) {
        const int o = static_cast<int>(objektiv);
        const int s = static_cast<int>(sensor);
        QTest::newRow(qPrintable(QStringLiteral("%1 an der Grenze").arg(QLatin1String(name)))) << o << s << grenze << grenze << QString();
        QString meldung = QStringLiteral("Die Brennweite %1 mm ist für „%2“ mit der Sensorgröße „%3“ zu kurz; die kürzeste "
                                         "mögliche ist %4 mm.")
                              .arg(darunter, Ini::Objektive.at(o), Ini::Sensoren.at(s), grenze);
        if (umlauf)
            meldung += QStringLiteral(" Mit einer kürzeren wäre der Bildwinkel über die lange Seite des Sensors größer als 360°.");
        meldung += QStringLiteral(" Das Profil bekommt %1 mm.").arg(grenze);
        QTest::newRow(qPrintable(QStringLiteral("%1 darunter").arg(QLatin1String(name)))) << o << s << darunter << grenze << meldung;
    };
    // equidistant: a full turn across the long side below long / 2 pi
    zeile("Vollbild Four Thirds", Objektivtyp::Vollbild, Sensorgroesse::FourThirds, "2,76", "2,75", true);
    zeile("zirkulär APS-C Canon", Objektivtyp::Zirkulaer, Sensorgroesse::ApscCanon, "3,57", "3,56", true);
    zeile("zirkulär APS-C Nikon", Objektivtyp::Zirkulaer, Sensorgroesse::ApscNikon, "3,75", "3,74", true);
    // The long sides follow from the rows below: the Thoby limit gives 2,94 × 12,2449 = 36 mm for
    // Vollformat, so 36 / 2π ≈ 5,730 here; the equisolid limit gives 4 × 5,875 = 23,5 mm for APS-C
    // Nikon, so 23,5 / 2π ≈ 3,740 in the row above.
    zeile("Vollbild Vollformat", Objektivtyp::Vollbild, Sensorgroesse::Vollformat, "5,73", "5,72", true);
    // the lens formula's largest radius: long / 2, long / 4, long / 2.94
    zeile("orthografisch Four Thirds", Objektivtyp::Orthografisch, Sensorgroesse::FourThirds, "8,655", "8,65", false);
    // The orthographic 8,655 is half of a 17,31 mm Four Thirds long side, whose full turn 17,31 /
    // 2π ≈ 2,755 is the 2,76 of the first equidistant row.
    zeile("equisolid APS-C Nikon", Objektivtyp::Equisolid, Sensorgroesse::ApscNikon, "5,875", "5,87", false);
    // The limit is written with all its digits because the stored profile text and the field text
    // are compared with it as strings.
    zeile("Thoby Vollformat", Objektivtyp::Thoby, Sensorgroesse::Vollformat, "12,2448979591837", "12,24", false);
    // no limit of its own: the window's least focal length
    zeile("stereografisch APS-C Canon", Objektivtyp::Stereografisch, Sensorgroesse::ApscCanon, "1", "0,99", false);
}

// The profile starts at 20 mm and the runs from starting are dropped; on Tab the field ends as
// grenze either way, and only a refusal shows a message and brings the focus back instead of
// computing a preview.
void ParameterTest::brennweiteAnDerGrenze()
{
    QFETCH(int, objektiv);
    QFETCH(int, sensor);
    QFETCH(QString, getippt);
    QFETCH(QString, grenze);
    QFETCH(QString, meldung);
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeProfilWert(Ini::Profil::Objektiv, Ini::Objektive.at(objektiv));
    // Unlike the lens, which is stored as its text, the sensor is stored as the number of its
    // Sensorgroesse value.
    einstellungen.setzeProfilWert(Ini::Profil::Sensor, QString::number(sensor));
    einstellungen.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("20"));
    // A 300 by 200 photo has the sensor's 3:2 shape.
    auto& w = f.starte({f.foto(QStringLiteral("foto.jpg"), VorschauFenster::obenRot(300, 200))}, einstellungen);
    f.laeufer.vergiss();
    QLineEdit* feld = steuer<QLineEdit>(w, "BrennweiteEdit");

    // Typing alone refuses nothing.
    feld->setFocus(Qt::MouseFocusReason);
    feld->selectAll();
    QTest::keyClicks(feld, getippt);
    QCOMPARE(f.dialoge.meldungen, QStringList());
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Brennweite), QStringLiteral("20"));

    QTest::keyClick(feld, Qt::Key_Tab);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Brennweite), grenze);
    QCOMPARE(feld->text(), grenze);
    QVERIFY(!istRot(feld));
    if (meldung.isEmpty()) {
        QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
        QCOMPARE(f.dialoge.meldungen, QStringList());
        QVERIFY(!steuer<QLabel>(w, "noPreview")->isVisible());
    } else {
        QCOMPARE(f.dialoge.meldungen, QStringList{meldung});
        QTRY_VERIFY(feld->hasFocus());
        QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 0);
    }
}

// A circular fisheye whose circle is found on the photo is placed by the circle: its focal length is not
// used, and a short one is taken as typed; but no length at all (the settings would refuse the line when read
// again) gives way to the shortest the lens takes without the circle.
void ParameterTest::brennweiteMitGefundenemKreis_data()
{
    // A typed 2 mm is kept as typed although it is below 3,57; 0 and -2 are replaced by 3,57 with
    // the same refusal text, filled in with what was typed.
    QTest::addColumn<QString>("getippt");
    QTest::addColumn<QString>("gespeichert");
    QTest::addColumn<QStringList>("meldungen");
    QTest::newRow("kurz") << "2" << "2" << QStringList();
    const QString keine = QStringLiteral("Die Brennweite %1 mm ist für „zirkuläres Fischauge“ mit der Sensorgröße "
                                         "„APS-C Canon“ zu kurz; die kürzeste mögliche ist 3,57 mm. Mit einer kürzeren "
                                         "wäre der Bildwinkel über die lange Seite des Sensors größer als 360°. Das "
                                         "Profil bekommt 3,57 mm.");
    QTest::newRow("null") << "0" << "3,57" << QStringList{keine.arg(QStringLiteral("0"))};
    QTest::newRow("negativ") << "-2" << "3,57" << QStringList{keine.arg(QStringLiteral("-2"))};
}

void ParameterTest::brennweiteMitGefundenemKreis()
{
    QFETCH(QString, getippt);
    QFETCH(QString, gespeichert);
    QFETCH(QStringList, meldungen);
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
    einstellungen.setzeProfilWert(Ini::Profil::Objektiv, alsText(Objektivtyp::Zirkulaer));
    einstellungen.setzeProfilWert(Ini::Profil::Sensor, QString::number(static_cast<int>(Sensorgroesse::ApscCanon)));
    // The synthetic circular fisheye is 300 by 200 pixels without oversampling and has an 85 pixel
    // circle; its focal length in pixels is chosen so that LinsenRadius of the Aequidistant kind
    // at π/2 reaches the circle's edge.
    SynthetischesFisheye::Kamera k;
    k.breite = 300;
    k.hoehe = 200;
    k.ueberabtastung = 1;
    k.kreisRadiusPx = 85;
    k.brennweitePx = 85 / LinsenRadius(Linsenart::Aequidistant, M_PI / 2);
    const QString kreis = f.foto(QStringLiteral("kreis.jpg"), SynthetischesFisheye::raum(k));
    auto& w = f.starte({kreis}, einstellungen);
    // Checks that the circle was found on start before anything is edited, and prints the label's
    // text if it was not.
    QVERIFY2(steuer<QLabel>(w, "BildkreisAnzeige")->text().startsWith(QStringLiteral("Bildkreis: automatisch gefunden")),
             qPrintable(steuer<QLabel>(w, "BildkreisAnzeige")->text()));

    tippeUndVerlasse(steuer<QLineEdit>(w, "BrennweiteEdit"), getippt);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Brennweite), gespeichert);
    QVERIFY(warteAufVorschau(w));
    QCOMPARE(f.dialoge.meldungen, meldungen);
    // Whatever ends up stored, the preview is shown afterwards.
    QVERIFY(!steuer<QLabel>(w, "noPreview")->isVisible());
}

// 7,5 mm is the starting focal length of the standard settings. While typing, "7," is left
// unmarked and a trailing x marks the field red until it is deleted again.
void ParameterTest::brennweiteKeineZahl()
{
    VorschauFenster f;
    auto& w = f.starte(mitFotos(f, 1));
    steuer<QLineEdit>(w, "BrennweiteEdit")->setFocus(Qt::MouseFocusReason);
    steuer<QLineEdit>(w, "BrennweiteEdit")->selectAll();
    QTest::keyClicks(steuer<QLineEdit>(w, "BrennweiteEdit"), QStringLiteral("7,"));
    QVERIFY(!istRot(steuer<QLineEdit>(w, "BrennweiteEdit")));
    QTest::keyClicks(steuer<QLineEdit>(w, "BrennweiteEdit"), QStringLiteral("x"));
    QVERIFY(istRot(steuer<QLineEdit>(w, "BrennweiteEdit")));
    QTest::keyClick(steuer<QLineEdit>(w, "BrennweiteEdit"), Qt::Key_Backspace);
    QVERIFY(!istRot(steuer<QLineEdit>(w, "BrennweiteEdit")));

    // Leaving with text that is no number keeps 7,5 in the profile, leaves the text and the red
    // marking in the field and brings the focus back, without a message.
    tippeUndVerlasse(steuer<QLineEdit>(w, "BrennweiteEdit"), QStringLiteral("abc"));
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Brennweite), QStringLiteral("7,5"));
    QCOMPARE(steuer<QLineEdit>(w, "BrennweiteEdit")->text(), QStringLiteral("abc"));
    QVERIFY(istRot(steuer<QLineEdit>(w, "BrennweiteEdit")));
    QTRY_VERIFY(steuer<QLineEdit>(w, "BrennweiteEdit")->hasFocus());
    // The stored value passes the check, so the preview is computed from it.
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
    QCOMPARE(f.dialoge.meldungen, QStringList());
}

// Each wheel notch up adds 0,1 mm and stores it at once; the three notches only start Timer1, and
// a single nona run follows when it fires, after which it is idle.
void ParameterTest::brennweiteRadAufwaerts()
{
    VorschauFenster f;
    auto& w = f.starte(mitFotos(f, 1));
    QStringList gespeichert;
    for (int i = 0; i < 3; ++i) {
        rad(steuer<QLineEdit>(w, "BrennweiteEdit"), 1);
        gespeichert.append(w.iniDaten().profilWert(Ini::Profil::Brennweite));
    }
    QCOMPARE(gespeichert, (QStringList{"7,6", "7,7", "7,8"}));
    QCOMPARE(steuer<QLineEdit>(w, "BrennweiteEdit")->text(), QStringLiteral("7,8"));
    QVERIFY(steuer<QTimer>(w, "Timer1")->isActive());
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 0);
    QTRY_COMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
    QVERIFY(!steuer<QTimer>(w, "Timer1")->isActive());
}

// Starting at 2,8 mm with the focus on the sensor list lets the check see the focus jump to the
// field; 2,76 is the Vollbild on Four Thirds limit from the rows above.
void ParameterTest::brennweiteRadAbwaertsUnterDieGrenze()
{
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("2,8"));
    auto& w = f.starte(mitFotos(f, 1), einstellungen);
    f.laeufer.vergiss();
    steuer<QComboBox>(w, "SensorComboBox")->setFocus();
    QTRY_VERIFY(steuer<QComboBox>(w, "SensorComboBox")->hasFocus());

    // 2,7 is stored, then raised to the lens's limit: below it the full-frame lens sees more than a full turn
    // across the Four Thirds sensor. The wheel says nothing; the field shows it.
    rad(steuer<QLineEdit>(w, "BrennweiteEdit"), -1);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Brennweite), QStringLiteral("2,76"));
    QCOMPARE(steuer<QLineEdit>(w, "BrennweiteEdit")->text(), QStringLiteral("2,76"));
    QTRY_VERIFY(steuer<QLineEdit>(w, "BrennweiteEdit")->hasFocus());
    // After raising to the limit the timer is not started and no preview is computed.
    QVERIFY(!steuer<QTimer>(w, "Timer1")->isActive());
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 0);
    QCOMPARE(f.dialoge.meldungen, QStringList());
}

// setText puts text that is no number in the field; a wheel notch then shows the parse error as a
// message, keeps 7,5 in the profile and starts no timer.
void ParameterTest::brennweiteRadAufKeineZahl()
{
    VorschauFenster f;
    auto& w = f.starte(mitFotos(f, 1));
    steuer<QLineEdit>(w, "BrennweiteEdit")->setText(QStringLiteral("abc"));
    rad(steuer<QLineEdit>(w, "BrennweiteEdit"), -1);
    QCOMPARE(f.dialoge.meldungen, QStringList{QStringLiteral("\"abc\" is an invalid float")});
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Brennweite), QStringLiteral("7,5"));
    QVERIFY(!steuer<QTimer>(w, "Timer1")->isActive());
}

// zeile is the Ini::Profil offset the pick must write, brennweite the focal length after the
// pick's check, and vorschau whether one nona run follows.
void ParameterTest::objektivUndSensor_data()
{
    QTest::addColumn<QString>("liste");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("zeile");          // profile offset written
    QTest::addColumn<QString>("wert");
    QTest::addColumn<QString>("brennweite"); // after the check
    QTest::addColumn<bool>("vorschau");
    QTest::newRow("zirkulär") << "ObjektivCombobox" << 1 << Ini::Profil::Objektiv << "zirkuläres Fischauge" << "7,5"
                              << true;
    // Picking the orthographic lens with 7,5 mm stored raises the focal length to its shortest
    // 8,655 without a message, computes no preview and moves the focus to the field.
    QTest::newRow("orthografisch unter der Grenze")
        << "ObjektivCombobox" << 2 << Ini::Profil::Objektiv << "orthografisches Fischauge" << "8,655" << false;
    QTest::newRow("APS-C Canon") << "SensorComboBox" << 1 << Ini::Profil::Sensor << "1" << "7,5" << true;
}

void ParameterTest::objektivUndSensor()
{
    QFETCH(QString, liste);
    QFETCH(int, index);
    QFETCH(int, zeile);
    QFETCH(QString, wert);
    QFETCH(QString, brennweite);
    QFETCH(bool, vorschau);
    VorschauFenster f;
    auto& w = f.starte(mitFotos(f, 1));
    // The focus starts in the profile name field so that a jump to the focal-length field can be
    // seen.
    steuer<QLineEdit>(w, "ProfilnameEdit")->setFocus();
    waehle(w.findChild<QComboBox*>(liste), index);
    QCOMPARE(w.iniDaten().profilWert(zeile), wert);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Brennweite), brennweite);
    QCOMPARE(steuer<QLineEdit>(w, "BrennweiteEdit")->text(), brennweite);
    // Joining the messages puts all of them in the failure output while still requiring none.
    QCOMPARE(f.dialoge.meldungen.join(QStringLiteral(" | ")), QString());
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), vorschau ? 1 : 0);
    if (!vorschau)
        QTRY_VERIFY(steuer<QLineEdit>(w, "BrennweiteEdit")->hasFocus());
}

// Only the custom size mode, index 2, enables the aspect-ratio controls.
void ParameterTest::groesse_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("verhaeltnisAn");
    QTest::newRow("wie Eingangsgröße") << 0 << false;
    QTest::newRow("maximal") << 1 << false;
    QTest::newRow("benutzerdefiniert") << 2 << true;
}

void ParameterTest::groesse()
{
    QFETCH(int, index);
    QFETCH(bool, verhaeltnisAn);
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    // The stored mode is set apart from the pick, to 2 for picks 0 and 1 and to 0 for pick 2, so
    // each pick is a real change.
    einstellungen.setzeProfilWert(Ini::Profil::Groessenmodus, Ini::Groessenmodi.at(index == 2 ? 0 : 2));
    auto& w = f.starte(mitFotos(f, 1), einstellungen);
    waehle(steuer<QComboBox>(w, "GroesseCombobox"), index);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Groessenmodus), Ini::Groessenmodi.at(index));
    QCOMPARE(steuer<QLabel>(w, "RatioLabel")->isEnabled(), verhaeltnisAn);
    QCOMPARE(steuer<QSlider>(w, "RatioTrackBar")->isEnabled(), verhaeltnisAn);
    QCOMPARE(steuer<QLabel>(w, "RatioWert")->isEnabled(), verhaeltnisAn);
    // Unlike the sliders' keys and wheel, a size pick computes its preview at once.
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
}

// One Left press gives 99 in the profile and the label together, while nona waits until Timer1
// fires.
void ParameterTest::stauchungRegler()
{
    VorschauFenster f;
    auto& w = f.starte(mitFotos(f, 1));
    QSlider* regler = steuer<QSlider>(w, "StauchungTrackBar");

    // The keyboard stores at once; the preview follows once the keys rest, as with the wheel.
    regler->setFocus();
    QTest::keyClick(regler, Qt::Key_Left);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Stauchung), QStringLiteral("99"));
    QCOMPARE(steuer<QLabel>(w, "StauchungWert")->text(), QStringLiteral("99"));
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 0);
    QVERIFY(steuer<QTimer>(w, "Timer1")->isActive());
    QTRY_COMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);

    // Dragging the handle stores every position; the preview follows the release.
    QStyleOptionSlider option;
    option.initFrom(regler);
    option.orientation = regler->orientation();
    option.minimum = regler->minimum();
    option.maximum = regler->maximum();
    option.sliderPosition = regler->sliderPosition();
    option.sliderValue = regler->value();
    const QRect griff = regler->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, regler);
    QTest::mousePress(regler, Qt::LeftButton, {}, griff.center());
    QStringList werte;
    // Three moves 20, 40 and 60 pixels left of the press point with the left button held; each
    // stores a new value and none computes a preview.
    for (int dx : {-20, -40, -60}) {
        // The button causing the move is NoButton and the held buttons are LeftButton, which is
        // how Qt describes a drag.
        QMouseEvent bewegung(QEvent::MouseMove, QPointF(griff.center() + QPoint(dx, 0)),
                             regler->mapToGlobal(QPointF(griff.center() + QPoint(dx, 0))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(regler, &bewegung);
        werte.append(w.iniDaten().profilWert(Ini::Profil::Stauchung));
    }
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
    QVERIFY(werte.at(0) != QStringLiteral("99") && werte.at(1) != werte.at(0) && werte.at(2) != werte.at(1));
    // The release at the last drag position computes the second preview, and the stored value
    // matches the slider.
    QTest::mouseRelease(regler, Qt::LeftButton, {}, griff.center() + QPoint(-60, 0));
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 2);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Stauchung), QString::number(regler->value()));
}

// The custom size mode enables the ratio slider, whose value is the ratio in hundredths: one Right
// press gives 138, shown as 1,38, and Home its minimum 50, shown as 0,50; neither runs nona at
// once.
void ParameterTest::verhaeltnisRegler()
{
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeProfilWert(Ini::Profil::Groessenmodus, Ini::Groessenmodi.at(2));
    auto& w = f.starte(mitFotos(f, 1), einstellungen);
    QSlider* regler = steuer<QSlider>(w, "RatioTrackBar");
    regler->setFocus();
    QTest::keyClick(regler, Qt::Key_Right);
    QCOMPARE(steuer<QLabel>(w, "RatioWert")->text(), QStringLiteral("1,38"));
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Seitenverhaeltnis), QStringLiteral("138"));
    QTest::keyClick(regler, Qt::Key_Home);
    QCOMPARE(steuer<QLabel>(w, "RatioWert")->text(), QStringLiteral("0,50"));
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Seitenverhaeltnis), QStringLiteral("50"));
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 0);

    // The wheel moves the slider as well and gathers the preview in the timer.
    rad(regler, 1);
    // One wheel notch up moves the slider above its minimum 50; the value is stored, Timer1 starts
    // and one nona run follows.
    QVERIFY(regler->value() > 50);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Seitenverhaeltnis), QString::number(regler->value()));
    QVERIFY(steuer<QTimer>(w, "Timer1")->isActive());
    QTRY_COMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);
}

// Starting at ratio 170 and squeeze 40, a double-click on each value label puts its slider back to
// 133 and 100, stores it and computes a preview at once, so the run count climbs to 1 and then 2
// with no waiting.
void ParameterTest::doppelklicksSetzenZurueck()
{
    VorschauFenster f;
    IniDaten einstellungen = TestUmgebung::standardEinstellungen();
    einstellungen.setzeProfilWert(Ini::Profil::Stauchung, QStringLiteral("40"));
    einstellungen.setzeProfilWert(Ini::Profil::Seitenverhaeltnis, QStringLiteral("170"));
    auto& w = f.starte(mitFotos(f, 1), einstellungen);
    QCOMPARE(steuer<QLabel>(w, "RatioWert")->text(), QStringLiteral("1,70"));
    QCOMPARE(steuer<QLabel>(w, "StauchungWert")->text(), QStringLiteral("40"));

    QTest::mouseDClick(steuer<QLabel>(w, "RatioWert"), Qt::LeftButton);
    QCOMPARE(steuer<QLabel>(w, "RatioWert")->text(), QStringLiteral("1,33"));
    QCOMPARE(steuer<QSlider>(w, "RatioTrackBar")->value(), 133);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Seitenverhaeltnis), QStringLiteral("133"));
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 1);

    QTest::mouseDClick(steuer<QLabel>(w, "StauchungWert"), Qt::LeftButton);
    QCOMPARE(steuer<QLabel>(w, "StauchungWert")->text(), QStringLiteral("100"));
    QCOMPARE(steuer<QSlider>(w, "StauchungTrackBar")->value(), 100);
    QCOMPARE(w.iniDaten().profilWert(Ini::Profil::Stauchung), QStringLiteral("100"));
    QCOMPARE(f.laeufer.laeufe(QStringLiteral("nona")), 2);
}

// QTEST_MAIN supplies main, which creates the application and runs the slots; the moc file is
// included because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ParameterTest)
#include "parameter_test.moc"
