# Waiting for the program's windows under a virtual X server; sourced by the X11 tests and the screenshot
# scripts. Expects $pid (the program) and, for warte_auf_vorschau, $haupt (the main window's id).

# Waits until a visible window of the program (or of the process given second) has the title (a pattern),
# prints its id; otherwise names the windows that are visible.
warte_auf_fenster() {
  local id prozess=${2:-$pid}
  for _ in $(seq 1 300); do
    id=$(xdotool search --all --onlyvisible --pid "$prozess" --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "Fenster \"$1\" erscheint nicht; sichtbar sind:" >&2
  for w in $(xdotool search --all --onlyvisible --pid "$prozess" --name "" 2>/dev/null); do xdotool getwindowname "$w" >&2; done
  return 1
}

# The title says "Berechne Vorschau …" while a preview is computed; "Grundeinstellungen" once it is shown. The
# title is asked twice, half a second apart: a finer picture may follow the first at once.
warte_auf_vorschau() {
  sleep 1
  for _ in $(seq 1 600); do
    if [ "$(xdotool getwindowname "$haupt")" = "Grundeinstellungen" ]; then
      sleep 0.5
      [ "$(xdotool getwindowname "$haupt")" = "Grundeinstellungen" ] && return 0
    fi
    sleep 0.1
  done
  echo "die Vorschau wird nicht fertig" >&2
  return 1
}
