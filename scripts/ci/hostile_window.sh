#!/usr/bin/env bash
# Hostile pages in the window, under Xvfb with xdotool and checked on xwd screenshots: endless
# timers and animation frames, and a script that never ends. The window stays responsive: every
# key and click sent by xdotool reaches the shell within the bound (from the monotonic time taken
# just before xdotool starts to the time in the shell's EINGABE line of the machine log), the page
# keeps its picture, and the field still opens on ctrl+l. CI runs it as a step of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
step=hostile_window
source "$root/scripts/ci/window_enter.bash"
source "$root/scripts/ci/window_lib.bash"
bound_us=${TAMREL_INPUT_BOUND_US:-100000}

cat > "$T/timers.html" <<'HTML'
<!doctype html><title>Timer</title><style>body{margin:0;font:20px sans-serif} div{height:300px;background:#c33333}</style>
<div id="d"></div><p id="p">0</p>
<script>
var n = 0;
function f() { setTimeout(f, 0) } f();
setInterval(function () { var t = performance.now(); while (performance.now() - t < 4) {} n++ }, 0);
function g() { document.getElementById('p').textContent = n; requestAnimationFrame(g) } g();
</script>
HTML
cat > "$T/endlos.html" <<'HTML'
<!doctype html><title>Endlos</title><style>body{margin:0;font:20px sans-serif} div{height:300px;background:#c33333}</style>
<div></div><p>Davor</p><script>for (;;) {}</script><p id="p">Danach</p>
<script>document.getElementById('p').textContent = 'Danach lief'</script>
HTML

now_us() { python3 -c 'import time; print(time.monotonic_ns() // 1000)'; }
# send ARGS...: stamps the monotonic time and hands over to xdotool at once; prints the stamp.
send() { python3 -c 'import os, sys, time; print(time.monotonic_ns() // 1000, flush=True); os.execvp("xdotool", ["xdotool"] + sys.argv[1:])' "$@"; }
red_shown() { shot >/dev/null && [ "$($xwdt count "$T/shot.xwd" c33333 0 90 1200 400)" -gt 20000 ]; }
inputs() { grep -c "^EINGABE " "$T/run.log" || true; }
more_inputs() { [ "$(inputs)" -gt "$1" ]; }

# measure NAME: five keys and five clicks, each answered within the bound; the worst in $worst.
measure() {
  local i before t0 t1 d
  worst=0
  for i in 1 2 3 4 5 6 7 8 9 10; do
    before=$(inputs)
    if [ $((i % 2)) = 1 ]; then
      t0=$(send key Down)
    else
      t0=$(send mousemove --window "$wid" 600 150 click 1)
    fi
    poll more_inputs "$before" || fail "$1: input $i never reached the shell"
    t1=$(grep "^EINGABE " "$T/run.log" | sed -n "$((before + 1))p" | awk '{print $3}')
    d=$((t1 - t0))
    [ "$d" -gt "$worst" ] && worst=$d
    [ "$d" -lt "$bound_us" ] || fail "$1: input $i waited $d us (bound $bound_us us)"
    sleep 0.2
  done
}

# Endless timers and animation frames: the page goes on counting while input is answered at once.
start "$T/timers.html" --laut=1
poll title_is "Timer – Tamrel" || fail "timers.html did not load: $(xdotool getwindowname "$wid")"
poll red_shown || fail "the timers page is not shown"
sleep 1
measure timers
poll red_shown || fail "the timers page lost its picture"
xdotool key ctrl+l
poll title_is "file://$T/timers.html – Tamrel" || fail "the field does not open: $(xdotool getwindowname "$wid")"
xdotool key Escape
kill -TERM "$bpid"
ended_with 0
pass "endless timers and frames: input answered within $worst us at worst"

# A script that never ends: the budget ends it, the later script runs, input is answered meanwhile.
start "$T/endlos.html" --laut=1 --text="$T/endlos.txt"
poll title_is "Endlos – Tamrel" || fail "endlos.html did not load: $(xdotool getwindowname "$wid")"
measure endless
poll red_shown || fail "the endless page is not shown"
# The budget counts script time only, not the slices the window takes between: a slow (sanitizer)
# build needs minutes rather than poll's 15 s.
budget_seen() { grep -q "\[Budget" "$T/run.log"; }
budget_ended() { local _; for _ in 1 2 3 4 5 6 7 8 9 10; do poll budget_seen && return 0; done; return 1; }
budget_ended || fail "the budget did not end the endless script"
kill -TERM "$bpid"
ended_with 0
grep -q "Danach lief" "$T/endlos.txt" || fail "the script after the endless one did not run: $(cat "$T/endlos.txt")"
pass "a script that never ends: input answered within $worst us at worst, the budget ended it"

echo "hostile_window: all window tests passed"
