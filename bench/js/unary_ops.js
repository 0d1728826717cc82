// Unary operators on mixed values: typeof (stored, and compared with a string), +x, -x, ~x and !x
// over small integers, doubles, strings and objects, and computed reads o[k] with string keys.
function out(s) { if (typeof print === 'function') print(s); else console.log(s); }
function run(n) {
  var vals = [7, -3, 2.5, -0.75, "12", "x", true, null, undefined, { a: 1 }, [1, 2], function () {}];
  var keys = ["a", "b", "c"], o = { a: 1, b: 2, c: 3 };
  var fn = 0, num = 0, str = 0, acc = 0, bits = 0, neg = 0, not = 0, kinds = "";
  for (var i = 0; i < n; i++) {
    var v = vals[i % 12];
    if (typeof v === "function") fn++;
    if (typeof v == "number") num++;
    if (typeof v !== "string") str++;
    if (i < 12) kinds += typeof v + " ";
    var x = i & 1 ? i : i + 0.5;
    acc += +x;
    bits += ~x & 15;
    neg -= -x;
    if (!v) not++;
    acc += o[keys[i % 3]];
  }
  return [fn, num, str, acc, bits, neg, not, kinds].join(" ");
}
out(run(2000000));
