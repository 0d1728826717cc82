#!/usr/bin/env bash
# localStorage in the window run under Xvfb with a temporary HOME: a page counts its loads and
# keeps the theme a reader chose in localStorage; what it read is there after a reload and after
# the browser ends and starts again (the profile's file "webspeicher"), and a damaged file is moved
# aside and reported at the next start.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
step=storage_restart
source "$root/scripts/ci/window_enter.bash"
source "$root/scripts/ci/window_lib.bash"

cat > "$T/thema.html" <<'HTML'
<!doctype html><title>Thema</title>
<script>
var t = localStorage.getItem('theme');
var n = Number(localStorage.getItem('loads') || 0) + 1;
localStorage.setItem('loads', String(n));
localStorage.setItem('read' + n, t || 'none');
if (!t) localStorage.setItem('theme', 'dark');
</script>
<p>Das Thema der Seite.</p>
HTML
file=$HOME/.tamrel/webspeicher
holds() { [ -f "$file" ] && grep -q "$1" "$file"; }
# The page from a server on loopback: a real origin, whose storage the profile keeps.
cat > "$T/serve.py" <<'PY'
import http.server, os, socketserver, sys
os.chdir(sys.argv[1])
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a):
        pass
s = socketserver.TCPServer(('127.0.0.1', 0), Quiet)
open(sys.argv[2] + '.tmp', 'w').write(str(s.server_address[1]))
os.rename(sys.argv[2] + '.tmp', sys.argv[2])
s.serve_forever()
PY
python3 "$T/serve.py" "$T" "$T/port" &
spid=$!
poll test -s "$T/port" || fail "the server did not start"
url="http://127.0.0.1:$(cat "$T/port")/thema.html"

start "$url"
poll title_is "Thema – Tamrel" || fail "first title: $(xdotool getwindowname "$wid")"
poll holds "read1none" || fail "the first load kept nothing: $(cat "$file" 2>/dev/null)"
xdotool key ctrl+l
xdotool type --delay 5 "$url"
xdotool key Return
poll holds "read2dark" || fail "the reload did not read the theme: $(cat "$file" 2>/dev/null)"
kill -TERM "$bpid"
ended_with 0
pass "kept across a reload"

start "$url"
poll holds "read3dark" || fail "the restart did not read the theme: $(cat "$file" 2>/dev/null)"
kill -TERM "$bpid"
ended_with 0
pass "kept across a restart"

printf 'R 18446744073709551615 1 1\nabc\n' > "$file"
start "$url"
poll holds "read1none" || fail "a damaged file: $(cat "$file" 2>/dev/null)"
kill -TERM "$bpid"
ended_with 0
[ -f "$file.defekt" ] || fail "the damaged file was not moved aside"
grep -q "local storage is damaged" "$T/run.log" || fail "the damaged file was not reported"
pass "a damaged file is moved aside and reported"
