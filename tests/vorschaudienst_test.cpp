// The preview service with the built-in remapper on small JPEGs the test writes: of requests made while a job
// runs only the latest is computed and only its picture is reported, on the caller's thread; a job ended by
// beende() is never reported, not even as the picture of the next request; and a job running while the decoded
// photo is forgotten does not bring it back.
#include "TestUmgebung.h"

#include "app/IniDaten.h"
#include "app/Profil.h"
#include "imaging/BildDatei.h"
#include "preview/Vorschaudienst.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QThread>

namespace {

struct Umgebung {
    TestUmgebung::Arbeitsordner ordner;
    QProzessLaeufer laeufer;
    Vorschaudienst dienst;
    QStringList gestartet;
    QList<Vorschauergebnis> fertig;
    bool fremderFaden = false;

    Umgebung()
    {
        QObject::connect(&dienst, &Vorschaudienst::gestartet, [this](const QString& foto) { gestartet.append(foto); });
        QObject::connect(&dienst, &Vorschaudienst::fertig, [this](const Vorschauergebnis& e) {
            fremderFaden |= QThread::currentThread() != QCoreApplication::instance()->thread();
            fertig.append(e);
        });
    }

    // A plain gradient photo of the given size.
    QString foto(const QString& name, int breite, int hoehe)
    {
        QImage bild(breite, hoehe, QImage::Format_RGB32);
        for (int y = 0; y < hoehe; ++y)
            for (int x = 0; x < breite; ++x)
                bild.setPixel(x, y, qRgb(x * 255 / breite, y * 255 / hoehe, 128));
        const QString pfad = ordner.pfad(name);
        SchreibeJpeg(bild, pfad, 90);
        return pfad;
    }

    Vorschauauftrag auftrag(const QString& foto)
    {
        Vorschauauftrag a;
        a.foto = foto;
        a.werte = leseArbeitswerte(IniDaten(Ini::standardInhalt(Ini::Eingebaut, Ini::Keiner)));
        a.umgebung = ordner.umgebung;
        a.laeufer = &laeufer;
        a.ansicht = QSize(200, 200);
        return a;
    }

    bool fertigGerechnet() { return QTest::qWaitFor([this] { return !dienst.laeuft(); }, 60000); }
};

} // namespace

class VorschaudienstTest : public QObject {
    Q_OBJECT
private slots:
    void nurDieNeuesteAnfrageWirdGerechnet();
    void beendeterAuftragWirdNieGemeldet();
    void vergessenesBleibtVergessen();
};

void VorschaudienstTest::nurDieNeuesteAnfrageWirdGerechnet()
{
    Umgebung u;
    const QString a = u.foto(QStringLiteral("a.jpg"), 400, 300);
    const QString b = u.foto(QStringLiteral("b.jpg"), 320, 240);
    const QString c = u.foto(QStringLiteral("c.jpg"), 300, 400);
    // No result can arrive before the event loop runs: b and c come while a is being computed.
    u.dienst.fordere(u.auftrag(a));
    QVERIFY(u.dienst.rechnet());
    u.dienst.fordere(u.auftrag(b));
    u.dienst.fordere(u.auftrag(c));
    QVERIFY(u.dienst.laeuft());
    QVERIFY(u.fertigGerechnet());

    QCOMPARE(u.gestartet, (QStringList{a, c}));
    QCOMPARE(u.fertig.size(), 1);
    const Vorschauergebnis& e = u.fertig.first();
    QCOMPARE(e.fehler, QString());
    QCOMPARE(e.fotoGroesse, QSize(300, 400));
    QVERIFY(!e.bild.isNull());
    QVERIFY(!u.fremderFaden);
    QCOMPARE(u.dienst.quelle().foto, c);
}

void VorschaudienstTest::beendeterAuftragWirdNieGemeldet()
{
    Umgebung u;
    const QString a = u.foto(QStringLiteral("a.jpg"), 400, 300);
    const QString b = u.foto(QStringLiteral("b.jpg"), 320, 240);
    QVERIFY(!u.dienst.beende()); // nothing in hand
    u.dienst.fordere(u.auftrag(a));
    u.dienst.fordere(u.auftrag(b)); // waits, and goes with the running one
    QVERIFY(u.dienst.beende());
    QVERIFY(!u.dienst.laeuft());
    // The ended job's result was sent before its thread ended: it is in the queue now, ahead of the new job's,
    // and must not pass for it.
    u.dienst.fordere(u.auftrag(b));
    QVERIFY(u.fertigGerechnet());
    QCOMPARE(u.gestartet, (QStringList{a, b}));
    QCOMPARE(u.fertig.size(), 1);
    QCOMPARE(u.fertig.first().fotoGroesse, QSize(320, 240));
}

void VorschaudienstTest::vergessenesBleibtVergessen()
{
    Umgebung u;
    const QString a = u.foto(QStringLiteral("a.jpg"), 400, 300);
    u.dienst.fordere(u.auftrag(a));
    u.dienst.vergissDekodiertes(); // the work files went while it ran
    QVERIFY(u.fertigGerechnet());
    QCOMPARE(u.fertig.size(), 1);
    QVERIFY(!u.dienst.quelle().bild);

    // The next job decodes afresh and keeps it.
    u.dienst.fordere(u.auftrag(a));
    QVERIFY(u.fertigGerechnet());
    QCOMPARE(u.fertig.size(), 2);
    QCOMPARE(u.dienst.quelle().foto, a);
    QVERIFY(u.dienst.quelle().bild);
}

QTEST_GUILESS_MAIN(VorschaudienstTest)
#include "vorschaudienst_test.moc"
