#!/usr/bin/env bash
# Builds every benchmark of bench/ and runs them one after another. Each line
# of the output is one benchmark: its name, its time, its input size (the
# counters: MB, commands, responses, script_bytes, area_bytes, apdus, ...) and
# its rate (items_per_second, bytes_per_second). The JSON of each run is kept
# in <build dir>/bench-results/. At the end, the goals side by side: each a
# ratio to a floor measured in the same run (scripts/bench_summary.py).
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/bench.sh [--quick] [--build-dir DIR] [--filter REGEX] [--help]

Builds the benchmark executables (bench_*) and runs each of them.

  --quick          small inputs and short runs: host logs of 2 and 8 MB
                   (unless TAVRO_HOSTLOG_BENCH_MB is set), a whole-process host
                   log of 20 MB (unless TAVRO_PROCESS_HOSTLOG_MB is set),
                   0.05 s a benchmark
  --build-dir DIR  build in DIR (configured like the default preset when new)
                   instead of the default preset's folder, build/default
  --filter REGEX   run only the benchmarks whose name matches (Google
                   Benchmark's --benchmark_filter)
  --help           this text

Benchmarks are never part of CTest; this script is how they are run.
EOF
}

quick=0
build_dir=""
filter=""
while (($# > 0)); do
  case "$1" in
    --quick) quick=1 ;;
    --build-dir)
      (($# >= 2)) || { echo "bench.sh: --build-dir needs a folder" >&2; exit 2; }
      build_dir=$2
      shift
      ;;
    --filter)
      (($# >= 2)) || { echo "bench.sh: --filter needs a regular expression" >&2; exit 2; }
      filter=$2
      shift
      ;;
    --help | -h) usage; exit 0 ;;
    *) echo "bench.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

cd "$(dirname "$0")/.."
root=$(pwd)

if [[ -z "$build_dir" ]]; then
  cmake --preset default >/dev/null
  build_dir="$root/build/default"
  cmake --build --preset default --target benchmarks
else
  if [[ ! -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$build_dir" --target benchmarks
fi

if ((quick)); then
  export TAVRO_HOSTLOG_BENCH_MB=${TAVRO_HOSTLOG_BENCH_MB:-2,8}
  export TAVRO_PROCESS_HOSTLOG_MB=${TAVRO_PROCESS_HOSTLOG_MB:-20}
fi

results="$build_dir/bench-results"
mkdir -p "$results"

mapfile -t executables < <(find "$build_dir/bench" -type f -perm -u+x -name 'bench_*' | sort)
((${#executables[@]} > 0)) || { echo "bench.sh: no benchmark executable in $build_dir/bench" >&2; exit 1; }

# The benchmarks read no settings or data of the user's: a fresh home of the run's own.
bench_home=$(mktemp -d)
trap 'rm -rf "$bench_home"' EXIT
export XDG_CONFIG_HOME="$bench_home/config" KESTRIX50_HOME="$bench_home/home"
mkdir -p "$XDG_CONFIG_HOME"

echo "== machine: $(nproc) cores, $(uname -srm), load average $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for exe in "${executables[@]}"; do
  name=$(basename "$exe")
  args=(--benchmark_out="$results/$name.json" --benchmark_out_format=json)
  ((quick)) && args+=(--benchmark_min_time=0.05)
  [[ -n "$filter" ]] && args+=(--benchmark_filter="$filter")
  echo
  echo "== $name"
  if ! "$exe" "${args[@]}"; then
    echo "bench.sh: $name failed" >&2
    status=1
  fi
done

# node-tlv, the open decoder the TLV analysis is compared with, installed from
# npm into the benchmark's own folder (never into the tree's other parts).
node_json="$results/node-tlv.json"
rm -f "$node_json"
node_dir="$root/bench/interp/node-tlv"
if command -v node >/dev/null && command -v npm >/dev/null; then
  if [[ -d "$node_dir/node_modules/node-tlv" ]] || (cd "$node_dir" && npm install --no-audit --no-fund >&2); then
    echo
    echo "== node-tlv"
    node "$node_dir/decode.js" "$root/tests/fixtures" $( ((quick)) && echo 1 || echo 3) | tee "$node_json"
  else
    echo "bench.sh: npm could not install node-tlv; its comparison is left out" >&2
  fi
else
  echo "bench.sh: node or npm is missing; the node-tlv comparison is left out" >&2
fi

python3 "$root/scripts/bench_summary.py" "$results" "$node_json"
exit $status
