#!/usr/bin/env python3
"""The fetch figures of bench/fetch: one page (bench/fetch/fetch.html, each case printing one line
"name ms" from performance.now()) served with the answers it fetches by the fetch tests' loopback
server (tests/bindings/net/fetch_server.py), run in tamrel's batch render and in Debian's
headless Chromium (a reference program only: run, never read or linked), N runs each, the
medians side by side with their ratio. Chromium dumps the page at its load event, so its copy of
the page is asked with ?hold=4, whose late picture keeps the load back until the cases are done.

Everything runs inside ../shared/tools/loopback-only (the script starts itself there).
  python3 tools/fetch_bench.py [--n=N] [--tamrel=BIN]
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVER = os.path.join(ROOT, 'tests', 'bindings', 'net', 'fetch_server.py')
STATIC = os.path.join(ROOT, 'bench', 'fetch')
LIMIT = 1.5  # a case holds when tamrel takes at most this many times Chromium's time
LINE = re.compile(r'^([a-z_0-9]+) (-?[0-9.]+)$')


def loopback_only():
    for p in (os.path.join(ROOT, '..', 'shared', 'tools', 'loopback-only'), '/work/shared/tools/loopback-only'):
        if os.access(p, os.X_OK):
            return os.path.abspath(p)
    sys.exit('fetch_bench: no loopback-only tool')


def lines_of(text):
    got = {}
    for s in text:
        m = LINE.match(s.strip())
        if m:
            got[m.group(1)] = float(m.group(2))
        elif s.startswith('bad '):
            got.setdefault('_bad', []).append(s)
    return got


def run_tamrel(binary, url, tmp):
    out = subprocess.run([binary, url, '-', '1', os.path.join(tmp, 't.ppm')], capture_output=True, text=True,
                         timeout=600, env=dict(os.environ, HOME=tmp))
    return lines_of([l[4:] for l in out.stdout.splitlines() if l.startswith('LOG ')])


def run_chromium(url, tmp):
    out = subprocess.run(['chromium', '--headless', '--no-sandbox', '--disable-gpu', '--user-data-dir=' +
                          os.path.join(tmp, 'profile'), '--enable-logging=stderr', '--v=0', '--dump-dom', url + '?hold=4'],
                         capture_output=True, text=True, timeout=600)
    return lines_of(re.findall(r'CONSOLE[^\]]*\] "([^"]*)"', out.stderr))


def main():
    n, binary = 5, os.path.join(ROOT, 'build', 'rel', 'tamrel')
    for a in sys.argv[1:]:
        if a.startswith('--n='):
            n = int(a[4:])
        elif a.startswith('--tamrel='):
            binary = a[len('--tamrel='):]
    server = subprocess.Popen([sys.executable, SERVER, '--static=' + STATIC], stdout=subprocess.PIPE, text=True)
    try:
        port = int(server.stdout.readline().split()[0])
        url = 'http://127.0.0.1:%d/static/fetch.html' % port
        runs = {'tamrel': [], 'chromium': []}
        with tempfile.TemporaryDirectory() as tmp:
            for _ in range(n):
                runs['tamrel'].append(run_tamrel(binary, url, tmp))
                runs['chromium'].append(run_chromium(url, tmp))
        for peer, got in runs.items():
            for g in got:
                for b in g.get('_bad', []):
                    print(f'{peer}: {b}')
        print(f'{"case":<14}{"tamrel":>9}{"chromium":>10}{"ratio":>8}  holds')
        for case in ('fetch_100', 'json_20mb'):
            t = [g[case] for g in runs['tamrel'] if case in g]
            c = [g[case] for g in runs['chromium'] if case in g]
            if not t or not c:
                print(f'{case:<14} missing')
                continue
            mt, mc = statistics.median(t), statistics.median(c)
            ratio = mt / mc if mc > 0 else float('inf')
            print(f'{case:<14}{mt:>9.1f}{mc:>10.1f}{ratio:>8.2f}  {"yes" if ratio <= LIMIT else "NO"}')
    finally:
        server.terminate()
        server.wait()


if __name__ == '__main__':
    if os.environ.get('FETCH_BENCH_INSIDE') != '1':
        os.environ['FETCH_BENCH_INSIDE'] = '1'
        os.execv(loopback_only(), [loopback_only(), sys.executable, *sys.argv])
    main()
