#!/usr/bin/env bash
# Runs one script test: NAME.rot through roteiral headless, in a fresh folder.
#
# Beside NAME.rot, each optional:
#   NAME.keys    the keys (ORVALO_KEYS syntax)
#   NAME.args    command-line parameters, one per line
#   NAME.env     extra VAR=value lines; @WORK@ stands for the test's folder
#   NAME.files/  files copied into the test's folder, which is the current folder
#   NAME.setup   a shell script run in the test's folder first (to make media files)
#   NAME.screen  the expected screen (trailing blank rows may be left out)
#   NAME.trace   the expected trace; only the kinds of line it holds are compared
#                (an empty file expects an empty trace)
#   NAME.status  the expected exit status (default 0)
#   NAME.stderr  the expected standard error
set -u
roteiral=$1
script=$2
base=${script%.rot}
name=$(basename "$base")
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"

make_work
mkdir -p "$work/home" "$work/config"
if [ -d "$base.files" ]; then cp -a "$base.files/." "$work/"; fi
cp "$script" "$work/$name.rot"
if [ -f "$base.setup" ]; then run_setup "$(realpath "$base.setup")"; fi

export ORVALO_DISPLAY=headless ORVALO_AUDIO=capture
export ORVALO_HOME="$work/home" XDG_CONFIG_HOME="$work/config"
export ORVALO_CLOCK=2024-03-01T10:00:00
export ORVALO_SCREEN="$work/screen.out" ORVALO_TRACE="$work/trace.out"
export ORVALO_KEYS=""
if [ -f "$base.keys" ]; then ORVALO_KEYS=$(cat "$base.keys"); fi
if [ -f "$base.env" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] || continue
    export "${line//@WORK@/$work}"
  done < "$base.env"
fi
args=()
if [ -f "$base.args" ]; then mapfile -t args < "$base.args"; fi

(cd "$work" && timeout 120 "$roteiral" "$name.rot" "${args[@]}") >"$work/stdout" 2>"$work/stderr"
status=$?

expected_status=0
if [ -f "$base.status" ]; then expected_status=$(tr -d '[:space:]' < "$base.status"); fi
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  cat "$work/stderr"
  failed=1
fi

if [ -f "$base.stderr" ]; then report_difference "standard error" "$base.stderr" "$work/stderr"; fi

if [ -f "$base.screen" ]; then
  report_difference screen <(strip_trailing_blank_lines "$base.screen") \
    <(strip_trailing_blank_lines "$work/screen.out")
fi

if [ -f "$base.trace" ]; then
  touch "$work/trace.out"
  kinds=$(trace_kinds "$base.trace")
  if [ -n "$kinds" ]; then
    grep -E "^($kinds)( |\$)" "$work/trace.out" > "$work/trace.filtered" || true
  else
    cp "$work/trace.out" "$work/trace.filtered"
  fi
  report_difference trace "$base.trace" "$work/trace.filtered"
fi

exit $failed
