#!/usr/bin/env bash
# Installs what is missing, builds Zelmora and opens a project: the bundled
# sample by default, or the project file given as the argument.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
project="${1:-$root/examples/Conveyor/Conveyor.mcpds}"

"$root/scripts/deps.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target zelmora

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: running Zelmora on a virtual X display (Xvfb). Stop it with Ctrl+C."
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$root/build/release/zelmora" "$project"
fi
exec "$root/build/release/zelmora" "$project"
