// 10^6 Dates, each read through three UTC getters.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var s = 0;
for (var i = 0; i < 1000000; i++) {
  var d = new Date(1e12 + i * 86400123);
  s += d.getUTCFullYear() + d.getUTCMonth() + d.getUTCDate();
}
out(s);
