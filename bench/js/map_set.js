// Map and Set with 10^6 keys: insert, look up, test and delete integer and string keys.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var N = 1000000;
var m = new Map();
for (var i = 0; i < N; i++) m.set(i, i * 2);
var sum = 0;
for (var i = 0; i < N; i++) sum = (sum + m.get(i)) % 1000003;
var st = new Set();
for (var i = 0; i < N; i++) st.add('k' + (i % 50000));
var hits = 0;
for (var i = 0; i < N; i++) if (st.has('k' + i)) hits++;
for (var i = 0; i < N; i += 2) m.delete(i);
var left = 0;
m.forEach(function (v, k) { left += k & 1; });
out(sum + ' ' + hits + ' ' + m.size + ' ' + left + ' ' + st.size);
