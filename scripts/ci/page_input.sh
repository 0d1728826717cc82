#!/usr/bin/env bash
# The page's own input in the window, under Xvfb with xdotool and checked on xwd screenshots: a
# click on a button runs its listener and the page shows the change; typing into a text field
# shows the text with the caret and its keydown and input listeners see it; Tab moves the focus
# to the next field; a click listener that cancels keeps a link from being followed; Enter in a
# GET form submits it to its action with the query. CI runs it as a step of its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
step=page_input
source "$root/scripts/ci/window_enter.bash"
source "$root/scripts/ci/window_lib.bash"

# Blocks of known colours from the top of the page, each 60 pixels high (the fields 40).
cat > "$T/eingabe.html" <<'HTML'
<!doctype html><title>Eingabe</title>
<style>body{margin:0;font:20px sans-serif} div,button,a{display:block;height:60px;width:400px;margin:0;border:0}
button{background:#cccccc} input{display:block;height:40px;width:400px;font:20px sans-serif;margin:0}
.cc33333{background:#c33333} .c33aa33{background:#33aa33} .c3333cc{background:#3333cc}
.caa33aa{background:#aa33aa} .ccc8833{background:#cc8833}</style>
<button id="b">Drück</button><div id="out"></div>
<form action="ziel.html"><input id="q" name="q"></form><div id="kd"></div><div id="echo"></div>
<input id="r"><div id="tabbed"></div>
<a id="l" href="zwei.html" style="background:#eeeeee">Nicht folgen</a><div id="lk"></div>
<script>
function $(id) { return document.getElementById(id); }
$('b').addEventListener('click', function () { $('out').className = 'cc33333'; });
$('q').addEventListener('keydown', function (e) { if (e.key === 'c') $('kd').className = 'c33aa33'; });
$('q').addEventListener('input', function () {
  $('echo').textContent = $('q').value;
  if ($('q').value === 'abc') $('echo').className = 'c3333cc';
});
$('r').addEventListener('focus', function () { $('tabbed').className = 'caa33aa'; });
$('l').addEventListener('click', function (e) { e.preventDefault(); $('lk').className = 'ccc8833'; });
</script>
HTML
cat > "$T/ziel.html" <<'HTML'
<!doctype html><title>Ziel</title><style>body{margin:0} div{height:60px;width:400px} .ok{background:#33aa33}</style>
<div id="d"></div><script>if (location.search === '?q=abc') document.getElementById('d').className = 'ok';</script>
HTML

# The page area's top in the window: the first row of the button's grey.
top=""
find_top() {
  shot >/dev/null || return 1
  local y
  for y in $(seq 40 4 200); do
    if [ "$($xwdt count "$T/shot.xwd" cccccc 20 "$y" 300 1)" -gt 200 ]; then top=$y; return 0; fi
  done
  return 1
}
# colour_shown HEX Y: the block of that colour fills the row band at page height Y.
colour_shown() { shot >/dev/null && [ "$($xwdt count "$T/shot.xwd" "$1" 20 $((top + $2 + 10)) 300 30)" -gt 6000 ]; }

start "$T/eingabe.html"
poll title_is "Eingabe – Tamrel" || fail "eingabe.html did not load: $(xdotool getwindowname "$wid")"
poll find_top || fail "the page is not shown"
# Rows by page height: button 0, out 60, q 120, kd 160, echo 220, r 280, tabbed 320, link 380, lk 440.
at() { xdotool mousemove --window "$wid" 200 $((top + $1)) click 1; }

at 30
poll colour_shown c33333 60 || fail "the button's click listener did not show its change"
pass "a click on a button runs its listener and the page shows it"

ink_q() { shot >/dev/null && $xwdt ink "$T/shot.xwd" 4 $((top + 124)) 300 32; }
# The caret: a column of the field's inside dark over more rows than a glyph of its text covers.
caret_drawn() {
  shot >/dev/null && python3 - "$root/scripts/ci/xwd_tool.py" "$T/shot.xwd" $((top + 122)) <<'PY'
import sys
src = open(sys.argv[1]).read()
exec(src[:src.rindex('main()')])
y0 = int(sys.argv[3])
w, h, rows = read(sys.argv[2], y0, y0 + 36)
best = 0
for x in range(4, 300):
    run = 0
    for r in rows:
        run = run + 1 if sum(r[x * 3:x * 3 + 3]) < 300 else 0
        best = max(best, run)
sys.exit(0 if best >= 17 else 1)
PY
}
before=$(ink_q)
at 140
xdotool type --delay 50 abc
poll colour_shown 33aa33 160 || fail "the field's keydown listener did not see the key"
poll colour_shown 3333cc 220 || fail "the field's input listener did not see the text 'abc'"
more_ink() { [ "$(ink_q)" -gt $((before + 20)) ]; }
poll more_ink || fail "the typed text is not shown in the field ($before, $(ink_q))"
poll caret_drawn || fail "no caret shows in the field"
pass "typing shows the text in the field and its keydown and input listeners see it"

xdotool key Tab
poll colour_shown aa33aa 320 || fail "Tab did not move the focus to the next field"
pass "Tab moves the focus"

at 410
poll colour_shown cc8833 440 || fail "the link's click listener did not run"
sleep 1
title_is "Eingabe – Tamrel" || fail "a cancelled click followed the link: $(xdotool getwindowname "$wid")"
pass "a listener that cancels the click keeps the link from being followed"

at 140
xdotool key Return
poll title_is "Ziel – Tamrel" || fail "Enter did not submit the form: $(xdotool getwindowname "$wid")"
poll colour_shown 33aa33 0 || fail "the form's action was loaded without the query ?q=abc"
pass "Enter in a GET form navigates to its action with the query"

kill -TERM "$bpid"
ended_with 0
echo "page_input: all window tests passed"
