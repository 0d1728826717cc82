// Property descriptor records, the ordinary internal methods and own-key order, Proxy traps with
// their invariant errors, revocation, the operations hook and the deep-chain stack test.
#include <gtest/gtest.h>

#include <string>

#include "js/js_host.h"
#include "js/objects/proxy.h"

namespace {

using js_host::End;
using js_host::Outcome;

// Runs script text in a host and compares what it printed, or the exception that ended it, with an
// exact expected string. A few tests instead call the proxy C++ functions directly with values
// taken from the same realm. SetUp gives each test its own host and realm, while scripts run
// within one test share that realm and see each other's globals. Script exceptions reach the tests
// in two ways: as an outcome returned by the host after a script, or as a pending state on the
// realm's context after a direct C++ call. That pending state has to be read and cleared before
// the realm is used again.
class Proxy : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use h and
        // realm without checking them.
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        // This is a shortcut to the host's own pointer and is read only after host_new_realm has
        // succeeded. A test that made another realm would have to read it again.
        realm = h->realm;
    }
    void TearDown() override { js_host::host_close(h); }

    // What the script printed, or "THREW Name: message".
    std::string run(const std::string& src) {
        // Output gathers in the host, so without this reset a case would also return what earlier
        // scripts of the same test printed.
        h->printed.clear();
        Outcome o = js_host::host_run_script(*h, src);
        // An uncaught exception replaces the output instead of following it. A script that prints
        // 'made' and then throws is therefore expected to give only the THREW text. To check both,
        // the script must catch the error and print it itself.
        if (o.end != End::COMPLETED) return "THREW " + o.name + ": " + o.message;
        return h->printed;
    }
    // Reads the exception a direct C++ call left pending and clears it, giving "Name: message"
    // without the THREW prefix of run(), or "none" when nothing is pending. The call consumes the
    // exception, so a second one in a row gives "none".
    std::string take_throw() {
        if (realm->ctx->state == interp::ST_NORMAL) return "none";
        std::string name, message;
        js_host::host_describe(*h, realm->completion, name, message);
        // Only the state is reset. Left as it was, the old exception would still count as pending
        // in the next direct call or take_throw().
        realm->ctx->state = interp::ST_NORMAL;
        return name + ": " + message;
    }
    // Fetches an object that an earlier script stored in a top-level var. Such a var is a property
    // of the global object, which is why an ordinary property read finds it; a top-level let,
    // const or class would not be found this way.
    val::JsObj* global_obj(const char* name) {
        Result<uint64_t> k = proxy::key_ascii(realm, name, std::char_traits<char>::length(name));
        // These are EXPECT checks because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(k.ok());
        Result<uint64_t> v = interp::get_prop(realm, val::as_value(val::realm_global(realm)), k.value);
        EXPECT_TRUE(v.ok());
        return val::as_obj(v.value);
    }

    js_host::Host* h = nullptr;
    val::Realm* realm = nullptr;
};

struct Case {
    const char* src;
    // The whole result of run() is compared, so the newline after each print and any space at the
    // end of a message count.
    const char* out;
};

// Runs the rows in order in the test's one realm. A failing row does not stop the later ones, and
// since every failure reports the same source line, the script text is added to tell them apart.
// Rows reuse names such as t, p and n, which works because var may be declared again in a later
// script; a repeated top-level let or const would be a SyntaxError.
#define RUN_CASES(cases) \
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src

// ---- Invariants: every trap's error and the accepted answers beside it ---------------------------

TEST_F(Proxy, EachTrapInvariantThrowsItsMessage) {
    // Each row sets up a target that makes one trap answer impossible. Object.defineProperty(t,
    // 'a', {value: 1}) gives a property that is not writable, enumerable or configurable, because
    // fields left out default to false. The same default applies to trap answers: {value: 1} for a
    // missing property means configurable false, hence "invented". In ['a', 'a', 1] the repeated
    // key is reported, not the number after it, so elements are checked in order. Messages that
    // stop mid-word are matched exactly as written: "the setPrototypeOf trap lied about a se" is
    // 39 characters.
    static const Case cases[] = {
        {"var t = Object.preventExtensions({}); Object.getPrototypeOf(new Proxy(t, {getPrototypeOf() { return 1; }}))",
         "THREW TypeError: the getPrototypeOf trap must answer an "},
        {"var t = Object.preventExtensions({}); Object.getPrototypeOf(new Proxy(t, {getPrototypeOf() { return {}; }}))",
         "THREW TypeError: the getPrototypeOf trap lied about a se"},
        {"var t = Object.preventExtensions({});"
         "Reflect.setPrototypeOf(new Proxy(t, {setPrototypeOf() { return true; }}), {})",
         "THREW TypeError: the setPrototypeOf trap lied about a se"},
        {"Object.isExtensible(new Proxy({}, {isExtensible() { return false; }}))",
         "THREW TypeError: the isExtensible trap must agree with t"},
        {"Object.preventExtensions(new Proxy({}, {preventExtensions() { return true; }}))",
         "THREW TypeError: the preventExtensions trap said yes, th"},
        {"Object.getOwnPropertyDescriptor(new Proxy({}, {getOwnPropertyDescriptor() { return 1; }}), 'a')",
         "THREW TypeError: the getOwnPropertyDescriptor trap must "},
        {"var t = {}; Object.defineProperty(t, 'a', {value: 1});"
         "Object.getOwnPropertyDescriptor(new Proxy(t, {getOwnPropertyDescriptor() {}}), 'a')",
         "THREW TypeError: the trap hid a non configurable propert"},
        {"var t = Object.preventExtensions({a: 1});"
         "Object.getOwnPropertyDescriptor(new Proxy(t, {getOwnPropertyDescriptor() {}}), 'a')",
         "THREW TypeError: the trap hid a property of a non extens"},
        {"var t = Object.preventExtensions({});"
         "Object.getOwnPropertyDescriptor(new Proxy(t, {getOwnPropertyDescriptor() { return {value: 1, configurable: true}; }}), 'a')",
         "THREW TypeError: the trap answered an incompatible descr"},
        {"Object.getOwnPropertyDescriptor(new Proxy({}, {getOwnPropertyDescriptor() { return {value: 1}; }}), 'a')",
         "THREW TypeError: the trap invented a non configurable pr"},
        {"var t = {}; Object.defineProperty(t, 'a', {value: 1, writable: true});"
         "Object.getOwnPropertyDescriptor(new Proxy(t, {getOwnPropertyDescriptor() { return {value: 1}; }}), 'a')",
         "THREW TypeError: the trap made a writable property unwri"},
        {"var t = Object.preventExtensions({});"
         "Object.defineProperty(new Proxy(t, {defineProperty() { return true; }}), 'a', {value: 1})",
         "THREW TypeError: the defineProperty trap added to a seal"},
        {"Object.defineProperty(new Proxy({}, {defineProperty() { return true; }}), 'a', {value: 1, configurable: false})",
         "THREW TypeError: the trap added a non configurable prope"},
        {"var t = {}; Object.defineProperty(t, 'a', {value: 1});"
         "Object.defineProperty(new Proxy(t, {defineProperty() { return true; }}), 'a', {value: 2})",
         "THREW TypeError: the trap accepted an incompatible descr"},
        {"Object.defineProperty(new Proxy({a: 1}, {defineProperty() { return true; }}), 'a', {configurable: false})",
         "THREW TypeError: the trap made a configurable property f"},
        {"var t = {}; Object.defineProperty(t, 'a', {value: 1, writable: true});"
         "Object.defineProperty(new Proxy(t, {defineProperty() { return true; }}), 'a', {writable: false})",
         "THREW TypeError: the trap made a writable property unwri"},
        {"var t = {}; Object.defineProperty(t, 'a', {value: 1}); 'a' in new Proxy(t, {has() { return false; }})",
         "THREW TypeError: the has trap denied a non configurable "},
        {"'a' in new Proxy(Object.preventExtensions({a: 1}), {has() { return false; }})",
         "THREW TypeError: the has trap denied a property of a sea"},
        {"var t = {}; Object.defineProperty(t, 'a', {set(v) {}}); new Proxy(t, {get() { return 1; }}).a",
         "THREW TypeError: the get trap answered for a property wi"},
        {"new Proxy(Object.freeze({a: 1}), {get() { return 2; }}).a",
         "THREW TypeError: the get trap lied about a frozen data p"},
        {"var t = {}; Object.defineProperty(t, 'a', {get() {}});"
         "Reflect.set(new Proxy(t, {set() { return true; }}), 'a', 1)",
         "THREW TypeError: the set trap wrote a property without a"},
        {"Reflect.set(new Proxy(Object.freeze({a: 1}), {set() { return true; }}), 'a', 2)",
         "THREW TypeError: the set trap wrote over a frozen data p"},
        {"var t = {}; Object.defineProperty(t, 'a', {value: 1}); delete new Proxy(t, {deleteProperty() { return true; }}).a",
         "THREW TypeError: the deleteProperty trap removed a fixed"},
        {"delete new Proxy(Object.preventExtensions({a: 1}), {deleteProperty() { return true; }}).a",
         "THREW TypeError: the deleteProperty trap emptied a seale"},
        {"Reflect.ownKeys(new Proxy({}, {ownKeys() { return 1; }}))",
         "THREW TypeError: the ownKeys trap must answer an array l"},
        {"Reflect.ownKeys(new Proxy({}, {ownKeys() { return [1]; }}))",
         "THREW TypeError: an ownKeys result must be a string or a"},
        {"Reflect.ownKeys(new Proxy({}, {ownKeys() { return ['a', 'a', 1]; }}))",
         "THREW TypeError: the ownKeys trap named a key twice"},
        {"var t = {}; Object.defineProperty(t, 'a', {value: 1}); Reflect.ownKeys(new Proxy(t, {ownKeys() { return []; }}))",
         "THREW TypeError: the ownKeys trap dropped a non configur"},
        {"Reflect.ownKeys(new Proxy(Object.preventExtensions({a: 1}), {ownKeys() { return {length: 0}; }}))",
         "THREW TypeError: the ownKeys trap dropped a key of a sea"},
        {"Reflect.ownKeys(new Proxy(Object.preventExtensions({a: 1}), {ownKeys() { return ['a', 'b']; }}))",
         "THREW TypeError: the ownKeys trap invented a key on a se"},
        {"Reflect.ownKeys(new Proxy({}, {ownKeys() { return {length: 1e10}; }}))",
         "THREW RangeError: the ownKeys trap answered too many keys"},
        {"new (new Proxy(function () {}, {construct() { return 1; }}))",
         "THREW TypeError: the construct trap must answer an objec"},
    };
    RUN_CASES(cases);
}

TEST_F(Proxy, AnswersTheInvariantsAllow) {
    // These rows are the near misses of the invariants. For a frozen property the trap's answer is
    // compared by SameValue: NaN matches NaN, but -0 does not match 0. A trap is looked up again
    // on each use, so two reads of p.a run the handler's getter twice. With a Proxy as receiver,
    // Reflect.set first asks it for its own property: an existing x gets only a new value and
    // stays enumerable, while a missing x is created as a fully writable property. The last row
    // lists no getOwnPropertyDescriptor, because Object.keys asks for it once per key and the
    // target has none.
    static const Case cases[] = {
        // No trap: the target answers, no invariant runs.
        {"var p = new Proxy({a: 1}, {}); p.b = 2; print(p.a, p.b, 'a' in p, delete p.a, Object.keys(p))",
         "1 2 true true b\n"},
        {"var o = {}; print(Object.getPrototypeOf(new Proxy({}, {getPrototypeOf() { return o; }})) === o)",
         "true\n"},
        {"var d = Object.getOwnPropertyDescriptor(new Proxy({}, {getOwnPropertyDescriptor() {"
         " return {value: 1, configurable: true}; }}), 'a');"
         "print(d.value, d.writable, d.enumerable, d.configurable)",
         "1 false false true\n"},
        {"print(Reflect.defineProperty(new Proxy({}, {defineProperty() { return false; }}), 'a', {value: 1}))",
         "false\n"},
        {"print('a' in new Proxy({a: 1}, {has() { return false; }}))", "false\n"},
        {"print(new Proxy(Object.freeze({a: NaN}), {get() { return NaN; }}).a)", "NaN\n"},
        {"try { new Proxy(Object.freeze({a: 0}), {get() { return -0; }}).a; } catch (e) { print(e.message) }",
         "the get trap lied about a frozen data p\n"},
        {"print(Reflect.ownKeys(new Proxy({a: 1}, {ownKeys() { return {length: 0}; }})).length)", "0\n"},
        {"var seen; new Proxy({}, {get(t, k) { seen = typeof k + ':' + String(k); }})[0]; print(seen)", "string:0\n"},
        {"var s = Symbol('q'), seen; new Proxy({}, {get(t, k) { seen = k === s; }})[s]; print(seen)", "true\n"},
        {"print(new Proxy(function () {}, {apply() { return 7; }})())", "7\n"},
        {"var args; new Proxy(function () {}, {apply(t, th, a) { args = a; }})(1, 2); print(Array.isArray(args), args)",
         "true 1,2\n"},
        // The defineProperty trap gets a fresh object; the given one's getter runs once.
        {"var n = 0, got, d = {get value() { n++; return 5; }};"
         "Object.defineProperty(new Proxy({}, {defineProperty(t, k, x) { got = x; return Reflect.defineProperty(t, k, x); }}), 'a', d);"
         "print(n, got !== d, got.value, Object.keys(got))",
         "1 true 5 value\n"},
        // Inside a trap this is the handler; a null trap falls back to the target.
        {"var hd = {get() { return this === hd; }}; print(new Proxy({}, hd).x)", "true\n"},
        {"print(new Proxy({a: 3}, {get: null}).a)", "3\n"},
        {"try { new Proxy({}, {get: 1}).a } catch (e) { print(e.message) }", "the proxy trap is not a function\n"},
        {"var n = 0, hd = {get get() { n++; }}; var p = new Proxy({a: 1}, hd); p.a; p.a; print(n)", "2\n"},
        // A Proxy receiver's own accessor or read-only property refuses the write before any define.
        {"var t = {get x() { return 1; }}; print(Reflect.set({}, 'x', 2, new Proxy(t, {})), t.x)", "false 1\n"},
        {"var t = {}; Object.defineProperty(t, 'x', {value: 1, configurable: true});"
         "print(Reflect.set({}, 'x', 2, new Proxy(t, {})), t.x)",
         "false 1\n"},
        {"var n = 0, p = new Proxy({}, {getOwnPropertyDescriptor() { return {value: 1, configurable: true}; },"
         " defineProperty() { n++; return true; }}); print(Reflect.set({}, 'x', 2, p), n)",
         "false 0\n"},
        {"var t = {x: 1}; print(Reflect.set({}, 'x', 2, new Proxy(t, {})), t.x, Object.getOwnPropertyDescriptor(t, 'x').enumerable)",
         "true 2 true\n"},
        {"var t = {}; print(Reflect.set({}, 'x', 2, new Proxy(t, {})), Object.getOwnPropertyDescriptor(t, 'x').writable)",
         "true true\n"},
        // A handler that is itself a Proxy sees the trap names.
        {"var names = []; var hd = new Proxy({}, {get(t, k) { names.push(k); }});"
         "var p = new Proxy({}, hd); p.x; 'x' in p; Object.keys(p); print(names)",
         "get,has,ownKeys\n"},
    };
    RUN_CASES(cases);
}

// ---- Creation and revocation ---------------------------------------------------------------------

TEST_F(Proxy, ConstructorRevocableAndRevoke) {
    // Several rows fix the order of checks. Proxy(1, 1) complains about the missing new before
    // looking at its arguments, and new Proxy(1, 1) complains about the target before the handler.
    // Whether a proxy can be called is settled by its target at creation and outlives revocation:
    // calling a revoked function proxy gives the revoked error, while calling a proxy of a plain
    // object gives "expression is not a function". Revoking twice is harmless. The revoke
    // function's name is an empty string, so it goes through JSON.stringify to be visible in the
    // output.
    static const Case cases[] = {
        {"Proxy({}, {})", "THREW TypeError: Proxy must be called with new"},
        {"Proxy(1, 1)", "THREW TypeError: Proxy must be called with new"},
        {"new Proxy(1, {})", "THREW TypeError: the proxy target must be an object"},
        {"new Proxy({}, null)", "THREW TypeError: the proxy handler must be an object"},
        {"new Proxy(1, 1)", "THREW TypeError: the proxy target must be an object"},
        {"print(typeof new Proxy(function () {}, {}), typeof new Proxy({}, {}))", "function object\n"},
        {"new Proxy({}, {})()", "THREW TypeError: expression is not a function"},
        {"print(Proxy.length, Proxy.name, Object.getOwnPropertyNames(Proxy), Proxy.hasOwnProperty('prototype'))",
         "2 Proxy length,name,revocable false\n"},
        {"var d = Object.getOwnPropertyDescriptor(this, 'Proxy'); print(d.writable, d.enumerable, d.configurable)",
         "true false true\n"},
        {"var r = Proxy.revocable({}, {}); var d = Object.getOwnPropertyDescriptor(r, 'revoke');"
         "print(Object.keys(r), d.writable, d.enumerable, d.configurable, r.revoke.length, JSON.stringify(r.revoke.name))",
         "proxy,revoke true true true 0 \"\"\n"},
        {"var r = Proxy.revocable({}, {}); r.revoke(); r.revoke(); r.proxy.a",
         "THREW TypeError: the proxy has been revoked and is dead"},
        {"var r = Proxy.revocable({}, {}); r.revoke(); Object.getPrototypeOf(r.proxy)",
         "THREW TypeError: the proxy has been revoked and is dead"},
        {"var r = Proxy.revocable(function () {}, {}); r.revoke(); print(typeof r.proxy); r.proxy()",
         "THREW TypeError: the proxy has been revoked and is dead"},
        // A revoked proxy is a valid target; using the new one reaches the revoked one.
        {"var r = Proxy.revocable({}, {}); r.revoke(); var p = new Proxy(r.proxy, {}); print('made'); p.x",
         "THREW TypeError: the proxy has been revoked and is dead"},
        // A revoked handler is read no more.
        {"var n = 0, r = Proxy.revocable({}, new Proxy({}, {get() { n++; }})); r.revoke();"
         "try { r.proxy.a } catch (e) {} print(n)",
         "0\n"},
        // Revoking from the trap lookup: this call goes on with the target it began with.
        {"var r = Proxy.revocable({a: 4}, {get get() { r.revoke(); }}); print(r.proxy.a);"
         "try { r.proxy.a } catch (e) { print(e.message) }",
         "4\nthe proxy has been revoked and is dead\n"},
    };
    RUN_CASES(cases);
}

// ---- Own keys and descriptors of ordinary objects -------------------------------------------------

TEST_F(Proxy, OwnKeyOrderThroughTheTarget) {
    // The expected order is array indices ascending, then other strings in order of creation, then
    // symbols. An array index goes up to 4294967294 and must be in canonical form, so '4294967295'
    // and '01' count as ordinary strings and stay where they were added, after x. The hole in [1,
    // , 3] has no key, so 1 is missing from that list. Lists holding a symbol are mapped through
    // String first, because joining an array that contains a symbol throws a TypeError.
    static const Case cases[] = {
        {"var s = Symbol('s'); var a = [1, , 3]; a.b = 1; a[s] = 1; print(Reflect.ownKeys(new Proxy(a, {})).map(String))",
         "0,2,length,b,Symbol(s)\n"},
        {"var s = Symbol('s'), o = {b: 1, 2: 1}; o[s] = 1; o[0] = 1; print(Reflect.ownKeys(new Proxy(o, {})).map(String))",
         "0,2,b,Symbol(s)\n"},
        {"var o = {}; o['10'] = 1; o['9'] = 1; o.x = 1; o['4294967295'] = 1; o['01'] = 1;"
         "print(Reflect.ownKeys(new Proxy(o, {})))",
         "9,10,x,4294967295,01\n"},
        {"var w = new String('abc'); w.z = 1; print(Reflect.ownKeys(new Proxy(w, {})));"
         "var d = Object.getOwnPropertyDescriptor(new Proxy(w, {}), '1');"
         "print(d.value, d.writable, d.enumerable, d.configurable)",
         "0,1,2,length,z\nb false true false\n"},
        {"var a = Object.freeze([1]); a; print(Reflect.ownKeys(new Proxy(Object.freeze(Object.assign([1], {b: 2})), {})))",
         "0,length,b\n"},
        {"function f(a, b) {} f.x = 1; print(Reflect.ownKeys(new Proxy(f, {})))", "length,name,prototype,x\n"},
        {"var d = Object.getOwnPropertyDescriptor(new Proxy([5], {}), 'length');"
         "print(d.value, d.writable, d.enumerable, d.configurable)",
         "1 true false false\n"},
    };
    RUN_CASES(cases);
}

// Puts a private field on an ordinary object through the returned-object trick. The constructor of
// A returns t, so super(o) makes t the this of B, and #y is then installed on t. The field #x goes
// on the instance A discards. The object behind p thus holds k and #y, and only k may show up in
// ownKeys, in the symbol list or in JSON.
TEST_F(Proxy, PrivateNamesStayOutOfEveryKeyList) {
    // The freeze comes last because it passes through the trapless proxy and freezes t itself,
    // which every proxy made here ends in.
    EXPECT_EQ(run("class A { #x = 1; m() {} constructor(o) { return o; } }"
                  "class B extends A { #y = 2; static #z; constructor(o) { super(o); } }"
                  "var t = {k: 1}; new B(t); var p = new Proxy(t, {});"
                  "print(Reflect.ownKeys(p), Object.getOwnPropertySymbols(p).length, JSON.stringify(p));"
                  "var keys = []; new Proxy(p, {ownKeys(tt) { keys = Reflect.ownKeys(tt); return keys; }});"
                  "print(Reflect.ownKeys(new Proxy(p, {ownKeys(tt) { return Reflect.ownKeys(tt); }})));"
                  "print(Object.isFrozen(Object.freeze(new Proxy(t, {}))))"),
              "k 0 {\"k\":1}\nk\ntrue\n");
}

TEST_F(Proxy, SetPrototypeCycleStopsAtAProxy) {
    // The cycle check follows the prototype chain of the new prototype and gives up at the first
    // Proxy. In row one b leads straight to a, so the change is refused. In row two a Proxy stands
    // between them, so the change is accepted although lookups can now go round. A non extensible
    // object still accepts the prototype it already has. Object.prototype refuses any other
    // prototype, also when asked through a Proxy without traps.
    static const Case cases[] = {
        {"var a = {}, b = Object.create(a); print(Reflect.setPrototypeOf(a, b))", "false\n"},
        {"var a = {}, b = Object.create(new Proxy(a, {})); print(Reflect.setPrototypeOf(a, b))", "true\n"},
        {"var a = Object.preventExtensions({}); print(Reflect.setPrototypeOf(a, Object.prototype), Reflect.setPrototypeOf(a, null))",
         "true false\n"},
        {"print(Reflect.setPrototypeOf(new Proxy(Object.prototype, {}), {}))", "false\n"},
    };
    RUN_CASES(cases);
}

// ---- Deep recursion through proxies ---------------------------------------------------------------

TEST_F(Proxy, DeepChainAndCyclesEndInARangeError) {
    // Each case either completes or throws the stack RangeError; it never crashes.
    static const char* chain_ops[] = {
        "p.x", "'x' in p", "p.x = 1", "delete p.x", "Object.getPrototypeOf(p)", "Object.keys(p)",
        "Object.getOwnPropertyDescriptor(p, 'x')", "Object.isExtensible(p)", "Object.defineProperty(p, 'y', {value: 1})",
        "p()",
    };
    for (const char* op : chain_ops) {
        // The innermost target is a function so that p() is a legal call through all 100000
        // layers. The chain is built afresh for each operation, so a property added or deleted by
        // one does not affect the next.
        std::string src = std::string("var p = function () {}; for (var i = 0; i < 100000; i++) p = new Proxy(p, {});"
                                      "try { ") +
                          op + "; print('done') } catch (e) { print(e.constructor.name) }";
        const std::string out = run(src);
        // Both outcomes pass, because whether 100000 layers fit depends on the stack and on how an
        // operation walks them. Any other error name fails, for example a TypeError.
        EXPECT_TRUE(out == "done\n" || out == "RangeError\n") << op << " -> " << out;
    }
    // Here the RangeError is required, since the lookup has no natural end: p forwards to t, t
    // does not have zz and asks its prototype, which is p again. The key must be missing from t,
    // or the walk would stop there. Building the loop works only because the cycle check stops at
    // a Proxy.
    static const Case cycles[] = {
        {"var t = {}, p = new Proxy(t, {}); Object.setPrototypeOf(t, p); try { p.zz } catch (e) { print(e.message) }",
         "Maximum call stack size exce\n"},
        {"var t = {}, p = new Proxy(t, {}); Object.setPrototypeOf(t, p); try { 'zz' in p } catch (e) { print(e.message) }",
         "Maximum call stack size exce\n"},
        {"var t = {}, p = new Proxy(t, {}); Object.setPrototypeOf(t, p); try { p.zz = 1 } catch (e) { print(e.message) }",
         "Maximum call stack size exce\n"},
    };
    RUN_CASES(cycles);
}

// ---- The operations hook --------------------------------------------------------------------------

TEST_F(Proxy, HookCodesAndOperands) {
    // An empty result means the script ran to its end without printing; a throw would have given a
    // THREW text. The vars stay in the realm for the C++ calls below. The setPrototypeOf trap
    // records whether it received the very object proto, and the ownKeys trap throws to leave an
    // exception pending.
    ASSERT_EQ(run("var log = []; var proto = {};"
                  "var p = new Proxy({}, {setPrototypeOf(t, v) { log.push(v === proto); return true; },"
                  " ownKeys() { throw new Error('keys'); }});"),
              "");
    val::JsObj* p = global_obj("p");
    ASSERT_TRUE(proxy::is_proxy(p));
    const uint64_t undef = val::realm_undefined(realm);
    // The starting value differs from the expected 0, so the check below shows that the call wrote
    // answer itself. With 0 here, a call that never touched it would pass too.
    uint64_t answer = 7;
    Result<uint64_t> r = proxy::proxy_op(realm, 13, p, 0, undef, undef, nullptr, &answer, nullptr);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(val::is_undefined(r.value));
    EXPECT_EQ(answer, 0u);
    EXPECT_EQ(take_throw(), "none");
    // Code 8 takes the new prototype from operand b; operand a is ignored.
    val::JsObj* proto = global_obj("proto");
    // Reset to 0 so that the 1 expected below has to come from this call.
    answer = 0;
    r = proxy::proxy_op(realm, interp::PROXY_SET_PROTO, p, 12345, val::as_value(proto), undef, nullptr, &answer,
                        nullptr);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(answer, 1u);
    // A single "true" shows two things: the trap ran exactly once, and it was handed proto. A
    // second call would have printed "true,true", and any other value would have logged false.
    EXPECT_EQ(run("print(log)"), "true\n");
    // Code 6 with a throwing trap: an empty array, the exception pending.
    r = proxy::proxy_op(realm, interp::PROXY_OWN_KEYS, p, 0, undef, undef, nullptr, &answer, nullptr);
    // ok() holds even though the trap threw. A script exception travels as the pending state on
    // the context and not in the Result, so code calling proxy_op has to look at both.
    ASSERT_TRUE(r.ok());
    val::JsObj* arr = val::as_obj(r.value);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->cls, val::CLS_ARRAY);
    EXPECT_EQ(arr->length, 0u);
    // This also clears the exception, so the realm is back to normal when the test ends.
    EXPECT_EQ(take_throw(), "Error: keys");
}

TEST_F(Proxy, UnservedNativeIdsOfTheRangeAnswerUndefined) {
    // An id without a function behind it is expected to give undefined with nothing pending, and
    // not a failed Result. The calls pass a null argument pointer with count 0, so this path must
    // not read any arguments.
    for (uint64_t id : {4403, 4450, 4499}) {
        Result<uint64_t> r = proxy::proxy_dispatch(realm, id, val::realm_undefined(realm), nullptr, 0);
        ASSERT_TRUE(r.ok()) << id;
        EXPECT_TRUE(val::is_undefined(r.value)) << id;
        EXPECT_EQ(take_throw(), "none") << id;
    }
}

// ---- Descriptor records ---------------------------------------------------------------------------

TEST_F(Proxy, DescriptorReadOrderAndErrors) {
    // In the first row the fields are defined in one order and logged in another, which shows that
    // the reads follow a fixed order and not that of the object. All six are logged, so the clash
    // of data and accessor fields is reported only after the last read. Get and set answer
    // undefined there and still clash, because a field counts once it is present, whatever its
    // value. In the last row {get: undefined} therefore makes an accessor, and completion adds set
    // and enumerable.
    static const Case cases[] = {
        {"var log = [], d = {};"
         "['value', 'writable', 'get', 'set', 'enumerable', 'configurable'].forEach(function (k) {"
         " Object.defineProperty(d, k, {get() { log.push(k); return k === 'value' ? 1 : (k === 'get' || k === 'set') ? undefined : true; }}); });"
         "try { Object.getOwnPropertyDescriptor(new Proxy({}, {getOwnPropertyDescriptor() { return d; }}), 'a') } catch (e) { print(e.message) }"
         "print(log)",
         "a descriptor cannot be data and accesso\nenumerable,configurable,value,writable,get,set\n"},
        {"Object.getOwnPropertyDescriptor(new Proxy({}, {getOwnPropertyDescriptor() { return {get: 1}; }}), 'a')",
         "THREW TypeError: the getter must be a function"},
        {"Object.getOwnPropertyDescriptor(new Proxy({}, {getOwnPropertyDescriptor() { return {set: {}}; }}), 'a')",
         "THREW TypeError: the setter must be a function"},
        {"Reflect.defineProperty(new Proxy({}, {defineProperty() { return true; }}), 'a', 1)",
         "THREW TypeError: the property description must be an object"},
        // Object.defineProperty reads the descriptor before the proxy looks up its trap.
        {"var log = [], hd = new Proxy({}, {get(t, k) { log.push(k); }});"
         "Object.defineProperty(new Proxy({}, hd), 'x', {get value() { log.push('value'); return 1; }}); print(log)",
         "value,defineProperty\n"},
        // Inherited fields count; the answer lists value, writable, get, set, enumerable, configurable.
        {"var d = Object.getOwnPropertyDescriptor(new Proxy({}, {getOwnPropertyDescriptor() {"
         " return Object.create({configurable: true, get: undefined}); }}), 'a'); print(Object.keys(d), d.get)",
         "get,set,enumerable,configurable undefined\n"},
    };
    RUN_CASES(cases);
}

TEST_F(Proxy, DescriptorCompletionAndCompatibility) {
    // The two words describe a descriptor together: has marks which fields are present, attrs
    // holds the values of the flags. complete_desc fills in the rest in place. With nothing
    // present the result is a data descriptor with all flags false, so attrs stays 0.
    uint64_t has = 0, attrs = 0;
    proxy::complete_desc(&has, &attrs);
    EXPECT_EQ(has, proxy::PD_FULL_DATA);
    EXPECT_EQ(attrs, 0u);
    // One accessor field is enough to choose the accessor form, so a lone setter is completed to
    // PD_FULL_ACCESSOR instead of PD_FULL_DATA. The ATTR_ACCESSOR bit already in attrs has to
    // survive.
    has = proxy::PD_SET;
    attrs = val::ATTR_ACCESSOR;
    proxy::complete_desc(&has, &attrs);
    EXPECT_EQ(has, proxy::PD_FULL_ACCESSOR);
    EXPECT_EQ(attrs, val::ATTR_ACCESSOR);

    const uint64_t u = val::realm_undefined(realm);
    Result<val::Value> nan = val::realm_num(realm, __builtin_nan(""));
    Result<val::Value> pz = val::realm_num(realm, 0.0);
    Result<val::Value> nz = val::realm_num(realm, -0.0);
    ASSERT_TRUE(nan.ok() && pz.ok() && nz.ok());
    // One call of desc_compatible: ext says whether the object is extensible, has, attrs and value
    // form the proposed change, found says whether the property exists, and the cur_ fields
    // describe it. In rows with found 0 the cur_ fields are only fillers.
    struct Compat {
        uint8_t ext;
        uint64_t has, attrs, value;
        uint8_t found;
        uint64_t cur_attrs, cur_value;
        int want;
        const char* what;
    };
    const uint64_t frozen = 0;  // neither writable, enumerable nor configurable
    // Three rows propose -0 over +0 and differ only in the current flags: configurable allows it,
    // writable allows it, and with neither it is refused because the values are not the same.
    // Extensibility decides only for a missing property, so the rows with an existing one pass ext
    // 0 and can still be accepted. A proposed field equal to the current one is no change, which
    // is why NaN over NaN passes even when frozen.
    const Compat cases[] = {
        {1, proxy::PD_VALUE, 0, pz.value, 0, 0, u, 1, "missing, extensible"},
        {0, proxy::PD_VALUE, 0, pz.value, 0, 0, u, 0, "missing, not extensible"},
        {0, 0, 0, u, 1, frozen, pz.value, 1, "empty descriptor"},
        {0, proxy::PD_VALUE, 0, nz.value, 1, val::ATTR_CONFIGURABLE, pz.value, 1, "configurable current"},
        {0, proxy::PD_CONFIGURABLE, val::ATTR_CONFIGURABLE, u, 1, frozen, pz.value, 0, "makes configurable"},
        {0, proxy::PD_ENUMERABLE, val::ATTR_ENUMERABLE, u, 1, frozen, pz.value, 0, "changes enumerable"},
        {0, proxy::PD_GET, val::ATTR_ACCESSOR, u, 1, frozen, pz.value, 0, "changes kind"},
        {0, proxy::PD_VALUE, 0, nan.value, 1, frozen, nan.value, 1, "same NaN"},
        {0, proxy::PD_VALUE, 0, nz.value, 1, frozen, pz.value, 0, "-0 against +0"},
        {0, proxy::PD_WRITABLE, val::ATTR_WRITABLE, u, 1, frozen, pz.value, 0, "makes writable"},
        {0, proxy::PD_VALUE, 0, nz.value, 1, val::ATTR_WRITABLE, pz.value, 1, "writable current"},
    };
    for (const Compat& c : cases) {
        // The current property is passed as PD_FULL_DATA in each row, so the "changes kind" row
        // meets a getter with a data property. The getter and setter operands are undefined
        // throughout, so this table does not cover comparing accessor functions.
        EXPECT_EQ(proxy::desc_compatible(realm, c.ext, c.has, c.attrs, c.value, u, c.found, proxy::PD_FULL_DATA,
                                         c.cur_attrs, c.cur_value, u),
                  c.want)
            << c.what;
    }
}

}  // namespace
