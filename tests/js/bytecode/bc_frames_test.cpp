// Calls between compiled bodies that the bytecode loop runs itself, on its own frame stack: deep
// recursion and its RangeError, throws unwinding through such frames to the handlers of callers,
// getters, setters and valueOf calling back into bytecode, generators calling plain functions,
// constructions, environment and forwarding entries, natives called with a view on the caller's
// registers, and the budget stopping a run several frames deep. Every script runs in the bytecode
// tier and the tree evaluator, and both print the same; uncaught errors give one line and message
// in all three tiers.
#include <gtest/gtest.h>

#include <string>

#include "foundation/gc.h"
#include "js/interp/interp.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

// One behaviour to check, as three pointers to string literals. The literals live as long as the
// program, so a Case owns nothing and can be copied freely, which the parameterised test below
// relies on. Entries are filled in by position, so a new field belongs at the end, or every entry
// of the table has to change with it.
struct Case {
    // Takes no part in the run: it is streamed into a failed expectation, where it is the readable
    // hint at which entry broke. It should therefore say what behaviour is at stake, not how the
    // script is written.
    const char* what;
    // The pieces of a script are adjacent literals that the compiler joins with nothing between
    // them, so the whole script is one line. Each piece has to end where the next may follow
    // directly, with a semicolon, brace or space as needed, and a line comment inside a script
    // would swallow everything after it.
    const char* script;
    // The whole output, compared exactly, with the newline that ends each print. Scripts mostly
    // gather results in an array and join it, and join writes undefined and null as nothing:
    // "4,true,2,,3" has an empty fourth place because new Q() answers the returned object, which
    // has no y.
    const char* printed;
};

// Output of the script under tier bc (1) or the tree evaluator (0); the run must complete and
// leave the call depth where it started.
std::string run_in(uint8_t bc, const char* script, uint32_t stress) {
    // A host of its own for each run. Many scripts replace or delete built-ins, such as Math.floor
    // or String.prototype.charCodeAt, and some leave the change in place; in a shared host the
    // second tier would start from what the first left behind and the two outputs could not be
    // compared.
    js_host::Host* h = js_host::host_open(bc);
    // An EXPECT because the ASSERT macros return without a value and so do not compile in a
    // function that returns a string. The early return on the next line does the stopping instead.
    EXPECT_NE(h, nullptr);
    // The empty string differs from each expected output in use here, since all of them hold at
    // least a newline, so the caller's comparison fails as well and a host that did not open
    // cannot pass for a good run.
    if (h == nullptr) return "";
    // The realm has to exist before the script runs, as it supplies the globals and built-ins the
    // script names. A failure is recorded and the run goes on.
    EXPECT_TRUE(js_host::host_new_realm(*h));
    // Taken after the realm is made, so that the comparison further down measures what the
    // script's run did to the depth and nothing that setup did.
    const uint32_t depth = h->ctx.depth;
    // Switched on after the host and the realm are built, so the collections fall on the script's
    // run and not on the creation of the built-ins. With 0 the setting is not touched at all; the
    // stress tests pass 1 for a collection at every allocation.
    if (stress != 0) gc::set_stress(stress);
    // Runs to the end of the script, an uncaught error or the end of the budget, whichever comes
    // first. The outcome says which, and for an error gives its name and message, while what the
    // script printed gathers in the host.
    js_host::Outcome o = js_host::host_run_script(*h, script);
    // The setting is given without a host, so it would outlast this one and slow the tests that
    // follow. It is reset before the expectations and before the host closes, and no path returns
    // between the two calls.
    if (stress != 0) gc::set_stress(0);
    // A script that ends with an uncaught error or runs out of budget has often printed part of
    // its output already. Checking the end on its own shows the error's name and message, which
    // the difference between two texts would not.
    EXPECT_EQ(o.end, js_host::End::COMPLETED) << o.name << ": " << o.message;
    // Every frame counted on entry has to be given back, whether it was left by a return, by a
    // throw passing through it or by the RangeError at the limit. A frame that is missed leaves
    // the depth higher than it was, and later calls in the same host would reach the limit too
    // soon.
    EXPECT_EQ(h->ctx.depth, depth);
    // Copied out while the host is still open: the text is a member of the host, and a reference
    // to it must not be used once the host is closed.
    std::string out = h->printed;
    js_host::host_close(h);
    return out;
}

// Each entry becomes a test of its own and starts from a fresh realm, so entries do not depend on
// each other's globals. The expected text follows from the language alone and can be traced by
// hand. In the getter case x.s = 5 stores t = add(5, 1) = 6, x.g is 3 and x + 1 is 30 + 1 through
// valueOf, so use gives 3 + 6 + 31 = 40 and twice prints 80.
const Case CASES[] = {
    {"recursion past the depth limit throws the RangeError, and the depth is whole again after",
     "function deep(n) { return n == 0 ? 0 : 1 + deep(n - 1); }"
     "var m = ''; try { deep(1e7); } catch (e) { m = e.constructor.name + ' ' + e.message; }"
     "print(m); print(deep(2000));"
     "try { deep(1e7); } catch (e) {} print(deep(3000));",
     "RangeError Maximum call stack size exce\n2000\n3000\n"},
    {"a throw unwinds through frames to the handler of a caller, running finally blocks",
     "var log = [];"
     "function thrower(n) { if (n == 0) throw new Error('bottom'); try { return thrower(n - 1); }"
     "  finally { log.push(n); } }"
     "function mid(n) { return thrower(n) + 1; }"
     "try { mid(4); } catch (e) { log.push(e.message); } print(log.join());"
     "function catcher(n) { try { return mid(n); } catch (e) { return 'caught ' + e.message; } }"
     "print(catcher(3));",
     "1,2,3,4,bottom\ncaught bottom\n"},
    {"a throw in a frame's for-of closes its iterator before the caller catches",
     "var closed = 0; var it = { [Symbol.iterator]() { return this; }, i: 0,"
     "  next() { return { done: this.i > 5, value: this.i++ }; }, return() { closed++; return {}; } };"
     "function walk() { for (var v of it) { if (v == 2) throw v; } }"
     "function outer() { try { walk(); } catch (e) { return e; } }"
     "print(outer(), closed);"
     "function early() { for (var v of (it.i = 0, it)) { if (v == 1) return v * 10; } }"
     "function sum() { return early() + early(); } print(sum(), closed);",
     "2 1\n20 3\n"},
    {"getters, setters and valueOf call back into bytecode from a frame",
     "function add(a, b) { return a + b; }"
     "var o = { get g() { return add(1, 2); }, set s(v) { this.t = add(v, 1); },"
     "  valueOf() { return add(10, 20); } };"
     "function use(x) { x.s = 5; return x.g + x.t + (x + 1); }"
     "function twice(x) { return use(x) + use(x); } print(twice(o));",
     "80\n"},
    {"generators call plain functions, and plain functions drive generators",
     "function sq(x) { return x * x; }"
     "function* gen(n) { for (var i = 0; i < n; i++) yield sq(i); }"
     "function total(n) { var s = 0; for (var v of gen(n)) s += inc(v); return s; }"
     "function inc(v) { return v + 1; }"
     "function step() { var g = gen(3); g.next(); return g.next().value; }"
     "print(total(4), step());",
     "18 1\n"},
    {"constructions return the fresh object unless the body returns an object",
     "function P(x) { this.x = x; } function Q() { this.y = 1; return { z: 2 }; }"
     "function R() { this.w = 3; return 7; }"
     "function make() { var p = new P(4); return [p.x, p instanceof P, new Q().z, new Q().y, new R().w].join(); }"
     "print(make());",
     "4,true,2,,3\n"},
    {"constructors of base classes run in the loop: fields and private methods first, new.target,"
     " the answer an object the body returns, else this",
     "class A { x = 1; #p = 2; constructor(a) { this.a = a; this.t = new.target === A; } p() { return this.#p; } }"
     "class B { y = 5; constructor() { return { z: this.y }; } } class C { constructor() { return 7; } }"
     "class E { f = this.m(); m() { return 'm' + (this instanceof E); } }"
     "class G { constructor() { this.h = super.toString === Object.prototype.toString; } }"
     "function make() { var r = []; for (var i = 0; i < 3; i++) { var a = new A(i);"
     "  r.push(a.a, a.x, a.p(), a.t, Object.getPrototypeOf(a) === A.prototype, new B().z, new C() instanceof C,"
     "    new E().f, new G().h); } return r.join(); }"
     "print(make()); class Sub extends A { constructor() { super(9); this.s = 's'; } }"
     "var s = new Sub(); print(s.a, s.x, s.s, s.p(), s instanceof Sub);",
     "0,1,2,true,true,5,true,mtrue,true,1,1,2,true,true,5,true,mtrue,true,2,1,2,true,true,5,true,mtrue,true\n"
     "9 1 s 2 true\n"},
    {"number fields take their literal's value in declaration order beside other fields, on every instance",
     "var log = []; class N { a = 0.5; ['b' + 1] = 1e3; 2 = 7; c = (log.push(this.a + this[2]), 'c'); d = 0x10; static s = 3; }"
     "class M extends N { e = 4; }"
     "function make() { var r = []; for (var i = 0; i < 3; i++) { var n = i === 2 ? new M() : new N();"
     "  r.push(Object.keys(n).join('.'), n.a + n.b1 + n[2] + n.d); } return r.join(); }"
     "print(make(), log.join(), N.s, Object.getOwnPropertyDescriptor(new N(), 'a').writable);",
     "2.a.b1.c.d,1023.5,2.a.b1.c.d,1023.5,2.a.b1.c.d.e,1023.5 7.5,7.5,7.5 3 true\n"},
    {"a throw from a constructor or a field initialiser unwinds through frames to the caller's handler",
     "class D { constructor(n) { if (n > 0) throw new Error('bad ' + n); this.n = n; } }"
     "class H { bad = (() => { throw new TypeError('field'); })(); }"
     "function P(n) { if (n > 1) throw new RangeError('p' + n); this.n = n; }"
     "function mk(K, n) { return new K(n); }"
     "function run() { var r = []; for (var i = 0; i < 3; i++) {"
     "  try { r.push(mk(D, i).n); } catch (e) { r.push(e.message); }"
     "  try { mk(H); } catch (e) { r.push(e.constructor.name + ' ' + e.message); }"
     "  try { r.push(mk(P, i).n); } catch (e) { r.push(e.message); } }"
     "  try { A(); } catch (e) { r.push(e.constructor.name); } return r.join(); }"
     "class A {} print(run());",
     "0,TypeError field,0,bad 1,TypeError field,1,bad 2,TypeError field,p2,TypeError\n"},
    {"recursion through new, of functions and of classes, throws the RangeError past the depth limit",
     "function F(n) { this.d = n == 0 ? 0 : new F(n - 1).d + 1; }"
     "class K { constructor(n) { this.d = n == 0 ? 0 : new K(n - 1).d + 1; } }"
     "print(new F(1000).d, new K(1000).d);"
     "var m = []; try { new F(1e7); } catch (e) { m.push(e.constructor.name); }"
     "try { new K(1e7); } catch (e) { m.push(e.constructor.name); } print(m.join(), new F(5).d, new K(5).d);",
     "1000 1000\nRangeError,RangeError 5 5\n"},
    {"new of plain functions, warm: arguments too few and too many, new.target, a strict body, a"
     " prototype that is no object, an arguments object, a prototype replaced between constructions",
     "function P(x, y) { this.x = x; this.y = y; } function N() { this.t = new.target === N; }"
     "function S(a) { 'use strict'; this.s = this instanceof S; this.a = a; }"
     "function Z() { this.z = 1; } Z.prototype = 3;"
     "function A() { this.n = arguments.length; this.l = arguments[arguments.length - 1]; }"
     "function M(v) { this.v = v; } var m1 = new M(1); M.prototype = { k: 'new' };"
     "function run() { var r = []; for (var i = 0; i < 4; i++) {"
     "  var p = new P(i), q = new P(1, 2, 3), s = new S(i), z = new Z(), a = new A(1, 2, i), m = new M(i);"
     "  r.push([p.x, p.y, q.x + q.y, Object.keys(q).join(''), new N().t, s.s, s.a,"
     "    Object.getPrototypeOf(z) === Object.prototype, z.z, a.n, a.l, m.k, m.v, m1.k].join(':')); } return r; }"
     "print(run().join(' '));",
     "0::3:xy:true:true:0:true:1:3:0:new:0: 1::3:xy:true:true:1:true:1:3:1:new:1: "
     "2::3:xy:true:true:2:true:1:3:2:new:2: 3::3:xy:true:true:3:true:1:3:3:new:3:\n"},
    {"one constructor body shared by classes of different sizes (a class library's maker), its"
     " initialize reached by apply with the arguments, and apply forwarding this of every kind",
     "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
     "var V = Class.create(); V.prototype = { x: 0, initialize: function (x, y, z) { this.x = x; this.y = y; this.z = z; } };"
     "var C = Class.create(); C.prototype = { initialize: function (a) { this.a = a; this.b = 1; this.c = 2;"
     "  this.d = 3; this.e = 4; this.f = 5; this.g = 6; this.h = 7; } };"
     "var W = Class.create(); W.prototype = { initialize: function () { 'use strict'; this.n = arguments.length; } };"
     "function make(r) { for (var i = 0; i < 4; i++) { var v = new V(i, i + 1, i + 2), c = new C(i), w = new W(1, 2, 3, 4),"
     "  u = new V(); r.push(Object.keys(v).join('') + v.x + v.y + v.z, Object.keys(c).join('') + c.a + c.h, w.n,"
     "    u.x + ',' + u.z, v instanceof V, c instanceof V); } } var r = []; make(r);"
     "var h = { t: function (a, b) { return (this === globalThis) + ':' + typeof this + ':' + a + ':' + b; },"
     "  s: function (a, b) { 'use strict'; return String(this) + ':' + a + ':' + b; } };"
     "function fwd() { return h.t.apply(this, arguments); } function sfwd() { 'use strict'; return h.s.apply(this, arguments); }"
     "function fwd2() { return fwd.apply(this, arguments); }"
     "function calls() { for (var j = 0; j < 2; j++) r.push(fwd.call(null, 1), fwd.call(7, 1, 2, 3), fwd(),"
     "  sfwd.call(null, 1), sfwd.call('q', 1, 2), fwd2.call(undefined, 'a', 'b'), fwd2.call({}, 1)); } calls();"
     "print(r.join(' '));",
     "xyz012 abcdefgh07 4 undefined,undefined true false xyz123 abcdefgh17 4 undefined,undefined true false "
     "xyz234 abcdefgh27 4 undefined,undefined true false xyz345 abcdefgh37 4 undefined,undefined true false "
     "true:object:1:undefined false:object:1:2 true:object:undefined:undefined null:1:undefined q:1:2 "
     "true:object:a:b false:object:1:undefined "
     "true:object:1:undefined false:object:1:2 true:object:undefined:undefined null:1:undefined q:1:2 "
     "true:object:a:b false:object:1:undefined\n"},
    {"closures, arguments objects, call and apply from frames",
     "function counter() { var n = 0; return function (s) { n += s; return n; }; }"
     "function cnt() { var c = counter(); c(1); c(2); return c(3); }"
     "function argc() { return arguments.length + arguments[0]; }"
     "function fwd() { return argc.apply(null, arguments); }"
     "function m(a) { return this.k + a; }"
     "print(cnt(), argc(5, 6, 7), fwd(1, 2), m.call({ k: 1 }, 2), m.apply({ k: 3 }, [4]));",
     "6 8 3 3 7\n"},
    {"sloppy callees see the global object or a wrapper as this, strict ones the value itself",
     "function sloppy() { return typeof this; } function strict() { 'use strict'; return typeof this; }"
     "function who() { return [sloppy(), strict(), sloppy.call(5), strict.call(5)].join(); }"
     "print(who());",
     "object,undefined,object,number\n"},
    {"natives called with their arguments in place see them all, and script run from them works",
     "function f(v) { return { valueOf() { return v * 2; } }; }"
     "function g() { var a = []; a.push(1, f(1), 3); return Math.max(f(1), f(3), 2) + ',' + a.length + ','"
     "  + 'abcdef'.charCodeAt(f(1)) + ',' + String.fromCharCode(65, f(33)) + ',' + Math.min() + ',' + a.pop(); }"
     "print(g());",
     "6,3,99,AB,Infinity,3\n"},
    {"built-ins answered from the registers give the built-ins' own answers, signed zeros and NaN included",
     "function f() { var r = [];"
     "  for (var i = 0; i < 2; i++) {"
     "    r.push(Math.floor(-0.5), Math.floor(2.5), 1 / Math.floor(-0), 1 / Math.ceil(-0.5), Math.ceil(1.2),"
     "      Math.trunc(-1.7), 1 / Math.trunc(-0.2), Math.sqrt(2), Math.sqrt(0.25), Math.sqrt(-1), 1 / Math.sqrt(-0),"
     "      Math.sqrt(Infinity), Math.sqrt(5e-324), 1 / Math.max(-0, 0), 1 / Math.max(0, -0), 1 / Math.min(-0, 0),"
     "      1 / Math.min(0, -0), Math.max(1, NaN), Math.min(NaN, 1), Math.max(3, 2, 5), Math.max(), Math.abs(-3.5),"
     "      1 / Math.abs(-0), Math.floor(NaN), Math.floor(-Infinity), Math.ceil(4503599627370497));"
     "    r.push('abc'.charCodeAt(1), 'abc'.charCodeAt(5), 'abc'.charCodeAt(-1), 'abc'.charAt(2), 'abc'.charAt(7),"
     "      'abc'.charAt(), String.fromCharCode(65), String.fromCharCode(65 + 65536), String.fromCharCode(-1).charCodeAt(0),"
     "      String.fromCharCode(), Math.floor('3.5'), Math.max('2', 1), Math.floor({ valueOf() { return 7.5; } }));"
     "  } return r.join(); }"
     "print(f());",
     "-1,2,-Infinity,-Infinity,2,-1,-Infinity,1.4142135623730951,0.5,NaN,-Infinity,Infinity,2.2227587494850775e-162,"
     "Infinity,Infinity,-Infinity,-Infinity,NaN,NaN,5,-Infinity,3.5,Infinity,NaN,-Infinity,4503599627370497,"
     "98,NaN,NaN,c,,a,A,A,65535,,3,2,7,"
     "-1,2,-Infinity,-Infinity,2,-1,-Infinity,1.4142135623730951,0.5,NaN,-Infinity,Infinity,2.2227587494850775e-162,"
     "Infinity,Infinity,-Infinity,-Infinity,NaN,NaN,5,-Infinity,3.5,Infinity,NaN,-Infinity,4503599627370497,"
     "98,NaN,NaN,c,,a,A,A,65535,,3,2,7\n"},
    {"Math functions of small integers answer without doubles, the smallest one's magnitude boxed; the leaf"
     " built-ins at the depth limit throw the RangeError",
     "function f() { var r = [], big = -4503599627370496, top = 4503599627370495;"
     "  for (var i = 0; i < 2; i++) {"
     "    r.push(Math.abs(big), Math.abs(-7), Math.abs(0), Math.abs(top), Math.floor(-3), Math.ceil(-3, 'x'), Math.trunc(9),"
     "      Math.floor(big), Math.max(-2, -5), Math.min(-2, -5), Math.max(4, 4), Math.min(3, 2.5), Math.max(2, 2.5),"
     "      Math.max(1, 2, 3), Math.min(7), Math.abs(), Math.floor(), Math.pow(2, 10), Math.sqrt(16), Math.sqrt(big),"
     "      'ab'.charAt(1) + 'ab'.charAt(0), String.fromCharCode(200).charCodeAt(0));"
     "  } return r.join(); }"
     "print(f());"
     "var n = 0; function deep() { n++; 'a'.charCodeAt(0); Math.floor(n); [1].pop(); return deep() + 1; }"
     "try { deep(); } catch (e) { print(e.constructor.name, n > 100); }",
     "4503599627370496,7,0,4503599627370495,-3,-3,9,-4503599627370496,-2,-5,4,2.5,2.5,3,7,NaN,NaN,1024,4,NaN,ba,200,"
     "4503599627370496,7,0,4503599627370495,-3,-3,9,-4503599627370496,-2,-5,4,2.5,2.5,3,7,NaN,NaN,1024,4,NaN,ba,200\n"
     "RangeError true\n"},
    {"a built-in replaced by script, called on another receiver or throwing takes the built-in's way",
     "function f() { var r = [], keep = Math.floor;"
     "  for (var i = 0; i < 3; i++) { r.push(Math.floor(1.5)); if (i == 0) Math.floor = function (x) { return 'mine' + x; };"
     "    if (i == 1) Math.floor = keep; }"
     "  var cc = String.prototype.charCodeAt;"
     "  r.push(cc.call(12, 1), cc.call({ toString() { return 'xy'; } }, 1));"
     "  try { cc.call(null, 0); } catch (e) { r.push(e.constructor.name); }"
     "  try { Math.floor(Symbol()); } catch (e) { r.push(e.constructor.name); }"
     "  String.prototype.charCodeAt = function () { return 'own'; }; r.push('ab'.charCodeAt(0));"
     "  String.prototype.charCodeAt = cc; r.push('ab'.charCodeAt(0));"
     "  return r.join(); }"
     "print(f());",
     "1,mine1.5,1,50,121,TypeError,TypeError,own,97\n"},
    {"a string's named properties come from String.prototype and its chain as they change; its length"
     " and indices stay its own",
     "function f() { var r = [], s = 'abc';"
     "  for (var i = 0; i < 3; i++) {"
     "    r.push(s.charCodeAt(0), s.length, s.hasOwnProperty('length'), typeof s.toUpperCase, s.nope);"
     "    if (i == 0) { String.prototype.nope = 'p';"
     "      String.prototype.charCodeAt = function () { return 'mine ' + typeof this; }; }"
     "    if (i == 1) { delete String.prototype.nope; Object.prototype.nope = 'o'; delete String.prototype.charCodeAt;"
     "      Object.defineProperty(String.prototype, 'charCodeAt', { get() { var t = this;"
     "        return function () { return 'got ' + typeof t + t; }; }, configurable: true }); } }"
     "  String.prototype[0] = 'z'; String.prototype.length2 = 5; r.push(s[0], s['0'], s.length2, ''.length);"
     "  return r.join(); }"
     "print(f());",
     "97,3,true,function,,mine object,3,true,function,p,got objectabc,3,true,function,o,a,a,5,0\n"},
    {"comparisons whose jt follows them: a switch over texts of equal and different lengths and other"
     " types, or-chains and a do-while condition",
     "function kind(t) { switch (t) { case '/CharString': return 1; case '/Subrs': return 2;"
     "  case '/BlueValues': case '/OtherBlues': return 3; case 'ab': return 4; case 'ba': return 5; case 7: return 6;"
     "  case '7': return 7; case undefined: return 8; case null: return 9; case 0.5: return 10; default: return 0; } }"
     "function f() { var r = [], toks = ['/Subrs', 'ab', 'ba', 'bb', 7, '7', undefined, null, 0.5, -0, '/OtherBlues',"
     "  '/CharStrinG', 'a' + 'b']; for (var i = 0; i < toks.length; i++) r.push(kind(toks[i]));"
     "  var n = 0, m = 0; do { n++; } while (n == 1 || n === 2 || n != 5 && n < 9);"
     "  for (var i = 0; i < 20; i++) if (i == 3 || i === 7 || 'x' + i == 'x11' || i >= 18) m += i;"
     "  r.push(n, m); return r.join(); }"
     "print(f());",
     "2,4,5,0,6,7,8,9,10,0,3,0,4,5,58\n"},
    {"instanceof through the built-in hasInstance, bound targets, own and inherited hasInstance methods,"
     " proxies and a prototype that is no object",
     "function A() {} function B() {} B.prototype = Object.create(A.prototype); var b = new B(), r = [];"
     "r.push(b instanceof A, b instanceof B, {} instanceof A, 5 instanceof A, null instanceof Object, [] instanceof Array);"
     "var bound = A.bind(null), chain = A; for (var i = 0; i < 50; i++) chain = chain.bind(null);"
     "r.push(b instanceof bound, new bound() instanceof A, b instanceof chain);"
     "function C() {} Object.defineProperty(C, Symbol.hasInstance, { value: function (v) { return v === 7; } });"
     "r.push(7 instanceof C, 8 instanceof C);"
     "var D = new Proxy(function () {}, { get: function (t, k) { if (k === 'prototype') throw new Error('pg'); return t[k]; } });"
     "try { ({}) instanceof D; } catch (e) { r.push(e.message); }"
     "function E() {} E.prototype = 3; try { ({}) instanceof E; } catch (e) { r.push(e.constructor.name); }"
     "try { ({}) instanceof {}; } catch (e) { r.push(e.constructor.name); }"
     "r.push(1 instanceof { [Symbol.hasInstance]: function (v) { return 'yes'; } }, b instanceof new Proxy(A, {}));"
     "var Q = function () {}; Q.prototype = A.prototype;"
     "Object.setPrototypeOf(Q, { [Symbol.hasInstance]: function () { return 0; } }); r.push(b instanceof Q);"
     "class K {} class L extends K {} r.push(new L() instanceof K, K instanceof Function);"
     "print(r.join());",
     "true,true,false,false,false,true,true,true,true,true,false,pg,TypeError,TypeError,true,true,false,true,true\n"},
    {"typeof of every kind, before and after its text is shared, callable and plain proxies",
     "function f() { var r = [], vs = [undefined, null, true, 1, 1.5, -0, 'x', '', Symbol('s'), 10n, {}, [], function () {},"
     "  class {}, new Proxy(function () {}, {}), new Proxy({}, {}), Math.max, (function () {}).bind(null), /r/];"
     "  for (var k = 0; k < 2; k++) for (var i = 0; i < vs.length; i++) r.push(typeof vs[i]);"
     "  var u; r.push(typeof u === 'undefined', typeof r == 'object', typeof typeof 1); return r.join(); }"
     "print(f());",
     "undefined,object,boolean,number,number,number,string,string,symbol,bigint,object,object,function,function,function,object,function,function,object,"
     "undefined,object,boolean,number,number,number,string,string,symbol,bigint,object,object,function,function,function,object,function,function,object,true,true,string\n"},
    {"strict and loose equality of short strings made apart compare every unit",
     "function f() { var r = [], s = ['', 'a', 'ab', 'abc', 'abcd', 'abcde'], t = [];"
     "  for (var i = 0; i < s.length; i++) t.push(s[i].split('').join(''));"
     "  for (var i = 0; i < s.length; i++) r.push(s[i] === t[i], s[i] == t[i], s[i] !== t[i] + '', (s[i] + 'x').slice(0, -1) === s[i]);"
     "  r.push('abcd' === 'abce', 'abce' == 'abcd', 'ab' === 'ba', '\\u0101b' === '\\u0101' + 'b', '\\u0101' === '\\u0100');"
     "  return r.join(); }"
     "print(f());",
     "true,true,false,true,true,true,false,true,true,true,false,true,true,true,false,true,true,true,false,true,"
     "true,true,false,true,false,false,false,true,false\n"},
    {"instanceof decided in the loop follows a target whose prototype or own prototype changes, proxies"
     " on the value's chain, chains past the quick walk and functions never touched before",
     "function A() {} function B() {} var a = new A(), pa = new Proxy(a, {}), deep = a, r = [];"
     "for (var i = 0; i < 100; i++) deep = Object.create(deep);"
     "for (var i = 0; i < 4; i++) {"
     "  r.push(a instanceof A, a instanceof B, pa instanceof A, Object.create(pa) instanceof A, deep instanceof A, i instanceof A);"
     "  if (i == 1) B.prototype = A.prototype;"
     "  if (i == 2) Object.setPrototypeOf(A, { __proto__: Function.prototype, [Symbol.hasInstance]: function (v) { return v === 3; } }); }"
     "var lz = function () {}; r.push(a instanceof lz, [] instanceof Array, Array instanceof Function);"
     "print(r.join());",
     "true,false,true,true,true,false,true,false,true,true,true,false,true,true,true,true,true,false,"
     "false,true,false,false,false,true,false,true,true\n"},
    {"charAt and fromCharCode answered in the loop: units past the cached ones, keys that are no small"
     " integers, taken off their objects and replaced by script",
     "function f() { var r = [], ca = 'abc'.charAt, fc = String.fromCharCode;"
     "  for (var i = 0; i < 3; i++) {"
     "    r.push('\\u03b1\\u03b2'.charAt(i), 'abc'.charAt(i + 0.5), String.fromCharCode(0x3b1 + i), String.fromCharCode(65 + i, 66),"
     "      String.fromCharCode(-65536 + 67 + i), String.fromCharCode(66.9), ca.call('xyz', i), fc(97 + i));"
     "    if (i == 1) { String.prototype.charAt = function (k) { return 'own' + k; };"
     "      String.fromCharCode = function () { return 'fc'; }; } }"
     "  return r.join(); }"
     "print(f());",
     "\xce\xb1,a,\xce\xb1,AB,C,B,x,a,\xce\xb2,b,\xce\xb2,BB,D,B,y,b,own2,own2.5,fc,fc,fc,fc,z,c\n"},
    {"built-ins answered in the loop itself keep their answers when taken off their objects, called"
     " through call and given too few or too many arguments",
     "function f() { var r = [], fl = Math.floor, cc = 'abc'.charCodeAt, mx = Math.max;"
     "  for (var i = 0; i < 3; i++) {"
     "    r.push(fl(7.5), fl(), mx(i), mx(1, 2, i), Math.sqrt(i * 0.5), Math.abs(i - 1.5), 'abc'.charCodeAt(i, 9),"
     "      'abc'.charCodeAt(), cc.call('xyz', i), Math.floor.call(null, -i - 0.5));"
     "    try { cc(0); } catch (e) { r.push(e.constructor.name); } }"
     "  return r.join(); }"
     "print(f());",
     "7,NaN,0,2,0,1.5,97,97,120,-1,TypeError,7,NaN,1,2,0.7071067811865476,0.5,98,97,121,-2,TypeError,"
     "7,NaN,2,2,1,0.5,99,97,122,-3,TypeError\n"},
    {"push and pop answered in the loop keep the built-ins' answers on plain, frozen, holey and"
     " named-key arrays, with a setter up the chain and on array-likes",
     "function f() { var r = [], a = [1, 2], fz = Object.freeze([1]), h = [1, , 3], nk = [1, 2], al = { length: 1, 0: 'x' };"
     "  nk.extra = 1;"
     "  for (var i = 0; i < 2; i++) {"
     "    r.push(a.push(i), a.pop(), a.pop(), a.length, [].pop(), h.pop(), h.pop(), h.length, nk.push(9), nk.pop());"
     "    try { fz.push(2); } catch (e) { r.push(e.constructor.name); }"
     "    try { fz.pop(); } catch (e) { r.push(e.constructor.name, fz.length); }"
     "    r.push(Array.prototype.push.call(al, 'y'), al[1], Array.prototype.pop.call(al), al.length); }"
     "  Object.defineProperty(Array.prototype, 5, { set(v) { r.push('set ' + v); }, configurable: true });"
     "  var s = [0, 1, 2, 3, 4]; r.push(s.push(7), s.length, s.hasOwnProperty(5)); delete Array.prototype[5];"
     "  return r.join(); }"
     "print(f());",
     "3,0,2,1,,3,,1,3,9,TypeError,TypeError,1,2,y,y,1,"
     "2,1,1,0,,1,,0,3,9,TypeError,TypeError,1,2,y,y,1,set 7,6,6,false\n"},
    {"push and pop in the loop leave a read-only length, a non-extensible array and an accessor element"
     " to the built-in",
     "function f() { var r = [];"
     "  for (var i = 0; i < 2; i++) {"
     "    var a = [1, 2]; Object.defineProperty(a, 'length', { writable: false });"
     "    try { a.push(3); } catch (e) { r.push(e.constructor.name, a.length, a[2]); }"
     "    try { a.pop(); } catch (e) { r.push(e.constructor.name, a.length, a[1]); }"
     "    var p = [1, 2]; Object.preventExtensions(p);"
     "    try { p.push(3); } catch (e) { r.push(e.constructor.name, p.length); }"
     "    r.push(p.pop(), p.length);"
     "    var g = [1, 2]; Object.defineProperty(g, 1, { get() { return 'got'; }, configurable: true });"
     "    r.push(g.pop(), g.length); }"
     "  return r.join(); }"
     "print(f());",
     "TypeError,2,,TypeError,2,,TypeError,2,2,1,got,1,TypeError,2,,TypeError,2,,TypeError,2,2,1,got,1\n"},
    {"g.call(t, x...) run as g's own call in the loop binds this as g's mode wants, drops or fills"
     " arguments, forwards arguments and reaches the depth limit as a plain call",
     "function f() { var r = [];"
     "  function sl(x, y) { return typeof this + ':' + (this === globalThis) + ':' + x + ':' + y; }"
     "  function st(x) { 'use strict'; return typeof this + ':' + this + ':' + x; }"
     "  function fw() { return sl.apply(this, arguments); }"
     "  function nargs() { return arguments.length; }"
     "  var o = { m: sl };"
     "  for (var i = 0; i < 2; i++) {"
     "    r.push(sl.call(), sl.call(null, 1), sl.call(5, 1, 2, 3), st.call(), st.call(null), st.call(7, 'x'),"
     "      fw.call(o, 'a'), nargs.call(o, 1, 2, 3), o.m.call(o, 'm'), sl.call.call(sl, 'cc', 1));"
     "    try { ({}).call(1); } catch (e) { r.push(e.constructor.name); }"
     "    try { Function.prototype.call.call(3); } catch (e) { r.push(e.constructor.name); } }"
     "  function d(n) { try { return d.call(null, n + 1); } catch (e) { return e.constructor.name; } }"
     "  r.push(d(0));"
     "  return r.join('|'); }"
     "print(f());",
     "object:true:undefined:undefined|object:true:1:undefined|object:false:1:2|undefined:undefined:undefined|"
     "object:null:undefined|number:7:x|object:false:a:undefined|3|object:false:m:undefined|object:false:1:undefined|"
     "TypeError|TypeError|"
     "object:true:undefined:undefined|object:true:1:undefined|object:false:1:2|undefined:undefined:undefined|"
     "object:null:undefined|number:7:x|object:false:a:undefined|3|object:false:m:undefined|object:false:1:undefined|"
     "TypeError|TypeError|RangeError\n"},
    {"a built-in called at the depth limit throws the RangeError there",
     "function deep(n) { try { return deep(n + 1); }"
     "  catch (e) { try { return 'ran ' + Math.floor(1.5); } catch (e2) { return e2.constructor.name; } } }"
     "print(deep(0));",
     "RangeError\n"},
    {"global names read and written from functions follow redefinition, deletion, accessors, a later"
     " global let and with",
     "var g = 1; function rd() { return g; } function wr(v) { g = v; } var out = [];"
     "for (var i = 0; i < 3; i++) { out.push(rd()); wr(i + 2); } out.push(g);"
     "globalThis.h = 5; function rh() { try { return h; } catch (e) { return e.constructor.name; } }"
     "function wh(v) { h = v; }"
     "function sh(v) { 'use strict'; try { h = v; return 'ok'; } catch (e) { return e.constructor.name; } }"
     "for (var i = 0; i < 3; i++) out.push(rh());"
     "delete globalThis.h; out.push(rh(), sh(1)); wh(7); out.push(rh(), rh());"
     "Object.defineProperty(globalThis, 'h', { get() { return 'getter'; }, set(v) { out.push('set ' + v); },"
     "  configurable: true });"
     "out.push(rh()); wh(8); out.push(rh());"
     "Object.defineProperty(globalThis, 'h', { value: 9, writable: false, configurable: true });"
     "wh(10); out.push(rh(), sh(11), rh());"
     "$262.evalScript('let h = \"lexical\";');"
     "out.push(rh()); wh('w'); out.push(rh(), globalThis.h, sh('s'), rh());"
     "function inwith(o) { with (o) { return function () { return g; }; } }"
     "var o2 = {}; var fw = inwith(o2); out.push(fw()); o2.g = 'late'; out.push(fw()); delete o2.g; out.push(fw());"
     "function outer() { var inner = function () { return g + (typeof Math); }; var a = inner(); var g = 'local';"
     "  return a + inner(); }"
     "out.push(outer()); print(out.join());",
     "1,2,3,4,5,5,5,ReferenceError,ReferenceError,7,7,getter,set 8,getter,9,TypeError,9,lexical,w,9,ok,s,"
     "4,late,4,undefinedobjectlocalobject\n"},
    {"names read and written through a scope of many bindings see globals defined, redefined and"
     " deleted later",
     "var out = []; (function () {"
     "  var a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6, a7 = 7, a8, a9, b0, b1, b2, b3, b4, b5, b6, b7;"
     "  var b8, b9, c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, d0, d1, d2, d3, d4, d5, d6, d7, d8, d9, e0, e1, e2;"
     "  function rd() { return function () { return typeof Math + (typeof zz) + a7; }; }"
     "  function w() { return function (v) { zz = v; }; }"
     "  var f = rd(), g = w();"
     "  for (var i = 0; i < 2; i++) out.push(f());"
     "  globalThis.zz = 1; out.push(f()); g(2); out.push(f(), globalThis.zz);"
     "  delete globalThis.zz; out.push(f()); g('s'); out.push(f(), globalThis.zz);"
     "  Object.defineProperty(globalThis, 'zz', { get() { return 5; }, configurable: true }); out.push(f());"
     "})(); print(out.join());",
     "objectundefined7,objectundefined7,objectnumber7,objectnumber7,2,objectundefined7,objectstring7,s,"
     "objectnumber7\n"},
    {"a deep chain of frames spans several chunks of the frame stack and comes back whole",
     "function wide(n) { var a = 1, b = 2, c = 3, d = 4, e = 5, f = 6, g = 7, h = 8;"
     "  return n == 0 ? a + b + c + d + e + f + g + h : wide(n - 1) + 1; }"
     "var s = 0; for (var i = 0; i < 3; i++) s += wide(900); print(s);"
     "function mutual(n) { return n == 0 ? 'done' : other(n - 1); } function other(n) { return mutual(n); }"
     "print(mutual(1500));",
     "2808\ndone\n"},
    {"length of strings and arrays in a loop, beside objects, proxies and typed arrays that hold one",
     "function lens(xs) { var r = []; for (var i = 0; i < xs.length; i++) r.push(xs[i].length); return r.join(); }"
     "var a = [1, 2, 3]; a.length = 10; var sparse = []; sparse[100] = 1; var big = []; big.length = 4294967295;"
     "class A extends Array {} var b = new A(); b.push(1, 2);"
     "function F() {} F.prototype = { length: 3 };"
     "var all = [a, 'h\\u00e9llo', '', '\\u{1F600}', { length: 7 }, new F(), b, sparse, big, Object.freeze([1, 2]),"
     "  new Proxy([1, 2, 3], {}), new Uint8Array(6), function (x, y) {}];"
     "print(lens(all)); String.prototype.length = 99; Object.defineProperty(Array.prototype, 'length', { value: 5 });"
     "print(lens(all), Array.prototype.length);",
     "10,5,0,2,7,3,2,101,4294967295,2,3,6,2\n10,5,0,2,7,3,2,101,4294967295,2,3,6,2 5\n"},
    {"method reads through arrays and built-in functions follow every change of their prototypes",
     "var a = [1, 2, 3], r = [];"
     "function rd(o) { return o.push; } function rc(o) { return o.call; } function rl(o) { return o.length; }"
     "function add(r, v) { r[r.length] = v; }"
     "for (var i = 0; i < 3; i++) add(r, rd(a) === Array.prototype.push);"
     "Array.prototype.push = 7; add(r, rd(a)); a.push = 9; add(r, rd(a)); delete a.push; add(r, rd(a));"
     "delete Array.prototype.push; add(r, rd(a)); Object.prototype.push = 'op'; add(r, rd(a));"
     "add(r, rd(Math.max)); Math.max.push = 1; add(r, rd(Math.max));"
     "function f() {} for (var i = 0; i < 3; i++) add(r, rc(f) === Function.prototype.call);"
     "Function.prototype.call = 'c'; add(r, rc(f)); add(r, rc(Math.max));"
     "Object.defineProperty(Function.prototype, 'call', { get: function () { return 'g'; }, configurable: true });"
     "add(r, rc(f)); add(r, rc(Math.max));"
     "var o = Object.create({ length: 5 });"
     "for (var i = 0; i < 2; i++) { add(r, rl(o)); add(r, rl(a)); add(r, rl(Math.max)); add(r, rl('abc')); }"
     "Object.prototype.length = 42; add(r, rl(Object.create(Array.prototype))); add(r, rl([]));"
     "print(r.join());",
     "true,true,true,7,9,7,,op,op,1,true,true,true,c,c,g,g,5,3,2,3,5,3,2,3,0,0\n"},
    {"this read once at the entry, locals and this in place as the objects of named reads and stores, and "
     "stores whose value nobody reads",
     "var out = [];"
     "function P(x, y) { this.x = x; this.y = y; this.s = this.x + this.y; }"
     "P.prototype.sum = function () { var t = 0; for (var i = 0; i < 3; i++) t += this.x * i + this.y; return t + this.s; };"
     "P.prototype.self = function () { return this; };"
     "var p = new P(2, 3); out.push(p.sum(), p.self() === p);"
     "function sloppy() { return this === globalThis; } out.push(sloppy(), sloppy.call(null), sloppy.call(5) === 5);"
     "function strict() { 'use strict'; return this; } out.push(strict(), strict.call(5), typeof strict.call('s'));"
     "function boxed() { return typeof this; } out.push(boxed.call(5), boxed.call('s'));"
     "function arrows() { var f = () => this.x; var g = () => () => this; return f() + (g()() === this ? 1 : 0); }"
     "out.push(arrows.call({ x: 10 }));"
     "class A { constructor(v) { this.v = v; } get g() { return this.v; } }"
     "class B extends A { constructor(v) { super(v); this.w = this.v + 1; } }"
     "var b = new B(4); out.push(b.v, b.w, b.g);"
     "function chain() { var o = { a: 1 }, q = { a: 2 }; var y = (o.a = 5); o.a = o = q; var z = (o.k = 7) && 8; o.m = (o = { a: 9 }, 3); return [y, q.a, o.a, z, q.k, q.m, o.m].join('/'); }"
     "out.push(chain());"
     "function multi(o) { o.a = o.b = 3; o.c = o.a + o.b; return o.a + o.b + o.c; } out.push(multi({}));"
     "var setLog = [];"
     "var obj = { set v(x) { setLog.push(x); this._v = x * 2; }, get v() { return this._v; } };"
     "function useSetter(o, x) { o.v = x; o.v = o.v + 1; return o.v; } out.push(useSetter(obj, 3), setLog.join());"
     "function frozenStore() { 'use strict'; var o = Object.freeze({ a: 1 }); try { o.a = 2; return 'no'; } catch (e) { return e.constructor.name; } }"
     "out.push(frozenStore());"
     "function unusedThis(a, b) { return a + b; } var s = 0; for (var i = 0; i < 5; i++) s += unusedThis(i, 1); out.push(s);"
     "function usesThisOnce() { return this.q; } out.push(usesThisOnce.call({ q: 'once' }));"
     "function primThis() { return this.length; } out.push(primThis.call('abcd'), primThis.call([1, 2]));"
     "function loopStore(n) { for (var i = 0; i < n; i++) this.c = (this.c || 0) + i; return this.c; } out.push(loopStore.call({}, 5));"
     "print(out.join(','));",
     "20,true,true,true,false,,5,string,object,object,11,4,5,4,5/2/9/8/7/3/,12,14,3,7,TypeError,15,once,4,2,10\n"},
    {"a call's answer goes straight to the local it is assigned to, which keeps its value when the call throws",
     "var out = [];"
     "function add(a, b) { return a + b; }"
     "function thrower(x) { if (x > 2) throw new Error('t' + x); return x; }"
     "function f1(n) { var s = 0; for (var i = 0; i < n; i++) s = add(s, i); return s; }"
     "function f2() { var x = 1; x = add(x, x); x = add(x, add(x, 1)); return x; }"
     "function f3() { var x = 1; try { x = thrower(x + 5); } catch (e) { return x + e.message; } return -1; }"
     "function f4() { var x = 1; x = thrower(x); x = thrower(x + 1); return x; }"
     "function P(v) { this.v = v; }"
     "function f5() { var p = new P(1); p = new P(p.v + 1); return p.v; }"
     "function f6(o) { var x = o; x = x.m(x); return x; }"
     "function f7() { var x = 3; try { x = thrower(x); } finally { out.push('fin ' + x); } }"
     "out.push(f1(10), f2(), f3(), f4(), f5(), f6({ m: function (y) { return y === this ? 'same' : 'diff'; } }));"
     "try { f7(); } catch (e) { out.push(e.message); }"
     "print(out.join(','));",
     "45,5,1t6,2,2,same,fin 3,t3\n"},
    {"calls of bodies that keep their environment, repeated so that later calls take the first one's layout",
     "var out = [];"
     "function counter(start) { var n = start; return function (step) { n = n + step; return n; }; }"
     "var s = 0; for (var i = 0; i < 50; i++) { var c = counter(i); c(1); s += c(2); } out.push(s);"
     "function two(a, b) { return function () { return a + '/' + b; }; }"
     "var t = []; for (var i = 0; i < 3; i++) { t.push(two(i)(), two(i, i + 1)(), two(i, i, i)()); } out.push(t.join(' '));"
     "function pv(a) { var a; var b = a; return function () { return a + ':' + b; }; }"
     "out.push(pv(1)(), pv(2)(), pv()());"
     "function tdz(x) { var r; try { r = g(); } catch (e) { r = e.constructor.name; } let y = x; function g() { return y; } return r + ':' + g(); }"
     "out.push(tdz(1), tdz(2));"
     "function lets(x) { let y = x * 2; const z = y + 1; return () => x + y + z; }"
     "out.push(lets(1)(), lets(2)(), lets()());"
     "function args(a) { var f = function () { return a; }; return arguments.length + f(); }"
     "out.push(args(1), args(2, 3), args());"
     "function defs(a, b = a + 1) { return function () { return a + b; }; }"
     "out.push(defs(1)(), defs(1, 5)(), defs(2)());"
     "function many(a, b, c) { var d = a + b, e = c; return function () { return [a, b, c, d, e].join(); }; }"
     "out.push(many(1, 2, 3)(), many(4, 5)(), many(6, 7, 8, 9)());"
     "function nest(a) { var x = a; return function (b) { var y = b; return function (c) { x++; return x + y + c; }; }; }"
     "var n1 = nest(10), n2 = n1(1), n3 = n1(2); out.push(n2(0), n3(0), n2(5), nest(0)(0)(0));"
     "function Pt(x) { var k = x; this.get = function () { return k; }; }"
     "out.push(new Pt(3).get(), new Pt(4).get(), new Pt().get());"
     "function decl(a) { function h() { return a; } return h; }"
     "out.push(decl(1)(), decl(2)(), decl(3) !== decl(3));"
     "function shadow(a) { var t = typeof a; function a() { return 'fn'; } return t + a(); }"
     "out.push(shadow(1), shadow(2));"
     "function both(x) { var g; var r = g(); function g() { return x * 2; } return r + (() => g)()(); }"
     "out.push(both(1), both(5));"
     "print(out.join(','));",
     "1375,0/undefined 0/1 0/0 1/undefined 1/2 1/1 2/undefined 2/3 2/2,1:1,2:2,"
     "undefined:undefined,ReferenceError:1,ReferenceError:2,6,11,NaN,2,4,NaN,3,6,5,"
     "1,2,3,3,3,4,5,,9,,6,7,8,13,8,12,14,19,1,3,4,,1,2,true,functionfn,functionfn,4,20\n"},
    {"! and unary - in the loop on every kind of value, with -0 and the smallest small integer",
     "function n(x) { return -x; } function nt(x) { return !x; }"
     "var vals = [0, -0, 1, -1, 2.5, -4503599627370496, 4503599627370495, NaN, Infinity, '', 'a', '3', null, undefined, true, false, {}, [], 10n, Symbol.iterator, { valueOf: function () { return 7; } }];"
     "var r = [];"
     "for (var i = 0; i < vals.length; i++) {"
     "  var v = vals[i], m;"
     "  try { m = n(v); m = typeof m === 'number' && m === 0 ? (1 / m > 0 ? '+0' : '-0') : String(m); } catch (e) { m = e.constructor.name; }"
     "  r.push(m + '/' + nt(v));"
     "}"
     "print(r.join(' '));",
     "-0/true +0/true -1/false 1/false -2.5/false 4503599627370496/false -4503599627370495/false NaN/true -Infinity/false -0/true NaN/false -3/false -0/true NaN/true -1/false -0/true NaN/false -0/false -10/false TypeError/false -7/false\n"},
    {"parameters and var locals a call leaves unset read undefined after other frames used the registers",
     "function junk(a, b, c) { var s = a + b, t = [a, b, c], u = { k: s }; return t.length + u.k; }"
     "function vars(a, b) { var x, y; if (a) x = 1; return [a, b, x, y, typeof x, typeof y].join('/'); }"
     "function lets(a) { if (a) { let q; return String(q); } var r;"
     "  for (var i = 0; i < 2; i++) { let z; if (i == 1) r = z; z = i; } return String(r); }"
     "function leaf3(a, b, c) { return typeof c; }"
     "var out = [];"
     "for (var i = 0; i < 2; i++) { junk(7, 8, 9); out.push(vars(), vars(1), vars(0, 2)); junk('p', 'q');"
     "  out.push(lets(1), lets(0)); junk({}, [], 3); out.push(leaf3(1), leaf3(1, 2, 3)); }"
     "print(out.join(' '));",
     "////undefined/undefined 1//1//number/undefined 0/2///undefined/undefined undefined undefined undefined "
     "number ////undefined/undefined 1//1//number/undefined 0/2///undefined/undefined undefined undefined "
     "undefined number\n"},
    {"a forwarding body's var locals read undefined after other frames used the registers",
     "function junk(a, b, c) { var s = a + b, t = [a, b, c, s], u = { k: s }; return t.length + u.k; }"
     "function tgt(a, b) { return [a, b].join('|'); }"
     "function fw() { var v, w; var r = tgt.apply(this, arguments); w = r; return r + ':' + typeof v; }"
     "function Ctor() { var seen; this.s = typeof seen; this.init.apply(this, arguments); }"
     "Ctor.prototype.init = function (x) { this.x = x; };"
     "var out = [];"
     "for (var i = 0; i < 2; i++) { junk('a', 'b', 'c'); out.push(fw(), fw(1), fw(1, 2)); junk(1, 2, 3);"
     "  var k = new Ctor(i); out.push(k.s + k.x); }"
     "print(out.join(' '));",
     "|:undefined 1|:undefined 1|2:undefined undefined0 |:undefined 1|:undefined 1|2:undefined undefined1\n"},
    {"var locals read in the straight code at a body's start before their own writes read undefined",
     "function junk(a, b, c) { var s = a + b, t = [a, b, c, s], u = { k: s }; return t.length + u.k; }"
     "function selfread(a) { var x = x, y = typeof y, z = 1; return [a, x, y, z].join('/'); }"
     "function order(a) { var p = q, q = 2; return String(p) + q; }"
     "function later(a) { var m = a + 1; if (a) { var n = 5; } return m + ':' + n; }"
     "function again(a) { var s = 0; var t; for (var i = 0; i < 3; i++) { t = s; s += i; } return s + ':' + t; }"
     "function incr() { var c; c++; var d = 1; return [c, d].join(); }"
     "function prop(o) { var v = o.k, w = v + v; return [v, w].join(); }"
     "var out = [];"
     "for (var i = 0; i < 2; i++) { junk('a', 'b', 'c'); out.push(selfread(1), order()); junk(7, 8, 9);"
     "  out.push(later(0), later(1), again(), incr()); junk({}, {}, {}); out.push(prop({ k: 4 }), prop({})); }"
     "print(out.join(' '));",
     "1//undefined/1 undefined2 1:undefined 2:5 3:1 NaN,1 4,8 ,NaN "
     "1//undefined/1 undefined2 1:undefined 2:5 3:1 NaN,1 4,8 ,NaN\n"},
};

// Carries no state or setup; it exists so that GetParam has a Case to hand out. Hosts are opened
// and closed inside run_in, so nothing is kept here between one run and the next. The plain TEST
// further down that shares the name does not derive from this class and has no parameter.
class BcFrames : public ::testing::TestWithParam<Case> {};

// Both tiers are held to the written output and not just to each other, so a mistake they share is
// caught too. For the case of many chunks, wide(0) is 1 + 2 + ... + 8 = 36 and 900 frames add 1
// each, so a call gives 936 and three calls print 2808.
TEST_P(BcFrames, TiersAgree) {
    // A reference is enough, as the framework keeps the parameter alive for as long as the test
    // runs.
    const Case& c = GetParam();
    // The first argument picks the bytecode loop and the last leaves collections at their normal
    // pace. As an expectation that does not stop the test, it lets the tree evaluator run even
    // when this one differs, so a report shows whether one tier is off or both are.
    EXPECT_EQ(run_in(1, c.script, 0), c.printed) << c.what;
    // The tree evaluator is the control. If it fails alongside the bytecode tier, the expected
    // text or something the tiers share is the likelier cause; if it passes alone, the difference
    // lies in the bytecode tier.
    EXPECT_EQ(run_in(0, c.script, 0), c.printed) << c.what;
}

// Makes one test for each entry of the table, named by position: Calls/BcFrames.TiersAgree/0 is
// the first. An entry put in the middle renumbers those after it, which matters to anyone who
// filters by name. The framework copies the entries, and with them only the pointers to the
// literals.
INSTANTIATE_TEST_SUITE_P(Calls, BcFrames, ::testing::ValuesIn(CASES));

// More callees than the call memo has entries, of every entry kind (fast, forwarding, with an
// environment of their own) and called and constructed in turn, so that entries of one set push
// each other out: every call still runs its own body with its own parameter count.
TEST(BcFramesMemo, ManyCalleesShareTheMemoSets) {
    // The script is put together as text because it needs hundreds of distinct function bodies;
    // one function made many times in a loop would give many closures over a single body. fs holds
    // the functions that are called and ks those that are constructed, and the same index in both
    // belongs to the same i.
    std::string script = "var fs = [], ks = [];";
    // Each turn adds one function to fs and one to ks, so the script has 1400 callees in the two
    // arrays. Lowering the count may leave too few of them to push each other out of the memo, and
    // the test would then still pass without testing that.
    for (int i = 0; i < 700; i++) {
        // The index is written into the body as a literal, which makes each body answer
        // differently. If a call ran the body of another callee, the sum would be off by the
        // difference of their numbers.
        const std::string n = std::to_string(i);
        // The four kinds take turns, so neighbours in fs differ in how they are entered and in how
        // many parameters they declare. An entry reused for the wrong callee would then also carry
        // the wrong kind or count.
        switch (i % 4) {
            // The plain kind: one parameter and nothing captured. Called with i it gives i + i, so
            // fs[4](4) is 8. The very first of them, fs[0], adds 0 and hands its argument back,
            // which the forwarding kind makes use of.
            case 0: script += "fs.push(function (a) { return a + " + n + "; });"; break;
            // Two parameters but called with one argument, so b has to read undefined. fs[5](5) is
            // 5 * 2 + 5 = 15; were b left holding an earlier value of its register, the other
            // branch would give 9 and the sum would show it.
            case 1: script += "fs.push(function (a, b) { return a * 2 + (b === undefined ? " + n + " : -1); });"; break;
            // Forwards its arguments to fs[0], which returns them unchanged, then adds its own
            // number: fs[2](2) is 2 + 0 + 2 = 4. It declares no parameters, so the argument gets
            // through by way of the arguments object alone. It also makes fs[0] a callee again and
            // again in the middle of a round.
            case 2: script += "fs.push(function () { return fs[0].apply(this, arguments) + " + n + "; });"; break;
            // The inner function captures a, so the parameter has to live in an environment that
            // the closure can reach, not just in a register. fs[3](3) gives 3 + 3 = 6. As the last
            // label it also takes the remainder 3 and needs no break.
            default: script += "fs.push(function (a) { var g = function () { return a; }; return g() + " + n + "; });";
        }
        // The constructor of the same index, which is called with the round number and not with i.
        // new ks[5](2).v is therefore 2 + 5 = 7. It returns nothing, so the answer of new is the
        // fresh object that holds v.
        script += "ks.push(function (a) { this.v = a + " + n + "; });";
    }
    // The loop over i is the inner one, so within a round a callee comes up once and then the rest
    // of both arrays goes by before its turn comes again. With the loops the other way round, each
    // would be called three times in a row and its entry would still be there. Each step makes one
    // call and one construction.
    script +=
        "function run() { var t = 0; for (var r = 0; r < 3; r++) for (var i = 0; i < fs.length; i++)"
        "  t += fs[i](i) + new ks[i](r).v; return t; } print(run());";
    // fs[i](i): i + i, 2i + i, i + i (fs[0] on the same argument) and i + i by i % 4; new
    // ks[i](r).v is r + i: each round adds 2 * sum(i) + sum(i % 4 == 1 ? i : 0) + sum(i) + 700r.
    long long per = 0, extra = 0;
    // Repeats the script's arithmetic in C++, without any of its calls, so the expected number
    // does not come from the engine under test.
    for (int i = 0; i < 700; i++) {
        // The share each index has in common: 2i from the function and i from the constructor's
        // own number. Over the 700 indices it comes to 3 * 244650 = 733950.
        per += 3LL * i;
        // Functions with remainder 1 give 3i where the others give 2i, so their index counts once
        // more. The indices are 1, 5, ... 697, which are 175 numbers with the sum 61075.
        if (i % 4 == 1) extra += i;
    }
    // The index sums return unchanged in each of the three rounds, while the round number is added
    // once by each of the 700 constructors. That makes 3 * (733950 + 61075) + 700 * 3 = 2387175. A
    // change to the number of rounds in the script has to be made in both the factor 3 and the sum
    // 0 + 1 + 2.
    const long long total = 3 * (per + extra) + 700LL * (0 + 1 + 2);
    // The total is a whole number far below the range where script numbers lose precision or print
    // with an exponent, so the decimal text from C++ and the one from print are the same but for
    // the newline.
    const std::string printed = std::to_string(total) + "\n";
    // The run that uses the memo. The script text stays alive in the local string, so handing over
    // its character pointer is fine for the length of the call.
    EXPECT_EQ(run_in(1, script.c_str(), 0), printed);
    // Confirms the sum worked out above on the other tier: if this fails too, look at the formula
    // or the script text first.
    EXPECT_EQ(run_in(0, script.c_str(), 0), printed);
}

// Frames in the loop hold their registers on the native stack: a collection at every allocation
// must find every value they hold.
TEST(BcFramesStress, RegistersOfFramesSurviveCollections) {
    // Each level keeps its object o in a frame while the deeper calls allocate, and reads it again
    // after they return. The terms after r come to zero and are there for those reads: a lost or
    // reused object would throw or shift the sum. chain(60, 0) adds 60 + 59 + ... + 1 = 1830 into
    // acc, returns at n = 0 before adding, and three calls give 5490.
    const char* script =
        "function box(i) { return { v: i, s: 'k' + i }; }"
        "function chain(n, acc) { var o = box(n); if (n == 0) return acc; var r = chain(n - 1, acc + o.v);"
        "  return r + o.s.length - o.s.length + (o.v - n); }"
        "var t = 0; for (var i = 0; i < 3; i++) t += chain(60, 0); print(t);";
    // The last argument asks for a collection at every allocation. Only the bytecode tier is run,
    // since the frames whose registers are in question are those of its loop.
    EXPECT_EQ(run_in(1, script, 1), "5490\n");
}

// Constructions in the loop take their object from the allocator with the callee's frame already
// taken: a collection at every allocation must find the objects and the forwarded arguments.
TEST(BcFramesStress, ConstructionsSurviveCollections) {
    // V covers the forwarding constructor, whose arguments pass through apply into initialize, and
    // P the plain one. Both store values allocated while they run, the joined strings and the
    // inner object, so the fresh this has to survive collections in the middle of its own
    // construction. The object { k: i } is reachable through the arguments alone until initialize
    // stores it.
    const char* script =
        "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
        "var V = Class.create(); V.prototype = { initialize: function (a, b) { this.a = 'a' + a; this.b = b; } };"
        "function P(x) { this.x = { v: 'p' + x }; }"
        "var s = ''; for (var i = 0; i < 30; i++) { var v = new V(i, { k: i }), p = new P(i);"
        "  if (i % 7 == 0) s += v.a + v.b.k + p.x.v; } print(s);";
    // The values with i % 7 == 0 are 0, 7, 14, 21 and 28, and each adds 'a' with i, then k, then
    // 'p' with i. For 7 that is "a7", "7" and "p7", so "a77p7". The other turns print nothing but
    // still allocate, and so keep collecting.
    EXPECT_EQ(run_in(1, script, 1), "a00p0a77p7a1414p14a2121p21a2828p28\n");
}

// Environments laid out from a body's plan hold the arguments they take: a collection at every
// allocation must find them through the closures.
TEST(BcFramesStress, PlannedEnvironmentsSurviveCollections) {
    // All twenty closures are made before the first is called, so the early environments sit
    // through the collections set off by the later ones. Each environment holds a string made
    // inside mk and an object that came in as an argument, and after mk returns the closure is the
    // one path to both.
    const char* script =
        "function mk(a, b) { var s = 'v' + a; return function () { return s + b.k; }; }"
        "var fs = []; for (var i = 0; i < 20; i++) fs.push(mk(i, { k: i % 3 }));"
        "var o = ''; for (var j = 0; j < fs.length; j += 4) o += fs[j](); print(o);";
    // The second loop calls the closures 0, 4, 8, 12 and 16, whose k is 0, 1, 2, 0 and 1. Each
    // piece is 'v', the index and k: the fourth is "v12" and "0", so "v120".
    const char* printed = "v00v41v82v120v161\n";
    // Also under a collection at every allocation, so that an environment the collector cannot
    // find through its closure shows up as a wrong piece of text or a failed run.
    EXPECT_EQ(run_in(1, script, 1), printed);
    // The same stress on the tree evaluator, which tells a fault of the planned layout from one in
    // how closures in general keep what they capture.
    EXPECT_EQ(run_in(0, script, 1), printed);
}

// The budget running out several frames deep ends the run with the budget error; the depth of
// every frame is given back.
TEST(BcFramesBudget, RunningOutDeepInsideEndsTheRun) {
    // The host is handled here directly because run_in expects the script to complete and closes
    // its host after one script. This test wants the opposite end, and then a second script in the
    // same host.
    js_host::Host* h = js_host::host_open(1);
    // A test body returns void, so the stopping form can be used, and it has to be: the next line
    // dereferences the pointer.
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(js_host::host_new_realm(*h));
    // Read with no script running, so it is the level to which both the interrupted run and any
    // later one have to come back.
    const uint32_t depth = h->ctx.depth;
    // Set after the realm is made, so the whole allowance is there for the script. It has to be
    // large enough to get through b and a into spin, and small enough that the endless loop uses
    // it up quickly.
    h->steps = 20000;
    // The endless loop stands inside a try on purpose. If the script could catch the budget error,
    // spin would return 0, a and b would add 1 each and the script would complete. The run has to
    // leave spin, a and b without any of them going on.
    js_host::Outcome o = js_host::host_run_script(
        *h, "function spin(n) { try { while (true) n++; } catch (e) { return 0; } }"
            "function a(n) { return spin(n) + 1; } function b(n) { return a(n) + 1; } b(0);");
    // Tells the budget's end apart from an ordinary throw, which would give THREW, and from
    // COMPLETED, which would mean that the catch in spin had run.
    EXPECT_EQ(o.end, js_host::End::BUDGET);
    // None of the three functions returned in the normal way, so their levels must have been given
    // back while the run was being abandoned. If they were not, the depth would stay three or so
    // higher after each such stop.
    EXPECT_EQ(h->ctx.depth, depth);
    // The allowance is used up, so the same host needs a new one before it can run anything else.
    h->steps = js_host::DEFAULT_STEPS;
    // A second script in the same host and realm, a hundred frames deep, shows that the frame
    // stack was left in a state from which calls can start again. k(100) adds 1 for each level
    // above k(0) = 0 and so prints 100.
    o = js_host::host_run_script(*h, "function k(n) { return n < 1 ? 0 : k(n - 1) + 1; } print(k(100));");
    // The interrupted run must leave nothing pending: a budget error still marked as thrown would
    // end this script as well.
    EXPECT_EQ(o.end, js_host::End::COMPLETED);
    // The first script prints nothing, so the host's whole output is this one line.
    EXPECT_EQ(h->printed, "100\n");
    js_host::host_close(h);
}

// Calls of bodies that call nothing take no budget step of their own: the loop around them, a
// loop inside them and the calls of bodies that do call still run the budget out.
TEST(BcFramesBudget, CallsOfLeafBodiesStillStop) {
    // Each script has a different place where the budget must be noticed: the loop around the leaf
    // calls, a loop inside the innermost body, calls without any loop, constructions, and backward
    // jumps that follow a comparison. The recursive one would finish in principle, but t(60) asks
    // for 2 to the 60th leaf calls. All of them set n to a number before they start, which the
    // check at the end depends on.
    const char* scripts[] = {
        "function leaf(x) { return x + 1; } var n = 0; while (true) n = leaf(n);",
        "function spin(x) { while (true) x++; } function a() { return spin(0); } var n = 0; a();",
        "function leaf(x) { return x + 1; } var n = 0;"
        "function t(d) { return d == 0 ? leaf(0) : t(d - 1) + t(d - 1); } n = t(60);",
        "function P(x) { this.x = x; } var n = 0; while (true) n += new P(1).x;",
        // Backward jumps right behind the comparison that decides them.
        "var n = 0; function g() { do { n++; } while (n == n); } g();",
        "var n = 0; function g(s) { do { n++; } while (n === 0 || s == 'a'); } g('a');",
    };
    // Each script gets its own host, so an allowance or a global of the same name left by one
    // cannot reach the next. The script itself is streamed into the expectations, as there is no
    // other label to tell which one failed.
    for (const char* script : scripts) {
        js_host::Host* h = js_host::host_open(1);
        // Inside the loop this leaves the whole test and not just the current turn, so the scripts
        // after it are not run.
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        // Taken anew in each turn because the host is new as well.
        const uint32_t depth = h->ctx.depth;
        // The scripts do not end within any reasonable time by themselves, so this bound is what
        // ends them. If a kind of call or jump took no step and nothing around it did either, the
        // test would hang and not fail; a hang here points to a path without a budget check.
        h->steps = 30000;
        js_host::Outcome o = js_host::host_run_script(*h, script);
        // COMPLETED cannot be reached by these scripts in practice, so another end means a throw.
        // For the recursive one that could be a RangeError, but 61 nested calls of t stay far from
        // the limit, as other tests here go thousands deep.
        EXPECT_EQ(o.end, js_host::End::BUDGET) << script;
        // Holds for the leaf calls too, which take no step of their own: the run may stop right
        // beside such a call, and its level must not be counted twice or left behind.
        EXPECT_EQ(h->ctx.depth, depth) << script;
        // Without a new allowance the short script below would meet the empty budget at once.
        h->steps = js_host::DEFAULT_STEPS;
        // Checks that the realm of the stopped script can still be used and that its global is
        // whole. typeof does not throw for a missing name, so a lost n would print "undefined" and
        // fail the comparison, and a half-written value would show as some other type.
        o = js_host::host_run_script(*h, "print(typeof n);");
        EXPECT_EQ(o.end, js_host::End::COMPLETED) << script;
        // Holds for each of the scripts, whatever n had reached: it is 0 in those that never get
        // to assign it and a count in the others.
        EXPECT_EQ(h->printed, "number\n") << script;
        js_host::host_close(h);
    }
}

// The budget running out in a loop of constructions, plain and through a forwarding body's
// apply, ends the run at once; the depth is given back and the realm runs on.
TEST(BcFramesBudget, RunningOutInConstructionsEndsTheRun) {
    // Each construction adds 1 to n, because x or a is the argument 1, so n counts the
    // constructions that completed. It is a global and not a local of spin, so that it can be read
    // after the run was stopped. The second script reaches its initialize through apply, which
    // puts one more frame between the loop and the store.
    const char* scripts[] = {
        "function P(x) { this.x = x; } var n = 0; function spin() { while (true) n += new P(1).x; } spin();",
        "var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };"
        "var K = Class.create(); K.prototype = { initialize: function (a) { this.a = a; } };"
        "var n = 0; function spin() { while (true) n += new K(1).a; } spin();",
    };
    // Plain and forwarding constructions are tried in separate hosts, so neither run can profit
    // from what the other has already warmed up.
    for (const char* script : scripts) {
        js_host::Host* h = js_host::host_open(1);
        // A null host ends the test here, before the lines below use it.
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        // The level before any construction, when neither a constructor's nor an initialize's
        // frame is counted.
        const uint32_t depth = h->ctx.depth;
        // Large enough for well over a hundred constructions by either way, which the check on n
        // below requires. If the cost of a construction in steps goes up a great deal, this number
        // has to follow.
        h->steps = 50000;
        js_host::Outcome o = js_host::host_run_script(*h, script);
        // The stop may come at any point of a construction: before the body is entered, inside it
        // or in the forwarded call. In each case the run has to end with the budget and must not
        // go on with an object that is half made.
        EXPECT_EQ(o.end, js_host::End::BUDGET) << script;
        // A frame is taken for the constructor, and for the forwarding kind another for
        // initialize; both have to be returned when the run stops inside them.
        EXPECT_EQ(h->ctx.depth, depth) << script;
        h->steps = js_host::DEFAULT_STEPS;
        // n > 100 shows that the loop ran many times before it was stopped, so the stop did not
        // come from the first few constructions. The second argument makes a construction after
        // the stop, with a body that has not been seen before, and its q of 2 shows that new still
        // works in this realm.
        o = js_host::host_run_script(*h, "print(n > 100, new (function () { this.q = 2; })().q);");
        EXPECT_EQ(o.end, js_host::End::COMPLETED) << script;
        // print puts a space between its two arguments. The comparison with 100 is printed and not
        // n itself, since the exact count depends on how steps are charged.
        EXPECT_EQ(h->printed, "true 2\n") << script;
        js_host::host_close(h);
    }
}

// An uncaught error's line and message are those of the tree evaluator in every tier: the bytecode
// tier finds the line from the node the failing instruction was compiled from, the JIT from the
// instruction its helper ran, and a call of what is not callable names its callee.
struct ErrorCase {
    // Goes into the failure text together with the name of the tier, so one entry can be told from
    // another without reading its script.
    const char* what;
    // Unlike the scripts of the table above, these contain line breaks, because the line is part
    // of what is tested. The failing expression is kept off the first line, so a line that was
    // merely left at its starting value does not pass.
    const char* script;
    uint32_t line;
    const char* error;  // name: message
};

const ErrorCase ERROR_CASES[] = {
    {"a name called", "var notf = 3;\nnotf();", 2, "TypeError: notf is not a function"},
    {"a member called", "var o = {};\n\no.f();", 3, "TypeError: f is not a function"},
    {"a computed member called", "var o = {}, k = 'g';\no[k]();", 2, "TypeError: expression is not a function"},
    {"a call's result called", "function f() { return 1; }\n\nf()();", 3, "TypeError: expression is not a function"},
    {"a property of undefined", "var u;\n\nvar z = u.p;", 3,
     "TypeError: Cannot read a property 'p' of undefined or null  (Basis u)"},
    {"an element of null", "var n = null;\nn[0];", 2,
     "TypeError: Cannot read a property '0' of undefined or null  (Basis n)"},
    {"an undefined variable", "var a = 1;\nnope + 1;", 2, "ReferenceError: nope is not defined"},
    {"a thrown Error", "var a = 1;\n\n\nthrow new Error('boom');", 4, "Error: boom"},
    {"a built-in on the wrong receiver", "var a = 1;\nMap.prototype.get.call({}, 1);", 2, "TypeError: not a Map or Set"},
    {"inside a nested function",
     "function outer() {\n  function inner(q) {\n    var t = 1;\n    return q.r.s;\n  }\n  return inner({});\n}\nouter();", 4,
     "TypeError: Cannot read a property 's' of undefined or null  (Basis r)"},
    // The same kinds in bodies and loops that have run often, which the JIT has translated.
    {"a member called in a warm body",
     "function f(o, i) {\n  var t = i + 1;\n  return o.m(t);\n}\nvar ok = { m: function (x) { return x; } };\n"
     "for (var i = 0; i < 200; i++) f(ok, i);\nf({}, 1);",
     3, "TypeError: m is not a function"},
    {"a computed member called in a loop",
     "function g(o, k) {\n  var s = 0;\n  for (var i = 0; i < 300; i++) {\n    s += i;\n    if (i == 299) o[k]();\n  }\n"
     "  return s;\n}\ng({}, 'zz');",
     5, "TypeError: expression is not a function"},
    {"a call's result called in a warm body",
     "function mk() { return 5; }\nfunction d(i) {\n  return mk()(i);\n}\n"
     "for (var i = 0; i < 3; i++) try { d(i); } catch (e) {}\nd(9);",
     3, "TypeError: expression is not a function"},
    {"a property of undefined after a loop",
     "function h(a) {\n  var s = 0;\n  for (var i = 0; i < 300; i++) s += a[i & 3];\n  return a.q.r;\n}\nh([1, 2, 3, 4]);", 4,
     "TypeError: Cannot read a property 'r' of undefined or null  (Basis q)"},
    {"an element of undefined after a loop",
     "function c(u) {\n  var s = 0;\n  for (var i = 0; i < 300; i++) s += i;\n  return u[s];\n}\nc(undefined);", 4,
     "TypeError: Cannot read a property '44850' of undefined or null  (Basis u)"},
    {"an undefined variable in a warm body",
     "function r(n) {\n  if (n == 250)\n    return missing + 1;\n  return n;\n}\nfor (var i = 0; i < 300; i++) r(i);", 3,
     "ReferenceError: missing is not defined"},
    {"a throw in a warm body",
     "function w(x) {\n  if (x > 280) {\n    throw new Error('late ' + x);\n  }\n  return x;\n}\n"
     "for (var i = 0; i < 300; i++) w(i);",
     3, "Error: late 281"},
    {"a built-in on the wrong receiver in a warm body",
     "function b(x) {\n  var m = new Map();\n  if (x == 150)\n    return Map.prototype.get.call(x, 1);\n  return m.get(x);\n}\n"
     "for (var i = 0; i < 300; i++) b(i);",
     4, "TypeError: not a Map or Set"},
    {"a throw caught and another left uncaught",
     "try {\n  null.x;\n} catch (e) {}\nvar q = 0;\nq();", 5, "TypeError: q is not a function"},
};

// The expected line and message are written out, so the tiers are compared with a fixed answer and
// through it with one another. Someone who changes the wording of an error or the way a line is
// found has to change the table and all three tiers together.
TEST(BcFrames, UncaughtErrorsGiveTheSameLineAndMessageInEveryTier) {
    // Nothing here stops at a failure, so one run of the test lists each entry and tier that
    // differs.
    for (const ErrorCase& c : ERROR_CASES) {
        // The evaluator comes first as the reference: when it fails along with the other two, the
        // entry or the shared wording is the place to look, and when the JIT alone fails, its way
        // of finding the instruction is.
        for (tier_cases::Tier t : {tier_cases::Tier::TREE, tier_cases::Tier::BC, tier_cases::Tier::JIT}) {
            // The helper takes the script and the tier and hands back the end, line, name and
            // message in one value, so no host has to be opened or closed here.
            const tier_cases::Run r = tier_cases::run(c.script, t);
            // Built before the checks because all three of them use it. For the first entry on the
            // evaluator it is "a name called", followed by the tier's name in brackets.
            const std::string where = std::string(c.what) + " (" + tier_cases::tier_name(t) + ")";
            // Checked first, because the line and the message mean something only if the script
            // ended with an uncaught error. The casts make a mismatch show up as two plain
            // numbers.
            EXPECT_EQ(int(r.end), int(js_host::End::THREW)) << where;
            // Kept apart from the message check, so that a report tells a wrong line from a wrong
            // text: the two are found in different ways and go wrong separately.
            EXPECT_EQ(r.line, c.line) << where;
            // Put together in the form the table uses, so name and message are checked at once:
            // "Error" and "boom" become "Error: boom". The match is exact, down to the two spaces
            // before "(Basis u)".
            EXPECT_EQ(r.name + ": " + r.message, c.error) << where;
        }
    }
}

}  // namespace
