#!/usr/bin/env bash
# The browser window under Xvfb, driven by xdotool as a person would and checked on xwd
# screenshots: the first page shows, Ctrl+L with an address and Return loads it, a link click
# follows and the back button returns, Ctrl+T and Ctrl+W open and close a tab, Ctrl with plus
# zooms, the wheel and Page Down scroll, a resize lays the page out anew, closing the window and
# SIGTERM end the run with 0; and the off-screen batch render. Every wait polls with a time-out.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
if [ -z "${TAMREL_IN_LOOPBACK:-}" ]; then
  for tool in Xvfb xdotool xwd; do
    command -v $tool >/dev/null || { echo "shell: $tool is missing (packages xvfb, xdotool, x11-apps)"; exit 1; }
  done
  cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/rel --target tamrel >/dev/null
  TAMREL_IN_LOOPBACK=1 exec "$root/../shared/tools/loopback-only" bash "$0" "$@"
fi

bin=${TAMREL_SHELL_BIN:-$root/build/rel/tamrel}
xwdt="python3 $root/scripts/ci/xwd_tool.py"
T=$(mktemp -d)
export HOME=$T/home
mkdir -p "$HOME"
xpid="" bpid=""
cleanup() {
  [ -n "$bpid" ] && kill "$bpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$T"
}
trap cleanup EXIT
fail() { echo "shell: FAIL: $*"; [ -f "$T/run.log" ] && cat "$T/run.log"; exit 1; }
pass() { echo "shell: ok: $*"; }

# Pages: a first page with a big link, a long second page.
cat > "$T/eins.html" <<'HTML'
<!doctype html><title>Seite Eins</title>
<style>body{margin:0;font:20px sans-serif} a{display:block;height:300px;background:#36c;color:#fff}</style>
<a href="zwei.html">Zur Seite zwei</a><p>Die erste Seite.</p>
HTML
{
  echo '<!doctype html><title>Seite Zwei</title><style>body{font:18px sans-serif}</style><h1>Zwei</h1>'
  for i in $(seq 1 300); do echo "<p>Absatz $i: Text, der die Seite lang macht, damit sie rollt.</p>"; done
} > "$T/zwei.html"

# Xvfb picks a free display and tells it through a pipe.
exec 3> >(cat > "$T/display")
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp >"$T/xvfb.log" 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$T/display" ] && break; sleep 0.1; done
[ -s "$T/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$T/display")

# poll CMD...: runs CMD every 0.1 s until it succeeds, at most 15 s.
poll() { for _ in $(seq 150); do "$@" && return 0; sleep 0.1; done; return 1; }
title_is() { [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$1" ]; }
shot() { xwd -id "$wid" -silent > "$T/shot.xwd" 2>/dev/null && md5sum < "$T/shot.xwd" | cut -c1-32; }
changed() { local h; h=$(shot) && [ "$h" != "$1" ]; }
start() {
  "$bin" "$@" --update=a >"$T/run.log" 2>&1 &
  bpid=$!
  wid=""
  poll find_window || fail "no window appeared"
  poll focus || fail "the window takes no keyboard focus"
}
focus() { xdotool windowfocus --sync "$wid" 2>/dev/null && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]; }
find_window() { wid=$(xdotool search --pid "$bpid" --name 'Tamrel' 2>/dev/null | head -1); [ -n "$wid" ]; }
ended_with() {  # waits for the browser to end, then checks its exit status
  for _ in $(seq 150); do kill -0 "$bpid" 2>/dev/null || break; sleep 0.1; done
  local rc=0
  wait "$bpid" || rc=$?
  bpid=""
  [ "$rc" = "$1" ] || fail "exit status $rc, not $1"
}

# The first page shows.
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "first page title: $(xdotool getwindowname "$wid")"
poll shot >/dev/null
h0=$(shot)
ink=$($xwdt ink "$T/shot.xwd" 100 100 400 200)
[ "$ink" -gt 900 ] || fail "the link block is not drawn ($ink)"
pass "first page shows"

# A click on the link follows it; the head row's back button returns.
xdotool mousemove --window "$wid" 200 200 click 1
poll title_is "Seite Zwei – Tamrel" || fail "the link was not followed"
xdotool mousemove --window "$wid" 16 20 click 1
poll title_is "Seite Eins – Tamrel" || fail "back did not return"
pass "link click and back"

# Ctrl+L, an address and Return.
xdotool key ctrl+l
xdotool type --delay 5 "file://$T/zwei.html"
xdotool key Return
poll title_is "Seite Zwei – Tamrel" || fail "the typed address was not loaded: $(xdotool getwindowname "$wid")"
pass "address typed and loaded"

# The wheel and Page Down scroll; Page Up back to the top, where the rows shifted and painted
# on the way give the same picture as the first whole paint.
poll shot >/dev/null
top=$(shot)
xdotool mousemove --window "$wid" 300 300 click 5
poll changed "$top" || fail "the wheel did not scroll"
h=$(shot)
xdotool key Next
poll changed "$h" || fail "Page Down did not scroll"
xdotool key Prior Prior
same() { [ "$(shot)" = "$1" ]; }
poll same "$top" || fail "scrolled back to the top, the page differs from its first paint"
pass "wheel and Page Down scroll, Page Up returns to the same picture"

# Ctrl with plus zooms.
h=$(shot)
xdotool key ctrl+plus
poll changed "$h" || fail "Ctrl+plus did not zoom"
pass "Ctrl+plus zooms"

# Ctrl+T opens a tab, Ctrl+W closes it.
xdotool key ctrl+t
poll title_is "Neuer Tab – Tamrel" || fail "Ctrl+T opened no tab"
xdotool key ctrl+w
poll title_is "Seite Zwei – Tamrel" || fail "Ctrl+W did not close the tab"
pass "Ctrl+T and Ctrl+W"

# A resize lays the page out anew.
h=$(shot)
xdotool windowsize "$wid" 700 500
size_is() { [ "$(xdotool getwindowgeometry "$wid" 2>/dev/null | sed -n 's/ *Geometry: //p')" = "700x500" ]; }
poll size_is || fail "the window did not take the new size"
poll changed "$h" || fail "nothing was drawn after the resize"
ink=$($xwdt ink "$T/shot.xwd" 0 60 700 440)
[ "$ink" -gt 5 ] || fail "the page is blank after the resize"
pass "resize relays out"

# Closing the window ends the run with 0.
xdotool windowclose "$wid"
ended_with 0
pass "closing the window exits 0"

# Without an address: the new-tab page; SIGTERM ends the run like closing the window.
start
poll title_is "Neuer Tab – Tamrel" || fail "no new-tab page without an address"
kill -TERM "$bpid"
ended_with 0
pass "new-tab page; SIGTERM exits 0"

# The off-screen surface: no display, a batch render; image and text created 0644.
(umask 0; env -u DISPLAY "$bin" "$T/eins.html" - 0 "$T/out.png" --text="$T/out.txt" --update=a >"$T/run.log" 2>&1) ||
  fail "batch render failed"
[ "$(stat -c %a "$T/out.png")" = 644 ] && [ "$(stat -c %a "$T/out.txt")" = 644 ] || fail "dump modes"
grep -q 'Die erste Seite' "$T/out.txt" || fail "text dump"
pass "off-screen batch render"

# The start-up link probe follows the link at a document point, or says "-".
out=$(env -u DISPLAY "$bin" "$T/eins.html" - 0 "$T/k.png" 5 20 20 --text="$T/k.txt" --update=a)
echo "$out" | grep -qx "KLICK file://$T/zwei.html" && grep -q 'Absatz 300' "$T/k.txt" || fail "link probe: $out"
out=$(env -u DISPLAY "$bin" "$T/eins.html" - 0 "$T/k.png" 5 20 700 --update=a)
echo "$out" | grep -qx "KLICK -" || fail "link probe without a link: $out"
pass "start-up link probe"

# A display that cannot be opened: the run falls back to the off-screen surface.
DISPLAY=:4711 "$bin" "$T/eins.html" - 0 "$T/out2.ppm" --update=a >"$T/run.log" 2>&1 || fail "batch without a display"
DISPLAY=:4711 "$bin" "$T/eins.html" - 3 --update=a >"$T/run.log" 2>&1 || fail "window run without a display"
pass "no display: off-screen fallback"
echo "shell: all window tests passed"
