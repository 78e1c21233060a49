#!/usr/bin/env bash
# Takes a screenshot of the main window into docs/hauptfenster.png (or the file given as $1).
# Builds nothing: runs build/vorlan under a virtual X server, with a throw-away home, configuration
# and temp directory, so the user's own settings stay untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
programm=$PWD/build/vorlan
ziel=${1:-docs/hauptfenster.png}
if [ ! -x "$programm" ]; then
  echo "build/vorlan fehlt: zuerst bauen (scripts/bauen.sh)." >&2
  exit 1
fi
for werkzeug in xvfb-run import convert; do
  command -v "$werkzeug" >/dev/null || { echo "$werkzeug fehlt (scripts/abhaengigkeiten.sh --tests)." >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/temp" "$(dirname "$ziel")"

# The window's designed place is 51/557 with a client area of 1022 x 673: the screen must reach
# below 1230 pixels. Without a window manager there is no frame, so the client area is cropped.
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" TEMP="$tmp/temp" TMP="$tmp/temp" \
  xvfb-run -a -s "-screen 0 1280x1300x24" bash -c '
    "$1" &
    pid=$!
    sleep 4
    import -window root "$2/bildschirm.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  ' _ "$programm" "$tmp"

convert "$tmp/bildschirm.png" -crop 1022x673+51+557 +repage "$ziel"
echo "Bildschirmfoto: $ziel"
