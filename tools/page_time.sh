#!/usr/bin/env bash
# Times whole runs of `tamrel PAGE - 1 OUT.ppm` beside Debian's headless chromium taking a
# screenshot of the same file (reference only), each the median of N runs, and prints the page's
# own phase times and the longest stretch between breaths from the page trace. Beside wall time
# it gives CPU time (user + system, all processes) and peak resident memory (the largest process);
# Chromium is also timed on an empty page, and the difference is its cost for the page itself
# (as if it were kept running, its start-up not counted).
#   tools/page_time.sh [PAGE] [N]      (default pages/article.html, 7 runs; Release build in build/release,
#                                       or the binary TAMREL_BIN names)
set -euo pipefail
cd "$(dirname "$0")/.."
# Inside ../shared/tools/loopback-only: Chromium never reaches another address or a name server.
if [ -z "${PAGE_TIME_INNEN:-}" ]; then
  lo="$(pwd)/../shared/tools/loopback-only"
  [ -x "$lo" ] || lo=/work/shared/tools/loopback-only
  exec env PAGE_TIME_INNEN=1 "$lo" "$(pwd)/tools/$(basename "$0")" "$@"
fi
page=${1:-pages/article.html}
n=${2:-7}
bin=${TAMREL_BIN:-build/release/tamrel}
[ -x "$bin" ] || { cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMREL_TESTS=OFF >/dev/null;
                   cmake --build build/release --target tamrel >/dev/null; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
# One run's CPU milliseconds and peak resident KiB, on one line.
cpu_mem() { /usr/bin/time -f '%U %S %M' -o "$tmp/rusage" "$@" >/dev/null 2>&1 || true
            awk '{ printf "%d %d\n", ($1 + $2) * 1000, $3 }' "$tmp/rusage"; }
medians() { awk '{ print $1 }' "$1" | median; awk '{ print $2 }' "$1" | median; }

for i in $(seq "$n"); do ms "$bin" "$page" - 1 "$tmp/t.ppm"; done | median > "$tmp/tamrel"
TAMREL_BLOCKADE_SPUR="$tmp/spur" "$bin" "$page" - 1 "$tmp/t.ppm" >/dev/null
echo "tamrel:   $(cat "$tmp/tamrel") ms (median of $n whole runs, 1280x800)"
if [ -x /usr/bin/time ]; then
  for i in $(seq "$n"); do cpu_mem "$bin" "$page" - 1 "$tmp/t.ppm"; done > "$tmp/tamrel_cm"
  read -r tc tm < <(medians "$tmp/tamrel_cm" | paste -sd' ')
  echo "  cpu $tc ms, peak memory $((tm / 1024)) MiB"
fi
awk '$1=="F"{ if (p != "") d[p] += $2 - t; p = $3; t = $2 } $1=="Z" && $3 != 5 { d[p] += $2 - t; p = "" }
     $1=="A" && $3==5 { ps = $2 } $1=="Z" && $3==5 { d[5] = $2 - ps }
     $1=="M" { m = $4 }
     END { split("parse sheets styles layout order paint", n, " ");
           for (i = 0; i < 6; i++) printf "  %-7s %6d us\n", n[i+1], d[i];
           printf "  longest stretch between breaths: %d us (slice budget %s us)\n", m, ENVIRON["TAMREL_SCHEIBE_US"] ? ENVIRON["TAMREL_SCHEIBE_US"] : "50000" }' "$tmp/spur"
if command -v chromium >/dev/null; then
  url="file://$(realpath "$page")"
  for i in $(seq "$n"); do
    ms chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,800 \
      --user-data-dir="$tmp/profile" --screenshot="$tmp/c.png" "$url"
  done | median > "$tmp/chromium"
  echo '<!DOCTYPE html><title>empty</title>' > "$tmp/empty.html"
  for i in $(seq "$n"); do
    ms chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,800 \
      --user-data-dir="$tmp/profile" --screenshot="$tmp/c.png" "file://$tmp/empty.html"
  done | median > "$tmp/chromium_empty"
  c=$(cat "$tmp/chromium"); t=$(cat "$tmp/tamrel"); e=$(cat "$tmp/chromium_empty")
  echo "chromium: $c ms (median of $n, --headless --screenshot, reference only); empty page $e ms, page alone $((c - e)) ms"
  if [ -x /usr/bin/time ]; then
    crun() { cpu_mem chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,800 \
               --user-data-dir="$tmp/profile" --screenshot="$tmp/c.png" "$1"; }
    for i in $(seq "$n"); do crun "$url"; done > "$tmp/chromium_cm"
    for i in $(seq "$n"); do crun "file://$tmp/empty.html"; done > "$tmp/chromium_ecm"
    read -r cc cm < <(medians "$tmp/chromium_cm" | paste -sd' ')
    read -r ec em < <(medians "$tmp/chromium_ecm" | paste -sd' ')
    echo "  cpu $cc ms (empty page $ec ms, page alone $((cc - ec)) ms), peak memory of its largest process" \
         "$((cm / 1024)) MiB (empty page $((em / 1024)) MiB)"
  fi
  awk -v t="$t" -v c="$c" -v e="$e" 'BEGIN { if (c > 0) printf "tamrel takes %.1f%% of chromium'"'"'s time", 100 * t / c;
                                               if (c > e) printf ", %.1f%% of its time for the page alone", 100 * t / (c - e);
                                               print "" }'
else
  echo "chromium: not installed (apt-get install chromium for the reference)"
fi
