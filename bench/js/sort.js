// Array sort of 10^6 numbers: once in the default (string) order, once with a numeric comparator.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var n = 1000000, a = [], seed = 12345;
for (var i = 0; i < n; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  a.push(seed % 1000000);
}
var b = a.slice();
a.sort();
b.sort(function (x, y) { return x - y; });
var ok = 1;
for (var i = 1; i < n; i++) if (b[i - 1] > b[i] || String(a[i - 1]) > String(a[i])) ok = 0;
out(ok + ' ' + a[0] + ' ' + b[n - 1]);
