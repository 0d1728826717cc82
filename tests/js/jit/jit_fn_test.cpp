// Function objects made by func in generated code, keyed reads o[k] of string keys and
// constructions by new: run in the tree evaluator, the bytecode tier and the JIT (translating at
// the first question), also under a collection at every allocation; each must print what ECMA-262
// gives. Every loop runs long past the translation, so the later iterations are served by the
// inline paths and their slow paths.
#include <gtest/gtest.h>

#include "js/tier_cases.h"

namespace {

using tier_cases::Case;

// A row gives the name shown on a failure, the script and the exact text it must print, and that
// one text serves the tiers compared. The first row runs 80 turns and records on those divisible
// by 39, which are 0, 39 and 78, so its output holds three like groups that differ in the last
// number, r[0].extra. The array keep holds the first closure of each turn; calling them all
// afterwards adds 0 to 79, which gives 3160 and shows that each closure kept its own i although
// the site that made it was the same.
const Case FN_CASES[] = {
    {"closures of every plain kind: name, length, prototype, identity, constructing, strictness",
     "function mk(i) { var a = function () { return i; }; var b = (x, y) => x + y + i; var n = function nm(q) { return typeof nm; }; "
     "let inf = function (p, q, r) {}; var s = function () { 'use strict'; return this; }; var d = function (x, y = 1, z) {}; "
     "var o = { m(u) { return u; } }; return [a, b, n, inf, s, d, o.m]; } "
     "var t = [], keep = []; "
     "for (var i = 0; i < 80; i++) { var r = mk(i); keep.push(r[0]); "
     "  if (i % 39 == 0) { t.push(r[0].name + '/' + r[0].length, r[1].name + '/' + r[1].length, r[2].name + '/' + r[2](), r[3].name + '/' + r[3].length, r[5].length, r[6].name + '/' + r[6].length); "
     "    t.push(typeof r[0].prototype, r[0].prototype.constructor === r[0], 'prototype' in r[1], 'prototype' in r[6], r[4]() === undefined); "
     "    t.push(Object.getPrototypeOf(r[1]) === Function.prototype, Object.getOwnPropertyNames(r[1]).join(), Object.keys(r[0]).length); "
     "    try { new r[1](); t.push('made'); } catch (e) { t.push(e.name); } "
     "    var inst = new r[0](); t.push(Object.getPrototypeOf(inst) === r[0].prototype, r[0] !== mk(i)[0]); r[0].extra = i; t.push(r[0].extra); } } "
     "var s = 0; for (var j = 0; j < keep.length; j++) s += keep[j](); "
     "print(t.join(' ')); print(s, keep[5] === keep[5], keep[5] === keep[6]); ",
     "a/0 b/2 nm/function inf/3 1 m/1 object true false false false true length,name 0 TypeError true true 0 "
     "a/0 b/2 nm/function inf/3 1 m/1 object true false false false true length,name 0 TypeError true true 39 "
     "a/0 b/2 nm/function inf/3 1 m/1 object true false false false true length,name 0 TypeError true true 78\n"
     "3160 true false\n"},
    {"closures capturing loop variables (let per iteration, var shared), a counter each, names inferred from bindings",
     "var cl = []; for (let k = 0; k < 100; k++) cl.push(() => k * 2); "
     "for (var v = 0; v < 100; v++) cl.push(function () { return v; }); "
     "var t = 0; for (var j = 0; j < cl.length; j++) t += cl[j](); "
     "function counter(n) { return function (d) { n += d; return n; }; } var sum = 0; "
     "for (var i = 0; i < 200; i++) { var c = counter(i); c(1); sum += c(2); } "
     "var names = []; for (var i = 0; i < 60; i++) { var fx = function () {}; const ar = () => 0; let o = { p: function () {} }; if (i == 59) names.push(fx.name, ar.name, o.p.name); } "
     "print(t, sum, cl[3].name === '', names.join(',')); ",
     "19900 20500 true fx,ar,p\n"},
    {"the made functions' own properties materialised on use: redefining name and length, deleting, prototype replaced",
     "var t = []; for (var i = 0; i < 60; i++) { var f = function (a, b) { return a; }; "
     "  if (i % 2) { Object.defineProperty(f, 'name', { value: 'x' + i }); delete f.length; } else { f.prototype = null; } "
     "  if (i >= 57) t.push(f.name, f.length, f.prototype === null, f(i)); } "
     "print(t.join(' ')); ",
     "x57 0 false 57 f 2 true 58 x59 0 false 59\n"},
    {"named function expressions: the name bound in their own scope (recursion, identity, a sloppy store ignored, a strict one a TypeError), a scope each",
     "var t = []; function mk(i) {   var f = function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); };   var g = function self() { return self; };   var h = function shadow() { shadow = 5; return typeof shadow; };   var s = function st() { 'use strict'; try { st = 1; } catch (e) { return e.name; } return 'no'; };   return [f, g, h, s]; } var keep = []; for (var i = 0; i < 300; i++) {   var r = mk(i); keep.push(r[1]);   if (i % 97 == 0) t.push(r[0].name, r[0].length, r[0](5), r[1]() === r[1], r[1].name, r[2](), r[3](), r[0] !== mk(0)[0], typeof r[1].prototype); } var ok = 0; for (var j = 0; j < keep.length; j++) if (keep[j]() === keep[j]) ok++; print(t.join(' '), ok); ",
     "fact 1 120 true self function TypeError true object fact 1 120 true self function TypeError true object fact 1 120 true self function TypeError true object fact 1 120 true self function TypeError true object 300\n"},
};

// The second row separates the two ways of capturing a loop variable. The 100 arrows over let k
// add 2 * (0 + ... + 99) = 9900, while the 100 functions over var v see its final value 100 and
// add 10000, so t is 19900. In counter, c(1) and c(2) work on one n, hence the second call returns
// i + 3 and 200 turns give 19900 + 600 = 20500. An arrow passed straight to push has no binding to
// take a name from, so cl[3].name is the empty string, while fx, ar and p are named after theirs.
TEST(JitFn, MadeFunctionsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(FN_CASES, true); }

// The third row touches properties a fresh function may not have stored yet. On odd turns the
// length is deleted, and f.length then falls through to Function.prototype and reads 0, as in "x57
// 0 false 57"; on even turns the prototype is set to null, as in "f 2 true 58". The fourth row
// keeps 300 named function expressions and asks each whether it returns itself, which must count
// 300. Groups are recorded on turns 0, 97, 194 and 291. The sloppy store to the function's own
// name is ignored, so typeof still says function, and the strict store throws a TypeError.
TEST(JitFn, MadeFunctionsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(FN_CASES); }

// A constructor's `x ? x : 0`, !x, if and while on values of every kind: number records that are
// ±0 or NaN however made are false, denormals, the infinities and integral doubles true.
const Case TRUTH_CASES[] = {
    {"truth of numbers of every kind and of the other values in a constructor",
     "function V(x) { this.x = x ? x : 0; this.n = !x; if (x) this.j = 1; else this.j = 2; var c = 0; while (x && c < 2) c++; this.c = c; } "
     "var vals = [0, -0, 0 * -1, 0 / -3, 0 / 0, NaN, Math.sqrt(-1), 5e-324, -5e-324, 1e-310 / 3, -1e-310, Infinity, -Infinity, 1 / 0, -1 / 0, "
     "1, -1, 0.5 + 0.5, 2 ** 31, -(2 ** 31) - 1, 2 ** 53, 0.1, -0.1, 1e300 * 1e10, true, false, undefined, null, '', 'a', {}, 0n, 2n]; "
     "var t = []; for (var k = 0; k < 40; k++) for (var i = 0; i < vals.length; i++) { var v = new V(vals[i]); "
     "  if (k == 39) t.push(v.j + (v.n ? 'n' : 'y') + v.c + (v.x === 0 ? (1 / v.x > 0 ? '+' : '-') : '')); } "
     "print(t.join(' ')); ",
     "2n0+ 2n0+ 2n0+ 2n0+ 2n0+ 2n0+ 2n0+ 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 1y2 "
     "2n0+ 2n0+ 2n0+ 2n0+ 1y2 1y2 2n0+ 1y2\n"},
};

// An output item is v.j, then n or y for v.n, then the count c, then the sign of a zero. For -0
// the test x ? x : 0 takes the literal 0, so v.x is +0 and 1 / v.x is positive; j is 2, !x is true
// and the loop does not start, which gives "2n0+". For 5e-324 the value is kept, j is 1, the loop
// stops at c = 2 and no sign is added, which gives "1y2". One constructor therefore checks the
// truth of x as a chosen value, as a negation, as a branch and as a loop condition.
TEST(JitFn, TruthOfValuesInAConstructorAgreesInEveryTier) { tier_cases::check_all(TRUTH_CASES, true); }

// The script makes 40 rounds over 33 values, so 1320 constructions, and records the last round.
// The first seven values are zeros and NaNs reached in different ways, by literals, by 0 * -1, 0 /
// -3, 0 / 0 and Math.sqrt(-1), and they must give the same "2n0+". The denormals after them, such
// as 1e-310 / 3, must count as true; a test that treated very small doubles as zero would turn
// their "1y2" into "2n0" without a sign, or with one.
TEST(JitFn, TruthOfValuesInAConstructorAgreesUnderCollectionAtEveryAllocation) {
    // The end of the list covers values that are not numbers: false, undefined, null and the empty
    // string give "2n0+" four times, then 'a' and {} give "1y2" twice, 0n gives "2n0+" and 2n
    // gives "1y2". Since one constructor site meets numbers, strings, BigInts and objects in turn
    // within each round, no single kind of operand holds for the tests in V. The value stored for
    // a false BigInt is the number 0 of the literal, so v.x === 0 holds there as well.
    tier_cases::check_all_stressed(TRUTH_CASES);
}

// A body's this loaded once at its head and read behind jump landings: a strict function's
// primitive this, a sloppy function's wrapper, undefined (the global object, or a TypeError when
// strict), called from the executor and from generated code.
const Case THIS_CASES[] = {
    {"this of every kind read behind branches and loop heads of strict and sloppy bodies",
     "function S(x) { 'use strict'; var r = 0; if (x) r = this.a; else r = this.b; for (var i = 0; i < 2; i++) r += this.c; return typeof this + ':' + r; } "
     "function L(x) { var r = 0; if (x) r = this.a; else r = this.b; for (var i = 0; i < 2; i++) r += this.c; this.d = r; return typeof this + ':' + r + ':' + this.d; } "
     "Number.prototype.a = 1; Number.prototype.b = 2; Number.prototype.c = 3; String.prototype.c = 'c'; "
     "Number.prototype.s = S; Number.prototype.l = L; String.prototype.s = S; String.prototype.l = L; "
     "var o = { a: 10, b: 20, c: 30, s: S, l: L }, t = [], e = 0, u = []; "
     "function drive(v, x) { return v.s(x) + ',' + v.l(x); } "
     "for (var i = 0; i < 300; i++) { "
     "  var k = i % 5; "
     "  var v = k == 0 ? o : k == 1 ? 7 : k == 2 ? 'str' : k == 3 ? true : undefined; "
     "  try { var s = S.call(v, i & 1); var l = L.call(v, i & 1); if (i >= 290) t.push(s, l); } catch (er) { e++; if (i >= 290) t.push(er.name); } "
     "  if (k < 3) { var d = drive(v, i & 1); if (i >= 290) u.push(d); } "
     "} "
     "print(t.join(' '), e); print(u.join(' ')); ",
     "object:80 object:80:80 number:7 object:7:7 string:undefinedcc object:undefinedcc:undefinedcc boolean:NaN object:NaN:NaN TypeError "
     "object:70 object:70:70 number:8 object:8:8 string:undefinedcc object:undefinedcc:undefinedcc boolean:NaN object:NaN:NaN TypeError 60\n"
     "object:80,object:80:80 number:7,object:7:7 string:undefinedcc,object:undefinedcc:undefinedcc "
     "object:70,object:70:70 number:8,object:8:8 string:undefinedcc,object:undefinedcc:undefinedcc\n"},
    {"a sloppy body's this read at and past its head: primitives, undefined and null through call and apply, "
     "entered from the executor and from generated code",
     "function M(x) { var r = x; if (x > 2) r += this.k; var t = this; for (var i = 0; i < 2; i++) r = r + ':' + typeof this + (this === globalThis ? 'G' : ''); return r + (t == this ? '=' : '!') + (this.k === undefined ? 'u' : this.k); } "
     "function W() { return this; } function H() { return this.k + this.k + typeof this; } "
     "Number.prototype.k = 'n'; String.prototype.k = 's'; Boolean.prototype.k = 'b'; globalThis.k = 'g'; "
     "var o = { k: 'o', m: M, h: H }, out = [], ws = []; "
     "function viaCode(v, x) { return o.m(x) + ' ' + M(x) + ' ' + M.call(v, x) + ' ' + M.apply(v, [x]); } "
     "for (var i = 0; i < 200; i++) { "
     "  var j = i % 6; "
     "  var v = j == 0 ? o : j == 1 ? 5 : j == 2 ? 'q' : j == 3 ? false : j == 4 ? undefined : null; "
     "  var a = M.call(v, i % 4), b = viaCode(v, i % 4), w = W.call(v); "
     "  if (i >= 194) { out.push(a, b); ws.push(typeof w, w === globalThis, w == v, H.call(v), o.h()); } "
     "} "
     "print(out.join(' | ')); print(ws.join(',')); ",
     "2:object:object=s | 2:object:object=o 2:objectG:objectG=g 2:object:object=s 2:object:object=s | 3b:object:object=b | 3o:object:object=o 3g:objectG:objectG=g 3b:object:object=b 3b:object:object=b | 0:objectG:objectG=g | 0:object:object=o 0:objectG:objectG=g 0:objectG:objectG=g 0:objectG:objectG=g | 1:objectG:objectG=g | 1:object:object=o 1:objectG:objectG=g 1:objectG:objectG=g 1:objectG:objectG=g | 2:object:object=o | 2:object:object=o 2:objectG:objectG=g 2:object:object=o 2:object:object=o | 3n:object:object=n | 3o:object:object=o 3g:objectG:objectG=g 3n:object:object=n 3n:object:object=n\n"
     "object,false,true,ssobject,ooobject,object,false,true,bbobject,ooobject,object,true,false,ggobject,ooobject,"
     "object,true,false,ggobject,ooobject,object,false,true,ooobject,ooobject,object,false,true,nnobject,ooobject\n"},
};

TEST(JitFn, ThisReadBehindLandingsAgreesInEveryTier) { tier_cases::check_all(THIS_CASES, true); }

// In the second row M records what this is after a loop. On turn 194 the receiver is 'q' and x is
// 2, so the branch that adds this.k is skipped and the result is "2:object:object=s". The equals
// sign shows that t, taken before the loop, is still the same object as this afterwards, so the
// wrapper must not be made anew at a later read. A G appears where this is the global object, as
// for undefined and null. W returns the wrapper, and w == v is true for a primitive since the
// wrapper converts back to it, but false for undefined and null.
TEST(JitFn, ThisReadBehindLandingsAgreesUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(THIS_CASES); }

// Prototype reads and method reads through a site's memo while the chain changes: receivers of
// several prototypes (the memo's first entry and the ones past it), a read whose value replaces
// its receiver's register, then a key shadowing the holder's between and on the receiver, the
// holder's value written, prototypes relinked by setPrototypeOf and __proto__, keys deleted, the
// holder's data property made an accessor and back, a method redefined, and the key gone.
const Case PROTO_MEMO_CASES[] = {
    {"prototype and method reads of receivers of several prototypes while their chains change",
     "function A() { this.x = 1; } A.prototype.m = function () { return 'A' + this.x; }; A.prototype.k = 'ka'; "
     "function B() { this.y = 2; } B.prototype = Object.create(A.prototype); B.prototype.m = function () { return 'B' + this.y; }; "
     "function C() { this.z = 3; } C.prototype = Object.create(B.prototype); "
     "var os = [new A(), new B(), new C(), Object.create(A.prototype), new C()]; "
     "function call(o) { return o.m(); } function rd(o) { return o.k; } function self(o) { o = o.k; return o; } "
     "var r = []; "
     "function all(tag) { var t = []; for (var j = 0; j < os.length; j++) t.push(call(os[j]), rd(os[j]), self(os[j])); r.push(tag + ':' + t.join()); } "
     "for (var i = 0; i < 60; i++) { var o = os[i % 3 == 0 ? 0 : i % 5]; call(o); rd(o); self(o); } "
     "all('warm'); "
     "C.prototype.k = 'kc'; all('shadow-between'); "
     "os[0].k = 'own'; all('shadow-own'); "
     "A.prototype.k = 'ka2'; all('holder-written'); "
     "Object.setPrototypeOf(os[1], C.prototype); all('relinked'); "
     "os[3].__proto__ = B.prototype; all('proto-set'); "
     "delete C.prototype.k; all('deleted-between'); "
     "delete os[0].k; all('deleted-own'); "
     "Object.defineProperty(A.prototype, 'k', { get: function () { return 'get' + (this.x || this.y || this.z); }, configurable: true }); all('accessor'); "
     "Object.defineProperty(B.prototype, 'm', { value: function () { return 'Bv'; }, writable: false, configurable: true }); all('redefined'); "
     "Object.defineProperty(A.prototype, 'k', { value: 'data-again', writable: true, configurable: true }); all('data-again'); "
     "delete A.prototype.k; all('gone'); "
     "print(r.join('\\n')); ",
     "warm:A1,ka,ka,B2,ka,ka,Bundefined,ka,ka,Aundefined,ka,ka,Bundefined,ka,ka\n"
     "shadow-between:A1,ka,ka,B2,ka,ka,Bundefined,kc,kc,Aundefined,ka,ka,Bundefined,kc,kc\n"
     "shadow-own:A1,own,own,B2,ka,ka,Bundefined,kc,kc,Aundefined,ka,ka,Bundefined,kc,kc\n"
     "holder-written:A1,own,own,B2,ka2,ka2,Bundefined,kc,kc,Aundefined,ka2,ka2,Bundefined,kc,kc\n"
     "relinked:A1,own,own,B2,kc,kc,Bundefined,kc,kc,Aundefined,ka2,ka2,Bundefined,kc,kc\n"
     "proto-set:A1,own,own,B2,kc,kc,Bundefined,kc,kc,Bundefined,ka2,ka2,Bundefined,kc,kc\n"
     "deleted-between:A1,own,own,B2,ka2,ka2,Bundefined,ka2,ka2,Bundefined,ka2,ka2,Bundefined,ka2,ka2\n"
     "deleted-own:A1,ka2,ka2,B2,ka2,ka2,Bundefined,ka2,ka2,Bundefined,ka2,ka2,Bundefined,ka2,ka2\n"
     "accessor:A1,get1,get1,B2,get2,get2,Bundefined,get3,get3,Bundefined,getundefined,getundefined,Bundefined,get3,get3\n"
     "redefined:A1,get1,get1,Bv,get2,get2,Bv,get3,get3,Bv,getundefined,getundefined,Bv,get3,get3\n"
     "data-again:A1,data-again,data-again,Bv,data-again,data-again,Bv,data-again,data-again,Bv,data-again,data-again,Bv,data-again,data-again\n"
     "gone:A1,,,Bv,,,Bv,,,Bv,,,Bv,,\n"},
    {"prototype and method reads of fresh prototypes, the old ones dead and their cells free for the new",
     "function rd(o) { return o.k; } function call(o) { return o.m(); } var r = [], sum = 0; "
     "for (var i = 0; i < 400; i++) { "
     "  var p = i % 2 ? { k: 'k' + i, m: function () { return this.n; } } : { a: 1, b: 2, c: 3, d: 4, e: 5, m: function () { return this.n; }, k: 'k' + i }; "
     "  var o = Object.create(p); o.n = i; "
     "  var v = rd(o), w = call(o); if (v !== 'k' + i || w !== i) r.push(i + ':' + v + ':' + w); sum += w; "
     "} "
     "print(sum, r.length, r.slice(0, 4)); ",
     "79800 0 \n"},
};

// A line of output holds five receivers with three values each: a method call, a read of k, and
// self, which overwrites its own parameter with the value read. In "warm" the instances of C print
// "Bundefined", since they own z and the inherited method reads y. When C.prototype gains k =
// 'kc', receivers 2 and 4 must change while 0, 1 and 3 stay at 'ka', although the reads go through
// the same sites. After "relinked" receiver 1 reads 'kc' but still answers B2, because its own y
// is 2.
TEST(JitFn, PrototypeReadsThroughTheSiteMemoAgreeInEveryTier) { tier_cases::check_all(PROTO_MEMO_CASES, true); }

// The later stages change the holder itself. Once k on A.prototype is a getter, its result depends
// on the receiver and not on the holder: 'get' plus x, y or z gives get1 for the A, get2 for the
// B, get3 for the two C objects and getundefined for the object that owns none of them. The
// redefined m on B.prototype answers 'Bv' for receivers 1 to 4. In "gone" the key is on no object
// of the chains, so the reads give undefined, which join prints as nothing, while the methods
// still answer.
TEST(JitFn, PrototypeReadsThroughTheSiteMemoAgreeUnderCollectionAtEveryAllocation) {
    // The second row makes a new prototype on each of 400 turns and drops the last one, so an
    // address can return for an object of another layout. Odd turns put k first and m second; even
    // turns put five other keys before m and k, so a remembered place is wrong on the next turn
    // even if the address matches. The script checks each read itself and collects mismatches in
    // r. The sum of 0 to 399 is 79800, and the empty r prints a count of 0 and an empty slice.
    tier_cases::check_all_stressed(PROTO_MEMO_CASES);
}

// The receiver's own lack of the key, proved by its own key bits, while keys reach receivers of a
// filled memo in every way a table takes them: a plain add, a data property over the prototype's
// accessor, a method, a key deleted and one deleted and added again, a prototype changed,
// Object.assign, a table grown past its size; objects made with the key by a constructor, a
// literal, JSON.parse and class fields; iterator results and match arrays over prototypes
// holding their keys, a proxy, a frozen object and an array that takes no keys; receivers whose
// many own keys leave every key bit set, which prove the lack by a probe of their tables, and
// arrays whose length reads do the same.
const Case OWN_KEY_BIT_CASES[] = {
    {"prototype reads of receivers given the key after the memo was filled",
     "function P() {} P.prototype.k = 'p'; P.prototype.m = function () { return 'pm'; }; "
     "Object.defineProperty(P.prototype, 'g', { get: function () { return 'pg'; }, configurable: true }); "
     "function rd(o) { return o.k; } function rg(o) { return o.g; } function call(o) { return o.m(); } "
     "var os = [], r = []; for (var i = 0; i < 8; i++) os.push(new P()); "
     "function all(tag) { var t = []; for (var j = 0; j < os.length; j++) t.push(rd(os[j]) + rg(os[j]) + call(os[j])); r.push(tag + ':' + t.join()); } "
     "for (var i = 0; i < 60; i++) { var o = os[i % 8]; rd(o); rg(o); call(o); } "
     "all('warm'); "
     "os[0].k = 'own'; "
     "Object.defineProperty(os[1], 'g', { value: 'dg', configurable: true }); "
     "os[2].m = function () { return 'om'; }; "
     "os[3].x = 1; os[3].k = 'k3'; delete os[3].k; "
     "os[4].k = 'k4'; delete os[4].k; os[4].k = 'again'; "
     "Object.setPrototypeOf(os[5], { k: 'q', g: 'qg', m: function () { return 'qm'; } }); "
     "Object.assign(os[6], { k: 'as' }); "
     "for (var q = 0; q < 20; q++) os[7]['f' + q] = q; os[7].k = 'big'; "
     "all('changed'); "
     "function Q(v) { this.a = 1; this.k = v; } Q.prototype = P.prototype; "
     "function lit(v) { return { z: 0, k: v }; } "
     "for (var i = 0; i < 3; i++) { os[i] = new Q('q' + i); os[i + 3] = Object.setPrototypeOf(lit('l' + i), P.prototype); } "
     "os[6] = Object.setPrototypeOf(JSON.parse('{\"k\":\"json\",\"g\":\"jg\"}'), P.prototype); os[7] = Object.create(P.prototype); "
     "all('made'); "
     "class F { k = 'fk'; } F.prototype.k = 'fp'; "
     "function rf(o) { return o.k; } var fs = []; "
     "for (var i = 0; i < 40; i++) rf(Object.create(F.prototype)); "
     "for (var i = 0; i < 3; i++) fs.push(rf(Object.create(F.prototype)), rf(new F())); "
     "r.push('fields:' + fs.join()); "
     "Object.prototype.value = 'opv'; Array.prototype.index = 'api'; "
     "function rv(o) { return o.value; } function ri(o) { return o.index; } var vs = []; "
     "for (var i = 0; i < 40; i++) { rv({}); ri([i]); } "
     "var it = [5, 6][Symbol.iterator](); function* gen() { yield 7; } "
     "vs.push(rv({}), rv(it.next()), rv(it.next()), rv(it.next()), rv(gen().next()), ri([]), ri(/b/.exec('ab')), ri('xab'.match(/a/)), "
     "rv(new Proxy({}, { get: function () { return 'px'; } })), rv(Object.freeze({ value: 'fz' })), rv(Object.preventExtensions([]))); "
     "r.push('pairs:' + vs.join()); "
     "print(r.join('\\n')); ",
     "warm:ppgpm,ppgpm,ppgpm,ppgpm,ppgpm,ppgpm,ppgpm,ppgpm\n"
     "changed:ownpgpm,pdgpm,ppgom,ppgpm,againpgpm,qqgqm,aspgpm,bigpgpm\n"
     "made:q0pgpm,q1pgpm,q2pgpm,l0pgpm,l1pgpm,l2pgpm,jsonjgpm,ppgpm\n"
     "fields:fp,fk,fp,fk,fp,fk\n"
     "pairs:opv,5,6,,7,api,1,1,px,fz,opv\n"},
    {"prototype reads of receivers with many own keys, whose key bits leave the key open, in bodies and loops",
     "function P() {} P.prototype.k = 'p'; P.prototype.m = function () { return 'pm' + this.f0; }; "
     "function Q() {} Q.prototype = Object.create(P.prototype); Q.prototype.k = 'q'; "
     "function mk(C, n, v) { var o = new C(); for (var j = 0; j < n; j++) o['f' + j] = v + j; return o; } "
     "var os = [mk(P, 40, 0), mk(P, 40, 100), mk(Q, 40, 200), mk(P, 3, 300), mk(Q, 45, 400), mk(P, 40, 500)]; "
     "function rd(o) { return o.k; } function call(o) { return o.m(); } "
     "var r = []; "
     "function all(tag) { var t = []; for (var j = 0; j < os.length; j++) t.push(rd(os[j]) + call(os[j])); r.push(tag + ':' + t.join()); } "
     "for (var i = 0; i < 80; i++) { var o = os[i % 6]; rd(o); call(o); } "
     "all('warm'); "
     "os[1].k = 'own1'; os[2].f7 = 'x'; delete os[4].f3; os[5].m = function () { return 'om'; }; "
     "all('changed'); "
     "var s = []; "
     "for (var i = 0; i < 90; i++) { var o = os[(i * 5) % 6]; s.push(o.k, o.m()); if (i == 40) delete os[1].k; if (i == 60) Q.prototype.k = 'q2'; if (i == 70) os[0].k = 'own0'; } "
     "r.push('loop:' + s.slice(0, 12).join() + '|' + s.slice(80, 92).join() + '|' + s.slice(124, 136).join() + '|' + s.slice(168).join()); "
     "print(r.join('\\n')); ",
     "warm:ppm0,ppm100,qpm200,ppm300,qpm400,ppm500\n"
     "changed:ppm0,own1pm100,qpm200,ppm300,qpm400,pom\n"
     "loop:p,pm0,p,om,q,pm400,p,pm300,q,pm200,own1,pm100|q,pm200,p,pm100,p,pm0,p,om,q,pm400,p,pm300|q2,pm400,p,pm300,q2,pm200,p,pm100,p,pm0,p,om|own0,pm0,p,om,q2,pm400,p,pm300,q2,pm200,p,pm100\n"},
    {"array length reads of arrays whose many own keys leave the length's key bit set, one made read-only",
     "var as = []; "
     "for (var n = 0; n < 6; n++) { var a = [1, 2, 3, n]; if (n % 2) for (var j = 0; j < 40; j++) a['x' + j] = j; as.push(a); } "
     "var m = 'abcab'.match(/b/); as.push(m); "
     "function len(a) { return a.length; } "
     "var r = []; "
     "for (var i = 0; i < 120; i++) { var a = as[i % as.length]; r.push(len(a)); if (i == 50) as[1].push(9); if (i == 80) { as[3].length = 2; } if (i == 90) Object.defineProperty(as[5], 'length', { writable: false }); } "
     "var s = 0; for (var i = 0; i < 200; i++) s += as[i % as.length].length; "
     "print(r.join(), s); ",
     "4,4,4,4,4,4,1,4,4,4,4,4,4,1,4,4,4,4,4,4,1,4,4,4,4,4,4,1,4,4,4,4,4,4,1,4,4,4,4,4,4,1,4,4,4,4,4,4,1,4,4,4,4,4,4,1,4,5,4,4,4,4,1,4,5,4,4,4,4,1,4,5,4,4,4,4,1,4,5,4,4,4,4,1,4,5,4,2,4,4,1,4,5,4,2,4,4,1,4,5,4,2,4,4,1,4,5,4,2,4,4,1,4,5,4,2,4,4,1,4 687\n"},
};

// The reads are warmed on eight receivers without own keys, then the keys arrive. In "changed"
// receiver 3 had k added and deleted, so it reads 'p' again, while receiver 4 had it added a
// second time and reads 'again'. The data property g on receiver 1 needs defineProperty, because
// an assignment would meet the prototype's getter, which has no setter, and store nothing. In
// "pairs" the third it.next() yields undefined as its own value, and that own key must hide the
// 'opv' on Object.prototype; this is the empty item after 5 and 6.
TEST(JitFn, ReceiversGivenTheKeyAfterTheMemoAgreeInEveryTier) { tier_cases::check_all(OWN_KEY_BIT_CASES, true); }

// In the second row the loop visits receiver (i * 5) % 6, so the order is 0, 5, 4, 3, 2, 1 and
// then again. Turn 40 takes receiver 2 and afterwards deletes k from receiver 1; turn 41 takes
// receiver 1 and must already read the inherited 'p' instead of 'own1'. From turn 61 on the
// receivers under Q.prototype read 'q2', and turn 84 shows receiver 0 with 'own0'. The changes
// fall inside the running loop, so a fact about a receiver's keys proved on an earlier turn may
// not be carried past them.
TEST(JitFn, ReceiversGivenTheKeyAfterTheMemoAgreeUnderCollectionAtEveryAllocation) {
    // The third row reads the length of six arrays and one match array in turn. Reads come before
    // the changes of the same turn: turn 50 takes array 1, reads 4 and then pushes, so 5 appears
    // from turn 57 on; turn 80 reads 4 from array 3 and then cuts it, so turn 87 reads 2. The
    // final lengths are 4, 5, 4, 2, 4, 4 and 1, together 24. The closing 200 turns make 28 full
    // rounds, 672, plus 4 + 5 + 4 + 2 = 15, which is the 687 printed.
    tier_cases::check_all_stressed(OWN_KEY_BIT_CASES);
}

// Accesses on an object register behind one that proved its class (the straight line of a loop,
// a body's parameter and local proved once for all of it, its this by the methods its reads find
// on its prototype): the register taking objects of other layouts, an array, a function, a RegExp,
// a Map, primitives and null; the object changed through an alias, by a call and by a getter
// between two reads.
const Case KLASSE_CASES[] = {
    {"a loop's register taking objects of other layouts, other classes and primitives",
     "function run() { "
     "  var a = { x: 1, y: 2 }, b = { y: 3, x: 4, z: 0 }, f = function () {}; f.x = 'fx'; f.y = 'fy'; "
     "  var re = /q/g; re.x = 're'; re.y = 'rey'; "
     "  var objs = [a, b, [7], 'str', f, re, { x: 'last', y: 'y' }, 5, null], t = [], e = 0; "
     "  for (var i = 0; i < 450; i++) { "
     "    var o = i < 100 ? a : objs[i % 9]; "
     "    try { var r = o.x; o.y = r; r = r + ':' + o.y + ':' + o.x; if (i >= 441) t.push(r); } "
     "    catch (er) { e++; } "
     "  } "
     "  return t.join(' ') + ' ' + e; "
     "} print(run()); ",
     "1:1:1 4:4:4 undefined:undefined:undefined undefined:undefined:undefined fx:fx:fx re:re:re last:last:last "
     "undefined:undefined:undefined 39\n"},
    {"a key deleted and added through an alias, by a call and by a getter between two reads",
     "var g = { get x() { return 'gx'; }, y: 'gy' }; "
     "function grow(o, i) { if (i % 3 == 0) { delete o.x; o.q = i; } else if (i % 3 == 1) Object.setPrototypeOf(o, g); } "
     "function zget() { delete this.y; this.y = 'z' + this.x; return 1; } "
     "function drop(o) { delete o.x; } "
     "function step(o, p, i) { "
     "  var r = o.x + ':' + o.y; "
     "  if (i & 1) { drop(p); p.w = 1; } else p.v = 2; "
     "  r += ':' + o.x + ':' + o.y + ':' + o.z + ':' + o.y; "
     "  grow(o, i); "
     "  r += ':' + o.x + ':' + o.y; "
     "  o.x = 'n'; return r + ':' + o.x; "
     "} "
     "var t = []; "
     "for (var i = 0; i < 300; i++) { "
     "  var o = { x: i, y: 'y' }; Object.defineProperty(o, 'z', { get: zget, configurable: true }); "
     "  var r = step(o, o, i); if (i >= 294) t.push(r); "
     "} "
     "print(t.join(' ')); ",
     "294:y:294:y:1:z294:undefined:z294:n 295:y:undefined:y:1:zundefined:gx:zundefined:gx 296:y:296:y:1:z296:296:z296:n "
     "297:y:undefined:y:1:zundefined:undefined:zundefined:n 298:y:298:y:1:z298:298:z298:n "
     "299:y:undefined:y:1:zundefined:undefined:zundefined:n\n"},
    {"a body's parameter and local read behind landings, then called with other classes and primitives",
     "function F(p, k) { var q = p.n; var r = p.x; if (k) r += p.y; else r += '-'; "
     "  for (var j = 0; j < 2; j++) r += p.x + q.v; p.w = r; return r + ':' + p.w + ':' + q.v; } "
     "function G(p, k) { var r = p.x; if (k) p = { x: 'other' }; return r + p.x; } "
     "var n = { v: 'v' }, a = { x: 1, y: 2, n: n }, b = { n: n, y: 3, x: 4 }, f = function () {}; f.x = 'fx'; f.n = n; "
     "var re = /q/; re.x = 're'; re.n = n; var arr = [1]; arr.x = 'ax'; arr.n = n; "
     "var objs = [a, b, arr, 'str', f, re, 5, null], u = [], e = 0; "
     "for (var i = 0; i < 400; i++) { "
     "  var o = i < 200 ? a : objs[i % 8]; "
     "  try { var s = F(o, i & 1) + ',' + G(o, i & 1); if (i >= 392) u.push(s); } catch (er) { e++; if (i >= 392) u.push(er.name); } "
     "} print(u.join(' '), e); ",
     "1-1v1v:1-1v1v:v,2 74v4v:74v4v:v,4other ax-axvaxv:ax-axvaxv:v,axax TypeError fx-fxvfxv:fx-fxvfxv:v,fxfx "
     "reundefinedrevrev:reundefinedrevrev:v,reother TypeError TypeError 75\n"},
    {"a loop's invariant register proved at its head, met by other classes, primitives and a deleted key",
     "function drop(o) { delete o.x; } "
     "function sum(o, n, k) { var s = ''; for (var i = 0; i < n; i++) { s += o.x; if (i == k) { o.y = i; drop(o); } s += o.y; } return s; } "
     "var arr = [1]; arr.x = 'ax'; var fn = function () {}; fn.x = 'fx'; var re = /r/; re.x = 'rx'; "
     "var objs = [{ x: 'a', y: 'b' }, { y: 'c', x: 'd' }, arr, 'str', fn, re, 7, null], t = [], e = 0; "
     "for (var j = 0; j < 300; j++) { "
     "  var o = j < 100 ? { x: j, y: 'y' } : objs[j % 8]; "
     "  if (o && typeof o == 'object' && j >= 100 && !('x' in o)) o.x = 'again'; "
     "  try { var r = sum(o, 4, j & 3); if (j >= 292) t.push(r); } catch (er) { e++; if (j >= 292) t.push(er.name); } "
     "} "
     "print(t.join(' '), e); ",
     "undefined0undefined0undefined0undefined0 again1again1undefined1undefined1 "
     "undefinedundefinedundefinedundefinedundefinedundefinedundefinedundefined TypeError "
     "again0undefined0undefined0undefined0 again1again1undefined1undefined1 again2again2again2undefined2 "
     "undefinedundefinedundefinedundefinedundefinedundefinedundefinedundefined 25\n"},
    {"a body's this proved by methods found on its prototype, then an array, a string, a Map, an empty object "
     "gaining its first property and a method shadowed and deleted through a call",
     "function P() {} P.prototype.a = function () { return 'a'; }; P.prototype.b = function (i) { return i & 1; }; "
     "P.prototype.grow = function (i) { if (i % 5 == 0) this.a = function () { return 'own'; }; "
     "  else if (i % 5 == 1) delete this.a; else if (i % 5 == 2) this['k' + i] = i; return 0; }; "
     "P.prototype.run = function (i) { 'use strict'; var r = this.a() + this.b(i); this.grow(i); "
     "  r += this.a() + this.b(i + 1); return r; }; "
     "Array.prototype.a = String.prototype.a = Map.prototype.a = function () { return typeof this; }; "
     "Array.prototype.b = String.prototype.b = Map.prototype.b = function (i) { return i; }; "
     "Array.prototype.grow = String.prototype.grow = Map.prototype.grow = P.prototype.grow; "
     "var run = P.prototype.run, t = [], e = 0, m = new Map(), s = 'str'; "
     "for (var i = 0; i < 400; i++) { "
     "  var o = i < 200 ? new P() : i % 6 == 0 ? [i] : i % 6 == 1 ? s : i % 6 == 2 ? m "
     "        : i % 6 == 3 ? Object.create(P.prototype) : i % 6 == 4 ? 7 : new P(); "
     "  try { var r = run.call(o, i); if (i >= 388 || i % 50 == 0) t.push(r); } "
     "  catch (er) { e++; if (i >= 388) t.push(er.name); } "
     "} "
     "print(t.join(' '), e); ",
     "a0own1 a0own1 a0own1 a0own1 object200own201 object300own301 object350own351 TypeError a1a0 object390own391 "
     "object391object392 object392object393 a1a0 TypeError a1own0 object396object397 object397object398 "
     "object398object399 a1a0 33\n"},
};

// In the first row the register o holds one object for 100 turns and then walks over nine values.
// The null sits at index 8; of the 50 turns below 450 that reach it by i % 9, eleven lie below 100
// and still use a, which leaves the 39 errors printed. Writing y on the string 'str' and on the
// number 5 in sloppy code stores nothing and raises nothing, so both print undefined three times,
// while the array really gains a y holding undefined. The function and the RegExp must answer from
// their own x and y.
TEST(JitFn, AccessesBehindAClassProofAgreeInEveryTier) { tier_cases::check_all(KLASSE_CASES, true); }

// In the second row o and p are the same object under two names. On turn 294 the getter z deletes
// y and adds it as 'z294', so the y read before it says 'y' and the one after it 'z294'; then grow
// deletes x, which reads undefined until 'n' is stored. On turn 295 drop removes x through p, and
// grow gives o the prototype g, whose x is a getter without a setter. The store of 'n' is then
// ignored and the last item is 'gx', so neither the old value nor the stored one may be answered.
TEST(JitFn, AccessesBehindAClassProofAgreeUnderCollectionAtEveryAllocation) {
    // In the loop row, null is met on turns 103, 111 and so on to 295, which makes the 25 errors.
    // On turn 293 the RegExp gets x = 'again' and k is 1: two reads see 'again', the drop at i = 1
    // removes x, and the next two read undefined. In the last row grow changes the receiver
    // between two calls of this.a: turn 0 answers a0, then gives the object its own a, so the
    // second half is own1. The number 7 has no a and fails on 33 turns, from 202 to 394 in steps
    // of 6.
    tier_cases::check_all_stressed(KLASSE_CASES);
}

// Reads and writes of an object of many keys behind a read that proved its table for them (the
// size of a table only grows): the key deleted, made a getter, moved behind a new prototype, the
// object frozen, keys added and deleted until the table is rebuilt at its size, a key deleted and
// added again, by a call and by a valueOf between the reads; the register taking an object of
// three keys, a Proxy and a frozen object. The proving read and a later one sit in a loop's unit
// and in its body's unit both.
const Case TABLE_PROOF_CASES[] = {
    {"reads behind a table proof over keys deleted, getters, prototypes, freezing, rebuilt tables and other receivers",
     "function mk(n, v) { var o = {}; for (var i = 0; i < n; i++) o['k' + i] = v + i; return o; } "
     "var act = 0, hold = null; "
     "function poke(o, i) { "
     "var m = i % 8; "
     "try { "
     "if (m == 1) delete o.k19; "
     "else if (m == 2) Object.defineProperty(o, 'k21', { get: function () { return 'g' + i; }, configurable: true }); "
     "else if (m == 3) Object.setPrototypeOf(o, { k19: 'p', k30: 'q' }); "
     "else if (m == 4) Object.freeze(o); "
     "else if (m == 5) { for (var j = 0; j < 12; j++) { o['x' + j] = j; delete o['x' + j]; } } "
     "else if (m == 6) { delete o.k17; o.k17 = 'again'; } "
     "} catch (e) { return 'x'; } "
     "return 0; "
     "} "
     "var val = { valueOf: function () { if (hold) poke(hold, act); return 1; } }; "
     "function read(o, n, i) { "
     "var s = ''; "
     "for (var t = 0; t < n; t++) { "
     "s += o.k22 + o.k18; "
     "s += poke(o, i + t) + val; "
     "s += o.k21 + o.k19 + o.k17 + o.k23 + o.k30; "
     "try { o.k20 = 'w'; } catch (e) { s += 'E'; } "
     "s += o.k20 + ';'; "
     "} "
     "return s; "
     "} "
     "var out = [], P = new Proxy(mk(24, 'y'), {}); "
     "for (var i = 0; i < 300; i++) { "
     "var o = i < 120 ? mk(24, 'b') : i % 5 == 0 ? mk(3, 's') : i % 5 == 1 ? P "
     "      : i % 5 == 2 ? Object.freeze(mk(24, 'f')) : mk(24, 'c'); "
     "hold = i & 1 ? o : null; act = i; "
     "var r = read(o, 3, i); "
     "if (i % 60 == 0 || i >= 296) out.push(r); "
     "} "
     "print(out.join(' ')); ",
     "b22b181b21b19b17b23undefinedw;b22b181b21undefinedb17b23undefinedw;b22b181g2undefinedb17b23undefinedw"
     "; b22b181b21b19b17b23undefinedb20;b22b181b21b19b17b23undefinedb20;b22b181b21b19b17b23undefinedb20; N"
     "aN1NaNw;NaN1NaNw;NaN1g122undefinedundefinedundefinedundefinedw; NaN1NaNundefined;NaN1NaNundefined;Na"
     "N1NaNundefined; NaN1NaNw;NaN1NaNw;NaN1g242undefinedundefinedundefinedundefinedw; y22y181g122pagainy2"
     "3qw;y22y181g122pagainy23qw;y22y18x1g122pagainy23qw; f22f181f21f19f17f23undefinedf20;f22f18x1f21f19f1"
     "7f23undefinedf20;f22f18x1f21f19f17f23undefinedf20; c22c181g298c19c17c23undefinedw;c22c181g298c19c17c"
     "23qw;c22c181g298c19c17c23qw; c22c181c21c19c17c23qw;c22c181c21c19c17c23qw;c22c181c21c19c17c23qw;\n"},
};

// A segment is k22 and k18, then poke's result plus val, then five more reads, then k20. On turn 0
// poke does nothing and returns 0, val converts to 1, and 0 + 1 gives the 1 in "b22b181"; k30 does
// not exist. The next pass deletes k19, and the third makes k21 a getter, printed as g2. On turn
// 60 the first poke freezes the object, so the sloppy store of 'w' is ignored and k20 still reads
// b20. The deletes and adds tried on it later are ignored too, and poke still returns 0.
TEST(JitFn, AccessesBehindATableProofAgreeInEveryTier) { tier_cases::check_all(TABLE_PROOF_CASES, true); }

// The proxy P lives through the whole script, so the changes made to its target add up, unlike
// those to the objects made anew. Turn 121 deletes k19 and then makes k21 a getter for 122, turn
// 126 re-adds k17 as 'again', and turn 131 sets the prototype holding k19 = 'p' and k30 = 'q' and
// freezes the target on its next pass. On turn 296 the third pass tries to redefine k21 on the
// frozen target, which throws; poke returns 'x', and 'x' + val gives the "x1" in the output.
TEST(JitFn, AccessesBehindATableProofAgreeUnderCollectionAtEveryAllocation) {
    // Every fifth turn from 120 on passes an object with three keys, where the keys from k17 on
    // are missing. The sum undefined + undefined is NaN, so turn 120 starts with "NaN1NaNw". Its
    // third pass has i + t = 122, which defines the getter k21; from there the sum is text,
    // "g122undefined" and so on. On turn 180 the first poke freezes the object before k20 exists,
    // so the store adds nothing and the last read is undefined. A larger table proved on earlier
    // turns must not be assumed for these receivers.
    tier_cases::check_all_stressed(TABLE_PROOF_CASES);
}

// For the first 120 turns read is handed new objects of 24 keys with values starting in b, so a
// translation made after some turns finds sites that have already met this one size of table, with
// the changes poke makes to it. The other receivers arrive from turn 120 on and must then leave
// whatever those turns led the code to assume. Running the same table as the tests above keeps the
// expected text the same, so the time of translation must not show in the output.
TEST(JitFn, AccessesBehindATableProofAgreeWhenTranslatedLate) {
    // Odd turns add a second source of change: hold is then the object itself, and converting val
    // calls poke again with act, the turn's number, not i + t. On turn 299 both calls set the
    // prototype with k30 = 'q'. On the next pass the explicit poke freezes the object, and the one
    // inside valueOf throws on setPrototypeOf; its 'x' is dropped and valueOf still returns 1, so
    // the text stays "c22c181". The change thus falls in the middle of an addition, between the
    // first reads and the later ones.
    tier_cases::check_translated_late(TABLE_PROOF_CASES, {16, 64});
}

// Two reads of one key on one register with only cached reads and stores, moves, constants and
// compares between, where generated code may answer the second with the first one's value: the
// key changed between them, or the read itself met, in every way that must end that (a getter
// and a setter that reshape, a store of the key through another register, stores that grow the
// table, a getter on the key, a proxy, a delete, a call, a prototype change,
// Object.defineProperty, a store to the prototype, a valueOf, another object's getter), the
// receivers turning special after 200 turns on plain objects.
constexpr const char* REPEAT_PRELUDE =
    "var n = 0; function Q() {} Q.prototype.m = 'pm'; function mk(i, k) { var o = { x: 'x' + i, y: 'y' }; "
    "if (i < 200) return o; if (k == 0) Object.defineProperty(o, 'g', { get: function () { this.x = 'gx' "
    "+ i; delete this.y; return 1; }, configurable: true }); if (k == 1) Object.defineProperty(o, 's', { "
    "set: function (v) { delete this.x; this.x = 'sx' + v; }, configurable: true }); if (k == 2) "
    "Object.defineProperty(o, 'x', { get: function () { return 'get' + (++n); }, configurable: true }); "
    "if (k == 3) return new Proxy(o, { get: function (t, key) { return key + (++n); } }); if (k == 4) { "
    "var r = Object.create(new Q()); r.x = 'px'; r.y = 'y'; return r; } return o; } function loop(f) { "
    "var out = [], e = 0; for (var i = 0; i < 400; i++) { var o = mk(i, i % 5); try { var r = f(o, i); if "
    "(i % 67 == 0 || i >= 395) out.push(r); } catch (er) { e++; if (i >= 395) out.push(er.name); } } "
    "print(out.join(' '), e); } ";

// These scripts are not whole: each needs the prelude, which defines mk, Q, the counter n and
// loop, and is put in front when they run. The function loop makes 400 turns and records those
// divisible by 67 and the last five, so eleven results and the error count. Up to turn 199 the
// objects are plain; later i % 5 picks the kind. On turn 335 the kind is 0, and reading g rewrites
// x, so the first row gives "x335|gx335". On turn 268 the proxy counts three reads, 68, 69 and 70,
// and the middle one, of g, does not show.
const Case REPEAT_CASES[] = {
    {"a getter read between that rewrites the key and deletes another",
     "function f(o, q) { var a = o.x; var t = q.g; var b = o.x; return a + '|' + b; } loop(function (o) { "
     "return f(o, o); });",
     "x0|x0 x67|x67 x134|x134 x201|x201 x68|x70 x335|gx335 x395|gx395 x396|x396 get196|get197 x198|x200 "
     "px|px 0\n"},
    {"a setter between that deletes the key and adds it again",
     "function f(o, p, i) { var a = o.x; p.s = i; var b = o.x; return a + '|' + b; } loop(function (o, i) "
     "{ return f(o, o, i); });",
     "x0|x0 x67|x67 x134|x134 x201|sx201 x55|x56 x335|x335 x395|x395 x396|sx396 get157|get158 x159|x160 "
     "px|px 0\n"},
    {"a store of the same key through another register",
     "function f(o, p, i) { var a = o.x; p.x = i; var b = o.x; return a + '|' + b; } loop(function (o, i) "
     "{ return f(o, o, i); });",
     "x0|0 x67|67 x134|134 x201|201 x55|x56 x335|335 x395|395 x396|396 get157|get158 x159|x160 px|399 0\n"},
    {"stores adding keys between until the table grows",
     "function f(o, p, i) { var a = o.x; p.k1 = i; p.k2 = i; p.k3 = i; p.k4 = i; p.k5 = i; p.k6 = i; p.k7 "
     "= i; p.k8 = i; p.k9 = i; var b = o.x; return a + '|' + b + '|' + p.k9; } loop(function (o, i) { "
     "return f(o, o, i); });",
     "x0|x0|0 x67|x67|67 x134|x134|134 x201|x201|201 x68|x69|k970 x335|x335|335 x395|x395|395 "
     "x396|x396|396 get196|get197|397 x198|x199|k9200 px|px|399 0\n"},
    {"the read itself meeting a getter and a proxy's trap",
     "function f(o) { var a = o.x; var b = o.x; return a + '|' + b; } loop(f);",
     "x0|x0 x67|x67 x134|x134 x201|x201 x55|x56 x335|x335 x395|x395 x396|x396 get157|get158 x159|x160 "
     "px|px 0\n"},
    {"a delete between",
     "function f(o, p) { var a = o.x; delete p.x; var b = o.x; return a + '|' + b; } loop(function (o) { "
     "return f(o, o); });",
     "x0|undefined x67|undefined x134|undefined x201|undefined x41|x42 x335|undefined x395|undefined "
     "x396|undefined get118|undefined x119|x120 px|undefined 0\n"},
    {"a call between that deletes the key",
     "function drop(p) { delete p.x; p.z = 1; } function f(o, p) { var a = o.x; drop(p); var b = o.x; "
     "return a + '|' + b; } loop(function (o) { return f(o, o); });",
     "x0|undefined x67|undefined x134|undefined x201|undefined x41|x42 x335|undefined x395|undefined "
     "x396|undefined get118|undefined x119|x120 px|undefined 0\n"},
    {"a prototype change between two prototype reads",
     "function f(o, p) { var a = o.m; Object.setPrototypeOf(p, { m: 'other' }); var b = o.m; return a + "
     "'|' + b; } loop(function (o) { return f(o, o); });",
     "undefined|other undefined|other undefined|other undefined|other m27|m28 undefined|other "
     "undefined|other undefined|other undefined|other m79|m80 pm|other 0\n"},
    {"Object.defineProperty between",
     "function f(o, p) { var a = o.x; Object.defineProperty(p, 'x', { get: function () { return 'def'; } "
     "}); var b = o.x; return a + '|' + b; } loop(function (o) { return f(o, o); });",
     "x0|def x67|def x134|def x201|def x41|x42 x335|def x395|def x396|def get118|def x119|x120 px|def 0\n"},
    {"a prototype's store between two prototype reads",
     "function f(o, i) { var a = o.m; Q.prototype.m = 'pm' + i; var b = o.m; return a + '|' + b; } "
     "loop(function (o, i) { return f(mk(i, 4), i); });",
     "undefined|undefined undefined|undefined undefined|undefined pm200|pm201 pm267|pm268 pm334|pm335 "
     "pm394|pm395 pm395|pm396 pm396|pm397 pm397|pm398 pm398|pm399 0\n"},
    {"compares between, the loose one running a valueOf that rewrites the key",
     "function f(o, v) { var a = o.x; var s = o === v; var l = o == v; var b = o.x; return a + '|' + b + s "
     "+ l; } loop(function (o, i) { return f(o, i >= 200 && i % 5 == 2 ? { valueOf: function () { delete "
     "o.x; o.x = 'vo'; return 1; } } : 7); });",
     "x0|x0falsefalse x67|x67falsefalse x134|x134falsefalse x201|x201falsefalse x335|x335falsefalse "
     "x395|x395falsefalse x396|x396falsefalse get157|get158falsefalse TypeError px|pxfalsefalse 40\n"},
    {"another object's getter between that writes the key",
     "function f(o, q) { var a = o.x; var t = q.y; var b = o.x; return a + '|' + b; } loop(function (o, i) "
     "{ return f(o, i >= 200 && i % 5 == 4 ? { get y() { o.x = 'oy' + i; return 0; } } : o); });",
     "x0|x0 x67|x67 x134|x134 x201|x201 x68|x70 x335|x335 x395|x395 x396|x396 get196|get197 x198|x200 "
     "px|oy399 0\n"},
};

// These rows have their own runner because their scripts need the prelude, so the rows cannot be
// run as they stand. It repeats for a row what its two callers need: the plain test asks for the
// three tiers, the stressed one leaves the tree evaluator out through with_tree. It sets no stress
// itself; the caller switches that on before and off after, so one body serves both.
void repeat_check(bool with_tree) {
    // The rows are taken by reference, and a failing row does not end the loop, since the checks
    // inside are of the EXPECT kind. One run therefore reports the rows that differ together,
    // which helps to tell a fault in one kind of change between the reads from one that concerns
    // them all.
    for (const Case& c : REPEAT_CASES) {
        // The prelude ends with a space and must come first: it defines loop, which the row's own
        // text calls at its end, and declares n as 0. As the joined text starts with var n = 0,
        // the numbers in results such as "get157|get158" count from the start of that script. The
        // string is built once per row and used for the three tiers, so they run exactly the same
        // text.
        const std::string src = std::string(REPEAT_PRELUDE) + c.src;
        // The order goes from the tree evaluator over the bytecode tier to the JIT. When a row is
        // wrong, the messages show where the difference begins: a failure in the JIT alone points
        // at generated code, one in the bytecode tier and the JIT at what these two share, and one
        // in all three at the expected text or at the language's rules as the row understands
        // them.
        for (tier_cases::Tier t : {tier_cases::Tier::TREE, tier_cases::Tier::BC, tier_cases::Tier::JIT}) {
            // Without with_tree the tree evaluator is skipped and two runs per row remain. The
            // condition names the tier and not a position in the list, so reordering the list
            // above does not change what is left out.
            if (t == tier_cases::Tier::TREE && !with_tree) continue;
            // The result carries three things used below: how the script ended, the error message
            // if there was one, and the text printed. The whole script is handed over as one text,
            // so the 400 turns and the final print happen within this single call, and a
            // difference between tiers cannot come from state the runner passes on.
            tier_cases::Run r = tier_cases::run(src, t);
            // The ends are compared as ints so that the test library can print them. The message
            // r.message is added because a script that throws outside its own try, for instance
            // through a syntax error in a joined text, prints nothing, and the comparison of the
            // output alone would then show just an empty string. Errors inside f do not reach this
            // point: loop catches them and counts them in e.
            EXPECT_EQ(int(r.end), int(js_host::End::COMPLETED)) << c.name << " (" << tier_cases::tier_name(t) << "): " << r.message;
            // The whole output is compared, with the error count at its end and the final line
            // break. The count matters since errors before turn 395 are not printed by name: in
            // the row with compares the "40" is what shows that the proxy turns from 203 to 398
            // threw, while one TypeError, that of turn 398, appears among the results.
            EXPECT_EQ(r.printed, c.want) << c.name << " (" << tier_cases::tier_name(t) << ")";
        }
    }
}

// In the second row the setter s deletes x and adds it again. On turn 201 the kind is 1, so
// storing 201 makes x 'sx201' and the result is "x201|sx201"; on turn 395 the object has no such
// setter, the store just adds a key s, and the result is "x395|x395". In the third row the store
// goes through p, another name for the same object: turn 399 gives "px|399". Reusing the first
// read would give the same text twice in both rows, so the second value must be dropped as soon as
// the object may have changed.
TEST(JitFn, RepeatedReadsOverChangedKeysAgreeInEveryTier) { repeat_check(true); }

// In the row with compares, o == 7 converts the object to a primitive. For the proxy this asks its
// get trap for a symbol key, and the trap joins the key with a number by +, which throws a
// TypeError for a symbol; kind 3 occurs on 40 of the turns from 200 on. In the row that writes
// Q.prototype.m, the store happens on each turn, so turn 201 reads the 'pm200' left by the turn
// before and then its own 'pm201'. On the first 200 turns the object has no such prototype and
// both reads are undefined.
TEST(JitFn, RepeatedReadsOverChangedKeysAgreeUnderCollectionAtEveryAllocation) {
    // One host is opened and closed while the stress is still off. The hosts that the runs below
    // need come after the switch, so this is the place where work done at a first opening can
    // happen without a collection at each allocation.
    js_host::host_close(js_host::host_open(1));
    // The setting is made through a free function and names no host, so it applies to whatever
    // allocates afterwards and not to one run. It has to stand before repeat_check, because the
    // runs happen inside that call. With it on, the objects that mk makes each turn, the strings
    // joined in f and the getters' results become points at which a collection can move in between
    // the two reads.
    gc::set_stress(1);
    // This reads the setting back before relying on it. If the switch had no effect, the runs
    // below would still print the right text and the test would pass without having tried a single
    // forced collection. ASSERT is used here, not EXPECT, because going on would then prove
    // nothing.
    ASSERT_EQ(gc::stress(), 1);
    // The tree evaluator is left out, which leaves the bytecode tier and the JIT, the two that
    // share the reads this table is about. The expected texts are the same as in the test without
    // stress, as a collection has no effect a script can see here: none of the rows prints
    // anything that depends on when an object is freed.
    repeat_check(false);
    // Since the setting is not tied to a host, it would stay on for the tests that run after this
    // one in the same process and slow them or change what they try. The checks in repeat_check do
    // not leave this function when they fail, so a wrong row does not keep this line from running.
    gc::set_stress(0);
}

// Named reads and writes whose code was made on own hits at one table slot, then met by receivers
// holding the key at another slot, on the prototype, as an accessor, read-only, or re-added; the
// reads feed a further read of the same object and a method call. Small tables of every fill
// lack a method their prototype holds until one of them takes it as its own.
const Case NAMED_ACCESS_CASES[] = {
    {"o.x made on own hits, then other layouts, prototype hits, an accessor, a key re-added",
     "function P() {} P.prototype.x = 'px'; P.prototype.m = function () { return 'pm'; }; "
     "var a = { x: 1, m: function () { return 'am'; }, y: 2 }; "
     "var b = { y: 2, z: 3, x: 'bx', m: function () { return 'bm'; } }; "
     "var c = new P(), d = { get x() { return 'gx'; }, m: function () { return 'dm'; }, y: 'dy' }; "
     "var e = Object.create(a), objs = [a, b, c, d, e], t = []; "
     "for (var i = 0; i < 400; i++) { "
     "  var o = i < 100 ? a : objs[i % 5]; "
     "  var p = o.x, q = o.y, r = p + ':' + q + ':' + o.m(); "
     "  if (i >= 392 || i == 99) t.push(r); "
     "  if (i == 200) a.x = 'ax'; "
     "  if (i == 300) { delete b.x; b.x = 'bx2'; } "
     "} "
     "print(t.join(' ')); ",
     "1:2:am px:undefined:pm gx:dy:dm ax:2:am ax:2:am bx2:2:bm px:undefined:pm gx:dy:dm ax:2:am\n"},
    {"o.x = v made on own hits, then other layouts, a frozen object, a setter, an inherited key, a key re-added",
     "var log = [], a = { x: 1, y: 2 }, b = { z: 0, y: 5, x: 3 }, c = Object.freeze({ x: 9, y: 9 }); "
     "var d = { get x() { return 'gx'; }, set x(v) { log.push(v); }, y: 0 }, e = Object.create(a); "
     "var objs = [a, b, c, d, e], t = []; "
     "for (var i = 0; i < 400; i++) { "
     "  var o = i < 100 ? a : objs[i % 5]; "
     "  o.x = { n: i }; o.y = i; "
     "  if (i >= 392 || i == 99) t.push(String(o.x && o.x.n) + ':' + o.y); "
     "  if (i == 200) { delete b.x; b.x = 0; } "
     "} "
     "print(t.join(' '), log.length, e.hasOwnProperty('x'), a.x.n, b.x.n); ",
     "99:99 undefined:9 undefined:393 394:394 395:395 396:396 undefined:9 undefined:398 399:399 60 true 395 396\n"},
    {"o.m(v) on tables of 1 to 7 keys lacking m, then an own m at several slots, an accessor",
     "function P() {} P.prototype.m = function (v) { return 'p' + v; }; P.prototype.k0 = 'q'; "
     "function mk(n) { var o = new P(); for (var j = 0; j < n; j++) o['k' + j] = j; return o; } "
     "var objs = [mk(1), mk(3), mk(6), mk(7), mk(2), mk(0)]; "
     "var s = mk(5); s.m = function (v) { return 's' + v; }; objs.push(s); "
     "var t = []; "
     "for (var i = 0; i < 700; i++) { "
     "  var o = objs[i % 7]; "
     "  var r = o.k0 + o.m(i) + o.m.length; "
     "  if (i == 300) objs[2].m = function (v) { return 'o' + v + this.k5; }; "
     "  if (i == 400) { delete objs[2].m; objs[3].m = function () { return 'n' + this.k6; }; } "
     "  if (i == 500) Object.defineProperty(objs[1], 'm', { get: function () { return function (v) { return 'g' + v; }; } }); "
     "  if ((i >= 294 && i < 308) || (i >= 399 && i < 406) || i >= 693) t.push(r); "
     "} "
     "print(t.join(' '));",
     "0p2941 0p2951 0p2961 0p2971 0p2981 qp2991 0s3001 0p3011 0p3021 0o30351 0p3041 0p3051 qp3061 0s3071 0p3991 0p4001 0p4011 0n60 0p4031 qp4041 0s4051 0p6931 0g6941 0p6951 0n60 0p6971 qp6981 0s6991\n"},
    {"o.m() on tables of 0 to 6 other keys, then an own m in every third of them",
     "function P() {} P.prototype.m = function () { return 'p'; }; "
     "var objs = []; "
     "for (var n = 0; n < 7; n++) for (var c = 0; c < 4; c++) { "
     "  var o = new P(); "
     "  for (var j = 0; j < n; j++) o['abcd'[c] + j] = j; "
     "  objs.push(o); "
     "} "
     "var t = ''; "
     "for (var i = 0; i < 2000; i++) { "
     "  var o = objs[i % objs.length]; "
     "  if (i == 1000) for (var k = 0; k < objs.length; k += 3) objs[k].m = function () { return 'o'; }; "
     "  var r = o.m(); "
     "  if (i >= 1000 && i < 1000 + objs.length) t += r; "
     "} "
     "print(t);",
     "poppoppooppoppoppoppoppoppop\n"},
    {"o.v made on a prototype hit, then an own key, the key deleted, other prototypes, a receiver without it",
     "function A() {} A.prototype.v = 'a'; function B() {} B.prototype.v = 'b'; "
     "var o = new A(), t = []; "
     "for (var i = 0; i < 700; i++) { "
     "  var r = o.v + (o.w === undefined ? '' : o.w); "
     "  if (i == 100) o.v = 'own'; "
     "  if (i == 200) delete o.v; "
     "  if (i == 300) Object.setPrototypeOf(o, B.prototype); "
     "  if (i == 400) { A.prototype.v = 'a2'; Object.setPrototypeOf(o, A.prototype); } "
     "  if (i == 500) o = { w: 'ow' }; "
     "  if (i == 600) o = Object.create({ v: 'cv', w: 'cw' }); "
     "  if (i % 100 == 0 || i % 100 == 1) t.push(r); "
     "} "
     "print(t.join(' ')); ",
     "a a a own own a a b b a2 a2 undefinedow undefinedow cvcw\n"},
    {"o.v made on a miss, then own hits at other slots, an Object.prototype key, a getter there",
     "var objs = [{}, { v: 1 }, { a: 0, b: 0, v: 2 }], t = []; "
     "for (var i = 0; i < 600; i++) { "
     "  var o = i < 50 ? objs[0] : objs[i % 3]; "
     "  var r = o.v; "
     "  if (i == 200) Object.prototype.v = 'op'; "
     "  if (i == 300) objs[0].v = 'own0'; "
     "  if (i == 400) { delete objs[0].v; delete Object.prototype.v; } "
     "  if (i == 500) Object.defineProperty(Object.prototype, 'v', { get: function () { return 'g'; }, configurable: true }); "
     "  if (i % 100 < 4) t.push(String(r)); "
     "} "
     "delete Object.prototype.v; "
     "print(t.join(' ')); ",
     "undefined undefined undefined undefined 1 2 undefined 1 2 op 1 2 op 1 2 own0 1 2 undefined 1 2 g 1 2\n"},
    {"o.x = v made on an own hit, then a receiver with x at another slot, x read-only, re-added, a setter",
     "var a = { x: 0 }, b = { p: 1, q: 2, x: 0 }, t = []; "
     "for (var i = 0; i < 300; i++) { "
     "  var o = i < 100 || i % 2 ? a : b; "
     "  o.x = { n: i }; "
     "  if (i == 150) Object.defineProperty(a, 'x', { writable: false }); "
     "  if (i == 200) { delete b.x; b.x = 'again'; } "
     "  if (i == 250) Object.defineProperty(b, 'x', { set: function (v) { t.push('s' + v.n); }, configurable: true }); "
     "  if (i % 50 == 0 || i % 50 == 1) t.push(a.x.n + ':' + (b.x && b.x.n)); "
     "} "
     "print(t.join(' ')); ",
     "0:0 1:0 50:0 51:0 99:100 101:100 149:150 149:150 149:undefined 149:undefined 149:undefined 149:undefined s252 s254 s256 s258 s260 s262 s264 s266 s268 s270 s272 s274 s276 s278 s280 s282 s284 s286 s288 s290 s292 s294 s296 s298\n"},
    {"a read chained on the value of the read before and a write, over receivers of every kind: small integers, null, undefined, strings, booleans, numbers, an array, a function, objects whose map grew, lost the key, took a getter at its slot, a read-only key, frozen",
     "var objs = [{ a: { b: 1 }, c: 2 }, { c: 3, a: { b: 'x' } }]; var recv = [5, null, undefined, 'str', "
     "true, 1.5, objs[0], objs[1], [4], function () {}]; function sw(o, v) { 'use strict'; o.c = v; } var t = "
     "[]; for (var i = 0; i < 330; i++) { var o = i < 200 ? objs[i % 2] : recv[i % recv.length]; var v; try { "
     "v = o.a.b; } catch (e) { v = e.name; } try { o.c = i; if (typeof o == 'object' || typeof o == "
     "'function') sw(o, i + 1000); } catch (e) { v += e.name; } if (i == 100) { objs[0].p1 = 1; objs[0].p2 = "
     "2; objs[0].p3 = 3; objs[0].p4 = 4; objs[0].p5 = 5; objs[0].p6 = 6; objs[0].p7 = 7; } if (i == 120) "
     "delete objs[1].a; if (i == 140) objs[1].a = { b: 'back' }; if (i == 160) Object.defineProperty(objs[0], "
     "'a', { get: function () { return { b: 'got' + i }; }, configurable: true }); if (i == 170) "
     "Object.defineProperty(objs[1], 'c', { writable: false }); if (i == 190) Object.freeze(objs[0]); if ((i < "
     "200 && i % 20 < 2) || i >= 310) t.push(String(v) + '/' + (o == null ? o : o.c)); } print(t.join(' ')); ",
     "1/1000 x/1001 1/1020 x/1021 1/1040 x/1041 1/1060 x/1061 1/1080 x/1081 1/1100 x/1101 1/1120 TypeError/1121 1/1140 back/1141 1/1160 back/1161 got180/1180 backTypeError/1169 TypeError/undefined TypeErrorTypeError/null TypeErrorTypeError/undefined TypeError/undefined TypeError/undefined TypeError/undefined got316TypeError/1190 backTypeError/1169 TypeError/1318 TypeError/1319 TypeError/undefined TypeErrorTypeError/null TypeErrorTypeError/undefined TypeError/undefined TypeError/undefined TypeError/undefined got326TypeError/1190 backTypeError/1169 TypeError/1328 TypeError/1329\n"},
    {"reads and writes of one object around a getter that grows its map, deletes the next key read, puts an accessor and then a read-only value at its slot",
     "var k = 0, o = { a: 1, g: 0, b: 2 }; Object.defineProperty(o, 'g', { get: function () { if (k == 150) "
     "for (var j = 0; j < 20; j++) o['n' + j] = j; if (k == 200) delete o.b; if (k == 250) "
     "Object.defineProperty(o, 'b', { get: function () { return 'gb'; }, configurable: true }); if (k == 280) "
     "Object.defineProperty(o, 'b', { value: 'ro', writable: false }); return 'G'; }, configurable: true }); "
     "var t = []; for (k = 0; k < 300; k++) { var s = o.a + o.g + o.b; o.b = k; o.a = o.b; if (k % 50 == 0 || "
     "k % 50 == 49) t.push(s + ':' + o.a); } print(t.join(' ')); ",
     "1G2:0 48G48:49 49G49:50 98G98:99 99G99:100 148G148:149 149G149:150 198G198:199 199Gundefined:200 248G248:249 249Ggb:gb roGro:ro\n"},
    {"length reads of arrays, a read-only length, a match array, a typed array, strings, a function, objects with an own or inherited length, literals known to be arrays",
     "var ro = [1, 2, 3, 4]; Object.defineProperty(ro, 'length', { writable: false }); "
     "var m = /b(c)/.exec('abcd'), ta = new Int8Array(5), s = 'hello', fn = function (x, y) {}, ol = { length: 'own' }; "
     "var recv = [[1, 2], ro, m, ta, s, fn, ol, Object.create(ol), 'ab', [], new Array(7)], t = []; "
     "function lit(i) { var a = [i, i, i]; if (i % 2) a.push(i); return a.length; } "
     "for (var i = 0; i < 400; i++) { "
     "var o = i < 100 ? recv[i % 2] : recv[i % recv.length], v; "
     "try { v = o.length; } catch (e) { v = e.name; } "
     "v += ':' + lit(i); "
     "if (i == 200) recv[0].x = 'x'; "
     "if (i == 250) { recv[9].length = 3; recv[1] = null; } "
     "if (i % 37 < 2 || i >= 395) t.push(v); "
     "} "
     "print(t.join(' ')); ",
     "2:3 4:4 4:4 2:3 2:3 4:4 4:4 2:3 2:3 own:4 0:4 7:3 2:3 5:4 own:4 own:3 7:3 2:4 5:4 5:3 own:3 2:4 7:4 2:3 TypeError:4 2:3 5:4\n"},
    {"adjacent reads and writes of one receiver: a key past the first one's platz, a writable key of other attributes, receivers of two layouts, the map grown, a key deleted and re-added, a getter, frozen",
     tier_cases::ADJACENT_ACCESS,
     "1,7,7,5,7,6,1,7 0,7,7,5,7,6,0,7 a,g,g,,g,f,a,g 24,7,7,5,7,6,24,7 23,g,g,,g,f,23,g 25,7,7,5,7,6,25,7 47,g,g,,g,f,47,g 49,7,7,5,7,6,49,7 51,7,7,5,7,6,51,7 73,7,7,5,7,6,73,7 75,7,7,5,7,6,75,7 74,g,g,,g,f,74,g 99,7,7,5,7,6,99,7 98,g,g,,g,f,98,g 100,7,7,5,7,6,100,7 122,g,g,,g,f,122,g 124,7,7,5,7,6,124,7 126,7,7,5,7,6,126,7 148,7,7,5,7,6,148,7 150,,,5,,6,150, 149,g,g,,g,f,149,g 174,G,G,5,G,6,174,G 173,g,g,,g,f,173,g 175,G,G,5,G,6,175,G 197,g,g,,g,f,197,g 199,G,G,5,G,gf,199,G 201,G,G,5,G,gf,201,G 223,G,G,5,G,gf,223,G 225,G,G,5,G,gf,225,G 224,g,g,,g,f,224,g 249,G,G,5,G,gf,249,G 248,g,g,,g,f,248,g 250,G,G,5,G,gf,249,G 272,g,g,,g,f,272,g 250,G,G,5,G,gf,249,G 250,G,G,5,G,gf,249,G\n"},
};

// In the first row the read of x is settled on a for 100 turns, and then five receivers alternate.
// Turn 392 reaches the P instance, which has no own key, so x and m come from the prototype and y
// is undefined. In the second row the stores meet a setter at i % 5 == 3, which makes 60 of the
// 300 later turns, the printed log length. The object that inherits from a gets its own x, since
// the inherited one is a writable data property. The frozen object keeps x = 9, and (9).n is
// undefined.
TEST(JitFn, NamedAccessesOverChangingReceiversAgreeInEveryTier) { tier_cases::check_all(NAMED_ACCESS_CASES, true); }

// The third row calls m on tables of different fill. A result joins k0, the method's answer and
// the method's length: turn 296 gives '0' + 'p296' + 1, while the object without own keys takes k0
// = 'q' from the prototype, as in "qp2991". After turn 300 the six-key object has its own m, and
// turn 303 prints "0o30351", where the 5 before the last digit is this.k5. Once the seven-key
// object has a method without parameters, the same sum ends in 0, as in "0n60", so the method read
// for the call and the one read for length must agree.
TEST(JitFn, NamedAccessesOverChangingReceiversAgreeUnderCollectionAtEveryAllocation) {
    // The fourth row has 28 objects, and from turn 1000 on those at indices 0, 3 and so on to 27
    // own m. Turn 1000 starts at index 20, so the text begins with "pop", and two o stand side by
    // side where index 27 is followed by index 0. In the row around a getter, turn 200 deletes b
    // inside the read of g, after o.a was read: the result is 199, G and undefined, and the store
    // behind it adds b again. The following read at that place may not assume the key is still
    // where it was.
    tier_cases::check_all_stressed(NAMED_ACCESS_CASES);
}

// Sixty functions, each translated on its own, whose second chances of property reads, adds and
// name stores share the routines of the first unit that made them: receivers of several
// prototypes, a getter, a frozen object, a function, an array and a string primitive, in strict
// and sloppy code (the helpers' refusals run the instructions cold, raising their errors).
const Case SHARED_ROUTINE_CASES[] = {
    {"o.k = v, o.s = v, g = o.len2 and reads in sixty units over eight kinds of receiver",
     "function A() { this.a = 1; } A.prototype.len2 = 'pa'; "
     "function B() { this.b = 2; } B.prototype.len2 = 'pb'; "
     "function C() {} C.prototype = { get len2() { return 'gc'; } }; "
     "String.prototype.len2 = 'sp'; "
     "var fz = Object.freeze({ len2: 'fz' }), fn = function () {}; fn.len2 = 'fn'; "
     "var recv = [function () { return new A(); }, function () { return new B(); }, function () { return new C(); }, "
     "  function () { return fz; }, function () { return fn; }, function () { return [7]; }, "
     "  function () { return 'str'; }, function () { return { len2: 'own' }; }]; "
     "var g0, g1, g2, g3, g4, g5, g6, fs = []; "
     "for (var i = 0; i < 60; i++) "
     "  fs.push(Function('o', 'v', (i % 2 ? '' : \"'use strict'; \") + 'o.k' + i + ' = v; o.s = v + ' + i + '; g' + (i % 7) + "
     "    ' = o.len2; return o.len2 + \":\" + o.s + \":\" + o.k' + i + ';')); "
     "var h = 0, t = []; "
     "for (var r = 0; r < 2; r++) for (var i = 0; i < 60; i++) for (var j = 0; j < recv.length; j++) { "
     "  var s; "
     "  try { s = fs[i](recv[j](), r * 100 + j); } catch (e) { s = e.constructor.name; } "
     "  for (var k = 0; k < s.length; k++) h = (h * 33 + s.charCodeAt(k)) | 0; "
     "  if (i == 59 && r == 1 || i == 0 && r == 0) t.push(s); "
     "} "
     "print(h, g3, t.join(' '));",
     "435892856 own pa:0:0 pb:1:1 gc:2:2 TypeError fn:4:4 undefined:5:5 TypeError own:7:7 pa:159:100 pb:160:101 gc:161:102 fz:undefined:undefined fn:163:104 undefined:164:105 sp:undefined:undefined own:166:107\n"},
};

// The row makes 60 functions with the text of one pattern; even ones are strict, odd ones sloppy.
// Function 0 is strict, so the frozen object and the string primitive give TypeError, and its
// first result is "pa:0:0". Function 59 is sloppy; in round 1 with receiver 0 the value v is 100,
// so s is 100 + 59 = 159 and the result is "pa:159:100", while the frozen object ignores the
// stores and reads undefined twice. The same receiver must thus fail in one unit and pass in
// another, although both may use one shared routine.
TEST(JitFn, SecondChancesOfManyUnitsAgreeInEveryTier) { tier_cases::check_all(SHARED_ROUTINE_CASES, true); }

// The globals g0 to g6 are stored by i % 7. The last function is number 59, and 59 % 7 is 3, so g3
// ends with the value from the last receiver, { len2: 'own' }, and prints own. Because this store
// follows the two stores on o, a strict function that fails at a store must not reach it. Most
// receivers are made anew for each call by a function from recv; the frozen object and the
// function fn are the same ones throughout, so fn gathers a key k0 to k59 from every unit.
TEST(JitFn, SecondChancesOfManyUnitsAgreeUnderCollectionAtEveryAllocation) {
    // There are 60 functions, 8 receivers and 2 rounds, so 960 calls, of which 16 results are
    // printed: those of function 0 in round 0 and of function 59 in round 1. The others enter the
    // number h, which takes in the characters of each result by h * 33 + code, cut to 32 bits. A
    // wrong result in a middle unit therefore shows up as another first number even though its
    // text is not in the output.
    tier_cases::check_all_stressed(SHARED_ROUTINE_CASES);
}

// String joins by +: parts of every kind (empty, a surrogate pair, lone surrogates, a zero unit,
// longer than the in-line copies) on either side, each result extended by a third part, labels
// joined with integers, keys built that way used as property and Set keys, a label joined with a
// field and a tail (the left part no longer ends its block), and one long part.
const Case JOIN_CASES[] = {
    {"a + b over parts of every kind, (a + b) + c, a + n + b, '' + n + a, built keys, label + field + tail",
     "var parts = ['', 'a', '\\ud83d\\ude00', '\\ud800', '\\udfff', 'b\\u0000c', 'xy\\uffff', '0123456789abcdef0123456789abcdef!', 'String for key ', ' in leaf node'], h = 0, t = []; "
     "function mix(s) { for (var k = 0; k < s.length; k++) h = (h * 31 + s.charCodeAt(k)) | 0; } "
     "for (var r = 0; r < 2; r++) for (var i = 0; i < parts.length; i++) for (var j = 0; j < parts.length; j++) { "
     "  var a = parts[i], b = parts[j]; "
     "  var s = a + b, u = s + parts[(i + j) % parts.length], v = a + (i * 1000003 - j) + b, w = '' + j + a; "
     "  mix(s); mix(u); mix(v); mix(w); "
     "  if (s.length !== a.length + b.length || s.slice(0, a.length) !== a || s.slice(a.length) !== b) t.push('bad ' + i + ' ' + j); "
     "  if (r == 1 && i == j) t.push(s.length + ':' + u.length + ':' + v.length); "
     "} "
     "var o = {}, set = new Set(); "
     "for (var i = 0; i < 1000; i++) { var k = 'k' + (i % 300); o[k] = (o[k] | 0) + 1; set.add(k + '\\ud800'); } "
     "var label = 'String for key ', leaves = []; "
     "for (var i = 0; i < 200; i++) leaves.push(label + String(i / 7) + ' in leaf node'); "
     "var big = 'x'.repeat(1 << 16), e1 = 'none'; "
     "try { 'y'.repeat((1 << 30) + 1); } catch (e) { e1 = e.name; } "
     "print(h, t.join(' '), o.k5, o.k299, set.size, set.has('k3\\ud800'), leaves[199], (big + '').length, ('' + big).length, (big + big).length, e1); ",
     "-214922880 0:0:1 2:4:9 4:5:11 2:5:9 2:17:9 6:6:13 6:8:13 66:67:73 30:33:37 26:41:33 4 3 300 true String for key 28.428571428571427 in leaf node 65536 65536 131072 RangeError\n"},
    {"right parts of 0 to 34 units (one by one, one word, words from both ends) onto results with room, onto a left part that no longer ends its block, a string onto itself; lone surrogates and pairs at both ends",
     "var src = '\\ud83d\\ude00abcdefghijklmnopqrstuvwxyz0123456789\\ud800\\udfff', h = 0, bad = [], ls = []; "
     "function mix(s) { for (var k = 0; k < s.length; k++) h = (h * 31 + s.charCodeAt(k)) | 0; } "
     "for (var r = 0; r < 3; r++) for (var n = 0; n <= 34; n++) { "
     "  var c = r < 2 ? src.slice(r, r + n) : n == 0 ? '' : n == 1 ? '\\udc00' : '\\udc00' + src.slice(2, n) + '\\ud83d'; "
     "  var s = 'q' + r; "
     "  for (var j = 0; j < 6; j++) { var t = s + c; if (t.length !== s.length + n || t.slice(s.length) !== c || t.slice(0, s.length) !== s) bad.push(r + ':' + n + ':' + j); s = t; } "
     "  var label = 'L' + n, x = label + c, y = label + c, z = s + s; "
     "  if (x !== y || z.slice(s.length) !== s) bad.push('xy' + r + ':' + n); "
     "  mix(s); mix(x); mix(z); if (n % 8 < 2) ls.push(s.length); "
     "} "
     "print(h, bad.join(' '), ls.join(','));",
     "-524795128  2,8,50,56,98,104,146,152,194,200,2,8,50,56,98,104,146,152,194,200,2,8,50,56,98,104,146,152,194,200\n"},
    {"numbers of every shape, booleans, null and undefined joined with strings either way round and added to each other; long parts; symbols, BigInts and objects",
     "var vals = [0, -0, 7, -7, 0.1, -2.5, 1e21, 1e-7, 123456789, 2 ** 31, -(2 ** 53), 2 ** 60, 1.7976931348623157e308, 5e-324, NaN, Infinity, -Infinity, "
     "  true, false, null, undefined, '', 's', 'L'.repeat(40)]; "
     "function add(a, b) { return a + b; } "
     "function mix(s) { s = String(s); for (var k = 0; k < s.length; k++) h = (h * 31 + s.charCodeAt(k)) | 0; } "
     "var r = [], h = 0; "
     "for (var k = 0; k < 3; k++) for (var i = 0; i < vals.length; i++) { "
     "  var x = vals[i], s = add(x, '|'), u = add('<', x), v = add(add('pre ', x), ' post'); "
     "  if (k == 2 && i < 21) r.push(s + u); "
     "  mix(v); for (var j = 0; j < vals.length; j++) mix(add(x, vals[j])); "
     "} "
     "var big = 'y'.repeat(100), w = add(big, 2.5) + add(1e21, big); r.push(w.length, w.slice(98, 106), w.slice(-104, -98)); "
     "var odd = [Symbol('q'), 10n, -3n, { valueOf: function () { return 4; } }, [5, 6]]; "
     "for (var i = 0; i < odd.length; i++) for (var j = 0; j < 3; j++) { var y = [odd[i], 'x', 1][j]; "
     "  try { r.push(String(add(odd[i], y))); } catch (e) { r.push(e.name); } "
     "  try { r.push(String(add(y, odd[i]))); } catch (e) { r.push(e.name); } } "
     "print(r.join(' '), h);",
     "0|<0 0|<0 7|<7 -7|<-7 0.1|<0.1 -2.5|<-2.5 1e+21|<1e+21 1e-7|<1e-7 123456789|<123456789 2147483648|<2147483648 "
     "-9007199254740992|<-9007199254740992 1152921504606847000|<1152921504606847000 1.7976931348623157e+308|<1.7976931348623157e+308 "
     "5e-324|<5e-324 NaN|<NaN Infinity|<Infinity -Infinity|<-Infinity true|<true false|<false null|<null undefined|<undefined "
     "208 yy2.51e+ e+21yy TypeError TypeError TypeError TypeError TypeError TypeError 20 20 10x x10 TypeError TypeError "
     "-6 -6 -3x x-3 TypeError TypeError 8 8 4x x4 5 5 5,65,6 5,65,6 5,6x x5,6 5,61 15,6 1550395539\n"},
};

// In the first row the lengths show where units would be lost. For i = j = 1 the join 'aa' has 2
// units, the third part is the surrogate pair with 2 more, and 'a' + 1000002 + 'a' has 9, so
// "2:4:9". For i = j = 3 two lone high surrogates stay two units, and "2:5:9" follows with the
// three-unit part. The keys 'k' + i % 300 are built afresh over 1000 turns yet must meet the same
// property: k5 is hit on turns 5, 305, 605 and 905, giving 4, and k299 three times. The set holds
// 300 texts.
TEST(JitFn, StringJoinsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(JOIN_CASES, true); }

// The second row appends a part of n units six times to a start of 2, so the length is 2 + 6 * n.
// It is printed where n % 8 is below 2: n = 0, 1, 8, 9 give 2, 8, 50, 56. Each step compares the
// new text with its left and right parts, and label + c is made twice to see that joining one left
// part twice does not disturb the first result. In the third row 100 units, '2.5', '1e+21' and 100
// units again make the 208, and adding a symbol to a string throws while 10n + 'x' gives 10x.
TEST(JitFn, StringJoinsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(JOIN_CASES); }

// The first row cuts values to eight characters, so undefined prints as "undefine" and the text of
// toString as "function"; the seven keys are gone through twice in the 14 items. The key 'be' +
// 'ta' is joined at run time and must find the same property as the literal 'beta', also after
// alpha was deleted and added again. The key 'length' is absent on the plain object and reads
// undefined there, though the same script reads it from a string and a typed array. The getter x
// adds 700 to the total and the symbol key 400.
const Case KEY_CASES[] = {
    {"o[k] of string keys: own and inherited hits, keys that are no interned record, a table rebuilt, a prototype changed and shadowed, arrays, typed arrays, strings, symbols, getters",
     "var o = { alpha: 1, beta: 2, gamma: 3 }, keys = ['alpha', 'beta', 'gamma', 'delta', 'toString', '0', 'length']; var P = { inh: 'p' }, q = Object.create(P); q.own = 'o'; var t = 0, out = []; for (var i = 0; i < 3000; i++) {   var k = keys[i % keys.length];   var v = o[k];   if (i < 14) out.push(String(v).slice(0, 8));   if (typeof v === 'number') t += v;   t += q[i % 2 ? 'inh' : 'own'].length;   var s2 = 'be' + 'ta';   t += o[s2];   if (i == 1500) { o.beta = 20; delete o.alpha; o.alpha = 100; }   if (i == 2000) P.inh = 'ppp';   if (i == 2500) q.inh = 'shadow!'; } var arr = [5, 6, 7]; arr.foo = 9; var ta = new Int8Array(4); for (var i = 0; i < 200; i++) { t += arr[i % 3] + arr['foo'] + arr[String(i % 3)] + ta[i % 4] + ('abc')['length'] + (ta['length']); } var sym = Symbol('s'); o[sym] = 4; for (var i = 0; i < 100; i++) t += o[sym]; var g = { get x() { return 7; } }; for (var i = 0; i < 100; i++) t += g['x']; print(t, out.join(',')); ",
     "72292 1,2,3,undefine,function,undefine,undefine,1,2,3,undefine,function,undefine,undefine\n"},
    {"o[k] where the key changes kind (strings, index strings, small integers, doubles, symbols) over receivers of many layouts, one made an accessor",
     "var P = { inh: 'p', m: function () { return 1; } }, q = Object.create(P); q.own = 'o'; var objs = [{ a: 1, b: 2, c: 3 }, { c: 30, b: 20, a: 10 }, q, [7, 8], 'str', 5, { get a() { return 'g'; }, b: 'B', c: 'C' }]; var keys = ['a', 'b', 'c', 'inh', 'own', 'length', '1', 0, 1, 'a' + '', 'x'.repeat(0) + 'b', Symbol.iterator, 1.5, -1, 'toString', 'm', '__proto__']; var t = [], n = 0; for (var i = 0; i < 400; i++) {   var o = objs[i % objs.length], k = keys[(i * 7) % keys.length];   var v = o[k];   var d = typeof v === 'function' ? 'f' : typeof v === 'object' ? (v === null ? 'null' : 'obj') : String(v);   if (i >= 340) t.push(d);   if (i == 200) { objs[0].b = 'nb'; delete objs[1].c; objs[1].c = 'nc'; }   if (i == 250) { P.inh = 'p2'; q.inh = 'shadow'; }   if (i == 300) { Object.defineProperty(objs[0], 'a', { get: function () { return 'acc'; } }); } } print(t.join(' ')); ",
     "undefined undefined f undefined undefined undefined 8 undefined undefined undefined 3 10 obj 8 undefined undefined B acc undefined f undefined f undefined undefined undefined undefined undefined undefined undefined obj undefined undefined undefined undefined undefined s f undefined undefined 20 undefined undefined 3 undefined C acc obj undefined undefined undefined undefined g undefined f o f undefined undefined undefined undefined\n"},
    {"o[k] of keys made afresh with the texts of many interned keys (more than the memo's entries, some sharing one), index strings, empty and long texts, symbols, a getter on the prototype, a proxy, a dictionary object, keys added and removed between reads",
     "var names = ['Type', 'Subtype', 'Length', 'Filter', 'Font', 'FontDescriptor', 'Widths', 'FirstChar', "
     "'LastChar', 'BaseFont', 'Encoding', 'Resources', 'MediaBox', 'Contents', 'Parent', 'Kids', 'Count', 'abXcd', "
     "'abYcd', 'ab', 'a', '', '12', '\\u00e9t\\u00e9', 'x'.repeat(70), 'y'.repeat(64), 'zzzzzzzzz', 'zzzzzzzzy']; var "
     "d = {}; for (var i = 0; i < names.length; i++) if (i % 3 != 2) d[names[i]] = i; var P = { get Kids() { return "
     "'getter'; }, Count: 'proto' }, c = Object.create(P); c.Type = 'own'; var px = new Proxy({}, { get: function "
     "(o, k) { return typeof k === 'string' ? 'px:' + k.length : 'sym'; } }); var big = {}; for (var i = 0; i < 40; "
     "i++) big['k' + i] = i; for (var i = 0; i < 40; i += 3) delete big['k' + i]; var arr = [10, 11, 12, 13, 14, "
     "15, 16, 17, 18, 19, 20, 21, 22, 23]; var sym = Symbol('Type'); d[sym] = 'sym'; function fresh(s) { var r = "
     "''; for (var i = 0; i < s.length; i++) r += String.fromCharCode(s.charCodeAt(i)); return r; } function rd(o, "
     "k) { return o[k]; } var out = [], t = 0; for (var n = 0; n < 600; n++) { var k = fresh(names[(n * 7) % "
     "names.length]); var objs = [d, c, px, big, arr]; var o = objs[n % objs.length]; if (o === big) k = 'k' + (n % "
     "41); var v = rd(o, k); if (n % 11 == 0) v = rd(d, sym); if (n == 300) { d.abXcd = 'new'; delete d.Type; "
     "d.abYcd = 'Y'; P.Count = 'p2'; delete c.Type; } if (n == 450) { Object.defineProperty(d, 'Font', { get: "
     "function () { return 'gF'; }, configurable: true }); big.k1 = 'b1'; } var s = typeof v === 'string' ? "
     "v.slice(0, 6) : String(v); if (n % 7 == 0 || n > 585) out.push(s); else for (var j = 0; j < s.length; j++) t "
     "+= s.charCodeAt(j) * (j + 1); } print(t, out.join(',')); ",
     "1214529 sym,px:0,undefined,undefined,28,21,px:6,undefined,own,22,undefined,sym,undefined,undefined,16,7,px:4,"
     "undefined,undefined,10,0,px:0,sym,undefined,4,21,px:6,undefined,own,undefined,undefined,px:9,undefined,sym,"
     "undefined,7,px:4,undefined,undefined,undefined,0,px:0,undefined,undefined,sym,21,px:6,undefined,undefined,"
     "undefined,undefined,px:9,undefined,undefined,undefined,sym,px:4,undefined,undefined,undefined,undefined,px:0,"
     "undefined,undefined,38,21,sym,undefined,undefined,32,undefined,px:9,undefined,undefined,26,7,px:4,sym,"
     "undefined,20,undefined,px:0,undefined,undefined,undefined,px:0,14,undefined,undefined,undefined,px:4,19,sym,"
     "21,undefined,px:9,undefined,undefined\n"},
};

// The second row pairs objs[i % 7] with keys[(i * 7) % 17]. As 7 and 17 have no common factor, the
// pairs repeat after 119 turns, so within 400 turns the site meets each pairing of receiver and
// key at least three times. Turn 340 starts the record with the string 'str' and key 'a', which is
// undefined; turn 342 reads toString from the object with the getter and prints f; turn 346 reads
// index 1 of [7, 8] and prints 8. The key 1.5 on an array is a plain property name and not an
// element.
TEST(JitFn, KeyedReadsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(KEY_CASES, true); }

// In the third row fresh builds a key unit by unit, so its text equals a known key while the
// string itself is new. Turn 7 uses the name at (7 * 7) % 28 = 21, the empty string, on the proxy
// and gives "px:0". Turn 28 reads k28 from the object with deleted keys; 28 is no multiple of 3,
// so the key is still there and gives 28. Every eleventh turn reads the symbol described as 'Type'
// instead and must give 'sym', not the value under the string key 'Type'. Results not listed enter
// the first number.
TEST(JitFn, KeyedReadsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(KEY_CASES); }

// Constructions by new of plain functions and of base classes, whose fields the call adds before
// the body runs; each loop runs long past the translation and past the sites' memos.
const Case NEW_CASES[] = {
    {"base class constructors: computed keys once at the definition, field initialisers in order before the body, private fields and methods",
     "var log = []; var kc = 0; "
     "function note(s, v) { log.push(s); return v; } "
     "class A { [note('k1', 'p')] = note('i1', 1); #q = note('i2', 2); [note('k2', 'r')] = this.p + this.#q; static s = note('st', 0); "
     "  constructor(x) { log.push('b'); this.x = x + this.r; } get q() { return this.#q; } #m() { return this.x; } m() { return this.#m(); } } "
     "var t = 0; for (var i = 0; i < 60; i++) { var a = new A(i); t += a.p + a.q + a.r + a.m(); if (i < 2) log.push(Object.keys(a).join('')); } "
     "print(t, log.slice(0, 14).join()); ",
     "2310 k1,k2,st,i1,i2,b,prx,i1,i2,b,prx,i1,i2,b\n"},
    {"new.target and Reflect.construct with another new.target in a class with fields, a built-in subclassed with fields",
     "class B { f = this instanceof B; constructor() { this.nt = new.target === B; this.ntn = new.target.name; } } "
     "function Other() {} Other.prototype = { tag: 'other' }; "
     "var r = []; for (var i = 0; i < 60; i++) { var b = new B(); var o = Reflect.construct(B, [], Other); if (i % 20 == 0) r.push(b.f, b.nt, b.ntn, o.f, o.nt, o.ntn, o.tag, o instanceof B); } "
     "class L extends Array { n = 2; constructor(...a) { super(...a); this.k = this.length; } } "
     "for (var i = 0; i < 60; i++) { var l = new L(1, 2, 3); l.push(4); if (i % 30 == 0) r.push(l.length, l.n, l.k, Array.isArray(l), l instanceof L); } "
     "print(r.join()); ",
     "true,true,B,false,false,Other,other,false,true,true,B,false,false,Other,other,false,true,true,B,false,false,Other,other,false,4,2,3,true,true,4,2,3,true,true\n"},
    {"prototype changed between constructions and made a primitive, a class constructor returning an object and a primitive, a field initialiser that throws, a frozen prototype",
     "function P(x) { this.x = x; } var r = [], s = 0; "
     "for (var i = 0; i < 90; i++) { if (i == 30) P.prototype = 7; if (i == 60) P.prototype = { w: 5 }; var p = new P(i); s += p.x + (p.w | 0); if (i % 30 == 0) r.push(Object.getPrototypeOf(p) === Object.prototype, p.w); } "
     "class R { f = 1; constructor(k) { if (k == 1) return { own: 1 }; if (k == 2) return 5; this.g = 2; } } "
     "for (var i = 0; i < 60; i++) { var o = new R(i % 3); s += (o.own | 0) + (o.f | 0) + (o.g | 0); } "
     "var n = 0; class T { a = n++; b = (() => { if (n % 5 == 0) throw new Error('b' + n); return 1; })(); constructor() { this.c = 1; } } "
     "var e = []; for (var i = 0; i < 30; i++) { try { var t = new T(); s += t.a + t.b + t.c; } catch (x) { e.push(x.message); } } "
     "class F { x = 1; } Object.freeze(F.prototype); for (var i = 0; i < 30; i++) s += new F().x; "
     "print(s, r.join(), e.join()); ",
     "4669 false,,true,,false,5 b5,b10,b15,b20,b25,b30\n"},
    {"new.target in field initialisers of a class at the top level: undefined there, in arrows and in a nested class, and in the constructor beside them",
     "class N { a = new.target; b = (() => typeof new.target)(); c = new (class { [new.target === undefined ? 'k' : 'j'] = new.target; })(); "
     "  constructor() { this.d = new.target === N; } } "
     "var r = []; for (var i = 0; i < 60; i++) { var n = new N(); if (i % 30 == 0) r.push(n.a, n.b, Object.keys(n.c).join(), n.c.k, n.d); } "
     "print(r.join()); ",
     ",undefined,k,,true,,undefined,k,,true\n"},
    {"fields of literal values copied at once: each instance its own, a repeated key, instances that grow the hint, a base returning a proxy, a non-extensible object, a non-configurable key and an array",
     "class L { a = 1; b = 'two'; c = true; d = null; e; f = 2.5; constructor(k) { this.k = k; } } "
     "class D { x = 1; x = 2; y = 3; } "
     "var r = [], s = 0; "
     "for (var i = 0; i < 80; i++) { "
     "  var l = new L(i); var m = new L(i + 1); "
     "  l.a = 10; delete l.b; l.z = i; "
     "  s += l.a + m.a + m.k + (m.b === 'two') + (l.b === undefined) + (m.e === undefined) + m.f; "
     "  if (i % 40 == 0) r.push(Object.keys(m).join(''), Object.keys(l).join(''), JSON.stringify(new D())); "
     "} "
     "class W { p = 1; q = 2; constructor(n) { for (var j = 0; j < n; j++) this['w' + j] = j; } } "
     "for (var i = 0; i < 80; i++) { var w = new W(i < 40 ? 1 : 12); s += w.p + w.q + Object.keys(w).length; } "
     "class Tr { constructor(t) { return t; } } "
     "class Sub extends Tr { u = 1; v = 'v'; } "
     "var seen = []; "
     "for (var i = 0; i < 60; i++) { "
     "  var px = new Proxy({}, { defineProperty(t, k, d) { if (i == 59) seen.push(k + ':' + d.value); return Reflect.defineProperty(t, k, d); } }); "
     "  s += new Sub(px).u; "
     "  try { new Sub(Object.preventExtensions({})); } catch (e) { if (i == 0) seen.push(e.constructor.name); } "
     "  var fz = { u: 5 }; Object.defineProperty(fz, 'u', { configurable: false, writable: true }); "
     "  try { new Sub(fz); } catch (e) { if (i == 0) seen.push(e.constructor.name); } "
     "  var arr = new Sub([1, 2]); if (i == 0) seen.push(Array.isArray(arr), arr.u, arr.length); "
     "} "
     "print(s, r.join(), seen.join()); ",
     "5540 abcdefk,acdefkz,{\"x\":2,\"y\":3},abcdefk,acdefkz,{\"x\":2,\"y\":3} TypeError,TypeError,true,1,2,u:1,v:v\n"},
    {"base class constructors with fields that run nothing, and with none: new.target, super, arguments, returned objects and primitives, a prototype given a key, a call without new, Reflect.construct",
     "var r = [], s = 0; "
     "class P0 { m() { return 3; } } "
     "class Q { f = 1; g = 'g'; constructor(k) { this.nt = new.target === Q; this.k = k; if (k % 7 == 3) return { ret: k }; if (k % 7 == 4) return 9; } } "
     "class E { constructor(k) { this.nt = new.target; this.h = k; } toString() { return 'E'; } } "
     "class H { x = 2; constructor() { this.s = super.toString === Object.prototype.toString; this.a = arguments.length; } } "
     "for (var i = 0; i < 70; i++) { "
     "  var q = new Q(i); var e = new E(i); var h = new H(1, 2); "
     "  s += (q.ret | 0) + (q.f | 0) + (q.nt ? 1 : 0) + e.h + (e.nt === E) + h.x + h.s + h.a; "
     "  if (i == 50) Q.prototype.extra = 5; "
     "  if (i > 50) s += q.extra | 0; "
     "  if (i % 35 == 0) r.push(Object.keys(q).join(''), Object.getPrototypeOf(q) === Q.prototype, String(e)); "
     "} "
     "try { Q(); } catch (x) { r.push(x.constructor.name); } "
     "var o = Reflect.construct(Q, [1], E); r.push(Object.getPrototypeOf(o) === E.prototype, o.nt, o.f); "
     "print(s, r.join()); ",
     "3380 fgntk,true,E,fgntk,true,E,TypeError,true,false,1\n"},
    {"literals made inline beside the executor's: arrays of small-integer constants, of mixed constants, with holes and spread, empty and of one; objects of a template, with an accessor, __proto__, computed keys and spread; constructors returning an object or a primitive, prototypes null, a string and an object, many instances kept",
     "var r = [], s = 0, k = 'kk', base = { inh: 4 }; "
     "for (var i = 0; i < 300; i++) { "
     "var a = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9], b = [1, 'a', 2.5, null, true, -7, 1073741823], c = [i, , i + 1], d = [...a.slice(0, 2), i, ...'xy'], e = [], f = [7]; "
     "a[0] = 'w'; a[9] = i; b.push(i); "
     "var o = { p: i, q: 2, r: 3 }, g = { get v() { return this.p * 2; }, p: i }, h = { __proto__: base, own: i }, m = { [k + i % 3]: i, z: 1 }, n = { ...o, extra: 1, q: 9 }; "
     "o.t = i; "
     "s += a[1] + a.length + b[5] + b.length + c.length + (1 in c ? 1 : 0) + d.length + e.length + f[0] + o.p + o.q + g.v + h.inh + h.own + m['kk' + i % 3] + n.q + n.p; "
     "if (i % 100 == 0) r.push(a.join(''), b.join('|'), c.join('-'), d.join(''), Object.keys(o).join(''), Object.keys(m).join(''), Object.keys(n).join(''), Object.getPrototypeOf(h) === base); "
     "} "
     "function C(x) { this.x = x; if (x % 5 == 1) return { ret: x }; if (x % 5 == 2) return 3; } "
     "function D(x) { this.y = x; this.z = 1; this.w = 2; this.v = 3; } "
     "var keep = []; "
     "for (var i = 0; i < 300; i++) { "
     "if (i == 100) C.prototype = null; if (i == 200) C.prototype = { tag: 't' }; "
     "if (i == 150) D.prototype = 'str'; if (i == 250) D.prototype = Object.create(Array.prototype); "
     "var c1 = new C(i), d1 = new D(i); "
     "if (i % 7 == 0) keep.push(c1, d1); "
     "s += (c1.x | 0) + (c1.ret | 0) + d1.y + d1.z + (c1.tag ? 1 : 0) + (d1 instanceof Array ? 1 : 0); "
     "if (i % 50 == 0) r.push(Object.getPrototypeOf(c1) === Object.prototype, Object.getPrototypeOf(d1) === D.prototype, Object.keys(d1).join('')); "
     "} "
     "s += keep.length + keep[11].y + keep[13].y + (keep[10].x | 0); "
     "print(s, r.join()); ",
     "372028 w123456780,1|a|2.5||true|-7|1073741823|0,0--1,010xy,pqrt,kk0z,pqrextra,true,w12345678100,1|a|2.5||true|-7|1073741823|100,100--101,01100xy,pqrt,kk1z,pqrextra,true,w12345678200,1|a|2.5||true|-7|1073741823|200,200--201,01200xy,pqrt,kk2z,pqrextra,true,false,true,yzwv,false,true,yzwv,true,true,yzwv,true,false,yzwv,false,false,yzwv,false,true,yzwv\n"},
    {"array literals of constants past the inline sizes beside small ones: small integers and strings and doubles",
     "var s = 0, r = []; for (var i = 0; i < 200; i++) { var a = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, "
     "12, 13, 14, 15, 16, 17, 18, 19], b = ['s0', 1.5, 2.5, 's3', 4.5, 5.5, 's6', 7.5, 8.5, 's9', 10.5, "
     "11.5, 's12', 13.5, 14.5, 's15', 16.5, 17.5], c = [16, 'x', 3]; a[i % 20] = -1; b.push(i); s += a[5] "
     "+ a.length + b.length + b[1] + c[0]; if (i % 100 == 0) r.push(a.join(''), b.slice(0, 4).join(), "
     "c.join('')); } print(s, r.join(' ')); ",
     "12240 -112345678910111213141516171819 s0,1.5,2.5,s3 16x3 -112345678910111213141516171819 s0,1.5,2.5,s3 16x3\n"},
    {"adds in constructors over chains of two and three prototypes that gain a setter, a getter and new prototypes, constructors through a proxy, a bound function and Reflect.construct, objects made non-extensible half-way, strict adds that throw",
     "var r = [], log = [], s = 0, cnt = 0, sy = 0; "
     "function P(x, y) { this.x = x; this.y = y; this.z = x + y; } "
     "var BP = P.bind(null, 100); "
     "var PX = new Proxy(P, { construct(t, a, nt) { log.push('c' + a[0]); return Reflect.construct(t, a, nt); } }); "
     "function Other() {} Other.prototype = { tag: 'o' }; "
     "function S(x) { 'use strict'; this.x = x; this.z = x; } "
     "function N(x) { this.a = x; if (x % 2) Object.preventExtensions(this); this.b = x; this.c = 1; } "
     "function NS(x) { 'use strict'; this.a = x; if (x % 3 == 0) Object.preventExtensions(this); this.b = x; } "
     "var mid = { m: 1 }; function T3(x) { this.x = x; this.y = x; this.w = x; } T3.prototype = Object.create(mid); "
     "for (var i = 0; i < 90; i++) { "
     "  if (i == 30) Object.defineProperty(Object.prototype, 'y', { set(v) { sy += v; }, configurable: true }); "
     "  if (i == 45) { delete Object.prototype.y; Object.defineProperty(Object.prototype, 'z', { get() { return 'gz'; }, configurable: true }); } "
     "  if (i == 60) delete Object.prototype.z; "
     "  if (i == 70) Object.defineProperty(mid, 'w', { set(v) { cnt += v; }, configurable: true }); "
     "  if (i == 75) Object.setPrototypeOf(P.prototype, { y: 'py' }); "
     "  if (i == 80) Object.setPrototypeOf(mid, Object.freeze({ x: 'fx' })); "
     "  var p = new P(i, 1), b = new BP(i), q = i % 10 == 0 ? new PX(i, 2) : p, o = Reflect.construct(P, [i, 3], Other); "
     "  var t = new T3(i), n = new N(i), e = ''; "
     "  try { new S(i); } catch (x) { e = x.name; } "
     "  try { new NS(i); } catch (x) { e += x.name; } "
     "  s += p.x + b.x + (b.y | 0) + (o.y | 0) + (t.x | 0) + (t.w | 0) + n.a + (n.b | 0) + (n.c | 0); "
     "  if (i % 15 == 0 || i == 76 || i == 81) r.push([Object.keys(p).join(''), p.y, p.z, b instanceof P, o.tag, Object.getPrototypeOf(q) === P.prototype, Object.keys(t).join(''), t.x, Object.keys(n).join(''), e].join(' ')); "
     "} "
     "print(s, cnt, sy, r.join(), log.join()); ",
     "28285 1590 1174 xyz 1 1 true o true xyw 0 abc TypeError,xyz 1 16 true o true xyw 15 a TypeError,xz  31 true o true xw 30 abc TypeError,xy 1 gz true o true xyw 45 a TypeErrorTypeError,xyz 1 61 true o true xyw 60 abc TypeError,xyz 1 76 true o true xy 75 a TypeError,xyz 1 77 true o true xy 76 abc ,xyz 1 82 true o true y fx a TypeError c0,c10,c20,c30,c40,c50,c60,c70,c80\n"},
    {"constructors of seven, nine (grown after), eleven (growing past their hint) and twelve keys, made past the point where their prototype's tally halves, some instances kept",
     "function F7(i) { this.a = i; this.b = 'b' + i; this.c = [i]; this.d = null; this.e = i * 2; this.f = {v: i}; this.g = -0; } "
     "function F9(i) { F7.call(this, i); this.h = i + 1; this.j = 'j'; if (i % 7 == 0) this.extra = i; } "
     "function F11(i) { this.k0 = i; this.k1 = 1; this.k2 = 2; this.k3 = 3; this.k4 = 4; this.k5 = 5; this.k6 = 6; this.k7 = 7; this.k8 = 8; this.k9 = 9; this.ka = {w: i}; if (i > 300) { this.kb = i; this.kc = i; } } "
     "function F12(i) { for (var j = 0; j < 12; j++) this['m' + j] = i + j; } "
     "var keep = [], s = 0, bad = 0; "
     "for (var i = 0; i < 600; i++) { "
     "  var x = new F7(i), y = new F9(i), z = new F11(i), w = new F12(i); "
     "  if (i % 40 == 0) { delete x.d; y.grown = i; keep.push(x, y, z, w); } "
     "  s += x.e + y.h + z.ka.w + w.m11 + (y.extra | 0); "
     "  if (x.f.v !== i || y.c[0] !== i || z.k9 !== 9 || w.m0 !== i || 1 / x.g !== -Infinity) bad++; "
     "} "
     "print(bad, s, keep.length, Object.keys(keep[0]).join(), Object.keys(keep[1]).join(), Object.keys(keep[2]).join(), Object.keys(keep[keep.length - 2]).join(), keep[3].m5, "
     "  Object.keys(new F9(14)).join(), Object.getPrototypeOf(keep[1]) === F9.prototype);",
     "0 931285 60 a,b,c,e,f,g a,b,c,d,e,f,g,h,j,extra,grown k0,k1,k2,k3,k4,k5,k6,k7,k8,k9,ka k0,k1,k2,k3,k4,k5,k6,k7,k8,k9,ka,kb,kc 5 a,b,c,d,e,f,g,h,j,extra true\n"},
    {"runs of adds in forwarding constructors, straight and behind conditional values, broken by a setter, a getter and a read-only key on the chain, frozen, non-extensible, dictionary and already-keyed receivers, a value that throws between adds, stores a jump passes by, adds in a loop over objects keyed before",
     "var Class = { create: function() { return function() { this.initialize.apply(this, arguments); }; } }; "
     "var V = Class.create(), W = Class.create(), G = Class.create(); "
     "V.prototype = { initialize: function(x, y, z) { this.x = x; this.y = y; this.z = z; } }; "
     "W.prototype = { initialize: function(a, b) { this.a = a; this.b = b; this.c = a + b; this.d = b; } }; "
     "var q0 = { y: 5 }, r = [], s = 0, sy = 0, hits = 0, e = 0; "
     "function thrower(i) { if (i % 9 == 4) throw new Error('t' + i); return i; } "
     "G.prototype = { initialize: function(i) { this.p = i; this.q = thrower(i); this.u = i; this.v = i; } }; "
     "function J(c) { this.a = 1; if (c) this.p = 1; this.q = 2; this.r = 3; } "
     "var U = Class.create(); U.prototype = { initialize: function(x, y, z) { this.x = (x ? x : 0); var t = this; this.y = (t ? y : 0); this.z = (z ? z : 0); } }; "
     "function L(n) { var out = []; for (var i = 0; i < n; i++) { var o = i % 3 ? {} : { b: 0 }; if (i % 4 == 1) o.q = 1; o.a = i; o.b = i ? i : 1; o.c = 2; out.push(Object.keys(o).join('') + o.b); } return out.join(); } "
     "for (var i = 0; i < 400; i++) { "
     "  if (i == 100) Object.defineProperty(V.prototype, 'y', { set: function(v) { sy += v; }, get: function() { return 'gy'; }, configurable: true }); "
     "  if (i == 150) delete V.prototype.y; "
     "  if (i == 200) Object.defineProperty(Object.prototype, 'z', { get: function() { return 'gz'; }, configurable: true }); "
     "  if (i == 230) delete Object.prototype.z; "
     "  if (i == 260) Object.defineProperty(W.prototype, 'c', { value: 'ro', writable: false, configurable: true }); "
     "  if (i == 290) delete W.prototype.c; "
     "  if (i == 120) Object.defineProperty(U.prototype, 'y', { set: function(v) { sy += 2 * v; }, configurable: true }); "
     "  if (i == 140) delete U.prototype.y; "
     "  var v = new V(i, i + 1, i + 2), w = new W(i, 2), j = new J(i & 1), uu = new U(i & 3, i, i & 1 ? i : undefined); "
     "  s += uu.x + (uu.y | 0) + uu.z; var lr = L(i % 6 + 1); s += lr.length; "
     "  if (i % 3 == 1) U.prototype.initialize.call(q0, i, 1, 0); "
     "  var o = { z: 0 }; "
     "  if (i % 3 == 0) V.prototype.initialize.call(o, i, 1, 2); "
     "  var f = Object.freeze({}), n = Object.preventExtensions({ k: 1 }), d = {}; "
     "  for (var k = 0; k < 40; k++) d['k' + k] = k; "
     "  delete d.k3; "
     "  if (i % 4 == 1) { V.prototype.initialize.call(f, 1, 2, 3); V.prototype.initialize.call(n, 1, 2, 3); } "
     "  if (i % 5 == 2) V.prototype.initialize.call(d, i, 1, 2); "
     "  var q = {}; q.y = 7; if (i % 2) V.prototype.initialize.call(q, i, 8, 9); "
     "  try { var g = new G(i); s += g.u + g.v; } catch (x) { e++; } "
     "  s += v.x + (v.y | 0) + (v.z | 0) + w.a + w.b + (w.c | 0) + w.d + (o.x | 0) + (o.z | 0) + (f.x | 0) + (n.x | 0) + (d.x | 0) + (d.z | 0) + q.y + (q.x | 0) + j.a + j.q + j.r + (j.p | 0); "
     "  if (i % 50 == 0 || i == 101 || i == 201 || i == 261) r.push([Object.keys(v).join(''), v.y, v.z, Object.keys(w).join(''), w.c, Object.keys(o).join(''), Object.keys(q).join(''), Object.keys(j).join(''), Object.keys(d).length].join(' ')); "
     "} "
     "print(s, sy, e, r.join(), Object.keys(q0).join(''), L(12));",
     "185207200gz15400820202gz204021230204gz251030206gz314061037204gz44081042206gz104101047208gz15412844210gz204141473208gz25416852210gz314181067212gz44201072214gz101077212gz154241080214gz204261302216gz25428876218gz314301097216gz44321102218gz104341324220gz15436892222gz204381338220gz25900222gz314421127224gz44441354226gz104461137224gz15448916226gz204501374228gz25452924230gz314541384228gz44561162230gz10116723215460117246520462164323225464141646731466142223644681428473104701434236154721202475204741924240251212481314781458240448014644831048214702441548414764892048617272442548812424913149014942484492150049710175524815496126249920498176925225500127250531502153025245041790507105061542256155081292513205101811256251302515315141825260451615725211051815782601552010605232052215902642552413325293152613372644528134253110134726815532108453720534189526825536109253931538136727245401372545105421377272155441382547205461662276251116553315501397276455214025551055416862801555611325612055816982802556011405633156214272844564171656910143728415568115657120570173428825572116457731574174628845761462579105781467292155801472585205822063292251776587315861782296458817885931059017942961559215025952059424043002559615126013159818183004600182460310183030415604183660920606214730425608154261131610185430846121860617106142175308156161562619206182189312251572625316221890312462422106271062619023161562815926332063022313162563216026353163422453204636193264110193832015640162264320642227332425644195664931646196232446481968651106501974328156521652657206542644328251662659316581998332466020046651066220103321566420166672066623573362566816926733167020343364672204067510238534015676171268120678239934025680172268331682207034446842420689106862082344156881742691206902441348251752697316942455348469621126991069821183521570017727052070224833522570421367073170621423564708214871310215435615712180271520714288436025716181272131718217836047202184723107222190364157242196729207262567364251842731317302214368473222207371073425953681573618627392073826093722574018727453174222503724744263074710226237615748189275320750265137625752190275531754266538047562292761107582298380157601922763207622693384252316769317662322384476823287711077023343881577219527772077431243882577619627793177823583924780236478510237039215784237678720786277739625788199279331790239439647922400795107942805400157962012801207982819 11455 44 xyz 1 2 abcd 2 zxy y aqr 39,xyz 51 52 abcd 52 z y aqr 39,xz gy 102 abcd 102 z y aqr 39,xz gy 103 abcd 103 z yxz apqr 39,xyz 151 152 abcd 152 zxy y aqr 39,xy 201 gz abcd 202 z y aqr 39,xy 202 gz abcd 203 zxy yx apqr 39,xyz 251 252 abcd 252 z y aqr 39,xyz 262 263 abd ro zxy yxz apqr 39,xyz 301 302 abcd 302 zxy y aqr 39,xyz 351 352 abcd 352 z y aqr 39 yxz bac1,qabc1,abc2,bac3,abc4,qabc5,bac6,abc7,abc8,bqac9,abc10,abc11\n"},
};

// In the first row a turn adds p = 1, q = 2, r = 1 + 2 = 3 and m() = i + 3, so 60 turns give 1770
// + 540 = 2310. The log shows k1 and k2 once, when the class is defined, and i1, i2, b for each
// instance, so fields come before the body; the private #q is missing from the keys "prx". In the
// row with 7 to 12 keys a turn adds 5 * i + 12, together 905700, and the extra on multiples of 7
// adds 25585, which makes 931285. It keeps 4 objects on 15 turns, hence 60.
TEST(JitFn, ConstructionsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(NEW_CASES, true); }

// In the row with changing prototypes, y on Object.prototype has a setter on turns 30 to 44, and
// an add of y then calls it instead of making a key. A turn passes 1, i, 3 and i to it, and the
// proxy's call adds 2 on turns 30 and 40, which gives 60 + 1110 + 4 = 1174. The setter w on mid
// takes over from turn 70 and receives 70 + ... + 89 = 1590. When P.prototype is the number 7, new
// objects get Object.prototype instead. A throwing initialiser gives the messages b5 to b30, six
// in 30 turns.
TEST(JitFn, ConstructionsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(NEW_CASES); }

// Calls of built-ins of each dispatch family from a loop: RegExp exec and test (this not a
// regexp, a missing argument), the String and Array families, Reflect.apply, a built-in replaced
// by script between calls, a throwing built-in, new on a built-in that is not a constructor and a
// generator's next through call.
const Case BUILTIN_CASES[] = {
    {"regexp_exec_and_test",
     "var re = /b(c)?/g, out = []; "
     "for (var i = 0; i < 6; i++) { "
     "  re.lastIndex = 0; "
     "  var m = re.exec(i & 1 ? 'abcab' : 'xb'); "
     "  out.push(m[0] + ':' + m[1] + ':' + re.test('zzb') + ':' + /undefined/.test()); "
     "  try { RegExp.prototype.exec.call({}, 'b'); } catch (e) { out.push(e instanceof TypeError); } "
     "} "
     "print(out.join(',')); ",
     "b:undefined:true:true,true,bc:c:false:true,true,b:undefined:true:true,true,bc:c:false:true,true,b:undefined:true:true,true,bc:c:false:true,true\n"},
    // An anchored pattern's misses (a first unit outside its set, a high unit, the empty
    // subject) beside its match and the subjects and flags that take the general way.
    {"regexp_exec_anchored_misses",
     "var r = /^(1)a/, u = /^\\u0101/, o = []; "
     "for (var i = 0; i < 4; i++) { "
     "  var m = r.exec(i & 1 ? '1a' : 'xa'); "
     "  o.push(m && m[1] + m.index, String(r.exec(1)), u.exec('\\u0101b') !== null, String(u.exec('\\u0102')), "
     "         String(/^a/g.exec('ba')), String(r.exec('')), String(r.exec({ toString: function () { return '1ab'; } }))); "
     "} "
     "print(o.join(',')); ",
     ",null,true,null,null,null,1a,1,10,null,true,null,null,null,1a,1,,null,true,null,null,null,1a,1,10,null,true,null,null,null,1a,1\n"},
    {"string_array_reflect_families",
     "var out = []; "
     "for (var i = 0; i < 5; i++) { "
     "  out.push('a-b-c'.split('-', i).length, 'abcb'.replace(/b/g, String(i)), 'x'.padStart(i, '.'), "
     "           [1, 2, 3].includes(i), 'q'.at(-1), Math.trunc(-i / 2), Reflect.apply(Math.max, null, [i, 2])); "
     "} "
     "print(out.join(',')); ",
     "0,a0c0,x,false,q,0,2,1,a1c1,x,true,q,0,2,2,a2c2,.x,true,q,-1,2,3,a3c3,..x,true,q,-1,3,3,a4c4,...x,false,q,-2,4\n"},
    {"replaced_thrown_not_constructor_generator",
     "var s = 0, out = []; "
     "for (var i = 0; i < 8; i++) { "
     "  if (i === 4) Math.max = function (a, b) { return -100; }; "
     "  s += Math.max(i, 1) + String.prototype.charCodeAt.call('abc', i % 3) + Math.min.apply(null, [i, 5, 2]); "
     "  try { JSON.parse(i & 1 ? '{' : '1'); } catch (e) { out.push(e.name); } "
     "  try { new Math.abs(1); } catch (e) { out.push(e instanceof TypeError); } "
     "} "
     "function* g() { yield 1; yield 2; } "
     "var it = g(); "
     "print(s, out.join(','), it.next.call(it).value, it.next().value, it.next.call(it).done); ",
     "403 true,SyntaxError,true,true,SyntaxError,true,true,SyntaxError,true,true,SyntaxError,true 1 2 true\n"},
    {"string_index_of_positions_patterns_receivers",
     "var s = 'ab\\ud83d\\ude00abcab', ps = ['a', 'b', 'c', 'ab', 'cab', '', '\\ude00', '\\ud83d\\ude00a', 'abcabcabcabcabcabcab', 'x'], out = []; "
     "var xs = [undefined, 0, 1, 3, -2, 8, 9, 100, 1.5, NaN, '2', -Infinity, 1e300, null]; "
     "for (var k = 0; k < 2; k++) for (var i = 0; i < ps.length; i++) for (var j = 0; j < xs.length; j++) "
     "out.push(s.indexOf(ps[i], xs[j]) + (j == 0 ? s.indexOf(ps[i]) : 0)); "
     "for (var i = 0; i < 4; i++) "
     "out.push(''.indexOf(''), ''.indexOf('a'), 'aaa'.indexOf('a', 2, 9), 'x1y'.indexOf(1), 'xnully'.indexOf(null), "
     "String.prototype.indexOf.call(new String('xyz'), 'z'), String.prototype.indexOf.call(123, 2), "
     "'abc'.indexOf({toString: function () { return 'c'; }}), 'abc'.indexOf('b', {valueOf: function () { return 2; }}), "
     "'abc'.indexOf()); "
     "print(out.join());",
     "0,0,4,4,0,-1,-1,-1,4,0,4,0,-1,0,2,1,1,5,1,8,-1,-1,1,1,5,1,-1,1,12,6,6,6,6,-1,-1,-1,6,6,6,6,-1,6,0,0,4,4,0,-1,-"
     "1,-1,4,0,4,0,-1,0,12,6,6,6,6,-1,-1,-1,6,6,6,6,-1,6,0,0,1,3,0,8,9,9,1,0,2,0,9,0,6,3,3,3,3,-1,-1,-1,3,3,3,3,-1,3"
     ",4,2,2,-1,2,-1,-1,-1,2,2,2,2,-1,2,-2,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-2,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-"
     "1,-1,-1,0,0,4,4,0,-1,-1,-1,4,0,4,0,-1,0,2,1,1,5,1,8,-1,-1,1,1,5,1,-1,1,12,6,6,6,6,-1,-1,-1,6,6,6,6,-1,6,0,0,4,"
     "4,0,-1,-1,-1,4,0,4,0,-1,0,12,6,6,6,6,-1,-1,-1,6,6,6,6,-1,6,0,0,1,3,0,8,9,9,1,0,2,0,9,0,6,3,3,3,3,-1,-1,-1,3,3,"
     "3,3,-1,3,4,2,2,-1,2,-1,-1,-1,2,2,2,2,-1,2,-2,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-2,-1,-1,-1,-1,-1,-1,-1,-1"
     ",-1,-1,-1,-1,-1,0,-1,2,1,1,2,1,2,-1,-1,0,-1,2,1,1,2,1,2,-1,-1,0,-1,2,1,1,2,1,2,-1,-1,0,-1,2,1,1,2,1,2,-1,-1\n"},
    {"array_splice_runs_holes_and_join_of_integers",
     "function show(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + (i in a ? a[i] : '_'); return '[' + s + '](' + a.length + ')'; } "
     "var out = []; "
     "for (var k = 0; k < 2; k++) { "
     "var a = [1, 2, 3, 4, 5, 6]; out.push(show(a.splice(2, 1, 28, 'x', 'y')), show(a), show(a.splice(1, 2)), show(a)); "
     "a = [1, , 3, , 5]; out.push(show(a.splice(0, 3)), show(a), show(a.splice(0, 2, 'q')), show(a)); "
     "a = [1, 2, 3, 4]; out.push(show(a.splice(-2, 1)), show(a.splice(0, 0, 9)), show(a.splice(1, -1)), show(a.splice(NaN, 1.7))); "
     "out.push(show(a.splice(1, 1e10)), show(a.splice('0', '1')), show(a), show([7, 8].splice(-100, 1))); "
     "Array.prototype[3] = 'P'; a = [0, 1, 2, , 4]; out.push(show(a.splice(2, 2)), show(a)); delete Array.prototype[3]; "
     "a = [0, 1, 2, 3]; var r = a.splice(1, 2); r.push('z'); out.push(show(r), show(a)); "
     "out.push([1, -2, 0, -0, 123456789, 4503599627370495, -4503599627370496, 'x', 1.5, null, , 1e21, 2 ** 53].join(), "
     "[0, 10, -1].join(''), [5].join('--'), [-7, [3, -4]].join(';')); "
     "} "
     "print(out.join(' '));",
     "[3](1) [1,2,28,x,y,4,5,6](8) [2,28](2) [1,x,y,4,5,6](6) [1,_,3](3) [_,5](2) [_,5](2) [q](1) [3](1) [](0) [](0)"
     " [9](1) [2,4](2) [1](1) [](0) [7](1) [2,P](2) [0,1,4](3) [1,2,z](3) [0,3](2) 1,-2,0,0,123456789,45035996273704"
     "95,-4503599627370496,x,1.5,,,1e+21,9007199254740992 010-1 5 -7;3,-4 [3](1) [1,2,28,x,y,4,5,6](8) [2,28](2) [1,"
     "x,y,4,5,6](6) [1,_,3](3) [_,5](2) [_,5](2) [q](1) [3](1) [](0) [](0) [9](1) [2,4](2) [1](1) [](0) [7](1) [2,P]"
     "(2) [0,1,4](3) [1,2,z](3) [0,3](2) 1,-2,0,0,123456789,4503599627370495,-4503599627370496,x,1.5,,,1e+21,9007199"
     "254740992 010-1 5 -7;3,-4\n"},
    {"one_unit_search_growing_splices_and_double_texts",
     "var out = []; for (var k = 0; k < 2; k++) { var s = '', h = 0; "
     "for (var n = 0; n < 41; n++) { var t = s + 'Q' + s + 'Q', u = s + '\\u4141'; "
     "var r = [t.indexOf('Q'), t.indexOf('Q', n + 1), t.indexOf('Q', 2 * n + 2), u.indexOf('A'), u.indexOf('\\u4141', n), u.indexOf('\\u4141', n + 1)]; "
     "for (var j = 0; j < r.length; j++) h = (h * 31 + r[j] + 2) | 0; if (n == 17) out.push(r.join()); s += String.fromCharCode(0x4151 + n % 3); } "
     "out.push(h); var a = []; for (var i = 0; i < 37; i++) { a.splice(i >> 1, 0, i, -i); if (i % 5 == 0) a.splice(1, 1); } "
     "out.push(a.length, a.slice(0, 6).join(), a[a.length - 1]); "
     "var d = [0.1, -1.5e300, 5e-324, 1.7976931348623157e308, 123.456, 1e-7, 1e21, -0.000001, 2 / 3, NaN, -Infinity]; "
     "out.push(d.join(';'), String(d[4]) + d[8], (0.5).toString(), d[2] + ''); } print(out.join(' '));",
     "17,35,-1,-1,17,-1 -582572000 66 1,13,15,-15,17,19 0 0.1;-1.5e+300;5e-324;1.7976931348623157e+308;123.456;1e-7;"
     "1e+21;-0.000001;0.6666666666666666;NaN;-Infinity 123.4560.6666666666666666 0.5 5e-324 17,35,-1,-1,17,-1 -582572000"
     " 66 1,13,15,-15,17,19 0 0.1;-1.5e+300;5e-324;1.7976931348623157e+308;123.456;1e-7;1e+21;-0.000001;0.666666666666"
     "6666;NaN;-Infinity 123.4560.6666666666666666 0.5 5e-324\n"},
    // Holes and ends written while the prototypes gain and lose an index (in the first round the
    // setter also takes out's second element, which the push reaches), arrays that refuse new
    // elements, and splice counts that convert.
    {"element_writes_and_pushes_past_a_changed_chain_frozen_sealed_and_splice_counts",
     "var out = []; for (var k = 0; k < 3; k++) { var log = ''; var h = new Array(4); h[3] = 'a'; "
     "h[2] = 'z'; Object.defineProperty(Array.prototype, 1, {set: function (v) { log += 's' + v; "
     "}, configurable: true}); h[1] = 'b'; h[0] = 'c'; var p = []; p[0] = 1; p[1] = 2; p.push(3); "
     "out.push(h.hasOwnProperty(1), h[0], log, p.length, p.hasOwnProperty(1)); delete Array.prototype[1]; "
     "h[1] = 'd'; out.push(h.join()); Object.prototype[5] = 'O'; var q = [0, 1, 2, 3, 4]; q[5] = 'own'; "
     "var r = new Array(7); r[6] = 1; r[5] = 'x'; out.push(q[5], r.hasOwnProperty(5), r[5]); "
     "delete Object.prototype[5]; var e = new Array(3); Object.preventExtensions(e); e[0] = 1; e[3] = 2; "
     "var f = [1, 2]; Object.freeze(f); f[0] = 9; f[2] = 9; var g = [1, , 3]; Object.seal(g); g[1] = 5; "
     "g[0] = 7; out.push(e.length, 0 in e, 3 in e, f.join(), g.join(), 1 in g); var s = [1, 2, 3, 4, 5]; "
     "var c = s.splice(1, {valueOf: function () { s.length = 2; return 2; }}, 'n'); "
     "out.push(c.length, s.join(), s.length); var t = [1, 2, 3]; t.splice(0, '1', 'a', 'b'); "
     "out.push(t.join()); } print(out.join(' '))",
     "false  sbs2s3 2 false c,d,z,a own true x 3 false false 1,2 7,,3 false 2 1,n,, 4 a,b,2,3 false c sbs2s3 2 false"
     " c,d,z,a own true x 3 false false 1,2 7,,3 false 2 1,n,, 4 a,b,2,3 false c sbs2s3 2 false c,d,z,a own true x 3"
     " false false 1,2 7,,3 false 2 1,n,, 4 a,b,2,3\n"},
    {"array_push_of_several_values_and_the_cases_it_declines",
     "function show(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + (i in a ? a[i] : '_'); return '[' + s + '](' + a.length + ')'; } "
     "var out = []; "
     "for (var k = 0; k < 2; k++) { "
     "var a = []; out.push(a.push(1, 2, 3), a.push('x', k), show(a)); "
     "a = [1, , 3]; out.push(a.push(4, 5), show(a)); "
     "a = [0]; a.foo = 1; out.push(a.push(7, 8), show(a)); "
     "a = [0]; Object.defineProperty(a, 'length', {writable: false}); try { a.push(1, 2); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "a = [0]; Object.preventExtensions(a); try { a.push(1, 2); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "Object.defineProperty(Array.prototype, 2, {set: function (v) { out.push('set' + v); }, configurable: true}); "
     "a = [0, 1]; out.push(a.push(5, 6), show(a)); delete Array.prototype[2]; "
     "a = [1, 2]; out.push(a.push.apply(a, a), show(a), Array.prototype.push.call({length: 1}, 'a', 'b')); "
     "var big = []; for (var i = 0; i < 100; i++) big.push(i, -i, 'q'); out.push(big.length, big[299], big[150]); "
     "} "
     "print(out.join(' '));",
     "3 5 [1,2,3,x,0](5) 5 [1,_,3,4,5](5) 3 [0,7,8](3) TypeError [0](1) TypeError [0](1) set5 4 [0,1,undefined,6](4)"
     " 4 [1,2,1,2](4) 3 300 q 50 3 5 [1,2,3,x,1](5) 5 [1,_,3,4,5](5) 3 [0,7,8](3) TypeError [0](1) TypeError [0](1) "
     "set5 4 [0,1,undefined,6](4) 4 [1,2,1,2](4) 3 300 q 50\n"},
    // push of one value: the append into room, the growing one, holes, arrays that refuse it, an
    // index a prototype answers or holds, array-likes, other prototypes and number elements.
    {"array_push_of_one_value_into_room_and_the_cases_it_declines",
     "function show(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + (i in a ? a[i] : '_'); return '[' + s + '](' + a.length + ')'; } "
     "function f(a, v) { return a.push(v); } "
     "var out = []; "
     "for (var k = 0; k < 3; k++) { "
     "var a = [1, 2, 3]; a.pop(); out.push(f(a, 'r'), show(a)); "
     "a = []; for (var i = 0; i < 40; i++) f(a, i); out.push(a.length, a[39]); "
     "a = new Array(3); out.push(f(a, 'h'), show(a)); "
     "a = [1]; Object.freeze(a); try { f(a, 2); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "a = [1]; Object.defineProperty(a, 'length', {writable: false}); try { f(a, 2); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "a = [1]; Object.preventExtensions(a); try { f(a, 2); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "a = [1]; a.x = 1; out.push(f(a, 2), show(a)); "
     "Object.defineProperty(Array.prototype, 2, {set: function (v) { out.push('set' + v); }, configurable: true}); "
     "a = [0, 1]; out.push(f(a, 5), show(a), a.hasOwnProperty(2)); delete Array.prototype[2]; "
     "Object.prototype[1] = 'O'; a = [0]; out.push(f(a, 6), a.hasOwnProperty(1), a[1]); delete Object.prototype[1]; "
     "Array.prototype[7] = 'A'; a = [0]; out.push(f(a, 7), show(a)); delete Array.prototype[7]; "
     "var al = {length: 1, push: Array.prototype.push}; out.push(f(al, 'q'), al.length, al[1]); "
     "a = [0]; Object.setPrototypeOf(a, {push: Array.prototype.push}); out.push(f(a, 8), a.length, a[1]); "
     "class S extends Array {} a = new S(); out.push(f(a, 9), a.length, a[0] + 1); "
     "a = [1.5, 2.5]; out.push(f(a, 'm'), show(a)); "
     "} "
     "print(out.join(' ')); ",
     "3 [1,2,r](3) 40 39 4 [_,_,_,h](4) TypeError [1](1) TypeError [1](1) TypeError [1](1) 2 [1,2](2) set5"
     " 3 [0,1,undefined](3) false 2 true 6 2 [0,7](2) 2 2 q 2 2 8 1 1 10 3 [1.5,2.5,m](3) 3 [1,2,r](3) 40 "
     "39 4 [_,_,_,h](4) TypeError [1](1) TypeError [1](1) TypeError [1](1) 2 [1,2](2) set5 3 [0,1,undefine"
     "d](3) false 2 true 6 2 [0,7](2) 2 2 q 2 2 8 1 1 10 3 [1.5,2.5,m](3) 3 [1,2,r](3) 40 39 4 [_,_,_,h](4"
     ") TypeError [1](1) TypeError [1](1) TypeError [1](1) 2 [1,2](2) set5 3 [0,1,undefined](3) false 2 tr"
     "ue 6 2 [0,7](2) 2 2 q 2 2 8 1 1 10 3 [1.5,2.5,m](3)\n"},
    // push of several values in place: growing arrays, holes, arrays that refuse it, an index a
    // prototype answers, array-likes and pushes in a row.
    {"array_push_of_several_values_into_room_and_the_cases_it_declines",
     "function show(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + (i in a ? a[i] : '_'); return '[' + s + '](' + a.length + ')'; } "
     "function g(a, x, y) { return a.push('m', x, y, '\\n'); } "
     "function h(a) { return a.push(1, 2); } "
     "var out = []; "
     "for (var k = 0; k < 3; k++) { "
     "var a = []; for (var i = 0; i < 30; i++) g(a, i, i + 0.5); out.push(a.length, a[117], a[118], a[119] === '\\n'); "
     "a = [1, , 3]; out.push(g(a, 1, 2), show(a)); "
     "a = [1]; Object.freeze(a); try { g(a, 1, 2); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "a = [1]; Object.defineProperty(a, 'length', {writable: false}); try { h(a); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "a = [1]; Object.preventExtensions(a); try { h(a); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "Object.defineProperty(Array.prototype, 3, {set: function (v) { out.push('set' + v); }, configurable: true}); "
     "a = [0, 1]; out.push(g(a, 5, 6), show(a), a.hasOwnProperty(3)); delete Array.prototype[3]; "
     "var al = {length: 1, push: Array.prototype.push}; out.push(h(al), al.length, al[2]); "
     "a = [7]; out.push(h(a), h(a), show(a)); "
     "} "
     "print(out.join(' ')); ",
     "120 29 29.5 true 7 [1,_,3,m,1,2,\n](7) TypeError [1](1) TypeError [1](1) TypeError [1](1) set5 6 [0,1"
     ",m,undefined,6,\n](6) false 3 3 2 3 5 [7,1,2,1,2](5) 120 29 29.5 true 7 [1,_,3,m,1,2,\n](7) TypeError "
     "[1](1) TypeError [1](1) TypeError [1](1) set5 6 [0,1,m,undefined,6,\n](6) false 3 3 2 3 5 [7,1,2,1,2]"
     "(5) 120 29 29.5 true 7 [1,_,3,m,1,2,\n](7) TypeError [1](1) TypeError [1](1) TypeError [1](1) set5 6 "
     "[0,1,m,undefined,6,\n](6) false 3 3 2 3 5 [7,1,2,1,2](5)\n"},
    {"object_to_string_tags_of_every_kind",
     "var ts = Object.prototype.toString, out = []; "
     "var vs = [undefined, null, 1, 'x', true, [], function () {}, new Date(0), /a/, new Error('e'), {}, (function () { return arguments; })(), "
     "Object(1n), Symbol('q'), new Map(), {[Symbol.toStringTag]: 'Tagged\\u00e9'}, {[Symbol.toStringTag]: 5}, new Proxy([], {})]; "
     "for (var k = 0; k < 2; k++) for (var i = 0; i < vs.length; i++) out.push(ts.call(vs[i])); "
     "print(out.join(), String({}), {} == '[object Object]', [] + {});",
     "[object Undefined],[object Null],[object Number],[object String],[object Boolean],[object Array],[object Funct"
     "ion],[object Date],[object RegExp],[object Error],[object Object],[object Arguments],[object BigInt],[object S"
     "ymbol],[object Map],[object Tagged\xc3\xa9""],[object Object],[object Array],[object Undefined],[object Null],"
     "[object Number],[object String],[object Boolean],[object Array],[object Function],[object Date],[object RegExp"
     "],[object Error],[object Object],[object Arguments],[object BigInt],[object Symbol],[object Map],[object Tagge"
     "d\xc3\xa9""],[object Object],[object Array] [object Object] true [object Object]\n"},
    {"array_pop_of_stored_elements_holes_prototype_answers_and_declines",
     "function show(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + (i in a ? a[i] : '_'); return '[' + s + '](' + a.length + ')'; } "
     "function popall(a) { var r = []; while (a.length) r.push(a.pop()); return r.join('|'); } "
     "var out = []; "
     "for (var k = 0; k < 3; k++) { "
     "  var a = [1, 'b', null, 4.5]; out.push(popall(a), a.length, a.pop(), a.length); "
     "  a.push(7); a.push(8); out.push(a.pop(), show(a)); "
     "  a = [1, , 3]; out.push(a.pop(), a.pop(), a.pop(), show(a)); "
     "  Array.prototype[1] = 'P'; a = [1, , 3]; out.push(a.pop(), a.pop(), show(a)); delete Array.prototype[1]; "
     "  a = [1, 2]; a.x = 1; out.push(a.pop(), show(a)); "
     "  a = [1, 2]; Object.freeze(a); try { a.pop(); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "  a = [1, 2]; Object.defineProperty(a, 'length', {writable: false}); try { a.pop(); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "  a = [1, 2]; Object.defineProperty(a, 1, {value: 9, configurable: false}); try { a.pop(); } catch (e) { out.push(e.name); } out.push(show(a)); "
     "  out.push(Array.prototype.pop.call({length: 2, 1: 'o'}), [].pop(), [5].pop(7, 8)); "
     "  var q = []; for (var i = 0; i < 50; i++) q.push([i]); var s = 0; for (var i = 0; i < 50; i++) s += q.pop()[0]; out.push(s, q.length); "
     "} "
     "print(out.join(' '));",
     "4.5||b|1 0  0 8 [7](1) 3  1 [](0) 3 P [1](1) 2 [1](1) TypeError [1,2](2) TypeError [1,_](2) TypeError [1,9]("
     "2) o  5 1225 0 4.5||b|1 0  0 8 [7](1) 3  1 [](0) 3 P [1](1) 2 [1](1) TypeError [1,2](2) TypeError [1,_](2) T"
     "ypeError [1,9](2) o  5 1225 0 4.5||b|1 0  0 8 [7](1) 3  1 [](0) 3 P [1](1) 2 [1](1) TypeError [1,2](2) TypeE"
     "rror [1,_](2) TypeError [1,9](2) o  5 1225 0\n"},
    {"new_array_prototypes_of_new_targets",
     "var out = []; "
     "function F() {} F.prototype = {tag: 'F'}; "
     "class S extends Array { sum() { var s = 0; for (var i = 0; i < this.length; i++) s += this[i]; return s; } } "
     "for (var k = 0; k < 3; k++) { "
     "  var a = new Array(), b = new Array(3), c = new Array(1, 2), d = Array(2); "
     "  out.push(Object.getPrototypeOf(a) === Array.prototype, a.length, b.length, c.join(), d.length); "
     "  var r = Reflect.construct(Array, [4], F); out.push(Object.getPrototypeOf(r) === F.prototype, r.length, Array.isArray(r), r.tag); "
     "  var s = new S(); s.push(1, 2, 3); out.push(s.sum(), s instanceof S, s.length); "
     "  out.push(Object.getPrototypeOf(Reflect.construct(Array, [], Object)) === Object.prototype); "
     "  var BA = Array.bind(null, 9), e = new BA(8); out.push(e.join(), Object.getPrototypeOf(e) === Array.prototype); "
     "  try { new Array(-1); } catch (er) { out.push(er.name); } "
     "  var P = new Proxy(function () {}, {get: function (t, k) { out.push('get:' + String(k)); return k === 'prototype' ? F.prototype : t[k]; }}); "
     "  out.push(Reflect.construct(Array, [], P).tag); "
     "  var desc = Object.getOwnPropertyDescriptor(Array, 'prototype'); out.push(desc.writable, desc.configurable); "
     "} "
     "print(out.join(' '));",
     "true 0 3 1,2 2 true 4 true F 6 true 3 true 9,8 true RangeError get:prototype F false false true 0 3 1,2 2 tr"
     "ue 4 true F 6 true 3 true 9,8 true RangeError get:prototype F false false true 0 3 1,2 2 true 4 true F 6 tru"
     "e 3 true 9,8 true RangeError get:prototype F false false\n"},
    {"string_index_of_through_the_routine_with_declines_throws_and_callbacks",
     "var out = [], s = 'abcabc'; "
     "function f(t, x, y) { return t.indexOf(x, y); } "
     "function g(t, x) { return t.indexOf(x); } "
     "function h(t) { return t.indexOf(); } "
     "function m(t, x, y, z) { return t.indexOf(x, y, z); } "
     "var calls = 0, obj = {toString: function () { calls++; return 'c'; }}, bad = {toString: function () { throw new Error('no'); }}; "
     "for (var i = 0; i < 60; i++) { "
     "  var r = [f(s, 'b', i % 7 - 2), g(s, 'ca'), h('xundefinedy'), m(s, 'c', 3, 'extra'), f(s, 'a', 1.5), g(s, obj), f(s, 'b', obj), f(s, i % 2 ? 'c' : 1, -0)]; "
     "  try { g(s, bad); } catch (e) { r.push(e.message); } "
     "  try { r.push(f(i % 2 ? 123 : s, 2)); } catch (e) { r.push(e.name); } "
     "  try { r.push(String.prototype.indexOf.call(i % 3 ? null : 'n', 'n')); } catch (e) { r.push(e.name); } "
     "  if (i % 20 == 0 || i > 57) out.push(r.join()); "
     "} "
     "print(out.join(' '), calls);",
     "1,2,1,5,3,2,1,-1,no,-1,0 4,2,1,5,3,2,1,-1,no,-1,TypeError 4,2,1,5,3,2,1,-1,no,-1,TypeError 1,2,1,5,3,2,1,-1,"
     "no,-1,TypeError 1,2,1,5,3,2,1,2,no,TypeError,TypeError 120\n"},
    // splice's direct case against the cases it leaves to the general path: clamped and omitted counts, holes,
    // frozen, sealed and non-extensible arrays, array-likes at the largest lengths, a subclass, a changed
    // constructor and species (no species is consulted), accessors on Array.prototype[0], a tail owing a budget
    // step, and a result that is its own array.
    {"array_splice_direct_case_and_every_receiver_it_leaves_to_the_general_path",
     "function show(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + (i in a ? a[i] : "
     "'_'); return '[' + s + '](' + a.length + ')'; } var out = []; for (var k = 0; k < 2; k++) { var a = [1, "
     "2, 3, 4, 5]; out.push(show(a.splice(-2)), show(a.splice(-9, 1)), show(a.splice(7, 1, 'e')), show(a)); a = "
     "[1, 2, 3, 4]; out.push(show(a.splice(1, undefined, 'u')), show(a.splice(1, -3, 'n')), "
     "show(a.splice(undefined)), show(a)); a = [1, 2, 3, 4, 5, 6]; a.splice(1, 1, 'p', 'q', 'r'); "
     "out.push(show(a)); a.splice(0, 4, 'w'); out.push(show(a)); a.splice(2, 0); out.push(show(a)); a = [0, , "
     "2, 3, , 5]; out.push(show(a.splice(1, 2, 'h')), show(a)); a.splice(3, 0, 'i', 'j'); out.push(show(a)); "
     "var f = Object.freeze([1, 2, 3]), g = Object.seal([1, 2, 3]), n = Object.preventExtensions([1, 2, 3]); "
     "try { f.splice(0, 1); } catch (e) { out.push(e.name); } try { g.splice(1, 1); } catch (e) { "
     "out.push(e.name); } try { n.splice(0, 0, 'x'); } catch (e) { out.push(e.name); } out.push(show(f), "
     "show(g), show(n), show(n.splice(0, 1)), show(n)); var al = {length: 4294967295, 4294967294: 'z'}; try { "
     "out.push(show(Array.prototype.splice.call(al, 4294967294, 1, 'y')), al.length, al[4294967294]); } catch "
     "(e) { out.push(e.name); } var bl = {length: 2 ** 53 - 1}; try { Array.prototype.splice.call(bl, 2 ** 53 - "
     "2, 0, 1, 2); } catch (e) { out.push(e.name, bl.length); } bl = {length: 2 ** 53 - 1, 9007199254740990: "
     "'last'}; out.push(show(Array.prototype.splice.call(bl, -1, 1)), bl.length); class Sub extends Array {} "
     "var s = new Sub(1, 2, 3, 4); var r = s.splice(1, 2, 'x'); out.push(show(r), show(s), r instanceof Sub, "
     "Array.isArray(r)); var c = [1, 2, 3]; c.constructor = function () { out.push('ctor'); }; r = c.splice(0, "
     "1); out.push(show(r), show(c), r.constructor === Array); var sp = [1, 2, 3]; sp.constructor = {}; "
     "sp.constructor[Symbol.species] = function () { out.push('species'); }; r = sp.splice(1, 1); "
     "out.push(show(r), show(sp)); Object.defineProperty(Array.prototype, 0, {get: function () { "
     "out.push('get0'); return 'G'; }, set: function (v) { out.push('set0:' + v); }, configurable: true}); var "
     "h = [, 1, 2]; r = h.splice(0, 2); out.push(show(r), show(h)); h = [, 1]; h.splice(0, 1); h = [7, 8]; "
     "h.splice(0, 1, 'q'); out.push(show(h)); delete Array.prototype[0]; var l = []; for (var i = 0; i < 5000; "
     "i++) l.push(i); l.splice(1, 1, 'a', 'b'); out.push(l.length, l[2], l[3], l[4999], l[5000]); var m = [1, "
     "2, 3]; r = m.splice(0, 2); r.push('z'); m.splice(0, 0, 'x'); out.push(show(r), show(m)); } "
     "print(out.join(' '));",
     "[4,5](2) [1](1) [](0) [2,3,e](3) [](0) [](0) [1,n,u,2,3,4](6) [](0) [1,p,q,r,3,4,5,6](8) [w,3,4,5,6](5) [w,3,4"
     ",5,6](5) [_,2](2) [0,h,3,_,5](5) [0,h,3,i,j,_,5](7) TypeError TypeError TypeError [1,2,3](3) [1,3,3](3) [1,2,3"
     "](3) [1](1) [2,3](2) [z](1) 4294967295 y TypeError 9007199254740991 [last](1) 9007199254740990 [2,3](2) [1,x,4"
     "](3) false true [1](1) [2,3](2) true [2](1) [1,3](2) get0 set0:2 get0 [G,1](2) [G](1) get0 set0:1 [q,8](2) 500"
     "1 b 2 4998 4999 [1,2,z](3) [x,3](2) [4,5](2) [1](1) [](0) [2,3,e](3) [](0) [](0) [1,n,u,2,3,4](6) [](0) [1,p,q"
     ",r,3,4,5,6](8) [w,3,4,5,6](5) [w,3,4,5,6](5) [_,2](2) [0,h,3,_,5](5) [0,h,3,i,j,_,5](7) TypeError TypeError Ty"
     "peError [1,2,3](3) [1,3,3](3) [1,2,3](3) [1](1) [2,3](2) [z](1) 4294967295 y TypeError 9007199254740991 [last]"
     "(1) 9007199254740990 [2,3](2) [1,x,4](3) false true [1](1) [2,3](2) true [2](1) [1,3](2) get0 set0:2 get0 [G,1"
     "](2) [G](1) get0 set0:1 [q,8](2) 5001 b 2 4998 4999 [1,2,z](3) [x,3](2)\n"},
    // parseInt of strings and radixes that need no conversion against those that do (and their order), with
    // signs, prefixes, whitespace beyond ASCII and radixes out of range or past 2^32.
    {"parse_int_of_unconverted_and_converted_arguments",
     "var t = ['12', '  -0x1F', '+7e', '', '  ', 'z', '0x', '-0', '\\u00a0 42', '\\u2028 9', 'ff', "
     "'123456789012345678901234567890', 'Infinity', '-', '0b11', '  0XaBc']; var rs = [undefined, 0, 1, 2, 16, "
     "36, 37, -1, 4294967312, 10.5, '16', null, NaN, {valueOf: function () { return 8; }}]; var o = []; for "
     "(var k = 0; k < 2; k++) for (var i = 0; i < t.length; i++) for (var j = 0; j < rs.length; j++) { var v = "
     "parseInt(t[i], rs[j]); o.push(Object.is(v, -0) ? '-0' : v); } o.push(parseInt(12.9), parseInt(null, 36), "
     "parseInt({toString: function () { return ' 17'; }}), parseInt(-0), parseInt('12', 2 ** 32 + 16), "
     "parseInt('12', -(2 ** 32) + 16), parseInt(0.0000005)); try { parseInt({toString: function () { throw new "
     "Error('ts'); }}, {valueOf: function () { o.push('radix'); return 10; }}); } catch (e) { "
     "o.push(e.message); } print(o.join());",
     "12,12,NaN,1,18,38,NaN,NaN,18,12,18,12,12,10,-31,-31,NaN,-0,-31,-42819,NaN,NaN,-31,-0,-31,-31,-31,-0,7,7,NaN,Na"
     "N,126,266,NaN,NaN,126,7,126,7,7,7,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,"
     "NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,35,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,0,NaN,3"
     "3,NaN,NaN,NaN,0,NaN,NaN,NaN,0,-0,-0,NaN,-0,-0,-0,NaN,NaN,-0,-0,-0,-0,-0,-0,42,42,NaN,NaN,66,146,NaN,NaN,66,42,"
     "66,42,42,34,9,9,NaN,NaN,9,9,NaN,NaN,9,9,9,9,9,NaN,NaN,NaN,NaN,NaN,255,555,NaN,NaN,255,NaN,255,NaN,NaN,NaN,1.23"
     "45678901234566e+29,1.2345678901234566e+29,NaN,1,9.452287968736547e+34,1.4362876794323633e+45,NaN,NaN,9.4522879"
     "68736547e+34,1.2345678901234566e+29,9.452287968736547e+34,1.2345678901234566e+29,1.2345678901234566e+29,342391"
     ",NaN,NaN,NaN,NaN,NaN,1461559270678,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN"
     ",NaN,NaN,NaN,0,0,NaN,0,2833,14293,NaN,NaN,2833,0,2833,0,0,0,2748,2748,NaN,0,2748,1553016,NaN,NaN,2748,0,2748,2"
     "748,2748,0,12,12,NaN,1,18,38,NaN,NaN,18,12,18,12,12,10,-31,-31,NaN,-0,-31,-42819,NaN,NaN,-31,-0,-31,-31,-31,-0"
     ",7,7,NaN,NaN,126,266,NaN,NaN,126,7,126,7,7,7,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,N"
     "aN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,35,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,"
     "NaN,0,NaN,33,NaN,NaN,NaN,0,NaN,NaN,NaN,0,-0,-0,NaN,-0,-0,-0,NaN,NaN,-0,-0,-0,-0,-0,-0,42,42,NaN,NaN,66,146,NaN"
     ",NaN,66,42,66,42,42,34,9,9,NaN,NaN,9,9,NaN,NaN,9,9,9,9,9,NaN,NaN,NaN,NaN,NaN,255,555,NaN,NaN,255,NaN,255,NaN,N"
     "aN,NaN,1.2345678901234566e+29,1.2345678901234566e+29,NaN,1,9.452287968736547e+34,1.4362876794323633e+45,NaN,Na"
     "N,9.452287968736547e+34,1.2345678901234566e+29,9.452287968736547e+34,1.2345678901234566e+29,1.2345678901234566"
     "e+29,342391,NaN,NaN,NaN,NaN,NaN,1461559270678,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,"
     "NaN,NaN,NaN,NaN,NaN,NaN,0,0,NaN,0,2833,14293,NaN,NaN,2833,0,2833,0,0,0,2748,2748,NaN,0,2748,1553016,NaN,NaN,27"
     "48,0,2748,2748,2748,0,12,1112745,17,0,18,18,5,ts\n"},
    // slice of runs with holes copied as they lie while no prototype holds an index, and asking the
    // prototypes once one does; a subclass instance and a long holey array.
    {"array_slice_of_holey_runs_with_and_without_indexes_on_the_chain",
     "function show(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + (i in a ? a[i] : "
     "'_'); return '[' + s + '](' + a.length + ')'; } var out = []; for (var k = 0; k < 2; k++) { var h = [1, , "
     "3, , , 6, ,]; out.push(show(h.slice(0)), show(h.slice(1, 5)), show(h.slice(-3)), "
     "h.slice(0).hasOwnProperty(1), Object.keys(h.slice(1)).join('/')); var r = h.slice(1); r[0] = 'f'; "
     "r.push('p'); out.push(show(r), show(h), r.length, r.indexOf(undefined), r.includes(undefined)); "
     "Array.prototype[3] = 'A'; out.push(show(h.slice(2)), h.slice(2).hasOwnProperty(1)); delete "
     "Array.prototype[3]; Object.prototype[1] = 'O'; out.push(show(h.slice(0, 3)), h.slice(0, "
     "3).hasOwnProperty(1)); delete Object.prototype[1]; class S extends Array {} var s = new S(3); s[0] = 1; "
     "s[2] = 'x'; out.push(show(s.slice(0)), s.slice(0) instanceof S); var big = new Array(300); big[299] = "
     "'e'; big[7] = 7; var b = big.slice(5); out.push(b.length, 2 in b, b[2], b[294], "
     "Object.keys(b).join('/')); } print(out.join(' '));",
     "[1,_,3,_,_,6,_](7) [_,3,_,_](4) [_,6,_](3) false 1/4 [f,3,_,_,6,_,p](7) [1,_,3,_,_,6,_](7) 7 -1 true [3,A,_,6,"
     "_](5) true [1,O,3](3) true [1,_,x](3) false 295 true 7 e 2/294 [1,_,3,_,_,6,_](7) [_,3,_,_](4) [_,6,_](3) fals"
     "e 1/4 [f,3,_,_,6,_,p](7) [1,_,3,_,_,6,_](7) 7 -1 true [3,A,_,6,_](5) true [1,O,3](3) true [1,_,x](3) false 295"
     " true 7 e 2/294\n"},
};

// In the first row the regexp is global, so exec leaves lastIndex behind its match and test goes
// on from there. For 'xb' the match ends at 2, and test finds the b of 'zzb' at 2; for 'abcab' the
// match bc ends at 3, and test starts behind the text and answers false. A missing argument counts
// as the text "undefined". In the row with a replaced Math.max the four first turns add 7 and the
// later ones -400; with 783 from charCodeAt and 13 from Math.min the sum is 403.
TEST(JitFn, BuiltinCallsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(BUILTIN_CASES, true); }

// In the pushes past a changed prototype the array [0, 1] receives 5 at index 2, where
// Array.prototype has a setter. The value goes to it, the length still becomes 3, and index 2 is
// found through the prototype but reads undefined, hence "set5 3 [0,1,undefined](3) false". In the
// row of indexOf through functions, obj is converted twice per turn, once as the pattern and once
// as the position, so 60 turns count 120. For parseInt the text is converted before the radix: the
// throwing toString leaves "ts" and no "radix" in the output.
TEST(JitFn, BuiltinCallsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(BUILTIN_CASES); }

// Compares of strings (the second chance of the compare's stub) beside every other kind of
// operand, through a value and through a jump; instanceof through its helper, with the targets it
// refuses (a Symbol.hasInstance of the target's own, a non-callable, a primitive) and a prototype
// replaced between runs; the order of its observable steps (no "prototype" read for a primitive, the
// non-object prototype's error only for an object) through bound, proxy and getter targets, with
// chains on both sides of the quick walk's bound and a proxy inside one.
const Case ORDER_CASES[] = {
    {"string_and_mixed_compares",
     "var xs = ['a', 'b', 'ab', '', 'B', '\\u00e9', '\\ud83d\\ude00', '\\uffff', 'abd', 1, 2.5, NaN, null, undefined, {valueOf: function () { return 'b'; }}, [1], '10', '9', 10n]; var out = []; "
     "function f(a, b) { var s = (a < b ? 1 : 0) + '' + (a <= b ? 1 : 0) + (a > b ? 1 : 0) + (a >= b ? 1 : 0); if (a < b) s += 'l'; if (a <= b) s += 'L'; if (a > b) s += 'g'; if (a >= b) s += 'G'; return s; } "
     "for (var r = 0; r < 2; r++) for (var i = 0; i < xs.length; i++) { var row = ''; for (var j = 0; j < xs.length; j++) { try { row += f(xs[i], xs[j]) + ' '; } catch (e) { row += e.name + ' '; } } if (r) print(row); } ",
     "0101LG 1100lL 1100lL 0011gG 0011gG 1100lL 1100lL 1100lL 1100lL 0000 0000 0000 0000 0000 1100lL 0011gG 0011gG 0011gG 0000 \n"
     "0011gG 0101LG 0011gG 0011gG 0011gG 1100lL 1100lL 1100lL 0011gG 0000 0000 0000 0000 0000 0101LG 0011gG 0011gG 0011gG 0000 \n"
     "0011gG 1100lL 0101LG 0011gG 0011gG 1100lL 1100lL 1100lL 1100lL 0000 0000 0000 0000 0000 1100lL 0011gG 0011gG 0011gG 0000 \n"
     "1100lL 1100lL 1100lL 0101LG 1100lL 1100lL 1100lL 1100lL 1100lL 1100lL 1100lL 0000 0101LG 0000 1100lL 1100lL 1100lL 1100lL 1100lL \n"
     "1100lL 1100lL 1100lL 0011gG 0101LG 1100lL 1100lL 1100lL 1100lL 0000 0000 0000 0000 0000 1100lL 0011gG 0011gG 0011gG 0000 \n"
     "0011gG 0011gG 0011gG 0011gG 0011gG 0101LG 1100lL 1100lL 0011gG 0000 0000 0000 0000 0000 0011gG 0011gG 0011gG 0011gG 0000 \n"
     "0011gG 0011gG 0011gG 0011gG 0011gG 0011gG 0101LG 1100lL 0011gG 0000 0000 0000 0000 0000 0011gG 0011gG 0011gG 0011gG 0000 \n"
     "0011gG 0011gG 0011gG 0011gG 0011gG 0011gG 0011gG 0101LG 0011gG 0000 0000 0000 0000 0000 0011gG 0011gG 0011gG 0011gG 0000 \n"
     "0011gG 1100lL 0011gG 0011gG 0011gG 1100lL 1100lL 1100lL 0101LG 0000 0000 0000 0000 0000 1100lL 0011gG 0011gG 0011gG 0000 \n"
     "0000 0000 0000 0011gG 0000 0000 0000 0000 0000 0101LG 1100lL 0000 0011gG 0000 0000 0101LG 1100lL 1100lL 1100lL \n"
     "0000 0000 0000 0011gG 0000 0000 0000 0000 0000 0011gG 0101LG 0000 0011gG 0000 0000 0011gG 1100lL 1100lL 1100lL \n"
     "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 \n"
     "0000 0000 0000 0101LG 0000 0000 0000 0000 0000 1100lL 1100lL 0000 0101LG 0000 0000 1100lL 1100lL 1100lL 1100lL \n"
     "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 \n"
     "0011gG 0101LG 0011gG 0011gG 0011gG 1100lL 1100lL 1100lL 0011gG 0000 0000 0000 0000 0000 0101LG 0011gG 0011gG 0011gG 0000 \n"
     "1100lL 1100lL 1100lL 0011gG 1100lL 1100lL 1100lL 1100lL 1100lL 0101LG 1100lL 0000 0011gG 0000 1100lL 0101LG 1100lL 1100lL 1100lL \n"
     "1100lL 1100lL 1100lL 0011gG 1100lL 1100lL 1100lL 1100lL 1100lL 0011gG 0011gG 0000 0011gG 0000 1100lL 0011gG 0101LG 1100lL 0101LG \n"
     "1100lL 1100lL 1100lL 0011gG 1100lL 1100lL 1100lL 1100lL 1100lL 0011gG 0011gG 0000 0011gG 0000 1100lL 0011gG 0011gG 0101LG 1100lL \n"
     "0000 0000 0000 0011gG 0000 0000 0000 0000 0000 0011gG 0011gG 0000 0011gG 0000 0000 0011gG 0101LG 0011gG 0101LG \n"},
    {"instanceof_plain_replaced_and_refused",
     "function F() {} function G() {} G.prototype = Object.create(F.prototype); "
     "var objs = [new F(), new G(), {}, [], null, 1, 'x', Object.create(null), new Proxy(new G(), {}), function () {}]; "
     "var ctors = [F, G, Object, Array, Function, 5, {}]; "
     "var log = []; "
     "for (var r = 0; r < 3; r++) { var res = ''; for (var i = 0; i < objs.length; i++) for (var j = 0; j < ctors.length; j++) { try { res += objs[i] instanceof ctors[j] ? 1 : 0; } catch (e) { res += e.name.charAt(0); } } "
     "  print(res); "
     "  if (r === 0) Object.defineProperty(G, Symbol.hasInstance, {value: function (v) { log.push(typeof v); return v === 1; }, configurable: true}); "
     "  if (r === 1) { delete G[Symbol.hasInstance]; F.prototype = Array.prototype; Object.setPrototypeOf(G.prototype, null); } } "
     "print(log.join()); ",
     "10100TT11100TT00100TT00110TT00000TT00000TT00000TT00000TT11100TT00101TT\n"
     "10100TT10100TT00100TT00110TT00000TT01000TT00000TT00000TT10100TT00101TT\n"
     "00100TT01000TT00100TT10110TT00000TT00000TT00000TT00000TT01000TT00101TT\n"
     "object,object,object,object,object,number,string,object,object,function\n"},
    {"instanceof_order_bound_proxy_and_deep_chains",
     "var log = []; "
     "function F() {} function G() {} G.prototype = Object.create(F.prototype); "
     "var BF = F.bind(null), BBG = G.bind(null).bind(null); "
     "var PT = new Proxy(F, {get: function (t, k) { log.push(typeof k === 'symbol' ? 'h' : k.charAt(0)); return t[k]; }}); "
     "var arrow = () => 0; "
     "Object.defineProperty(arrow, 'prototype', {get: function () { log.push('g'); return G.prototype; }, configurable: true}); "
     "function chain(n) { var o = new G(); for (var d = 0; d < n; d++) o = Object.create(o); return o; } "
     "var pchain = Object.create(new Proxy(new G(), {getPrototypeOf: function (t) { log.push('p'); return Object.getPrototypeOf(t); }})); "
     "var nul = F.bind(null); Object.setPrototypeOf(nul, null); "
     "var vals = [new F(), new G(), {}, 1, 'x', null, chain(62), chain(63), chain(100), pchain, Object.create(null)]; "
     "var ctors = [F, G, BF, BBG, PT, arrow, nul]; "
     "function t(v, c) { try { return v instanceof c ? '1' : '0'; } catch (e) { return e.name.charAt(0); } } "
     "for (var r = 0; r < 5; r++) { "
     "var res = ''; "
     "for (var i = 0; i < vals.length; i++) { for (var j = 0; j < ctors.length; j++) res += t(vals[i], ctors[j]); res += ' '; } "
     "print(res + log.join('')); "
     "log.length = 0; "
     "if (r === 0) F.prototype = 5; "
     "if (r === 1) { F.prototype = Object.prototype; Object.setPrototypeOf(G.prototype, null); } "
     "if (r === 2) { Function.prototype[Symbol.hasInstance] = function () { return true; }; try { Object.defineProperty(Function.prototype, Symbol.hasInstance, {value: 0}); } catch (e) { print(e.name); } } "
     "if (r === 3) { Object.defineProperty(F, Symbol.hasInstance, {value: function (v) { log.push('o'); return v === 1; }, configurable: true}); "
     "Object.setPrototypeOf(G, Object.create(Function.prototype, {[Symbol.hasInstance]: {value: function (v) { return typeof v === 'string'; }}})); } "
     "} ",
     "1010101 1111111 0000000 0000000 0000000 0000000 1111111 1111111 1111111 1111111 0000000 hpghpghpghhhhpghpghpgpppphppgpphpg\n"
     "T0T0T0T T1T1T1T T0T0T0T 0000000 0000000 0000000 T1T1T1T T1T1T1T T1T1T1T T1T1T1T T0T0T0T hpghpghpghhhhpghpghpgpphpgphpg\n"
     "1010101 0101010 1010101 0000000 0000000 0000000 0101010 0101010 0101010 0101010 0000000 hpghpghpghhhhpghpghpgpppphppgpphpg\n"
     "TypeError\n"
     "1010101 0101010 1010101 0000000 0000000 0000000 0101010 0101010 0101010 0101010 0000000 hpghpghpghhhhpghpghpgpppphppgpphpg\n"
     "0000000 0000010 0000000 1010101 0101000 0000000 0000010 0000010 0000010 0000010 0000000 oohogooohogooohogooohoooohoooohoooohogooohogooohogooohogpooohogo\n"},
    {"instanceof_bound_target_without_hasinstance",
     "function F() {} function deepB(n) { var B = F; for (var i = 0; i < n; i++) B = B.bind(null); Object.setPrototypeOf(B, null); return B; } "
     "var r = []; for (var n of [1, 2, 1000]) { var B = deepB(n); try { r.push(n + ':' + (new F() instanceof B) + (1 instanceof B) + (({}) instanceof B)); } catch (e) { r.push(n + e.name); } } "
     "var C = F.bind(null); Object.setPrototypeOf(C, null); var D = Function.prototype.bind.call(C, null); Object.setPrototypeOf(D, null); "
     "F.prototype = 3; try { r.push(new F() instanceof D); } catch (e) { r.push(e.name); } r.push(1 instanceof D); print(r.join(' ')); ",
     "1:truefalsefalse 2:truefalsefalse 1000:truefalsefalse TypeError false\n"},
};

TEST(JitFn, ComparesAndInstanceofAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(ORDER_CASES, true); }

// In the second row G gets its own Symbol.hasInstance for round 1; it is asked for the ten
// objects, logs ten types and answers true just for 1. The letter T marks a TypeError for the
// targets 5 and {}. In the third row PT logs h for the method lookup and p for the prototype, and
// for 1, 'x' and null an h stands without a p. Replacing the method on Function.prototype fails,
// by a silent store and then a printed TypeError, so the lines of rounds 2 and 3 are equal.
TEST(JitFn, ComparesAndInstanceofAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(ORDER_CASES); }

// push appending in place while storage has room and no prototype holds an index: objects and
// numbers past several growths, a setter appearing on Object.prototype at the next index (it
// takes the value, the array gets no element), an own named key, a read-only length, freezing.
const Case PUSH_CASES[] = {
    {"push_grows_in_place",
     "var a = [], s = 0; for (var i = 0; i < 300; i++) { a.push({v: i}); if (i % 50 === 0) a.push(i); } "
     "for (var i = 0; i < a.length; i++) s += typeof a[i] === 'object' ? a[i].v : -a[i]; print(a.length, s);",
     "306 44100\n"},
    {"push_meets_prototype_setter_and_refusals",
     "var log = [], b = [], r = []; "
     "for (var i = 0; i < 8; i++) { if (i === 5) Object.defineProperty(Object.prototype, 5, {set: function (v) { log.push('set' + v); }, configurable: true}); r.push(b.push(i)); } "
     "delete Object.prototype[5]; print(r.join(), b.length, b.hasOwnProperty(5), log.join()); "
     "var c = [1, 2]; c.tag = 'x'; var d = [1]; Object.defineProperty(d, 'length', {writable: false}); var e = [3]; "
     "for (var i = 0; i < 3; i++) { c.push(i); try { d.push(i); } catch (x) { r.push(x.name); } if (i === 1) Object.freeze(e); "
     "try { e.push(i); } catch (x) { r.push(x.name); } } "
     "print(c.join(), d.join(), e.join(), r.slice(8).join());",
     "1,2,3,4,5,,7,8 8 false set5,set6\n1,2,0,1,2 1 3,0 TypeError,TypeError,TypeError,TypeError,TypeError\n"},
};

// The first row pushes 300 objects and, on the turns 0, 50, 100, 150, 200 and 250, a number as
// well, so the array ends with 306 elements. The sum adds the v of the objects, 44850, and takes
// away the numbers, 750, which gives 44100. As an object is pushed on each turn, the array is the
// one thing that keeps it alive, and an element lost or written twice while the storage grows
// would change either the count or the sum.
TEST(JitFn, PushAgreesWithTheLanguageInEveryTier) { tier_cases::check_all(PUSH_CASES, true); }

// In the second row the setter at index 5 of Object.prototype catches two pushes on turn 5. First
// b.push(5) has five elements before it, logs set5 and returns 6; then r.push(6) also reaches
// index 5 of r and logs set6. Neither array gets an element there, so r joins as "1,2,3,4,5,,7,8"
// and b has no own 5 although its length is 8. Later d, with a read-only length, refuses three
// pushes and e refuses two after being frozen on turn 1, which makes the five TypeErrors.
TEST(JitFn, PushAgreesUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(PUSH_CASES); }

// Element reads and writes of one base in one straight run, the base changing kind between calls
// (dense, holey, frozen, typed, string, plain object, arguments, proxy), indices negative, -0,
// strings, doubles, past the length and at 2^32 - 2, a getter and setter appearing on
// Array.prototype at an index, writes one past the end growing the array; increments at the ends
// of the small-integer range; an index proved by one access, then stepped, copied and read again
// (holes, a push and a cut length between, typed arrays, NaN and -0, indices past 2^31 and negative).
const Case ELEMENT_CASES[] = {
    {"element reads and writes over bases of every kind",
     "function mix(x, y, n) { for (var i = 0; i < n; i++) { x[i] = x[i] + y[i]; } return x; } "
     "var out = []; "
     "var bases = [[1, 2, 3, 4], new Int32Array([5, 6, 7, 8]), 'abcd', [1.5, , 3.5, 4.5], new Float64Array([0.5, 1, 2, 3]), {0: 1, 1: 2, 2: 3, 3: 4}, Object.freeze([9, 9, 9, 9]), [true, null, undefined, 'x']]; "
     "for (var r = 0; r < 60; r++) { "
     "  for (var k = 0; k < bases.length; k++) { "
     "    var b = bases[k]; "
     "    var s = typeof b === 'string' ? b : Array.prototype.slice.call(b); "
     "    if (typeof b !== 'string' && !(b instanceof Array)) s = b.constructor === Object ? {0: b[0], 1: b[1], 2: b[2], 3: b[3]} : new b.constructor(b); "
     "    if (typeof b !== 'string' && Object.isFrozen(b)) s = Object.freeze([9, 9, 9, 9]); "
     "    var res = mix(s, [1, 2, 3, 4], 4); "
     "    if (r === 59) out.push(typeof res === 'string' ? res : Array.prototype.join.call(res, '/')); "
     "  } "
     "} "
     "print(out.join(' ')); "
     "function kinds(x, n) { var t = 0; for (var i = -2; i < n; i++) { var v = x[i]; x[i] = i; t += typeof v === 'number' ? v : 0; } return t; } "
     "var a = [10, 20, 30], t = 0; "
     "for (var r = 0; r < 300; r++) { t += kinds(a, 9); if (r === 100) Object.defineProperty(Array.prototype, 7, {get: function () { return 1000; }, set: function (v) { t += 0.5; }, configurable: true}); if (r === 150) a = [1, 2, 3, , , , , ]; } "
     "delete Array.prototype[7]; "
     "print(t, a.length, a.join(','), a[-1], a[-2]); "
     "function idx(x, ks) { var t = []; for (var j = 0; j < ks.length; j++) { var k = ks[j]; var v = x[k]; x[k] = v === undefined ? 'u' : v + 1; t.push(String(x[k])); } return t.join(); } "
     "var arr, r2; "
     "for (var r = 0; r < 200; r++) { arr = [1, 2, 3]; r2 = idx(arr, [0, -0, '1', 1.5, 2, 3, 4294967295, 4294967294, -1, 'x', 4]); } "
     "print(r2, arr.length); "
     "function grow(x, n) { for (var i = 0; i < n; i++) { x[i] = (i > 0 ? x[i - 1] : 0) + 1; } return x.length; } "
     "var g = [0], l = 0; for (var r = 0; r < 100; r++) { g = [0]; l += grow(g, 50); } "
     "print(l, g[49], g[0]); "
     "function argsy() { for (var i = 0; i < arguments.length; i++) arguments[i] = arguments[i] * 2; return Array.prototype.join.call(arguments); } "
     "var ar; for (var r = 0; r < 200; r++) ar = argsy(1, 2, 3); "
     "print(ar); "
     "var p = new Proxy([1, 2, 3], {get: function (o, k) { return k === 'length' ? 3 : 7; }, set: function (o, k, v) { o[k] = v; return true; }}); "
     "var pr; for (var r = 0; r < 200; r++) pr = mix(p, [1, 1, 1], 3); "
     "print(pr[0], Array.prototype.join.call(p)); ",
     "2/4/6/8 6/8/10/12 abcd 2.5/NaN/6.5/8.5 1.5/3/5/7  9/9/9/9 2/2/NaN/x4\n157864 9 0,1,2,3,4,5,6,,8 -1 -2\n2,3,3,u,4,u,u,u,u,u,u 4294967295\n5000 50 1\n2,4,6\n7 7,7,7\n"},
    {"element reads and writes whose index is no small integer, past the storage or the length, over arrays, typed arrays and strings",
     "function rd(x, ks) { var t = 0; for (var j = 0; j < ks.length; j++) { var v = x[ks[j]]; t = t * 3 + (v === undefined ? 7 : typeof v === 'number' ? v : v.length); } return t; } "
     "function rdm(x, ks) { var t = 0; for (var j = 0; j < ks.length; j++) t += x[ks[j]] * 2; return t; } "
     "function wr(x, ks) { for (var j = 0; j < ks.length; j++) x[ks[j]] = j + 0.5; return Array.prototype.join.call(x, '/'); } "
     "function neg(x) { var t = 0; for (var i = -3; i < 3; i++) { var v = x[i]; t += v === undefined ? 100 : v; } return t; } "
     "var ks = [0, 1, -0, '1', 1.5, 3, -1, 2, 'x', 4294967297, -4294967295, 5]; "
     "var wk = [0, -0, '1', 1.5, 3, 4, 4294967297, -4294967295, -1]; "
     "var out = []; "
     "for (var r = 0; r < 120; r++) { "
     "  if (r === 60) Array.prototype[5] = 50; "
     "  var a = [1.5, 2, , 4.25]; "
     "  var ta = new Float64Array([0.5, 1.5, 2.5, 3.5]); "
     "  var ia = new Int32Array([5, 6, 7, 8]); "
     "  var sh = [1, 2, 3, 4, 5]; sh.length = 2; "
     "  var lg = [1, 2]; lg.length = 6; "
     "  var dict = [1, 2, 3]; dict[100000000] = 9; "
     "  var fr = Object.freeze([3, 4, 5]); "
     "  var res = [rd(a, ks), rd(ta, ks), rd(ia, ks), rd(sh, ks), rd(lg, ks), rd(dict, ks), rd(fr, ks), rd('abcd', ks), "
     "             rdm(a, [0, 1, 3]), rdm(ta, [0, '1', 1.5, 3]), rdm(ia, [0, 1, 2, -0]), neg([10, 20, 30]), neg(ta), "
     "             wr([1, 2, 3], wk), wr(new Float64Array(4), wk), wr(new Int32Array(4), wk), wr(fr, wk), wr(sh, wk)]; "
     "  if (r === 59 || r === 119) out.push(res.join(' ')); "
     "} "
     "delete Array.prototype[5]; "
     "print(out.join('\\n')); ",
     "447420.25 216874 1401499 351010 351010 350686 875728 280540 15.5 NaN 46 360 304.5 1.5/2.5/3/4.5/5.5 1.5/2.5/0/4.5 1/2/0/4 3/4/5 1.5/2.5//4.5/5.5\n447463.25 216874 1401499 351053 351053 350729 875771 280540 15.5 NaN 46 360 304.5 1.5/2.5/3/4.5/5.5 1.5/2.5/0/4.5 1/2/0/4 3/4/5 1.5/2.5//4.5/5.5\n"},
    {"increments and decrements across the small-integer range's ends, of doubles and strings",
     "function up(x, n) { var o = []; for (var j = 0; j < n; j++) { o.push(x++); o.push(++x); } return o.join(); } "
     "function down(x, n) { var o = []; for (var j = 0; j < n; j++) { o.push(x--); o.push(--x); } return o.join(); } "
     "var r1, r2, r3; "
     "for (var r = 0; r < 100; r++) { r1 = up(4503599627370491, 4); r2 = down(-4503599627370491, 4); r3 = up(-3, 3) + '|' + down(3, 3) + '|' + up(1.5, 2) + '|' + up('7', 1); } "
     "print(r1); print(r2); print(r3); ",
     "4503599627370491,4503599627370493,4503599627370493,4503599627370495,4503599627370495,4503599627370497,4503599627370497,4503599627370499\n-4503599627370491,-4503599627370493,-4503599627370493,-4503599627370495,-4503599627370495,-4503599627370497,-4503599627370497,-4503599627370499\n-3,-1,-1,1,1,3|3,1,1,-1,-1,-3|1.5,3.5,3.5,5.5|7,9\n"},
    {"an index an element access proved, read again after its increment, its copy and a store that grew the array, out of range and no small integer",
     "function walk(a, w, i, j, n) { var c = 0, hs = 0; while (--n >= 0) { var l = a[i] & 0x3fff; var h = a[i++] >> 14; hs += h; var m = w[j] + l * 3 + h + c; c = m >> 28; w[j++] = m & 0xfffffff; } return c + \":\" + i + \":\" + j + \":\" + hs; } "
     "function back(a, i) { var t = 0; for (var k = 0; k < 4; k++) { var v = a[i]; i--; t += (v === undefined ? 100 : v) + i; } return t + ':' + i; } "
     "function grow(a, i) { var v = a[i]; a.push(v, v); var u = a[i + 1]; var x = a[i]; i++; a.length = i; var y = a[i]; return [v, u, x, i, a.length, y].join(); } "
     "function sum(a, i, n) { var t = 0; for (var k = 0; k < n; k++) { t += a[i] * 2; t -= a[++i]; t += a[i++]; } return t + ':' + i; } "
     "var out = []; "
     "for (var r = 0; r < 40; r++) { "
     "  var a = [1, 70000, 3, 99999, 5, 6, 7, 8, 9, 10], w = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]; "
     "  var res = [walk(a, w, 0, 1, 8), w.join('/'), walk(new Int32Array(a), new Float64Array(w), 2, 0, 6), walk([1, , 3, 4], [5, 6, 7, 8], 0, 0, 3), "
     "    walk(a, w, 2147483646, 0, 2), walk(a, w, 4294967297, 0, 1), walk(a, w, -4294967295, 0, 2), walk(a, w, 4503599627370495, 0, 1), walk(a, w, -1, 0, 2), walk(a, w, 1.5, 0, 1), walk(a, w, '1', 0, 2), "
     "    back([10, 20, 30], 2), back([10, 20, 30], 1), back(new Uint8Array([7, 8, 9]), 2), back('abc', 1), back([1, 2], 2147483647), back([1, 2, 3], 4294967298), "
     "    grow([1, 2, 3], 1), grow([0.5, -0, NaN], 1), grow([1, , 3], 0), grow([1.5, 2.5], 5), "
     "    sum([1, 2.5, -0, NaN, 4, 5, 6, 7], 0, 3), sum(new Float64Array([0.5, 1, -0, 2, 3, 4]), 1, 2), sum([1, 2, 3], 1, 2), sum([1, 2, 3], -2, 3)]; "
     "  if (r === 39 || r === 3) out.push(res.join(' ')); "
     "} "
     "print(out.join('\\n')); ",
     "0:8:9:10 0/4/13398/12/5095/20/24/28/32/9/10/11 0:8:6:6 0:3:3:0 0:2147483648:2:0 0:4294967298:1:0 0:-4294967293:2:0 0:4503599627370496:1:0 0:1:2:0 0:2.5:1:0 0:3:2:4 158:-2 224:-3 122:-2 0b0a-19897:-3 8589934978:2147483643 17179869582:4294967294 2,3,2,2,2, 0,NaN,0,2,2, 1,,1,1,1, ,,,6,6, NaN:6 6:5 NaN:5 NaN:4\n0:8:9:10 0/4/13398/12/5095/20/24/28/32/9/10/11 0:8:6:6 0:3:3:0 0:2147483648:2:0 0:4294967298:1:0 0:-4294967293:2:0 0:4503599627370496:1:0 0:1:2:0 0:2.5:1:0 0:3:2:4 158:-2 224:-3 122:-2 0b0a-19897:-3 8589934978:2147483643 17179869582:4294967294 2,3,2,2,2, 0,NaN,0,2,2, 1,,1,1,1, ,,,6,6, NaN:6 6:5 NaN:5 NaN:4\n"},
};

// In mix the hole of [1.5, , 3.5, 4.5] reads undefined, and undefined + 2 is NaN, hence
// "2.5/NaN/6.5/8.5". The plain object joins to nothing as it has no length, and the frozen array
// keeps its nines. In idx the index 4294967294 is the largest an array has, so writing it makes
// the length 4294967295, while 4294967295, -1, 1.5 and 'x' are ordinary property names that leave
// the length alone. The grow calls write one past the end 49 times each, and 100 calls of length
// 50 add up to 5000.
TEST(JitFn, ElementAccessesOfOneBaseAgreeInEveryTier) { tier_cases::check_all(ELEMENT_CASES, true); }

// The increments run across 2^52: up starts at 4503599627370491, records the value before x++ and
// after ++x, and must go on to 4503599627370499 without a jump. For the string '7' the first item
// is the number 7, since x++ returns the converted value. In back an index runs below zero: from
// [10, 20, 30] at 2 the turns add 30 + 1, 20 + 0, 10 - 1 and 100 - 2, which gives "158:-2". The
// last read is at -1, so the proof made for the index on the turns before does not hold there.
TEST(JitFn, ElementAccessesOfOneBaseAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(ELEMENT_CASES); }

// Reads of captured bindings (near slots and those from the fourth on) whose value the next
// instruction takes as its operand: a property read, an element base, a call, arithmetic and a
// compare; the object replaced between calls, and a read before the binding's initialisation,
// whose guard leaves the fast path.
const Case SLOT_CASES[] = {
    {"captured bindings read into the next instruction's operand, replaced between calls, read before initialisation",
     "function mk(s) { var o = { p: s, q: [s, s + 1] }, f = function (x) { return x + s; }, n = s * 2, t = 'k' + s, a = [s, 2, 3], z = 0.5 + s; "
     "  return function (i) { var r = o.p + o.q[1] + f(i) + n + t.length + a[i % 3] + z; if (n > i) r += 1; z += 1; o = i % 50 == 49 ? { p: 'x', q: [0, 'y'] } : o; return r; }; } "
     "function tdz(i) { var g = function () { return v; }; if (i % 97 == 96) return 'early:' + (function () { try { return g(); } catch (e) { return e.name; } })(); let v = i; return g(); } "
     "var h = mk(3), out = [], tz = []; "
     "for (var i = 0; i < 300; i++) { var r = h(i); if (i % 49 == 0 || i % 50 == 49) out.push(r); var d = tdz(i); if (typeof d === 'string') tz.push(d); } "
     "print(out.join(' ')); print(tz.join(' ')); ",
     "25.5 121.5 xy101623101.5 xy102623102.5 xy150623150.5 xy152623152.5 xy199622199.5 xy202622202.5 xy248623248.5 xy252623252.5 xy297623297.5 xy302623302.5\nearly:ReferenceError early:ReferenceError early:ReferenceError\n"},
};

// For turn 0 of h with s = 3 the parts are 3, 4, 3, 6, 2, 3 and z = 3.5, together 24.5, and n > i
// adds 1, giving 25.5. Each call raises the captured z by 1, so turn 49 sees 52.5 and gives 121.5.
// At the end of that turn o is replaced by an object holding strings, and turn 98 gives
// "xy101623101.5": from the first addition on the sum is text, and the numbers 101, 6, 2, 3 and
// 101.5 are appended one by one.
TEST(JitFn, CapturedReadsIntoTheNextOperandAgreeInEveryTier) { tier_cases::check_all(SLOT_CASES, true); }

// The function tdz calls g before the statement let v = i has run on the turns where i % 97 is 96,
// which are 96, 193 and 290. Reading v then throws a ReferenceError, caught inside and returned as
// text, so the second line holds three such words. On the other turns the same g is called after
// the initialisation and returns i. The read in g is thus one site that nearly always finds a
// value, and the guard for the unset binding has to stay in place for the rare turn.
TEST(JitFn, CapturedReadsIntoTheNextOperandAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(SLOT_CASES); }

// Name reads, prototype hits and length reads whose value the next instruction takes from RAX:
// globals of the global object (read at the top level and from functions, one an accessor, one
// deleted so that its read throws), top-level lexical bindings, bindings of an outer function,
// each replaced midway; prototype methods and values replaced, turned into a getter; an array's
// length past 2^31 - 1, whose box is a guard; reads in a generator and an async function.
const Case HAND_ON_CASES[] = {
    {"global, lexical and outer reads into the next operand, replaced, deleted and turned into accessors",
     "var g = 3, go = { p: 4, f: function (x) { return x + 1; } }, gs = 'abc', out = []; "
     "let lx = 10, lo = { q: 5 }; "
     "gd = 2; "
     "Object.defineProperty(this, 'acc', { get: function () { return 7; }, configurable: true }); "
     "function top(i) { return g + go.p + go.f(i) + gs.length + lx + lo.q + gd * 2 + (g < i ? 1 : 0); } "
     "function mk() { var c = 2, d = [1, 2]; return function (i) { return c * i + d.length + (function () { return g + lx + gd; })(); }; } "
     "var inner = mk(); "
     "for (var i = 0; i < 400; i++) { "
     "var r = top(i) + inner(i) + (i % 100 == 99 ? acc + gd : 0) + (g > i ? gs : lx); "
     "if (i == 150) g = 'G'; "
     "if (i == 200) go = { p: 'P', f: function (x) { return 'f' + x; } }; "
     "if (i == 250) lx = 0.5; "
     "if (i == 300) { delete globalThis.acc; Object.defineProperty(this, 'acc', { value: 8, writable: true, configurable: true }); } "
     "if (i == 350) { delete globalThis.gd; try { top(i); } catch (e) { out.push(e.name); } globalThis.gd = -1; } "
     "if (i % 37 == 0 || (i >= 148 && i <= 152) || i == 399) out.push(r); "
     "} "
     "print(out.join(' ')); ",
     "47abc 169 280 391 502 505 508 G4152310540304G102010 G4153310540306G102010 G4186310540372G102010 GPf222310540446G102010 GPf25930.5540520G0.5200.5 GPf29630.5540594G0.5200.5 GPf33330.5540668G0.5200.5 ReferenceError GPf37030.55-20742G0.5-100.5 GPf39930.55-20800G0.5-170.5\n"},
    {"prototype hits and lengths into the next operand, replaced and grown past 2^31 - 1, in generators and async functions",
     "function P() {} P.prototype.m = function (x) { return x * 2; }; P.prototype.v = 5; "
     "function Q() { this.own = 1; } Q.prototype = Object.create(P.prototype); "
     "var ps = [new P(), new Q()], out = []; "
     "for (var i = 0; i < 400; i++) { "
     "var o = ps[i & 1]; "
     "var r = o.m(i) + o.v + (o.v < i ? 1 : 0); "
     "if (i == 200) P.prototype.v = 'V'; "
     "if (i == 260) Object.defineProperty(P.prototype, 'v', { get: function () { return 9; } }); "
     "if (i == 320) P.prototype.m = function (x) { return 'm' + x; }; "
     "if (i % 41 == 0 || i == 201 || i == 261 || i == 321 || i == 399) out.push(r); "
     "} "
     "var a = [1, 2, 3], s = 'hello', t = 0; "
     "for (var j = 0; j < 300; j++) { "
     "if (j == 150) a.push(4, 5); "
     "if (j == 200) { a = []; a.length = 2147483648; } "
     "var n = a.length; if (n > 2) t += n; else t += 1; "
     "t += s.length < j ? 1 : 0; "
     "} "
     "print(out.join(' ')); print(t); "
     "function* gen(n) { for (var k = 0; k < n; k++) yield g2 + ps.length + a.length; } "
     "var g2 = 1, sum = ''; "
     "for (var v of gen(5)) { sum += v + ','; g2++; } "
     "async function af() { var x = 0; for (var k = 0; k < 3; k++) { x += await g2 + a.length; } return x; } "
     "af().then(function (v) { print(sum + ' ' + v); }); ",
     "5 88 170 252 334 402V0 410V0 492V0 532 584 m32191 m32891 m36991 m39991\n214748365794\n2147483651,2147483652,2147483653,2147483654,2147483655, 6442450962\n"},
};

// On turn 0 top adds 3, 4, 1, 3, 10, 5 and 4 to 30, and inner adds 0, 2 and 15 to 17; g > 0 then
// appends gs, giving "47abc". On turn 37 the parts are 68 and 91, and lx adds 10, giving 169.
// After turn 150 g is 'G', so from the first operand on the sum is text. When gd is deleted on
// turn 350, top fails with a ReferenceError, and the -1 stored next is read on turn 370 as the -2
// that gd * 2 contributes.
TEST(JitFn, ReadsHandedOnInRaxAgreeInEveryTier) { tier_cases::check_all(HAND_ON_CASES, true); }

// In the second row the array's length is 3 for 150 turns, 5 for 50 and 2147483648 for 100, which
// adds 450, 250 and 214748364800; s.length < j holds for j from 6 to 299 and adds 294, so the
// total is 214748365794. The big length no longer fits a signed 32-bit number. The generator reads
// g2 afresh on each step, so its values climb from 2147483651 by one, and the async function,
// started after the loop has raised g2 to 6, returns 3 * (6 + 2147483648) = 6442450962.
TEST(JitFn, ReadsHandedOnInRaxAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(HAND_ON_CASES); }

// Translated after the sites ran, so that the reads take the forms their caches showed.
TEST(JitFn, ReadsHandedOnInRaxAgreeWhenTranslatedLate) { tier_cases::check_translated_late(HAND_ON_CASES, {16, 64}); }

// Call sites whose callee's body the site runs itself (method reads of this or an argument: own
// properties, array lengths and elements; compares of two such reads; constants; stores of bit
// operators on fields, globals and arguments; short bodies with forward jumps on compares of
// reads and globals): every way off the site's fast path (getters and
// setters, deleted keys and globals, other receivers, arrays with holes or a read-only length,
// proxies, primitives, doubles and strings, frozen objects, a reassigned callee, missing
// arguments, throwing reads, the depth limit, a site that stops trying after its misses) agrees.
const Case INLINE_CASES[] = {
    {"method reads of this along a chain while the receiver, its keys, its arrays and the method change",
     "function C(x) { this.x = x; this.elms = [1, 2, 3]; } "
     "C.prototype.get = function () { return this.x; }; "
     "C.prototype.size = function () { return this.elms.length; }; "
     "C.prototype.at = function (i) { return this.elms[i]; }; "
     "C.prototype.deep = function () { return this.elms.o.v; }; "
     "function D() { this.elms = [\"d0\", \"d1\"]; } "
     "Object.defineProperty(D.prototype, 'x', { get: function () { return 'gx'; } }); "
     "D.prototype.get = C.prototype.get; "
     "D.prototype.size = C.prototype.size; "
     "D.prototype.at = C.prototype.at; "
     "var out = [], c = new C(5), d = new D(), k = new C(7); "
     "k.elms = { length: 'L', 0: 'z', o: { v: 'ov' } }; "
     "c.elms.o = { v: 'cv' }; "
     "for (var i = 0; i < 300; i++) { "
     "  var r = i % 50 == 7 ? d : i % 50 == 9 ? k : c; "
     "  if (i == 100) delete c.x; "
     "  if (i == 120) c.x = 'back'; "
     "  if (i == 140) c.elms.push(4); "
     "  if (i == 160) Object.defineProperty(c.elms, 'length', { writable: false }); "
     "  if (i == 230) C.prototype.get = function () { return \"new\"; }; "
     "  if (i == 200) c.elms = [ , 'b']; "
     "  if (i == 180) Object.defineProperty(c, 'x', { get: function () { return 'own getter'; }, configurable: true }); "
     "  if (i == 240) c.elms = new Proxy(['p0', 'p1'], {}); "
     "  var v = [r.get(), r.size(), r.at(1), r.at(), r.at(-1), r.at(1.5), r.at('1'), r.at(0, 9)]; "
     "  if (r.elms && r.elms.o) v.push(r.deep()); "
     "  if (i % 20 == 0 || i % 100 == 7 || i % 100 == 59) out.push(v.join('/')); "
     "} "
     "print(out.join(' ')); ",
     "5/3/2////2/1/cv gx/2/d1////d1/d0 5/3/2////2/1/cv 5/3/2////2/1/cv 7/L//////z/ov 5/3/2////2/1/cv 5/3/2////2/1/cv /3/2////2/1/cv gx/2/d1////d1/d0 back/3/2////2/1/cv back/4/2////2/1/cv 7/L//////z/ov back/4/2////2/1/cv own getter/4/2////2/1/cv own getter/2/b////b/ gx/2/d1////d1/d0 own getter/2/b////b/ new/2/p1////p1/p0 new/L//////z/ov new/2/p1////p1/p0 new/2/p1////p1/p0\n"},
    {"strict callees of primitives, missing and extra arguments, reads that throw",
     "'use strict'; "
     "var P = { get: function () { return this.x; }, len: function (a) { return a.length; }, fst: function (a, b) { return b.q; } }; "
     "Number.prototype.x = 'nx'; "
     "String.prototype.x = 'sx'; "
     "Number.prototype.get = P.get; "
     "String.prototype.get = P.get; "
     "var out = []; "
     "for (var i = 0; i < 200; i++) { "
     "  var n = i, s = 'ab' + i, o = { x: i, get: P.get }; "
     "  var v = [o.get(), P.len([i, i]), P.len('abc'), P.fst(1, { q: i }), i % 3 ? 1 : (5).get(), i % 3 ? 2 : s.get()]; "
     "  try { v.push(P.fst(1)); } catch (e) { v.push(e.constructor.name); } "
     "  try { v.push(P.len(null)); } catch (e) { v.push(e.constructor.name); } "
     "  try { v.push(P.get.call(undefined)); } catch (e) { v.push(e.constructor.name); } "
     "  if (i % 60 == 0) out.push(v.join('/')); "
     "} "
     "print(out.join(' ')); ",
     "0/2/3/0/nx/sx/TypeError/TypeError/TypeError 60/2/3/60/nx/sx/TypeError/TypeError/TypeError 120/2/3/120/nx/sx/TypeError/TypeError/TypeError 180/2/3/180/nx/sx/TypeError/TypeError/TypeError\n"},
    {"a reassigned callee, an arrow, and the depth limit reached at a site that runs its callee",
     "var o = { x: 1, get: function () { return this.x; } }; "
     "var f = function () { return this.x; }; "
     "var self = { x: 'self' }; "
     "var arrow = (function () { return () => this.x; }).call(self); "
     "var g = { x: 'g', m: arrow }; "
     "var cnt = 0; "
     "function rec(n) { cnt += o.get(); try { return rec(n + 1); } catch (e) { return e instanceof RangeError; } } "
     "var out = []; "
     "for (var i = 0; i < 100; i++) { "
     "  var v = [g.m()]; "
     "  if (i == 50) o.get = f; "
     "  if (i == 60) o.get = 7; "
     "  try { v.push(o.get()); } catch (e) { v.push(e.constructor.name); } "
     "  if (i % 25 == 0) out.push(v.join('/')); "
     "} "
     "o.get = function () { return this.x; }; "
     "out.push(rec(0), cnt > 100); "
     "print(out.join(' ')); ",
     "self/1 self/1 self/1 self/TypeError true true\n"},
    {"generator, async and class callees whose bodies read this as a method's does",
     "var K = class { constructor() { this.x = 1; } }; "
     "var o = { x: 3, g: function* () { return this.x; }, a: async function () { return this.x; }, "
     "m: function () { return this.x; }, k: K }; "
     "var out = []; "
     "for (var i = 0; i < 300; i++) { var r1 = o.g(), r2 = o.a(), r3 = o.m(), r4; "
     "try { r4 = o.k(); } catch (e) { r4 = e.constructor.name; } "
     "if (i % 100 == 0) out.push(typeof r1, r1.next().value, r2 instanceof Promise, r3, r4); } "
     "print(out.join()); ",
     "object,3,true,3,TypeError,object,3,true,3,TypeError,object,3,true,3,TypeError\n"},
    {"compares of two read chains while the values turn to doubles, strings and getters and the reads fail",
     "var Str = { stronger: function (a, b) { return a.s < b.s; }, weaker: function (a, b) { return a.s > b.s; }, "
     "le: function (a, b) { return a.s <= b.s; }, ge: function (a, b) { return a.s >= b.s; }, "
     "deep: function (a) { return a.o.v < this.lim.length; }, lim: [1, 2, 3] }; "
     "function C(s) { this.s = s; this.o = { v: s }; } "
     "C.prototype.lt = function () { return this.s < this.o.v; }; "
     "var out = [], x = new C(1), y = new C(2), g = new C(0); "
     "Object.defineProperty(g, 's', { get: function () { return 9; } }); "
     "for (var i = 0; i < 400; i++) { "
     "  var b = i % 50 == 3 ? new C(1.5) : i % 50 == 5 ? new C('10') : i % 50 == 7 ? g : i % 50 == 9 ? new Proxy(y, {}) : y; "
     "  if (i == 200) y.s = 2.5; "
     "  if (i == 220) y.s = 2; "
     "  if (i == 300) Str.le = function (a, b) { return 'le'; }; "
     "  if (i == 320) x.o.v = -1; "
     "  var v = [Str.stronger(x, b), Str.weaker(x, b), Str.le(b, y), Str.ge(b, y), Str.deep(b), x.lt(), b.lt && b.lt()]; "
     "  try { v.push(Str.stronger(x)); } catch (e) { v.push(e.constructor.name); } "
     "  try { v.push(Str.weaker(null, x)); } catch (e) { v.push(e.constructor.name); } "
     "  if (i % 100 == 0 || i % 100 == 3 || i % 100 == 5 || i % 100 == 7 || i % 100 == 9 || i == 210) out.push(v.join('/')); "
     "} "
     "print(out.join(' ')); ",
     "true/false/true/true/true/false/false/TypeError/TypeError true/false/true/false/true/false/false/TypeError/TypeError true/false/false/true/false/false/false/TypeError/TypeError true/false/false/true/true/false/false/TypeError/TypeError "
     "true/false/true/true/true/false/false/TypeError/TypeError true/false/true/true/true/false/false/TypeError/TypeError true/false/true/false/true/false/false/TypeError/TypeError true/false/false/true/false/false/false/TypeError/TypeError "
     "true/false/false/true/true/false/false/TypeError/TypeError true/false/true/true/true/false/false/TypeError/TypeError true/false/true/true/true/false/false/TypeError/TypeError true/false/true/false/true/false/false/TypeError/TypeError "
     "true/false/false/true/false/false/false/TypeError/TypeError true/false/false/true/true/false/false/TypeError/TypeError true/false/true/true/true/false/false/TypeError/TypeError true/false/true/true/true/false/false/TypeError/TypeError "
     "true/false/le/true/true/false/false/TypeError/TypeError true/false/le/false/true/false/false/TypeError/TypeError true/false/le/true/false/false/false/TypeError/TypeError true/false/le/true/true/false/false/TypeError/TypeError "
     "true/false/le/true/true/false/false/TypeError/TypeError\n"},
    {"constant and empty bodies: generators, async functions, classes, destructured and defaulted parameters",
     "function K() {} "
     "K.prototype.yes = function () { return true; }; "
     "K.prototype.none = function () {}; "
     "K.prototype.num = function () { return 7; }; "
     "K.prototype.str = function () { return 's'; }; "
     "var o = new K(), q = { g: function* () { return 1; }, a: async function () {}, k: class { }, "
     "d: function ({ x }) { return 2; }, f: function (a = this.n) { return 3; }, n: 'n' }; "
     "var out = [], cnt = 0; "
     "function rec(n) { cnt += o.num(); try { return rec(n + 1); } catch (e) { return e instanceof RangeError; } } "
     "for (var i = 0; i < 300; i++) { "
     "  if (i == 150) K.prototype.num = function () { return 8; }; "
     "  var v = [o.yes(), o.none(), o.num(), o.str(), typeof q.g(), q.a() instanceof Promise, q.f()]; "
     "  try { v.push(q.k()); } catch (e) { v.push(e.constructor.name); } "
     "  try { v.push(q.d()); } catch (e) { v.push(e.constructor.name); } "
     "  v.push(q.d({})); "
     "  if (i % 100 == 0) out.push(v.join('/')); "
     "} "
     "out.push(rec(0), cnt > 100); "
     "print(out.join(' ')); ",
     "true//7/s/object/true/3/TypeError/TypeError/2 true//7/s/object/true/3/TypeError/TypeError/2 "
     "true//8/s/object/true/3/TypeError/TypeError/2 true true\n"},
    {"stores of bit operators on fields, globals and arguments while the globals, receivers and properties change",
     "A = 1; var B = 4, NB = ~B; "
     "function T() { this.state = 0; this.link = null; } "
     "T.prototype.run = function () { this.state = this.state | A; }; "
     "T.prototype.held = function () { this.state = this.state | B; }; "
     "T.prototype.nh = function () { this.state = this.state & NB; }; "
     "T.prototype.x = function () { this.state = this.state ^ B; }; "
     "T.prototype.set = function () { this.state = A; }; "
     "T.prototype.put = function (v) { this.state = v; }; "
     "T.prototype.or2 = function (v) { this.state = v | this.link.m; }; "
     "function mk(w) { return [function () { this.state = this.state | A; }, function () { return w; }]; } "
     "T.prototype.inner = mk(1)[0]; "
     "var t = new T(), u = new T(), out = []; "
     "t.link = { m: 16 }; "
     "for (var i = 0; i < 600; i++) { "
     "  var r = i % 40 == 3 ? u : t; "
     "  if (r === t) t.state = i; "
     "  var s1, s2, s3, s4, s5, s6, s7, s8; "
     "  try { "
     "    r.run(); s1 = r.state; r.held(); s2 = r.state; r.nh(); s3 = r.state; r.x(); s4 = r.state; "
     "    r.put(i); s6 = r.state; r.put('p'); s7 = r.state; r.inner(); s8 = r.state; r.set(); s5 = r.state; "
     "  } catch (e) { s5 = e.constructor.name + r.state; } "
     "  try { r.or2(i); } catch (e) { s8 += e.constructor.name; } "
     "  if (i == 100) A = 2.5; "
     "  if (i == 110) A = 1; "
     "  if (i == 120) B = '4'; "
     "  if (i == 130) B = 4; "
     "  if (i == 140) t.link.m = { valueOf: function () { out.push('vo'); return 32; } }; "
     "  if (i == 150) t.link.m = 2 * 1024 * 1024 * 1024 + 3; "
     "  if (i == 200) Object.defineProperty(t, 'state', { get: function () { return 3; }, set: function (v) { out.push('set' + v); }, configurable: true }); "
     "  if (i == 201) { delete t.state; t.state = 9; } "
     "  if (i == 300) Object.defineProperty(t, 'state', { writable: false }); "
     "  if (i == 320) Object.defineProperty(t, 'state', { writable: true }); "
     "  if (i == 350) Object.defineProperty(t, 'state', { enumerable: false }); "
     "  if (i == 400) delete globalThis.A; "
     "  if (i == 402) A = 1; "
     "  if (i == 450) Object.defineProperty(globalThis, 'A', { get: function () { return 64; }, configurable: true }); "
     "  if (i % 100 == 0 || i == 3 || i == 101 || i == 121 || i == 141 || i == 151 || i == 201 || i == 301 || i == 351 || i == 401 || i == 403 || i == 451) "
     "    out.push([s1, s2, s3, s4, s5, s6, s7, s8, r.state].join('/')); "
     "} "
     "print(out.join(' ')); ",
     "1/5/1/5/1/0/p/1/16 1/5/1/5/1/3/p/1TypeError/1 101/101/97/101/1/100/p/1/116 "
     "103/103/99/103/2.5/101/p/2/117 121/125/121/125/1/121/p/1/121 vo 141/141/137/141/1/141/p/1/173 "
     "vo vo vo vo vo vo vo vo vo 151/151/147/151/1/151/p/1/-2147483497 201/205/201/205/1/200/p/1/3 "
     "set201 set3 set7 set3 set7 set201 setp set3 set1 set-2147483445 3/3/3/3/3/3/3/3/9 "
     "301/301/297/301/1/300/p/1/-2147483345 "
     "-2147483345/-2147483345/-2147483345/-2147483345/-2147483345/-2147483345/-2147483345/-2147483345/-2147483345 "
     "351/351/347/351/1/351/p/1/-2147483297 401/405/401/405/1/400/p/1/-2147483245 "
     "401/405/401/405/ReferenceError401/400/p/1/-2147483245 1/5/1/5/1/403/p/1TypeError/1 "
     "451/455/451/455/64/451/p/64/-2147483197 500/500/496/500/64/500/p/64/-2147483145\n"},
    {"strict stores of a callee run at its site: primitives, frozen and non-extensible receivers, setters on the prototype",
     "'use strict'; "
     "var K = 8; "
     "var P = { mark: function () { this.f = this.f | K; }, put: function (v) { this.g = v; } }; "
     "function O() { this.f = 1; this.g = 0; } "
     "O.prototype.mark = P.mark; "
     "O.prototype.put = P.put; "
     "Number.prototype.mark = P.mark; "
     "var o = new O(), fr = Object.freeze(new O()), ne = Object.preventExtensions({ g: 1, put: P.put }); "
     "var pn = 0, pr = Object.create({ set g(v) { pn += v; }, put: P.put, mark: P.mark }); "
     "var out = []; "
     "for (var i = 0; i < 200; i++) { "
     "  var v = []; "
     "  for (var r of [o, fr, ne, pr]) { "
     "    try { r.mark(); v.push(r.f); } catch (e) { v.push(e.constructor.name); } "
     "    try { r.put(i); v.push(r.g); } catch (e) { v.push(e.constructor.name); } "
     "  } "
     "  if (i % 50 == 0) out.push(v.join('/')); "
     "} "
     "print(out.join(' '), pn); ",
     "9/0/TypeError/TypeError/TypeError/0/8/ 9/50/TypeError/TypeError/TypeError/50/8/ "
     "9/100/TypeError/TypeError/TypeError/100/8/ 9/150/TypeError/TypeError/TypeError/150/8/ 19900\n"},
    {"bodies with one test or two: or of compares, choices by a global's field, equalities, while values and globals change",
     "HELD = 4; SUSP = 2; Dir = { F: 1, B: -1, N: 0 }; "
     "function T(s) { this.state = s; this.dir = 1; this.v1 = 'a'; this.v2 = 'b'; } "
     "T.prototype.hos = function () { return (this.state & HELD) != 0 || (this.state == SUSP); }; "
     "T.prototype.out = function () { return (this.dir == Dir.F) ? this.v2 : this.v1; }; "
     "T.prototype.big = function (x) { return x > this.state ? x : this.state; }; "
     "T.prototype.same = function (x) { if (x === this.state) return 1; return x !== this.dir ? this.v1.length : 3; }; "
     "function mk(k) { return function () { return this.state == SUSP ? k : 0; }; } "
     "T.prototype.near = mk(5); "
     "T.prototype.touch = function () { this.v1; return this.dir >= 1 ? 2 : -2; }; "
     "var got = 0; "
     "var out = [], ts = [new T(0), new T(2), new T(4), new T(6), new T(1)]; "
     "for (var i = 0; i < 1500; i++) { "
     "  var t = ts[i % 5]; "
     "  if (i == 500) HELD = 'x'; "
     "  if (i == 550) HELD = 4; "
     "  if (i == 600) Dir.F = -1; "
     "  if (i == 650) ts[1].dir = 1.5; "
     "  if (i == 700) Object.defineProperty(ts[2], 'v2', { get: function () { return 'g'; } }); "
     "  if (i == 720) Object.defineProperty(ts[3], 'v1', { get: function () { got++; return 'h'; } }); "
     "  if (i == 750) ts[3].state = '6'; "
     "  if (i == 800) delete globalThis.Dir; "
     "  if (i == 850) globalThis.Dir = { F: 1 }; "
     "  if (i == 900) Object.defineProperty(globalThis, 'SUSP', { get: function () { return 1; } }); "
     "  if (i == 950) ts[4].v1 = [1, 2]; "
     "  t.dir = i % 3 == 0 ? -1 : t.dir; "
     "  var r = [t.hos(), t.big(i % 7), t.same(i % 7), t.near(), t.touch()]; "
     "  try { r.push(t.out()); } catch (e) { r.push(e.constructor.name); } "
     "  if (i % 50 < 5) out.push(r.join('/')); "
     "} "
     "print(out.join(' '), got); ",
     "false/0/1/0/-2/a true/2/3/5/2/b true/4/1/0/2/b true/6/1/0/-2/a false/4/1/0/2/b false/1/1/0/-2/a "
     "true/2/1/5/-2/a true/4/1/0/-2/a true/6/1/0/-2/a false/5/1/0/-2/a false/2/1/0/-2/a "
     "true/3/1/5/-2/a true/4/1/0/-2/a true/6/1/0/-2/a false/6/1/0/-2/a false/3/1/0/-2/a "
     "true/4/1/5/-2/a true/5/1/0/-2/a true/6/1/0/-2/a false/1/1/0/-2/a false/4/1/0/-2/a "
     "true/5/1/5/-2/a true/6/1/0/-2/a true/6/1/0/-2/a false/1/1/0/-2/a false/5/1/0/-2/a "
     "true/6/1/5/-2/a true/4/1/0/-2/a true/6/1/0/-2/a false/2/1/0/-2/a false/6/1/0/-2/a "
     "true/2/1/5/-2/a true/4/1/0/-2/a true/6/1/0/-2/a false/3/1/0/-2/a false/0/1/0/-2/a "
     "true/2/1/5/-2/a true/4/1/0/-2/a true/6/1/0/-2/a false/4/1/0/-2/a false/1/1/0/-2/a "
     "true/2/1/5/-2/a true/4/1/0/-2/a true/6/1/0/-2/a false/5/1/0/-2/a false/2/1/0/-2/a "
     "true/3/1/5/-2/a true/4/1/0/-2/a true/6/1/0/-2/a false/6/1/0/-2/a false/3/1/0/-2/a "
     "true/4/1/5/-2/a false/5/1/0/-2/a false/6/1/0/-2/a false/1/1/0/-2/a false/4/1/0/-2/a "
     "true/5/1/5/-2/a true/6/1/0/-2/a true/6/1/0/-2/a false/1/1/0/-2/a false/5/1/0/-2/b "
     "true/6/1/5/-2/b true/4/1/0/-2/b true/6/1/0/-2/b false/2/1/0/-2/b false/6/1/0/-2/b "
     "true/2/1/5/-2/b true/4/1/0/-2/b true/6/1/0/-2/b false/3/1/0/-2/b false/0/1/0/-2/b "
     "true/2/1/5/-2/b true/4/1/0/-2/g true/6/1/0/-2/b false/4/1/0/-2/b false/1/1/0/-2/b "
     "true/2/1/5/-2/b true/4/1/0/-2/g true/6/1/0/-2/b false/5/1/0/-2/b false/2/1/0/-2/ReferenceError "
     "true/3/1/5/-2/ReferenceError true/4/1/0/-2/ReferenceError true/6/1/0/-2/ReferenceError "
     "false/6/1/0/-2/ReferenceError false/3/1/0/-2/a true/4/1/5/-2/a true/5/1/0/-2/a true/6/1/0/-2/h "
     "false/1/1/0/-2/a false/4/1/0/-2/a false/5/1/0/-2/a true/6/1/0/-2/a true/6/1/0/-2/h "
     "true/1/1/5/-2/a false/5/1/0/-2/a false/6/1/0/-2/a true/4/1/0/-2/a true/6/1/0/-2/h "
     "true/2/2/5/-2/1,2 false/6/1/0/-2/a false/2/1/0/-2/a true/4/1/0/-2/a true/6/1/0/-2/h "
     "true/3/2/5/-2/1,2 false/0/1/0/-2/a false/2/1/0/-2/a true/4/1/0/-2/a true/6/1/0/-2/h "
     "true/4/2/5/-2/1,2 false/1/1/0/-2/a false/2/1/0/-2/a true/4/1/0/-2/a true/6/1/0/-2/h "
     "true/5/2/5/-2/1,2 false/2/1/0/-2/a false/3/1/0/-2/a true/4/1/0/-2/a true/6/1/0/-2/h "
     "true/6/2/5/-2/1,2 false/3/1/0/-2/a false/4/1/0/-2/a true/5/1/0/-2/a true/6/1/0/-2/h "
     "true/1/2/5/-2/1,2 false/4/1/0/-2/a false/5/1/0/-2/a true/6/1/0/-2/a true/6/1/0/-2/h "
     "true/1/1/5/-2/1,2 false/5/1/0/-2/a false/6/1/0/-2/a true/4/1/0/-2/a true/6/1/0/-2/h "
     "true/2/2/5/-2/1,2 false/6/1/0/-2/a false/2/1/0/-2/a true/4/1/0/-2/a true/6/1/0/-2/h "
     "true/3/2/5/-2/1,2 false/0/1/0/-2/a false/2/1/0/-2/a true/4/1/0/-2/a true/6/1/0/-2/h "
     "true/4/2/5/-2/1,2 false/1/1/0/-2/a false/2/1/0/-2/a true/4/1/0/-2/a true/6/1/0/-2/h "
     "true/5/2/5/-2/1,2 441\n"},
    {"bodies of compares and bit operators with small-integer constants, constants read behind a jump, "
     "two reads of one receiver, while the receivers, fields and layouts change",
     "function T(a, b, f) { this.a = a; this.b = b; this.f = f; } "
     "T.prototype.lo = function () { return this.a < 10; }; "
     "T.prototype.klo = function () { return 3 < this.a; }; "
     "T.prototype.both = function () { return this.a > 0 && this.b < 10; }; "
     "T.prototype.pick = function () { var k = 5; if (this.a > 1) return k; return this.b < k; }; "
     "T.prototype.ab = function () { return this.a < this.b; }; "
     "T.prototype.msk = function () { return (this.f & 6) == 2; }; "
     "T.prototype.neg = function () { return (this.f & -4) != 8 || this.f == 13; }; "
     "T.prototype.wide = function () { return (this.f & 0x7fffffff) >= this.a; }; "
     "T.prototype.half = function () { return this.a < 1.5; }; "
     "T.prototype.ors = function () { return (this.f | 1) == (this.f ^ 5); }; "
     "T.prototype.one = function () { return this.a == 1 ? this.b : this.f; }; "
     "var P = { get b() { return 'gb'; } }; "
     "function U(a) { this.a = a; this.f = 3; } "
     "U.prototype = Object.create(P); "
     "U.prototype.lo = T.prototype.lo; U.prototype.ab = T.prototype.ab; U.prototype.pick = T.prototype.pick; "
     "U.prototype.both = T.prototype.both; U.prototype.msk = T.prototype.msk; U.prototype.one = T.prototype.one; "
     "var ts = [new T(1, 2, 3), new T(20, 5, 14), new T(-3, 40, 2), new T(2.5, 9, -1), new U(4), new T('7', '12', 9), new T(0, 0, 0x7fffffff)]; "
     "var out = []; "
     "for (var i = 0; i < 1400; i++) { "
     "  var t = ts[i % 7]; "
     "  if (i == 700) ts[0].a = 11; "
     "  if (i == 800) ts[1].f = 2.5; "
     "  if (i == 900) Object.defineProperty(ts[2], 'b', { get: function () { return 100; } }); "
     "  if (i == 1000) delete ts[3].b; "
     "  if (i == 1100) ts[6].a = -0; "
     "  var r = [t.lo(), t.ab(), t.pick(), t.both(), t.msk(), t.one()]; "
     "  if (t instanceof T) r.push(t.klo(), t.neg(), t.wide(), t.half(), t.ors()); "
     "  if (i % 200 < 7) out.push(r.map(function (x) { return x === true ? 't' : x === false ? 'f' : x; }).join('')); "
     "} "
     "print(out.join(' ')); ",
     "ttttt2ftttf ff5tf14ttfff ttfft2ftttf tt5tf-1fttff tf5ft3 tf5ff9tftff tftff2147483647ftttf tf5ft3 "
     "tf5ff9tftff tftff2147483647ftttf ttttt2ftttf ff5tf14ttfff ttfft2ftttf tt5tf-1fttff ff5tf14ttfff "
     "ttfft2ftttf tt5tf-1fttff tf5ft3 tf5ff9tftff tftff2147483647ftttf ttttt2ftttf tf5ff9tftff "
     "tftff2147483647ftttf ttttt2ftttf ff5tf14ttfff ttfft2ftttf tt5tf-1fttff tf5ft3 ttfft2ftttf "
     "tt5tf-1fttff tf5ft3 tf5ff9tftff tftff2147483647ftttf ff5tt3ttfff ff5tt2.5ttfff tftff2147483647ftttf "
     "ff5tt3ttfff ff5tt2.5ttfff ttfft2ftttf tf5ff-1fttff tf5ft3 tf5ff9tftff tf5ff-1fttff tf5ft3 "
     "tf5ff9tftff tftff2147483647ftttf ff5tt3ttfff ff5tt2.5ttfff ttfft2ftttf\n"},
    {"the value of a body run in place tested by the jump behind the call: true, false, numbers, strings, null, "
     "in loop conditions and a do-while back-edge",
     "function Q(v) { this.v = v; this.w = 2; } "
     "Q.prototype.ok = function () { return this.v < 5; }; "
     "Q.prototype.val = function () { return this.v; }; "
     "Q.prototype.nw = function () { return this.w != 2 || this.v == 0; }; "
     "var qs = [new Q(1), new Q(7), new Q(0), new Q('x'), new Q(null), new Q(3.5)]; "
     "var out = [], n = 0; "
     "for (var i = 0; i < 600; i++) { "
     "  var q = qs[i % 6], s = ''; "
     "  if (q.ok()) s += 'a'; else s += 'b'; "
     "  if (!q.ok()) s += 'c'; "
     "  if (q.val()) s += 'd'; "
     "  if (q.nw()) s += 'e'; else if (q.val()) s += 'f'; "
     "  while (q.ok() && n < i) n += 3; "
     "  var k = 0; do { k++; } while (q.nw() && k < 3); "
     "  s += k; "
     "  if (i == 300) qs[1].w = 3; "
     "  if (i == 400) qs[0].v = true; "
     "  if (i == 450) qs[2].v = -0; "
     "  if (i % 60 < 6) out.push(s); "
     "} "
     "print(out.join(' '), n); ",
     "adf1 bcdf1 ae3 bcdf1 a1 adf1 adf1 bcdf1 ae3 bcdf1 a1 adf1 adf1 bcdf1 ae3 bcdf1 a1 adf1 adf1 bcdf1 "
     "ae3 bcdf1 a1 adf1 adf1 bcdf1 ae3 bcdf1 a1 adf1 adf1 bcde3 ae3 bcdf1 a1 adf1 adf1 bcde3 ae3 bcdf1 a1 "
     "adf1 adf1 bcde3 ae3 bcdf1 a1 adf1 adf1 bcde3 ae3 bcdf1 a1 adf1 adf1 bcde3 ae3 bcdf1 a1 adf1 600\n"},
    {"a site whose callee's reads keep missing stops running it, and still calls it",
     "function C(e) { this.elms = e; } "
     "C.prototype.at = function (i) { return this.elms[i]; }; "
     "var t = new C(new Uint8Array([5, 6, 7])), a = new C([1, 2, 3]), s = 0; "
     "for (var i = 0; i < 3000; i++) { var r = i < 10 || i > 2000 ? a : t; s += r.at(i % 3); } "
     "print(s); ",
     "13964\n"},
    {"a site that runs its callee meets one callee ten times, drops it, then meets fresh callees of another body "
     "made where collections freed it",
     "function mkx() { return function () { return this.x; }; } "
     "function mky() { return function () { return this.y; }; } "
     "var o = { x: 'x', y: 'y', m: null }, f = null, ys = [], s = ''; "
     "for (var i = 0; i < 1200; i++) { "
     "  var ph = i % 20; "
     "  if (ph == 0) f = mkx(); "
     "  if (ph == 10 && i > 200) { f = null; ys = []; for (var k = 0; k < 10; k++) ys.push(mky()); } "
     "  o.m = f != null ? f : ys[ph - 10]; "
     "  s += o.m(); "
     "  o.m = null; "
     "} "
     "print(s.length, s.split('y').length - 1, s.slice(190, 230)); ",
     "1200 500 xxxxxxxxxxxxxxxxxxxxyyyyyyyyyyxxxxxxxxxx\n"},
};

// A body run at the site must fail as its call would. In the row where the reads keep missing,
// turns 0 to 9 read [1, 2, 3] and give 19, turns 10 to 2000 read the typed array and give 11947,
// and the last 999 turns give 1998, together 13964. In the row of strict stores the frozen
// receiver throws for both methods, the non-extensible one has no mark and takes put, and the
// setter on the prototype receives 0 to 199, which is the 19900; g has no getter there and prints
// as nothing.
TEST(JitFn, CallSitesRunningTheirCalleeAgreeInEveryTier) { tier_cases::check_all(INLINE_CASES, true); }

// The last row fills one site with callees of one body, drops them and brings callees of another
// body that may lie at the same address. Up to turn 209 f stays set and answers x; from turn 210
// on the second half of each block of 20 calls a function of ys and must answer y. That makes 50
// blocks of 10, the 500 printed, and the piece from 190 to 230 shows 20 x, 10 y and 10 x. The
// caller clears o.m after each call, so the site's own memory does not count as a use.
TEST(JitFn, CallSitesRunningTheirCalleeAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(INLINE_CASES); }

// The same translated only after a few turns of each loop: translated at the first question, a
// site has met no callee yet and calls it; translated later, it runs the body itself.
TEST(JitFn, CallSitesRunningTheirCalleeAgreeWhenTranslatedLate) { tier_cases::check_translated_late(INLINE_CASES, {64}); }

// A call site that meets more callees than it remembers: table dispatch over six, nine, then
// fourteen functions of every entry kind (plain, strict, arrow, arguments, defaults, this), one
// replaced midway, through plain calls, keyed method calls and named method calls.
const Case CALL_WAY_CASES[] = {
    {"call sites cycling over more callees than their entries",
     "function mk(k) { "
     "switch (k % 6) { "
     "case 0: return function (x) { return x * k; }; "
     "case 1: return function (x) { 'use strict'; return this === undefined ? x + k : -1; }; "
     "case 2: return (x, y) => (y === undefined ? x - k : -2); "
     "case 3: return function (x) { return arguments.length * 100 + x + k; }; "
     "case 4: return function (x, y = k) { return x + y; }; "
     "default: return function (x) { return this && this.tag ? this.tag + k : x ^ k; }; "
     "} "
     "} "
     "var t = [], out = []; "
     "for (var k = 0; k < 14; k++) t.push(mk(k)); "
     "t.tag = 7; "
     "var s = 0, p = 0, w = 0; "
     "for (var i = 0; i < 1200; i++) { "
     "var n = i < 400 ? 6 : i < 800 ? 9 : 14; "
     "if (i === 600) t[3] = function (x) { return 1000; }; "
     "var g = t[i % n]; "
     "s += g(i); "
     "p += t[(i * 7) % n](i); "
     "var o = { tag: i & 3, m: t[(i * 5) % n] }; "
     "w += o.m(i & 15); "
     "if (i % 397 === 0) out.push(s, p, w); "
     "} "
     "print(s, p, w, out.join(',')); ",
     "1259365 325339 74489 0,0,0,72668,46859,8776,422803,318160,36163,1243901,325343,73221\n"},
    // A miss fills the slot and makes the call through the site's fast path: every kind of
    // callee at one site (bound, built-in, class constructor, generator, arrow, arguments,
    // defaults, proxy, strict), callees replaced, and recursion through distinct bodies to the
    // stack limit, where the retried fast path fails again and the executor's call throws.
    {"missed calls retried through the site",
     "function mk(k) { switch (k % 10) { "
     "case 0: return function (x) { return x + k; }; "
     "case 1: return function (x) { return x * 2 + k; }.bind(null); "
     "case 2: return Math.abs; "
     "case 3: return class { constructor(x) { this.x = x; } }; "
     "case 4: return function* (x) { yield x + k; }; "
     "case 5: return (x) => x - k; "
     "case 6: return function () { return arguments.length + k; }; "
     "case 7: return function (x, y = k * 3) { return x + y; }; "
     "case 8: return new Proxy(function (x) { return x ^ k; }, {}); "
     "default: return function (x) { 'use strict'; return this === undefined ? x + k : -1; }; } } "
     "var t = []; for (var k = 0; k < 20; k++) t.push(mk(k)); "
     "function via(f, i) { return f(i); } "
     "function one(i) { try { var r = via(t[(i * 7) % 20], i); "
     "if (typeof r === 'object' && r !== null) r = r.next().value; return r; } "
     "catch (e) { return e instanceof TypeError ? -7 : -9; } } "
     "var s = 0, out = []; "
     "for (var i = 0; i < 1500; i++) { "
     "if (i === 700) t[0] = function (x) { return 5000; }; "
     "if (i === 900) t[10] = Math.max; "
     "s = (s + one(i)) | 0; if (i % 301 === 0) out.push(s); } "
     "var d = []; "
     "for (var k = 0; k < 12; k++) d.push(new Function('d', "
     "'return function (n) { return n > 0 ? d[(n * 5) % 12](n - 1) + ' + k + ' : 0; }')(d)); "
     "function tief(n) { try { return d[0](n); } catch (e) { return e instanceof RangeError ? 'R' : 'X'; } } "
     "var q = 0; for (var i = 0; i < 300; i++) q += tief(i % 40); "
     "print(s, out.join(','), q, tief(1e6), tief(30)); ",
     "1176108 0,42630,166838,419769,766439 30434 R 160\n"},
    // A site through a table of more functions than its entries, of every kind, takes its
    // overflow and goes on filling there: callees replaced by others and by callees of the same
    // body, methods with this, and recursion through the table to the stack limit.
    {"a call site through a table of many functions",
     "var t = []; "
     "for (var k = 0; k < 300; k++) t.push(k % 50 === 7 ? Math.abs : k % 50 === 9 ? function (x) { return x - k; }.bind(null) : k % 50 === 11 ? class { constructor() {} } : k % 50 === 13 ? function* (x) { yield x; } : k % 50 === 15 ? (x) => x + 1 : k % 50 === 17 ? new Proxy(function (x) { return x ^ 5; }, {}) : new Function('x', 'return x * ' + (k % 13) + ' + ' + k + ';')); "
     "function tisch(i) { try { var r = t[(i * 37) % 300](i); if (typeof r === 'object' && r !== null) r = r.next().value; return r; } catch (e) { return e instanceof TypeError ? -7 : -9; } } "
     "var o = { f: 0, v: 3 }; "
     "var m = []; for (var k = 0; k < 40; k++) m.push(k % 10 === 3 ? function (x) { 'use strict'; return this.v + x + arguments.length; } : k % 10 === 5 ? function (x, y = 2) { return this.v * y + x; } : new Function('x', 'return this.v * x + ' + k + ';')); "
     "var s = 0, q = 0, out = []; "
     "for (var i = 0; i < 6000; i++) { "
     "  if (i === 3000) { t[37] = function (x) { return 77; }; t[74] = t[75]; m[4] = m[14]; } "
     "  if (i === 4000) { for (var k = 100; k < 110; k++) t[k] = new Function('x', 'return -x - ' + k + ';'); } "
     "  s = (s + tisch(i)) | 0; "
     "  o.f = m[(i * 11) % 40]; q = (q + o.f(i & 31)) | 0; "
     "  if (i % 1499 === 0) out.push(s, q); "
     "} "
     "var d = []; for (var k = 0; k < 40; k++) d.push(new Function('d', 'return function (n) { return n > 0 ? d[(n * 3) % 40](n - 1) + 1 : 0; }')(d)); "
     "function tief(n) { try { return d[0](n); } catch (e) { return e instanceof RangeError ? 'R' : 'X'; } } "
     "var r = 0; for (var i = 0; i < 400; i++) r += tief(i % 60); "
     "print(s, q, out.join(','), r, tief(1e6), tief(50)); ",
     "94926772 341262 0,0,6225943,85084,24531371,170062,54287360,255498,94848389,341082 11400 R 50\n"},
    {"method sites over two, three and seven receivers' methods, with arguments loaded between the read and the call, fewer and more arguments, methods replaced on the prototype, a built-in and call",
     "function A(v) { this.v = v; } A.prototype.m = function (x, y) { return this.v + x + (y === undefined ? 0 : y); }; "
     "function B(v) { this.v = v; } B.prototype.m = function (x) { return this.v * 2 + x + arguments.length; }; "
     "function C(v) { this.v = v; } C.prototype.m = function () { return -this.v; }; "
     "function D(v) { this.v = v; } D.prototype.m = function (x, y, z) { 'use strict'; return '' + this.v + x + y + z; }; "
     "var objs = [new A(1), new B(2), new C(3), new D(4), new A(5), [7, 8], 'str']; "
     "[].constructor.prototype.m = Array.prototype.push; String.prototype.m = function (x) { return this.length + x; }; "
     "var r = [], s = 0; "
     "for (var i = 0; i < 900; i++) { "
     "  var n = i < 300 ? 2 : i < 600 ? 3 : 7, o = objs[i % n], k = i & 7; "
     "  if (i === 450) B.prototype.m = function (x) { return 'b' + x; }; "
     "  if (i === 700) A.prototype.m = C.prototype.m; "
     "  var v1 = o.m(k, i), v2 = o.m(k), v3 = o.m.call(o, k, 1, 2), v4 = o.m(k + 1, i - 1, 3, 4); "
     "  if (o.length === 2) o.length = 2; "
     "  if (i % 97 === 0 || i > 893) r.push(v1, v2, v3, v4); "
     "} "
     "print(r.join()); ",
     "1,1,2,1,7,6,8,10,197,3,4,197,9,8,10,12,10,9,11,13,-3,-3,-3,-3,589,7,8,589,687,8,9,687,3,3,3,4,394,395,398,402,424,425,428,432,10,10,10,11,-1,-1,-1,-1,b1,b1,b1,b2,-3,-3,-3,-3,43899undefined,43undefinedundefined,4312,448983\n"},
    {"method calls whose arguments are moved between the read and the call: this, the callee and undefined among them, a string receiver, the method replaced",
     "function P(v) { this.v = v; } "
     "P.prototype.f = function (a, b, c, d) { return [this.v, a === this ? 'self' : typeof a, typeof b === 'function' ? 'fn' : b, c, d === this ? 'me' : d].join(':'); }; "
     "var ps = [new P(1), new P(2), { v: 3, f: P.prototype.f }, 'abc', new P(5)]; "
     "String.prototype.f = function (a, b) { return 's' + this.length + (a === undefined) + b; }; "
     "var r = []; "
     "for (var i = 0; i < 600; i++) { "
     "  var o = ps[i % 5], x = i, y = i & 3, u; "
     "  if (i === 300) P.prototype.f = function (a, b) { return 'n' + this.v + (b === undefined ? '-' : typeof b); }; "
     "  var v = o.f(o, o.f, x, y) + '|' + o.f(u, x) + '|' + o.f(y, u, x) + '|' + o.f(x, y, u, o) + '|' + o.f(); "
     "  if (i > 593 || i % 151 === 0) r.push(v); "
     "} "
     "print(r.join(',')); ",
     "1:self:fn:0:0|1:undefined:0::|1:number::0:|1:number:0::me|1:undefined:::,2:self:fn:151:3|2:undefined:151::|2:number::151:|2:number:3::me|2:undefined:::,3:self:fn:302:2|3:undefined:302::|3:number::302:|3:number:2::me|3:undefined:::,s3falsefunction () { [native code] }|s3true453|s3falseundefined|s3false1|s3trueundefined,n5function|n5number|n5-|n5number|n5-,n1function|n1number|n1-|n1number|n1-,n2function|n2number|n2-|n2number|n2-,3:self:fn:597:1|3:undefined:597::|3:number::597:|3:number:1::me|3:undefined:::,s3falsefunction () { [native code] }|s3true598|s3falseundefined|s3false2|s3trueundefined,n5function|n5number|n5-|n5number|n5-\n"},
};

// In the first row g(i) is a plain call, while t[...](i) passes t as this, so the strict function
// of kind 1 answers x + k in the first and -1 in the second. The steps 7 and 5 share no factor
// with 6 or 9, so all functions in use are visited; with 14 functions the step 7 reaches just 0
// and 7, while the step 5 still reaches all. In the second row tief(30) starts at d[0] and each
// level adds the index of its function; over 30 levels these make 160, so a call that went to a
// wrong body would show.
TEST(JitFn, CallSitesOverManyCalleesAgreeInEveryTier) { tier_cases::check_all(CALL_WAY_CASES, true); }

// In the third row the recursion through d adds 1 per level, so tief(n) is n. Over 400 turns of i
// % 60 this gives six rounds of 1770 and a rest of 780, the 11400 printed, while tief(1e6) runs
// into the stack limit and gives R. In the row over several receivers turn 0 calls the method of A
// with 0 and 0, with 0 alone, through call with 0 and 1, and with 1 and -1, giving 1, 1, 2 and 1.
// Replacing a method on the prototype must reach sites that hold the old one.
TEST(JitFn, CallSitesOverManyCalleesAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(CALL_WAY_CASES); }

// The call's frame and its way back: a forwarded call copying 0 to 8 argument words, a
// construction answering an object, a primitive or nothing, bodies that fall off their end or
// return bare, missing and extra arguments, a method's this, bodies entered from built-ins (their
// value through the executor's entry), exceptions through a finally of the caller, and recursion
// to the depth limit and past the native stack.
const Case FRAME_CASES[] = {
    {"calls and returns through the machine-code frame",
     "function P() { this.init.apply(this, arguments); } "
     "P.prototype.init = function (a, b, c, d, e, f) { this.v = [a, b, c, d, e, f].join('.'); }; "
     "function Q(x) { this.x = x; if (x & 1) return { x: -x }; if (x & 2) return 5; } "
     "function fall(x) { x = x + 1; } "
     "function bare(x) { if (x) return; return 1; } "
     "function sum3(a, b, c) { return a + (b === undefined ? 100 : b) + (c === undefined ? 1000 : c); } "
     "function args() { return arguments.length; } "
     "var o = { k: 3, m: function (a) { return this.k + a; } }; "
     "var out = [], s = 0; "
     "for (var i = 0; i < 700; i++) { "
     "  var n = i % 8, p; "
     "  if (n === 0) p = new P(); else if (n === 1) p = new P(i); else if (n === 2) p = new P(i, 2); "
     "  else if (n === 3) p = new P(i, 2, 3); else if (n === 4) p = new P(i, 2, 3, 4); "
     "  else if (n === 5) p = new P(i, 2, 3, 4, 5); else if (n === 6) p = new P(i, 2, 3, 4, 5, 6); "
     "  else p = new P(i, 2, 3, 4, 5, 6, 7, 8); "
     "  var q = new Q(i); "
     "  s = (s + q.x + (fall(i) === undefined ? 1 : 0) + (bare(i & 1) === undefined ? 2 : 5)) | 0; "
     "  s = (s + sum3(i) + sum3(i, 1) + sum3(i, 1, 2) + sum3(i, 1, 2, 3) + args(i, i, i) + o.m(i)) | 0; "
     "  if (i > 690) out.push(p.v); "
     "} "
     "var m = [3, 1, 2].map(function (x) { return x * 2; }); "
     "var srt = [5, 3, 9, 1].sort(function (a, b) { if (a < b) return -1; return a > b ? 1 : 0; }); "
     "function ev(x) { var y = x * 2; return y + 2; } "
     "var e = 0; for (var i = 0; i < 50; i++) e += ev(i); "
     "function thrower(x) { if (x % 3 === 0) throw new RangeError('r' + x); return x; } "
     "function mid(x) { var r = 0; try { r = thrower(x); } finally { s = (s + 1) | 0; } return r; } "
     "var caught = 0; for (var i = 0; i < 300; i++) { try { caught += mid(i); } catch (err) { caught -= 1; } } "
     "function deep(n) { return n === 0 ? 0 : 1 + deep(n - 1); } "
     "var d = 'none'; try { deep(1e6); } catch (err) { d = err instanceof RangeError ? 'RangeError' : 'other'; } "
     "function cnt(n) { try { return cnt(n + 1); } catch (err) { return n; } } "
     "var c1 = cnt(0), c2 = cnt(0); "
     "print(s, out.join(','), m.join(','), srt.join(','), e, caught, d, c1 === c2, c1 > 100); ",
     "2705450 691.2.3...,692.2.3.4..,693.2.3.4.5.,694.2.3.4.5.6,695.2.3.4.5.6,.....,697.....,698.2....,699.2.3... 6,2,4 1,3,5,9 2550 29900 RangeError true true\n"},
    {"sites of up to four arguments over callees taking them all (the straight way), fewer, more, the arguments "
     "object, a forwarding body, a throw, strict and sloppy this; a method calling this.m replaced midway; new "
     "objects of small and larger tables growing later, and constructors answering an object or a primitive",
     "function z0() { return 7; } "
     "function z0l() { var t; return t === undefined ? 8 : 0; } "
     "function one(a) { return a + 1; } "
     "function two(a, b) { return a * b; } "
     "function four(a, b, c, d) { return a + b + c + d; } "
     "function few(a) { return a; } "
     "function many(a, b, c, d, e) { var x; return [a, b, c, d, e, x].join(':'); } "
     "function ar(a) { return arguments.length + ':' + a; } "
     "function fwd() { return two.apply(this, arguments); } "
     "function thr(a) { if (a % 5 === 0) throw new Error('t' + a); return a; } "
     "function sthis() { 'use strict'; return this === undefined ? 'u' : typeof this; } "
     "function lthis() { return this === globalThis ? 'g' : typeof this; } "
     "var fs = [one, few, many, ar, fwd, thr, sthis, lthis]; "
     "var out = [], s = 0, errs = 0; "
     "for (var i = 0; i < 600; i++) { "
     "  s = (s + z0() + z0l() + one(i) + two(i, 3) + four(i, 1, 2, 3)) | 0; "
     "  var f = fs[(i >> 6) % fs.length]; "
     "  var v; "
     "  try { v = f(i, i + 1, i + 2, i + 3); } catch (e) { errs++; v = e.message; } "
     "  if (i % 61 === 0) out.push(String(v)); "
     "  var g = i < 300 ? one : few; "
     "  s = (s + g(i)) | 0; "
     "} "
     "var O = { k: 2, m: function (a) { return this.k * a; }, n: function (a) { return this.m(a) + this.m(a + 1); } }; "
     "var t = 0; "
     "for (var i = 0; i < 500; i++) { if (i === 250) O.m = function (a) { return this.k + a; }; t = (t + O.n(i)) | 0; } "
     "function P3(a, b, c) { this.a = a; this.b = b; this.c = c; } "
     "P3.prototype.sum = function () { return this.a + this.b + this.c; }; "
     "function P6(a) { this.a = a; this.b = a + 1; this.c = 2; this.d = 3; this.e = 4; this.f = 5; } "
     "function R(x) { this.x = x; if (x & 1) return { y: x }; if (x & 2) return 'p'; } "
     "var w = 0, ks = ''; "
     "for (var i = 0; i < 500; i++) { "
     "  var p = new P3(i, 1, 2), q = new P6(i), r = new R(i); "
     "  if (i % 100 === 7) { p.z = 9; q.g = 6; q.h = 7; ks += Object.keys(p).join('') + Object.keys(q).join('') + ';'; } "
     "  w = (w + p.sum() + q.f + q.b + (r.x === undefined ? r.y : r.x)) | 0; "
     "} "
     "print(s, errs, out.join(','), t, w, ks);",
     "1091700 13 1,62,122,183:184:185:186::,4:244,93330,366,u,g,550 313500 378750 abczabcdefgh;abczabcdefgh;abczabcdefgh;abczabcdefgh;abczabcdefgh;\n"},
    {"forwarding bodies, with locals and without, reached by new, call and callt with none to six arguments, "
     "their target replaced midway",
     "function init(a, b, c) { this.v = a + ':' + b + ':' + c; return this.v; } "
     "function K() { init.apply(this, arguments); } "
     "function L() { var x, y, z, q, r, s, t, w, m, n; init.apply(this, arguments); } "
     "function fw() { return tgt.apply(this, arguments); } "
     "var tgt = function (a, b) { return (this && this.k || 0) + a + (b === undefined ? 10 : b); }; "
     "var o = { k: 100, fw: fw, K: K }; "
     "var out = [], acc = 0; "
     "for (var i = 0; i < 400; i++) { "
     "  if (i === 200) tgt = function (a, b, c) { return 'r' + a + (c === undefined ? '' : c); }; "
     "  var n = i % 5, k, l; "
     "  k = n === 0 ? new K() : n === 1 ? new K(i) : n === 2 ? new K(i, 2) : n === 3 ? new K(i, 2, 3) : new K(i, 2, 3, 4, 5); "
     "  l = n === 0 ? new L() : n === 1 ? new L(i) : new L(i, 2, 3, 4, 5, 6); "
     "  var a = n < 2 ? fw(i) : n < 4 ? o.fw(i, 1) : fw(i, 1, 2, 3); "
     "  if (i % 37 === 0) out.push(k.v + '/' + l.v + '/' + a); "
     "} "
     "print(out.join(','));",
     "undefined:undefined:undefined/undefined:undefined:undefined/[object Object]010,"
     "37:2:undefined/37:2:3/138,74:2:3/74:2:3/[object Object]741,"
     "111:undefined:undefined/111:undefined:undefined/[object Object]11110,148:2:3/148:2:3/249,"
     "undefined:undefined:undefined/undefined:undefined:undefined/[object Object]18510,"
     "222:2:undefined/222:2:3/r222,259:2:3/259:2:3/r2592,"
     "296:undefined:undefined/296:undefined:undefined/r296,333:2:3/333:2:3/r333,"
     "undefined:undefined:undefined/undefined:undefined:undefined/r370\n"},
    {"a forwarded call whose callee, the object apply was read from, is a string, an object, a number or a function with its own apply",
     "String.prototype.apply = function (t, a) { return 's' + this + a.length; }; "
     "function fw() { return h.apply(this, arguments); } "
     "function add(a, b) { return (this && this.k || 0) + a + (b === undefined ? 10 : b); } "
     "var own = function (a) { return 'own' + a; }; own.apply = function (t, a) { return 'o' + a[0]; }; "
     "var h, r = [], o = { k: 100, fw: fw }; "
     "for (var i = 0; i < 300; i++) { var n = i % 7; "
     "  h = n === 0 ? 'str' : n === 1 ? { apply: function (t, a) { return 'x' + a.length; } } : n === 2 ? own : n === 3 ? 5 : add; "
     "  var v; try { v = n === 4 ? o.fw(i, 1) : fw(i); } catch (e) { v = e.name; } if (i > 285) r.push(v); } "
     "print(r.join()); ",
     "296,sstr1,x1,o289,TypeError,392,302,303,sstr1,x1,o296,TypeError,399,309\n"},
    {"bodies ending by falling off their end, by a bare return and by a return of a value, reached from a call "
     "site, from new, from a forwarded call and from built-ins (the executor's entry); a script's completion value "
     "beside them; a plain callee after a forwarding one, reading its arguments object, and one leaving its code "
     "at a cold instruction",
     "function fall(a) { a = a + 1; } "
     "function bare(a) { if (a) return; a = 2; } "
     "function val(a) { return a * 3; } "
     "function C(a) { this.a = a; } "
     "function fw() { return fns[k].apply(this, arguments); } "
     "function ar() { return arguments.length + (arguments[1] === undefined ? 'u' : String(arguments[1])); } "
     "function cold(a) { var t = typeof a; with ({ z: a }) { t += z; } return t; } "
     "var fns = [fall, bare, val, ar, cold], k = 0, r = [], s = 0; "
     "for (var i = 0; i < 500; i++) { "
     "  k = i % 5; "
     "  var v = [fall(i), bare(i & 1), val(i), new C(i).a, fw(i, i + 1), ar(i), cold(i)]; "
     "  v.push([i].map(fall)[0], [i].map(val)[0], eval('var q = i; q + 1;'), eval('1; { }')); "
     "  if (i % 97 === 3) r.push(v.join('/')); "
     "  s = (s + val(i) + (fall(i) === undefined ? 1 : 0)) | 0; "
     "} "
     "print(r.join(','), s);",
     "//9/3/24/1u/number3//9/4/1,//300/100//1u/number100//300/101/1,//591/197/591/1u/number197//591/198/1,"
     "//882/294/number294/1u/number294//882/295/1,//1173/391//1u/number391//1173/392/1,"
     "//1464/488/2489/1u/number488//1464/489/1 374750\n"},
    {"this in sloppy and strict bodies and loops: given by a method call, a plain call, call with a primitive, null or undefined, new, a closure, an arrow",
     "var gk = 'G'; this.k = 'G'; "
     "function sl() { return typeof this === 'object' ? (this === globalThis ? 'g' : String(this.k)) : typeof this; } "
     "function st() { 'use strict'; return this === undefined ? 'u' : this === null ? 'n' : typeof this === 'object' ? String(this.k) : typeof this + this; } "
     "function cl() { var self = this; return function () { return self === globalThis ? 'g' : String(self.k); }; } "
     "function ar() { return (() => this === globalThis ? 'g' : String(this.k))(); } "
     "function lp(n) { var s = ''; for (var j = 0; j < n; j++) s += this === globalThis ? 'g' : typeof this === 'object' ? this.k : typeof this; return s; } "
     "function slk() { 'use strict'; var s = ''; for (var j = 0; j < 2; j++) s += this === undefined ? 'u' : typeof this === 'object' && this !== null ? this.k : String(this); return s; } "
     "function C() { this.k = 'c'; this.v = sl.call(this) + st.call(this); } "
     "var o = { k: 'o', sl: sl, st: st, cl: cl, ar: ar, lp: lp, slk: slk }; "
     "var r = []; "
     "for (var i = 0; i < 400; i++) { "
     "  var n = i % 9, v; "
     "  if (n === 0) v = o.sl() + o.st() + sl() + st(); "
     "  else if (n === 1) v = sl.call(5) + st.call(5) + sl.call('s') + st.call('s'); "
     "  else if (n === 2) v = sl.call(null) + st.call(null) + sl.call(undefined) + st.call(undefined); "
     "  else if (n === 3) v = o.cl()() + cl()() + o.ar() + ar(); "
     "  else if (n === 4) v = o.lp(2) + lp(1) + lp.call(true, 1) + o.slk() + slk() + slk.call(7); "
     "  else if (n === 5) v = new C().v + new sl().constructor.name; "
     "  else if (n === 6) v = [1].map(sl).join() + [1].map(st).join() + [1].map(st, o).join(); "
     "  else if (n === 7) v = sl.apply(o) + st.apply(o, []) + sl.bind(3)() + st.bind(3)(); "
     "  else v = Reflect.apply(sl, 'q', []) + Reflect.apply(st, 'q', []); "
     "  if (i > 390) r.push(v); "
     "} "
     "print(r.join()); ",
     "oogundefinedoouu77,ccsl,guo,ooundefinednumber3,undefinedstringq,oogu,undefinednumber5undefinedstrings,gngu,ogog\n"},
    {"registers a callee reads before writing them: var locals past the parameters (past register 8 too), "
     "fewer and more arguments than parameters, the arguments object, a closure over a let not yet written in a "
     "loop, a call from a built-in; recursion to the stack error",
     "function hv(a) { var s; for (var j = 0; j < 2; j++) { s = s === undefined ? a : s + a; } var late; return String(late) + s; } "
     "function hv0() { var x, y, z; if (x === undefined) y = 1; return typeof z + y; } "
     "function many(a, b) { var c, d, e, f, g, h, i2, k, l, m; var t = ''; if (a) t += c; if (b) t += m; l = 3; "
     "  return t + typeof h + l + (b === undefined ? 'B' : b); } "
     "function args(a, b) { var q; return arguments.length + ':' + a + ':' + b + ':' + q; } "
     "function cap(n) { var fs = []; for (let i = 0; i < n; i++) { let u; let w = i; fs.push(function () { return u === undefined ? w : 'x'; }); } "
     "  return fs[n - 1](); } "
     "function big(a) { var v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15, v16, v17, v18, v19; "
     "  var o = [a]; o.push(v19, v9, v12); return o.join('/') + typeof v17; } "
     "function deep(n) { return n === 0 ? 0 : 1 + deep(n - 1); } "
     "var r = []; "
     "for (var i = 0; i < 300; i++) { "
     "  var v = [hv(i), hv0(), many(i & 1), many(0, i), many(), args(i), args(i, 2, 3), cap((i % 3) + 1), big(i), [i].map(hv)[0]]; "
     "  if (i % 97 === 5) r.push(v.join(' ')); "
     "} "
     "var e = 'none'; try { deep(1e6); } catch (x) { e = x instanceof RangeError ? 'RangeError' : String(x); } "
     "print(r.join(','), e, deep(500));",
     "undefined10 undefined1 undefinedundefined3B undefinedundefined35 undefined3B 1:5:undefined:undefined 3:5:2:undefined 2 "
     "5///undefined undefined10,undefined204 undefined1 undefined3B undefinedundefined3102 undefined3B 1:102:undefined:undefined "
     "3:102:2:undefined 0 102///undefined undefined204,undefined398 undefined1 undefinedundefined3B undefinedundefined3199 "
     "undefined3B 1:199:undefined:undefined 3:199:2:undefined 1 199///undefined undefined398,undefined592 undefined1 undefined3B "
     "undefinedundefined3296 undefined3B 1:296:undefined:undefined 3:296:2:undefined 2 296///undefined undefined592 RangeError 500\n"},
    {"forwarding bodies and the targets of their apply: locals read before written in both, fewer and more "
     "arguments than the target's parameters, a target whose parameters live in its environment, the target "
     "replaced midway",
     "function init(a, b, c) { var loc; var s = '' + a + b + c + loc; return s; } "
     "function initEnv(a, b) { var k; return (function () { return a + ':' + b + ':' + k; })(); } "
     "function initLoc(a) { var x, y, z, w, v, u, t, q, p2; if (a > 0) x = y; return typeof x + typeof p2 + a; } "
     "function K1() { return init.apply(this, arguments); } "
     "function K2() { return initEnv.apply(this, arguments); } "
     "function K3() { return initLoc.apply(this, arguments); } "
     "function F() { var z; var r = z === undefined ? 'u' : 'd'; return r + tgt.apply(this, arguments); } "
     "var tgt = init; "
     "var out = []; "
     "for (var i = 0; i < 300; i++) { "
     "  var n = i % 4; "
     "  var a = n === 0 ? K1() : n === 1 ? K1(i) : n === 2 ? K1(i, 2, 3) : K1(i, 2, 3, 4, 5); "
     "  var b = n === 0 ? K2() : n === 1 ? K2(i) : K2(i, 2, 3); "
     "  var c = n === 0 ? K3() : n === 1 ? K3(i) : K3(i, 2, 3, 4, 5, 6, 7, 8, 9, 10); "
     "  if (i === 150) tgt = initLoc; "
     "  var d = F(i, 1); "
     "  if (i % 37 === 2) out.push([a, b, c, d].join('/')); "
     "} "
     "print(out.join(',')); ",
     "223undefined/2:2:undefined/undefinedundefined2/u21undefinedundefined,3923undefined/39:2:undefined/undefinedund"
     "efined39/u391undefinedundefined,undefinedundefinedundefinedundefined/undefined:undefined:undefined/undefinedun"
     "definedundefined/u761undefinedundefined,113undefinedundefinedundefined/113:undefined:undefined/undefinedundefi"
     "ned113/u1131undefinedundefined,15023undefined/150:2:undefined/undefinedundefined150/uundefinedundefined150,187"
     "23undefined/187:2:undefined/undefinedundefined187/uundefinedundefined187,undefinedundefinedundefinedundefined/"
     "undefined:undefined:undefined/undefinedundefinedundefined/uundefinedundefined224,261undefinedundefinedundefine"
     "d/261:undefined:undefined/undefinedundefined261/uundefinedundefined261,29823undefined/298:2:undefined/undefine"
     "dundefined298/uundefinedundefined298\n"},
    {"callees whose first helper is a global read or write, a try with finally, a closure, a generator, the "
     "arguments object, a throw or a deep recursion; this plain, as a method and given as null, undefined, an "
     "object and a primitive in sloppy and strict mode",
     "var G = 1; let L = 2; "
     "function gr(x) { return G + x; } "
     "function gw(x) { G = x & 15; return L + x; } "
     "function tr(x) { try { if (x % 7 === 0) throw x; return x; } catch (e) { return -e; } finally { G++; } } "
     "function cl(x) { var f = function () { return G + L + x; }; return f(); } "
     "function* gen(x) { yield x; yield G; } "
     "function ge(x) { var s = 0; for (var v of gen(x)) s += v; return s; } "
     "function ar(x) { return arguments.length + x; } "
     "function sh(x) { 'use strict'; return this === undefined ? x : this === null ? -x : typeof this; } "
     "function sl(x) { return this === globalThis ? x : typeof this; } "
     "var o = { k: 5, m: function (x) { return this.k + x; }, sh: sh, sl: sl }; "
     "function rec(n) { return n === 0 ? G : rec(n - 1) + 1; } "
     "function thr(x) { if (x % 50 === 3) throw new TypeError('t' + x); return x; } "
     "var s = 0, out = [], errs = 0; "
     "for (var i = 0; i < 400; i++) { "
     "  s = (s + gr(i) + gw(i) + tr(i) + cl(i) + ge(i) + ar(i) + sh(i) + sl(i) + o.m(i) + rec(i % 20)) | 0; "
     "  var t = [o.sh(i), o.sl(i), sh.call(null, i), sl.call(null, i), sh.call(undefined, i), "
     "    sl.call(undefined, i), sh.call(o, i), sl.call(7, i)].join(); "
     "  try { s = (s + thr(i)) | 0; } catch (e) { errs++; } "
     "  if (i % 97 === 0) out.push(s, G, t); "
     "} "
     "function deep(n) { try { return deep(n + 1); } catch (e) { return e instanceof RangeError ? 'R' : 'X'; } } "
     "function deep2(n) { return n === 0 ? 0 : 1 + deep2(n - 1); } "
     "var d = 'none'; try { deep2(1e6); } catch (e) { d = e instanceof RangeError ? 'RangeError' : 'other'; } "
     "print(s, errs, out.join(' '), deep(0), d); ",
     "794819 8 14 1 object,object,0,0,0,0,object,object 51368 2 object,object,-97,97,97,97,object,object 1"
     "93861 3 object,object,-194,194,194,194,object,object 427513 4 object,object,-291,291,291,291,object,"
     "object 752324 5 object,object,-388,388,388,388,object,object R RangeError\n"},
    // Bodies called with no arguments whose frames reach the executor's helpers before they are
    // whole: a literal's copy, a built-in that throws, an arguments object, a forwarding body, and
    // a body run by the executor.
    {"calls of no arguments into bodies handing their frame to the helpers",
     "function lit() { return /a(b+)/.exec('xabbb')[1] + 'q'; } "
     "function thr0() { return JSON.parse('{'); } "
     "function ar0() { return arguments.length + (arguments[0] === undefined ? 'u' : 'd'); } "
     "function tgt() { return this.k + arguments.length; } "
     "function fw() { return tgt.apply(this, arguments); } "
     "var ob = { k: 4, fw: fw }; "
     "function und() { var u; return [u, void 0, 'c' + 1.5, 2.25].join('/'); } "
     "function wi() { var o = { z: 'w' }; with (o) { return z + 'x' + 1e21; } } "
     "var s = '', n = 0; "
     "for (var i = 0; i < 300; i++) { "
     "  var t = lit() + ar0() + ob.fw() + fw.call(ob) + und() + wi(); "
     "  try { thr0(); } catch (e) { n += e instanceof SyntaxError ? 1 : 100; } "
     "  if (i % 149 === 0) s += t + ';'; "
     "} "
     "print(s, n); ",
     "bbbq0u44//c1.5/2.25wx1e+21;bbbq0u44//c1.5/2.25wx1e+21;bbbq0u44//c1.5/2.25wx1e+21; 300\n"},
};

// In the first row turn 691 has n = 3, so new P(i, 2, 3) forwards three arguments and init joins
// six parameters to "691.2.3...", where the missing ones are empty. The callback-free sum e adds 2
// * i + 2 over 50 turns, 2450 + 100 = 2550. In the loop with mid the numbers not divisible by 3
// add 30000 and the 100 throws take 100 away, giving 29900; the finally in mid counts in s on both
// ways out. The depth reached by cnt must be the same on two runs from the same place.
TEST(JitFn, CallFramesAndReturnsAgreeInEveryTier) { tier_cases::check_all(FRAME_CASES, true); }

// In the row of forwarding bodies turn 37 calls o.fw(37, 1), where this.k is 100, so the target
// gives 138. A plain fw(0) runs with the global object as this, and since the script declares var
// k and stores the new K in it, this.k is that object and the sum starts with "[object Object]".
// In the last row a turn calls six bodies without arguments and one that throws a SyntaxError,
// which counts 300; the text is kept on turns 0, 149 and 298, and the three copies must be equal.
TEST(JitFn, CallFramesAndReturnsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(FRAME_CASES); }

// Call sites whose callee is an entry's memo, which every collection empties: callees dropped and
// made anew between calls (an address may come back for another body), every kind of this, and
// recursion to the stack error with the sites' memos in place.
const Case MEMO_CASES[] = {
    {"calls through memos across collections: call, method, call with null and undefined, and apply sites whose callee is replaced by a closure of another body between calls, sloppy and strict callees reading this",
     "function mkA(k) { return function (x) { var g = [x, k]; return typeof this + (this === globalThis ? 'G' : '') + (g.length + k); }; } "
     "function mkB(k) { return function (x) { 'use strict'; return (this === undefined ? 'u' : this === null ? 'n' : this === globalThis ? 'G' : typeof this) + (x + k); }; } "
     "var o = { n: 'o' }, r = [], cur = mkA(0); "
     "function next(i) { o.m = null; cur = null; cur = i % 2 ? mkA(i) : mkB(i); o.m = cur; } "
     "function K() { return cur.apply(this, arguments); } "
     "function use(i) { return [o.m(i), cur(i), cur.call(null, i), cur.call(undefined, i), K(i), o.m.call(o, i)].join('/'); } "
     "for (var i = 0; i < 120; i++) { next(i); var s = use(i); if (i % 17 === 3) r.push(s); } "
     "print(r.join(' ')); ",
     "object5/objectG5/objectG5/objectG5/objectG5/object5 object40/u40/n40/u40/G40/object40 object39/objectG39"
     "/objectG39/objectG39/objectG39/object39 object108/u108/n108/u108/G108/object108 object73/objectG73/objec"
     "tG73/objectG73/objectG73/object73 object176/u176/n176/u176/G176/object176 object107/objectG107/objectG10"
     "7/objectG107/objectG107/object107\n"},
    {"recursion to the stack error through plain, method and strict calls, then the same sites again after a collection",
     "function d(n) { return n === 0 ? 0 : 1 + d(n - 1); } "
     "var o = { d: function (n) { return n === 0 ? 0 : 1 + this.d(n - 1); } }; "
     "function s(n) { 'use strict'; return n === 0 ? typeof this : s(n - 1); } "
     "var r = []; "
     "for (var i = 0; i < 4; i++) { "
     "  try { r.push(d(1e6)); } catch (e) { r.push(e.name + \":\" + e.message); } "
     "  try { r.push(o.d(1e6)); } catch (e) { r.push(e.name); } "
     "  try { r.push(s(1e6)); } catch (e) { r.push(e.name); } "
     "  var junk = []; for (var j = 0; j < 50; j++) junk.push({ j: j }); "
     "  r.push(d(50), o.d(60), s(70), junk.length); "
     "} "
     "print(r.join()); ",
     "RangeError:Maximum call stack size exce,RangeError,RangeError,50,60,undefined,50,RangeError:Maximum call"
     " stack size exce,RangeError,RangeError,50,60,undefined,50,RangeError:Maximum call stack size exce,RangeE"
     "rror,RangeError,50,60,undefined,50,RangeError:Maximum call stack size exce,RangeError,RangeError,50,60,u"
     "ndefined,50\n"},
};

// Odd turns put a sloppy callee at the sites and even turns a strict one. On turn 3 the sloppy one
// answers 2 + 3 = 5 with an object as this: o for the method calls, the global object, marked G,
// for the others, as null and undefined are replaced by it. On turn 20 the strict one answers 40
// and tells u for a plain call, n for null, u for undefined and G through K, because K itself is
// sloppy and hands on its own this. Rows are kept where i % 17 is 3, from turn 3 to turn 105.
TEST(JitFn, CallsThroughMemosAcrossCollectionsAgreeInEveryTier) { tier_cases::check_all(MEMO_CASES, true); }

// Before a new callee is made, next sets o.m and cur to null, so no variable of the script holds
// the old one and its memory can be used again at once for a callee of the other body. In the
// second row the same sites first recurse until a RangeError and are then called with depths that
// fit: d(50) gives 50, o.d(60) gives 60 and s(70) the undefined this of a strict plain call. Fifty
// new objects between them make room for a collection, and four rounds must print the same seven
// items.
TEST(JitFn, CallsThroughMemosAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(MEMO_CASES); }

// Calls a site makes itself when its memo entry takes exactly the arguments it passes: the callee
// replaced at the site by bodies taking fewer or more parameters, locals to set, or arguments;
// a callee leaving at a position (its guard's exit), throwing through the caller's finally, or
// recursing to the stack error; closures made anew and collections between calls; the method a
// forwarding constructor's new site calls.
const Case DIRECT_CALL_CASES[] = {
    {"direct calls whose callee changes shape, leaves at a position or throws",
     "function sum(a) { var s = 0; for (var i = 0; i < a.length; i++) s += a[i]; return s; } "
     "function two(a, b) { return a + b; } "
     "function one(a) { return a; } "
     "function loc(a, b) { var t; if (a > 100000) t = 1; return t === undefined ? a + b : t; } "
     "function thr(x) { if (x % 50 === 7) throw new Error('t' + x); return x; } "
     "var o = { k: 3, m: function (x, y) { return this.k + x + (y === undefined ? 7 : y); } }; "
     "var p = { m: function (x) { return x * 2; } }; "
     "var f = two, r = 0, out = []; "
     "for (var i = 0; i < 400; i++) { "
     "  var arr = i < 250 ? [1, 2, 3] : { length: 2, 0: 'a', 1: 'b' }; "
     "  r = (r + (typeof sum(arr) === 'string' ? 1 : sum(arr))) | 0; "
     "  if (i === 100) f = one; if (i === 200) f = loc; if (i === 300) f = function () { return arguments.length; }; "
     "  r = (r + f(i, 2)) | 0; "
     "  var q = i % 3 === 0 ? p : o; "
     "  r = (r + q.m(i, i & 1 ? undefined : 1)) | 0; "
     "  try { r = (r + thr(i)) | 0; } catch (e) { out.push(e.message); } finally { r ^= 1; } "
     "} "
     "print(r, out.length, out[3]); ",
     "233843 8 t157\n"},
    {"direct calls of closures made anew and of a method replaced, with collections between",
     "function mk(k) { return function (a, b) { return a * k + b; }; } "
     "var o = { k: 2, m: function (a) { return this.k + a; } }, r = 0, keep = []; "
     "for (var i = 0; i < 300; i++) { "
     "  var g = mk(i & 3); "
     "  r = (r + g(i, 1) + o.m(i)) | 0; "
     "  if (i % 50 === 0) { for (var j = 0; j < 100; j++) keep.push({ j: j, s: 'x' + j }); keep = []; } "
     "  if (i === 150) o.m = function (a) { return a - this.k; }; "
     "} "
     "print(r); ",
     "112804\n"},
    {"direct calls of two arguments recursing to the stack error, then again",
     "function d2(n, acc) { return n === 0 ? acc : d2(n - 1, acc + 1); } "
     "var o = { k: 1, d: function (n, acc) { return n === 0 ? acc + this.k : this.d(n - 1, acc + 1); } }; "
     "var r = []; "
     "for (var i = 0; i < 3; i++) { "
     "  try { r.push(d2(1e6, 0)); } catch (e) { r.push(e.name); } "
     "  try { r.push(o.d(1e6, 0)); } catch (e) { r.push(e instanceof RangeError); } "
     "  r.push(d2(100, i), o.d(200, i)); "
     "} "
     "print(r.join()); ",
     "RangeError,true,100,201,RangeError,true,101,202,RangeError,true,102,203\n"},
    {"direct calls of a forwarding constructor's method that throws, leaves at a position or is replaced",
     "function C() { this.init.apply(this, arguments); } "
     "C.prototype.init = function (a, b) { "
     "  if (a % 97 === 5) throw new Error('i' + a); "
     "  var s = 0; for (var i = 0; i < b.length; i++) s += b[i]; "
     "  this.s = s + a; "
     "}; "
     "function run() { "
     "  var r = 0, e = []; "
     "  for (var i = 0; i < 400; i++) { "
     "    var b = i < 300 ? [1, 2, i] : { length: 2, 0: 'x', 1: i }; "
     "    try { var c = new C(i, b); r = (r + (typeof c.s === 'string' ? c.s.length : c.s)) | 0; } "
     "    catch (x) { e.push(x.message); } "
     "    if (i === 350) C.prototype.init = function (a) { this.s = -a; }; "
     "  } "
     "  return r + ' ' + e.join(); "
     "} "
     "print(run()); ",
     "71417 i5,i102,i199,i296\n"},
};

// In the first row f is replaced on turns 100, 200 and 300 by bodies with one parameter, with a
// local that starts undefined, and with the arguments object. The call f(i, 2) stays the same, so
// what counts as an exact fit changes under the site. The function thr throws where x % 50 is 7,
// on turns 7, 57 and so on to 357, which makes 8 messages with t157 as the fourth. The finally
// flips the lowest bit of r on every turn, thrown or not, so a finally skipped once would change
// the first number.
TEST(JitFn, CallsTheSiteMakesItselfAgreeInEveryTier) { tier_cases::check_all(DIRECT_CALL_CASES, true); }

// In the last row init throws where a % 97 is 5: on turns 5, 102, 199 and 296. Turn 393 would be
// the next, but init has been replaced after turn 350 by a body that does not throw, so just four
// messages are printed. From turn 300 on b is no array but an object with length 2, and s becomes
// a text, of which the length is added. The constructor site itself does not change during all
// this; what changes is the method behind its forwarded call.
TEST(JitFn, CallsTheSiteMakesItselfAgreeUnderCollectionAtEveryAllocation) {
    // In the row with closures made anew, g(i, 1) is i * (i & 3) + 1, which over 300 turns adds
    // 67650 + 300. The method adds i + 2 up to turn 150, 11627 together, and after its replacement
    // i - 2, 33227 together, so the total is 112804. The new function is stored at the end of turn
    // 150, after the call of that turn. Each 50th turn makes 100 objects and drops them. In the
    // recursion row d2(100, i) gives 100 + i, and o.d(200, i) gives 201 + i as it ends by adding
    // this.k.
    tier_cases::check_all_stressed(DIRECT_CALL_CASES);
}

}  // namespace

namespace {

// Paths that read 64-bit constant words from behind the unit's code or a memo's words without a
// register: the number routines, negation, remainders by constants, typed-array stores, ToBoolean,
// the global cell memo, the way memos of names, the append proof and the heap's words.
const Case CONSTANT_WORD_CASES[] = {
    {"Math.round, floor and ceil of halves, of doubles from 2^52 and of small negatives",
     "var r = [], xs = [0.5, 1.5, -0.5, -1.5, 2.4999, 4503599627370497, -4503599627370497, 1e300, "
     "-0.2, 7.5]; for (var k = 0; k < 3; k++) for (var i = 0; i < xs.length; i++) { var x = xs[i]; "
     "r.push(Math.round(x), Math.floor(x), Math.ceil(x)); } print(r.slice(0, 30).join(), 1 / "
     "Math.round(-0.2), 1 / Math.round(-0.5));",
     "1,0,1,2,1,2,0,-1,0,-1,-2,-1,2,2,3,4503599627370497,4503599627370497,4503599627370497,-4503599627370497,-4503599627370497,-4503599627370497,1e+300,1e+300,1e+300,0,-1,0,8,7,8 "
     "-Infinity -Infinity\n"},
    {"negation of doubles, zeros and an infinity",
     "var s = 0, t = []; for (var i = 0; i < 50; i++) { var d = i + 0.25; s += -d; if (i % 10 == 0) "
     "t.push(-d, 1 / -(d - d)); } print(s, t.join(), -(-1.5), -(2e308));",
     "-1237.5 -0.25,-Infinity,-10.25,-Infinity,-20.25,-Infinity,-30.25,-Infinity,-40.25,-Infinity 1.5 "
     "-Infinity\n"},
    {"remainders by constant divisors of negative, int32-edge and 2^52-edge dividends",
     "var t = [], ns = [0, 1, -1, 7, -7, 2147483647, -2147483648, 4503599627370495, "
     "-4503599627370495, 123456789, -21]; for (var k = 0; k < 3; k++) for (var i = 0; i < ns.length; "
     "i++) { var n = ns[i]; t.push(n % 3, n % 7, n % 10, n % 1000003); } print(t.slice(0, 44).join(), "
     "1 / (-7 % 7));",
     "0,0,0,0,1,1,1,1,-1,-1,-1,-1,1,0,7,7,-1,0,-7,-7,1,1,7,477206,-2,-2,-8,-477207,0,1,5,612147,0,-1,-5,-612147,0,1,9,456420,0,0,-1,-21 "
     "-Infinity\n"},
    {"typed-array stores of NaN, the infinities and doubles out of int32 range",
     "var a = new Int32Array(7), b = new Uint32Array(7), v = [NaN, Infinity, -Infinity, 9.3e18, "
     "-9.3e18, 3.7, -2147483649.5]; for (var k = 0; k < 20; k++) for (var i = 0; i < 7; i++) { a[i] = "
     "v[i]; b[i] = v[i]; } print(Array.prototype.join.call(a), Array.prototype.join.call(b));",
     "0,0,0,-81657856,81657856,3,2147483647 0,0,0,4213309440,81657856,3,2147483647\n"},
    {"ToBoolean of doubles: zeros, NaN, subnormals, infinities",
     "var c = 0, ds = [0.5, -0.0, NaN, 1e-300, -Infinity, 0.1, 5e-324, -5e-324]; for (var k = 0; k < "
     "10; k++) for (var i = 0; i < ds.length; i++) if (ds[i]) c++; print(c);",
     "60\n"},
    {"global reads through the cell memo while the global changes, turns accessor, is deleted and made again",
     "g = 1; var h = 'h', out = []; function f() { return g + h; } for (var i = 0; i < 60; i++) { if "
     "(i == 20) g = 5; if (i == 30) Object.defineProperty(this, 'g', { get: function () { return 9; "
     "}, configurable: true }); if (i == 40) { delete this.g; g = 3; } if (i == 50) h = 'x'; "
     "out.push(f(), g); } print(out.join(''));",
     "1h11h11h11h11h11h11h11h11h11h11h11h11h11h11h11h11h11h11h11h15h55h55h55h55h55h55h55h55h55h59h99h99h99h99h99h99h99h99h99h93h33h33h33h33h33h33h33h33h33h33x33x33x33x33x33x33x33x33x33x3\n"},
    {"reads and writes of outer bindings through the way memo while a binding changes",
     "function mk(n) { var a = n; let b = n * 2; var c = 0; return function (k) { var s = 0; for (var "
     "i = 0; i < k; i++) { s += a + b; c = c + i; if (i == 5) a++; } return s + ':' + c; }; } var fs = "
     "[mk(1), mk(2), mk(3)], t = []; for (var r = 0; r < 20; r++) for (var j = 0; j < 3; j++) "
     "t.push(fs[j](10)); print(t.slice(0, 6).join(), t[59]);",
     "34:45,64:45,94:45,44:90,74:90,104:90 284:900\n"},
    {"pushes, appends and pops of arrays and adds of keys, which count their stores in the heap's words",
     "var a = [], b = [], os = []; function P() {} for (var i = 0; i < 50; i++) { a.push(i); "
     "a[a.length] = i * 2; b.push(i, -i); if (i % 7 == 0) a.pop(); var o = new P(); o.x = i; o.y = i + "
     "1; o.z = o.x + o.y; os.push(o.z); } print(a.length, a.slice(0, 8).join(), b.length, b[99], "
     "a.pop(), a.length, os.slice(45).join());",
     "92 0,1,2,2,4,3,6,4 100 -49 49 91 91,93,95,97,99\n"},
};

// Several rows end in zeros whose sign matters: Math.round(-0.2) and Math.round(-0.5) are -0,
// shown by 1 / x giving -Infinity, and -7 % 7 keeps the sign of the dividend in the same way. A
// typed array takes its value modulo 2^32: 9.3e18 is 4213309440 in the unsigned array and
// -81657856 in the signed one, and NaN and the infinities store 0. In the row on truth six of the
// eight doubles count, the two subnormals among them, so ten rounds give 60.
TEST(JitFn, PathsReadingConstantWordsAgreeInEveryTier) { tier_cases::check_all(CONSTANT_WORD_CASES, true); }

// In the row on outer bindings the first closure has a = 1 and b = 2. Turns 0 to 5 add 3 each,
// then a becomes 2 and the last four turns add 4 each, which gives 18 + 16 = 34, and c is 45. The
// raise of a lasts: by its twentieth call the third closure starts at a = 22 with b = 6 and gives
// 168 + 116 = 284, and c has grown to 900. The three closures share one body but not their
// bindings, so a remembered place must belong to the right one.
TEST(JitFn, PathsReadingConstantWordsAgreeUnderCollectionAtEveryAllocation) {
    // In the last row 50 turns add two elements each to a, and the eight turns divisible by 7 pop
    // one, which leaves 92. On turn 0 the second element is popped again, so the list begins 0, 1,
    // 2, 2, 4. The array b gets i and -i, so its element 99 is -49. The global row changes g from
    // 1 to 5, to a getter answering 9, and after a delete to 3; the function f and the read beside
    // it must see the change on the same turn, as in "9h9" becoming "3h3".
    tier_cases::check_all_stressed(CONSTANT_WORD_CASES);
}

// Units of states far from the binary, encoded with 64-bit address loads and no RIP-relative
// operand (as when the reservation near the binary is not granted), give the same.
TEST(JitFn, UnitsOfFarStatesAgreeInEveryTier) {
    // The switch has to come before the runs, since it decides how units are encoded when they are
    // made, and the scripts below are translated inside the calls that follow. It is a free
    // function without a host argument, so it holds for the hosts opened from here on until it is
    // taken back.
    jit::jit_test_fern(true);
    // The table of named reads and writes leads because its sites change form most often: own keys
    // at several places, prototype hits, accessors and frozen objects. The addresses such code
    // needs for its memos and slow paths are what the other encoding loads in another way, and the
    // expected texts are those of the test without the switch.
    tier_cases::check_all(NAMED_ACCESS_CASES, false);
    // Here sixty functions are translated one by one and use routines made by an earlier unit, so
    // a unit has to reach code outside itself. With addresses loaded as whole 64-bit values this
    // reach must work just as with short distances, and the hash over 960 results covers units
    // whose text is not printed.
    tier_cases::check_all(SHARED_ROUTINE_CASES, false);
    // The calls over many callees jump from one unit into others and back, in both plain and
    // method form, and recurse to the stack limit. A wrong target address would not stay hidden
    // here, since the results depend on which body answered, as in tief(30) = 160.
    tier_cases::check_all(CALL_WAY_CASES, false);
    // The constructions add the side of allocation: objects, fields and array literals made by
    // generated code, with their prototypes looked up at each site. Setters and getters put on the
    // chain midway send the same code to its slow paths, which are reached by an address as well.
    tier_cases::check_all(NEW_CASES, false);
    // This table belongs here most directly, because its rows lead through paths that read
    // constant words. In the near form these lie behind the unit's code and can be addressed
    // relative to it; without such operands the same constants have to be fetched in another way,
    // and signs of zero, masks and limits must come out the same.
    tier_cases::check_all(CONSTANT_WORD_CASES, false);
    // The switch goes back once the five tables are done, because the tests after this one expect
    // the usual encoding and would otherwise repeat the far form without saying so in their names.
    jit::jit_test_fern(false);
}

// The far encoding and a collection at every allocation are combined for one table instead of
// five. It is the table in which the sites' callees are dropped and made again, so a collection
// empties memos that the code reaches through the addresses loaded in full.
TEST(JitFn, UnitsOfFarStatesAgreeUnderCollectionAtEveryAllocation) {
    // As in the test above, the switch comes first, so that every unit translated for the stressed
    // runs is of the far form. The two settings are independent: this one concerns the encoding,
    // while the stress is set by the call below.
    jit::jit_test_fern(true);
    // The rows alternate callees of two bodies and compare what this is in six kinds of call, so
    // an address kept from before a collection would show as the wrong answer of the two. The
    // second row repeats the recursion to the stack error four times, which brings the far code
    // back from an error thrown deep inside it.
    tier_cases::check_all_stressed(MEMO_CASES);
    // Taken back here too, since it is set for this test alone and outlives the hosts that ran
    // under it.
    jit::jit_test_fern(false);
}

// Generators stepped by for-of loops, resumed, returned into and thrown into while the loops
// around them run in the executor or in generated code, and loops the JIT refuses.
const tier_cases::Case GEN_CASES[] = {
    {"for-of over generators stepped as frames of the executor's loop beside the JIT: short and nested generators, a generator's own inner loop, a break, a loop over a generator and an array in turn",
     "function* count(n) { for (var i = 0; i < n; i++) yield i; return 'end'; } function* inner(n) { var s = "
     "0; for (var i = 0; i < n; i++) { for (var j = 0; j < 3; j++) s += j; yield s + i; } } function* outer(n) "
     "{ for (var v of count(n)) { for (var w of inner(2)) yield v * 10 + w; } } var t = [], s = 0; for (var k "
     "= 0; k < 40; k++) { for (var v of count(k % 7)) s += v; } t.push(s); var o = []; for (var x of outer(4)) "
     "o.push(x); t.push(o.join(',')); var keep = []; for (var k = 0; k < 30; k++) { var a = []; for (var v of "
     "count(5)) { a.push({ v: v, k: k }); if (v == 3) break; } keep.push(a); } t.push(keep.length, "
     "keep[29][3].v + keep[29][3].k); var mixed = [count(3), [7, 8, 9], count(2)], m = []; for (var q = 0; q < "
     "3; q++) for (var v of mixed[q]) m.push(v); t.push(m.join('')); print(t.join(' '));",
     "185 3,7,13,17,23,27,33,37 30 32 01278901\n"},
    {"return and throw into suspended generators, finally blocks run by a break out of a for-of, a throw out of a generator's step caught around the loop",
     "var log = []; function* g(n) { try { for (var i = 0; i < n; i++) { try { yield i; } finally { "
     "log.push('f' + i); } } } finally { log.push('done'); } } var s = 0; for (var r = 0; r < 20; r++) { for "
     "(var v of g(4)) { s += v; if (r % 5 == 0 && v == 2) break; } } function* thrower(n) { for (var i = 0; i "
     "< n; i++) { if (i == 2) throw new Error('at ' + i); yield i; } } var caught = []; for (var r = 0; r < "
     "10; r++) { try { for (var v of thrower(4)) s += v; } catch (e) { caught.push(e.message); } } var it = "
     "g(5), first = []; for (var v of it) { first.push(v); if (v == 1) break; } var after = it.next(); var it2 "
     "= g(5); it2.next(); it2.next(); var ret = it2.return(42); var it3 = g(5); it3.next(); var th; try { "
     "it3.throw(new Error('in')); } catch (e) { th = e.message; } var it4 = g(5); for (var v of it4) { if (v "
     "== 1) break; } print(s, caught.length, caught[0], first.join(''), after.done, ret.value, ret.done, th, "
     "it3.next().done, log.length, log.slice(-4).join(','));",
     "118 10 at 2 01 true 42 true in true 107 done,f0,f1,done\n"},
    {"a for-of over a generator with a body long enough for the JIT, an endless generator left by a break, an object whose iterator method is a generator",
     "function* pairs(n) { for (var i = 0; i < n; i++) yield [i, i * i]; } var acc = 0, str = ''; for (var k = "
     "0; k < 25; k++) {   for (var p of pairs(4)) {     var a = p[0], b = p[1], c = a * 3 + b, d = (c % 7) + "
     "(a ^ b), e = d * 2 - a, f = e + (b >> 1), g = f % 11;     acc = (acc + a + b + c + d + e + f + g) % "
     "100003; if (g > 9) str += g;     var h = acc & 15, i2 = h * h + a, j = i2 % 13 + b, l = j - h + c;     "
     "acc = (acc + l) % 100003;   } } function* fib() { var a = 0, b = 1; for (;;) { yield a; var t = a + b; a "
     "= b; b = t; } } var fs = []; for (var v of fib()) { if (v > 1000) break; fs.push(v); } var o = { "
     "*[Symbol.iterator]() { yield 1; yield 2; } }, os = 0; for (var r = 0; r < 50; r++) for (var v of o) os "
     "+= v; print(acc, str.length, fs.length, fs[fs.length - 1], os);",
     "5607 0 17 987 150\n"},
    {"loops the JIT refuses for good (a for-in, a for-of inside) stepped in the executor after the refusal, beside for-of loops over generators and arrays and a try",
     "var o = { a: 1, b: 2, c: 3 }, s = 0, keys = ''; for (var i = 0; i < 300; i++) { for (var k in o) s += "
     "o[k] * (i % 5); if (i == 150) o.d = 4; if (i == 299) for (var k in o) keys += k; } function* two(x) { "
     "yield x; yield -x; } var t = 0; for (var i = 0; i < 200; i++) { for (var v of two(i)) t += v * (i & 3); "
     "try { if (i % 50 == 0) throw i; } catch (e) { t += e; } } var u = 0, j = 0; while (j < 500) { j++; for "
     "(var v of [j, j + 1]) u += v; if (j % 100 == 0) { for (var v of two(j)) u -= v; } } print(s, keys, t, "
     "u);",
     "4800 abcd 300 251000\n"},
};

// In the first row count(k % 7) adds 35 over seven values of k, so 40 turns give 175 + 10 = 185.
// The generator outer runs inner inside a for-of: inner(2) keeps s across its yields and gives 3
// and then 6 + 1 = 7, so outer(4) yields 3, 7, 13, 17 and so on. A loop left by a break at 3 still
// keeps the object it pushed first. In the third row fib never ends by itself; the break at the
// first value above 1000 leaves 17 numbers with 987 as the last.
TEST(JitFn, GeneratorStepsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(GEN_CASES, true); }

// The second row counts finally blocks. Of 20 loops over g(4), four break at 2 and log f0, f1, f2
// and done, and sixteen run through and log five items, so 96. The generators it, it2 and it4 add
// three each and it3, thrown into at its first yield, two, which makes 107. The break has to close
// the generator, or the done would be missing and the following next would not be done. The sum is
// 12 + 96 from g and 10 from the loops that end in an error at 2, so 118.
TEST(JitFn, GeneratorStepsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(GEN_CASES); }

// for-in loops, which generated code starts through the executor's own instruction in bodies and
// loops alike: every way out of them, keys changing under them, loops of every kind around and
// inside them, and for-of loops beside them, which stay with the executor where they could leave an
// iterator open.
const tier_cases::Case FOR_IN_CASES[] = {
    {"break, continue, return and throw out of for-in loops of bodies and loops, labelled ones out of nested for-in loops",
     "var o = { a: 1, b: 2, c: 3, d: 4 }; "
     "function first(x, stop) { for (var k in x) { if (k == stop) return k + x[k]; } return 'none'; } "
     "function sum(x) { var s = 0; for (var k in x) { if (k == 'b') continue; if (k == 'd') break; s += x[k]; } return s; } "
     "function lab(x) { var n = 0; outer: for (var k in x) { for (var j in x) { if (j == 'c') continue outer; if (k == 'c') break outer; n++; } } return n; } "
     "function thr(x, i) { for (var k in x) { if (i % 3 == 0 && k == 'b') throw new Error('t' + i); } return 'ok'; } "
     "var s = 0, caught = 0, last = ''; "
     "for (var i = 0; i < 200; i++) { "
     "  s += sum(o) + lab(o) + first(o, i % 2 ? 'c' : 'z').length; "
     "  try { last = thr(o, i); } catch (e) { caught++; last = e.message; } "
     "} "
     "var n = 0, m = 0; "
     "for (var i = 0; i < 100; i++) { inner: for (var k in o) { if (k == 'a') continue; for (var j in o) { if (j == k) continue inner; m++; } if (k == 'd') break; n++; } } "
     "print(s, caught, last, n, m); ",
     "2200 67 ok 0 600\n"},
    {"for-in over prototypes, arrays with holes, strings, null, undefined, numbers and functions, keys deleted, re-added and added during the loop, a prototype key added later",
     "function keys(x) { var r = ''; for (var k in x) r += k; return r; } "
     "function del(i) { var x = { a: 1, b: 2, c: 3, d: 4 }; var r = ''; for (var k in x) { r += k; if (k == 'a') delete x[i % 2 ? 'c' : 'b']; if (k == 'b') x.e = 5; if (k == 'd') x.a = 9; } return r + x.a; } "
     "var P = { p: 1, a: 0 }; var C = Object.create(P); C.a = 1; C.b = 2; Object.defineProperty(C, 'h', { value: 3, enumerable: false }); "
     "var arr = [1, , 3]; arr.x = 4; "
     "var vals = [C, arr, 'str', null, undefined, 42, {}, [], function f() {}, { 2: 'x', 1: 'y', z: 0, [Symbol('s')]: 1 }]; "
     "var first = '', diff = 0, d0 = '', d1 = ''; "
     "for (var i = 0; i < 150; i++) { "
     "  var line = ''; "
     "  for (var j = 0; j < vals.length; j++) line += keys(vals[j]) + '|'; "
     "  if (i == 0) first = line; else if (line != first) diff++; "
     "  if (i == 0) d0 = del(i); if (i == 1) d1 = del(i); if (del(i) != (i % 2 ? d1 : d0)) diff++; "
     "  if (i == 100) P.q = 7; "
     "} "
     "var seen = ''; for (var i = 0; i < 100; i++) { var y = { a: 1, b: 2, c: 3 }; for (var k in y) { if (i % 3 == 0) delete y.c; if (i % 3 == 1) { delete y.b; y.b = 7; } seen += k; } if (i % 3 == 2) { y.z = 1; seen += '-'; } } "
     "print(first, keys(C), diff, d0, d1, seen.length, seen.slice(0, 12)); ",
     "abp|02x|012|||||||12z| abpq 49 acd9 abd9 299 ababcabc-aba\n"},
    {"for-in inside for-of over a generator and inside a while loop, for-of loops inside for-in whose iterator's return is a getter or throws, a proxy whose key list throws in a body and in a try of a loop, a generator over for-in",
     "function* g(n) { for (var i = 0; i < n; i++) yield i; } "
     "function* gk(x) { for (var k in x) yield k + x[k]; } "
     "var o = { a: 1, b: 2, c: 3 }, s = 0, log = ''; "
     "for (var v of g(60)) { var i = 0; while (i < 3) { i++; for (var k in o) { if (k == 'b' && v % 2) continue; if (k == 'c' && v % 3 == 0) break; s += o[k] * v; } } if (v % 20 == 19) for (var w of gk(o)) log += w; } "
     "var closed = 0, gets = 0; "
     "var it = { [Symbol.iterator]() { var n = 0; return { next() { return { value: n++, done: n > 5 }; }, get return() { gets++; return function () { closed++; return {}; }; } }; } }; "
     "var bad = { [Symbol.iterator]() { return { next() { return { value: 1, done: false }; }, return() { throw new Error('ret'); } }; } }; "
     "function mix(x, i) { var r = 0; for (var k in x) { for (var v of it) { if (v == 2) break; r += v; } if (k == 'b') return r + (i % 5); } return r; } "
     "function badret(i) { for (var k in o) { try { for (var v of bad) { if (k == 'b' || i % 4 == 1) break; if (i % 4 == 0) throw new Error('body'); return 'in' + k; } } catch (e) { return e.message; } } return 'none'; } "
     "var px = new Proxy(o, { ownKeys() { throw new Error('keys'); } }); "
     "function prox(x) { var n = 0; for (var k in x) n++; return n; } "
     "var mixed = 0, msgs = '', pc = 0; "
     "for (var i = 0; i < 120; i++) { "
     "  mixed += mix(o, i); "
     "  if (i < 8) msgs += badret(i) + ','; "
     "  try { pc += prox(i % 10 == 0 ? px : o); } catch (e) { pc += 100; } "
     "} "
     "var pc2 = 0; for (var i = 0; i < 120; i++) { try { for (var k in (i % 10 == 0 ? px : o)) { pc2++; if (k == 'b' && i % 7 == 0) throw k; } } catch (e) { pc2 += e === 'b' ? 1000 : 100; } } "
     "print(s, log, mixed, closed, gets, msgs, pc, pc2); ",
     "21330 a1b2c3a1b2c3a1b2c3 480 240 240 body,ret,ret,ret,body,ret,ret,ret, 1524 17508\n"},
};

// In the first row sum(o) takes a, skips b, adds c and stops at d, giving 4, and lab(o) counts two
// keys for a and two for b before the break at c, giving 4. The length of first is 2 for 'c3' and
// 4 for 'none', so two turns add 22 and 200 turns 2200. The 67 caught errors are the turns
// divisible by 3. In the loop at the end continue inner is reached for each k but a, so n stays 0
// while m gains 1 + 2 + 3 per turn.
TEST(JitFn, ForInLoopsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(FOR_IN_CASES, true); }

// In the second row a key deleted before its turn is not visited and one added during the loop
// does not appear: turn 0 deletes b and gives "acd9", turn 1 deletes c, adds e and gives "abd9".
// An own a hides the one on the prototype, so C lists "abp". The key q, added to P after turn 100,
// makes 49 later turns differ from the first. In the third row each for-of inside the loop is left
// by a break, twice per turn, so both the getter of return and the function it yields count 240.
TEST(JitFn, ForInLoopsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(FOR_IN_CASES); }

// Runs cases[from, to) with every body and loop offered at once: none may be refused, and at
// least min_bodies bodies must be translated.
template <size_t N>
void expect_translated_whole(const tier_cases::Case (&cases)[N], size_t from, size_t to, uint64_t min_bodies) {
    // The rows are counted by index because the callers name a range: 0 to 2 for the for-in table,
    // 3 to 8 for the one with try. The end is not included. The second bound i < N keeps a range
    // that is too large from reading past the table, whose length the template takes from the
    // array type.
    for (size_t i = from; i < to && i < N; i++) {
        // The JIT is put in place before the thresholds are set and the host is opened, so that
        // the host of this row has a JIT state to ask about; the assertion on js below relies on
        // it. It is repeated for each row, as each row has its own host.
        jit::jit_installieren();
        // With the value 1 loops are offered at once instead of after many turns. A loop that runs
        // a few times would otherwise stay below the threshold, never be offered and so never be
        // refused, and the zero expected below would say nothing about it.
        jit::jit_schwelle(1);
        // The same for bodies, which have their own setting. Both have to stand before the script
        // runs, since the decision falls while it runs. Functions a script calls a few times are
        // then offered too, which is what makes the lower bound on translated bodies reachable.
        jit::jit_schwelle_fn(1);
        // A host of its own for each row keeps the counters apart: they are read from the state
        // behind this host, so a refusal counted here belongs to this script and can be reported
        // with its name. The function calls this directly instead of going through the shared
        // runner, because the host must still be open when the counters are read.
        js_host::Host* h = js_host::host_open(1);
        // The next line uses *h, so a failed opening has to end the function here. ASSERT does
        // that by returning, which is why the function returns void.
        ASSERT_NE(h, nullptr);
        // The script needs a realm with its built-in objects before it can run. This is an ASSERT
        // as well, because without a realm the run and the counters after it would have no
        // meaning.
        ASSERT_TRUE(js_host::host_new_realm(*h));
        // The row's script is run as it stands, without a comparison of its output; the tests in
        // every tier do that for the same rows. What counts here is what the JIT did with the
        // bodies and loops while the script ran.
        js_host::Outcome o = js_host::host_run_script(*h, cases[i].src);
        // A script that stopped early would leave later loops untried, and the count of refusals
        // could be zero for the wrong reason. So the end is checked first. It is an EXPECT, so
        // that the counters are still compared and the host is still closed when it fails.
        EXPECT_EQ(int(o.end), int(js_host::End::COMPLETED)) << cases[i].name;
        // The host keeps the JIT's state behind a pointer of another type, so it has to be cast to
        // be read through the counting functions. The pointer is const, as the state is just
        // looked at here, and it belongs to the host: it may not be used after the host is closed.
        const auto* js = reinterpret_cast<const jit::JitState*>(h->bcs.jit);
        // Without a state there are no counters to ask, and a run without the JIT would otherwise
        // end in a crash at the next line instead of in a clear message.
        ASSERT_NE(js, nullptr);
        // This is the main claim: not one body or loop of the script was turned down. The outputs
        // cannot show it, because refused code runs in the executor and prints the same text; a
        // construct that lost its translation would just become slower without any other test
        // failing.
        EXPECT_EQ(jit::jit_n_abgelehnt(js), 0u) << cases[i].name;
        // Zero refusals alone would also hold if nothing had been offered. The lower bound rules
        // that out: 3 bodies for the for-in rows and 2 for the try rows. It is a bound and not an
        // exact number, since the rows have different numbers of functions and one value serves
        // the whole range.
        EXPECT_GE(jit::jit_n_rumpfe(js), min_bodies) << cases[i].name;
        // The host is closed after the last use of js, which points into it. Closing it inside the
        // loop also means that no two rows have their hosts open at the same time.
        js_host::host_close(h);
        // The thresholds belong to no host, so they are put back to their named usual values;
        // otherwise tests that run later would offer loops at the first turn and no longer try the
        // change from the executor to generated code in a running loop.
        jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
        // The setting for bodies goes back with its own constant, which keeps the two pairs apart:
        // the value 1 was the same for both above, the usual values have separate names. The next
        // row sets both to 1 again.
        jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    }
}

// The first two hold for-in loops alone: no body or loop of theirs is refused.
TEST(JitFn, BodiesAndLoopsHoldingForInAreTranslated) { expect_translated_whole(FOR_IN_CASES, 0, 2, 3); }

// Calls of bodies in generated code, whose value the caller takes in RAX as well as its register:
// read by the instruction behind, returned at once, merged from two callees; arity, arguments,
// callees replaced and failing their guards, throws, the depth limit and collections in the callee.
const Case CALL_CASES[] = {
    {"arity under and over, arguments, results read by the next instruction, the callee replaced by another closure and a built-in",
     "function two(a, b) { return a === undefined ? 'u' : b === undefined ? a + 'v' : a + b; } "
     "function args() { return arguments.length + ':' + (arguments[1] === undefined ? '-' : arguments[1]); } "
     "function mk(i) { return { v: i, k: 'k' + i }; } "
     "function pass(i) { return mk(i); } "
     "function sel(i) { return i & 1 ? mk(i) : two(i, 1); } "
     "function id(x) { return x; } "
     "var t = [], s = 0, fn = id; "
     "for (var i = 0; i < 300; i++) { "
     "var a = two(i), b = two(i, i), c = two(i, i, i), d = args(i), e = args(i, i, i); "
     "var p = pass(i).v + mk(i).k.length, q = sel(i), r = fn(i) + 1; "
     "if (fn(i) === i) s++; "
     "if (i == 150) fn = function (x, y) { return arguments.length + x; }; "
     "if (i == 200) fn = Math.abs; "
     "if (i == 250) fn = id; "
     "s += p; "
     "if (i % 60 == 0 || i == 151 || i == 201 || i == 251) t.push([a, b, c, d, e, typeof q == 'object' ? q.k : q, r].join('/')); "
     "} "
     "print(t.join(' ')); print(s); ",
     "0v/0/0/1:-/3:0/1/1 60v/120/120/1:-/3:60/61/61 120v/240/240/1:-/3:120/121/121 151v/302/302/1:-/3:151/k151/153 180v/360/360/1:-/3:180/181/182 201v/402/402/1:-/3:201/k201/202 240v/480/480/1:-/3:240/241/241 251v/502/502/1:-/3:251/k251/252\n46190\n"},
    {"recursion to the depth limit (RangeError, then calls again), returns of calls, throws through the call, results that allocate",
     "function down(n) { return n == 0 ? 0 : 1 + down(n - 1); } "
     "function tail(n) { return n == 0 ? 'end' : tail(n - 1); } "
     "function thrower(i) { if (i % 7 == 3) throw new Error('e' + i); return i; } "
     "function mid(i) { return thrower(i) * 2; } "
     "function box(i) { var o = { a: [i, i + 1], s: 'x' + i }; return o; } "
     "function cond(i) { return (i & 1 ? box(i) : box(i + 1)).a[1]; } "
     "var t = [], caught = 0, sum = 0, depth = 0; "
     "for (var i = 0; i < 200; i++) { "
     "try { sum += mid(i); } catch (e) { caught++; if (i < 20) t.push(e.message); } "
     "sum += cond(i) + (box(i).s.length > 2 ? 1 : 0); "
     "if (tail(i % 9) !== 'end') t.push('tail' + i); "
     "if (down(i) !== i) t.push('down' + i); "
     "} "
     "var r; "
     "try { r = down(1e7); } catch (e) { r = e.name; } "
     "t.push(r); "
     "try { r = tail(1e7); } catch (e) { r = e.name; } "
     "t.push(r, down(50), tail(3)); "
     "print(t.join(' ')); print(caught, sum); ",
     "e3 e10 e17 RangeError RangeError 50 end\n29 54332\n"},
    {"callees whose guards fail as their operands change, a global callee replaced twice, the replaced function called through another name",
     "function add(a, b) { return a + b; } "
     "function first(o) { return o.p; } "
     "var g = function (x) { return x * 3; }; "
     "function viaG(i) { return g(i) + 1; } "
     "var t = [], acc = 0; "
     "for (var i = 0; i < 300; i++) { "
     "var x = i < 100 ? i : i < 200 ? i + 0.5 : 's' + i; "
     "var r = add(x, 1), o = i % 3 ? { p: i } : { q: 0, p: 'P' + i }; "
     "var f = first(o), v = viaG(i); "
     "if (i == 120) g = function (x) { return -x; }; "
     "if (i == 180) g = function (x, y) { return typeof y; }; "
     "if (i == 240) { g = add; add = function (a, b) { return [a, b].length; }; } "
     "acc += typeof r == 'number' ? r : r.length; "
     "if (i % 50 == 0 || i == 121 || i == 181 || i == 241) t.push(r + '|' + f + '|' + v); "
     "} "
     "print(t.join(' ')); print(acc); ",
     "1|P0|1 51|50|151 101.5|100|301 122.5|121|-120 151.5|P150|-149 182.5|181|undefined1 s2001|200|undefined1 2|241|NaN 2|250|NaN\n20473\n"},
};

// In the first row s adds i and the length of 'k' + i on each turn, 44850 + 1090, and 1 where
// fn(i) === i. That holds for id up to turn 150, for Math.abs on the 50 turns from 201 and for id
// again on the last 49; from 151 to 200 the callee answers 1 + i. These 250 make the total 46190.
// The compare takes the call's value as its operand at once, so a value left in the wrong place
// would change the count. Missing arguments read undefined, as in "0v".
TEST(JitFn, CallsAgreeWithTheLanguageInEveryTier) { tier_cases::check_all(CALL_CASES, true); }

// In the second row thrower fails where i % 7 is 3, on 29 turns, and mid has no catch, so the
// error passes through it. The other turns add 33942, cond adds 20200 and the test on the length
// adds 190 from turn 10 on, which gives 54332. The function cond reads a[1] from the result of
// either of two calls, and box makes an object, an array and a string before it returns, so its
// result must outlive the collections that fall in it. After the RangeErrors down(50) must still
// answer 50.
TEST(JitFn, CallsAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(CALL_CASES); }

// In the third row the callees change while the calling text stays. On turn 150 g is the negation,
// so viaG gives -149. After turn 240 g is the old add and add is a new function: g(241) adds
// undefined and gives NaN, while add(x, 1) answers 2, the length of its pair. The operands of add
// are integers, then doubles, then strings, a hundred turns each, so a translation made during one
// of these parts has to leave its fast path in the next and still return the right value to its
// caller.
TEST(JitFn, CallsTranslatedAfterTheirSitesFilledAgree) { tier_cases::check_translated_late(CALL_CASES, {40, 150}); }

// Bodies holding try statements: a throw out of generated code, out of a helper, out of a callee,
// nested and rethrown, out of a loop inside the try, behind an exit to the executor inside the
// try (the try levels go on with the body), at the stack bound; finally blocks with return,
// break and a throw, and a catch whose binding a closure keeps (such bodies run in the executor).
const Case TRY_CASES[] = {
    {"throws caught in bodies: from code, a helper, a callee, nested, rethrown, in a loop, behind an exit",
     "function thrower(x) { if (x % 7 == 3) throw new Error('e' + x); return x; } "
     "function viaCallee(x) { var r = 0; try { r = thrower(x) + 1; } catch (e) { r = e.message; } return r; } "
     "function fromCode(x) { var o = x % 5 == 0 ? undefined : { a: x }; try { return o.a * 2; } catch (e) { return e.name; } } "
     "function fromHelper(x) { var r; try { r = JSON.parse(x % 4 == 0 ? '{' : '' + x); } catch (err) { r = err.name; } return r; } "
     "function nested(x) { "
     "  try { try { if (x % 3 == 0) throw x; return x; } catch (e) { if (e % 2 == 0) throw e + 100; return -e; } } "
     "  catch (e2) { return e2 * 10; } } "
     "function loopIn(x) { var s = 0; try { for (var i = 0; i < x % 10; i++) { s += i; if (i == 7) throw s; } } catch (e) { s = -e; } return s; } "
     "function mixed(x, k) { var v = k; try { v = v * 2 + 1; v = v + x.q; if (x.t) throw v; } catch (e) { return 'c' + e; } return v; } "
     "function outer(i) { var x = { q: i, t: i % 3 == 1 }; var k = i < 120 ? i : i < 200 ? i + 0.5 : 's' + i; return mixed(x, k) + '/' + viaCallee(i); } "
     "function after(x) { var r = 'n'; try { if (x & 1) null.f; r = 'a'; } catch (e) { r = 'b'; } "
     "  try { r += x.toFixed(1); if (x % 4 == 2) throw 0; } catch (e) { r += '!'; } return r; } "
     "var t = [], acc = 0; "
     "for (var i = 0; i < 300; i++) { "
     "  var a = [viaCallee(i), fromCode(i), fromHelper(i), nested(i), loopIn(i), outer(i), after(i), mixed({ q: 1, t: i & 1 }, i)]; "
     "  acc += a.join().length; "
     "  if (i % 37 == 0 || i >= 297) t.push(a.join(',')); } "
     "print(t.join(' ')); print(acc); ",
     "1,TypeError,SyntaxError,1000,0,1/1,a0.0,2 38,74,37,37,21,c112/38,b37.0,c76 75,148,74,74,6,223/75,a74.0!,150 112,222,111,-111,0,334/112,b111.0,c224 "
     "149,296,SyntaxError,148,-28,c446/149,a148.0,298 e185,TypeError,185,185,10,557/e185,b185.0,c372 223,444,222,3220,1,NaN/223,a222.0!,446 "
     "260,518,259,259,-28,cNaN/260,b259.0,c520 297,592,SyntaxError,296,15,NaN/297,a296.0,594 e297,594,297,-297,21,NaN/e297,b297.0,c596 "
     "299,596,298,298,-28,cNaN/299,a298.0!,598 300,598,299,299,-28,NaN/300,b299.0,c600\n11849\n"},
    {"a throw at the stack bound caught in a translated body",
     "function deep(n) { return n == 0 ? 0 : 1 + deep(n - 1); } "
     "function atBound(x) { try { return deep(x); } catch (e) { return e instanceof RangeError ? 'range' : 'other'; } } "
     "var rs = []; for (var i = 0; i < 80; i++) rs.push(atBound(i < 78 ? 10 : 1e7)); print(rs.slice(76).join(',')); ",
     "10,10,range,range\n"},
    {"finally with break, return and a throw, a catch binding a closure keeps",
     "function fin(x) { var r = ''; for (var i = 0; i < 3; i++) { try { if (i == x % 3) break; r += i; } "
     "  finally { r += 'f'; if (x % 5 == 0) return r + 'R'; } } return r; } "
     "function finThrow(x) { try { try { if (x & 1) throw 'i'; return 'n'; } finally { if (x % 3 == 0) throw 'F'; } } catch (e) { return 'c' + e; } } "
     "function envCatch(x) { var fs = []; try { throw x; } catch (e) { fs.push(function () { return e + 1; }); } return fs[0](); } "
     "var t = []; "
     "for (var i = 0; i < 200; i++) { var a = [fin(i), finThrow(i), envCatch(i)]; if (i % 29 == 0 || i >= 198) t.push(a.join(',')); } "
     "print(t.join(' ')); ",
     "fR,cF,1 0f1ff,ci,30 0ff,n,59 f,cF,88 0f1ff,n,117 0fR,ci,146 f,cF,175 f,cF,199 0ff,ci,200\n"},
    {"return, break and continue through finally blocks, labeled and in loops; a finally's return, throw and continue overriding",
     "function rbc(x) { var r = ''; outer: for (var i = 0; i < 4; i++) { for (var j = 0; j < 3; j++) { try { try "
     "{ if (j == 1 && x % 3 == 0) continue outer; if (i == 2 && x % 4 == 1) break outer; if (j == 2) continue; if "
     "(i * j == x % 5 + 1) return r + 'R' + i + j; r += i + '' + j; } finally { r += 'a'; } } finally { r += 'b'; "
     "} } r += ';'; } return r; } "
     "function ovRet(x) { try { return 'try' + x; } finally { if (x % 2) return 'fin' + x; } } "
     "function ovThrow(x) { try { throw new Error('t' + x); } finally { if (x % 3 == 0) return 'sw' + x; } } "
     "function ovCatch(x) { try { return ovThrow(x); } catch (e) { return 'c:' + e.message; } } "
     "function brkThrow(x) { var r = 0; for (var i = 0; i < 4; i++) { try { if (i & 1) throw i; r += 10; } "
     "finally { r += i; if (i == x % 4) break; continue; } } return r; } "
     "function finOver(x) { try { try { return x; } finally { if (x % 4 == 0) throw 'over' + x; } } catch (e) { "
     "return e; } } "
     "var t = []; "
     "for (var i = 0; i < 200; i++) { var a = [rbc(i), ovRet(i), ovCatch(i), brkThrow(i), finOver(i)]; if (i % 23 "
     "== 0 || i >= 198) t.push(a.join(',')); } "
     "print(t.join(' ')); ",
     "00abab10abab20abab30abab,try0,sw0,10,over0 00ab01abab;10ab11abab;20ab21abab;30ab31abab;,fin23,c:t23,26,23 "
     "00ab01abab;10ab11abab;20abR21,try46,c:t46,23,46 00abab10ababab,fin69,sw69,11,69 "
     "00ab01abab;10ab11abab;20ab21abab;30abR31,try92,c:t92,10,over92 00ab01abab;10abR11,fin115,c:t115,26,115 "
     "00abab10abab20abab30abab,try138,sw138,23,138 00ab01abab;10ab11abab;ab,fin161,c:t161,11,161 "
     "00ab01abab;10ab11abab;20ab21abab;30ab31abab;,try184,c:t184,10,over184 "
     "00abab10abab20abab30abab,try198,sw198,23,198 "
     "00ab01abab;10ab11abab;20ab21abab;30ab31abab;,fin199,c:t199,26,199\n"},
    {"try-finally in loops around throws from a callee and built-ins, the throws leaving bodies without a catch",
     "function callee(i) { if (i % 5 == 4) throw new TypeError('c' + i); return i; } "
     "function nestLoop(x) { var log = []; for (var i = 0; i < 6; i++) { try { try { log.push(callee(i + x)); if "
     "(i == 3 && x & 1) JSON.parse('{bad'); } finally { log.push('f' + i); } } catch (e) { log.push(e.name[0]); } "
     "finally { log.push('g'); } } return log.join(''); } "
     "var cnt = 0; "
     "function unc(x) { try { return [1, 2, 3].map(function (v) { if (v == x % 4) throw new RangeError('m' + v); "
     "return v * x; }).join(':'); } finally { cnt++; } } "
     "function built(x) { var s = 0; try { s = (x % 6 == 0 ? null : { a: x }).a + 1; } finally { s += 100; cnt++; "
     "} return s; } "
     "function outer(x) { var r; try { r = unc(x) + '/' + built(x); } catch (e) { r = e.name + ':' + "
     "e.message.length; } return r; } "
     "var t = []; "
     "for (var i = 0; i < 200; i++) { var a = [nestLoop(i), outer(i)]; if (i % 23 == 0 || i >= 198) "
     "t.push(a.join(',')); } "
     "print(t.join(' ')); print(cnt); ",
     "0f0g1f1g2f2g3f3gf4Tg5f5g,TypeError:47 23f0gf1Tg25f2g26f3Sg27f4g28f5g,RangeError:2 "
     "46f0g47f1g48f2gf3Tg50f4g51f5g,RangeError:2 f0Tg70f1g71f2g72f3Sg73f4gf5Tg,RangeError:2 "
     "92f0g93f1gf2Tg95f3g96f4g97f5g,92:184:276/193 115f0g116f1g117f2g118f3Sgf4Tg120f5g,RangeError:2 "
     "138f0gf1Tg140f2g141f3g142f4g143f5g,RangeError:2 161f0g162f1g163f2gf3Tg165f4g166f5g,RangeError:2 "
     "f0Tg185f1g186f2g187f3g188f4gf5Tg,184:368:552/285 198f0gf1Tg200f2g201f3g202f4g203f5g,RangeError:2 "
     "f0Tg200f1g201f2g202f3Sg203f4gf5Tg,RangeError:2\n250\n"},
    {"finally blocks at the stack bound",
     "var fins = 0; "
     "function deepF(n) { try { return n == 0 ? 0 : 1 + deepF(n - 1); } finally { fins++; } } "
     "function atB(x) { fins = 0; try { return deepF(x) + ':' + fins; } catch (e) { return (e instanceof "
     "RangeError ? 'range' : 'other') + (fins > 100 ? '+' : '-'); } } "
     "var rs = []; for (var i = 0; i < 80; i++) rs.push(atB(i < 78 ? 10 + i : 1e7)); "
     "print(rs.slice(75).join(',')); ",
     "85:86,86:87,87:88,range+,range+\n"},
    {"closures over per-iteration, block, switch and catch bindings beside finally blocks",
     "function iter(x) { var fs = []; for (let i = 0; i < 4; i++) { let k = i * x; fs.push(function () { return i "
     "+ ':' + k; }); if (i == 2) { let z = 'z' + x; fs.push(() => z); } } return fs.map(function (f) { return "
     "f(); }).join(','); } "
     "function catchClo(x) { var fs = []; for (let i = 0; i < 3; i++) { try { if (i != x % 3) throw i * 10; "
     "fs.push(() => 'n' + i); } catch (e) { fs.push(() => e + i); } finally { let q = i; fs.push(() => 'f' + q); "
     "} } return fs.map(f => f()).join(''); } "
     "function sw(x) { switch (x % 3) { case 0: let a = 'A' + x; return (() => a)(); case 1: { const b = 'B'; "
     "return (() => b + x)(); } default: return 'D'; } } "
     "function brkEnv(x) { var fs = []; for (let i = 0; i < 5; i++) { let j = i; fs.push(() => j); try { if (i == "
     "x % 5) break; if (i == 1) continue; } finally { fs.push(() => -i); } } return fs.map(f => f()).join(); } "
     "var t = []; "
     "for (var i = 0; i < 200; i++) { var a = [iter(i), catchClo(i), sw(i), brkEnv(i)]; if (i % 23 == 0 || i >= "
     "198) t.push(a.join('|')); } "
     "print(t.join(' ')); ",
     "0:0,1:0,2:0,z0,3:0|n0f011f122f2|A0|0,0 0:0,1:23,2:46,z23,3:69|0f011f1n2f2|D|0,0,1,-1,2,-2,3,-3 "
     "0:0,1:46,2:92,z46,3:138|0f0n1f122f2|B46|0,0,1,-1 "
     "0:0,1:69,2:138,z69,3:207|n0f011f122f2|A69|0,0,1,-1,2,-2,3,-3,4,-4 "
     "0:0,1:92,2:184,z92,3:276|0f011f1n2f2|D|0,0,1,-1,2,-2 0:0,1:115,2:230,z115,3:345|0f0n1f122f2|B115|0,0 "
     "0:0,1:138,2:276,z138,3:414|n0f011f122f2|A138|0,0,1,-1,2,-2,3,-3 "
     "0:0,1:161,2:322,z161,3:483|0f011f1n2f2|D|0,0,1,-1 "
     "0:0,1:184,2:368,z184,3:552|0f0n1f122f2|B184|0,0,1,-1,2,-2,3,-3,4,-4 "
     "0:0,1:198,2:396,z198,3:594|n0f011f122f2|A198|0,0,1,-1,2,-2,3,-3 "
     "0:0,1:199,2:398,z199,3:597|0f0n1f122f2|B199|0,0,1,-1,2,-2,3,-3,4,-4\n"},
    {"finally blocks left by a labeled block's break, a switch's break, a return from a scope and a catch's throw",
     "var n = 0; "
     "function lab(x) { var r = ''; blk: { try { if (x & 1) break blk; r += 'a'; } finally { r += 'f'; } r += "
     "'b'; } return r; } "
     "function swf(x) { var r = ''; switch (x % 3) { case 0: try { r += 'z'; break; } finally { r += 'F'; } case "
     "1: r += 'o'; default: r += 'd'; } return r; } "
     "function retLet(x) { try { for (let i = 0; i < 5; i++) { let c = () => i * x; if (i == x % 5) return c(); } "
     "} finally { n++; } return -1; } "
     "function inCatch(x) { try { try { throw x; } catch (e) { try { if (e % 3 == 0) throw 'r' + e; return 'c' + "
     "e; } finally { n++; } } } catch (e2) { return e2; } } "
     "function des(x) { try { try { throw x % 2 ? null : { a: x }; } catch ({ a }) { return a; } finally { n++; } "
     "} catch (e) { return e.name; } } "
     "function deepRoute(x) { var r = 0; for (var i = 0; i < 3; i++) { try { for (var j = 0; j < 3; j++) { try { "
     "if (j == x % 3) break; if (i == 2) return r; } finally { r += 1; } } } finally { r += 10; if (i == 1 && x % "
     "2) continue; } r += 100; } return r; } "
     "var t = []; "
     "for (var i = 0; i < 200; i++) { var a = [lab(i), swf(i), retLet(i), inCatch(i), des(i), deepRoute(i)]; if "
     "(i % 23 == 0 || i >= 198) t.push(a.join(',')); } "
     "print(t.join(' ')); print(n); ",
     "afb,zF,0,r0,0,333 f,d,69,c23,TypeError,126 afb,od,46,c46,46,224 f,zF,276,r69,TypeError,233 "
     "afb,d,184,c92,92,226 f,od,0,c115,TypeError,124 afb,zF,414,r138,138,333 f,d,161,c161,TypeError,126 "
     "afb,od,736,c184,184,224 afb,zF,594,r198,198,333 f,od,796,c199,TypeError,124\n600\n"},
    {"try-finally in a generator and an async function, which stay in the executor",
     "var log = []; "
     "function* gen(x) { try { yield x; yield x + 1; } finally { log.push('g' + x); } } "
     "function useGen(x) { var s = 0; for (var v of gen(x)) { s += v; if (x & 1) break; } return s; } "
     "async function asy(x) { try { await null; if (x % 3 == 0) throw 'e' + x; return x; } finally { log.push('a' "
     "+ x); } } "
     "var s = 0; for (var i = 0; i < 60; i++) { s += useGen(i); asy(i).then(function (v) { s += v; }, function "
     "(e) { s += 1000; }); } "
     "Promise.resolve().then(function () {}).then(function () {}).then(function () {}).then(function () { "
     "print(s, log.length, log.slice(0, 6).join(), log.slice(-3).join()); }); ",
     "23870 120 g0,g1,g2,g3,g4,g5 a57,a58,a59\n"},
    {"try-finally with break, continue and return inside loops that a function called once runs",
     "function once() { var r = '', n = 0; "
     "for (var i = 0; i < 300; i++) { try { try { if (i % 7 == 0) continue; if (i == 290) break; r += i % 10; if "
     "(i % 11 == 0) throw i; } finally { r += i % 3 == 0 ? '.' : ''; } } catch (e) { n += e; } finally { n++; } } "
     "outer: for (var k = 0; k < 50; k++) { for (var j = 0; j < 5; j++) { try { if (j == k % 5) continue outer; "
     "if (k == 45) break outer; } finally { n += j; } } } "
     "for (let q = 0; q < 60; q++) { let c = () => q; try { if (q == 50) return [r.length, r.slice(-24), n, "
     "c()].join(); } finally { n += c(); } } "
     "} "
     "print(once()); ",
     "345,0.12.456.789.12.345.68.9,5115,50\n"},
};

// On turn 0 the first row gives nested(0) = 1000: the inner catch receives 0, throws 100 because 0
// is even, and the outer one multiplies by 10. The function loopIn throws at i = 7 with the sum 28
// and returns -28 where x % 10 is 8 or 9. In mixed the value k turns from integers to doubles and
// strings inside the try, before the throw, and the catch must still be reached, as in "cNaN". In
// the row at the stack bound the calls with depth 85 count 86 finally blocks, one per level.
TEST(JitFn, ThrowsCaughtInBodiesAgreeInEveryTier) { tier_cases::check_all(TRY_CASES, true); }

// A finally can replace how its try ended. For x = 0 finThrow returns 'n', but the finally throws
// 'F', which the outer catch turns into "cF"; fin(0) breaks in its first turn, and the finally
// returns "fR" instead. In brkThrow(23) the throws at 1 and 3 vanish, since the finally continues
// or breaks: 10, 11, 23 and then 26. In the row with unc and built the count is 200 from unc and
// 50 from built, which is reached just on the turns divisible by 4, where unc does not throw.
TEST(JitFn, ThrowsCaughtInBodiesAgreeUnderCollectionAtEveryAllocation) { tier_cases::check_all_stressed(TRY_CASES); }

// With a late translation the first turns of these bodies run in the executor and later ones in
// generated code, so a try may be entered in either. The row with the generator and the async
// function checks the order around both: even turns add 2 * x + 1 and odd ones, left by a break,
// x, together 2670; the 20 rejected promises add 20000 and the others 1200, which gives 23870.
// Each generator and each async call logs its finally once, 60 and 60, and the async ones come
// after the loop.
TEST(JitFn, ThrowsCaughtInBodiesTranslatedLateAgree) { tier_cases::check_translated_late(TRY_CASES, {40, 150}); }

// The cases of finally blocks and block environments outside generators: every body and loop of
// theirs is translated, none refused.
TEST(JitFn, BodiesHoldingFinallyAndBlockEnvironmentsAreTranslated) { expect_translated_whole(TRY_CASES, 3, 8, 2); }

}  // namespace
