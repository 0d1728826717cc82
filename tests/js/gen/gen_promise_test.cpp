// Promises and the job queue, through scripts run by the test host with the suspendable-code
// natives wired in: job order, thenables, the built-ins and combinators, the checkpoint's
// guarantees to its caller and the budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "foundation/gc.h"
#include "js/gen/gen.h"
#include "js/jit/jit.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

using js_host::End;
using js_host::Outcome;

// One script and what it must print. run_cases() runs a table in a single realm from top to
// bottom, so global variables and changes to built-ins carry over from one row to the next; a row
// that patches something shared has to put it back.
struct Case {
    const char* what;
    const char* script;
    // The whole output of this row alone, with the newline after each print; run() empties the
    // host's buffer before every script.
    const char* printed;
};

// The JIT translating every body and loop at its first run, or none at all.
void jit_tier(bool on) {
    jit::jit_installieren();
    // The thresholds hold for the process and not for one host, so the tests that call this with a
    // tier of their own call jit_usual() at their end.
    jit::jit_schwelle(on ? 1 : 0xFFFFFFFFu);
    jit::jit_schwelle_fn(on ? 1 : 0xFFFFFFFFu);
}
// The usual thresholds back.
void jit_usual() {
    // Both go back, since jit_tier() sets both and closing a host does not reset them.
    jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
}

// Gives each test a tree-evaluator host with one realm. Tests over several tiers close that host
// and put another into the same field, so the rule for any test is that h holds an open host when
// it ends: TearDown() closes whatever it finds there, once.
class Promises : public ::testing::Test {
public:
    // After a fatal failure in SetUp gtest skips the test body, so the tests may use h and its
    // realm without checking them again.
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    // Closes the host the test left behind, which need not be the one SetUp() opened.
    void TearDown() override { js_host::host_close(h); }

    // Runs the script, which ends with the checkpoint; what it printed.
    std::string run(const std::string& text) {
        // The host goes on appending to this buffer from script to script; without the clear, a
        // second run would return the first one's text as well.
        h->printed.clear();
        Outcome o = js_host::host_run_script(*h, text);
        // Only for scripts that complete. The tests that expect the budget to end the script call
        // host_run_script themselves, as this check would fail for them.
        EXPECT_EQ(o.end, End::COMPLETED) << o.name << ": " << o.message << " in " << text;
        // An empty queue means the checkpoint ran all jobs, so none is left to print into the
        // output of the next script.
        EXPECT_EQ(gc::vec_len(val::realm_jobs(h->realm)), 0u);
        return h->printed;
    }
    // A global of the realm.
    uint64_t global(const char* name) {
        // The property lookup wants a key and not a C string, and key_ascii takes the length
        // separately, hence the strlen. Names must be plain ASCII.
        Result<uint64_t> k = gen::key_ascii(h->realm, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
        EXPECT_TRUE(k.ok());
        // Finds what a script declared at top level with var or function, because those become
        // properties of the global object. A top-level let or const would not be found this way.
        Result<uint64_t> v = interp::get_prop(h->realm, val::as_value(h->realm->global), k.value);
        EXPECT_TRUE(v.ok());
        return v.value;
    }
    // Subscribes the script function to a promise fulfilled with 0, without running the job.
    void subscribe(const char* fn) {
        // The promise is already fulfilled when the handler is attached, so the subscription
        // queues its job at once. The timing test counts on exactly one job per call.
        Result<val::JsPromise*> p = gen::promise_resolve_value(h->realm, val::smi_new(0));
        ASSERT_TRUE(p.ok());
        // The 0 stands where the reject handler goes and the nullptr where the derived promise
        // goes. With no derived promise, nobody receives what the handler returns or throws.
        Result<uint8_t> done = gen::perform_then(h->realm, val::as_value(p.value), global(fn), 0, nullptr);
        // Both parts are needed: for a receiver that is no promise the call still gives an ok
        // result, but with the value 0 and a throw pending, as the test of host code below shows.
        ASSERT_TRUE(done.ok() && done.value == 1);
    }
    // Takes a pointer and a count because the tables are local arrays of different sizes. A
    // failing row does not stop the ones after it.
    void run_cases(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; i++) EXPECT_EQ(run(cases[i].script), cases[i].printed) << cases[i].what;
    }

    // Owned by the fixture as a plain pointer: each host_open needs exactly one host_close, and a
    // test that replaces the host must close the old one first.
    js_host::Host* h = nullptr;
};

// The row on two extra turns, traced: r(b) queues a job J that will call b.then, and behind it
// stands 1. J queues the reaction R that settles a; 1 queues 2; R queues A; 2 queues 3. The order
// of the letters is therefore 1, 2, A, 3. Settling a directly from b would save both turns and
// print the A earlier.
TEST_F(Promises, JobsRunInTheOrderOfEcmaScriptPromiseJobs) {
    // In the row with r1 to r4, r4 is subscribed before r3 but printed after it: its rejection
    // first passes through a then without a reject handler, which costs one more job. rej(4)
    // changes nothing, as the promise is already rejected with 3.
    const Case cases[] = {
        {"reactions run after the script, in subscription order",
         "var p = new Promise(function (r) { r(1); });"
         "p.then(function (v) { print('a', v); }); p.then(function (v) { print('b', v); }); print('sync');",
         "sync\na 1\nb 1\n"},
        {"a pending promise's reactions run when it settles, in order",
         "var res; var p = new Promise(function (r) { res = r; });"
         "p.then(function (v) { print('x', v); }); p.then(function (v) { print('y', v); });"
         "Promise.resolve().then(function () { print('first'); res(2); });",
         "first\nx 2\ny 2\n"},
        {"resolving with a native promise takes two extra turns",
         "var s = ''; var b = Promise.resolve(1); var a = new Promise(function (r) { r(b); });"
         "a.then(function () { s += 'A'; });"
         "Promise.resolve().then(function () { s += '1'; }).then(function () { s += '2'; })"
         ".then(function () { s += '3'; }).then(function () { print(s); });",
         "12A3\n"},
        {"a thenable's then runs from a job, not at once",
         "var o = { then: function (r) { print('then'); r(2); } }; Promise.resolve(o).then(function (v) { print(v); });"
         "print('after');",
         "after\nthen\n2\n"},
        {"a subscription to a settled promise runs after the jobs already queued",
         "var p = Promise.resolve(1); Promise.resolve().then(function () { print('queued first'); });"
         "p.then(function () { print('then'); });",
         "queued first\nthen\n"},
        {"a rejection reaches the subscriptions made while pending and after, each on its path",
         "var rej; var p = new Promise(function (a, r) { rej = r; });"
         "p.then(function () { print('no'); }, function (e) { print('r1', e); });"
         "p.catch(function (e) { print('r2', e); }); rej(3); rej(4);"
         "p.then(function () { print('no'); }).catch(function (e) { print('r4', e); });"
         "p.then(null, function (e) { print('r3', e); });",
         "r1 3\nr2 3\nr3 3\nr4 3\n"},
        {"subscriptions made while pending, with one handler, both, none and finally, on either outcome",
         "var log = []; var fa, ra; var a = new Promise(function (f) { fa = f; }), b = new Promise(function (f, r) { ra = r; });"
         "[a, b].forEach(function (p, i) { var n = 'ab'[i];"
         "p.then(function (v) { log.push(n + 'f1 ' + v); return 'd' + v; }, function (e) { log.push(n + 'r1 ' + e); return 'e' + e; }).then(function (v) { log.push(n + 'd1 ' + v); });"
         "p.then(function (v) { log.push(n + 'f2 ' + v); }).then(null, function (e) { log.push(n + 'pass ' + e); });"
         "p.then(5, 6).then(function (v) { log.push(n + 'ok ' + v); }, function (e) { log.push(n + 'bad ' + e); });"
         "p.finally(function () { log.push(n + 'fin'); }).catch(function (e) { log.push(n + 'after fin ' + e); }); });"
         "fa(1); ra(2); fa(9); ra(9);"
         "Promise.resolve().then(function () {}).then(function () {}).then(function () {}).then(function () {}).then(function () { print(log.join('; ')); });",
         "af1 1; af2 1; afin; br1 2; bfin; ad1 d1; aok 1; bd1 e2; bpass 2; bbad 2; bafter fin 2\n"},
    };
    // The division gives the number of rows, and works only where the array itself is in view;
    // inside run_cases() it has become a pointer.
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// Tells apart a promise that is settled and one whose resolving functions are used up. In the row
// printing "ok late", res(inner) leaves the promise pending until inner's then runs in a later
// job, yet the throw of 9 right after it is already ignored. A check of the state alone would
// reject with 9 there.
TEST_F(Promises, ResolutionAdoptsThenablesAndRejectsSelfResolution) {
    // In the row printing 7 and 8, the numbers given as handlers are skipped as if absent. Both
    // chains are two jobs long, so the one created first also prints first.
    const Case cases[] = {
        {"self-resolution", "var r; var p = new Promise(function (res) { r = res; }); r(p);"
                            "p.then(null, function (e) { print(e.message); });",
         "a promise cannot resolve itself\n"},
        {"a throwing then getter rejects",
         "var o = { get then() { throw 'boom'; } }; Promise.resolve(o).then(null, function (e) { print('rej', e); });",
         "rej boom\n"},
        {"a then that is no function fulfils with the object",
         "var o = { then: 5 }; Promise.resolve(o).then(function (v) { print(v === o); });", "true\n"},
        {"only the first resolving call counts",
         "var o = { then: function (res, rej) { res(1); res(2); rej(3); } };"
         "Promise.resolve(o).then(function (v) { print('ok', v); }, function (e) { print('no', e); });",
         "ok 1\n"},
        {"a then that throws after resolving with a thenable is ignored",
         "var inner = { then: function (r) { r('late'); } };"
         "var o = { then: function (res) { res(inner); throw 9; } };"
         "Promise.resolve(o).then(function (v) { print('ok', v); }, function (e) { print('no', e); });",
         "ok late\n"},
        {"a then that throws after resolving still fulfils",
         "var o = { then: function (res) { res(1); throw 9; } };"
         "Promise.resolve(o).then(function (v) { print('ok', v); }, function (e) { print('no', e); });",
         "ok 1\n"},
        {"handlers that are no functions pass the value and the reason on",
         "Promise.resolve(7).then(5, 6).then(function (v) { print(v); });"
         "Promise.reject(8).then(5).catch(function (e) { print(e); });",
         "7\n8\n"},
        {"Promise.resolve answers a promise itself", "var p = Promise.reject(0); p.catch(function () {});"
                                                     "print(Promise.resolve(p) === p);",
         "true\n"},
    };
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// The error messages are compared as exact text, so a change of wording in the library has to be
// repeated here. The brackets in the first row make the spaces at the end of the message visible.
TEST_F(Promises, ConstructorThenCatchAndFinally) {
    // In the rows on finally the callback's own result is waited for but not used: 3 comes out
    // although the callback returned a promise for 9, and with a promise that stays pending
    // nothing follows the f. On a foreign thenable, catch calls then with undefined and its
    // argument, while finally wraps its callback and passes two functions.
    const Case cases[] = {
        {"Promise without new", "try { Promise(function () {}); } catch (e) { print('[' + e.message + ']'); }",
         "[Promise must be called with new    ]\n"},
        {"an executor that is no function", "try { new Promise(5); } catch (e) { print(e.message); }",
         "the executor is not a function\n"},
        {"an executor that rejects and then throws",
         "new Promise(function (res, rej) { rej('e'); throw 'x'; }).catch(function (e) { print(e); });", "e\n"},
        {"an executor that throws rejects",
         "new Promise(function () { throw 'x'; }).catch(function (e) { print(e); });", "x\n"},
        {"a resolved promise is settled when the constructor returns, its callbacks later",
         "var p = new Promise(function (r) { r(1); }); p.then(function () { print('cb'); }); print('ret');",
         "ret\ncb\n"},
        {"then on something that is no promise", "try { Promise.prototype.then.call({}); } catch (e) { print(e.message); }",
         "not a promise\n"},
        {"finally passes the value on once its callback's promise fulfils",
         "Promise.resolve(3).finally(function () { print('f'); return Promise.resolve(9); })"
         ".then(function (v) { print(v); });",
         "f\n3\n"},
        {"finally waits for its callback's promise",
         "Promise.resolve(3).finally(function () { print('f'); return new Promise(function () {}); })"
         ".then(function (v) { print(v); });",
         "f\n"},
        {"finally and catch work on any thenable",
         "var t = { then: function (a, b) { print(typeof a, typeof b); } };"
         "Promise.prototype.catch.call(t, 1); Promise.prototype.finally.call(t, function () {});",
         "undefined number\nfunction function\n"},
        {"withResolvers", "var r = Promise.withResolvers(); r.promise.then(function (v) { print(v); }); r.resolve(4);",
         "4\n"},
        {"try", "Promise.try(function (a) { throw a; }, 'x').catch(function (e) { print(e); });"
                "Promise.try(function (a, b) { return a + b; }, 1, 2).then(function (v) { print(v); });",
         "x\n3\n"},
        {"finally passes the reason on",
         "Promise.reject(4).finally(function () { print('f'); }).catch(function (e) { print(e); });", "f\n4\n"},
        {"a finally callback that throws rejects",
         "Promise.resolve(3).finally(function () { throw 'e'; }).catch(function (e) { print(e); });", "e\n"},
        {"a subclass instance gets its class's prototype",
         "class Q extends Promise { constructor(e) { super(e); } } var y = new Q(function (r) { r(1); });"
         "print(y instanceof Q, y instanceof Promise); y.then(function (v) { print(v); });",
         "true true\n1\n"},
        {"so does one of a class without a constructor",
         "class P extends Promise {} var x = new P(function (r) { r(1); });"
         "print(x instanceof P, x instanceof Promise); x.then(function (v) { print(v); });",
         "true true\n1\n"},
    };
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// Results go by position and not by time: in the row printing "3 1 2 3", p2 is resolved last and
// still lands at index 1. The row with a throwing next shows that the iterator is stepped as it
// goes: two values are taken, the third call raises n to 3 and throws, and the throw becomes the
// rejection, hence "stop 3".
TEST_F(Promises, Combinators) {
    // The row with a patched then on a promise element pins that combinators subscribe to such
    // elements directly: calls stays 0. If then were looked up on the element, the patched one
    // would throw, the race would reject and the expected "1 0" would not be printed.
    const Case cases[] = {
        {"all of nothing", "Promise.all([]).then(function (v) { print(v.length); });", "0\n"},
        {"race of nothing stays pending",
         "Promise.race([]).then(function () { print('no'); }, function () { print('no'); }); print('yes');", "yes\n"},
        {"any of nothing rejects with no errors",
         "Promise.any([]).catch(function (e) { print(e.message, e.errors.length); });", "all promises were rejec 0\n"},
        {"all keeps the order of the iterable",
         "var res; var p2 = new Promise(function (r) { res = r; });"
         "Promise.all([1, p2, 3]).then(function (v) { print(v.length, v[0], v[1], v[2]); }); res(2);",
         "3 1 2 3\n"},
        {"all rejects with the first rejection",
         "Promise.all([Promise.reject(1), Promise.reject(2)]).catch(function (e) { print(e); });", "1\n"},
        {"allSettled",
         "Promise.allSettled([1, Promise.reject(2)]).then(function (v) {"
         " print(v[0].status, v[0].value, v[1].status, v[1].reason); });",
         "fulfilled 1 rejected 2\n"},
        {"any rejects with every reason",
         "Promise.any([Promise.reject(1), Promise.reject(2)]).catch(function (e) {"
         " print(e.errors.length, e.errors[0], e.errors[1]); });",
         "2 1 2\n"},
        {"any fulfils with the first fulfilment", "Promise.any([Promise.reject(1), 2, 3]).then(function (v) { print(v); });",
         "2\n"},
        {"race settles with the first", "Promise.race([new Promise(function () {}), 5]).then(function (v) { print(v); });",
         "5\n"},
        {"a non-iterable argument rejects and does not throw",
         "Promise.all(5).catch(function () { print('rejected'); }); print('returned');", "returned\nrejected\n"},
        {"a thenable element is adopted",
         "Promise.all([{ then: function (r) { r('t'); } }]).then(function (v) { print(v[0]); });", "t\n"},
        {"a promise element's own then is never read",
         "var calls = 0, p = Promise.resolve(1);"
         "p.then = function () { calls++; throw 'read'; };"
         "Promise.race([p, p]).then(function (v) { print(v, calls); });",
         "1 0\n"},
        {"values are taken one at a time: a throwing next rejects after the elements before it",
         "var n = 0; var it = { next: function () { if (++n > 2) throw 'stop'; return { done: false, value: n }; } };"
         "it[Symbol.iterator] = function () { return this; };"
         "Promise.all(it).catch(function (e) { print(e, n); });",
         "stop 3\n"},
    };
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

// Checks what scripts can ask about the natives themselves. They have no script source from which
// length and name would follow, so a wrong parameter count or name would go unnoticed in the tests
// that merely call them.
TEST_F(Promises, InstalledShapes) {
    EXPECT_EQ(run("print(Promise.length, Promise.prototype.then.length, Promise.prototype.constructor === Promise,"
                  " Promise.name, Promise.all.name, typeof Promise.prototype.catch);"),
              "1 2 true Promise all function\n");
    EXPECT_EQ(run("print(Promise.prototype[Symbol.toStringTag]);"), "Promise\n");
}

// The generator prototypes have no global names, so the script climbs to them from a function: the
// prototype of g is GP, GP.prototype is what generator objects inherit from, and one step above
// that sits the object carrying Symbol.iterator. The async side is reached in the same way.
TEST_F(Promises, GeneratorAsyncAndBigIntShapes) {
    EXPECT_EQ(run("function* g() {} var GP = Object.getPrototypeOf(g); var IP = Object.getPrototypeOf(GP.prototype);"
                  "print(GP.prototype.constructor === GP, IP[Symbol.iterator].name, GP[Symbol.toStringTag]);"
                  "async function* ag() {} var AIP = Object.getPrototypeOf(Object.getPrototypeOf(ag).prototype);"
                  "print(AIP[Symbol.asyncIterator].name, Object.getPrototypeOf(async function () {})[Symbol.toStringTag]);"),
              "true [Symbol.iterator] GeneratorFunction\n[Symbol.asyncIterator] AsyncFunction\n");
    // The kind of error matters as much as its text: a number that is not an integer is a
    // RangeError, while new BigInt and asIntN of a number are TypeErrors. What valueOf throws must
    // arrive as it is, not wrapped in an error of the conversion.
    const Case cases[] = {
        {"BigInt of a fraction", "try { BigInt(1.5); } catch (e) { print(e.name, '[' + e.message + ']'); }",
         "RangeError [the number is not an integer   ]\n"},
        {"new BigInt", "try { new BigInt(1); } catch (e) { print(e.name, e.message); }",
         "TypeError BigInt is not a constructo\n"},
        {"asIntN of a number", "try { BigInt.asIntN(8, 5); } catch (e) { print(e.name, e.message); }",
         "TypeError not a BigInt\n"},
        {"toString of a number", "try { BigInt.prototype.toString.call(3); } catch (e) { print(e.message); }",
         "not a BigInt\n"},
        {"BigInt of a symbol", "try { BigInt(Symbol()); } catch (e) { print(e.message); }",
         "cannot convert this to a BigInt\n"},
        {"a throwing valueOf", "try { BigInt({ valueOf: function () { throw 'v'; } }); } catch (e) { print(e); }", "v\n"},
    };
    run_cases(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(Promises, DynamicImportAnswersPromises) {
    // The sources must be in the host before the script runs, since its import calls name them by
    // these keys.
    h->sources["file:///m/ok.js"] = "export var a = 5;";
    h->sources["file:///m/bad.js"] = "throw 'boom';";
    // "true" comes first because import answers with a promise at once and the namespace arrives
    // in a later job. The throw in the body of the second module turns into a rejection; a plain
    // throw would end the script, which run() does not accept.
    EXPECT_EQ(run("var p = import('file:///m/ok.js'); print(p instanceof Promise);"
                  "p.then(function (ns) { print(ns.a); });"
                  "import('file:///m/bad.js').catch(function (e) { print('rejected', e); });"),
              "true\n5\nrejected boom\n");
}

// The second promise is rejected by a throw inside its executor, the first directly. run() also
// expects the script to complete, so neither rejection may surface later as an error of the
// script.
TEST_F(Promises, RejectionsNobodyHandlesAreDroppedSilently) {
    EXPECT_EQ(run("Promise.reject(1); new Promise(function () { throw 2; }); print('done');"), "done\n");
}

TEST_F(Promises, AJobThatThrowsDoesNotStopTheCheckpointNorReachItsCaller) {
    val::Realm* realm = h->realm;
    // The functions are declared in a script of their own so that subscribe() can look them up as
    // globals afterwards.
    ASSERT_EQ(run("function thrower() { throw 1; } function printer() { print('next'); }"), "");
    // The thrower has to come first: had its throw stopped the checkpoint, the printer behind it
    // would not run and "next" would be missing.
    subscribe("thrower");
    subscribe("printer");
    // The caller's own pending throw survives the checkpoint unchanged.
    Result<uint64_t> pending = val::realm_num(realm, 42);
    ASSERT_TRUE(pending.ok());
    // Puts the realm into the middle of a throw: the context's state becomes ST_THROW and the
    // completion holds 42. The job that throws 1 uses the same two fields, so run_jobs has to set
    // the caller's pair aside and bring it back.
    interp::throw_value(realm, pending.value);
    // The status speaks for the checkpoint as a whole; a job that threw does not turn it into a
    // failure.
    ASSERT_EQ(gen::run_jobs(realm), STATUS_OK);
    EXPECT_EQ(h->ctx.state, interp::ST_THROW);
    // Were this the 1 thrown by the job, the caller would go on unwinding with a value from code
    // it has nothing to do with.
    EXPECT_EQ(realm->completion, pending.value);
    // No script is there to catch the 42, so the test takes it back by hand before the fixture
    // closes the host.
    h->ctx.state = interp::ST_NORMAL;
    EXPECT_EQ(h->printed, "next\n");
}

TEST_F(Promises, AJobThatQueuesItselfForeverEndsWithTheBudgetError) {
    // Under stress each allocation costs a full collection, so a tenth of the steps keeps the
    // running time bearable; the script is endless either way.
    h->steps = gc::stress() ? 2000 : 20000;
    // The script itself is over after one call of f; the endless part happens in the jobs, each of
    // which queues the next. The budget must therefore also hold while the queue is being drained.
    Outcome o = js_host::host_run_script(*h, "function f() { Promise.resolve().then(f); } f();");
    EXPECT_EQ(o.end, End::BUDGET) << o.name << ": " << o.message;
}

// An endless iterator is stepped under the budget, not collected up to a count first.
TEST_F(Promises, ACombinatorOverAnEndlessIteratorEndsWithTheBudgetError) {
    h->steps = gc::stress() ? 2000 : 20000;
    // done is false on every call, so Promise.all does not return from its loop by itself and the
    // end has to come from inside the built-in. Nothing runs after it in the script.
    Outcome o = js_host::host_run_script(*h, "var it = { next: function () { return { done: false, value: 1 }; } };"
                                             "it[Symbol.iterator] = function () { return this; }; Promise.all(it);");
    EXPECT_EQ(o.end, End::BUDGET) << o.name << ": " << o.message;
}

TEST_F(Promises, ManyQueuedReactionsRunInLinearTime) {
    // Taking a job off the front costs the same whatever the queue's length.
    ASSERT_EQ(run("var c = 0; function bump() { c++; }"), "");
    // Queues n jobs, then times the drain alone; the cost of subscribing stays outside the two
    // clock readings.
    auto time_of = [&](int n) {
        for (int i = 0; i < n; i++) subscribe("bump");
        // The measurement means something only if the queue really holds n jobs, one for each
        // subscription.
        EXPECT_EQ(gc::vec_len(val::realm_jobs(h->realm)), uint64_t(n));
        // steady_clock does not jump when the system time is set, so the difference cannot come
        // out negative.
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(gen::run_jobs(h->realm), STATUS_OK);
        auto t1 = std::chrono::steady_clock::now();
        EXPECT_EQ(gc::vec_len(val::realm_jobs(h->realm)), 0u);
        return std::chrono::duration<double>(t1 - t0).count();
    };
    // The best of five runs of each size, so that a busy machine's pauses do not decide; sizes
    // 16 apart keep a linear queue (16x) and a shifting one (256x) four times from the bound. Both sizes
    // outgrow the caches, so that only the larger one paying for memory does not decide either.
    const int small = gc::stress() ? 200 : 40000;
    // Starting values far above any real time, so the first round replaces both.
    double a = 1e9, b = 1e9;
    for (int r = 0; r < 5; r++) {
        a = std::min(a, time_of(small));
        // 640000 jobs against 40000 in the ordinary run, 3200 against 200 under stress.
        b = std::min(b, time_of(small * 16));
    }
    // Each of the five rounds runs small jobs and then 16 times as many, 17 * small in all, and 5
    // * 17 is 85. c is not reset between rounds, so it ends at 3400000 for 40000, or at 17000 for
    // 200. A lost job or one run twice would change the number.
    EXPECT_EQ(run("print(c);"), std::to_string(small * 85) + "\n");
    // Under stress the collections take most of the time and say little about the queue, so only
    // the count is checked then. Otherwise, if the small size takes 10 ms, the large one must stay
    // below 640 ms.
    if (!gc::stress()) {
        EXPECT_LT(b, a * 16 * 4) << a << " s for " << small << ", " << b << " s for 16 times as many";
    }
}

// Calls the C++ interface directly, without a script in between, and looks at the fields of the
// promise objects themselves.
TEST_F(Promises, HostCodeMakesSettlesAndAdoptsPromises) {
    val::Realm* realm = h->realm;
    Result<val::JsPromise*> p = gen::new_promise(realm);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.value->proto, val::realm_proto(realm, gen::PROTO_PROMISE));
    // A promise passed in comes back as the same object; a wrapper around it would cost further
    // jobs before its value arrived.
    Result<val::JsPromise*> same = gen::promise_resolve_value(realm, val::as_value(p.value));
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value, p.value);
    Result<val::JsPromise*> five = gen::promise_resolve_value(realm, val::smi_new(5));
    ASSERT_TRUE(five.ok());
    // A plain value needs no job: the promise is already fulfilled when the call returns, which
    // subscribe() relies on.
    EXPECT_EQ(five.value->p_state, val::PROMISE_FULFILLED);
    EXPECT_EQ(five.value->p_result, val::smi_new(5));
    ASSERT_EQ(gen::settle_promise(realm, p.value, val::smi_new(1), val::PROMISE_REJECTED), STATUS_OK);
    // The second settling is no error and has no effect. The promise stays rejected with 1, so
    // callers need not ask whether it is settled before they call.
    ASSERT_EQ(gen::settle_promise(realm, p.value, val::smi_new(2), val::PROMISE_FULFILLED), STATUS_OK);
    EXPECT_EQ(p.value->p_state, val::PROMISE_REJECTED);
    EXPECT_EQ(p.value->p_result, val::smi_new(1));
    // 3 is no promise. The call reports that by the value 0 together with a throw left in the
    // context, and not by a failed Result, so a caller has to look at the value as well as at
    // ok().
    Result<uint8_t> done = gen::perform_then(realm, val::smi_new(3), 0, 0, nullptr);
    ASSERT_TRUE(done.ok());
    EXPECT_EQ(done.value, 0);
    EXPECT_EQ(h->ctx.state, interp::ST_THROW);
    // Takes back the throw that the call above left pending.
    h->ctx.state = interp::ST_NORMAL;
}

// Reaction handlers of every kind, from both tiers: compiled bodies are entered from the job's
// argument word, anything else through the general call; the derived promises settle alike.
TEST_F(Promises, ReactionHandlersOfEveryKindInBothTiers) {
    // Two rows with numbers to follow: "b2 2" comes before "b true r" because the error needs a
    // second job to reach its handler, while the other chain prints in its first. In the last row
    // handler number i returns i, so the value ends at 3000 and acc at 3000 * 3001 / 2 = 4501500;
    // a value lost in a collection would change the sum.
    const Case cases[] = {
        {"a compiled handler gets the value and its result resolves the derived promise",
         "var p = Promise.resolve(4); p.then(function (v) { return v * 2; }).then(function (v) { print('a', v); });",
         "a 8\n"},
        {"a handler that throws rejects the derived promise; the checkpoint goes on",
         "Promise.resolve(1).then(function () { throw new RangeError('r'); })"
         ".then(null, function (e) { print('b', e instanceof RangeError, e.message); });"
         "Promise.resolve(2).then(function (v) { print('b2', v); });",
         "b2 2\nb true r\n"},
        {"a returned thenable is adopted one job later",
         "Promise.resolve(0).then(function () { return {then(r) { print('then ran'); r('t'); }}; })"
         ".then(function (v) { print('c', v); }); Promise.resolve().then(() => print('c first'));",
         "c first\nthen ran\nc t\n"},
        {"bound, native and arrow handlers, and a class that cannot be called",
         "var o = {k: 3, f(v) { return this.k + v; }}; Promise.resolve(1).then(o.f.bind(o)).then(v => print('d', v));"
         "Promise.resolve(5).then(String).then(v => print('e', typeof v, v));"
         "Promise.resolve(0).then(class C {}).catch(e => print('f', e instanceof TypeError));",
         "d 4\ne string 5\nf true\n"},
        {"a handler with more parameters than arguments and one reading arguments",
         "Promise.resolve(7).then(function (a, b) { print('g', a, b); });"
         "Promise.resolve(8).then(function () { print('h', arguments.length, arguments[0]); });",
         "g 7 undefined\nh 1 8\n"},
        {"a handler that is no function passes the value or the reason on",
         "Promise.resolve(9).then(5).then(v => print('i', v)); Promise.reject(10).then(v => v, 6).catch(e => print('j', e));",
         "i 9\nj 10\n"},
        {"handlers run in subscription order, each job after the ones queued before it",
         "var log = []; var p = Promise.resolve(0);"
         "for (var i = 0; i < 3; i++) p.then(function () { log.push(log.length); });"
         "p.then(() => Promise.resolve().then(() => print(log.join(','))));",
         "0,1,2\n"},
        {"a recursion too deep in a handler rejects its derived promise with a RangeError",
         "function deep(n) { return n === 0 ? 0 : 1 + deep(n - 1); }"
         "Promise.resolve(1e6).then(deep).catch(e => print('k', e instanceof RangeError));",
         "k true\n"},
        {"a sloppy handler's this is the global object, a strict one's undefined",
         "Promise.resolve(1).then(function () { print('l', this === globalThis); });"
         "Promise.resolve(2).then(function () { 'use strict'; print('m', this === undefined); });",
         "l true\nm true\n"},
        {"a handler that catches its own throw resolves with what it returns",
         "Promise.resolve(3).then(function (v) { try { throw v; } catch (e) { return e + 1; } }).then(v => print('n', v));",
         "n 4\n"},
        {"generator and async handlers",
         "Promise.resolve(4).then(function* (v) { yield v; }).then(g => print('o', g.next().value));"
         "Promise.resolve(5).then(async function (v) { return v; }).then(v => print('p', v));",
         "o 4\np 5\n"},
        {"a chain whose handlers allocate keeps every value across collections",
         "var q = Promise.resolve(0), acc = 0;"
         "for (var i = 0; i < 3000; i++) q = q.then(function (v) { var o = {v: v + 1, pad: new Array(8)}; acc += o.v; return o.v; });"
         "q.then(v => print('r', v, acc));",
         "r 3000 4501500\n"},
    };
    // Tier 2: the bytecode tier with the JIT translating every body and loop at its first run.
    for (uint8_t tier : {0, 1, 2}) {
        // The kind of host is settled when it is opened, so each round closes the present one, at
        // first the one from SetUp(), and opens another in its place. The host of the last round
        // is left for TearDown().
        js_host::host_close(h);
        // Set while no host is open, so nothing in the new host runs under the thresholds of the
        // round before.
        jit_tier(tier == 2);
        // Tiers 1 and 2 open the same kind of host; only the thresholds set in the line above tell
        // them apart.
        h = js_host::host_open(tier != 0 ? 1 : 0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.what << " (tier " << int(tier) << ")";
    }
    // Needed after the last round, which leaves both thresholds at 1.
    jit_usual();
}

// A job entered at the depth limit runs no handler: its derived promise rejects with the RangeError,
// and the depth is the same after the checkpoint, in both tiers.
TEST_F(Promises, AHandlerEnteredAtTheDepthLimitRejectsItsDerivedPromise) {
    for (uint8_t bc : {0, 1, 2}) {
        js_host::host_close(h);
        jit_tier(bc == 2);
        h = js_host::host_open(bc != 0 ? 1 : 0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        val::Realm* realm = h->realm;
        // ran counts entries into the handler, so the test can tell a handler that was not entered
        // from one that was entered and failed.
        ASSERT_EQ(run("var ran = 0; function handler(v) { ran++; return v; }"), "");
        Result<val::JsPromise*> p = gen::promise_resolve_value(realm, val::smi_new(1));
        ASSERT_TRUE(p.ok());
        Result<val::JsPromise*> d = gen::new_promise(realm);
        ASSERT_TRUE(d.ok());
        // The source promise is already fulfilled, so this queues the job at once. Passing d in as
        // the derived promise keeps it at hand for the check after the checkpoint.
        ASSERT_TRUE(gen::perform_then(realm, val::as_value(p.value), global("handler"), 0, d.value).ok());
        const uint32_t depth = h->ctx.depth;
        // Raised only now, when the setup is done, because the script that declares the handler
        // has to run at the normal depth. From here on any further call is one too deep.
        h->ctx.depth = h->ctx.depth_limit;
        ASSERT_EQ(gen::run_jobs(realm), STATUS_OK);
        // Put back before the script at the end of the round, which needs depth of its own to run.
        h->ctx.depth = depth;
        // The RangeError has to end up in the derived promise; a throw still pending in the
        // context would hit whoever called run_jobs.
        EXPECT_EQ(h->ctx.state, interp::ST_NORMAL);
        EXPECT_EQ(d.value->p_state, val::PROMISE_REJECTED) << "bytecode " << int(bc);
        // Shows that the rejection came from refusing the call and not from something inside the
        // handler.
        EXPECT_EQ(run("print(ran);"), "0\n");
    }
    jit_usual();
}

// Promise.any rejects, once every element rejected (none, for an empty iterable), with an
// AggregateError whose own "errors" is a new array of the reasons in the order of the elements
// (not of the rejections): a data property, writable, configurable and not enumerable.
const tier_cases::Case ANY_CASES[] = {
    {"any's AggregateError and its errors",
         "function show(what) { return function (e) { var d = Object.getOwnPropertyDescriptor(e, 'errors');\n"
         "  print(what, e instanceof AggregateError, e.name, Object.keys(e).length, d && Array.isArray(d.value), d && d.value.join('|'),\n"
         "    d && d.writable, d && d.enumerable, d && d.configurable, d && d.value.length); }; }\n"
         "Promise.any([]).catch(show('empty'));\n"
         "Promise.any('').catch(show('empty string'));\n"
         "Promise.any(new Set()).catch(show('empty set'));\n"
         "Promise.any([Promise.reject(1), Promise.reject('two'), Promise.reject(3)]).catch(show('all rejected'));\n"
         "Promise.any([{ then: function (r, j) { j('a'); } }, { then: function (r, j) { j('b'); } }]).catch(show('thenables'));\n"
         "var late; Promise.any([new Promise(function (r, j) { late = j; }), Promise.reject('first')]).catch(show('in input order'));\n"
         "late('second');",
         "empty true AggregateError 0 true  true false true 0\n"
         "empty string true AggregateError 0 true  true false true 0\n"
         "empty set true AggregateError 0 true  true false true 0\n"
         "all rejected true AggregateError 0 true 1|two|3 true false true 3\n"
         "in input order true AggregateError 0 true second|first true false true 2\n"
         "thenables true AggregateError 0 true a|b true false true 2\n"},
};

// A plain TEST, as check_all works without the fixture's host. Two rows of the table are worth
// tracing: 'first' rejects before 'second', but the promise rejected late is element 0, so errors
// reads second|first. The thenables are listed before that row in the script and print after it,
// since calling their then takes a job of its own.
TEST(PromiseTiers, AnyRejectsWithTheReasonsAsErrorsInEveryTier) { tier_cases::check_all(ANY_CASES, true); }

}  // namespace

// A `then` with a fresh derived promise queues and subscribes that promise itself, carrying the
// reaction; once the job ran, the promise holds neither the handler nor the argument.
TEST_F(Promises, TheDerivedPromiseCarriesItsReaction) {
    val::Realm* realm = h->realm;
    // f and g record their calls in seen and return normally, so both derived promises below must
    // end up fulfilled.
    ASSERT_EQ(run("var seen = []; function f(v) { seen.push('f' + v); return v + 1; }"
                  "function g(e) { seen.push('g' + e); return 'r'; }"),
              "");
    Result<val::JsPromise*> settled = gen::promise_resolve_value(realm, val::smi_new(1));
    ASSERT_TRUE(settled.ok());
    // Both handlers are given although only f can run on a fulfilled promise; the other one must
    // not leave a trace in the derived promise either.
    Result<uint64_t> d1 = gen::promise_then(realm, val::as_value(settled.value), global("f"), global("g"));
    ASSERT_TRUE(d1.ok());
    // On a settled promise: the derived promise is the queued job.
    ASSERT_EQ(gc::vec_len(val::realm_jobs(realm)), 1u);
    // The entry is compared as a raw value: the queue holds the derived promise itself, with no
    // job record between them.
    EXPECT_EQ(gc::vec_get(val::realm_jobs(realm), 0), d1.value);
    // On a pending one: it is the subscription, with the reject handler waiting.
    Result<val::JsPromise*> pending = gen::new_promise(realm);
    ASSERT_TRUE(pending.ok());
    Result<uint64_t> d2 = gen::promise_then(realm, val::as_value(pending.value), global("f"), global("g"));
    ASSERT_TRUE(d2.ok());
    // The subscription is in the fulfil list although the promise is going to be rejected: one
    // entry serves both outcomes.
    ASSERT_EQ(gc::vec_len(pending.value->p_fulfil), 1u);
    EXPECT_EQ(gc::vec_get(pending.value->p_fulfil, 0), d2.value);
    // While the subscription waits, this field holds the reject handler. Once the job has run it
    // must be 0, which the loop below checks.
    EXPECT_EQ(val::as_promise(d2.value)->p_react_arg, global("g"));
    ASSERT_EQ(gen::settle_promise(realm, pending.value, val::smi_new(7), val::PROMISE_REJECTED), STATUS_OK);
    // The first job has not run yet, so the settling appends d2 behind d1 and the order of queuing
    // is kept.
    ASSERT_EQ(gc::vec_len(val::realm_jobs(realm)), 2u);
    EXPECT_EQ(gc::vec_get(val::realm_jobs(realm), 1), d2.value);
    ASSERT_EQ(gen::run_jobs(realm), STATUS_OK);
    // A script may hold on to a derived promise for long. Fields left filled would keep the
    // handler, and all it closes over, alive for as long.
    for (uint64_t d : {d1.value, d2.value}) {
        val::JsPromise* p = val::as_promise(d);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->p_react, 0u);
        EXPECT_EQ(p->p_react_arg, 0u);
        EXPECT_EQ(p->p_react_kind, 0u);
        // Holds for d2 as well, although its source was rejected: g handled the reason and
        // returned, which fulfils the derived promise.
        EXPECT_EQ(p->p_state, val::PROMISE_FULFILLED);
    }
    // f was called with 1 and returned 2.
    EXPECT_EQ(val::as_promise(d1.value)->p_result, val::smi_new(2));
    EXPECT_EQ(run("print(seen.join(' '));"), "f1 g7\n");
}

// Carried reactions, the bare ones of await and the combinators, and thenable jobs share the
// one queue in the order they were queued, whichever way each subscription was made.
TEST_F(Promises, CarriedAndBareReactionsKeepOneOrder) {
    // The first row traced: after the script, which already wrote a, the queue holds 1, b, t, 4
    // and the two elements of all. Running these queues 2 behind 1, c behind b, T behind t, and A
    // once both elements are in; 2 then queues 3. Read off in order this is a1bt42cTA3. A
    // subscription made by any of the paths that took one job more or less would move its letter.
    const Case cases[] = {
        {"then, await and a thenable interleave by queue order",
         "var s = ''; var p = Promise.resolve(0);"
         "async function a() { s += 'a'; await p; s += 'b'; await null; s += 'c'; }"
         "p.then(function () { s += '1'; }).then(function () { s += '2'; }).then(function () { s += '3'; });"
         "a(); Promise.resolve({ then: function (r) { s += 't'; r(); } }).then(function () { s += 'T'; });"
         "p.then(function () { s += '4'; });"
         "Promise.all([p, 1]).then(function () { s += 'A'; });",
         ""},
        {"(the order)", "print(s);", "a1bt42cTA3\n"},
        {"non-callable handlers pass values and reasons through carried reactions",
         "Promise.reject(5).then(1, undefined).then(null).catch(function (e) { print('caught', e); });"
         "var r; new Promise(function (x) { r = x; }).then().then(function (v) { print('got', v); }); r(9);",
         "got 9\ncaught 5\n"},
        {"a handler that throws rejects its derived promise; one returning a thenable adopts it",
         "Promise.resolve(1).then(function () { throw 'x'; }).then(null, function (e) { print('rej', e); });"
         "Promise.resolve(2).then(function (v) { return { then: function (f) { f(v * 10); } }; })"
         ".then(function (v) { print('adopt', v); });",
         "rej x\nadopt 20\n"},
        {"a derived promise subscribed to before its own reaction ran",
         "var d = Promise.resolve(3).then(function (v) { print('run', v); return v + 1; });"
         "d.then(function (v) { print('after', v); }); d.then(function (v) { print('again', v); });",
         "run 3\nafter 4\nagain 4\n"},
        {"a handler that returns its own derived promise rejects it",
         "var d = Promise.resolve().then(function () { return d; });"
         "d.catch(function (e) { print(e instanceof TypeError); });",
         "true\n"},
        {"a pending promise's subscriptions settle in order, rejected ones by their reject handler",
         "var rj; var p = new Promise(function (a, b) { rj = b; });"
         "p.then(function () { print('no'); }, function (e) { print('h1', e); });"
         "p.then(function () { print('no'); }).catch(function (e) { print('h2', e); });"
         "p.catch(function (e) { print('h3', e); return 'z'; }).then(function (v) { print('h4', v); }); rj('e');",
         "h1 e\nh3 e\nh2 e\nh4 z\n"},
    };
    // The first row only fills the global s and the second prints it, so the two must stay
    // neighbours in one realm.
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Awaits subscribe the suspended body itself, and a thenable job whose then is the built-in one
// subscribes the promise to resolve: both keep the job order of the general paths, in every tier.
TEST_F(Promises, AwaitsAndAdoptionsKeepTheOrderOfTheGeneralPaths) {
    // In the first row no P appears: await subscribes to q without calling its patched then. In
    // the row starting with "!!" the first mark comes from the then call in the script, the second
    // from the adoption job, which still uses the patched function although the prototype was
    // restored before it ran. Looking then up inside the job would print one mark only.
    const Case cases[] = {
        {"await of a value, of a settled promise, of a rejected one, and of a promise whose then was patched (never called)",
         "var s = ''; var p = Promise.resolve(0);"
         "async function a() { s += 'a'; var v = await 1; s += 'b' + v; v = await p; s += 'c' + v; try { await Promise.reject('x'); } catch (e) { s += 'd' + e; } s += 'e'; }"
         "p.then(function () { s += '1'; }).then(function () { s += '2'; }).then(function () { s += '3'; }).then(function () { s += '4'; }).then(function () { s += '5'; });"
         "a();"
         "var q = Promise.resolve(7); q.then = function (f, r) { s += 'P'; return Promise.prototype.then.call(this, f, r); };"
         "async function b() { var v = await q; s += 'q' + v; }"
         "b();"
         "Promise.resolve().then(function () {}).then(function () {}).then(function () {}).then(function () {}).then(function () {}).then(function () { print(s); });",
         "a1b1q72c03dxe45\n"},
        {"adoption: an async function returning a promise, a promise with its own then, a rejection returned, a pending promise",
         "var s = '';"
         "async function r1() { return Promise.resolve('R'); }"
         "r1().then(function (v) { s += v; });"
         "var t = Promise.resolve('T'); t.then = function (f, r) { s += 'p'; return Promise.prototype.then.call(this, f, r); };"
         "new Promise(function (res) { res(t); }).then(function (v) { s += v; });"
         "Promise.resolve(0).then(function () { return Promise.reject('J'); }).catch(function (e) { s += e; });"
         "var pend; var u = new Promise(function (r) { pend = r; });"
         "new Promise(function (res) { res(u); }).then(function (v) { s += v; });"
         "Promise.resolve().then(function () { s += '1'; }).then(function () { s += '2'; pend('U'); }).then(function () { s += '3'; }).then(function () { s += '4'; }).then(function () { s += '5'; }).then(function () { s += '6'; }).then(function () { print(s); });",
         "p12RT3JU456\n"},
        {"the then read when the promise was resolved is the one its job calls",
         "var s = ''; var orig = Promise.prototype.then;"
         "Promise.prototype.then = function (f, r) { s += '!'; return orig.call(this, f, r); };"
         "new Promise(function (res) { res(Promise.resolve('A')); }).then(function (v) { s += v; });"
         "Promise.prototype.then = orig;"
         "Promise.resolve().then(function () { s += '1'; }).then(function () { s += '2'; }).then(function () { s += '3'; }).then(function () { print(s); });",
         "!!12A3\n"},
        {"an async generator awaiting, yielding promises and catching a rejection at a yield",
         "var s = '';"
         "async function* g() { s += 'g'; var x = yield await 1; s += 'x' + x; yield Promise.resolve(2); try { yield Promise.reject('r'); } catch (e) { s += 'c' + e; } return 4; }"
         "var it = g();"
         "it.next().then(function (r) { s += 'n' + r.value; });"
         "it.next('X').then(function (r) { s += 'm' + r.value; });"
         "it.next().then(function (r) { s += 'k' + r.value; }, function (e) { s += 'E' + e; });"
         "it.next().then(function (r) { s += 'z' + r.value + r.done; });"
         "Promise.resolve().then(function () { s += '1'; }).then(function () { s += '2'; }).then(function () { s += '3'; }).then(function () { s += '4'; }).then(function () { s += '5'; }).then(function () { s += '6'; }).then(function () { s += '7'; }).then(function () { s += '8'; }).then(function () { print(s); });",
         "g1xX2n13m2cr45k4zundefinedtrue678\n"},
    };
    for (uint8_t tier : {0, 1, 2}) {
        js_host::host_close(h);
        jit_tier(tier == 2);
        h = js_host::host_open(tier != 0 ? 1 : 0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        // Each failure names the tier, as the same row runs three times and the text alone would
        // not say which path changed the order.
        for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.what << " (tier " << int(tier) << ")";
    }
    jit_usual();
}

// The suspended state an await's record holds, and the promise a thenable job subscribes, are all
// that keep a waiting body alive: with a collection at every allocation, in both kinds of tier.
TEST_F(Promises, AwaitsAndAdoptionsOutliveCollectionsAtEveryAllocation) {
    // Each a(i) keeps its object o over three awaits, with no reference from outside the suspended
    // body, and z lives across the yields of g in the same way. With x.k being 10 the three bodies
    // return 10, 11 and 12; a collected object would give another number or an error.
    const char* script =
        "var log = []; var res; var later = new Promise(function (r) { res = r; });"
        "async function a(i) { var o = {i: i}; await null; var x = await later; await Promise.reject(o).catch(function (e) { return e; });"
        "  return Promise.resolve(o.i + x.k); }"
        "async function* g() { var z = {v: 1}; yield await Promise.resolve(z.v); yield z.v + 1; }"
        "var ps = []; for (var i = 0; i < 3; i++) ps.push(a(i));"
        "var it = g(); it.next().then(function (r) { log.push('g' + r.value); }); it.next().then(function (r) { log.push('g' + r.value); });"
        "Promise.resolve().then(function () { res({k: 10}); });"
        "Promise.all(ps).then(function (v) { log.push(v.join(',')); print(log.join(' ')); });";
    // The host from SetUp() goes first, so that each tier starts with a host opened under stress.
    js_host::host_close(h);
    js_host::host_close(js_host::host_open(1));
    gc::set_stress(1);
    // Checks that the setting took hold; otherwise the test would pass without a single extra
    // collection.
    ASSERT_EQ(gc::stress(), 1);
    for (uint8_t tier : {0, 1}) {
        h = js_host::host_open(tier);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        EXPECT_EQ(run(script), "g1 g2 10,11,12\n") << "tier " << int(tier);
        // Closed at the end of each round here, so h no longer points at an open host once the
        // loop is over.
        js_host::host_close(h);
    }
    gc::set_stress(0);
    // TearDown() will close h, so the field must hold an open host again; without this the last
    // host of the loop would be closed twice.
    h = js_host::host_open(0);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(js_host::host_new_realm(*h));
}
