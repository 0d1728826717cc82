// Language semantics end to end through the test host, under the tree evaluator and the bytecode
// tier alike: function names from keys, class constructors without new, eval's strictness and
// scope, global declarations the global object refuses, object rest and spread keys, and mapped
// arguments objects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

using js_host::End;
using js_host::Outcome;

// Each TEST_P body runs once for each tier in the INSTANTIATE list near the end, with its own host
// from SetUp to TearDown. A body hands texts to run, which feeds the host and gives back the
// printed text. Scripts report through print, and errors they expect are caught inside the script,
// because an uncaught one makes the outcome something other than COMPLETED and fails the test.
class Lang : public ::testing::TestWithParam<uint8_t> {
public:
    void SetUp() override {
        // The parameter is passed on as the tier: 0 is the tree evaluator and 1 the bytecode tier,
        // as the name generator at INSTANTIATE spells out.
        h = js_host::host_open(GetParam());
        // A fatal failure in SetUp keeps gtest from running the test body, so the bodies and run
        // use h without a check of their own.
        ASSERT_NE(h, nullptr);
        // The realm is made here, once a test, and run makes no other. Write the cases of one test
        // as if globals and changed built-ins from earlier cases were still there: redeclare with
        // var, restore what is patched, and put anything irreversible last.
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    // gtest calls this after failed bodies too, so a test that stops early does not leave its host
    // open.
    void TearDown() override { js_host::host_close(h); }
    // What the script printed; a script that does not complete fails the test.
    std::string run(const std::string& text) {
        // Output gathers in the host, so without this a second case would be compared against its
        // own text with the first case's in front.
        h->printed.clear();
        Outcome o = js_host::host_run_script(*h, text);
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning
        // void. A script that throws halfway therefore still returns what it printed up to then,
        // and the caller's comparison may report a second failure.
        EXPECT_EQ(o.end, End::COMPLETED) << o.name << ": " << o.message << "\n" << text;
        // Returned by value, so the result outlives the clear at the start of the next run;
        // h->printed itself also stays readable until then.
        return h->printed;
    }
    // Owned by the fixture: opened in SetUp, closed in TearDown. Test bodies borrow it and must
    // not close it.
    js_host::Host* h = nullptr;
};

// Both pointers are borrowed. A text built from a std::string has to live until run_cases returns.
struct Case {
    const char* text;
    // Compared exactly, with the newline that ends each print call and the single space between
    // its arguments.
    const char* printed;
};

// Runs the cases in list order on one fixture, which matters where one case changes the global
// object. A mismatch is not fatal, so the later cases still run, and the script is shown with the
// failure.
void run_cases(Lang& t, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(t.run(c.text), c.printed) << c.text;
}

// A symbol key gives its description in brackets, `[d]`, while a symbol without one gives the
// empty name; the bars in the output make that visible. Accessors get the prefix `get ` or `set `
// before the key. Plain parentheses do not stop the naming, as b shows, and a class with a static
// member called name keeps that member, so typeof answers function.
TEST_P(Lang, AnonymousFunctionsTakeTheirPropertyKeyAsName) {
    run_cases(*this, {
        {"var s = Symbol('d'), e = Symbol(); var o = { [s]: function () {}, [e]: () => {}, k: class {} };"
         "print(o[s].name, '|' + o[e].name + '|', o.k.name);",
         "[d] || k\n"},
        {"var s = Symbol('m'); var o = { [s]() {}, *g() {}, get [String(s)]() {}, set id(v) {} };"
         "print(o[s].name, Object.getOwnPropertyDescriptor(o, 'Symbol(m)').get.name,"
         "      Object.getOwnPropertyDescriptor(o, 'id').set.name);",
         "[m] get Symbol(m) set id\n"},
        // A comma expression is no function definition: the function keeps its empty name.
        {"var o = { a: (0, function () {}), b: (function () {}), c: class { static name() {} } };"
         "print('|' + o.a.name + '|', o.b.name, typeof o.c.name);",
         "|| b function\n"},
        {"var k = 'x'; var o = { [k]: class {} }; print(o.x.name);", "x\n"},
    });
}

// Covers a direct call, call, apply, bind, a callback from map and Reflect.apply, on a base class
// and a derived one. The constructor prints 'ran', so a call that wrongly entered the body would
// show even if it threw afterwards.
TEST_P(Lang, AClassConstructorIsNeverCalledWithoutNew) {
    run(
        "class B { constructor() { print('ran'); } }\n"
        "class D extends B { constructor() { super(); } }\n"
        "var ways = [() => B(), () => B.call({}), () => D.apply({}, []), () => B.bind({})(),\n"
        "            () => [1].map(D), () => Reflect.apply(B, {}, [])];\n"
        "ways.forEach(function (w) { try { w(); print('no throw'); } catch (e) { print(e.name); } });\n"
        "new D();");
    // Six refusals for the six ways, then one 'ran' from the closing `new D()`, which reaches B's
    // body through super. Any 'no throw', or a 'ran' further up, breaks the match.
    EXPECT_EQ(h->printed, "TypeError\nTypeError\nTypeError\nTypeError\nTypeError\nTypeError\nran\n");
}

// With a strict text passed to indirect eval, inner and f live in the eval's own scope: the
// completion value 5 comes back, yet both are undeclared outside. For the same reason `var lex`
// does not clash with the script's `let lex`, which a sloppy indirect eval would report as a
// SyntaxError. Assigning an undeclared name in a strict text throws instead of making a global.
TEST_P(Lang, EvalCodeHasItsOwnStrictnessAndStrictEvalKeepsItsDeclarations) {
    run_cases(*this, {
        // A sloppy text from strict code may create a global by assignment.
        {"'use strict'; (0, eval)('undeclared1 = 1'); eval('undeclared2 = 2'); print(undeclared1, undeclared2);",
         "1 2\n"},
        {"var r = (0, eval)('\"use strict\"; var inner = 5; function f() { return inner; } f()');"
         "print(r, typeof inner, typeof f);",
         "5 undefined undefined\n"},
        {"let lex = 1; (0, eval)('\"use strict\"; var lex = 2;'); print(lex);", "1\n"},
        {"try { (0, eval)('\"use strict\"; undeclared3 = 1'); } catch (e) { print(e.name); }", "ReferenceError\n"},
    });
}

// Eval and print hand a string's units on as UTF-8, long ASCII runs in wide steps: characters
// beyond ASCII between and after such runs keep their place and value.
TEST_P(Lang, EvalAndPrintKeepCharactersBetweenLongAsciiRuns) {
    // With 37 units of padding the string has 37 + 1 + 37 + 2 + 37 = 114 units: the accented
    // letter sits at 37 (233), the surrogate pair starts at 75 (128512) and the next x is at 77
    // (120). In the expected bytes, a C++ hex escape swallows every hex digit after it, so what
    // follows \xA9 or \xA8 must not start with one; here z and the bar end them.
    run_cases(*this, {
        {"var pad = 'x'.repeat(37);"
         "var v = eval('var s' + pad + ' = \"' + pad + '\u00e9' + pad + '\U0001F600' + pad + '\"; s' + pad);"
         "print(v.length, v.charCodeAt(37), v.codePointAt(75), v.charCodeAt(77));",
         "114 233 128512 120\n"},
        {"print('y'.repeat(33) + '\u00e9' + 'z'.repeat(17) + '\u2028|');",
         "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\xC3\xA9zzzzzzzzzzzzzzzzz\xE2\x80\xA8|\n"},
    });
}

// The whole text is checked before any name is bound. NaN on the global object is neither writable
// nor configurable, so declaring it as a function throws, and neither the var before it nor the
// one after it appears. 'shut' differs from 'open' just in not being enumerable, which is enough
// to refuse the function and leave the value 1.
TEST_P(Lang, GlobalDeclarationsTheGlobalObjectCannotTakeThrowBeforeAnythingIsBound) {
    // The case that calls preventExtensions has to stay last. Nothing can make the global object
    // extensible again, and the cases above it add properties such as 'open' and 'shut'.
    run_cases(*this, {
        {"try { (0, eval)('var before; function NaN() {} var after;'); } catch (e) { print(e.name); }"
         "print(Object.getOwnPropertyDescriptor(this, 'before'), Object.getOwnPropertyDescriptor(this, 'after'));",
         "TypeError\nundefined undefined\n"},
        // A writable, enumerable but non-configurable property may be redeclared as a function.
        {"Object.defineProperty(this, 'open', { value: 1, writable: true, enumerable: true });"
         "(0, eval)('function open() { return 2; }'); print(open());",
         "2\n"},
        {"Object.defineProperty(this, 'shut', { value: 1, writable: true });"
         "try { (0, eval)('function shut() {}'); } catch (e) { print(e.name, shut); }",
         "TypeError 1\n"},
        {"var existing = 1; Object.preventExtensions(this);"
         "try { (0, eval)('var fresh;'); } catch (e) { print(e.name, 'fresh' in this); }"
         "(0, eval)('var existing = 3;'); print(existing);",
         "TypeError false\n3\n"},
    });
}

// In the Proxy case the spread asks for the descriptors of both keys in ownKeys order, symbol
// first. The rest pattern has already taken a, so it leaves that key out before asking, and the
// log gains a single further Symbol(s). Object.keys(rest) is empty because the one key left is a
// symbol.
TEST_P(Lang, ObjectRestAndSpreadTakeStringIndicesAndSymbolsInKeyOrder) {
    // In the generator case the first next runs up to the yield and the second supplies the object
    // to spread, so the half-built literal has to survive the suspension. `...null` adds nothing,
    // and 'hidden' is dropped because defineProperty made it non-enumerable.
    run_cases(*this, {
        {"var r; ({ ...r } = 'ab'); var { ...q } = 'cd'; print(JSON.stringify(r), JSON.stringify(q),"
         " JSON.stringify({ ...'ef' }));",
         "{\"0\":\"a\",\"1\":\"b\"} {\"0\":\"c\",\"1\":\"d\"} {\"0\":\"e\",\"1\":\"f\"}\n"},
        {"var s = Symbol('s'), log = [];"
         "var p = new Proxy({ a: 1, [s]: 2 }, { ownKeys(t) { return [s, 'a']; },"
         "  getOwnPropertyDescriptor(t, k) { log.push(String(k)); return Reflect.getOwnPropertyDescriptor(t, k); } });"
         "var o = { ...p }; var { a, ...rest } = p;"
         "print(log.join(), o[s], rest[s], Object.keys(rest).length);",
         "Symbol(s),a,Symbol(s) 2 2 0\n"},
        {"var s = Symbol('s'); function* g() { var o = { ...null, ...yield };"
         " print(o[s], o.a, Object.keys(o).join()); }"
         "var it = g(); it.next(); it.next(Object.defineProperty({ a: 1, [s]: 42 }, 'hidden', { value: 3 }));",
         "42 1 a\n"},
    });
}

// In the second case `a = 2` shows through arguments[0], the write of 3 shows in a, and defining
// the value 4 writes a as well, hence 2,3,4. In the third, f's parameter takes 5 and the link is
// cut, so `a = 6` leaves the element at 5; g's parameter keeps 7 when the accessor takes over, and
// `a = 8` no longer reaches the element.
TEST_P(Lang, MappedArgumentsShareTheirElementsUntilTheMappingEnds) {
    run_cases(*this, {
        // A deleted element never maps again.
        {"function f(a) { a = 2; delete arguments[0]; arguments[0] = 'A'; return a + ' ' + arguments[0]; }"
         "print(f(1));",
         "2 A\n"},
        // Non-configurable but writable: still shared both ways.
        {"function f(a) { Object.defineProperty(arguments, '0', { configurable: false });"
         " a = 2; var one = arguments[0]; arguments[0] = 3; var two = a;"
         " Object.defineProperty(arguments, '0', { value: 4 }); return [one, two, a].join(); }"
         "print(f(1));",
         "2,3,4\n"},
        // Read-only ends the sharing with the value just defined; an accessor with the last value.
        {"function f(a) { Object.defineProperty(arguments, '0', { value: 5, writable: false }); a = 6;"
         " return a + ' ' + arguments[0]; }"
         "function g(a) { a = 7; Object.defineProperty(arguments, '0', { get() { return 'got'; } }); var was = a;"
         " a = 8; return was + ' ' + arguments[0]; }"
         "print(f(1), g(1));",
         "6 5 7 got\n"},
        // Strict functions and non-simple parameter lists never map.
        {"function f(a) { 'use strict'; a = 2; return arguments[0]; }"
         "function g(a = 0) { a = 2; return arguments[0]; } print(f(1), g(1));",
         "1 1\n"},
    });
}

// Parentheses keep the reference, so `(a?.b)()` still has a as this and reads 42. They do end the
// short circuit: `(n?.b)()` goes on to call undefined and throws the TypeError, whereas the second
// `?.` in `(n?.b)?.()` stops at undefined.
TEST_P(Lang, AParenthesisedOptionalChainCalledKeepsItsBaseAsThis) {
    run_cases(*this, {
        {"const a = { b() { return this.v; }, v: 42 }; var n = null;"
         "print((a?.b)(), (a?.b)?.(), (n?.b)?.());"
         "try { (n?.b)(); } catch (e) { print(e.name); }",
         "42 42 undefined\nTypeError\n"},
    });
}

// The private name must survive the suspension, since the value to test arrives with the second
// next. Three generators are started so that each gets one answer: an instance gives true, a plain
// object false, and the number 1 throws because the right side has to be an object.
TEST_P(Lang, PrivateInWithAYieldOnItsRightInAGenerator) {
    run_cases(*this, {
        {"class C { #f; static *g() { return #f in (yield); } }"
         "var i = C.g(); i.next(); var j = C.g(); j.next(); var k = C.g(); k.next();"
         "print(i.next(new C()).value, j.next({}).value); try { k.next(1); } catch (e) { print(e.name); }",
         "true false\nTypeError\n"},
    });
}

// Base returns a Proxy, which becomes this in T once the implicit super call returns, so the
// fields are defined on the Proxy and not on the object behind it. The trap adds '!' if any of the
// three attributes is off. With refuse set, f is logged, the false answer throws and g is never
// tried: two entries from the first instance plus one make 3.
TEST_P(Lang, FieldsOfAProxyInstanceGoThroughItsDefinePropertyTrap) {
    run_cases(*this, {
        {"var seen = [];"
         "function Base(refuse) { return new Proxy(this, { defineProperty(t, k, d) {"
         "  seen.push(k + '=' + d.value + (d.writable && d.enumerable && d.configurable ? '' : '!'));"
         "  return refuse ? false : Reflect.defineProperty(t, k, d); } }); }"
         "class T extends Base { f = 3; g = 'x'; }"
         "var t = new T(false); print(seen.join(), t.f, t.g);"
         "try { new T(true); } catch (e) { print(e.name, seen.length); }",
         "f=3,g=x 3 x\nTypeError 3\n"},
    });
}

// Each next supplies one operand: 'a' as the key, an object whose x is deleted, then 5, which is
// no reference at all and so simply gives true. In strict code a frozen property makes delete
// throw, and so does a null base.
TEST_P(Lang, DeleteWithAYieldOrAwaitInItsOperand) {
    // The async case prints after its await, so its expected text also relies on pending jobs
    // having run by the time host_run_script returns. The yield and await cases between them
    // suspend with the base already evaluated and with it still to come.
    run_cases(*this, {
        {"function* g() { var o = { a: 1, b: 2 }; var r1 = delete o[yield]; var r2 = delete (yield).x;"
         " var r3 = delete (yield); print(r1, JSON.stringify(o), r2, r3); }"
         "var i = g(); i.next(); i.next('a'); i.next({ x: 1 }); i.next(5);",
         "true {\"b\":2} true true\n"},
        {"function* h() { 'use strict'; var o = Object.freeze({ a: 1 });"
         " try { delete o[yield]; } catch (e) { print(e.name); } try { delete (yield)[1]; } catch (e) { print(e.name); } }"
         "var j = h(); j.next(); j.next('a'); j.next(null);",
         "TypeError\nTypeError\n"},
        {"async function f() { var o = { k: 1 }; print(delete o[await 'k'], 'k' in o); } f();", "true false\n"},
    });
}

// The parentheses leave the class, generator and arrow anonymous definitions, so each takes the
// name "default"; a class with its own name keeps it. `new C().m()` shows that the imported
// binding is the class itself.
TEST_P(Lang, ExportDefaultNamesAnAnonymousDefinitionDefault) {
    // mkdtemp writes the chosen name over the trailing X's, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/interp_lang_testXXXXXX";
    // Fatal, because every path below is built from the directory; nothing has been created yet
    // that would need removing.
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string d = dir;
    // Each stream is a temporary destroyed at the end of its statement, so the file is flushed and
    // closed before the module run reads it.
    std::ofstream(d + "/cls.js") << "export default (class { m() { return 1; } });\n";
    std::ofstream(d + "/gen.js") << "export default (function* () {});\n";
    std::ofstream(d + "/fn.js") << "export default (() => 3);\n";
    std::ofstream(d + "/named.js") << "export default (class Own {});\n";
    // Nothing is written at this path. The text is passed in directly, and the path serves as the
    // module's name, in the directory that the './' imports refer to.
    std::string main = d + "/main.js";
    std::string text =
        "import C from './cls.js'; import G from './gen.js'; import F from './fn.js'; import N from './named.js';\n"
        "print(C.name, G.name, F.name, N.name, new C().m());";
    // run is for scripts, so this test clears the output and checks the outcome itself.
    h->printed.clear();
    Outcome o = js_host::host_run_module(*h, main, &text);
    // Non-fatal on purpose of the lines below: an ASSERT here would return before the files are
    // removed.
    EXPECT_EQ(o.end, End::COMPLETED) << o.name << ": " << o.message;
    EXPECT_EQ(h->printed, "default default default Own 1\n");
    // rmdir takes away just an empty directory, so each file written above has to be in this list;
    // add any new module here too.
    for (const char* f : {"/cls.js", "/gen.js", "/fn.js", "/named.js"}) unlink((d + f).c_str());
    rmdir(dir);
}

// A logging Proxy as a with object: every trap it sees, in order.
const char* const WITH_LOG =
    "var log = []; var env = { p: 0 };"
    "var proxy = new Proxy(env, { has(t, k) { log.push('has:' + String(k)); return Reflect.has(t, k); },"
    "  get(t, k, r) { log.push('get:' + String(k)); return Reflect.get(t, k, r); },"
    "  set(t, k, v, r) { log.push('set:' + String(k)); return Reflect.set(t, k, v, r); } });";

// Finding the name costs one has and a look at Symbol.unscopables; after that each read or write
// asks has once more before its get or set. So `p = 1` logs one extra has, while `p += 2` and
// `p++` log two. In the delete cases q is read as 1 before the right side removes it, so sloppy
// code stores 1 + 1 = 2 on the object again.
TEST_P(Lang, AWithObjectIsAskedForTheNameAgainBeforeEachReadAndWrite) {
    // A std::string, because two character pointers cannot be joined with +. Every case starts
    // with this prefix, which gives it a fresh log and a fresh env with p at 0.
    const std::string pre = WITH_LOG;
    // The c_str pointers come from temporaries that live until this whole call statement ends,
    // which covers the run. Moving the list into a variable first would leave them dangling.
    run_cases(*this, {
        {(pre + "with (proxy) { p = 1; } print(log.join(), env.p);").c_str(),
         "has:p,get:Symbol(Symbol.unscopables),has:p,set:p 1\n"},
        {(pre + "with (proxy) { p += 2; } print(log.join(), env.p);").c_str(),
         "has:p,get:Symbol(Symbol.unscopables),has:p,get:p,has:p,set:p 2\n"},
        {(pre + "with (proxy) { p++; } print(log.join(), env.p);").c_str(),
         "has:p,get:Symbol(Symbol.unscopables),has:p,get:p,has:p,set:p 1\n"},
        {(pre + "(function () { with (proxy) { p = 3; } })(); print(log.join(), env.p);").c_str(),
         "has:p,get:Symbol(Symbol.unscopables),has:p,set:p 3\n"},
        // A name deleted meanwhile: sloppy code writes it to the object anew, strict code throws
        // the ReferenceError.
        {"var o = { q: 1 }; with (o) { q += (delete o.q, 1); } print(o.q);", "2\n"},
        {"var o = { q: 1 }; var r; with (o) { (function () { 'use strict'; try { q += (delete o.q, 1); }"
         " catch (e) { r = e.name; } })(); } print(r, 'q' in o);",
         "ReferenceError false\n"},
    });
}

// The env Proxy logs each name looked up inside the with and answers false, so the lookup carries
// on outward. In the first trace 'key' stands twice: once for finding the variable and once for
// its toString. Then target is resolved, the getter runs, and d is looked up last because the
// value was undefined. Resolving target after the getter would swap 'target' and 'get'.
TEST_P(Lang, DestructuringResolvesANameTargetBeforeReadingItsValue) {
    const char* pre =
        "var log = []; var env = new Proxy({}, { has(t, k) { log.push(k); return false; } });"
        "var source = { get p() { log.push('get'); return undefined; } }; var key = { toString() {"
        " log.push('key'); return 'p'; } }; var d = 0, target;";
    // In the last case x is found on o before 2 is read, so the write goes to o.x and no global x
    // comes into being.
    run_cases(*this, {
        {(std::string(pre) + "with (env) { var { [key]: target = d } = source; } print(log.join(), target);").c_str(),
         "source,key,key,target,get,d 0\n"},
        {(std::string(pre) + "with (env) { ({ [key]: target = d } = source); } print(log.join(), target);").c_str(),
         "source,key,key,target,get,d 0\n"},
        {(std::string(pre) + "with (env) { [target = d] = [void 0]; } print(log.join(), target);").c_str(),
         "target,d 0\n"},
        // Each name is resolved once, and a default function is still named after it.
        {(std::string(pre) + "with (env) { var { q: target = function () {} } = {}; } print(log.join(), target.name);")
             .c_str(),
         "target target\n"},
        // Resolved to the with object, the write lands there even if the value is read later.
        {"var o = { x: 1 }; with (o) { ({ x } = { x: 2 }); } print(o.x, typeof x);", "2 undefined\n"},
    });
}

// A private name is no property name, so the text leaves it out instead of showing `#f`. An
// ordinary method or function shows its name, and its body appears as native code rather than as
// its source.
TEST_P(Lang, FunctionToStringOfPrivateMethodsIsANativeFunctionText) {
    run_cases(*this, {
        {"class C { #f() {} static #g() {} get #h() { return 0; } static t() { return [C.#g, new C().#f]; } }"
         "print(C.t().map(String).join('|'));",
         "function () { [native code] }|function () { [native code] }\n"},
        {"print(String({ m() {} }.m), String(function named() {}));",
         "function m() { [native code] } function named() { [native code] }\n"},
    });
}

// For a plain sloppy function the reads give undefined and no own property is there, so
// hasOwnProperty is false. The second case tries 7 functions with 2 keys, each read and written
// once: 7 * 2 * 2 = 28 throws. A single access that fell silent would lower the count.
TEST_P(Lang, CallerAndArgumentsOfFunctions) {
    run_cases(*this, {
        // Plain sloppy functions keep no caller: undefined, which scripts take for "not kept".
        {"function s() { return s.caller; } print(s(), s.arguments, s.hasOwnProperty('caller'));",
         "undefined undefined false\n"},
        // Generators, async functions, methods, arrows and strict functions throw the TypeError.
        {"var fs = [function* () {}, async function () {}, async function* () {}, { m() {} }.m, () => 0,"
         " function () { 'use strict'; }, class {}]; var n = 0;"
         "for (var f of fs) for (var k of ['caller', 'arguments']) {"
         " try { f[k]; } catch (e) { n++; } try { f[k] = 1; } catch (e) { n++; } } print(n);",
         "28\n"},
    });
}

// A call by name must look at the property's current value, both at top level and from inside
// another function; a tier that remembered the first function would print 1. The descriptor is the
// one a script's declaration makes, and non-configurable is what tells it from a function declared
// by eval.
TEST_P(Lang, AGlobalFunctionIsTheGlobalObjectsProperty) {
    run_cases(*this, {
        {"function f() { return 1; } globalThis.f = function () { return 2; }; print(f());", "2\n"},
        {"function g() { return 1; } function call() { return g(); } this.g = () => 3; print(call());", "3\n"},
        {"function h() {} var d = Object.getOwnPropertyDescriptor(globalThis, 'h');"
         "print(d.writable, d.enumerable, d.configurable);",
         "true true false\n"},
    });
}

// In the first case the rejection closes the sync generator, so its finally has raised closed to 1
// before the handler prints. In the third the awaited rejection calls the delegate's throw, whose
// done: true ends the yield* normally; g prints the value and finishes, so the return promise is
// fulfilled with done true.
TEST_P(Lang, YieldStarInAnAsyncGenerator) {
    // The numbers 1 to 3 in the second log mark turns of the job queue, which pins down how many
    // turns each await takes. The return getter yields undefined, so there is no method to call,
    // and the value is awaited a second time before the generator completes; that is the second
    // 'then'.
    run_cases(*this, {
        // A sync delegate whose value is rejected is closed, its finally run.
        {"var closed = 0; function* inner() { try { yield Promise.reject('no'); } finally { closed++; } }"
         "async function* g() { yield* inner(); }"
         "g().next().then(() => print('fulfilled'), e => print(e, closed));",
         "no 1\n"},
        // A return's value is awaited before the delegate's return is read, and again after.
        {"var log = []; var it = { [Symbol.asyncIterator]() { return this; }, next() { return { done: false }; },"
         " get return() { log.push('get return'); } };"
         "async function* g() { log.push('start'); yield* it; }"
         "Promise.resolve().then(() => log.push(1)).then(() => log.push(2)).then(() => log.push(3))"
         " .then(() => print(log.join()));"
         "var o = g(); o.next(); o.return({ get then() { log.push('then'); } });",
         "start,1,then,2,get return,then,3\n"},
        // A rejected return value reaches the delegate as a throw.
        {"var it = { [Symbol.asyncIterator]() { return this; }, next() { return { done: false }; },"
         " throw(e) { return { done: true, value: 'caught ' + e }; } };"
         "async function* g() { print(yield* it); } var o = g(); o.next();"
         "o.return(Promise.reject('x')).then(r => print(r.done));",
         "caught x\ntrue\n"},
    });
}

// In the sort case index 2 is a hole that the prototype's getter fills with 4, while index 5 is a
// true hole and is skipped. Sorted, that is 1, 2, 3, 4 and two undefined: the 3 goes to the
// setter, so index 2 gets no own property, a[3] is 4, and index 6 is deleted while the length
// stays 7.
TEST_P(Lang, BuiltInsSeeWhatScriptsChangedOnTheWay) {
    // The cases here patch shared built-ins, so each puts them back before it ends: index 2 leaves
    // Object.prototype and AIP.next gets its original again. In the iterator case `[0]` is looped
    // over, yet the values popped from vals, 8 and then 7, come out; the spread and the typed
    // array see two elements as well.
    run_cases(*this, {
        // An array's length is converted twice, its writable bit read after both conversions.
        {"var a = [1, 2, 3], hints = []; var len = { [Symbol.toPrimitive](h) { hints.push(h);"
         " Object.defineProperty(a, 'length', { writable: false }); return 0; } };"
         "var r = Reflect.set(a, 'length', len); var e; try { 'use strict'; (function () { 'use strict';"
         " var b = [1]; Object.defineProperty(b, 'length', { writable: false }); b.length = 1; b.length = 0; })(); }"
         " catch (x) { e = x.name; } print(r, hints.join(), a.length, e);",
         "false number,number 3 TypeError\n"},
        // The sort writes a hole through an accessor a prototype has at that index.
        {"var log = []; Object.defineProperty(Object.prototype, '2', { configurable: true,"
         " get() { log.push('get'); return 4; }, set(v) { log.push('set ' + v); } });"
         "var a = [undefined, 3, , 2, undefined, , 1]; a.sort(); delete Object.prototype[2];"
         "print(log.join(), a.hasOwnProperty(2), a[3], 6 in a, a.length);",
         "get,set 3 false 4 false 7\n"},
        // A replaced %ArrayIteratorPrototype%.next drives every iteration of an array.
        {"var AIP = Object.getPrototypeOf([].values()), orig = AIP.next, vals;"
         "AIP.next = function () { return vals.length ? { value: vals.pop(), done: false } : { done: true }; };"
         "var out = []; vals = [7, 8]; for (var x of [0]) out.push(x);"
         "vals = [7, 8]; out.push([...[0]].length); vals = [7, 8]; out.push(new Int8Array([0]).length);"
         "AIP.next = orig; out.push([...[5]].join()); print(out.join());",
         "8,7,2,2,5\n"},
        // A Proxy revoked while new reads its "prototype" leaves no realm to take a default from.
        {"var h = Proxy.revocable(function () {}, { get() { h.revoke(); } }); var e;"
         "try { new h.proxy(); } catch (x) { e = x.name; } print(e);",
         "TypeError\n"},
    });
}

// Writes to a primitive's properties, shrinking an array past a non-configurable element, the
// messages of reads and writes through null and undefined, and instanceof through a prototype
// cycle made by proxies: in the tree evaluator, the bytecode tier and the JIT alike.
const tier_cases::Case STRICT_WRITE_CASES[] = {
    {"strict writes to a number, string, symbol, boolean and BigInt throw; sloppy ones do nothing",
     "'use strict'; var out = []; function t(f) { try { f(); out.push('none'); } catch (e) { out.push(e.name); } }"
     "var s = 'xy', n = 5, k = 'a';"
     "t(function () { 5..a = 0; }); t(function () { s[0] = 'y'; }); t(function () { s.length = 1; });"
     "t(function () { s.fresh = 1; }); t(function () { Symbol().a = 1; }); t(function () { true.a = 1; });"
     "t(function () { (1n).a = 1; }); t(function () { n[k] = 0; }); t(function () { s[5] = 0; });"
     "var sloppy = Function('var s = \"xy\"; s[0] = 1; s.b = 2; (5).c = 3; return s[0] + s.b + (5).c;');"
     "print(out.join(), sloppy());",
     "TypeError,TypeError,TypeError,TypeError,TypeError,TypeError,TypeError,TypeError,TypeError xundefinedundefined\n"},
    {"a setter on a primitive's prototype runs with the primitive as this, and a strict loop keeps throwing",
     "'use strict'; var seen = [];"
     "Object.defineProperty(Number.prototype, 'setme', { set: function (v) { seen.push(typeof this, v); }, configurable: true });"
     "Object.defineProperty(String.prototype, 'ro', { value: 1, writable: false, configurable: true });"
     "(7).setme = 3; var q = 4; q.setme = 4; var thrown = 0, s = 'abc';"
     "for (var i = 0; i < 300; i++) { try { s.ro = i; } catch (e) { thrown++; } try { s[i % 3] = i; } catch (e) { thrown++; } "
     "  try { (i).setme = i; } catch (e) { thrown += 100; } }"
     "print(seen.slice(0, 4).join(), seen.length, thrown);",
     "number,3,number,4 604 600\n"},
    {"a strict shrink stops above a non-configurable element and throws; a sloppy one stops there quietly",
     "var a = [1, 2, 3, 4], b = [1, 2, 3, 4], e = 'none';"
     "Object.defineProperty(a, 1, { value: 9, configurable: false, writable: true, enumerable: true });"
     "Object.defineProperty(b, 2, { value: 8, configurable: false });"
     "(function () { 'use strict'; try { a.length = 0; } catch (x) { e = x.name; } })();"
     "b.length = 1; print(e, a.length, a.join(), b.length, b.join(), Reflect.set(b, 'length', 0), b.length);",
     "TypeError 2 1,9 3 1,2,8 false 3\n"},
};

// check_all is given no host or tier, so these tests stand outside the Lang fixture. In the loop
// case the setter pushes two entries a call: 2 + 2 + 300 * 2 = 604. The two refused writes in each
// of 300 rounds give 600, and a setter call that threw would add 100 and stand out. In the shrink
// case, a keeps element 1 and stops at length 2, while b keeps element 2 and stops at 3.
TEST(StrictWrites, PrimitivesAndArrayLengthsAgreeInEveryTier) { tier_cases::check_all(STRICT_WRITE_CASES, true); }

// Whole messages are compared, so a changed wording must be changed here too. A refused read names
// its key and a refused write does not; `nil().a += 1` gives the read's message because the read
// comes first. Each t call adds one line in order, and the two loops add one each, as they throw
// in their first round.
const tier_cases::Case NULLISH_MESSAGE_CASES[] = {
    {"the messages of reads and writes through null and undefined are whole",
     "'use strict'; var out = []; function t(f) { try { f(); out.push('none'); } catch (e) { out.push(e.name + ': ' + e.message); } }"
     "function nil() { return null; } function u() { return void 0; } var k = 'key';"
     "t(function () { nil().a = 1; }); t(function () { u().a = 1; }); t(function () { nil()[k] = 1; });"
     "t(function () { u()[0] = 1; }); t(function () { nil().a += 1; }); t(function () { nil().a; });"
     "t(function () { u()[k]; }); t(function () { nil()[0]; });"
     "t(function () { for (var i = 0; i < 50; i++) nil().z = i; });"
     "t(function () { for (var i = 0; i < 50; i++) u()[i] = i; });"
     "print(out.join('\\n'));",
     "TypeError: Cannot set a property of undefined or null\n"
     "TypeError: Cannot set a property of undefined or null\n"
     "TypeError: Cannot set a property of undefined or null\n"
     "TypeError: Cannot set a property of undefined or null\n"
     "TypeError: Cannot read a property 'a' of undefined or null\n"
     "TypeError: Cannot read a property 'a' of undefined or null\n"
     "TypeError: Cannot read a property 'key' of undefined or null\n"
     "TypeError: Cannot read a property '0' of undefined or null\n"
     "TypeError: Cannot set a property of undefined or null\n"
     "TypeError: Cannot set a property of undefined or null\n"},
    {"the messages of refused writes and deletes, conversions and instanceof are whole",
     "'use strict'; var out = []; function t(f) { try { f(); out.push('none'); } catch (e) { out.push(e.message); } }"
     "t(function () { Object.preventExtensions({}).a = 1; }); t(function () { delete [].length; });"
     "t(function () { delete Object.freeze({ a: 1 }).a; }); t(function () { 'x' + Symbol(); });"
     "t(function () { '' + { toString: null, valueOf: null }; }); t(function () { 1 instanceof 2; });"
     "t(function () { 1 instanceof { [Symbol.hasInstance]: undefined }; });"
     "t(function () { var f = function () {}; f.prototype = 1; ({}) instanceof f; });"
     "t(function () { ({ [Symbol.toPrimitive]: 1 }) + 1; }); t(function () { ({ [Symbol.toPrimitive]() { return {}; } }) + 1; });"
     "print(out.join('\\n'));",
     "Cannot add a property, object is not extensible\n"
     "Cannot delete a non configurable property\n"
     "Cannot delete a non configurable property\n"
     "Cannot convert a Symbol to a string\n"
     "Cannot convert object to primitive value\n"
     "Right hand side of 'instanceof' is not callable\n"
     "Right hand side of 'instanceof' is not callable\n"
     "prototype of the constructor is not an object\n"
     "Symbol.toPrimitive is not callable\n"
     "Symbol.toPrimitive returned an object\n"},
};

TEST(NullishMessages, ReadsAndWritesThroughNullishSayTheWholeMessageInEveryTier) {
    tier_cases::check_all(NULLISH_MESSAGE_CASES, true);
}

// The walk up the prototypes of p, or of p1 and p2, never reaches null, so the engine must end it
// with an error instead of looping for ever. q is the counterpart that does end: it reaches
// Array.prototype, gives false for Date after the whole chain, and still works as a link in the
// middle when Object.create(q) is tested.
const tier_cases::Case PROXY_CYCLE_CASES[] = {
    {"instanceof through a proxy that answers itself, or a cycle of two, throws the RangeError",
     "var out = []; var p = new Proxy({}, { getPrototypeOf: function () { return p; } });"
     "try { out.push(p instanceof Object); } catch (e) { out.push(e.name); }"
     "var p1, p2; p1 = new Proxy({}, { getPrototypeOf: function () { return p2; } });"
     "p2 = new Proxy({}, { getPrototypeOf: function () { return p1; } });"
     "try { out.push(p1 instanceof Array); } catch (e) { out.push(e.name); }"
     "var q = new Proxy({}, { getPrototypeOf: function () { return Array.prototype; } });"
     "for (var i = 0; i < 100; i++) if (!(q instanceof Array) || q instanceof Date) out.push('wrong');"
     "out.push(Object.create(q) instanceof Array); print(out.join());",
     "RangeError,RangeError,true\n"},
};

TEST(ProxyCycles, InstanceofThroughAProxyCycleThrowsInEveryTier) { tier_cases::check_all(PROXY_CYCLE_CASES, true); }

// A string that begins a statement is a directive only as the whole statement: one that an index,
// an operator or an assignment continues is an ordinary expression and ends the prologue.
TEST(LangTiers, OnlyAWholeStringStatementIsADirective) {
    // A plain call sees undefined as this in strict code and the global object in sloppy code, so
    // the printed boolean tells which mode was chosen. A line break ends the string statement only
    // where the next token cannot continue it: before `+ 1` it does not, so the code stays sloppy,
    // while before return it does. In the script case, sloppy mode also lets the write to 'x'[0]
    // pass without effect.
    static const tier_cases::Case cases[] = {
        {"index assigned first in a script", "'x'[0] = 'y'; print((function () { return this === undefined; })(), 'x'[0]);",
         "false x\n"},
        {"index assigned first in a body", "function f() { 'x'[0] = 'y'; return this === undefined; } print(f());",
         "false\n"},
        {"no semicolon before an operator", "'use strict'\n+ 1; print((function () { return this === undefined; })());",
         "false\n"},
        {"use strict still taken",
         "'use strict'; 'x'[0]; print((function () { return this === undefined; })());", "true\n"},
        {"use strict ended by a line break", "function g() { 'use strict'\n return this === undefined; } print(g());",
         "true\n"},
    };
    tier_cases::check_all(cases, true);
}

// The strings become the test name suffixes, and gtest accepts just letters, digits and
// underscores there. A further value would need its own name, since anything but 0 reads
// "bytecode". The JIT is not among these parameters; the tests that use tier_cases are the ones
// that reach it.
INSTANTIATE_TEST_SUITE_P(Tiers, Lang, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const ::testing::TestParamInfo<uint8_t>& i) { return i.param ? "bytecode" : "tree"; });

// A string past the length limit, however it is built, is the script's own RangeError, which it
// can catch, and never the engine's lack of memory. Each way runs on short texts first, so that
// the JIT has translated it before it meets the long one.
TEST(LangTiers, EveryWayOfJoiningStringsThrowsRangeErrorPastTheLimit) {
    // The repeat stands outside the try, so 1 << 30 units must still be allowed while a single
    // unit more is refused: the case pins the limit at exactly that length. Each entry pairs the
    // short result with the error, for example 'ab' + 7 as ab7, so a way that joins wrongly shows
    // as clearly as one that does not throw. An entry ending in 'none' means that the long join
    // went through.
    static const tier_cases::Case cases[] = {
        {"joins past the limit",
         "var s = 'x'.repeat(1 << 30), out = [];\n"
         "var ways = [function (a) { return a + 'y'; }, function (a) { return 'y' + a; },\n"
         "  function (a) { return a + 7; }, function (a) { return a + 1.5; }, function (a) { return 2.5 + a; },\n"
         "  function (a) { return a + null; }, function (a) { return a + a; }, function (a) { return `${a}y`; },\n"
         "  function (a) { return `y${a}`; }, function (a) { a += 'y'; return a; }, function (a) { return a.concat('y'); },\n"
         "  function (a) { return 'y'.concat(1, a); }, function (a) { return (function* () { yield `${a}y`; })().next().value; }];\n"
         "for (var i = 0; i < ways.length; i++) {\n"
         "  var short = ''; for (var k = 0; k < 3; k++) short = ways[i]('ab');\n"
         "  try { ways[i](s); out.push(short + ' none'); } catch (e) { out.push(short + ' ' + e.name + ' ' + e.message); }\n"
         "}\n"
         "print(out.join('|'));",
         "aby RangeError Invalid string length|yab RangeError Invalid string length|ab7 RangeError Invalid string "
         "length|ab1.5 RangeError Invalid string length|2.5ab RangeError Invalid string length|abnull RangeError "
         "Invalid string length|abab RangeError Invalid string length|aby RangeError Invalid string length|yab "
         "RangeError Invalid string length|aby RangeError Invalid string length|aby RangeError Invalid string "
         "length|y1ab RangeError Invalid string length|aby RangeError Invalid string length\n"},
    };
    tier_cases::check_all(cases, true);
}

// A class whose parent is a bound function (or a chain of them) runs the chain's target as
// [[Construct]] of the bound function would: with the bound arguments first and the derived
// construction's new.target, an object it returns becoming the instance, else the instance
// keeping the subclass's prototype (also a subclass of the subclass's); a Proxy parent and a
// bound built-in the same. Without a "prototype" of its own the parent gives the class a null
// prototype parent, and a chain of 5,000 binds takes one walk.
const tier_cases::Case BOUND_PARENT_CASES[] = {
    {"bound parents, their arguments, answers, new.target and prototypes",
         "var seen = [];\n"
         "function P() { seen.push(new.target === C ? 'C' : typeof new.target); return { x: 1 }; }\n"
         "var B = P.bind(null).bind(null); B.prototype = P.prototype;\n"
         "class C extends B {}\n"
         "var c = new C();\n"
         "function Q(a, b, v) { this.q = a + ',' + b; if (v === 2) seen.push(new.target === D ? 'D' : 'other'); }\n"
         "var QB = Q.bind(null, 'bound').bind(null); QB.prototype = Q.prototype;\n"
         "class D extends QB { constructor(v) { super('arg', v); this.d = 1; } m() { return 'm'; } }\n"
         "var d = new D(2);\n"
         "class E extends D { constructor() { super(3); } }\n"
         "var e = new E();\n"
         "function R() { this.r = new.target === F; }\n"
         "class F extends new Proxy(R, {}) {}\n"
         "var f = new F();\n"
         "var AB = Array.bind(null, 1, 2); AB.prototype = Array.prototype;\n"
         "class H extends AB {}\n"
         "var h = new H(3);\n"
         "class I extends B { constructor() { super(); this.y = 2; } }\n"
         "var i = new I();\n"
         "print(JSON.stringify(c), Object.getPrototypeOf(c) === Object.prototype, c instanceof C, seen.join());\n"
         "print(d.q, d.d, d.m(), Object.getPrototypeOf(d) === D.prototype, d instanceof Q, e.q, e.m(),\n"
         "  Object.getPrototypeOf(e) === E.prototype);\n"
         "print(f.r, Object.getPrototypeOf(f) === F.prototype, h.join(), h instanceof H, JSON.stringify(i), i instanceof I);",
         "{\"x\":1} true false C,D,function\n"
         "bound,arg 1 m true true bound,arg m true\n"
         "true true 1,2,3 true {\"x\":1,\"y\":2} false\n"},
    {"bound parents without a prototype of their own, and a long chain",
         "function P() { return { x: 1 }; } const B = P.bind(null).bind(null); class C extends B {}\n"
         "var c = new C();\n"
         "function P2(a) { this.nt = new.target.name; this.a = a; } const B2 = P2.bind(null, 'a').bind(null);\n"
         "class C2 extends B2 { constructor() { super(); this.b = 'b'; } }\n"
         "var c2 = new C2();\n"
         "var L = P2; for (var i = 0; i < 5000; i++) L = L.bind(null, i);\n"
         "class C3 extends L {}\n"
         "var c3 = new C3();\n"
         "print(JSON.stringify(c), Object.getPrototypeOf(c) === Object.prototype, JSON.stringify(c2),\n"
         "  Object.getPrototypeOf(c2) === C2.prototype, Object.getPrototypeOf(C2.prototype), c3.nt, c3.a, c3 instanceof C3);",
         "{\"x\":1} true {\"nt\":\"C2\",\"a\":\"a\",\"b\":\"b\"} true null C3 0 true\n"},
};

TEST(BoundParents, ConstructTheTargetWithTheDerivedNewTargetInEveryTier) {
    tier_cases::check_all(BOUND_PARENT_CASES, true);
}

// Function.prototype.toString answers a NativeFunction text (as test262's harness checks it) for
// every built-in reachable from the global object, their getters and setters, bound functions,
// Proxies and script functions whose name is no property name; a bound function and a Proxy give
// no name (the Proxy's traps are not asked), nor does a name that is no identifier.
TEST(FunctionText, EveryBuiltInBoundFunctionAndProxyGivesANativeFunctionText) {
    // The path is relative to the working directory, so the test must be started from where it
    // resolves. If the file cannot be opened the test is skipped, not failed.
    std::ifstream in("../shared/testdata/test262/harness/nativeFunctionMatcher.js");
    if (!in) GTEST_SKIP() << "test262's harness is not beside the checkout";
    // The harness's tables of identifier characters take minutes to read when every allocation
    // collects; the text's own allocations are met there by the private-method case above.
    js_host::host_close(js_host::host_open(1));
    if (gc::stress()) GTEST_SKIP() << "the harness is too long to read when every allocation collects";
    // The harness is read whole because its text is put in front of SRC, which makes
    // validateNativeFunctionSource part of the same script.
    std::stringstream harness;
    harness << in.rdbuf();
    // walk follows data values only and checks getters and setters without calling them, so no
    // accessor runs. The seen set ends cycles such as globalThis pointing to itself, and depth
    // limits the rest. `count > 400` guards against a walk that reaches almost nothing and so
    // finds no failure; at most five failing texts are printed. The Proxy's get trap counts in
    // named, which must stay 0.
    static const char* const SRC =
        "var bad = [], count = 0, seen = new Set();\n"
        "function check(f, what) { count++; var t = Function.prototype.toString.call(f);\n"
        "  try { validateNativeFunctionSource(t); } catch (e) { bad.push(what + ': ' + t); } }\n"
        "function walk(o, path, depth) {\n"
        "  if (o === null || (typeof o != 'object' && typeof o != 'function') || seen.has(o) || depth > 3) return;\n"
        "  seen.add(o);\n"
        "  if (typeof o == 'function') check(o, path);\n"
        "  for (var k of Reflect.ownKeys(o)) { var d = Object.getOwnPropertyDescriptor(o, k), name = path + '.' + String(k);\n"
        "    if (d.get) check(d.get, name + ' get'); if (d.set) check(d.set, name + ' set');\n"
        "    if ('value' in d) walk(d.value, name, depth + 1); }\n"
        "}\n"
        "walk(globalThis, 'globalThis', 0);\n"
        "function f() {} var g = f.bind(null).bind(null), renamed = function () {};\n"
        "Object.defineProperty(renamed, 'name', { value: 'not a name' });\n"
        "[g, function () {}.bind({}), new Proxy(f, {}), new Proxy(g, {}), { 'a b'() {} }['a b'], { [Symbol('x y')]() {} }[0],\n"
        "  Object.getOwnPropertyDescriptor({ get 'q r'() { return 1; } }, 'q r').get, renamed, f].forEach(function (x, i) {\n"
        "  if (typeof x == 'function') check(x, 'script ' + i); });\n"
        "var named = 0, p = new Proxy(f, { get: function () { named++; return 'trap'; } });\n"
        "print(count > 400, bad.length + ' failing' + (bad.length ? ': ' + bad.slice(0, 5).join('; ') : ''));\n"
        "print(String(g), Function.prototype.toString.call(p), named, String(f), String(renamed), String(Math.max));\n"
        "print(String(RegExp.prototype[Symbol.match]), String(Object.getOwnPropertyDescriptor(RegExp, Symbol.species).get),\n"
        "  String(Object.getOwnPropertyDescriptor(Map.prototype, 'size').get));";
    // The first line holds a comparison and a number of failures, not the number of functions, so
    // new built-ins do not change it. renamed prints without a name because 'not a name' is no
    // identifier, while symbol keys keep their brackets and getters their `get `.
    static const char* const WANT =
        "true 0 failing\n"
        "function () { [native code] } function () { [native code] } 0 function f() { [native code] } function () { [native code] } function max() { [native code] }\n"
        "function [Symbol.match]() { [native code] } function get [Symbol.species]() { [native code] } function get size() { [native code] }\n";
    // The text is put together at run time, so this loop goes through the three tiers itself
    // instead of using a static case table.
    for (tier_cases::Tier t : {tier_cases::Tier::TREE, tier_cases::Tier::BC, tier_cases::Tier::JIT}) {
        tier_cases::Run r = tier_cases::run(harness.str() + SRC, t);
        // Non-fatal, so one failing tier still shows its output below and the remaining tiers
        // still run.
        EXPECT_EQ(int(r.end), int(js_host::End::COMPLETED)) << tier_cases::tier_name(t) << ": " << r.message;
        EXPECT_EQ(r.printed, WANT) << tier_cases::tier_name(t);
    }
}

}  // namespace
