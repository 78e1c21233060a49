#pragma once
// The core takes typed values. Tests and benches that hold settings lines reach it through these, which read
// the active profile first, as the window and vorlan-batch do.
#include "app/Fehler.h"
#include "app/IniDaten.h"
#include "app/Profil.h"
#include "remap/Entzerren.h"
#include "remap/Nona.h"
#include "imaging/ExifTool.h"

#include <QDir>

// The script nona gets for a photo's job, reading the photo itself.
inline QStringList RemapSkriptZeilen(const Profil& profil, const Einstellungen& einstellungen, const RemapAuftrag& auftrag)
{
    return NonaSkriptZeilen(RemapJob(profil, einstellungen, auftrag), auftrag.eingabe);
}

inline QStringList RemapSkriptZeilen(const IniDaten& daten, const RemapAuftrag& auftrag)
{
    const Arbeitswerte werte = leseArbeitswerte(daten);
    return RemapSkriptZeilen(werte.profil, werte.einstellungen, auftrag);
}

// A value the profile cannot take is refused like any other reason the remap fails.
inline QSize RemapImage(const IniDaten& daten, const Arbeitsumgebung& umgebung, ProzessLaeufer& laeufer,
                        const RemapAuftrag& auftrag)
{
    Arbeitswerte werte;
    try {
        werte = leseArbeitswerte(daten);
    } catch (const VorlanFehler& e) {
        const QString foto = QDir::toNativeSeparators(auftrag.quellFoto.isEmpty() ? auftrag.eingabe : auftrag.quellFoto);
        throw VorlanFehler(QStringLiteral("Nona konnte %1 nicht entzerren: %2").arg(foto, e.text()));
    }
    return RemapImage(werte.profil, werte.einstellungen, umgebung, laeufer, auftrag);
}

inline void CopyMetadata(const IniDaten& daten, ProzessLaeufer& laeufer, const QString& eingabe, const QString& ausgabe)
{
    CopyMetadata(leseProfil(daten).exiftool, laeufer, eingabe, ausgabe);
}
