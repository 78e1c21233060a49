#!/usr/bin/env bash
# Builds the program and the tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs the tests of the settings, the header probe and the batch (vorlan-batch
# included), of the image files (decoders, encoders, putting a result in place), and of the photo readers on
# every TIFF layout and at their limits. "--alle" runs every test;
# further arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=(inidaten_test profilwerte_test start_test profile_test profilentwurf_test bildsonde_test bilddatei_test ablage_test ausgabename_test
       stapel_test vorlanbatch_test remap_grenzen_test remap_tiff_test tiffaufbau_test zirkulaer_test kreissuche_test
       exifsitzung_test)
auswahl="^($(IFS='|'; echo "${tests[*]}"))\$"
if [ "${1:-}" = "--alle" ]; then
  shift
  auswahl='.'
  ziele=(all)
else
  ziele=(vorlan-batch "${tests[@]}")
fi
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Release -DVORLAN_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$(nproc)" --target "${ziele[@]}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-sanitize
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" -R "$auswahl" "$@"
