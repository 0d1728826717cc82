// Names past an environment's four inline slots, end to end under the tree evaluator, the
// bytecode tier and the JIT (translating at the first question): reads and writes from inner
// functions at several depths, slots past the short key scan, shadowing that moves a name to
// another slot between runs of one site, with objects, eval-made globals, deleted globals, the
// temporal dead zone, constants, per-iteration copies and mapped parameters. Each script loops,
// so the sites' caches are filled before the case that must not be served from them.
#include <gtest/gtest.h>

#include <string>

#include "js/bytecode/bc.h"
#include "js/jit/jit.h"
#include "js/js_host.h"

namespace {

// Runs small JavaScript programs through a fresh host and compares what they print with a fixed
// expected string. The parameterised tests walk tables of cases, and check hands each one to
// run_in, which sets the JIT thresholds, opens a host, runs the script and copies the results out.
// A tier is a pair of settings: the flag given to host_open and those thresholds, so Bc and Jit
// open the same kind of host. One separate test skips the tables and inspects the emitted
// instruction words. The expected output belongs to the script and not to the tier, so a
// difference between tiers shows up as a failure.
enum class Tier { Tree, Bc, Jit };

// Everything a test needs from a run, held by value, because the host it came from is closed
// before run_in returns.
struct Ran {
    js_host::End end;
    std::string printed;
    std::string message;
    // Sum of the two JIT counters, jit_n_schleifen and jit_n_rumpfe. It stays 0 when the host has
    // no JIT state, so only the Jit tier may demand more.
    uint64_t translated;
};

// Each call opens its own host and realm, so globals one script creates, deletes or redefines
// can't reach the next case. Scripts rely on this: several reuse names such as f, k, r or y and
// expect them to start out undeclared.
Ran run_in(Tier tier, const std::string& text) {
    // Installed for every tier: the readiness check runs once per process, and the thresholds
    // keep the JIT out of the other tiers' runs.
    const bool jit = tier == Tier::Jit;
    jit::jit_installieren();
    // Loops and function bodies have separate thresholds, and both are set before the script
    // starts so that they already hold for its first loop and first call.
    jit::jit_schwelle(jit ? 1 : 0xFFFFFFFFu);
    jit::jit_schwelle_fn(jit ? 1 : 0xFFFFFFFFu);
    // 0 selects the tree evaluator. Bc and Jit both pass 1, and what separates them is the pair of
    // thresholds set above.
    js_host::Host* h = js_host::host_open(tier == Tier::Tree ? 0 : 1);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(js_host::host_new_realm(*h));
    js_host::Outcome o = js_host::host_run_script(*h, text);
    // The printed text must be copied while the host is still open. The message always has the
    // form "name: message", even after a normal end, and is used only to explain a failure.
    Ran r{o.end, h->printed, o.name + ": " + o.message, 0};
    // The JIT state is reached through the host, so the counters have to be read before
    // host_close. A null pointer leaves translated at 0.
    if (const auto* js = reinterpret_cast<const jit::JitState*>(h->bcs.jit))
        r.translated = jit::jit_n_schleifen(js) + jit::jit_n_rumpfe(js);
    js_host::host_close(h);
    // The thresholds are set without naming a host, so they outlast this run. Putting the defaults
    // back keeps an extreme value from carrying over into tests that don't set their own, such as
    // the NameSites one.
    jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    return r;
}

// One script with its exact output, including the newline that print adds; several arguments to
// one print are separated by a space. A new case must give the same text under every tier and must
// loop or call enough for the JIT to translate something, or check fails it there.
struct Case {
    const char* name;
    const char* text;
    const char* printed;
};

// The parameter is the tier, so each TEST_P below runs its whole table once per tier.
class Names : public ::testing::TestWithParam<Tier> {};

// Only non-fatal expectations are used, so a failing case doesn't stop the remaining ones in its
// table. As a table shares one test, the case name in each message is what tells them apart.
void check(Tier tier, const Case& c) {
    Ran r = run_in(tier, c.text);
    // An error the script doesn't catch ends it other than COMPLETED. Scripts that expect an
    // exception therefore catch it themselves and print its name. The casts let gtest print both
    // ends as numbers.
    EXPECT_EQ(int(r.end), int(js_host::End::COMPLETED)) << c.name << ": " << r.message;
    EXPECT_EQ(r.printed, c.printed) << c.name;
    // Without this a Jit run could produce the right output without any translated code, and the
    // case would pass while testing nothing new.
    if (tier == Tier::Jit) { EXPECT_GT(r.translated, 0u) << c.name << ": nothing was translated"; }
}

// Twenty bindings in one function, a handful in the inner ones: reads and writes one and two
// environments up, each environment on the way with more than four bindings of its own.
const Case kDeep[] = {
    {"inner functions read and write an outer function's slots past four",
     "function m() {\n"
     "  var a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6, a7 = 7, a8 = 8, a9 = 9;\n"
     "  var b0 = 10, b1 = 11, b2 = 12, b3 = 13, b4 = 14, b5 = 15, b6 = 16, b7 = 17, b8 = 18, b9 = 19;\n"
     "  function one(p, q, r, s, t) { var u = p + q; a5 = a5 + u; b8 = b9 + a5; return a4 + b7 + u; }\n"
     "  function two(p, q, r, s, t) {\n"
     "    var v = 0;\n"
     "    function three(x, y, z, w, k) { var l = x; b9 = b9 + l; a9 = a0 + a9 + b0; return a9 + v + p; }\n"
     "    for (var i = 0; i < 3; i++) v = v + three(i, 0, 0, 0, 0);\n"
     "    return v;\n"
     "  }\n"
     "  var s = 0;\n"
     "  for (var i = 0; i < 5; i++) s = s + one(i, 1, 0, 0, 0) + two(i, 0, 0, 0, 0);\n"
     "  print(s, a5, a9, b8, b9);\n"
     "}\n"
     "m();\n",
     "3155 20 159 51 34\n"},
    {"slots past the short key scan (a name map beside them)",
     "function m() {\n"
     "  var c0=0,c1=1,c2=2,c3=3,c4=4,c5=5,c6=6,c7=7,c8=8,c9=9,c10=10,c11=11,c12=12,c13=13,c14=14;\n"
     "  var c15=15,c16=16,c17=17,c18=18,c19=19,c20=20,c21=21,c22=22,c23=23,c24=24,c25=25,c26=26;\n"
     "  function f(n) { c26 = c26 + n; c13 = c13 * 2; return c3 + c12 + c25; }\n"
     "  var s = 0;\n"
     "  for (var i = 0; i < 4; i++) s = s + f(i);\n"
     "  print(s, c26, c13, c0 + c1 + c2 + c14 + c15 + c16);\n"
     "}\n"
     "m();\n",
     "160 32 208 48\n"},
    {"block and loop scopes with more than four lets, closed over per iteration",
     "var fs = [];\n"
     "for (let i = 0, a = 1, b = 2, c = 3, d = 4, e = 5; i < 3; i++, e += 10) {\n"
     "  let x0 = i, x1 = 1, x2 = 2, x3 = 3, x4 = 4, x5 = i * 100;\n"
     "  fs.push(function () { return e + x5 + x0; });\n"
     "}\n"
     "print(fs.map(function (f) { return f(); }).join());\n",
     "5,116,227\n"},
};

// The same site meets its name at another slot, in another environment, or not at all.
const Case kMoving[] = {
    {"shadowing: one site, the name at different depths and slots",
     "function mk(own) {\n"
     "  var p0 = 0, p1 = 1, p2 = 2, p3 = 3, p4 = 4;\n"
     "  var x = 'outer';\n"
     "  function mid() {\n"
     "    var q0 = 0, q1 = 1, q2 = 2, q3 = 3, q4 = 4, q5 = 5;\n"
     "    if (own) return function () { var x = 'shadow'; return read(); };\n"
     "    return read;\n"
     "    function read() { return x; }\n"
     "  }\n"
     "  return mid();\n"
     "}\n"
     "function mk2() {\n"
     "  var p0, p1, p2, p3, p4, p5, p6, p7, x = 'later slot';\n"
     "  return function () { return x; };\n"
     "}\n"
     "var r = [];\n"
     "for (var i = 0; i < 3; i++) r.push(mk(false)(), mk(true)(), mk2()());\n"
     "print(r.join());\n",
     "outer,outer,later slot,outer,outer,later slot,outer,outer,later slot\n"},
    {"one function body run in environments that bind the name at different slots",
     "function body(k) { return k; }\n"
     "function outer(n) {\n"
     "  var r = [];\n"
     "  var f = n === 0 ? function (a, b, c, d, e, k) { return k; }\n"
     "                  : function (a, b, c, d, k, e) { return k; };\n"
     "  for (var i = 0; i < 3; i++) r.push(f(1, 2, 3, 4, 5, 6));\n"
     "  return r.join('');\n"
     "}\n"
     "print(outer(0), outer(1), outer(0));\n",
     "666 555 666\n"},
    {"a with object in front of slots past four, then without the property",
     "function f() {\n"
     "  var a = 1, b = 2, c = 3, d = 4, e = 5, x = 'local';\n"
     "  var o = { x: 'object' }, r = [];\n"
     "  with (o) {\n"
     "    for (var i = 0; i < 3; i++) r.push(x);\n"
     "    delete o.x;\n"
     "    for (var j = 0; j < 2; j++) r.push(x);\n"
     "    x = 'stored';\n"
     "  }\n"
     "  r.push(x, 'x' in o);\n"
     "  print(r.join());\n"
     "}\n"
     "f();\n",
     "object,object,object,local,local,stored,false\n"},
    // Eval runs its text as a global script here (the test262 expectations list it as
    // deliberate): its var is a non-configurable global property, its let a global lexical one.
    {"names made by eval at global scope after a site first missed them",
     "function f() {\n"
     "  var a = 1, b = 2, c = 3, d = 4, e = 5;\n"
     "  function g() { return typeof ev === 'undefined' ? 'none' : ev; }\n"
     "  var r = [];\n"
     "  for (var i = 0; i < 3; i++) r.push(g());\n"
     "  eval('var ev = 7');\n"
     "  for (var j = 0; j < 2; j++) r.push(g());\n"
     "  ev = 8;\n"
     "  r.push(g(), delete ev, g());\n"
     "  eval('let lx = 1');\n"
     "  r.push(typeof lx);\n"
     "  print(r.join());\n"
     "}\n"
     "f();\n",
     "none,none,none,7,7,8,false,8,number\n"},
    {"a deleted global: cached reads then a ReferenceError",
     "(function () { gd = 1; })();\n"
     "function f() { var a, b, c, d, e; return gd; }\n"
     "var r = [];\n"
     "for (var i = 0; i < 3; i++) r.push(f());\n"
     "r.push(delete gd);\n"
     "try { f(); r.push('read'); } catch (e) { r.push(e.name); }\n"
     "print(r.join());\n",
     "1,1,1,true,ReferenceError\n"},
    {"top-level lets past four slots, read and written from functions",
     "let t0 = 0, t1 = 1, t2 = 2, t3 = 3, t4 = 4, t5 = 5, t6 = 6;\n"
     "function f(n) { t6 = t6 + n; return t5 + t6; }\n"
     "var s = 0;\n"
     "for (var i = 0; i < 4; i++) s = s + f(i);\n"
     "print(s, t6);\n",
     "54 12\n"},
};

// Bindings no cache may serve: the dead zone, constants, mapped parameters.
const Case kGuarded[] = {
    {"let and const past slot four in their dead zone, then initialised",
     "function f(n) {\n"
     "  let a = 0, b = 1, c = 2, d = 3, e = 4;\n"
     "  function g() { return z + w; }\n"
     "  var r = [];\n"
     "  if (n > 0) { try { r.push(g()); } catch (x) { r.push(x.name); } }\n"
     "  let z = 10;\n"
     "  const w = 5;\n"
     "  for (var i = 0; i < 3; i++) r.push(g());\n"
     "  try { w = 6; } catch (x) { r.push(x.name); }\n"
     "  return r.join();\n"
     "}\n"
     "print(f(1), f(0), f(1));\n",
     "ReferenceError,15,15,15,TypeError 15,15,15,TypeError ReferenceError,15,15,15,TypeError\n"},
    {"a let past slot four read in its dead zone from a loop",
     "function f() {\n"
     "  let a, b, c, d, e;\n"
     "  var r = [];\n"
     "  for (var i = 0; i < 3; i++) { try { r.push(late); } catch (x) { r.push(x.name); } }\n"
     "  let late = 1;\n"
     "  r.push(late);\n"
     "  return r.join();\n"
     "}\n"
     "print(f(), f());\n",
     "ReferenceError,ReferenceError,ReferenceError,1 ReferenceError,ReferenceError,ReferenceError,1\n"},
    {"mapped parameters past slot four share their value with arguments",
     "function f(a, b, c, d, e, g) {\n"
     "  var r = [];\n"
     "  for (var i = 0; i < 3; i++) { arguments[5] = i; r.push(g); g = 'p' + i; r.push(arguments[5]); }\n"
     "  return r.join();\n"
     "}\n"
     "print(f(1, 2, 3, 4, 5, 6));\n",
     "0,p0,1,p1,2,p2\n"},
};

// Names of a script's top level and of a closure's own environment, which the bytecode tier's
// name sites serve before their general probes: each must give way when the global object's
// property changes under it or a lexical binding comes to shadow it.
const Case kTopLevel[] = {
    {"a top-level global made read-only, an accessor, deleted and added again mid-loop",
     "var s = 0; globalThis.q = 1;\n"
     "for (var i = 0; i < 40; i++) {\n"
     "  if (i == 10) Object.defineProperty(globalThis, 'q', { writable: false });\n"
     "  if (i == 20) Object.defineProperty(globalThis, 'q', { get: function () { return 7; }, configurable: true });\n"
     "  if (i == 30) { delete globalThis.q; globalThis.q = 100; }\n"
     "  q = q + 1; s += q;\n"
     "}\n"
     "print(s, q);\n",
     "1300 110\n"},
    {"a global read through its table slot: the table grown, the property deleted and added again, made an accessor, inherited",
     "globalThis.gv = 1;\n"
     "function rd() { return gv; }\n"
     "var s = 0;\n"
     "for (var i = 0; i < 50; i++) {\n"
     "  if (i == 10) for (var j = 0; j < 40; j++) globalThis['pad' + j] = j;\n"
     "  if (i == 20) { delete globalThis.gv; globalThis.pad0 = 0; globalThis.gv = 2; }\n"
     "  if (i == 30) Object.defineProperty(globalThis, 'gv', { get: function () { return 3; }, configurable: true });\n"
     "  if (i == 40) { delete globalThis.gv; Object.prototype.gv = 4; }\n"
     "  s += rd();\n"
     "}\n"
     "print(s);\n",
     "110\n"},
    {"a global written from functions through its table slot: made read-only, given a setter, deleted",
     "globalThis.gw = 0; var seen = 0;\n"
     "function wr(v) { gw = v; }\n"
     "function wrs(v) { 'use strict'; try { gw = v; } catch (e) { seen++; } }\n"
     "for (var i = 0; i < 40; i++) {\n"
     "  if (i == 10) Object.defineProperty(globalThis, 'gw', { writable: false });\n"
     "  if (i == 20) Object.defineProperty(globalThis, 'gw', { set: function (x) { seen += 100; }, get: function () { return -1; }, configurable: true });\n"
     "  if (i == 30) delete globalThis.gw;\n"
     "  wr(i); wrs(i);\n"
     "}\n"
     "print(gw, seen);\n",
     "39 2010\n"},
    {"a global read from closures through outer environments: made an accessor, deleted, read-only; shadowed by a with object",
     "globalThis.gz = 1;\n"
     "function outerA() {\n"
     "  var k = 0, s = 0;\n"
     "  function inner() { k++; return gz; }\n"
     "  for (var i = 0; i < 40; i++) {\n"
     "    if (i == 10) Object.defineProperty(globalThis, 'gz', { get: function () { return 5; }, configurable: true });\n"
     "    if (i == 20) { delete globalThis.gz; globalThis.gz = 2; }\n"
     "    if (i == 30) Object.defineProperty(globalThis, 'gz', { value: 3, writable: false });\n"
     "    s += inner();\n"
     "  }\n"
     "  return s + ' ' + k;\n"
     "}\n"
     "function outerB() {\n"
     "  var k = 0, o = {}, s = 0;\n"
     "  with (o) {\n"
     "    var inner = function () { k++; return gz; };\n"
     "    for (var i = 0; i < 20; i++) { if (i == 10) o.gz = 100; s += inner(); }\n"
     "  }\n"
     "  return s + ' ' + k;\n"
     "}\n"
     "print(outerA(), outerB(), gz);\n",
     "110 40 1030 20 3\n"},
    {"a let of a later script shadows the global object's property for functions without an environment",
     "globalThis.y = 1;\n"
     "function g() { return y; }\n"
     "function put(v) { y = v; }\n"
     "var t = 0;\n"
     "for (var i = 0; i < 30; i++) { t += g(); put(i); }\n"
     "$262.evalScript('let y = 50;');\n"
     "t += g(); put(60);\n"
     "print(t, g(), globalThis.y);\n",
     "457 60 29\n"},
    {"a let of a later script shadows the global object's property at the top level mid-loop",
     "globalThis.y = 1; var t = 0;\n"
     "for (var i = 0; i < 30; i++) { if (i == 20) $262.evalScript('let y = 50;'); t += y; y = i; }\n"
     "print(t, y, globalThis.y);\n",
     "438 29 19\n"},
    {"typeof of a global that comes and goes, strict and sloppy stores to undeclared names",
     "var r = '';\n"
     "for (var i = 0; i < 6; i++) {\n"
     "  r += typeof zz + ' ';\n"
     "  if (i == 2) globalThis.zz = 5;\n"
     "  if (i == 4) delete globalThis.zz;\n"
     "}\n"
     "(function () { 'use strict'; for (var i = 0; i < 3; i++) { try { undeclaredThing = i; } catch (e) { r += e.name; } } })();\n"
     "for (var i = 0; i < 3; i++) { undeclaredSloppy = i; }\n"
     "print(r, undeclaredSloppy);\n",
     "undefined undefined undefined number number undefined ReferenceErrorReferenceErrorReferenceError 2\n"},
    {"a global let read in its dead zone from a function, then initialised and written",
     "function rd() { return tdzv; }\n"
     "var r = [];\n"
     "for (var i = 0; i < 3; i++) { try { r.push(rd()); } catch (e) { r.push(e.name); } }\n"
     "let tdzv = 3;\n"
     "for (var i = 0; i < 3; i++) { r.push(rd()); tdzv++; }\n"
     "print(r.join());\n",
     "ReferenceError,ReferenceError,ReferenceError,3,4,5\n"},
    {"closures over their own counters, and a with object gaining the name mid-loop",
     "function w() { var x = 1, o = {}, s = ''; for (var i = 0; i < 6; i++) { with (o) { s += x; x = x + 1; } if (i == 2) o.x = 9; }"
     " return s + ' ' + x + ' ' + o.x; }\n"
     "function mk() { var n = 0; return function (d) { n = n + d; return n; }; }\n"
     "var c1 = mk(), c2 = mk(), t = 0;\n"
     "for (var i = 0; i < 10; i++) t += c1(1) * 100 + c2(2);\n"
     "print(w(), t);\n",
     "12391011 4 12 5610\n"},
};

// A global function read from inside a function, its site warmed first, then changed under it:
// each change must be seen by the next read.
const Case kGlobalCallee[] = {
    {"a later script's let, const and class of the callee's name",
     "globalThis.f = globalThis.g = globalThis.h = function () { return 1; };\n"
     "function run() { var t = 0; for (var i = 0; i < 20; i++) t += f() + g() + h(); return t; }\n"
     "var a = run();\n"
     "$262.evalScript('let f = function () { return 10; };');\n"
     "var b = run();\n"
     "$262.evalScript('const g = function () { return 100; };');\n"
     "var c = run();\n"
     "$262.evalScript('class h { static valueOf() { return 1000; } }');\n"
     "var d; try { d = run(); } catch (e) { d = e.name; }\n"
     "print(a, b, c, d);\n",
     "60 240 2220 TypeError\n"},
    {"the callee deleted, made an accessor, and redefined",
     "globalThis.k = function () { return 1; };\n"
     "function run() { var t = 0; for (var i = 0; i < 20; i++) t += k(); return t; }\n"
     "var a = run();\n"
     "Object.defineProperty(globalThis, 'k', { get() { return function () { return 2; }; }, configurable: true });\n"
     "var b = run();\n"
     "delete globalThis.k;\n"
     "var c; try { c = run(); } catch (e) { c = e.name; }\n"
     "globalThis.k = function () { return 3; };\n"
     "print(a, b, c, run());\n",
     "20 40 ReferenceError 60\n"},
    {"a with object and a sloppy direct eval's var shadow the callee",
     "function k() { return 1; }\n"
     "function w(o) { var t = 0; with (o) { for (var i = 0; i < 20; i++) { t += k(); if (i == 9) o.k = function () { return 5; }; } } return t; }\n"
     "function ev() { var t = 0; for (var i = 0; i < 20; i++) { t += k(); if (i == 9) eval('var k = function () { return 7; };'); } return t; }\n"
     "print(w({}), ev());\n",
     "60 80\n"},
};

// In the first case f, g and h start out returning 1, so run gives 20 * 3 = 60. The later let f
// returns 10, giving 20 * (10 + 1 + 1) = 240, and const g returns 100, giving 20 * (10 + 100 + 1)
// = 2220. The class h can't be called without new, hence TypeError. A stale callee at any one site
// would change the sum or lose the error.
TEST_P(Names, AGlobalCalleesSiteSeesEveryLaterChange) {
    // In the with and eval case the shadowing function arrives after the tenth pass: 10 * 1 + 10 *
    // 5 = 60 and 10 * 1 + 10 * 7 = 80. The w call stands first in the print, so it is done before
    // ev's eval can touch k.
    for (const Case& c : kGlobalCallee) check(GetParam(), c);
}

// The loop bounds cut each run into phases whose sums differ. For q: ten passes add 2 to 11 (65),
// ten read-only passes add 11 each (110), ten accessor passes add 7 each (70), and after the
// property is added again 101 to 110 add 1055, together 1300. In the write case ten strict stores
// to the read-only gw throw and count 1 each, then twenty setter calls add 100 each, so seen ends
// at 2010.
TEST_P(Names, TopLevelAndOwnEnvironmentNamesGiveWayToChanges) {
    // When a later let shadows y, both bindings live on. With the functions, the loop leaves the
    // property at 29, the next read gives 50, and put(60) changes only the let, so the last line
    // shows 60 and 29.
    for (const Case& c : kTopLevel) check(GetParam(), c);
}

// Name sites keep their cache slot in the instruction word when it fits (ldname: 16 bits,
// stname: 15 beside its flag); the word and the by-instruction table must name the same slot.
TEST(NameSites, TheSlotInTheWordIsTheTablesSlot) {
    std::string text = "var acc = 0;\n";
    // For i = 2 this appends "var g2 = 2; acc = acc + g2;". Straight-line text gives every
    // statement its own sites, and 300 rounds push the slot numbers past what eight bits hold.
    for (int i = 0; i < 300; i++) text += "var g" + std::to_string(i) + " = " + std::to_string(i) + "; acc = acc + g" + std::to_string(i) + ";\n";
    // acc ends as 0 + 1 + ... + 299 = 44850. The strict function stores that in g299 and returns
    // it plus g0, which is 0, so both printed values are 44850. It also adds name sites inside a
    // function body.
    text += "function f() { 'use strict'; var k = acc; g299 = k; return g299 + g0; }\nprint(f(), acc);\n";
    jit::jit_installieren();
    js_host::Host* h = js_host::host_open(1);
    // Fatal here, because everything below dereferences the host.
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(js_host::host_new_realm(*h));
    js_host::Outcome o = js_host::host_run_script(*h, text);
    EXPECT_EQ(int(o.end), int(js_host::End::COMPLETED)) << o.message;
    EXPECT_EQ(h->printed, "44850 44850\n");
    // A reference into the host, so the scan has to finish before host_close.
    const bc::BcState& st = h->bcs;
    uint64_t ld = 0, st_wide = 0;
    // Instructions take two words with the opcode in the first, hence the step of 2. The index
    // handed to bc_ic_of is this word index, not a count of instructions.
    for (uint64_t i = 0; i + 1 < st.code.len; i += 2) {
        const uint32_t w = st.code.ptr[i], op = bc::bc_op(w);
        if (op != bc::OP_LDNAME && op != bc::OP_STNAME) continue;
        const uint32_t s1 = op == bc::OP_LDNAME ? bc::bc_ld_slot1(w) : bc::bc_st_slot1(w);
        // The word holds the slot plus one, so 0 is free to mean that it carries no slot. Slot 0
        // is stored as 1, slot 255 as 256.
        if (s1 == 0) continue;
        EXPECT_EQ(s1, bc::bc_ic_of(st, uint32_t(i)) + 1) << "instruction " << i;
        if (op == bc::OP_LDNAME) ld++;
        else if (s1 > 255) st_wide++;
    }
    // These counts keep the loop above from passing without comparing anything. The generated
    // statements alone contain 600 name reads, two per round, so more than 300 must turn up with a
    // slot in the word.
    EXPECT_GT(ld, 300u);
    EXPECT_GT(st_wide, 0u);  // a store's slot past a's eight bits lies in c's upper bits
    js_host::host_close(h);
}

// Calls whose environments are laid out at their known width in one step, and constructions
// whose prototype read is served from a remembered table slot.
const Case kCalls[] = {
    {"wide calls with too few and too many arguments, each closure keeping its own slots",
     "function w(a, b, c, d, e) {\n"
     "  var f = a, g, h, k = 0;\n"
     "  function inc() { k += f; return k + (e === void 0 ? 0 : e) + (g === void 0 ? 0 : 1000); }\n"
     "  inc();\n"
     "  return inc;\n"
     "}\n"
     "var i1 = w(2), i2 = w(3, 0, 0, 0, 100, 7, 8);\n"
     "var r = [];\n"
     "for (var i = 0; i < 3; i++) r.push(i1(), i2());\n"
     "print(r.join());\n",
     "4,106,6,109,8,112\n"},
    {"wide calls of a sloppy function whose parameters map to arguments",
     "function m(a, b, c, d, e, f) { var g, h, k; arguments[4] = a * 10; k = e; e = 7; return k + arguments[4]; }\n"
     "var r = [];\n"
     "for (var i = 1; i < 4; i++) r.push(m(i, 0, 0, 0, 0, 0), m(i));\n"
     "print(r.join());\n",
     "17,NaN,27,NaN,37,NaN\n"},
    {"layouts with parameters past four slots, the this of a sloppy call and of an arrow in it",
     "function v(a, b, c, d, e, f) { var g = a + f, h = this === undefined ? 'u' : typeof this; var q = () => this;"
     " return [g, h, typeof q(), e].join(':'); }\n"
     "function five(a, b, c, d, e) { var k = a; return k + ':' + e; }\n"
     "var r = [];\n"
     "for (var i = 0; i < 3; i++) r.push(v(i, 0, 0, 0, 'e', 10), v.call(5, i), five(1, 2, 3, 4, 5), five(1));\n"
     "print(r.join());\n",
     "10:object:object:e,NaN:object:object:,1:5,1:undefined,11:object:object:e,NaN:object:object:,1:5,1:undefined,"
     "12:object:object:e,NaN:object:object:,1:5,1:undefined\n"},
    {"a constructor's prototype replaced, made a primitive, and read through a bound function",
     "function P(x) { this.x = x; }\n"
     "function Q(x) { this.x = x; }\n"
     "Q.a = 1; Q.b = 2; Q.c = 3; Q.d = 4; Q.e = 5; Q.f = 6; Q.g = 7; Q.h = 8; Q.k = 9;\n"
     "P.prototype.tag = 'p'; Q.prototype.tag = 'q';\n"
     "var r = [];\n"
     "for (var i = 0; i < 3; i++) r.push(new P(i).tag + new Q(i).tag);\n"
     "var old = P.prototype;\n"
     "P.prototype = { tag: 'n' };\n"
     "r.push(new P(1).tag, old.isPrototypeOf(new P(2)));\n"
     "P.prototype = 5;\n"
     "r.push(Object.getPrototypeOf(new P(3)) === Object.prototype);\n"
     "P.prototype = old;\n"
     "var B = P.bind(null, 9);\n"
     "r.push(new B().tag, new B().x, new Q(4).tag);\n"
     "print(r.join());\n",
     "pq,pq,pq,n,false,true,p,9,q\n"},
};

// In the first case w(2) has already run inc once, leaving k at 2, so its closure then gives 4, 6,
// 8. The other has f = 3 and e = 100, giving 106, 109, 112; a g not reset to undefined would add
// 1000. In the arguments case m(1, 0, 0, 0, 0, 0) reads 10 through e, then sees 7 through
// arguments[4], giving 17. With m(1) there is no fifth argument to map, so e stays undefined and
// the sum is NaN.
TEST_P(Names, CallsLaidOutAtTheirWidthAndConstructionsAnswerAsTheFullPath) {
    for (const Case& c : kCalls) check(GetParam(), c);
}

// Many of the sums would expose a lost or misplaced write. In the second case c13 doubles four
// times, 13 * 16 = 208, and c26 gains 0 + 1 + 2 + 3 to reach 32. In the loop-scope case each
// closure keeps its own pass's copy of e (5, 15, 25), because the increment acts on the next
// pass's copy: 15 + 100 + 1 = 116.
TEST_P(Names, BindingsPastFourSlotsReadAndWrittenFromInnerFunctions) {
    for (const Case& c : kDeep) check(GetParam(), c);
}

// In the shadowing case read is created inside mid, so it must find 'outer' even when its caller
// has an x of its own. In the with case the store comes after o.x was deleted, so it must land in
// the function's local and leave o without the property.
TEST_P(Names, ASiteWhoseNameMovesIsAnsweredAsTheLookupWould) {
    for (const Case& c : kMoving) check(GetParam(), c);
}

// Calling f(1) again after f(0) matters: by then the site in g has read 10 + 5 = 15 six times, yet
// the new call's z is uninitialised and must still throw. In the arguments case writes go both
// ways, so each pass reads i through g and then 'p' + i through arguments[5].
TEST_P(Names, DeadZonesConstantsAndMappedParametersAreNeverServedFromACache) {
    for (const Case& c : kGuarded) check(GetParam(), c);
}

// The suffix makes a failing test's name say which tier broke. gtest requires these names to be
// unique and accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tiers, Names, ::testing::Values(Tier::Tree, Tier::Bc, Tier::Jit),
                         [](const ::testing::TestParamInfo<Tier>& i) {
                             return i.param == Tier::Tree ? "Tree" : i.param == Tier::Bc ? "Bytecode" : "Jit";
                         });

}  // namespace
