#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for a bounded time, starting
# from its seeds in fuzz/corpus/. Fails when any target finds a crash, a hang,
# a leak or a sanitizer report; the input that did it is kept in
# <build>/fuzz-findings/.
#
# Usage: scripts/fuzz.sh [SECONDS-PER-TARGET] [TARGET...]
#   SECONDS-PER-TARGET  default 20
#   TARGET              names as in fuzz/CMakeLists.txt (apdu, host_log, ...);
#                       default: every target that is in the CI run
# Environment: TAVRO_FUZZ_BUILD_DIR (default build/fuzz), TAVRO_FUZZ_JOBS
# (targets run at once; default half the processors), TAVRO_FUZZ_TIMEOUT
# (seconds one input may take before it counts as a hang; default 10).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
shift || true
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz: seconds per target must be a whole number, not '$seconds'" >&2; exit 2; }
build=${TAVRO_FUZZ_BUILD_DIR:-build/fuzz}
cpus=$(nproc)
jobs=${TAVRO_FUZZ_JOBS:-$(( cpus > 1 ? cpus / 2 : 1 ))}
timeout=${TAVRO_FUZZ_TIMEOUT:-10}

scripts/setup.sh
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target fuzzers

list="$build/fuzz-targets.tsv"
[[ -f "$list" ]] || { echo "fuzz: $list is missing after the build" >&2; exit 1; }
findings="$build/fuzz-findings"
logs="$build/fuzz-logs"
mkdir -p "$findings" "$logs"

declare -A wanted=()
for t in "$@"; do wanted[$t]=1; done

run_one() {
  local name=$1 binary=$2 seeds=$3 dict=$4
  local work="$build/fuzz-corpus/$name"
  mkdir -p "$work"
  local args=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -malloc_limit_mb=2048
              -artifact_prefix="$findings/$name-" -print_final_stats=1)
  [[ "$dict" != - ]] && args+=(-dict="$dict")
  # New inputs go to the work folder; the seeds in the source tree stay as they are.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
  LSAN_OPTIONS=suppressions=$PWD/cmake/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$binary" "${args[@]}" "$work" "$seeds" >"$logs/$name.log" 2>&1
}

names=() pids=() failed=()
collect() {
  local i=$1
  if wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]}: clean ($(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/${names[$i]}.log" | awk '{print $2}') runs)"
  else
    echo "fuzz: ${names[$i]}: FINDING, see $logs/${names[$i]}.log" >&2
    grep -E 'ERROR: |FINDING: |SUMMARY: |Test unit written|runtime error' "$logs/${names[$i]}.log" | head -20 >&2 || true
    failed+=("${names[$i]}")
  fi
}

running=0 first=0
while IFS=$'\t' read -r name binary seeds dict ci; do
  [[ -n "$name" ]] || continue
  if ((${#wanted[@]} > 0)); then
    [[ -n "${wanted[$name]:-}" ]] || continue
  elif [[ "$ci" != yes ]]; then
    echo "fuzz: $name: left out of this run (see fuzz/CMakeLists.txt)"
    continue
  fi
  [[ -d "$seeds" ]] || { echo "fuzz: $name has no seed folder $seeds" >&2; exit 1; }
  echo "fuzz: $name: ${seconds}s"
  run_one "$name" "$binary" "$seeds" "$dict" &
  names+=("$name") pids+=($!)
  running=$((running + 1))
  if ((running >= jobs)); then
    collect "$first"
    first=$((first + 1)) running=$((running - 1))
  fi
done <"$list"
for ((i = first; i < ${#pids[@]}; i++)); do collect "$i"; done

if ((${#wanted[@]} > 0)) && ((${#names[@]} != ${#wanted[@]})); then
  echo "fuzz: unknown target among: $* (known: $(cut -f1 "$list" | tr '\n' ' '))" >&2
  exit 2
fi
if ((${#failed[@]} > 0)); then
  echo "fuzz: findings in ${failed[*]}; inputs in $findings" >&2
  exit 1
fi
echo "fuzz: ${#names[@]} targets ran clean"
