#!/usr/bin/env bash
# zelmora-report from start to exit against wc -l on the same generated
# listing, the least-disturbed (fastest) of nine runs each, and their ratio.
#   bench/report-vs-wc.sh [LINES]     1,000,000 listing lines by default
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
lines="${1:-1000000}"
cmake --preset bench >/dev/null
cmake --build --preset bench --target zelmora-report zelmora_make_listing >/dev/null
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
project="$(build/bench/bench/zelmora_make_listing "$folder" "$lines")"
listing="${project%.*}.lst"

# The fastest of nine runs, in microseconds; the output goes nowhere.
fastest() {
    local best=""
    for _ in 1 2 3 4 5 6 7 8 9; do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        local took=$(((end - start) / 1000))
        if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    done
    echo "$best"
}

"$root/build/bench/zelmora-report" "$project" >/dev/null # warm the page cache
wc_us=$(fastest wc -l "$listing")
report_us=$(fastest "$root/build/bench/zelmora-report" "$project")
awk -v l="$lines" -v w="$wc_us" -v r="$report_us" 'BEGIN {
    printf "%d listing lines: wc -l %.1f ms, zelmora-report %.1f ms, %.1f x (goal <= 8 x)\n",
           l, w / 1000, r / 1000, r / w }'
