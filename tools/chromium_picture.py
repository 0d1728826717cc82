#!/usr/bin/env python3
"""A page as tamrel paints it beside Debian's headless Chromium's screenshot of it, for people to
look at. Chromium is only run, never read or linked.

  chromium_picture.py [--size=800x600] [--out=DIR] [--runner=PATH] [--allowances=FILE]
                      [--write-allowances=FILE] PAGE.html...

Both render at the same size with the same fonts: tamrel through the reftest runner's picture
mode (the page driver with Ahem added under the family "ahem"), Chromium with Ahem added through
@font-face under the same family and its default faces otherwise (DejaVu on Debian, tamrel's
primary face). For each page DIR gets NAME.tamrel.png, NAME.chromium.png and NAME.diff.png (the
differing pixels in red over a faded copy of tamrel's picture); one line per page gives the
count of differing pixels. With --allowances (lines "PAGE  N"; pages not listed allow 0) the
exit status is 1 when a page differs in more pixels than allowed; --write-allowances writes the
current counts with a margin.
"""
import os
import struct
import subprocess
import sys
import zlib
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from chromium_run import chromium, run_copy

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_RUNNER = ROOT / "build/rel/tests/reftest/reftest_runner"
AHEM = ROOT / "tests/data/csswg/fonts/ahem/ahem.ttf"


# ---- Images as (width, height, bytearray of RGB)

def read_ppm(path):
    data = Path(path).read_bytes()
    parts = []
    i = 0
    while len(parts) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            i = data.index(b"\n", i)
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        parts.append(data[i:j])
        i = j
    if parts[0] != b"P6" or parts[3] != b"255":
        raise ValueError("%s: not an 8-bit binary PPM" % path)
    w, h = int(parts[1]), int(parts[2])
    return w, h, bytearray(data[i + 1:i + 1 + w * h * 3])


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """8-bit RGB or RGBA, not interlaced: what Chromium writes. Alpha is composited over white."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG" % path)
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError("%s: unsupported PNG form" % path)
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * bpp
    out = bytearray(w * h * 3)
    prev = bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if f == 1:
            for x in range(bpp, stride):
                line[x] = (line[x] + line[x - bpp]) & 255
        elif f == 2:
            for x in range(stride):
                line[x] = (line[x] + prev[x]) & 255
        elif f == 3:
            for x in range(stride):
                left = line[x - bpp] if x >= bpp else 0
                line[x] = (line[x] + ((left + prev[x]) >> 1)) & 255
        elif f == 4:
            for x in range(stride):
                left = line[x - bpp] if x >= bpp else 0
                up_left = prev[x - bpp] if x >= bpp else 0
                line[x] = (line[x] + paeth(left, prev[x], up_left)) & 255
        if bpp == 3:
            out[y * w * 3:(y + 1) * w * 3] = line
        else:
            for x in range(w):
                r, g, b, a = line[x * 4:x * 4 + 4]
                o = (y * w + x) * 3
                out[o] = (r * a + 255 * (255 - a) + 127) // 255
                out[o + 1] = (g * a + 255 * (255 - a) + 127) // 255
                out[o + 2] = (b * a + 255 * (255 - a) + 127) // 255
        prev = line
    return w, h, out


def write_png(path, w, h, rgb):
    rows = b"".join(b"\x00" + bytes(rgb[y * w * 3:(y + 1) * w * 3]) for y in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


# ---- Rendering

def tamrel_picture(runner, page, w, h, out_ppm):
    r = subprocess.run([str(runner), "--root=" + str(ROOT / "tests/data/csswg"), "--picture=" + str(out_ppm),
                        "--size=%dx%d" % (w, h), str(page)], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise RuntimeError("tamrel could not render %s: %s" % (page, r.stderr.strip()))
    return read_ppm(out_ppm)


def chromium_picture(browser, page, w, h, out_png):
    r = run_copy(browser, page, AHEM, (w, h), ["--force-device-scale-factor=1", "--screenshot=" + str(out_png)],
                 ".picture-", mark=" data-tamrel-picture")
    if not Path(out_png).exists():
        raise RuntimeError("no screenshot from chromium for %s: %s" % (page, r.stderr[-500:]))
    return read_png(out_png)


FADE = bytes(191 + v // 4 for v in range(256))  # the common pixels, faded


def differ(a, b, w, h):
    """Count of pixels whose colour differs, and the difference image."""
    def rows(img):
        iw, ih, px = img
        blank = b"\xff\xff\xff" * w
        for y in range(h):
            if y >= ih:
                yield blank
                continue
            r = bytes(px[y * iw * 3:(y * iw + min(w, iw)) * 3])
            yield r + blank[len(r):]
    diff = bytearray()
    n = 0
    for ra, rb in zip(rows(a), rows(b)):
        row = bytearray(ra.translate(FADE))
        if ra != rb:
            for x in range(w):
                if ra[x * 3:x * 3 + 3] != rb[x * 3:x * 3 + 3]:
                    n += 1
                    row[x * 3:x * 3 + 3] = b"\xff\x00\x00"
        diff += row
    return n, diff


def read_allowances(path):
    out = {}
    for line in Path(path).read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        page, n = line.rsplit(None, 1)
        out[page.strip()] = int(n)
    return out


def main(argv):
    w, h = 800, 600
    out = ROOT / "build/pictures"
    runner, allow_file, write_file, pages = DEFAULT_RUNNER, None, None, []
    for a in argv:
        if a.startswith("--size="):
            w, h = (int(v) for v in a[7:].split("x"))
        elif a.startswith("--out="):
            out = Path(a[6:])
        elif a.startswith("--runner="):
            runner = Path(a[9:])
        elif a.startswith("--allowances="):
            allow_file = a[13:]
        elif a.startswith("--write-allowances="):
            write_file = a[19:]
        else:
            pages.append(a)
    browser = chromium()
    if browser is None:
        print("chromium_picture: no chromium on this machine", file=sys.stderr)
        return 2
    if not Path(runner).exists():
        print("chromium_picture: no runner at %s (build the reftest_runner target)" % runner, file=sys.stderr)
        return 2
    out.mkdir(parents=True, exist_ok=True)
    allow = read_allowances(allow_file) if allow_file else {}

    def one(page):
        name = Path(page).stem
        t = tamrel_picture(runner, page, w, h, out / (name + ".tamrel.ppm"))
        c = chromium_picture(browser, page, w, h, out / (name + ".chromium.png"))
        n, diff = differ(t, c, w, h)
        write_png(out / (name + ".tamrel.png"), t[0], t[1], t[2])
        write_png(out / (name + ".diff.png"), w, h, diff)
        os.unlink(out / (name + ".tamrel.ppm"))
        return page, n

    with ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        results = list(pool.map(one, pages))
    bad = 0
    for page, n in results:
        key = os.path.relpath(Path(page).resolve(), ROOT)
        a = allow.get(key, 0)
        over = allow_file is not None and n > a
        bad += over
        print("%s: %d pixels differ%s%s" % (key, n, " (allowance %d)" % a if allow_file else "",
                                            "  OVER" if over else ""))
    if write_file:
        with open(write_file, "w") as f:
            f.write("# Pixels in which tamrel's picture of a page may differ from headless Chromium's at 800x600\n"
                    "# (tools/chromium_picture.py): the count when written plus a margin of 5% and 100 pixels for\n"
                    "# Chromium's own changes between versions. Regenerate with --write-allowances=FILE.\n")
            for page, n in results:
                f.write("%s  %d\n" % (os.path.relpath(Path(page).resolve(), ROOT), n + n // 20 + 100))
    print("pictures in %s; %d of %d pages within their allowance" % (out, len(results) - bad, len(results)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
