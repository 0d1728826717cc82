// Chains of double arithmetic whose intermediate results only the next operation reads, as in
// navier-stokes' solver and raytrace's vector maths: 4 x 10^6 evaluations.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function blend(a, b, c, d) { return (a * 0.25 + b * 0.5 + c * 0.125) * d - (a - b) * (c - d) / 3.5; }
function run(n) {
  var acc = 0.5, x = 0.1;
  for (var i = 0; i < n; i++) {
    x = x + 0.001;
    if (x > 1) x = x - 0.9;
    acc = blend(x, acc * 0.999, 1.5 - x, 0.75) * 0.5;
  }
  return Math.round(acc * 1e6);
}
out(run(4000000));
