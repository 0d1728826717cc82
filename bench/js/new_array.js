// Arrays made empty and filled by push, as collections of a few members are: new Array() and []
// each 5 * 10^5 times, given one to three elements; and literals of nine keys as many times.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function run(n) {
  var s = 0;
  for (var k = 0; k < n; k++) {
    var a = new Array(), b = [];
    a.push(k);
    if (k & 1) a.push(1);
    b.push(k, 2);
    if (k & 2) b.push(3);
    var o = { p0: k, p1: 1, p2: 2, p3: 3, p4: 4, p5: 5, p6: 6, p7: 7, p8: a };
    s = (s + a.length + b.length + o.p0 + o.p8[0]) % 1000003;
  }
  return s;
}
out(run(500000));
