// Constructors that forward their arguments with this.initialize.apply(this, arguments), as the
// class libraries of raytrace build them: 10^6 constructions.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };
var Vec = Class.create();
Vec.prototype = { initialize: function (x, y, z) { this.x = x; this.y = y; this.z = z; } };
function run(n) {
  var s = 0;
  for (var i = 0; i < n; i++) { var v = new Vec(i, i & 15, 3); s = (s + v.x + v.y * v.z) % 1000003; }
  return s;
}
out(run(1000000));
