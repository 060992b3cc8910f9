#!/usr/bin/env bash
# Kills processes that write the settings file, many times at random moments,
# one writer or two at once, and checks after every kill that zelmora.ini is
# whole (one of the files a finished write leaves) and that no temporary or
# lock file piles up; at the end one more write must leave none at all.
# Run by hand, after building the writer:
#   cmake --build --preset dev --target zelmora_settings_writer
#   tests/tools/settings-kill-loop.sh [KILLS] [BUILD_DIR]
set -euo pipefail
kills="${1:-300}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
writer="${2:-$root/build/dev}/tests/zelmora_settings_writer"
if [ ! -x "$writer" ]; then
    echo "no $writer: build the target zelmora_settings_writer first" >&2
    exit 2
fi

work="$(mktemp -d)"
mkdir "$work/broken"
ini="$work/zelmora.ini"
head=$'; kept as it is\r\n'
printf '%s[ModuleOrder]\r\nIndex=1\r\n[FunctionOrder]\r\nIndex=2\r\n' "$head" >"$ini"
chmod 0640 "$ini"

# Every content a finished write can leave.
mkdir "$work/whole"
for m in 0 1; do
    for f in 0 1 2 3 4; do
        printf '%s[ModuleOrder]\r\nIndex=%s\r\n[FunctionOrder]\r\nIndex=%s\r\n' \
            "$head" "$m" "$f" >"$work/whole/$m$f"
    done
done
isWhole() {
    local candidate
    for candidate in "$work"/whole/*; do
        cmp -s "$1" "$candidate" && return 0
    done
    return 1
}
count() { find "$work" -maxdepth 1 -name "$1" | wc -l; }

broken=0 mostTemps=0 mostLocks=0 caught=0
for ((k = 1; k <= kills; k++)); do
    pids=()
    "$writer" "$ini" 0 2>>"$work/errors" &
    pids+=($!)
    if ((k % 2 == 0)); then # a second instance in the same folder
        "$writer" "$ini" 0 2>>"$work/errors" &
        pids+=($!)
    fi
    sleep "$(printf '0.%03d' $((5 + RANDOM % 60)))"
    kill -KILL "${pids[@]}"
    wait "${pids[@]}" 2>/dev/null || true
    if ! isWhole "$ini"; then
        broken=$((broken + 1))
        cp "$ini" "$work/broken/after-kill-$k.ini"
    fi
    temps=$(count '.zelmora.ini.tmp-*')
    locks=$(count '.zelmora.ini.lock')
    ((temps > 0)) && caught=$((caught + 1))
    ((temps > mostTemps)) && mostTemps=$temps
    ((locks > mostLocks)) && mostLocks=$locks
done

"$writer" "$ini" 1 2>>"$work/errors"
tempsAfter=$(count '.zelmora.ini.tmp-*')
locksAfter=$(count '.zelmora.ini.lock')
mode=$(stat -c %a "$ini")
errors=$(wc -l <"$work/errors")

echo "kills: $kills ($((kills / 2)) of them with two writers at once)"
echo "zelmora.ini not whole after a kill: $broken"
echo "kills that left a temporary file: $caught; most temporary files at once: $mostTemps; most lock files: $mostLocks"
echo "after one more write: $tempsAfter temporary files, $locksAfter lock files, mode $mode"
echo "writes that gave up: $errors"
if isWhole "$ini" && [ "$broken" -eq 0 ] && [ "$tempsAfter" -eq 0 ] && [ "$locksAfter" -eq 0 ] &&
    [ "$mode" = 640 ] && [ "$mostTemps" -le 2 ]; then
    rm -rf "$work"
    echo "passed"
else
    echo "FAILED: files kept in $work" >&2
    exit 1
fi
