#!/usr/bin/env python3
"""The terminal display in a pseudo-terminal: the text and colours it draws, the key
bytes that xterm and Linux console escape sequences give, and the terminal given back
in its own mode when the program ends or is killed.

    terminal_display_test.py SCREEN_PROBE
"""
import os
import pty
import select
import signal
import sys
import tempfile
import termios
import time

probe = sys.argv[1]
failures = []


def fail(message):
    failures.append(message)
    print('FAIL:', message)


def start(key_file):
    pid, master = pty.fork()
    if pid == 0:
        env = dict(os.environ, ORVALO_DISPLAY='terminal', ORVALO_AUDIO='null', TERM='xterm')
        env.pop('COLORTERM', None)
        os.execve(probe, [probe, key_file], env)
    return pid, master


def read_until(master, needle, seconds=10):
    """Reads the program's output until needle shows up; returns everything read."""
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
    seen = b''
    deadline = time.time() + seconds
    while time.time() < deadline:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                seen += os.read(master, 65536)
            except OSError:
                break
    return seen


def wait_child(pid, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
        time.sleep(0.05)
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    fail('the program did not end')
    return None


def check_restored(master, what):
    lflag = termios.tcgetattr(master)[3]
    if not (lflag & termios.ICANON and lflag & termios.ECHO):
        fail(f'{what}: the terminal was not given back in line mode with echo')


# Each key as the terminal sends it, and the key bytes the program must read.
KEYS = [
    (b'\x1bOP', [0, 59]),          # F1 (SS3)
    (b'\x1b[1;5P', [0, 94]),       # Ctrl+F1
    (b'\x1b[24~', [0, 70]),        # F12
    (b'\x1b[24;5~', [0, 105]),     # Ctrl+F12
    (b'\x1b[2~', [0, 82]),         # Insert
    (b'\x1b[2;2~', [0, 254]),      # Shift+Insert
    (b'\x1b[2;5~', [0, 255]),      # Ctrl+Insert
    (b'\x1b[3~', [0, 83]),         # Delete
    (b'\x1b[H', [0, 71]),          # Home
    (b'\x1b[1;5H', [0, 119]),      # Ctrl+Home
    (b'\x1b[F', [0, 79]),          # End
    (b'\x1b[4;5~', [0, 117]),      # Ctrl+End (vt220 form)
    (b'\x1b[5~', [0, 73]),         # Page Up
    (b'\x1b[5;5~', [0, 132]),      # Ctrl+Page Up
    (b'\x1b[6;5~', [0, 118]),      # Ctrl+Page Down
    (b'\x1b[A', [0, 72]),          # Up
    (b'\x1b[1;5A', [0, 113]),      # Ctrl+Up
    (b'\x1bOB', [0, 80]),          # Down (application mode)
    (b'\x1b[1;5D', [0, 115]),      # Ctrl+Left
    (b'\x1b[1;2C', [0, 77]),       # Shift+Right
    (b'\x1b[[E', [0, 63]),         # F5 on the Linux console
    (b'\r', [13]),                 # Enter
    (b'\n', [10]),                 # Ctrl+Enter
    (b'\x7f', [8]),                # Backspace
    (b'\x08', [127]),              # Ctrl+Backspace
    (b'\t', [9]),
    (b'\x01', [1]),                # Ctrl+A
    (b'\x1b\x01', [0, 30]),        # Ctrl+Alt+A
    (b'\x1b[1;3D', [0, 75]),       # Alt+Left
    (b'\x1bx', []),                # Alt+X: a system key, nothing
    (b'aA', [97, 65]),
    ('\u00e7'.encode(), [231]),    # UTF-8 becomes Windows-1252
    (b'\x1b', [27]),               # a lone Escape, after a pause
]

with tempfile.TemporaryDirectory() as work:
    keys_file = os.path.join(work, 'keys')
    pid, master = start(keys_file)
    shown = read_until(master, 'pronto'.encode())
    if 'Olá, pronto'.encode() not in shown:
        fail('the text was not drawn in UTF-8')
    # Colour 1 (blue) behind colour 14 (yellow): ANSI blue background, bright yellow text.
    if b'93;44mcor 1' not in shown:
        fail('row 2 is not drawn bright yellow on blue')
    if b'97;40mOl' not in shown:
        fail('the last line is not drawn white on black')
    # The cursor is placed where the grid's cursor is: row 18, column 1.
    if b'\x1b[18;1H' not in shown:
        fail('the cursor was not placed at the grid cursor')

    expected = []
    for sequence, key_bytes in KEYS:
        os.write(master, sequence)
        expected += key_bytes
        drain(master, 0.15)
    os.write(master, b'q')
    output = drain(master, 0.5)
    status = wait_child(pid)
    if status is not None and os.WEXITSTATUS(status) != 0:
        fail(f'the program ended with status {status}')
    got = [int(line) for line in open(keys_file).read().split()]
    if got != expected + [ord('q')]:
        fail(f'key bytes differ\n  expected {expected + [113]}\n  got      {got}')
    if b'\x1b[?25h' not in output:
        fail('the cursor was not shown again at the end')
    check_restored(master, 'orderly end')
    os.close(master)

    # Killed from outside: the terminal still gets its mode back.
    pid, master = start(keys_file)
    read_until(master, b'pronto')
    if termios.tcgetattr(master)[3] & termios.ICANON:
        fail('the terminal was not put in raw mode')
    os.kill(pid, signal.SIGTERM)
    drain(master, 0.3)
    wait_child(pid)
    check_restored(master, 'SIGTERM')
    os.close(master)

sys.exit(1 if failures else 0)
