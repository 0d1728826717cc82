#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"
#include "js/front/parse.h"

namespace {

using val::JsObj;
using val::Value;

// One realm with a global object and environment, plain prototype objects and no built-ins; every
// program runs in it through parse_program and run_program, like a page's classic scripts.
struct Case {
    const char* src;
    const char* want;
};

class Eval : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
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
        Result<JsObj*> op = val::obj_new_proto(realm, nullptr);
        ASSERT_TRUE(op.ok());
        val::realm_set_proto(realm, val::PROTO_OBJECT, op.value);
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
        val::env_set_object(env.value, global.value);
        val::env_set_this(env.value, val::as_value(global.value), nullptr);
        val::realm_set_global(realm, global.value, env.value);
        ASSERT_EQ(interp::define_value(realm, global.value, key("undefined"), val::realm_undefined(realm), 0),
                  STATUS_OK);
        // Scripts reach Symbol.iterator as ITER and Symbol.unscopables as UNSCOPABLES (there is no Symbol global without the built-ins).
        ASSERT_EQ(interp::define_value(realm, global.value, key("ITER"),
                                       val::as_value(val::realm_well_known(realm, val::WK_ITERATOR)),
                                       val::ATTR_WRITABLE),
                  STATUS_OK);
        ASSERT_EQ(interp::define_value(realm, global.value, key("UNSCOPABLES"),
                                       val::as_value(val::realm_well_known(realm, val::WK_UNSCOPABLES)),
                                       val::ATTR_WRITABLE),
                  STATUS_OK);
        // Arrays iterate as the built-in Array.prototype[Symbol.iterator] would.
        Result<JsObj*> values = val::obj_new(realm);
        ASSERT_TRUE(values.ok());
        values.value->cls = val::CLS_NATIVE;
        val::full(values.value)->native_id = 2707;
        uint64_t iter_key = val::key_for_symbol(val::realm_well_known(realm, val::WK_ITERATOR));
        ASSERT_EQ(interp::define_value(realm, val::realm_proto(realm, val::PROTO_ARRAY), iter_key,
                                       val::as_value(values.value), val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE),
                  STATUS_OK);
    }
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
        if (parse::parse_error(parser) != 0) return "!parse";
        ctx.state = interp::ST_NORMAL;
        realm->strict_top = (ast::ast_d(store, prog) & ast::PROGRAM_STRICT) ? 1 : 0;
        EXPECT_TRUE(interp::ctx_arm_budget(realm, steps, 0).ok());
        Result<uint64_t> r = interp::run_program(realm, prog, realm->global_env);
        interp::ctx_disarm_budget(realm);
        if (!r.ok()) return "!memory";
        if (ctx.state == interp::ST_THROW) {
            ctx.state = interp::ST_NORMAL;
            return "throw " + show_thrown(realm->completion);
        }
        EXPECT_EQ(ctx.state, interp::ST_NORMAL) << src;
        return show(r.value);
    }

    // Each case's answer; a '?' in the wanted text ends what must match.
    template <size_t N>
    void expect_answers(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            const std::string got = run(c.src), want = c.want;
            const size_t q = want.find('?');
            if (q != std::string::npos) {
                EXPECT_EQ(got.substr(0, q), want.substr(0, q)) << c.src;
            } else {
                EXPECT_EQ(got, want) << c.src;
            }
        }
    }

    uint64_t key(const char* text) {
        Result<uint64_t> k = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(text), strlen(text));
        EXPECT_TRUE(k.ok());
        return (k.value + 1) << 1;
    }
    static std::string text(Value v) {
        std::string out;
        for (uint64_t i = 0; i < val::str_len(v); i++) {
            uint32_t u = val::str_at(v, i);
            out.push_back(u < 128 ? char(u) : '?');
        }
        return out;
    }
    std::string show(Value v) {
        switch (val::val_tag(v)) {
            case val::TAG_UNDEFINED: return "undefined";
            case val::TAG_NULL: return "null";
            case val::TAG_BOOL: return val::bool_value(v) ? "true" : "false";
            case val::TAG_NUMBER: {
                char b[40];
                snprintf(b, sizeof b, "%.17g", val::num_value(v));
                return b;
            }
            case val::TAG_STRING: return "'" + text(v) + "'";
            case val::TAG_OBJECT: return val::as_obj(v)->cls == val::CLS_ARRAY ? "[array]" : "[object]";
            default: return "?";
        }
    }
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
        val::Prop* m = val::obj_get_own(o, key("message"));
        return kind + ": " + (m != nullptr ? text(m->value) : std::string("?"));
    }

    val::Realm* realm = nullptr;
    JsNames names{};
    Lexer lexer{};
    AstStore store{};
    Parser parser{};
    interp::InterpCtx ctx{};
};


TEST_F(Eval, CompletionValues) {
    const Case cases[] = {
        {"", "undefined"},
        {"1; undefined;", "1"},
        {"1; void 0;", "1"},
        {"1; null;", "null"},
        {"var x = 2; x * 3", "6"},
        {"let s = 'a'; const t = s + 'b'; t", "'ab'"},
        {"if (0) 1; else 2", "2"},
        {"3; if (0) 1;", "3"},
        {"{ 4; ; }", "4"},
        {"1, 2, 3", "3"},
        {"true ? 'y' : 'n'", "'y'"},
        {"0 ?? 1", "0"},
        {"null ?? 1", "1"},
        {"'' || 1", "1"},
        {"'' && 1", "''"},
        {"var o = {a: 1, b: {c: 2}}; o.b.c + o['a']", "3"},
        {"var q = 5; this.q", "5"},
        {"var o = {w: 3}; with (o) { w + 1 }", "4"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

TEST_F(Eval, FunctionsAndCalls) {
    const Case cases[] = {
        {"function f(a, b) { return a + b } f(2, 3)", "5"},
        {"function P(x) { this.x = x } new P(4).x", "4"},
        {"var o = {v: 2, m() { return this.v }}; o.m()", "2"},
        {"var r; function F() { r = new.target === F } new F(); r", "true"},
        {"function f() { return new.target } f()", "undefined"},
        {"var f = function () {}; f.name", "'f'"},
        {"let g1 = function h() {}; g1.name", "'h'"},
        {"({m() {}}).m.name", "'m'"},
        {"'use strict'; var g2 = function f() { f = 1 }; g2()", "throw TypeError: Assignment to a constant "},
        {"var g4 = function f() { f = 1; return typeof f }; g4()", "'function'"},
        {"var g3 = function f() { return typeof f }; g3()", "'function'"},
        {"function add(a, b, c) { return a + b + c } var v = [1, 2]; add(...v, 3)", "6"},
        {"function n() { return arguments.length } n(...[1, 2], ...[], 4)", "3"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

TEST_F(Eval, SmallPrograms) {
    const Case cases[] = {
        {"function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) } fib(15)", "610"},
        {"function counter() { var c = 0; return function () { return ++c } } var c1 = counter(); c1(); c1()", "2"},
        {"var o2 = {v: 3, f() { return [1, 2].map ? 0 : (() => this.v)() }}; o2.f()", "3"},
        {"var arr = []; for (var i = 0; i < 5; i++) arr[i] = i * i; arr.length + arr[4]", "21"},
        {"var str = ''; for (var j = 0; j < 3; j++) str += `<${j}>`; str", "'<0><1><2>'"},
        {"class A { m() { return 1 } } class B extends A { m() { return super.m() + 1 } } new B().m()", "2"},
        {"class P2 { constructor(x) { this.x = x } } class Q2 extends P2 { constructor() { super(5); this.y = 1 } }"
         "var q = new Q2(); q.x + q.y",
         "6"},
        {"class K { #p = 4; get p() { return this.#p } set p(v) { this.#p += v } } var kk = new K(); kk.p = 2; kk.p",
         "6"},
        {"var obj = {a: {b: [10, 20]}}; obj.a.b[1] += 1; obj.a.b[1]", "21"},
        {"var sw = 0; switch (2) { case 1: sw = 1; break; case 2: sw = 2; break } sw", "2"},
        {"var keys = ''; for (var key in {x: 1, y: 2}) keys += key; keys", "'xy'"},
        {"var total = 0; for (const e of [1, 2, 3]) total += e; total", "6"},
        {"var [d1, , d3] = [1, 2, 3]; var {pa, pb = 7} = {pa: 5}; d1 + d3 + pa + pb", "16"},
        // A literal's box is made once and shared by every evaluation: results built from it
        // stay separate values.
        {"var xs = []; for (var h = 0; h < 3; h++) { var x = 0.25; x += h; xs[h] = x } xs[0] + xs[1] * 10 + xs[2] * 100",
         "237.75"},
        {"var l1 = 1e308 * 10, l2 = 2.5 === 2.5, l3 = 0.1 + 0.2; l1 + ' ' + l2 + ' ' + l3", "'Infinity true 0.30000000000000004'"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

TEST_F(Eval, ErrorsNameTheirOperands) {
    const Case cases[] = {
        {"var foo; foo.x", "throw TypeError: Cannot read a property 'x' of undefined or null  (Basis foo)"},
        {"var foo = {}; foo.bar.baz", "throw TypeError: Cannot read a property 'baz' of undefined or null  (Basis bar)"},
        {"function g() {} g().x", "throw TypeError: Cannot read a property 'x' of undefined or null"},
        {"var f = 5; f()", "throw TypeError: f is not a function"},
        {"var o = {}; o.m()", "throw TypeError: m is not a function"},
        {"var o = {}, k = 'm'; o[k]()", "throw TypeError: expression is not a function"},
        {"nope", "throw ReferenceError: nope is not defined"},
        {"throw 5", "throw 5"},
        {"/a/g", "throw SyntaxError: RegExp not supported"},
        {"({m() { return super.x }}).m()", "throw TypeError: 'super' outside of a method"},
        {"function t() {} t`a` + 1; null`x`", "throw TypeError: tag is not a function"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
    // A throw ends the program: the statement after it never ran.
    EXPECT_EQ(run("var after = 0; throw 1; after = 1"), "throw 1");
    EXPECT_EQ(run("after"), "0");
    // The arguments are evaluated before the callee is found not callable.
    EXPECT_EQ(run("var n = 0; var f = 1; try { f(n = 1) } catch (e) {} n"), "1");
}

TEST_F(Eval, OptionalChains) {
    const Case cases[] = {
        {"var a = null; a?.b", "undefined"},
        {"var a = null; a?.b.c", "undefined"},
        {"var a = undefined; a?.()", "undefined"},
        {"var n = 0; var a = null; a?.[n++]; n", "0"},
        {"var n = 0; var a = null; a?.(n++); n", "0"},
        {"var a = {b: {c: 7}}; a?.b.c", "7"},
        {"var a = {f() { return 8 }}; a.f?.()", "8"},
        {"var a = null; (a?.b).c", "throw TypeError: Cannot read a property 'c' of undefined or null"},
        {"var a = null; a?.b; 9", "9"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

TEST_F(Eval, Assignments) {
    const Case cases[] = {
        {"var x = 2; x **= 3; x", "8"},
        {"var x = 9; x /= 2; x", "4.5"},
        {"var x = 5; x -= 1; x <<= 2; x", "16"},
        {"var o = {v: 1}; o.v += 2; o.v", "3"},
        {"var a = [0]; var i = 0; a[i++] ||= 1; i * 10 + a[0]", "11"},
        {"var a = [5]; var i = 0; a[i++] += 1; i * 10 + a[0]", "16"},
        {"var x = true; var n = 0; x ||= (n = 1); n", "0"},
        {"var x = null; x ?" "?= 4", "4"},
        {"var x = 1; x &&= 0; x", "0"},
        {"var h; h ||= function () {}; h.name", "''"},
        // Only a function or class written as the value takes the binding's name.
        {"var a = (0, function () {}); a.name", "''"},
        {"var b = (function () {}); b.name", "'b'"},
        {"var c = [function () {}][0]; c.name", "''"},
        {"var d; d = (0, class {}); d.name", "''"},
        {"var [e = (0, function () {}), g = () => 1] = []; e.name + '/' + g.name", "'/g'"},
        {"var order = ''; var o = {}; function f() { order += 'f'; return 1 } (order += 'o', o).x = f(); order",
         "'of'"},
        {"'use strict'; var o = {get x() { return 1 }}; o.x = 2", "throw TypeError: ?"},
    };
    for (const Case& c : cases) {
        std::string got = run(c.src);
        if (std::string(c.want).find('?') != std::string::npos) {
            EXPECT_EQ(got.substr(0, 16), std::string(c.want).substr(0, 16)) << c.src;
        } else {
            EXPECT_EQ(got, c.want) << c.src;
        }
    }
}

TEST_F(Eval, ArrayAndObjectLiterals) {
    const Case cases[] = {
        {"[1, , 3].length", "3"},
        {"[,].length", "1"},
        {"var a = [1, 2]; var b = [0, ...a, 3]; b.length * 10 + b[3]", "43"},
        {"[...'a\\uD83D\\uDE00b'].length", "3"},
        {"[...5]", "throw TypeError: ?"},
        {"({a: 1, a: 2}).a", "2"},
        {"var o = {get x() { return 7 }, set x(v) { this.y = v }}; o.x = 4; o.y + o.x", "11"},
        {"var o = {x: 1, get x() { return 5 }}; o.x = 3; o.x", "5"},
        {"({get x() { return 5 }, x: 1}).x", "1"},
        {"var p = {q: 9}; ({__proto__: p}).q", "9"},
        {"var s = {a: 1, b: 2}; var o = {...s, c: 3, ...null, ...undefined}; o.a + o.b + o.c", "6"},
        {"var n = 0; var s = {get g() { n++; return 1 }}; var o = {...s}; n * 10 + o.g", "11"},
        {"var k = 'dyn'; ({[k + 1]: 4}).dyn1", "4"},
        {"({f: function () {}}).f.name", "'f'"},
    };
    for (const Case& c : cases) {
        std::string got = run(c.src);
        if (std::string(c.want).find('?') != std::string::npos) {
            EXPECT_EQ(got.substr(0, 16), std::string(c.want).substr(0, 16)) << c.src;
        } else {
            EXPECT_EQ(got, c.want) << c.src;
        }
    }
    // {__proto__: null} has no prototype; {__proto__: 5} keeps Object.prototype and makes no property.
    lex::lex_set_utf8(lexer, reinterpret_cast<const uint8_t*>("({__proto__: null})"), 19);
    uint32_t prog = parse::parse_program(parser, 0);
    Result<uint64_t> r = interp::run_program(realm, prog, realm->global_env);
    ASSERT_TRUE(r.ok());
    ASSERT_NE(val::as_obj(r.value), nullptr);
    EXPECT_EQ(val::as_obj(r.value)->proto, nullptr);
    lex::lex_set_utf8(lexer, reinterpret_cast<const uint8_t*>("({__proto__: 5})"), 16);
    prog = parse::parse_program(parser, 0);
    r = interp::run_program(realm, prog, realm->global_env);
    ASSERT_TRUE(r.ok());
    JsObj* o = val::as_obj(r.value);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->proto, val::realm_proto(realm, val::PROTO_OBJECT));
    EXPECT_EQ(val::obj_key_count(o), 0u);
}

// Spread takes the values one at a time through the iterator protocol.
TEST_F(Eval, SpreadIterates) {
    const Case cases[] = {
        {"var k = 0; var it = {[ITER]() { return this }, next() { k++; return {done: k > 3, value: k} }};"
         "var a = [...it]; a.length * 10 + a[2]",
         "33"},
        {"var k = 0; var it2 = {[ITER]() { return this }, next() { k++; return {done: k > 2, value: k} }};"
         "function sum(a, b, c) { return a + b + (c === undefined) } sum(...it2)",
         "4"},
        {"var bad = {[ITER]() { return this }, next() { return 5 }}; [...bad]", "throw TypeError: ?"},
        {"var log = ''; var t = {[ITER]() { return this }, next() { throw 7 }, return() { log += 'r' }};"
         "try { [...t] } catch (e) { log += e } log",
         "'7'"},
    };
    for (const Case& c : cases) {
        std::string got = run(c.src);
        if (std::string(c.want).find('?') != std::string::npos) {
            EXPECT_EQ(got.substr(0, 16), std::string(c.want).substr(0, 16)) << c.src;
        } else {
            EXPECT_EQ(got, c.want) << c.src;
        }
    }
    // An endless iterator spread into an array or a call ends with the budget, not a hang.
    const char* endless = "var inf = {[ITER]() { return this }, next() { return {done: false, value: 1} }};";
    EXPECT_EQ(run(std::string(endless) + "[...inf]", 20000).substr(0, 16), "throw RangeError");
    EXPECT_EQ(run("(function () {})(...inf)", 20000).substr(0, 16), "throw RangeError");
}

TEST_F(Eval, BlocksAndScopes) {
    const Case cases[] = {
        {"{ let z = 1; } typeof z", "'undefined'"},
        {"let z2 = 1; { let z2 = 2; } z2", "1"},
        {"{ var v1 = 3; } v1", "3"},
        {"var s = 0; for (let i = 0; i < 4; i++) s += i; s", "6"},
        {"var w = 0; while (w < 5) w++; w", "5"},
        {"out: { 1; break out; }", "1"},
        {"try { throw 1 } catch (e) { e + 1 }", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

TEST_F(Eval, Templates) {
    const Case cases[] = {
        {"var x = 3; `a${x}b${x + 1}`", "'a3b4'"},
        {"``", "''"},
        {"`${'x'}`", "'x'"},
        {"function t(s, a, b) { return s.length + ':' + s[0] + s[1] + s.raw[2] + a + b } t`x${1}y${2}\\n`",
         "'3:xy\\n12'"},
        {"function t(s) { return s } function g() { return t`x` } g() !== g()", "true"},
        {"function t(s) { return (s[0] === undefined) + s.raw[0] } t`\\unicode`", "'true\\unicode'"},
        {"var o = {v: 6, t(s, a) { return this.v + a }}; o.t`${1}`", "7"},
        // Template objects and their raw strings are frozen.
        {"function t(s) { s[0] = 'x'; s.raw = 1; s.raw[0] = 'y'; s.n = 2; return s[0] + s.raw[0] + s.length + s.n } t`a`",
         "'aa1undefined'"},
        {"function t(s) { 'use strict'; s[0] = 'x' } t`a`", "throw TypeError: Cannot assign to read only property 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

TEST_F(Eval, BudgetEndsEndlessLoops) {
    EXPECT_EQ(run("while (true) {}", 5000).substr(0, 16), "throw RangeError");
    EXPECT_EQ(run("for (;;) {}", 5000).substr(0, 16), "throw RangeError");
    EXPECT_EQ(run("do {} while (1)", 5000).substr(0, 16), "throw RangeError");
    EXPECT_EQ(run("var n = 0; for (;;) { n++; if (n > 1e9) break }", 5000).substr(0, 16), "throw RangeError");
    // Every call takes a step too: the budget ends this before the call-depth limit would.
    EXPECT_EQ(run("function f() { return f() } f()", 1000).substr(0, 16), "throw RangeError");
    EXPECT_EQ(interp::ctx_budget_left(realm), 0u);
}

TEST_F(Eval, RunawayRecursionEndsInRangeError) {
    // A collection at every allocation scans the whole deep stack each time: keep it shallow then.
    bool stress = getenv("TAMREL_GC_STRESS") != nullptr;
    if (stress) interp::ctx_set_max_depth(realm, 300);
    EXPECT_EQ(run("function f() { f() } f()").substr(0, 16), "throw RangeError");
    // Nested deeper than the call-depth limit through getters and constructors alike.
    EXPECT_EQ(run("var o = {get x() { return this.x }}; o.x").substr(0, 16), "throw RangeError");
    EXPECT_EQ(run("function C() { new C() } new C()").substr(0, 16), "throw RangeError");
    // With the call-depth limit out of the way the native stack check alone ends it (too slow
    // with a collection at every allocation, so that run leaves it out).
    if (!stress) {
        interp::ctx_set_max_depth(realm, 100000000);
        EXPECT_EQ(run("function f() { f() } f()").substr(0, 16), "throw RangeError");
        EXPECT_EQ(run("var o = {get x() { return this.x }}; o.x").substr(0, 16), "throw RangeError");
    }
    // A left-leaning expression far deeper than the stack holds: an answer or the RangeError.
    std::string deep = "var one = 1; one";
    for (int i = 0; i < 200000; i++) deep += "+one";
    std::string got = run(deep);
    printf("deep expression: %s\n", got.c_str());
    EXPECT_TRUE(got == "200001" || got.substr(0, 16) == "throw RangeError" || got == "!parse") << got;
    // The realm still works afterwards.
    EXPECT_EQ(run("1 + 1"), "2");
}

TEST(EvalNumbers, F64ToUint16Wraps) {
    const std::pair<double, uint64_t> cases[] = {
        {-1, 65535},      {65536, 0},          {65537.9, 1},          {-0.5, 0}, {-65537, 65535},
        {70000.5, 4464},  {4294967295.0, 65535}, {1e20, 0},           {0, 0},
    };
    for (auto [x, want] : cases) EXPECT_EQ(interp::f64_to_uint16(x), want) << x;
    EXPECT_EQ(interp::f64_to_uint16(__builtin_nan("")), 0u);
    EXPECT_EQ(interp::f64_to_uint16(__builtin_inf()), 0u);
    EXPECT_EQ(interp::f64_to_uint16(-__builtin_inf()), 0u);
}

TEST_F(Eval, LiteralsWithoutTheirLibraries) {
    // Without a RegExp engine a regular-expression literal is a SyntaxError, without the BigInt
    // library a BigInt literal throws the TypeError of the BigInt operations.
    EXPECT_EQ(run("var n = 0; while (n < 3) { n++; try { /x/ } catch (e) {} } n"), "3");
    EXPECT_EQ(run("10n"), "throw TypeError: BigInt not supported");
}

}  // namespace

// Only an anonymous function or class written as the initialiser takes the binding's name; a
// comma expression yielding one does not.
TEST_F(Eval, NamesFollowTheInitialisersForm) {
    const Case cases[] = {
        {"var a = (0, function () {}); a.name", "''"},
        {"var b = (function () {}); b.name", "'b'"},
        {"var c; c = (0, () => {}); c.name", "''"},
        {"var d = class {}; d.name", "'d'"},
        {"var [e = class {}] = []; e.name", "'e'"},
        {"var {g = class {}} = {}; g.name", "'g'"},
        {"var [h = (0, class {})] = []; h.name", "''"},
        {"var k = class { static name() { return 1 } }; typeof k.name", "'function'"},
        {"var o = {p: (0, function () {}), q: function () {}}; o.p.name + '/' + o.q.name", "'/q'"},
        {"class C { f = (0, function () {}); g = () => {} } var i = new C(); i.f.name + '/' + i.g.name", "'/g'"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// A read-modify-write of a name goes through the one reference it resolved to, even when the read
// deletes the with object's property; an update of null[k] fails before k is converted.
TEST_F(Eval, ReadModifyWriteKeepsItsReference) {
    const Case cases[] = {
        {"var r = (function () { var x = 0; var s = {get x() { delete this.x; return 2 }};"
         " with (s) { x ^= 3 } return s.x + '/' + x })(); r", "'1/0'"},
        {"var r = (function () { var x = 0; var s = {get x() { delete this.x; return 2 }};"
         " with (s) { x++ } return s.x + '/' + x })(); r", "'3/0'"},
        {"var o = {x: 0}, i = {get x() { delete this.x; return 2 }}; with (o) with (i) --x; i.x + '/' + o.x", "'1/0'"},
        {"var k = {toString() { throw 1 }}; var b = null; try { b[k]++ } catch (e) { typeof e }", "'object'"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// with hides the names its object's Symbol.unscopables marks; a binding deleted while that is read
// reads as undefined (a ReferenceError in strict code, where writes fail likewise).
TEST_F(Eval, WithHonoursUnscopables) {
    const Case cases[] = {
        {"var x = 'outer'; var o = {x: 'inner', [UNSCOPABLES]: {x: true}}; with (o) { x }", "'outer'"},
        {"var y = 1; var o = {y: 2, [UNSCOPABLES]: {y: false}}; with (o) { y }", "2"},
        {"var z = 0; var o = {z: 5, [UNSCOPABLES]: {z: 1}}; with (o) { z = 7 } z + '/' + o.z", "'7/5'"},
        {"var n = 0; var e = {b: 3, get [UNSCOPABLES]() { n++; delete e.b; return null }};"
         " var r; with (e) { r = b } n + '/' + r", "'1/undefined'"},
        {"var o = {get [UNSCOPABLES]() { throw 9 }, q: 1}; try { with (o) q } catch (e) { e }", "9"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// Object spread copies own enumerable properties only, symbol keys included, as an object
// pattern's rest does.
TEST_F(Eval, ObjectSpreadCopiesDataProperties) {
    const Case cases[] = {
        {"var s = {}; var o = {a: 1, [ITER]: 2}; var c = {...o}; c.a + c[ITER]", "3"},
        {"var o = {get g() { return 4 }}; var c = {...o}; c.g", "4"},
        {"var o = {a: 1, [UNSCOPABLES]: 5}; var {a, ...r} = o; r[UNSCOPABLES] + '/' + r.a", "'5/undefined'"},
        {"var c = {...null, ...undefined, ...1}; var n = 0; for (var k in c) n++; n", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// Parameter initialisers see the arguments object; a parameter or body function named arguments
// takes the binding over afterwards.
TEST_F(Eval, ParameterInitialisersSeeArguments) {
    const Case cases[] = {
        {"function f(x = arguments[1]) { return x } f(undefined, 7)", "7"},
        {"var o = {m(a, b = arguments.length) { return b }}; o.m(1)", "1"},
        {"var g; function h(x = g = arguments) { function arguments() {} return typeof arguments } h() + g.length",
         "'function0'"},
        {"function k(a = 1, arguments) { return arguments } k(0, 5)", "5"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// A write to super.x runs the prototype's setter or lands on this, the key evaluated once.
TEST_F(Eval, SuperPropertyWrites) {
    const Case cases[] = {
        {"class B { m() { super.x = 8; return this.x } } B.prototype.m()", "8"},
        {"class P { set x(v) { this.y = v } } class Q extends P { m() { super.x = 3; return this.y } } new Q().m()",
         "3"},
        {"class P2 {} P2.prototype.v = 1; class Q2 extends P2 { m() { super.v += 4; return this.v + '/' + P2.prototype.v } }"
         " new Q2().m()", "'5/1'"},
        {"var n = 0; class R { m() { super[n++] = 1; super[n++] ||= 2; return n } } new R().m()", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// An object returned by a parent constructor becomes the derived instance, with the derived
// class's fields, also through a default constructor.
TEST_F(Eval, ParentConstructorsMayReplaceThis) {
    const Case cases[] = {
        {"var o = {}; class A { constructor() { return o } } class B extends A { constructor() { super(); this.q = 2 } }"
         " var b = new B(); (b === o) + '/' + o.q", "'true/2'"},
        {"var o2 = {}; class A2 { constructor() { return o2 } } class C2 extends A2 { f = 3 } var c = new C2(); (c === o2) + '/' + o2.f",
         "'true/3'"},
        {"class A3 { constructor() { return 1 } } class D3 extends A3 {} new D3() instanceof D3", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// Parameters with initialisers are all in their temporal dead zone until bound, left to right.
TEST_F(Eval, ParametersMeetTheirDeadZone) {
    const Case cases[] = {
        {"var x = 0; function f(x = x) {} try { f(); 'no' } catch (e) { 'caught' }", "'caught'"},
        {"function g(a = b, b) {} try { g(); 'no' } catch (e) { 'caught' }", "'caught'"},
        {"function h(a, b = a + 1) { return b } h(2)", "3"},
        {"function k([a] = [1], {b} = {b: a}) { return a + b } k()", "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// An anonymous class has its binding's name while its static elements run.
TEST_F(Eval, ClassesAreNamedBeforeTheirStatics) {
    const Case cases[] = {
        {"var seen; var C = class { static f = (seen = this.name) }; seen", "'C'"},
        {"var seen; var [D = class { static f = (seen = this.name) }] = []; seen", "'D'"},
        {"var seen; var o = {E: class { static f = (seen = this.name) }}; seen + '/' + o.E.name", "'E/E'"},
        {"var F = class { static name() { return 1 } }; typeof F.name", "'function'"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// A function body's hoisting is planned on its first call and replayed on later ones: every
// case calls its function twice (or more) and must see the bindings the walk makes each time.
TEST_F(Eval, HoistingPlansBindAsTheWalk) {
    const Case cases[] = {
        // var in nested statements, let/const/class of the body, functions made per call.
        {"function h1(a) { if (a) { var y = 1 } for (var i = 0; i < 1; i++) {} try { var t } catch (e) { var u }"
         " finally { var w } switch (a) { case 1: var s = 2 } return typeof y + y + i + t + u + w + s }"
         " h1(1) + '|' + h1(0) + '|' + h1(1)",
         "'number11undefinedundefinedundefined2|undefinedundefined1undefinedundefinedundefinedundefined|"
         "number11undefinedundefinedundefined2'"},
        {"function h2() { var {p, q: [r, ...s]} = {p: 1, q: [2, 3, 4]}; return p + r + s.length }"
         " '' + h2() + h2()", "'55'"},
        {"function h3() { return g() + (typeof C) + L; function g() { return 'g' } class C {} let L = 1 } h3()",
         "throw ReferenceError: ?"},
        {"function h3b() { var L = 1; class C {} return g() + typeof C + L; function g() { return 'g' } }"
         " h3b() + h3b()", "'gfunction1gfunction1'"},
        {"function h4() { function g() { return 1 } var g; return typeof g } h4() + h4()", "'functionfunction'"},
        {"function h5(a) { var a; return a } '' + h5(7) + h5(8)", "'78'"},
        {"function h6(a) { function a() {} return typeof a } h6(1) + h6(2)", "'functionfunction'"},
        {"function h7() { var arguments; return arguments.length } '' + h7(1, 2) + h7(3)", "'21'"},
        {"function h8() { return typeof q; { function q() {} } } h8() + h8()", "'undefinedundefined'"},
        // Each call gets its own functions and dead zones.
        {"function h9() { return f; function f() {} } h9() !== h9()", "true"},
        {"function h10(x) { if (x) return k; let k = 1; return k } h10(0); h10(0); h10(1)", "throw ReferenceError: ?"},
        {"function h11() { var r = []; for (var i = 0; i < 3; i++) { let j = i; r[i] = () => j } return r[2]() }"
         " '' + h11() + h11()", "'22'"},
        // A body with more names than fit inline.
        {"function h12() { var a = 1, b = 2, c = 3, d = 4, e = 5, f = 6; return a + b + c + d + e + f }"
         " '' + h12() + h12()", "'2121'"},
    };
    expect_answers(cases);
}

// Identifier nodes remember the slot their name was last found in; a name met in another
// environment, or nearer than before, must still resolve as the scan would.
TEST_F(Eval, SlotHintsFollowTheirEnvironments) {
    const Case cases[] = {
        {"function mk1(a, b) { return function () { return a + b } } var f1 = mk1(1, 2), g1 = mk1(10, 20);"
         " '' + f1() + g1() + f1()", "'3303'"},
        {"function bl2(c) { var r = 0; { let q = 1; r += q } if (c) { let q = 5; r += q; q++ } return r }"
         " '' + bl2(0) + bl2(1) + bl2(0)", "'161'"},
        {"var o3 = {}; var v3 = 'global'; function w3() { with (o3) { return v3 } } var r3 = w3(); o3.v3 = 'with';"
         " r3 + '/' + w3()", "'global/with'"},
        {"function sh4(x) { var y = x; { let x = 2; y += x } return y + x } '' + sh4(1) + sh4(3)", "'48'"},
        {"function ls5() { let z = 0; for (let i = 0; i < 3; i++) { let z2 = i; z += z2 } return z } '' + ls5() + ls5()",
         "'33'"},
        {"function pa6(a, b, c, d, e, f) { f = a + e; return f } '' + pa6(1, 0, 0, 0, 2) + pa6(3, 0, 0, 0, 4)", "'37'"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// The busiest callers test the frequent node kinds before eval_node's switch; these cases reach
// each of them with something unusual: a pending completion, a throw in an operand, an optional
// chain, a getter.
TEST_F(Eval, SiteDispatchAnswersAsTheSwitch) {
    const Case cases[] = {
        {"var o1 = {get v() { return 2 }}; var n1 = 0; for (var i1 = 0; i1 < o1.v; i1++) n1 += o1.v; n1", "4"},
        {"var a2 = [1, 2, 3]; var k2 = 1; a2[k2] + a2[k2 + 1]", "5"},
        {"var c3 = 0; while (true) { if (c3++ > 2) break; } c3", "4"},
        {"function f4() { return 1; throw 2 } f4()", "1"},
        {"function f5() { for (;;) { return 7 } } f5()", "7"},
        {"var x6 = null; x6?.y.z", "undefined"},
        {"var o7 = {m() { return this.v }, v: 3}; o7.m() + o7?.m()", "6"},
        {"function t8() { throw 'r' } var r8; try { 1 + t8() } catch (e) { r8 = e } r8", "'r'"},
        {"var r9 = 0; lbl: for (var i9 = 0; i9 < 3; i9++) { for (;;) { r9++; continue lbl } } r9", "3"},
        {"1; undefined;", "1"},
        {"var q10 = 1 ? 'a' : 'b'; q10 + (0 || 'c') + (null ?? 'd')", "'acd'"},
        {"function d11(n) { return n ? d11(n - 1) : 0 } d11(100000)", "throw RangeError: ?"},
    };
    expect_answers(cases);
}

// Tests of if, ?: and loops compare two numbers without making the boolean, small integers as
// integers; anything else takes the full comparison once, left operand first.
TEST_F(Eval, TestsAnswerAsTheirComparison) {
    const Case cases[] = {
        {"var n1 = 0; for (var i1 = -3; i1 <= 3; i1++) if (i1 < 0) n1++; n1", "3"},
        {"var a2 = -4503599627370496, b2 = 4503599627370495; (a2 < b2 ? 'y' : 'n') + (b2 > a2 ? 'y' : 'n')", "'yy'"},
        {"var z3 = 0 / 0; (z3 < 1 ? 'a' : '') + (z3 >= z3 ? 'b' : '') + (z3 != z3 ? 'c' : '')", "'c'"},
        {"var p4 = 0, q4 = -0; (p4 === q4 ? 'e' : '') + (p4 <= q4 ? 'l' : '') + (p4 < q4 ? 'x' : '')", "'el'"},
        {"var h5 = 0.5, k5 = 1; (h5 < k5 ? 1 : 0) + (k5 <= h5 ? 10 : 0)", "1"},
        {"var c6 = 0; while ('b' > 'a' && c6 < 3) c6++; c6", "3"},
        {"var log7 = ''; var o7 = {valueOf() { log7 += 'o'; return 2 }}, u7 = {valueOf() { log7 += 'u'; return 1 }};"
         " (o7 > u7 ? 'gt' : 'le') + log7", "'gtou'"},
        {"var n8 = null, d8; (n8 == d8 ? 1 : 0) + (n8 === d8 ? 10 : 0) + (n8 >= 0 ? 100 : 0) + (d8 >= 0 ? 1000 : 0)", "101"},
        {"var s9 = '10'; (s9 < 9 ? 'n' : 'y') + (s9 == 10 ? 'e' : 'x') + (s9 === 10 ? 's' : '-')", "'ye-'"},
        {"var i10 = 0; do { i10 += 2 } while (i10 < 7); i10", "8"},
        {"function t11() { throw 'x' } var r11; try { if (t11() < 1) r11 = 1 } catch (e) { r11 = e } r11", "'x'"},
        {"var w12 = 0; for (var j12 = 0; j12 < 10; j12 += 0.5) w12++; w12", "20"},
    };
    expect_answers(cases);
}

// Calls of script functions take their arguments from the native stack and bind simple
// parameters straight into the new environment; each case must answer as the vector path does.
TEST_F(Eval, DirectCallsAnswerAsTheVectorPath) {
    const Case cases[] = {
        {"function f1(a, b, c) { return '' + a + b + c } f1(1) + f1(1, 2, 3, 4)", "'1undefinedundefined123'"},
        {"function f2(a, b) { var a; return a + b } f2(1, 2) + f2(3) !== f2(3)", "true"},
        {"function f3(a) { a = 9; return arguments[0] + arguments.length } f3(1, 2)", "11"},
        {"function f4(a, ...r) { return r.length + a } f4(1, 2, 3) + f4(5)", "8"},
        {"function f5(a, b) { return a + b } var x5 = [3, 4]; f5(...x5) + f5(1, ...x5)", "11"},
        {"function f6(a, b, c, d, e, f, g, h, i, j) { return a + j + arguments.length }"
         " f6(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", "21"},
        {"function f7(a, b, c, d, e) { var s = a + b + c + d + e; return s } f7(1, 2, 3, 4, 5)", "15"},
        {"function f8(a, b = a + 1) { return b } f8(4)", "5"},
        {"function f9() { return this === undefined } f9()", "false"},
        {"function g10() { 'use strict'; return this === undefined } g10()", "true"},
        {"class C11 {} C11()", "throw TypeError: ?"},
        {"function d12(n) { return n == 0 ? 0 : 1 + d12(n - 1) } d12(200)", "200"},
        {"var o13 = {get f() { return function (a) { return a * 2 } }}; o13.f(21)", "42"},
        {"function t14() { throw 'z' } function c14(a, b) { return 1 } var r14; try { c14(1, t14()) } catch (e) { r14 = e } r14", "'z'"},
        {"var n15 = 0; function k15(a) { return a } try { k15(n15++, undefinedName15) } catch (e) {} n15", "1"},
        {"function m16(a, b, c, d) { var e = 5, f = 6; return a + b + c + d + e + f } m16(1, 2, 3, 4)", "21"},
        {"function a17(x) { return function () { return x } } a17(7)()", "7"},
        // new takes its arguments the same way.
        {"function P18(x, y) { this.x = x; this.y = y } var p18 = new P18(1, 2); p18.x + p18.y", "3"},
        {"function Q19() { return {v: 5} } new Q19(1).v", "5"},
        {"function R20() { return 5 } typeof new R20()", "'object'"},
        {"function T21() { return new.target === T21 } new T21() instanceof T21", "true"},
        {"var ar22 = () => 1; new ar22(1)", "throw TypeError: ?"},
        {"function U23() {} U23.prototype = 3; var u23 = new U23(); u23 instanceof U23", "throw TypeError: ?"},
        {"function V24(a, b) { this.s = a + b } var v24 = [1, 2]; new V24(...v24).s", "3"},
        {"function W25(a, b, c, d, e, f, g, h, i) { this.n = arguments.length } new W25(1, 2, 3, 4, 5, 6, 7, 8, 9).n", "9"},
        {"function X26(t) { throw t } var r26; try { new X26('q') } catch (e) { r26 = e } r26", "'q'"},
        {"class K27 { constructor(a) { this.a = a } } new K27(4).a", "4"},
    };
    expect_answers(cases);
}

// Bitwise operators on numbers answer small integers at once, doubles converted by ToInt32;
// anything else takes binary_op.
TEST_F(Eval, BitwiseShortcutsAnswerAsTheFullPaths) {
    const Case cases[] = {
        {"var a1 = -1; (a1 >>> 0) + '/' + (a1 >>> 28) + '/' + (a1 >> 28) + '/' + (a1 << 31)", "'4294967295/15/-1/-2147483648'"},
        {"var b2 = 4294967296 + 5; (b2 | 0) + (b2 & 7) + (b2 ^ 1)", "14"},
        {"var c3 = 2.9, d3 = -2.9; (c3 | 0) + '/' + (d3 | 0) + '/' + (d3 >>> 30)", "'2/-2/3'"},
        {"var n4 = 0 / 0, i4 = 1 / 0; (n4 | 0) + (i4 & 1) + (-i4 >> 1)", "0"},
        {"var e5 = 1e20; (e5 | 0) + '/' + (e5 >>> 0)", "'1661992960/1661992960'"},
        {"var s6 = 33; (1 << s6) + (1 << -1)", "-2147483646"},
        {"var x7 = 0x7fffffff; x7 += 1; (x7 | 0) + '/' + ((x7 * 2) >>> 1)", "'-2147483648/0'"},
        {"var o8 = {valueOf() { return 6 }}; (o8 & 3) + ('12' | 1) + (true << 2) + (null ^ 5)", "24"},
        {"var log9 = ''; var p9 = {valueOf() { log9 += 'p'; return 1 }}, q9 = {valueOf() { log9 += 'q'; return 2 }};"
         " (p9 | q9) + log9", "'3pq'"},
        {"var m10 = 5; m10 &= 3; m10 |= 8; m10 ^= 2; m10 <<= 2; m10 >>= 1; m10 >>>= 1; m10", "11"},
        {"var u11; u11 |= 1; u11", "1"},
        {"var r12 = -0; 1 / (r12 | 0) > 0", "true"},
        {"var z13 = 1n; z13 & 1", "throw TypeError: ?"},
    };
    expect_answers(cases);
}

// Operands that are names or literals are read inline by the operators through the name's slot
// hint; each case makes the hint meet what the full walk decides otherwise (a nearer declaration,
// a binding object, a dead zone, a mapped parameter).
TEST_F(Eval, LeafOperandsAnswerAsTheFullPaths) {
    const Case cases[] = {
        {"function f1() { var s = '', y = 'o'; for (var i = 0; i < 2; i++) { with (i ? {y: 'w'} : {}) s += y + 1 } return s } f1()",
         "'o1w1'"},
        {"function o2() { let a = 1; { let b = 2; { let c = 3; { let d = 4; { let e = 5; return a * 10 + b + c - d + e } } } } } o2()", "16"},
        {"var w3 = {v3: 7}; function f3() { var v3 = 1, s = 0; for (var i = 0; i < 2; i++) { s = s * 10 + v3 * 1;"
         " if (i == 0) { with (w3) { s = s * 10 + v3 * 1 } } } return s } f3()", "171"},
        {"function f4() { var s = 0; for (var i = 0; i < 2; i++) { with ({i: 10}) s = s + i * 1 } return s } f4()", "20"},
        {"function f5() { { let r = x5 + 1; let x5 = 1; return r } } f5()", "throw ReferenceError: ?"},
        {"function f6(a) { arguments[0] = 5; return a + 1 } f6(1)", "6"},
        {"function f7(a) { 'use strict'; arguments[0] = 5; return a + 1 } f7(1)", "2"},
        {"function f8() { var d = 0.5, s = 'x'; return (d * 3) + s + (d < 1) + (s < 'y') } f8()", "'1.5xtruetrue'"},
        {"function f9() { var t = 0; for (let i = 0; i < 3; i++) { let j = i * 2; t = t * 10 + j + i } return t } f9()", "36"},
        {"function mk10() { var n = 2; return function (m) { return n * m + 1 } } var c10 = mk10(); c10(3) + c10(4)", "16"},
        {"function f11(x) { var o = {valueOf() { return 4 }}; return o * x + (x < o) } f11(2)", "9"},
        {"var g12 = 3; function f12() { return g12 * 2 + g12 } f12()", "9"},
        {"function f13() { var u; return (u + 1) + '/' + (null * 2) + '/' + (u < 1) } f13()", "'NaN/0/false'"},
        // Elements of plain arrays: holes, the ends, other keys and other objects take the full read.
        {"function f14() { var a = [1, , 3], s = ''; for (var i = 0; i < 3; i++) s = s + a[i]; return s + (a[1] * 1) } f14()",
         "'1undefined3NaN'"},
        {"function f15() { var a = [1, 2], i = 2, j = -1; return a[i] + '/' + a[j] + '/' + (a[0] + a[1]) } f15()",
         "'undefined/undefined/3'"},
        {"function f16() { var o = {0: 5, length: 1}, a = [4, 5], k = 0.5 + 0.5, z = 0; return o[z] * 2 + a[k] } f16()", "15"},
        {"function f17() { var a = [1, 2], i = 1; a.length = 1; return '' + (a[i] * 1) + (a[0] < a[i]) } f17()", "'NaNfalse'"},
        {"function f18() { var t = 'abc', i = 1, a = ['x', 2.5]; return t[i] + 1 + a[0] + (a[i] * 2) } f18()", "'b1x5'"},
        {"function f19() { var a = [3, 4], s = 0; for (var i = 0; i < 2; i++) { s = s * 10 + a[i] * 1; a = [7, 8] } return s } f19()",
         "38"},
        {"function f20() { var a = [{valueOf() { return 6 }}], i = 0; return a[i] * 2 } f20()", "12"},
        // ++ and -- as operands and as element keys: the step happens once, also where the read
        // past the end, at a hole or of another object takes the full path.
        {"function f21() { var a = [1, , 3], i = -1, s = ''; while (i < 3) s = s + (a[++i] * 2) + i; return s } f21()",
         "'20NaN162NaN3'"},
        {"function f22() { var a = [5, 6], i = 0, j = 2; return a[i++] + a[i++] * 10 + '/' + (a[j--] * 1) + a[j--] + '/' + i + j } f22()",
         "'65/NaN6/20'"},
        {"function f23() { var o = {0: 1, 1: 2}, i = 0; return o[i++] + o[i++] * 3 + i } f23()", "9"},
        {"function f24() { var a = [1, 2], i = 'x'; return '' + (a[i++] * 1) + i } f24()", "'NaNNaN'"},
        {"function f25() { var a = [1, 2], i = 0.5, r = (a[++i] * 4) + i; return (r !== r) + '/' + i } f25()", "'true/1.5'"},
        {"function f26(i) { var a = [7, 8, 9]; i++; return a[i++] + a[--i] + arguments[0] } f26(0)", "17"},
        {"function f27() { var n = 3, s = 0; while (--n >= 0) s = s * 10 + n + (n-- * 0); return s + '/' + n } f27()",
         "'20/-2'"},
        {"function f28() { var i = 4503599627370495; return (i++ + 0) + '/' + (++i - i) } f28()", "'4503599627370495/0'"},
        {"function f29() { const k = 1; return k++ + 1 } f29()", "throw TypeError: ?"},
        // Element stores with leaf operands: own elements, holes, appends, other keys, other objects.
        {"function f35() { var a = [1, 2, 3], i = 0; a[i++] = i; a[i] = a[i] * 10; a[++i] = i; return a[0] + ',' + a[1] + ',' + a[2] + i } f35()",
         "'1,20,22'"},
        {"function f36() { var b = [], j = 0; b[j] = 1; b[j + 1] = 2; j = 5; b[j] = 3; return b.length + '/' + b[4] + '/' + b[5] } f36()",
         "'6/undefined/3'"},
        {"function f37() { var a = [1, 2], i = -1, k = 'x'; a[i] = 3; a[k] = 4; return a[-1] + '/' + a.x + '/' + a.length } f37()",
         "'3/4/2'"},
        {"function f38() { var o = {}, i = 0; o[i++] = 5; o[i] = 6; return o[0] + o[1] + i } f38()", "12"},
        {"function f39() { var a = [0, 0, 0], i = 0; a[i++] = a[i++] + 5; return a[0] + ',' + a[1] + ',' + i } f39()", "'5,0,2'"},
        // && and || as tests: each side once, the right only when needed, any value's truth.
        {"function f40() { var s = '', n = 0; function t(v) { s += v; return v } for (var i = 0; i < 3; i++) {"
         " if (t(i) && t(i - 1)) n++; if (t('') || t(i * 2)) n += 10; while (t(0) && t(1)) {} } return s + '/' + n } f40()",
         "'00010202140/21'"},
        {"function f41() { var o = {}, a = null, n = 0; if (o && 'x') n++; if (a || 0 || 0 / 0) n += 10; if (a || 'y' && !a) n += 100; return n } f41()",
         "101"},
        {"function f42() { var n = 0; if (n && undefinedName) n = 5; if (n || undefinedName) n = 6; return n } f42()", "throw ReferenceError: ?"},
        // Keys that are sums or differences of two leaves.
        {"function f31() { var a = [1, , 3], s = '', i, one = 1; for (i = -1; i < 3; i++) s = s + (a[i + one] * 2) + (a[i - one] * 1);"
         " return s } f31()", "'2NaNNaNNaN61NaNNaN'"},
        {"function f32() { var a = [4, 5], i = '0', j = 0.5; return (a[i + 1] * 1) + '/' + (a[j + j] * 1) + '/' + (a[1 - 1] * 1) } f32()",
         "'NaN/5/4'"},
        {"function f33() { var o = {1: 9}, i = 0; return o[i + 1] * 2 } f33()", "18"},
        {"function f34() { var a = [1], b = 4503599627370495; return '' + (a[b + b] * 1) + (a[b - b] * 1) } f34()", "'NaN1'"},
        {"function f30() { var a = [1, 2, 3], i = 0; a[i++] = a[i++] + a[i++] * 10; return a[0] + ',' + a[1] + ',' + a[2] + i } f30()",
         "'32,2,33'"},
    };
    expect_answers(cases);
}

// Static member reads remember where they found their property; each case changes what the
// hint saw (shadowing, deletion, accessors, another prototype, lazy function parts) between reads
// of one site.
TEST_F(Eval, MemberHintsAnswerAsTheFullRead) {
    const Case cases[] = {
        {"function r1(o) { return o.v } var p1 = {v: 1}, c1 = {__proto__: p1}; var a1 = r1(c1);"
         " c1.v = 2; var b1 = r1(c1); delete c1.v; a1 + '' + b1 + r1(c1)", "'121'"},
        {"function r2(o) { return o.v } var o2 = {v: 1, w: 2}; var a2 = r2(o2); delete o2.v; a2 + '' + r2(o2)", "'1undefined'"},
        {"function r3(o) { return o.v } var o3 = {v: 1}; var a3 = r3(o3); delete o3.v;"
         " o3.x = 5; o3.v = 7; a3 + '' + r3(o3)", "'17'"},
        {"function r4(o) { return o.v } var n4 = 0; var o4 = {v: 3}; var a4 = r4(o4);"
         " var g4 = {get v() { return ++n4 }}; a4 + '' + r4(g4) + r4(g4) + r4({__proto__: g4})", "'3123'"},
        {"function r5(o) { return o.v } var pa5 = {v: 'a'}, pb5 = {v: 'b'}; var s5 = '';"
         " for (var i5 = 0; i5 < 20; i5++) s5 += r5(i5 % 3 ? {__proto__: pa5} : {__proto__: pb5}); s5",
         "'baabaabaabaabaabaaba'"},
        {"function r6(o) { return o.v } var q6 = {v: 1}, m6 = {__proto__: q6}, k6 = {__proto__: m6}; var a6 = r6(k6);"
         " m6.v = 2; var b6 = r6(k6); q6.v = 3; a6 + '' + b6 + r6(k6)", "'122'"},
        {"function F7() {} function r7(o) { return o.prototype } var a7 = typeof r7(F7);"
         " function G7() {} a7 + (r7(G7) === r7(G7)) + (r7(G7) !== r7(F7))", "'objecttruetrue'"},
        {"function r8(o) { return o.name } function H8() {} var a8 = r8(H8); var J8 = function () {}; a8 + r8(J8)", "'H8J8'"},
        {"function r9(o) { return o.length } r9([1, 2]) + r9('abc') + r9({length: 4}) + r9(function (a, b) {})", "11"},
        {"class A10 { m() { return 'A' } } class B10 extends A10 { } class C10 extends B10 { m() { return 'C' } }"
         " function r10(o) { return o.m() } r10(new B10()) + r10(new C10()) + r10(new A10()) + r10(new B10())", "'ACAA'"},
        {"function r11(o) { return o.v } var o11 = {v: 1}; r11(o11); r11(null)", "throw TypeError: ?"},
        {"function r12(o) { return o.toString } var o12 = {}; r12(o12) === r12({})", "true"},
        {"function r13(o) { return o.v } var o13 = {v: 1}; var a13 = r13(o13); for (var i13 = 0; i13 < 40; i13++) o13['k' + i13] = i13;"
         " a13 + '' + r13(o13) + r13({k3: 0, v: 9})", "'119'"},
        // Writes: only an own writable data property is stored in place.
        {"function w14(o, x) { o.v = x } var o14 = {v: 0}; w14(o14, 1); var a14 = o14.v; delete o14.v; w14(o14, 2);"
         " a14 + '' + o14.v", "'12'"},
        {"function w15(o, x) { o.v = x } var log15 = ''; var s15 = {set v(x) { log15 += x }};"
         " var o15 = {v: 0}; w15(o15, 1); w15(s15, 2); w15({__proto__: s15}, 3); w15(o15, 4); log15 + o15.v", "'234'"},
        {"function w16(o, x) { 'use strict'; o.v = x } var g16 = {get v() { return 1 }}; var o16 = {v: 0};"
         " w16(o16, 5); w16(g16, 2)", "throw TypeError: ?"},
        {"function w17(o, x) { o.v = x; return o.v } var p17 = {v: 1}; var c17 = {__proto__: p17}; w17(p17, 2);"
         " w17(c17, 3) + '' + p17.v + c17.v", "'323'"},
        {"function P18(x) { this.x = x } var s18 = 0; for (var i18 = 0; i18 < 30; i18++) s18 += new P18(i18).x; s18", "435"},
        {"function w19(o) { o.k = 1; o.v = 2 } var o19 = {v: 0}; for (var i19 = 0; i19 < 20; i19++) w19(i19 % 2 ? o19 : {});"
         " o19.v + o19.k", "3"},
    };
    expect_answers(cases);
}

// Environments past their four inline slots keep the rest in vectors, scanned up to a limit and
// mapped beyond it; declarations, parameters shadowed by vars, repeated names, closures and
// function declarations answer the same on each side of the limit.
TEST_F(Eval, WideEnvironmentsAnswerAsNarrowOnes) {
    const Case cases[] = {
        {"function w1(a, b, c) { var d = a + 1, e = b + 2, f = c + 3, g = d + e, h = f + g, k = h + 1, l = k + "
         "2; return a + b + c + d + e + f + g + h + k + l } w1(1, 2, 3) + w1(1, 2, 3)",
         "128"},
        {"function w2(a, b, c, d, e, f) { var a, b = 7, g; var a = a + 1; return '' + a + b + c + d + e + f + "
         "g } w2(1, 2, 3, 4, 5, 6)",
         "'273456undefined'"},
        {"function w3() { var v0 = 0, v1 = 1, v2 = 2, v3 = 3, v4 = 4, v5 = 5, v6 = 6, v7 = 7, v8 = 8, v9 = 9, "
         "v10 = 10, v11 = 11, v12 = 12, v13 = 13, v14 = 14, v15 = 15, v16 = 16, v17 = 17, v18 = 18, v19 = 19, "
         "v20 = 20, v21 = 21, v22 = 22, v23 = 23, v24 = 24, v25 = 25, v26 = 26, v27 = 27, v28 = 28, v29 = 29; "
         "return (v0 + v1 + v2 + v3 + v4 + v5 + v6 + v7 + v8 + v9 + v10 + v11 + v12 + v13 + v14 + v15 + v16 + "
         "v17 + v18 + v19 + v20 + v21 + v22 + v23 + v24 + v25 + v26 + v27 + v28 + v29) + '/' + v29 } w3() + "
         "w3()",
         "'435/29435/29'"},
        {"function w4() { var v0 = 0, v1 = 1, v2 = 2, v3 = 3, v4 = 4, v5 = 5, v6 = 6, v7 = 7, v8 = 8, v9 = 9, "
         "v10 = 10, v11 = 11, v12 = 12, v13 = 13, v14 = 14, v15 = 15, v16 = 16, v17 = 17, v18 = 18, v19 = 19, "
         "v20 = 20, v21 = 21, v22 = 22, v23 = 23, v24 = 24, v25 = 25, v26 = 26, v27 = 27, v28 = 28, v29 = 29; "
         "function get() { return v28 * 2 + v3 } v28 += 1; return get() } w4()",
         "61"},
        {"function w5(x) { var v0 = 0, v1 = 1, v2 = 2, v3 = 3, v4 = 4, v5 = 5, v6 = 6, v7 = 7, v8 = 8, v9 = 9, "
         "v10 = 10, v11 = 11, v12 = 12, v13 = 13; with ({v12: 'w'}) { return v12 + v11 + x } } w5('!')",
         "'w11!'"},
        {"function w6() { var v0 = 0, v1 = 1, v2 = 2, v3 = 3, v4 = 4, v5 = 5, v6 = 6, v7 = 7, v8 = 8, v9 = 9, "
         "v10 = 10, v11 = 11, v12 = 12, v13 = 13, v14 = 14, v15 = 15, v16 = 16, v17 = 17, v18 = 18, v19 = 19, "
         "v20 = 20, v21 = 21, v22 = 22, v23 = 23, v24 = 24, v25 = 25; var v5 = 50; function v6() { return 6 } "
         "return v5 + v6() + v20 } w6()",
         "throw TypeError: ?"},
        {"function w7(n) { var t = 0, v0 = 0, v1 = 1, v2 = 2, v3 = 3, v4 = 4, v5 = 5, v6 = 6, v7 = 7, v8 = 8, "
         "v9 = 9, v10 = 10, v11 = 11; for (var i = 0; i < n; i++) { v9 += i; t += v9 } return t } w7(3) + "
         "w7(4)",
         "77"},
    };
    expect_answers(cases);
}

// An operator's value stored by a var initialiser, an assignment or a call argument (the paths
// that box its number once, for the store) is the operator's value: doubles, -0, integers past
// the small range, strings, conversions in order and throws that stop the store.
TEST_F(Eval, StoredOperatorsAnswerAsTheirValue) {
    const Case cases[] = {
        {"function s1(a, b) { var c = a * b, d = c - 1.5, e = d / 2; return '' + c + '/' + d + '/' + e } s1(3, 0.5)",
         "'1.5/0/0'"},
        {"function s2(a) { var z = a * 0; return 1 / z < 0 } s2(-4)", "true"},
        {"function s3(a) { var big = a * a; big = big + a; return big === 9223372037000250000 + a } s3(3037000500)",
         "true"},
        {"function s4(a, b) { var t = a + b; t = t + a; return t } s4('x', 2)", "'x2x'"},
        {"function s5(x, y) { return '' + x + '|' + y } s5(7 * 0.5, 1 - 3)", "'3.5|-2'"},
        {"function s6(n) { var r = 0; for (var i = 0; i < n; i++) r = (r + i * 3) % 7; return r } s6(100)", "3"},
        {"var log7 = ''; var o7 = {valueOf() { log7 += 'o'; return 4 }}; function s7(v) { var w = v - o7; return w + log7 } "
         "s7(o7)",
         "'0oo'"},
        {"var k8 = 5; function s8() { var q = 1; q = k8 + {valueOf() { throw 'no' }}; return q } "
         "try { s8() } catch (e) { e + k8 }",
         "'no5'"},
        {"function s9() { var q = 2; try { q = q + u9 } catch (e) { return q } } s9()", "2"},
        {"function s10(a) { var x; with ({x: 1}) { x = a + 0.5; var y = x * 2 } return '' + x + '/' + y } s10(1)",
         "'undefined/3'"},
        {"function s11(n) { return n < 2 ? n : s11(n - 1) + s11(n - 2) } s11(15)", "610"},
        {"function s12(a) { var o = {p: 0}, arr = [0, 0]; o.p = a * 0.5; arr[1] = a - 0.25; arr[0] = o.p + arr[1]; "
         "return '' + o.p + '/' + arr[0] + '/' + arr[1] } s12(3)",
         "'1.5/4.25/2.75'"},
        {"var got13; var o13 = {set p(v) { got13 = v }}; function s13(a) { o13.p = a * 3; return got13 } s13(0.5)",
         "1.5"},
        {"function s14(a) { var arr = [1]; try { arr[0] = a + {valueOf() { throw 'x' }} } catch (e) { return arr[0] + e } "
         "} s14(2)",
         "'1x'"},
    };
    expect_answers(cases);
}

// A for (let ...) loop copies its environment per iteration only where a closure could see the
// copies; each case makes a closure (in the body, the test, the update, the head, a class or an
// accessor) that tells them apart, or has none and must count the same.
TEST_F(Eval, ForLetCopiesOnlyWhereAClosureCanTell) {
    const Case cases[] = {
        // calls0 joins what each function of a list answers.
        {"function calls0(fs) { var s = ''; for (var k = 0; k < fs.length; k++) s += fs[k]() + ';'; return s } 1", "1"},
        {"var fs1 = []; for (let i = 0; i < 3; i++) fs1[fs1.length] = () => i; calls0(fs1)", "'0;1;2;'"},
        {"var fs2 = []; for (let i = 0; i < 3; i++, fs2[fs2.length] = () => i); calls0(fs2)", "'1;2;3;'"},
        {"var fs3 = []; for (let i = 0; (fs3[fs3.length] = () => i, fs3.length) < 3; i++); calls0(fs3)", "'0;1;2;'"},
        {"var g4; for (let i = 0, f = () => i; i < 3; i++) g4 = f; g4()", "0"},
        {"var cs6 = []; for (let i = 0; i < 2; i++) cs6[i] = class { m() { return i } }; new cs6[0]().m() + new cs6[1]().m()",
         "1"},
        {"var cs7 = []; for (let i = 0; i < 2; i++) cs7[i] = class { static s = i }; cs7[0].s + '/' + cs7[1].s", "'0/1'"},
        {"var s8 = 0; for (let i = 0; i < 10; i++) { if (i % 2) continue; s8 += i } s8", "20"},
        {"var fs9 = []; for (let i = 0; i < 2; i++) for (let j = 0; j < 2; j++) fs9[fs9.length] = () => i * 10 + j;"
         " calls0(fs9)", "'0;1;10;11;'"},
        {"var fs10 = []; for (let i = 0; i < 2; i++) { function g10() { return i } fs10[i] = g10 } calls0(fs10)", "'0;1;'"},
        {"var o11 = []; for (let i = 0; i < 2; i++) o11[i] = { get v() { return i } }; o11[0].v + '/' + o11[1].v", "'0/1'"},
        {"var s12 = ''; for (let i = 0, j = 5; i < j; i += 2, j--) { s12 += i + '' + j; i += 0 } s12", "'0524'"},
        {"for (let i13 = i13; ;) break", "throw ReferenceError: ?"},
        {"var s14 = ''; out14: for (let i = 0; i < 3; i++) { for (let j = 0; j < 3; j++) { if (j > i) continue out14;"
         " s14 += i + '' + j } } s14", "'001011202122'"},
        {"function f15() { var t = 0; for (let i = 0; i < 4; i++) { let j = i; t = t * 10 + j } return t } f15() + f15()",
         "246"},
    };
    expect_answers(cases);
}

// Locals, globals and arithmetic take shortcuts past the full name resolution and the boxing of
// intermediate numbers; each case is one the shortcut must hand back to the full path or get
// exactly right itself. The cases share one realm, so each declares names of its own.
TEST_F(Eval, ShortcutsAnswerAsTheFullPaths) {
    const Case cases[] = {
        // Negative zero never comes out of small-integer arithmetic.
        {"1 / (-4 % 2) < 0", "true"},
        {"1 / (0 * -5) < 0", "true"},
        {"var x1 = -3; x1 *= 0; 1 / x1 < 0", "true"},
        {"var m2 = -6, d2 = 3; 1 / (m2 % d2) < 0", "true"},
        {"var p3 = 6, q3 = 3; 1 / (p3 % q3) > 0", "true"},
        // Past the small-integer range the values are doubles.
        {"var x4 = 4503599627370495; x4++; x4 === 4503599627370496", "true"},
        {"var y5 = 4503599627370495; y5 += 1; y5 + 1 === 4503599627370497", "true"},
        {"var z6 = 3037000500; z6 * z6 === 9223372037000250000", "true"},
        {"var a7 = 0.1, b7 = 0.2; a7 + b7 === 0.30000000000000004", "true"},
        {"var n8 = 0 / 0; '' + (n8 < 1) + (n8 >= n8) + (n8 == n8) + (n8 != n8)", "'falsefalsefalsetrue'"},
        {"var p9 = 0, q9 = -0; '' + (p9 === q9) + (p9 <= q9)", "'truetrue'"},
        {"var s10 = 'a'; s10 += 1 + 2; s10 + (4 - 1) + 2", "'a332'"},
        // Conversions run once each, left operand first.
        {"var log11 = ''; var a11 = {valueOf() { log11 += 'a'; return 2 }}, b11 = {valueOf() { log11 += 'b'; return 3 }};"
         " (a11 * b11 - a11) + log11", "'4aba'"},
        {"var u12; u12 += 1; u12 !== u12", "true"},
        // A parameter shared with the arguments object, a constant, a dead zone.
        {"function f13(x) { x = 5; return arguments[0] } f13(1)", "5"},
        {"function g14(x) { x++; return arguments[0] } g14(1)", "2"},
        {"function h15(x) { x += 2; return arguments[0] } h15(1)", "3"},
        {"const c16 = 1; c16 += 1", "throw TypeError: ?"},
        {"const k17 = 1; k17++", "throw TypeError: ?"},
        {"let q18 = q18 + 1", "throw ReferenceError: ?"},
        {"let t19 = 1; { t19++; t19 *= 3 } t19", "6"},
        {"var nf20 = function self20() { self20 = 1; return typeof self20 }; nf20()", "'function'"},
        // Object environments and the global object.
        {"var w21 = {y21: 1}; var y21 = 10; with (w21) { y21 = 2; y21++; y21 += 3 } w21.y21 + '/' + y21", "'6/10'"},
        {"var g22 = 1; function bump22() { g22 = g22 + 1; g22 += 2; g22++; return g22 } bump22() + g22", "10"},
        {"(function () { 'use strict'; undeclared23 = 1 })()", "throw ReferenceError: ?"},
        {"(function () { fresh24 = 4 })(); fresh24", "4"},
        {"let lx25 = 1; function rl25() { lx25 += 1; return lx25 } rl25() + lx25", "4"},
        {"function mk26() { var n = 0; return function () { n += 1; return n } } var c26 = mk26(); c26(); c26()", "2"},
        {"var o27 = {v: 2}; function th27() { return this.v * 3 } o27.th = th27; o27.th()", "6"},
        {"var gs28 = 'a'; gs28 += 'b'; gs28 += 1; gs28", "'ab1'"},
        {"var gu29 = 1; gu29++; ++gu29; gu29--; gu29 + (function () { gu29 += 10; return gu29++ })() + gu29", "27"},
        {"undeclared30 += 1", "throw ReferenceError: ?"},
        {"undeclared31++", "throw ReferenceError: ?"},
        {"let gl32 = 1; gl32 += 1; gl32++; gl32", "3"},
        {"const gk33 = 1; (function () { gk33 += 1 })()", "throw TypeError: ?"},
    };
    expect_answers(cases);
}

// + - * / of two numbers that are not both small integers are computed in place, in operands,
// stored values and returned ones alike: signed zeros, infinities, NaN and exact quotients must
// come out as the general arithmetic has them.
TEST_F(Eval, DoubleArithmeticAnswersAsTheGeneralPath) {
    const Case cases[] = {
        {"function d1(a, b) { return (a * b) + '|' + (a / b) + '|' + (a - b) + '|' + (a + b) } d1(0.5, -0.25)",
         "'-0.125|-2|0.75|0.25'"},
        {"function d2(a) { var z = a * -0.5; return '' + 1 / z } d2(0)", "'-Infinity'"},
        {"function d3(a, b) { return '' + 1 / (a - b) } d3(0.5, 0.5)", "'Infinity'"},
        {"function d4(a) { return a / 0 + '|' + -a / 0 + '|' + (0 / a - 0 / a) } d4(1.5)", "'Infinity|-Infinity|0'"},
        {"function d5(a) { var x = a / a; return x !== x } d5(0)", "true"},
        {"function d6(a, b) { return a / b } '' + d6(6, 3) + '|' + d6(7, 2) + '|' + d6(-0, 5)", "'2|3.5|0'"},
        {"function d7(a) { return '' + 1 / (a / -5) } d7(0)", "'-Infinity'"},
        {"function d8(a) { return '' + a * 1e308 * 10 } d8(1.5)", "'Infinity'"},
        {"function d9(a, b) { return (a + b) * (a - b) / 3.5 } d9(2.5, 1)", "1.5"},
        {"function d10(a) { return a + 0.1 + '|' + (a * 3 + 0.5) } d10(0.2)", "'0.30000000000000004|1.1'"},
        {"function d11(a) { return a + 'x' + (a - '1') + (a * true) } d11(2.5)", "'2.5x1.52.5'"},
    };
    expect_answers(cases);
}

// Arithmetic on names and literals runs as a flat plan once warm: every answer, throw and
// side effect must be the full path's, also when an operand changes its type or its binding
// after the plan was made.
TEST_F(Eval, ArithmeticPlansAnswerAsTheFullPath) {
    const Case cases[] = {
        // Remainders: the dividend's sign, -0, a zero divisor, beyond 2^53 and fractions.
        {"function m1(a, b) { var r = ''; for (var i = 0; i < 3; i++) r = '' + 1 / (a % b); return r } m1(-4, 2)",
         "'-Infinity'"},
        {"function m2(a, b) { var s = ''; for (var i = 0; i < 3; i++) s = (a % b) + '|' + (-a % b) + '|' + (a % -b); return s } m2(7, 3)",
         "'1|-1|1'"},
        {"function m3(a) { var z; for (var i = 0; i < 3; i++) z = a % 0; return z !== z } m3(5)", "true"},
        {"function m4(a, b) { var z; for (var i = 0; i < 3; i++) z = a % b; return z } m4(5.5, 2)", "1.5"},
        {"function m5(a) { var z; for (var i = 0; i < 3; i++) z = (a * a) % 1000003; return z } m5(123456789)", "591445"},
        {"function m6(a) { var z; for (var i = 0; i < 3; i++) z = a % 3; return z } m6(-0)", "-0"},
        // Integer limits: products past the small integers and past 2^53 round as doubles.
        {"function p1(a) { var z; for (var i = 0; i < 3; i++) z = a * a * a; return z } p1(3000000)", "2.7e+19"},
        {"function p2(a) { var z; for (var i = 0; i < 3; i++) z = a + 1 - a; return z } p2(9007199254740992)", "0"},
        {"function p3(a) { var z; for (var i = 0; i < 3; i++) z = 1 / (a * -1); return '' + z } p3(0)", "'-Infinity'"},
        // Bitwise operators wrap through ToInt32 and ToUint32.
        {"function b1(a) { var z; for (var i = 0; i < 3; i++) z = (a | 0) + '|' + (a >>> 0) + '|' + (a << 1) + '|' + (-a >> 1); return z } b1(4294967297.5)",
         "'1|1|2|-1'"},
        {"function b2(a, b) { var z; for (var i = 0; i < 3; i++) z = ((a ^ b) & 255) + (a >>> 28); return z } b2(-1, 12345)",
         "213"},
        {"function b3(a) { var z; for (var i = 0; i < 3; i++) z = (a | 0) + (a << 33) + (3 << 33); return z } b3(1 / 0)", "6"},
        // Comparisons: NaN is unordered, -0 equals 0, mixed kinds go the full way.
        {"function c1(a) { var n = 0; for (var i = 0; i < 3; i++) if (a * 0 < 1 || a * 0 >= 1 || a * 0 == a * 0) n++; return n } c1(1 / 0)",
         "0"},
        {"function c2(a) { var n = 0; for (var i = 0; i < 4; i++) if (a * -1 === 0) n++; return n } c2(0)", "4"},
        {"function c3(a, b) { var n = 0; for (var i = 0; i < 4; i++) { if (a < b) n++; a = '10'; } return n } c3(2, 9)", "1"},
        // An operand turning into a string, an object with valueOf, or undefined after warming up.
        {"function t1() { var a = 1, s = ''; for (var i = 0; i < 6; i++) { s = s + (a + 1) + ','; if (i == 3) a = 'x'; } return s } t1()",
         "'2,2,2,2,x1,x1,'"},
        {"function t2() { var log = '', a = 2, o = { valueOf: function () { log += 'v'; return 5 } }; var z;"
         " for (var i = 0; i < 5; i++) { z = a * 3 + 1; if (i == 2) a = o; } return z + log } t2()",
         "'16vv'"},
        {"function t3() { var a = 1, z; for (var i = 0; i < 4; i++) { z = a + 1; if (i == 1) a = undefined; } return z !== z } t3()",
         "true"},
        // A name in its dead zone, a name that moves into a with object, a name bound later.
        {"function d1() { for (var i = 0; i < 4; i++) { if (i == 3) { return q * 2 } var w = i * 2 } let q = 1 } d1()",
         "throw ReferenceError: ?"},
        {"function w1() { var x = 3, z = 0; var o = { x: 10 }; for (var i = 0; i < 3; i++) z = z + x * 2; with (o) { for (var j = 0; j < 2; j++) z = z + x * 2 } return z } w1()",
         "58"},
        {"function g1() { var s = 0; for (var i = 0; i < 4; i++) s = s + i * 2; return s } g1() + g1()", "24"},
        // A var statement whose plan stops at a declarator: the ones before it are not run again.
        {"function v1() { var z = 1, r = '', n = 0; for (var i = 0; i < 5; i++) { var c = n + 1, n = c, w = n + z, u = w * 2;"
         " r += u + ','; if (i == 2) z = 'x' } return n + '|' + r } v1()",
         "'5|4,6,8,NaN,NaN,'"},
        {"function v2(a) { var s = 0; for (var i = 0; i < 4; i++) { var p = a + i, q = p * p, t = q % 7; s = s + t } return s } v2(3)",
         "9"},
        {"function v3() { var out = ''; for (var i = 0; i < 3; i++) { var k = i * 2, m; out += k + ':' + m + ','; m = 5 } return out } v3()",
         "'0:undefined,2:5,4:5,'"},
        // Unary minus, plus and complement of numbers; of anything else the full path's answer.
        {"function u1(a) { var z; for (var i = 0; i < 3; i++) z = '' + 1 / (-a * 2) + '|' + (~a + -(-a)) + '|' + (+a - ~-a); return z } u1(0)",
         "'-Infinity|-1|1'"},
        {"function u2(a) { var z; for (var i = 0; i < 3; i++) z = ~(a * 2) + -a; return z } u2(2147483648.5)", "-2147483650.5"},
        {"function u3() { var a = 1, z = ''; for (var i = 0; i < 4; i++) { z = z + (-a + 1) + ','; if (i == 1) a = '5' } return z } u3()",
         "'0,0,-4,-4,'"},
        // Elements of plain arrays: holes, indices outside or not integers, other objects, other values.
        {"function e1(a) { var s = 0; for (var i = 0; i < 6; i++) s = s + a[i] * 2; return s } e1([1, 2, 3, 4, 5, 6])", "42"},
        {"function e2(a) { var z = ''; for (var i = 0; i < 4; i++) z = z + (a[i] + 1) + ','; return z } e2([1, , 3])",
         "'2,NaN,4,NaN,'"},
        {"function e3(a) { var z = ''; for (var i = -1; i < 2; i++) z = z + (a[i * 0.5] * 2) + ','; return z } e3([4, 5])",
         "'NaN,8,NaN,'"},
        {"function e4(o) { var s = 0; for (var i = 0; i < 3; i++) s = s + o[i] * 1; return s } e4({ 0: 1, 1: 2, 2: 3 })", "6"},
        {"function e5(a) { var z = ''; for (var i = 0; i < 3; i++) z = z + (a[i] * 1) + ','; return z } e5([1, '2', 'x'])",
         "'1,2,NaN,'"},
        {"function e6(a) { var z = ''; for (var i = 0; i < 3; i++) { z = z + (a[1] + 1) + ','; if (i == 0) a[1] = 'q' } return z } e6([1, 2])",
         "'3,q1,q1,'"},
        {"function e8(a) { var s = 0; for (var i = 0; i < 3; i++) s = s + a[a[i]]; return s } e8([2, 1, 0])", "3"},
        {"function e9(a) { var s = 0; for (var i = 0; i < 3; i++) s = s + a[-0]; return s } e9([7])", "21"},
        {"function e10(a) { var s = 0; for (var i = 0; i < 3; i++) s = s + a[i]; return s } e10(5)", "nan"},
        // Static properties through their member hints: getters, changes of type, deletion,
        // inherited properties shadowed later, null objects, this.
        {"function V(x, y) { this.x = x; this.y = y } V.prototype.dot = function (o) { return this.x * o.x + this.y * o.y };"
         " function pv() { var a = new V(1.5, 2), b = new V(3, -1), s = 0; for (var i = 0; i < 5; i++) { s = s + a.dot(b); a.x = a.x + 1 } return s } pv()",
         "42.5"},
        {"function p1() { var o = { x: 1, get y() { return 5 } }, s = 0; for (var i = 0; i < 4; i++) s = s + o.x + o.y; return s } p1()", "24"},
        {"function p2() { var o = { x: 1 }, s = ''; for (var i = 0; i < 4; i++) { s = s + (o.x * 2) + ','; if (i == 1) o.x = 'a' } return s } p2()",
         "'2,2,NaN,NaN,'"},
        {"function p3() { var o = { x: 1 }, s = ''; for (var i = 0; i < 4; i++) { s = s + (o.x * 2) + ','; if (i == 1) delete o.x } return s } p3()",
         "'2,2,NaN,NaN,'"},
        {"function p4() { var o = { __proto__: { x: 7 } }, s = 0; for (var i = 0; i < 4; i++) { s = s + o.x; if (i == 1) o.x = 1 } return s } p4()",
         "16"},
        {"function p5() { var s = 0, o = null; for (var i = 0; i < 3; i++) { try { s = s + o.x } catch (e) { s = s + 100 } } return s } p5()",
         "300"},
        {"var pt = { k: 2, f: function () { var r = 0; for (var i = 0; i < 3; i++) r = r + this.k * i; return r } }; pt.f()", "6"},
        // A parameter shared with the arguments object; a loop's completion value.
        {"function ma(a) { for (var i = 0; i < 3; i++) a = a + 1; return arguments[0] } ma(1)", "4"},
        {"var pc = 0; for (var pj = 0; pj < 3; pj++) { pc = pc + pj * 2; if (pc > 1) pc = pc * 3 }", "30"},
        // Global names: var and let bindings, the dead zone, constants, deletion and with scopes.
        {"var pg1 = 0; for (var pi = 0; pi < 5; pi++) pg1 = pg1 + pi * 2; pg1", "20"},
        {"function pg2() { var r = 0; for (var j = 0; j < 4; j++) r = r + pgl * 2; return r } pg2()",
         "throw ReferenceError: ?"},
        {"let pgl = 3; function pg3() { var r = 0; for (var j = 0; j < 4; j++) r = r + pgl * 2; return r } pg3()", "24"},
        {"const pgc = 5; function pg4() { for (var j = 0; j < 4; j++) pgc = pgc + 1; return pgc } pg4()",
         "throw TypeError: ?"},
        {"pgx = 1; function pg5() { var r = 0; for (var j = 0; j < 4; j++) { r = r + pgx * 2; if (j == 1) delete pgx } return r } pg5()",
         "throw ReferenceError: ?"},
        {"var pgy = 1; function pg6() { var o = { pgy: 10 }, r = 0; for (var j = 0; j < 3; j++) r = r + pgy;"
         " with (o) { for (var k = 0; k < 3; k++) r = r + pgy } return r } pg6()",
         "33"},
        {"function pg7() { 'use strict'; for (var j = 0; j < 3; j++) pgu = j + 1; return 'set' } pg7()",
         "throw ReferenceError: ?"},
        {"function pg8() { for (var j = 0; j < 3; j++) pgs = j + 1; return pgs * 2 } pg8()", "6"},
        // Double chains keep every bit of the full path.
        {"function f1(a, b) { var z; for (var i = 0; i < 3; i++) z = (a * 0.25 + b * 0.5 + a * 0.125) * b - (a - b) * (a - b) / 3.5; return z } f1(0.1, 0.7)",
         "0.1683928571428571?"},
        {"function f2(x) { for (var i = 0; i < 5; i++) { x = x * 1.000001 + 0.25; if (x > 1) x = x - 0.9 } return x } f2(0.5)",
         "0.850002300004799?"},
        // Literals keep every bit in both forms of a plan: the smallest denormal, both words of
        // 0.1, a huge exponent, -0 and odd integers past 2^52.
        {"function lr(a) { var z; for (var i = 0; i < 3; i++) z = '' + ((a * 1e300 + 5e-324 * a) / 0.1 - 4503599627370497 * a) + '|' +"
         " (a * 5e-324 * 2 / 5e-324 + 0.1) + '|' + (1 / (a * -0 + -0 * a - 0.5 * 0)) + '|' + (a * 5e-324 + 0.1); return z } lr(1) + ';' + lr(-3)",
         "'1e+301|2.1|-Infinity|0.1;-3e+301|-5.9|Infinity|0.1'"},
        // A value plan reads each name once: repeated names and literals, and a comparison on top.
        {"function rp(a, b) { return (a - b) * (a + b) / a % 7 + a * a * 0.5 } var rs = 0; for (var i = 1; i < 4; i++) rs = rs + rp(i, 0.5); rs",
         "12.541666666666666"},
        {"function rc(a, b) { return a * a - b * 2 >= b - a } var rn = 0; for (var i = -3; i < 4; i++) if (rc(i, 1)) rn = rn + 1; rn",
         "3"},
        {"function rv(o) { return o * 2 + o } var rk = 0, ro = { valueOf() { rk++; return 3 } }; rv(1); rv(2); rv(ro) + ':' + rk",
         "'9:2'"},
    };
    expect_answers(cases);
    // Expressions past a plan's bounds (leaves, nesting) take the full path whole.
    std::string wide = "function pw(a) { var z; for (var i = 0; i < 3; i++) z = a";
    for (int i = 0; i < 40; i++) wide += " + a";
    EXPECT_EQ(run(wide + "; return z } pw(2)"), "82");
    std::string deep = "function pd(a) { var z; for (var i = 0; i < 3; i++) z = ";
    for (int i = 0; i < 70; i++) deep += "-(";
    deep += "a";
    for (int i = 0; i < 70; i++) deep += ")";
    EXPECT_EQ(run(deep + " * 3; return z } pd(2)"), "6");
}

// A body that declares nothing gets its parameters bound as its environment is made: the same
// bindings, this and arguments as the general binding gives, for every parameter list shape.
TEST_F(Eval, ParametersBoundAtOnceAnswerAsTheGeneralBinding) {
    const Case cases[] = {
        {"function f(a, b, c) { return a + ':' + b + ':' + c } f(1) + '|' + f(1, 2, 3, 4)", "'1:undefined:undefined|1:2:3'"},
        {"function k(a, b, c, d, e) { return e + d } k(1, 2, 3, 4, 5)", "9"},
        {"function t(a) { return this === a } var tg = this, tt = { t: t }; t(tg) + ':' + tt.t(tt) + ':' + tt.t(tg)", "'true:true:false'"},
        {"function ts() { 'use strict'; return typeof this } var tso = { ts: ts }; tso.ts() + ':' + ts()", "'object:undefined'"},
        {"var to = { v: 3, m: function (x) { var f = (y) => this.v + x + y; return f(4) } }; to.m(2)", "9"},
        {"function c(x) { return function () { return x++ } } var cc = c(5); cc(); cc()", "6"},
        {"function ar(a) { arguments[0] = 9; return a } ar(1)", "9"},
        {"function ars(a) { 'use strict'; arguments[0] = 9; return a } ars(1)", "1"},
        {"function ap(a, b) { a = 7; return arguments.length + ':' + arguments[0] } ap(1, 2, 3)", "'3:7'"},
        {"function nt(a) { return new.target === undefined ? a : 'new' } nt(1) + ':' + typeof new nt(2)", "'1:object'"},
        {"function wi(a, o) { with (o) { return a } } wi(1, { a: 2 }) + ':' + wi(1, {})", "'2:1'"},
    };
    expect_answers(cases);
}

// Return statements and leaf arguments take shortcuts of their own: the answers, throws and
// finally blocks must be the general statement's and operand's.
TEST_F(Eval, ReturnsAndLeafArgumentsAnswerAsTheGeneralPath) {
    const Case cases[] = {
        {"function r0() { return } r0() === undefined", "true"},
        {"function r1(a) { if (a) { return 1 } return 2 } r1(1) + r1(0)", "3"},
        {"function r2() { try { return 1 } finally { return 2 } } r2()", "2"},
        {"var rlog = ''; function r3() { try { return rlog += 'a' } finally { rlog += 'f' } } r3() + ':' + rlog", "'a:af'"},
        {"function r4() { return q } r4()", "throw ReferenceError: ?"},
        {"function r5(x) { switch (x) { case 1: return 'one'; default: return 'other' } } r5(1) + r5(2)", "'oneother'"},
        {"function r6() { for (var i = 0; i < 5; i++) { if (i == 3) return i } } r6()", "3"},
        {"function r7() { return; 1 } function r8() { r7(); return 5 } r8()", "5"},
        // Arguments: a name in its dead zone, a mapped parameter, a with object's property, a literal.
        {"function id(x) { return x } function a1() { return id(t); let t = 1 } a1()", "throw ReferenceError: ?"},
        {"function id2(x, y) { return x + y } function a2(p) { arguments[0] = 5; return id2(p, 1) } a2(1)", "6"},
        {"function id3(x) { return x } function a3(v, o) { with (o) { return id3(v) } } a3(1, { v: 9 }) + a3(1, {})", "10"},
        {"function id4(x, y, z) { return x * y + z } var as = 0; for (var i = 0; i < 4; i++) as = as + id4(i, 2, 1.5); as", "18"},
    };
    expect_answers(cases);
}

// A store plan whose parts read again what earlier parts stored keeps its names in registers:
// every store, box, partial failure and counted node must still be the step form's.
TEST_F(Eval, StorePlanRegistersAnswerAsTheSteps) {
    const Case cases[] = {
        // Later declarators read earlier ones; a name read twice; -0, doubles and big products.
        {"function r1(a, b) { var s = ''; for (var i = 0; i < 3; i++) { var d = a + 1, e = d * d, f = e - d, g = f + e + d + a;"
         " s += g + ',' } return s } r1(2, 0)",
         "'20,20,20,'"},
        {"function r2(a) { var z = ''; for (var i = 0; i < 3; i++) { var m = a * -1, n = m * 2, o = 1 / n, p = n + m + m;"
         " z += o + '|' + p + ',' } return z } r2(0)",
         "'-Infinity|0,-Infinity|0,-Infinity|0,'"},
        {"function r3(a) { var z = 0; for (var i = 0; i < 3; i++) { var q = a * 0.1, w = q + q, v = w * q - q / 3, u = v + w + q; z = u }"
         " return z } r3(3)",
         "0.9800000000000002"},
        {"function r4(a) { var z = 0; for (var i = 0; i < 3; i++) { var h = a * a, k = h * h, l = k * h + k, m = l % 1000003; z = m }"
         " return z } r4(3000)",
         "976953"},
        // A part that meets a string: the parts before it stay stored, the rest run the full way.
        {"function r5() { var out = '', a = 1; for (var i = 0; i < 5; i++) { var b = a + 1, c = b * 2, d = c + b + a, e = d + c;"
         " out += e + ','; if (i == 2) a = 'x' } return out } r5()",
         "'11,11,11,NaNx1xNaN,NaNx1xNaN,'"},
        // A store into a constant binding stops the plan after the stores before it.
        {"function r6() { const k = 1; var t = 0; for (var i = 0; i < 3; i++) { var a = i + 1, b = a * a; t = t + a + b + a + b; k = a }"
         " return t } r6()",
         "throw TypeError: ?"},
        // Global names stored and read again; a name stored before any read of it.
        {"var rg1 = 0, rg2 = 0; function r7() { for (var i = 0; i < 4; i++) { rg1 = i * 2 + rg2 + i + i } return rg1 } r7()", "12"},
        {"function r8(a) { var y = 0; for (var i = 0; i < 3; i++) { var x = a + i, y = x * x + x + x + x; } return x + ':' + y } r8(1)",
         "'3:18'"},
        // One name read again, in a plan just past the register form's least size.
        {"function r10(a, b) { var z = 0; for (var i = 0; i < 3; i++) { var d = a + b, e = d * a; z = z + e } return z } r10(3, 0.5)",
         "31.5"},
        // Compound assignments read their target first.
        {"function r9(a) { var s = 1; for (var i = 0; i < 4; i++) s += s * a + s * a + s; return s } r9(1)", "256"},
    };
    expect_answers(cases);
}

// A body of straight-line arithmetic ending in a return runs as one program without its
// environment from its second call on; every call must answer as the full path: arguments that
// are missing or no numbers, -0 and NaN, outer names read and written, constants, dead zones,
// and the bodies next to it that must keep their environment.
TEST_F(Eval, BodyPlansAnswerAsTheFullPath) {
    const Case cases[] = {
        // Missing and non-number arguments leave the call to the full path.
        {"function b1(a, b) { var x = a + 1; return x * b } var r = ''; for (var i = 0; i < 4; i++) r += b1(i, 2) + ','; r + b1(1)",
         "'2,4,6,8,NaN'"},
        {"function b4(a) { var x = a + 1; return x } for (var i = 0; i < 4; i++) b4(i); b4('a') + b4(2) + b4()", "'a13NaN'"},
        // Unboxed double arguments, one of them beside a string (the full path boxes it).
        {"function bd(a, b) { var x = a * 2; return x + b } for (var i = 0; i < 4; i++) bd(i, 1); bd(0.25 * 3, 'q') + bd(1.5 * 1, 2) + bd(-0 * 1, -0)",
         "'1.5q50'"},
        {"function bz(a) { return 1 / a } for (var i = 1; i < 4; i++) bz(i); '' + bz(-1 * 0) + bz(0 * 1)", "'-InfinityInfinity'"},
        // Doubles: -0, NaN, the remainder's sign, products past the small integers.
        {"function b2(a) { return -a } var r = 0; for (var i = 0; i < 4; i++) r = b2(0); 1 / r", "-inf"},
        {"function b3(a, b) { var q = a / b; return q } for (var i = 0; i < 4; i++) b3(i, 1); (b3(0, 0) !== b3(0, 0)) + ',' + b3(1, 0)",
         "'true,Infinity'"},
        {"function md(a, b) { var r = a % b; return r } for (var i = 0; i < 4; i++) md(i, 3); 1 / md(-4, 2)", "-inf"},
        {"function bg(a) { var x = a * a; x = x + 0.5; return x } for (var i = 0; i < 4; i++) bg(i); bg(3000000)", "9000000000000.5"},
        // A var read before its initialiser runs, a var named like a parameter.
        {"function u1(a) { var y = x + a; var x = 1; return y } var r; for (var i = 0; i < 4; i++) r = u1(i); r !== r", "true"},
        {"function rp(a) { var a = a * 2; return a } var s = 0; for (var i = 0; i < 4; i++) s += rp(i); s", "12"},
        // Outer names: written back, changing type, a constant, a dead zone, a function's own name.
        {"function mk() { var acc = 1; function add(a) { acc = acc * 2 + a; return acc } for (var i = 0; i < 4; i++) add(1); return acc } mk()",
         "31"},
        {"var gv = 1; function g1(a) { return a + gv } var r = ''; for (var i = 0; i < 4; i++) r += g1(i); gv = 'z'; r + g1(1)",
         "'12341z'"},
        {"function mk2() { const k = 1; function s(a) { k = a; return a } var e = ''; for (var i = 0; i < 4; i++) { try { s(i) } catch (x) { e += 'c' } } return e + k } mk2()",
         "'cccc1'"},
        {"function mk3() { var e = ''; function r(a) { var x = a + L3; return x } for (var i = 0; i < 4; i++) { try { r(i) } catch (x) { e += 'c' } } let L3 = 1; return e + r(1) } mk3()",
         "'cccc2'"},
        {"var nf = function nm(a) { nm = a; return a }; var e = ''; for (var i = 0; i < 4; i++) { try { nf(i) } catch (x) { e += 'c' } } e + typeof nf",
         "'function'"},
        {"var nf2 = function nm2(a) { 'use strict'; nm2 = a; return a }; var e = ''; for (var i = 0; i < 4; i++) { try { nf2(i) } catch (x) { e += 'c' } } e",
         "'cccc'"},
        {"function mk4() { const k = 1; function s(a) { k = a; return a } for (var i = 0; i < 4; i++) { try { s(i) } catch (x) {} } s(1) } mk4()",
         "throw TypeError: Assignment to a constant?"},
        {"function mk5() { function r(a) { var x = a + L5; return x } for (var i = 0; i < 4; i++) { try { r(i) } catch (x) {} } r(1); let L5 = 1 } mk5()",
         "throw ReferenceError: L5 is not initialized?"},
        // Bodies that keep their environment: a closure of each call, arguments, with.
        {"function b5(a) { var x = a + 1; return function () { return x } } var f0, f3; for (var i = 0; i < 4; i++) { f3 = b5(i); if (i == 0) f0 = f3 } f0() + f3()",
         "5"},
        {"function b6(a) { var x = a + 1; return arguments.length + x } var s = 0; for (var i = 0; i < 4; i++) s += b6(i, 0, 0); s", "22"},
        {"var o = {k: 2}; function b7(a) { with (o) { return a + k } } var s = 0; for (var i = 0; i < 4; i++) s += b7(i); o.k = 'x'; s + b7(1)",
         "'141x'"},
        // Called as a method, and the function object as made.
        {"function inc(a) { var b = a + 1; return b } var o2 = {m: inc}, r = ''; for (var i = 0; i < 4; i++) r += o2.m(i); r + inc.length + inc.name",
         "'12341inc'"},
    };
    expect_answers(cases);
}

// Recursive calls in ?: and in arguments of + - * (fib's form), where a return's branch runs
// in eval_num and an argument's plan runs from the call: the full path's answers when the
// callee changes, a value is no number, a test throws or the depth runs out.
TEST_F(Eval, RecursiveConditionalCallsAnswerAsTheFullPath) {
    static const Case cases[] = {
        {"function f(n) { return n < 2 ? n : f(n - 1) + f(n - 2) } f(20)", "6765"},
        {"function f(n) { return n < 2 ? n : f(n - 1) + f(n - 2) } var a = f(10), g = f; f = function (n) { return 's' + n }; a + ',' + g(5)",
         "'55,s4s3'"},
        {"function c(s, k) { return k < 1 ? s : c(s + 1, k - 1) } var r = ''; for (var i = 0; i < 40; i++) r = c(1, 3); r + ',' + c('a', 3)",
         "'4,a111'"},
        {"var o = {valueOf() { return 1 }}; function v(n) { return n < 2 ? 'low' : 'high' } v(o) + v(5)", "'lowhigh'"},
        {"function m(n, k) { return k < 1 ? 1 / n : m(n * -1, k - 1) } m(0, 1) + ',' + m(0, 2)", "'-Infinity,Infinity'"},
        {"function p(n, k) { return k < 1 ? n : p(n * 4096, k - 1) } p(1, 8) === 2 ** 96", "true"},
        {"function t(n) { return n.x.y < 1 ? 1 : 2 } t({})", "throw TypeError: ?"},
        {"function d(n) { return n < 1 ? 0 : d(n - 1) + 1 } d(500)", "500"},
        {"function d(n) { return n < 1 ? 0 : d(n - 1) + 1 } d(1e6)", "throw RangeError: Maximum call stack size exce?"},
        {"function w(n) { return n < 1 ? (0, arguments.length) : w(n - 1, n) } w(3)", "2"},
    };
    expect_answers(cases);
}

// A body plan counts the nodes the full path counts: a later call (through the plan) as many
// as the first (the full path, which notes them).
TEST_F(Eval, BodyPlansCountTheirNodes) {
    auto nodes_for = [&](int n) {
        const std::string src = "function q(a, b) { var x = a * 2 + b, y = x - 1; y = y * x; return (y + a) % 5 } for (var i = 0; i < " +
                                std::to_string(n) + "; i++) q(i, 3)";
        const uint64_t before = interp::ctx_nodes(realm);
        EXPECT_NE(run(src), "?");
        return interp::ctx_nodes(realm) - before;
    };
    const uint64_t first = nodes_for(1) - nodes_for(0);
    const uint64_t later = nodes_for(51) - nodes_for(50);
    EXPECT_GT(first, 20u);
    EXPECT_EQ(later, first);
}

// The nodes a plan counts are the full path's: an iteration in which the plan runs counts as
// many as the first one, which runs before any name has resolved.
TEST_F(Eval, ArithmeticPlansCountTheirNodes) {
    auto nodes_for = [&](int n) {
        const std::string src = "function n(a) { var s = 0, x = 0.5; for (var i = 0; i < " + std::to_string(n) +
                                "; i++) { s = (s + a * i) % 7; x = x * 1.5 - 0.25; if (x > 100) x = x - 99; var t = s * 2, u = t + x; s += u - u }"
                                " return s } n(3)";
        const uint64_t before = interp::ctx_nodes(realm);
        EXPECT_NE(run(src), "?");
        return interp::ctx_nodes(realm) - before;
    };
    const uint64_t first = nodes_for(1) - nodes_for(0);
    const uint64_t later = nodes_for(51) - nodes_for(50);
    EXPECT_GT(first, 20u);
    EXPECT_EQ(later, first);
}
