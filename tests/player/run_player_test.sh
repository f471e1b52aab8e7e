#!/usr/bin/env bash
# Runs one player test: the embedded player, headless, in a fresh folder.
#
# Beside NAME.keys (the keys, ORVALO_KEYS syntax), each optional:
#   NAME.args    command-line parameters, one per line
#   NAME.setup   a shell script run first in the test's folder: it makes media files,
#                may fill home/tocalume, start loopback servers (their process ids
#                appended to ./pids are ended afterwards) and put stand-in tools in ./bin
#   NAME.screen  the expected screen (trailing blank rows may be left out)
#   NAME.trace   the expected trace; only the kinds of line it holds are compared
#   NAME.check   a shell script run last in the test's folder; it fails the test by
#                failing (files written, their contents)
#   NAME.realclock  (empty) the program's clock is the real one instead of a fixed one,
#                for a test whose waits must let media play to its end: with a fixed
#                clock a pause passes at once, and how many of the player's 10 ms polls
#                fit in the time the media takes would depend on the machine's speed
# The test's folder is the current folder and home/ is the home folder (so the player's
# folder is home/tocalume).  In keys, parameters, screen and trace, @WORK@ stands for
# the test's folder and @PORT@ for the number in ./port, written by a server.  The
# trace's "mci status ... position" lines are not compared (they follow real time).
#
# The test is skipped (status 77) while the interpreter lacks a command family the
# player needs.
set -u
tocalume=$1
keys=$2
keys=$(realpath "$keys")
base=${keys%.keys}
here=$(cd "$(dirname "$keys")" && pwd)
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"

make_work
roteiral="$(dirname "$tocalume")/roteiral"
probe="$work/probe.rot"
printf 'HANDLE h\nMCI r "close x"\nOBSERVA TECLADO k\nTITULO "x"\nEXISTEPROG "x" r\nTERMINA MUDO\n' > "$probe"
if ! ORVALO_DISPLAY=headless ORVALO_AUDIO=null ORVALO_HOME="$work" XDG_CONFIG_HOME="$work" \
     ORVALO_SCREEN="$work/probe.screen" "$roteiral" "$probe" >/dev/null 2>&1 ||
   grep -q . "$work/probe.screen"; then
  echo "skipped: the interpreter lacks commands the player needs:"
  cat "$work/probe.screen"
  exit 77
fi
pid_files+=("$work/pids")
mkdir -p "$work/home" "$work/config" "$work/bin"
export PLAYER_TESTS="$here"
if [ -f "$base.setup" ]; then run_setup "$base.setup"; fi
port=""
if [ -f "$work/port" ]; then port=$(tr -d '[:space:]' < "$work/port"); fi
fill() { sed -e "s|@WORK@|$work|g" -e "s|@PORT@|$port|g"; }

export ORVALO_DISPLAY=headless ORVALO_AUDIO=capture
export ORVALO_HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export ORVALO_CLOCK=2024-03-01T10:00:00
if [ -e "$base.realclock" ]; then unset ORVALO_CLOCK; fi
export ORVALO_SCREEN="$work/screen.out" ORVALO_TRACE="$work/trace.out"
export PATH="$work/bin:$PATH"
ORVALO_KEYS=$(fill < "$keys")
export ORVALO_KEYS
args=()
if [ -f "$base.args" ]; then mapfile -t args < <(fill < "$base.args"); fi

(cd "$work" && timeout 120 "$tocalume" "${args[@]}") >"$work/stdout" 2>"$work/stderr"
status=$?

if [ "$status" != 0 ]; then
  echo "exit status $status"
  cat "$work/stderr"
  failed=1
fi

if [ -f "$base.screen" ]; then
  report_difference screen <(fill < "$base.screen" | strip_trailing_blank_lines) \
    <(strip_trailing_blank_lines "$work/screen.out")
fi

if [ -f "$base.trace" ]; then
  touch "$work/trace.out"
  kinds=$(trace_kinds "$base.trace")
  # Positions are read while the item plays in real time: they are left out.
  grep -E "^($kinds)( |\$)" "$work/trace.out" | grep -Ev '^mci status [^ ]+ position' \
    > "$work/trace.filtered" || true
  report_difference trace <(fill < "$base.trace") "$work/trace.filtered"
fi

if [ -f "$base.check" ]; then
  if ! (cd "$work" && bash "$base.check") > "$work/check.log" 2>&1; then
    echo "check failed:"
    cat "$work/check.log"
    failed=1
  fi
fi

if [ -n "${PLAYER_TEST_KEEP:-}" ]; then
  cp -a "$work" "$PLAYER_TEST_KEEP"
  echo "test folder kept in $PLAYER_TEST_KEEP"
fi
exit $failed
