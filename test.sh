#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with ctest.
#   ./test.sh               the whole suite
#   ./test.sh --sanitize    the whole suite under AddressSanitizer and UBSan (build-asan)
#   ./test.sh -R PATTERN    extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")"
build_dir=build
cmake_options=()
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-asan
  cmake_options=(-DORVALO_SANITIZE=ON)
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp"
  shift
fi
scripts/install-deps.sh
# The tests cover the reduced player too.
scripts/build.sh "$build_dir" -DORVALO_REDUCED=ON "${cmake_options[@]}"
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" "$@"
