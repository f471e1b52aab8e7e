#!/usr/bin/env bash
# Takes a picture of the player's window on a private X server, for the documentation.
#   tools/screenshot.sh [BUILD_DIR] [OUT.png]
# Needs Xvfb, xdotool and python3 (scripts/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/tocalume-window.png}
work=$(mktemp -d)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" ORVALO_DISPLAY=sdl ORVALO_AUDIO=null
export ORVALO_HOME="$work" XDG_CONFIG_HOME="$work/config"
ORVALO_SCREENSHOT="$work/shot.bmp" "$build/bin/tocalume" &
app=$!
window=$(timeout 30 xdotool search --sync --name "Programa terminado" | head -1)
xdotool windowfocus --sync "$window" key alt+F4
wait $app
python3 tools/bmp_to_png.py "$work/shot.bmp" "$out"
echo "wrote $out"
