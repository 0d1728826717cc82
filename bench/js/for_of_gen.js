// For-of over generators: 10^6 values from one long generator, and 2x10^5 short ones run out
// (each one's loop ends by the generator's return); the sums are printed.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function* count(n) { for (var i = 0; i < n; i++) yield i; }
function* three(a) { yield a; yield a + 1; yield a + 2; }
function sum_long(n) { var s = 0; for (var v of count(n)) s = (s + v) % 1000003; return s; }
function sum_short(n) { var t = 0; for (var k = 0; k < n; k++) for (var v of three(k)) t = (t + v) % 1000003; return t; }
out(sum_long(1000000) + ' ' + sum_short(200000));
