// Stores that add properties: 5 * 10^5 objects of a derived constructor adding nine fields past
// the map's first size (three through the base), and as many literals given three more fields.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function Base(a) { this.a = a; this.b = a + 1; this.c = a + 2; }
function Wide(a) {
  Base.call(this, a);
  this.d = a; this.e = 1; this.f = 2; this.g = 3; this.h = 4; this.i = 5;
}
Wide.prototype = Object.create(Base.prototype);
Wide.prototype.constructor = Wide;
function run(n) {
  var s = 0;
  for (var k = 0; k < n; k++) {
    var w = new Wide(k);
    var o = { x: k, y: 1 };
    o.z = 2; o.u = 3; o.v = 4;
    s = (s + w.a + w.i + o.x + o.v) % 1000003;
  }
  return s;
}
out(run(500000));
