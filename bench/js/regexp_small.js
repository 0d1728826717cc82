// Regular expressions over many short strings, as page scripts use them: exec with groups (the
// match array), trimming with /^\s+|\s+$/g, a non-global replace, split by a pattern, and a
// literal evaluated in the loop.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var seed = 11, texts = [];
for (var i = 0; i < 2000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  var n = seed % 1000;
  texts.push((seed % 3 ? '  ' : '') + 'http://www.host' + n + '.example/path/p' + (n % 37) + '?id=' + n + '#top' +
             (seed % 5 ? ' \t' : ''));
}
var url = /(((\w+):\/\/)([^\/:]*)(:(\d+))?)?([^#?]*)(\?([^#]*))?(#(.*))?/;
var sum = 0;
for (var round = 0; round < 40; round++) {
  for (var i = 0; i < texts.length; i++) {
    var t = texts[i].replace(/^\s+|\s+$/g, '');
    var m = url.exec(t);
    for (var j = 0; j < m.length; j++) if (m[j]) sum += m[j].length;
    sum += t.replace(/\?id=\d+/, '').length;
    sum += t.split(/[\/.]/).length;
    if (/^http:/.test(t)) sum++;
  }
}
out(sum);
