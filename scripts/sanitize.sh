#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/ (the preset "asan") the tests
# labelled `sanitize` in tests/CMakeLists.txt and fuzz/CMakeLists.txt (target sanitize-tests: the settings, the
# header probe, the image files, the batch with vorlan-batch, the photo readers on every TIFF layout and at their
# limits, the journal, the fuzzers' corpora) and runs them (`ctest -L sanitize`). "--alle" builds and runs every
# test; further arguments go to ctest (e.g. -R inidaten).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=asan
if [ "${1:-}" = "--alle" ]; then
  shift
  preset=asan-alle
fi
cmake --preset asan >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
# The checks' options are those of the test preset (CMakePresets.json).
ctest --preset "$preset" -j "$(nproc)" "$@"
