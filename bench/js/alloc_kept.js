// A live heap that grows and turns over, as splay's does: a ring of 2 * 10^5 small trees of
// objects, arrays and strings, each replaced in turn, 10^6 replacements.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function leaf(k) { return { array: [k, k + 1, k + 2, k + 3], string: 'leaf ' + k }; }
function tree(k) { return { left: leaf(k), right: leaf(k + 1), key: k }; }
function run(n, live) {
  var ring = new Array(live), s = 0;
  for (var i = 0; i < n; i++) {
    var j = i % live, old = ring[j];
    if (old) s = (s + old.key + old.left.array[3] + old.right.string.length) % 1000003;
    ring[j] = tree(i);
  }
  return s;
}
out(run(1000000, 200000));
