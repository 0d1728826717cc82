// Function objects, calls and construction, name resolution and hoisting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/interp/interp_eval_fast.h"
#include "js/front/lex.h"
#include "js/front/parse.h"

namespace {

using val::JsObj;
using val::Key;
using val::Value;

// The ids are given to make_native and come back as the id argument of native_call, whose switch
// picks the behaviour; an id it does not know answers undefined.
enum NativeId : uint64_t {
    N_RECORD = 1,   // records this, the arguments and new.target; answers 7
    N_RECURSE = 2,  // calls itself until something throws
    N_GETTER = 3,   // answers 99
};

class Calls;
// Its address goes into ctx.native_hook cast to a NativeHook pointer, and native_call casts self
// back to this type to find the fixture. That round trip holds while the object behind the pointer
// really is a TestHook that outlives its use, which is why it is a member of the fixture.
struct TestHook {
    interp::NativeFn code;
    Calls* fixture;
};

// Each test gets its own realm, parser chain and context from SetUp. A JavaScript throw does not
// show in a Result here: the Result stays ok, ctx.state becomes ST_THROW and the error waits in
// realm->completion, so a test that expects a throw has to take it with caught before it goes on.
class Calls : public ::testing::Test {
protected:
    val::Realm* realm = nullptr;  // rooted: everything else the tests make hangs off it or the stack
    JsNames names{};
    Lexer lexer{};
    AstStore store{};
    Parser parser{};
    interp::InterpCtx ctx{};
    // Must stay in place while ctx can call natives, since the context keeps a pointer to this
    // member and not to a local.
    TestHook hook{};
    // What N_RECORD saw (the values stay reachable from the test's own locals).
    Value seen_this = 0, seen_nt = 0;
    std::vector<Value> seen_args;
    // Counts every entry into native_call, whatever the id; the depth test reads it to see how
    // many nested calls got through.
    uint64_t calls = 0;

    // The steps build on each other: the heap before anything is allocated, the name table before
    // the lexer and parser that take it, the store before the realm is told of it, and the Object
    // prototype before the objects that inherit from it.
    void SetUp() override {
        ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
        // The address of the member is registered while it is still null, so the realm is rooted
        // from the moment it is assigned below, before the allocations that follow.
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
        // Both fields are filled in before the context receives the pointer, so no native can be
        // called through a half-made hook.
        hook.code = &native_call;
        hook.fixture = this;
        ctx.native_hook = reinterpret_cast<const interp::NativeHook*>(&hook);
        // The Object prototype gets a null prototype of its own and so ends the chains of the
        // objects made below.
        val::realm_set_proto(realm, val::PROTO_OBJECT, with_proto(nullptr));
        JsObj* op = val::realm_proto(realm, val::PROTO_OBJECT);
        // The listed prototypes are plain empty objects inheriting from the Object prototype. That
        // is enough for caught, which tells error kinds apart by the identity of these objects,
        // but they carry no built-in methods.
        for (uint64_t slot : {val::PROTO_FUNCTION, val::PROTO_ARRAY, val::PROTO_ERROR, val::PROTO_TYPE_ERROR,
                              val::PROTO_RANGE_ERROR, val::PROTO_SYNTAX_ERROR, val::PROTO_REFERENCE_ERROR,
                              val::PROTO_NUMBER, val::PROTO_STRING, val::PROTO_BOOLEAN, val::PROTO_GENERATOR})
            val::realm_set_proto(realm, slot, with_proto(op));
        ASSERT_EQ(val::realm_well_known_init(realm), STATUS_OK);
        JsObj* global = with_proto(op);
        // The global environment has no parent, so name lookup through environments ends here;
        // tying it to the global object lets vars and functions live as properties there while
        // let, const and class take slots.
        Result<val::Env*> g = val::env_new(realm, nullptr, val::ENV_GLOBAL);
        ASSERT_TRUE(g.ok());
        val::env_set_object(g.value, global);
        val::realm_set_global(realm, global, g.value);
    }
    void TearDown() override {
        // The lazy switch takes no realm or context, so its setting outlasts the fixture. Turning
        // it back on here also covers a test that left early through a failed ASSERT while it was
        // off.
        interp::lazyfn_set(1);
        interp::ctx_drop(ctx);
        gc::root_remove(&realm);
        parse::parser_free(parser);
        lex::lex_free(lexer);
        ast::ast_free(store);
        lex::names_free(names);
    }

    // Static because the hook holds a plain function pointer; the fixture is reached through self
    // instead of this. Each case returns an ok Result, and a throw from a nested call travels in
    // ctx.state.
    static Result<uint64_t> native_call(val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args,
                                        uint64_t nt, const interp::NativeHook* self) {
        Calls* t = reinterpret_cast<const TestHook*>(self)->fixture;
        // Counted before the switch, so a recursing call is included even when the call it makes
        // in turn is refused.
        t->calls++;
        switch (id) {
            case N_RECORD:
                t->seen_this = this_v;
                t->seen_nt = nt;
                // Each recorded call replaces the list of the one before, so seen_args describes
                // the latest call alone.
                t->seen_args.clear();
                for (uint64_t i = 0; i < interp::args_count(args); i++)
                    t->seen_args.push_back(interp::args_at(realm, args, i));
                return {STATUS_OK, val::smi_new(7)};
            case N_RECURSE:
                // current_native supplies the function being run, so the native needs no handle on
                // itself. There is no base case: the recursion ends when call_function refuses to
                // go deeper, and every level then simply returns.
                return interp::call_function(realm, interp::current_native(realm), this_v, args);
            case N_GETTER:
                return {STATUS_OK, val::smi_new(99)};
            default:
                return {STATUS_OK, val::realm_undefined(realm)};
        }
    }

    Value undef() { return val::realm_undefined(realm); }
    val::Env* genv() { return realm->global_env; }
    JsObj* global() { return realm->global; }
    // A null proto gives an object without a prototype. Allocation failure is reported but does
    // not stop the test, since ASSERT cannot be used in a function that returns a value.
    JsObj* with_proto(JsObj* proto) {
        Result<JsObj*> r = val::obj_new_proto(realm, proto);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    Value s(const char* text) {
        Result<val::JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(text), strlen(text));
        EXPECT_TRUE(r.ok());
        return val::as_value(r.value);
    }
    // Each string unit is narrowed to a char, so comparing the result with a C++ literal is
    // meaningful for ASCII text, which is what the tests use.
    static std::string text(Value v) {
        std::string out;
        for (uint64_t i = 0; i < val::str_len(v); i++) out.push_back(char(val::str_at(v, i)));
        return out;
    }
    // The string is made anew on each call, yet keys of equal text compare equal; the static key
    // test relies on that when it compares keys with ==.
    Key key(const char* t) {
        Result<Key> k = val::key_for_str(realm, val::as_str(s(t)));
        EXPECT_TRUE(k.ok());
        return k.value;
    }
    // Looks at the object itself and not at its prototypes, and gives null for an absent key. On a
    // lazy function, asking for length, name or prototype this way yields the property as if it
    // had been there from the start.
    val::Prop* own(JsObj* o, const char* k) { return val::obj_get_own(o, key(k)); }
    // The message of the pending throw and its error prototype; the throw is taken.
    std::string caught(uint64_t proto_slot) {
        EXPECT_EQ(ctx.state, interp::ST_THROW);
        // Cleared before the error is looked at, so a failed expectation below does not leave the
        // throw pending for the next script.
        ctx.state = interp::ST_NORMAL;
        JsObj* e = val::as_obj(realm->completion);
        if (e == nullptr) return "(not an object)";
        // Compares the prototype by identity, so a RangeError does not pass where a TypeError or a
        // plain Error is expected.
        EXPECT_EQ(e->proto, val::realm_proto(realm, proto_slot));
        val::Prop* p = own(e, "message");
        return p != nullptr ? text(p->value) : "(no message)";
    }
    // Returns the program's node index in the shared store. Nodes of earlier sources stay valid
    // when another source is parsed, which lets a function made by one script be called from a
    // later one. The source bytes are handed over as a pointer and must live through the parse.
    uint32_t parse(const std::string& src) {
        lex::lex_set_utf8(lexer, reinterpret_cast<const uint8_t*>(src.data()), src.size());
        uint32_t prog = parse::parse_program(parser, 0);
        EXPECT_EQ(parse::parse_error_code(parser), 0u) << src;
        return prog;
    }
    // The first Function node a source makes.
    uint32_t parse_fn(const std::string& src) {
        // Taking the node count before the parse keeps the scan below from finding a function that
        // belongs to an earlier source.
        uint32_t from = ast::ast_count(store);
        (void)parse(src);
        for (uint32_t n = from; n < ast::ast_count(store); n++)
            if (ast::ast_kind(store, n) == ast::FUNCTION) return n;
        ADD_FAILURE() << "no function in " << src;
        return 0;
    }
    // Builds the function object without running the source, closed over the global environment. A
    // name_id given here wins over the name in the source: function f made with lex::ID_NAME
    // reports its name as "name".
    Value fn_of(const std::string& src, uint32_t name_id = interp::NO_NAME_ID) {
        uint32_t node = parse_fn(src);
        Result<uint64_t> f = interp::make_function(realm, node, genv(), name_id);
        EXPECT_TRUE(f.ok());
        return f.value;
    }
    Value native(uint64_t id, bool ctor = false) {
        Result<uint64_t> f = interp::make_native(realm, id, 1, reinterpret_cast<const uint8_t*>("nat"), 3);
        EXPECT_TRUE(f.ok());
        // make_native leaves the constructor flag off, so a native that a test wants to construct
        // gets it added afterwards.
        if (ctor) val::as_obj(f.value)->flags |= val::FN_CONSTRUCTOR;
        return f.value;
    }
    // Pushes the values in order. The pushes may allocate, and the values stay reachable meanwhile
    // because the caller's initializer list holds them on the stack.
    interp::Args* args(std::initializer_list<Value> vs) {
        Result<interp::Args*> a = interp::args_new(realm);
        EXPECT_TRUE(a.ok());
        for (Value v : vs) EXPECT_EQ(gc::vec_push(a.value, v), STATUS_OK);
        return a.value;
    }
    uint64_t slot_flags(val::Env* e, const char* name) {
        int64_t slot = val::env_lookup(e, key(name));
        // 99 stands for a name without a slot; it lies outside the values the tests expect (0, 1
        // and 3), so a missing binding cannot pass for a present one.
        return slot < 0 ? 99 : val::env_slot_flags(e, uint64_t(slot));
    }
    // The Result is ok even when the name cannot be resolved; the ReferenceError is then pending
    // and the value means nothing until caught has taken it.
    Value lookup(val::Env* e, const char* name) {
        Result<uint64_t> r = interp::lookup_value(realm, e, key(name));
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    // Declares the names of a script in e without running any of it: after hoisting var a = 1, a
    // is still undefined. A refused declaration also returns STATUS_OK and leaves a throw pending.
    uint32_t hoist(const std::string& src, val::Env* e) {
        uint32_t prog = parse(src);
        return interp::hoist_declarations(realm, e, ast::ast_a(store, prog), ast::ast_b(store, prog), 1);
    }
    // Runs a script in the global environment: its completion value, or undefined with the throw
    // left pending.
    Value run(const std::string& src) {
        uint32_t prog = parse(src);
        // Set from each program's own flag before it runs, so a 'use strict' script does not make
        // the next one strict. Code outside any function takes its strictness from this field.
        realm->strict_top = (ast::ast_d(store, prog) & ast::PROGRAM_STRICT) ? 1 : 0;
        Result<uint64_t> r = interp::run_program(realm, prog, genv());
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    double num(Value v) { return val::num_value(v); }
};

// ---- Natives, bound functions, depth ----------------------------------------------------------

TEST_F(Calls, MakeNativeGivesAFunctionWithLengthAndNameCalledThroughTheHook) {
    Result<uint64_t> f = interp::make_native(realm, N_RECORD, 2, reinterpret_cast<const uint8_t*>("twice"), 5);
    ASSERT_TRUE(f.ok());
    JsObj* o = val::as_obj(f.value);
    EXPECT_EQ(o->cls, val::CLS_NATIVE);
    EXPECT_EQ(o->flags, 3u);
    EXPECT_EQ(o->proto, val::realm_proto(realm, val::PROTO_FUNCTION));
    ASSERT_NE(own(o, "length"), nullptr);
    EXPECT_EQ(own(o, "length")->value, val::smi_new(2));
    // Configurable alone: scripts can redefine length but can neither assign to it nor see it in
    // an enumeration.
    EXPECT_EQ(own(o, "length")->attrs, val::ATTR_CONFIGURABLE);
    EXPECT_EQ(text(own(o, "name")->value), "twice");
    Result<uint64_t> r = interp::call_function(realm, f.value, val::smi_new(5), args({val::smi_new(1), val::smi_new(2)}));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, val::smi_new(7));
    EXPECT_EQ(seen_this, val::smi_new(5));
    // Zero as new.target marks a plain call. construct passes the function itself and construct_nt
    // passes what its caller chose, as the checks further down show.
    EXPECT_EQ(seen_nt, 0u);
    EXPECT_EQ(seen_args, (std::vector<Value>{val::smi_new(1), val::smi_new(2)}));
    EXPECT_EQ(ctx.depth, 0u);
    // A native is no constructor unless its maker says so.
    r = interp::construct(realm, f.value, nullptr);
    // The whole message is compared, so the two trailing spaces belong to the expected text.
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "is not a constructor  ");
    o->flags |= val::FN_CONSTRUCTOR;
    Value other = native(N_GETTER, true);
    r = interp::construct_nt(realm, f.value, args({val::smi_new(3)}), other);
    // A constructed native gets undefined as this: no object is made for it beforehand, unlike for
    // a script function, where this is the new object.
    EXPECT_EQ(seen_this, undef());
    EXPECT_EQ(seen_nt, other);
    r = interp::construct(realm, f.value, nullptr);
    EXPECT_EQ(seen_nt, f.value);
}

TEST_F(Calls, NonCallablesAndCallMethodThrowTheirTypeErrors) {
    Result<uint64_t> r = interp::call_function(realm, val::smi_new(1), undef(), nullptr);
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "is not a function");
    // A refused call still hands back an ok Result, holding undefined, next to the pending throw.
    EXPECT_EQ(r.value, undef());
    JsObj* o = with_proto(nullptr);
    // The properties are called length and name because call_method takes a name id rather than a
    // key, and these two have ids in the lexer's name table. One holds a callable and the other a
    // number.
    ASSERT_EQ(interp::define_value(realm, o, key("length"), native(N_RECORD), 7), STATUS_OK);
    ASSERT_EQ(interp::define_value(realm, o, key("name"), val::smi_new(1), 7), STATUS_OK);
    r = interp::call_method(realm, val::as_value(o), lex::ID_LENGTH, args({val::smi_new(4)}));
    EXPECT_EQ(r.value, val::smi_new(7));
    EXPECT_EQ(seen_this, val::as_value(o));
    r = interp::call_method(realm, val::as_value(o), lex::ID_NAME, nullptr);
    // Shorter than the text from call_function above: call_method reports a non-callable property
    // with a message of its own.
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "not a function");
}

// The bound function is put together by hand: elems holds the bound arguments, slot_b the target
// and slot_c the bound this.
TEST_F(Calls, BoundFunctionsJoinTheirArgumentsAndConstructTheirTarget) {
    Value target = native(N_RECORD, true);
    JsObj* b = with_proto(val::realm_proto(realm, val::PROTO_FUNCTION));
    b->cls = val::CLS_BOUND;
    // References are stored through gc::set with the object that owns them, as for any field of a
    // collected record.
    gc::set(b, &b->elems, args({val::smi_new(1)}));
    gc::set(b, &b->slot_b, target);
    gc::set(b, &val::full(b)->slot_c, val::smi_new(9));
    b->flags = 3;
    Result<uint64_t> r = interp::call_function(realm, val::as_value(b), undef(), args({val::smi_new(2)}));
    ASSERT_TRUE(r.ok());
    // The undefined passed as this is dropped in favour of the bound 9, and the bound argument 1
    // comes before the call's own 2.
    EXPECT_EQ(seen_this, val::smi_new(9));
    EXPECT_EQ(seen_args, (std::vector<Value>{val::smi_new(1), val::smi_new(2)}));
    r = interp::construct(realm, val::as_value(b), args({val::smi_new(2)}));
    // new.target is the target and not the bound function, so the target behaves as if it had been
    // constructed directly.
    EXPECT_EQ(seen_nt, target);
    EXPECT_EQ(seen_args, (std::vector<Value>{val::smi_new(1), val::smi_new(2)}));
    EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(Calls, DepthLimitThrowsRangeErrorAndTheDepthComesBack) {
    interp::ctx_set_max_depth(realm, 60);
    Value f = native(N_RECURSE);
    Result<uint64_t> r = interp::call_function(realm, f, undef(), nullptr);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(caught(val::PROTO_RANGE_ERROR), "Maximum call stack size exce");
    // With the limit at 60, sixty calls reach the native and the sixty-first is refused before the
    // hook is entered. Each level gives its step back on the way out, which is why the depth ends
    // at zero.
    EXPECT_EQ(calls, 60u);
    EXPECT_EQ(ctx.depth, 0u);
}

// ---- Function objects -------------------------------------------------------------------------

TEST_F(Calls, ScriptFunctionsAreLazyAndMakeLengthNameAndPrototypeOnFirstLook) {
    // The same expectations run with lazy creation on and off, so the two forms must look alike
    // from outside; is_lazy_fn is the one check that differs.
    for (uint32_t lazy : {1u, 0u}) {
        interp::lazyfn_set(lazy);
        Value f = fn_of("function f(a, b = 1, c) {}", lex::ID_NAME);
        JsObj* o = val::as_obj(f);
        EXPECT_EQ(val::is_lazy_fn(o), lazy == 1);
        EXPECT_EQ(o->cls, val::CLS_FUNCTION);
        EXPECT_EQ(o->flags & (val::FN_CONSTRUCTOR | val::FN_ARROW | val::FN_STRICT), val::FN_CONSTRUCTOR);
        ASSERT_NE(own(o, "length"), nullptr);
        // length counts the parameters before the first one with a default: for (a, b = 1, c) that
        // is 1, although c has no default.
        EXPECT_EQ(own(o, "length")->value, val::smi_new(1));
        EXPECT_EQ(own(o, "length")->attrs, val::ATTR_CONFIGURABLE);
        EXPECT_EQ(text(own(o, "name")->value), "name");
        val::Prop* proto = own(o, "prototype");
        ASSERT_NE(proto, nullptr);
        EXPECT_EQ(proto->attrs, val::ATTR_WRITABLE);
        val::Prop* ctor = own(val::as_obj(proto->value), "constructor");
        ASSERT_NE(ctor, nullptr);
        // The function and its prototype object point at each other, so making the prototype late
        // must still link back to this very function.
        EXPECT_EQ(ctor->value, f);
        EXPECT_EQ(ctor->attrs, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);

        // A rest parameter does not count towards length.
        EXPECT_EQ(own(val::as_obj(fn_of("function g(...r) {}")), "length")->value, val::smi_new(0));
        EXPECT_EQ(text(own(val::as_obj(fn_of("(function () {})")), "name")->value), "");
        // Arrows and methods have no prototype and are no constructors.
        for (const char* src : {"(x => x)", "({ m() {} })", "'use strict'; (function () {})"}) {
            JsObj* a = val::as_obj(fn_of(src));
            // The one source that begins with a quote is the strict ordinary function. It serves
            // as the counterexample: it has a prototype and the strict flag, while the arrow and
            // the method have no prototype and refuse construction.
            bool strict = src[0] == '\'';
            EXPECT_EQ(own(a, "prototype") != nullptr, strict) << src;
            if (strict) {
                EXPECT_TRUE(a->flags & val::FN_STRICT);
                continue;
            }
            (void)interp::construct(realm, val::as_value(a), nullptr);
            EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "is not a constructor  ") << src;
        }
    }
    // Generators are always complete; their prototype object inherits from the generator prototype.
    JsObj* g = val::as_obj(fn_of("function* k() {}"));
    EXPECT_FALSE(val::is_lazy_fn(g));
    EXPECT_FALSE(g->flags & val::FN_CONSTRUCTOR);
    EXPECT_EQ(val::as_obj(own(g, "prototype")->value)->proto, val::realm_proto(realm, val::PROTO_GENERATOR));
}

// A first read of length, or of a key a lazy function lacks, leaves it lazy and answers what its
// whole form answers; name and a constructor's prototype make it whole.
TEST_F(Calls, ReadsOfLengthAndAbsentKeysLeaveALazyFunctionLazy) {
    for (uint32_t id : {lex::ID_LENGTH, lex::ID_NAME, lex::ID_PROTOTYPE}) ASSERT_TRUE(val::key_for_name(realm, id).ok());
    JsObj* fp = val::realm_proto(realm, val::PROTO_FUNCTION);
    // Puts call on the Function prototype, so reading it from a function is a read of a key the
    // function itself lacks and must answer 5 through the chain.
    ASSERT_TRUE(val::obj_put_fields(fp, key("call"), val::smi_new(5), 0, val::ATTR_WRITABLE).ok());
    struct Read {
        const char* src;
        const char* key;
        bool stays_lazy;
    };
    // The arrow's prototype belongs with the absent keys, since arrows have none, and so leaves it
    // lazy. For an ordinary function the same key has to create an object, which makes the
    // function whole.
    const Read reads[] = {
        {"function f(a, b) {}", "length", true},   {"function f(a, b = 1, c) {}", "length", true},
        {"function f(a, b) {}", "call", true},     {"function f(a, b) {}", "missing", true},
        {"(x => x)", "prototype", true},           {"function f(a, b) {}", "name", false},
        {"function f(a, b) {}", "prototype", false},
    };
    for (const Read& r : reads) {
        // Builds the reference function complete and then its lazy twin from the same source; the
        // switch must be set before each, as it takes effect when the function is made.
        interp::lazyfn_set(0);
        Value whole = fn_of(r.src, lex::ID_NAME);
        interp::lazyfn_set(1);
        Value lazy = fn_of(r.src, lex::ID_NAME);
        ASSERT_TRUE(val::is_lazy_fn(val::as_obj(lazy))) << r.src;
        Result<uint64_t> a = interp::get_prop(realm, lazy, key(r.key));
        Result<uint64_t> b = interp::get_prop(realm, whole, key(r.key));
        ASSERT_TRUE(a.ok() && b.ok()) << r.src << " " << r.key;
        // The two functions come from separate parses, so strings are compared by text, and
        // objects such as the prototype only by being objects, because each function has its own.
        if (val::is_string(b.value)) EXPECT_EQ(text(a.value), text(b.value)) << r.src << " " << r.key;
        else if (val::is_object(b.value)) EXPECT_TRUE(val::is_object(a.value)) << r.src << " " << r.key;
        else EXPECT_EQ(a.value, b.value) << r.src << " " << r.key;
        EXPECT_EQ(val::is_lazy_fn(val::as_obj(lazy)), r.stays_lazy) << r.src << " " << r.key;
        // A second such read makes it whole (a function read often then takes inline caches),
        // with the same answer.
        Result<uint64_t> again = interp::get_prop(realm, lazy, key(r.key));
        ASSERT_TRUE(again.ok());
        EXPECT_FALSE(val::is_lazy_fn(val::as_obj(lazy))) << r.src << " " << r.key;
        if (!val::is_string(b.value) && !val::is_object(b.value)) EXPECT_EQ(again.value, b.value) << r.src << " " << r.key;
    }
}

TEST_F(Calls, CallingAGeneratorWithoutTheGeneratorMachineryNamesIt) {
    Value g = fn_of("function* gen() {}", lex::ID_NAME);
    (void)interp::call_function(realm, g, undef(), nullptr);
    std::string m = caught(val::PROTO_TYPE_ERROR);
    EXPECT_NE(m.find("gen"), std::string::npos) << m;
    Value a = fn_of("async function later() {}");
    (void)interp::call_function(realm, a, undef(), nullptr);
    m = caught(val::PROTO_TYPE_ERROR);
    EXPECT_NE(m.find("later"), std::string::npos) << m;
    // A call refused for want of the generator machinery also gives back its depth step.
    EXPECT_EQ(ctx.depth, 0u);
}

// ---- Names ------------------------------------------------------------------------------------

TEST_F(Calls, UnresolvableAndUninitialisedNamesThrowReferenceErrors) {
    Result<val::Env*> e = val::env_new(realm, genv(), val::ENV_DECLARATIVE);
    ASSERT_TRUE(e.ok());
    // Declared as mutable but not initialised, so x is in its dead zone: both reading and writing
    // it throw, even though the binding exists.
    ASSERT_TRUE(val::env_declare(realm, e.value, key("x"), val::BIND_MUTABLE).ok());
    (void)lookup(e.value, "x");
    EXPECT_EQ(caught(val::PROTO_REFERENCE_ERROR), "x is not initialized (temporal dead");
    Result<uint8_t> w = interp::assign_name(realm, e.value, key("x"), val::smi_new(1), 0);
    // The value is 0 when the write was refused and 1 when it took place, as the sloppy write to y
    // below shows.
    EXPECT_EQ(w.value, 0);
    EXPECT_EQ(caught(val::PROTO_REFERENCE_ERROR), "x is not initialized (temporal dead");
    (void)lookup(e.value, "y");
    EXPECT_EQ(caught(val::PROTO_REFERENCE_ERROR), "y is not defined");
    // The last argument is the strictness. This strict attempt has to come before the sloppy one,
    // because the sloppy write creates y as a global property and a later strict write would find
    // it.
    w = interp::assign_name(realm, e.value, key("y"), val::smi_new(1), 1);
    EXPECT_EQ(caught(val::PROTO_REFERENCE_ERROR), "y is not defined");
    // Sloppy: a property of the global object.
    w = interp::assign_name(realm, e.value, key("y"), val::smi_new(2), 0);
    EXPECT_EQ(w.value, 1);
    EXPECT_EQ(ctx.state, 0u);
    ASSERT_NE(own(global(), "y"), nullptr);
    EXPECT_EQ(lookup(e.value, "y"), val::smi_new(2));
    // A constant.
    ASSERT_TRUE(val::env_declare(realm, e.value, key("c"), val::BIND_INITIALISED).ok());
    w = interp::assign_name(realm, e.value, key("c"), val::smi_new(1), 0);
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "Assignment to a constant ");
}

TEST_F(Calls, GlobalObjectNamesAreReadWithGettersAndTheNamedHook) {
    JsObj* proto = global()->proto;
    // Sits on the prototype of the global object, so the lookup must follow the prototype chain
    // and not stop at the global's own properties.
    ASSERT_EQ(interp::define_value(realm, proto, key("inherited"), val::smi_new(5), 7), STATUS_OK);
    ASSERT_EQ(interp::define_accessor(realm, global(), key("got"), native(N_GETTER), 0, 6), STATUS_OK);
    EXPECT_EQ(lookup(genv(), "inherited"), val::smi_new(5));
    EXPECT_EQ(lookup(genv(), "got"), val::smi_new(99));
    struct Named {
        interp::NamedFn code;
    };
    // Static because the context keeps the pointer until TearDown, after this body has returned.
    // The lambda captures nothing, which is what lets it convert to a plain function pointer, and
    // it sets found so that its answer counts instead of a ReferenceError.
    static const Named named{[](val::Realm*, uint64_t, uint8_t* found, const interp::NamedHook*) -> Result<uint64_t> {
        *found = 1;
        return {STATUS_OK, val::smi_new(77)};
    }};
    interp::ctx_set_named(realm, reinterpret_cast<const interp::NamedHook*>(&named));
    EXPECT_EQ(lookup(genv(), "someElementId"), val::smi_new(77));
    EXPECT_EQ(ctx.state, 0u);
}

TEST_F(Calls, ANamedFunctionExpressionsOwnNameIgnoresSloppyWritesAndThrowsOnStrictOnes) {
    uint32_t node = parse_fn("(function self() {})");
    Result<val::Env*> e = val::env_new(realm, genv(), val::ENV_DECLARATIVE);
    ASSERT_TRUE(e.ok());
    // The function node's first field is its name node, whose own first field is the name id.
    uint32_t id = ast::ast_a(store, ast::ast_a(store, node));
    // The function must close over the environment that will hold its own name, so the function is
    // made first and the binding is declared and filled afterwards.
    Result<uint64_t> f = interp::make_function(realm, node, e.value, id);
    ASSERT_TRUE(f.ok());
    Result<int64_t> slot = val::env_declare(realm, e.value, key("self"), val::BIND_INITIALISED);
    ASSERT_TRUE(slot.ok());
    val::env_set_slot(e.value, uint64_t(slot.value), f.value);
    // The ignored write is no error: the Result is ok, nothing is pending and the name still gives
    // the function.
    Result<uint8_t> w = interp::assign_name(realm, e.value, key("self"), val::smi_new(1), 0);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(ctx.state, 0u);
    EXPECT_EQ(lookup(e.value, "self"), f.value);
    w = interp::assign_name(realm, e.value, key("self"), val::smi_new(1), 1);
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "Assignment to a constant ");
    // A constant holding some other function stays a constant in sloppy code.
    Result<int64_t> k = val::env_declare(realm, e.value, key("k"), val::BIND_INITIALISED);
    // fn_of closes over the global environment, so this function has the matching name k but was
    // not made in e. A constant that holds a function with the right name is therefore not enough
    // for the sloppy exemption.
    val::env_set_slot(e.value, uint64_t(k.value), fn_of("(function k() {})"));
    w = interp::assign_name(realm, e.value, key("k"), val::smi_new(1), 0);
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "Assignment to a constant ");
}

TEST_F(Calls, StaticKeysOfLiteralKeyNodes) {
    uint32_t prog = parse("({1.50: 1, 0x10: 2, 'a b': 3, plain: 4, [1 + 1]: 5})");
    // The path down is the program's statement list, its first statement, that statement's
    // expression and then the object's property list.
    uint32_t stmt = ast::ast_list_at(store, ast::ast_a(store, prog), 0);
    uint32_t obj = ast::ast_a(store, stmt);
    // Numeric keys take the canonical text of their value and not their spelling: 1.50 becomes
    // "1.5" and 0x10 becomes "16".
    const char* want[] = {"1.5", "16", "a b", "plain"};
    for (uint32_t i = 0; i < 5; i++) {
        uint32_t prop = ast::ast_list_at(store, ast::ast_a(store, obj), i);
        Result<uint64_t> k = interp::static_key(realm, ast::ast_a(store, prop));
        ASSERT_TRUE(k.ok());
        // The computed key [1 + 1] has no static key and answers 0, although its value would be a
        // constant.
        if (i == 4) EXPECT_EQ(k.value, 0u);
        else EXPECT_EQ(k.value, key(want[i])) << want[i];
    }
}

TEST_F(Calls, StrictnessComesFromTheNearestFunctionElseTheTopLevel) {
    Result<val::Env*> e = val::env_new(realm, genv(), val::ENV_DECLARATIVE);
    EXPECT_EQ(interp::is_strict_env(realm, e.value), 0);
    realm->strict_top = 1;
    EXPECT_EQ(interp::is_strict_env(realm, e.value), 1);
    Result<val::Env*> fe = val::env_new(realm, genv(), val::ENV_FUNCTION);
    val::env_set_func(fe.value, val::as_obj(fn_of("(function () {})")));
    Result<val::Env*> inner = val::env_new(realm, fe.value, val::ENV_DECLARATIVE);
    // strict_top is still 1 here, yet the answer is 0: the search climbs from the inner
    // environment to the function environment, and the sloppy function found there decides.
    EXPECT_EQ(interp::is_strict_env(realm, inner.value), 0);
    val::env_set_func(fe.value, val::as_obj(fn_of("(function () { 'use strict'; })")));
    // The reverse case, with a sloppy top level and a strict function, so the result can come from
    // the function alone.
    realm->strict_top = 0;
    EXPECT_EQ(interp::is_strict_env(realm, inner.value), 1);
}

// ---- Hoisting ---------------------------------------------------------------------------------

TEST_F(Calls, HoistingBindsVarsEverywhereInTheBodyAndLexicalNamesOfTheList) {
    ASSERT_EQ(hoist("var a = 1; function f() { var inner; } let b; const c = 1; class K {}\n"
                    "if (a) { var d; let e; function blockFn() {} } for (var i = 0; i < 1; i++) {}\n"
                    "try { var t1; } catch (x) { var t2; } finally { var t3; }\n"
                    "switch (a) { case 1: var s; } lbl: var l; with ({}) { var w; } var {p, q: [r]} = {};",
                    genv()),
              STATUS_OK);
    EXPECT_EQ(ctx.state, 0u);
    // These names come from nested blocks, loop heads, try parts, a switch, a label, a with body
    // and a pattern. All become writable, enumerable properties of the global object without a
    // slot.
    for (const char* v : {"a", "d", "i", "t1", "t2", "t3", "s", "l", "w", "p", "r"}) {
        val::Prop* p = own(global(), v);
        ASSERT_NE(p, nullptr) << v;
        EXPECT_EQ(p->attrs, val::ATTR_WRITABLE | val::ATTR_ENUMERABLE) << v;
        // Holds for a as well, since hoisting does not run its initialiser.
        EXPECT_EQ(p->value, undef()) << v;
        EXPECT_LT(val::env_lookup(genv(), key(v)), 0) << v;
    }
    // inner belongs to f, e and blockFn to their block and x to the catch clause. q is a property
    // name in the pattern, where r is the name being bound.
    for (const char* v : {"inner", "e", "blockFn", "x", "q"}) {
        EXPECT_EQ(own(global(), v), nullptr) << v;
        EXPECT_LT(val::env_lookup(genv(), key(v)), 0) << v;
    }
    // A global function lives on the global object alone, like a var: no slot could go stale.
    EXPECT_LT(val::env_lookup(genv(), key("f")), 0);
    // let and class bindings are mutable but not yet initialised and const is neither, which is
    // why the lookup of b at the end must throw.
    EXPECT_EQ(slot_flags(genv(), "b"), 1u);
    EXPECT_EQ(slot_flags(genv(), "c"), 0u);
    EXPECT_EQ(slot_flags(genv(), "K"), 1u);
    val::Prop* fp = own(global(), "f");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(fp->attrs, val::ATTR_WRITABLE | val::ATTR_ENUMERABLE);
    EXPECT_TRUE(val::is_callable(fp->value));
    EXPECT_EQ(lookup(genv(), "f"), fp->value);
    (void)lookup(genv(), "b");
    EXPECT_EQ(caught(val::PROTO_REFERENCE_ERROR), "b is not initialized (temporal dead");
}

TEST_F(Calls, ARepeatedVarKeepsItsBindingInAFunctionEnvironment) {
    Result<val::Env*> e = val::env_new(realm, genv(), val::ENV_FUNCTION);
    ASSERT_EQ(hoist("var a = 1;", e.value), STATUS_OK);
    int64_t slot = val::env_lookup(e.value, key("a"));
    ASSERT_GE(slot, 0);
    // Gives the var a value between the two hoists, so a second hoist that reset the slot to
    // undefined would be seen.
    val::env_set_slot(e.value, uint64_t(slot), val::smi_new(1));
    ASSERT_EQ(hoist("var a;", e.value), STATUS_OK);
    EXPECT_EQ(lookup(e.value, "a"), val::smi_new(1));
    EXPECT_EQ(slot_flags(e.value, "a"), 3u);
}

TEST_F(Calls, GlobalRedeclarationsAcrossScriptsAreSyntaxErrors) {
    ASSERT_EQ(hoist("let x; var v; function f() {} const k = 1;", genv()), STATUS_OK);
    struct Case {
        const char* src;
        const char* message;  // empty: no error
    };
    // Repeating var and function over an existing v or f is allowed. Any clash that involves let,
    // const or class is refused, whichever of the two scripts holds it.
    const Case cases[] = {
        {"let x;", "x has already been declared"},
        {"var x;", "x has already been declared"},
        {"function x() {}", "x has already been declared"},
        {"class k {}", "k has already been declared"},
        {"let v;", "v has already been declared"},
        {"let f;", "f has already been declared"},
        {"var v; var f; function f() {}", ""},
        {"let [a, {b: {c: x}}] = [];", "x has already been declared"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(hoist(c.src, genv()), STATUS_OK);
        if (c.message[0] == 0) {
            EXPECT_EQ(ctx.state, 0u) << c.src;
        } else {
            EXPECT_EQ(caught(val::PROTO_SYNTAX_ERROR), c.message) << c.src;
            // Nothing of a refused script is bound.
            EXPECT_LT(val::env_lookup(genv(), key("a")), 0);
        }
    }
}

TEST_F(Calls, HoistingDeepNestingThrowsRangeErrorInsteadOfOverflowing) {
    interp::ctx_set_max_depth(realm, 40);
    std::string src;
    // Sixty nested ifs against a limit of 40: the hoisting walk counts its own recursion against
    // the depth limit and throws, and gives the depth back while unwinding.
    for (int i = 0; i < 60; i++) src += "if (1) ";
    src += "var deep;";
    ASSERT_EQ(hoist(src, genv()), STATUS_OK);
    EXPECT_EQ(caught(val::PROTO_RANGE_ERROR), "Maximum call stack size exce");
    EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(Calls, PredicatesAnswerAndCacheInTheTree) {
    struct Case {
        const char* src;
        bool uses_arguments;
        bool hoists;
    };
    // The first predicate goes by name and may say yes too often: o.arguments counts although it
    // is a mere property, and eval counts because its code could mention arguments. The second
    // says yes to let and to nested functions as well as to var.
    const Case cases[] = {
        {"function a() { return arguments; }", true, false},
        {"function b() { return o.arguments; }", true, false},
        {"function c() { eval('1'); }", true, false},
        {"function d() { return 1; }", false, false},
        {"function e() { if (1) { var x; } }", false, true},
        {"function f() { function g() { var y; } }", false, true},
        {"function h() { let z; }", false, true},
    };
    for (const Case& c : cases) {
        uint32_t fn = parse_fn(c.src);
        EXPECT_EQ(interp::fn_uses_arguments(store, fn), c.uses_arguments) << c.src;
        // The answer is cached in the node as 1 for yes and 2 for no, so a known no has a nonzero
        // mark of its own. The repeated call further down must agree with the cache.
        EXPECT_EQ(ast::ast_g(store, fn), c.uses_arguments ? 1u : 2u) << c.src;
        EXPECT_EQ(interp::fn_hoists(store, fn), c.hoists) << c.src;
        EXPECT_EQ(ast::ast_f(store, fn), c.hoists ? 1u : 2u) << c.src;
        EXPECT_EQ(interp::fn_uses_arguments(store, fn), c.uses_arguments) << c.src;
    }
    uint32_t prog = parse("{ let a; } { var b; } { function c() {} } { class D {} }");
    for (uint32_t i = 0; i < 4; i++) {
        uint32_t block = ast::ast_list_at(store, ast::ast_a(store, prog), i);
        // Blocks holding let, a function or a class need their own environment. The block at index
        // 1 holds just a var, which belongs to the enclosing function or script.
        EXPECT_EQ(interp::block_needs_env(store, block), i != 1) << i;
    }
}

// ---- Script functions end to end ----------------------------------------------------------------

TEST_F(Calls, ThisBindingOfSloppyAndStrictFunctions) {
    EXPECT_EQ(run("function f() { return this; } f();"), val::as_value(global()));
    EXPECT_EQ(run("(function () { 'use strict'; return this; })();"), undef());
    EXPECT_EQ(ctx.state, 0u);
    // A primitive this becomes an object only in sloppy code.
    JsObj* f = val::as_obj(run("(function () { return typeof this; })"));
    ASSERT_NE(f, nullptr);
    Result<uint64_t> r = interp::call_function(realm, val::as_value(f), val::smi_new(3), nullptr);
    EXPECT_EQ(text(r.value), "object");
    f = val::as_obj(run("(function () { 'use strict'; return typeof this; })"));
    r = interp::call_function(realm, val::as_value(f), val::smi_new(3), nullptr);
    EXPECT_EQ(text(r.value), "number");
    r = interp::call_function(realm, val::as_value(f), val::realm_null(realm), nullptr);
    // typeof null is "object", so this checks that null is accepted as a strict this; it does not
    // tell null from a real object.
    EXPECT_EQ(text(r.value), "object");
    EXPECT_EQ(ctx.state, 0u);
}

TEST_F(Calls, ArgumentsObjects) {
    struct Case {
        const char* src;
        double want;
    };
    // Some expected values combine two facts. In f(a, b) called with one argument, b = 3 must not
    // create arguments[1], giving 1 * 10 + 1 = 11; with rest parameters, two elements of which the
    // second is 3 give 2 * 10 + 3 = 23.
    const Case cases[] = {
        {"function f(a) { return arguments.length; } f(1, 2, 3);", 3},
        {"function f(a) { return arguments[2]; } f(1, 2, 3);", 3},
        // Sloppy functions with simple parameters share parameters and elements.
        {"function f(a) { a = 2; return arguments[0]; } f(1);", 2},
        {"function f(a) { arguments[0] = 5; return a; } f(1);", 5},
        {"function f(a, b) { b = 3; return arguments.length * 10 + (arguments[1] === void 0 ? 1 : 0); } f(1);", 11},
        {"function f(a) { delete arguments[0]; a = 9; return arguments[0] === void 0 ? a : -1; } f(1);", 9},
        {"function f(a) { var g = function () { return a; }; arguments[0] = 7; return g(); } f(1);", 7},
        // Strict functions and those with non-simple parameters do not.
        {"function f(a) { 'use strict'; a = 2; return arguments[0]; } f(1);", 1},
        {"function f(a, b = 0) { a = 2; return arguments[0]; } f(1);", 1},
        {"function f(a, ...r) { arguments[0] = 5; return a; } f(1);", 1},
        {"function f() { return arguments.callee === f ? 1 : 0; } f();", 1},
        {"function f() { 'use strict'; return 'callee' in arguments ? 1 : 0; } f();", 0},
        {"function f(arguments) { return arguments; } f(4);", 4},
        {"function f(a, ...rest) { return rest.length * 10 + rest[1]; } f(1, 2, 3);", 23},
        {"function f(a, b = a + 1) { return b; } f(1);", 2},
        {"function f({x, y}, {z = 3}) { return x + y + z; } f({x: 1, y: 2}, {});", 6},
        {"var g = () => 1; function f() { return (() => arguments[0])(); } f(8);", 8},
    };
    for (const Case& c : cases) {
        Value v = run(c.src);
        // The streamed part is evaluated only if the expectation fails; caught then both shows the
        // message and clears the throw for the next case.
        EXPECT_EQ(ctx.state, 0u) << c.src << " " << (ctx.state ? caught(val::PROTO_ERROR) : "");
        EXPECT_EQ(num(v), c.want) << c.src;
    }
}

TEST_F(Calls, ConstructionUsesThePrototypeAndObjectResults) {
    // A primitive return value is ignored and the new object kept, whereas the object returned by
    // D in the next check replaces it.
    EXPECT_EQ(num(run("function C() { this.x = 1; return 5; } var c = new C(); c.x;")), 1);
    EXPECT_EQ(num(run("function D() { this.x = 1; return { x: 2 }; } new D().x;")), 2);
    EXPECT_EQ(num(run("function E() {} E.prototype.y = 3; new E().y;")), 3);
    (void)run("var arrow = () => 1; new arrow();");
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "is not a constructor  ");
    (void)run("var o = { m() {} }; new o.m();");
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "is not a constructor  ");
    (void)run("var notfn = 1; notfn();");
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR).find("is not a function") != std::string::npos, true);
    EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(Calls, BoundScriptFunctionConstructsWithTheTargetsPrototype) {
    Value f = run("function F(a, b) { this.sum = a * 10 + b; } F.prototype.tag = 7; F;");
    JsObj* b = with_proto(val::realm_proto(realm, val::PROTO_FUNCTION));
    b->cls = val::CLS_BOUND;
    b->flags = 3;
    gc::set(b, &b->elems, args({val::smi_new(1)}));
    gc::set(b, &b->slot_b, f);
    Result<uint64_t> r = interp::construct(realm, val::as_value(b), args({val::smi_new(2)}));
    ASSERT_TRUE(r.ok());
    JsObj* o = val::as_obj(r.value);
    ASSERT_NE(o, nullptr);
    // Bound argument 1 and call argument 2 give 1 * 10 + 2 = 12. slot_c is left unset, since
    // construction uses the new object as this.
    EXPECT_EQ(own(o, "sum")->value, val::smi_new(12));
    Result<uint64_t> tag = interp::get_prop(realm, r.value, key("tag"));
    // tag is found through F.prototype, so the new object got its prototype from the target; the
    // bound function has none of its own.
    EXPECT_EQ(tag.value, val::smi_new(7));
}

TEST_F(Calls, ScriptRecursionStopsAtTheDepthLimit) {
    interp::ctx_set_max_depth(realm, 200);
    (void)run("var n = 0; function r() { n++; r(); } r();");
    EXPECT_EQ(caught(val::PROTO_RANGE_ERROR), "Maximum call stack size exce");
    EXPECT_EQ(ctx.depth, 0u);
    // Exactly 200 bodies ran and the next call was refused before its n++. The script's top level
    // takes none of the 200.
    EXPECT_EQ(num(run("n;")), 200);
}

TEST_F(Calls, DeepScriptRecursionAtTheDefaultLimitEndsInARangeError) {
    // Either the depth limit or the native-stack check stops it; never the stack itself. With a
    // collection at every allocation a shallower limit keeps the run short.
    if (getenv("TAMREL_GC_STRESS") != nullptr) interp::ctx_set_max_depth(realm, 300);
    (void)run("var d = 0; function r(a, b) { d++; return r(a + 1, b) + 1; } r(0, 0);");
    EXPECT_EQ(caught(val::PROTO_RANGE_ERROR), "Maximum call stack size exce");
    EXPECT_EQ(ctx.depth, 0u);
    // How far the recursion gets depends on which check stops it and on the frame size, so only
    // bounds are tested.
    double d = num(run("d;"));
    EXPECT_GT(d, 10);
    EXPECT_LE(d, interp::DEPTH_LIMIT_DEFAULT);
}

TEST_F(Calls, NamesEndToEnd) {
    // typeof is the one read of an undeclared name that does not throw.
    EXPECT_EQ(text(run("typeof notDeclaredAnywhere;")), "undefined");
    (void)run("notDeclaredAnywhere;");
    EXPECT_EQ(caught(val::PROTO_REFERENCE_ERROR), "notDeclaredAnywhere is not defined");
    (void)run("{ tdz; let tdz = 1; }");
    EXPECT_EQ(caught(val::PROTO_REFERENCE_ERROR), "tdz is not initialized (temporal dead");
    (void)run("const fixed = 1; fixed = 2;");
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "Assignment to a constant ");
    // The named function expression's own name: ignored in sloppy code, TypeError in strict code.
    EXPECT_EQ(num(run("var r1 = (function nfe() { nfe = 1; return typeof nfe === 'function' ? 1 : 0; })(); r1;")), 1);
    EXPECT_EQ(ctx.state, 0u);
    (void)run("(function nfe2() { 'use strict'; nfe2 = 1; })();");
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "Assignment to a constant ");
    // Sloppy assignment creates a global property; strict assignment throws.
    (void)run("implicitGlobal = 4;");
    ASSERT_NE(own(global(), "implicitGlobal"), nullptr);
    (void)run("'use strict'; strictUndeclared = 1;");
    EXPECT_EQ(caught(val::PROTO_REFERENCE_ERROR), "strictUndeclared is not defined");
    (void)run("let across = 1;");
    (void)run("var across;");
    // Both scripts run in the same global environment, so the let of the first is still there to
    // clash with the var of the second.
    EXPECT_EQ(caught(val::PROTO_SYNTAX_ERROR), "across has already been declared");
}

TEST_F(Calls, ClassesWithoutAConstructorRunTheParentThenTheirFields) {
    // The field f is set after the parent constructor has returned, so A sees this.f as undefined:
    // 1 * 100 + 2 * 10 + 1 = 121. Were fields set first, the last term would be 0.
    EXPECT_EQ(num(run("class A { constructor() { this.a = 1; this.seen = this.f; } }\n"
                      "class B extends A { f = 2; }\n"
                      "var b = new B(); b.a * 100 + b.f * 10 + (b.seen === void 0 ? 1 : 0);")),
              121);
    EXPECT_EQ(ctx.state, 0u);
    (void)run("class C { x = 1; } C();");
    EXPECT_EQ(caught(val::PROTO_TYPE_ERROR), "Class constructor cannot be invoked without");
    EXPECT_EQ(ctx.depth, 0u);
}

TEST_F(Calls, EveryInvocationTakesABudgetStep) {
    // Made before the budget is armed, so running this script uses up none of the three steps.
    Value f = run("(function () { return 1; })");
    ASSERT_TRUE(interp::ctx_arm_budget(realm, 3, 0).ok());
    for (int i = 0; i < 3; i++) {
        Result<uint64_t> r = interp::call_function(realm, f, undef(), nullptr);
        EXPECT_EQ(r.value, val::smi_new(1)) << i;
    }
    Result<uint64_t> r = interp::call_function(realm, f, undef(), nullptr);
    EXPECT_EQ(r.value, undef());
    EXPECT_EQ(ctx.state, interp::ST_THROW);
    // Tells a budget stop from an ordinary script error, since both leave ST_THROW behind.
    EXPECT_EQ(interp::ctx_budget_grund(realm), interp::BUDGET_STEPS);
    EXPECT_EQ(ctx.depth, 0u);
    ctx.state = 0;
    interp::ctx_disarm_budget(realm);
}

TEST_F(Calls, BodiesAreChargedToTheTreeEvaluatorWhenStatisticsAreOn) {
    Value f = run("(function () { return 1; })");
    // The counters are not tied to a realm, so they may hold counts from elsewhere and the test
    // compares against this starting value.
    uint64_t before = interp::zeit_stat_lesen(0, 1);
    interp::zeit_stat_an(1);
    (void)interp::call_function(realm, f, undef(), nullptr);
    (void)interp::call_function(realm, f, undef(), nullptr);
    interp::zeit_stat_an(0);
    EXPECT_EQ(interp::zeit_stat_lesen(0, 1), before + 2);
    EXPECT_EQ(interp::zeit_stat_lesen(1, 1), 0u);
    (void)interp::call_function(realm, f, undef(), nullptr);
    // The third call ran with the statistics off and must leave the count as it was.
    EXPECT_EQ(interp::zeit_stat_lesen(0, 1), before + 2);
}

}  // namespace

// A body's later calls take the slots its first call's hoisting made in one step: each call must
// still see fresh undefined vars, its own closures, its dead zones and mapped parameters, past
// the inline slots and past the scanned ones.
TEST_F(Calls, RepeatedCallsHoistAsTheFirstDid) {
    struct Case {
        const char* src;
        double want;
    };
    // Each source calls its function more than once and gives each result its own decimal places.
    // f1 yields 1 + 2 * 10 + 3 * 100 = 321; if acc survived from call to call it would be 1 + 3 *
    // 10 + 6 * 100 = 631. In fw, the last term is 1 because fw(1) adds undefined and NaN is
    // unequal to itself.
    const Case cases[] = {
        {"function f1(x) { var acc, q, r, s, t, u; if (acc === void 0) acc = 0; acc += x; return acc; }\n"
         "f1(1) + f1(2) * 10 + f1(3) * 100;",
         321},
        {"function f2(n) { var a = 1, b, c, d, e; function g() { return n + a; } return g; }\n"
         "var g1 = f2(1), g2 = f2(2); g1() * 10 + g2() + (g1 === g2 ? 1000 : 0);",
         23},
        {"function f3(a, b, c, d, e) { var a; var e; var z; return a + e + (z === void 0 ? 10 : 0); }\n"
         "f3(1, 2, 3, 4, 5) + f3(2, 2, 3, 4, 6) * 100;",
         1816},
        {"function f4(a) { var b, c, d, e, f; arguments[0] = a + 9; return a; }\nf4(1) + f4(2) * 100;", 1110},
        {"function f5(k) { var a, b, c, d; let r; try { z; r = 0; } catch (e) { r = k; } let z = 1; return r + z; }\n"
         "f5(5) + f5(7) * 100;",
         806},
        {"function f5b(k) { let r; try { z; r = 0; } catch (e) { r = k; } let z = 1; return r + z; }\n"
         "f5b(5) + f5b(7) * 100;",
         806},
        {"function f6(a, b, c, d, e, f) { var g, h; return (f === void 0 ? 1 : 0) + (h === void 0 ? 2 : 0); }\n"
         "f6(1) + f6(1, 2, 3, 4, 5, 6) * 10 + f6() * 100;",
         323},
        {"function f8(p) { var v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9,"
         " x0, x1, x2, x3, x4, x5, x6, x7, x8, x9 = p; return x9 + (v0 === void 0 ? 1 : 0); }\n"
         "f8(10) + f8(20) * 100;",
         2111},
        {"function fa(p) { var a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13,"
         " a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24, a25, last = p;"
         " a25 = last; return a25 + (a0 === void 0 ? 1 : 0); }\n"
         "fa(10) + fa(20) * 100;",
         2111},
        {"function fp(a, b = a + 1) { var c, d, e, f; return b; }\nfp(1) + fp(1, 5) * 10 + fp(7) * 100;", 852},
        {"var ar = (x, y) => { var z, w, v, u; return x + (z === void 0 ? 10 : 0) + (y === void 0 ? 100 : 0); };\n"
         "ar(1) + ar(2, 3) * 1000 + ar(4, 5, 6) * 100000;",
         1412111},
        {"function fw(a, b, c, d, e, f) { var g = a + f; function h() { return g + b; } return h(); }\n"
         "fw(1, 2, 3, 4, 5, 6) + fw(10, 20, 30, 40, 50, 60) * 100 + (fw(1) !== fw(1) ? 1 : 0);",
         9010},
        {"function f9(a, b) { var c = a, d, e, f; class K { m() { return c; } } return new K().m(); }\n"
         "f9(3) + f9(4) * 10;",
         43},
        // Fresh environments holding the only references to their arguments, kept by closures
        // across the collections the loop's allocations run (each under stress).
        {"function cap(o, p) { return function () { return o.v + p.v; }; }\n"
         "var fs = []; for (var i = 0; i < 200; i++) fs[i] = cap({v: i}, {v: 1});\n"
         "var t = 0; for (var j = 0; j < 200; j++) t += fs[j](); t;",
         20100},
        {"function capw(a, b, c, d, e, o) { var x = o, y, z; return function () { return x.v + a; }; }\n"
         "var gs = []; for (var i = 0; i < 200; i++) gs[i] = capw(1, 2, 3, 4, 5, {v: i});\n"
         "var u = 0; for (var j = 0; j < 200; j++) u += gs[j](); u;",
         20100},
    };
    for (const Case& c : cases) {
        // For the closure cases the sum of i from 0 to 199 is 19900, and the 200 added ones make
        // 20100; a captured environment that lost its argument would break the sum.
        EXPECT_EQ(num(run(c.src)), c.want) << c.src;
        EXPECT_EQ(ctx.state, 0u) << c.src;
        // Resets a throw left by a failing case so that the following cases are judged on their
        // own.
        ctx.state = 0;
    }
}

TEST_F(Calls, RepeatedCallsOfBodiesThatDeclareNothingBindTheirParametersAsTheFirstDid) {
    struct Case {
        const char* src;
        double want;
    };
    // In s3 a missing argument has a mark of its own: no arguments give 1 + 10 + 5000 = 5011, and
    // (3, 4) gives 3 + 400 + 5000 = 5403. The scaled total stays below 2^53, so comparing doubles
    // for equality is exact. In mk, m2 lacks y and yields NaN, which adds the 1e4.
    const Case cases[] = {
        // Fewer and more arguments than parameters, in either order of calls.
        {"function s3(a, b, c) { return (a === void 0 ? 1 : a) + (b === void 0 ? 10 : b * 100) + (c === void 0 ? 5000 : 0); }\n"
         "s3() + s3(2) * 1e4 + s3(3, 4) * 1e8 + s3(5, 6, 7, 8) * 1e12;",
         5011 + 5012 * 1e4 + 5403 * 1e8 + 605 * 1e12},
        {"function p4(a, b, c, d) { return a - b - c - d; }\np4(10, 1, 2, 3) + p4(20, 1, 1, 1) * 100;", 1704},
        {"function p0() { return 7; }\np0() + p0() * 10;", 77},
        // Each call's environment is its own, also for the closures that keep it.
        {"function mk(x, y) { return function () { return x * 10 + y; }; }\n"
         "var m1 = mk(1, 2), m2 = mk(3), m3 = mk(4, 5); m1() + m3() * 100 + (m2() !== m2() ? 1e4 : 0);",
         14512},
        {"var ar = (p, q) => p - (q === void 0 ? 100 : q);\nar(5, 1) + ar(7) * 10 + ar(9, 2) * 1000;", 6074},
        {"'use strict'; function st(a, b) { return this === void 0 ? a + b : -1; }\nst(1, 2) + st(3, 4) * 10;", 73},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(num(run(c.src)), c.want) << c.src;
        EXPECT_EQ(ctx.state, 0u) << c.src;
        ctx.state = 0;
    }
    // The parameters' keys are kept in the function node after its first call; the calls after
    // that bind as the first did.
    auto fn_in = [&](uint32_t from) {
        // Like the scan in parse_fn but over the nodes that run has added; 0 means none was found
        // and is caught by the ASSERT below.
        for (uint32_t n = from; n < ast::ast_count(store); n++)
            if (ast::ast_kind(store, n) == ast::FUNCTION) return n;
        return 0u;
    };
    uint32_t from = ast::ast_count(store);
    // 12 + 34 * 100 = 3412. The first of the two calls binds the parameters the full way and the
    // second can already use the kept keys.
    EXPECT_EQ(num(run("function kk(u, v) { return u * 10 + v; }\nkk(1, 2) + kk(3, 4) * 100;")), 3412);
    const uint32_t fn = fn_in(from);
    ASSERT_NE(fn, 0u);
    // The same node field that holds 1 or 2 for the arguments question carries the kept keys once
    // it reaches FACT_KEYS, so code reading it has to allow for both ranges.
    EXPECT_GE(ast::ast_g(store, fn), interp::FACT_KEYS);
    // A later script uses the same function node: 67 + 89 * 100 = 8967, with the surplus argument
    // 10 left out.
    EXPECT_EQ(num(run("kk(6, 7) + kk(8, 9, 10) * 100;")), 8967);
    // The missing v must be undefined and not a value kept from an earlier call: 5 * 10 +
    // undefined is NaN.
    EXPECT_TRUE(std::isnan(num(run("kk(5);"))));
}
