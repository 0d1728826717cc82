// Calls of a function with ten locals past its parameters: 3 * 10^6 calls, each setting up an
// environment wider than its inline slots.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function wide(a, b, c) {
  var d = a + 1, e = b + 2, f = c + 3, g = d + e, h = f + g, k = h + 1, l = k + 2, m = l + 3, o = m + a, p = o + b;
  return (p + c) % 1000003;
}
function run(n) {
  var s = 0;
  for (var i = 0; i < n; i++) s = wide(s, i, 1);
  return s;
}
out(run(3000000));
