// Promise jobs: 10^5 and then 10^6 `then` reactions on a settled promise, each run as a job of
// the microtask queue, and a chain of 10^5 derived promises; the count is printed from a last job.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var count = 0;
function bump() { count++; }
var p = Promise.resolve(0);
for (var i = 0; i < 100000; i++) p.then(bump);
p.then(function () {
  for (var j = 0; j < 1000000; j++) p.then(bump);
  var q = Promise.resolve(0);
  for (var k = 0; k < 100000; k++) q = q.then(function (v) { return v + 1; });
  q.then(function (v) { out(count + v); });
});
