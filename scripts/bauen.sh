#!/usr/bin/env bash
# Configures and builds into build/ (the preset "dev" of CMakePresets.json). VORLAN_WERROR=ON in the environment
# makes every warning an error, as CI builds.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev -DVORLAN_WERROR="${VORLAN_WERROR:-OFF}" >/dev/null
cmake --build --preset dev -j "$(nproc)"
