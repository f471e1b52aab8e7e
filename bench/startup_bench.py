#!/usr/bin/env python3
"""Start-up and idle figures of the player, through a real sound server (a private
PulseAudio with a null sink, its monitor recorded):

- start-up: from starting tocalume to the first sample of its first spoken prompt heard
  at the sound server, headless and with the window open on a private X server (Xvfb);
- idle CPU: the processor time the player uses while an item plays and no key comes,
  as a share of one core, headless and with the window open; and at the entry prompt
  with the window open, once its spoken prompt has ended and the sound device idled;
  each with the share of its busiest threads.

  startup_bench.py TOCALUME [RUNS (default 5)] [IDLE_SECONDS (default 20)]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "sound_server"))
import sound_server  # noqa: E402


def start_xvfb(folder):
    """A private X server on a free display number; returns (process, display)."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                "1280x800x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        piece = os.read(read_end, 16)
        if not piece:
            break
        number += piece
    os.close(read_end)
    return process, ":" + number.decode().strip()


def player_env(server, work, display):
    env = dict(server.env)
    env.update({"ORVALO_AUDIO": "sdl", "ORVALO_HOME": os.path.join(work, "home"),
                "XDG_CONFIG_HOME": os.path.join(work, "config"), "ORVALO_KEYS": ""})
    for name in ("ORVALO_CLOCK", "ORVALO_TRACE", "ORVALO_SCREEN", "ORVALO_AUDIO_CAPTURE",
                 "ORVALO_KEYS_FILE", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    if display:
        env.update({"ORVALO_DISPLAY": "sdl", "DISPLAY": display})
    else:
        env.update({"ORVALO_DISPLAY": "headless"})
        env.pop("DISPLAY", None)
    return env


def keys_pipe(work, name):
    """A named pipe for the player's keys, held open so that the player never sees its end
    before we close it; returns (path, descriptor)."""
    fifo = os.path.join(work, name)
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    return fifo, os.open(fifo, os.O_RDWR)


def first_prompt(tocalume, server, work, display):
    """Seconds from starting the player to the first sound of its entry prompt."""
    recorder = sound_server.Recorder(server)
    recorder.wait_started()
    time.sleep(0.3)
    # The keys file is a pipe nobody writes to: the player waits at its prompt.
    fifo, keys = keys_pipe(work, "teclas")
    env = player_env(server, work, display)
    env["ORVALO_KEYS_FILE"] = fifo
    started = time.monotonic()
    player = subprocess.Popen([tocalume], cwd=work, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    heard = None
    deadline = started + 20
    while time.monotonic() < deadline and heard is None:
        heard = recorder.first_sound_after(started)
        time.sleep(0.005)
    os.close(keys)
    try:
        player.wait(timeout=10)
    except subprocess.TimeoutExpired:
        player.kill()
        player.wait()
    recorder.close()
    return None if heard is None else heard - started


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def thread_seconds(pid):
    """Processor seconds of each living thread of a process, by thread id: (name, seconds)."""
    ticks = os.sysconf("SC_CLK_TCK")
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        fields = text.rsplit(")", 1)[1].split()
        name = text[text.index("(") + 1:text.rindex(")")]
        threads[tid] = (name, (int(fields[11]) + int(fields[12])) / ticks)
    return threads


def busiest_threads(before, after, elapsed, count=3):
    """The threads that used the most processor time between two thread_seconds."""
    shares = {}
    for tid, (name, seconds) in after.items():
        used = seconds - before.get(tid, (name, 0.0))[1]
        if used > 0:
            shares[name] = shares.get(name, 0.0) + used / elapsed
    top = sorted(shares.items(), key=lambda item: -item[1])[:count]
    return ", ".join(f"{name} {share * 100:.2f} %" for name, share in top) or "none"


def idle_cpu(tocalume, server, work, seconds, audio="sdl", display=None, playing=True,
             settle=5):
    """Share of one core the player uses while no key comes: while a long item plays, or
    at its entry prompt; returns (share, streams at the server, busiest threads)."""
    args = [tocalume]
    if playing:
        item = os.path.join(work, "longo.mp3")
        if not os.path.exists(item):
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                            f"sine=frequency=440:duration={seconds + 60}", "-b:a", "64k",
                            item], check=True)
        args.append(item)
    fifo, keys = keys_pipe(work, "teclas-idle")
    env = player_env(server, work, display)
    env["ORVALO_KEYS_FILE"] = fifo
    env["ORVALO_AUDIO"] = audio
    player = subprocess.Popen(args, cwd=work, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    time.sleep(settle)  # start-up, and the item's first seconds or the spoken prompt
    threads_before = thread_seconds(player.pid)
    before_cpu, before = cpu_seconds(player.pid), time.monotonic()
    time.sleep(seconds)
    after_cpu, after = cpu_seconds(player.pid), time.monotonic()
    top = busiest_threads(threads_before, thread_seconds(player.pid), after - before)
    streams = server.sink_inputs()
    os.close(keys)
    try:
        player.wait(timeout=10)
    except subprocess.TimeoutExpired:
        player.kill()
        player.wait()
    return (after_cpu - before_cpu) / (after - before), streams, top


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    missing = sound_server.missing_tools()
    if missing:
        print("not measured: not installed: " + ", ".join(missing))
        return 0
    tocalume = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    idle_seconds = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    work = tempfile.mkdtemp(prefix="orvalo-startup-")
    os.makedirs(os.path.join(work, "home"))
    server = sound_server.SoundServer()
    xvfb = None
    try:
        server.start()
        # One run first lays down the player's own files in its home folder.
        first_prompt(tocalume, server, work, None)
        headless = [first_prompt(tocalume, server, work, None) for _ in range(runs)]
        window = []
        if shutil.which("Xvfb"):
            xvfb, display = start_xvfb(work)
            window = [first_prompt(tocalume, server, work, display) for _ in range(runs)]
        for label, values in (("headless", headless), ("window (Xvfb)", window)):
            heard = [v * 1000 for v in values if v is not None]
            if heard:
                print(f"start-up to first spoken prompt, {label}: median "
                      f"{statistics.median(heard):.0f} ms, min {min(heard):.0f} ms, max "
                      f"{max(heard):.0f} ms ({len(heard)} runs, {len(values) - len(heard)} "
                      "silent)")
            else:
                print(f"start-up to first spoken prompt, {label}: not measured")
        share, streams, top = idle_cpu(tocalume, server, work, idle_seconds)
        print(f"idle CPU of the player while an item plays: {share * 100:.2f} % of one core "
              f"over {idle_seconds} s (streams at the server: {', '.join(streams) or 'none'}; "
              f"threads: {top})")
        # The same with every sound to null outputs: what is left is the player's loop and
        # the decoding, without the sound server's output path.
        share, _, top = idle_cpu(tocalume, server, work, idle_seconds, audio="null")
        print(f"idle CPU of the player while an item plays, null sound output: "
              f"{share * 100:.2f} % of one core over {idle_seconds} s (threads: {top})")
        if xvfb:
            # As a person meets it: the window open, the item playing; then the window at
            # the entry prompt once the prompt has been spoken and the sound device has
            # been idle for a while (it is closed underneath then).
            share, streams, top = idle_cpu(tocalume, server, work, idle_seconds,
                                           display=display)
            print(f"idle CPU of the player while an item plays, window (Xvfb): "
                  f"{share * 100:.2f} % of one core over {idle_seconds} s (streams at the "
                  f"server: {', '.join(streams) or 'none'}; threads: {top})")
            share, streams, top = idle_cpu(tocalume, server, work, idle_seconds,
                                           display=display, playing=False, settle=15)
            print(f"CPU of the player at the entry prompt, window (Xvfb): "
                  f"{share * 100:.2f} % of one core over {idle_seconds} s (streams at the "
                  f"server: {', '.join(streams) or 'none'}; threads: {top})")
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
