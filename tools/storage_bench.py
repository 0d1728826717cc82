#!/usr/bin/env python3
"""The Web Storage and document.cookie figures of bench/dom/storage.html: the page served over
http on loopback (cookies and an origin's storage need a real http page), loaded by tamrel's batch
render and by Debian's headless Chromium (a reference program only: run, never read or linked),
N runs each, the medians side by side with their ratio.

Everything runs inside ../shared/tools/loopback-only (the script starts itself there).
  python3 tools/storage_bench.py [--n=N] [--tamrel=BIN]
"""
import http.server
import os
import re
import shutil
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dom_bench  # noqa: E402

ROOT = dom_bench.ROOT
FOLDER = os.path.join(ROOT, 'bench', 'dom')


LINE = re.compile(r'^([a-z0-9_]+) (-?[0-9.]+)$')


def lines_of(text, prefix=''):
    got = {}
    for raw in text.splitlines():
        s = raw.strip()
        if prefix:
            if not s.startswith(prefix):
                continue
            s = s[len(prefix):]
        m = LINE.match(s)
        if m:
            got[m.group(1)] = float(m.group(2))
        elif s.startswith('bad '):
            got.setdefault('_bad', []).append(s)
    return got


def run_tamrel(binary, url, tmp):
    out = subprocess.run([binary, url, '-', '1', os.path.join(tmp, 't.ppm')], capture_output=True, text=True,
                         timeout=600, env=dict(os.environ, HOME=tmp))
    return lines_of(out.stdout, 'LOG ')


def serve():
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **k):
            super().__init__(*a, directory=FOLDER, **k)

        def log_message(self, *a):
            pass
    srv = socketserver.TCPServer(('127.0.0.1', 0), Quiet)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    return srv, srv.server_address[1]


def run_chromium(url, tmp):
    out = subprocess.run(['chromium', '--headless', '--no-sandbox', '--disable-gpu', '--window-size=1280,800',
                          '--user-data-dir=' + os.path.join(tmp, 'profile'), '--enable-logging=stderr', '--v=0',
                          '--dump-dom', url], capture_output=True, text=True, timeout=600)
    got = {}
    for m in re.finditer(r'CONSOLE[^\]]*\] "([^"]*)"', out.stderr):
        got.update(lines_of(m.group(1)))
    return got


def main():
    n, binary = 5, os.path.join(ROOT, 'build', 'rel', 'tamrel')
    for a in sys.argv[1:]:
        if a.startswith('--n='):
            n = int(a[4:])
        elif a.startswith('--tamrel='):
            binary = os.path.abspath(a[9:])
        else:
            sys.exit(__doc__)
    if not os.environ.get('DOM_BENCH_INNEN'):
        lo = dom_bench.loopback_only()
        os.execve(lo, [lo, sys.executable, os.path.abspath(__file__), *sys.argv[1:]],
                  dict(os.environ, DOM_BENCH_INNEN='1'))
    srv, port = serve()
    url = f'http://127.0.0.1:{port}/storage.html'
    tmp = tempfile.mkdtemp(prefix='storage_bench.')
    peers = {'tamrel': lambda: run_tamrel(binary, url, tmp)}
    if shutil.which('chromium'):
        peers['chromium'] = lambda: run_chromium(url, tmp)
    runs = {p: [] for p in peers}
    for i in range(n):
        for p, fn in peers.items():
            runs[p].append(fn())
        print(f'run {i + 1} of {n} done', file=sys.stderr)
    cases = []
    for p in peers:
        for g in runs[p]:
            cases += [c for c in g if c not in cases and c != '_bad']
    print(f'Storage and cookie figures, ms, median of {n} runs')
    print(f'{"case":<28}{"tamrel":>9}{"chromium":>10}{"t/chromium":>12}')
    for c in cases:
        v = {p: statistics.median([g[c] for g in runs[p] if c in g]) if any(c in g for g in runs[p]) else None
             for p in peers}
        t, ch = v.get('tamrel'), v.get('chromium')
        r = '-' if t is None or not ch else f'{t / ch:.2f}'
        print(f'{c:<28}{"-" if t is None else f"{t:.1f}":>9}{"-" if ch is None else f"{ch:.1f}":>10}{r:>12}')
    for p in peers:
        wrong = [b for g in runs[p] for b in g.get('_bad', [])]
        if wrong:
            print(f'wrong results ({p}): ' + ' '.join(sorted(set(wrong))))
    srv.shutdown()
    shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    main()
