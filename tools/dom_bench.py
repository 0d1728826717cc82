#!/usr/bin/env python3
"""The DOM figures of bench/dom: one page of DOM cases (bench/dom/dom.html, each case printing one
line "name ms" from performance.now()) run in tamrel's batch render, in Debian's headless Chromium
and in jsdom under node (both reference programs only: run, never read or linked), N runs each,
with the median of every case put side by side with the ratios.

A second page carries 200 KB of script in its head; for it every peer gives the time from the
start of the navigation to the first frame and to the end of the load: tamrel its own stage
clock (--spurzeit=1: BILD1_EN and ENDE, microseconds since the load began), Chromium the page's
first animation frame callback (headless Chromium keeps no paint timing entries; the callback is
asked for when the body starts, and runs as the first frame is made) and navigation timing
(loadEventEnd), both from its time origin, and jsdom the load event only (it paints nothing).
tamrel shows its first frame before it runs the page's scripts; Chromium runs the head's script first.

Everything runs inside ../shared/tools/loopback-only (the script starts itself there).
  python3 tools/dom_bench.py [--n=N] [--jsdom-n=M] [--tamrel=BIN] [--peers=tamrel,chromium,jsdom] [--keep=DIR]
jsdom runs M times (default 1): its removal of 10^5 children alone takes minutes. A figure marked
"!" comes with a wrong result (the case printed "bad ..."): jsdom lays nothing out, so every
rectangle it gives is empty.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGE = os.path.join(ROOT, 'bench', 'dom', 'dom.html')
JSDOM_RUN = os.path.join(ROOT, 'bench', 'dom', 'jsdom_run.js')
JSDOM_DIR = os.path.join(ROOT, 'bench', 'peers', 'jsdom', 'node_modules', 'jsdom')
SCRIPT_BYTES = 200 * 1024
LIMIT = 1.5  # a case holds when tamrel takes at most this many times Chromium's time

LINE = re.compile(r'^([a-z_]+) (-?[0-9.]+)$')


def loopback_only():
    for p in (os.path.join(ROOT, '..', 'shared', 'tools', 'loopback-only'), '/work/shared/tools/loopback-only'):
        if os.access(p, os.X_OK):
            return os.path.abspath(p)
    sys.exit('dom_bench: no loopback-only tool')


def script_page(path):
    """Writes the page with SCRIPT_BYTES of script in its head: many small modules of the kind a
    library bundle holds (functions, tables, closures, a little work at start-up)."""
    chunks = ['(function (root) {\n"use strict";\nvar registry = {};\n']
    i = 0
    while sum(len(p) for p in chunks) < SCRIPT_BYTES:
        chunks.append(f'''registry.m{i} = (function () {{
  var table{i} = {{ name: "module {i}", size: {i % 97}, tags: ["a{i % 7}", "b{i % 11}", "c{i % 13}"] }};
  function clamp{i}(v, lo, hi) {{ return v < lo ? lo : v > hi ? hi : v; }}
  function format{i}(items) {{
    var out = [];
    for (var k = 0; k < items.length; k++) out.push(String(items[k]).toUpperCase() + ":" + clamp{i}(k, 0, {i % 17 + 3}));
    return out.join(", ");
  }}
  function Widget{i}(el) {{ this.el = el; this.state = {{ open: false, count: 0 }}; }}
  Widget{i}.prototype.toggle = function () {{ this.state.open = !this.state.open; this.state.count++; return this; }};
  Widget{i}.prototype.render = function () {{ return "<div class=\\"w{i}\\">" + format{i}(table{i}.tags) + "</div>"; }};
  return {{ table: table{i}, clamp: clamp{i}, format: format{i}, Widget: Widget{i} }};
}})();
''')
        i += 1
    chunks.append('var n = 0;\nfor (var key in registry) { var m = registry[key]; n += m.clamp(m.table.size, 0, 50) + m.format(m.table.tags).length; }\n'
                 'root.bundleChecksum = n;\n})(this);\n')
    script = ''.join(chunks)
    with open(path, 'w') as f:
        f.write('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>200 KB of script</title>\n<script>\n')
        f.write(script)
        f.write('</script>\n</head>\n<body>\n')
        # Chromium's first frame: the first animation frame callback, asked for as soon as the body
        # starts (headless Chromium records no paint timing entries).
        f.write("<script>requestAnimationFrame(function () { console.log('first_paint ' + "
                "performance.now().toFixed(1)); });</script>\n")
        f.write('<h1>A page with 200 KB of script</h1>\n')
        for k in range(20):
            f.write(f'<p>Paragraph {k}: the text a reader sees once the first frame is there.</p>\n')
        # Chromium's load end, read after the load event.
        f.write('''<script>
addEventListener('load', function () {
  setTimeout(function () {
    var nav = performance.getEntriesByType ? performance.getEntriesByType('navigation')[0] : null;
    if (nav && nav.loadEventEnd) console.log('load_end ' + nav.loadEventEnd.toFixed(1));
    console.log('checksum ' + window.bundleChecksum);
  }, 0);
});
</script>
</body></html>
''')
    return len(script)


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


def run_tamrel(binary, page, tmp, extra=()):
    out = subprocess.run([binary, page, '-', '1', os.path.join(tmp, 't.ppm'), *extra],
                         capture_output=True, text=True, timeout=600, env=dict(os.environ, HOME=tmp))
    got = lines_of(out.stdout, 'LOG ')
    for raw in out.stdout.splitlines():
        m = re.match(r'^ZT (\S+)\s+([0-9]+)$', raw.strip())
        if m and m.group(1) == 'BILD1_EN':
            got['first_frame'] = int(m.group(2)) / 1000
        if m and m.group(1) == 'ENDE':
            got['load_end'] = int(m.group(2)) / 1000
    return got


def run_chromium(page, tmp, picture):
    # The script page is run for a screenshot, so that its frames are really made.
    what = '--screenshot=' + os.path.join(tmp, 'c.png') if picture else '--dump-dom'
    out = subprocess.run(['chromium', '--headless', '--no-sandbox', '--disable-gpu', '--hide-scrollbars',
                          '--window-size=1280,800', '--user-data-dir=' + os.path.join(tmp, 'profile'),
                          '--enable-logging=stderr', '--v=0', what, 'file://' + page],
                         capture_output=True, text=True, timeout=600)
    got = {}
    for m in re.finditer(r'CONSOLE[^\]]*\] "([^"]*)"', out.stderr):
        got.update({k: v for k, v in lines_of(m.group(1)).items() if k != '_bad'})
        if m.group(1).startswith('bad '):
            got.setdefault('_bad', []).append(m.group(1))
    if 'first_paint' in got:
        got['first_frame'] = got.pop('first_paint')
    return got


def run_jsdom(page):
    out = subprocess.run(['node', JSDOM_RUN, page], capture_output=True, text=True, timeout=1800)
    return lines_of(out.stdout)


def main():
    n, jn, binary, keep, wanted = 5, 1, os.path.join(ROOT, 'build', 'rel', 'tamrel'), None, ['tamrel', 'chromium', 'jsdom']
    for a in sys.argv[1:]:
        if a.startswith('--n='):
            n = int(a[4:])
        elif a.startswith('--tamrel='):
            binary = os.path.abspath(a[9:])
        elif a.startswith('--jsdom-n='):
            jn = int(a[10:])
        elif a.startswith('--peers='):
            wanted = a[8:].split(',')
        elif a.startswith('--keep='):
            keep = os.path.abspath(a[7:])
        else:
            sys.exit(__doc__)
    if not os.environ.get('DOM_BENCH_INNEN'):
        os.execve(loopback_only(), [loopback_only(), sys.executable, os.path.abspath(__file__), *sys.argv[1:]],
                  dict(os.environ, DOM_BENCH_INNEN='1'))
    if not os.access(binary, os.X_OK):
        sys.exit(f'dom_bench: {binary} is missing (cmake --build build/rel --target tamrel)')
    tmp = keep or tempfile.mkdtemp(prefix='dom_bench.')
    os.makedirs(tmp, exist_ok=True)
    spage = os.path.join(tmp, 'script200k.html')
    size = script_page(spage)
    peers = {'tamrel': lambda p, extra=(): run_tamrel(binary, p, tmp, extra)}
    if shutil.which('chromium') and 'chromium' in wanted:
        peers['chromium'] = lambda p, extra=(): run_chromium(p, tmp, bool(extra))
    if shutil.which('node') and os.path.isdir(JSDOM_DIR) and 'jsdom' in wanted:
        peers['jsdom'] = lambda p, extra=(): run_jsdom(p)
    runs = {name: [] for name in peers}
    bad = {name: set() for name in peers}
    for i in range(n):
        for name, fn in peers.items():
            if name == 'jsdom' and i >= jn:
                continue
            got = fn(PAGE)
            for k in ('first_frame', 'load_end'):  # the script page's measures only
                got.pop(k, None)
            bad[name].update(b.split()[1] for b in got.pop('_bad', []) if len(b.split()) > 1)
            s = fn(spage, ('--spurzeit=1',))
            s.pop('_bad', None)
            got.update({'script200k_' + k: v for k, v in s.items() if k in ('first_frame', 'load_end')})
            runs[name].append(got)
        print(f'run {i + 1} of {n} done', file=sys.stderr)
    cases = []
    for got in runs['tamrel'] + [g for k in runs for g in runs[k]]:
        cases += [c for c in got if c not in cases]
    med = {name: {c: statistics.median([g[c] for g in runs[name] if c in g]) for c in cases
                  if any(c in g for g in runs[name])} for name in peers}

    def cell(v, peer, case):
        return '-' if v is None else f'{v:.1f}' + ('!' if case in bad[peer] else '')

    def ratio(a, b):
        return '-' if a is None or b is None or b == 0 else f'{a / b:.2f}'
    print(f'DOM figures, ms, median of {n} runs ({jn} of jsdom; script page: {size} bytes of script)')
    print(f'{"case":<26}{"tamrel":>9}{"chromium":>10}{"jsdom":>10}{"t/chromium":>12}{"t/jsdom":>9}  holds')
    for c in cases:
        t, ch, js = (med.get(p, {}).get(c) for p in ('tamrel', 'chromium', 'jsdom'))
        wrong = {p for p in peers if c in bad[p]}
        holds = (t is not None and ch is not None and t <= LIMIT * ch and (js is None or t < js or 'jsdom' in wrong)
                 and 'tamrel' not in wrong)
        if c.startswith('script200k_'):
            holds = t is not None and ch is not None and t <= ch
        print(f'{c:<26}{cell(t, "tamrel", c):>9}{cell(ch, "chromium", c):>10}{cell(js, "jsdom", c):>10}'
              f'{ratio(t, ch):>12}{ratio(t, js):>9}  '
              f'{"yes" if holds else "NO"}')
    for p in peers:
        if bad[p]:
            print(f'wrong results ({p}): ' + ' '.join(sorted(bad[p])))
    if not keep:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == '__main__':
    main()
