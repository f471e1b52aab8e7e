#!/usr/bin/env bash
# Takes a picture of the player's window on a private X server, for the documentation:
# the player plays a folder of two songs, says the title, the item's number and the
# time, goes back to its prompt and ends, and the picture is its last screen.
#   tools/screenshot.sh [BUILD_DIR] [OUT.png]
# Needs Xvfb, xdotool, sox and python3 (scripts/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=${2:-docs/tocalume-window.png}
work=$(mktemp -d)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")" ORVALO_DISPLAY=sdl ORVALO_AUDIO=null
export ORVALO_HOME="$work" XDG_CONFIG_HOME="$work/config" ORVALO_TRACE="$work/trace"
mkdir -p "$work/musicas"
sox -n -r 22050 -c 1 "$work/musicas/Canção do Mar.wav" synth 95 sine 330 vol 0.2
sox -n -r 22050 -c 1 "$work/musicas/Ruído Rosa.wav" synth 60 pinknoise vol 0.1
# Waits until the trace has a line beginning with the text (what the player said).
said() { for _ in $(seq 200); do grep -q "^say $1" "$work/trace" 2>/dev/null && return; sleep 0.1; done; }
(cd "$work" && ORVALO_SCREENSHOT="$work/shot.bmp" "$build/bin/tocalume") &
app=$!
window=$(timeout 30 xdotool search --sync --name "^Tocalume" | head -1)
xdotool windowfocus --sync "$window"
said "Informe"
xdotool type --delay 50 musicas
xdotool key Return
said "Canção do Mar"
for key in a n d; do xdotool key $key; sleep 1; done
xdotool key Escape
sleep 1
xdotool key Return
wait $app
python3 tools/bmp_to_png.py "$work/shot.bmp" "$out"
echo "wrote $out"
