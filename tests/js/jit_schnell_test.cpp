// Fast paths of generated code for names further out, calls and construction: every script runs
// in the bytecode tier and with the JIT translating at the first question, with and without a
// collection at every allocation, and both runs must print the same and end the same way.
#include <gtest/gtest.h>

#include <string>

#include "foundation/gc.h"
#include "js/jit.h"
#include "js/js_host.h"

namespace {

struct Lauf {
    js_host::End end;
    std::string printed;
    std::string message;
    uint64_t uebersetzt;
};

Lauf laufen(const std::string& src, bool mit_jit) {
    jit::jit_installieren();
    jit::jit_schwelle(mit_jit ? 1 : 0xFFFFFFFFu);
    jit::jit_schwelle_fn(mit_jit ? 1 : 0xFFFFFFFFu);
    js_host::Host* h = js_host::host_open(1);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(js_host::host_new_realm(*h));
    js_host::Outcome o = js_host::host_run_script(*h, src);
    Lauf l{o.end, h->printed, o.message, 0};
    if (const auto* js = reinterpret_cast<const jit::JitState*>(h->bcs.jit))
        l.uebersetzt = jit::jit_n_schleifen(js) + jit::jit_n_rumpfe(js);
    js_host::host_close(h);
    jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    return l;
}

struct Fall {
    const char* name;
    const char* src;
};

void gleich(const Fall& f) {
    Lauf bc = laufen(f.src, false);
    Lauf jit = laufen(f.src, true);
    EXPECT_EQ(int(jit.end), int(bc.end)) << f.name << ": " << jit.message << " / " << bc.message;
    EXPECT_EQ(jit.printed, bc.printed) << f.name;
    EXPECT_EQ(jit.message, bc.message) << f.name;
    EXPECT_GT(jit.uebersetzt, 0u) << f.name << ": nothing was translated";
}

void alle(const Fall* faelle, size_t n) {
    for (size_t i = 0; i < n; i++) gleich(faelle[i]);
    gc::set_stress(1);
    for (size_t i = 0; i < n; i++) gleich(faelle[i]);
    gc::set_stress(0);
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
    {"small integers flowing into double chains and back",
     "function f(a, b) { return (a + b) * 3 - (a * b) / 2 + (a - b) * (a + b); }"
     "var r = []; for (var i = 0; i < 10; i++) r.push(f(i, 7), f(i + 0.5, 7), f(2147483647 * i, 3)); print(r);"},
};

TEST(JitSchnell, UnboxedDoubleHandOversAgreeWithTheBytecodeTier) { alle(DOUBLES, sizeof DOUBLES / sizeof DOUBLES[0]); }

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
    {"forwarding recursion to the depth limit",
     "function down(n) { return n <= 0 ? 0 : 1 + fw(n - 1); } function fw() { return down.apply(this, arguments); }"
     "var r = [fw(50)]; try { fw(1e6); } catch (e) { r.push(e.name); } print(r);"},
};

// Equalities the words answer beside those that need the types: one NaN record on both sides,
// one string, object or boolean on both sides, two small integers, -0 against 0, null against
// undefined.
const Fall GLEICH[] = {
    {"the same word on both sides and two small integers",
     "var n = NaN, m = 0 / 0, s = 'ab', o = {}, z = -0, vals = [1, 2, n, m, s, 'a' + 'b', o, {}, z, 0, null, undefined, true, 1.5, 3 / 2];"
     "var r = []; for (var i = 0; i < vals.length; i++) for (var j = 0; j < vals.length; j++) {"
     "  var x = vals[i], y = vals[j]; r.push((x == y ? 1 : 0) + (x === y ? 2 : 0) + (x != y ? 4 : 0) + (x !== y ? 8 : 0) + (x == x ? 16 : 0) + (y !== y ? 32 : 0)); }"
     "print(r.join(''));"},
};

TEST(JitSchnell, EqualitiesAnsweredByTheWordsAgreeWithTheBytecodeTier) { alle(GLEICH, sizeof GLEICH / sizeof GLEICH[0]); }

TEST(JitSchnell, ForwardedArgumentsAgreeWithTheBytecodeTier) { alle(FORWARD, sizeof FORWARD / sizeof FORWARD[0]); }

TEST(JitSchnell, NamesOfEnclosingFunctionsAgreeWithTheBytecodeTier) { alle(NAMEN, sizeof NAMEN / sizeof NAMEN[0]); }

}  // namespace
