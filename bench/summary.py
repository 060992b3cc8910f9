#!/usr/bin/env python3
"""Prints the benchmark results as the table of docs/performance-log.md, with the
ratios the targets are stated in."""
import json
import sys

data = json.load(open(sys.argv[1]))
runs = {}
for b in data["benchmarks"]:
    name = b["name"].split("/")
    runs[(name[0], int(name[1]))] = b


def ms(bench, size):
    b = runs.get((bench, size))
    if not b:
        return None
    t = b["real_time"]
    return t if b["time_unit"] == "ms" else t / 1e6


sizes = sorted({s for (_, s) in runs})
rows = [
    ("Floor: wc -l", "BM_Floor_WcL"),
    ("Floor: read + count lines in-process", "BM_Floor_ReadAndCountLines"),
    ("Load and split", "BM_LoadAndSplit"),
    ("FindSection (both headers)", "BM_FindSection"),
    ("Location stage (both sections)", "BM_LocationStage"),
    ("Routines attribution scan", "BM_RoutinesScan"),
    ("Constants attribution scan", "BM_ConstantsScan"),
    ("Load and analysis", "BM_LoadAndAnalyze"),
    ("Grid fill and ordering", "BM_GridFillAndOrder"),
    ("Item report (All__)", "BM_ItemReport"),
    ("Treemap layout", "BM_TreemapLayout"),
    ("Treemap window: new data and paint", "BM_TreemapWindow"),
    ("zelmora-report, start to exit", "BM_ReportTool_EndToEnd"),
    ("Window reload to idle", "BM_WindowReload"),
    ("Literal baseline reload", "BM_LiteralBaselineReload"),
]
print("| Stage (ms) | " + " | ".join(f"{s:,} lines" for s in sizes) + " |")
print("|---|" + "---:|" * len(sizes))
for label, bench in rows:
    cells = []
    for s in sizes:
        v = ms(bench, s)
        cells.append("-" if v is None else f"{v:.2f}")
    print(f"| {label} | " + " | ".join(cells) + " |")

print()
big = max(sizes)
mid = sorted(sizes)[-2] if len(sizes) > 1 else big
wc = ms("BM_Floor_WcL", big)
load = ms("BM_LoadAndAnalyze", big)
reload = ms("BM_WindowReload", big)
literal = ms("BM_LiteralBaselineReload", big)
w = runs.get(("BM_WindowReload", big), {})
print("| Target | Measured | Goal |")
print("|---|---:|---:|")
if wc and load:
    print(f"| Load and analysis / wc -l, {big:,} lines | {load / wc:.1f} x | <= 10 x |")
if reload:
    print(f"| Window reload to idle, {big:,} lines | {reload:.0f} ms | <= 500 ms |")
if reload and literal:
    print(f"| Literal baseline / reload | {literal / reload:.0f} x | >= 20 x |")
if w:
    print(f"| Longest gap between two pumps during a reload | {w.get('max_pump_gap_ms', 0):.1f} ms | <= 50 ms |")
    print(f"| Peak memory above idle / listing size | {w.get('peak_per_listing', 0):.2f} x | <= 3 x |")
for bench in ("BM_LoadAndAnalyze", "BM_WindowReload"):
    a, b = ms(bench, mid), ms(bench, big)
    if a and b and big != mid:
        print(f"| {bench[3:]}: time at {big:,} / time at {mid:,} lines | {b / a:.1f} x | <= 11 x |")
