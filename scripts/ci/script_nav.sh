#!/usr/bin/env bash
# A page's script navigates the window, under Xvfb with xdotool and checked on xwd screenshots:
# location.href set by a timer loads the other page of the loopback server, the field shows its
# address, the history has its entry (Back returns to the page that asked); a page whose script
# tries the browser's settings page and a local file stays where it is, its picture unchanged.
# Every wait polls with a time-out. CI runs it as a step of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
step=script_nav
source "$root/scripts/ci/window_enter.bash"
source "$root/scripts/ci/window_lib.bash"

area() { $xwdt hash "$T/shot.xwd" 0 90 1000 600; }
stable() { local a; a=$(shot) && sleep 0.3 && [ "$(shot)" = "$a" ]; }

mkdir -p "$T/www"
cat > "$T/www/start.html" <<'HTML'
<!doctype html><title>Start</title><style>body{margin:0;font:20px sans-serif} div{height:200px;background:#36c}</style>
<div></div><p>Diese Seite geht gleich weiter.</p>
<script>
// Real time, not the page clock (which the load's own timer stretch runs ahead).
var t0 = performance.now(), iv = setInterval(function () {
  if (performance.now() - t0 < 1500) return;
  clearInterval(iv);
  location.href = 'ziel.html?von=start#oben';
}, 50);
</script>
HTML
cat > "$T/www/ziel.html" <<'HTML'
<!doctype html><title>Ziel</title><style>body{margin:0;font:20px sans-serif} div{height:200px;background:#c33333}</style>
<div id="oben"></div><p>Hier kam das Skript an.</p>
HTML
cat > "$T/www/boese.html" <<'HTML'
<!doctype html><title>Boese</title><style>body{margin:0;font:20px sans-serif} div{height:200px;background:#393}</style>
<div></div><a href="tamrel://einstellungen" style="display:block;height:100px;background:#334">intern</a>
<a href="file:///etc/passwd" style="display:block;height:100px;background:#335">datei</a><p>Diese Seite will hinaus.</p>
<script>
var t0 = performance.now(), iv = setInterval(function () {
  if (performance.now() - t0 < 600) return;
  clearInterval(iv);
  location.href = 'tamrel://einstellungen';
  location.href = 'file:///etc/passwd';
  location.href = 'javascript:alert(1)';
  console.log('versucht');
}, 50);
</script>
HTML
cat > "$T/serve.py" <<'PY'
import http.server, os, sys
root, portfile, log = sys.argv[1:4]
class H(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def log_message(self, fmt, *a):
        with open(log, 'a') as f:
            f.write(self.requestline + '\n')
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
open(portfile + '.tmp', 'w').write(str(s.server_address[1]))
os.rename(portfile + '.tmp', portfile)
s.serve_forever()
PY
: > "$T/req.log"
python3 "$T/serve.py" "$T/www" "$T/port" "$T/req.log" &
spid=$!
poll test -s "$T/port" || fail "the page server did not start"
base="http://127.0.0.1:$(cat "$T/port")"
asked() { grep -c "GET /$1 " "$T/req.log" || true; }

# The page's timer sets location.href: the other page loads, the field shows its whole address.
start "$base/start.html" --laut=1
poll title_is "Start – Tamrel" || fail "start.html did not load: $(xdotool getwindowname "$wid")"
xdotool mousemove --window "$wid" 1300 950
poll title_is "Ziel – Tamrel" || fail "the script's location.href was not followed: $(xdotool getwindowname "$wid")"
red_shown() { shot >/dev/null && [ "$($xwdt count "$T/shot.xwd" c33333 0 90 1200 400)" -gt 20000 ]; }
poll red_shown || fail "the window does not show the page the script went to"
grep -q "^NAV $base/ziel.html?von=start#oben\$" "$T/run.log" || fail "no NAV line with the resolved address"
[ "$(asked 'ziel.html?von=start')" = 1 ] || fail "the page the script went to was not fetched once"
xdotool key ctrl+l
poll title_is "$base/ziel.html?von=start#oben – Tamrel" || fail "the field does not show the address the script went to: $(xdotool getwindowname "$wid")"
xdotool key Escape
poll title_is "Ziel – Tamrel" || { xdotool key Escape; poll title_is "Ziel – Tamrel"; } || fail "Escape"
pass "a script's location.href loads the page, and the field shows its address"

# The history has the entry: Back returns to the page that asked (whose timer then goes on again).
xdotool mousemove --window "$wid" 22 54 click 1
poll title_is "Start – Tamrel" || fail "Back did not return to the page whose script navigated"
poll title_is "Ziel – Tamrel" || fail "the returned page's script did not navigate again"
xdotool mousemove --window "$wid" 58 54 click 1  # nothing ahead: the new entry replaced it
sleep 0.5
title_is "Ziel – Tamrel" || fail "Forward found an entry: $(xdotool getwindowname "$wid")"
kill -TERM "$bpid"
ended_with 0
pass "the script's navigation is an entry of the history, Back returns to the page before it"

# A page that tries the settings page, a local file and a javascript: address stays where it is.
: > "$T/req.log"
start "$base/boese.html" --laut=1
poll title_is "Boese – Tamrel" || fail "boese.html did not load: $(xdotool getwindowname "$wid")"
xdotool mousemove --window "$wid" 1300 950
poll grep -q "^LOG versucht" "$T/run.log" || fail "the page's script did not get to its attempts"
poll stable || fail "the window does not settle"
before=$(area)
# Its links to the settings page and to a local file are not followed either.
xdotool mousemove --window "$wid" 300 340 click 1
sleep 0.3
xdotool mousemove --window "$wid" 300 440 click 1
xdotool mousemove --window "$wid" 1300 950
sleep 1
title_is "Boese – Tamrel" || fail "the page was left: $(xdotool getwindowname "$wid")"
shot >/dev/null
[ "$(area)" = "$before" ] || fail "the page area changed after the attempts"
[ "$($xwdt count "$T/shot.xwd" 339933 0 90 1200 400)" -gt 20000 ] || fail "the page's own picture is gone"
! grep -q "^NAV" "$T/run.log" || fail "a refused address reached the shell: $(grep '^NAV' "$T/run.log")"
xdotool key ctrl+l
poll title_is "$base/boese.html – Tamrel" || fail "the field does not show the page's address: $(xdotool getwindowname "$wid")"
xdotool key Escape
others=$(grep -v -e "GET /boese.html " -e "GET /favicon.ico " "$T/req.log" || true)
[ -z "$others" ] || fail "the attempts asked the server: $others"
kill -TERM "$bpid"
ended_with 0
pass "a page's script and links cannot open the settings page, a local file or a javascript: address"

echo "script_nav: all window tests passed"
