// A numeric loop: 10^7 iterations of integer and floating-point arithmetic on locals.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function run(n) {
  var sum = 0, x = 0.5;
  for (var i = 0; i < n; i++) {
    sum = (sum + i * 3) % 1000003;
    x = x * 1.000001 + 0.25;
    if (x > 1000) x = x - 999;
  }
  return sum + Math_floor(x);
}
function Math_floor(x) { return x - x % 1; }
out(run(10000000));
