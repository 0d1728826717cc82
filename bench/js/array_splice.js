// splice and unshift in the middle of dense arrays of a few hundred elements, as a font decoder
// rewrites its charstrings: removals, insertions and replacements that move the tail.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function run(rounds) {
  var a = [], sum = 0;
  for (var i = 0; i < 300; i++) a.push(i);
  for (var r = 0; r < rounds; r++) {
    var k = (r * 13) % 250;
    a.splice(k, 1, 28, r & 255, k);
    sum += a.splice(k + 1, 2)[0];
    a.unshift(a.pop());
    sum = (sum + a[k] + a.length) % 1000003;
  }
  return sum + ' ' + a.length;
}
out(run(300000));
