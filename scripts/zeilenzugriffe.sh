#!/usr/bin/env bash
# Fails (status 1) on any place outside the settings and profile code that addresses a settings line by its index,
# and lists those places. The settings lines are read and written in src/app/IniDaten.*, src/app/Profil.* and
# src/app/Profile.* only; everything else works with Profil, Einstellungen or the field enums (Profilfeld,
# Kopffeld). A place found here belongs behind one of those, not in the allow-list; the allow-list names the few
# lines that look like a line access but are none. CI runs this before the build.
set -euo pipefail
cd "$(dirname "$0")/.."
# The line numbers of the settings file, the accessors that take one, and a line taken by a number written out
# (zeile and setzeZeile with a variable are left alone: the image code has rows of that name).
muster='Ini::Profil::|Ini::(AnzahlProfile|AktivesProfil|Startdialog|BerechneVorschau|Ausgabename|InterpolationKey|Interpolation|TifKompression|JpgQualitaet|Groessenoptimierung|FensterLinks|FensterOben|KopfZeilen|BlockZeilen)\b|(\.|->)(profilWert|setzeProfilWert|flagGesetzt|profilBasis)\(|(\.|->)(zeile|setzeZeile)\([[:space:]]*[0-9]|(\.|->)zeilen\(\)[[:space:]]*(\[|\.(at|value)\()'
# Matched against "path:line number:text".
erlaubt=(
  # the settings and profile code itself
  '^src/app/(IniDaten|Profil|Profile)\.(h|cpp):'
)
treffer=$(grep -rnE "$muster" src cli --include='*.cpp' --include='*.h' || true)
for ausnahme in "${erlaubt[@]}"; do
  treffer=$(grep -vE "$ausnahme" <<<"$treffer" || true)
done
if [ -n "$treffer" ]; then
  echo "Einstellungszeilen über ihre Nummer angesprochen, außerhalb von src/app/IniDaten, Profil und Profile:" >&2
  echo "$treffer" >&2
  exit 1
fi
echo "Keine Zeilenzugriffe außerhalb des Einstellungs- und Profilcodes."
