// Plain generator bodies compiled to bytecode: each script runs in the tree evaluator, the
// bytecode tier and the JIT tier (translating at the first question) and must print the same;
// the bytecode tiers must have taken the body (a yield instruction in the store) unless the
// case says the body stays in the tree path. Suspension and resumption with next, throw and
// return, finally blocks run by a return, iterators closed across suspensions, arguments and
// this, and a collection at every allocation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/gc.h"
#include "js/bytecode/bc.h"
#include "js/gen/gen.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit.h"
#include "js/js_host.h"

namespace {

// The two bytecode tiers open the same kind of host, with 1 as the argument of host_open against 0
// for TREE, and differ in run() only by the JIT thresholds: 0xFFFFFFFF for BC, 1 for JIT. An
// enumerator added here would be treated as BC by run(), and would be tested only once it stands
// in the list that check_cases() walks.
enum class Tier { TREE, BC, JIT };

// The last arm takes whatever is neither TREE nor BC, so a further tier would be reported as "jit"
// until it gets an arm of its own. The text goes into failure messages and decides nothing.
const char* tier_name(Tier t) { return t == Tier::TREE ? "tree" : t == Tier::BC ? "bc" : "jit"; }

// A hook record with a link to the hook it displaced. run() hands its address out as a NativeHook,
// and callers reach the function through that type, so code has to stay the first field; next lies
// behind the part a NativeHook caller looks at and is read by chain() alone.
struct ChainRec {
    interp::NativeFn code;
    // The hook that stood in the context before this one. It is borrowed, and chain() needs it for
    // each id outside the generator range.
    const interp::NativeHook* next;
};

// Dispatches by id: the half-open range from NID_GEN_FIRST up to, but without, NID_GEN_END goes to
// gen_native, anything else to the hook that was there before. So NID_GEN_END itself is already
// passed on, and the host's other natives keep working while the generator ones are wired in.
Result<uint64_t> chain(val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args, uint64_t nt,
                       const interp::NativeHook* self) {
    if (id >= gen::NID_GEN_FIRST && id < gen::NID_GEN_END) return gen::gen_native(realm, id, this_v, args, nt);
    // self is the address of the very record the call came through. The cast back holds only
    // because run() and the budget test install this function in a ChainRec; in a record of
    // another type there would be no next to read.
    const interp::NativeHook* next = reinterpret_cast<const ChainRec*>(self)->next;
    // The earlier hook gets its own record as self, not this one, since it may look for data of
    // its own behind that pointer just as this function does.
    return next->code(realm, id, this_v, args, nt, next);
}

// Flattens the way a script ended into its output, so that one string comparison covers both. A
// script that prints "1\n" and then ends with the error name N and message M gives "1\n!N: M". It
// is a type apart from js_host::Outcome, which run() reads and turns into this one.
struct Outcome {
    std::string printed;  // what the script printed, then "!" and the uncaught error if any
    uint32_t yields;      // yield instructions in the bytecode store
};

// Runs one script in a host, realm and suspension table made for this call alone, so the cases may
// all reuse global names such as it and out. The wiring goes in between host_new_realm and
// install_gen, and everything is taken down again before the return, because the context points at
// two locals of this function.
Outcome run(const std::string& src, Tier tier) {
    jit::jit_installieren();
    // With 1 the JIT translates at the first question; 0xFFFFFFFF is the largest uint32_t, a count
    // these short scripts do not come near.
    const uint32_t threshold = tier == Tier::JIT ? 1 : 0xFFFFFFFFu;
    jit::jit_schwelle(threshold);
    // Both thresholds take the same value, so no part of the JIT stays at its usual setting.
    // Neither call names a host: the setting belongs to the process, which is why it is made
    // before the host opens and undone at the end of this function.
    jit::jit_schwelle_fn(threshold);
    js_host::Host* h = js_host::host_open(tier == Tier::TREE ? 0 : 1);
    // The non-fatal form is needed here: gtest's ASSERT_ macros leave by a plain return, which
    // does not compile in a function that returns a value.
    EXPECT_NE(h, nullptr);
    CpBuf memo{};
    gen::susp_init(&memo);
    EXPECT_TRUE(js_host::host_new_realm(*h));
    // The context keeps the address of a local, so the table must be initialised before this line
    // and detached before it is freed.
    h->ctx.susp_table = &memo;
    h->ctx.gen_hook = &gen::gen_start_rec;
    // The record has to copy the present hook before the next line replaces it. The other way
    // round, next would be the record itself, and chain() would call itself without end for the
    // first id outside the generator range.
    ChainRec rec{&chain, h->ctx.native_hook};
    // rec lives on this stack frame and stays installed until host_close below, which runs before
    // the function returns. Moving the record into an inner block would leave the context with a
    // dangling pointer.
    h->ctx.native_hook = reinterpret_cast<const interp::NativeHook*>(&rec);
    EXPECT_EQ(gen::install_gen(h->realm), STATUS_OK);
    js_host::Outcome o = js_host::host_run_script(*h, src);
    // Leaves the job queue empty before the output is read. Text printed by promise reactions,
    // such as "50 1 30" in the case about then in a hot loop, belongs to what the case expects.
    EXPECT_EQ(gen::run_jobs(h->realm), STATUS_OK);
    Outcome r{h->printed, 0};
    // A want without a "!" part therefore also demands that the script completed: an uncaught
    // error or a used-up budget lengthens the string and fails the comparison.
    if (o.end != js_host::End::COMPLETED) r.printed += "!" + o.name + ": " + o.message;
    // A reference into the host, so the count has to be finished before host_close.
    const bc::BcState& st = h->bcs;
    // The store is read in pairs of words with the opcode taken from the first, so the second word
    // of a pair is not mistaken for an instruction. Writing i + 1 < len instead of i < len - 1
    // keeps an empty store from wrapping around: length 0 runs no round, length 6 looks at words
    // 0, 2 and 4. The count covers all that was compiled in this host, not one generator alone.
    for (uint64_t i = 0; i + 1 < st.code.len; i += 2)
        if (bc::bc_op(st.code.ptr[i]) == bc::OP_YIELD) r.yields++;
    // Detached first, then freed, then the host closed: nothing that host_close touches can reach
    // the freed table through the context.
    h->ctx.susp_table = nullptr;
    gen::susp_free(&memo);
    js_host::host_close(h);
    // The settings outlive the host, so without these two lines the next test in the process would
    // run with the thresholds of the last tier.
    jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    return r;
}

// One script with one expected text for all tiers; there is no field for a difference between
// them, since they have to agree.
struct Case {
    const char* what;
    // The pieces are adjacent literals that the compiler joins without a line break. Each piece
    // needs its own semicolons, and a // comment inside a script would swallow everything after
    // it.
    const char* src;
    // Compared character by character, with the newline that ends each print. The hot loop case
    // shows how its numbers arise: drive(60, -1) adds the yielded 0 to 59, 1770, then 1000 times
    // the returned 60 * 2, giving 121770. drive(60, 30) adds 0 to 29, 435, before 'bad' arrives at
    // the yield of 29 and throws "b29".
    const char* want;
    bool compiled;  // the bytecode tiers run the generator's body as bytecode
};

// In the first case the argument of the first next is dropped, because no yield is waiting for it
// yet; the next three calls each send 10, so 0, 1, 2 come out and 30 is returned. Three entries
// have compiled false: the one about then, which has no generator, the one with yield*, and the
// one with a yield in a destructuring default. If the bytecode compiler learns one of the last two
// forms, its flag must change along with it.
const Case CASES[] = {
    {"values out and sent values in, the return value last",
     "function* g(n) { var s = 0; for (var i = 0; i < n; i++) s += yield i; return s; }"
     "var it = g(3), out = [], r = it.next('lost');"
     "while (!r.done) { out.push(r.value); r = it.next(10); } print(out.join(','), r.value);",
     "0,1,2 30\n", true},
    {"return at a yield runs the finally block and completes",
     "function* g() { try { yield 1; yield 2; } finally { print('fin'); } }"
     "var it = g(); it.next(); var r = it.return(7); print(r.value, r.done, JSON.stringify(it.next()));",
     "fin\n7 true {\"done\":true}\n", true},
    {"a finally block run by return may yield; the return value comes after",
     "function* g() { try { yield 0; } finally { yield 1; } }"
     "var it = g(); it.next(); var a = it.return(5), b = it.next(); print(a.value, a.done, b.value, b.done);",
     "1 false 5 true\n", true},
    {"throw at a yield is caught by the body",
     "function* g() { for (;;) { try { yield 1; } catch (e) { print('caught', e); return 9; } } }"
     "var it = g(); it.next(); var r = it.throw('boom'); print(r.value, r.done);",
     "caught boom\n9 true\n", true},
    {"an uncaught throw completes the generator",
     "function* g() { yield 1; yield 2; } var it = g(); it.next();"
     "try { it.throw(new Error('x')); } catch (e) { print(e.message); } print(JSON.stringify(it.next()));",
     "x\n{\"done\":true}\n", true},
    {"return and throw before the start, return after the end",
     "function* g() { print('ran'); yield 1; } var a = g();"
     "print(JSON.stringify(a.return(3)), JSON.stringify(a.next())); var b = g();"
     "try { b.throw(4); } catch (e) { print('t', e); } var c = g(); c.next(); c.next();"
     "print(JSON.stringify(c.return(6))); try { c.throw(8); } catch (e) { print('t', e); }",
     "{\"value\":3,\"done\":true} {\"done\":true}\nt 4\nran\n{\"value\":6,\"done\":true}\nt 8\n", true},
    {"a generator that resumes itself gets a TypeError and goes on",
     "var it; function* g() { try { it.next(); } catch (e) { print(e instanceof TypeError); } yield 2; }"
     "it = g(); print(it.next().value);",
     "true\n2\n", true},
    {"arguments and this",
     "function* g(a) { yield arguments.length; yield this.k; yield a; } var o = {k: 'K', g};"
     "print([...o.g(1, 2, 3)].join(','));",
     "3,K,1\n", true},
    {"a for-of inside the body keeps its iterator across yields and closes it on return",
     "function* inner() { try { yield 'a'; yield 'b'; } finally { print('inner closed'); } }"
     "function* g() { for (var v of inner()) yield v + '!'; } var it = g();"
     "print(it.next().value); print(it.return(0).done);",
     "a!\ninner closed\ntrue\n", true},
    {"a break out of a for-of over the generator closes it",
     "function* g() { try { yield 1; yield 2; } finally { print('closed'); } }"
     "for (var x of g()) { print(x); break; }",
     "1\nclosed\n", true},
    {"a variable assigned a yield keeps its value until the yield completes",
     "function* g() { var x = 1; try { x = yield x + 1; } finally { print('x', x); } }"
     "var it = g(); print(it.next().value); it.return(5);",
     "2\nx 1\n", true},
    {"yields inside array and object literals and operands",
     "function* g() { var a = [yield 1, yield 2]; var o = {p: yield 3}; print(a.join(','), o.p, (yield 4) + (yield 5)); }"
     "var it = g(); it.next(); it.next('A'); it.next('B'); it.next('C'); it.next(1); it.next(2);",
     "A,B C 3\n", true},
    {"let bindings of a loop stay per iteration across yields",
     "function* g() { var fs = []; for (let i = 0; i < 3; i++) { yield i; fs.push(() => i); }"
     "  yield fs.map(f => f()).join(','); } print([...g()].join(' '));",
     "0 1 2 0,1,2\n", true},
    {"labels, continue and finally blocks that yield",
     "function* g() { outer: for (var i = 0; i < 3; i++) { try { switch (i) { case 1: continue outer;"
     "  default: yield i; } } finally { yield 'f' + i; } } } print([...g()].join(','));",
     "0,f0,f1,2,f2\n", true},
    {"loops without a yield inside a generator body may run as generated code",
     "function* g() { var s = 0; for (var i = 0; i < 100; i++) s += i; yield s;"
     "  for (var j = 0; j < 3; j++) { var t = 0; for (var k = 0; k < 10; k++) t += k; yield t + j; } }"
     "print([...g()].join(','));",
     "4950,45,46,47\n", true},
    {"objects held only by a suspended run, its scopes and its try levels outlive collections",
     "function* g() { var o = {v: 1}, a = [o]; o = null; yield 0; yield a[0].v;"
     "  try { throw {k: 5}; } catch (e) { let q = e; yield 2; yield q.k; }"
     "  try { let z = {w: 3}; yield 4; for (var i = 0; i < 2; i++) { let y = {i}; yield z.w + y.i; } } finally { yield 'f'; } }"
     "var out = []; for (var x of g()) { var junk = []; for (var j = 0; j < 50; j++) junk.push({j}); out.push(x); }"
     "print(out.join(','));",
     "0,1,2,5,4,3,4,f\n", true},
    {"nested generators resume each other",
     "function* a() { var x = yield 1; yield x * 2; } function* b() { var it = a(); var v = it.next().value;"
     "  var w = yield v; yield it.next(w).value; } var it = b(); it.next(); print(it.next(21).value);",
     "42\n", true},
    {"next called from a hot loop: values, sent values, the end, a throw and foreign receivers",
     "function* g(n) { var s = 0; for (var i = 0; i < n; i++) { var x = yield i; if (x === 'bad') throw new Error('b' + i); s += x; } return s; }"
     "function drive(n, bad) { var it = g(n), sum = 0, r; for (var k = 0; k < n + 2; k++) {"
     "  try { r = it.next(k === bad ? 'bad' : 2); } catch (e) { print(e.message, JSON.stringify(it.next())); break; }"
     "  sum += r.done ? 1000 * (r.value | 0) : r.value; } return sum; }"
     "print(drive(60, -1), drive(60, 30));"
     "var it = g(3), o = {next: it.next}, f = it.next, bad = 0;"
     "for (var k = 0; k < 40; k++) { try { o.next(); } catch (e) { bad += e instanceof TypeError; }"
     "  try { f(); } catch (e) { bad += e instanceof TypeError; } } print(bad, it.next().value);",
     "b29 {\"done\":true}\n121770 435\n80 0\n", true},
    {"resumed bodies end by a throw from a callee, a return inside a for-of and a return past a finally",
     "function thrower(k) { if (k) throw new Error('t' + k); return 0; }"
     "function* g(k) { yield 1; thrower(k); yield 2; }"
     "function* h() { yield 1; try { thrower(5); } catch (e) { yield 'c' + e.message; } yield 3; }"
     "function* r() { yield 1; for (var v of [7, 8]) { if (v === 8) return v * 2; yield v; } }"
     "function* f() { yield 1; try { return 'ret'; } finally { yield 'fin'; } }"
     "var out = [];"
     "for (var n = 0; n < 3; n++) { var it = g(n); it.next();"
     "  try { out.push(JSON.stringify(it.next())); } catch (e) { out.push(e.message); } out.push(JSON.stringify(it.next())); }"
     "for (var m of [h(), r(), f()]) { var x, s = []; m.next(); do { x = m.next(); s.push(x.value + '/' + x.done); } while (!x.done);"
     "  out.push(s.join(' ')); }"
     "print(out.join('|'));",
     "{\"value\":2,\"done\":false}|{\"done\":true}|t1|{\"done\":true}|t2|{\"done\":true}|"
     "ct5/false 3/false undefined/true|7/false 16/true|fin/false ret/true\n",
     true},
    {"resumed bodies resume other generators, and themselves only with a TypeError",
     "function* inner() { var a = yield 1; var b = yield a + 1; return a + b; }"
     "function* outer() { var it = inner(); it.next(); var v = yield 0;"
     "  while (true) { var r = it.next(v); if (r.done) return r.value; v = yield r.value; } }"
     "var o = outer(), got = [], r; o.next(); for (var i = 1; !(r = o.next(i * 10)).done; i++) got.push(r.value);"
     "var self; function* me() { yield 1; try { self.next(); } catch (e) { yield e instanceof TypeError; } yield 'after'; }"
     "self = me(); self.next(); print(got.join(','), r.value, JSON.stringify([self.next(), self.next(), self.next()]));",
     "11 30 [{\"value\":true,\"done\":false},{\"value\":\"after\",\"done\":false},{\"done\":true}]\n",
     true},
    {"then called from a hot loop subscribes in order; a then on no promise throws",
     "var p = Promise.resolve(1), out = [];"
     "for (var i = 0; i < 50; i++) p.then(function (v) { out.push(v); });"
     "var t = p.then, e = 0; for (var j = 0; j < 30; j++) { try { t.call({}, function () {}); } catch (x) { e++; } }"
     "p.then(function () { print(out.length, out[0], e); });",
     "50 1 30\n", false},
    {"results are plain objects: value then done, each writable, enumerable and configurable, open to new keys",
     "function* g() { yield 1; } var it = g(), r = it.next(), e = it.next(), d = Object.getOwnPropertyDescriptor(r, 'done');"
     "print(Object.keys(r).join(','), JSON.stringify(r), d.writable && d.enumerable && d.configurable,"
     "  Object.getPrototypeOf(r) === Object.prototype, r !== it.next());"
     "r.extra = 3; delete r.value; r.value = 9; r.done = 'x'; print(JSON.stringify(r), JSON.stringify(e), 'value' in e);",
     "value,done {\"value\":1,\"done\":false} true true true\n{\"done\":\"x\",\"extra\":3,\"value\":9} {\"done\":true} true\n",
     true},
    {"closures made in a loop keep environments of their own across collections",
     "function counter(s) { var n = s; return function (k) { n = n + k; return n; }; }"
     "function named(s) { return function f(k) { return k ? f(k - 1) + s : s; }; }"
     "var cs = [], fs = [], t = 0; for (var i = 0; i < 200; i++) { cs.push(counter(i)); fs.push(named(i)); var junk = [{i}, {i}]; }"
     "for (var j = 0; j < 200; j++) t += cs[j](1) + cs[j](2) + fs[j](2);"
     "function* g() { for (var i = 0; i < 3; i++) { let k = i; yield () => k; } } var ks = [...g()].map(f => f());"
     "print(t, ks.join(','));",
     "100300 0,1,2\n", true},
    {"generators and async bodies called from the loop bind their arguments from the caller's registers",
     "function* g(a, b) { yield a + b; yield arguments.length; b = 'B'; yield arguments[1]; yield a; }"
     "function* d(a, b = a + 1) { yield a + ',' + b + ',' + arguments.length; }"
     "async function f(x, y) { return x * y; } var out = [];"
     "for (var i = 0; i < 3; i++) { var it = g(i, 10, 'extra'); i += 0; out.push([...it].join('/')); out.push(d(i).next().value); }"
     "f(6, 7).then(function (v) { print(out.join(' '), v); });",
     "10/3/B/0 0,1,1 11/3/B/1 1,2,1 12/3/B/2 2,3,1 42\n", true},
    {"for-of steps of generators: values, break and return close them, continue to an outer loop, a throw in the body",
     "function* g(n) { try { for (var i = 0; i < n; i++) yield i; return 'r'; } finally { out.push('fin' + n); } }"
     "var out = [];"
     "for (var v of g(3)) out.push(v);"
     "for (var v of g(5)) { if (v == 2) break; out.push(v); }"
     "outer: for (var v of g(4)) { for (var w of g(2)) { if (w == 1) continue outer; out.push(v + ':' + w); } }"
     "function f() { for (var v of g(9)) { var k = 0; while (k < 3) k++; if (v == 1) return v + k; } }"
     "out.push(f());"
     "try { for (var v of g(4)) { if (v == 1) throw 'body'; } } catch (e) { out.push(e); }"
     "print(out.join(' '));",
     "0 1 2 fin3 0 1 fin5 0:0 fin2 1:0 fin2 2:0 fin2 3:0 fin2 fin4 fin9 4 fin4 body\n", true},
    {"for-of steps: a throw from the generator leaves it unclosed and the loop's variable as it was; the loop's "
     "own next read once; next called in the body; a generator stepping itself; nested loops inside a generator",
     "function* t() { yield 1; throw 'x'; }"
     "var cnt = 0, v = 'before', it = t(), seen = [];"
     "it.return = function () { seen.push('closed'); return {}; };"
     "try { for (v of it) seen.push(v); } catch (e) { seen.push('caught ' + e); }"
     "function* c(n) { for (var i = 0; i < n; i++) yield i; }"
     "var it2 = c(8), got = [];"
     "for (var x of it2) { got.push(x); it2.next(); }"
     "var it3 = c(3); it3.next = function () { return { value: 'own', done: cnt++ > 2 }; };"
     "for (var y of it3) got.push(y);"
     "var proto = Object.getPrototypeOf(c.prototype), orig = proto.next, it4 = c(3);"
     "for (var z of it4) { got.push(z); proto.next = function () { return { done: true }; }; }"
     "proto.next = orig;"
     "var it5; function* self() { yield 1; for (var q of it5) {} }"
     "it5 = self();"
     "try { for (var q of it5) {} } catch (e) { got.push(e.constructor.name); }"
     "function* nest() { for (var a of c(2)) for (var b of c(2)) yield a * 10 + b; }"
     "for (var n of nest()) got.push(n);"
     "print(v, seen.join(','), got.join(','));",
     "1 1,caught x 0,2,4,6,own,own,own,0,1,2,TypeError,0,1,10,11\n", true},
    {"a for-of's first step starts the body in the loop: this, arguments and defaults, strict or not; an empty body",
     "function* s(a, b) { 'use strict'; yield this === undefined; yield arguments.length; yield a + b; }"
     "function* l(a, b = a * 2) { yield this === globalThis; yield b; let k = a; yield () => k; }"
     "var out = []; for (var v of s(1, 2, 3)) out.push(v); for (var w of l(5)) out.push(typeof w == 'function' ? w() : w);"
     "var o = {m: function* () { yield this.x; }, x: 'X'}; for (var x of o.m()) out.push(x);"
     "function* e() {} for (var n of e()) out.push('never'); out.push('empty');"
     "var started = s(1, 1); started.next(); for (var r of started) out.push(r);"
     "print(out.join(','));",
     "true,3,3,true,10,5,X,empty,2,2\n", true},
    {"yield* stays in the tree path and still delegates",
     "var inner = {[Symbol.iterator]() { var n = 0; return {next() { n++; return {value: n, done: n > 2}; }}; }};"
     "function* b() { var r = yield* inner; yield r; } print([...b()].join(','));",
     "1,2,3\n", false},
    {"for-of over generators: a throw from the body, a return value, a started one, break, throw and return "
     "called from the loop's body, a generator stepping itself, nested delegation by for-of",
     "var out = [];"
     "function* t(n) { for (var i = 0; i < n; i++) { if (i === 2) throw new Error('at' + i); yield i; } }"
     "try { for (var v of t(5)) out.push(v); } catch (e) { out.push(e.message); }"
     "function* r() { yield 1; return 'ret'; }"
     "for (var v of r()) out.push(v);"
     "var it = r(); for (var v of it) out.push(v); out.push(JSON.stringify(it.next()));"
     "function* f() { try { yield 1; yield 2; } finally { out.push('fin'); } }"
     "for (var v of f()) { out.push(v); if (v === 1) break; }"
     "var g2 = f(); for (var v of g2) { if (v === 1) { try { g2.throw('x'); } catch (e) { out.push('thrown ' + e); } } }"
     "var g3 = f(); for (var v of g3) { out.push(v); if (v === 1) out.push(JSON.stringify(g3.return(9))); }"
     "var self; function* me() { yield 1; try { for (var x of self) out.push('no'); } catch (e) { out.push(e instanceof TypeError); } yield 2; }"
     "self = me(); for (var v of self) out.push('me' + v);"
     "function* deep(n) { if (n > 0) for (var v of deep(n - 1)) yield v + 1; else yield 0; }"
     "for (var v of deep(50)) out.push(v);"
     "print(out.join(','));",
     "0,1,at2,1,1,{\"done\":true},1,fin,fin,thrown x,1,fin,{\"value\":9,\"done\":true},me1,true,me2,50\n", true},
    {"locals of bodies of several register counts survive each yield, by next and by for-of",
     "function* one() { var a = 'x'; yield a; yield a + a; }"
     "function* five(p) { var a = p + 1, b = a * 2, c = b - 3, d = 'd' + c; yield a + b;"
     "  var s = yield c; yield [p, a, b, c, d, s].join('-'); }"
     "function* seven(p) { var a = p, b = a + 1, c = b + 1, d = c + 1, e = d + 1, f = e + 1, g = f + 1;"
     "  for (var i = 0; i < 3; i++) { yield a + b + c + d + e + f + g + i; a++; g--; } yield [a, b, c, d, e, f, g].join(); }"
     "var out = [...one()]; var it = five(4); out.push(it.next().value, it.next().value, it.next('S').value);"
     "for (var v of seven(1)) out.push(v); var t = seven(2); out.push(t.next().value, t.next().value);"
     "for (var v of five(0)) out.push(v); print(out.join(' '));",
     "x xx 15 7 4-5-10-7-d7-S 28 29 30 4,2,3,4,5,6,4 35 36 3 -1 0-1-2--1-d-1-\n", true},
    {"a body whose yield sits in a destructuring default stays in the tree path",
     "function* g() { var [a = yield 1] = []; yield a; } var it = g(); it.next(); print(it.next(5).value);",
     "5\n", false},
};

// Holds no state: each test makes its hosts itself, through run() or by hand, and the fixture only
// gives the tests a common name.
class GenBc : public ::testing::Test {};

// Shared by the plain test and the one that collects at every allocation, so both go through the
// same cases. It uses non-fatal checks only and hence returns normally after a failure, which lets
// the second test restore its setting.
void check_cases() {
    for (const Case& c : CASES) {
        for (Tier t : {Tier::TREE, Tier::BC, Tier::JIT}) {
            Outcome r = run(c.src, t);
            // Each tier is held against the fixed text and not against another tier, so a mistake
            // common to all three shows as well.
            EXPECT_EQ(r.printed, c.want) << c.what << " (" << tier_name(t) << ")";
            // Output alone would not reveal a body that fell back to the tree path, since it
            // prints the same. Only zero or not zero counts here: the yield* case must print 1,2,3
            // and leave no yield instruction, while the first case must leave at least one.
            if (t != Tier::TREE) EXPECT_EQ(r.yields != 0, c.compiled) << c.what << " (" << tier_name(t) << ")";
            else EXPECT_EQ(r.yields, 0u) << c.what;
        }
    }
}

TEST_F(GenBc, TiersAgree) { check_cases(); }

// Repeats the cases with a collection at each allocation. A value held by nothing but a suspended
// run's saved registers, scopes or try levels must be found by the collector, or the script prints
// something else than in the plain pass.
TEST_F(GenBc, TiersAgreeCollectingAtEveryAllocation) {
    // The switch needs the heap, which the first host sets up.
    js_host::host_close(js_host::host_open(1));
    // The old setting is kept and put back instead of assuming 0, because the whole process may
    // already be running with stress on.
    const uint32_t was = gc::stress();
    gc::set_stress(1);
    check_cases();
    gc::set_stress(was);
}

// With the JIT switched off for good (as the driver's --jit=0 does), which only a process of its
// own can do: next from bytecode then resumes a suspended body as a frame of the executor's
// loop, the path the other tiers never take. Every case, also collecting at every allocation.
TEST_F(GenBc, BytecodeWithoutTheJitAgrees) {
    // Done ahead of the child process for the same reason as in the test above: set_stress is
    // called in there before the first run() has opened a host.
    js_host::host_close(js_host::host_open(1));
    // EXPECT_EXIT runs the block in a child process, so the switched-off JIT and the stress
    // setting vanish with it and the other tests keep theirs.
    EXPECT_EXIT(
        {
            interp::jit_an_setzen(0);
            int bad = 0;
            for (uint32_t pass = 0; pass < 2; pass++) {
                // The pass number is the setting itself: pass 0 runs the cases plainly, pass 1
                // with a collection at every allocation.
                gc::set_stress(pass);
                for (const Case& c : CASES) {
                    // run() calls jit_installieren again for each case. The exit condition at the
                    // end therefore also asks that jit_an() is still 0, or the cases could have
                    // passed on the wrong path.
                    Outcome r = run(c.src, Tier::BC);
                    // Compared by hand, because a gtest failure recorded in the child does not
                    // reach the parent; the exit status has to carry the result.
                    if (r.printed != c.want || (r.yields != 0) != c.compiled) {
                        // gtest captures the child's stderr and shows it when the death test
                        // fails, so this is where the name of the failing case turns up.
                        std::fprintf(stderr, "%s: got %s\n", c.what, r.printed.c_str());
                        // Counted over both passes, but the exit status is only 0 or 1: a count
                        // used as the status would be cut to eight bits, and 256 would read as
                        // success.
                        bad++;
                    }
                }
            }
            std::exit(bad == 0 && interp::jit_an() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The first part builds its host by hand because run() neither sets the step budget nor returns
// how the script ended. The second part needs only the printed text and the yield count, so it
// goes through run().
TEST_F(GenBc, ResumedBodiesKeepTheBudgetAndTheStackLimit) {
    for (Tier t : {Tier::BC, Tier::JIT}) {
        // An endless loop around a yield inside a try that catches everything ends by the budget.
        jit::jit_installieren();
        js_host::Host* h = js_host::host_open(1);
        ASSERT_NE(h, nullptr);
        CpBuf memo{};
        gen::susp_init(&memo);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        h->ctx.susp_table = &memo;
        h->ctx.gen_hook = &gen::gen_start_rec;
        ChainRec rec{&chain, h->ctx.native_hook};
        h->ctx.native_hook = reinterpret_cast<const interp::NativeHook*>(&rec);
        ASSERT_EQ(gen::install_gen(h->realm), STATUS_OK);
        // The script has no end of its own, so it can stop only by the budget. The field is filled
        // again before each further script, since the one before has used it up.
        h->steps = 100000;
        js_host::Outcome o = js_host::host_run_script(
            *h, "function* g() { for (;;) { try { yield 1; } catch (e) {} } } for (var x of g()) {}");
        // The body's empty catch would swallow whatever a script can catch, and the loop would go
        // on. BUDGET as the end shows that running out of steps passes through the catch clauses
        // of a resumed body.
        EXPECT_EQ(o.end, js_host::End::BUDGET) << tier_name(t);
        // A loop around a bare yield takes its budget step at the backward jump too, and the
        // caller's loop of next calls as well.
        h->steps = 100000;
        // Runs in the same realm after a script that was cut short, so it also shows that a host
        // with refilled steps can go on after a budget end.
        o = js_host::host_run_script(*h, "function* k() { for (;;) yield 1; } var it = k(); for (;;) it.next();");
        EXPECT_EQ(o.end, js_host::End::BUDGET) << tier_name(t);
        // A resumed body that loops without yielding again is stopped by the budget as well.
        h->steps = 100000;
        // The first next starts the body and stops at the yield; the second resumes it and does
        // not come back, so the steps must be counted inside the resumed body.
        o = js_host::host_run_script(*h, "function* s() { yield 1; for (;;) {} } var q = s(); q.next(); q.next();");
        EXPECT_EQ(o.end, js_host::End::BUDGET) << tier_name(t);
        // The same order as in run(): detach, free, close.
        h->ctx.susp_table = nullptr;
        gen::susp_free(&memo);
        js_host::host_close(h);
    }
    // A generator that resumes a new one of itself in every body recurses through next: a
    // RangeError, never a native overflow.
    for (Tier t : {Tier::BC, Tier::JIT}) {
        // The operand of the yield is evaluated first, so each body calls next on a new generator
        // before it reaches its own yield. The calls nest until the limit, and the script itself
        // catches the error.
        Outcome r = run("function* g() { yield g().next(); } try { g().next(); } catch (e) { print(e.constructor === RangeError); }",
                        t);
        EXPECT_EQ(r.printed, "true\n") << tier_name(t);
        // Without this check the test could pass on the tree path, whose depth limit is not the
        // one meant here.
        EXPECT_NE(r.yields, 0u) << tier_name(t);
        // The same through generators already suspended, each resumed by next as a frame of
        // the loop: the call depth still ends it with a RangeError.
        r = run("function mk() { var it = g(); it.next(); return it; } function* g() { yield 0; yield mk().next(); }"
                "try { mk().next(); print('no'); } catch (e) { print(e.constructor === RangeError); }",
                t);
        // mk() has each generator stop at yield 0, so the next call after it resumes instead of
        // starting. "no" would be printed had the recursion come to an end by itself.
        EXPECT_EQ(r.printed, "true\n") << tier_name(t);
    }
}

}  // namespace
