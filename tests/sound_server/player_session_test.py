#!/usr/bin/env python3
"""The player heard at a real sound server: tocalume plays a generated item into a private
PulseAudio with a null sink, keys reach it one at a time through a named pipe, and the
sink's monitor is recorded in stereo so that what a listener hears is measured.

  player_session_test.py TOCALUME [CASE...]

Cases:
  pause   Space pauses (silence within 150 ms, the position stops) and Space resumes
          (sound within 150 ms); the item is heard exactly once, 6 s +- 100 ms.
  speed   "[" 25 times: the rest of the item plays 1.5 times faster (+- 5 %); "]" 25
          times brings the speed back to 1000.
  levels  Down 10 times: 10 dB down (+- 1 dB) with no break in the sound; Tab through
          off, left only, right only, both; Ctrl+Right and Ctrl+Left 10 times each move
          the balance 10 dB and back.
  seeks   Left, Right, Home, End, "." and Space: the sound starts where the keys say
          (+- 150 ms), read from a frequency sweep.
  menu    in the player's window on a private X server (Xvfb, keys from xdotool), three
          Down in the help menu (F9) 0.6 s apart: each silences the option being said
          within 30 ms (where a gap shows the cut) and the next option is said.
  error_block  Esc while the error block of an item that cannot play is being said:
          silence within 30 ms, then the prompt.
Prints one line of figures per case; exits 77 when the sound server's programs are
missing."""

import array
import math
import os
import shutil
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_server  # noqa: E402
from case_runner import Failure, Skip, check  # noqa: E402
import case_runner  # noqa: E402

RATE = sound_server.RATE
FULL = 32768.0
# Each channel's tone of the steady item, and its level (RMS, dB below full scale).
LEFT_HZ, RIGHT_HZ, ITEM_DB = 440, 660, -9.03
# The sweep item: its frequency rises linearly, so what is heard tells where it is.
SWEEP_FROM, SWEEP_TO, SWEEP_SECONDS = 300.0, 4300.0, 12.0


def make_steady(path, seconds):
    # A different steady tone in each channel.
    subprocess.run(["sox", "-n", "-r", str(RATE), "-b", "16", "-c", "2", path, "synth",
                    str(seconds), "sine", str(LEFT_HZ), "sine", str(RIGHT_HZ), "vol", "0.5"],
                   check=True)


def make_sweep(path):
    """A tone whose frequency rises linearly from SWEEP_FROM to SWEEP_TO, in both channels."""
    frames = int(SWEEP_SECONDS * RATE)
    rise = (SWEEP_TO - SWEEP_FROM) / SWEEP_SECONDS
    samples = array.array("h")
    for i in range(frames):
        t = i / RATE
        value = int(16384 * math.sin(2 * math.pi * (SWEEP_FROM * t + rise * t * t / 2)))
        samples.append(value)
        samples.append(value)
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(samples.tobytes())


def level_db(samples):
    if not samples:
        return -200.0
    total = sum(s * s for s in samples)
    rms = math.sqrt(total / len(samples)) / FULL
    return 20 * math.log10(rms) if rms > 0 else -200.0


def rising_crossings(samples):
    """The moments (in samples, interpolated) where a tone crosses zero upwards."""
    crossings = []
    for i in range(1, len(samples)):
        a, b = samples[i - 1], samples[i]
        if a < 0 <= b and b - a > 40:
            crossings.append(i - 1 + (-a) / (b - a))
    return crossings


def largest_break_ms(samples, hz):
    """How far a steady tone strays from its own period, in milliseconds: sound lost,
    added or silenced shifts its zero crossings by that much, a change of level does not
    move them."""
    crossings = rising_crossings(samples)
    period = RATE / hz
    largest = 0.0
    for earlier, later in zip(crossings, crossings[1:]):
        largest = max(largest, abs(later - earlier - period) * 1000.0 / RATE)
    return largest if crossings else float("inf")


def frequency(samples):
    """The frequency of a tone from its rising zero crossings (interpolated); None when
    there are too few of them."""
    crossings = rising_crossings(samples)
    if len(crossings) < 4:
        return None
    return (len(crossings) - 1) * RATE / (crossings[-1] - crossings[0])


def sweep_position(samples):
    """Where in the sweep item a short stretch of its sound was, in seconds."""
    hz = frequency(samples)
    if hz is None:
        return None
    return (hz - SWEEP_FROM) / (SWEEP_TO - SWEEP_FROM) * SWEEP_SECONDS


class Player(case_runner.KeyedProgram):
    """tocalume on one item, with keys written one line at a time into a named pipe."""

    def __init__(self, tocalume, server, work, item, extra=None):
        # What is measured is the item: the title said as it starts is left out.
        config = os.path.join(work, "config", "Orvalo")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "Orvalo.ini"), "w") as f:
            f.write("[TOCALUME]\r\nANUNCIAFAIXA=N\r\n")
        super().__init__([tocalume, item], server, work, os.path.join(work, "home"), extra)

    def keys_at_once(self, text, count):
        return self.key(text, count)

    def finish(self, timeout=10):
        self.key("{Esc}")
        return super().finish(timeout)

    def trace(self):
        try:
            with open(os.path.join(self.work, "trace"), encoding="utf-8", errors="replace") as f:
                return f.read().splitlines()
        except OSError:
            return []

    def tail(self):
        return "\n".join(self.trace()[-12:])


def wait_until(moment):
    delay = moment - time.monotonic()
    if delay > 0:
        time.sleep(delay)


def wait_for_first_sound(ctx, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        heard = ctx.recorder.first_loud(ctx.began, time.monotonic())
        if heard is not None:
            return heard
        time.sleep(0.05)
    raise Failure("the item was not heard at the sound server")


def wait_for_end(ctx, after, quiet=0.5, timeout=15):
    """Waits until the monitor has been silent for `quiet` seconds; the last loud moment."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = time.monotonic()
        if ctx.recorder.last_loud(now - quiet, now) is None:
            return ctx.recorder.last_loud(after, now)
    raise Failure("the item did not end")


def case_pause(ctx):
    item = os.path.join(ctx.work, "item.wav")
    make_steady(item, 6)
    player = ctx.start(item)
    first = wait_for_first_sound(ctx)
    wait_until(first + 1.5)
    paused_at = player.key("{Space}")
    time.sleep(1.0)
    resumed_at = player.key("{Space}")
    last = wait_for_end(ctx, resumed_at)
    status = player.finish()
    check(status == 0, f"tocalume ended with {status}:\n{player.tail()}")

    stopped = ctx.recorder.last_loud(paused_at - 0.5, resumed_at)
    check(stopped is not None, "no sound before the pause")
    silence_ms = (stopped - paused_at) * 1000
    check(silence_ms <= 150, f"the sound went on {silence_ms:.0f} ms after Space")
    back = ctx.recorder.first_loud(stopped + 0.05, resumed_at + 2)
    check(back is not None, "the sound did not come back after the second Space")
    check(back >= resumed_at - 0.01,
          f"sound {(resumed_at - back) * 1000:.0f} ms before the second Space: the pause "
          "did not hold")
    resume_ms = (back - resumed_at) * 1000
    check(resume_ms <= 150, f"the sound came back {resume_ms:.0f} ms after Space")
    heard = (last - first) - (back - stopped)
    check(abs(heard - 6.0) <= 0.1,
          f"{heard:.3f} s of the 6 s item heard: the paused part was "
          f"{'repeated' if heard > 6 else 'skipped'}")

    # While paused the position stands still.
    lines = player.trace()
    try:
        begin = lines.index("mci pause musica => ")
        end = lines.index("mci resume musica => ", begin)
    except ValueError:
        raise Failure("Space did not pause and resume:\n" + "\n".join(
            line for line in lines if not line.startswith("mci status musica position")))
    positions = {line.rsplit("=> ", 1)[1] for line in lines[begin:end]
                 if line.startswith("mci status musica position")}
    check(len(positions) == 1, f"the position moved while paused: {sorted(positions)}")
    return (f"Space to silence {silence_ms:.0f} ms, Space to sound {resume_ms:.0f} ms, "
            f"item heard for {heard:.3f} s of 6 s, position held at {positions.pop()} ms")


def case_speed(ctx):
    item = os.path.join(ctx.work, "item.wav")
    make_steady(item, 6)
    player = ctx.start(item)
    first = wait_for_first_sound(ctx)
    wait_until(first + 1.0)
    paused_at = player.key("{Space}")
    time.sleep(0.3)
    player.keys_at_once("[", 25)
    time.sleep(1.0)
    resumed_at = player.key("{Space}")
    last = wait_for_end(ctx, resumed_at)
    stopped = ctx.recorder.last_loud(paused_at - 0.5, resumed_at)
    back = ctx.recorder.first_loud(stopped + 0.05, resumed_at + 2)
    check(back is not None, "the sound did not come back after the second Space")
    played = stopped - first
    rest = last - back
    expected = (6.0 - played) / 1.5
    ratio = rest / expected
    player.keys_at_once("]", 25)
    time.sleep(0.8)
    player.key("P")
    time.sleep(1.0)
    status = player.finish()
    check(status == 0, f"tocalume ended with {status}:\n{player.tail()}")
    speeds = [line for line in player.trace() if line.startswith("mci set musica speed")]
    check(abs(ratio - 1) <= 0.05,
          f"the rest of the item ({6.0 - played:.3f} s) took {rest:.3f} s, not {expected:.3f} s "
          f"at 1.5 times; speeds sent: {speeds[1:4]} ... {speeds[-3:]}")
    check(speeds and speeds[-1] == "mci set musica speed 1000 => ",
          f"\"]\" did not bring the speed back: {speeds[-3:]}")
    check("say Velocidade 1000" in player.trace(), "P did not say the speed 1000")
    return (f"after \"[\" x25 the rest of the item ({6.0 - played:.3f} s) played in {rest:.3f} s "
            f"({(6.0 - played) / rest:.3f} times); \"]\" x25 back to 1000")


def case_levels(ctx):
    item = os.path.join(ctx.work, "item.wav")
    make_steady(item, 12)
    # The player's words over the item would lower it (speech_over_media in
    # sound_server_test.py measures that): here only the keys set the level.
    os.makedirs(os.path.join(ctx.work, "config", "Orvalo"), exist_ok=True)
    with open(os.path.join(ctx.work, "config", "Orvalo", "Orvalo.ini"), "w") as ini:
        ini.write("[TOCALUME]\nABAIXAFALA=0\n")
    player = ctx.start(item)
    first = wait_for_first_sound(ctx)

    def levels(moment):
        # The level from 0.8 s after a key: a change is heard once the sound that the
        # media library and the sound server hold (about half a second) has played.
        left, right = ctx.recorder.channels(moment + 0.8, moment + 1.1)
        return level_db(left), level_db(right)

    wait_until(first + 1.2)
    reference = levels(first - 0.3)
    check(abs(reference[0] - ITEM_DB) < 1 and abs(reference[1] - ITEM_DB) < 1,
          f"the item was heard at {reference[0]:.1f} / {reference[1]:.1f} dB, made at "
          f"{ITEM_DB:.1f} dB")
    down = player.keys_at_once("{Down}", 10)
    steps = [("Down x10", down)]
    for name in ("Tab: off", "Tab: left only", "Tab: right only", "Tab: both"):
        wait_until(steps[-1][1] + 1.2)
        steps.append((name, player.key("{Tab}")))
    wait_until(steps[-1][1] + 1.2)
    steps.append(("Ctrl+Right x10", player.keys_at_once("{Ctrl+Right}", 10)))
    wait_until(steps[-1][1] + 1.2)
    steps.append(("Ctrl+Left x10", player.keys_at_once("{Ctrl+Left}", 10)))
    wait_until(steps[-1][1] + 1.2)
    status = player.finish()
    check(status == 0, f"tocalume ended with {status}:\n{player.tail()}")

    down_db = -10.0
    silent = -100.0
    expected = {
        "Down x10": (down_db, down_db), "Tab: off": (silent, silent),
        "Tab: left only": (down_db, silent), "Tab: right only": (silent, down_db),
        "Tab: both": (down_db, down_db), "Ctrl+Right x10": (2 * down_db, down_db),
        "Ctrl+Left x10": (down_db, down_db),
    }
    figures = []
    faults = []
    for name, moment in steps:
        left, right = levels(moment)
        relative = (left - reference[0], right - reference[1])
        figures.append(f"{name} {relative[0]:.1f}/{relative[1]:.1f}")
        for side, heard, wanted in zip(("left", "right"), relative, expected[name]):
            if wanted == silent and heard > -40:
                faults.append(f"{name}: the {side} channel at {heard:.1f} dB, not 40 dB down")
            elif wanted != silent and abs(heard - wanted) > 1:
                faults.append(f"{name}: the {side} channel at {heard:.1f} dB, not {wanted:.0f} dB")
    # No break in the sound while the level steps down: each channel's tone keeps its
    # period (a gap of any length, or sound lost, would shift it).
    left, right = ctx.recorder.channels(down - 0.1, down + 1.1)
    gap = max(largest_break_ms(left, LEFT_HZ), largest_break_ms(right, RIGHT_HZ))
    if gap > 0.25:
        faults.append(f"the tone broke off for {gap:.2f} ms while Down stepped the level")
    check(not faults, "; ".join(faults) + "\nlevels (dB, left/right): " + ", ".join(figures))
    return ("levels (dB against the start, left/right): " + ", ".join(figures) +
            f"; while stepping down the tone strayed at most {gap:.3f} ms from its period")


def case_seeks(ctx):
    item = os.path.join(ctx.work, "varredura.wav")
    make_sweep(item)
    player = ctx.start(item)
    first = wait_for_first_sound(ctx)

    def heard_position(moment):
        left, _ = ctx.recorder.channels(moment - 0.015, moment + 0.015)
        return sweep_position(left)

    def heard_after(moment):
        """Where the sound heard after a key starts, and when: the first stretch whose
        position is off the course of the sound before the key, run back to where the new
        sound began (its first sample after a silence, else the jump itself)."""
        before = heard_position(moment)
        t = moment
        while t < moment + 1.0:
            t += 0.005
            position = heard_position(t)
            if position is None:
                continue
            if before is not None and abs(position - (before + (t - moment))) < 0.3:
                continue
            if ctx.recorder.last_loud(t - 0.04, t - 0.025) is None:
                began = ctx.recorder.first_loud(t - 0.04, t + 0.015)
            else:
                began = t + 0.01
            later = heard_position(began + 0.06)
            if later is None:
                continue
            return later - 0.06, began
        return None, None

    results = []
    faults = []

    def press(name, key, expected_of, at, after_silence=False):
        wait_until(at)
        before = heard_position(time.monotonic() - 0.02)
        moment = player.key(key)
        time.sleep(0.9)
        where, began = heard_after(moment)
        if before is None and not after_silence:
            faults.append(f"{name}: no sound before the key")
            return
        expected = expected_of(before)
        if where is None:
            faults.append(f"{name}: no new sound after the key")
            return
        results.append(f"{name}: heard from {where:.3f} s (wanted {expected:.3f}, "
                       f"{(began - moment) * 1000:.0f} ms after the key)")
        if abs(where - expected) > 0.15:
            faults.append(f"{name}: the sound starts at {where:.3f} s, not at {expected:.3f} s")

    step = 5.0
    length = SWEEP_SECONDS
    press("Left", "{Left}", lambda p: max(0.0, p - step), first + 6.0)
    press("Right", "{Right}", lambda p: p + step, time.monotonic() + 0.1)
    press("Home", "{Home}", lambda p: 0.0, time.monotonic() + 0.1)
    press("End", "{End}", lambda p: length - 4.0, time.monotonic() + 0.1)
    # "." stops and goes back to the start; Space then plays from there.
    wait_until(time.monotonic() + 0.1)
    stop = player.key(".")
    time.sleep(0.6)
    last = ctx.recorder.last_loud(stop - 0.5, stop + 0.6)
    if last is None or (last - stop) > 0.15:
        faults.append(f"\".\": the sound went on {((last or stop) - stop) * 1000:.0f} ms")
    press("Space after \".\"", "{Space}", lambda p: 0.0, time.monotonic(), after_silence=True)
    status = player.finish()
    check(status == 0, f"tocalume ended with {status}:\n{player.tail()}")
    check(not faults, "; ".join(faults) + "\n" + "; ".join(results))
    return "; ".join(results)


def case_menu(ctx):
    """In the help menu (F9) of the player's window, each Down while an option is being
    said silences it and says the next one."""
    missing = [t for t in ("Xvfb", "xdotool") if not shutil.which(t)]
    if missing:
        raise Skip("not installed: " + ", ".join(missing) +
                   " (scripts/install-deps.sh installs them)")
    item = os.path.join(ctx.work, "silencio.wav")
    subprocess.run(["sox", "-n", "-r", str(RATE), "-b", "16", "-c", "2", item, "trim", "0", "30"],
                   check=True)
    # Long options, so that each is still being said when the next key comes.
    folder = os.path.join(ctx.work, "home", "tocalume")
    os.makedirs(folder)
    words = ["primeira", "segunda", "terceira", "quarta", "quinta"]
    with open(os.path.join(folder, "help"), "w", encoding="cp1252", newline="\r\n") as out:
        for n in range(68):
            name = words[n] if n < len(words) else f"opção {n + 1}"
            out.write(f"{name} opção do menu, com uma descrição longa que a voz leva alguns "
                      "segundos para dizer inteira\n")
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    try:
        display = ":" + xvfb.stdout.readline().decode().strip()
        xenv = dict(os.environ, DISPLAY=display)
        player = ctx.start(item, {"DISPLAY": display, "ORVALO_DISPLAY": "sdl"})
        found = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--name",
                                "Tocalume"], env=xenv, capture_output=True, text=True).stdout
        check(found.split(), "the player's window did not appear")
        subprocess.run(["xdotool", "windowfocus", "--sync", found.split()[0]], env=xenv)

        def press(key):
            # The X server has the key once xdotool returns; its start takes longer than
            # that delivery, so the moment is taken after it.
            subprocess.run(["xdotool", "key", key], env=xenv)
            return time.monotonic()

        time.sleep(1.0)
        press("F9")
        time.sleep(2.5)
        keys = []
        for _ in range(3):
            keys.append(press("Down"))
            time.sleep(0.6)
        time.sleep(4.0)
        press("Escape")
        time.sleep(0.5)
        press("Escape")
        time.sleep(0.5)
        press("Return")
        try:
            player.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
    finally:
        xvfb.kill()
        xvfb.wait()

    said = [line for line in player.trace() if line.startswith("say ") and "opção do menu" in line]
    wanted = [f"say {w} opção do menu" for w in words[:4]]
    check([line[:len(w)] for line, w in zip(said, wanted)] == wanted and len(said) == 4,
          "the options said were not the first four, in order: " + "; ".join(said))
    figures = []
    faults = []
    for key in keys:
        stopped_and_next(ctx, key, "Down", "option", figures, faults)
    check(not faults, "; ".join(faults) + "\n" + "; ".join(figures))
    return "; ".join(figures)


def stopped_and_next(ctx, key, key_name, what, figures, faults):
    """Whether the sound fell silent within 30 ms of the key and the next speech followed.
    The cut shows as the first quiet 10 ms after the key; when the next speech follows the
    cut with no gap it cannot be seen, and only the next speech is checked (the trace tells
    that it was said)."""
    left, right = ctx.recorder.channels(key - 0.005, key + 0.060)
    quiet_from = None
    run = 0
    for i, (a, b) in enumerate(zip(left, right)):
        run = run + 1 if abs(a) < 300 and abs(b) < 300 else 0
        if run == int(0.010 * RATE):
            quiet_from = key - 0.005 + (i - run + 1) / RATE
            break
    heard = ctx.recorder.last_loud(key + 0.1, key + 0.6)
    if heard is None:
        faults.append(f"nothing was said after {key_name}")
    if quiet_from is None:
        figures.append(f"{what}: the next speech follows {key_name} with no gap")
        return
    figures.append(f"{what} silent {(quiet_from - key) * 1000:.0f} ms after {key_name}")
    if quiet_from - key > 0.030:
        faults.append(f"the {what} went on {(quiet_from - key) * 1000:.0f} ms after {key_name}")


def case_error_block(ctx):
    """Headless: Esc while the error block of an item that cannot play is being said
    silences it, and the prompt is said."""
    item = os.path.join(ctx.work, "lixo.mp3")
    with open(item, "wb") as out:
        out.write(b"\x55" * 4096)
    player = ctx.start(item)
    first = wait_for_first_sound(ctx)
    wait_until(first + 1.5)
    key = player.key("{Esc}")
    time.sleep(2.0)
    figures, faults = [], []
    stopped_and_next(ctx, key, "Esc", "error block", figures, faults)
    player.key("{Enter}")
    try:
        player.process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        pass
    check("say Informe nome do arquivo, pasta ou url a tocar:" in player.trace(),
          "the prompt was not said after Esc:\n" + player.tail())
    check(not faults, "; ".join(faults) + "\n" + "; ".join(figures))
    return "; ".join(figures)


CASES = {"pause": case_pause, "speed": case_speed, "levels": case_levels, "seeks": case_seeks,
         "menu": case_menu, "error_block": case_error_block}


class Context:
    def __init__(self, tocalume, work):
        self.tocalume = tocalume
        self.work = work
        self.server = sound_server.SoundServer()
        self.server.start()
        self.recorder = sound_server.StereoRecorder(self.server)
        if not self.recorder.wait_started():
            raise Failure("the recorder of the null sink did not start")
        self.began = time.monotonic()
        self.players = []

    def start(self, item, extra=None):
        player = Player(self.tocalume, self.server, self.work, item, extra)
        self.players.append(player)
        return player

    def close(self):
        for player in self.players:
            if player.process.poll() is None:
                player.process.kill()
                player.process.wait()
        self.recorder.close()
        self.server.close()


def main():
    return case_runner.main(__doc__, CASES, Context, "orvalo-tocador-")


if __name__ == "__main__":
    sys.exit(main())
