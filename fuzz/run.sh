#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz, build/fuzz) and runs each for
# SECONDS (default 60) on a copy of its seed corpus in fuzz/corpus/, which is
# never written. Exits non-zero when any target finds something: a crash,
# a leak, undefined behaviour, a broken invariant or a hang. Reproducers and
# logs stay in build/fuzz/findings/; replay one with
#   build/fuzz/fuzz/<target> build/fuzz/findings/<target>/crash-...
#   fuzz/run.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: fuzz/run.sh [SECONDS]" >&2
    exit 2
fi
cd "$root"

scripts/deps.sh
# Another build may run beside this one: the machine has two cores.
flock /tmp/zelmora-build.lock cmake --preset fuzz >/dev/null
flock /tmp/zelmora-build.lock cmake --build --preset fuzz -j2

# Longest input per target: room for a real file, small enough to stay fast.
targets=(
    "fuzz_analysis 16384"
    "fuzz_log 4096"
    "fuzz_project 2048"
    "fuzz_ini 2048"
    "fuzz_text_routines 512"
)

# Scratch files go to memory where possible: the ini writes fsync every time.
base="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    base=/dev/shm
fi
work="$(mktemp -d "$base/zelmora-fuzz-run.XXXXXX")"
trap 'rm -rf "$work"' EXIT
findings="$root/build/fuzz/findings"

failed=()
for entry in "${targets[@]}"; do
    read -r target maxLen <<<"$entry"
    corpus="$work/corpus/$target"
    rm -rf "${findings:?}/$target" # reproducers of earlier runs would mislead
    mkdir -p "$corpus" "$work/tmp/$target" "$findings/$target"
    cp fuzz/corpus/"$target"/* "$corpus"/
    options=(-max_total_time="$seconds" -max_len="$maxLen" -timeout=10 -rss_limit_mb=2048
             -print_final_stats=1 -artifact_prefix="$findings/$target/")
    if [ -f "fuzz/$target.dict" ]; then
        options+=(-dict="fuzz/$target.dict")
    fi
    log="$findings/$target/last-run.log"
    echo "== $target: ${seconds}s, inputs up to $maxLen bytes"
    status=0
    TMPDIR="$work/tmp/$target" "build/fuzz/fuzz/$target" "${options[@]}" "$corpus" >"$log" 2>&1 ||
        status=$?
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed 's/^/   /' || true
    if [ "$status" -ne 0 ]; then
        echo "   FINDING (exit $status); log: $log"
        grep -E -A12 'ERROR: |runtime error|invariant broken|uncaught exception' "$log" | head -40 |
            sed 's/^/   | /' || true
        ls "$findings/$target" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' |
            sed "s|^|   reproducer: $findings/$target/|" || true
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "Findings in: ${failed[*]}"
    exit 1
fi
echo "No findings in ${#targets[@]} targets, ${seconds}s each."
