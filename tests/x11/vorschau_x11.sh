#!/usr/bin/env bash
# The main window's preview under a real X server at 1920 x 1200: a larger window gives the preview its room
# (the picture on screen grows with it), and at 100 %, dragged to the output's top left corner, the screen shows
# the pixels vorlan-batch writes for the same photo there (each channel within 2 levels).
# Arguments: the program (vorlan-batch lies beside it).
set -euo pipefail
programm=$1
wurzel=$(cd "$(dirname "$0")/../.." && pwd)
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi
for werkzeug in xvfb-run xdotool import convert compare; do
  command -v "$werkzeug" >/dev/null || { echo "$werkzeug fehlt" >&2; exit 1; }
done

export QT_QPA_PLATFORM=xcb
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/temp" "$tmp/fotos"
# 1600 x 1200 (under 2 megapixels), larger than the view in both directions; a TIFF, so that the batch's
# output is lossless and the comparison sees the renderers alone.
convert "$wurzel/tests/data/beispiel_fisheye.jpg" -resize 1600x1200! -compress lzw "$tmp/fotos/see.tif"
# The default settings of a first start: the built-in remapper.
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" "$(dirname "$programm")/vorlan-batch" -q "$tmp/fehlt.jpg" \
  >/dev/null 2>&1 || true
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" "$(dirname "$programm")/vorlan-batch" -q "$tmp/fotos/see.tif"
ausgabe="$tmp/fotos/see_Profil 1.tif"
[ -f "$ausgabe" ] || { echo "vorlan-batch schrieb kein Ergebnis" >&2; exit 1; }
rm -f "$tmp/config/vorlan/vorlan-fenster.ini"

HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" TEMP="$tmp/temp" TMP="$tmp/temp" \
LAUF="$tmp" PROGRAMM="$programm" AUSGABE="$ausgabe" WURZEL="$wurzel" \
  xvfb-run -a -s "-screen 0 1920x1200x24" bash -euo pipefail -c '
  source "$WURZEL/tests/x11/fensterwarten.sh"
  # Width and height of the picture inside the view (the frame colour trimmed away).
  bildmasse() {
    convert "$1" -crop "$2" +repage -fuzz 2% -trim -format "%w %h" info:
  }

  "$PROGRAMM" "$LAUF/fotos/see.tif" &
  pid=$!
  haupt=$(warte_auf_fenster "^Grundeinstellungen$")
  warte_auf_vorschau
  eval "$(xdotool getwindowgeometry --shell "$haupt")"
  import -window "$haupt" "$LAUF/klein.png"
  masse=$(bildmasse "$LAUF/klein.png" "$((WIDTH - 382))x$((HEIGHT - 33))+360+16"); b1=${masse% *}; h1=${masse#* }
  echo "Fenster $WIDTH x $HEIGHT: Vorschaubild $b1 x $h1"

  xdotool windowmove "$haupt" 0 0 windowsize "$haupt" 1700 1100
  warte_auf_vorschau
  eval "$(xdotool getwindowgeometry --shell "$haupt")"
  [ "$WIDTH" = 1700 ] && [ "$HEIGHT" = 1100 ] || { echo "das Fenster ist $WIDTH x $HEIGHT statt 1700 x 1100" >&2; exit 1; }
  import -window "$haupt" "$LAUF/gross.png"
  masse=$(bildmasse "$LAUF/gross.png" "$((WIDTH - 382))x$((HEIGHT - 33))+360+16"); b2=${masse% *}; h2=${masse#* }
  echo "Fenster $WIDTH x $HEIGHT: Vorschaubild $b2 x $h2"
  if [ "$b2" -lt $((b1 * 3 / 2)) ] || [ "$h2" -lt $((h1 * 3 / 2)) ]; then
    echo "die Vorschau ist mit dem Fenster nicht gewachsen ($b1 x $h1 -> $b2 x $h2)" >&2
    exit 1
  fi

  # 100 % by the key, then dragged far to the bottom right: the view shows the output from its top left corner.
  xdotool windowfocus --sync "$haupt" 2>/dev/null || true
  xdotool mousemove --window "$haupt" 900 500
  xdotool key --window "$haupt" 1
  warte_auf_vorschau
  xdotool mousemove --window "$haupt" 500 300 mousedown 1
  for schritt in 1 2 3 4 5 6; do
    xdotool mousemove --window "$haupt" $((500 + schritt * 200)) $((300 + schritt * 130))
    sleep 0.2
  done
  xdotool mouseup 1
  warte_auf_vorschau
  import -window "$haupt" "$LAUF/hundert.png"
  convert "$LAUF/hundert.png" -crop 600x500+360+16 +repage -alpha off "$LAUF/hundert_ecke.png"
  convert "$AUSGABE" -alpha off -crop 600x500+0+0 +repage "$LAUF/stapel_ecke.png"
  abweichung=$(compare -metric PAE "$LAUF/hundert_ecke.png" "$LAUF/stapel_ecke.png" null: 2>&1 || true)
  stufen=$(echo "$abweichung" | sed -n "s/.*(\(.*\)).*/\1/p" | awk "{ printf \"%.2f\", \$1 * 255 }")
  echo "100 % an der Ecke oben links gegen vorlan-batch: größte Abweichung $stufen Stufen ($abweichung)"
  awk -v s="$stufen" "BEGIN { exit !(s != \"\" && s <= 2.0) }" || { echo "100 % zeigt nicht die Pixel des Stapels" >&2; exit 1; }
  # Not a blank picture that happens to match: the corner holds the photo.
  streuung=$(convert "$LAUF/stapel_ecke.png" -colorspace gray -format "%[fx:standard_deviation*255]" info:)
  awk -v s="$streuung" "BEGIN { exit !(s > 10) }" || { echo "die Ecke ist leer (Streuung $streuung)" >&2; exit 1; }

  xdotool key --window "$haupt" ctrl+q 2>/dev/null || kill -TERM "$pid"
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { kill -TERM "$pid"; sleep 1; }
  wait "$pid" || true
'
echo "Vorschau unter X11 in Ordnung"
