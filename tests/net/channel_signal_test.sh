#!/usr/bin/env bash
# A script waiting on a silent network channel, in its window on a private X server,
# ends at SIGTERM and at SIGINT as when its window is closed: the wait keeps the window
# alive, and the bytes waiting in another channel's TLS session do not make the silent
# channel look readable.
#   channel_signal_test.sh ROTEIRAL
set -u
roteiral=$1
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=../support/harness.sh
. "$here/../support/harness.sh"
need_tools Xvfb python3 openssl
start_private_x 1024x768x24
export ORVALO_DISPLAY=sdl ORVALO_AUDIO=null
private_home
mkdir -p "$work/talker" "$work/silent"
bash "$here/make_certs.sh" "$work/certs"
export SSL_CERT_FILE="$work/certs/ca.pem" SSL_CERT_DIR="$work/certs/none"

# Starts a line peer in the background; its port in the named variable.
start_peer() {
  local var=$1
  shift
  coproc_out="$work/peer-$var"
  mkfifo "$work/stdin-$var"
  python3 "$here/line_peer.py" "$@" <"$work/stdin-$var" >"$coproc_out" &
  exec {fd}>"$work/stdin-$var"
  for _ in $(seq 100); do [ -s "$coproc_out" ] && break; sleep 0.1; done
  printf -v "$var" '%s' "$(head -1 "$coproc_out")"
}
{ printf 'um\n'; head -c 8000 /dev/zero | tr '\0' x; printf '\n'; } >"$work/payload"
start_peer talker --log "$work/talker" --cert "$work/certs/good.pem" \
  --key "$work/certs/good.key" --send "$work/payload" --lifetime 120
start_peer silent --log "$work/silent" --hold 60 --lifetime 120

for signal in TERM INT; do
  cat >"$work/wait.rot" <<SCRIPT
CONECTA #2 "127.0.0.1" $silent
CONECTA SSL #1 "localhost" $talker
LE #1 a
ESCREVE "lido " a
LE #2 b
ESCREVE "fim da espera"
SCRIPT
  rm -f "$work/screen.out"
  start=$(date +%s)
  (cd "$work" && ORVALO_SCREEN="$work/screen.out" exec "$roteiral" wait.rot \
    >"$work/roteiral.out" 2>"$work/roteiral.err") &
  app=$!
  sleep 3
  kill -"$signal" "$app"
  ended=0
  for _ in $(seq 50); do
    if ! kill -0 "$app" 2>/dev/null; then ended=1; break; fi
    sleep 0.1
  done
  if [ "$ended" = 0 ]; then
    fail "SIG$signal did not end the program within 5 seconds"
    kill -KILL "$app" 2>/dev/null
  fi
  wait "$app"
  status=$?
  echo "SIG$signal: status $status after $(( $(date +%s) - start )) s"
  # Ended as a closed window ends it: the screen is written out, no signal death.
  if [ "$ended" = 1 ]; then
    [ "$status" -lt 128 ] || fail "SIG$signal killed the program (status $status)"
    grep -q "lido um" "$work/screen.out" 2>/dev/null || fail "no screen written at SIG$signal"
    if grep -q "fim da espera" "$work/screen.out" 2>/dev/null; then
      fail "the wait on the silent channel ended by itself"
    fi
  fi
done
exit $failed
