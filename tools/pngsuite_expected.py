#!/usr/bin/env python3
"""Writes tests/data/pngsuite/expected.txt from the suite's JSON pixel dumps.

Usage: pngsuite_expected.py JSON_DIR OUT
One line per file: its name, the number of RGBA bytes and the CRC-32 of the 8-bit RGBA (16-bit
samples scaled to the nearest 8-bit level, as W3C PNG's sample depth rescaling (§13.12)
advises), or "refused" for the corrupt x* files that have no dump.
"""
import json, os, sys, zlib

json_dir, out_path = sys.argv[1], sys.argv[2]
png_dir = os.path.dirname(out_path)
lines = []
for name in sorted(os.listdir(png_dir)):
    if not name.endswith(".png"):
        continue
    base = name[:-4]
    path = os.path.join(json_dir, base + ".json")
    if not os.path.exists(path):
        lines.append(f"{base} refused")
        continue
    vals = json.load(open(path))
    if max(vals) > 255:
        vals = [(v * 255 + 32767) // 65535 for v in vals]
    data = bytes(vals)
    lines.append(f"{base} {len(data)} {zlib.crc32(data):08x}")
open(out_path, "w").write("\n".join(lines) + "\n")
print(len(lines), "files")
