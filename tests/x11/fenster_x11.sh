#!/usr/bin/env bash
# The main window under a real X server at 1024 x 768 and 1280 x 1024: it opens whole on the screen, photos
# dragged onto it from another program are chosen, Strg+O shows the file dialog with German buttons, and
# Strg+Eingabe corrects the photos. With a folder as $3, screenshots of each screen size land there.
# Arguments: the program, the drag source, [screenshot folder].
set -euo pipefail
programm=$1
ziehquelle=$2
bilder=${3:-}
wurzel=$(cd "$(dirname "$0")/../.." && pwd)
# Under AddressSanitizer: libxkbcommon-x11 hands X replies that are not NUL-terminated to strndup with their
# length, which is correct; the strict string check would stop the program at its first connection.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"
fi

for werkzeug in xvfb-run xdotool import; do
  command -v "$werkzeug" >/dev/null || { echo "$werkzeug fehlt" >&2; exit 1; }
done

export QT_QPA_PLATFORM=xcb
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for schirm in 1024x768 1280x1024; do
  lauf="$tmp/$schirm"
  mkdir -p "$lauf/home" "$lauf/config" "$lauf/temp" "$lauf/fotos"
  cp "$wurzel/tests/data/beispiel_fisheye.jpg" "$lauf/fotos/eins.jpg"
  cp "$wurzel/tests/data/beispiel_fisheye.jpg" "$lauf/fotos/zwei.jpg"
  # The default settings of a first start, but with nona: only its preview leaves a file that shows the
  # drop was taken (the built-in remapper keeps the preview in memory).
  HOME="$lauf/home" XDG_CONFIG_HOME="$lauf/config" "$(dirname "$programm")/vorlan-batch" -q "$lauf/fehlt.jpg" \
    >/dev/null 2>&1 || true
  sed -i "s#^<eingebaut>\r\$#$(command -v nona)\r#" "$lauf/config/vorlan/vorlan.ini"
  grep -q nona "$lauf/config/vorlan/vorlan.ini" || { echo "$schirm: Einstellungen ohne nona" >&2; exit 1; }
  HOME="$lauf/home" XDG_CONFIG_HOME="$lauf/config" TEMP="$lauf/temp" TMP="$lauf/temp" \
  LAUF="$lauf" PROGRAMM="$programm" ZIEHQUELLE="$ziehquelle" BILDER="$bilder" SCHIRM="$schirm" WURZEL="$wurzel" \
    xvfb-run -a -s "-screen 0 ${schirm}x24" bash -euo pipefail -c '
    breite=${SCHIRM%x*}; hoehe=${SCHIRM#*x}
    source "$WURZEL/tests/x11/fensterwarten.sh"
    bild() { [ -z "$BILDER" ] || timeout 30 import -window "$1" "$BILDER/$2" || echo "$SCHIRM: kein Bildschirmfoto $2" >&2; }

    "$PROGRAMM" &
    pid=$!
    haupt=$(warte_auf_fenster "^Grundeinstellungen$")
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$haupt")"
    echo "$SCHIRM: Hauptfenster bei $X,$Y, $WIDTH x $HEIGHT"
    if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt "$breite" ] || [ $((Y + HEIGHT)) -gt "$hoehe" ]; then
      echo "$SCHIRM: das Fenster liegt nicht ganz auf dem Bildschirm" >&2
      exit 1
    fi
    bild root "fenster_${SCHIRM}.png"

    # Two photos dragged from another program onto the window. Each step waits for the drag source to
    # report the one before, however slow the machine is.
    protokoll="$LAUF/ziehen.txt"
    warte_auf_zeile() {
      for _ in $(seq 1 300); do
        grep -q "^$1" "$protokoll" 2>/dev/null && return 0
        sleep 0.1
      done
      echo "$SCHIRM: die Ziehquelle meldet nicht \"$1\":" >&2
      cat "$protokoll" >&2
      return 1
    }
    # Along the slider row (nothing there takes text) to the empty preview area, where only the window
    # itself takes the drop; the preview of the first photo shows that the drop was taken. Up to two more
    # tries when the drop was lost (it happens now and then under Xvfb, also with nothing else running).
    vorschau_da() { ls "$LAUF"/temp/vorlan-*/Preview_vorlan.jpg >/dev/null 2>&1; }
    for versuch in 1 2 3; do
      "$ZIEHQUELLE" "$LAUF/fotos/eins.jpg" "$LAUF/fotos/zwei.jpg" > "$protokoll" &
      quelle=$!
      zieh=$(warte_auf_fenster "^Ziehquelle$" "$quelle")
      sleep 0.5
      xdotool mousemove --window "$zieh" 80 40 mousedown 1
      warte_auf_zeile gestartet
      for x in 100 200 300 400 500 600 700; do
        xdotool mousemove --window "$haupt" "$x" 400
        sleep 0.2
      done
      warte_auf_zeile angenommen
      xdotool mousemove --window "$haupt" 700 400
      sleep 1
      xdotool mouseup 1
      warte_auf_zeile "fallen gelassen" || true
      kill "$quelle" 2>/dev/null || true
      for _ in $(seq 1 300); do vorschau_da && break; sleep 0.1; done
      vorschau_da && break
    done
    if ! vorschau_da; then
      echo "$SCHIRM: die gezogenen Fotos kamen nicht an" >&2
      exit 1
    fi
    sleep 1
    bild root "gezogen_${SCHIRM}.png"

    # Strg+O: the file dialog, in German.
    xdotool windowactivate --sync "$haupt" 2>/dev/null || xdotool windowfocus --sync "$haupt"
    xdotool key --window "$haupt" ctrl+o
    dialog=$(warte_auf_fenster "^Fisheye-Bilder auswählen$")
    sleep 1
    bild "$dialog" "dateidialog_${SCHIRM}.png"
    xdotool key Escape
    sleep 0.5

    # Strg+Eingabe: both photos corrected.
    xdotool windowfocus --sync "$haupt" 2>/dev/null || true
    # Typed as a keyboard does (XTEST): keys sent to a window as synthetic events also reach the next
    # window of the program, and the Return would close the summary at once.
    xdotool key ctrl+Return
    for _ in $(seq 1 3000); do
      [ -f "$LAUF/fotos/eins_Profil 1.jpg" ] && [ -f "$LAUF/fotos/zwei_Profil 1.jpg" ] && break
      sleep 0.1
    done
    if [ ! -f "$LAUF/fotos/eins_Profil 1.jpg" ] || [ ! -f "$LAUF/fotos/zwei_Profil 1.jpg" ]; then
      echo "$SCHIRM: die gezogenen Fotos wurden nicht entfischt" >&2
      ls -l "$LAUF/fotos" >&2
      exit 1
    fi
    echo "$SCHIRM: zwei gezogene Fotos mit Strg+Eingabe entfischt"
    # The window stays open: a summary with the way to the output folder; Enter closes it.
    summe=$(warte_auf_fenster "^Entfischen beendet$")
    sleep 0.5
    bild root "zusammenfassung_${SCHIRM}.png"
    xdotool key Return
    sleep 0.5
    # Strg+Q ends the run as "Speichern/Ende" does, once the progress window has closed.
    for _ in $(seq 1 15); do
      kill -0 "$pid" 2>/dev/null || break
      # Without a window manager nobody gives the focus back after the progress window.
      xdotool windowfocus "$haupt" 2>/dev/null || true
      xdotool key --window "$haupt" ctrl+q 2>/dev/null || true
      sleep 2
    done
    if kill -0 "$pid" 2>/dev/null; then
      # Without a window manager the key may not reach a window that has no focus; the end by signal
      # saves the settings just the same.
      echo "$SCHIRM: Strg+Q kam nicht an, Ende mit SIGTERM"
      kill -TERM "$pid"
    fi
    wait "$pid" || true
    [ -f "$XDG_CONFIG_HOME/vorlan/vorlan.ini" ] || { echo "$SCHIRM: keine Einstellungen gespeichert" >&2; exit 1; }
  '
done
