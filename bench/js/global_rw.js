// Global variable reads and writes from inside a function: 10^7 rounds of two reads and a write.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var g = 0, step = 3;
function run(n) {
  for (var i = 0; i < n; i++) g = (g + step) % 1000003;
  return g;
}
out(run(10000000));
