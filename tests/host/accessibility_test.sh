#!/usr/bin/env bash
# MSAA against a small GTK 3 window on a private X server with a window manager, inside
# a D-Bus session of its own (which starts the accessibility bus and its registry):
# focus events and their objects, the object at a point, a flood of focus changes, and
# objects that vanish before they are read.
#   accessibility_test.sh ROTEIRAL ACCESS_WINDOW_PY
set -u
roteiral=$1
window_py=$2
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"

need_tools Xvfb openbox dbus-run-session xprop
# Debian's own Python has the GTK 3 bindings.
if ! /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null; then
  echo "SKIP: GTK 3 for /usr/bin/python3 is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi

# Everything runs in a session bus of its own, gone with the test.
if [ -z "${ACCESS_TEST_SESSION:-}" ]; then
  exec dbus-run-session -- env ACCESS_TEST_SESSION=1 bash "$0" "$@"
fi

start_private_x 1024x768x24
export ORVALO_AUDIO=null
unset ORVALO_CLOCK ORVALO_KEYS ORVALO_TRACE
private_home
start_window_manager

# Starts the test window; its log is $work/window.log.
start_window() {
  : >"$work/window.log"
  env LANG=C LC_ALL=C /usr/bin/python3 "$window_py" "$work/window.log" 2>"$work/window.err" &
  background+=($!)
  window_pid=$!
  wait_until 200 grep -q '^ready' "$work/window.log" ||
    { echo "the test window did not start"; cat "$work/window.err"; exit 1; }
  # The window manager gives a new window the focus when it gets to it, which on a busy
  # machine can be after the script's first key: the keys are meant for this window.
  focus_window '^Janela de acesso$' >/dev/null ||
    { echo "the test window could not take the focus"; exit 1; }
}

# The centre of a widget the window reported, as "X Y".
centre() { awk -v w="$1" '$1 == w { print int($2 + $4 / 2), int($3 + $5 / 2) }' "$work/window.log"; }
rect() { awk -v w="$1" '$1 == w { print $2, $3, $4, $5 }' "$work/window.log"; }

# Runs a script given on standard input headless (run_script), which must end well.
run_good_script() {
  run_script "$1" headless 200
  local status=$?
  [ "$status" = 0 ] || fail "$1 ended with status $status"
}

start_window
read -r bx by <<<"$(centre button)"
read -r dx dy <<<"$(centre aleatorio)"

# 1. Focus events and their objects, the object at a point, a disabled ticked check box,
# a text field's value, and a window that comes to the front. GTK announces a focus
# change twice (at once, and again when it is idle), so the queue is emptied after the
# first event is read; the last "0" leaves the properties as they were.
run_good_script foco <<EOF
MSAA MONITORA
ACIONA "tab"
ESPERA 2
MSAA CHECA c
ESCREVE "checa " c
MSAA NOME n
ESCREVE "nome " n
MSAA CODIGO r
MSAA TIPO t
ESCREVE "papel " r " " t
MSAA ESTADO e
ESCREVE "estado " e
ENQUANTO c = "1"
MSAA CHECA c
FIM ENQUANTO
MSAA NOME n
ESCREVE "de novo " c " " n
MSAA CAPTURA $bx $by
MSAA AREA a b l h
ESCREVE "area " a " " b " " l " " h
MSAA NOME n
MSAA CÓDIGO r
MSAA ESTADO e
ESCREVE "ponto " n " " r " [" e "]"
MSAA CAPTURA $dx $dy
MSAA NOME n
MSAA ESTADO e
ESCREVE "ponto " n " " e
ACIONA "tab"
ESPERA 2
MSAA CHECA c
MSAA NOME n
MSAA CODIGO r
MSAA VALOR v
ESCREVE "campo " c " " n " " r " " v
ENQUANTO c = "1"
MSAA CHECA c
FIM ENQUANTO
ACIONA "F7"
ESPERA 2
SEJA w = ""
MSAA CHECA c
ENQUANTO c = "1"
MSAA CODIGO r
SE r = 9 MSAA NOME w
MSAA CHECA c
FIM ENQUANTO
ESCREVE "janela " w
MSAA FIM
ACIONA "tab"
ESPERA 1
MSAA CHECA c
ESCREVE "depois do fim " c
EOF
expect_screen foco "$work/foco.screen" "checa 1
nome Repetir
papel 44 check box
estado marcado
de novo 0 Repetir
area $(rect button)
ponto Tocar 43 []
ponto Aleatório indisponível
campo 1 Campo 42 olá mundo
janela Segunda janela
depois do fim 0
Fim do script"

kill "$window_pid" 2>/dev/null
wait "$window_pid" 2>/dev/null
start_window

# 2. A flood of 10037 focus changes, and GTK's second announcement of the last one when it
# is idle: the program stays responsive and the ring of 100 keeps what the overwriting
# leaves, 10038 mod 100 events.  The events come through the accessibility bus after the
# window has sent them, seconds later on a busy machine: the script gives them 8 s.
run_good_script enchente <<'EOF'
MSAA MONITORA
ACIONA "F5"
ESPERA 120 "inundada"
ESPERA 8
SEJA k = 0
MSAA CHECA c
ENQUANTO c = "1"
SOMA k 1
MSAA CHECA c
FIM ENQUANTO
ESCREVE "eventos " k
EOF
expect_screen enchente "$work/enchente.screen" "eventos 38
Fim do script"

# 3. Objects that vanish: the window changes the focus 150 times and ends before any of
# them is read. Taking the events gives "0" and nothing hangs.
run_good_script some <<EOF
MSAA MONITORA
ACIONA "F8"
ESPERA 3
SEJA k = 0
SEJA z = 0
REPETE i 120
MSAA CHECA c
SE c = "1"
SOMA k 1
SENÃO
SOMA z 1
FIM SE
FIM REPETE
MSAA NOME n
ESCREVE "lidos " k " sumidos " z " [" n "]"
MSAA CAPTURA $bx $by
MSAA NOME n
ESCREVE "ponto [" n "]"
EOF
expect_screen some "$work/some.screen" "lidos 0 sumidos 120 []
ponto []
Fim do script"

if [ "$failed" != 0 ]; then
  for f in "$work"/*.err "$work/window.log"; do [ -s "$f" ] && { echo "== $f"; cat "$f"; }; done
fi
exit $failed
