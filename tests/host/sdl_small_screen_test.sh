#!/usr/bin/env bash
# The SDL window on a small private X server (1280 x 800): large configured cells shrink
# until the grid fits, the window stays on the screen, and the second key combinations
# (Ctrl+Alt+R, B, N and S) reach the program where Ctrl+Alt+F9, F11 and F12 cannot.
#   sdl_small_screen_test.sh ROTEIRAL SCREEN_PROBE
set -u
roteiral=$1
probe=$2

# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
need_tools Xvfb xdotool python3
start_private_x 1280x800x24
export ORVALO_DISPLAY=sdl ORVALO_AUDIO=capture ORVALO_TRACE="$work/trace"
private_home
mkdir -p "$work/config/Orvalo"

# 1. Cells of 20 x 40 would make a window of 1600 x 1000: they become 16 x 32, and the
# window of 1280 x 800 sits at the top left corner of the screen.  Ctrl+Alt+S closes the
# window that stays after the program's end.
printf '[VIDEO]\r\nFONTE=DejaVu Sans Mono\r\nLARGURALETRA=20\r\nALTURALETRA=40\r\n' \
  >"$work/config/Orvalo/Orvalo.ini"
printf 'ESCREVE "MMMM"\r\n' >"$work/fit.rot"
(cd "$work" && ORVALO_SCREENSHOT="$work/fit.bmp" timeout 60 "$roteiral" fit.rot \
  >"$work/roteiral.out" 2>"$work/roteiral.err") &
app=$!
if window=$(focus_window "Programa terminado"); then
  geometry=$(xdotool getwindowgeometry --shell "$window")
  eval "$geometry"
  if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt 1280 ] || [ $((Y + HEIGHT)) -gt 800 ]; then
    fail "the window at $X,$Y of $WIDTH x $HEIGHT leaves the 1280 x 800 screen"
  fi
  xdotool key ctrl+alt+s
else
  fail "the window of roteiral never said its program had ended"
fi
wait $app
status=$?
[ "$status" = 0 ] || { fail "roteiral ended with status $status"; cat "$work/roteiral.err"; }
python3 - "$work/fit.bmp" <<'PY' || failed=1
import struct, sys
data = open(sys.argv[1], 'rb').read()
offset = struct.unpack_from('<I', data, 10)[0]
width, height = struct.unpack_from('<ii', data, 18)
step = struct.unpack_from('<H', data, 28)[0] // 8
stride = (width * step + 3) & ~3
def pixel(x, y):
    row = y if height < 0 else abs(height) - 1 - y
    at = offset + row * stride + x * step
    return tuple(reversed(data[at:at + 3]))
ok = True
if (width, abs(height)) != (1280, 800):
    print(f'FAIL: the grid is {width} x {abs(height)} pixels, not 80 x 25 cells of 16 x 32')
    ok = False
# "MMMM" fills the first four cells of 16 pixels and nothing after them.
lit = [x for x in range(0, 120) if any(pixel(x, y) != (0, 0, 0) for y in range(0, 32))]
if not lit or max(lit) >= 64 or min(lit) > 4:
    print(f'FAIL: the four letters do not fill four cells of 16 pixels: lit columns {lit[:3]}..{lit[-3:]}')
    ok = False
sys.exit(0 if ok else 1)
PY

# 2. The second combinations in the window: Ctrl+Alt+R reads as Ctrl+Alt+F9 (0 102 with
# Alt held); Ctrl+Alt+B turns six-key Braille on (dots 1 and 2 give b), Ctrl+Alt+N off
# again (a types a); Ctrl+Alt+S ends the program.
rm -f "$work/config/Orvalo/Orvalo.ini" "$work/trace"
"$probe" "$work/keys.out" 2>"$work/probe.err" &
app=$!
if window=$(focus_window "^probe$"); then
  xdotool keyup ctrl keyup alt keyup shift
  sleep 0.3
  # Ctrl and Alt held while the program takes the key, as a hand holds them, so that Alt
  # is still down; the letter itself is let go at once, before the server repeats it.
  xdotool keydown ctrl keydown alt keydown r keyup r
  sleep 0.5
  xdotool keyup alt keyup ctrl
  sleep 0.2
  # The modifiers come up before the letter: its release is no chord.
  xdotool keydown ctrl keydown alt keydown b keyup ctrl keyup alt keyup b
  sleep 0.6
  xdotool keydown f keydown d keyup f keyup d
  sleep 0.2
  xdotool key ctrl+alt+n
  sleep 0.4
  xdotool key a
  sleep 0.2
  xdotool key ctrl+alt+s
else
  fail "the probe's window did not appear"
fi
timeout 20 tail --pid=$app -f /dev/null
wait $app
status=$?
[ "$status" = 0 ] || fail "the probe ended with status $status after Ctrl+Alt+S"
actual=$(tr '\n' ' ' <"$work/keys.out" | sed 's/ $//')
expected="0 102 review 98 97"
if [ "$actual" != "$expected" ]; then
  fail "key bytes differ"; echo "expected: $expected"; echo "actual:   $actual"; cat "$work/probe.err"
fi
tones=$(grep '^tone' "$work/trace" | tr '\n' ' ' | sed 's/ $//')
if [ "$tones" != "tone 800 tone 1600 tone 100" ]; then
  fail "the Braille switches sounded '$tones', not mode 1's 800 and 1600 Hz and then 100 Hz"
fi

exit $failed
