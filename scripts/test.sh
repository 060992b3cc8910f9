#!/usr/bin/env bash
# Installs what is missing, builds Zelmora and runs every test.
#   scripts/test.sh          the normal build (build/dev)
#   scripts/test.sh asan     the same tests under AddressSanitizer and UBSan (build/asan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"

scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
