#!/usr/bin/env python3
"""Border boxes of every element of a page as Debian's headless Chromium lays it out, for
comparing tamrel's layout with a reference browser. Chromium is only run, never read or linked.

  chromium_geometry.py [--width=800] [--height=600] [--ahem=PATH] [--jobs=4] [--write|--check] PAGE...

Prints one JSON object per page on standard output: {"page": path, "boxes": [[tag, id, x, y, w, h],
...]} with the elements in document order (the html element first) and page coordinates in CSS
pixels. A PAGE that is a directory stands for the .html files in it. --write stores each page's
object beside it as PAGE.chromium.json (the reference of tests/layout/page_geometry_test);
--check measures again and fails when the stored reference differs by more than 1/1024 px
anywhere, or in its elements. The page is copied next to itself with the Ahem font added through @font-face under the
family "ahem" and a script that writes the rectangles into the document, which Chromium then
dumps; the copy is removed afterwards.
"""
import html
import json
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from chromium_run import chromium, run_copy

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_AHEM = ROOT / "tests/data/fonts/ahem/ahem.ttf"
MARK = "__tamrel_geometry__"
# Below this the stored and the measured numbers count as the same: float noise, far under the
# 1/64 px the layout comparison allows.
NOISE = 1.0 / 1024
# A headless run that dies or gives nothing is tried again this many times in all.
TRIES = 3

SCRIPT = """
<script data-tamrel-geometry>
function tamrelGeometry() {
  var out = [];
  var all = document.getElementsByTagName('*');
  for (var i = 0; i < all.length; i++) {
    var e = all[i];
    if (e.id === '%(mark)s' || e.hasAttribute('data-tamrel-geometry')) continue;
    var r = e.getBoundingClientRect();
    out.push([e.localName, e.id || '', r.left + window.scrollX, r.top + window.scrollY, r.width, r.height]);
  }
  var pre = document.createElement('pre');
  pre.id = '%(mark)s';
  pre.textContent = JSON.stringify({viewport: [window.innerWidth, window.innerHeight], boxes: out});
  document.documentElement.appendChild(pre);
}
// Measure once the page has loaded and the Ahem face is in: layout with a fallback face first
// would give other text sizes.
window.addEventListener('load', function () {
  document.fonts.load('16px ahem').then(function () { return document.fonts.ready; })
    .then(tamrelGeometry, tamrelGeometry);
});
</script>
"""


# Headless Chromium takes part of the window's height for a browser frame it does not show, so the
# window is made larger by what the first measured viewport lacked.
frame = [0, 0]


def measure(page, width, height, ahem, browser):
    # The script goes last so that it sees the whole document after layout.
    r = run_copy(browser, page, ahem, (width + frame[0], height + frame[1]), ["--dump-dom"], ".geometry-",
                 mark=" data-tamrel-geometry", tail=SCRIPT % {"mark": MARK})
    m = re.search(r'<pre id="%s">(.*?)</pre>' % MARK, r.stdout, re.S)
    if not m:
        raise RuntimeError("no geometry from chromium for %s: %s" % (page, r.stderr[-500:]))
    got = json.loads(html.unescape(m.group(1)))
    vw, vh = got["viewport"]
    if (vw, vh) != (width, height):
        raise ViewportError(width - vw, height - vh)
    return {"page": str(page), "boxes": got["boxes"]}


class ViewportError(Exception):
    def __init__(self, dw, dh):
        super().__init__("viewport off by %d x %d px" % (dw, dh))
        self.dw, self.dh = dw, dh


def measure_retrying(page, width, height, ahem, browser):
    for attempt in range(TRIES):
        try:
            return measure(page, width, height, ahem, browser)
        except ViewportError as e:
            if attempt + 1 == TRIES:
                raise
            frame[0], frame[1] = frame[0] + e.dw, frame[1] + e.dh
        except (RuntimeError, subprocess.TimeoutExpired):
            if attempt + 1 == TRIES:
                raise
    return None


def reference_path(page):
    return Path(str(page)[: -len(".html")] + ".chromium.json")


def differences(page, stored, measured):
    """What differs between the stored and the measured boxes of a page, as lines of text."""
    out = []
    a, b = stored.get("boxes", []), measured["boxes"]
    if len(a) != len(b):
        out.append("%s: %d elements stored, %d measured" % (page, len(a), len(b)))
    for k, (s, m) in enumerate(zip(a, b)):
        if s[:2] != m[:2]:
            out.append("%s element %d: stored %s#%s, measured %s#%s" % (page, k, s[0], s[1], m[0], m[1]))
            continue
        for field, x, y in zip("xywh", s[2:], m[2:]):
            if abs(x - y) > NOISE:
                out.append("%s %s %s: stored %r, measured %r" % (page, s[1] or s[0], field, x, y))
    return out


def main(argv):
    width, height, ahem, jobs, mode, pages = 800, 600, DEFAULT_AHEM, 4, "print", []
    for a in argv:
        if a.startswith("--width="):
            width = int(a[8:])
        elif a.startswith("--height="):
            height = int(a[9:])
        elif a.startswith("--ahem="):
            ahem = Path(a[7:])
        elif a.startswith("--jobs="):
            jobs = max(1, int(a[7:]))
        elif a in ("--write", "--check"):
            mode = a[2:]
        elif Path(a).is_dir():
            pages += sorted(str(p) for p in Path(a).glob("*.html") if not p.name.startswith("."))
        else:
            pages.append(a)
    browser = chromium()
    if browser is None:
        print("chromium_geometry: no chromium on this machine", file=sys.stderr)
        return 2
    if not pages:
        return 0
    # The first page alone finds the frame's size; the rest then run side by side.
    results = [measure_retrying(pages[0], width, height, ahem, browser)]
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        results += pool.map(lambda p: measure_retrying(p, width, height, ahem, browser), pages[1:])
    failed = []
    for page, got in zip(pages, results):
        if mode == "print":
            print(json.dumps(got))
            continue
        got["page"] = Path(page).name
        ref = reference_path(page)
        if mode == "write":
            ref.write_text(json.dumps(got) + "\n", encoding="utf-8")
            continue
        try:
            stored = json.loads(ref.read_text(encoding="utf-8"))
        except (OSError, ValueError) as e:
            failed.append("%s: no readable reference (%s)" % (page, e))
            continue
        failed += differences(page, stored, got)
    if mode == "check":
        for line in failed:
            print(line)
        print("%d pages, %d differences from the stored references" % (len(pages), len(failed)))
        return 1 if failed else 0
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
