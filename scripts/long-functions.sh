#!/usr/bin/env bash
# Lists the product's functions over N lines (default 60), blank lines and
# comments included, by clang-tidy's readability-function-size check: each as
# FILE:LINE, its name and its length. Tests, benchmarks, fuzz targets and the
# generated definition tables are left out. A function that stays long says
# why in a comment above it; this list is where to look, not a verdict.
#
# Usage: scripts/long-functions.sh [N] [-h|--help]
# Reads build/default/compile_commands.json: run scripts/build.sh default first.
# TAVRO_STYLE_JOBS sets how many tidy runs go at once (default: the processors).
set -euo pipefail
cd "$(dirname "$0")/.."

lines=60
for arg in "$@"; do
  case "$arg" in
    -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *[!0-9]* | '') echo "long-functions: '$arg' is not a number of lines (see --help)" >&2; exit 2 ;;
    *) lines=$arg ;;
  esac
done

clang_tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[[ -n "$clang_tidy" ]] || { echo "long-functions: clang-tidy not found (scripts/setup.sh installs it)" >&2; exit 2; }
[[ -f build/default/compile_commands.json ]] ||
  { echo "long-functions: build/default/compile_commands.json is missing: run scripts/build.sh default" >&2; exit 2; }

config="{Checks: '-*,readability-function-size', CheckOptions: [{key: readability-function-size.LineThreshold, value: $lines}]}"
git ls-files '*.cpp' | grep -v -e '^tests/' -e '^bench/' -e '^fuzz/' -e '^defs/' -e '^samples/' |
  xargs -P "${TAVRO_STYLE_JOBS:-$(nproc)}" -n 8 "$clang_tidy" -p build/default --quiet \
    --extra-arg=-Wno-unknown-warning-option -config="$config" 2>/dev/null |
  sed -n -E "s|^$PWD/||; s|^([^:]+:[0-9]+):[0-9]+: warning: function '([^']+)'.*|\1 \2|p; s|.* note: ([0-9]+) lines including.*|  \1 lines|p" |
  paste -d' ' - - | sort -u
