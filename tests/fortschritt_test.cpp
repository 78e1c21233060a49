// The progress window on the offscreen platform, with the real Nona and ExifTool.
#include "Fortschrittsfenster.h"
#include "StapelHilfen.h"
#include "TestUmgebung.h"
#include "batch/Stapel.h"
#include "imaging/BildDatei.h"
#include "ui/TBild.h"
#include "ui/TFortschrittEntfische.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace StapelHilfen;

namespace {

struct Fenster : Fortschrittsfenster {
    QProgressBar* balken() const { return fortschritt.findChild<QProgressBar*>(QStringLiteral("ProgressBar1")); }
    QLabel* prozent() const { return fortschritt.findChild<QLabel*>(QStringLiteral("Prozent")); }
    QPushButton* abbrechen() const { return fortschritt.findChild<QPushButton*>(QStringLiteral("Abbrechen")); }
    QLabel* schritt() const { return fortschritt.findChild<QLabel*>(QStringLiteral("Schritt")); }
    QString zustand() const
    {
        return QStringLiteral("%1 %2 %3 | %4")
            .arg(balken()->value())
            .arg(prozent() ? prozent()->text() : QStringLiteral("-"), fortschritt.windowTitle(), schritt()->text());
    }
};

} // namespace

class FortschrittTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (TestUmgebung::nona().isEmpty() || TestUmgebung::exiftool().isEmpty())
            QFAIL("nona and exiftool must be installed");
    }

    void aufbau()
    {
        Fenster f;
        QCOMPARE(f.fortschritt.objectName(), QStringLiteral("FortschrittEntfische"));
        QCOMPARE(f.fortschritt.windowTitle(), QStringLiteral("Entfische Bilder"));
        QCOMPARE(f.fortschritt.size(), QSize(400, 100));
        QVERIFY(!(f.fortschritt.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(f.balken()->geometry(), QRect(0, 80, 400, 20));
        QCOMPARE(f.balken()->minimum(), 0);
        QCOMPARE(f.balken()->maximum(), 100);
        QCOMPARE(f.abbrechen()->geometry(), QRect(150, 24, 100, 30));
        QVERIFY(!f.prozent());
    }

    void dreiFotos()
    {
        Fenster f;
        QStringList liste;
        for (int i = 1; i <= 3; ++i)
            liste << schreibeFoto(f.foto(QStringLiteral("p%1.jpg").arg(i)), 160, 120);
        // What the window shows each time the bar moves; the worker does not wait for the window, so the
        // states are taken in the window's own thread.
        QStringList gezeigt;
        bool sichtbarUndModal = true;
        QRect prozentFlaeche;
        QObject::connect(f.balken(), &QProgressBar::valueChanged, &f.fortschritt, [&] {
            sichtbarUndModal &= f.fortschritt.isVisible() && f.fortschritt.isModal();
            gezeigt << f.zustand();
            if (f.prozent())
                prozentFlaeche = f.prozent()->geometry();
        });
        f.lauf(liste);

        QVERIFY(sichtbarUndModal);
        // The bar moves by photos and by the steps inside each; the label in the window names both.
        const QStringList erwartet{"3 3% #1/3: Entfische Bild | Foto 1 von 3: Entfische Bild",
                                   "27 27% #1/3: Kopiere Exif-Daten | Foto 1 von 3: Kopiere Exif-Daten",
                                   "37 37% #2/3: Entfische Bild | Foto 2 von 3: Entfische Bild",
                                   "60 60% #2/3: Kopiere Exif-Daten | Foto 2 von 3: Kopiere Exif-Daten",
                                   "70 70% #3/3: Entfische Bild | Foto 3 von 3: Entfische Bild",
                                   "93 93% #3/3: Kopiere Exif-Daten | Foto 3 von 3: Kopiere Exif-Daten"};
        qsizetype stelle = 0;
        for (const QString& zustand : std::as_const(gezeigt))
            if (stelle < erwartet.size() && zustand == erwartet.at(stelle))
                ++stelle;
        QVERIFY2(stelle == erwartet.size(), qPrintable(gezeigt.join(QLatin1Char('\n'))));
        QCOMPARE(prozentFlaeche.size(), f.balken()->size());
        // At the end the bar stands at 100, the label is gone and the window is closed.
        QCOMPARE(f.balken()->value(), 100);
        QVERIFY(!f.prozent());
        QVERIFY(!f.fortschritt.isVisible());
        QVERIFY(f.dialoge.meldungen.isEmpty());
        QCOMPARE(f.dateien(), (QStringList{"p1.jpg", "p1_Profil 1.jpg", "p2.jpg", "p2_Profil 1.jpg", "p3.jpg",
                                          "p3_Profil 1.jpg"}));
    }

    void leereListeSchliesstSofort()
    {
        Fenster f;
        f.lauf({});
        QCOMPARE(f.balken()->value(), 0);
        QVERIFY(!f.fortschritt.isVisible());
        QVERIFY(f.laeufer.aufrufe.isEmpty());
        QVERIFY(f.dialoge.meldungen.isEmpty());
    }

    // A damaged photo among good ones: the run goes to its end without a question or a message (an
    // unattended run must not wait for a click); the summary names the photo and its reason.
    void defektesFotoUndWeiter()
    {
        Fenster f;
        const QString kaputt = schreibeKeinBild(f.foto(QStringLiteral("kaputt.jpg")));
        f.lauf({schreibeFoto(f.foto(QStringLiteral("a.jpg")), 160, 120), kaputt,
                schreibeFoto(f.foto(QStringLiteral("gut.jpg")), 160, 120)});
        QCOMPARE(f.dialoge.meldungen, QStringList());
        QCOMPARE(f.dialoge.fragen, QStringList());
        QCOMPARE(f.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg", "gut.jpg", "gut_Profil 1.jpg", "kaputt.jpg"}));
        QCOMPARE(f.balken()->value(), 100);
        QCOMPARE(f.fortschritt.bericht().zusammenfassung(),
                 QStringLiteral("2 von 3 Fotos entfischt.\n\n1 nicht entfischt:\nkaputt.jpg: Bilddatei Fehlerhaft!"));
    }

    // Two photos at a time (built-in remapper): a cancel stops both jobs. What is done stays whole, nothing is
    // half-written, nothing starts after it, and the message names every photo without an output.
    void abbrechenBeiZweiFotosZugleich()
    {
        Fenster f;
        f.daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
        QStringList liste;
        for (int i = 1; i <= 8; ++i)
            liste << schreibeFoto(f.foto(QStringLiteral("p%1.jpg").arg(i)), 1200, 900);
        std::atomic<bool> gedrueckt{false};
        QStringList vorDemAbbruch;
        f.laeufer.vorStart = [&](const QString& programm, const QStringList&) {
            if (programm != QLatin1String("exiftool") || gedrueckt)
                return;
            // The first photo's metadata go out: the other job is remapping its photo meanwhile.
            gedrueckt = true;
            QMetaObject::invokeMethod(
                &f.fortschritt,
                [&] {
                    vorDemAbbruch = f.dateien();
                    f.abbrechen()->click();
                },
                Qt::BlockingQueuedConnection);
        };
        f.lauf(liste);
        // Both photos in hand were stopped: no output came after the cancel.
        QCOMPARE(f.dateien(), vorDemAbbruch);
        QCOMPARE(f.dialoge.meldungen.size(), 1);
        const QString meldung = f.dialoge.meldungen.first();
        QStringList fertig, ohne;
        for (int i = 1; i <= 8; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i);
            const QString ausgabe = f.foto(QStringLiteral("p%1_Profil 1.jpg").arg(i));
            if (QFile::exists(ausgabe)) {
                fertig << name;
                QVERIFY(!PruefeBilddaten(ausgabe).isEmpty()); // whole, or it throws
            } else {
                ohne << name;
                QVERIFY2(meldung.contains(QStringLiteral("\n") + name), qPrintable(meldung));
            }
        }
        QVERIFY2(meldung.contains(QStringLiteral("Nicht bearbeitet (%1 von 8 Fotos)").arg(ohne.size())), qPrintable(meldung));
        QCOMPARE(f.fortschritt.bericht().entfischt(), fertig.size());
        QCOMPARE(reste(f.fotos), QStringList());
        QVERIFY(!f.fortschritt.isVisible());
    }

    void abbrechenWaehrendNonaLaeuft_data()
    {
        QTest::addColumn<bool>("mitTaste");
        QTest::newRow("Knopf Abbrechen") << false;
        QTest::newRow("Esc-Taste") << true;
    }
    void abbrechenWaehrendNonaLaeuft()
    {
        QFETCH(bool, mitTaste);
        Fenster f;
        QStringList liste;
        for (int i = 1; i <= 3; ++i)
            liste << schreibeFoto(f.foto(QStringLiteral("p%1.jpg").arg(i)), 160, 120);
        QStringList nachDemAbbruch;
        f.laeufer.vorStart = [&](const QString& programm, const QStringList&) {
            if (f.laeufer.anzahl(QStringLiteral("nona")) == 2 && programm != QLatin1String("nona"))
                nachDemAbbruch << programm;
            if (programm == QLatin1String("nona") && f.laeufer.anzahl(QStringLiteral("nona")) == 2) {
                // The press arrives while the remapper of the second photo starts.
                // Both come from the window's thread; this one is the batch's worker.
                if (mitTaste)
                    QMetaObject::invokeMethod(&f.fortschritt, [&] { QTest::keyClick(&f.fortschritt, Qt::Key_Escape); },
                                              Qt::QueuedConnection);
                else
                    QMetaObject::invokeMethod(f.abbrechen(), &QPushButton::click, Qt::QueuedConnection);
            }
        };
        f.lauf(liste);
        // The running remap is stopped: the second photo gets nothing, not even its metadata step, and the
        // message names what stays.
        QCOMPARE(nachDemAbbruch, QStringList());
        QCOMPARE(f.schritt()->text(), QStringLiteral("Wird abgebrochen …"));
        QVERIFY(!f.abbrechen()->isEnabled());
        QCOMPARE(f.dialoge.meldungen,
                 QStringList{QStringLiteral("Verarbeitung vom Nutzer abgebrochen!\n\nErhalten bleiben die fertigen "
                                            "Ergebnisse im Ordner %1:\np1_Profil 1.jpg\n\nNicht bearbeitet (2 von 3 Fotos):\np2.jpg\np3.jpg")
                                 .arg(QDir::toNativeSeparators(QFileInfo(f.fotos).absolutePath()))});
        QCOMPARE(f.laeufer.anzahl(QStringLiteral("nona")), 2);
        QCOMPARE(f.dateien(), (QStringList{"p1.jpg", "p1_Profil 1.jpg", "p2.jpg", "p3.jpg"}));
        QCOMPARE(reste(f.fotos), QStringList());
        QCOMPARE(f.fortschritt.bericht().entfischt(), 1);
        QVERIFY(!f.fortschritt.isVisible());
    }

    // While nona works on a 24-megapixel photo the window keeps painting, and "Abbrechen" stops nona and
    // closes the window at once. Measured with the window's own timer while the real nona runs.
    void antwortetWaehrendNonaRechnet()
    {
        Fenster f;
        const QString gross = f.foto(QStringLiteral("gross.jpg"));
        {
            QImage bild(6000, 4000, QImage::Format_RGB32);
            for (int y = 0; y < bild.height(); ++y) {
                auto* zeile = reinterpret_cast<QRgb*>(bild.scanLine(y));
                for (int x = 0; x < bild.width(); ++x)
                    zeile[x] = qRgb((x / 40) % 2 ? 220 : 30, (y / 40) % 2 ? 200 : 40, (x + y) % 256);
            }
            QVERIFY(bild.save(gross, "JPEG", 85));
        }
        struct Maler : QObject {
            int anzahl = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                anzahl += e->type() == QEvent::Paint;
                return false;
            }
        } maler;
        f.fortschritt.installEventFilter(&maler);

        QElapsedTimer uhr;
        qint64 letzterTakt = -1;
        qint64 groessteLuecke = 0;
        int malerBeimKlick = 0;
        int malerVorher = 0;
        qint64 klickZeit = -1;
        qint64 endeZeit = -1;
        QTimer takt;
        takt.setInterval(10);
        QObject::connect(&takt, &QTimer::timeout, &f.fortschritt, [&] {
            const qint64 jetzt = uhr.elapsed();
            if (letzterTakt >= 0)
                groessteLuecke = std::max(groessteLuecke, jetzt - letzterTakt);
            letzterTakt = jetzt;
            f.fortschritt.update();
            if (klickZeit < 0 && jetzt >= 500) {
                malerBeimKlick = maler.anzahl - malerVorher;
                klickZeit = uhr.elapsed();
                f.abbrechen()->click();
            }
        });
        QObject::connect(&f.fortschritt, &QDialog::finished, &f.fortschritt, [&] {
            endeZeit = uhr.elapsed();
            takt.stop();
        });
        f.laeufer.vorStart = [&](const QString& programm, const QStringList&) {
            if (programm == QLatin1String("nona"))
                QMetaObject::invokeMethod(&f.fortschritt, [&] {
                    malerVorher = maler.anzahl;
                    uhr.start();
                    takt.start();
                }, Qt::QueuedConnection);
        };
        f.lauf({gross});

        QVERIFY2(klickZeit >= 0, "nona ended before the cancel press");
        qInfo("largest gap between timer ticks while nona ran: %lld ms; paints in 500 ms: %d; cancel to closed "
              "window: %lld ms", groessteLuecke, malerBeimKlick, endeZeit - klickZeit);
        QVERIFY2(groessteLuecke <= 100, qPrintable(QString::number(groessteLuecke)));
        QVERIFY(malerBeimKlick >= 10);
        QVERIFY2(endeZeit - klickZeit <= 100, qPrintable(QString::number(endeZeit - klickZeit)));
        QCOMPARE(f.laeufer.anzahl(QStringLiteral("nona")), 1);
        QCOMPARE(f.dateien(), QStringList{"gross.jpg"});
        QCOMPARE(reste(f.fotos), QStringList());
        QVERIFY(f.dialoge.meldungen.value(0).startsWith(StapelTexte::Abgebrochen));
    }

    void ueberschreiben_data()
    {
        QTest::addColumn<bool>("ja");
        QTest::newRow("Nein") << false;
        QTest::newRow("Ja") << true;
    }
    void ueberschreiben()
    {
        QFETCH(bool, ja);
        Fenster f;
        f.daten.setzeZeile(Ini::Ausgabename, QStringLiteral("Originaldatei überschreiben"));
        f.dialoge.antworten.enqueue(ja);
        const QString kamera = f.foto(QStringLiteral("Canon_40D.jpg"));
        QVERIFY(QFile::copy(TestUmgebung::testDaten(QStringLiteral("Canon_40D.jpg")), kamera));
        const QString zweites = schreibeFoto(f.foto(QStringLiteral("b.jpg")), 160, 120);
        const QByteArray vorher = inhalt(kamera);
        const QByteArray vorherZweites = inhalt(zweites);
        f.lauf({kamera, zweites});

        QCOMPARE(f.dialoge.fragen,
                 QStringList{QStringLiteral("Originaldatei überschreiben?|Wollen Sie die Originaldateien wirklich mit "
                                            "der entzerrten Version überschreiben?")});
        QCOMPARE(f.dateien(), (QStringList{"Canon_40D.jpg", "b.jpg"}));
        QCOMPARE(reste(f.fotos), QStringList());
        if (!ja) {
            QVERIFY(f.laeufer.aufrufe.isEmpty());
            QCOMPARE(inhalt(kamera), vorher);
            QCOMPARE(inhalt(zweites), vorherZweites);
            return;
        }
        QVERIFY(inhalt(kamera) != vorher);
        QVERIFY(inhalt(zweites) != vorherZweites);
        // The camera's metadata and colour profile are kept, the old thumbnail is not.
        QCOMPARE(tag(kamera, QStringLiteral("Make")), QStringLiteral("Canon"));
        QCOMPARE(tag(kamera, QStringLiteral("Model")), QStringLiteral("Canon EOS 40D"));
        QCOMPARE(tag(kamera, QStringLiteral("ProfileDescription")), QStringLiteral("sRGB IEC61966-2.1"));
        QCOMPARE(tag(kamera, QStringLiteral("ThumbnailLength")), QString());
        QCOMPARE(tag(kamera, QStringLiteral("ImageSize")), QStringLiteral("100x68"));
    }

    void nonaFehlt()
    {
        Fenster f;
        f.daten.setzeProfilWert(Ini::Profil::PfadZuNona, QStringLiteral("<keiner>"));
        const QString foto = schreibeFoto(f.foto(QStringLiteral("a.jpg")), 160, 120);
        f.lauf({foto});
        QCOMPARE(f.dialoge.meldungen, QStringList{QStringLiteral("Fehler: Nona.exe nicht gefunden!")});
        QVERIFY(f.laeufer.aufrufe.isEmpty());
        QCOMPARE(f.dateien(), QStringList{"a.jpg"});
        QVERIFY(!f.fortschritt.isVisible());
    }

    // A portrait photo comes out upright with every projection (the Panini lays it out as shown): no tag to add.
    void hochkantBleibtAufrecht_data()
    {
        QTest::addColumn<QString>("projektion");
        QTest::addColumn<int>("erwartet");
        QTest::newRow("Panini") << "Panini" << 0;
        QTest::newRow("rectilinear") << "rectilinear" << 0;
    }
    void hochkantBleibtAufrecht()
    {
        QFETCH(QString, projektion);
        QFETCH(int, erwartet);
        Fenster f;
        f.daten.setzeProfilWert(Ini::Profil::Projektion, projektion);
        f.lauf({schreibeFoto(f.foto(QStringLiteral("hoch.jpg")), 120, 160)});
        QCOMPARE(orientierung(f.foto(QStringLiteral("hoch_Profil 1.jpg"))), erwartet);
        QCOMPARE(QImageReader(f.foto(QStringLiteral("hoch_Profil 1.jpg"))).size(), QSize(120, 160));
    }

    void fehlerEinesSchrittsBeendetDenStapel()
    {
        Fenster f;
        const QStringList liste{schreibeFoto(f.foto(QStringLiteral("a.tif")), 160, 120),
                                schreibeFoto(f.foto(QStringLiteral("b.tif")), 160, 120),
                                schreibeFoto(f.foto(QStringLiteral("c.tif")), 160, 120)};
        // ExifTool fails for the second photo only (the real one cannot be made to do that on demand).
        f.daten.setzeProfilWert(Ini::Profil::PfadZuExiftool,
                                schreibeExiftoolSkript(f.ordner.pfad(QStringLiteral("exiftool")),
                                               "case \"$*\" in *\"/b.tif\"*) echo 'Error: kaputt' >&2; exit 1;; esac\n"
                                               "exec '" + TestUmgebung::exiftool().toUtf8() + "' \"$@\"\n"));
        f.lauf(liste);
        QCOMPARE(f.dialoge.meldungen.size(), 1);
        QVERIFY2(f.dialoge.meldungen.first().contains(liste.at(1)), qPrintable(f.dialoge.meldungen.first()));
        QVERIFY(!f.fortschritt.isVisible());
        QVERIFY(!f.prozent());
        QCOMPARE(f.dateien(), (QStringList{"a.tif", "a_Profil 1.tif", "b.tif", "c.tif"}));
        QCOMPARE(reste(f.fotos), QStringList());
    }

    // Damaged image data: one message per photo naming it and the reason, no output, the batch goes on.
    void beschaedigteFotosImFenster()
    {
        Fenster f;
        const QString halb = abschneiden(schreibeFoto(f.foto(QStringLiteral("halb.jpg")), 400, 300), 0.5);
        const QString verdorben = verderbeJpeg(schreibeFoto(f.foto(QStringLiteral("verdorben.jpg")), 400, 300));
        const QString tiff = abschneiden(schreibeTiffMitVerzeichnisVorn(f.foto(QStringLiteral("kaputt.tif")), 400, 300), 0.5);
        const QString gut = schreibeFoto(f.foto(QStringLiteral("gut.jpg")), 160, 120);
        f.lauf({halb, verdorben, tiff, gut});
        // Nothing during the run; the report holds each with its full message.
        QCOMPARE(f.dialoge.meldungen, QStringList());
        const QList<Fotoergebnis> ergebnisse = f.fortschritt.bericht().ergebnisse;
        QCOMPARE(ergebnisse.size(), 4);
        QVERIFY2(ergebnisse.at(0).fehler.contains(halb) && ergebnisse.at(0).fehler.contains(QStringLiteral("brechen vorzeitig ab")),
                 qPrintable(ergebnisse.at(0).fehler));
        QVERIFY2(ergebnisse.at(1).fehler.contains(verdorben) && ergebnisse.at(1).fehler.contains(QStringLiteral("beschädigt")),
                 qPrintable(ergebnisse.at(1).fehler));
        QVERIFY2(ergebnisse.at(2).fehler.contains(tiff) && ergebnisse.at(2).fehler.contains(QStringLiteral("brechen vorzeitig ab")),
                 qPrintable(ergebnisse.at(2).fehler));
        QCOMPARE(f.dateien(), (QStringList{"gut.jpg", "gut_Profil 1.jpg", "halb.jpg", "kaputt.tif", "verdorben.jpg"}));
        // The summary at the end names each photo with its reason.
        // (the decoders' own words in brackets after it are theirs, not checked here)
        const QStringList zeilen = f.fortschritt.bericht().zusammenfassung().split(QLatin1Char('\n'));
        QCOMPARE(zeilen.size(), 6);
        QCOMPARE(zeilen.mid(0, 3), (QStringList{"1 von 4 Fotos entfischt.", "", "3 nicht entfischt:"}));
        const QStringList anfaenge{"halb.jpg: Die JPEG-Datei ist fehlerhaft: die Bilddaten brechen vorzeitig ab",
                                   "verdorben.jpg: Die JPEG-Datei ist fehlerhaft: die Bilddaten sind beschädigt",
                                   "kaputt.tif: Die TIFF-Datei ist fehlerhaft: die Bilddaten brechen vorzeitig ab"};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(zeilen.at(3 + i).startsWith(anfaenge.at(i)), qPrintable(zeilen.at(3 + i)));
        QCOMPARE(f.laeufer.anzahl(QStringLiteral("nona")), 1);
        QCOMPARE(f.balken()->value(), 100);
        QCOMPARE(reste(f.fotos), QStringList());
    }

    // What the remapper cannot take is refused by name and the batch goes on to the next photo, as in
    // vorlan-batch: a pipe (never opened), print colours, floating-point samples (the built-in remapper), a
    // header that claims more rows than the data hold.
    void unbrauchbareFotosImFenster()
    {
        Fenster f;
        f.daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
        const QStringList unbrauchbar{schreibePipe(f.foto(QStringLiteral("pipe.jpg"))),
                                      schreibeCmykJpeg(f.foto(QStringLiteral("cmyk.jpg"))),
                                      schreibeGleitkommaTiff(f.foto(QStringLiteral("gleitkomma.tif"))),
                                      schreibeLuegendenKopf(f.foto(QStringLiteral("kopf.jpg")))};
        const QStringList grund{QStringLiteral("benannte Pipe"), QStringLiteral("CMYK-JPEG"),
                                QStringLiteral("Gleitkommawerte"), QStringLiteral("brechen vorzeitig ab")};
        QMap<QString, QByteArray> vorher;
        for (const QString& foto : unbrauchbar.mid(1))
            vorher.insert(foto, inhalt(foto));
        const QString gut = schreibeFoto(f.foto(QStringLiteral("gut.jpg")), 160, 120);
        f.lauf(unbrauchbar + QStringList{gut});
        QCOMPARE(f.dialoge.meldungen, QStringList());
        // Two photos run at a time here, so the report's order is the order they finished in.
        QMap<QString, QString> fehler;
        for (const Fotoergebnis& e : f.fortschritt.bericht().ergebnisse)
            fehler.insert(e.eingabe, e.fehler);
        for (int i = 0; i < unbrauchbar.size(); ++i)
            QVERIFY2(fehler.value(unbrauchbar.at(i)).contains(QStringLiteral("„%1“").arg(unbrauchbar.at(i)))
                         && fehler.value(unbrauchbar.at(i)).contains(grund.at(i)),
                     qPrintable(unbrauchbar.at(i) + QStringLiteral(": ") + fehler.value(unbrauchbar.at(i))));
        for (auto it = vorher.begin(); it != vorher.end(); ++it)
            QCOMPARE(inhalt(it.key()), it.value());
        QCOMPARE(f.dateien(), (QStringList{"cmyk.jpg", "gleitkomma.tif", "gut.jpg", "gut_Profil 1.jpg", "kopf.jpg"}));
        QCOMPARE(f.fortschritt.bericht().entfischt(), 1);
        QCOMPARE(f.fortschritt.bericht().ergebnisse.size(), 5);
        QCOMPARE(reste(f.fotos), QStringList());
    }

    // The system starts no thread for the batch (a default stack larger than the address space): the
    // window says why and closes; no photo is touched.
    void keinThreadFuerDenStapel()
    {
        Fenster f;
        const QString foto = schreibeFoto(f.foto(QStringLiteral("a.jpg")), 160, 120);
        {
            const RiesigerStapel riesig;
            f.lauf({foto});
        }
        QCOMPARE(f.dialoge.meldungen.size(), 1);
        QVERIFY2(f.dialoge.meldungen.first().contains(QStringLiteral("startet keinen weiteren Thread")),
                 qPrintable(f.dialoge.meldungen.first()));
        QVERIFY(!f.fortschritt.isVisible());
        QVERIFY(!f.fortschritt.laeuft());
        QCOMPARE(f.dateien(), QStringList{"a.jpg"});
        // Once threads start again, so does the batch.
        f.dialoge.meldungen.clear();
        f.lauf({foto});
        QVERIFY(f.dialoge.meldungen.isEmpty());
        QCOMPARE(f.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg"}));
    }

    // The window and vorlan-batch run photos through the same runner: for the same photos and settings
    // they make the same files under the same names, byte for byte, and refuse the same damaged photo.
    // With nona, and with the built-in remapper, where the window and vorlan-batch both take two photos at a time.
    void fensterUndBefehlszeileGleich_data()
    {
        QTest::addColumn<bool>("eingebaut");
        QTest::newRow("nona") << false;
        QTest::newRow("eingebaut, zwei Fotos zugleich") << true;
    }
    void fensterUndBefehlszeileGleich()
    {
        QFETCH(bool, eingebaut);
        // Nona's own threads round differently from run to run; one thread makes its output reproducible.
        qputenv("OMP_NUM_THREADS", "1");
        Fenster f;
        if (eingebaut)
            f.daten.setzeProfilWert(Ini::Profil::PfadZuNona, Ini::Eingebaut);
        QTemporaryDir anderer;
        QVERIFY(anderer.isValid());
        QDir(anderer.path()).mkpath(QStringLiteral("fotos"));
        QDir(anderer.path()).mkpath(QStringLiteral("temp"));
        const QString fotos2 = anderer.filePath(QStringLiteral("fotos/"));
        QStringList liste;
        QStringList liste2;
        for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("b.tif"), QStringLiteral("c.jpg")}) {
            liste << schreibeFoto(f.foto(name), 96 + 8 * static_cast<int>(liste.size()), 64);
            QVERIFY(QFile::copy(liste.last(), fotos2 + name));
            liste2 << fotos2 + name;
        }
        liste.insert(1, schreibeKeinBild(f.foto(QStringLiteral("kaputt.jpg"))));
        liste2.insert(1, schreibeKeinBild(fotos2 + QStringLiteral("kaputt.jpg")));
        liste << liste.first(); // named twice: corrected once by both
        liste2 << liste2.first();
        f.daten.speichereInDatei(anderer.filePath(QStringLiteral("vorlan.ini")));

        f.lauf(liste);
        QCOMPARE(f.dialoge.meldungen, QStringList());

        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), anderer.filePath(QStringLiteral("temp")));
        batch.setProcessEnvironment(env);
        batch.start(TestUmgebung::binaerVerzeichnis() + QStringLiteral("/vorlan-batch"),
                    QStringList{QStringLiteral("--config"), anderer.filePath(QStringLiteral("vorlan.ini"))} + liste2);
        QVERIFY(batch.waitForFinished(-1));
        QCOMPARE(batch.exitCode(), 1); // the damaged photo
        const QStringList dateien = QDir(fotos2).entryList(QDir::Files, QDir::Name);
        QCOMPARE(dateien, f.dateien());
        QCOMPARE(dateien, (QStringList{"a.jpg", "a_Profil 1.jpg", "b.tif", "b_Profil 1.tif", "c.jpg", "c_Profil 1.jpg",
                                       "kaputt.jpg"}));
        for (const QString& name : dateien)
            QVERIFY2(inhalt(f.foto(name)) == inhalt(fotos2 + name), qPrintable(name));
        QCOMPARE(f.fortschritt.bericht().entfischt(), 3);
        QVERIFY(f.fortschritt.bericht().zusammenfassung().contains(QStringLiteral("kaputt.jpg: Bilddatei Fehlerhaft!")));
    }

    void einLaufJeAnzeige()
    {
        Fenster f;
        const QString foto = schreibeFoto(f.foto(QStringLiteral("a.jpg")), 160, 120);
        // Focus coming back to the window (message boxes, the picker) must not start the batch again.
        f.laeufer.vorStart = [&](const QString&, const QStringList&) {
            QCoreApplication::postEvent(&f.fortschritt, new QEvent(QEvent::WindowActivate));
        };
        f.lauf({foto});
        QCOMPARE(f.laeufer.anzahl(QStringLiteral("nona")), 1);
        // A second display runs a second batch.
        f.lauf({foto});
        QCOMPARE(f.laeufer.anzahl(QStringLiteral("nona")), 2);
        QCOMPARE(f.dateien(), (QStringList{"a.jpg", "a_Profil 1.jpg", "a_Profil 1_1.jpg"}));
    }
};

QTEST_MAIN(FortschrittTest)
#include "fortschritt_test.moc"
