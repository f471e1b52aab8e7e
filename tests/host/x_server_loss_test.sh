#!/usr/bin/env bash
# The X server goes away under the window: roteiral waits for a key in its window (and,
# in a second run, plays a tone), Xvfb is killed by its process id, and the program
# must end within seconds with one line on standard error and status 1, leaving the
# file its script saved before untouched.
#   x_server_loss_test.sh ROTEIRAL
set -u
roteiral=$(realpath "$1")

# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
need_tools Xvfb xdotool

one_run() {
  local name=$1 waiting_line=$2
  start_private_x 800x600x24
  export ORVALO_DISPLAY=sdl ORVALO_AUDIO=null
  private_home
  printf 'ABRE #1 "salvo.txt" &\r\nESCREVE #1 "linha salva"\r\nFECHA #1\r\nTITULO "janela-%s"\r\n%s\r\n' \
    "$name" "$waiting_line" >"$work/t.rot"
  (cd "$work" && exec timeout 60 "$roteiral" t.rot >"$work/out" 2>"$work/err") &
  local app=$!
  if ! timeout 20 xdotool search --sync --name "janela-$name" >/dev/null; then
    fail "$name: the window never showed"
    kill "$app" 2>/dev/null
  fi
  sleep 0.3
  kill -9 "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  local began=$SECONDS
  wait "$app"
  local status=$?
  local took=$((SECONDS - began))
  [ "$status" = 1 ] || fail "$name: status $status (124 is a hang)"
  [ "$took" -le 10 ] || fail "$name: took $took s to end"
  local lines
  lines=$(wc -l <"$work/err")
  [ "$lines" = 1 ] || { fail "$name: $lines lines on standard error"; cat "$work/err"; }
  grep -qi "display\|X server\|connection" "$work/err" || fail "$name: no word of the display"
  printf 'linha salva\r\n' | cmp -s - "$work/salvo.txt" || fail "$name: the saved file changed"
  echo "$name: status $status after ${took} s: $(cat "$work/err")"
  stop_private_x
}

one_run tecla 'LE x'
one_run alarme 'ALARME 440 20000'
exit $failed
