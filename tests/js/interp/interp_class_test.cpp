/*
 * Runs small scripts that declare classes through the lexer, parser and interpreter, and compares
 * what comes back with expected text. The fixture builds a fresh realm for each test, and the
 * cases within one test share it. Most tests walk a table of source and result pairs: run hands
 * the source to run_value, then turns the completion value into text with show, while a thrown
 * value is worded by show_thrown. Two tests inspect heap objects directly, because the scripts
 * have no built-ins with which to look at prototypes or key lists.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"
#include "js/front/parse.h"

namespace {

using val::JsObj;
using val::Value;

// A realm with a global object and environment, plain prototype objects and no built-ins; each
// program runs through parse_program and run_program as a page's classic script would.
class Classes : public ::testing::Test {
protected:
    // The ASSERT macros return from the function on failure, so a step that fails stops the rest
    // of the setup, and gtest then skips the test body.
    void SetUp() override {
        ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
        // What is registered is the address of the member, which is still null here. The heap
        // therefore sees the realm as soon as it is assigned below, and TearDown has to remove
        // this same address.
        ASSERT_EQ(gc::root_add(&realm), STATUS_OK);
        Result<val::Realm*> r = val::realm_new();
        ASSERT_TRUE(r.ok());
        realm = r.value;
        // The name table comes first because the lexer, the parser and the realm are all given the
        // same one. Names met while parsing and names looked up at run time must agree.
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
        hook.code = &native_call;
        ctx.native_hook = &hook;
        // The object prototype is made with a null prototype, so it ends the chain. It is
        // installed before the other prototypes and the global object are created.
        Result<JsObj*> op = val::obj_new_proto(realm, nullptr);
        ASSERT_TRUE(op.ok());
        val::realm_set_proto(realm, val::PROTO_OBJECT, op.value);
        // Each slot gets its own plain object. show_thrown depends on that: it tells error kinds
        // apart by the identity of the prototype.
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
        // The global environment is backed by the global object, and the same object is this at
        // the top level of a script.
        val::env_set_object(env.value, global.value);
        val::env_set_this(env.value, val::as_value(global.value), nullptr);
        val::realm_set_global(realm, global.value, env.value);
        // With no built-ins installed, undefined has to be put on the global object by hand before
        // a script can refer to it by name.
        ASSERT_EQ(interp::define_value(realm, global.value, key("undefined"), val::realm_undefined(realm), 0),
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

    // No built-ins: every native answers undefined (the default class constructor among them).
    static Result<uint64_t> native_call(val::Realm* realm, uint64_t, uint64_t, interp::Args*, uint64_t,
                                        const interp::NativeHook*) {
        return {STATUS_OK, val::realm_undefined(realm)};
    }

    // The completion value of a script; "!parse", or "throw <Kind>: <message>".
    // The script runs as one block, so that its classes do not meet those of earlier scripts
    // among the realm's global declarations.
    Value run_value(const std::string& script, std::string* error) {
        // Classes are scoped to the added block, but var declarations still reach the global scope
        // and outlive the script, so a case must initialise the variables it uses. The newline
        // before the closing brace keeps a trailing line comment from swallowing it.
        std::string src = "{ " + script + "\n}";
        lex::lex_set_utf8(lexer, reinterpret_cast<const uint8_t*>(src.data()), src.size());
        uint32_t prog = parse::parse_program(parser, 0);
        // On a parse error nothing is run. The returned 0 is only a filler here and in the other
        // failure paths, so callers must look at the error text before using the value.
        if (parse::parse_error(parser) != 0) {
            *error = "!parse";
            return 0;
        }
        // Every run starts from the normal state, whatever the previous script left behind.
        ctx.state = interp::ST_NORMAL;
        realm->strict_top = (ast::ast_d(store, prog) & ast::PROGRAM_STRICT) ? 1 : 0;
        // The budget bounds a script that would otherwise loop without end. It is disarmed right
        // after the run, before the result is examined, so that no return path leaves it armed.
        // EXPECT is used because ASSERT needs a function returning void.
        EXPECT_TRUE(interp::ctx_arm_budget(realm, 10000000, 0).ok());
        Result<uint64_t> r = interp::run_program(realm, prog, realm->global_env);
        interp::ctx_disarm_budget(realm);
        if (!r.ok()) {
            *error = "!memory";
            return 0;
        }
        // A script's throw is not a failed Result: the call succeeds, the state says ST_THROW and
        // the thrown value sits in the realm's completion. The state is put back to normal so that
        // the next case can run.
        if (ctx.state == interp::ST_THROW) {
            ctx.state = interp::ST_NORMAL;
            *error = "throw " + show_thrown(realm->completion);
            return 0;
        }
        // A script that stopped in any other state fails the test here, with its source printed.
        EXPECT_EQ(ctx.state, interp::ST_NORMAL) << src;
        return r.value;
    }
    // Starts from an empty error text, since run_value writes to it only on failure and leaves it
    // alone on success.
    std::string run(const std::string& src) {
        std::string error;
        Value v = run_value(src, &error);
        return error.empty() ? show(v) : error;
    }

    // Turns text into the property key form that the object functions take: the intern index plus
    // one, shifted left by one bit. Index 0 gives 2 and index 3 gives 8, so a key made here is
    // even and not zero. Equal text gives an equal key, which lets tests compare keys directly.
    uint64_t key(const char* text) {
        Result<uint64_t> k = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(text), strlen(text));
        EXPECT_TRUE(k.ok());
        return (k.value + 1) << 1;
    }
    static std::string text(Value v) {
        std::string out;
        for (uint64_t i = 0; i < val::str_len(v); i++) {
            uint32_t u = val::str_at(v, i);
            // Units outside ASCII become a question mark, so expected strings can only tell ASCII
            // text apart.
            out.push_back(u < 128 ? char(u) : '?');
        }
        return out;
    }
    // Strings are quoted so that they cannot be confused with other results: the number 3 shows as
    // 3 and the string as '3', and an empty string is still visible as a pair of quotes.
    std::string show(Value v) {
        switch (val::val_tag(v)) {
            case val::TAG_UNDEFINED: return "undefined";
            case val::TAG_NULL: return "null";
            case val::TAG_BOOL: return val::bool_value(v) ? "true" : "false";
            case val::TAG_NUMBER: {
                char b[40];
                // Seventeen significant digits are enough to tell any two different doubles apart,
                // while whole numbers such as 15 still print without a fraction.
                snprintf(b, sizeof b, "%.17g", val::num_value(v));
                return b;
            }
            case val::TAG_STRING: return "'" + text(v) + "'";
            case val::TAG_OBJECT: return val::is_callable(v) ? "[function]" : "[object]";
            default: return "?";
        }
    }
    std::string show_thrown(Value v) {
        JsObj* o = val::as_obj(v);
        // A script may throw any value. One that is not an error object is shown as a plain value,
        // so throw 7 ends up as "throw 7".
        if (o == nullptr || o->cls != val::CLS_ERROR) return show(v);
        static const std::pair<uint64_t, const char*> kinds[] = {
            {val::PROTO_TYPE_ERROR, "TypeError"},     {val::PROTO_RANGE_ERROR, "RangeError"},
            {val::PROTO_SYNTAX_ERROR, "SyntaxError"}, {val::PROTO_REFERENCE_ERROR, "ReferenceError"},
            {val::PROTO_ERROR, "Error"}};
        std::string kind = "?";
        // Only the direct prototype is compared, and a kind missing from the table, such as an
        // eval or URI error, stays "?".
        for (auto& [slot, name] : kinds)
            if (o->proto == val::realm_proto(realm, slot)) kind = name;
        // The message is looked up as an own property, and its absence is shown as "?" instead of
        // being dereferenced.
        val::Prop* m = val::obj_get_own(o, key("message"));
        return kind + ": " + (m != nullptr ? text(m->value) : std::string("?"));
    }

    // SetUp passes the addresses of these members to the heap, the realm and the context, so they
    // have to stay in place until TearDown has run.
    val::Realm* realm = nullptr;
    JsNames names{};
    Lexer lexer{};
    AstStore store{};
    Parser parser{};
    interp::InterpCtx ctx{};
    interp::NativeHook hook{};
};

// The expected text is in the format run produces, including the quotes around strings and the
// "throw " prefix.
struct Case {
    const char* src;
    const char* want;
};

// In the last case the class's own X is already in scope, but not initialised, while its extends
// clause is evaluated. It hides the outer var X, so the result is a ReferenceError and not a
// complaint about extending 1.
TEST_F(Classes, ConstructorsPrototypesAndNames) {
    const Case cases[] = {
        {"class A {} typeof A", "'function'"},
        {"class A {} A.name", "'A'"},
        {"(class {}).name", "''"},
        {"class A {} new A() instanceof A", "true"},
        {"class A {} A()", "throw TypeError: Class constructor cannot be invoked without"},
        {"class A { constructor(x) { this.x = x } } new A(3).x", "3"},
        {"class A { constructor() {} } A.name", "'A'"},
        {"class A {} A.prototype.constructor === A", "true"},
        {"var C1 = class Inner { m() { return Inner } }; new C1().m() === C1", "true"},
        {"class C extends 5 {}", "throw TypeError: Class extends value is not a ctor"},
        {"var X = 1; var Y = class X extends X {}", "throw ReferenceError: X is not initialized (temporal dead"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// Computed keys are all evaluated before any static initialiser runs. In the case with o, both
// keys have run by the time x is set, so S.x is 'ab' and S.x + o is 'abab'. A static member named
// prototype collides with the constructor's own property and throws, while an instance method of
// that name lands on the prototype object and is allowed.
TEST_F(Classes, MethodsAccessorsAndStatics) {
    const Case cases[] = {
        {"class A { m() { return 1 } } new A().m()", "1"},
        {"class D { static m() { return this } } D.m() === D", "true"},
        {"class G { get x() { return this._x * 2 } set x(v) { this._x = v } } var g = new G(); g.x = 4; g.x", "8"},
        {"class A { m() {} } var s = ''; for (var k in new A()) s += k; s", "''"},
        {"var n = 0; class E2 { [(n++, 'm')]() { return 5 } } new E2().m() + n * 10", "15"},
        {"class S { static { this.v = S.name; var hidden = 1 } } S.v + typeof hidden", "'Sundefined'"},
        {"class S { static a = 1; static b = this.a + 1 } S.b", "2"},
        {"var o = ''; class S { static [(o += 'a', 'x')] = o; [(o += 'b', 'm')]() {} } S.x + o", "'abab'"},
        {"class N { 'str'() {} [1 + 1]() {} } N.prototype.str.name + N.prototype[2].name", "'str2'"},
        {"class N { static #p() {} static n() { return N.#p.name } } N.n()", "'#p'"},
        {"class N { ['f' + 1] = () => 0 } new N().f1.name", "'f1'"},
        {"class T { static { throw 7 } }", "throw 7"},
        {"class P1 { static ['proto' + 'type']() {} }", "throw TypeError: Cannot redefine property: prototype"},
        {"class P2 { static get ['prototype']() {} }", "throw TypeError: Cannot redefine property: prototype"},
        {"class P3 { static ['prototype'] = 1 }", "throw TypeError: Cannot redefine property: prototype"},
        {"class P4 { prototype() { return 4 } } new P4().prototype()", "4"},
        {"class H1 extends (() => {}) {}", "throw TypeError: Class extends value is not a ctor"},
        {"function* g() {} class H2 extends g {}", "throw TypeError: Class extends value is not a ctor"},
        {"class H3 extends ({m() {}}).m {}", "throw TypeError: Class extends value is not a ctor"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// In the long case, 1 / l.n is -Infinity only if the sign of -0 survives, and l.m is 'x' + 5, or
// 'x5'. Setting k.t to 'y' must not alter what a later new L() receives. The trailing list checks
// that fields are enumerated in declaration order.
TEST_F(Classes, InstanceFields) {
    const Case cases[] = {
        {"class F2 { x = this.constructor.name } new F2().x", "'F2'"},
        {"class G { y = function () {} } new G().y.name", "'y'"},
        {"class H { a = 1; b = this.a + 1 } var h = new H(); h.a + h.b", "3"},
        // A computed field key is evaluated once, when the class is.
        {"var n = 0; function f() { n++; return 'k' } class E { [f()] = 1 } new E(); new E().k + n", "2"},
        {"class I { x = (() => { throw 9 })() } new I()", "throw 9"},
        // Literal initialisers, one of each kind, beside fields that read this and the scope.
        {"var s = 5; class L { n = -0; t = 'x'; f = false; z = null; u; m = this.t + s; 1.5 = 2 }"
         " var l = new L(), k = new L(); k.t = 'y'; var ks = '';"
         " for (var q in l) ks += q + ' '; 1 / l.n + l.t + l.f + l.z + l.u + l.m + l[1.5] + new L().t + ks",
         "'-Infinityxfalsenullundefinedx52xn t f z u m 1.5 '"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// Fields of a derived class are initialised once super() has returned: f = this.p + 1 gives 2
// because P has already set p to 1. In the static case Q.t is 4 and Q.u is 5, which adds up to 9.
TEST_F(Classes, HeritageAndSuper) {
    const Case cases[] = {
        {"class P { constructor(a) { this.a = a } } class Q extends P { constructor() { super(5); this.b = 6 } }"
         " var q = new Q(); q.a + q.b",
         "11"},
        {"class P { constructor() { this.p = 1 } } class Q extends P { f = this.p + 1 } new Q().f", "2"},
        {"class P { m() { return 1 } } class Q extends P { m() { return super.m() + 1 } } new Q().m()", "2"},
        {"class P {} class Q extends P {} new Q() instanceof P", "true"},
        {"function H() {} class K extends H { k = 1 } new K().k", "1"},
        // super.x in a constructor and in instance fields reads the parent prototype; in static
        // blocks and static fields, the parent constructor.
        {"class P { m() { return 1 } } class Q extends P { constructor() { super(); this.v = super.m() + 1 } }"
         " new Q().v",
         "2"},
        {"class P { m() { return 3 } } class Q extends P { f = super.m() } new Q().f", "3"},
        {"class P { static s() { return 4 } } class Q extends P { static t = super.s(); static { this.u = super.s() + 1 } }"
         " Q.t + Q.u",
         "9"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

TEST_F(Classes, ExtendsNullAndAPrototypeThatIsNoObject) {
    std::string error;
    Value b = run_value("class B extends null {} B", &error);
    ASSERT_EQ(error, "");
    JsObj* f = val::as_obj(b);
    ASSERT_NE(f, nullptr);
    // With extends null the constructor itself still inherits from the function prototype and
    // counts as derived. Only its prototype object is left without a parent.
    EXPECT_EQ(f->proto, val::realm_proto(realm, val::PROTO_FUNCTION));
    EXPECT_NE(f->flags & val::FN_DERIVED, 0u);
    JsObj* proto = val::as_obj(val::obj_get_own(f, key("prototype"))->value);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->proto, nullptr);

    Value k = run_value("function H() {} H.prototype = 3; class K extends H {} K", &error);
    ASSERT_EQ(error, "");
    proto = val::as_obj(val::obj_get_own(val::as_obj(k), key("prototype"))->value);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->proto, nullptr);
}

// Two classes made by separate calls of mk share their source text but not their #x, so B.has(new
// A()) is false. Lookup also ignores the prototype chain: new F() inherits from an A instance that
// has #x, and the check still answers false. Writing to a missing private field throws instead of
// adding it.
TEST_F(Classes, PrivateNamesBelongToOneEvaluationOfTheClassBody) {
    const Case cases[] = {
        {"class A { #x = 1; get() { return this.#x } } new A().get()", "1"},
        {"function mk() { return class { #x = 1; static has(o) { return #x in o } } }"
         " var A = mk(), B = mk(); B.has(new A()) + ',' + A.has(new A())",
         "'false,true'"},
        {"class A { #x = 1 } class B { #x = 2; static read(o) { return o.#x } } B.read(new A())",
         "throw TypeError: Cannot read private member #x of an object without it"},
        {"class B { #x; static w(o) { o.#x = 1 } } B.w({})",
         "throw TypeError: Cannot write private member #x of an object without it"},
        {"class B { #m() {} static c(o) { return o.#m() } } B.c({})",
         "throw TypeError: Cannot read private member #m of an object without it"},
        {"class A { #x = 1; static has(o) { return #x in o } } function F() {} F.prototype = new A(); A.has(new F())",
         "false"},
        {"class A { static has(o) { return #x in o } #x } A.has(5)", "throw TypeError: the right side is not an object"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

// Private methods belong to instances and not to the prototype object, hence 'true,false' for new
// A() and A.prototype. The compound case goes from 1 to 2 with ++ and then to 7 with += 5. With ?.
// a null object gives undefined before the private lookup is attempted.
TEST_F(Classes, PrivateMethodsAccessorsAndStatics) {
    const Case cases[] = {
        {"class A { #m() { return 7 } run() { return this.#m() } } new A().run()", "7"},
        {"class A { #m() {} w() { this.#m = 1 } } new A().w()", "throw TypeError: Cannot assign to private method #m"},
        {"class A { #v = 1; get #x() { return this.#v } set #x(v) { this.#v = v }"
         " inc() { this.#x = this.#x + 10; return this.#x } } new A().inc()",
         "11"},
        {"class A { get #x() { return 1 } w() { this.#x = 2 } } new A().w()",
         "throw TypeError: Private accessor #x has no setter"},
        {"class A { static #c = 3; static #s() { return A.#c } static get() { return A.#s() } } A.get()", "3"},
        {"class A { #x = 1; inc() { this.#x++; this.#x += 5; return this.#x } } new A().inc()", "7"},
        {"class A { #m() {} static has(o) { return #m in o } } A.has(new A()) + ',' + A.has(A.prototype)",
         "'true,false'"},
        {"class A { #x = 1; y = 2 } var s = ''; for (var k in new A()) s += k; s", "'y'"},
        {"class A { #x = 1; set(v) { ({ a: this.#x } = { a: v }); return this.#x } } new A().set(8)", "8"},
        {"class A { #x = 4; static r(o) { return o?.#x } } A.r(null) + ',' + A.r(new A())", "'undefined,4'"},
        // An inner class that declares #x again hides the outer one.
        {"class O { #x = 1; m() { class I { #x = 2; static r(o) { return o.#x } } return I.r(this) } } new O().m()",
         "throw TypeError: Cannot read private member #x of an object without it"},
        {"class O { #x = 1; m() { class I { static r(o) { return o.#x } } return I.r(this) } } new O().m()", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.src), c.want) << c.src;
}

TEST_F(Classes, PrivateMembersStayOutOfKeyLists) {
    std::string error;
    Value v = run_value("class A { #x = 1; #m() {} static #s = 2; y = 3 } new A()", &error);
    ASSERT_EQ(error, "");
    JsObj* o = val::as_obj(v);
    ASSERT_NE(o, nullptr);
    // Of the members in the script only y may be counted: #x and #m are private, and #s belongs to
    // the class and not to the instance.
    EXPECT_EQ(val::obj_key_count(o), 1u);
    EXPECT_EQ(val::obj_key_at(o, 0), key("y"));
    // The interpreter's own key listing is checked as well as the raw object functions, since
    // private members must be absent from both.
    Result<gc::GcVec*> keys = interp::own_string_keys_v(realm, o);
    ASSERT_TRUE(keys.ok());
    EXPECT_EQ(gc::vec_len(keys.value), 1u);
}

}  // namespace
