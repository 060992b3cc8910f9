#!/usr/bin/env bash
# Runs zelmora-report through a fixed set of runs (every format, the call
# graph, source lines, RAM, budgets, a baseline, bad usage) on the sample, the
# fixtures of every family and, when given, more projects, and keeps each
# run's standard output, standard error and exit status in OUTDIR. Two builds'
# folders compared with `diff -r` show every byte a change altered.
#   scripts/report-runs.sh REPORT OUTDIR [PROJECT...]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
report="$(realpath "$1")"
out="$(realpath -m "$2")"
shift 2
mkdir -p "$out"
cd "$root"

projects=(examples/Conveyor/Conveyor.mcpds tests/fixtures/builds/new/Proj.mppi)
for p in tests/fixtures/calls/*/*.zcp tests/fixtures/ram/*/*.zcp tests/fixtures/units/*/*.zcp; do
    projects+=("$p")
done
projects+=("$@")

run() {
    local name="$1"
    shift
    "$report" "$@" >"$out/$name.out" 2>"$out/$name.err"
    echo $? >"$out/$name.rc"
}

for p in "${projects[@]}"; do
    key="$(echo "$p" | tr '/.' '__')"
    run "$key.text" "$p"
    for f in csv json markdown html; do
        run "$key.$f" "$p" --format "$f"
    done
    run "$key.cp1252" "$p" --encoding cp1252 --modules-by size --items-by size
    run "$key.calls" "$p" --calls
    for f in json markdown html; do
        run "$key.calls.$f" "$p" --calls --format "$f"
    done
    run "$key.why" "$p" --why main
    run "$key.why_" "$p" --why _main
    run "$key.lines" "$p" --lines
    run "$key.lines.md" "$p" --lines 5 --format markdown
    run "$key.both" "$p" --memory both
    run "$key.ram.csv" "$p" --memory ram --format csv
    run "$key.budgets" "$p" --max-total 50% --warn-total 10% --max-unit "(no unit)=1"
    run "$key.ram-budgets" "$p" --max-ram 50% --warn-ram 1
    run "$key.depth-hw" "$p" --max-depth hw
    run "$key.depth" "$p" --max-depth 3
done

new=tests/fixtures/builds/new/Proj.mppi
old=tests/fixtures/builds/old/Proj.mppi
run baseline "$new" --baseline "$old"
run baseline.json "$new" --baseline "$old" --format json
run baseline.md "$new" --baseline "$old" --format markdown --top 2
run baseline.hide "$new" --baseline tests/fixtures/builds/old/Proj.lst --hide-unchanged
run baseline.growth "$new" --baseline "$old" --max-growth 1 --warn-growth 1
run bad.missing tests/fixtures/none/None.mppi
run bad.listing tests/fixtures/builds/new/Proj.lst
run bad.option "$new" --format yaml
run bad.ignored "$new" --calls --baseline "$old"
exit 0
