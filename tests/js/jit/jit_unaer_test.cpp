// The unary operators in generated code: typeof, +x, -x, ~x and !x over a table of values of every
// kind, run in the tree evaluator, the bytecode tier and the JIT (translating at the first
// question), also under a collection at every allocation; each must print what ECMA-262 gives (the
// expected lines were checked against a peer engine). Every loop runs long past the translation,
// so the later iterations are served by the inline paths and their slow paths.
#include <gtest/gtest.h>

#include "js/tier_cases.h"

namespace {

using tier_cases::Case;

// Each entry holds a title, a script built from adjacent string literals that C++ joins into one,
// and the exact text the script must print, with one \n per print. The comma after the last script
// piece matters: without it the expected text would join the script. Counters run over all passes,
// so one wrong answer in any pass changes the total, while the lists are filled only in the last
// pass by guards such as i == 59, which must change with the loop bound. In the first script 7
// values are functions and 6 are objects, null included: 60 * 7 + 60 * 6 * 100 = 36420.
const Case CASES[] = {
    {"typeof by tag and class: functions, classes, bound functions, proxies (callable, plain, revoked), symbols, BigInts, undeclared names",
     "function f() {} class C {} var b = f.bind(null), pf = new Proxy(f, {}), po = new Proxy({}, {}), r = Proxy.revocable(function () {}, {}); r.revoke(); "
     "var vs = [0, 1.5, NaN, \"s\", \"\", true, null, undefined, {}, [], f, C, b, pf, po, r.proxy, Symbol(), 1n, Math, async function () {}, function* () {}, new String(\"x\")]; "
     "var t = [], n = 0; "
     "for (var i = 0; i < 60; i++) for (var j = 0; j < vs.length; j++) { var s = typeof vs[j]; if (i == 59) t.push(s); if (typeof vs[j] === \"function\") n++; if (typeof vs[j] == \"object\") n += 100; } "
     "print(t.join(\" \"), n, typeof undeclared_name, typeof typeof 1); ",
     "number number number string string boolean object undefined object object function function function function object function symbol bigint object function function object 36420 undefined string\n"},
    {"+x, -x and ~x of numbers (-0, big magnitudes, NaN), strings, booleans, null, undefined, arrays and objects with valueOf or Symbol.toPrimitive",
     "var log = []; "
     "var vs = [3, -0, 2.5, -7.25, 4503599627370495, -4503599627370496, 1e300, NaN, -Infinity, \"12\", \" -0x10 \", \"\", \"1e3\", \"z\", true, false, null, undefined, [], [5], [1, 2], {}, new Number(-3.5), { valueOf() { log.push(\"v\"); return 8; } }, { [Symbol.toPrimitive](h) { log.push(h); return \"-2.5\"; } }, new Date(5)]; "
     "var p = [], m = [], t = []; "
     "for (var i = 0; i < 60; i++) for (var j = 0; j < vs.length; j++) { var x = +vs[j], y = -vs[j], z = ~vs[j]; if (i == 59) { p.push(Object.is(x, -0) ? \"-0\" : x); m.push(Object.is(y, -0) ? \"-0\" : y); t.push(z); } } "
     "print(p.join(\" \")); print(m.join(\" \")); print(t.join(\" \")); print(log.length, log.slice(0, 6).join(\"\")); ",
     "3 -0 2.5 -7.25 4503599627370495 -4503599627370496 1e+300 NaN -Infinity 12 NaN 0 1000 NaN 1 0 0 NaN 0 5 NaN NaN -3.5 8 -2.5 5\n-3 0 -2.5 7.25 -4503599627370495 4503599627370496 -1e+300 NaN Infinity -12 NaN -0 -1000 NaN -1 -0 -0 NaN -0 -5 NaN NaN 3.5 -8 2.5 -5\n-4 -1 -3 6 0 -1 -1 -1 -1 -13 -1 -1 -1001 -1 -2 -1 -1 -1 -1 -6 -1 -1 2 -9 1 -6\n360 vvvnumbernumbernumber\n"},
    {"~x at the int32 edges and past 2^53, BigInt negation and complement (also of a wrapper), +BigInt and every unary number operator of a symbol throw",
     "var vs = [2147483647, 2147483648, -2147483648, -2147483649, 4294967296, 4294967295.9, -1.9, 1e20, -1e21, 2 ** 53, Infinity, -0]; "
     "var t = []; "
     "for (var i = 0; i < 60; i++) for (var j = 0; j < vs.length; j++) { var z = ~vs[j], w = ~~vs[j]; if (i == 59) t.push(z + \"/\" + w); } "
     "var e = [], big = [5n, -1n, 0n, Object(3n)]; "
     "for (var i = 0; i < 60; i++) for (var j = 0; j < big.length; j++) { var q = ~big[j], r = -big[j]; if (i == 59) e.push(q + \"/\" + r); try { +big[j]; } catch (x) { if (i == 59) e.push(x.name); } } "
     "var s = Symbol(\"q\"); "
     "for (var i = 0; i < 3; i++) { for (const f of [() => +s, () => -s, () => ~s]) { try { f(); } catch (x) { if (i == 2) e.push(x.name); } } } "
     "print(t.join(\" \")); print(e.join(\" \")); ",
     "-2147483648/2147483647 2147483647/-2147483648 2147483647/-2147483648 -2147483648/2147483647 -1/0 0/-1 0/-1 -1661992961/1661992960 -559939585/559939584 -1/0 -1/0 -1/0\n-6/-5 TypeError 0/1 TypeError -1/0 TypeError -4/-3 TypeError TypeError TypeError TypeError\n"},
    {"typeof compared with a string constant: every operator, either side, texts no typeof answers, the boolean stored and read, proxies taking the slow path",
     "function f() {} var px = new Proxy(function () {}, {}), vs = [1, 2.5, \"s\", true, null, undefined, {}, f, px, Symbol(), 3n, new Proxy({}, {})]; "
     "function run() { "
     "var n = [0, 0, 0, 0, 0, 0, 0, 0], last = []; "
     "for (var i = 0; i < 80; i++) for (var j = 0; j < vs.length; j++) { var v = vs[j]; "
     "  if (typeof v === \"function\") n[0]++; if (typeof v !== \"object\") n[1]++; if (typeof v == \"number\") n[2]++; if (typeof v != \"undefined\") n[3]++; "
     "  if (\"string\" === typeof v) n[4]++; if (typeof v === \"Number\") n[5]++; if (typeof v === \"\") n[6]++; var t = typeof v == \"bigint\"; if (t) n[7]++; "
     "  if (i == 79) last.push(typeof v === \"symbol\", typeof v); } "
     "print(n.join(\" \")); print(last.join(\" \")); } "
     "run(); ",
     "160 720 160 880 80 0 0 80\nfalse number false number false string false boolean false object false undefined false object false function false function true symbol false bigint false object\n"},
    {"typeof compared with a string constant on its left: every operator and every kind of value, the constant and the text read after",
     "function f() {} class C {} var vs = [1, 2.5, \"s\", true, null, undefined, {}, [], f, C, f.bind(null), Math.max, new Proxy(function () {}, {}), "
     "new Proxy({}, {}), Symbol(), 3n, Object(1n), Object(Symbol())]; "
     "function run() { var n = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0], last = []; "
     "for (var i = 0; i < 70; i++) for (var j = 0; j < vs.length; j++) { var v = vs[j]; "
     "  if (\"function\" === typeof v) n[0]++; if (\"object\" == typeof v) n[1]++; if (\"number\" !== typeof v) n[2]++; if (\"undefined\" != typeof v) n[3]++; "
     "  if (\"symbol\" === typeof v) n[4]++; if (\"bigint\" == typeof v) n[5]++; if (\"boolean\" === typeof v) n[6]++; if (\"string\" == typeof v) n[7]++; "
     "  if (\"Object\" == typeof v) n[8]++; var t = \"null\" !== typeof v; if (!t) n[9]++; "
     "  if (i == 69) last.push(\"object\" === typeof v); } "
     "print(n.join(\" \")); print(last.join(\" \")); } "
     "run(); ",
     "350 420 1120 1190 70 70 70 70 0 0\nfalse false false false true false true true false false false false false true false false true true\n"},
};

// Negative zero is tested with Object.is because join would print it as 0. For ~x the operand
// wraps modulo 2^32 into the signed range first: 2147483648 becomes -2147483648, whose complement
// is 2147483647, and a second ~ gives the wrapped value back. NaN and the infinities count as 0,
// so ~ yields -1. BigInts do not wrap: ~5n is -6n, and -0n prints 0, while unary + on one throws
// TypeError. Objects are converted once per operator, so two logging objects and three operators
// give 6 entries a pass and 360 over 60 passes, which exposes a slow path that converts twice.
TEST(JitUnaer, UnaryOperatorsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(CASES, true); }

// Takes the same table, so the expected text must hold whatever the collector does. The scripts
// allocate in the middle of operators: valueOf and Symbol.toPrimitive push to a log, BigInt
// negation and complement make new BigInts, and a failing conversion creates a TypeError. Operands
// and partial results therefore have to survive a collection inside a slow path. A new entry is
// run here too, so its pass count also sets the cost of this test. The totals scale with that
// count: in the last script 5 of the 18 values are functions, hence 70 * 5 = 350, and 17 are not
// undefined, hence 1190.
TEST(JitUnaer, UnaryOperatorsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(CASES); }

}  // namespace
