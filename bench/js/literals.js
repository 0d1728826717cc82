// Object literals: 10^6 objects of four fields, and as many nodes made by a constructor of two
// fields that are given two more links afterwards (a tree's insert).
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function Node(key, value) { this.key = key; this.value = value; }
Node.prototype.left = null;
Node.prototype.right = null;
function run(n) {
  var s = 0, prev = null;
  for (var i = 0; i < n; i++) {
    var o = { key: i, value: 1, left: null, right: null };
    var nd = new Node(i, o);
    nd.left = prev;
    nd.right = null;
    prev = (i & 15) ? nd : null;
    s = (s + o.key + nd.value.value) % 1000003;
  }
  return s;
}
out(run(1000000));
