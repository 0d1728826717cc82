// Calls of built-ins from a loop: Math functions on numbers, charCodeAt and charAt on a string,
// String.fromCharCode, and Function.prototype.call of a small function; 3 x 10^6 iterations.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function add(a, b) { return a + b; }
function run(n) {
  var s = 0, str = 'abcdefghijklmnopqrstuvwxyz', t = '';
  for (var i = 0; i < n; i++) {
    s += Math.floor(i / 3) + Math.abs(5 - i % 11) + Math.max(i & 7, 3) + Math.sqrt(i);
    s += str.charCodeAt(i % 26) + add.call(null, i & 15, 1);
    if ((i & 1023) === 0) t = str.charAt(i % 26) + String.fromCharCode(65 + i % 26);
  }
  return Math.floor(s) + t;
}
out(run(3000000));
