#!/usr/bin/env bash
# The browser window's figures, side by side in one run (Release build in build/rel):
#   start-up to the first frame of a local page, against headless Chromium's screenshot of it
#   (a reference only: Chromium is run, never read or linked); CPU while idle with a page shown
#   (10 s); the scroll bench at 1280x800 on a big page (frame time median and 99th percentile);
#   input-to-frame latency while the big page loads.
#   tools/shell_perf.sh [PAGE] [BIGPAGE]
set -euo pipefail
cd "$(dirname "$0")/.."
# Inside ../shared/tools/loopback-only: Chromium never reaches another address or a name server.
if [ -z "${SHELL_PERF_INNEN:-}" ]; then
  lo="$(pwd)/../shared/tools/loopback-only"
  [ -x "$lo" ] || lo=/work/shared/tools/loopback-only
  exec env SHELL_PERF_INNEN=1 "$lo" "$(pwd)/tools/$(basename "$0")" "$@"
fi
root=$(pwd)
page=$(realpath "${1:-pages/article.html}")
big=$(realpath "${2:-/work/shared/testdata/pages/html-standard-2010.html}")
bin=$root/build/rel/tamrel
[ -x "$bin" ] || { echo "build build/rel first (target tamrel)"; exit 1; }
T=$(mktemp -d)
export HOME=$T
xpid="" bpid=""
trap '[ -n "$bpid" ] && kill $bpid 2>/dev/null; [ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$T"' EXIT
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
# bounded SECONDS OUT CMD...: CMD with its output in OUT; a run that has not ended in time is
# reported with its state (and its stacks when gdb is there) and ended.
bounded() {
  local limit=$1 out=$2 n=0
  shift 2
  "$@" > "$out" 2>/dev/null &
  local p=$!
  while kill -0 $p 2>/dev/null; do
    n=$((n + 1))
    if [ $n -gt $((limit * 10)) ]; then
      echo "did not end within $limit s: $*"
      grep '^State' /proc/$p/status || true
      if command -v gdb >/dev/null; then gdb -p $p -batch -ex 'thread apply all bt' 2>/dev/null | grep '^#' | head -30 || true; fi
      kill $p 2>/dev/null || true
      break
    fi
    sleep 0.1
  done
  wait $p || true
}
median() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }

echo "== start-up to first frame: $(basename "$page") at 1280x800 (median of 5, ms)"
for i in 1 2 3 4 5; do
  t0=$(date +%s%N); "$bin" "$page" - 2 --fenster=0 --update=a >/dev/null; ms $t0
done | median | sed 's/^/tamrel (off-screen, whole process):   /'
for i in 1 2 3 4 5; do
  t0=$(date +%s%N); "$bin" "$page" - 0 "$T/o.png" --update=a >/dev/null; ms $t0
done | median | sed 's/^/tamrel (batch render to PNG):         /'
if command -v chromium >/dev/null; then
  for i in 1 2 3 4 5; do
    t0=$(date +%s%N)
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run --disable-sync \
      --disable-background-networking --disable-component-update --user-data-dir="$T/chr" \
      --window-size=1280,800 --screenshot="$T/c.png" "file://$page" >/dev/null 2>&1
    ms $t0
  done | median | sed 's/^/chromium --headless --screenshot:     /'
fi

# The window figures run under Xvfb.
exec 3> >(cat > "$T/display")
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$T/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$T/display")
window_of() { for _ in $(seq 300); do w=$(xdotool search --pid "$1" --name Tamrel 2>/dev/null | head -1); [ -n "$w" ] && { echo $w; return; }; sleep 0.05; done; }

echo "== CPU while idle with the page shown, 10 s"
"$bin" "$page" --update=a >/dev/null 2>&1 &
bpid=$!
wid=$(window_of $bpid)
for _ in $(seq 100); do [ "$(xdotool getwindowname "$wid")" != " – Tamrel" ] && break; sleep 0.05; done
sleep 1
ticks() { awk '{print $14 + $15}' /proc/$bpid/stat; }
a=$(ticks); sleep 10; b=$(ticks)
hz=$(getconf CLK_TCK)
echo "tamrel: $(( (b - a) * 1000 / hz / 10 )) ms of CPU a second ($(awk -v d=$((b - a)) -v hz=$hz 'BEGIN{printf "%.2f", d*100/hz/10}')% of a core)"
kill $bpid; wait $bpid 2>/dev/null || true; bpid=""

echo "== scroll bench on $(basename "$big") at 1280x800, 300 frames of 60 px (frame time, ms)"
bounded 60 "$T/roll.txt" "$bin" "$big" --update=a --fenster=0 --groesse=1280x800 --rollbank=300
grep '^ROLL' "$T/roll.txt" | awk 'NR>1{print $3}' | sort -n |
  awk '{a[NR]=$1} END{printf "median %.2f  p99 %.2f  max %.2f\n", a[int((NR+1)/2)]/1000, a[int(NR*0.99)]/1000, a[NR]/1000}'
bounded 60 "$T/rollx.txt" "$bin" "$big" --update=a --groesse=1280x800 --rollbank=300
grep '^ROLL' "$T/rollx.txt" | awk 'NR>1{print $3}' | sort -n |
  awk '{a[NR]=$1} END{printf "in the X11 window: median %.2f  p99 %.2f  max %.2f\n", a[int((NR+1)/2)]/1000, a[int(NR*0.99)]/1000, a[NR]/1000}'

echo "== input-to-frame latency while $(basename "$big") loads (Ctrl+L and typing)"
# The run ends by itself 300 ms after the load has finished (the page may have no title to wait for).
"$bin" "$big" --update=a --zeit=1 --ruhezeit=300 > "$T/lat.txt" 2>&1 &
bpid=$!
wid=$(window_of $bpid)
xdotool windowfocus "$wid" 2>/dev/null || true
xdotool key ctrl+l
xdotool type --delay 30 "abcdefghij"
for _ in $(seq 600); do kill -0 $bpid 2>/dev/null || break; sleep 0.05; done
kill -0 $bpid 2>/dev/null && { echo "the run did not end after its load"; kill -TERM $bpid; }
wait $bpid || true; bpid=""
grep '^ZT' "$T/lat.txt" | sed 's/^ZT erstbild/first frame after start (us):/; s/^ZT eingabe /longest input-to-frame (us):/'
