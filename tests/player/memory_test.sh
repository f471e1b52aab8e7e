#!/usr/bin/env bash
# What the player keeps between runs: a 12-minute item left at 11 minutes plays on from
# there at the next start, with the announcement, and the volume and the step come back;
# Home still starts from the beginning and forgets the place.  A damaged file is ignored
# with one line on standard error; [TOCALUME] MEMORIA=NAO keeps nothing.
#
#   memory_test.sh TOCALUME
set -u
tocalume=$(realpath "$1")
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
make_work
sox -n -r 8000 -c 1 "$work/longo.wav" synth 720 sine 440 2>/dev/null
state=$work/state/tocalume/estado
mkdir -p "$work/home" "$work/config"

# Runs the player on the item with KEYS; trace and standard error go to NAME.trace and
# NAME.err.
run() {
  local name=$1 keys=$2
  (cd "$work" &&
    env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS ORVALO_DISPLAY=headless ORVALO_AUDIO=null \
      ORVALO_HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
      XDG_RUNTIME_DIR="$work/none" ORVALO_KEYS="$keys" ORVALO_TRACE="$work/$name.trace" \
      timeout 60 "$tocalume" "$work/longo.wav") >/dev/null 2>"$work/$name.err.all" ||
    fail "$name: the player ended with status $?"
  grep -v '^mpris: ' "$work/$name.err.all" >"$work/$name.err"
}
# The position the player went on from, in milliseconds (empty when it started over).
played_from() { sed -n 's/^mci play musica from \([0-9]*\) => .*/\1/p' "$work/$1.trace" | head -1; }

# First run: to 11 minutes, volume down three steps, step one second longer, out.
run first '{Wait 1000}I00:11:00{Enter}{Wait 1500}{Down}{Down}{Down}{Ctrl+Up}{Wait 300}{Esc}'
kept=$(sed -n 's/^p \([0-9]*\) 720000 .*longo\.wav$/\1/p' "$state")
left=$(grep 'mci status musica position' "$work/first.trace" | tail -1 | sed 's/.*=> //')
[ -n "$kept" ] || fail "no position kept: $(cat "$state")"
# Within a second of where the item was when the player ended.
if [ -n "$kept" ] && [ -n "$left" ] && [ $((kept - left)) -gt 1000 -o $((left - kept)) -gt 1000 ]; then
  fail "kept $kept ms, but the item was left at $left ms"
fi

# Second run: the announcement, the place, the volume and the step.
run second '{Wait 1000}VM{Wait 300}{Esc}'
from=$(played_from second)
[ "$from" = "$kept" ] || fail "the second run played from '$from', not from $kept"
minutes=$((kept / 60000))
seconds=$((kept / 1000 % 60))
words="$minutes minutos"
[ "$seconds" = 0 ] || words="$words e $seconds segundo"
grep -q "^say Continuando de $words" "$work/second.trace" ||
  fail "no announcement: $(grep '^say' "$work/second.trace")"
grep -q -x 'mci setaudio musica volume to 940 => ' "$work/second.trace" ||
  fail "the volume did not come back"
grep -q -x 'say Volume 94%' "$work/second.trace" || fail "V did not say 94%"
grep -q 'say Distância de avanço e retrocesso é 6000 milissegundos' "$work/second.trace" ||
  fail "the step did not come back"
[ -s "$work/second.err" ] && fail "standard error: $(cat "$work/second.err")"

# Home starts from the beginning, and the place is forgotten.
run home '{Wait 1000}{Home}{Wait 500}{Esc}'
grep -q -x 'mci seek musica to start => ' "$work/home.trace" || fail "Home did not go to the start"
run after_home '{Wait 500}{Esc}'
[ -z "$(played_from after_home)" ] || fail "after Home the item still went on from $(played_from after_home)"

# A damaged file: one line, a start from the beginning, and a good file afterwards.
printf 'tocalume-estado 1\np 99 banana\n' >"$state"
run damaged '{Wait 500}{Esc}'
[ "$(wc -l <"$work/damaged.err")" = 1 ] && grep -q '^memoria: .* is damaged' "$work/damaged.err" ||
  fail "a damaged file gave: $(cat "$work/damaged.err")"
[ -z "$(played_from damaged)" ] || fail "a damaged file still gave a place"
head -1 "$state" | grep -qx 'tocalume-estado 1' || fail "the damaged file was not written anew"

# Off: nothing read, nothing written.
run again '{Wait 1000}I00:11:00{Enter}{Wait 500}{Esc}'
mkdir -p "$work/config/Orvalo"
printf '[TOCALUME]\r\nMEMORIA=NAO\r\n' >"$work/config/Orvalo/Orvalo.ini"
before=$(cat "$state")
run off '{Wait 500}{Esc}'
[ -z "$(played_from off)" ] || fail "MEMORIA=NAO still went on from a place"
[ "$(cat "$state")" = "$before" ] || fail "MEMORIA=NAO still wrote the file"
exit $failed
