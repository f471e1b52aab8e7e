#!/usr/bin/env bash
# Player list operations at 100 and at 10,000 items; see player_bench.py.
#
#   bench/player_bench.sh [build/bin/tocalume] [RUNS]
set -eu
exec python3 "$(dirname "$0")/player_bench.py" "${1:-build/bin/tocalume}" "${@:2}"
