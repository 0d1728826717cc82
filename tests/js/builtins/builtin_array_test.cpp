// The Array built-ins through the test host: scripts print what they found.
#include <gtest/gtest.h>

#include <string>

#include "js/builtins/builtin.h"
#include "js/js_host.h"

namespace {

// show(a): the elements with holes as _, and the length.
const std::string PRELUDE =
    "function show(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + "
    "(i in a ? String(a[i]) : '_'); return '[' + s + '](' + a.length + ')'; }\n";

// Fixture for the cases that run on a host opened with 0. gtest builds a new fixture object for
// each TEST_F, so tests never see one another's globals. Within one test, though, all run() calls
// share a realm: a prototype index left behind by one case would show up in the holes of the next,
// which is why scripts that put an index on Array.prototype or Object.prototype delete it again
// before they end.
class ArrayBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        // The argument chooses the tier, as the loop over 0 and 1 in ArrayCallbacks does; this
        // fixture stays with 0. A failed ASSERT here returns from SetUp, and gtest then skips the
        // test body, so run() can dereference h without checking it.
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    void TearDown() override { js_host::host_close(h); }

    // What the script printed, or the name and message of what it threw.
    std::string run(const std::string& text) {
        // The printed text gathers on the host, so without this clear a case would also see what
        // the previous one printed. PRELUDE is put in front of the script as source text, which
        // declares show anew in each run and moves the script's own first line down by one.
        h->printed.clear();
        js_host::Outcome o = js_host::host_run_script(*h, PRELUDE + text);
        if (o.end == js_host::End::COMPLETED) return h->printed;
        // Output from before the end is kept and stands directly in front of the end's name, so a
        // script that prints nothing and runs out of budget gives "budget RangeError: ...". A case
        // that should complete but throws therefore fails with the error's name and message in the
        // mismatch.
        return h->printed + js_host::end_name(o.end) + " " + o.name + ": " + o.message;
    }
    js_host::Host* h = nullptr;
};

// One script with its exact output. print puts a space between its arguments and ends with a
// newline, so printed holds one \n for each print call. EXPECT_EQ compares the std::string from
// run() with this pointer by content, not by address.
struct Case {
    const char* script;
    const char* printed;
};

// A single number is a length and must be a whole number from 0 to 4294967295, so 4294967296, -1,
// 1.5 and NaN throw, while the string '3' becomes an element. Array.from walks a string by code
// points, so 'a' and a surrogate pair count as 2, not 3. It also stores undefined for a missing
// index instead of leaving a hole. The mapper receives value and key with this as {m: 10}: 10 * 1
// + 0 = 10 and 10 * 2 + 1 = 21.
TEST_F(ArrayBuiltins, ConstructorMakesHolesOrElementsAndHonoursNewTarget) {
    const Case cases[] = {
        {"print(show(new Array(3)), 0 in new Array(3), new Array(4294967295).length);", "[_,_,_](3) false 4294967295\n"},
        {"var bad = [4294967296, -1, 1.5, NaN];\n"
         "for (var i = 0; i < bad.length; i++) { try { new Array(bad[i]); } catch (e) { print(e.name, e.message); } }",
         "RangeError Invalid array length\nRangeError Invalid array length\nRangeError Invalid array length\n"
         "RangeError Invalid array length\n"},
        {"print(show(new Array('3')), show(Array(1, 2)), show(Array.of(7)), Array.isArray([]), Array.isArray({}));",
         "[3](1) [1,2](2) [7](1) true false\n"},
        {"class Stack extends Array { peek() { return this[this.length - 1]; } }\n"
         "var s = new Stack(); s.push(1, 2); print(s.peek(), s.length, s instanceof Stack, Array.isArray(s));",
         "2 2 true true\n"},
        {"print(show(Array.from({length: 2, 0: 'a'})), Array.from('a\\uD83D\\uDE00').length, Array.from(7).length,\n"
         "  show(Array.from([1, 2], function (v, k) { return this.m * v + k; }, {m: 10})));",
         "[a,undefined](2) 2 0 [10,21](2)\n"},
        {"try { Array.from([1], 5); } catch (e) { print(e.name); }\n"
         "try { Array.from(null); } catch (e) { print(e.name); }",
         "TypeError\nTypeError\n"},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the streamed script says which
    // case failed. A case that ends early may skip its own prototype cleanup, so read the first
    // failure of a test before the later ones.
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

// Counts differ by how many arguments are given: splice(1) removes everything from index 1,
// splice() removes nothing, and a count of -5 clamps to 0. With 'p' at index 1 of the prototype,
// shift on [0, , 2] reads the hole as 'p' and stores it at index 0, giving [p,2]. pop on an array
// whose length was raised to 2 returns 'p' the same way. The array-like cases check that length is
// written back on a plain object too.
TEST_F(ArrayBuiltins, MutatorsFollowEcmaOnArraysAndArrayLikes) {
    // show asks "i in a" and a[i], and both look along the prototype chain. An inherited element
    // therefore prints like a stored one, and only an expected _ proves that neither the array nor
    // its prototypes hold the index.
    const Case cases[] = {
        {"var o = {length: 2}; print(Array.prototype.push.call(o, 'x'), o[2], o.length, [1, 2, 3].push());",
         "3 x 3 3\n"},
        {"var o = {length: 2, 1: 'x'}; print(Array.prototype.pop.call(o), o.length, 1 in o);", "x 1 false\n"},
        {"var a = [1, , 3]; print(a.shift(), show(a), a.shift(), show(a), [].shift());",
         "1 [_,3](2) undefined [3](1) undefined\n"},
        {"var o = {length: 2, 0: 'a', 1: 'b'}; print(Array.prototype.unshift.call(o, 'z'), o[0], o[2], o.length);",
         "3 z b 3\n"},
        {"var a = [1, 2, 3]; var r = a.splice(1); print(show(r), show(a));\n"
         "a = [1, 2, 3]; print(show(a.splice()), show(a));\n"
         "a = [1, 2, 3]; print(show(a.splice(-1, Infinity)), show(a));\n"
         "a = [1, 2, 3]; print(show(a.splice(0, -5, 'a')), show(a));\n"
         "a = [1, 2, 3, 4, 5]; print(show(a.splice(1, 2, 'x')), show(a));\n"
         "a = [1, 2]; print(show(a.splice(1, 0, 'x', 'y', 'z')), show(a));",
         "[2,3](2) [1](1)\n[](0) [1,2,3](3)\n[3](1) [1,2](2)\n[](0) [a,1,2,3](4)\n[2,3](2) [1,x,4,5](4)\n"
         "[](0) [1,x,y,z,2](5)\n"},
        {"Array.prototype[1] = 'p'; var x = [0, , 2]; print(x.indexOf('p'), x.shift(), show(x));\n"
         "x = [0]; x.length = 2; print(x.pop(), show([0, , 2].reverse())); delete Array.prototype[1];",
         "1 0 [p,2](2)\np [2,p,0](3)\n"},
        {"print(show([1, , 3, 4].reverse()), show([1, , 3].reverse()), show([1, 2, 3].fill(0, -1)),\n"
         "  show([1, 2, 3].fill(0, 1, undefined)));",
         "[4,3,_,1](4) [3,_,1](3) [1,2,0](3) [1,0,0](3)\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

// indexOf skips holes and compares strictly, so it finds neither a hole as undefined nor NaN;
// includes reads holes as undefined and matches NaN. Negative starts count from the end:
// indexOf(3, -1) begins at index 2 and finds 3 there, while lastIndexOf(1, -5) on one element
// falls before the start and gives -1.
TEST_F(ArrayBuiltins, ReadersKeepHolesAndSearchAsEcmaSays) {
    // Join lengths can be checked by hand. With 10000 fields and '-' there are 9999 separators
    // plus 'm' and '7', hence 10001; 'm' sits after 4500 separators, and '7' at 9000 plus one for
    // the 'm'. In the case that changes the array, the length 6 was read first, so after the
    // object's toString cuts it to 4, index 4 answers 'P' from the prototype and index 5 gives an
    // empty field: 1--x-o-P-.
    const Case cases[] = {
        {"print([1, , 3].indexOf(undefined), [1, , 3].includes(undefined), [NaN].indexOf(NaN), [NaN].includes(NaN),\n"
         "  [1, 2, 1].lastIndexOf(1, 0), [1, 2, 1].lastIndexOf(1), [1, 2, 3].indexOf(3, -1), [1].lastIndexOf(1, -5));",
         "-1 true -1 true 0 2 2 -1\n"},
        {"print(show([1, 2, 3].slice(-2)), show([1, 2, 3].slice(2, 1)), show([1, , 3].slice()));",
         "[2,3](2) [](0) [1,_,3](3)\n"},
        {"print(show([1, , 3].concat([4, , 6], 7)));\n"
         "print(show(Array.prototype.concat.call({length: 1, 0: 'x'}, 1).map(function (v) { return typeof v; })));",
         "[1,_,3,4,_,6,7](7)\n[object,number](2)\n"},
        {"print([1, [2, [3]]].join(), [null, undefined, 1].join('-'), [1, 2].join(undefined), [1, 2].join(null));",
         "1,2,3 --1 1,2 1null2\n"},
        // Joins that read the element vector directly must see what script changes mid-way.
        {"var a = [1, , 'x', {toString: function () { a.length = 4; Array.prototype[4] = 'P'; return 'o'; }}, 5, 6];\n"
         "print(a.join('-')); delete Array.prototype[4];\n"
         "Object.prototype[1] = 'Q'; print([0, , 2].join()); delete Object.prototype[1];\n"
         "var g = [1, 2, 3]; Object.defineProperty(g, '1', {get: function () { return 'g'; }}); print(g.join());",
         "1--x-o-P-\n0,Q,2\n1,g,3\n"},
        {"print(new Array(5).join('ab'), new Array(10000).join('xy').length, [1, 2, , , ].join('--'), 'abc'.repeat(7).length,\n"
         "  'ab'.repeat(3));\n"
         "try { new Array(4096 * 3).join('x'.repeat(1 << 17)); } catch (e) { print(e.name, e.message); }",
         "abababab 19998 1--2---- 21 ababab\nRangeError Invalid string length\n"},
        // Runs of empty fields (holes, undefined, null) longer than a budget run, at the start,
        // in the middle and up to the end, with and without a separator.
        {"var a = new Array(10000); a[0] = undefined; a[4500] = 'm'; a[4501] = null; a[9000] = 7;\n"
         "var j = a.join('-'), e = a.join(''), b = [null, null, 'x', undefined].join('ab');\n"
         "print(j.length, j.indexOf('m'), j.indexOf('7'), j.slice(-3), e, b, new Array(4097).join('a').length);",
         "10001 4500 9001 --- m7 ababxab 4096\n"},
        {"print(Array.prototype.toString.call({join: function () { return 'J'; }}), String([1, 2]));", "J 1,2\n"},
        {"try { [].forEach.call(null, function () {}); } catch (e) { print(e.message); }",
         "Array.prototype method on undefined\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

// Arrays of strings and empty fields are joined by copying; whatever script can see must still
// decide the result: prototype indexes, conversions, a separator that changes the array.
TEST_F(ArrayBuiltins, JoinOfStringsAndEmptyFields) {
    // Several scripts build the wanted text with a += loop and compare it with join's result, so
    // the check does not lean on join itself. The totals follow from the fields: lengths 0 to 40
    // add up to 820, and 40 separators make 860; 60 arrays with 3 separators make 180 tries;
    // two-byte fields of 2, 1, 2, 0 and 9 units with 4 separators make 18; 5 units with 41 repeat
    // counts make 205.
    const Case cases[] = {
        {"var a = ['a', , null, 'bc', undefined, 'd'];\n"
         "print('<' + a.join() + '>', '<' + a.join('') + '>', '<' + a.join('=+=') + '>');",
         "<a,,,bc,,d> <abcd> <a=+==+==+=bc=+==+=d>\n"},
        // Empty fields first, last, only; a length past the stored elements.
        {"var a = [, null, 'x', undefined, ,]; var b = ['p', 'q']; b.length = 5; var c = [, , ,];\n"
         "print('<' + a.join('-') + '>', '<' + b.join('ab') + '>', '<' + c.join('%') + '>', '<' + c.join('') + '>',\n"
         "  '<' + [].join('-') + '>', '<' + [''].join('-') + '>', '<' + ['', ''].join('') + '>', '<' + [, 'y'].join() + '>');",
         "<--x--> <pabqababab> <%%> <> <> <> <> <,y>\n"},
        // Fields of every length from 0 to 40 units, with separators of one, three and twenty units.
        {"var src = 'abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG', parts = [];\n"
         "for (var n = 0; n <= 40; n++) parts.push(src.slice(0, n));\n"
         "var seps = ['|', '|~|', '--------------------', ''], ok = 0;\n"
         "for (var i = 0; i < seps.length; i++) {\n"
         "  var want = ''; for (var n = 0; n < parts.length; n++) want += (n ? seps[i] : '') + parts[n];\n"
         "  if (parts.join(seps[i]) === want) ok++;\n"
         "}\n"
         "print(ok, parts.join('|').length);",
         "4 860\n"},
        // Strings scattered among runs of holes, null and undefined of every length up to 11.
        {"var seed = 7, ok = 0, tries = 0;\n"
         "for (var t = 0; t < 60; t++) {\n"
         "  var a = new Array(t); for (var i = 0; i < t; i++) {\n"
         "    seed = (seed * 1103515245 + 12345) % 2147483648; var r = seed % 12;\n"
         "    if (r < 3) a[i] = 'abcdefghijkl'.slice(r * 4, r * 5 + 1); else if (r == 3) a[i] = null; else if (r == 4) a[i] = undefined;\n"
         "  }\n"
         "  var seps = [',', '', '::'];\n"
         "  for (var q = 0; q < seps.length; q++) {\n"
         "    var want = ''; for (var i = 0; i < t; i++) want += (i ? seps[q] : '') + (a[i] == null ? '' : a[i]);\n"
         "    tries++; if (a.join(seps[q]) === want) ok++;\n"
         "  }\n"
         "}\n"
         "print(ok === tries, tries);",
         "true 180\n"},
        // Two-byte units in fields and separator survive the copy.
        {"var j = ['\\u0101\\u0102', 'x', '\\uD83D\\uDE00', , '\\u6100'.repeat(9)].join('\\u2014');\n"
         "var codes = []; for (var i = 0; i < 8; i++) codes.push(j.charCodeAt(i).toString(16));\n"
         "print(j.length, codes.join(' '), j.charCodeAt(j.length - 1).toString(16), j === '\\u0101\\u0102\\u2014x\\u2014\\uD83D\\uDE00\\u2014\\u2014' + '\\u6100'.repeat(9));",
         "18 101 102 2014 78 2014 d83d de00 2014 6100 true\n"},
        // A result past the string length limit throws before anything is copied.
        {"var s = 'x'.repeat(1 << 20), a = []; for (var i = 0; i < 1025; i++) a.push(s);\n"
         "try { a.join(''); } catch (e) { print(e.name, e.message); }\n"
         "a.length = 3; print(a.join('').length);",
         "RangeError Invalid string length\n3145728\n"},
        // Prototype indexes, getters included, answer for holes and for indexes past the vector.
        {"var log = '';\n"
         "Object.defineProperty(Array.prototype, 1, {get: function () { log += 'g1'; return 'G'; }, configurable: true});\n"
         "Object.prototype[3] = 'Q';\n"
         "var a = ['a', , 'c']; a.length = 4;\n"
         "print(a.join('-'), log); delete Array.prototype[1]; delete Object.prototype[3]; print(a.join('-'));",
         "a-G-c-Q g1\na--c-\n"},
        // Conversions run in order and a throw ends the join.
        {"var log = '';\n"
         "function o(t) { return {toString: function () { log += t; return t; }}; }\n"
         "print([o('a'), 'x', 1, o('b'), null, 2.5, true, o('c')].join('.'), log);\n"
         "try { ['a', {toString: function () { throw new Error('no ' + log); }}, o('d')].join(); }\n"
         "catch (e) { print(e.message, log); }",
         "a.x.1.b..2.5.true.c abc\nno abc abc\n"},
        // The separator converts after the length is read: a shrunk array gives empty fields, and an
        // index put on the prototype then is read.
        {"var a = ['a', 'b', 'c'];\n"
         "print(a.join({toString: function () { a.length = 1; return '-'; }}));\n"
         "var b = ['a', , 'c'];\n"
         "print(b.join({toString: function () { Array.prototype[1] = 'P'; return '+'; }})); delete Array.prototype[1];\n"
         "var f = Object.freeze(['m', , 'n']); print(f.join('/'), Array.prototype.join.call({length: 3, 0: 'u', 2: 'w'}, ':'));",
         "a--\na+P+c\nm//n u::w\n"},
        // Numbers of every kind are written as ToString gives them, among strings and empty fields.
        {"var a = [0, -0, 1, -1, 1073741823, -1073741824, 4294967296, -9007199254740991, 9007199254740992,\n"
         "  2.5, -0.1, 1 / 3, 1e21, 123456789012345680000, 1e-6, 1e-7, -1.2345678901234567e-7, NaN, Infinity, -Infinity,\n"
         "  5e-324, 1.7976931348623157e308, -2.2250738585072014e-308, 0.000001234567890123456];\n"
         "var want = ''; for (var i = 0; i < a.length; i++) want += (i ? ';' : '') + String(a[i]);\n"
         "print(a.join(';') === want, a.join('') === want.split(';').join(''), a.join());\n"
         "print([1.5, , 'x', null, 2, undefined, -0].join('-'), [, 7].join(), [3, ,].join('ab'), [0.5].join(), [NaN, ''].join());",
         "true true 0,0,1,-1,1073741823,-1073741824,4294967296,-9007199254740991,9007199254740992,2.5,-0.1,"
         "0.3333333333333333,1e+21,123456789012345680000,0.000001,1e-7,-1.2345678901234566e-7,NaN,Infinity,-Infinity,"
         "5e-324,1.7976931348623157e+308,-2.2250738585072014e-308,0.000001234567890123456\n"
         "1.5--x--2--0 ,7 3ab 0.5 NaN,\n"},
        // Numbers beside a prototype index, an object or a length past the vector; a long array.
        {"Array.prototype[1] = 'P'; print([1.5, , 2].join()); delete Array.prototype[1];\n"
         "print([1.25, {toString: function () { return 'o'; }}, 3].join(), (function () { var b = [0.5, 2]; b.length = 4; return b.join('+'); })());\n"
         "var big = []; for (var i = 0; i < 5000; i++) big.push(i % 3 ? i + 0.5 : -i); var j = big.join(',');\n"
         "print(j.length, j.slice(0, 16), j.slice(-13), j.split(',').map(Number).every(function (x, i) { return x === big[i]; }));",
         "1.5,P,2\n1.25,o,3 0.5+2++\n"
         "32221 0,1.5,2.5,-3,4.5 ,-4998,4999.5 true\n"},
        // repeat: every count up to 40, one- and two-byte units, against concatenation.
        {"var ok = 0, units = ['a', 'ab', 'abc', '\\u0101z\\u0102', 'abcdefghijk'];\n"
         "for (var u = 0; u < units.length; u++) for (var n = 0; n <= 40; n++) {\n"
         "  var want = ''; for (var i = 0; i < n; i++) want += units[u];\n"
         "  if (units[u].repeat(n) === want) ok++;\n"
         "}\n"
         "print(ok, 'xyz'.repeat(333333).length, 'xyz'.repeat(333333).slice(-4));",
         "205 999999 zxyz\n"},
    };
    // In the pseudo-random case the seed is constant, so each run builds the same arrays. Of the
    // remainders 0 to 11, the first three store 'a', 'ef' and 'ijk', 3 stores null, 4 stores
    // undefined, and 5 to 11 leave a hole. Empty fields are thus far more frequent than strings,
    // and runs of them appear at both ends and between strings.
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

// A join copies without a step per field, yet takes the steps the field loop would.
TEST_F(ArrayBuiltins, JoinOfManyFieldsTakesBudgetSteps) {
    // With 20000 steps a join of 1000000 fields must end as a budget stop, although nearly all the
    // fields are empty. The second script repeats this with a number as the stored element, so
    // that joins with numbers are charged as well as joins of strings.
    h->steps = 20000;
    EXPECT_EQ(run("var a = new Array(1000000); a[5] = 'x'; print(a.join('-').length);"),
              "budget RangeError: the script ran past the budget it was given");
    EXPECT_EQ(run("var a = new Array(1000000); a[5] = 0.25; print(a.join('-').length);"),
              "budget RangeError: the script ran past the budget it was given");
    // The same join that just ran out must now finish under the default budget. The lengths are
    // 999999 separators plus the stored text: one unit for 'x' gives 1000000, and four for 0.25
    // with two for -7 give 1000005.
    h->steps = js_host::DEFAULT_STEPS;
    EXPECT_EQ(run("var a = new Array(1000000); a[5] = 'x'; print(a.join('-').length);"), "1000000\n");
    EXPECT_EQ(run("var a = new Array(1000000); a[5] = 0.25; a[9] = -7; print(a.join('-').length);"), "1000005\n");
}

// Joining an array converts its elements to strings, and for an array inside itself that calls
// join on the same array again. Nothing cuts the cycle short here: the recursion goes on until the
// call depth limit, which must reach the script as a RangeError it can catch. String(a) enters the
// same cycle through toString.
TEST_F(ArrayBuiltins, ASelfContainingArrayEndsAtTheCallDepthLimit) {
    // Under collection stress the depth limit drops to 100 so that the recursion ends after fewer
    // calls. The expected output does not depend on the limit, since any depth ends in the same
    // RangeError.
    if (gc::stress()) interp::ctx_set_max_depth(h->realm, 100);
    EXPECT_EQ(run("var a = []; a[0] = a; try { a.join(); } catch (e) { print(e.name); }\n"
                  "try { String(a); } catch (e) { print(e.name); }"),
              "RangeError\nRangeError\n");
}

// map and forEach skip the hole in [1, , 3], giving 2 calls and a key sum of 0 + 2, but find
// visits it and passes undefined, so it makes 3 calls. reduce without an initial value starts from
// the first present element; in [, , 5] that is the only one, so the throwing callback never runs.
// In the strict callback this is undefined, which join prints as an empty field, hence the leading
// | in the log.
TEST_F(ArrayBuiltins, CallbacksVisitPresentElementsOnly) {
    const Case cases[] = {
        {"var c = 0; var m = [1, , 3].map(function (x) { c++; return 2 * x; }); print(show(m), c);", "[2,_,6](3) 2\n"},
        {"var seen = []; [1, , 3].find(function (x) { seen.push(x); }); print(seen.length, seen[1]);", "3 undefined\n"},
        {"print([1, 2].some(function (x) { return x > 1; }), [].every(function () { throw 1; }),\n"
         "  [1, 2, 3].findIndex(function (x) { return x == 3; }), show([1, 2, 3, 4].filter(function (x) { return x % 2; })));",
         "true true 2 [1,3](2)\n"},
        {"var n = 0; [1, , 3].forEach(function (x, k, o) { n += k; }); print(n);", "2\n"},
        {"try { [].reduce(function () {}); } catch (e) { print(e.message); }\n"
         "print([, , 5].reduce(function () { throw 1; }), [1, 2, 3].reduceRight(function (a, b) { return a + '' + b; }));\n"
         "var log = []; [1, 2].reduce(function (a, v, k, o) { 'use strict'; log.push(this, a, v, k); return a + v; }, 0);\n"
         "print(log.join('|'));",
         "Reduce of an empty array with no\n5 321\n|0|1|0||1|2|1\n"},
        {"try { [1].map(5); } catch (e) { print(e.message); }\n"
         "try { [1, 2, 3].map(function (x) { if (x == 2) throw 'two'; return x; }); } catch (e) { print(e); }",
         "callback is not a function\ntwo\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

// The comparator sees neither undefined nor holes: in [undefined, 3, , 1] it is called once, for 3
// and 1, then undefined follows and the hole moves to the end. When a comparator throws, the array
// must still read 3,2,1, so elements may be written back only after the comparing is done. Without
// a comparator, order goes by UTF-16 units, which puts the surrogate D83D before FF61 although its
// code point is the larger.
TEST_F(ArrayBuiltins, SortIsStableAndPutsUndefinedLastAndHolesAway) {
    // The case that keeps each arguments object checks that a later comparison does not overwrite
    // the values of an earlier one, and it pins the first two comparisons as 3 with 1 and 1 with
    // 2. An inconsistent comparator may give any order, so only the length and the sum are
    // checked: 14 full rounds of 0 to 6 make 294, and the last two elements, 0 and 1, make 295.
    const Case cases[] = {
        {"print([3, 1, 2].sort(), [10, 9, 1].sort(), ['b', 'a', 'B'].sort());", "1,2,3 1,10,9 B,a,b\n"},
        {"var a = [undefined, 3, , 1]; var calls = 0;\n"
         "a.sort(function (x, y) { calls++; if (x === undefined || y === undefined) throw 1; return x - y; });\n"
         "print(show(a), 3 in a, calls, show([, 1].sort()));",
         "[1,3,undefined,_](4) false 1 [1,_](2)\n"},
        {"var r = [{k: 1, v: 'a'}, {k: 0, v: 'b'}, {k: 1, v: 'c'}].sort(function (x, y) { return x.k - y.k; });\n"
         "print(r.map(function (e) { return e.v; }).join(''));",
         "bac\n"},
        {"var cs = [null, 5]; for (var i = 0; i < 2; i++) { try { [2, 1].sort(cs[i]); } catch (e) { print(e.message); } }\n"
         "print([2, 1].sort(undefined));",
         "The comparison function must be a\nThe comparison function must be a\n1,2\n"},
        {"var a = [3, 2, 1], n = 0;\n"
         "try { a.sort(function (x, y) { if (++n == 2) throw 'stop'; return x - y; }); } catch (e) { print(e, a); }",
         "stop 3,2,1\n"},
        {"var keep = []; [3, 1, 2].sort(function (x, y) { keep.push(arguments); return x - y; });\n"
         "print(keep.length, keep[0][0], keep[0][1], keep[1][0], keep[1][1]);",
         "3 3 1 1 2\n"},
        {"print(['\\uFF61', '\\uD83D\\uDE00'].sort()[0] === '\\uD83D\\uDE00');", "true\n"},
        // Keys packed seven units wide must order as whole strings do: ties past the seventh
        // unit, prefixes of each other, and one unit too large for the narrow packing.
        {"print(['abcdefgh', 'abcdefg', 'abcdefgi', 'abcdefgh', '', 'a', 100, 10, 9, '\\u01fez', '\\u01ff'].sort().join('|'));\n"
         "print(['b\\u0300', 'b\\u01fe', 'b\\u01ff', 'b', '\\u0200', 'a'].sort().join('|'));",
         "|10|100|9|a|abcdefg|abcdefgh|abcdefgh|abcdefgi|\u01fez|\u01ff\na|b|b\u01fe|b\u01ff|b\u0300|\u0200\n"},
        {"var o = {length: 3, 0: 'c', 2: 'a'}; Array.prototype.sort.call(o); print(o[0], o[1], 2 in o, o.length);",
         "a c false 3\n"},
        {"var got; [1, 2].sort(function (x, y) { 'use strict'; got = [this, arguments.length, x, y]; return 0; });\n"
         "print(got.join('|'));",
         "|2|1|2\n"},
        {"var a = []; for (var i = 0; i < 100; i++) a.push(i % 7); var n = 0;\n"
         "a.sort(function () { return (n++ % 3) - 1; }); var sum = 0; a.forEach(function (x) { sum += x; });\n"
         "print(a.length, sum);",
         "100 295\n"},
        {"var a = []; for (var i = 0; i < 1000; i++) a.push((i * 7919) % 1000);\n"
         "a.sort(function (x, y) { return x - y; }); var ok = true;\n"
         "for (var i = 0; i < 1000; i++) ok = ok && a[i] === i; print(ok);",
         "true\n"},
    };
    // The 1000-element case can test a[i] === i because 7919 shares no factor with 1000, so (i *
    // 7919) % 1000 yields each value from 0 to 999 exactly once. A lost or doubled element would
    // break the equality as surely as a wrong order.
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

TEST_F(ArrayBuiltins, HugeLengthsEndUnderTheBudgetOrAtTheStringLimit) {
    if (gc::stress()) GTEST_SKIP() << "long walks under the budget; collection stress adds nothing";
    // Arrays of the greatest length that store nothing must still answer. An empty separator
    // leaves nothing to write, so join('') is empty; includes finds undefined in the first hole,
    // while indexOf and lastIndexOf have no present element to match.
    EXPECT_EQ(run("print(new Array(4294967295).join('').length, new Array(4294967295).indexOf(1),\n"
                  "  new Array(4294967295).includes(undefined), new Array(4294967295).lastIndexOf(1));"),
              "0 -1 true -1\n");
    // The default separator would need 4294967294 commas, so this join must fail with a RangeError
    // at the string limit. The script can catch that error, unlike the budget stops expected
    // below.
    EXPECT_EQ(run("try { new Array(4294967295).join(); } catch (e) { print(e.name, e.message); }"),
              "RangeError Invalid string length\n");
    // The receivers below are plain objects that claim up to 2 ** 53 - 1 elements, the largest
    // length an array-like can have. Walking them index by index would in practice never finish,
    // so each method has to count its steps as it goes and let the budget end it.
    h->steps = 20000;
    const char* const endless[] = {
        "Array.prototype.indexOf.call({length: 2 ** 53 - 1}, 1);",
        "Array.prototype.join.call({length: 2 ** 53 - 1}, '');",
        "Array.prototype.forEach.call({length: 2 ** 53 - 1}, function () {});",
        "Array.prototype.sort.call({length: 2 ** 40});",
        "Array.prototype.reverse.call({length: 2 ** 53 - 1});",
        "Array.prototype.fill.call({length: 2 ** 53 - 1}, 0);",
    };
    for (const char* s : endless) {
        // These scripts go to the host directly because they neither print nor use show; only the
        // kind of end matters. Checking for BUDGET tells a budget stop from an ordinary thrown
        // error.
        js_host::Outcome o = js_host::host_run_script(*h, s);
        EXPECT_EQ(o.end, js_host::End::BUDGET) << s;
    }
}

TEST_F(ArrayBuiltins, WritesHonourFrozenSealedAndNonExtensibleArrays) {
    // Each mutator that throws adds the first letter of its error's name, and one that returns
    // adds 'no ', so eight T's mean that all eight were refused with a TypeError. The final join
    // and length show that none of them changed an element on the way.
    EXPECT_EQ(run("var fa = Object.freeze([1, 2, 3]); var names = '';\n"
                  "var tries = [function () { fa.push(4); }, function () { fa.pop(); }, function () { fa.sort(); },\n"
                  "  function () { fa.reverse(); }, function () { fa.fill(0); }, function () { fa.shift(); },\n"
                  "  function () { fa.unshift(0); }, function () { fa.splice(0, 1); }];\n"
                  "for (var i = 0; i < tries.length; i++) { try { tries[i](); names += 'no '; } catch (e) { names += e.name[0]; } }\n"
                  "print(names, fa.join(), fa.length);"),
              "TTTTTTTT 1,2,3 3\n");
    // Sealing forbids adding and deleting but leaves elements writable. sort only rewrites the
    // three existing elements and succeeds, push would have to add index 3, and pop would have to
    // delete index 2, so both of those throw and the sorted contents stay.
    EXPECT_EQ(run("var sa = Object.seal([3, 1, 2]); sa.sort(); print(sa.join());\n"
                  "try { sa.push(1); } catch (e) { print(e.name); } try { sa.pop(); } catch (e) { print(e.name); }\n"
                  "print(sa.length, sa.join());"),
              "1,2,3\nTypeError\nTypeError\n3 1,2,3\n");
    // push() without arguments adds no element but still writes length, so it throws on a
    // read-only length just as pop does.
    EXPECT_EQ(run("var a = [1]; Object.defineProperty(a, 'length', {writable: false});\n"
                  "try { a.pop(); } catch (e) { print(e.name); } try { a.push(); } catch (e) { print(e.name, a.length); }"),
              "TypeError\nTypeError 1\n");
    // Index 1 lies at the current length, so storing there would have to raise a length that is
    // read-only. The write itself is refused, and no stray element may remain beyond the length,
    // which is what "1 in b" checks.
    EXPECT_EQ(run("var b = [1]; Object.defineProperty(b, 'length', {writable: false});\n"
                  "try { b.push(2); } catch (e) { print(e.name, b.length, 1 in b); }"),
              "TypeError 1 false\n");
    // An array that is only non-extensible refuses the new index of push but still lets pop delete
    // an existing one and lower the length.
    EXPECT_EQ(run("var pa = Object.preventExtensions([1, 2]); try { pa.push(3); } catch (e) { print(e.name); }\n"
                  "print(pa.pop(), pa.length, pa.join());"),
              "TypeError\n2 1 1\n");
}

// Index writes of the mutators look at the whole chain: a setter or a read-only property a
// prototype holds at the index answers, as for any [[Set]]. Expected lines are node's.
TEST_F(ArrayBuiltins, SpliceAndUnshiftMoveElementsAsTheStepByStepMovesDo) {
    // In the long case each round adds one element by the first splice, takes two off the front
    // and puts one back, so the length stays 300 while objects shift both ways; the last round
    // leaves 399 in front. When e shrinks during the conversion of its argument, the length 4 read
    // before still governs the moves: the missing elements move as holes, and the final length of
    // 4 - 1 = 3 gives [_,_,_].
    const Case cases[] = {
        {"var a = [1, 2, 3, 4, 5]; var r = a.splice(1, 2, 'x', 'y', 'z'); print(show(r), show(a));",
         "[2,3](2) [1,x,y,z,4,5](6)\n"},
        {"var a = [1, 2, 3, 4, 5]; var r = a.splice(0, 4, 'q'); print(show(r), show(a));", "[1,2,3,4](4) [q,5](2)\n"},
        {"var a = [1, 2, 3]; print(show(a.splice(-1)), show(a.splice(0, 0)), show(a.splice(5, 1, 'q')), show(a));",
         "[3](1) [](0) [](0) [1,2,q](3)\n"},
        // Long runs of objects moved both ways inside the vector, while allocation runs collections.
        {"var a = []; for (var i = 0; i < 300; i++) a.push({v: i});\n"
         "for (var k = 0; k < 400; k++) { a.splice(k % 7, 1, {v: -1}, {v: -2}); a.splice(0, 2); a.unshift({v: k}); var g = [k, 'x' + k]; }\n"
         "var s = 0; for (var i = 0; i < a.length; i++) s += a[i].v; print(a.length, a[0].v, a[a.length - 1].v, s);",
         "300 399 299 45219\n"},
        // Holes move as holes while no prototype holds an index.
        {"var b = [1, , 3, 4]; var r = b.splice(0, 2); print(show(r), show(b));", "[1,_](2) [3,4](2)\n"},
        {"var c = [0, , 2, , 4]; c.splice(1, 1); c.unshift(9); print(show(c));", "[9,0,2,_,4](5)\n"},
        // A prototype's index fills a hole that moves.
        {"Array.prototype[1] = 'P'; var c = [0, , 2, 3]; var r = c.splice(0, 1);\n"
         "print(show(r), c.hasOwnProperty(0), c[0], c.length); delete Array.prototype[1];",
         "[0](1) true P 3\n"},
        {"Object.prototype[2] = 'O'; var d = [0, 1, , 3]; d.unshift('u'); print(d.hasOwnProperty(3), d[3]);\n"
         "delete Object.prototype[2];",
         "true O\n"},
        // A setter that appears on the prototype after splices ran: the next growth calls it.
        {"var a = [1, 2, 3]; a.splice(0, 0, 'y'); a.splice(0, 1); var log = [];\n"
         "Object.defineProperty(Array.prototype, 3, {set: function (v) { log.push(v); }, configurable: true});\n"
         "a.splice(0, 0, 'z'); print(show(a), a.hasOwnProperty(3), log.join()); delete Array.prototype[3];",
         "[z,1,2,undefined](4) false 3\n"},
        {"var b = [1, , 3]; b.splice(0, 1, 'q', 'r'); var d = [0, , 2]; d.splice(1, 0, 'm');\n"
         "Object.prototype[1] = 'O'; var c = [0, , 2]; c.splice(0, 1, 'q', 'r'); delete Object.prototype[1];\n"
         "print(show(b), show(d), show(c), c.hasOwnProperty(2));",
         "[q,r,_,3](4) [0,m,_,2](4) [q,r,O,2](4) true\n"},
        // An argument's conversion that shrinks the array: the moves use the length read first.
        {"var e = [1, 2, 3, 4]; e.splice({valueOf: function () { e.length = 1; return 0; }}, 1);\n"
         "print(show(e));",
         "[_,_,_](3)\n"},
    };
    // In the setter case, inserting 'z' moves the value 3 from index 2 to index 3, where the
    // prototype's setter takes it. The array then has length 4 without an index 3 of its own, and
    // show prints undefined because the inherited accessor has no getter. The hasOwnProperty calls
    // are needed here to tell stored elements from inherited ones.
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

// The arguments' conversions and clamps, holes, a read-only length, frozen arrays, array-likes
// with huge lengths, strings and subclass instances as receivers: an array receiver's splice is
// dispatched ahead of the family's other methods, the others take the general way.
TEST_F(ArrayBuiltins, SpliceClampsItsArgumentsAndHonoursEveryReceiver) {
    // A start of -2 on five elements becomes 3, and -10 becomes 0; a count is cut to what remains
    // after the start. Fractions are truncated, so 1.7 and 1.9 both act as 1, and NaN acts as 0.
    // Inserting into a length already held at 2 ** 53 - 1 would exceed the largest one and throws
    // a TypeError.
    const Case cases[] = {
        {"var a = [1, 2, 3, 4, 5]; print(show(a.splice(-2, 1)), show(a));", "[4](1) [1,2,3,5](4)\n"},
        {"var a = [1, 2, 3]; print(show(a.splice(-10, 1)), show(a), show(a.splice(0, 2 ** 53)), show(a));",
         "[1](1) [2,3](2) [2,3](2) [](0)\n"},
        {"var a = [1, 2, 3]; print(show(a.splice(Infinity, 1, 'x')), show(a), show(a.splice(1, -Infinity, 'y')), show(a));",
         "[](0) [1,2,3,x](4) [](0) [1,y,2,3,x](5)\n"},
        {"var a = [1, 2, 3]; print(show(a.splice(1.7, 1.9)), show(a), show(a.splice(NaN, NaN)), show(a),\n"
         "  show(a.splice('1', '1')), show(a));",
         "[2](1) [1,3](2) [](0) [1,3](2) [3](1) [1](1)\n"},
        {"var b = [, 1, , 2]; print(show(b.splice(0, 3, 'q')), show(b));", "[_,1,_](3) [q,2](2)\n"},
        // The moves and deletions happen; the final length write throws.
        {"var c = [1, 2, 3]; Object.defineProperty(c, 'length', {writable: false});\n"
         "try { c.splice(1, 1); } catch (e) { print(e.name, show(c)); }",
         "TypeError [1,3,_](3)\n"},
        {"var d = [1]; Object.defineProperty(d, 'length', {writable: false});\n"
         "try { d.splice(0, 0, 'x'); } catch (e) { print(e.name, show(d)); }",
         "TypeError [1](1)\n"},
        {"var f = Object.freeze([1, 2]); try { f.splice(0, 1); } catch (e) { print(e.name, show(f)); }", "TypeError [1,2](2)\n"},
        {"var al = {length: 3, 0: 'a', 1: 'b', 2: 'c'}; var r = Array.prototype.splice.call(al, 1, 1, 'x', 'y');\n"
         "print(show(r), al.length, al[0], al[1], al[2], al[3]);",
         "[b](1) 4 a x y c\n"},
        {"var big = {length: 2 ** 53 + 10}; try { Array.prototype.splice.call(big, 0, 0, 1); } catch (e) { print(e.name); }",
         "TypeError\n"},
        {"class A extends Array {} var s = new A(1, 2, 3); var r = s.splice(1, 1);\n"
         "print(show(r), show(s), s instanceof A, Array.isArray(r));",
         "[2](1) [1,3](2) true true\n"},
        {"try { Array.prototype.splice.call('abc', 0, 1); } catch (e) { print(e.name); }", "TypeError\n"},
        {"var g = [1, 2, 3]; Object.defineProperty(g, 1, {get: function () { return 'G'; }, configurable: true});\n"
         "print(show(g.splice(0, 2)), show(g));",
         "[1,G](2) [3](1)\n"},
    };
    // With a read-only length the outcome depends on the direction of the moves. Removing from [1,
    // 2, 3] moves 3 down and deletes index 2 before the length write throws, so [1,3,_] stays
    // behind. Inserting into [1] must first move the element up to index 1, which is refused at
    // once, so the array is unchanged.
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

TEST_F(ArrayBuiltins, SliceCopiesStoredRunsAndAsksThePrototypesAndGettersElsewhere) {
    // Only stored runs can be copied as they are; a hole must look at the prototypes and a getter
    // must be called. An inherited value becomes an own element of the copy, so 'p' is still there
    // after the prototype index is deleted. In the long case the copy holds 4000 elements, from 10
    // * 1.5 = 15 to 4009 * 1.5 = 6013.5; writing index 4005 raises the length to 4006 and must
    // leave index 4000 a hole.
    const Case cases[] = {
        {"var a = [1, 2, 3, 4, 5, 6]; print(show(a.slice(1)), show(a.slice(-2)), show(a.slice(2, 4)), show(a.slice(4, 2)),\n"
         "  show(a.slice(0, 100)));",
         "[2,3,4,5,6](5) [5,6](2) [3,4](2) [](0) [1,2,3,4,5,6](6)\n"},
        // A hole asks the prototypes; with none holding the index it stays a hole.
        {"var h = [1, , 3]; Array.prototype[1] = 'p'; var r = h.slice(0); delete Array.prototype[1];\n"
         "print(show(r), r.hasOwnProperty(1), show(h.slice(0)), h.slice(0).hasOwnProperty(1));",
         "[1,p,3](3) true [1,_,3](3) false\n"},
        {"var g = [1, 2, 3, 4]; Object.defineProperty(g, 2, {get: function () { return 'got'; }}); print(show(g.slice(1)));",
         "[2,got,4](3)\n"},
        // The copy is a fresh extensible array holding the very elements; named properties stay behind.
        {"var f = Object.freeze([{k: 1}, 'x', 2.5]); f.extra = 1; var s = f.slice(0); s.push(null);\n"
         "print(show(s), s[0] === f[0], Object.isFrozen(s), s.extra);",
         "[[object Object],x,2.5,null](4) true false undefined\n"},
        {"var big = []; for (var i = 0; i < 5000; i++) big.push(i * 1.5); var b = big.slice(10, 4010);\n"
         "b[4005] = 1; print(b.length, b[0], b[3999], 4000 in b);",
         "4006 15 6013.5 false\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

TEST_F(ArrayBuiltins, SearchesReadStoredElementsAndAskThePrototypesForHoles) {
    // indexOf(undefined) has to pass the hole at index 4 and find the stored undefined at 5, and
    // -0 must match the 0 at index 6. In the getter case both searches read index 1, so 'get' is
    // printed twice, and both lines come before the results because the arguments are evaluated
    // before the outer print runs.
    const Case cases[] = {
        {"var a = [1, 2, NaN, '3', , undefined, 0];\n"
         "print(a.indexOf(2), a.indexOf(NaN), a.includes(NaN), a.indexOf('3'), a.indexOf(undefined), a.indexOf(-0),\n"
         "  a.indexOf(1, 1), a.indexOf(0, -1));",
         "1 -1 true 3 5 6 -1 6\n"},
        {"var a = [0, , 2]; Array.prototype[1] = 'h'; print(a.indexOf('h'), a.includes('h')); delete Array.prototype[1];",
         "1 true\n"},
        {"var b = [1, 2, 3]; Object.defineProperty(b, 1, {get: function () { print('get'); return 9; }});\n"
         "print(b.indexOf(9), b.includes(3));",
         "get\nget\n1 true\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

TEST_F(ArrayBuiltins, WritesHonourPrototypeSettersAndReadOnlyIndexes) {
    // unshift and splice each move the value 3 to index 3 by an ordinary assignment, so the setter
    // runs for both and logs set3set3. concat defines elements on its new array instead, so it
    // passes the setter by and f owns index 3. A push that a setter takes still raises the length:
    // a ends with length 1 and no element of its own. A read-only inherited index makes push throw
    // before the length changes.
    const Case cases[] = {
        {"var log = '';\n"
         "Object.defineProperty(Array.prototype, '0', {set: function (v) { log += 'set' + v; }, configurable: true});\n"
         "var a = []; a.push(7); print(log, a.length, a.hasOwnProperty(0)); delete Array.prototype[0];",
         "set7 1 false\n"},
        {"Object.defineProperty(Object.prototype, '1', {value: 9, writable: false, configurable: true});\n"
         "var b = [5]; try { b.push(8); print('no'); } catch (e) { print(e.name, b.length, b.hasOwnProperty(1)); }\n"
         "delete Object.prototype[1];",
         "TypeError 1 false\n"},
        {"var log = '';\n"
         "Object.defineProperty(Array.prototype, '3', {set: function (v) { log += 'set' + v; }, configurable: true});\n"
         "var d = [1, 2, 3]; d.unshift(0); var e = [1, 2, 3]; e.splice(1, 0, 4);\n"
         "var f = [1, 2, 3].concat([4]);\n"
         "print(log, d.length, d.hasOwnProperty(3), e.hasOwnProperty(3), f.hasOwnProperty(3));\n"
         "delete Array.prototype[3];",
         "set3set3 4 false false true\n"},
        {"var big = []; big.length = 1100000;\n"
         "Object.defineProperty(Array.prototype, '1100000', {set: function (v) { print('set', v); }, configurable: true});\n"
         "big.push(-1); print(big.length, big.hasOwnProperty(1100000)); delete Array.prototype[1100000];",
         "set -1\n1100001 false\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

}  // namespace

namespace {

// The comparator and callback calls in both tiers: the bytecode tier enters compiled functions
// directly, anything else (natives, bound functions, the tree evaluator) through the full call.
TEST(ArrayCallbacks, ComparatorsAndCallbacksAgreeInBothTiers) {
    // Comparator results are converted to numbers and not truncated: -0.5 still means "before",
    // strings and objects with valueOf count by their numeric value, and NaN counts as equal,
    // which leaves 3,1,2 as it was. The nested sort checks that an inner sort does not disturb the
    // one whose comparator started it. In the mixed default sort, 0 stays ahead of '0' because
    // equal strings keep their order.
    const Case cases[] = {
        {"print([3, 1, 2].sort(function (x, y) { return x < y ? -0.5 : x > y ? 0.5 : 0; }).join(),\n"
         "  [3, 1, 2].sort(function (x, y) { return String(x - y); }).join(),\n"
         "  [3, 1, 2].sort(function () { return NaN; }).join(),\n"
         "  [3, 1, 2].sort(function (x, y) { return {valueOf: function () { return y - x; }}; }).join());",
         "1,2,3 1,2,3 3,1,2 3,2,1\n"},
        {"var by = function (x, y) { return this.s * (x - y); };\n"
         "print([3, 1, 2].sort(by.bind({s: -1})).join(), [3, 1, 2].sort((x, y) => x - y).join(),\n"
         "  ['b', 'a'].sort(String.prototype.localeCompare.call.bind(String.prototype.localeCompare)).join());",
         "3,2,1 1,2,3 a,b\n"},
        {"var a = []; for (var i = 0; i < 50; i++) a.push({k: i % 5, i: i});\n"
         "a.sort(function (x, y) { return x.k - y.k; }); var ok = true;\n"
         "for (var i = 1; i < 50; i++) ok = ok && (a[i - 1].k < a[i].k || a[i - 1].i < a[i].i); print(ok);",
         "true\n"},
        {"var a = [5, 4, 3, 2, 1]; try { a.sort(function (x, y) { if (x === 2) throw 'no'; return x - y; }); }\n"
         "catch (e) { print(e, a.join()); }",
         "no 5,4,3,2,1\n"},
        {"var inner = ''; print([2, 1].sort(function (x, y) { inner = [9, 8, 7].sort(function (p, q) { return p - q; }).join();\n"
         "  return x - y; }).join(), inner);",
         "1,2 7,8,9\n"},
        {"print([10, 9, 1, 10, 9, 100, 1, '1', 0, '', '0'].sort().map(function (x) { return typeof x + x; }).join());",
         "string,number0,string0,number1,number1,string1,number10,number10,number100,number9,number9\n"},
        {"var o = []; [5, 6].forEach(function (v) { o.push(arguments.length, this.t, v); }, {t: 'T'});\n"
         "[7].forEach(function (v, k, a, extra) { 'use strict'; o.push(typeof this, k, a.length, extra); });\n"
         "print(o.join(), [1, 2, 3].map(x => x * 2).join(), [1, 2, 3, 4].filter(function (x) { return x & 1; }).join(),\n"
         "  [1, 2, 3].reduce(function (s, x, k) { return s + x * k; }, 0), [1, 2, 3].findLast(x => x < 3),\n"
         "  [1, 2].flatMap(x => [x, x]).join(), [3, 1, 2].toSorted((a, b) => b - a).join(),\n"
         "  (function () { try { [1].map(function () { throw new TypeError('t'); }); } catch (e) { return e.message; } })())",
         "3,T,5,3,T,6,undefined,0,1, 2,4,6 1,3 8 2 1,1,2,2 3,2,1 t\n"},
        {"var m = new Map([[1, 'a'], [2, 'b']]), seen = [];\n"
         "m.forEach(function (v, k, c) { seen.push(k + v + (c === m) + (this === undefined ? 'u' : this.t)); if (k === 1) m.set(3, 'c'); }, {t: 'T'});\n"
         "new Set(['x']).forEach((v, k, c) => seen.push(v + k + (c instanceof Set)));\n"
         "try { m.forEach(function (v, k) { if (k === 2) throw new Error('stop ' + k); }); } catch (e) { seen.push(e.message); }\n"
         "print(seen.join('|'));",
         "1atrueT|2btrueT|3ctrueT|xxtrue|stop 2\n"},
    };
    // Each tier gets its own host and realm, and both must produce the same expected text, so a
    // difference between them shows as a failure in one. This is a plain TEST and not a fixture
    // test because the host has to be opened again inside the body.
    for (uint8_t bc : {uint8_t(0), uint8_t(1)}) {
        js_host::Host* h = js_host::host_open(bc);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        for (const Case& c : cases) {
            h->printed.clear();
            js_host::Outcome o = js_host::host_run_script(*h, c.script);
            std::string got = h->printed;
            // The text is put together as run() does it, but without PRELUDE, as these scripts do
            // not use show. The explicit std::string gives the concatenation a string operand,
            // which run() gets from h->printed.
            if (o.end != js_host::End::COMPLETED) got += js_host::end_name(o.end) + std::string(" ") + o.name + ": " + o.message;
            // The cast to int matters for the message: a uint8_t would be streamed as a character,
            // and tiers 0 and 1 would come out as unprintable bytes.
            EXPECT_EQ(got, c.printed) << "tier " << int(bc) << ": " << c.script;
        }
        js_host::host_close(h);
    }
}

}  // namespace
