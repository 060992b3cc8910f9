#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in a Wine prefix of the
# build's own (build/windows/wineprefix), made on first use. ctest runs the
# Windows tests through it. Windows open on Wine's null graphics driver, so
# the window tests need no X server (its screen is 1024 x 768).
#   scripts/wine.sh PROGRAM.exe [ARGUMENTS...]
#   scripts/wine.sh --prepare        only make the prefix
# With ZELMORA_WINE_DISPLAY=1 the windows go to $DISPLAY instead, from a
# prefix of their own (build/windows/wineprefix-x11), e.g. for a screenshot
# under xvfb-run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Debian's wine64 package keeps its loader out of PATH.
wine="$(command -v wine64 || command -v wine || true)"
if [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
fi
if [ -z "$wine" ]; then
    echo "wine64 is missing: run scripts/deps.sh" >&2
    exit 1
fi

# No display and no installer dialogs for .NET or HTML support: console only.
display="${ZELMORA_WINE_DISPLAY:-0}"
if [ "$display" = 1 ]; then
    export WINEPREFIX="${WINEPREFIX:-$root/build/windows/wineprefix-x11}"
else
    export WINEPREFIX="${WINEPREFIX:-$root/build/windows/wineprefix}"
    unset DISPLAY WAYLAND_DISPLAY
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot --init >"$WINEPREFIX/../wineboot.log" 2>&1
    # The registry is complete once the server has written it and stopped.
    server="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
    "$server" -w 2>/dev/null || true
fi
if [ "$display" != 1 ] && ! grep -q '"Graphics"="null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    server="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
    "$server" -w 2>/dev/null || true
fi

if [ "${1:-}" = "--prepare" ]; then
    exit 0
fi
exec "$wine" "$@"
