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
for werkzeug in xvfb-run import convert xdotool; do
  command -v "$werkzeug" >/dev/null || { echo "$werkzeug fehlt (scripts/abhaengigkeiten.sh --tests)." >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/temp" "$(dirname "$ziel")"

# Without a window manager there is no frame: the window's client area is cropped where the X server says
# it lies (a new window opens centred on its screen).
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" TEMP="$tmp/temp" TMP="$tmp/temp" \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    "$1" &
    pid=$!
    sleep 4
    fenster=$(xdotool search --onlyvisible --name "Grundeinstellungen" | head -n 1)
    xdotool getwindowgeometry --shell "$fenster" > "$2/ort"
    import -window root "$2/bildschirm.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  ' _ "$programm" "$tmp"

# shellcheck disable=SC1091
. "$tmp/ort"
convert "$tmp/bildschirm.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$ziel"
echo "Bildschirmfoto: $ziel"
