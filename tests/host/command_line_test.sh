#!/usr/bin/env bash
# roteiral on the command line: --help and --version, a folder refused, the exit status
# and the line on standard error after a run error, and a script that cannot be read
# shown and spoken in Portuguese when no terminal is there to read standard error; the
# warning for a label defined twice, and the script checker (--verifica).
#   command_line_test.sh ROTEIRAL
set -u
roteiral=$1
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
make_work
private_home
export ORVALO_DISPLAY=headless ORVALO_AUDIO=capture ORVALO_KEYS=""
cd "$work" || exit 1

# expect STATUS STDOUT-PATTERN STDERR-TEXT -- COMMAND...: the exit status, a fixed text
# standard output must hold (or ""), and standard error exactly (or "*" for anything).
expect() {
  local status=$1 out=$2 err=$3
  shift 4
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  [ "$got" = "$status" ] || fail "$*: status $got, expected $status"
  if [ -n "$out" ] && ! grep -qF -- "$out" "$work/out"; then fail "$*: standard output lacks '$out'"; fi
  if [ "$err" != "*" ] && [ "$(cat "$work/err")" != "$err" ]; then
    fail "$*: standard error was '$(cat "$work/err")', expected '$err'"
  fi
}

printf 'ESCREVE "um"\r\nSE\r\nESCREVE "nunca"\r\n' >t.rot
printf 'ESCREVE "um"\r\n' >ok.rot
mkdir pasta.rot

expect 0 "Ctrl+Alt+S" "" -- "$roteiral" --help
expect 0 "Ctrl+Alt+R" "" -- "$roteiral" --help
expect 0 "roteiral " "" -- "$roteiral" --version
expect 2 "" "*" -- "$roteiral"
expect 1 "" "roteiral: pasta.rot: is a folder, not a script" -- "$roteiral" pasta.rot
expect 1 "" "roteiral: falta.rot: no such file" -- "$roteiral" falta.rot
expect 1 "" "t.rot:2: SE" -- "$roteiral" t.rot
expect 1 "" "t.rot:2: SE" -- "$roteiral" "$work/t.rot"
expect 0 "" "" -- "$roteiral" ok.rot
# A window closed while the error waits for Enter still ends with status 1.
ORVALO_KEYS="{Close}" expect 1 "" "t.rot:2: SE" -- "$roteiral" t.rot

# A label defined twice: one warning as the script loads, and the run goes on (the first
# definition wins).  --verifica names both lines and ends with 1; a clean script gives 0.
printf 'DESVIA @fim\r\n@fim\r\nESCREVE "a"\r\n@FIM\r\nESCREVE "b"\r\n' >dois.rot
expect 0 "" "dois.rot:4: aviso: rótulo @fim definido mais de uma vez (linhas 2, 4); DESVIA e CHAMA vão ao da linha 2" \
  -- "$roteiral" dois.rot
expect 1 "dois.rot:2: rótulo @fim definido mais de uma vez (linhas 2, 4)" "" -- "$roteiral" --verifica dois.rot
expect 1 "dois.rot:4: rótulo @fim definido mais de uma vez (linhas 2, 4)" "" -- "$roteiral" --verifica dois.rot
expect 0 "" "" -- "$roteiral" --verifica ok.rot
expect 1 "falta.rot: não foi possível ler o script: arquivo não encontrado" "" -- "$roteiral" --verifica ok.rot falta.rot
expect 0 "--verifica" "" -- "$roteiral" --help

# Started without a terminal (from a desktop): the reason is also shown and spoken.
ORVALO_SCREEN="$work/screen" ORVALO_TRACE="$work/trace" \
  expect 1 "" "roteiral: pasta.rot: is a folder, not a script" -- setsid -w "$roteiral" pasta.rot
message="Não foi possível ler o script pasta.rot: é uma pasta, não um script"
[ "$(head -1 "$work/screen" 2>/dev/null)" = "$message" ] ||
  fail "the screen shows '$(head -1 "$work/screen" 2>/dev/null)', expected '$message'"
grep -qxF "say $message" "$work/trace" 2>/dev/null || fail "the reason was not spoken"

exit $failed
