#!/usr/bin/env bash
# Random patterns beside node (an oracle only): each seed builds 3000 patterns from small fragments
# (classes, escapes, groups, lookarounds, quantifiers, Annex B escapes) with random flags and
# texts, and prints exec, replace with a template and with a function, split and match for each.
# js_run's two tiers and node must print the same lines.
#   tools/js_regexp_oracle.sh [SEEDS]   (default 4; js_run from build/js-release, or JS_RUN)
set -euo pipefail
cd "$(dirname "$0")/.."
seeds=${1:-4}
bin=${JS_RUN:-build/js-release/tests/js/js_run}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/body.js" <<'JS'
function rnd(n) { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; }
var atoms = ['a', 'b', 'ab', 'abc', '.', '\\s', '\\S', '\\w', '\\d', '[a-c]', '[^b]', '\\b', '\\B', '^', '$', 'x',
             '\\1', '\\2', '\\8', '\\01', '\\c0', '[\\c1]', '[\\c_-]', '\\p', '\\377', '[\\1-\\3]', 'Q', '"', '\\/',
             '\\(', ' '];
function pat(d) {
  var s = '', n = 1 + rnd(4);
  for (var i = 0; i < n; i++) {
    var k = rnd(10), a;
    if (k < 5 || d > 3) a = atoms[rnd(atoms.length)];
    else if (k < 7) a = '(' + pat(d + 1) + ')';
    else if (k < 8) a = '(?:' + pat(d + 1) + '|' + pat(d + 1) + ')';
    else if (k < 9) a = '(?=' + pat(d + 1) + ')';
    else a = '(?!' + pat(d + 1) + ')';
    a += ['*', '+', '?', '*?', '{1,3}', '', '', ''][rnd(8)];
    s += a;
  }
  return s;
}
var chars = 'aabbc x\n"/Q(b_1\x01\x10', out = [];
for (var t = 0; t < 3000; t++) {
  var p = pat(0), f = ['', 'g', 'i', 'm', 'gi', 'y', 's'][rnd(7)], txt = '', r, top = rnd(8);
  // Now and then alternatives at the top, and the trimming shape (^X+|X+$) with its near misses.
  if (top === 0) p += '|' + pat(0);
  else if (top === 1) {
    var tc = ['\\s', '[ab]', 'x', '.', '[^b]', ' '][rnd(6)], tq = ['+', '*', '*?', '{2,}', '{0,2}'][rnd(5)];
    p = ['^' + tc + tq + '|', '', tc + '|'][rnd(3)] + tc + tq + ['$', '$', '$b', '$|^b'][rnd(4)];
  }
  for (var j = rnd(40); j > 0; j--) txt += chars[rnd(chars.length)];
  try { r = new RegExp(p, f); } catch (e) { out.push('E ' + JSON.stringify(p)); continue; }
  var m = r.exec(txt), line = [JSON.stringify(p) + '/' + f + ' ' + JSON.stringify(txt), m ? m.index + ':' + m.join('|') : 'null'];
  r.lastIndex = 0; line.push(JSON.stringify(txt.replace(r, '<$&$1>')));
  r.lastIndex = 0; line.push(JSON.stringify(txt.replace(r, function () { return '[' + arguments[arguments.length - 2] + ']'; })));
  r.lastIndex = 0; line.push(txt.split(r).length);
  r.lastIndex = 0; var mm = txt.match(r); line.push(mm ? mm.length : -1);
  out.push(line.join(' ~ '));
}
(typeof print === 'function' ? print : console.log)(out.join('\n'));
JS
bad=0
for s in $(seq "$seeds"); do
  { echo "var seed = $s;"; cat "$tmp/body.js"; } >"$tmp/s.js"
  node "$tmp/s.js" >"$tmp/node.txt"
  "$bin" --jit=0 "$tmp/s.js" >"$tmp/bc.txt"
  "$bin" --jsbc=0 "$tmp/s.js" >"$tmp/tree.txt"
  d1=$(diff "$tmp/node.txt" "$tmp/bc.txt" | grep -c '^<' || true)
  d2=$(diff "$tmp/node.txt" "$tmp/tree.txt" | grep -c '^<' || true)
  echo "seed $s: $(wc -l <"$tmp/node.txt") lines, bytecode differs in $d1, tree in $d2"
  [ "$d1" = 0 ] && [ "$d2" = 0 ] || { diff "$tmp/node.txt" "$tmp/bc.txt" | head -4; bad=1; }
done
exit $bad
