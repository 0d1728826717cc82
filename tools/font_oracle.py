#!/usr/bin/python3
"""Expected values for the font readers, taken from fontTools' parse of the installed fonts
and from HarfBuzz's hb-shape.

Writes tests/data/fonts/<name>.txt for DejaVu Sans, Liberation Sans, Noto Sans CJK (first font
of the collection) and Noto Color Emoji: character mapping, advances and side bearings, kerning
pairs, ligatures, the colour bitmap strike with its glyphs, and the control bounding boxes of
glyph outlines (fontTools); the kerning of letter pairs and the glyph of emoji sequences as
hb-shape shapes them. The C++ runner tests/text/font_oracle_runner.cpp compares the readers
with them.

fontTools parses the tables independently of the readers under test; where a reader follows
a rule of its own (kerning: the kern table first, then the first nonzero GPOS pair value in
lookup order, whatever feature uses the lookup; ligatures: the longest match of the first
subtable that matches), the expected value applies that rule to fontTools' parsed structures.

  font_oracle.py            regenerate the files
  font_oracle.py --check    regenerate in memory and fail when a committed file differs

Needs the Debian packages python3-fonttools, libharfbuzz-bin, fonts-dejavu-core,
fonts-liberation, fonts-noto-cjk and fonts-noto-color-emoji; run it with /usr/bin/python3.
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import zlib

from fontTools.pens.boundsPen import ControlBoundsPen
from fontTools.ttLib import TTCollection, TTFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "data", "fonts")

FONTS = [
    # name, path, cmap step, advance step, outline step, kerning pair budget
    ("dejavu_sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1, 1, 1, 6000),
    ("liberation_sans", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 1, 1, 1, 3000),
    ("noto_sans_cjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 11, 16, 29, 3000),
    ("noto_color_emoji", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", 1, 1, 0, 0),
]


def load(path):
    if path.endswith(".ttc"):
        return TTCollection(path, lazy=False).fonts[0]
    return TTFont(path, lazy=False)


def gid(font, name):
    return font.getGlyphID(name)


def cmap_lines(font, step):
    cmap = font.getBestCmap()
    items = sorted(cmap.items())
    out = []
    for i, (cp, name) in enumerate(items):
        if i % step == 0:
            out.append("c %x %d" % (cp, gid(font, name)))
    # Code points without a glyph answer 0: gaps between mapped ones, and a few far ones.
    rng = random.Random(11)
    mapped = set(cmap)
    misses = set()
    while len(misses) < 300:
        cp = rng.randrange(0, 0x110000)
        if cp not in mapped:
            misses.add(cp)
    for cp in sorted(misses):
        out.append("c %x 0" % cp)
    return out


def metric_lines(font, step):
    hmtx = font["hmtx"].metrics
    order = font.getGlyphOrder()
    out = []
    for g in range(0, len(order), step):
        adv, lsb = hmtx[order[g]]
        out.append("a %d %d %d" % (g, adv, lsb))
    return out


def outline_lines(font, step):
    if step == 0:
        return []
    gs = font.getGlyphSet()
    order = font.getGlyphOrder()
    out = []
    for g in range(0, len(order), step):
        pen = ControlBoundsPen(gs, ignoreSinglePoints=True)
        gs[order[g]].draw(pen)
        if pen.bounds is None:
            out.append("o %d empty" % g)
        else:
            x0, y0, x1, y1 = pen.bounds
            out.append("o %d %s %s %s %s" % (g, num(x0), num(y0), num(x1), num(y1)))
    return out


def num(v):
    s = "%.4f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


# ---- kerning ----

def subtables(lookup, ext_type):
    for st in lookup.SubTable:
        if lookup.LookupType == ext_type:
            if getattr(st, "Format", 1) != 1:
                continue
            yield st.ExtensionLookupType, st.ExtSubTable
        else:
            yield lookup.LookupType, st


def xadv(v):
    return getattr(v, "XAdvance", 0) or 0 if v is not None else 0


def gpos_pair(font, left, right):
    if "GPOS" not in font:
        return 0
    order = font.getGlyphOrder()
    ln, rn = order[left], order[right]
    for lookup in font["GPOS"].table.LookupList.Lookup:
        for typ, st in subtables(lookup, 9):
            if typ != 2:
                continue
            if st.Format == 1:
                cov = st.Coverage.glyphs
                if ln not in cov:
                    continue
                ps = st.PairSet[cov.index(ln)]
                for rec in ps.PairValueRecord:
                    if rec.SecondGlyph == rn:
                        v = xadv(rec.Value1)
                        if v:
                            return v
                        break
            elif st.Format == 2:
                if ln not in st.Coverage.glyphs:
                    continue
                c1 = st.ClassDef1.classDefs.get(ln, 0) if st.ClassDef1 else 0
                c2 = st.ClassDef2.classDefs.get(rn, 0) if st.ClassDef2 else 0
                if c1 >= st.Class1Count or c2 >= st.Class2Count:
                    continue
                v = xadv(st.Class1Record[c1].Class2Record[c2].Value1)
                if v:
                    return v
    return 0


def kern_value(font, kern_pairs, left, right):
    if kern_pairs is not None:
        for table in kern_pairs:
            if (left, right) in table:
                return table[(left, right)]
    return gpos_pair(font, left, right)


def kern_lines(font, budget):
    if budget == 0:
        return []
    kern_pairs = None
    if "kern" in font:
        kern_pairs = []
        for st in font["kern"].kernTables:
            if getattr(st, "format", 0) != 0 or not (st.coverage & 1):
                continue
            kern_pairs.append({(gid(font, a), gid(font, b)): v for (a, b), v in st.kernTable.items()})
    pairs = set()
    if kern_pairs:
        for t in kern_pairs:
            pairs.update(t.keys())
    if "GPOS" in font:
        for lookup in font["GPOS"].table.LookupList.Lookup:
            for typ, st in subtables(lookup, 9):
                if typ != 2:
                    continue
                if st.Format == 1:
                    for ln, ps in zip(st.Coverage.glyphs, st.PairSet):
                        for rec in ps.PairValueRecord:
                            pairs.add((gid(font, ln), gid(font, rec.SecondGlyph)))
                else:
                    c2 = {}
                    for n, c in (st.ClassDef2.classDefs.items() if st.ClassDef2 else []):
                        c2.setdefault(c, []).append(gid(font, n))
                    rng = random.Random(len(st.Coverage.glyphs))
                    for ln in st.Coverage.glyphs[:: max(1, len(st.Coverage.glyphs) // 60)]:
                        for c, members in sorted(c2.items()):
                            pairs.add((gid(font, ln), members[rng.randrange(len(members))]))
    pairs = sorted(pairs)
    rng = random.Random(5)
    if len(pairs) > budget:
        pairs = sorted(rng.sample(pairs, budget))
    n = len(font.getGlyphOrder())
    for _ in range(200):
        pairs.append((rng.randrange(n), rng.randrange(n)))
    return ["k %d %d %d" % (l, r, kern_value(font, kern_pairs, l, r)) for l, r in pairs]


# ---- ligatures ----

def ligature_lookups(font, tag):
    if "GSUB" not in font:
        return []
    t = font["GSUB"].table
    out = []
    for fr in t.FeatureList.FeatureRecord:
        if fr.FeatureTag != tag:
            continue
        for li in fr.Feature.LookupListIndex:
            if li < len(t.LookupList.Lookup):
                out.append(t.LookupList.Lookup[li])
    return out


def ligature_of(font, lookups, run):
    order = font.getGlyphOrder()
    names = [order[g] for g in run]
    for lookup in lookups:
        for typ, st in subtables(lookup, 7):
            if typ != 4 or getattr(st, "Format", 1) != 1:
                continue
            ligs = st.ligatures.get(names[0])
            if ligs is None:
                continue
            best = None
            for lig in ligs:
                comp = len(lig.Component) + 1
                if comp > 16 or comp > len(names) or (best and comp <= best[1]):
                    continue
                if lig.Component == names[1:comp]:
                    best = (gid(font, lig.LigGlyph), comp)
            if best:
                return best
    return (0, 0)


def ligature_lines(font, tag):
    lookups = ligature_lookups(font, tag)
    seqs = set()
    for lookup in lookups:
        for typ, st in subtables(lookup, 7):
            if typ != 4:
                continue
            for first, ligs in st.ligatures.items():
                for lig in ligs:
                    seqs.add(tuple(gid(font, n) for n in [first] + list(lig.Component)))
    out = []
    for seq in sorted(seqs):
        for run in (seq, seq[:-1] if len(seq) > 2 else None):
            if run is None:
                continue
            g, n = ligature_of(font, lookups, list(run))
            out.append("l %s %s = %d %d" % (tag, " ".join(str(x) for x in run), g, n))
    return out


# ---- colour bitmaps ----

def strike_lines(font):
    if "CBLC" not in font or "CBDT" not in font:
        return []
    cblc, cbdt = font["CBLC"], font["CBDT"]
    best = None
    for i, s in enumerate(cblc.strikes[:64]):
        if not s.indexSubTables:
            continue
        if best is None or s.bitmapSizeTable.ppemY > cblc.strikes[best].bitmapSizeTable.ppemY:
            best = i
    if best is None:
        return ["s 0"]
    out = ["s %d" % cblc.strikes[best].bitmapSizeTable.ppemY]
    data = cbdt.strikeData[best]
    order = font.getGlyphOrder()
    covered = set()
    for sub in cblc.strikes[best].indexSubTables:
        for g in range(sub.firstGlyphIndex, sub.lastGlyphIndex + 1):
            covered.add(g)
    for g in range(len(order)):
        name = order[g]
        if g not in covered or name not in data:
            out.append("b %d none" % g)
            continue
        img = data[name]
        m = img.metrics
        png = img.imageData
        out.append("b %d %d %d %d %d %d %08x" % (g, m.width, m.height, m.BearingX, m.BearingY, len(png),
                                               zlib.crc32(png) & 0xFFFFFFFF))
    return out


# ---- hb-shape ----

def hb_shape(path, lines):
    """hb-shape's glyphs of each line: a list of (glyph id, x advance) per line."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", encoding="utf-8", delete=False) as t:
        t.write("\n".join(lines) + "\n")
        name = t.name
    try:
        out = subprocess.run(["hb-shape", "--no-glyph-names", "--output-format=json", path, "--text-file=" + name],
                             check=True, capture_output=True, text=True).stdout.splitlines()
    finally:
        os.unlink(name)
    if len(out) != len(lines):
        raise SystemExit("hb-shape gave %d results for %d lines" % (len(out), len(lines)))
    return [[(g["g"], g["ax"]) for g in json.loads(line)] for line in out]


KERN_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:;-'\"()/"


def hb_kern_lines(font, path):
    """Kerning of character pairs as hb-shape positions them: the first glyph's advance minus its
    hmtx advance. Pairs that hb-shape turns into anything but their two cmap glyphs are left out."""
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    hmtx = font["hmtx"].metrics
    pairs = [(a, b) for a in KERN_CHARS for b in KERN_CHARS if ord(a) in cmap and ord(b) in cmap]
    shaped = hb_shape(path, [a + b for a, b in pairs])
    out = []
    for (a, b), glyphs in zip(pairs, shaped):
        ga, gb = gid(font, cmap[ord(a)]), gid(font, cmap[ord(b)])
        if len(glyphs) != 2 or glyphs[0][0] != ga or glyphs[1][0] != gb:
            continue
        out.append("h %x %x %d" % (ord(a), ord(b), glyphs[0][1] - hmtx[order[ga]][0]))
    return out


def hb_sequence_lines(font, path):
    """Emoji sequences (the ligatures of the font's ccmp feature whose every component is a
    character's glyph) and the one glyph hb-shape makes of each."""
    cmap = font.getBestCmap()
    first_cp = {}
    for cp, name in sorted(cmap.items()):
        first_cp.setdefault(name, cp)
    seqs = set()
    for lookup in ligature_lookups(font, "ccmp"):
        for typ, st in subtables(lookup, 7):
            if typ != 4:
                continue
            for first, ligs in st.ligatures.items():
                for lig in ligs:
                    names = [first] + list(lig.Component)
                    if all(n in first_cp for n in names):
                        seqs.add(tuple(first_cp[n] for n in names))
    seqs = sorted(seqs)
    shaped = hb_shape(path, ["".join(chr(c) for c in seq) for seq in seqs])
    out = []
    for seq, glyphs in zip(seqs, shaped):
        g = glyphs[0][0] if len(glyphs) == 1 else 0
        out.append("e %s = %d" % (" ".join("%x" % c for c in seq), g))
    return out


def generate(name, path, cstep, astep, ostep, kbudget):
    font = load(path)
    lines = ["# expected values from fontTools for %s; made by tools/font_oracle.py, do not edit" % path,
             "font %s" % path,
             "glyphs %d" % font["maxp"].numGlyphs,
             "upem %d" % font["head"].unitsPerEm]
    lines += cmap_lines(font, cstep)
    lines += metric_lines(font, astep)
    lines += kern_lines(font, kbudget)
    if name in ("dejavu_sans", "liberation_sans"):
        lines += ligature_lines(font, "liga")
        lines += hb_kern_lines(font, path)
    if name == "noto_color_emoji":
        lines += ligature_lines(font, "ccmp")
        lines += hb_sequence_lines(font, path)
    lines += strike_lines(font)
    lines += outline_lines(font, ostep)
    return "\n".join(lines) + "\n"


def main():
    check = "--check" in sys.argv[1:]
    bad = 0
    for name, path, cstep, astep, ostep, kbudget in FONTS:
        if not os.path.exists(path):
            print("skipped %s: %s is not installed" % (name, path))
            continue
        text = generate(name, path, cstep, astep, ostep, kbudget)
        out = os.path.join(OUT, name + ".txt")
        if check:
            with open(out) as f:
                if f.read() != text:
                    print("%s differs from what fontTools gives now" % out)
                    bad += 1
                else:
                    print("%s matches" % out)
        else:
            os.makedirs(OUT, exist_ok=True)
            with open(out, "w") as f:
                f.write(text)
            print("wrote %s (%d lines)" % (out, text.count("\n")))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
