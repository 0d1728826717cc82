#!/usr/bin/env bash
# The browser window under Xvfb, driven by xdotool and checked on xwd screenshots, as a reader
# moves around: an address with a fragment opens at its target, an in-page link scrolls without a
# fetch and one history entry, Back and Forward and a tab switch return to where the view was
# without asking the server again, and each history record keeps its own page's title. Every
# wait polls with a time-out. CI runs it as a step of its own, after scripts/ci/shell.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
step=shell_nav
source "$root/scripts/ci/window_enter.bash"
source "$root/scripts/ci/window_lib.bash"


xwd_ink() { $xwdt ink "$T/shot.xwd" "$@"; }
count() { $xwdt count "$T/shot.xwd" "$@"; }
stable() { local a; a=$(shot) && sleep 0.2 && [ "$(shot)" = "$a" ]; }
poll_short() { for _ in $(seq 20); do "$@" && return 0; sleep 0.1; done; return 1; }
area() { $xwdt hash "$T/shot.xwd" 0 90 1000 600; }
# Pixels of the target block's colour in the page area: it is in view.
target=c33333
target_shown() { shot >/dev/null && [ "$(count $target 0 90 1200 700)" -gt 20000 ]; }
target_hidden() { shot >/dev/null && [ "$(count $target 0 90 1200 700)" -lt 100 ]; }

# A long page served over loopback http: a link to its own fragment at the top, the target far down.
mkdir -p "$T/www"
{
  echo '<!doctype html><title>Anker</title><style>body{margin:0;font:18px sans-serif}'
  echo 'a.sprung{display:block;height:200px;background:#36c;color:#fff} #rules{height:300px;background:#c33333}</style>'
  echo '<a class="sprung" href="#rules">Zu den Regeln</a>'
  for i in $(seq 1 200); do echo "<p>Absatz $i: Text vor den Regeln.</p>"; done
  echo '<h2 id="rules">Regeln</h2>'
  for i in $(seq 1 200); do echo "<p>Nachsatz $i: Text nach den Regeln.</p>"; done
} > "$T/www/anker.html"
cp "$T/eins.html" "$T/zwei.html" "$T/www/"
cat > "$T/serve.py" <<'PY'
import http.server, os, sys
root, portfile, log = sys.argv[1:4]
class H(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def do_GET(self):
        if self.path == '/halt.png':  # held until the test lets it go
            open(os.path.join(root, 'frei')).read()
            self.send_error(404)
            return
        super().do_GET()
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

# An address with a fragment opens at its target.
start "$base/anker.html#rules"
poll title_is "Anker – Tamrel" || fail "the page with a fragment did not load: $(xdotool getwindowname "$wid")"
xdotool mousemove --window "$wid" 1300 950
poll target_shown || fail "an address with #rules opens at the top, not at its target"
pass "an address with a fragment opens at its target"

# The page without a fragment opens at the top; the in-page link scrolls to the target without
# fetching the page again, and the field keeps the fragment.
xdotool key ctrl+l
xdotool type --delay 5 "$base/anker.html"
xdotool key Return
xdotool mousemove --window "$wid" 1300 950
poll target_hidden || fail "the page without a fragment does not open at the top"
poll stable || fail "the window does not settle"
n0=$(asked anker.html)
xdotool mousemove --window "$wid" 300 150 click 1
poll target_shown || fail "the in-page link did not scroll to its target"
sleep 0.3
[ "$(asked anker.html)" = "$n0" ] || fail "the in-page link fetched the page again"
xdotool key ctrl+l
poll title_is "$base/anker.html#rules – Tamrel" || fail "the field dropped the fragment: $(xdotool getwindowname "$wid")"
xdotool key Escape
poll_short title_is "Anker – Tamrel" || { xdotool key Escape; poll title_is "Anker – Tamrel"; } || fail "Escape"
pass "an in-page link scrolls without a fetch and the field keeps the fragment"

# Back returns to where the view was (the top), Forward to the target again, nothing fetched.
xdotool key Home
poll target_hidden || fail "Home did not go to the top"
xdotool mousemove --window "$wid" 300 150 click 1
poll target_shown || fail "the in-page link did not scroll to its target"
xdotool mousemove --window "$wid" 300 150 click 1  # the same link again: no new entry
xdotool mousemove --window "$wid" 22 54 click 1    # back: one entry for both clicks
poll target_hidden || fail "Back did not return to the view before the link (every click added an entry?)"
xdotool mousemove --window "$wid" 58 54 click 1    # forward
poll target_shown || fail "Forward did not return to the target"
xdotool mousemove --window "$wid" 22 54 click 1
poll target_hidden || fail "Back did not return to the view before the link"
[ "$(asked anker.html)" = "$n0" ] || fail "Back or Forward within the page fetched it again"
pass "Back and Forward within a page return to the views, one entry per link"

# Scrolled away from the target, another page and Back: the view returns to where it was.
xdotool mousemove --window "$wid" 58 54 click 1    # forward: the last entry
poll target_shown || fail "Forward did not return to the target"
xdotool mousemove --window "$wid" 1300 950
xdotool key Next Next Next
poll stable || fail "the window does not settle"
kept=$(area)
xdotool key ctrl+l
xdotool type --delay 5 "$base/zwei.html"
xdotool key Return
poll title_is "Seite Zwei – Tamrel" || fail "zwei.html did not load: $(xdotool getwindowname "$wid")"
xdotool mousemove --window "$wid" 22 54 click 1
poll title_is "Anker – Tamrel" || fail "Back did not return to the long page"
xdotool mousemove --window "$wid" 1300 950
back_same() { shot >/dev/null && [ "$(area)" = "$kept" ]; }
poll back_same || fail "Back shows the page at another place than the reader left it"
pass "Back returns to the scroll position of the entry"

# A tab switch shows the other tab's page from the cache and where its reader was.
n1=$(asked anker.html)
xdotool key ctrl+t
poll title_is "Neuer Tab – Tamrel" || fail "Ctrl+T opened no tab"
xdotool mousemove --window "$wid" 100 17 click 1
poll title_is "Anker – Tamrel" || fail "the click on the first tab did not switch to it"
xdotool mousemove --window "$wid" 1300 950
poll back_same || fail "the tab switch lost where the reader was"
[ "$(asked anker.html)" = "$n1" ] || fail "the tab switch fetched the page from the network again"
pass "a tab switch takes the page from the cache and keeps the view"

# Each history record has its own page's title: switching between two tabs with two pages.
xdotool mousemove --window "$wid" 300 17 click 1
poll title_is "Neuer Tab – Tamrel" || fail "the second tab"
xdotool key ctrl+l
xdotool type --delay 5 "$base/eins.html"
xdotool key Return
poll title_is "Seite Eins – Tamrel" || fail "eins.html did not load in the second tab"
xdotool mousemove --window "$wid" 100 17 click 1
poll title_is "Anker – Tamrel" || fail "back to the first tab"
xdotool key ctrl+w
poll title_is "Seite Eins – Tamrel" || fail "closing the first tab"
xdotool windowclose "$wid"
ended_with 0
python3 - "$HOME/.tamrel" "$base" <<'PY' || fail "a history record carries another page's title"
import glob, sys
home, base = sys.argv[1:3]
data = b''.join(open(p, 'rb').read() for p in glob.glob(home + '/verlauf*'))
def title_after(addr):
    i = data.rfind(addr.encode())
    return data[i:i + 200] if i >= 0 else b''
a, e = title_after(base + '/anker.html'), title_after(base + '/eins.html')
ok = a and e and b'Anker' in a[:80] and b'Seite Eins' not in a[:80] and b'Seite Eins' in e[:80] and b'Anker' not in e[:80]
if not ok:
    print('anker:', a[:80], 'eins:', e[:80])
sys.exit(0 if ok else 1)
PY
pass "history records keep their own titles"

# A page whose image the server holds back: its first frame already shows its own title (and the
# field its address), not the page before it's while the load goes on.
{
  echo '<!doctype html><title>Gehalten</title><style>body{margin:0;font:18px sans-serif}</style>'
  echo '<h1>Gehalten</h1><img src="halt.png" width="50" height="50">'
  for i in $(seq 1 50); do echo "<p>Absatz $i.</p>"; done
} > "$T/www/gehalten.html"
mkfifo "$T/www/frei"
start "$base/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "eins.html did not load"
poll shot >/dev/null
before=$(area)
xdotool key ctrl+l
xdotool type --delay 5 "$base/gehalten.html"
xdotool key Return
page_changed() { shot >/dev/null && [ "$(area)" != "$before" ]; }
poll page_changed || fail "the held page's first frame did not show"
poll_short title_is "Gehalten – Tamrel" || fail "the new page shows under the old title: $(xdotool getwindowname "$wid")"
xdotool key ctrl+l
poll_short title_is "$base/gehalten.html – Tamrel" || fail "the new page shows under the old address: $(xdotool getwindowname "$wid")"
xdotool key Escape
timeout 15 sh -c 'echo go > "$1"' _ "$T/www/frei" || fail "the browser never asked for the held image"
kill -TERM "$bpid"
ended_with 0
pass "the field and the title change with the new page's first frame"

# A page opened after Back takes the place of the entries ahead of it, typed or followed: A, B,
# Back, C, Back shows A, Forward shows C and a second Forward goes nowhere. The server has no
# favicon: its 404 is asked for once in the run, not again on each Back, Forward or tab switch.
back() { xdotool mousemove --window "$wid" 22 54 click 1; }
fwd() { xdotool mousemove --window "$wid" 58 54 click 1; }
stays() { sleep 0.5; title_is "$1" || fail "$2: $(xdotool getwindowname "$wid")"; }
: > "$T/req.log"
start "$base/eins.html" --laut=1
poll title_is "Seite Eins – Tamrel" || fail "eins.html did not load"
favicon_asked() { [ "$(asked favicon.ico)" -ge 1 ]; }
poll favicon_asked || fail "the favicon was never asked for"
poll stable || fail "the window does not settle"
fav0=$(asked favicon.ico)
xdotool mousemove --window "$wid" 200 200 click 1
poll title_is "Seite Zwei – Tamrel" || fail "the link to zwei.html was not followed"
back
poll title_is "Seite Eins – Tamrel" || fail "Back did not return to eins.html"
xdotool key ctrl+l
xdotool type --delay 5 "$base/anker.html"
xdotool key Return
poll title_is "Anker – Tamrel" || fail "the typed address did not load"
back
poll title_is "Seite Eins – Tamrel" || fail "Back after a typed page went elsewhere than the page before it: $(xdotool getwindowname "$wid")"
fwd
poll title_is "Anker – Tamrel" || fail "Forward did not return to the typed page"
fwd
stays "Anker – Tamrel" "a second Forward found an entry left behind by Back"
back
poll title_is "Seite Eins – Tamrel" || fail "Back to eins.html"
xdotool mousemove --window "$wid" 200 200 click 1
poll title_is "Seite Zwei – Tamrel" || fail "the link to zwei.html was not followed after Back"
back
poll title_is "Seite Eins – Tamrel" || fail "Back after a followed link: $(xdotool getwindowname "$wid")"
fwd
poll title_is "Seite Zwei – Tamrel" || fail "Forward did not return to the followed link's page"
fwd
stays "Seite Zwei – Tamrel" "a second Forward after a followed link found the typed page left behind"
pass "a page opened after Back replaces the entries ahead of it"

# A download keeps the page shown before it: its picture, title, address and entry; the head row
# shows where the file went, its name kept when the path is too long for the room.
head -c 3000 /dev/urandom > "$T/www/bericht.bin"
xdotool mousemove --window "$wid" 1300 950
xdotool key Next
poll stable || fail "the window does not settle"
kept=$(area)
headrow=$($xwdt hash "$T/shot.xwd" 0 36 1400 44)
xdotool key ctrl+l
xdotool type --delay 5 "$base/bericht.bin"
xdotool key Return
poll test -s "$HOME/Downloads/bericht.bin" || fail "the download was not saved"
cmp -s "$T/www/bericht.bin" "$HOME/Downloads/bericht.bin" || fail "the download's bytes differ"
said() { shot >/dev/null && [ "$($xwdt hash "$T/shot.xwd" 0 36 1400 44)" != "$headrow" ]; }
poll said || fail "the head row says nothing of the download"
poll title_is "Seite Zwei – Tamrel" || fail "the download took the window title: $(xdotool getwindowname "$wid")"
[ "$(area)" = "$kept" ] || fail "the download changed the page area"
# The message lies in the field's right half, clear of the star and the zoom badge.
W=$($xwdt size "$T/shot.xwd" | cut -d' ' -f1)
fw=$((W - 166))
[ "$(xwd_ink $((118 + fw / 2 - 4)) 44 $((fw / 2 - 100)) 24)" -gt 30 ] || fail "no download message in the field"
xdotool key ctrl+l
poll title_is "$base/zwei.html – Tamrel" || fail "the field does not show the page's address: $(xdotool getwindowname "$wid")"
xdotool key Escape
poll_short title_is "Seite Zwei – Tamrel" || { xdotool key Escape; poll title_is "Seite Zwei – Tamrel"; } || fail "Escape"
back
poll title_is "Seite Eins – Tamrel" || fail "Back after the download did not go to the page before zwei.html"
fwd
poll title_is "Seite Zwei – Tamrel" || fail "Forward after the download"
fwd
stays "Seite Zwei – Tamrel" "the download left a history entry"
pass "a download keeps the page, its title, address and entry, and says where the file went"

xdotool key ctrl+t
poll title_is "Neuer Tab – Tamrel" || fail "Ctrl+T opened no tab"
xdotool mousemove --window "$wid" 100 17 click 1
poll title_is "Seite Zwei – Tamrel" || fail "the click on the first tab did not switch to it"
xdotool mousemove --window "$wid" 300 17 click 1
poll title_is "Neuer Tab – Tamrel" || fail "the click on the second tab did not switch to it"
xdotool mousemove --window "$wid" 100 17 click 1
poll title_is "Seite Zwei – Tamrel" || fail "the click on the first tab did not switch to it"
poll stable || fail "the window does not settle"
[ "$(asked favicon.ico)" = "$fav0" ] || fail "the missing favicon was asked for again: $(grep -c favicon "$T/req.log") requests"
[ "$(grep -c '^FAVICON  0 0$' "$T/run.log")" = 1 ] || fail "the missing favicon was fetched more than once in the run"
grep -q '^FAVICON  0 -1$' "$T/run.log" || fail "no load found the favicon's miss remembered"
kill -TERM "$bpid"
ended_with 0
pass "a favicon that answered 404 is not asked for again"

kill "$spid"; wait "$spid" 2>/dev/null || true; spid=""

# Every key the chrome shows works: the menu's Ctrl+Q ends the run with 0.
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "eins.html did not load"
xdotool key ctrl+q
ended_with 0
pass "Ctrl+Q ends the run"

# The menu's "Auf Aktualisierung prüfen" runs the start-up check: the updater beside the program is
# started in check mode; without one, the head row says it is missing.
menu_row() {  # opens the menu and clicks row $1
  local W
  W=$($xwdt size "$T/shot.xwd" | cut -d' ' -f1)
  xdotool mousemove --window "$wid" $((W - 24)) 54 click 1
  menu_open() { shot >/dev/null && [ "$(count f0f1f2 $((W - 250)) 120 230 200)" -gt 30000 ]; }
  poll menu_open || fail "the menu did not open"
  xdotool mousemove --window "$wid" $((W - 150)) $((74 + 6 + 32 * $1 + 16)) click 1
}
mkdir -p "$T/bin"
cp "$bin" "$T/bin/tamrel"
printf '#!/bin/sh\necho "$@" > "%s"\nexit 0\n' "$T/upd.txt" > "$T/bin/tamrel-update"
chmod +x "$T/bin/tamrel-update"
bin_saved=$bin
bin=$T/bin/tamrel
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "eins.html did not load"
poll shot >/dev/null
menu_row 4
poll test -s "$T/upd.txt" || fail "the menu's update check did not start the updater"
grep -qx -- "--pruefen" "$T/upd.txt" || fail "the updater was not started in check mode: $(cat "$T/upd.txt")"
kill -TERM "$bpid"
ended_with 0
rm "$T/bin/tamrel-update"
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "eins.html did not load"
xdotool mousemove --window "$wid" 300 300
poll stable || fail "the window does not settle"
head0=$($xwdt hash "$T/shot.xwd" 0 36 1400 44)
menu_row 4
said() { shot >/dev/null && [ "$($xwdt hash "$T/shot.xwd" 0 36 1400 44)" != "$head0" ]; }
xdotool mousemove --window "$wid" 300 300
poll said || fail "a missing updater is not reported"
kill -TERM "$bpid"
ended_with 0
bin=$bin_saved
pass "the menu's update check runs the updater, a missing one is reported"

# The strip's side has one place: chosen in the menu, set back with Ctrl+E, it stays on top after a
# restart.
bar=f0f1f2
column() { shot >/dev/null && [ "$(count $bar 0 200 230 100)" -gt 15000 ]; }
ontop() { shot >/dev/null && [ "$(count $bar 0 200 230 100)" -lt 1000 ] && [ "$(count $bar 400 2 300 28)" -gt 7000 ]; }
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "eins.html did not load"
poll shot >/dev/null
menu_row 1
poll column || fail "the menu's entry did not move the strip to the left"
xdotool key ctrl+e
poll ontop || fail "Ctrl+E did not bring the strip back on top"
kill -TERM "$bpid"
ended_with 0
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "eins.html did not load"
xdotool mousemove --window "$wid" 600 400
poll ontop || fail "after a restart the strip is at the left again: Ctrl+E's side was lost"
kill -TERM "$bpid"
ended_with 0
pass "the strip's side from the menu and from Ctrl+E survives a restart"

# With the strip as a left column, the suggestion list drops from the field over the column: it is
# drawn above it, its first words not hidden, also after the caret blinked.
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "eins.html did not load"
xdotool key ctrl+e
poll column || fail "Ctrl+E did not move the strip to the left"
xdotool mousemove --window "$wid" 600 400
poll stable || fail "the window does not settle"
strip_part=$($xwdt hash "$T/shot.xwd" 150 50 70 60)
xdotool key ctrl+l
xdotool type --delay 5 "eins"
poll title_is "eins – Tamrel" || fail "typing eins: $(xdotool getwindowname "$wid")"
over_strip() { shot >/dev/null && [ "$($xwdt hash "$T/shot.xwd" 150 50 70 60)" != "$strip_part" ]; }
poll over_strip || fail "the suggestion list is not drawn over the left column"
sleep 1.2  # the caret blinks and the head row with the column is drawn again
over_strip || fail "the column covered the suggestion list when the head row was drawn again"
xdotool key Escape Escape ctrl+e
poll ontop || fail "Ctrl+E did not bring the strip back on top"
kill -TERM "$bpid"
ended_with 0
pass "the suggestion list lies above a left-column strip"

# HTTPS first: a typed address without a scheme is asked over HTTPS, and over HTTP when HTTPS does
# not answer. One server speaks TLS with a certificate of the test CA (the trust file the browser
# is given), one plain HTTP and notes every TLS hello it is sent before closing at once.
if command -v openssl >/dev/null; then
  (cd "$T" && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > ext &&
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem \
      -days 2 -subj /CN=TamrelNavCA >/dev/null 2>&1 &&
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout srv.key -out srv.csr \
      -subj /CN=localhost >/dev/null 2>&1 &&
    openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 \
      -extfile ext >/dev/null 2>&1) || fail "the test CA cannot be made"
  mkdir -p "$T/sicher" "$T/klar"
  echo '<!doctype html><title>Sicher</title><p>Diese Seite kam verschluesselt.</p>' > "$T/sicher/s.html"
  echo '<!doctype html><title>Klar</title><p>Diese Seite kam unverschluesselt.</p>' > "$T/klar/k.html"
  for d in sicher klar; do
    {
      echo '<!doctype html><title>Lang</title><style>body{margin:0;font:18px sans-serif} #b5{height:300px;background:#c33333}</style>'
      for i in $(seq 1 150); do echo "<p>Absatz $i vor dem Ziel.</p>"; done
      echo '<div id="b5">Ziel</div>'
      for i in $(seq 1 150); do echo "<p>Absatz $i nach dem Ziel.</p>"; done
    } > "$T/$d/lang.html"
  done
  cat > "$T/serve2.py" <<'PY'
import http.server, os, socket, ssl, sys
mode, root, portfile, log = sys.argv[1:5]
class H(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def handle(self):
        if mode == 'klar' and self.connection.recv(1, socket.MSG_PEEK) == b'\x16':
            with open(log, 'a') as f:
                f.write('TLS\n')
            return  # a TLS hello to a plain server: closed at once
        super().handle()
    def log_message(self, fmt, *a):
        with open(log, 'a') as f:
            f.write(self.requestline + '\n')
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
if mode == 'sicher':
    c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    c.load_cert_chain(os.path.join(os.path.dirname(portfile), 'srv.pem'), os.path.join(os.path.dirname(portfile), 'srv.key'))
    s.socket = c.wrap_socket(s.socket, server_side=True)
open(portfile + '.tmp', 'w').write(str(s.server_address[1]))
os.rename(portfile + '.tmp', portfile)
s.serve_forever()
PY
  : > "$T/sicher.log"
  : > "$T/klar.log"
  python3 "$T/serve2.py" sicher "$T/sicher" "$T/sport" "$T/sicher.log" &
  s2pid=$!
  python3 "$T/serve2.py" klar "$T/klar" "$T/kport" "$T/klar.log" &
  k2pid=$!
  trap 'kill "$s2pid" "$k2pid" 2>/dev/null || true; cleanup' EXIT
  poll test -s "$T/sport" || fail "the TLS server did not start"
  poll test -s "$T/kport" || fail "the plain server did not start"
  sport=$(cat "$T/sport") kport=$(cat "$T/kport")
  start "$T/eins.html" "$T/ca.pem" --laut=1
  poll title_is "Seite Eins – Tamrel" || fail "the first page with a trust file"
  xdotool key ctrl+l
  xdotool type --delay 5 "127.0.0.1:$sport/s.html"
  xdotool key Return
  poll title_is "Sicher – Tamrel" || fail "a typed address without a scheme did not go over HTTPS: $(xdotool getwindowname "$wid")"
  grep -q "GET /s.html" "$T/sicher.log" || fail "the TLS server was not asked"
  xdotool key ctrl+l
  xdotool type --delay 5 "127.0.0.1:$kport/k.html"
  xdotool key Return
  poll title_is "Klar – Tamrel" || fail "HTTP after HTTPS failed did not load: $(xdotool getwindowname "$wid")"
  [ "$(grep -c '^TLS$' "$T/klar.log")" = 1 ] || fail "the plain server was not asked over HTTPS first: $(cat "$T/klar.log")"
  grep -q "GET /k.html" "$T/klar.log" || fail "the plain server was not asked over HTTP"
  grep -q "^HTTPSZURUECK 1 1" "$T/run.log" || fail "no fallback with the warning was noted"
  # The field shows the address the page came from.
  xdotool key ctrl+l
  poll title_is "http://127.0.0.1:$kport/k.html – Tamrel" || fail "the field does not show the HTTP address: $(xdotool getwindowname "$wid")"
  xdotool key Escape
  # A typed fragment survives HTTPS first and the fallback to HTTP: the page opens at its target
  # and the field shows the address with it.
  for typed in "localhost:$sport/lang.html#b5" "127.0.0.1:$kport/lang.html#b5"; do
    want="https://$typed"
    [ "${typed#127.0.0.1:$kport}" != "$typed" ] && want="http://$typed"
    xdotool key ctrl+l
    xdotool type --delay 5 "$typed"
    xdotool key Return
    poll title_is "Lang – Tamrel" || fail "$typed did not load: $(xdotool getwindowname "$wid")"
    xdotool mousemove --window "$wid" 1300 950
    poll target_shown || fail "$typed opens at the top, not at its target"
    xdotool key ctrl+l
    poll title_is "$want – Tamrel" || fail "the field dropped the fragment of $typed: $(xdotool getwindowname "$wid")"
    xdotool key Escape
    poll_short title_is "Lang – Tamrel" || { xdotool key Escape; poll title_is "Lang – Tamrel"; } || fail "Escape"
    xdotool key Home
    poll target_hidden || fail "Home did not leave the target"
  done
  kill -TERM "$bpid"
  ended_with 0
  kill "$s2pid" "$k2pid" 2>/dev/null || true
  pass "a typed address goes over HTTPS first and falls back to HTTP when HTTPS does not answer, its fragment kept"
else
  echo "shell_nav: skipped: HTTPS first (no openssl for the test CA)"
fi

# A broken profile: FIFOs in place of the settings and of a store's files, a directory where the
# history's next copy belongs. The window still comes up, SIGTERM still ends it, and the history
# of the run is on disk afterwards.
home_saved=$HOME
export HOME=$T/home2
mkdir -p "$HOME/.tamrel"
chmod 700 "$HOME/.tamrel"
mkfifo "$HOME/.tamrel/einstellungen" "$HOME/.tamrel/lesez.1" "$HOME/.tamrel/leiste"
mkdir -p "$HOME/.tamrel/verlauf.1/x"
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "with FIFOs in the profile the page did not load"
kill -TERM "$bpid"
ended_with 0
grep -qa "eins.html" "$HOME/.tamrel/verlauf.2" || fail "the history was not saved around the blocked copy"
start "$T/zwei.html"
poll title_is "Seite Zwei – Tamrel" || fail "the second run on the broken profile"
kill -TERM "$bpid"
ended_with 0
grep -qa "zwei.html" "$HOME/.tamrel/verlauf.2" || fail "the second run's history was not saved"
grep -qa "eins.html" "$HOME/.tamrel/verlauf.2" || fail "the first run's history was lost"
# A lock that cannot be taken: the run refuses the profile with status 7 and says why.
rm -rf "$HOME/.tamrel/sperre"
mkdir "$HOME/.tamrel/sperre"
rc=0
timeout 20 "$bin" "$T/eins.html" --update=a >"$T/run.log" 2>&1 || rc=$?
[ "$rc" = 7 ] || fail "a lock that cannot be taken: exit status $rc, not 7"
grep -q "sperren" "$T/run.log" || fail "the refused profile is not explained: $(cat "$T/run.log")"
export HOME=$home_saved
pass "a broken profile: FIFOs, a blocked copy and a lock that cannot be taken"

echo "shell_nav: all window tests passed"
