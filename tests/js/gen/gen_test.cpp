// Generators, async functions and async generators through scripts run by the test host, with
// the suspendable-code natives, the call hook and the may-suspend memo wired in: next, return and
// throw, yield*, try/finally across suspensions, loops, switch, labels, destructuring, iterator
// closing, awaits and the async-generator queue; and the memo's own rules.
#include <gtest/gtest.h>

#include <string>

#include "js/gen/gen.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

using js_host::End;
using js_host::Outcome;

// A hook record of the test's own that can stand in for an interp::NativeHook: fresh casts its
// address to that type, and chain casts it back. The cast works because the code pointer comes
// first, where a caller of the hook looks for it; a member added before it would make the
// interpreter call through the wrong word.
struct ChainRec {
    interp::NativeFn code;
    // The hook that was installed when fresh filled the record. It is borrowed from the host, so
    // it must not be used once that host is closed.
    const interp::NativeHook* next;
};

// Native-call dispatcher placed in front of the host's own. The caller passes the hook record it
// called through as self, which is how this plain function reaches its data without a global
// variable.
Result<uint64_t> chain(val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args, uint64_t nt,
                       const interp::NativeHook* self) {
    // The id range is half open: NID_GEN_FIRST belongs to the generator natives, NID_GEN_END no
    // longer does. Ids in the range stop here and are not seen by the host's hook.
    if (id >= gen::NID_GEN_FIRST && id < gen::NID_GEN_END) return gen::gen_native(realm, id, this_v, args, nt);
    const interp::NativeHook* next = reinterpret_cast<const ChainRec*>(self)->next;
    // The forwarded call passes next as the last argument, not self. The host's code would
    // otherwise receive a ChainRec where it expects its own record.
    return next->code(realm, id, this_v, args, nt, next);
}

// One script with the exact text it has to print. The script is an owned string because many cases
// are built by joining DRAIN with a body, while the other two fields point at literals.
struct Case {
    const char* what;
    std::string script;
    // Compared as a whole, newlines included. Output from promise reactions is part of it, since
    // run drains the job queue before it reads the text.
    const char* printed;
};

// Fixture that owns a host, the memo and the chained hook record. The context holds raw pointers
// to memo and rec, both members of the fixture, so they have to stay in place for as long as
// scripts run. SetUp does what is needed once per host, and fresh what is needed once per realm.
class Gen : public ::testing::Test {
public:
    void SetUp() override {
        // The argument picks the tier, 1 being the one that IterationStepsWithoutResultObjects
        // labels as bytecode. That test opens hosts with 0 and 1 in turn; the other fixture tests
        // run on this one.
        h = js_host::host_open(1);
        ASSERT_NE(h, nullptr);
        // Taken before fresh puts the test's record in its place, because fresh needs the host's
        // original hook each time it rebuilds the chain.
        host_hook = h->ctx.native_hook;
        // Has to come before fresh, which starts by freeing whatever the memo holds and so needs
        // an initialised buffer.
        gen::susp_init(&memo);
        fresh();
    }
    // Also called in the middle of a test to change hosts, so it has to undo all that ties the
    // context to the fixture and leave h and memo ready to be set up again.
    void TearDown() override {
        // The context lets go of the memo before the buffer is freed, so closing the host cannot
        // reach freed entries through susp_table.
        h->ctx.susp_table = nullptr;
        gen::susp_free(&memo);
        js_host::host_close(h);
    }
    // A new realm starts a new syntax-tree store, so the memo starts over with it.
    void fresh() {
        // Puts the host's hook back before the chain is rebuilt. If native_hook still held the
        // address of rec when rec.next is filled below, chain would forward to itself without end
        // for any id outside the generator range.
        h->ctx.native_hook = host_hook;
        ASSERT_TRUE(js_host::host_new_realm(*h));
        // The memo is asked by node number, and numbers of the old store mean other nodes in the
        // new one, so no answer may be carried over. The buffer is used again right after this
        // without another susp_init.
        gen::susp_free(&memo);
        // Without a table susp_has answers 0 for whatever it is asked, as MemoAnswersFromSyntax
        // checks, so the table must be attached before a script with a generator runs.
        h->ctx.susp_table = &memo;
        h->ctx.gen_hook = &gen::gen_start_rec;
        // Reads the hook from the context once the realm exists, so next is whatever hook is in
        // force at that point. The record is filled before its address is published on the
        // following line.
        rec = {&chain, h->ctx.native_hook};
        h->ctx.native_hook = reinterpret_cast<const interp::NativeHook*>(&rec);
        // Works on the realm, not the host, and so has to be repeated for each new realm. It comes
        // after the hook, since the natives it installs are answered through chain.
        ASSERT_EQ(gen::install_gen(h->realm), STATUS_OK);
    }

    // Runs the script and the checkpoint; what it printed, or the uncaught error.
    std::string run(const std::string& text) {
        // The host gathers output across scripts. A test that calls run more than once, as
        // BoundedByBudgetAndStack does, would otherwise see the earlier text in front of the new.
        h->printed.clear();
        Outcome o = js_host::host_run_script(*h, text);
        // Promise reactions and resumed awaits run here, after the script's synchronous part. A
        // case that prints 'sync' at the end of its script therefore sees it ahead of everything
        // printed by a then callback.
        EXPECT_EQ(gen::run_jobs(h->realm), STATUS_OK);
        // Neither the script nor its jobs may leave the context in the middle of a throw. An
        // uncaught error has to be handed over in the outcome, with the context back to normal.
        EXPECT_EQ(h->ctx.state, interp::ST_NORMAL);
        // An uncaught error follows the text printed so far with no newline after it, as in
        // "!TypeError: boom". The expected strings end in a newline, so such an error shows up as
        // a mismatch that carries its own message. The '!' lines that some cases do expect come
        // from DRAIN, which catches the error inside the script and prints it.
        if (o.end != End::COMPLETED) return h->printed + "!" + o.name + ": " + o.message;
        return h->printed;
    }
    // Runs a table of cases in order, each in a realm of its own. The scripts reuse global names
    // such as g, it and out, and some of them alter shared prototypes, so running two in one realm
    // would let the first change the second.
    void run_cases(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; i++) {
            fresh();
            // A non-fatal check, so one failing case does not hide those after it. The description
            // in what is the only thing that tells which row failed.
            EXPECT_EQ(run(cases[i].script), cases[i].printed) << cases[i].what;
        }
    }

    // Owned by the fixture: opened in SetUp, closed in TearDown, and replaced in between by the
    // test that switches tiers.
    js_host::Host* h = nullptr;
    // The hook the current host came with. It has to be read again whenever h is replaced, because
    // it belongs to that host.
    const interp::NativeHook* host_hook = nullptr;
    // Lives in the fixture, not on the stack of fresh, because the context keeps its address after
    // fresh returns.
    ChainRec rec{};
    // Storage for the may-suspend answers. The context refers to it through susp_table, and its
    // contents are good for one syntax-tree store.
    CpBuf memo{};
};

// Prints every step of an iterator as value/done, and the error a step throws.
const char* const DRAIN =
    "function show(r) { return r.value + '/' + r.done; }"
    "function drain(it, sends) { var out = []; for (var i = 0; i < 20; i++) {"
    "  var r; try { r = it.next(sends ? sends[i] : undefined); }"
    "  catch (e) { out.push('!' + (e instanceof Error ? e.constructor.name + ': ' + e.message : e)); break; }"
    "  out.push(show(r)); if (r.done) break; } print(out.join(' ')); }";

// Sends next, return and throw to a generator in each state it can be in: new, stopped at a yield,
// running and completed. In the finally case return(5) first gives "1 false", because the finally
// block yields; the 5 stays pending and comes out of the following next as "5 true".
TEST_F(Gen, NextReturnAndThrow) {
    // DRAIN steps an iterator up to 20 times and sends sends[i] on step i. With [9, 10, 20] the 9
    // goes to the first next and is lost, 10 becomes a and yields 11, then 20 becomes b and the
    // return value is 30. It prints one line at the very end, so anything the body prints stands
    // before it.
    std::string d = DRAIN;
    const Case cases[] = {
        {"yields in order, then the return value", (d + "function* g() { yield 1; yield 2; return 3; } drain(g());"),
         "1/false 2/false 3/true\n"},
        {"a body without yield completes on the first next", (d + "function* g() { print('ran'); } drain(g());"),
         "ran\nundefined/true\n"},
        {"the sent value is the value of the yield; the first next's argument is never seen",
         (d + "function* g() { var a = yield; var b = yield a + 1; return a + b; } drain(g(), [9, 10, 20]);"),
         "undefined/false 11/false 30/true\n"},
        {"return on a new generator never runs the body",
         "function* g() { print('ran'); yield 1; } var it = g(); var r = it.return(5);"
         "print(r.value, r.done); r = it.next(); print(r.value, r.done);",
         "5 true\nundefined true\n"},
        {"throw on a new generator throws without running the body",
         "function* g() { print('ran'); } var it = g(); try { it.throw(7); } catch (e) { print('caught', e); }"
         "print(it.next().done);",
         "caught 7\ntrue\n"},
        {"a completed generator: next, return and throw",
         "function* g() {} var it = g(); it.next(); var a = it.next(7), b = it.return(7);"
         "print(a.value, a.done, b.value, b.done); try { it.throw(7); } catch (e) { print('threw', e); }",
         "undefined true 7 true\nthrew 7\n"},
        {"throw at a yield is caught in the body",
         "function* g() { try { yield 1; } catch (e) { print('in body', e); yield 2; } }"
         "var it = g(); it.next(); var r = it.throw('x'); print(r.value, r.done);",
         "in body x\n2 false\n"},
        {"return at a yield runs finally blocks, which may yield",
         "function* g() { try { yield 0; } finally { print('fin'); yield 1; } }"
         "var it = g(); it.next(); var r = it.return(5); print(r.value, r.done); r = it.next(); print(r.value, r.done);",
         "fin\n1 false\n5 true\n"},
        {"an exception leaving the body completes the generator",
         "function* g() { yield 1; throw new TypeError('boom'); } var it = g(); it.next();"
         "try { it.next(); } catch (e) { print(e.message); } print(it.next().done);",
         "boom\ntrue\n"},
        {"a body calling its own next",
         "var it; function* g() { try { it.next(); } catch (e) { print(e.constructor === TypeError, e.message); } yield 1; }"
         "it = g(); print(it.next().value);",
         "true the generator is already runnin\n1\n"},
        {"next on something that is no generator",
         "function* g() {} var next = g().next; try { next.call({}); } catch (e) { print(e.message); }",
         "not a generator object\n"},
        {"arguments and this reach the body; parameter defaults throw at the call",
         "function* g(a, b) { yield this.k + a + b + arguments.length; } print(g.call({k: 1}, 2, 3).next().value);"
         "function* h(a = (() => { throw 'early'; })()) { print('never'); } try { h(); } catch (e) { print('call threw', e); }",
         "8\ncall threw early\n"},
        {"a primitive prototype falls back to the realm's generator prototype",
         "function* g() { yield 1; } g.prototype = 5; var it = g(); print(it.next().value);", "1\n"},
    };
    // The count comes from the array itself, so a new row needs no other change. This holds while
    // cases is an array in this scope; on a pointer the division would give a wrong number.
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// Covers yield* with delegates that have or lack throw and return. When a delegate without throw
// is closed and its return throws, the body catches what return threw, here the string 'ignored?'.
// The error about the missing throw method is seen in the next row, where there is no return to
// call.
TEST_F(Gen, Delegation) {
    // The two 'r' lines come out before the drained values for the reason that DRAIN prints last.
    // They show that delegation to an array evaluates to undefined, and delegation to a generator
    // to its return value, 7.
    std::string d = DRAIN;
    // In the row on forwarded return, the first return(4) makes n 1, so done is n > 1, which is
    // false: the outer generator stays at its yield* and hands out 'w4'. The second makes n 2,
    // done is true, and the outer generator completes with 'w5'. In the row on getters, value is
    // read once, on the step whose done is true.
    const Case cases[] = {
        {"yield* over an array, then over a generator's return value",
         (d + "function* in_() { yield 'a'; return 7; } function* g() { var r = yield* [1, 2]; print('r', r);"
              " r = yield* in_(); print('r', r); } drain(g());"),
         "r undefined\nr 7\n1/false 2/false a/false undefined/true\n"},
        {"yield* over a number", (d + "function* g() { yield* 5; } drain(g());"),
         "!TypeError: is not iterable \n"},
        {"throw forwarded to the delegate's throw",
         "function* in_() { try { yield 1; } catch (e) { print('inner caught', e); yield 2; } }"
         "function* g() { yield* in_(); } var it = g(); it.next(); print(it.throw('x').value);",
         "inner caught x\n2\n"},
        {"throw to a delegate without throw closes it and raises the protocol error",
         "var it_ = { next() { return { value: 1, done: false }; }, return() { print('closed', arguments.length); throw 'ignored?'; },"
         "  [Symbol.iterator]() { return this; } };"
         "function* g() { try { yield* it_; } catch (e) { print(typeof e, e); } } var it = g(); it.next(); it.throw('x');",
         "closed 0\nstring ignored?\n"},
        {"throw to a delegate without throw or return",
         "var it_ = { next() { return { value: 1, done: false }; }, [Symbol.iterator]() { return this; } };"
         "function* g() { try { yield* it_; } catch (e) { print(e.message); } } var it = g(); it.next(); it.throw('x');",
         "iterator has no throw method\n"},
        {"return to a delegate without return completes the outer generator after its finally",
         "var it_ = { next() { return { value: 1, done: false }; }, [Symbol.iterator]() { return this; } };"
         "function* g() { try { yield* it_; } finally { print('outer fin'); } } var it = g(); it.next();"
         "var r = it.return(4); print(r.value, r.done);",
         "outer fin\n4 true\n"},
        {"return forwarded: done true completes, done false stays delegating",
         "var n = 0; var it_ = { next() { return { value: 1, done: false }; },"
         "  return(v) { n++; return { value: 'w' + v, done: n > 1 }; }, [Symbol.iterator]() { return this; } };"
         "function* g() { yield* it_; } var it = g(); it.next(); var r = it.return(4); print(r.value, r.done);"
         "r = it.return(5); print(r.value, r.done);",
         "w4 false\nw5 true\n"},
        {"done is read on every step, value only once the delegate is done; its result objects pass through",
         "var k = 0; var it_ = { next() { k++; return { get done() { print('done'); return k > 1; },"
         "  get value() { print('value'); return k; } }; }, [Symbol.iterator]() { return this; } };"
         "function* g() { return yield* it_; } var it = g(); var r = it.next(); print(it.next().value);",
         "done\ndone\nvalue\n2\n"},
    };
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// Statements have to pick up after a suspension exactly where they stopped: the loop's binding,
// the chosen switch clause, the pending completion of a try. Much of the table counts calls to an
// iterator's return, which is due when a loop is left early and not when the iterator reports
// done.
TEST_F(Gen, StatementsAndLoops) {
    // In the switch row g(1) gets 1 as the value of the yielding test and matches, giving 'one'.
    // g(7) gets 3, which does not match, and neither does 2, so control goes back to default and
    // falls through into 'one'. The test is not evaluated a second time on the way, or 't1' would
    // appear twice.
    std::string d = DRAIN;
    // For-in collects a, b and c at the start; deleting b while stopped at a drops it, and the
    // added z is not visited, which leaves "a,c". In the row on break, mk(5) is left at 1 and logs
    // one 'ret0', with 0 the number of arguments return received, while mk(1) runs to done and
    // logs nothing.
    const Case cases[] = {
        {"let loop variables are per iteration across yields",
         "function* g() { for (let i = 0; i < 3; i++) yield () => i; } var fs = [];"
         "for (var f of g()) fs.push(f); print(fs.map(f => f()).join());",
         "0,1,2\n"},
        {"while, do-while and continue",
         (d + "function* g() { var i = 0; while (i < 4) { i++; if (i == 2) continue; yield i; }"
              " do { yield 'd'; } while (false); } drain(g());"),
         "1/false 3/false 4/false d/false undefined/true\n"},
        {"for-in takes its keys once and skips deleted ones",
         "function* g(o) { for (var k in o) { yield k; delete o.b; o.z = 1; } } print([...g({a: 1, b: 2, c: 3})].join());",
         "a,c\n"},
        {"next is read once per loop and per delegation",
         "var gets = 0; function mk() { var i = 0; return { [Symbol.iterator]() { return this; },"
         "  get next() { gets++; return () => ({ value: i, done: i++ > 2 }); } }; }"
         "function* g() { for (var x of mk()) yield x; yield* mk(); } print([...g()].join(), gets);",
         "0,1,2,0,1,2 2\n"},
        {"for-of over an iterator: break closes it once, done does not",
         "var log = []; function mk(n) { var i = 0; return { [Symbol.iterator]() { return this; },"
         "  next() { return { value: i, done: i++ >= n }; }, return() { log.push('ret' + arguments.length); return {}; } }; }"
         "function* g() { for (var x of mk(5)) { yield x; if (x == 1) break; } for (var y of mk(1)) yield y; }"
         "print([...g()].join(), log.join());",
         "0,1,0 ret0\n"},
        {"closing after break lets a throw of return replace the break; after a throw the body's exception wins",
         "var mk = (msg) => ({ [Symbol.iterator]() { return this; }, next() { return { value: 1, done: false }; },"
         "  return() { print('return'); throw msg; } });"
         "function* g() { try { for (var x of mk('from return')) { yield x; break; } } catch (e) { print('caught', e); }"
         " try { for (var y of mk('lost')) { yield y; throw 'from body'; } } catch (e) { print('caught', e); } }"
         "[...g()];",
         "return\ncaught from return\nreturn\ncaught from body\n"},
        {"return at a yield inside for-of closes the iterator",
         "var it_ = { i: 0, [Symbol.iterator]() { return this; }, next() { return { value: this.i++, done: false }; },"
         "  return() { print('closed'); return {}; } };"
         "function* g() { for (var x of it_) yield x; } var it = g(); it.next(); it.next(); print(it.return(9).value);",
         "closed\n9\n"},
        {"a throwing binding closes the iterator",
         "var it_ = { [Symbol.iterator]() { return this; }, next() { return { value: null, done: false }; },"
         "  return() { print('closed'); return {}; } };"
         "function* g() { yield 0; for (var [a] of it_) yield a; } var it = g(); it.next();"
         "try { it.next(); } catch (e) { print(e.constructor === TypeError); }",
         "closed\ntrue\n"},
        {"labelled continue of an outer loop closes the inner iterator",
         "var it_ = () => ({ [Symbol.iterator]() { return this; }, next() { return { value: 1, done: false }; },"
         "  return() { print('closed'); return {}; } });"
         "function* g() { outer: for (var i = 0; i < 2; i++) { for (var x of it_()) { yield i; continue outer; } } }"
         "print([...g()].join());",
         "closed\nclosed\n0,1\n"},
        {"switch: a test that yields, matching after default, fall-through",
         (d + "function* g(v) { switch (v) { default: yield 'def'; case (yield 't1'): yield 'one'; break; case 2: yield 'two'; } }"
              " drain(g(1), [undefined, 1, undefined]); drain(g(7), [undefined, 3]);"),
         "t1/false one/false undefined/true\nt1/false def/false one/false undefined/true\n"},
        {"a labelled block left with break after a yield",
         (d + "function* g() { L: { yield 1; break L; } yield 2; } drain(g());"),
         "1/false 2/false undefined/true\n"},
        {"try/catch/finally around yields; the catch parameter is fresh",
         (d + "var e = 'outer'; function* g() { try { yield 1; throw 'x'; } catch (e) { yield e; } finally { yield 'f'; }"
              " yield e; } drain(g());"),
         "1/false x/false f/false outer/false undefined/true\n"},
        {"a finally that returns replaces a pending throw",
         (d + "function* g() { try { yield 1; throw 'x'; } finally { return 'r'; } } drain(g());"),
         "1/false r/true\n"},
        {"a throwing catch pattern runs finally, then propagates",
         (d + "function* g() { try { yield 1; throw undefined; } catch ({ a }) { print('no'); } finally { print('fin'); } }"
              " drain(g());"),
         "fin\n1/false !TypeError: Cannot destructure undefined or null\n"},
        {"declarations: let without initialiser, var keeps its value, let f = yield names nothing",
         "function* g() { var v = 1; var v; let u; let f = yield; let h = function () {}; print(v, u, f.name, h.name); }"
         "var it = g(); it.next(); it.next(function () {});",
         "1 undefined  h\n"},
        {"with around a yield",
         (d + "function* g() { var o = { x: 'ox' }; with (o) { yield x; } } drain(g());"),
         "ox/false undefined/true\n"},
        {"yield* hands a synchronous delegate's result objects on as they are",
         "var r0 = { value: 1, done: false }; var in_ = { [Symbol.iterator]() { return this; }, next() { return r0; } };"
         "function* g() { yield* in_; } print(g().next() === r0);",
         "true\n"},
        {"destructuring of a yielded value",
         "function* g() { var { a, b: [c] } = yield; print(a, c); } var it = g(); it.next(); it.next({ a: 1, b: [2] });",
         "1 2\n"},
        {"a body ending in an expression statement answers undefined, not the last sent value",
         "function* g() { yield 1; l: yield 2; } var it = g(); it.next(); it.next('a'); var r = it.next('b');"
         "print(r.value, r.done); async function f() { await 1; } f().then(v => print('async', v));",
         "undefined true\nasync undefined\n"},
    };
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// Suspends in the middle of expressions, where operands already evaluated have to be kept and not
// computed again. The row that sets o.f to null during the suspension still prints "kab", since
// the callee and its this value were read before the yield.
TEST_F(Gen, Expressions) {
    // Sent values explain the results. In the first row 1 + 2 gives 3, 0 picks 'n', and 5 is
    // negated to -5. In the assignment row c becomes 1 + 2 = 3, and l ||= finds 1 and skips its
    // yield, so that same next(2) already returns 'done'. In the row on ++ and --, n goes from 1
    // to 2 and back to 1, and both a and b are 1.
    const Case cases[] = {
        {"operators, template, conditional and sequence around yields",
         "function* g() { var x = 1; print(x + (yield 'a'), `<${yield 'b'}|${yield 'c'}>`, (yield 'd') ? 'y' : 'n',"
         " (yield 'e', 'seq'), typeof (yield 'f'), -(yield 'g')); }"
         "var it = g(); it.next(); it.next(2); it.next('B'); it.next('C'); it.next(0); it.next(); it.next(1); it.next(5);",
         "3 <B|C> n seq number -5\n"},
        {"calls: callee, this and earlier arguments are fixed before the suspension",
         "var o = { f(a, b) { return this.k + a + b; }, k: 'k' }; function* g() { return o.f('a', yield); }"
         "var it = g(); it.next(); o.f = null; print(it.next('b').value);",
         "kab\n"},
        {"array and object literals with yields, holes and spreads",
         "function* g() { var a = [1, , ...'xy', yield]; var o = { p: 1, [yield]: 2, ...{ q: 3 } };"
         " var ks = []; for (var k in o) ks.push(k); print(a.length, a[1], a[2], a[4], ks.join()); }"
         "var it = g(); it.next(); it.next('Y'); it.next('k');",
         "5 undefined x Y p,k,q\n"},
        {"an object literal with methods and accessors beside a yield",
         "function* g() { var o = { m() { return 'm'; }, get a() { return 'a'; }, [yield]: 1, set a(v) { this.s = v; } };"
         " o.a = 'set'; var ks = []; for (var k in o) ks.push(k); print(o.m(), o.m.name, o.a, o.s, ks.join()); }"
         "var it = g(); it.next(); it.next('k');",
         "m m a set m,a,k,s\n"},
        {"assignments: plain to a member at store time, compound, logical short-circuit",
         "var o = {}; var n = 0; function* g() { o.x = yield; var c = 1; c += yield; var l = 1; l ||= yield 'never';"
         " print(o.x, c, l); return 'done'; }"
         "var it = g(); it.next(); it.next('X'); var r = it.next(2); print(r.value);",
         "X 3 1\ndone\n"},
        {"refused forms throw before anything is evaluated",
         "class A { *g() { try { super[yield] = 1; } catch (e) { print(e.message); } } }"
         "var it = new A().g(); it.next();",
         "yield in an assignment target is not supported\n"},
        {"tagged templates with yields: the tag's this and the template object are fixed first",
         "var t = { id: 'I', tag(x, a, b) { return this.id + x.raw.join('|') + a + b; } };"
         "function* g() { print(String.raw`a${yield}b${1 + 1}c`, t.tag`p${yield}q${yield}`); }"
         "var it = g(); it.next(); it.next('X'); it.next('Y'); it.next('Z');",
         "aXb2c Ip|q|YZ\n"},
        {"++ and -- of members whose key yields, prefix and postfix",
         "function* g() { var o = { n: 1 }; var a = o[yield]++; var b = --o[yield]; print(a, b, o.n); }"
         "var it = g(); it.next(); it.next('n'); it.next('n');",
         "1 1 1\n"},
        {"super() with an awaited argument in an async arrow of a derived constructor",
         "class B { constructor(v) { this.v = v; } }"
         "class D extends B { constructor() { (async () => { super(await 5); print(this.v); })(); } } new D();",
         "5\n"},
        {"patterns with yields in defaults, computed keys, member targets and nested patterns",
         "var o = {}; function* g() { var x, y, r; [x = yield 'd', [o[yield 'k']]] = [undefined, [5]];"
         " ({ [yield 'c']: y, ...r } = { p: 1, q: 2 }); var [a, { b = yield 'v' }] = [7, {}];"
         " print(x, JSON.stringify(o), y, JSON.stringify(r), a, b); }"
         "var it = g(), v; while (!(v = it.next(v && v.value === 'd' ? 'D' : v && v.value === 'c' ? 'p' : 'K')).done);",
         "D {\"K\":5} 1 {\"q\":2} 7 K\n"},
        {"an assignment to a member whose key yields evaluates object and key before the value",
         "var log = []; var o = { set k(v) { log.push('set ' + v); } };"
         "function* g() { (log.push('obj'), o)[yield] = (log.push('val'), 1); o.n = 1; o[yield] += 2;"
         " print(log.join(), o.n); }"
         "var it = g(); it.next(); it.next('k'); it.next('n');",
         "obj,val,set 1 3\n"},
        {"return at a yield inside an array pattern closes its iterator",
         "var closed = 0; var iter = { [Symbol.iterator]() { return this; }, next() { return { done: false }; },"
         " return() { closed++; return {}; } };"
         "function* g() { var x; [ x = yield ] = iter; } var it = g(); it.next(); it.return(); print(closed);",
         "1\n"},
        {"for-of heads that destructure with a yield",
         "function* g() { var x; for ([x = yield 'd'] of [[], [2]]) print(x); } var it = g(); it.next(); it.next(1);",
         "1\n2\n"},
        {"class heritage and computed keys with yields, in source order",
         "function B() {} B.prototype.b = 'b';"
         "function* g() { var C = class extends (yield 'h') { [yield 'm']() { return 'm'; } static [yield 's'] = 1;"
         " get [yield 'a']() { return 'a'; } }; var c = new C(); print(c.b, c.m(), C.s, c.a, Object.keys(C)); }"
         "var it = g(); var v = it.next(); while (!v.done) v = it.next(v.value === 'h' ? B : v.value);",
         "b m 1 a s\n"},
        {"an optional chain cut before its suspension",
         "var a; function* g() { print(a?.b(yield 'no').c); } print(g().next().done);",
         "undefined\ntrue\n"},
        {"new with a yielded argument",
         "function P(v) { this.v = v; } function* g() { return new P(yield); } var it = g(); it.next();"
         "print(it.next(4).value.v);",
         "4\n"},
    };
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// Checks what runs inside the call and what waits for the job queue. Where two functions reject,
// 'param' is reported before 'bad' although f was called first: g rejects during its call, while f
// has to be resumed from its await before it can throw.
TEST_F(Gen, AsyncFunctions) {
    // The try/finally row adds i and then 10 on each pass: 0 to 10, 10 to 21, 21 to 33. In the row
    // on closing, the first loop ends by done and leaves closed at 0; the second collects 1, meets
    // the rejected value at i = 2, closes the iterator once and catches 'no', hence "1,2,1,no 1".
    const Case cases[] = {
        {"await of a plain value resumes only from the job queue",
         "async function f() { print('start'); var x = await 1; print('got', x); return x + 1; }"
         "f().then(v => print('result', v)); print('sync');",
         "start\nsync\ngot 1\nresult 2\n"},
        {"a rejected await throws at the await and is caught",
         "async function f() { try { await Promise.reject('no'); } catch (e) { print('caught', e); } return 'ok'; }"
         "f().then(v => print(v));",
         "caught no\nok\n"},
        {"an exception rejects the promise; so do throwing parameters",
         "async function f() { await 0; throw 'bad'; } f().catch(e => print('rejected', e));"
         "async function g(a = (() => { throw 'param'; })()) {} g().catch(e => print('rejected', e));",
         "rejected param\nrejected bad\n"},
        {"no await: settled before the call returns, reactions still later",
         "async function f() { return 5; } var p = f(); p.then(v => print('then', v)); print('after');",
         "after\nthen 5\n"},
        {"an async arrow with a concise body, and a returned promise is adopted",
         "var f = async x => x * 2; f(4).then(v => print(v));"
         "async function g() { return Promise.resolve('adopted'); } g().then(v => print(v));",
         "8\nadopted\n"},
        {"for await over an array of promises, a sync iterator and an async iterator",
         "async function f() { var out = [];"
         " for await (var v of [Promise.resolve(1), 2]) out.push(v);"
         " var ai = { [Symbol.asyncIterator]() { var i = 0; return { next() { i++; return Promise.resolve({ value: i, done: i > 2 }); } }; } };"
         " for await (var w of ai) out.push(w); print(out.join()); } f();",
         "1,2,1,2\n"},
        {"for await closes a sync iterator whose value rejects, and not one that finishes",
         "var closed = 0; function it(bad) { return { [Symbol.iterator]() { var i = 0; return {"
         " next() { i++; return { value: bad && i === 2 ? Promise.reject('no') : i, done: i > 2 }; },"
         " return() { closed++; return {}; } }; } }; }"
         "async function f() { var out = []; for await (var v of it(false)) out.push(v);"
         " try { for await (var w of it(true)) out.push(w); } catch (e) { out.push(e); }"
         " print(out.join(), closed); } f();",
         "1,2,1,no 1\n"},
        {"await inside loops and a try/finally",
         "async function f() { var s = 0; for (let i = 0; i < 3; i++) { try { s += await i; } finally { s += 10; } } return s; }"
         "f().then(v => print(v));",
         "33\n"},
    };
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// Requests may arrive faster than the body can serve them, so they queue up. Four next calls are
// made before the first one is answered: two take the yields, the third the return value, and the
// fourth finds the generator completed and gets undefined/true.
TEST_F(Gen, AsyncGenerators) {
    // In the row that logs a and b, b is asked first but a is logged first: 'return 1' awaits its
    // value and 'return;' does not, so b is answered a turn later. The chain of three then calls
    // puts the final print behind both.
    const Case cases[] = {
        {"requests are answered in order",
         "async function* g() { yield 1; yield 2; return 3; } var it = g();"
         "var ps = [it.next(), it.next(), it.next(), it.next()];"
         "Promise.all(ps).then(rs => print(rs.map(r => r.value + '/' + r.done).join(' ')));",
         "1/false 2/false 3/true undefined/true\n"},
        {"yield awaits its operand; a rejected operand throws at the yield",
         "async function* g() { var v = yield Promise.resolve('p'); try { yield Promise.reject('r'); } catch (e) { yield 'c' + e; } }"
         "var it = g(); it.next().then(r => { print(r.value); return it.next(); }).then(r => print(r.value));",
         "p\ncr\n"},
        {"return at a yield inside try/finally runs the finally first",
         "async function* g() { try { yield 1; } finally { print('fin'); } } var it = g();"
         "it.next().then(() => it.return('v')).then(r => print(r.value, r.done));",
         "fin\nv true\n"},
        {"yield* over a sync iterable inside an async generator",
         "async function* g() { yield* [1, 2]; } var it = g(); var out = [];"
         "it.next().then(r => { out.push(r.value); return it.next(); }).then(r => { out.push(r.value); return it.next(); })"
         ".then(r => print(out.join(), r.done));",
         "1,2 true\n"},
        {"a returned promise is awaited",
         "async function* g() { return Promise.resolve('w'); } g().next().then(r => print(r.value, r.done));",
         "w true\n"},
        {"return with a value awaits it inside the body's try; return; awaits nothing",
         "async function* g() { try { return Promise.reject('r'); } catch (e) { yield 'caught ' + e; } }"
         "g().next().then(r => print(r.value));"
         "var log = []; async function* a() { return; } async function* b() { return 1; }"
         "b().next().then(() => log.push('b')); a().next().then(() => log.push('a'));"
         "Promise.resolve().then(() => 0).then(() => 0).then(() => print(log.join()));",
         "caught r\na,b\n"},
        {"a return request awaits its value, on a new body and at a yield",
         "async function* g() { yield 1; } g().return(Promise.resolve('u')).then(r => print(r.value, r.done));"
         "var it = g(); it.next().then(() => it.return(Promise.resolve('v'))).then(r => print(r.value, r.done));",
         "u true\nv true\n"},
        {"yield* over a synchronous delegate awaits its values; a rejection throws at the yield*",
         "async function* g() { yield* [Promise.resolve(5)]; try { yield* [Promise.reject('r')]; } catch (e) { yield 'c' + e; } }"
         "var it = g(); it.next().then(r => { print(r.value); return it.next(); }).then(r => print(r.value));",
         "5\ncr\n"},
        {"yield* refuses an async iterator method that is no function",
         "async function* g() { yield* { [Symbol.asyncIterator]: true }; } g().next().catch(e => print(e.message));",
         "is not iterable \n"},
        {"a request on something that is no async generator rejects",
         "async function* g() {} var next = g().next; next.call({}).catch(e => print(e.message));",
         "not an async generator object\n"},
    };
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// The run-state word (7) of a suspended state is a plain number: the collector reads only the
// reference words 0-6 and the spare frame (13), so a completed state next to a live promise and queue survives a collection.
TEST_F(Gen, YieldsInPlaceResumeAsTheirFramesWould) {
    // A yield whose operand cannot suspend stops without a frame of its own; every way of
    // resuming it, and every part of the body around it, behaves as with the frame.
    const Case cases[] = {
        {"yields that stop in place take next, throw and return through try, catch and finally",
         "function* g() { var log = []; try { log.push(yield 1); yield 2; } catch (e) { log.push('caught ' + e); log.push(yield 'c'); } finally { log.push('fin'); yield log.join(); } }\n"
         "var a = g(), b = g(), c = g(), r = [];\n"
         "r.push(a.next().value, a.next('x').value, a.throw('E').value, a.next('y').value, a.next().done);\n"
         "r.push(b.next().value, b.return('R').value, b.next().value, b.next().done);\n"
         "c.next(); c.next(); r.push(c.return('Q').value); r.push(JSON.stringify(c.next()));\n"
         "print(r.join('|'));\n",
         "1|2|c|x,caught E,y,fin|true|1|fin|R|true|,fin|{\"value\":\"Q\",\"done\":true}\n"},
        {"yields in place as operands of yields, object literals, loops, do-while and switch",
         "function* g() { var x = yield yield 1; var o = { k: yield 'k', [yield 'key']: 3 }; var s = 0; for (var i = 0; i < 3; i++) s += yield i; while (s < 100) s += yield s; do { yield 'do'; } while (false); switch (yield 'sw') { case 'a': yield 'A'; default: yield 'D'; } return [x, JSON.stringify(o), s].join(); }\n"
         "var it = g(), out = [], v = it.next(), n = 0;\n"
         "while (!v.done && n < 50) { out.push(v.value); v = it.next(typeof v.value === 'number' ? v.value + 40 : v.value === 'sw' ? 'a' : v.value); n++; }\n"
         "print(out.join(), v.value);\n",
         "1,41,k,key,0,1,2,do,sw,A,D 81,{\"k\":\"k\",\"key\":3},123\n"},
        {"an operand that throws, a generator resuming itself, early exit, pattern defaults and hoisting",
         "function* thrower() { yield (function () { throw new Error('op'); })(); }\n"
         "var t = thrower(), r = [];\n"
         "try { t.next(); } catch (e) { r.push(e.message); } r.push(JSON.stringify(t.next()));\n"
         "function* self() { yield it2.next(); }\n"
         "var it2 = self(); try { it2.next(); } catch (e) { r.push(e.constructor.name); }\n"
         "function* inner() { try { yield 1; yield 2; } finally { r.push('closed'); } }\n"
         "for (var v of inner()) { r.push(v); break; }\n"
         "function* body() { var [p = yield 'dp', q] = [undefined, 2]; return p + q; }\n"
         "var bi = body(); r.push(bi.next().value, bi.next(5).value);\n"
         "function* declares() { f(); function f() { r.push('hoisted'); } var late = 1; yield late; }\n"
         "for (var v of declares()) r.push(v);\n"
         "function* plain(a) { yield a; yield a + 1; }\n"
         "var sum = 0; for (var k = 0; k < 50; k++) for (var v of plain(k)) sum += v; r.push(sum);\n"
         "print(r.join());\n",
         "op,{\"done\":true},TypeError,1,closed,dp,7,hoisted,1,2500\n"},
        {"for-of asks for the iterator method and next every time, even when the built-in answers itself",
         "var r = [];\n"
         "function* g() { yield 1; yield 2; }\n"
         "var GP = Object.getPrototypeOf(g.prototype);\n"
         "var it0 = g(); r.push(it0[Symbol.iterator]() === it0);\n"
         "g.prototype[Symbol.iterator] = function () { r.push('own iterator'); return [7, 8][Symbol.iterator](); };\n"
         "for (var v of g()) r.push(v);\n"
         "delete g.prototype[Symbol.iterator];\n"
         "var IP = Object.getPrototypeOf(GP), orig = IP[Symbol.iterator];\n"
         "Object.defineProperty(IP, Symbol.iterator, { get: function () { r.push('getter'); return orig; }, configurable: true });\n"
         "for (var v of g()) r.push(v);\n"
         "Object.defineProperty(IP, Symbol.iterator, { value: orig, writable: true, configurable: true });\n"
         "GP.next = function () { r.push('next'); return { done: true }; };\n"
         "for (var v of g()) r.push(v);\n"
         "print(r.join());\n",
         "true,own iterator,7,8,getter,1,2,next\n"},
    };
    // Numbers behind two of the rows: in the operand row x is 41 + 40 = 81, and s is 40 + 41 + 42
    // = 123, already past 100, so the while loop yields nothing. In the row with plain(k) each k
    // adds k + (k + 1), which for 0 to 49 makes 2500.
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Compares against the default prototype without naming it, by taking the prototype of a new
// generator function's own prototype object. null and 5 are not objects and lead to that default,
// while the object P is used as it is. The prototype property can be written but is not
// configurable, so delete answers false and turning it into a getter throws a TypeError.
TEST_F(Gen, AGeneratorTakesItsFunctionsPrototypeOrTheDefault) {
    const Case cases[] = {
        {"own, replaced, null and primitive prototypes of generator functions and methods",
         "function* g() { yield 1; }\n"
         "g.prototype.tag = 'own'; print(g().tag, Object.getPrototypeOf(g()) === g.prototype);\n"
         "g.prototype = null; print(Object.getPrototypeOf(g()) === Object.getPrototypeOf(function* () {}.prototype));\n"
         "g.prototype = 5; print(Object.getPrototypeOf(g()) === Object.getPrototypeOf(function* () {}.prototype));\n"
         "var P = { p: 1 }; g.prototype = P; print(g().p, delete g.prototype, Object.getOwnPropertyDescriptor(g, 'prototype').configurable);\n"
         "try { Object.defineProperty(g, 'prototype', { get: function () { return {}; } }); } catch (e) { print(e.constructor.name); }\n"
         "var o = { *m() { yield 1; } }; print(Object.getPrototypeOf(o.m()) === o.m.prototype);\n"
         "class C { static *s() {} } print(Object.getPrototypeOf(C.s()) === C.s.prototype);\n",
         "own true\ntrue\ntrue\n1 false false\nTypeError\ntrue\ntrue\n"},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Builds a state record by hand, with no script, and lets a promise and a vector hang from it by
// its reference words alone. One collection then has to keep both and leave the plain number
// beside them untouched.
TEST_F(Gen, StateRecordTracesOnlyItsReferenceWords) {
    val::Realm* realm = h->realm;
    Result<val::GenState*> s = val::genstate_new(realm, nullptr, nullptr, 0, gen::MODE_ASYNC_GEN);
    ASSERT_TRUE(s.ok());
    Result<val::JsPromise*> p = gen::new_promise(realm);
    ASSERT_TRUE(p.ok());
    Result<gc::GcVec*> q = gc::vec_new(gc::VEC_REFS);
    ASSERT_TRUE(q.ok());
    // References are stored through gc::set together with the record that owns them, while
    // run_state, a number, is assigned directly. ref1 takes a tagged value and ref2 a bare
    // pointer, which is why the checks at the end read them in different ways.
    gc::set(s.value, &s.value->ref1, val::as_value(p.value));
    gc::set(s.value, &s.value->ref2, reinterpret_cast<uint64_t>(q.value));
    s.value->run_state = gen::RUN_DONE;
    // The volatile local makes the compiler keep the state's address in memory across the
    // collection, so that the record itself stays reachable from this frame.
    val::GenState* volatile keep = s.value;
    // Clears this function's other handles to the promise and the vector. If they stayed, both
    // objects could survive through the locals, and the test would pass even if the state's words
    // were not traced.
    p.value = nullptr;
    q.value = nullptr;
    gc::collect();
    EXPECT_EQ(keep->run_state, gen::RUN_DONE);
    // Each reference word is checked in the form it was stored: ref1 must still convert to a
    // promise, and ref2 must still point at a live record.
    EXPECT_NE(val::as_promise(keep->ref1), nullptr);
    EXPECT_EQ(gc::is_record(reinterpret_cast<const void*>(keep->ref2)), 1);
}

// A resumed yield or await hands its frame to the next push, and loop tests without a suspension
// point are answered whole: every frame taken again starts clean, and a test's throw or its
// effects are seen exactly once per iteration.
TEST_F(Gen, ReusedFramesAndPlainLoopTests) {
    // The first row sends [0, 10, 20, 30]: the 0 is lost on the first next, and the others fill
    // the two array elements and o.x, so the sum is 60. An operand left over in a reused frame
    // would change that sum or skip a yield.
    std::string d = DRAIN;
    // The second next finishes iteration 0 and prints 'f0', then stops at i = 1. return(9) prints
    // 'f1' and ends the loop, so no 'f2' may follow. The counted while test runs 4 times for 3
    // yields, the last call being the one that answers false.
    const Case cases[] = {
        {"yields inside literals after a resumed yield start from their first operand",
         (d + "function* g() { var a = [yield 1, yield 2]; var o = {x: yield 3}; yield a[0] + a[1] + o.x; }"
              "drain(g(), [0, 10, 20, 30]);"),
         "1/false 2/false 3/false 60/false undefined/true\n"},
        {"a return at a yield in a loop runs the finally of that iteration only",
         "function* g() { for (var i = 0; i < 5; i++) { try { yield i; } finally { print('f' + i); } } }"
         "var it = g(); it.next(); it.next(); var r = it.return(9); print(r.value, r.done, it.next().done);",
         "f0\nf1\n9 true true\n"},
        {"a throw at a reused yield frame is caught in the loop body",
         "function* g() { for (var i = 0; i < 3; i++) { try { yield i; } catch (e) { print('c' + e + i); } } }"
         "var it = g(); it.next(); it.next(); var r = it.throw('x'); print(r.value, r.done);",
         "cx1\n2 false\n"},
        {"a loop test that throws ends the generator with that throw",
         (d + "function* g() { var n = {valueOf() { throw new RangeError('vo'); }}; yield 'a';"
              "for (var i = 0; i < n; i++) yield i; } drain(g());"),
         "a/false !RangeError: vo\n"},
        {"a while test with effects runs once per iteration",
         "var calls = 0; function t(i) { calls++; return i < 3; }"
         "function* g() { var i = 0; while (t(i)) { yield i; i++; } }"
         "var out = []; for (var v of g()) out.push(v); print(out.join(','), calls);",
         "0,1,2 4\n"},
        {"a do-while test after the body, and a false test at once",
         "function* g() { var i = 0; do { yield i; } while (++i < 3); while (i < 0) yield 'no'; for (; false;) yield 'no'; }"
         "print([...g()].join(','));",
         "0,1,2\n"},
        {"continue goes to the update, then the plain test",
         "function* g() { for (var i = 0; i < 6; i++) { if (i % 2) continue; yield i; } }"
         "print([...g()].join(','));",
         "0,2,4\n"},
        {"a let loop keeps a binding per iteration across yields",
         "function* g() { var fs = []; for (let i = 0; i < 3; i++) { yield i; fs.push(() => i); } yield fs.map(f => f()).join(''); }"
         "print([...g()].join(','));",
         "0,1,2,012\n"},
        {"yield* after reused frames, then a plain yield",
         "function* inner() { yield 'a'; yield 'b'; return 'r'; } function* g() { yield 1; var r = yield* inner(); yield r; }"
         "print([...g()].join(','));",
         "1,a,b,r\n"},
        {"awaits in a loop, a rejection caught after reused await frames",
         "async function f() { var s = 0; for (var i = 0; i < 5; i++) s += await i;"
         "  try { await Promise.reject(s); } catch (e) { s = e * 2; } return s + await 1; }"
         "f().then(v => print(v));",
         "21\n"},
        {"an async generator's yields and awaits in one loop",
         "async function* g() { for (var i = 0; i < 3; i++) { var v = await i; yield v * 10; } }"
         "(async () => { var out = []; for await (var v of g()) out.push(v); print(out.join(',')); })();",
         "0,10,20\n"},
    };
    // The await row adds 0 to 4 for s = 10, rejects with that 10, doubles it to 20 in the catch,
    // and adds the last awaited 1 to reach 21. It passes through frames taken again after five
    // awaits and a rejection.
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// The state's spare frame (word 13) is a reference word: a collection keeps it.
TEST_F(Gen, SpareFrameSurvivesCollection) {
    val::Realm* realm = h->realm;
    // A state with nothing attached to it, so the frame stored below is the one reference that
    // matters here.
    Result<val::GenState*> s = val::genstate_new(realm, nullptr, nullptr, 0, gen::MODE_GENERATOR);
    ASSERT_TRUE(s.ok());
    Result<val::GenFrame*> f = val::frame_new(realm, 0, nullptr, nullptr);
    ASSERT_TRUE(f.ok());
    // Stored through gc::set with the state as owner, as any reference word has to be; from here
    // on the state is what keeps the frame.
    gc::set(s.value, &s.value->spare, f.value);
    val::GenState* volatile keep = s.value;
    // With this handle gone, the state's spare word is the remaining way from this function's
    // variables to the frame, and that is what the collection has to follow.
    f.value = nullptr;
    gc::collect();
    EXPECT_EQ(gc::is_record(keep->spare), 1);
}

// Asks the memo directly about single statements, then about its counters and its answer without a
// table. The scripts declare the function w and do not call it, so what is tested is the reading
// of the syntax, not a run.
TEST_F(Gen, MemoAnswersFromSyntax) {
    struct MemoCase {
        const char* source;
        // The expected answer of susp_has, where no function mode is given. What the
        // async-generator mode adds for a return with a value is worked out in the loop below.
        uint8_t may;
    };
    // A yield or await inside a nested function suspends that function and not the one around it,
    // so rows two and three expect 0. 'for await' expects 1 even with an empty body, since the
    // loop itself awaits at each step.
    const MemoCase cases[] = {
        {"x + (yield)", 1},
        {"x + f(function* () { yield; })", 0},
        {"(async () => { await 1; })", 0},
        {"`${yield}`", 1},
        {"for await (x of xs) {}", 1},
        {"for (x of xs) {}", 0},
        {"if (x) return 1", 0},
        {"if (x) return", 0},
    };
    for (const MemoCase& c : cases) {
        // Node numbers start over with each source, and an answer kept from the previous one could
        // be returned for an unrelated statement.
        fresh();
        // Parse inside an async generator so yield and await parse; ask about its first statement.
        std::string src = std::string("async function* w() { ") + c.source + "; }";
        Outcome o = js_host::host_run_script(*h, src);
        ASSERT_EQ(o.end, End::COMPLETED) << c.source << ": " << o.message;
        const AstStore& ast = h->store;
        // 0 stands for "not found", which is why the search starts at node 1 and the result is
        // checked before its children are read.
        uint32_t fn = 0;
        // Looks for the wrapper w by its flags. Some sources hold functions of their own, but
        // 'function*' is not async and the async arrow is no generator, so requiring both flags
        // picks out w.
        for (uint32_t n = 1; n < ast::ast_count(ast); n++)
            if (ast::ast_kind(ast, n) == ast::FUNCTION && ast::ast_a(ast, ast::ast_a(ast, n)) != 0 &&
                (ast::ast_e(ast, n) & ast::FN_GENERATOR) && (ast::ast_e(ast, n) & ast::FN_ASYNC)) {
                fn = n;
                break;
            }
        ASSERT_NE(fn, 0u) << c.source;
        uint32_t body = ast::ast_d(ast, fn);
        // Takes the first item of the body's statement list, which is the source under test. The
        // semicolon added after the source may make an empty statement behind it, and that one is
        // not asked about.
        uint32_t stmt = ast::ast_list_at(ast, ast::ast_a(ast, body), 0);
        EXPECT_EQ(gen::susp_has(h->realm, stmt), c.may) << c.source;
        // A return with a value suspends in an async generator only.
        bool returns = std::string(c.source) == "if (x) return 1";
        // Only "if (x) return 1" changes with the mode: 0 | 1 gives 1, because an async generator
        // awaits the value it returns. The bare return stays 0, as it has nothing to await. This
        // agrees with the order "a,b" expected in AsyncGenerators.
        EXPECT_EQ(gen::susp_has_in(h->realm, stmt, gen::MODE_ASYNC_GEN), c.may | (returns ? 1 : 0)) << c.source;
        // An async function settles its promise with the returned value without stopping at the
        // return, so here the answer must equal the one given without a mode.
        EXPECT_EQ(gen::susp_has_in(h->realm, stmt, gen::MODE_ASYNC), c.may) << c.source;
    }
    // A second query is one more call and no fresh computation.
    fresh();
    // A script without functions, so that running it should not already have put an answer for the
    // literal into the memo; the count of fresh computations below depends on that.
    ASSERT_EQ(js_host::host_run_script(*h, "var x = 1 + 2;").end, End::COMPLETED);
    uint32_t last = ast::ast_count(h->store) - 1;
    while (last > 0 && ast::ast_kind(h->store, last) != ast::NUMBER_LITERAL) last--;
    // The counters are running totals that include what earlier loops asked, so both are read
    // first and compared as differences.
    uint64_t calls = gen::susp_calls(), fresh_n = gen::susp_fresh();
    (void)gen::susp_has(h->realm, last);
    (void)gen::susp_has(h->realm, last);
    EXPECT_EQ(gen::susp_calls() - calls, 2u);
    // Two calls but one computation: the first works the answer out and stores it, the second
    // finds it. A memo that did not keep a "cannot suspend" answer would count 2 here.
    EXPECT_EQ(gen::susp_fresh() - fresh_n, 1u);
    // Without a memo nothing may suspend.
    h->ctx.susp_table = nullptr;
    EXPECT_EQ(gen::susp_has(h->realm, last), 0);
    // Attaches the table again, so the context is left as fresh had set it up.
    h->ctx.susp_table = &memo;
}

// Three limits in turn: the step budget, the depth of nesting around a yield, and recursion
// through delegation. The budget stop must not be catchable by script, or the empty catch in the
// loop would swallow it and the loop would go on for ever.
TEST_F(Gen, BoundedByBudgetAndStack) {
    // An endless loop with a yield inside a try that catches everything still ends by the budget.
    // Every allocation collects under stress: fewer steps and a shallower recursion say the same.
    h->steps = gc::stress() ? 5000 : 200000;
    Outcome o = js_host::host_run_script(*h,
                                         "function* g() { for (;;) { try { yield 1; } catch (e) {} } }"
                                         "for (var x of g()) {}");
    EXPECT_EQ(o.end, End::BUDGET);
    // The lowered budget would also apply to the scripts that follow, so the default is put back
    // before they run.
    h->steps = js_host::DEFAULT_STEPS;
    // The stopped script leaves a generator and a loop halfway through; the next part starts in a
    // realm that knows nothing of them.
    fresh();
    // Deeply nested blocks and expressions around a yield live in frames on the heap.
    std::string deep = "function* g() { var s = 0; ";
    // The same number of braces is opened and closed, and the yield sits 400 blocks and four
    // additions deep. The first next stops there with s = 0; next(3) then gives 1 + (1 + (1 + (1 +
    // 3))) = 7, which the second yield hands out.
    for (int i = 0; i < 400; i++) deep += "{ ";
    deep += "s = 1 + (1 + (1 + (1 + (yield s))));";
    for (int i = 0; i < 400; i++) deep += "} ";
    deep += "yield s; } var it = g(); it.next(); print(it.next(3).value);";
    EXPECT_EQ(run(deep), "7\n");
    // The recursion below goes on until a depth limit stops it. With a collection at each
    // allocation that would take very long at the normal depth, so the limit drops to 100; the
    // expected RangeError stays the same.
    if (gc::stress()) interp::ctx_set_max_depth(h->realm, 100);
    // Delegation to itself recurses through next: a RangeError, never a native overflow.
    EXPECT_EQ(run("function* g() { yield* g(); } try { g().next(); } catch (e) { print(e.constructor === RangeError); }"),
              "true\n");
}

// Loops, spreads and destructuring over generators take each step's value without a result
// object; what script can see stays as it was, in both tiers, at the top level and in functions.
TEST_F(Gen, IterationStepsWithoutResultObjects) {
    // In the getter row the log "ddv1dv" reads as follows: yield* reads done, the loop reads done
    // and value from the same object, and 1 is the element. Then yield* reads done, now true, and
    // value for its own result, after which the loop ends without another read. Any shortcut past
    // result objects must keep this order.
    const Case cases[] = {
        {"the yielded values, never the return value",
         "function* g() { yield 1; yield 2; return 3; } var out = []; for (var v of g()) out.push(v);"
         "var [a, ...rest] = g(); print(out.join(','), a, rest.join(','), [...g()].length);",
         "1,2 1 2 2\n"},
        {"a yield* delegate's results are read through their getters",
         "var log = []; var inner = {[Symbol.iterator]() { var n = 0; return {next() { n++; var r = {};"
         "  Object.defineProperty(r, 'done', {get() { log.push('d'); return n > 1; }});"
         "  Object.defineProperty(r, 'value', {get() { log.push('v'); return n; }}); return r; }}; }};"
         "function* g() { yield* inner; } for (var x of g()) log.push(x); print(log.join(''));",
         "ddv1dv\n"},
        {"a plain object that borrows a generator's next throws a TypeError",
         "var next = (function* () {})().next; var it = {[Symbol.iterator]() { return {next}; }};"
         "try { for (var q of it) ; } catch (e) { print(e instanceof TypeError, e.message); }",
         "true not a generator object\n"},
        {"a generator that iterates itself is already running",
         "var it = (function* () { for (var q of it) ; yield 1; })();"
         "try { it.next(); } catch (e) { print(e.message); }",
         "the generator is already runnin\n"},
        {"break, a labelled continue and a throw close the generator, whose finally runs",
         "function* g(t) { try { yield 1; yield 2; yield 3; } finally { print('fin ' + t); } }"
         "for (var a of g('break')) break;"
         "outer: for (var b of g('continue')) { for (var c of [0]) continue outer; }"
         "try { for (var d of g('throw')) throw 'x'; } catch (e) { print('caught', e); }",
         "fin break\nfin continue\nfin throw\ncaught x\n"},
        {"a finished generator gives no steps; a throwing body ends the loop with its throw",
         "var it = (function* () { yield 1; })(); it.next(); it.next(); for (var v of it) print('never');"
         "function* bad() { yield 1; throw new RangeError('b'); }"
         "try { for (var w of bad()) print('w', w); } catch (e) { print(e.message); }",
         "w 1\nb\n"},
        {"targets at the top level: names, patterns, members, for-in, let, and the completion values",
         "var o = {}, log = []; for ([o.a, o.b] of [[1, 2]]) log.push(o.a + o.b); for (o.k of [7]) log.push(o.k);"
         "for (var key in {x: 1, y: 2}) log.push(key); for (let z of [5, 6]) log.push(z);"
         "for (const [m, n] of [[3, 4]]) log.push(m * n); print(log.join(','));"
         "print(eval('1; for (var e of [1, 2]) { 3; }'), eval('for (var e of []) ;'), eval('for (var e in {}) ;'));",
         "3,7,x,y,5,6,12\n3 undefined undefined\n"},
        {"iterator results keep their two own data properties in order",
         "function show(r) { return Object.keys(r).join(',') + ' ' +"
         "  JSON.stringify(Object.getOwnPropertyDescriptor(r, 'done')) + ' ' + (Object.getPrototypeOf(r) === Object.prototype); }"
         "var r = (function* () { yield 1; })().next(); print(show(r)); print(show([5].values().next()));"
         "r.extra = 1; delete r.value; print(Object.keys(r).join(','), r.value, r.done);",
         "value,done {\"value\":false,\"writable\":true,\"enumerable\":true,\"configurable\":true} true\n"
         "value,done {\"value\":false,\"writable\":true,\"enumerable\":true,\"configurable\":true} true\n"
         "done,extra undefined false\n"},
    };
    // Repeats the whole table on a host of each tier, so a difference between the two shows up as
    // a failure labelled with the tier.
    for (uint8_t bc : {0, 1}) {
        // Closes the host that SetUp or the previous round opened before h is overwritten, and
        // releases the memo that belongs to it. The host of the last round is left to the
        // fixture's own TearDown.
        TearDown();
        h = js_host::host_open(bc);
        ASSERT_NE(h, nullptr);
        gen::susp_init(&memo);
        // Read again from the new host: the saved hook came from the one just closed, and fresh
        // would otherwise install it here. This and susp_init have to be done before the first
        // call of fresh.
        host_hook = h->ctx.native_hook;
        for (const Case& c : cases) {
            fresh();
            // Written out here in place of run_cases so that the failure message can name the
            // tier. bc is converted to int because a uint8_t would be printed as a character.
            EXPECT_EQ(run(c.script), c.printed) << c.what << " (bytecode " << int(bc) << ")";
        }
    }
}

// The widths of BigInt.asIntN and asUintN are indices: a negative one or one past 2^53 - 1 is a
// RangeError, read before the BigInt argument is looked at.
TEST(GenTiers, BigIntWidthsAreIndices) {
    // With width 3, 5n wraps modulo 8: as a signed value it is 5 - 8 = -3, unsigned it stays 5.
    // -0.5 truncates to 0 and undefined also counts as 0, and a width of 0 leaves 0. In the second
    // row 5 is a Number, which would raise a TypeError if it were converted first, so the
    // RangeError proves that the width is checked before it.
    static const tier_cases::Case cases[] = {
        {"widths",
         "function f(g, w) { try { return String(g(w, 5n)); } catch (e) { return e.name; } } var out = [];"
         " for (var g of [BigInt.asIntN, BigInt.asUintN]) for (var w of [-1, -Infinity, 2 ** 53, Infinity, -0.5, undefined, '3'])"
         "  out.push(f(g, w));"
         " print(out.join());",
         "RangeError,RangeError,RangeError,RangeError,0,0,-3,RangeError,RangeError,RangeError,RangeError,0,0,5\n"},
        {"the width first", "try { BigInt.asUintN(-1, 5); } catch (e) { print(e.name); }", "RangeError\n"},
    };
    tier_cases::check_all(cases, true);
}

}  // namespace
