# The window tests' common ground, sourced by scripts/ci/shell.sh, shell_nav.sh and
# shell_images.sh (which set `step` to their name and `root` to the checkout): a temporary HOME,
# two pages, Xvfb on a free display, and the helpers that start the browser, wait for its window
# and read its end.
bin=${TAMREL_SHELL_BIN:-$root/build/rel/tamrel}
xwdt="python3 $root/scripts/ci/xwd_tool.py"
T=$(mktemp -d)
export HOME=$T/home
mkdir -p "$HOME"
xpid="" bpid="" spid=""
cleanup() {
  [ -n "$bpid" ] && kill "$bpid" 2>/dev/null || true
  [ -n "$spid" ] && kill "$spid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$T"
}
trap cleanup EXIT
fail() { echo "$step: FAIL: $*"; [ -f "$T/run.log" ] && cat "$T/run.log"; exit 1; }
pass() { echo "$step: ok: $*"; }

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

# Xvfb picks a free display and tells it through a pipe; -noreset keeps it from resetting when its
# last client leaves, which would refuse the next browser started in that moment.
exec 3> >(cat > "$T/display")
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp -noreset >"$T/xvfb.log" 2>&1 &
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
  poll find_window || poll find_window || fail "no window appeared"  # a loaded machine may take longer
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
