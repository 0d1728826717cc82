// Arrays grown at their end: index stores past the length, holes filled in a preallocated
// array, and push and pop; 2 x 10^4 rounds of 100 elements each way.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function run(n) {
  var t = 0;
  for (var k = 0; k < n; k++) {
    var a = [], h = new Array(100), p = [];
    for (var i = 0; i < 100; i++) a[i] = i + k;
    for (var i = 99; i >= 0; i--) h[i] = a[i];
    for (var i = 0; i < 100; i++) p.push(h[i]);
    while (p.length > 50) t += p.pop();
    t = (t + a.length + h[k % 100]) % 1000003;
  }
  return t;
}
out(run(20000));
