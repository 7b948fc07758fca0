#!/usr/bin/env python3
"""Rounds of one-thread kernel rows beside their peers, on a shared machine.

Each round is one short process of a Google Benchmark program (pinned to one
core) that runs every named row --reps times, interleaved at random with the
others. A row's figure in a round is the least CPU time of the repetitions
(the repetition least disturbed by the other cores' traffic in the shared
cache; CPU time already leaves out time spent waiting for the core). Printed
per pair and size: the medians over the rounds of ours and the peer, the
median of the per-round ratios ours / peer and their spread, and the load
average beside every round.

    benchmarks/kernel-rounds.py --bench build/bench/benchmarks/bench_imageprims \\
        --core 13 --rounds 7 --kernel-set avx2 \\
        --pair Ours_SwapChannels_C4C3=Libyuv_ARGBToRAW --suffix one_thread:1

A pair names two rows (ours=peer) that run the same sizes; --suffix keeps the
sizes whose names hold it.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys


def one_round(args, rows):
    flt = "^(" + "|".join(re.escape(r) for r in rows) + ")/.*" + re.escape(args.suffix)
    env = dict(os.environ, OMP_WAIT_POLICY="passive")
    if args.kernel_set:
        env["ZAV_KERNEL_SET"] = args.kernel_set
    cmd = ["taskset", "-c", str(args.core), args.bench, "--benchmark_filter=" + flt,
           "--benchmark_repetitions=%d" % args.reps, "--benchmark_enable_random_interleaving=true",
           "--benchmark_format=json"]
    out = subprocess.run(cmd, env=env, check=True, capture_output=True, text=True).stdout
    doc = json.loads(out)
    best = {}
    for b in doc["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        ms = b["cpu_time"] * scale
        name = b["run_name"]
        best[name] = min(best.get(name, ms), ms)
    return doc["context"], best


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench", required=True)
    ap.add_argument("--core", type=int, required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--kernel-set", default="", help="ZAV_KERNEL_SET for the process (avx2)")
    ap.add_argument("--suffix", default="", help="keep the sizes whose names hold this")
    ap.add_argument("--pair", action="append", required=True, help="ours=peer")
    args = ap.parse_args()
    pairs = [p.split("=", 1) for p in args.pair]
    rows = sorted({r for p in pairs for r in p})
    per = {}  # (ours, peer, args) -> list of (ours ms, peer ms)
    kernel_set = "?"
    loads = []
    for r in range(args.rounds):
        load = open("/proc/loadavg").read().split()[:3]
        loads.append(float(load[0]))
        ctx, best = one_round(args, rows)
        kernel_set = ctx.get("kernel set", kernel_set)
        print("round %d: load %s" % (r + 1, " ".join(load)), file=sys.stderr, flush=True)
        for ours, peer in pairs:
            for name, ms in best.items():
                if not name.startswith(ours + "/"):
                    continue
                size = name[len(ours):]
                other = best.get(peer + size)
                if other is not None:
                    per.setdefault((ours, peer, size), []).append((ms, other))
    loads.append(float(open("/proc/loadavg").read().split()[0]))
    print("kernel set: %s, core %d, %d rounds of %d interleaved repetitions, load average %.1f-%.1f" %
          (kernel_set, args.core, args.rounds, args.reps, min(loads), max(loads)))
    print("%-34s %-22s %-34s %8s %8s %6s %s" % ("ours", "peer", "size", "ours ms", "peer ms", "ratio", "spread"))
    for (ours, peer, size), vals in per.items():
        ratios = [a / b for a, b in vals]
        print("%-34s %-22s %-34s %8.3f %8.3f %6.2f %.2f-%.2f" %
              (ours, peer, size.strip("/"), statistics.median(a for a, _ in vals),
               statistics.median(b for _, b in vals), statistics.median(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
