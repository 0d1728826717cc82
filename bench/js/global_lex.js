// Top-level lexical bindings: 8 * 10^6 rounds reading a const and a class and reading and writing
// a let at the top level, then 8 * 10^6 from inside a function (the global environment's slots).
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
const step = 3;
let g = 0;
class Box { }
let seen = 0;
for (var i = 0; i < 8000000; i++) { g = (g + step) % 1000003; if (Box !== null) seen++; }
function run(n) {
  for (var j = 0; j < n; j++) { g = (g + step) % 1000003; if (Box !== null) seen++; }
  return g + seen;
}
out(run(8000000));
