// Construction by a class: 2 * 10^6 objects with two fields, one of them a class field, made by
// a base class's constructor.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
class Point { y = 1; constructor(x) { this.x = x; } }
function run(n) {
  var s = 0;
  for (var i = 0; i < n; i++) { var p = new Point(i); s = (s + p.x + p.y) % 1000003; }
  return s;
}
out(run(2000000));
