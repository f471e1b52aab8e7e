#!/usr/bin/env python3
"""Names the module sources that run code before main, and refuses any other.

A module object with a static initialiser (nm shows a _GLOBAL__sub_I_ symbol) constructs a
file-scope object at start-up or registers its destructor for the end. Each one allowed is
listed below with the reason; a source not listed that has one fails, and so does a listed
source that no longer has one (take it off the list).

Usage: static_init.py BUILD_DIR
"""

import os
import subprocess
import sys

# Libstdc++'s std::string, std::map and std::unordered_map have no constant
# initialisation under the compilers the build supports, so a state struct holding one is
# made by a static initialiser, which also registers its destructor.
HOLDS_TEXT = "its state holds std::string (dynamic initialisation)"
ALLOWED = {
    "host/audio/null.cpp": HOLDS_TEXT + ": the capture file's warning",
    "host/mbrola/mbrola.cpp": HOLDS_TEXT + ": the voice's path and the lines sent",
    "host/media/mci.cpp": HOLDS_TEXT + ": the devices' aliases and the capture base",
    "host/mpris/sdbus.cpp": HOLDS_TEXT + ": the player view last told to the bus",
    "screen/screen.cpp": HOLDS_TEXT + ": the title, the configuration's folder",
    "speech/speech.cpp": HOLDS_TEXT + ": the voice folders and the voices' last texts",
    "console/console.cpp": HOLDS_TEXT + ": the field's text, the menu's options",
    "automation/state.cpp": HOLDS_TEXT + ": the captured program's output",
    "interpreter/run.cpp": HOLDS_TEXT + " and std::unordered_map: variables, names, program",
}


def module_objects(build_dir):
    """(source path, object path) of every module library's object, twins left out."""
    found = []
    files = os.path.join(build_dir, "CMakeFiles")
    for target in sorted(os.listdir(files)):
        if not target.startswith("orvalo_") or not target.endswith(".dir"):
            continue
        if target.endswith("_fuzzing.dir"):
            continue
        top = os.path.join(files, target)
        for dirpath, _, names in os.walk(top):
            for name in sorted(names):
                if name.endswith(".cpp.o"):
                    path = os.path.join(dirpath, name)
                    found.append((os.path.relpath(path, top)[: -len(".o")], path))
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    objects = module_objects(sys.argv[1])
    if not objects:
        print("no module objects found: build the module libraries first")
        return 1
    faults, seen = [], set()
    for source, path in objects:
        symbols = subprocess.run(["nm", path], stdout=subprocess.PIPE, text=True,
                                 check=True).stdout
        if "_GLOBAL__sub_I_" not in symbols:
            continue
        seen.add(source)
        if source not in ALLOWED:
            faults.append(f"{source}: runs code before main (a file-scope object that is not "
                          "constant-initialised or has a destructor)")
    for source in sorted(set(ALLOWED) - seen):
        faults.append(f"{source}: allowed a static initialiser it no longer has; take it off")
    for fault in faults:
        print(fault)
    print(f"{len(objects)} module objects, {len(seen)} with static initialisers, "
          f"{len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
