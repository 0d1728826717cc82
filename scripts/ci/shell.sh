#!/usr/bin/env bash
# The browser window under Xvfb, driven by xdotool as a person would and checked on xwd
# screenshots: the first page shows, Ctrl+L with an address and Return loads it, a link click
# follows and the back button returns, Ctrl+T and Ctrl+W open and close a tab, the address
# field's editing keys and undo, the suggestion list while typing, the command bar, the tab strip on
# top and on the left switches and closes tabs, a resting pointer shows the tab card, the main menu
# opens and runs an entry, the star bookmarks the page, Ctrl with plus zooms, the wheel and Page
# Down scroll, a resize lays the page out anew, closing the window and SIGTERM end the run with 0,
# Ctrl+L and typing are served while a page still loads; and the off-screen batch render. Every
# wait polls with a time-out.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
step=shell
source "$root/scripts/ci/window_enter.bash"
source "$root/scripts/ci/window_lib.bash"

# The first page shows.
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "first page title: $(xdotool getwindowname "$wid")"
# The title can show a moment before the first paint reaches the window.
link_drawn() { shot >/dev/null && [ "$($xwdt ink "$T/shot.xwd" 100 100 400 200)" -gt 900 ]; }
poll link_drawn || fail "the link block is not drawn ($($xwdt ink "$T/shot.xwd" 100 100 400 200))"
h0=$(shot)
pass "first page shows"

# A click on the link follows it; the head row's back button returns.
xdotool mousemove --window "$wid" 200 200 click 1
poll title_is "Seite Zwei – Tamrel" || fail "the link was not followed"
xdotool mousemove --window "$wid" 22 54 click 1  # the back button: head row below the tab row
poll title_is "Seite Eins – Tamrel" || fail "back did not return"
pass "link click and back"

# Right and middle presses act as left ones: a right click follows the link, a middle click on the
# back button returns.
xdotool mousemove --window "$wid" 200 200 click 3
poll title_is "Seite Zwei – Tamrel" || fail "a right click did not follow the link"
# The right click's page took the place of the entry Back had left: one press goes back.
xdotool mousemove --window "$wid" 22 54 click 2
poll title_is "Seite Eins – Tamrel" || fail "a middle click on back did not return"
pass "right and middle clicks act as left ones"

# Ctrl+L, an address and Return.
xdotool key ctrl+l
xdotool type --delay 5 "file://$T/zwei.html"
xdotool key Return
poll title_is "Seite Zwei – Tamrel" || fail "the typed address was not loaded: $(xdotool getwindowname "$wid")"
pass "address typed and loaded"

# The wheel and Page Down scroll; Page Up back to the top, where the rows shifted and painted
# on the way give the same picture as the first whole paint.
# The pointer rests over the page first, so that the head row shows no hover in either picture.
xdotool mousemove --window "$wid" 300 300
stable() { local a; a=$(shot) && sleep 0.2 && [ "$(shot)" = "$a" ]; }
poll stable || fail "the window does not settle"
top=$(shot)
xdotool click 5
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

# Ctrl with the wheel zooms in (forward) and out (back) and never scrolls: the picture comes back.
poll stable || fail "the window does not settle"
h=$(shot)
xdotool mousemove --window "$wid" 300 300 keydown ctrl click 4 keyup ctrl
poll changed "$h" || fail "Ctrl+wheel forward did not zoom"
xdotool keydown ctrl click 5 keyup ctrl
poll same "$h" || fail "Ctrl+wheel back did not return to the picture before"
pass "Ctrl+wheel zooms in and out without scrolling"

# Ctrl+T opens a tab, Ctrl+W closes it.
xdotool key ctrl+t
poll title_is "Neuer Tab – Tamrel" || fail "Ctrl+T opened no tab"
xdotool key ctrl+w
poll title_is "Seite Zwei – Tamrel" || fail "Ctrl+W did not close the tab"
pass "Ctrl+T and Ctrl+W"

# The address field's editor: the window title shows the field's text while it has the keyboard.
ink() { $xwdt ink "$T/shot.xwd" "$@"; }
xdotool key ctrl+l
xdotool type --delay 5 "_x_"
poll title_is "_x_ – Tamrel" || fail "typing into the field: $(xdotool getwindowname "$wid")"
xdotool key BackSpace ctrl+a ctrl+x
poll title_is " – Tamrel" || fail "select all and cut: $(xdotool getwindowname "$wid")"
xdotool key ctrl+z
poll title_is "_x – Tamrel" || fail "undo: $(xdotool getwindowname "$wid")"
xdotool key Home Delete End
xdotool type --delay 5 "y"
poll title_is "xy – Tamrel" || fail "caret keys: $(xdotool getwindowname "$wid")"
# The first Escape closes an open suggestion list, the next leaves the field.
xdotool key Escape
poll_short() { for _ in $(seq 20); do "$@" && return 0; sleep 0.1; done; return 1; }
poll_short title_is "Seite Zwei – Tamrel" || { xdotool key Escape; poll title_is "Seite Zwei – Tamrel"; } ||
  fail "Escape did not leave the field"
pass "address field editing"

# Typing opens the suggestion list from the history; Down selects a row and Return loads it.
poll shot >/dev/null
[ "$(ink 150 80 250 28)" -lt 50 ] || fail "the page under the suggestion list is not blank"
xdotool key ctrl+l
xdotool type --delay 5 "eins"
poll title_is "eins – Tamrel" || fail "typing eins: $(xdotool getwindowname "$wid")"
list_shown() { shot >/dev/null && [ "$(ink 150 80 250 28)" -gt 20 ]; }
poll list_shown || fail "no suggestion list under the field"
row_selected() { shot >/dev/null && [ "$(ink 500 84 300 20)" -gt 900 ]; }
xdotool key Down
poll row_selected || fail "Down did not select the suggestion"
xdotool key Return
poll title_is "Seite Eins – Tamrel" || fail "Return did not load the suggestion: $(xdotool getwindowname "$wid")"
pass "suggestions while typing"

# Ctrl+K opens the command bar over the page; Escape closes it; typing filters, Return loads.
poll shot >/dev/null
h=$(shot)
xdotool key ctrl+k
bar_shown() { shot >/dev/null && [ "$($xwdt hash "$T/shot.xwd" 330 100 620 36)" != "$hb" ]; }
hb=$($xwdt hash "$T/shot.xwd" 330 100 620 36)
poll bar_shown || fail "Ctrl+K opened no command bar"
xdotool key Escape
poll_same() { [ "$(shot)" = "$h" ]; }
poll poll_same || fail "Escape did not close the command bar"
xdotool key ctrl+k
xdotool type --delay 5 "zwei"
xdotool key Return
poll title_is "Seite Zwei – Tamrel" || fail "the command bar did not load its match: $(xdotool getwindowname "$wid")"
pass "command bar"

# The tab strip on top: tab 0 at x 0..198, the new-tab button after the tabs, close boxes.
bar=f0f1f2 page=ffffff accent=1569d5
count() { $xwdt count "$T/shot.xwd" "$@"; }
xdotool mousemove --window "$wid" 220 17 click 1  # the new-tab button beside one tab: x 205..235
poll title_is "Neuer Tab – Tamrel" || fail "the new-tab button opened no tab"
xdotool mousemove --window "$wid" 100 17 click 1
poll title_is "Seite Zwei – Tamrel" || fail "a click on the first tab did not switch to it"
poll shot >/dev/null
[ "$(count $page 2 2 190 28)" -gt 3000 ] || fail "the active tab is not drawn in the page colour"
xdotool mousemove --window "$wid" 380 17 click 1  # the second tab's close box (x 372..388)
poll title_is "Seite Zwei – Tamrel" || fail "closing the second tab lost the first"
poll shot >/dev/null
[ "$(count $bar 205 2 190 28)" -gt 3000 ] || fail "the closed tab is still drawn"
pass "tab strip on top: open, switch, close"

# Resting on a tab shows its card below the head row; leaving the tab closes it.
xdotool mousemove --window "$wid" 100 17
card() { shot >/dev/null && [ "$(count $bar 110 80 180 40)" -gt 4000 ]; }
poll card || fail "no tab card after resting on a tab"
xdotool mousemove --window "$wid" 600 400
nocard() { shot >/dev/null && [ "$(count $bar 110 80 180 40)" -lt 1000 ]; }
poll nocard || fail "the tab card did not close"
pass "tab card on a resting pointer"

# Closing a tab takes its card with it: Ctrl+W, and a press on the close box the pointer rests on.
card2() { shot >/dev/null && [ "$(count $bar $1 80 180 40)" -gt 4000 ]; }
nocard2() { shot >/dev/null && [ "$(count $bar $1 80 180 40)" -lt 1000 ]; }
xdotool key ctrl+t
poll title_is "Neuer Tab – Tamrel" || fail "Ctrl+T opened no tab"
xdotool mousemove --window "$wid" 300 17
poll card2 310 || fail "no card on the second tab"
xdotool key ctrl+w
poll title_is "Seite Zwei – Tamrel" || fail "Ctrl+W did not close the tab"
poll nocard2 310 || fail "the closed tab's card stays after Ctrl+W"
xdotool key ctrl+t
poll title_is "Neuer Tab – Tamrel" || fail "Ctrl+T opened no tab"
xdotool mousemove --window "$wid" 380 17
poll card2 390 || fail "no card on the second tab's close box"
xdotool click 1
poll title_is "Seite Zwei – Tamrel" || fail "the close box did not close the tab"
poll nocard2 390 || fail "the closed tab's card stays after its close box"
sleep 0.8  # longer than the rest a card waits for
nocard2 390 || fail "a card came up again where the closed tab was"
xdotool mousemove --window "$wid" 600 400
pass "closing a tab hides its card"

# Ctrl+E moves the strip to a column at the left; the page moves right; a click on the column's
# head collapses it; Ctrl+E brings the row back.
xdotool key ctrl+e
poll shot >/dev/null
moved() { shot >/dev/null && [ "$(count $bar 0 200 230 100)" -gt 15000 ]; }
poll moved || fail "no tab column at the left"
[ "$(count $page 4 72 230 28)" -gt 3000 ] || fail "the active tab is not in the column"
xdotool mousemove --window "$wid" 20 52 click 1
collapsed() { shot >/dev/null && [ "$(count $bar 40 200 190 100)" -lt 1000 ]; }
poll collapsed || fail "the column did not collapse"
xdotool mousemove --window "$wid" 20 52 click 1
poll moved || fail "the column did not expand"
# Beside the column the page scrolls too: the rows shifted on the way down and back up give the
# same picture as the whole paint at the top.
xdotool mousemove --window "$wid" 600 400 key Home
poll stable || fail "the window does not settle"
left=$(shot)
xdotool click 5 click 5
poll changed "$left" || fail "the wheel did not scroll beside the column"
poll stable || fail "the window does not settle"
xdotool key Home
poll same "$left" || fail "scrolled back beside the column, the page differs from its first paint"
xdotool key ctrl+e
ontop() { shot >/dev/null && [ "$(count $bar 0 200 230 100)" -lt 1000 ] && [ "$(count $bar 400 2 300 28)" -gt 7000 ]; }
poll ontop || fail "the strip did not return to the top"
pass "tab strip at the left: column, collapse, scrolling beside it, back on top"

# The main menu: the button at the head row's right end opens it; "Neuer Reiter" opens a tab.
W=$($xwdt size "$T/shot.xwd" | cut -d' ' -f1)
xdotool mousemove --window "$wid" $((W - 24)) 54 click 1
menu_open() { shot >/dev/null && [ "$(count $bar $((W - 250)) 120 230 200)" -gt 30000 ]; }
poll menu_open || fail "the menu did not open"
xdotool mousemove --window "$wid" $((W - 150)) $((74 + 6 + 16)) click 1
poll title_is "Neuer Tab – Tamrel" || fail "the menu entry did not open a tab"
xdotool key ctrl+w
poll title_is "Seite Zwei – Tamrel" || fail "Ctrl+W after the menu"
pass "main menu opens and runs an entry"

# The star bookmarks the page shown and saves the bookmark store at once.
star_x=$((W - 78))  # the field is W - 166 wide; the star's box ends 2 inside its right end
# The count before the click from a settled window: under load the repaint after Ctrl+W can still
# be on its way.
poll stable || fail "the window does not settle before the star"
before=$(count $accent $((star_x)) 42 28 24)
xdotool mousemove --window "$wid" $((star_x + 14)) 54 click 1
filled() { shot >/dev/null && [ "$(count $accent $((star_x)) 42 28 24)" -gt $((before + 40)) ]; }
poll filled || fail "the star was not filled"
grep -qs "zwei.html" "$HOME"/.tamrel/lesez.* || fail "the bookmark was not saved"
pass "star bookmarks the page"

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

# Without an address: the new-tab page, then the about page typed; SIGTERM ends the run like closing
# the window.
start
poll title_is "Neuer Tab – Tamrel" || fail "no new-tab page without an address"
xdotool key ctrl+l
xdotool type --delay 5 "tamrel://ueber"
xdotool key Return
poll title_is "Über Tamrel – Tamrel" || fail "the about page was not built: $(xdotool getwindowname "$wid")"
kill -TERM "$bpid"
ended_with 0
pass "new-tab and about pages; SIGTERM exits 0"

# While a page loads, Ctrl+L and typing are served at once, also behind wheel notches that wait
# for the page: the server holds the page back until the field shows the typed text; the field
# keeps it when the page arrives, and the notches scroll the page then.
cat > "$T/halt.py" <<'PY'
import http.server, sys
fifo, portfile, page = sys.argv[1:4]
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path != '/halt.html':
            self.send_error(404)
            return
        open(fifo).read()  # until the test lets the page go
        body = open(page, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Connection', 'close')
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(('127.0.0.1', 0), H)
open(portfile + '.tmp', 'w').write(str(s.server_address[1]))
import os; os.rename(portfile + '.tmp', portfile)
s.serve_forever()
PY
{
  echo '<!doctype html><title>Gehalten</title><style>body{font:18px sans-serif}</style><h1>Gehalten</h1>'
  for i in $(seq 1 2000); do echo "<p>Absatz $i: eine lange Seite, die der Server erst spät schickt.</p>"; done
} > "$T/halt.html"
mkfifo "$T/frei"
python3 "$T/halt.py" "$T/frei" "$T/port" "$T/halt.html" &
spid=$!
poll test -s "$T/port" || fail "the holding server did not start"
start "http://127.0.0.1:$(cat "$T/port")/halt.html"
poll shot >/dev/null
field0=$(ink 140 44 300 20)
xdotool mousemove --window "$wid" 300 300 click 5 click 5
xdotool key ctrl+l
xdotool type --delay 5 "abcdefghij"
poll title_is "abcdefghij – Tamrel" || fail "Ctrl+L and typing while the page loads: $(xdotool getwindowname "$wid")"
typed() { shot >/dev/null && [ "$(ink 140 44 300 20)" -gt "$field0" ]; }
poll typed || fail "the field does not show the text typed while the page loads"
[ "$(ink 0 80 700 400)" -lt 5 ] || fail "the page showed before the server sent it"
timeout 15 sh -c 'echo go > "$1"' _ "$T/frei" || fail "the browser never asked the holding server for the page"
poll title_is "Gehalten – Tamrel" || fail "the held page did not load: $(xdotool getwindowname "$wid")"
page_shown() { shot >/dev/null && [ "$(ink 0 80 700 400)" -gt 5 ]; }
poll page_shown || fail "the held page is not drawn"
xdotool type --delay 5 "k"
poll title_is "abcdefghijk – Tamrel" || fail "the field lost the text typed during the load: $(xdotool getwindowname "$wid")"
# The wheel notches given during the load scrolled the page once it was there: Home changes it.
xdotool key Escape
poll_short title_is "Gehalten – Tamrel" || { xdotool key Escape; poll title_is "Gehalten – Tamrel"; } ||
  fail "Escape did not leave the field"
poll stable || fail "the window does not settle"
area=$($xwdt hash "$T/shot.xwd" 0 80 700 400)
xdotool key Home
top_differs() { shot >/dev/null && [ "$($xwdt hash "$T/shot.xwd" 0 80 700 400)" != "$area" ]; }
poll top_differs || fail "the wheel notches given while the page loaded did not scroll it"
kill -TERM "$bpid"
ended_with 0
kill "$spid"; wait "$spid" 2>/dev/null || true; spid=""
pass "Ctrl+L and typing served while a page loads"

# A window manager's close (WM_DELETE_WINDOW) ends the run with 0 and saves the history first; so
# does SIGHUP.
# grep reads the slots itself: behind `cat |` under pipefail, an early match gave cat a SIGPIPE
# and the check a false failure.
visited() { grep -aqs "$1" "$HOME"/.tamrel/verlauf*; }
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "the first page for the close test"
python3 "$root/scripts/ci/wm_delete.py" "$wid" || fail "WM_DELETE_WINDOW could not be sent"
ended_with 0
visited "eins.html" || fail "the history was not saved on WM_DELETE_WINDOW"
start "$T/zwei.html"
poll title_is "Seite Zwei – Tamrel" || fail "the second page for the SIGHUP test"
kill -HUP "$bpid"
ended_with 0
visited "zwei.html" || fail "the history was not saved on SIGHUP"
pass "WM_DELETE_WINDOW and SIGHUP save, then exit 0"

# A close ends a load that waits on a silent server at once, not when the load gives up.
rm -f "$T/port" "$T/frei"
mkfifo "$T/frei"
python3 "$T/halt.py" "$T/frei" "$T/port" "$T/halt.html" &
spid=$!
poll test -s "$T/port" || fail "the holding server did not start"
start "http://127.0.0.1:$(cat "$T/port")/halt.html"
sleep 1
t0=$(date +%s%N)
python3 "$root/scripts/ci/wm_delete.py" "$wid" || fail "WM_DELETE_WINDOW could not be sent"
ended_with 0
ms=$(( ($(date +%s%N) - t0) / 1000000 ))
[ "$ms" -lt 3000 ] || fail "closing during a silent load took $ms ms"
kill "$spid"; wait "$spid" 2>/dev/null || true; spid=""
pass "a close ends a load waiting on a silent server ($ms ms)"

# An idle window does not spin: under a tenth of a core over two seconds.
start "$T/eins.html"
poll title_is "Seite Eins – Tamrel" || fail "the first page for the idle test"
poll stable || fail "the window does not settle"
cpu() { awk '{print $14 + $15}' "/proc/$bpid/stat"; }
c0=$(cpu); sleep 2; c1=$(cpu)
[ $((c1 - c0)) -lt 20 ] || fail "the idle window used $((c1 - c0)) ticks in 2 s"
kill -TERM "$bpid"
ended_with 0
pass "an idle window sleeps ($((c1 - c0)) ticks in 2 s)"

# The window takes 8/10 of the work area (no window manager: the 1400x1000 screen), centred; and
# "--theme=" counts its first letter in either case.
start "$T/eins.html" --theme=Dark
poll title_is "Seite Eins – Tamrel" || fail "the first page for the theme test"
geo=$(xdotool getwindowgeometry "$wid" 2>/dev/null)
echo "$geo" | grep -q "Geometry: 1120x800" || fail "window size from the work area: $geo"
echo "$geo" | grep -q "Position: 140,100" || fail "window not centred: $geo"
poll stable || fail "the window does not settle"
dark=$($xwdt mean "$T/shot.xwd" 0 0 1120 30)
kill -TERM "$bpid"; ended_with 0
start "$T/eins.html" --theme=light
poll title_is "Seite Eins – Tamrel" || fail "the first page for the theme test"
poll stable || fail "the window does not settle"
light=$($xwdt mean "$T/shot.xwd" 0 0 1120 30)
kill -TERM "$bpid"; ended_with 0
[ "$dark" -lt 110 ] && [ "$light" -gt 150 ] || fail "--theme=Dark gives $dark, --theme=light $light"
pass "window 1120x800 centred; --theme=Dark and --theme=light ($dark, $light)"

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

# A display that cannot be opened: a batch render never asks for one and writes its image; a
# window run says why and ends with 95 at once, holding no profile lock; without DISPLAY the window
# run draws off-screen.
rm -f "$T/out2.ppm"
DISPLAY=:4711 "$bin" "$T/eins.html" - 0 "$T/out2.ppm" --update=a >"$T/run.log" 2>&1 || fail "batch without a display"
[ -s "$T/out2.ppm" ] || fail "batch without a display wrote no image"
rc=0; DISPLAY=:4711 timeout 10 "$bin" "$T/eins.html" - 0 --update=a >"$T/run.log" 2>&1 || rc=$?
[ "$rc" = 95 ] && grep -q "the display cannot be opened.*:4711" "$T/run.log" || fail "unopenable display: status $rc"
env -u DISPLAY "$bin" "$T/eins.html" - 3 --update=a >"$T/run.log" 2>&1 || fail "window run without DISPLAY"
pass "no display: message and 95, off-screen without DISPLAY"
# The update pill acts: an update the updater reports is installed by a press on the pill; once
# the confirming check is clean the pill asks for a restart, and a press starts a new instance
# and ends this one with 0.
mkdir -p "$T/bin"
cp "$bin" "$T/bin/tamrel"
cat > "$T/bin/tamrel-update" <<SH
#!/bin/sh
case "\$1" in
  --jetzt) touch "$T/installed"; exit 0 ;;
  *) [ -e "$T/installed" ] && exit 0; exit 10 ;;
esac
SH
chmod +x "$T/bin/tamrel-update"
saved_bin=$bin; bin=$T/bin/tamrel
"$bin" "$T/eins.html" --update=s >"$T/run.log" 2>&1 &
bpid=$!
poll find_window || fail "no window for the pill test"
poll title_is "Seite Eins – Tamrel" || fail "the page for the pill test"
sleep 1  # the first check runs at once and reports an update
pill() { xdotool mousemove --window "$wid" 1016 54 click 1; }
pill
poll test -e "$T/installed" || fail "a press on the pill did not install the update"
sleep 2  # the confirming check
pill
ended_with 0
again=""
for _ in $(seq 100); do again=$(pgrep -fx "$T/bin/tamrel" | head -1); [ -n "$again" ] && break; sleep 0.1; done
[ -n "$again" ] || fail "the restart started no new instance"
kill -TERM "$again"; for _ in $(seq 100); do kill -0 "$again" 2>/dev/null || break; sleep 0.1; done
bin=$saved_bin
pass "the update pill installs, then restarts"

# Losing the X server ends the run with 0 after saving the history.
exec 4> >(cat > "$T/display2")
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -noreset >"$T/xvfb2.log" 2>&1 &
x2=$!
for _ in $(seq 100); do [ -s "$T/display2" ] && break; sleep 0.1; done
[ -s "$T/display2" ] || fail "the second Xvfb did not start"
{
  echo '<!doctype html><title>Seite Drei</title><p>Drei</p>'
} > "$T/drei.html"
(
  export DISPLAY=:$(head -1 "$T/display2")
  start "$T/drei.html"
  poll title_is "Seite Drei – Tamrel" || fail "the page for the lost display"
  kill "$x2"; wait "$x2" 2>/dev/null || true
  ended_with 0
  visited "drei.html" || fail "the history was not saved when the X server went away"
) || exit 1
pass "losing the X server saves, then exits 0"
# A wheel notch scrolls by moving the page's picture and painting the rows it uncovers; with
# "--wheelblit=0" the frame after it paints the whole page area (the frame report counts them).
wheel_bands() {
  start "$T/zwei.html" --zeit=1 "$@"
  poll title_is "Seite Zwei – Tamrel" || fail "the long page did not load"
  xdotool mousemove --window "$wid" 300 300
  poll stable || fail "the window does not settle"
  local top
  top=$(shot)
  xdotool click 5
  poll changed "$top" || fail "the wheel did not scroll"
  poll stable || fail "the window does not settle after the wheel"
  kill -TERM "$bpid"
  ended_with 0
  bands=$(sed -n 's/^BILD band_neu //p' "$T/run.log")
  rolls=$(sed -n 's/^BILD behalten //p' "$T/run.log")
  [ -n "$bands" ] || fail "no frame report: $(cat "$T/run.log")"
}
wheel_bands
bands_blit=$bands
wheel_bands --wheelblit=0
[ "$bands" -gt "$bands_blit" ] || fail "--wheelblit=0 painted no more whole frames ($bands, $bands_blit with the scroll path)"
pass "a wheel notch takes the scroll path, with --wheelblit=0 a whole paint"
# A new window size lays the page out incrementally; "--inkrementell=0" builds it anew.
relayouts() {
  start "$T/zwei.html" --zeit=1 "$@"
  poll title_is "Seite Zwei – Tamrel" || fail "the long page did not load"
  poll stable || fail "the window does not settle"
  local before
  before=$(shot)
  xdotool windowsize "$wid" 900 650
  poll changed "$before" || fail "the new size was not laid out"
  poll stable || fail "the window does not settle after the resize"
  kill -TERM "$bpid"
  ended_with 0
  inc=$(sed -n 's/^BILD umbruch_inc //p' "$T/run.log")
  full=$(sed -n 's/^BILD umbruch_voll //p' "$T/run.log")
  [ -n "$inc" ] && [ -n "$full" ] || fail "no relayout counts: $(cat "$T/run.log")"
}
relayouts
[ "$inc" -ge 1 ] && [ "$full" = 0 ] || fail "a resize was not laid out incrementally ($inc, $full)"
relayouts --inkrementell=0
[ "$inc" = 0 ] && [ "$full" -ge 1 ] || fail "--inkrementell=0 still laid out incrementally ($inc, $full)"
pass "a resize lays out incrementally, with --inkrementell=0 the page is built anew"

# The own frame: the window asks the window manager for no decoration and draws its buttons at the
# end of the tab row, whose close button ends the run; "--rahmen=0" keeps the system frame.
motif() { xprop -id "$wid" _MOTIF_WM_HINTS 2>/dev/null; }
start "$T/eins.html" --laut=1
poll title_is "Seite Eins – Tamrel" || fail "the first page with the own frame"
grep -q "^RAHMEN 1 1$" "$T/run.log" || fail "no own frame noted: $(grep RAHMEN "$T/run.log")"
motif | grep -q "= 0x2, 0x0, 0x0, 0x0, 0x0" || fail "the window asked for no undecorated frame: $(motif)"
ww=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
xdotool mousemove --window "$wid" $((ww - 12)) 10 click 1
ended_with 0
start "$T/eins.html" --laut=1 --rahmen=0
poll title_is "Seite Eins – Tamrel" || fail "the first page with the system frame"
grep -q "^RAHMEN 1 -1$" "$T/run.log" || fail "the system frame not noted: $(grep RAHMEN "$T/run.log")"
motif | grep -q "0x2" && fail "--rahmen=0 still asked for no decoration: $(motif)"
xdotool mousemove --window "$wid" $((ww - 12)) 10 click 1
sleep 0.5
kill -0 "$bpid" 2>/dev/null || fail "with the system frame, the tab row's end closed the window"
kill -TERM "$bpid"
ended_with 0
pass "the own frame: no decoration, its close button ends the run; --rahmen=0 keeps the system frame"
echo "shell: all window tests passed"
