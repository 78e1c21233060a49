#!/usr/bin/env bash
# Screenshots of the preview's room into docs/: the main window on a 1024 x 768 screen, the window made large on
# a 1920 x 1200 screen with the preview filling it, the 100 % view at a corner of the full-frame sample, and
# "Horizont begradigen" previewed (level, before any vertex is picked).
# Builds nothing: runs build/vorlan under a virtual X server with a throw-away home, configuration and temp
# directory (the user's own settings stay untouched) and drives it with xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bildschirmfotos_umgebung.sh
foto=$wurzel/tests/data/fisheye_vollbild_buche.jpg
cp "$foto" "$tmp/fotos/buche.jpg"
# The default settings of a first start (built-in remapper), with the full-frame sample's lens: a 10.5 mm
# full-frame fisheye on an APS-C Nikon.
"$(dirname "$programm")/vorlan-batch" -q "$tmp/fehlt.jpg" >/dev/null 2>&1 || true
ini="$XDG_CONFIG_HOME/vorlan/vorlan.ini"
sed -i "32s/.*/10,5\r/; 40s/.*/2\r/" "$ini"
export WURZEL="$wurzel" PROGRAMM="$programm" TMPORDNER="$tmp" INI="$ini"

aufnahmen() { # screen, photo, then the steps as a bash snippet
  SCHIRM=$1 FOTO=$2 SCHRITTE=$3 xvfb-run -a -s "-screen 0 ${1}x24" bash -euo pipefail -c '
    source "$WURZEL/tests/x11/fensterwarten.sh"
    schirmfoto() { import -window root -quality 90 "$WURZEL/docs/$1"; echo "docs/$1"; }
    ende() {
      xdotool key --window "$haupt" ctrl+q 2>/dev/null || true
      for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -TERM "$pid" 2>/dev/null || true # without a window manager the key may miss the window
      wait "$pid" || true
    }
    rm -f "$XDG_CONFIG_HOME/vorlan/vorlan-fenster.ini"
    "$PROGRAMM" "$TMPORDNER/fotos/$FOTO" &
    pid=$!
    haupt=$(warte_auf_fenster "^Grundeinstellungen$")
    warte_auf_vorschau
    eval "$SCHRITTE"
    ende
  '
}

# 1. The smallest window on a 1024 x 768 screen, then the 100 % view dragged to the top left corner.
aufnahmen 1024x768 buche.jpg '
  schirmfoto vorschau_1024x768.png
  xdotool windowfocus --sync "$haupt" 2>/dev/null || true
  xdotool mousemove --window "$haupt" 680 330 key --window "$haupt" 1
  warte_auf_vorschau
  xdotool mousemove --window "$haupt" 500 200 mousedown 1
  for s in 1 2 3 4 5; do xdotool mousemove --window "$haupt" $((500 + s * 100)) $((200 + s * 80)); sleep 0.2; done
  xdotool mouseup 1
  warte_auf_vorschau
  schirmfoto vorschau_100prozent.png
'
# 2. The window given the screen of 1920 x 1200 (no window manager: by hand).
aufnahmen 1920x1200 buche.jpg '
  xdotool windowmove "$haupt" 0 0 windowsize "$haupt" 1920 1200
  warte_auf_vorschau
  schirmfoto vorschau_1920x1200.jpg
'
# 3. "Horizont begradigen" previewed: level, as no vertex has been picked for the photo yet; on the project's
# own sample (a room, camera tilted down) with the first start's lens, which it was made with.
cp "$wurzel/tests/data/beispiel_fisheye.jpg" "$tmp/fotos/raum.jpg"
sed -i "32s/.*/7,5\r/; 40s/.*/0\r/; 34s/.*/Horizont begradigen\r/" "$ini"
aufnahmen 1920x1200 raum.jpg '
  xdotool windowmove "$haupt" 0 0 windowsize "$haupt" 1600 1000
  warte_auf_vorschau
  import -window "$haupt" "$WURZEL/docs/vorschau_horizont.png"; echo docs/vorschau_horizont.png
'
