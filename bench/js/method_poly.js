// Method calls through one call site that meets three functions in turn: 6 * 10^6 calls.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function A() {} A.prototype.step = function (x) { return x + 1; };
function B() {} B.prototype.step = function (x) { return x + 2; };
function C() {} C.prototype.step = function (x) { return x * 3 % 1000003; };
function run(n) {
  var os = [new A(), new B(), new C()], s = 0;
  for (var i = 0; i < n; i++) s = os[i % 3].step(s);
  return s;
}
out(run(6000000));
