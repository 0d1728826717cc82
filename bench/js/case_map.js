// toLowerCase and toUpperCase of 10^6 short ASCII words.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var words = [];
for (var i = 0; i < 1000; i++) words.push('Word' + i + 'ABC');
var n = 0;
for (var r = 0; r < 1000; r++)
  for (var i = 0; i < 1000; i++) n += words[i].toLowerCase().length + words[i].toUpperCase().charCodeAt(0);
out(n);
