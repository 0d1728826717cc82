// Direct calls of a small function from a loop: 10^7 calls with two arguments.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function add(a, b) { return (a + b) % 1000003; }
function run(n) {
  var s = 0;
  for (var i = 0; i < n; i++) s = add(s, i);
  return s;
}
out(run(10000000));
