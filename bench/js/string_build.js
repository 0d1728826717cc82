// String building with +: 10^7 one-character appends.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var s = '';
for (var i = 0; i < 10000000; i++) s += 'x';
out(s.length);
