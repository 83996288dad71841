#!/usr/bin/env python3
"""The goals of the benchmarks side by side, each a ratio to a floor measured
in the same run, from the JSON that scripts/bench.sh keeps.

Usage: bench_summary.py RESULTS_DIR [NODE_TLV_JSON]
"""
import json
import os
import sys


def load(results, name):
    path = os.path.join(results, name + ".json")
    # An executable that --filter left with nothing to run writes no JSON.
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        return {}
    with open(path) as f:
        return {b["name"]: b for b in json.load(f).get("benchmarks", []) if b.get("run_type") == "iteration"}


def find(benchmarks, prefix):
    for name, b in benchmarks.items():
        if name.startswith(prefix):
            return b
    return None


def row(what, value, goal, better_below=True, noise=""):
    if value is None:
        print(f"  {what:<58} {'not run':>10}   goal {goal}")
        return
    ok = value <= goal if better_below else value >= goal
    sign = "<=" if better_below else ">="
    print(f"  {what:<58} {value:>10.2f}   goal {sign} {goal:<5} {'met' if ok else 'NOT MET'}{noise}")


def main():
    results = sys.argv[1]
    node = json.load(open(sys.argv[2])) if len(sys.argv) > 2 and os.path.exists(sys.argv[2]) else None
    process = load(results, "bench_process")
    interp = load(results, "bench_interp")
    simcard = load(results, "bench_simcard_log")

    def paired(prefix):
        b = find(process, prefix)
        if not b:
            return None, ""
        return b["ratio"], f"  (per run {b['ratio_min']:.2f}-{b['ratio_max']:.2f}; floor {b['floor_ms']:.2f} ms)"

    print("\n== goals: ratios to a floor measured in the same run")
    value, noise = paired("BM_StartupTlvAgainstCHello")
    row("tavro tlv HEX, whole process / C hello", value, 4, noise=noise)
    value, noise = paired("BM_TlvBatch10000AgainstOne")
    row("tavro tlv FILE of 10 000 responses / tavro tlv HEX", value, 10, noise=noise)
    analyse = find(interp, "BM_AnalyseTLV/default_dictionary")
    if analyse and node:
        row("TLV analysis in process / node-tlv, responses a second",
            analyse["items_per_second"] / node["responses_per_second"], 10, better_below=False,
            noise=f"  (node-tlv {node['responses_per_second'] / 1e3:.0f} k/s)")
    else:
        row("TLV analysis in process / node-tlv, responses a second", None, ">= 10")
    value, noise = paired("BM_HostlogAgainstWc")
    row("tavro hostlog / wc -l, same file", value, 6, noise=noise)
    hostlog = find(process, "BM_HostlogAgainstWc")
    row("tavro hostlog max RSS / file size", hostlog["rss_per_input"] if hostlog else None, 1)
    hostlog_split = load(results, "bench_hostlog")
    # Both sizes in each iteration; the two benchmarks of one size each are the fallback. The goal
    # is for ten times the log (a --quick run's 2 and 8 MB are no such pair).
    paired_split = find(hostlog_split, "BM_ReadAndSplitLargestAgainstSmallest")
    if paired_split and paired_split.get("small_MB", 0) > 0 and \
            round(paired_split["large_MB"] / paired_split["small_MB"]) == 10:
        row(f"host log read and split, {paired_split['large_MB']:.0f} MB / {paired_split['small_MB']:.0f} MB (time)",
            paired_split["ratio"], 10.5,
            noise=f"  (per run {paired_split['ratio_min']:.2f}-{paired_split['ratio_max']:.2f}; "
                  f"small {paired_split['small_ms']:.1f} ms)")
    else:
        small = find(hostlog_split, "BM_ReadAndSplitHostLog/20/")
        large = find(hostlog_split, "BM_ReadAndSplitHostLog/200/")
        row("host log read and split, 200 MB / 20 MB (time)",
            large["real_time"] / small["real_time"] if small and large else None, 10.5)
    value, noise = paired("BM_InterpretPinAgainstPlain")
    row("tavro interpret, enciphered-PIN sample / plain sample", value, 1.5, noise=noise)
    paired_logs = find(simcard, "BM_PrepareLog100kAgainst10k")
    if paired_logs:
        row("log generation, 100k commands / 10k commands (CPU time)", paired_logs["ratio"], 11,
            noise=f"  (per run {paired_logs['ratio_min']:.2f}-{paired_logs['ratio_max']:.2f}; "
                  f"10k {paired_logs['small_ms']:.1f} ms)")
        row("log generation, peak memory / log size (100k)", paired_logs["peak_per_log_byte"], 1.5)
    else:
        row("log generation, 100k commands / 10k commands (CPU time)", None, 11)


if __name__ == "__main__":
    main()
