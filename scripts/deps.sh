#!/usr/bin/env bash
# Installs what building, testing and packaging Zelmora needs, when it is
# missing (Debian/Ubuntu), the Windows cross compiler, GoogleTest's sources
# for it and Wine for its tests included. Safe to run again: it does nothing
# when all is there.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    clang libclang-rt-14-dev
    nlohmann-json3-dev libcli11-dev libbenchmark-dev
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev
    fonts-liberation
    xvfb xauth
    g++-mingw-w64-x86-64 googletest wine64 zip chromium
    python3 time
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
