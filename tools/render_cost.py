#!/usr/bin/env python3
"""The fixed cost of a batch render: CPU time (user + system; median and least) and page faults of whole
`tamrel PAGE - 1 OUT` runs with PPM and PNG output, medians of N runs, beside headless Chromium
taking a screenshot of the same page (a reference only: it is run, never read or linked).

  python3 tools/render_cost.py [--n=N] [--bin=PATH]... [--no-chromium] [--warm] [PAGE...]

--warm also times a warm Chromium: one headless process kept running and driven over its DevTools
pipe, each run a navigation to the page, its load event and a PNG screenshot of the 1280x800 view
(the first run untimed), beside the wall time of whole tamrel runs with PNG output; the ratios are
tamrel's median wall time over Chromium's, and tamrel's median CPU time with PNG output over the
mean CPU time of all Chromium's processes per run. The script then runs itself inside the loopback-only namespace.

Every --bin is measured in the same run (an older build beside a newer one); the default binary
is build/rel/tamrel and the default page a blank document. Runs are started with posix_spawn, so
the counts hold the child's own faults only. Chromium runs inside ../shared/tools/loopback-only
when that exists."""
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time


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


def wall(cmd, n):
    """Median wall seconds of n whole runs of cmd."""
    rows = []
    for _ in range(n):
        t = time.perf_counter()
        run(cmd)
        rows.append(time.perf_counter() - t)
    return statistics.median(rows)


class WarmChromium:
    """One headless Chromium driven over --remote-debugging-pipe (fd 3 in, fd 4 out, messages
    ended by a NUL byte)."""

    def __init__(self, chromium, profile):
        to_c_r, self.to_c = os.pipe()
        self.from_c, from_c_w = os.pipe()
        # The child's fds 3 and 4 are set by a shim, since pass_fds keeps the numbers it is given.
        shim = "import os,sys; os.dup2(int(sys.argv[1]),3); os.dup2(int(sys.argv[2]),4); os.execv(sys.argv[3], sys.argv[3:])"
        cmd = [sys.executable, "-c", shim, str(to_c_r), str(from_c_w), chromium, "--headless", "--no-sandbox",
               "--disable-gpu", "--hide-scrollbars", "--remote-debugging-pipe", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--window-size=1280,800", "--user-data-dir=" + profile, "about:blank"]
        self.proc = subprocess.Popen(cmd, pass_fds=(to_c_r, from_c_w), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(to_c_r)
        os.close(from_c_w)
        self.next_id, self.pending, self.events = 1, b"", []
        self.session = None
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})["sessionId"]
        self.call("Page.enable")
        self.call("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 800, "deviceScaleFactor": 1,
                                                          "mobile": False})

    def read_message(self):
        while b"\0" not in self.pending:
            chunk = os.read(self.from_c, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed its pipe")
            self.pending += chunk
        msg, self.pending = self.pending.split(b"\0", 1)
        return json.loads(msg)

    def send(self, method, params=None):
        m = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session:
            m["sessionId"] = self.session
        self.next_id += 1
        os.write(self.to_c, json.dumps(m).encode() + b"\0")
        return m["id"]

    def call(self, method, params=None):
        want = self.send(method, params)
        while True:
            m = self.read_message()
            if m.get("id") == want:
                if "error" in m:
                    raise RuntimeError(f"{method}: {m['error']}")
                return m.get("result", {})
            self.events.append(m)

    def shot(self, url):
        """Navigates to url, waits for its load event and takes a PNG screenshot."""
        self.events = []
        self.call("Page.navigate", {"url": url})
        while not any(e.get("method") == "Page.loadEventFired" for e in self.events):
            self.events.append(self.read_message())
        return self.call("Page.captureScreenshot", {"format": "png"})["data"]

    def close(self):
        os.close(self.to_c)
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.from_c)


def tree_cpu(root):
    """CPU seconds (user + system) of process root and every live process below it, read from
    /proc in clock ticks."""
    parent, ticks = {}, {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parent[int(d)] = int(fields[1])
        ticks[int(d)] = int(fields[11]) + int(fields[12])
    total = 0
    for pid, t in ticks.items():
        p = pid
        while p in parent and p != root and p > 1:
            p = parent[p]
        if p == root:
            total += t
    return total / os.sysconf("SC_CLK_TCK")


def warm_chromium(chromium, tmp, pages, n):
    """Per page, the median wall seconds of navigate, load and screenshot in one running
    Chromium, and the mean CPU seconds of its processes per such run (ticks are coarse, so the
    CPU is taken over all n runs)."""
    c = WarmChromium(chromium, os.path.join(tmp, "warm-profile"))
    out = {}
    try:
        for page in pages:
            url = "file://" + os.path.abspath(page)
            c.shot(url)
            rows, cpu = [], 0.0
            for _ in range(n):
                c.shot("about:blank")
                t, u = time.perf_counter(), tree_cpu(c.proc.pid)
                c.shot(url)
                rows.append(time.perf_counter() - t)
                cpu += tree_cpu(c.proc.pid) - u
            out[page] = (statistics.median(rows), cpu / n)
    finally:
        c.close()
    return out


def only_loopback():
    return all(name == "lo" for _, name in socket.if_nameindex())


def main():
    n = 15
    bins, pages = [], []
    peer = True
    warm = False
    for a in sys.argv[1:]:
        if a == "--no-chromium":
            peer = False
        elif a == "--warm":
            warm = True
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
    if warm and chromium and not only_loopback():
        if not os.path.exists(lo):
            sys.exit("render_cost.py: no loopback-only wrapper, Chromium is not run with a network")
        os.execv(os.path.abspath(lo), [os.path.abspath(lo), sys.executable, os.path.abspath(__file__)] + sys.argv[1:])
    warm_times = warm_chromium(chromium, tmp, pages, n) if warm and chromium else {}
    for page in pages:
        print(f"{page} (median of {n} runs, 1280x800)")
        for b in bins:
            for ext in ("ppm", "png"):
                cpu, least, faults = medians([b, page, "-", "1", os.path.join(tmp, "out." + ext)], n)
                print(f"  {b:32} {ext}: cpu {cpu * 1000:7.1f} ms (least {least * 1000:5.1f}), {faults:6.0f} page faults")
            if page in warm_times:
                t = wall([b, page, "-", "1", os.path.join(tmp, "out.png")], n)
                c, cc = warm_times[page]
                print(f"  {b:32} png: wall {t * 1000:7.1f} ms, {t / c:.2f} of warm chromium's {c * 1000:.1f} ms"
                      f" (navigate, load, screenshot); cpu {cpu / cc if cc > 0 else 0:.2f} of its {cc * 1000:.1f} ms")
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
