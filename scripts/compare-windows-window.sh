#!/usr/bin/env bash
# The window's twin of compare-windows-reports.sh: starts the window on the
# sample on Linux (Qt, offscreen) and on Windows (Win32, under Wine's null
# driver) and compares what each shows: the caption, every grid cell, the
# labels, buttons and radio groups, and the item report in the viewer.
#   scripts/compare-windows-window.sh [LINUX_DUMP [WINDOWS_DUMP]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Absolute: each side runs in a folder of its own.
linux="$(realpath "${1:-$root/build/dev/tests/zelmora_window_dump}")"
windows="$(realpath "${2:-$root/build/windows/tests/zelmora_window_dump.exe}")"
work="$root/build/windows/window-check"
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"

# Each side in a folder of its own: the settings file lands in the start folder.
sample="$root/examples/Conveyor/Conveyor.mcpds"
(cd "$work/linux" && QT_QPA_PLATFORM=offscreen "$linux" "$sample" "$work/linux.txt")
winsample="Z:${sample//\//\\}"
(cd "$work/windows" && "$root/scripts/wine.sh" "$windows" "$winsample" 'shown.txt')
cp "$work/windows/shown.txt" "$work/windows.txt"

# The project's path differs only in its spelling (drive Z:, backslashes).
if diff -u "$work/linux.txt" "$work/windows.txt"; then
    echo "The window shows the same on Linux and Windows ($(wc -l <"$work/linux.txt") lines)."
else
    echo "FAILED: the window shows something else on Windows" >&2
    exit 1
fi
