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

int NeuesProfil(IniDaten& daten)
{
    const int n = Ini::zuGanzzahl(daten.zeile(Ini::AnzahlProfile));
    const int basis = daten.profilBasis();
    // Read the whole source block before anything changes, so a short file fails without touching the lines.
    QStringList kopie;
    for (int i = 2; i <= 20; ++i)
        kopie.append(daten.zeile(basis + i));

    daten.setzeZeile(Ini::AnzahlProfile, QString::number(n + 1));
    daten.setzeZeile(Ini::AktivesProfil, QString::number(n));
    daten.anhaengen(QStringLiteral("[ProfilName]"));
    daten.anhaengen(QStringLiteral("Profil %1").arg(n + 1));
    for (const QString& zeile : kopie)
        daten.anhaengen(zeile);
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
