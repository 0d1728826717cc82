// Closures: 10^6 counters made, each called three times through its captured variable.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function counter(start) {
  var n = start;
  return function (step) { n = n + step; return n; };
}
var sum = 0;
for (var i = 0; i < 1000000; i++) {
  var c = counter(i & 1023);
  c(1);
  c(2);
  sum = (sum + c(3)) % 1000003;
}
out(sum);
