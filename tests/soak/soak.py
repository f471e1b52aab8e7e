#!/usr/bin/env python3
"""Soak driver: runs the player headless on a 50-item play list and feeds it random keys
through ORVALO_KEYS_FILE (a named pipe), one at a time, checking that each is taken
within the watchdog's limit while sampling the player's resident memory."""

import argparse
import fcntl
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

# The player's whole key table in key-script syntax, Esc left out (it ends the player).
KEYS = (
    list("1234567890")
    + ["{F9}", "{F5}", "{Ctrl+F5}"]
    + list("!@#$%&*()_")
    + [".", "{Space}", "{PgDn}", "{PgUp}", "{Left}", "{Right}", "{Tab}", "Q", "S"]
    + ["{Up}", "{Down}", "[", "]", "{Ctrl+Up}", "{Ctrl+Down}", "{Ctrl+Right}", "{Ctrl+Left}"]
    + ["{Home}", "{End}", "{Ctrl+Home}", "{Ctrl+End}", "V", "{Ctrl+V}", "B", "{Enter}"]
    + ["{Ctrl+N}", "M", "{Ctrl+Enter}", "I", "A", "{Ctrl+A}", "{Ctrl+C}", "L", "{Ctrl+L}"]
    + ["D", "N", "T", "E", "O", "R", "{Ctrl+R}", "P", "{Ctrl+P}", "U", "{Ctrl+U}", "{F1}"]
)

# F9 opens the help menu, which only Esc leaves: drawn as often as the other keys, it would
# keep the player in its menu for most of the run.
RARE_KEYS = {"{F9}": 0.01}

WATCHDOG_SECONDS = 2.0
# A key not taken within this long is a hang; one taken later than the watchdog's limit
# but before this is counted and reported as late, with what the player was doing.
HANG_SECONDS = 30.0
GROWTH_LIMIT_KB = 5 * 1024


def rss_kb(pid):
    """Resident and peak resident memory of a process, in kB, from /proc."""
    rss = hwm = None
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
                elif line.startswith("VmHWM:"):
                    hwm = int(line.split()[1])
    except OSError:
        pass
    return rss, hwm


def unread_bytes(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def last_trace_line(path):
    try:
        with open(path, "rb") as trace:
            trace.seek(max(0, os.path.getsize(path) - 4096))
            lines = trace.read().decode("utf-8", "replace").splitlines()
            return lines[-1] if lines else ""
    except OSError:
        return ""


def make_media(work):
    """Ten short files (WAV and MP3, 2 to 16 s) and a 50-item play list over them."""
    media = os.path.join(work, "musicas")
    os.makedirs(media)
    files = []
    for i, seconds in enumerate([2, 3, 5, 8, 13]):
        wav = os.path.join(media, f"faixa{i}.wav")
        subprocess.run(["sox", "-n", "-r", "22050", "-b", "16", "-c", "2", wav, "synth",
                        str(seconds), "sine", str(220 + 110 * i), "vol", "0.3"], check=True)
        mp3 = os.path.join(media, f"faixa{i}.mp3")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", wav, "-b:a", "64k",
                        mp3], check=True)
        files += [wav, mp3]
    playlist = os.path.join(work, "lista.m3u")
    with open(playlist, "w") as out:
        out.write("#EXTM3U\r\n")
        for n in range(50):
            out.write(files[n % len(files)] + "\r\n")
    return playlist


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--tocalume", required=True)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)

    work = tempfile.mkdtemp(prefix="orvalo-soak-")
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, "tocalume"))
    os.makedirs(os.path.join(work, "config"))
    # The help menu lists 66 actions: the option past its last one (Down at the end)
    # then gives S, and Esc (option 68), which ends the player, cannot be chosen.
    with open(os.path.join(home, "tocalume", "help"), "w", encoding="cp1252") as help_file:
        for n in range(1, 67):
            help_file.write(f"Ação {n}\r\n")
    playlist = make_media(work)
    fifo = os.path.join(work, "teclas")
    os.mkfifo(fifo)
    # Opened for reading and writing so that the open does not wait for the player; the
    # player sees the end of its keys when this end is closed.
    keys_fd = os.open(fifo, os.O_RDWR)

    env = dict(os.environ)
    env.update({
        "ORVALO_DISPLAY": "headless", "ORVALO_AUDIO": "capture", "ORVALO_KEYS": "",
        "ORVALO_KEYS_FILE": fifo, "ORVALO_HOME": home,
        "XDG_CONFIG_HOME": os.path.join(work, "config"),
        "ORVALO_TRACE": os.path.join(work, "trace"),
    })
    for name in ("ORVALO_CLOCK", "ORVALO_AUDIO_CAPTURE", "ORVALO_SCREEN"):
        env.pop(name, None)
    stderr = open(os.path.join(work, "stderr"), "wb")
    start = time.monotonic()
    player = subprocess.Popen([args.tocalume, playlist], cwd=work, env=env,
                              stdout=subprocess.DEVNULL, stderr=stderr)

    samples = []  # (seconds since start, rss kB)
    peak_hwm = 0
    keys_sent = 0
    slowest_take = 0.0
    late = []  # (seconds since start, key, seconds to take it, last trace line)
    failure = None
    end = start + args.minutes * 60
    next_sample = start
    next_report = start + 60

    def sample(now):
        nonlocal peak_hwm
        rss, hwm = rss_kb(player.pid)
        if rss is not None:
            samples.append((now - start, rss))
            peak_hwm = max(peak_hwm, hwm or 0)

    while True:
        now = time.monotonic()
        if now >= end:
            break
        if player.poll() is not None:
            failure = f"the player ended early with status {player.returncode}"
            break
        if now >= next_sample:
            sample(now)
            next_sample += 1
        if now >= next_report:
            print(f"{(now - start) / 60:5.1f} min: {keys_sent} keys, RSS {samples[-1][1]} kB",
                  flush=True)
            next_report += 60
        key = rng.choices(KEYS, weights=[RARE_KEYS.get(k, 1.0) for k in KEYS])[0]
        os.write(keys_fd, (key + "\n").encode("cp1252"))
        keys_sent += 1
        written = time.monotonic()
        doing = None
        while unread_bytes(keys_fd) > 0:
            if player.poll() is not None:
                break
            waited = time.monotonic() - written
            if waited > WATCHDOG_SECONDS and doing is None:
                doing = last_trace_line(os.path.join(work, "trace"))
            if waited > HANG_SECONDS:
                failure = (f"watchdog: key {keys_sent} ({key}) not taken after "
                           f"{HANG_SECONDS:.0f} s (hang) while: {doing}")
                break
            time.sleep(0.005)
        if failure:
            break
        taken = time.monotonic() - written
        slowest_take = max(slowest_take, taken)
        if taken > WATCHDOG_SECONDS:
            late.append((time.monotonic() - start, key, taken, doing))
        time.sleep(rng.uniform(0.02, 0.5))

    if failure and player.poll() is None:
        # Show where it hangs before ending it.
        wchan = open(f"/proc/{player.pid}/wchan").read() if os.path.exists(
            f"/proc/{player.pid}/wchan") else "?"
        print(f"player waits in the kernel at: {wchan}")
        player.send_signal(signal.SIGABRT)
    # The end of the keys ends the player as a closed window does.
    os.close(keys_fd)
    try:
        status = player.wait(timeout=20)
        if not failure and status != 0:
            failure = f"the player ended with status {status} at the end of its keys"
    except subprocess.TimeoutExpired:
        player.kill()
        player.wait()
        if not failure:
            failure = "the player did not end within 20 s of the end of its keys"
    stderr.close()

    elapsed = time.monotonic() - start
    after_minute = [rss for t, rss in samples if t >= 60]
    first = [rss for t, rss in samples if 60 <= t < 90]
    last = [rss for t, rss in samples if t >= samples[-1][0] - 30] if samples else []
    median = lambda values: sorted(values)[len(values) // 2] if values else 0
    growth = median(last) - median(first) if first and last else 0
    if not failure and elapsed >= 120 and growth >= GROWTH_LIMIT_KB:
        failure = f"memory grew {growth} kB after the first minute"
    if not failure and late:
        failure = (f"{len(late)} keys taken later than {WATCHDOG_SECONDS:.0f} s "
                   f"(slowest {slowest_take:.1f} s); none hung")

    print(f"seed                     {seed}")
    print(f"duration                 {elapsed / 60:.1f} min")
    print(f"keys taken               {keys_sent} (slowest {slowest_take * 1000:.0f} ms)")
    if samples:
        print(f"RSS at 1 min (median)    {median(first)} kB")
        print(f"RSS at the end (median)  {median(last)} kB")
        print(f"growth after 1 min       {growth} kB (limit {GROWTH_LIMIT_KB} kB)")
        print(f"highest RSS sampled      {max(r for _, r in samples)} kB")
        print(f"peak RSS (VmHWM)         {peak_hwm} kB")
        if after_minute:
            print(f"lowest RSS after 1 min   {min(after_minute)} kB")
        for mark in (5, 10):
            since = [rss for t, rss in samples if mark * 60 <= t < mark * 60 + 30]
            if since and elapsed >= mark * 60 + 120:
                print(f"growth after {mark} min      {median(last) - median(since)} kB")
    print(f"load average at the end  {' '.join(open('/proc/loadavg').read().split()[:3])}")
    for moment, key, taken, doing in late[:20]:
        print(f"late key at {moment / 60:5.1f} min: {key} taken after {taken:.1f} s, "
              f"while: {doing}")
    trace = os.path.join(work, "trace")
    if os.path.exists(trace):
        counts = {}
        with open(trace, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                kind = line.split(" ", 1)[0].strip()
                counts[kind] = counts.get(kind, 0) + 1
        print("trace lines              " +
              ", ".join(f"{k} {v}" for k, v in sorted(counts.items())))
    with open(os.path.join(work, "stderr"), errors="replace") as err:
        text = err.read().strip()
        if text:
            print("standard error (last lines):")
            print("\n".join(text.splitlines()[-10:]))
    if failure:
        print(f"FAILED: {failure}")
        if os.path.exists(trace):
            print("last trace lines:")
            with open(trace, encoding="utf-8", errors="replace") as lines:
                print("".join(lines.readlines()[-20:]), end="")
    else:
        print("passed: no crash, no hang, growth within the limit")
    if args.keep or failure:
        print(f"work folder kept: {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failure else 0


if __name__ == "__main__":
    sys.exit(main())
