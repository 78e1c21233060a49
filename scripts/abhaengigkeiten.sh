#!/usr/bin/env bash
# Installs the Debian packages the program needs to build and run (only those missing); with --tests also what
# the tests and screenshots need: nona, to hold the built-in remapper against it, and an X server.
# lensfun's camera and lens database comes in liblensfun-data-v1 (the library depends on it; named here so that
# the database is there even where recommends are left out).
set -euo pipefail
pakete=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl1-mesa-dev libturbojpeg0-dev
        libjpeg62-turbo-dev libhwy-dev libtiff-dev libimage-exiftool-perl
        liblensfun-dev liblensfun-data-v1)
if [ "${1:-}" = "--tests" ]; then
  pakete+=(hugin-tools xvfb xauth x11-apps imagemagick libtiff-tools fonts-dejavu-core xdotool dpkg-dev parallel findutils)
fi
fehlend=()
for p in "${pakete[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || fehlend+=("$p")
done
[ ${#fehlend[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then als_root=(sudo); else
    echo "Fehlende Pakete: ${fehlend[*]}" >&2
    echo "Bitte als root ausführen: apt-get update && apt-get install -y ${fehlend[*]}" >&2
    exit 1
  fi
else
  als_root=()
fi
echo "Installiere: ${fehlend[*]}"
"${als_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${als_root[@]}" apt-get install -y --no-install-recommends "${fehlend[@]}"
