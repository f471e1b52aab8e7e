#!/usr/bin/env bash
# The player in its window on a small private X server (1280 x 800) with a window
# manager that puts a title bar on it: every row of the grid lies on the screen under
# the frame, and when the player ends (an empty answer at its prompt) it says so, its
# window closes and it exits with status 0, with no key from the user to close it.
#   player_window_test.sh TOCALUME
set -u
tocalume=$(realpath "$1")

# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
need_tools Xvfb openbox xdotool xwininfo
start_private_x 1280x800x24
export ORVALO_DISPLAY=sdl ORVALO_AUDIO=capture ORVALO_TRACE="$work/trace"
private_home
mkdir -p "$work/config/Orvalo"
start_window_manager
# The manager tells a window its frame before mapping it once it lists
# _NET_REQUEST_FRAME_EXTENTS.
frames_known() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_REQUEST_FRAME_EXTENTS; }
wait_until 50 frames_known

# Cells of 20 x 40 would make the grid 1600 x 1000: they shrink until the grid and the
# frame fit the screen. This private X server has no session bus, whose absence the
# desktop's media controls would report on standard error: they are off.
printf '[VIDEO]\r\nFONTE=DejaVu Sans Mono\r\nLARGURALETRA=20\r\nALTURALETRA=40\r\n[TOCALUME]\r\nMPRIS=NAO\r\n' \
  >"$work/config/Orvalo/Orvalo.ini"
(cd "$work" && timeout 60 "$tocalume" >"$work/out" 2>"$work/err") &
app=$!
window=$(timeout 20 xdotool search --sync --name "^Tocalume" | head -1)
if [ -z "$window" ]; then
  fail "the player's window did not appear"
else
  # The prompt has been said once the window's title says the entry prompt.
  for _ in $(seq 100); do grep -q '^say Informe' "$work/trace" 2>/dev/null && break; sleep 0.1; done
  eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "X=" $NF}
    /Absolute upper-left Y/ {print "Y=" $NF} /Width:/ {print "W=" $NF} /Height:/ {print "H=" $NF}')"
  echo "grid at $X,$Y, $W x $H"
  if [ "$Y" -le 0 ]; then fail "the window manager put no title bar above the grid (y $Y)"; fi
  if [ $((Y + H)) -gt 800 ] || [ $((X + W)) -gt 1280 ] || [ "$X" -lt 0 ]; then
    fail "the grid at $X,$Y of $W x $H leaves the 1280 x 800 screen"
  fi
  if [ $((H % 25)) -ne 0 ] || [ $((W % 80)) -ne 0 ]; then
    fail "the grid of $W x $H pixels is not 80 x 25 whole cells"
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key Return
fi
timeout 30 tail --pid=$app -f /dev/null
if kill -0 $app 2>/dev/null; then
  fail "the player did not end by itself after the empty answer"
  kill $app
fi
wait $app
status=$?
[ "$status" = 0 ] || { fail "the player ended with status $status"; cat "$work/err"; }
grep -q '^say Tocalume encerrado\.$' "$work/trace" || fail "the player's end was not said"
if [ -n "$window" ] && xwininfo -id "$window" >/dev/null 2>&1; then
  fail "the player's window is still open"
fi
if [ -s "$work/err" ]; then fail "the player wrote on standard error:"; cat "$work/err"; fi
exit $failed
