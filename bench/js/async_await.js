// 10^5 async calls, each awaiting a value, a settled promise and a pending one.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
async function f(i) { await null; await Promise.resolve(i); return i; }
async function main() {
  var s = 0;
  for (var i = 0; i < 100000; i++) s += await f(i);
  out(s);
}
main();
