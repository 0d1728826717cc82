// Global variable reads and writes: 10^7 rounds of two reads and a write in a top-level loop
// (the name caches' global kinds), then 10^6 from inside a function (resolved through its scope).
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var g = 0, step = 3;
for (var i = 0; i < 10000000; i++) g = (g + step) % 1000003;
function run(n) {
  for (var j = 0; j < n; j++) g = (g + step) % 1000003;
  return g;
}
out(run(1000000));
