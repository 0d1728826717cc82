#!/usr/bin/env bash
# Octane 2.0 (../shared/testdata/octane) through the engine's test driver js_run, tier by tier
# (tree evaluator, bytecode, bytecode with the JIT),
# beside the reference engines duk and node (peers for reference only): each benchmark runs in a
# process of its own (base.js, its files, a driver that prints each score), and the table gives
# the scores (higher is faster) with the geometric mean over the benchmarks every engine of the
# column pair ran, once over all of them and once without regexp. js_run and node give
# performance.now() to the microsecond; duk has none, and splay's latency there reads Date.now's
# whole milliseconds, which overstates the pauses of a fast run.
#   tools/octane.sh [BENCH...]   (default: every shared benchmark; js_run from build/rel, or the
#                                 binary JS_RUN names; OCTANE_LIMIT seconds per run, default 300;
#                                 OCTANE_ENGINES the columns, default all six; OCTANE_STRICT=1
#                                 fails the run when a column of ours has no score)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=../shared/testdata/octane
limit=${OCTANE_LIMIT:-300}
bin=${JS_RUN:-build/rel/tests/js/js_run}
if [ ! -x "$bin" ]; then
  cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/rel --target js_run >/dev/null
fi
declare -A files=(
  [richards]="richards.js" [deltablue]="deltablue.js" [crypto]="crypto.js" [raytrace]="raytrace.js"
  [regexp]="regexp.js" [splay]="splay.js" [navier-stokes]="navier-stokes.js" [pdfjs]="pdfjs.js"
  [mandreel]="mandreel.js" [gbemu]="gbemu-part1.js gbemu-part2.js" [code-load]="code-load.js"
  [zlib]="zlib.js zlib-data.js")
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(richards deltablue crypto raytrace regexp splay navier-stokes pdfjs mandreel gbemu code-load zlib)
read -r -a engines <<<"${OCTANE_ENGINES:-tree bc jit duk node-jitless node-sparkplug}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# node runs a file as a module: the loader runs it as a script in the global scope, as the
# shells do (pdfjs and code-load rely on that).
cat >"$tmp/node_load.js" <<'EOF'
globalThis.print = console.log;
require('vm').runInThisContext(require('fs').readFileSync(process.argv[2], 'utf8'), { filename: process.argv[2] });
EOF
cat >"$tmp/driver.js" <<'EOF'
var octane_ok = true;
BenchmarkSuite.RunSuites({ NotifyResult: function (n, r) { print(n + ': ' + r); },
                           NotifyError: function (n, e) { print(n + ': error ' + e); octane_ok = false; },
                           NotifyScore: function (s) { if (octane_ok) print('Score: ' + s); } });
EOF
run() {  # engine file: the score, or "-" with the reason on standard error
  local e=$1 f=$2 st=0
  case $e in
    tree) timeout "$limit" "$bin" --jsbc=0 "$f" >"$tmp/out" 2>&1 || st=$? ;;
    bc) timeout "$limit" "$bin" --jsbc=1 --jit=0 "$f" >"$tmp/out" 2>&1 || st=$? ;;
    jit) timeout "$limit" "$bin" --jsbc=1 --jit=1 "$f" >"$tmp/out" 2>&1 || st=$? ;;
    duk) timeout "$limit" duk "$f" >"$tmp/out" 2>&1 || st=$? ;;
    node-jitless) timeout "$limit" node --jitless "$tmp/node_load.js" "$f" >"$tmp/out" 2>&1 || st=$? ;;
    node-sparkplug)
      timeout "$limit" node --no-opt --no-maglev --sparkplug "$tmp/node_load.js" "$f" >"$tmp/out" 2>&1 || st=$? ;;
  esac
  local s
  s=$(sed -n 's/^Score: //p' "$tmp/out" | tail -n 1)
  if [ "$st" = 124 ]; then echo "- (over ${limit} s)"; elif [ -n "$s" ] && [ "$s" != NaN ]; then echo "$s";
  else echo "- ($(grep -v '^Warning' "$tmp/out" | tail -n 1 | head -c 50))"; fi
}
printf '%-14s' benchmark; for e in "${engines[@]}"; do printf ' %16s' "$e"; done; echo
declare -A score
for b in "${benches[@]}"; do
  f="$tmp/$b.js"
  # zlib's Emscripten code takes the shell's read function by name; it never calls it.
  echo 'if (typeof read === "undefined") var read = function (name) { throw new Error("no file " + name); };' >"$f"
  for part in base.js ${files[$b]}; do cat "$dir/$part" >>"$f"; echo >>"$f"; done
  cat "$tmp/driver.js" >>"$f"
  printf '%-14s' "$b"
  for e in "${engines[@]}"; do
    r=$(run "$e" "$f")
    score[$b,$e]=${r%% *}
    printf ' %16s' "${r:0:16}"
  done
  echo
done
# Geometric means of one engine beside another over the benchmarks both ran.
geo() {  # a b skip: "mean_a mean_b count"
  local a=$1 c=$2 skip=$3 la=0 lc=0 n=0
  for b in "${benches[@]}"; do
    [ "$b" = "$skip" ] && continue
    local x=${score[$b,$a]} y=${score[$b,$c]}
    [ "$x" = "-" ] || [ "$y" = "-" ] && continue
    la=$(awk -v s="$la" -v v="$x" 'BEGIN { print s + log(v) }')
    lc=$(awk -v s="$lc" -v v="$y" 'BEGIN { print s + log(v) }')
    n=$((n + 1))
  done
  [ $n -gt 0 ] || { echo "- - 0"; return; }
  awk -v a="$la" -v c="$lc" -v n=$n 'BEGIN { printf "%.0f %.0f %d\n", exp(a / n), exp(c / n), n }'
}
has() { local e; for e in "${engines[@]}"; do [ "$e" = "$1" ] && return 0; done; return 1; }
for pair in "tree duk" "bc node-jitless" "bc tree" "bc node-sparkplug" "jit bc" "jit node-sparkplug" "jit node-jitless" "jit duk"; do
  set -- $pair
  has "$1" && has "$2" || continue
  read -r ga gb n < <(geo "$1" "$2" "")
  read -r ra rb rn < <(geo "$1" "$2" regexp)
  ratio=$(awk -v a="$ga" -v b="$gb" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  rratio=$(awk -v a="$ra" -v b="$rb" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  echo "geometric mean $1 / $2: $ga / $gb = $ratio over $n benchmarks; without regexp $ra / $rb = $rratio over $rn"
done
if [ "${OCTANE_STRICT:-0}" = 1 ]; then
  failed=0
  for b in "${benches[@]}"; do
    for e in tree bc jit; do
      has "$e" || continue
      [ "${score[$b,$e]}" = "-" ] && { echo "octane: $b gave no score in the $e tier"; failed=1; }
    done
  done
  exit $failed
fi
