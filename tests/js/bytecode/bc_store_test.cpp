// Stores that add a property, and objects whose maps are sized up front: every script runs in
// the tree evaluator, the bytecode tier and the JIT (translating at the first question), also
// under a collection at every allocation, and each must print what ECMA-262 gives (the expected
// lines were checked against a peer engine). The loops run well past the point where a store
// site has filled its add form, so the later iterations are served by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "js/bytecode/bc.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

using tier_cases::Case;
using tier_cases::Tier;
using tier_cases::run;

// Each entry holds a title, a script and the exact text the script must print. As the expected
// strings show, print joins its arguments with a space and ends the line, so each of them finishes
// with a newline. The adjacent literals of one script join without a line break, so statements
// need their own semicolons and a line comment inside a script would swallow the rest. Loop bounds
// are part of the expected numbers: in the first entry a round adds i + 2 + (i + 2), and over i =
// 0 to 199 that is 2 * 19900 + 800 = 40600.
const Case CASES[] = {
    {"constructors add their fields in order",
     "function P(x, y) { this.x = x; this.y = y; this.z = x + y; } var s = 0, p;"
     "for (var i = 0; i < 200; i++) { p = new P(i, 2); s += p.x + p.y + p.z; }"
     "print(s, Object.keys(p), JSON.stringify(p));",
     "40600 x,y,z {\"x\":199,\"y\":2,\"z\":201}\n"},
    {"instances given keys after construction, then a fresh one, then one used as a dictionary",
     R"(function N(k) { this.key = k; } N.prototype.left = null; var r = null, n; for (var i = 0; i < 200; i++) { n = new N(i); if (i & 1) { n.left = r; n.right = null; } else { n.right = r; n.left = null; } n.x = i; r = n; } var f = new N(7); var d = new N(0); for (var j = 0; j < 40; j++) d['k' + j] = j; delete d.k3; var g = new N(8); g.z = 1; print(Object.keys(r), Object.keys(f), f.left, Object.keys(d).length, d.k39, Object.keys(g), r.left.right.x, JSON.stringify(new N(1)));)",
     "key,left,right,x key null 40 39 key,z 197 {\"key\":1}\n"},
    {"a setter defined on the prototype later runs instead of the add",
     "function Q(v) { this.v = v; } var log = [], qs = [];"
     "for (var i = 0; i < 40; i++) { qs.push(new Q(i)); if (i == 20) Object.defineProperty(Q.prototype, 'v',"
     "{ set: function (x) { log.push(x); }, get: function () { return -1; }, configurable: true }); }"
     "print(log.length, log[0], qs[10].v, qs[30].v, qs[30].hasOwnProperty('v'));",
     "19 21 10 -1 false\n"},
    {"a read-only property two links up refuses the add, and throws in strict code",
     "function R(v) { this.w = v; } function S(v) { 'use strict'; this.w = v; } var r = [], e = [];"
     "for (var i = 0; i < 40; i++) { if (i == 20) Object.defineProperty(Object.prototype, 'w', { value: 7, writable: false, configurable: true });"
     "r.push(new R(i).w); try { new S(i); } catch (x) { e.push(x.name); } }"
     "delete Object.prototype.w; print(r[5], r[25], e.length, e[0]);",
     "5 7 20 TypeError\n"},
    {"a writable data property up the chain is shadowed, and the add stops when it turns read-only",
     "function T() { this.k = 1; } T.prototype.k = 0; var r = [];"
     "for (var i = 0; i < 30; i++) { if (i == 15) Object.defineProperty(T.prototype, 'k', { writable: false }); var t = new T(); r.push(t.k, t.hasOwnProperty('k')); }"
     "print(r.slice(0, 2), r.slice(30, 32));",
     "1,true 0,false\n"},
    {"non-extensible, sealed and frozen receivers take no new key",
     "var r = [];"
     "for (var i = 0; i < 40; i++) { var o = {}; if (i >= 10 && i < 20) Object.preventExtensions(o);"
     "if (i >= 20 && i < 30) Object.seal(o); if (i >= 30) Object.freeze(o); o.a = i; r.push(o.a); }"
     "print(r[5], r[15], r[25], r[35]);"
     "(function () { 'use strict'; var n = 0; for (var i = 0; i < 30; i++) { var o = {}; if (i % 2) Object.freeze(o);"
     "try { o.k = i; } catch (x) { n++; } } print(n); })();",
     "5 undefined undefined undefined\n15\n"},
    {"a prototype swapped under the site leads to its setter",
     "function U() { this.m = 1; } var pr = {}; Object.defineProperty(pr, 'm', { set: function (v) { this._m = v * 2; } });"
     "var u; for (var i = 0; i < 30; i++) { u = new U(); if (i == 20) Object.setPrototypeOf(U.prototype, pr); }"
     "print(u.hasOwnProperty('m'), u._m);",
     "false 2\n"},
    {"a proxy as the prototype sees every store",
     "var seen = 0; var px = new Proxy({}, { set: function (t, k, v, r) { seen++; return Reflect.defineProperty(r, k, { value: v, writable: true, enumerable: true, configurable: true }); } });"
     "function V() { this.q = 3; } var v;"
     "for (var i = 0; i < 30; i++) { if (i == 10) V.prototype = Object.create(px); v = new V(); }"
     "print(seen, v.q, Object.keys(v));",
     "20 3 q\n"},
    {"arrays, functions and the global object as receivers",
     "var a, f, r = []; for (var i = 0; i < 30; i++) { a = [1, 2]; a.length = 1; a.extra = i; f = function () {}; f.tag = i; r.push(a.length, a.extra, f.tag); }"
     "for (var i = 0; i < 3; i++) { globalThis['g' + i] = i; this.h = i; } print(r.slice(-3), g2, h, typeof f.prototype);",
     "1,29,29 2 2 object\n"},
    {"deleted keys and re-added keys keep the order and the map consistent",
     "var o; for (var i = 0; i < 30; i++) { o = { p: 1, q: 2 }; delete o.p; o.r = 3; o.p = 4; o.s = 5; delete o.r; o.t = 6; }"
     "print(JSON.stringify(o), 'r' in o, o.p, o.t);",
     "{\"q\":2,\"p\":4,\"s\":5,\"t\":6} false 4 6\n"},
    {"many keys grow the table past the sizes the sites remember",
     "var big; for (var j = 0; j < 6; j++) { big = {}; for (var i = 0; i < 40; i++) big['k' + i] = i; }"
     "function W(n) { for (var i = 0; i < n; i++) this['f' + i] = i; } var w1 = new W(3), w2 = new W(20), w3 = new W(2);"
     "print(Object.keys(big).length, big.k39, big.k0, Object.keys(w2).length, w2.f19, Object.keys(w3));",
     "40 39 0 20 19 f0,f1\n"},
    {"object literals of many shapes and computed keys",
     "var o, k = 'c'; for (var i = 0; i < 30; i++) { o = { a: i, b: [i], [k + i]: i, d: { e: i } }; o.x = 1; }"
     "var wide = {}; for (var i = 0; i < 70; i++) wide = { a0: 0, a1: 1, a2: 2, a3: 3, a4: 4, a5: 5, a6: 6, a7: 7, a8: 8, a9: 9 };"
     "print(Object.keys(o), o.d.e, Object.keys(wide).length, wide.a9);",
     "a,b,c29,d,x 29 10 9\n"},
    {"symbol and index keys on ordinary objects",
     "var s = Symbol('s'), o; for (var i = 0; i < 30; i++) { o = {}; o[s] = i; o[3] = 'x'; o.n = 1; }"
     "print(o[s], o[3], Object.keys(o), Object.getOwnPropertySymbols(o).length);",
     "29 x 3,n 1\n"},
    {"a constructor that returns another object",
     "function X() { this.a = 1; this.b = 2; return { c: 3 }; } function Y() { this.a = 1; } var x, y;"
     "for (var i = 0; i < 30; i++) { x = new X(); y = new Y(); y.b = i; } print(Object.keys(x), Object.keys(y), y.b);",
     "c a,b 29\n"},
    {"receivers made beforehand: under collector stress the add hits and collects inside itself",
     "var objs = []; for (var i = 0; i < 40; i++) objs.push(i % 2 ? {} : { z: 0 });"
     "for (var i = 0; i < 40; i++) objs[i].a = i; for (var i = 0; i < 40; i++) objs[i].b = i * 2;"
     "var s = 0; for (var i = 0; i < 40; i++) s += objs[i].a + objs[i].b; print(s, Object.keys(objs[38]), Object.keys(objs[39]));",
     "2340 z,a,b a,b\n"},
    {"__proto__ is a setter of Object.prototype, and a getter alone refuses the add",
     "var P = { p: 1 }, o, g = Object.create({ get k() { return 'g'; } }), n = 0;"
     "for (var i = 0; i < 30; i++) { o = {}; o.__proto__ = P; g.k = i; }"
     "(function () { 'use strict'; for (var i = 0; i < 30; i++) { try { g.k = i; } catch (x) { n++; } } })();"
     "print(Object.getPrototypeOf(o) === P, o.p, Object.keys(o).length, g.k, g.hasOwnProperty('k'), n);",
     "true 1 0 g false 30\n"},
    {"a chain four prototypes deep, with a setter added at its far end",
     "function B() {} function C() {} C.prototype = Object.create(B.prototype);"
     "function D() { this.own = 1; this.late = 2; } D.prototype = Object.create(C.prototype); var log = 0, d;"
     "for (var i = 0; i < 30; i++) { if (i == 20) Object.defineProperty(Object.prototype, 'late', { set: function () { log++; }, configurable: true }); d = new D(); }"
     "delete Object.prototype.late; print(log, d.own, d.hasOwnProperty('late'), Object.keys(d));",
     "10 1 false own\n"},
    {"classes with fields and a base that adds",
     "class A { constructor() { this.a = 1; } } class B extends A { constructor() { super(); this.b = 2; } } var b;"
     "for (var i = 0; i < 30; i++) b = new B(); print(Object.keys(b), b instanceof A);",
     "a,b true\n"},
    // One construction site, its callee's prototype read from where the site last found it.
    {"prototype reassigned, made a primitive and restored between constructions at one site",
     "function K() { this.k = 1; } var a = K.prototype, b = { tag: 'b' }, r = [];"
     "for (var i = 0; i < 40; i++) { K.prototype = i % 10 == 3 ? b : i % 10 == 7 ? 5 : a; var o = new K();"
     " r.push(Object.getPrototypeOf(o) === b ? 'b' : Object.getPrototypeOf(o) === Object.prototype ? 'o' : 'a'); }"
     "print(r.slice(0, 10).join(''), r.slice(30).join(''));",
     "aaabaaaoaa aaabaaaoaa\n"},
    {"closures of one body with prototypes of their own, and own keys laid out apart",
     "function mk(t) { return function C() { this.t = t; }; } var cs = [mk(1), mk(2), mk(3)];"
     "cs[1].prototype.p = 'two'; delete cs[2].name; cs[2].extra = 1; cs[2].prototype = { p: 'three' }; var out = [];"
     "for (var i = 0; i < 30; i++) { var o = new cs[i % 3](); if (i >= 27) out.push(o.t, o.p, o instanceof cs[i % 3]); }"
     "print(out.join());",
     "1,,true,2,two,true,3,three,true\n"},
    {"a frozen prototype and a Proxy prototype at a site that constructed plain objects before",
     "function F() { this.v = 1; } var log = 0, r = [], pt = Object.freeze({ v: 0 });"
     "var px = new Proxy({}, { defineProperty: function (t, k, d) { log++; return Reflect.defineProperty(t, k, d); } });"
     "for (var i = 0; i < 30; i++) { if (i == 10) F.prototype = pt; if (i == 20) F.prototype = px; var o = new F(); r.push(o.hasOwnProperty('v') ? o.v : 'x'); }"
     "print(r.join(''), log);",
     "1111111111xxxxxxxxxx1111111111 0\n"},
    // Scripts that add and delete keys of an object while a property of that object is being
    // read, written or defined: the table may be rebuilt under the running operation.
    {"a getter that adds keys to its own holder while it is read",
     R"(var h = { get g() { for (var i = 0; i < 40; i++) this['n' + i] = i; return 'g'; }, v: 1 };var r = []; for (var i = 0; i < 3; i++) { r.push(h.g, h.v); h.v++; } print(r, Object.keys(h).length, h.n39);)",
     "g,1,g,2,g,3 42 39\n"},
    {"a setter that deletes its own key, grows its holder and defines the key again",
     R"(var s = { set k(x) { delete s.k; for (var i = 0; i < 20; i++) s['m' + i] = i; s.k = x * 2; }, z: 0 };var o = Object.create(s); o.k = 5; o.k = 6; print(s.k, o.k, o.hasOwnProperty('k'), s.m19, Object.keys(s));)",
     "10 6 true 19 z,m0,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,m13,m14,m15,m16,m17,m18,m19,k\n"},
    {"a descriptor whose value getter redefines the target under definition",
     R"(var t = { a: 1 }; var d = { get value() { for (var i = 0; i < 30; i++) Object.defineProperty(t, 'q' + i, { value: i, configurable: true }); delete t.a; return 9; }, writable: true, enumerable: true, configurable: true }; Object.defineProperty(t, 'a', d); print(t.a, Object.keys(t), t.q29, Object.getOwnPropertyNames(t).length);)",
     "9 a 29 31\n"},
    {"Object.assign with a getter that grows and shrinks the target",
     R"(var u = { x: 1 }; var src = { get y() { for (var i = 0; i < 30; i++) u['z' + i] = i; delete u.x; return 2; }, x: 3 }; Object.assign(u, src); print(Object.keys(u).slice(0, 3), u.x, u.y, Object.keys(u).length);)",
     "z0,z1,z2 3 2 32\n"},
    {"toJSON that grows and shrinks the object being serialised",
     R"(var w = { a: 1, b: { toJSON: function () { for (var i = 0; i < 20; i++) w['c' + i] = i; delete w.a; return 'B'; } }, d: 4 }; print(JSON.stringify(w).slice(0, 20), Object.keys(w).length);)",
     "{\"a\":1,\"b\":\"B\",\"d\":4 22\n"},
    {"for-in over an object that loses and gains keys on the way",
     R"(var e = { p: 1, q: 2, r: 3 }, seen = []; for (var k in e) { seen.push(k); delete e.q; for (var i = 0; i < 20; i++) e['f' + i] = i; } print(seen);)",
     "p,r\n"},
    {"for-in inside a function skips own, element and inherited keys deleted before their turn",
     R"(function f() { var e = { p: 1, q: 2, r: 3 }, a = [1, 2, 3], b = Object.create({ x: 1, y: 2 }), s = []; b.w = 0; for (var k in e) { s.push(k); delete e.q; } for (var k in a) { s.push(k); a.length = 1; } for (var k in b) { s.push(k); delete Object.getPrototypeOf(b).y; } for (var x in e) for (var y in e) { s.push(x + y); delete e.r; } for (var k in 'ab') s.push(k); return s; } print(f());)",
     "p,r,0,w,x,pp,0,1\n"},
    {"a key deleted and added again in a loop, beside keys that stay",
     R"(var c = {}; for (var j = 0; j < 200; j++) { c.tmp = j; delete c.tmp; c['s' + (j % 7)] = j; } print(Object.keys(c), c.tmp, c.s6);)",
     "s0,s1,s2,s3,s4,s5,s6 undefined 195\n"},
    {"one read and one write site over full 3- and 7-key tables in many key orders, then an accessor, a read-only key and a delete among them",
     R"(var ks = ['a', 'b', 'c', 'd', 'e', 'f', 'g'], os = []; for (var i = 0; i < 24; i++) { var o = {}, n = i < 12 ? 3 : 7; for (var j = 0; j < n; j++) o[ks[(i + j * 5) % 7]] = j; os.push(o); } var r = 0, w = 0, m = 0; for (var k = 0; k < 600; k++) { var o = os[k % 24]; if (k == 300) { Object.defineProperty(os[5], 'b', { get: function () { return 100; }, set: function (v) { m += v; }, configurable: true }); Object.defineProperty(os[17], 'b', { value: -1, writable: false }); delete os[20].b; } r += o.b === undefined ? 1000 : o.b; o.b = k & 3; w += o.b; } print(r, w, m, JSON.stringify(os[17]), os[20].b, os[5].b);)",
     "10066 2062 12 {\"d\":0,\"b\":-1,\"g\":2,\"e\":3,\"c\":4,\"a\":5,\"f\":6} 0 100\n"},
    {"a frozen object keeps its values and attributes",
     R"(var f = Object.freeze({ a: 1, b: { c: 2 } }); f.a = 5; print(f.a, Object.isFrozen(f), Object.getOwnPropertyDescriptor(f, 'a').writable);)",
     "1 true false\n"},
    {"the global object growing while one of its properties is updated",
     R"(globalThis.gv = 1; for (var i = 0; i < 30; i++) { globalThis['gx' + i] = i; gv++; } print(gv, gx29);)",
     "31 29\n"},
    {"integer keys enumerate ascending, then names in insertion order, then symbols",
     R"(var o = { b: 1, 5: 2, a: 3, 3: 4 }; o[Symbol.iterator] = 0; o[1] = 5; delete o.b; o.b = 6; var ks = []; for (var k in o) ks.push(k); print(Object.keys(o), ks, JSON.stringify(o), Reflect.ownKeys(o).length);)",
     "1,3,5,a,b 1,3,5,a,b {\"1\":5,\"3\":4,\"5\":2,\"a\":3,\"b\":6} 6\n"},
    {"appends and writes into holes see index properties and setters up the chain",
     R"(var a = []; for (var i = 0; i < 40; i++) a[a.length] = i; var h = [1, , 3]; h[1] = 2; h[5] = 6; Array.prototype[7] = 'p'; var q = []; for (var i = 0; i < 9; i++) q[i] = q[i]; Object.defineProperty(Array.prototype, 12, { set(v) { this.got = v; }, configurable: true }); var r = []; for (var i = 0; i < 14; i++) r[i] = i; delete Array.prototype[7]; delete Array.prototype[12]; print(a.length, a[39], h.join(), q[7], q.hasOwnProperty(7), q[8], r.length, r.got, r.hasOwnProperty(12));)",
     "40 39 1,2,3,,,6 p true undefined 14 12 false\n"},
    {"appends and hole writes after the prototypes were found free of index keys: an index added to either prototype, an array given another prototype, a Proxy above Array.prototype, elements on Array.prototype, and each undone",
     "function fill(a, n) { for (var i = 0; i < n; i++) a[i] = i; return a; }"
     "function holes(n) { var h = new Array(n); for (var i = n - 1; i >= 0; i--) h[i] = i; return h; }"
     "var out = [];"
     "out.push(fill([], 8).join(''), holes(4).join(''));"
     "Object.defineProperty(Array.prototype, 5, { value: 'ro', writable: false, configurable: true });"
     "var a = fill([], 8); out.push(a.join(''), a.hasOwnProperty(5));"
     "delete Array.prototype[5];"
     "out.push(fill([], 8).join(''));"
     "var log = [];"
     "Object.defineProperty(Object.prototype, 2, { set: function (v) { log.push('s' + v); }, configurable: true });"
     "var b = fill([], 4); var c = holes(3); out.push(b.length, b.hasOwnProperty(2), c.hasOwnProperty(2), log.join());"
     "delete Object.prototype[2];"
     "Array.prototype.extra = function () {}; out.push(fill([], 4).join(''));"
     "var p = { 1: 'p1' }; Object.defineProperty(p, 3, { get: function () { return 'g'; }, configurable: true });"
     "var d = []; Object.setPrototypeOf(d, p); fill(d, 5); out.push(d.hasOwnProperty(1), d.hasOwnProperty(3), d[3], d.length);"
     "var e = []; Object.setPrototypeOf(e, [9, 9, 9]); fill(e, 4); out.push(e.hasOwnProperty(0), e.length);"
     "var traps = '';"
     "var px = new Proxy({}, { set: function (t, k, v, r) { traps += k; return true; } });"
     "Object.setPrototypeOf(Array.prototype, px);"
     "var f = fill([], 3), fr = f.length + ':' + traps + ':' + f.hasOwnProperty(0);"
     "Object.setPrototypeOf(Array.prototype, Object.prototype);"
     "out.push(fr, fill([], 3).join(''));"
     "Array.prototype.push(7); var g = fill([], 2); var g2 = []; g2[0] = 'x'; out.push(Array.prototype.length, g2.length, g2.hasOwnProperty(0));"
     "Array.prototype.length = 0; out.push(fill([], 3).join(''), holes(2).join(''));"
     "Object.freeze(Object.prototype); out.push(fill([], 3).join(''));"
     "print(out.join(' '));",
     "01234567 0123 01234ro67 false 01234567 4 false false s2,s2 0123 true false g 5 true 4 0:012:false 012 7 1 true 012 01 012\n"},
    {"a prototype holding an index before the first element write, then losing it, then gaining a setter",
     R"(var seen = ''; Object.defineProperty(Array.prototype, 1, { get: function () { return 'g'; }, configurable: true }); function fill(a, n) { for (var i = 0; i < n; i++) a[i] = i; return a; } var x = fill([], 3), x1 = x[1]; delete Array.prototype[1]; var y = fill([], 3); Object.defineProperty(Object.prototype, 0, { set: function (v) { seen += v; }, configurable: true }); var z = fill([], 2); delete Object.prototype[0]; print(x.hasOwnProperty(1), x1, y.join(''), z.hasOwnProperty(0), z.length, seen, fill([], 2).join(''));)",
     "false g 012 false 2 0 01\n"},
    {"appends fill the first slot, grow the storage and reuse the room a shift leaves",
     R"(var a = [], o = [{}]; a[0] = o; for (var i = 1; i < 70; i++) a[i] = i; for (var j = 0; j < 30; j++) a.shift(); for (var i = 0; i < 50; i++) a[a.length] = -i; var p = []; p.push(1.5); p[1] = 'x'; p.push(p); print(a.length, a[0], a[39], a[40], a[89], o[0] === a[0], p.length, p[0], p[1], p[2] === p);)",
     "90 30 69 0 -49 false 3 1.5 x true\n"},
    {"element writes honour frozen, sealed, non-extensible arrays and a read-only length",
     R"(var f = Object.freeze([1, 2]), s = Object.seal([1]), n = Object.preventExtensions([1, , 3]), l = [0]; Object.defineProperty(l, 'length', { writable: false }); for (var i = 0; i < 3; i++) { f[i] = 9; s[i] = 9; n[i] = 9; l[i] = 9; } var t; try { (function () { 'use strict'; l[1] = 1; })(); } catch (e) { t = e.constructor.name; } print(f, s, n, n.length, l, l.length, t);)",
     "1,2 9 9,,9 3 9 1 TypeError\n"},
    {"adds that land past other keys of their home slot, in tables of 8 and 16 slots with deleted slots on the way, a setter and a freeze up the chain",
     "var names = ['left', 'right', 'key', 'value', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'];"
     "function C(i) { if (i % 3 == 0) this.q = i; if (i % 5 == 0) { this.r = i; delete this.r; } if (i % 7 == 0) this.value = 'v';"
     "for (var j = 0; j < names.length; j++) if (j != i % 11) this[names[j]] = j; this.left = i; this.right = -i; this.key = i * 2; this.h = 'h' + i; }"
     "function D(i) { this.left = i; this.right = i + 1; this.key = i + 2; this.value = i + 3; this.a = i + 4; this.b = i + 5; this.c = i + 6; this.d = i + 7; this.e = i + 8; }"
     "var out = [], s = 0; for (var i = 0; i < 90; i++) { var o = new C(i); var p = new D(i); if (i == 50) D.prototype.c = 0;"
     "if (i == 60) Object.defineProperty(D.prototype, 'd', { set: function (v) { s += 1000; }, configurable: true });"
     "if (i == 70) Object.freeze(D.prototype);"
     "s += o.left + o.right + o.key + (p.a | 0) + (p.d | 0) + (p.e | 0); if (i % 13 == 0) out.push(Object.keys(o).join('') + '/' + Object.keys(p).join(''), o.h, o.value); }"
     "print(s, out.join(' '));",
     "48357 qvaluerightkeyabcdefghijleft/leftrightkeyvalueabcde h0 3 leftrightvalueabcdefghijkey/leftrightkeyvalueabcde h13 3 "
     "leftrightkeyvaluebcdefghij/leftrightkeyvalueabcde h26 3 qleftrightkeyvalueabdefghij/leftrightkeyvalueabcde h39 3 "
     "leftrightkeyvalueabcdfghij/leftrightkeyvalueabcde h52 3 leftrightkeyvalueabcdefhij/leftrightkeyvalueabce h65 3 "
     "qleftkeyvalueabcdefghijright/leftrightkeyvalueabe h78 3\n"},
    {"one store site adding to fresh objects and overwriting older ones, one of them made read-only, then a setter up the chain",
     R"(function put(o, v) { o.k = v; } var os = [], s = 0; for (var i = 0; i < 200; i++) { var o = i % 4 == 3 && i > 8 ? os[i % 8 == 3 ? 8 : i - 3] : {}; put(o, i); os.push(o); if (i == 120) Object.defineProperty(os[8], 'k', { writable: false }); if (i == 160) Object.defineProperty(Object.prototype, 'k', { set: function (v) { s += v; }, configurable: true }); } delete Object.prototype.k; var t = 0; for (var j = 0; j < os.length; j++) t += os[j].k === undefined ? 1000 : os[j].k; print(t, s, os[8].k, os[12].k, os[199] === os[196], Object.keys(os[198]).length);)",
     "48227 6125 115 15 true 0\n"},
    {"literals whose objects grow past their first table: order, repeated keys, deletes, freeze, seal, a dictionary and a prototype",
     "function mk(i) { var o = { x: i, y: 1, x: -i }; o.z = 2; o.u = 3; if (i % 4 == 1) delete o.y; if (i % 5 == 2) o.v = 'v';"
     "if (i % 7 == 3) for (var j = 0; j < 40; j++) o['d' + j] = j; if (i % 6 == 4) Object.freeze(o); if (i % 6 == 5) Object.seal(o); return o; }"
     "var out = [], s = 0; for (var i = 0; i < 80; i++) { var o = mk(i); o.w = i; o.x = 7; delete o.z; o.z = 'z'; var p = Object.create(o);"
     "p.q = 1; s += (o.w | 0) + o.x + o.u + Object.keys(o).length + (p.y | 0); if (i % 9 == 0 || i % 7 == 3) out.push(Object.keys(o).join('') + ':' + JSON.stringify(o).length);"
     "var e = { a: i }; if (i > 40) { e.b = 1; e.c = 2; e.d = 3; e.f = 4; e.g = 5; e.h = 6; e.k = 7; } s += Object.keys(e).length; }"
     "print(s, out.join(' '));",
     "3519 xyuwz:33 "
     "xyud0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39wz:373 "
     "xuwz:27 "
     "xyzud0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39:367 "
     "xzuvd0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39:369 "
     "xyuwz:34 "
     "xyud0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39wz:374 "
     "xyuvwz:42 "
     "xyud0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39wz:374 "
     "xyuwz:34 "
     "xyud0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39wz:374 "
     "xud0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39wz:368 "
     "xyzuvd0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39:375 "
     "xyuwz:34 "
     "xyzud0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39:367 "
     "xyuwz:34 "
     "xyud0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39wz:374 "
     "xyuvwz:42 "
     "xud0d1d2d3d4d5d6d7d8d9d10d11d12d13d14d15d16d17d18d19d20d21d22d23d24d25d26d27d28d29d30d31d32d33d34d35d36d37d38d39wz:368\n"},
};

TEST(BcStore, AddsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(CASES, true); }

// The same table serves both runs, so an entry added above must also hold when each allocation
// collects, and its loops cost far more here. What a store holds only for its own duration, such
// as a new key or a table being grown, has to survive that. The entry with receivers made
// beforehand keeps object creation out of the storing loops, so the allocations there come from
// the adds. It stores i and 2 * i in 40 objects, and any lost value would change the sum 3 * 780 =
// 2340.
TEST(BcStore, AddsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(CASES); }

// A program's for-in runs in the bytecode tiers (a binding per iteration stays with the tree
// evaluator): every tier visits the same keys in the same order and leaves the same state.
const Case PROGRAM_FOR_IN[] = {
    {"for-in over own, shadowing and inherited keys, with keys deleted and added on the way",
     R"(var P = { pa: 1, sh: 2 }; Object.defineProperty(P, 'hid', { value: 3, enumerable: false }); var o = Object.create(P); o.own = 1; o.sh = 5; Object.defineProperty(o, 'pa', { value: 0, enumerable: false }); o.del = 2; o.late = 3; var s = []; for (var k in o) { s.push(k); delete o.late; o.added = 1; } print(s, k);)",
     "own,sh,del del\n"},
    {"for-in over a string, null, undefined, a number and an array with a hole and a named key",
     R"(var s = []; for (var k in 'xyz') s.push(k); for (var k in null) s.push('n'); for (var k in undefined) s.push('u'); for (var k in 5) s.push('5'); var a = [7, , 9]; a.x = 1; for (var k in a) s.push(k); print(s.join(), typeof k, k);)",
     "0,1,2,0,2,x string x\n"},
    {"for-in with labelled break and continue, a throw out of the loop and an early break",
     R"(var o = { a: 1, b: 2, c: 3, d: 4 }, s = ''; outer: for (var x in o) { if (x == 'b') continue; for (var y in o) { if (y == 'c') continue outer; if (x == 'd') break outer; s += x + y + ' '; } } try { for (var z in o) { if (z == 'b') throw z; s += z; } } catch (e) { s += '!' + e; } finally { s += '.'; } for (var w in o) { s += w; if (w == 'c') break; } print(s, x, y, z, w);)",
     "aa ab ca cb a!b.abc d a b c\n"},
    {"for-in into an undeclared name, a member, a pattern, and over a value whose variable is reassigned",
     R"(var t = {}, log = []; for (gk in { m: 1, n: 2 }) log.push(gk); for (t.p in { q: 1, r: 2 }) log.push(t.p); var a, b; for ([a, b] in { xy: 1, uv: 2 }) log.push(b + a); var src = { e: 1, f: 2 }; for (var k in src) { src = null; log.push(k); } print(log.join(), gk, t.p, a, b, src);)",
     "m,n,q,r,yx,vu,e,f n r u v null\n"},
    {"a for-in's completion value as eval sees it",
     R"(print(eval('for (var e in {a: 1, b: 2}) e;'), eval('1; for (var e in {}) ;'), eval('2; for (var e in {c: 3}) { if (e) break; }'), eval('for (var e in {c: 3, d: 4}) { e; if (e == "d") continue; }'));)",
     "b 1 2 d\n"},
    {"for-in over a proxy: its traps in order, a key deleted before its turn",
     R"(var log = []; var target = { a: 1, b: 2, c: 3 }; var p = new Proxy(target, { ownKeys: function (t) { log.push('keys'); return Reflect.ownKeys(t); }, getOwnPropertyDescriptor: function (t, k) { log.push('desc ' + k); return Reflect.getOwnPropertyDescriptor(t, k); }, has: function (t, k) { log.push('has ' + k); return Reflect.has(t, k); }, getPrototypeOf: function (t) { log.push('proto'); return null; } }); for (var k in p) { log.push('at ' + k); delete target.b; } print(log.join('; '));)",
     "keys; desc a; desc b; desc c; proto; has a; at a; has b; has c; at c\n"},
    {"for-in with a fresh binding per iteration, and over many keys deleted ahead of their turn",
     R"(var fs = []; for (const k in { a: 1, b: 2 }) fs.push(function () { return k; }); for (let k in { c: 1 }) fs.push(function () { return k; }); var big = {}; for (var i = 0; i < 300; i++) big['k' + i] = i; var n = 0, sum = 0; for (var k in big) { n++; sum += big[k]; if (n % 3 == 0) delete big['k' + (n + 5)]; } print(fs.map(function (f) { return f(); }).join(), n, sum);)",
     "a,b,c 294 44757\n"},
};

// The expected lines fix that a key deleted before its turn is skipped and a key added during the
// loop is not visited. In the entry with 300 keys, every third visit deletes k(n + 5), where n
// counts visits and not positions. Skipped keys let the position run ahead of n, so only k8, k11,
// k14, k17, k20 and k23 are deleted ahead of their turn. At n = 21 the loop stands on k26 and
// deletes that key itself, after adding its value. This leaves 300 - 6 = 294 visits and 44850 - 93
// = 44757.
TEST(BcStore, AProgramsForInAgreesInEveryTier) { tier_cases::check_all(PROGRAM_FOR_IN, true); }

// A loop has to keep alive what it walks, even when the script lets go of it. In the entry that
// sets src to null in its first round, no variable refers to the object any more, yet f must still
// be visited after e with a collection at each allocation in between. The entry with closures asks
// the same of bindings: each function is called only after its loop has ended, and must still
// return the key of its own round, giving a,b,c.
TEST(BcStore, AProgramsForInAgreesUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(PROGRAM_FOR_IN); }

// Checks counters instead of printed text. A site that never filled its add form would still store
// the right values through the general path, so the case tables above could not notice that the
// short path is never taken. The constructor script shows that forms do fill, and the setter
// script shows that they stay empty where adding a key would be wrong. Both scripts print nothing,
// as only the figures returned by run matter.
TEST(BcStore, AConstructorsStoresFillTheirAddForms) {
    // Three stores adding three keys: each site ends with its add form filled, in both tiers.
    const char* src = "function P(x) { this.a = x; this.b = x; this.c = x; } for (var i = 0; i < 50; i++) new P(i);";
    // One form is expected for each of the three stores in P, which all see the same sequence of
    // receivers: a fresh object, then one holding a, then one holding a and b. The bound is a
    // minimum, so a further site that fills a form elsewhere in the run does not fail the test.
    // Fifty constructions give each site many repeats of the same add, so the expectation does not
    // hang on the exact round in which a form is filled.
    EXPECT_GE(run(src, Tier::BC).add_forms, 3u);
    // The same source goes through a separate run in the JIT tier, and the minimum is the same.
    // Translated code that stored correctly but left the forms of its sites empty would pass the
    // output tests and fail here. A change to how one tier fills its forms therefore has to be
    // made in the other as well, or one of these two expectations breaks.
    EXPECT_GE(run(src, Tier::JIT).add_forms, 3u);
    // A site whose receiver's chain holds a setter for the key never fills one.
    const char* setter = "var pr = { set a(v) {} }; for (var i = 0; i < 50; i++) { var o = Object.create(pr); o.a = i; }";
    // Each round makes a fresh object whose prototype is pr, so o.a = i finds the inherited setter
    // and calls it, and o never gains a key of its own. The setter body is empty because being
    // found on the chain is enough to rule out the add. The site meets this same situation 50
    // times, so it has every chance to fill a form by mistake. The count is compared with exactly
    // zero, so the script must hold no other store that adds a key: one more such line would break
    // the check.
    EXPECT_EQ(run(setter, Tier::BC).add_forms, 0u);
}

// Instances made here get the same keys in the same order from the same two stores, and differ
// only in their prototype. The prototype has to be part of what a form remembers, since a setter
// or read-only property may sit on one chain and not on another. The values of n cover a single
// prototype, a few, exactly the limit, and one more than the limit. With 5 the fifth prototype
// must find no further room, and the script must still complete.
TEST(BcStore, ASiteAddingToObjectsOfSeveralPrototypesKeepsAFormForEach) {
    // Base's two stores see receivers of n prototypes: a form each, up to four a site.
    for (uint32_t n : {1u, 2u, 4u, 5u}) {
        // Each pass of the first loop evaluates the function expression anew, which gives a new
        // function with its own prototype object. The wrappers reach Base through call and not
        // through new, so this stays an instance of the wrapper's prototype while all stores run
        // at the same two sites. The second loop takes the wrappers in turn: with n = 5 each
        // prototype comes up 20 times, with n = 4 25 times, and with n = 1 the single one serves
        // all 100 rounds. Changing prototype on each round keeps a site from settling on one of
        // them.
        const std::string src = "function Base(x) { this.a = x; this.b = x; } var cs = [];"
                                "for (var j = 0; j < " + std::to_string(n) + "; j++) cs.push(function (x) { Base.call(this, x); });"
                                "for (var i = 0; i < 100; i++) new cs[i % cs.length](i);";
        // Both tiers are held to the same figures, so the number of prototypes a site remembers
        // may not depend on whether its bytecode was interpreted or translated. The tree evaluator
        // is not in the list, as in the test before this one: the forms counted here belong to the
        // store sites of the other two tiers.
        for (Tier t : {Tier::BC, Tier::JIT}) {
            // The script runs once for each pair of n and tier, and the result is kept so that the
            // three checks below describe one and the same execution. With four values of n and
            // two tiers that makes eight runs. No run may lean on forms filled by an earlier one,
            // because the expected extra ways are worked out from its own n alone.
            const tier_cases::Run r = run(src, t);
            // A script that threw or was stopped midway could still have filled some forms, so the
            // counts below mean something only if the run completed. The casts turn the
            // enumeration into plain integers that the test library can compare and print. On
            // failure n and the message carried by the run are shown as well. The check does not
            // end the test, so the counts are still compared and reported after a wrong end.
            EXPECT_EQ(int(r.end), int(js_host::End::COMPLETED)) << n << r.message;
            // Base has two stores, one for a and one for b, and each must have a form whatever n
            // is. This matters most for n = 5, where a site sees more prototypes than it can hold:
            // it has to keep what it remembers and not drop its forms altogether. As a minimum the
            // check tolerates a form filled at some other site of the script.
            EXPECT_GE(r.add_forms, 2u) << n;
            // The figure counts only the forms a site holds beyond its first, summed over the two
            // sites. One prototype therefore gives 2 * (1 - 1) = 0, two give 2 * (2 - 1) = 2 and
            // four give 2 * (4 - 1) = 6. With a limit of four, five prototypes also give 6,
            // because min caps n. The equality is exact, so no other site in the script may gain a
            // second form. std::min needs both arguments of one type, so ADD_WAYS has to stay the
            // same unsigned type as n.
            EXPECT_EQ(r.add_ways, 2 * (std::min(n, bc::ADD_WAYS) - 1)) << n << " " << tier_cases::tier_name(t);
        }
    }
}

// Writes whose receiver is a Proxy: no trap (the target's own methods on records), traps that
// see descriptor objects in the language's order, a chain of proxies, and refusals.
const Case PROXY_RECEIVER_CASES[] = {
    {"no traps", "var t = {a: 1}, p = new Proxy(t, {}); for (var i = 0; i < 80; i++) p.a = i; p.b = 2;"
                 "var d = Object.getOwnPropertyDescriptor(t, 'b');"
                 "print(t.a, d.value, d.writable, d.enumerable, d.configurable);",
     "79 2 true true true\n"},
    {"forwarding set trap", "var t = {a: 1}, p = new Proxy(t, {set(o, k, v, r) { return Reflect.set(o, k, v, r); }});"
                            "for (var i = 0; i < 80; i++) p.a = i; p.n = 5; print(t.a, t.n, Object.keys(t));",
     "79 5 a,n\n"},
    {"traps see descriptor objects", "var log = [], t = {a: 1};"
                                     "var p = new Proxy(t, {getOwnPropertyDescriptor(o, k) { log.push('g' + k);"
                                     " return Reflect.getOwnPropertyDescriptor(o, k); },"
                                     " defineProperty(o, k, d) { log.push('d' + k + Object.keys(d) + d.value);"
                                     " return Reflect.defineProperty(o, k, d); }});"
                                     "for (var i = 0; i < 70; i++) p.a = i; log.length = 0; p.a = 1; p.z = 2;"
                                     "print(log.join(' '), t.a, t.z);",
     "ga davalue1 gz dzvalue,writable,enumerable,configurable2 1 2\n"},
    {"defineProperty trap alone", "var seen = '', t = {a: 1}, p = new Proxy(t, {defineProperty(o, k, d) {"
                                  " seen = Object.keys(d).join(); return Reflect.defineProperty(o, k, d); }});"
                                  "for (var i = 0; i < 70; i++) p.a = i; print(seen, t.a); p.q = 3; print(seen, t.q);",
     "value 69\nvalue,writable,enumerable,configurable 3\n"},
    {"chain of proxies", "var t = {a: 1}, p = new Proxy(new Proxy(t, {}), {});"
                         "for (var i = 0; i < 70; i++) { p.a = i; p['k' + (i & 3)] = i; } print(t.a, t.k3, Object.keys(t));",
     "69 67 a,k0,k1,k2,k3\n"},
    {"refusals", "var t = {get g() { return 1; }}; Object.defineProperty(t, 'r', {value: 1, configurable: true});"
                 "var p = new Proxy(t, {}), out = [];"
                 "for (var i = 0; i < 70; i++) out[0] = Reflect.set(p, 'r', i) + ' ' + Reflect.set({}, 'g', i, p);"
                 "Object.preventExtensions(t); out.push(Reflect.set(p, 'nn', 1), 'nn' in t);"
                 "try { (function () { 'use strict'; p.r = 5; })(); } catch (e) { out.push(e instanceof TypeError); }"
                 "print(out, t.r, t.g);",
     "false false,false,false,true 1 1\n"},
    {"receiver through Reflect.set", "var t = {}, p = new Proxy(t, {}), o = {x: 1};"
                                     "for (var i = 0; i < 70; i++) Reflect.set(o, 'x', i, p); print(o.x, t.x);",
     "1 69\n"},
    {"trap throws", "var p = new Proxy({}, {getOwnPropertyDescriptor() { throw 7; }}), c = 0;"
                    "for (var i = 0; i < 70; i++) { try { p.a = i; } catch (e) { c += e; } } print(c);",
     "490\n"},
};

// The loops of 70 or 80 writes warm the site up before the writes whose result is checked. The
// entry with descriptor objects empties its log after the loop for that reason, so only the last
// two writes show: the existing key a gets a descriptor with value alone, which leaves its other
// attributes as they were, while the new key z gets all four. In the refusals entry r is read-only
// and g is an accessor on the receiver, so both Reflect.set calls return false, and the strict
// write to r throws a TypeError.
TEST(BcStore, ProxyReceiverWritesAgreeInEveryTier) { tier_cases::check_all(PROXY_RECEIVER_CASES, true); }

// A write through a proxy can allocate on its way, for instance when a trap is handed a descriptor
// object, so here a collection can fall between the steps of a single write. The entry whose trap
// throws checks that leaving such a write early does no harm to later ones: 70 rounds each catch
// 7, and 70 * 7 = 490.
TEST(BcStore, ProxyReceiverWritesAgreeUnderCollectionAtEveryAllocation) {
    // The chain of two proxies is the entry to look at when this fails alone. Its key is built
    // from 'k' and i & 3 in each round, and that string has to live until both proxies have passed
    // the write on to the target. The last i below 70 with i & 3 equal to 3 is 67, hence t.k3 is
    // 67 while t.a ends at 69, and the keys keep the order in which they were first added.
    tier_cases::check_all_stressed(PROXY_RECEIVER_CASES);
}

// Element stores of every width, by small integer and by double, each written into the middle of a
// view over a shared buffer so that a store wider or narrower than its kind shows in its neighbours.
const Case TYPED_WIDTH_CASES[] = {
    {"every kind", "var kinds = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array,"
                   " Uint32Array, Float32Array, Float64Array], out = [];"
                   "for (var k = 0; k < kinds.length; k++) {"
                   "  var T = kinds[k], b = new ArrayBuffer(32), all = new Uint8Array(b);"
                   "  var t = new T(b, 8, (16 / T.BYTES_PER_ELEMENT) | 0);"
                   "  for (var j = 0; j < 40; j++) { t[1] = -3 - j; t[0] = 300.75 + j; }"
                   "  out.push(t[0] + ':' + t[1] + ':' + all.join('.'));"
                   "}"
                   "print(out.join(' '));",
     "83:-42:0.0.0.0.0.0.0.0.83.214.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0 "
     "83:214:0.0.0.0.0.0.0.0.83.214.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0 "
     "255:0:0.0.0.0.0.0.0.0.255.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0 "
     "339:-42:0.0.0.0.0.0.0.0.83.1.214.255.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0 "
     "339:65494:0.0.0.0.0.0.0.0.83.1.214.255.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0 "
     "339:-42:0.0.0.0.0.0.0.0.83.1.0.0.214.255.255.255.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0 "
     "339:4294967254:0.0.0.0.0.0.0.0.83.1.0.0.214.255.255.255.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0 "
     "339.75:-42:0.0.0.0.0.0.0.0.0.224.169.67.0.0.40.194.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0 "
     "339.75:-42:0.0.0.0.0.0.0.0.0.0.0.0.0.60.117.64.0.0.0.0.0.0.69.192.0.0.0.0.0.0.0.0\n"},
};

// Only the last round shows, with j = 39: t[1] = -42, then t[0] = 339.75. One-byte kinds keep 339
// - 256 = 83 and 256 - 42 = 214, the clamped kind gives 255 and 0, and Int16 stores 339 as bytes
// 83 and 1, which assumes a little-endian machine. The view covers bytes 8 to 23 of 32, so zeros
// must remain on both sides. t[0] is written after t[1], so a store to t[0] that is too wide would
// destroy its neighbour, and one to t[1] would show in the bytes after it.
TEST(BcStore, TypedStoresOfEveryWidthAgreeInEveryTier) { tier_cases::check_all(TYPED_WIDTH_CASES, true); }

}  // namespace
