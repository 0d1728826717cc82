// Typed-array bulk copies: set and slice of 10 MB, as a Uint8Array and as a Float64Array.
// (An engine without TypedArray slice copies a subarray through the constructor instead.)
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function slice(t, from) { return t.slice ? t.slice(from) : new t.constructor(t.subarray(from)); }
var bytes = 10 * 1024 * 1024;
var a = new Uint8Array(bytes);
for (var i = 0; i < bytes; i += 4096) a[i] = i >> 12;
var b = new Uint8Array(bytes);
var check = 0;
for (var r = 0; r < 4; r++) {
  b.set(a);
  var s = slice(a, r);
  check += b[4096 * 7] + s[4096 * 5 - r] + s.length;
}
var fa = new Float64Array(bytes / 8);
fa[100] = 1.5;
var fb = new Float64Array(bytes / 8);
for (var r = 0; r < 4; r++) {
  fb.set(fa);
  var fs = slice(fa, r);
  check += fb[100] + fs[100 - r] + fs.length;
}
out(check);
