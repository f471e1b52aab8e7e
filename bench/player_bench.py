#!/usr/bin/env python3
"""Player list operations at 100 and at 10,000 items: starting the last item (Ctrl+N),
moving from the last item to the one before it (Page Up), search (U, for the last item
from the first), random order (E) and, beside them, opening the play list.

Each figure is the time of the operation alone, taken inside one run of the player from
its event trace: the trace goes to a pipe and every line is stamped as it arrives, so
the start of the program, the prompts and the typing before the operation stay out of
the figure.  An operation's time runs from the last event before it to the event that
ends it:

- start last and previous: from "close" of the playing item to the reply of the first
  "open" of the new one.  The items are FLAC files, which the wave device refuses at
  once from their header, so that first reply marks the end of the list work and the
  time the media player then takes to load the file (tens of milliseconds that vary
  from run to run) stays out;
- search: from the echo of the last typed letter to "Encontrado";
- random: from the last event before the key to the "close" that follows the shuffle;
- open (a fifth column): from the last spoken sound of "Aguarde." to the first "open",
  that is reading and counting the play list.

The same operation on a list of two items, where the list work is nil, is taken away, so
what is printed is what grows with the list.  Every figure is the best of RUNS runs
(default 7).

  player_bench.py TOCALUME [RUNS]
"""

import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

SIZES = (2, 100, 10000)

# name: (keys after opening the list, the pattern of the event that ends the
# operation, which of those events (counting from 1)).
OPERATIONS = {
    "start": ("{Ctrl+N}%(last)d{Enter}", r'^mci open "waveaudio!', 2),
    "previous": ("{Ctrl+N}%(last)d{Enter}{PgUp}", r'^mci open "waveaudio!', 3),
    "search": ("Uultimo{Enter}", r"^say Encontrado", 1),
    "random": ("E", r"^mci close musica", 1),
    "open": ("", r'^mci open "waveaudio!', 1),
}


def make_lists(work):
    item = os.path.join(work, "item.flac")
    subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", item, "synth", "60", "sine", "300",
                    "vol", "0.2"], check=True)
    shutil.copy(item, os.path.join(work, "ultimo.flac"))
    for count in SIZES:
        items = [item] * (count - 1) + [os.path.join(work, "ultimo.flac")]
        with open(os.path.join(work, "lista%d.m3u" % count), "w", newline="") as f:
            f.write("".join(item + "\r\n" for item in items))


def one_run(tocalume, work, keys, pattern, occurrence):
    """Milliseconds from the event before the occurrence-th event matching pattern to
    that event, or None when the run did not reach it."""
    fifo = os.path.join(work, "trace")
    if os.path.exists(fifo):
        os.unlink(fifo)
    os.mkfifo(fifo)
    env = dict(os.environ, ORVALO_DISPLAY="headless", ORVALO_AUDIO="capture",
               ORVALO_HOME=os.path.join(work, "home"),
               XDG_CONFIG_HOME=os.path.join(work, "config"),
               ORVALO_CLOCK="2024-03-01T10:00:00", ORVALO_TRACE=fifo, ORVALO_KEYS=keys)
    process = subprocess.Popen([tocalume], env=env, cwd=work, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    matcher = re.compile(pattern)
    found = 0
    result = None
    before = None
    # The pipe is opened without waiting for the writer, so that a run that ends before
    # it writes any event cannot hold the benchmark up.
    trace = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    poller = select.poll()
    poller.register(trace, select.POLLIN)
    pending = b""
    try:
        while True:
            events = poller.poll(100)
            if not events:
                if process.poll() is not None and before is None:
                    break
                continue
            chunk = os.read(trace, 65536) if events[0][1] & select.POLLIN else b""
            if not chunk:
                break
            now = time.monotonic()
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for raw in lines:
                line = raw.decode("utf-8", "replace")
                if result is None and matcher.search(line):
                    found += 1
                    if found == occurrence and before is not None:
                        result = (now - before) * 1000.0
                before = now
    finally:
        os.close(trace)
    process.wait()
    return result


def best(tocalume, work, count, operation, runs):
    keys, pattern, occurrence = OPERATIONS[operation]
    keys = "lista%d.m3u{Enter}" % count + keys % {"last": count} + "{Esc}{Enter}"
    times = [one_run(tocalume, work, keys, pattern, occurrence) for _ in range(runs)]
    times = [t for t in times if t is not None]
    if not times:
        sys.exit("player_bench: the %s operation on %d items did not finish" %
                 (operation, count))
    return min(times)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tocalume = os.path.realpath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    work = tempfile.mkdtemp()
    try:
        os.makedirs(os.path.join(work, "home"))
        make_lists(work)
        figures = {count: {op: best(tocalume, work, count, op, runs) for op in OPERATIONS}
                   for count in SIZES}
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%-8s %18s %18s %18s %18s %18s" % ("items", "start last (ms)", "previous (ms)",
                                             "search (ms)", "random (ms)", "open (ms)"))
    for count in SIZES[1:]:
        print("%-8d %18d %18d %18d %18d %18d" % ((count,) + tuple(
            round(figures[count][op] - figures[2][op]) for op in OPERATIONS)))
    print("(each the best of %d runs, less the same operation on 2 items: %s ms)" %
          (runs, ", ".join("%.1f" % figures[2][op] for op in OPERATIONS)))


if __name__ == "__main__":
    main()
