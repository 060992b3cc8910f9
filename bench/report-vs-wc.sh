#!/usr/bin/env bash
# zelmora-report from start to exit against wc -l on the same generated
# listing, in paired, alternating rounds (bench/paired.py): the medians of
# wall and user+sys CPU time, the median of the per-round ratios, and the
# peak resident memory against the listing's size.
#   bench/report-vs-wc.sh [LINES] [ROUNDS]   1,000,000 listing lines and 21 rounds by default
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh
lines="${1:-1000000}"
rounds="${2:-21}"
cmake --preset bench >/dev/null
cmake --build --preset bench --target zelmora-report zelmora_make_listing >/dev/null
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
project="$(build/bench/bench/zelmora_make_listing "$folder" "$lines")"
listing="${project%.*}.lst"
report="$root/build/bench/zelmora-report"

python3 bench/paired.py -n "$rounds" "wc -l $listing" "$report $project"
# The peak from a small parent (GNU time), not from a copy of the Python one.
peak_kb=$(/usr/bin/time -f %M "$report" "$project" 2>&1 >/dev/null | tail -1)
awk -v p="$peak_kb" -v b="$(stat -c %s "$listing")" 'BEGIN {
    printf "peak resident %.1f MB (the mapped listing included), listing %.1f MB: %.2f x (goal <= 1.5 x)\n",
           p / 1024, b / 1048576, p * 1024 / b }'
