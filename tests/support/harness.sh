# Shell helpers of the test harnesses (tests/host, tests/player, tests/scripts, tests/net,
# tests/package), sourced by them:
#   . "$(dirname "$(realpath "$0")")/../support/harness.sh"
#
# Sourcing it sets failed=0 and a trap that, when the test ends, stops the processes in
# the array background (and those listed in the files of the array pid_files, read
# then), stops the private X server and removes the folders made by make_work.
#
#   fail MESSAGE...           prints "FAIL: MESSAGE..." and sets failed=1
#   need_tools TOOL...        skips the test (77) when one is not installed
#   make_work                 makes the test's folder, $work
#   private_home              makes $work/config and $work/home, exported as
#                             XDG_CONFIG_HOME and ORVALO_HOME
#   wait_until TENTHS CMD...  runs CMD every tenth of a second until it succeeds, at most
#                             TENTHS times; its status is the last run's
#   start_private_x WxHxD     make_work, then starts Xvfb and exports DISPLAY
#   stop_private_x            stops that server and removes $work
#   start_window_manager      starts openbox on the private X server, and waits until it
#                             manages windows
#   focus_window TITLE        waits for a window whose title matches, gives it the
#                             keyboard focus and prints its id
#   to_cp1252                 standard input in UTF-8 to standard output in Windows-1252
#   run_script NAME [DISPLAY [SECONDS]]
#                             runs the script on standard input (UTF-8, stored as
#                             $work/NAME.rot in Windows-1252) with $roteiral in $work,
#                             ORVALO_DISPLAY=DISPLAY (headless), within SECONDS (120); the
#                             screen goes to $work/NAME.screen, standard output and error
#                             to NAME.out and NAME.err; its status is roteiral's
#   strip_trailing_blank_lines [FILE]
#                             the file (or standard input) without its last blank lines
#   expect_screen NAME FILE EXPECTED
#                             fails when the screen FILE, trailing blank rows left out,
#                             is not EXPECTED
#   run_setup FILE            runs the shell script FILE in $work; a failure ends the
#                             test with its output
#   trace_kinds TRACE         the kinds of line (first words) the trace holds, as an
#                             alternation for grep -E: "beep|say"
#   report_difference WHAT EXPECTED ACTUAL
#                             fails, showing the difference, when the files differ

failed=0
background=()
pid_files=()
xvfb_pid=
_harness_folders=()

_harness_end() {
  local pid file folder
  for pid in "${background[@]}"; do kill "$pid" 2>/dev/null; done
  for file in "${pid_files[@]}"; do
    [ -f "$file" ] || continue
    while read -r pid; do kill "$pid" 2>/dev/null; done <"$file"
  done
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  for folder in "${_harness_folders[@]}"; do rm -rf "$folder"; done
}
trap _harness_end EXIT

fail() {
  echo "FAIL: $*"
  failed=1
}

need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

make_work() {
  work=$(mktemp -d)
  _harness_folders+=("$work")
}

private_home() {
  mkdir -p "$work/config" "$work/home"
  export XDG_CONFIG_HOME="$work/config" ORVALO_HOME="$work/home"
}

wait_until() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

start_private_x() {
  make_work
  # -displayfd tells which display number the server took, so parallel runs never collide.
  Xvfb -displayfd 1 -screen 0 "$1" -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  if ! wait_until 100 test -s "$work/display"; then
    echo "Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
  fi
  export DISPLAY=":$(head -1 "$work/display")"
}

stop_private_x() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  xvfb_pid=
  rm -rf "$work"
}

_window_manager_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

start_window_manager() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  background+=($!)
  wait_until 100 _window_manager_running
}

focus_window() {
  local window
  window=$(timeout 20 xdotool search --sync --name "$1" | head -1)
  if [ -z "$window" ]; then return 1; fi
  xdotool windowfocus --sync "$window"
  echo "$window"
}

to_cp1252() {
  python3 -c 'import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().decode("utf-8").encode("cp1252"))'
}

run_script() {
  local name=$1 backend=${2:-headless} seconds=${3:-120}
  to_cp1252 >"$work/$name.rot"
  (cd "$work" && ORVALO_DISPLAY=$backend ORVALO_SCREEN="$work/$name.screen" \
    timeout "$seconds" "$roteiral" "$name.rot" >"$work/$name.out" 2>"$work/$name.err")
}

strip_trailing_blank_lines() { sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$@"; }

expect_screen() {
  local actual
  actual=$(strip_trailing_blank_lines "$2")
  [ "$actual" = "$3" ] || fail "$1: screen is
$actual
--- expected
$3"
}

run_setup() {
  if ! (cd "$work" && bash "$1") >"$work/setup.log" 2>&1; then
    echo "setup failed:"
    cat "$work/setup.log"
    exit 1
  fi
}

trace_kinds() { awk '{print $1}' "$1" | sort -u | paste -sd'|'; }

report_difference() {
  local difference
  if ! difference=$(diff -u "$2" "$3"); then
    echo "$1 differs (expected, actual):"
    printf '%s\n' "$difference"
    failed=1
  fi
}
