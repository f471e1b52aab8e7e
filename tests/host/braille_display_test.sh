#!/usr/bin/env bash
# The Braille display: a script, headless, with a stand-in for brltty's client library
# (a 40-cell display that records what it is sent and takes keys from a pipe).  The
# display shows the cursor's row as it is typed; a routing key moves the field editor's
# cursor there, so the next letter is typed in the middle of the word; panning shows
# the other part of a long row.  Without a brltty nothing is shown or printed.
#
#   braille_display_test.sh ROTERIAL FAKE_LIBRARY_FOLDER
set -u
roteiral=$(realpath "$1")
fake=$(realpath "$2")
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
make_work

long=$(printf 'x%.0s' $(seq 45))$(printf 'y%.0s' $(seq 15))
printf 'ESCREVE "Nome: " &\r\nLE a\r\nESCREVE a\r\nESCREVE "%s" &\r\nLE b\r\nTERMINA MUDO\r\n' \
  "$long" >"$work/t.rot"
mkdir -p "$work/home" "$work/config"
mkfifo "$work/keys" "$work/braille-keys"
exec 3<>"$work/keys" 4<>"$work/braille-keys"
(cd "$work" &&
  exec env -u DISPLAY LD_LIBRARY_PATH="$fake" ORVALO_DISPLAY=headless ORVALO_AUDIO=null \
    ORVALO_HOME="$work/home" XDG_CONFIG_HOME="$work/config" ORVALO_KEYS_FILE="$work/keys" \
    ORVALO_SCREEN="$work/screen" BRAILLE_TEST_OUT="$work/out" \
    BRAILLE_TEST_KEYS="$work/braille-keys" "$roteiral" t.rot) >"$work/stdout" 2>"$work/stderr" &
program=$!

# Waits up to 10 s for the display's last line to be LINE.
shown() {
  for _ in $(seq 100); do
    [ "$(tail -n 1 "$work/out" 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the display shows '$(tail -n 1 "$work/out" 2>/dev/null)', not '$1'"
}
pad() { printf '%-40s' "$1"; }

echo 'abcdef' >&3
shown "13|$(pad 'Nome: abcdef')"
# Routing key over "c" (cell 8), then End, which the field editor takes first and which
# leaves the cursor where it is: the routing key's arrows follow.
echo 'route 8' >&4
echo '{End}' >&3
shown "9|$(pad 'Nome: abcdef')"
echo 'X{Enter}' >&3
shown "21|${long:40:20}$(printf '%20s' '')"
echo 'left' >&4
echo '{End}' >&3
shown "0|${long:0:40}"
echo '{Enter}' >&3
wait "$program" || fail "roteiral ended with status $?: $(cat "$work/stderr")"
grep -qx 'abXcdef' "$work/screen" || fail "the routed letter was not typed in place: $(cat "$work/screen")"
[ -s "$work/stderr" ] && fail "standard error: $(cat "$work/stderr")"

# Without brltty (the stand-in answers no connection): nothing shown, nothing printed.
(cd "$work" &&
  env -u DISPLAY LD_LIBRARY_PATH="$fake" ORVALO_DISPLAY=headless ORVALO_AUDIO=null \
    ORVALO_HOME="$work/home" XDG_CONFIG_HOME="$work/config" ORVALO_KEYS='abc{Enter}{Enter}' \
    ORVALO_SCREEN="$work/screen2" "$roteiral" t.rot) >"$work/stdout2" 2>"$work/stderr2" ||
  fail "roteiral without brltty failed"
[ -s "$work/stderr2" ] && fail "standard error without brltty: $(cat "$work/stderr2")"
grep -qx 'abc' "$work/screen2" || fail "the script did not run without brltty"
exit $failed
