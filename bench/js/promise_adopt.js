// Promise adoption: 10^5 handlers returning a promise, and 10^5 promises resolved with one; the
// last value and the count of the second kind are printed.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var q = Promise.resolve(0);
for (var k = 0; k < 100000; k++) q = q.then(function (v) { return Promise.resolve(v + 1); });
var n = 0;
for (var j = 0; j < 100000; j++) new Promise(function (r) { r(q); }).then(function () { n++; });
q.then(function (v) { Promise.resolve().then(function () {}).then(function () {}).then(function () { out(v + ' ' + n); }); });
