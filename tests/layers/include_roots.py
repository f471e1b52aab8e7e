#!/usr/bin/env python3
"""Proves that a module's library sees only its own headers and its dependencies'.

For every module, a one-line file including a header of each module is preprocessed with
the flags the build gives that module's sources (compile_commands.json): a header of the
module itself or of a module below it (cmake/Modules.cmake, DEPENDS, followed down) must
be found, and a header of any other module must not exist for it.

Usage: include_roots.py BUILD_DIR MODULE_MAP
MODULE_MAP holds one line per module: its name, its folder, then the modules it depends on.
"""

import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

# Flags that name an output or write dependency files: left out of the probe's command.
DROP_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
DROP = {"-c", "-MD", "-MMD"}


def read_modules(path):
    modules = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split()
            if words:
                modules[words[0]] = (words[1], words[2:])
    return modules


def below(modules, name):
    """The module and every module it reaches through DEPENDS."""
    seen, todo = set(), [name]
    while todo:
        current = todo.pop()
        if current not in seen:
            seen.add(current)
            todo.extend(modules[current][1])
    return seen


def probe_header(source_dir, modules, name):
    """A header of the module: FOLDER/LEAF.h when there is one, else the first in order."""
    folder = modules[name][0]
    others = [f + "/" for m, (f, _) in modules.items() if m != name and f.startswith(folder + "/")]
    preferred = f"{folder}/{os.path.basename(folder)}.h"
    headers = []
    for dirpath, dirnames, names in os.walk(os.path.join(source_dir, folder)):
        dirnames.sort()
        for file_name in sorted(names):
            relative = os.path.relpath(os.path.join(dirpath, file_name), source_dir)
            if file_name.endswith(".h") and not any(relative.startswith(o) for o in others):
                headers.append(relative)
    if preferred in headers:
        return preferred
    return headers[0] if headers else None


def module_command(entries, name):
    """The compile command of one of the module library's own sources, as a list."""
    marker = f"CMakeFiles/orvalo_{name}.dir/"
    for entry in entries:
        command = entry.get("arguments") or shlex.split(entry["command"])
        if any(marker in word for word in command):
            return entry["directory"], command, entry["file"]
    return None


def probe_command(command, source, probe):
    kept, skip_next = [], False
    for word in command:
        if skip_next:
            skip_next = False
        elif word in DROP_WITH_VALUE:
            skip_next = True
        elif word in DROP or word == source or word.startswith("-o"):
            continue
        else:
            kept.append(word)
    return kept + ["-E", "-o", os.devnull, "-x", "c++", probe]


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir, map_path = sys.argv[1], sys.argv[2]
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    source_dir = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    modules = read_modules(map_path)
    headers = {name: probe_header(source_dir, modules, name) for name in modules}
    faults, jobs = [], []
    with tempfile.TemporaryDirectory() as scratch:
        for name in modules:
            found = module_command(entries, name)
            if found is None:
                faults.append(f"{name}: no compile command for the module's own sources")
                continue
            directory, command, source = found
            allowed = below(modules, name)
            for target, header in headers.items():
                if header is None:
                    continue
                probe = os.path.join(scratch, f"{name}-{target}.cpp")
                with open(probe, "w", encoding="utf-8") as f:
                    f.write(f'#include "{header}"\n')
                jobs.append((name, target, header, target in allowed, directory,
                             probe_command(command, source, probe)))

        def run(job):
            name, target, header, expected, directory, argv = job
            result = subprocess.run(argv, cwd=directory, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True, errors="replace")
            if expected and result.returncode != 0:
                first = (result.stderr.strip().splitlines() or [""])[0]
                return f'{name}: "{header}" of {target}, which it uses, not found: {first}'
            if not expected and result.returncode == 0:
                return f'{name}: "{header}" of {target} is visible to it'
            missing = (f"{header}: No such file", f"'{header}' file not found")
            if not expected and not any(text in result.stderr for text in missing):
                first = (result.stderr.strip().splitlines() or [""])[0]
                return f'{name}: "{header}" of {target} failed otherwise: {first}'
            return None

        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
            faults.extend(fault for fault in pool.map(run, jobs) if fault)
    for fault in faults:
        print(fault)
    print(f"{len(jobs)} includes probed over {len(modules)} modules, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
