/*
 * Runs small scripts through the parser and interpreter and compares the text of each result with
 * an expected one, for loops, iteration, try, switch, destructuring and numeric loops that run in
 * registers. Most tests go through check, which joins a prelude to a source and hands it to
 * Loop::run; that parses, arms a step budget, runs in the fixture's realm and turns the completion
 * or thrown value into text. Cases of one test share that realm, so globals stay from case to
 * case, while a new test starts from SetUp. The remaining tests compare node and call counters,
 * plug in a stub proxy hook or call the interpreter directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"
#include "js/front/parse.h"
#include "js/tier_cases.h"

namespace {

using val::JsObj;
using val::Value;

// One realm with a global object and environment, plain prototype objects and no built-ins; every
// program runs in it through parse_program and run_program. The global SymIter holds
// Symbol.iterator, so scripts can write iterators by hand.
class Loop : public ::testing::Test {
public:
    // Builds things in order of need: the heap before the realm, the names before the lexer, the
    // lexer, store and names before the parser, and the prototypes before the objects made after
    // them. A failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still
    // calls TearDown.
    void SetUp() override {
        ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
        // The root is the address of the field, registered while realm is still null, so the
        // assignment below needs no further call. TearDown removes it by the same address.
        ASSERT_EQ(gc::root_add(&realm), STATUS_OK);
        Result<val::Realm*> r = val::realm_new();
        ASSERT_TRUE(r.ok());
        realm = r.value;
        lex::names_init(names);
        lex::lex_new(lexer);
        lex::lex_init(lexer, names);
        ast::ast_new(store);
        ast::ast_init(store);
        parse::parser_new(parser);
        parse::parser_init(parser, lexer, store, names);
        val::realm_set_ast(realm, &store, &names);
        ASSERT_TRUE(interp::ctx_new(&ctx).ok());
        val::realm_set_ctx(realm, &ctx);
        // The object prototype ends the chain, so it is made with an explicit null prototype and
        // stored first. The obj_new calls further down name no prototype and come only after this
        // slot is filled.
        Result<JsObj*> op = val::obj_new_proto(realm, nullptr);
        ASSERT_TRUE(op.ok());
        val::realm_set_proto(realm, val::PROTO_OBJECT, op.value);
        // Every slot gets an object of its own, which is what lets show_thrown tell kinds of error
        // apart by comparing prototype pointers. One object shared by two slots would make their
        // errors look alike.
        for (uint64_t slot : {val::PROTO_FUNCTION, val::PROTO_ARRAY, val::PROTO_ERROR, val::PROTO_TYPE_ERROR,
                              val::PROTO_RANGE_ERROR, val::PROTO_SYNTAX_ERROR, val::PROTO_REFERENCE_ERROR,
                              val::PROTO_EVAL_ERROR, val::PROTO_URI_ERROR, val::PROTO_STRING, val::PROTO_NUMBER,
                              val::PROTO_BOOLEAN, val::PROTO_SYMBOL}) {
            Result<JsObj*> p = val::obj_new(realm);
            ASSERT_TRUE(p.ok());
            val::realm_set_proto(realm, slot, p.value);
        }
        ASSERT_EQ(val::realm_well_known_init(realm), STATUS_OK);
        Result<JsObj*> global = val::obj_new(realm);
        ASSERT_TRUE(global.ok());
        Result<val::Env*> env = val::env_new(realm, nullptr, val::ENV_GLOBAL);
        ASSERT_TRUE(env.ok());
        // Ties the environment to the global object, so properties defined on that object are
        // names a script can use: undefined and SymIter here, P in the proxy test.
        val::env_set_object(env.value, global.value);
        val::env_set_this(env.value, val::as_value(global.value), nullptr);
        val::realm_set_global(realm, global.value, env.value);
        // Scripts look undefined up as an ordinary global name. Without this property the test in
        // counter, "limit !== undefined", would throw a ReferenceError. Attributes 0 sets neither
        // the writable nor the configurable flag, so one case cannot change it for the next.
        ASSERT_EQ(interp::define_value(realm, global.value, key("undefined"), val::realm_undefined(realm), 0),
                  STATUS_OK);
        // Arrays iterate as the built-in Array.prototype[Symbol.iterator] would.
        Result<JsObj*> values = val::obj_new(realm);
        ASSERT_TRUE(values.ok());
        values.value->cls = val::CLS_NATIVE;
        val::full(values.value)->native_id = 2707;
        // A symbol key comes from key_for_symbol; the helper key() builds keys from interned text
        // only.
        uint64_t iter_key = val::key_for_symbol(val::realm_well_known(realm, val::WK_ITERATOR));
        ASSERT_EQ(interp::define_value(realm, val::realm_proto(realm, val::PROTO_ARRAY), iter_key,
                                       val::as_value(values.value), val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE),
                  STATUS_OK);
        ASSERT_EQ(interp::define_value(realm, global.value, key("SymIter"),
                                       val::as_value(val::realm_well_known(realm, val::WK_ITERATOR)), 0),
                  STATUS_OK);
    }
    // The parser goes before the lexer, names and store it was initialised with, and the context
    // is dropped while the realm is still rooted.
    void TearDown() override {
        interp::ctx_drop(ctx);
        gc::root_remove(&realm);
        parse::parser_free(parser);
        lex::lex_free(lexer);
        lex::names_free(names);
        ast::ast_free(store);
    }

    // Runs a script: "!parse" when it does not parse, "throw <Kind>: <message>" or "throw <value>"
    // when it throws, else its completion value shown by show().
    std::string run(const std::string& src, uint64_t steps = 100000000) {
        lex::lex_set_utf8(lexer, reinterpret_cast<const uint8_t*>(src.data()), src.size());
        uint32_t prog = parse::parse_program(parser, 0);
        // Returns before the budget is armed, so there is nothing to disarm on this path.
        if (parse::parse_error(parser) != 0) return "!parse";
        ctx.state = interp::ST_NORMAL;
        // Strictness is read off the parsed program node, so a script's own directive decides it,
        // and it is written on every run so that one strict case does not leave the next one
        // strict.
        realm->strict_top = (ast::ast_d(store, prog) & ast::PROGRAM_STRICT) ? 1 : 0;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns a string.
        EXPECT_TRUE(interp::ctx_arm_budget(realm, steps, 0).ok());
        Result<uint64_t> r = interp::run_program(realm, prog, realm->global_env);
        // Disarmed before the result is looked at, so the budget is off on all the return paths
        // below, thrown and failed runs included.
        interp::ctx_disarm_budget(realm);
        if (!r.ok()) return "!memory";
        // A script's throw is not a failed Result: r is ok, the state says ST_THROW and the thrown
        // value lies in realm->completion. The state goes back to normal before show_thrown uses
        // the realm again and before the next run.
        if (ctx.state == interp::ST_THROW) {
            ctx.state = interp::ST_NORMAL;
            return "throw " + show_thrown(realm->completion);
        }
        // A program that ends must leave no pending break, continue or return behind; a state left
        // over from one fails here with the source in the message.
        EXPECT_EQ(ctx.state, interp::ST_NORMAL) << src;
        return show(r.value);
    }

    // Makes a property key from ASCII text: the interned index plus one, shifted left by one.
    // Index 4 gives 10 and index 0 gives 2, so the low bit is clear and no name maps to key 0.
    // ascii_key below must keep the same formula, since keys are compared as plain integers.
    uint64_t key(const char* text) {
        Result<uint64_t> k = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(text), strlen(text));
        EXPECT_TRUE(k.ok());
        return (k.value + 1) << 1;
    }
    // Works on UTF-16 code units, not characters: a unit of 128 or more becomes one '?', so a
    // surrogate pair shows as two. Cases about such text compare lengths instead.
    static std::string text(Value v) {
        std::string out;
        for (uint64_t i = 0; i < val::str_len(v); i++) {
            uint32_t u = val::str_at(v, i);
            out.push_back(u < 128 ? char(u) : '?');
        }
        return out;
    }
    // Strings keep quotes so that '3' and 3 differ, and an expected string must therefore carry
    // them too. Arrays and other objects show only as a kind; a case that cares about their
    // contents has to build a string or a number from them.
    std::string show(Value v) {
        switch (val::val_tag(v)) {
            case val::TAG_UNDEFINED: return "undefined";
            case val::TAG_NULL: return "null";
            case val::TAG_BOOL: return val::bool_value(v) ? "true" : "false";
            case val::TAG_NUMBER: {
                char b[40];
                // Seventeen significant digits tell any two doubles apart, but 0.1 prints as
                // 0.10000000000000001, so cases with such fractions join them into a string in the
                // script. Infinity follows printf here: 1 / -0 shows as -inf, while a script's own
                // text says -Infinity.
                snprintf(b, sizeof b, "%.17g", val::num_value(v));
                return b;
            }
            case val::TAG_STRING: return "'" + text(v) + "'";
            case val::TAG_OBJECT: return val::as_obj(v)->cls == val::CLS_ARRAY ? "[array]" : "[object]";
            default: return "?";
        }
    }
    // The kind comes from the error's direct prototype, not from a name property, as the realm's
    // prototypes are bare objects. A prototype not in the table, such as that of EvalError or
    // URIError, shows as "?". A thrown value that is not an error object goes to show.
    std::string show_thrown(Value v) {
        JsObj* o = val::as_obj(v);
        if (o == nullptr || o->cls != val::CLS_ERROR) return show(v);
        static const std::pair<uint64_t, const char*> kinds[] = {
            {val::PROTO_TYPE_ERROR, "TypeError"},     {val::PROTO_RANGE_ERROR, "RangeError"},
            {val::PROTO_SYNTAX_ERROR, "SyntaxError"}, {val::PROTO_REFERENCE_ERROR, "ReferenceError"},
            {val::PROTO_ERROR, "Error"}};
        std::string kind = "?";
        for (auto& [slot, name] : kinds)
            if (o->proto == val::realm_proto(realm, slot)) kind = name;
        // Only an own message counts, so an error without one shows "?" after the colon and
        // nothing is read from the prototype chain.
        val::Prop* m = val::obj_get_own(o, key("message"));
        return kind + ": " + (m != nullptr ? text(m->value) : std::string("?"));
    }

    val::Realm* realm = nullptr;
    JsNames names{};
    Lexer lexer{};
    AstStore store{};
    Parser parser{};
    // Tests also reach into this directly: the state after calling the interpreter without run,
    // the depth limit and the proxy hook. A new fixture object per test keeps such changes from
    // spreading to other tests.
    interp::InterpCtx ctx{};
};

// One script and the text run must give for it: strings in quotes, numbers bare, throws as "throw
// ...".
struct Case {
    const char* src;
    const char* want;
};

// Declared ahead because the tests come before its definition at the end. The prelude is put in
// front of every source and its steps count against the same budget.
void check(Loop* t, const Case* cases, size_t n, const std::string& prelude, uint64_t steps);

// The first case adds "00" for i = 0 and "10" for i = 1, each cut off by "continue outer" at j =
// 1, then leaves at i = 2, giving '0010'. The bare while loop answers 2, not 3: its completion
// value is that of the last i++, which is the number before the step.
TEST_F(Loop, LoopsAndLabels) {
    const Case cases[] = {
        {"var s = ''; outer: for (var i = 0; i < 3; i++) { for (var j = 0; j < 3; j++) {"
         " if (j == 1) continue outer; if (i == 2) break outer; s += i + '' + j; } } s",
         "'0010'"},
        {"var n = 0; for (var i = 0; i < 3; i++) { for (;;) { break; } n++; } n", "3"},
        {"var x = 0; l: { x = 1; break l; x = 2; } x", "1"},
        {"var k = 0; do { k++ } while (false); k", "1"},
        {"var i = 0; while (i < 3) { i++; }", "2"},
        // Every label of a run reaches the loop.
        {"var n = 0; a: b: for (var i = 0; i < 3; i++) { for (;;) { n++; continue b; } } n", "3"},
        {"a: b: while (true) { break a; } 'out'", "'out'"},
        {"var s = ''; for (var i = 0; i < 3; i++) { switch (i) { case 1: continue; default: s += i; } } s",
         "'02'"},
        {"var s = ''; w: while (true) { switch (1) { case 1: s += 'x'; break w; } s += 'no'; } s", "'x'"},
    };
    check(this, cases, std::size(cases), "", 100000000);
}

// With let each iteration owns its bindings, and the step works on the new copy; with var all
// closures share one i, already 3 when they are called. In the five-name case fs[0] raises its own
// e to 5 and gives 0+1+2+3+5 = 11, fs[1] raises a separate e to 5 and gives 12, and fs[0] again
// finds its e at 5, makes it 6 and gives 12. "for (let x of x)" throws because the right side
// already sees the loop's x, which has no value yet.
TEST_F(Loop, PerIterationBindings) {
    const Case cases[] = {
        {"var fs = []; for (let i = 0; i < 3; i++) fs[i] = function () { return i }; '' + fs[0]() + fs[1]() + fs[2]()",
         "'012'"},
        {"var fs = []; for (var i = 0; i < 3; i++) fs[i] = function () { return i }; '' + fs[0]() + fs[1]() + fs[2]()",
         "'333'"},
        // Five names: the inline slots and the name map are both copied.
        {"var fs = []; for (let a = 0, b = 1, c = 2, d = 3, e = 4; a < 2; a++)"
         " fs[a] = function () { e++; return a + b + c + d + e }; fs[0]() + ',' + fs[1]() + ',' + fs[0]()",
         "'11,12,12'"},
        {"var fs = []; for (let x of [1, 2]) fs[fs.length] = () => x; fs[0]() * 10 + fs[1]()", "12"},
        {"var fs = []; for (let k in {p: 1, q: 2}) fs[fs.length] = () => k; fs[0]() + fs[1]()", "'pq'"},
        {"for (const c = 0; c < 1;) break; 'ok'", "'ok'"},
        {"for (const x of [1]) { x = 2 }", "throw TypeError"},
        {"let x = [1]; { for (let x of x) ; }", "throw ReferenceError"},
        {"var r = []; for (var [a, b] of [[1, 2], [3, 4]]) r[r.length] = a + b; r[0] + ',' + r[1]", "'3,7'"},
        {"var t = 0; for (let {x} of [{x: 1}, {x: 2}]) t += x; t", "3"},
        {"var o = {}; for (o.k of [7]) ; o.k", "7"},
    };
    check(this, cases, std::size(cases), "", 100000000);
}

// Keys deleted before their turn are skipped and a key added during the loop is not visited here.
// Integer keys come first in rising order, then names in order of creation, hence '12ba' for an
// object that got b, a, 2 and 1. Looping over null or undefined makes no iteration and does not
// throw.
TEST_F(Loop, ForInKeys) {
    const Case cases[] = {
        {"var s = ''; for (var k in 'ab') s += k; s", "'01'"},
        {"var a = [5, 6]; a.x = 1; var s = ''; for (var k in a) s += k + ','; s", "'0,1,x,'"},
        // Own keys in order, then inherited ones not hidden by an own key of the same name.
        {"function P() {} P.prototype.p = 1; P.prototype.q = 2; var o = new P(); o.q = 3; o.r = 4;"
         " var s = ''; for (var k in o) s += k; s",
         "'qrp'"},
        {"var o = {a: 1, b: 2, c: 3}; var s = ''; for (var k in o) { s += k; delete o.b; } s", "'ac'"},
        {"var o = {a: 1}; var s = ''; for (var k in o) { s += k; o.z = 1 } s", "'a'"},
        {"var n = 0; for (var k in undefined) n++; for (var k in null) n++; n", "0"},
        {"var s = ''; for (var k in 5) s += k; s", "''"},
        {"var o = {b: 1, a: 1}; o[2] = 0; o[1] = 0; var s = ''; for (var k in o) s += k; s", "'12ba'"},
    };
    check(this, cases, std::size(cases), "", 100000000);
}

// A finally block that ends normally leaves the earlier outcome alone, so "try { 1 } finally { 2
// }" is 1. One that ends with return, break or continue replaces it: "return 2" swallows the
// throw, and "continue" skips n++ three times, so n + i is 0 + 3. When the catch parameter's
// pattern itself throws, the catch body does not run but finally does, giving '0,1'.
TEST_F(Loop, TryCompletions) {
    const Case cases[] = {
        {"try { throw 1 } catch (e) { e }", "1"},
        {"try { throw 1 } catch (e) { } typeof e", "'undefined'"},
        {"try { 1 } finally { 2 }", "1"},
        {"var x = 0; function f() { try { return 1 } finally { x = 2 } } f() + x", "3"},
        {"function f() { try { throw 1 } finally { return 2 } } f()", "2"},
        {"var r = 0; try { try { throw 1 } finally { r = 5 } } catch (e) { r += e } r", "6"},
        {"var n = 0; while (true) { try { break } finally { n++ } } n", "1"},
        {"var n = 0; for (var i = 0; i < 3; i++) { try { } finally { continue } n++ } n + i", "3"},
        {"var ran = 0, fin = 0; try { try { throw undefined } catch ({ a }) { ran = 1 } finally { fin = 1 } }"
         " catch (e) { } ran + ',' + fin",
         "'0,1'"},
        {"try { throw 1 } catch { 'no param' }", "'no param'"},
        {"try { throw [1, 2] } catch ([a, b]) { a + b }", "3"},
        {"try { throw 1 } finally { }", "throw 1"},
        {"function f() { l: try { return 1 } finally { break l } return 2 } f()", "2"},
    };
    check(this, cases, std::size(cases), "", 100000000);
}

// All case tests run before default is chosen, wherever default stands. For 9 the calls c(1) and
// c(2) write "12", then default adds 'D' and falls into the next clause without calling c(2)
// again, giving '12Dtwo'. The clauses share one scope, so "y = 2" in a later clause meets the let
// of a skipped clause before it has a value and throws.
TEST_F(Loop, Switch) {
    const Case cases[] = {
        {"var s = ''; switch (3) { case 1: s += 1; default: s += 'd'; case 2: s += 2 } s", "'d2'"},
        {"var t = ''; function c(v) { t += v; return v }"
         " switch (9) { case c(1): break; default: t += 'D'; case c(2): t += 'two' } t",
         "'12Dtwo'"},
        {"var t = ''; function c(v) { t += v; return v } switch (9) { case c(1): 'x'; case c(2): 'y' } t", "'12'"},
        {"switch (1) { case 2: 5 }", "undefined"},
        {"switch (1) { case '1': 'str'; break; case 1: 'num' }", "'num'"},
        {"switch (1) { case 1: 'a'; case 2: 'b'; break; case 3: 'c' }", "'b'"},
        {"switch (2) { case 1: let y = 1; break; case 2: y = 2 }", "throw ReferenceError"},
        {"switch (1) { case 1: let y = 1; case 2: y + 1 }", "2"},
    };
    check(this, cases, std::size(cases), "", 100000000);
}

// A default applies to undefined, to a hole and to a source that has run out, but not to null.
// Strings are taken apart by code point, so a surrogate pair lands in one variable with length 2
// and a lone half in one with length 1. In the 'onr' case obj() runs first, next second, and
// return last because the pattern ends before the iterator does. The null case spells out its
// message, so the message is checked as well.
TEST_F(Loop, Destructuring) {
    const Case cases[] = {
        {"var [a, , b] = [1, 2, 3]; a + ',' + b", "'1,3'"},
        {"var [a = 5] = []; a", "5"},
        {"var [a = 5] = [undefined]; a", "5"},
        {"var [a = 5] = [null]; a", "null"},
        {"var h = [, 2]; var [a = 5] = h; a", "5"},
        {"var {x, ...rest} = {x: 1, y: 2, z: 3}; x + ',' + rest.y + ',' + rest.z + ',' + rest.x", "'1,2,3,undefined'"},
        {"var {a: {b: [c, d = 4]}} = {a: {b: [3]}}; c + d", "7"},
        {"var [x, ...ys] = [1, 2, 3]; ys.length + ',' + ys[1]", "'2,3'"},
        {"var {length} = 'abc'; length", "3"},
        {"var {x} = null;", "throw TypeError: Cannot destructure undefined or null"},
        {"const [cc1] = [1]; cc1 = 2", "throw TypeError"},
        {"var a = 1, b = 2; [a, b] = [b, a]; a + ',' + b", "'2,1'"},
        {"var o = {}; [o.x, o['y']] = [1, 2]; ({z: o.z} = {z: 3}); o.x + o.y + o.z", "6"},
        {"var a = 'outer'; function f([a, b], {c}) { return a + b + c } f([1, 2], {c: 3}) + a", "'6outer'"},
        {"var [p, q, r] = 'a\\uD83D\\uDE00b'; q.length + r", "'2b'"},
        {"var [p, q, r] = 'a\\uD83Db'; q.length + r", "'1b'"},
        {"var k = 'y'; var {[k]: v = 9} = {}; v", "9"},
        {"var [a] = 5;", "throw TypeError"},
        // A member target's reference comes before the value it receives.
        {"var log = ''; function obj() { log += 'o'; return {} }"
         " var src = { [SymIter]() { return { next() { log += 'n'; return { done: false, value: 1 } },"
         " return() { log += 'r'; return {} } } } }; [obj().x] = src; log",
         "'onr'"},
        {"var log = ''; function obj() { log += 'o'; return {} }"
         " ({ a: obj().x } = { get a() { log += 'g'; return 1 } }); log",
         "'og'"},
        {"var o = {}; [o.a = 4, ...o.r] = [undefined, 5, 6]; o.a + o.r[1]", "10"},
    };
    check(this, cases, std::size(cases), "", 100000000);
}

// Hand-written iterators that count how often their return method ran.
const char* const kIterators =
    "var closed = 0;"
    "function counter(limit) { var i = 0; return { [SymIter]() { return this },"
    " next() { i++; return { done: limit !== undefined && i > limit, value: i } },"
    " return() { closed++; return {} } } }"
    "function iterOf(arr) { var i = 0; return { [SymIter]() { return this },"
    " next() { return i < arr.length ? { done: false, value: arr[i++] } : { done: true } },"
    " return() { closed++; return {} } } }"
    "function badReturn(r) { return { [SymIter]() { return this }, next() { return { done: false } },"
    " return: r } }\n";

// The prelude sets closed back to 0 for each case. The rule under test is that an iterator left
// early is closed once and one that reported done is not: "[a, b] = counter()" stops after two
// values and closes, while "[a, b] = counter(1)" sees done when fetching b and leaves closed at 0.
// An empty pattern closes without calling next. A throw from the loop body wins over whatever
// return does, but on break an error from return comes out, and a result that is not an object is
// a TypeError.
TEST_F(Loop, IteratorClosing) {
    const Case cases[] = {
        {"for (var x of counter()) break; closed", "1"},
        {"o: for (var y of [1, 2]) { for (var x of counter()) { continue o; } } closed", "2"},
        {"try { for (var x of counter()) throw 'e' } catch (e) { } closed", "1"},
        {"function f() { for (var x of counter()) return x } f() + ',' + closed", "'1,1'"},
        {"for (var x of counter(3)) ; closed", "0"},
        {"var n = 0; for (var x of counter(3)) { n++; continue; } n + ',' + closed", "'3,0'"},
        {"var [a, b] = counter(); a + b + ',' + closed", "'3,1'"},
        {"var [a, b] = counter(1); closed", "0"},
        {"var [...r] = counter(3); r.length + ',' + closed", "'3,0'"},
        {"var [,] = counter(); closed", "1"},
        {"var [] = counter(); closed", "1"},
        {"try { var [{x}] = iterOf([null]) } catch (e) { } closed", "1"},
        {"var a, b; [a, b] = iterOf([1, 2, 3]); a + b + ',' + closed", "'3,1'"},
        {"try { for (var x of badReturn(function () { throw 'r' })) break; 'none' } catch (e) { e }", "'r'"},
        {"try { for (var x of badReturn(function () { throw 'r' })) throw 'body' } catch (e) { e }", "'body'"},
        {"for (var x of badReturn(function () { return 1 })) break;", "throw TypeError"},
        {"try { for (var x of badReturn(5)) throw 'body' } catch (e) { e }", "'body'"},
        {"for (var x of badReturn(null)) break; 'no return'", "'no return'"},
        // The next method is read once, when the iterator is opened.
        {"var n = 0; var it = { [SymIter]() { return this },"
         " next() { n++; this.next = null; return { done: n > 2, value: n } } };"
         " var s = 0; for (var x of it) s += x; s",
         "3"},
        {"var a = [1, 2]; var n = 0; for (var x of a) { if (a.length < 5) a[a.length] = x; n++ } n", "5"},
        {"var a = [1, 2]; a[SymIter] = function () { return counter(1) }; var s = 0; for (var x of a) s += x; s",
         "1"},
        {"for (var x of 5) ;", "throw TypeError"},
        {"for (var x of { [SymIter]() { return 1 } }) ;", "throw TypeError"},
        {"for (var x of { [SymIter]() { return {} } }) ;", "throw TypeError"},
        {"for (var x of { [SymIter]() { return { next() { return 1 } } } }) ;", "throw TypeError"},
    };
    // In the growing array case the length is looked at again on each step: the body appends until
    // there are five elements, and all five are visited. In the case that sets this.next to null
    // the values 1 and 2 still arrive, so s is 3.
    check(this, cases, std::size(cases), kIterators, 100000000);
}

// Each script would run without end, so the small budget must turn it into a RangeError. That
// holds also where no loop statement is written, as when a rest element drains an endless
// iterator, and a catch clause that starts another endless loop does not let the script go on.
TEST_F(Loop, BudgetEndsEndlessLoops) {
    const Case cases[] = {
        {"while (true) {}", "throw RangeError"},
        {"for (;;) {}", "throw RangeError"},
        {"do {} while (true)", "throw RangeError"},
        {"for (var x of counter()) ;", "throw RangeError"},
        {"var [...r] = counter();", "throw RangeError"},
        {"try { while (true) {} } catch (e) { while (true) {} }", "throw RangeError"},
    };
    check(this, cases, std::size(cases), kIterators, 20000);
}

// Loops of arithmetic on local numbers run in registers; every answer is the full path's,
// and loops that hold anything else (strings, objects, constants stored into, bindings of a with
// scope, mapped arguments, a dead zone) leave it to the full path.
TEST_F(Loop, RegisterLoopsKeepTheFullPathsAnswers) {
    // Many cases aim at number edges that a register could lose: -1 * 0 is -0 and so 1 / z is
    // -inf, NaN counts as false in an if, and 2147483649 | 0 wraps to -2147483647 while b itself
    // keeps the larger value. In the mapped arguments case writing a must show in arguments[0],
    // which ends as 1+0+1+2 = 4. In the with case the writes go to o.x, from 5 to 8, and the local
    // x stays 1.
    const Case cases[] = {
        {"function f(n) { var s = 0, x = 0.5; for (var i = 0; i < n; i++) { s = (s + i * 3) % 1000003;"
         " x = x * 1.000001 + 0.25; if (x > 10) x = x - 9; else { s += 1; } } return s + ':' + x + ':' + i } f(3000)",
         "'498378:3.5161070941870856:3000'"},
        {"function h() { var z = -1; for (var i = 0; i < 1; i++) z = z * 0; return 1 / z } h()", "-inf"},
        {"function k() { var a = 0, n = 0; for (var i = 0; i < 3; i++) { a = a / 0 - a / 0; if (a) n = n + 1; }"
         " return n + ':' + a } k()",
         "'0:NaN'"},
        {"function o() { var b = 2147483646, c = 0; for (var i = 0; i < 3; i++) { b = b + 1; c = b | 0; } return b + ':' + c } o()",
         "'2147483649:-2147483647'"},
        {"function c() { var s = '1'; for (var i = 0; i < 3; i++) s = s + i; return s } c()", "'1012'"},
        {"function d() { const lim = 3; var t = 0; for (var i = 0; i < lim; i++) t += -i; return t } d()", "-3"},
        {"function d2() { const c = 1; for (var i = 0; i < 2; i++) c = c + 1; return c } d2()",
         "throw TypeError"},
        {"function t() { for (var i = 0; i < 2; i++) { w = i + 1 } let w = 0; return w } t()",
         "throw ReferenceError"},
        {"function w() { var o = { x: 5 }, x = 1; with (o) { for (var i = 0; i < 3; i++) x = x + 1 } return x + ':' + o.x } w()",
         "'1:8'"},
        {"function v() { var o = { valueOf() { n++; return 2 } }, n = 0, s = 0; for (var i = 0; i < 3; i++) s = s + o;"
         " return s + ':' + n } v()",
         "'6:3'"},
        {"function u() { var s = 0; for (var i = 0.5; i < 3; i++) s += i; return s + ':' + i } u()", "'4.5:3.5'"},
        {"function m(a) { for (var i = 0; i < 3; i++) a = a + i; return arguments[0] } m(1)", "4"},
        {"function nest() { var s = 0; for (var a = 0; a < 3; a++) for (var b = 0; b < 3; b++) s += a * b; return s } nest()",
         "9"},
        {"function lt() { var s = 0; for (let j = 0; j < 4; ++j) { if (j > 1) { s = s * 2; } else if (j > 0) s = s + 5;"
         " else s = 1 } return s } lt()",
         "24"},
        {"function sh() { var h = 5381; for (var i = 0; i < 40; i++) { h = ((h << 5) + h + i) | 0; h ^= h >>> 3; } return h } sh()",
         "-1635766504"},
        {"function st() { var j = 10, k = 0; for (var i = 0; i < 5; i++) { j--; ++k; } return j + ':' + k + ':' + i } st()",
         "'5:5:5'"},
        // A closure that sees the loop's variables runs between its iterations with their values.
        {"function cl() { var s = 0, seen = 0; function look() { seen = seen + s } for (var r = 0; r < 2; r++) {"
         " for (var i = 0; i < 4; i++) s = s + i; look() } return seen } cl()",
         "18"},
    };
    check(this, cases, std::size(cases), "", 100000000);
    // Statements of the body the registers cannot take (calls, declarations) run the full way
    // between the others, seeing and changing the variables as they are at that point.
    const Case mixed[] = {
        {"function g1() { var s = 0, x = 0.5; function f(v) { return v * 2 } for (var i = 0; i < 5; i++) { x = x + 1;"
         " s = f(x) + s; } return s + ':' + x } g1()",
         "'35:5.5'"},
        {"function g2() { var s = 0, n = 0; function bump() { n = n + 10 } for (var i = 0; i < 3; i++) { s = s + n; bump(); }"
         " return s + ':' + n } g2()",
         "'30:30'"},
        {"function g3() { var s = 0, k = 0; function spoil() { if (k == 1) s = 'z' } for (var i = 0; i < 3; i++) {"
         " k = k + 1; spoil(); s = s + 1; } return s + ':' + k } g3()",
         "'z111:3'"},
        {"function g4() { var s = 0; function boom() { if (s > 2) throw 'b' } try { for (var i = 0; i < 9; i++) {"
         " s = s + 1; boom(); } } catch (e) { return e + s + i } } g4()",
         "'b32'"},
        {"function g5() { var s = 0; for (var i = 0; i < 4; i++) { var t = 'a'; s = s + i; } return s + t } g5()", "'6a'"},
        {"function g6() { var c = 0; function skip() { i = i + 1 } for (var i = 0; i < 6; i++) { c = c + 1; skip(); }"
         " return c + ':' + i } g6()",
         "'3:6'"},
        {"function wl() { var i = 0, s = 0; while (i < 10) { s = s + i; i++; } return s + ':' + i } wl()", "'45:10'"},
        {"function wl2() { var i = 0, s = 1; function f() { s = s * 2 } while (i < 5) { i++; f(); } return s } wl2()", "32"},
        // After such a statement a register takes its binding again unless the binding still
        // holds the word the loop left there: a new box, the same number stored again, a -0 for
        // a 0 and a string in place of a number.
        {"function g7() { var x = 0.5, s = 0; function f() { x = x * 3 + 0.25 } for (var i = 0; i < 4; i++) {"
         " s = s + x; f(); } return s + ':' + x } g7()",
         "'24.5:50.5'"},
        {"function g8() { var x = 1.5, s = 0; function same() { x = x + 0 } for (var i = 0; i < 3; i++) { x = x * 2;"
         " same(); s = s + x } return s + ':' + x } g8()",
         "'21:12'"},
        {"function g9() { var z = 0, s = 0; function neg() { z = -z } for (var i = 0; i < 3; i++) { z = z * 1; neg();"
         " s = s * 2 + (1 / z > 0 ? 1 : 0); } return s } g9()",
         "2"},
        {"function g10() { var x = 0.25, s = 0; function f() { x = 'q' } for (var i = 0; i < 3; i++) { s = s + x;"
         " if (i == 1) f(); } return s + ':' + x } g10()",
         "'0.5q:q'"},
    };
    // These depend on registers and bindings agreeing around each call. In g4 the catch must see s
    // = 3 and i = 2 as they were at the throw, giving 'b32'. In g3 the call turns s into 'z' and
    // the following additions join text: 'z1', 'z11', 'z111'. In g9 the sign of zero flips on
    // every call, so the ternary yields 0, 1, 0 and s goes 0, 1, 2; treating -0 and 0 as the same
    // would change that.
    check(this, mixed, std::size(mixed), "", 100000000);
    // A statement run the full way that makes many plans (the store they share grows and may
    // move) while the loop program runs.
    std::string many = "function mk(a) { var z = 0;";
    // Each statement adds a * i - i for i from 0 to 59, so mk(a) is 1770 * (a - 1). The four calls
    // give -1770, 0, 1770 and 3540, which add up to 3540, and x gains 0.5 per iteration to end at
    // 2.5.
    for (int i = 0; i < 60; i++) many += " z = z + a * " + std::to_string(i) + " - " + std::to_string(i) + ";";
    many += " return z } function grow() { var s = 0, x = 0.5; for (var i = 0; i < 4; i++) { x = x + 1; s = s + mk(i);"
            " x = x - 0.5; } return s + ':' + x } grow()";
    EXPECT_EQ(run(many), "'3540:2.5'");
    // Endless register loops end with the budget.
    const Case endless[] = {
        {"function e() { var k = 0; for (var i = 0; i >= 0; i++) k = k + 1 } e()", "throw RangeError"},
        {"function e2() { for (var i = 0; i < 1; i = i) {} } e2()", "throw RangeError"},
    };
    // The second loop has an empty body and a step that changes nothing, so the nodes of its
    // condition and step alone have to use up the budget.
    check(this, endless, std::size(endless), "", 20000);
}

// A register loop counts the nodes of each iteration as the full path does: an empty statement,
// which it does not take, adds only its own node to each iteration.
TEST_F(Loop, RegisterLoopsCountTheirNodes) {
    // EMPTY becomes either nothing or an empty statement. A new body must contain the word,
    // because find would otherwise return npos and replace would throw std::out_of_range.
    const char* bodies[] = {
        "s = (s + a * i) % 7; x = x * 1.5 - 0.25; if (x > 100) x = x - 99; s += x - x; EMPTY",
        "if (i > 2) { s = s + 1; } else s -= 1; j++; --j; EMPTY",
        "if (s < 0) s = 0; else if (s > 5) { s = s - 5 } EMPTY",
        "s = s + 1; id(s); var t = s * 2; x = x + t; EMPTY",
        "s = s + 1; x = id(x * 0.5) * 0.5 + s; EMPTY",
        "s = id(s + 1); EMPTY",
    };
    // A for loop, and a while loop that steps its own counter.
    const char* heads[] = {"for (var i = 0; i < N; i++) { ", "var i = 0; while (i < N) { i++; "};
    for (const char* head : heads) {
        for (const char* body : bodies) {
            // Gives the nodes counted while one script with n iterations runs. The counter is read
            // before and after, so what earlier runs added drops out.
            auto nodes_for = [&](int n, const char* empty) {
                std::string b = std::string(head) + body + " }";
                b.replace(b.find("EMPTY"), 5, empty);
                // Replaces the first capital N, which is the limit in the loop's head, so a head
                // must have it ahead of any other.
                b.replace(b.find('N'), 1, std::to_string(n));
                const std::string src =
                    "function n(a) { function id(v) { return v } var s = 0, x = 0.5, j = 0; " + b + " return s } n(3)";
                const uint64_t before = interp::ctx_nodes(realm);
                EXPECT_NE(run(src), "?");
                return interp::ctx_nodes(realm) - before;
            };
            // Subtracting 50 iterations from 51 leaves the cost of a single late iteration.
            // Function set-up, the first iterations and the loop's exit are in both runs and
            // cancel.
            const uint64_t planned = nodes_for(51, "") - nodes_for(50, "");
            const uint64_t full = nodes_for(51, ";") - nodes_for(50, ";");
            // Guards the equality below: counts that hardly move would otherwise be able to agree
            // without showing anything about the body.
            EXPECT_GT(planned, 5u) << head << body;
            EXPECT_EQ(planned + 1, full) << head << body;
        }
    }
}

// A register loop calls a function with a body plan straight from its registers: the answers,
// nodes and calls are those of the full path (the same loop with an empty statement added, which
// the registers do not take), also where the call must go the full way after all.
TEST_F(Loop, RegisterLoopsCallBodyPlans) {
    // The source, its answer and the iterations its loop makes (each counts the empty statement).
    struct CallCase {
        const char* src;
        const char* want;
        uint64_t iterations;
    };
    // In r4 the callee writes t, so the loop must read it again after the call: with t at 0.5,
    // f(1) sets it to 2 and s becomes 0 + 1 + 2 = 3; next s is 3 + 2 + 4 = 9 and t ends at 4.5. In
    // r1 the sum reaches 30 at i = 5, swap then switches h to g, and the last two calls add 7 and
    // 8 to give 45. A callee remembered from an earlier iteration would give another sum.
    const CallCase cases[] = {
        {"function r0() { var s = 0.5, x = 0.1; function b(a, c) { return (a * 0.25 + c) * 0.5 - a / 3.5 }"
         " for (var i = 0; i < 40; i++) { x = x + 0.01; s = b(x, s * 0.9) * 2; EMPTY } return s + ':' + x } r0()",
         "'-1.309991601577595:0.5000000000000003'", 40},
        // The callee changes between calls; the body holds for a call statement alone.
        {"function r1() { function f(a) { return a * 2 } function g(a) { return a + 1 } var h = f, s = 0;"
         " function swap() { if (s > 20) h = g } for (var i = 0; i < 8; i++) { s = s + h(i); swap(); EMPTY } return s } r1()",
         "45", 8},
        {"function r2() { function neg(a) { return a * -1 } function big(a) { return a * 1e300 } var z = 0, n = 0, b = 1;"
         " for (var i = 0; i < 3; i++) { z = neg(z); n = neg(n / 0 - n / 0); b = big(b); EMPTY }"
         " return (1 / z) + ':' + n + ':' + b } r2()",
         "'-Infinity:NaN:Infinity'", 3},
        // The callee reads or writes a name the loop holds in a register.
        {"function r3() { var k = 0.5, s = 0; function f(a) { return a + k } for (var i = 0; i < 4; i++) { k = k + 1;"
         " s = s + f(i); EMPTY } return s + ':' + k } r3()",
         "'18:4.5'", 4},
        {"function r4() { var t = 0, s = 0; function f(a) { t = a * 2; return a } for (var i = 0; i < 3; i++) {"
         " s = s + f(i) + t; t = t + 0.5; EMPTY } return s + ':' + t } r4()",
         "'9:4.5'", 3},
        {"function r5() { var cnt = 0; function f(a) { cnt = cnt + 1; return a * a } var s = 0;"
         " for (var i = 0; i < 5; i++) { s = s + f(i); EMPTY } return s + ':' + cnt } r5()",
         "'30:5'", 5},
        // Too few arguments, something not callable, a function without a plan, a native one.
        {"function r6() { function two(a, b) { return a + b } var s = 0; for (var i = 0; i < 3; i++) { s = s + 1;"
         " s = two(s); EMPTY } return '' + s } r6()",
         "'NaN'", 3},
        {"function rb() { var f = 3, s = 0; for (var i = 0; i < 2; i++) { f = f + 1; s = s + f(s); EMPTY } return s } rb()",
         "throw TypeError", 1},
        {"function r7() { var f = 3, s = 0; for (var i = 0; i < 2; i++) { s = s + 1; s = f(s); EMPTY } return s } r7()",
         "throw TypeError", 2},
        {"function r8() { function o(a) { return 'x' } var s = 0; for (var i = 0; i < 3; i++) { s = s + 1;"
         " s = s + o(i); EMPTY } return s } r8()",
         "'1x1x1x'", 3},
        {"function r9() { var s = 0, x = 0; function v(a) { return a.length * 0 + a } for (var i = 0; i < 3; i++) {"
         " x = x + 2; s = s + v(x); EMPTY } return '' + s } r9()",
         "'NaN'", 3},
        // A callee that never has a plan: the loop leaves its program.
        {"function rc() { function g(a) { if (a > 1e9) return 0; return a + 1 } var s = 0; for (var i = 0; i < 40; i++) {"
         " s = g(s); EMPTY } return s } rc()",
         "40", 40},
        // The callee's body writes a binding by the callee's own name.
        {"var q = 0; function tw(a) { q = a; return a } function ra() { var s = 0; for (var i = 0; i < 3; i++) {"
         " s = s + 1; s = s + tw(i); EMPTY } return s + ':' + q } ra()",
         "'6:2'", 3},
    };
    for (const CallCase& k : cases) {
        // Runs one source with or without the empty statement and reports through the pointers how
        // many nodes and calls the run added.
        auto run_with = [&](const char* empty, uint64_t* nodes, uint64_t* calls) {
            std::string src = k.src;
            src.replace(src.find("EMPTY"), 5, empty);
            const uint64_t n0 = interp::ctx_nodes(realm), c0 = interp::ctx_calls(realm);
            std::string got = run(src);
            *nodes = interp::ctx_nodes(realm) - n0;
            *calls = interp::ctx_calls(realm) - c0;
            // Drops the message of a thrown error so that it compares with a bare kind. The prefix
            // test matters, as ordinary answers such as '18:4.5' contain colons too.
            if (got.rfind("throw ", 0) == 0) got = got.substr(0, got.find(':'));
            return got;
        };
        uint64_t pn = 0, pc = 0, fn = 0, fc = 0;
        const std::string planned = run_with("", &pn, &pc), full = run_with(";", &fn, &fc);
        EXPECT_EQ(planned, k.want) << k.src;
        EXPECT_EQ(full, k.want) << k.src;
        // Calls must match even when the script throws; the empty statement adds no call.
        EXPECT_EQ(pc, fc) << k.src;
        // Nodes are compared only for loops that finish. The empty statement stands last in the
        // body, so a call that throws leaves its iteration before reaching it and the sum would
        // not hold.
        if (full.rfind("throw", 0) != 0) {
            EXPECT_EQ(pn + k.iterations, fn) << k.src;
        }
    }
}

// A call a register loop makes keeps the depth limit and the budget as the full path does.
TEST_F(Loop, RegisterLoopCallsKeepLimits) {
    // With the limit at 40, r(38) has 39 calls of r open when its loop calls f, which makes f the
    // 40th and still allowed. From r(39) the same call would be the 41st and must throw, although
    // it is made from registers. The allowed run steps s through 1, 2, 3, 4, 5 and 6.
    ctx.depth_limit = 40;
    const char* deep = "function f(a) { return a + 1 } function r(n) { if (n > 0) return r(n - 1); var s = 0;"
                       " for (var i = 0; i < 3; i++) { s = s + 1; s = f(s); } return s }";
    EXPECT_EQ(run(std::string(deep) + " r(38)"), "6");
    // The first 16 characters are exactly "throw RangeError", which leaves the message out of the
    // comparison.
    EXPECT_EQ(run(std::string(deep) + " r(39)").substr(0, 16), "throw RangeError");
    // Raised again so that depth plays no part in the budget checks that follow.
    ctx.depth_limit = 4000;
    const Case endless[] = {
        {"function f(a) { return a * 0.5 } function e() { var k = 0; for (var i = 0; i >= 0; i++) k = f(k) } e()",
         "throw RangeError"},
    };
    check(this, endless, std::size(endless), "", 20000);
    // The budget stops the loop at the line the callee's body left, as on the full path.
    uint32_t lines[2] = {0, 0};
    for (int full = 0; full < 2; full++) {
        const std::string src = std::string("function f(a) {\n return a * 0.5 }\nfunction e() { var k = 0;") +
                                " for (var i = 0; i >= 0; i++) {" + (full ? " ;" : "") + "\n k = f(k) } }\ne()";
        EXPECT_EQ(run(src, 20000).substr(0, 16), "throw RangeError");
        lines[full] = interp::ctx_line(realm);
    }
    EXPECT_EQ(lines[0], 2u);
    EXPECT_EQ(lines[1], 2u);
}

// A Proxy whose ownKeys lists a, b, c and a number, whose b has no descriptor and c is not
// enumerable, and whose prototype is the object `proto` (own keys a and d).
struct ProxyStub {
    // First in the struct, so that the address of a ProxyStub can be passed as a ProxyHook;
    // proxy_stub casts it back to reach proto.
    interp::ProxyFn code;
    JsObj* proto;
};

// The same key formula as Loop::key, for proxy_stub, which is a free function and has no fixture
// to call.
uint64_t ascii_key(val::Realm* realm, const char* text) {
    Result<uint64_t> k = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(text), strlen(text));
    return (k.value + 1) << 1;
}

// Answers the proxy operations for-in needs. Keys, descriptors and the prototype come back as the
// result value, whereas PROXY_HAS answers through out and returns undefined. Operations not listed
// write 0 to out.
Result<uint64_t> proxy_stub(val::Realm* realm, uint32_t op, JsObj*, uint64_t key, uint64_t, uint64_t,
                            interp::Args*, uint64_t* out, const interp::ProxyHook* self) {
    const ProxyStub* p = reinterpret_cast<const ProxyStub*>(self);
    uint64_t undef = val::realm_undefined(realm);
    switch (op) {
        case interp::PROXY_OWN_KEYS: {
            Result<JsObj*> a = val::array_new(realm);
            for (const char* name : {"a", "b", "c"}) {
                Result<val::JsStr*> s = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(name), 1);
                (void)val::elems_push(realm, a.value, val::as_value(s.value));
            }
            (void)val::elems_push(realm, a.value, val::smi_new(7));
            // The length is set by hand to match the four pushes, three names and the number 7.
            a.value->length = 4;
            return {STATUS_OK, val::as_value(a.value)};
        }
        case interp::PROXY_GET_OWN_DESC: {
            // An undefined descriptor says the property does not exist, so b is dropped although
            // the key list names it.
            if (key == ascii_key(realm, "b")) return {STATUS_OK, undef};
            // The descriptor holds only enumerable, true for a and false for every other key,
            // which is what keeps c out of the loop.
            Result<JsObj*> d = val::obj_new(realm);
            (void)interp::define_value(realm, d.value, ascii_key(realm, "enumerable"),
                                       val::realm_bool(realm, key == ascii_key(realm, "a")), 7);
            return {STATUS_OK, val::as_value(d.value)};
        }
        case interp::PROXY_GET_PROTO: return {STATUS_OK, val::as_value(p->proto)};
        case interp::PROXY_HAS: *out = 1; break;
        default: *out = 0; break;
    }
    return {STATUS_OK, undef};
}

// Expects 'ad': a is the one own key that is both present and enumerable, and d comes from the
// prototype the hook returns. The number 7 in the key list must not show up either.
TEST_F(Loop, ForInOverProxy) {
    Result<JsObj*> proto = val::obj_new(realm);
    ASSERT_TRUE(proto.ok());
    ASSERT_EQ(interp::define_value(realm, proto.value, key("a"), val::smi_new(1), 7), STATUS_OK);
    ASSERT_EQ(interp::define_value(realm, proto.value, key("d"), val::smi_new(1), 7), STATUS_OK);
    ProxyStub stub{&proxy_stub, proto.value};
    ctx.proxy_hook = reinterpret_cast<const interp::ProxyHook*>(&stub);
    Result<JsObj*> px = val::obj_new(realm);
    ASSERT_TRUE(px.ok());
    // An ordinary object becomes a proxy by its class alone; its behaviour then comes from the
    // hook set on ctx, not from anything stored in the object.
    px.value->cls = val::CLS_PROXY;
    ASSERT_EQ(interp::define_value(realm, realm->global, key("P"), val::as_value(px.value), 7), STATUS_OK);
    // a from the proxy hides the prototype's a; b has no descriptor, c is not enumerable.
    EXPECT_EQ(run("var s = ''; for (var k in P) s += k; s"), "'ad'");
    // The stub is a local of this test while ctx lives on until TearDown, so the hook is pointed
    // away from it before returning.
    ctx.proxy_hook = &interp::proxy_stub_rec;
}

TEST_F(Loop, IterateValuesCollects) {
    // Code points of a string: a pair is one piece, a lone surrogate one of its own.
    CpBuf units;
    mem::cp_new(units);
    // Five units make four pieces: a, the pair D83D DE00, the lone D83D and b. The lone half is
    // followed by a plain letter, so pairing has to check the second unit too.
    for (uint32_t u : {0x61u, 0xD83Du, 0xDE00u, 0xD83Du, 0x62u}) mem::cp_push(units, u);
    Result<val::JsStr*> s = val::str_from_units(realm, units, 0, units.len);
    // Freed before the ASSERT, which would otherwise return past it when the string could not be
    // made.
    mem::cp_free(units);
    ASSERT_TRUE(s.ok());
    Result<gc::GcVec*> v = interp::iterate_values(realm, val::as_value(s.value));
    ASSERT_TRUE(v.ok());
    ASSERT_EQ(gc::vec_len(v.value), 4u);
    EXPECT_EQ(val::str_len(gc::vec_get(v.value, 1)), 2u);
    EXPECT_EQ(val::str_len(gc::vec_get(v.value, 2)), 1u);
    // A hole of a plain array is read through the prototype chain.
    ASSERT_EQ(interp::define_value(realm, val::realm_proto(realm, val::PROTO_ARRAY), key("1"), val::smi_new(8), 7),
              STATUS_OK);
    Result<JsObj*> a = val::array_new(realm);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(val::elems_push(realm, a.value, val::smi_new(1)), STATUS_OK);
    // Pushes the marker for a hole, which is not the same as storing undefined: index 1 is then
    // absent from the array and the 8 just put on the prototype must be found instead.
    ASSERT_EQ(val::elems_push(realm, a.value, val::realm_gap(realm)), STATUS_OK);
    ASSERT_EQ(val::elems_push(realm, a.value, val::smi_new(3)), STATUS_OK);
    a.value->length = 3;
    // Checked first to show that an array with a hole still counts as plain, so the result below
    // covers that way of reading it.
    EXPECT_TRUE(interp::array_iter_plain(realm, a.value));
    v = interp::iterate_values(realm, val::as_value(a.value));
    ASSERT_TRUE(v.ok());
    ASSERT_EQ(gc::vec_len(v.value), 3u);
    EXPECT_EQ(gc::vec_get(v.value, 1), val::smi_new(8));
    // Nothing to iterate: a TypeError, and an empty vector.
    v = interp::iterate_values(realm, val::realm_null(realm));
    // The error is reported through the state, and the returned vector can still be read. Callers
    // have to look at the state to tell this from an iterable that is merely empty.
    EXPECT_EQ(ctx.state, interp::ST_THROW);
    EXPECT_EQ(gc::vec_len(v.value), 0u);
    // Cleared by hand, since this call did not go through run.
    ctx.state = interp::ST_NORMAL;
}

// Uses EXPECT, so one wrong case does not stop the rest, and prints the source without the
// prelude. An expected throw with a colon in it, such as one with a message, is compared in full.
void check(Loop* t, const Case* cases, size_t n, const std::string& prelude, uint64_t steps) {
    for (size_t i = 0; i < n; i++) {
        std::string got = t->run(prelude + cases[i].src, steps);
        std::string want = cases[i].want;
        // "throw TypeError" matches a TypeError with any message.
        if (want.rfind("throw ", 0) == 0 && want.find(':') == std::string::npos)
            got = got.substr(0, got.find(':'));
        EXPECT_EQ(got, want) << cases[i].src;
    }
}

// for-in over String wrappers lists the characters' indices, then the own enumerable keys, also
// for a wrapper met on the prototype chain: in every tier.
const tier_cases::Case STRING_WRAPPER_FOR_IN_CASES[] = {
    {"a String wrapper's indices come before its own keys, and an inherited one's after the object's",
     "var r = []; for (var k in new String('ab')) r.push(k);"
     "var s = new String('xyz'); s.extra = 1; s[7] = 0; Object.defineProperty(s, 'hidden', { value: 1 });"
     "for (var k in s) r.push(k); var c = Object.create(new String('pq')); c.own = 1;"
     "for (var k in c) r.push(k); for (var k in new String('')) r.push('never');"
     "var n = 0; for (var i = 0; i < 50; i++) for (var k in new String('abcd')) n += +k;"
     "print(r.join(), n);",
     "0,1,0,1,2,7,extra,own,0,1 300\n"},
};

// A plain TEST, as tier_cases does the running and the Loop fixture is not involved; the script's
// print output is what gets compared. For 'xyz' the indices 0, 1, 2 come before its own 7 and
// extra, and hidden stays out because it is not enumerable. The total is 50 rounds of 0+1+2+3,
// which is 300.
TEST(LoopTiers, ForInOverStringWrappersAgreesInEveryTier) { tier_cases::check_all(STRING_WRAPPER_FOR_IN_CASES, true); }

}  // namespace
