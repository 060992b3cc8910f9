#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs them.
#   bench/run.sh          every size (10k, 100k, 1M listing lines); writes
#                         build/bench/results.json and prints the summary table
#   bench/run.sh --smoke  each benchmark once on the smallest size, and each
#                         speed trick off giving the same report (CI)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
scripts/deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
bench="build/bench/bench/zelmora_bench"

if [ "${1:-}" = "--smoke" ]; then
    "$bench" --benchmark_filter='/10000(/|$)' --benchmark_min_time=0.000001
    exec bench/tricks.sh --check 10000
fi

"$bench" --benchmark_out=build/bench/results.json --benchmark_out_format=json \
    --benchmark_min_time=0.5
python3 bench/summary.py build/bench/results.json
