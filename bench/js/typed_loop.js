// Typed-array element loops inside a function: Float64Array, Int32Array and Uint8Array of 2^16
// elements each written and read back by index, 32 passes.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function run(n, passes) {
  var f = new Float64Array(n), w = new Int32Array(n), u = new Uint8Array(n);
  var sum = 0;
  for (var pass = 0; pass < passes; pass++) {
    for (var i = 0; i < n; i++) f[i] = i * 0.5 + pass;
    for (var i = 0; i < n; i++) w[i] = i - pass;
    for (var i = 0; i < n; i++) u[i] = i + pass;
    for (var i = 0; i < n; i++) sum += f[i] + w[i] + u[i];
  }
  return sum;
}
out(run(1 << 16, 32));
