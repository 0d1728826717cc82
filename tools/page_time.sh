#!/usr/bin/env bash
# Times whole runs of `tamrel PAGE - 1 OUT.ppm` beside Debian's headless chromium taking a
# screenshot of the same file (reference only), each the median of N runs, and prints the page's
# own phase times and the longest stretch between breaths from the page trace.
#   tools/page_time.sh [PAGE] [N]      (default pages/article.html, 7 runs; Release build in build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
page=${1:-pages/article.html}
n=${2:-7}
bin=build/release/tamrel
[ -x "$bin" ] || { cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMREL_TESTS=OFF >/dev/null;
                   cmake --build build/release --target tamrel >/dev/null; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }

for i in $(seq "$n"); do ms "$bin" "$page" - 1 "$tmp/t.ppm"; done | median > "$tmp/tamrel"
TAMREL_BLOCKADE_SPUR="$tmp/spur" "$bin" "$page" - 1 "$tmp/t.ppm" >/dev/null
echo "tamrel:   $(cat "$tmp/tamrel") ms (median of $n whole runs, 1280x800)"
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
  c=$(cat "$tmp/chromium"); t=$(cat "$tmp/tamrel")
  echo "chromium: $c ms (median of $n, --headless --screenshot, reference only)"
  awk -v t="$t" -v c="$c" 'BEGIN { if (c > 0) printf "tamrel takes %.1f%% of chromium'"'"'s time\n", 100 * t / c }'
else
  echo "chromium: not installed (apt-get install chromium for the reference)"
fi
