#!/usr/bin/env python3
"""Border boxes of every element of a page as Debian's headless Chromium lays it out, for
comparing tamrel's layout with a reference browser. Chromium is only run, never read or linked.

  chromium_geometry.py [--width=800] [--height=600] [--ahem=PATH] PAGE.html...

Prints one JSON object per page on standard output: {"page": path, "boxes": [[tag, id, x, y, w, h],
...]} with the elements in document order (the html element first) and page coordinates in CSS
pixels. The page is copied next to itself with the Ahem font added through @font-face under the
family "ahem" and a script that writes the rectangles into the document, which Chromium then
dumps; the copy is removed afterwards.
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_AHEM = ROOT / "tests/data/fonts/ahem/ahem.ttf"
MARK = "__tamrel_geometry__"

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
  pre.textContent = JSON.stringify(out);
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


def chromium():
    for name in ("chromium", "chromium-browser"):
        p = shutil.which(name)
        if p:
            return p
    return None


def measure(page, width, height, ahem, browser):
    text = Path(page).read_text(encoding="utf-8", errors="replace")
    face = ('<style data-tamrel-geometry>@font-face { font-family: "ahem"; src: url("%s"); }</style>'
            % Path(ahem).resolve().as_uri())
    # The font goes first so that it is known before any rule uses it; the script goes last so
    # that it sees the whole document after layout.
    m = re.search(r"<head[^>]*>", text, re.I)
    if m:
        text = text[: m.end()] + face + text[m.end():]
    else:
        text = face + text
    text = text + SCRIPT % {"mark": MARK}
    folder = Path(page).resolve().parent
    fd, copy = tempfile.mkstemp(suffix=".html", prefix=".geometry-", dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
        with tempfile.TemporaryDirectory() as profile:
            cmd = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--no-first-run", "--disable-quic", "--user-data-dir=" + profile,
                   "--allow-file-access-from-files", "--window-size=%d,%d" % (width, height),
                   "--virtual-time-budget=5000", "--dump-dom", Path(copy).as_uri()]
            r = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
    finally:
        os.unlink(copy)
    m = re.search(r'<pre id="%s">(.*?)</pre>' % MARK, r.stdout, re.S)
    if not m:
        raise RuntimeError("no geometry from chromium for %s: %s" % (page, r.stderr[-500:]))
    boxes = json.loads(html.unescape(m.group(1)))
    return {"page": str(page), "boxes": boxes}


def main(argv):
    width, height, ahem, pages = 800, 600, DEFAULT_AHEM, []
    for a in argv:
        if a.startswith("--width="):
            width = int(a[8:])
        elif a.startswith("--height="):
            height = int(a[9:])
        elif a.startswith("--ahem="):
            ahem = Path(a[7:])
        else:
            pages.append(a)
    browser = chromium()
    if browser is None:
        print("chromium_geometry: no chromium on this machine", file=sys.stderr)
        return 2
    for p in pages:
        print(json.dumps(measure(p, width, height, ahem, browser)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
