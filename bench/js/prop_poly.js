// Property get and set over eight shapes (the same names in different orders and with extra
// names): 10^6 rounds over 16 objects.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function make(i) {
  switch (i & 7) {
    case 0: return { a: i, b: 1 };
    case 1: return { b: 1, a: i };
    case 2: return { a: i, c: 2, b: 1 };
    case 3: return { c: 2, b: 1, a: i };
    case 4: return { d: 3, a: i, b: 1 };
    case 5: return { b: 1, d: 3, a: i, c: 2 };
    case 6: return { e: 4, b: 1, a: i };
    default: return { a: i, e: 4, d: 3, c: 2, b: 1 };
  }
}
var os = [];
for (var i = 0; i < 16; i++) os[i] = make(i);
var sum = 0;
for (var r = 0; r < 1000000; r++) {
  var o = os[r & 15];
  sum = (sum + o.a + o.b) % 1000003;
  o.b = o.b + 1;
  o.a = r & 255;
}
out(sum);
