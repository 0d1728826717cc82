// Indexed reads and writes of a dense array: 400 passes over 10^4 elements.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function run(n) {
  var a = [];
  for (var i = 0; i < 10000; i++) a.push(i);
  for (var r = 0; r < n; r++)
    for (var i = 1; i < 10000; i++) a[i] = (a[i - 1] + a[i]) % 1000003;
  return a[9999];
}
out(run(400));
