#!/usr/bin/env bash
# SENSOR through a simulated switch matrix loaded by its configured name, a library that
# cannot be loaded, and the project's own port library without the right to use ports.
#   sensor_test.sh ROTEIRAL SENSOR_MATRIX_LIBRARY
set -u
roteiral=$1
matrix=$2

# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"
make_work
chmod 755 "$work"

# Runs the script on standard input in $work/NAME with the library name given (empty:
# the key is left out); the screen goes to NAME/screen, the trace to NAME/trace.
run_script() {
  local name=$1 library=$2
  local dir="$work/$name"
  mkdir -p "$dir/config/Orvalo" "$dir/home"
  if [ -n "$library" ]; then
    printf '[ORVALO]\r\nBIBLIOTECAPORTAS=%s\r\n' "$library" >"$dir/config/Orvalo/Orvalo.ini"
  fi
  cat >"$dir/$name.rot"
  chmod -R a+rwX "$dir"
  (cd "$dir" && env ORVALO_DISPLAY=headless ORVALO_AUDIO=capture ORVALO_KEYS= \
    ORVALO_HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" ORVALO_SCREEN="$dir/screen" \
    ORVALO_TRACE="$dir/trace" SENSOR_MATRIX="$dir/matriz.txt" \
    "${prefix[@]}" timeout 60 "$roteiral" "$name.rot" >"$dir/out" 2>"$dir/err")
}
prefix=()

# 1. No switch closed, then switches 6 and 9 closed: the lowest number wins; every
# switch alone gives its own number.
script='SENSOR s
ESCREVE "nenhum " s
ABRE #1 "matriz.txt" &
ESCREVE #1 "6, 9"
FECHA #1
SENSOR s
ESCREVE "seis e nove " s'
for n in 1 4 5 16 17 28 29 32; do
  script+="
REMOVE \"matriz.txt\"
ABRE #1 \"matriz.txt\" &
ESCREVE #1 \"$n\"
FECHA #1
SENSOR s
ESCREVE \"$n \" s"
done
printf '%s\n' "$script" | run_script simulada "$matrix"
expect_screen simulada "$work/simulada/screen" "nenhum 0
seis e nove 6
1 1
4 4
5 5
16 16
17 17
28 28
29 29
32 32
Fim do script"
grep -q '^beep' "$work/simulada/trace" && fail "the simulated library gave a beep"

# 2. A library that is not there: a beep and the message naming it at every SENSOR, and
# the variable still receives 0.
run_script falta "$work/nada/libfalta.so" <<'EOF'
SENSOR s
ESCREVE "primeiro " s
SENSOR s
ESCREVE "segundo " s
EOF
expect_screen falta "$work/falta/screen" "$work/nada/libfalta.so não disponível.
primeiro 0
$work/nada/libfalta.so não disponível.
segundo 0
Fim do script"
[ "$(grep -c '^beep' "$work/falta/trace")" = 2 ] || fail "a missing library did not beep twice"
grep -q "^say $work/nada/libfalta.so não disponível.$" "$work/falta/trace" ||
  fail "the message was not spoken"

# 3. The project's own library, found beside the program by its default name, without the
# right to reach the ports.
if [ "$(id -u)" = 0 ]; then
  if command -v setpriv >/dev/null; then
    prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  else
    echo "SKIP part 3: setpriv is not installed"
    prefix=(skip)
  fi
fi
if [ "${prefix[0]:-}" != skip ]; then
  run_script permissao "" <<'EOF'
SENSOR s
ESCREVE "sem porta " s
EOF
  expect_screen permissao "$work/permissao/screen" "libinpout.so não disponível.
sem porta 0
Fim do script"
fi
prefix=()

if [ "$failed" != 0 ]; then
  for f in "$work"/*/err; do [ -s "$f" ] && { echo "== $f"; cat "$f"; }; done
fi
exit $failed
