#!/usr/bin/env python3
"""Generates src/js/builtins/unorm_data.h and src/js/builtins/unorm_data.cpp, the tables of Unicode normalization
(UAX #15) that String.prototype.normalize uses, from the Unicode Character Database 15.0.0 in
tools/data/unicode-15.0.0 (UnicodeData.txt, CompositionExclusions.txt).

    python3 tools/gen_norm_tables.py            # regenerate
    python3 tools/gen_norm_tables.py --check    # verify the committed output, write nothing

The tables:
- CCC: every code point with a non-zero canonical combining class, as (cp << 8) | class, sorted.
- CANON_KEYS / CANON_VALS: every code point with a canonical decomposition (Hangul syllables
  excepted: they decompose by arithmetic) and its full canonical decomposition, as
  (pool offset << 5) | length into POOL.
- COMPAT_KEYS / COMPAT_VALS: every code point whose full compatibility decomposition differs from
  itself, likewise.
- COMPOSE_KEYS / COMPOSE_VALS: the primary composites: (first << 21) | second, sorted, and the
  composite, for every canonical pair decomposition not excluded from composition.
- SECONDS: every code point that is the second of a primary composite, sorted (the Hangul vowel
  and trailing jamo compose by arithmetic and are not listed).

Before writing, the figures below are checked and the four normalization forms, run in this
script over the generated tables, must reproduce every line of NormalizationTest.txt; any
difference stops the generator with a non-zero exit.
"""

import argparse
import bz2
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tools", "data", "unicode-15.0.0")
OUT_H = os.path.join(ROOT, "src", "js", "builtins", "unorm_data.h")
OUT_CPP = os.path.join(ROOT, "src", "js", "builtins", "unorm_data.cpp")

# DerivedNormalizationProps.txt 15.0.0: NFD_QC=N 13,233 and NFKD_QC=N 17,029 code points, each
# with the 11,172 Hangul syllables; Full_Composition_Exclusion 1,120 of the 2,061 canonical ones.
EXPECT_CCC = 922
EXPECT_CANON = 13233 - 11172
EXPECT_COMPAT = 17029 - 11172
EXPECT_COMPOSE = 2061 - 1120
EXPECT_MAX_LEN = 18  # U+FDFA
EXPECT_SECONDS = 63

S_BASE, L_BASE, V_BASE, T_BASE = 0xAC00, 0x1100, 0x1161, 0x11A7
L_COUNT, V_COUNT, T_COUNT = 19, 21, 28
N_COUNT = V_COUNT * T_COUNT
S_COUNT = L_COUNT * N_COUNT


def fail(msg):
    print("gen_norm_tables: " + msg, file=sys.stderr)
    sys.exit(1)


def read_unicode_data(path):
    ccc = {}
    decomp = {}  # cp -> (compat flag, [cps])
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 6:
                continue
            cp = int(fields[0], 16)
            if int(fields[3]) != 0:
                ccc[cp] = int(fields[3])
            d = fields[5].strip()
            if not d:
                continue
            compat = d.startswith("<")
            if compat:
                d = d[d.index(">") + 1:].strip()
            decomp[cp] = (compat, [int(x, 16) for x in d.split()])
    return ccc, decomp


def read_exclusions(path):
    out = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            if ".." in line:
                a, b = line.split("..")
                out.update(range(int(a, 16), int(b, 16) + 1))
            else:
                out.add(int(line, 16))
    return out


def full(cp, decomp, compat):
    entry = decomp.get(cp)
    if entry is None or (entry[0] and not compat):
        return [cp]
    out = []
    for c in entry[1]:
        out.extend(full(c, decomp, compat))
    return out


class Tables:
    def __init__(self, ccc, decomp, exclusions):
        self.ccc = dict(ccc)
        self.canon = {}
        self.compat = {}
        for cp in sorted(decomp):
            c = full(cp, decomp, False)
            if c != [cp]:
                self.canon[cp] = c
            k = full(cp, decomp, True)
            if k != [cp]:
                self.compat[cp] = k
        self.compose = {}
        for cp, (is_compat, parts) in sorted(decomp.items()):
            if is_compat or len(parts) != 2 or cp in exclusions:
                continue
            if ccc.get(cp, 0) != 0 or ccc.get(parts[0], 0) != 0:
                continue  # non-starter decompositions never compose
            self.compose[(parts[0], parts[1])] = cp

    # The forms, as the engine runs them.
    def decompose(self, cps, compat):
        table = self.compat if compat else self.canon
        out = []
        for cp in cps:
            if S_BASE <= cp < S_BASE + S_COUNT:
                s = cp - S_BASE
                out.append(L_BASE + s // N_COUNT)
                out.append(V_BASE + (s % N_COUNT) // T_COUNT)
                if s % T_COUNT:
                    out.append(T_BASE + s % T_COUNT)
            else:
                out.extend(table.get(cp, [cp]))
        # Canonical ordering: stable sort of every run of non-starters by class.
        i = 0
        while i < len(out):
            if self.ccc.get(out[i], 0) == 0:
                i += 1
                continue
            j = i
            while j < len(out) and self.ccc.get(out[j], 0) != 0:
                j += 1
            out[i:j] = sorted(out[i:j], key=lambda c: self.ccc[c])
            i = j
        return out

    def compose_all(self, cps):
        out = []
        starter = -1
        last_ccc = 0
        for cp in cps:
            c = self.ccc.get(cp, 0)
            if starter >= 0 and (last_ccc < c or (last_ccc == 0 and len(out) - 1 == starter)):
                first = out[starter]
                comp = None
                if L_BASE <= first < L_BASE + L_COUNT and V_BASE <= cp < V_BASE + V_COUNT:
                    comp = S_BASE + ((first - L_BASE) * V_COUNT + (cp - V_BASE)) * T_COUNT
                elif (S_BASE <= first < S_BASE + S_COUNT and (first - S_BASE) % T_COUNT == 0
                      and T_BASE < cp < T_BASE + T_COUNT):
                    comp = first + (cp - T_BASE)
                else:
                    comp = self.compose.get((first, cp))
                if comp is not None:
                    out[starter] = comp
                    continue
            if c == 0:
                starter = len(out)
            last_ccc = c
            out.append(cp)
        return out

    def form(self, cps, name):
        d = self.decompose(cps, name in ("NFKC", "NFKD"))
        return self.compose_all(d) if name in ("NFC", "NFKC") else d


def check_against_tests(t, path):
    lines = 0
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line or line.startswith("@"):
                continue
            cols = [[int(x, 16) for x in c.split()] for c in line.split(";")[:5]]
            c1, c2, c3, c4, c5 = cols
            want = {"NFC": [(c1, c2), (c2, c2), (c3, c2), (c4, c4), (c5, c4)],
                    "NFD": [(c1, c3), (c2, c3), (c3, c3), (c4, c5), (c5, c5)],
                    "NFKC": [(c, c4) for c in cols],
                    "NFKD": [(c, c5) for c in cols]}
            for name, pairs in want.items():
                for src, expect in pairs:
                    got = t.form(src, name)
                    if got != expect:
                        fail("%s of %s gives %s, NormalizationTest.txt says %s" % (
                            name, " ".join("%04X" % c for c in src), " ".join("%04X" % c for c in got),
                            " ".join("%04X" % c for c in expect)))
            lines += 1
    return lines


def emit(t):
    pool = []
    pool_index = {}

    def place(seq):
        key = tuple(seq)
        if key not in pool_index:
            pool_index[key] = len(pool)
            pool.extend(seq)
        return pool_index[key]

    canon = [(cp, place(v), len(v)) for cp, v in sorted(t.canon.items())]
    compat = [(cp, place(v), len(v)) for cp, v in sorted(t.compat.items())]
    ccc = sorted(t.ccc.items())
    compose = sorted(((a << 21) | b, cp) for (a, b), cp in t.compose.items())
    seconds = sorted(set(b for (_, b) in t.compose))
    if len(pool) >= (1 << 27):
        fail("pool too large")

    def rows(values, fmt, per_line):
        lines = []
        for i in range(0, len(values), per_line):
            lines.append("    " + " ".join(fmt % v + "," for v in values[i:i + per_line]))
        return "\n".join(lines)

    h = f"""// Generated by tools/gen_norm_tables.py from the Unicode Character Database 15.0.0; do not edit.
//
// The tables of Unicode normalization (UAX #15): canonical combining classes, full canonical and
// compatibility decompositions (Hangul syllables excepted: they decompose by arithmetic) and the
// primary composites. Every key list is sorted for binary search.
#pragma once
#include <cstdint>

namespace unorm_data {{

constexpr uint32_t CCC_COUNT = {len(ccc)};
constexpr uint32_t CANON_COUNT = {len(canon)};
constexpr uint32_t COMPAT_COUNT = {len(compat)};
constexpr uint32_t COMPOSE_COUNT = {len(compose)};
constexpr uint32_t POOL_COUNT = {len(pool)};
constexpr uint32_t SECONDS_COUNT = {len(seconds)};
constexpr uint32_t DECOMP_MAX = {max(n for _, _, n in compat)};  // code points of the longest decomposition
constexpr uint32_t LEN_BITS = 5;  // a value is (pool offset << LEN_BITS) | length

extern const uint32_t CCC[CCC_COUNT];            // (code point << 8) | class, non-zero classes only
extern const uint32_t CANON_KEYS[CANON_COUNT];
extern const uint32_t CANON_VALS[CANON_COUNT];
extern const uint32_t COMPAT_KEYS[COMPAT_COUNT];
extern const uint32_t COMPAT_VALS[COMPAT_COUNT];
extern const uint64_t COMPOSE_KEYS[COMPOSE_COUNT];  // (first << 21) | second
extern const uint32_t COMPOSE_VALS[COMPOSE_COUNT];
extern const uint32_t POOL[POOL_COUNT];
extern const uint32_t SECONDS[SECONDS_COUNT];

}}  // namespace unorm_data
"""
    cpp = f"""// Generated by tools/gen_norm_tables.py from the Unicode Character Database 15.0.0; do not edit.
#include "js/builtins/unorm_data.h"

namespace unorm_data {{

const uint32_t CCC[CCC_COUNT] = {{
{rows([(cp << 8) | c for cp, c in ccc], "0x%07X", 8)}
}};

const uint32_t CANON_KEYS[CANON_COUNT] = {{
{rows([cp for cp, _, _ in canon], "0x%05X", 10)}
}};

const uint32_t CANON_VALS[CANON_COUNT] = {{
{rows([(off << 5) | n for _, off, n in canon], "0x%06X", 10)}
}};

const uint32_t COMPAT_KEYS[COMPAT_COUNT] = {{
{rows([cp for cp, _, _ in compat], "0x%05X", 10)}
}};

const uint32_t COMPAT_VALS[COMPAT_COUNT] = {{
{rows([(off << 5) | n for _, off, n in compat], "0x%06X", 10)}
}};

const uint64_t COMPOSE_KEYS[COMPOSE_COUNT] = {{
{rows([k for k, _ in compose], "0x%011X", 6)}
}};

const uint32_t COMPOSE_VALS[COMPOSE_COUNT] = {{
{rows([v for _, v in compose], "0x%05X", 10)}
}};

const uint32_t POOL[POOL_COUNT] = {{
{rows(pool, "0x%05X", 10)}
}};

const uint32_t SECONDS[SECONDS_COUNT] = {{
{rows(seconds, "0x%05X", 10)}
}};

}}  // namespace unorm_data
"""
    return h, cpp


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--data", default=DATA)
    args = ap.parse_args()
    ccc, decomp = read_unicode_data(os.path.join(args.data, "UnicodeData.txt"))
    exclusions = read_exclusions(os.path.join(args.data, "CompositionExclusions.txt"))
    t = Tables(ccc, decomp, exclusions)
    figures = {"CCC": (len(t.ccc), EXPECT_CCC), "canonical": (len(t.canon), EXPECT_CANON),
               "compatibility": (len(t.compat), EXPECT_COMPAT), "composites": (len(t.compose), EXPECT_COMPOSE),
               "longest": (max(len(v) for v in t.compat.values()), EXPECT_MAX_LEN),
               "seconds": (len(set(b for (_, b) in t.compose)), EXPECT_SECONDS)}
    for name, (got, want) in figures.items():
        if got != want:
            fail("%s: %d entries, expected %d" % (name, got, want))
    lines = check_against_tests(t, os.path.join(args.data, "NormalizationTest.txt.bz2"))
    h, cpp = emit(t)
    if args.check:
        for path, text in ((OUT_H, h), (OUT_CPP, cpp)):
            with open(path, encoding="utf-8") as f:
                if f.read() != text:
                    fail(path + " differs from the generated text")
        print("gen_norm_tables: committed tables match (%d test lines)" % lines)
        return
    for path, text in ((OUT_H, h), (OUT_CPP, cpp)):
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    print("gen_norm_tables: wrote %s and %s (%d test lines pass)" % (OUT_H, OUT_CPP, lines))


if __name__ == "__main__":
    main()
