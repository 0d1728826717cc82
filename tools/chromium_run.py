"""Runs Debian's headless Chromium on a copy of a page with the Ahem font added under the family
"ahem" (a reference only: Chromium is run, never read or linked). Shared by chromium_geometry.py
and chromium_picture.py."""
import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path


def isolated(cmd):
    """cmd run inside ../shared/tools/loopback-only unless this process already sees no network
    but loopback, so that Chromium never reaches another address or the machine's name servers."""
    import socket
    if all(name == "lo" for _, name in socket.if_nameindex()):
        return cmd
    here = Path(__file__).resolve().parent.parent
    for lo in (here.parent / "shared/tools/loopback-only", Path("/work/shared/tools/loopback-only")):
        if os.access(lo, os.X_OK):
            return [str(lo)] + cmd
    raise RuntimeError("no loopback-only wrapper: Chromium is not run with a network")


def chromium():
    """The Chromium program on PATH, or None."""
    for name in ("chromium", "chromium-browser"):
        p = shutil.which(name)
        if p:
            return p
    return None


def run_copy(browser, page, ahem, window, args, prefix, mark="", tail=""):
    """Runs Chromium on a copy of page (beside it, so relative addresses resolve) with Ahem's
    @font-face first in the head and `tail` appended; window is (width, height) and args the
    further switches. Answers the finished process."""
    text = Path(page).read_text(encoding="utf-8", errors="replace")
    face = ('<style%s>@font-face { font-family: "ahem"; src: url("%s"); }</style>'
            % (mark, Path(ahem).resolve().as_uri()))
    # The font goes first so that it is known before any rule uses it.
    m = re.search(r"<head[^>]*>", text, re.I)
    text = (text[:m.end()] + face + text[m.end():] if m else face + text) + tail
    fd, copy = tempfile.mkstemp(suffix=".html", prefix=prefix, dir=Path(page).resolve().parent)
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
        with tempfile.TemporaryDirectory() as profile:
            cmd = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--no-first-run", "--disable-quic", "--user-data-dir=" + profile,
                   "--allow-file-access-from-files", "--window-size=%d,%d" % window,
                   "--virtual-time-budget=5000"] + args + [Path(copy).as_uri()]
            return subprocess.run(isolated(cmd), capture_output=True, text=True, timeout=120)
    finally:
        os.unlink(copy)
