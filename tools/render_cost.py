#!/usr/bin/env python3
"""The fixed cost of a batch render: CPU time (user + system; median and least) and page faults of whole
`tamrel PAGE - 1 OUT` runs with PPM and PNG output, medians of N runs, beside headless Chromium
taking a screenshot of the same page (a reference only: it is run, never read or linked).

  python3 tools/render_cost.py [--n=N] [--bin=PATH]... [--no-chromium] [PAGE...]

Every --bin is measured in the same run (an older build beside a newer one); the default binary
is build/rel/tamrel and the default page a blank document. Runs are started with posix_spawn, so
the counts hold the child's own faults only. Chromium runs inside ../shared/tools/loopback-only
when that exists."""
import os
import statistics
import sys
import tempfile


def run(cmd):
    fd = os.open(os.devnull, os.O_WRONLY)
    try:
        pid = os.posix_spawnp(cmd[0], cmd, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, fd, 1), (os.POSIX_SPAWN_DUP2, fd, 2)])
    finally:
        os.close(fd)
    _, _, ru = os.wait4(pid, 0)
    return ru.ru_utime + ru.ru_stime, ru.ru_minflt + ru.ru_majflt


def medians(cmd, n):
    rows = [run(cmd) for _ in range(n)]
    return statistics.median(r[0] for r in rows), min(r[0] for r in rows), statistics.median(r[1] for r in rows)


def main():
    n = 15
    bins, pages = [], []
    peer = True
    for a in sys.argv[1:]:
        if a == "--no-chromium":
            peer = False
        elif a.startswith("--n="):
            n = int(a[4:])
        elif a.startswith("--bin="):
            bins.append(a[6:])
        else:
            pages.append(a)
    bins = bins or ["build/rel/tamrel"]
    tmp = tempfile.mkdtemp()
    if not pages:
        blank = os.path.join(tmp, "blank.html")
        with open(blank, "w") as f:
            f.write("<!DOCTYPE html><title>blank</title>\n")
        pages = [blank]
    lo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "tools", "loopback-only")
    chromium = None
    for c in ("/usr/bin/chromium", "/usr/bin/chromium-browser"):
        if os.path.exists(c):
            chromium = c
    for page in pages:
        print(f"{page} (median of {n} runs, 1280x800)")
        for b in bins:
            for ext in ("ppm", "png"):
                cpu, least, faults = medians([b, page, "-", "1", os.path.join(tmp, "out." + ext)], n)
                print(f"  {b:32} {ext}: cpu {cpu * 1000:7.1f} ms (least {least * 1000:5.1f}), {faults:6.0f} page faults")
        if chromium and peer:
            # A headless run now and then never ends: each is given a minute.
            cmd = ["timeout", "60", chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                   "--window-size=1280,800", "--user-data-dir=" + os.path.join(tmp, "profile"),
                   "--screenshot=" + os.path.join(tmp, "c.png"), "file://" + os.path.abspath(page)]
            if os.path.exists(lo):
                cmd = [os.path.abspath(lo)] + cmd
            cpu, least, faults = medians(cmd, max(3, n // 3))
            print(f"  {'chromium --headless --screenshot':32} png: cpu {cpu * 1000:7.1f} ms (least {least * 1000:5.1f}), "
                  f"{faults:6.0f} page faults"
                  " (cold start, all processes)")


if __name__ == "__main__":
    main()
