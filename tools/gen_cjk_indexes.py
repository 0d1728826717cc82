#!/usr/bin/env python3
"""Generates the CJK index tables of charset_data from the Encoding Standard's index files.

Reads tools/data/encoding/index-{jis0208,jis0212,euc-kr,big5}.txt and writes
src/encoding/indexes/charset_data_cjk.h and one .cpp per table. Every table is a
little-endian image of u32 entries cut into 2,048-byte chunks; each chunk is a constant
array behind its chunk function (`<table>_t<K>`), with a byte reader (`<table>_okt`) and
an entry reader (`<table>_at`) over the chunks.

Before writing anything the tables are checked against the documented figures (entry
counts, mapped counts, first and last entries per chunk, anchor entries and bytes); any
difference is printed and the generator exits with status 1 without touching the output.

Run from the source root:  python3 tools/gen_cjk_indexes.py
"""

import os
import sys
from collections import Counter, defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tools", "data", "encoding")
OUT = os.path.join(ROOT, "src", "encoding", "indexes")

NONE = 0xFFFFFFFF
CHUNK = 2048

failures = []


def check(cond, msg):
    if not cond:
        failures.append(msg)


def eq(actual, expected, what):
    if actual != expected:
        failures.append("%s: got %s, want %s" % (what, fmt(actual), fmt(expected)))


def fmt(v):
    if isinstance(v, int):
        return "%d (0x%X)" % (v, v)
    if isinstance(v, (list, tuple)):
        return "[" + ", ".join(fmt(x) for x in v) + "]"
    return repr(v)


def read_index(name, count):
    entries = [NONE] * count
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split("\t")
            p = int(parts[0])
            cp = int(parts[1], 16)
            if p >= count:
                failures.append("%s: pointer %d beyond %d entries" % (name, p, count))
                continue
            if entries[p] != NONE:
                failures.append("%s: pointer %d listed twice" % (name, p))
            entries[p] = cp
    return entries


class Table:
    def __init__(self, name, entries):
        self.name = name
        self.entries = entries
        self.count = len(entries)
        self.nbytes = 4 * self.count
        self.nchunks = (self.nbytes + CHUNK - 1) // CHUNK

    def chunk_len(self, k):
        return min(CHUNK, self.nbytes - CHUNK * k)

    def byte(self, i):
        if i < 0 or i >= self.nbytes:
            return 0
        return (self.entries[i >> 2] >> (8 * (i & 3))) & 0xFF

    def chunk_byte(self, k, o):
        if k < 0 or k >= self.nchunks or o < 0 or o >= self.chunk_len(k):
            return 0
        return self.byte(CHUNK * k + o)

    def at(self, n):
        return self.entries[n] if 0 <= n < self.count else NONE

    def chunk_entries(self, k):
        return self.entries[512 * k: 512 * k + 512]


def cps(*xs):
    return list(xs)


# ---------------------------------------------------------------- the tables

jis0208 = read_index("index-jis0208.txt", 11280)
jis0212 = read_index("index-jis0212.txt", 8836)
euckr = read_index("index-euc-kr.txt", 23940)
big5 = read_index("index-big5.txt", 19782)


def reverse(entries, admit, last_for=()):
    """Code points in ascending order and, beside each, its first admitted pointer
    (its last one for the code points in last_for)."""
    chosen = {}
    for p, c in enumerate(entries):
        if c == NONE or not admit(p):
            continue
        if c not in chosen or c in last_for:
            chosen[c] = p
    keys = sorted(chosen)
    return keys, [chosen[c] for c in keys]


jis0208_rcp, jis0208_rzg = reverse(jis0208, lambda p: True)
sjis_rcp, sjis_rzg = reverse(jis0208, lambda p: not (8272 <= p <= 8835))
euckr_rcp, euckr_rzg = reverse(euckr, lambda p: True)
BIG5_LAST = (0x2550, 0x255E, 0x2561, 0x256A, 0x5341, 0x5345)
big5_rcp, big5_rzg = reverse(big5, lambda p: p >= 5024, BIG5_LAST)

T = {}
for name, ent in [
    ("jis0208", jis0208), ("jis0212", jis0212), ("euckr", euckr), ("big5", big5),
    ("jis0208_rcp", jis0208_rcp), ("jis0208_rzg", jis0208_rzg),
    ("sjis_rcp", sjis_rcp), ("sjis_rzg", sjis_rzg),
    ("euckr_rcp", euckr_rcp), ("euckr_rzg", euckr_rzg),
    ("big5_rcp", big5_rcp), ("big5_rzg", big5_rzg),
]:
    T[name] = Table(name, ent)


def mapped(entries, lo=0, hi=None):
    hi = len(entries) - 1 if hi is None else hi
    return sum(1 for p in range(lo, hi + 1) if entries[p] != NONE)


def first_last_mapped(entries, lo, hi):
    ps = [p for p in range(lo, hi + 1) if entries[p] != NONE]
    if not ps:
        return None, None
    return (ps[0], entries[ps[0]]), (ps[-1], entries[ps[-1]])


def runs_of_none(entries, lo, hi):
    runs, start = [], None
    for p in range(lo, hi + 1):
        if entries[p] == NONE:
            if start is None:
                start = p
        elif start is not None:
            runs.append((start, p - 1))
            start = None
    if start is not None:
        runs.append((start, hi))
    return runs


def pointers_of(entries):
    m = defaultdict(list)
    for p, c in enumerate(entries):
        if c != NONE:
            m[c].append(p)
    return m


def check_shape(t, count, nbytes, nchunks, last_len):
    eq(t.count, count, t.name + " entries")
    eq(t.nbytes, nbytes, t.name + " bytes")
    eq(t.nchunks, nchunks, t.name + " chunks")
    eq(t.chunk_len(t.nchunks - 1), last_len, t.name + " last chunk length")


def check_bytes(t, k, offset, want):
    got = [t.chunk_byte(k, offset + j) for j in range(len(want))]
    eq(got, list(want), "%s chunk %d bytes at %d" % (t.name, k, offset))


def check_image_bytes(t, i, want):
    got = [t.byte(i + j) for j in range(len(want))]
    eq(got, list(want), "%s image bytes at %d" % (t.name, i))


def check_entries(t, pairs):
    for n, v in pairs:
        eq(t.at(n), v, "%s entry %d" % (t.name, n))


def check_ascending(t):
    check(all(t.entries[i] < t.entries[i + 1] for i in range(t.count - 1)),
          t.name + " not strictly ascending")


def check_chunk_keys(t, rows):
    """rows: (chunk, first entry value, last entry value)."""
    for k, first, last in rows:
        ce = t.chunk_entries(k)
        eq((ce[0], ce[-1]), (first, last), "%s chunk %d first/last" % (t.name, k))


def check_forward_chunks(t, rows):
    """rows: (chunk, mapped, first (p, cp) or None, last (p, cp) or None)."""
    for row in rows:
        k, m = row[0], row[1]
        lo, hi = 512 * k, min(512 * k + 511, t.count - 1)
        eq(mapped(t.entries, lo, hi), m, "%s chunk %d mapped" % (t.name, k))
        if len(row) > 2:
            f, l = first_last_mapped(t.entries, lo, hi)
            eq(f, row[2], "%s chunk %d first mapped" % (t.name, k))
            eq(l, row[3], "%s chunk %d last mapped" % (t.name, k))


def bmp_only(entries):
    return all(c == NONE or c < 0x10000 for c in entries)


BLOCKS = [
    (0x0080, 0x00FF, "Latin-1 Supplement"), (0x0100, 0x017F, "Latin Extended-A"),
    (0x0180, 0x024F, "Latin Extended-B"), (0x0250, 0x02AF, "IPA Extensions"),
    (0x02B0, 0x02FF, "Spacing Modifier Letters"), (0x0370, 0x03FF, "Greek and Coptic"),
    (0x0400, 0x04FF, "Cyrillic"), (0x2000, 0x206F, "General Punctuation"),
    (0x2070, 0x209F, "Superscripts and Subscripts"), (0x20A0, 0x20CF, "Currency Symbols"),
    (0x2100, 0x214F, "Letterlike Symbols"), (0x2150, 0x218F, "Number Forms"),
    (0x2190, 0x21FF, "Arrows"), (0x2200, 0x22FF, "Mathematical Operators"),
    (0x2300, 0x23FF, "Miscellaneous Technical"), (0x2400, 0x243F, "Control Pictures"),
    (0x2460, 0x24FF, "Enclosed Alphanumerics"), (0x2500, 0x257F, "Box Drawing"),
    (0x2580, 0x259F, "Block Elements"), (0x25A0, 0x25FF, "Geometric Shapes"),
    (0x2600, 0x26FF, "Miscellaneous Symbols"), (0x2700, 0x27BF, "Dingbats"),
    (0x2E80, 0x2EFF, "CJK Radicals Supplement"), (0x2F00, 0x2FDF, "Kangxi Radicals"),
    (0x3000, 0x303F, "CJK Symbols and Punctuation"), (0x3040, 0x309F, "Hiragana"),
    (0x30A0, 0x30FF, "Katakana"), (0x3100, 0x312F, "Bopomofo"),
    (0x3130, 0x318F, "Hangul Compatibility Jamo"), (0x31C0, 0x31EF, "CJK Strokes"),
    (0x3200, 0x32FF, "Enclosed CJK Letters and Months"), (0x3300, 0x33FF, "CJK Compatibility"),
    (0x3400, 0x4DBF, "CJK Unified Ideographs Extension A"), (0x4E00, 0x9FFF, "CJK Unified Ideographs"),
    (0xAC00, 0xD7AF, "Hangul Syllables"), (0xF900, 0xFAFF, "CJK Compatibility Ideographs"),
    (0xFE30, 0xFE4F, "CJK Compatibility Forms"), (0xFE50, 0xFE6F, "Small Form Variants"),
    (0xFF00, 0xFFEF, "Halfwidth and Fullwidth Forms"),
    (0x20000, 0x2A6DF, "CJK Unified Ideographs Extension B"),
    (0x2F800, 0x2FA1F, "CJK Compatibility Ideographs Supplement"),
]


def block_counts(code_points):
    out = Counter()
    for c in code_points:
        if c == NONE:
            continue
        name = next((nm for lo, hi, nm in BLOCKS if lo <= c <= hi), "U+%04X outside the known blocks" % c)
        out[name] += 1
    return dict(out)


def parse_blocks(text):
    """'Hangul Syllables 206; Arrows 12' -> {'Hangul Syllables': 206, 'Arrows': 12}"""
    out = {}
    for part in text.split(";"):
        name, _, n = part.strip().rpartition(" ")
        out[name] = int(n)
    return out


# ---------------------------------------------------------------- jis0208

t = T["jis0208"]
check_shape(t, 11280, 45120, 23, 64)
J = jis0208
eq(mapped(J), 7724, "jis0208 mapped")
jp = pointers_of(J)
eq(len(jp), 7326, "jis0208 distinct code points")
eq(sum(1 for c in jp if len(jp[c]) > 1), 396, "jis0208 code points at several pointers")
eq(sum(1 for c in jp if len(jp[c]) == 2), 394, "jis0208 code points at two pointers")
eq(sorted(c for c in jp if len(jp[c]) == 3), [0x2235, 0xFFE2], "jis0208 code points at three pointers")
eq(max(len(v) for v in jp.values()), 3, "jis0208 most pointers of a code point")
eq((min(jp), max(jp)), (0xA7, 0xFFE5), "jis0208 code point range")
check(all(not (0xD800 <= c <= 0xDFFF or 0xE000 <= c <= 0xF8FF) for c in jp),
      "jis0208 holds a surrogate or private-use code point")
eq(mapped(J, 0, 10239), 7336, "jis0208 mapped in pointers 0-10239")
for lo, hi, n in [(0, 751, 524), (1128, 1221, 83), (1410, 4374, 2965), (4418, 7807, 3390),
                  (8272, 8647, 374), (0, 1127, 524), (0, 689, 524), (1128, 1409, 83),
                  (1128, 1219, 83), (1410, 4417, 2965), (4418, 8271, 3390), (8272, 8835, 374),
                  (8836, 10715, 0), (10716, 11279, 388), (10716, 11103, 388),
                  (11104, 11279, 0)]:
    eq(mapped(J, lo, hi), n, "jis0208 mapped in %d-%d" % (lo, hi))
for row, n in enumerate([94, 53, 62, 83, 86, 48, 66, 32], start=1):
    eq(mapped(J, 94 * (row - 1), 94 * row - 1), n, "jis0208 mapped in row %d" % row)
eq(runs_of_none(J, 0, 10239),
   [(108, 118), (127, 134), (142, 152), (168, 174), (183, 186), (188, 202), (213, 219),
    (246, 251), (278, 281), (365, 375), (462, 469), (494, 501), (526, 563), (597, 611),
    (645, 657), (690, 1127), (1158, 1158), (1182, 1189), (1220, 1409), (4375, 4417),
    (7808, 8271), (8632, 8633), (8648, 10239)], "jis0208 runs without a code point")
for c, ps in [(0x2252, [159, 1207]), (0x2261, [158, 1208]), (0x222B, [166, 1209]),
              (0x221A, [162, 1212]), (0x22A5, [154, 1213]), (0x2220, [153, 1214]),
              (0x2235, [165, 1217, 10743]), (0x2229, [126, 1218]), (0x222A, [125, 1219]),
              (0xFFE2, [137, 8644, 10736])]:
    eq(jp[c], ps, "jis0208 pointers of U+%04X" % c)
twice_low = sorted(c for c in jp if len([p for p in jp[c] if p <= 10239]) == 2)
eq(len(twice_low), 10, "jis0208 code points at two pointers within 0-10239")
check_entries(t, [(0, 0x3000), (203, 0xFF10), (282, 0x3041), (376, 0x30A1), (564, 0x0410),
                  (658, 0x2500), (1128, 0x2460), (1410, 0x4E9C), (4374, 0x8155),
                  (4418, 0x5F0C), (7807, 0x7199), (8272, 0x7E8A), (8647, 0xFF02),
                  (10239, NONE), (28, 0x2015), (31, 0xFF3C), (32, 0xFF5E), (33, 0x2225),
                  (60, 0xFF0D), (80, 0xFFE0), (81, 0xFFE1), (137, 0xFFE2), (108, NONE),
                  (8403, 0xF929), (4338, 0x6717), (8644, 0xFFE2), (8836, NONE),
                  (10715, NONE), (10716, 0x2170), (10751, 0x6631), (10752, 0x68C8),
                  (11103, 0x9ED1), (11104, NONE), (11279, NONE)])
for c in (0x301C, 0x2016, 0x2212, 0x00A2, 0x00A3, 0x00AC):
    check(c not in jp, "jis0208 holds U+%04X" % c)
compat = sorted(c for c in jp if 0xF900 <= c <= 0xFAFF)
eq(len(compat), 34, "jis0208 compatibility ideographs")
check(all(8272 <= jp[c][0] <= 8647 for c in compat), "jis0208 compatibility ideographs outside rows 89-92")
eq(J[10716:10726], list(range(0x2170, 0x217A)), "jis0208 10716-10725")
eq(J[10726:10736], list(range(0x2160, 0x216A)), "jis0208 10726-10735")
eq(J[10736:10744], [0xFFE2, 0xFFE4, 0xFF07, 0xFF02, 0x3231, 0x2116, 0x2121, 0x2235],
   "jis0208 10736-10743")
eq(J[10744:11104], J[8272:8632], "jis0208 IBM kanji repeat rows 89-92")
eq(J[8634:8648], list(range(0x2170, 0x217A)) + [0xFFE2, 0xFFE4, 0xFF07, 0xFF02],
   "jis0208 92-81 to 92-94")
check(all(min(jp[J[p]]) < p for p in range(10716, 11104)),
      "jis0208 an IBM extension without a lower pointer")
check_bytes(t, 0, 0, [0x00, 0x30, 0x00, 0x00])
check_bytes(t, 0, 2044, [0xBA, 0x03, 0x00, 0x00])
check_bytes(t, 0, 812, [0x10, 0xFF, 0, 0])
check_bytes(t, 0, 1128, [0x41, 0x30, 0, 0])
check_bytes(t, 0, 1504, [0xA1, 0x30, 0, 0])
check_bytes(t, 1, 208, [0x10, 0x04, 0, 0])
check_bytes(t, 1, 584, [0x00, 0x25, 0, 0])
check_bytes(t, 2, 416, [0x60, 0x24, 0, 0])
check_bytes(t, 2, 1544, [0x9C, 0x4E, 0, 0])
check_bytes(t, 8, 1112, [0x55, 0x81, 0, 0])
check_bytes(t, 8, 1288, [0x0C, 0x5F, 0, 0])
check_bytes(t, 15, 508, [0x99, 0x71, 0, 0])
check_bytes(t, 16, 320, [0x8A, 0x7E, 0, 0])
check_bytes(t, 16, 1820, [0x02, 0xFF, 0, 0])
check_bytes(t, 16, 1808, [0xE2, 0xFF, 0, 0])
check_bytes(t, 19, 2044, [0xFF] * 4)
check_bytes(t, 1, 0, [0xBB, 0x03, 0, 0])
check_bytes(t, 1, 708, [0x42, 0x25, 0, 0])
check_bytes(t, 1, 712, [0xFF] * (2048 - 712))
check_bytes(t, 0, 432, [0xFF] * 4)
for k in (17, 18, 19, 22):
    check_bytes(t, k, 0, [0xFF] * t.chunk_len(k))
check_bytes(t, 20, 0, [0xFF] * 1904)
check_bytes(t, 20, 1904, [0x70])
check_bytes(t, 21, 0, [0xC8, 0x68])
check_bytes(t, 21, 1407, [0x00, 0xFF])
check_bytes(t, 21, 1408, [0xFF] * 640)
check_image_bytes(t, 0, [0x00, 0x30])
check_image_bytes(t, 45119, [0xFF, 0])
check_image_bytes(t, 128, [0x5E, 0xFF, 0, 0])
check_image_bytes(t, 548, [0xE2, 0xFF, 0, 0])
check_image_bytes(t, 240, [0x0D, 0xFF, 0, 0])
check_forward_chunks(t, [
    (0, 412, (0, 0x3000), (511, 0x03BA)), (1, 112, (512, 0x03BB), (689, 0x2542)),
    (2, 209, (1128, 0x2460), (1535, 0x96F2)), (3, 512, (1536, 0x834F), (2047, 0x7396)),
    (4, 512, (2048, 0x77E9), (2559, 0x96EB)), (5, 512, (2560, 0x4E03), (3071, 0x64CD)),
    (6, 512, (3072, 0x65E9), (3583, 0x8471)), (7, 512, (3584, 0x732B), (4095, 0x7DB2)),
    (8, 469, (4096, 0x8017), (4607, 0x52AC)), (9, 512, (4608, 0x52AD), (5119, 0x5F88)),
    (10, 512, (5120, 0x5F91), (5631, 0x6A48)), (11, 512, (5632, 0x6A38), (6143, 0x7724)),
    (12, 512, (6144, 0x771E), (6655, 0x829F)), (13, 512, (6656, 0x82BB), (7167, 0x8E99)),
    (14, 512, (7168, 0x8EAA), (7679, 0x9C32)), (15, 128, (7680, 0x9C46), (7807, 0x7199)),
    (16, 374, (8272, 0x7E8A), (8647, 0xFF02)), (17, 0, None, None), (18, 0, None, None),
    (19, 0, None, None), (20, 36, (10716, 0x2170), (10751, 0x6631)),
    (21, 352, (10752, 0x68C8), (11103, 0x9ED1)), (22, 0, None, None)])

# ---------------------------------------------------------------- jis0212

t = T["jis0212"]
check_shape(t, 8836, 35344, 18, 528)
Z = jis0212
eq(mapped(Z), 6067, "jis0212 mapped")
check_forward_chunks(t, [(k, m) for k, m in enumerate(
    [21, 242, 129] + [512] * 11 + [43, 0, 0, 0])])
f, l = first_last_mapped(Z, 0, 8835)
eq((f, l), ((108, 0x02D8), (7210, 0x9FA5)), "jis0212 first and last mapped")
check_bytes(t, 14, 172, [0xFF] * (2048 - 172))
for lo, hi, n, first, last in [(108, 174, 21, 0x02D8, 0x2116), (534, 561, 21, 0x0386, 0x03CE),
                               (597, 657, 26, 0x0402, 0x045F), (752, 799, 27, 0x00C6, 0x00FE),
                               (846, 932, 86, 0x00C1, 0x017B), (940, 1026, 85, 0x00E1, 0x017C),
                               (1410, 7210, 5801, 0x4E02, 0x9FA5)]:
    eq(mapped(Z, lo, hi), n, "jis0212 mapped in %d-%d" % (lo, hi))
    eq((Z[lo], Z[hi]), (first, last), "jis0212 ends of %d-%d" % (lo, hi))
zp = pointers_of(Z)
eq(len(zp), 6067, "jis0212 distinct code points")
eq((min(zp), max(zp)), (0xA1, 0xFF5E), "jis0212 code point range")
eq(sorted(c for c in zp if c > 0x9FA5), [0xFF5E], "jis0212 code points above U+9FA5")
eq(sum(1 for c in zp if any(((c >> s) & 0xFF) == 0xFF for s in (0, 8))), 25,
   "jis0212 entries holding a byte 0xFF")
blocks212 = Counter()
for c in zp:
    for lo, hi, nm in [(0x4E00, 0x9FFF, "cjk"), (0x0100, 0x017F, "latA"), (0x0080, 0x00FF, "lat1"),
                       (0x0400, 0x04FF, "cyr"), (0x0370, 0x03FF, "greek"), (0x0180, 0x024F, "latB"),
                       (0x02B0, 0x02FF, "mod"), (0x2100, 0x214F, "letterlike"),
                       (0xFF00, 0xFFEF, "half")]:
        if lo <= c <= hi:
            blocks212[nm] += 1
eq(dict(blocks212), {"cjk": 5801, "latA": 120, "lat1": 71, "cyr": 26, "greek": 23, "latB": 17,
                     "mod": 6, "letterlike": 2, "half": 1}, "jis0212 code points by block")
descents = sum(1 for p in range(1410, 7210) if Z[p + 1] < Z[p])
eq(descents, 76, "jis0212 descents along the kanji")
check_entries(t, [(107, NONE), (108, 0x02D8), (116, 0xFF5E), (1022, 0x00FF), (3091, 0x65FF),
                  (1409, NONE), (1410, 0x4E02), (7210, 0x9FA5), (7211, NONE), (8835, NONE),
                  (2047, 0x56C5), (2048, 0x56C9), (3583, 0x6D07), (3584, 0x6D0A),
                  (2231, 0x8641), (2230, 0x5914), (2232, 0x591D), (6569, 0x5DB2),
                  (6568, 0x96D2), (6570, 0x96D8), (1471, 0x4F31), (1472, 0x4F60),
                  (1473, 0x4F33), (870, NONE), (964, 0x01F5), (873, 0x0122), (967, NONE),
                  (881, 0x0130), (975, NONE), (4608, 0x7B3D), (8835, NONE)])
twins = [c for c in range(1, 88) if (Z[846 + c - 1] == NONE) != (Z[940 + c - 1] == NONE)]
eq(twins, [25, 28, 36], "jis0212 cells where rows 10 and 11 differ in having a code point")
shared = set(zp) & set(jp)
eq(len(shared), 281, "jis0212 code points also in jis0208")
check(all(c == 0xFF5E or c == 0x2116 or
          (len(jp[c]) == 2 and 8272 <= jp[c][0] <= 8835 and 10716 <= jp[c][1] <= 11103)
          for c in shared), "jis0212 shared kanji outside rows 89-94 and 115-119")
eq(jp[0x2116], [1193, 10741], "jis0208 pointers of U+2116")
check_bytes(t, 0, 464, [0x5E, 0xFF, 0, 0])
check_image_bytes(t, 35343, [0xFF, 0])
eq(J[4608], 0x52AD, "jis0208 entry of D2 A3")

# ---------------------------------------------------------------- jis0208 reverse

t = T["jis0208_rcp"]
check_shape(t, 7326, 29304, 15, 632)
check_ascending(t)
eq(jis0208_rcp, sorted(jp), "jis0208_rcp content")
RCP_J = [(0, 0x00A7, 0x4E01), (1, 0x4E03, 0x52C9), (2, 0x52CD, 0x58EC), (3, 0x58EE, 0x5EE3),
         (4, 0x5EE8, 0x63B5), (5, 0x63BB, 0x690C), (6, 0x690D, 0x6EF7), (7, 0x6EF8, 0x75F4),
         (8, 0x75FA, 0x7C75), (9, 0x7C7E, 0x826A), (10, 0x826B, 0x8943), (11, 0x8944, 0x900D),
         (12, 0x900E, 0x9719), (13, 0x971C, 0x9F3B), (14, 0x9F3E, 0xFFE5)]
check_chunk_keys(t, RCP_J)
for lo, hi, n, first, last in [(0, 7, 8, 0xA7, 0xF7), (8, 55, 48, 0x391, 0x3C9),
                               (56, 121, 66, 0x401, 0x451), (122, 273, 152, 0x2010, 0x266F),
                               (274, 473, 200, 0x3000, 0x30FE), (474, 509, 36, 0x3231, 0x33CD),
                               (510, 7191, 6682, 0x4E00, 0x9FA0),
                               (7192, 7225, 34, 0xF929, 0xFA2D), (7226, 7325, 100, 0xFF01, 0xFFE5),
                               # by Unicode block
                               (122, 135, 14, 0x2010, 0x203B), (136, 139, 4, 0x2103, 0x212B),
                               (140, 159, 20, 0x2160, 0x2179), (160, 165, 6, 0x2190, 0x21D4),
                               (166, 201, 36, 0x2200, 0x22BF), (202, 202, 1, 0x2312, 0x2312),
                               (203, 222, 20, 0x2460, 0x2473), (223, 254, 32, 0x2500, 0x254B),
                               (255, 266, 12, 0x25A0, 0x25EF), (267, 273, 7, 0x2605, 0x266F),
                               (274, 296, 23, 0x3000, 0x301F), (297, 383, 87, 0x3041, 0x309E),
                               (384, 473, 90, 0x30A1, 0x30FE), (474, 481, 8, 0x3231, 0x32A8),
                               (482, 509, 28, 0x3303, 0x33CD)]:
    eq((jis0208_rcp[lo], jis0208_rcp[hi], hi - lo + 1), (first, last, n),
       "jis0208_rcp entries %d-%d" % (lo, hi))
eq(jis0208_rcp[:8], [0xA7, 0xA8, 0xB0, 0xB1, 0xB4, 0xB6, 0xD7, 0xF7], "jis0208_rcp entries 0-7")
check_entries(t, [(511, 0x4E01), (512, 0x4E03), (7238, 0xFF0D), (7325, 0xFFE5),
                  (4095, 0x75F4), (4096, 0x75FA), (121, 0x451), (122, 0x2010), (509, 0x33CD),
                  (510, 0x4E00), (1535, 0x58EC), (1536, 0x58EE)])
for c in (0x2212, 0x00A5, 0x203E, 0x301C, 0x2014, 0x2016, 0x00A2, 0x00A3, 0x00AC):
    check(c not in jis0208_rcp, "jis0208_rcp holds U+%04X" % c)
for c in (0xFF0D, 0xFF3C, 0xFF5E, 0x2015, 0x2225, 0xFFE0, 0xFFE1, 0xFFE2):
    check(c in jis0208_rcp, "jis0208_rcp lacks U+%04X" % c)
check(not any(0xFF61 <= c <= 0xFF9F for c in jis0208_rcp), "jis0208_rcp holds a halfwidth katakana")
check_image_bytes(t, 0, [0xA7, 0, 0, 0])
check_image_bytes(t, 29300, [0xE5, 0xFF, 0, 0, 0])
check_image_bytes(t, 2048, [0x03])
check_image_bytes(t, 28672, [0x3E])
check_bytes(t, 0, 2044, [0x01, 0x4E, 0, 0])
check_bytes(t, 14, 628, [0xE5, 0xFF, 0, 0, 0])
gaps = [jis0208_rcp[i + 1] - jis0208_rcp[i] for i in range(4095)]
eq(gaps.index(max(gaps)), 121, "jis0208_rcp largest step within entries 0-4095")

t = T["jis0208_rzg"]
check_shape(t, 7326, 29304, 15, 632)
eq(jis0208_rzg, [jp[c][0] for c in jis0208_rcp], "jis0208_rzg content")
eq(len(set(jis0208_rzg)), 7326, "jis0208_rzg distinct values")
eq((min(jis0208_rzg), max(jis0208_rzg)), (0, 8647), "jis0208_rzg value range")
multi = [len(jp[c]) > 1 for c in jis0208_rcp]
for k, first, last, low, high, several in [
        (0, 87, 3285, (0, 0x3000), (8643, 0x2179), 32),
        (1, 2560, 3910, (23, 0x4EDD), (8487, 0x52AF), 33),
        (2, 4612, 2868, (1411, 0x5516), (8337, 0x58B2), 20),
        (3, 3059, 5077, (1412, 0x5A03), (8361, 0x5DD0), 22)]:
    ce = t.chunk_entries(k)
    keys = jis0208_rcp[512 * k: 512 * k + 512]
    eq((ce[0], ce[-1]), (first, last), "jis0208_rzg chunk %d first/last" % k)
    eq((min(ce), keys[ce.index(min(ce))]), low, "jis0208_rzg chunk %d lowest" % k)
    eq((max(ce), keys[ce.index(max(ce))]), high, "jis0208_rzg chunk %d highest" % k)
    eq(sum(multi[512 * k: 512 * k + 512]), several, "jis0208_rzg chunk %d keys with several pointers" % k)
for k, fc, fp, lc, lp, several in [
        (4, 0x5EE8, 5083, 0x63B5, 5325, 19), (5, 0x63BB, 3070, 0x690C, 5544, 32),
        (6, 0x690D, 2821, 0x6EF7, 5830, 30), (7, 0x6EF8, 5820, 0x75F4, 3247, 37),
        (8, 0x75FA, 6082, 0x7C75, 6363, 17), (9, 0x7C7E, 4107, 0x826A, 6645, 9),
        (10, 0x826B, 6646, 0x8943, 6942, 15), (11, 0x8944, 6948, 0x900D, 7229, 14),
        (12, 0x900E, 7242, 0x9719, 7461, 54), (13, 0x971C, 3097, 0x9F3B, 3760, 24),
        (14, 0x9F3E, 7784, 0xFFE5, 78, 38)]:
    ce = t.chunk_entries(k)
    keys = jis0208_rcp[512 * k: 512 * k + 512]
    eq((keys[0], ce[0], keys[-1], ce[-1]), (fc, fp, lc, lp), "jis0208_rzg chunk %d ends" % k)
    eq(sum(multi[512 * k: 512 * k + 512]), several, "jis0208_rzg chunk %d keys with several pointers" % k)
rows = Counter(p // 94 + 1 for p in jis0208_rzg)
eq(sum(rows[r] for r in range(1, 9)), 524, "jis0208_rzg values in rows 1-8")
eq(rows[13], 74, "jis0208_rzg values in row 13")
eq(sum(rows[r] for r in range(16, 85)), 6355, "jis0208_rzg values in rows 16-84")
eq(sum(rows[r] for r in range(89, 93)), 373, "jis0208_rzg values in rows 89-92")
eq(sum(rows.values()), 524 + 74 + 6355 + 373, "jis0208_rzg values outside those rows")
for k, r18, r13, r8992, r1684 in [(0, 426, 74, 10, 2), (1, 1, 0, 33, 478), (2, 0, 0, 20, 492),
                                  (3, 0, 0, 22, 490)]:
    rc = Counter(p // 94 + 1 for p in t.chunk_entries(k))
    eq((sum(rc[r] for r in range(1, 9)), rc[13], sum(rc[r] for r in range(89, 93)),
        sum(rc[r] for r in range(16, 85))), (r18, r13, r8992, r1684),
       "jis0208_rzg chunk %d values by rows" % k)
kinds = Counter()
for c in jis0208_rcp:
    ps = jp[c]
    if len(ps) < 2:
        continue
    def grp(p):
        r = p // 94 + 1
        return "1-8" if r <= 8 else "13" if r == 13 else "89-92" if 89 <= r <= 92 else \
            "115-119" if 115 <= r <= 119 else "other"
    kinds[tuple(sorted(set(grp(p) for p in ps)))] += 1
eq(dict(kinds), {("115-119", "89-92"): 373, ("115-119", "13"): 13, ("1-8", "13"): 8,
                 ("1-8", "115-119", "13"): 1, ("1-8", "115-119", "89-92"): 1},
   "jis0208 code points with several pointers by rows")
for n, c, v in [(0, 0xA7, 87), (140, 0x2160, 1148), (150, 0x2170, 8634), (187, 0x2235, 165),
                (189, 0x2252, 159), (274, 0x3000, 0), (4823, 0x7E8A, 8272), (6366, 0x9288, 8275),
                (7139, 0x9ED1, 8631), (7194, 0xFA0E, 8323), (7227, 0xFF02, 8647),
                (7238, 0xFF0D, 60), (7322, 0xFFE2, 137), (7325, 0xFFE5, 78), (2048, 0x5EE8, 5083),
                (511, 0x4E01, 3285), (512, 0x4E03, 2560), (2047, 0x5EE3, 5077), (6144, 0x900E, 7242)]:
    eq((jis0208_rcp[n], jis0208_rzg[n]), (c, v), "jis0208 reverse entry %d" % n)
eq(jis0208_rcp[7192:7226], sorted(compat), "jis0208_rcp compatibility ideographs")
check(all(8323 <= jis0208_rzg[n] <= 8629 for n in range(7192, 7226)), "jis0208_rzg compat pointers")
check_image_bytes(t, 0, [0x57, 0, 0, 0])
check_image_bytes(t, 8191, [0, 0xDB, 0x13])
check_image_bytes(t, 28671, [0, 0x68, 0x1E])
check_image_bytes(t, 29300, [0x4E, 0, 0, 0, 0])
check_bytes(t, 3, 2044, [0xD5, 0x13, 0, 0])
check_bytes(t, 12, 0, [0x4A])
check_bytes(t, 12, 2047, [0])

# Shift_JIS reverse: the same keys, the first pointer outside 8,272-8,835.
t = T["sjis_rcp"]
check_shape(t, 7326, 29304, 15, 632)
eq(sjis_rcp, jis0208_rcp, "sjis_rcp equals jis0208_rcp")
check_chunk_keys(t, RCP_J)
check_bytes(t, 0, 0, [0xA7, 0, 0, 0, 0xA8, 0, 0, 0, 0xB0, 0, 0, 0, 0xB1, 0, 0, 0])
check_bytes(t, 7, 2044, [0xF4, 0x75, 0, 0])
check_image_bytes(t, 22524, [0x43])
check_image_bytes(t, 22528, [0x44])
eq(sum(multi[:4096]), 225, "sjis_rcp entries 0-4095 with several pointers")
t = T["sjis_rzg"]
check_shape(t, 7326, 29304, 15, 632)
check_chunk_keys(t, [(0, 87, 3285), (1, 2560, 3910), (2, 4612, 2868), (3, 3059, 5077),
                     (4, 5083, 5325), (5, 3070, 5544), (6, 2821, 5830), (7, 5820, 3247),
                     (8, 6082, 6363), (9, 4107, 6645), (10, 6646, 6942), (11, 6948, 7229),
                     (12, 7242, 7461), (13, 3097, 3760), (14, 7784, 78)])
eq(len(set(sjis_rzg)), 7326, "sjis_rzg distinct values")
check(all(not (8272 <= p <= 8835) for p in sjis_rzg), "sjis_rzg holds a pointer of 8272-8835")
eq(sum(1 for a, b in zip(jis0208_rzg, sjis_rzg) if a != b), 373, "sjis_rzg rows differing from jis0208_rzg")
check(all(8272 <= a <= 8647 for a, b in zip(jis0208_rzg, sjis_rzg) if a != b),
      "jis0208_rzg differs from sjis_rzg outside rows 89-92")
sj_rows = Counter(p // 94 + 1 for p in sjis_rzg)
for rows_, n, lo, hi in [(range(1, 9), 524, (0, 0x3000), (689, 0x2542)),
                         (range(13, 14), 74, (1128, 0x2460), (1216, 0x22BF)),
                         (range(16, 48), 2965, (1410, 0x4E9C), (4374, 0x8155)),
                         (range(48, 85), 3390, (4418, 0x5F0C), (7807, 0x7199)),
                         (range(115, 120), 373, (10716, 0x2170), (11103, 0x9ED1))]:
    vals = [(p, c) for p, c in zip(sjis_rzg, sjis_rcp) if p // 94 + 1 in rows_]
    eq((len(vals), min(vals), max(vals)), (n, lo, hi), "sjis_rzg values in rows %s" % rows_)
eq([sj_rows[r] for r in range(1, 9)], [94, 53, 62, 83, 86, 48, 66, 32], "sjis_rzg rows 1-8")
eq([sj_rows[r] for r in range(16, 48)], [94] * 31 + [51], "sjis_rzg rows 16-47")
eq([sj_rows[r] for r in range(48, 85)], [94] * 36 + [6], "sjis_rzg rows 48-84")
eq([sj_rows[r] for r in range(115, 120)], [79, 94, 94, 94, 12], "sjis_rzg rows 115-119")
sj_admitted = {c: [p for p in jp[c] if not 8272 <= p <= 8835] for c in jp}
eq(sum(1 for c in jp if len(jp[c]) == 1), 6930, "jis0208 code points with one pointer")
eq(sum(1 for c in jp if len(sj_admitted[c]) > 1), 23, "sjis code points with several admitted pointers")
eq(sum(1 for p in sjis_rzg if p <= 7807), 6953, "sjis_rzg values in 0-7807")
for n, c, v in [(137, 0x2116, 1193), (150, 0x2170, 10716), (187, 0x2235, 165), (531, 0x4E28, 10756),
                (274, 0x3000, 0), (6656, 0x971C, 3097), (7168, 0x9F3E, 7784), (7325, 0xFFE5, 78),
                (4823, 0x7E8A, 10744), (7227, 0xFF02, 10739), (7139, 0x9ED1, 11103),
                (140, 0x2160, 1148), (189, 0x2252, 159), (7322, 0xFFE2, 137), (7, 0xF7, 63),
                (185, 0x222E, 1210), (172, 0x2211, 1211), (176, 0x221F, 1215), (201, 0x22BF, 1216)]:
    eq((sjis_rcp[n], sjis_rzg[n]), (c, v), "sjis reverse entry %d" % n)
unused = sorted(set(p for p in range(11280) if J[p] != NONE) - set(sjis_rzg))
eq(unused, list(range(1207, 1210)) + [1212, 1213, 1214, 1217, 1218, 1219] +
   [p for p in range(8272, 8648) if J[p] != NONE] + list(range(10726, 10737)) +
   list(range(10740, 10744)), "jis0208 pointers in no sjis_rzg row")
check_image_bytes(t, 0, [87, 0, 0, 0])
check_image_bytes(t, 29300, [78, 0, 0, 0, 0])
check_image_bytes(t, 26623, [0, 25])
check_bytes(t, 13, 0, [25, 12])
check_bytes(t, 14, 628, [78, 0, 0, 0])

# ---------------------------------------------------------------- EUC-KR

t = T["euckr"]
check_shape(t, 23940, 95760, 47, 1552)
K_ = euckr
eq(mapped(K_), 17048, "euckr mapped")
kp = pointers_of(K_)
eq(len(kp), 17048, "euckr distinct code points")
eq((min(kp), max(kp)), (0xA1, 0xFFE6), "euckr code point range")
check(0xFFFD not in kp, "euckr holds U+FFFD")
eq(kp[0xA1], [6379], "euckr pointer of U+00A1")
eq(kp[0xFFE6], [6615], "euckr pointer of U+FFE6")
EUCKR_CHUNKS = [
    (0, 476, 0xAC02, 0xAE9E), (1, 476, 0xAE9F, 0xB0FA), (2, 488, 0xB0FB, 0xB37D),
    (3, 476, 0xB37E, 0xB5D3), (4, 476, 0xB5D4, 0xB7FB), (5, 482, 0xB7FE, 0xBA6F),
    (6, 482, 0xBA72, 0xBCDE), (7, 476, 0xBCDF, 0xBF27), (8, 482, 0xBF28, 0xC16E),
    (9, 482, 0xC16F, 0xC3CE), (10, 476, 0xC3CF, 0xC649), (11, 476, 0xC64A, 0xC8E5),
    (12, 465, 0xC8E6, 0xC9E6), (13, 450, 0xC9E8, 0x251F), (14, 432, 0x2521, 0xCC0E),
    (15, 469, 0xCC0F, 0xCD1A), (16, 296, 0xCD1C, 0xCE2B), (17, 346, 0xCE2C, 0xCF6C),
    (18, 482, 0xAD0C, 0xD057), (19, 482, 0xD059, 0xB754)]
for k, m, first, last in EUCKR_CHUNKS:
    f, l = first_last_mapped(K_, 512 * k, 512 * k + 511)
    eq((mapped(K_, 512 * k, 512 * k + 511), f[1], l[1]), (m, first, last), "euckr chunk %d" % k)
for k, text in [
        (12, "Hangul Syllables 206; Halfwidth and Fullwidth Forms 100; Mathematical Operators 37; "
             "Geometric Shapes 25; Miscellaneous Symbols 19; CJK Symbols and Punctuation 17; "
             "Latin-1 Supplement 15; General Punctuation 13; Arrows 12; Spacing Modifier Letters 7; "
             "Letterlike Symbols 6; CJK Compatibility 3; Enclosed CJK Letters and Months 2; "
             "Miscellaneous Technical 1; Block Elements 1; Currency Symbols 1"),
        (13, "Hangul Syllables 246; Hangul Compatibility Jamo 94; Greek and Coptic 48; Box Drawing 42; "
             "Number Forms 20"),
        (14, "Hangul Syllables 236; CJK Compatibility 77; Enclosed Alphanumerics 41; "
             "Enclosed CJK Letters and Months 28; Box Drawing 26; Latin-1 Supplement 9; "
             "Latin Extended-A 7; Number Forms 6; Letterlike Symbols 2"),
        (15, "Hangul Syllables 206; Katakana 86; Hiragana 83; Enclosed Alphanumerics 41; "
             "Enclosed CJK Letters and Months 28; Latin Extended-A 11; Latin-1 Supplement 8; "
             "Superscripts and Subscripts 6"),
        (16, "Hangul Syllables 230; Cyrillic 66"), (17, "Hangul Syllables 346")] + [
        (k, "Hangul Syllables %d" % m) for k, m, _, _ in EUCKR_CHUNKS if k <= 11 or k >= 18]:
    eq(block_counts(T["euckr"].chunk_entries(k)), parse_blocks(text), "euckr chunk %d blocks" % k)
check_forward_chunks(t, [(k, m) for k, m in zip(range(20, 47), [
    476, 482, 482, 476, 476, 410, 188, 188, 282, 252, 224, 276, 268, 224, 260, 282, 226, 244,
    282, 242, 228, 282, 258, 224, 270, 274, 102])])
eq(mapped(K_, 0, 10239), 9170, "euckr mapped in 0-10239")
eq(mapped(K_, 10240, 20479), 6240, "euckr mapped in 10240-20479")
eq(mapped(K_, 20480, 23939), 1638, "euckr mapped in 20480-23939")


def ptr_kr(lead, trail):
    return (lead - 0x81) * 190 + trail - 0x41


def kr_row(lead, t_lo, t_hi):
    return [K_[ptr_kr(lead, x)] for x in range(t_lo, t_hi + 1)]


for lead in range(0x81, 0xFF):
    row = kr_row(lead, 0x41, 0xFE)
    for x in list(range(0x5B, 0x61)) + list(range(0x7B, 0x81)):
        if row[x - 0x41] != NONE:
            failures.append("euckr %02X %02X has a code point" % (lead, x))
hangul_ext = [K_[p] for p in range(0, 23940)
              if (0x81 <= p // 190 + 0x81 <= 0xA0 or (0xA1 <= p // 190 + 0x81 <= 0xC6 and p % 190 + 0x41 <= 0xA0))
              and K_[p] != NONE]
check(hangul_ext == sorted(hangul_ext), "euckr Hangul outside KS X 1001 not ascending")
eq(len([c for c in hangul_ext if c]), 8822, "euckr Hangul outside KS X 1001")
eq(mapped(K_, 0, ptr_kr(0xB6, 0xA0)) - sum(1 for lead in range(0xA1, 0xB7) for x in range(0xA1, 0xFF)
                                            if ptr_kr(lead, x) <= ptr_kr(0xB6, 0xA0) and K_[ptr_kr(lead, x)] != NONE),
   7544, "euckr Hangul outside KS X 1001 in pointers 0-10239")
for lead, n in [(0xA1, 94), (0xA2, 71), (0xA3, 94), (0xA4, 94), (0xA5, 68), (0xA6, 68), (0xA7, 79),
                (0xA8, 91), (0xA9, 94), (0xAA, 83), (0xAB, 86), (0xAC, 66), (0xAD, 0), (0xAE, 0),
                (0xAF, 0), (0xB0, 94), (0xB5, 94)]:
    eq(sum(1 for c in kr_row(lead, 0xA1, 0xFE) if c != NONE), n, "euckr row %02X A1-FE mapped" % lead)
eq(sum(1 for c in kr_row(0xB6, 0xA1, 0xEA) if c != NONE), 74, "euckr row B6 A1-EA mapped")
eq(kr_row(0xA4, 0xA1, 0xFE), list(range(0x3131, 0x318F)), "euckr row A4 jamo")
for (lead, x), c in [((0xA1, 0xA1), 0x3000), ((0xA2, 0xE6), 0x20AC), ((0xA2, 0xE7), 0xAE),
                     ((0xA2, 0xE8), NONE), ((0xA3, 0xA1), 0xFF01), ((0xA4, 0xFE), 0x318E),
                     ((0xA5, 0xA1), 0x2170), ((0xA6, 0xA1), 0x2500), ((0xA7, 0xA1), 0x3395),
                     ((0xAA, 0xA1), 0x3041), ((0xAB, 0xA1), 0x30A1), ((0xAC, 0xA7), 0x0401),
                     ((0xAC, 0xA6), 0x0415), ((0xAC, 0xD7), 0x0451), ((0xAC, 0xD6), 0x0435),
                     ((0xB0, 0xA1), 0xAC00), ((0xB6, 0xEA), 0xB754), ((0xA1, 0xA4), 0xB7),
                     ((0xA1, 0xAA), 0x2015), ((0xA1, 0xAB), 0x2225), ((0xA1, 0xAD), 0x223C),
                     ((0xA1, 0xFE), 0xFFE2), ((0xA2, 0xA6), 0xFF5E), ((0xA3, 0xDC), 0xFFE6),
                     ((0xA3, 0xFE), 0xFFE3), ((0x81, 0x41), 0xAC02), ((0x81, 0x42), 0xAC03),
                     ((0x82, 0x84), 0xAD5C), ((0x83, 0xC4), 0xAE9E), ((0x83, 0xC5), 0xAE9F),
                     ((0xA1, 0x80), NONE), ((0xB6, 0xEB), 0xB755), ((0xB9, 0xB0), 0xBB3C),
                     ((0xB9, 0xB1), 0xBB3D), ((0xBC, 0x76), 0xD3A6), ((0xBC, 0x77), 0xD3A7),
                     ((0xB7, 0x5B), NONE), ((0xB7, 0xB5), 0xB7FF), ((0xC6, 0x52), 0xD7A3),
                     ((0xC6, 0x53), NONE), ((0xB7, 0x41), 0xD16E), ((0xC8, 0xFE), 0xD79D),
                     ((0xEC, 0xD6), 0x54BD), ((0xEC, 0xD7), 0x56E0), ((0xFD, 0xFE), 0x8A70),
                     ((0xEC, 0xDD), 0xF9EE), ((0xFC, 0xA9), 0xFA0B), ((0xFC, 0xF7), 0x5686),
                     ((0xF7, 0xAD), 0x812B), ((0xFA, 0xA1), 0xFA08), ((0xFC, 0xF6), 0x54EE)]:
    eq(K_[ptr_kr(lead, x)], c, "euckr %02X %02X" % (lead, x))
for lead, cells in [(0xA2, range(0xE8, 0xFF)), (0xA5, list(range(0xAB, 0xB0)) + list(range(0xBA, 0xC1)) +
                                               list(range(0xD9, 0xE1)) + list(range(0xF9, 0xFF))),
                    (0xA6, range(0xE5, 0xFF)), (0xA7, range(0xF0, 0xFF)), (0xA8, [0xA5, 0xA7, 0xB0]),
                    (0xAA, range(0xF4, 0xFF)), (0xAB, range(0xF7, 0xFF)),
                    (0xAC, list(range(0xC2, 0xD1)) + list(range(0xF2, 0xFF)))]:
    eq([x for x in range(0xA1, 0xFF) if K_[ptr_kr(lead, x)] == NONE], list(cells),
       "euckr row %02X cells without a code point" % lead)
eq(mapped(K_, ptr_kr(0xC9, 0x41), ptr_kr(0xC9, 0xFE)), 0, "euckr row C9 mapped")
eq(mapped(K_, ptr_kr(0xFE, 0x41), ptr_kr(0xFE, 0xFE)), 0, "euckr row FE mapped")
for lead in range(0xC7, 0xFE):
    eq(mapped(K_, ptr_kr(lead, 0x41), ptr_kr(lead, 0xA0)), 0, "euckr row %02X 41-A0 mapped" % lead)
for lead in range(0xCA, 0xFE):
    if lead == 0xC9:
        continue
    eq(mapped(K_, ptr_kr(lead, 0xA1), ptr_kr(lead, 0xFE)), 94, "euckr row %02X A1-FE mapped" % lead)
eq([x for x in range(0x41, 0xFF) if K_[ptr_kr(0xC6, x)] != NONE],
   list(range(0x41, 0x53)) + list(range(0xA1, 0xFF)), "euckr row C6 cells")
hangul_kr = Counter()
for k, a1, a41 in [(20, 224, 252), (21, 266, 216), (22, 278, 204), (23, 224, 252), (24, 250, 226),
                   (25, 282, 128), (26, 188, 0)]:
    hi_ = sum(1 for p in range(512 * k, 512 * k + 512) if K_[p] != NONE and p % 190 + 0x41 >= 0xA1)
    lo_ = sum(1 for p in range(512 * k, 512 * k + 512) if K_[p] != NONE and p % 190 + 0x41 < 0xA1)
    eq((hi_, lo_), (a1, a41), "euckr chunk %d Hangul by trail range" % k)
for k, uni, comp in [(27, 185, 3), (28, 279, 3), (29, 238, 14), (30, 154, 70), (31, 269, 7),
                     (32, 266, 2), (33, 221, 3), (34, 255, 5), (35, 276, 6), (36, 223, 3),
                     (37, 194, 50), (38, 250, 32), (39, 202, 40)]:
    ce = t.chunk_entries(k)
    eq((sum(1 for c in ce if 0x4E00 <= c <= 0x9FFF), sum(1 for c in ce if 0xF900 <= c <= 0xFAFF)),
       (uni, comp), "euckr chunk %d ideographs" % k)
eq(sum(1 for c in K_[20480:] if 0xF900 <= c <= 0xFAFF), 30, "euckr compatibility ideographs from 20480")
eq(sum(1 for c in K_[20480:] if 0x4E00 <= c <= 0x9FFF), 1608, "euckr unified ideographs from 20480")
check_bytes(t, 0, 0, [0x02, 0xAC, 0, 0])
check_bytes(t, 0, 104, [0xFF] * 4)
check_bytes(t, 0, 1028, [0x5C, 0xAD, 0, 0])
check_bytes(t, 0, 2044, [0x9E, 0xAE, 0, 0])
check_bytes(t, 11, 2044, [0xFF] * 4)
check_bytes(t, 12, 128, [0x00, 0x30, 0, 0])
check_bytes(t, 12, 1164, [0xAC, 0x20, 0, 0, 0xAE, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF])
check_bytes(t, 17, 1288, [0x00, 0xAC, 0, 0])
check_bytes(t, 19, 2044, [0x54, 0xB7, 0, 0])
check_bytes(t, 20, 0, [0x55, 0xB7, 0, 0])
check_bytes(t, 20, 2044, [0x3C, 0xBB, 0, 0])
check_bytes(t, 20, 184, [0xFF] * 4)
check_bytes(t, 20, 544, [0xFF, 0xB7, 0, 0])
check_bytes(t, 26, 1472, [0xFF] * 576)
check_bytes(t, 27, 0, [0xFF] * 184)
check_bytes(t, 46, 0, [0x86, 0x56, 0, 0])
check_bytes(t, 46, 1551, [0xFF, 0])
check_bytes(t, 46, 788, [0x70, 0x8A, 0, 0])
check_bytes(t, 46, 792, [0xFF] * 760)
check_bytes(t, 44, 2047, [0xFF])
check_bytes(t, 45, 0, [0xFF] * 184)
check_image_bytes(t, 2047, [0x00, 0x9F])
check_image_bytes(t, 95759, [0xFF, 0])

t = T["euckr_rcp"]
check_shape(t, 17048, 68192, 34, 608)
check_ascending(t)
EUCKR_RCP = [(0, 0x00A1, 0x3059), (1, 0x305A, 0x4F8F), (2, 0x4F91, 0x57F4), (3, 0x57F7, 0x5FB5),
             (4, 0x5FB7, 0x66E6), (5, 0x66F0, 0x6EB1), (6, 0x6EB6, 0x7687), (7, 0x768E, 0x8046),
             (8, 0x804A, 0x8A36), (9, 0x8A3A, 0x93DE), (10, 0x93E1, 0xAC7B), (11, 0xAC7C, 0xAE7B),
             (32, 0xD67C, 0xF9D7), (33, 0xF9D8, 0xFFE6)]
EUCKR_RCP += [(k, 0xAE7C + 0x200 * (k - 12), 0xAE7C + 0x200 * (k - 12) + 0x1FF) for k in range(12, 32)]
check_chunk_keys(t, EUCKR_RCP)
eq(euckr_rcp.index(0xAC00), 5508, "euckr_rcp entry of U+AC00")
eq(euckr_rcp[5508:16680], list(range(0xAC00, 0xD7A4)), "euckr_rcp Hangul run")
eq(euckr_rcp[16680:16948], list(range(0xF900, 0xFA0C)), "euckr_rcp compatibility ideographs")
eq(euckr_rcp[16948:], list(range(0xFF01, 0xFF5F)) + [0xFFE0, 0xFFE1, 0xFFE2, 0xFFE3, 0xFFE5, 0xFFE6],
   "euckr_rcp fullwidth forms")
check_entries(t, [(656, 0x3131), (749, 0x318E), (887, 0x33DD), (888, 0x4E00), (5507, 0x9F9C),
                  (1, 0xA4), (16679, 0xD7A3), (16680, 0xF900), (10628, 0xC000), (13567, 0xCB7B),
                  (8524, 0xB7C8)])
check_bytes(t, 0, 0, [0xA1, 0, 0, 0])
check_bytes(t, 0, 2044, [0x59, 0x30, 0, 0])
check_bytes(t, 11, 0, [0x7C, 0xAC, 0, 0])
check_bytes(t, 11, 2044, [0x7B, 0xAE, 0, 0])
check_bytes(t, 24, 524, [0xFF])
check_bytes(t, 24, 528, [0, 0xC7, 0, 0])
check_bytes(t, 33, 604, [0xE6, 0xFF, 0, 0, 0])
check_image_bytes(t, 67583, [0, 0xD8, 0xF9])
t = T["euckr_rzg"]
check_shape(t, 17048, 68192, 34, 608)
eq(euckr_rzg, [kp[c][0] for c in euckr_rcp], "euckr_rzg content")
eq((min(euckr_rzg), max(euckr_rzg)), (0, 23749), "euckr_rzg value range")
for k, first, last in [(0, 6379, 7910), (1, 7911, 21388), (2, 20111, 18763), (3, 21656, 21758),
                       (4, 15751, 23741), (5, 19721, 21614), (6, 19888, 23518), (7, 14800, 16277),
                       (8, 16338, 13989), (9, 21629, 19898), (10, 14425, 93), (11, 94, 9407),
                       (12, 9408, 924), (13, 9597, 1340), (14, 9813, 1761), (15, 1762, 2215)]:
    eq((euckr_rzg[512 * k], euckr_rzg[512 * k + 511]), (first, last), "euckr_rzg chunk %d first/last" % k)
eq((min(euckr_rzg[8192:]), max(euckr_rzg[8192:])), (2216, 23474), "euckr_rzg entries 8192 on: range")
for n, v in [(888, 20498), (5508, 9026), (5510, 0), (4622, 23749), (8191, 2215), (8192, 2216),
             (8703, 2651), (8704, 10410), (6144, 9408), (16383, 12592), (15871, 11660),
             (15872, 13407), (16895, 20279), (16896, 20282), (16679, 13127), (16680, 14203),
             (16947, 23474), (16948, 6556), (17046, 6220), (17047, 6615)]:
    eq(euckr_rzg[n], v, "euckr_rzg entry %d" % n)
eq(euckr_rcp[17046], 0xFFE5, "euckr_rcp entry 17046")
eq(sum(1 for i in range(32768) if t.byte(i) == 0), 16650, "euckr_rzg zero bytes in chunks 0-15")
check_bytes(t, 0, 0, [235, 24, 0, 0])
check_bytes(t, 0, 2044, [230, 30, 0, 0])
check_bytes(t, 1, 0, [231, 30])
check_bytes(t, 1, 2044, [140, 83, 0, 0])
check_bytes(t, 1, 1504, [18, 80, 0, 0])
check_bytes(t, 2, 0, [143, 78, 0, 0])
check_bytes(t, 2, 2044, [75, 73, 0, 0])
check_bytes(t, 10, 1552, [66, 35, 0, 0])
check_bytes(t, 10, 1560, [0, 0, 0, 0])
check_bytes(t, 9, 56, [197, 92, 0, 0])
check_bytes(t, 15, 2044, [167, 8, 0, 0])
check_bytes(t, 16, 0, [0xA8, 0x08, 0, 0])
check_bytes(t, 33, 604, [0xD7, 0x19, 0, 0, 0])
check_bytes(t, 32, 1180, [0x47, 0x33, 0, 0, 0x7B, 0x37, 0, 0])
check_bytes(t, 33, 204, [0xB2, 0x5B, 0, 0, 0x9C, 0x19, 0, 0])
check_image_bytes(t, 67584, [0x3A, 0x4F, 0, 0])

# ---------------------------------------------------------------- Big5

t = T["big5"]
check_shape(t, 19782, 79128, 39, 1304)
B = big5
eq(mapped(B), 18590, "big5 mapped")
bp = pointers_of(B)
eq(len(bp), 18490, "big5 distinct code points")
eq(sum(1 for c in bp if len(bp[c]) == 2), 100, "big5 code points at two pointers")
eq(max(len(v) for v in bp.values()), 2, "big5 most pointers of a code point")
eq(sum(1 for c in B if c != NONE and c > 0xFFFF), 1713, "big5 entries above U+FFFF")
eq(sum(1 for c in B if c != NONE and c <= 0xFFFF), 16877, "big5 entries in the BMP")
check(all(c == NONE or 0x20000 <= c <= 0x2FFFF or c <= 0xFFFF for c in B), "big5 entry outside planes 0 and 2")
eq((min(bp), max(bp)), (0xA7, 0x2F9D4), "big5 code point range")
check(all(not (0xD800 <= c <= 0xDFFF or 0xE000 <= c <= 0xF8FF) for c in bp),
      "big5 holds a surrogate or private-use code point")
eq(mapped(B, 0, 941), 0, "big5 mapped below 942")
none_hi = [p for p in range(942, 19782) if B[p] == NONE]
eq((len(none_hi), none_hi[0], none_hi[-1]), (250, 980, 11293), "big5 pointers from 942 without a code point")
for p in (1133, 1135, 1164, 1166):
    eq(B[p], NONE, "big5 entry %d" % p)
BIG5_CHUNKS = [0, 81, 371, 499, 512, 512, 512, 512, 511, 490, 483, 512, 512, 512, 512, 512, 512, 512,
               512, 512, 512, 472, 509] + [512] * 13 + [512, 512, 326]
check_forward_chunks(t, list(enumerate(BIG5_CHUNKS)))
for k, n in [(1, 29), (2, 99), (3, 153), (4, 189), (5, 235), (6, 207), (7, 128), (8, 282), (9, 100),
             (10, 0), (20, 0), (21, 3), (22, 0), (36, 0), (37, 169), (38, 119)]:
    eq(sum(1 for c in t.chunk_entries(k) if c != NONE and c > 0xFFFF), n, "big5 chunk %d above U+FFFF" % k)
eq(mapped(B, 0, 10239), 9091, "big5 mapped in chunks 0-19")
eq([p for p in range(942, 10240) if B[p] == NONE][-1], 5494, "big5 last pointer without a code point below 10240")
eq(runs_of_none(B, 5400, 5500), [(5466, 5494)], "big5 run before U+4E00")
eq(sum(1 for c in B[:10240] if c != NONE and c > 0xFFFF), 1422, "big5 chunks 0-19 above U+FFFF")
eq(sum(1 for c in B[5024:10240] if c != NONE and c > 0xFFFF), 0, "big5 above U+FFFF from 5024 in chunks 0-19")
dup_low = [c for c in bp if len(bp[c]) == 2 and bp[c][1] < 10240]
eq(len(dup_low), 35, "big5 code points with both pointers in chunks 0-19")
check(all(bp[c][1] >= 1536 for c in bp if len(bp[c]) == 2), "big5 repeated code point in chunks 0-2")
eq(mapped(B, 10240, 18431), 8149, "big5 mapped in chunks 20-35")
check(all(c >= 0x4E00 and c <= 0x9FFF or c in (0xFA0C, 0xFA0D)
          for p, c in enumerate(B) if 10240 <= p <= 18431 and not 10896 <= p <= 11303),
      "big5 chunks 20-35 outside C6 A1 - C8 FE: not an ideograph")
for p, c in [(942, 0x43F0), (1024, 0x7A32), (1064, 0x2ADFF), (1099, 0x31C0), (1124, 0xC0),
             (1132, 0xD2), (1134, 0x1EBE), (1136, 0x1EC0), (1137, 0xCA), (1163, 0xFC), (1165, 0x1EBF),
             (1167, 0x1EC1), (1256, 0x2A3A9), (1535, 0x24E3B), (2340, 0x2F9D4), (2560, 0x9BFF),
             (3436, 0x701E), (3437, 0x701E), (5023, 0x2626B), (5024, 0x3000), (5025, 0xFF0C),
             (5103, 0xA7), (5104, 0x3003), (5287, 0x5341), (5512, 0x5341), (5289, 0x5345),
             (5599, 0x5345), (5465, 0x20AC), (5495, 0x4E00), (6997, 0x9999), (6998, 0x4E58),
             (10239, 0x6AB3), (10240, 0x6AAC), (18431, 0x9A3A), (11205, 0x200CC), (11207, 0x2008A),
             (11213, 0x27607), (11314, 0xFA0C), (14598, 0xFA0D), (14398, 0x55C0), (5528, 0x5140),
             (10940, 0x2F33), (10942, 0x5EF4), (10946, 0x65E0), (10948, 0x7676), (10950, 0x96B6),
             (10957, 0x3003), (10958, 0x4EDD), (11345, 0x4EDD), (11264, 0x2E84), (11263, 0x2E80),
             (11290, 0x2EE3), (11294, 0x283), (11303, 0x26A), (11135, 0x410), (11200, 0x44F),
             (5247, 0x2550), (18991, 0x2550), (7007, 0x5029), (19028, 0x5029), (18997, 0x20547),
             (19453, 0x237C2), (19781, 0x79D4), (18943, 0x9483), (941, NONE), (980, NONE)]:
    eq(B[p], c, "big5 entry %d" % p)


def ptr_b5(lead, trail):
    return (lead - 0x81) * 157 + trail - (0x40 if trail < 0x7F else 0x62)


for (lead, x), c in [((0xA1, 0x45), 0x2027), ((0xA1, 0x4E), 0xFE51), ((0xA1, 0xC2), 0xAF),
                     ((0xA1, 0xE3), 0xFF5E), ((0xA1, 0xF2), 0x2295), ((0xA1, 0xF3), 0x2299),
                     ((0xA2, 0x41), 0x2215), ((0xA2, 0x42), 0xFE68), ((0xA2, 0x44), 0xFFE5),
                     ((0xA2, 0x46), 0xFFE0), ((0xA2, 0x47), 0xFFE1), ((0xC5, 0x54), 0x97FF),
                     ((0x90, 0xF1), 0x97FF), ((0xFB, 0xFD), 0x5EF4), ((0xFC, 0xD3), 0x65E0),
                     ((0xFE, 0xC1), 0x7676), ((0xFB, 0xF3), 0x5E75), ((0xFD, 0xB7), 0x6C9C),
                     ((0xFE, 0xDD), 0x7809), ((0xFC, 0x4F), 0x5F58)]:
    eq(B[ptr_b5(lead, x)], c, "big5 %02X %02X" % (lead, x))
eq(B[10896:10906], list(range(0x2460, 0x246A)), "big5 C6 A1 - C6 AA")
eq(B[10906:10916], list(range(0x2474, 0x247E)), "big5 C6 AB - C6 B4")
eq(B[10916:10926], list(range(0x2170, 0x217A)), "big5 C6 B5 - C6 BE")
eq(B[10966:11049], list(range(0x3041, 0x3094)), "big5 hiragana")
eq(B[11049:11135], list(range(0x30A1, 0x30F7)), "big5 katakana")
eq(runs_of_none(B, 10240, 18431), [(11214, 11253), (11291, 11293)], "big5 chunks 20-35 runs without a code point")
eq(sum(1 for c in B[10240:18432] if c != NONE and c > 0xFFFF), 3, "big5 chunks 20-35 above U+FFFF")
eq(sum(1 for p in range(18432, 19782) if bp[B[p]][0] < p), 37, "big5 chunks 36-38 repeated code points")
check(all(bp[B[p]][-1] == p for p in range(18432, 19782)), "big5 chunks 36-38 repeat at a higher pointer")
eq(B[18975:18978] + B[18991:18996], [0x255E, 0x256A, 0x2561, 0x2550, 0x256D, 0x256E, 0x2570, 0x256F],
   "big5 F9 E9 - F9 EB, F9 F9 - F9 FD")
eq(B[ptr_b5(0xF9, 0xFE)], 0xFFED, "big5 F9 FE")
check_bytes(t, 0, 0, [0xFF] * 2048)
check_bytes(t, 1, 0, [0xFF] * 1720)
check_bytes(t, 1, 1720, [0xF0, 0x43, 0, 0])
check_bytes(t, 1, 1872, [0xFF] * 4)
for o in (436, 444, 560, 568):
    check_bytes(t, 2, o, [0xFF] * 4)
check_bytes(t, 2, 160, [0xFF, 0xAD, 0x02, 0x00])
check_bytes(t, 4, 1168, [0xD4, 0xF9, 0x02, 0x00])
check_bytes(t, 5, 0, [0xFF, 0x9B, 0, 0])
check_bytes(t, 9, 1660, [0x6B, 0x62, 0x02, 0x00, 0x00, 0x30, 0, 0])
check_bytes(t, 9, 1980, [0xA7, 0, 0, 0])
check_bytes(t, 10, 1384, [0xFF] * 116)
check_bytes(t, 10, 668, [0x41, 0x53, 0, 0])
check_bytes(t, 10, 1568, [0x41, 0x53, 0, 0])
check_bytes(t, 20, 0, [0xAC, 0x6A, 0, 0])
check_bytes(t, 35, 2044, [0x3A, 0x9A, 0, 0])
check_bytes(t, 21, 1812, [0xCC, 0x00, 0x02, 0x00])
check_bytes(t, 21, 1844, [0x07, 0x76, 0x02, 0x00])
check_bytes(t, 21, 1848, [0xFF] * 160)
check_bytes(t, 22, 108, [0xFF] * 12)
check_bytes(t, 22, 200, [0x0C, 0xFA, 0, 0])
check_bytes(t, 28, 1048, [0x0D, 0xFA, 0, 0])
check_bytes(t, 28, 248, [0xC0, 0x55, 0, 0])
check_bytes(t, 21, 824, [0xDD, 0x4E, 0, 0])
check_bytes(t, 22, 324, [0xDD, 0x4E, 0, 0])
check_bytes(t, 22, 0, [0x84, 0x2E, 0, 0])
check_bytes(t, 36, 2044, [0x83, 0x94])
check_bytes(t, 38, 1300, [0xD4, 0x79, 0, 0, 0])
check_image_bytes(t, 3767, [0xFF, 0xF0, 0x43])
check_image_bytes(t, 79124, [0xD4, 0x79, 0, 0, 0])
check_image_bytes(t, 5025 * 4, [0x0C, 0xFF, 0, 0])
check_image_bytes(t, 18997 * 4, [0x47, 0x05, 0x02, 0x00])

t = T["big5_rcp"]
check_shape(t, 14653, 58612, 29, 1268)
check_ascending(t)
eq(sum(1 for p in range(5024, 19782) if B[p] != NONE), 14686, "big5 mapped from 5024")
eq(sum(1 for c in big5_rcp if len([p for p in bp[c] if p >= 5024]) == 2), 33,
   "big5_rcp code points with two pointers from 5024")
only_low = [c for c in bp if max(bp[c]) < 5024]
eq((len(only_low), sum(1 for c in only_low if c > 0xFFFF)), (3837, 1422), "big5 code points only below 5024")
eq(sum(1 for c in bp if min(bp[c]) < 5024 <= max(bp[c])), 57, "big5 code points on both sides of 5024")
eq(sum(1 for c in big5_rcp if c > 0xFFFF), 291, "big5_rcp above U+FFFF")
check_chunk_keys(t, [(0, 0xA7, 0x30B1), (1, 0x30B2, 0x5014), (2, 0x5015, 0x5330), (3, 0x5331, 0x563F),
                     (4, 0x5640, 0x597C), (5, 0x597D, 0x5C64), (6, 0x5C65, 0x5F71), (7, 0x5F72, 0x624D),
                     (8, 0x624E, 0x6524), (9, 0x6525, 0x67F7), (10, 0x67F8, 0x6AF0), (11, 0x6AF1, 0x6DCB),
                     (12, 0x6DCC, 0x7070), (13, 0x7071, 0x736F), (14, 0x7370, 0x7646), (15, 0x7647, 0x793F),
                     (16, 0x7940, 0x7C6B), (17, 0x7C6C, 0x7FD4), (18, 0x7FD5, 0x82E0), (19, 0x82E1, 0x85A9),
                     (20, 0x85AA, 0x885D), (21, 0x8861, 0x8B47), (22, 0x8B48, 0x8EEE), (23, 0x8EEF, 0x91ED),
                     (24, 0x91EE, 0x95BD), (25, 0x95BE, 0x9931), (26, 0x9932, 0x9D26), (27, 0x9D28, 0xFF4B),
                     (28, 0xFF4C, 0x2F8A6)])
only_low_set = set(only_low)
for k, left in enumerate([47, 572, 59, 87, 89, 76, 48, 41, 45, 42, 74, 42, 45, 78, 74, 60]):
    ce = t.chunk_entries(k)
    eq(sum(1 for c in only_low_set if ce[0] < c < ce[-1]), left, "big5_rcp chunk %d left out" % k)
for k, span, absent_none, absent_low in [(16, 812, 216, 84), (17, 873, 278, 83), (18, 780, 188, 80),
                                         (19, 713, 131, 70), (20, 692, 134, 46), (21, 743, 170, 61),
                                         (22, 935, 357, 66), (23, 767, 196, 59), (24, 976, 346, 118),
                                         (25, 884, 291, 81), (26, 1013, 406, 95), (27, 650, 182, 83)]:
    ce = [c for c in t.chunk_entries(k) if 0x4E00 <= c <= 0x9FFF]
    lo_, hi_ = ce[0], ce[-1]
    rng = range(lo_, hi_ + 1)
    eq((len(rng), len(ce), sum(1 for c in rng if c not in bp), sum(1 for c in rng if c in only_low_set)),
       (span, len(ce), absent_none, absent_low), "big5_rcp chunk %d ideograph stretch" % k)
    eq(len(ce), 512 if k < 27 else 385, "big5_rcp chunk %d ideographs" % k)
for lo, hi, n, first, last in [(0, 634, 635, 0xA7, 0x33D5), (635, 707, 73, 0x347A, 0x4D10),
                               (708, 14208, 13501, 0x4E00, 0x9FB1), (14209, 14361, 153, 0xFA0C, 0xFFED),
                               (14362, 14652, 291, 0x2008A, 0x2F8A6)]:
    eq((big5_rcp[lo], big5_rcp[hi], hi - lo + 1), (first, last, n), "big5_rcp entries %d-%d" % (lo, hi))
eq(big5_rcp[14650:], [0x2A150, 0x2F894, 0x2F8A6], "big5_rcp last entries")
eq([c for c in big5_rcp[13824:14336] if c > 0x9FFF],
   [0xFA0C, 0xFA0D] + [c for c in range(0xFE30, 0xFE50) if c not in (0xFE32, 0xFE45, 0xFE46, 0xFE47, 0xFE48)] +
   [c for c in range(0xFE50, 0xFE6C) if c not in (0xFE53, 0xFE58, 0xFE67)] +
   [c for c in range(0xFF01, 0xFF4C) if c not in (0xFF3E, 0xFF40)], "big5_rcp chunk 27 beyond the ideographs")
eq(big5_rcp[14336:14362], list(range(0xFF4C, 0xFF5F)) + list(range(0xFFE0, 0xFFE6)) + [0xFFED],
   "big5_rcp chunk 28 fullwidth forms")
for c, n in [(0x2550, 274), (0x255E, 288), (0x2561, 291), (0x256A, 300), (0x5341, 1547), (0x5345, 1551),
             (0x4E00, 708), (0x3000, 377), (0x79D4, 8302), (0x85AA, 10240), (0x86C2, 10441),
             (0x5A77, 2729), (0xFF0C, 14274), (0x2910D, 14646), (0x9DF0, 13975), (0xFF4B, 14335),
             (0x2008A, 14362), (0xFFED, 14361)]:
    eq(big5_rcp.index(c) if c in big5_rcp else None, n, "big5_rcp entry of U+%04X" % c)
for c in (0xCA, 0x43F0, 0xC0, 0x5643, 0x7FDD, 0x82E2, 0xA6, 0x2F8A7, 0x885E, 0x885F, 0x8860, 0x9D27):
    check(c not in big5_rcp, "big5_rcp holds U+%04X" % c)
eq(big5_rcp[9728:9730], [0x82E1, 0x82E3], "big5_rcp entries 9728-9729")
check_bytes(t, 1, 784, [0x00, 0x4E, 0, 0])
check_bytes(t, 15, 2044, [0x3F, 0x79, 0, 0])
check_image_bytes(t, 2047, [0, 0xB2, 0x30])
check_image_bytes(t, 57343, [0, 0x4C])
check_image_bytes(t, 58608, [0xA6, 0xF8, 0x02, 0x00, 0])

t = T["big5_rzg"]
check_shape(t, 14653, 58612, 29, 1268)
eq((min(big5_rzg), max(big5_rzg)), (5024, 19781), "big5_rzg value range")
eq(len(set(big5_rzg)), 14653, "big5_rzg distinct values")
check(all(B[p] == c for c, p in zip(big5_rcp, big5_rzg)), "big5_rzg does not map back")
for k, lo, hi in [(0, 5024, 18991), (1, 5118, 19778), (2, 5206, 19589), (3, 5212, 19513),
                  (20, 5939, 19086), (21, 5942, 19768), (22, 6191, 18942), (23, 6200, 19762),
                  (24, 6587, 19703), (25, 5944, 19755), (26, 6996, 19535), (27, 5025, 19060),
                  (28, 5045, 19780)]:
    ce = t.chunk_entries(k)
    eq((min(ce), max(ce)), (lo, hi), "big5_rzg chunk %d least and greatest" % k)
for k, leads in [(0, "A1-A3 C6-C8 F9"), (1, "A1-A8 AB AD B0 B6 C6-CB CD D0 D4 DC F6 FA-FE")]:
    want = set()
    for part in leads.split():
        a, _, b = part.partition("-")
        want.update(range(int(a, 16), int(b or a, 16) + 1))
    eq(sorted(set(p // 157 + 0x81 for p in t.chunk_entries(k))), sorted(want), "big5_rzg chunk %d leads" % k)
for k, fc, fp, lc, lp in [(4, 0x5640, 15701, 0x597C, 11411), (5, 0x597D, 5855, 0x5C64, 9303),
                          (6, 0x5C65, 9304, 0x5F71, 9317), (7, 0x5F72, 19331, 0x624D, 5557),
                          (8, 0x624E, 5624, 0x6524, 10729), (9, 0x6525, 18649, 0x67F7, 12259),
                          (10, 0x67F8, 12248, 0x6AF0, 18075), (11, 0x6AF1, 18079, 0x6DCB, 7708),
                          (12, 0x6DCC, 7702, 0x7070, 5910), (13, 0x7071, 11462, 0x736F, 16993),
                          (14, 0x7370, 10034, 0x7646, 10040), (15, 0x7647, 17011, 0x793F, 11997),
                          (16, 0x7940, 6532, 0x7C6B, 18837), (17, 0x7C6C, 10857, 0x7FD4, 8256),
                          (18, 0x7FD5, 8257, 0x82E0, 12467), (19, 0x82E1, 12458, 0x85A9, 10303)]:
    eq((big5_rcp[512 * k], big5_rzg[512 * k], big5_rcp[512 * k + 511], big5_rzg[512 * k + 511]),
       (fc, fp, lc, lp), "big5 reverse chunk %d ends" % k)
two = {c: [p for p in bp[c] if p >= 5024] for c in big5_rcp}
two = {c: v for c, v in two.items() if len(v) == 2}
eq(sorted(c for c in two if big5_rcp.index(c) < 2048),
   sorted([0x2550, 0x255E, 0x2561, 0x256A, 0x256D, 0x256E, 0x256F, 0x2570, 0x3003, 0x4EDD, 0x5029,
           0x507D, 0x5305, 0x5341, 0x5344, 0x5345, 0x537F]), "big5 two-pointer code points in entries 0-2047")
eq(sorted(c for c in two if 2048 <= big5_rcp.index(c) < 10240),
   sorted([0x5A77, 0x5E75, 0x5EF4, 0x5F58, 0x6490, 0x65E0, 0x6674, 0x675E, 0x6C9C, 0x6E1D, 0x6E2F,
           0x716E, 0x745C, 0x74E9, 0x7676, 0x7809]), "big5 two-pointer code points in entries 2048-10239")
check(all(big5_rcp.index(c) < 10240 for c in two), "big5 two-pointer code point from entry 10240")
for n, c, v in [(0, 0xA7, 5103), (274, 0x2550, 18991), (288, 0x255E, 18975), (291, 0x2561, 18977),
                (300, 0x256A, 18976), (303, 0x256D, 5243), (304, 0x256E, 5244), (305, 0x256F, 5246),
                (306, 0x2570, 5245), (380, 0x3003, 5104), (822, 0x4EDD, 10958), (1042, 0x5029, 7007),
                (1099, 0x507D, 7457), (1508, 0x5305, 5681), (1547, 0x5341, 5512), (1550, 0x5344, 5288),
                (1551, 0x5345, 5599), (1587, 0x537F, 7045), (966, 0x4FBB, 12065), (1174, 0x50ED, 8870),
                (1253, 0x5159, 5206), (1255, 0x515B, 5207), (1257, 0x515D, 5209), (1258, 0x515E, 5208),
                (2009, 0x5605, 19162), (377, 0x3000, 5024), (1024, 0x5015, 13058), (2047, 0x563F, 9274),
                (14652, 0x2F8A6, 19366), (8302, 0x79D4, 19781), (10240, 0x85AA, 10110),
                (10441, 0x86C2, 13565), (2729, 0x5A77, 8007), (10977, 0x89A6, 9840),
                (11513, 0x8D77, 7410), (12428, 0x92B9, 18957), (14335, 0xFF4B, 5326),
                (14336, 0xFF4C, 5327), (14362, 0x2008A, 11207), (14361, 0xFFED, 18996),
                (14274, 0xFF0C, 5025), (14646, 0x2910D, 19780), (13975, 0x9DF0, 18728)]:
    eq((big5_rcp[n], big5_rzg[n]), (c, v), "big5 reverse entry %d" % n)
for c, v in [(0x8005, 6543), (0x5A67, 13142), (0x74E9, 5213)]:
    eq(big5_rzg[big5_rcp.index(c)], v, "big5_rzg of U+%04X" % c)
eq(min(big5_rzg[2048:10240]), 5213, "big5_rzg smallest in entries 2048-10239")
low_too = [c for c in big5_rcp[10240:] if min(bp[c]) < 5024]
eq(len(low_too), 16, "big5 entries from 10240 also below 5024")
above = big5_rzg[14362:]
eq((min(above), max(above), sum(1 for p in above if p < 18997)), (11205, 19780, 3),
   "big5_rzg pointers of code points above U+FFFF")
check_bytes(t, 0, 0, [0xEF, 0x13, 0, 0])
check_bytes(t, 0, 1096, [0x2F, 0x4A, 0, 0])
check_bytes(t, 0, 1212, [0x7B, 0x14, 0, 0, 0x7C, 0x14, 0, 0])
check_bytes(t, 0, 1508, [0xA0, 0x13, 0, 0])
check_bytes(t, 2, 0, [0x02, 0x33, 0, 0])
check_bytes(t, 3, 2044, [0x3A, 0x24, 0, 0])
check_bytes(t, 3, 1892, [0xDA, 0x4A, 0, 0])
check_bytes(t, 4, 0, [0x55, 0x3D, 0, 0])
check_bytes(t, 19, 2044, [0x3F, 0x28, 0, 0])
check_bytes(t, 20, 0, [0x7E, 0x27, 0, 0])
check_bytes(t, 20, 804, [0xFD, 0x34, 0, 0])
check_bytes(t, 27, 2044, [0xCE])
check_bytes(t, 27, 1800, [0xA1, 0x13, 0, 0])
check_bytes(t, 27, 604, [0x28, 0x49, 0, 0])
check_bytes(t, 28, 0, [0xCF, 0x14, 0, 0])
check_bytes(t, 28, 104, [0xC7, 0x2B, 0, 0])
check_bytes(t, 28, 1240, [0x44, 0x4D, 0, 0])
check_bytes(t, 28, 1264, [0xA6, 0x4B, 0, 0, 0])
check_image_bytes(t, 40959, [0, 0x7E])

for k, text in [
        (0, "Latin-1 Supplement 9; Latin Extended-A 2; IPA Extensions 7; Spacing Modifier Letters 7; "
            "Greek and Coptic 48; Cyrillic 66; General Punctuation 12; Currency Symbols 1; "
            "Letterlike Symbols 5; Number Forms 20; Arrows 11; Mathematical Operators 22; "
            "Control Pictures 33; Enclosed Alphanumerics 20; Box Drawing 48; Block Elements 17; "
            "Geometric Shapes 15; Miscellaneous Symbols 4; Dingbats 1; CJK Radicals Supplement 28; "
            "Kangxi Radicals 1; CJK Symbols and Punctuation 31; Hiragana 87; Katakana 17"),
        (1, "Katakana 72; Bopomofo 37; CJK Strokes 1; Enclosed CJK Letters and Months 2; "
            "CJK Compatibility 11; CJK Unified Ideographs Extension A 73; CJK Unified Ideographs 316"),
        (2, "CJK Unified Ideographs 512"), (3, "CJK Unified Ideographs 512"),
        (27, "CJK Unified Ideographs 385; CJK Compatibility Ideographs 2; CJK Compatibility Forms 27; "
             "Small Form Variants 25; Halfwidth and Fullwidth Forms 73"),
        (28, "Halfwidth and Fullwidth Forms 26; CJK Unified Ideographs Extension B 289; "
             "CJK Compatibility Ideographs Supplement 2")] + [
        (k, "CJK Unified Ideographs 512") for k in range(16, 27)]:
    eq(block_counts(big5_rcp[512 * k: 512 * k + 512]), parse_blocks(text), "big5_rcp chunk %d blocks" % k)
for k, leads in [(2, "A2 A4-A8 AA AB AD B0 B1 B3 B6 B9 BB BC BE C0 C3-C6 C8-CB CD D0 D4 D8 DC E0 E1 E3 E4 "
                     "E8 EC EF F1 F5 F7 FA-FD"),
                 (3, "A2 A4-A9 AB AD AE B0 B1 B3 B5 B6 B9 BC C2 C6 C9-CB CD CE D0 D1 D4 D8 DC E1 E4 E5 E8 "
                     "F1 F3 FA FB FD")]:
    want = set()
    for part in leads.split():
        a, _, b = part.partition("-")
        want.update(range(int(a, 16), int(b or a, 16) + 1))
    eq(sorted(set(p // 157 + 0x81 for p in T["big5_rzg"].chunk_entries(k))), sorted(want),
       "big5_rzg chunk %d leads" % k)
eq(block_counts(B[18944:19456]).get("CJK Unified Ideographs Extension A"), 45, "big5 chunk 37 extension A")
eq(block_counts(B[19456:19782]).get("CJK Unified Ideographs Extension A"), 27, "big5 chunk 38 extension A")
eq(block_counts(B[18432:18944]), {"CJK Unified Ideographs": 512}, "big5 chunk 36 blocks")
eq(sum(1 for c in B[18944:18963] if 0x4E00 <= c <= 0x9FFF), 19, "big5 chunk 37 first ideographs")
eq(sum(1 for c in B[18963:18996] if 0x2550 <= c <= 0x2570), 33, "big5 F9 DD - F9 FD box drawing")
eq(sum(1 for c in B[19456:19782] if c >= 0x3400), 326, "big5 chunk 38 ideographs")
eq(sum(1 for c in B[:10240] if c != NONE and c <= 0xFFFF), 7669, "big5 chunks 0-19 in the BMP")
eq(block_counts(B[10966:11201]).get("Cyrillic"), 66, "big5 Cyrillic")

# Every pointer in the reverse columns must give a lead byte inside its encoding's range.
check(max(sjis_rzg) <= 11103, "sjis pointer beyond 11103")
check(all(p // 157 + 0x81 >= 0xA1 for p in big5_rzg), "big5 lead byte below 0xA1")

if failures:
    for f in failures:
        print("MISMATCH:", f, file=sys.stderr)
    print("%d mismatches; nothing written" % len(failures), file=sys.stderr)
    sys.exit(1)

# ---------------------------------------------------------------- output

DOC = {
    "jis0208": "index jis0208 (pointer to code point, 0xFFFFFFFF where none)",
    "jis0212": "index jis0212 (pointer to code point, 0xFFFFFFFF where none)",
    "euckr": "index EUC-KR (pointer to code point, 0xFFFFFFFF where none)",
    "big5": "index Big5 (pointer to code point, 0xFFFFFFFF where none)",
    "jis0208_rcp": "code points of index jis0208, ascending (EUC-JP encoder keys)",
    "jis0208_rzg": "first jis0208 pointer of each jis0208_rcp code point",
    "sjis_rcp": "code points with a pointer outside 8,272-8,835, ascending (Shift_JIS encoder keys)",
    "sjis_rzg": "first jis0208 pointer outside 8,272-8,835 of each sjis_rcp code point",
    "euckr_rcp": "code points of index EUC-KR, ascending (EUC-KR encoder keys)",
    "euckr_rzg": "EUC-KR pointer of each euckr_rcp code point",
    "big5_rcp": "code points of index Big5 from pointer 5,024 on, ascending (Big5 encoder keys)",
    "big5_rzg": "Big5 pointer of each big5_rcp code point (the Encoding Standard's index Big5 pointer)",
}
SOURCE = {
    "jis0208": "index-jis0208.txt", "jis0212": "index-jis0212.txt",
    "euckr": "index-euc-kr.txt", "big5": "index-big5.txt",
    "jis0208_rcp": "index-jis0208.txt", "jis0208_rzg": "index-jis0208.txt",
    "sjis_rcp": "index-jis0208.txt", "sjis_rzg": "index-jis0208.txt",
    "euckr_rcp": "index-euc-kr.txt", "euckr_rzg": "index-euc-kr.txt",
    "big5_rcp": "index-big5.txt", "big5_rzg": "index-big5.txt",
}
FILES = [("jis0208", ["jis0208"]), ("jis0212", ["jis0212"]), ("euckr", ["euckr"]), ("big5", ["big5"]),
         ("jis0208_rev", ["jis0208_rcp", "jis0208_rzg"]), ("sjis_rev", ["sjis_rcp", "sjis_rzg"]),
         ("euckr_rev", ["euckr_rcp", "euckr_rzg"]), ("big5_rev", ["big5_rcp", "big5_rzg"])]
BANNER = "// Generated by tools/gen_cjk_indexes.py from tools/data/encoding/%s. Do not edit.\n"


def const_name(name):
    return name.upper()


CHECK = "--check" in sys.argv
STALE = []


def write(path, text):
    # With --check nothing is written; a committed file that differs is reported at the end.
    if CHECK:
        with open(path, encoding="utf-8") as f:
            if f.read() != text:
                STALE.append(path)
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def gen_header():
    out = ["// Generated by tools/gen_cjk_indexes.py. Do not edit.\n",
           "// The CJK indexes of the Encoding Standard and the encoders' reverse columns as little-endian\n",
           "// images of u32 entries in 2,048-byte chunks. A chunk function answers one byte of its chunk\n",
           "// (0 at or past the chunk's length), a byte reader one byte of the image (0 past it), an entry\n",
           "// reader one entry (0xFFFFFFFF past the count).\n",
           "#pragma once\n#include <cstdint>\n\nnamespace charset_data {\n\n"]
    for name in T:
        t = T[name]
        out.append("// %s\n" % DOC[name])
        out.append("constexpr uint64_t %s_COUNT = %d;\n" % (const_name(name), t.count))
        out.append("constexpr uint64_t %s_BYTES = %d;\n" % (const_name(name), t.nbytes))
        for k in range(t.nchunks):
            out.append("uint64_t %s_t%d(uint64_t i);\n" % (name, k))
        out.append("uint64_t %s_okt(uint64_t i);\n" % name)
        out.append("uint32_t %s_at(uint64_t n);\n\n" % name)
    out.append("}  // namespace charset_data\n")
    write(os.path.join(OUT, "charset_data_cjk.h"), "".join(out))


def gen_source(fname, names):
    src = sorted(set(SOURCE[n] for n in names))
    out = [BANNER % ", ".join(src),
           '#include "encoding/indexes/charset_data_cjk.h"\n\nnamespace charset_data {\n\nnamespace {\n\n']
    if any(v == NONE for n in names for v in T[n].entries):
        out.append("constexpr uint32_t N = 0xFFFFFFFF;  // no code point\n\n")
    for name in names:
        t = T[name]
        for k in range(t.nchunks):
            ents = t.chunk_entries(k)
            out.append("constexpr uint32_t %s_C%d[%d] = {\n" % (const_name(name), k, len(ents)))
            for j in range(0, len(ents), 12):
                row = ["N" if v == NONE else "0x%X" % v for v in ents[j:j + 12]]
                out.append("    " + ", ".join(row) + ",\n")
            out.append("};\n")
        out.append("\n")
    out.append("// Byte o of a chunk held as u32 entries, least significant byte first.\n")
    out.append("inline uint64_t chunk_byte(const uint32_t* entries, uint64_t len, uint64_t o) {\n")
    out.append("    if (o >= len) return 0;\n")
    out.append("    return (entries[o >> 2] >> ((o & 3) * 8)) & 0xFF;\n}\n\n}  // namespace\n\n")
    for name in names:
        t = T[name]
        for k in range(t.nchunks):
            out.append("uint64_t %s_t%d(uint64_t i) { return chunk_byte(%s_C%d, %d, i); }\n"
                       % (name, k, const_name(name), k, t.chunk_len(k)))
        out.append("\nuint64_t %s_okt(uint64_t i) {\n    switch (i >> 11) {\n" % name)
        for k in range(t.nchunks):
            out.append("        case %d: return %s_t%d(i & 0x7FF);\n" % (k, name, k))
        out.append("        default: return 0;\n    }\n}\n\n")
        # The entry reader answers what joining four byte reads would, straight from the chunk.
        out.append("uint32_t %s_at(uint64_t n) {\n" % name)
        names_ = ["%s_C%d" % (const_name(name), k) for k in range(t.nchunks)]
        out.append("    static constexpr const uint32_t* CHUNKS[] = {\n")
        for j in range(0, len(names_), 6):
            out.append("        " + ", ".join(names_[j:j + 6]) + ",\n")
        out.append("    };\n")
        out.append("    if (n >= %s_COUNT) return 0xFFFFFFFF;\n" % const_name(name))
        out.append("    return CHUNKS[n >> 9][n & 511];\n}\n\n")
    out.append("}  // namespace charset_data\n")
    write(os.path.join(OUT, fname + ".cpp"), "".join(out))


def gen_test_list():
    out = ["// Generated by tools/gen_cjk_indexes.py. Do not edit.\n",
           "// Every chunk function of the CJK tables: table, chunk number, function, length in bytes.\n"]
    for name in T:
        t = T[name]
        for k in range(t.nchunks):
            out.append('{"%s", %d, charset_data::%s_t%d, %d},\n' % (name, k, name, k, t.chunk_len(k)))
    write(os.path.join(ROOT, "tests", "encoding", "indexes_chunks.inc"), "".join(out))


os.makedirs(OUT, exist_ok=True)
gen_header()
gen_test_list()
for fname, names in FILES:
    gen_source(fname, names)
if STALE:
    sys.exit("gen_cjk_indexes: committed files differ from the generator's output: " + ", ".join(STALE))
print("all checks passed; %s %d tables in %s" % ("checked" if CHECK else "wrote", len(T),
                                                 os.path.relpath(OUT, ROOT)))
