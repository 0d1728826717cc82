// Property reads and writes at sites whose receivers hold the key at different table slots:
// objects of one kind whose colliding keys came in either order, tables of different sizes, and
// prototypes of different sizes met at one site. A site keeps one cached slot; the others are
// found near the key's home slot, and what is found there must still be the key's own data
// property (never a neighbour's key, never an accessor, never a read-only one for a store).
// Every script runs in the tree evaluator, the bytecode tier and the JIT (translating at the
// first question), also under a collection at every allocation, and each must print what
// ECMA-262 gives (the expected lines were checked against a peer engine).
#include <gtest/gtest.h>

#include <string>

#include "js/bytecode/bc.h"
#include "js/bytecode/interp_bc.h"
#include "js/value/val.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

using tier_cases::Case;

// Twelve names given to objects forwards or backwards, so that keys sharing a home slot land in
// either order; one read and one write site per name serve all of them.
#define NAMES "var names = ['left', 'right', 'key', 'value', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];"

// Each entry holds a case name, a script and the exact text the script must print, with the
// newline that print adds. In the first entry object i stores 100 times the name's length plus i,
// so its six reads add 1900 + 6i in the first round, 1801 + 6i once left is 501 + i and right is
// 300 + i, and 1601 + 6i in the third. Over sixty objects that makes 318120 + 31860 = 349980.
// Whoever edits a script has to work its expected line out again.
const Case CASES[] = {
    {"keys of one home slot in either order, read and written through shared sites",
     NAMES
     "function make(i) { var o = {}; for (var j = 0; j < names.length; j++) { var n = names[i & 1 ? j : names.length - 1 - j];"
     "o[n] = n.length * 100 + i; } return o; } var os = []; for (var i = 0; i < 60; i++) os.push(make(i));"
     "var s = 0; for (var r = 0; r < 3; r++) for (var i = 0; i < os.length; i++) { var o = os[i];"
     "s += o.left + o.right + o.key + o.value + o.a + o.h; o.left = o.right + 1; o.right = o.key; }"
     "print(s, os[7].left, os[8].right, JSON.stringify(os[1]).length, Object.keys(os[2])[0]);",
     "349980 308 308 110 h\n"},
    {"one key in tables of many sizes, grown and presized",
     "var os = []; for (var i = 0; i < 40; i++) { var o = { x: i }; for (var j = 0; j < i % 9 * 3; j++) o['p' + j] = j; o.y = -i; os.push(o); }"
     "function P(n) { for (var j = 0; j < n; j++) this['q' + j] = j; this.x = n; } for (var i = 0; i < 20; i++) os.push(new P(i % 7));"
     "var s = 0; for (var r = 0; r < 3; r++) for (var i = 0; i < os.length; i++) { s += os[i].x; os[i].x = os[i].x + 1; }"
     "print(s, os[39].x, os[39].y, os[59].x, Object.keys(os[59]).length);",
     "2691 42 -39 8 6\n"},
    {"a getter or a read-only key where the others hold data is never served from the cache",
     "var n = 0, os = []; for (var i = 0; i < 30; i++) { var o = {}; if (i & 1) { o.right = 1; o.left = 2; } else { o.left = 2; o.right = 1; }"
     "if (i % 10 == 5) Object.defineProperty(o, 'left', { get: function () { return ++n * 1000; } });"
     "if (i % 10 == 7) Object.defineProperty(o, 'right', { writable: false }); os.push(o); }"
     "var s = 0, w = 0; for (var r = 0; r < 2; r++) for (var i = 0; i < os.length; i++) { s += os[i].left; os[i].right = 5; w += os[i].right; }"
     "(function () { 'use strict'; try { os[7].right = 9; } catch (e) { w += 100000; } })();"
     "print(s, n, w, os[7].right, os[8].right);",
     "21108 6 100276 1 5\n"},
    {"a neighbour holding another key, and a key deleted and added again",
     "var os = []; for (var i = 0; i < 30; i++) { var o = i & 1 ? { left: i, right: -i } : { right: -i, left: i }; os.push(o); }"
     "var s = [], m = 0; for (var r = 0; r < 3; r++) for (var i = 0; i < os.length; i++) { var o = os[i];"
     "if (r == 1 && i % 3 == 0) { delete o.left; } if (r == 2 && i % 6 == 0) o.left = 'n'; m += o.left === undefined ? 1 : 0; s.push(o.left); }"
     "print(m, s.slice(58, 62), s.slice(87, 90), Object.keys(os[0]), Object.keys(os[3]));",
     "15 28,29,n,1 ,28,29 right,left right\n"},
    {"methods on prototypes of different sizes called through one site, then replaced",
     "function mk(n, tag) { function K() { this.initialize(tag); } for (var j = 0; j < n; j++) K.prototype['m' + j] = j;"
     "K.prototype.initialize = function (t) { this.t = t; }; return K; } var ks = [mk(0, 'a'), mk(3, 'b'), mk(9, 'c'), mk(20, 'd')];"
     "var out = ''; for (var i = 0; i < 40; i++) { if (i == 30) ks[2].prototype.initialize = function (t) { this.t = t + '!'; };"
     "if (i == 34) Object.defineProperty(ks[3].prototype, 'initialize', { get: function () { return function (t) { this.t = t + '?'; }; } });"
     "out += new ks[i % 4]().t; } print(out);",
     "abcdabcdabcdabcdabcdabcdabcdabc!dabc!d?abc!d?\n"},
    {"one method site over three prototypes in turn: a receiver's own method, a method replaced, made a getter, a receiver moved to another prototype",
     "function A() {} A.prototype.m = function () { return 1; }; function B() {} B.prototype.m = function () { return 2; };"
     "function C() {} C.prototype.m = function () { return 3; };"
     "var os = [new A(), new B(), new C(), new A(), new B(), new C()], s = 0; for (var i = 0; i < 90; i++) {"
     "if (i == 30) os[4].m = function () { return 10; }; if (i == 45) B.prototype.m = function () { return 20; };"
     "if (i == 60) Object.defineProperty(C.prototype, 'm', { get: function () { return function () { return 30; }; } });"
     "if (i == 75) Object.setPrototypeOf(os[3], C.prototype); s += os[i % 6].m(); } print(s);",
     "743\n"},
    {"prototype reads when the holder is swapped, shadowed or emptied",
     "function A() {} A.prototype.v = 1; A.prototype.w = 2; function B() {} B.prototype.w = 3; for (var j = 0; j < 12; j++) B.prototype['z' + j] = j;"
     "B.prototype.v = 4; var r = []; for (var i = 0; i < 40; i++) { var o = i & 1 ? new A() : new B(); if (i == 20) delete B.prototype.v;"
     "if (i == 30) A.prototype = { v: 'n' }; if (i == 35) Object.prototype.v = 'o'; r.push(o.v); }"
     "delete Object.prototype.v; print(r.slice(18, 24), r.slice(30, 38));",
     "4,1,,1,,1 ,n,,n,,n,o,n\n"},
    {"a chain of three read through one site while each link gains, loses or changes the key, its prototype or its kind",
     "function A() {} A.prototype.m = function () { return 'a'; }; A.prototype.k = 1; "
     "function B() {} B.prototype = Object.create(A.prototype); function C() {} C.prototype = Object.create(B.prototype); "
     "var r = []; for (var i = 0; i < 60; i++) { var o = new C(); "
     "if (i == 10) B.prototype.m = function () { return 'b'; }; "
     "if (i == 15) C.prototype.k = 2; "
     "if (i == 20) delete C.prototype.k; "
     "if (i == 25) Object.setPrototypeOf(C.prototype, A.prototype); "
     "if (i == 30) { for (var j = 0; j < 20; j++) A.prototype['g' + j] = j; A.prototype.k = 3; } "
     "if (i == 35) Object.defineProperty(A.prototype, 'k', { get: function () { return 'get'; } }); "
     "if (i == 40) o.k = 'own'; "
     "if (i == 42) Object.setPrototypeOf(o, { k: 'swap', m: function () { return 's'; } }); "
     "if (i == 45) { Object.defineProperty(A.prototype, 'k', { value: 4, writable: false }); } "
     "if (i == 50) Object.setPrototypeOf(A.prototype, new Proxy({}, { get: function (t, key) { return key === 'z' ? 'px' : undefined; } })); "
     "if (i == 52) delete A.prototype.k; "
     "r.push(o.k + o.m() + o.z); } "
     "print(r.slice(8, 12), r.slice(14, 17), r.slice(19, 22), r.slice(24, 27), r.slice(29, 32), r.slice(34, 37), r.slice(39, 44), r.slice(44, 47), r.slice(49, 54));",
     "1aundefined,1aundefined,1bundefined,1bundefined 1bundefined,2bundefined,2bundefined 2bundefined,1bundefined,1bundefined 1bundefined,1aundefined,1aundefined 1aundefined,3aundefined,3aundefined 3aundefined,getaundefined,getaundefined getaundefined,getaundefined,getaundefined,swapsundefined,getaundefined getaundefined,4aundefined,4aundefined 4aundefined,4apx,4apx,undefinedapx,undefinedapx\n"},
    {"array methods and inherited keys added, replaced and shadowed on Array.prototype and Object.prototype; links swapped with __proto__",
     "var oj = Array.prototype.join, arrs = []; for (var i = 0; i < 5; i++) arrs.push([i, i + 1]); "
     "var out = []; for (var r = 0; r < 30; r++) { var a = arrs[r % 5]; "
     "if (r == 10) Array.prototype.pick = function () { return this[0] * 10; }; "
     "if (r == 12) Object.prototype.pick = function () { return -1; }; "
     "if (r == 15) Array.prototype.join = function () { return 'J'; }; "
     "if (r == 20) delete Array.prototype.pick; "
     "if (r == 25) a.join = function () { return 'own'; }; "
     "out.push(a.join('-') + ':' + (a.pick ? a.pick() : 'none')); } "
     "delete Object.prototype.pick; Array.prototype.join = oj; print(out.slice(8, 14), out.slice(14, 17), out.slice(19, 22), out.slice(24, 27)); "
     "var f = function () { return this.v; }, p = { v: 1 }, q = Object.create(p), s = 0; "
     "for (var i = 0; i < 40; i++) { var o = Object.create(q); if (i == 10) p.v = 2; if (i == 20) { p.__proto__ = { w: 1 }; p.v = 3; } if (i == 30) q.__proto__ = { v: 9 }; s += o.v * (i + 1); } "
     "print(s, f.call(q), Object.getPrototypeOf(q) === p);",
     "3-4:none,4-5:none,0-1:0,1-2:10,2-3:20,3-4:30 4-5:40,J:0,J:10 J:40,J:-1,J:-1 J:-1,own:-1,J:-1\n4325 9 false\n"},
    {"one read site over a chain while global declarations move the epoch and each link's value, keys, kind and prototype change; the receiver cut off and put back",
     "function P() {} P.prototype.v = 1; function Q() {} Q.prototype = Object.create(P.prototype); "
     "function rd(o) { return o.v; } var q = new Q(), out = []; "
     "for (var i = 0; i < 40; i++) { "
     "if (i == 5) (0, eval)('var fresh' + i + ' = 1;'); "
     "if (i == 8) P.prototype.v = 2; "
     "if (i == 11) { (0, eval)('var fresh' + i + ' = 1;'); Q.prototype.v = 3; } "
     "if (i == 14) { for (var j = 0; j < 30; j++) P.prototype['x' + j] = j; delete Q.prototype.v; } "
     "if (i == 17) { Object.freeze(P.prototype); P.prototype.v = 9; } "
     "if (i == 20) Object.setPrototypeOf(Q.prototype, { v: 'w' }); "
     "if (i == 23) Q.prototype.__proto__.v = 'w2'; "
     "if (i == 26) { var pp = Object.getPrototypeOf(Q.prototype); Object.defineProperty(pp, 'v', { get: function () { return 'g' + i; } }); } "
     "if (i == 29) Object.setPrototypeOf(q, null); "
     "if (i == 32) Object.setPrototypeOf(q, P.prototype); "
     "if (i == 35) { for (var j = 0; j < 20; j++) Q.prototype['y' + j] = j; Object.setPrototypeOf(q, Q.prototype); } "
     "out.push(rd(q)); } "
     "var sum = 0, tp = Object.getPrototypeOf(Q.prototype); for (var j = 0; j < 50; j++) { tp['z' + (j % 7)] = j; sum += rd(q) === 'g40' ? 1 : 0; } "
     "print(out.join(','), sum, Object.keys(tp).join(''));",
     "1,1,1,1,1,1,1,1,2,2,2,3,3,3,2,2,2,2,2,2,w,w,w,w2,w2,w2,g26,g27,g28,,,,2,2,2,g35,g36,g37,g38,g39 50 vz0z1z2z3z4z5z6\n"},
    {"a string's methods read through a site while String.prototype's entry is replaced, deleted, made a getter",
     "function cc(s, i) { return s.charCodeAt(i); } var out = []; for (var i = 0; i < 50; i++) cc('abc', 1); out.push(cc('abc', 1));"
     "var orig = String.prototype.charCodeAt; String.prototype.charCodeAt = function (i) { return 'p' + i; }; out.push(cc('abc', 1));"
     "delete String.prototype.charCodeAt; try { cc('abc', 1); } catch (e) { out.push(e instanceof TypeError); }"
     "Object.defineProperty(String.prototype, 'charCodeAt', { get: function () { return function () { return 'g'; }; }, configurable: true });"
     "out.push(cc('abc', 1)); Object.defineProperty(String.prototype, 'charCodeAt', { value: orig, writable: true, configurable: true });"
     "out.push(cc('abc', 2)); function m(o) { return o.indexOf; } for (var i = 0; i < 30; i++) { m([1]); m('s'); }"
     "out.push(m('x') === String.prototype.indexOf, m([1]) === Array.prototype.indexOf); print(out.join());",
     "98,p1,true,g,99,true,true\n"},
    {"an index name read through a named site: the string's own element, else String.prototype's",
     "function five(s) { return s['5']; } String.prototype['5'] = 'proto5'; for (var i = 0; i < 50; i++) five({ 5: 1 });"
     "for (var i = 0; i < 50; i++) five('ab'); print(five('abcdefg'), five('ab'), five({ 5: 'obj' }), 'ab'[5], 'ab'[7]);",
     "f proto5 obj proto5 undefined\n"},
    {"a built-in function's own methods and names read through a site while they change",
     "function fc(c) { return String.fromCharCode(c); } var out = []; for (var i = 0; i < 50; i++) fc(65); out.push(fc(66));"
     "String.fromCharCode = function (c) { return 'mine' + c; }; out.push(fc(67));"
     "Object.defineProperty(String, 'fromCharCode', { get: function () { return function () { return 'g'; }; }, configurable: true });"
     "out.push(fc(68)); delete String.fromCharCode; try { fc(69); } catch (e) { out.push(e instanceof TypeError); }"
     "function ln(f) { return f.length; } for (var i = 0; i < 30; i++) ln(Math.max); out.push(ln(Math.max), ln(parseInt), ln(function (a, b, c) {}));"
     "function nm(f) { return f.name; } for (var i = 0; i < 30; i++) nm(Math.max); out.push(nm(Math.max), nm(parseInt));"
     "Object.defineProperty(Math.max, 'name', { value: 'renamed' }); out.push(nm(Math.max));"
     "function pp(f) { return f.prototype; } for (var i = 0; i < 30; i++) pp(Array); out.push(pp(Array) === Array.prototype, pp(Math.max));"
     "print(out.join());",
     "B,mine67,g,true,2,2,3,max,parseInt,renamed,true,\n"},
    {"a prototype method read from receivers of 3 to 7 own keys, some sharing its key bit, that gain it, lose it or get it as a getter",
     "function P() {} P.prototype.m = function () { return 1; }; var os = [];"
     "for (var i = 0; i < 64; i++) { var o = new P(); for (var j = 0; j < 3 + i % 5; j++) o['k' + (i * 7 + j) % 97] = j; os.push(o); }"
     "var s = 0; for (var r = 0; r < 3; r++) for (var i = 0; i < os.length; i++) { var o = os[i];"
     "if (r == 1 && i % 9 == 4) o.m = function () { return 100; }; if (r == 2 && i % 18 == 4) delete o.m;"
     "if (r == 2 && i == 40) Object.defineProperty(o, 'm', { get: function () { return function () { return 10000; }; } });"
     "s += o.m(); } print(s, Object.keys(os[4]).length);",
     "11181 7\n"},
    {"one method site whose prototype memo holds while receivers of other classes come by: built-in functions with and without the key, an array, a String object, a Proxy, an arguments object",
     "function P() {} P.prototype.m = function () { return 'p'; }; var nf = Math.max; nf.m = function () { return 'n'; };"
     "var nf2 = Math.min; Object.setPrototypeOf(nf2, P.prototype); var arr = [1, 2]; Object.setPrototypeOf(arr, P.prototype);"
     "var sw = new String('ab'); Object.setPrototypeOf(sw, P.prototype);"
     "var px = new Proxy(new P(), { get: function (t, k) { return k == 'm' ? function () { return 'x'; } : t[k]; } });"
     "var args = (function () { return arguments; })(1); Object.setPrototypeOf(args, P.prototype);"
     "var os = [new P(), nf, new P(), nf2, arr, sw, px, args]; var out = '';"
     "for (var i = 0; i < 48; i++) { var o = os[i % os.length]; if (i == 40) arr.m = function () { return 'a'; }; out += o.m(); }"
     "function Q() {} Q.prototype.length = 7; var ls = [new Q(), [1, 2], function (a, b, c) {}, new String('abcd'), Math.max, new Q()];"
     "var n = ''; for (var i = 0; i < 24; i++) { if (i == 18) Q.prototype.length = 8; n += ls[i % ls.length].length; } print(out, n);",
     "pnppppxppnppppxppnppppxppnppppxppnppppxppnppapxp 723427723427723427823428\n"},
};

// Reads the inline caches miss at every turn: a key primitives lack (then gained by their
// prototypes, or by Object.prototype as a getter), and one own key at as many places as there
// are layouts, among receivers that get it as a getter, lose it or are a Proxy or a function.
const Case COLD_CASES[] = {
    {"one named read site taking strings, numbers and booleans in turn while their prototypes gain and lose the key, a getter or a new value",
     "function has(v) { return v.charAt; } function rd(v) { return v.foo; }"
     "function run(f, v) { var u = 0, s = ''; for (var k = 0; k < 10; k++) { var r = f(v); if (r === undefined) u++; else s = typeof r == 'function' ? 'fn' : r; } return u + ':' + s; }"
     "var out = []; var vals = ['ab', 5, 'cd', 7.5, true, 'x', 3];"
     "function all(f) { var s = ''; for (var r = 0; r < 3; r++) for (var i = 0; i < vals.length; i++) s += run(f, vals[i]) + ','; return s; }"
     "out.push(all(has), all(rd));"
     "Number.prototype.charAt = 'num'; out.push(all(has)); delete Number.prototype.charAt; out.push(all(has));"
     "Object.prototype.foo = 'of'; out.push(all(rd)); String.prototype.foo = 'sf'; out.push(all(rd)); delete String.prototype.foo; out.push(all(rd));"
     "Object.defineProperty(Number.prototype, 'foo', { get: function () { return 'g' + typeof this; }, configurable: true }); out.push(all(rd));"
     "delete Number.prototype.foo; delete Object.prototype.foo; out.push(all(rd));"
     "var sc = String.prototype.charAt; String.prototype.charAt = 'replaced'; out.push(all(has)); String.prototype.charAt = sc; out.push(all(has));"
     "print(out.join(' '));",
     "0:fn,10:,0:fn,10:,10:,0:fn,10:,0:fn,10:,0:fn,10:,10:,0:fn,10:,0:fn,10:,0:fn,10:,10:,0:fn,10:, 10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:, 0:fn,0:num,0:fn,0:num,10:,0:fn,0:num,0:fn,0:num,0:fn,0:num,10:,0:fn,0:num,0:fn,0:num,0:fn,0:num,10:,0:fn,0:num, 0:fn,10:,0:fn,10:,10:,0:fn,10:,0:fn,10:,0:fn,10:,10:,0:fn,10:,0:fn,10:,0:fn,10:,10:,0:fn,10:, 0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of, 0:sf,0:of,0:sf,0:of,0:of,0:sf,0:of,0:sf,0:of,0:sf,0:of,0:of,0:sf,0:of,0:sf,0:of,0:sf,0:of,0:of,0:sf,0:of, 0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of,0:of, 0:of,0:gobject,0:of,0:gobject,0:of,0:of,0:gobject,0:of,0:gobject,0:of,0:gobject,0:of,0:of,0:gobject,0:of,0:gobject,0:of,0:gobject,0:of,0:of,0:gobject, 10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:,10:, 0:replaced,10:,0:replaced,10:,10:,0:replaced,10:,0:replaced,10:,0:replaced,10:,10:,0:replaced,10:,0:replaced,10:,0:replaced,10:,10:,0:replaced,10:, 0:fn,10:,0:fn,10:,10:,0:fn,10:,0:fn,10:,0:fn,10:,10:,0:fn,10:,0:fn,10:,0:fn,10:,10:,0:fn,10:,\n"},
    {"a key numbers, strings and booleans lack, until their prototypes or Object.prototype gain it",
     "var vs = [1, 'a', 2.5, true, 7, 'bc']; var out = '';"
     "for (var i = 0; i < 72; i++) { var v = vs[i % vs.length];"
     "if (i == 24) Number.prototype.charAt = function () { return 'n'; };"
     "if (i == 36) delete Number.prototype.charAt;"
     "if (i == 42) Object.prototype.charAt = 'o';"
     "if (i == 48) Object.setPrototypeOf(Boolean.prototype, { charAt: 'b' });"
     "if (i == 54) { delete Object.prototype.charAt; Object.defineProperty(Object.prototype, 'charAt', { get: function () { return 'g'; }, configurable: true }); }"
     "if (i == 66) delete Object.prototype.charAt;"
     "var c = v.charAt; out += typeof c == 'function' ? (typeof v == 'string' ? 's' : c()) : c === undefined ? '.' : c; }"
     "print(out);",
     ".s...s.s...s.s...s.s...snsn.nsnsn.ns.s...sosooososobosgsgbgsgsgbgs.s.b.s\n"},
    {"one own key at as many places as there are layouts, among a getter, a deleted key, a Proxy and a function",
     "var os = []; for (var i = 0; i < 12; i++) { var o = {}; for (var j = 0; j < i; j++) o['k' + j] = j; o.x = i; os.push(o); }"
     "var f = function () {}; f.x = 'f'; os.push(f); os.push(new Proxy({ x: 'p' }, {}));"
     "var out = []; for (var r = 0; r < 4; r++) { if (r == 2) { Object.defineProperty(os[5], 'x', { get: function () { return 'g'; } }); delete os[7].x; f.x = 'F'; }"
     "for (var i = 0; i < os.length; i++) out.push(os[i].x); }"
     "print(out.slice(0, 14).join(), out.slice(28).join());",
     "0,1,2,3,4,5,6,7,8,9,10,11,f,p 0,1,2,3,4,g,6,,8,9,10,11,F,p,0,1,2,3,4,g,6,,8,9,10,11,F,p\n"},
    {"one length site over arrays, strings, a typed array, a read-only length, own and inherited keys, a getter, a function, a Proxy and a String object",
     "function P() {} P.prototype.length = 'p'; var ro = [1, 2]; Object.defineProperty(ro, 'length', { writable: false });"
     "var named = [1, 2, 3]; named.index = 0; named.input = 's';"
     "var vs = [[], [1, 2, 3], 'abcd', '', new Uint8Array(5), { length: 'o' }, new P(), ro, named, function (a, b) {}, new Proxy([1], {}), new String('xy')];"
     "var out = []; for (var r = 0; r < 3; r++) { if (r == 2) { vs[1].push(4); P.prototype.length = 'q'; vs[5] = { get length() { return 'g'; } }; }"
     "for (var i = 0; i < vs.length; i++) out.push(vs[i].length); }"
     "print(out.join());",
     "0,3,4,0,5,o,p,2,3,2,1,2,0,3,4,0,5,o,p,2,3,2,1,2,0,4,4,0,5,g,q,2,3,2,1,2\n"},
};

// The second cold case prints one character a step, in rows of six receivers: 1, 'a', 2.5, true,
// 7, 'bc'. The first rows read ".s...s", since just the two strings find charAt. From step 24
// Number.prototype answers and the row turns into "nsn.ns", from 42 Object.prototype gives
// "osooos". From 48 the boolean shows b, because the object put above Boolean.prototype comes
// before Object.prototype, and it keeps that b through the getter rows "gsgbgs" and after the
// getter is deleted at 66.
TEST(BcLoad, ColdReadsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(COLD_CASES, true); }

// In the first cold case run reads one key ten times and returns the count of undefined answers, a
// colon and the last defined one, so "0:fn" means ten hits and "10:" ten misses. A site that
// switched its answer in the middle of the ten would show a count between. Each call of all yields
// 21 entries, three rounds over seven values. The getter entry reads "0:gobject" since a sloppy
// getter gets its primitive receiver wrapped in an object, which typeof this reveals.
TEST(BcLoad, ColdReadsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(COLD_CASES); }

// The fifteenth case can be checked by rounds over its 64 receivers. Round 0 calls the prototype's
// method and adds 64. In round 1 the seven receivers with i % 9 == 4 gain an own method, adding
// 700 beside 57 ones. In round 2 receivers 4, 22, 40 and 58 lose it again, 40 then gets a getter
// worth 10000, and 13, 31 and 49 still add 100 each beside 60 ones. 64 + 757 + 10360 = 11181.
// Receiver 4 ends with its 3 + 4 own keys, hence the 7.
TEST(BcLoad, SitesOfManyLayoutsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(CASES, true); }

// The third case shows why a hit must check the property's kind. Objects 5, 15 and 25 answer left
// by a getter that counts its calls, so two rounds give 1000 to 6000, in sum 21000, and the other
// 27 objects add 2 twice, 108: together 21108 with n at 6. Objects 7, 17 and 27 drop the store of
// 5 and keep 1, so w is 2 * (27 * 5 + 3) = 276. The strict store at the end throws and adds
// 100000. A cached store that skipped the read-only check would print 5 for os[7].right.
TEST(BcLoad, SitesOfManyLayoutsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(CASES); }

// Reads and stores of one receiver on a straight line, where the JIT takes a table an earlier
// read proved: what runs between them changes the receiver's keys (a setter of another key, a
// getter, a valueOf called by arithmetic that makes the key a getter or moves it, delete,
// Object.setPrototypeOf), the receiver is a Proxy or of another layout or size, or the reads lie
// on both sides of a jump's landing. Run in every tier, the JIT also made once the sites' caches
// are filled.
const Case PROVED_TABLE_CASES[] = {
    {"a setter of another key deletes and adds the key between two reads",
     "function K() { this.a = 1; this.b = 2; this.c = 3; this.d = 4; } var o = new K();"
     "Object.defineProperty(o, 's', { set: function (v) { if (v == 40) { delete this.a; this.z = 5; this.a = 'A'; } }, get: function () { return 0; }, configurable: true });"
     "function f(p, i) { var x = p.a; p.s = i; var y = p.a; p.b = i; var z = p.a + p.b + p.c; return [x, y, z].join(); }"
     "var out = []; for (var i = 0; i < 60; i++) { var r = f(o, i); if (i % 10 == 0 || i == 41) out.push(r); } print(out.join(' '));",
     "1,1,4 1,1,14 1,1,24 1,1,34 1,A,A403 A,A,A413 A,A,A503\n"},
    {"a getter read between two reads of another key moves that key",
     "function K() { this.a = 1; this.b = 2; this.c = 3; } var o = new K(), arm = 0;"
     "Object.defineProperty(o, 'g', { get: function () { if (arm) { delete this.a; this.q = 1; this.a = 'moved'; arm = 0; } return 7; }, configurable: true });"
     "function f(p) { var x = p.a; var y = p.g; var z = p.a; return x + ':' + y + ':' + z + ':' + p.a; }"
     "var out = []; for (var i = 0; i < 60; i++) { if (i == 45) arm = 1; var r = f(o); if (i % 15 == 0 || i == 45) out.push(r); } print(out.join(' '));",
     "1:7:1:1 1:7:1:1 1:7:1:1 1:7:moved:moved\n"},
    {"a valueOf called by an addition between two reads makes the key a getter, then moves it",
     "var o = { a: 1, b: 2, c: 3 }, arm = 0;"
     "var v = { valueOf: function () { if (arm == 1) Object.defineProperty(o, 'a', { get: function () { return 'got'; }, configurable: true });"
     "if (arm == 2) { delete o.a; o.w = 9; o.a = 'again'; } return 1; } };"
     "function h(p, q) { var x = p.a; var s = q + 1; var y = p.a; var t = p.b * 2; return x + ':' + s + ':' + y + ':' + t + ':' + p.a; }"
     "var out = []; for (var i = 0; i < 80; i++) { var r = i < 50 ? h(o, i) : h(o, v); if (i == 50) arm = 1; if (i == 60) arm = 2; if (i == 62) arm = 0;"
     "if (i % 10 == 0 || i == 51 || i == 61) out.push(r); } print(out.join(' '));",
     "1:1:1:4:1 1:11:1:4:1 1:21:1:4:1 1:31:1:4:1 1:41:1:4:1 1:2:1:4:1 1:2:got:4:got got:2:got:4:got got:2:again:4:again "
     "again:2:again:4:again\n"},
    {"delete and Object.setPrototypeOf between reads, and a key deleted behind its read",
     "function A() { this.a = 'A'; this.b = 'B'; } var pr = { m: 'pm', a: 'pa' }; var os = [new A(), new A()];"
     "function g(p, i) { var x = p.a; if (i == 40) delete p.a; var y = p.a; var z = p.b; if (i == 45) Object.setPrototypeOf(p, pr); return x + y + z + p.a + p.m; }"
     "var out = []; for (var i = 0; i < 60; i++) { var r = g(os[i & 1], i); if (i % 10 == 0 || i > 39 && i < 48) out.push(r); } print(out.join(' '));"
     "function d(p) { var x = p.a; delete p.a; return x + ':' + p.a + ':' + p.b; }"
     "var r2 = []; for (var i = 0; i < 40; i++) r2.push(d({ a: i, b: -i })); print(r2.slice(35).join(' '));",
     "AABAundefined AABAundefined AABAundefined AABAundefined AundefinedBundefinedundefined AABAundefined "
     "NaNBundefinedundefined AABAundefined NaNBundefinedundefined AABApm NaNBundefinedundefined AABApm NaNBundefinedundefined\n"
     "35:undefined:-35 36:undefined:-36 37:undefined:-37 38:undefined:-38 39:undefined:-39\n"},
    {"a Proxy and a receiver of another layout at proved reads, reads on both sides of a landing, and a loop whose valueOf moves a key",
     "var t = { a: 1, b: 2, c: 3 }, px = new Proxy(t, { get: function (o, k) { return k == 'a' ? 'trap' : o[k]; } });"
     "var o2 = { z: 0, y: 0, c: 'c2', b: 'b2', a: 'a2' };"
     "function f(p, q) { var x = p.a; var s = q + 1; var y = p.a; var z = p.c; return x + y + z + s + p.b; }"
     "var out = []; for (var i = 0; i < 90; i++) { var p = i < 40 ? t : i < 60 ? px : i & 1 ? t : o2; var r = f(p, i);"
     "if (i % 10 == 0 || i == 41 || i == 61 || i == 62) out.push(r); } print(out.join(' '));"
     "function j(p, c, other) { var x = p.a; if (c) p = other; var y = p.a; var z = p.b; return x + ':' + y + ':' + z; }"
     "var r2 = []; for (var i = 0; i < 60; i++) { var s = j(t, i % 3 == 0, o2); if (i > 54) r2.push(s); } print(r2.join(' '));"
     "function L(n) { this.a = 1; this.b = 2; this.k = 0; var v = { valueOf: function () { if (n == 0) return 0; delete this.self.a; this.self.a = 100; return 0; }, self: this };"
     "for (var i = 0; i < 300; i++) this.k = this.k + this.a + (i == 250 ? v : 0) + this.a + this.b; } print(new L(1).k, new L(0).k);",
     "8 18 28 38 traptrap3412 traptrap3422 traptrap3512 a2a2c261b2 69 a2a2c263b2 a2a2c271b2 a2a2c281b2\n"
     "1:1:2 1:1:2 1:a2:b2 1:1:2 1:1:2\n11001 1200\n"},
    {"a site of large tables meets receivers of small ones, with and without the key",
     "function big(n) { var o = {}; for (var j = 0; j < 40; j++) o['k' + j] = j + n; return o; }"
     "var os = [big(0), big(100)], small = { k30: 's30', k31: 's31' };"
     "function f(p, q) { var x = p.k30; var s = q.v; var y = p.k31; p.k29 = x; var z = p.k29; return x + ':' + s + ':' + y + ':' + z; }"
     "var out = []; for (var i = 0; i < 200; i++) { var p = i < 150 ? os[i & 1] : i & 1 ? small : { k31: 'e' }; out.push(f(p, { v: i })); }"
     "print(out.slice(145, 156).join(' '));",
     "130:145:131:130 30:146:31:30 130:147:131:130 30:148:31:30 130:149:131:130 undefined:150:e:undefined "
     "s30:151:s31:s30 undefined:152:e:undefined s30:153:s31:s30 undefined:154:e:undefined s30:155:s31:s30\n"},
    {"reads behind landings that every way reaches with the receiver read, and some ways without, over large, small and Proxy receivers",
     "function big(n) { var o = {}; for (var j = 0; j < 30; j++) o['k' + j] = j + n; o.a = 'a' + n; o.b = 'b' + n; o.c = 'c' + n; o.d = 'd' + n; return o; }"
     "var ps = [big(0), big(1)], o = { a: 'oa', b: 'ob' };"
     "function m(p, c, o) { var r = 0; if (c & 1) r = p.a; else r = o.a; var s = p.b; if (c & 2) { s = s + p.c + p.k29; } else { o.q = c; }"
     "var t = c & 4 ? p.a : o.b; return r + ':' + s + ':' + p.d + ':' + t + ':' + p.k28; }"
     "var out = []; for (var i = 0; i < 120; i++) { var p = i < 100 ? ps[i & 1] : i % 3 == 0 ? { b: 'sb', d: 'sd', a: 'sa', c: 'sc' } : i % 3 == 1 ? new Proxy(ps[0], {}) : ps[1];"
     "out.push(m(p, i % 8, o)); } print(out.slice(95, 110).join(' '));",
     "a1:b1c130:d1:a1:29 oa:b0:d0:ob:28 a1:b1:d1:ob:29 oa:b0c029:d0:ob:28 a1:b1c130:d1:ob:29 oa:b0:d0:a0:28 a1:b1:d1:a1:29 "
     "oa:sbscundefined:sd:sa:undefined a0:b0c029:d0:a0:28 oa:b1:d1:ob:29 sa:sb:sd:ob:undefined oa:b0c029:d0:ob:28 "
     "a1:b1c130:d1:ob:29 oa:sb:sd:sa:undefined a0:b0:d0:a0:28\n"},
    {"a body's proving read meets a function, an inheriting object, a RegExp, a number and a frozen object, in its frame and a deeper one",
     "function rd(o) { return o.p0 + o.p1 + o.p2; }"
     "function wr(o, v) { var x = o.p0; o.p1 = v; return x + ':' + o.p1 + ':' + o.p2; }"
     "function rec(o, d) { var x = o.p0; var y = d > 0 ? rec(d == 2 ? 5 : o, d - 1) : 0; return x + o.p1 + o.p2 + y; }"
     "var a = { p0: 1, p1: 2, p2: 3 }; function F() {} F.p0 = 10; F.p1 = 20; F.p2 = 30;"
     "var inh = Object.create({ p0: 100, p1: 200, p2: 300 }), re = /x/; re.p0 = 'r'; re.p1 = 's'; re.p2 = 't';"
     "Number.prototype.p0 = 1000; Number.prototype.p1 = 2000; Number.prototype.p2 = 3000;"
     "var fr = Object.freeze({ p0: 'f', p1: 'g', p2: 'h' }), bs = [F, inh, re, 5, fr], out = [];"
     "for (var i = 0; i < 400; i++) { var o = i < 100 || i % 2 ? a : bs[(i >> 1) % 5], r = [rd(o), wr(o, i & 7), rec(o, 3)].join();"
     "if (i % 50 == 0 || i > 100 && i < 111) out.push(r); } print(out.join(' '));",
     "6,1:0:3,12008 5,1:2:3,12012 60,10:4:30,12088 7,1:5:3,12018 600,100:6:300,12812 9,1:7:3,12022 rst,r:0:t,r0tr0t12000 "
     "11,1:1:3,12010 6000,1000:2000:3000,24000 5,1:3:3,12014 fgh,f:g:h,fghfgh12000 7,1:5:3,12018 44,10:6:30,12092 "
     "44,10:6:30,12092 46,10:0:30,12080 40,10:2:30,12084 42,10:4:30,12088 44,10:6:30,12092\n"},
};

// The first proved case shows what may not be kept between two reads of one receiver. At i = 40
// the first read of a gives 1, then the store to s runs a setter that deletes a, adds z and adds a
// again as 'A' at another place. The second read must see 'A', and the sum becomes the text 'A' +
// 40 + 3, so the line is "1,A,A403". From 41 on the setter does nothing and the first read gives
// 'A' too. Code that carried the slot from the first read over the store would still print 1.
TEST(BcLoad, ReadsOnProvedTablesAgreeWithTheLanguageInEveryTier) {
    // The ordinary pass over the tiers comes first, so a wrong expected line or an error in the
    // shared lookup shows here before the extra JIT pass below repeats the same scripts.
    tier_cases::check_all(PROVED_TABLE_CASES, true);
    // The table is walked a second time because translation at the first question meets sites
    // whose caches are still empty. Code that relies on a table an earlier read proved depends on
    // what the site had recorded, so it needs a run where translation comes later. The loop takes
    // each case by reference and changes nothing in the table, which the stressed test reads as
    // well.
    for (const Case& c : PROVED_TABLE_CASES) {
        // The result carries how the script ended, the text it printed and an error message. The
        // extra argument sets this call apart from the pass above: as the message on the printed
        // text says, the JIT code is here made with filled caches. The scripts loop at least 40
        // times over their probed functions, mostly with a single layout first, so there are plain
        // runs to record before the receiver changes.
        tier_cases::Run r = tier_cases::run(c.src, tier_cases::Tier::JIT, 20);
        // The way the run ended is checked apart from its text, so a script that threw half way
        // shows its message instead of just a shorter line. Both sides are cast to int because an
        // enum class has no stream output for the failure text. EXPECT keeps the loop going, so
        // one failing case does not hide the ones after it.
        EXPECT_EQ(int(r.end), int(js_host::End::COMPLETED)) << c.name << ": " << r.message;
        // The comparison is exact, down to the spaces between the entries and the final newline.
        // The note in the message tells this failure apart from one of check_all on the same case
        // name, where the bytes printed could be the same but the way the code was made is not.
        EXPECT_EQ(r.printed, c.want) << c.name << " (jit made with filled caches)";
    }
}

// The third proved case lets an addition change the receiver. At i = 50 the operand becomes an
// object, still harmless, and prints "1:2:1:4:1". The flag is set after that call, so at 51 the
// first read gives 1, q + 1 calls valueOf, which turns a into a getter, and the next read gives
// 'got'. At 61 valueOf deletes a, adds w and adds a back, so the line starts with got and goes on
// with again. Arithmetic on an unknown operand therefore ends whatever an earlier read proved
// about p.
TEST(BcLoad, ReadsOnProvedTablesAgreeUnderCollectionAtEveryAllocation) {
    // The loop in L does the same within one expression. For i below 250 each turn adds 1 + 0 + 1
    // + 2, giving 1000. At 250 the left read of a gives 1, then valueOf moves a and makes it 100,
    // so the right read gives 100 and the turn adds 103. The 49 turns left add 202 each, 9898, and
    // the total is 11001. With n = 0 valueOf returns at once and 300 turns of 4 give 1200, so the
    // difference rests on the move alone.
    tier_cases::check_all_stressed(PROVED_TABLE_CASES);
}

// Element reads and writes whose base, key or value is a local read in place: the key's
// conversion runs once, a key or value that changes a local leaves the base read before it, and
// a base, key and destination may share a register.
const Case ELEMENT_CASES[] = {
    {"element reads with the base, key and destination in shared registers",
     "var log = []; var k = { toString: function () { log.push('s'); return '1'; } };"
     "function own(a, i) { a = a[i]; return a; } function key(a, i) { i = a[i]; return i; }"
     "function twice(a, i) { return a[i] + a[i + 1] + a[i++] + a[i]; } function conv(a, k) { return a[k]; }"
     "function nul(o, k) { try { return o[k]; } catch (e) { return e.constructor.name; } }"
     "function moved(a, b) { var x = a[(a = b, 0)]; return x + ',' + a[0]; } function at(a, i) { return a[i]; }"
     "Array.prototype[3] = 'p'; var s = [];"
     "for (var r = 0; r < 3; r++) s.push(own([5, 6], 1), key([7, 8], 0), twice([1, 2, 3], 0), conv([9, 10], k),"
     "nul(null, 0), moved([1], [2]), at([0, 1, 2, , 4], 3), at([0], -1), at([0], 1.5), at('abc', 1), at([0], '0'));"
     "delete Array.prototype[3]; print(s.join(' '), log.join(''));",
     "6 7 6 10 TypeError 1,2 p   b 0 6 7 6 10 TypeError 1,2 p   b 0 6 7 6 10 TypeError 1,2 p   b 0 sss\n"},
    {"element writes with a local value, a key taken before the value changes it and a moved base",
     "var log = []; var k = { toString: function () { log.push('k'); return '0'; } };"
     "function st(a, i, v) { a[i] = v; return a[i]; } function keep(a, i, v) { return (a[i] = v) + 1; }"
     "function once(a, k) { a[k] = 5; return a[0]; } function keyfirst(a) { var i = 0; a[i] = ++i; return a.join() + ';' + i; }"
     "function post(a, j) { a[j] = j++; a[j] = j++; return a.join() + ';' + j; }"
     "function rebase() { var a = [7]; var r = a; a[0] = (a = [8], 1); return r[0] + ',' + a[0]; }"
     "function frozen(a, i) { 'use strict'; try { a[i] = 1; return 'no'; } catch (e) { return e.constructor.name; } }"
     "function grow(a, n) { for (var i = 0; i < n; i++) a[i] = i * 2; return a.length + ',' + a[n - 1]; }"
     "var s = []; for (var r = 0; r < 3; r++) s.push(st([1, 2], 1, 'x'), keep([0], 0, 4), once([0], k), keyfirst([0, 0]),"
     "post([0, 0, 0], 0), rebase(), frozen(Object.freeze([1]), 0), grow([], 5), st({}, k, 3));"
     "print(s.join(' '), log.join(''));",
     "x 5 5 1,0;1 0,1,0;2 1,8 TypeError 5,8 3 x 5 5 1,0;1 0,1,0;2 1,8 TypeError 5,8 3 "
     "x 5 5 1,0;1 0,1,0;2 1,8 TypeError 5,8 3 kkkkkkkkk\n"},
    {"array reads past the length and at holes, under each thing that can answer them",
     "function rd(a, i) { return a[i]; } function fill(a, n) { for (var i = 0; i < n; i++) a[a.length] = i; return a; }"
     "function run(a, n) { var u = 0, s = ''; for (var k = 0; k < 20; k++) { var v = rd(a, n); if (v === undefined) u++; else s = v; }"
     "return u + ':' + s; } var out = []; var a = fill([1, 2], 2); a[5] = 4;"
     "out.push(run(a, 4), run(a, 10), run(a, -1), run(a, 6), run(a, 2147483648));"
     "Array.prototype[10] = 'p'; out.push(run(a, 10)); delete Array.prototype[10]; out.push(run(a, 10));"
     "Object.defineProperty(Array.prototype, 4, { get: function () { return 'g'; }, configurable: true });"
     "out.push(run(a, 4)); delete Array.prototype[4]; out.push(run(a, 4));"
     "Object.prototype[11] = 'o'; out.push(run(a, 11)); delete Object.prototype[11];"
     "var f = Object.freeze([1, , 3]); out.push(run(f, 1), run(f, 5));"
     "var b = [1, 2]; b.x = 1; out.push(run(b, 5)); var c = [1]; c[4294967295] = 'big'; out.push(run(c, 4294967295));"
     "var d = []; Object.setPrototypeOf(d, Object.create(Array.prototype, { 3: { value: 's' } })); out.push(run(d, 3), run(d, 9));"
     "var e = [0, 1]; Object.setPrototypeOf(e, null); out.push(run(e, 5));"
     "var g = [0, 1]; Object.setPrototypeOf(g, { 5: 'x' }); out.push(run(g, 5));"
     "var h = [0]; h.length = 100; out.push(run(h, 50)); var t = new Int8Array(2); out.push(run(t, 5));"
     "(function () { out.push(run(arguments, 3)); })(1); out.push(run(new String('ab'), 3));"
     "Array.prototype.__proto__ = { 7: 'q' }; out.push(run(a, 7)); print(out.join(' '));",
     "20: 20: 20: 20: 20: 0:p 20: 0:g 20: 0:o 20: 20: 20: 0:big 0:s 20: 20: 0:x 20: 20: 20: 20: 0:q\n"},
    {"integer keys of plain objects and functions: own, inherited, shadowed, deleted, accessors and the exotic kinds",
     "function rd(o, i) { return o[i]; }"
     "function run(o, i) { var u = 0, s = ''; for (var k = 0; k < 20; k++) { var v = rd(o, i); if (v === undefined) u++; else s = v; } return u + ':' + s; }"
     "var out = []; var o = { 0: 'a', 1: 'b' }; o[-1] = 'm'; out.push(run(o, 1), run(o, 2), run(o, -1), run(o, 1.5));"
     "Object.defineProperty(o, 3, { get: function () { return 'g'; }, configurable: true }); out.push(run(o, 3));"
     "var p = { 4: 'p' }; var c = Object.create(p); out.push(run(c, 4)); c[4] = 'own'; out.push(run(c, 4)); delete c[4]; out.push(run(c, 4));"
     "function fn() {} fn[2] = 'f'; out.push(run(fn, 2), run(fn, 0));"
     "(function () { out.push(run(arguments, 0), run(arguments, 1)); })('arg');"
     "out.push(run(new String('ab'), 1), run(new String('ab'), 5), run(new Proxy({}, { get: function (t, k) { return 'x' + k; } }), 3));"
     "out.push(run(new Int8Array([5, 6]), 1)); var n = Object.create(null); n[0] = 'n'; out.push(run(n, 0), run(n, 1));"
     "o[2000000] = 'L'; out.push(run(o, 2000000), run(Object.freeze({ 0: 'z' }), 0), run({ 0: undefined }, 0));"
     "Object.prototype[6] = 'op'; out.push(run({}, 6), run({ 6: 'mine' }, 6)); delete Object.prototype[6];"
     "var g = {}, acc = ''; for (var j = 0; j < 40; j++) { g[j] = j; acc += run(g, j >> 1).slice(3); } out.push(acc);"
     "delete g[5]; out.push(run(g, 5)); g[5] = 'back'; out.push(run(g, 5));"
     "print(out.join(' '));",
     "0:b 20: 0:m 20: 0:g 0:p 0:own 0:p 0:f 20: 0:arg 20: 0:b 20: 0:x3 0:6 0:n 20: 0:L 0:z 20: 0:op 0:mine 00112233445566778899 20: 0:back\n"},
    {"a string read past its end, under String.prototype and Object.prototype gaining the index, a getter or a new chain",
     "function rd(s, i) { return s[i]; }"
     "function run(s, i) { var u = 0, r = ''; for (var k = 0; k < 20; k++) { var v = rd(s, i); if (v === undefined) u++; else r = v; } return u + ':' + r; }"
     "var out = []; out.push(run('abc', 5), run('abc', 3), run('abc', -1), run('', 0), run('abc', 2000000), run('abc', 1));"
     "String.prototype[5] = 'sp'; out.push(run('abc', 5)); delete String.prototype[5]; out.push(run('abc', 5));"
     "Object.prototype[7] = 'op'; out.push(run('abc', 7)); delete Object.prototype[7]; out.push(run('abc', 7));"
     "Object.defineProperty(String.prototype, 6, { get: function () { return typeof this; }, configurable: true }); out.push(run('abc', 6)); delete String.prototype[6];"
     "Object.defineProperty(Object.prototype, 9, { get: function () { return 'g9'; }, configurable: true }); out.push(run('abc', 9)); delete Object.prototype[9];"
     "Object.setPrototypeOf(String.prototype, { 8: 'np' }); out.push(run('abc', 8)); Object.setPrototypeOf(String.prototype, Object.prototype); out.push(run('abc', 8));"
     "for (var j = 0; j < 30; j++) String.prototype['m' + j] = j; String.prototype[12] = 'late'; out.push(run('abc', 12), run('abc', 13));"
     "print(out.join(' '));",
     "20: 20: 20: 20: 20: 0:b 0:sp 20: 0:op 20: 0:object 0:g9 0:np 20: 0:late 20:\n"},
    {"string keys read through an element site: own, inherited, shadowed, deleted, accessors, a growing table and the exotic kinds",
     "function rd(o, k) { return o[k]; }"
     "function run(o, k) { var u = 0, s = ''; for (var j = 0; j < 20; j++) { var v = rd(o, k); if (v === undefined) u++; else s = v; } return u + ':' + s; }"
     "var out = [], names = ['alpha', 'beta', 'gamma', 'delta']; var o = { alpha: 'A', beta: 'B', gamma: 'G' };"
     "for (var i = 0; i < 4; i++) out.push(run(o, names[i]));"
     "var p = { delta: 'pd', alpha: 'pa' }; var c = Object.create(p); c.beta = 'cb'; out.push(run(c, 'delta'), run(c, 'alpha'), run(c, 'beta'));"
     "c.delta = 'own'; out.push(run(c, 'delta')); delete c.delta; out.push(run(c, 'delta'));"
     "Object.defineProperty(o, 'gamma', { get: function () { return 'getter'; }, configurable: true }); out.push(run(o, 'gamma'));"
     "function fn() {} fn.beta = 'fb'; out.push(run(fn, 'beta'), run(fn, 'name'), run(fn, 'length'));"
     "out.push(run([1, 2], 'length'), run(new Proxy({}, { get: function (t, k) { return 'x' + k; } }), 'alpha'), run(new String('ab'), 'length'));"
     "(function () { out.push(run(arguments, 'length')); })(1, 2, 3); out.push(run(Object.freeze({ alpha: 'fz' }), 'alpha'));"
     "var g = {}, acc = ''; for (var i = 0; i < 30; i++) { g['k' + i] = i; acc += run(g, 'k' + (i >> 1)).slice(3); } out.push(acc);"
     "out.push(run('abc', 'length'), run(5, 'toFixed') === '0:' + Number.prototype.toFixed);"
     "print(out.join(' '));",
     "0:A 0:B 0:G 20: 0:pd 0:pa 0:cb 0:own 0:pd 0:getter 0:fb 0:fn 0:0 0:2 0:xalpha 0:2 0:3 0:fz 0011223344 0:3 true\n"},
    {"a local assigned an operator or a read of itself",
     "function sum(x) { x = x + (x = 3); return x; } function down(a) { a = a[0]; a = a.p; a = a[a.length - 1]; return a; }"
     "function thrown(x) { x = x + { valueOf: function () { throw 'v' + x; } }; return x; }"
     "function caught(x) { try { x = x * { valueOf: function () { throw 'w'; } }; } catch (e) { return x + e; } }"
     "var s = []; for (var r = 0; r < 3; r++) { s.push(sum(1), down([{ p: [4, 9] }]), caught(6));"
     "try { thrown(2); } catch (e) { s.push(e); } } print(s.join(' '));",
     "4 9 6w v2 4 9 6w v2 4 9 6w v2\n"},
};

// The base is fixed before the key runs: in moved, a[(a = b, 0)] reads from the old array and
// gives 1, while a[0] afterwards gives 2. The key is likewise fixed before the value: keyfirst
// stores 1 at index 0 although ++i has by then changed i, hence "1,0;1". The nine letters k in the
// log count conversions, one for the store in once and two for the store and the read in st, over
// three rounds. Converting a key twice in one access, or not at all when the site hits, changes
// that count.
TEST(BcLoad, ElementAccessAgreesWithTheLanguageInEveryTier) { tier_cases::check_all(ELEMENT_CASES, true); }

// The array case starts from [1, 2, 0, 1] with a store at 5, so index 4 is a hole and 10 lies past
// the length of 6. Both give "20:" until a prototype holds the index, then "0:p" or "0:g", and go
// back after the delete. The key 4294967295 is one above the largest array index, so it is stored
// as an ordinary property and found as such. In the growing-table case slice(3) leaves just the
// second digit of two-digit answers, so j from 20 to 39 yields 00112233445566778899.
TEST(BcLoad, ElementAccessAgreesUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(ELEMENT_CASES); }

// Global names whose property changes under filled sites: the sites' hits take the property's
// kind and writability from the fill, proved since by the global object's shape version, so
// every redefinition, freeze, deletion and shadowing declaration must reach them.
const Case GLOBAL_CASES[] = {
    {"a global read and written at the top level, from a function and from a closure, made an accessor and then data again",
     "g = 1; var log = [], sets = 0; "
     "function rd() { return g; } function wr(v) { g = v; } "
     "function mk() { var loc = 0; return { r: function () { loc++; return g; }, w: function (v) { loc++; g = v; } }; } "
     "var cl = mk(); "
     "for (var i = 0; i < 60; i++) { "
     "if (i == 20) Object.defineProperty(globalThis, 'g', { get: function () { return 'get' + i; }, set: function (v) { sets += v; }, configurable: true }); "
     "if (i == 40) Object.defineProperty(globalThis, 'g', { value: 7, writable: true, configurable: true }); "
     "var a = g; g = i; var b = rd(); wr(i * 2); var c = cl.r(); cl.w(i * 3); var d = g; "
     "if (i % 10 == 0 || i == 21 || i == 41) log.push(a + ':' + b + ':' + c + ':' + d); "
     "} "
     "print(log.join(' '), sets);",
     "1:0:0:0 27:10:20:30 get20:get20:get20:get20 get21:get21:get21:get21 get30:get30:get30:get30 7:40:80:120 120:41:82:123 147:50:100:150 3540\n"},
    {"a global made read-only and writable again: sloppy writes are dropped, strict ones throw",
     "h = 0; var log = []; "
     "function rd() { return h; } function wr(v) { h = v; } function swr(v) { 'use strict'; h = v; } "
     "function mk() { var loc = 0; return function (v) { loc++; h = v; return h; }; } "
     "var cl = mk(); "
     "for (var i = 0; i < 60; i++) { "
     "if (i == 20) Object.defineProperty(globalThis, 'h', { writable: false }); "
     "if (i == 40) Object.defineProperty(globalThis, 'h', { writable: true }); "
     "h = i; var a = h; wr(i + 100); var b = rd(); var c = cl(i + 200); "
     "try { swr(i + 300); } catch (e) { if (i % 10 == 1) log.push(e.name); } "
     "if (i % 10 == 0 || i == 21 || i == 41) log.push(a + ':' + b + ':' + c + ':' + h); "
     "} "
     "print(log.join(' '));",
     "0:100:200:300 10:110:210:310 319:319:319:319 TypeError 319:319:319:319 319:319:319:319 TypeError 40:140:240:340 41:141:241:341 50:150:250:350\n"},
    {"a global deleted, put back by an assignment, then shadowed by a lexical declaration of a later script",
     "k = 'a'; var log = []; "
     "function rd() { try { return k; } catch (e) { return e.name; } } function wr(v) { k = v; } "
     "function mk() { var loc = 0; return function () { loc++; try { return k; } catch (e) { return e.name; } }; } "
     "var cl = mk(); "
     "for (var i = 0; i < 50; i++) { "
     "if (i == 20) delete globalThis.k; "
     "if (i == 25) k = 'again'; "
     "if (i == 30) $262.evalScript('let k = \"lex\";'); "
     "var a = rd(); var c = cl(); if (i >= 30) wr('w' + i); "
     "if (i % 5 == 0 || i == 21) log.push(a + ':' + c + ':' + (i >= 30 ? k + ':' + globalThis.k : '')); "
     "} "
     "print(log.join(' '));",
     "a:a: a:a: a:a: a:a: ReferenceError:ReferenceError: ReferenceError:ReferenceError: again:again: lex:lex:w30:again w34:w34:w35:again w39:w39:w40:again w44:w44:w45:again\n"},
    {"the global object frozen while sites write and read its property",
     "q = 1; var log = []; "
     "function rd() { return q; } function wr(v) { q = v; } function swr(v) { 'use strict'; q = v; } "
     "function mk() { var loc = 0; return function (v) { loc++; q = v; return q; }; } "
     "var cl = mk(); "
     "(function () { for (var i = 0; i < 40; i++) { "
     "if (i == 20) Object.freeze(globalThis); "
     "q = i; wr(i + 1); var c = cl(i + 2); try { swr(i + 3); } catch (e) { if (i == 21) log.push(e.name); } "
     "if (i % 5 == 0 || i == 21) log.push(q + ':' + rd() + ':' + c); "
     "} })(); "
     "print(log.join(' '));",
     "3:3:2 8:8:7 13:13:12 18:18:17 22:22:22 TypeError 22:22:22 22:22:22 22:22:22 22:22:22\n"},
    {"a function inside a with block reading and writing a global the with object later holds",
     "p = 'global'; var o = {}; var log = []; "
     "with (o) { var f = function () { return p; }; var s = function (v) { p = v; }; } "
     "for (var i = 0; i < 40; i++) { "
     "if (i == 20) o.p = 'with'; "
     "if (i == 30) delete o.p; "
     "var a = f(); s(a + i); "
     "if (i % 5 == 0 || i == 21) log.push(a + ':' + p + ':' + o.p); "
     "} "
     "print(log.join(' '));",
     "global:global0:undefined global01234:global012345:undefined global0123456789:global012345678910:undefined global01234567891011121314:global0123456789101112131415:undefined with:global012345678910111213141516171819:with20 with20:global012345678910111213141516171819:with2021 with2021222324:global012345678910111213141516171819:with202122232425 global012345678910111213141516171819:global01234567891011121314151617181930:undefined global0123456789101112131415161718193031323334:global012345678910111213141516171819303132333435:undefined\n"},
    {"a global and a top-level let read from a closure with an environment, the top level and a plain function, the global redefined as data, an accessor, data again",
     "globalThis.g = 1; let L = 'l1'; "
     "function mk() { var k = 0; return function () { k++; return g + ':' + L + ':' + k; }; } "
     "function plain() { return g; } "
     "var f = mk(), t = []; "
     "for (var i = 0; i < 400; i++) { "
     "  var r = f() + '/' + g + '/' + plain(); "
     "  if (i == 100) g = 'two'; "
     "  if (i == 200) { delete globalThis.g; Object.defineProperty(globalThis, 'g', { get: function () { return 'gg'; }, configurable: true }); } "
     "  if (i == 300) { delete globalThis.g; globalThis.g = 3; L = 'l2'; } "
     "  if (i % 100 < 2) t.push(r); "
     "} "
     "print(t.join(' ')); ",
     "1:l1:1/1/1 1:l1:2/1/1 1:l1:101/1/1 two:l1:102/two/two two:l1:201/two/two gg:l1:202/gg/gg gg:l1:301/gg/gg 3:l2:302/3/3\n"},
    {"a global var, a global property and a top-level let read twice a line while eval, a later script, delete and redefinitions move them",
     "var gv = 1; gp = 2; let gl = 'a'; var log = []; "
     "for (var i = 0; i < 60; i++) { "
     "var a = gv + ':' + (typeof gp === 'undefined' ? 'none' : gp) + ':' + gl; "
     "if (i == 10) eval('var ev = 5'); "
     "if (i == 20) Object.defineProperty(globalThis, 'gp', { get: function () { return 'acc' + i; }, configurable: true }); "
     "if (i == 30) { try { $262.evalScript('let gv = 0;'); } catch (e) { log.push(e.name); } $262.evalScript('let gq = 9;'); } "
     "if (i == 35) delete globalThis.gp; "
     "if (i == 40) { gp = 'back'; gl = 'b'; log.push(delete globalThis.gv); } "
     "if (i == 45) Object.defineProperty(globalThis, 'gp', { value: 'ro', writable: false }); "
     "var b = gv + ':' + (typeof gp === 'undefined' ? 'none' : gp) + ':' + gl + ':' + typeof ev + ':' + (typeof gq); "
     "gv = gv + 1; if (i != 35) gp = 'w' + i; "
     "if (i % 10 == 0 || i == 21 || i == 36 || i == 46) log.push(a + '/' + b); "
     "} "
     "print(log.join(' ')); ",
     "1:2:a/1:2:a:undefined:undefined 11:w9:a/11:w9:a:number:undefined 21:w19:a/21:acc20:a:number:undefined 22:acc21:a/22:acc21:a:number:undefined SyntaxError 31:acc30:a/31:acc30:a:number:number 37:none:a/37:none:a:number:number false 41:w39:a/41:back:b:number:number 47:ro:b/47:ro:b:number:number 51:ro:b/51:ro:b:number:number\n"},
    {"locals past the fourth slot of a function environment read and written in loops beside eval, a with object and a block shadowing one",
     "var a5 = 'g5', log = []; "
     "function mk(n) { "
     "var a0 = n, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6; "
     "function rd() { return a0 + ':' + a5 + ':' + a6; } "
     "var s = 0; "
     "for (var i = 0; i < 30; i++) { "
     "s = s + a5 + a6 + a1; "
     "if (i == 10) eval('var a5 = \"ev\"'); "
     "if (i == 15) { a5 = 'x'; a6 = 0; } "
     "if (i == 20) with ({ a6: 'w' }) { s = s + a6 + a3; a6 = 'y'; } "
     "} "
     "return s + '|' + rd() + '|' + a5 + '|' + a4; "
     "} "
     "log.push(mk(1), mk('k'), a5); "
     "(function () { let b0 = 0, b1 = 1, b2 = 2, b3 = 3, b4 = 4, b5 = 5; var r = []; "
     "for (var j = 0; j < 20; j++) { { let b5 = 'in' + j; r.push(b5.length); } b4 = b4 + b5; if (j == 5) b5 = 'z'; } "
     "log.push(r.join(''), b4); })(); "
     "print(log.join(' ')); ",
     "192x01x01x01x01x01w3x01x01x01x01x01x01x01x01x01|1:x:0|x|4 192x01x01x01x01x01w3x01x01x01x01x01x01x01x01x01|k:x:0|x|4 ev 33333333334444444444 34zzzzzzzzzzzzzz\n"},
};

// The first global case writes g three times a turn: i, 2i and 3i. At turn 10 it therefore reads
// 27 left by turn 9, then 10, 20 and 30. From 20 to 39 g is an accessor, the reads give 'get' plus
// i and the setter adds each write, 6i a turn; 6 * 590 = 3540 is the printed sum. A store that
// still went into the old data slot would leave the sum short. At 40 the property is data again
// with the value 7, which is what that turn reads first.
TEST(BcLoad, GlobalNamesFollowTheirPropertyInEveryTier) { tier_cases::check_all(GLOBAL_CASES, true); }

// The second global case shows how a refused store looks. At turn 19 the last write stores 319,
// then writable goes false, so turns 20 to 39 keep reading 319: the sloppy stores vanish without a
// sign and the strict one throws, logged at 21 and 31. At 40 the property is writable again and
// the values follow i once more. A site filled while the property was writable must therefore look
// again after the redefinition, in the sloppy functions as much as in the strict one.
TEST(BcLoad, GlobalNamesFollowTheirPropertyUnderCollectionAtEveryAllocation) {
    // The third case splits one name into two holders. After the delete at 20 both closures report
    // ReferenceError, and the assignment at 25 makes a new property. At 30 a later script declares
    // a let of the same name, so reads give 'lex' and the writes go to the let: turn 30 logs w30
    // for k while globalThis.k stays 'again' to the end. In the freezing case the last value, 19 +
    // 3 = 22, stays for good, since neither kind of store reaches a frozen property.
    tier_cases::check_all_stressed(GLOBAL_CASES);
}

// Top-level let, const and class bindings, which name sites read at their slot of the global
// environment: each guard of that slot (the dead zone, a const, a later script, a with object
// or eval on the way, a function's own name) must still answer as the lookup does.
const tier_cases::Case LEXICAL_CASES[] = {
    {"a let read and written before and after its declaration ran, at the top level and in a function",
     "function rd() { try { return L; } catch (e) { return e.name; } } function wr(v) { try { L = v; return 'w'; } catch (e) { return e.name; } } var r = []; for (var i = 0; i < 3; i++) { r.push(rd(), wr(i)); try { r.push(L); } catch (e) { r.push(e.name); } } let L = 'x'; for (var i = 0; i < 3; i++) { r.push(rd(), wr('y' + i), L); L = L + i; } print(r);",
     "ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,x,w,y0,y00,w,y1,y11,w,y2\n"},
    {"a const refuses every write, at the top level and in a function, and keeps its value",
     "const K = 'k'; let M = 0; function wr(v) { try { K = v; } catch (e) { return e.name; } return 'wrote'; } var r = []; for (var i = 0; i < 4; i++) { try { K = i; } catch (e) { r.push(e.name); } r.push(wr(i), K); M = M + i; } print(r, K, M);",
     "TypeError,TypeError,k,TypeError,TypeError,k,TypeError,TypeError,k,TypeError,TypeError,k k 6\n"},
    {"a later script's let shadows a global property read at the top level and in a function, and adds slots past the cached ones",
     "globalThis.g = 'prop'; let a1 = 1, a2 = 2, a3 = 3; function rd() { return g + a3; } var r = []; for (var i = 0; i < 3; i++) r.push(rd(), g, a2); $262.evalScript('let g = \"lex\", a4 = 4, a5 = 5, a6 = 6;'); for (var i = 0; i < 3; i++) { r.push(rd(), g, a2, a6); a6 = a6 + 1; g = g + i; } print(r, globalThis.g);",
     "prop3,prop,2,prop3,prop,2,prop3,prop,2,lex3,lex,2,6,lex03,lex0,2,7,lex013,lex01,2,8 prop\n"},
    {"deleting the global property a let shadows leaves the let, a property of its name is no binding",
     "globalThis.d = 'prop'; $262.evalScript('let d = \"lex\";'); function rd() { return d; } var r = []; for (var i = 0; i < 4; i++) { r.push(rd(), d); if (i == 1) r.push(delete globalThis.d); if (i == 2) globalThis.d = 'again'; } print(r, globalThis.d);",
     "lex,lex,lex,lex,true,lex,lex,lex,lex again\n"},
    {"a with object gaining the name of a let between the site and the global environment",
     "let w = 'lex'; var o = {}; function mk() { with (o) { return function () { return w; }; } } var f = mk(); var r = []; with (o) { for (var i = 0; i < 4; i++) { r.push(w, f()); if (i == 1) o.w = 'with'; } } delete o.w; r.push(w, f()); print(r);",
     "lex,lex,lex,lex,with,with,with,with,lex,lex\n"},
    {"eval adding a name beside a let, the let read in a loop around it",
     "let v = 'lex'; function f() { var r = []; for (var i = 0; i < 4; i++) { r.push(v); if (i == 1) { try { eval('var v = \"ev\"'); } catch (e) { r.push(e.name); } } } return r; } function g() { var r = []; for (var i = 0; i < 4; i++) { r.push(v); if (i == 1) eval('var q = 1'); } return r; } print(f(), g(), v);",
     "lex,lex,SyntaxError,lex,lex lex,lex,lex,lex lex\n"},
    {"a function's or class's own name hides the top-level binding of that name",
     "let fn = 'outer'; var h = function fn() { var r = []; for (var i = 0; i < 3; i++) r.push(typeof fn); return r; }; class K { static who() { var r = []; for (var i = 0; i < 3; i++) r.push(typeof K); return r; } } var W = K; K = 5; var r = []; for (var i = 0; i < 3; i++) r.push(fn, K); print(h(), W.who(), r);",
     "function,function,function function,function,function outer,5,outer,5,outer,5\n"},
};

// Before its declaration runs, a top-level let exists but may be neither read nor written. The
// first lexical case asks through a function, through a write and at the top level, three rounds
// with nine ReferenceErrors. Afterwards the same rd and wr sites must give x, accept y0 and show
// it. The outer store appends i, so the next round starts with y00. A site may thus not settle on
// the failing answer, nor on a slot it has not seen initialised.
TEST(BcLoad, TopLevelLexicalBindingsAnswerAsTheLookupInEveryTier) { tier_cases::check_all(LEXICAL_CASES, true); }

// A const takes the same path for reads as a let but refuses each store: four turns give TypeError
// at the top level, TypeError in wr and an unchanged k, while the let M beside it adds up to 0 + 1
// + 2 + 3 = 6. In the case of the later script the sites for g first read the global property,
// then the let that shadows it, so "prop3,prop,2" turns into "lex3,lex,2,6", and the property
// itself still prints prop at the end.
TEST(BcLoad, TopLevelLexicalBindingsAnswerAsTheLookupUnderCollectionAtEveryAllocation) {
    // The last lexical case separates a name's inner and outer binding. The function expression
    // called fn sees itself inside, so typeof gives function three times, while the top level
    // still reads 'outer'. Inside the class body K stays the class even after K = 5 at the top
    // level, since the class keeps a binding of its own for its name. A site that went straight to
    // the global environment's slot would print string or number instead.
    tier_cases::check_all_stressed(LEXICAL_CASES);
}

// Globals read and written from functions and blocks running in an environment of their own,
// whose sites prove the way out to the global environment by key bits: each change of the
// binding (dead zone, const, delete, accessor, read-only, a later script's let, a with object on
// the way, strict and sloppy writes of undeclared names) must still answer as the lookup does.
const tier_cases::Case GLOBAL_PAST_CASES[] = {
    {"a top-level let read and written from a function with an environment and from a block, before and after its declaration ran",
     "function rd() { var k = 0; var cl = function () { return k; }; var r = []; for (var i = 0; i < 5; i++) { try { r.push(L); } catch (e) { r.push(e.name); } try { L = i; r.push('w'); } catch (e) { r.push(e.name); } k = cl() + 1; } return r; } var r = rd(); let L = 'x'; r.push(rd(), L); { let b = 1; for (var j = 0; j < 5; j++) { L = L + j; r.push(L + b); } } print(r);",
     "ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,x,w,0,w,1,w,2,w,3,w,4,5,6,8,11,15\n"},
    {"a top-level const refuses writes from a function with an environment and from a block",
     "const K = 'k'; let M = 0; function wr() { var k = 0; var cl = function () { return k; }; var r = []; for (var i = 0; i < 5; i++) { try { K = i; r.push('wrote'); } catch (e) { r.push(e.name); } r.push(K); M = M + i + cl(); } return r; } var r = wr(); { let b = 0; for (var j = 0; j < 5; j++) { try { K = j; } catch (e) { r.push(e.name); } r.push(K + b); } } print(r, K, M);",
     "TypeError,k,TypeError,k,TypeError,k,TypeError,k,TypeError,k,TypeError,k0,TypeError,k0,TypeError,k0,TypeError,k0,TypeError,k0 k 10\n"},
    {"a global property read and written from a function with an environment while deleted, made again, turned accessor, and in strict code",
     "globalThis.G = 0; function f() { var k = 0; var cl = function () { return k; }; var r = []; for (var i = 0; i < 6; i++) { try { r.push(G); } catch (e) { r.push(e.name); } G = i; if (i == 1) r.push(delete globalThis.G); if (i == 3) Object.defineProperty(globalThis, 'G', { get: function () { return 'get'; }, set: function (v) { r.push('set' + v); }, configurable: true }); k = cl(); } return r; } function s() { 'use strict'; var k = 0; var cl = function () { return k; }; var r = []; delete globalThis.G; for (var i = 0; i < 3; i++) { try { r.push(G); } catch (e) { r.push(e.name); } try { G = i; } catch (e) { r.push(e.name); } k = cl(); } return r; } print(f(), G, s());",
     "0,0,true,ReferenceError,2,get,set4,get,set5 get ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError,ReferenceError\n"},
    {"a global property made read-only and writable again under writes from strict and sloppy functions with environments",
     "globalThis.N = 0; function f() { 'use strict'; var k = 0; var cl = function () { return k; }; var r = []; for (var i = 0; i < 5; i++) { try { N = i; r.push('w'); } catch (e) { r.push(e.name); } r.push(N); if (i == 1) Object.defineProperty(globalThis, 'N', { writable: false }); if (i == 3) Object.defineProperty(globalThis, 'N', { writable: true, configurable: true, value: 'again' }); k = cl(); } return r; } function g() { var k = 0; var cl = function () { return k; }; var r = []; for (var i = 0; i < 4; i++) { N = i; r.push(N); if (i == 1) Object.defineProperty(globalThis, 'N', { writable: false }); k = cl(); } return r; } print(f(), g(), N);",
     "w,0,w,1,TypeError,1,TypeError,1,w,4 0,1,1,1 1\n"},
    {"a later script's let shadowing a global property that a function with an environment and a block read and write",
     "globalThis.g = 'prop'; function f() { var k = 0; var cl = function () { return k; }; var r = []; for (var i = 0; i < 5; i++) { r.push(g); g = g + i; if (i == 2) $262.evalScript('let g = \"lex\";'); k = cl(); } return r; } var r = f(); { let b = 1; for (var j = 0; j < 2; j++) { r.push(g + b); g = g + 'b'; } } print(r, globalThis.g, g);",
     "prop,prop0,prop01,lex,lex3,lex341,lex34b1 prop012 lex34bb\n"},
    {"a with object between the site and the global environment gaining and losing a var's and a let's name",
     "var v = 'glob'; let w = 'lex'; var o = {}; function h() { with (o) { var r = []; for (var i = 0; i < 4; i++) { r.push(v, w); if (i == 1) { o.v = 'ov'; o.w = 'ow'; } v = v + 'x'; w = w + 'y'; } return r; } } var r = h(); delete o.v; delete o.w; { let b = 0; with (o) { for (var j = 0; j < 5; j++) { r.push(v, w); if (j == 0) o.w = 'ow2'; } } } print(r, v, w, o.v, o.w);",
     "glob,lex,globx,lexy,ovx,owy,ovxx,owyy,globx,lexy,globx,ow2,globx,ow2,globx,ow2,globx,ow2 globx lexy undefined ow2\n"},
    {"sloppy writes making an implicit global and strict writes of an undeclared name from functions with environments",
     "function sl() { var k = 0; var cl = function () { return k; }; for (var i = 0; i < 5; i++) { imp = (typeof imp === 'number' ? imp : 0) + i; k = cl(); } return imp; } function st() { 'use strict'; var k = 0; var cl = function () { return k; }; var r = []; for (var i = 0; i < 5; i++) { try { und = i; r.push('w'); } catch (e) { r.push(e.name); } try { r.push(und2); } catch (e) { r.push(e.name); } if (i == 1) globalThis.und = 'made'; k = cl(); } return r; } print(sl(), imp, st(), globalThis.und);",
     "10 10 ReferenceError,ReferenceError,ReferenceError,ReferenceError,w,ReferenceError,w,ReferenceError,w,ReferenceError 4\n"},
    {"globals of each kind read and written in a top-level let loop while a property changes and a later script shadows one",
     "var a = 1; let b = 2; const c = 3; class D { } globalThis.e = 5; var s = 0; for (let i = 0; i < 200; i++) { s = s + a + b + c + e + (D !== null ? 1 : 0); a = a + 1; b = b + 2; if (i == 100) globalThis.a = 1000; if (i == 150) $262.evalScript('let e = 0;'); } print(s, a, b, c, e, globalThis.e);",
     "150757 1099 402 3 0 5\n"},
    {"a global property read from closures two and five environments in while the epoch moves, eval adds a var, a delete, an accessor and a later let replace it",
     "gx = 1; gy = 'y'; var log = []; "
     "function outer() { var o1 = 0; return function () { var o2 = 0; return function () { o1++; o2++; return gx + ':' + gy; }; }; } "
     "function far() { var a = 0; return function () { var b = 0; return function () { var c = 0; return function () { var d = 0; return function () { a++; b++; c++; d++; return gx + ':' + gy; }; }; }; }; } "
     "var f1 = outer()(), f5 = far()()()(); "
     "function ev(s) { eval(s); } "
     "for (var i = 0; i < 80; i++) { "
     "if (i == 10) Object.prototype.zz = 1; "
     "if (i == 15) ev('var gy = \"ev\"'); "
     "if (i == 20) gx = 'two'; "
     "if (i == 30) { delete globalThis.gx; gx = 'three'; } "
     "if (i == 40) Object.defineProperty(globalThis, 'gx', { get: function () { return 'acc' + i; }, configurable: true }); "
     "if (i == 50) Object.defineProperty(globalThis, 'gx', { value: 'data', writable: true, configurable: true }); "
     "if (i == 60) $262.evalScript('let gx = \"lex\";'); "
     "if (i == 70) gx = 'lex2'; "
     "var r = f1() + '/' + f5(); "
     "if (i % 10 == 0 || i % 10 == 6) log.push(r); "
     "} "
     "delete Object.prototype.zz; "
     "print(log.join(' '), globalThis.gx); ",
     "1:y/1:y 1:y/1:y 1:y/1:y 1:ev/1:ev two:ev/two:ev two:ev/two:ev three:ev/three:ev three:ev/three:ev acc40:ev/acc40:ev acc46:ev/acc46:ev data:ev/data:ev data:ev/data:ev lex:ev/lex:ev lex:ev/lex:ev lex2:ev/lex2:ev lex2:ev/lex2:ev data\n"},
};

// The functions here own a closure over a local, so they run in an environment of their own and a
// global name is found one step further out. In the third case G reads 0 twice, is deleted after
// turn 1, fails at turn 2, and is made again by the sloppy store of 2 in the same turn, which turn
// 3 reads. After turn 3 it is an accessor, so turns 4 and 5 log get and set4, get and set5. The
// strict function starts after a delete, and its three reads and three writes give six
// ReferenceErrors.
TEST(BcLoad, GlobalsReachedFromEnvironmentsAnswerAsTheLookupInEveryTier) {
    // In the case of the later let, f appends i to g and the let arrives at the end of turn 2,
    // when the property holds prop012. From then on reads and writes belong to the let: turn 3
    // reads lex, turn 4 reads lex3 and leaves lex34. The block adds its own b to what it reads,
    // giving lex341 and lex34b1, and ends with lex34bb. That globalThis.g still prints prop012
    // proves that no later store slipped through to the property.
    tier_cases::check_all(GLOBAL_PAST_CASES, true);
}

// The sum over 200 turns in the let loop can be taken apart. The var a runs from 1 to 101 up to
// turn 100, is then set to 1000 through globalThis and ends at 1098 in the last turn, together
// 5151 + 103851 = 109002. The let b adds 40200, the const 600 and the class test 200. The property
// e gives 5 for 151 turns, 755, until a later script's let of value 0 hides it. That makes 150757,
// and a site slow to notice either change alters the total.
TEST(BcLoad, GlobalsReachedFromEnvironmentsAnswerAsTheLookupUnderCollectionAtEveryAllocation) {
    // For undeclared names the mode of the writing code decides. The sloppy function creates imp
    // with its first store and reaches 0 + 1 + 2 + 3 + 4 = 10. The strict one fails on und in
    // turns 0 and 1, then globalThis.und is made outside the site's view, and turns 2 to 4 write
    // with success, leaving 4. The read of und2 goes on failing beside it. A remembered failure
    // must therefore give way as soon as the property exists, though the environments on the way
    // are the same.
    tier_cases::check_all_stressed(GLOBAL_PAST_CASES);
}

// Ways out whose environments' key bits do not clear the key (each of these holds 200 names): the
// site's memo proves them one by one, up to four of them, and any change must still answer as the
// lookup does.
const tier_cases::Case CROWDED_WAY_CASES[] = {
    {"a global read through three crowded environments, one of them large, while the global changes and a later script's let shadows it",
     "function vars(n, p) { var s = []; for (var i = 0; i < n; i++) s.push(p + i + ' = ' + i); return 'var ' + s.join(', ') + ';'; } globalThis.G = 'g'; var mk = new Function(vars(300, 'a') + ' return function () { ' + vars(200, 'b') + ' var rd = function (k) { ' + vars(200, 'c') + ' var r = []; for (var i = 0; i < 6; i++) { try { r.push(G); } catch (e) { r.push(e.name); } if (k == 1 && i == 1) G = \"two\"; if (k == 1 && i == 2) delete globalThis.G; if (k == 1 && i == 3) Object.defineProperty(globalThis, \"G\", { get: function () { return \"acc\" + i; }, configurable: true }); if (k == 1 && i == 4) Object.defineProperty(globalThis, \"G\", { value: \"data\", writable: true, configurable: true }); if (k == 2 && i == 2) $262.evalScript(\"let G = \\'lex\\';\"); } return r.join(); }; return [rd(0), rd(1), rd(2), rd(3)].join(\" | \"); };'); print(mk()());",
     "g,g,g,g,g,g | g,g,two,ReferenceError,acc4,data | data,data,data,lex,lex,lex | lex,lex,lex,lex,lex,lex\n"},
    {"an outer var read through four crowded environments and a with object that gains and loses its name",
     "function vars(n, p) { var s = []; for (var i = 0; i < n; i++) s.push(p + i + ' = ' + i); return 'var ' + s.join(', ') + ';'; } var deep = new Function('o', vars(200, 'a') + ' var x = \"outer\"; return function () { ' + vars(200, 'b') + ' return function () { ' + vars(200, 'c') + ' with (o) { return function () { ' + vars(200, 'd') + ' var rd = function () { ' + vars(200, 'e') + ' var r = []; for (var i = 0; i < 4; i++) r.push(x); return r.join(); }; var out = [rd(), rd()]; o.x = \"with\"; out.push(rd()); delete o.x; out.push(rd()); return out.join(\" | \"); }; } }; };'); print(deep({})()()());",
     "outer,outer,outer,outer | outer,outer,outer,outer | with,with,with,with | outer,outer,outer,outer\n"},
    {"an outer var read and written through four crowded environments",
     "function vars(n, p) { var s = []; for (var i = 0; i < n; i++) s.push(p + i + ' = ' + i); return 'var ' + s.join(', ') + ';'; } var far = new Function(vars(200, 'a') + ' var x = \"outer\"; return function () { ' + vars(200, 'b') + ' return function () { ' + vars(200, 'c') + ' return function () { ' + vars(200, 'd') + ' var rd = function (n) { ' + vars(200, 'e') + ' var r = []; for (var i = 0; i < n; i++) { r.push(x); if (i == 2) x = \"set\" + i; } return r.join(); }; return [rd(4), rd(2)].join(\" | \"); }; }; };'); print(far()()()());",
     "outer,outer,outer,set2 | set2,set2\n"},
    {"forty globals read in one loop through four crowded environments, more than a unit reads inline, while one is replaced and one turned accessor",
     "function vars(n, p) { var s = []; for (var i = 0; i < n; i++) s.push(p + i + ' = ' + i); return 'var ' + s.join(', ') + ';'; } var names = []; for (var i = 0; i < 40; i++) { names.push('g' + i); globalThis['g' + i] = i; } var body = 'var t = 0; for (var i = 0; i < n; i++) { t += ' + names.join(' + ') + '; if (i == 5 && n == 50) { delete globalThis.g33; globalThis.g33 = 100; } if (i == 7 && n == 50) Object.defineProperty(globalThis, \"g38\", { get: function () { return 1000; }, configurable: true }); } return t;'; var mk = new Function(vars(400, 'a') + ' return function () { ' + vars(400, 'b') + ' return function () { ' + vars(400, 'c') + ' return function (n) { ' + vars(400, 'd') + body + ' }; }; };'); var rd = mk()()(), t = []; for (var k = 0; k < 20; k++) t.push(rd(k == 10 ? 50 : 10)); print(t.join());",
     "7800,7800,7800,7800,7800,7800,7800,7800,7800,7800,82352,18090,18090,18090,18090,18090,18090,18090,18090,18090\n"},
};

// The case of forty globals can be followed by hand. The names g0 to g39 sum to 780, so ten turns
// give 7800. The call with 50 turns adds 780 six times, then g33 goes from 33 to 100 and two turns
// add 847, then g38 becomes an accessor worth 1000 and 42 turns add 1809: 4680 + 1694 + 75978 =
// 82352. Later calls give 18090, ten times 1809. The change comes in the middle of a running loop,
// so code already in use has to notice it.
TEST(BcLoad, NamesReachedThroughCrowdedEnvironmentsAnswerAsTheLookupInEveryTier) {
    // In the first crowded case rd(1) changes G after its read of a turn, so each change shows one
    // turn later: g, g, two, ReferenceError, acc4, data. The getter closes over the i of rd, hence
    // the 4 of the turn that reads it. rd(2) reads data three times, then a later script's let
    // gives lex, also for the call after it. The bodies are made with new Function, whose outer
    // scope is the global one, so the declared variables alone crowd the way out.
    tier_cases::check_all(CROWDED_WAY_CASES, true);
}

// Names of enclosing functions and blocks, which a site reads at their slot a fixed number of
// environments out: each thing that could come between (a with object, eval, a dead zone, a mapped
// parameter, environments per iteration and per call) must still answer as the lookup does.
const tier_cases::Case OUTER_CASES[] = {
    {"a with object between the site and an outer var gains and loses its name",
     "function mk(o) { var v = 'out'; with (o) { return function () { var r = []; for (var i = 0; i < 4; i++) { r.push(v); if (i == 1) o.v = 'with'; } delete o.v; r.push(v); return r; }; } }\nprint(mk({})());\n",
     "out,out,with,with,out\n"},
    {"eval in an inner function and in a block on the way, the outer var read in a loop around it",
     "function f() { var v = 'out'; function g() { var r = []; for (var i = 0; i < 4; i++) { r.push(v); if (i == 1) { eval('var v = \"ev\"'); } } return r; } { let b = 0; var h = function () { var r = []; for (var i = 0; i < 4; i++) { r.push(v); if (i == 1) eval('var v = \"blk\"'); } return r; }; } return [g(), h(), v]; }\nprint(f());\n",
     "out,out,out,out,out,out,out,out,out\n"},
    {"an outer let read before and after its declaration ran",
     "function f() { var r = []; function rd() { try { return L; } catch (e) { return e.name; } } for (var i = 0; i < 3; i++) r.push(rd()); let L = 'set'; for (var i = 0; i < 3; i++) r.push(rd()); return r; }\nprint(f());\n",
     "ReferenceError,ReferenceError,ReferenceError,set,set,set\n"},
    {"outer parameters read while the arguments object writes one of them",
     "function f(p, q) { function rd() { return p + q; } var r = []; for (var i = 0; i < 4; i++) { r.push(rd()); arguments[0] = arguments[0] + 1; q = q * 2; } return r; }\nprint(f(1, 1));\n",
     "2,4,7,12\n"},
    {"per-iteration lets of a loop, each closure reading its own",
     "function f() { var fs = []; for (let i = 0; i < 4; i++) { let k = i * 10; fs.push(function () { var s = 0; for (var j = 0; j < 3; j++) s = s + k + i; return s; }); } var r = []; for (var n = 0; n < 2; n++) for (var m = 0; m < 4; m++) r.push(fs[m]()); return r; }\nprint(f());\n",
     "0,33,66,99,0,33,66,99\n"},
    {"two levels out through a middle function, environments of many calls at one site",
     "function mk(n) { var a = n, b = n * 2; function mid() { var c = 1; return function () { var s = 0; for (var i = 0; i < 3; i++) s = s + a + b + c; return s; }; } return mid(); }\nvar r = []; for (var k = 0; k < 6; k++) { var g = mk(k); r.push(g(), mk(k + 100)()); } print(r);\n",
     "3,903,12,912,21,921,30,930,39,939,48,948\n"},
};

// The fourth outer case joins two names for one value. In a sloppy function with simple parameters
// arguments[0] and p are the same variable, so adding 1 to the element must show in the closure's
// read of p. From p = 1 and q = 1 the turns see 1 + 1, 2 + 2, 3 + 4 and 4 + 8, which prints 2, 4,
// 7, 12. A copy of p made when the closure was created would give 2, 3, 5, 9.
TEST(BcLoad, OuterBindingsAnswerAsTheLookupInEveryTier) { tier_cases::check_all(OUTER_CASES, true); }

// Each turn of the let loop makes new variables i and k, and the closure made there keeps its own
// pair. Closure m sums k + i three times, so it returns 33 * m: 0, 33, 66, 99, and the same again
// in the second pass. The four closures share one body and so the same sites. What a site may
// remember is where the slot lies, a fixed number of environments out, never which environment was
// met last.
TEST(BcLoad, OuterBindingsAnswerAsTheLookupUnderCollectionAtEveryAllocation) {
    // The last outer case meets a new chain of environments at each call of one site, two levels
    // away from the variables. With n as the argument the closure adds n + 2n + 1 three times, so
    // mk(0) gives 3 and mk(100) gives 903, then 12 and 912 for the next pair. The small and the
    // large argument alternate, so a value or an environment left from the call before would show
    // as a jump in the line.
    tier_cases::check_all_stressed(OUTER_CASES);
}

// Name sites that found their name in their own environment read and write that slot
// directly from then on (a var initialiser with a slot does from the start): closures made in a
// loop, each over its own variable; one variable written by several closures and by its
// function; a with object at the site's own level; a mapped parameter; per-iteration lets next
// to a shared var; a global the closure reads and writes, later redefined as an accessor.
const tier_cases::Case SLOT_SITE_CASES[] = {
    {"closures made in a loop, each writing the var it captured",
     "function counter(start) { var n = start; return function (step) { n = n + step; return n; }; }\n"
     "var s = 0, fs = [];\nfor (var i = 0; i < 50; i++) { var c = counter(i); c(1); c(2); s += c(3); fs.push(c); }\n"
     "print(s, fs[3](0), fs[49](1));\n",
     "1525 9 56\n"},
    {"one var written by three closures and read by a fourth",
     "function mk() { var n = 0; function inc() { n = n + 1; return n; } function bump(k) { n = n * k; } function rd() { return n; } return [inc, bump, rd]; }\n"
     "var r = []; for (var i = 0; i < 4; i++) { var t = mk(); t[0](); t[0](); t[1](i + 2); r.push(t[2](), t[0]()); }\nprint(r);\n",
     "4,5,6,7,8,9,10,11\n"},
    {"a with object at the closure's own level loses the name, the outer var then written",
     "function f() { var o = { n: 'obj' }; var n = 'out'; var r = []; with (o) { var g = function () { return n; }; }"
     " for (var i = 0; i < 3; i++) { r.push(g()); if (i == 0) delete o.n; } function h() { n = n + '!'; return n; }"
     " r.push(h(), h()); return r.join(','); }\nprint(f());\n",
     "obj,out,out,out!,out!!\n"},
    {"a var initialiser and a closure's store to a mapped parameter",
     "function f(a) { var a = 7; var r = [a, arguments[0]]; function g() { a = a + 1; return a; } r.push(g(), arguments[0]); return r.join(','); }\n"
     "print(f(1), f());\n",
     "7,7,8,8 7,,8,\n"},
    {"per-iteration lets beside a shared var, both written by the closures",
     "function f() { var fs = []; for (var i = 0; i < 5; i++) { let k = i; var m = i * 2; fs.push(function () { k = k + 1; m = m + 1; return k * 100 + m; }); }"
     " var r = []; for (var j = 0; j < 5; j++) r.push(fs[j](), fs[j]()); return r.join(','); }\nprint(f());\n",
     "109,210,211,312,313,414,415,516,517,618\n"},
    {"a global read and written by functions, then redefined as an accessor",
     "n = 1; function rd() { return n; } function wr(v) { n = v; } var r = [];\n"
     "for (var i = 0; i < 3; i++) { r.push(rd()); wr(i + 10); }\n"
     "Object.defineProperty(this, 'n', { get: function () { return 'acc'; }, set: function (v) { r.push('set' + v); }, configurable: true });\n"
     "r.push(rd()); wr(5); r.push(rd()); print(r.join(','));\n",
     "1,10,11,acc,set5,acc\n"},
};

// The counters show that a store goes to the closure's own variable. Counter i starts at i and is
// stepped by 1, 2 and 3, so the third result is i + 6, and fifty of them sum to 1225 + 300 = 1525.
// Called again much later, fs[3](0) still gives 9 and fs[49](1) gives 56. The fifty closures run
// through the same slot instructions, each with its own environment, and the loop between them
// must not mix the two up.
TEST(BcLoad, OwnEnvironmentSlotSitesAnswerAsTheLookupInEveryTier) { tier_cases::check_all(SLOT_SITE_CASES, true); }

// The case of the mapped parameter has two halves. In f(1) the variable a and arguments[0] are
// one, so the initialiser's 7 and the closure's 8 show in both: 7,7,8,8. In f() no argument was
// passed, so there is nothing to map: arguments[0] stays undefined and joins as an empty text,
// giving "7,,8,". A direct slot store has to keep the first link and must not create the second.
TEST(BcLoad, OwnEnvironmentSlotSitesAnswerAsTheLookupUnderCollectionAtEveryAllocation) {
    // In the case of the shared var the loop leaves m at 8, and ten calls raise it one by one from
    // 9 to 18, while each closure's k starts from its own i. The first closure gives 100 + 9 and
    // 200 + 10, the second 200 + 11 and 300 + 12, up to 600 + 18. The hundreds show the variable
    // made for one turn, the rest the shared one, so a swap of the two slots or of their
    // environments is easy to see.
    tier_cases::check_all_stressed(SLOT_SITE_CASES);
}

// The first read of a name found in its own environment leaves an ldslot of that slot in place
// of the ldname, and the first such store an stslot; a var initialiser with a slot is one from
// the start.
TEST(BcLoad, OwnEnvironmentNameSitesBecomeSlotInstructions) {
    // This test works on a host directly instead of a case table, because it looks at the bytecode
    // after the run. The host is a plain pointer that belongs to the test until host_close, and
    // the instruction array read below lives in it.
    js_host::Host* h = js_host::host_open(1);
    // A fatal check, since each step below goes through h.
    ASSERT_NE(h, nullptr);
    // The realm comes before the first script, as the script's globals and print have to live
    // somewhere; without it the rest of the test has nothing to run in.
    ASSERT_TRUE(js_host::host_new_realm(*h));
    // One counter is enough to touch the four kinds of access: the initialiser stores start into
    // n, and the closure reads n, stores it and reads it for the return. With start 2 the first
    // call makes n 3 and the second makes it 6. The closure has to run, since its name
    // instructions turn into slot instructions at their first execution. The second call then goes
    // through the changed instructions, so the 6 also shows that they still work.
    js_host::Outcome o = js_host::host_run_script(
        *h, "function counter(start) { var n = start; return function (step) { n = n + step; return n; }; }\n"
            "var c = counter(2); c(1); print(c(3));\n");
    // The result is checked before the instructions are counted: slot instructions that gave a
    // wrong answer would be no gain, and a script that failed early would leave the closure's
    // sites unchanged and make the counts misleading.
    EXPECT_EQ(int(o.end), int(js_host::End::COMPLETED)) << o.message;
    EXPECT_EQ(h->printed, "6\n");
    uint32_t ldslot = 0, stslot = 0;
    // The code is one flat array in which an instruction takes two words, the first carrying the
    // operation, so the index moves by 2 and stays even. Stepping by 1 would read operand words as
    // operations. The test i + 1 < len asks for a whole pair and also holds for an empty array,
    // where len - 1 would wrap around.
    for (uint64_t i = 0; i + 1 < h->bcs.code.len; i += 2) {
        // The comparison gives a bool that counts as 0 or 1. The scan runs after the script,
        // because the change is made in place in this very array; before the run the closure's
        // reads would still stand here as ldname.
        ldslot += bc::bc_op(h->bcs.code.ptr[i]) == bc::OP_LDSLOT;
        stslot += bc::bc_op(h->bcs.code.ptr[i]) == bc::OP_STSLOT;
    }
    // start's read in counter and n's two in the closure; n's initialiser and the closure's store.
    EXPECT_GE(ldslot, 3u);
    // Both counts are lower bounds, since the loop covers the whole code array of the host and not
    // just the two functions of interest. A further slot instruction elsewhere does no harm, while
    // a site that stayed a name instruction lowers the count.
    EXPECT_GE(stslot, 2u);
    // The counts are plain numbers taken out of the host, so nothing read from it is used after
    // this point.
    js_host::host_close(h);
}

// The test builds one very large function, runs it inside a loop next to a nested function, and
// then compares three pieces of the bytecode state: the slot named for each instruction, the
// number of slots made and the length of the word array. Interpreted and translated code index the
// words straight from the slot number, so a number above the count would read past the end.
TEST(BcLoad, EverySiteSlotLiesInTheSlotWords) {
    // The loop reads a property site's words without a bound: each slot named by an
    // instruction was made by ic_new_slot, and the words cover every slot made, also after
    // passes given up (a function too large for its registers) and nested compilations.
    std::string big = "function huge() { var s = 0;";
    // Each turn adds a variable holding an object with one key and a read of that key, for
    // instance "var v7 = { k: 7 }; s += v7.k;". That gives 400 separate property reads in one body
    // and 400 locals, which is what makes the function large. The call returns 0 + 1 + ... + 399 =
    // 79800.
    for (int i = 0; i < 400; i++) big += " var v" + std::to_string(i) + " = { k: " + std::to_string(i) + " }; s += v" + std::to_string(i) + ".k;";
    // The tail calls huge fifty times and makes and calls a small function in each turn, so there
    // is a nested body with a property site of its own, and sites at the top level too. o.a ends
    // at 1 + 50 * 79800 = 3990001. The script prints just the comparison with 0, since the value
    // is a by-product here and the slots are what the test is about.
    big += " return s; } var o = { a: 1 }; for (var i = 0; i < 50; i++) { o.a = o.a + huge(); (function () { return o.a; })(); } print(o.a > 0);";
    // Installed before the host is opened and the script runs, so that the JIT can take part in
    // filling and using the slots checked below.
    jit::jit_installieren();
    // The host keeps its bytecode state from this call to host_close at the end; the reference
    // taken after the run points into it and must not outlive it.
    js_host::Host* h = js_host::host_open(1);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(js_host::host_new_realm(*h));
    // The script has to be compiled and run before the slot arrays are looked at, since they are
    // filled by that work. Its outcome is tested first, because a script that stopped half way
    // could leave fewer sites than the last check expects.
    js_host::Outcome o = js_host::host_run_script(*h, big);
    EXPECT_EQ(int(o.end), int(js_host::End::COMPLETED)) << o.message;
    EXPECT_EQ(h->printed, "true\n");
    // A const reference and not a copy: the checks read the arrays the host itself uses, and they
    // leave them as they are.
    const bc::BcState& st = h->bcs;
    // Without a slot the length check below would compare against 0 and hold for an empty array,
    // so an empty state ends the test here.
    ASSERT_GT(st.ic_slot_count, 0u);
    // A slot owns IC_WORDS words in a row, so the array must be at least the slot count times that
    // size. Longer is fine, as growth may run ahead of need; shorter by even one word would put
    // the tail of the last slot outside the array.
    EXPECT_GE(st.ic_words.len, st.ic_slot_count * bc::IC_WORDS);
    uint64_t sites = 0;
    // The index array has an entry for an instruction, and the loop visits its full length, so
    // entries left by a compilation that was given up or by a nested one are checked along with
    // those of the code that ran.
    for (uint64_t i = 0; i < st.ic_index.len; i++) {
        // Zero stands for an instruction without a site, so real slot numbers start at 1. Such
        // entries are left out of the count as well, otherwise the number of sites at the end
        // would say nothing.
        if (st.ic_index.ptr[i] == 0) continue;
        sites++;
        // Since numbering starts at 1, the highest valid number equals the count itself, and the
        // bound is inclusive: with three slots made, 1, 2 and 3 are valid and 4 is not. EXPECT
        // with the instruction's number lists each bad entry instead of stopping at the first.
        EXPECT_LE(st.ic_index.ptr[i], st.ic_slot_count) << "instruction " << i;
    }
    // This keeps the loop above from passing with little to look at. The 400 reads of k in huge
    // alone need that many sites, and the reads and the store of o.a come on top, so the count
    // must exceed 400.
    EXPECT_GT(sites, 400u);
    // Closed last, because st refers to memory of the host.
    js_host::host_close(h);
}

// A miss counted on a global read's site from an environment the cache does not serve (the way a
// with object's name takes) leaves nothing the epoch paths can take for a stamp: the epoch set
// to the one whose stamp equals the word the count left, a read of the property made anew since
// gives its new value in both bytecode tiers, also under collection at every allocation.
TEST(BcLoad, AMissCountedOnAGlobalSiteLeavesNoStampALaterEpochMatches) {
    // The scenario is played four times, without and with stress in each of the two tiers.
    // Everything is rebuilt inside the loops, since the test moves the epoch and rewrites a site's
    // words, and a later round must not start from what an earlier one left.
    for (int stress = 0; stress < 2; stress++) {
        // The tree evaluator is left out: the word under test belongs to a bytecode instruction's
        // cache, which the two tiers named here read, one by interpreting the instruction and one
        // by translated code.
        for (tier_cases::Tier t : {tier_cases::Tier::BC, tier_cases::Tier::JIT}) {
            const bool jit_on = t == tier_cases::Tier::JIT;
            jit::jit_installieren();
            // A value of 1 lets the JIT round translate at the first chance, while the largest
            // 32-bit number is out of reach for these few calls, so the other round stays in the
            // bytecode interpreter. The call takes no host, so the setting outlasts the one opened
            // below and is put back at the end of the round.
            jit::jit_schwelle(jit_on ? 1 : 0xFFFFFFFFu);
            // The second setting is moved together with the first. With only one of them raised,
            // the bytecode round could still end up in translated code and the two rounds would no
            // longer tell the tiers apart.
            jit::jit_schwelle_fn(jit_on ? 1 : 0xFFFFFFFFu);
            // Opened after the settings are in place, so that the first script already runs under
            // them. A new host for each round also means fresh code and empty caches.
            js_host::Host* h = js_host::host_open(1);
            ASSERT_NE(h, nullptr);
            ASSERT_TRUE(js_host::host_new_realm(*h));
            // The five calls of rd fill the cache of its single read while gstamp holds 'old'. The
            // assignment is sloppy and undeclared, so gstamp becomes a deletable property of the
            // global object, which the second script relies on. rd stays defined for the scripts
            // after this one, and its site keeps its slot between them.
            js_host::Outcome o = js_host::host_run_script(
                *h, "gstamp = 'old'; function rd() { return gstamp; } var r = []; for (var i = 0; i < 5; i++) r.push(rd());");
            // Fatal, because the search below needs a site that these reads have filled.
            ASSERT_EQ(int(o.end), int(js_host::End::COMPLETED)) << o.message;
            // The realm is borrowed from the host. The direct call into the interpreter below
            // needs it, both for the global environment and as an argument.
            val::Realm* realm = h->realm;
            // Taken without const, unlike in the slot test above, because the direct read below is
            // handed this state and leaves its count in the site's words.
            bc::BcState& st = h->bcs;
            // The site of rd's read: its slot holds the global object's form.
            uint32_t insn = 0, slot = bc::NO_IC;
            // The walk goes over the instruction pairs of the whole code array. It has no break,
            // so with several matching sites the last one stays, and insn and slot are set
            // together so that they describe the same instruction.
            for (uint64_t i = 0; i + 1 < st.code.len; i += 2) {
                // Other operations are passed over first, since word 7 is read as a name's form
                // only for a name read.
                if (bc::bc_op(st.code.ptr[i]) != bc::OP_LDNAME) continue;
                // The slot is found through the instruction's position in the code, so the index
                // must be that of the first word of the pair.
                const uint32_t s = bc::bc_ic_of(st, uint32_t(i));
                // The order of the two tests matters: NO_IC is no real slot, and its words must
                // not be read. The second test leaves out sites that were never filled or that
                // found their name in another way, since the count would then not meet the state
                // this test is about.
                if (s == bc::NO_IC || interp::bc_name_form(bc::ic_read(st, s, 7)) != 1) continue;
                insn = uint32_t(i);
                slot = s;
            }
            // If the search found nothing, insn would still be 0 and the steps below would work on
            // an unrelated instruction, so the test stops here.
            ASSERT_NE(slot, bc::NO_IC);
            // The second word of the pair is the instruction's key, here the name being read. It
            // is passed to the direct read below exactly as the code holds it.
            const uint64_t key = st.code.ptr[insn + 1];
            // A fresh declarative environment directly inside the global one stands for a way the
            // site did not record. The name is not in it, so the lookup goes on outwards and still
            // succeeds, but the cache cannot answer for this start.
            Result<val::Env*> inner = val::env_new(realm, realm->global_env, val::ENV_DECLARATIVE);
            ASSERT_TRUE(inner.ok());
            // The read is made by a direct call, because a script that took this way would bring
            // its own sites and reads along, and only one miss is wanted. The value is of no
            // interest beyond its success; what counts is the mark the miss leaves in word 3 of
            // the slot.
            Result<uint64_t> v = interp::bc_ldname_ic(realm, st, insn, inner.value, key);
            ASSERT_TRUE(v.ok());
            // Now the recorded place goes stale: the property is deleted, forty others are added,
            // f0 to f39, and gstamp is made again with 'new'. A site that still believed its old
            // record would not look the name up and so miss the new value. Nothing in this script
            // calls rd, so the counted word stays as it is.
            o = js_host::host_run_script(*h, "delete globalThis.gstamp; for (var j = 0; j < 40; j++) globalThis['f' + j] = j; gstamp = 'new';");
            ASSERT_EQ(int(o.end), int(js_host::End::COMPLETED)) << o.message;
            // The epoch whose kind-1 stamp is the word the count left.
            const uint32_t w3 = bc::ic_read(st, slot, 3);
            const uint64_t e = val::glob_epoch();
            // The lowest bit tells the kind of a stamp and the other 31 bits carry the epoch. With
            // the bit clear no epoch could give an equal stamp of this kind, and the arithmetic
            // below would aim at nothing.
            ASSERT_EQ(w3 & 1, 1u);
            // The epoch is moved forward by the distance between its low 31 bits and w3 >> 1,
            // taken modulo 2^31, so it never goes back. For w3 = 7 the goal is 3; from e = 10 the
            // difference wraps to 2147483641, and the new epoch 2147483651 has the low bits 3,
            // whose stamp is 3 * 2 + 1 = 7. Without the final mask the 64-bit subtraction would
            // wrap to a step that takes the epoch back.
            val::glob_epoch_set(e + (((w3 >> 1) - (e & 0x7FFFFFFF)) & 0x7FFFFFFF));
            // This proves that the collision is in place: the stamp kept ready for the current
            // epoch equals the word left in the site. If the layout of stamps changed, this line
            // would fail, where otherwise the final print could pass without having tested
            // anything.
            EXPECT_EQ(val::g_glob_epoch.odd, w3);
            // Set just before the last script, so the search, the direct read and the epoch
            // arithmetic run under the same conditions in both rounds, and a collection at each
            // allocation falls on the reads under test alone.
            gc::set_stress(uint32_t(stress));
            // rd is called twice, since the first call may go the long way and refill the site,
            // and the second then uses what it stored. The plain read of gstamp comes from a site
            // of this new script with no history, so it gives the answer to compare with.
            o = js_host::host_run_script(*h, "print(rd(), rd(), gstamp);");
            // Switched off before the checks, so the setting does not leak into the next round or
            // another test, whatever the outcome of the script was.
            gc::set_stress(0);
            EXPECT_EQ(int(o.end), int(js_host::End::COMPLETED)) << o.message;
            // The two scripts before this one print nothing, so the whole printed text is that of
            // the last one. An 'old' or undefined in the first place would mean that the miss
            // count was taken for a valid stamp. The message names the tier and the stress round,
            // since the four rounds share this line.
            EXPECT_EQ(h->printed, "new new new\n") << tier_cases::tier_name(t) << (stress ? " stressed" : "");
            // The host goes before the settings are put back, so no code of this round runs under
            // the defaults.
            js_host::host_close(h);
            // Both settings return to the library's own constants, because they are not tied to a
            // host: left at 1 or at the maximum they would decide for later tests in the same
            // process how early code is translated.
            jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
            jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
        }
    }
}

}  // namespace
