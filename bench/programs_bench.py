#!/usr/bin/env python3
"""Ordinary programs of six kinds, each written three times (bench/programs/KIND.rot,
.tcl and .py) and run whole: by roteiral, by tclsh (the work inside a proc, so Tcl
compiles it to byte code) and by python3. Each program runs three times, the three
languages taking turns, and the best run counts. The figure is the processor time of
the whole process (user + system, start-up included), which a busy machine disturbs
less than the wall clock; the wall-clock best is printed beside it.

Each program prints its result; the three results must agree, or the figures of that
kind are not given. An empty program (vazio) measures each interpreter's start-up; the
last two columns compare the programs with it taken away.

  programs_bench.py ROTEIRAL [ROUNDS (default 3)]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = os.path.join(HERE, "programs")

KINDS = [
    ("enquanto", "ENQUANTO loop with SOMA and an expression in SEJA"),
    ("contado", "counted loop with integer arithmetic and three SE"),
    ("texto", "building a 1.2 MB text with CONCATENA, then SUBSTITUI"),
    ("lista", "60,000-item LISTA, then 120,000 EM tests"),
    ("chamadas", "1,000,000 CHAMA/RETORNA"),
    ("palavras", "PALAVRA, POS, TAMANHO and COPIA in a loop"),
]


def run(command, env, screen=None):
    """Runs a command; returns (processor seconds, wall seconds, what it printed)."""
    if screen and os.path.exists(screen):
        os.remove(screen)
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL, env=env)
    out = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    text = out.decode(errors="replace")
    if screen:
        text = ""
        if os.path.exists(screen):
            with open(screen, encoding="utf-8", errors="replace") as f:
                rows = [row.rstrip() for row in f.read().splitlines() if row.strip()]
            text = rows[0] if rows else ""
    if process.returncode != 0:
        text = f"(exit status {process.returncode})"
    return usage.ru_utime + usage.ru_stime, wall, " ".join(text.split())


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    roteiral = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    work = tempfile.mkdtemp(prefix="programs_bench")
    screen = os.path.join(work, "screen.out")
    env = dict(os.environ)
    for name in ("ORVALO_TRACE", "ORVALO_KEYS_FILE", "ORVALO_CLOCK", "DISPLAY"):
        env.pop(name, None)
    env.update({"ORVALO_DISPLAY": "headless", "ORVALO_AUDIO": "null", "ORVALO_KEYS": "",
                "ORVALO_HOME": os.path.join(work, "home"),
                "XDG_CONFIG_HOME": os.path.join(work, "config")})
    rot_env = dict(env, ORVALO_SCREEN=screen)
    languages = [
        ("roteiral", lambda kind: [roteiral, os.path.join(PROGRAMS, kind + ".rot")], rot_env,
         screen),
        ("tcl", lambda kind: ["tclsh", os.path.join(PROGRAMS, kind + ".tcl")], env, None),
        ("python", lambda kind: [sys.executable, os.path.join(PROGRAMS, kind + ".py")], env,
         None),
    ]
    best = {}
    results = {}
    for _ in range(rounds):
        for kind, _title in KINDS + [("vazio", "")]:
            for language, command, language_env, language_screen in languages:
                cpu, wall, printed = run(command(kind), language_env, language_screen)
                key = (kind, language)
                old = best.get(key, (1e30, 1e30))
                best[key] = (min(old[0], cpu), min(old[1], wall))
                results.setdefault(kind, {})[language] = printed
    print(f"six ordinary programs, each run whole, best of {rounds} (processor seconds of the "
          f"process; wall-clock best in brackets)")
    startup = {lang: best[("vazio", lang)][0] for lang, *_ in languages}
    print("start-up (empty program): " + ", ".join(f"{lang} {seconds:.3f} s"
                                                   for lang, seconds in startup.items()))
    print(f"{'program':<56} {'roteiral':>15} {'tclsh (proc)':>15} {'python3':>15}"
          f"  {'against tcl':>11} {'against python':>14}  {'without start-up':>16}")
    for kind, title in KINDS:
        printed = results[kind]
        agree = len(set(printed.values())) == 1
        cells = [f"{best[(kind, lang)][0]:6.3f} ({best[(kind, lang)][1]:5.2f})"
                 for lang, *_ in languages]
        if agree:
            rot = best[(kind, "roteiral")][0]
            tcl = best[(kind, "tcl")][0]
            py = best[(kind, "python")][0]
            ratios = f"{tcl / rot:10.2f}× {py / rot:13.2f}×"
            work = {lang: best[(kind, lang)][0] - startup[lang] for lang in startup}
            if work["roteiral"] > 0:
                ratios += (f"  {work['tcl'] / work['roteiral']:6.2f}× / "
                           f"{work['python'] / work['roteiral']:.2f}×")
        else:
            ratios = "results differ: " + " | ".join(f"{k}: {v}" for k, v in printed.items())
        print(f"{kind + ': ' + title:<56} {cells[0]:>15} {cells[1]:>15} {cells[2]:>15}  {ratios}")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
