// The further built-ins' core: the second dispatcher and its frame helpers, property
// descriptors (ECMA-262 [[DefineOwnProperty]] and its array rules), the built-in iterators,
// Reflect, the Object extras, AggregateError and the installation, through the test host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "js/builtins/builtin.h"
#include "js/builtins/builtin2.h"
#include "js/js_host.h"
#include "js/front/lex.h"
#include "js/tier_cases.h"

namespace {

using js_host::End;
using js_host::Outcome;

// An object of a given prototype without Object.create.
const std::string PRELUDE = "function make(p) { var o = {}; Reflect.setPrototypeOf(o, p); return o; }\n";

// Tests reach the built-ins in two ways through this fixture: run() goes through a script and its
// printed text, while direct calls into builtin2 use realm and leave their throws for take_throw()
// to collect. Each test gets its own host and realm, so a test may alter a shared prototype
// without touching the next test.
class Builtin2 : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        // The realm has to be made before h->realm is copied below, and the ASSERT forms stop here
        // on failure, so that a test body doesn't run with a missing host or realm.
        ASSERT_TRUE(js_host::host_new_realm(*h));
        realm = h->realm;
    }
    void TearDown() override { js_host::host_close(h); }

    // What the script printed, or "THREW Name: message".
    std::string run(const std::string& src) {
        // Several scripts run on one host within a test, so clearing first makes the returned text
        // that of this script alone.
        h->printed.clear();
        // The prelude goes in front of each script, so make() exists in all of them. It declares a
        // plain function, which may be declared again when the next script runs.
        Outcome o = js_host::host_run_script(*h, PRELUDE + src);
        // Any end other than COMPLETED takes this path, a spent budget included, and text printed
        // before it is dropped. An expected output can therefore not match by accident when the
        // script broke off halfway.
        if (o.end != End::COMPLETED) return "THREW " + o.name + ": " + o.message;
        return h->printed;
    }
    // typeof on a missing global gives "undefined" instead of throwing, and the prelude names
    // Reflect only inside a function body, so this probe also works in a realm without built-ins.
    // The newline in the comparison is the one print adds.
    bool installed() { return run("print(typeof Reflect)") == "object\n"; }

    // The pending throw's name and message, cleared.
    std::string take_throw() {
        // With nothing pending the answer is "none", so a test that expects a throw fails with a
        // readable difference instead of describing a stale completion.
        if (realm->ctx->state == interp::ST_NORMAL) return "none";
        std::string name, message;
        js_host::host_describe(*h, realm->completion, name, message);
        // Putting the state back to normal lets the next direct call start without a pending
        // throw. Loops over many ids depend on this, since otherwise one throw could be taken for
        // the answer to the following id.
        realm->ctx->state = interp::ST_NORMAL;
        return name + ": " + message;
    }

    // Opened in SetUp and closed in TearDown; tests use it but must not close it themselves.
    js_host::Host* h = nullptr;
    // A copy of h->realm taken once in SetUp. A test that gave the host another realm would have
    // to refresh this pointer, or its direct calls and its scripts would work on different realms.
    val::Realm* realm = nullptr;
};

// A script and the exact text it must print, with the newline that ends each print call.
struct Case {
    const char* src;
    const char* out;
};

// GTEST_SKIP returns from the enclosing function, so this has to be expanded in the test body
// itself and within the fixture, whose run() and installed() it calls. EXPECT_EQ lets the
// remaining cases run after a mismatch, and the script is printed to show which one failed.
#define RUN_CASES(cases)                                                              \
    do {                                                                              \
        if (!installed()) GTEST_SKIP() << "the test host installs no built-ins yet"; \
        for (const Case& c : cases) EXPECT_EQ(run(c.src), c.out) << c.src;           \
    } while (0)

// ---- Dispatch and frame helpers -------------------------------------------------------------------

TEST_F(Builtin2, IdsNoRangeTakesThrowNotImplemented) {
    // The ids are spread over separate stretches of the number space, to show that a gap between
    // served ranges falls through to the common refusal and not into a neighbouring range.
    for (uint64_t id : {1022, 1199, 1204, 1299, 1302, 2016, 2303, 2714, 3102, 3123, 3700, 4300, 4500,
                        5400, 5500, 8999}) {
        Result<uint64_t> r = builtin2::dispatch2(realm, id, val::realm_undefined(realm), nullptr, 0);
        // A script-level throw isn't a failed status: dispatch returns STATUS_OK and leaves the
        // TypeError pending in the realm's context. Both have to be looked at to tell a throw from
        // an engine failure.
        ASSERT_EQ(r.status, STATUS_OK) << id;
        EXPECT_EQ(take_throw(), "TypeError: this built in is not implemented here") << id;
    }
}

TEST_F(Builtin2, ErrorIsErrorLooksAtTheClassOnly) {
    Result<uint64_t> err = interp::make_error(realm, interp::ERR_TYPE, "x", 1);
    ASSERT_TRUE(err.ok());
    // This object inherits from Error.prototype but wasn't made as an error. A check by prototype
    // chain, as instanceof does, would accept it, so it separates the two kinds of test.
    Result<val::JsObj*> plain = val::obj_new_proto(realm, val::realm_proto(realm, val::PROTO_ERROR));
    ASSERT_TRUE(plain.ok());
    Result<interp::Args*> args = interp::args_new(realm);
    ASSERT_TRUE(args.ok());
    ASSERT_EQ(gc::vec_push(args.value, err.value), STATUS_OK);
    EXPECT_EQ(builtin2::dispatch2(realm, 3100, 0, args.value, 0).value, val::realm_bool(realm, 1));
    // The same argument list is used again with slot 0 replaced, so the two calls differ in
    // nothing but the value being judged.
    gc::vec_set(args.value, 0, val::as_value(plain.value));
    EXPECT_EQ(builtin2::dispatch2(realm, 3100, 0, args.value, 0).value, val::realm_bool(realm, 0));
    // A null argument list stands for a call without arguments and has to answer false, not fail.
    // The script form Error.isError() is checked further down.
    EXPECT_EQ(builtin2::dispatch2(realm, 3100, 0, nullptr, 0).value, val::realm_bool(realm, 0));
}

// The test hooks are the test host's alone: the ids once kept for them answer like every id
// that no built-in serves, so a realm without the host has no way to them.
TEST_F(Builtin2, TheTestHookIdsAreServedByNoBuiltIn) {
    // Both ends are included, so four ids are tried. The returned value is ignored because the
    // pending throw is what tells the refusal apart.
    for (uint64_t id = 1018; id <= 1021; id++) {
        (void)builtin2::dispatch2(realm, id, 0, nullptr, 0);
        EXPECT_EQ(take_throw(), "TypeError: this built in is not implemented here") << id;
    }
    // The host's own $262 still does what the tests ask of it.
    EXPECT_EQ(run("print(typeof $262.gc, typeof $262.evalScript, typeof $262.detachArrayBuffer, $262.global === "
                  "globalThis);"),
              "function function function true\n");
}

// rel_index turns a relative position into an index within 0 to the length, here 5. So -1 gives 5
// - 1 = 4, -10 gives -5 and is raised to 0, 2.7 is cut to 2, and 10 is lowered to 5. NaN counts as
// 0, and the infinities land on the two ends.
TEST_F(Builtin2, RelIndexClampsAndNegfFlipsTheSign) {
    struct R {
        double in;
        uint64_t out;
    } cases[] = {{-1, 4}, {-10, 0}, {2.7, 2}, {10, 5}, {builtin2::nan(), 0}, {-builtin2::inf(), 0},
                 {builtin2::inf(), 5}};
    for (const R& c : cases) {
        Result<val::Value> v = val::realm_num(realm, c.in);
        ASSERT_TRUE(v.ok());
        EXPECT_EQ(builtin2::rel_index(realm, v.value, 5, 9).value, c.out) << c.in;
    }
    // An undefined position yields the fallback as it was passed: 9 comes back although the length
    // is 5, so the fallback isn't clamped and a caller must pass one that is already in range.
    EXPECT_EQ(builtin2::rel_index(realm, val::realm_undefined(realm), 5, 9).value, 9u);
    // 0.0 and -0.0 compare equal, so only the sign bit can show that negating zero gave negative
    // zero.
    EXPECT_TRUE(std::signbit(builtin2::negf(0.0)));
    EXPECT_EQ(builtin2::negf(-builtin2::inf()), builtin2::inf());
}

TEST_F(Builtin2, ArrayHelpersSeeHolesThroughThePrototype) {
    Result<val::JsObj*> a = val::array_new(realm);
    ASSERT_TRUE(a.ok());
    const uint64_t av = val::as_value(a.value);
    ASSERT_EQ(builtin2::aset(realm, av, 0, val::smi_new(1)), STATUS_OK);
    // Index 1 is skipped on purpose: the array gets length 3 with a hole in the middle.
    ASSERT_EQ(builtin2::aset(realm, av, 2, val::smi_new(3)), STATUS_OK);
    EXPECT_EQ(builtin2::alen(realm, av).value, 3u);
    EXPECT_EQ(builtin2::ahas(realm, av, 1).value, 0);
    Result<uint64_t> k = val::key_for_index(realm, 1);
    ASSERT_TRUE(k.ok());
    // The value 7 goes on Array.prototype under index 1, while the array itself stays unchanged.
    // From here on the hole must be reported as present and read as 7, because both helpers search
    // the prototype chain as script code does. The prototype belongs to this test's realm.
    ASSERT_EQ(interp::define_value(realm, val::realm_proto(realm, val::PROTO_ARRAY), k.value, val::smi_new(7), 7),
              STATUS_OK);
    EXPECT_EQ(builtin2::ahas(realm, av, 1).value, 1);
    EXPECT_EQ(builtin2::aget(realm, av, 1).value, val::smi_new(7));
}

// ---- Iterators -----------------------------------------------------------------------------------

std::string walk(Builtin2& t, val::Realm* realm, uint64_t it, int limit) {
    std::string out;
    for (int i = 0; i < limit; i++) {
        Result<uint64_t> r = builtin2::iter_next(realm, it);
        EXPECT_TRUE(r.ok());
        Result<uint64_t> kv = val::key_for_name(realm, lex::ID_VALUE);
        Result<uint64_t> kd = val::key_for_name(realm, lex::ID_DONE);
        uint64_t v = interp::get_prop(realm, r.value, kv.value).value;
        uint64_t d = interp::get_prop(realm, r.value, kd.value).value;
        // done is looked at before value, so the value of the closing result never shows up as a
        // token.
        if (val::bool_value(d)) return out + "|done";
        // Strings appear only by their length in code units, which is enough to tell a surrogate
        // pair (s2) from a single unit (s1). Objects become "pair" without a look inside, and
        // whatever is left is read as a number.
        if (val::is_string(v)) out += "|s" + std::to_string(val::str_len(v));
        else if (val::is_undefined(v)) out += "|u";
        else if (val::is_object(v)) out += "|pair";
        else out += "|" + std::to_string(int64_t(val::num_value(v)));
    }
    (void)t;
    return out;
}

// The iterator must look up the length at each step and not remember it from its creation, and a
// hole must come out as undefined instead of being skipped.
TEST_F(Builtin2, ArrayIteratorReadsHolesAndTheLengthAfresh) {
    Result<val::JsObj*> a = val::array_new(realm);
    ASSERT_TRUE(a.ok());
    const uint64_t av = val::as_value(a.value);
    ASSERT_EQ(builtin2::aset(realm, av, 0, val::smi_new(1)), STATUS_OK);
    ASSERT_EQ(builtin2::aset(realm, av, 2, val::smi_new(3)), STATUS_OK);
    Result<uint64_t> it = builtin2::iter_new(realm, av, builtin2::ITER_ARRAY_VALUES, builtin2::PROTO_ARRAY_ITERATOR);
    ASSERT_TRUE(it.ok());
    // One step reads index 0 and leaves the iterator standing at index 1, with the array then
    // growing from length 3 to 4 before it goes on.
    EXPECT_EQ(walk(*this, realm, it.value, 1), "|1");
    ASSERT_EQ(builtin2::aset(realm, av, 3, val::smi_new(4)), STATUS_OK);  // grows while walked
    EXPECT_EQ(walk(*this, realm, it.value, 9), "|u|3|4|done");
    // The iterator ended at index 4, and this write puts an element exactly there. One that merely
    // compared its index with the length would now yield 5; a finished iterator has to stay
    // finished.
    ASSERT_EQ(builtin2::aset(realm, av, 4, val::smi_new(5)), STATUS_OK);  // exhausted stays done
    EXPECT_EQ(walk(*this, realm, it.value, 9), "|done");
    // Index 1 is still a hole, yet the second step has to give a pair for it as well. The limit of
    // 2 stops the walk before the end, hence no "|done".
    Result<uint64_t> keys = builtin2::iter_new(realm, av, builtin2::ITER_ARRAY_ENTRIES, builtin2::PROTO_ARRAY_ITERATOR);
    EXPECT_EQ(walk(*this, realm, keys.value, 2), "|pair|pair");
}

TEST_F(Builtin2, StringIteratorKeepsSurrogatePairsTogether) {
    Result<val::JsStr*> s = val::str_new(realm);
    ASSERT_TRUE(s.ok());
    // Only D83D followed by DE00 forms a pair and comes out as one string of length 2. D800 stands
    // before an ordinary letter and DBFF at the very end, so each comes out alone: six units make
    // five steps, and the last one must not read past the string.
    for (uint32_t u : {0x61u, 0xD83Du, 0xDE00u, 0xD800u, 0x62u, 0xDBFFu}) ASSERT_EQ(val::str_push(s.value, u), STATUS_OK);
    Result<uint64_t> it =
        builtin2::iter_new(realm, val::as_value(s.value), builtin2::ITER_STRING, builtin2::PROTO_STRING_ITERATOR);
    ASSERT_TRUE(it.ok());
    EXPECT_EQ(walk(*this, realm, it.value, 9), "|s1|s2|s1|s1|s1|done");
}

TEST_F(Builtin2, NextRefusesAForeignReceiverAndResultsHaveValueThenDone) {
    (void)builtin2::iter_next(realm, val::realm_undefined(realm));
    // The receiver here is undefined, so next has to check what it was given before using it as an
    // iterator, and the refusal is a pending TypeError.
    EXPECT_EQ(take_throw(), "TypeError: next called on a foreign receiver");
    Result<uint64_t> r = builtin2::iter_result(realm, val::smi_new(1), 0);
    ASSERT_TRUE(r.ok());
    val::JsObj* o = val::as_obj(r.value);
    // Exactly two own keys in this order: scripts can see the order through Reflect.ownKeys, so
    // filling in done before value would be a visible change.
    ASSERT_EQ(val::obj_key_count(o), 2u);
    EXPECT_EQ(val::obj_key_at(o, 0), val::key_for_name(realm, lex::ID_VALUE).value);
    EXPECT_EQ(val::obj_key_at(o, 1), val::key_for_name(realm, lex::ID_DONE).value);
    EXPECT_EQ(val::obj_get_own(o, val::obj_key_at(o, 1))->attrs, 7u);
}

// ---- Property descriptors ------------------------------------------------------------------------

TEST_F(Builtin2, DefinitionsFollowValidateAndApplyPropertyDescriptor) {
    // A new property gets false for each attribute left out. So z, defined with just value 0, is
    // fixed: -0 is refused because the comparison tells the zeros apart, while NaN over NaN
    // passes, and writable: false passes since it changes nothing. For w, writable but not
    // configurable, the value may change and writable may drop to false, but not return. Turning
    // the configurable x from data to accessor keeps its enumerable and configurable. A throw
    // while the descriptor is being read must leave the object untouched.
    const Case cases[] = {
        {"var o = {}; print(Reflect.defineProperty(o, 'x', {}), JSON.stringify(Reflect.getOwnPropertyDescriptor(o, 'x')))",
         "true {\"writable\":false,\"enumerable\":false,\"configurable\":false}\n"},
        {"var o = {}; Reflect.defineProperty(o, 'x', {value: NaN});"
         "print(Reflect.defineProperty(o, 'x', {value: NaN}), Reflect.defineProperty(o, 'x', {value: 1}))",
         "true false\n"},
        {"var o = {}; Reflect.defineProperty(o, 'z', {value: 0});"
         "print(Reflect.defineProperty(o, 'z', {value: -0}), Reflect.defineProperty(o, 'z', {configurable: true}),"
         " Reflect.defineProperty(o, 'z', {writable: true}), Reflect.defineProperty(o, 'z', {enumerable: true}),"
         " Reflect.defineProperty(o, 'z', {get: function () {}}), Reflect.defineProperty(o, 'z', {writable: false}))",
         "false false false false false true\n"},
        {"var o = {}; Reflect.defineProperty(o, 'w', {value: 1, writable: true});"
         "print(Reflect.defineProperty(o, 'w', {value: 2}), Reflect.defineProperty(o, 'w', {writable: false}),"
         " Reflect.defineProperty(o, 'w', {writable: true}), o.w)",
         "true true false 2\n"},
        {"var g = function () {}, o = {}; Reflect.defineProperty(o, 'a', {get: g});"
         "print(Reflect.defineProperty(o, 'a', {get: g}), Reflect.defineProperty(o, 'a', {get: function () {}}),"
         " Reflect.defineProperty(o, 'a', {value: 1}))",
         "true false false\n"},
        {"var o = {x: 1}; Reflect.defineProperty(o, 'x', {get: function () { return 5; }});"
         "var d = Reflect.getOwnPropertyDescriptor(o, 'x'); print(o.x, d.enumerable, d.configurable, 'value' in d,"
         " Reflect.ownKeys(d).join())",
         "5 true true false get,set,enumerable,configurable\n"},
        {"var o = {}; Reflect.preventExtensions(o); print(Reflect.defineProperty(o, 'n', {value: 1}));"
         "try { o.__defineGetter__('n', function () {}); } catch (e) { print(e.message); }",
         "false\ncannot add a property, the object is sealed\n"},
        {"try { Reflect.defineProperty({}, 'x', 5); } catch (e) { print(e.name, e.message); }",
         "TypeError the property description must be an object\n"},
        {"try { Reflect.defineProperty({}, 'x', {get: 5}); } catch (e) { print(e.name); }"
         "try { Reflect.defineProperty({}, 'x', {get: function () {}, value: 1}); } catch (e) { print(e.name); }",
         "TypeError\nTypeError\n"},
        {"var o = {}, log = []; var d = {get enumerable() { throw 7; }};"
         "try { Reflect.defineProperty(o, 'x', d); } catch (e) { print(e, 'x' in o); }",
         "7 false\n"},
        {"print(Reflect.defineProperty(this, 'NaN', {value: 1}), Reflect.defineProperty(this, 'undefined', {value: 1}),"
         " Reflect.defineProperty(this, 'Infinity', {value: 1}), NaN !== NaN, undefined === void 0)",
         "false false false true true\n"},
    };
    // The scripts share one host, so each case sets up its own variables anew instead of relying
    // on what an earlier one left.
    RUN_CASES(cases);
}

TEST_F(Builtin2, ArrayLengthAndIndexDefinitionsFollowTheArrayRules) {
    // Shrinking the length deletes from the end and stops at the first element that can't go. With
    // [1, 2, 3] and index 1 not configurable, asking for 0 removes index 2, sticks at 1, leaves
    // length 2 and answers false. Defining index 5 on an empty array makes the length 6, and index
    // 7 makes it 8. A length of '3' is converted, but 2.5 is a RangeError. Once the length isn't
    // writable, new indices past it are refused while existing elements can still be written.
    const Case cases[] = {
        {"var a = [1, 2]; try { Reflect.defineProperty(a, 'length', {value: 2.5}); } catch (e) { print(e.name); }"
         "print(Reflect.defineProperty(a, 'length', {value: '3'}), a.length)",
         "RangeError\ntrue 3\n"},
        {"var a = []; print(Reflect.defineProperty(a, 'length', {enumerable: true}),"
         " Reflect.defineProperty(a, 'length', {configurable: true}), Reflect.defineProperty(a, 'length', {get: "
         "function () {}}), Reflect.defineProperty(a, 'length', {enumerable: false, configurable: false}))",
         "false false false true\n"},
        {"var a = [1, 2, 3]; Reflect.defineProperty(a, 'length', {writable: false});"
         "var d = Reflect.getOwnPropertyDescriptor(a, 'length');"
         "print(d.value, d.writable, Reflect.defineProperty(a, '3', {value: 4}), Reflect.set(a, 'length', 1),"
         " Reflect.defineProperty(a, 'length', {value: 3}), Reflect.defineProperty(a, 'length', {value: 2}), a.length)",
         "3 false false false true false 3\n"},
        {"var a = [1]; Reflect.defineProperty(a, 'length', {writable: false}); a[3] = 4;"
         "print(a.length, 3 in a, Reflect.set(a, '0', 5), a[0]);"
         "try { (function () { 'use strict'; a[1] = 1; })(); } catch (e) { print(e.name); }",
         "1 false true 5\nTypeError\n"},
        {"var a = [1]; a.x = 0; Reflect.defineProperty(a, 'length', {writable: false}); print(Reflect.ownKeys(a).join())",
         "0,length,x\n"},
        {"var a = [1, 2, 3]; Reflect.defineProperty(a, '1', {configurable: false});"
         "print(Reflect.defineProperty(a, 'length', {value: 0}), a.length, a[1])",
         "false 2 2\n"},
        {"var a = []; Reflect.defineProperty(a, '5', {value: 1, writable: true, enumerable: true, configurable: true});"
         "Reflect.defineProperty(a, '7', {value: 2}); var d = Reflect.getOwnPropertyDescriptor(a, '7');"
         "print(a.length, a[5], a[7], d.writable, d.enumerable, Reflect.ownKeys(a).join())",
         "8 1 2 false false 5,7,length\n"},
        {"var a = [1, , 3]; Reflect.defineProperty(a, '0', {writable: false}); a[0] = 9;"
         "print(a[0], Reflect.getOwnPropertyDescriptor(a, '1'), JSON.stringify(Reflect.getOwnPropertyDescriptor(a, "
         "'2')), JSON.stringify(Reflect.getOwnPropertyDescriptor(a, 'length')))",
         "1 undefined {\"value\":3,\"writable\":true,\"enumerable\":true,\"configurable\":true} "
         "{\"value\":3,\"writable\":true,\"enumerable\":false,\"configurable\":false}\n"},
        {"var a = [1, 2]; Reflect.defineProperty(a, '0', {get: function () { return 7; }});"
         "print(a[0], delete a[0], 0 in a, a.length)",
         "7 true false 2\n"},
        {"function f(x, y) { arguments[0] = 5; Reflect.defineProperty(arguments, '0', {writable: false});"
         " arguments[0] = 6; delete arguments[1]; Reflect.defineProperty(arguments, '1', {value: 9, writable: true,"
         " enumerable: true, configurable: true}); return [x, arguments[0], y, arguments[1]].join(); }"
         "print(f(1, 2))",
         "5,5,2,9\n"},
        {"var s = new String('ab'); print(Reflect.defineProperty(s, '0', {value: 'a'}),"
         " Reflect.defineProperty(s, '0', {value: 'x'}), Reflect.defineProperty(s, 'length', {value: 5}),"
         " Reflect.defineProperty(s, '2', {value: 'c'}), s[2], JSON.stringify(Reflect.getOwnPropertyDescriptor(s, '1')))",
         "true false false true c {\"value\":\"b\",\"writable\":false,\"enumerable\":true,\"configurable\":false}\n"},
    };
    // In the arguments case, f(1, 2) first writes 5 through to x. Making index 0 read-only cuts
    // that link, so the write of 6 is lost. Deleting index 1 cuts the link to y, so the later 9
    // stays in arguments and y remains 2: "5,5,2,9". For a String object, index 0 accepts just its
    // own character again, while index 2 lies past "ab" and behaves like an ordinary property.
    RUN_CASES(cases);
}

// ---- Reflect -------------------------------------------------------------------------------------

TEST_F(Builtin2, ReflectMembers) {
    // Two kinds of failure are kept apart: a wrong kind of argument throws, but an operation the
    // object refuses answers false. Since b inherits from a, setting a's prototype to b would
    // close a cycle and gives false. After preventExtensions, setting the same null again is still
    // true, and a different prototype is false.
    const Case cases[] = {
        {"try { Reflect.get('abc', 'length'); } catch (e) { print(e.message); }",
         "Reflect needs an object as target\n"},
        {"try { Reflect.apply(1); } catch (e) { print(e.message); }"
         "try { Reflect.apply(function () {}, null); } catch (e) { print(e.message); }",
         "the target is not a function\nthe argument list must be an object\n"},
        {"print(Reflect.apply(function (a, b, c) { return [this.k, a, b, c].join(); }, {k: 0}, {length: 2, 0: 1, 1: 2}))",
         "0,1,2,\n"},
        {"try { Reflect.construct(function () {}, [], undefined); } catch (e) { print(e.message); }"
         "function F(x) { this.x = x; } function G() {} var o = Reflect.construct(F, [3], G);"
         "print(o.x, Reflect.getPrototypeOf(o) === G.prototype)",
         "newTarget must be a constructor\n3 true\n"},
        {"var o = {}; Reflect.defineProperty(o, 'r', {value: 1}); print(Reflect.set(o, 'r', 2),"
         " Reflect.deleteProperty(o, 'r'), Reflect.has(o, 'r'), Reflect.set(o, 'n', 3), o.n)",
         "false false true true 3\n"},
        {"var s = Symbol('s'); var o = {b: 1, 2: 1, a: 1, 1: 1}; o[s] = 1; print(Reflect.ownKeys(o).map(String).join())",
         "1,2,b,a,Symbol(s)\n"},
        {"var r = {}, o = {get x() { return this; }}; print(Reflect.get(o, 'x', r) === r,"
         " Reflect.getPrototypeOf(make(null)))",
         "true null\n"},
        {"var a = {}, b = make(a); try { Reflect.setPrototypeOf(a, undefined); } catch (e) { print(e.message); }"
         "print(Reflect.setPrototypeOf(a, b), Reflect.setPrototypeOf(a, null), Reflect.isExtensible(a));"
         "Reflect.preventExtensions(a); print(Reflect.setPrototypeOf(a, null), Reflect.setPrototypeOf(a, {}))",
         "the prototype must be an object or null\nfalse true true\ntrue false\n"},
        {"try { Reflect.apply(function () {}, null, {length: 1e12}); } catch (e) { print(e.name); }",
         "RangeError\n"},
        {"print(Reflect[Symbol.toStringTag], Reflect.defineProperty.length, Reflect.apply.name)",
         "Reflect 3 apply\n"},
    };
    // The apply case passes {length: 2, 0: 1, 1: 2}, so c stays undefined and join writes nothing
    // for it: "0,1,2,". ownKeys lists integer keys by value, then strings in order of creation,
    // then symbols, which turns b, 2, a, 1 and s into 1,2,b,a,Symbol(s).
    RUN_CASES(cases);
}

// ---- Object extras -------------------------------------------------------------------------------

TEST_F(Builtin2, ObjectExtras) {
    // A repeated key in fromEntries keeps the last value, so 'a' ends as 2. groupBy creates groups
    // as they are first met: 1 is odd, so "odd" comes before "even", on an object without
    // prototype. __defineSetter__ followed by __defineGetter__ on one name must fill in the two
    // halves of a single accessor, not have the second call wipe out the first.
    const Case cases[] = {
        {"print(Object.hasOwn([1], 0), Object.hasOwn([, 1], 0), Object.hasOwn('ab', 1), Object.hasOwn({a: 1}, 'a'));"
         "try { Object.hasOwn(null, 'a'); } catch (e) { print(e.name); }",
         "true false true true\nTypeError\n"},
        {"print(JSON.stringify(Object.fromEntries([['a', 1], ['a', 2], ['b', 3]])));"
         "try { Object.fromEntries([5]); } catch (e) { print(e.message); }"
         "try { Object.fromEntries(undefined); } catch (e) { print(e.message); }",
         "{\"a\":2,\"b\":3}\nan entry must be an object\nObject.fromEntries needs an iterable value\n"},
        {"var s = Symbol('s'), t = Symbol('t'), o = {a: 1}; o[t] = 1; o[s] = 2;"
         "print(Object.getOwnPropertySymbols(o).map(String).join())",
         "Symbol(t),Symbol(s)\n"},
        {"var d = Object.getOwnPropertyDescriptors({a: 1}); print(JSON.stringify(d.a))",
         "{\"value\":1,\"writable\":true,\"enumerable\":true,\"configurable\":true}\n"},
        {"var g = Object.groupBy([1, 2, 3], function (x) { return x % 2 ? 'odd' : 'even'; });"
         "print(Reflect.getPrototypeOf(g), Reflect.ownKeys(g).join(), g.odd.join(), g.even.join());"
         "try { Object.groupBy([1], 5); } catch (e) { print(e.message); }",
         "null odd,even 1,3 2\nthe callback is not callable\n"},
        {"var o = {}, g = function () { return 1; }, s = function (v) {}; o.__defineSetter__('x', s);"
         "o.__defineGetter__('x', g); var d = Reflect.getOwnPropertyDescriptor(o, 'x');"
         "print(d.get === g, d.set === s, d.enumerable, d.configurable, o.__lookupGetter__('x') === g);"
         "try { o.__defineGetter__('y', 1); } catch (e) { print(e.message); }",
         "true true true true true\nthe accessor must be a function\n"},
        {"print(({get x() {}}).__lookupSetter__('x'), typeof make({set y(v) {}}).__lookupSetter__('y'),"
         " ({z: 1}).__lookupGetter__('z'))",
         "undefined function undefined\n"},
        {"var o = {}; print(o.__proto__ === Object.prototype, make(null).__proto__);"
         "o.__proto__ = 5; print(Reflect.getPrototypeOf(o) === Object.prototype); o.__proto__ = null;"
         "print(Reflect.getPrototypeOf(o)); var a = {}, b = make(a);"
         "try { a.__proto__ = b; } catch (e) { print(e.message); }"
         "var n = {}; Reflect.preventExtensions(n); n.__proto__ = Object.prototype;"
         "try { n.__proto__ = null; } catch (e) { print(e.message); }",
         "true undefined\ntrue\nnull\na prototype chain must not be cyclic\nthe object is not extensible any more\n"},
    };
    // The __proto__ setter ignores a value that is neither object nor null, so 5 changes nothing.
    // Where Reflect.setPrototypeOf would answer false for a cycle or a non-extensible object, the
    // setter throws. Assigning the prototype the object already has passes even after
    // preventExtensions.
    RUN_CASES(cases);
}

// ---- AggregateError and installation -------------------------------------------------------------

TEST_F(Builtin2, AggregateErrorAndErrorIsError) {
    // The errors are copied out of the iterable into a new array, hence errors !== list with the
    // same elements. A string is iterated by code point: 'x' plus one surrogate pair is three
    // units but two entries. A cause of 0 must still become an own property, so presence of the
    // option counts and not whether it is truthy.
    const Case cases[] = {
        {"var e1 = new Error('a'), list = [e1, 2]; var e = new AggregateError(list, 'm', {cause: 0});"
         "print(e.errors !== list, e.errors.length, e.errors[0] === e1, e.message, e.cause, e instanceof Error,"
         " Object.hasOwn(e, 'cause'))",
         "true 2 true m 0 true true\n"},
        {"print(AggregateError('x\\uD83D\\uDE00').errors.length, Reflect.getPrototypeOf(AggregateError) === Error,"
         " AggregateError.length, AggregateError.prototype.name, AggregateError.prototype.message === '')",
         "2 true 2 AggregateError true\n"},
        {"try { new AggregateError(); } catch (e) { print(e.name); }"
         "try { new AggregateError([], '', {get cause() { throw 3; }}); } catch (e) { print(e); }",
         "TypeError\n3\n"},
        {"print(Error.isError(new TypeError()), Error.isError(new AggregateError([])), Error.isError({}),"
         " Error.isError(make(Error.prototype)), Error.isError('e'), Error.isError())",
         "true true false false false false\n"},
    };
    // Leaving out the list throws because undefined can't be iterated, and a throw from the cause
    // getter has to reach the caller unchanged, as the bare 3 shows.
    RUN_CASES(cases);
}

TEST_F(Builtin2, InstallationDefinesTheTables) {
    // Aliases such as Array.prototype.values and Array.prototype[Symbol.iterator] must be one and
    // the same function object, not two that act alike, since scripts compare them with ===. The
    // names and lengths of accessor functions and the attribute flags are checked because scripts
    // can read them as well.
    const Case cases[] = {
        {"var d = Reflect.getOwnPropertyDescriptor(Symbol, 'toStringTag');"
         "print(Symbol.toStringTag.description, d.writable, d.enumerable, d.configurable)",
         "Symbol.toStringTag false false false\n"},
        {"print(Array.prototype.values === Array.prototype[Symbol.iterator],"
         " Map.prototype.entries === Map.prototype[Symbol.iterator],"
         " Set.prototype.values === Set.prototype[Symbol.iterator], Set.prototype.keys === Set.prototype.values,"
         " String.prototype.trimLeft.name)",
         "true true true true trimLeft\n"},
        {"var u = Array.prototype[Symbol.unscopables]; print(Reflect.getPrototypeOf(u), Reflect.ownKeys(u).length,"
         " 'toReversed' in u)",
         "null 16 true\n"},
        {"print(Math.LOG10E, Math.LOG2E, Math.SQRT1_2, Reflect.getOwnPropertyDescriptor(Math, 'LOG2E').writable)",
         "0.43429448190325176 1.4426950408889634 0.7071067811865475 false\n"},
        {"var g = Reflect.getOwnPropertyDescriptor(Object.prototype, '__proto__');"
         "print(g.get.name, g.get.length, g.set.name, g.set.length, g.enumerable, g.configurable,"
         " Reflect.getOwnPropertyDescriptor(Symbol.prototype, 'description').get.name)",
         "get __proto__ 0 set __proto__ 1 false true get description\n"},
        {"print(Reflect.setPrototypeOf(Object.prototype, {}), Reflect.setPrototypeOf(Object.prototype, null))",
         "false true\n"},
        {"print(Function.prototype[Symbol.hasInstance].call(Array, []), Function.prototype[Symbol.hasInstance].call({}, {}),"
         " Function.prototype[Symbol.hasInstance].call(Array.bind(null), []), Math[Symbol.toStringTag],"
         " Reflect.getOwnPropertyDescriptor(Function.prototype, Symbol.hasInstance).writable)",
         "true false true Math false\n"},
    };
    // Object.prototype has a fixed prototype: any other object is refused, but setting null again
    // changes nothing and so answers true. hasInstance looks through a bound function to its
    // target, so an array counts as an instance of Array.bind(null), and a receiver that can't be
    // called gives false instead of throwing.
    RUN_CASES(cases);
}

TEST_F(Builtin2, LongNativeLoopsTakeBudgetSteps) {
    if (!installed()) GTEST_SKIP() << "the test host installs no built-ins yet";
    // Under stress each allocation triggers a collection, so building an argument list this long
    // would take far too long to be a useful test.
    if (gc::stress()) GTEST_SKIP() << "millions of allocations, each collecting under stress";
    // The budget is far smaller than the 9000000 list entries. The script itself does next to
    // nothing, so the budget can run out only if the native loop that collects the arguments
    // charges for its own work; without that the script would complete and the check below would
    // fail.
    h->steps = 1000;
    Outcome o = js_host::host_run_script(*h, "Reflect.apply(function () {}, null, {length: 9000000});");
    EXPECT_EQ(o.end, End::BUDGET);
}

// The install step runs on a bare object and not on the realm's global, so whatever is found there
// was put there by this call and not by the test host.
TEST_F(Builtin2, APageGlobalGetsNoTestHostObject) {
    Result<val::JsObj*> g = val::obj_new(realm);
    ASSERT_TRUE(g.ok());
    ASSERT_EQ(builtin2::install2_global(realm, g.value), STATUS_OK);
    // The last argument is the number of characters in the name, 4 here and 9 for encodeURI; it
    // has to be changed together with the text.
    Result<uint64_t> k = builtin2::key_ascii(realm, "$262", 4);
    ASSERT_TRUE(k.ok());
    EXPECT_EQ(val::obj_get_own(g.value, k.value), nullptr);
    Result<uint64_t> e = builtin2::key_ascii(realm, "encodeURI", 9);
    // This is the counterpart to the missing $262: finding encodeURI shows that the install really
    // filled the object, so the absence above isn't just the result of an empty one.
    EXPECT_NE(val::obj_get_own(g.value, e.value), nullptr);
}


// Loops over elements take budget steps in proportion to their work, so that a deadline ends one
// over 2^32 elements in about its time, and every result that would be held in one vector is
// refused before the allocation when its length passes the cap.
const tier_cases::BoundedCase BOUNDED_LOOPS[] = {
    {"copyWithin over 2^32 elements ends at the deadline", "Array.prototype.copyWithin.call({length: 2**32}, 0, 1);",
     200, End::BUDGET, ""},
    {"flat over 2^32 holes ends at the deadline", "Array.prototype.flat.call({length: 2**32});", 200, End::BUDGET, ""},
    {"toReversed of 2^26 elements ends at the deadline", "Array.prototype.toReversed.call({length: 2**26});", 200,
     End::BUDGET, ""},
    {"results past the cap are refused before any read",
     "var o = {length: 2**32 - 1, get 0() { throw 1; }}, p = {length: 2**27 + 1, get 0() { throw 1; }}, out = []; "
     "for (var f of [() => Array.prototype.toReversed.call(o), () => Array.prototype.toSorted.call(o), "
     "() => Array.prototype.with.call(p, 0, 1), () => Array.prototype.toSpliced.call(p, 0, 0, 1), "
     "() => Array.prototype.toReversed.call(p)]) "
     "{ try { f(); out.push('none'); } catch (e) { out.push(e.name + ' ' + e.message); } } print(out.join());",
     0, End::COMPLETED,
     "RangeError Invalid array length,RangeError Invalid array length,RangeError Invalid array length,"
     "RangeError Invalid array length,RangeError Invalid array length\n"},
    {"Reflect's argument lists are capped and take steps",
     "var out = []; for (var f of [() => Reflect.apply(function () {}, null, {length: 2**32}), "
     "() => Reflect.construct(function () {}, {length: 2**32})]) { try { f(); } catch (e) { out.push(e.name); } } "
     "print(out.join(), Reflect.apply(function () { return arguments.length; }, null, {length: 100000}));",
     0, End::COMPLETED, "RangeError,RangeError 100000\n"},
    {"a list just below the cap read through a getter ends at the deadline",
     "Reflect.apply(function () {}, null, {get length() { return 9999999; }, get 5() { for (;;); }});", 200, End::BUDGET,
     ""},
};

// The deadline rows carry 200 and must end in BUDGET; those with 0 must complete and match their
// output. In the cap row the getter at index 0 throws 1, which would show as "undefined
// undefined", so five RangeErrors prove nothing was read first. The last row stays under the
// argument cap, and its getter at index 5 never returns, so the deadline must also hold inside
// script code called from a native loop.
TEST(Builtin2Bounds, ElementLoopsEndAtTheDeadlineAndResultsAreCapped) { tier_cases::check_bounded(BOUNDED_LOOPS); }

}  // namespace
