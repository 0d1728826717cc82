#!/usr/bin/env python3
"""Reads an xwd screenshot (24/32-bit TrueColor).

  xwd_tool.py hash FILE [X Y W H]   hash of the pixels (of the region when given)
  xwd_tool.py png FILE OUT.png      writes it as PNG
  xwd_tool.py size FILE             "W H"
  xwd_tool.py ink FILE X Y W H      share of non-white pixels in the region, in thousandths
  xwd_tool.py count FILE RRGGBB X Y W H   pixels of exactly that colour in the region
"""
import hashlib
import struct
import sys
import zlib


def read(path, y0=0, y1=None):
    data = open(path, 'rb').read()
    f = struct.unpack('>25I', data[:100])
    header, width, height, order, bpp, bpl, ncolors = f[0], f[4], f[5], f[7], f[11], f[12], f[19]
    if bpp not in (24, 32):
        raise SystemExit(f'{path}: {bpp} bits per pixel not handled')
    off = header + ncolors * 12
    rows = [b''] * height
    step = bpp // 8
    for y in range(y0, height if y1 is None else min(y1, height)):
        row = data[off + y * bpl: off + y * bpl + width * step]
        out = bytearray(width * 3)
        for x in range(width):
            p = row[x * step: x * step + step]
            if order == 0:  # LSBFirst: B G R (X)
                out[x * 3:x * 3 + 3] = bytes((p[2], p[1], p[0]))
            else:
                out[x * 3:x * 3 + 3] = bytes(p[-3:])
        rows[y] = bytes(out)
    return width, height, rows


def region(rows, x, y, w, h):
    return [r[x * 3:(x + w) * 3] for r in rows[y:y + h]]


def png(path, width, height, rows):
    raw = b''.join(b'\0' + r for r in rows)

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xFFFFFFFF)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b''))


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == 'hash' and len(sys.argv) == 3:  # the raw pixel bytes: no conversion needed
        data = open(path, 'rb').read()
        f = struct.unpack('>25I', data[:100])
        print(hashlib.md5(data[f[0] + f[19] * 12:]).hexdigest())
        return
    if cmd == 'ink':
        x, y, rw, rh = map(int, sys.argv[3:7])
        w, h, rows = read(path, y, y + rh)
        rows = region(rows, x, y, rw, rh)
        total = sum(len(r) // 3 for r in rows) or 1
        ink = sum(1 for r in rows for i in range(0, len(r), 3) if r[i:i + 3] != b'\xff\xff\xff')
        print(ink * 1000 // total)
        return
    if cmd == 'count':
        want = bytes.fromhex(sys.argv[3])
        x, y, rw, rh = map(int, sys.argv[4:8])
        w, h, rows = read(path, y, y + rh)
        rows = region(rows, x, y, rw, rh)
        print(sum(1 for r in rows for i in range(0, len(r), 3) if r[i:i + 3] == want))
        return
    if cmd == 'mean':  # the mean brightness (0 to 255) of a region
        x, y, rw, rh = map(int, sys.argv[3:7])
        w, h, rows = read(path, y, y + rh)
        rows = region(rows, x, y, rw, rh)
        n = sum(len(r) for r in rows) or 1
        print(sum(sum(r) for r in rows) // n)
        return
    if cmd == 'size':
        data = open(path, 'rb').read(100)
        f = struct.unpack('>25I', data[:100])
        print(f[4], f[5])
        return
    w, h, rows = read(path)
    if cmd == 'size':
        print(w, h)
    elif cmd == 'png':
        png(sys.argv[3], w, h, rows)
    elif cmd == 'hash':
        if len(sys.argv) > 3:
            rows = region(rows, *map(int, sys.argv[3:7]))
        print(hashlib.md5(b''.join(rows)).hexdigest())
    elif cmd == 'ink':
        rows = region(rows, *map(int, sys.argv[3:7]))
        total = sum(len(r) // 3 for r in rows) or 1
        ink = sum(1 for r in rows for i in range(0, len(r), 3) if r[i:i + 3] != b'\xff\xff\xff')
        print(ink * 1000 // total)


main()
