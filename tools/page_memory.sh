#!/usr/bin/env bash
# Peak resident memory of whole `tamrel PAGE - 1 OUT.ppm` runs on generated pages of many elements,
# as bytes per element (the growth from the smaller to the larger page, so the fixed cost of the
# process drops out), and on a real long page beside headless Chromium's largest process (reference
# only, run inside the loopback-only namespace).
#   tools/page_memory.sh [N] [PAGE]   (default 250000 elements and the HTML Standard page of
#                                     ../shared/testdata; Release build in build/rel, or TAMREL_BIN)
# Pages: N paragraphs of one class with a word each; a table of N/100 rows of 100 cells.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-250000}
page=${2:-../shared/testdata/pages/html-standard-2010.html}
bin=${TAMREL_BIN:-build/rel/tamrel}
[ -x "$bin" ] || { cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null;
                   cmake --build build/rel --target tamrel >/dev/null; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp" "$n" <<'EOF'
import sys
tmp, n = sys.argv[1], int(sys.argv[2])
def one(path, k):
    with open(path, 'w') as f:
        f.write('<!DOCTYPE html><html><head><style>.a{color:#333;margin:2px}</style></head><body>\n')
        f.write('<p class=a>x</p>\n' * k)
        f.write('</body></html>\n')
def table(path, rows):
    with open(path, 'w') as f:
        f.write('<!DOCTYPE html><html><body><table>\n')
        f.write(('<tr>' + '<td>x</td>' * 100 + '</tr>\n') * rows)
        f.write('</table></body></html>\n')
one(f'{tmp}/one_small.html', n // 2)
one(f'{tmp}/one_big.html', n)
table(f'{tmp}/table_small.html', n // 200)
table(f'{tmp}/table_big.html', n // 100)
EOF
# Peak KiB and seconds of one run.
run() { /usr/bin/time -f '%M %e' -o "$tmp/rusage" "$@" >/dev/null 2>&1 || true; cat "$tmp/rusage"; }
for kind in one table; do
  read -r ks ts < <(run "$bin" "$tmp/${kind}_small.html" - 1 "$tmp/o.ppm")
  read -r kb tb < <(run "$bin" "$tmp/${kind}_big.html" - 1 "$tmp/o.ppm")
  echo "$kind: $n elements peak $((kb / 1024)) MiB in $tb s; $((n / 2)) elements $((ks / 1024)) MiB;" \
       "$(( (kb - ks) * 1024 / (n / 2) )) bytes per element"
done
if [ -f "$page" ]; then
  read -r kp tp < <(run "$bin" "$page" - 1 "$tmp/o.ppm")
  echo "$(basename "$page"): tamrel peak $((kp / 1024)) MiB in $tp s"
  if command -v chromium >/dev/null; then
    cp "$page" "$tmp/page.html"
    read -r kc tc < <(run ../shared/tools/loopback-only chromium --headless --no-sandbox --disable-gpu \
      --hide-scrollbars --disable-background-networking --disable-component-update --disable-sync \
      --no-first-run --disable-quic --user-data-dir="$tmp/profile" --window-size=1280,800 \
      --screenshot="$tmp/c.png" "file://$tmp/page.html")
    echo "  chromium (reference): peak of its largest process $((kc / 1024)) MiB in $tc s"
  fi
fi
