#!/usr/bin/env python3
"""Paired, alternating runs of two or more commands: on a shared machine the
load changes from one second to the next, so each round runs every command
once, back to back, and the ratios are taken round by round.

    bench/paired.py [-n ROUNDS] 'wc -l FILE' 'zelmora-report PROJECT' ...

Prints per command the median wall time, the median user+sys CPU time and the
largest peak resident memory; then each command's median ratio to the first
(wall and CPU, the median of the per-round ratios). Output goes to /dev/null.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import time


def run(argv):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=null, stderr=null)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
    if status != 0:
        raise SystemExit(f"{argv[0]} failed with status {status}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-n", "--rounds", type=int, default=21)
    parser.add_argument("-w", "--warmup", type=int, default=2)
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    commands = [shlex.split(c) for c in args.commands]
    for _ in range(args.warmup):
        for argv in commands:
            run(argv)
    results = [[] for _ in commands]
    for _ in range(args.rounds):
        for i, argv in enumerate(commands):
            results[i].append(run(argv))
    with open("/proc/loadavg") as f:
        load = f.read().split()[0]
    print(f"{args.rounds} rounds, load average {load} on {os.cpu_count()} cores")
    for argv, rows in zip(args.commands, results):
        wall = statistics.median(r[0] for r in rows) * 1000
        cpu = statistics.median(r[1] for r in rows) * 1000
        rss = max(r[2] for r in rows) / 1024
        print(f"  {argv}: wall {wall:.1f} ms, user+sys {cpu:.1f} ms, peak {rss:.1f} MB")
    for argv, rows in list(zip(args.commands, results))[1:]:
        wall = statistics.median(r[0] / b[0] for r, b in zip(rows, results[0]))
        cpu = statistics.median(r[1] / b[1] for r, b in zip(rows, results[0]))
        print(f"  {argv} / first: wall {wall:.2f} x, user+sys {cpu:.2f} x")


if __name__ == "__main__":
    main()
