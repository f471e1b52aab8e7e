#!/usr/bin/env bash
# The SDL window on a private X server: the colours the cells show (from the window's
# own screenshot, ORVALO_SCREENSHOT) and the key bytes that injected X key events give.
#   sdl_display_test.sh ROTEIRAL SCREEN_PROBE
set -u
roteiral=$1
probe=$2

# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
need_tools Xvfb xdotool python3
start_private_x 1280x1024x24
export ORVALO_DISPLAY=sdl ORVALO_AUDIO=null
private_home
mkdir -p "$work/config/Orvalo"

# 1. Colours: yellow (14) remapped to red by TABCORES, on blue, in 10 x 20 cells.
printf '[VIDEO]\r\nFONTE=DejaVu Sans Mono\r\nCORFUNDO=1\r\nCORLETRA=14\r\nTABCORES=0,1,2,3,4,5,6,7,8,9,10,11,12,13,4,15\r\nLARGURALETRA=10\r\nALTURALETRA=20\r\n' \
  >"$work/config/Orvalo/Orvalo.ini"
printf 'ESCREVE "MMMMMMMM"\r\n' >"$work/colours.rot"
(cd "$work" && ORVALO_SCREENSHOT="$work/colours.bmp" timeout 60 "$roteiral" colours.rot \
  >"$work/roteiral.out" 2>"$work/roteiral.err") &
app=$!
if focus_window "Programa terminado" >/dev/null; then
  xdotool key alt+F4
else
  fail "the window of roteiral never said its program had ended"
fi
wait $app
status=$?
[ "$status" = 0 ] || { fail "roteiral ended with status $status"; cat "$work/roteiral.err"; }
if [ -s "$work/roteiral.err" ]; then fail "roteiral wrote to standard error"; cat "$work/roteiral.err"; fi

python3 - "$work/colours.bmp" <<'EOF' || failed=1
import struct, sys
data = open(sys.argv[1], 'rb').read()
offset = struct.unpack_from('<I', data, 10)[0]
width, height = struct.unpack_from('<ii', data, 18)
bits = struct.unpack_from('<H', data, 28)[0]
step = bits // 8
stride = (width * step + 3) & ~3
def pixel(x, y):
    row = y if height < 0 else abs(height) - 1 - y
    at = offset + row * stride + x * step
    b, g, r = data[at:at + 3]
    return (r, g, b)
ok = True
def check(what, condition):
    global ok
    if not condition:
        print('FAIL:', what)
        ok = False
check(f'window is 80 x 25 cells of 10 x 20 pixels, got {width} x {abs(height)}',
      (width, abs(height)) == (800, 500))
blue, red = (0, 0, 255), (255, 0, 0)
# The written cells hold red glyph pixels on blue; the rest of the grid is blue.
text = {pixel(x, y) for x in range(0, 80) for y in range(0, 20)}
check(f'text cells show red on blue, saw {sorted(text)[:6]}', red in text and blue in text)
empty = {pixel(x, y) for x in range(100, 800, 7) for y in range(60, 500, 7)}
check(f'empty cells are blue, saw {sorted(empty)[:6]}', empty == {blue})
sys.exit(0 if ok else 1)
EOF

# 2. Keys: X key events through the window into key bytes.
rm -f "$work/config/Orvalo/Orvalo.ini"
"$probe" "$work/keys.out" 2>"$work/probe.err" &
app=$!
if window=$(focus_window "^probe$"); then
  # No modifier may be left down from the window changes before.
  xdotool keyup ctrl keyup alt keyup shift
  sleep 0.3
  # In groups, so that the 64-byte key queue never overflows.
  for group in "F1 ctrl+F1 F12 ctrl+F12 Insert shift+Insert ctrl+Insert Delete ctrl+Delete" \
    "Home ctrl+Home End ctrl+End Prior ctrl+Prior Next ctrl+Next" \
    "Up ctrl+Up Down ctrl+Down Left ctrl+Left Right ctrl+Right" \
    "Return ctrl+Return BackSpace ctrl+BackSpace Tab Escape ctrl+a ctrl+z" \
    "ctrl+alt+a ctrl+alt+z ctrl+alt+1 ctrl+alt+0 alt+Left alt+Right alt+x a A 5"; do
    xdotool key --delay 20 $group
    sleep 0.3
  done
  xdotool mousemove --window "$window" 50 50 click 1 click 3 click 2 click 4 click 5
  xdotool key q
else
  fail "the probe's window did not appear"
fi
timeout 20 tail --pid=$app -f /dev/null
kill $app 2>/dev/null
expected="0 59 0 94 0 70 0 105 0 82 0 254 0 255 0 83 0 83
0 71 0 119 0 79 0 117 0 73 0 132 0 81 0 118
0 72 0 113 0 80 0 114 0 75 0 115 0 77 0 116
13 10 8 127 9 27 1 26
0 30 0 44 0 120 0 129 0 75 0 77 97 65 53
13 27 0 67 0 72 0 80 113"
check_keys() {
  local actual
  actual=$(tr '\n' ' ' <"$work/keys.out" | sed 's/ $//')
  if [ "$actual" != "$(echo $1)" ]; then
    fail "$2: key bytes differ"
    echo "expected: $(echo $1)"
    echo "actual:   $actual"
    cat "$work/probe.err"
  fi
}
check_keys "$expected" "keys"

# 3. Six-key Braille from key presses and releases, in mode 1 from [BRAILLE] MODO.  (The
# X server keeps Ctrl+Alt+F11 and F12 to itself, so the mode comes from the settings.)
printf '[BRAILLE]\r\nMODO=1\r\n' >"$work/config/Orvalo/Orvalo.ini"
"$probe" "$work/keys.out" 2>"$work/probe.err" &
app=$!
if window=$(focus_window "^probe$"); then
  xdotool keydown f keydown d keyup f keyup d
  xdotool keydown space keyup space
  xdotool keydown f keydown s keydown k keyup f keyup s keyup k
  # Dots 1 to 5 make q, which ends the probe.
  xdotool keydown f keydown d keydown s keydown j keydown k keyup k keyup j keyup s keyup d keyup f
else
  fail "the probe's window did not appear in Braille mode"
fi
timeout 20 tail --pid=$app -f /dev/null
kill $app 2>/dev/null
check_keys "98 32 111 113" "Braille"

# 4. The magnifier: a line at factor 2 over the top rows, yellow (14) on brown (6) with
# the character before the cursor in cyan (3), in cells of 10 x 20 pixels.
printf '[VIDEO]\r\nLARGURALETRA=10\r\nALTURALETRA=20\r\n' >"$work/config/Orvalo/Orvalo.ini"
ORVALO_SCREENSHOT="$work/lupa.bmp" "$probe" "$work/keys.out" lupa 2>"$work/probe.err" &
app=$!
if focus_window "^probe$" >/dev/null; then
  sleep 0.3
  xdotool key q
else
  fail "the probe's window did not appear with the magnifier"
fi
timeout 20 tail --pid=$app -f /dev/null
kill $app 2>/dev/null
python3 - "$work/lupa.bmp" <<'EOF' || failed=1
import struct, sys
data = open(sys.argv[1], 'rb').read()
offset = struct.unpack_from('<I', data, 10)[0]
width, height = struct.unpack_from('<ii', data, 18)
step = struct.unpack_from('<H', data, 28)[0] // 8
stride = (width * step + 3) & ~3
def pixel(x, y):
    row = y if height < 0 else abs(height) - 1 - y
    at = offset + row * stride + x * step
    b, g, r = data[at:at + 3]
    return (r, g, b)
def colours(x0, x1):
    return {pixel(x, y) for x in range(x0, x1) for y in range(0, 40)}
yellow, brown, cyan = (255, 255, 0), (0x44, 0x22, 0x22), (0, 255, 255)
ok = True
# "Olá lupa" at position 3: O and á in yellow, l (the second character) in cyan.
for what, seen, wanted in (('O', colours(0, 20), yellow), ('l', colours(20, 40), cyan),
                           ('a', colours(40, 60), yellow), ('end', colours(700, 800), brown)):
    if wanted not in seen or brown not in seen:
        print(f'FAIL: magnified {what} lacks {wanted}, saw {sorted(seen)[:5]}')
        ok = False
if pixel(5, 45) == brown:
    print('FAIL: the magnified line is taller than two rows')
    ok = False
sys.exit(0 if ok else 1)
EOF

exit $failed
