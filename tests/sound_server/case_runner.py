"""The frame of the sound server tests: their failures, and the run of the named cases,
each in a temporary folder with a context of its own (a sound server, a recorder)."""

import os
import shutil
import sys
import tempfile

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
