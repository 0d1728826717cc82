// Strings of 10^7 units built by join and by repeat.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var parts = [];
for (var i = 0; i < 1000000; i++) parts.push('abcdefghi');
var joined = parts.join(',');
var total = joined.length;
for (var k = 0; k < 10; k++) total += 'xyz'.repeat(3333333).length + new Array(1000001).join('-').length;
out(total);
