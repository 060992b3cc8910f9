#!/usr/bin/env bash
# Renders the main window on the bundled sample, the report viewer and the
# treemap offscreen into docs/images/ (the pictures the README shows).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target zelmora_screenshot
mkdir -p docs/images
QT_QPA_PLATFORM=offscreen build/dev/tests/zelmora_screenshot examples/Conveyor/Conveyor.mcpds docs/images
ls docs/images
