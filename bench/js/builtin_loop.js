// A loop whose body is calls of built-ins: charCodeAt of a string and Math.floor, 4 * 10^6 each.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function run(n) {
  var s = 0, str = 'the quick brown fox jumps over the lazy dog';
  for (var i = 0; i < n; i++) s = (s + str.charCodeAt(i % 43) + Math.floor(i / 7)) % 1000003;
  return s;
}
out(run(4000000));
