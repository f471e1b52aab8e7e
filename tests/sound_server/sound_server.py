"""A private PulseAudio sound server with a null sink for the sound tests, and a recorder
of that sink's monitor that knows when each sample arrived.

The server runs as an ordinary process of the test, with its runtime folder, socket,
cookie and client settings in a temporary folder, so that it never meets a user's own
sound server and a client never starts one of its own."""

import os
import shutil
import array
import signal
import statistics
import subprocess
import tempfile
import threading
import time

RATE = 44100
SINK = "orvalo_nulo"


def missing_tools():
    return [t for t in ("pulseaudio", "parec", "pactl") if shutil.which(t) is None]


class SoundServer:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="orvalo-pulse-")
        self.runtime = os.path.join(self.folder, "run")
        os.makedirs(self.runtime, mode=0o700)
        self.socket = os.path.join(self.runtime, "native")
        self.config = os.path.join(self.folder, "server.pa")
        with open(self.config, "w") as out:
            out.write(f"load-module module-null-sink sink_name={SINK} rate={RATE}\n")
            out.write(f"set-default-sink {SINK}\n")
            out.write(f"load-module module-native-protocol-unix socket={self.socket} "
                      "auth-anonymous=1\n")
        client = os.path.join(self.folder, "client.conf")
        with open(client, "w") as out:
            out.write("autospawn = no\n")
        # What every client of this server (the program, parec, pactl) gets.
        self.env = dict(os.environ)
        self.env.update({
            "PULSE_SERVER": "unix:" + self.socket, "PULSE_CLIENTCONFIG": client,
            "PULSE_RUNTIME_PATH": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
            "HOME": self.folder,
        })
        self.env.pop("SDL_AUDIODRIVER", None)
        self.process = None

    def start(self):
        log = open(os.path.join(self.folder, "server.log"), "ab")
        # -n: no default configuration; the server's own settings and state stay in the
        # temporary folder (HOME).  Running as root needs no --system: it only warns.
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disallow-exit", "-F", self.config, "--log-target=stderr"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=log)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("the sound server did not start:\n" + self.log())
            if subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.05)
        raise RuntimeError("the sound server did not answer:\n" + self.log())

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
            self.process.wait()
        if os.path.exists(self.socket):
            os.unlink(self.socket)

    def log(self):
        try:
            with open(os.path.join(self.folder, "server.log"), errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def sink_inputs(self):
        """The names of the streams playing into the server now."""
        out = subprocess.run(["pactl", "list", "sink-inputs"], env=self.env,
                             capture_output=True, text=True).stdout
        return [line.split("=", 1)[1].strip().strip('"') for line in out.splitlines()
                if line.strip().startswith("application.name")]

    def close(self):
        self.kill()
        shutil.rmtree(self.folder, ignore_errors=True)


class Recorder:
    """Records the null sink's monitor (mono, 16-bit) and stamps each piece with the
    moment it arrived, so that a sample's time is known to within a few milliseconds.
    Only where each piece is loud is kept: its first and last sample above the
    threshold."""

    THRESHOLD = 300

    def __init__(self, server):
        self.pieces = []  # (time of the first loud sample, time of the last) per piece
        self.started = threading.Event()
        self.process = subprocess.Popen(
            ["parec", "-d", SINK + ".monitor", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--latency-msec=2"],
            env=server.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        carry = b""
        while True:
            data = self.process.stdout.read(4096)
            if not data:
                return
            arrived = time.monotonic()
            self.started.set()
            data = carry + data
            whole = len(data) // 2 * 2
            carry = data[whole:]
            values = array.array("h", data[:whole])
            if not values or (max(values) <= self.THRESHOLD and
                              min(values) >= -self.THRESHOLD):
                continue
            loud = [i for i, v in enumerate(values) if abs(v) > self.THRESHOLD]
            last = len(values) - 1
            self.pieces.append((arrived - (last - loud[0]) / RATE,
                                arrived - (last - loud[-1]) / RATE))

    def wait_started(self, timeout=5):
        return self.started.wait(timeout)

    def first_sound_after(self, moment):
        for first, last in list(self.pieces):
            if last >= moment:
                return max(first, moment)
        return None

    def last_sound_between(self, start, end):
        found = None
        for first, last in list(self.pieces):
            if last >= start and first <= end:
                found = min(last, end)
        return found

    def close(self):
        self.process.terminate()
        self.process.wait()


class StereoRecorder:
    """Records the null sink's monitor in stereo (16-bit) and keeps every sample, so that
    levels, gaps and frequencies can be measured afterwards.  Samples are placed in time
    from their arrival: the monitor delivers a steady stream, so sample i sounded at
    start + i / RATE, where start is the median over the pieces of when each piece says the
    stream began (its arrival less the samples delivered up to its end)."""

    def __init__(self, server):
        self.left = array.array("h")
        self.right = array.array("h")
        self.offsets = []
        self.start = None
        self.started = threading.Event()
        self._lock = threading.Lock()
        self.process = subprocess.Popen(
            ["parec", "-d", SINK + ".monitor", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=2", "--latency-msec=2"],
            env=server.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        carry = b""
        frames = 0
        while True:
            data = self.process.stdout.read(8192)
            if not data:
                return
            arrived = time.monotonic()
            data = carry + data
            whole = len(data) // 4 * 4
            carry = data[whole:]
            values = array.array("h", data[:whole])
            with self._lock:
                self.left.extend(values[0::2])
                self.right.extend(values[1::2])
                frames += len(values) // 2
                self.offsets.append(arrived - frames / RATE)
                if len(self.offsets) < 50 or len(self.offsets) % 25 == 0:
                    self.start = statistics.median(self.offsets)
            self.started.set()

    def wait_started(self, timeout=5):
        return self.started.wait(timeout)

    def now_frame(self):
        with self._lock:
            return len(self.left)

    def time_of(self, frame):
        return self.start + frame / RATE

    def frame_at(self, moment):
        return max(0, int(round((moment - self.start) * RATE)))

    def channels(self, begin, end):
        """The samples of both channels between two moments."""
        with self._lock:
            a, b = self.frame_at(begin), self.frame_at(end)
            return self.left[a:b], self.right[a:b]

    def first_loud(self, begin, end, threshold=300):
        """The moment of the first sample above the threshold, or None."""
        left, right = self.channels(begin, end)
        a = self.frame_at(begin)
        for i in range(len(left)):
            if abs(left[i]) > threshold or abs(right[i]) > threshold:
                return self.time_of(a + i)
        return None

    def last_loud(self, begin, end, threshold=300):
        left, right = self.channels(begin, end)
        a = self.frame_at(begin)
        for i in range(len(left) - 1, -1, -1):
            if abs(left[i]) > threshold or abs(right[i]) > threshold:
                return self.time_of(a + i)
        return None

    def close(self):
        self.process.terminate()
        self.process.wait()
