#!/usr/bin/env bash
# The desktop's media controls: the player, headless, playing a list of two long items on
# a private session bus and a private X server; playerctl and the X media keys drive it,
# and what the player reports (status, title, position, volume) is checked together with
# the media commands it sent.  Then without a session bus: one line on standard error
# and the player plays as before; with [TOCALUME] MPRIS=NAO: no name on the bus.
#
#   mpris_test.sh TOCALUME
set -u
tocalume=$(realpath "$1")
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
need_tools dbus-run-session playerctl sox Xvfb xdotool

if [ "${MPRIS_TEST_INSIDE:-}" != yes ]; then
  start_private_x 640x480x24
  mkdir -p "$work/media"
  sox -n -r 8000 -c 1 "$work/media/a.wav" synth 300 sine 440 2>/dev/null
  sox -n -r 8000 -c 1 "$work/media/b.wav" synth 300 sine 660 2>/dev/null
  printf '%s\n' "$work/media/a.wav" "$work/media/b.wav" >"$work/media/lista.m3u"
  MPRIS_TEST_INSIDE=yes MPRIS_WORK=$work dbus-run-session -- "$0" "$tocalume"
  exit $?
fi

work=$MPRIS_WORK
ctl() { playerctl -p tocalume "$@" 2>/dev/null; }
# Waits up to 10 s for a playerctl answer to match the pattern.
wait_for() {
  local pattern=$1 got=""
  shift
  for _ in $(seq 100); do
    got=$(ctl "$@")
    [[ $got =~ $pattern ]] && return 0
    sleep 0.1
  done
  fail "playerctl $* gave '$got', not /$pattern/"
  return 1
}

# Starts the player on the list; keys written to $work/keys reach it while it runs.
start_player() {
  local name=$1
  shift
  mkdir -p "$work/$name/home" "$work/$name/config"
  rm -f "$work/$name/keys"
  mkfifo "$work/$name/keys"
  exec 3<>"$work/$name/keys"
  (cd "$work/$name" &&
    exec env "$@" ORVALO_DISPLAY=headless ORVALO_AUDIO=null ORVALO_HOME="$work/$name/home" \
      XDG_CONFIG_HOME="$work/$name/config" ORVALO_KEYS_FILE="$work/$name/keys" \
      ORVALO_TRACE="$work/$name/trace" "$tocalume" "$work/media/lista.m3u") \
    >"$work/$name/out" 2>"$work/$name/err" &
  player=$!
}
# Ends the player with Esc (started with a parameter, it ends at once) and checks that
# it ended by itself.
stop_player() {
  echo '{Esc}' >&3
  local status
  for _ in $(seq 100); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$player" 2>/dev/null; then
    fail "the player did not end on Esc"
    kill "$player"
  fi
  wait "$player"
  status=$?
  exec 3>&-
  [ "$status" = 0 ] || fail "the player ended with status $status: $(cat "$work/$1/err")"
}
sent() { grep -c -F -x "mci $1 => " "$work/$2/trace"; }
# Waits up to 5 s for the player to have sent a media command COUNT times.
wait_sent() {
  for _ in $(seq 50); do
    [ "$(sent "$1" "$2")" -ge "$3" ] && return 0
    sleep 0.1
  done
  fail "'$1' was sent $(sent "$1" "$2") times, not $3"
}

# On the bus; a listener follows the changes the player announces.
playerctl -p tocalume --follow status >"$work/follow" 2>/dev/null &
follower=$!
start_player bus
wait_for '^Playing$' status
wait_for '^a\.wav$' metadata xesam:title
wait_for "^file://$work/media/a\\.wav\$" metadata xesam:url
wait_for '^300000000$' metadata mpris:length
[ -z "$(cat "$work/bus/err")" ] || fail "standard error on the bus: $(cat "$work/bus/err")"

# Play-pause is the Space key: it pauses a playing item and resumes a paused one.  Play
# on a playing item and Pause on a stopped one change nothing.
ctl play
ctl play-pause
wait_sent 'pause musica' bus 1
wait_for '^Paused$' status
xdotool key XF86AudioPlay
wait_sent 'resume musica' bus 1
wait_for '^Playing$' status
ctl stop
wait_for '^Stopped$' status
ctl pause
ctl play
wait_for '^Playing$' status
[ "$(sent 'pause musica' bus)" = 1 ] || fail "Pause on a stopped item paused"

# The volume, as the player's own volume question sets it.
ctl volume 0.4
wait_for '^0\.4' volume
grep -q -F 'mci setaudio musica volume to 400 => ' "$work/bus/trace" ||
  fail "the volume did not reach the item: $(grep volume "$work/bus/trace")"

# Position: to two minutes, then 30 s on.
ctl position 120
wait_for '^1(19|2[0-2])\.' position
ctl position 30+
wait_for '^1(49|5[0-2])\.' position

ctl next
wait_for '^b\.wav$' metadata xesam:title
wait_for "^file://$work/media/b\\.wav\$" metadata xesam:url
wait_for '^Playing$' status

# The keyboard's media keys on the X server.
xdotool key XF86AudioPrev
wait_for '^a\.wav$' metadata xesam:title
xdotool key XF86AudioMute
wait_sent 'setaudio musica off' bus 1
xdotool key XF86AudioStop
wait_for '^Stopped$' status
for _ in $(seq 30); do tail -n 1 "$work/follow" | grep -qx Stopped && break; sleep 0.1; done
kill "$follower" 2>/dev/null
wait "$follower" 2>/dev/null
grep -qx Playing "$work/follow" && [ "$(tail -n 1 "$work/follow")" = Stopped ] ||
  fail "the changes were not announced: $(tr '\n' ' ' <"$work/follow")"
stop_player bus

# Without a session bus: one line says so, and the player plays as before.
start_player nobus -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/nowhere"
for _ in $(seq 100); do grep -q -F 'mci play musica' "$work/nobus/trace" 2>/dev/null && break; sleep 0.1; done
grep -q -F 'mci play musica' "$work/nobus/trace" || fail "the player without a bus did not play"
stop_player nobus
lines=$(wc -l <"$work/nobus/err")
if [ "$lines" != 1 ] || ! grep -q '^mpris: no session bus' "$work/nobus/err"; then
  fail "without a bus standard error held: $(cat "$work/nobus/err")"
fi

# Turned off: nothing on the bus, and nothing grabbed.
mkdir -p "$work/off/config/Orvalo"
printf '[TOCALUME]\r\nMPRIS=NAO\r\nTECLASMIDIA=NAO\r\n' >"$work/off/config/Orvalo/Orvalo.ini"
start_player off
for _ in $(seq 100); do grep -q -F 'mci play musica' "$work/off/trace" 2>/dev/null && break; sleep 0.1; done
if playerctl -l 2>/dev/null | grep -q tocalume; then fail "MPRIS=NAO still owns a name"; fi
xdotool key XF86AudioPlay
sleep 0.5
[ "$(sent 'pause musica' off)" = 0 ] || fail "TECLASMIDIA=NAO still took the play key"
stop_player off

exit $failed
