// Short-lived allocation as numeric code makes it: vectors of three non-integer coordinates made
// by every addition (each a boxed double), small arrays and strings, 10^6 rounds.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function V(x, y, z) { this.x = x; this.y = y; this.z = z; }
function add(a, b) { return new V(a.x + b.x, a.y + b.y, a.z + b.z); }
function run(n) {
  var acc = new V(0.5, 0.25, 0.125), d = new V(0.1, 0.2, 0.3), s = 0;
  for (var i = 0; i < n; i++) {
    acc = add(acc, d);
    var a = [acc.x, i, 'k' + (i & 7)];
    s = (s + a.length + a[2].length) % 1000003;
  }
  return s + ' ' + Math.round(acc.x + acc.y + acc.z);
}
out(run(1000000));
