// Fast paths of generated code for names further out, calls and construction: every script runs
// in the bytecode tier and with the JIT translating at the first question, with and without a
// collection at every allocation, and both runs must print the same and end the same way.
#include <gtest/gtest.h>

#include <string>

#include "foundation/gc.h"
#include "js/interp/interp.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

struct Lauf {
    js_host::End end;
    std::string printed;
    std::string message;
    uint64_t uebersetzt;
    uint64_t oktette;  // executable bytes the translations took
    uint64_t rufe;     // calls the context's call counter counted
    uint64_t schleifen;  // loops translated
    uint64_t eintritte;  // entries into generated code
};

// schwelle: back-edges and entries before a translation, so the executor's caches are filled
// when the code is made from 2 on.
Lauf laufen(const std::string& src, bool mit_jit, uint32_t schwelle = 1) {
    jit::jit_installieren();
    jit::jit_schwelle(mit_jit ? schwelle : 0xFFFFFFFFu);
    jit::jit_schwelle_fn(mit_jit ? schwelle : 0xFFFFFFFFu);
    js_host::Host* h = js_host::host_open(1);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(js_host::host_new_realm(*h));
    const uint64_t rufe = h->ctx.call_count;
    js_host::Outcome o = js_host::host_run_script(*h, src);
    Lauf l{o.end, h->printed, o.message, 0, 0, h->ctx.call_count - rufe, 0, 0};
    if (const auto* js = reinterpret_cast<const jit::JitState*>(h->bcs.jit)) {
        l.uebersetzt = jit::jit_n_schleifen(js) + jit::jit_n_rumpfe(js);
        l.oktette = jit::jit_n_oktette(js);
        l.schleifen = jit::jit_n_schleifen(js);
        l.eintritte = jit::jit_n_eintritte(js);
        // The executor's coupling reads the same counters.
        const uint64_t erwartet[] = {l.schleifen, jit::jit_n_abgelehnt(js), l.eintritte, l.oktette, jit::jit_n_rumpfe(js), 0,
                                     l.oktette};
        for (uint32_t k = 0; k < 7; k++)
            if (k != 5) EXPECT_EQ(interp::jit_zahl(h->bcs, k), erwartet[k]) << "counter " << k;
    }
    js_host::host_close(h);
    jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    return l;
}

struct Fall {
    const char* name;
    const char* src;
};

void gleich(const Fall& f, uint32_t schwelle = 1) {
    Lauf bc = laufen(f.src, false);
    Lauf jit = laufen(f.src, true, schwelle);
    EXPECT_EQ(int(jit.end), int(bc.end)) << f.name << ": " << jit.message << " / " << bc.message;
    EXPECT_EQ(jit.printed, bc.printed) << f.name;
    EXPECT_EQ(jit.message, bc.message) << f.name;
    EXPECT_GT(jit.uebersetzt, 0u) << f.name << ": nothing was translated";
}

void alle(const Fall* faelle, size_t n, uint32_t schwelle = 1) {
    for (size_t i = 0; i < n; i++) gleich(faelle[i], schwelle);
    gc::set_stress(1);
    for (size_t i = 0; i < n; i++) gleich(faelle[i], schwelle);
    gc::set_stress(0);
}

// A table run with translation at once and again with the JIT asking three times first.
template <size_t N>
void beide_schwellen(const Fall (&faelle)[N]) {
    alle(faelle, N);
    alle(faelle, N, 3);
}

// Bindings of enclosing functions read and written from inner ones, the enclosing function
// called with new (its environment holds new.target) or plainly, and everything that must make
// a cached depth miss: a binding added on the way by eval, a with object in between, a dead
// zone, a const.
const Fall NAMEN[] = {
    {"closure reads and writes of a constructed function's bindings",
     "function F() { var w = 3, h = 4, n = 0; var a = [];"
     "  function step(k) { for (var j = 0; j < h; j++) { a.push(j * w + k); n++; } }"
     "  this.run = function (m) { for (var k = 0; k < m; k++) step(k); return [n, a.length, a[a.length - 1]]; }; }"
     "var f = new F(); print(f.run(5), f.run(3));"},
    {"closure bindings two and three levels out, beside the function's own",
     "function outer() { var x = 1, y = 2, z = 3, big1 = 4, big2 = 5, big3 = 6;"
     "  return function mid() { var q = 10;"
     "    return function inner(i) { x += i; big3 = big3 + q; return x + y + z + big1 + big2 + big3 + q; }; }; }"
     "var g = outer()(); var r = []; for (var i = 0; i < 6; i++) r.push(g(i)); print(r);"},
    {"eval declares a var that shadows the outer binding halfway",
     "function outer() { var v = 'outer';"
     "  return function (i) { if (i == 3) eval('var v = \"inner\"'); var r = []; for (var k = 0; k < 2; k++) r.push(v); return r.join(); }; }"
     "var f = outer(); var out = []; for (var i = 0; i < 6; i++) out.push(f(i)); print(out);"},
    {"a with object between the site and the binding",
     "function outer(o) { var p = 'outer'; var r = [];"
     "  with (o) { for (var i = 0; i < 4; i++) { r.push((function () { return p; })()); if (i == 1) o.p = 'with'; } }"
     "  return r; } print(outer({}));"},
    {"an outer let read in its dead zone, then initialised",
     "function outer() { var r = []; function rd() { try { return t; } catch (e) { return e.name; } }"
     "  for (var i = 0; i < 3; i++) r.push(rd()); let t = 'set'; for (var i = 0; i < 3; i++) r.push(rd()); return r; }"
     "print(outer());"},
    {"writes to an outer const throw, reads go on",
     "function outer() { const c = 1; var r = []; function w(i) { try { c = i; } catch (e) { r.push(e.name); } r.push(c); }"
     "  for (var i = 0; i < 4; i++) w(i); return r; } print(outer());"},
    {"many bindings further out, past the inline slots",
     "function outer() { var a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6, a7 = 7, a8 = 8, a9 = 9;"
     "  return function (i) { a9 += i; a5 = a5 * 2; return a0 + a4 + a5 + a8 + a9; }; }"
     "var f = outer(); var r = []; for (var i = 0; i < 8; i++) r.push(f(i)); print(r);"},
    {"globals read from nested functions while the global object changes",
     "globalThis.gv = 1; function outer() { var pad = 0; return function (i) { pad++; return gv + pad; }; } var f = outer(); var r = [];"
     "for (var i = 0; i < 10; i++) { r.push(f(i));"
     "  if (i == 2) gv = 'two'; if (i == 4) Object.defineProperty(globalThis, 'gv', {get() { return 'acc'; }, configurable: true});"
     "  if (i == 6) { delete globalThis.gv; try { f(i); } catch (e) { r.push(e.name); } globalThis.gv = 'back'; } } print(r);"},
    {"global lexical bindings read from nested functions, one in its dead zone",
     "let gl = 'l'; const gc2 = 'c'; function outer() { var pad = 0; return function () { pad++; try { return gl + gc2 + late + pad; } catch (e) { return e.name + pad; } }; }"
     "var f = outer(); var r = []; for (var i = 0; i < 4; i++) r.push(f()); let late = '!'; for (var i = 0; i < 4; i++) { r.push(f()); gl = gl + i; } print(r);"},
    {"outer and global bindings read past a function with a name table, whose key bits other names set",
     "var g0 = 'g0'; var g1 = 'g1'; var g2 = 'g2'; var g3 = 'g3'; var g4 = 'g4'; var g5 = 'g5'; function outer() { var o0 = 'o0', o1 = 'o1', o2 = 'o2', o3 = 'o3', o4 = 'o4', o5 = 'o5', o6 = 'o6', o7 = 'o7', o8 = 'o8', o9 = 'o9', o10 = 'o10', o11 = 'o11';"
     "  function mid() { var m0 = 0, m1 = 1, m2 = 2, m3 = 3, m4 = 4, m5 = 5, m6 = 6, m7 = 7, m8 = 8, m9 = 9, m10 = 10, m11 = 11, m12 = 12, m13 = 13, m14 = 14, m15 = 15, m16 = 16, m17 = 17, m18 = 18, m19 = 19, m20 = 20, m21 = 21, m22 = 22, m23 = 23, m24 = 24, m25 = 25, m26 = 26, m27 = 27, m28 = 28, m29 = 29, m30 = 30, m31 = 31, m32 = 32, m33 = 33, m34 = 34, m35 = 35, m36 = 36, m37 = 37, m38 = 38, m39 = 39;"
     "    function inner(i) { return o0 + o1 + o2 + o3 + o4 + o5 + o6 + o7 + o8 + o9 + o10 + o11 + g0 + g1 + g2 + g3 + g4 + g5 + i + m7 + m39; }"
     "    var r = []; for (var i = 0; i < 20; i++) r.push(inner(i)); return r.join(); }"
     "  return mid(); } print(outer()); g3 = 'G'; print(outer());"},
    {"eval adds bindings that shadow the outer ones to a function with a name table halfway",
     "function outer() { var o0 = 'o0', o1 = 'o1', o2 = 'o2', o3 = 'o3', o4 = 'o4', o5 = 'o5', o6 = 'o6', o7 = 'o7', o8 = 'o8', o9 = 'o9', o10 = 'o10', o11 = 'o11';"
     "  function mid(k) { var m0 = 0, m1 = 1, m2 = 2, m3 = 3, m4 = 4, m5 = 5, m6 = 6, m7 = 7, m8 = 8, m9 = 9, m10 = 10, m11 = 11, m12 = 12, m13 = 13, m14 = 14, m15 = 15, m16 = 16, m17 = 17, m18 = 18, m19 = 19, m20 = 20, m21 = 21, m22 = 22, m23 = 23, m24 = 24, m25 = 25, m26 = 26, m27 = 27, m28 = 28, m29 = 29, m30 = 30, m31 = 31, m32 = 32, m33 = 33, m34 = 34, m35 = 35, m36 = 36, m37 = 37, m38 = 38, m39 = 39;"
     "    function inner() { return o0 + o1 + o2 + o3 + o4 + o5 + o6 + o7 + o8 + o9 + o10 + o11; }"
     "    var r = []; for (var i = 0; i < 12; i++) { if (i == k) eval(\"var o0 = \\\"e0\\\", o1 = \\\"e1\\\", o2 = \\\"e2\\\", o3 = \\\"e3\\\", o4 = \\\"e4\\\", o5 = \\\"e5\\\", o6 = \\\"e6\\\", o7 = \\\"e7\\\", o8 = \\\"e8\\\", o9 = \\\"e9\\\", o10 = \\\"e10\\\", o11 = \\\"e11\\\"\"); r.push(inner()); } return r.join(); }"
     "  return mid(6) + mid(20); } print(outer());"},
    {"eval adds shadowing bindings halfway to a function of many bindings without a name table",
     "function outer() { var o0 = 'o0', o1 = 'o1', o2 = 'o2', o3 = 'o3', o4 = 'o4', o5 = 'o5', o6 = 'o6', o7 = 'o7', o8 = 'o8', o9 = 'o9', o10 = 'o10', o11 = 'o11';"
     "  function mid(k) { var m0 = 0, m1 = 1, m2 = 2, m3 = 3, m4 = 4, m5 = 5, m6 = 6, m7 = 7, m8 = 8, m9 = 9, m10 = 10, m11 = 11, m12 = 12, m13 = 13, m14 = 14, m15 = 15, m16 = 16, m17 = 17, m18 = 18, m19 = 19;"
     "    function inner() { return o0 + o1 + o2 + o3 + o4 + o5 + o6 + o7 + o8 + o9 + o10 + o11 + m19; }"
     "    var r = []; for (var i = 0; i < 12; i++) { if (i == k) eval(\"var o0 = \\\"e0\\\", o1 = \\\"e1\\\", o2 = \\\"e2\\\", o3 = \\\"e3\\\", o4 = \\\"e4\\\", o5 = \\\"e5\\\", o6 = \\\"e6\\\", o7 = \\\"e7\\\", o8 = \\\"e8\\\", o9 = \\\"e9\\\", o10 = \\\"e10\\\", o11 = \\\"e11\\\"\"); r.push(inner()); } return r.join(); }"
     "  return mid(6) + mid(20); } print(outer());"},
    {"bindings joining a function of many bindings without a name table after closures read through it",
     "var x0 = 'g0', x1 = 'g1', x2 = 'g2', x3 = 'g3', x4 = 'g4', x5 = 'g5', x6 = 'g6', x7 = 'g7', x8 = 'g8', x9 = 'g9'; function big(f = function () { return x0 + x1 + x2 + x3 + x4 + x5 + x6 + x7 + x8 + x9; }, r = f() + f() + f(), p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16, p17) {"
     "  var x0 = 'l0', x1 = 'l1', x2 = 'l2', x3 = 'l3', x4 = 'l4', x6 = 'l6', x7 = 'l7', x8 = 'l8', x9 = 'l9'; return r + '|' + f() + f(); } print(big()); print(big()); x5 = 'G'; print(big());"},
    {"closure sites at inline slots of environments of one to four bindings, and past the bindings a parameter scope holds",
     "var y = 'gy'; function mk(n) { var a = 'a' + n; if (n > 1) { let b = 'b'; if (n > 2) { let c = 'c', d = 'd'; return function () { var s = ''; for (var j = 0; j < 3; j++) s += a + b + c + d; return s; }; }"
     "  return function () { var s = ''; for (var j = 0; j < 3; j++) s += a + b; return s; }; } return function () { var s = ''; for (var j = 0; j < 3; j++) s += a; return s; }; }"
     "function pm(a, f = function (i) { var s = ''; for (var j = 0; j < 3; j++) s += a + y + i; return s; }, r = f(0)) { var y = 'ly'; return r + '|' + f(1); }"
     "var out = []; for (var k = 0; k < 8; k++) { out.push(mk(k % 4)(), pm(k)); if (k == 4) y = 'gz'; } print(out);"},
    {"the same closure site reached from environments of different depths",
     "function mk(deep) { var s = 'v' + deep; if (deep) { return (function () { var pad = 1; return function () { return s + pad; }; })(); }"
     "  return function () { return s; }; }"
     "var fs = [mk(0), mk(1), mk(0), mk(1)]; var r = []; for (var i = 0; i < 8; i++) r.push(fs[i & 3]()); print(r);"},
};

// Chains of double arithmetic whose intermediate results are handed on unboxed: every operator
// order, the second operand turning out a string or an object with valueOf half-way (the unboxed
// value is boxed again before the ordinary path), results that are integral, -0, NaN or
// infinite, and a temporary used twice.
const Fall DOUBLES[] = {
    {"sums, products, quotients and differences in chains",
     "function f(a, b, c) { return (a * b + c) / (a - c) * 0.5 - b / a + (c - a * b); }"
     "var r = []; for (var i = 0; i < 12; i++) r.push(f(1.5 + i, 0.25 * i, i - 3.75)); print(r);"},
    {"comparisons of unboxed results on either side",
     "function f(a, b) { var r = 0; if (a * 0.5 < b) r += 1; if (b > a * 0.5) r += 2; if (a / 3 <= b) r += 4; if (b >= a - 0.5) r += 8; if (a + 0.1 > b + 0.1) r += 16; return r; }"
     "var r = []; for (var i = 0; i < 10; i++) r.push(f(i * 0.7, 2.1), f(NaN, i), f(i, NaN)); print(r);"},
    {"integral, negative zero, NaN and infinite intermediates",
     "function f(a, b) { return [1 / (a * b + 0), (a * 0.5) * 2, 1 / ((-a) * 0 * b), (a / 0) * 0, (a * 1e308) * 10 - 1, (0.1 + 0.2) * 10]; }"
     "var r = []; for (var i = 0; i < 6; i++) r.push(f(i - 2.5, -1.5).join()); print(r.join('|'));"},
    {"the second operand a string or an object half-way",
     "var vo = {n: 0, valueOf: function () { this.n++; return 2.5; }};"
     "function f(a, b) { return a * 1.5 + b; } function g(a, b) { return b - a * 0.5; } function h(a, b) { return a * 0.5 < b; }"
     "var r = []; for (var i = 0; i < 10; i++) { var b = i == 4 ? 'str' : i == 6 ? vo : i == 8 ? null : 0.5 * i; r.push(f(i + 0.5, b), g(i + 0.5, b), h(i + 0.5, b)); } print(r, vo.n);"},
    {"a temporary read twice and results stored into arrays",
     "function f(x, n) { for (var i = 0; i < n; i++) { var t = x[i] * 1.5; x[i] = t * t + (x[i] + 0.25) * (x[i] - 0.25); } return x; }"
     "var x = []; for (var i = 0; i < 16; i++) x.push(i / 3); f(x, 16); f(x, 16); print(x);"},
    {"a relaxation loop over plain arrays bounded by a closure binding: fractions, integral results, -0, NaN and values past the small integers stored",
     "function F(w) { var width = w, rows = w + 2; var x = [], y = [];"
     "  for (var i = 0; i < rows * 3; i++) { x.push(i % 7 == 3 ? -0 : i * 0.75); y.push(i % 11 == 5 ? NaN : i % 5 == 0 ? 4503599627370496 * i : i); }"
     "  this.run = function (a, c) { var inv = 1 / c; for (var k = 0; k < 3; k++) { var cur = rows, last = x[cur]; ++cur;"
     "    for (var i = 1; i <= width; i++) last = x[cur] = (y[cur] + a * (last + x[++cur] + x[cur - rows])) * inv; } return x; }; }"
     "var f = new F(20); f.run(0, 1); f.run(0.5, 2); print(f.run(-1, -4).map(function (v) { return 1 / v; }), f.run(0, 1));"},
    {"small integers flowing into double chains and back",
     "function f(a, b) { return (a + b) * 3 - (a * b) / 2 + (a - b) * (a + b); }"
     "var r = []; for (var i = 0; i < 10; i++) r.push(f(i, 7), f(i + 0.5, 7), f(2147483647 * i, 3)); print(r);"},
};

// Property sites translated after the executor filled their caches, whose code tries the table
// entry or prototype hit the cache held then at a fixed place first: the site then meeting other
// layouts, a deleted or re-added key, an accessor, a prototype hit shadowed by an own property, a
// changed or deeper chain, and primitives.
const Fall FEST[] = {
    {"prototype reads on receivers of 3, 7 and 12 keys drawn from many names, so that the key's bit is set in some tables, a few holding the key themselves or having deleted it",
     "var names = []; for (var n = 0; n < 40; n++) names.push('f' + n + 'x'); "
     "function P() {} P.prototype.m = function () { return 1; }; P.prototype.k = 'pk'; "
     "var objs = []; "
     "for (var i = 0; i < 120; i++) { "
     "  var o = new P(), want = [3, 7, 12][i % 3]; "
     "  for (var j = 0; j < want; j++) o[names[(i * 7 + j * 3) % 40]] = j; "
     "  if (i % 11 == 5) o.m = function () { return 2; }; "
     "  if (i % 13 == 6) o.k = 'own'; "
     "  if (i % 17 == 8) { o.k = 'gone'; delete o.k; } "
     "  objs.push(o); "
     "} "
     "function rd(o) { return o.m() + o.k.length; } "
     "var s = 0, t = []; "
     "for (var r = 0; r < 30; r++) for (var i = 0; i < objs.length; i++) { s += rd(objs[i]); if (r == 29 && i % 9 == 0) t.push(objs[i].k); } "
     "print(s, t.join());"},
    {"a read warmed on one layout meeting others",
     "function P(a, b) { this.a = a; this.b = b; } function get(o) { return o.b; } var r = [];"
     "for (var i = 0; i < 6; i++) r.push(get(new P(i, i * 2)));"
     "var del = new P(1, 2); delete del.b; var re = new P(1, 2); delete re.a; re.b = 'again'; re.a = 'a';"
     "var os = [{b: 'x'}, {a: 1, c: 2, b: 'y'}, {z: 0, y: 1, x: 2, w: 3, v: 4, u: 5, b: 'deep'}, Object.create({b: 'proto'}),"
     "  {get b() { return 'acc'; }}, del, re, [1, 2], 'str', 5, new P(7, 8), function () {}];"
     "for (var k = 0; k < 3; k++) for (var j = 0; j < os.length; j++) r.push(get(os[j]));"
     "try { get(null); } catch (e) { r.push(e.name); } print(r);"},
    {"a store warmed on one layout meeting others",
     "function P(a, b) { this.a = a; this.b = b; } function set(o, v) { o.b = v; return o.b; } var r = [];"
     "for (var i = 0; i < 6; i++) r.push(set(new P(i, 0), i));"
     "var fr = Object.freeze(new P(1, 2)); var ro = new P(1, 2); Object.defineProperty(ro, 'b', {writable: false});"
     "var st = {a: 0, set b(v) { this.a = v * 2; }, get b() { return this.a; }};"
     "var os = [{b: 0}, {x: 1, y: 2, b: 3}, {}, fr, ro, st, Object.create(new P(5, 6)), new P(3, 4)];"
     "for (var k = 0; k < 3; k++) for (var j = 0; j < os.length; j++) r.push(set(os[j], k * 10 + j));"
     "print(r, JSON.stringify(os));"},
    {"a method's this warmed on plain objects, then an array, a function, a RegExp, a primitive and changed ones",
     "function P(a) { this.a = a; this.b = 0; } P.prototype.m = function (v) { var s = this.a; this.b = v; s = s + ':' + this.b; return s + ':' + (this.c === undefined ? '-' : this.c); };"
     "var m = P.prototype.m, ms = function (v) { 'use strict'; return typeof this + this.a + (this.b = v); }; var r = [];"
     "for (var i = 0; i < 8; i++) r.push(new P(i).m(i * 2));"
     "Array.prototype.m = m; Function.prototype.m = m; RegExp.prototype.m = m; String.prototype.m = m; Number.prototype.ms = ms;"
     "var arr = [1, 2]; arr.a = 'arr'; function lazy() {} var re = /x/; re.a = 're'; var fr = Object.freeze(new P('fr'));"
     "var acc = new P('acc'); Object.defineProperty(acc, 'b', {get() { return 'gb'; }, set(v) { this.c = 'set' + v; }});"
     "var ne = new P('ne'); Object.defineProperty(ne, 'b', {enumerable: false}); var sh = new P('sh'); sh.c = 'own';"
     "for (var k = 0; k < 3; k++) r.push(arr.m(k), lazy.m(k), re.m(k), 'str'.m(k), fr.m(k), acc.m(k), ne.m(k), sh.m(k), new P(k).m(k), m.call({a: 'lit'}, k));"
     "for (var k = 0; k < 3; k++) { r.push((5).ms(k)); try { r.push(ms.call(null, k)); } catch (e) { r.push(e.name); } }"
     "print(r, arr.b, lazy.b, re.b, fr.b, ne.b, Object.keys(ne));"},
    {"stores of small integers and references into fields not made by assignment, during collections",
     "function P() { this.n = 0; this.o = null; } var ps = [], r = [];"
     "for (var i = 0; i < 4; i++) ps.push(new P());"
     "var hid = new P(); Object.defineProperty(hid, 'n', {enumerable: false}); Object.defineProperty(hid, 'o', {configurable: false}); ps.push(hid);"
     "var ro = new P(); Object.defineProperty(ro, 'n', {writable: false}); ps.push(ro);"
     "function fill(p, i) { for (var j = 0; j < 40; j++) { p.n = j; p.o = {v: j, s: 'x' + j}; } p.n = p.n + i; return p.n + ':' + p.o.v + p.o.s; }"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < ps.length; i++) r.push(fill(ps[i], i));"
     "print(r, Object.keys(hid), JSON.stringify(ro));"},
    {"a prototype hit warmed on one chain, then shadowed, replaced and deepened",
     "function A() { this.x = 1; } A.prototype.m = function () { return 'A' + this.x; };"
     "function B() { this.x = 2; this.y = 3; } B.prototype = Object.create(A.prototype); B.prototype.n = 1;"
     "function C() { this.z = 4; } C.prototype = Object.create(B.prototype);"
     "function call(o) { return o.m(); } var r = [];"
     "for (var i = 0; i < 6; i++) r.push(call(new A()));"
     "var sh = new A(); sh.m = function () { return 'own'; };"
     "for (var k = 0; k < 2; k++) { r.push(call(new B()), call(new C()), call(sh), call(new A())); }"
     "A.prototype.m = function () { return 'A2'; }; r.push(call(new A()), call(new C()));"
     "B.prototype.m = function () { return 'B'; }; r.push(call(new A()), call(new B()), call(new C()));"
     "Object.defineProperty(A.prototype, 'm', {get() { return function () { return 'got'; }; }}); r.push(call(new A()), call(new C()));"
     "delete A.prototype.m; delete B.prototype.m; try { call(new A()); } catch (e) { r.push(e.name); }"
     "Object.setPrototypeOf(sh, null); r.push(call(sh)); delete sh.m; try { call(sh); } catch (e) { r.push(e.name); } print(r);"},
    {"prototype reads of many keys beside own ones, past the inline depth",
     "var base = {k0: 0, k1: 1, k2: 2, k3: 3}; var o = base; for (var d = 0; d < 7; d++) { o = Object.create(o); o['d' + d] = d; }"
     "function rd(x) { return x.k0 + x.k1 * 10 + x.k2 * 100 + x.k3 * 1000; } var r = [];"
     "for (var i = 0; i < 6; i++) r.push(rd(o), rd(Object.getPrototypeOf(o)), rd(base));"
     "base.k2 = 9; o.k1 = 7; r.push(rd(o), rd(base)); print(r);"},
    {"a read chained on the value read before and a write, over receivers of every kind and objects whose map grew, lost the key, took a getter at its slot, a read-only key, frozen",
     "var objs = [{ a: { b: 1 }, c: 2 }, { c: 3, a: { b: 'x' } }]; var recv = [5, null, undefined, 'str', "
     "true, 1.5, objs[0], objs[1], [4], function () {}]; function sw(o, v) { 'use strict'; o.c = v; } function "
     "change(i) { if (i == 100) { objs[0].p1 = 1; objs[0].p2 = 2; objs[0].p3 = 3; objs[0].p4 = 4; objs[0].p5 = "
     "5; objs[0].p6 = 6; objs[0].p7 = 7; } if (i == 120) delete objs[1].a; if (i == 140) objs[1].a = { b: "
     "'back' }; if (i == 160) Object.defineProperty(objs[0], 'a', { get: function () { return { b: 'got' }; }, "
     "configurable: true }); if (i == 170) Object.defineProperty(objs[1], 'c', { writable: false }); if (i == "
     "190) Object.freeze(objs[0]); } function run(t) { for (var i = 0; i < 330; i++) { var o = i < 200 ? "
     "objs[i % 2] : recv[i % recv.length], v; try { v = o.a.b; } catch (e) { v = e.name; } try { o.c = i; if "
     "(typeof o == 'object' || typeof o == 'function') sw(o, i + 1000); } catch (e) { v += e.name; } "
     "change(i); if ((i < 200 && i % 20 < 2) || i >= 310) t.push(String(v) + '/' + (o == null ? o : o.c)); } "
     "return t; } print(run([]).join(' ')); "},
    {"adjacent reads and writes of one receiver: a key past the first one's platz, a writable key of other attributes, receivers of two layouts, the map grown, a key deleted and re-added, a getter, frozen",
     tier_cases::ADJACENT_ACCESS},
};

// Prototype reads a site's memo answers: receivers of five classes whose method lies at other
// table slots and depths (more classes than the memo keeps), then every change that must end a
// memo hit: the method replaced, shadowed on a receiver and on a prototype in between, redefined
// as a getter, deleted, a prototype swapped on the receiver and in the chain, and a receiver
// whose own table holds other keys with the method key's bit.
const Fall MERK[] = {
    {"a method site seeing five classes, then their chains changed",
     "function A() { this.x = 1; } A.prototype.m = function () { return 'A' + this.x; };"
     "function B() { this.y = 2; } B.prototype.p = 0; B.prototype.q = 1; B.prototype.m = function () { return 'B' + this.y; };"
     "function C() { this.z = 3; } C.prototype = Object.create(A.prototype); C.prototype.c = 5;"
     "function D() {} D.prototype = Object.create(C.prototype);"
     "function E() { this.e = 4; } E.prototype = Object.create(B.prototype); E.prototype.r = 2; E.prototype.s = 3;"
     "var ks = [A, B, C, D, E]; function call(o) { return o.m(); } function rd(o) { return o.p; }"
     "var r = []; for (var i = 0; i < 40; i++) { var o = new ks[i % 5](); r.push(call(o), rd(o)); }"
     "var objs = ks.map(function (K) { return new K(); }); function all() { for (var j = 0; j < objs.length; j++) r.push(call(objs[j]), rd(objs[j])); }"
     "all(); A.prototype.m = function () { return 'A2'; }; all();"
     "objs[1].m = function () { return 'own'; }; all(); delete objs[1].m;"
     "C.prototype.m = function () { return 'C'; }; all(); delete C.prototype.m; all();"
     "Object.defineProperty(B.prototype, 'm', {get() { return function () { return 'got'; }; }, configurable: true}); all();"
     "B.prototype.p = 'p2'; all(); delete B.prototype.p; all(); E.prototype.m = function () { return 'E'; }; D.prototype.p = 'd'; all();"
     "Object.setPrototypeOf(objs[0], B.prototype); all(); Object.setPrototypeOf(D.prototype, B.prototype); all();"
     "delete B.prototype.m; try { all(); } catch (e) { r.push(e.name); } print(r);"},
    {"a second prototype of the same layout met only by the translated site, then changed",
     "var PX = {m: 'X', n: 1}, PY = {m: 'Y', n: 2}; function rd(o) { return o.m; } var r = [];"
     "for (var i = 0; i < 20; i++) r.push(rd(Object.create(PX))); for (var i = 0; i < 6; i++) r.push(rd(Object.create(PY)));"
     "delete PY.m; r.push(rd(Object.create(PY))); PY.m = 'back'; r.push(rd(Object.create(PY)), rd(Object.create(PX)));"
     "Object.defineProperty(PY, 'm', {get() { return 'got'; }}); r.push(rd(Object.create(PY)), rd(Object.create(PX))); print(r);"},
    {"receivers whose own keys share the key's bit, and chains four deep",
     "function P() {} P.prototype.k = 'p'; var keys = []; for (var i = 0; i < 70; i++) keys.push('f' + i);"
     "function mk(n) { var o = Object.create(P.prototype); for (var j = 0; j < n; j++) o[keys[j]] = j; return o; }"
     "var a = Object.create(Object.create(Object.create(P.prototype)));"
     "function rd(o) { return o.k; } var r = []; for (var i = 0; i < 30; i++) r.push(rd(mk(i * 2)), rd(a));"
     "var w = mk(64); w.k = 'own'; r.push(rd(w)); Object.getPrototypeOf(Object.getPrototypeOf(a)).k = 'mid'; r.push(rd(a), rd(mk(3)));"
     "P.prototype.k = 'p2'; r.push(rd(a), rd(mk(5))); print(r);"},
    {"walks that fill the memos of sites in functions translated one after another",
     "function A() {} A.prototype.m = 'a'; A.prototype.k = 'ka'; function B() {} B.prototype = Object.create(A.prototype);"
     "B.prototype.m = 'b'; function C() {} C.prototype = Object.create(B.prototype); var P = {m: 'p', k: 'kp'};"
     "function r1(o) { return o.m; } function r2(o) { return o.k; } function r3(o) { return o.k + o.m; } var M = Object.create(P);"
     "var os = [new A(), new B(), new C(), Object.create(P), Object.create(M), {m: 'own', k: 'ok'}], r = [];"
     "function all() { for (var j = 0; j < os.length; j++) r.push(r1(os[j]), r2(os[j]), r3(os[j])); }"
     "for (var i = 0; i < 12; i++) r.push(r1(os[1]), r2(os[2]), r3(os[2]));"
     "for (var i = 0; i < 60; i++) { var o = os[i % 6]; r.push(r1(o), r2(o), r3(o)); }"
     "B.prototype.k = 'kb'; A.prototype.m = 'a2'; all(); M.m = 'mid'; all(); Object.setPrototypeOf(os[0], P); all();"
     "P.m = 'p2'; delete B.prototype.m; all(); Object.defineProperty(A.prototype, 'k', {get() { return 'acc'; }}); all(); print(r);"},
    {"one receiver read again and again, many own keys beside it, then shadowed, swapped and changed on itself and its chain",
     "function G() { for (var i = 0; i < 60; i++) this['f' + i] = i; } G.prototype.k = 'pk'; G.prototype.m = function () { return 'pm' + this.f1; };"
     "var g = new G(), h = new G(), r = []; function rd(o) { return o.k; } function call(o) { return o.m(); }"
     "function all(o) { var s = ''; for (var i = 0; i < 30; i++) { s = rd(o) + call(o); o.f2 = i; } r.push(s); }"
     "all(g); g.k = 'own'; all(g); delete g.k; all(g); all(h); all(g); G.prototype.k = 'pk2'; all(g);"
     "Object.defineProperty(g, 'k', {value: 'def', configurable: true}); all(g); delete g.k; g.f3 = 'x'; delete g.f3; all(g);"
     "Object.defineProperty(g, 'k', {get() { return 'gk'; }, configurable: true}); all(g); delete g.k; all(g);"
     "Object.setPrototypeOf(g, {k: 'np', m: function () { return 'nm'; }}); all(g); g.__proto__ = G.prototype; all(g);"
     "Object.defineProperty(G.prototype, 'k', {get() { return 'pg'; }}); all(g); all(h);"
     "h.m = function () { return 'hm'; }; for (var i = 0; i < 20; i++) r.push(call(i % 2 ? g : h)); print(r);"},
    {"a subclass instance of many fields calling its base class's method, then the method overridden, removed and replaced",
     "class A { constructor() { for (var i = 0; i < 40; i++) this['a' + i] = i; } m() { return 'A' + this.a1; } }"
     "class B extends A { constructor() { super(); this.b = 2; } } var b = new B(), r = []; function call(o) { return o.m(); }"
     "function all() { var s; for (var i = 0; i < 25; i++) { s = call(b); b.a2 = i; } r.push(s); }"
     "all(); B.prototype.m = function () { return 'B'; }; all(); delete B.prototype.m; all();"
     "A.prototype.m = function () { return 'A2'; }; all(); b.m = function () { return 'own'; }; all(); print(r);"},
    {"fresh prototypes of two layouts read one after another, the old ones dead and their cells free for the new",
     "function rd(o) { return o.k; } function call(o) { return o.m(); } var r = [], sum = 0;"
     "for (var i = 0; i < 400; i++) {"
     "  var p = i % 2 ? {k: 'k' + i, m: function () { return this.n; }} : {a: 1, b: 2, c: 3, d: 4, e: 5, m: function () { return this.n; }, k: 'k' + i};"
     "  var o = Object.create(p); o.n = i; var v = rd(o), w = call(o); if (v !== 'k' + i || w !== i) r.push(i + ':' + v + ':' + w); sum += w;"
     "}"
     "print(sum, r.length, r.slice(0, 4));"},
    {"a loop's prototype reads that had not run when it was translated, on a receiver of many keys, then their chain changed",
     "function P() {} P.prototype.m = 'pm'; P.prototype.n = 'pn'; function mk(k) { var o = new P(); for (var j = 0; j < k; j++) o['k' + j] = j; return o; }"
     "var big = mk(40), small = mk(1), other = { m: 'own' }, r = [];"
     "for (var i = 0; i < 200; i++) { var o = i < 120 ? big : i < 150 ? small : i % 3 ? big : other;"
     "  if (i > 40) { r.push(o.m + (i % 7 == 0 ? o.n : '')); } if (i == 60) P.prototype.m = 'pm2'; if (i == 80) big.m = 'shadow'; if (i == 90) delete big.m;"
     "  if (i == 100) Object.defineProperty(P.prototype, 'm', { get: function () { return 'get' + i; }, configurable: true });"
     "  if (i == 110) Object.defineProperty(P.prototype, 'm', { value: 'plain', writable: true, configurable: true });"
     "  if (i == 130) Object.setPrototypeOf(small, { m: 'np', n: 'nn' }); if (i % 25 == 0) { var g = []; for (var q = 0; q < 3000; q++) g.push({ q: q }); } }"
     "print(r.join(' '));"},
};

// Prototype reads whose holder is a built-in function or an array (Function.prototype's call
// and apply, Array.prototype's methods under an object made from an array): the memo and the
// fixed walk take them, and every change must end a hit: the method replaced, shadowed on the
// receiver and in between, made a getter, deleted, the receiver's prototype swapped; "length"
// through an array prototype stays the array's.
const Fall WEIT[] = {
    {"call and apply of script functions through Function.prototype, then changed",
     "function f(a, b) { return 'f' + a + (b || ''); } function g(a) { return 'g' + a; } var fs = [f, g, function (x) { return x * 2; }];"
     "function ap(h, x) { return h.apply(null, [x, 1]); } function ca(h, x) { return h.call(null, x); } var r = [];"
     "for (var i = 0; i < 30; i++) r.push(ap(fs[i % 3], i), ca(fs[i % 3], i));"
     "var ownf = function (x) { return 'o' + x; }; ownf.apply = function () { return 'own apply'; };"
     "r.push(ap(ownf, 1), ca(ownf, 2), ap(f, 3));"
     "var keep = Function.prototype.call; Function.prototype.call = function (t, x) { return 'new call ' + x; }; r.push(ca(f, 4), ca(g, 5));"
     "Function.prototype.call = keep; r.push(ca(f, 6));"
     "Object.setPrototypeOf(g, {apply: function () { return 'swapped'; }, call: keep}); r.push(ap(g, 7), ap(f, 8));"
     "Object.defineProperty(Function.prototype, 'apply', {get() { return function () { return 'got'; }; }, configurable: true}); r.push(ap(f, 9));"
     "delete Function.prototype.apply; try { ap(f, 10); } catch (e) { r.push(e.name); } print(r);"},
    {"strings, numbers and built-in and script functions read through the shared memo routine, then changed",
     "function cc(s, i) { return s.charCodeAt(i); } function up(s) { return s.tag; } function fx(n) { return n.toFixed; }"
     "function fc(F) { return F.fromCharCode; } function ca(h) { return h.call; } var r = [], keep = Function.prototype.call;"
     "var fs = [function a() {}, function b(x, y) {}, cc]; for (var q = 0; q < 40; q++) fs[1]['k' + q] = q;"
     "String.prototype.tag = 't'; function all(i) { r.push(cc('abc', i % 3), up('s' + i), fx(i) === Number.prototype.toFixed,"
     " fc(String) === keep || fc(String).name, ca(fs[i % 3]) === keep, ca(Math.max) === keep); }"
     "for (var i = 0; i < 30; i++) all(i); String.prototype.tag = 'u'; all(1); delete String.prototype.tag; all(2);"
     "Object.defineProperty(String.prototype, 'tag', {get() { return 'got ' + this; }, configurable: true}); all(3);"
     "String.fromCharCode = function () {}; all(4); fs[0].call = 'own'; all(5); fs[1].call = 'own2'; all(6);"
     "delete fs[0].call; Math.max.call = 'own max'; Object.setPrototypeOf(fs[2], {call: 'swapped'}); all(7); Object.setPrototypeOf(fs[2], Function.prototype);"
     "for (var g = 0, junk = []; g < 3000; g++) junk.push({g: g}); all(8); Number.prototype.toFixed = 1; all(9); print(r);"},
    {"array methods and length read through an array prototype",
     "var base = [1, 2, 3]; var os = [Object.create(base), Object.create(base), Object.create(Object.create(base))];"
     "function n(o) { return o.length; } function j(o) { return o.join('-'); } function t(o) { return o.tag; } var r = [];"
     "base.tag = 't'; for (var i = 0; i < 30; i++) r.push(n(os[i % 3]), j(os[i % 3]), t(os[i % 3]));"
     "base.push(4); r.push(n(os[0]), j(os[2])); base.join = function () { return 'own join'; }; r.push(j(os[1]), j(os[2]));"
     "delete base.join; Array.prototype.join = function () { return 'new join'; }; r.push(j(os[0]), j(os[2]), j([5]));"
     "os[2].tag = 'shadow'; base.tag = 'u'; r.push(t(os[0]), t(os[2]));"
     "Object.defineProperty(base, 'tag', {get() { return 'acc'; }}); r.push(t(os[0]), t(os[1])); print(r);"},
};

// Element reads of strings, whose second chance answers a code unit inside the string as the
// shared one-unit string: units below and above the shared ones, lone surrogates, indices past
// either end (read through String.prototype, which may hold them), non-integer and string
// indices, String objects and an empty string.
const Fall ZEICHEN[] = {
    {"string element reads inside, outside and beside the shared units",
     "var s = 'ab\\u00ff\\u0100\\ud800z', r = []; function at(x, i) { return x[i]; }"
     "for (var k = 0; k < 20; k++) for (var i = -2; i < 8; i++) r.push(at(s, i));"
     "String.prototype[6] = 'proto'; String.prototype[-1] = 'neg'; r.push(at(s, 6), at(s, -1), at(s, 5), at('', 0));"
     "r.push(at(s, 1.5), at(s, '2'), at(new String('xy'), 1), at([1, 2], 1), at(s, 2 ** 40), at(s, -0));"
     "delete String.prototype[6]; r.push(at(s, 6)); var t = ''; for (var j = 0; j < 300; j += 7) t += String.fromCharCode(j);"
     "var u = []; for (var j = 0; j < t.length; j++) u.push(at(t, j).charCodeAt(0)); print(r.map(function (x) { return typeof x == 'string' ? x.charCodeAt(0) : x; }), u);"},
};

// String joins made in machine code: a string ending its unit block with room takes one to four
// more units in place, a string whose block another join extended first is copied, and longer,
// empty and number operands take the helper; the strings joined onto keep their content.
const Fall VERKETTEN[] = {
    {"joins of short strings onto strings that end their blocks or share them",
     "function cat(a, b) { return a + b; } var r = [], s = 'x', ks = ['a', 'bc', 'def', 'ghij', 'klmno', '', '\\u4e00', '\\ud800'];"
     "for (var i = 0; i < 120; i++) { s = cat(s, ks[i % ks.length]); if (i % 13 == 0) r.push(s.length, s.slice(-6)); }"
     "var base = 'abc', t1 = cat(base, 'd'), t2 = cat(base, 'e'), t3 = cat(t1, 'xy'), t4 = cat(t1, 'z');"
     "r.push(base, t1, t2, t3, t4, cat('', 'q'), cat('q', ''), cat(1, 'a'), cat('a', 1.5), cat('a', {toString() { return 'o'; }}));"
     "var parts = []; for (var j = 0; j < 40; j++) parts.push(cat(cat('p', String(j)), '!')); r.push(parts.join(','));"
     "var u = cat('\\ud83d', '\\ude00'); r.push(u.length, u.codePointAt(0), s.charCodeAt(s.length - 1)); print(r);"},
    {"short joins into fresh blocks: shared one-unit strings, prefixes two joins extend, 8 and 9 units",
     "function tok(a, n) { var s = ''; for (var i = 0; i < n; i++) s += String.fromCharCode(a + i); return s; }"
     "var r = []; for (var k = 0; k < 60; k++) { var t = tok(97 + k % 20, 1 + k % 11); if (k % 7 == 0) r.push(t); }"
     "var c = 'q'.charAt(0), c1 = c + 'a', c2 = c + 'b', c3 = c1 + 'c', c4 = c1 + 'd'; r.push(c, c1, c2, c3, c4);"
     "var p = 'abcdefg', p1 = p + 'h', p2 = p + 'i', p3 = p1 + 'j', p4 = p1 + 'k'; r.push(p, p1, p2, p3, p4, p3.length);"
     "var w = String.fromCharCode(0x4e00), w1 = w + 'x', w2 = 'y' + w, w3 = w1 + w2; r.push(w1, w2, w3, w3.charCodeAt(2));"
     "var e = '', e1 = e + 'z', e2 = e1 + e, e3 = e1 + 'z'; r.push(e1, e2, e3, e1.length);"
     "var acc = 'x'; for (var j = 0; j < 12; j++) { acc = acc + String.fromCharCode(48 + j); if (j % 3 == 0) r.push(acc); } print(r);"},
    {"joins of 2 to 72 units into fresh blocks of every class, left parts of 1 to 40 units, each result extended again",
     "function cat(a, b) { return a + b; } var src = 'abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\\u4e00\\ud800\\udfff!\\ud83d';"
     "var h = 0, bad = [], ls = [], cs = [1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 20, 24, 31, 32, 33];"
     "function mix(s) { for (var k = 0; k < s.length; k++) h = (h * 31 + s.charCodeAt(k)) | 0; }"
     "for (var r = 0; r < 3; r++) for (var na = 1; na <= 40; na += 3) { var b = src.slice(r, r + na); cat(b, '#');"
     "  for (var i = 0; i < cs.length; i++) { var c = src.slice(src.length - cs[i] - r), t = cat(b, c), u = cat(t, 'tail' + r);"
     "    if (t.length !== na + c.length || t.slice(0, na) !== b || t.slice(na) !== c || u.slice(0, t.length) !== t) bad.push(r + ':' + na + ':' + i);"
     "    mix(t); mix(u); if (i % 5 == 0) ls.push(u.length); } }"
     "print(h, bad.join(' '), ls.join(' '));"},
};

// Sums with a string constant on either side, which machine code joins without the number paths:
// numbers, strings of every length, objects converted by valueOf, toString and Symbol.toPrimitive
// (their calls logged in order), symbols that throw, and sums whose right operand was just made;
// then sums of two unknown operands, whose string on the left goes to the join at once.
const Fall TEXT_SUMME[] = {
    {"constants joined onto numbers, strings and objects that convert, on the left and on the right",
     "var log = [], o1 = { valueOf: function () { log.push('v1'); return 7; }, toString: function () { log.push('t1'); return 'T1'; } },"
     " o2 = { toString: function () { log.push('t2'); return 'T2'; } }, o3 = {}, long = 'L'.repeat(40);"
     "o3[Symbol.toPrimitive] = function (h) { log.push('p' + h); return h == 'default' ? 'D' : 0; };"
     "var vals = [1, -0, 2.5, 1e21, NaN, '', 'ab', long, null, undefined, true, o1, o2, o3, [1, 2], Symbol('s')];"
     "function f(x) { var a, b; try { a = x + '|'; } catch (e) { a = e.name; } try { b = '<' + x; } catch (e) { b = e.name; }"
     "  return a + b; } var r = []; for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) r.push(f(vals[i]));"
     "print(r.join(' '), log.join());"},
    {"joins in loops whose right operand was just computed, so that order matters",
     "function g(n, x) { var s = '', t; for (var i = 0; i < n; i++) { t = x + '-'; s = s + t; s = '[' + s; if (s.length > 60) s = s.slice(-20); } return s; }"
     "function h(a, b) { return a + (b + '!'); } var r = [];"
     "for (var k = 0; k < 25; k++) r.push(g(k % 7, k), h('p' + k, k), h(k, 'q'), h({ valueOf: function () { return k; } }, 'z'));"
     "var acc = ''; for (var j = 0; j < 300; j++) acc += 'x'; r.push(acc.length, acc.slice(-3)); print(r.join(' '));"},
    {"constants of 1 to 33 units joined in two functions onto growing, shared, sliced and empty strings and onto other values",
     "function grow(n, x) { var s = x; for (var i = 0; i < n; i++) { s += 'a'; s += 'bc'; s += 'def'; s += 'ghij'; s += '12345678'; s += '123456789'; } return s; }"
     "function more(n, x) { var s = x, t = []; for (var i = 0; i < n; i++) { s += '0123456789abcdef'; s += '0123456789abcdefg'; s += '0123456789abcdef0123456789abcdef';"
     "  s += '0123456789abcdef0123456789abcdefX'; t.push(s.length); if (s.length > 400) s = s.slice(-7); } return s + ':' + t.join(); }"
     "var base = 'shared', r = [], vals = ['', 'p', base, base.slice(1, 4), 7, -0, 2.5, null, undefined, true, { toString: function () { return 'T'; } }, [1, 2]];"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) { var a = grow(k + 1, vals[i]), b = more(k + 2, vals[i]);"
     "  r.push(a.length + a.slice(0, 6) + a.slice(-9), b.slice(0, 12) + b.slice(-30)); } print(r.join(' '), base);"},
    {"sums of two unknown operands, a string, a number, null, an object that converts or a symbol on either side",
     "var o = { valueOf: function () { return 7; } }, p = { toString: function () { return 'T'; } };"
     "var vals = ['', 'a', 'x'.repeat(12), 1, 2.5, -0, null, undefined, true, o, p, [1, 2], NaN, Symbol('s')];"
     "function cat(a, b) { try { return a + b; } catch (e) { return e.name; } } var r = [];"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) r.push(String(cat(vals[i], vals[j])));"
     "print(r.slice(-vals.length * vals.length).join(' '));"},
};

// Text built by the hundred thousand from labels, numbers, booleans, null and undefined, and sums
// of those with each other: generated code answers every one (through its join routine and
// helper), also when the class of a fresh block has used up its taken word.
const Fall TEXT_BAU[] = {
    {"labels joined with numbers as strings and a tail, parts of every primitive kind, sums of them",
     "var keep = [], s = 0, label = 'String for key ', tail = ' in leaf node', ks = [true, null, undefined, 2.5, -0, 1e21, 'x'];"
     "for (var i = 0; i < 200000; i++) { var t = label + String(i / 7) + tail, u = 'n' + ks[i % 7] + (i & 3) + ks[(i >> 2) % 7];"
     "  var v = ks[i % 7] + ks[(i >> 3) % 7]; s = (s + t.length + u.length + String(v).length) % 1000003;"
     "  if (i % 4000 == 0) keep.push(t, u, v); } print(s, keep.length, keep[30], keep[31], keep[32], keep[34], keep[35]);"},
    {"joins of 2 to 70 units whose left part does not end its block",
     "var keep = [], s = 0, src = 'abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!?';"
     "for (var i = 0; i < 200000; i++) { var a = src.slice(0, 1 + i % 37), b = src.slice(i % 29, i % 29 + 1 + i % 33), t = a + b;"
     "  s = (s + t.length + t.charCodeAt(t.length - 1)) % 1000003; if (i % 4000 == 0) keep.push(t); }"
     "print(s, keep.length, keep[7], keep[30]);"},
};

TEST(JitSchnell, TextBuiltFromPrimitivesStaysInGeneratedCode) {
    interp::jit_zaehlen_setzen(1);
    for (const Fall& f : TEXT_BAU) {
        const uint64_t vorher = interp::jit_kalt_zahl(bc::OP_ADD);
        gleich(f);
        EXPECT_LT(interp::jit_kalt_zahl(bc::OP_ADD) - vorher, 20u) << f.name;
    }
    interp::jit_zaehlen_setzen(0);
    gc::set_stress(1);
    for (const Fall& f : TEXT_BAU) {
        std::string kurz = f.src;
        kurz.replace(kurz.find("200000"), 6, "400");
        kurz.replace(kurz.find("4000"), 4, "40");
        gleich({f.name, kurz.c_str()});
    }
    gc::set_stress(0);
}

// Receivers of one prototype given two keys in either order: where the keys share a home slot
// of the table, each sits in either of two slots, and the sites that read them, overwrite them
// and add them (one site doing both, as a tree's link stores do) meet both layouts. Forty pairs
// of keys, so that some pairs share a home slot whatever numbers the names get. Then the key at
// the other slot read-only or an accessor, in strict code: the store must throw or call the setter.
std::string zwei_lagen(uint32_t n) {
    std::string src = "function N(i) { this.k = i; this.v = i + 1; } var out = [];";
    for (uint32_t j = 0; j < 40; j++) {
        const std::string p = "p" + std::to_string(j), q = "q" + std::to_string(j), f = "f" + std::to_string(j);
        src += "N.prototype." + p + " = null; N.prototype." + q + " = null;"
               "function " + f + "(n) { var s = 0, pool = []; for (var i = 0; i < 64; i++) pool.push(new N(i));"
               "  for (var i = 0; i < n; i++) { var a = pool[(i * 7) & 63], b = pool[(i * 13 + 5) & 63];"
               "    if (i % 97 == 0) pool[(i * 3) & 63] = new N(i);"
               "    a." + p + " = b; b." + q + " = a;"
               "    s = (s + (a." + q + " ? a." + q + ".k : 1) + (b." + p + " ? b." + p + ".v : 2)) % 1000003; }"
               "  return s + ':' + pool[5]." + p + " + ',' + Object.keys(pool[9]).join(); }"
               "out.push(" + f + "(" + std::to_string(n) + "));";
    }
    return src + "print(out.join(' '));";
}

const Fall ZWEI_LAGEN_ATTR[] = {
    {"the other slot's key read-only or an accessor on some receivers, stored from strict code",
     "'use strict'; function N(i) { this.k = i; } var set = 0, thrown = 0, s = 0, pool = [];"
     "for (var i = 0; i < 64; i++) { var o = new N(i); var ks = i & 1 ? ['p', 'q', 'r', 'u', 'w'] : ['w', 'u', 'r', 'q', 'p'];"
     "  for (var k of ks) o[k] = i; if (i % 5 == 0) Object.defineProperty(o, ks[i % 3 + 1], {writable: false});"
     "  if (i % 7 == 0) Object.defineProperty(o, 'u', {get: function () { return -1; }, set: function (x) { set++; }, configurable: true});"
     "  if (i % 11 == 0) Object.freeze(o); pool.push(o); }"
     "function st(o, v) { o.p = v; o.q = v + 1; o.r = v + 2; o.u = v + 3; o.w = v + 4; }"
     "for (var i = 0; i < 40000; i++) { var o = pool[(i * 7) & 63]; try { st(o, i); } catch (e) { thrown++; }"
     "  s = (s + o.p + o.q + o.r + o.u + o.w) % 1000003; }"
     "print(s, set, thrown, JSON.stringify(pool[0]), JSON.stringify(pool[5]), JSON.stringify(pool[7]), JSON.stringify(pool[22]));"},
};

TEST(JitSchnell, KeysHeldInEitherOfTwoSlotsAreReadAndStoredInGeneratedCode) {
    interp::jit_zaehlen_setzen(1);
    const std::string src = zwei_lagen(60000);
    const uint64_t vorher = interp::jit_kalt_zahl(bc::OP_SETP);
    gleich({"two layouts of one prototype", src.c_str()});
    // Before the probe every store of a receiver of the other layout ran the executor's store:
    // hundreds of thousands.
    EXPECT_LT(interp::jit_kalt_zahl(bc::OP_SETP) - vorher, 2000u);
    interp::jit_zaehlen_setzen(0);
    for (const Fall& f : ZWEI_LAGEN_ATTR) gleich(f);
    gc::set_stress(1);
    const std::string kurz = zwei_lagen(300);
    gleich({"two layouts of one prototype, under stress", kurz.c_str()});
    for (const Fall& f : ZWEI_LAGEN_ATTR) {
        std::string k = f.src;
        k.replace(k.find("40000"), 5, "400");
        gleich({f.name, k.c_str()});
    }
    gc::set_stress(0);
}

// Own data properties of built-in functions (String.fromCharCode) read where the property caches
// leave them out: the platz the executor found them in, then the same key replaced, turned into
// an accessor, deleted and added again, receivers that change between built-in and script
// functions and plain objects at one site, and a built-in with many own keys.
const Fall NATIV_EIGEN[] = {
    {"a built-in function's own method read at one site while it changes",
     "function fc(F) { return F.fromCharCode; } function code(F, i) { return fc(F)(65 + i); } var r = [], keep = String.fromCharCode;"
     "for (var i = 0; i < 40; i++) r.push(code(String, i % 26));"
     "String.fromCharCode = function (c) { return 'own' + c; }; r.push(code(String, 1));"
     "Object.defineProperty(String, 'fromCharCode', { get: function () { return function (c) { return 'got' + c; }; }, configurable: true });"
     "r.push(code(String, 2)); delete String.fromCharCode; r.push(typeof fc(String)); String.fromCharCode = keep; r.push(code(String, 3));"
     "var plain = { fromCharCode: function (c) { return 'plain' + c; } }; function F() {} F.fromCharCode = function (c) { return 'fn' + c; };"
     "for (var j = 0; j < 12; j++) r.push(code([String, plain, F][j % 3], j)); Object.freeze(String); r.push(code(String, 4)); print(r.join(' '));"},
    {"a built-in function with many own keys, its key at a later platz",
     "var N = Number; function rd(o) { return o.EPSILON; } function rk(o) { return o.k7; } var r = [];"
     "for (var q = 0; q < 12; q++) N['k' + q] = q * 3; for (var i = 0; i < 30; i++) r.push(rd(N) > 0, rk(N));"
     "N.k7 = 'seven'; r.push(rk(N)); delete N.k7; r.push(rk(N)); Object.defineProperty(N, 'k7', { get: function () { return 'g7'; }, configurable: true });"
     "r.push(rk(N), rk(Math), rk({ k7: 'obj' }), rd(Math)); print(r.join(' '));"},
    {"a string's method read at one site while String.prototype changes, and strings and built-ins at one site",
     "function cc(s, i) { return s.charCodeAt(i); } function m(s) { return s.tag; } function any(o) { return o.fromCharCode; }"
     "var r = [], keep = String.prototype.charCodeAt; String.prototype.tag = 'T';"
     "for (var i = 0; i < 40; i++) r.push(cc('abc' + i, i % 4), m('s' + i), i % 10 == 9 ? m(i + 0.5) : 0);"
     "String.prototype.charCodeAt = function (i) { return 'own' + i; }; r.push(cc('x', 1));"
     "Object.defineProperty(String.prototype, 'charCodeAt', { get: function () { return function () { return 'got'; }; }, configurable: true });"
     "r.push(cc('x', 2)); delete String.prototype.charCodeAt; Object.prototype.charCodeAt = function () { return 'obj'; }; r.push(cc('x', 3));"
     "delete Object.prototype.charCodeAt; String.prototype.charCodeAt = keep; r.push(cc('xyz', 2)); delete String.prototype.tag; r.push(m('q'));"
     "String.prototype['7up'] = 'digit'; function d(s) { return s['7up']; } for (var j = 0; j < 5; j++) r.push(d('w'), m(new String('n')));"
     "for (var k = 0; k < 12; k++) r.push(String(any([String, 'str', { fromCharCode: 'plain' }][k % 3])).slice(0, 8));"
     "try { r.push(m(Symbol.iterator)); } catch (e) { r.push(e.name); } r.push(m(1), m(1.5), m(true)); print(r.join(' '));"},
    {"methods called on strings and built-in functions and a second read of the receiver behind the first",
     "String.prototype.lo = function () { return typeof this; }; String.prototype.st = function () { 'use strict'; return typeof this; };"
     "String.prototype.tag = 'T'; String.own = function () { return this === String; }; String.t2 = 'u';"
     "function lo(s) { return s.lo(); } function st(s) { return s.st(); } function two(s) { var f = s.lo, t = s.tag; return typeof f + t; }"
     "function own(F) { return F.own(); } function own2(F) { var g = F.own, t = F.t2; return typeof g + t; } var r = [];"
     "for (var i = 0; i < 30; i++) r.push(lo('a' + i), st('b' + i), two('c' + i), own(String), own2(String));"
     "r.push(lo(new String('x')), st(new String('y')), two({ lo: 1, tag: 'o' })); print(r.join(' '));"},
};

// Double chains in loops translated on their own: inside a try block, whose handler reads a register that a chain read last (it must hold its value),
// behind a try block that ended, and with a try inside the loop.
const Fall SCHLEIFE[] = {
    {"a handler reading the register a chain read last",
     "function f(a, b, n) { var t = 0, s = 0, r = [];"
     "  try { for (var i = 0; i < 20; i++) { t = a * i + 0.5; s = t * b + s; if (i == n) null.x; t = 1.5; } } catch (e) { r.push(e.name, t, s); }"
     "  return r; } print(f(2.25, 0.5, 9), f(1.5, 0.25, 30));"},
    {"chains behind a try block that ended and around one inside the loop",
     "var q = 0; try { q = 1; } catch (e) { q = 2; } var s = 0, u = 0, a = 1.25;"
     "for (var i = 0; i < 30; i++) { var t = a * i + 0.25; s = (t - 0.125) * 0.5 + s; u = u + t / 3; } print(q, s, u);"
     "var w = 0, v = 0; for (var i = 0; i < 12; i++) { v = a * i * 0.5; try { if (i == 7) throw v; w = w + v * 2; } catch (e) { w = w - e; } } print(w, v);"},
};

// Compares whose boolean a conditional jump tests, answered by the compare's own code: every
// operator on small integers, doubles, NaN, -0, strings, objects with valueOf and mixed types,
// in if, while and do-while (a back-edge), negated and not.
const Fall GABEL[] = {
    {"ordering compares in branches and loops",
     "var vals = [0, 1, -1, 2.5, -0, NaN, Infinity, -Infinity, 4503599627370495, -4503599627370496, 'a', 'b', '10', '9', null, undefined, true,"
     " {valueOf: function () { return 3; }}, [2]];"
     "function f(a, b) { var r = 0; if (a < b) r += 1; if (a <= b) r += 2; if (a > b) r += 4; if (a >= b) r += 8; if (!(a < b)) r += 16;"
     "  while (a <= b) { r += 32; break; } var n = 0; do { n++; } while (n < 3 && a > b); return r + n * 64; }"
     "var r = []; for (var k = 0; k < 2; k++) for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) r.push(f(vals[i], vals[j]));"
     "print(r.join(' '));"},
    {"equalities in branches",
     "var o = {}, vals = [0, -0, 1, 1.5, NaN, 'x', 'x' + '', null, undefined, o, {}, true, false, '1', 1n];"
     "function f(a, b) { var r = 0; if (a === b) r += 1; if (a !== b) r += 2; if (a == b) r += 4; if (a != b) r += 8;"
     "  if (a == null) r += 16; if (b != undefined) r += 32; while (a === b) { r += 64; break; } return r; }"
     "var r = []; for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) r.push(f(vals[i], vals[j]));"
     "print(r.join(' '));"},
    {"counted loops up and down across the small-integer range",
     "function up(a, n) { var s = 0; for (var i = a; i < n; i++) s += i; return s; }"
     "function down(a, n) { var s = 0; var i = a; do { s += i; i -= 1.5; } while (i >= n); return s; }"
     "print(up(0, 100), up(-5.5, 3), up(4503599627370490, 4503599627370500), down(10, 0), down(3, NaN));"},
};

TEST(JitSchnell, UnboxedDoubleHandOversAgreeWithTheBytecodeTier) { alle(DOUBLES, sizeof DOUBLES / sizeof DOUBLES[0]); }

// Double results that wait in the frame for a consumer a few instructions on (an index step and
// an element read between, as in a relaxation sweep): plain and float arrays, integral and
// non-integral sums, -0 and NaN, the consumer's other operand a string or an object with
// valueOf half-way, holes read through a getter on Array.prototype that runs the same function
// again while a value waits, an exception between the two, compares as consumers, and float
// reads handed on beside the waiting value.
const Fall FERN[] = {
    {"relaxation sweeps over plain and float arrays",
     "function sweep(x, x0, a, inv, w) { var c = 1, l = 0, n = 2, last = x[0];"
     "  for (var i = 1; i <= w; i++) last = x[c] = (x0[c] + a * (last + x[++c] + x[++l] + x[++n])) * inv; return last; }"
     "var r = []; var p = [], q = [], f = new Float64Array(40), g = new Float64Array(40), k = [];"
     "for (var i = 0; i < 40; i++) { p[i] = i * 0.37 - 3; q[i] = (i % 5) - 2; f[i] = p[i]; g[i] = q[i]; k[i] = i; }"
     "for (var t = 0; t < 4; t++) r.push(sweep(p, q, 0.25, 1 / 3, 30), sweep(f, g, 0.5, 0.2, 30), sweep(k, k, 2, 1, 30));"
     "r.push(p.join(), Array.prototype.join.call(f), k.join()); print(r.join(' '));"},
    {"negative zero, NaN and infinities waiting",
     "function h(x, a, b) { var s = a * b, j = 0; var u = x[j++] + s; var v = x[j] * a; return [1 / (s - x[++j] + 0 * u), u, v, 1 / (a * -0 + x[3])]; }"
     "var r = []; var xs = [-0, 0, 1e308, -0]; for (var i = 0; i < 8; i++) r.push(h(xs, i - 4, 0.5).join(), h([NaN, 1, 2, 3], 1.5, i).join(), h(xs, 1e200, 1e200).join()); print(r.join(' '));"},
    {"the consumer's other operand a string or an object half-way",
     "var vo = {n: 0, valueOf: function () { this.n++; return 2.5; }};"
     "function f(x, y, i) { var s = x * 0.5, j = i; var e = y[++j]; return s + e; }"
     "var r = []; for (var i = 0; i < 12; i++) { var ys = [0, 1.25, i == 5 ? 's' : i == 7 ? vo : i * 0.75, 3]; r.push(f(i + 0.5, ys, 1)); } print(r, vo.n);"},
    {"holes read through a getter that runs the same function again",
     "var depth = 0, P = Object.create(Array.prototype); Object.defineProperty(P, 3, {get: function () { depth++; var v = depth < 3 ? sum([this[0], this[1], this[2], 0.5], 0.5) : 0.25; depth--; return v; }});"
     "function sum(x, a) { var t = 0; for (var i = 0; i + 1 < x.length; i++) { var s = x[i] * a; var k = i; t = t + (s + x[++k]); } return t; }"
     "var r = []; for (var i = 0; i < 6; i++) { var xs = [1.5, 2.25, 3.125]; Object.setPrototypeOf(xs, P); xs.length = 6; xs[4] = 0.125; xs[5] = 1; r.push(sum(xs, 1.5 + i)); }"
     "print(r);"},
    {"an exception between producer and consumer",
     "function f(x, y, a) { var s = 0, k = 0; for (var i = 0; i < 6; i++) s = s + ((a * i + 0.5) + y[x[k++]]); return s; }"
     "var r = []; for (var t = 0; t < 6; t++) { try { r.push(f([0, 1, 2, 3, 4, 5], t == 3 ? null : [0.5, 1, 1.5, 2, 2.5, 3], 1.25)); } catch (e) { r.push(e.name); } } print(r);"},
    {"compares as consumers",
     "function c(x, a) { var n = 0; for (var i = 0; i + 1 < x.length; i++) { var s = x[i] * a; var k = i + 1; if (s < x[k]) n += 1; var q = x[i] + a; var m = i; if (x[++m] >= q) n += 10; } return n; }"
     "var r = []; for (var i = 0; i < 6; i++) r.push(c([0.5, 1, NaN, 3, -0, 2.5, 'z', 7], i * 0.5), c(new Float64Array([1, 2, 3, 4]), 1.5)); print(r);"},
    {"float reads handed on beside a waiting value, the array changing kind",
     "function s(x, a) { var t = 0; for (var i = 0; i + 1 < x.length; i++) { var p = x[i] * a; var k = i; t = t + (p + x[++k]); } return t; }"
     "var kinds = [new Float64Array([0.5, 1.5, 2.5, 3.5]), new Float32Array([0.1, 0.2, 0.3]), new Int32Array([1, 2, 3]), [0.25, 'x', 3], [1, 2, 3]];"
     "var r = []; for (var t = 0; t < 3; t++) for (var k = 0; k < kinds.length; k++) r.push(s(kinds[k], 1.5 - t)); print(r);"},
    {"a value waiting while the instructions between hand doubles on among themselves",
     "function b(d, u, w, s0, t0, t1) { var out = []; for (var i = 0; i + w + 1 < d.length; i++) {"
     "  var p = i + w; out.push(s0 * (t0 * d[i] + t1 * d[p]) + (1 - s0) * (t0 * d[i + 1] + t1 * u[p + 1])); } return out.join(); }"
     "var vo = {n: 0, valueOf: function () { this.n++; return 0.5; }};"
     "var d = [0.5, -0, 1.25, NaN, 3, 2.5, Infinity, 0.75, 1e308, 2], u = new Float64Array(d), h = [0.5, , 1.5, 2, , 3, 0.25, 1, 2, 4];"
     "var r = []; for (var t = 0; t < 6; t++) { var x = t == 3 ? [0.5, 's', 1, 2, 3, 4, 5, 6, 7, 8] : t == 4 ? [vo, 1.5, vo, 2, 1, 0, 3, 4, 5, 6] : d;"
     "  r.push(b(x, u, 2, 0.25 * t, 1 - t, t * 0.5), b(h, x, 3, 0.5, -0, 1.5), b(d, h, 1, 2, 3, 4)); } print(r.join(' '), vo.n);"},
};

TEST(JitSchnell, DoublesWaitingForALaterConsumerAgreeWithTheBytecodeTier) { alle(FERN, sizeof FERN / sizeof FERN[0]); }

// Number records read from plain arrays and handed on unboxed to the next instruction: each
// operator with the element on the left and on the right, NaN payloads on either side, -0, infinities and integral results, small integers
// beside doubles and past the int32 range, elements that turn into a string, an object with
// valueOf or a hole half-way, and a store as the consumer.
const Fall ELEMENT_DOUBLES[] = {
    {"every operator on either side of an element",
     "function f(x, a) { var r = []; for (var i = 0; i < x.length; i++)"
     "  r.push(x[i] + a, a + x[i], x[i] - a, a - x[i], x[i] * a, a / x[i], x[i] / a, x[i] < a, a <= x[i], x[i] > a, a >= x[i], 1 / (x[i] * a));"
     "  return r.join(); }"
     "var xs = [1.5, -0, NaN, 2.5, Infinity, -2.5e-300, 2147483647.5, 1e308, 0.5, -Infinity];"
     "var r = []; for (var t = 0; t < 4; t++) r.push(f(xs, t - 1.5), f(xs, -0), f(xs, 0.5)); print(r.join(' '));"},
    {"NaN payloads kept through sums and differences",
     "var b = new ArrayBuffer(16), d = new Float64Array(b), u = new Uint32Array(b);"
     "u[0] = 1; u[1] = 0x7ff80000; u[2] = 2; u[3] = 0xfff80000; var n1 = d[0], n2 = d[1];"
     "function g(x, y) { var r = []; for (var i = 0; i < x.length; i++) { d[0] = x[i] - y; r.push(u[0], u[1]); d[0] = y + x[i]; r.push(u[0], u[1]); } return r.join(); }"
     "var r = []; for (var t = 0; t < 4; t++) r.push(g([n1, 2.5, n2], 1.5), g([2.5, -0, Infinity], n1), g([0.5, 3], n2)); print(r.join(' '));"},
    {"small integers and sums past the int32 range beside doubles",
     "function s(x) { var t = 0.5, q = 0; for (var i = 0; i < x.length; i++) { t = x[i] + t; q = q + x[i] * 3; } return [t, q]; }"
     "var xs = [2147483647, 0.5, 2147483647, -2147483648, 1.25, 4503599627370495, -0, 7];"
     "var r = []; for (var t = 0; t < 5; t++) r.push(s(xs).join()); print(r.join(' '));"},
    {"an element turning into a string, an object or a hole half-way",
     "var vo = {n: 0, valueOf: function () { this.n++; return -0; }};"
     "function h(x) { var t = 0.25, c = 0; for (var i = 0; i < x.length; i++) { t = t + x[i] * 0.5; if (x[i] < t) c++; t = 1.5 - x[i] + t; } return [t, c]; }"
     "var r = []; for (var k = 0; k < 12; k++) { var xs = [0.5, 1.25, 2.75, 3.5, 0.125];"
     "  if (k == 3) xs[2] = 's'; if (k == 5) xs[1] = vo; if (k == 7) delete xs[3]; if (k == 9) xs[4] = null; r.push(h(xs).join()); }"
     "print(r.join(' '), vo.n);"},
    {"results written into the record an operation just made for them",
     "function f(x, y, z) { var r = []; for (var i = 0; i < 6; i++) {"
     "  r.push(x * 1.5 - y, (x + 0.5) * (y - 0.25), y - x * 0.5, (x - y) * z + (x + y), x * 2 + 0.5 - 0.5, (y * 0) * -1, x * z - z * x, x);"
     "  x = x + 0.75; } return r; }"
     "var out = []; for (var t = 0; t < 5; t++) { var r = f(t + 0.5, 1.25 * t, t == 3 ? NaN : -2.5); out.push(r.map(function (v) { return Object.is(v, -0) ? '-0' : v; }).join()); }"
     "var s = f(0.5, 0.25, 1); var same = 0; for (var i = 0; i < s.length; i++) for (var j = i + 1; j < s.length; j++) if (s[i] === s[j]) same++;"
     "print(out.join(' '), same);"},
    {"an element's double refused by the consumer's other operand",
     "var vo = {n: 0, valueOf: function () { this.n++; return 1.5; }};"
     "function f(x, ys) { var r = []; for (var i = 0; i < x.length * 2; i++) { var y = ys[i % ys.length], k = i % x.length;"
     "  r.push(x[k] * y, y - x[k], x[k] + y, x[k] < y, x[k] / y); } return r.join(); }"
     "var xs = [1.5, -0, NaN, 2.5, 7, Infinity, 0.1], ys = [2, 's', vo, undefined, 0.5, '3', null, -0, 1n];"
     "var r = []; for (var t = 0; t < 4; t++) { try { r.push(f(xs, ys)); } catch (e) { r.push(e.name); } r.push(f(xs, ys.slice(0, 8))); } print(r.join(' '), vo.n);"},
    {"elements copied by a store and summed in place",
     "function c(x, y) { for (var i = 0; i < x.length; i++) { y[i] = x[i]; x[i] = x[i] + 0.5; } return y; }"
     "var xs = [0.5, -0, NaN, 1e300, 'z', 3], ys = []; for (var t = 0; t < 4; t++) c(xs, ys);"
     "print(xs.join(), ys.join(), 1 / ys[1]);"},
};

TEST(JitSchnell, ArrayElementDoublesHandedOnUnboxedAgreeWithTheBytecodeTier) {
    alle(ELEMENT_DOUBLES, sizeof ELEMENT_DOUBLES / sizeof ELEMENT_DOUBLES[0]);
}

// Element reads feeding arithmetic whose element is no number record: small integers past the
// int32 range, undefined and null stored, holes, booleans and strings, and arrays a callee
// changes inside the loop (shrunk, holed, given a string or an object, swapped for another).
const Fall ELEMENT_ZAHLEN[] = {
    {"elements of every kind of value read for sums and products",
     "var xs = [1.5, undefined, null, true, 4503599627370495, -0, NaN, '2.5', false, -2147483649, , 0.25];"
     "function f(x) { var t = 0.5, p = 1, n = 0; for (var i = 0; i < x.length; i++) { t = x[i] + t; p = p * x[i] - 0.5; if (x[i] * 2 === x[i] * 2) n++; } return [t, p, n]; }"
     "var r = []; for (var k = 0; k < 4; k++) r.push(f(xs).join(), f([0.5, -0, 1e308, 2]).join()); print(r.join(' '));"},
    {"arrays a callee changes inside the loop",
     "var xs, r = []; function ch(i) { if (i == 3) xs.length = 6; if (i == 5) delete xs[4]; if (i == 7) xs[2] = 'q'; if (i == 9) xs[1] = {valueOf: function () { return 0.75; }};"
     "  if (i == 11) xs = [0.5, 0.5, 0.5]; }"
     "function f(n) { var t = 0; for (var i = 0; i < n; i++) { t = t + xs[i % 8] * 1.5 - xs[(i + 1) % 8]; ch(i); } return t; }"
     "for (var k = 0; k < 4; k++) { xs = [0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5]; r.push(f(14)); } print(r);"},
};

TEST(JitSchnell, ElementsOfEveryValueReadForArithmeticAgreeWithTheBytecodeTier) {
    alle(ELEMENT_ZAHLEN, sizeof ELEMENT_ZAHLEN / sizeof ELEMENT_ZAHLEN[0]);
}

// Registers known to hold small integers (bitwise results, small constants, moves of them): sums,
// differences, compares and bitwise operators on them at the int32 and uint32 extremes, -0 from a
// product, BigInt operands (a bitwise operator with none known stays a BigInt, one beside a known
// number throws), a register known on one path and a string on another, and a constant past 2^32.
const Fall KLEIN[] = {
    {"sums, differences and compares at the extremes",
     "function f(x, y) { var a = x | 0, b = y >>> 0, c = x & 0x3fff, d = y >> 3; var m = a; "
     "  return [a + b, a - b, b - a, b + b, a + a, c - d, m + c, a < b, b <= a, c > d, d >= c, (a ^ d) + 1, (a & b) - 1, "
     "          (b | c) + (a ^ -1), b >> 31, a << 31, b << (b & 31), 1 / ((c & 0) * -1)].join(); }"
     "var r = [], v = [0, 1, -1, 2147483647, -2147483648, 4294967295, 4294967296, -4294967297, 1.5, -0, NaN, 1e20, 'x', 12345];"
     "for (var i = 0; i < v.length; i++) for (var j = 0; j < v.length; j += 3) r.push(f(v[i], v[j])); print(r.join(' '));"},
    {"integer loops whose constants stay known across the back-edge",
     "function am(x, w, n) { var xl = x & 0x3fff, xh = x >> 14, c = 0, s = 0; for (var i = 0; i < n; i++) {"
     "  var l = w[i] & 0x3fff, h = w[i] >> 14; var m = xh * l + h * xl; l = xl * l + ((m & 0x3fff) << 14) + c;"
     "  c = (l >> 28) + (m >> 14) + xh * h; s = (s + (l & 0xfffffff)) | 0; } return [c, s]; }"
     "var w = []; for (var i = 0; i < 40; i++) w.push((i * 2654435761) % 268435456);"
     "var r = []; for (var t = 0; t < 6; t++) r.push(am(t * 99991 - 3, w, 40).join(), am(-268435455, w, 40).join(), am(268435455, w, 40).join()); print(r.join(' '));"},
    {"a register known on one path and not on another",
     "function f(n) { var k = 3, s = 0, t = 0; for (var i = 0; i < n; i++) { s = s + (i & k); t = t + ((i | 0) < k); if (i == 5) k = 'x'; if (i == 8) k = 2.5; if (i == 11) k = {valueOf: function () { return 6; }}; } return [s, t]; }"
     "var r = []; for (var i = 0; i < 4; i++) r.push(f(16).join()); print(r.join(' '));"},
    {"BigInt operands of bitwise operators",
     "function f(a, b, o) { var r = []; var q = a & b; r.push(typeof q, String(q + q), String((a ^ b) << 2n));"
     "  try { r.push(String((a | 0) + 1)); } catch (e) { r.push(e.name); }"
     "  var k = 7 & 5; try { r.push(String(o & k)); } catch (e) { r.push(e.name); } return r.join(); }"
     "var r = []; for (var i = 0; i < 6; i++) r.push(f(BigInt(i) + 5n, 3n, {valueOf: function () { return 9n; }}), f(i, 3, {valueOf: function () { return 9; }})); print(r.join(' '));"},
    {"products, sums and differences of values in 0 .. 2^16 - 1",
     "function f(x, y, z) { var a = x & 0xffff, b = y & 65535, c = z & 65536, d = x & -1, e = 65535 & y; var p = a * b, q = a - b;"
     "  return [p, a * b + 0.5, p + q, q * e, a * c, d * b, c * c, 1 / ((x & 0) * b), 1 / (a * (y & 0)), e * e - 1, (a + e) * 3, (b - a) * a].join(); }"
     "var r = [], v = [0, 1, -1, 65535, 65536, -65536, 131071, 2147483647, -2147483648, 4294967295, 0.5, -0, 'q', 40000];"
     "for (var i = 0; i < v.length; i++) for (var j = 0; j < v.length; j += 2) r.push(f(v[i], v[j], v[(i + j) % v.length])); print(r.join(' '));"},
    {"sums, differences, increments and decrements at the ends of the small-integer range",
     "function f(x, y) { var a = x, b = x; a++; b--; var c = x, d = x; ++c; --d; return [x + y, y + x, x - y, y - x, a, b, c, d, x + 1 === a].join(); }"
     "var e = Math.pow(2, 52), v = [e - 1, -e, e, -e - 1, e - 2, -e + 1, 1, -1, 0, -0, 0.5, 'z'], r = [];"
     "for (var i = 0; i < v.length; i++) for (var j = 0; j < v.length; j++) r.push(f(v[i], v[j])); print(r.join(' '));"},
    {"products of int32 values and sums of int32 values, doubles handed on beside them",
     "function f(x, y, z) { var a = x | 0, b = y >> 0, k = z & 0xffff, w = x * 0.5; var p = a * k, q = k * b, s = a * b, t = a + b, u = a - b;"
     "  return [p, q, s, t, u, t + t, u - t, 1 / (a * k), 1 / (k * b), (a * b) + w, w * (a * k), t * t, (a - b) * k + w].join(); }"
     "var v = [0, 1, -1, 3, 65535, -65536, 2147483647, -2147483648, 4294967295, 0.5, -0, 'q', 40000], r = [];"
     "for (var i = 0; i < v.length; i++) for (var j = 0; j < v.length; j++) r.push(f(v[i], v[j], v[(i + 2 * j) % v.length])); print(r.join(' '));"},
    {"masks in 0 .. 2^16 - 1 and AND, OR, XOR on small integers past int32, negatives and other values",
     "function f(x, y) { var m = 0x3fff, n = 65535; return [x & m, n & x, x & 0, x & 1, (x & m) + 1, (x & n) * 3, x & 0xfff0,"
     "  x & y, x | y, x ^ y, (x ^ y) + 1, (x | y) - 1, (x & y) * 2].join(); }"
     "var e = Math.pow(2, 52), v = [0, 1, -1, -2, 16383, 16384, -16384, 65535, -65536, 2147483647, -2147483648, 4294967295,"
     "  4294967296 + 5, -4294967301, 1099511627776 + 12345, e - 1, -e, 1.5, -0, NaN, 1e20, -3.75, '77', {valueOf: function () { return -9; }}],"
     "  r = []; for (var k = 0; k < 3; k++) for (var i = 0; i < v.length; i++) r.push(f(v[i], v[(i * 7 + k) % v.length])); print(r.join(' '));"},
    {"shifts by constant counts, 0 and 32 on, and masks, ORs and XORs with constants, at the int32 and uint32 edges",
     "function f(v) { var j = v | 0, k = v & 0xffff; return [v >> 0, v >> 1, v >> 16, v >> 31, v >> 32, v >> 33, v >>> 0, v >>> 1, v >>> 24, v >>> 31, v >>> 32,"
     "  v << 0, v << 1, v << 5, v << 30, v << 31, v << 32, v << 33, v & 255, 255 & v, v & -256, v & 1073741823, v & -1073741824, v & 0x7fffffff,"
     "  v & 0x80000000, v | 0, 7 | v, v | -2, v ^ 1, v ^ -1, 85 ^ v, v ^ 0x7fffffff, j >> 3, j << 0, j >>> 0, j & -7, j | -8, j ^ -9, k >> 3, k >>> 3, k >>> 0, k << 31].join(); }"
     "var e = Math.pow(2, 52), v = [0, 1, -1, 255, 65535, 65536, 2147483647, -2147483648, 2147483648, 4294967295, 4294967296, 4294967297, -4294967297,"
     "  1099511627776 + 7, e - 1, -e, 0.5, -0.5, 1.5e10, -0, NaN, Infinity, '12', true, null, undefined, {valueOf: function () { return -12; }}], r = [];"
     "for (var t = 0; t < 3; t++) for (var i = 0; i < v.length; i++) r.push(f(v[i])); print(r.join(' '));"},
    {"prefix and postfix steps read by the next instruction, sums and products whose right operand RAX holds",
     "function f(x, y, n) { var r = [], i = x | 0, k = x; for (var j = 0; j < n; j++) { var p = ++i, q = --k; r.push(p < 3, q >= 0, k++ + 1);"
     "  var a = x * y, b = y + a, c = a * b, d = (b + c) - y, e = (c + d) * y; r.push(b, c, d, e, y + (x + 0.5), (x * y) * 0.5); "
     "  if (j == 2) x = 'v'; if (j == 4) y = 2147483647; if (j == 5) x = -0; } return r.join(); }"
     "var e = Math.pow(2, 52), v = [0, 1, -1, 2147483647, -2147483648, 4294967296, e - 1, -e, 0.5, NaN, -0, 's'], r = [];"
     "for (var t = 0; t < 2; t++) for (var i = 0; i < v.length; i++) r.push(f(v[i], v[(i * 5 + t) % v.length], 7)); print(r.join(' '));"},
    {"an element index proved by a read whose double goes on unboxed, stepped behind it",
     "function f(w, j, n) { var s = 0; for (var i = 0; i < n; i++) { s = s + w[j] * 0.5; j++; } return [s, j]; }"
     "var w = [0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5], r = [];"
     "for (var t = 0; t < 4; t++) r.push(f(w, 0, 8).join(), f(w, 1.5, 3).join(), f(w, 'x', 2).join(), f(w, 2147483646, 2).join()); print(r.join(' '));"},
    {"sums, differences and compares with constants at the ends of the small-integer range, in loops and bodies",
     "function f(x) { var r = [x + 1, x - 1, x + 1073741823, x - 1073741823, x + -5, x - -5, x < 3, x <= -1, x > 1073741823, x >= 0, x + 0.5]; "
     "  var s = 0; for (var i = 0; i < 4; i++) { s = s + 3; if (x > 2147483647) s = s - 1; s = (s + (x >> 8)) & 0xffff; } r.push(s); return r.join(); }"
     "var e = Math.pow(2, 52), v = [e - 1, -e, e - 2, -e + 1, 1073741823, -1073741824, 2147483647, 2147483648, 0, -0, 1, -1, 2.5, NaN, 'z', null, 12n], r = [];"
     "for (var t = 0; t < 3; t++) for (var i = 0; i < v.length; i++) { try { r.push(f(v[i])); } catch (err) { r.push(err.name); } } print(r.join(' '));"},
    {"products at the ends of the small-integer range, by constant factors and of int32 values",
     "function f(x, y) { var r = [x * y, y * x, x * 3, 5 * x, x * 2047, x * 2048, (x | 0) * (y | 0), (x & 0xffff) * y, (x | 0) * (y & 0xffff)];"
     "  return r.map(function (v) { return Object.is(v, -0) ? '-0' : v; }).join(); }"
     "var e = Math.pow(2, 52), v = [0, -0, 1, -1, 3, 2048, 65535, 67108864, 67108863, -67108864, 2147483647, -2147483648, e - 1, -e, e / 2, -e / 2, 0.5, NaN, 'x'], r = [];"
     "for (var i = 0; i < v.length; i++) for (var j = 0; j < v.length; j++) r.push(f(v[i], v[j])); print(r.join(' '));"},
    {"increments and decrements whose result is read on some paths, on none, or after a try",
     "function f(n, j) { var s = 0, k = 10, t = 0, q = j; for (var i = 0; i < n; i++) { j++; --k; k--; t = q++; if (i & 1) s += j++ + --k; else s -= q--; }"
     "  var r = [s, j, k, t, q]; try { for (var m = 0; m < 3; m++) { j++; if (m == 1) throw m; } } catch (e) { r.push(e, j, m); } return r.join(); }"
     "var e = Math.pow(2, 52), v = [0, -3, e - 3, -e + 2, 0.5, 'a', null], r = [];"
     "for (var t = 0; t < 3; t++) for (var i = 0; i < v.length; i++) r.push(f(6, v[i])); print(r.join(' '));"},
    {"range tests of sums, steps, negations, products and integral quotients crossing the ends of the small-integer range",
     "function f(x, y, n) { var r = []; for (var i = 0; i < n; i++) { var s = x + y, d = x - y, p = x * y, q = y * x, m = -x, h = x / 2, g = (x * 4) / 4;"
     "  var z = (x & 0) * y; x++; y--; r.push(s, d, p, q, m, h, g, m * y, g * y, Object.is(z, -0) ? '-0' : z, s + 1, d - 1); } r.push(x, y, ++x, --y); return r.join(); }"
     "var e = Math.pow(2, 52), v = [e - 2, -e + 1, e - 1, -e, e, -e - 1, 0, -0, -1, 1, 2.5, NaN, 'k'], r = [];"
     "for (var i = 0; i < v.length; i++) for (var j = 0; j < v.length; j++) r.push(f(v[i], v[j], 3)); print(r.join(' '));"},
    {"remainders by constant divisors: powers of two, others, 1 and the int32 end, on both signs and at the range's ends",
     "function f(xs) { var r = []; for (var i = 0; i < xs.length; i++) { var x = xs[i]; r.push(x % 1000, x % 3, x % 2, x % 1024, x % 7, x % 2147483647,"
     "  x % 1073741824, x % 1, x % 10, -x % 1000, (x * 3) % 2, (x | 0) % 641); } return r.map(function (v) { return Object.is(v, -0) ? '-0' : v; }).join(); }"
     "var e = Math.pow(2, 52), xs = [0, 1, -1, 999, 1000, -1000, -999, 2001, -2001, e - 1, -e, -e + 1, 12345678901, -12345678901, 0.5, -0, NaN, 'x',"
     "  7, -7, 2147483647, -2147483648, 4294967296, 1073741823, -1073741825], out = [];"
     "for (var t = 0; t < 3; t++) out.push(f(xs)); print(out.join(' '));"},
    {"remainders of doubles by constant powers of two: zeros of negative dividends, tiny and huge magnitudes, infinities and NaN",
     "function f(x) { return [x % 2, x % 4, x % 1024, x % 1073741824, -x % 2, (x * 0.5) % 2].map(function (v) { return Object.is(v, -0) ? '-0' : v; }).join(); }"
     "var e = Math.pow(2, 52), xs = [0.5, -0.5, 2.5, -2.5, 4.0000000000000001, -4.25, 1e-320, -5e-324, 7.999999999999999, -8.000000000000002, 1023.75,"
     "  -1024.5, e - 0.5, -e + 0.5, e, -e, e * 3, 1e300, -1e300, Infinity, -Infinity, NaN, -0, 3, -6, 1 / 3, 2147483648.5, '2.5', null], out = [];"
     "for (var t = 0; t < 3; t++) for (var i = 0; i < xs.length; i++) out.push(f(xs[i])); print(out.join(' '));"},
    {"products of values shifted right by constant counts (6 and 7 on, and less), a count known on one path only, -0",
     "function f(x, y, n) { var r = []; for (var i = 0; i < n; i++) { var a = x >> 6, b = y >> 6, c = x >>> 7, d = y >>> 7, e = x >> 5, g = y >>> 6;"
     "  var k = 14; if (i == 1) k = 3; var h = y >> k, m = x >> 14;"
     "  var p = a * b, q = c * d, s = e * b, t = a * g, u = m * h, w = (a * b + c) & 0x3ffffff;"
     "  var g = a * b, n0 = (x | 0) * (y & 0xffff), n1 = (y | 0) * (x & 0xffff); g++; n1--;"
     "  r.push(p, q, s, t, u, w, p + q, 1 / (a * (y & 0)), 1 / ((x & 0) * b), a * b * 2, e * (y >> 5), a * b + a * b, a * b - c * d,"
     "    g, n0 + n1, n0 - n1, n0 + 1073741823, 1 / (n0 + n0), (x >> 38) * (y >> -26), (x >>> 39) * (y >>> 7) + 1); x = x + 1; } "
     "  return r.map(function (v) { return Object.is(v, -0) ? '-0' : v; }).join(); }"
     "var v = [0, 1, -1, 63, -64, 2147483647, -2147483648, 4294967295, 4294967296, -4294967297, 0.5, -0, NaN, 'q', {valueOf: function () { return -77777; }}], r = [];"
     "for (var i = 0; i < v.length; i++) for (var j = 0; j < v.length; j++) r.push(f(v[i], v[j], 3)); print(r.join(' '));"},
    {"sums of known small integers read by later operations beside elements, valueOf calls and overflowing chains",
     "var calls = 0, vo = {valueOf: function () { calls++; return 2.5; }};"
     "function f(xs, y) { var r = [], c = 0; for (var i = 0; i < xs.length; i++) { var l = (y & 0xffff) * (y & 0x3fff) + ((y >> 3) << 14);"
     "  var s = (y | 0) + (y >>> 0), t = s - (y | 0); l = l + xs[i] + c; c = (l >> 28) + s + t; r.push(l, s + xs[i], t * 3, s + s + s + s, c); }"
     "  return r.join(); }"
     "var e = Math.pow(2, 52), xs = [1, -0, e - 1, -e, 0.5, 'z', vo, null, 2147483647], out = [];"
     "for (var t = 0; t < 4; t++) out.push(f(xs, 2147483647 - t), f(xs, -2147483648 + t), f(xs, -1), f(xs, 4294967295 - t)); print(out.join(' '), calls);"},
    {"sums, differences and products beside a known small integer whose other operand is a double, a string, an object or overflows, in chains",
     "var calls = 0, vo = {valueOf: function () { calls++; return calls % 2 ? -3 : 0.5; }};"
     "function f(x, y, n) { var r = []; for (var i = 0; i < n; i++) { var k = x | 0, j = x & 0xfff;"
     "  var s = k + y, d = y - k, p = k * y, q = y * j, t = (k + y) * k - y, u = j * y + k, w = (s - d) * (p + j);"
     "  r.push(s, d, p, q, t, u, w, 1 / (j * y), k - 1 + y * 2); y = y + k; } return r.map(function (v) { return Object.is(v, -0) ? '-0' : v; }).join(); }"
     "var e = Math.pow(2, 52), v = [0, -0, 1, -1, 0.5, -2.5, 2147483647, -2147483648, e - 1, -e, NaN, Infinity, 's', vo, null, undefined], r = [];"
     "for (var i = 0; i < v.length; i++) for (var j = 0; j < v.length; j++) r.push(f(v[i], v[j], 3)); print(r.join(' '), calls);"},
    {"products of int32 factors read by the next sum and by a later one, zero products of negative factors",
     "function f(x, y, n) { var r = []; for (var i = 0; i < n; i++) { var xh = x >> 15, l = y & 0x7fff, h = y >> 15, xl = x & 0x7fff;"
     "  var m = xh * l + h * xl, z = xh * l, s = -0 + xh * l, p = h * xl, q = xh * l - 0, k = 1 / (xh * l + h * l), w = l * xh;"
     "  r.push(m, z, s, p + 1, q, k, 1 / w, xh * l * 2, (xh * l) | 0); y = y + 1; }"
     "  return r.map(function (v) { return Object.is(v, -0) ? '-0' : v; }).join(); }"
     "var v = [0, -1, -32768, -65536, 32767, 65536, 2147483647, -2147483648, 1073741824], r = [];"
     "for (var i = 0; i < v.length; i++) for (var j = 0; j < v.length; j++) r.push(f(v[i], v[j] - 1, 3)); print(r.join(' '));"},
    {"an index an element read proved in range, stepped without a range test, rewritten with a double or a huge number, and a loop head reached two ways",
     "function f(a, i, n, x) { var t = 0; for (var k = 0; k < n; k++) { t += a[i]; i++; var j = i++; if (k == 1) i = x; t += a[i] === undefined ? 1 : 2; i++; t += i + j; } return t + ':' + i; }"
     "function g(a, i, n, x) { var t = 0, k = 0; while (k < n) { k++; if (k % 3 == 0) { i = x; t += a[i] === undefined ? 7 : a[i]; i++; continue; } t += a[i] === undefined ? 5 : a[i]; i++; t += i; } return t + ':' + i; }"
     "function h(a, j, n, x) { var t = 0; for (var k = 0; k < n; k++) { var v = a[j]; a[j++] = v + k; t += j; if (k == 1) j = x; a[j++] = j; t += j; } return t + ':' + j + ':' + a.length; }"
     "var a = [1, 2, 3, 4, 5, 6, 7, 8], xs = [0, 1.5, 4503599627370494, 4503599627370495, 2147483646, 2147483647, 4294967295, -1, -0, 'z', null], r = [];"
     "for (var p = 0; p < xs.length; p++) r.push(f(a, 0, 4, xs[p]), f(a, 6, 3, xs[p]), g(a, 1, 7, xs[p]), g(a, 7, 5, xs[p]), h([1, 2, 3, 4, 5, 6], 1, 4, xs[p]));"
     "print(r.join(' '));"},
    {"counters stepped and compared: doubles, strings, valueOf, the range's ends, a counter rewritten in the body, a head reached two ways",
     "var calls = 0, vo = {valueOf: function () { calls++; return 3; }};"
     "function f(n, x) { var t = 0, k = 0; while (--n >= 0) { t += n; if (++k == 3) n = x; if (k > 40) break; } return t + ':' + n; }"
     "function g(n, x) { var t = 0, s = 0; for (var i = n; i-- > 0;) { t += i; if (++s > 50) break; if (i == 2) { i = x; continue; } t++; } return t + ':' + i; }"
     "function h(a, x) { var c = 0; for (var i = 0; i < a; i++) { if (i == 4) i = x; c += i < 6 ? 1 : 2; if (c > 30) break; } return c + ':' + i; }"
     "function d(n) { var t = 0; while (n-- > 1 && t < 1e6) t += n; return t + ':' + n; }"
     "var ns = [5, 0, -1, 1.5, '4', vo, 4503599627370495, -4503599627370496, 4503599627370497], xs = [1.5, -0, '2', NaN, 4503599627370495, -4503599627370495, 7, vo], r = [];"
     "for (var p = 0; p < ns.length; p++) { r.push(d(ns[p])); for (var q = 0; q < xs.length; q++) r.push(f(ns[p], xs[q]), g(ns[p], xs[q]), h(ns[p], xs[q])); }"
     "print(r.join(' '), calls);"},
    {"a constant past 2^32 beside known integers",
     "function f(x) { var big = 1099511627776, small = 4294967296, a = x | 0; return [big + a, small + a, small - a, a - small, big * (x & 3), a < small].join(); }"
     "var r = []; for (var i = 0; i < 8; i++) r.push(f(i * 536870912 - 1)); print(r.join(' '));"},
};

TEST(JitSchnell, KnownSmallIntegersAgreeWithTheBytecodeTier) { alle(KLEIN, sizeof KLEIN / sizeof KLEIN[0]); }

// Compares whose jump takes the boolean: left out where only the jump reads it, kept where the
// code after the loop, a later read in the body, the value of && or a handler around the loop
// reads it, on small integers and on doubles.
const Fall GABELN[] = {
    {"booleans read after the loop, later in the body and by a handler",
     "function f(n, x) { var c, d, i = 0, k = 0; while (c = i < n) { i++; if ((d = x * i > 2.5)) k++; if (d) k += 10; } var j = 0; do { j++; } while (j < n && x * j < 9.5); return [c, d, i, k, j].join(); }"
     "function g(n, x) { var c, i = 0; try { while (c = i * x <= n) { i++; if (i == 7) throw 'e'; } } catch (e) { return [c, e, i].join(); } return [c, i].join(); }"
     "function h(a) { var s = 0; for (var i = 0; i < a.length; i++) if (a[i] >= 0.5) s += a[i]; else if (a[i] < -1) s -= 1; return s; }"
     "var r = []; for (var t = 0; t < 6; t++) r.push(f(t * 2, t * 0.75), f(t, NaN), g(t * 3, t ? 1.5 : 0), g(t, 1), h([0.25, 0.5, -2, 3, NaN, 1, -0])); print(r.join(' '));"},
};

TEST(JitSchnell, ComparesWhoseJumpTakesTheBooleanAgreeWithTheBytecodeTier) { alle(GABELN, sizeof GABELN / sizeof GABELN[0]); }

// Element reads and stores whose index is negative or whose receiver is neither an array nor a
// typed array: a "-1" property of an array, stores at -1 and past the end, typed arrays and plain
// objects with index keys at the same sites.
const Fall ELEMENTE[] = {
    {"negative indices and other receivers at element sites",
     "function f(x, i) { var v = x[i]; x[i] = i * 2; x[i - 1] = v; return [v, x[i], x[i - 1]].join(); }"
     "var r = [], a = [1, 2, 3], b = [4, 5]; b[-1] = 'm'; var t = new Int32Array(4), o = {0: 'z', '-2': 'y', length: 1};"
     "var xs = [a, b, t, o, new Float64Array(2), 'str'];"
     "for (var k = 0; k < 3; k++) for (var j = 0; j < xs.length; j++) for (var i = -2; i < 4; i++) r.push(f(xs[j], i));"
     "print(r.join(' '), a.length, b.length, Object.keys(b).join(), Object.keys(o).join());"},
    {"indices stepped by increments of counters that are no small integers",
     "function f(x, c, l) { var s = [], k = c; for (var i = 0; i < 4; i++) { s.push(x[++c], x[c], x[l++], x[l]); x[--k] = i + 0.5; s.push(x[k]); } return s.join(); }"
     "var xs = [0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5]; xs[1.5] = 'h'; xs['2'] = 'q';"
     "var r = []; var cs = [1, 0.5, -0, '2', 4503599627370494, 4503599627370495, NaN, -1, {valueOf: function () { return 3; }}, 2];"
     "for (var t = 0; t < 3; t++) for (var j = 0; j < cs.length; j++) r.push(f(xs.slice(), cs[j], cs[(j + 3) % cs.length]));"
     "print(r.join(' '));"},
    {"typed arrays of every kind, views at offsets and buffers detached between the turns",
     "function f(x, i, v) { var o = x[i]; x[i] = v; return o + ':' + x[i]; }"
     "var kinds = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array, Float32Array, Float64Array];"
     "var r = [], xs = [], vs = [300, -1, 0.5, -0, 2147483648, NaN, 7, 255.5];"
     "for (var k = 0; k < kinds.length; k++) { var b = new ArrayBuffer(24); xs.push(new kinds[k](b), new kinds[k](b, 8, 2), new kinds[k](b, 8).subarray(1)); }"
     "for (var t = 0; t < 3; t++) { for (var j = 0; j < xs.length; j++) for (var i = -1; i < 5; i++) r.push(f(xs[j], i, vs[(i + j + t + 8) % vs.length]));"
     "  if (t == 1) for (var j = 0; j < xs.length; j += 4) $262.detachArrayBuffer(xs[j].buffer); }"
     "print(r.join(' '));"},
    {"views read and written in a loop whose body detaches their buffer, another buffer's views untouched",
     "function f(x, y, n, b) { var s = 0; for (var i = 0; i < n; i++) { if (i == 40) $262.detachArrayBuffer(b);"
     "  var v = x[i & 7]; s += v === undefined ? 1000 : v; x[i & 7] = i; y[i & 3] = y[(i + 1) & 3] + 1; } return [s, x.length, x[0], y.join()].join(':'); }"
     "var kinds = [Uint8Array, Int32Array, Float64Array, Int16Array], r = [];"
     "for (var t = 0; t < 6; t++) for (var k = 0; k < kinds.length; k++) { var b = new ArrayBuffer(128), c = new ArrayBuffer(64);"
     "  var x = t % 2 ? new kinds[k](b, 8, 8) : new kinds[k](b).subarray(1, 9); r.push(f(x, new kinds[k](c, 8, 4), 80 + t, b), b.byteLength, x.byteLength); }"
     "print(r.join(' '));"},
    {"small integers stored over references, frozen and holey arrays, indices 2^31 and 2^32-1, a setter for a hole",
     "var log = []; Object.defineProperty(Array.prototype, 5, {set: function (v) { log.push('s' + v); }, get: function () { return 'g'; }, configurable: true});"
     "function s(x, i, v) { x[i] = v; return x[i]; }"
     "function m(x, n) { for (var i = 0; i < n; i++) x[i] = (i * 3) | 0; return x.join(); }"
     "var objs = []; for (var i = 0; i < 8; i++) objs.push({k: i});"
     "var a = objs.slice(), fr = Object.freeze([1, 2, 3]), h = [1, , 3, , , , 7], big = [1, 2], r = [];"
     "for (var t = 0; t < 3; t++) { r.push(m(a, 4 + t), a[7].k, m(h, 3), s(fr, 1, 9), s(h, 5, 4), s(big, 2147483648, 1), s(big, 4294967295, 2), s(big, 4294967294, 3), big.length);"
     "  var c = [1, 2, 3]; for (var i = 0; i < 9; i++) { c[i % 3] = i; if (i == 3) c[1] = 'x' + i; if (i == 5) c[2] = i + 0.5; r.push(c[(i + 1) % 3]); } r.push(c.join()); }"
     "print(r.join(' '), log.join(), Object.keys(big).join(), objs.map(function (o) { return o.k; }).join()); delete Array.prototype[5];"},
    {"keys converted at element stores: counters, number records, strings and objects with toString",
     "var log = []; function w(x, k, v) { for (var i = 0; i < 4; i++) x[k++] = v + i; return k; }"
     "function d(x, n) { var k = 0.5; for (var i = 0; i < n; i++) { x[k] = i; x[k + 1] = x[k] * 2; k = k + 1; } return Object.keys(x).join(); }"
     "var key = {toString: function () { log.push('t'); return '1'; }}, r = [];"
     "for (var t = 0; t < 3; t++) { var a = [9, 8, 7, 6, 5, 4, 3], o = {};"
     "  r.push(w(a, 1, t), w(a, 5, 'v'), w(o, 0.5, t), w(o, '2', t), w(a, key, 1), w(new Int8Array(4), -1, 300), d({}, 3), d([], 2), a.join(), JSON.stringify(o)); }"
     "print(r.join(' '), log.length);"},
    {"views at byte offsets, arrays and strings at one site, doubles handed on, a length cut inside the loop",
     "function sum(x, n) { var s = 0; for (var i = 0; i < n; i++) s += x[i] * 0.5; return s; }"
     "function far(x, i) { var v = x[i]; var k = i + 1; var w = k * 2; return v + w; }"
     "function cp(d, s, n) { for (var i = 0; i < n; i++) d[i] = s[i]; return Array.prototype.join.call(d); }"
     "function cut(x) { var r = []; for (var i = 0; i < 6; i++) { r.push(x[i]); if (i == 2) x.length = 3; } return r.join(); }"
     "var r = [];"
     "for (var t = 0; t < 4; t++) { var b = new ArrayBuffer(64), f = new Float64Array(b); for (var i = 0; i < 8; i++) f[i] = i * 1.25 - 3;"
     "  var xs = [new Float64Array(b, 8, 4), new Float32Array(b, 4, 6), new Uint8Array(b, 3, 9), new Int32Array(b, 12, 5), new Int16Array(b, 2, 7),"
     "    new Uint32Array(b, 60), [0.5, 1.5, , 3.5], 'abcdefg', [1, 2, 3, 4, 5]];"
     "  if (t == 2) $262.detachArrayBuffer(b);"
     "  for (var j = 0; j < xs.length; j++) r.push(sum(xs[j], 5), far(xs[j], j % 4), cp(new Uint8ClampedArray(4), xs[j], 4), cp([], xs[j], 3), cp(new Int8Array(3), xs[j], 3));"
     "  r.push(cut([1, 2, 3, 4, 5, 6]), cut(new Int32Array(6))); }"
     "print(r.join(' '));"},
};

// Element reads and stores of arrays whose dense storage starts past its first word (after
// shift), whose length was cut or raised past their storage, with holes that read through the
// prototype, and number records read for arithmetic.
const Fall ELEMENTE_LAGE[] = {
    {"shifted, cut, lengthened and holey arrays at element sites",
     "Array.prototype[3] = 'p'; function f(x, i) { var v = x[i]; x[i] = v === undefined ? i : v; return v; }"
     "function g(x, i) { return x[i] * 2 + x[i + 1]; }"
     "var r = [], a = [1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5], b = [1, 2, 3, 4, 5, 6], c = [0.25, , 0.75, , 1.25];"
     "for (var k = 0; k < 4; k++) { a.shift(); b.shift(); b.length = 5 - k; c.length = 7 + k;"
     "  for (var i = -1; i < 9; i++) r.push(f(a, i), f(b, i), f(c, i), g(a, i), g(c, i)); a.unshift(-0.5); }"
     "print(r.join(' '), a.join(), b.join(), c.length); delete Array.prototype[3];"},
    {"elements read for number operators off arrays, holes, strings, typed arrays and objects at one site",
     "function g(x, n) { var s = 0; for (var i = 0; i < n; i++) { var a = x[i] & 0xff; var b = x[i] >> 2; s = s + a * 3 - b; } return s; }"
     "function h(x, i) { var v = x[i] - 1; x.push(7); var w = x[i + 1] * 2; return [v, w, x[i] % 5, x[i] * 2 + 1].join(); }"
     "function k(x, j) { var p = x[j] * 0.5; var q = x[j] | 0; return p + q; }"
     "var long = [1, 2, 3]; long.length = 8; var r = [];"
     "var xs = [[1, 2, 3, 4, 5, 6], [1, , 3, , 5, 6], 'abcdef', new Int16Array([9, -8, 7, -6, 5, -4]), {0: 1, 1: 2, length: 2},"
     "  [0.5, 1.5, 2.5, 3.5, 4.5, 5.5], long, new Float64Array([0.25, -1.5, 3])];"
     "for (var t = 0; t < 3; t++) for (var j = 0; j < xs.length; j++) r.push(g(xs[j], 8), k(xs[j], -0), k(xs[j], 1.5), k(xs[j], -1), k(xs[j], 2), k(xs[j], 7));"
     "for (var t = 0; t < 3; t++) { var a = [4503599627370495, -4503599627370496, 3];"
     "  r.push(h(a, 0), h(a, 1), h(a.slice(), 2), h([1, 2], 1), h([], 0), a.length); try { g(t == 2 ? undefined : [t], 2); r.push('ok'); } catch (e) { r.push(e.name); } }"
     "print(r.join(' '));"},
    {"loop counters that index elements, starting as doubles, strings, -0 and beside the ends of the small integers",
     "function s(x, i, n) { var t = 0; for (var k = 0; k < n; k++) { t = t + x[i] * 2; x[++i] = t - 1; } return [t, i].join(); }"
     "function d(x, i, n) { var t = 0.5, q = 1.5; for (var k = 0; k < n; k++) { var a = t * q; var j = i++; t = x[j] * 0.5 + a; } return [t, i].join(); }"
     "function w(x, i, n) { var r = []; while (n-- > 0) { r.push(x[i]); i--; } return r.join(); }"
     "var r = [], xs = [1.5, 2, 3, , 5, 6, 7, 8, 9, 10, 11, 12];"
     "var starts = [0, 1, 0.5, -0, 4503599627370493, -4503599627370494, '1', NaN, 2];"
     "for (var t = 0; t < 3; t++) for (var j = 0; j < starts.length; j++) { var a = xs.slice(); r.push(s(a, starts[j], 4), d(a, starts[j], 3), w(a, starts[j], 3), a.length); }"
     "print(r.join(' '));"},
    {"holes read and overwritten where the chain answers: an index accessor and an index on Object.prototype, holes made by delete and by a length",
     "function rd(x, i) { return x[i]; } function num(x, i) { return x[i] * 2; } function st(x, i, v) { x[i] = v; return x[i]; }"
     "var log = [], r = [];"
     "for (var t = 0; t < 4; t++) { var a = [1, , 3.5, {}, 'x', , undefined, null]; delete a[4]; var n = new Array(6); n[2] = 0.5;"
     "  if (t == 2) Object.defineProperty(Array.prototype, 1, {get: function () { return 'g1'; }, set: function (v) { log.push('s' + v); }, configurable: true});"
     "  if (t == 3) Object.prototype[5] = 'op';"
     "  for (var i = 0; i < 9; i++) r.push(String(rd(a, i)), num(n, i % 6), String(rd(n, i)));"
     "  r.push(st(a, 1, t), st(a, 5, 'v' + t), st(n, 4, t + 0.25), st(n, 1, t), a.length, n.length);"
     "  if (t == 2) delete Array.prototype[1]; if (t == 3) delete Object.prototype[5]; }"
     "print(r.join(' '), log.join());"},
    {"arrays made every way at element sites: Array.prototype, subclasses, built-ins' results, sparse ones",
     "function rd(x, i) { return x[i]; } function wr(x, i, v) { x[i] = v; return x[i]; }"
     "function sum(x, n) { var s = 0; for (var i = 0; i < n; i++) s = s + (x[i] | 0); return s; }"
     "class A extends Array {} var r = [];"
     "for (var t = 0; t < 3; t++) { var xs = [Array.prototype, new A(), Reflect.construct(Array, [3], Object), Array.of(1, 2), Array.from('ab'),"
     "    JSON.parse('[1,[],2]'), /(a)(b)?/.exec('ab'), 'a,b'.split(','), Object.freeze([]), [].concat(), new Array(0), Array(5), new A(4)];"
     "  for (var j = 0; j < xs.length; j++) { r.push(String(rd(xs[j], 0)), String(rd(xs[j], 1)), sum(xs[j], 3)); if (j > 0) r.push(wr(xs[j], 0, t)); }"
     "  var big = [1, 2]; big[20000000] = 3; big.length = 1; r.push(rd(big, 0), rd(big, 5), wr(big, 1, 4), big.length); }"
     "print(r.join(), Array.prototype.length, Object.keys(Array.prototype).length);"},
};

TEST(JitSchnell, ElementSitesOfShiftedCutAndHoleyArraysAgreeWithTheBytecodeTier) {
    alle(ELEMENTE_LAGE, sizeof ELEMENTE_LAGE / sizeof ELEMENTE_LAGE[0]);
}

// Element sites where the executor met typed arrays of one kind (or of two) before the JIT took
// them, then meeting other kinds, arrays, strings, plain objects, a detached view and keys out of
// range or no small integers.
const Fall ELEMENTE_GETROFFEN[] = {
    {"sites first met with one kind of typed array, then with everything else",
     "function rd(x, i) { return x[i]; } function wr(x, i, v) { x[i] = v; return x[i]; }"
     "function two(x, i) { return x[i] + 1; }"
     "var u = new Uint8Array(8), b = new ArrayBuffer(16), d = new Int32Array(b, 4, 2), r = [];"
     "for (var k = 0; k < 6; k++) r.push(rd(u, k), wr(u, k, 250 + k), two(u, k), two(new Int16Array(4), k));"
     "var xs = [u, new Int32Array([7, -8, 9]), [1, 2, 3], 'abc', {0: 'o', 1: 'p'}, new Float64Array([0.5, -0]), new Uint8ClampedArray(3), d, new Uint8Array(0)];"
     "for (var t = 0; t < 3; t++) { if (t == 2) $262.detachArrayBuffer(b);"
     "  for (var j = 0; j < xs.length; j++) for (var i = -1; i < 4; i++) r.push(rd(xs[j], i), wr(xs[j], i, 300 + i * 0.5), two(xs[j], i), rd(xs[j], '1'), rd(xs[j], 1.5)); }"
     "print(r.join(' '));"},
};

TEST(JitSchnell, ElementSitesWithNegativeIndicesAgreeWithTheBytecodeTier) { alle(ELEMENTE, sizeof ELEMENTE / sizeof ELEMENTE[0]); }
TEST(JitSchnell, ElementSitesTheExecutorMetTypedArraysAtAgreeWithTheBytecodeTier) {
    alle(ELEMENTE_GETROFFEN, sizeof ELEMENTE_GETROFFEN / sizeof ELEMENTE_GETROFFEN[0], 4);
}

// Number records made by the code itself: enough of them that the cells of many bitmap words are
// handed out and collections run between them, some kept alive across those collections and
// read back afterwards, from arithmetic and from built-ins that answer doubles.
const Fall BOXEN[] = {
    {"many doubles made, every seventh kept across collections",
     "var keep = [], s = 0; for (var i = 0; i < 3000; i++) { var d = i * 0.5 + 0.25; s = s + d;"
     "  if (i % 7 == 0) keep.push(d); } var t = 0; for (var j = 0; j < keep.length; j++) t = t + keep[j];"
     "print(s, t, keep.length, keep[0], keep[keep.length - 1]);"},
    {"doubles from built-ins and divisions kept in objects",
     "var os = []; for (var i = 1; i < 2000; i++) { var o = {r: Math.sqrt(i), q: i / 3, m: -i * 0.125};"
     "  if (i % 11 == 0) os.push(o); } var a = 0, b = 0, c = 0;"
     "for (var j = 0; j < os.length; j++) { a = a + os[j].r; b = b + os[j].q; c = c + os[j].m; } print(os.length, a, b, c);"},
    {"every kind of record the code takes cells for, side by side: -0, NaN and integers past the small range as doubles, doubles stored into packed and holey arrays, empty arrays, closures over a named scope, literals and constructions",
     "function V(x, y, z) { this.x = x; this.y = y; this.z = z; } var big = 4503599627370495, keep = [], packed = [], holey = [];"
     "holey[40] = 0; for (var i = 0; i < 1500; i++) { var d = (i % 5 == 0 ? -0 : i * 0.5) * (i % 2 ? 1 : -1), n = i % 45 == 5 ? 0 / 0 : big + i;"
     "  packed[i] = d; holey[(i * 7) % 40] = d / 4; var e = [], f = function g(k) { return k ? g(k - 1) + d : n; };"
     "  var v = new V(d, n, {w: e, f: f}); if (i % 50 == 5) keep.push(v); }"
     "var t = 0, z = 0, nan = 0; for (var j = 0; j < keep.length; j++) { var v = keep[j]; t += v.x + v.z.f(2) + v.z.w.length - (v.y == v.y ? v.y : 0);"
     "  if (1 / v.x < 0 && v.x == 0) z++; if (v.y != v.y) nan++; }"
     "print(t, z, nan, keep.length, packed.length, packed[1499], 1 / packed[0], holey.length, holey[0], holey.indexOf(undefined), 39 in holey);"},
};

// Float typed-array reads handed on unboxed to arithmetic, and double results stored into typed
// arrays unboxed: every kind as the target (the integer kinds and plain arrays take the ordinary
// store), out-of-range reads (undefined) and writes (ignored), a buffer detached half-way, -0
// and NaN kept, Float32 rounding, and an object with an index setter as the target.
const Fall TYPISCH[] = {
    {"reads of float arrays in chains",
     "var f = new Float64Array(8), g = new Float32Array(8); for (var i = 0; i < 8; i++) { f[i] = i * 0.3; g[i] = i * 0.3; }"
     "function s(a, n) { var t = 0; for (var i = 0; i < n; i++) t = t + a[i] * 2 - a[i] / 3; return t; }"
     "print(s(f, 8), s(g, 8), s(f, 10), s(new Int32Array([1, 2, 3]), 3), s([0.5, 1.5, 'x'], 3), s(new Uint8Array([250, 7]), 2));"},
    {"double results stored into every kind of element",
     "var ks = [Float64Array, Float32Array, Int32Array, Uint8Array, Uint8ClampedArray, Int8Array, Uint16Array, Int16Array, Uint32Array];"
     "function w(a, x, n) { for (var i = 0; i < n; i++) a[i] = x * i - 0.75; return a; } var r = [];"
     "for (var k = 0; k < ks.length; k++) r.push(Array.prototype.join.call(w(new ks[k](6), 1.7, 8)));"
     "r.push(w([], 2.5, 4).join(), w({}, 0.5, 2)[1]); print(r.join(' | '));"},
    {"negative zero, NaN, infinities and rounding in float elements",
     "var f = new Float64Array(4), g = new Float32Array(4); function w(a, x, y) { a[0] = x * y; a[1] = x / y; a[2] = x - x; a[3] = y * 1e300 * 1e10; return a; }"
     "var r = []; for (var i = 0; i < 6; i++) { w(f, -0.5 * i, 0.1); w(g, -0.5 * i, 0.1); r.push(1 / f[0], f[1], g[1], 1 / g[2], f[3], g[3]); }"
     "w(f, NaN, 1); r.push(f[0], f[1]); print(r);"},
    {"a buffer detached half-way and an index setter as the target",
     "var f = new Float64Array(4), r = []; function w(a, x) { a[1] = x * 0.5 + 0.25; return a[1] * 2.5 - 1; }"
     "for (var i = 0; i < 8; i++) { if (i == 4) $262.detachArrayBuffer(f.buffer); r.push(w(f, i), f.length); }"
     "var o = {set 1(v) { r.push('set ' + v); }, get 1() { return 3.5; }}; r.push(w(o, 3)); print(r);"},
};

// Element reads and stores of integer arrays, which the code does inline, and of Int16 ones,
// which the shared routine does by their kind: views at a byte offset into
// a larger buffer, the extremes of each kind, stored integers beyond them (wrapped) and
// non-integers (the routine's general way), indices negative, fractional, strings and past the
// end, other kinds at the same site, and a buffer detached half-way.
const Fall TYPISCH_GANZ[] = {
    {"byte and 32-bit reads of views and their neighbours",
     "var b = new ArrayBuffer(64); var u8 = new Uint8Array(b, 3, 20), i32 = new Int32Array(b, 8, 6), whole = new Uint8Array(b);"
     "for (var i = 0; i < 64; i++) whole[i] = (i * 37 + 250) & 255; i32[0] = -2147483648; i32[5] = 2147483647; i32[2] = -1;"
     "function s(a, n) { var t = 0; for (var i = -2; i < n; i++) t = t * 3 % 1000003 + (a[i] === undefined ? 7 : a[i]); return t; }"
     "var r = []; for (var k = 0; k < 3; k++) r.push(s(u8, 24), s(i32, 8), s(whole, 66), s(new Int8Array(b), 10), s(new Uint16Array(b), 10), s([1, 2, 3], 4), s(new Uint8ClampedArray([300, -5]), 3));"
     "print(r, i32[0], i32[5], u8[19], u8[20], u8[1.5], u8['2'], u8[-0]);"},
    {"a buffer detached half-way",
     "var u = new Uint8Array([1, 2, 3, 4]), w = new Int32Array([5, -6, 7]); var r = [];"
     "function g(a, i) { return a[i]; }"
     "for (var k = 0; k < 10; k++) { if (k == 5) { $262.detachArrayBuffer(u.buffer); $262.detachArrayBuffer(w.buffer); } r.push(g(u, k & 3), g(w, k % 3), u.length); }"
     "print(r);"},
    {"stores of integers, wrapped, and of other values",
     "var b = new ArrayBuffer(48); var u8 = new Uint8Array(b, 5, 16), i32 = new Int32Array(b, 24, 5), whole = new Uint8Array(b);"
     "var vals = [0, 1, 255, 256, 300, -1, -129, 2147483647, 2147483648, 4294967301, -2147483649, 4503599627370495, -4503599627370496, 1.5, -0, NaN, '7', true];"
     "function w(a, i, v) { a[i] = v; return a[i]; }"
     "var r = []; for (var k = 0; k < 2; k++) for (var j = 0; j < vals.length; j++) { var v = vals[j];"
     "  r.push(w(u8, j & 15, v), w(i32, j % 5, v), w(u8, -1, v), w(i32, 5, v), w(new Uint8ClampedArray(2), 1, v), w(new Int16Array(2), 0, v)); }"
     "print(r, Array.prototype.join.call(whole));"},
    {"stores into a buffer detached half-way",
     "var u = new Uint8Array(4), w = new Int32Array(3); var r = [];"
     "function s(a, i, v) { a[i] = v; return a.length; }"
     "for (var k = 0; k < 10; k++) { if (k == 5) { $262.detachArrayBuffer(u.buffer); $262.detachArrayBuffer(w.buffer); } r.push(s(u, k & 3, k * 100), s(w, k % 3, -k), u[k & 3], w[k % 3]); }"
     "print(r);"},
    {"Int8 views: extremes, wrapped integers, other values, past the end, a buffer detached half-way",
     "var b = new ArrayBuffer(32); var i8 = new Int8Array(b, 3, 20), whole = new Uint8Array(b); for (var i = 0; i < 32; i++) whole[i] = (i * 53 + 100) & 255;"
     "var vals = [0, 127, 128, -128, -129, 255, 256, -1, 1.5, -0.5, NaN, '9', 2147483648, 4503599627370495];"
     "function w(a, i, v) { a[i] = v; return a[i]; } function g(a, i) { return a[i]; }"
     "var r = []; for (var k = 0; k < 3; k++) { for (var j = 0; j < vals.length; j++) r.push(w(i8, j % 21, vals[j]), g(i8, j % 22), g(i8, -1), g(whole, j + 2));"
     "  if (k == 1) $262.detachArrayBuffer(b); r.push(i8.length); }"
     "print(r, Array.prototype.join.call(new Int8Array([-1, 200, 128])));"},
    {"16-bit and Uint32 views: extremes, wrapped integers, other values, past the end, a buffer detached half-way",
     "var b = new ArrayBuffer(64); var u16 = new Uint16Array(b, 2, 12), i16 = new Int16Array(b, 6, 10), u32 = new Uint32Array(b, 32, 6);"
     "var whole = new Uint8Array(b); for (var i = 0; i < 64; i++) whole[i] = (i * 71 + 9) & 255;"
     "var vals = [0, 65535, 65536, -1, 32767, 32768, -32769, 2147483647, 2147483648, 4294967295, 4294967301, -2147483649, 1.5, -0, NaN, '12', true];"
     "function w(a, i, v) { a[i] = v; return a[i]; } function g(a, i) { return a[i]; }"
     "function s(a, n) { var t = 0; for (var i = -1; i <= n; i++) t = (t * 7 + (a[i] === undefined ? 3 : a[i])) % 1000000007; return t; }"
     "var r = []; for (var k = 0; k < 3; k++) { r.push(s(u16, 12), s(i16, 10), s(u32, 6));"
     "  for (var j = 0; j < vals.length; j++) r.push(w(u16, j % 13, vals[j]), w(i16, j % 11, vals[j]), w(u32, j % 7, vals[j]), g(u32, j % 7), g(i16, -1));"
     "  if (k == 1) $262.detachArrayBuffer(b); r.push(u16.length, u32.length); }"
     "print(r, Array.prototype.join.call(new Uint32Array([-1, 2147483648])), Array.prototype.join.call(new Int16Array([65535, 32768])));"},
};

// Float element reads and stores that the code does inline by the array's kind, the values kept
// boxed: views at a byte offset, past-the-end and negative indices, integers, -0, NaN, huge and
// tiny values stored (Float32 rounding and overflow), strings and booleans (the shared routine),
// every kind at one site, and a buffer detached half-way.
const Fall TYPISCH_GLEIT[] = {
    {"float reads and stores of views, boxed",
     "var b = new ArrayBuffer(96); var f = new Float64Array(b, 8, 6), g = new Float32Array(b, 60, 5), whole = new Uint8Array(b);"
     "var vals = [0, -0, 1, -7, 2147483648, 4503599627370495, 0.1, 1.5e-45, 3.4028235677973366e38, 1e39, -1e-300, NaN, Infinity, '2.5', true, undefined];"
     "function w(a, i, v) { a[i] = v; return a[i]; } function r1(a, i) { var x = a[i]; return x; }"
     "var r = []; for (var k = 0; k < 2; k++) for (var j = 0; j < vals.length; j++) { var v = vals[j];"
     "  var x = w(f, j % 6, v), y = w(g, j % 5, v); r.push(1 / x, 1 / y, x, y, w(f, 6, v), w(g, -1, v), r1(f, j % 7), r1(g, j % 6)); }"
     "print(r, Array.prototype.join.call(whole));"},
    {"every kind at one site",
     "var ks = [Float64Array, Float32Array, Int32Array, Uint8Array, Uint8ClampedArray, Int8Array, Uint16Array, Int16Array, Uint32Array];"
     "function w(a, i, v) { a[i] = v; return a[i]; } var r = [];"
     "for (var k = 0; k < 27; k++) { var a = new ks[k % 9](3); r.push(w(a, k % 3, k * 37 - 200), w(a, (k + 1) % 3, k * 0.7 - 3), w(a, 3, 1)); }"
     "print(r);"},
    {"float arrays detached half-way",
     "var f = new Float64Array([0.5, 1.5, 2.5]), g = new Float32Array([0.25, 3, 7]); var r = [];"
     "function s(a, i, v) { var o = a[i]; a[i] = v; return o; }"
     "for (var k = 0; k < 10; k++) { if (k == 5) { $262.detachArrayBuffer(f.buffer); $262.detachArrayBuffer(g.buffer); } r.push(s(f, k % 3, k), s(g, k % 3, -k - 0.5), f[k % 3], g.length); }"
     "print(r);"},
};

TEST(JitSchnell, FloatTypedArrayReadsAndStoresAgreeWithTheBytecodeTier) {
    alle(TYPISCH_GLEIT, sizeof TYPISCH_GLEIT / sizeof TYPISCH_GLEIT[0]);
}

// Float64 and Float32 elements read and stored at the site itself: values that are no number
// (strings, undefined, objects with valueOf, booleans), small integers past 2^31, -0 and NaN,
// indices negative, fractional, strings and past the end, other kinds at the same site, and a
// buffer detached half-way.
const Fall TYPISCH_GLEIT_SITE[] = {
    {"float elements read and stored with values of every kind",
     "var vals = [0.5, -0, NaN, 7, 4503599627370495, -2147483649, 1e40, '2.25', undefined, true, null, {valueOf: function () { return -1.5; }}, 3.4028235677973366e38];"
     "function w(a, i, v) { a[i] = v; return a[i]; } function g(a, i) { return a[i]; }"
     "var r = []; for (var k = 0; k < 2; k++) { var f = new Float64Array(4), h = new Float32Array(4);"
     "  for (var j = 0; j < vals.length; j++) { var v = vals[j]; r.push(w(f, j & 3, v), w(h, j & 3, v), w(f, 4, v), w(h, -1, v), w(f, 1.5, v), w(h, '2', v)); }"
     "  r.push(g(f, 5), g(h, -1), g(f, '1'), 1 / g(f, 1), g(new Int8Array([-3]), 0), g([2.5], 0), g(new Uint16Array([9]), 0)); }"
     "print(r.map(function (x) { return Object.is(x, -0) ? '-0' : x; }).join());"},
    {"float views over a buffer detached half-way, and kinds changing at one site",
     "var r = []; function s(a, i, v) { a[i] = v; return a[i]; }"
     "var b = new ArrayBuffer(32), f = new Float64Array(b, 8, 3), h = new Float32Array(b, 4, 6);"
     "var ks = [f, h, new Int32Array(2), new Uint32Array(2), new Float64Array(1), [], new Uint8ClampedArray(1)];"
     "for (var k = 0; k < 10; k++) { if (k == 6) $262.detachArrayBuffer(b); r.push(s(f, k % 3, k * 0.5), s(h, k % 6, -k), f.length, h[k % 6]);"
     "  for (var j = 0; j < ks.length; j++) r.push(s(ks[j], 0, k + 0.75)); }"
     "print(r.join());"},
    {"double results stored at indices of every kind",
     "var is = [0, 3, -1, 4, 1.5, '2', -0, 4503599627370495, 'x', NaN]; var f = new Float64Array(4), h = new Float32Array(4), r = [];"
     "function w(a, i, x) { a[i] = x * 0.5 + 0.25; a[i] = x / 3; return a[i]; }"
     "for (var k = 0; k < 3; k++) for (var j = 0; j < is.length; j++) r.push(w(f, is[j], k + j), w(h, is[j], k - j), w([], is[j], j));"
     "print(r.join(), Array.prototype.join.call(f), Array.prototype.join.call(h));"},
};

TEST(JitSchnell, FloatTypedArrayElementsAtTheSiteAgreeWithTheBytecodeTier) {
    alle(TYPISCH_GLEIT_SITE, sizeof TYPISCH_GLEIT_SITE / sizeof TYPISCH_GLEIT_SITE[0]);
}

// Store bases tested once where the code enters a loop: bases that are no object at the entry
// (strings, undefined, null, numbers), bases that change between entries of an inner loop
// (arrays, typed arrays, frozen objects, proxies, strings), a base written in the loop, stores
// behind a branch, loops left by break, return and throw, do-while loops, loops that run no turn,
// and setters on the base.
const Fall SCHLEIFEN_BASEN[] = {
    {"bases of every kind at the entry of an inner loop",
     "var p = new Proxy([], { set(t, k, v) { t[k] = v * 2; return true; } });"
     "var bs = [[], new Int32Array(4), Object.freeze([1, 2, 3, 4]), p, 'abcd', {}, 7, new Float64Array(2)]; var r = [];"
     "function f(b, n) { for (var i = 0; i < n; i++) { b[i] = i * 3; b.q = i; } return b; }"
     "for (var k = 0; k < 24; k++) { var b = f(bs[k % 8], 4); r.push(typeof b == 'object' ? Array.prototype.join.call(b) + ':' + b.q : b); }"
     "for (var k = 0; k < 3; k++) { try { f(k == 1 ? null : undefined, 2); } catch (e) { r.push(e.constructor.name); } }"
     "print(r.join(' '));"},
    {"a base written in the loop, stores behind a branch, and loops that run no turn",
     "var r = []; function g(n) { var a = [], o = [1]; for (var i = 0; i < n; i++) { a[i] = i; if (i == 3) a = 'str'; if (i & 1) o[i] = -i; } return [a, o]; }"
     "function z(b, n) { var m = 0; for (var i = 0; i < n; i++) { b[i] = i; m++; } return m; }"
     "for (var k = 0; k < 8; k++) { r.push(g(k + 2).join('/'), z(k & 1 ? 'x' : [], k & 2 ? 0 : 3)); } print(r);"},
    {"loops left by break, return and throw, and do-while loops",
     "var r = []; var o = { set v(x) { if (x > 40) throw new Error('big ' + x); this.w = x; } };"
     "function h(b, n) { var i = 0; do { b[i] = i; b.v = i * 7; if (i == n) break; i++; } while (i < 9); return i; }"
     "function q(b) { for (var i = 0; ; i++) { b[i] = i; if (i > 4) return b.length; } }"
     "for (var k = 0; k < 10; k++) { try { r.push(h(k & 1 ? o : [], k), o.w); } catch (e) { r.push(e.message); } r.push(q(k & 2 ? [] : new Uint8Array(3))); }"
     "print(r);"},
    {"increments of indices past the small integers, used as indices and counters",
     "var r = []; function f(a, i, n) { var s = 0; for (var k = 0; k < n; k++) { a[i] = k; s = s + (a[++i] === undefined ? 1 : 2); a[i--] = a[--i]; i++; } return [s, i]; }"
     "var big = 4503599627370494, bigs = [big, big + 1, -big, -big - 1, -big - 2, 4, 0.5];"
     "for (var j = 0; j < bigs.length; j++) { var a = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]; r.push(f(a, bigs[j], 6).join('/'), a.join()); }"
     "print(r.join(' '));"},
};

TEST(JitSchnell, StoreBasesTestedAtLoopEntriesAgreeWithTheBytecodeTier) {
    alle(SCHLEIFEN_BASEN, sizeof SCHLEIFEN_BASEN / sizeof SCHLEIFEN_BASEN[0]);
}

// Loops that store and call nothing, whose leading reads (a property and a typed array's or an
// array's length) run once where the code enters them: what a getter, a valueOf or a toString
// run by one of their instructions changes (the property's value, its deletion, a getter put in
// its place, the receiver's prototype, a length not a small integer) reaches the next turn, and
// the registers the reads wrote hold after the loop what they held in the bytecode tier.
const Fall GEHALTEN[] = {
    {"a checksum over a typed array whose holder changes by valueOf halfway",
     "var b = { data: new Uint8Array(40) }, c = { data: [5, 6, 7] }; for (var j = 0; j < 40; j++) b.data[j] = j * 7;"
     "var v = { valueOf() { b.data = c.data; return 2; } };"
     "function sum(x) { var s = 0; for (var i = 0; i < x.data.length; i++) { s += i * x.data[i]; s = s % 1000; } return s; }"
     "var r = []; for (var k = 0; k < 6; k++) { if (k == 3) b.data = [1, 2, 3, v, 5, 6, 7, 8]; r.push(sum(b)); } print(r);"},
    {"the read property deleted, made a getter, moved to a new prototype and made a string by valueOf",
     "var n = 0, act = -1, t = { valueOf() { if (act >= 0) acts[act](); return 1; } };"
     "var p1 = { a: [1, 2, t, 4, 5, 6] }, p2 = { a: [7, t, 8] }, o = Object.create(p1);"
     "var acts = [function () { Object.defineProperty(o, 'a', { get() { n++; return [9, 9, 9, t]; }, configurable: true }); },"
     "  function () { delete o.a; }, function () { Object.setPrototypeOf(o, p2); }, function () { o.a = 'abcdefg'; }, function () { delete p2.a; }];"
     "function f(x) { var s = 0; for (var i = 0; i < x.a.length; i++) s += i * x.a[i]; return s; }"
     "var r = []; for (var k = 0; k < 15; k++) { act = k % 3 == 1 ? (k / 3) | 0 : -1; try { r.push(f(k == 13 ? p2 : o), n); } catch (e) { r.push(e.constructor.name); } } print(r);"},
    {"lengths of arrays, strings and objects, held or not small integers, in nested loops",
     "var ls = [[1, 2, 3], 'abcd', { length: 2.5 }, { length: 2 }, new Float64Array(3), { get length() { g++; return 3; } }]; var g = 0;"
     "function f(x, y) { var s = 0; for (var i = 0; i < x.length; i++) for (var j = 0; j < y.length; j++) s = s + i * 4 + j; return s; }"
     "var r = []; for (var k = 0; k < 36; k++) r.push(f(ls[k % 6], ls[(k >> 1) % 6])); print(r, g);"},
    {"a read into a variable kept after the loop's break, and a loop with a call",
     "function f(o, m) { var s = 0, d, i = 0; for (;;) { d = o.d; if (i >= m) break; s += d * i; i++; } return [s, d]; }"
     "function g(o, m) { var s = 0; for (var i = 0; i < o.e.length; i++) { s += o.e[i]; if (i < m) o.e.push(i); } return s; }"
     "var o = { d: 3, e: [4] }, r = []; for (var k = 0; k < 8; k++) { r.push(f(o, k).join('/'), g(o, k)); o.d = k; o.e = [k]; } print(r);"},
};


TEST(JitSchnell, ReadsHeldAcrossALoopsTurnsAgreeWithTheBytecodeTier) { alle(GEHALTEN, sizeof GEHALTEN / sizeof GEHALTEN[0]); }

// A loop holding its reads whose every turn runs a valueOf leaves its code at each, until the
// head counted enough of them: its unit made again without holding stays in its code.
TEST(JitSchnell, ALoopWhoseTurnsRunScriptCodeIsMadeAgainWithoutHoldingItsReads) {
    const char* src = "function f(o) { var s = 0; for (var i = 0; i < o.list.length; i++) s += i * o.list[i]; return s; }"
                      "var l = []; for (var j = 0; j < 5000; j++) l.push({ valueOf() { return 2; } }); print(f({ list: l }));";
    const Lauf j = laufen(src, true, 3);
    EXPECT_EQ(int(j.end), int(js_host::End::COMPLETED)) << j.message;
    EXPECT_GT(j.uebersetzt, 0u);
    EXPECT_LT(j.eintritte, 3 * jit::FELD_FEHL_MAX);
    EXPECT_EQ(j.printed, laufen(src, false).printed);
}

// A body whose loop's reads prove the table of an object of many keys for the reads behind, then
// meets objects of small tables: the loop's unit counts the failed proofs to the end and is made
// again, and the body's unit, holding the same reads, is made again at its next failure instead
// of leaving its code at every call.
TEST(JitSchnell, ABodySharingAFailedTableProofWithItsLoopIsMadeAgainToo) {
    std::string reads;
    for (int i = 0; i < 24; i++) reads += (i ? " + o.k" : "o.k") + std::to_string(i);
    const std::string src =
        "function mk(n, v) { var o = {}; for (var i = 0; i < n; i++) o['k' + i] = v + i; return o; }"
        "function f(o, n) { var s = ''; for (var i = 0; i < n; i++) s = '' + " + reads + "; return s; }"
        "var big = mk(24, 'b'), small = [{ k0: 'a' }, mk(6, 's')], r = [];"
        "for (var j = 0; j < 40; j++) r.push(f(big, 3));"
        "r.push(f(small[0], 60));"
        "for (var j = 0; j < 2000; j++) { var x = f(small[j % 2], 1); if (j % 500 < 2) r.push(x); }"
        "print(r.slice(39).join(' '));";
    const Lauf j = laufen(src, true, 3);
    EXPECT_EQ(int(j.end), int(js_host::End::COMPLETED)) << j.message;
    EXPECT_GT(j.uebersetzt, 0u);
    EXPECT_LT(j.eintritte, 400u);
    EXPECT_EQ(j.printed, laufen(src, false).printed);
}

// The element and number kernels of crypto, navier-stokes and gbemu with what their code proves
// broken at a chosen turn by the loop's own valueOf or getter: the array shrinks, gets a hole, a
// double, a string or an object stored into an array of small integers, a typed array is
// detached, sums and products leave the int32 range or the small integers, a double result is
// -0 or NaN, and a switch on small integers meets a double, a string or -0.
const Fall GEBROCHEN[] = {
    {"an am3 loop whose arrays change kind and length halfway",
     "var act = -1, w, xs; var vo = { valueOf() { if (act == 0) w.length = 3; if (act == 1) delete w[5]; if (act == 2) w[6] = 0.5;"
     "  if (act == 3) w[6] = '7'; if (act == 4) xs[4] = 2147483647; if (act == 5) w[7] = {}; if (act == 6) xs.length = 4; return 3; } };"
     "function am3(i, x, w, j, c, n) { var xl = x & 0x3fff, xh = x >> 14; while (--n >= 0) { var l = xs[i] & 0x3fff; var h = xs[i++] >> 14;"
     "  var m = xh * l + h * xl; l = xl * l + ((m & 0x3fff) << 14) + w[j] + c; c = (l >> 28) + (m >> 14) + xh * h; w[j++] = l & 0xfffffff; } return c; }"
     "var r = []; for (var t = 0; t < 16; t++) { act = t < 8 ? t - 1 : -1; xs = [1, 99999, 0x3ffffff, 5, vo, 7, 8, 268435455, 3, 1];"
     "  w = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]; var c = am3(0, t == 9 ? 2147483647 : 0x1234567, w, 1, t, 9);"
     "  r.push(c, w.map(function (v) { return typeof v == 'number' ? v : typeof v; }).join('/')); } print(r.join(' '));"},
    {"a relaxation sweep meeting -0, NaN, a string and a shrinking array",
     "var act = -1, x; var vo = { valueOf() { if (act == 0) x.length = 5; if (act == 1) x[8] = 's'; if (act == 2) x[7] = NaN;"
     "  if (act == 3) delete x[9]; if (act == 4) x[6] = -0; if (act == 5) x.push(1e308, 1e308); return act == 6 ? -0 : 0.5; } };"
     "function lin(x, x0, a, c, w) { var last = x[0], cur = 1, prev = 0, next = 2; for (var i = 1; i <= w; i++)"
     "  last = x[cur] = (x0[cur] + a * (last + x[++cur] + x[++prev] + x[++next])) * c; return last; }"
     "function show(v) { return Object.is(v, -0) ? '-0' : String(v); }"
     "var r = []; for (var t = 0; t < 14; t++) { act = t < 7 ? t : -1; x = [0.5, 1.5, -0, 2.25, 3, 0.125, 4.5, 5, 6.5, 7, 8.25, 9];"
     "  var x0 = [0, 0.25, 0.5, vo, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75]; var l = lin(x, x0, t == 10 ? -0 : 0.25, t == 11 ? Infinity : 1 / 3, 9);"
     "  r.push(show(l), x.map(show).join('/')); } print(r.join(' '));"},
    {"a typed-array interpreter loop whose memory is detached or written with doubles halfway",
     "var mem, act = -1; var vo = { valueOf() { if (act == 0) $262.detachArrayBuffer(mem.buffer); if (act == 1) mem[3] = 300.75;"
     "  if (act == 2) mem[4] = -1.5; return 1; } };"
     "function run(code, n) { var a = 0, pc = 0, s = 0; for (var k = 0; k < n; k++) { var op = code[pc & 7]; pc++;"
     "  switch (op) { case 0: a = (a + mem[pc & 15]) & 255; break; case 1: mem[a & 15] = a ^ 0x5a; break; case 2: a = (a << 1 | a >> 7) & 255; break;"
     "    case 3: s = s + (mem[(a + pc) & 15] | 0); break; case 4: a = a - 1 & 255; break; case 5: mem[pc & 15] += vo; break;"
     "    default: s = s ^ a; } } return [a, s, mem.length].join(); }"
     "var r = []; for (var t = 0; t < 12; t++) { act = t < 3 ? t : -1; mem = new Uint8Array(16); for (var j = 0; j < 16; j++) mem[j] = j * 17;"
     "  r.push(run(t == 7 ? [0, 1, 2, 3, 4, 5, 6, 0] : [0, 3, 1, 5, 2, 0, 4, 3], 40)); } print(r.join(' '));"},
    {"a switch on small integers meeting a double, a string, -0 and values past int32",
     "function sw(v) { switch (v) { case 0: return 'zero'; case 1: return 'one'; case 2: return 'two'; case 3: return 'three'; case 4: return 'four';"
     "  case 5: return 'five'; case 6: return 'six'; case 7: return 'seven'; case 4294967296: return 'big'; default: return 'other'; } }"
     "var vs = [0, 1, 2, 3, 4, 5, 6, 7, -0, 3.0, 3.5, '3', 4294967296, -1, 2147483648, NaN, true, null, 7]; var r = [];"
     "for (var t = 0; t < 6; t++) for (var i = 0; i < vs.length; i++) r.push(sw(vs[i])); print(r.join());"},
    {"an int array read in a loop with a getter behind a hole turning it into doubles",
     "var n = 0; Object.defineProperty(Array.prototype, 11, { get() { n++; this[12] = n % 2 ? 0.5 : -0; if (n % 3 == 0) this[13] = 'q'; return 2147483647; }, configurable: true });"
     "function sum(x) { var s = 0, p = 1; for (var i = 0; i < x.length; i++) { s = s + x[i] * 3; p = (p * x[i]) | 0; } return [s, p, 1 / x[12]]; }"
     "var r = []; for (var t = 0; t < 8; t++) { var x = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, , 13, 14]; if (t & 1) x[11] = t; r.push(sum(x).join('/')); }"
     "delete Array.prototype[11]; print(r.join(' '), n);"},
    {"an index counter passing the small integers and the array indices",
     "function f(a, i, n) { var s = 0; for (var k = 0; k < n; k++) { a[i] = k; s = s + (a[i] | 0) + (a[++i] === undefined ? 1 : 0); } return [s, i]; }"
     "var starts = [0, 4294967293, 4503599627370493, -3, 2147483646]; var r = [];"
     "for (var t = 0; t < starts.length * 2; t++) { var a = []; r.push(f(a, starts[t % starts.length], 6).join('/'), a.length); } print(r.join(' '));"},
};

TEST(JitSchnell, KernelsWhoseProofsBreakHalfwayAgreeWithTheBytecodeTier) { beide_schwellen(GEBROCHEN); }

TEST(JitSchnell, IntegerTypedArrayReadsAndStoresAgreeWithTheBytecodeTier) {
    alle(TYPISCH_GANZ, sizeof TYPISCH_GANZ / sizeof TYPISCH_GANZ[0]);
}

TEST(JitSchnell, TypedArrayDoublesHandedOnUnboxedAgreeWithTheBytecodeTier) {
    alle(TYPISCH, sizeof TYPISCH / sizeof TYPISCH[0]);
}

TEST(JitSchnell, NumberRecordsMadeInlineSurviveCollectionsAsInTheBytecodeTier) {
    alle(BOXEN, sizeof BOXEN / sizeof BOXEN[0]);
    // Without stress the collections come from the allocation pacing, which the inline path
    // must count towards as the collector's own allocation does.
    const Fall viele = {"millions of doubles, a few kept",
                        "var keep = [], s = 0; for (var i = 0; i < 3000000; i++) { var d = i * 0.5 + 0.25; s = s + d;"
                        "  if (i % 1000 == 0) keep.push(d); } var t = 0; for (var j = 0; j < keep.length; j++) t = t + keep[j];"
                        "print(s, t, keep.length, keep[keep.length - 1]);"};
    const uint64_t vorher = gc::heap.collections;
    gleich(viele);
    EXPECT_GT(gc::heap.collections, vorher + 1);
}

// f.apply(this, arguments) in forwarding bodies, the way class libraries build constructors:
// script targets strict and sloppy, a native, a bound function and a class as targets, an
// arguments object made or changed first, apply replaced, a target that throws, and recursion
// to the depth limit.
const Fall FORWARD[] = {
    {"constructors forwarding to initialize",
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
     "var V = Class.create(); V.prototype = { initialize: function (x, y, z) { this.x = x; this.y = y; this.z = z; }, sum: function () { return this.x + this.y + this.z; } };"
     "var r = []; for (var i = 0; i < 10; i++) { var v = new V(i, i * 2, 'z' + i); r.push(v.sum(), Object.keys(v).length); } print(r);"},
    {"targets of every kind",
     "function sloppy() { return [typeof this, arguments.length, arguments[0]].join(); }"
     "function strict() { 'use strict'; return [String(this), arguments.length].join(); }"
     "class K {} var bound = sloppy.bind('b', 'pre');"
     "function fw(t) { return t.apply(this, arguments); }"
     "var r = []; for (var i = 0; i < 8; i++) { var t = [sloppy, strict, Math.max, bound, K][i % 5];"
     "  try { r.push(fw.call(i % 2 ? null : {s: 1}, t, i, 3)); } catch (e) { r.push(e.name); } } print(r);"},
    {"an arguments object made or changed before forwarding",
     "function tgt() { return Array.prototype.join.call(arguments, '-'); }"
     "function fw(a, b) { if (a == 3) arguments[1] = 'changed'; if (a == 5) var n = arguments.length; return tgt.apply(this, arguments); }"
     "var r = []; for (var i = 0; i < 8; i++) r.push(fw(i, 'b', 'c')); print(r);"},
    {"apply replaced half-way and a throwing target",
     "function tgt(x) { if (x == 4) throw new Error('four'); return x * 2; }"
     "function fw() { return tgt.apply(this, arguments); }"
     "var r = []; for (var i = 0; i < 8; i++) { if (i == 6) Function.prototype.apply = function () { return 'mine'; };"
     "  try { r.push(fw(i)); } catch (e) { r.push(e.message); } } print(r);"},
    {"a function read for its apply and call, then given its own",
     "function tgt(x) { return 't' + x; } var r = [];"
     "for (var i = 0; i < 10; i++) { r.push(typeof tgt.apply, tgt.call(null, i), tgt.apply(null, [i]));"
     "  if (i == 3) tgt.call = function (t, x) { return 'own' + x; }; if (i == 6) delete tgt.call; if (i == 7) Function.prototype.extra = i; }"
     "print(r, tgt.extra);"},
    {"one forwarding site meeting many targets, some forwarding on themselves",
     "function mk(k) { return function (a, b) { this.k = k; this.s = a + b; return this; }; }"
     "var ts = []; for (var i = 0; i < 7; i++) ts.push(mk(i)); ts.push(function () { return ts[1].apply(this, arguments); });"
     "var cur; function fw() { return cur.apply(this, arguments); } var r = [];"
     "for (var i = 0; i < 40; i++) { var o = {}; cur = ts[i % 8]; var x = fw.call(o, i, 2); r.push(x === o, o.k, o.s); } print(r);"},
    {"forwarding recursion to the depth limit",
     "function down(n) { return n <= 0 ? 0 : 1 + fw(n - 1); } function fw() { return down.apply(this, arguments); }"
     "var r = [fw(50)]; try { fw(1e6); } catch (e) { r.push(e.name); } print(r);"},
    {"one site meeting more targets of their own than it keeps, in runs and in turns, and non-functions",
     "var ts = []; for (var k = 0; k < 11; k++) ts.push((0, eval)('(function (a, b) { this.n = ' + k + '; return ' + k + ' * 100 + a + b; })'));"
     "var cur; function fw() { return cur.apply(this, arguments); } var r = [], o = {};"
     "for (var i = 0; i < 120; i++) { var j = i < 60 ? (i / 6) | 0 : i % 11; cur = i % 37 == 36 ? [{}, 5, undefined][i % 3] : ts[j % 11];"
     "  if (i == 90) ts[3] = function (a) { return 'new' + a; }; if (i % 29 == 0) { var g = []; for (var q = 0; q < 2000; q++) g.push({q: q}); }"
     "  try { r.push(fw.call(o, i, 1), o.n); } catch (e) { r.push(e.name); } } print(r);"},
    {"apply replaced by script and by another built-in, restored, and given to the target itself, with collections between",
     "var orig = Function.prototype.apply; function tgt(a, b) { return a + b; } function fw() { return tgt.apply(this, arguments); } var r = [];"
     "for (var i = 0; i < 60; i++) { if (i % 10 == 3) Function.prototype.apply = function (t, a) { return 'p' + a[0]; };"
     "  if (i % 10 == 4) Function.prototype.apply = Function.prototype.call; if (i % 10 == 5) Function.prototype.apply = orig;"
     "  if (i % 10 == 7) tgt.apply = function () { return 'own'; }; if (i % 10 == 8) delete tgt.apply;"
     "  if (i % 20 == 9) { var g = []; for (var q = 0; q < 3000; q++) g.push([q]); } r.push(fw(i, 1)); }"
     "Function.prototype.apply = orig; print(r);"},
    {"parameters and arguments changed before forwarding, sloppy and strict",
     "function tgt() { return typeof this + ':' + Array.prototype.join.call(arguments, '-') + ':' + arguments.length; }"
     "function fs(a, b) { a = a * 10; return tgt.apply(this, arguments); }"
     "function ft(a, b) { 'use strict'; a = a * 10; return tgt.apply(this, arguments); }"
     "function fl(a) { arguments.length = 1; return tgt.apply(this, arguments); }"
     "function fz(a) { arguments[0] = 'z'; arguments[3] = 'w'; return tgt.apply(this, arguments); }"
     "function fp() { return tgt.apply(this, arguments); }"
     "var r = []; for (var i = 0; i < 12; i++) { var f = [fs, ft, fl, fz, fp][i % 5]; r.push(f(i, 'b', 'c'), f.call(i, i), f()); } print(r.join(' '));"},
    {"forwarding constructors given 0 to 70 arguments, targets taking fewer, as many and more, with collections between",
     "function mk(np, strict) { var ps = []; for (var k = 0; k < np; k++) ps.push('p' + k);"
     "  return (0, eval)('(function (' + ps.join(',') + ') { ' + (strict ? '\"use strict\"; ' : '') + 'var s = arguments.length + \":\";'"
     "    + ' for (var k = 0; k < ' + np + '; k++) s += typeof arguments[k] == \"undefined\" ? \"u\" : arguments[k];'"
     "    + (np ? ' this.last = p' + (np - 1) + ';' : '') + ' this.s = s; })'); }"
     "var ts = [mk(0, false), mk(1, true), mk(3, false), mk(5, true), mk(33, false), mk(66, true)];"
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
     "var Cs = ts.map(function (t) { var C = Class.create(); C.prototype = { initialize: t }; return C; });"
     "var r = [], h = 0;"
     "for (var i = 0; i < 96; i++) { var n = [0, 1, 2, 3, 4, 5, 31, 32, 33, 64, 65, 70][i % 12], a = [];"
     "  for (var k = 0; k < n; k++) a.push(k % 10);"
     "  var C = Cs[i % 6], o = n == 0 ? new C() : n == 1 ? new C(a[0]) : n == 3 ? new C(a[0], a[1], a[2]) : null;"
     "  if (o === null) { o = Object.create(C.prototype); C.apply(o, a); }"
     "  if (i % 23 == 0) { var g = []; for (var q = 0; q < 2000; q++) g.push({q: q}); }"
     "  for (var k = 0; k < o.s.length; k++) h = (h * 31 + o.s.charCodeAt(k)) % 1000003; if (i % 7 == 0) r.push(o.s.slice(0, 12), o.last); }"
     "print(h, r.join(' '));"},
    {"forwarding to plain targets of 0 to 5 parameters given 0 to 6 arguments, strict and sloppy, a target replaced between calls",
     "var ts = [function () { this.s = '-'; }, function (a) { 'use strict'; this.s = '' + a; },"
     "  function (a, b) { this.s = a + '' + b; }, function (a, b, c) { 'use strict'; this.s = [a, b, c].join(); },"
     "  function (a, b, c, d) { this.s = [a, b, c, d].join(); }, function (a, b, c, d, e) { this.s = [a, b, c, d, e].join(); }];"
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
     "var C = Class.create(); var r = [];"
     "for (var i = 0; i < 84; i++) { C.prototype.initialize = ts[(i / 7 | 0) % 6]; var o, j = i % 7;"
     "  if (j == 0) o = new C(); else if (j == 1) o = new C(1); else if (j == 2) o = new C(1, 2); else if (j == 3) o = new C(1, 2, 3);"
     "  else if (j == 4) o = new C(1, 2, 3, 4); else if (j == 5) o = new C(1, 2, 3, 4, 5); else o = new C(1, 2, 3, 4, 5, 6);"
     "  if (i % 31 == 0) { var g = []; for (var q = 0; q < 2000; q++) g.push([q]); } r.push(o.s); }"
     "print(r.join(' '));"},
    {"forwarding constructors whose initialize changes on the prototype, on a prototype between, and as a getter",
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
     "var C = Class.create(), base = { initialize: function (a, b) { this.s = 'b' + a + b; } };"
     "C.prototype = Object.create(base); var r = [];"
     "for (var i = 0; i < 70; i++) { var j = i % 7;"
     "  if (i == 20) C.prototype.initialize = function (a) { this.s = 'own' + a + arguments.length; };"
     "  if (i == 30) delete C.prototype.initialize; if (i == 35) base.initialize = function () { this.s = 'base2' + arguments.length; };"
     "  if (i == 40) Object.defineProperty(C.prototype, 'initialize', { get: function () { r.push('get'); return base.initialize; }, configurable: true });"
     "  if (i == 45) delete C.prototype.initialize; if (i == 50) C.prototype = { initialize: function (a, b, c) { this.s = [a, b, c, new.target === undefined].join(); } };"
     "  if (i == 60) C.prototype.initialize = 5;"
     "  if (i % 13 == 0) { var g = []; for (var q = 0; q < 2000; q++) g.push({q: q}); }"
     "  try { var o = j == 0 ? new C() : j == 1 ? new C(i) : j == 2 ? new C(i, 2) : j < 5 ? new C(i, 2, 3) : new C(i, 2, 3, 4, 5);"
     "    r.push(o.s, Object.getPrototypeOf(o) === C.prototype); } catch (e) { r.push(e.name); } } print(r.join(' '));"},
    {"forwarding constructors with apply replaced and restored, an initialize that throws and one that returns an object",
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
     "var orig = Function.prototype.apply, C = Class.create(), D = Class.create(), keep = { k: 1 };"
     "C.prototype = { initialize: function (a, b) { if (a % 9 == 4) throw new Error('bad' + a); this.s = a + b; } };"
     "D.prototype = { initialize: function (a) { this.s = a; return keep; } }; var r = [];"
     "function mk(i) { return i % 2 ? new C(i, 1) : new D(i); }"
     "for (var i = 0; i < 60; i++) { if (i == 25) Function.prototype.apply = function (t, a) { t.s = 'mine' + a.length; };"
     "  if (i == 35) Function.prototype.apply = Function.prototype.call; if (i == 45) Function.prototype.apply = orig;"
     "  if (i % 17 == 0) { var g = []; for (var q = 0; q < 2000; q++) g.push([q]); }"
     "  try { var o = mk(i); r.push(o.s, o === keep, o instanceof C || o instanceof D); }"
     "  catch (e) { r.push(e.message, e instanceof Error, typeof e.stack); } }"
     "Function.prototype.apply = orig; print(r.join(' '));"},
    {"forwarding constructors whose initialize gets an apply of its own, whose apply becomes a getter, and a proxy prototype",
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
     "var orig = Function.prototype.apply, C = Class.create(), P = Class.create(), r = [];"
     "function init(a, b) { this.s = a + '/' + b + '/' + arguments.length; } C.prototype = { initialize: init };"
     "P.prototype = new Proxy({ initialize: init }, { get: function (t, k) { if (k == 'initialize') r.push('trap'); return t[k]; } });"
     "for (var i = 0; i < 60; i++) {"
     "  if (i == 15) init.apply = function (t, a) { t.s = 'own apply ' + a.length; }; if (i == 25) delete init.apply;"
     "  if (i == 35) Object.defineProperty(Function.prototype, 'apply', { get: function () { r.push('getter'); return orig; }, configurable: true });"
     "  if (i == 45) Object.defineProperty(Function.prototype, 'apply', { value: orig, writable: true, configurable: true });"
     "  if (i % 11 == 0) { var g = []; for (var q = 0; q < 2000; q++) g.push({q: q}); }"
     "  var o = i % 5 == 4 ? new P(i) : i % 2 ? new C(i, 'b') : new C(i); r.push(o.s); } print(r.join(' '));"},
    {"constructors whose body differs a little from the forwarding one",
     "var mk = [function () { return function () { return this.initialize.apply(this, arguments); }; },"
     "  function () { return function () { this.initialize.apply(this, arguments); return this.extra; }; },"
     "  function () { return function () { this.init.apply(this, arguments); }; },"
     "  function () { return function () { this.initialize.call(this, arguments[0]); }; },"
     "  function () { return function () { this.initialize.apply(this, [arguments.length]); }; },"
     "  function () { return function (a) { this.initialize.apply(this, arguments); }; },"
     "  function () { return function () { 'use strict'; this.initialize.apply(this, arguments); }; }];"
     "var other = { other: 1 }, Cs = mk.map(function (f, k) { var C = f(); C.prototype = {"
     "  initialize: function (a) { this.s = k + ':' + a; return k % 2 ? other : 7; }, init: function (a) { this.s = 'init' + a; },"
     "  extra: k == 1 ? other : 3 }; return C; }); var r = [];"
     "for (var i = 0; i < 56; i++) { var C = Cs[i % 7], o = new C(i, 'x'); if (i % 19 == 0) { var g = []; for (var q = 0; q < 2000; q++) g.push({q: q}); }"
     "  r.push(o === other ? 'other' : o.s); } print(r.join(' '));"},
};

// Equality against a string constant: the constants' lengths 0 to 5 and 11, units above 0x7FFF (their
// immediates sign-extend), strings of the same length that differ in each unit, built and sliced
// strings, and values that are no string, which loose equality converts.
const char* const STRING_KONST =
    "function f(t) { var r = 0; if (t === '') r += 1; if (t == '') r += 2; if (t === 'a') r += 4; if (t == '1') r += 8; if (t !== 'ab') r += 16; if (t == '\\uffff\\u8000') r += 32; if (t === 'abc') r += 64; if (t != 'ab\\u1234') r += 128; if (t === 'abcd') r += 256; if (t == '\\u8001bcd') r += 512; if (t === 'abcde') r += 1024; if (t == 'abcdx') r += 2048; if (t !== '/CharString') r += 4096; var b = t == 'ab'; return r + (b ? 'y' : 'n'); }"
    "var s = ''; s += 'a'; s += 'b';"
    "var vals = ['', 'a', 'b', '1', 1, 0, -0, 'ab', 'ac', 'bb', '\\uffff\\u8000', '\\uffff\\u8001', 'abc', 'abd', 'ab\\u1234', 'ab\\u1235', 'abcd', 'abce', 'xbcd', '\\u8001bcd', 'abcde', 'abcdx', 'abcdy', '/CharString', '/CharStrinG', null, undefined, true, false, NaN, {}, [], ['1'], {toString: function () { return 'abcd'; }}, 1n, 0n, Symbol('a'), s, s + 'c', String.fromCharCode(97, 98, 99), 'xabcd'.substring(1), 'ab'.concat('cd'), new String('ab')];"
    "var r = []; for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) r.push(f(vals[i])); print(r.slice(2 * vals.length).join(' '));";

// Equality against string constants of 6 to 17 units, which machine code compares four units to a
// word with the last word overlapping: strings that differ in each unit, are one shorter or longer,
// built unit by unit, units above 0x7FFF, and values that loose equality converts.
const char* const STRING_KONST_LANG =
    "function f(t) { var r = 0; if (t === 'abcdef') r += 1; if (t == 'abcdefgh') r += 2; if (t !== 'abcdefghi') r += 4; if (t === 'abcdefghijkl') r += 8; if (t == 'abcdefghijklmnop') r += 16; if (t === 'abcdefghijklmnopq') r += 32; if (t === '\\uffff\\u8000cdefghij') r += 64; return r; }"
    "var ks = ['abcdef', 'abcdefgh', 'abcdefghi', 'abcdefghijkl', 'abcdefghijklmnop', 'abcdefghijklmnopq', '\\uffff\\u8000cdefghij'], vals = [];"
    "ks.forEach(function (k) { vals.push(k, k.slice(0, -1), k + 'x', 'x' + k.slice(1)); for (var i = 0; i < k.length; i++) vals.push(k.slice(0, i) + 'Z' + k.slice(i + 1)); var b = ''; for (var i = 0; i < k.length; i++) b += k[i]; vals.push(b); });"
    "vals.push(null, undefined, 1, {toString: function () { return 'abcdefgh'; }}, new String('abcdef'));"
    "var r = []; for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) r.push(f(vals[i])); print(r.slice(2 * vals.length).join(' '));";

const tier_cases::Case KONST_FAELLE[] = {
    {"constants of every kind loaded while garbage is made, and a number constant an arithmetic reads",
     "function f(i) { var g = [i, {}, 'x' + i]; return [1.5, -0, 'text', 2 ** 40, 12345678901234567890n, NaN, 'a' + i, 1e300, g.length].join('|'); }"
     "var r = []; for (var i = 0; i < 40; i++) { var s = f(i); if (i % 13 == 0) r.push(s); } print(r.join(' '));"
     "function h() { var a = 0.5; a = a + 0.25; a *= 3; var b = 'k'; b += a; return b; }"
     "var q = []; for (var j = 0; j < 30; j++) q.push(h()); print(q.slice(27).join(' '));",
     "1.5|0|text|1099511627776|12345678901234567890|NaN|a0|1e+300|3 1.5|0|text|1099511627776|12345678901234567890|NaN|a13|1e+300|3 1.5|0|text|1099511627776|12345678901234567890|NaN|a26|1e+300|3 1.5|0|text|1099511627776|12345678901234567890|NaN|a39|1e+300|3\nk2.25 k2.25 k2.25\n"},
    {"string and number constants of translated code while eval adds constants to the pool and collections run",
     "function f(i) { var s = 'pre' + i; var d = 2.75 * i; return s + '|' + d + '|' + 'post'; } var r = [];"
     "for (var i = 0; i < 60; i++) { var t = f(i);"
     "  if (i % 10 == 5) { for (var k = 0; k < 30; k++) (0, eval)('var e' + k + ' = [\"c' + i + '_' + k + '\", ' + (i + k + 0.5) + ']');"
     "    var g = []; for (var q = 0; q < 2000; q++) g.push('g' + q); }"
     "  if (i % 17 == 0) r.push(t); } print(r.join(' '), e29[0], e29[1]);",
     "pre0|0|post pre17|46.75|post pre34|93.5|post pre51|140.25|post c55_29 84.5\n"},
    {"equality against string constants", STRING_KONST, "4243n 4244n 4240n 4248n 4248n 4242n 4242n 4224y 4240n 4240n 4272n 4240n 4304n 4240n 4112n 4240n 4496n 4240n 4240n 4752n 5264n 6288n 4240n 144n 4240n 4240n 4240n 4248n 4242n 4240n 4240n 4242n 4248n 4240n 4248n 4242n 4240n 4224y 4304n 4304n 4496n 4496n 4240y\n"},
    {"equality against string constants of 6 to 17 units", STRING_KONST_LANG, "5 4 4 4 4 4 4 4 4 4 5 6 4 4 4 4 4 4 4 4 4 4 4 6 0 6 4 4 4 4 4 4 4 4 4 4 4 0 12 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 12 20 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 20 36 20 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 4 36 68 4 4 4 4 4 4 4 4 4 4 4 4 4 68 4 4 4 6 4\n"},
};

TEST(JitSchnell, ConstantsAndEqualitiesWithStringConstantsAgreeInEveryTier) {
    tier_cases::check_all(KONST_FAELLE, true);
    tier_cases::check_all_stressed(KONST_FAELLE);
}

// Equalities the words answer beside those that need the types: one NaN record on both sides,
// one string, object or boolean on both sides, two small integers, -0 against 0, null against
// undefined.
const Fall GLEICH[] = {
    {"equalities with small-integer constants whose jump alone reads the boolean, and one that is kept",
     "function f(x) { var r = 0; for (var i = 0; i < 5; i++) { if (x === 3) r += 1; if (x !== 0) r += 2; if (x == 1) r += 4; if (x != -1) r += 8;"
     "  if (x === 1073741823) r += 16; var b = x === 2; if (b) r += 32; } return r + ',' + (x === 3) + (x == 1) + b; }"
     "var v = [0, 1, -1, 2, 3, 1.5, '3', '1', true, false, null, undefined, -0, NaN, 1073741823, 3n, 1n, {valueOf: function () { return 1; }}, [1]], r = [];"
     "for (var t = 0; t < 3; t++) for (var i = 0; i < v.length; i++) r.push(f(v[i])); print(r.join(' '));"},
    {"the same word on both sides and two small integers",
     "var n = NaN, m = 0 / 0, s = 'ab', o = {}, z = -0, vals = [1, 2, n, m, s, 'a' + 'b', o, {}, z, 0, null, undefined, true, 1.5, 3 / 2];"
     "var r = []; for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) {"
     "  var x = vals[i], y = vals[j]; r.push((x == y ? 1 : 0) + (x === y ? 2 : 0) + (x != y ? 4 : 0) + (x !== y ? 8 : 0) + (x == x ? 16 : 0) + (y !== y ? 32 : 0)); }"
     "print(r.join(''));"},
    {"strings against constants of no, one to four and more units, of other lengths and units, and values of every kind",
     STRING_KONST},
    {"strings against switch cases and values of every kind, strictly and loosely",
     "function k(x) { switch (x) { case 'alpha': return 1; case 'al': return 2; case 'beta': return 3; case '': return 4; case '1': return 5; default: return 0; } }"
     "var h = 'beta'; h.length; var vals = ['alpha', 'al' + 'pha', 'alphb', 'al', '', 'beta', h, '1', 1, 1.5, null, undefined, true, {}, NaN, 1n, String.fromCharCode(97)];"
     "var r = []; for (var t = 0; t < 3; t++) for (var i = 0; i < vals.length; i++) { var x = vals[i]; r.push(k(x));"
     "  for (var j = 0; j < vals.length; j++) { var y = vals[j]; r.push((x === y ? 1 : 0) + (x == y ? 2 : 0) + (x != y ? 4 : 0)); } }"
     "print(r.join(''));"},
};

// Branches and ! on values of every kind: objects and undefined and null answered inline, the
// rest through ToBoolean.
const Fall WAHR[] = {
    {"truth of every kind of value",
     "var vals = [null, undefined, {}, [], 0, 1, -0, NaN, '', 'a', 0.5, true, false, Symbol(), 0n, 1n, function () {}, /x/, new Boolean(false),"
     " Infinity, -Infinity, -NaN, 1e300, -1e-300, 5e-324, 2 ** 53, -(2 ** 60), 0 / -3, 'a long string', String.fromCharCode(0),"
     " -5e-324, 1e-310 / 3, 0 * -1, 0 / 0, Math.sqrt(-1), 0.5 + 0.5, 2 ** 31, -(2 ** 31) - 1];"
     "var r = []; for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) { var v = vals[i], s = 0, n = 0;"
     "  if (v) s += 1; if (!v) s += 2; while (v) { s += 4; break; } s += !v ? 8 : 16; do { n++; } while (v && n < 3); r.push(s + n * 100); }"
     "print(r.join(' '));"},
};

TEST(JitSchnell, TruthOfValuesAgreesWithTheBytecodeTier) { alle(WAHR, sizeof WAHR / sizeof WAHR[0]); }

TEST(JitSchnell, EqualitiesAnsweredByTheWordsAgreeWithTheBytecodeTier) { alle(GLEICH, sizeof GLEICH / sizeof GLEICH[0]); }

TEST(JitSchnell, ForwardedArgumentsAgreeWithTheBytecodeTier) { alle(FORWARD, sizeof FORWARD / sizeof FORWARD[0]); }

// new from generated code: plain constructors entered directly, bodies that return objects,
// primitives or nothing, a derived class and a class constructor (never direct), new.target,
// constructors reading arguments, a constructor that throws, a prototype replaced half-way, a
// site meeting several constructors, and recursion through new to the depth limit.
const Fall NEU[] = {
    {"plain constructors, their prototypes and own keys",
     "function P(x, y) { this.x = x; this.y = y; } P.prototype.sum = function () { return this.x + this.y; };"
     "var r = []; for (var i = 0; i < 12; i++) { var p = new P(i, i * 2); r.push(p.sum(), p instanceof P, Object.keys(p).join()); } print(r);"},
    {"bodies returning an object, a primitive, undefined or nothing",
     "function O(x) { this.a = x; return {o: x}; } function N(x) { this.a = x; return 7; }"
     "function U(x) { this.a = x; return; } function E(x) { this.a = x; } function F(x) { this.a = x; return function () { return x; }; }"
     "function S(x) { this.a = x; return 'str'; } function Z(x) { this.a = x; return null; }"
     "var r = []; for (var i = 0; i < 8; i++) { r.push(new O(i).o, new N(i).a, new U(i).a, new E(i).a, typeof new F(i), new F(i)(), new S(i).a, new Z(i).a); } print(r);"},
    {"fewer and more arguments than parameters",
     "function P(a, b, c) { this.v = [a, b, c].join('/'); } var r = [];"
     "for (var i = 0; i < 8; i++) r.push(new P().v, new P(i).v, new P(i, 2, 3, 4, 5).v); print(r);"},
    {"derived classes and class constructors at the same site",
     "class A { constructor(x) { this.x = x; } } class B extends A { constructor(x) { super(x * 2); this.y = 1; } }"
     "function P(x) { this.x = x + 100; } var cs = [A, B, P]; var r = [];"
     "for (var i = 0; i < 12; i++) { var o = new cs[i % 3](i); r.push(o.x, o.y, o.constructor.name); } print(r);"},
    {"new.target in constructors and in plain calls",
     "function T() { this.t = new.target === T; this.u = typeof new.target; } function C() { return new.target; }"
     "var r = []; for (var i = 0; i < 8; i++) { var t = new T(); r.push(t.t, t.u, C() === undefined, new C() === C); } print(r);"},
    {"constructors reading arguments",
     "function P(a, b) { this.n = arguments.length; this.a = a; this.b = b; this.s = Array.prototype.join.call(arguments, '+'); }"
     "function Q() { this.n = arguments.length; arguments[0] = 'x'; this.f = arguments[0]; }"
     "var r = []; for (var i = 0; i < 10; i++) { var p = new P(i, i + 1, 'z'); var q = new Q(i); r.push(p.n, p.a, p.b, p.s, q.n, q.f); } print(r);"},
    {"forwarding constructors and calls, one leaving its machine code half-way",
     "function init(a, b) { this.s = a + '/' + b + '/' + arguments.length; return this; }"
     "function Fw() { this.v = 1; return init.apply(this, arguments); }"
     "function Gw() { var o = null; this.v = o ?? 'd'; return init.apply(this, arguments); }"
     "var r = []; for (var i = 0; i < 10; i++) { var f = new Fw(i, 'b', 3), g = new Gw(i), p = {};"
     "  r.push(f.s, f.v, g.s, g.v, Fw.call(p, 'c', i).s, Gw.call(p, i, i, i, i).v); } print(r);"},
    {"a constructor that throws, caught outside and inside",
     "function P(x) { this.x = x; if (x % 3 == 2) throw new Error('bad ' + x); }"
     "function mk(i) { try { return new P(i).x; } catch (e) { return e.message; } }"
     "var r = []; for (var i = 0; i < 10; i++) r.push(mk(i)); try { for (var j = 0; j < 10; j++) new P(j); } catch (e) { r.push('out ' + e.message); } print(r);"},
    {"the prototype property replaced and a site seeing several constructors",
     "function P() { this.k = 'p'; } function Q() { this.k = 'q'; } var r = [];"
     "for (var i = 0; i < 12; i++) { if (i == 5) P.prototype = { tag: 'new' }; if (i == 8) P.prototype = 3;"
     "  var C = i % 2 ? P : Q; var o = new C(); r.push(o.k, o.tag, Object.getPrototypeOf(o) === Object.prototype); } print(r);"},
    {"constructors that are not constructors",
     "var arrow = (x) => x; var obj = { m() { return 1; } }; var r = []; var cs = [arrow, obj.m, Math.max, function () { this.z = 1; }];"
     "for (var i = 0; i < 8; i++) { try { r.push(typeof new cs[i % 4]()); } catch (e) { r.push(e.name); } } print(r);"},
    {"recursion through new",
     "function Node(n) { this.n = n; this.next = n > 0 ? new Node(n - 1) : null; }"
     "var l = new Node(200), c = 0; while (l) { c++; l = l.next; } print(c);"},
    {"constructions whose objects survive collections",
     "function P(i) { this.i = i; this.s = 'v' + i; this.a = [i]; } var keep = [];"
     "for (var i = 0; i < 300; i++) keep.push(new P(i)); var t = 0; for (var i = 0; i < 300; i++) t += keep[i].i + keep[i].a[0] + keep[i].s.length; print(t);"},
    // The object made inline: tables of 4 and 8 slots and larger ones, then keys added past them.
    {"objects of one to ten keys, kept and then grown",
     "function mk(n) { return function (i) { for (var k = 0; k < n; k++) this['k' + k] = i + k; }; }"
     "var cs = []; for (var n = 1; n <= 10; n++) cs.push(mk(n)); var keep = [];"
     "for (var i = 0; i < 60; i++) { var o = new cs[i % 10](i); if (i > 40) o.extra = i; keep.push(o); }"
     "var r = []; for (var i = 0; i < 60; i += 7) r.push(Object.keys(keep[i]).join(), JSON.stringify(keep[i])); print(r);"},
    {"one body's functions with prototypes of their own, one given many keys of its own",
     "function mk(t) { function C(x) { this.x = x; this.y = t; } C.prototype.t = t; return C; } var A = mk('a'), B = mk('b');"
     "var r = []; for (var i = 0; i < 16; i++) { if (i == 6) for (var k = 0; k < 20; k++) A['s' + k] = k;"
     "  var o = new (i % 2 ? A : B)(i); r.push(o.t, o.x, o.y, Object.getPrototypeOf(o) === (i % 2 ? A : B).prototype); } print(r);"},
    {"a prototype replaced by null, a primitive, a proxy and a frozen object",
     "function P(x) { this.x = x; } var log = []; var r = [];"
     "var px = new Proxy({}, { set(t, k, v, rc) { log.push('set ' + k); return Reflect.set(t, k, v, rc); } });"
     "for (var i = 0; i < 20; i++) { if (i == 4) P.prototype = null; if (i == 8) P.prototype = 'p'; if (i == 12) P.prototype = px;"
     "  if (i == 16) P.prototype = Object.freeze({ x: 'ro' }); var o = new P(i);"
     "  r.push(o.x, Object.getPrototypeOf(o) === Object.prototype, Object.keys(o).length); } print(r, log);"},
    {"a setter and a read-only key on the prototype chain after the sites were filled",
     "function P(x) { this.x = x; this.y = x; } var log = []; var r = [];"
     "for (var i = 0; i < 20; i++) { if (i == 5) Object.defineProperty(P.prototype, 'x', { set(v) { log.push('px' + v); }, configurable: true });"
     "  if (i == 10) { delete P.prototype.x; Object.defineProperty(Object.prototype, 'y', { value: 'ro', writable: false, configurable: true }); }"
     "  if (i == 15) delete Object.prototype.y; var o = new P(i); r.push(o.x, o.y, Object.keys(o).join()); } print(r, log);"},
    {"a prototype made non-extensible or given many keys",
     "function P(x) { this.x = x; } var r = [];"
     "for (var i = 0; i < 16; i++) { if (i == 4) Object.preventExtensions(P.prototype); if (i == 8) P.prototype = {};"
     "  if (i == 10) for (var k = 0; k < 12; k++) P.prototype['q' + k] = k; var o = new P(i); o.z = i;"
     "  r.push(o.x, o.z, Object.isExtensible(o), o.q3); } print(r);"},
    // Object literals made from their templates inline: one to eight keys, index-like and
    // repeated keys, a setter on Object.prototype (a literal defines, it never sets), a prototype
    // swapped on the literal afterwards, and objects kept across collections.
    {"object literals of one to eight keys, kept, changed and listed",
     "Object.defineProperty(Object.prototype, 'b', { set(v) { throw new Error('set ' + v); }, configurable: true });"
     "var keep = []; for (var i = 0; i < 40; i++) { var s = 's' + i;"
     "  var os = [{a: i}, {a: i, b: s}, {b: s, a: i, c: null}, {a: 1, b: 2, c: 3, d: i}, {1: i, x: s, 0: 'z', y: 2, z: 3},"
     "    {a: i, b: i, c: i, d: i, e: i, f: i}, {a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: i}, {a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: i},"
     "    {a: 1, a: i, b: 2}];"
     "  if (i % 5 == 0) { os[1].c = 'more'; delete os[2].b; Object.setPrototypeOf(os[3], null); }"
     "  keep.push(os); } var r = [];"
     "for (var i = 0; i < 40; i += 9) for (var j = 0; j < 9; j++) r.push(JSON.stringify(keep[i][j]), Object.keys(keep[i][j]).join(''));"
     "delete Object.prototype.b; print(r.join('|'));"},
    {"array literals of up to twenty elements, with holes and spreads, kept and grown",
     "Object.defineProperty(Array.prototype, '1', { set(v) { throw new Error('set ' + v); }, configurable: true });"
     "var keep = []; for (var i = 0; i < 40; i++) { var s = 's' + i, o = {i: i};"
     "  var as = [[], [i], [i, s], [o, i, s, null, undefined], [1, , 3], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9], [...[i, i], s],"
     "    [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, i]];"
     "  if (i % 5 == 0) { as[1].push(s); as[2].length = 5; as[3].pop(); Object.setPrototypeOf(as[4], null); }"
     "  keep.push(as); } var r = [];"
     "for (var i = 0; i < 40; i += 9) for (var j = 0; j < 8; j++) { var x = keep[i][j];"
     "  r.push(x.length, 1 in x, String(Array.prototype.slice.call(x)), Array.isArray(x), Object.keys(x).join()); }"
     "delete Array.prototype[1]; print(r.join('|'));"},
    {"class constructors with fields and objects returned instead",
     "class K { a = 1; b = this.a + 1; constructor(x) { this.x = x; } } function R(x) { this.x = x; if (x % 3 == 0) return { r: x }; }"
     "var r = []; for (var i = 0; i < 12; i++) { var k = new K(i), o = new R(i); r.push(k.a, k.b, k.x, Object.keys(k).join(), o.x, o.r); } print(r);"},
    // Bodies that end without a return answer the object made (or a derived class's this).
    {"bodies that end: subclasses whose super answered another object, keys added conditionally, new.target from Reflect.construct",
     "class A { constructor(x) { this.x = x; } } class B extends A { constructor(x) { super(x); this.y = x * 2; } }"
     "var other = { tag: 'other' }; class R { constructor(x) { if (x % 2) return other; this.r = x; } }"
     "class D extends R { constructor(x) { super(x); this.d = x; } } function P(x) { this.p = x; }"
     "function Q(x) { if (x % 3 == 0) this.a = x; else this.b = x; if (x % 2) this.c = 'c'; }"
     "function N(x) { this.t = new.target === N ? 'N' : typeof new.target; this.x = x; } var r = [];"
     "for (var i = 0; i < 12; i++) { var b = new B(i), d = new D(i), q = new Q(i), n = Reflect.construct(N, [i], P), m = new N(i);"
     "  r.push(b.x, b.y, b instanceof A, d.d, d.r, d.tag, Object.keys(q).join(''), n.t, n.x, Object.getPrototypeOf(n) === P.prototype, m.t); }"
     "print(r, other.d);"},
    {"bodies that change their object's prototype, frozen and non-extensible prototypes",
     "function S2() {} S2.prototype.k = 's2'; function S(x) { this.x = x; if (x % 4 == 1) Object.setPrototypeOf(this, S2.prototype); this.z = x; }"
     "function F(x) { this.x = x; this.w = x; } F.prototype = Object.freeze({ x: 'ro', k: 'f' });"
     "function E(x) { this.y = x; } Object.preventExtensions(E.prototype); var r = [];"
     "for (var i = 0; i < 12; i++) { var s = new S(i), f = new F(i), e = new E(i);"
     "  r.push(s.x, s.k, s.z, s instanceof S, f.x, f.w, f.k, Object.keys(f).join(), e.y, Object.isExtensible(e)); } print(r);"},
    // Constructors made anew each round and dropped: a site's memo must not take a later
    // function of another body that the collector placed where an old one lay.
    {"one site's constructors made anew each round from two bodies, the old ones collected",
     "function mk(i) { if (i % 2) return function (x) { this.x = x; this.k = 'odd'; }; return function (x) { this.k = 'even'; this.x = -x; }; }"
     "var r = [], keep = []; for (var i = 0; i < 60; i++) { var C = mk(i >> 2); var o = new C(i);"
     "  var junk = []; for (var j = 0; j < 20; j++) junk.push({ j: j }); if (i % 7 == 0) keep.push(o); r.push(o.k + o.x); }"
     "for (var j = 0; j < keep.length; j++) r.push(keep[j].x, keep[j].k); print(r.join());"},
};

// Name stores from generated code: bindings of the function's own environment, from slot 4, of
// enclosing functions, global var and let bindings from functions, each gaining freshly made
// values that must survive the collections that follow; globals deleted, redefined, made
// read-only or shadowed while sites keep storing, also once their caches held the global when
// the code was made.
const Fall SPEICHERN[] = {
    {"an old environment gaining young values, then collections",
     "function outer() { var a = null, b = null, c0 = 0, c1 = 1, c2 = 2, c3 = 3, c4 = 4, c5 = null;"
     "  return function (i) { a = {v: i}; b = [i, 'x' + i]; c5 = {w: a}; var junk = []; for (var k = 0; k < 4; k++) junk.push({k: k}); return a.v + b[0] + c5.w.v + b[1].length; }; }"
     "var f = outer(); var t = 0; for (var i = 0; i < 200; i++) t += f(i); print(t);"},
    {"locals stored in a loop, past the inline slots",
     "function f(n) { var a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = null; function g() { return a6; }"
     "  for (var i = 0; i < n; i++) { a5 = a5 + i; a6 = {i: i, s: 's' + i}; a0 = a6; } return [a5, g().s, a0.i]; } print(f(300), f(10));"},
    {"global var and let bindings stored from functions",
     "var gv = null, gn = 0; let gl = null, gk = 0;"
     "function st(i) { gv = {i: i}; gn = gn + 1; gl = 'l' + i; gk += 2; } for (var i = 0; i < 300; i++) st(i);"
     "print(gv.i, gn, gl, gk);"},
    {"globals deleted, redefined, read-only and shadowed while stored",
     "globalThis.g1 = 0; var log = []; function w(i) { g1 = i; return g1; }"
     "for (var i = 0; i < 20; i++) { log.push(w(i));"
     "  if (i == 4) delete globalThis.g1; if (i == 8) Object.defineProperty(globalThis, 'g1', {value: 'ro', writable: false, configurable: true});"
     "  if (i == 12) Object.defineProperty(globalThis, 'g1', {set(v) { log.push('set' + v); }, get() { return 'acc'; }, configurable: true});"
     "  if (i == 16) Object.defineProperty(globalThis, 'g1', {value: 'plain', writable: true, configurable: true}); } print(log);"},
    {"a global shadowed by a closure binding after the site was cached",
     "var x = 'g'; function mk(shadow) { if (shadow) { var x = 'l'; return function (v) { x = v; return x; }; } return function (v) { x = v; return x; }; }"
     "var f = mk(false), h = mk(true); var r = []; for (var i = 0; i < 8; i++) { r.push(f(i), h('h' + i)); } r.push(x); print(r);"},
    {"global let and const written from functions, one in its dead zone",
     "function w(v) { try { late = v; return late; } catch (e) { return e.name; } } function c(v) { try { k = v; } catch (e) { return e.name; } }"
     "var r = []; for (var i = 0; i < 4; i++) r.push(w(i), c(i)); let late = 0; const k = 1; for (var i = 0; i < 4; i++) r.push(w(i), c(i)); r.push(late, k); print(r);"},
    {"top-level stores of let bindings and vars in a loop",
     "let a = 0, b = null; var c = 0; for (var i = 0; i < 300; i++) { a = a + i; b = {i: i}; c = [b]; } print(a, b.i, c[0].i);"},
    {"a global stored through the cell: its table grown, deleted, read-only, an accessor, plain again, the object closed, shadowed by a let",
     "globalThis.G = 0; var log = []; function run(n, k) { for (var j = 0; j < n; j++) G = {i: j + k}; return G.i; }"
     "for (var i = 0; i < 40; i++) { try { log.push(run(5, i)); } catch (e) { log.push(e.name); }"
     "  if (i == 5) for (var k = 0; k < 300; k++) globalThis['gx' + k] = k; if (i == 10) delete globalThis.G; if (i == 15) Object.defineProperty(globalThis, 'G', {value: {i: 'ro'}, writable: false, configurable: true});"
     "  if (i == 20) Object.defineProperty(globalThis, 'G', {set(v) { log.push('set' + v.i); }, get() { return {i: 'acc'}; }, configurable: true});"
     "  if (i == 25) Object.defineProperty(globalThis, 'G', {value: 'plain', writable: true, configurable: true});"
     "  if (i == 30) Object.preventExtensions(globalThis); if (i == 35) (0, eval)('let G = {i: \"lex\"};'); } print(log); print(typeof G, G.i, globalThis.G);"},
    {"strict stores to an undeclared global throw",
     "'use strict'; function w(v) { try { undeclared1 = v; return 'ok'; } catch (e) { return e.name; } } var r = []; for (var i = 0; i < 4; i++) r.push(w(i)); print(r);"},
};

TEST(JitSchnell, ConstructionsAgreeWithTheBytecodeTier) { alle(NEU, sizeof NEU / sizeof NEU[0]); }

// Constructions as class libraries chain them (new C(...) running this.initialize.apply(this,
// arguments), whose initializer adds its keys one named store after another), printed alike by
// every tier: the adds' forms are filled in the first runs, so the later ones take the inline
// adds, whose proofs these cases break on the way.
const tier_cases::Case BAU[] = {
    {"constructors adding 1 to 12 named keys, into tables of 4, 8 and 16 slots, kept across collections",
     "function mk(n) { var b = ''; for (var k = 0; k < n; k++) b += 'this.k' + k + ' = a + ' + k + '; '; return (0, eval)('(function (a) { ' + b + '})'); } "
     "var cs = []; for (var n = 1; n <= 12; n++) cs.push(mk(n)); var keep = [], h = 0; "
     "for (var i = 0; i < 240; i++) { var o = new cs[i % 12](i); if (i % 5 == 0) keep.push(o); if (i % 50 == 49) { var g = []; for (var q = 0; q < 1500; q++) g.push({q: q}); } } "
     "for (var j = 0; j < keep.length; j++) { var o = keep[j], ks = Object.keys(o); for (var k = 0; k < ks.length; k++) h = (h * 31 + o[ks[k]] + ks[k].length) % 1000003; } "
     "print(keep.length, h, Object.keys(keep[11]).join(''), JSON.stringify(keep[46]));",
     "48 448956 k0k1k2k3k4k5k6k7 {\"k0\":230,\"k1\":231,\"k2\":232}\n"},
    {"stores that add in one construction and overwrite in the next, the keys landing in changing orders",
     "function P(i) { if (i % 3 == 1) this.b = 'early'; if (i % 3 == 2) { this.c = 'first'; this.a = 'a1'; } this.a = i; this.b = i * 2; this.c = i * 3; this.d = i & 1 ? 'odd' : 'even'; } "
     "var r = []; for (var i = 0; i < 30; i++) { var o = new P(i); if (i % 4 == 0 || i > 26) r.push(Object.keys(o).join('') + ':' + o.a + '/' + o.b + '/' + o.c + '/' + o.d); } "
     "print(r.join(' '));",
     "abcd:0/0/0/even bacd:4/8/12/even cabd:8/16/24/even abcd:12/24/36/even bacd:16/32/48/even cabd:20/40/60/even abcd:24/48/72/even abcd:27/54/81/odd bacd:28/56/84/even cabd:29/58/87/odd\n"},
    {"forwarding constructors whose prototype keeps the keys as defaults, a key turned into an accessor, read-only and plain again, a setter further up uncovered",
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } }; "
     "var V = Class.create(); V.prototype = { x: 0.0, y: 0.0, z: 0.0, initialize: function (x, y, z) { this.x = x ? x : 0; this.y = y ? y : 0; this.z = z ? z : 0; } }; "
     "var log = [], r = []; "
     "for (var i = 0; i < 60; i++) { "
     "if (i == 15) Object.defineProperty(V.prototype, 'y', { set(v) { log.push('y' + v); }, get() { return 'gy'; }, configurable: true }); "
     "if (i == 25) Object.defineProperty(V.prototype, 'y', { value: 'ro', writable: false, configurable: true }); "
     "if (i == 35) Object.defineProperty(V.prototype, 'y', { value: 0, writable: true, configurable: true }); "
     "if (i == 45) Object.defineProperty(Object.prototype, 'z', { set(v) { log.push('oz' + v); }, configurable: true }); "
     "if (i == 50) delete V.prototype.z; "
     "var v = new V(i + 0.5, i, i % 2); "
     "if (i % 5 == 0 || i == 51) r.push(Object.keys(v).join('') + ':' + v.x + ',' + v.y + ',' + v.z); "
     "} "
     "delete Object.prototype.z; print(r.join(' '), log.slice(0, 6).join(), log.length);",
     "xyz:0.5,0,0 xyz:5.5,5,1 xyz:10.5,10,0 xz:15.5,gy,1 xz:20.5,gy,0 xz:25.5,ro,1 xz:30.5,ro,0 xyz:35.5,35,1 xyz:40.5,40,0 xyz:45.5,45,1 xy:50.5,50,undefined xy:51.5,51,undefined xy:55.5,55,undefined y15,y16,y17,y18,y19,y20 20\n"},
    {"forwarding constructors given 0 to 5 arguments, initializers filling defaults and adding keys by their arguments, strict and sloppy",
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } }; "
     "var C = Class.create(); C.prototype = { initialize: function (a, b, c, d, e) { if (!a) a = 0.0; if (!b) b = 'b'; this.a = a; this.b = b; this.n = arguments.length; if (c !== undefined) this.c = c; if (d) { this.d = d; this.e = e; } } }; "
     "var S = Class.create(); S.prototype = { initialize: function (a, b) { 'use strict'; this.s = [a, b, arguments.length].join(); } }; "
     "var r = [], h = 0; "
     "for (var i = 0; i < 120; i++) { var j = i % 6, o; "
     "if (j == 0) o = new C(); else if (j == 1) o = new C(i * 0.5); else if (j == 2) o = new C(i, 'x'); else if (j == 3) o = new C(i, 'x', null); "
     "else if (j == 4) o = new C(i, 'x', 3, 4); else o = new C(i, 'x', 3, 4, {e: i}); "
     "var s = new S(i, j); if (i % 40 == 20) { var g = []; for (var q = 0; q < 2000; q++) g.push({q: q}); } "
     "h = (h * 7 + Object.keys(o).length + o.n) % 100003; if (i % 17 == 0 || i > 114) r.push(JSON.stringify(o), s.s); } "
     "print(h, r.join(' '));",
     "562 {\"a\":0,\"b\":\"b\",\"n\":0} 0,0,2 {\"a\":17,\"b\":\"x\",\"n\":5,\"c\":3,\"d\":4,\"e\":{\"e\":17}} 17,5,2 {\"a\":34,\"b\":\"x\",\"n\":4,\"c\":3,\"d\":4} 34,4,2 {\"a\":51,\"b\":\"x\",\"n\":3,\"c\":null} 51,3,2 {\"a\":68,\"b\":\"x\",\"n\":2} 68,2,2 {\"a\":42.5,\"b\":\"b\",\"n\":1} 85,1,2 {\"a\":0,\"b\":\"b\",\"n\":0} 102,0,2 {\"a\":57.5,\"b\":\"b\",\"n\":1} 115,1,2 {\"a\":116,\"b\":\"x\",\"n\":2} 116,2,2 {\"a\":117,\"b\":\"x\",\"n\":3,\"c\":null} 117,3,2 {\"a\":118,\"b\":\"x\",\"n\":4,\"c\":3,\"d\":4} 118,4,2 {\"a\":119,\"b\":\"x\",\"n\":5,\"c\":3,\"d\":4,\"e\":{\"e\":119}} 119,5,2\n"},
    {"the initializer replaced by one returning an object, by a throwing one and by a number, the prototype replaced",
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } }; "
     "var P = Class.create(); var r = []; P.prototype = { initialize: function (a) { this.a = a; } }; "
     "for (var i = 0; i < 50; i++) { "
     "if (i == 10) P.prototype.initialize = function (a) { this.b = a; return { other: 1 }; }; "
     "if (i == 20) P.prototype = { k: 'new', initialize: function (a, b) { this.a = a; this.k2 = b; } }; "
     "if (i == 30) P.prototype.initialize = function () { throw new Error('init ' + arguments.length); }; "
     "if (i == 40) P.prototype.initialize = 5; "
     "try { var o = new P(i, i + 1); r.push(Object.keys(o).join('') + o.k + (o.other === undefined)); } catch (e) { r.push(e instanceof TypeError ? e.name : e.message); } "
     "if (i % 5 != 0) r.pop(); } "
     "print(r.join(' '));",
     "aundefinedtrue aundefinedtrue bundefinedtrue bundefinedtrue ak2newtrue ak2newtrue init 2 init 2 TypeError TypeError\n"},
};

TEST(JitSchnell, ConstructionChainsOfForwardersAndAddingStoresAgreeInEveryTier) {
    tier_cases::check_all(BAU, true);
    tier_cases::check_all_stressed(BAU);
    // Every store of the first case adds its key: the sites' add forms are filled.
    EXPECT_GE(tier_cases::run(BAU[0].src, tier_cases::Tier::JIT).add_forms, 78u);
}

// Array literals past the vector's own record (17, 64 and 1000 elements, holes, every kind of
// value, a spread past the room they were made with) and object literals whose keys come after
// them (none, a computed key, named functions), with one-element arrays beside them: in every
// tier, kept across collections.
const tier_cases::Case LITERALE[] = {
    {"long array literals with holes, mixed values and a spread, kept",
     "function src(n) { var p = []; for (var j = 0; j < n; j++) { var m = j % 6; p.push(j % 7 == 3 ? '' : "
     "m == 0 ? 'i' : m == 1 ? \"'s' + i\" : m == 2 ? '{k: i}' : m == 3 ? '2.5' : m == 4 ? 'null' : 'i * ' + "
     "j); } return p.join(', '); } "
     "var f17 = new Function('i', 'return [' + src(17) + '];'), f64 = new Function('i', 'return [' + "
     "src(64) + '];'); "
     "var f1000 = new Function('i', 'return [' + src(1000) + ', ...[i, -i]];'), keep = [], s = 0; "
     "for (var i = 0; i < 60; i++) { var a = f17(i), b = f64(i), c = f1000(i), junk = []; for (var j = 0; "
     "j < 10; j++) junk.push([j], {}); "
     "  s += a.length + b.length + c.length + a[16] + b[63] + c[1001] + (3 in b) + (10 in c) + c[998].k; "
     "if (i % 25 == 0) keep.push(a, b, c); } "
     "var r = []; for (var j = 0; j < keep.length; j++) { var x = keep[j]; r.push(x.length, "
     "Object.keys(x).length, x[2].k, x[x.length - 1], String(x.slice(0, 8))); } "
     "print(s, r.join('|'));",
     "65130 17|15|0||0,s0,[object Object],,,0,0,s0|64|55|0|2.5|0,s0,[object Object],,,0,0,s0|1002|859|0|0|0,s0,[obje"
     "ct Object],,,0,0,s0|17|15|25||25,s25,[object Object],,,125,25,s25|64|55|25|2.5|25,s25,[object Object],,,125,25"
     ",s25|1002|859|25|-25|25,s25,[object Object],,,125,25,s25|17|15|50||50,s50,[object Object],,,250,50,s50|64|55|5"
     "0|2.5|50,s50,[object Object],,,250,50,s50|1002|859|50|-50|50,s50,[object Object],,,250,50,s50\n"},
    {"empty object literals given keys after them, computed keys, one-element arrays",
     "Object.defineProperty(Object.prototype, 'zz', { set(v) { this.seen = v; }, configurable: true }); "
     "var keep = [], s = 0; "
     "for (var i = 0; i < 60; i++) { var o = {}, n = i % 14; for (var j = 0; j < n; j++) o['p' + j] = j; "
     "if (i % 9 == 0) o.zz = i; "
     "  var c = {['k' + (i & 3)]: i, f: function () {}, g: 's' + i}, d = {h: () => i, ['m' + i % 2]: 1, "
     "b: 2, c: 3, e: 4}, q = {[i]: 0, a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: i}, e = [o], t = ['t' "
     "+ i], u = [2.5], w = [...t], junk = []; "
     "  for (var j = 0; j < 10; j++) junk.push({}, [j]); s += Object.keys(o).length + c['k' + (i & 3)] + "
     "d.h() + e[0].p0 + q.h + q[i] | 0; q.z = i; d.z = i; "
     "  if (i % 27 == 0) keep.push(o, c, d, q, e, t, u, w); } "
     "var r = []; for (var j = 0; j < keep.length; j++) { var x = keep[j]; r.push(JSON.stringify(x), x.f "
     "&& x.f.name, x.h && x.h.name, Object.getPrototypeOf(x) === Object.prototype); } "
     "delete Object.prototype.zz; print(s, r.join('|'));",
     "5266 {\"seen\":0}|||true|{\"k0\":0,\"g\":\"s0\"}|f||true|{\"m0\":1,\"b\":2,\"c\":3,\"e\":4,\"z\":0}||h|true|{\"0\":0,\"a\":1,\"b\":2,\""
     "c\":3,\"d\":4,\"e\":5,\"f\":6,\"g\":7,\"h\":0,\"z\":0}||0|true|[{\"seen\":0}]|||false|[\"t0\"]|||false|[2.5]|||false|[\"t0\"]|||f"
     "alse|{\"p0\":0,\"p1\":1,\"p2\":2,\"p3\":3,\"p4\":4,\"p5\":5,\"p6\":6,\"p7\":7,\"p8\":8,\"p9\":9,\"p10\":10,\"p11\":11,\"p12\":12,\"seen\":"
     "27}|||true|{\"k3\":27,\"g\":\"s27\"}|f||true|{\"m1\":1,\"b\":2,\"c\":3,\"e\":4,\"z\":27}||h|true|{\"27\":0,\"a\":1,\"b\":2,\"c\":3,\"d\""
     ":4,\"e\":5,\"f\":6,\"g\":7,\"h\":27,\"z\":27}|||true|[{\"p0\":0,\"p1\":1,\"p2\":2,\"p3\":3,\"p4\":4,\"p5\":5,\"p6\":6,\"p7\":7,\"p8\":8,\"p"
     "9\":9,\"p10\":10,\"p11\":11,\"p12\":12,\"seen\":27}]|||false|[\"t27\"]|||false|[2.5]|||false|[\"t27\"]|||false|{\"p0\":0,\"p1\""
     ":1,\"p2\":2,\"p3\":3,\"p4\":4,\"p5\":5,\"p6\":6,\"p7\":7,\"p8\":8,\"p9\":9,\"p10\":10,\"p11\":11,\"seen\":54}|||true|{\"k2\":54,\"g\":\"s"
     "54\"}|f||true|{\"m0\":1,\"b\":2,\"c\":3,\"e\":4,\"z\":54}||h|true|{\"54\":0,\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6,\"g\":7,\"h\":5"
     "4,\"z\":54}|||true|[{\"p0\":0,\"p1\":1,\"p2\":2,\"p3\":3,\"p4\":4,\"p5\":5,\"p6\":6,\"p7\":7,\"p8\":8,\"p9\":9,\"p10\":10,\"p11\":11,\"se"
     "en\":54}]|||false|[\"t54\"]|||false|[2.5]|||false|[\"t54\"]|||false\n"},
};

TEST(JitSchnell, LongArrayAndEmptyObjectLiteralsAgreeInEveryTier) {
    tier_cases::check_all(LITERALE, true);
    tier_cases::check_all_stressed(LITERALE);
}

// Without stress the collections come from the allocation pacing, while objects, literals and
// arrays are made inline (stress leaves no free cells in a taken word, so every one of them
// would be the helper's): what is kept must come through them whole.
TEST(JitSchnell, ObjectsMadeInlineSurviveCollectionsAsInTheBytecodeTier) {
    const Fall viele = {"millions of constructions and literals, a few kept",
                        "function P(x, y) { this.x = x; this.y = y; } function Q(i) { this.a = i; this.b = [i, 's' + i]; this.c = {k: i}; this.d = 1; }"
                        "var keep = [], s = 0; for (var i = 0; i < 1500000; i++) { var p = new P(i, {v: i}), q = new Q(i), a = [p, q, i];"
                        "  s = (s + p.x + p.y.v + q.b[0] + q.c.k + a[2]) % 1000003; if (i % 5000 == 0) keep.push(a); }"
                        "var t = 0; for (var j = 0; j < keep.length; j++) { var a = keep[j]; t += a[0].x + a[0].y.v + a[1].b[0] + a[1].b[1].length + a[1].c.k + a[2] + a[1].d; }"
                        "print(s, t, keep.length, JSON.stringify(keep[keep.length - 1]));"};
    const uint64_t vorher = gc::heap.collections;
    gleich(viele);
    EXPECT_GT(gc::heap.collections, vorher + 1);
}

// Literals, arrays and closures made inline by the hundred thousand: when a class's taken word
// runs out the next is taken for the code, which goes on inline; only a due collection sends the
// instruction to the executor. Regular expression literals are copied by their helper. Under
// stress every allocation but the copy leaves, and all agree with the bytecode tier.
const Fall ZELLEN[] = {
    {"object literals, a few kept",
     "var keep = [], s = 0; for (var i = 0; i < 200000; i++) { var o = {a: i, b: 's', c: i & 7};"
     "  s = (s + o.a + o.c) % 1000003; if (i % 4000 == 0) keep.push(o); } print(s, keep.length, JSON.stringify(keep[7]));"},
    {"array literals and empty arrays",
     "var keep = [], s = 0; for (var i = 0; i < 200000; i++) { var a = [i, i + 1, 'x'], e = [];"
     "  e.push(i); s = (s + a[1] + e[0] + a.length) % 1000003; if (i % 4000 == 0) keep.push(a, e); }"
     "print(s, keep.length, keep[10].join(), keep[11].join());"},
    {"closures plain and named",
     "var keep = [], s = 0; for (var i = 0; i < 200000; i++) { var f = function () { return 3; },"
     "  g = function h(n) { return n > 0 ? h(n - 1) : i & 15; }; s = (s + f() + g(1)) % 1000003;"
     "  if (i % 4000 == 0) keep.push(f, g); } print(s, keep.length, keep[5](), keep[4](), keep[9](0), keep[9].name);"},
    {"empty object literals given a key, and one-element arrays",
     "var keep = [], s = 0; for (var i = 0; i < 200000; i++) { var o = {}, a = [i], b = ['x'];"
     "  o.v = i; s = (s + o.v + a[0] + b[0].length) % 1000003; if (i % 4000 == 0) keep.push(o, a, b); }"
     "print(s, keep.length, JSON.stringify(keep[10]), keep[11].join(), keep[12][0]);"},
    {"regular expression literals with flags and lastIndex",
     "var keep = [], s = 0; for (var i = 0; i < 200000; i++) { var g = /a(b)?/g, y = /B/iy; g.lastIndex = i & 3;"
     "  var m = g.exec('xaabab'); y.lastIndex = 1; s = (s + (m ? m.index + g.lastIndex : 7) + (y.test('aba') ? 1 : 0)"
     "  + g.flags.length) % 1000003; if (i % 4000 == 0) keep.push(g); }"
     "print(s, keep.length, keep[3].lastIndex, keep[3] !== keep[4], keep[4].source, keep[4].global, y.lastIndex);"},

    {"array literals past the vector's own record, with a hole",
     "var keep = [], s = 0; for (var i = 0; i < 200000; i++) { var a = [i, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,"
     "  15, 16, 'x', , i + 0.5]; s = (s + a[0] + a.length + a[19]) % 1000003; if (i % 4000 == 0) keep.push(a); }"
     "print(s, keep.length, keep[3][17], 18 in keep[3], keep[4][19], keep[4].length);"},
};

TEST(JitSchnell, AllocationsOutOfCellsTakeTheNextWordInGeneratedCode) {
    // Builds that allocate out of line (ASan) make no cell inline: there only the copy is counted.
#if GC_INLINE_ALLOC
    const uint32_t ops[] = {bc::OP_NEWOBJ, bc::OP_NEWARR, bc::OP_FUNC, bc::OP_NEWRE};
#else
    const uint32_t ops[] = {bc::OP_NEWRE};
#endif
    interp::jit_zaehlen_setzen(1);
    for (const Fall& f : ZELLEN) {
        uint64_t vorher = 0;
        for (uint32_t op : ops) vorher += interp::jit_kalt_zahl(op);
        const uint64_t sammlungen = gc::heap.collections;
        gleich(f);
        uint64_t nachher = 0;
        for (uint32_t op : ops) nachher += interp::jit_kalt_zahl(op);
        // The bytecode tier's run and the JIT's each collect a few times.
        EXPECT_LT(nachher - vorher, 4 * (gc::heap.collections - sammlungen) + 40) << f.name;
    }
    interp::jit_zaehlen_setzen(0);
    // A few hundred turns under stress (a collection at every allocation).
    gc::set_stress(1);
    for (const Fall& f : ZELLEN) {
        std::string kurz = f.src;
        kurz.replace(kurz.find("200000"), 6, "400");
        kurz.replace(kurz.find("4000"), 4, "40");
        gleich({f.name, kurz.c_str()});
    }
    gc::set_stress(0);
}

// Constructions by the hundred thousand: when the object's or its table's class runs out of cells
// in its taken word, the next word is taken for the code, which makes the object inline again;
// every size of table the inline construction makes, forwarding constructors, and prototypes
// replaced between constructions. Under stress every one of them is the helper's.
const Fall NEU_ZELLEN[] = {
    {"constructions of two, five, seven and nine keys side by side, a few kept",
     "function A(i) { this.a = i; this.b = 's'; } function B(i) { this.a = i; this.b = 1; this.c = 2; this.d = 3; this.e = i & 7; }"
     "function C(i) { for (var k = 0; k < 7; k++) this['k' + k] = i + k; } function D(i) { for (var k = 0; k < 9; k++) this['m' + k] = i - k; }"
     "var keep = [], s = 0; for (var i = 0; i < 200000; i++) { var a = new A(i), b = new B(i), c = new C(i), d = new D(i);"
     "  s = (s + a.a + b.e + c.k6 + d.m8) % 1000003; if (i % 4000 == 0) keep.push(a, b, c, d); }"
     "print(s, keep.length, JSON.stringify(keep[40]), JSON.stringify(keep[41]), JSON.stringify(keep[42]), JSON.stringify(keep[43]));"},
    {"forwarding constructors of two prototypes in turn",
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
     "var V = Class.create(); V.prototype = { initialize: function (x, y, z) { this.x = x ? x : 0; this.y = y ? y : 0; this.z = z ? z : 0; } };"
     "var I = Class.create(); I.prototype = { initialize: function () { this.color = new V(0.5, 0, 1); } };"
     "var keep = [], s = 0; for (var i = 0; i < 200000; i++) { var v = new V(i * 0.5, i, -i), n = new I();"
     "  s = (s + v.x + v.z + n.color.x + n.color.z) % 1000003; if (i % 4000 == 0) keep.push(v, n); }"
     "print(s, keep.length, JSON.stringify(keep[20]), JSON.stringify(keep[21]), keep[21] instanceof I);"},
    {"a constructor whose prototype is replaced every 1300 constructions, once in four by a primitive",
     "function P(i) { this.i = i; } var protos = [{tag: 'a'}, {tag: 'b'}, 7, {tag: 'c'}], keep = [], s = 0;"
     "for (var i = 0; i < 200000; i++) { if (i % 1300 == 0) P.prototype = protos[(i / 1300) % 4]; var p = new P(i);"
     "  s = (s + p.i + (p.tag ? p.tag.length : 3)) % 1000003; if (i % 4000 == 0) keep.push(p.tag, Object.getPrototypeOf(p) === Object.prototype); }"
     "print(s, keep.length, keep.slice(0, 12).join());"},
};

TEST(JitSchnell, ConstructionsOutOfCellsTakeTheNextWordInGeneratedCode) {
    for (const Fall& f : NEU_ZELLEN) {
        const uint64_t sammlungen = gc::heap.collections;
        gleich(f);
        EXPECT_GT(gc::heap.collections, sammlungen) << f.name;
    }
    gc::set_stress(1);
    for (const Fall& f : NEU_ZELLEN) {
        std::string kurz = f.src;
        kurz.replace(kurz.find("200000"), 6, "400");
        kurz.replace(kurz.find("4000"), 4, "40");
        gleich({f.name, kurz.c_str()});
    }
    gc::set_stress(0);
}

// Paced cycles from any live size, each checked by a mark from scratch: while a cycle marks, a
// used-up class takes its next word in generated code between the cycle's steps (black, as the
// runtime's allocation takes it), so only a due step or collection sends an allocation to the
// executor. Every object of the ring, made inline in the marking windows and linked in through
// the barrier, must come through whole, and the check must find nothing reachable unmarked.
TEST(JitSchnell, AllocationsWhileACycleMarksTakeTheNextWordInGeneratedCode) {
    const Fall f = {"constructions, literals and arrays into a ring while paced cycles mark",
                    "function P(i, o) { this.i = i; this.o = o; } var n = 20000, m = 400000, ring = new Array(n), s = 0;"
                    "for (var i = 0; i < m; i++) { var o = {a: i, b: [i, 's' + (i & 15)]}, p = new P(i, o);"
                    "  s = (s + p.o.a + o.b[0]) % 1000003; ring[i % n] = p; }"
                    "var bad = 0; for (var j = 0; j < n; j++) { var p = ring[j], k = m - n + j;"
                    "  if (p.i !== k || p.o.a !== k || p.o.b.length !== 2 || p.o.b[0] !== k || p.o.b[1] !== 's' + (k & 15)) bad++; }"
                    "print(s, bad);"};
    js_host::host_close(js_host::host_open(1));  // the heap made before its modes are set
    const int stress = gc::stress();
    gc::set_stress(0);
    gc::set_incremental(gc::INC_PACED | gc::INC_CHECK, 0);
    gc::set_incremental_min(1);
    const gc::IncStats s0 = gc::incremental_stats();
    Lauf bc = laufen(f.src, false);
    interp::jit_zaehlen_setzen(1);
    const uint32_t ops[] = {bc::OP_NEWOBJ, bc::OP_NEWARR, bc::OP_NEW};
    uint64_t vorher = 0;
    for (uint32_t op : ops) vorher += interp::jit_kalt_zahl(op);
    const gc::IncStats s1 = gc::incremental_stats();
    const uint64_t sammlungen = gc::heap.collections;
    Lauf jit = laufen(f.src, true);
    uint64_t nachher = 0;
    for (uint32_t op : ops) nachher += interp::jit_kalt_zahl(op);
    interp::jit_zaehlen_setzen(0);
    const gc::IncStats s2 = gc::incremental_stats();
    const uint64_t jit_sammlungen = gc::heap.collections - sammlungen;
    gc::set_incremental_min(gc::INC_LIVE_DEFAULT);
    gc::set_incremental(gc::INC_PACED, 0);
    gc::set_stress(stress);
    EXPECT_EQ(int(jit.end), int(bc.end)) << jit.message << " / " << bc.message;
    EXPECT_EQ(jit.printed, bc.printed);
    EXPECT_EQ(bc.printed.substr(bc.printed.find(' ')), " 0\n") << "the ring whole";
    EXPECT_GT(jit.uebersetzt, 0u);
    EXPECT_EQ(s2.misses, s0.misses) << "reachable records left unmarked";
    EXPECT_GE(s2.cycles - s1.cycles, 2u) << "the JIT's run marks in paced cycles";
    const uint64_t schritte = s2.steps - s1.steps;
    EXPECT_GT(schritte, 20u);
#if GC_INLINE_ALLOC
    // At most one refusal a step or collection for each class that takes the next word then.
    EXPECT_LT(nachher - vorher, 4 * (schritte + jit_sammlungen) + 40);
#else
    (void)nachher, (void)vorher, (void)jit_sammlungen;
#endif
}

// Without the collector's stress: a collection at every allocation of a million-deep recursion
// scans the whole stack each time.
TEST(JitSchnell, RecursionThroughNewReachesTheDepthLimitAsTheBytecodeTierDoes) {
    gleich({"new to the depth limit",
            "function Node(n) { this.n = n; this.next = n > 0 ? new Node(n - 1) : null; }"
            "var r = []; try { new Node(1e6); } catch (e) { r.push(e.name, e.message); } print(r);"});
}

// What calls dropped is gone once they have returned: frames left behind on the executor's own
// stack, and the value a return left in the realm's completion slot, must not keep it alive for
// the caller's whole run. Splay's removed nodes keep pointing into the tree, so one stale word to
// an early one kept every node removed after it, and its heap grew without end. Each case
// prints its live heap's growth over full collections as flat, in every tier.
const Fall FREI[] = {
    {"records of returned deep calls",
     "function Node(k) { this.k = k; this.next = null; }"
     "function deep(n, loop) { if (n === 0) { var big = []; for (var i = 0; i < 20000; i++) big.push(new Node(i));"
     " return big.length; } if (loop) { var s = 0; for (var j = 0; j < 2; j++) s += deep(n - 1, false); return s; }"
     " return deep(n - 1, loop) + 1; }"
     "(function () { var before = $262.gc(); var n = 0;"
     " for (var r = 0; r < 3; r++) { n += deep(40, false); n += deep(30, true); }"
     " var grown = $262.gc() - before; print(n, grown < 400000 ? 'flat' : 'grew ' + grown); })();"},
    {"a queue whose removed nodes point at the next",
     "function Node(k) { this.k = k; this.next = null; this.pad = [k, k + 1, k + 2, k + 3]; }"
     "function Queue() { this.head = new Node(0); this.tail = this.head; this.n = 1; this.count = 1; }"
     "Queue.prototype.push = function (k) { var x = new Node(k); this.tail.next = x; this.tail = x; this.n++; return x; };"
     "Queue.prototype.shift = function () { var x = this.head; this.head = x.next; this.n--; return x; };"
     "function replace(q, rounds) { var seen = 0;"
     " for (var r = 0; r < rounds; r++) { var old = q.shift(); seen += old.k & 1; q.push(q.count++); } return seen; }"
     "function deep(q, d, rounds) { return d === 0 ? replace(q, rounds) : deep(q, d - 1, rounds) + 0; }"
     "(function () { var q = new Queue(); for (var i = 0; i < 2000; i++) q.push(q.count++); var s = 0;"
     " for (var i = 0; i < 5; i++) s += deep(q, i * 7, 3000); var first = $262.gc();"
     " for (var i = 0; i < 30; i++) s += deep(q, i % 9, 3000);"
     " var grown = $262.gc() - first; print(s, q.n, grown < 1000000 ? 'flat' : 'grew ' + grown); })();"},
};

TEST(JitSchnell, WhatReturnedCallsDroppedIsCollectedInEveryTier) {
    // A collection at every allocation would make each of the workloads' allocations a full one.
    if (gc::stress()) GTEST_SKIP();
    for (const Fall& f : FREI) {
        js_host::Host* h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        js_host::Outcome o = js_host::host_run_script(*h, f.src);
        EXPECT_EQ(o.end, js_host::End::COMPLETED) << f.name << ": " << o.message;
        const std::string baum = h->printed;
        js_host::host_close(h);
        EXPECT_NE(baum.find("flat"), std::string::npos) << f.name << " (tree): " << baum;
        for (bool mit_jit : {false, true}) {
            Lauf l = laufen(f.src, mit_jit);
            EXPECT_EQ(l.end, js_host::End::COMPLETED) << f.name << ": " << l.message;
            EXPECT_EQ(l.printed, baum) << f.name << (mit_jit ? " (jit)" : " (bc)");
        }
    }
}

// A frame the executor's loop keeps for long sets only the words it uses: the rest of its record
// holds what a returned deeper call left there. Here c's record lies over deep's registers (b's
// locals place it so), and deep's one reference must not keep its structure alive through the
// collections c's loop runs into.
TEST(JitSchnell, ARecordOverAReturnedCallsRegistersKeepsNothingAlive) {
    if (gc::stress()) GTEST_SKIP();
    for (int n = 16; n <= 64; n += 8) {
        std::string locals;
        for (int i = 0; i < n; i++) locals += (i ? ", v" : "v") + std::to_string(i) + " = " + std::to_string(i);
        const std::string src =
            "function Big(n) { this.a = []; for (var i = 0; i < n; i++) this.a.push({ i: i, p: [i, i] }); }"
            "function deep(m) { var big = new Big(m); return 0; }"
            "function a(m) { var r = deep(m); return r; }"
            "function c(base, go) { if (!go) return ''; var s = 0; $262.gc(); for (var k = 0; k < 20000; k++) s += k & 1;"
            " var grown = $262.gc() - base; return grown < 400000 ? 'flat' : 'grew ' + grown; }"
            "function b(base, go) { var " + locals + "; var r = c(base, go); return r; }"
            "function held(go) { var base = $262.gc(); a(go ? 20000 : 1); var r = b(base, go); return r; }"
            "for (var i = 0; i < 3; i++) held(false); print(held(true));";
        // The executor alone: with the JIT installed its calls take other paths.
        interp::jit_ops_setzen(nullptr);
        js_host::Host* h = js_host::host_open(1);
        const bool offen = h != nullptr && js_host::host_new_realm(*h);
        const js_host::Outcome o = offen ? js_host::host_run_script(*h, src) : js_host::Outcome{};
        const std::string printed = h != nullptr ? h->printed : "";
        if (h != nullptr) js_host::host_close(h);
        jit::jit_installieren();
        ASSERT_TRUE(offen);
        EXPECT_EQ(o.end, js_host::End::COMPLETED) << o.message;
        EXPECT_EQ(printed, "flat\n") << n << " locals";
    }
}

// What the clearing before a collection must leave: a return or a throw pending across a
// finally that collects, a generator's frame whose yield saves it, values carried around a loop's
// back edge, and a for-of over a generator, each collecting at every allocation too.
const tier_cases::Case SCHWEBEND[] = {
    {"returns and throws pending across finally blocks that collect",
     "function junk(n) { var a = []; for (var i = 0; i < n; i++) a.push({i: i, s: 'x' + i}); return a.length; }"
     "function f() { try { return {v: 42}; } finally { junk(40); } }"
     "function f2() { for (var k = 0; k < 3; k++) { try { if (k === 1) return {v: 'loop' + k}; } finally { junk(30); } } }"
     "function f3() { try { throw {v: 'thrown'}; } finally { junk(30); } }"
     "var out = []; for (var r = 0; r < 3; r++) { out.push(f().v, f2().v); try { f3(); } catch (e) { out.push(e.v); } }"
     "print(out.join(' '));",
     "42 loop1 thrown 42 loop1 thrown 42 loop1 thrown\n"},
    {"generators resumed and finished around collections, values carried around back edges",
     "function junk(n) { var a = []; for (var i = 0; i < n; i++) a.push({i: i, s: 'x' + i}); return a.length; }"
     "function* g() { try { yield {v: 1}; return {v: 7}; } finally { junk(30); } }"
     "function f4() { var it = g(); var a = it.next().value.v; junk(20); return a + ',' + it.next().value.v; }"
     "function f5() { var s = 0; var o = {v: 1}; for (var i = 0; i < 5; i++) { junk(10); s += o.v; o = {v: o.v + 1}; } return s; }"
     "function f6() { var it = (function* () { for (var i = 0; i < 4; i++) { yield {v: i}; junk(12); } })(); var s = '';"
     " for (var x of it) { s += x.v; junk(6); } return s; }"
     "var out = []; for (var r = 0; r < 3; r++) out.push(f4(), f5(), f6()); print(out.join(' '));",
     "1,7 15 0123 1,7 15 0123 1,7 15 0123\n"},
};

TEST(JitSchnell, PendingCompletionsAndGeneratorFramesSurviveCollectionsInEveryTier) {
    tier_cases::check_all(SCHWEBEND, true);
    tier_cases::check_all_stressed(SCHWEBEND);
}

// Built-ins answered in machine code: the Math functions on small integers, doubles, -0,
// NaN, infinities, large magnitudes and non-numbers; charCodeAt inside and outside a string and
// on other receivers; built-ins replaced half-way (by a script function and by another
// built-in), called through plain calls and at the depth limit.
const Fall NATIV[] = {
    {"Math functions on numbers of every kind",
     "var xs = [0, -0, 1, -1, 7, -7, 2.5, -2.5, 0.5, -0.5, 0.9999, -0.0001, 1e300, -1e300, Infinity, -Infinity, NaN,"
     " 4503599627370495.5, -4503599627370495.5, 4503599627370496, -4503599627370496, 9007199254740993, 2147483648, -2147483649,"
     " 4503599627370495, -4503599627370496, -4503599627370497, 2147483647, -2147483648, -2147483647.5, 1 / 3, 1e-310, '4', null, undefined, true, {valueOf: function () { return 3; }}];"
     "var r = []; function d(v) { return v === 0 && 1 / v < 0 ? '-0' : String(v); }"
     "for (var k = 0; k < 2; k++) for (var i = 0; i < xs.length; i++) { var x = xs[i];"
     " r.push(d(Math.floor(x)), d(Math.ceil(x)), d(Math.trunc(x)), d(Math.abs(x)), d(Math.sqrt(x)), d(Math.round(x)), d(Math.pow(x, 2)),"
     " d(Math.max(x, 1)), d(Math.min(x, 1)), d(Math.max(1, x)), d(Math.min(-0, x)), d(Math.max(x, -0)), d(Math.max(x)), d(Math.min(x, x))); }"
     "print(r.join(' '));"},
    {"Math.pow of small integers, doubles, zeros, infinities, NaN and other words, and replaced half-way",
     "var xs = [2, -2, 0, -0, 0.5, -1.5, 10, 1e10, Infinity, -Infinity, NaN, '3', null, undefined, true], ys = [0, 1, 2, -1, 0.5, 3, 31, 64, -0, Infinity, NaN, '2'];"
     "var r = [], p = Math.pow; function d(v) { return v === 0 && 1 / v < 0 ? '-0' : String(v); }"
     "for (var k = 0; k < 3; k++) { if (k == 2) Math.pow = function (a, b) { return 'p' + a + b; };"
     " for (var i = 0; i < xs.length; i++) for (var j = 0; j < ys.length; j++) r.push(d(Math.pow(xs[i], ys[j]))); r.push(d(Math.pow()), d(Math.pow(2))); }"
     "Math.pow = p; print(r.join(' '));"},
    {"min and max of equal values, zeros and records",
     "var r = []; var a = [0, -0, 0.5, 3, -3, 1e20, 2.5]; function d(v) { return v === 0 && 1 / v < 0 ? '-0' : String(v); }"
     "for (var i = 0; i < a.length; i++) for (var j = 0; j < a.length; j++) r.push(d(Math.max(a[i], a[j])), d(Math.min(a[i], a[j])));"
     "print(r.join());"},
    {"charCodeAt in and out of range and on other receivers",
     "var s = 'h\u00e9llo\u4e16', r = []; var ix = [0, 1, 5, 6, -1, 1.5, '2', NaN, 1e10, null];"
     "for (var k = 0; k < 2; k++) for (var i = 0; i < ix.length; i++) r.push(s.charCodeAt(ix[i]), ''.charCodeAt(ix[i]));"
     "var o = {charCodeAt: String.prototype.charCodeAt, toString: function () { return 'zz'; }};"
     "for (var i = 0; i < 4; i++) r.push(o.charCodeAt(i & 1), String.prototype.charCodeAt.call(12, 1));"
     "print(r.join());"},
    {"charAt and fromCharCode: shared strings, units past 255, odd receivers and arguments",
     "var s = 'a\u00ff\u0100\u4e16z', r = []; var ix = [0, 1, 2, 3, 4, 5, -1, 1.5, '1', NaN, null];"
     "var cs = [65, 97, 255, 256, 0x4e16, 65536 + 66, -1, -65536 + 67, 1.5, '66', null, 2 ** 40 + 68];"
     "for (var k = 0; k < 2; k++) { for (var i = 0; i < ix.length; i++) r.push(s.charAt(ix[i]), s.charAt(ix[i]) === s[ix[i]]);"
     " for (var i = 0; i < cs.length; i++) r.push(String.fromCharCode(cs[i]).charCodeAt(0), String.fromCharCode(cs[i], 66).length); }"
     "var o = {charAt: String.prototype.charAt, toString: function () { return 'qq'; }};"
     "for (var i = 0; i < 4; i++) r.push(o.charAt(i & 1), String.prototype.charAt.call(123, 1), String.fromCharCode());"
     "print(r.join());"},
    {"charCodeAt and fromCharCode on ropes, odd receivers, replaced by another built-in, at the depth limit",
     "var a = 'x'.repeat(3), r = []; function cc(s, i) { return s.charCodeAt(i); } function fc(n) { return String.fromCharCode(n); }"
     "function deep(n) { try { return deep(n + 1) + 'abc'.charCodeAt(n % 3); } catch (e) { return 'abc'.charCodeAt(1) + fc(n % 200 + 40).length; } }"
     "var d = deep(0) > 0;"
     "for (var k = 0; k < 300; k++) { var rope = a + k + 'y\u4e16'; r.push(cc(rope, k % 9), cc(rope.slice(1), k % 3), fc(k * 7 - 50), fc(k % 7 ? k : 'A'));"
     " if (k == 100) r.push(cc(new String('abc'), 1), cc(12345, 2), cc(true, 0), cc('abc', {valueOf: function () { return 2; }}));"
     " if (k == 200) { String.prototype.charCodeAt = String.prototype.charAt; String.fromCharCode = Math.abs; } }"
     "print(r.join(), d);"},
    {"built-ins replaced half-way",
     "var r = [], s = 'abc'; var f = Math.floor, c = String.prototype.charCodeAt;"
     "for (var i = 0; i < 30; i++) { if (i === 10) Math.floor = function (x) { return 'f' + x; };"
     " if (i === 15) Math.floor = Math.ceil; if (i === 20) Math.floor = f;"
     " if (i === 12) String.prototype.charCodeAt = function (j) { return 'c' + j; }; if (i === 18) String.prototype.charCodeAt = c;"
     " if (i === 14) String.fromCharCode = function (n) { return 'n' + n; }; if (i === 16) String.fromCharCode = Math.abs;"
     " if (i === 22) String.prototype.charAt = String.prototype.charCodeAt;"
     " r.push(Math.floor(i / 4), s.charCodeAt(i % 3), f(i / 3), String.fromCharCode(65 + i), s.charAt(i % 3)); }"
     "print(r.join());"},
    {"a built-in called as a plain function and with a collection between",
     "var abs = Math.abs, sq = Math.sqrt, r = [], t = 0;"
     "for (var i = 0; i < 40; i++) { var o = {v: sq(i + 0.5)}; r.push(abs(-i * 1.5), o.v); t += sq(i); }"
     "print(r.join(), t);"},
};

TEST(JitSchnell, BuiltInsAnsweredInMachineCodeAgreeWithTheBytecodeTier) { alle(NATIV, sizeof NATIV / sizeof NATIV[0]); }

// Method reads on Map, Set, WeakMap, WeakSet, Date, ArrayBuffer and DataView receivers, which the
// prototype memo answers while the receiver holds no own key: an own property shadowing the
// method, the method replaced, turned into a getter and back, the receiver's prototype set, a
// key found nowhere then added up the chain, subclass instances one and two levels down, a Proxy
// around a Map or as a Map's prototype, a null prototype, and a collection in between. The second
// run meets the memos already filled.
const tier_cases::Case EINGEBAUT_MERK[] = {
    {"method reads on built-in receivers while their prototypes and own keys change",
     "var key = {}, m = new Map([[1, 'a']]), s = new Set([2]), wm = new WeakMap([[key, 'w']]), ws = new WeakSet([key]); "
     "var d = new Date(0), ab = new ArrayBuffer(8), dv = new DataView(ab); "
     "class M2 extends Map { get(k) { return 'sub' + super.get(k); } } "
     "class M3 extends M2 {} "
     "var m2 = new M2([[1, 'z']]), m3 = new M3([[1, 'y']]); "
     "var px = new Proxy(m, { get: function (t, k) { return k === 'get' ? function () { return 'px'; } : Reflect.get(t, k); } }); "
     "var savedGet = Map.prototype.get, savedHas = Set.prototype.has; "
     "function rd(x) { return x.get(1); } "
     "function run(r, n) { "
     "for (var i = 0; i < n; i++) { "
     "r.push(m.get(1), s.has(2), wm.get(key), ws.has(key), d.getTime(), typeof ab.slice, dv.getInt8(0), m2.get(1), m3.get(1), m3.has(1), "
     "m.nothing, rd(i % 3 == 0 ? m : i % 3 == 1 ? m2 : px), px.get(1), m.size); "
     "if (i == 2) m.get = function () { return 'own'; }; "
     "if (i == 3) { delete m.get; Map.prototype.get = function (k) { return 'p' + k; }; } "
     "if (i == 4) { Map.prototype.get = savedGet; Set.prototype.has = function () { return 'ph'; }; } "
     "if (i == 5) { Set.prototype.has = savedHas; Object.prototype.nothing = 'on'; } "
     "if (i == 6) { delete Object.prototype.nothing; Object.setPrototypeOf(s, { has: function () { return 'np'; } }); } "
     "if (i == 7) { Object.setPrototypeOf(s, Set.prototype); M2.prototype.get = function () { return 'm2'; }; } "
     "if (i == 8) { d.getTime = function () { return 'dt'; }; Object.defineProperty(Map.prototype, 'get', { get: function () { return function () { return 'acc'; }; }, configurable: true }); } "
     "if (i == 9) { Object.defineProperty(Map.prototype, 'get', { value: savedGet, writable: true, configurable: true }); delete d.getTime; var junk = []; for (var j = 0; j < 3000; j++) junk.push({ j: j }); } "
     "if (i == 10) { WeakMap.prototype.get = function () { return 'wg'; }; ArrayBuffer.prototype.slice = 5; Date.prototype.getTime = function () { return 'gt'; }; } "
     "} "
     "return r; "
     "} "
     "var a = run([], 12); "
     "var b = run([], 3); "
     "print(a.join() + ' | ' + b.join()); ",
     "a,true,w,true,0,function,0,subz,suby,true,,a,px,1,a,true,w,true,0,function,0,subz,suby,true,,subz,px"
     ",1,a,true,w,true,0,function,0,subz,suby,true,,px,px,1,own,true,w,true,0,function,0,subz,suby,true,,o"
     "wn,px,1,p1,true,w,true,0,function,0,subp1,subp1,true,,subp1,px,1,a,ph,w,true,0,function,0,subz,suby,"
     "true,,px,px,1,a,true,w,true,0,function,0,subz,suby,true,on,a,px,1,a,np,w,true,0,function,0,subz,suby"
     ",true,,subz,px,1,a,true,w,true,0,function,0,m2,m2,true,,px,px,1,acc,true,w,true,dt,function,0,m2,m2,"
     "true,,acc,px,1,a,true,w,true,0,function,0,m2,m2,true,,m2,px,1,a,true,wg,true,gt,number,0,m2,m2,true,"
     ",px,px,1 | a,true,wg,true,gt,number,0,m2,m2,true,,a,px,1,a,true,wg,true,gt,number,0,m2,m2,true,,m2,p"
     "x,1,a,true,wg,true,gt,number,0,m2,m2,true,,px,px,1\n"},
    {"a Map whose prototype becomes a Proxy, null and its own again, then frozen; a Date's method turned into a getter",
     "var r = []; "
     "var m = new Map([[1, 'a']]); "
     "for (var i = 0; i < 10; i++) { "
     "try { r.push(m.get(1), m.zz); } catch (e) { r.push(e.name); } "
     "if (i == 2) Object.setPrototypeOf(m, new Proxy(Map.prototype, { get: function (t, k, rc) { return k === 'zz' ? 'pz' : Reflect.get(t, k, rc); } })); "
     "if (i == 4) Object.setPrototypeOf(m, null); "
     "if (i == 6) Object.setPrototypeOf(m, Map.prototype); "
     "if (i == 7) { m.zz = 'own'; } "
     "if (i == 8) { delete m.zz; Object.freeze(m); } "
     "} "
     "var d = new Date(7), s = 0; "
     "for (var i = 0; i < 50; i++) { s += d.getTime(); if (i == 20) Object.defineProperty(Date.prototype, 'getTime', { get: function () { return function () { return 1; }; }, configurable: true }); } "
     "r.push(s); "
     "print(r.join()); ",
     "a,,a,,a,,a,pz,a,pz,TypeError,TypeError,a,,a,own,a,,176\n"},
};

TEST(JitSchnell, MethodReadsOnBuiltInReceiversAgreeInEveryTier) {
    tier_cases::check_all(EINGEBAUT_MERK, true);
    tier_cases::check_all_stressed(EINGEBAUT_MERK);
    // Translated after the executor's caches and the memos are filled, too.
    for (const tier_cases::Case& c : EINGEBAUT_MERK) {
        const Fall f{c.name, c.src};
        alle(&f, 1, 3);
    }
}

// Once a site's memo holds the method, reads of it on a Map, a Set or a Date no longer reach the
// property read's helper.
TEST(JitSchnell, MethodReadsOnMapsSetsAndDatesStayInGeneratedCode) {
    interp::jit_zaehlen_setzen(1);
    const uint64_t vorher = interp::jit_zaehler(interp::JIT_ZAEHLER_EIGENSCHAFT);
    gleich({"methods of a Map, a Set and a Date",
            "var m = new Map(), s = new Set(), d = new Date(5), t = 0;"
            "for (var i = 0; i < 3000; i++) { m.set(i & 7, i); if (s.has(i & 3)) t++; s.add(i & 3); t += m.get(i & 7) + d.getTime(); }"
            "print(t, m.size, s.size);"});
    EXPECT_LT(interp::jit_zaehler(interp::JIT_ZAEHLER_EIGENSCHAFT), vorher + 100);
    interp::jit_zaehlen_setzen(0);
}

// A global read and an outer var read from a function four levels in, each level holding 400
// names, so that the key bits of all of them are set for the name nearly surely: the site's skip
// memo proves the levels, and the reads no longer reach the name helper.
TEST(JitSchnell, NamesReadThroughCrowdedEnvironmentsStayInGeneratedCode) {
    interp::jit_zaehlen_setzen(1);
    const uint64_t vorher = interp::jit_zaehler(interp::JIT_ZAEHLER_NAME);
    gleich({"a global and an outer var read through four crowded levels",
            "function vars(n, p) { var s = []; for (var i = 0; i < n; i++) s.push(p + i + ' = ' + i); return 'var ' + s.join(', ') + ';'; }"
            " globalThis.G = 2; var mk = new Function(vars(400, 'a') + ' var x = 3; return function () { ' + vars(400, 'b') +"
            " ' return function () { ' + vars(400, 'c') + ' return function (n) { ' + vars(400, 'd') +"
            " ' var t = 0; for (var i = 0; i < n; i++) t += G * x; return t; }; }; };'); var rd = mk()()(), t = 0;"
            " for (var k = 0; k < 30; k++) t += rd(100); print(t);"});
    EXPECT_LT(interp::jit_zaehler(interp::JIT_ZAEHLER_NAME), vorher + 100);
    interp::jit_zaehlen_setzen(0);
}

// A site remembers the last built-in its routine answered and calls that case straight away
// while the callee word is the same object: sites meeting several built-ins in turn, a built-in
// replaced by another or by a bound function, receivers and arguments the case declines, a
// built-in throwing through machine-code frames, and the depth limit reached at such a site;
// translated at once and again with the memos filled, which the code then tests first.
const Fall NATIV_MEMO[] = {
    {"sites meeting several built-ins in turn",
     "var fs = [Math.floor, Math.ceil, Math.abs, Math.sqrt, Math.round, Math.trunc, Math.max, Math.min], r = [];"
     "var s = 'wxyz', ms = ['charCodeAt', 'charAt'];"
     "for (var i = 0; i < 64; i++) { var x = (i - 30) / 3; r.push(fs[i & 7](x, -x), fs[(i >> 3) & 7](x, 1), s[ms[i & 1]](i & 3),"
     " s[ms[(i >> 2) & 1]](i % 5), String.fromCharCode(65 + (i & 7))); }"
     "print(r.join());"},
    {"a built-in replaced by another, by a bound one and by script at a remembered site",
     "var r = [], f = Math.floor; function g(x) { return Math.floor(x); } function h(s, i) { return s.charCodeAt(i); }"
     "for (var i = 0; i < 60; i++) { if (i === 10) Math.floor = Math.sqrt; if (i === 20) Math.floor = f.bind(null);"
     " if (i === 30) Math.floor = function (x) { return -x; }; if (i === 40) Math.floor = Math.abs; if (i === 50) Math.floor = f;"
     " if (i === 25) String.prototype.charCodeAt = String.prototype.charAt;"
     " if (i === 35) String.prototype.charCodeAt = Object.prototype.hasOwnProperty;"
     " if (i === 45) String.prototype.charCodeAt = String.prototype.at;"
     " r.push(g(i / 4 - 3), h('abcde', i % 6)); }"
     "print(r.join());"},
    {"receivers and arguments the remembered case declines",
     "function c(s, i) { return s.charCodeAt(i); } function m(x, y) { return Math.max(x, y); } function fl(x) { return Math.floor(x); }"
     "var r = [], vs = ['ab', 'ab', 'ab', 'ab', '', new String('xy'), 'ab'], is = [0, 1, 2, -1, 0.5, '1', NaN, 1e10];"
     "for (var k = 0; k < 3; k++) { for (var i = 0; i < vs.length; i++) for (var j = 0; j < is.length; j++) r.push(c(vs[i], is[j]));"
     " for (var i = 0; i < is.length; i++) r.push(m(is[i], 1), m(-0, 0), m(0, -0) === 0 && 1 / m(0, -0), fl(is[i]), fl(-0.5), 1 / fl(-0));"
     " r.push(fl({valueOf: function () { return 2.5; }}), m('3', 4), fl(undefined)); }"
     "print(r.join());"},
    {"script methods under the built-ins' names and built-ins under other names at one site",
     "var st = {a: [], push: function (v) { this.a.push(v * 2); return this.a.length; }, pop: function () { return this.a.pop() + 1; }};"
     "var o = {f: Math.floor, g: String.prototype.charCodeAt, max: function (x, y) { return x < y ? 'lt' : 'ge'; }}, r = [];"
     "var ts = [st, [], o, Math]; function m(t, x) { return t.max(x, 3); } function p(t, x) { return t.push(x); }"
     "for (var i = 0; i < 40; i++) { r.push(st.push(i), st.pop(), o.f(i / 3), o.g.call('xyz', i % 3), m(i & 1 ? o : Math, i % 5),"
     " p(ts[i & 1], i)); if (i === 20) o.f = Math.ceil; if (i === 30) st.push = Array.prototype.push; }"
     "print(r.join(), st.a.length);"},
    {"a built-in throwing through machine-code frames",
     "function c(s, i) { return s.charCodeAt(i); } function f(s, i) { return c(s, i) + 1; }"
     "function g(v) { try { return f(v, 0); } catch (e) { return e.constructor.name + ':' + (e.message === 'boom'); } }"
     "var bad = {toString: function () { throw new Error('boom'); }}, r = [];"
     "for (var i = 0; i < 40; i++) r.push(g('abc'), g(i % 7 === 0 ? null : 'x'), g(i % 9 === 0 ? undefined : 'y'));"
     "String.prototype.q = String.prototype.charCodeAt; for (var i = 0; i < 5; i++) { r.push(g('z')); try { r.push(String.prototype.q.call(bad, 0)); }"
     " catch (e) { r.push(e.message); } }"
     "print(r.join());"},
};

// A site entry remembers whether its callee takes the site's arguments and wants no register set
// past them: callees taking fewer, more or exactly the arguments, with locals read before their
// first write, one function met through a plain call and through call at one site, and
// arguments objects.
const Fall ARGUMENTE[] = {
    {"callees taking fewer, as many and more parameters than the site's arguments",
     "function a0() { return arguments.length; } function a1(x) { return x; } function a2(x, y) { return [x, y].join('/'); }"
     "function a3(x, y, z) { var t; return [x, y, z, t, typeof t].join('/'); } function loc(x) { var u, v = x; if (x > 5) u = 1; return [u, v].join('/'); }"
     "var fs = [a0, a1, a2, a3, loc], r = [];"
     "for (var i = 0; i < 50; i++) { var f = fs[i % 5]; r.push(f(i), f(i, i + 1), f(), f(1, 2, 3, 4)); if (i === 30) fs[1] = a3; }"
     "print(r.join());"},
    {"one function through a plain call and through call at one site",
     "function g(x, y) { var k; return '' + this + x + y + k; } var o = {call: g, f: g}, r = [];"
     "for (var i = 0; i < 40; i++) { var t = i & 1 ? o : g; r.push(t.call('t', i, 2), o.f(i), o.f(i, 1, 2)); }"
     "print(r.join());"},
};

TEST(JitSchnell, ArgumentsCopiedByTheEntryAgreeWithTheBytecodeTier) { alle(ARGUMENTE, sizeof ARGUMENTE / sizeof ARGUMENTE[0]); }

TEST(JitSchnell, BuiltInsRememberedAtTheirSitesAgreeWithTheBytecodeTier) {
    beide_schwellen(NATIV_MEMO);
}

// Built-ins a site answers itself (read under their names, or named by the site's memo when the
// code is made): the Math functions at the edges of the small integers and of 2^52, -0 and NaN,
// min and max of small integers, doubles and other words, charAt, charCodeAt and fromCharCode
// under other names and on other receivers, pop on arrays of every kind, each replaced after its
// site was made, and at the depth limit.
const Fall NATIV_HIER[] = {
    {"Math functions at the sites and through other names at the edges of their numbers",
     "var xs = [0, -0, 3, -3, 4503599627370495, -4503599627370496, 4503599627370495.5, -4503599627370495.5, 4503599627370494.5,"
     " -4503599627370494.5, 2.5, -2.5, 3.5, -3.5, 0.49999999999999994, -0.49999999999999994, -0.5, 0.5, -1e-320, 1e-320, NaN,"
     " Infinity, -Infinity, 1e300, '7.5', null, undefined, {valueOf: function () { return -1.5; }}];"
     "var fl = Math.floor, ce = Math.ceil, ro = Math.round, tr = Math.trunc, ab = Math.abs, sq = Math.sqrt, o = {f: Math.floor, a: Math.abs};"
     "var r = []; function d(v) { return v === 0 && 1 / v < 0 ? '-0' : String(v); }"
     "function run(x) { r.push(d(Math.floor(x)), d(Math.ceil(x)), d(Math.round(x)), d(Math.trunc(x)), d(Math.abs(x)), d(fl(x)),"
     " d(ce(x)), d(ro(x)), d(tr(x)), d(ab(x)), d(o.f(x)), d(o.a(x)), d(Math.sqrt(x)), d(sq(x)), d(Math.sqrt(x * x)), d(Math.sqrt(x + 0.25))); }"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < xs.length; i++) run(xs[i]);"
     "print(r.join(' '));"},
    {"min and max of small integers, doubles, equal zeros and other words",
     "var xs = [0, -0, 1, -1, 4503599627370495, -4503599627370496, 2.5, -2.5, NaN, Infinity, -Infinity, '2', null, true];"
     "var mn = Math.min, mx = Math.max, r = []; function d(v) { return v === 0 && 1 / v < 0 ? '-0' : String(v); }"
     "for (var k = 0; k < 2; k++) for (var i = 0; i < xs.length; i++) for (var j = 0; j < xs.length; j++)"
     " r.push(d(Math.min(xs[i], xs[j])) + d(Math.max(xs[i], xs[j])) + d(mn(xs[i], xs[j])) + d(mx(xs[j], xs[i])));"
     "print(r.join());"},
    {"charAt, charCodeAt and fromCharCode under other names and on other receivers",
     "String.prototype.q = String.prototype.charAt; String.prototype.w = String.prototype.charCodeAt;"
     "var fc = String.fromCharCode, o = {q: String.prototype.charAt, toString: function () { return 'obj'; }}, r = [];"
     "var s = 'a\u00ff\u0100\u4e16', ix = [0, 1, 2, 3, 4, -1, 1.5, '2', null];"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < ix.length; i++) r.push(s.q(ix[i]), s.w(ix[i]), o.q(ix[i]),"
     " fc(ix[i] === null ? 300 : ix[i] * 97), s.charAt(ix[i]), (12345).q === undefined ? '' : String.prototype.q.call(12345, ix[i]));"
     "print(r.join());"},
    {"site answers replaced after the site was made, by another built-in and by script",
     "var r = [], s = 'abc', f = Math.floor, c = String.prototype.charAt, m = Math.max;"
     "function g(i) { return [Math.floor(i / 4), f(i / 3), s.charAt(i % 4), Math.max(i, 20), Math.abs(i - 25)].join(); }"
     "for (var i = 0; i < 50; i++) { if (i === 10) Math.floor = Math.ceil; if (i === 15) Math.floor = function (x) { return 'f' + x; };"
     " if (i === 20) Math.floor = f; if (i === 25) String.prototype.charAt = String.prototype.charCodeAt;"
     " if (i === 30) String.prototype.charAt = c; if (i === 35) Math.max = Math.min; if (i === 40) { Math.max = m; Math.abs = Math.round; }"
     " r.push(g(i)); }"
     "print(r.join(' '));"},
    {"pop at the site on arrays it takes and on those it leaves to the built-in",
     "var r = [], q = Array.prototype.pop, o = {length: 2, 0: 'a', 1: 'b', pop: q, zz: q}; Array.prototype.zz = q;"
     "function run(a) { return [a.pop(), a.zz(), a.length].join('/'); }"
     "for (var k = 0; k < 40; k++) { var a = [1, 2, 3, k], h = [1, , 3], e = [], f = Object.freeze([7, 8]), s = [4, 5];"
     " if (k === 20) Object.prototype[1] = 'P'; if (k === 25) delete Object.prototype[1]; if (k === 30) Array.prototype.pop = Math.abs;"
     " if (k === 35) Array.prototype.pop = q; Object.defineProperty(s, 'length', {writable: false});"
     " r.push(run(a), run(h), run(e), run(o), run(new Array(5)));"
     " try { run(f); } catch (x) { r.push(x.constructor.name, f.length); } try { run(s); } catch (x) { r.push(x.constructor.name, s.length); } }"
     "print(r.join());"},
    {"site answers at the depth limit",
     "function deep(n) { try { return deep(n + 1) + Math.floor(n / 2) + 'ab'.charAt(n & 1).length + Math.max(n, 1); }"
     " catch (e) { return Math.abs(-n) + Math.min(n, 2) + String.fromCharCode(65).length + e.constructor.name.length; } }"
     "var r = []; for (var i = 0; i < 3; i++) r.push(deep(0) > 0); print(r);"},
};

TEST(JitSchnell, BuiltInsAnsweredAtTheirSitesAgreeWithTheBytecodeTier) { beide_schwellen(NATIV_HIER); }

// Built-ins without a case of their own, called by the site's machine code through the
// executor's general call of built-ins: with none, one and two arguments, calling script back,
// throwing (caught in the loop and passing through a body to its caller), and replaced by script,
// by another built-in and by a bound function at the same site.
const Fall NATIV_ALLGEMEIN[] = {
    {"built-ins of every family with up to two arguments",
     "var s = 'abcabcXYZ', a = [3, 1, 2, 1], r = [];"
     "for (var i = 0; i < 40; i++) { r.push(s.indexOf('c', i % 5), s.slice(1, i % 7), s.toLowerCase(), a.indexOf(i & 3), a.join(i & 1 ? '-' : ''),"
     " Math.random() < 1, parseInt('7' + i, 8), isNaN(i), Object.keys(a).length, Number.isInteger(i / 2), 'x'.repeat(i & 3),"
     " Array.isArray(a), String(i), Number('0x1' + (i & 7)), Object.prototype.hasOwnProperty.call(a, i & 7), a.concat(i).length,"
     " JSON.stringify([i]), Math.pow(2, i & 15), Math.hypot(3, 4), Math.atan2(i, 1) > 0); }"
     "print(r.join());"},
    {"argument counts the built-ins' own cases do not take, up to eight arguments",
     "var r = [], a = [], s = 'abcdef';"
     "for (var i = 0; i < 40; i++) { r.push(a.push(i, -i), a.push(), a.push(1, 2, 3, 4, 5, 6, 7), Math.max(i, 3, 7), Math.min(), Math.max(i),"
     " String.fromCharCode(65, 66 + (i & 3), 67), String.fromCharCode(), a.splice(1, 2, 'x', 'y', 'z').length, s.charCodeAt(), s.charAt(),"
     " Math.floor(i / 3, 9, 9), s.substring(1, 4, 5, 6, 7, 8, 9, 10)); a.length = i & 7; }"
     "print(r.join(), a.join());"},
    {"built-ins calling script back, apply, generators and promises",
     "function sq(x) { return x * x; } function add(x, y) { return x + y; } function* g() { var k = 0; while (true) yield k++; }"
     "var it = g(), r = [], seen = [];"
     "for (var i = 0; i < 40; i++) { r.push([i, 1, 2].map(sq).join('/'), 'a-b'.replace('-', function () { return i; }), add.apply(null, [i, 2]),"
     " it.next().value, [3, i, 1].sort(function (x, y) { return x - y; })[0], (0, eval)('1 + ' + (i & 3)));"
     " Promise.resolve(i).then(function (v) { seen.push(v); }); }"
     "Promise.resolve().then(function () { print(r.join(), seen.length); });"},
    {"a built-in that throws: caught in the loop, and through a body to its caller",
     "var bad = {toString: function () { throw new Error('boom'); }}, r = [];"
     "function lc(v) { return 'abc'.localeCompare(v); } function ix(s, v) { return s.indexOf(v) + 1; }"
     "for (var i = 0; i < 40; i++) { try { r.push(ix('abc', i % 9 === 4 ? bad : 'c')); } catch (e) { r.push('caught ' + e.message); }"
     " try { r.push(lc(i % 7 === 3 ? Symbol('s') : 'b')); } catch (e) { r.push(e.constructor.name); }"
     " try { r.push(JSON.parse(i % 11 === 5 ? '{' : '[' + i + ']')[0]); } catch (e) { r.push(e.constructor.name); }"
     " try { r.push(String.prototype.trim.call(i % 13 === 6 ? null : ' t ')); } catch (e) { r.push(e.constructor.name); } }"
     "print(r.join());"},
    {"built-ins called in bodies that machine code called: calling script back, throwing and collecting",
     "function cb(m, a) { var t = []; for (var k = 0; k < 30; k++) t.push({k: k}); return a ? a.toUpperCase() : m.length; }"
     "function rep(s, i) { return s.replace(/(b)|c/g, cb) + s.split(/b/).length + [i, 2, 1].sort(function (x, y) { return x - y; }).join(''); }"
     "function thr(i) { try { return 'abc'.replace(/b/, function () { throw new RangeError('r' + i); }); } catch (e) { return e.message; } }"
     "function ex(re, s) { re.lastIndex = 0; var m = re.exec(s); return m ? m.index + m[0] + m.length + re.lastIndex : null; }"
     "var r = [], re = /a(b)?/g;"
     "for (var i = 0; i < 40; i++) r.push(rep('abcabc' + i, i), thr(i), ex(re, 'xxab' + i), ex(/z/, 'q'), ex(/c$/y, 'abc'));"
     "print(r.join());"},
    {"match arrays and literal copies made in one step: their own keys, versions and later changes",
     "function m(s, i) { var a = /(\\d+)(x)?/.exec(s), b = /q/g; b.lastIndex = i; var c = /q/g;"
     " var k = Object.keys(a).join('/') + Object.getOwnPropertyNames(c).join('/') + c.lastIndex + b.lastIndex + (b !== c);"
     " a.extra = i; a.push('p'); delete a.input; a.index += 1; c.lastIndex = 'z';"
     " var d = Object.getOwnPropertyDescriptor(c, 'lastIndex');"
     " return [k, JSON.stringify(a), a.length, a.groups, a.index, 'input' in a, c.lastIndex, d.writable, d.enumerable,"
     "  d.configurable, Object.isExtensible(c), c.source + c.flags, /q/g.test('aq'), Array.isArray(a),"
     "  /(?<y>q)/d.exec('aq').indices.groups.y.join('-'), /A/yi.flags, /A/yi.test('ab')].join(); }"
     "var r = []; for (var i = 0; i < 40; i++) r.push(m('ab' + i + (i & 1 ? 'x' : ''), i)); print(r.join(' '));"},
    {"a built-in replaced by script, by another built-in and by a bound function at one site",
     "var r = [], o = {m: String.prototype.indexOf}, orig = o.m; function at(i) { return o.m.length + ':' + o.m.call('hello', 'l', i & 3); }"
     "function f(x) { return o.m(x, 1); }"
     "for (var i = 0; i < 60; i++) { if (i === 10) o.m = function (x, y) { return 'script ' + x + y; }; if (i === 20) o.m = String.prototype.lastIndexOf;"
     " if (i === 30) o.m = orig.bind('bound hello'); if (i === 40) o.m = Math.max; if (i === 50) o.m = orig;"
     " r.push(f('l'), o.m('o'), at(i)); }"
     "print(r.join());"},
};

TEST(JitSchnell, BuiltInsCalledThroughTheGeneralRouteAgreeWithTheBytecodeTier) {
    beide_schwellen(NATIV_ALLGEMEIN);
}

// push of one value and pop: plain dense arrays take the helper, every array the built-in must
// treat otherwise (or throw for) the executor's call. Each function runs on a plain array first
// so the site is warm when the odd one arrives.
const Fall FELD[] = {
    {"push and pop on plain arrays, growing past the vector and emptied again",
     "function f(n) { var a = [], s = 0; for (var i = 0; i < n; i++) { a.push(i); a.push({v: i}); s += a.pop().v; }"
     "  while (a.length) s += a.pop(); return [s, a.length, a.pop(), a.length]; }"
     "print(f(40), f(3), f(0));"},
    {"values of every kind pushed and popped back in order",
     "function f() { var a = [], v = [1.5, 'x', null, undefined, -0, {}, [2], 2147483647, NaN], r = [];"
     "  for (var i = 0; i < v.length; i++) r.push(a.push(v[i]));"
     "  while (a.length) { var x = a.pop(); r.push(typeof x, 1 / x); } return r.join(); }"
     "print(f(), f());"},
    {"frozen, sealed and non-extensible arrays",
     "function pu(a) { try { return a.push(9); } catch (e) { return e.constructor.name; } }"
     "function po(a) { try { return a.pop(); } catch (e) { return e.constructor.name; } }"
     "var r = []; for (var i = 0; i < 3; i++) { pu([1]); po([1]); }"
     "var fz = Object.freeze([1, 2]), se = Object.seal([1, 2]), ne = Object.preventExtensions([1, 2]);"
     "for (var a of [fz, se, ne]) r.push(pu(a), po(a), a.length, a.join('-'));"
     "print(r);"},
    {"a read-only length",
     "function pu(a) { try { return a.push(9); } catch (e) { return e.constructor.name; } }"
     "function po(a) { try { return a.pop(); } catch (e) { return e.constructor.name; } }"
     "for (var i = 0; i < 3; i++) { pu([1]); po([1]); }"
     "var a = [1, 2, 3]; Object.defineProperty(a, 'length', {writable: false});"
     "print(pu(a), po(a), a.length, a.join('-'), Object.getOwnPropertyNames(a));"},
    {"a setter and an element on Array.prototype",
     "function pu(a, v) { return a.push(v); } function po(a) { return a.pop(); }"
     "for (var i = 0; i < 3; i++) { pu([1], 1); po([1]); }"
     "var seen = []; Object.defineProperty(Array.prototype, 2, {set(v) { seen.push('set ' + v); }, get() { return 'proto'; }, configurable: true});"
     "var a = [0, 1]; var r = [pu(a, 'x'), a.length, a.hasOwnProperty(2), pu(a, 'y'), a[3]];"
     "var b = [0, 1, 2]; delete b[2]; r.push(po(b), b.length);"
     "delete Array.prototype[2]; Array.prototype[5] = 'five'; var c = [0, 1, 2, 3, 4]; r.push(pu(c, 'z'), c.hasOwnProperty(5));"
     "var d = [0, 1, 2, 3, 4, 5]; delete d[5]; r.push(po(d), d.length);"
     "delete Array.prototype[5]; print(r, seen);"},
    {"push and pop replaced by script and restored",
     "function f(a) { return [a.push(7), a.pop()]; } var r = [];"
     "for (var i = 0; i < 3; i++) r.push(f([1]));"
     "var p = Array.prototype.push, q = Array.prototype.pop;"
     "Array.prototype.push = function (v) { return 'mine ' + v; }; Array.prototype.pop = Math.abs;"
     "r.push(f([1])); Array.prototype.push = p; Array.prototype.pop = q; r.push(f([1, 2]));"
     "var own = [1]; own.push = function () { return 'own'; }; r.push(f(own)); print(r);"},
    {"holes, a length past the elements and array-likes",
     "function pu(a, v) { return a.push(v); } function po(a) { return a.pop(); }"
     "for (var i = 0; i < 3; i++) { pu([1], 1); po([1]); }"
     "var h = [1, , 3]; var r = [po(h), po(h), h.length, 1 in h];"
     "var l = [1, 2]; l.length = 6; r.push(pu(l, 'x'), l.length, l[6], po(l), po(l), l.length);"
     "var o = {length: 2, 0: 'a', 1: 'b'}; r.push(Array.prototype.push.call(o, 'c'), o.length, Array.prototype.pop.call(o), o.length);"
     "print(r);"},
    {"lengths near 2^32 - 1",
     "function pu(a, v) { try { return a.push(v); } catch (e) { return e.constructor.name; } }"
     "function po(a) { try { return a.pop(); } catch (e) { return e.constructor.name; } }"
     "for (var i = 0; i < 3; i++) { pu([1], 1); po([1]); }"
     "var a = []; a.length = 4294967294; var r = [pu(a, 'x'), a.length, a[4294967294], pu(a, 'y'), a.length, a[4294967295]];"
     "r.push(po(a), a.length, po(a), a.length); print(r);"},
    {"a subclass, a proxy prototype and a non-array receiver",
     "function pu(a, v) { return a.push(v); } function po(a) { return a.pop(); }"
     "for (var i = 0; i < 3; i++) { pu([1], 1); po([1]); }"
     "class S extends Array {} var s = new S(); var r = [pu(s, 1), pu(s, 2), po(s), s.length, s instanceof S];"
     "var log = []; var x = [1]; Object.setPrototypeOf(x, new Proxy(Array.prototype, {set(t, k, v, rc) { log.push('set ' + String(k)); return Reflect.set(t, k, v, rc); },"
     "  has(t, k) { log.push('has ' + String(k)); return Reflect.has(t, k); }}));"
     "r.push(pu(x, 5), x.length, po(x), po(x), x.length);"
     "r.push(typeof pu({push: Array.prototype.push, length: 0}, 3)); try { po(null); } catch (e) { r.push(e.constructor.name); }"
     "print(r, log);"},
};

TEST(JitSchnell, ArrayPushAndPopAgreeWithTheBytecodeTier) { alle(FELD, sizeof FELD / sizeof FELD[0]); }

// Without the collector's stress, as the recursion through new.
TEST(JitSchnell, BuiltInsAtTheDepthLimitAgreeWithTheBytecodeTier) {
    gleich({"built-ins at the depth limit",
            "function deep(n) { return n === 0 ? Math.floor(1.5) + 'x'.charCodeAt(0) : deep(n - 1); }"
            "function f(n) { try { return Math.abs(-n) + Math.max(n, 1) + 'ab'.charCodeAt(n & 1) + f(n + 1); } catch (e) { return e.name; } }"
            "var r = []; for (var i = 0; i < 3; i++) r.push(deep(50), f(0)); print(r);"});
    // The sites remember their built-ins before the recursion reaches the limit through them.
    gleich({"remembered built-ins at the depth limit",
            "function f(n, s) { try { return s.charCodeAt(n & 1) + Math.floor(n / 3) + Math.sqrt(n) + f(n + 1, s); } catch (e) { return e.name; } }"
            "function g(n) { var t = 0; for (var i = 0; i < 30; i++) t += Math.floor(i / 7) + 'ab'.charCodeAt(i & 1); return n === 0 ? t : g(n - 1); }"
            "var r = []; for (var i = 0; i < 3; i++) r.push(f(0, 'xy'), g(3)); print(r);"});
    gleich({"built-ins of the general route at the depth limit",
            "function d(n) { try { return 'ab'.indexOf('b') + 'xy'.slice(n & 1).length + d(n + 1); } catch (e) { return e.name; } }"
            "var r = []; for (var i = 0; i < 3; i++) r.push(d(0)); print(r);"});
}

// Stores that add their key from machine code: constructors adding fields, a setter and a
// read-only property appearing on the prototype half-way, receivers made non-extensible or
// frozen, keys deleted and added again, and maps that must grow.
const Fall ANFUEGEN[] = {
    {"adds to a fresh this with a conditional value between them: a read-only key, a setter and a proxy appearing up the chain, Reflect.construct with a frozen prototype holding a key",
     "var log = []; function V(x, y, z) { this.x = x ? x : 0; this.y = y ? y : 0; this.z = z ? z : 0; } "
     "function Odd() {} Odd.prototype = Object.freeze({ x: 1 }); var s = 0, r = []; "
     "for (var i = 0; i < 120; i++) { "
     "  if (i == 40) Object.defineProperty(V.prototype, 'z', { value: 9, writable: false, configurable: true }); "
     "  if (i == 60) delete V.prototype.z; "
     "  if (i == 80) Object.defineProperty(V.prototype, 'y', { set: function (v) { log.push('y' + v); }, configurable: true }); "
     "  if (i == 100) { delete V.prototype.y; Object.setPrototypeOf(V.prototype, new Proxy({}, { set: function (t, k, v) { log.push(k + v); return false; } })); } "
     "  var v = new V(i, i % 2 ? 0 : i + 1, i * 2); s += (v.x | 0) + (v.y | 0) + (v.z | 0); "
     "  if (i % 20 == 1) r.push(Object.keys(v).join('')); "
     "  if (i % 50 == 0) { var o = Reflect.construct(V, [i, 2, 3], Odd); r.push(Object.keys(o).join('') + o.x); } "
     "} "
     "print(s, r.join(), log.length, log.slice(0, 8).join(), log.slice(-3).join());"},
    {"adds to one receiver again and again with a conditional value between them: the first key there already, the receiver made non-extensible, keys deleted, a read of it before, and receivers holding the second key, frozen, with a setter or a getter",
     "function f(o, n, c) { for (var i = 0; i < n; i++) { var w = o.r; o.p = i; var t = c ? i : 7; o.q = t; "
     "  if (i == 1) { Object.preventExtensions(o); delete o.q; } if (i == 3) delete o.p; } "
     "  return Object.keys(o).join('') + (o.q === undefined ? '-' : o.q) + ':' + o.p; } "
     "function g(o, c) { o.p = c; var t = c ? c : 'd'; o.q = t; return Object.keys(o).join('') + o.p + o.q; } "
     "var r = []; "
     "for (var i = 0; i < 40; i++) { "
     "  var sq = { r: 1 }; Object.defineProperty(sq, 'q', { set: function (v) { this.got = v; }, configurable: true }); "
     "  var res = [f({ r: 1 }, 5, i % 2), f({ r: 2 }, 1, 1), g({}, i % 3), g({ q: 5 }, i), g(Object.freeze({}), i), "
     "    g(Object.preventExtensions({ p: 0 }), i), g(sq, i) + sq.got, g(Object.create({ get q() { return 'gq'; } }), 1)]; "
     "  if (i % 13 == 0) r.push(res.join(' ')); "
     "} "
     "print(r.join(' | '));"},
    {"a receiver whose first add took the fast way and whose second was refused by a setter, made non-extensible before the first key is stored again: the second add must test it afresh",
     "function P() {} var hook = null, r = []; "
     "function h(o, n) { for (var i = 0; i < n; i++) { o.p = i; var t = i ? i : 7; o.q = t; if (i == 0 && hook) hook(); } return Object.keys(o).join('') + ':' + o.q; } "
     "for (var k = 0; k < 6; k++) r.push(h(new P(), 2)); "
     "Object.defineProperty(P.prototype, 'q', { set: function (v) { r.push('set' + v); }, configurable: true }); "
     "r.push(h(new P(), 1)); var sp = new P(); "
     "hook = function () { hook = null; delete P.prototype.q; Object.preventExtensions(sp); r.push(h(new P(), 1)); }; "
     "r.push(h(sp, 2), Object.isExtensible(sp)); print(r.join());"},
    {"adds in a row on one receiver taking the add before's prototype proof: one and two prototypes up, tables of 4 and 8 slots, a setter, a read-only key and a getter appearing up the chain",
     "function A(x, y, z) { this.a = x; this.b = y; this.c = z; } "
     "function B(x, y, z) { this.a = x; this.b = y; this.c = z; } "
     "function C(x, y, z) { this.a = x; this.b = y; this.c = z; this.d = x; this.e = y; this.f = z; } "
     "B.prototype = Object.create(A.prototype); "
     "var s = [], seen = 0; "
     "for (var i = 0; i < 300; i++) { "
     "  if (i == 120) Object.defineProperty(A.prototype, 'b', { set: function (v) { seen += v; }, configurable: true }); "
     "  if (i == 200) delete A.prototype.b; "
     "  if (i == 240) Object.defineProperty(B.prototype, 'c', { value: 'ro', writable: false }); "
     "  if (i == 270) Object.defineProperty(C.prototype, 'e', { get: function () { return 'g'; } }); "
     "  var o = i % 3 == 0 ? new A(i, i + 1, i + 2) : i % 3 == 1 ? new B(i, -i, 0) : new C(i, i * 2, i * 3); "
     "  if (i % 20 < 4) s.push(Object.keys(o).join('') + ':' + o.a + ',' + o.b + ',' + o.c + ',' + o.e); "
     "} "
     "print(s.join(' '), seen);"},
    {"adds in a row in class constructors with up to four prototypes above the receiver, with setters up the chain and a frozen prototype",
     "class P { constructor(x, y) { this.p = x; this.q = y; } } "
     "class Q extends P { constructor(x, y, z) { super(x, y); this.r = z; this.s = x; this.t = y; } } "
     "function R(x, y, z) { this.r = z; this.s = x; this.t = y; } "
     "R.prototype = Object.create(Q.prototype); "
     "var s = [], hits = 0; "
     "for (var i = 0; i < 300; i++) { "
     "  if (i == 150) Object.defineProperty(P.prototype, 's', { set: function (v) { hits++; }, configurable: true }); "
     "  if (i == 220) Object.defineProperty(Object.prototype, 't', { set: function (v) { hits += 100; }, configurable: true }); "
     "  if (i == 260) Object.freeze(Q.prototype); "
     "  var o = i % 3 == 0 ? new Q(i, -i, 'z') : i % 3 == 1 ? new P(i, 1) : new R(i, i, i); "
     "  if (i % 30 < 3) s.push(Object.keys(o).join('') + o.r + '/' + o.s + '/' + o.t); "
     "} "
     "delete Object.prototype.t; "
     "print(s.join(' '), hits);"},
    {"one site adding to small tables whose other keys take different slots",
     "var ks = ['a', 'b', 'c', 'd', 'e', 'f', 'g']; var r = []; function tag(o, v) { o.x = v; o.y = v; return o; }"
     "for (var i = 0; i < 128; i++) { var o = {}; for (var j = 0, n = 0; j < 7 && n < 5; j++) if (i & (1 << j)) { o[ks[j]] = j; n++; }"
     "  tag(o, i); r.push(JSON.stringify(o)); } print(r.join());"},
    {"an adding site that goes on to store to keys its receivers hold, own or inherited",
     "function put(o, v) { o.w = v; return o; } var r = []; var keep = {w: 0}; var pr = Object.create({w: 'p'});"
     "for (var i = 0; i < 40; i++) { var o = i < 10 ? {} : i < 20 ? keep : i < 30 ? Object.create(pr) : {a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, w: 9};"
     "  put(o, i); r.push(o.w, Object.keys(o).join()); } print(r.join());"},
    {"constructors adding fields while the prototype changes",
     "function P(x) { this.a = x; this.b = x * 2; this.c = 'c' + x; } var r = [];"
     "for (var i = 0; i < 40; i++) {"
     " if (i === 10) Object.defineProperty(P.prototype, 'b', {set: function (v) { r.push('set' + v); }, configurable: true});"
     " if (i === 20) { delete P.prototype.b; Object.defineProperty(P.prototype, 'c', {value: 'ro', writable: false, configurable: true}); }"
     " if (i === 30) delete P.prototype.c;"
     " var p = new P(i); r.push(p.a, p.b, p.c, Object.keys(p).join()); } print(r.join());"},
    {"non-extensible, frozen and sealed receivers, in strict code too",
     "var r = []; function add(o, v) { o.q = v; return o.q; } function adds(o, v) { 'use strict'; try { o.q = v; return o.q; } catch (e) { return e.name; } }"
     "for (var i = 0; i < 24; i++) { var o = {p: i}; if (i % 4 === 1) Object.preventExtensions(o); if (i % 4 === 2) Object.freeze(o);"
     " if (i % 4 === 3) Object.seal(o); r.push(add(o, i), adds({p: i}, i), adds(Object.freeze({p: i}), i), Object.keys(o).join()); } print(r.join());"},
    {"keys deleted and added again, and maps that grow",
     "var r = []; for (var i = 0; i < 30; i++) { var o = {}; o.a = 1; o.b = 2; delete o.a; o.a = 3; o.c = 4; o.d = 5; o.e = 6; o.f = 7; o.g = 8; o.h = 9;"
     " o['k' + (i % 3)] = i; r.push(JSON.stringify(o)); } print(r.join());"},
    {"tables past eight slots keep their key order, and receivers of several shapes share a site",
     "function V(x) { this.k0 = x; this.k1 = x; this.k2 = x; this.k3 = x; this.k4 = x; this.k5 = x; this.k6 = x; this.k7 = x;"
     " this.k8 = x; this.k9 = x; this.ka = x; this.kb = x; } function W(x) { this.z = x; this.y = 'y' + x; }"
     "function tag(o, v) { o.t = v; o.u = v + 1; return o; } var r = [];"
     "for (var i = 0; i < 40; i++) { var v = tag(i % 2 ? new V(i) : new W(i), i); if (i === 20) delete v.k3;"
     " r.push(Object.keys(v).join(''), v.t + v.u); } print(r.join());"},
    {"small tables filled to their last slot, read through for methods their keys do not hold",
     "var names = []; for (var j = 0; j < 40; j++) names.push('m' + j);"
     "function C(x) { this.a = x; this.b = x + 1; this.c = x + 2; }"
     "names.forEach(function (n, j) { C.prototype[n] = function () { return this.a + j; }; });"
     "function D(x) { this.a = x; this.b = 1; this.c = 2; this.d = 3; this.e = 4; this.f = 5; this.g = 6; }"
     "D.prototype = C.prototype; var r = [];"
     "for (var i = 0; i < 40; i++) { var o = i % 2 ? new C(i) : new D(i);"
     " var s = o.m0() + o.m7() + o.m13() + o.m21() + o.m29() + o.m38() + o.m39();"
     " if (i % 5 === 0) { delete o.b; o.b = 'again'; } if (i % 7 === 0) o.extra = i;"
     " var lit = {p: i, q: 1, r: 2}; lit.s = 3; r.push(s, Object.keys(o).join(''), 'zz' in o, o.zz, o.m3 === C.prototype.m3, JSON.stringify(lit)); }"
     "print(r.join());"},
    {"one site adding to tables of several sizes, past deleted slots, and to receivers that hold the key",
     "var ks = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'l', 'm']; var r = [];"
     "function mk(n, del) { var o = {}; for (var j = 0; j < n; j++) o[ks[j]] = j; for (var j = 0; j < del; j++) delete o[ks[j]]; return o; }"
     "function tag(o, v) { o.x = v; return o; }"
     "for (var i = 0; i < 60; i++) { var o = mk(i % 12, i % 3); if (i % 7 === 0) o.x = 'had'; if (i % 11 === 0) Object.defineProperty(o, 'x', {value: 'ro', writable: false});"
     " try { tag(o, i); } catch (e) { r.push(e.name); } r.push(Object.keys(o).join(''), o.x); } print(r.join());"},
    {"a setter or a read-only key appearing on the chain, and a prototype swapped",
     "function P() {} var q = {}; var r = []; function put(o, v) { o.w = v; return o; }"
     "for (var i = 0; i < 40; i++) { if (i === 10) Object.defineProperty(P.prototype, 'w', {set: function (v) { r.push('s' + v); }, configurable: true});"
     " if (i === 15) delete P.prototype.w; if (i === 20) Object.defineProperty(q, 'w', {value: 0, writable: false});"
     " if (i === 25) Object.setPrototypeOf(P.prototype, null); var o = put(i >= 20 && i < 25 ? Object.create(q) : new P(), i);"
     " r.push(Object.getOwnPropertyNames(o).join(), o.w); } print(r.join());"},
    {"one site adding to objects of 2, 4 and 5 prototypes, then a setter, a read-only key and a Proxy on them",
     "function Base(s) { this.s = s; this.t = s + 1; } var cs = []; for (var j = 0; j < 5; j++) {"
     " var C = (function (j) { return function (s) { Base.call(this, s); this.j = j; }; })(j); C.prototype.m = j; cs.push(C); }"
     "var r = []; for (var i = 0; i < 150; i++) { var n = i < 30 ? 2 : i < 60 ? 4 : 5; var C = cs[i % n];"
     " if (i === 90) Object.defineProperty(cs[1].prototype, 's', {set: function (v) { r.push('set' + v); }, configurable: true});"
     " if (i === 110) Object.defineProperty(cs[3].prototype, 't', {value: 'ro', writable: false, configurable: true});"
     " if (i === 120) delete cs[1].prototype.s; if (i === 130) Object.setPrototypeOf(cs[2].prototype, new Proxy({}, {"
     "  set: function (t, k, v, rc) { r.push('trap' + String(k)); return Reflect.set(t, k, v, rc); } }));"
     " var o = new C(i); r.push(Object.keys(o).join(''), o.s, o.t); } print(r.join());"},
    {"stores straight after each other adding to one object: a key twice, orders that differ, a table that must grow",
     "function A(x, y) { this.p = x; this.q = y; this.p = y; this.r = x; } function B(x, y) { this.r = y; this.q = x; this.p = y; }"
     "function G(a, b, c, d, e, f) { this.a = a; this.b = b; this.c = c; this.d = d; this.e = e; this.f = f; } var r = [];"
     "for (var i = 0; i < 40; i++) { var o = i % 3 ? new A(i, -i) : new B(i, -i); var g = new G(i, 1, 2, 3, 4, i);"
     " if (i % 9 === 0) { o.s = 1; o.t = 2; o.u = 3; o.v = 4; o.w = 5; } r.push(JSON.stringify(o), JSON.stringify(g)); } print(r.join());"},
    {"stores straight after each other adding while the prototype gains a setter, a read-only key or is frozen",
     "function P(x, y, z) { this.a = x; this.b = y; this.c = z; } function S(x, y) { 'use strict'; this.a = x; this.b = y; } var r = [];"
     "for (var i = 0; i < 50; i++) {"
     " if (i === 10) Object.defineProperty(P.prototype, 'b', {set: function (v) { r.push('set' + v); }, configurable: true});"
     " if (i === 20) { delete P.prototype.b; Object.defineProperty(P.prototype, 'c', {value: 'ro', writable: false, configurable: true}); }"
     " if (i === 30) { delete P.prototype.c; S.prototype.b = 'pb'; Object.freeze(S.prototype); } if (i === 40) Object.freeze(P.prototype);"
     " var p = new P(i, i + 1, i + 2); var s; try { s = JSON.stringify(new S(i, i)); } catch (e) { s = e.name; }"
     " r.push(Object.keys(p).join(''), p.a, p.b, p.c, s); } print(r.join());"},
};

// f.call(t, ...) from machine code: this values of every kind in sloppy and strict callees,
// fewer and more arguments, targets that are built-ins, bound, arrows, class constructors or no
// functions at all, objects with a call method of their own, Function.prototype.call replaced
// half-way, a target that throws, one that forwards its arguments and recursion to the limit.
const Fall CALL[] = {
    {"this values and argument counts",
     "function s(a, b) { return typeof this + ':' + (this === undefined ? 'u' : this === null ? 'n' : String(this === globalThis)) + a + b + arguments.length; }"
     "function t(a, b) { 'use strict'; return (this === undefined ? 'u' : this === null ? 'n' : typeof this) + a + b + arguments.length; }"
     "var ts = [undefined, null, 1, 'x', true, {}, globalThis]; var r = [];"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < ts.length; i++) r.push(s.call(ts[i]), s.call(ts[i], 1), s.call(ts[i], 1, 2, 3), t.call(ts[i], 4), t.call());"
     "print(r.join());"},
    {"targets of every kind",
     "var fs = [Math.max, function (a) { return a + 1; }, function (a) { return this.v + a; }.bind({v: 10}), (a) => a * 2,"
     " class { constructor() {} }, 5, null, {}, function* g() { yield 1; }, async function () {}];"
     "var r = []; for (var k = 0; k < 2; k++) for (var i = 0; i < fs.length; i++) { try { var v = fs[i].call({v: 1}, 3, 4); r.push(typeof v === 'object' ? typeof v : v); } catch (e) { r.push(e.name); } }"
     "print(r.join());"},
    {"call methods of their own and the built-in replaced half-way",
     "var o = {call: function (a, b) { return 'own' + a + b; }}; function f(a) { return 'f' + a + (this && this.w); } var c = Function.prototype.call; var r = [];"
     "for (var i = 0; i < 30; i++) { if (i === 10) Function.prototype.call = function (t, a) { return 'repl' + a; };"
     " if (i === 15) Function.prototype.call = Function.prototype.apply; if (i === 20) Function.prototype.call = c;"
     " try { r.push(o.call(i, 2), f.call({w: i}, i)); } catch (e) { r.push(e.name); } } print(r.join());"},
    {"targets that throw, forward their arguments or allocate",
     "function th(a) { if (a % 3 === 0) throw new Error('e' + a); return a; } function fw() { return th.apply(this, arguments); }"
     "function mk(a) { return {a: a, b: [a, a], c: 'x' + a}; } var r = [];"
     "for (var i = 0; i < 30; i++) { try { r.push(th.call(null, i), fw.call(null, i + 1)); } catch (e) { r.push(e.message); } r.push(JSON.stringify(mk.call(null, i))); }"
     "print(r.join());"},
};

TEST(JitSchnell, FunctionCallAgreesWithTheBytecodeTier) { alle(CALL, sizeof CALL / sizeof CALL[0]); }

// Callees called from generated code whose frames leave out the words only the executor reads:
// every case reaches the executor from inside such a callee (cold instructions answering true or
// false, loops of iterators, try and catch, calls through the executor of natives and bound
// functions, a back-edge check, a throw caught further out) and the values must come out as in
// the bytecode tier.
const Fall RAHMEN[] = {
    {"true and false from cold instructions",
     "function k(o, x) { return [x in o, o instanceof Object, typeof x === 'string', !o.q, delete o.z, x === 'a'] + ''; }"
     "function c(x, y) { return [x < y, x <= y, x > y, x >= y, x == y] + ''; }"
     "var r = []; for (var i = 0; i < 30; i++) r.push(k({a: i, z: 1}, i % 2 ? 'a' : 'b'), c('a' + i, 'a1' + (i % 3)), c(i, 'x'), c(i, '' + i));"
     "print(r.join('|'));"},
    {"iterators and their loops",
     "function s(a) { var t = 0; for (var v of a) t += v; for (var k in {p: 1, q: 2}) t += k.length; return t; }"
     "function w(n) { var t = 0; while (n-- > 0) t += n; return t; }"
     "var r = []; for (var i = 0; i < 30; i++) r.push(s([i, i + 1, 2]), w(i)); print(r.join());"},
    {"try and catch in the callee and further out",
     "function t(a) { try { if (a % 4 === 0) throw new Error('x' + a); return 'ok' + a; } catch (e) { return e.message; } finally { a++; } }"
     "function u(a) { if (a % 5 === 0) throw new TypeError('u' + a); return a > 10; }"
     "var r = []; for (var i = 0; i < 30; i++) { r.push(t(i)); try { r.push(u(i)); } catch (e) { r.push(e.name + e.message); } } print(r.join());"},
    {"calls through the executor from a callee",
     "var b = function (a) { return this.v + a; }.bind({v: 7}); function n(a) { return [Math.max(a, 3), String(a), b(a), [a].concat([a > 2])].join(':'); }"
     "function m(a) { return n(a) + (a === 3); } var r = []; for (var i = 0; i < 30; i++) r.push(m(i)); print(r.join('|'));"},
    {"many registers, var locals read before their first write",
     "function v(a, b) { var x0, x1, x2, x3, x4, x5, x6, x7, x8, x9, x10, x11; if (a > 5) { x11 = a; x9 = b; }"
     " var t = [a + b, a * b, a - b, a + 1, b + 1, a + 2, b + 2, a + 3]; let q; if (a % 3) q = t[1];"
     " return [x0, x8, x9, x10, x11, t.length, typeof x7, q].join(); }"
     "var r = []; for (var i = 0; i < 30; i++) r.push(v(i, i % 4), v(i)); print(r.join('|'));"},
    {"recursion answering booleans",
     "function even(n) { return n === 0 ? true : odd(n - 1); } function odd(n) { return n === 0 ? false : even(n - 1); }"
     "var r = []; for (var i = 0; i < 40; i++) r.push(even(i), odd(i + 3)); print(r.join());"},
    // The executor entering machine code again between direct calls: a getter, a built-in's
    // callback and a generator's body, each calling on with fewer, as many and more arguments
    // than parameters, an arguments object, rest parameters and a loop in the callee.
    {"getters, callbacks and generators between direct calls",
     "function f(a, b) { return a + (b === undefined ? 0 : b); } function g(x) { return f(x) + f(x, 1) + f(x, 2, 3); }"
     "function h() { return arguments.length + f(arguments[0], arguments[1]); } function q(a, ...r) { return r.length + g(a); }"
     "function w(n) { var t = 0; for (var i = 0; i < n; i++) t += f(i, n); return t; }"
     "var o = {get p() { return g(this.v) + h(this.v, 1, 2) + w(this.v); }, v: 3};"
     "function* gen(n) { for (var i = 0; i < n; i++) yield g(i) + q(i, i, i) + w(i); }"
     "var r = []; for (var i = 0; i < 30; i++) { o.v = i; r.push(o.p, [i, i + 1].map(g).join('/'), [...gen(3)].join('/'), q(i), h(i));"
     " try { [i].forEach(function (x) { if (x % 7 === 3) throw new Error('e' + w(x)); }); } catch (e) { r.push(e.message); } }"
     "print(r.join());"},
};

TEST(JitSchnell, CalleesReachingTheExecutorAgreeWithTheBytecodeTier) { alle(RAHMEN, sizeof RAHMEN / sizeof RAHMEN[0]); }

// Call sites taking their callee by the memo of the last one met: callees replaced half-way (by
// another function, a closure of the same body, a built-in, a bound function, no function),
// several callees through one site, closures of two bodies made and dropped in turn so that an
// address comes back after a collection, a throw through several frames, a callee whose own code
// leaves for the executor half-way, and methods read from prototypes that change.
const Fall MEMO[] = {
    {"callees replaced half-way",
     "function f(a) { return a + 1; } function g(a) { return 'g' + a; } function mk(k) { return function (a) { return k * a; }; }"
     "var h = f, r = []; for (var i = 0; i < 60; i++) {"
     " if (i === 10) h = g; if (i === 20) h = mk(2); if (i === 25) h = mk(3); if (i === 30) h = Math.abs;"
     " if (i === 35) h = f.bind(null); if (i === 40) h = 7; if (i === 45) h = f;"
     " try { r.push(h(i)); } catch (e) { r.push(e.name); } } print(r.join());"},
    {"several callees through one site, method and plain",
     "function A() {} A.prototype.m = function (x) { return x + 1; }; function B() {} B.prototype.m = function (x) { return this === b ? x * 2 : -1; };"
     "var a = new A(), b = new B(), c = {m: function (x) { 'use strict'; return typeof this + x; }}, d = {m: (x) => x - 1}, e = {m: function () { return arguments.length; }};"
     "var os = [a, b, c, d, e], r = []; for (var i = 0; i < 80; i++) { var o = os[i % 5]; r.push(o.m(i));"
     " if (i === 50) A.prototype.m = function (x) { return 'new' + x; }; if (i === 60) delete B.prototype.m; try { r.push(os[i % 2].m(i)); } catch (err) { r.push(err.name); } }"
     "print(r.join());"},
    {"closures of two bodies made and dropped in turn",
     "function p(k) { return function (a) { return a + k; }; } function q(k) { return function (a) { return 'q' + (a * k); }; }"
     "function call(f, a) { return f(a); } var r = [];"
     "for (var i = 0; i < 200; i++) { var f = i % 3 ? p(i) : q(i); var junk = [{x: i}, [i, i], 'j' + i]; r.push(call(f, i), junk.length); } print(r.join());"},
    {"a throw through several frames",
     "function c(n) { if (n % 4 === 3) throw new RangeError('c' + n); return n; } function b(n) { try { return c(n) + 1; } finally { n = -1; } }"
     "function a(n) { return b(n) * 2; } var r = [];"
     "for (var i = 0; i < 40; i++) { try { r.push(a(i)); } catch (e) { r.push(e.name + e.message); } } print(r.join());"},
    {"a callee whose code leaves for the executor half-way",
     "function s(x, y) { return x + y; } function t(x) { var v = s(x, 1); return typeof v + v; } var r = [], ws = [1, 2.5, 'a', null, {}, [], undefined];"
     "for (var i = 0; i < 50; i++) r.push(t(i < 20 ? i : ws[i % ws.length])); print(r.join());"},
    {"method calls on objects and on primitives through one site",
     "String.prototype.m = function (x) { return typeof this + this.length + x; }; Number.prototype.m = function (x) { 'use strict'; return typeof this + x; };"
     "Boolean.prototype.m = function () { return this instanceof Boolean; }; function K(v) { this.v = v; } K.prototype.m = function (x) { return this.v + x; };"
     "var o = {m: function (x) { return this === o ? 'o' + x : 'bad'; }, in: {k: new K(7)}}; var xs = [new K(1), 'abc', o, new K(2), 'de'], ys = [5, true, new K(3), null];"
     "var r = []; for (var i = 0; i < 70; i++) { var x = xs[i % xs.length], y = ys[i % ys.length]; r.push(x.m(i), o.in.k.m(i));"
     " try { r.push(y.m(i)); } catch (e) { r.push(e.name); } } print(r.join());"},
    {"callees wanting no register set past their arguments, after frames that left words behind",
     "function fill(a, b, c) { var x = [a, b], y = {c: c}, z = 'z' + a; return x.length + z.length + y.c; }"
     "function none() { let t; var k = typeof t; return k + arguments.length; }"
     "var g = 0; function vars() { if (g > 5) { var q = 1; } return typeof q + typeof w; var w; }"
     "function one(a) { if (a > 50) { var q = 1; } return typeof q + a; }"
     "function two(a, b) { var s; return [a, b, s, typeof s].join(); } var o = {m: none, v: vars};"
     "var r = []; for (var i = 0; i < 40; i++) r.push(fill(i, {}, [i]), none(), vars(), fill(i, i, i), o.m(), o.v(), fill(i, 1, 2), one(i),"
     " two(i), two(i, i), two(i, i, i), none(i));"
     "print(r.join());"},
};

TEST(JitSchnell, CallSitesTakingTheirCalleeByItsMemoAgreeWithTheBytecodeTier) { alle(MEMO, sizeof MEMO / sizeof MEMO[0]); }

// Without the collector's stress, as the recursion through new.
TEST(JitSchnell, RecursionThroughMethodCallsReachesTheDepthLimitAsTheBytecodeTierDoes) {
    gleich({"method calls to the depth limit",
            "var o = {d: function (n) { return n === 0 ? 0 : 1 + this.d(n - 1); }}; function e(n) { return n === 0 ? 0 : 1 + e(n - 1); } var r = [];"
            "for (var i = 0; i < 3; i++) { try { r.push(o.d(1e6)); } catch (err) { r.push(err.name, err.message); }"
            " try { r.push(e(1e6)); } catch (err) { r.push(err.name); } r.push(o.d(100), e(100)); } print(r);"});
}

void keine_pause(uint64_t, const interp::PauseHook*) {}

// A run with the step budget given and, with pause, a pause time pending far ahead, so that every
// direct call takes its step through the budget's long way (the stop and pause words set).
Lauf laufen_budget(const char* src, bool mit_jit, uint64_t steps, bool pause) {
    jit::jit_installieren();
    jit::jit_schwelle(mit_jit ? 1 : 0xFFFFFFFFu);
    jit::jit_schwelle_fn(mit_jit ? 1 : 0xFFFFFFFFu);
    js_host::Host* h = js_host::host_open(1);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(js_host::host_new_realm(*h));
    const uint32_t depth = h->ctx.depth;
    h->steps = steps;
    if (pause) {
        interp::ctx_set_pause(h->realm, &keine_pause, 0);
        interp::ctx_pause_bis(h->realm, interp::budget_now_us() + 3600000000ull);
    }
    js_host::Outcome o = js_host::host_run_script(*h, src);
    EXPECT_EQ(h->ctx.depth, depth) << src;
    // Where the steps ran out: the tiers count alike, so the state left behind is the same.
    if (o.end == js_host::End::BUDGET) {
        h->steps = js_host::DEFAULT_STEPS;
        (void)js_host::host_run_script(*h, "print(n);");
    }
    Lauf l{o.end, h->printed, o.message, 0, 0, 0, 0, 0};
    if (const auto* js = reinterpret_cast<const jit::JitState*>(h->bcs.jit)) l.uebersetzt = jit::jit_n_rumpfe(js);
    js_host::host_close(h);
    jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    return l;
}

// Direct calls between translated bodies take the executor's budget step on every path: run to
// the end with a pause pending, and run out of steps deep in a chain of such calls, with and
// without the pause, ending as the bytecode tier does.
TEST(JitSchnell, DirectCallsTakeTheBudgetStepAsTheBytecodeTierDoes) {
    const char* kette = "function leaf(x) { return x + 1; } function mid(x) { return leaf(x) + leaf(x + 1); }";
    const std::string fertig = std::string(kette) + "var t = 0; for (var i = 0; i < 3000; i++) t += mid(i); print(t);";
    const std::string endlos = std::string(kette) + "var n = 0; while (true) n = mid(n) % 100003;";
    for (bool pause : {false, true}) {
        Lauf bc = laufen_budget(fertig.c_str(), false, js_host::DEFAULT_STEPS, pause);
        Lauf jit = laufen_budget(fertig.c_str(), true, js_host::DEFAULT_STEPS, pause);
        EXPECT_EQ(int(bc.end), int(js_host::End::COMPLETED)) << pause;
        EXPECT_EQ(int(jit.end), int(bc.end)) << pause << jit.message;
        EXPECT_EQ(jit.printed, bc.printed) << pause;
        EXPECT_GT(jit.uebersetzt, 0u) << pause;
        for (uint64_t steps : {uint64_t(5000), uint64_t(30000)}) {
            bc = laufen_budget(endlos.c_str(), false, steps, pause);
            jit = laufen_budget(endlos.c_str(), true, steps, pause);
            EXPECT_EQ(int(bc.end), int(js_host::End::BUDGET)) << pause << steps;
            EXPECT_EQ(int(jit.end), int(bc.end)) << pause << steps;
            EXPECT_EQ(jit.message, bc.message) << pause << steps;
            EXPECT_EQ(jit.printed, bc.printed) << pause << steps;
        }
    }
}

// The context's call counter counts the calls machine code makes, as the bytecode tier counts its own.
TEST(JitSchnell, CallsFromMachineCodeAreCounted) {
    const char* src = "function leaf(x) { return x + 1; } var o = {m: leaf}; var t = 0;"
                      "for (var i = 0; i < 5000; i++) t += leaf(i) + o.m(i) + leaf.call(null, i); print(t);";
    const Lauf bc = laufen(src, false), mc = laufen(src, true);
    EXPECT_EQ(mc.printed, bc.printed);
    EXPECT_GE(bc.rufe, 10000u);
    EXPECT_GE(mc.rufe, 10000u) << "the bytecode tier counted " << bc.rufe;
}

void pause_stoppt(uint64_t realm, const interp::PauseHook*) { interp::ctx_abbruch(reinterpret_cast<val::Realm*>(realm), 1); }

// n where the step budget ran out, on the tree evaluator (stufe 0), the bytecode tier (1) or the
// JIT (2); with stoppen a pause due at once whose callback asks for a stop.
std::string n_nach_budget(const char* src, int stufe, uint64_t steps, bool stoppen = false) {
    jit::jit_installieren();
    jit::jit_schwelle(stufe == 2 ? 1 : 0xFFFFFFFFu);
    jit::jit_schwelle_fn(stufe == 2 ? 1 : 0xFFFFFFFFu);
    js_host::Host* h = js_host::host_open(stufe == 0 ? 0 : 1);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(js_host::host_new_realm(*h));
    h->steps = steps;
    if (stoppen) {
        interp::ctx_set_pause(h->realm, &pause_stoppt, reinterpret_cast<uint64_t>(h->realm));
        interp::ctx_pause_bis(h->realm, 1);
    }
    js_host::Outcome o = js_host::host_run_script(*h, src);
    // A stop is the budget's error thrown, the budget itself not spent.
    EXPECT_EQ(int(o.end), int(stoppen ? js_host::End::THREW : js_host::End::BUDGET)) << src << " " << stufe << " " << steps;
    EXPECT_EQ(o.message, "the script ran past the budget it was given") << src << " " << stufe;
    interp::ctx_pause_bis(h->realm, 0);
    // The jobs an endless async loop left queued run after the print until this budget ends them.
    h->steps = 1000000;
    (void)js_host::host_run_script(*h, "print(n);");
    std::string n = h->printed;
    js_host::host_close(h);
    jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    return n;
}

// Each tier runs out of steps where it always did, a generator or an async function resumed
// mid-budget included, for budgets of 1 and around the clock interval. (The tree evaluator takes
// one step more per turn of the generator's loop.)
TEST(JitSchnell, TheStepBudgetRunsOutWhereItAlwaysDidOnEveryTier) {
    struct Fall {
        const char* src;
        uint64_t steps;
        const char* n[3];  // tree, bytecode, JIT
    };
    const char* schleife = "var n = 0; function f(x) { return x + 1; } for (;;) n = f(n);";
    const char* gen = "var n = 0; function* g() { for (;;) yield n++; } var it = g(); for (;;) it.next();";
    const char* async = "var n = 0; async function a() { for (;;) { await null; n++; } } a(); a();";
    const Fall faelle[] = {
        {schleife, 1, {"1\n", "1\n", "1\n"}},
        {schleife, 4096, {"2048\n", "2048\n", "2048\n"}},
        {schleife, 4097, {"2049\n", "2049\n", "2049\n"}},
        {schleife, 8193, {"4097\n", "4097\n", "4097\n"}},
        {gen, 1, {"0\n", "1\n", "1\n"}},
        {gen, 4096, {"1365\n", "2048\n", "2048\n"}},
        {gen, 8193, {"2731\n", "4097\n", "4097\n"}},
        {async, 4096, {"408\n", "408\n", "408\n"}},
        {async, 8193, {"818\n", "818\n", "818\n"}},
    };
    for (const Fall& f : faelle)
        for (int stufe : {0, 1, 2})
            EXPECT_EQ(n_nach_budget(f.src, stufe, f.steps), f.n[stufe]) << f.src << " " << stufe << " " << f.steps;
    // A stop asked for by a pause callback ends the run at the next step.
    for (int stufe : {0, 1, 2}) EXPECT_EQ(n_nach_budget(schleife, stufe, 100000, true), "128\n") << stufe;
}

// Back-edges of translated loops take the executor's step too: the steps run out at the same
// count of turns, with and without a pause pending, whatever the count is (the last step given
// back when none is left).
TEST(JitSchnell, LoopBackEdgesTakeTheBudgetStepAsTheBytecodeTierDoes) {
    const char* const schleifen[] = {
        "var n = 0; function f() { while (true) n++; } f();",
        "var n = 0; function f() { for (;;) { n = (n + 3) | 0; } } f();",
        "var n = 0; function f() { for (var i = 0; ; i++) for (var j = 0; j < 7; j++) n += j; } f();",
    };
    for (const char* src : schleifen)
        for (bool pause : {false, true})
            for (uint64_t steps : {uint64_t(4095), uint64_t(4096), uint64_t(4097), uint64_t(20011)}) {
                Lauf bc = laufen_budget(src, false, steps, pause);
                Lauf jit = laufen_budget(src, true, steps, pause);
                EXPECT_EQ(int(bc.end), int(js_host::End::BUDGET)) << src << pause << steps;
                EXPECT_EQ(int(jit.end), int(bc.end)) << src << pause << steps;
                EXPECT_EQ(jit.message, bc.message) << src << pause << steps;
                EXPECT_EQ(jit.printed, bc.printed) << src << pause << steps;
            }
}

// Back-edges of translated loops take the executor's budget step in place: the steps run out at
// the same iteration as in the bytecode tier, with and without a pause pending, across clock
// intervals too.
TEST(JitSchnell, BackEdgesTakeTheBudgetStepAsTheBytecodeTierDoes) {
    const char* fertig = "var n = 0; function lauf() { for (var i = 0; i < 20000; i++) n = (n + i) % 1009; } lauf(); print(n);";
    const char* endlos = "var n = 0; function lauf() { for (;;) n = n + 1; } lauf();";
    for (bool pause : {false, true}) {
        Lauf bc = laufen_budget(fertig, false, js_host::DEFAULT_STEPS, pause);
        Lauf jit = laufen_budget(fertig, true, js_host::DEFAULT_STEPS, pause);
        EXPECT_EQ(int(bc.end), int(js_host::End::COMPLETED)) << pause;
        EXPECT_EQ(int(jit.end), int(bc.end)) << pause << jit.message;
        EXPECT_EQ(jit.printed, bc.printed) << pause;
        EXPECT_GT(jit.uebersetzt, 0u) << pause;
        for (uint64_t steps : {uint64_t(5000), uint64_t(30000)}) {
            bc = laufen_budget(endlos, false, steps, pause);
            jit = laufen_budget(endlos, true, steps, pause);
            EXPECT_EQ(int(bc.end), int(js_host::End::BUDGET)) << pause << steps;
            EXPECT_EQ(int(jit.end), int(bc.end)) << pause << steps;
            EXPECT_EQ(jit.message, bc.message) << pause << steps;
            EXPECT_EQ(jit.printed, bc.printed) << pause << steps;
        }
    }
}

// Without the collector's stress, as the recursion through new.
TEST(JitSchnell, RecursionThroughCallReachesTheDepthLimitAsTheBytecodeTierDoes) {
    gleich({"call to the depth limit",
            "function d(n) { return n === 0 ? 0 : 1 + d.call(null, n - 1); } var r = [];"
            "for (var i = 0; i < 3; i++) { try { r.push(d.call(null, 1e6)); } catch (e) { r.push(e.name, e.message); } r.push(d.call(null, 100)); } print(r);"});
}

TEST(JitSchnell, PropertyAddsAgreeWithTheBytecodeTier) { alle(ANFUEGEN, sizeof ANFUEGEN / sizeof ANFUEGEN[0]); }
// Translated after the sites' add forms were filled: the add ahead of the store's fast path.
TEST(JitSchnell, PropertyAddsFromFilledFormsAgreeWithTheBytecodeTier) {
    alle(ANFUEGEN, sizeof ANFUEGEN / sizeof ANFUEGEN[0], 3);
}

TEST(JitSchnell, NameStoresAgreeWithTheBytecodeTier) {
    beide_schwellen(SPEICHERN);
}

TEST(JitSchnell, NamesOfEnclosingFunctionsAgreeWithTheBytecodeTier) { alle(NAMEN, sizeof NAMEN / sizeof NAMEN[0]); }

// Name reads whose sites keep only the hit their cache showed and call the unit's shared routine
// for the rest, and prototype reads whose general walk is shared: every case that must leave the
// inline hit (a global deleted, made a getter, shadowed; a dead zone ending; a binding added by
// eval or shown by a with object; a prototype replaced or given a getter) answers as the
// bytecode tier does, from empty and from filled caches.
const Fall LESEN[] = {
    {"a global property read, deleted and made a getter",
     "globalThis.g = 1; function f() { return g; } var r = [];"
     "for (var i = 0; i < 24; i++) { if (i == 8) delete globalThis.g;"
     "  if (i == 12) Object.defineProperty(globalThis, 'g', {get() { return 'getter'; }, configurable: true});"
     "  if (i == 18) { delete globalThis.g; globalThis.g = 'back'; } try { r.push(f()); } catch (e) { r.push(e.name); } } print(r);"},
    {"globals read from closures one, two and three levels in, each changed, deleted and made a getter between calls",
     "globalThis.gv = 'v'; let gl = 'l'; function mk(d) { var p = d; if (d == 1) return function () { p++; return gv + gl + p; };"
     "  if (d == 2) return (function () { var q = 0; return function () { q++; p++; return gv + gl + p + q; }; })();"
     "  return (function () { var q = 0; return (function () { var s = 0; return function () { s++; q++; return gv + gl + p + q + s; }; })(); })(); }"
     "var fs = [mk(1), mk(2), mk(3)], r = []; for (var i = 0; i < 30; i++) { if (i == 10) { gv = 'w'; gl = 'm'; }"
     "  if (i == 15) delete globalThis.gv; if (i == 20) Object.defineProperty(globalThis, 'gv', {get() { return 'acc'; }, configurable: true});"
     "  for (var k = 0; k < 3; k++) { try { r.push(fs[k]()); } catch (e) { r.push(e.name); } } } print(r.join());"},
    {"one read and one write site meeting plain objects, functions, RegExps, arrays, a Date, a Map and a built-in function",
     "function rd(o) { return o.lastIndex; } function wr(o, v) { o.lastIndex = v; return o.lastIndex; } function F() {} F.lastIndex = 'fn';"
     "var os = [{lastIndex: 1}, F, /a/g, [1, 2], new Date(0), new Map(), Math.max, {lastIndex: 2, b: 3}], r = [];"
     "for (var i = 0; i < 48; i++) { var o = os[i % os.length]; r.push(String(rd(o))); if (i % 3 == 0) r.push(String(wr(o, i))); } print(r.join());"},
    {"a global let read in its dead zone and after",
     "function f() { try { return z; } catch (e) { return e.name; } } var r = [];"
     "for (var i = 0; i < 10; i++) r.push(f()); let z = 5; for (var i = 0; i < 10; i++) { if (i == 6) z = 'six'; r.push(f()); } print(r);"},
    {"a local binding read beside a with object that has the name or not",
     "function mk(o) { var v = 'local'; return function () { var r = []; for (var k = 0; k < 3; k++) r.push(v); with (o) r.push(v); return r.join(); }; }"
     "var g1 = mk({}), g2 = mk({v: 'with'}); var out = []; for (var i = 0; i < 10; i++) out.push(g1(), g2()); print(out);"},
    {"eval adds a binding that shadows a global halfway through a loop",
     "var q = 1; function f(i) { var r = []; for (var k = 0; k < 4; k++) { if (i == 5 && k == 2) eval('var q = 9'); r.push(q); } return r.join(); }"
     "var out = []; for (var i = 0; i < 8; i++) out.push(f(i)); print(out);"},
    {"globals, a function's own bindings and closures two levels out in one body",
     "var G = 3; let L = 4; function outer(a) { var b = a * 2; return function mid() { var c = b + 1;"
     "  return function inner(n) { var s = 0; for (var i = 0; i < n; i++) s += G + L + a + b + c + i; return s; }; }; }"
     "var r = []; for (var j = 0; j < 6; j++) { r.push(outer(j)()(j + 3)); if (j == 3) G = 'x'; } print(r);"},
    {"a method found six prototypes up, replaced nearer and made a getter",
     "function C() {} var p = C.prototype; for (var d = 0; d < 5; d++) { p = Object.create(p); }"
     "C.prototype.m = function () { return 'deep'; }; var o = Object.create(p); var r = [];"
     "for (var i = 0; i < 30; i++) { if (i == 10) Object.getPrototypeOf(o).m = function () { return 'near'; };"
     "  if (i == 20) { delete Object.getPrototypeOf(o).m; Object.defineProperty(C.prototype, 'm', {get() { return function () { return 'got'; }; }}); }"
     "  r.push(o.m()); } print(r);"},
    {"prototype reads of receivers of several layouts through one site",
     "function A(k) { if (k & 1) this.x = k; if (k & 2) this.y = k; } A.prototype.v = 'pv'; Object.prototype.w = 'ow';"
     "var r = []; for (var i = 0; i < 40; i++) { var o = new A(i); r.push(o.v + o.w + (o.x | 0)); if (i == 30) A.prototype.v = 'pv2'; } print(r.join());"},
    {"one read site between prototype hits and own properties of several layouts, the key then put on a middle prototype",
     "function B() {} B.prototype.m = 'pm'; function C() {} C.prototype = Object.create(B.prototype);"
     "function mk(i) { if (i % 3 == 0) return new C(); var o = {a: 1}; if (i & 1) o.b = 2;"
     "  if (i & 4) { o.c = 3; o.d = 4; o.e = 5; o.f = 6; o.g = 7; o.h = 8; o.j = 9; o.l = 10; } o.m = 'own' + i; return o; }"
     "function rd(o) { return o.m; } var r = [];"
     "for (var i = 0; i < 90; i++) { if (i == 45) for (var q = 0; q < 12; q++) C.prototype['k' + q] = q;"
     "  if (i == 60) C.prototype.m = 'mid'; if (i == 75) delete C.prototype.m; r.push(rd(mk(i))); } print(r.join());"},
    {"typed-array lengths read in several functions, one view given an own length",
     "function f(a) { var s = 0; for (var i = 0; i < 30; i++) s += a.length; return s; }"
     "function g(a) { var s = 0; for (var i = 0; i < 30; i++) s += a.length * 2; return s; }"
     "var t = new Int8Array(5), u = new Float64Array(3), r = [];"
     "for (var k = 0; k < 10; k++) { r.push(f(k & 1 ? t : u), g(k & 1 ? u : t)); if (k == 5) Object.defineProperty(t, 'length', {value: 99}); }"
     "print(r.join());"},
    {"typed-array lengths of views with own keys beside the length, one then given an own length, one a getter",
     "function f(a) { var s = 0; for (var i = 0; i < 20; i++) s += a.length; return s; }"
     "var vs = [], r = []; for (var j = 0; j < 6; j++) { var v = new Uint8Array(j + 1); for (var q = 0; q < j * 7; q++) v['k' + q] = q; vs.push(v); }"
     "for (var k = 0; k < 12; k++) { for (var j = 0; j < vs.length; j++) r.push(f(vs[j]));"
     "  if (k == 4) Object.defineProperty(vs[5], 'length', {value: 7}); if (k == 6) Object.defineProperty(vs[3], 'length', {get: function () { return 'g'; }});"
     "  if (k == 8) { delete vs[5].length; vs[4].len = 1; } } print(r.join());"},
    {"typed-array lengths of every kind, read inline after an early read, while the chain is redefined and views are made",
     "var warm = new Int8Array(2).length, r = [], TAp = Object.getPrototypeOf(Int8Array.prototype), d = Object.getOwnPropertyDescriptor(TAp, 'length');"
     "var kinds = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, Uint32Array, Float32Array, Float64Array];"
     "var vs = kinds.map(function (K, i) { return new K(i + 1); });"
     "function len(x) { return x.length; } function sum(x) { var s = 0; for (var i = 0; i < 6; i++) s += x.length; return s; }"
     "function all() { var o = []; for (var k = 0; k < vs.length; k++) o.push(len(vs[k])); return o.join('/'); }"
     "for (var t = 0; t < 18; t++) {"
     "  if (t == 2) Object.defineProperty(vs[1], 'length', {value: 'own'});"
     "  if (t == 3) Object.defineProperty(TAp, 'length', {get: function () { return 'g' + this.byteLength; }, configurable: true});"
     "  if (t == 4) Object.defineProperty(TAp, 'length', d); if (t == 5) delete TAp.length;"
     "  if (t == 6) Object.defineProperty(TAp, 'length', {value: 'data', configurable: true, writable: true});"
     "  if (t == 7) Object.defineProperty(TAp, 'length', d); if (t == 8) Object.setPrototypeOf(vs[2], Int32Array.prototype);"
     "  if (t == 9) Object.setPrototypeOf(vs[3], {length: 'p'}); if (t == 10) Object.setPrototypeOf(Float32Array.prototype, {length: 'mid'});"
     "  if (t == 11) Object.setPrototypeOf(Float32Array.prototype, TAp); if (t == 12) $262.detachArrayBuffer(vs[8].buffer);"
     "  if (t == 13) Object.defineProperty(Uint16Array.prototype, 'length', {value: 'kind', configurable: true});"
     "  if (t == 14) delete Uint16Array.prototype.length; if (t == 15) Object.freeze(TAp);"
     "  if (t & 1) vs[0] = new Int8Array(t); r.push(all(), sum(vs[t % 9]), len([t]), len('ab')); }"
     "print(r.join());"},
    {"typed-array lengths through prototypes made and dropped between collections, one chain proved, the next not",
     "var TAp = Object.getPrototypeOf(Int8Array.prototype), fake = {length: 'fake'}, r = [];"
     "function len(x) { return x.length; }"
     "for (var t = 0; t < 48; t++) { var v = new (t % 3 ? Uint8Array : Float32Array)(t % 5 + 1);"
     "  Object.setPrototypeOf(v, Object.create(t & 1 ? fake : TAp)); r.push(len(v), len(new Int32Array(2)));"
     "  if (t % 6 == 5) { var g = []; for (var q = 0; q < 3000; q++) g.push({q: q}); } }"
     "print(r.join());"},
};

// Closure reads served at the binding's fixed slot (the site's own environment) or through the
// site's way memo (further out), and writes at the fixed slot: a binding changed by an inner function during the loop, past
// and among the inline slots, a dead zone ending, per-iteration bindings of loop closures, a
// parameter an arguments object maps, a with object in between gaining and losing the name.
const Fall WEGE[] = {
    {"bindings of an enclosing function changed by inner functions while loops read them",
     "function Grid(w) { var a0 = 1, a1 = 2, a2 = 3, a3 = 4, width = w, touched = 0, inl = 5;"
     "  function bump() { width++; touched += 2; }"
     "  function sweep(n) { var s = 0; for (var i = 0; i < n; i++) { s += width + inl; if (i % 10 == 9) bump(); } return s; }"
     "  function deep() { return (function () { var q = 0; for (var i = 0; i < 30; i++) { q += width * 2 + touched + a2; if (i == 15) width = -1; } return q; })(); }"
     "  this.run = function () { return [sweep(100), width, touched, deep(), width].join(); }; }"
     "var g = new Grid(3), r = []; for (var k = 0; k < 6; k++) r.push(g.run()); print(r.join(' '));"},
    {"a closure read in its dead zone, then after the binding is initialised",
     "function tdz(m) { var seen = []; function rd() { return x; }"
     "  for (var i = 0; i < 20; i++) { try { seen.push(rd()); } catch (e) { seen.push(e.name); } if (i == m) break; }"
     "  let x = m; for (var i = 0; i < 10; i++) seen.push(rd()); return seen.slice(m - 1, m + 3).join(); }"
     "var r = []; for (var k = 2; k < 9; k++) r.push(tdz(k)); print(r.join(' '));"},
    {"closures made in loops, each reading its own iteration's bindings",
     "function loops(n) { var fs = []; for (let k = 0; k < n; k++) { let v = k * 3; fs.push(function () { return v + k; }); }"
     "  var s = 0; for (var r = 0; r < 3; r++) for (var j = 0; j < fs.length; j++) s += fs[j](); return s; }"
     "function blocks(n) { var s = 0; for (var i = 0; i < n; i++) { let z = i; { let y = z + 1; s += (function () { return y + z; })(); } } return s; }"
     "var r = []; for (var k = 10; k < 16; k++) r.push(loops(k), blocks(k)); print(r.join());"},
    {"a parameter read from an inner function, then mapped by its arguments object",
     "function mapped(a, b, m) { function g() { return a + b; } var s = 0;"
     "  for (var i = 0; i < 30; i++) { if (i == m) arguments[0] = 1000; s += g(); } return s; }"
     "var r = []; for (var k = 0; k < 6; k++) r.push(mapped(k, 2, k * 5)); print(r.join());"},
    {"a with object between the site and the binding gains and loses the name",
     "function withs(o) { var x = 'outer', t = []; function mk() { with (o) { return function () { return x; }; } } var f = mk();"
     "  for (var i = 0; i < 20; i++) { if (i == 10) o.x = 'obj'; if (i == 15) delete o.x; if (i % 5 == 0 || i == 11) t.push(f()); } return t.join(); }"
     "var r = []; for (var k = 0; k < 5; k++) r.push(withs({})); print(r.join(' '));"},
    {"two closures of one maker reading its bindings alternately, and closures made per iteration",
     "function mk(w) { var width = w, rows = w * 2; return function (k) { var s = 0; for (var i = 0; i < width; i++) s += rows + i + k; return s; }; }"
     "var f = mk(3), g = mk(5), r = []; for (var j = 0; j < 40; j++) r.push((j & 1 ? f : g)(j));"
     "var fs = []; for (let q = 0; q < 6; q++) { let lim = q + 2; fs.push(function () { var s = 0; for (var i = 0; i < lim; i++) s += q; return s; }); }"
     "for (var j = 0; j < 24; j++) r.push(fs[j % 6]()); print(r.join());"},
    {"an inner function called many times, directly, through call and from a native caller",
     "function Maker(w) { var width = w, height = w + 1;"
     "  function step(k) { var s = 0; for (var i = 0; i < width; i++) s += i * height + k; return s; }"
     "  this.run = function (m) { var t = 0; for (var k = 0; k < m; k++) { if (k % 3 == 0) t += step(k); else if (k % 3 == 1) t += step.call(null, k); else t += [k].map(step)[0]; } if (m == 20) width = 2; return t; }; }"
     "var a = new Maker(5), b = new Maker(7), r = []; for (var j = 0; j < 40; j++) r.push(a.run(j), b.run(j)); print(r.join());"},
    {"a body var joining the function environment its parameter closures read through, shadowing the outer binding",
     "function outer() { var x = 'o';"
     "  function big(k, f = function () { var s = ''; for (var i = 0; i < 3; i++) s += x; return s; }, r = f() + f()) { var x = 'l' + k; return r + '|' + f(); }"
     "  var out = []; for (var j = 0; j < 6; j++) out.push(big(j)); return out.join(' '); }"
     "print(outer()); print(outer());"},
    {"outer bindings read past a function of twenty bindings whose key bits other names set, and past one gaining them",
     "function outer() { var o0 = 'o0', o1 = 'o1', o2 = 'o2', o3 = 'o3', o4 = 'o4', o5 = 'o5', o6 = 'o6', o7 = 'o7';"
     "  function mid(n) { var m0 = 0, m1 = 1, m2 = 2, m3 = 3, m4 = 4, m5 = 5, m6 = 6, m7 = 7, m8 = 8, m9 = 9, m10 = 10, m11 = 11, m12 = 12, m13 = 13, m14 = 14, m15 = 15, m16 = 16, m17 = 17, m18 = 18, m19 = 19;"
     "    function inner(i) { var s = ''; for (var k = 0; k < 2; k++) s += o0 + o1 + o2 + o3 + o4 + o5 + o6 + o7 + m7; return s + i; }"
     "    var r = []; for (var i = 0; i < n; i++) r.push(inner(i)); return r.join(); }"
     "  function big(f = function () { var s = ''; for (var k = 0; k < 2; k++) s += o0 + o1 + o2 + o3 + o4 + o5 + o6 + o7; return s; }, r = f() + f(), p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11) {"
     "    var o1 = 'l1', o3 = 'l3', o6 = 'l6'; return r + '|' + f(); }"
     "  return [mid(12), mid(3), big(), big()].join(' '); }"
     "print(outer()); print(outer());"},
    {"a with object around the reading loop, and one between the reading function and the binding, gaining the name",
     "function outer(o) { var x = 'outer'; return function () { var r = []; with (o) { for (var i = 0; i < 10; i++) { if (i == 4) o.x = 'obj' + i; if (i == 7) delete o.x; r.push(x); } } return r.join(); }; }"
     "function outer2(o) { var x = 'outer'; with (o) { var rd = function (k) { var r = []; for (var i = 0; i < 6; i++) { if (i == k) o.x = 'w' + i; r.push(x); } delete o.x; return r.join(); }; } return rd; }"
     "var f = outer({}), g = outer2({}), out = []; for (var j = 0; j < 8; j++) out.push(f(), g(j)); print(out.join(' '));"},
    {"writes to a function's own captured bindings: among and past the inline slots, a let, a const, a dead zone",
     "function w(n) { var a = 0, b = 1, c = 2, d = 3, e = 4; let f = 5; const k = 7; var t = [];"
     "  var get = function () { return a + b + c + d + e + f + k; };"
     "  for (var i = 0; i < n; i++) { a = i; e = e + i; f = f * 2 % 1000; if (i == n - 2) { try { k = 1; } catch (x) { t.push(x.name); } } }"
     "  try { z = 1; } catch (x) { t.push(x.name); } let z = 0; z = 4; t.push(get(), z, (function () { return z; })()); return t.join(); }"
     "var r = []; for (var j = 5; j < 12; j++) r.push(w(j * 7)); print(r.join(' '));"},
};

// Closure writes one or more environments out, through the site's way memo once the walk has
// filled it: a dead zone, a const, another function changing the binding, a with object in
// between, per-iteration bindings, several depths and a slot past the inline ones, a mapped
// parameter.
const Fall SCHREIBEN_WEGE[] = {
    {"a write to an outer let in its dead zone, then initialised",
     "function tdz() { var r = []; function w(i) { try { t = i; r.push('ok' + t); } catch (e) { r.push(e.name); } }  for (var i = 0; i < 4; i++) w(i); let t = 'set'; for (var i = 0; i < 4; i++) w(i); return r; }print(tdz());"},
    {"writes to a const two levels out throw",
     "function cst() { const c = 1; var r = []; function mid() { return function w(i) { try { c = i; } catch (e) { r.push(e.name); } r.push(c); }; }  var w = mid(); for (var i = 0; i < 5; i++) w(i); return r; }print(cst());"},
    {"a write one level out beside an inner function changing the binding",
     "function chg() { var n = 0; function bump() { n = n + 10; } function w(i) { for (var k = 0; k < 3; k++) { n = n + 1; if (k == i % 3) bump(); } return n; }  var r = []; for (var i = 0; i < 6; i++) r.push(w(i)); return r; }print(chg());"},
    {"a with object between the writing site and the binding gaining the name",
     "function wth(o) { var p = 'outer'; var r = [];  with (o) { var f = function (i) { for (var k = 0; k < 2; k++) p = 'v' + i + k; }; for (var i = 0; i < 5; i++) { f(i); r.push(p, o.p); if (i == 1) o.p = 'with'; } }  return r.concat(p); }print(wth({}));"},
    {"writes to per-iteration let bindings from closures of each iteration",
     "function per() { var fs = []; for (let i = 0; i < 4; i++) fs.push(function (d) { for (var k = 0; k < 3; k++) i = i + d; return i; });  var r = []; for (var j = 0; j < 3; j++) for (var q = 0; q < 4; q++) r.push(fs[q](q)); return r; }print(per());"},
    {"writes one, two and three levels out, one past the inline slots",
     "function deep() { var x = 1, a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, far = 'f';  return function () { var m = 0; return function () { var q = 1; return function (i) { for (var k = 0; k < 2; k++) { x = x + i; far = far + i; m = m + 1; } return x + far + m; }; }; }; }var g = deep()()(); var r = []; for (var i = 0; i < 6; i++) r.push(g(i)); print(r);"},
    {"an eval between two runs of a writing inner function",
     "function ev() { var v = 'outer'; return function (i) { if (i == 3) eval('var v = \"inner\"'); function w() { for (var k = 0; k < 2; k++) v = v + k; } w(); return v; }; }var f = ev(); var r2 = []; for (var i = 0; i < 6; i++) r2.push(f(i)); print(r2);"},
    {"a write to a parameter an arguments object maps",
     "function mapped(a) { var args = arguments; function w(i) { for (var k = 0; k < 2; k++) a = i + k; } var r = []; for (var i = 0; i < 5; i++) { w(i); r.push(a, args[0]); } return r; }print(mapped(9));"},
};

// Global reads from functions five to seven levels in, through the site's way memo: a global property
// changed, deleted and put back, redefined as an accessor, then shadowed by a top-level let; a
// with object on the way gaining and losing the name; an eval declaring it on the way; a function
// of many bindings on the way, which key bits alone do not pass; a closure's global reads from one
// start across calls (the start memo) while the global changes; top-level reads through the
// site's cell while the property is changed, deleted, put back, made an accessor and a read-only
// data property again, and shadowed by a top-level let, and one defined after the code was made.
const Fall GLOBAL_TIEF[] = {
    {"a closure's global reads from one start five levels in, the global changed, deleted, an accessor, read-only, shadowed by a let",
     "globalThis.Z = 'g'; globalThis.Y = 'y'; let lx = 'x';"
     "function mid() { var m3 = 3; return function () { var pa = 1; return function () { var pb = 2; return function () { var pc = 3;"
     "  return function (j) { var r = [], o = {}; function inner() { return Z + Y + lx + m3 + pa + pb + pc; }"
     "    for (var i = 0; i < 300; i++) { if (i == j) Z = 'z' + i; if (i == j + 5) delete globalThis.Z; if (i == j + 8) globalThis.Z = 'back';"
     "      if (i == j + 12) Object.defineProperty(globalThis, 'Y', {get() { return 'acc'; }, configurable: true});"
     "      if (i == j + 16) Object.defineProperty(globalThis, 'Y', {value: 'ro', writable: false, configurable: true});"
     "      if (i == j + 20) (0, eval)('let Z = \"lex\";'); o['k' + i] = i; try { r.push(inner()); } catch (e) { r.push(e.name); } } return r.join(); }; }; }; }; }"
     "var f = mid()()()(); print(f(10)); print(mid()()()()(99)); print(f(3));"},
    {"top-level reads through the cell: changed, deleted, put back, an accessor, read-only, shadowed by a let, one defined late",
     "globalThis.T = 1; globalThis.U = 'u'; function rd() { return T + U + V; } var r = [], s = [];"
     "for (var i = 0; i < 70; i++) { if (i == 8) globalThis.V = 'v'; if (i == 15) T = 'two';"
     "  if (i == 25) delete globalThis.T; if (i == 30) globalThis.T = 'back';"
     "  if (i == 35) Object.defineProperty(globalThis, 'U', {get() { return 'acc' + i; }, configurable: true});"
     "  if (i == 40) Object.defineProperty(globalThis, 'U', {value: 'ro', writable: false, configurable: true});"
     "  if (i == 50) (0, eval)('let T = \"lex\";'); if (i == 60) T = 'lex2'; try { r.push(rd()); } catch (e) { r.push(e.name); }"
     "  try { s.push(U + T); } catch (e) { s.push(e.name); } } print(r.join()); print(s.join());"},
    {"global properties read five levels in, changed, deleted, made an accessor, then shadowed by a let",
     "globalThis.G = 1; globalThis.H = 'h'; globalThis.K = 10;"
     "function l1() { return function () { return function () { return function () { return function (i) {"
     "  var s = 0; for (var k = 0; k < 3; k++) s += G + K; return s + H + i; }; }; }; }; }"
     "var f = l1()()()(), r = [];"
     "for (var i = 0; i < 120; i++) { if (i == 40) G = 2; if (i == 60) delete globalThis.K; if (i == 61) globalThis.K = 5;"
     "  if (i == 80) Object.defineProperty(globalThis, 'H', {get() { return 'acc'; }, configurable: true});"
     "  if (i == 100) (0, eval)('let G = 100;'); try { r.push(f(i)); } catch (e) { r.push(e.name); } }"
     "print(r.join());"},
    {"a with object six levels out gaining and losing the global name",
     "globalThis.W = 'g';"
     "function w1(o) { return function () { with (o) { return function () { return function () { return function () { return function (i) {"
     "  var s = ''; for (var k = 0; k < 2; k++) s += W; return s + i; }; }; }; }; } }; }"
     "var o = {}, g = w1(o)()()()(), t = [];"
     "for (var i = 0; i < 100; i++) { if (i == 50) o.W = 'w'; if (i == 80) delete o.W; t.push(g(i)); } print(t.join());"},
    {"an eval declaring the global's name in a function on the way, and a top-level let read seven levels in",
     "globalThis.E = 'g'; let L = 'l';"
     "function e1(c) { return function () { return function () { return function (i) { if (i == c) eval('var E = \"ev\"');"
     "  return function () { return function () { return function () { return function () {"
     "    var s = ''; for (var k = 0; k < 2; k++) s += E + L; return s; }; }; }; }; }; }; }; }"
     "var h = e1(70)()(), u = []; for (var i = 0; i < 100; i++) { if (i == 85) L = 'm'; u.push(h(i)()()()()); } print(u.join());"},
    {"globals read past a function of a hundred bindings whose key bits other names set, changed, made an accessor, shadowed",
     "globalThis.Q0 = 'a'; globalThis.Q1 = 'b'; globalThis.Q2 = 'c'; globalThis.Q3 = 'd'; globalThis.Q4 = 'e'; globalThis.Q5 = 'f';"
     "function big() { var v0 = 0, v1 = 1, v2 = 2, v3 = 3, v4 = 4, v5 = 5, v6 = 6, v7 = 7, v8 = 8, v9 = 9, v10 = 10, v11 = 11, v12 = 12, v13 = 13, v14 = 14, v15 = 15, v16 = 16, v17 = 17, v18 = 18, v19 = 19, v20 = 20, v21 = 21, v22 = 22, v23 = 23, v24 = 24, v25 = 25, v26 = 26, v27 = 27, v28 = 28, v29 = 29, v30 = 30, v31 = 31, v32 = 32, v33 = 33, v34 = 34, v35 = 35, v36 = 36, v37 = 37, v38 = 38, v39 = 39, v40 = 40, v41 = 41, v42 = 42, v43 = 43, v44 = 44, v45 = 45, v46 = 46, v47 = 47, v48 = 48, v49 = 49, v50 = 50, v51 = 51, v52 = 52, v53 = 53, v54 = 54, v55 = 55, v56 = 56, v57 = 57, v58 = 58, v59 = 59, v60 = 60, v61 = 61, v62 = 62, v63 = 63, v64 = 64, v65 = 65, v66 = 66, v67 = 67, v68 = 68, v69 = 69, v70 = 70, v71 = 71, v72 = 72, v73 = 73, v74 = 74, v75 = 75, v76 = 76, v77 = 77, v78 = 78, v79 = 79, v80 = 80, v81 = 81, v82 = 82, v83 = 83, v84 = 84, v85 = 85, v86 = 86, v87 = 87, v88 = 88, v89 = 89, v90 = 90, v91 = 91, v92 = 92, v93 = 93, v94 = 94, v95 = 95, v96 = 96, v97 = 97, v98 = 98, v99 = 99;"
     "  return function () { return function () { return function () { return function (i) {"
     "    var s = ''; for (var k = 0; k < 2; k++) s += Q0 + Q1 + Q2 + Q3 + Q4 + Q5; return s + (v7 + v99) + i; }; }; }; }; }"
     "var r = []; for (var i = 0; i < 150; i++) { var f = big()()()();"
     "  if (i == 40) Q2 = 'C'; if (i == 80) { delete globalThis.Q4; globalThis.Q4 = 'E'; }"
     "  if (i == 100) Object.defineProperty(globalThis, 'Q5', {get() { return 'acc'; }, configurable: true});"
     "  if (i == 120) (0, eval)('let Q1 = \"L\";'); r.push(f(i)); } print(r.join());"},
};

TEST(JitSchnell, DeepGlobalReadsAgreeWithTheBytecodeTier) {
    beide_schwellen(GLOBAL_TIEF);
}

// Small callees placed into their caller read globals through cells of the caller's unit: the
// value written later, the property deleted and put back, made an accessor or read-only, another
// property added to the global object, and the name shadowed by a top-level let; a compare body
// and a store body, two reads of one body and one global read by two callees.
const Fall GLOBAL_EINBETT[] = {
    {"a compare body reading two global constants while they are written, deleted, made accessors, shadowed",
     "globalThis.HELD = 4; globalThis.SUSP = 2; function T(s) { this.s = s; }"
     "T.prototype.held = function () { return (this.s & HELD) != 0 || this.s == SUSP; };"
     "var ts = [new T(0), new T(2), new T(4), new T(6)], r = [];"
     "function run() { for (var i = 0; i < 300; i++) { if (i == 60) HELD = 2; if (i == 90) globalThis['x' + i] = i;"
     "  if (i == 120) { delete globalThis.SUSP; globalThis.SUSP = 0; }"
     "  if (i == 150) Object.defineProperty(globalThis, 'HELD', {get() { return 6; }, configurable: true});"
     "  if (i == 180) Object.defineProperty(globalThis, 'HELD', {value: 1, writable: false, configurable: true});"
     "  if (i == 210) delete globalThis.HELD; if (i == 240) (0, eval)('let HELD = 8;');"
     "  var n = 0; for (var j = 0; j < 4; j++) { try { if (ts[j].held()) n += 1 << j; } catch (e) { n = e.name; } } r.push(n); } }"
     "run(); print(r.join());"},
    {"a store body of two globals and a compare body of one while they change",
     "globalThis.A = 1; globalThis.B = 16; function P() { this.v = 0; } P.prototype.put = function () { this.v = A | B; };"
     "P.prototype.a1 = function () { return this.v == A; }; var p = new P(), r = [];"
     "function run() { for (var i = 0; i < 300; i++) { if (i == 50) A = 3; if (i == 160) globalThis.C = 1;"
     "  if (i == 200) { delete globalThis.A; globalThis.A = 17; } if (i == 250) (0, eval)('let B = 64;');"
     "  p.put(); r.push(p.v, p.a1()); } }"
     "run(); print(r.join());"},
};

// Translated after the callees' caches are filled, so that their bodies are placed in the caller.
TEST(JitSchnell, GlobalReadsOfInlinedCalleesAgreeWithTheBytecodeTier) {
    alle(GLOBAL_EINBETT, sizeof GLOBAL_EINBETT / sizeof GLOBAL_EINBETT[0], 20);
}

TEST(JitSchnell, ClosureReadsAtFixedSlotsAndThroughWayMemosAgreeWithTheBytecodeTier) {
    beide_schwellen(WEGE);
}

TEST(JitSchnell, ClosureWritesThroughWayMemosAgreeWithTheBytecodeTier) {
    beide_schwellen(SCHREIBEN_WEGE);
}

TEST(JitSchnell, NameAndPrototypeReadsThroughSharedRoutinesAgreeWithTheBytecodeTier) {
    beide_schwellen(LESEN);
    alle(NAMEN, sizeof NAMEN / sizeof NAMEN[0], 3);
}

// A name read keeps its hit inline and shares the rest: a body of 400 global reads takes well
// under 200 bytes a read, where the whole read inline took about 1,400.
TEST(JitSchnell, NameReadsShareTheirColdPathsPerUnit) {
    std::string src = "globalThis.g0 = 1; let g1 = 2; function f() { var x;";
    for (int i = 0; i < 400; i++) src += " x = g" + std::to_string(i & 1) + ";";
    src += " return x; } var s = 0; for (var k = 0; k < 20; k++) s += f(); print(s);";
    Lauf bc = laufen(src, false);
    Lauf jit = laufen(src, true, 3);
    EXPECT_EQ(jit.printed, bc.printed);
    EXPECT_GT(jit.uebersetzt, 0u);
    EXPECT_LT(jit.oktette, 400u * 200);
}

// Calls and constructions of bodies that run in an environment of their own, entered from
// machine code with the environment made for them: closures over captured variables, class
// constructors with fields, private members and new.target, field initialisers that throw or
// construct through the same site, hoisted functions, sloppy and strict this of every kind, and
// arrows whose this and arguments are the enclosing function's.
const Fall UMGEBUNG[] = {
    {"counters over captured variables, made and called many times",
     "function counter(start) { var n = start; return function (step) { n = n + step; return n; }; }"
     "var sum = 0; for (var i = 0; i < 200; i++) { var c = counter(i & 15); c(1); c(2); sum = (sum + c(3)) % 1000003; } print(sum);"},
    {"a body whose parameters and locals are captured, with fewer and more arguments",
     "function mk(a, b, c) { var d = a + '-' + b + '-' + c; function get() { return d + ':' + a; } return get; }"
     "var r = []; for (var i = 0; i < 12; i++) r.push(mk(i)(), mk(i, 2)(), mk(i, 2, 3, 4, 5)()); print(r);"},
    {"hoisted functions and lets inside an environment body",
     "function outer(x) { let y = x * 2; function inner() { return x + y; } var z = inner(); return [z, typeof inner, (() => y)()]; }"
     "var r = []; for (var i = 0; i < 12; i++) r.push(outer(i).join('/')); print(r);"},
    {"this of every kind in sloppy and strict environment bodies",
     "function s() { var self = this; return (function () { return typeof self + (self === globalThis); })(); }"
     "function t() { 'use strict'; var self = this; return (() => self === undefined ? 'u' : typeof self)(); }"
     "var o = {s: s, t: t}; var ts = [undefined, null, 1, 'x', true, {}]; var r = [];"
     "for (var k = 0; k < 3; k++) { for (var i = 0; i < ts.length; i++) r.push(s.call(ts[i]), t.call(ts[i])); r.push(o.s(), o.t(), s(), t()); }"
     "print(r.join());"},
    {"class constructors with fields, private members and new.target",
     "class P { y = 1; #z = 2; static count = 0; constructor(x) { this.x = x; this.nt = new.target === P; P.count++; }"
     "  sum() { return this.x + this.y + this.#z; } }"
     "var r = []; for (var i = 0; i < 20; i++) { var p = new P(i); r.push(p.sum(), p.nt, Object.keys(p).join()); } r.push(P.count); print(r);"},
    {"class constructors returning objects and primitives",
     "class O { constructor(x) { this.a = x; return {o: x}; } } class N { constructor(x) { this.a = x; return; } }"
     "class U { f = 'f'; constructor(x) { this.a = x; if (x > 100) return 5; } }"
     "var r = []; for (var i = 0; i < 12; i++) { r.push(new O(i).o, new N(i).a, new U(i).a, new U(i).f); }"
     "try { new U(101); } catch (e) { r.push(e.name); } print(r);"},
    {"field initialisers that throw and that construct through the same site",
     "var depth = 0; class Q { v = depth < 3 ? (depth++, mk()) : 'leaf'; constructor() { this.d = depth; } }"
     "class T { w = (() => { if (T.bad) throw new Error('field'); return 1; })(); constructor() { this.k = 2; } }"
     "function mk() { return new Q(); } function mt() { try { return new T().w; } catch (e) { return e.message; } }"
     "var r = []; for (var i = 0; i < 12; i++) { depth = 0; var q = mk(); r.push(q.d, q.v.d, typeof q.v.v); T.bad = i % 4 == 3; r.push(mt()); } print(r);"},
    {"field initialisers that refill their own site with other classes while its entry is in use",
     "var Cs = []; for (let j = 0; j < 6; j++) Cs.push(class { v = j; constructor() { this.j = j; } });"
     "var depth = 0; class Outer { f = depth++ < 1 ? Cs.map(C => mk(C).j).join('') : 'x'; constructor(a) { this.o = a; } }"
     "function mk(C, a) { return new C(a); }"
     "var r = []; for (var i = 0; i < 14; i++) { depth = 0; var o = mk(Outer, i); r.push(o.f, o.o, mk(Cs[i % 6]).v); } print(r);"},
    {"forwarding to bodies that need their environment",
     "function init(a, b) { var c = () => a + '/' + b; this.s = c(); return this; }"
     "function Fw() { this.v = 1; return init.apply(this, arguments); } function G() { return init.apply({}, arguments).s; }"
     "var r = []; for (var i = 0; i < 12; i++) r.push(new Fw(i, 'b').s, G(i), G()); print(r);"},
    {"calling a class constructor without new throws",
     "class C { constructor() { this.c = 1; } } function call(f) { try { return f(); } catch (e) { return e.name; } }"
     "var r = []; for (var i = 0; i < 10; i++) r.push(call(C), new C().c); print(r);"},
    {"arrows reading the enclosing function's this and arguments",
     "function F(a) { this.a = a; var self = this; this.g = () => this.a + arguments.length + (self === this); }"
     "var r = []; for (var i = 0; i < 12; i++) { var f = new F(i, 1, 2); r.push(f.g()); } print(r);"},
    {"derived classes: super with arguments, this after super, fields of both classes",
     "class A { a = 'A'; constructor(x) { this.x = x; } } class B extends A { b = 'B'; constructor(x, y) { super(x * 2); this.y = y + this.a; } }"
     "class C extends B { constructor() { super(1, 2); this.c = this.b + this.x; } }"
     "var r = []; for (var i = 0; i < 12; i++) { var b = new B(i, i), c = new C(); r.push(b.x, b.y, b.b, c.c, c instanceof A, Object.keys(c).join()); } print(r);"},
    {"derived constructors returning objects, undefined and primitives, and this before super",
     "class A { constructor() { this.a = 1; } } class O extends A { constructor(x) { super(); return {o: x}; } }"
     "class U extends A { constructor(x) { super(); this.u = x; return undefined; } }"
     "class P extends A { constructor(x) { super(); this.p = x; if (x > 100) return 3; } }"
     "class E extends A { constructor(x) { if (x > 100) this.e = 1; super(); } }"
     "class R extends A { constructor() { return {r: 1}; } }"
     "function tr(f) { try { return f(); } catch (e) { return e.name; } }"
     "var r = []; for (var i = 0; i < 12; i++) { r.push(new O(i).o, new U(i).u, new P(i).p, new E(i).a, new R().r); }"
     "r.push(tr(() => new P(101).p), tr(() => new E(101).a)); print(r);"},
    {"derived constructors returning from inside blocks whose bindings closures keep",
     "class A { constructor(x) { this.a = x; } }"
     "class B extends A { constructor(x) { { let k = x * 3; super(k); this.f = () => k; if (x & 1) return; } this.even = true; } }"
     "class C extends A { constructor(x) { for (let i = 0; i < 2; i++) { let j = i + x; if (i == 1) { super(j); this.g = () => j; return; } } } }"
     "class O { constructor(x) { return {own: x}; } } class D extends O { constructor(x) { { let k = x; super(k + 1); this.h = () => k; return; } } }"
     "var r = []; for (var i = 0; i < 12; i++) { var b = new B(i), c = new C(i), d = new D(i);"
     "  r.push(b.a, b.f(), b.even, b instanceof B, c.a, c.g(), c instanceof C, d.own, d.h()); } print(r);"},
    {"a derived class whose parent returns an object of its own, and a built-in parent",
     "class A { constructor(x) { return {from: 'A', x: x}; } } class B extends A { constructor(x) { super(x); this.b = 2; } }"
     "class L extends Array { constructor(n) { super(n); this.tag = 't'; } }"
     "var r = []; for (var i = 0; i < 12; i++) { var b = new B(i), l = new L(3); r.push(b.from, b.x, b.b, l.length, l.tag, Array.isArray(l)); } print(r);"},
    {"constructors and calls making their own arguments object",
     "function P(a, b) { this.n = arguments.length; arguments[0] = 'm'; this.a = a; this.s = Array.prototype.join.call(arguments, '+'); }"
     "function S(a) { 'use strict'; arguments[0] = 'm'; return a + arguments.length; } function arguments_param(arguments) { return arguments; }"
     "function H(a) { var f = function () { return arguments.length; }; return f(1, 2) + arguments.length + a; }"
     "var r = []; for (var i = 0; i < 12; i++) { var p = new P(i, i + 1, 'z'); r.push(p.n, p.a, p.s, S(i, 1), arguments_param(i), H(i, 0)); } print(r);"},
    {"returns that leave the body through the executor: inside with, finally and loops of iterators",
     "function w(o) { with (o) { return (function () { return e; })(); } }"
     "function f(x) { var cap = () => x; try { if (x & 1) return 'try' + cap(); } finally { x = x * 10; } return 'after' + cap(); }"
     "function it(a) { var g = () => a; for (var v of a) { if (v > 1) return v + g().length; } return -1; }"
     "function K(o) { var cap = () => o; with (o) { this.k = e; return {ret: e}; } }"
     "var r = []; for (var i = 0; i < 12; i++) r.push(w({e: 'obj' + i}), f(i), it([0, i, 2]), new K({e: i}).ret); print(r);"},
    {"a captured variable written by the body and read back after collections",
     "function box() { var v = null; return { set: function (x) { v = {x: x, s: 's' + x}; }, get: function () { return v; } }; }"
     "var b = box(), t = 0; for (var i = 0; i < 300; i++) { b.set(i); var junk = [i, {i: i}]; t += b.get().x + b.get().s.length; } print(t);"},
};

TEST(JitSchnell, CallsOfEnvironmentBodiesAgreeWithTheBytecodeTier) { alle(UMGEBUNG, sizeof UMGEBUNG / sizeof UMGEBUNG[0]); }

// new of the built-in constructors that only read their arguments, answered without an argument
// vector: lengths valid and not, element lists, iterables that are fine, throw or are no
// iterables, messages whose conversion throws, causes, and a constructor replaced at the site.
const Fall NATIV_NEU[] = {
    {"Array with lengths and element lists",
     "var ls = [0, 3, 7.5, -1, 4294967296, '3', null]; var r = [];"
     "for (var k = 0; k < 3; k++) for (var i = 0; i < ls.length; i++) { try { var a = new Array(ls[i]); r.push(a.length, a[0]); } catch (e) { r.push(e.name); } }"
     "for (var i = 0; i < 10; i++) { var b = new Array(i, 'x', {}), c = new Array(); r.push(b.length, b[0], b[1], c.length); } print(r.join());"},
    {"Map and Set from nothing, arrays, generators and things that are not iterable",
     "function* g(n) { for (var i = 0; i < n; i++) yield [i, i * i]; } var bad = { [Symbol.iterator]() { throw new Error('it'); } }; var r = [];"
     "for (var i = 0; i < 10; i++) { var m = new Map(), m2 = new Map([[1, i], [2, 'b']]), m3 = new Map(g(i)), s = new Set([i, i, 'x']);"
     "  r.push(m.size, m2.get(1), m3.size, s.size, s.has(i)); try { new Map(bad); } catch (e) { r.push(e.message); }"
     "  try { new Set(5); } catch (e) { r.push(e.name); } } print(r.join());"},
    {"Error and its kinds with messages, causes and a throwing conversion",
     "var ks = [Error, TypeError, RangeError, SyntaxError, ReferenceError, EvalError, URIError]; var ms = {toString() { throw new Error('conv'); }}; var r = [];"
     "for (var i = 0; i < 14; i++) { var K = ks[i % 7]; var e = new K('m' + i, {cause: i}); r.push(e.name, e.message, e.cause, e instanceof K, e instanceof Error);"
     "  var e2 = new K(); r.push(e2.message === '', 'cause' in e2); try { new K(ms); } catch (x) { r.push(x.message); } } print(r.join());"},
    {"a site whose constructor changes from a built-in to a script function and back",
     "function Mine(n) { this.length = 'mine' + n; } var cs = [Array, Mine, Map, Error]; var r = [];"
     "for (var i = 0; i < 16; i++) { var C = cs[i % 4]; var o = new C(2); r.push(o.length, o.size, typeof o.message, o.constructor === C); } print(r.join());"},
    {"built-in constructions whose objects survive collections",
     "var keep = []; for (var i = 0; i < 200; i++) keep.push(new Array(i % 5, 'e' + i), new Map([['k', {v: i}]]), new Error('x' + i));"
     "var t = 0; for (var i = 0; i < keep.length; i += 3) t += keep[i][1].length + keep[i + 1].get('k').v + keep[i + 2].message.length; print(t);"},
};

TEST(JitSchnell, BuiltInConstructionsAgreeWithTheBytecodeTier) { alle(NATIV_NEU, sizeof NATIV_NEU / sizeof NATIV_NEU[0]); }

// Built-ins called by the executor's handlers while the JIT is on (the JIT asks 40 times before
// it translates, so the first calls of each site run in the executor): the leaf cases, the
// built-ins called on the registers, the call built-in on script targets of every entry kind,
// throws from either side and the depth limit reached through call.
const Fall NATIV_RUF[] = {
    {"built-ins of the leaf cases and of the register call from a body not translated yet",
     "function f(a, i) { a.push(i, 'p'); var m = Math.max(i, 3) + Math.floor(i / 7); var s = String.fromCharCode(65 + i % 26);"
     "  return [m, s, 'xy'.charCodeAt(i & 1), 'abc'.charAt(i % 4), [3, 1, 2].indexOf(i % 4), a.pop(), a.length, parseInt('1' + i, 16),"
     "          JSON.stringify({i: i}), Object.keys({a: 1, b: i}).join('')].join(); }"
     "var a = [], r = []; for (var i = 0; i < 50; i++) r.push(f(a, i)); print(r.join(';'));"},
    {"the call built-in on fast, forwarding, environment and built-in targets",
     "var k = 'g'; function g(x) { return this.k + x; } function fw() { return g.apply(this, arguments); }"
     "function h() { var q = arguments.length; return (function () { return q + this.k; }).call(this); }"
     "function s(x) { 'use strict'; return typeof this + x; } var o = {k: 5}; var r = [];"
     "for (var i = 0; i < 50; i++) r.push(g.call(o, i), g.call(), fw.call(o, i), h.call(o, 1, 2), s.call(undefined, i), s.call(i, 1),"
     "  Math.max.call(null, i, 7), Array.prototype.join.call([i, i], '-')); print(r.join());"},
    {"throws from built-ins and from the targets of call, caught by the caller",
     "function thrower(i) { if (i & 1) throw 'odd' + i; return i; }"
     "function t(i) { try { return i % 3 ? JSON.parse(i % 2 ? '{' : '[1]').length : null.x; } catch (e) { return e.name; } }"
     "function u(i) { try { return thrower.call(null, i); } catch (e) { return 'c' + e; } }"
     "var r = []; for (var i = 0; i < 50; i++) r.push(t(i), u(i)); print(r.join());"},
};

TEST(JitSchnell, BuiltInCallsFromTheExecutorAgreeWithTheBytecodeTier) {
    alle(NATIV_RUF, sizeof NATIV_RUF / sizeof NATIV_RUF[0], 40);
}

// Without the collector's stress: each run goes down to the limit twice.
TEST(JitSchnell, RecursionThroughCallFromTheExecutorReachesTheDepthLimitAsTheBytecodeTierDoes) {
    gleich({"call to the depth limit from code the JIT has not taken yet",
            "function d(n) { return n === 0 ? 0 : 1 + d.call(null, n - 1); } var r = [];"
            "for (var i = 0; i < 2; i++) { try { r.push(d.call(null, 1e6)); } catch (e) { r.push(e.name, e.message); } r.push(d.call(null, 30)); } print(r);"},
           1000);
}

// Code the eval built-in runs is translated after eight times the back-edges or entries of
// other code, at the plain thresholds: its loops and functions mostly run a few hundred times.
TEST(JitSchnell, CodeRunByEvalIsTranslatedAfterEightTimesTheQuestions) {
    const std::string ruf = "function f(x) { return x + 1; } var s = 0;";
    struct Fall {
        const char* name;
        std::string src;
        uint64_t uebersetzt;
    } faelle[] = {
        {"a loop of 450 turns under eval", "(0, eval)('var n = 0; for (var i = 0; i < 450; i++) n += i; print(n);')", 0},
        {"a loop of 600 turns under eval", "(0, eval)('var n = 0; for (var i = 0; i < 600; i++) n += i; print(n);')", 1},
        {"a loop of 100 turns", "var n = 0; for (var i = 0; i < 100; i++) n += i; print(n);", 1},
        {"300 calls under eval", "(0, eval)('" + ruf + "' + 's = f(s);'.repeat(300) + 'print(s);')", 0},
        {"600 calls under eval", "(0, eval)('" + ruf + "' + 's = f(s);'.repeat(600) + 'print(s);')", 1},
    };
    for (const Fall& f : faelle) {
        Lauf bc = laufen(f.src, false);
        Lauf jit = laufen(f.src, true, jit::SCHWELLE_SCHLEIFE);
        EXPECT_EQ(int(jit.end), int(js_host::End::COMPLETED)) << f.name << ": " << jit.message;
        EXPECT_EQ(jit.printed, bc.printed) << f.name;
        EXPECT_EQ(jit.uebersetzt, f.uebersetzt) << f.name;
    }
    // 100 calls outside eval, each its own statement.
    std::string src = ruf;
    for (int i = 0; i < 100; i++) src += "s = f(s);";
    EXPECT_EQ(laufen(src + "print(s);", true, jit::SCHWELLE_SCHLEIFE).uebersetzt, 1u);
}

// The environment of a closure's, a class constructor's (base or derived) or an arguments
// reader's call is made by the inline call's helper, not by the executor's general call: each
// script makes 100 such calls or constructions at one site.
TEST(JitSchnell, BodiesWithTheirOwnEnvironmentAreCalledFromMachineCode) {
    const Fall faelle[] = {
        {"a function whose variable a closure captures",
         "function counter(s) { var n = s; return function (k) { n += k; return n; }; }"
         "var t = 0; for (var i = 0; i < 100; i++) t += counter(i)(1); print(t);"},
        {"a class constructor with a field its plan does not hold",
         "var k = 0; class P { y = k++; constructor(x) { this.x = x; } }"
         "var t = 0; for (var i = 0; i < 100; i++) t += new P(i).x + new P(i).y; print(t);"},
        {"a derived class's constructor",
         "class A { constructor(x) { this.x = x; } } class D extends A { constructor(x) { super(x); this.d = 1; } }"
         "var t = 0; for (var i = 0; i < 100; i++) t += new D(i).x; print(t);"},
        {"a constructor reading its arguments",
         "function P() { this.n = arguments.length; } var t = 0; for (var i = 0; i < 100; i++) t += new P(i, i).n; print(t);"},
    };
    interp::jit_zaehlen_setzen(1);
    for (const Fall& f : faelle) {
        const uint64_t vorher = interp::jit_zaehler(interp::JIT_ZAEHLER_RUF_ENV);
        gleich(f);
        EXPECT_GE(interp::jit_zaehler(interp::JIT_ZAEHLER_RUF_ENV), vorher + 80) << f.name;
    }
    // A base class whose field plan is made takes it in machine code: the helper only for the
    // first constructions.
    const uint64_t vorher = interp::jit_zaehler(interp::JIT_ZAEHLER_RUF_ENV);
    gleich({"a class constructor with a constant field", "class P { y = 2; constructor(x) { this.x = x; } }"
                                                       "var t = 0; for (var i = 0; i < 100; i++) t += new P(i).x + new P(i).y; print(t);"});
    EXPECT_LT(interp::jit_zaehler(interp::JIT_ZAEHLER_RUF_ENV), vorher + 20);
    interp::jit_zaehlen_setzen(0);
}

// Without the collector's stress, as the recursion through new.
TEST(JitSchnell, RecursionThroughClosuresReachesTheDepthLimitAsTheBytecodeTierDoes) {
    gleich({"closures and class constructors to the depth limit",
            "function mk() { var d = 0; function f(n) { d = n; return n === 0 ? d : 1 + f(n - 1); } return f; }"
            "class L { constructor(n) { this.n = n; this.next = n > 0 ? new L(n - 1) : null; } }"
            "var r = []; for (var i = 0; i < 3; i++) { try { r.push(mk()(1e6)); } catch (e) { r.push(e.name, e.message); }"
            " try { new L(1e6); } catch (e) { r.push(e.name); } r.push(mk()(100), new L(50).n); } print(r);"});
}

TEST(JitSchnell, PropertySitesMadeFromFilledCachesAgreeWithTheBytecodeTier) { alle(FEST, sizeof FEST / sizeof FEST[0], 3); }

TEST(JitSchnell, PrototypeReadsThroughTheSiteMemoAgreeWithTheBytecodeTier) {
    alle(MERK, sizeof MERK / sizeof MERK[0], 3);
    alle(MERK, sizeof MERK / sizeof MERK[0], 12);
}

TEST(JitSchnell, PrototypeReadsFromBuiltInHoldersAgreeWithTheBytecodeTier) {
    beide_schwellen(WEIT);
}

TEST(JitSchnell, StringElementReadsAgreeWithTheBytecodeTier) { alle(ZEICHEN, sizeof ZEICHEN / sizeof ZEICHEN[0]); }

TEST(JitSchnell, StringJoinsInMachineCodeAgreeWithTheBytecodeTier) { alle(VERKETTEN, sizeof VERKETTEN / sizeof VERKETTEN[0]); }

TEST(JitSchnell, SumsWithAStringConstantAgreeWithTheBytecodeTier) {
    beide_schwellen(TEXT_SUMME);
}

TEST(JitSchnell, OwnReadsOfBuiltInFunctionsAgreeWithTheBytecodeTier) {
    beide_schwellen(NATIV_EIGEN);
}

TEST(JitSchnell, ComparesThatTakeTheirJumpAgreeWithTheBytecodeTier) {
    beide_schwellen(GABEL);
}

TEST(JitSchnell, UnboxedDoublesInLoopsOutsideTryBlocksAgreeWithTheBytecodeTier) {
    alle(SCHLEIFE, sizeof SCHLEIFE / sizeof SCHLEIFE[0]);
}

// Loops of functions entered too rarely for their bodies to be translated, whose plan reads the
// liveness of the whole body: a local that a chain writes and the code behind the loop (after
// the loop, after a break, in an enclosing loop) reads must keep its value.
const Fall SCHLEIFE_IM_RUMPF[] = {
    {"locals written in the loop and read behind it",
     "function f(a, n) { var t = 0, s = 0, u = 0; for (var i = 0; i < n; i++) { t = a[i] * 1.5; s = t + s; u = a[i] - 0.5; if (u > 4) break; } return [t, s, u, i]; }"
     "var a = [0.5, 1.5, 2.5, 3.5, 4.75, 5.5, 6.5, 7.5, 8.5, 9.5]; print(f(a, 10), f(new Float64Array(a), 10), f(new Float32Array(a), 3));"},
    {"an inner loop's chain read by the enclosing loop",
     "function g(m, n) { var f = new Float64Array(n), acc = 0, t = 0; for (var k = 0; k < m; k++) {"
     "  for (var i = 0; i < n; i++) { t = i * 0.25 + k; f[i] = t * 2 - 1; } acc = acc + t + f[n - 1]; } return [acc, t, f[0]]; }"
     "print(g(6, 12), g(3, 0));"},
};

TEST(JitSchnell, LoopsOfRarelyEnteredBodiesAgreeWithTheBytecodeTier) {
    alle(SCHLEIFE_IM_RUMPF, sizeof SCHLEIFE_IM_RUMPF / sizeof SCHLEIFE_IM_RUMPF[0], 4);
}

// Stores one past the end of an array, which generated code appends in place when nothing on the
// array or its chain can see the index; every other receiver, chain and storage answers as the
// bytecode tier's write does.
const Fall ANHANG[] = {
    {"appends in order of numbers and objects, by index and by length, after a shift",
     "var r = []; for (var k = 0; k < 3; k++) { var a = [], b = [], s = [1, 2, 3, 4, 5, 6, 7, 8]; s.shift(); s.shift();"
     "  for (var i = 0; i < 300; i++) { a[i] = {v: i * k}; b[b.length] = i + 0.5; s[s.length] = i; }"
     "  var t = 0; for (var i = 0; i < 300; i++) t += a[i].v + b[i] + s[i + 6]; r.push(a.length, b.length, s.length, t); } print(r);"},
    {"a String object, a typed array and a proxy as the prototype",
     "var log = []; function fill(a, n) { for (var i = 0; i < n; i++) a[i] = 'x' + i; return a.length + ':' + Object.keys(a).join('.'); }"
     "var a = []; Object.setPrototypeOf(a, new String('abcd')); log.push(fill(a, 6));"
     "var b = []; Object.setPrototypeOf(b, new Uint8Array(3)); log.push(fill(b, 5));"
     "var c = []; Object.setPrototypeOf(c, new Proxy([], {set(t, k, v, rc) { log.push('trap' + k); return true; }})); log.push(fill(c, 4));"
     "function strict(a) { 'use strict'; var e = []; for (var i = 0; i < 6; i++) { try { a[i] = i; } catch (x) { e.push(x.name + i); } } return e.join() + a.length; }"
     "var d = []; Object.setPrototypeOf(d, new String('abc')); log.push(strict(d)); print(log);"},
    {"prototype arrays holding elements, a frozen one among them",
     "var r = []; for (var k = 0; k < 2; k++) { var p = k ? Object.freeze([7, 8, 9]) : [7, 8, 9], a = []; Object.setPrototypeOf(a, p);"
     "  for (var i = 0; i < 6; i++) a[i] = i; r.push(a.length, Object.keys(a).join('.'), a.join('.')); } print(r);"},
    {"elements stored in Array.prototype and Object.prototype, one made read-only, while appends go on",
     "var a = [], b = []; for (var i = 0; i < 90; i++) { a[a.length] = i; b[i] = -i;"
     "  if (i == 20) Array.prototype[50] = 'ap'; if (i == 30) Object.defineProperty(Array.prototype, 50, {writable: false});"
     "  if (i == 40) Object.prototype[70] = 'op'; if (i == 60) delete Array.prototype[50]; }"
     "delete Object.prototype[70]; print(a.length, a[50], a[70], b[50], b[70], a.hasOwnProperty(50), b.hasOwnProperty(50), 70 in {});"},
    {"indexed accessors put on the prototypes while appends go on",
     "var log = [], a = []; for (var i = 0; i < 120; i++) { a[i] = i;"
     "  if (i == 40) Object.defineProperty(Array.prototype, 70, {set(v) { log.push('ap' + v); }, configurable: true});"
     "  if (i == 80) Object.defineProperty(Object.prototype, 100, {get() { return 'g'; }, configurable: true}); }"
     "log.push(a.length, a[70], a[100], 70 in a, 100 in a); delete Array.prototype[70]; delete Object.prototype[100]; print(log);"},
    {"an ordinary prototype taking index keys, a setter and a read-only one, while appends go on",
     "var log = [], x = {}, a = []; Object.setPrototypeOf(a, x); for (var i = 0; i < 60; i++) { a[i] = i;"
     "  if (i == 10) x[20] = 'x'; if (i == 15) Object.defineProperty(x, 30, {set(v) { log.push('xs' + v); }, configurable: true});"
     "  if (i == 35) Object.defineProperty(x, 45, {value: 'ro', writable: false}); }"
     "log.push(a.length, Object.keys(a).length, a[20], a[30], a[45], a[59]); print(log);"},
    {"non-extensible, sealed and frozen arrays and a read-only length, sloppy and strict",
     "function put(a) { for (var i = 0; i < 5; i++) a[a.length] = i; return a.length; }"
     "function putS(a) { 'use strict'; var e = 0; for (var i = 0; i < 5; i++) { try { a[a.length] = i; } catch (x) { e++; } } return a.length + '/' + e; }"
     "var r = []; for (var mk of [Object.preventExtensions, Object.seal, Object.freeze, function (a) { return Object.defineProperty(a, 'length', {writable: false}); }]) {"
     "  r.push(put(mk([1, 2])), putS(mk([1, 2]))); } print(r);"},
    {"named keys, a length past the storage, arguments objects, a subclass and a deep chain",
     "var r = []; var a = [1]; a.tag = 't'; for (var i = 1; i < 6; i++) a[i] = i; r.push(a.length, a.join());"
     "var h = []; h.length = 4; for (var i = 4; i < 8; i++) h[i] = i; r.push(h.length, 0 in h, h[7]);"
     "function args() { for (var i = 0; i < 5; i++) arguments[arguments.length + i] = i; return arguments.length + ':' + Object.keys(arguments).join(); } r.push(args(9));"
     "class S extends Array {} var s = new S(); for (var i = 0; i < 50; i++) s[i] = i; r.push(s.length, s[49], s instanceof S);"
     "var deep = null; for (var i = 0; i < 70; i++) deep = Object.create(deep); var d = []; Object.setPrototypeOf(d, deep);"
     "for (var i = 0; i < 5; i++) d[i] = i; r.push(d.length, d.join()); print(r);"},
};

TEST(JitSchnell, AppendsPastTheEndAgreeWithTheBytecodeTier) { alle(ANHANG, sizeof ANHANG / sizeof ANHANG[0]); }

// Filling an array in order leaves the store's helper only when the storage must grow.
TEST(JitSchnell, AppendsInOrderStayInGeneratedCode) {
    interp::jit_zaehlen_setzen(1);
    const uint64_t vorher = interp::jit_zaehler(interp::JIT_ZAEHLER_ELEMENT);
    gleich({"a filled array", "var a = [], b = []; for (var i = 0; i < 4000; i++) { a[i] = i; b[b.length] = 'v'; } print(a.length, b.length, a[3999]);"});
    EXPECT_LT(interp::jit_zaehler(interp::JIT_ZAEHLER_ELEMENT), vorher + 80);
    // An index key on Array.prototype sends every append to the helper; once it is deleted the
    // appends go inline again.
    const uint64_t mitte = interp::jit_zaehler(interp::JIT_ZAEHLER_ELEMENT);
    gleich({"appends around an index key of the prototype",
            "Object.defineProperty(Array.prototype, 9000, {set(v) {}, configurable: true});"
            "var a = []; for (var i = 0; i < 2000; i++) a[i] = i; delete Array.prototype[9000];"
            "var b = []; for (var i = 0; i < 2000; i++) b[i] = i; print(a.length, b.length, b[1999]);"});
    const uint64_t n = interp::jit_zaehler(interp::JIT_ZAEHLER_ELEMENT) - mitte;
    EXPECT_GE(n, 1900u);
    EXPECT_LT(n, 2000u + 80u);
    interp::jit_zaehlen_setzen(0);
}


// Unary minus, key in object, stores under string keys, remainders of numbers, typed arrays'
// getters and loop steps over keys and arrays that generated code or its helpers answer, beside
// the cases that stay with the bytecode executor.
const tier_cases::Case OHNE_AUSGANG[] = {
    {"unary minus of small integers, 0 and -0, NaN, the int32 and small-integer bounds and infinities",
     "function neg(x) { return -x; "
     "} var vals = [0, -0, 1, -1, NaN, 0.5, -0.5, 2147483647, 2147483648, -2147483648, 4294967295, 4503599627370495, -4503599627370496, Infinity, -Infinity]; "
     "var r = []; for (var k = 0; k < 40; k++) for (var i = 0; i < vals.length; i++) { var y = neg(vals[i]); "
     "if (k == 39) r.push(y === 0 ? (1 / y > 0 ? '+0' : '-0') : y); } var z = 0; for (var k = 0; k < 100; "
     "k++) z = -(k % 2); print(r.join(' '), 1 / z, 1 / -(z - z));",
     "-0 +0 -1 1 NaN -0.5 0.5 -2147483647 -2147483648 2147483648 -4294967295 -4503599627370495 4503599627370496 -Infinity Infinity -1 -Infinity\n"},
    {"key in object over prototypes, holes, lengths, symbols, string wrappers, typed arrays, proxies and arguments",
     "var o = { a: 1 }, p = Object.create(o); p.b = 2; var arr = [1, , 3]; arr.x = 1; var sy = Symbol('s'); "
     "o[sy] = 1; var str = new String('ab'); var ta = new Int16Array(2); var n = Object.create(null); n.z = 1; "
     "var hits = 0; var px = new Proxy({}, { has: function (t, k) { hits++; return k == 'a'; } }); "
     "function args() { return arguments; } var ag = args(5, 6); "
     "function fn() {} var objs = [o, p, arr, str, ta, n, px, ag, fn]; "
     "var ks = ['a', 'b', 'x', 'z', 'length', '0', '1', '2', sy, 'prototype', 'c' + 'd']; var s = ''; "
     "for (var i = 0; i < 30; i++) { if (i == 15) { o.x = 0; delete p.b; arr[1] = 2; o.cd = 1; "
     "} for (var j = 0; j < objs.length; j++) for (var q = 0; q < ks.length; q++) { var t = ks[q] in objs[j]; "
     "if (i % 15 == 14) s += t ? 1 : 0; } if (i % 15 == 14) s += ' '; } var e = ''; try { 'a' in 5; "
     "} catch (x) { e = x instanceof TypeError; } print(s, hits, e);",
     "100000001001100000010000101101000000011100000000111000000010000000100000000000000111000000001000010 101000001011010000010100101111000000011100000000111000000010000000100000000000000111000000001000010  330 true\n"},
    {"stores under string keys that add, update, meet frozen, non-extensible, setter, read-only, __proto__ and index keys, strict",
     "'use strict'; var d = {}; var ks = []; for (var i = 0; i < 50; i++) ks.push('k' + (i % 23)); "
     "for (var i = 0; i < 3000; i++) d[ks[i % 50]] = i; var out = [Object.keys(d).join(','), d.k0, d.k22]; "
     "var fr = Object.freeze({ q: 1 }); var thrown = 0; for (var i = 0; i < 200; i++) { try { fr['q'] = i; "
     "} catch (e) { thrown++; } } var ne = Object.preventExtensions({ m: 1 }); for (var i = 0; i < 200; "
     "i++) { try { ne['m'] = i; ne['n'] = i; } catch (e) { thrown++; } } var got = 0; "
     "var base = { set w(v) { got += v; } }; Object.defineProperty(base, 'ro', { value: 7, writable: false }); "
     "var q = Object.create(base); for (var i = 0; i < 200; i++) { q['w'] = 1; try { q['ro'] = 1; "
     "} catch (e) { thrown++; } } var pr = {}; for (var i = 0; i < 100; "
     "i++) { pr['__proto__'] = i % 2 ? base : Object.prototype; pr['5'] = i; pr['-0'] = i; } var hs = 0; "
     "var px = new Proxy({}, { set: function (t, k, v) { hs++; t[k] = v; return true; } }); for (var i = 0; "
     "i < 100; i++) px['p' + (i % 3)] = i; "
     "out.push(thrown, got, ne.m, 'n' in ne, Object.keys(q).length, q.ro, Object.getPrototypeOf(pr) === base, pr[5], pr['-0'], Object.keys(pr).join(), hs, Object.keys(px).join()); "
     "print(out.join(' '));",
     "k0,k1,k2,k3,k4,k5,k6,k7,k8,k9,k10,k11,k12,k13,k14,k15,k16,k17,k18,k19,k20,k21,k22 2996 2995 600 200 199 false 0 7 true 99 99 5,-0 100 p0,p1,p2\n"},
    {"stores under string keys refused quietly outside strict code, and one shadowing an inherited key",
     "var fr = Object.freeze({ q: 1 }), ne = Object.preventExtensions({ m: 1 }), d = Object.create({ inh: 1 }); "
     "for (var i = 0; i < 200; i++) { fr['q'] = i; ne['n'] = i; ne['m'] = i; d['inh'] = i; d['own'] = i; "
     "} print(fr.q, ne.n, ne.m, d.inh, Object.getPrototypeOf(d).inh, d.own, Object.keys(d).join());",
     "1 undefined 199 199 1 199 inh,own\n"},
    {"remainders by 2^31 and 8 of small integers, doubles past 2^52 and 2^63, -0, NaN and infinities, and a seed kept modulo 2^31",
     "function m31(x) { return x % 2147483648; } function m8(x) { return x % 8; "
     "} var vals = [0, -0, 1, -1, 2147483647, 2147483648, -2147483648, 4294967295, 4294967296, 4503599627370495, 4503599627370496, -4503599627370496, 4503599627370497 * 2, 9007199254740993, 1e16 + 8, -1e16 - 16, 6.78375e17, -6.78375e17 - 2147483648 * 4, 2 ** 62, -(2 ** 62), 2 ** 63 - 1024, 2 ** 63, -(2 ** 63), 2 ** 64, 1e300, 1.5, -2.5, 2147483648.5, NaN, Infinity, -Infinity, 2 ** 52 + 6, -(2 ** 52) - 8]; "
     "var r = []; for (var k = 0; k < 30; k++) for (var i = 0; i < vals.length; "
     "i++) { var y = m31(vals[i]), z = m8(vals[i]); "
     "if (k == 29) r.push((y === 0 && 1 / y < 0 ? '-0' : y) + '/' + (z === 0 && 1 / z < 0 ? '-0' : z)); "
     "} var seed = 49734321, s = 0; for (var i = 0; i < 3000; "
     "i++) { seed = (seed * 1103515245 + 12345) % 2147483648; s = (s + seed % 1000) % 1000003; "
     "} print(r.join(' '), seed, s);",
     "0/0 -0/-0 1/1 -1/-1 2147483647/7 0/0 -0/-0 2147483647/7 0/0 2147483647/7 0/0 -0/-0 2/2 0/0 1874919432/0 -1874919440/-0 1669427200/0 -1669427200/-0 0/0 -0/-0 2147482624/0 0/0 -0/-0 0/0 0/0 1.5/1.5 -2.5/-2.5 0.5/0.5 NaN/NaN NaN/NaN NaN/NaN 6/6 -8/-0 1928764480 458909\n"},
    {"remainders by a divisor held in a register: doubles, zero and -0 divisors, NaN, infinities and fractions",
     "var vs = [7, -7, 0, -0, 1.5, -2.5, NaN, Infinity, 4503599627370496 * 3, -1e17, 2 ** 63, 2147483648]; "
     "var ds = [2147483648, 8, 3, -3, 0, -0, 0.5, NaN, Infinity, 1e300]; var q = []; for (var k = 0; k < 20; "
     "k++) for (var i = 0; i < vs.length; i++) for (var j = 0; j < ds.length; j++) { var y = vs[i] % ds[j]; "
     "if (k == 19) q.push(y === 0 && 1 / y < 0 ? '-0' : y); } print(q.join(' '));",
     "7 7 1 1 NaN NaN 0 NaN 7 7 -7 -7 -1 -1 NaN NaN -0 NaN -7 -7 0 0 0 0 NaN NaN 0 NaN 0 0 -0 -0 -0 -0 NaN NaN -0 NaN -0 -0 1.5 1.5 1.5 1.5 NaN NaN 0 NaN 1.5 1.5 -2.5 -2.5 -2.5 -2.5 NaN NaN -0 NaN -2.5 -2.5 NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN NaN 0 0 0 0 NaN NaN 0 NaN 13510798882111488 13510798882111488 -1569325056 -0 -1 -1 NaN NaN -0 NaN -100000000000000000 -100000000000000000 0 0 2 2 NaN NaN 0 NaN 9223372036854776000 9223372036854776000 0 0 2 2 NaN NaN 0 NaN 2147483648 2147483648\n"},
    {"typed arrays' length, byteLength, byteOffset, buffer and subarray of four kinds, an own key, and the getter and method replaced halfway",
     "var kinds = [Int16Array, Uint8Array, Float64Array, Int32Array]; var tas = []; for (var i = 0; i < 8; "
     "i++) tas.push(new kinds[i % 4](new ArrayBuffer(256), 8 * (i % 2), 4 + i)); tas[3].own = 'o'; "
     "tas[5].byteLength = 99; var s = 0, t = ''; for (var k = 0; k < 200; k++) { for (var i = 0; "
     "i < tas.length; i++) { var a = tas[i]; "
     "s += a.byteLength + a.byteOffset + a.length + (a.buffer.byteLength) + a.subarray(1).length; "
     "if (k == 199) t += (a.own || '-') + (a.buffer === tas[0].buffer); "
     "} if (k == 100) Object.defineProperty(Object.getPrototypeOf(Int16Array.prototype), 'byteLength', { get: function () { return 1000; "
     "}, configurable: true }); "
     "if (k == 150) Int32Array.prototype.subarray = function () { return [1, 2, 3, 4, 5, 6, 7, 8, 9]; }; "
     "} print(s, t);",
     "1254536 -true-false-falseofalse-false-false-false-false\n"},
    {"for-in over keys deleted, added and inherited, arrays with holes and length changes, strings, a Map, a proxy and null, with continue",
     "var r = []; var base = { inh: 1 }; var o = Object.create(base); o.a = 1; o.b = 2; o.c = 3; "
     "o[5] = 'five'; var px = new Proxy({ p: 1, q: 2 }, { has: function (t, k) { r.push('has:' + k); "
     "return k in t; } }); for (var k = 0; k < 40; k++) { var s = ''; for (var key in o) { s += key; "
     "if (k == 10 && key == 'a') delete o.b; if (k == 20 && key == 'c') o.d = 4; "
     "if (k == 30 && key == 'a') delete base.inh; } var arr = [1, , 3]; if (k > 25) arr.length = 5; "
     "for (var x of arr) s += x; var g = [1, 2, 3, 4]; for (var y of g) { s += y; "
     "if (y == 2 && k % 2) g.push(9); if (g.length > 6) g.length = 3; } for (var ch in 'xyz') s += ch; "
     "for (var c2 of 'hé') s += c2; for (var m of new Map([[1, 2]])) s += m; var n = 0; "
     "for (var z in [7, 8, 9]) { if (z == '1') continue; n += z; } for (var q in px) s += q; "
     "for (var e in null) s += 'never'; s += n; if (k % 10 == 0 || k > 28) r.push(s); } print(r.join(' '));",
     "has:p has:q 5abcinh1undefined31234012hé1,2pq002 has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q 5acinh1undefined31234012hé1,2pq002 has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q 5acinh1undefined31234012hé1,2pq002 has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q has:p has:q 5acdinh1undefined3undefinedundefined12349012hé1,2pq002 has:p has:q 5acd1undefined3undefinedundefined1234012hé1,2pq002 has:p has:q 5acd1undefined3undefinedundefined12349012hé1,2pq002 has:p has:q 5acd1undefined3undefinedundefined1234012hé1,2pq002 has:p has:q 5acd1undefined3undefinedundefined12349012hé1,2pq002 has:p has:q 5acd1undefined3undefinedundefined1234012hé1,2pq002 has:p has:q 5acd1undefined3undefinedundefined12349012hé1,2pq002 has:p has:q 5acd1undefined3undefinedundefined1234012hé1,2pq002 has:p has:q 5acd1undefined3undefinedundefined12349012hé1,2pq002 has:p has:q 5acd1undefined3undefinedundefined1234012hé1,2pq002 has:p has:q 5acd1undefined3undefinedundefined12349012hé1,2pq002\n"},
};

TEST(JitSchnell, MinusInStringKeyedStoresRemaindersAndLoopStepsAgreeInEveryTier) {
    tier_cases::check_all(OHNE_AUSGANG, true);
    tier_cases::check_all_stressed(OHNE_AUSGANG);
}

TEST(JitSchnell, MinusOfZeroInStringKeyedStoresRemaindersAndLoopStepsStayInGeneratedCode) {
    const Fall faelle[] = {
        {"key in plain objects and arrays",
         "var o = { a: 1, b: 2 }, p = Object.create(o), arr = [1, 2]; var ks = ['a', 'b', 'c', 'length', '1']; var n = 0;"
         "for (var i = 0; i < 4000; i++) { var k = ks[i % 5]; if (k in p) n++; if (k in arr) n++; } print(n);"},
        {"stores under string keys that add and update",
         "var d = {}; var ks = []; for (var i = 0; i < 40; i++) ks.push('k' + i);"
         "for (var i = 0; i < 4000; i++) d[ks[i % 40]] = i; print(Object.keys(d).length, d.k39);"},
        {"a seed kept modulo 2^31 by a constant and by a divisor in a register",
         "var s = 7, t = 7, d = 2147483648; for (var i = 0; i < 4000; i++) { s = (s * 1103515245 + 12345) % 2147483648;"
         " t = (t * 1103515245 + 12345) % d; } print(s, t);"},
        {"typed arrays' byteLength, buffer and subarray",
         "var a = new Int16Array(8), s = 0; for (var i = 0; i < 4000; i++) s += a.byteLength + a.subarray(i & 3).length + (a.buffer ? 1 : 0);"
         " print(s);"},
        {"for-in over an object's keys and for-of over an array",
         "var o = { a: 1, b: 2, c: 3 }, g = [1, 2, 3], n = 0; function f() { for (var k in o) n += o[k]; for (var x of g) n += x; }"
         " for (var i = 0; i < 1000; i++) f(); print(n);"},
#if GC_INLINE_ALLOC
        {"minus of 0", "var s = 0; for (var i = 0; i < 4000; i++) s += 1 / -(i & 1); print(s);"},
#endif
    };
    const uint32_t ops[] = {bc::OP_BIN, bc::OP_SETI, bc::OP_UN, bc::OP_GETP, bc::OP_ITNEXT};
    interp::jit_zaehlen_setzen(1);
    for (const Fall& f : faelle) {
        uint64_t vorher = 0;
        for (uint32_t op : ops) vorher += interp::jit_kalt_zahl(op);
        gleich(f);
        uint64_t nachher = 0;
        for (uint32_t op : ops) nachher += interp::jit_kalt_zahl(op);
        EXPECT_LT(nachher - vorher, 100u) << f.name;
    }
    interp::jit_zaehlen_setzen(0);
}

}  // namespace

// A body of n locals (each its own register), the first and last read in a loop, a throw from
// the middle for some x, and every fifth summed.
std::string viele_lokale(const char* name, uint32_t n) {
    std::string s = "function ";
    s += name;
    s += "(x, y) { var ";
    for (uint32_t i = 0; i < n; i++) s += (i ? ", v" : "v") + std::to_string(i) + " = x * " + std::to_string(i) + " + y";
    s += "; var t = 0; for (var i = 0; i < 3; i++) t += v0 + v" + std::to_string(n - 1) + " + i;";
    s += " if (x === 77) throw v" + std::to_string(n / 2) + ";";
    s += " return t";
    for (uint32_t i = 0; i < n; i += 5) s += " + v" + std::to_string(i);
    s += "; }";
    return s;
}

// Bodies of up to the inline call's register count are called from machine code; larger ones go
// through the executor and answer the same.
TEST(JitSchnell, BodiesWithManyRegistersAreCalledFromMachineCode) {
    const std::string mittel = viele_lokale("m", 44), gross = viele_lokale("g", 90);
    const std::string lauf = "var r = 0; try { for (var k = 0; k < 100; k++) r += ";
    const std::string ende = " } catch (e) { r += ':' + e; } print(r);";
    const std::string m_src = mittel + lauf + "m(k, 2) + m(k, 'a').length;" + ende;
    const std::string g_src = gross + lauf + "g(k, 3);" + ende;
    interp::jit_zaehlen_setzen(1);
    const uint64_t vorher = interp::jit_zaehler(interp::JIT_ZAEHLER_RUF_ALLGEMEIN);
    gleich({"a body of 44 locals", m_src.c_str()});
    // The bytecode run calls nothing through the helper; the JIT run's first calls fill the site.
    EXPECT_LT(interp::jit_zaehler(interp::JIT_ZAEHLER_RUF_ALLGEMEIN), vorher + 20);
    interp::jit_zaehlen_setzen(0);
    gleich({"a body of 90 locals", g_src.c_str()});
    gc::set_stress(1);
    gleich({"a body of 44 locals under collections", m_src.c_str()});
    gc::set_stress(0);
}

// How calls from machine code come back: a value, a plain return, falling off the end, a throw,
// a callee that leaves its code half-way, and callees whose registers past the arguments (odd
// and even counts past eight) must read undefined again on every call whatever the last call
// left in them, with fewer and more arguments than parameters.
const Fall RUECKKEHR[] = {
    {"every way back",
     "function v(a) { return a * 2; } function e(a) { a + 1; } function u(a) { if (a > 2) return; return a; }"
     "function o(a) { return {x: a}; } function s(a) { if (a % 2) return 'odd'; }"
     "function t(a) { if (a % 4 === 0) throw new Error('t' + a); return a; }"
     "function w(a) { var q = 0; for (var i = 0; i < a; i++) { if (i === 7) return q; q += i; } return -q; }"
     "var r = []; for (var i = 0; i < 30; i++) { r.push(v(i), typeof e(i), u(i), o(i).x, s(i));"
     " try { r.push(t(i)); } catch (x) { r.push(x.message); } r.push(w(i)); } print(r.join());"},
    {"registers past eight read undefined on every call",
     "function r9(a, b) { var c, d, e, f, g, h, k; var s = [a, b, c, d, e, f, g, h, k].join('/'); c = d = e = f = g = h = k = a; return s + c; }"
     "function r10(a) { var b, c, d, e, f, g, h, k, l; var s = [a, b, c, d, e, f, g, h, k, l].join('/'); b = c = d = e = f = g = h = k = l = 1; return s; }"
     "function r17(a, b, c) { var d, e, f, g, h, k, l, m, n, o, p, q, x, y; var s = [a, b, c, d, e, f, g, h, k, l, m, n, o, p, q, x, y].join('/');"
     " d = e = f = g = h = k = l = m = n = o = p = q = x = y = 7; return s + (d + y); }"
     "var r = []; for (var i = 0; i < 20; i++) r.push(r9(i), r9(), r9(i, i, i, i, i, i, i, i, i, i, i), r10(i), r10(i, 2, 3), r17(i), r17(i, 1, 2, 3, 4));"
     "print(r.join());"},
    {"methods returning this, undefined and values through callt",
     "var o = {n: 0, inc() { this.n++; return this; }, get() { return this.n; }, nop() {}};"
     "var r = []; for (var i = 0; i < 40; i++) { r.push(o.inc().inc().get(), typeof o.nop()); } print(r.join());"},
};

TEST(JitSchnell, CallsComeBackAsInTheBytecodeTier) { alle(RUECKKEHR, sizeof RUECKKEHR / sizeof RUECKKEHR[0]); }

// Plain calls to the depth limit go through the second entry until the executor takes over.
TEST(JitSchnell, PlainRecursionReachesTheDepthLimitAsTheBytecodeTierDoes) {
    gleich({"plain calls to the depth limit",
            "function d(n) { return n === 0 ? 0 : 1 + d(n - 1); } function z(n) { if (n > 0) z(n - 1); } var r = [];"
            "for (var i = 0; i < 3; i++) { try { r.push(d(1e6)); } catch (e) { r.push(e.name, e.message); }"
            " try { z(1e6); r.push('z'); } catch (e) { r.push(e.name); } r.push(d(100)); } print(r);"});
}

// With a depth limit out of reach, the native stack bounds recursion through calls from machine
// code: a small stack set for the realm gives the same RangeError in both tiers, no crash.
TEST(JitSchnell, TheNativeStackStopsRecursionFromMachineCodeBeforeTheDepthLimit) {
    const std::string src =
        "function d(n) { return n === 0 ? 0 : 1 + d(n - 1); } var o = {m(n) { return n === 0 ? 0 : 1 + this.m(n - 1); }};"
        "var r = []; for (var i = 0; i < 3; i++) { try { r.push(d(1e7)); } catch (e) { r.push(e.name); }"
        " try { r.push(o.m(1e7)); } catch (e) { r.push(e.name); } r.push(d(50), o.m(50)); } print(r.join());";
    std::string gedruckt[2];
    for (int mit_jit = 0; mit_jit < 2; mit_jit++) {
        jit::jit_installieren();
        jit::jit_schwelle(mit_jit ? 1 : 0xFFFFFFFFu);
        jit::jit_schwelle_fn(mit_jit ? 1 : 0xFFFFFFFFu);
        js_host::Host* h = js_host::host_open(1);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        interp::ctx_set_max_depth(h->realm, 1u << 30);
        // Above this frame, so every frame below counts as used.
        const uint64_t top = reinterpret_cast<uint64_t>(__builtin_frame_address(0)) + 4096;
        interp::ctx_stapel_setzen(h->realm, top, uint64_t(3) << 20);
        js_host::Outcome o = js_host::host_run_script(*h, src);
        EXPECT_EQ(int(o.end), int(js_host::End::COMPLETED)) << o.message;
        gedruckt[mit_jit] = h->printed;
        js_host::host_close(h);
        jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
        jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    }
    EXPECT_EQ(gedruckt[1], gedruckt[0]);
    EXPECT_EQ(gedruckt[0], "RangeError,RangeError,50,50,RangeError,RangeError,50,50,RangeError,RangeError,50,50\n");
}

// Caches trust an object's version while it is unchanged. An object changed 2^32 times with no
// collection in between (its version set just below the wrap here) comes back to the version its
// sites' caches hold; they must not answer what they held then. Reads of an own property of the
// global object, of an array and of an ordinary object whose tables have grown since (the old
// entry is still there), of a holder's data property made a getter, of a key added on the
// prototype where a read proved it absent, and an add past a setter the prototype has gained
// since; in every tier, the caches warm.
TEST(JitSchnell, AVersionThatWrapsNeverMeetsWhatTheCachesHeld) {
    const std::string warm =
        "var p = {x: 1}; var o = Object.create(p); var g = {x: 1, z: 0}; var A = [1, 2]; A.k = 1; globalThis.gv = 1;"
        "function rx(q) { return q.x; } function ry(q) { return q.y; } function rg() { return g.x; }"
        "function rv() { return gv; } function ra() { return A.k; }"
        "function P() {} var Q = P.prototype; var log = 'none'; function mk() { var q = new P(); q.k = 1; return q; }"
        "var s = 0; for (var i = 0; i < 300; i++) { s += rx(o) + rg() + rv() + ra() + mk().k; ry(o); } print(s, ry(o));";
    const std::string change =
        "Object.defineProperty(p, 'x', {get: function () { return 'p getter'; }}); p.y = 'p y';"
        "for (var i = 0; i < 40; i++) { g['n' + i] = i; A['n' + i] = i; globalThis['n' + i] = i; }"
        "g.x = 'g new'; A.k = 'A new'; gv = 'gv new';"
        "Object.defineProperty(Q, 'k', {set: function (v) { log = 'setter ' + v; }, get: function () { return 2; }});";
    const std::string read =
        "var r; for (var i = 0; i < 3; i++) r = [rx(o), ry(o), rg(), rv(), ra(), mk().hasOwnProperty('k'), log];"
        "print(r.join());";
    const char* const names[] = {"p", "g", "A", "Q"};
    // The tree, the bytecode tier, the JIT translating at once and once the caches are filled.
    for (int tier = 0; tier < 4; tier++) {
        const uint32_t schwelle = tier == 2 ? 1 : tier == 3 ? 2 : 0xFFFFFFFFu;
        jit::jit_installieren();
        jit::jit_schwelle(schwelle);
        jit::jit_schwelle_fn(schwelle);
        js_host::Host* h = js_host::host_open(tier == 0 ? 0 : 1);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        val::Realm* realm = h->realm;
        js_host::Outcome a = js_host::host_run_script(*h, warm);
        EXPECT_EQ(int(a.end), int(js_host::End::COMPLETED)) << a.message;
        const uint64_t collections = gc::stats().collections;
        val::JsObj* targets[5] = {realm->global};
        for (int t = 1; t < 5; t++) {
            Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(names[t - 1]), 1);
            ASSERT_TRUE(id.ok());
            const val::Prop* pr = val::obj_get_own(realm->global, (id.value + 1) << 1);
            ASSERT_NE(pr, nullptr);
            targets[t] = val::as_obj(pr->value);
            ASSERT_NE(targets[t], nullptr);
        }
        uint32_t held[5];
        for (int t = 0; t < 5; t++) held[t] = targets[t]->ver;
        js_host::Outcome b = js_host::host_run_script(*h, change);
        EXPECT_EQ(int(b.end), int(js_host::End::COMPLETED)) << b.message;
        for (int t = 0; t < 5; t++) {
            val::JsObj* o = targets[t];
            ASSERT_NE(o->ver, held[t]);
            o->ver = 0xFFFFFFFEu;
            // Shape changes one at a time until the version is the one the caches saw.
            for (uint64_t n = 0; n < uint64_t(held[t]) + 4 && o->ver != held[t]; n++) val::obj_set_proto(o, o->proto);
            ASSERT_EQ(o->ver, held[t]) << t;
        }
        js_host::Outcome c = js_host::host_run_script(*h, read);
        EXPECT_EQ(int(c.end), int(js_host::End::COMPLETED)) << c.message;
        // Without a collection in between, which would have emptied the caches anyway.
        EXPECT_EQ(gc::stats().collections, collections) << tier;
        EXPECT_EQ(h->printed, "1500 undefined\np getter,p y,g new,gv new,A new,false,setter 1\n") << tier;
        js_host::host_close(h);
        jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
        jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    }
}

// Loose equality of values of different types, answered in generated code where nothing can run:
// strings, numbers and booleans among themselves, and an object beside one of them while its
// conversion takes the built-ins: plain objects, instances, arrays and functions,
// the object's own or a prototype's valueOf, toString, Symbol.toPrimitive or Symbol.toStringTag
// changed halfway, Object.prototype's replaced and a getter put there, and a null-prototype
// object, whose conversion throws.
const Fall OBJEKT_LOSE[] = {
    {"objects against each primitive kind, on either side",
     "var o = {}; function C() { this.x = 1; } var c = new C(); var vals = [0, 1, 1.5, NaN, '', 'x', '[object Object]', '[object  Object]',"
     " true, false, null, undefined, Symbol.iterator, 1n];"
     "function f(a, b) { var r = 0; if (a == b) r += 1; if (b == a) r += 2; if (a != b) r += 4; if (b != a) r += 8; return r; }"
     "var r = []; for (var k = 0; k < 40; k++) for (var i = 0; i < vals.length; i++) { r.push(f(o, vals[i]), f(c, vals[i]), f([], vals[i]),"
     " f([7], vals[i]), f(function () {}, vals[i])); }"
     "print(r.slice(0, 70).join(' '), r.length);"},
    {"the conversion's methods changed on the object and on its prototypes halfway",
     "function C() {} var a = {}, b = new C(), d = new C(); var s = '';"
     "function f(x, y) { return (x == y ? 'y' : 'n') + (y != x ? 'u' : 'e'); }"
     "for (var i = 0; i < 300; i++) {"
     "  if (i == 50) a.valueOf = function () { return 5; };"
     "  if (i == 80) delete a.valueOf;"
     "  if (i == 100) C.prototype.toString = function () { return 'c'; };"
     "  if (i == 130) b[Symbol.toPrimitive] = function (h) { return h; };"
     "  if (i == 160) C.prototype[Symbol.toStringTag] = 'T';"
     "  if (i == 190) Object.prototype.valueOf = function () { return 5; };"
     "  if (i == 220) Object.defineProperty(Object.prototype, 'toString', { get: function () { s += 'g'; return function () { return 'G'; }; }, configurable: true });"
     "  if (i == 250) Object.prototype[Symbol.toPrimitive] = function () { return 'P'; };"
     "  if (i % 10 == 0) s += ' ' + i;"
     "  s += f(a, 5) + f(a, '[object Object]') + f(b, 'c') + f(b, 'default') + f(d, '[object T]') + f(d, 5) + f(a, true) + f(d, 'G') + f(a, 'P');"
     "}"
     "print(s);"},
    {"strings, numbers, booleans, undefined and null against each other",
     "var ps = [0, 1, -0, 1.5, NaN, '', ' 1 ', '1', '0x10', '16', 'abc', '-0', ' ', '1e3', 'Infinity', '-Infinity', 1 / 0, 1000, 4503599627370496,"
     " '4503599627370496', 'x'.repeat(70), '1'.repeat(70), true, false, null, undefined, Symbol.iterator, 1n, '1n'];"
     "function f(a, b) { return (a == b ? 1 : 0) + (a != b ? 2 : 0); }"
     "var q = []; for (var k = 0; k < 3; k++) for (var i = 0; i < ps.length; i++) for (var j = 0; j < ps.length; j++) q.push(f(ps[i], ps[j]));"
     "print(q.join(''));"},
    {"a null-prototype object and one whose valueOf throws",
     "var n = Object.create(null), t = { valueOf: function () { throw 'v'; } }, r = '';"
     "function f(x, y) { try { return x == y ? 'y' : 'n'; } catch (e) { return e instanceof TypeError ? 'T' : String(e); } }"
     "for (var i = 0; i < 200; i++) { r += f(n, 1) + f(n, 'x') + f(t, 1) + f({}, 1); if (i == 100) n.toString = function () { return 'x'; }; }"
     "print(r);"},
};

TEST(JitSchnell, LooseEqualityOfObjectsAndPrimitivesAgreesWithTheBytecodeTier) {
    beide_schwellen(OBJEKT_LOSE);
}

// Loops with several back edges to their head (a continue): the first turns take the early edge,
// later ones the part behind it, which holds an inner loop, calls, a labelled continue of the
// outer loop, continues at several depths, and parts the JIT refuses (a try, a for-in), after which the
// loop runs as far as its early edge.
const Fall FORTSETZEN[] = {
    {"a while (true) whose common turn continues early and whose other turns copy a run",
     "function lies(i) { return (i * 7) % 300; } var out = [], pos = 0, i = 0;"
     "while (true) { var c = lies(i++); if (c < 256) { out[pos++] = c; continue; }"
     "  if (c == 299 || i > 4000) break; var n = c - 250, von = pos - 3; for (var k = 0; k < n; k++) out[pos++] = out[von + k] | 0; }"
     "print(pos, out.length, out.slice(0, 12), out[pos - 1], i);"},
    {"a for loop whose late part calls a method and takes a labelled continue from an inner loop",
     "var o = { s: 0, add: function (x) { this.s += x; return this.s & 7; } }, r = [];"
     "var i = 0; aussen: while (i < 3000) { i++; if (i % 5 != 0) { r.push(i & 3); continue; }"
     "  for (var j = 0; j < 4; j++) { if (o.add(i + j) == 3) continue aussen; } r.push(-1); }"
     "print(r.length, o.s, r.slice(0, 20).join(''), r.lastIndexOf(-1));"},
    {"two continues at different depths before the loop's own edge",
     "function f(n) { var s = 0, t = 0, i = 0; while (i < n) { i++; if (i & 1) { s += i; continue; } if (i % 6 == 0) { if (t > 5000) { t -= 5000; continue; } t += i; }"
     "  t = (t * 31 + i) % 10007; } return [i, s, t]; } print(f(5000), f(7), f(1));"},
    {"a late part with a try, which the loop's code cannot hold",
     "function f() { var s = 0, e = 0, i = 0; while (i < 3000) { i++; if (i % 3) { s += i; continue; }"
     "  try { if (i % 300 == 0) throw i; s -= 1; } catch (x) { e += x; } } return [s, e]; } print(f(), f());"},
    {"a late part with a for-in, which the loop's code cannot hold",
     "function f(o) { var s = 0, k = '', i = 0; while (i < 3000) { i++; if (i & 3) { s += i; continue; }"
     "  for (var p in o) { s += o[p]; if (i == 400) k += p; } } return [s, k]; } print(f({ a: 1, b: 2, c: 3 }), f([5, 6]));"},
    {"a late part that returns from the function and one that throws",
     "function f(n) { var s = 0, i = -1; while (true) { i++; if (i < n) { s += i; continue; } if (i == n + 3) return s; s *= 2; } }"
     "function g(n) { var i = 0; while (true) { i++; if (i < n) continue; if (i > n) throw new Error('e' + i); } }"
     "var r = []; for (var k = 0; k < 50; k++) { r.push(f(k * 10)); try { g(k); } catch (x) { r.push(x.message); } } print(r.join());"},
};

TEST(JitSchnell, LoopsWithSeveralBackEdgesAgreeWithTheBytecodeTier) { beide_schwellen(FORTSETZEN); }

// A loop whose turns mostly run the part behind its early continue stays in its code: ended at
// that edge, it would be entered again at nearly every turn.
TEST(JitSchnell, ALoopTranslatedAtItsEarlyBackEdgeHoldsItsLaterPart) {
    // The first turns take the continue (a jump to the head: a for loop's would go to its update);
    // from i = 10 on every turn runs the late part.
    const char* src = "function f() { var s = 0, i = 0; while (i < 20000) { i++; if (i < 10) { s += 1; continue; }"
                      " s = (s * 3 + i) % 65521; } return s; } print(f());";
    const Lauf j = laufen(src, true, 3);
    EXPECT_EQ(int(j.end), int(js_host::End::COMPLETED)) << j.message;
    EXPECT_EQ(j.schleifen, 1u);
    EXPECT_LT(j.eintritte, 10u);
    EXPECT_EQ(j.printed, laufen(src, false).printed);
}

// Element sites whose keys are strings for some calls and small integers for others, with a
// later read or store of the same key behind them: the executor marks the sites that met another
// key before the body is translated (at the third call), or the string keys come only after.
const Fall SCHLUESSEL_ART[] = {
    {"reads by a string key first, then by indices, the key read again behind",
     "var names = { a: 'x', b: 'y', 5: 'five' }, uni = { x: 1, y: 2, five: 5 }, arr = ['p', 'q', 'r', 's', 't', 'u'];"
     "function f(t, k) { var g = t[k] || arr[k]; var w = uni[g] || t[k]; return g + ':' + w; }"
     "var r = []; for (var i = 0; i < 200; i++) r.push(f(names, i < 100 ? (i & 1 ? 'a' : 'b') : i % 7)); print(r.join());"},
    {"reads by indices first, then by string keys and a double",
     "var t = [10, 20, 30, 40], o = { k: 'v', 1.5: 'h' }; t.k = 'arr';"
     "function f(x, k) { var v = x[k]; var w = x[k]; return String(v) + String(w); }"
     "var r = []; for (var i = 0; i < 200; i++) r.push(f(i % 3 ? t : o, i < 120 ? i & 3 : (i & 1 ? 'k' : 1.5))); print(r.join());"},
    {"stores by string keys and indices at one site, the key read behind",
     "function f(x, k, v) { x[k] = v; return x[k]; } var a = [], o = {}, r = [];"
     "for (var i = 0; i < 200; i++) { r.push(f(i & 1 ? a : o, i < 60 ? 'k' + (i % 5) : i % 9, i)); }"
     "print(r.join(), a.length, Object.keys(o).join());"},
};

TEST(JitSchnell, ElementSitesMeetingStringAndIndexKeysAgreeWithTheBytecodeTier) { beide_schwellen(SCHLUESSEL_ART); }

// Loops over element bases that are arrays at some entries and something else at others: a
// typed array, an arguments object, an object with indexed keys, a string, null. Translated at
// the first entry the sites have seen arrays only; at the third, the others too.
const Fall FELD_BASIS[] = {
    {"a sum over an array, then over typed arrays, then the array again",
     "function sum(a, n) { var s = 0; for (var i = 0; i < n; i++) s += a[i] * 0.5; return s; }"
     "var arr = [1.5, 2.5, 3.5, 4.5], f = new Float64Array([1.25, 2.25, 3.25, 4.25]), r = [];"
     "for (var k = 0; k < 30; k++) r.push(sum(k < 10 || k >= 20 ? arr : (k & 1 ? f : new Int32Array([1, 2, 3, 4])), 4));"
     "print(r.join());"},
    {"double stores into an array, then into a typed array, an object with indices and arguments",
     "function fill(x, y, n) { for (var i = 0; i < n; i++) x[i] = y[i] * 1.5 + 0.25; return x[0] + x[n - 1]; }"
     "function args() { return fill(arguments, [2.5, 3.5, 4.5], 3); }"
     "var r = [];"
     "for (var k = 0; k < 24; k++) {"
     "  var y = k % 4 == 3 ? '975' : [0.5, 1.5, 2.5, 3.5];"
     "  if (k < 8) r.push(fill([0, 0, 0], y, 3));"
     "  else if (k < 12) r.push(fill(new Float32Array(3), y, 3));"
     "  else if (k < 16) r.push(fill({ 0: 1, 1: 2, 2: 3, length: 3 }, y, 3));"
     "  else if (k < 20) r.push(args(1, 2, 3));"
     "  else r.push(fill([7, 8, 9], y, 3)); }"
     "print(r.join());"},
    {"an inner loop whose base the outer loop takes from a mixed list of rows",
     "function rows(list) { var s = 0; for (var j = 0; j < list.length; j++) { var row = list[j];"
     "  for (var i = 0; i < 3; i++) { row[i] = row[i] * 0.75 + j; s += row[i]; } } return s; }"
     "var r = []; for (var k = 0; k < 12; k++) {"
     "  var list = [[1.5, 2.5, 3.5], [4.25, 5.25, 6.25]];"
     "  if (k > 5) list.push(new Float64Array([0.5, 1.5, 2.5]), [9.5, 8.5, 7.5], new Uint8Array([3, 4, 5]));"
     "  r.push(rows(list)); }"
     "print(r.join());"},
    {"a base that becomes a string, then null, and the loop's error",
     "function g(s, n) { var t = 0; for (var i = 0; i < n; i++) t += s[i] * 2.5; return t; }"
     "var r = []; for (var k = 0; k < 16; k++) {"
     "  try { r.push(g(k < 6 ? [1.5, 2.5, 3.5] : k < 11 ? '357' : k < 14 ? [0.25, 0.5, 0.75] : null, 3)); }"
     "  catch (e) { r.push(e.constructor.name); } }"
     "print(r.join());"},
};

TEST(JitSchnell, LoopsOverArraysMeetingOtherElementBasesAgreeWithTheBytecodeTier) { beide_schwellen(FELD_BASIS); }

// Number operands in every form the conversion to a double tells apart: small integers, number
// records, undefined, null, booleans, strings and objects, on either side of the arithmetic and
// compare operators, in loops that hand their doubles on.
const Fall ZAHL_OPERAND[] = {
    {"operands of each kind beside a double, both sides",
     "var v = [1, -3, 2.5, -0.75, undefined, null, true, '4', '1.5x', {}, [2], 1e300, NaN, -0];"
     "var r = [];"
     "for (var k = 0; k < v.length; k++) { var x = v[k], s = 0.25;"
     "  for (var i = 0; i < 4; i++) { s = (s + x) * 0.5 - (x - s) / 3; s += x * 1.5; }"
     "  r.push(s, x < 0.5, 0.5 <= x, x > s, s >= x); }"
     "print(r.join());"},
    {"a double kept across turns meets an integer, then undefined",
     "function f(a, n) { var last = 0.5; for (var i = 0; i < n; i++) last = (a[i] + last * 0.5) * 0.75; return last; }"
     "var r = []; for (var k = 0; k < 12; k++) r.push(f(k < 8 ? [1.5, 2, 3.25, 4] : [1.5, 2, undefined, 4], 4));"
     "print(r.join());"},
};

TEST(JitSchnell, NumberOperandsOfEveryKindAgreeWithTheBytecodeTier) { beide_schwellen(ZAHL_OPERAND); }
