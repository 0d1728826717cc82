/*
 * Exercises the structured clone through its C++ interface on a hand-built realm; no script is
 * run. Each test makes values with the fixture's helpers, clones them and examines the class,
 * prototype, elements and properties of the result. Getters are native function objects whose
 * calls reach one static dispatcher through the context's hook, so a test can return a value,
 * throw, collect or change the source while the clone is under way. A refused clone still answers
 * an ok Result and leaves a pending throw in the shared context, so the state has to be checked,
 * and cleared before the next call.
 */
#include "js/objects/sclone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"

namespace {

using val::JsObj;
using val::Key;
using val::Value;

// Native functions installed as getters.
enum NativeId : uint64_t {
    N_FORTY_TWO = 1,   // 42
    N_DROP = 2,        // deletes this.shared, collects, answers an array of fresh empty objects
    N_THROW = 3,       // throws TypeError "boom"
    N_ADD_ENTRY = 4,   // appends a fresh object to the Map held in this.map
    N_REGEXP = 3400,   // the RegExp constructor: a RegExp record of (args[0], args[1])
};

class Sclone;
// SetUp hands the address of this struct to the context as an interp::NativeHook, so the leading
// member has to be what the interpreter expects at the start of one. The fixture pointer behind it
// is extra data that native_call reaches by casting back.
struct TestHook {
    interp::NativeFn code;
    Sclone* fixture;
};

class Sclone : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
        // Registers the address of the member while it is still null, so the realm is covered from
        // its assignment below and through the allocations that follow it.
        ASSERT_EQ(gc::root_add(&realm), STATUS_OK);
        Result<val::Realm*> r = val::realm_new();
        ASSERT_TRUE(r.ok());
        realm = r.value;
        lex::names_init(names);
        ast::ast_new(store);
        ast::ast_init(store);
        val::realm_set_ast(realm, &store, &names);
        ASSERT_TRUE(interp::ctx_new(&ctx).ok());
        val::realm_set_ctx(realm, &ctx);
        hook.code = &native_call;
        hook.fixture = this;
        ctx.native_hook = reinterpret_cast<const interp::NativeHook*>(&hook);
        // Has to come before the loop: object() reads this slot for the prototype of what it
        // makes. The root prototype itself gets none.
        val::realm_set_proto(realm, val::PROTO_OBJECT, object_with_proto(nullptr));
        for (uint64_t slot : {val::PROTO_ERROR, val::PROTO_TYPE_ERROR, val::PROTO_RANGE_ERROR, val::PROTO_ARRAY,
                              val::PROTO_MAP, val::PROTO_SET, val::PROTO_DATE, val::PROTO_FUNCTION})
            val::realm_set_proto(realm, slot, object());
        ASSERT_EQ(val::realm_well_known_init(realm), STATUS_OK);
    }
    void TearDown() override {
        interp::ctx_drop(ctx);
        gc::root_remove(&realm);
        ast::ast_free(store);
        lex::names_free(names);
    }

    // Switches on the id that native() stored in the function object; this_v is the receiver, for
    // a getter the object being read. Being static, it finds the running test through the hook. An
    // id without a case answers undefined.
    static Result<uint64_t> native_call(val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args, uint64_t,
                                        const interp::NativeHook* self) {
        Sclone* t = reinterpret_cast<const TestHook*>(self)->fixture;
        switch (id) {
            case N_FORTY_TWO:
                return {STATUS_OK, val::smi_new(42)};
            case N_DROP: {
                // The object under "shared" was cloned already; from here on only the memo
                // holds it. A collection and fresh objects of the same size follow: a memo
                // that let it go would hand its clone out for one of them.
                val::obj_delete_own(val::as_obj(this_v), t->key("shared"));
                gc::collect();
                JsObj* a = t->array();
                // Many allocations of the same kind make it likely that a freed cell is handed out
                // again; the test expects exactly these 64.
                for (int i = 0; i < 64; i++) t->push(a, val::as_value(t->object()));
                return {STATUS_OK, val::as_value(a)};
            }
            case N_THROW:
                return interp::throw_type_here(realm, "boom", 4);
            // A Map's elements alternate key and value, so one entry takes two pushes: a map with
            // one entry goes from 2 elements to 4.
            case N_ADD_ENTRY: {
                Result<uint64_t> m = interp::get_prop(realm, this_v, t->key("map"));
                JsObj* map = val::as_obj(m.value);
                t->push(map, val::as_value(t->object()));
                t->push(map, val::smi_new(1));
                return {STATUS_OK, val::smi_new(0)};
            }
            case N_REGEXP:
                return {STATUS_OK, val::as_value(t->regexp(interp::args_at(realm, args, 0),
                                                           interp::args_at(realm, args, 1)))};
        }
        return {STATUS_OK, val::realm_undefined(realm)};
    }

    val::JsRegExp* regexp(Value source, Value flags) {
        Result<val::JsRegExp*> r = val::regexp_new(realm, object());
        EXPECT_TRUE(r.ok());
        gc::set(r.value, &r.value->re_source, val::as_str(source));
        gc::set(r.value, &r.value->re_flags, val::as_str(flags));
        return r.value;
    }

    Value s(const char* text) {
        Result<val::JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(text), strlen(text));
        EXPECT_TRUE(r.ok());
        return val::as_value(r.value);
    }
    Key key(const char* text) {
        Result<Key> k = val::key_for_str(realm, val::as_str(s(text)));
        EXPECT_TRUE(k.ok());
        return k.value;
    }
    JsObj* object_with_proto(JsObj* proto) {
        Result<JsObj*> r = val::obj_new_proto(realm, proto);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    JsObj* object() { return object_with_proto(val::realm_proto(realm, val::PROTO_OBJECT)); }
    JsObj* array() {
        Result<JsObj*> r = val::array_new(realm);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    // Sets length to the element count, which suits arrays; the Map and Set tests put it back to 0
    // afterwards. ASSERT_EQ needs a void function, and its failure leaves only this helper, not
    // the calling test.
    void push(JsObj* a, Value v) {
        ASSERT_EQ(val::elems_push(realm, a, v), STATUS_OK);
        a->length = val::elems_len(a);
    }
    // Builds a function by hand: the class marks the object as native, and the id selects the case
    // in native_call.
    JsObj* native(uint64_t id) {
        JsObj* f = object_with_proto(nullptr);
        f->cls = val::CLS_NATIVE;
        val::full(f)->native_id = id;
        f->flags = 3;
        return f;
    }
    void put(JsObj* o, const char* name, Value v, uint64_t attrs = 7) {
        ASSERT_EQ(interp::define_value(realm, o, key(name), v, attrs), STATUS_OK);
    }
    void getter(JsObj* o, const char* name, uint64_t id) {
        ASSERT_EQ(interp::define_accessor(realm, o, key(name), val::as_value(native(id)), 0, 6), STATUS_OK);
    }
    // Looks only at own properties and returns the stored value without running a getter; a
    // missing property gives 0.
    Value get(Value o, const char* name) {
        val::Prop* p = val::obj_get_own(val::as_obj(o), key(name));
        return p ? p->value : 0;
    }
    std::string text(Value v) {
        std::string out;
        for (uint64_t i = 0; i < val::str_len(v); i++) out += char(val::str_at(v, i));
        return out;
    }
    // An ok Result does not mean that nothing was thrown: a refusal also comes back ok, with
    // undefined, so callers that care look at ctx.state.
    Value clone(Value v) {
        Result<uint64_t> r = sclone::sclone(realm, v);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    // The message of the pending throw; the state is cleared.
    std::string thrown_message() {
        // No case expects this text, so a clone that should have thrown but did not fails the
        // comparison readably.
        if (ctx.state != interp::ST_THROW) return "(nothing thrown)";
        ctx.state = interp::ST_NORMAL;
        return text(get(realm->completion, "message"));
    }

    val::Realm* realm = nullptr;
    JsNames names{};
    AstStore store{};
    interp::InterpCtx ctx{};
    TestHook hook{};
};

TEST_F(Sclone, PrimitivesComeBackAsTheSameWord) {
    Result<Value> big = val::realm_num(realm, 1e300);
    ASSERT_TRUE(big.ok());
    for (Value v : {val::smi_new(7), s("text"), val::realm_undefined(realm), val::realm_null(realm),
                    val::realm_bool(realm, 1), big.value}) {
        EXPECT_EQ(clone(v), v);
        EXPECT_EQ(ctx.state, interp::ST_NORMAL);
    }
}

// The source is { self: itself, a: shared, b: shared }. The clone has to be known to the memo
// before its properties are copied, otherwise self would recurse without end; and a and b must
// lead to one new object, not to two equal ones.
TEST_F(Sclone, CyclesAndSharedObjectsKeepTheirShape) {
    JsObj* o = object();
    JsObj* shared = object();
    put(shared, "n", val::smi_new(1));
    put(o, "self", val::as_value(o));
    put(o, "a", val::as_value(shared));
    put(o, "b", val::as_value(shared));
    Value c = clone(val::as_value(o));
    ASSERT_TRUE(val::is_object(c));
    EXPECT_NE(c, val::as_value(o));
    EXPECT_EQ(get(c, "self"), c);
    EXPECT_EQ(get(c, "a"), get(c, "b"));
    EXPECT_NE(get(c, "a"), val::as_value(shared));
    EXPECT_EQ(get(get(c, "a"), "n"), val::smi_new(1));
}

TEST_F(Sclone, ArrayHoleBecomesAnOwnUndefinedElement) {
    JsObj* a = array();
    push(a, val::smi_new(1));
    push(a, val::realm_gap(realm));
    push(a, val::smi_new(3));
    Value c = clone(val::as_value(a));
    JsObj* ca = val::as_obj(c);
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->cls, val::CLS_ARRAY);
    EXPECT_EQ(ca->length, 3u);
    EXPECT_TRUE(val::is_undefined(val::elems_get(realm, ca, 1)));
    EXPECT_FALSE(val::is_gap(val::elems_get(realm, ca, 1)));
    EXPECT_EQ(val::elems_get(realm, ca, 2), val::smi_new(3));
}

// Of the error's four own properties, message, code, answer and the symbol, two arrive. The error
// class and prototype give way to those of a plain object, and the accessor becomes a data
// property holding the 42 it returned.
TEST_F(Sclone, GettersRunAndOnlyEnumerableStringKeysAreCopied) {
    JsObj* err = object_with_proto(val::realm_proto(realm, val::PROTO_ERROR));
    err->cls = val::CLS_ERROR;
    // Attributes 5 in place of the default 7 keep message out of the clone, while the getter's 6
    // lets answer through.
    put(err, "message", s("hidden"), 5);
    put(err, "code", val::smi_new(9));
    getter(err, "answer", N_FORTY_TWO);
    Result<val::JsSym*> sym = val::sym_new(realm, s("tag"));
    ASSERT_TRUE(sym.ok());
    ASSERT_EQ(interp::define_value(realm, err, val::key_for_symbol(sym.value), val::smi_new(1), 7), STATUS_OK);
    Value c = clone(val::as_value(err));
    JsObj* co = val::as_obj(c);
    ASSERT_NE(co, nullptr);
    EXPECT_EQ(co->cls, val::CLS_ORDINARY);
    EXPECT_EQ(co->proto, val::realm_proto(realm, val::PROTO_OBJECT));
    EXPECT_EQ(val::obj_key_count(co), 2u);  // code and answer
    EXPECT_EQ(get(c, "code"), val::smi_new(9));
    EXPECT_EQ(get(c, "answer"), val::smi_new(42));
    val::Prop* p = val::obj_get_own(co, key("answer"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->attrs, 7u);
}

// Covers refusals at the top level and from inside an object or array, where the throw has to stop
// the whole clone. A getter's own error passes through with its message unchanged.
TEST_F(Sclone, RefusalsThrowTheirTypeErrors) {
    Result<val::JsSym*> sym = val::sym_new(realm, s("x"));
    ASSERT_TRUE(sym.ok());
    JsObj* with_fn = object();
    put(with_fn, "f", val::as_value(native(N_FORTY_TWO)));
    JsObj* with_sym = array();
    push(with_sym, val::as_value(sym.value));
    JsObj* buffer = object();  // an ArrayBuffer without a store: a detached one
    buffer->cls = val::CLS_ARRAY_BUFFER;
    JsObj* throwing = object();
    getter(throwing, "x", N_THROW);
    struct Case {
        Value v;
        const char* message;
    } cases[] = {
        {val::as_value(sym.value), "a symbol cannot be structured cloned"},
        {val::as_value(native(N_FORTY_TWO)), "a function cannot be structured clone"},
        {val::as_value(with_fn), "a function cannot be structured clone"},
        {val::as_value(with_sym), "a symbol cannot be structured cloned"},
        {val::as_value(buffer), "an ArrayBuffer is detached"},
        {val::as_value(throwing), "boom"},
    };
    for (const Case& c : cases) {
        Result<uint64_t> r = sclone::sclone(realm, c.v);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(val::is_undefined(r.value));
        EXPECT_EQ(thrown_message(), c.message);
    }
}

// Counting the outermost array as depth 0, 513 arrays put the innermost at depth 512, which still
// clones; 514 put it at 513, which throws. The inner loop starts at 1 because outer is already one
// level.
TEST_F(Sclone, NestingDeeperThan512Throws) {
    for (int levels : {513, 514}) {
        JsObj* outer = array();
        JsObj* inner = outer;
        for (int i = 1; i < levels; i++) {
            JsObj* next = array();
            push(inner, val::as_value(next));
            inner = next;
        }
        Result<uint64_t> r = sclone::sclone(realm, val::as_value(outer));
        ASSERT_TRUE(r.ok());
        if (levels == 513) {
            EXPECT_EQ(ctx.state, interp::ST_NORMAL);
            EXPECT_TRUE(val::is_object(r.value));
        } else {
            EXPECT_EQ(thrown_message(), "structuredClone: too deeply nested");
        }
    }
}

// The set holds a map and a date. The map's elements are [k, shared, shared, 2], that is k to
// shared and shared to 2, so elements 1 and 2 of its clone must be the same new object, once as
// value and once as key.
TEST_F(Sclone, MapsSetsAndDatesKeepTheirKind) {
    JsObj* map = object_with_proto(val::realm_proto(realm, val::PROTO_MAP));
    map->cls = val::CLS_MAP;
    JsObj* shared = object();
    push(map, s("k"));
    push(map, val::as_value(shared));
    push(map, val::as_value(shared));
    push(map, val::smi_new(2));
    // push left the element count here; these collections carry 0 in length and are measured by
    // elems_len.
    map->length = 0;
    JsObj* set = object_with_proto(val::realm_proto(realm, val::PROTO_SET));
    set->cls = val::CLS_SET;
    push(set, val::as_value(map));
    set->length = 0;
    JsObj* date = object();
    date->cls = val::CLS_DATE;
    date->length = 0x4270000000000000ull;
    push(set, val::as_value(date));
    set->length = 0;

    Value c = clone(val::as_value(set));
    JsObj* cs = val::as_obj(c);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->cls, val::CLS_SET);
    EXPECT_EQ(cs->proto, val::realm_proto(realm, val::PROTO_SET));
    ASSERT_EQ(val::elems_len(cs), 2u);
    JsObj* cm = val::as_obj(val::elems_get(realm, cs, 0));
    ASSERT_NE(cm, nullptr);
    EXPECT_EQ(cm->cls, val::CLS_MAP);
    EXPECT_EQ(cm->proto, val::realm_proto(realm, val::PROTO_MAP));
    ASSERT_EQ(val::elems_len(cm), 4u);
    EXPECT_EQ(val::elems_get(realm, cm, 1), val::elems_get(realm, cm, 2));
    EXPECT_NE(val::elems_get(realm, cm, 1), val::as_value(shared));
    JsObj* cd = val::as_obj(val::elems_get(realm, cs, 1));
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(cd->cls, val::CLS_DATE);
    EXPECT_EQ(cd->proto, val::realm_proto(realm, val::PROTO_DATE));
    EXPECT_EQ(cd->length, date->length);
}

// Both objects bear the RegExp class, but only the first is a real record from regexp_new. Its
// clone is a different record with equal source and flags; the other is an ordinary object with a
// changed tag and is copied by its properties.
TEST_F(Sclone, ARegExpIsMadeAnewByItsConstructorAndAPlainClass15ObjectIsCopiedAsAPlainObject) {
    JsObj* holder = object();
    put(holder, "re", val::as_value(regexp(s("a+b"), s("gi"))));
    JsObj* fake = object();
    fake->cls = val::CLS_REGEXP;
    put(fake, "n", val::smi_new(1));
    put(holder, "fake", val::as_value(fake));
    Value c = clone(val::as_value(holder));
    ASSERT_EQ(ctx.state, interp::ST_NORMAL);
    val::JsRegExp* re = val::as_regexp(get(c, "re"));
    ASSERT_NE(re, nullptr);
    EXPECT_NE(val::as_value(re), get(val::as_value(holder), "re"));
    EXPECT_EQ(text(val::as_value(re->re_source)), "a+b");
    EXPECT_EQ(text(val::as_value(re->re_flags)), "gi");
    JsObj* cf = val::as_obj(get(c, "fake"));
    ASSERT_NE(cf, nullptr);
    EXPECT_EQ(cf->cls, val::CLS_ORDINARY);
    EXPECT_EQ(get(val::as_value(cf), "n"), val::smi_new(1));
}

// The map has one entry, k to grower, so 2 elements. Cloning grower runs g, which appends another
// entry and makes the source 4 long. The clone must stay at 2, and grower's link back to the map
// must end at the memo.
TEST_F(Sclone, AMapGrownByAGetterDuringItsCloneKeepsItsFirstEntries) {
    JsObj* map = object_with_proto(val::realm_proto(realm, val::PROTO_MAP));
    map->cls = val::CLS_MAP;
    JsObj* grower = object();
    put(grower, "map", val::as_value(map));
    getter(grower, "g", N_ADD_ENTRY);
    push(map, s("k"));
    push(map, val::as_value(grower));
    map->length = 0;
    Value c = clone(val::as_value(map));
    ASSERT_EQ(ctx.state, interp::ST_NORMAL);
    EXPECT_EQ(val::elems_len(val::as_obj(c)), 2u);
}

// shared is defined before g, so X is already cloned and in the memo when the getter deletes the
// property and collects.
TEST_F(Sclone, TheMemoKeepsVisitedObjectsThroughACollectionInAGetter) {
    // root = { shared: X, g: <getter that drops X and collects> }; X carries a marker, so a
    // fresh object that took X's cell and met X's memo entry would clone to X's clone.
    JsObj* root = object();
    JsObj* x = object();
    put(x, "marker", val::smi_new(1));
    put(root, "shared", val::as_value(x));
    getter(root, "g", N_DROP);
    // Drops the test's own pointer, so that after the getter's delete this local does not keep X
    // alive in the memo's place.
    x = nullptr;
    Value c = clone(val::as_value(root));
    ASSERT_EQ(ctx.state, interp::ST_NORMAL);
    Value cx = get(c, "shared");
    ASSERT_TRUE(val::is_object(cx));
    EXPECT_EQ(get(cx, "marker"), val::smi_new(1));
    JsObj* fresh = val::as_obj(get(c, "g"));
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(val::elems_len(fresh), 64u);
    for (uint64_t i = 0; i < 64; i++) {
        Value e = val::elems_get(realm, fresh, i);
        EXPECT_NE(e, cx);
        EXPECT_EQ(val::obj_key_count(val::as_obj(e)), 0u);
    }
}

// A lookup of an unknown object answers 0, and recording a new pair answers 1. b enters the memo
// first only as the clone of a, not as a key, so the first sclone_neu call copies it and records
// it; the second finds that copy.
TEST_F(Sclone, MemoRecordsAndFindsPairs) {
    Result<gc::GcMap*> memo = sclone::merk_neu();
    ASSERT_TRUE(memo.ok());
    JsObj* a = object();
    JsObj* b = object();
    EXPECT_EQ(sclone::merk_suchen(memo.value, val::as_value(a)), 0u);
    Result<uint8_t> r = sclone::merk_legen(memo.value, val::as_value(a), val::as_value(b));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(sclone::merk_suchen(memo.value, val::as_value(a)), val::as_value(b));
    // A caller's own memo reaches across calls: the second call answers the first clone.
    Result<uint64_t> c1 = sclone::sclone_neu(realm, val::as_value(b), memo.value, 0);
    Result<uint64_t> c2 = sclone::sclone_neu(realm, val::as_value(b), memo.value, 0);
    ASSERT_TRUE(c1.ok() && c2.ok());
    EXPECT_EQ(c1.value, c2.value);
}

}  // namespace
