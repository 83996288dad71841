#!/usr/bin/env bash
# Builds and runs every test: once in the optimised build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer. Usage: scripts/test.sh [preset...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
presets=("$@")
((${#presets[@]} > 0)) || presets=(default asan)
for preset in "${presets[@]}"; do
  echo "== build and test: $preset"
  scripts/build.sh "$preset"
  ctest --preset "$preset"
done
