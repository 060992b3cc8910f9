#!/usr/bin/env bash
# Runs zelmora-report.exe under Wine on the sample and on every golden case
# and compares each output with the Linux build's, byte for byte apart from
# line ends: the Windows output must end every line with CR LF.
#   scripts/compare-windows-reports.sh [LINUX_REPORT [WINDOWS_REPORT]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux="${1:-$root/build/dev/zelmora-report}"
windows="${2:-$root/build/windows/zelmora-report.exe}"
work="$root/build/windows/report-check"
rm -rf "$work"
mkdir -p "$work"

sample="$root/examples/Conveyor/Conveyor.mcpds"
new="$root/tests/fixtures/builds/new/Proj.mppi"
old="$root/tests/fixtures/builds/old/Proj.mppi"

# The same file as Windows sees it: drive Z: is the root, backslashes between folders.
winpath() {
    local p="${1//\//\\}"
    printf 'Z:%s' "$p"
}

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# run NAME EXPECTED_STATUS GOLDEN ARGS...: the two programs with the same
# arguments (file arguments given as @path), the Windows one with Windows paths.
run() {
    local name="$1" status="$2" golden="$3"
    shift 3
    local linuxArgs=() windowsArgs=() paths=()
    for a in "$@"; do
        if [[ "$a" == @* ]]; then
            linuxArgs+=("${a#@}")
            windowsArgs+=("$(winpath "${a#@}")")
            paths+=("${a#@}")
        else
            linuxArgs+=("$a")
            windowsArgs+=("$a")
        fi
    done
    local l="$work/$name.linux" w="$work/$name.windows"
    local ls=0 ws=0 before="$failures"
    "$linux" "${linuxArgs[@]}" >"$l.out" 2>"$l.err" || ls=$?
    "$root/scripts/wine.sh" "$windows" "${windowsArgs[@]}" >"$w.out" 2>"$w.err" || ws=$?
    [ "$ls" = "$status" ] || fail "$name: Linux exit status $ls, expected $status"
    [ "$ws" = "$status" ] || fail "$name: Windows exit status $ws, expected $status"
    for stream in out err; do
        sed 's/\r$//' "$l.$stream" >"$l.$stream.lf"
        sed 's/\r$//' "$w.$stream" >"$w.$stream.lf"
        # A message that names a file names it as each system wrote it.
        if [ ${#paths[@]} -gt 0 ] && [ -s "$w.$stream.lf" ]; then
            local text
            text="$(<"$w.$stream.lf")"
            for p in "${paths[@]}"; do
                text="${text//"$(winpath "$p")"/"$p"}"
            done
            printf '%s\n' "$text" >"$w.$stream.lf"
        fi
        cmp -s "$l.$stream.lf" "$w.$stream.lf" ||
            fail "$name: standard $stream differs (diff $l.$stream.lf $w.$stream.lf)"
        if grep -qv $'\r$' "$w.$stream"; then
            fail "$name: standard $stream of the Windows build has a line without CR LF"
        fi
    done
    if [ -n "$golden" ]; then
        cmp -s "$l.out" "$root/tests/golden/$golden" ||
            fail "$name: the Linux output is not tests/golden/$golden"
        checked+=("$golden")
    fi
    [ "$failures" != "$before" ] || echo "ok   $name"
}

checked=()
run sample 0 sample.txt @"$sample"
run sample-csv 0 sample.csv @"$sample" --format csv
run sample-json 0 sample.json @"$sample" --format json
run sample-motor 0 sample-motor.md @"$sample" --format markdown --unit Motor
run sample-by-size-type 0 sample-by-size-type.txt @"$sample" --modules-by size --items-by type
for format in text csv json markdown; do
    ext="$format"
    [ "$format" = text ] && ext=txt
    [ "$format" = markdown ] && ext=md
    run "diff-$format" 0 "diff.$ext" @"$new" --baseline @"$old" --format "$format"
done
run over-budget 1 "" @"$sample" --max-total 1 --max-unit Motor=2
run version 0 "" --version
run missing-project 3 "" @"$work/none.mcpds"

# Every golden file must be one of the cases above.
for file in "$root"/tests/golden/*; do
    name="$(basename "$file")"
    if [[ ! " ${checked[*]} " == *" $name "* ]]; then
        fail "tests/golden/$name has no case here"
    fi
done

# A folder with blanks, given with backslashes, and a report written to a file there.
blank="$work/with blanks/Conveyor project"
mkdir -p "$blank"
cp "$root"/examples/Conveyor/Conveyor.* "$blank/"
run blanks 0 "" @"$blank/Conveyor.mcpds"
cmp -s "$work/blanks.windows.out" "$work/sample.windows.out" ||
    fail "blanks: the report differs from the sample's"
status=0
"$root/scripts/wine.sh" "$windows" "$(winpath "$blank/Conveyor.mcpds")" --format text \
    --output "$(winpath "$blank/rom report.txt")" >/dev/null 2>&1 || status=$?
[ "$status" = 0 ] || fail "--output: exit status $status"
if cmp -s "$blank/rom report.txt" "$work/sample.windows.out"; then
    echo "ok   output-file"
else
    fail "--output: the file is not what standard output shows"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures comparison(s) failed; outputs in $work" >&2
    exit 1
fi
echo "zelmora-report.exe matches the Linux build on ${#checked[@]} golden cases and the sample."
