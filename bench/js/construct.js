// Construction of small objects by a plain constructor: 2 * 10^6 objects with two fields.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function Point(x, y) { this.x = x; this.y = y; }
function run(n) {
  var s = 0;
  for (var i = 0; i < n; i++) { var p = new Point(i, 1); s = (s + p.x + p.y) % 1000003; }
  return s;
}
out(run(2000000));
