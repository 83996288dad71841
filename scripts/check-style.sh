#!/usr/bin/env bash
# Checks the pinned style of the tree's C++: the layout of .clang-format on every
# tracked source and header, and the checks of .clang-tidy on every file the
# default build compiles. Fails when either finds a violation, naming each file
# and line.
#
# Usage: scripts/check-style.sh [--fix] [--format-only | --tidy-only] [-h|--help]
#   --fix          rewrite the files in the .clang-format layout, and nothing
#                  else (tidy's fixes want a reader: run the check after)
#   --format-only  only the layout
#   --tidy-only    only the tidy checks
# Tidy reads build/default/compile_commands.json: run scripts/build.sh default
# first; over the whole tree it takes a few minutes. TAVRO_STYLE_JOBS sets how
# many tidy runs go at once (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0 format=1 tidy=1
for arg in "$@"; do
  case "$arg" in
    --fix) fix=1 tidy=0 ;;
    --format-only) tidy=0 ;;
    --tidy-only) format=0 ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "check-style: unknown option '$arg' (see --help)" >&2; exit 2 ;;
  esac
done

clang_format=$(command -v clang-format-14 || command -v clang-format || true)
clang_tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
jobs=${TAVRO_STYLE_JOBS:-$(nproc)}

# Every tracked C++ file except the generated definition tables' sources and
# the samples, which keep the layout of the tools that made them.
mapfile -t sources < <(git ls-files '*.cpp' '*.h' | grep -v -e '^defs/' -e '^samples/')

failed=0
if ((format)); then
  [[ -n "$clang_format" ]] || { echo "check-style: clang-format not found (scripts/setup.sh installs it)" >&2; exit 2; }
  if ((fix)); then
    printf '%s\0' "${sources[@]}" | xargs -0 -P "$jobs" -n 16 "$clang_format" -i --style=file
    echo "check-style: formatted ${#sources[@]} files"
  elif ! printf '%s\0' "${sources[@]}" | xargs -0 -P "$jobs" -n 16 "$clang_format" --dry-run --Werror --style=file; then
    echo "check-style: the files above are not in the .clang-format layout (scripts/check-style.sh --fix)" >&2
    failed=1
  fi
fi

if ((tidy)); then
  [[ -n "$clang_tidy" ]] || { echo "check-style: clang-tidy not found (scripts/setup.sh installs it)" >&2; exit 2; }
  db=build/default/compile_commands.json
  [[ -f "$db" ]] || { echo "check-style: $db is missing: run scripts/build.sh default first" >&2; exit 2; }
  # The files the build compiles, each once, without those the build generates.
  # The build uses GCC; flags that only GCC knows are not tidy's concern.
  mapfile -t units < <(python3 -c '
import json, sys
root = sys.argv[2]
seen = sorted({e["file"] for e in json.load(open(sys.argv[1]))})
print("\n".join(f for f in seen if f.startswith(root + "/") and "/build/" not in f))' "$db" "$PWD")
  log=$(mktemp "${TMPDIR:-/tmp}/tavro-tidy.XXXXXX")
  trap 'rm -f "$log"' EXIT
  printf '%s\0' "${units[@]}" | xargs -0 -P "$jobs" -n 4 "$clang_tidy" -p build/default --quiet --extra-arg=-Wno-unknown-warning-option >"$log" 2>/dev/null || true
  if grep -q -E ': (warning|error):' "$log"; then
    grep -E -A3 ': (warning|error):' "$log" >&2
    echo "check-style: clang-tidy found $(grep -c -E ': (warning|error):' "$log") problems (.clang-tidy)" >&2
    failed=1
  else
    echo "check-style: clang-tidy clean over ${#units[@]} files"
  fi
fi
exit "$failed"
