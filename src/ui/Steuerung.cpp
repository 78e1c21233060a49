#include "ui/Steuerung.h"

Steuerung LeiteSteuerungAb(const Steuerzustand& z)
{
    Steuerung s;
    const bool fotoDa = z.index >= 0 && z.index < z.anzahl;

    s.entfischenAktiv = z.anzahl > 0;
    if (z.anzahl == 0)
        s.entfischenText = QStringLiteral("  Entfischen");
    else if (z.anzahl == 1)
        s.entfischenText = QStringLiteral("  Bild entfischen");
    else
        s.entfischenText = QStringLiteral("  %1 Bilder entfischen").arg(z.anzahl);

    // The box stays usable while it is unchecked, so that the preview can be switched on; every
    // projection has one ("Horizont begradigen" shows the photo level until a vertex was picked).
    s.boxSichtbar = z.anzahl > 0;
    s.boxAktiv = z.remapperDa;

    // Moving through the photos chooses the one the preview is for: it goes with the remapper, not
    // with the box, so that switching the box leaves the place in the list alone.
    s.listeSichtbar = z.anzahl > 1;
    s.listeAktiv = z.remapperDa;
    s.pfeilZurueck = z.remapperDa && fotoDa && z.index > 0;
    s.pfeilWeiter = z.remapperDa && fotoDa && z.index < z.anzahl - 1;

    // "Vorschau nicht möglich!" when there is nothing to preview, nothing to preview with, or the
    // last try failed; with the box unchecked the frame is simply empty.
    s.keineVorschauSichtbar = z.anzahl == 0 || !z.remapperDa || z.fehlgeschlagen;
    s.bildSichtbar = !s.keineVorschauSichtbar && fotoDa && z.vorschauAn && z.bildDa;

    s.kreisSichtbar = z.objektiv == Objektivtyp::Zirkulaer;
    // The table's entry stays stored in the settings lines, but only counts when the source is the table.
    s.sensorTabelleAktiv = z.sensorquelle == Sensorquelle::Tabelle;
    s.cropfaktorSichtbar = z.sensorquelle == Sensorquelle::Cropfaktor;
    s.sensorSeitenSichtbar = z.sensorquelle == Sensorquelle::Seiten;
    // A rectilinear output has the input's size and nothing to squeeze; the ratio follows the size mode
    // alone (choosing "rektilinear" sets the mode to the input's size, a profile may still hold another).
    s.groesseAktiv = z.projektion != Projektion::Rektilinear;
    s.stauchungAktiv = z.projektion != Projektion::Rektilinear;
    s.verhaeltnisAktiv = z.groesse == Groessenmodus::Benutzerdefiniert;
    s.vorschlagSichtbar = z.vorschlagDa;
    return s;
}
