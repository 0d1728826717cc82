// Names past an environment's four inline slots: a module-like function with forty variables,
// read and written 3x10^6 times from an inner function with six parameters and locals of its own
// (two environments on the way, each with more than four bindings), as Emscripten output does.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function module() {
  var v0 = 0, v1 = 1, v2 = 2, v3 = 3, v4 = 4, v5 = 5, v6 = 6, v7 = 7, v8 = 8, v9 = 9;
  var w0 = 0, w1 = 1, w2 = 2, w3 = 3, w4 = 4, w5 = 5, w6 = 6, w7 = 7, w8 = 8, w9 = 9;
  var x0 = 0, x1 = 1, x2 = 2, x3 = 3, x4 = 4, x5 = 5, x6 = 6, x7 = 7, x8 = 8, x9 = 9;
  var y0 = 0, y1 = 1, y2 = 2, y3 = 3, y4 = 4, y5 = 5, y6 = 6, y7 = 7, y8 = 8, y9 = 9;
  function step(a, b, c, d, e, f) {
    var g = a + b, h = c + d, k = e + f, m = 0;
    m = (g + x7 + y9 + w5) & 1023;
    y8 = (y8 + m + h + k) % 1000003;
    return m;
  }
  function run(n) {
    var s = 0;
    for (var i = 0; i < n; i++) s = (s + step(i, 1, 2, 3, 4, v9)) % 1000003;
    return s + y8;
  }
  return run(3000000);
}
out(module());
