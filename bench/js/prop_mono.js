// Property get and set on objects of one shape: 10^6 rounds over 16 objects.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function Point(x, y) { this.x = x; this.y = y; this.z = 0; }
var ps = [];
for (var i = 0; i < 16; i++) ps[i] = new Point(i, i * 2);
var sum = 0;
for (var r = 0; r < 1000000; r++) {
  var p = ps[r & 15];
  p.z = p.x + p.y;
  sum = (sum + p.z) % 1000003;
  p.x = p.y - r % 7;
}
out(sum);
