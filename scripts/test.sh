#!/usr/bin/env bash
# Installs what is missing, builds Zelmora and runs every test.
#   scripts/test.sh          the normal build (build/dev)
#   scripts/test.sh asan     the same tests under AddressSanitizer and UBSan (build/asan)
#   scripts/test.sh windows  zelmora.exe, zelmora-report.exe and the tests built for
#                            Windows, run under Wine (windows on its null driver) and
#                            compared with the Linux build (build/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"

scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
if [ "$preset" = windows ]; then
    scripts/wine.sh --prepare
fi
ctest --preset "$preset"

if [ "$preset" = windows ]; then
    cmake --preset dev >/dev/null
    cmake --build --preset dev --target zelmora-report zelmora_window_dump
    scripts/compare-windows-reports.sh build/dev/zelmora-report build/windows/zelmora-report.exe
    scripts/compare-windows-window.sh build/dev/tests/zelmora_window_dump \
        build/windows/tests/zelmora_window_dump.exe
fi
