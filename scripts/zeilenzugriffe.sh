#!/usr/bin/env bash
# Lists every place outside the settings and profile code that addresses a settings line by its index.
# The settings lines are read and written in src/app/IniDaten.*, src/app/Profil.* and src/app/Profile.*
# only; everything else works with Profil, Einstellungen or the field enums. Exit status 1 when a place is found.
set -uo pipefail
cd "$(dirname "$0")/.."
muster='Ini::Profil::|Ini::(AnzahlProfile|AktivesProfil|Startdialog|BerechneVorschau|Ausgabename|InterpolationKey|Interpolation|TifKompression|JpgQualitaet|Groessenoptimierung|FensterLinks|FensterOben|KopfZeilen|BlockZeilen)\b|\.(profilWert|setzeProfilWert|flagGesetzt|profilBasis)\('
treffer=$(grep -rnE "$muster" src cli --include='*.cpp' --include='*.h' \
    | grep -vE '^src/app/(IniDaten|Profil|Profile)\.(h|cpp):')
if [ -n "$treffer" ]; then
    echo "$treffer"
    exit 1
fi
echo "Keine Zeilenzugriffe außerhalb des Einstellungs- und Profilcodes."
