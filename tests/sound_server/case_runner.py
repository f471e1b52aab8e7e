"""The frame of the sound server tests: their failures, and the run of the named cases,
each in a temporary folder with a context of its own (a sound server, a recorder)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import sound_server


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(doc, cases, make_context, folder_prefix, prepare=None, on_failure=None):
    """Runs the cases named after the program's path on the command line (all of them
    when none is named), printing one line each, and gives the exit status: 2 without a
    program, 77 when the sound server's programs are missing or every case skipped, 1
    when one failed.  prepare(work) fills a case's folder before its context is made
    (make_context(program, work)); on_failure(context) shows what explains a failure."""
    if len(sys.argv) < 2:
        print(doc)
        return 2
    missing = sound_server.missing_tools() + [t for t in ("sox",) if not shutil.which(t)]
    if missing:
        print("SKIP: not installed: " + ", ".join(missing) +
              " (scripts/install-deps.sh installs them)")
        return 77
    program = os.path.abspath(sys.argv[1])
    names = sys.argv[2:] or list(cases)
    failed = 0
    skipped = 0
    for name in names:
        with tempfile.TemporaryDirectory(prefix=folder_prefix) as work:
            if prepare:
                prepare(work)
            ctx = None
            try:
                ctx = make_context(program, work)
                print(f"{name}: {cases[name](ctx)}", flush=True)
            except Skip as why:
                print(f"{name}: SKIP: {why}", flush=True)
                skipped += 1
            except (Failure, RuntimeError) as error:
                print(f"{name}: FAILED: {error}", flush=True)
                if ctx and on_failure:
                    on_failure(ctx)
                failed += 1
            finally:
                if ctx:
                    ctx.close()
    if failed:
        return 1
    return 77 if skipped == len(names) else 0


class KeyedProgram:
    """A program of ours run headless against the sound server, its keys written one line
    at a time (ORVALO_KEYS syntax) into a named pipe in `work`; its trace, screen and
    standard error are kept in `work`."""

    def __init__(self, command, server, work, home, extra=None):
        self.work = work
        fifo = os.path.join(work, "teclas")
        if os.path.exists(fifo):
            os.unlink(fifo)
        os.mkfifo(fifo)
        self.keys = os.open(fifo, os.O_RDWR)
        env = dict(server.env)
        env.update({
            "ORVALO_DISPLAY": "headless", "ORVALO_AUDIO": "sdl", "ORVALO_KEYS": "",
            "ORVALO_KEYS_FILE": fifo, "ORVALO_HOME": home,
            "XDG_CONFIG_HOME": os.path.join(work, "config"),
            "ORVALO_TRACE": os.path.join(work, "trace"),
            "ORVALO_SCREEN": os.path.join(work, "screen"),
        })
        env.update(extra or {})
        for name in ("ORVALO_CLOCK", "ORVALO_AUDIO_CAPTURE"):
            env.pop(name, None)
        os.makedirs(home, exist_ok=True)
        self.stderr = open(os.path.join(work, "stderr"), "wb")
        self.process = subprocess.Popen(command, cwd=work, env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)

    def key(self, text, count=1):
        """Writes a key (count times at once) and returns when it was written."""
        moment = time.monotonic()
        os.write(self.keys, ((text + "\n") * count).encode("cp1252"))
        return moment

    def alive(self):
        return self.process.poll() is None

    def finish(self, timeout=10):
        """Closes the keys and waits for the program; its status, or None when it had to
        be killed."""
        os.close(self.keys)
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None
        finally:
            self.stderr.close()
