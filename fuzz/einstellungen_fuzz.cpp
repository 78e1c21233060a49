// The settings reader on arbitrary file contents: split into lines, complete older layouts, check, and
// either use the profiles or keep what can be kept. Whatever the bytes, nothing may read outside the lines,
// every message stays short, settings that pass the check give every profile's values without an error,
// and what the repair keeps must pass the check.
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Profil.h"
#include "app/Profile.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void pruefe(bool bedingung, const char* was)
{
    if (!bedingung) {
        std::fprintf(stderr, "Verletzt: %s\n", was);
        std::abort();
    }
}

// What the window and vorlan-batch do with settings that passed the check.
void benutze(IniDaten& daten)
{
    const QStringList namen = ProfilNamen(daten);
    pruefe(namen.size() == Ini::zuGanzzahl(daten.zeile(Ini::AnzahlProfile)), "ein Name je Profil");
    const int basis = daten.profilBasis();
    pruefe(basis + Ini::BlockZeilen <= daten.anzahl(), "aktives Profil vollständig");
    for (int offset = 0; offset < Ini::BlockZeilen; ++offset)
        daten.profilWert(offset);
    Ini::istDezimal(daten.profilWert(Ini::Profil::Brennweite));

    // What passed the check is read without an error, whichever profile is chosen. An unknown lens,
    // projection or size text is the one thing left to the remap, which refuses it by name.
    try {
        IniDaten gewaehlt = daten;
        for (int p = 0; p < namen.size() && p < 50; ++p) {
            WaehleProfil(gewaehlt, p);
            if (objektivAusText(gewaehlt.profilWert(Ini::Profil::Objektiv))
                && projektionAusText(gewaehlt.profilWert(Ini::Profil::Projektion))
                && groessenmodusAusText(gewaehlt.profilWert(Ini::Profil::Groessenmodus)))
                leseArbeitswerte(gewaehlt);
        }
        if (!daten.zeile(Ini::FensterLinks).isEmpty()) {
            Ini::zuGanzzahl(daten.zeile(Ini::FensterLinks));
            Ini::zuGanzzahl(daten.zeile(Ini::FensterOben));
        }
    } catch (const VorlanFehler& fehler) {
        std::fprintf(stderr, "%s\n", fehler.what());
        pruefe(false, "geprüfte Werte lassen sich lesen");
    }

    // Profile management keeps usable settings usable; small files only, to stay fast.
    if (daten.anzahl() < 400) {
        IniDaten mehr = daten;
        NeuesProfil(mehr);
        pruefe(pruefeIniDaten(mehr).isEmpty(), "neues Profil bleibt gültig");
        const ProfilLoeschung weg = LoescheProfil(mehr, 0);
        pruefe(weg.geloescht, "Löschen bei zwei Profilen");
        pruefe(pruefeIniDaten(mehr).isEmpty(), "Löschen bleibt gültig");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t groesse)
{
    const QByteArray inhalt = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(groesse));
    IniDaten ungeprueft(IniDaten::zerlegeZeilen(inhalt));

    // Saving and loading again gives the same lines.
    pruefe(IniDaten(IniDaten::zerlegeZeilen(ungeprueft.alsBytes())) == ungeprueft, "Speichern und Laden");

    // As the programs load a file: checked bytes, older layouts completed, checked lines.
    QStringList zeilen;
    const QString lesefehler = IniDaten::zerlegeGeprueft(inhalt, zeilen);
    pruefe(lesefehler.size() < 300, "kurze Meldung beim Lesen");
    if (lesefehler.isEmpty())
        pruefe(zeilen == ungeprueft.zeilen(), "lesbare Bytes geben dieselben Zeilen");
    IniDaten daten(zeilen);
    try {
        migriereLayout(daten);
    } catch (const VorlanFehler&) {
        return 0;
    }
    const QString grund =
        lesefehler.isEmpty() ? pruefeIniDaten(daten, static_cast<int>(daten.anzahl() - zeilen.size())) : lesefehler;
    pruefe(grund.size() < 400, "kurze Meldung der Prüfung");
    if (grund.isEmpty()) {
        benutze(daten);
    } else {
        IniDaten gerettet = rettbarerInhalt(daten);
        pruefe(pruefeIniDaten(gerettet).isEmpty(), "Gerettetes besteht die Prüfung");
        benutze(gerettet);
    }
    return 0;
}
