#!/usr/bin/env python3
"""Where a script's time goes under the JIT: perf samples mapped onto the generated code.

Runs js_run with the JIT under `perf record -e cpu-clock` and with JS_RUN_JITDUMP set, so that
every translation writes its code (dN.bin) and its position map (dN.map: bytecode position,
opcode, code offset per instruction) and the log names each block's address (JIT-ABLAGE) and
each shared routine's entry (JIT-BIB). The samples are then counted by place: generated code,
the js_run binary, the kernel; the binary's hottest functions; the shared routines by name; and
the hottest translations, each with its hottest bytecode instructions and code offsets (read the
code with `objdump -D -b binary -mi386:x86-64 DIR/dN.bin`).

  python3 tools/jit_profile.py [--js-run=BIN] [--top=N] [--keep=DIR] SCRIPT.js [JS_RUN_OPTION...]

js_run defaults to build/rel/tests/js/js_run and runs with --jsbc=1 --jit=1 before the options
given. Needs perf (Debian's linux-perf). Opcode and routine names come from src/js/bytecode/bc.h and
src/js/jit/jit.h.
"""
import bisect
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def opcode_names():
    names = {}
    with open(os.path.join(ROOT, "src/js/bytecode/bc.h")) as f:
        for m in re.finditer(r"\bOP_([A-Z0-9_]+) = (\d+),", f.read()):
            names.setdefault(int(m.group(2)), m.group(1))
    return names


def routine_names():
    """Index -> name of the shared routines (BIB_* in jit.h, sums of earlier ones allowed)."""
    known = {}
    with open(os.path.join(ROOT, "src/js/jit/jit.h")) as f:
        for m in re.finditer(r"constexpr uint32_t (BIB_[A-Z_]+) = ([A-Z0-9_ +]+);", f.read()):
            try:
                known[m.group(1)] = eval(m.group(2), {"__builtins__": {}}, dict(known))
            except (NameError, SyntaxError):
                pass
    bases = sorted((v, k[4:]) for k, v in known.items() if k not in ("BIB_ANZAHL", "BIB_RUF_PLAETZE"))

    def name(i):
        j = bisect.bisect_right([b[0] for b in bases], i) - 1
        if j < 0:
            return str(i)
        v, k = bases[j]
        return k if v == i else "%s+%d" % (k, i - v)

    return name


def record(js_run, script, options, out):
    env = dict(os.environ, JS_RUN_JITDUMP=os.path.join(out, "d"))
    cmd = ["perf", "record", "-q", "-e", "cpu-clock", "-F", "4000", "-o", os.path.join(out, "perf.data"),
           js_run, "--jsbc=1", "--jit=1"] + options + [script]
    with open(os.path.join(out, "log.txt"), "w") as log:
        rc = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=log).returncode
    if rc != 0:
        sys.exit("perf record or js_run failed (%d); see %s" % (rc, os.path.join(out, "log.txt")))


def samples(out):
    """(ip, symbol, dso) per sample."""
    text = subprocess.run(["perf", "script", "-i", os.path.join(out, "perf.data"), "-F", "ip,sym,dso"],
                          capture_output=True, text=True, check=True).stdout
    rows = []
    for line in text.splitlines():
        m = re.match(r"\s*([0-9a-f]+)\s+(.*?)\s*\((.*)\)\s*$", line)
        if m:
            rows.append((int(m.group(1), 16), m.group(2), m.group(3)))
    return rows


def main():
    args = sys.argv[1:]
    js_run, top, keep = os.path.join(ROOT, "build/rel/tests/js/js_run"), 8, None
    while args and args[0].startswith("--"):
        a = args.pop(0)
        if a.startswith("--js-run="):
            js_run = a.split("=", 1)[1]
        elif a.startswith("--top="):
            top = int(a.split("=", 1)[1])
        elif a.startswith("--keep="):
            keep = a.split("=", 1)[1]
        else:
            sys.exit(__doc__)
    if not args:
        sys.exit(__doc__)
    script, options = args[0], args[1:]
    if shutil.which("perf") is None:
        sys.exit("perf is not installed")
    out = keep or tempfile.mkdtemp(prefix="jit_profile.")
    os.makedirs(out, exist_ok=True)
    record(js_run, script, options, out)

    blocks, routines = [], []
    for line in open(os.path.join(out, "log.txt")):
        m = re.match(r"JIT-ABLAGE (\d+) 0x([0-9a-f]+) (\d+)", line)
        if m:
            blocks.append((int(m.group(2), 16), int(m.group(3)), int(m.group(1))))
        m = re.match(r"JIT-BIB (\d+) 0x([0-9a-f]+)", line)
        if m:
            routines.append((int(m.group(2), 16), int(m.group(1))))
    blocks.sort()
    routines.sort()
    starts = [b[0] for b in blocks]
    # A routine runs from its entry to the next routine's entry or the end of its block.
    rstarts = [r[0] for r in routines]
    ops, rname = opcode_names(), routine_names()
    maps = {}

    def position(unit, offset):
        if unit not in maps:
            rows = []
            path = os.path.join(out, "d%d.map" % unit)
            if os.path.exists(path):
                for line in open(path):
                    p = line.split()
                    if len(p) == 3 and p[2] != "-":
                        rows.append((int(p[2]), int(p[0]), int(p[1])))
            rows.sort()
            maps[unit] = rows
        rows = maps[unit]
        i = bisect.bisect_right(rows, (offset, 1 << 62, 0)) - 1
        return (rows[i][1], rows[i][2]) if i >= 0 else None

    rows = samples(out)
    total = len(rows)
    if total == 0:
        sys.exit("no samples")
    place, binary = collections.Counter(), collections.Counter()
    per_routine, per_unit = collections.Counter(), collections.Counter()
    per_insn, per_offset = collections.defaultdict(collections.Counter), collections.defaultdict(collections.Counter)
    for ip, sym, dso in rows:
        i = bisect.bisect_right(starts, ip) - 1
        if i >= 0 and ip < blocks[i][0] + blocks[i][1]:
            place["generated code"] += 1
            base, size, unit = blocks[i]
            r = bisect.bisect_right(rstarts, ip) - 1
            if r >= 0 and rstarts[r] >= base and (r + 1 == len(rstarts) or ip < rstarts[r + 1]):
                per_routine[routines[r][1]] += 1
                continue
            per_unit[unit] += 1
            per_offset[unit][ip - base] += 1
            at = position(unit, ip - base)
            if at:
                per_insn[unit][at] += 1
        elif dso.startswith("[kernel"):
            place["kernel"] += 1
        elif dso.startswith("[JIT]"):
            place["generated code outside the logged blocks"] += 1
        else:
            place[os.path.basename(dso)] += 1
            binary[sym or "?"] += 1

    pct = lambda n: 100.0 * n / total
    print("%d samples of %s" % (total, script))
    for k, n in place.most_common():
        print("  %6.2f%%  %s" % (pct(n), k))
    print("hottest functions outside generated code:")
    for k, n in binary.most_common(top):
        print("  %6.2f%%  %s" % (pct(n), k))
    print("shared routines:")
    for k, n in per_routine.most_common(top):
        print("  %6.2f%%  %s" % (pct(n), rname(k)))
    print("translations (outside their shared routines), with their hottest instructions:")
    for unit, n in per_unit.most_common(top):
        insns = ", ".join("pc %d %s %.2f%%" % (p, ops.get(o, str(o)), pct(c)) for (p, o), c in per_insn[unit].most_common(4))
        offs = ", ".join("0x%x %.2f%%" % (o, pct(c)) for o, c in per_offset[unit].most_common(4))
        print("  %6.2f%%  d%d: %s; code %s" % (pct(n), unit, insns, offs))
    print("dumps and samples in %s" % out)


if __name__ == "__main__":
    main()
