#include "app/Profile.h"

#include "app/Fehler.h"

QStringList ProfilNamen(const IniDaten& daten)
{
    QStringList namen;
    const int n = Ini::zuGanzzahl(daten.zeile(Ini::AnzahlProfile));
    for (int p = 1; p <= n; ++p)
        namen.append(daten.zeile(Ini::BlockZeilen * p + 2));
    return namen;
}

void WaehleProfil(IniDaten& daten, int k)
{
    daten.setzeZeile(Ini::AktivesProfil, QString::number(k));
}

QStringList DoppelteProfilnamen(const IniDaten& daten)
{
    const QStringList namen = ProfilNamen(daten);
    QStringList doppelt;
    for (const QString& name : namen)
        if (namen.count(name) > 1 && !doppelt.contains(name))
            doppelt.append(name);
    return doppelt;
}

QString DoppelterProfilnameText(const IniDaten& daten, const QString& name, const QString& datei)
{
    const QStringList namen = ProfilNamen(daten);
    QStringList nummern;
    for (int i = 0; i < namen.size(); ++i)
        if (namen.at(i) == name)
            nummern.append(QString::number(i + 1));
    const QString letzte = nummern.takeLast();
    return QStringLiteral("Das Profil „%1“ gibt es in %2 %3 (Profile %4 und %5)")
        .arg(name, datei,
             nummern.size() == 1 ? QStringLiteral("zweimal") : QStringLiteral("%1-mal").arg(nummern.size() + 1),
             nummern.join(QStringLiteral(", ")), letzte);
}

bool AktivesProfilVollstaendig(const IniDaten& daten)
{
    return daten.profilBasis() + Ini::BlockZeilen <= daten.anzahl();
}

int NeuesProfil(IniDaten& daten)
{
    const int n = Ini::zuGanzzahl(daten.zeile(Ini::AnzahlProfile));
    const int basis = daten.profilBasis();
    // Read the whole source block before anything changes, so a short file fails without touching the lines.
    QStringList kopie;
    for (int i = 2; i <= 20; ++i)
        kopie.append(daten.zeile(basis + i));

    // The new block goes right behind the last profile: lines a hand-edited file holds beyond it would
    // otherwise become the new profile's values.
    const qint64 ende = Ini::KopfZeilen + qint64(Ini::BlockZeilen) * n;
    if (ende > daten.anzahl())
        throw VorlanFehler(QStringLiteral("Die Einstellungen nennen %1 Profile, enthalten aber nur %2 Zeilen.")
                               .arg(n)
                               .arg(daten.anzahl()));
    // A name of its own: after a deletion "Profil n+1" may be taken.
    const QStringList namen = ProfilNamen(daten);
    int nummer = n + 1;
    while (namen.contains(QStringLiteral("Profil %1").arg(nummer)))
        ++nummer;
    daten.setzeZeile(Ini::AnzahlProfile, QString::number(n + 1));
    daten.setzeZeile(Ini::AktivesProfil, QString::number(n));
    int stelle = static_cast<int>(ende);
    daten.einfuegen(stelle++, QStringLiteral("[ProfilName]"));
    daten.einfuegen(stelle++, QStringLiteral("Profil %1").arg(nummer));
    // A new profile starts from the active one's values, but with the built-in remapper.
    kopie[Ini::Profil::PfadZuNona - 2] = Ini::Eingebaut;
    for (const QString& zeile : kopie)
        daten.einfuegen(stelle++, zeile);
    return n;
}

int BenenneProfil(IniDaten& daten, const QString& name)
{
    daten.setzeProfilWert(Ini::Profil::Name, name);
    return daten.aktivesProfil();
}

ProfilLoeschung LoescheProfil(IniDaten& daten, int k)
{
    ProfilLoeschung ergebnis;
    const int n = Ini::zuGanzzahl(daten.zeile(Ini::AnzahlProfile));
    if (n <= 1 || k < 0 || k >= n)
        return ergebnis;
    const int basis = Ini::BlockZeilen * k + Ini::KopfZeilen;
    if (basis + Ini::BlockZeilen > daten.anzahl())
        throw VorlanFehler(QStringLiteral("Profil %1 ist in den Einstellungen unvollständig").arg(k + 1));

    for (int i = 0; i < Ini::BlockZeilen; ++i)
        daten.loeschen(basis);
    ergebnis.geloescht = true;
    ergebnis.entfernt = k;
    ergebnis.aktiv = k;
    if (k == n - 1) {
        ergebnis.aktiv = k - 1;
        daten.setzeZeile(Ini::AktivesProfil, QString::number(k - 1));
    } else {
        // The same index now names the profile that followed the deleted one.
        daten.setzeZeile(Ini::AktivesProfil, QString::number(k));
    }
    daten.setzeZeile(Ini::AnzahlProfile, QString::number(n - 1));
    return ergebnis;
}
