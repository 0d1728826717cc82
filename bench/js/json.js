// JSON: a document of about 10 MB (records with strings, numbers, nested arrays and objects)
// built in the script, then stringified and parsed back five times each.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
var records = [];
for (var i = 0; i < 40000; i++) {
  records.push({
    id: i,
    name: 'record number ' + i,
    price: i * 1.25 + 0.1,
    tags: ['alpha', 'beta', 'gamma' + (i % 7)],
    flags: { active: i % 2 === 0, deleted: false, note: null },
    text: 'quote " backslash \\ tab \t and more text to make it longer ' + (i % 97),
    matrix: [[i, i + 1, i + 2], [i * 2, i * 3, -i]]
  });
}
var doc = { version: 3, records: records };
var text = '';
var total = 0;
for (var r = 0; r < 5; r++) {
  text = JSON.stringify(doc);
  var back = JSON.parse(text);
  total += back.records.length + back.records[r * 1000].matrix[1][2];
}
out(text.length + ' ' + total);
