#!/usr/bin/env bash
# What each speed trick earns: zelmora-report on the generated listings and the
# window's reload, all tricks on against one trick off, paired in alternating
# rounds (bench/paired.py), one pair per trick. Gain: how much longer the run
# takes with the trick off, in % of the run with all on (the median of the
# per-round ratios, ± half their interquartile range); a trick keeps its place
# from 3 % on, the noise taken off. Each trick off must also give the same
# report, byte for byte.
#   bench/tricks.sh [LINES...] [--rounds N]   1,000,000 and 100,000 lines, 21 rounds by default
#   bench/tricks.sh --check [LINES...]        only the same reports, no timing
# Listings come from $ZELMORA_LISTINGS/*/BenchLINES.mcpds where that folder is
# set and holds one, else they are generated; the window's reload
# runs on the benchmarks' own listing of that size (10,000, 100,000 or 1,000,000).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh
rounds=21
check=
sizes=()
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --check) check=1; shift ;;
    *) sizes+=("$1"); shift ;;
    esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 100000)
cmake --preset bench >/dev/null
cmake --build --preset bench --target zelmora_tuned_report zelmora_bench zelmora_make_listing >/dev/null
tuned="$root/build/bench/bench/zelmora_tuned_report"
bench="$root/build/bench/bench/zelmora_bench"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
mapfile -t tricks < <("$tuned" --tricks)

# row NAME TRICK [paired.py options] COMMANDS: one row of the table.
row() {
    local name="$1" trick="$2"
    shift 2
    python3 bench/paired.py -n "$rounds" --json "$folder/pair.json" "$@" >&2
    python3 - "$name" "$trick" "$folder/pair.json" <<'PY'
import json, sys
on, off = json.load(open(sys.argv[3]))["commands"]
gain, spread = (off["wall_ratio"] - 1) * 100, off["wall_ratio_spread"] * 100
verdict = ("keeps its place" if gain - spread >= 3 else "drop" if gain + spread < 3
           else "within the noise: more rounds")
print(f"| {sys.argv[1]} | {sys.argv[2]} | {on['wall_ms']:.1f} | {off['wall_ms']:.1f} "
      f"| {gain:+.1f} ± {spread:.1f} | {verdict} |")
PY
}

table="$folder/table"
echo "| Run | Trick off | ms on | ms off | gain % | Verdict |" >"$table"
echo "|---|---|---:|---:|---:|---|" >>"$table"
for lines in "${sizes[@]}"; do
    project=
    if [ -n "${ZELMORA_LISTINGS:-}" ]; then
        project="$(compgen -G "$ZELMORA_LISTINGS/*/Bench$lines.mcpds" | head -1 || true)"
    fi
    [ -n "$project" ] || project="$(build/bench/bench/zelmora_make_listing "$folder" "$lines")"
    "$tuned" "$project" >"$folder/on.txt"
    for trick in "${tricks[@]}"; do
        "$tuned" --trick-off "$trick" "$project" | cmp -s - "$folder/on.txt" ||
            { echo "$trick off changes the report on $project" >&2; exit 1; }
    done
    [ -z "$check" ] || continue
    for trick in "${tricks[@]}"; do
        row "report $lines" "$trick" "$tuned $project" "$tuned --trick-off $trick $project" >>"$table"
    done
    window="--benchmark_filter=^BM_WindowReload/$lines(/|\$) --benchmark_format=json --benchmark_min_time=0.5"
    for trick in "${tricks[@]}"; do
        row "window $lines" "$trick" --benchmark-time "$bench $window" \
            "$bench --trick-off $trick $window" >>"$table"
    done
done
[ -n "$check" ] && echo "every trick off gives the same reports" || cat "$table"
