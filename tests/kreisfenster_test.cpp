// The main window with a circular fisheye and a sensor outside the table: the controls appear with the lens
// type, their values live in the file beside vorlan.ini (which keeps its bytes), the circle is dragged in the
// right button's view; and the profile a photo's Exif suggests (real ExifTool, lensfun's database).
#include "HauptfensterTest.h"
#include "SynthetischesFisheye.h"

#include "app/Profilzusatz.h"
#include "geometry/Linse.h"
#include "imaging/Linsendatenbank.h"
#include "preview/Vorschaubilder.h"

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QSignalSpy>

#include <cmath>

namespace {

void waehle(QComboBox* liste, int index)
{
    liste->setCurrentIndex(index);
    emit liste->activated(index);
}

void tippe(QLineEdit* feld, const QString& text)
{
    feld->setFocus(Qt::MouseFocusReason);
    feld->selectAll();
    QTest::keyClicks(feld, text);
}

QByteArray lies(const QString& pfad)
{
    QFile datei(pfad);
    return datei.open(QIODevice::ReadOnly) ? datei.readAll() : QByteArray();
}

// The visible controls of the left column, none over another, all above the command buttons.
void pruefeSpalte(const TGrundeinstellungen& f)
{
    QList<QWidget*> sichtbar;
    for (QWidget* w : f.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(&f) && w->x() < 352 && w->objectName() != QLatin1String("Auswahldialog"))
            sichtbar.append(w);
    for (QWidget* w : sichtbar) {
        const QString name = w->objectName();
        if (name == QLatin1String("Einstellungen") || name == QLatin1String("SpeicherParams") ||
            name == QLatin1String("Entzerren"))
            continue;
        QVERIFY2(w->y() >= 40 && w->geometry().bottom() < 584, qPrintable(name));
        QVERIFY2(w->geometry().right() < 352, qPrintable(name));
        for (QWidget* v : sichtbar)
            QVERIFY2(v == w || !w->geometry().intersects(v->geometry()),
                     qPrintable(name + QStringLiteral(" / ") + v->objectName()));
    }
}

// A circular fisheye's photo: equidistant, 180 degrees across a circle off the frame's centre.
QString kreisfoto(const QString& pfad)
{
    SynthetischesFisheye::Kamera k;
    k.breite = 300;
    k.hoehe = 200;
    k.ueberabtastung = 1;
    k.versatzX = 12;
    k.versatzY = -6;
    k.kreisRadiusPx = 85;
    k.brennweitePx = 85 / LinsenRadius(Linsenart::Aequidistant, M_PI / 2);
    SynthetischesFisheye::raum(k).save(pfad, "JPEG", 95);
    return pfad;
}

// The window with a circular fisheye's profile (built-in remapper, preview on) and kreisfoto() chosen.
TGrundeinstellungen& starteMitKreisfoto(Hauptfenster& h)
{
    QStringList zeilen = Hauptfenster::standard(true);
    zeilen[Ini::KopfZeilen + Ini::Profil::PfadZuNona] = Ini::Eingebaut;
    zeilen[Ini::KopfZeilen + Ini::Profil::Objektiv] = alsText(Objektivtyp::Zirkulaer);
    zeilen[Ini::BerechneVorschau] = Ini::Ein;
    h.schreibeIni(zeilen);
    return h.starte({kreisfoto(h.ordner.pfad(QStringLiteral("kreis.jpg")))});
}

// Centre and radius from the read-out "Bildkreis: … (Mitte 162, 94; Radius 85 px)".
QVector<double> kreisAus(const QString& anzeige)
{
    static const QRegularExpression muster(QStringLiteral("Mitte (-?\\d+), (-?\\d+); Radius (\\d+) px"));
    const QRegularExpressionMatch treffer = muster.match(anzeige);
    if (!treffer.hasMatch())
        return {};
    return {treffer.captured(1).toDouble(), treffer.captured(2).toDouble(), treffer.captured(3).toDouble()};
}

bool nahe(const QVector<double>& kreis, double x, double y, double r)
{
    return kreis.size() == 3 && std::abs(kreis[0] - x) <= 1.5 && std::abs(kreis[1] - y) <= 1.5 &&
           std::abs(kreis[2] - r) <= 1.5;
}

} // namespace

class KreisfensterTest : public QObject {
    Q_OBJECT
private slots:
    void kreisSteuerungUndNeustart();
    void defekteZusatzdatei();
    void unbekanntesInDerZusatzdatei();
    void bildwinkelJeProjektion();
    void kreisZiehen();
    void kreisZiehenBleibtAufDemFoto();
    void vorschlag_data();
    void vorschlag();
    void fotoOhneExif();
};

void KreisfensterTest::kreisSteuerungUndNeustart()
{
    Hauptfenster h;
    const QStringList zeilen = Hauptfenster::standard(false);
    h.schreibeIni(zeilen);
    TGrundeinstellungen& f = h.starte();
    auto* objektiv = h.finde<QComboBox>("ObjektivCombobox");
    const QStringList kreisteile = {"KreisprojektionLabel", "KreisprojektionCombobox", "KreisBildwinkelLabel",
                                    "KreisBildwinkelEdit", "BildkreisNeuSuchen", "BildkreisAnzeige"};
    // Of the window that runs now (a restart makes a new one).
    auto kreisSichtbar = [&](bool erwartet) {
        const TGrundeinstellungen& jetzt = *h.fenster;
        for (const QString& name : kreisteile)
            QVERIFY2(steuer<QWidget>(jetzt, qPrintable(name))->isVisibleTo(&jetzt) == erwartet, qPrintable(name));
    };
    kreisSichtbar(false);
    const int projektionOben = h.finde<QComboBox>("ProjektionCombobox")->y();

    waehle(objektiv, int(Objektivtyp::Zirkulaer));
    kreisSichtbar(true);
    pruefeSpalte(f);
    // The rows below make room, in their order.
    QVERIFY(h.finde<QComboBox>("ProjektionCombobox")->y() > projektionOben);
    QVERIFY(h.finde<QLineEdit>("BrennweiteEdit")->y() > h.finde<QLabel>("BildkreisAnzeige")->y());
    QCOMPARE(h.finde<QLabel>("BildkreisAnzeige")->text(), QStringLiteral("Bildkreis: wird mit der Vorschau eines Fotos gesucht"));

    waehle(h.finde<QComboBox>("KreisprojektionCombobox"), 1);
    tippe(h.finde<QLineEdit>("KreisBildwinkelEdit"), QStringLiteral("190,5"));
    waehle(h.finde<QComboBox>("SensorangabeCombobox"), int(Sensorquelle::Cropfaktor));
    QVERIFY(h.finde<QLineEdit>("SensorCropfaktorEdit")->isVisibleTo(&f));
    QVERIFY(!h.finde<QComboBox>("SensorComboBox")->isEnabled()); // the table does not count now
    tippe(h.finde<QLineEdit>("SensorCropfaktorEdit"), QStringLiteral("5,6"));
    // Back to a lens of the settings lines: the circle's rows go, its values stay with the profile.
    waehle(objektiv, int(Objektivtyp::Vollbild));
    kreisSichtbar(false);
    pruefeSpalte(f);
    // The name goes with the values beside the lines.
    h.finde<QLineEdit>("ProfilnameEdit")->setText(QStringLiteral("Kreis"));
    f.close();
    QVERIFY(h.dialoge.meldungen.isEmpty());

    // The settings lines are the ones a profile with the table's values has: nothing else went into them.
    QStringList erwartet = zeilen;
    erwartet[Ini::FensterLinks] = QString::number(f.pos().x());
    erwartet[Ini::FensterOben] = QString::number(f.pos().y());
    erwartet[Ini::KopfZeilen + Ini::Profil::Name] = QStringLiteral("Kreis");
    QCOMPARE(h.gespeichert(), Hauptfenster::alsBytes(erwartet));
    const Profilzusaetze zusaetze = LeseProfilzusaetze(ProfilzusatzPfad(h.iniPfad()));
    QCOMPARE(zusaetze.size(), size_t(1));
    QCOMPARE(zusaetze.begin()->first, QStringLiteral("Kreis"));

    // A restart shows them again.
    h.fenster.reset();
    TGrundeinstellungen& g = h.starte();
    kreisSichtbar(false);
    waehle(h.finde<QComboBox>("ObjektivCombobox"), int(Objektivtyp::Zirkulaer));
    QCOMPARE(h.finde<QComboBox>("KreisprojektionCombobox")->currentText(), QStringLiteral("äquisolid (flächentreu)"));
    QCOMPARE(h.finde<QLineEdit>("KreisBildwinkelEdit")->text(), QStringLiteral("190,5"));
    QCOMPARE(h.finde<QComboBox>("SensorangabeCombobox")->currentText(), QStringLiteral("Cropfaktor"));
    QCOMPARE(h.finde<QLineEdit>("SensorCropfaktorEdit")->text(), QStringLiteral("5,6"));

    // A new profile copies them; deleting a profile takes its entry away.
    QTest::mouseClick(h.finde<QToolButton>("neu"), Qt::LeftButton);
    QCOMPARE(h.finde<QLineEdit>("KreisBildwinkelEdit")->text(), QStringLiteral("190,5"));
    const QString kopie = h.finde<QLineEdit>("ProfilnameEdit")->text();
    waehle(h.finde<QComboBox>("ProfileCombobox"), 0);
    h.dialoge.antworten.enqueue(true);
    QTest::mouseClick(h.finde<QToolButton>("Loeschen"), Qt::LeftButton);
    QCOMPARE(h.finde<QLineEdit>("ProfilnameEdit")->text(), kopie);
    g.close();
    const Profilzusaetze danach = LeseProfilzusaetze(ProfilzusatzPfad(h.iniPfad()));
    QCOMPARE(danach.size(), size_t(1));
    QCOMPARE(danach.begin()->first, kopie);
    QCOMPARE(danach.begin()->second.kreisprojektion, Linsenart::Aequisolid);
    QCOMPARE(danach.begin()->second.sensorangabe.cropfaktor, 5.6);
    QVERIFY(h.dialoge.meldungen.isEmpty());
}

void KreisfensterTest::defekteZusatzdatei()
{
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(false));
    const QString pfad = ProfilzusatzPfad(h.iniPfad());
    const QByteArray kaputt = "{\"profile\": {\"Profil 1\": ";
    Hauptfenster::schreibe(pfad, kaputt);
    TGrundeinstellungen& f = h.starte();
    f.show();
    QTRY_COMPARE(h.dialoge.meldungen.size(), 1);
    QVERIFY2(h.dialoge.meldungen.first().contains(QStringLiteral("vorlan-profile.json")), qPrintable(h.dialoge.meldungen.first()));
    // The window works with the defaults, and the file stays as it is.
    waehle(h.finde<QComboBox>("ObjektivCombobox"), int(Objektivtyp::Zirkulaer));
    QCOMPARE(h.finde<QLineEdit>("KreisBildwinkelEdit")->text(), QStringLiteral("180"));
    waehle(h.finde<QComboBox>("KreisprojektionCombobox"), 2);
    f.close();
    QCOMPARE(lies(pfad), kaputt);
    QCOMPARE(h.dialoge.meldungen.size(), 1);
    QCOMPARE(h.gespeicherteZeilen().at(Ini::KopfZeilen + Ini::Profil::Objektiv), QStringLiteral("zirkuläres Fischauge"));
}

// A file of a later version: opening and closing the window, and changing a value in it, keep what this
// version does not understand.
void KreisfensterTest::unbekanntesInDerZusatzdatei()
{
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(false));
    const QString pfad = ProfilzusatzPfad(h.iniPfad());
    Hauptfenster::schreibe(pfad, R"({"version": 2, "neu": {"a": 1},
        "profile": {"Profil 1": {"kreisprojektion": "fischig", "zukunft": true, "kreisBildwinkel": 190}}})");
    TGrundeinstellungen& f = h.starte();
    f.show();
    waehle(h.finde<QComboBox>("ObjektivCombobox"), int(Objektivtyp::Zirkulaer));
    tippe(h.finde<QLineEdit>("KreisBildwinkelEdit"), QStringLiteral("200"));
    f.close();
    QVERIFY2(h.dialoge.meldungen.isEmpty(), qPrintable(h.dialoge.meldungen.join(QLatin1Char('\n'))));
    const QJsonObject ganz = QJsonDocument::fromJson(lies(pfad)).object();
    QCOMPARE(ganz.value(QStringLiteral("version")).toInt(), 2);
    QCOMPARE(ganz.value(QStringLiteral("neu")).toObject(), (QJsonObject{{QStringLiteral("a"), 1}}));
    const QJsonObject eintrag = ganz.value(QStringLiteral("profile")).toObject().value(QStringLiteral("Profil 1")).toObject();
    QCOMPARE(eintrag, (QJsonObject{{QStringLiteral("kreisprojektion"), QStringLiteral("fischig")},
                                   {QStringLiteral("zukunft"), true},
                                   {QStringLiteral("kreisBildwinkel"), 200}}));
}

// The field of view across the circle takes what the projection can draw: beyond it the field stays red and the
// value is not taken; a projection that draws less takes its widest, and says so.
void KreisfensterTest::bildwinkelJeProjektion()
{
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(false));
    TGrundeinstellungen& f = h.starte();
    f.show();
    waehle(h.finde<QComboBox>("ObjektivCombobox"), int(Objektivtyp::Zirkulaer));
    auto* winkel = h.finde<QLineEdit>("KreisBildwinkelEdit");
    const QList<Linsenart> arten = kreisprojektionen();
    waehle(h.finde<QComboBox>("KreisprojektionCombobox"), int(arten.indexOf(Linsenart::Stereografisch)));
    tippe(winkel, QStringLiteral("360"));
    QCOMPARE(winkel->palette().color(QPalette::Base), QColor(Qt::red));
    tippe(winkel, QStringLiteral("220"));
    QVERIFY(winkel->palette().color(QPalette::Base) != QColor(Qt::red));
    QVERIFY(h.dialoge.meldungen.isEmpty());

    waehle(h.finde<QComboBox>("KreisprojektionCombobox"), int(arten.indexOf(Linsenart::Orthografisch)));
    QCOMPARE(h.dialoge.meldungen, QStringList{QStringLiteral("Die Projektion „orthografisch“ bildet über den Bildkreis "
                                                            "höchstens 180° ab; der Bildwinkel des Bildkreises ist jetzt "
                                                            "180°.")});
    QCOMPARE(winkel->text(), QStringLiteral("180"));
    f.close();
    const Profilzusatz z = LeseProfilzusaetze(ProfilzusatzPfad(h.iniPfad())).at(QStringLiteral("Profil 1"));
    QCOMPARE(z.kreisprojektion, Linsenart::Orthografisch);
    QCOMPARE(z.kreisBildwinkel, 180.0);
}

void KreisfensterTest::kreisZiehen()
{
    Hauptfenster h;
    TGrundeinstellungen& f = starteMitKreisfoto(h);
    QVERIFY(warteAufVorschau(f));
    auto* anzeige = h.finde<QLabel>("BildkreisAnzeige");
    // The photo's circle: centre (161.5, 93.5) in pixel-centre coordinates, radius 85.
    QVERIFY2(anzeige->text().startsWith(QStringLiteral("Bildkreis: automatisch gefunden (")), qPrintable(anzeige->text()));
    QVERIFY2(nahe(kreisAus(anzeige->text()), 161.5, 93.5, 85), qPrintable(anzeige->text()));
    auto* bild = h.finde<Vorschaubild>("Vorschau");
    const QImage vorher = bild->pixmap().toImage();

    // In the view the 300 x 200 photo is 640 x 426 pixels, from row 107 down.
    const double s = 640.0 / 300;
    const QPoint mitte(qRound((161.5 + 0.5) * s), 107 + qRound((93.5 + 0.5) * s));
    emit bild->mausGedrueckt(Qt::RightButton, Qt::NoModifier, Qt::RightButton, mitte);
    const QImage original = bild->pixmap().toImage();
    QVERIFY(original != vorher); // the photo as taken, with its circle drawn
    emit bild->mausBewegt(Qt::NoModifier, Qt::RightButton, mitte + QPoint(43, 0));
    emit bild->mausLosgelassen(Qt::RightButton, Qt::NoModifier, Qt::NoButton, mitte + QPoint(43, 0));
    QVERIFY2(anzeige->text().startsWith(QStringLiteral("Bildkreis: von Hand gesetzt (")), qPrintable(anzeige->text()));
    QVERIFY2(nahe(kreisAus(anzeige->text()), 161.5 + 43 / s, 93.5, 85), qPrintable(anzeige->text()));
    QVERIFY(warteAufVorschau(f));
    QVERIFY(bild->pixmap().toImage() != vorher);

    // The rim: dragged outwards by 32 view pixels, the radius grows by 15 photo pixels.
    const QPoint neueMitte = mitte + QPoint(43, 0);
    const QPoint rand = neueMitte + QPoint(0, -qRound(85.2 * s));
    emit bild->mausGedrueckt(Qt::RightButton, Qt::NoModifier, Qt::RightButton, rand);
    emit bild->mausBewegt(Qt::NoModifier, Qt::RightButton, rand + QPoint(0, -32));
    emit bild->mausLosgelassen(Qt::RightButton, Qt::NoModifier, Qt::NoButton, rand + QPoint(0, -32));
    QVERIFY(warteAufVorschau(f));
    f.close();
    const Profilzusaetze zusaetze = LeseProfilzusaetze(ProfilzusatzPfad(h.iniPfad()));
    QCOMPARE(zusaetze.size(), size_t(1));
    const std::vector<Kreisvorgabe>& kreise = zusaetze.begin()->second.kreise;
    QCOMPARE(kreise.size(), size_t(1)); // the second placing replaced the first
    QCOMPARE(kreise.front().fotoBreite, 300);
    QCOMPARE(kreise.front().fotoHoehe, 200);
    QVERIFY2(std::abs(kreise.front().kreis.mitteX - (161.5 + 43 / s)) < 1.5, qPrintable(QString::number(kreise.front().kreis.mitteX)));
    QVERIFY2(std::abs(kreise.front().kreis.radius - (85 + 32 / s)) < 2, qPrintable(QString::number(kreise.front().kreis.radius)));
    QVERIFY2(h.dialoge.meldungen.isEmpty(), qPrintable(h.dialoge.meldungen.join(QLatin1Char('\n'))));
}

// A circle dragged beyond the photo keeps the nearest one a remap takes: its centre on the photo, its radius at
// most the photo's diagonal.
void KreisfensterTest::kreisZiehenBleibtAufDemFoto()
{
    Hauptfenster h;
    TGrundeinstellungen& f = starteMitKreisfoto(h);
    QVERIFY(warteAufVorschau(f));
    auto* anzeige = h.finde<QLabel>("BildkreisAnzeige");
    auto* bild = h.finde<Vorschaubild>("Vorschau");
    // In the view the 300 x 200 photo is 640 x 426 pixels, from row 107 down (see kreisZiehen).
    const double s = 640.0 / 300;
    auto ziehe = [&](QPoint von, QPoint nach) {
        emit bild->mausGedrueckt(Qt::RightButton, Qt::NoModifier, Qt::RightButton, von);
        emit bild->mausBewegt(Qt::NoModifier, Qt::RightButton, nach);
        emit bild->mausLosgelassen(Qt::RightButton, Qt::NoModifier, Qt::NoButton, nach);
        QVERIFY(warteAufVorschau(f));
    };
    QVector<double> k = kreisAus(anzeige->text());
    QCOMPARE(k.size(), 3);
    const QPoint mitte(qRound((k[0] + 0.5) * s), 107 + qRound((k[1] + 0.5) * s));
    ziehe(mitte, mitte + QPoint(3000, 0));
    k = kreisAus(anzeige->text());
    QVERIFY2(nahe(k, 299, 93.5, 85), qPrintable(anzeige->text()));
    const QPoint neueMitte(qRound((k[0] + 0.5) * s), 107 + qRound((k[1] + 0.5) * s));
    const QPoint rand = neueMitte + QPoint(0, -qRound(85.2 * s));
    ziehe(rand, rand + QPoint(0, -3000));
    f.close();
    const std::vector<Kreisvorgabe> kreise =
        LeseProfilzusaetze(ProfilzusatzPfad(h.iniPfad())).at(QStringLiteral("Profil 1")).kreise;
    QCOMPARE(kreise.size(), size_t(1));
    QCOMPARE(kreise.front().kreis.mitteX, 299.0);
    QCOMPARE(kreise.front().kreis.radius, std::hypot(300.0, 200.0));
    QVERIFY2(h.dialoge.meldungen.isEmpty(), qPrintable(h.dialoge.meldungen.join(QLatin1Char('\n'))));
}

void KreisfensterTest::vorschlag_data()
{
    QTest::addColumn<bool>("neuesProfil");
    QTest::newRow("in dieses Profil") << false;
    QTest::newRow("als neues Profil") << true;
}

void KreisfensterTest::vorschlag()
{
    QFETCH(bool, neuesProfil);
    Hauptfenster h;
    QStringList zeilen = Hauptfenster::standard(true);
    zeilen[Ini::KopfZeilen + Ini::Profil::Objektiv] = alsText(Objektivtyp::Zirkulaer);
    zeilen[Ini::BerechneVorschau] = QString(); // no preview: only the suggestion is looked at
    h.schreibeIni(zeilen);
    const QString foto = h.foto(QStringLiteral("d90.jpg"), 96, 64);
    QProcess exiftool;
    exiftool.start(TestUmgebung::exiftool(),
                   {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=NIKON CORPORATION"),
                    QStringLiteral("-Model=NIKON D90"), QStringLiteral("-FocalLength=10.5"),
                    QStringLiteral("-FocalLengthIn35mmFormat=15"),
                    QStringLiteral("-LensModel=AF DX Fisheye-Nikkor 10.5mm f/2.8G ED"), foto});
    QVERIFY(exiftool.waitForFinished(30000));
    QCOMPARE(exiftool.exitCode(), 0);

    TGrundeinstellungen& f = h.starte();
    QSignalSpy geprueft(&f, &TGrundeinstellungen::vorschlagGeprueft);
    f.waehleBilder({foto});
    QVERIFY(geprueft.wait(30000));
    auto* text = h.finde<QLabel>("VorschlagText");
    QVERIFY(text->isVisibleTo(&f));
    QVERIFY2(text->text().startsWith(QStringLiteral("Foto: Nikon D90 mit 10,5 mm Fisheye")), qPrintable(text->text()));
    QVERIFY2(text->text().endsWith(QStringLiteral("– Profil übernehmen?")), qPrintable(text->text()));
    pruefeSpalte(f); // with the circle's rows as well
    // Nothing is applied before a click.
    QCOMPARE(h.finde<QLineEdit>("BrennweiteEdit")->text(), QStringLiteral("7,5"));

    const int profile = h.finde<QComboBox>("ProfileCombobox")->count();
    QTest::mouseClick(h.finde<QPushButton>(neuesProfil ? "VorschlagNeu" : "VorschlagUebernehmen"), Qt::LeftButton);
    QCOMPARE(h.finde<QComboBox>("ProfileCombobox")->count(), profile + (neuesProfil ? 1 : 0));
    if (neuesProfil)
        QCOMPARE(h.finde<QLineEdit>("ProfilnameEdit")->text(), QStringLiteral("Nikon D90 10,5 mm"));
    // A full-frame fisheye (the 10.5 mm lens fills an APS-C frame) at 10.5 mm on Nikon's APS-C.
    const QString objektiv = h.finde<QComboBox>("ObjektivCombobox")->currentText();
    QVERIFY2(objektiv != alsText(Objektivtyp::Zirkulaer), qPrintable(objektiv));
    QCOMPARE(h.finde<QLineEdit>("BrennweiteEdit")->text(), QStringLiteral("10,5"));
    QCOMPARE(h.finde<QComboBox>("SensorComboBox")->currentIndex(), int(Sensorgroesse::ApscNikon));
    QCOMPARE(h.finde<QComboBox>("SensorangabeCombobox")->currentIndex(), int(Sensorquelle::Tabelle));
    QVERIFY(!text->isVisibleTo(&f)); // the profile is what the photo suggests now
    f.close();
    const QStringList gespeichert = h.gespeicherteZeilen();
    QCOMPARE(gespeichert.at(Ini::KopfZeilen + (neuesProfil ? Ini::BlockZeilen : 0) + Ini::Profil::Brennweite),
             QStringLiteral("10,5"));
    QVERIFY(h.dialoge.meldungen.isEmpty());
}

void KreisfensterTest::fotoOhneExif()
{
    Hauptfenster h;
    h.schreibeIni(Hauptfenster::standard(true));
    TGrundeinstellungen& f = h.starte();
    QSignalSpy geprueft(&f, &TGrundeinstellungen::vorschlagGeprueft);
    f.waehleBilder({h.foto(QStringLiteral("ohne.jpg"), 96, 64)});
    QVERIFY(geprueft.wait(30000));
    QVERIFY(!h.finde<QLabel>("VorschlagText")->isVisibleTo(&f));
    QVERIFY(h.finde<QLabel>("VorschlagText")->text().isEmpty());
    QVERIFY(warteAufVorschau(f));
}

QTEST_MAIN(KreisfensterTest)
#include "kreisfenster_test.moc"
