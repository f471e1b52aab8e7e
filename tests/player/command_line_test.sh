#!/usr/bin/env bash
# tocalume --help and --version answer on standard output without opening anything, and
# the version is one number: the one the player shows at its start and the manual pages'.
#   command_line_test.sh TOCALUME SOURCE_DIR
set -u
tocalume=$1
source_dir=$2
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"

help=$(DISPLAY= timeout 10 "$tocalume" --help 2>&1)
status=$?
[ "$status" = 0 ] || fail "--help ended with status $status"
grep -q '^Uso: tocalume ' <<<"$help" || fail "--help does not give the usage: $help"
grep -q 'Ctrl+Alt+S' <<<"$help" || fail "--help does not list the program's own keys"

version=$(DISPLAY= timeout 10 "$tocalume" --version 2>&1)
status=$?
[ "$status" = 0 ] || fail "--version ended with status $status"
number=${version#tocalume }
shown=$(iconv -f cp1252 -t utf-8 "$source_dir/player/tocalume.rot" |
  sed -n 's/^SEJA \$versao = "\(.*\)"$/\1/p')
[ "$version" = "tocalume $shown" ] ||
  fail "--version says '$version', the player shows version '$shown'"
for page in tocalume roteiral; do
  grep -q "^\.TH .* \"Tocalume $number\"" "$source_dir/docs/man/$page.1" ||
    fail "the manual page $page.1 does not give version $number"
done
exit $failed
