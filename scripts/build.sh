#!/usr/bin/env bash
# Configures and builds the project into a build folder (default: build).
#   scripts/build.sh [BUILD_DIR] [extra cmake options...]
# The folder is configured when it is new or when options are given. ORVALO_TARGETS, when
# set, names the targets to build (blank-separated) instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
if [ ! -f "$build_dir/build.ninja" ] || [ $# -gt 0 ]; then
  CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
targets=()
if [ -n "${ORVALO_TARGETS:-}" ]; then
  read -r -a names <<<"$ORVALO_TARGETS"
  targets=(--target "${names[@]}")
fi
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
