// The core built-ins seen from scripts: installation, dispatch, the global functions, Function,
// the errors and Symbol, Object with its integrity levels and Object.prototype.toString.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "js/builtins/builtin.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

using js_host::End;
using js_host::Outcome;

// Each test has its own host and realm. run adds no prelude here and marks an uncaught error with
// an exclamation mark. The cases of one table run in order in the same realm, so a script that
// edits a shared prototype has to undo it, as the array-write cases do with delete.
class Builtin : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    void TearDown() override { js_host::host_close(h); }

    // What the script printed, or the uncaught error's name and message.
    std::string run(const std::string& text) {
        h->printed.clear();
        // The text goes in unchanged, so a 'use strict' at the start of a case is still the first
        // statement and takes effect as a directive.
        Outcome o = js_host::host_run_script(*h, text);
        if (o.end != End::COMPLETED) return h->printed + "!" + o.name + ": " + o.message;
        return h->printed;
    }

    struct Case {
        const char* script;
        const char* printed;
    };
    void table(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; i++) EXPECT_EQ(run(cases[i].script), cases[i].printed) << cases[i].script;
    }

    // run reads this pointer at each call, so a test can swap in another host for a while. It must
    // hold the fixture's own host again at the end, because TearDown closes whatever is here.
    js_host::Host* h = nullptr;
};

// The count comes from sizeof, so the argument has to be a real array; a pointer to the first case
// would compile and give a wrong count.
#define TABLE(cases) table(cases, sizeof(cases) / sizeof(cases[0]))

TEST_F(Builtin, InstallationMakesThePrototypesAndConstructors) {
    // Prototypes are values of their own kind: Array.prototype is an array of length 0,
    // Number.prototype wraps 0. The strict case counts three throws: reading caller, writing
    // arguments and changing the prototype of Object.prototype; a sloppy function reads caller and
    // arguments as undefined. The size getters of Map.prototype and Set.prototype are expected to
    // be one function object. Assigning to undefined in sloppy code is ignored without an error.
    const Case cases[] = {
        {"print(Object.getPrototypeOf(Object.prototype), Object.getPrototypeOf(Function.prototype) === Object.prototype)",
         "null true\n"},
        {"print(typeof Function.prototype, Function.prototype.length, '[' + Function.prototype.name + ']', "
         "Function.prototype())",
         "function 0 [] undefined\n"},
        {"print(Array.isArray(Array.prototype), Array.prototype.length, String.prototype.valueOf() === '', "
         "Number.prototype.valueOf(), Boolean.prototype.valueOf())",
         "true 0 true 0 false\n"},
        {"print(Object.getPrototypeOf(TypeError) === Error, Object.getPrototypeOf(TypeError.prototype) === "
         "Error.prototype, TypeError.prototype.name, TypeError.prototype.hasOwnProperty('message'))",
         "true true TypeError true\n"},
        {"'use strict'; function f() {} var n = 0; try { f.caller; } catch (e) { n++; } try { f.arguments = 1; } "
         "catch (e) { n++; } try { Object.setPrototypeOf(Object.prototype, {}); } catch (e) { n++; } print(n)",
         "3\n"},
        {"function sloppy() { return sloppy.caller; } print(sloppy(), sloppy.arguments)", "undefined undefined\n"},
        {"var d = Object.getOwnPropertyDescriptor(Object, 'prototype'); print(d.writable, d.enumerable, "
         "d.configurable, Object.prototype.constructor === Object)",
         "false false false true\n"},
        {"print(Math.max.length, Math.max.name, Number.parseInt === parseInt, Number.MAX_SAFE_INTEGER)",
         "2 max true 9007199254740991\n"},
        {"try { new Math.max(); } catch (e) { print(e.name); }", "TypeError\n"},
        {"var g = Object.getOwnPropertyDescriptor(Map.prototype, 'size').get; print(g === "
         "Object.getOwnPropertyDescriptor(Set.prototype, 'size').get, g.name)",
         "true get size\n"},
        {"print(typeof print, typeof $262, globalThis === this, typeof Symbol.iterator)",
         "function object true symbol\n"},
        {"var u = undefined; undefined = 1; print(undefined === u, NaN !== NaN, Infinity > 1e308)", "true true true\n"},
    };
    TABLE(cases);
}

TEST_F(Builtin, GlobalFunctionsParseAndEvaluate) {
    // The radix is converted to a 32-bit integer: 36.9 becomes 36 and 4294967312, which is 2^32 +
    // 16, becomes 16, so '10' reads as 36 and 16. Parsing stops at the first character that does
    // not fit: '0x1F' in radix 10 gives 0, '1e+' gives 1. U+00A0 is skipped as white space, U+0085
    // is not. The eval case pins global evaluation: called inside f it does not see local, and its
    // var gl becomes a global.
    const Case cases[] = {
        {"print(parseInt('  -0x1F'), parseInt('0x'), parseInt('0x1F', 16), parseInt('0x1F', 10), parseInt('08'))",
         "-31 NaN 31 0 8\n"},
        {"print(parseInt('10', 1), parseInt('10', 37), parseInt('10', 36.9), parseInt('10', 4294967312), 1 / "
         "parseInt('-0'))",
         "NaN NaN 36 16 -Infinity\n"},
        {"print(parseInt(''), parseInt('12abc'), parseInt('1e3'), parseInt('\\u00a012'), parseInt('\\u008512'))",
         "NaN 12 1 12 NaN\n"},
        {"print(parseFloat(' -Infinityx'), parseFloat('Infinit'), parseFloat('+.5'), parseFloat('5.'), "
         "parseFloat('1e+'), parseFloat('-.e1'), 1 / parseFloat('-0'), parseFloat('1.5\\u00e9'))",
         "-Infinity NaN 0.5 5 1 NaN -Infinity 1.5\n"},
        {"print(parseFloat('0.100000000000000000000000000001') === 0.1)", "true\n"},
        {"print(isNaN(), isNaN('x'), isNaN(''), isFinite('1e308'), isFinite('1e309'), isFinite())",
         "true true false true false false\n"},
        {"function f() { var local = 1; eval('var gl = 2'); return eval('typeof local'); } print(f(), gl, eval(42))",
         "undefined 2 42\n"},
        {"try { eval('('); } catch (e) { print(e.name, e.message); }", "SyntaxError eval: syntax error in source\n"},
    };
    TABLE(cases);
}

// A store that cannot take a text's nodes is out of memory, not a syntax error of the text: the
// host's compile hook says so, and eval and Function end the run as any allocation failure does.
uint32_t compile_no_memory(uint64_t, const uint8_t*, uint64_t, uint32_t, const interp::CompileHook*) {
    // Reports a full store whatever the text is, so the test below reaches that path through eval
    // and Function without filling a store.
    return interp::COMPILE_NO_MEMORY;
}
const interp::CompileHook compile_no_memory_rec{compile_no_memory};

// First the host's own hook is asked directly, to show that it tells the two failures apart. Then
// a hook that reports lack of memory for every text is planted, to show what eval and Function
// make of that answer.
TEST_F(Builtin, EvalOfAFullStoreRunsOutOfMemory) {
    const uint8_t text[] = "1 + 1";
    // full makes the store act as if it had no room, so even the valid text 1 + 1 must be refused
    // for lack of memory.
    h->store.full = 1;
    EXPECT_EQ(h->ctx.compile_hook->code(h->ctx.compile_data, text, 5, 0, h->ctx.compile_hook), interp::COMPILE_NO_MEMORY);
    // The flag has to go first: with it still set, the broken text could be refused for lack of
    // memory instead of for its syntax.
    h->store.full = 0;
    EXPECT_EQ(h->ctx.compile_hook->code(h->ctx.compile_data, reinterpret_cast<const uint8_t*>("1 +"), 3, 0, h->ctx.compile_hook),
              interp::COMPILE_FAILED);
    for (uint8_t bc : {0, 1}) {
        js_host::Host* t = js_host::host_open(bc);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*t));
        const interp::CompileHook* before = t->ctx.compile_hook;
        t->ctx.compile_hook = &compile_no_memory_rec;
        for (const char* script : {"try { eval('1'); } catch (e) { print('caught'); }",
                                   "try { Function('return 1'); } catch (e) { print('caught'); }"}) {
            t->printed.clear();
            Outcome o = js_host::host_run_script(*t, script);
            // Neither script may catch this end: a syntax error would be thrown as an exception
            // and print caught, while lack of memory ends the run past the catch, with nothing
            // printed.
            EXPECT_EQ(o.end, End::NO_MEMORY) << script << " bc " << int(bc);
            EXPECT_EQ(t->printed, "") << script << " bc " << int(bc);
        }
        t->ctx.compile_hook = before;
        js_host::host_close(t);
    }
}

// Eval code that leaves nothing naming its nodes gives its part of the syntax-tree store back, so
// the next text's nodes, literals and per-node caches reuse the same indices and offsets: every
// case sees a cache of an earlier text at the index it now holds.
TEST_F(Builtin, EvalGivesBackTheStoreOfCodeThatKeepsNothing) {
    // Many of the loops evaluate texts of one shape that differ in a value, so a cache left from
    // the round before gives a visible wrong answer: the BigInt literals 10, 11 and 12 would come
    // out as 10, 10, 10. In the break case, odd rounds leave the loop at j == i: round 1 adds only
    // 0, round 3 adds 0 + 1 + 2 = 3, and round 5 never reaches j == 5, so it gives 10 as the even
    // rounds do.
    const Case cases[] = {
        {"var r = []; for (var i = 0; i < 3; i++) r.push(eval(\"'s\" + i + \"'\")); print(r)", "s0,s1,s2\n"},
        {"var r = []; for (var i = 0; i < 3; i++) r.push(eval(i + '.5')); print(r)", "0.5,1.5,2.5\n"},
        {"var r = []; for (var i = 0; i < 3; i++) r.push(eval('`t' + i + '${i}`')); print(r)", "t00,t11,t22\n"},
        {"var r = []; for (var i = 0; i < 3; i++) r.push(eval('1' + i + 'n')); print(r)", "10,11,12\n"},
        {"var present = 7, r = []; for (var i = 0; i < 4; i++) r.push(eval(i % 2 ? 'typeof present' : 'typeof missing'));"
         " print(r)",
         "undefined,number,undefined,number\n"},
        {"var r = []; for (var i = 0; i < 3; i++) { try { eval('1 + (' + i); } catch (e) { r.push(e.name); }"
         " r.push(eval('[' + i + ', \"' + i + '\"].join()')); } print(r)",
         "SyntaxError,0,0,SyntaxError,1,1,SyntaxError,2,2\n"},
        // Texts alike but for a break land their nodes on the same indices: what the bytecode
        // compiler noted of one text's statements must not answer for the next one's.
        {"var r = []; for (var i = 0; i < 6; i++) r.push(eval('var s = 0; for (var j = 0; j < 5; j++) { try {"
         " if (j == ' + i + ') ' + (i % 2 ? 'break' : '') + '; s += j; } finally {} } s')); print(r)",
         "10,0,10,3,10,10\n"},
        {"var r = []; for (var i = 0; i < 3; i++) r.push(eval(\"eval('\" + i + \" * 2') + eval('(function () { return \" + i + \"; })')()\"));"
         " print(r)",
         "0,3,6\n"},
        // Functions made by eval keep their tree while later texts come and go above it: calls,
        // closures, inner functions compiled on their first call, their names and their errors.
        {"var fs = []; for (var i = 0; i < 3; i++) { fs.push(eval('(function f' + i + '(a) { return function () {"
         " return a + ' + i + '; }; })')); eval(\"'pad' + \" + i); eval('x' + i + ' = ' + i); }"
         " for (var i = 0; i < 50; i++) eval('[' + i + ', \"s' + i + '\", `t${' + i + '}`]');"
         " print(fs[0](10)(), fs[2](10)(), fs[1].name, fs[1].length, x2);"
         " try { eval('(function () { null.p; })')(); } catch (e) { print(e.name); }",
         "10 12 f1 1 2\nTypeError\n"},
    };
    for (uint8_t bc : {0, 1}) {
        js_host::Host* t = js_host::host_open(bc);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*t));
        // run works on h, so the new host trades places with the fixture's, which waits in t.
        // Until the swap back, use only EXPECT: a fatal assertion returns from the test and would
        // leave the fixture's host unclosed.
        std::swap(h, t);
        for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script << " bc " << int(bc);
        // An eval loop of fresh text holds the store of one text, however long it runs.
        // The two scripts differ in a digit only, so their own parts of the store are alike.
        uint64_t grew[2][3];
        // The first round runs its loop a few times, the second 3000 times. Lengths are taken
        // before and after each script, so what counts is the growth of one run, and the script's
        // own nodes are part of it both times.
        for (int k = 0; k < 2; k++) {
            const AstStore& st = h->store;
            const uint64_t at[3] = {st.kind.len, st.list_pool.len, st.str_pool.len};
            // Both counts are written with four digits to keep the scripts equally long. Each pass
            // evaluates one text that compiles and one that ends in a dangling plus, so a text
            // refused for its syntax has to give its space back as well.
            EXPECT_EQ(run(std::string("for (var i = 0; i < ") + (k == 0 ? "0010" : "3000") +
                          "; i++) { eval('var v = [' + i + ', \"' + i + '\"]; v[0] + v[1]'); "
                          "try { eval('v +' + i + '+'); } catch (e) {} }"),
                      "");
            grew[k][0] = st.kind.len - at[0];
            grew[k][1] = st.list_pool.len - at[1];
            grew[k][2] = st.str_pool.len - at[2];
        }
        // Equal growth in all three columns means that the number of passes leaves no trace: if a
        // pass kept a single node, the long loop would grow kind by thousands more than the short
        // one.
        for (int j = 0; j < 3; j++) EXPECT_EQ(grew[0][j], grew[1][j]) << "column " << j << " bc " << int(bc);
        // Hands the fixture its own host back, so that the next line closes the one opened here
        // and TearDown closes the other.
        std::swap(h, t);
        js_host::host_close(t);
    }
}

TEST_F(Builtin, FunctionMembers) {
    // join writes undefined as nothing, so f.call() prints ,0 and f.apply(null, [1, 2]) prints ,2.
    // A bound length is the target's length less the bound arguments, not below 0: 3 - 1 = 2, 3 -
    // 4 gives 0, and a length of 2.5 counts as 2, giving 1. A bound function takes its prototype
    // from its target, null included. The body '}); hit = 1; (function() {' would form valid code
    // if pasted between braces, so hit must stay 0: a body has to parse on its own.
    const Case cases[] = {
        {"function f() { 'use strict'; return [this, arguments.length].join(); }"
         "print(f.call(), f.apply('x'), f.apply('x', null), f.apply(null, [1, 2]))",
         ",0 x,0 x,0 ,2\n"},
        {"try { Function.prototype.apply.call(function(){}, null, 'ab'); } catch (e) { print(e.name); }",
         "TypeError\n"},
        {"function f() { 'use strict'; return this; } print(f.bind(7)(), f.bind({a: 1})().a)", "7 1\n"},
        {"function f(a, b, c) {} var g = function() {}; Object.defineProperty(g, 'length', {value: 2.5});"
         "print(f.bind(0, 1).length, f.bind(0, 1, 2, 3, 4).length, g.bind(0, 1).length, f.bind().name)",
         "2 0 1 bound f\n"},
        {"function f() {} Object.setPrototypeOf(f, null); var p = {}; var g = function() {};"
         "Object.setPrototypeOf(g, p); var b = Function.prototype.bind;"
         "print(Object.getPrototypeOf(b.call(f)), Object.getPrototypeOf(b.call(g)) === p)",
         "null true\n"},
        {"function F(a, b) { this.s = a + b; } var B = F.bind(null, 1); print(new B(2).s, new B(2) instanceof F)",
         "3 true\n"},
        {"function foo() {} print(foo.toString(), Math.max.toString())",
         "function foo() { [native code] } function max() { [native code] }\n"},
        {"var add = Function('a', 'b', 'return a + b'); print(add(2, 3), add.name, Function()())", "5 anonymous undefined\n"},
        {"class FnSub extends Function {} var fs = new FnSub('return 7'); print(fs(), fs instanceof FnSub, Object.getPrototypeOf("
         "Function('')) === Function.prototype)",
         "7 true true\n"},
        {"try { Function('}'); } catch (e) { print(e.name, e.message); }",
         "SyntaxError Function: syntax error in source\n"},
        {"var hit = 0; try { Function('}); hit = 1; (function() {'); } catch (e) { print(e.name, hit); }",
         "SyntaxError 0\n"},
        {"try { Function('a b', ''); } catch (e) { print(e.name); }", "SyntaxError\n"},
    };
    TABLE(cases);
}

TEST_F(Builtin, ErrorsAndSymbols) {
    // message becomes an own property only when the argument is not undefined; null counts and
    // gives the text null. With N.prototype set to 5, construction falls back to Error.prototype.
    // toString joins name and message with a colon only when neither is empty, and a missing name
    // reads as Error. Some expected messages end in mid-word; they are compared whole, so copy
    // them exactly as they come out.
    const Case cases[] = {
        {"print(Error().hasOwnProperty('message'), new Error(undefined).hasOwnProperty('message'), new "
         "Error(null).message, new RangeError(42).message)",
         "false false null 42\n"},
        {"var e = new TypeError('x'); var d = Object.getOwnPropertyDescriptor(e, 'message');"
         "print(Object.getPrototypeOf(e) === TypeError.prototype, Object.prototype.toString.call(e), d.writable, "
         "d.enumerable, d.configurable)",
         "true [object Error] true false true\n"},
        {"class E extends RangeError {} var e = new E('m'); print(e instanceof E, e instanceof RangeError, e.message)",
         "true true m\n"},
        {"function N() {} N.prototype = 5; print(Object.getPrototypeOf(Reflect.construct(Error, [], N)) === "
         "Error.prototype)",
         "true\n"},
        {"var t = Error.prototype.toString; print(t.call({}), t.call({name: '', message: 'm'}), t.call({name: 'E', "
         "message: ''}), t.call({name: 'E', message: 'm'}), t.call({name: 5}))",
         "Error m E E: m 5\n"},
        {"try { Error.prototype.toString.call('s'); } catch (e) { print(e.message); }",
         "Error.prototype.toString on a non\n"},
        {"print(Symbol().toString(), Symbol('').toString(), Symbol('a').toString(), Symbol(1).description === '1', "
         "Symbol('a') === Symbol('a'))",
         "Symbol() Symbol() Symbol(a) true false\n"},
        {"try { new Symbol(); } catch (e) { print(e.message); } var s = Symbol('w');"
         "print(Symbol.prototype.valueOf.call(Object(s)) === s)",
         "Symbol is not a constructor\ntrue\n"},
        {"try { Symbol.prototype.valueOf.call('s'); } catch (e) { print(e.message); }", "not a Symbol\n"},
    };
    TABLE(cases);
}

TEST_F(Builtin, ObjectStatics) {
    // Integer keys come first in rising order, then strings as they were added: b, 2, 1 gives
    // 1,2,b. Holes have no key, and an array's length comes after its indices but before later
    // names. defineProperties reads all the descriptors before it defines one, so the bad b keeps
    // a off o as well. assign passes over null, copies symbol keys and takes the string xy as keys
    // 0 and 1. isPrototypeOf looks at its argument before its receiver, so with 1 it answers false
    // even on undefined.
    const Case cases[] = {
        {"print(Object.keys({b: 1, 2: 1, 1: 1}), Object.keys([5, , 7]), Object.getOwnPropertyNames([5, , 7]))",
         "1,2,b 0,2 0,2,length\n"},
        {"var a = [1]; a.x = 1; print(Object.getOwnPropertyNames(a), Object.getOwnPropertyNames('ab'))",
         "0,length,x 0,1,length\n"},
        {"print(JSON.stringify(Object.entries({a: 1})), Object.values('ab'), Object.entries({a: 1})[0].length)",
         "[[\"a\",1]] a,b 2\n"},
        {"print(typeof Object(null), Object.getPrototypeOf(Object()) === Object.prototype, typeof Object(1), "
         "(function() { var o = {}; return new Object(o) === o; })())",
         "object true object true\n"},
        {"class A extends Object { constructor() { super(); } } print(Object.getPrototypeOf(new A()) === A.prototype)",
         "true\n"},
        {"print(Object.setPrototypeOf(1, null)); try { Object.setPrototypeOf(null, {}); } catch (e) { print(e.message); }"
         "try { Object.setPrototypeOf({}, 1); } catch (e) { print(e.message); }"
         "try { Object.setPrototypeOf(Object.preventExtensions({}), {}); } catch (e) { print(e.message); }",
         "1\nObject.setPrototypeOf on undefined or nu\nthe prototype must be an object or null\nthe prototype of "
         "this object is fixed\n"},
        {"try { Object.create(undefined); } catch (e) { print(e.message); } print(Object.getPrototypeOf(Object.create(null, "
         "5)))",
         "Object prototype may only be an o\nnull\n"},
        {"var o = {}; try { Object.defineProperties(o, {a: {value: 1}, b: 5}); } catch (e) { print(e.name); } print('a' "
         "in o)",
         "TypeError\nfalse\n"},
        {"var s = Symbol(); var src = {a: 1}; src[s] = 2; var t = Object.assign({}, src, null, 'xy');"
         "print(t.a, t[s], t[0], t[1])",
         "1 2 x y\n"},
        {"print(Object.is(NaN, NaN), Object.is(0, -0), [].hasOwnProperty('length'), [1].hasOwnProperty(0), [, "
         "1].hasOwnProperty(0), 'ab'.hasOwnProperty(1), 'ab'.hasOwnProperty(2))",
         "true false true true false true false\n"},
        {"function f() {} print(f.hasOwnProperty('prototype'), Object('ab').propertyIsEnumerable(0), "
         "[1].propertyIsEnumerable(0), [].propertyIsEnumerable('length'))",
         "true true true false\n"},
        {"print(Object.prototype.isPrototypeOf.call(undefined, 1)); try { Object.prototype.isPrototypeOf.call(undefined, "
         "{}); } catch (e) { print(e.name); }",
         "false\nTypeError\n"},
        {"print(Object.prototype.toLocaleString.call({toString() { return 'ts'; }}))", "ts\n"},
    };
    TABLE(cases);
}

TEST_F(Builtin, IntegrityLevels) {
    // An object with no own properties is sealed and frozen as soon as it cannot be extended, but
    // an empty array is not frozen, because its length is still writable. In sloppy code a refused
    // write is ignored, so the sealed [1, 2] drops a[3] = 1 and keeps length 2; in strict code
    // each of the three writes to the frozen array throws and n ends at 3. A primitive counts as
    // frozen and not extensible, and freeze returns it as it is.
    const Case cases[] = {
        {"var o = {a: 1, get b() { return 2; }}; Object.freeze(o); var d = Object.getOwnPropertyDescriptor(o, 'a');"
         "var g = Object.getOwnPropertyDescriptor(o, 'b'); print(d.writable, d.configurable, g.configurable, typeof "
         "g.get, Object.isExtensible(o), Object.isFrozen(o))",
         "false false false function false true\n"},
        {"print(Object.isFrozen(Object.preventExtensions({})), Object.isSealed(Object.preventExtensions({})), "
         "Object.isFrozen(Object.seal({a: 1})), Object.freeze(5), Object.isFrozen(5), Object.isExtensible(5))",
         "true true false 5 true false\n"},
        {"var a = Object.freeze([1, 2]); a[0] = 9; a[2] = 3; a.length = 0;"
         "print(a, a.length, Object.isFrozen(a), Object.isSealed(a), Object.getOwnPropertyDescriptor(a, 0).writable)",
         "1,2 2 true true false\n"},
        {"'use strict'; var a = Object.freeze([1, 2]); var n = 0;"
         "try { a[0] = 9; } catch (e) { n++; } try { a.push(3); } catch (e) { n++; } try { a.length = 0; } catch (e) { "
         "n++; } print(n, a)",
         "3 1,2\n"},
        {"var a = Object.seal([1, 2]); a[0] = 7; a[3] = 1; print(a, a.length, Object.isSealed(a), Object.isFrozen(a), "
         "delete a[0])",
         "7,2 2 true false false\n"},
        {"var a = Object.preventExtensions([1]); a[0] = 2; a[5] = 1; print(a, a.length, Object.isSealed(a), "
         "Object.isFrozen(Object.preventExtensions([])))",
         "2 1 false false\n"},
        {"'use strict'; var a = Object.preventExtensions([1]); try { a.push(2); } catch (e) { print(e.name, a.length); }",
         "TypeError 1\n"},
        {"function f() { Object.freeze(arguments); arguments[0] = 5; return arguments[0] + ',' + "
         "Object.isFrozen(arguments); } print(f(1))",
         "1,true\n"},
    };
    TABLE(cases);
}

// Typed-array elements stay writable and configurable: seal and freeze refuse a typed array with
// any (after making it non-extensible, before touching its named properties), and it answers
// neither sealed nor frozen; an empty or detached one takes every level.
TEST(BuiltinTiers, IntegrityLevelsOfTypedArrays) {
    // f sets x before the call, and x shows how far the refused call came: it stays writable after
    // freeze and configurable after seal, while isExtensible is already false. The write t[0] = 5
    // after the throw has to land.
    static const tier_cases::Case cases[] = {
        {"freeze throws and leaves the elements writable",
         "function f(t) { t.x = 1; try { Object.freeze(t); } catch (e) { var n = e.name; } t[0] = 5;"
         " return [n, t[0], Object.isExtensible(t), Object.isFrozen(t), Object.isSealed(t),"
         " Object.getOwnPropertyDescriptor(t, 'x').writable].join(); }"
         " for (var i = 0; i < 3; i++) var r = f(new Uint8Array(2)); print(r, f(new Float64Array(1)));",
         "TypeError,5,false,false,false,true TypeError,5,false,false,false,true\n"},
        {"seal throws too",
         "function f(t) { t.x = 1; try { Object.seal(t); } catch (e) { var n = e.name; }"
         " return [n, Object.isExtensible(t), Object.isSealed(t), Object.getOwnPropertyDescriptor(t, 'x').configurable].join(); }"
         " for (var i = 0; i < 3; i++) var r = f(new Int16Array(3)); print(r);",
         "TypeError,false,false,true\n"},
        {"preventExtensions succeeds but makes no sealed or frozen array",
         "var t = new Uint32Array(4); print(Object.preventExtensions(t) === t, Object.isExtensible(t),"
         " Object.isSealed(t), Object.isFrozen(t), Reflect.preventExtensions(new Int8Array(1)));",
         "true false false false true\n"},
        {"an empty or detached typed array takes every level",
         "var e = Object.freeze(new Uint8Array(0)), s = Object.seal(new Int8Array(0));"
         " var b = new ArrayBuffer(4), d = new Uint8Array(b); $262.detachArrayBuffer(b); Object.freeze(d);"
         " print(Object.isFrozen(e), Object.isSealed(e), Object.isSealed(s), Object.isFrozen(d));",
         "true true true true\n"},
        {"the message in strict code",
         "'use strict'; try { Object.freeze(new Uint8Array(1)); } catch (e) { print(e.message); }"
         " try { Object.seal(new Uint8Array(1)); } catch (e) { print(e.message); }",
         "typed array elements cannot be frozen\ntyped array elements cannot be sealed\n"},
    };
    tier_cases::check_all(cases, true);
}

TEST_F(Builtin, ObjectPrototypeToString) {
    // A string under Symbol.toStringTag wins over the built-in name, even on an array and even
    // when it is empty, which gives [object ] with nothing after the space. A tag that is no
    // string, such as 5, is passed over and the plain object stays [object Object].
    const Case cases[] = {
        {"var t = Object.prototype.toString; print(t.call(undefined), t.call(null), t.call(1), t.call('a'), t.call(true))",
         "[object Undefined] [object Null] [object Number] [object String] [object Boolean]\n"},
        {"var t = Object.prototype.toString; print(t.call([]), t.call(function() {}), t.call(Math.max), "
         "t.call(function() {}.bind()), (function() { return t.call(arguments); })(), t.call({}))",
         "[object Array] [object Function] [object Function] [object Function] [object Arguments] [object Object]\n"},
        {"var t = Object.prototype.toString; var o = {}; o[Symbol.toStringTag] = 'X'; var a = [];"
         "a[Symbol.toStringTag] = 'X'; var e = {}; e[Symbol.toStringTag] = ''; var n = {}; n[Symbol.toStringTag] = 5;"
         "print(t.call(o), t.call(a), t.call(e), t.call(n))",
         "[object X] [object X] [object ] [object Object]\n"},
    };
    TABLE(cases);
}

// The dispatcher's routing, seen through natives made by hand.
TEST_F(Builtin, DispatchRoutesByRange) {
    val::Realm* realm = h->realm;
    struct Route {
        // The ids stand on both sides of a border: 9001 answers and 9002 does not. 10000 and 29999
        // are refused by the dispatcher itself, since the host takes over only from 30,000 on.
        uint64_t id;
        const char* outcome;  // "ok" answers without a throw, else the TypeError message
    } routes[] = {
        {9000, "ok"}, {9001, "ok"}, {201, "native not implemented"}, {9002, "native not implemented"},
        {10000, "native not implemented"}, {29999, "native not implemented"}, {7, "ok"}, {59, "ok"},
    };
    for (const Route& r : routes) {
        // The dispatcher is called directly, with undefined as the receiver and no argument list,
        // so what differs between the rounds is the id alone.
        Result<uint64_t> res = builtin::native_dispatch(realm, r.id, val::realm_undefined(realm), nullptr, 0,
                                                        &builtin::native_dispatch_rec);
        // A script exception is no failure of the call: res is ok either way. A throw shows as
        // ctx.state 1 with the thrown value in realm->completion, from which host_describe fills
        // name and message.
        ASSERT_TRUE(res.ok());
        if (std::string(r.outcome) == "ok") {
            EXPECT_EQ(h->ctx.state, 0u) << r.id;
        } else {
            ASSERT_EQ(h->ctx.state, 1u) << r.id;
            std::string name, message;
            js_host::host_describe(*h, realm->completion, name, message);
            EXPECT_EQ(message, r.outcome) << r.id;
        }
        // Cleared by hand, so that one round's exception does not count as the next one's.
        h->ctx.state = 0;
    }
    // 12345 lies between 10000 and 29999, both refused above, and still has an arity: 1.
    EXPECT_EQ(builtin::native_arity_of(12345, &builtin::native_arity_rec), 1u);
    // From 30,000 on the frame goes to the host: here the test host's print.
    h->printed.clear();
    Result<interp::Args*> args = interp::args_new(realm);
    ASSERT_TRUE(args.ok());
    ASSERT_EQ(gc::vec_push(args.value, val::smi_new(7)), STATUS_OK);
    Result<uint64_t> p = builtin::native_dispatch(realm, js_host::HOST_PRINT, val::realm_undefined(realm), args.value,
                                                  0, &builtin::native_dispatch_rec);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(h->ctx.state, 0u);
    EXPECT_EQ(h->printed, "7\n");
}

TEST_F(Builtin, ArrayLikeHelpers) {
    // holey has a hole at 1 inside its elements, while long stores one element and has length 3,
    // so its indices 1 and 2 lie past them. The entry Array.prototype[1] stays for the rest of the
    // test, and the checks below count on it.
    ASSERT_EQ(run("var holey = [5, , 7]; Array.prototype[1] = 'proto'; var long = [1]; long.length = 3;"
                  "var neg = {length: -5}; var big = {length: 2 ** 60};"),
              "");
    val::Realm* realm = h->realm;
    // A top-level var is a property of the global object, so the objects can be fetched from C++
    // by name. A let or const would not be found this way.
    auto global = [&](const char* name) {
        Result<uint64_t> k = builtin::key_ascii(realm, name, std::strlen(name));
        return interp::get_prop(realm, val::as_value(realm->global), k.value).value;
    };
    uint64_t holey = global("holey"), long_arr = global("long");
    // Holes, inside the stored elements or past them, are looked up on the prototypes.
    EXPECT_EQ(val::str_len(builtin::aget(realm, holey, 1).value), 5u);
    // ahas counts inherited entries: index 1 is found on Array.prototype both from the hole and
    // from past the stored elements, but no prototype has an entry for 2.
    EXPECT_EQ(builtin::ahas(realm, holey, 1).value, 1);
    EXPECT_EQ(builtin::ahas(realm, long_arr, 1).value, 1);
    EXPECT_EQ(builtin::ahas(realm, long_arr, 2).value, 0);
    // A length is clamped to the range 0 to 2^53 - 1: -5 gives 0 and 2 ** 60 gives
    // 9007199254740991.
    EXPECT_EQ(builtin::alen(realm, global("neg")).value, 0u);
    EXPECT_EQ(builtin::alen(realm, global("big")).value, 9007199254740991ull);
    EXPECT_EQ(builtin::alen(realm, long_arr).value, 3u);
    Result<val::JsObj*> a = val::array_new(realm);
    ASSERT_TRUE(a.ok());
    // 4194303 is 2^22 - 1, the last index that a write to an empty array still stores among the
    // elements: they grow to 4194304 in one step.
    EXPECT_EQ(builtin::aset(realm, val::as_value(a.value), 4194303, val::smi_new(1)), STATUS_OK);
    EXPECT_EQ(val::elems_len(a.value), 4194304u);
    EXPECT_EQ(a.value->length, 4194304u);
    Result<val::JsObj*> b = val::array_new(realm);
    ASSERT_TRUE(b.ok());
    // One index further, on an equally empty array, the elements stay empty and only length moves,
    // to 4194304 + 1. Code that reads arrays therefore cannot take elems_len for the length.
    EXPECT_EQ(builtin::aset(realm, val::as_value(b.value), 4194304, val::smi_new(1)), STATUS_OK);
    EXPECT_EQ(val::elems_len(b.value), 0u);
    EXPECT_EQ(b.value->length, 4194305u);
    Result<uint64_t> w = interp::to_object(realm, val::smi_new(5));
    ASSERT_TRUE(w.ok());
    // this_prim takes the number itself or its wrapper object and gives the same primitive for
    // both. When the wrapper holds another kind than the tag asks for, the answer is 0.
    EXPECT_EQ(builtin::this_prim(val::smi_new(5), val::TAG_NUMBER), val::smi_new(5));
    EXPECT_EQ(builtin::this_prim(w.value, val::TAG_NUMBER), val::smi_new(5));
    EXPECT_EQ(builtin::this_prim(w.value, val::TAG_STRING), 0u);
}

}  // namespace

// Element writes to plain arrays skip the keyed path only where nothing else could answer: own
// and inherited accessors, frozen and non-extensible arrays and a read-only length all still act.
TEST_F(Builtin, ArrayElementWritesKeepEveryRule) {
    // In strict code a refused write throws, so the printed name proves the refusal and the values
    // after it show that nothing changed. An inherited setter takes the write and c keeps length
    // 0, while an inherited plain value does not: d gets its own element 3. A read-only length
    // blocks g[1], which would raise it, but not g[0]. The entries put on Array.prototype and
    // Object.prototype are deleted at the end of their script, or later cases would meet them.
    const Case cases[] = {
        {"var a = []; for (var i = 0; i < 3000; i++) a[i] = i; print(a.length, a[2999], a[5])", "3000 2999 5\n"},
        {"var b = [1, , 3]; Object.defineProperty(b, 1, {set(v) { print('own setter', v); }, configurable: true});"
         "b[1] = 9; print(b[1])",
         "own setter 9\nundefined\n"},
        {"Object.defineProperty(Array.prototype, 7, {set(v) { print('inherited setter', v); }, configurable: true});"
         "var c = []; c[7] = 2; print(c.length, c.hasOwnProperty(7)); delete Array.prototype[7]",
         "inherited setter 2\n0 false\n"},
        {"Object.prototype[3] = 'p'; var d = []; d[3] = 'own'; print(d[3], d.hasOwnProperty(3)); delete Object.prototype[3]",
         "own true\n"},
        {"'use strict'; var e = Object.freeze([1, 2]); try { e[0] = 5; } catch (x) { print(x.name); } print(e[0])",
         "TypeError\n1\n"},
        {"'use strict'; var f = Object.preventExtensions([1]); try { f[1] = 5; } catch (x) { print(x.name); }"
         "f[0] = 7; print(f.length, f[0])",
         "TypeError\n1 7\n"},
        {"'use strict'; var g = [1]; Object.defineProperty(g, 'length', {writable: false}); g[0] = 3;"
         "try { g[1] = 5; } catch (x) { print(x.name); } print(g.length, g[0])",
         "TypeError\n1 3\n"},
    };
    table(cases, sizeof cases / sizeof *cases);
}

namespace {

// apply reads its argument list as Reflect.apply does: a length past the cap throws the same
// RangeError before anything is read or allocated, and a long list takes budget steps.
const tier_cases::BoundedCase APPLY_CASES[] = {
    {"apply refuses a hostile length at once",
     "var out = []; for (var n of [2**32, 2**53 - 1, 10000001]) { try { "
     "Function.prototype.apply.call(function () {}, null, {length: n, get 0() { throw 1; }}); out.push('none'); } "
     "catch (e) { out.push(e.name + ' ' + e.message); } } print(out.join());",
     0, js_host::End::COMPLETED,
     "RangeError the argument list is too long,RangeError the argument list is too long,"
     "RangeError the argument list is too long\n"},
    {"apply keeps its lists and refusals below the cap",
     "function f() { return arguments.length + ':' + arguments[arguments.length - 1]; } var out = []; "
     "out.push(f.apply(null, {length: 3, 2: 'z'}), f.apply(null, [1, 2]), f.apply(null), f.apply(null, null)); "
     "try { f.apply(null, 1); } catch (e) { out.push(e.name); } print(out.join());",
     0, js_host::End::COMPLETED, "3:z,2:2,0:undefined,0:undefined,TypeError\n"},
    {"a long list read through a getter ends at the deadline",
     "Function.prototype.apply.call(function () {}, null, {length: 9999999, get 7() { for (;;); }});", 200,
     js_host::End::BUDGET, ""},
};

// The getter at index 0 throws the number 1, which has no name, so reading an element before
// checking the length would show as undefined in the output. 10000001 is refused and 9999999 is
// let in, where the endless getter at 7 has to be stopped by the budget. {length: 3, 2: 'z'} still
// gives three arguments with z as the last.
TEST(FunctionBounds, ApplyCapsItsArgumentListAsReflectApplyDoes) { tier_cases::check_bounded(APPLY_CASES); }

// Bound functions against node's answers: this, the arguments' order, new through a chain, and
// the length and name a chain gives (the name is made only when read).
const tier_cases::Case BOUND_CASES[] = {
    {"this comes from the innermost bind and the arguments innermost first",
     "function f() { 'use strict'; return [this === undefined ? 'u' : this === null ? 'n' : "
     "this.t].concat([].slice.call(arguments)).join(); } var g = f.bind({t: 'A'}, 1).bind({t: 'B'}, "
     "2).bind(null, 3); print(g(4), g.call({t: 'C'}, 5), f.bind().bind()(), f.bind(undefined).bind({t: "
     "'D'})())",
     "A,1,2,3,4 A,1,2,3,5 u u\n"},
    {"new on a bound chain constructs the innermost target, new.target passed on",
     "function F(a, b, c) { this.s = [a, b, c].join(); this.nt = new.target === F; } var G = F.bind({}, "
     "'x').bind(null, 'y'); var o = new G('z'); print(o.s, o.nt, o instanceof F, o instanceof G, "
     "Reflect.construct(G, ['w'], Array) instanceof Array, Reflect.construct(G, [], Array).s)",
     "x,y,z true true true true x,y,\n"},
    {"length and name of a chain, keys in their order",
     "function f(a, b, c, d) {} var h = f; for (var i = 0; i < 5; i++) h = h.bind(null, i); var k = "
     "f.bind(null, 1).bind(null, 2); print(h.length, k.length, h.name, "
     "JSON.stringify(Reflect.ownKeys(h)), h.hasOwnProperty('name'))",
     "0 2 bound bound bound bound bound f [\"length\",\"name\"] true\n"},
    {"a name that is no string, a symbol's name, a name defined over the lazy one",
     "var a = function () {}; Object.defineProperty(a, 'name', {value: 7}); var s = Symbol('q'); var b = "
     "{[s]: function () {}}[s]; var c = function () {}.bind(); Object.defineProperty(c, 'name', {value: "
     "'own'}); print(JSON.stringify(a.bind().bind().name), b.bind().bind().name, c.bind().bind().name)",
     "\"bound bound \" bound bound [q] bound bound own\n"},
    {"a deleted name reads the prototype's, the lazy one's descriptor",
     "var m = function f() {}.bind(); delete m.name; var d = "
     "Object.getOwnPropertyDescriptor(m.bind().bind(), 'name'); print(JSON.stringify(m.bind().name), "
     "m.hasOwnProperty('name'), JSON.stringify(d))",
     "\"bound \" false {\"value\":\"bound bound \",\"writable\":false,\"enumerable\":false,\"configurable\":true}\n"},
    {"an infinite length passes down the chain, a fractional one is cut",
     "var l = function (a, b, c, d) {}; Object.defineProperty(l, 'length', {value: Infinity}); var l2 = "
     "l.bind(0, 1).bind(0, 2); var n = function (a) {}; Object.defineProperty(n, 'length', {value: 2.5}); "
     "print(l2.length, l2.length, l2.name, n.bind().bind().length, n.bind(0, 1).length, "
     "JSON.stringify(Object.getOwnPropertyDescriptor(l2, 'length')))",
     "Infinity Infinity bound bound l 2 1 {\"value\":null,\"writable\":false,\"enumerable\":false,\"configurable\":true}\n"},
    {"a class through a chain constructs, refuses a call; an arrow refuses new",
     "var Q = class Q { constructor(a, b) { this.a = a + b; } }; var qb = Q.bind(null, 9).bind(null, 1); "
     "var out = [new qb().a, qb.name]; try { qb(); } catch (e) { out.push(e.name); } try { new ((() => "
     "1).bind().bind())(); } catch (e) { out.push(e.name); } print(out.join())",
     "10,bound bound Q,TypeError,TypeError\n"},
    {"built-in and proxy targets",
     "var p = new Proxy(function () { return [].join.call(arguments); }, {}); print(Math.max.bind(null, "
     "3).bind(null, 9)(5), Math.max.bind().bind().name, p.bind(null, 1).bind(null, 2)(3), "
     "JSON.stringify(p.bind().bind().name))",
     "9 bound bound max 1,2,3 \"bound bound \"\n"},
    {"a length read keeps the function lazy, a write of name fails quietly",
     "var f = function () {}; var b = f.bind().bind(); var first = b.length; b.name = 'x'; print(first, "
     "b.length, b.name, Object.getOwnPropertyNames(b).join()); b.bind().name",
     "0 0 bound bound f length,name\n"},
};

// For three binds with A and 1, B and 2, null and 3, a call with 4 has A as this and the arguments
// 1, 2, 3, 4; the later this values are dropped, also the one given to call. Each level takes its
// own arguments off the length: 4 - 1 - 1 = 2. A target name that is not a string counts as empty,
// so 7 gives 'bound bound '. JSON writes an infinite length as null.
TEST(FunctionBounds, BoundChainsKeepThisArgumentsLengthAndName) { tier_cases::check_all(BOUND_CASES, true); }

// A chain of 10^5 or 10^6 binds: its call and construction are one walk (no level nests a call),
// its live heap grows by a fixed size a level (no level copies the name), and the name made on
// read is the whole text. The million-level chain takes about ten times the time of the smaller.
TEST(FunctionBounds, DeepBindChainsCallAndNameInLinearTimeAndMemory) {
    if (gc::stress()) GTEST_SKIP() << "millions of binds take hours with a collection at each";
    // The caller puts var N in front of this text. per is the heap growth for each level, measured
    // with a collection before and after the first loop and before f is called or its name is
    // read, so neither can add to it. The second loop builds a chain for new.
    const char* SRC =
        "var base = $262.gc(); var f = function () { return arguments.length + ':' + arguments[0] + ':' + "
        "arguments[arguments.length - 1]; }; for (var i = 0; i < N; i++) f = f.bind(null, i); "
        "var per = ($262.gc() - base) / N; var r = f('z'); "
        "var F = function (a) { this.a = a; this.n = arguments.length; }; for (var i = 0; i < N; i++) "
        "F = F.bind(null, i); var o = new F('q'); var nm = f.name; "
        "print(r, o.a, o.n, o instanceof Object, f.length, nm.length, nm.slice(0, 12), nm.slice(-8)); print(per);";
    for (tier_cases::Tier t : {tier_cases::Tier::TREE, tier_cases::Tier::BC, tier_cases::Tier::JIT}) {
        int64_t took[2] = {0, 0};
        const uint64_t sizes[2] = {100000, 1000000};
        for (int k = 0; k < 2; k++) {
            const std::string n = std::to_string(sizes[k]);
            const auto t0 = std::chrono::steady_clock::now();
            tier_cases::Run r = tier_cases::run("var N = " + n + "; " + SRC, t);
            took[k] = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
            const std::string what = n + " levels (" + tier_cases::tier_name(t) + ")";
            ASSERT_EQ(int(r.end), int(End::COMPLETED)) << what << ": " << r.message;
            // The first line holds the results, the second per; they are split because the heap
            // growth can only be bounded, not matched.
            const size_t cut = r.printed.find('\n');
            ASSERT_NE(cut, std::string::npos) << what;
            // Bound arguments come innermost first, so the first is 0 and the last is the z of the
            // call, N + 1 in all. The name has six characters for each 'bound ' and one for f:
            // 600001 at 100000 levels. slice(0, 12) ends with a space, print adds one and
            // slice(-8) starts with one, hence the three spaces.
            EXPECT_EQ(r.printed.substr(0, cut + 1), std::to_string(sizes[k] + 1) + ":0:z 0 " + std::to_string(sizes[k] + 1) +
                                                        " true 0 " + std::to_string(6 * sizes[k] + 1) +
                                                        " bound bound   bound f\n")
                << what;
            // A bound function, its one bound argument and the loop's number: a few hundred bytes.
            EXPECT_LT(std::stod(r.printed.substr(cut + 1)), 400.0) << what;
        }
        // The work grows tenfold, so a factor of 25 leaves room for noise and the 500 ms cover
        // very short runs: 40 ms for the small chain allows 1500 ms for the large one. A quadratic
        // walk would need about a hundred times as long.
        EXPECT_LT(took[1], 25 * took[0] + 500) << tier_cases::tier_name(t);
    }
}

// A chain whose bound arguments pass the cap throws apply's RangeError before it joins them.
const tier_cases::BoundedCase BOUND_CAP_CASES[] = {
    {"a chain joins no list past the argument cap",
     "var a = [null]; for (var i = 0; i < 1000; i++) a.push(i); var f = function () { return 1; }; "
     "for (var i = 0; i < 10001; i++) f = f.bind.apply(f, a); try { f(); print('called'); } catch (e) { "
     "print(e.name, e.message); } try { new f(); } catch (e) { print(e.name); }",
     0, js_host::End::COMPLETED, "RangeError the argument list is too long\nRangeError\n"},
};

// Each bind adds the 1000 numbers that follow the null, which is this, so 10001 levels hold
// 10001000 arguments, past the cap, though no single bind comes near it. Both the call and new
// have to refuse; the word called in the output would mean that the target was reached.
TEST(FunctionBounds, BoundChainsKeepTheArgumentCap) {
    if (gc::stress()) GTEST_SKIP() << "ten million bound arguments take hours with a collection at each";
    tier_cases::check_bounded(BOUND_CAP_CASES);
}

}  // namespace
