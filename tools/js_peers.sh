#!/usr/bin/env bash
# Times the script engine's test driver js_run (bytecode tier, and with the JIT) beside reference
# engines on the plain JavaScript microbenchmarks of bench/js: duk (Debian package duktape), node
# --jitless and node's baseline compiler alone (--no-opt --no-maglev --sparkplug) (peers for
# reference only). Each figure is the median wall time of N whole runs in milliseconds; the
# printed results must agree, else the line says so. A run past JS_PEERS_LIMIT seconds (default
# 120) is cut off and reported as such. With JS_PEERS_TREE=1 the tree evaluator (--jsbc=0) runs
# too, in a column of its own after the others.
#   tools/js_peers.sh [N] [FILE...]   (default 3 runs, every bench/js/*.js; js_run from a Release
#                                      build in build/js-release, or the binary JS_RUN names)
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-3}
limit=${JS_PEERS_LIMIT:-120}  # seconds one run may take
shift || true
files=("$@")
[ ${#files[@]} -gt 0 ] || files=(bench/js/*.js)
bin=${JS_RUN:-build/js-release/tests/js/js_run}
if [ ! -x "$bin" ]; then
  cmake -S . -B build/js-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/js-release --target js_run >/dev/null
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# One engine on one file: "MS RESULT", or "- (reason)" when the engine is missing or fails.
time_of() {
  local name=$1 file=$2; shift 2
  command -v "$1" >/dev/null 2>&1 || { echo "- (no $name)"; return; }
  : > "$tmp/times"
  for i in $(seq "$n"); do
    local s e
    s=$(date +%s%N)
    local st=0
    timeout "$limit" "$@" "$file" >"$tmp/out" 2>"$tmp/err" || st=$?
    if [ "$st" = 124 ]; then echo "- (over ${limit} s)"; return; fi
    if [ "$st" != 0 ]; then echo "- ($(grep -v '^Warning' "$tmp/err" | head -c 60 | tr '\n' ' '))"; return; fi
    e=$(date +%s%N)
    echo $(( (e - s) / 1000000 )) >> "$tmp/times"
  done
  echo "$(median < "$tmp/times") $(tail -n 1 "$tmp/out")"
}
tree=${JS_PEERS_TREE:-0}
tree_head=""
[ "$tree" = 1 ] && tree_head=js_run-tree
printf '%-18s %12s %12s %12s %12s %14s %12s   %s\n' file js_run js_run-jit duk node-jitless node-sparkplug "$tree_head" result
for f in "${files[@]}"; do
  read -r a ra < <(time_of js_run "$f" "$bin" --budget=100000000000 --jit=0)
  read -r j rj < <(time_of js_run "$f" "$bin" --budget=100000000000 --jit=1)
  t="" rt=""
  [ "$tree" = 1 ] && read -r t rt < <(time_of js_run "$f" "$bin" --budget=100000000000 --jsbc=0)
  read -r d rd < <(time_of node "$f" node --no-opt --no-maglev --sparkplug)
  read -r b rb < <(time_of duk "$f" duk)
  read -r c rc < <(time_of node "$f" node --jitless)
  note=$ra
  [ "$ra" = "$rb" ] || [ "$b" = "-" ] || note="$note (duk: $rb)"
  [ "$ra" = "$rc" ] || [ "$c" = "-" ] || note="$note (node: $rc)"
  [ "$ra" = "$rj" ] || [ "$j" = "-" ] || note="$note (jit: $rj)"
  [ "$tree" != 1 ] || [ "$ra" = "$rt" ] || [ "$t" = "-" ] || note="$note (tree: $rt)"
  # A missing, failing or cut-off run shows its reason in its column.
  [ "$a" != "-" ] || { a=$ra; note=""; }
  [ "$b" != "-" ] || b=$rb
  [ "$c" != "-" ] || c=$rc
  [ "$j" != "-" ] || j=$rj
  [ "$d" != "-" ] || d=$rd
  [ "$t" != "-" ] || t=$rt
  printf '%-18s %12s %12s %12s %12s %14s %12s   %s\n' "$(basename "$f")" "$a" "$j" "$b" "$c" "$d" "$t" "$note"
done
