#!/usr/bin/env python3
"""Paired, alternating runs of two or more commands: on a shared machine the
load changes from one second to the next, so each round runs every command
once, back to back, and the ratios are taken round by round.

    bench/paired.py [-n ROUNDS] [--json FILE] 'wc -l FILE' 'zelmora-report PROJECT' ...

Prints per command the median wall time, the median user+sys CPU time and the
largest peak resident memory; then each command's median ratio to the first
(wall and CPU, the median of the per-round ratios). Output goes to /dev/null.

--benchmark-time: the commands are Google Benchmark runs printing JSON
(--benchmark_format=json); their benchmarks' real time, not the process's,
stands for the wall time. --json FILE also writes the figures to FILE.
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import time

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def benchmark_seconds(output):
    runs = json.loads(output)["benchmarks"] if output.strip() else []
    if not runs:
        raise SystemExit("the benchmark run matched no benchmark")
    return sum(b["real_time"] * UNITS[b["time_unit"]] for b in runs)


def run(argv, benchmark_time):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        proc = subprocess.Popen(
            argv, stdout=subprocess.PIPE if benchmark_time else null, stderr=null
        )
        output = proc.stdout.read() if benchmark_time else None
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"{argv[0]} failed with status {status}")
    if benchmark_time:
        wall = benchmark_seconds(output)
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", "--rounds", type=int, default=21)
    parser.add_argument("-w", "--warmup", type=int, default=2)
    parser.add_argument("--benchmark-time", action="store_true")
    parser.add_argument("--json")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    commands = [shlex.split(c) for c in args.commands]
    for _ in range(args.warmup):
        for argv in commands:
            run(argv, args.benchmark_time)
    results = [[] for _ in commands]
    for _ in range(args.rounds):
        for i, argv in enumerate(commands):
            results[i].append(run(argv, args.benchmark_time))
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    figures = []
    for rows in results:
        ratios = [r[0] / b[0] for r, b in zip(rows, results[0])]
        quartiles = statistics.quantiles(ratios, n=4) if len(ratios) > 1 else [1, 1, 1]
        figures.append({
            "wall_ms": statistics.median(r[0] for r in rows) * 1000,
            "cpu_ms": statistics.median(r[1] for r in rows) * 1000,
            "peak_mb": max(r[2] for r in rows) / 1024,
            "wall_ratio": statistics.median(ratios),
            # Half the interquartile range of the per-round ratios: the noise.
            "wall_ratio_spread": (quartiles[2] - quartiles[0]) / 2,
            "cpu_ratio": statistics.median(r[1] / b[1] for r, b in zip(rows, results[0])),
        })
    print(f"{args.rounds} rounds, load average {load} on {os.cpu_count()} cores")
    for command, f in zip(args.commands, figures):
        print(f"  {command}: wall {f['wall_ms']:.1f} ms, user+sys {f['cpu_ms']:.1f} ms,"
              f" peak {f['peak_mb']:.1f} MB")
    for command, f in list(zip(args.commands, figures))[1:]:
        print(f"  {command} / first: wall {f['wall_ratio']:.2f} x, user+sys {f['cpu_ratio']:.2f} x")
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"rounds": args.rounds, "load": load,
                       "commands": [dict(command=c, **f) for c, f in zip(args.commands, figures)]},
                      out, indent=1)


if __name__ == "__main__":
    main()
