#!/usr/bin/env python3
"""Speech and media through a real sound server: a private PulseAudio with a null sink,
whose monitor is recorded while roteiral runs headless with SDL audio and takes its keys
from a named pipe (ORVALO_KEYS_FILE), so that each key's moment is known.

  sound_server_test.py ROTEIRAL [CASE...]

Cases: echo (a key to the first sample of its echo), echo_idle (the same after the device
has idled long enough to be closed underneath), speech_stop and media_stop (a key
silencing a long sound), media (an MCI device's sound reaches the server), killed (the
server killed while speech plays, then started again), media_killed (the same while a
media file plays), media_end (a device closed as soon as it says it has ended is heard
to its last sample, and the next sound follows at once), speech_over_media (a loud tone
playing through MCI is lowered while a long text is spoken over it and comes back after).  Prints one line of figures per case; exits 77 when the sound server's
programs are missing."""

import math
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_server  # noqa: E402
from case_runner import Failure, check  # noqa: E402
import case_runner  # noqa: E402

# Longer than the wave output's idle close, which happens a few seconds after the last
# sound; and what reopening may add to a key's echo (a device opened anew has been seen
# to take 195 ms).
IDLE_SECONDS = 12
IDLE_EXTRA_MS = 60

LONG_TEXT = ("Esta frase longa continua a soar enquanto o teste aperta uma tecla ou derruba "
             "o servidor de som, e depois disso o programa deve seguir ouvindo o teclado e "
             "falando outra vez quando o servidor voltar.")


class Run(case_runner.KeyedProgram):
    """roteiral on one script, with keys written one at a time into a named pipe."""

    def __init__(self, roteiral, server, work, script):
        path = os.path.join(work, "teste.rot")
        with open(path, "w", encoding="cp1252", newline="\r\n") as out:
            out.write(script)
        super().__init__([roteiral, path], server, work, work)

    def tail(self, name):
        try:
            with open(os.path.join(self.work, name), errors="replace") as f:
                return "".join(f.readlines()[-15:])
        except OSError:
            return ""


def wait_for_silence(recorder, quiet=0.3, timeout=8):
    """Waits until the monitor has been silent for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    time.sleep(quiet)
    while time.monotonic() < deadline:
        now = time.monotonic()
        if recorder.last_sound_between(now - quiet, now) is None:
            return True
        time.sleep(0.05)
    return False


def wait_for_sound(recorder, since, timeout=5):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        heard = recorder.first_sound_after(since)
        if heard is not None:
            return heard
        time.sleep(0.02)
    return None


def case_echo(ctx):
    # LE speaks the key it reads; the program is quiet before each key.
    run = ctx.start("@volta\nLE k &\nDESVIA @volta\n")
    latencies = []
    for letter in "abcdefgh":
        wait_for_silence(ctx.recorder)
        pressed = run.key(letter)
        heard = wait_for_sound(ctx.recorder, pressed, timeout=3)
        check(heard is not None, f"the echo of {letter} was not heard at the sound server")
        latencies.append((heard - pressed) * 1000)
    check(run.finish() == 0, f"roteiral did not end cleanly at the end of its keys:\n{run.tail('stderr')}")
    # The first key also opens the device.
    rest = latencies[1:]
    return (f"key to first echo sample at the server: first key {latencies[0]:.1f} ms, then "
            f"median {statistics.median(rest):.1f} ms, max {max(rest):.1f} ms "
            f"({len(rest)} keys)")


def case_echo_idle(ctx):
    # A device idle long enough is closed underneath (no stream left at the server); the
    # next key's echo must still come as promptly as one on a device kept open.
    run = ctx.start("@volta\nLE k &\nDESVIA @volta\n")
    warm, idle = [], []
    for letter in "abc":
        wait_for_silence(ctx.recorder)
        pressed = run.key(letter)
        heard = wait_for_sound(ctx.recorder, pressed, timeout=3)
        check(heard is not None, f"the echo of {letter} was not heard at the sound server")
        warm.append((heard - pressed) * 1000)
    for letter in "xyz":
        wait_for_silence(ctx.recorder)
        deadline = time.monotonic() + IDLE_SECONDS
        while ctx.server.sink_inputs() and time.monotonic() < deadline:
            time.sleep(0.2)
        streams = ctx.server.sink_inputs()
        check(not streams, f"the idle device still plays to the sound server: {streams}")
        time.sleep(1)
        pressed = run.key(letter)
        heard = wait_for_sound(ctx.recorder, pressed, timeout=3)
        check(heard is not None, f"the echo of {letter} after idling was not heard")
        idle.append((heard - pressed) * 1000)
    check(run.finish() == 0, f"roteiral did not end cleanly at the end of its keys:\n{run.tail('stderr')}")
    check(max(idle) < statistics.median(warm) + IDLE_EXTRA_MS,
          f"the first key after idling took {max(idle):.1f} ms, against "
          f"{statistics.median(warm):.1f} ms on an open device")
    return (f"key to first echo sample: open device median {statistics.median(warm):.1f} ms; "
            f"after idling (device closed) {', '.join(f'{v:.1f}' for v in idle)} ms")


def stop_figure(ctx, run, what):
    started = wait_for_sound(ctx.recorder, 0, timeout=8)
    check(started is not None, f"the {what} was not heard at the sound server")
    time.sleep(0.7)
    check(ctx.recorder.last_sound_between(time.monotonic() - 0.1, time.monotonic()) is not None,
          f"the {what} stopped on its own")
    pressed = run.key("x")
    time.sleep(1.5)
    last = ctx.recorder.last_sound_between(pressed - 0.1, pressed + 1.5)
    check(last is not None, f"no {what} around the key")
    stopped = (last - pressed) * 1000
    check(stopped < 500, f"the {what} went on {stopped:.0f} ms after the key")
    return stopped


def case_speech_stop(ctx):
    run = ctx.start(f'FALA "{LONG_TEXT}"\nLE MUDO k &\nLE MUDO k &\n')
    stopped = stop_figure(ctx, run, "speech")
    check(run.finish() == 0, f"roteiral did not end cleanly:\n{run.tail('stderr')}")
    return f"key to silence, speech: {stopped:.1f} ms (last sample heard after the key)"


def case_media_stop(ctx):
    run = ctx.start('TOCA "longo.wav"\nLE MUDO k &\nLE MUDO k &\n')
    stopped = stop_figure(ctx, run, "media file")
    check(run.finish() == 0, f"roteiral did not end cleanly:\n{run.tail('stderr')}")
    return f"key to silence, media (TOCA): {stopped:.1f} ms (last sample heard after the key)"


def case_media(ctx):
    # An MCI device plays through the server as a stream of its own.
    run = ctx.start('MCI r "open longo.wav alias m"\nMCI r "play m"\nLE MUDO k &\n'
                    'MCI r "close m"\nLE MUDO k &\n')
    heard = wait_for_sound(ctx.recorder, 0, timeout=8)
    check(heard is not None, "the media file was not heard at the sound server")
    streams = ctx.server.sink_inputs()
    check(streams, "no stream plays into the sound server")
    run.key("x")
    time.sleep(0.8)
    after = ctx.recorder.last_sound_between(time.monotonic() - 0.3, time.monotonic())
    check(after is None, "the media file still sounds after close")
    check(run.finish() == 0, f"roteiral did not end cleanly:\n{run.tail('stderr')}")
    # The media library chooses the sound server first: on a machine with no PipeWire
    # client set-up, asking PipeWire first printed two lines for every item.
    check(run.tail("stderr") == "", f"an item played wrote on standard error:\n{run.tail('stderr')}")
    return f"media reaches the server: streams {', '.join(streams)}"


def case_media_end(ctx):
    # A play list's step: the device is watched until it stops, closed at once, and the
    # next sound started and closed the same way.  The item (1.5 s) must be heard whole,
    # and the next (0.3 s, shorter than what the output holds) follow it without a gap
    # and be heard whole too: from the item's first sample to the next's last, 1.8 s.
    for name, seconds, hertz in (("item.wav", 1.5, 440), ("bip.wav", 0.3, 880)):
        subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2",
                        os.path.join(ctx.work, name), "synth", str(seconds), "sine", str(hertz),
                        "vol", "0.5"], check=True)
    run = ctx.start('MCI r "open item.wav alias m"\nMCI r "play m"\n@espera\nESPERA MS 10\n'
                    'MCI r "status m mode"\nSE r = "playing" DESVIA @espera\n'
                    'MCI r "close m"\nMCI r "open bip.wav alias b"\nMCI r "play b"\n'
                    '@bip\nESPERA MS 10\nMCI r "status b mode"\nSE r = "playing" DESVIA @bip\n'
                    'MCI r "close b"\nLE MUDO k &\n')
    first = wait_for_sound(ctx.recorder, 0, timeout=8)
    check(first is not None, "the item was not heard at the sound server")
    check(wait_for_silence(ctx.recorder, quiet=0.5, timeout=8), "the sound did not end")
    last = ctx.recorder.last_sound_between(first, time.monotonic())
    run.key("x")
    check(run.finish() == 0, f"roteiral did not end cleanly:\n{run.tail('stderr')}")
    heard = last - first
    check(heard > 1.75, f"only {heard:.3f} s heard of 1.8 s: the item's end was cut")
    check(heard < 2.3, f"{heard:.3f} s from the item's start to the next sound's end: "
          "the next sound came late")
    return f"item and next sound heard over {heard:.3f} s (1.8 s of sound)"


def killed_case(ctx, script, what):
    run = ctx.start(script)
    check(wait_for_sound(ctx.recorder, 0, timeout=8) is not None,
          f"the {what} was not heard before the server was killed")
    time.sleep(0.5)
    ctx.recorder.close()
    ctx.server.kill()
    killed = time.monotonic()
    # While the server is away the program goes on taking keys.  A device that stops
    # playing is found within 2 s; its message ("No device driver is present.") waits
    # for Enter.  A key then asks for sound with nowhere to go.
    time.sleep(3.0)
    check(run.alive(), f"roteiral ended when the server was killed:\n{run.tail('stderr')}")
    run.key("{Enter}")
    time.sleep(0.3)
    run.key("y")
    time.sleep(0.5)
    check(run.alive(), "roteiral ended while the server was away")
    ctx.server.start()
    back = time.monotonic()
    ctx.recorder = sound_server.Recorder(ctx.server)
    check(ctx.recorder.wait_started(), "the recorder did not start again")
    heard = None
    for letter in "abcd":
        wait_for_silence(ctx.recorder, timeout=3)
        pressed = run.key(letter)
        heard = wait_for_sound(ctx.recorder, pressed, timeout=2)
        if heard is not None:
            break
    check(heard is not None,
          f"no sound once the server was back:\n{run.tail('trace')}\n{run.tail('screen')}\n{run.tail('stderr')}")
    status = run.finish()
    check(status == 0, f"roteiral ended with {status} after the server came back")
    return (f"server killed during {what}: program kept running; sound again "
            f"{(heard - back) * 1000:.0f} ms after the server was back "
            f"({(heard - killed):.1f} s after the kill)")


def case_killed(ctx):
    return killed_case(ctx, f'FALA "{LONG_TEXT}"\n@volta\nLE k &\nDESVIA @volta\n', "speech")


def case_media_killed(ctx):
    return killed_case(ctx, 'TOCA "longo.wav"\n@volta\nLE k &\nDESVIA @volta\n', "media")


# The tone under speech: above everything the voices sound, so that its own level and
# the speech's are told apart in the recording.
DUCK_TONE_HZ = 12000
DUCK_FRAME = sound_server.RATE // 100  # 10 ms, a whole number of the tone's periods
DUCK_TEXT = ("Esta frase continua a soar por cima do som, que deve baixar enquanto ela soa "
             "e voltar depois.")


def tone_amplitude(samples, hz, begin, length):
    """The amplitude of one frequency over samples[begin:begin + length]."""
    re = im = 0.0
    step = 2 * math.pi * hz / sound_server.RATE
    for i in range(length):
        v = samples[begin + i]
        re += v * math.cos(step * i)
        im += v * math.sin(step * i)
    return 2 * math.hypot(re, im) / length


def db(value):
    return 20 * math.log10(value) if value > 0 else -200.0


def case_speech_over_media(ctx):
    # A tone louder than the voice (15 dB below full scale, the voice about 18.5 dB
    # below) plays; a text is spoken over it.  Each 10 ms of the recording
    # splits into the tone (its frequency's amplitude) and the speech (all the rest).
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2",
                    os.path.join(ctx.work, "tom.wav"), "synth", "18", "sine",
                    str(DUCK_TONE_HZ), "vol", "0.25"], check=True)
    ctx.recorder.close()
    recorder = sound_server.StereoRecorder(ctx.server)
    ctx.recorder = recorder
    check(recorder.wait_started(), "the stereo recorder did not start")
    run = ctx.start(f'MCI r "open tom.wav alias m"\nMCI r "play m"\nESPERA MS 1500\n'
                    f'FALA "{DUCK_TEXT}"\nESPERA MS 8000\nLE MUDO k &\nMCI r "close m"\nLE MUDO k &\n')
    began = time.monotonic()
    time.sleep(13)
    run.key("x")
    check(run.finish() == 0, f"roteiral did not end cleanly:\n{run.tail('stderr')}")
    left, _ = recorder.channels(began, began + 13)
    tone, speech = [], []
    for at in range(0, len(left) - DUCK_FRAME, DUCK_FRAME):
        a = tone_amplitude(left, DUCK_TONE_HZ, at, DUCK_FRAME)
        power = sum(v * v for v in left[at:at + DUCK_FRAME]) / DUCK_FRAME
        tone.append(a)
        speech.append(math.sqrt(max(0.0, power - a * a / 2)))
    started = next((i for i, a in enumerate(tone) if db(a / 32768) > -20), len(tone))
    # A frame where the tone's level changes is not all tone: it is not taken for speech.
    steady = [0 < i < len(tone) - 1 and abs(db(tone[i - 1]) - db(tone[i + 1])) < 0.5
              for i in range(len(tone))]
    spoken = [i for i, level in enumerate(speech)
              if i > started + 2 and steady[i] and db(level / 32768) > -50]
    check(spoken, "no speech was heard over the tone")
    first, last = spoken[0], spoken[-1]
    check(first > 50 and last < len(tone) - 100, f"speech from frame {first} to {last}: "
          "not within the recording")
    full = sorted(tone[first - 40:first - 5])[17]
    check(db(full / 32768) > -13, f"the tone was not heard before the speech: {db(full / 32768):.1f} dB")
    # Ducked: the tone's level while speech goes on, past what the output holds ahead.
    ducked = sorted(tone[first + 60:last - 10])[(last - first - 70) // 2]
    lowered = db(full) - db(ducked)
    # Speech is compared with the ducked tone where it sounds: the frames no more than
    # 15 dB below its loudest (its active level).
    peak = max(speech[i] for i in spoken)
    active = [speech[i] for i in spoken if db(speech[i]) > db(peak) - 15]
    speech_db = db(math.sqrt(sum(v * v for v in active) / len(active)))
    above = speech_db - db(ducked / math.sqrt(2))
    # Back: the first frame after the speech where the tone is within 1 dB of full.
    back = next((i for i in range(last, len(tone)) if db(full) - db(tone[i]) < 1.0), None)
    check(back is not None, "the tone never came back to its level after the speech")
    back_ms = (back - last) * 10
    after = sorted(tone[back + 5:back + 45])[20]
    # No gap: the tone's amplitude over every 2 ms (1 ms steps) stays far from silence.
    window = sound_server.RATE // 500
    quietest = min(tone_amplitude(left, DUCK_TONE_HZ, at, window)
                   for at in range((first - 40) * DUCK_FRAME, (back + 45) * DUCK_FRAME,
                                   window // 2))
    figures = (f"tone {db(full / 32768 / math.sqrt(2)):.1f} dBFS, speech {speech_db - db(32768):.1f} dBFS; "
               f"tone lowered {lowered:.1f} dB while speaking, speech {above:.1f} dB above "
               f"it, back to full {back_ms} ms after the speech ({db(full) - db(after):.2f} dB "
               f"below then), quietest 2 ms of tone {db(full) - db(quietest):.1f} dB below full")
    check(9 <= lowered <= 11, "the tone was not lowered by 10 dB: " + figures)
    check(above >= 6, "speech not 6 dB above the tone: " + figures)
    # 300 ms after the ring has played out, heard once what the media output holds ahead
    # (a quarter of a second in libmpv and as much at the server) has played.
    check(300 <= back_ms <= 1000, "the tone did not come back 300 ms after speech: " + figures)
    check(db(full) - db(after) < 1, "the tone did not stay at full level: " + figures)
    check(db(full) - db(quietest) < 20, "a gap in the tone: " + figures)
    return figures


CASES = {
    "echo": case_echo, "echo_idle": case_echo_idle, "speech_stop": case_speech_stop, "media_stop": case_media_stop,
    "media": case_media, "killed": case_killed, "media_killed": case_media_killed,
    "media_end": case_media_end, "speech_over_media": case_speech_over_media,
}


class Context:
    def __init__(self, roteiral, work):
        self.roteiral = roteiral
        self.work = work
        self.server = sound_server.SoundServer()
        self.server.start()
        self.recorder = sound_server.Recorder(self.server)
        if not self.recorder.wait_started():
            raise Failure("the recorder of the null sink did not start")
        self.runs = []

    def start(self, script):
        run = Run(self.roteiral, self.server, self.work, script)
        self.runs.append(run)
        return run

    def close(self):
        for run in self.runs:
            if run.alive():
                run.process.kill()
                run.process.wait()
        self.recorder.close()
        self.server.close()


def make_item(work):
    subprocess.run(["sox", "-n", "-r", "44100", "-b", "16", "-c", "2",
                    os.path.join(work, "longo.wav"), "synth", "12", "sine", "440",
                    "vol", "0.5"], check=True)


def show_server_log(ctx):
    print(ctx.server.log()[-1500:])


def main():
    return case_runner.main(__doc__, CASES, Context, "orvalo-som-", prepare=make_item,
                            on_failure=show_server_log)


if __name__ == "__main__":
    sys.exit(main())
