#!/usr/bin/env bash
# A page's scripts in the batch render: served over loopback HTTP, an inline script changes a
# text node, an external one (fetched when the walk reaches it) another, a timer a third; a
# script that never ends is cut off by its budget and the page still renders. --text= shows the
# changed text, and the machine log (--laut=1) the external source and the budget's throw. A
# module page imports through its import map and shows what its modules made.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
if [ -z "${TAMREL_IN_LOOPBACK:-}" ]; then
  if [ -z "${TAMREL_SHELL_BIN:-}" ]; then
    cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/rel --target tamrel >/dev/null
  fi
  TAMREL_IN_LOOPBACK=1 exec "$root/../shared/tools/loopback-only" bash "$0" "$@"
fi
bin=${TAMREL_SHELL_BIN:-$root/build/rel/tamrel}
T=$(mktemp -d)
trap 'kill $srv 2>/dev/null || true; rm -rf "$T"' EXIT
cat >"$T/page.html" <<'HTML'
<!doctype html><title>Skripte</title>
<p id="a">inline pending</p><p id="b">external pending</p><p id="c">timer pending</p>
<script>document.getElementById('a').textContent = 'inline ran';</script>
<script src="lib.js"></script>
<script>setTimeout(function () { document.getElementById('c').textContent = 'timer ran after ' + order; }, 40);</script>
<script>while (true) {}</script>
HTML
echo "var order = 'lib'; document.getElementById('b').textContent = 'external ran';" >"$T/lib.js"
cat >"$T/modul.html" <<'HTML'
<!doctype html><title>Module</title>
<script type="importmap">{"imports": {"greet": "./mods/greet.js"}}</script>
<link rel="modulepreload" href="mods/greet.js">
<p id="m">module pending</p>
<script type="module">import { greet } from 'greet'; document.getElementById('m').textContent = greet('module');</script>
HTML
mkdir -p "$T/mods"
echo "import { tail } from './tail.js'; export function greet(w) { return w + ' ran ' + tail; }" >"$T/mods/greet.js"
echo "export const tail = 'through the import map';" >"$T/mods/tail.js"
(cd "$T" && exec python3 -m http.server 0 --bind 127.0.0.1 >"$T/srv.log" 2>&1) &
srv=$!
port=""
for _ in $(seq 50); do
  port=$(sed -n -E 's/.*port ([0-9]+).*/\1/p' "$T/srv.log" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "script_page: the test server did not start"; exit 1; }
HOME="$T" "$bin" "http://127.0.0.1:$port/page.html" - 0 "$T/out.png" --update=a --laut=1 --jssteps=20000000 \
  --text="$T/text.txt" >"$T/run.log" 2>&1
HOME="$T" "$bin" "http://127.0.0.1:$port/modul.html" - 0 "$T/modul.png" --update=a --laut=1 \
  --text="$T/modul.txt" >"$T/modul.log" 2>&1
fail=0
grep -q "module ran through the import map" "$T/modul.txt" || { echo "script_page: the module page's text lacks its module's change"; fail=1; }
grep -q "^IMPORTMAP " "$T/modul.log" || { echo "script_page: no IMPORTMAP line"; fail=1; }
grep -q "^VORABHOL 1 " "$T/modul.log" || { echo "script_page: the modulepreload link was not prefetched"; fail=1; }
for want in "inline ran" "external ran" "timer ran after lib"; do
  grep -q "$want" "$T/text.txt" || { echo "script_page: the text lacks \"$want\""; fail=1; }
done
grep -q "^SCRIPT-QUELLE http://127.0.0.1:$port/lib.js " "$T/run.log" || { echo "script_page: no SCRIPT-QUELLE line"; fail=1; }
grep -q "^SCRIPT-THROW #4@.*\[Budget S\] RangeError" "$T/run.log" || { echo "script_page: no budget line"; fail=1; }
if [ $fail -ne 0 ]; then
  cat "$T/text.txt" "$T/run.log" "$T/modul.txt" "$T/modul.log"
  exit 1
fi
echo "script_page: the page's scripts ran in order, their changes are shown, the endless one was cut off; the module page's imports ran"

# The window (off-screen here) runs the scripts after its first frame and the page's timers in its
# main loop: a timer 300 ms after the load changes the text, and the run still ends once quiet.
cat >"$T/later.html" <<'HTML'
<!doctype html><title>Später</title><p id="a">before</p>
<script>document.getElementById('a').textContent = 'inline';
setTimeout(function () { document.getElementById('a').textContent = 'timer in the window'; }, 300);</script>
HTML
start=$(date +%s)
env -u DISPLAY HOME="$T" timeout 60 "$bin" "http://127.0.0.1:$port/later.html" - --update=a --ruhezeit=800 \
  --text="$T/later.txt" >"$T/later.log" 2>&1 || { echo "script_page: the window run failed"; cat "$T/later.log"; exit 1; }
grep -q "timer in the window" "$T/later.txt" || { echo "script_page: the window ran no timer"; cat "$T/later.txt"; exit 1; }
[ $(( $(date +%s) - start )) -lt 30 ] || { echo "script_page: the window run did not end once quiet"; exit 1; }
echo "script_page: the window ran the page's timer after its first frame and ended once quiet"
