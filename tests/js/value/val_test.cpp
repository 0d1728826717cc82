#include "js/value/val.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "js/front/ast.h"
#include "js/front/lex.h"
#include "js/front/ucd.h"
#include "js/tier_cases.h"
#include "js/value/val_heap.h"

namespace {

using val::Key;
using val::Value;

class Val : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
        // The fixture lives on the C++ heap, which the collector does not scan.
        ASSERT_EQ(gc::root_add(&realm), STATUS_OK);
        Result<val::Realm*> r = val::realm_new();
        ASSERT_TRUE(r.ok());
        realm = r.value;
        lex::names_init(names);
        ast::ast_new(store);
        ast::ast_init(store);
        val::realm_set_ast(realm, &store, &names);
    }
    void TearDown() override {
        gc::root_remove(&realm);
        lex::names_free(names);
        ast::ast_free(store);
    }

    val::JsStr* str(const char* s) {
        Result<val::JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(s), strlen(s));
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    static std::u16string text(Value v) {
        std::u16string out;
        for (uint64_t i = 0; i < val::str_len(v); i++) out.push_back(char16_t(val::str_at(v, i)));
        return out;
    }
    static std::u16string u(const char* s) { return std::u16string(s, s + strlen(s)); }
    Key key(const char* s) {
        Result<Key> k = val::key_for_str(realm, str(s));
        EXPECT_TRUE(k.ok());
        return k.value;
    }
    Key index_key(uint64_t i) {
        Result<Key> k = val::key_for_index(realm, i);
        EXPECT_TRUE(k.ok());
        return k.value;
    }
    val::JsObj* object() {
        Result<val::JsObj*> r = val::obj_new(realm);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    val::Prop* prop(Value v, uint64_t attrs = 7) {
        Result<val::Prop*> r = val::prop_new(v, 0, attrs);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    void put(val::JsObj* o, Key k, Value v, uint64_t attrs = 7) {
        Result<bool> r = val::obj_put_own(o, k, prop(v, attrs));
        ASSERT_TRUE(r.ok());
        ASSERT_TRUE(r.value);
    }
    std::vector<std::u16string> string_keys(val::JsObj* o) {
        Result<gc::GcVec*> r = val::obj_own_string_keys(realm, o);
        EXPECT_TRUE(r.ok());
        std::vector<std::u16string> out;
        for (uint64_t i = 0; i < gc::vec_len(r.value); i++)
            out.push_back(text(val::key_name_str(realm, gc::vec_get(r.value, i))));
        return out;
    }

    val::Realm* realm = nullptr;
    JsNames names{};
    AstStore store{};
};

double f64(uint64_t bits) {
    double d;
    memcpy(&d, &bits, 8);
    return d;
}
uint64_t bits_of(double d) {
    uint64_t b;
    memcpy(&b, &d, 8);
    return b;
}

// Runs refuse() with big's length at the longest string and one below it, its block's own length
// matching or not; big's lengths are put back afterwards.
template <class F>
void at_longest(val::JsStr* big, F refuse) {
    const uint64_t len0 = big->len, ulen0 = big->units->len;
    for (uint64_t len : {val::STR_MAX_LEN, val::STR_MAX_LEN - 1}) {
        for (bool same : {false, true}) {
            big->len = len;
            big->units->len = same ? len : ulen0;
            refuse();
        }
    }
    big->len = len0;
    big->units->len = ulen0;
}

// ---- Value words ------------------------------------------------------------------------------

TEST_F(Val, SmallIntegerRangeIsExactlyFiftyThreeBitsWithoutNegativeZero) {
    struct Case {
        double d;
        bool fits;
    } cases[] = {
        {4503599627370495.0, true}, {4503599627370496.0, false}, {-4503599627370496.0, true},
        {-4503599627370497.0, false}, {0.5, false}, {-0.0, false}, {0.0, true}, {NAN, false},
        {INFINITY, false}, {-INFINITY, false}, {1024.0, true},
        // Past the 64-bit range, where a truncation answers its one out-of-range word.
        {-9223372036854775808.0, false}, {9223372036854775808.0, false}, {1e300, false}, {-1.0, true},
        {-4503599627370495.5, false}, {4503599627370494.5, false}, {-4503599627370495.0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(val::smi_passt(c.d), c.fits) << c.d;
        Result<Value> r = val::realm_num(realm, c.d);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(val::is_smi(r.value), c.fits) << c.d;
        EXPECT_EQ(bits_of(val::num_value(r.value)), bits_of(c.d)) << c.d;
    }
    EXPECT_TRUE(val::smi_passt_int(val::SMI_MAX));
    EXPECT_FALSE(val::smi_passt_int(val::SMI_MAX + 1));
    EXPECT_TRUE(val::smi_passt_int(val::SMI_MIN));
    EXPECT_FALSE(val::smi_passt_int(val::SMI_MIN - 1));
    EXPECT_EQ(val::realm_num(realm, 1024.0).value, 2049u);
    EXPECT_EQ(val::smi_int(val::smi_new(val::SMI_MIN)), val::SMI_MIN);
    EXPECT_EQ(val::smi_int(val::smi_new(val::SMI_MAX)), val::SMI_MAX);
    // Boxes are fresh every time.
    EXPECT_NE(val::realm_num(realm, 0.5).value, val::realm_num(realm, 0.5).value);
    EXPECT_EQ(val::smi_int32(0x80000000), -2147483648);
    EXPECT_EQ(val::smi_int32(0x100000005), 5);
    EXPECT_EQ(val::smi_int32(-1), -1);
}

TEST_F(Val, PredicatesReadTheZeroWordAsUndefinedOnly) {
    Value one = val::smi_new(0);
    EXPECT_EQ(one, 1u);
    EXPECT_EQ(val::val_tag(one), val::TAG_NUMBER);
    EXPECT_EQ(val::val_tag(0), val::TAG_UNDEFINED);
    EXPECT_TRUE(val::is_undefined(0));
    EXPECT_TRUE(val::is_nullish(0));
    EXPECT_FALSE(val::tag_is(0, val::TAG_UNDEFINED));
    EXPECT_FALSE(val::tag_is(one, val::TAG_NUMBER));
    EXPECT_TRUE(val::is_number(one));
    EXPECT_EQ(val::as_num(one), nullptr);
    EXPECT_TRUE(std::isnan(val::num_value(0)));
    EXPECT_EQ(bits_of(val::num_value(0)), val::QUIET_NAN_BITS);
    EXPECT_TRUE(std::isnan(val::num_value(val::as_value(str("1")))));
    EXPECT_TRUE(std::isnan(val::num_value(val::realm_bool(realm, 1))));
    EXPECT_EQ(val::num_value(0xB), 5.0);
    EXPECT_FALSE(val::bool_value(val::smi_new(1)));
    EXPECT_TRUE(val::bool_value(val::realm_bool(realm, 7)));
    EXPECT_FALSE(val::bool_value(val::make_bool_val(realm, 0)));
    EXPECT_TRUE(val::is_null(val::realm_null(realm)));
    EXPECT_TRUE(val::is_gap(val::realm_gap(realm)));
    EXPECT_TRUE(val::is_undefined(val::realm_undefined(realm)));
}

TEST_F(Val, EpochBumpSkipsAZeroLowHalf) {
    uint64_t was = val::glob_epoch();
    val::glob_epoch_set(0xFFFFFFFF);
    val::glob_epoch_bump();
    EXPECT_EQ(val::glob_epoch(), 0x100000001u);
    // The stamps beside the word follow it.
    EXPECT_EQ(val::g_glob_epoch.even, 2u);
    EXPECT_EQ(val::g_glob_epoch.odd, 3u);
    val::glob_epoch_set(1);
    val::glob_epoch_bump();
    EXPECT_EQ(val::glob_epoch(), 2u);
    EXPECT_EQ(val::g_glob_epoch.even, 4u);
    EXPECT_EQ(val::g_glob_epoch.odd, 5u);
    val::glob_epoch_set(was);
}

TEST_F(Val, NumberStatisticsCountOnlyWhileOn) {
    val::c064_zahl_an(1);
    uint64_t smi = val::c064_zahl_smi(), heap = val::c064_zahl_haufen();
    uint64_t inside = val::c064_zahl_nonint(), outside = val::c064_zahl_gross();
    (void)val::realm_num(realm, 7.0);
    EXPECT_EQ(val::c064_zahl_smi(), smi + 1);
    (void)val::realm_num(realm, NAN);
    EXPECT_EQ(val::c064_zahl_haufen(), heap + 1);
    EXPECT_EQ(val::c064_zahl_nonint(), inside + 1);
    (void)val::realm_num(realm, INFINITY);
    EXPECT_EQ(val::c064_zahl_haufen(), heap + 2);
    EXPECT_EQ(val::c064_zahl_gross(), outside + 1);
    (void)val::make_num(realm, 0.25);
    EXPECT_EQ(val::c064_zahl_haufen(), heap + 2);
    EXPECT_EQ(val::c064_zahl_cache(), 0u);
    val::c064_zahl_an(0);
    (void)val::realm_num(realm, 8.0);
    EXPECT_EQ(val::c064_zahl_smi(), smi + 1);
}

TEST_F(Val, RecordTypesTellExtensionsApartAndSurviveCollections) {
    val::JsObj* proto = object();
    Result<val::JsRegExp*> re = val::regexp_new(realm, proto);
    Result<val::JsGenObj*> gen = val::genobj_new(realm, proto);
    Result<val::JsPromise*> pr = val::promise_new(realm, proto);
    ASSERT_TRUE(re.ok() && gen.ok() && pr.ok());
    EXPECT_EQ(re.value->cls, val::CLS_REGEXP);
    EXPECT_EQ(re.value->flags, val::OBJ_EXTENSIBLE);
    EXPECT_EQ(gen.value->cls, val::CLS_ORDINARY);
    EXPECT_EQ(pr.value->cls, val::CLS_ORDINARY);
    EXPECT_EQ(val::as_regexp(val::as_value(re.value)), re.value);
    EXPECT_EQ(val::as_genobj(val::as_value(gen.value)), gen.value);
    EXPECT_EQ(val::as_promise(val::as_value(pr.value)), pr.value);
    EXPECT_EQ(val::as_promise(val::as_value(gen.value)), nullptr);
    EXPECT_EQ(val::as_regexp(val::as_value(proto)), nullptr);
    EXPECT_EQ(val::as_regexp(val::smi_new(3)), nullptr);
    EXPECT_EQ(pr.value->p_result, val::realm_undefined(realm));
    EXPECT_EQ(pr.value->p_state, val::PROMISE_PENDING);

    Result<val::Env*> env = val::env_new(realm, nullptr, val::ENV_FUNCTION);
    ASSERT_TRUE(env.ok());
    Result<val::GenState*> gs = val::genstate_new(realm, proto, env.value, 42, 1);
    Result<val::GenFrame*> fr = val::frame_new(realm, 9, env.value, nullptr);
    ASSERT_TRUE(gs.ok() && fr.ok());
    gc::set(gs.value, &gs.value->frames, fr.value);
    // The run state is a plain word: a small number there must not be taken for a reference.
    gs.value->run_state = 3;
    gc::set(gen.value, &gen.value->gen_state, gs.value);
    Result<val::JsBigInt*> bi = val::bigint_new(realm, nullptr, 1);
    ASSERT_TRUE(bi.ok());
    gc::collect();
    EXPECT_EQ(gen.value->gen_state->run_state, 3u);
    EXPECT_EQ(gen.value->gen_state->frames->node, 9u);
    EXPECT_EQ(gen.value->gen_state->env->kind, val::ENV_FUNCTION);
    EXPECT_EQ(gs.value->body, 42u);
    EXPECT_EQ(gs.value->val1, val::realm_undefined(realm));
    EXPECT_EQ(fr.value->val3, val::realm_undefined(realm));
    EXPECT_EQ(val::bigint_sign(val::as_value(bi.value)), 1u);
    EXPECT_EQ(val::bigint_sign(val::smi_new(1)), 0u);
    EXPECT_TRUE(val::is_bigint(val::as_value(bi.value)));
}

TEST_F(Val, OnlyFunctionClassesAndCallableProxiesAreCallable) {
    val::JsObj* o = object();
    o->flags |= val::OBJ_CALLABLE;
    EXPECT_FALSE(val::is_callable(val::as_value(o)));
    for (uint64_t cls : {val::CLS_FUNCTION, val::CLS_NATIVE, val::CLS_BOUND, val::CLS_CLASS}) {
        o->cls = cls;
        EXPECT_TRUE(val::is_callable(val::as_value(o))) << cls;
    }
    o->cls = val::CLS_PROXY;
    EXPECT_TRUE(val::is_callable(val::as_value(o)));
    o->flags &= ~val::OBJ_CALLABLE;
    EXPECT_FALSE(val::is_callable(val::as_value(o)));
    EXPECT_FALSE(val::is_callable(val::smi_new(2)));
}

// ---- Strings ----------------------------------------------------------------------------------

TEST_F(Val, ConcatenationSharesTheLeftBlockWithoutChangingIt) {
    Result<val::JsStr*> s = val::str_new(realm);
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(val::str_push(s.value, 'a'), STATUS_OK);
    ASSERT_EQ(val::str_push(s.value, 'b'), STATUS_OK);
    Result<val::JsStr*> t = val::str_concat(realm, s.value, str("c"));
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.value->units, s.value->units);
    EXPECT_FALSE(val::str_am_ende(s.value));
    Result<val::JsStr*> v = val::str_concat(realm, s.value, str("d"));
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(text(val::as_value(v.value)), u"abd");
    EXPECT_EQ(text(val::as_value(t.value)), u"abc");
    EXPECT_EQ(text(val::as_value(s.value)), u"ab");
    // Repeated appending onto the newest result extends one block.
    val::JsStr* acc = t.value;
    for (int i = 0; i < 40; i++) {
        Result<val::JsStr*> n = val::str_concat(realm, acc, str("xy"));
        ASSERT_TRUE(n.ok());
        EXPECT_EQ(n.value->units, acc->units);
        acc = n.value;
    }
    EXPECT_EQ(val::str_len(val::as_value(acc)), 83u);
    EXPECT_EQ(text(val::as_value(t.value)), u"abc");
    // Pushing onto a string whose block a longer one shares copies first.
    ASSERT_EQ(val::str_push(t.value, 'Z'), STATUS_OK);
    EXPECT_EQ(text(val::as_value(t.value)), u"abcZ");
    EXPECT_EQ(val::str_at(val::as_value(acc), 3), uint32_t('x'));
    // Self-concatenation and empty operands.
    Result<val::JsStr*> self = val::str_concat(realm, v.value, v.value);
    ASSERT_TRUE(self.ok());
    EXPECT_EQ(text(val::as_value(self.value)), u"abdabd");
    Result<val::JsStr*> e = val::str_concat(realm, val::str_empty(realm), str("q"));
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(text(val::as_value(e.value)), u"q");
    ASSERT_EQ(val::str_append(s.value, val::as_value(s.value)), STATUS_OK);
    EXPECT_EQ(text(val::as_value(s.value)), u"abab");
    // Appends of every short length and one longer, onto the newest result each time, and of a
    // result onto itself: every unit lands after the ones before.
    val::JsStr* run = str("#");
    std::u16string want = u"#";
    const char* parts[] = {"1", "22", "333", "4444", "55555", "666666", "0123456789"};
    for (int r = 0; r < 3; r++) {
        for (const char* p : parts) {
            Result<val::JsStr*> n = val::str_concat(realm, run, str(p));
            ASSERT_TRUE(n.ok());
            run = n.value;
            for (const char* q = p; *q; q++) want += char16_t(*q);
        }
        Result<val::JsStr*> twice = val::str_concat(realm, run, run);
        ASSERT_TRUE(twice.ok());
        run = twice.value;
        want += want;
    }
    EXPECT_EQ(text(val::as_value(run)), want);
}

// Appends of every length around the in-place limits, onto a block with room and onto one
// without, with the collector in stress mode (each record allocation collects): every result keeps
// its text, and the ones that extended a block share it.
TEST_F(Val, ConcatOfEveryShortLengthKeepsEveryResult) {
    gc::set_stress(1);
    val::JsStr* keep[19] = {};  // on the stack, which the collector scans
    std::vector<std::u16string> want;
    val::JsStr* run = str("<");
    std::u16string w = u"<";
    for (int n = 0; n <= 18; n++) {
        std::string part;
        for (int i = 0; i < n; i++) part += char('a' + (n + i) % 26);
        const bool extends = val::str_am_ende(run) && n > 0;
        val::JsStr* right = str(part.c_str());
        Result<val::JsStr*> r = val::str_concat(realm, run, right);
        ASSERT_TRUE(r.ok());
        if (extends && run->units->cap >= run->len + uint64_t(n)) EXPECT_EQ(r.value->units, run->units);
        for (char c : part) w += char16_t(c);
        keep[n] = r.value;
        want.push_back(w);
        run = r.value;
    }
    // Each earlier result onto the newest block, which no longer ends it: a fresh copy each time.
    for (size_t i = 0; i + 1 < 19; i++) {
        Result<val::JsStr*> r = val::str_concat(realm, keep[i], str("!"));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(text(val::as_value(r.value)), want[i] + u"!");
    }
    for (size_t i = 0; i < 19; i++) EXPECT_EQ(text(val::as_value(keep[i])), want[i]);
    gc::set_stress(0);
    // Lengths at the longest string: refused before any unit is read, the block's own length
    // matching or not.
    val::JsStr* big = str("abcd");
    at_longest(big, [&] {
        EXPECT_FALSE(val::str_concat(realm, big, str("xy")).ok());
        EXPECT_FALSE(val::str_concat(realm, str("xy"), big).ok());
    });
}

TEST_F(Val, ConcatOntoASharedLabelLeavesRoomForTheTail) {
    // A label that no longer ends its block (a literal an earlier concatenation extended) joined
    // with a field, then a tail: the tail lands in the first result's block, and every string on
    // the way keeps its text.
    val::JsStr* label = str("String for key ");
    Result<val::JsStr*> first = val::str_concat(realm, label, str("x"));
    ASSERT_TRUE(first.ok());
    ASSERT_FALSE(val::str_am_ende(label));
    Result<val::JsStr*> a = val::str_concat(realm, label, str("0.6198383245189905"));
    ASSERT_TRUE(a.ok());
    EXPECT_NE(a.value->units, label->units);
    Result<val::JsStr*> b = val::str_concat(realm, a.value, str(" in leaf node"));
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b.value->units, a.value->units);
    EXPECT_EQ(text(val::as_value(b.value)), u("String for key 0.6198383245189905 in leaf node"));
    EXPECT_EQ(text(val::as_value(a.value)), u("String for key 0.6198383245189905"));
    EXPECT_EQ(text(val::as_value(first.value)), u("String for key x"));
    EXPECT_EQ(text(val::as_value(label)), u("String for key "));
    // A second tail onto a copies (a no longer ends the block) and leaves b as it was.
    Result<val::JsStr*> c = val::str_concat(realm, a.value, str(" in root"));
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(text(val::as_value(c.value)), u("String for key 0.6198383245189905 in root"));
    EXPECT_EQ(text(val::as_value(b.value)), u("String for key 0.6198383245189905 in leaf node"));
    // A long result gets no room past its end.
    val::JsStr* body = str("0123456789abcdef");
    ASSERT_EQ(val::str_append_times(body, val::as_value(str("0123456789abcdef")), 15), STATUS_OK);
    Result<val::JsStr*> d = val::str_concat(realm, label, body);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(val::units_cap(d.value->units), 15u + 256);
}

// Every length of either part up to past the in-line copies, onto a left side that ends its block
// (the result extends it) and onto one that no longer does (a fresh block): the result holds both
// parts, and the left side keeps its own units.
TEST_F(Val, ConcatCopiesPartsOfEveryShortLength) {
    const char* pool = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (size_t na = 0; na <= 40; na++) {
        for (size_t nb = 0; nb <= 40; nb++) {
            const std::string left(pool, na), right(pool + 20, nb);
            for (bool shared : {false, true}) {
                val::JsStr* l = str(left.c_str());
                // Another string extends l's block first: l no longer ends it.
                if (shared && na > 0) ASSERT_TRUE(val::str_concat(realm, l, str("#")).ok());
                Result<val::JsStr*> r = val::str_concat(realm, l, str(right.c_str()));
                ASSERT_TRUE(r.ok());
                EXPECT_EQ(text(val::as_value(r.value)), u((left + right).c_str())) << na << "+" << nb << " " << shared;
                EXPECT_EQ(text(val::as_value(l)), u(left.c_str())) << na << "+" << nb << " " << shared;
            }
        }
    }
}

TEST_F(Val, ConcatSizesFinishedStringsAndDoublesBuiltOnes) {
    // A label and its field, then a tail: each addition is a large share of the result, which
    // keeps a block of its own length instead of one half empty.
    Result<val::JsStr*> a = val::str_concat(realm, str("String for key "), str("0.6198383245189905"));
    ASSERT_TRUE(a.ok());
    Result<val::JsStr*> b = val::str_concat(realm, a.value, str(" in leaf node"));
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(text(val::as_value(b.value)), u("String for key 0.6198383245189905 in leaf node"));
    EXPECT_EQ(val::units_cap(b.value->units), val::str_len(val::as_value(b.value)));
    EXPECT_EQ(text(val::as_value(a.value)), u("String for key 0.6198383245189905"));
    // A long one keeps a little room, so that a short tail after it needs no second block.
    val::JsStr* body = str("var salt=1;");
    ASSERT_EQ(val::str_append_times(body, val::as_value(str("f();")), 5000), STATUS_OK);
    Result<val::JsStr*> script = val::str_concat(realm, str("'use strict';"), body);
    ASSERT_TRUE(script.ok());
    const val::Units* block = script.value->units;
    EXPECT_LT(val::units_cap(block), val::str_len(val::as_value(script.value)) * 17 / 16 + 8);
    Result<val::JsStr*> tail = val::str_concat(realm, script.value, str("(function(){return salt;})();"));
    ASSERT_TRUE(tail.ok());
    EXPECT_EQ(tail.value->units, block);
    EXPECT_EQ(val::str_len(val::as_value(tail.value)), 13u + 11 + 20000 + 29);
    // Appends of one unit, and of chunks: the units move to a new block a logarithmic number of
    // times, so building a string stays linear.
    struct Case {
        const char* chunk;
        int rounds;
        int moves_max;
    } cases[] = {{"x", 4000, 16}, {"0123456789abcdefghijklmnopqrstuv", 400, 16}};
    for (const Case& c : cases) {
        val::JsStr* acc = str("s");
        val::JsStr* chunk = str(c.chunk);
        int moves = 0;
        for (int i = 0; i < c.rounds; i++) {
            const val::Units* before = acc->units;
            Result<val::JsStr*> n = val::str_concat(realm, acc, chunk);
            ASSERT_TRUE(n.ok());
            if (n.value->units != before) moves++;
            acc = n.value;
        }
        EXPECT_EQ(val::str_len(val::as_value(acc)), 1 + strlen(c.chunk) * c.rounds) << c.chunk;
        EXPECT_LE(moves, c.moves_max) << c.chunk;
        EXPECT_EQ(val::str_at(val::as_value(acc), val::str_len(val::as_value(acc)) - 1),
                  uint32_t(c.chunk[strlen(c.chunk) - 1]));
    }
}

// A short text joined in front of a long string lands in room before the long one's units, which
// the newest such result owns: a loop of them moves its units a logarithmic number of times, a
// second join onto an older result copies, and every string on the way keeps its text. Reads of
// every kind see the units from the string's own start, and the spare room stays proportional to
// the length, with appends mixed in too.
TEST_F(Val, JoiningInFrontUsesRoomBeforeTheUnits) {
    val::JsStr* base = str("0123456789abcdef");
    ASSERT_EQ(val::str_append_times(base, val::as_value(str("0123456789abcdef")), 3), STATUS_OK);
    Result<val::JsStr*> one = val::str_concat(realm, str("a"), base);
    ASSERT_TRUE(one.ok());
    Result<val::JsStr*> two = val::str_concat(realm, str("bc"), one.value);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two.value->units, one.value->units);  // in place
    Result<val::JsStr*> other = val::str_concat(realm, str("d"), one.value);
    ASSERT_TRUE(other.ok());
    EXPECT_NE(other.value->units, one.value->units);  // one no longer starts the block's units
    const std::u16string flat = u("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_EQ(text(val::as_value(two.value)), u"bca" + flat);
    EXPECT_EQ(text(val::as_value(other.value)), u"da" + flat);
    EXPECT_EQ(text(val::as_value(one.value)), u"a" + flat);
    EXPECT_EQ(text(val::as_value(base)), flat);
    // Generated code reads the length's word whole, which is the length only without an off.
    uint64_t word = 0;
    memcpy(&word, reinterpret_cast<const char*>(two.value) + val::STR_LEN_WORD, sizeof word);
    EXPECT_NE(two.value->off, 0u);
    EXPECT_EQ(word, 67u | uint64_t(two.value->off) << 32);
    // The readers against a string of the same text in a block of its own.
    val::JsStr* same = str(("bca" + std::string(flat.begin(), flat.end())).c_str());
    const Value t = val::as_value(two.value), f = val::as_value(same);
    EXPECT_TRUE(val::str_equal(t, f));
    EXPECT_EQ(val::str_hash(t), val::str_hash(f));
    EXPECT_EQ(val::str_compare(t, f), 0);
    EXPECT_EQ(val::str_compare(t, val::as_value(other.value)), -1);
    EXPECT_EQ(val::str_index_of(t, val::as_value(str("a0")), 0), 2);
    EXPECT_EQ(val::str_at(t, 0), uint32_t('b'));
    EXPECT_EQ(val::str_at(t, 66), uint32_t('f'));
    Result<val::JsStr*> cut = val::str_slice(realm, t, 1, 40);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(text(val::as_value(cut.value)), u"ca" + flat.substr(0, 37));
    Result<val::JsStr*> head = val::str_prefix(realm, t, 4);
    ASSERT_TRUE(head.ok());
    EXPECT_EQ(text(val::as_value(head.value)), u"bca0");
    Result<uint64_t> id = val::intern_units(realm, two.value);
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(val::key_of_interned(realm, same), val::key_of_interned(realm, two.value));
    // Appends onto the newest result go in past its end; one onto an older result copies.
    Result<val::JsStr*> tail = val::str_concat(realm, two.value, str("!"));
    ASSERT_TRUE(tail.ok());
    EXPECT_EQ(text(val::as_value(tail.value)), u"bca" + flat + u"!");
    Result<val::JsStr*> digits = val::str_concat_int(realm, two.value, -42);
    ASSERT_TRUE(digits.ok());
    EXPECT_EQ(text(val::as_value(digits.value)), u"bca" + flat + u"-42");
    EXPECT_EQ(text(val::as_value(two.value)), u"bca" + flat);
    // Loops in front, and in front and behind by turns: few moves, room proportional to the length.
    struct Case {
        const char* front;
        const char* back;
    } cases[] = {{"x", nullptr}, {"xyz", nullptr}, {"x", "y"}, {"0123456789", "ab"}};
    for (const Case& c : cases) {
        val::JsStr* acc = base;
        val::JsStr* front = str(c.front);
        val::JsStr* back = c.back ? str(c.back) : nullptr;
        int moves = 0;
        for (int i = 0; i < 4000; i++) {
            const val::Units* before = acc->units;
            Result<val::JsStr*> n = val::str_concat(realm, front, acc);
            ASSERT_TRUE(n.ok());
            if (back != nullptr) n = val::str_concat(realm, n.value, back);
            ASSERT_TRUE(n.ok());
            if (n.value->units != before) moves++;
            acc = n.value;
        }
        const uint64_t len = val::str_len(val::as_value(acc));
        EXPECT_EQ(len, 64 + 4000 * (strlen(c.front) + (c.back ? strlen(c.back) : 0))) << c.front;
        EXPECT_LE(moves, 40) << c.front;
        EXPECT_LE(val::units_cap(acc->units), 3 * len + 64) << c.front;
        EXPECT_EQ(val::str_at(val::as_value(acc), 0), uint32_t(c.front[0])) << c.front;
        EXPECT_EQ(val::str_at(val::as_value(acc), len - 1), c.back ? uint32_t(c.back[strlen(c.back) - 1]) : uint32_t('f'))
            << c.front;
    }
    // Lengths at the longest string: a join in front is refused before any unit moves.
    at_longest(two.value, [&] {
        EXPECT_FALSE(val::str_concat(realm, str("xy"), two.value).ok());
        EXPECT_FALSE(val::str_concat(realm, two.value, str("xy")).ok());
    });
    EXPECT_EQ(text(val::as_value(two.value)), u"bca" + flat);
}

TEST_F(Val, UnitsHashEqualityAndOrder) {
    Value abc = val::as_value(str("abc"));
    EXPECT_EQ(val::str_at(abc, 3), 0u);
    EXPECT_EQ(val::str_at(abc, 2), uint32_t('c'));
    EXPECT_EQ(val::str_at(val::smi_new(1), 0), 0u);
    EXPECT_EQ(val::str_hash(val::as_value(str(""))), 0xCBF29CE484222325u);
    EXPECT_EQ(val::str_hash(val::smi_new(1)), 0u);
    EXPECT_EQ(val::str_hash(abc), val::str_hash(val::as_value(str("abc"))));
    EXPECT_NE(val::str_hash(abc), val::str_hash(val::as_value(str("abd"))));
    EXPECT_FALSE(val::str_equal(abc, val::smi_new(1)));
    EXPECT_TRUE(val::str_equal(abc, val::as_value(str("abc"))));
    EXPECT_FALSE(val::str_equal(abc, val::as_value(str("abd"))));
    EXPECT_EQ(val::str_compare(val::as_value(str("ab")), abc), -1);
    EXPECT_EQ(val::str_compare(val::as_value(str("b")), abc), 1);
    EXPECT_EQ(val::str_compare(val::as_value(str("")), val::as_value(str(""))), 0);
    EXPECT_EQ(val::str_compare(0, val::as_value(str(""))), 0);
}

TEST_F(Val, SlicingAndSearching) {
    struct Slice {
        uint64_t start, end;
        const char16_t* want;
    } slices[] = {{1, 3, u"el"}, {3, 1, u""}, {5, 9, u""}, {2, 99, u"llo"}, {0, 5, u"hello"}};
    Value hello = val::as_value(str("hello"));
    for (const Slice& c : slices) {
        Result<val::JsStr*> r = val::str_slice(realm, hello, c.start, c.end);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(text(val::as_value(r.value)), c.want) << c.start << ".." << c.end;
        EXPECT_NE(r.value->units, val::as_str(hello)->units);
    }
    Result<val::JsStr*> none = val::str_slice(realm, val::smi_new(4), 0, 1);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.value->len, 0u);

    struct Find {
        const char* hay;
        const char* needle;
        uint64_t from;
        int64_t want;
    } finds[] = {{"abc", "", 7, 3}, {"abc", "c", 3, -1}, {"abcbc", "bc", 2, 3},
                 {"abc", "abcd", 0, -1}, {"abc", "c", 0, 2}, {"aab", "ab", 0, 1}};
    for (const Find& f : finds)
        EXPECT_EQ(val::str_index_of(val::as_value(str(f.hay)), val::as_value(str(f.needle)), f.from), f.want)
            << f.hay << " " << f.needle;
    EXPECT_EQ(val::str_index_of(val::smi_new(1), val::as_value(str("")), 0), -1);
    // Haystacks longer than a block of eight units: hits in, at the end of and across blocks,
    // candidates past the last start, every start position, as std::string::find answers.
    const char* hays[] = {"xxxxxxxab", "abxxxxxxxxab", "aaaaaaaaaaaaaaab", "aaaaaaaaaaaaaaaa", "xbxbxbxbxbxbxbxbxbxa",
                          "abcabcabcabcabcabcabcabd"};
    const char* needles[] = {"a", "ab", "aab", "b", "bd", "abd", "xa", "abcabd"};
    for (const char* h : hays)
        for (const char* n : needles)
            for (uint64_t from = 0; from <= strlen(h) + 1; from++) {
                const size_t want = std::string(h).find(n, from);
                EXPECT_EQ(val::str_index_of(val::as_value(str(h)), val::as_value(str(n)), from),
                          want == std::string::npos ? -1 : int64_t(want))
                    << h << " " << n << " " << from;
            }
}

TEST_F(Val, SurrogatesAreKeptAsUnitsAndLiteralsAreCached) {
    CpBuf units;
    mem::cp_new(units);
    for (uint32_t c : {0x61u, 0xD83Du, 0xDE00u, 0xDC00u}) mem::cp_push(units, c);
    Result<val::JsStr*> s = val::str_from_units(realm, units, 1, 5);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(text(val::as_value(s.value)), (std::u16string{0xD83D, 0xDE00, 0xDC00, 0, 0}));

    // The pool keeps a directly written astral character as one element: it becomes a pair.
    uint64_t off = ast::ast_str_add_from(store, units, 0, 2);
    mem::cp_set_len(units, 0);
    mem::cp_push(units, 0x1F600);
    mem::cp_push(units, 'z');
    uint64_t off2 = ast::ast_str_add_from(store, units, 0, 2);
    mem::cp_free(units);
    Result<val::JsStr*> a = val::str_from_ast(realm, uint32_t(off), 2);
    Result<val::JsStr*> b = val::str_from_ast(realm, uint32_t(off), 2);
    Result<val::JsStr*> c = val::str_from_ast(realm, uint32_t(off2), 2);
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(text(val::as_value(a.value)), (std::u16string{'a', 0xD83D}));
    EXPECT_EQ(text(val::as_value(c.value)), (std::u16string{0xD83D, 0xDE00, 'z'}));

    // The same store keeps the cache; another store empties it.
    val::realm_set_ast(realm, &store, &names);
    Result<val::JsStr*> again = val::str_from_ast(realm, uint32_t(off), 2);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value, a.value);
    AstStore other{};
    ast::ast_new(other);
    ast::ast_init(other);
    val::realm_set_ast(realm, &other, &names);
    EXPECT_EQ(gc::map_count(realm->ast_strings), 0u);
    val::realm_set_ast(realm, &store, &names);
    ast::ast_free(other);
    Result<val::JsStr*> fresh = val::str_from_ast(realm, uint32_t(off), 2);
    ASSERT_TRUE(fresh.ok());
    EXPECT_NE(fresh.value, a.value);
    EXPECT_TRUE(val::str_equal(val::as_value(fresh.value), val::as_value(a.value)));
}

// ---- Symbols and keys -------------------------------------------------------------------------

TEST_F(Val, FirstInternedStringAndFirstSymbolGetTheFirstKeys) {
    val::JsStr* first = str("alpha");
    EXPECT_EQ(val::key_for_str(realm, first).value, 2u);
    Result<val::JsSym*> sym = val::sym_new(realm, val::as_value(str("d")));
    ASSERT_TRUE(sym.ok());
    EXPECT_EQ(sym.value->id, 1u);
    EXPECT_EQ(val::key_for_symbol(sym.value), 5u);
    EXPECT_EQ(val::key_id(2), 0u);
    EXPECT_EQ(val::key_id(5), 1u);
    EXPECT_EQ(val::key_name_str(realm, 5), val::as_value(sym.value));
    EXPECT_EQ(val::key_name_str(realm, ((99 + 1) << 1) | 1), val::realm_undefined(realm));
    EXPECT_EQ(val::key_name_str(realm, (99 + 1) << 1), 0u);
    EXPECT_EQ(gc::vec_get(realm->symbols, 0), val::realm_undefined(realm));
    // Equal units intern as one id, and the first record stays the interned one.
    val::JsStr* second = str("alpha");
    EXPECT_EQ(val::intern_units(realm, second).value, 0u);
    EXPECT_EQ(val::intern_str(realm, 0), first);
    EXPECT_EQ(val::intern_ascii(realm, reinterpret_cast<const uint8_t*>("alpha"), 5).value, 0u);
    EXPECT_EQ(val::intern_ascii(realm, reinterpret_cast<const uint8_t*>("beta"), 4).value, 1u);
    EXPECT_EQ(val::intern_count(realm), 2u);
    EXPECT_EQ(key("beta"), 4u);
}

TEST_F(Val, KeysOfEqualTextsAgreeWhateverTheirSourceAndAcrossCollections) {
    // Enough names to grow the intern table a few times; every way of reaching a name must keep
    // giving its one key.
    const uint64_t n = 12288;
    std::vector<Key> keys(n);
    char buf[32];
    for (uint64_t i = 0; i < n; i++) {
        snprintf(buf, sizeof buf, "k%llu", static_cast<unsigned long long>(i));
        keys[i] = key(buf);
    }
    gc::collect();
    for (uint64_t i = 0; i < n; i += 7) {
        snprintf(buf, sizeof buf, "k%llu", static_cast<unsigned long long>(i));
        ASSERT_EQ(key(buf), keys[i]) << buf;
        Result<uint64_t> a = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(buf), strlen(buf));
        ASSERT_TRUE(a.ok());
        EXPECT_EQ((a.value + 1) << 1, keys[i]) << buf;
        // The interned record itself, and the same text cut out of a longer string.
        EXPECT_EQ(val::key_for_str(realm, val::as_str(val::key_name_str(realm, keys[i]))).value, keys[i]);
        std::string wide = std::string("<<") + buf + ">>";
        Result<val::JsStr*> cut = val::str_slice(realm, val::as_value(str(wide.c_str())), 2, 2 + strlen(buf));
        ASSERT_TRUE(cut.ok());
        EXPECT_EQ(val::key_for_str(realm, cut.value).value, keys[i]) << buf;
    }
    for (uint64_t i = 1; i < n; i++) ASSERT_NE(keys[i], keys[i - 1]);
    // Index spellings: "5" is the index 5, "05" and "5 " are names of their own.
    EXPECT_EQ(key("5"), index_key(5));
    EXPECT_NE(key("05"), index_key(5));
    EXPECT_NE(key("5 "), index_key(5));
    EXPECT_EQ(val::key_for_index_known(realm, 5), index_key(5));
}

TEST_F(Val, AnIndexIsKnownExactlyWhenItsCanonicalNameWasInterned) {
    // A large name raises the top, so that the smaller indices below are really looked at.
    Key top = key("900000");
    EXPECT_EQ(val::key_for_index_known(realm, 900000), top);
    struct Case {
        uint64_t index;
        const char* other;  // a name that must not make the index known
    } cases[] = {{0, "00"}, {77, "077"}, {64, "64 "}, {63, "+63"}, {131071, "131071.0"}, {899999, "0899999"}};
    for (const Case& c : cases) {
        (void)key(c.other);
        EXPECT_EQ(val::key_for_index_known(realm, c.index), 0u) << c.index;
        char buf[24];
        snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(c.index));
        Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(buf), strlen(buf));
        ASSERT_TRUE(id.ok());
        EXPECT_EQ(val::key_for_index_known(realm, c.index), (id.value + 1) << 1) << c.index;
        EXPECT_EQ(val::key_for_index_known(realm, c.index + 2), 0u) << c.index;
    }
    // Past the index cache the table answers.
    Key far = key("2000000");
    EXPECT_EQ(val::key_for_index_known(realm, 2000000), far);
    EXPECT_EQ(val::key_for_index_known(realm, 1999999), 0u);
}

TEST_F(Val, ArrayIndexKeysAreCanonicalDecimalsBelowTwoToTheThirtyTwoMinusOne) {
    struct Case {
        const char* text;
        int64_t want;
    } cases[] = {{"0", 0}, {"7", 7}, {"4294967294", 4294967294}, {"4294967295", -1}, {"00", -1},
                 {"01", -1}, {"-1", -1}, {"1.0", -1}, {"", -1}, {"12345678901", -1}, {"1e3", -1}};
    for (const Case& c : cases) EXPECT_EQ(val::index_of_key(realm, key(c.text)), c.want) << c.text;
    Result<val::JsSym*> sym = val::sym_new(realm, val::realm_undefined(realm));
    ASSERT_TRUE(sym.ok());
    EXPECT_EQ(val::index_of_key(realm, val::key_for_symbol(sym.value)), -1);

    EXPECT_EQ(index_key(0), key("0"));
    EXPECT_EQ(index_key(4294967294), key("4294967294"));
    Key cached = index_key(1048575);
    EXPECT_EQ(gc::vec_get(realm->index_keys, 1048575), cached + 1);
    EXPECT_EQ(index_key(1048575), cached);
    Key big = index_key(1048576);
    EXPECT_EQ(gc::vec_len(realm->index_keys), 1048576u);
    EXPECT_EQ(index_key(1048576), big);
    EXPECT_EQ(big, key("1048576"));
    EXPECT_EQ(val::key_for_index_roh(realm, 18446744073709551615u).value, key("18446744073709551615"));
}

TEST_F(Val, FixedNameKeysAreCachedAndEqualToTheirStrings) {
    Result<Key> a = val::key_for_name(realm, lex::ID_LENGTH);
    Result<Key> b = val::key_for_name(realm, lex::ID_LENGTH);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.value, key("length"));
    EXPECT_EQ(gc::vec_get(realm->name_keys, lex::ID_LENGTH), a.value + 1);
    // An id the table does not have is the empty name, and is not cached.
    Result<Key> stray = val::key_for_name(realm, 0xFFFFFFF0u);
    ASSERT_TRUE(stray.ok());
    EXPECT_EQ(stray.value, key(""));
    EXPECT_LE(gc::vec_len(realm->name_keys), lex::names_count(names));
}

// ---- Objects ----------------------------------------------------------------------------------

TEST_F(Val, OwnPropertiesKeepInsertionOrderAndShapeVersions) {
    val::JsObj* o = object();
    EXPECT_EQ(o->flags, val::OBJ_EXTENSIBLE);
    EXPECT_EQ(o->ver, 0u);
    Key a = key("a"), b = key("b");
    put(o, a, val::smi_new(1));
    put(o, a, val::smi_new(2));
    EXPECT_EQ(o->ver, 2u);
    EXPECT_EQ(val::obj_key_count(o), 1u);
    EXPECT_EQ(val::obj_get_own(o, a)->value, val::smi_new(2));
    EXPECT_TRUE(val::obj_delete_own(o, b));
    EXPECT_EQ(o->ver, 3u);
    put(o, b, val::smi_new(3));
    EXPECT_TRUE(val::obj_delete_own(o, a));
    put(o, a, val::smi_new(4));
    EXPECT_EQ(val::obj_key_at(o, 0), b);
    EXPECT_EQ(val::obj_key_at(o, 1), a);
    EXPECT_EQ(val::obj_key_at(o, 2), 0u);
    EXPECT_FALSE(val::obj_has_own(o, key("c")));

    // A watched object moves the global epoch on every change.
    o->flags |= val::OBJ_WATCHED;
    uint64_t e = val::glob_epoch();
    put(o, key("c"), val::smi_new(5));
    val::obj_set_proto(o, nullptr);
    EXPECT_EQ(val::glob_epoch(), e + 2);
    EXPECT_EQ(o->proto, nullptr);
}

TEST_F(Val, KeysPutAsNewIntoAFreshObjectActLikeOnePutEach) {
    // From one key to past the direct limit: each key is found with its value and attributes, in
    // order, with one shape version per key, and the table takes later puts and deletes.
    for (uint64_t n = 1; n <= 10; n++) {
        val::JsObj* o = object();
        Key keys[10];
        Value values[10];
        for (uint64_t i = 0; i < n; i++) {
            keys[i] = key(std::string("k" + std::to_string(i)).c_str());
            values[i] = val::smi_new(int64_t(i + 100));
        }
        ASSERT_EQ(val::obj_put_new(o, keys, values, n, 7), STATUS_OK);
        EXPECT_EQ(o->ver, n);
        ASSERT_EQ(val::obj_key_count(o), n);
        for (uint64_t i = 0; i < n; i++) {
            EXPECT_EQ(val::obj_key_at(o, i), keys[i]) << n;
            const val::Prop* p = val::obj_get_own(o, keys[i]);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->value, values[i]);
            EXPECT_EQ(p->attrs, 7u);
        }
        Key extra = key("extra");
        put(o, extra, val::smi_new(1));
        EXPECT_TRUE(val::obj_delete_own(o, keys[0]));
        EXPECT_FALSE(val::obj_has_own(o, keys[0]));
        EXPECT_EQ(val::obj_key_at(o, n - 1), extra);
        EXPECT_EQ(val::obj_key_count(o), n);
    }
}

TEST_F(Val, ObjectsMadeFromALayoutMatchThoseMadeKeyByKey) {
    // For one to five keys: a layout noted from one object gives another object the same keys,
    // order, attributes and its own values; the copy takes later puts and deletes, and the layout
    // fits only the keys it was noted for.
    for (uint64_t n = 1; n <= val::LAYOUT_KEYS_MAX; n++) {
        Key keys[val::LAYOUT_KEYS_MAX];
        Value first[val::LAYOUT_KEYS_MAX], second[val::LAYOUT_KEYS_MAX];
        for (uint64_t i = 0; i < n; i++) {
            keys[i] = key(std::string("lk" + std::to_string(i)).c_str());
            first[i] = val::smi_new(int64_t(i));
            second[i] = val::smi_new(int64_t(i + 50));
        }
        val::JsObj* a = object();
        ASSERT_EQ(val::obj_put_new(a, keys, first, n, 7), STATUS_OK);
        val::PropLayout layout{};
        val::layout_note(layout, a, keys, n);
        ASSERT_EQ(layout.n, n);
        EXPECT_TRUE(val::layout_fits(layout, keys, n));
        EXPECT_FALSE(val::layout_fits(layout, keys, n - 1)) << "fewer keys";
        Key other[val::LAYOUT_KEYS_MAX];
        for (uint64_t i = 0; i < n; i++) other[i] = keys[n - 1 - i];
        if (n > 1) {
            EXPECT_FALSE(val::layout_fits(layout, other, n)) << "another order";
        }
        val::JsObj* b = object();
        const uint64_t ver = b->ver;
        ASSERT_EQ(val::obj_put_layout(b, layout, second), STATUS_OK);
        EXPECT_GT(b->ver, ver);
        ASSERT_EQ(val::obj_key_count(b), n);
        for (uint64_t i = 0; i < n; i++) {
            EXPECT_EQ(val::obj_key_at(b, i), keys[i]) << n;
            const val::Prop* p = val::obj_get_own(b, keys[i]);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->value, second[i]);
            EXPECT_EQ(p->setter, 0u);
            EXPECT_EQ(p->attrs, 7u);
            EXPECT_EQ(val::obj_get_own(a, keys[i])->value, first[i]) << "the first object keeps its values";
        }
        Key extra = key("extra");
        put(b, extra, val::smi_new(1));
        EXPECT_TRUE(val::obj_delete_own(b, keys[0]));
        EXPECT_FALSE(val::obj_has_own(b, keys[0]));
        EXPECT_EQ(val::obj_key_at(b, n - 1), extra);
    }
    // An object with a key beyond the list, or with more keys than a layout keeps, notes nothing.
    val::JsObj* c = object();
    const Key two[2] = {key("p"), key("q")};
    const Value vals[2] = {val::smi_new(1), val::smi_new(2)};
    ASSERT_EQ(val::obj_put_new(c, two, vals, 2, 7), STATUS_OK);
    val::PropLayout none{};
    val::layout_note(none, c, two, 1);
    EXPECT_EQ(none.n, 0u);
    constexpr uint64_t many = val::LAYOUT_KEYS_MAX + 1;
    Key six[many];
    Value six_v[many];
    for (uint64_t i = 0; i < many; i++) {
        six[i] = key(std::string("s" + std::to_string(i)).c_str());
        six_v[i] = val::smi_new(int64_t(i));
    }
    val::JsObj* d = object();
    ASSERT_EQ(val::obj_put_new(d, six, six_v, many, 7), STATUS_OK);
    val::layout_note(none, d, six, many);
    EXPECT_EQ(none.n, 0u);
    EXPECT_FALSE(val::layout_fits(none, six, many));
    // Seven keys fill a table of eight slots, which a layout still keeps.
    val::JsObj* f = object();
    ASSERT_EQ(val::obj_put_new(f, six, six_v, val::LAYOUT_KEYS_MAX, 7), STATUS_OK);
    EXPECT_EQ(f->props->cap, val::PROP_ORDER_INLINE);
    val::layout_note(none, f, six, val::LAYOUT_KEYS_MAX);
    EXPECT_EQ(none.n, val::LAYOUT_KEYS_MAX);
    val::JsObj* g = object();
    ASSERT_EQ(val::obj_put_layout(g, none, six_v), STATUS_OK);
    for (uint64_t i = 0; i < val::LAYOUT_KEYS_MAX; i++) {
        EXPECT_EQ(val::obj_key_at(g, i), six[i]);
        EXPECT_EQ(val::obj_get_own(g, six[i])->value, six_v[i]);
    }
}

TEST_F(Val, ArraysMadeWithRoomTakeTheirElementsWithoutGrowing) {
    for (uint64_t cap : {0u, 1u, 2u, 10u, 300u}) {
        Result<val::JsObj*> r = val::array_new_cap(realm, cap);
        ASSERT_TRUE(r.ok());
        val::JsObj* a = r.value;
        EXPECT_EQ(val::obj_class(a), val::CLS_ARRAY);
        EXPECT_EQ(val::obj_proto(a), val::realm_proto(realm, val::PROTO_ARRAY));
        EXPECT_EQ(val::array_length(a), 0u);
        EXPECT_EQ(val::elems_len(a), 0u);
        ASSERT_NE(a->elems, nullptr);
        if (cap >= 2) {
            EXPECT_EQ(a->elems->cap, cap);
            const uint64_t* storage = a->elems->data;
            for (uint64_t i = 0; i < cap; i++) ASSERT_EQ(val::elems_push(realm, a, val::smi_new(int64_t(i))), STATUS_OK);
            EXPECT_EQ(a->elems->data, storage) << cap;
        }
        // One more than the room grows it, the elements kept.
        for (uint64_t i = val::elems_len(a); i <= cap; i++)
            ASSERT_EQ(val::elems_push(realm, a, val::smi_new(int64_t(i))), STATUS_OK);
        gc::collect();
        ASSERT_EQ(val::elems_len(a), cap + 1);
        for (uint64_t i = 0; i <= cap; i++) EXPECT_EQ(val::elems_get(realm, a, i), val::smi_new(int64_t(i)));
    }
}

// A literal's array: its leading values in place, the length theirs, room for the rest; the
// values held only by the array survive a collection, whether the room lies in the vector's
// own record or in storage of its own.
TEST_F(Val, ArraysMadeFromValuesHoldThemAndTheirRoom) {
    for (uint64_t n : {0u, 1u, 2u, 5u, 16u, 17u, 40u}) {
        for (uint64_t cap : {n, n + 3}) {
            Value vals[40];  // on the stack, which the collector scans
            for (uint64_t i = 0; i < n; i++) vals[i] = i % 2 ? val::smi_new(int64_t(i)) : val::as_value(str("v"));
            Result<val::JsObj*> r = val::array_new_from(realm, vals, n, cap);
            ASSERT_TRUE(r.ok());
            val::JsObj* a = r.value;
            for (uint64_t i = 0; i < n; i++) vals[i] = 0;
            EXPECT_EQ(val::obj_class(a), val::CLS_ARRAY);
            EXPECT_EQ(val::obj_proto(a), val::realm_proto(realm, val::PROTO_ARRAY));
            EXPECT_EQ(val::array_length(a), n);
            ASSERT_EQ(val::elems_len(a), n);
            if (cap >= 2) {
                EXPECT_EQ(a->elems->cap, cap);
            }
            gc::collect();
            for (uint64_t i = 0; i < n; i++) {
                const Value e = val::elems_get(realm, a, i);
                if (i % 2) {
                    EXPECT_EQ(e, val::smi_new(int64_t(i)));
                } else {
                    EXPECT_EQ(text(e), u"v") << n << " " << i;
                }
            }
        }
    }
}

// A string and a small integer concatenate as the integer's text would, in every case of the
// left block: empty, ending its block (extended, the left string unchanged), or sharing a block
// a longer string extends.
TEST_F(Val, ConcatenatingAnIntegerWritesItsDigitsAsItsTextWould) {
    const int64_t ints[] = {0, 7, -3, 10, 99999, -100000, 123456789012, val::SMI_MAX, val::SMI_MIN};
    val::JsStr* ab = str("ab");
    Result<val::JsStr*> longer = val::str_concat(realm, ab, str("c"));  // ab no longer ends its block
    ASSERT_TRUE(longer.ok());
    val::JsStr* lefts[] = {val::str_empty(realm), str("leaf "), ab, longer.value};
    for (val::JsStr* left : lefts) {
        const std::u16string before = text(val::as_value(left));
        for (int64_t i : ints) {
            Result<val::JsStr*> want_int = val::str_of_int(realm, i);
            ASSERT_TRUE(want_int.ok());
            const std::u16string want = before + text(val::as_value(want_int.value));
            Result<val::JsStr*> got = val::str_concat_int(realm, left, i);
            ASSERT_TRUE(got.ok());
            EXPECT_EQ(text(val::as_value(got.value)), want) << i;
            EXPECT_EQ(text(val::as_value(left)), before) << i;
            // What follows onto the result lands after its digits.
            Result<val::JsStr*> more = val::str_concat_int(realm, got.value, 5);
            ASSERT_TRUE(more.ok());
            EXPECT_EQ(text(val::as_value(more.value)), want + u"5");
            EXPECT_EQ(text(val::as_value(got.value)), want);
        }
    }
    EXPECT_EQ(text(val::as_value(longer.value)), u"abc");
}

// The three ways in of a join (str_concat, str_concat_nach as the JIT's helper calls it, and
// str_concat_int) over left parts of every short length that end their block, that share one a
// longer string extended, and that hold UTF-16 units of every kind (a surrogate pair, lone high
// and low surrogates, 0xFFFF, a zero unit), with the collector in stress mode (each record
// allocation collects) and without it (where the in-line paths run): every result holds both
// parts, every left part keeps its units, a join into a fresh block leaves room for a tail, and a
// tail that fits lands in the result's block.
TEST_F(Val, JoinsOfEveryShortLengthKeepTheirUnits) {
    for (int stress : {1, 0}) {
        gc::set_stress(stress);
        const char16_t pool[] = {u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0xDFFF, 0xFFFF, 0, u'c', 0xDC00};
        auto make = [&](size_t n, size_t from) {
            std::u16string t;
            for (size_t i = 0; i < n; i++) t.push_back(pool[(from + i) % 10]);
            Result<val::JsStr*> r = val::str_from_utf16(realm, reinterpret_cast<const val::Unit*>(t.data()), t.size());
            EXPECT_TRUE(r.ok());
            return r.value;
        };
        for (size_t na = 0; na <= 40; na += 3) {
            for (size_t nb : {0, 1, 2, 5, 13, 18, 32, 33, 40}) {
                for (bool shared : {false, true}) {
                    for (int way = 0; way < 3; way++) {
                        val::JsStr* keep[3] = {};  // on the stack, which the collector scans
                        keep[0] = make(na, na);
                        if (shared && na > 0) ASSERT_TRUE(val::str_concat(realm, keep[0], make(2, 1)).ok());
                        const std::u16string left = text(val::as_value(keep[0]));
                        std::u16string want = left;
                        if (way == 2) {
                            const int64_t i = nb % 2 ? -int64_t(nb) * 1000003 : int64_t(nb);
                            keep[1] = val::str_concat_int(realm, keep[0], i).value;
                            want += text(val::as_value(val::str_of_int(realm, i).value));
                        } else {
                            val::JsStr* right = make(nb, nb + 3);
                            want += text(val::as_value(right));
                            if (way == 0) {
                                keep[1] = val::str_concat(realm, keep[0], right).value;
                            } else {
                                uint64_t out = 0;
                                ASSERT_EQ(val::str_concat_nach(realm, keep[0], right, &out), 1u);
                                keep[1] = val::as_str(out);
                            }
                        }
                        ASSERT_NE(keep[1], nullptr);
                        const std::string at = std::to_string(na) + "+" + std::to_string(nb) + (shared ? " shared" : "") +
                                               " way " + std::to_string(way);
                        EXPECT_EQ(text(val::as_value(keep[1])), want) << at;
                        EXPECT_EQ(text(val::as_value(keep[0])), left) << at;
                        // A join into a fresh block leaves half again its length as room.
                        const val::Units* block = keep[1]->units;
                        if (shared && na > 0 && nb > 0 && way != 2)
                            EXPECT_GE(val::units_cap(block), want.size() < 8 ? 8 : want.size() * 3 / 2) << at;
                        Result<val::JsStr*> tail = val::str_concat(realm, keep[1], str("!?"));
                        ASSERT_TRUE(tail.ok());
                        keep[2] = tail.value;
                        EXPECT_EQ(text(val::as_value(keep[2])), want + u"!?") << at;
                        EXPECT_EQ(text(val::as_value(keep[1])), want) << at;
                        if (keep[1] != keep[0] && val::units_len(block) == want.size() && val::units_cap(block) >= want.size() + 2)
                            EXPECT_EQ(keep[2]->units, block) << at;
                    }
                }
            }
        }
    }
    gc::set_stress(0);
    // At the longest string each way in refuses before any unit is read, and the helper leaves
    // its destination as it was.
    val::JsStr* big = str("abcd");
    at_longest(big, [&] {
        uint64_t out = 77;
        EXPECT_EQ(val::str_concat_nach(realm, big, str("xy"), &out), 0u);
        EXPECT_EQ(val::str_concat_nach(realm, str("xy"), big, &out), 0u);
        EXPECT_EQ(out, 77u);
        EXPECT_FALSE(val::str_concat_int(realm, big, 12).ok());
    });
}

TEST_F(Val, OwnStringKeysListElementsThenIndexKeysThenNames) {
    Result<val::JsObj*> arr = val::array_new(realm);
    ASSERT_TRUE(arr.ok());
    val::JsObj* o = arr.value;
    ASSERT_TRUE(val::elems_set(realm, o, 0, val::smi_new(0)).value);
    ASSERT_TRUE(val::elems_set(realm, o, 2, val::smi_new(2)).value);
    EXPECT_TRUE(val::is_gap(val::elems_get(realm, o, 1)));
    for (const char* k : {"b", "5", "a", "3"}) put(o, key(k), val::smi_new(9));
    Result<val::JsSym*> sym = val::sym_new(realm, val::realm_undefined(realm));
    ASSERT_TRUE(sym.ok());
    put(o, val::key_for_symbol(sym.value), val::smi_new(1));
    // Integer keys ascending whether elements or map keys (ECMA-262 OrdinaryOwnPropertyKeys).
    EXPECT_EQ(string_keys(o), (std::vector<std::u16string>{u"0", u"2", u"3", u"5", u"b", u"a"}));
    // An element below a map key and a hole filled later still merge in order.
    put(o, key("1"), val::smi_new(1));
    EXPECT_EQ(string_keys(o), (std::vector<std::u16string>{u"0", u"1", u"2", u"3", u"5", u"b", u"a"}));
}

// The key order lives in the table itself: it survives growth past the header-held list (8
// slots), the byte list (256 slots) and deletes with re-adds, and private members stay out of it.
TEST_F(Val, KeyOrderSurvivesGrowthDeletesAndPrivateMembers) {
    for (int n : {2, 5, 7, 12, 190, 200, 600}) {
        val::JsObj* o = object();
        std::vector<Key> order;
        for (int i = 0; i < n; i++) {
            Key k = key(("k" + std::to_string(i)).c_str());
            put(o, k, val::smi_new(i));
            order.push_back(k);
            if (i % 3 == 2) {
                // Delete the middle key so far, then re-add it at the end.
                Key d = order[order.size() / 2];
                EXPECT_TRUE(val::obj_delete_own(o, d));
                order.erase(order.begin() + long(order.size() / 2));
                if (i % 2 == 0) {
                    put(o, d, val::smi_new(-1));
                    order.push_back(d);
                }
            }
            if (i == n / 2) {
                Result<val::JsSym*> sym = val::sym_new(realm, val::realm_undefined(realm));
                ASSERT_TRUE(sym.ok());
                ASSERT_TRUE(val::obj_put_private(o, val::key_for_symbol(sym.value), val::smi_new(7), 0,
                                                 val::ATTR_WRITABLE).ok());
            }
        }
        ASSERT_EQ(val::obj_key_count(o), order.size()) << n;
        for (uint64_t i = 0; i < order.size(); i++) EXPECT_EQ(val::obj_key_at(o, i), order[i]) << n << " " << i;
        EXPECT_EQ(val::obj_key_at(o, order.size()), 0u);
        for (Key k : order) EXPECT_NE(val::obj_get_own(o, k), nullptr);
    }
}

TEST_F(Val, PropertyMapSurvivesGrowthDeletionAndChurn) {
    val::JsObj* o = object();
    const int n = gc::stress() ? 200 : 2000;
    std::vector<Key> keys;
    for (int i = 0; i < n; i++) keys.push_back(index_key(uint64_t(i) + 7000000));
    for (int i = 0; i < n; i++) put(o, keys[i], val::smi_new(i));
    for (int i = 0; i < n; i += 2) EXPECT_TRUE(val::obj_delete_own(o, keys[i]));
    EXPECT_EQ(val::obj_key_count(o), uint64_t(n / 2));
    for (int i = 0; i < n; i++) {
        val::Prop* p = val::obj_get_own(o, keys[i]);
        if (i % 2) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->value, val::smi_new(i));
            EXPECT_EQ(val::obj_key_at(o, uint64_t(i / 2)), keys[i]);
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
    // Adding and deleting in turn keeps the table small: rebuilt, not grown without end.
    val::JsObj* c = object();
    put(c, keys[0], val::smi_new(0));
    for (int i = 1; i < n; i++) {
        put(c, keys[i], val::smi_new(i));
        val::obj_delete_own(c, keys[i]);
    }
    EXPECT_LE(c->props->cap, 2 * val::PROP_MAP_FIRST);
    EXPECT_EQ(val::obj_key_count(c), 1u);
}

// The table's trace passes on only words that can be references: an object kept only as a
// data value, as a lone setter or as a getter must survive, beside small integers.
__attribute__((noinline)) void fill_held_only_by_the_table(val::Realm* realm, val::JsObj* o, const Key* k) {
    auto obj = [&] { return val::as_value(val::obj_new(realm).value); };
    ASSERT_EQ(val::obj_put_own(o, k[0], val::prop_new(obj(), 0, 7).value).status, STATUS_OK);
    ASSERT_EQ(val::obj_put_own(o, k[1], val::prop_new(0, obj(), val::ATTR_ACCESSOR | 4).value).status, STATUS_OK);
    ASSERT_EQ(val::obj_put_own(o, k[2], val::prop_new(obj(), obj(), val::ATTR_ACCESSOR | 4).value).status, STATUS_OK);
    ASSERT_EQ(val::obj_put_own(o, k[3], val::prop_new(val::smi_new(-3), 0, 7).value).status, STATUS_OK);
}

TEST_F(Val, ValuesAndAccessorsHeldOnlyByTheTableSurviveCollections) {
    val::JsObj* o = object();
    const Key k[4] = {key("data"), key("setterOnly"), key("both"), key("small")};
    fill_held_only_by_the_table(realm, o, k);
    for (int round = 0; round < 3; round++) gc::collect();
    const Value held[4] = {val::obj_get_own(o, k[0])->value, val::obj_get_own(o, k[1])->setter,
                           val::obj_get_own(o, k[2])->value, val::obj_get_own(o, k[2])->setter};
    for (Value v : held) {
        ASSERT_TRUE(val::is_object(v));
        EXPECT_EQ(gc::is_record(reinterpret_cast<const void*>(v)), 1);
        EXPECT_EQ(val::as_obj(v)->tag, val::TAG_OBJECT);  // a reclaimed cell is poisoned under ASan
    }
    EXPECT_EQ(val::obj_get_own(o, k[1])->value, Value(0));
    EXPECT_EQ(val::obj_get_own(o, k[3])->value, val::smi_new(-3));
}

// Objects, functions, strings and numbers are handed out in cells that are not zeroed first:
// their makers must write every word. Records of each kind are scribbled over and dropped, and
// those made in their cells after a collection must read as fresh ones.
constexpr int SCRIBBLED = 600;
constexpr uint64_t SCRIBBLE = 0x5A5A5A5A5A5A5A5Aull;  // no heap address: harmless if traced

// A prototype's hint bytes as one number (keys, then the two tallies).
uint64_t hint_bytes(const val::JsObj* o) {
    return uint64_t(o->hint_keys) | uint64_t(o->hint_made) << 8 | uint64_t(o->hint_grew) << 16;
}

__attribute__((noinline)) void scribble_and_drop(val::Realm* realm, std::vector<uintptr_t>* cells) {
    static const uint8_t abc[3] = {'a', 'b', 'c'};
    for (int i = 0; i < SCRIBBLED; i++) {
        void* recs[4] = {val::obj_new(realm).value, val::lazy_fn_new(realm, nullptr, 1, 2, 0).value,
                         val::str_from_ascii(realm, abc, 3).value,
                         reinterpret_cast<void*>(val::realm_num(realm, 0.5 + i).value)};
        const uint64_t sizes[4] = {sizeof(val::JsObj), sizeof(val::JsObj), sizeof(val::JsStr), sizeof(val::JsNum)};
        for (int k = 0; k < 4; k++) {
            ASSERT_NE(recs[k], nullptr);
            auto* w = static_cast<uint64_t*>(recs[k]);
            for (uint64_t j = 0; j < sizes[k] / 8; j++) w[j] = SCRIBBLE;
            cells->push_back(reinterpret_cast<uintptr_t>(recs[k]));
        }
    }
}

// Ordinary objects and arrays from the literal, construction and iterator-step makers take the
// short record; everything obj_new_proto makes (which may become any class) takes the full one.
TEST_F(Val, ObjectMakersGiveShortOrFullRecords) {
    val::JsObj* proto = object();
    const Key k0 = key("value"), k1 = key("done");
    struct Made {
        const char* name;
        val::JsObj* o;
        bool full;
    };
    const Made made[] = {
        {"obj_new_sized", val::obj_new_sized(realm, proto, 2).value, false},
        {"obj_new_sized without keys", val::obj_new_sized(realm, proto, 0).value, false},
        {"obj_new_pair", val::obj_new_pair(realm, proto, k0, val::smi_new(1), k1, val::smi_new(2)).value, false},
        {"array_new", val::array_new(realm).value, false},
        {"array_new_cap", val::array_new_cap(realm, 10).value, false},
        {"obj_new_plain", val::obj_new_plain(realm).value, false},
        {"obj_new", val::obj_new(realm).value, true},
        {"obj_new_proto", val::obj_new_proto(realm, proto).value, true},
        {"lazy_fn_new", val::lazy_fn_new(realm, proto, 1, 0, 0).value, true},
    };
    for (const Made& m : made) {
        ASSERT_NE(m.o, nullptr) << m.name;
        EXPECT_EQ(val::obj_is_full(m.o), m.full) << m.name;
        EXPECT_EQ(gc::record_size(m.o), m.full ? sizeof(val::JsObjFull) : sizeof(val::JsObj)) << m.name;
        EXPECT_EQ(m.o->tag, val::TAG_OBJECT) << m.name;
        EXPECT_EQ(m.o->slot_b, 0u) << m.name;
    }
    static_assert(sizeof(val::JsObj) == 64 && sizeof(val::JsObjFull) == 96, "the two cells");
    // A short object's references live through a collection: prototype, table and elements.
    val::JsObj* pair = made[2].o;
    val::JsObj* arr = made[4].o;
    ASSERT_EQ(val::elems_push(realm, arr, val::as_value(pair)), STATUS_OK);
    gc::collect();
    EXPECT_EQ(pair->proto, proto);
    ASSERT_NE(val::obj_get_own(pair, k1), nullptr);
    EXPECT_EQ(val::obj_get_own(pair, k1)->value, val::smi_new(2));
    EXPECT_EQ(val::elems_get(realm, arr, 0), val::as_value(pair));
    EXPECT_EQ(arr->cls, val::CLS_ARRAY);
    EXPECT_EQ(val::elems_len(arr), 1u);
}

// The two-key maker keeps the table of its last key pair: another pair in between, or the same
// keys swapped, must still give each object its own keys, order and values.
TEST_F(Val, PairTablesFollowTheirKeysWhenThePairChanges) {
    const Key v = key("value"), d = key("done"), a = key("a"), b = key("b");
    const Key pairs[][2] = {{v, d}, {a, b}, {v, d}, {d, v}, {v, d}};
    for (uint64_t i = 0; i < sizeof pairs / sizeof pairs[0]; i++) {
        const Key k0 = pairs[i][0], k1 = pairs[i][1];
        val::JsObj* o = val::obj_new_pair(realm, nullptr, k0, val::smi_new(int64_t(i)), k1, val::smi_new(-1)).value;
        ASSERT_NE(o, nullptr) << i;
        ASSERT_EQ(val::obj_key_count(o), 2u) << i;
        EXPECT_EQ(val::obj_key_at(o, 0), k0) << i;
        EXPECT_EQ(val::obj_key_at(o, 1), k1) << i;
        ASSERT_NE(val::obj_get_own(o, k0), nullptr) << i;
        ASSERT_NE(val::obj_get_own(o, k1), nullptr) << i;
        EXPECT_EQ(val::obj_get_own(o, k0)->value, val::smi_new(int64_t(i))) << i;
        EXPECT_EQ(val::obj_get_own(o, k1)->value, val::smi_new(-1)) << i;
        EXPECT_EQ(val::obj_get_own(o, k0)->attrs, val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
    }
}

TEST_F(Val, RecordsMadeInScribbledCellsReadAsFreshOnes) {
    std::vector<uintptr_t> old_cells;  // malloc memory: never scanned, so it keeps nothing alive
    scribble_and_drop(realm, &old_cells);
    gc::collect();
    val::JsObj* proto = object();
    int reused = 0;
    static const uint8_t xy[2] = {'x', 'y'};
    for (int i = 0; i < SCRIBBLED; i++) {
        val::JsObj* o = val::obj_new_proto(realm, proto).value;
        val::JsObj* f = val::lazy_fn_new(realm, proto, 3, 5, val::FN_STRICT).value;
        val::JsStr* s = val::str_from_ascii(realm, xy, 2).value;
        const Value n = val::realm_num(realm, 0.25 + i).value;
        ASSERT_TRUE(o && f && s && n);
        EXPECT_EQ(o->tag, val::TAG_OBJECT);
        EXPECT_EQ(o->proto, proto);
        EXPECT_EQ(o->flags, val::OBJ_EXTENSIBLE);
        EXPECT_EQ(o->cls, val::CLS_ORDINARY);
        for (uint64_t w : {uint64_t(o->props), hint_bytes(o), uint64_t(o->elems), val::full(o)->slot_a, o->slot_b, val::full(o)->slot_c, val::full(o)->node,
                           val::full(o)->native_id, o->length, uint64_t(o->ver), uint64_t(o->own_seen)})
            ASSERT_EQ(w, 0u) << "object " << i;
        EXPECT_TRUE(val::is_lazy_fn(f));
        EXPECT_EQ(f->proto, proto);
        EXPECT_EQ(f->cls, val::CLS_FUNCTION);
        EXPECT_EQ(f->length, 3u);
        EXPECT_EQ(val::full(f)->native_id, 5u);
        for (uint64_t w : {hint_bytes(f), uint64_t(f->elems), val::full(f)->slot_a, f->slot_b, val::full(f)->slot_c, val::full(f)->node,
                           uint64_t(f->ver), uint64_t(f->own_seen)})
            ASSERT_EQ(w, 0u) << "function " << i;
        EXPECT_EQ(s->tag, val::TAG_STRING);
        EXPECT_EQ(s->len, 2u);
        EXPECT_EQ(s->hash, 0u);
        if (i == 0) {
            EXPECT_EQ(text(val::as_value(s)), u"xy");
        }
        EXPECT_EQ(val::num_value(n), 0.25 + i);
        for (uintptr_t c : old_cells)
            reused += c == reinterpret_cast<uintptr_t>(o) || c == reinterpret_cast<uintptr_t>(s) ||
                      c == uintptr_t(n);
    }
    if (!gc::stress()) {
        EXPECT_GT(reused, 0);
    }
}

// Blocks of units are handed out unzeroed too, small and large ones alike (a large one from a
// mapping a dead block left behind): a string made in one reads only the units its maker wrote.
__attribute__((noinline)) void scribble_units_and_drop(val::Realm* realm, const uint64_t* sizes, int n) {
    std::vector<uint8_t> bytes(sizes[n - 1], 'q');
    for (int round = 0; round < 8; round++)
        for (int i = 0; i < n; i++) {
            val::JsStr* s = val::str_from_ascii(realm, bytes.data(), sizes[i]).value;
            ASSERT_NE(s, nullptr);
            auto* w = reinterpret_cast<uint64_t*>(s->units);
            const uint64_t words = (16 + 2 * s->units->cap + 7) / 8;
            for (uint64_t j = 0; j < words; j++) w[j] = SCRIBBLE;
        }
}

TEST_F(Val, StringsMadeInScribbledUnitBlocksReadOnlyTheirOwnUnits) {
    const uint64_t sizes[] = {3, 40, 300, 3000, 9000};  // the last two take blocks of their own
    scribble_units_and_drop(realm, sizes, 5);
    // A collection of the heap's own keeps the dead blocks' mappings for reuse (one asked for
    // would give them back).
    const uint64_t c0 = *gc::collections_addr();
    for (int i = 0; i < (1 << 22) && *gc::collections_addr() == c0; i++) ASSERT_TRUE(val::realm_num(realm, 0.5 + i).ok());
    for (uint64_t n : sizes) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> bytes(n);
        for (uint64_t i = 0; i < n; i++) bytes[i] = uint8_t('a' + i % 26);
        const std::u16string want(bytes.begin(), bytes.end());
        val::JsStr* s = val::str_from_ascii(realm, bytes.data(), n).value;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->units->len, n);
        EXPECT_EQ(text(val::as_value(s)), want);
        // A slice, a concatenation, and a string built up unit by unit in a block of its size.
        val::JsStr* mid = val::str_slice(realm, val::as_value(s), 1, n - 1).value;
        ASSERT_NE(mid, nullptr);
        EXPECT_EQ(text(val::as_value(mid)), want.substr(1, n - 2));
        val::JsStr* two = val::str_concat(realm, mid, s).value;
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(text(val::as_value(two)), want.substr(1, n - 2) + want);
        val::JsStr* built = val::str_from_ascii(realm, bytes.data(), 0).value;
        ASSERT_NE(built, nullptr);
        Result<val::Units*> room = val::units_exact(n);
        ASSERT_TRUE(room.ok());
        EXPECT_EQ(room.value->len, 0u);
        gc::set(built, &built->units, room.value);
        for (uint64_t i = 0; i < n; i++) ASSERT_EQ(val::str_push(built, bytes[i]), STATUS_OK);
        EXPECT_TRUE(val::str_equal(val::as_value(built), val::as_value(s)));
        EXPECT_EQ(text(val::as_value(built)), want);
    }
}

TEST_F(Val, SmallTablesFillEverySlotBeforeTheyGrow) {
    Key k[16], absent[64];
    for (int i = 0; i < 16; i++) k[i] = key(("f" + std::to_string(i)).c_str());
    // Keys made after the put ones: every keys_seen bit is met, so some probes of a full table
    // pass every slot before they can answer.
    for (int i = 0; i < 64; i++) absent[i] = key(("x" + std::to_string(i)).c_str());
    const struct {
        uint64_t keys, cap;
    } cases[] = {{1, 4}, {3, 4}, {4, 8}, {7, 8}, {8, 16}, {11, 16}, {12, 32}};
    for (const auto& c : cases) {
        val::JsObj* o = object();
        for (uint64_t i = 0; i < c.keys; i++) put(o, k[i], val::smi_new(int64_t(i)));
        ASSERT_NE(o->props, nullptr);
        EXPECT_EQ(o->props->cap, c.cap) << c.keys;
        // A table sized in advance for as many keys is the same size.
        val::JsObj* sized = val::obj_new_sized(realm, nullptr, c.keys).value;
        EXPECT_EQ(sized->props->cap, c.cap) << c.keys;
        for (uint64_t i = 0; i < c.keys; i++) {
            ASSERT_NE(val::obj_get_own(o, k[i]), nullptr) << c.keys;
            EXPECT_EQ(val::obj_get_own(o, k[i])->value, val::smi_new(int64_t(i)));
            EXPECT_EQ(val::obj_key_at(o, i), k[i]);
            EXPECT_FALSE(val::obj_ohne_key(o, k[i]));
        }
        for (Key a : absent) {
            EXPECT_EQ(val::obj_get_own(o, a), nullptr) << c.keys;
            EXPECT_TRUE(val::obj_ohne_key(o, a)) << c.keys;
        }
        // A key deleted from a full table and put again goes last, and the table keeps its size.
        const uint64_t cap = o->props->cap;
        EXPECT_TRUE(val::obj_delete_own(o, k[0]));
        EXPECT_EQ(val::obj_get_own(o, k[0]), nullptr);
        put(o, k[0], val::smi_new(100));
        EXPECT_EQ(o->props->cap, cap) << c.keys;
        EXPECT_EQ(val::obj_key_count(o), c.keys);
        for (uint64_t i = 1; i < c.keys; i++) EXPECT_EQ(val::obj_key_at(o, i - 1), k[i]);
        EXPECT_EQ(val::obj_key_at(o, c.keys - 1), k[0]);
        EXPECT_EQ(val::obj_get_own(o, k[0])->value, val::smi_new(100));
    }
    // Deleting and adding in turn on a full small table stays at its size.
    val::JsObj* churn = object();
    for (int i = 0; i < 3; i++) put(churn, k[i], val::smi_new(i));
    for (int round = 0; round < 100; round++) {
        EXPECT_TRUE(val::obj_delete_own(churn, k[round % 3]));
        put(churn, k[round % 3], val::smi_new(round));
    }
    EXPECT_EQ(churn->props->cap, val::PROP_MAP_FIRST);
    EXPECT_EQ(val::obj_key_count(churn), 3u);
    // The add form's test: a full table has no room, one with a slot to spare has.
    val::JsObj* three = object();
    for (int i = 0; i < 2; i++) put(three, k[i], val::smi_new(i));
    int64_t free_slot = -1;
    for (uint64_t s = 1; s < three->props->cap; s++)
        if (val::prop_slots(three->props)[val::PROP_SLOT_WORDS * s] == val::KEY_EMPTY) free_slot = int64_t(s);
    ASSERT_GT(free_slot, 0);
    EXPECT_TRUE(val::prop_map_fits_at(three->props, uint64_t(free_slot)));
    put(three, k[2], val::smi_new(2));
    for (uint64_t s = 0; s < three->props->cap; s++) EXPECT_FALSE(val::prop_map_fits_at(three->props, s));
    gc::collect();
    for (int i = 0; i < 3; i++) EXPECT_EQ(val::obj_get_own(three, k[i])->value, val::smi_new(i));
}

// The empty tables of presized objects (every size traced by its reference map) are handed out in
// cells that are not zeroed first: table_new clears them itself.
constexpr uint64_t SIZED_KEYS[3] = {3, 6, 11};  // tables of 4, 8 and 16 slots
// Every fourth object stays in `kept`, so that the blocks stay in use and their dead cells are
// handed out again as they are.
__attribute__((noinline)) void scribble_sized_tables(val::Realm* realm, val::JsObj* kept, std::vector<uintptr_t>* cells) {
    for (int i = 0; i < SCRIBBLED; i++)
        for (uint64_t n : SIZED_KEYS) {
            val::JsObj* o = val::obj_new_sized(realm, nullptr, n).value;
            ASSERT_TRUE(o != nullptr && o->props != nullptr);
            if (i % 4 == 0) {
                ASSERT_EQ(val::elems_push(realm, kept, val::as_value(o)), STATUS_OK);
                continue;
            }
            auto* w = reinterpret_cast<uint64_t*>(o->props);
            for (uint64_t j = 0, m = val::prop_table_bytes(o->props->cap) / 8; j < m; j++) w[j] = SCRIBBLE;
            cells->push_back(reinterpret_cast<uintptr_t>(o->props));
        }
}

TEST_F(Val, EmptyTablesMadeInScribbledCellsReadEmpty) {
    std::vector<uintptr_t> old_cells;  // malloc memory: never scanned
    val::JsObj* kept = val::array_new(realm).value;  // held by this frame
    ASSERT_NE(kept, nullptr);
    scribble_sized_tables(realm, kept, &old_cells);
    gc::collect();
    const Key k = key("kept");
    int reused = 0;
    for (int i = 0; i < SCRIBBLED; i++)
        for (uint64_t n : SIZED_KEYS) {
            SCOPED_TRACE(n);
            val::JsObj* o = val::obj_new_sized(realm, nullptr, n).value;
            ASSERT_TRUE(o != nullptr && o->props != nullptr);
            const val::PropTable* t = o->props;
            ASSERT_EQ(t->mark, val::KEY_DELETED);
            EXPECT_EQ(t->count, 0u);
            EXPECT_EQ(t->used, 1u);
            EXPECT_EQ(t->keys_seen, 0u);
            EXPECT_EQ(val::prop_order_len(t), 0u);
            const uint64_t* w = val::prop_slots(t);
            for (uint64_t j = val::PROP_SLOT_WORDS, m = val::prop_table_bytes(t->cap) / 8; j < m; j++)
                ASSERT_EQ(w[j], 0u) << "word " << j;
            if (i == 0) {
                put(o, k, val::smi_new(int64_t(n)));
                gc::collect();
                EXPECT_EQ(val::obj_get_own(o, k)->value, val::smi_new(int64_t(n)));
                EXPECT_EQ(val::obj_key_count(o), 1u);
            }
            for (uintptr_t c : old_cells) reused += c == reinterpret_cast<uintptr_t>(o->props);
        }
    if (!gc::stress()) {
        EXPECT_GT(reused, 0);
    }
    EXPECT_EQ(gc::vec_len(kept->elems), uint64_t(SCRIBBLED / 4 * 3));
}

// Environments, the two-key tables of iterator results, generator objects and states and promises
// are handed out in cells that are not zeroed first: every word a maker does not set must still
// read as in a fresh record.
__attribute__((noinline)) void scribble_envs_and_pairs(val::Realm* realm, std::vector<uintptr_t>* cells, Key k0,
                                                         Key k1) {
    for (int i = 0; i < SCRIBBLED; i++) {
        val::Env* e = val::env_new(realm, nullptr, val::ENV_DECLARATIVE).value;
        val::JsObj* o = val::obj_new_pair(realm, nullptr, k0, val::smi_new(1), k1, val::smi_new(2)).value;
        ASSERT_TRUE(e != nullptr && o != nullptr);
        void* recs[5] = {e, o->props, val::genobj_new(realm, nullptr).value,
                         val::genstate_new(realm, nullptr, e, 1, 1).value, val::promise_new(realm, nullptr).value};
        const uint64_t words[5] = {sizeof(val::Env) / 8, val::PROP_MAP_FIRST * val::PROP_SLOT_WORDS,
                                   sizeof(val::JsGenObj) / 8, sizeof(val::GenState) / 8, sizeof(val::JsPromise) / 8};
        for (int k = 0; k < 5; k++) {
            ASSERT_NE(recs[k], nullptr);
            auto* w = static_cast<uint64_t*>(recs[k]);
            for (uint64_t j = 0; j < words[k]; j++) w[j] = SCRIBBLE;
            cells->push_back(reinterpret_cast<uintptr_t>(recs[k]));
        }
    }
}

TEST_F(Val, EnvironmentsTablesGeneratorsAndPromisesMadeInScribbledCellsReadAsFreshOnes) {
    const Key k0 = key("value"), k1 = key("done");
    std::vector<uintptr_t> old_cells;  // malloc memory: never scanned
    scribble_envs_and_pairs(realm, &old_cells, k0, k1);
    gc::collect();
    Result<val::Env*> parent = val::env_new(realm, nullptr, val::ENV_DECLARATIVE);
    ASSERT_TRUE(parent.ok());
    val::JsObj* fn = object();
    const Value u = val::realm_undefined(realm);
    const uint32_t laid[4] = {uint32_t(k0), uint32_t(k0 >> 32), 3, 0};  // one slot from argument 0
    const Value args[1] = {val::smi_new(9)};
    int reused = 0;
    for (int i = 0; i < SCRIBBLED; i++) {
        SCOPED_TRACE(i);
        val::Env* made[4] = {
            val::env_new(realm, parent.value, val::ENV_OBJECT).value,
            val::env_new_call(realm, parent.value, val::smi_new(7), fn, 1, 0, nullptr, nullptr, nullptr, 0).value,
            val::env_new_call_laid(realm, parent.value, val::smi_new(7), fn, 0, 1, laid, args, 1,
                                   val::env_key_bit(k0)).value,
            val::env_new_call_laid(realm, parent.value, val::smi_new(7), fn, 1, 1, laid, args, 0, 0).value};
        for (int m = 0; m < 4; m++) {
            val::Env* e = made[m];
            ASSERT_NE(e, nullptr);
            const uint64_t n = m >= 2 ? 1 : 0;
            EXPECT_EQ(e->parent, parent.value) << m;
            for (uint64_t w : {uint64_t(e->name_map), uint64_t(e->more), uint64_t(e->more_n), uint64_t(e->more_cap),
                               uint64_t(e->spare), uint64_t(e->object), uint64_t(e->watched)})
                ASSERT_EQ(w, 0u) << m;
            EXPECT_EQ(e->kind, m == 0 ? val::ENV_OBJECT : val::ENV_FUNCTION) << m;
            EXPECT_EQ(e->func, m == 0 ? nullptr : fn) << m;
            EXPECT_EQ(e->has_this, m == 1 || m == 3 ? 1u : 0u) << m;
            EXPECT_EQ(e->this_val, m == 1 || m == 3 ? val::smi_new(7) : u) << m;
            EXPECT_EQ(e->inline_n, n) << m;
            EXPECT_EQ(e->key_bits, m == 2 ? val::env_key_bit(k0) : 0u) << m;
            for (uint64_t s = 0; s < val::ENV_INLINE; s++) {
                EXPECT_EQ((&e->key0)[s], s < n ? k0 : 0u) << m << " slot " << s;
                EXPECT_EQ((&e->flags0)[s], s < n ? 3u : 0u) << m << " slot " << s;
                EXPECT_EQ((&e->val0)[s], s < n && m == 2 ? args[0] : u) << m << " slot " << s;
            }
        }
        val::JsObj* o = val::obj_new_pair(realm, fn, k0, val::smi_new(i), k1, u).value;
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->proto, fn);
        EXPECT_EQ(o->ver, 2u);
        const val::PropTable* t = o->props;
        EXPECT_EQ(t->count, 2u);
        EXPECT_EQ(t->used, 3u);
        EXPECT_EQ(t->cap, val::PROP_MAP_FIRST);
        EXPECT_EQ(t->keys_seen, val::prop_key_bit(k0) | val::prop_key_bit(k1));
        ASSERT_EQ(val::prop_order_len(t), 2u);
        const uint64_t* w = val::prop_slots(t);
        EXPECT_EQ(w[val::PROP_SLOT_WORDS * val::prop_order_get(t, 1)], k0);
        EXPECT_EQ(w[val::PROP_SLOT_WORDS * val::prop_order_get(t, 2)], k1);
        for (uint64_t j = 1; j < val::PROP_MAP_FIRST; j++) {
            const uint64_t* e = w + val::PROP_SLOT_WORDS * j;
            if (e[0] == val::KEY_EMPTY) {
                EXPECT_EQ(e[1] | e[2] | e[3], 0u) << "empty slot " << j;
            } else {
                EXPECT_EQ(e[1], e[0] == k0 ? val::smi_new(i) : u);
                EXPECT_EQ(e[2], 0u);
                EXPECT_EQ(e[3], val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE);
            }
        }
        val::JsGenObj* g = val::genobj_new(realm, fn).value;
        val::GenState* gs = val::genstate_new(realm, fn, parent.value, 7, 1).value;
        val::JsPromise* p = val::promise_new(realm, fn).value;
        ASSERT_TRUE(g != nullptr && gs != nullptr && p != nullptr);
        EXPECT_EQ(g->proto, fn);
        EXPECT_EQ(g->gen_state, nullptr);
        EXPECT_EQ(gs->env, parent.value);
        EXPECT_EQ(gs->func, fn);
        EXPECT_EQ(gs->val1, u);
        EXPECT_EQ(gs->val2, u);
        EXPECT_EQ(gs->body, 7u);
        EXPECT_EQ(gs->is_async, 1u);
        for (uint64_t w : {uint64_t(gs->frames), gs->ref1, gs->ref2, gs->run_state, gs->word1, gs->word2, gs->word3,
                           uint64_t(gs->spare)})
            ASSERT_EQ(w, 0u) << "generator state";
        EXPECT_EQ(p->proto, fn);
        EXPECT_EQ(p->p_result, u);
        for (uint64_t w : {uint64_t(p->p_fulfil), p->p_react, p->p_state, p->p_react_kind, p->p_react_arg})
            ASSERT_EQ(w, 0u) << "promise";
        for (int m = 0; m < 4; m++)
            for (uintptr_t c : old_cells) reused += c == reinterpret_cast<uintptr_t>(made[m]);
        for (uintptr_t c : old_cells) reused += c == reinterpret_cast<uintptr_t>(t);
    }
    if (!gc::stress()) {
        EXPECT_GT(reused, 0);
    }
}

TEST_F(Val, CallEnvironmentsLaidOutTakeEachSlotsArgumentOrUndefined) {
    const Key ks[4] = {key("a"), key("b"), key("c"), key("d")};
    std::vector<uintptr_t> old_cells;  // malloc memory: never scanned
    scribble_envs_and_pairs(realm, &old_cells, ks[0], ks[1]);
    gc::collect();
    val::JsObj* fn = object();
    const Value u = val::realm_undefined(realm);
    // Slots from arguments 1, 0, one past the two given, and 0; a fifth asked for stays out.
    const uint32_t from[5] = {1, 0, 2, 0, 1};
    uint32_t laid[5 * 4];
    for (int s = 0; s < 5; s++) {
        const Key k = ks[s % 4];
        laid[4 * s] = uint32_t(k);
        laid[4 * s + 1] = uint32_t(k >> 32);
        laid[4 * s + 2] = 3 + s;
        laid[4 * s + 3] = from[s];
    }
    const Value args[2] = {val::smi_new(5), val::smi_new(6)};
    for (uint64_t n : {0, 1, 3, 4, 5}) {
        SCOPED_TRACE(n);
        val::Env* e = val::env_new_call_laid(realm, nullptr, u, fn, 1, n, laid, args, 2, 0).value;
        ASSERT_NE(e, nullptr);
        const uint64_t used = n < val::ENV_INLINE ? n : val::ENV_INLINE;
        EXPECT_EQ(e->inline_n, used);
        for (uint64_t s = 0; s < val::ENV_INLINE; s++) {
            EXPECT_EQ((&e->key0)[s], s < used ? ks[s] : 0u) << "slot " << s;
            EXPECT_EQ((&e->flags0)[s], s < used ? 3 + s : 0u) << "slot " << s;
            EXPECT_EQ((&e->val0)[s], s < used && from[s] < 2 ? args[from[s]] : u) << "slot " << s;
        }
    }
}

// Literal objects copy their site's key table into a cell that is not zeroed first: whatever the
// cell held, the copy reads as the template with the values in their slots.
constexpr int LITERAL_SIZES = 3;
constexpr uint64_t LITERAL_KEYS[LITERAL_SIZES] = {3, 6, 11};  // tables of 4, 8 and 16 slots

__attribute__((noinline)) void scribble_literals(val::Realm* realm, val::JsObj* const* tmpls, val::JsObj* keep,
                                                 std::vector<uintptr_t>* cells) {
    Value vals[11];
    for (uint64_t j = 0; j < 11; j++) vals[j] = val::smi_new(int32_t(j));
    for (int i = 0; i < SCRIBBLED; i++) {
        for (int t = 0; t < LITERAL_SIZES; t++) {
            val::JsObj* o = val::obj_new_from_template(realm, nullptr, tmpls[t], vals, LITERAL_KEYS[t]).value;
            ASSERT_TRUE(o != nullptr && o->props != nullptr);
            if (i % 4 == 0) {
                // Some stay live, so that the collection keeps their blocks and the rest of
                // their cells are handed out again with the scribble in them.
                ASSERT_EQ(gc::vec_push(keep->elems, val::as_value(o)), STATUS_OK);
                continue;
            }
            auto* w = reinterpret_cast<uint64_t*>(o->props);
            for (uint64_t j = 0, n = val::prop_table_bytes(o->props->cap) / 8; j < n; j++) w[j] = SCRIBBLE;
            cells->push_back(reinterpret_cast<uintptr_t>(w));
        }
    }
}

TEST_F(Val, LiteralObjectsMadeInScribbledCellsReadAsTheirTemplate) {
    static const char* const names[11] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
    Key k[11];
    for (int j = 0; j < 11; j++) k[j] = key(names[j]);
    val::JsObj* tmpls[LITERAL_SIZES];
    for (int t = 0; t < LITERAL_SIZES; t++) {
        tmpls[t] = object();
        for (uint64_t j = 0; j < LITERAL_KEYS[t]; j++) put(tmpls[t], k[j], val::smi_new(int32_t(j)));
    }
    ASSERT_EQ(tmpls[0]->props->cap, 4u);
    ASSERT_EQ(tmpls[1]->props->cap, 8u);
    ASSERT_EQ(tmpls[2]->props->cap, 16u);
    std::vector<uintptr_t> old_cells;  // malloc memory: never scanned
    Result<val::JsObj*> keep = val::array_new(realm);
    ASSERT_TRUE(keep.ok());
    scribble_literals(realm, tmpls, keep.value, &old_cells);
    gc::collect();
    val::JsObj* held = object();  // a reference among the values: kept through a collection
    int reused = 0;
    for (int i = 0; i < SCRIBBLED; i++) {
        SCOPED_TRACE(i);
        for (int t = 0; t < LITERAL_SIZES; t++) {
            const uint64_t n = LITERAL_KEYS[t];
            Value vals[11];
            for (uint64_t j = 0; j < n; j++) vals[j] = j == 1 ? val::as_value(held) : val::smi_new(int32_t(100 * i + j));
            val::JsObj* o = val::obj_new_from_template(realm, held, tmpls[t], vals, n).value;
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->proto, held);
            EXPECT_EQ(o->ver, n);
            const val::PropTable* m = o->props;
            const val::PropTable* tm = tmpls[t]->props;
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->cap, tm->cap);
            EXPECT_EQ(m->count, tm->count);
            EXPECT_EQ(m->used, tm->used);
            EXPECT_EQ(m->keys_seen, tm->keys_seen);
            ASSERT_EQ(val::prop_order_len(m), n);
            for (uint64_t j = 1; j <= n; j++) {
                const uint64_t* e = val::prop_slots(m) + val::PROP_SLOT_WORDS * val::prop_order_get(m, j);
                EXPECT_EQ(e[0], k[j - 1]) << "order " << j;
                EXPECT_EQ(e[1], vals[j - 1]) << "order " << j;
                EXPECT_EQ(e[2], 0u);
                EXPECT_EQ(e[3], 7u);
            }
            for (uint64_t s = 1; s < m->cap; s++) {
                const uint64_t* e = val::prop_slots(m) + val::PROP_SLOT_WORDS * s;
                if (e[0] == val::KEY_EMPTY) {
                    EXPECT_EQ(e[1] | e[2] | e[3], 0u) << "empty slot " << s;
                }
            }
            // A block emptied by the collection may come back to another size's cells: any
            // overlap with a scribbled table counts.
            const uintptr_t at = reinterpret_cast<uintptr_t>(m);
            for (size_t c = 0; c < old_cells.size(); c++)
                reused += at < old_cells[c] + val::prop_table_bytes(val::PROP_CAP_MAPPED) &&
                          old_cells[c] < at + val::prop_table_bytes(m->cap);
            if (i % 100 == 0) {
                gc::collect();
                EXPECT_EQ(val::obj_get_own(o, k[1])->value, val::as_value(held));
                EXPECT_EQ(val::obj_get_own(o, k[n - 1])->value, vals[n - 1]);
            }
        }
    }
    // The kept literals are live to the end (their blocks stay) and still read as made.
    ASSERT_EQ(gc::vec_len(keep.value->elems), uint64_t(SCRIBBLED / 4 * LITERAL_SIZES));
    for (uint64_t c = 0; c < gc::vec_len(keep.value->elems); c++) {
        val::JsObj* o = val::as_obj(gc::vec_get(keep.value->elems, c));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(val::obj_get_own(o, k[2])->value, val::smi_new(2));
    }
    if (!gc::stress()) {
        EXPECT_GT(reused, 0);
    }
}

// A literal's object that grows past its template's four slots gives the template its size (once,
// at most eight slots): the site's later objects are made with room for the keys added after it.
TEST_F(Val, ALiteralsTemplateTakesTheSizeItsObjectsGrowTo) {
    static const char* const names[12] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    Key k[12];
    for (int j = 0; j < 12; j++) k[j] = key(names[j]);
    val::JsObj* tmpl = object();
    put(tmpl, k[0], val::smi_new(0));
    put(tmpl, k[1], val::smi_new(1));
    ASSERT_EQ(tmpl->props->cap, 4u);
    const Value vals[2] = {val::smi_new(10), val::smi_new(11)};
    // Objects that do not grow leave it as it is.
    val::JsObj* small = val::obj_new_from_template(realm, nullptr, tmpl, vals, 2).value;
    ASSERT_NE(small, nullptr);
    put(small, k[2], val::smi_new(12));
    EXPECT_EQ(tmpl->props->cap, 4u);
    val::JsObj* grown = val::obj_new_from_template(realm, nullptr, tmpl, vals, 2).value;
    ASSERT_NE(grown, nullptr);
    for (int j = 2; j < 5; j++) put(grown, k[j], val::smi_new(10 + j));
    EXPECT_EQ(grown->props->cap, 8u);
    EXPECT_EQ(grown->slot_b, 0u);
    gc::collect();
    ASSERT_EQ(tmpl->props->cap, 8u);
    EXPECT_EQ(tmpl->props->count, 2u);
    // Later objects: the template's keys in order, with room for five more without growing.
    val::JsObj* o = val::obj_new_from_template(realm, nullptr, tmpl, vals, 2).value;
    ASSERT_NE(o, nullptr);
    const val::PropTable* first = o->props;
    EXPECT_EQ(first->cap, 8u);
    for (int j = 2; j < 7; j++) put(o, k[j], val::smi_new(10 + j));
    EXPECT_EQ(o->props, first);
    // Growing past eight slots leaves the template at eight.
    for (int j = 7; j < 12; j++) put(o, k[j], val::smi_new(10 + j));
    EXPECT_GT(o->props->cap, 8u);
    EXPECT_EQ(tmpl->props->cap, 8u);
    ASSERT_EQ(val::obj_key_count(o), 12u);
    for (uint64_t j = 0; j < 12; j++) {
        EXPECT_EQ(val::obj_key_at(o, j), k[j]);
        EXPECT_EQ(val::obj_get_own(o, k[j])->value, val::smi_new(int32_t(10 + j)));
    }
    EXPECT_EQ(val::obj_get_own(small, k[2])->value, val::smi_new(12));
}

TEST_F(Val, InstancesThatGrewSizeTheNextConstructionsTables) {
    // A prototype that has a prototype remembers how many keys its instances grew to, freely up
    // to PROTO_KEYS_FREE; one without (Object.prototype's place) never does.
    val::JsObj* root = object();
    val::obj_set_proto(root, nullptr);
    Result<val::JsObj*> pr = val::obj_new_proto(realm, root);
    ASSERT_TRUE(pr.ok());
    val::JsObj* proto = pr.value;
    Key k[8] = {key("a"), key("b"), key("c"), key("d"), key("e"), key("f"), key("g"), key("h")};
    Result<val::JsObj*> first = val::obj_new_sized(realm, proto, 2);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value->props->cap, val::PROP_MAP_FIRST);
    // Three keys fill the first table; the fourth grows it.
    for (int i = 0; i < 3; i++) put(first.value, k[i], val::smi_new(i));
    EXPECT_EQ(first.value->props->cap, val::PROP_MAP_FIRST);
    EXPECT_EQ(val::proto_keys_hint(proto), 0u);
    put(first.value, k[3], val::smi_new(3));
    EXPECT_EQ(val::proto_keys_hint(proto), 4u);
    Result<val::JsObj*> next = val::obj_new_sized(realm, proto, 2);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.value->props->cap, 2 * val::PROP_MAP_FIRST);
    EXPECT_EQ(val::obj_key_count(next.value), 0u);
    EXPECT_EQ(val::obj_get_own(next.value, k[0]), nullptr);
    for (int i = 0; i < 8; i++) put(next.value, k[7 - i], val::smi_new(i));
    EXPECT_EQ(hint_bytes(proto), val::PROTO_KEYS_FREE);
    for (int i = 0; i < 8; i++) EXPECT_EQ(val::obj_key_at(next.value, uint64_t(i)), k[7 - i]);
    EXPECT_EQ(val::obj_get_own(next.value, k[7])->value, val::smi_new(0));
    // Objects straight on the root grow without leaving a hint there.
    val::JsObj* plain = val::obj_new_proto(realm, root).value;
    for (int i = 0; i < 8; i++) put(plain, k[i], val::smi_new(i));
    EXPECT_EQ(hint_bytes(root), 0u);
    // The hint is a plain word: collections neither follow nor change it.
    gc::collect();
    EXPECT_EQ(hint_bytes(proto), val::PROTO_KEYS_FREE);
}

TEST_F(Val, APrototypesHintRisesPastTheFreeSizeOnlyWhenMostInstancesOutgrowIt) {
    val::JsObj* root = object();
    val::obj_set_proto(root, nullptr);
    Key k[200];
    for (int i = 0; i < 200; i++) {
        char name[8];
        snprintf(name, sizeof name, "k%d", i);
        k[i] = key(name);
    }
    auto fill = [&](val::JsObj* o, int n) {
        for (int i = 0; i < n; i++) put(o, k[i], val::smi_new(i));
    };
    auto grown_proto = [&]() {
        val::JsObj* p = val::obj_new_proto(realm, root).value;
        val::JsObj* o = val::obj_new_proto(realm, p).value;
        fill(o, 8);  // an instance not sized from a hint raises it only to the free size
        EXPECT_EQ(val::proto_keys_hint(p), val::PROTO_KEYS_FREE);
        return p;
    };
    // Every instance outgrowing the hint raises it at its first growth past it, once: its later
    // growths leave it.
    val::JsObj* proto = grown_proto();
    val::JsObj* a = val::obj_new_sized(realm, proto, 0).value;
    EXPECT_EQ(a->props->cap, 8u);
    fill(a, 12);
    EXPECT_EQ(val::proto_keys_hint(proto), val::PROTO_KEYS_FREE + 1);
    for (int i = 0; i < 12; i++) EXPECT_EQ(val::obj_key_at(a, uint64_t(i)), k[i]);
    val::JsObj* b = val::obj_new_sized(realm, proto, 0).value;
    EXPECT_EQ(b->props->cap, 16u);
    EXPECT_EQ(val::obj_key_count(b), 0u);
    // One instance of ten used as a dictionary leaves the others' size alone ...
    val::JsObj* mixed = grown_proto();
    for (int i = 0; i < 9; i++) fill(val::obj_new_sized(realm, mixed, 0).value, 3);
    fill(val::obj_new_sized(realm, mixed, 0).value, 200);
    EXPECT_EQ(val::proto_keys_hint(mixed), val::PROTO_KEYS_FREE);
    EXPECT_EQ(val::obj_new_sized(realm, mixed, 0).value->props->cap, 8u);
    // ... until most of the instances made since outgrow it too.
    int rounds = 0;
    while (val::proto_keys_hint(mixed) == val::PROTO_KEYS_FREE && rounds < 50) {
        fill(val::obj_new_sized(realm, mixed, 0).value, int(val::PROTO_KEYS_FREE) + 1);
        rounds++;
    }
    EXPECT_GT(rounds, 1);
    EXPECT_LT(rounds, 12);
    EXPECT_EQ(val::proto_keys_hint(mixed), val::PROTO_KEYS_FREE + 1);
    EXPECT_EQ(val::obj_new_sized(realm, mixed, 0).value->props->cap, 16u);
    // Instances that all grow large take it up to OBJ_PRESIZE_MAX keys and no further.
    val::JsObj* big = grown_proto();
    for (int i = 0; i < 10; i++) fill(val::obj_new_sized(realm, big, 0).value, 200);
    EXPECT_EQ(val::proto_keys_hint(big), val::OBJ_PRESIZE_MAX);
    val::JsObj* c = val::obj_new_sized(realm, big, 0).value;
    EXPECT_EQ(c->props->cap, 128u);
    gc::collect();
    EXPECT_EQ(val::proto_keys_hint(big), val::OBJ_PRESIZE_MAX);
}

TEST_F(Val, APutCopiesTheDefinitionIntoTheTable) {
    val::JsObj* o = object();
    Key a = key("a");
    val::Prop* def = prop(val::smi_new(1), 5);
    ASSERT_TRUE(val::obj_put_own(o, a, def).value);
    val::prop_set_value(def, val::smi_new(2));
    val::prop_set_attrs(def, 7);
    val::Prop* p = val::obj_get_own(o, a);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, def);
    EXPECT_EQ(p->value, val::smi_new(1));
    EXPECT_EQ(p->attrs, 5u);
}

TEST_F(Val, ADeletedSlotIsNotReusedBeforeTheTableIsRebuilt) {
    // A Prop* kept past the delete of its key must not turn into another key's entry.
    val::JsObj* o = object();
    Key a = key("a"), b = key("b");
    put(o, a, val::smi_new(1));
    val::Prop* old = val::obj_get_own(o, a);
    const uint64_t* slot = reinterpret_cast<const uint64_t*>(old) - 1;
    val::obj_delete_own(o, a);
    EXPECT_EQ(slot[0], val::KEY_DELETED);
    put(o, a, val::smi_new(2));
    put(o, b, val::smi_new(3));
    EXPECT_EQ(slot[0], val::KEY_DELETED);
    EXPECT_NE(val::obj_get_own(o, a), old);
    EXPECT_EQ(val::obj_get_own(o, a)->value, val::smi_new(2));
    EXPECT_EQ(old->value, 0u);
    // Deleting and adding in turn keeps rebuilding the table at its size.
    for (int i = 0; i < 1000; i++) {
        val::obj_delete_own(o, a);
        put(o, a, val::smi_new(i));
    }
    EXPECT_LE(o->props->cap, 2 * val::PROP_MAP_FIRST);
    EXPECT_EQ(val::obj_get_own(o, a)->value, val::smi_new(999));
    EXPECT_EQ(val::obj_get_own(o, b)->value, val::smi_new(3));
}

TEST_F(Val, InlineCacheProbesFollowTheTable) {
    val::JsObj* o = object();
    Key a = key("a"), b = key("b");
    EXPECT_TRUE(val::obj_ohne_key(o, a));
    EXPECT_TRUE(val::obj_ic_tauglich(o));
    EXPECT_FALSE(val::obj_ic_tauglich(nullptr));
    put(o, a, val::smi_new(1));
    int64_t slot = val::obj_slot_of_key(o, a);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(uint64_t(slot), val::prop_map_home(a, o->props->cap));
    EXPECT_EQ(val::obj_prop_at_slot(o, uint64_t(slot), a), val::obj_get_own(o, a));
    EXPECT_EQ(val::obj_prop_at_slot(o, uint64_t(slot), b), nullptr);
    EXPECT_EQ(val::obj_prop_at_slot(o, 999, a), nullptr);
    EXPECT_FALSE(val::obj_ohne_key(o, a));
    EXPECT_TRUE(val::obj_ohne_key(o, b));
    EXPECT_EQ(val::obj_slot_of_key(o, b), -1);
    o->flags |= val::OBJ_NO_IC;
    EXPECT_FALSE(val::obj_ic_tauglich(o));
}

// keys_seen holds the bit of every key put by any path (put, put-new, the cache's add, the copy
// of a rebuild), so a clear bit proves absence; a set bit, shared with another key or left by a
// deleted one, sends the probe to the table.
TEST_F(Val, KeysSeenBitsProveOnlyAbsence) {
    std::vector<Key> keys;
    for (int i = 0; i < 96; i++) keys.push_back(key(("seen" + std::to_string(i)).c_str()));
    auto holds = [&](val::JsObj* o, const std::vector<bool>& in, const char* how) {
        for (size_t i = 0; i < keys.size(); i++) {
            EXPECT_EQ(val::obj_ohne_key(o, keys[i]), !in[i]) << how << ": key " << i;
            EXPECT_EQ(val::obj_get_own(o, keys[i]) != nullptr, bool(in[i])) << how << ": key " << i;
            if (in[i]) {
                EXPECT_NE(o->props->keys_seen & val::prop_key_bit(keys[i]), 0u) << how;
            }
        }
    };
    std::vector<bool> in(keys.size(), false);
    val::JsObj* o = object();
    for (size_t i = 0; i < keys.size(); i += 5) {  // grows through several rebuilds
        put(o, keys[i], val::smi_new(int64_t(i)));
        in[i] = true;
    }
    holds(o, in, "puts");
    for (size_t i = 0; i < keys.size(); i += 10) {
        EXPECT_TRUE(val::obj_delete_own(o, keys[i]));
        in[i] = false;
    }
    holds(o, in, "deletes");
    val::JsObj* n = object();
    const Value vals[3] = {val::smi_new(1), val::smi_new(2), val::smi_new(3)};
    // Three keys of one bit (96 keys over 32 bits hold such a triple), and two of another.
    std::vector<size_t> by_bit[32];
    for (size_t i = 0; i < keys.size(); i++) by_bit[std::countr_zero(val::prop_key_bit(keys[i]))].push_back(i);
    size_t t0 = 0, t1 = 0, t2 = 0, p0 = 0, p1 = 0;
    bool have3 = false, have2 = false;
    for (const auto& g : by_bit) {
        if (!have3 && g.size() >= 3) {
            t0 = g[0], t1 = g[1], t2 = g[2];
            have3 = true;
        } else if (!have2 && g.size() >= 2) {
            p0 = g[0], p1 = g[1];
            have2 = true;
        }
    }
    ASSERT_TRUE(have3 && have2);
    const Key three[3] = {keys[t0], keys[t1], keys[t2]};
    ASSERT_EQ(val::obj_put_new(n, three, vals, 3, 7), STATUS_OK);
    std::vector<bool> in3(keys.size(), false);
    in3[t0] = in3[t1] = in3[t2] = true;
    holds(n, in3, "put-new");
    val::JsObj* a = object();
    put(a, keys[p0], val::smi_new(0));
    const uint64_t s = uint64_t(val::obj_slot_of_key(a, keys[p0]));
    uint64_t land = val::prop_map_home(keys[p1], a->props->cap);
    for (int i = 0; i < 4 && !val::prop_map_fits_at(a->props, land); i++) land = (land + 1) & (a->props->cap - 1);
    ASSERT_NE(land, s);
    Result<bool> added = val::obj_add_at(a, keys[p1], land, val::smi_new(1));
    ASSERT_TRUE(added.ok() && added.value);
    std::vector<bool> ina(keys.size(), false);
    ina[p0] = ina[p1] = true;
    holds(a, ina, "cache add");
    EXPECT_EQ(val::obj_prop_at_slot(a, s | (uint64_t(1) << 32), keys[p0]), nullptr) << "slot numbers past 32 bits";
    EXPECT_EQ(val::obj_prop_at_slot(a, s, keys[p0]), val::obj_get_own(a, keys[p0]));
}

TEST_F(Val, LazyFunctionsMaterialiseOnFirstLook) {
    val::JsObj* fproto = object();
    Result<val::JsObj*> f = val::lazy_fn_new(realm, fproto, 2, lex::ID_VALUE_OF + 1,
                                            val::FN_CONSTRUCTOR | val::FN_LAZY_PROTO);
    ASSERT_TRUE(f.ok());
    val::JsObj* fn = f.value;
    EXPECT_TRUE(val::is_lazy_fn(fn));
    EXPECT_FALSE(val::obj_ic_tauglich(fn));
    Key len = val::key_for_name(realm, lex::ID_LENGTH).value;
    // The probes never materialise.
    EXPECT_EQ(val::obj_prop_at_slot(fn, 0, len), nullptr);
    EXPECT_FALSE(val::obj_ohne_key(fn, len));
    EXPECT_TRUE(val::is_lazy_fn(fn));

    EXPECT_EQ(val::obj_key_count(fn), 3u);
    EXPECT_FALSE(val::is_lazy_fn(fn));
    EXPECT_EQ(fn->flags & 0xD00000, 0u);
    EXPECT_EQ(fn->flags & val::FN_CONSTRUCTOR, val::FN_CONSTRUCTOR);
    Key name = val::key_for_name(realm, lex::ID_NAME).value;
    Key proto = val::key_for_name(realm, lex::ID_PROTOTYPE).value;
    EXPECT_EQ(val::obj_key_at(fn, 0), len);
    EXPECT_EQ(val::obj_key_at(fn, 1), name);
    EXPECT_EQ(val::obj_key_at(fn, 2), proto);
    EXPECT_EQ(val::obj_get_own(fn, len)->value, val::smi_new(2));
    EXPECT_EQ(val::obj_get_own(fn, len)->attrs, val::ATTR_CONFIGURABLE);
    EXPECT_EQ(text(val::obj_get_own(fn, name)->value), u"valueOf");
    EXPECT_EQ(val::obj_get_own(fn, name)->attrs, val::ATTR_CONFIGURABLE);
    val::Prop* pp = val::obj_get_own(fn, proto);
    ASSERT_NE(pp, nullptr);
    EXPECT_EQ(pp->attrs, val::ATTR_WRITABLE);
    val::JsObj* p = val::as_obj(pp->value);
    ASSERT_NE(p, nullptr);
    val::Prop* ctor = val::obj_get_own(p, val::key_for_name(realm, lex::ID_CONSTRUCTOR).value);
    ASSERT_NE(ctor, nullptr);
    EXPECT_EQ(ctor->value, val::as_value(fn));
    EXPECT_EQ(ctor->attrs, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
    EXPECT_FALSE(val::lazy_fn_name(fn, 3));

    // Anonymous: the empty name, unless named before it materialises.
    Result<val::JsObj*> g = val::lazy_fn_new(realm, fproto, 0, 0, val::FN_ARROW);
    Result<val::JsObj*> h = val::lazy_fn_new(realm, fproto, 0, 0, val::FN_ARROW);
    ASSERT_TRUE(g.ok() && h.ok());
    EXPECT_TRUE(val::lazy_fn_name(h.value, lex::ID_NEXT));
    EXPECT_EQ(text(val::obj_get_own(g.value, name)->value), u"");
    EXPECT_EQ(text(val::obj_get_own(h.value, name)->value), u"next");
    EXPECT_EQ(val::obj_key_count(g.value), 2u);
}

TEST_F(Val, ElementsStopAtTheDenseLimit) {
    val::JsObj* o = object();
    EXPECT_TRUE(val::is_gap(val::elems_get(realm, o, 0)));
    EXPECT_TRUE(val::elems_dense_ok(val::DENSE_LIMIT - 1));
    EXPECT_FALSE(val::elems_dense_ok(val::DENSE_LIMIT));
    Result<bool> over = val::elems_ensure(realm, o, val::DENSE_LIMIT + 1);
    ASSERT_TRUE(over.ok());
    EXPECT_FALSE(over.value);
    EXPECT_EQ(val::elems_len(o), 0u);
    Result<bool> at = val::elems_set(realm, o, val::DENSE_LIMIT, val::smi_new(1));
    ASSERT_TRUE(at.ok());
    EXPECT_FALSE(at.value);
    Result<bool> last = val::elems_set(realm, o, val::DENSE_LIMIT - 1, val::smi_new(1));
    ASSERT_TRUE(last.ok());
    EXPECT_TRUE(last.value);
    EXPECT_EQ(val::elems_len(o), val::DENSE_LIMIT);
    EXPECT_TRUE(val::elems_ensure(realm, o, val::DENSE_LIMIT).value);
    EXPECT_TRUE(val::is_gap(val::elems_get(realm, o, 5)));
    ASSERT_EQ(val::elems_push(realm, o, val::smi_new(7)), STATUS_OK);
    EXPECT_EQ(val::elems_len(o), val::DENSE_LIMIT + 1);
}

TEST_F(Val, ArrayLengthGrowsWithHolesAndShrinksElementsAndIndexKeys) {
    Result<val::JsObj*> r = val::array_new(realm);
    ASSERT_TRUE(r.ok());
    val::JsObj* a = r.value;
    EXPECT_EQ(a->cls, val::CLS_ARRAY);
    EXPECT_TRUE(val::array_set_length(realm, a, 5).value);
    EXPECT_EQ(val::elems_len(a), 5u);
    EXPECT_TRUE(val::is_gap(val::elems_get(realm, a, 4)));
    EXPECT_TRUE(val::array_set_length(realm, a, 2).value);
    EXPECT_EQ(val::elems_len(a), 2u);
    EXPECT_TRUE(val::array_set_length(realm, a, 5000000).value);
    EXPECT_EQ(val::array_length(a), 5000000u);
    EXPECT_EQ(val::elems_len(a), 2u);
    EXPECT_TRUE(val::is_gap(val::elems_get(realm, a, 10)));

    // a[5e6] = 1 lives in the map; a.length = 0 must take it away too.
    Key far = index_key(5000000), name = key("x");
    put(a, far, val::smi_new(1));
    put(a, name, val::smi_new(2));
    ASSERT_TRUE(val::array_set_length(realm, a, 5000001).value);
    ASSERT_TRUE(val::array_set_length(realm, a, 0).value);
    EXPECT_EQ(val::obj_get_own(a, far), nullptr);
    EXPECT_NE(val::obj_get_own(a, name), nullptr);
    EXPECT_EQ(val::obj_key_count(a), 1u);
    EXPECT_EQ(val::array_length(a), 0u);
    EXPECT_EQ(val::elems_len(a), 0u);

    // A key that cannot be deleted keeps the length just above it.
    Key fixed = index_key(4500000), above = index_key(4600000), below = index_key(4400000);
    ASSERT_TRUE(val::array_set_length(realm, a, 4700000).value);
    put(a, below, val::smi_new(1));
    put(a, fixed, val::smi_new(1), val::ATTR_WRITABLE);
    put(a, above, val::smi_new(1));
    Result<bool> stop = val::array_set_length(realm, a, 1);
    ASSERT_TRUE(stop.ok());
    EXPECT_FALSE(stop.value);
    EXPECT_EQ(val::array_length(a), 4500001u);
    EXPECT_NE(val::obj_get_own(a, fixed), nullptr);
    EXPECT_NE(val::obj_get_own(a, below), nullptr);
    EXPECT_EQ(val::obj_get_own(a, above), nullptr);
}

// ---- Environments -----------------------------------------------------------------------------

TEST_F(Val, EnvironmentSlotsInlineThenThroughTheNameMap) {
    Result<val::Env*> r = val::env_new(realm, nullptr, val::ENV_DECLARATIVE);
    ASSERT_TRUE(r.ok());
    val::Env* e = r.value;
    EXPECT_EQ(val::env_lookup(e, key("a")), -1);
    EXPECT_EQ(val::env_get_slot(e, 0), val::realm_undefined(realm));
    EXPECT_FALSE(val::env_has_this(e));
    const char* names5[] = {"a", "b", "c", "d", "e", "f"};
    uint64_t flags[] = {3, 1, 0, 2, 1, 3};
    for (int i = 0; i < 6; i++) {
        Result<int64_t> s = val::env_declare(realm, e, key(names5[i]), flags[i]);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s.value, i);
    }
    EXPECT_EQ(val::env_inline_n(e), 4u);
    EXPECT_EQ(val::env_lookup(e, key("e")), 4);
    EXPECT_EQ(val::env_slot_of(e, key("f")), 5);
    // Every slot in use answers its key, inline or not; a slot no binding has answers 0.
    EXPECT_EQ(val::env_key_at(e, 3), key("d"));
    EXPECT_EQ(val::env_key_at(e, 4), key("e"));
    EXPECT_EQ(val::env_key_at(e, 5), key("f"));
    EXPECT_EQ(val::env_key_at(e, 6), 0u);
    EXPECT_EQ(e->more_n, 2u);
    EXPECT_GE(e->more_cap, e->more_n);
    EXPECT_EQ(val::env_inline_key(e, 2), key("c"));
    // Redeclaring answers the first slot and keeps its flags.
    Result<int64_t> again = val::env_declare(realm, e, key("b"), 3);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value, 1);
    EXPECT_EQ(val::env_slot_flags(e, 1), val::BIND_MUTABLE);
    // TDZ: a let binding gains the initialised bit when its declaration runs.
    val::env_set_flags(e, 4, val::BIND_MUTABLE | val::BIND_INITIALISED);
    EXPECT_EQ(val::env_slot_flags(e, 4), 3u);
    val::env_set_slot(e, 5, val::as_value(str("v")));
    val::env_set_slot(e, 2, val::smi_new(9));
    gc::collect();
    EXPECT_EQ(text(val::env_get_slot(e, 5)), u"v");
    EXPECT_EQ(val::env_get_slot(e, 2), val::smi_new(9));
    EXPECT_EQ(val::env_key_at(e, 5), key("f"));
    EXPECT_EQ(val::env_get_slot(e, 9), 0u);
    val::env_set_slot(e, 9, val::smi_new(1));
    val::env_set_flags(e, 9, 1);
    EXPECT_EQ(val::env_get_slot(e, 9), 0u);
    EXPECT_EQ(val::env_slot_flags(e, 9), 0u);

    val::JsObj* fn = object();
    val::env_set_func(e, fn);
    EXPECT_FALSE(val::env_has_this(e));
    val::env_set_this(e, val::smi_new(4), fn);
    EXPECT_TRUE(val::env_has_this(e));
    EXPECT_EQ(val::env_this(e), val::smi_new(4));
    EXPECT_EQ(val::env_func(e), fn);
}

// A call's environment made whole: what env_new, env_set_this and env_fill_inline give together,
// with or without a this binding; a later declaration into a watched one is counted.
TEST_F(Val, CallEnvironmentsAreMadeWithTheirThisAndSlots) {
    Result<val::Env*> parent = val::env_new(realm, nullptr, val::ENV_DECLARATIVE);
    ASSERT_TRUE(parent.ok());
    val::JsObj* fn = object();
    const val::Key keys[] = {key("a"), key("b"), key("c"), key("d"), key("e")};
    const uint64_t flags[] = {3, 3, 1, 0, 3};
    const val::Value vals[] = {val::smi_new(1), val::as_value(str("two")), val::smi_new(3), val::smi_new(4), val::smi_new(5)};
    for (uint64_t n : {0, 2, 4}) {
        for (uint64_t binds : {0, 1}) {
            SCOPED_TRACE(n * 10 + binds);
            uint64_t bits = 0;
            for (uint64_t s = 0; s < n; s++) bits |= val::env_key_bit(keys[s]);
            Result<val::Env*> r = val::env_new_call(realm, parent.value, val::smi_new(7), fn, binds, n, keys, flags, vals, bits);
            ASSERT_TRUE(r.ok());
            val::Env* e = r.value;
            gc::collect();
            EXPECT_EQ(val::env_parent(e), parent.value);
            EXPECT_EQ(val::env_kind(e), val::ENV_FUNCTION);
            EXPECT_EQ(val::env_func(e), fn);
            EXPECT_EQ(val::env_has_this(e), binds == 1);
            EXPECT_EQ(val::env_this(e), binds ? val::smi_new(7) : val::realm_undefined(realm));
            EXPECT_EQ(val::env_inline_n(e), n);
            EXPECT_EQ(e->key_bits, bits);
            for (uint64_t s = 0; s < val::ENV_INLINE; s++) {
                EXPECT_EQ(val::env_get_slot(e, s), s < n ? vals[s] : val::realm_undefined(realm));
                EXPECT_EQ(val::env_lookup(e, keys[s]), s < n ? int64_t(s) : -1);
                if (s < n) {
                    EXPECT_EQ(val::env_slot_flags(e, s), flags[s]);
                }
            }
            EXPECT_EQ(e->watched, 0u);
            const uint64_t before = realm->watched_decls;
            ASSERT_TRUE(val::env_declare(realm, e, keys[4], 3).ok());
            EXPECT_EQ(realm->watched_decls, before);
            e->watched = 1;
            ASSERT_TRUE(val::env_declare(realm, e, key("f"), 3).ok());
            ASSERT_TRUE(val::env_declare(realm, e, key("f"), 3).ok());  // a redeclaration adds nothing
            EXPECT_EQ(realm->watched_decls, before + 1);
        }
    }
}

// Slots past the inline ones are found by a scan of their keys, and past ENV_SCAN_MAX of them
// through a map made then from the keys so far: either way every slot is found and keeps its key
// across collections, and reserved room changes none of it.
TEST_F(Val, EnvironmentKeysFindEverySlotBeforeAndAfterTheMapIsMade) {
    for (uint64_t reserve : {uint64_t(0), uint64_t(30)}) {
        Result<val::Env*> r = val::env_new(realm, nullptr, val::ENV_DECLARATIVE);
        ASSERT_TRUE(r.ok());
        val::Env* e = r.value;
        if (reserve) { ASSERT_EQ(val::env_reserve(e, reserve), STATUS_OK); }
        std::vector<uint64_t> keys;
        for (int i = 0; i < 30; i++) keys.push_back(key(("k" + std::to_string(i)).c_str()));
        for (uint64_t i = 0; i < keys.size(); i++) {
            Result<int64_t> s = val::env_declare(realm, e, keys[i], 3);
            ASSERT_TRUE(s.ok());
            ASSERT_EQ(s.value, int64_t(i));
            val::env_set_slot(e, i, val::smi_new(int64_t(i) * 10));
            EXPECT_EQ(e->name_map != nullptr, i >= val::ENV_INLINE + val::ENV_SCAN_MAX) << i;
            for (uint64_t j = 0; j <= i; j++) ASSERT_EQ(val::env_lookup(e, keys[j]), int64_t(j)) << i << " " << j;
            EXPECT_EQ(val::env_lookup(e, key("absent")), -1);
        }
        gc::collect();
        for (uint64_t i = 0; i < keys.size(); i++) {
            EXPECT_EQ(val::env_key_at(e, i), keys[i]);
            EXPECT_TRUE(val::env_holds(e, i, keys[i]));
            EXPECT_FALSE(val::env_holds(e, i, keys[(i + 1) % keys.size()]));
            EXPECT_EQ(val::env_get_slot(e, i), val::smi_new(int64_t(i) * 10));
        }
        EXPECT_FALSE(val::env_holds(e, keys.size(), keys[0]));
        EXPECT_FALSE(val::env_holds(e, uint64_t(1) << 40, keys[0]));
        EXPECT_EQ(val::env_key_at(e, keys.size()), 0u);
    }
}

// The slots from 4 hold the only references to their values: a collection keeps every one,
// whether the slots record was made wide at once, grew (its slots copied to a new one) or is
// too large for a small cell; a call's layout gives the arguments and undefined for the rest.
std::u16string slot_text(uint64_t i) {
    const std::string t = "s" + std::to_string(i);
    return std::u16string(t.begin(), t.end());
}

// Made in a frame of its own: no copy of a string's address is left on the test's stack.
__attribute__((noinline)) void fill_env_strings(val::Realm* realm, val::Env* e, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        const std::string t = "s" + std::to_string(i);
        Result<val::JsStr*> v = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(t.data()), t.size());
        ASSERT_TRUE(v.ok());
        val::env_set_slot(e, i, val::as_value(v.value));
    }
}

TEST_F(Val, EnvironmentSlotsPastTheInlineOnesKeepTheirValuesAcrossCollections) {
    struct Case {
        uint64_t n;        // bindings
        uint64_t reserve;  // room made first (0 none: the record grows)
        bool call;         // laid out as a call's parameters and locals
    };
    const Case cases[] = {{5, 0, false}, {9, 9, false}, {9, 0, false}, {40, 0, false}, {13, 13, true},
                          {200, 200, true}, {200, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n * 1000 + c.reserve + (c.call ? 1 : 0) * 100000);
        Result<val::Env*> r = val::env_new(realm, nullptr, val::ENV_FUNCTION);
        ASSERT_TRUE(r.ok());
        val::Env* e = r.value;
        std::vector<uint64_t> keys;
        uint64_t bits = 0;
        for (uint64_t i = 0; i < c.n; i++) {
            keys.push_back(key(("w" + std::to_string(i)).c_str()));
            bits |= val::env_key_bit(keys.back());
        }
        if (c.reserve) { ASSERT_EQ(val::env_reserve(e, c.reserve), STATUS_OK); }
        const uint64_t pn = 6, argc = 3;
        const val::Value args[argc] = {val::smi_new(11), val::smi_new(12), val::smi_new(13)};
        if (c.call) {
            std::vector<uint64_t> flags(c.n - pn, val::BIND_MUTABLE);
            val::env_append_call(realm, e, keys.data(), c.n, pn, flags.data(), args, argc, bits);
            EXPECT_EQ(val::env_slots_used(e), c.n);
            for (uint64_t i = 0; i < c.n; i++) {
                EXPECT_EQ(val::env_get_slot(e, i), i < argc ? args[i] : val::realm_undefined(realm)) << i;
                EXPECT_EQ(val::env_slot_flags(e, i), i < pn ? 3u : val::BIND_MUTABLE) << i;
            }
        } else {
            for (uint64_t i = 0; i < c.n; i++) ASSERT_EQ(val::env_declare(realm, e, keys[i], 3).value, int64_t(i));
        }
        fill_env_strings(realm, e, c.n);
        gc::collect();
        gc::collect();
        for (uint64_t i = 0; i < c.n; i++) {
            ASSERT_EQ(val::env_lookup(e, keys[i]), int64_t(i));
            EXPECT_EQ(text(val::env_get_slot(e, i)), slot_text(i));
        }
        // One binding more takes the record past its room (when it had none spare) and keeps the rest.
        ASSERT_TRUE(val::env_declare(realm, e, key("late"), 3).ok());
        gc::collect();
        EXPECT_EQ(val::env_lookup(e, key("late")), int64_t(c.n));
        EXPECT_EQ(val::env_get_slot(e, c.n), val::realm_undefined(realm));
        for (uint64_t i = 0; i < c.n; i++) EXPECT_EQ(val::env_key_at(e, i), keys[i]);
        EXPECT_EQ(text(val::env_get_slot(e, c.n - 1)), slot_text(c.n - 1));
    }
}

TEST_F(Val, OnlyNewGlobalDeclarationsCountAndBumpTheEpoch) {
    Result<val::Env*> g = val::env_new(realm, nullptr, val::ENV_GLOBAL);
    ASSERT_TRUE(g.ok());
    val::JsObj* global = object();
    val::env_set_object(g.value, global);
    uint64_t e0 = val::glob_epoch();
    val::realm_set_global(realm, global, g.value);
    EXPECT_EQ(val::glob_epoch(), e0 + 1);
    EXPECT_TRUE(global->flags & val::OBJ_WATCHED);
    EXPECT_EQ(val::realm_global(realm), global);
    EXPECT_EQ(realm->global_decls, 1u);
    Key k = key("x");
    ASSERT_TRUE(val::env_declare(realm, g.value, k, 3).ok());
    EXPECT_EQ(realm->global_decls, 2u);
    EXPECT_EQ(val::glob_epoch(), e0 + 2);
    ASSERT_TRUE(val::env_declare(realm, g.value, k, 1).ok());
    EXPECT_EQ(realm->global_decls, 2u);
    EXPECT_EQ(val::glob_epoch(), e0 + 2);
}

// ---- Realm ------------------------------------------------------------------------------------

TEST_F(Val, NewRealmHasItsSingletonsTablesAndSharedUnicodeTable) {
    EXPECT_EQ(val::val_tag(val::realm_undefined(realm)), val::TAG_UNDEFINED);
    EXPECT_EQ(val::val_tag(val::realm_null(realm)), val::TAG_NULL);
    EXPECT_EQ(val::val_tag(val::realm_gap(realm)), val::TAG_GAP);
    EXPECT_EQ(val::as_bool(val::realm_bool(realm, 1))->truth, 1u);
    EXPECT_EQ(val::as_bool(val::realm_bool(realm, 0))->truth, 0u);
    EXPECT_EQ(val::str_len(val::as_value(val::str_empty(realm))), 0u);
    EXPECT_EQ(realm->completion, val::realm_undefined(realm));
    EXPECT_EQ(gc::vec_len(realm->protos), val::PROTO_SLOTS);
    EXPECT_EQ(gc::vec_len(realm->well_known), val::WELL_KNOWN_SLOTS);
    EXPECT_EQ(realm->global_decls, 1u);
    EXPECT_EQ(realm->sym_counter, 1u);
    EXPECT_NE(realm->modules, nullptr);
    EXPECT_EQ(realm->ucd, ucd::shared_table());
    ASSERT_NE(realm->ucd, nullptr);
    EXPECT_EQ(ucd::ucd_to_upper(realm->ucd, 0xE9), 0xC9u);

    Result<val::Realm*> other = val::realm_new();
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(other.value->ucd, realm->ucd);
    EXPECT_NE(other.value->undef, realm->undef);
    // Each realm is seeded from the system's random source.
    EXPECT_NE(other.value->rand, realm->rand);
    EXPECT_NE(realm->rand, val::RAND_START);
    val::realm_set_rand(realm, 12345);
    EXPECT_EQ(val::realm_rand(realm), 12345u);

    uint64_t collections = *gc::collections_addr();
    val::JsObj* p = object();
    if (gc::stress()) {
        EXPECT_GT(*gc::collections_addr(), collections);
    }
    val::realm_set_proto(realm, 57, p);
    val::realm_set_proto(realm, 58, p);
    EXPECT_EQ(val::realm_proto(realm, 57), p);
    EXPECT_EQ(val::realm_proto(realm, 58), nullptr);
    EXPECT_EQ(val::realm_proto(realm, val::PROTO_ARRAY), nullptr);
    // Makers take their prototypes from the table.
    val::realm_set_proto(realm, val::PROTO_ARRAY, p);
    Result<val::JsObj*> arr = val::array_new(realm);
    ASSERT_TRUE(arr.ok());
    EXPECT_EQ(arr.value->proto, p);
}

TEST_F(Val, WellKnownSymbolsCarryTheirDescriptions) {
    EXPECT_EQ(val::realm_well_known(realm, val::WK_ITERATOR), nullptr);
    ASSERT_EQ(val::realm_well_known_init(realm), STATUS_OK);
    val::JsSym* it = val::realm_well_known(realm, val::WK_ITERATOR);
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->id, 1u);
    EXPECT_EQ(text(it->desc), u"Symbol.iterator");
    EXPECT_EQ(text(val::realm_well_known(realm, val::WK_UNSCOPABLES)->desc), u"Symbol.unscopables");
    EXPECT_EQ(text(val::realm_well_known(realm, val::WK_IS_CONCAT_SPREADABLE)->desc),
              u"Symbol.isConcatSpreadable");
    EXPECT_EQ(val::realm_well_known(realm, 13), nullptr);
    ASSERT_EQ(val::realm_well_known_init(realm), STATUS_OK);
    EXPECT_EQ(val::realm_well_known(realm, val::WK_ITERATOR), it);
    EXPECT_EQ(realm->sym_counter, 14u);
}

TEST_F(Val, PrivateKeysJobsAndBoxes) {
    uint64_t before = realm->sym_counter;
    Result<Key> a = val::realm_private_key(realm, 90, val::as_value(str("#x")));
    Result<Key> b = val::realm_private_key(realm, 90, val::as_value(str("#x")));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.value, b.value);
    EXPECT_TRUE(val::key_is_symbol(a.value));
    EXPECT_EQ(realm->sym_counter, before + 1);

    EXPECT_EQ(val::realm_job_shift(realm), val::realm_undefined(realm));
    EXPECT_EQ(gc::vec_len(realm->jobs), 0u);
    ASSERT_EQ(val::realm_job_push(realm, val::smi_new(1)), STATUS_OK);
    ASSERT_EQ(val::realm_job_push(realm, val::as_value(str("j"))), STATUS_OK);
    EXPECT_EQ(val::realm_job_shift(realm), val::smi_new(1));
    EXPECT_EQ(text(val::realm_job_shift(realm)), u"j");
    EXPECT_EQ(val::realm_job_shift(realm), val::realm_undefined(realm));

    Result<Value> box = val::make_num(realm, 3.0);
    ASSERT_TRUE(box.ok());
    EXPECT_FALSE(val::is_smi(box.value));
    EXPECT_EQ(val::num_value(box.value), 3.0);
    Result<Value> nz = val::make_num_bits(realm, 0x8000000000000000u);
    ASSERT_TRUE(nz.ok());
    EXPECT_EQ(bits_of(val::num_value(nz.value)), 0x8000000000000000u);
    EXPECT_TRUE(std::signbit(f64(bits_of(val::num_value(nz.value)))));
}

// Deleting every key of a large object in the order the keys were made takes time linear in
// their number, in every tier: the delete phase at 10^6 keys may take at most some thirty times
// that at 10^5, plus half a second for a loaded machine (linear is ten, the old quadratic walk a
// hundred, which took seconds at 10^6). What is left keeps its order:
// the keys put after the deletes come after the survivors, and middle and newest deletes still
// close their gaps.
TEST(ValTiers, DeletingTheOldestKeysOfALargeObjectTakesLinearTime) {
    js_host::host_close(js_host::host_open(1));
    if (gc::stress()) GTEST_SKIP() << "time bounds do not hold when every allocation collects";
    static const tier_cases::Case cases[] = {
        {"linear deletes",
         "function phase(n) { var o = {}; for (var i = 0; i < n; i++) o['k' + i] = i;\n"
         "  var t = Date.now(); for (var i = 0; i < n; i++) delete o['k' + i]; t = Date.now() - t;\n"
         "  return [t, Object.keys(o).length]; }\n"
         "var a = phase(1e5), b = phase(1e6);\n"
         "print(a[1], b[1], b[0] <= 30 * Math.max(a[0], 10) + 500 ? 'linear' : 'slow ' + a[0] + ' ' + b[0]);\n"
         "var o = {}; for (var i = 0; i < 1000; i++) o['p' + i] = i;\n"
         "for (var i = 0; i < 990; i++) delete o['p' + i];\n"
         "o.z = 1; delete o.p995; o.p0 = 2; delete o.p999; o.y = 3;\n"
         "print(Object.keys(o).join(), JSON.stringify(o));",
         "0 0 linear\np990,p991,p992,p993,p994,p996,p997,p998,z,p0,y "
         "{\"p990\":990,\"p991\":991,\"p992\":992,\"p993\":993,\"p994\":994,\"p996\":996,\"p997\":997,"
         "\"p998\":998,\"z\":1,\"p0\":2,\"y\":3}\n"},
    };
    tier_cases::check_all(cases, true);
}

// Deleting every key of a large object in reverse or random order takes time linear in their
// number, in every tier: the delete phase at 10^6 keys may take at most some thirty times that at
// 10^5, plus half a second for a loaded machine (linear is ten, a walk of the key order at every
// delete a hundred). A quadratic run ends at the deadline instead of the line.
TEST(ValTiers, DeletingKeysInAnyOrderTakesLinearTime) {
    js_host::host_close(js_host::host_open(1));
    if (gc::stress()) GTEST_SKIP() << "time bounds do not hold when every allocation collects";
    static const char* const SRC =
        "function keys(n, mode) { var ks = []; for (var i = 0; i < n; i++) ks.push('k' + i);\n"
        "  if (mode == 0) return ks.reverse();\n"
        "  for (var s = 12345, i = n - 1; i > 0; i--) {\n"
        "    s = (s * 1103515245 + 12345) % 2147483648; var j = s % (i + 1), t = ks[i]; ks[i] = ks[j]; ks[j] = t; }\n"
        "  return ks; }\n"
        "function phase(n, mode) { var o = {}, ks = keys(n, mode); for (var i = 0; i < n; i++) o['k' + i] = i;\n"
        "  var t = Date.now(); for (var i = 0; i < n; i++) delete o[ks[i]]; t = Date.now() - t;\n"
        "  o.z = 1; return [t, Object.keys(o).join()]; }\n"
        "var out = [];\n"
        "for (var mode = 0; mode < 2; mode++) { var a = phase(1e5, mode), b = phase(1e6, mode);\n"
        "  out.push(a[1] + ' ' + b[1] + (b[0] <= 30 * a[0] + 500 ? ' linear' : ' slow ' + a[0] + ' ' + b[0])); }\n"
        "print(out.join());";
    for (tier_cases::Tier t : {tier_cases::Tier::TREE, tier_cases::Tier::BC, tier_cases::Tier::JIT}) {
        tier_cases::Run r = tier_cases::run(SRC, t, 1, 60000);
        EXPECT_EQ(int(r.end), int(js_host::End::COMPLETED)) << tier_cases::tier_name(t) << ": " << r.message;
        EXPECT_EQ(r.printed, "z z linear,z z linear\n") << tier_cases::tier_name(t);
    }
}

// Deletes anywhere in the key order of objects of every table size, with keys put back and put
// anew, keep the order ECMA-262 gives (integer keys ascending, then strings, then symbols, each
// in the order they were last added) in Object.keys, for-in, Object.entries, JSON.stringify and
// Reflect.ownKeys; for-in skips a key deleted before its turn; cached reads and writes of one
// large object follow its keys as they go and come back; and random puts and deletes of string,
// integer and symbol keys agree at every check with the order kept in a list beside them.
TEST(ValTiers, DeletesAnywhereKeepTheEnumerationOrder) {
    static const tier_cases::Case cases[] = {
        {"deletes in the middle, at both ends and during for-in",
         "var out = [];\n"
         "for (var n of [20, 100, 2000]) {\n"
         "  var o = {}, s1 = Symbol('a'), s2 = Symbol('b');\n"
         "  for (var i = 0; i < n; i++) o['k' + i] = i;\n"
         "  o[s1] = 's1'; o[7] = 'seven'; o[s2] = 's2'; o[3] = 'three';\n"
         "  for (var i = 1; i < n - 3; i += 3) delete o['k' + i];\n"
         "  delete o.k0; delete o[s1]; o.k1 = 'again'; o[s1] = 'back'; delete o[7]; o[5] = 'five';\n"
         "  for (var i = 2; i < n - 3; i += 3) delete o['k' + i];\n"
         "  o.k2 = 'two';\n"
         "  var ks = Object.keys(o), fi = [], ownk = Reflect.ownKeys(o);\n"
         "  for (var k in o) fi.push(k);\n"
         "  var same = [fi, Object.entries(o).map(function (e) { return e[0]; }),\n"
         "    Object.keys(JSON.parse(JSON.stringify(o)))].map(function (l) { return l.join() == ks.join(); });\n"
         "  out.push(n + ': ' + ks.length + ' ' + ks.slice(0, 4).join() + ' .. ' + ks.slice(-4).join() + ' ' +\n"
         "    same.join() + ' ' + ownk.slice(ks.length).map(String).join() + ' ' + o.k1 + ' ' + o.k2 + ' ' + o[s1] + ' ' +\n"
         "    JSON.stringify(o).slice(-40));\n"
         "}\n"
         "// A key deleted before its turn is not visited, nor is one added during the loop.\n"
         "var p = {}; for (var i = 0; i < 300; i++) p['q' + i] = i;\n"
         "var seen = 0, last = '';\n"
         "for (var k in p) { seen++; last = k; var i = +k.slice(1);\n"
         "  if (i % 2 == 0) { delete p['q' + (i + 1)]; delete p[k]; } if (i == 10) p.late = 1; }\n"
         "out.push('for-in ' + seen + ' ' + last + ' ' + Object.keys(p).length + ' ' + Object.keys(p).slice(0, 3).join());\n"
         "// A read and a write site meeting one large object while its keys go and come back.\n"
         "function rd(o) { return o.k100; } function wr(o, v) { o.k150 = v; }\n"
         "var b = {}; for (var i = 0; i < 1000; i++) b['k' + i] = i;\n"
         "var got = [];\n"
         "for (var r = 0; r < 600; r++) {\n"
         "  got.push(rd(b)); wr(b, r);\n"
         "  if (r % 50 == 10) { for (var i = r; i < r + 300; i++) delete b['k' + ((i * 7) % 1000)]; }\n"
         "  if (r % 50 == 30) { for (var i = 0; i < 1000; i += 2) if (!('k' + i in b)) b['k' + i] = -i; }\n"
         "  if (r == 500) delete b.k100;\n"
         "}\n"
         "out.push('ic ' + got.filter(function (v, i) { return i % 37 == 0; }).join() + ' ' + b.k150 + ' ' +\n"
         "  Object.keys(b).length);\n"
         "print(out.join('\\n'));",
         "20: 12 3,5,k3,k6 .. k18,k19,k1,k2 true,true,true Symbol(b),Symbol(a) again two back 18\":18,\"k19\":19,\"k1\":\"again\",\"k2\":\"two\"}\n"
         "100: 39 3,5,k3,k6 .. k98,k99,k1,k2 true,true,true Symbol(b),Symbol(a) again two back 98\":98,\"k99\":99,\"k1\":\"again\",\"k2\":\"two\"}\n"
         "2000: 672 3,5,k3,k6 .. k1998,k1999,k1,k2 true,true,true Symbol(b),Symbol(a) again two back 98,\"k1999\":1999,\"k1\":\"again\",\"k2\":\"two\"}\n"
         "for-in 150 q298 1 late\n"
         "ic 100,-100,,,-100,-100,,-100,-100,-100,-100,-100,-100,-100,,-100,-100 599 575\n"},
        {"random puts and deletes against a list kept beside them",
         "var seed = 7; function rnd(n) { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; }\n"
         "var syms = []; for (var i = 0; i < 20; i++) syms.push(Symbol('s' + i));\n"
         "function pull(l, x) { l.splice(l.indexOf(x), 1); }\n"
         "var bad = 0, checks = 0;\n"
         "for (var round = 0; round < 20; round++) {\n"
         "  var o = {}, order = [], ints = {}, symorder = [], nk = [5, 40, 300, 2000, 6000][round % 5];\n"
         "  for (var step = 0; step < nk * 4; step++) {\n"
         "    var r = rnd(10);\n"
         "    if (r < 5) { var k = 'k' + rnd(nk); if (!(k in o)) order.push(k); o[k] = step; }\n"
         "    else if (r < 8) { var k = 'k' + rnd(nk); if (k in o) { delete o[k]; pull(order, k); } }\n"
         "    else if (r < 9) { var n = rnd(50);\n"
         "      if (rnd(2)) { o[n] = step; ints[n] = 1; } else { delete o[n]; delete ints[n]; } }\n"
         "    else { var s = syms[rnd(20)];\n"
         "      if (rnd(2)) { if (!(s in o)) symorder.push(s); o[s] = step; }\n"
         "      else if (s in o) { delete o[s]; pull(symorder, s); } }\n"
         "    if (step % (nk + 1) != 0 && step != nk * 4 - 1) continue;\n"
         "    checks++;\n"
         "    var want = Object.keys(ints).map(Number).sort(function (a, b) { return a - b; }).concat(order).join();\n"
         "    var fi = []; for (var q in o) fi.push(q);\n"
         "    var rk = Reflect.ownKeys(o), rs = rk.filter(function (x) { return typeof x == 'symbol'; });\n"
         "    var lists = [Object.keys(o), fi, Object.entries(o).map(function (e) { return e[0]; }),\n"
         "      Object.keys(JSON.parse(JSON.stringify(o))), rk.filter(function (x) { return typeof x != 'symbol'; })];\n"
         "    if (lists.some(function (l) { return l.join() != want; }) || rs.length != symorder.length ||\n"
         "        rs.some(function (x, i) { return x !== symorder[i]; })) bad++;\n"
         "  }\n"
         "}\n"
         "print('bad', bad, 'checks', checks);",
         "bad 0 checks 100\n"},
    };
    tier_cases::check_all(cases, true);
}

// Strings made by joining short texts in front of long ones (which share unit blocks and start past
// their block's first unit) read as their text everywhere: as property keys, in comparisons and
// hashed collections, sliced, searched, matched, written as JSON; prepends onto one base and
// builders that also append keep every text, with collections while they live.
TEST(ValTiers, StringsJoinedInFrontReadAsTheirText) {
    static const tier_cases::Case cases[] = {
        {"a string joined in front is a key, compared and hashed by its text",
         "function grow(base, n, c) { for (var i = 0; i < n; i++) base = String.fromCharCode(c + i % 26) + "
         "base; return base; }\n"
         "var base = 'base:' + 'x'.repeat(40), s = grow(base, 120, 97), t = grow(base, 120, 97), u = "
         "grow(base, 120, 65);\n"
         "var flat = s.split('').join('');\n"
         "var o = {}; o[s] = 1; o[u] = 2; $262.gc();\n"
         "var m = new Map([[s, 'm']]), st = new Set([s, t, u, flat]);\n"
         "print(o[t], o[flat], flat in o, Object.keys(o).length, m.get(flat), st.size, s === flat, s == t, s < "
         "u, u < s,\n"
         "  s.localeCompare(flat), [u, s].sort()[0] === u);\n"
         "switch (flat) { case s: print('case'); break; default: print('default'); }\n",
         "1 1 true 2 m 2 true true false true 0 true\ncase\n"},
        {"a string joined in front reads, slices and searches from its own start",
         "var s = 'x'.repeat(40); for (var i = 0; i < 100; i++) s = (i % 10) + s;\n"
         "$262.gc();\n"
         "print(s.length, s.charCodeAt(0), s.charCodeAt(s.length - 1), s[0] + s[139], s.at(-1), s.codePointAt(1),\n"
         "s.slice(0, 12), s.slice(95, 105), s.substring(138), s.indexOf('x'), s.lastIndexOf('90'), "
         "s.split('x').length,\n"
         "s.startsWith('98765'), s.endsWith('xx'), s.includes('0x'), s.search(/x/), s.trim().length, "
         "s.toUpperCase().slice(98, 102));\n",
         "140 57 120 9x x 56 987654321098 43210xxxxx xx 100 -1 41 true true true 100 140 10XX\n"},
        {"a string joined in front is matched, replaced and written as JSON",
         "var s = 'tail'.repeat(10); for (var i = 0; i < 60; i++) s = 'ab' + s;\n"
         "var r = /^((?:ab)+)(tail)+$/.exec(s); $262.gc();\n"
         "print(r[1].length, r[2], s.replace(/b(?=t)/, 'B').slice(116, 124), s.match(/a/g).length, /bta/.test(s),\n"
         "s.replace(/ab/g, '').length, s.split(/t/).length, JSON.stringify(s).length, JSON.stringify({ [s]: "
         "s.slice(-4) }).slice(-10),\n"
         "JSON.parse(JSON.stringify([s]))[0] === s, encodeURIComponent('é' + s).length, escape('é' + "
         "s).slice(0, 6));\n",
         "120 tail abaBtail 70 true 40 11 162 l\":\"tail\"} true 166 %E9aba\n"},
        {"two strings joined in front of one base keep their texts",
         "var base = 'S'.repeat(64), a = base, b = base;\n"
         "for (var i = 0; i < 50; i++) { a = '1' + a; b = '2' + b; }\n"
         "var a1 = 'x' + a, a2 = 'y' + a, a3 = a + 'z'; $262.gc(); var a4 = 'w' + a1;\n"
         "print(a.slice(0, 52), b.slice(48, 52), a1.slice(0, 3), a2.slice(0, 3), a3.slice(-2), a4.slice(0, 4), "
         "base.length,\n"
         "  a.length, b.length, a1.length, a4.length, a === '1'.repeat(50) + base, b === '2'.repeat(50) + base);\n",
         "11111111111111111111111111111111111111111111111111SS 22SS x11 y11 Sz wx11 64 114 114 115 116 true true\n"},
        {"builders in front and behind by turns keep their texts",
         "var s = 'm'.repeat(40), t = 'n'.repeat(40), v = 'k'.repeat(40), w = 'q'.repeat(40), z = 'r'.repeat(40);\n"
         "for (var i = 0; i < 100; i++) { s = '<' + s + '>'; t = 'a' + t; t += 'b'; v = `${i % 10}${v}`; w = "
         "'c'.concat(w); z = (i & 1 ? 'p' + z : z + 's'); if (i == 50) $262.gc(); }\n"
         "print(s.length, s.slice(98, 102), s.slice(-3), t.slice(0, 3) + t.slice(-3), t.length, v.slice(0, "
         "10), v.length,\n"
         "w.slice(0, 3) + w.length, z.slice(0, 3), z.slice(-3), z.length, (s + t).length, [s, "
         "t].join('').length);\n",
         "240 <<mm >>> aaabbb 240 9876543210 140 ccc140 ppp sss 140 480 480\n"},
        {"a match from the start of such a string, and the string itself, read in translated loops",
         "var s = 'x'.repeat(40); for (var i = 0; i < 100; i++) s = (i % 10) + s;\n"
         "var g = /^(.{3})(.{20})/.exec(s), h = g[1], k = g[2], o = { '987': 'h', '65432109876543210987': 'k' };\n"
         "function reads(n) { var sum = 0, hits = 0, text = '', keys = ''; for (var i = 0; i < n; i++) {\n"
         "sum += s.charCodeAt(i % 140) + h.charCodeAt(i % 3); text = s[i % 140] + s.charAt(139 - i % 140) + "
         "h[i % 3];\n"
         "if (h === '987') hits++; if (k === '65432109876543210987') hits++; keys = o[h] + o[k] + (h + 'y') + "
         "('y' + h) + (k + '!').length; }\n"
         "  return [sum, hits, text, keys].join(); }\n"
         "print(reads(300), h.length, k.length, s.slice(0, 33) === '987654321098765432109876543210987');\n",
         "37950,600,0x7,hk987yy98721 3 20 true\n"},
    };
    tier_cases::check_all(cases, true);
}

// Joining in front of a string, by +, a template, concat, with appends mixed in: 10^6 joins take
// about ten times as long as 10^5 (at most thirty here, against a hundred for copying the string
// at each join), in every tier, and the whole run ends well within its deadline (copying would
// take minutes).
TEST(ValTiers, JoiningInFrontTakesLinearTime) {
    static const tier_cases::BoundedCase cases[] = {
        {"joins in front in linear time",
         "var ways = {\n"
         "  plus: function (n) { var s = ''; for (var i = 0; i < n; i++) s = 'a' + s; return s; },\n"
         "  template: function (n) { var s = ''; for (var i = 0; i < n; i++) s = `b${s}`; return s; },\n"
         "  concat: function (n) { var s = ''; for (var i = 0; i < n; i++) s = 'c'.concat(s); return s; },\n"
         "  both: function (n) { var s = ''; for (var i = 0; i < n; i++) s = 'd' + s + 'e'; return s; },\n"
         "  turns: function (n) { var s = ''; for (var i = 0; i < n; i++) s = i & 1 ? 'f' + s : s + 'g'; return s; },\n"
         "  unit: function (n) { var s = 'hi', u = 'xy'[0]; for (var i = 0; i < n; i++) s = u + s; return s; } };\n"
         "var out = [];\n"
         "for (var k in ways) {\n"
         "  var ms = [], s;\n"
         "  for (var n of [1e5, 1e6]) { var t = Date.now(); s = ways[k](n); ms.push(Date.now() - t); }\n"
         "  out.push(k + ' ' + s.length + ' ' + s[0] + s[s.length - 1] + ' ' +\n"
         "    (ms[1] <= 30 * Math.max(ms[0], 10) ? 'linear' : 'slow ' + ms));\n"
         "}\n"
         "print(out.join('\\n'));",
         20000, js_host::End::COMPLETED,
         "plus 1000000 aa linear\ntemplate 1000000 bb linear\nconcat 1000000 cc linear\n"
         "both 2000000 de linear\nturns 1000000 fg linear\nunit 1000002 xi linear\n"},
    };
    tier_cases::check_bounded(cases);
}

}  // namespace
