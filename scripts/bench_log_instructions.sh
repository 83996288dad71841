#!/usr/bin/env bash
# Log generation's growth counted in instructions rather than time: Valgrind's
# callgrind counts the instructions of clsJavaCard::PrepareLog alone for logs
# of 10 000 and 100 000 commands (bench_simcard_log's records). The counts do
# not depend on the machine's load, so the ratio repeats where the timed one
# of scripts/bench.sh moves from run to run; what it leaves out is the memory
# system (page faults, caches).
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/bench_log_instructions.sh [--build-dir DIR] [--help]

Builds bench_simcard_log and prints the instructions of one log generation
of 10 000 and of 100 000 commands, counted by valgrind --tool=callgrind,
and their ratio (linear growth gives 10).

  --build-dir DIR  the build folder (default: build/default, the default preset's)
  --help           this text
EOF
}

build_dir=""
while (($# > 0)); do
  case "$1" in
    --build-dir)
      (($# >= 2)) || { echo "bench_log_instructions.sh: --build-dir needs a folder" >&2; exit 2; }
      build_dir=$2
      shift
      ;;
    --help | -h) usage; exit 0 ;;
    *) echo "bench_log_instructions.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done
command -v valgrind >/dev/null || { echo "bench_log_instructions.sh: valgrind is not installed" >&2; exit 1; }

cd "$(dirname "$0")/.."
if [[ -z "$build_dir" ]]; then
  cmake --preset default >/dev/null
  build_dir=build/default
fi
cmake --build "$build_dir" --target bench_simcard_log >/dev/null
exe="$build_dir/bench/simcard/bench_simcard_log"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" KESTRIX50_HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME"

for n in 10000 100000; do
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$n" \
    --toggle-collect='*clsJavaCard::PrepareLog*' \
    "$exe" --benchmark_filter="^BM_PrepareLog/$n/" --benchmark_min_time=0.000001 \
    --benchmark_out="$work/bench.$n.json" --benchmark_out_format=json >/dev/null 2>"$work/valgrind.$n.txt" \
    || { cat "$work/valgrind.$n.txt" >&2; exit 1; }
done

python3 - "$work" <<'EOF'
import json
import re
import sys

work = sys.argv[1]
per_log = {}
for n in (10000, 100000):
    with open(f"{work}/callgrind.{n}") as f:
        total = next(int(m.group(1)) for line in f if (m := re.match(r"totals:\s+(\d+)", line)))
    with open(f"{work}/bench.{n}.json") as f:
        runs = [b for b in json.load(f)["benchmarks"] if b.get("run_type") == "iteration"]
    # A first run longer than the minimum time is the only one, so the count
    # covers exactly the generations reported.
    if len(runs) != 1:
        sys.exit(f"bench_log_instructions.sh: {len(runs)} runs of {n} commands reported, not 1")
    per_log[n] = total / runs[0]["iterations"]
    print(f"  log generation of {n:>6} commands: {per_log[n] / 1e6:10.1f} M instructions")
print(f"  100k / 10k (instructions): {per_log[100000] / per_log[10000]:.2f}   (linear: 10)")
EOF
