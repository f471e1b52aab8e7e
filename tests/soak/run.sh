#!/usr/bin/env bash
# Soak: the player on a 50-item play list, driven for MINUTES (default 30) by random keys
# drawn from its whole key table (Esc left out), headless with capture audio.  A watchdog
# checks that the player takes a key at least every 2 s; its resident memory is sampled
# every second.  Fails on a crash, a hang, or growth of 5 MB or more after the first
# minute.  Not part of ctest: run it by hand, e.g. under nice -n 10.
#   tests/soak/run.sh [MINUTES] [BUILD_FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
minutes=${1:-30}
build=${2:-$here/../../build}
tocalume=$(realpath "$build/bin/tocalume")
exec python3 "$here/soak.py" --minutes "$minutes" --tocalume "$tocalume"
