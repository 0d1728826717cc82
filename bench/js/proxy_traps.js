// Proxy internal methods: 2 * 10^5 rounds of get, set and has through a handler with traps,
// and the same through an empty handler (the fall-back to the target), plus ownKeys.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var target = { a: 1, b: 2, c: 3 };
var traps = new Proxy(target, {
  get: function (t, k, r) { return t[k]; },
  set: function (t, k, v, r) { t[k] = v; return true; },
  has: function (t, k) { return k in t; }
});
var empty = new Proxy(target, {});
var sum = 0;
for (var r = 0; r < 200000; r++) {
  sum = (sum + traps.a + empty.b) % 1000003;
  traps.c = r & 255;
  empty.a = r & 7;
  if ('b' in traps) sum++;
  if ('zz' in empty) sum--;
  if ((r & 63) === 0) sum += Object.keys(traps).length;
}
out(sum);
