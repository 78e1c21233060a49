#!/usr/bin/env bash
# Screenshots of the preview work into docs/: the main window with a corrected preview, the same
# with a reference line, the expert dialog, the progress window and the horizon picker.
# Builds nothing: runs build/vorlan under a virtual X server with a throw-away home, configuration
# and temp directory (the user's own settings stay untouched) and drives it with xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/bildschirmfotos_umgebung.sh
foto=$wurzel/tests/data/beispiel_fisheye.jpg
# Twelve photos: with one ExifTool for the whole run six were done before the progress window could be taken.
for i in $(seq 1 12); do cp "$foto" "$tmp/fotos/raum_$i.jpg"; done

export WURZEL="$wurzel" PROGRAMM="$programm" TMPORDNER="$tmp"

xvfb-run -a -s "-screen 0 1280x1300x24" bash -euo pipefail -c '
  source "$WURZEL/tests/x11/fensterwarten.sh"
  # The visible window of the program with this size.
  fenster_mit_groesse() {
    local id
    for _ in $(seq 1 200); do
      for id in $(xdotool search --all --onlyvisible --pid "$pid" --name "." 2>/dev/null || true); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        if [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; then echo "$id"; return 0; fi
      done
      sleep 0.1
    done
    echo "kein Fenster $1 x $2" >&2
    return 1
  }
  foto_von() { import -window "$1" "$WURZEL/docs/$2"; echo "docs/$2"; }
  klick() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

  # 1. A first start with twelve photos: the corrected preview of the first.
  "$PROGRAMM" "$TMPORDNER"/fotos/raum_*.jpg &
  pid=$!
  haupt=$(warte_auf_fenster "^Grundeinstellungen$")
  warte_auf_vorschau
  foto_von "$haupt" vorschau_hauptfenster.png

  # 2. A reference line along the preview (image view at 360,16 in the window).
  xdotool mousemove --window "$haupt" 400 300 mousedown 1
  for x in 500 600 700 800 900 980; do xdotool mousemove --window "$haupt" "$x" 300; sleep 0.05; done
  xdotool mouseup 1
  sleep 0.5
  foto_von "$haupt" vorschau_hilfslinie.png

  # 3. The expert dialog (" für Experten"), then discarded.
  klick "$haupt" 95 601
  experten=$(warte_auf_fenster "^Experten-Einstellungen$")
  sleep 0.5
  foto_von "$experten" experten_dialog.png
  klick "$experten" 76 237

  # 4. The progress window while the photos are corrected; the run ends after the batch.
  klick "$haupt" 163 641
  fortschritt=$(fenster_mit_groesse 400 100)
  sleep 0.5
  foto_von "$fortschritt" fortschritt_fenster.png
  wait "$pid" || true

  # 5. The horizon picker: the same profile with "Horizont begradigen".
  ini="$XDG_CONFIG_HOME/vorlan/vorlan.ini"
  sed -i "34s/.*/Horizont begradigen\r/" "$ini"
  "$PROGRAMM" "$TMPORDNER/fotos/raum_1.jpg" &
  pid=$!
  haupt=$(warte_auf_fenster "^Grundeinstellungen$")
  sleep 1
  klick "$haupt" 163 641
  bild=$(warte_auf_fenster "^Horizont begradigen")
  # Without a window manager "maximised" changes nothing: give the picker the screen by hand.
  xdotool windowmove "$bild" 0 0 windowsize "$bild" 1280 1000
  sleep 1
  foto_von "$bild" horizont_auswahl.png
  eval "$(xdotool getwindowgeometry --shell "$bild")"
  klick "$bild" $((WIDTH / 2)) $((HEIGHT / 2))
  wait "$pid" || true
'
