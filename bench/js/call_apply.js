// Calls through Function.prototype.call and apply: 3 * 10^6 each, a constructor chaining to its
// parent the way prototype-based inheritance does, and a forwarded argument list.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function add(a, b) { return (a + b) % 1000003; }
function Base(x) { this.x = x; }
function Derived(x) { Base.call(this, x); this.y = x & 7; }
function fwd() { return add.apply(null, arguments); }
function run(n) {
  var s = 0;
  for (var i = 0; i < n; i++) {
    s = add.call(null, s, i);
    s = fwd(s, i & 1023);
    if ((i & 7) === 0) { var d = new Derived(i); s = (s + d.x + d.y) % 1000003; }
  }
  return s;
}
out(run(3000000));
