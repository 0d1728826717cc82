// Regular expressions over 1 MB of generated text: split(/\s+/), a global replace of one letter
// with a string and with a function, and scans for URLs and e-mail addresses.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var words = ['alpha', 'beta', 'gamma', 'delta', 'x-ray', 'box', 'fox', 'mail', 'link', 'text'];
var parts = [], seed = 7, size = 0;
while (size < 1048576) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  var w;
  if (seed % 53 == 0) w = 'https://www.example' + (seed % 97) + '.org/path/' + (seed % 1000) + '?q=' + (seed % 13);
  else if (seed % 59 == 0) w = 'user' + (seed % 89) + '.name@mail' + (seed % 7) + '.example.com';
  else w = words[seed % words.length];
  parts.push(w);
  parts.push(seed % 11 == 0 ? '\n' : seed % 7 == 0 ? '  ' : ' ');
  size += w.length + 1;
}
var text = parts.join('');
var sum = 0;
for (var round = 0; round < 3; round++) {
  sum += text.split(/\s+/).length;
  sum += text.replace(/x/g, 'ks').length;
  sum += text.replace(/o/g, function (m) { return 'O'; }).length;
  var urls = text.match(/https?:\/\/[\w.-]+(?:\/[\w.\/-]*)?(?:\?[\w=&]*)?/g);
  sum += urls.length + urls[urls.length - 1].length;
  var mails = text.match(/\b[\w.+-]+@[\w-]+(?:\.[\w-]+)+\b/g);
  sum += mails.length + mails[0].length;
}
out(sum);
