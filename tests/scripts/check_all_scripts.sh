#!/usr/bin/env bash
# Runs the script checker (roteiral --verifica) over every script under tests/ and player/
# and compares its findings with check_all_scripts.expected: the findings of the test
# scripts that are meant to hold them (a loop without its end, a tab in a command word...).
# A new finding, or one that went away, fails the test.
#   check_all_scripts.sh ROTEIRAL SOURCE_DIR
set -u
roteiral=$1
cd "$2" || exit 1
expected=tests/scripts/check_all_scripts.expected
mapfile -t scripts < <(find tests player -name '*.rot' -type f | LC_ALL=C sort)
if [ "${#scripts[@]}" -eq 0 ]; then
  echo "no scripts found"
  exit 1
fi
actual=$("$roteiral" --verifica "${scripts[@]}")
status=$?
if ! diff -u "$expected" <(printf '%s\n' "$actual" | sed '/^$/d'); then
  echo "the checker's findings differ from $expected (expected, actual)"
  exit 1
fi
[ -s "$expected" ] && [ "$status" != 1 ] && { echo "findings but exit status $status"; exit 1; }
echo "${#scripts[@]} scripts checked"
exit 0
