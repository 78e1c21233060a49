#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Photo paths given here are passed on.
set -euo pipefail
cd "$(dirname "$0")"
scripts/abhaengigkeiten.sh
scripts/bauen.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kein Bildschirm gefunden (DISPLAY ist leer)."
  if [ -x build/vorlan-batch ] && [ -f tests/data/beispiel_fisheye.jpg ]; then
    echo "Zeige die Hauptarbeit ohne Fenster: vorlan-batch entfischt ein mitgeliefertes Fisheye-Foto."
    ziel=$(mktemp -d)
    cp tests/data/beispiel_fisheye.jpg "$ziel/"
    build/vorlan-batch "$ziel/beispiel_fisheye.jpg"
    ls -l "$ziel"
  else
    echo "Zum Starten mit virtuellem Bildschirm: xvfb-run -a build/vorlan"
  fi
  exit 0
fi
exec build/vorlan "$@"
