// for (let ...) loops whose bodies make no closure: 10^7 iterations over a let counter in blocks
// with a let of their own.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function run(n) {
  let s = 0;
  for (let i = 0; i < n; i++) {
    let t = i % 7;
    s = (s + t + i) % 1000003;
  }
  return s;
}
out(run(10000000));
