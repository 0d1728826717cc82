#!/usr/bin/env bash
# Date.parse and toISOString rates of the script engine's test driver js_run beside node --jitless
# and duk (Debian package duktape), peers for reference only, in one run: operations per second
# for each case (the best of N runs), and whether the checksums agree with js_run's.
#   tools/date_rate.sh [N]   (default 3 runs; js_run from build/dt, or the binary JS_RUN names)
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-3}
bin=${JS_RUN:-build/dt/tests/js/js_run}
script=tools/date_rate.js
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run() {  # name command...: the best rate per case over n runs, as "case rate checksum" lines
  local name=$1; shift
  command -v "$1" >/dev/null 2>&1 || [ -x "$1" ] || { echo "(no $name)" > "$tmp/$name"; return; }
  : > "$tmp/$name.all"
  for i in $(seq "$n"); do "$@" "$script" >> "$tmp/$name.all" 2>/dev/null || { echo "($name failed)" > "$tmp/$name"; return; }; done
  sort -k1,1 -k2,2nr "$tmp/$name.all" | awk '!seen[$1]++' > "$tmp/$name"
}
run js_run "$bin"
run node node --jitless
run duk duk
printf '%-20s %14s %14s %14s\n' case js_run node-jitless duk
while read -r c rate sum; do
  line=$(printf '%-20s %14s' "$c" "$rate")
  for peer in node duk; do
    r=$(awk -v c="$c" '$1 == c {print $2 " " $3}' "$tmp/$peer")
    if [ -z "$r" ]; then line+=$(printf ' %14s' "-"); continue; fi
    set -- $r
    mark=""; [ "$2" = "$sum" ] || mark="!"
    line+=$(printf ' %14s' "$1$mark")
  done
  echo "$line"
done < "$tmp/js_run"
echo "(operations per second, best of $n; ! marks a checksum that differs from js_run's)"
