// Property reads found on the prototype: 10^7 reads of a method and a constant two levels up.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function Base() {}
Base.prototype.k = 3;
function Mid() {}
Mid.prototype = new Base();
var o = new Mid();
function run(n) {
  var s = 0;
  for (var i = 0; i < n; i++) s = (s + o.k) % 1000003;
  return s;
}
out(run(10000000));
