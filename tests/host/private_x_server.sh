# A private X server for the window tests, sourced by them.
#   need_tools TOOL...         skips the test (77) when one is not installed
#   start_private_x WxHxD      makes $work, starts Xvfb, exports DISPLAY; the server and
#                              $work are removed when the test ends

need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

start_private_x() {
  work=$(mktemp -d)
  xvfb_pid=
  trap 'stop_private_x' EXIT
  # -displayfd tells which display number the server took, so parallel runs never collide.
  Xvfb -displayfd 1 -screen 0 "$1" -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1
  fi
  export DISPLAY=":$(head -1 "$work/display")"
}

stop_private_x() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
