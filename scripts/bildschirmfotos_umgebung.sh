# The common start of the screenshot scripts, sourced from the project's root: the program and the tools are
# there, and a throw-away home, configuration and temp directory in $tmp (removed on exit) keep the user's own
# settings untouched; the pictures go to docs/.
wurzel=$PWD
programm=$wurzel/build/vorlan
if [ ! -x "$programm" ]; then
  echo "build/vorlan fehlt: zuerst bauen (scripts/bauen.sh)." >&2
  exit 1
fi
for werkzeug in xvfb-run xdotool import; do
  command -v "$werkzeug" >/dev/null || { echo "$werkzeug fehlt (scripts/abhaengigkeiten.sh --tests)." >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/temp" "$tmp/fotos" docs
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" TEMP="$tmp/temp" TMP="$tmp/temp"
