// Assignments to computed members (x[k]++, --x[k], o[k] += v, o[k] = v) and destructuring assignment
// ([a, b] = [b, a], ({x, y} = p)): every script runs in the tree evaluator, the bytecode tier
// and the JIT (translating at the first question), also under a collection at every allocation,
// and each must print what ECMA-262 gives. In the bytecode tier none of them leaves a node to the
// tree evaluator.
#include <gtest/gtest.h>

#include <string>

#include "js/bytecode/bc.h"
#include "js/bytecode/bc_cc.h"
#include "js/front/ast.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

using tier_cases::Case;

const Case CASES[] = {
    {"each step of base[key]++, --base[key] and base[key] += v runs once, in order, through getters, setters and a Proxy",
     "function run() {\n  var log = [];\n  var key = { toString: function () { log.push('key'); return 'p'; } };\n  var h = { get p() { log.push('get'); return 1; }, set p(v) { log.push('set ' + v); } };\n  function base() { log.push('base'); return h; }\n  function k() { log.push('k'); return key; }\n  var r1 = base()[k()]++;\n  var r2 = --base()[k()];\n  base()[k()] += (log.push('rhs'), 5);\n  var p = new Proxy({ q: 2 }, { get: function (t, n) { log.push('pget ' + String(n)); return t[n]; },\n    set: function (t, n, v) { log.push('pset ' + String(n) + '=' + v); t[n] = v; return true; } });\n  p[k2()]++; p.q |= 4;\n  function k2() { log.push('k2'); return 'q'; }\n  return [r1, r2, log.join(',')].join(' | ');\n}\nprint(run());\n",
     "1 | 0 | base,k,key,get,set 2,base,k,key,get,set 0,base,k,key,get,rhs,set 6,k2,pget q,pset q=3,pget q,pset q=7\n"},
    {"a nullish base throws before an object key is converted, for updates, compound assignments and reads",
     "function run(b) {\n  var log = [];\n  var key = { toString: function () { log.push('key'); return 'p'; } };\n  var out = [];\n  try { b[key]++; } catch (e) { out.push(e.constructor.name + ':' + log.length); }\n  try { b['x']--; } catch (e) { out.push(e.constructor.name + ':' + log.length); }\n  try { b[key] += 1; } catch (e) { out.push(e.constructor.name + ':' + log.length); }\n  try { var v = b[key]; } catch (e) { out.push(e.constructor.name + ':' + log.length); }\n  return out.join(' ');\n}\nprint(run(null), run(undefined));\n",
     "TypeError:0 TypeError:0 TypeError:0 TypeError:0 TypeError:0 TypeError:0 TypeError:0 TypeError:0\n"},
    {"the nullish base's message names the base in updates, reads and destructuring",
     "function run(b) { var out = []; var key = { toString: function () { return 'p'; } };\n  try { b[key]++; } catch (e) { out.push(e.message); }\n  try { b['x']--; } catch (e) { out.push(e.message); }\n  try { b[key]; } catch (e) { out.push(e.message); }\n  try { [b.x] = [1]; } catch (e) { out.push(e.message); }\n  return out.join(' / '); }\nprint(run(null)); print(run(undefined));\n",
     "Cannot read a property '' of undefined or null  (Basis b) / Cannot read a property 'x' of undefined or null  (Basis b) / Cannot read a property '' of undefined or null  (Basis b) / Cannot set a property of undefined or null\nCannot read a property '' of undefined or null  (Basis b) / Cannot read a property 'x' of undefined or null  (Basis b) / Cannot read a property '' of undefined or null  (Basis b) / Cannot set a property of undefined or null\n"},
    {"symbol, object, toPrimitive, fractional and -0 keys, holes, array length and string bases",
     "function run() {\n  var s = Symbol('s'), o = {}; o[s] = 1;\n  var ko = { toString: function () { return 'a'; } }, kv = { valueOf: function () { return 1; }, toString: null };\n  var kp = { [Symbol.toPrimitive]: function (h) { return 'h' + h; } };\n  o[s]++; o[ko] = 5; o[ko] *= 2; o[kv]++; ++o[kp]; o[1.5] = 1; o[1.5]--; o[-0] = 3; o[-0]++;\n  var a = [1, , 3]; a[1]++; a[5]++; a[a.length]--; var n = a.length;\n  var str = 'abc'; var r = str[0]++;\n  return [o[s], o.a, o[1], o.hstring, o['1.5'], o[0], a.join(), n, r, str].join(' ');\n}\nprint(run());\n",
     "2 10 NaN NaN 0 4 1,NaN,3,,,NaN,NaN 7 NaN abc\n"},
    {"strict code throws on frozen, getter-only, frozen-array and primitive targets",
     "'use strict';\nfunction run() {\n  var out = [];\n  var f = Object.freeze({ p: 1 }), g = { get p() { return 2; } }, a = Object.freeze([1, 2]);\n  var k = 'p';\n  try { f[k]++; } catch (e) { out.push(e.constructor.name); }\n  try { g[k] += 1; } catch (e) { out.push(e.constructor.name); }\n  try { a[0] |= 4; } catch (e) { out.push(e.constructor.name); }\n  try { --a[1]; } catch (e) { out.push(e.constructor.name); }\n  try { 'abc'[k]++; } catch (e) { out.push(e.constructor.name); }\n  try { var x; [x, f.p] = [1, 2]; } catch (e) { out.push(e.constructor.name + x); }\n  return out.join(' ') + ' ' + f.p + ' ' + a.join();\n}\nprint(run());\n",
     "TypeError TypeError TypeError TypeError TypeError TypeError1 1 1,2\n"},
    {"sloppy code leaves frozen and primitive targets unchanged and answers the stepped value",
     "function run() {\n  var f = Object.freeze({ p: 1 }), a = Object.freeze([1, 2]), k = 'p';\n  var r = [f[k]++, --a[1], (f[k] += 1), 'abc'[k]++];\n  return r.join() + ' ' + f.p + ' ' + a.join();\n}\nprint(run());\n",
     "1,1,2,NaN 1 1,2\n"},
    {"BigInt values and valueOf answers step as BigInts, and mixing throws",
     "function run() {\n  var o = { a: 1n, b: { valueOf: function () { return 10n; } } }, k = 'a', m = 'b', out = [];\n  var r1 = o[k]++, r2 = ++o[k], r3 = o[m]--; o[k] += 5n; o[k] **= 2n;\n  out.push(r1, r2, r3, o.a, o.b, typeof r3);\n  try { o[k] += 1; } catch (e) { out.push(e.constructor.name); }\n  var x = { valueOf: function () { return 7n; } }; var y = x++; out.push(y, x);\n  return out.join(' ');\n}\nprint(run());\n",
     "1 3 10 64 9 bigint TypeError 7 8\n"},
    {"array and object destructuring assignment with holes, defaults, rest, members, globals and an iterator's return",
     "var g1 = 1, g2 = 2;\nfunction run(p) {\n  var a = 1, b = 2, x, y, rest, o = {};\n  [a, b] = [b, a];\n  ({x, y} = p);\n  var r = ([a, , b = 9, ...rest] = [5, 6, undefined, 7, 8]);\n  ({x: o.x, y: o['y'], ...o.rest} = {x: 1, y: 2, z: 3});\n  [g1, g2] = [g2, g1];\n  var log = []; var it = { [Symbol.iterator]: function () { var i = 0; return { next: function () { log.push('n' + i); return { value: i, done: i++ > 2 }; }, return: function () { log.push('ret'); return {}; } }; } };\n  [a, b] = it;\n  var h = [1, 2, 3]; h.length = 5; var [c0] = [0]; [c0, ...rest] = h;\n  return [a, b, x, y, rest.length, r.length, o.x, o.y, o.rest.z, g1, g2, log.join(), c0].join(' ');\n}\nprint(run({x: 'X', y: 'Y'}));\n",
     "0 1 X Y 4 5 1 2 3 2 1 n0,n1,ret 1\n"},
    {"a histogram h[b[i]]++ and a compound-assignment loop",
     "function hist(b, n) { var h = [0, 0, 0, 0, 0, 0, 0, 0]; for (var i = 0; i < n; i++) h[b[i & 1023]]++; return h; }\nfunction mix(a, n) { var s = 0; for (var i = 0; i < n; i++) { a[i & 7] |= i; a[(i + 1) & 7] += 3; a[i & 3] ^= a[(i + 2) & 7]; s += a[i & 7]; } return s; }\nvar b = []; for (var i = 0; i < 1024; i++) b.push((i * 7919) % 8);\nvar N = 20000;\nvar t0 = Date.now(); var h = hist(b, N); var t1 = Date.now(); var m = mix([0,0,0,0,0,0,0,0], N); var t2 = Date.now();\nprint(h.join(), m);\n",
     "2500,2500,2500,2500,2500,2500,2500,2500 2672056013\n"},
    {"compound and logical assignment to a nullish base's member throw before the key is converted and before the right side runs; a key that throws comes first",
     "function run(b) { var out = []; var log = []; var key = { toString: function () { log.push('k'); return 'p'; } };\n  try { b[key] += 1; } catch (e) { out.push(e.message + log.length); }\n  try { b[key] ?\?= 1; } catch (e) { out.push(e.message + log.length); }\n  try { b['q'] |= 1; } catch (e) { out.push(e.message); }\n  try { b.x++; } catch (e) { out.push(e.message); }\n  try { b.x *= 2; } catch (e) { out.push(e.message); }\n  try { b[(function () { throw new RangeError('key first'); })()] -= (function () { out.push('rhs'); })(); } catch (e) { out.push(e.message); }\n  return out.join(' / '); }\nprint(run(null)); print(run(undefined));\nvar o = { p: 1 }, l = []; var kk = { toString: function () { l.push('ts'); return 'p'; } };\no[kk] += (l.push('rhs'), 1); o[kk] ||= (l.push('no'), 2); o[kk] &&= (l.push('yes'), 3); print(o.p, l.join());\n",
     "Cannot read a property '' of undefined or null  (Basis b)0 / Cannot read a property '' of undefined or null  (Basis b)0 / Cannot read a property 'q' of undefined or null  (Basis b) / Cannot read a property 'x' of undefined or null / Cannot read a property 'x' of undefined or null / key first\nCannot read a property '' of undefined or null  (Basis b)0 / Cannot read a property '' of undefined or null  (Basis b)0 / Cannot read a property 'q' of undefined or null  (Basis b) / Cannot read a property 'x' of undefined or null / Cannot read a property 'x' of undefined or null / key first\n3 ts,rhs,ts,ts,yes\n"},
    {"a plain assignment to a computed member converts the key after the right side ran, and a nullish base throws without converting it",
     "function run(b) { var out = [], log = []; var key = { toString: function () { log.push('ts'); return 'p'; } };\n  try { b[key] = (log.push('rhs'), 1); } catch (e) { out.push(e.constructor.name + ' ' + log.join()); }\n  try { b[(function () { throw new RangeError('k'); })()] = (function () { log.push('no'); })(); } catch (e) { out.push(e.message); }\n  return out.join(' / '); }\nprint(run(null), run(undefined));\nvar o = {}, l = [], i = 0; var kk = { toString: function () { l.push('ts' + i); return 'p' + i; } };\no[kk] = (l.push('rhs'), i++); var a = [0, 0]; var j = 0; a[j] = j++; o[i] = i++;\nvar s = Symbol('s'); o[s] = 5; var t = new Int8Array(2); t[kk] = 1; var t2 = new Int8Array(2); t2[1] = 300;\nprint(l.join(), Object.keys(o).join(), a.join(), o[s], t2[1], t.p1);\n",
     "TypeError rhs / k TypeError rhs / k\nrhs,ts1,ts2 1,p1 0,0 5 44 undefined\n"},
};

// The table is shared by all the tests here, so a new entry must hold in each of them and print
// nothing that varies between runs; the loop script reads Date.now but leaves the times out of its
// output. That script also gives repeated execution: 7919 % 8 is 7, so b cycles through all eight
// residues and 20000 steps put 20000 / 8 = 2500 in each bucket. Its sum ends at 2672056013, above
// the int32 maximum of 2147483647, so a tier that keeps s as a 32-bit integer has to notice the
// overflow and widen it.
TEST(BcAssign, UpdatesCompoundAndDestructuringAgreeInEveryTier) { tier_cases::check_all(CASES, true); }

// These forms hold temporaries across calls into script code, which is where a collection can
// hurt. In o[kk] += (l.push('rhs'), 1) the base, the converted key and the old value must all stay
// alive while the right side runs, and in [a, b] = [b, a] the array on the right must outlive the
// first store. A value that the collector cannot reach from a root would be lost here, even if an
// ordinary run happened to get by. The loop script with its 20000 steps runs here too, so larger
// counts in the table also lengthen this test.
TEST(BcAssign, UpdatesCompoundAndDestructuringAgreeUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(CASES);
}

// The bytecode tier runs no update or assignment of the cases in the tree evaluator (their
// getter literals and BigInt literals still escape on their own).
TEST(BcAssign, NoUpdateOrAssignmentEscapesToTheTreeEvaluator) {
    // The switch is set to 1 ahead of the first counter reading and back to 0 after the last case.
    // The checks in between are EXPECT and not ASSERT: a failed ASSERT would return from the test
    // at once, skipping the switch back and the remaining cases.
    bc::c056_mess_an(1);
    for (const Case& c : CASES) {
        // Both counters are read before the script runs, because the checks compare differences
        // and not totals. With a reading of 7 before and 9 after, the case is charged with 2
        // nodes, whatever earlier cases added. The subtraction is unsigned, so a counter that fell
        // during the run would wrap to a huge number and fail the check instead of passing as
        // zero.
        const uint64_t u0 = bc::c056_knoten(ast::UPDATE), a0 = bc::c056_knoten(ast::ASSIGNMENT);
        // Only the bytecode tier is asked for, since the tree evaluator would itself evaluate the
        // nodes being counted. The result is kept so that output and counters are judged from the
        // same run.
        const tier_cases::Run r = tier_cases::run(c.src, tier_cases::Tier::BC);
        // Unmoved counters prove little alone: a script that stopped before its first assignment
        // would leave them unmoved too. Matching the printed text shows that the steps really ran,
        // for example that storing 300 in an Int8Array element read back as 300 - 256 = 44.
        EXPECT_EQ(r.printed, c.want) << c.name;
        // Only the two node kinds under test must stay at zero. Other kinds may still reach the
        // tree evaluator, so a script with a getter literal can pass.
        EXPECT_EQ(bc::c056_knoten(ast::UPDATE) - u0, 0u) << c.name;
        // This covers plain, compound and logical assignment as well as destructuring, while ++
        // and -- fall under the check before it. Appending the case name tells which script in the
        // loop failed.
        EXPECT_EQ(bc::c056_knoten(ast::ASSIGNMENT) - a0, 0u) << c.name;
    }
    // Later tests in the same process then start with the switch at 0.
    bc::c056_mess_an(0);
}

}  // namespace
