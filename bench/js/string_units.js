// One-unit strings, typeof texts and small-integer texts as decoders make them: fromCharCode and
// charAt of single units appended to a string, typeof tests, and indexes turned into keys.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function run(n) {
  var text = '', kinds = 0, keys = 0, vals = [1, 'a', null, {}, undefined, run];
  for (var i = 0; i < n; i++) {
    var c = String.fromCharCode(32 + (i * 7) % 90);
    text += c + 'abcdefgh'.charAt(i & 7);
    if (typeof vals[i % 6] === 'string') kinds++;
    keys += ('' + (i & 511)).length;
    if (text.length > 4096) text = '';
  }
  return kinds + ' ' + keys + ' ' + text.length;
}
out(run(3000000));
