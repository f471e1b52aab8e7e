#!/usr/bin/env bash
# Installs what is missing, builds the programs and their data (not the tests), and starts
# the player with the given parameters.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
ORVALO_TARGETS=programs scripts/build.sh build
exec build/bin/tocalume "$@"
