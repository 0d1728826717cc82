// Numbers to text and back: shortest printing, toFixed, toPrecision, toExponential, radix
// printing and parseFloat over 300,000 values each.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var n = 300000;
var len = 0;
var sum = 0;
for (var i = 0; i < n; i++) {
  var x = (i * 7919 % 100003) / 37.0 + i * 1e-7;
  var s = String(x);
  len += s.length;
  sum += parseFloat(s);
  len += x.toFixed(3).length;
  len += x.toPrecision(8).length;
  len += x.toExponential(5).length;
  len += (i * 31).toString(16).length;
  len += (x * 1e300).toString().length;
}
out(len + ' ' + Math.round(sum));
