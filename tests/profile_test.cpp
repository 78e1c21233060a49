// Profile operations on the settings lines: new, rename, delete.
#include "app/IniDaten.h"
#include "app/Profile.h"
#include "TestUmgebung.h"

#include <QTest>

namespace {

// Settings with `anzahl` profiles named "Profil 1".., each with its own lens and focal length, `aktiv` active.
IniDaten mitProfilen(int anzahl, int aktiv)
{
    // Builds settings with `anzahl` copies of the first block appended, sets the profile count,
    // then gives each block its own name, lens and focal length.
    IniDaten daten = TestUmgebung::standardEinstellungen();
    // Taken before anything is appended, so every copy is the default block.
    const QStringList block = daten.zeilen().mid(Ini::KopfZeilen, Ini::BlockZeilen);
    for (int p = 2; p <= anzahl; ++p)
        for (const QString& z : block)
            daten.anhaengen(z);
    daten.setzeZeile(Ini::AnzahlProfile, QString::number(anzahl));
    for (int p = 0; p < anzahl; ++p) {
        const int b = Ini::KopfZeilen + Ini::BlockZeilen * p;
        daten.setzeZeile(b + Ini::Profil::Name, QStringLiteral("Profil %1").arg(p + 1));
        // Lenses cycle through `Ini::Objektive`, and the focal length is p+7 with ",5", e.g.
        // profile 2 gets "9,5".
        daten.setzeZeile(b + Ini::Profil::Objektiv, Ini::Objektive.at(p % Ini::Objektive.size()));
        daten.setzeZeile(b + Ini::Profil::Brennweite, QStringLiteral("%1,5").arg(p + 7));
    }
    daten.setzeZeile(Ini::AktivesProfil, QString::number(aktiv));
    return daten;
}

QStringList block(const IniDaten& daten, int p)
{
    // The BlockZeilen lines of profile p, counted from 0, taken after the header lines.
    return daten.zeilen().mid(Ini::KopfZeilen + Ini::BlockZeilen * p, Ini::BlockZeilen);
}

} // namespace

class ProfileTest : public QObject {
    Q_OBJECT
private slots:
    void neuKopiertDasAktiveProfil_data();
    void neuKopiertDasAktiveProfil();
    void loeschen_data();
    void loeschen();
    void loeschenUndNeuGebenEinenFreienNamen();
    void neuesProfilVorZeilenDahinter();
    void umbenennen_data();
    void umbenennen();
};

void ProfileTest::neuKopiertDasAktiveProfil_data()
{
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("aktiv");
    QTest::newRow("ein Profil") << 1 << 0;
    QTest::newRow("drei Profile, das mittlere aktiv") << 3 << 1;
    QTest::newRow("drei Profile, das letzte aktiv") << 3 << 2;
}

void ProfileTest::neuKopiertDasAktiveProfil()
{
    QFETCH(int, anzahl);
    QFETCH(int, aktiv);
    IniDaten daten = mitProfilen(anzahl, aktiv);
    // With one profile, lens and focal length are changed so the copied block differs from the
    // defaults.
    if (anzahl == 1) {
        daten.setzeProfilWert(Ini::Profil::Objektiv, QStringLiteral("zirkuläres Fischauge"));
        daten.setzeProfilWert(Ini::Profil::Brennweite, QStringLiteral("8"));
    }
    // A copy taken before `NeuesProfil`, to compare the untouched lines and the copied block.
    const IniDaten vorher = daten;

    const int neu = NeuesProfil(daten);

    // `NeuesProfil` returns the new profile's index, which equals the old profile count.
    QCOMPARE(neu, anzahl);
    QCOMPARE(daten.anzahl(), vorher.anzahl() + Ini::BlockZeilen);
    QCOMPARE(daten.zeile(Ini::AnzahlProfile), QString::number(anzahl + 1));
    QCOMPARE(daten.zeile(Ini::AktivesProfil), QString::number(anzahl));
    // Everything before the new block is untouched but lines 1 and 3.
    for (int i = 0; i < vorher.anzahl(); ++i)
        if (i != Ini::AnzahlProfile && i != Ini::AktivesProfil)
            QCOMPARE(daten.zeile(i), vorher.zeile(i));
    // The new block is the active block with two lines replaced. With three profiles the name
    // becomes "Profil 4".
    QStringList erwartet = block(vorher, aktiv);
    erwartet[Ini::Profil::Name] = QStringLiteral("Profil %1").arg(anzahl + 1);
    erwartet[Ini::Profil::PfadZuNona] = Ini::Eingebaut; // a new profile starts with the built-in remapper
    QCOMPARE(block(daten, anzahl), erwartet);
    // The new profile is active now, so `profilWert` reads its block, while `vorher.profilBasis()`
    // points at the block that was copied.
    QCOMPARE(daten.profilWert(Ini::Profil::Objektiv), vorher.zeile(vorher.profilBasis() + Ini::Profil::Objektiv));
    QCOMPARE(daten.profilWert(Ini::Profil::Brennweite), vorher.zeile(vorher.profilBasis() + Ini::Profil::Brennweite));
    QCOMPARE(ProfilNamen(daten).size(), anzahl + 1);
    QCOMPARE(ProfilNamen(daten).last(), erwartet[Ini::Profil::Name]);
}

void ProfileTest::loeschen_data()
{
    QTest::addColumn<int>("anzahl");
    QTest::addColumn<int>("k");
    QTest::addColumn<bool>("geloescht");
    QTest::addColumn<int>("aktivDanach");
    QTest::addColumn<QStringList>("namenDanach");
    QTest::newRow("erstes von drei") << 3 << 0 << true << 0
                                     << QStringList{QStringLiteral("Profil 2"), QStringLiteral("Profil 3")};
    QTest::newRow("mittleres von drei") << 3 << 1 << true << 1
                                        << QStringList{QStringLiteral("Profil 1"), QStringLiteral("Profil 3")};
    // Deleting the last of three leaves index 1, the new last profile, active.
    QTest::newRow("letztes von drei") << 3 << 2 << true << 1
                                      << QStringList{QStringLiteral("Profil 1"), QStringLiteral("Profil 2")};
    QTest::newRow("einziges Profil bleibt") << 1 << 0 << false << 0 << QStringList{QStringLiteral("Profil 1")};
    // An index of -1 selects no profile, so nothing is deleted.
    QTest::newRow("keine Auswahl") << 2 << -1 << false << 0
                                   << QStringList{QStringLiteral("Profil 1"), QStringLiteral("Profil 2")};
}

void ProfileTest::loeschen()
{
    QFETCH(int, anzahl);
    QFETCH(int, k);
    QFETCH(bool, geloescht);
    QFETCH(int, aktivDanach);
    QFETCH(QStringList, namenDanach);
    // `qMax` keeps the active index valid for the -1 row.
    IniDaten daten = mitProfilen(anzahl, qMax(k, 0));
    const IniDaten vorher = daten;

    const ProfilLoeschung ergebnis = LoescheProfil(daten, k);

    QCOMPARE(ergebnis.geloescht, geloescht);
    QCOMPARE(ProfilNamen(daten), namenDanach);
    if (!geloescht) {
        // When nothing is deleted, the settings are equal to the copy in every line.
        QCOMPARE(daten, vorher);
        return;
    }
    QCOMPARE(ergebnis.entfernt, k);
    QCOMPARE(ergebnis.aktiv, aktivDanach);
    QCOMPARE(daten.zeile(Ini::AnzahlProfile), QString::number(anzahl - 1));
    QCOMPARE(daten.zeile(Ini::AktivesProfil), QString::number(aktivDanach));
    QCOMPARE(daten.anzahl(), vorher.anzahl() - Ini::BlockZeilen);
    // The remaining blocks keep their content, in order.
    int q = 0;
    for (int p = 0; p < anzahl; ++p)
        if (p != k)
            QCOMPARE(block(daten, q++), block(vorher, p));
}

// After a deletion "Profil n+1" may be taken: the new profile gets the next number no profile bears.
void ProfileTest::loeschenUndNeuGebenEinenFreienNamen()
{
    IniDaten daten = mitProfilen(2, 0);
    QVERIFY(LoescheProfil(daten, 0).geloescht);
    // After deleting Profil 1, the new profile gets index 1 and the name Profil 3, because Profil
    // 2 is taken.
    QCOMPARE(NeuesProfil(daten), 1);
    QCOMPARE(ProfilNamen(daten), (QStringList{QStringLiteral("Profil 2"), QStringLiteral("Profil 3")}));
}

// Lines a hand-edited file holds behind the last profile must not become the new profile's values.
void ProfileTest::neuesProfilVorZeilenDahinter()
{
    IniDaten daten = mitProfilen(1, 0);
    // Lines behind the last profile, which `pruefeIniDaten` still accepts, as its empty result
    // shows.
    daten.anhaengen(QStringLiteral("von Hand"));
    daten.anhaengen(QStringLiteral("angefügt"));
    QVERIFY(pruefeIniDaten(daten).isEmpty());
    QCOMPARE(NeuesProfil(daten), 1);
    QVERIFY2(pruefeIniDaten(daten).isEmpty(), qPrintable(pruefeIniDaten(daten)));
    QCOMPARE(daten.profilWert(Ini::Profil::Name), QStringLiteral("Profil 2"));
    // The squeeze comes from the copied block; the trailing lines did not shift into the new
    // profile.
    QCOMPARE(daten.profilWert(Ini::Profil::Stauchung), QStringLiteral("100"));
    // The hand-added lines stay at the very end, behind the new block.
    QCOMPARE(daten.zeilen().mid(daten.anzahl() - 2), (QStringList{"von Hand", "angefügt"}));
}

void ProfileTest::umbenennen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Umlaute") << QStringLiteral("Größe Ä");
    QTest::newRow("leer") << QString();
}

void ProfileTest::umbenennen()
{
    QFETCH(QString, name);
    IniDaten daten = mitProfilen(3, 1);
    // `BenenneProfil` renames the active profile, here index 1, and returns that index. An empty
    // name is accepted too.
    QCOMPARE(BenenneProfil(daten, name), 1);
    QCOMPARE(daten.zeile(Ini::KopfZeilen + Ini::BlockZeilen + Ini::Profil::Name), name);
    QCOMPARE(ProfilNamen(daten),
             (QStringList{QStringLiteral("Profil 1"), name, QStringLiteral("Profil 3")}));
}

QTEST_GUILESS_MAIN(ProfileTest)
#include "profile_test.moc"
