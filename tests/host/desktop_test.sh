#!/usr/bin/env bash
# Desktop automation on a private X server with a real window manager (openbox):
# DIGITA, ACIONA and CLICA against windows that report what they receive, the window
# commands, the clipboard, and EXECUTA waiting for the user to come back.
#   desktop_test.sh ROTEIRAL DESK_WINDOW
set -u
roteiral=$1
desk=$2
# shellcheck source=../support/harness.sh
. "$(dirname "$(realpath "$0")")/../support/harness.sh"

need_tools Xvfb openbox xprop xwininfo xdotool python3
start_private_x 1280x1024x24
export ORVALO_AUDIO=null
unset ORVALO_CLOCK ORVALO_KEYS ORVALO_TRACE
private_home
mkdir -p "$work/config/Orvalo"
printf '[ORVALO]\r\nTEMPOESPERAPROGVOLTAR=0\r\n' >"$work/config/Orvalo/Orvalo.ini"
start_window_manager

# Starts a reporting window: start_window NAME TITLE [options]; its log is $work/NAME.log.
start_window() {
  local name=$1 title=$2
  shift 2
  : >"$work/$name.log"
  "$desk" window "$title" "$work/$name.log" "$@" &
  background+=($!)
  wait_until 100 grep -q '^ready' "$work/$name.log"
  sleep 0.3
}

window_id() { xdotool search --name "^$1\$" | head -1; }

# Waits up to 10 s for the clipboard to hold TEXT.
expect_clipboard() {
  local got=
  for _ in $(seq 100); do
    got=$("$desk" clipboard-get 2>/dev/null) && [ "$got" = "$1" ] && break
    sleep 0.1
  done
  [ "$got" = "$1" ] || fail "TRANSFERE DE put '$got' on the clipboard"
}

# An SDL script at its end waits in a window "Programa terminado": closes it.
close_finished_program() {
  for _ in $(seq 200); do [ -n "$(window_id "Programa terminado")" ] && break; sleep 0.1; done
  printf 'JANELA FECHA "programa terminado"\n' >"$work/fecha.rot"
  (cd "$work" && ORVALO_DISPLAY=headless timeout 30 "$roteiral" fecha.rot >/dev/null 2>&1)
}

# The window manager is at work once it gives a new window the focus.
start_window prova "Prova"
prova=$(window_id "Prova")
for _ in $(seq 200); do
  case "$(xprop -root _NET_ACTIVE_WINDOW)" in *"$(printf '0x%x' "$prova")"*) break ;; esac
  sleep 0.1
done
kill "${background[-1]}"

# Scripts given on standard input run with run_script NAME [DISPLAY_BACKEND]; the screen
# goes to $work/NAME.screen.

# Row N (1-based) of a screen file.
row() { sed -n "$2p" "$work/$1.screen"; }

expect_row() {
  local actual
  actual=$(row "$1" "$2")
  [ "$actual" = "$3" ] || fail "$1: row $2 is '$actual', expected '$3'"
}

# Lines of a window log after the first N.
log_after() { tail -n +"$(($2 + 1))" "$work/$1.log"; }

# 1. Typing: "Ação!" with Enter, then every printable Windows-1252 character without.
start_window alvo "Alvo de teste"
python3 - "$work/all.txt" <<'EOF'
import sys
chars = [c for c in range(32, 256) if c != 127 and not 128 <= c <= 159]
chars += [c for c in range(128, 160) if c not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)]
text = bytes(chars).decode('cp1252')
open(sys.argv[1], 'w', encoding='utf-8').write(text)
EOF
all=$(cat "$work/all.txt")
run_script typing <<EOF
JANELA NORMAL "alvo"
ESPERA 3 "alvo de teste"
CHECA c
ESCREVE c
CAPTURA TITULO t
ESCREVE t
DIGITA "Ação!"
DIGITA "${all//\"/\"\"}" &
EOF
expect_row typing 1 "0"
expect_row typing 2 "Alvo de teste"
expected=$(printf 'Ação!\n%s' "$all")
typed=$(cat "$work/alvo.log.text")
if [ "$typed" != "$expected" ]; then
  fail "the window received other characters than DIGITA typed"
  diff <(echo "$expected" | fold -w 1) <(echo "$typed" | fold -w 1) | head -20
fi

# 2. ACIONA: modifiers pressed in the order Shift, Ctrl, Alt and released in that order;
# one-character texts tap their key without Shift; Num Lock switches.
before=$(wc -l <"$work/alvo.log")
numlock_before=$("$desk" numlock)
run_script aciona <<'EOF'
ACIONA "ctrl+shift+esc"
ACIONA "a"
ACIONA "A"
ACIONA "#66"
ACIONA "#144"
EOF
expected_keys="press Shift_L
press Control_L
press Escape
release Escape
release Shift_L
release Control_L
press a
release a
press a
release a
press b
release b"
actual_keys=$(log_after alvo "$before")
[ "$actual_keys" = "$expected_keys" ] || fail "ACIONA keys:
$actual_keys"
numlock_after=$("$desk" numlock)
[ "$numlock_before" != "$numlock_after" ] || fail "ACIONA #144 left Num Lock $numlock_after"
# Back as it was: the window manager's mouse bindings are made for Num Lock off.
printf 'ACIONA "#144"\n' | run_script aciona_volta
[ "$("$desk" numlock)" = "$numlock_before" ] || fail "ACIONA #144 did not switch Num Lock back"

# 3. CLICA on the screen and relative to the foreground window's frame.
before=$(wc -l <"$work/alvo.log")
run_script clica <<'EOF'
CLICA TELA 100,200
CLICA 50 60
CLICA DUPLO TELA 120 220
CLICA NULO TELA 300, 310
CLICA TELA 130 230 depois
EOF
id=$(window_id "Alvo de teste")
eval "$(xwininfo -id "$id" | awk '/Absolute upper-left X/ {print "cx=" $4} /Absolute upper-left Y/ {print "cy=" $4}')"
# The window manager sets the frame's extents once it has framed the window.
for _ in $(seq 100); do xprop -id "$id" _NET_FRAME_EXTENTS | grep -q ' = ' && break; sleep 0.1; done
extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
read -r left _ top _ <<<"$extents"
expected_clicks="button 1 100 200
button 1 $((cx + 50)) $((cy - top + 4 + 60))
button 1 120 220
button 1 120 220
button 1 130 230"
for _ in $(seq 100); do [ "$(log_after alvo "$before" | wc -l)" -ge 5 ] && break; sleep 0.1; done
actual_clicks=$(log_after alvo "$before")
[ "$actual_clicks" = "$expected_clicks" ] || fail "CLICA clicks (frame left $left top $top):
$actual_clicks
expected:
$expected_clicks"
grep -q 'Erro de execução na linha 5' "$work/clica.screen" ||
  fail "CLICA with text after y did not fail"
pointer=$(xdotool getmouselocation --shell | head -2 | tr '\n' ' ')
[ "$pointer" = "X=130 Y=230 " ] || fail "the pointer is at $pointer"

# 4. ESPERA: a title in front ends the wait at once; another one waits about n seconds.
# Times are taken by the scripts themselves (hundredths), so the machine's load does not
# count.
run_script espera <<'EOF'
SEJA a = TEMPO
ESPERA 5 "ALVO"
CHECA c
SEJA b = TEMPO
ESCREVE c
ESCREVE (b - a)
SEJA a = TEMPO
ESPERA MS 2 "nenhuma janela assim"
CHECA c
SEJA b = TEMPO
ESCREVE c
ESCREVE (b - a)
EOF
expect_row espera 1 "0"
took=$(row espera 2)
[ "$took" -lt 50 ] || fail "ESPERA with the window in front took $took hundredths"
expect_row espera 3 "1"
took=$(row espera 4)
[ "$took" -ge 195 ] && [ "$took" -lt 300 ] || fail "ESPERA MS 2 with a title took $took hundredths"

# 5. JANELA: the first matching window from the top, the "*" rules, disabled windows.
start_window primeira "Primeira notas"
start_window segunda "Segunda notas"
start_window dono "Dono do diálogo" --modal "Diálogo modal" --at 700 0 300 300
start_window teimosa "Janela teimosa" --ignore-close --at 700 500 300 300
run_script janela <<'EOF'
JANELA MINIMIZA "notas"
CHECA c
ESCREVE "minimiza " c
JANELA MINIMIZA "*notas"
CHECA c
ESCREVE "comeco " c
JANELA MAXIMIZA "*segunda"
CHECA c
ESCREVE "maximiza " c
JANELA MINIMIZA "dono"
CHECA c
ESCREVE "desabilitada " c
JANELA FECHA "nada de nada"
CHECA c
ESCREVE "nada " c
JANELA OUTRA "nada de nada"
ESCREVE "verbo sem janela"
EOF
expect_row janela 1 "minimiza 0"
expect_row janela 2 "comeco 1"
expect_row janela 3 "maximiza 0"
expect_row janela 4 "desabilitada 1"
expect_row janela 5 "nada 1"
expect_row janela 6 "verbo sem janela"
segunda=$(window_id "Segunda notas")
primeira=$(window_id "Primeira notas")
state=$(xprop -id "$segunda" _NET_WM_STATE)
case "$state" in
  *MAXIMIZED_VERT*MAXIMIZED_HORZ* | *MAXIMIZED_HORZ*MAXIMIZED_VERT*) ;;
  *) fail "JANELA MAXIMIZA left: $state" ;;
esac
case "$state" in *HIDDEN*) fail "the maximised window is still minimised: $state" ;; esac
case "$(xprop -id "$primeira" _NET_WM_STATE)" in
  *HIDDEN*) fail "JANELA MINIMIZA took the lower window" ;;
esac
run_script janela2 <<'EOF'
JANELA NORMAL "segunda notas*"
CHECA c
ESCREVE "normal " c
JANELA MINIMIZA "notas*"
JANELA FECHA "primeira"
CHECA c
ESCREVE "fecha " c
JANELA OUTRA "segunda"
EOF
expect_row janela2 1 "normal 0"
expect_row janela2 2 "fecha 0"
grep -q 'Erro de execução na linha 8' "$work/janela2.screen" ||
  fail "JANELA with an unknown verb and a matching window did not fail"
case "$(xprop -id "$segunda" _NET_WM_STATE)" in
  *MAXIMIZED*) fail "JANELA NORMAL left the window maximised" ;;
esac
case "$(xprop -id "$segunda" _NET_WM_STATE)" in
  *HIDDEN*) ;;
  *) fail "JANELA MINIMIZA with notas* did not take the window ending in NOTAS" ;;
esac
grep -q '^close' "$work/primeira.log" || fail "JANELA FECHA did not ask the window to close"
[ -z "$(window_id "Primeira notas")" ] || fail "the closed window is still there"
run_script teimosa <<'EOF'
SEJA a = TEMPO
JANELA FECHA "teimosa"
SEJA b = TEMPO
ESCREVE "depois"
ESCREVE (b - a)
EOF
expect_row teimosa 1 "depois"
grep -q '^close' "$work/teimosa.log" || fail "the window that ignores closing was not asked"
took=$(row teimosa 2)
[ "$took" -lt 500 ] || fail "JANELA FECHA of a window that stays took $took hundredths"
[ -n "$(window_id "Janela teimosa")" ] || fail "the window that ignores closing went away"

# 6. The program's own window (SDL): HANDLE, CAPTURA FOCO, the clipboard both ways,
# CAPTURA CAMPO; the script goes on when a window "Sinal" comes to the front.
start_window campo "Campo de texto" --field "Campo é útil" --at 0 600 400 300
run_script_sdl() {
  run_script "$@" sdl
}
run_script_sdl proprio <<'EOF' &
HANDLE h
ESCREVE h
CAPTURA FOCO f
ESCREVE "[" f "]"
SEJA a = "Ação é útil"
TRANSFERE DE a
ESPERA 60 "sinal"
TRANSFERE PARA b
ESCREVE b
JANELA NORMAL "campo de texto"
ESPERA 5 "campo de texto"
CAPTURA FOCO g
ESCREVE "[" g "]"
CAPTURA CAMPO c
ESCREVE c
EOF
script_pid=$!
expect_clipboard "Ação é útil"
"$desk" clipboard-set "Olá, ñandú €" 60 >"$work/clipboard-set.out" &
background+=($!)
for _ in $(seq 50); do grep -q ready "$work/clipboard-set.out" && break; sleep 0.1; done
own=$(window_id "proprio.rot")
start_window sinal "Sinal"
close_finished_program
wait "$script_pid" || fail "the SDL script ended with status $?"
expect_row proprio 1 "$((own))"
expect_row proprio 2 "[proprio.rot]"
expect_row proprio 3 "Olá, ñandú €"
expect_row proprio 4 "[]"
expect_row proprio 5 "Campo é útil"
grep -q '^copy' "$work/campo.log" || fail "CAPTURA CAMPO did not copy the field"

# 7. EXECUTA without "&" returns once the user has come back to the program's window.
run_script_sdl volta <<EOF &
EXECUTA """$desk"" window ""Programa externo"" $work/externo.log"
ESCREVE "voltou"
EOF
script_pid=$!
for _ in $(seq 100); do grep -q '^ready' "$work/externo.log" 2>/dev/null && break; sleep 0.1; done
grep -q '^ready' "$work/externo.log" 2>/dev/null || fail "EXECUTA did not start the program"
sleep 1
[ ! -s "$work/volta.screen" ] || fail "EXECUTA returned before the user came back"
own=$(window_id "volta.rot")
xdotool windowactivate "$own" 2>/dev/null
close_finished_program
wait "$script_pid"
expect_row volta 1 "voltou"

# 8. A program that asks for the clipboard and leaves before the answer: the X error the
#    answer meets ends nothing.
run_script_sdl deixa <<'EOF' &
SEJA a = "Texto"
TRANSFERE DE a
ESPERA 60 "aviso final"
ESCREVE "vivo"
EOF
script_pid=$!
expect_clipboard "Texto"
for _ in 1 2 3 4 5; do "$desk" clipboard-leave; done
sleep 0.5
start_window aviso "Aviso final"
close_finished_program
wait "$script_pid" || fail "the program ended with status $? after a clipboard request it could not answer"
expect_row deixa 1 "vivo"
grep -q 'X error ignored' "$work/deixa.err" || fail "the X error was not reported on standard error"

if [ "$failed" != 0 ]; then
  for f in "$work"/*.err "$work/openbox.log"; do [ -s "$f" ] && { echo "== $f"; cat "$f"; }; done
  [ -n "${DESKTOP_TEST_KEEP:-}" ] && cp -a "$work" "$DESKTOP_TEST_KEEP"
fi
exit $failed
