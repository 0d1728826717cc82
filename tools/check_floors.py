#!/usr/bin/env python3
"""Checks that the source tree's folders are floors: a file includes only headers of its own folder
and of the folders below it, as src/floors.txt lists them (lowest first). Also reports source files
past the house's size, apart from the generated tables src/floors.txt names as such.

  tools/check_floors.py [--max-lines=N]

Exits 1 when an include runs upward or a file is too long, printing each case."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")


def read_floors():
    floors, tables = [], []
    with open(os.path.join(SRC, "floors.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if line.startswith("table "):
                tables.append(line[len("table "):].strip())
            else:
                floors.append(line)
    return floors, tables


def floor_of(path, floors):
    """The deepest listed folder that holds path (a path relative to src/)."""
    best = None
    for i, fl in enumerate(floors):
        if path == fl or path.startswith(fl + "/"):
            if best is None or len(fl) > len(floors[best]):
                best = i
    return best


def main():
    max_lines = 1500
    for a in sys.argv[1:]:
        if a.startswith("--max-lines="):
            max_lines = int(a.split("=", 1)[1])
        else:
            print(__doc__)
            return 2
    floors, tables = read_floors()
    problems = []
    files = 0
    for dirpath, _, names in os.walk(SRC):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, SRC)
            files += 1
            own = floor_of(rel, floors)
            if own is None:
                problems.append(f"UNLISTED {rel}: its folder is in no floor of src/floors.txt")
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            lines = text.count("\n")
            if lines > max_lines and rel not in tables:
                problems.append(f"LONG {rel}: {lines} lines (at most {max_lines} outside the generated tables)")
            for m in re.finditer(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
                inc = m.group(1)
                if not os.path.exists(os.path.join(SRC, inc)):
                    continue  # a header beside a test or a system header written with quotes
                theirs = floor_of(inc, floors)
                if theirs is None:
                    problems.append(f"UNLISTED {inc} (included by {rel})")
                elif theirs > own:
                    problems.append(f"UP {rel} ({floors[own]}) includes {inc} ({floors[theirs]})")
    for p in problems:
        print(p)
    print(f"floors: {len(floors)} floors, {files} files, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
