// Generator resumption: 3x10^6 next() calls on one generator, and 10^5 short generators run out
// by for-of; the sums are printed.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function* count(n) { for (var i = 0; i < n; i++) yield i; }
function* pair(a) { yield a; yield a + 1; }
var g = count(3000000), sum = 0;
for (var r = g.next(); !r.done; r = g.next()) sum += r.value;
var total = 0;
for (var k = 0; k < 100000; k++) for (var v of pair(k)) total += v;
out(sum + ' ' + total);
