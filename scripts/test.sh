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

# The pinned layout (.clang-format) and checks (.clang-tidy); tidy reads the
# default build's compile database, so it runs once that build exists.
if [[ -f build/default/compile_commands.json ]]; then
  echo "== style"
  scripts/check-style.sh
fi

# The full run also builds as a packager does: no preset, default options (so
# warnings are not errors), Release, and runs those tests too. The presets
# above keep warnings as errors.
if (($# == 0)); then
  echo "== plain Release build and test"
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release
  ctest --test-dir build/release --output-on-failure -j 8
fi

# The full run also fuzzes every target for TAVRO_FUZZ_SECONDS (default 20)
# each, a few minutes in all; 0 leaves the fuzzing out.
if (($# == 0)) && [[ "${TAVRO_FUZZ_SECONDS:-20}" != 0 ]]; then
  echo "== fuzz"
  scripts/fuzz.sh "${TAVRO_FUZZ_SECONDS:-20}"
fi
