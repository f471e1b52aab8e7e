#!/usr/bin/env python3
"""What a user meets in a terminal: the screen drawn on the terminal even with standard
output redirected, Ctrl+Alt+S ending the program, and Ctrl+Alt+R, B and N standing in for
Ctrl+Alt+F9, F11 and F12 (also in xterm's eight-bit form).  Without any terminal or
display, one line on standard error says the program runs headless.

    terminal_user_test.py ROTEIRAL SCREEN_PROBE
"""
import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

roteiral, probe = sys.argv[1], sys.argv[2]
failures = []


def fail(message):
    failures.append(message)
    print('FAIL:', message)


def environment(work, **extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'ORVALO_DISPLAY', 'COLORTERM')}
    env.update(TERM='xterm', ORVALO_AUDIO='capture', XDG_CONFIG_HOME=os.path.join(work, 'config'),
               ORVALO_HOME=work, ORVALO_TRACE=os.path.join(work, 'trace'))
    env.update(extra)
    return env


def start(argv, env, stdout_file=None):
    pid, master = pty.fork()
    if pid == 0:
        if stdout_file is not None:
            fd = os.open(stdout_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            os.dup2(fd, 1)
        os.execve(argv[0], argv, env)
    return pid, master


def read_until(master, needle, seconds=10):
    seen = b''
    deadline = time.time() + seconds
    while needle not in seen and time.time() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                seen += os.read(master, 65536)
            except OSError:
                break
    return seen


def drain(master, seconds):
    return read_until(master, b'\x00never\x00', seconds)


def wait_child(pid, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    fail('the program did not end')
    return None


with tempfile.TemporaryDirectory() as work:
    os.makedirs(os.path.join(work, 'config'))
    # 1. Standard output redirected, no display: the screen still shows on the terminal.
    script = os.path.join(work, 'mostra.rot')
    with open(script, 'wb') as f:
        f.write('ESCREVE "Olá no terminal"\r\nLE k &\r\nESCREVE "tecla " k\r\n'.encode('cp1252'))
    pid, master = start([roteiral, script], environment(work), os.path.join(work, 'stdout'))
    shown = read_until(master, 'Olá no terminal'.encode())
    if 'Olá no terminal'.encode() not in shown:
        fail('with standard output redirected, nothing was drawn on the terminal')
    os.write(master, b'x')
    shown += drain(master, 1.0)
    status = wait_child(pid)
    if status != 0:
        fail(f'roteiral ended with status {status}')
    if b'tecla x' not in shown:
        fail('the key typed on the terminal did not reach the script')
    os.close(master)

    # 2. The second combinations and the quit key, as xterm-like terminals and the Linux
    # console send them (ESC before the control byte) and as xterm's eight-bit input does.
    keys = os.path.join(work, 'keys')
    trace = os.path.join(work, 'trace')
    if os.path.exists(trace):
        os.remove(trace)
    pid, master = start([probe, keys], environment(work))
    read_until(master, b'pronto')
    for sequence in (b'\x1b\x12',          # Ctrl+Alt+R: the screen review
                     '\u0092'.encode(),    # Ctrl+Alt+R from xterm's eight-bit input
                     b'\x1b\x02',          # Ctrl+Alt+B: Braille mode 1
                     b'g',                 # a terminal has no chords: g types g
                     b'\x1b\x0e',          # Ctrl+Alt+N: Braille off
                     b'\x1b[20;7~'):       # Ctrl+Alt+F9 where a terminal passes it on
        os.write(master, sequence)
        drain(master, 0.6)
    os.write(master, b'\x1b\x13')          # Ctrl+Alt+S: the end
    drain(master, 0.5)
    status = wait_child(pid)
    if status != 0:
        fail(f'the probe ended with status {status} after Ctrl+Alt+S')
    got = open(keys).read().split('\n')
    expected = ['0', '102 review', '0', '102 review', '103', '0', '102 review', '']
    if got != expected:
        fail(f'key lines differ\n  expected {expected}\n  got      {got}')
    tones = [line.strip() for line in open(trace, encoding='utf-8') if line.startswith('tone')]
    if tones != ['tone 800', 'tone 1600', 'tone 100']:
        fail(f'the Braille switches sounded {tones}')
    lflag = termios.tcgetattr(master)[3]
    if not (lflag & termios.ICANON and lflag & termios.ECHO):
        fail('after Ctrl+Alt+S the terminal was not given back in line mode with echo')
    os.close(master)

    # 3. No display and no terminal at all: headless, and one line on standard error says so.
    with open(os.path.join(work, 'nada.rot'), 'wb') as f:
        f.write(b'ESCREVE "oi"\r\n')
    result = subprocess.run([roteiral, os.path.join(work, 'nada.rot')],
                            env=environment(work), stdin=subprocess.DEVNULL,
                            capture_output=True, start_new_session=True, timeout=60)
    lines = result.stderr.decode().splitlines()
    if result.returncode != 0 or len(lines) != 1 or 'headless' not in lines[0]:
        fail(f'without display and terminal: status {result.returncode}, standard error {lines}')

sys.exit(1 if failures else 0)
