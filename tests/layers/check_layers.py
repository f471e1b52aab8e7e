#!/usr/bin/env python3
"""Holds the module map of the source tree.

Fails (exit 1, one line per fault) when
  - an include points upward or sideways across modules (engines include only host/ and
    base/);
  - a header of the operating system or of an outside library is included outside host/
    (only the C++ standard library is allowed there);
  - a C++ file does not match .clang-format (clang-format --dry-run --Werror);
  - a file above host/ reads or writes files without host::fs (fopen, the fstreams,
    std::filesystem, open(), FILE*);
  - module code holds a catch (...): the end of the program unwinds through every module
    to screen::ScreenRun, and a scope guard (base/scoped_flag.h) undoes what a scope did.

Usage: check_layers.py SOURCE_DIR [CLANG_FORMAT]
"""

import os
import re
import shutil
import subprocess
import sys

# Modules bottom to top: (folder, rank). Modules of one rank may not include each other;
# every engines/NAME folder is a module of the engines rank.
MODULES = [
    ("base", 0),
    ("host", 1),
    ("net", 2),  # below the screen: it neither speaks nor reads keys
    ("screen", 3),
    ("engines", 4),
    ("speech", 5),
    ("console", 6),
    ("automation", 6),
    ("interpreter", 7),
    ("interpreter/main", 8),  # the entry points
]
RANK = dict(MODULES)
# An engine is a leaf over the host layer.
ENGINE_MAY_INCLUDE = {"host", "base"}

# Folders whose C++ files are checked for format too (tests, tools and benchmarks sit
# above every module and may include any of them).
OTHER_CODE = ["tests", "bench", "tools"]

FILE_IO = [
    (re.compile(r"\bf(re|d)?open\s*\("), "fopen"),
    (re.compile(r"\bstd::(i|o)?fstream\b|\b(i|o)?fstream\s+\w+\s*[({;]"), "fstream"),
    (re.compile(r"\bstd::filesystem\b|#\s*include\s*<(filesystem|fstream)>"), "std::filesystem"),
    (re.compile(r"(?<![\w.>])(::)?open(at)?\s*\("), "open()"),
    (re.compile(r"\bFILE\s*\*"), "FILE*"),
    (re.compile(r"\b(std::)?f(read|write|seek|tell|close|gets|puts|flush)\s*\("), "stdio"),
]

# The C++ standard library, the only headers in angle brackets outside host/.
STANDARD_HEADERS = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar
cwchar cwctype deque exception execution expected filesystem format forward_list fstream
functional future initializer_list iomanip ios iosfwd iostream istream iterator latch
limits list locale map memory memory_resource mutex new numbers numeric optional ostream
queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location
span sstream stack stdexcept stop_token streambuf string string_view syncstream
system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
utility valarray variant vector version
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
CPP = (".cpp", ".h")


def module_of(path):
    """The module a source path belongs to, or None outside the modules."""
    parts = path.split("/")
    if parts[0] == "engines" and len(parts) > 2:
        return "engines/" + parts[1]
    if parts[0] == "interpreter" and len(parts) > 2 and parts[1] == "main":
        return "interpreter/main"
    return parts[0] if parts[0] in RANK and len(parts) > 1 else None


def rank_of(module):
    return RANK["engines"] if module.startswith("engines/") else RANK[module]


def may_include(module, target):
    if target == module:
        return True
    if module.startswith("engines/"):
        return target in ENGINE_MAY_INCLUDE
    return rank_of(target) < rank_of(module)


def strip_code(text):
    """The text without comments and string or character literals."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'', re.S)
    return pattern.sub(lambda m: "" if m.group(0)[0] == "/" else '""', text)


def source_files(root, folders):
    found = []
    for folder in folders:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if name.endswith(CPP):
                    found.append(os.path.relpath(os.path.join(dirpath, name), root))
    return sorted(found)


def check_includes(root, files, faults):
    for path in files:
        module = module_of(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for kind, name in INCLUDE.findall(text):
            if kind == "<":
                if module != "host" and name not in STANDARD_HEADERS:
                    faults.append(f"{path}: <{name}> outside host/ (system or outside library)")
                continue
            target_path = name if "/" in name else os.path.join(os.path.dirname(path), name)
            target = module_of(target_path)
            if target is None:
                faults.append(f'{path}: "{name}" is not a module header')
            elif not may_include(module, target):
                faults.append(f'{path}: "{name}" points from {module} to {target}')


def check_file_io(root, files, faults):
    for path in files:
        module = module_of(path)
        if module in ("base", "host"):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            code = strip_code(f.read())
        hits = sorted({what for pattern, what in FILE_IO if pattern.search(code)})
        if hits:
            faults.append(f"{path}: file access without host::fs ({', '.join(hits)})")


CATCH_ALL = re.compile(r"\bcatch\s*\(\s*\.\.\.\s*\)")


def check_catch_all(root, files, faults):
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            code = strip_code(f.read())
        if CATCH_ALL.search(code):
            faults.append(f"{path}: catch (...) in module code (use a scope guard)")


def find_clang_format(given):
    for candidate in [given, "clang-format-14", "clang-format"]:
        if candidate and shutil.which(candidate):
            return shutil.which(candidate)
    return None


def check_format(root, files, clang_format, faults):
    if clang_format is None:
        faults.append("clang-format not found (scripts/install-deps.sh installs it)")
        return
    # One run for every file; each file that does not match is named on its error lines.
    result = subprocess.run([clang_format, "--dry-run", "--Werror", *files], cwd=root,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            errors="replace")
    unformatted = set()
    for line in result.stderr.splitlines():
        match = re.match(r"(.+?):\d+:\d+: (error|warning):", line)
        if match:
            unformatted.add(os.path.normpath(match.group(1)))
    if result.returncode != 0 and not unformatted:
        faults.append("clang-format failed: " + result.stderr.strip()[:200])
    for path in sorted(unformatted):
        faults.append(f"{path}: does not match .clang-format (run clang-format -i)")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = sys.argv[1]
    module_files = source_files(root, sorted({folder.split("/")[0] for folder, _ in MODULES}))
    all_files = module_files + source_files(root, OTHER_CODE)
    faults = []
    check_includes(root, module_files, faults)
    check_file_io(root, module_files, faults)
    check_catch_all(root, module_files, faults)
    check_format(root, all_files, find_clang_format(sys.argv[2] if len(sys.argv) > 2 else None),
                 faults)
    for fault in faults:
        print(fault)
    print(f"{len(all_files)} files checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
