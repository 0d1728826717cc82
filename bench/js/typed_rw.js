// Typed-array element loops: a Float64Array and a Uint8Array of 2^20 elements each written and
// read back three times by index.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var n = 1 << 20;
var f = new Float64Array(n);
var u = new Uint8Array(n);
var sum = 0;
for (var pass = 0; pass < 3; pass++) {
  for (var i = 0; i < n; i++) f[i] = i * 0.5 + pass;
  for (var i = 0; i < n; i++) u[i] = i + pass;
  for (var i = 0; i < n; i++) sum += f[i];
  for (var i = 0; i < n; i++) sum += u[i];
}
out(sum);
