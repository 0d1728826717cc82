// The JIT's translation: every script below runs twice in fresh realms, once in the bytecode
// tier and once with the JIT translating every loop and body at its first question, and both
// runs must print the same and end the same way; the JIT run must also have translated code.
// Then the driver's refusals on hand-built ranges and the growth failures the test hook forces.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "foundation/gc.h"
#include "js/bytecode/bc.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit.h"
#include "js/jit/jit_intern.h"
#include "js/js_host.h"

namespace {

struct Lauf {
    js_host::End end;
    std::string printed;
    std::string message;
    uint64_t uebersetzt;  // loops and bodies translated
    uint64_t abgelehnt;
    uint64_t eintritte;   // entries into generated code
    uint32_t feld_bewiesen;    // loop heads whose test proves some base an array or typed array
    uint32_t feld_aufgegeben;  // loop heads whose test failed often enough to be dropped
    uint32_t ta_gesehen;       // loop heads that found some base a typed array (proved or written)
};

// Runs the scripts one after another in one realm; the end and message are the last script's,
// the printed text all of theirs, each script's error name printed after its own output.
Lauf laufen_folge(const std::vector<std::string>& srcs, bool mit_jit, uint64_t steps = 0, uint32_t schwelle_fn = 1) {
    jit::jit_installieren();
    jit::jit_schwelle(mit_jit ? 1 : 0xFFFFFFFFu);
    jit::jit_schwelle_fn(mit_jit ? schwelle_fn : 0xFFFFFFFFu);
    js_host::Host* h = js_host::host_open(1);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(js_host::host_new_realm(*h));
    if (steps != 0) h->steps = steps;
    js_host::Outcome o;
    std::string fehler;
    for (const std::string& src : srcs) {
        o = js_host::host_run_script(*h, src);
        if (srcs.size() > 1) fehler += "[" + o.name + "]";
    }
    Lauf l{o.end, h->printed + fehler, o.message, 0, 0, 0, 0, 0, 0};
    if (const auto* js = reinterpret_cast<const jit::JitState*>(h->bcs.jit)) {
        l.uebersetzt = jit::jit_n_schleifen(js) + jit::jit_n_rumpfe(js);
        l.abgelehnt = jit::jit_n_abgelehnt(js);
        l.eintritte = jit::jit_n_eintritte(js);
        for (uint64_t i = 0; i + jit::FELD_WORTE <= js->felder.len; i += jit::FELD_WORTE) {
            const uint32_t* e = js->felder.ptr + i;
            bool regs = false;
            for (uint32_t f = 0; f < 8 + jit::FELD_TA; f++) regs = regs || e[2 + f] != 0;
            l.feld_bewiesen += regs ? 1 : 0;
            l.ta_gesehen += e[10] != 0 || e[10 + jit::FELD_TA] != 0 ? 1 : 0;
            l.feld_aufgegeben += e[1] >= jit::FELD_FEHL_MAX ? 1 : 0;
        }
    }
    js_host::host_close(h);
    jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    return l;
}

Lauf laufen(const std::string& src, bool mit_jit, uint64_t steps = 0) {
    return laufen_folge({src}, mit_jit, steps);
}

void gleich(const char* name, const std::string& src, uint64_t steps = 0) {
    Lauf bc = laufen(src, false, steps);
    Lauf jit = laufen(src, true, steps);
    EXPECT_EQ(int(jit.end), int(bc.end)) << name << ": " << jit.message << " / " << bc.message;
    EXPECT_EQ(jit.printed, bc.printed) << name;
    EXPECT_EQ(jit.message, bc.message) << name;
    EXPECT_GT(jit.uebersetzt, 0u) << name << ": nothing was translated";
}

struct Fall {
    const char* name;
    const char* src;
};

// Every case of a table, without and with the collector's stress.
template <size_t N>
void gleich_unter_druck(const Fall (&faelle)[N]) {
    for (uint32_t stress : {0u, 1u}) {
        gc::set_stress(stress);
        for (const Fall& f : faelle) gleich(f.name, f.src);
    }
    gc::set_stress(0);
}

const Fall FAELLE[] = {
    {"small-integer sums leave the range into doubles",
     "var m = 4503599627370495, r = []; for (var i = 0; i < 3; i++) { r.push(m + i, -m - 1 - i, m - (-i)); } print(r);"},
    {"products give -0, overflow into doubles and stay exact",
     "var r = []; for (var i = 0; i < 3; i++) { r.push(1 / (0 * -5), 1 / (-3 * 0), 1 / (0 * 0), 3037000500 * 3037000500 * i, -7 * i); } print(r);"},
    {"division tags integral results and boxes the rest",
     "var r = []; for (var i = 0; i < 2; i++) { r.push(7 / 2, 6 / 3, 1 / 0, 0 / 0, 1 / (-1 / Infinity), 1.5 + 1.5); } print(r);"},
    {"remainders take the dividend's sign and give NaN and -0",
     "var r = []; for (var i = 0; i < 2; i++) { r.push(7 % 3, -7 % 3, 7 % -3, 1 / (-6 % 3), 5 % 0, 5.5 % 2, 4503599627370495 % 7, -1 % 1); } print(r);"},
    {"comparisons with NaN are false and doubles compare",
     "var r = []; var n = NaN; for (var i = 0; i < 2; i++) { r.push(n < 1, n <= 1, n > 1, n >= 1, 0.5 < 1, 2.5 >= 2.5, -1 > -0.5, 3 <= 2); } print(r);"},
    {"bitwise operators take the low 32 bits",
     "var r = []; for (var i = 0; i < 2; i++) { var b = 1099511627776; r.push(1 << 31, -1 >>> 0, 1 << 33, b | 0, -5 >> 1, 5 & 3, 5 ^ 3, 0x7fffffff | 0x80000000); } print(r);"},
    {"increments at the range edge and postfix values",
     "var a = 4503599627370494, b = -4503599627370495, r = []; for (var i = 0; i < 3; i++) { r.push(a++, ++a, b--, --b); } print(r, a, b);"},
    {"strict equality by word and by content",
     "var o = {}, p = {}, s = Symbol(), r = []; for (var i = 0; i < 2; i++) { r.push(o === o, o === p, s === s, 1 === 1, undefined === undefined, null === null, undefined === null, 1 === '1', 0.5 === 0.5, 'ab' === 'a' + 'b', 1n === 1n, NaN === NaN, 0 === -0, o !== p, true === true, true !== false); } print(r);"},
    {"loose equality without and with conversions",
     "var o = {}, p = {valueOf() { return 1; }}, s = Symbol(), r = []; for (var i = 0; i < 2; i++) { r.push(o == o, o == p, p == 1, s == s, 1 == 1, 1 == 2, undefined == null, null == undefined, null == 0, 0 == null, undefined == 0, o == null, null == o, 1 == '1', 0.5 == 0.5, true == 1, false == 0, true == true, 'a' == 'a', 1n == 1, NaN == NaN, o != p, null != undefined, 3 != 3); } print(r);"},
    {"strings, objects and BigInts take the slow paths of arithmetic",
     "var r = []; var o = {valueOf() { return 4; }}; for (var i = 0; i < 2; i++) { r.push('a' + i, o + 1, o * 2, 2n * 3n, o < 5, 'b' > 'a', '3' - 1, null + 1, undefined + 1); } print(r);"},
    {"own property reads and writes hit after the first run",
     "var o = {a: 1, b: 2}, t = 0; for (var i = 0; i < 50; i++) { t += o.a + o.b; o.a = i; } print(t, o.a);"},
    {"a property added, deleted or turned into an accessor misses",
     "var o = {a: 1}, r = []; for (var i = 0; i < 6; i++) { r.push(o.a); if (i == 1) delete o.a; if (i == 2) o.a = 5; if (i == 3) Object.defineProperty(o, 'a', {get() { return 9; }}); } print(r);"},
    {"prototype reads hit and a shadowing own property wins",
     "function P() {} P.prototype.x = 3; var o = new P(), r = []; for (var i = 0; i < 5; i++) { r.push(o.x); if (i == 2) o.x = 7; } print(r);"},
    {"deep prototype hits, shadowing in the middle and a chain cut short",
     "var A = {k: 1, g: 5}; var B = Object.create(A); var C = Object.create(B); var D = Object.create(C); var r = []; for (var i = 0; i < 8; i++) { r.push(D.k, C.g); if (i == 2) B.k = 2; if (i == 4) Object.setPrototypeOf(C, null); if (i == 6) Object.setPrototypeOf(C, A); } var m = Object.create(Object.create({z: 1})); for (var i = 0; i < 20; i++) m['p' + i] = i; for (var i = 0; i < 3; i++) r.push(m.z); print(r);"},
    {"prototype reads through small full tables, own keys in them shadowing and a deleted slot",
     "function P() {} for (var j = 0; j < 10; j++) P.prototype['m' + j] = j; function mk(k, own) { var o = new P(); for (var i = 0; i < k; i++) o['k' + i] = i; if (own) o[own] = 'own'; return o; } var os = [mk(3), mk(7), mk(2, 'm4'), mk(6, 'm7'), mk(3), mk(7), mk(15)], r = []; for (var n = 0; n < 4; n++) for (var q = 0; q < os.length; q++) { var o = os[q]; r.push(o.m0, o.m1, o.m2, o.m3, o.m4, o.m5, o.m6, o.m7, o.m8, o.m9); if (n == 1 && q == 1) delete o.k2; if (n == 2 && q == 0) o.m1 = 'late'; } print(r.join());"},
    {"one property site meeting objects, functions, proxies, arguments, wrappers and regexps",
     "function f() {} function g() {} g.k = 'g'; var ax = (function () { return arguments; })(1, 2); ax.k = 'ax'; var sw = new String('ab'); sw.k = 'sw'; var re = /x/; re.k = 're'; var px = new Proxy({k: 'target'}, { get: function (t, k) { return 'px:' + String(k); } }); var os = [{k: 1}, f, g, ax, sw, re, px, Object.freeze({k: 'fz'}), Object.create({k: 'pr'}), class { static k = 'cl'; }], r = []; for (var n = 0; n < 3; n++) for (var i = 0; i < os.length; i++) { var o = os[i]; r.push(o.k, o.length); if (n == 1) try { o.k = 'w' + i; } catch (e) { r.push(e.name); } } print(r.join());"},
    {"writes to read-only and setter properties take the slow path",
     "'use strict'; var o = {}; Object.defineProperty(o, 'a', {value: 1, writable: false}); var log = []; var q = {set b(v) { log.push(v); }}; for (var i = 0; i < 3; i++) { try { o.a = i; } catch (e) { log.push(e.name); } q.b = i; } print(log, o.a);"},
    {"length of strings, arrays and other objects",
     "var r = []; var f = {length: 'x'}; var a = [1, 2, 3]; for (var i = 0; i < 3; i++) { r.push('abc'.length, a.length, f.length, (function (x, y) {}).length); a.push(i); } a.foo = 1; r.push(a.length); print(r);"},
    {"indexed reads: holes, negative, fractional and out-of-range indices",
     "var a = [1, , 3, {}], r = []; for (var i = -1; i < 6; i++) { r.push(a[i]); } r.push(a[1.5], a[0.5 + 0.5]); Array.prototype[1] = 'p'; r.push(a[1]); delete Array.prototype[1]; print(r);"},
    {"global reads and writes, let bindings and a TDZ error",
     "var g = 1; let h = 2; for (var i = 0; i < 5; i++) { g = g + h; h = h + 1; } print(g, h); try { for (var j = 0; j < 2; j++) { print(late); } } catch (e) { print(e.name); } let late = 3; print(late);"},
    {"a global redefined as an accessor during the loop",
     "var v = 1, r = []; for (var i = 0; i < 5; i++) { r.push(v); if (i == 2) Object.defineProperty(globalThis, 'v', {get() { return 'acc'; }, configurable: true}); } print(r);"},
    {"closures read and write the first environment slots",
     "function mk() { let a = 0, b = 10; const c = 5; return function () { for (let i = 0; i < 3; i++) { a += i; b -= c; } return [a, b, c]; }; } var f = mk(); f(); print(f());"},
    {"assigning a const in a loop throws",
     "function f() { const c = 1; for (var i = 0; i < 3; i++) { try { c = i; } catch (e) { print(e.name); } } return c; } print(f());"},
    {"returns inside loops and bodies",
     "function f(n) { for (var i = 0; i < 100; i++) { if (i == n) return i * 2; } return -1; } function g() { return; } var r = []; for (var k = 0; k < 5; k++) r.push(f(k), f(200), g()); print(r);"},
    {"exceptions thrown in loops are caught outside and inside",
     "var r = []; for (var k = 0; k < 3; k++) { try { for (var i = 0; i < 10; i++) { if (i == 5) throw new Error('x' + i); } } catch (e) { r.push(e.message); } } for (var i = 0; i < 3; i++) { try { null.x; } catch (e) { r.push(e.name); } } print(r);"},
    {"calls, this values and argument counts",
     "'use strict'; function add(a, b) { return a + b; } function th() { return this; } var o = {m() { return this.v; }, v: 4}; var r = 0, t = []; for (var i = 0; i < 20; i++) { r = add(r, i); t.push(th() === undefined, o.m(), add(1), add(1, 2, 3)); } print(r, t.slice(0, 8));"},
    {"direct calls: many registers, missing and extra arguments",
     "function big(a, b, c) { var x1 = a, x2 = b, x3 = c, x4 = 1, x5 = 2, x6 = 3, x7 = 4, x8 = 5, x9 = 6, x10 = 7, x11 = 8, x12; return [x1, x2, x3, x12, x11 + x10 + x9]; } var r = []; for (var i = 0; i < 5; i++) { r.push(big(i), big(i, 2), big(i, 2, 3, 4, 5)); } print(r);"},
    {"a call site that meets other functions, natives, bound functions and classes",
     "function a() { return 'a'; } function b() { return 'b'; } class K { constructor() {} } var fs = [a, a, b, Math.abs, a.bind(null), b, a]; var r = []; for (var i = 0; i < 14; i++) { var f = fs[i % fs.length]; r.push(f(-1)); } try { for (var i = 0; i < 3; i++) K(); } catch (e) { r.push(e.name); } print(r);"},
    {"a callee that leaves its machine code is finished by the executor",
     "function inner(n) { var t = 0; for (var i = 0; i < n; i++) { try { t += i; } catch (e) {} } return t; } function outer() { var s = 0; for (var k = 0; k < 5; k++) s += inner(k); return s; } outer(); print(outer());"},
    {"units after the first call its shared routines: truth tests, calls, built-ins and boxing",
     "function g(p, q) { return p * 0.5 + q; } function h(z) { return Math.floor(z / 3); } function a(x) { return x ? g(x, 1) : 0; } function b(y) { return !y ? g(y, 2) : h(y); } function c(s) { return s.length ? s.charCodeAt(0) : -1; } var r = []; for (var i = 0; i < 12; i++) r.push(a(i), b(i), a(i + 0.5), b(''), b(null), c('x' + i), c('')); print(r);"},
    {"units after the first call its shared name, property and memo routines: deep names, with, prototypes, lengths",
     "var G = 1; function P() {} P.prototype.m = 4;"
     " var A = {k: 1}, B = Object.create(A), C = Object.create(B), D = Object.create(C), E = Object.create(D), F = Object.create(E);"
     " function outer() { var v = 3;"
     " return function () { return function () { return function () { return function () { return function () { return function (o) { var s = '';"
     " for (var i = 0; i < 4; i++) s += v + '/' + G + o.k + o.length; if (o.k === 5) v = 'v'; return s; }; }; }; }; }; }; } var deep = outer()()()()()();"
     " function r1(o) { return o.k + new P().m + G; } function r2(o) { with (o) { return k + G; } } function r3(x) { return x.length + '/' + x.k;"
     " } function r4(x) { return x.m + '/' + x.k; } var r = [];"
     " for (var i = 0; i < 90; i++) { r.push(deep(F), deep({k: i, length: 2}), r1(i & 1 ? F : {k: 'own'}), r2({k: i}), r2({G: 'w', k: 0}), r3([1, 2, 3]), r3({length: 'L', k: i}), r3('abc'), r4(i & 2 ? new P() : F));"
     " if (i == 70) { G = 'g'; A.k = 'a'; } if (i == 80) { P.prototype.m = 'pm'; Object.setPrototypeOf(C, {k: 'c2'}); } } print(r);"},
    {"typed arrays of every kind read and written through the shared element routines",
     "var kinds = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array, Float32Array, Float64Array]; var out = []; function rd(a, i) { return a[i]; } function wr(a, i, v) { a[i] = v; } for (var k = 0; k < kinds.length; k++) { var a = new kinds[k](8); for (var i = 0; i < 40; i++) { wr(a, i & 7, i * 37 - 700 + 0.5); out.push(rd(a, (i * 3) & 7)); a[i & 15] = -i; out.push(a[i & 15], rd(a, 9)); } } var f = new Float64Array(4), s = 0; for (var i = 0; i < 50; i++) { f[i & 3] = i / 3; s += f[(i + 1) & 3] * 2; } out.push(s); print(out);"},
    {"strict and loose equality of every kind of value through the shared equality routines",
     "var vals = [0, 1, -0, 0.5, NaN, 'a', '', 'ab', 'a' + 'b', null, undefined, true, false, {}, [], 1n, Symbol.iterator, 2 ** 53, '1', '0']; var o = []; function se(a, b) { return a === b; } function sn(a, b) { return a !== b; } function le(a, b) { return a == b; } function ln(a, b) { return a != b; } for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) { var a = vals[i], b = vals[j]; o.push(se(a, b) ? 1 : 0, sn(a, b) ? 1 : 0, le(a, b) ? 1 : 0, ln(a, b) ? 1 : 0); if (a === b) o.push(7); if (a == b) o.push(8); } print(o.join(''));"},
    {"a throw leaves through a shared call routine of an earlier unit",
     "function t(v) { if (v > 2) throw new Error('e' + v); return v; } function u1(v) { return t(v) + 1; } function u2(v) { return t(v) * 2; } var r = []; for (var i = 0; i < 6; i++) { try { r.push(u1(i)); r.push(u2(i)); } catch (e) { r.push(e.message); } } print(r);"},
    {"callees that make their own environment read every argument, too few and too many",
     "function c0() { return (function () { return arguments.length; })(); } function c2(a, b) { return (function () { return [a, b]; })(); } function c4(a, b, c, d) { var g = function () { return a + b + c + d; }; return g(); } function c6(a, b, c, d, e, f) { return (function () { return [a, f, arguments.length]; })(); } function fw() { return c4.apply(this, arguments); } var r = []; for (var i = 0; i < 12; i++) r.push(c0(i), c2(i), c2(i, 'x'), c2(i, 1, 2), c4(i, 1, 2, 3), c4(i, 1), c6(i, 1, 2, 3, 4, 5), c6(i), fw(i, 2, 3, 4)); print(r);"},
    {"a callee that throws through a direct call",
     "function thr(x) { if (x > 3) throw new TypeError('big ' + x); return x; } function run() { var r = []; for (var i = 0; i < 6; i++) { try { r.push(thr(i)); } catch (e) { r.push(e.message); } } return r; } run(); print(run());"},
    {"methods called through callt with primitive and nullish this",
     "function m() { return typeof this; } function sm() { 'use strict'; return this === undefined ? 'u' : typeof this; } var o = {m: m, sm: sm}; var r = []; for (var i = 0; i < 4; i++) { r.push(o.m(), o.sm(), m.call('s'), sm.call('s'), m.call(null), sm.call(null)); } print(r);"},
    {"constructors: returned objects and primitives, prototypes that change or are not objects",
     "function P(x, y) { this.x = x; this.y = y; } function R() { this.a = 1; return {b: 2}; } function Q() { this.a = 1; return 5; } function N() { this.k = 3; } function S() { 'use strict'; this.s = typeof this; } var r = []; for (var i = 0; i < 8; i++) { var p = new P(i, 2, 3); r.push(p.x + p.y, Object.getPrototypeOf(p) === P.prototype, new R().b, new R().a, new Q().a, new S().s, new P().y); if (i == 3) N.prototype = 7; if (i == 5) N.prototype = {z: 9}; var n = new N(); r.push(Object.getPrototypeOf(n) === Object.prototype, n.z); } print(r);"},
    {"constructors that throw, recurse, or are not constructors",
     "function T(x) { if (x > 2) throw new Error('big ' + x); this.x = x; } function D(n) { this.n = n; if (n > 0) this.c = new D(n - 1); } function Inf() { new Inf(); } var arrow = () => 1, meth = {m() {}}.m, r = []; for (var i = 0; i < 5; i++) { try { r.push(new T(i).x); } catch (e) { r.push(e.message); } try { new arrow(); } catch (e) { r.push(e.name); } try { new meth(); } catch (e) { r.push(e.name); } r.push(new D(3).c.c.c.n); } try { new Inf(); } catch (e) { r.push(e.name); } print(r);"},
    {"a call site meeting more methods than it remembers",
     "function mk(k) { function C() {} C.prototype.f = function (x) { return x + k; }; return new C(); } var os = []; for (var k = 0; k < 7; k++) os.push(mk(k)); var s = 0, r = []; for (var i = 0; i < 60; i++) { s = os[(i * 3 + (i >> 2)) % 7].f(s); r.push(s); } print(r);"},
    {"member increments and decrements: strings, getters, frozen objects and null bases",
     "var o = {p: 1, q: '5'}, g = {get v() { return 10; }, set v(x) { this.w = x; }}, f = Object.freeze({z: 1}), a = [1, 2], r = []; for (var i = 0; i < 4; i++) { r.push(o.p++, ++o.p, o.q--, g.v++, g.w, f.z++, f.z, a[0]++, --a['1']); try { null.x++; } catch (e) { r.push(e.name); } } (function () { 'use strict'; try { f.z++; } catch (e) { r.push(e.name); } })(); print(r, o.p, o.q, a);"},
    {"indexed writes: holes, out of range, frozen, sealed, read-only and accessor elements",
     "var a = [1, , 3, 4], r = []; for (var i = -1; i < 7; i++) a[i] = i * 10; r.push(a.length, a.join('|'), a[-1]); var f = Object.freeze([1, 2, 3]); for (var i = 0; i < 3; i++) f[i] = 9; r.push(f.join()); (function () { 'use strict'; var g = Object.freeze([1]); try { g[0] = 2; } catch (e) { r.push(e.name); } })(); var s = Object.seal([1, 2]); for (var i = 0; i < 3; i++) s[i] = 7; r.push(s.join(), s.length); var d = [1, 2, 3]; Object.defineProperty(d, 1, {writable: false}); for (var i = 0; i < 3; i++) d[i] = 5; var h = [1, 2, 3]; Object.defineProperty(h, 1, {set: function (v) { r.push('set' + v); }, get: function () { return 0; }}); for (var i = 0; i < 3; i++) h[i] = 6; r.push(d.join(), h.join()); var big = []; for (var i = 0; i < 300; i++) big.push({}); for (var j = 0; j < 3; j++) for (var i = 0; i < 300; i++) big[i] = {v: i + j}; r.push(big[299].v); var ta = new Int8Array(4); for (var i = 0; i < 6; i++) ta[i] = i * 100; r.push(ta.join()); print(r);"},
    {"sloppy this is the global object",
     "function th() { return this === globalThis; } var r = []; for (var i = 0; i < 3; i++) r.push(th(), th.call(5) instanceof Number, th.call(null)); print(r);"},
    {"truthiness of doubles, strings and objects in jumps",
     "var vals = [0, 5, 0.5, -0, '', 'a', null, undefined, {}, NaN, 0n, 1n, true, false], r = []; for (var i = 0; i < vals.length; i++) { if (vals[i]) r.push(1); else r.push(0); var j = 0; do { j++; } while (vals[i] && j < 3); r.push(j); } print(r);"},
    {"for-of over a generator closes its iterator on break from a nested loop",
     "var log = []; function* gen() { try { yield 1; yield 2; yield 3; } finally { log.push('closed'); } } function run() { for (var k = 0; k < 2; k++) { for (var x of gen()) { var j = 0; while (true) { j++; if (j > 2) break; } if (x == 2) break; log.push(x); } } } run(); run(); print(log);"},
    {"a loop inside a for-of left by a labelled break closes the iterator",
     "var log = []; function* gen() { try { yield 1; yield 2; } finally { log.push('closed'); } } function run() { outer: for (var x of gen()) { var j = 0; while (true) { j++; if (j > 2) break outer; } log.push('not'); } log.push('after'); } run(); run(); print(log);"},
    {"for-of over arrays and a labelled continue",
     "function run() { var t = 0; outer: for (var k = 0; k < 3; k++) { for (var x of [1, 2, 3]) { if (x == 2) continue outer; t += x; } var j = 0; while (j < 3) j++; t += j; } return t; } run(); print(run());"},
    {"typeof, in, instanceof and delete run cold",
     "var r = []; var o = {a: 1}; for (var i = 0; i < 3; i++) { r.push(typeof i, typeof o, 'a' in o, o instanceof Object, delete o.zz); } print(r);"},
    {"switch statements and conditional chains",
     "function run() { var r = []; for (var i = 0; i < 8; i++) { switch (i % 4) { case 0: r.push('a'); break; case 1: r.push('b'); case 2: r.push('c'); break; default: r.push('d'); } r.push(i > 3 ? (i > 5 ? 'x' : 'y') : 'z'); } return r; } run(); print(run());"},
    {"objects and arrays built in loops",
     "var a = []; for (var i = 0; i < 10; i++) { a.push({i: i, sq: i * i}); } var s = 0; for (var i = 0; i < a.length; i++) s += a[i].sq; print(s, JSON.stringify(a[3]));"},
    {"recursion through compiled bodies",
     "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } print(fib(20));"},
    {"deep recursion reports the range error as the executor does",
     "function d(n) { return d(n + 1) + 1; } try { d(0); } catch (e) { print(e.name); }"},
    {"typed-array elements of every kind: wrapping, clamping, rounding, NaN and odd values",
     "var kinds = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array, Float32Array, Float64Array];"
     " var vals = [0, 1, -1, 127, 128, 255, 256, -129, 65535, 65536, -32769, 2147483647, 2147483648, -2147483649, 4294967295,"
     " 4294967296, 4503599627370495, -4503599627370496, 1.5, -1.5, 2.5, -0, NaN, Infinity, -Infinity, 1e20, -1e20, 0.1, 3.4e38, 1e300, '7', null, undefined, true, {}];"
     " var r = []; for (var k = 0; k < kinds.length; k++) { var a = new kinds[k](16);"
     " for (var i = 0; i < vals.length; i++) { a[i & 15] = vals[i]; var x = a[i & 15]; r.push(Object.is(x, -0) ? '-0' : x); }"
     " a[16] = 5; a[-1] = 6; r.push(a[16], a[-1], a[1.5], a['2']); } print(r);"},
    {"typed-array views at an offset, shared buffers, detached buffers and growing indices",
     "var b = new ArrayBuffer(32), u8 = new Uint8Array(b), i32 = new Int32Array(b, 8, 4), f64 = new Float64Array(b, 16, 2), r = [];"
     " for (var i = 0; i < 6; i++) { i32[i] = -i * 1000; f64[i >> 2] = i / 3; r.push(i32[i], u8[8 + i], f64[0], i32.length); }"
     " $262.detachArrayBuffer(b); for (var i = 0; i < 3; i++) { i32[i] = 7; r.push(i32[i], u8[i]); } print(r);"},
    {"not and unary minus of booleans, numbers, strings, objects and BigInts",
     "var vals = [0, 1, -1, -0, 2.5, NaN, Infinity, 4503599627370495, -4503599627370496, '', 'x', '3', null, undefined, true, false, {}, [], 1n, -3n], r = [];"
     " for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) { var m = -vals[i]; r.push(!vals[i], Object.is(m, -0) ? '-0' : String(m)); }"
     " try { for (var i = 0; i < 3; i++) -Symbol.iterator; } catch (e) { r.push(e.name); } print(r);"},
    {"typed-array length: own length, prototypes redefined, replaced getters, set prototypes, detached buffers",
     "var r = [], a = new Uint8Array(5), b = new Float64Array(3), c = new Int32Array(new ArrayBuffer(16), 4, 2);"
     " function len(x) { return x.length; } for (var i = 0; i < 3; i++) r.push(len(a), len(b), len(c), len([1, 2]), len('abc'));"
     " Object.defineProperty(a, 'length', {value: 42}); r.push(len(a), len(b));"
     " Object.defineProperty(Float64Array.prototype, 'length', {value: 7, configurable: true}); r.push(len(b), len(c));"
     " delete Float64Array.prototype.length; r.push(len(b)); var TAp = Object.getPrototypeOf(Int32Array.prototype);"
     " var d = Object.getOwnPropertyDescriptor(TAp, 'length');"
     " Object.defineProperty(TAp, 'length', {get: function () { return 'g' + this.byteLength; }, configurable: true});"
     " for (var i = 0; i < 3; i++) r.push(len(c), len(b)); Object.defineProperty(TAp, 'length', d); r.push(len(c));"
     " Object.setPrototypeOf(Int32Array.prototype, {length: 'p'}); r.push(len(c)); Object.setPrototypeOf(Int32Array.prototype, TAp); r.push(len(c));"
     " var e = new Int8Array(4); Object.setPrototypeOf(e, Array.prototype); r.push(len(e));"
     " var f = new Uint16Array(6); $262.detachArrayBuffer(f.buffer); r.push(len(f)); var g = new Uint8Array(3); g.foo = 1; r.push(len(g)); print(r);"},
    {"names from slots past four, outer environments and global bindings past four: with, eval, mapped arguments, TDZ",
     "let g0 = 1, g1 = 2, g2 = 3, g3 = 4, g4 = 5, g5 = 6; var gv = 7; const gc = 8;"
     "function outer() {"
     "  var a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, h = 7; let t;"
     "  function inner(k) { var x0, x1, x2, x3, x4 = k; return a + b + c + d + e + f + h + g4 + g5 + gv + gc + x4; }"
     "  function deep() { return (function () { return (function () { return e + f + h + g5 + gv; })(); })(); }"
     "  function tdz() { try { return t2; } catch (err) { return err.name; } }"
     "  var r = [];"
     "  for (var i = 0; i < 20; i++) { r.push(inner(i), deep()); if (i == 10) { e = 50; g5 = 60; gv = 70; } }"
     "  r.push(tdz()); let t2 = 9; r.push(tdz());"
     "  function withy() { var o = {e: \"obj\"}; with (o) { return (function () { return e; })(); } }"
     "  for (var i = 0; i < 3; i++) r.push(withy());"
     "  function ev() { eval(\"var h = 'evald'\"); return (function () { return h + e; })(); }"
     "  for (var i = 0; i < 3; i++) r.push(ev());"
     "  function args(p0, p1, p2, p3, p4, p5) { return (function () { return p5 + arguments.length; })(); }"
     "  for (var i = 0; i < 3; i++) r.push(args(1, 2, 3, 4, 5, 6));"
     "  function mapped(p0, p1, p2, p3, p4, p5) { arguments[5] = \"m\"; return (function () { return p5; })(); }"
     "  for (var i = 0; i < 3; i++) r.push(mapped(1, 2, 3, 4, 5, 6));"
     "  try { (function () { return nosuch; })(); } catch (err) { r.push(err.name); }"
     "  return r;"
     "}"
     "print(outer());"},
    {"this looked up through environments: arrows, nested arrows, apply, classes, derived constructors, with",
     "var r = [];"
     "function sloppy() { return this === globalThis ? \"g\" : typeof this; }"
     "function strict() { \"use strict\"; return this === undefined ? \"u\" : typeof this; }"
     "var o = { m: function () { var self = this; return [this === o, (() => this === o)(), (() => (() => this)())() === o]; } };"
     "function Outer() { this.v = 1; var arrow = () => this.v; return arrow(); }"
     "function viaApply() { return this; }"
     "for (var i = 0; i < 5; i++) {"
     "  r.push(sloppy(), strict(), sloppy.call(5), strict.call(5), String(o.m()), new Outer(), viaApply.apply(o) === o, viaApply.call(null) === globalThis);"
     "  r.push((() => this === globalThis)());"
     "  class A { constructor() { this.k = 2; } get() { return (() => this.k)(); } } r.push(new A().get());"
     "  class B extends A { constructor() { super(); this.q = (() => this.k)(); } } r.push(new B().q);"
     "  r.push(function () { with ({}) { return this === o; } }.call(o));"
     "}"
     "print(r);"},
    {"strict equality of numbers by value, strings by content and values of different types",
     "var vals = [0, -0, 1, 1.5, NaN, Infinity, 4503599627370496, 4503599627370495 + 1, \"\", \"a\", \"ab\", \"a\" + \"b\", \"1\", \"0\", null, undefined, true, false, {}, [], 1n, 0n, Symbol.iterator, typeof 1, \"number\", 0.1 + 0.2, 0.30000000000000004];"
     "var r = [];"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) { var s = \"\"; for (var j = 0; j < vals.length; j++) s += (vals[i] === vals[j] ? 1 : 0) + (vals[i] !== vals[j] ? \"\" : \".\"); r.push(s); }"
     "var n = NaN; r.push(n === n, n !== n); var o = {}; r.push(o === o);"
     "print(r);"},
    {"loose equality of numbers, strings and the conversions between them",
     "var vals = [0, -0, 1, 1.5, NaN, Infinity, 4503599627370496, 4503599627370495 + 1, \"\", \"a\", \"ab\", \"a\" + \"b\", \"1\", \"0\", null, undefined, true, false, {}, [], 1n, 0n, Symbol.iterator, typeof 1, \"number\", 0.1 + 0.2, 0.30000000000000004];"
     "var r = [];"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) { var s = \"\"; for (var j = 0; j < vals.length; j++) s += (vals[i] == vals[j] ? 1 : 0) + (vals[i] != vals[j] ? \"\" : \".\"); r.push(s); }"
     "var n = NaN; r.push(n == n, n != n); var o = {}; r.push(o == o);"
     "print(r);"},
    {"property reads outside the caches: primitives, arrays, functions, getters, proxies, typed arrays, changed prototypes",
     "var r = [];"
     "function f1() {} function f2(a, b) { return a; }"
     "var arr = [1, 2, 3], ta = new Int8Array(2), px = new Proxy({}, { get: function (t, k) { return \"px:\" + String(k); } });"
     "Object.defineProperty(Array.prototype, \"viaGetter\", { get: function () { return \"g\" + this.length; }, configurable: true });"
     "String.prototype.extra = \"sx\"; Number.prototype.extra = \"nx\"; Boolean.prototype.extra = \"bx\";"
     "var args = (function () { return arguments; })(1, 2);"
     "for (var i = 0; i < 6; i++) {"
     "  var s = \"str\" + i;"
     "  r.push(typeof s.charCodeAt, s.extra, (5).extra, (1.5).extra, true.extra, typeof arr.push, arr.viaGetter, typeof f1.call, f1.name, f2.length, typeof f2.prototype, f2.apply === Function.prototype.apply);"
     "  r.push(px.foo, ta.Infinity, ta[\"-0\"], typeof ta.subarray, args.callee === undefined, typeof args.length);"
     "  r.push(arr.nothing, s.nothing, (function () { try { return null.x; } catch (e) { return e.name; } })());"
     "  if (i == 3) { String.prototype.extra = \"changed\"; Array.prototype.push2 = 1; delete Number.prototype.extra; }"
     "  r.push(arr.push2, [].constructor === Array, /x/.source, new Date(0).getTime === Date.prototype.getTime, new Map().size, (new Error(\"m\")).message, Object.create(null).x);"
     "}"
     "print(r);"},
    {"name stores past the caches: outer slots, global bindings past four, TDZ, constants, undeclared names, mapped arguments, with",
     "let G0 = 0, G1 = 1, G2 = 2, G3 = 3, G4 = 4, G5 = 5; var gv = 0; const GC = 1;"
     "function outer() {"
     "  var a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, h = 7; let t;"
     "  function inner(k) { a += k; e += k; h = h + 1; G4 = G4 + k; G5 += 1; gv += 2; return a + e + h; }"
     "  function tdz() { try { t2 = 5; return \"no\"; } catch (err) { return err.name; } }"
     "  function constw() { try { GC = 2; return \"no\"; } catch (err) { return err.name; } }"
     "  function sloppyNew() { undeclared_x = 3; return typeof undeclared_x; }"
     "  function strictNew() { \"use strict\"; try { undeclared_y = 3; return \"no\"; } catch (err) { return err.name; } }"
     "  var r = [];"
     "  for (var i = 0; i < 20; i++) r.push(inner(i), tdz(), constw(), sloppyNew(), strictNew());"
     "  let t2 = 9; r.push(tdz(), t2, G4, G5, gv);"
     "  function mapped(p0, p1, p2, p3, p4, p5) { (function () { p5 = \"set\"; })(); return arguments[5]; }"
     "  for (var i = 0; i < 3; i++) r.push(mapped(1, 2, 3, 4, 5, 6));"
     "  function withy() { var o = {e: \"obj\"}; with (o) { (function () { e = \"w\"; })(); } return o.e + e; }"
     "  for (var i = 0; i < 3; i++) r.push(withy());"
     "  return r;"
     "}"
     "print(outer());"},
    {"bitwise operators and shifts on doubles: truncation, wrapping, NaN, infinities and huge magnitudes",
     "var vals = [0, 1, -1, 5, 31, 32, 33, -33, 2147483647, 2147483648, -2147483648, -2147483649, 4294967295, 4294967296, 4503599627370495, -4503599627370496, 1.5, -1.5, 2.9, -2.9, 1e10, -1e10, 1e19, 9.3e18, -9.3e18, 1e300, NaN, Infinity, -Infinity, -0, \"3\", null, true, 1n];"
     "var r = [];"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j += 3) {"
     "  var x = vals[i], y = vals[j];"
     "  try { r.push(x & y, x | y, x ^ y, x << y, x >> y, x >>> y); } catch (e) { r.push(e.name); }"
     "}"
     "var h = 0, s = r.join(); for (var i = 0; i < s.length; i++) h = (h * 31 + s.charCodeAt(i)) | 0; print(r.length, h);"},
    {"new of forwarding and plain constructors: returned objects and primitives, strict bodies, throws, many arguments",
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
     "var P = Class.create(); P.prototype = { initialize: function (a, b) { this.s = a + b; this.n = arguments.length; } };"
     "function R(x) { this.q = x; return { r: x * 2 }; } function S(x) { this.q = x; return 5; }"
     "function T(x) { 'use strict'; this.t = typeof this; if (x > 40) throw new RangeError('big'); }"
     "var r = [];"
     "for (var i = 0; i < 50; i++) {"
     "  var p = new P(i, 1, 2); r.push(p.s, p.n, p instanceof P, new R(i).r, new R(i).q, new S(i).q);"
     "  try { r.push(new T(i).t); } catch (e) { r.push(e.name); }"
     "  if (i % 10 == 0) r.push(new P(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18).n);"
     "}"
     "P.prototype = { initialize: function () { this.other = 1; } }; r.push(new P().other, Object.keys(new P(1)));"
     "print(r);"},
    {"Math functions called from machine code: signed zeros, NaN, infinities, extremes, conversions and a replaced function",
     "var vals = [0, -0, 1, -1, 0.5, -0.5, 1.5, -1.5, 2.5, 1e-320, -1e-320, 5e-324, 1.7976931348623157e308, -1.7976931348623157e308, 4503599627370496.5, 2147483648, -2147483649, 1e300, NaN, Infinity, -Infinity, '4', null, true, undefined, {valueOf() { return 9; }}];"
     "var r = []; function z(x) { return x === 0 ? (1 / x > 0 ? '+0' : '-0') : x; }"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) {"
     "  var x = vals[i], y = vals[(i * 7 + 3) % vals.length];"
     "  r.push(z(Math.abs(x)), z(Math.floor(x)), z(Math.ceil(x)), z(Math.sqrt(x)), z(Math.pow(x, y)), z(Math.pow(x, 0.5)), z(Math.pow(2, x)), z(Math.min(x, y)), z(Math.max(x, y)), z(Math.max(x, -0)), z(Math.min(-0, x)), z(Math.max(x)), z(Math.min()), z(Math.abs()), z(Math.floor(x, y, 3)), z(Math.max(x, y, 1)));"
     "}"
     "var t = 0; for (var i = 1; i < 3000; i++) { var v = i * 1.37e-3 + i * i * 2.1e5; t += Math.sqrt(v) + Math.pow(v, 1.5) + Math.pow(1.0001, i); r.push(Math.sqrt(v)); }"
     "r.push(t); var order = []; var a = {valueOf() { order.push('a'); return 1; }}, b = {valueOf() { order.push('b'); return 2; }};"
     "for (var i = 0; i < 3; i++) r.push(Math.max(a, b), Math.pow(a, b)); r.push(order.join(''));"
     "var saved = Math.floor; for (var i = 0; i < 4; i++) { r.push(Math.floor(2.5)); if (i == 1) Math.floor = function (q) { return 'mine' + q; }; } Math.floor = saved;"
     "var h = 0, s = r.join(); for (var i = 0; i < s.length; i++) h = (h * 31 + s.charCodeAt(i)) | 0; print(r.length, h, r.slice(0, 400));"},
    {"double results that are integral, -0, past the small integers or not finite box as the executor boxes them",
     "var xs = [0.5, -0.5, 1.5, 2.25, 1e-300, 4503599627370495.5, 2251799813685248.25, 9007199254740991, 4611686018427387904, 9223372036854775807, 1.8446744073709552e19, 1.7976931348623157e308, Infinity, -Infinity, NaN, -0];"
     "var r = [], a = [10, 11, 12, 13]; function z(x) { return x === 0 ? (1 / x > 0 ? '+0' : '-0') : x; }"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < xs.length; i++) { var x = xs[i];"
     "  var s = x + x, d = x - 0.5, p = x * 2, q = x / 0.25, m = -x * 0.5, t = (x + 0.5) - 0.5;"
     "  r.push(z(s), z(d), z(p), z(q), z(m), z(t), s === 2 * x, a[d] === undefined ? '-' : a[d], p % 3, typeof (q | 0), z(x * 0), z(-x * 0)); }"
     "print(r.join());"},
    {"Math.pow of integral exponents in machine code: signed zeros, reciprocals, the squaring's bound, records and small integers",
     "var xs = [10, 2, -2, 0.5, -0, 0, 1.0000001, 0.9, -3, Infinity, -Infinity, 1e-200, 1e200, NaN, -1.5, '3', null, {valueOf() { return 3; }}];"
     "var ys = [3, 2, 0, -0, 1, -1, -3, 4, 52, 53, 1000, 1024, 1025, -1024, 2.5, NaN, Infinity, '2'];"
     "var r = []; function z(x) { return x === 0 ? (1 / x > 0 ? '+0' : '-0') : x; }"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < xs.length; i++) for (var j = 0; j < ys.length; j++) r.push(z(Math.pow(xs[i], ys[j])));"
     "var t = 0; for (var i = 0; i < 3000; i++) t += Math.pow(1 + i / 3000, 3) + Math.pow(i % 7 - 3, 5) + Math.pow(0.999, i % 1100);"
     "r.push(t); var saved = Math.pow; for (var i = 0; i < 4; i++) { r.push(Math.pow(2, 3)); if (i == 1) Math.pow = function (a, b) { return 'mine' + a + b; }; } Math.pow = saved;"
     "print(r.length, r.join());"},
    {"charCodeAt called from machine code: indices in and out of range, two-byte units, other receivers",
     "var s = 'ab\\u0100\\uD83D\\uDE00z', r = [], o = new String('xy');"
     "for (var k = 0; k < 3; k++) for (var i = -2; i < 8; i++) { r.push(s.charCodeAt(i), s.charCodeAt(i + 0.5), s.charCodeAt('' + i), 'q'.charCodeAt(), o.charCodeAt(i)); }"
     "var f = String.prototype.charCodeAt; for (var i = 0; i < 3; i++) { r.push(f.call(12345, i), f.call(true, i)); try { f.call(null, 0); } catch (e) { r.push(e.name); } }"
     "var big = ''; for (var i = 0; i < 300; i++) big += String.fromCharCode(i * 211 % 65536); var t = 0; for (var i = 0; i < big.length; i++) t = (t * 33 + big.charCodeAt(i)) | 0; r.push(t); print(r);"},
    {"push, pop, charAt and fromCharCode from machine code: frozen, sealed and holey arrays, read-only lengths, indexed prototype properties",
     "var r = [];"
     "for (var k = 0; k < 3; k++) {"
     "  var a = []; for (var i = 0; i < 5; i++) r.push(a.push(i * k)); r.push(a.pop(), a.pop(), a.length, a.join());"
     "  var e = []; r.push(e.pop(), e.length); var h = [1, , 3]; h.length = 6; r.push(h.push('x'), h.pop(), h.pop(), h.pop(), h.length);"
     "  var fr = Object.freeze([1, 2]); try { fr.push(3); } catch (x) { r.push(x.name); } try { fr.pop(); } catch (x) { r.push(x.name); }"
     "  var se = Object.seal([1, 2]); try { se.push(3); } catch (x) { r.push(x.name); } try { se.pop(); } catch (x) { r.push(x.name); } r.push(se.length);"
     "  var ne = Object.preventExtensions([1]); try { ne.push(2); } catch (x) { r.push(x.name); } r.push(ne.pop(), ne.length);"
     "  var ro = [1, 2]; Object.defineProperty(ro, 'length', {writable: false}); try { ro.push(3); } catch (x) { r.push(x.name); } try { ro.pop(); } catch (x) { r.push(x.name); } r.push(ro.length, ro[2]);"
     "  var named = [1]; named.tag = 'n'; r.push(named.push(2), named.pop(), named.pop(), named.pop());"
     "  var big = []; big[100] = 1; r.push(big.push(2), big.length, big.pop(), big.pop(), big.length);"
     "  var like = {length: 2, 0: 'a', 1: 'b'}; r.push(Array.prototype.push.call(like, 'c'), like.length, Array.prototype.pop.call(like), like.length);"
     "  if (k == 1) Object.defineProperty(Array.prototype, 3, {set(v) { r.push('proto-set' + v); }, get() { return 'proto-get'; }, configurable: true});"
     "  if (k == 2) { delete Array.prototype[3]; Object.defineProperty(Object.prototype, 2, {set(v) { r.push('obj-set' + v); }, configurable: true}); }"
     "  var p = [0, 1, 2]; r.push(p.push('x'), p.length, p.pop(), p.pop());"
     "  var s = 'h\\u00e9\\u4e16'; for (var i = -1; i < 5; i++) r.push(s.charAt(i), s.charAt(i + 0.5), String.fromCharCode(i * 40000), String.fromCharCode(65 + i, 66), String.fromCharCode(-i), String.fromCharCode(65536 + 97 + i), String.fromCharCode(i + 0.5));"
     "}"
     "delete Object.prototype[2]; print(r);"},
    {"Function.prototype.call from machine code: compiled bodies, this values, natives, bound and non-callable receivers, throws and deep recursion",
     "function add(a, b) { return [this === undefined ? 'u' : typeof this, a + b]; } function sadd(a, b) { 'use strict'; return [this === undefined ? 'u' : typeof this, a, b]; }"
     "function thr(x) { throw new Error('t' + x); } var bound = add.bind({k: 1}, 5); var r = [];"
     "for (var i = 0; i < 6; i++) {"
     "  r.push(add.call({}, i, 1), add.call(undefined, i), add.call(), sadd.call(null, i), sadd.call(7, 1, 2, 3), Math.max.call(null, i, 3), bound.call(null, i));"
     "  try { add.call.call(5, 1); } catch (e) { r.push(e.name); }"
     "  try { thr.call(null, i); } catch (e) { r.push(e.message); }"
     "}"
     "function deep(n) { return n == 0 ? 0 : 1 + deep.call(null, n - 1); } r.push(deep(500));"
     "function inf(n) { return inf.call(null, n + 1); } try { inf(0); } catch (e) { r.push(e.name); }"
     "print(r);"},
    {"prototype reads of strings, numbers, booleans and arrays while their prototypes change",
     "var r = [], s = 'abc', a = [1, 2], n = 5, b = true; var saved = String.prototype.charAt;"
     "for (var i = 0; i < 12; i++) {"
     "  r.push(typeof s.charAt, s.length, typeof a.push, typeof a.hasOwnProperty, typeof n.toFixed, typeof b.valueOf, a.hasOwnProperty === Object.prototype.hasOwnProperty, s.foo, a.foo, n.foo);"
     "  if (i == 1) String.prototype.charAt = 'replaced';"
     "  if (i == 2) delete String.prototype.charAt;"
     "  if (i == 3) { String.prototype.charAt = saved; Array.prototype.foo = 'af'; Object.prototype.foo = 'of'; }"
     "  if (i == 4) a.foo = 'own';"
     "  if (i == 5) { delete a.foo; Object.setPrototypeOf(a, {push: 'mine', __proto__: Array.prototype}); }"
     "  if (i == 6) { Object.setPrototypeOf(a, Array.prototype); delete Array.prototype.foo; }"
     "  if (i == 7) Object.defineProperty(Object.prototype, 'foo', {get() { return 'getter'; }, configurable: true});"
     "  if (i == 8) { delete Object.prototype.foo; Number.prototype.foo = 'nf'; Array.prototype.hasOwnProperty = 'shadow'; }"
     "  if (i == 9) { delete Array.prototype.hasOwnProperty; a = [3]; s = 'xyz'; n = 2.5; }"
     "  if (i == 10) { var junk = []; for (var j = 0; j < 2000; j++) junk.push({j: j}); }"
     "}"
     "delete Number.prototype.foo; print(r);"},
    {"length of arrays with named properties of their own, deleted ones and a read-only length",
     "var r = [], m = /b(c)/.exec('abcd'), a = [1, 2, 3], ro = [4, 5], many = [];"
     "a.tag = 'x'; for (var i = 0; i < 40; i++) many['k' + i] = i; for (var i = 0; i < 40; i += 3) delete many['k' + i]; many.push(1, 2);"
     "for (var i = 0; i < 8; i++) {"
     "  r.push(m.length, m.index, a.length, ro.length, many.length);"
     "  if (i == 2) { ro.extra = 1; Object.defineProperty(ro, 'length', {writable: false}); }"
     "  if (i == 3) { a.push(i); delete a.tag; }"
     "  if (i == 4) { try { ro.push(9); } catch (e) { r.push(e.name); } many.length = 1; }"
     "  if (i == 5) a.length = 0;"
     "}"
     "print(r);"},
    {"indexed appends and hole fills: in order, past the end, prototype setters, own accessors, non-extensible and read-only lengths",
     "var out = ''; function P() { for (var q = 0; q < arguments.length; q++) out += arguments[q] + ','; }"
     "for (var k = 0; k < 4; k++) {"
     "  var a = []; for (var i = 0; i < 50; i++) a[i] = i * k; P(a.length, a[49]);"
     "  var h = new Array(20); for (var i = 19; i >= 0; i -= 2) h[i] = i; P(h.length, h.join('.'));"
     "  var g = [1]; g[5] = 5; g[3] = 3; P(g.length, g.join('.'), 2 in g);"
     "  var ne = Object.preventExtensions([1, , 3]); for (var i = 0; i < 5; i++) ne[i] = 'n'; P(ne.join('.'), ne.length);"
     "  var ro = [1, , 3]; Object.defineProperty(ro, 'length', {writable: false}); for (var i = 0; i < 5; i++) ro[i] = 'r'; P(ro.join('.'), ro.length);"
     "  var acc = [0, , 2]; Object.defineProperty(acc, 1, {get() { return 'g'; }, set(v) { P('own-set' + v); }, configurable: true}); for (var i = 0; i < 4; i++) acc[i] = i; P(acc.join('.'));"
     "  if (k == 1) Object.defineProperty(Array.prototype, 60, {set(v) { P('proto-set' + v); }, configurable: true});"
     "  if (k == 2) { delete Array.prototype[60]; Object.defineProperty(Object.prototype, 61, {set(v) { P('obj-set' + v); }, configurable: true}); }"
     "  if (k == 3) delete Object.prototype[61];"
     "  var p = []; for (var i = 0; i < 64; i++) p[i] = i; P(p.length, 60 in p, 61 in p, p[63]);"
     "  var big = []; big[5000000] = 1; for (var i = 0; i < 3; i++) big[5000001 + i] = i; P(big.length);"
     "  var neg = []; for (var i = -2; i < 2; i++) neg[i] = i; P(neg.length, neg[-1], Object.keys(neg).join());"
     "}"
     "print(out);"},
    {"methods of arrays and functions read from their prototypes while the prototypes, the receivers and their shapes change",
     "class Sub extends Array {} var a = [1, 2], b = new Sub(), f = function (x) { return x + 1; }, g = function () {}, r = [];"
     "var keep = Array.prototype.indexOf, keepCall = Function.prototype.call;"
     "for (var i = 0; i < 40; i++) {"
     "  r.push(typeof a.indexOf, a.indexOf(2), typeof b.indexOf, b.indexOf(7), f.call(null, i), typeof g.apply, a.nope, f.nope);"
     "  if (i == 8) Array.prototype.indexOf = function () { return 'mine'; };"
     "  if (i == 12) a.indexOf = function () { return 'own'; };"
     "  if (i == 14) delete a.indexOf;"
     "  if (i == 16) a.extra = 1;"
     "  if (i == 18) Object.defineProperty(Array.prototype, 'indexOf', { get: function () { return keep; }, configurable: true });"
     "  if (i == 20) Object.defineProperty(Array.prototype, 'indexOf', { value: keep, writable: true, configurable: true });"
     "  if (i == 22) Sub.prototype.indexOf = function () { return 'sub'; };"
     "  if (i == 24) f.call = function () { return 'ownCall'; };"
     "  if (i == 26) Function.prototype.call = function () { return 'newCall'; };"
     "  if (i == 28) { delete f.call; Function.prototype.call = keepCall; }"
     "  if (i == 30) Object.setPrototypeOf(a, Sub.prototype);"
     "  if (i == 32) Object.setPrototypeOf(g, { apply: 5 });"
     "  if (i == 34) Object.defineProperty(Sub.prototype, 'indexOf', { get: function () { return function () { return 'acc'; }; }, configurable: true });"
     "}"
     "print(r);"},
    {"one read site takes methods at the same depth from prototypes of different layouts, with shadowing, deletion and accessors",
     "function mk(n) { var P = function () {}; for (var j = 0; j < n; j++) P.prototype['k' + j] = j; P.prototype.m = function () { return 'm' + n; }; return P; }"
     "var Cs = [mk(0), mk(3), mk(9), mk(20)], os = [], r = [];"
     "for (var j = 0; j < 4; j++) os.push(new Cs[j]());"
     "delete Cs[2].prototype.k1; delete Cs[3].prototype.k5;"
     "for (var i = 0; i < 80; i++) {"
     "  var o = os[i % 4], v = o.m; r.push(typeof v === 'function' ? v() : v);"
     "  if (i == 20) os[1].m = function () { return 'own'; };"
     "  if (i == 28) delete os[1].m;"
     "  if (i == 32) delete Cs[2].prototype.m;"
     "  if (i == 40) Object.defineProperty(Cs[3].prototype, 'm', { get: function () { return function () { return 'acc'; }; }, configurable: true });"
     "  if (i == 48) Cs[0].prototype.m = 7;"
     "  if (i == 56) Object.setPrototypeOf(Cs[1].prototype, { m: 'deeper' });"
     "  if (i == 60) delete Cs[1].prototype.m;"
     "  if (i == 64) for (var q = 0; q < 40; q++) Cs[2].prototype['z' + q] = q;"
     "  if (i == 68) Cs[2].prototype.m = function () { return 'back'; };"
     "}"
     "print(r);"},
    {"string methods read from String.prototype and Object.prototype while both change",
     "var keepAt = String.prototype.charAt, r = [];"
     "for (var i = 0; i < 40; i++) {"
     "  var s = 'ab' + i;"
     "  r.push(s.charAt(1), typeof s.hasOwnProperty, typeof s.hasOwnProperty === 'function' ? s.hasOwnProperty('length') : s.hasOwnProperty, s.toString === String.prototype.toString, s.nope);"
     "  if (i == 8) String.prototype.charAt = function () { return 'mine'; };"
     "  if (i == 12) String.prototype.charAt = keepAt;"
     "  if (i == 14) String.prototype.extra1 = 1;"
     "  if (i == 16) String.prototype.hasOwnProperty = function () { return 'shadow'; };"
     "  if (i == 20) delete String.prototype.hasOwnProperty;"
     "  if (i == 24) Object.defineProperty(String.prototype, 'charAt', { get: function () { return function () { return 'acc'; }; }, configurable: true });"
     "  if (i == 28) Object.defineProperty(String.prototype, 'charAt', { value: keepAt, writable: true, configurable: true });"
     "  if (i == 30) Object.prototype.hasOwnProperty = function () { return 'objNew'; };"
     "  if (i == 34) Object.setPrototypeOf(String.prototype, { hasOwnProperty: 'swapped' });"
     "}"
     "print(r);"},
    {"built-in functions' own properties and Function.prototype's read at one site while both change",
     "var fns = [String, Object, Array, Math.max, Object.keys], keep = String.fromCharCode, r = [];"
     "function rd(f) { return [typeof f.fromCharCode, typeof f.keys, typeof f.isArray, f.length, f.name, f.call === Function.prototype.call, f.nope]; }"
     "for (var i = 0; i < 60; i++) {"
     "  var f = fns[i % 5]; r.push(rd(f).join('/'), String.fromCharCode(65 + (i & 7)));"
     "  if (i == 10) String.fromCharCode = function () { return 'mine'; };"
     "  if (i == 14) String.fromCharCode = keep;"
     "  if (i == 18) Object.defineProperty(String, 'fromCharCode', { get: function () { return function () { return 'acc'; }; }, configurable: true });"
     "  if (i == 22) Object.defineProperty(String, 'fromCharCode', { value: keep, writable: true, configurable: true });"
     "  if (i == 26) Array.call = 'ownCall';"
     "  if (i == 30) delete Array.call;"
     "  if (i == 34) Function.prototype.call = 'protoCall';"
     "  if (i == 38) Object.setPrototypeOf(Object, { call: 'swapped', nope: 'found' });"
     "  if (i == 42) { delete String.fromCharCode; String.fromCharCode = keep; }"
     "  if (i == 46) Object.freeze(Math.max);"
     "  if (i == 50) for (var q = 0; q < 30; q++) Object.keys['z' + q] = q;"
     "}"
     "print(r);"},
    {"a prototype method read through receivers whose maps never held the key, hold it, or held it once",
     "function P() {} P.prototype.m = function () { return 'proto'; }; P.prototype.q = 'pq';"
     "var os = [new P(), new P(), new P()], r = []; function rd(o) { return o.m() + '/' + o.q; }"
     "for (var j = 0; j < 3; j++) os[1]['k' + j] = j;"
     "for (var j = 0; j < 40; j++) os[2]['w' + j] = j;"
     "for (var i = 0; i < 60; i++) {"
     "  r.push(rd(os[i % 3]));"
     "  if (i == 15) os[0].m = function () { return 'own0'; };"
     "  if (i == 21) delete os[0].m;"
     "  if (i == 27) os[2].q = 'own2';"
     "  if (i == 33) delete os[2].q;"
     "  if (i == 39) { os[1].m = function () { return 'own1'; }; delete os[1].k1; }"
     "  if (i == 45) { delete os[1].m; os[1].q = 'again'; }"
     "}"
     "print(r);"},
    {"logical not of every kind of value: small integers, doubles, -0, NaN, strings, objects, symbols, BigInts",
     "var vals = [0, 1, -1, 1073741823, -1073741824, 2147483648, 0.5, -0, NaN, Infinity, -Infinity, 5e-324, '', 'a', '0', undefined, null, true, false, {}, [], function () {}, Symbol(), 0n, 1n, 1 / 3 - 1 / 3, -0 * 1];"
     "function not(v) { return !v; } function notnot(v) { return !!v; } var r = [];"
     "for (var k = 0; k < 4; k++) for (var i = 0; i < vals.length; i++) r.push(not(vals[i]), notnot(vals[i]), !(typeof vals[i] === 'number' && vals[i] * 2));"
     "print(r);"},
    {"string equality of made strings with and without hashes: equal content, one unit apart, other lengths",
     "var base = ['ab', 'abc', 'abd', 'bbc', 'abcdefghij', 'abcdefghik', '', 'x'], vals = [], o = {}, r = [];"
     "for (var i = 0; i < base.length; i++) { var t = base[i]; vals.push(t, t.split('').join(''), (t + '!').slice(0, t.length), t.substring(0)); o[vals[vals.length - 2]] = i; }"
     "function eq(a, b) { return (a === b ? 1 : 0) + (a == b ? 2 : 0) + (a !== b ? 4 : 0); }"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) { var s = ''; for (var j = 0; j < vals.length; j++) s += eq(vals[i], vals[j]); r.push(s); }"
     "print(r, Object.keys(o).length);"},
    {"additions of strings with strings, numbers and values whose conversion runs script or throws",
     "function cat(a, b) { return a + b; }"
     "var vals = ['', 'a', 'bc', 0, -0, 1, 1.5, NaN, -1e21, 2147483647, true, null, undefined, {}, [1, 2], {toString: function () { return 'T'; }}, {valueOf: function () { return 7; }}, 1n, Symbol.iterator];"
     "var r = [];"
     "for (var k = 0; k < 4; k++) for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) { try { r.push(String(cat(vals[i], vals[j]))); } catch (e) { r.push(e.name); } }"
     "var s = ''; for (var i = 0; i < 200; i++) s = cat(s, i & 1 ? 'x' : i);"
     "var t = 'ab'; var u = cat(t, 'c'), w = cat(t, 'd'); r.push(s.length, s.slice(0, 20), t, u, w);"
     "print(r.join('|'));"},
    {"reads and writes in a row on one object, and chains whose links are not objects",
     "var os = [{p: {q: 1}}, {p: 5}, {p: 'str'}, {p: null}, {p: {q: 2, z: 0}}, {p: function () {}}, {p: [7]}], r = [];"
     "var w = {a: 1, b: 2, c: 3};"
     "for (var i = 0; i < 70; i++) {"
     "  var o = os[i % 7];"
     "  try { r.push(o.p.q, o.p.length); } catch (e) { r.push(e.name); }"
     "  w.a = w.b + w.c; w.b = w.a - i; r.push(w.a, w.b, w.c);"
     "  if (i == 30) { delete w.b; w.d = 4; }"
     "  if (i == 40) Object.freeze(w);"
     "  if (i == 50) w = Object.create(w);"
     "}"
     "print(r);"},
    {"direct calls: every argument count against every parameter count up to four and past it",
     "function p0() { var l; return l; } function p1(a) { var l; return [a, l]; } function p2(a, b) { var l; return [a, b, l]; }"
     " function p4(a, b, c, d) { var l, m; return [a, b, c, d, l, m]; } function p5(a, b, c, d, e) { var l; return [a, b, c, d, e, l]; }"
     " var o = {p2: p2, p4: p4}, r = []; for (var i = 0; i < 6; i++) { r.push(p0(i), p0(i, 1), p1(), p1(i), p1(i, 1), p1(i, 1, 2, 3, 4),"
     " p2(i), p2(i, 1), p2(i, 1, 2), o.p2(i, 1, 2, 3, 4), p4(i, 1, 2), p4(i, 1, 2, 3), o.p4(i, 1, 2, 3, 4), p4(i, 1, 2, 3, 4, 5, 6),"
     " p5(i, 1, 2, 3), p5(i, 1, 2, 3, 4), p5(i, 1, 2, 3, 4, 5, 6)); } print(JSON.stringify(r));"},
    {"methods called directly on small integers, doubles, strings and booleans, strict and not",
     "Number.prototype.sm = function () { 'use strict'; return typeof this; }; Number.prototype.m = function () { return typeof this; };"
     " String.prototype.sm = Number.prototype.sm; String.prototype.m = Number.prototype.m; Boolean.prototype.m = Number.prototype.m;"
     " var o = {m: Number.prototype.m}, r = []; for (var i = 0; i < 6; i++) { var n = i, d = i + 0.5, s = 'x' + i;"
     " r.push(n.sm(), n.m(), d.sm(), d.m(), s.sm(), s.m(), (i > 2).m(), o.m()); } print(r);"},
    {"cold instructions in a loop and a body: results, a throw caught in the loop and one left uncaught",
     "function t(o, k) { return [k in o, o instanceof Object, typeof o[k], delete o.zz]; }"
     " var r = []; for (var i = 0; i < 8; i++) { try { r.push(t(i < 5 ? {a: i} : [i], 'a')); if (i & 1) r.push('a' in i); } catch (e) { r.push(e.name); } }"
     " function u(x) { return 'q' in x; } for (var j = 0; j < 4; j++) u({}); print(r); u(7);"},
    {"RegExp receivers at property sites: lastIndex stores and reads, exec from the prototype, shadowed, replaced, read-only",
     "function run1(r, s) { r.lastIndex = 0; var m = r.exec(s); return m ? m.index + ':' + r.lastIndex : 'no:' + r.lastIndex; }"
     " function put(o, v) { o.lastIndex = v; return o.lastIndex; } function sput(o, v) { 'use strict'; o.lastIndex = v; return o.lastIndex; }"
     " var rs = [/a/g, /b/y, /c/, /(?<x>d)/gd, new RegExp('e', 'g'), {lastIndex: 0, exec: function () { return {index: 5}; }}], r = [];"
     " for (var i = 0; i < 30; i++) { var x = rs[i % rs.length]; try { r.push(run1(x, 'zabcde'), put(x, i), put(rs[i % 3], 'k' + i)); } catch (e) { r.push(e.name); }"
     "  if (i == 12) rs[0].exec = function () { return {index: 99}; }; if (i == 15) Object.defineProperty(rs[1], 'lastIndex', {writable: false});"
     "  if (i == 18) Object.setPrototypeOf(rs[2], {exec: function () { return null; }}); if (i == 21) RegExp.prototype.exec = function () { return {index: -7}; };"
     "  if (i == 24) try { Object.defineProperty(rs[4], 'lastIndex', {get: function () { return 'got'; }}); } catch (e) { r.push(e.name); }"
     "  try { r.push(sput(x, i)); } catch (e) { r.push(e.name); } } print(r);"},
    {"units after the first call its shared string-join, string-element and key routines",
     "var o = {a: 1, bb: 2, ccc: 3}, keys = ['a', 'bb', 'ccc', 'zz'], w = 'wort'; function j1(s, n) { for (var i = 0; i < n; i++) s += keys[i & 3]; return s; }"
     " function e1(s) { var t = ''; for (var i = 0; i < s.length + 2; i++) t += s[i] + '|'; return t; } function k1(x) { var t = 0; for (var i = 0; i < 5; i++) t += x[keys[i & 3]] | 0; return t; }"
     " function k2(x, q) { var r = ''; for (var i = 0; i < 3; i++) r += x[q] + w[i]; return r; } var r = [];"
     " for (var i = 0; i < 30; i++) { r.push(j1('s' + i, i & 7), e1(i & 1 ? w : 'ab'), k1(i & 1 ? o : {a: i, zz: 'z'}), k2(o, keys[i & 3]), k2('str', 'length'));"
     " if (i == 20) { o.bb = 'changed'; keys.push('d'); } } print(r);"},
    {"many units in one state: made one after another, each after all the earlier ones",
     "var fs = [], r = []; for (var j = 0; j < 160; j++) fs.push(new Function('s', 'o', 'var t = ' + (j & 1 ? '0' : \"''\") + ';"
     " for (var i = 0; i < 3; i++) { t += s[i] + o.k' + (j % 5) + ' + ' + j + '; t = t + \"/\"; } return t;'));"
     " var o = {k0: 'a', k1: 1, k2: 2.5, k3: null, k4: 'e'}; for (var j = 0; j < 160; j++) r.push(fs[j]('xyz', o), fs[159 - j]('pq', o)); print(r.join());"},
    {"a long loop body of straight-line arithmetic, property and element code, with and without small-integer constants",
     "var a = [1.5, 2.5, 3.5, 4.5], o = {x: 0.25, y: 0.75}; var body = '';"
     " for (var n = 0; n < 300; n++) body += (n % 3 == 0 ? 's = s + a[k] * o.x;' : n % 3 == 1 ? 't = t - o.y + s * 0.5;' : 's = (s + t) * 0.125;');"
     " var f = new Function('a', 'o', 'k', 'e', 'var s = 0.5, t = 0.25; for (var i = 0.5; i < e; i++) {' + body + '} return [s, t];');"
     " var g = new Function('a', 'o', 'k', 'e', 'var s = 0.5, t = 0.25; for (var i = 0; i < 5; i++) {' + body.split('0.5').join('i') + ' s = s | 7; } return [s, t];');"
     " print(f(a, o, 2, 5.5), g(a, o, 1), f(a, {x: 'q', y: 2}, 0, 3), f([2, 4], o, 1, 4.5));"},
    {"a method call whose body runs in place, its receiver an object, then a primitive, null and an object of another shape",
     "function C(p) { this.p = p; } C.prototype.m = function () { return this.p; }; String.prototype.m = Number.prototype.m = C.prototype.m;"
     " String.prototype.p = 'sp'; var xs = [new C(1), new C('c')], r = []; function f(x) { return x.m(); }"
     " for (var i = 0; i < 400; i++) { var x = i < 300 ? xs[i & 1] : i < 330 ? 'str' : i < 360 ? 7 : i < 370 ? null : {q: 1, p: i, m: C.prototype.m};"
     " try { r.push(f(x)); } catch (e) { r.push(e.name); } } print(r);"},
    {"calls whose callees throw, caught inside the loop and past it",
     "function f(x) { if (x % 3 == 2) throw new RangeError('r' + x); return x; } function g(x) { return new F(x); }"
     " function F(x) { if (x == 4) throw new TypeError('t'); this.x = x; } var s = 0, r = [];"
     " for (var i = 0; i < 9; i++) { try { s += f(i); r.push(g(i).x); } catch (e) { r.push(e.message); } }"
     " try { for (var i = 0; i < 9; i++) s += f(i + 3); } catch (e) { r.push(e.message, s); } print(r, s);"},
};

TEST(JitTiers, EveryScriptPrintsTheSameWithTheJitAsInTheBytecodeTier) {
    for (const Fall& f : FAELLE) gleich(f.name, f.src);
}

// Global names cached by a site stay right however the global object and environment change
// under it: each change moves the global inline-cache epoch, and the generated code's epoch path
// must then miss.
const Fall GLOBALE[] = {
    {"a global read turned accessor, then deleted, then a data property again",
     "globalThis.v = 1; var r = []; for (var i = 0; i < 8; i++) { r.push(v, typeof globalThis.v); if (i == 1) Object.defineProperty(globalThis, 'v', {get() { return 'acc' + i; }, configurable: true}); if (i == 3) delete globalThis.v; if (i == 5) globalThis.v = 'back'; } print(r);"},
    {"a global read after it is deleted throws a ReferenceError",
     "globalThis.w = 4; var r = []; for (var i = 0; i < 5; i++) { r.push(w); if (i == 2) { print(r); delete globalThis.w; } }"},
    {"a global made read-only by defineProperty stops taking sloppy writes",
     "var x = 0, r = []; for (var i = 0; i < 6; i++) { x = i; r.push(x); if (i == 2) Object.defineProperty(globalThis, 'x', {writable: false}); } print(r, x);"},
    {"a global made read-only throws on strict writes",
     "'use strict'; var x = 0, r = []; for (var i = 0; i < 6; i++) { try { x = i * 2; } catch (e) { r.push(e.name); } r.push(x); if (i == 2) Object.defineProperty(globalThis, 'x', {writable: false}); } print(r, x);"},
    {"defineProperty on globalThis with a new value is seen by the next read",
     "var y = 1, r = []; for (var i = 0; i < 6; i++) { r.push(y); if (i % 2 == 1) Object.defineProperty(globalThis, 'y', {value: 'd' + i}); } print(r);"},
    {"a global turned accessor with a setter takes the writes",
     "globalThis.z = 0; var log = []; for (var i = 0; i < 6; i++) { z = i; log.push(z); if (i == 2) Object.defineProperty(globalThis, 'z', {get() { return 'g'; }, set(v) { log.push('s' + v); }, configurable: true}); } print(log);"},
    {"a global frozen with the global object",
     "var f = 1, r = [], c = {n: 0}; while (c.n < 5) { f = c.n; r.push(f); if (c.n == 2) Object.freeze(globalThis); c.n++; } print(r, f);"},
    {"the global object's prototype set under a name read through it",
     "var r = []; Object.prototype.pp = 'op'; for (var i = 0; i < 6; i++) { r.push(pp); if (i == 1) Object.setPrototypeOf(globalThis, {pp: 'mine', __proto__: Object.getPrototypeOf(globalThis)}); if (i == 3) globalThis.pp = 'own'; } print(r);"},
    {"global let bindings read and written in a loop, one in its dead zone first",
     "let a = 1, b = 2; var r = []; for (var i = 0; i < 6; i++) { a = a + b; b++; r.push(a, b); } try { for (var j = 0; j < 3; j++) r.push(late); } catch (e) { r.push(e.name); } let late = 3; for (var j = 0; j < 3; j++) r.push(late); print(r);"},
    {"a global deleted and recreated by a function the loop calls",
     "var q = 'v', r = []; function swap(i) { delete globalThis.q; globalThis.q = 'n' + i; } for (var i = 0; i < 6; i++) { r.push(q); if (i & 1) swap(i); } print(r);"},
    {"a name first missing, then defined on the global object",
     "var r = []; for (var i = 0; i < 6; i++) { r.push(typeof later); if (i == 2) globalThis.later = 1; } for (var i = 0; i < 3; i++) r.push(later); print(r);"},
};

// Element sites of many units share the typed-array read and store routines the first of them
// emits: every kind, views at an offset, indices outside the view, holes of ordinary arrays at the
// same sites, and values each kind converts.
const Fall TA_ROUTINEN[] = {
    {"every kind through units made one after another, the first unit's routines in all of them",
     "var ks = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array, Float32Array, Float64Array];"
     " function k(x) { return Object.is(x, -0) ? '-0' : String(x); }"
     " var vs = [0, -1, 255.5, 256, -0, NaN, 1e10, -2147483649, 0.1, '7', null, {valueOf: function () { return 3; }}];"
     " var fs = []; for (var j = 0; j < 24; j++) fs.push(new Function('a', 'vs', 'n', 'var r = [];"
     " for (var i = -2; i < n + 2; i++) { a[i] = vs[(i + ' + j + ') % vs.length | 0]; r.push(k(a[i]), k(a[(i + 3) % (n + 1)])); } return r;'));"
     " var out = []; for (var j = 0; j < 24; j++) { var T = ks[j % 9], b = new ArrayBuffer(64);"
     " var a = j % 3 == 0 ? new T(b, 8, 3) : j % 3 == 1 ? new T(5) : [1, , 3, , 5];"
     " for (var q = 0; q < 3; q++) out.push(fs[j](a, vs, 5), fs[23 - j](j & 1 ? new T(4) : [0.5, , 'x'], vs, 4)); }"
     " print(out.join('|'));"},
};

TEST(JitTiers, TypedArrayRoutinesSharedByManyUnitsAgreeUnderCollectorStress) {
    gleich_unter_druck(TA_ROUTINEN);
}

// Several scripts in one realm: later scripts declare lexical bindings over what earlier ones
// cached, and their own sites must not answer from an earlier script's slots.
struct Folge {
    const char* name;
    std::vector<std::string> srcs;
};

TEST(JitTiers, GlobalNamesMissOnceTheGlobalObjectOrEnvironmentChanges) {
    for (const Fall& f : GLOBALE) gleich(f.name, f.src);
    gc::set_stress(1);
    for (const Fall& f : GLOBALE) gleich(f.name, f.src);
    gc::set_stress(0);
}

TEST(JitTiers, ALaterScriptsLetShadowsAGlobalPropertyTheJitCached) {
    const Folge folgen[] = {
        {"let over a property",
         {"globalThis.q = 1; var r = []; for (var i = 0; i < 4; i++) r.push(q); print(r);",
          "let q = 'lex'; var r = []; for (var i = 0; i < 4; i++) { r.push(q); q = q + i; } print(r, globalThis.q);",
          "var r = []; for (var i = 0; i < 4; i++) r.push(q); print(r);"}},
        {"sites of different scripts at the same place read their own names",
         {"var a = 'A', b = 'B'; var r = []; for (var i = 0; i < 4; i++) r.push(a); print(r);",
          "var r = []; for (var i = 0; i < 4; i++) r.push(b); print(r);",
          "let c = 'C'; var r = []; for (var i = 0; i < 4; i++) r.push(c); print(r);",
          "var r = []; for (var i = 0; i < 4; i++) r.push(a, b, c); print(r);"}},
        {"a const declared later refuses writes",
         {"globalThis.k = 1; for (var i = 0; i < 4; i++) k = i; print(k);",
          "const k = 'c'; var r = []; for (var i = 0; i < 3; i++) { try { k = i; } catch (e) { r.push(e.name); } } print(r, k);"}},
        {"a function reading a global sees the later script's let",
         {"globalThis.h = 'prop'; function rd() { var r = []; for (var i = 0; i < 3; i++) r.push(h); return r; } print(rd());",
          "let h = 'lex'; print(rd());"}},
    };
    for (const Folge& f : folgen) {
        Lauf bc = laufen_folge(f.srcs, false);
        Lauf jit = laufen_folge(f.srcs, true);
        EXPECT_EQ(jit.printed, bc.printed) << f.name;
        EXPECT_EQ(jit.message, bc.message) << f.name;
        EXPECT_GT(jit.uebersetzt, 0u) << f.name;
    }
}

// Global names read from inside functions, whose code proves the levels out by key bits and the
// global part by the epoch: each change below must make the site miss, and what it then reads
// is checked as well as compared with the bytecode tier.
struct GlobalInnen {
    const char* name;
    const char* src;
    const char* want;
};

const GlobalInnen GLOBALE_INNEN[] = {
    {"a global read in a function turned accessor, deleted, recreated and made read-only",
     "globalThis.v = 1; function rd(n) { var r = []; for (var i = 0; i < n; i++) { try { r.push(v); } catch (e) { r.push(e.name); }"
     " if (i == 1) Object.defineProperty(globalThis, 'v', {get() { return 'acc' + i; }, configurable: true});"
     " if (i == 3) delete globalThis.v; if (i == 5) globalThis.v = 'back';"
     " if (i == 6) Object.defineProperty(globalThis, 'v', {value: 'ro', writable: false}); } return r; } print(rd(9));",
     "1,1,acc2,acc3,ReferenceError,ReferenceError,back,ro,ro\n"},
    {"a var declared by eval in an outer function's body between two runs of an inner loop",
     "globalThis.w = 'g'; function outer() { function inner() { var r = []; for (var i = 0; i < 3; i++) r.push(w); return r; }"
     " var a = inner(); eval('var w = \"outer\"'); return a.concat(inner()); } print(outer(), w);",
     "g,g,g,outer,outer,outer outer\n"},
    {"a with object between the function and the global environment gaining the name",
     "globalThis.w = 'g'; function mk(o) { with (o) { return function () { var r = []; for (var i = 0; i < 4; i++) {"
     " r.push(w); if (i == 1) o.w = 'with'; } return r; }; } } print(mk({})());",
     "g,g,with,with\n"},
    {"two and three levels out, the global replaced by a function the loop calls",
     "globalThis.u = 0; function set(x) { delete globalThis.u; globalThis.u = x; } function o1() { function o2() {"
     " function inner() { var r = []; for (var i = 0; i < 5; i++) { r.push(u); if (i == 1) set(i); } return r; }"
     " return inner(); } function mid() { var r = []; for (var i = 0; i < 4; i++) { r.push(u); if (i == 2) set('m'); } return r; }"
     " return o2().concat(mid()); } print(o1());",
     "0,0,1,1,1,1,1,1,m\n"},
    {"a parameter of an enclosing function of the same name hides the global",
     "globalThis.x = 'g'; function f(x) { return function () { var r = []; for (var i = 0; i < 3; i++) r.push(x); return r; }; }"
     " function h() { return function () { var r = []; for (var i = 0; i < 3; i++) r.push(x); return r; }; } print(f('p')(), h()());",
     "p,p,p g,g,g\n"},
};

TEST(JitTiers, GlobalNamesReadInsideFunctionsMissOnceAnythingOnTheWayChanges) {
    for (int stress = 0; stress < 2; stress++) {
        gc::set_stress(stress);
        for (const GlobalInnen& f : GLOBALE_INNEN) {
            gleich(f.name, f.src);
            EXPECT_EQ(laufen(f.src, true).printed, f.want) << f.name;
        }
    }
    gc::set_stress(0);
}

TEST(JitTiers, ALaterScriptsLetShadowsAGlobalReadTwoFunctionsDeep) {
    const std::vector<std::string> srcs = {
        "globalThis.h = 'prop'; function mk() { var z = 1; return function rd() { var r = []; for (var i = 0; i < 3; i++) r.push(h);"
        " return r; }; } var rd = mk(); print(rd());",
        "let h = 'lex'; print(rd()); h = 'again'; print(rd());",
        "delete globalThis.h; print(rd(), typeof globalThis.h);"};
    Lauf bc = laufen_folge(srcs, false);
    Lauf jit = laufen_folge(srcs, true);
    EXPECT_EQ(jit.printed, bc.printed);
    EXPECT_EQ(jit.printed, "prop,prop,prop\nlex,lex,lex\nagain,again,again\nagain,again,again undefined\n[][][]");
}

TEST(JitTiers, PrototypeHitsAgreeThroughTheExecutorsWalkToo) {
    jit::jit_proto_inline(0);
    for (const Fall& f : FAELLE) gleich(f.name, f.src);
    jit::jit_proto_inline(1);
}

// The unit's shared number and element routines: many sites of one unit call them, operands they
// refuse fall back to the slow path before any conversion runs, and what they box or store
// survives collections.
const Fall GETEILT[] = {
    {"doubles of every operator through one routine each, with integral, -0, NaN and huge results",
     "var r = [], x = 0.5, y = -0.25, z = 1e308; for (var i = 0; i < 40; i++) { var d = i + x; r.push(d - x, d * 2, d / 0.5, -0 * d, d - d,"
     " z * 10, (z * 10) - (z * 10), y * 0, 0 / y, x + y + i, (i - x) * (i + x), 4503599627370496 * 2 - i, 2147483647 + x - x); }"
     " print(r.slice(-26).map(function (v) { return Object.is(v, -0) ? '-0' : v; }));"},
    {"operands the routines refuse: strings, objects with valueOf run once, BigInts and undefined",
     "var n = 0, o = {valueOf: function () { n++; return 2.5; }}, r = []; for (var i = 0; i < 30; i++) { var d = i + 0.5;"
     " r.push(d - '1', d * o, d / o, o - d, d + o, d * undefined, d - null); try { r.push(d * 1n); } catch (e) { r.push(e.name); } }"
     " print(r.slice(-16), n);"},
    {"typed-array reads and writes of every kind from many sites, out of range and on other objects",
     "var ks = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array, Float32Array, Float64Array];"
     " function k(x) { return Object.is(x, -0) ? '-0' : String(x); }"
     " var vs = [0, -1, 255.5, 256, -129, 1e10, NaN, -0, 3.75, 2147483648, '5', {valueOf: function () { return 7; }}], r = [];"
     " for (var k = 0; k < ks.length; k++) { var t = new ks[k](vs.length), u = new ks[k](2); for (var j = 0; j < 4; j++) {"
     " for (var i = 0; i < vs.length + 2; i++) { t[i] = vs[i]; u[i & 3] = t[i]; } } var o = [];"
     " for (var i = -1; i < vs.length + 1; i++) o.push(Object.is(t[i], -0) ? '-0' : t[i]); r.push(o.join(' '), u[0], u[1]); } print(r.join('|'));"},
    {"appends through the routine: objects stored, frozen, prototype indices and setters, growth",
     "var keep = [], r = []; for (var j = 0; j < 30; j++) { var a = []; for (var i = 0; i < 12; i++) a[i] = {v: i * j + 0.5}; keep.push(a); }"
     " r.push(keep[29][11].v, keep.length); var f = Object.freeze([1]); for (var i = 0; i < 3; i++) f[f.length] = 2; r.push(f.length);"
     " var p = [], log = ''; Object.defineProperty(Array.prototype, 3, {set: function (v) { log += 'set' + v; }, get: function () { return 'g'; }, configurable: true});"
     " for (var i = 0; i < 6; i++) p[i] = i; delete Array.prototype[3]; r.push(p.length, p.join(), log); print(r);"},
};

TEST(JitTiers, SitesThatShareTheUnitsNumberAndElementRoutinesAgree) {
    for (const Fall& f : GETEILT) gleich(f.name, f.src);
    gc::set_stress(1);
    for (const Fall& f : GETEILT) gleich(f.name, f.src);
    gc::set_stress(0);
}

// An access proves its register an object for the accesses behind it on the straight line; each
// case breaks that proof one way: a slow path meeting a primitive, a jump landing from a path
// where the register holds another value, a write of the register, a call or getter changing
// what a variable holds, or a parameter changed through a mapped arguments object.
const Fall OBJEKTE[] = {
    {"a property site meeting primitives, null and objects in turn",
     "Number.prototype.a = 'na'; Number.prototype.b = 'nb'; String.prototype.b = 'sb'; var os = [{a: 1, b: 2}, 7, 'str', {b: 3, a: 4}, null, 2.5, {a: 5, b: 6}], r = [];"
     " for (var n = 0; n < 3; n++) for (var i = 0; i < os.length; i++) { var o = os[i]; try { r.push(o.a, o.b, o.a + o.b); } catch (e) { r.push(e.name); } } print(r);"},
    {"a body whose parameter is an object, a primitive or undefined",
     "Boolean.prototype.x = 'bx'; function f(o) { return [o.x, o.y, o.x]; } var vs = [{x: 1, y: 2}, true, 3, {y: 4}, undefined], r = [];"
     " for (var n = 0; n < 40; n++) { try { r.push(f(vs[n % vs.length]).join()); } catch (e) { r.push(e.name); } } print(r.join('|'));"},
    {"an access after a jump landing from two paths",
     "var r = []; for (var i = 0; i < 12; i++) { var o = {a: i, b: -i}; r.push(o.a); if (i % 3 == 1) o = i; else if (i % 3 == 2) o = 's' + i; r.push(o.a, o.b); } print(r);"},
    {"accesses behind a landing that a path around the proving ones reaches",
     "Number.prototype.c = 'nc'; var os = [{a: 1, b: 2, c: 3}, 4, {c: 5, a: 6}, 'x'], r = [];"
     " for (var i = 0; i < 16; i++) { var o = os[i % 4]; if (i % 4 != 1) r.push(o.a, o.b); r.push(o.c, o.a); } print(r);"},
    {"the register written between two accesses",
     "var r = [], p = {a: 1, b: 2}, q = [3, 4]; for (var i = 0; i < 8; i++) { var o = p; r.push(o.a); o = i & 1 ? 'q' : {b: i}; r.push(o.b, o.length);"
     " o = p; r.push(o.a, o.b); o = i; r.push(o.a, o.b); o = q; r.push(o[0], o[1]); o = 'st'; r.push(o[0], o[1], o.length); } print(r);"},
    {"a getter that deletes and adds properties and a setter that changes the shape",
     "var o = {get a() { delete this.b; this.c = 'c'; return 'a'; }, b: 2, set d(v) { this.b = v; delete this.c; }}, r = [];"
     " for (var i = 0; i < 6; i++) { r.push(o.b, o.a, o.b, o.c); o.d = i; r.push(o.b, o.c); } print(r);"},
    {"a call that changes a closed-over variable's type between accesses",
     "function h() { var o = {a: 1, b: 2}; function g(i) { o = i & 1 ? i : {a: 'n' + i, b: 'm'}; } var r = []; for (var i = 0; i < 8; i++) { r.push(o.a); g(i); r.push(o.a, o.b); } return r; } print(h());"},
    {"a parameter reassigned through the mapped arguments object",
     "function k(o, i) { var r = [o.a]; arguments[0] = i & 1 ? i : 'z'; r.push(o.a, o.length); return r; } var r = [];"
     " for (var i = 0; i < 30; i++) r.push(k({a: i}, i).join()); print(r.join('|'));"},
    {"element accesses on arrays, strings, typed arrays and arguments in turn",
     "var as = [[1, 2, 3], 'abc', new Int8Array([4, 5, 6]), (function () { return arguments; })(7, 8, 9), [1.5, , 3], {0: 'o', 1: 'p'}], r = [];"
     " for (var n = 0; n < 3; n++) for (var i = 0; i < as.length; i++) { var a = as[i]; r.push(a[0], a[1]); try { a[2] = n; } catch (e) { r.push(e.name); } r.push(a[2], a[0] + a[1]); } print(r);"},
    {"element indices proved small integers meeting doubles, strings, -0 and the range's edge",
     "var a = [10, 11, 12, 13], ks = [0, 1.5, '2', -0, 3, 4503599627370494, 4503599627370495, NaN, 2, 1e300], r = [];"
     " for (var n = 0; n < 3; n++) for (var q = 0; q < ks.length; q++) { var i = ks[q]; r.push(a[i], a[i]); var j = i; a[j] = a[i];"
     " r.push(a[i++], i - 1, i * 3, a[i], i); i = i + 0.5; r.push(a[i], i - 1, i++, i); i = 'x'; r.push(a[i], i + 1, i++, a[i], i); } print(r);"},
    {"an index used behind a landing that a path around the proving access reaches",
     "var a = [1, 2, 3], t = new Int16Array([4, 5, 6]), ks = [0, 1, 1.25, '1', 2], r = [];"
     " for (var i = 0; i < 25; i++) { var k = ks[i % 5], o = i & 1 ? a : t; if (i % 3) r.push(o[k], a[k]); o[k] = i; r.push(o[k], k++, a[k]); } print(r);"},
};

TEST(JitTiers, ObjectsProvedOnTheStraightLineStayRightWhereTheProofEnds) {
    // Inside a function too, where the variables are registers of the body.
    for (uint32_t stress : {0u, 1u}) {
        gc::set_stress(stress);
        for (const Fall& f : OBJEKTE) {
            gleich(f.name, f.src);
            gleich(f.name, std::string("(function () { ") + f.src + " })();");
        }
    }
    gc::set_stress(0);
}

// Element bases a loop's head proves arrays (its unit made at the first back-edge, the bodies at
// their fourth entry from what the loop's unit proved): the body's accesses leave out their class
// tests, and later calls bringing another base leave at the head until the loop's unit is made
// again without the test.
const Fall FELD_KOPF[] = {
    {"an array that becomes holey and takes other values mid-loop",
     "function f(a, n, g) { var s = 0; for (var i = 0; i < n; i++) { s += a[i] * 2; a[i] = i; if (i == 6) g(a); } return s; }"
     " var r = []; for (var k = 0; k < 12; k++) { var a = []; for (var j = 0; j < 20; j++) a.push(j + k);"
     " r.push(f(a, 20, k & 1 ? function (x) { delete x[8]; x[9] = 'v'; x[10] = {}; } : function (x) { x[12] = 0.5; }), a.join()); } print(r.join(' '));"},
    {"an array shrunk, grown and frozen by a call in the body",
     "function f(a, n, g) { var s = 0; for (var i = 0; i < n; i++) { s += a[i] | 0; a[i] = s; if (i == 4) g(a, i); } return s; }"
     " var gs = [function (x) { x.length = 3; }, function (x) { x.length = 40; }, function (x) { Object.freeze(x); }, function (x) { x.push(7, 8); }];"
     " var r = []; for (var k = 0; k < 16; k++) { var a = []; for (var j = 0; j < 12; j++) a.push(j); r.push(f(a, 14, gs[k % 4]), a.length, a.join()); } print(r.join(' '));"},
    {"a base that is a typed array, arguments or a proxy on later calls",
     "function f(a, n) { var s = 0; for (var i = 0; i < n; i++) s += a[i] * 3; return s; }"
     " function w(a, n) { for (var i = 0; i < n; i++) a[i] = i / 2; return a[n - 1]; }"
     " function args() { return f(arguments, 4); } var a = []; for (var j = 0; j < 30; j++) a.push(j);"
     " var os = [a, new Float64Array(a), new Proxy(a, {}), new Int32Array(30)], r = [];"
     " for (var k = 0; k < 8; k++) r.push(f(a, 30), w(a.slice(), 30)); for (var k = 0; k < 24; k++) r.push(f(os[k % 4], 30), w(os[(k + 1) % 4], 30), args(k, 2, 3, 4)); print(r.join(' '));"},
    {"elements read for no number operator, of arrays, then of strings and plain objects",
     "function j(a, n) { var t = ''; for (var i = 0; i < n; i++) if (a[i] !== undefined) t += a[i]; return t; }"
     " var os = [['a', {}, null, 'b'], 'text', {0: 'x', 2: 'y'}, [1, , 3]], r = [];"
     " for (var k = 0; k < 8; k++) r.push(j(os[0], 4)); for (var k = 0; k < 24; k++) r.push(j(os[k % 4], 4)); print(r.join(' '));"},
};

// Bases a loop's head proves typed arrays of one kind: their accesses go straight to the kind's
// code, the bound and the buffer's store still tested at each. Bases the loop reads afresh that
// held typed arrays test that kind first.
const Fall TA_KOPF[] = {
    {"bases read afresh in the loop that turn into an Array, another kind, a string and a view",
     "function F() { this.m = new Uint8Array(256); this.f = new Float32Array(64); }"
     " F.prototype.run = function (n) { var s = 0; for (var i = 0; i < n; i++) { this.m[i & 255] = (this.m[(i + 1) & 255] + i) & 0xff;"
     " s += this.m[i & 255] + this.f[i & 63]; this.f[i & 63] = s * 0.5 % 1000; if (i == n - 3) this.f = this.m; } return s; };"
     " var ms = [[5, 6, 7], new Int16Array(256), 'abc', new Uint8Array(new ArrayBuffer(300), 7), new Uint8Array(256)], r = [];"
     " for (var k = 0; k < 15; k++) { var o = new F(); if (k > 4) o.m = ms[k % 5]; r.push(o.run(300), Array.prototype.slice.call(o.m, 0, 4).join()); }"
     " print(r.join(' '));"},
    {"typed arrays of each kind read past their ends, then another kind, an Array, a view and a detached buffer",
     "function f(a, n) { var s = 0; for (var i = -1; i < n; i++) { s += a[i] | 0; a[i] = i * 37 - 7.5; } return s; }"
     " var ks = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array, Float32Array, Float64Array], r = [];"
     " for (var k = 0; k < 9; k++) { var a = new ks[k](20); for (var t = 0; t < 3; t++) r.push(f(a, 22));"
     " r.push(f(new ks[(k + 1) % 9](8), 8), f([1, 2, 3], 3), f(a.subarray(3, 9), 8), Array.prototype.join.call(a)); }"
     " var d = new Float64Array(16); r.push(f(d, 16)); $262.detachArrayBuffer(d.buffer); r.push(f(d, 16), d.length); print(r.join(' '));"},
    {"a view's buffer detached, refilled or left by a call in the body",
     "function f(a, n, g) { var s = 0; for (var i = 0; i < n; i++) { s += a[i] | 0; a[i] = s + 250; if (i == 5) g(a); } return s; }"
     " var gs = [function (x) { $262.detachArrayBuffer(x.buffer); }, function (x) { x.fill(9); }, function () {}], r = [];"
     " for (var k = 0; k < 12; k++) { var a = new Uint8Array(new ArrayBuffer(40), 4, 16); r.push(f(a, 18, gs[k % 3]), Array.prototype.join.call(a)); }"
     " print(r.join(' '));"},
    {"copies between typed arrays of other kinds: doubles, -0, NaN and wide values into integers, integers into floats",
     "function cp(d, s, n) { for (var i = 0; i < n; i++) d[i] = s[i]; return Array.prototype.join.call(d); }"
     " var src = new Float64Array([300.7, -0, NaN, 1e20, -129.5, 65535.9, 4294967296.5, -2147483649, 0.5, Infinity]);"
     " var u = new Uint32Array([4294967295, 2147483648, 1, 0, 77, 16777217, 3, 9, 8, 7]), r = [];"
     " for (var t = 0; t < 6; t++) r.push(cp(new Int8Array(10), src, 10), cp(new Uint16Array(10), src, 10), cp(new Int32Array(10), src, 10),"
     " cp(new Float32Array(10), u, 10), cp(new Float64Array(10), u, 10), cp(new Uint8ClampedArray(10), src, 10), cp(new Int16Array(10), u, 10));"
     " print(r.join(' '));"},
};

TEST(JitTiers, ArraysProvedAtALoopHeadAgreeWhenTheBaseChangesAndTheHeadFallsBack) {
    for (uint32_t stress : {0u, 1u}) {
        gc::set_stress(stress);
        for (const Fall& f : FELD_KOPF) {
            Lauf bc = laufen_folge({f.src}, false);
            Lauf jit = laufen_folge({f.src}, true, 0, 4);
            EXPECT_EQ(int(jit.end), int(bc.end)) << f.name << ": " << jit.message;
            EXPECT_EQ(jit.printed, bc.printed) << f.name;
            EXPECT_GT(jit.feld_bewiesen + jit.feld_aufgegeben, 0u) << f.name << ": no head proved an array";
        }
    }
    gc::set_stress(0);
    // Bases of other kinds drop the test of each loop once, and the loops' new units take every
    // later call: entries stay near one per call, not one per turn.
    Lauf jit = laufen_folge({FELD_KOPF[2].src}, true, 0, 4);
    EXPECT_EQ(jit.feld_aufgegeben, 2u);
    EXPECT_LT(jit.eintritte, 400u);
}

TEST(JitTiers, TypedArraysProvedAtALoopHeadAgreeWhenTheKindChangesOrTheBufferIsDetached) {
    for (uint32_t stress : {0u, 1u}) {
        gc::set_stress(stress);
        for (const Fall& f : TA_KOPF) {
            Lauf bc = laufen_folge({f.src}, false);
            Lauf jit = laufen_folge({f.src}, true, 0, 4);
            EXPECT_EQ(int(jit.end), int(bc.end)) << f.name << ": " << jit.message;
            EXPECT_EQ(jit.printed, bc.printed) << f.name;
            EXPECT_GT(jit.ta_gesehen, 0u) << f.name << ": no head found a typed array";
        }
    }
    gc::set_stress(0);
}

// Registers a loop reads in arithmetic and never writes, tested at its head for the tag they
// held when the loop's unit was made: later calls bring other types, -0, NaN and edge values.
const Fall INV_KOPF[] = {
    {"an invariant factor that is a double, then a small integer, -0, NaN, a string, undefined and an object",
     "function f(x, a, n) { var s = 0; for (var i = 0; i < n; i++) s = s * 0.5 + x[i] * a - a / 3; return s; }"
     " var x = [1.5, -0, 2, NaN, 3.25, 4, 5, 6], as = [0.25, 3, -0, NaN, '2', undefined, {valueOf: function () { return 1.5; }}, 1e300, 7], r = [];"
     " for (var k = 0; k < 36; k++) r.push(f(x, as[k % 9], 8)); print(r.join(' '));"},
    {"small-integer invariants in remainders, bit operations and compares, then past int32 and fractional",
     "function g(a, b, n) { var t = 0; for (var i = 0; i < n; i++) t += (i * b) % 7 + (i | b) - (a < i ? a : i) + (b & i); return t; }"
     " var bs = [3, 2147483647, 4503599627370495, 2.5, -1, -0], r = [];"
     " for (var k = 0; k < 30; k++) r.push(g(bs[(k + 1) % 6], bs[k % 6], 20)); print(r.join(' '));"},
    {"an invariant of an outer and an inner loop whose inner head falls back while the outer runs on",
     "function h(m, c) { var s = 0; for (var j = 0; j < 4; j++) { for (var i = 0; i < m.length; i++) s += m[i] * c + j; if (j == 1) m = [c, 1]; } return s; }"
     " var cs = [0.5, 0.5, 2, 'k', 0.5, -0], r = []; for (var k = 0; k < 24; k++) r.push(h([1, 2.5, 3, 4], cs[k % 6])); print(r.join(' '));"},
    {"a register the body writes on one turn is no invariant",
     "function w(a, n) { var s = 0; for (var i = 0; i < n; i++) { s += a * i - a; if (i == 5) a = i == 5 ? 'x' : 1.5; } return s; }"
     " var r = []; for (var k = 0; k < 12; k++) r.push(w(k % 2 ? 0.75 : 3, 9)); print(r.join(' '));"},
};

TEST(JitTiers, InvariantNumbersTestedAtALoopHeadAgreeWhenTheirTypeChanges) {
    for (uint32_t stress : {0u, 1u}) {
        gc::set_stress(stress);
        for (const Fall& f : INV_KOPF) {
            Lauf bc = laufen_folge({f.src}, false);
            Lauf jit = laufen_folge({f.src}, true, 0, 4);
            EXPECT_EQ(int(jit.end), int(bc.end)) << f.name << ": " << jit.message;
            EXPECT_EQ(jit.printed, bc.printed) << f.name;
        }
    }
    gc::set_stress(0);
    // A factor of a new type on most calls drops the head's test once; the loop's new unit then
    // takes every later call.
    Lauf jit = laufen_folge({INV_KOPF[0].src}, true, 0, 4);
    EXPECT_EQ(jit.feld_aufgegeben, 1u);
    EXPECT_LT(jit.eintritte, 200u);
}

// A double carried to the next turn's arithmetic in XMM15, its register boxed as before.
const Fall TRAEGER[] = {
    {"a relaxation sweep whose last value feeds the next cell's sum",
     "var x = [], x0 = []; for (var i = 0; i < 40; i++) { x.push(i % 3 ? 0.5 : 0); x0.push((i % 7) * 0.25 + 0.1); }"
     " function ls(a, invC) { for (var k = 0; k < 3; k++) { var lastX = x[0]; for (var i = 1; i < 39; i++)"
     " lastX = x[i] = (x0[i] + a * (lastX + x[i + 1] + x[i - 1])) * invC; } return lastX; }"
     " var r = []; for (var n = 0; n < 6; n++) r.push(ls(n % 2 ? 1 : 0.5, 0.25)); print(r.join(' '), x.slice(30).join(' '));"},
    {"a carried register that holds a small integer, -0, NaN, Infinity, a string or an object on some turns",
     "var v = [0.5, 2, -0, NaN, Infinity, -Infinity, 'str', {valueOf: function () { return 3.25; }}, null, undefined, 1e308,"
     " 4503599627370496, -1.5], r = []; for (var n = 0; n < 3; n++) { var l = 0.75; for (var i = 0; i < 60; i++) {"
     " var t = v[(i * 7 + n) % v.length]; l = (l + 1.5) * 0.5; if (i % 11 == 4) l = t; if (i % 13 == 6) l = l * -0;"
     " r.push(l, 1 / (l * 1)); } print(r.slice(-40).join(' ')); }"},
    {"a carried double read after a loop left by break or return",
     "function f(n, c) { var l = 0.1, s = 0; for (var i = 0; i < n; i++) { s = s + l; l = (l * c + i) * 0.5; l = l - 0.125;"
     " if (l > 1e6) break; if (i == 77) return 'ret ' + l + ' ' + s; } return [l, s].join(); }"
     " var r = []; for (var k = 0; k < 20; k++) r.push(f(40 + k * 3, k % 3 ? 1.5 : 3.5)); print(r.join('|'));"},
    {"a carried double captured by a closure, the loop left by a throw",
     "function g(n) { var l = 0.3; var get = function () { return l; }; for (var i = 0; i < n; i++) {"
     " l = (l + get()) * 0.75 + i; if (l > 500 && n > 30) throw new Error('big ' + l); } return get(); }"
     " var q = []; for (var k = 0; k < 12; k++) { try { q.push(g(10 + k * 4)); } catch (e) { q.push(e.message); } } print(q.join('|'));"},
    {"two carried doubles written twice in a turn and stored in a new array every turn",
     "var r = [], l = 0.5, m = 0.25; for (var i = 0; i < 90; i++) { var z = [l, m]; l = (l + m * 0.5) * 1.25 - (i & 3);"
     " m = (m + l) * 0.125; r.push(z[0] === l, l.toFixed(4), (m * 1e6 | 0)); } print(r.slice(-30).join(' '), l, m);"
     " var w = 0.5, o = []; for (var i = 0; i < 50; i++) { w = w * 2 + 0.5; o.push(w); w = w / 3; o.push(w % 1); } print(o.slice(-12).join(' '));"},
    {"calls between the producer and the next turn's reader, and equal bits in another record",
     "var l = 0.5, m = 0, r = []; for (var i = 0; i < 70; i++) { var s = Math.sin(i) + Math.sqrt(i); l = (l + s) * 0.5;"
     " if (i % 4 == 1) { m = l * 1; l = m; } if (i % 9 == 2) l = String(l).length + 0.5; r.push(l); } print(r.slice(-20).join(' '));"},
};

TEST(JitTiers, DoublesCarriedToTheNextTurnAgree) {
    for (uint32_t stress : {0u, 1u}) {
        gc::set_stress(stress);
        for (const Fall& f : TRAEGER) {
            gleich(f.name, f.src);
            gleich(f.name, std::string("(function () { ") + f.src + " })();");
        }
    }
    gc::set_stress(0);
}

// A result the next instruction reads from RAX instead of its register.
const Fall RAX_FAELLE[] = {
    {"a result whose instruction takes its slow path and changes the type its reader sees",
     "var v = [1, 2, 'x', 4.5, null, {valueOf: function () { return 7; }}, 2147483647, -0, 4503599627370495, undefined], r = [];"
     " for (var n = 0; n < 3; n++) for (var i = 0; i < v.length; i++) { var t = v[i] + 1; var u = t * 2; var w = u - t; var q = w & 5;"
     " r.push(t, u, w, q >> 1, q); } print(r);"},
    {"an exception thrown between a result and its reader",
     "var k = 0, o = {get p() { if (k % 5 === 3) throw new Error('e' + k); return k; }}, b = {valueOf: function () { if (k % 7 === 2) throw new RangeError('v' + k); return 3; }}, r = [];"
     " for (k = 0; k < 30; k++) { var t = k * 3; try { var u = o.p + t; var w = u | b; r.push(u & 7, w, t); } catch (e) { r.push(e.message, t, u); } } print(r);"},
    {"collections between boxed results and their readers",
     "var r = [], x = 0.5; for (var i = 0; i < 80; i++) { var t = x * 1.5; var u = t + i; var s = u / 3; var z = [s, t]; x = s - (s | 0) + 0.25;"
     " r.push(t.toFixed(3), u > 10, s, z[0] === s); } print(r.slice(-20));"},
    {"results read at jump landings, loop heads and both ways of a branch",
     "var r = 0; for (var i = 0; i < 50; i++) { var t = i & 7; if (t > 3) t = t * 2; else t = t - 1; r = r + t; while (t > 0) t = t - 3; r = r + t;"
     " do { t = t + 1; } while (t < 2); r = r * 3 % 1000003 + t; } print(r);"},
    {"increments and moves feeding the next instruction near the small integers' edge",
     "var a = [], i = 0, j = 10; for (var n = 0; n < 30; n++) { var m = i; a.push(i++ + j, ++i * 2, j-- - i, --j | 0, m);"
     " if (n == 15) i = 4503599627370493; if (n == 20) j = -4503599627370494; } print(a);"},
    {"bitwise operators, sums and products taking the operand RAX holds first",
     "var v = [3, 5.5, '6', -1, 2147483648, {valueOf: function () { return 12; }}, null, -0, 1e20], r = [];"
     " for (var n = 0; n < 2; n++) for (var i = 0; i < v.length; i++) { var m = 255, x = v[i]; var t = x & 7; var q = m & t; var o = (t | 8) ^ m;"
     " var y = v[(i + 1) % v.length] | 0; var z = m ^ y; var k = (i & 15) + (n & 3); var s = (i & 7) + k; var p = (k & 255) * (s & 255); var w = (s & 255) * p;"
     " r.push(t, q, o, y, z, s, p, w, x | q, m & x); } print(r);"},
    {"a result read as the object of the next access",
     "var os = [{a: 1}, {a: 2, b: 3}, 'str', [4], null, {get a() { return this.b; }, b: 9}], r = [];"
     " for (var i = 0; i < 30; i++) { var o = os[i % 6]; try { r.push(o.a, o.length, o.b); } catch (e) { r.push(e.name); } } print(r);"},
};

TEST(JitTiers, ResultsTakenFromRaxByTheNextInstructionAgreeAndRefuseNothing) {
    for (uint32_t stress : {0u, 1u}) {
        gc::set_stress(stress);
        for (const Fall& f : RAX_FAELLE) {
            for (const std::string& src : {std::string(f.src), std::string("(function () { ") + f.src + " })();"}) {
                gleich(f.name, src);
                // A body holding try is refused for that alone.
                if (src.find("try") == std::string::npos || src[0] != '(') {
                    EXPECT_EQ(laufen(src, true).abgelehnt, 0u) << f.name;
                }
            }
        }
    }
    gc::set_stress(0);
}

// Results whose frame word is left unwritten because the next instruction, a move, a return, a
// sum, difference, shift or bitwise operator, takes them from RAX and nothing reads them after:
// readers whose tag tests fail (their stubs must write the word), products whose -0 takes a cold
// block back into the reader, values read again, joins, readers that meet other values, throws
// behind the reader, collections, generator and async bodies.
const Fall WEG_FAELLE[] = {
    {"chains of masked sums, shifts and bitwise operators",
     "var r = [], s = 0; for (var i = 0; i < 300; i++) { var j = i * 7; s = (s + (((i & 255) + (j & 255)) << 3) - ((j >> 2) & 63)) & 0xffffff;"
     " s = s ^ (((i | 5) & 1023) + ((j ^ i) & 511)); if (i % 50 == 0) r.push(s); } print(r, s);"},
    {"a value the reader takes and a later instruction reads again",
     "var r = []; for (var i = 0; i < 200; i++) { var t = i & 7; var u = t + 1; var v = (i >> 1) & 3; var w = (v << 2) - v;"
     " if (i % 40 == 0) r.push(t, u, v, w, t + u); } print(r);"},
    {"joins at the reader and right behind it",
     "var r = [], s = 0; for (var i = 0; i < 200; i++) { var x = ((i & 1) ? (i & 3) : (i & 5)) + 1; var y = (i & 15) + 2;"
     " if (i & 2) y = y ^ 1; s = (s + x + y) & 4095; } print(s);"},
    {"a reader's tag test that fails on a double, a string or an object hands the executor the value",
     "function g(xs, m, k) { var r = []; for (var i = 0; i < xs.length; i++) { var v = xs[i]; r.push((v + k) & m, (v - k) >> k, (v * k) ^ i); }"
     " return r.join(); } var xs = [], ys = []; for (var i = 0; i < 300; i++) { xs.push(i < 250 ? i : i + 0.5);"
     " ys.push(i < 250 ? i : (i & 1 ? 's' + i : {valueOf() { return 9; }})); } print(g(xs, 7, 1).slice(-200), g(ys, 7, 1).slice(-200));"},
    {"readers whose other operand turns into a double or a string",
     "var vs = [1, 2.5, 'a', 3, -0, 1e20], r = []; for (var i = 0; i < 120; i++) { var o = vs[i % 6];"
     " var a = ((i & 7) + o); var b = ((i & 3) | 0) - o; if (i % 20 < 6) r.push(a, b); } print(r);"},
    {"a throw behind the reader leaves the function",
     "function f(n) { var s = 0; for (var i = 0; i < n; i++) { s = (s + ((i & 63) << 2)) & 65535; if (i == 150) throw new Error('at ' + s); } return s; }"
     " var r = []; for (var k = 0; k < 3; k++) { try { r.push(f(100 + 40 * k)); } catch (e) { r.push(e.message); } } print(r);"},
    {"collections between the reader and the next use of its result",
     "var r = []; for (var i = 0; i < 300; i++) { var a = {v: (i & 31) + 3}; var b = [((i >> 2) & 15) - 1, 'x' + (i & 7)];"
     " if (i % 60 == 0) r.push(a.v, b[0], b[1]); } print(JSON.stringify(r));"},
    {"a generator body's loops",
     "function* g(n) { var s = 0; for (var i = 0; i < n; i++) s = (s + ((i & 127) ^ 5) + 1) & 8191; yield s;"
     " for (var i = 0; i < n; i++) s = (s - ((i >> 1) & 31)) | 0; yield s; }"
     " var r = []; for (var k = 0; k < 3; k++) for (var v of g(200 + k)) r.push(v); print(r);"},
    {"products of a shifted and a masked word feeding sums and differences, -0 among them",
     "function am(x, v) { var xh = x >> 14, xl = x & 0x3fff, l = v & 0x3fff, h = v >> 14; var m = xh * l + h * xl; var c = (m >> 3) + xh * h;"
     " var d = xh * l - h; return [m, 1 / m, c, 1 / c, d, 1 / d]; } var r = []; for (var i = 0; i < 400; i++) { var k = i % 50;"
     " var x = k == 7 ? -16384 * 3 : k == 9 ? -16384 * 3 + 5 : (i * 2654435761) | 0; var v = k == 7 || k == 8 ? -16384 * 5 : k == 9 ? 16384 * 7 : (i * 40503 + 12345) | 0;"
     " r.push(am(x, v).join()); } print(r.slice(0, 10), r.slice(-60));"},
    {"moves and returns of a result just made, from bodies called in loops",
     "function f(x) { return (x & 255) + 1; } function g(o) { var t = o.p | 0; return t; } function h(v, i) { var a = v; var b = a; return b; }"
     " function j(a, b) { if (a & 1) return a & 3; var t = a & 12; if (a & 2) t = (b | 0) + 1; return t; } function q(o) { return o.p; }"
     " var r = [], s = 0; for (var i = 0; i < 300; i++) { var o = i % 40 == 3 ? {p: {valueOf() { return i; }}} : {p: i}; s = (s + f(i) + g(o)) & 65535;"
     " var x = i * 3; var y = x; var z = y; var jj = j(i, o.p), qq = q(i % 9 ? o : {get p() { return 'g' + i; }}), hh = h(i % 7 ? i : 'v' + i);"
     " if (i % 30 == 0 || i % 9 == 0) r.push(s, z, hh, h({k: i}).k, jj, qq); } print(r, s);"},
    {"an async function's loop",
     "async function f(n) { var s = 0; for (var i = 0; i < n; i++) s = (s + ((i & 63) << 1)) & 4095; await null;"
     " for (var i = 0; i < n; i++) s = (s ^ ((i & 15) + 7)) & 4095; return s; }"
     " var r = []; f(300).then(function (v) { r.push(v); print(r); });"},
};

TEST(JitTiers, ResultsWhoseStoreTheNextInstructionMakesUnneededAgree) {
    for (uint32_t stress : {0u, 1u}) {
        gc::set_stress(stress);
        for (const Fall& f : WEG_FAELLE) {
            for (const std::string& src : {std::string(f.src), std::string("(function () { ") + f.src + " })();"}) {
                gleich(f.name, src);
                // Bodies holding try, yield or await are refused for those alone.
                bool ohne = true;
                for (const char* wort : {"try", "yield", "await"}) ohne = ohne && src.find(wort) == std::string::npos;
                if (ohne) {
                    EXPECT_EQ(laufen(src, true).abgelehnt, 0u) << f.name;
                }
            }
        }
    }
    gc::set_stress(0);
}

TEST(JitEmit, ALoadOfRaxHoldingTheRegisterIsLeftOutAndOnlyJumpsBringingItMayLandThere) {
    jit::JitUnit u;
    jit::unit_neu(u);
    // A jump from before the store, landing behind it, ends what the store proved.
    x86::x_mov_r_imm(u.code, x86::W64, x86::RAX, 1);
    const uint64_t vorher = jit::jcc_feld(u, x86::CC_E);
    jit::speichere(u, 5, x86::RAX);
    jit::flicken_hier(u, vorher);
    uint64_t p = jit::pos(u);
    jit::lade(u, x86::RAX, 5);
    EXPECT_GT(jit::pos(u), p);
    // Straight on, the same register is not loaded again; another one is.
    jit::speichere(u, 3, x86::RAX);
    const uint64_t marke = jit::pos(u);
    jit::lade(u, x86::RAX, 3);
    EXPECT_EQ(jit::pos(u), marke);
    EXPECT_EQ(jit::rax_marke(u, marke), 4u);
    jit::lade(u, x86::RAX, 4);
    EXPECT_GT(jit::pos(u), marke);
    // A jump emitted where RAX held register 3 may land there, behind a conditional one too.
    jit::lade(u, x86::RAX, 3);
    const uint64_t mit = jit::jcc_feld(u, x86::CC_NE);
    const uint64_t auch = jit::jmp_feld(u);
    jit::flicken(u, mit, marke);
    jit::flicken(u, auch, marke);
    EXPECT_EQ(jit::unit_status(u), 0u);
    // One emitted where it held another register may not: the unit fails.
    jit::lade(u, x86::RAX, 4);
    jit::flicken(u, jit::jmp_feld(u), marke);
    EXPECT_NE(jit::unit_status(u), 0u);
    jit::unit_frei(u);
}

TEST(JitEmit, AJumpPatchedToAJumpWhoseLandingKeptRaxMustBringIt) {
    // The jump behind a fast path brings register 3 in RAX to a landing that keeps it, and one
    // jump brings nothing to a landing that ends it: a stub's way back to the first must bring
    // register 3 as well; to the second, anything may come.
    jit::JitUnit u;
    jit::unit_neu(u);
    jit::speichere(u, 3, x86::RAX);
    const uint64_t behalten = jit::pos(u);
    const uint64_t zu_behalten = jit::jmp_feld(u);
    jit::rax_vergessen(u);
    const uint64_t beendet = jit::pos(u);
    const uint64_t zu_beendet = jit::jmp_feld(u);
    jit::speichere(u, 3, x86::RAX);
    jit::flicken_hier(u, zu_behalten);
    const uint64_t p = jit::pos(u);
    jit::lade(u, x86::RAX, 3);
    EXPECT_EQ(jit::pos(u), p);
    jit::lade(u, x86::RAX, 4);
    jit::flicken_hier(u, zu_beendet);
    const uint64_t q = jit::pos(u);
    jit::lade(u, x86::RAX, 4);
    EXPECT_GT(jit::pos(u), q);
    jit::flicken(u, jit::jmp_feld(u), beendet);
    jit::lade(u, x86::RAX, 3);
    jit::flicken(u, jit::jmp_feld(u), behalten);
    EXPECT_EQ(jit::unit_status(u), 0u);
    jit::lade(u, x86::RAX, 4);
    jit::flicken(u, jit::jcc_feld(u, x86::CC_NE), behalten);
    EXPECT_NE(jit::unit_status(u), 0u);
    jit::unit_frei(u);
}

// Conditions in every branching form (if, while, do-while, &&, ||, ?:, !) on values of each
// kind the unit's ToBoolean routine settles itself, strings of either length made every way a
// string is made among them, and on the kinds it leaves to the executor's ToBoolean.
struct Wahrheit {
    const char* name;
    const char* werte;
    bool helfer;  // the executor's ToBoolean is called
};
const Wahrheit WAHRHEIT[] = {
    {"strings empty and not, literal, sliced, joined, repeated, built from units",
     "'', 'x', 'abc'.slice(1, 1), 'abc'.slice(1), 'ab' + 'cd', 'ab'.concat(''), [].join(), ['a', 'b'].join(''), 'x'.repeat(0),"
     " 'x'.repeat(3), String.fromCharCode(), String.fromCharCode(0), ('q' + 'r').substring(2), JSON.stringify('').slice(1, 1)",
     false},
    {"objects, arrays, functions, wrappers of false and empty strings",
     "{}, [], [0], function () {}, /x/, new Boolean(false), new String(''), new Number(0), Object.create(null)", false},
    {"doubles: zeros of either sign, NaN, fractions, infinities, the least denormal",
     "0.0, -0, 0 / -3, NaN, 0 / 0, 1.5, -1.5, 5e-324, Infinity, -Infinity, 0.5 + 0.5, 2 ** 53", false},
    {"undefined, null, booleans and small integers", "undefined, null, void 0, true, false, 0, 1, -1, 1 - 1", false},
    {"BigInts and symbols", "0n, 1n, -1n, 2n ** 70n, Symbol(), Symbol('')", true},
};

TEST(JitTiers, ConditionsOnEveryKindOfValueAgreeAndOnlyBigIntsAndSymbolsCallTheExecutorsToBoolean) {
    for (const Wahrheit& w : WAHRHEIT) {
        const std::string src = std::string("var vals = [") + w.werte +
                                "], r = []; for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) { var v = vals[i], s = 0, n = 0;"
                                " if (v) s += 1; else s += 2; while (v) { s += 4; break; } do { n++; } while (v && n < 3);"
                                " s += (v && 8) === 8 ? 8 : 16; s += (v || 16) === v ? 32 : 64; s += v ? 128 : 256; s += !v ? 512 : 1024;"
                                " if (!v) s += 2048; r.push(s + n * 4096); } print(r.join(' '));";
        gleich(w.name, src);
        interp::jit_zaehlen_setzen(1);
        const uint64_t vorher = interp::jit_zaehler(interp::JIT_ZAEHLER_WAHR);
        (void)laufen(src, true);
        const uint64_t gerufen = interp::jit_zaehler(interp::JIT_ZAEHLER_WAHR) - vorher;
        interp::jit_zaehlen_setzen(0);
        if (w.helfer) EXPECT_GT(gerufen, 0u) << w.name;
        else EXPECT_EQ(gerufen, 0u) << w.name;
    }
}

TEST(JitTiers, IndexingAStringStaysInGeneratedCode) {
    // An element read of a string takes the slow path: it proves nothing about its base, so the
    // code behind it never leaves to the executor on each turn.
    const char* src =
        "function f(s) { var n = 0; for (var i = 0; i + 1 < s.length; i++) { if (s[i] === s[i + 1]) n++; n += s[i] === 'o' ? 1 : 0; } return n; }"
        "var t = 0; for (var k = 0; k < 200; k++) t += f('the quick brown fox jumps over the lazy dog, aabbcc'); print(t);";
    gleich("string elements", src);
    Lauf l = laufen(src, true);
    EXPECT_LT(l.eintritte, 1000u) << l.eintritte << " entries for 200 calls of 50 turns";
}

TEST(JitTiers, TheSameScriptsAgreeUnderCollectionAtEveryAllocation) {
    // Numbers boxed by generated code and slots emptied after a collection meet a collector that
    // runs at every allocation.
    const char* const ausgewaehlt[] = {FAELLE[1].src, FAELLE[2].src, FAELLE[8].src, FAELLE[10].src, FAELLE[14].src,
                                       FAELLE[19].src, FAELLE[20].src, FAELLE[44].src, FAELLE[45].src, FAELLE[46].src, FAELLE[47].src, FAELLE[48].src, FAELLE[50].src, FAELLE[52].src, FAELLE[53].src,
                                       FAELLE[56].src, FAELLE[57].src, FAELLE[58].src, FAELLE[59].src, FAELLE[60].src, FAELLE[61].src, FAELLE[62].src,
                                       FAELLE[std::size(FAELLE) - 1].src};
    gc::set_stress(1);
    for (const char* s : ausgewaehlt) gleich("stress", s);
    gc::set_stress(0);
}

// A budget tick clears the iteration and try levels a frame does not use; the levels in use stay:
// loops over iterators and try blocks whose bodies run across many ticks (and collections) go on
// where they were.
const Fall TICK_STUFEN[] = {
    {"for-of and for-in inside try blocks whose bodies outlast many ticks",
     "function lang(n) { var s = 0; for (var i = 0; i < n; i++) s = (s + i * 7) % 1009; return s; }"
     " function f(xs) { var r = []; try { for (var x of xs) { try { for (var k in x) { r.push(k, lang(3000 + x[k]));"
     " if (x[k] == 3) throw new Error('e' + k); } } catch (e) { r.push(e.message, lang(5000)); } } } finally { r.push('end'); }"
     " return r; } var xs = [{a: 1, b: 2}, {c: 3, d: 4}, {e: 5}]; var out = [];"
     " for (var j = 0; j < 3; j++) out.push(f(xs).join()); print(out.join('|'));"},
    {"an iterator's next and return read after ticks in the loop body",
     "var log = []; function it(n) { var i = 0; return { [Symbol.iterator]() { return this; },"
     " next() { return {value: i, done: i++ >= n}; }, return() { log.push('ret' + i); return {}; } }; }"
     " function g(m) { var s = 0; for (var a of it(m)) { for (var b of it(3)) { for (var t = 0; t < 4000; t++) s = (s + a * b + t) % 997;"
     " if (a == 2 && b == 1) break; } if (a == 3) break; } return s; } for (var j = 0; j < 3; j++) log.push(g(6)); print(log);"},
    // Registers up to a called body's count: block locals (the highest registers) and a call's
    // argument words held across long loops and calls that tick in the frame.
    {"a called body's highest registers in use across ticks",
     "function lang(n) { var s = 0; for (var i = 0; i < n; i++) s = (s + i * 7) % 1009; return s; }"
     " function g(n, out) { var a = {v: n}; for (var i = 0; i < 3; i++) { let b = [i, a]; let c = {w: 'c' + i};"
     " for (var t = 0; t < 3000; t++) a.v = (a.v + t) % 997; out.push(b[0], b[1].v, c.w, [i, c, b].concat([lang(500), c.w]).length); } return a.v; }"
     " var out = []; for (var j = 0; j < 4; j++) out.push(g(j, out)); print(out.join());"},
    // A called body's argument words, read after ticks, beside a forwarding body's.
    {"a called body's arguments read after ticks, beside a forwarding body",
     "function g(a, b) { var s = 0; for (var t = 0; t < 4000; t++) s = (s + t * a) % 997;"
     " var r = [s, arguments.length, arguments[0], arguments[2], a + b]; for (var t = 0; t < 3000; t++) s = (s + t) % 991;"
     " return r.concat(Array.prototype.slice.call(arguments, 1), s).join(); }"
     " function h() { return g.apply(this, arguments); } var out = [];"
     " for (var j = 0; j < 4; j++) out.push(g(j, 'x', {k: j}, 4), h(j, j + 1, j + 2), h(j)); print(out.join('|'));"},
};

TEST(JitTiers, LevelsInUseOutlastTheTicksThatClearTheRest) {
    gleich_unter_druck(TICK_STUFEN);
}

// Calls whose result register the code reads again only on some paths: after a loop left by
// break or a labelled continue, behind a branch, in a later turn, in a callee's catch or
// finally, and where a collection runs inside the call chain.
const Fall UNGELESEN[] = {
    {"a result read after a break, beside results no one reads",
     "function f(i) { return {v: i}; } function g(n) { var r; for (var i = 0; i < n; i++) { f(i); r = f(i + 1);"
     " if (i == 3) break; f(i); } f(n); return [r.v, i]; } var out = []; for (var j = 0; j < 4; j++) out.push(g(5 + j).join()); print(out.join('|'));"},
    {"a result read on one path of a branch and in the next turn",
     "function f(i) { return [i, i * 2]; } function g(n) { var t = null, s = 0; outer: for (var i = 0; i < n; i++) {"
     " for (var k = 0; k < 3; k++) { if (k == 1) continue outer; if (i & 1) t = f(i); else f(k); } s += t ? t[1] : 0; }"
     " return s + (t ? t[0] : -1); } var out = []; for (var j = 0; j < 4; j++) out.push(g(6 + j)); print(out.join());"},
    {"results of calls that throw, read in a catch and a finally",
     "function f(i) { if (i % 3 == 2) throw new Error('x' + i); return {v: i}; }"
     " function h(i) { var r = 'none'; try { f(i); r = f(i + 1).v; } catch (e) { r = e.message; } finally { r += '!'; } return r; }"
     " function g(n) { var out = []; for (var i = 0; i < n; i++) { h(i); out.push(h(i)); } return out.join(); } print(g(7));"},
    {"results no one reads of calls that collect deep in the chain",
     "function leaf(d) { var a = []; for (var i = 0; i < 40; i++) a.push({i: i, d: d}); return a; }"
     " function deep(d) { if (d == 0) return leaf(d); deep(d - 1); return deep(d - 1).length + d; }"
     " function g(n) { var s = 0; for (var i = 0; i < n; i++) { deep(4); s += deep(3); leaf(i); } return s; } print(g(5));"},
};

TEST(JitTiers, CallsWhoseResultNoOneReadsAgree) {
    gleich_unter_druck(UNGELESEN);
}

// A call's result that no one reads does not stay in its register: here the record the loop's
// drop() answers would otherwise live through the collection of the loop's next call.
TEST(JitTiers, ACallsUnreadResultKeepsNothingAlive) {
    if (gc::stress()) GTEST_SKIP();
    const std::string src =
        "function mk(n) { var a = []; for (var i = 0; i < n; i++) a[i] = { i: i, p: [i, i] }; return { a: a }; }"
        "function drop(n) { return mk(n); }"
        "function run(base, n) { var grown = 0; for (var k = 0; k < 3; k++) { if (k < 2) drop(n); else grown = $262.gc() - base; }"
        " return grown < 400000 ? 'flat' : 'grew ' + grown; }"
        "for (var j = 0; j < 5; j++) run(0, 10); var base = $262.gc(); print(run(base, 20000));";
    const Lauf l = laufen(src, true);
    EXPECT_EQ(int(l.end), int(js_host::End::COMPLETED)) << l.message;
    EXPECT_EQ(l.printed, "flat\n");
}

TEST(JitTiers, ABudgetRunsOutInsideGeneratedCodeAsInTheExecutor) {
    // An endless loop ends on the step budget in both tiers, with the same error.
    gleich("endless loop", "var i = 0; while (true) { i++; }", 200000);
    gleich("endless do-while in a body", "function f(n) { var i = 0; do { i += 2; } while (i > n); return i; } f(5); f(5); f(0);", 200000);
    gleich("endless calls", "function f(x) { return x + 1; } var i = 0; for (;;) { i = f(i); }", 200000);
    // The step can run out at a call, whichever step that is.
    for (uint64_t steps : {100001u, 100002u, 100003u, 100004u, 100005u})
        gleich("endless method calls", "var o = {f(a, b) { return a + b; }}; var i = 0; for (;;) { i = o.f(i, 1); }", steps);
}

// The readiness check runs once per process, so its failure is watched in a fresh one: a realm
// without its global object fails the layout self-test, and a hot loop then runs in the bytecode
// tier to its right result with the reason kept for the statistics line.
TEST(JitReadiness, AFailedLayoutSelfTestLeavesTheBytecodeTierInChargeAndNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        jit::jit_installieren();
        jit::jit_schwelle(1);
        jit::jit_schwelle_fn(1);
        js_host::Host* h = js_host::host_open(1);
        if (h == nullptr || !js_host::host_new_realm(*h)) std::exit(100);
        val::JsObj* global = h->realm->global;
        h->realm->global = nullptr;
        js_host::Outcome o = js_host::host_run_script(
            *h, "(function () { var s = 0; for (var i = 0; i < 1000; i++) s += i; if (s !== 499500) throw 1; })();");
        h->realm->global = global;
        const uint32_t code = interp::jit_bereit_grund() | (interp::jit_bereitschaft() << 3) |
                              (interp::jit_an() << 5) | (o.end == js_host::End::COMPLETED ? 64 : 0);
        js_host::host_close(h);
        std::exit(int(code));
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(int(interp::JIT_GRUND_LAGE | (2u << 3) | 64u)), "");
}

// ---------------------------------------------------------------------------------------------
// The driver on hand-built ranges

class JitDriver : public ::testing::Test {
public:
    void SetUp() override {
        // A first run fills the helper table through the executor's readiness check.
        Lauf l = laufen("var s = 0; for (var i = 0; i < 3; i++) s += i;", true);
        ASSERT_GT(l.uebersetzt, 0u);
        st = jit::jit_neu();
        ASSERT_NE(st, nullptr);
        bc::bc_new(bcs);
        ASSERT_EQ(bc::bc_init(bcs), STATUS_OK);
    }
    void TearDown() override {
        jit::jit_test_wachstum(0, 0);
        jit::jit_frei(st);
        bc::bc_free(bcs);
    }
    uint64_t emit(uint32_t op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t imm = 0) {
        uint64_t at = bcs.code.len;
        mem::cp_push(bcs.code, bc::bc_insn_word(op, a, b, c));
        mem::cp_push(bcs.code, imm);
        return at;
    }
    uint64_t uebersetzen(uint64_t start, uint64_t end, uint8_t modus) {
        return jit::uebersetzen(st, &bcs, start, end, 0, modus);
    }
    jit::JitState* st = nullptr;
    bc::BcState bcs{};
};

// Enters code(regs, frame, realm) with known words in the callee-saved registers and writes what
// they hold after the return to out[0..4] (RBX, R12, R13, R14, R15): generated code must give
// its C++ caller every one of them back.
asm(R"(
    .text
    .p2align 4
jit_test_waechter:
    push %rbx
    push %rbp
    push %r12
    push %r13
    push %r14
    push %r15
    push %r8
    mov %rdi, %rax
    mov %rsi, %rdi
    mov %rdx, %rsi
    mov %rcx, %rdx
    movabs $0x1111111111111110, %rbx
    movabs $0x2222222222222220, %r12
    movabs $0x3333333333333330, %r13
    movabs $0x4444444444444440, %r14
    movabs $0x5555555555555550, %r15
    call *%rax
    pop %r8
    mov %rbx, 0(%r8)
    mov %r12, 8(%r8)
    mov %r13, 16(%r8)
    mov %r14, 24(%r8)
    mov %r15, 32(%r8)
    pop %r15
    pop %r14
    pop %r13
    pop %r12
    pop %rbp
    pop %rbx
    ret
)");
extern "C" uint64_t jit_test_waechter(uint64_t code, uint64_t* regs, void* frame, void* realm, uint64_t* out)
    __asm__("jit_test_waechter");

TEST_F(JitDriver, GeneratedCodeGivesItsCallerTheCalleeSavedRegistersBack) {
    // A body returns register 1 (a copy of register 2); a loop over the same two instructions
    // leaves at the return. Both through the executor's entry, whose registers R13 to R15 the
    // second entry (the one calls from generated code take) does not save.
    const uint64_t a = emit(bc::OP_MOV, 1, 2);
    const uint64_t r = emit(bc::OP_RET, 0, 1);
    for (uint8_t modus : {jit::MODUS_RUMPF, jit::MODUS_SCHLEIFE}) {
        SCOPED_TRACE(int(modus));
        const uint64_t code = uebersetzen(a, r + 2, modus);
        ASSERT_NE(code, 0u);
        uint64_t regs[4] = {0, 0, 0x7770, 0};
        interp::BcFrame f{};
        f.registers = regs;
        f.undefined_value = 0x100;
        f.true_value = 0x200;
        f.false_value = 0x300;
        uint64_t out[5] = {};
        const uint64_t w = jit_test_waechter(code, regs, &f, reinterpret_cast<void*>(uintptr_t(0x400)), out);
        EXPECT_EQ(regs[1], 0x7770u);
        if (modus == jit::MODUS_RUMPF) {
            EXPECT_EQ(w, jit::W_RUECKGABE);
            EXPECT_EQ(f.result, 0x7770u);
        } else {
            EXPECT_EQ(w, r);
        }
        const uint64_t erwartet[5] = {0x1111111111111110u, 0x2222222222222220u, 0x3333333333333330u,
                                      0x4444444444444440u, 0x5555555555555550u};
        for (int i = 0; i < 5; i++) EXPECT_EQ(out[i], erwartet[i]) << "register " << i;
    }
}

TEST_F(JitDriver, RangesOutOfBoundsOrOfMixedParityAreRefused) {
    const uint64_t a = emit(bc::OP_MOV, 1, 2);
    const uint64_t e = emit(bc::OP_RETU);
    EXPECT_EQ(uebersetzen(a, e + 3, jit::MODUS_RUMPF), 0u);
    EXPECT_EQ(jit::jit_ablehnung().grund, jit::GRUND_BEREICH);
    EXPECT_EQ(uebersetzen(a, e + 1, jit::MODUS_RUMPF), 0u);
    EXPECT_EQ(uebersetzen(e, a, jit::MODUS_RUMPF), 0u);
    EXPECT_EQ(jit::jit_n_oktette(st), 0u);
    EXPECT_NE(uebersetzen(a, e + 2, jit::MODUS_RUMPF), 0u);
}

TEST_F(JitDriver, FourThousandInstructionsAreTranslatedAndOneMoreIsRefused) {
    const uint64_t a = bcs.code.len;
    for (int i = 0; i < 3999; i++) emit(bc::OP_MOV, 1, 2);
    emit(bc::OP_RETU);
    EXPECT_NE(uebersetzen(a, bcs.code.len, jit::MODUS_RUMPF), 0u);
    emit(bc::OP_RETU);
    EXPECT_EQ(uebersetzen(a, bcs.code.len, jit::MODUS_RUMPF), 0u);
    EXPECT_EQ(jit::jit_ablehnung().grund, jit::GRUND_LAENGE);
}

// Try levels are the executor's, set and taken by cold calls in a body and a loop alike; a body
// holding one is refused when the table has no helper that catches at the status exit.
TEST_F(JitDriver, TryRunsColdInABodyAndALoopAndIsRefusedInABodyWithoutTheCatch) {
    const uint64_t a = emit(bc::OP_TRY, 0, 0, 0, 0);
    emit(bc::OP_ENDTRY);
    const uint64_t j = emit(bc::OP_JMP, 0, 0, 0, uint32_t(a));
    EXPECT_NE(uebersetzen(a, j + 2, jit::MODUS_RUMPF), 0u);
    EXPECT_NE(uebersetzen(a, j + 2, jit::MODUS_SCHLEIFE), 0u);
    const uint64_t fang = interp::g_jit_tafel[jit::K_FANG];
    interp::g_jit_tafel[jit::K_FANG] = 0;
    const uint64_t b = emit(bc::OP_TRY, 0, 0, 0, 0);
    emit(bc::OP_ENDTRY);
    const uint64_t k = emit(bc::OP_JMP, 0, 0, 0, uint32_t(b));
    EXPECT_EQ(uebersetzen(b, k + 2, jit::MODUS_RUMPF), 0u);
    EXPECT_EQ(jit::jit_ablehnung().grund, jit::GRUND_OPCODE);
    EXPECT_EQ(jit::jit_ablehnung().opcode, uint32_t(bc::OP_TRY));
    EXPECT_NE(uebersetzen(b, k + 2, jit::MODUS_SCHLEIFE), 0u);
    interp::g_jit_tafel[jit::K_FANG] = fang;
}

// A refusal is found before any code is made: a long body with a try at its end leaves the code
// store as it was, and the refusal names the first refused instruction in code order.
TEST_F(JitDriver, RefusedOpcodesLateInALongBodyEmitNothingAndNameTheFirst) {
    const uint64_t a = bcs.code.len;
    for (int i = 0; i < 3000; i++) emit(bc::OP_MOV, 1, 2);
    emit(bc::OP_ITEMS, 1, 2);
    emit(bc::OP_TRY, 0, 0, 0, 0);
    emit(bc::OP_RETU);
    const uint64_t vorher = jit::jit_n_oktette(st);
    EXPECT_EQ(uebersetzen(a, bcs.code.len, jit::MODUS_RUMPF), 0u);
    EXPECT_EQ(jit::jit_ablehnung().grund, jit::GRUND_OPCODE);
    EXPECT_EQ(jit::jit_ablehnung().opcode, uint32_t(bc::OP_ITEMS));
    EXPECT_EQ(jit::jit_n_oktette(st), vorher);
    const uint64_t b = bcs.code.len;
    for (int i = 0; i < 100; i++) emit(bc::OP_MOV, 1, 2);
    emit(bc::OP_POPENV);
    emit(bc::OP_YIELD, 1);
    emit(bc::OP_RETU);
    EXPECT_EQ(uebersetzen(b, bcs.code.len, jit::MODUS_RUMPF), 0u);
    EXPECT_EQ(jit::jit_ablehnung().opcode, uint32_t(bc::OP_YIELD));
    EXPECT_EQ(jit::jit_n_oktette(st), vorher);
}

// A finally block's route jumps and block environments are translated in a body as in a loop; a
// generator's yield is refused in both.
TEST_F(JitDriver, FinallyRoutesAndBlockEnvironmentsAreTranslatedAndAYieldIsRefused) {
    for (uint8_t modus : {jit::MODUS_RUMPF, jit::MODUS_SCHLEIFE}) {
        const uint64_t a = emit(bc::OP_TRY, 2, 0, 0, 0);
        emit(bc::OP_PUSHENV, 1, 0, bc::ENV_BLOCK, 0);
        emit(bc::OP_ITERENV);
        emit(bc::OP_POPENV, 1);
        emit(bc::OP_ENDTRY);
        const uint64_t jk = emit(bc::OP_JK, 0, 3, 2, 0);
        const uint64_t j = emit(bc::OP_JMP, 0, 0, 0, uint32_t(a));
        bcs.code.ptr[a + 1] = uint32_t(jk);
        bcs.code.ptr[jk + 1] = uint32_t(a);
        EXPECT_NE(uebersetzen(a, j + 2, modus), 0u) << int(modus);
        const uint64_t y = emit(bc::OP_PUSHENV, 1, 0, bc::ENV_BLOCK, 0);
        emit(bc::OP_YIELD, 1);
        const uint64_t k = emit(bc::OP_JMP, 0, 0, 0, uint32_t(y));
        EXPECT_EQ(uebersetzen(y, k + 2, modus), 0u) << int(modus);
        EXPECT_EQ(jit::jit_ablehnung().grund, jit::GRUND_OPCODE);
        EXPECT_EQ(jit::jit_ablehnung().opcode, uint32_t(bc::OP_YIELD));
    }
}

TEST_F(JitDriver, UnknownOpcodesAndForOfSetUpAreRefusedNamingTheOpcode) {
    const uint64_t a = emit(bc::OP_LAST + 1);
    EXPECT_EQ(uebersetzen(a, a + 2, jit::MODUS_SCHLEIFE), 0u);
    EXPECT_EQ(jit::jit_ablehnung().opcode, bc::OP_LAST + 1);
    const uint64_t b = emit(bc::OP_ITEMS, 1, 2);
    EXPECT_EQ(uebersetzen(b, b + 2, jit::MODUS_SCHLEIFE), 0u);
    EXPECT_EQ(jit::jit_ablehnung().opcode, uint32_t(bc::OP_ITEMS));
}

TEST_F(JitDriver, ColdInstructionsShareOneHelperCallPerUnit) {
    // Each cold instruction loads its word, imm and next and calls the unit's shared tail: 21
    // bytes a site, where the helper call, status and position checks inline took about 60.
    auto groesse = [&](int n) {
        jit::JitState* eigen = jit::jit_neu();
        const uint64_t a = bcs.code.len;
        for (int i = 0; i < n; i++) emit(bc::OP_PUSHENV);
        const uint64_t j = emit(bc::OP_JMP, 0, 0, 0, uint32_t(a));
        EXPECT_NE(jit::uebersetzen(eigen, &bcs, a, j + 2, 0, jit::MODUS_SCHLEIFE), 0u);
        const uint64_t n_okt = jit::jit_n_oktette(eigen);
        jit::jit_frei(eigen);
        return n_okt;
    };
    EXPECT_EQ(groesse(1), 4096u);
    EXPECT_LE(groesse(1000), 1000u * 21 + 4096u);
}

TEST_F(JitDriver, ArithmeticSitesCallTheUnitsSharedNumberRoutines) {
    // The double paths of arithmetic and the boxing of a double are emitted once per unit: a site
    // keeps its small-integer path inline and calls the routine for the rest. Inline, an ADD
    // site took about 430 bytes; with the routines about 160, its slow-path stub included.
    struct Art {
        uint32_t op, a, b, c;
        uint64_t grenze;  // bytes a site may take, its slow-path stub included
    };
    const Art arten[] = {{bc::OP_ADD, 1, 2, 3, 170}, {bc::OP_SUB, 1, 2, 3, 135}, {bc::OP_MUL, 1, 2, 3, 165}, {bc::OP_BIN, 1, 2, 3, 60}};
    for (const Art& art : arten) {
        auto groesse = [&](int n) {
            jit::JitState* eigen = jit::jit_neu();
            const uint64_t a = bcs.code.len;
            for (int i = 0; i < n; i++) emit(art.op, art.a, art.b, art.c, art.op == bc::OP_BIN ? 55 : 0);
            const uint64_t j = emit(bc::OP_JMP, 0, 0, 0, uint32_t(a));
            EXPECT_NE(jit::uebersetzen(eigen, &bcs, a, j + 2, 0, jit::MODUS_SCHLEIFE), 0u);
            const uint64_t n_okt = jit::jit_n_oktette(eigen);
            jit::jit_frei(eigen);
            return n_okt;
        };
        const uint64_t eins = groesse(1), tausend = groesse(1000);
        EXPECT_LE(tausend, 1000u * art.grenze + eins) << "opcode " << art.op;
    }
}

TEST_F(JitDriver, UnitsStartAtOtherCacheLinesOfTheirPages) {
    // Units one after another each start a few cache lines further into their first page, so
    // that their entries do not all fall into the same cache sets; each runs from there.
    const uint64_t a = emit(bc::OP_MOV, 1, 2);
    const uint64_t r = emit(bc::OP_RET, 0, 1);
    std::set<uint64_t> versaetze;
    for (int i = 0; i < 8; i++) {
        const uint64_t code = uebersetzen(a, r + 2, jit::MODUS_RUMPF);
        ASSERT_NE(code, 0u);
        EXPECT_EQ(code % 64, 0u);
        versaetze.insert(code % 4096);
        uint64_t regs[4] = {0, 0, 0x7770, 0};
        interp::BcFrame f{};
        f.registers = regs;
        uint64_t out[5] = {};
        EXPECT_EQ(jit_test_waechter(code, regs, &f, reinterpret_cast<void*>(uintptr_t(0x400)), out), jit::W_RUECKGABE);
        EXPECT_EQ(f.result, 0x7770u);
    }
    EXPECT_EQ(versaetze.size(), 8u);
}

TEST_F(JitDriver, ACodeBufferOrListThatCannotGrowRefusesTheTranslation) {
    const uint64_t a = bcs.code.len;
    for (int i = 0; i < 200; i++) emit(bc::OP_ADD, 1, 2, 3);
    emit(bc::OP_RETU);
    const uint64_t e = bcs.code.len;
    const uint64_t vorher = jit::jit_ablehnung().anzahl;
    jit::jit_test_wachstum(1000, 0);
    EXPECT_EQ(uebersetzen(a, e, jit::MODUS_RUMPF), 0u);
    EXPECT_EQ(jit::jit_ablehnung().grund, jit::GRUND_SPEICHER);
    jit::jit_test_wachstum(0, 50);
    EXPECT_EQ(uebersetzen(a, e, jit::MODUS_RUMPF), 0u);
    EXPECT_EQ(jit::jit_ablehnung().grund, jit::GRUND_SPEICHER);
    EXPECT_EQ(jit::jit_ablehnung().anzahl, vorher + 2);
    EXPECT_EQ(jit::jit_n_oktette(st), 0u) << "nothing became executable";
    jit::jit_test_wachstum(0, 0);
    EXPECT_NE(uebersetzen(a, e, jit::MODUS_RUMPF), 0u);
}

TEST(JitTiers, FailedGrowthLeavesScriptsInTheBytecodeTierWithTheSameResults) {
    jit::jit_test_wachstum(64, 0);
    Lauf l = laufen(FAELLE[8].src, true);
    jit::jit_test_wachstum(0, 0);
    Lauf bc = laufen(FAELLE[8].src, false);
    EXPECT_EQ(l.printed, bc.printed);
    EXPECT_EQ(l.uebersetzt, 0u);
    EXPECT_GT(l.abgelehnt, 0u);
}

// The hand-over plan against liveness computed the plain way (every register's bit, iterated to
// the fixed point) on random bodies of arithmetic, compares, moves, jumps in and out of the range,
// calls (which read their callee and arguments) and returns: a producer hands its double on to
// a consumer behind it, boxing it as well exactly when its register is live behind the consumer.
// A producer whose consumer comes a few
// instructions later hands its double on through the frame when everything between leaves its
// register alone, goes straight on and is no jump's target, and no other such hand-over is open.
uint32_t reg_bit(uint32_t r) { return 1u << r; }

// The registers live in front of each instruction of worte (registers below 32 only).
std::vector<uint32_t> lebend_einfach(const std::vector<uint32_t>& worte, uint64_t start) {
    const uint64_t n = worte.size() / 2;
    std::vector<uint32_t> lebt(n, 0);
    for (bool anders = true; anders;) {
        anders = false;
        for (uint64_t i = n; i-- > 0;) {
            const uint32_t w = worte[2 * i], imm = worte[2 * i + 1];
            const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
            auto bei = [&](uint64_t pos) -> uint32_t {
                if (pos < start || pos >= start + 2 * n || ((pos - start) & 1) != 0) return ~0u;
                return lebt[(pos - start) / 2];
            };
            uint32_t neu = 0;
            switch (op) {
            case bc::OP_ADD:
            case bc::OP_MUL:
            case bc::OP_LT: neu = (bei(start + 2 * i + 2) & ~reg_bit(a)) | reg_bit(b) | reg_bit(c); break;
            case bc::OP_MOV: neu = (bei(start + 2 * i + 2) & ~reg_bit(a)) | reg_bit(b); break;
            case bc::OP_LDK: neu = bei(start + 2 * i + 2) & ~reg_bit(a); break;
            case bc::OP_JF: neu = bei(start + 2 * i + 2) | bei(imm) | reg_bit(b); break;
            case bc::OP_JMP: neu = bei(imm); break;
            case bc::OP_RET: neu = reg_bit(b); break;
            case bc::OP_CALL: neu = (bei(start + 2 * i + 2) & ~reg_bit(a)) | ((reg_bit(c + 1) - 1) << b); break;
            default: neu = ~0u; break;
            }
            if (neu != lebt[i]) anders = true;
            lebt[i] = neu;
        }
    }
    return lebt;
}

std::vector<uint32_t> plan_einfach(const std::vector<uint32_t>& worte, uint64_t start) {
    const uint64_t n = worte.size() / 2;
    const std::vector<uint32_t> lebt = lebend_einfach(worte, start);
    std::vector<uint32_t> art(n, 0);
    for (uint64_t i = 0; i + 1 < n; i++) {
        const uint32_t w = worte[2 * i], w2 = worte[2 * i + 2];
        const uint32_t op = w & 255, op2 = w2 & 255;
        if ((op != bc::OP_ADD && op != bc::OP_MUL) || (op2 != bc::OP_ADD && op2 != bc::OP_MUL && op2 != bc::OP_LT)) continue;
        const uint32_t d = (w >> 8) & 255, a2 = (w2 >> 8) & 255, b2 = (w2 >> 16) & 255, c2 = w2 >> 24;
        if (b2 != d && c2 != d) continue;
        // A register live behind the consumer is boxed as well.
        const bool tot = a2 == d || (i + 2 < n && (lebt[i + 2] & reg_bit(d)) == 0);
        art[i] |= jit::XMM_WEITER | (tot ? 0 : jit::XMM_AUCH);
        art[i + 1] |= jit::XMM_EINGANG;
    }
    auto ist_op = [&](uint64_t i, std::initializer_list<uint32_t> ops) {
        for (uint32_t op : ops)
            if ((worte[2 * i] & 255) == op) return true;
        return false;
    };
    // Each consumer's latest producer, then the pairs by consumer, none overlapping another.
    std::vector<uint64_t> von(n, 0);
    for (uint64_t i = 0; i + 2 < n; i++) {
        if ((art[i] & jit::XMM_WEITER) != 0 || !ist_op(i, {bc::OP_ADD, bc::OP_MUL})) continue;
        const uint32_t d = (worte[2 * i] >> 8) & 255;
        for (uint64_t j = i + 1; j < n && j <= i + 6; j++) {
            const uint32_t w2 = worte[2 * j], a2 = (w2 >> 8) & 255, b2 = (w2 >> 16) & 255, c2 = w2 >> 24;
            if ((art[j] & ~(jit::XMM_WEITER | jit::XMM_EINGANG)) != 0) break;
            if (j > i + 1 && ist_op(j, {bc::OP_ADD, bc::OP_MUL, bc::OP_LT}) && (b2 == d || c2 == d)) {
                bool gelandet = false;
                for (uint64_t q = 0; q < n; q++) {
                    const uint64_t ziel = worte[2 * q + 1];
                    gelandet = gelandet || (ist_op(q, {bc::OP_JF, bc::OP_JMP}) && ziel > start + 2 * i && ziel <= start + 2 * j);
                }
                if (!gelandet && (a2 == d || (j + 1 < n && (lebt[j + 1] & reg_bit(d)) == 0))) von[j] = i + 1;
                break;
            }
            // Hand-overs of their own between the two do not stop a distant one.
            if ((art[j] & jit::XMM_WEITER) != 0 && (j + 1 >= n || (art[j + 1] & jit::XMM_EINGANG) == 0)) break;
            if (!ist_op(j, {bc::OP_ADD, bc::OP_MUL, bc::OP_LT, bc::OP_MOV, bc::OP_LDK})) break;
            const bool liest = ist_op(j, {bc::OP_LDK}) ? false : ist_op(j, {bc::OP_MOV}) ? b2 == d : (b2 == d || c2 == d);
            if (liest || a2 == d) break;
        }
    }
    uint64_t frei_ab = 0;
    for (uint64_t j = 0; j < n; j++) {
        if (von[j] == 0 || von[j] - 1 < frei_ab) continue;
        art[von[j] - 1] |= jit::XMM_FERN_AUS;
        art[j] |= jit::XMM_FERN_EIN | (((worte[2 * (von[j] - 1)] >> 8) & 255) << 8);
        frei_ab = j;
    }
    return art;
}

std::vector<uint32_t> plan_jit(const bc::BcState& bcs, uint64_t start, uint64_t end) {
    jit::JitUnit u;
    jit::unit_neu(u);
    u.start = start;
    u.end = end;
    u.modus = jit::MODUS_RUMPF;
    u.handler_frei = 1;  // a body without try
    u.bc_worte = bcs.code.ptr;
    u.bc_worte_len = bcs.code.len;
    jit::xmm_planen(u);
    std::vector<uint32_t> art(u.xmm_art.ptr, u.xmm_art.ptr + u.xmm_art.len);
    jit::unit_frei(u);
    return art;
}

TEST_F(JitDriver, DoublesGoOnUnboxedAndAreBoxedTooExactlyWhenTheirRegisterIsLiveBehindTheConsumer) {
    ASSERT_NE(jit::k(jit::K_ZAHL_BOX), 0u);
    uint64_t zufall = 12345;
    auto naechste = [&](uint32_t grenze) {
        zufall = zufall * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t((zufall >> 33) % grenze);
    };
    int geplant = 0, fern = 0, auch = 0;
    for (int fall = 0; fall < 400; fall++) {
        const uint64_t start = bcs.code.len;
        const uint32_t n = 4 + naechste(40);
        std::vector<uint32_t> worte;
        for (uint32_t i = 0; i < n; i++) {
            const uint32_t a = naechste(6), b = naechste(6), c = naechste(6);
            // Targets inside the range, or one behind it (an exit).
            const uint32_t ziel = uint32_t(start) + 2 * naechste(n + 1);
            uint32_t w = 0, imm = 0;
            const uint32_t wahl = i + 1 == n ? 99 : naechste(20);
            if (wahl < 7) w = bc::bc_insn_word(bc::OP_ADD, a, b, c);
            else if (wahl < 10) w = bc::bc_insn_word(bc::OP_MUL, a, b, c);
            else if (wahl < 12) w = bc::bc_insn_word(bc::OP_LT, a, b, c);
            else if (wahl < 14) w = bc::bc_insn_word(bc::OP_MOV, a, b, 0);
            else if (wahl < 15) w = bc::bc_insn_word(bc::OP_LDK, a, 0, 0);
            else if (wahl < 17) (w = bc::bc_insn_word(bc::OP_JF, 0, b, 0)), imm = ziel;
            else if (wahl < 18) (w = bc::bc_insn_word(bc::OP_JMP, 0, 0, 0)), imm = ziel;
            else if (wahl < 19) w = bc::bc_insn_word(bc::OP_CALL, a, b, 1);
            else w = bc::bc_insn_word(bc::OP_RET, 0, b, 0);
            worte.push_back(w);
            worte.push_back(imm);
            mem::cp_push(bcs.code, w);
            mem::cp_push(bcs.code, imm);
        }
        const std::vector<uint32_t> erwartet = plan_einfach(worte, start);
        ASSERT_EQ(plan_jit(bcs, start, bcs.code.len), erwartet) << "case " << fall;
        for (uint32_t x : erwartet) geplant += (x & (jit::XMM_WEITER | jit::XMM_AUCH)) == jit::XMM_WEITER;
        for (uint32_t x : erwartet) auch += (x & jit::XMM_AUCH) != 0;
        for (uint32_t x : erwartet) fern += (x & jit::XMM_FERN_AUS) != 0;
    }
    EXPECT_GT(geplant, 100) << "the cases exercise hand-overs";
    EXPECT_GT(auch, 100) << "the cases exercise hand-overs that box as well";
    EXPECT_GT(fern, 50) << "the cases exercise distant hand-overs";
}

// A body whose doubles stay dead to its end makes every search walk the rest of it: the searches
// stop at their budget, and what they plan then is still dead.
TEST_F(JitDriver, TheHandOverSearchesStopAtABudgetAndStaySound) {
    ASSERT_NE(jit::k(jit::K_ZAHL_BOX), 0u);
    const uint64_t start = bcs.code.len;
    std::vector<uint32_t> worte;
    auto an = [&](uint32_t w) {
        worte.push_back(w);
        worte.push_back(0);
        mem::cp_push(bcs.code, w);
        mem::cp_push(bcs.code, 0);
    };
    for (uint32_t r = 10; r < 210; r++) {
        an(bc::bc_insn_word(bc::OP_ADD, r, 1, 2));
        an(bc::bc_insn_word(bc::OP_ADD, 250, r, 3));
    }
    for (int i = 0; i < 1000; i++) an(bc::bc_insn_word(bc::OP_MOV, 251, 252, 0));
    an(bc::bc_insn_word(bc::OP_RET, 0, 0, 0));
    const std::vector<uint32_t> art = plan_jit(bcs, start, bcs.code.len);
    ASSERT_EQ(art.size(), worte.size() / 2);
    int geplant = 0;
    for (size_t i = 0; i < 400; i += 2) geplant += (art[i] & (jit::XMM_WEITER | jit::XMM_AUCH)) == jit::XMM_WEITER;
    // Every one of the 200 is dead; the budget (a small multiple of the 1,401 instructions) lets
    // only the first few searches walk the 1,000 moves to the return (the others box as well).
    EXPECT_GT(geplant, 0);
    EXPECT_LT(geplant, 200);
}

// The carried register of a loop's plan: 1 + the register, 1 + its producer's index, the turn's
// first index; {0, 0, 0} for none.
std::vector<uint64_t> traeger_jit(const bc::BcState& bcs, uint64_t start, uint64_t end) {
    jit::JitUnit u;
    jit::unit_neu(u);
    u.start = start;
    u.end = end;
    u.bc_worte = bcs.code.ptr;
    u.bc_worte_len = bcs.code.len;
    jit::traeger_planen(u);
    std::vector<uint64_t> plan = {u.traeger, u.traeger_aus, u.traeger_ab};
    jit::unit_frei(u);
    return plan;
}

TEST_F(JitDriver, ADoubleMovedIntoARegisterTheNextTurnReadsFirstIsCarried) {
    ASSERT_NE(jit::k(jit::K_ZAHL_BOX), 0u);
    struct Plan {
        const char* name;
        uint32_t vorher;  // an instruction at the turn's start: 0 none, 1 LDK r3, 2 an inner loop
        uint32_t quelle;  // what the move takes: 0 the product, 1 an element read
        std::vector<uint64_t> want;
    };
    const Plan plaene[] = {
        {"the product moved into r3, which the sum reads first", 0, 0, {4, 4, 0}},
        {"r3 written before the sum reads it", 1, 0, {0, 0, 0}},
        {"an element read moved into r3", 0, 1, {0, 0, 0}},
        {"an inner loop's register is carried, not the outer one's", 2, 0, {9, 6, 2}},
    };
    for (const Plan& pl : plaene) {
        const uint64_t start = emit(bc::OP_LT, 7, 4, 5);  // 0
        emit(bc::OP_JF, 0, 7, 0);                          // 1, to the end (patched below)
        uint64_t innen = 0;
        if (pl.vorher == 1) emit(bc::OP_LDK, 3, 0, 0, 0);
        if (pl.vorher == 2) {
            // 2: r8 = (r8 + r6) * r2 carried around the inner loop 2 .. 6.
            innen = emit(bc::OP_LT, 7, 4, 5);
            emit(bc::OP_JF, 0, 7, 0);
            emit(bc::OP_ADD, 10, 8, 6);
            emit(bc::OP_MUL, 8, 10, 2);
            emit(bc::OP_INCR, 4, 4, 0);
            emit(bc::OP_JMP, 0, 0, 0, uint32_t(innen));
        } else {
            emit(bc::OP_ADD, 8, 3, 6);
        }
        if (pl.quelle == 0) emit(bc::OP_MUL, 9, 8, 2);
        else emit(bc::OP_GETI, 9, 1, 4);
        emit(bc::OP_MOV, 3, 9, 0);
        emit(bc::OP_INCR, 4, 4, 0);
        emit(bc::OP_JMP, 0, 0, 0, uint32_t(start));
        const uint64_t end = bcs.code.len;
        bcs.code.ptr[start + 3] = uint32_t(end);
        if (innen != 0) bcs.code.ptr[innen + 3] = uint32_t(end);
        EXPECT_EQ(traeger_jit(bcs, start, end), pl.want) << pl.name;
    }
}

}  // namespace
