#!/usr/bin/env bash
# Builds the libFuzzer targets (settings reader, header probe, remap script reader with the renderer) with
# clang into build-fuzz/ (the preset "fuzz"; the project's libraries built instrumented) and runs each for
# SEKUNDEN seconds (default 30), one after the other, on a copy of the seed corpus in fuzz/korpus/. New inputs
# are kept in build-fuzz/korpus/; a finding is written to build-fuzz/funde/ and stops the run. The ordinary
# build replays the seed corpus as tests (fuzzkorpus_*), so an input worth keeping goes to fuzz/korpus/<ziel>/.
#   scripts/fuzz.sh [SEKUNDEN] [einstellungen|bildkopf|remap]
set -euo pipefail
cd "$(dirname "$0")/.."
sekunden="${1:-30}"
ziele=("${2:-einstellungen}")
[ $# -ge 2 ] || ziele=(einstellungen bildkopf remap)

pakete=(clang libfuzzer-14-dev)
fehlend=()
for p in "${pakete[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || fehlend+=("$p")
done
if [ ${#fehlend[@]} -gt 0 ]; then
  als_root=()
  [ "$(id -u)" -eq 0 ] || als_root=(sudo)
  "${als_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${als_root[@]}" apt-get install -y --no-install-recommends "${fehlend[@]}"
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p build-fuzz/funde
for ziel in "${ziele[@]}"; do
  mkdir -p "build-fuzz/korpus/$ziel"
  echo "== $ziel: $sekunden s"
  "build-fuzz/fuzz/${ziel}_fuzz" -max_total_time="$sekunden" -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/funde/${ziel}-" "build-fuzz/korpus/$ziel" "fuzz/korpus/$ziel" 2>&1 |
    grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::|==[0-9]+==|SUMMARY|Done )' || true
  if ls build-fuzz/funde/"$ziel"-* >/dev/null 2>&1; then
    echo "Fund in $ziel: $(ls build-fuzz/funde/"$ziel"-*)" >&2
    exit 1
  fi
done
