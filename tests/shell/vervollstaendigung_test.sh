#!/bin/bash
# The bash completion of vorlan-batch, run by bash itself: the script is sourced, the words of a command
# line are set as bash sets them (an "=" is a word of its own), the function is called and its answer
# compared. Nothing may be written to the terminal meanwhile.
# Usage: vervollstaendigung_test.sh PATH/TO/vorlan-batch.bash-completion
set -u
skript=$(realpath "$1")
ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
cd "$ordner" || exit 1
touch a.jpg B.TIFF c.png "mit leer.jpg" ./-x.jpg notiz.txt
mkdir ordner

source "$skript" 2>"$ordner/laden.err" || { echo "FAIL: sourcing $skript"; exit 1; }
if [[ -s $ordner/laden.err ]]; then
    echo "FAIL: sourcing wrote: $(cat "$ordner/laden.err")"
    exit 1
fi

fehler=0
# pruefe "expected words, one per line" word...: the last word is the one being completed.
pruefe()
{
    local erwartet=$1
    shift
    COMP_WORDS=(vorlan-batch "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _vorlan_batch 2>"$ordner/aufruf.err"
    local bekommen
    bekommen=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
    [[ ${#COMPREPLY[@]} -eq 0 ]] && bekommen=
    erwartet=$(printf '%s' "$erwartet" | LC_ALL=C sort)
    if [[ -s $ordner/aufruf.err ]]; then
        echo "FAIL: [$*] wrote: $(cat "$ordner/aufruf.err")"
        fehler=1
    elif [[ $bekommen != "$erwartet" ]]; then
        echo "FAIL: [$*]"
        echo "  expected: $(printf '%s' "$erwartet" | tr '\n' '|')"
        echo "  got:      $(printf '%s' "$bekommen" | tr '\n' '|')"
        fehler=1
    else
        echo "PASS: [$*]"
    fi
}

alleLangen=$'--\n--ausgabe\n--ausgabegroesse\n--bildkreis\n--bildwinkel-kreis\n--brennweite\n--config\n--cropfaktor\n--help\n--horizon-row\n--jobs\n--json\n--kreisprojektion\n--liste\n--objektiv\n--profil-aus-exif\n--profile\n--projektion\n--quiet\n--rekursiv\n--seitenverhaeltnis\n--sensor\n--sensor-mm\n--stauchung\n--teil\n--version\n--weiter\n--yes'
pruefe "$alleLangen" --
pruefe $'-0\n-h\n-j\n-q\n-r\n'"$alleLangen" -
pruefe --objektiv --ob
pruefe --quiet --json --q
pruefe $'--seitenverhaeltnis\n--sensor\n--sensor-mm' --se
pruefe equisolid --objektiv e
pruefe equisolid --objektiv = e
pruefe $'0\n1\n2\n3\nfourthirds\napsc-canon\napsc-nikon\nvollformat' --sensor =
pruefe $'apsc-canon\napsc-nikon' --sensor apsc
pruefe $'horizont' --projektion h
pruefe "" --brennweite ""
pruefe "" --jobs = ""
# photos by ending in any case, and folders; a name with a blank stays one word
pruefe $'a.jpg\nB.TIFF\nmit leer.jpg\nordner\n-x.jpg' ""
pruefe "mit leer.jpg" m
pruefe "-x.jpg" -- -
pruefe notiz.txt --config n
# a list is any file (not only photos), or "-" for standard input
pruefe notiz.txt --liste n
pruefe $'-\n-x.jpg' --liste -
pruefe --teil --liste - --te
pruefe "" --teil 2/
exit $fehler
