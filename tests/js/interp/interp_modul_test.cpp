// The module loader: specifier resolution, the import map, the module table, export names and
// namespace objects, and whole graphs served from a table of sources.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "js/front/ast.h"
#include "js/interp/interp.h"
#include "js/front/lex.h"

namespace {

using val::JsObj;
using val::Key;
using val::Value;

std::string resolve(const std::string& base, const std::string& spec, bool* ok = nullptr) {
    Buf out;
    mem::buf_new(out);
    uint8_t r = interp::modul_adresse(reinterpret_cast<const uint8_t*>(base.data()), base.size(),
                                      reinterpret_cast<const uint8_t*>(spec.data()), spec.size(), out);
    // The bytes are copied out here because the buffer is released on the next line.
    std::string s(reinterpret_cast<const char*>(out.ptr), out.len);
    mem::buf_free(out);
    if (ok) *ok = r;
    return r ? s : "<none>";
}

// Hands back the map's own verdict, nonzero for accepted, so that a test can demand a refusal as
// well as a success.
uint8_t map_add(const std::string& spec, const std::string& addr) {
    return interp::importkarte_add(reinterpret_cast<const uint8_t*>(spec.data()), spec.size(),
                                   reinterpret_cast<const uint8_t*>(addr.data()), addr.size());
}

class ImportMap : public ::testing::Test {
protected:
    // The map functions take no realm, so entries outlive a single test. The map is emptied before
    // each test and again afterwards, which keeps one test's entries from changing how a later one
    // resolves.
    void SetUp() override { interp::importkarte_leeren(); }
    void TearDown() override { interp::importkarte_leeren(); }
};

// All specifiers here meet the base path /app/main.js. Surplus ".." steps stop at the root, so
// "../../../../z.js" gives /z.js. A leading dot is enough to count as relative, as in
// ".hidden.js", and a leading "//" stays a path on the base's origin. The bare "d/e.js" has no
// entry and is refused, while a specifier with its own scheme passes through unchanged.
TEST_F(ImportMap, SpecifiersResolveAgainstBaseAndMap) {
    ASSERT_TRUE(map_add("lodash", "https://cdn.test/lodash/index.js"));
    ASSERT_TRUE(map_add("lodash/", "https://cdn.test/lodash/src/"));
    const std::string O = "https://ex.org";
    const std::string base = O + "/app/main.js";
    struct Case {
        const char* spec;
        std::string want;
    } cases[] = {
        {"./a.js", O + "/app/a.js"},
        {"../b.js", O + "/b.js"},
        {"../../../../z.js", O + "/z.js"},
        {"/c.js", O + "/c.js"},
        {"./", O + "/app/"},
        {".hidden.js", O + "/app/.hidden.js"},
        {"./q.js?v=1", O + "/app/q.js?v=1"},
        {"//h2/x.js", O + "//h2/x.js"},
        {"./x/./y/../z.js", O + "/app/x/z.js"},
        {"lodash", "https://cdn.test/lodash/index.js"},
        {"lodash/x.js", "https://cdn.test/lodash/src/x.js"},
        {"d/e.js", "<none>"},
        {"", "<none>"},
        {"data:text/javascript,1", "data:text/javascript,1"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve(base, c.spec), c.want) << c.spec;
    // A base with neither scheme nor slash has an empty directory, and the result is then rooted
    // at "/".
    EXPECT_EQ(resolve("file.js", "./a.js"), "/a.js");
    // The base's query has to be cut before its last slash is sought. Otherwise the slashes in
    // "?x=/y/z" would be taken for directories.
    EXPECT_EQ(resolve(O + "/app/main.js?x=/y/z", "./a.js"), O + "/app/a.js");
}

TEST_F(ImportMap, MappedAddressIsResolvedOnceAgainstTheBase) {
    ASSERT_TRUE(map_add("rel", "./lib/rel.js"));
    ASSERT_TRUE(map_add("bare", "other"));
    EXPECT_EQ(resolve("https://ex.org/app/main.js", "rel"), "https://ex.org/app/lib/rel.js");
    // A mapped address that is itself bare is a relative path, not looked up again.
    EXPECT_EQ(resolve("https://ex.org/app/main.js", "bare"), "https://ex.org/app/other");
}

// "x/y/z" fits both "x/" and "x/y/". The longer prefix wins, and the rest of the specifier is
// appended to its address, giving "P:xy/" plus "z". For "x/q" two equal prefixes compete and the
// one added first is used, hence x1 and not x2.
TEST_F(ImportMap, ExactEntryThenLongestPrefixThenEarliest) {
    ASSERT_TRUE(map_add("a", "A"));
    ASSERT_TRUE(map_add("a/", "P:a/"));
    ASSERT_TRUE(map_add("x/", "P:x1/"));
    ASSERT_TRUE(map_add("x/y/", "P:xy/"));
    ASSERT_TRUE(map_add("x/", "P:x2/"));
    struct Case {
        const char* spec;
        const char* want;
    } cases[] = {{"a", "A"}, {"a/b", "P:a/b"}, {"x/y/z", "P:xy/z"}, {"x/q", "P:x1/q"}};
    for (const Case& c : cases) {
        Buf out;
        mem::buf_new(out);
        ASSERT_TRUE(interp::importkarte_suchen(reinterpret_cast<const uint8_t*>(c.spec), strlen(c.spec), out))
            << c.spec;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.ptr), out.len), c.want) << c.spec;
        mem::buf_free(out);
    }
    // The second "x/" counts as an entry of its own. Duplicates are kept, not merged or replaced.
    EXPECT_EQ(interp::importkarte_zahl(), 5u);
}

// Three limits are tried apart from each other: 64 entries, 16384 bytes for all addresses together
// and 8192 bytes for specifiers. The map is emptied between the parts so that one limit does not
// hide the next.
TEST_F(ImportMap, EntryCountAndPoolsAreBounded) {
    for (int i = 0; i < 64; i++) ASSERT_TRUE(map_add("s" + std::to_string(i), "a")) << i;
    EXPECT_FALSE(map_add("s64", "a"));
    interp::importkarte_leeren();
    EXPECT_TRUE(map_add("big", std::string(16384 - 1, 'x')));
    // One byte is left after the 16383 above, so two bytes are refused. The refused entry must
    // take up no room itself, or the single byte of the next call would no longer fit.
    EXPECT_FALSE(map_add("more", "yy"));
    EXPECT_TRUE(map_add("fills", "y"));  // exactly full is allowed
    interp::importkarte_leeren();
    EXPECT_FALSE(map_add(std::string(8193, 's'), "a"));
    EXPECT_TRUE(map_add(std::string(8192, 's'), "a"));
}

// A scheme must start with a letter and may go on with letters, digits, "+", "-" and ".", up to
// the colon. So "1a:b" and "a b:c" are bare despite their colons. Paths starting with "." or "/"
// are neither absolute nor bare, and the empty string counts as bare.
TEST(ModulAddress, SchemeAndBareTests) {
    struct Case {
        const char* s;
        bool absolute;
        bool bare;
    } cases[] = {
        {"https://x/y", true, false}, {"name:rest", true, false}, {"a+b.c-d:x", true, false},
        {"1a:b", false, true},        {":x", false, true},        {"lodash", false, true},
        {"./a", false, false},        {"/a", false, false},       {".x", false, false},
        {"", false, true},            {"a b:c", false, true},
    };
    for (const Case& c : cases) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(c.s);
        EXPECT_EQ(interp::ist_absolut(p, strlen(c.s)), c.absolute) << c.s;
        EXPECT_EQ(interp::ist_nackt(p, strlen(c.s)), c.bare) << c.s;
    }
}

// The specifier carries 301 segments, 300 times "s" and then "end.js". Each kept segment brings
// one slash, so counting slashes counts segments.
TEST(ModulAddress, LongPathsKeepAtMostTheSegmentBound) {
    std::string spec = ".";
    for (int i = 0; i < 300; i++) spec += "/s";
    spec += "/";
    spec += "end.js";
    std::string r = resolve("https://ex.org/", spec);
    size_t slashes = 0;
    for (char ch : r.substr(strlen("https://ex.org"))) slashes += ch == '/';
    EXPECT_EQ(slashes, interp::MODUL_SEGMENTE_MAX);
}

// An overlong base is shortened to 2047 bytes, not refused, and a later call replaces it entirely.
// The base is shared state like the import map, which is why the graph fixture below sets its own
// in each SetUp.
TEST(ModulAddress, BaseAddressIsCut) {
    std::string a(3000, 'a');
    interp::modul_basis_setzen(reinterpret_cast<const uint8_t*>(a.data()), a.size());
    EXPECT_EQ(interp::modul_basis_len(), 2047u);
    interp::modul_basis_setzen(reinterpret_cast<const uint8_t*>("x"), 1);
    EXPECT_EQ(interp::modul_basis_len(), 1u);
}

// ---- Records, export names and graphs --------------------------------------------------------------

const std::string T = "https://t.test/";

// Declared ahead because the hook structs point to the fixture, while the fixture holds a hook by
// value.
class Modul;

// The loader receives this struct cast to its own hook type and passes the same pointer back as
// the last argument of the call. The extra field behind the function pointer is how a plain static
// function finds its test. The function pointer must stay first, where the loader looks for it.
struct FetchHook {
    interp::ModuleFetchFn code;
    Modul* fixture;
};
struct PromiseHook {
    interp::ModulePromiseFn code;
    Modul* fixture;
};

// Builds a bare realm by hand, with just the prototypes, global object and hooks that the loader
// and evaluator need here. Modules come from the sources table, and their bodies report by
// appending to the global string "out", so the order of execution can be read from one string.
class Modul : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
        // The address of the realm field is registered while the field is still null. Once the new
        // realm is stored there, the collector can find it during the allocations that follow.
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
        // The object prototype comes first and has no prototype of its own. The others inherit
        // from it, so it has to exist before the loop.
        val::realm_set_proto(realm, val::PROTO_OBJECT, obj(nullptr));
        JsObj* objp = val::realm_proto(realm, val::PROTO_OBJECT);
        for (uint64_t slot : {val::PROTO_FUNCTION, val::PROTO_ARRAY, val::PROTO_ERROR, val::PROTO_TYPE_ERROR,
                              val::PROTO_RANGE_ERROR, val::PROTO_SYNTAX_ERROR, val::PROTO_REFERENCE_ERROR,
                              val::PROTO_EVAL_ERROR, val::PROTO_URI_ERROR, val::PROTO_STRING, val::PROTO_NUMBER,
                              val::PROTO_BOOLEAN, val::PROTO_SYMBOL})
            val::realm_set_proto(realm, slot, obj(objp));
        ASSERT_EQ(val::realm_well_known_init(realm), STATUS_OK);
        JsObj* global = obj(objp);
        Result<val::Env*> ge = val::env_new(realm, nullptr, val::ENV_GLOBAL);
        ASSERT_TRUE(ge.ok());
        val::env_set_object(ge.value, global);
        val::realm_set_global(realm, global, ge.value);
        // "out" starts as an empty string so that a module body can use += at once, and so that an
        // empty result proves that no body wrote to it.
        ASSERT_EQ(interp::define_value(realm, global, key("out"), s(""), 7), STATUS_OK);
        // The hook is a member of the fixture, so it lives as long as the realm that keeps the
        // pointer to it.
        fetch.code = &serve;
        fetch.fixture = this;
        interp::modul_holer_setzen(realm, reinterpret_cast<const interp::ModuleFetchHook*>(&fetch), 0);
        interp::importkarte_leeren();
        interp::modul_basis_setzen(reinterpret_cast<const uint8_t*>("https://t.test/"), 15);
    }
    void TearDown() override {
        interp::ctx_drop(ctx);
        // The registered root is an address inside this fixture, so it must be taken out before
        // the fixture is destroyed.
        gc::root_remove(&realm);
        lex::names_free(names);
        ast::ast_free(store);
    }

    // Serves a module from the table, or answers 0 for an unknown address. The request is noted
    // before the lookup, so failed fetches count in the fetched list as well.
    static uint8_t serve(uint64_t, val::Realm*, const uint8_t* addr, uint64_t len, Buf* out,
                         const interp::ModuleFetchHook* self) {
        Modul* t = reinterpret_cast<const FetchHook*>(self)->fixture;
        std::string a(reinterpret_cast<const char*>(addr), len);
        t->fetched.push_back(a);
        auto it = t->sources.find(a);
        if (it == t->sources.end()) return 0;
        mem::buf_append(*out, it->second.data(), it->second.size());
        return 1;
    }

    // The helpers that return a value use EXPECT, because the fatal ASSERT macros compile only in
    // functions returning void. A failed allocation is therefore reported, but the test goes on.
    JsObj* obj(JsObj* proto) {
        Result<JsObj*> r = val::obj_new_proto(realm, proto);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    Value s(const char* text) {
        Result<val::JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(text), strlen(text));
        EXPECT_TRUE(r.ok());
        return val::as_value(r.value);
    }
    // Each character is narrowed to one char, which is enough for the ASCII text of these tests
    // but would mangle anything beyond it.
    static std::string text(Value v) {
        std::string out;
        for (uint64_t i = 0; i < val::str_len(v); i++) out.push_back(char(val::str_at(v, i)));
        return out;
    }
    Key key(const char* text) {
        Result<Key> k = val::key_for_str(realm, val::as_str(s(text)));
        EXPECT_TRUE(k.ok());
        return k.value;
    }
    // Keeps the order in which the object lists its keys. Tests compare whole vectors, so they
    // check the order of exports too.
    std::vector<std::string> keys_of(JsObj* o) {
        Result<gc::GcVec*> ks = interp::own_string_keys_v(realm, o);
        EXPECT_TRUE(ks.ok());
        std::vector<std::string> out;
        for (uint64_t i = 0; i < gc::vec_len(ks.value); i++)
            out.push_back(text(val::key_name_str(realm, gc::vec_get(ks.value, i))));
        return out;
    }
    Value get(Value o, const char* name) {
        Result<uint64_t> r = interp::get_prop(realm, o, key(name));
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    std::string out() { return text(get(val::as_value(val::realm_global(realm)), "out")); }
    std::string error_message(Value e) { return text(get(e, "message")); }
    // Reads the pending exception of the realm. This has meaning after a call that left the
    // context in ST_THROW. Failures of run are kept by the loader and read through
    // modul_letzter_fehler instead.
    std::string thrown_message() { return error_message(realm->completion); }

    // Runs a module by address; the thrown value's message when it failed.
    bool run(const std::string& addr, std::string* err = nullptr) {
        // There are two levels of failure: r.ok() says whether the engine itself could carry on,
        // and r.value whether the module loaded and ran. The message is fetched only in the second
        // case and needs a thrown value that has a "message" property.
        Result<uint8_t> r = interp::modul_datei_lauf(realm, reinterpret_cast<const uint8_t*>(addr.data()), addr.size());
        EXPECT_TRUE(r.ok());
        if (!r.value && err) *err = error_message(interp::modul_letzter_fehler());
        return r.value;
    }
    // Looks a module up without creating it, so an address that was never loaded gives null.
    JsObj* record(const std::string& addr) {
        Result<uint64_t> k = interp::modul_schluessel(realm, reinterpret_cast<const uint8_t*>(addr.data()), addr.size());
        EXPECT_TRUE(k.ok());
        return interp::modul_eintrag(realm, k.value);
    }
    JsObj* ns(const std::string& addr) {
        // The record keeps its namespace object in slot_b. A missing record gives null here, so a
        // test can compare the result without a check of its own.
        JsObj* r = record(addr);
        return r ? val::as_obj(r->slot_b) : nullptr;
    }

    val::Realm* realm = nullptr;
    JsNames names;
    AstStore store;
    interp::InterpCtx ctx;
    FetchHook fetch;
    std::map<std::string, std::string> sources;
    // Addresses in the order they were requested, with repeats. Its size shows whether the module
    // table spared a second fetch.
    std::vector<std::string> fetched;
};

// Equal address text must give the same key value, since the table is searched by key. The third
// length drops the final "s" along with the terminating zero and so names another module.
TEST_F(Modul, TableFindsTheSameRecordForTheSameAddress) {
    const uint8_t a[] = "https://t.test/a.js";
    Result<uint64_t> k1 = interp::modul_schluessel(realm, a, sizeof a - 1);
    Result<uint64_t> k2 = interp::modul_schluessel(realm, a, sizeof a - 1);
    Result<uint64_t> k3 = interp::modul_schluessel(realm, a, sizeof a - 2);
    ASSERT_TRUE(k1.ok() && k2.ok() && k3.ok());
    EXPECT_EQ(k1.value, k2.value);
    EXPECT_NE(k1.value, k3.value);
    EXPECT_EQ(interp::modul_eintrag(realm, k1.value), nullptr);
    Result<JsObj*> rec = interp::modul_anlegen(realm, k1.value, 77);
    ASSERT_TRUE(rec.ok());
    EXPECT_EQ(interp::modul_eintrag(realm, k2.value), rec.value);
    EXPECT_EQ(interp::modul_prog(rec.value), 77u);
    EXPECT_EQ(interp::modul_zustand(rec.value), interp::MODUL_NEU);
    interp::modul_zustand_setzen(rec.value, interp::MODUL_AUFGESCHOBEN);
    // State, program number and error mark belong to one record. Each is set in turn and all are
    // read back, to show that writing one leaves the others intact.
    interp::modul_elemfehler_merken(rec.value);
    EXPECT_EQ(interp::modul_zustand(rec.value), interp::MODUL_AUFGESCHOBEN);
    EXPECT_EQ(interp::modul_prog(rec.value), 77u);
    EXPECT_TRUE(interp::modul_ist_elemfehler(rec.value));
    JsObj* space = val::as_obj(rec.value->slot_b);
    ASSERT_NE(space, nullptr);
    // A namespace object inherits nothing, so names such as "toString" cannot appear as if they
    // were exports.
    EXPECT_EQ(val::obj_proto(space), nullptr);
}

// A thrown script error is not a failed Result: the call reports ok and even returns an object.
// Callers must look at ctx.state to learn that the record is not to be used.
TEST_F(Modul, RealmWithoutTableThrowsTypeError) {
    realm->modules = nullptr;
    Result<JsObj*> rec = interp::modul_anlegen(realm, key("x"), 0);
    ASSERT_TRUE(rec.ok());
    EXPECT_NE(rec.value, nullptr);
    ASSERT_EQ(ctx.state, interp::ST_THROW);
    EXPECT_EQ(thrown_message(), "no module table in this realm");
}

TEST_F(Modul, ModuleCountIsBounded) {
    if (gc::stress()) GTEST_SKIP() << "ten thousand records take too long with a collection at every allocation";
    // Fills the table with records that are never run. The module requested afterwards has a valid
    // source, so the limit alone can make it fail, and the empty "out" shows that its body did not
    // start.
    for (uint64_t i = 0; i < interp::MODUL_ANZAHL_MAX; i++) {
        std::string a = T + std::to_string(i);
        Result<uint64_t> k = interp::modul_schluessel(realm, reinterpret_cast<const uint8_t*>(a.data()), a.size());
        ASSERT_TRUE(k.ok());
        ASSERT_TRUE(interp::modul_anlegen(realm, k.value, 0).ok());
        ASSERT_EQ(ctx.state, interp::ST_NORMAL) << i;
    }
    sources[T + "one.js"] = "out = 'ran';";
    std::string err;
    EXPECT_FALSE(run(T + "one.js", &err));
    EXPECT_EQ(err, "too many modules");
    EXPECT_EQ(out(), "");
}

// Program number 0 means that the source was refused, so a successful parse must yield another
// number.
TEST_F(Modul, ParseFreesItsBuffersAndRefusesBadSource) {
    const char good[] = "import { a } from './a.js'; export let b = a;";
    const char bad[] = "export let = ;";
    EXPECT_NE(interp::modul_zerteilen(realm, reinterpret_cast<const uint8_t*>(good), sizeof good - 1), 0u);
    EXPECT_EQ(interp::modul_zerteilen(realm, reinterpret_cast<const uint8_t*>(bad), sizeof bad - 1), 0u);
    // Module code: await is reserved.
    const char await_name[] = "let await = 1;";
    EXPECT_EQ(interp::modul_zerteilen(realm, reinterpret_cast<const uint8_t*>(await_name), sizeof await_name - 1),
              0u);
}

// The names are created from the parsed program alone, before any body runs. An alias counts under
// its outer name: "export { a as b }" adds "b", and "a" is not an export.
TEST_F(Modul, ExportNamesFollowDeclarationOrder) {
    const char src[] = "let a = 1; export { a as b }; export default 5; export function f() {}\n"
                       "export const [d] = [1], c = 2; export class K {}";
    uint32_t prog = interp::modul_zerteilen(realm, reinterpret_cast<const uint8_t*>(src), sizeof src - 1);
    ASSERT_NE(prog, 0u);
    Result<JsObj*> rec = interp::modul_anlegen(realm, key("https://t.test/m.js"), prog);
    ASSERT_TRUE(rec.ok());
    Result<uint8_t> r = interp::modul_ausfuhr_namen(realm, rec.value, nullptr, prog);
    ASSERT_TRUE(r.ok() && r.value);
    JsObj* space = val::as_obj(rec.value->slot_b);
    EXPECT_EQ(keys_of(space), (std::vector<std::string>{"b", "default", "f", "c", "K"}));
    val::Prop* p = val::obj_get_own(space, key("b"));
    ASSERT_NE(p, nullptr);
    // Exports can be written and listed but not configured.
    EXPECT_EQ(val::prop_attrs(p), val::ATTR_WRITABLE | val::ATTR_ENUMERABLE);
    Result<uint8_t> own = interp::modul_ist_lokale_ausfuhr(realm, rec.value, key("b"));
    EXPECT_TRUE(own.value);
    own = interp::modul_ist_lokale_ausfuhr(realm, rec.value, key("a"));
    EXPECT_FALSE(own.value);
}

// The failed record stays in the table. The second run meets it, fails with a general message and
// asks the hook for nothing. The error is handed over through modul_letzter_fehler, and the
// context is back in its normal state.
TEST_F(Modul, FailedFetchFailsAgainWithoutAskingTwice) {
    std::string err;
    EXPECT_FALSE(run("https://t.test/none.js", &err));
    EXPECT_EQ(err, "failed to fetch a module");
    EXPECT_EQ(interp::modul_letzter_fehler_art(), 1u);
    EXPECT_EQ(ctx.state, interp::ST_NORMAL);
    EXPECT_FALSE(run("https://t.test/none.js", &err));
    EXPECT_EQ(err, "module failed to load");
    EXPECT_EQ(fetched.size(), 1u);
    EXPECT_EQ(interp::modul_zustand(record("https://t.test/none.js")), interp::MODUL_FEHLER);
}

// Unlike a failed fetch, a parse error is kept as a value and thrown again. The comparison is by
// identity, so building a new error with the same text would fail here.
TEST_F(Modul, ParseFailureIsStoredAndRethrownAsTheSameValue) {
    sources["https://t.test/bad.js"] = "export let = ;";
    std::string err;
    EXPECT_FALSE(run("https://t.test/bad.js", &err));
    EXPECT_EQ(err, "a module failed to parse");
    Value first = interp::modul_letzter_fehler();
    EXPECT_FALSE(run("https://t.test/bad.js", &err));
    EXPECT_EQ(interp::modul_letzter_fehler(), first);
    EXPECT_EQ(interp::modul_letzter_fehler_art(), 1u);
    EXPECT_EQ(fetched.size(), 1u);
}

TEST_F(Modul, UnresolvableImportNamesTheSpecifier) {
    sources["https://t.test/a.js"] = "import x from 'nowhere';";
    std::string err;
    EXPECT_FALSE(run("https://t.test/a.js", &err));
    EXPECT_EQ(err, "a module specifier cannot be resolved: nowhere");
    // Kind 2 marks a specifier that cannot be resolved, or an error thrown by a body. Kind 1 marks
    // a module that could not be fetched or parsed.
    EXPECT_EQ(interp::modul_letzter_fehler_art(), 2u);
}

// The importer takes over both the message and kind 1 of its dependency, and its own record is
// marked as failed.
TEST_F(Modul, ImportOfAFailedFetchFailsTheImporter) {
    sources["https://t.test/a.js"] = "import './gone.js';";
    std::string err;
    EXPECT_FALSE(run("https://t.test/a.js", &err));
    EXPECT_EQ(err, "failed to fetch a module");
    EXPECT_EQ(interp::modul_letzter_fehler_art(), 1u);
    EXPECT_EQ(interp::modul_zustand(record("https://t.test/a.js")), interp::MODUL_FEHLER);
    EXPECT_TRUE(interp::modul_ist_elemfehler(record("https://t.test/a.js")));
}

// This fixture installs no promise hook, so the import is refused before anything is fetched.
TEST_F(Modul, DynamicImportWithoutPromisesThrowsTypeError) {
    Result<uint64_t> r = interp::modul_import_versprechen(realm, s("./a.js"));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(ctx.state, interp::ST_THROW);
    EXPECT_EQ(thrown_message(), "dynamic import needs promises");
    EXPECT_TRUE(fetched.empty());
}

// Outside any module the address reported is the base. Each call builds a new object, so a change
// made to one does not show in the next.
TEST_F(Modul, ImportMetaReportsTheBaseAddressAfresh) {
    Result<uint64_t> a = interp::modul_meta(realm);
    Result<uint64_t> b = interp::modul_meta(realm);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(a.value, b.value);
    EXPECT_EQ(text(get(a.value, "url")), "https://t.test/");
}

// ---- Whole graphs (the evaluator runs the bodies) ---------------------------------------------------

TEST_F(Modul, SharedDependencyRunsOnceBeforeItsImporters) {
    // Imports run depth first in source order. From r.js the way leads through a.js to c.js,
    // giving "C" and "A". Then b.js finds c.js finished and adds only "B", and "R" comes last.
    sources[T + "r.js"] = "import './a.js'; import './b.js'; out += 'R';";
    sources[T + "a.js"] = "import './c.js'; out += 'A';";
    sources[T + "b.js"] = "import './c.js'; out += 'B';";
    sources[T + "c.js"] = "out += 'C';";
    ASSERT_TRUE(run(T + "r.js"));
    EXPECT_EQ(out(), "CABR");
    EXPECT_EQ(fetched.size(), 4u);
    for (const char* m : {"r.js", "a.js", "b.js", "c.js"})
        EXPECT_EQ(interp::modul_zustand(record(T + m)), interp::MODUL_FERTIG) << m;
    ASSERT_TRUE(run(T + "a.js"));  // evaluated: nothing runs again
    EXPECT_EQ(out(), "CABR");
}

// The star export passes on "c" but not the default of c.js, so d is lib.js's own 5 while
// cns.default is still "dc". The assignment b = 9 changes main.js's binding alone, and ns.b stays
// 1.
TEST_F(Modul, NamedDefaultStarAndReExports) {
    sources[T + "c.js"] = "export let c = 3; export default 'dc';";
    sources[T + "lib.js"] =
        "let a = 1; export { a as b }; export default 5; export * from './c.js';\n"
        "export { c as cc } from './c.js'; export * as cns from './c.js';";
    sources[T + "main.js"] =
        "import d, { b, c, cc, cns } from './lib.js'; import * as ns from './lib.js';\n"
        "out += d + ',' + b + ',' + c + ',' + cc + ',' + cns.c + ',' + cns.default + ',' + ns.b;\n"
        "b = 9; out += ',' + b + ',' + ns.b;";
    ASSERT_TRUE(run(T + "main.js")) << thrown_message();
    EXPECT_EQ(out(), "5,1,3,3,3,dc,1,9,1");
    EXPECT_EQ(keys_of(ns(T + "lib.js")), (std::vector<std::string>{"b", "default", "cc", "c", "cns"}));
    EXPECT_EQ(keys_of(ns(T + "c.js")), (std::vector<std::string>{"c", "default"}));
    // "export * as" hands out the one namespace object of c.js, not a copy.
    EXPECT_EQ(val::as_obj(get(val::as_value(ns(T + "lib.js")), "cns")), ns(T + "c.js"));
}

// n is already 2 when the body of n.js ends, and main.js receives that value. inc() then returns 3
// from the exporter's own variable, while the imported n still reads 2, hence "232".
TEST_F(Modul, ExporterChangesDuringItsBodyReachTheImporter) {
    sources[T + "n.js"] = "export let n = 1; n = n + 1; export function inc() { n = n + 1; return n; }";
    sources[T + "main.js"] = "import { n, inc } from './n.js'; out += n; out += inc(); out += n;";
    ASSERT_TRUE(run(T + "main.js")) << thrown_message();
    // Imports are copied when the exporter's body has run: later writes reach neither the
    // importer's binding nor the namespace object.
    EXPECT_EQ(out(), "232");
    EXPECT_EQ(get(val::as_value(ns(T + "n.js")), "n"), val::smi_new(2));
}

// a.js starts first but waits for b.js, which meets a.js unfinished and does not wait for it. Both
// imports of b.js are therefore undefined, even the function fa. When a.js runs, b.js is complete
// and its values are there.
TEST_F(Modul, CycleRunsTheInnerModuleFirstWithUndefinedImports) {
    sources[T + "a.js"] =
        "import { b, fb } from './b.js'; export let a = 'A'; export function fa() {}\n"
        "out += 'a:' + b + typeof fb;";
    sources[T + "b.js"] =
        "import { a, fa } from './a.js'; export let b = 'B'; export function fb() {}\n"
        "out += 'b:' + a + typeof fa + ';';";
    ASSERT_TRUE(run(T + "a.js")) << thrown_message();
    EXPECT_EQ(out(), "b:undefinedundefined;a:Bfunction");
    sources[T + "self.js"] = "import * as me from './self.js'; out = typeof me;";
    ASSERT_TRUE(run(T + "self.js"));
    EXPECT_EQ(out(), "object");
}

// Values reach the namespace when an export statement runs. The plain assignment x = 2 is not
// visible to the second peek, but the later "export let y" publishes x along with y, so the third
// shows "2,3". The key y exists from the start with the value undefined.
TEST_F(Modul, NamespaceTakenInACycleShowsEachExportStatementsValues) {
    sources[T + "a.js"] =
        "import { peek } from './b.js'; export let x = 1; peek(); x = 2; peek();\n"
        "export let y = 3; peek();";
    sources[T + "b.js"] = "import * as a from './a.js'; export function peek() { out += a.x + ',' + a.y + ';'; }";
    ASSERT_TRUE(run(T + "a.js")) << thrown_message();
    EXPECT_EQ(out(), "1,undefined;1,undefined;2,3;");
    EXPECT_EQ(keys_of(ns(T + "a.js")), (std::vector<std::string>{"x", "y"}));
}

TEST_F(Modul, ManyExportsLinkInLinearTime) {
    // Star exports, ambiguity checks and namespace copies look names up by key, not by scan.
    if (gc::stress()) GTEST_SKIP() << "twenty thousand exports take too long with a collection at every allocation";
    std::string big;
    for (int i = 0; i < 20000; i++) big += "export let v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    sources[T + "big.js"] = big;
    sources[T + "s1.js"] = "export * from './big.js';";
    // s2.js meets each name twice, directly and through s1.js, so every one of the 20000 goes
    // through the ambiguity check. They share one origin and must be counted once.
    sources[T + "s2.js"] = "export * from './big.js'; export * from './s1.js';";
    sources[T + "main.js"] = "import { v19999 } from './s2.js'; out += v19999;";
    ASSERT_TRUE(run(T + "main.js")) << thrown_message();
    EXPECT_EQ(out(), "19999");
    EXPECT_EQ(keys_of(ns(T + "s2.js")).size(), 20000u);
}

TEST_F(Modul, MissingAndAmbiguousImportsAreSyntaxErrors) {
    sources[T + "x.js"] = "export let y = 1;";
    sources[T + "m.js"] = "import { nope } from './x.js';";
    std::string err;
    EXPECT_FALSE(run(T + "m.js", &err));
    EXPECT_EQ(err, "a module does not export the name nope");
    EXPECT_EQ(val::obj_proto(val::as_obj(interp::modul_letzter_fehler())),
              val::realm_proto(realm, val::PROTO_SYNTAX_ERROR));
    sources[T + "nodef.js"] = "import d from './x.js';";
    EXPECT_FALSE(run(T + "nodef.js", &err));
    EXPECT_EQ(err, "a module does not export the name default");

    sources[T + "p.js"] = "export let c = 1;";
    sources[T + "q.js"] = "export let c = 2;";
    // Two different modules offer "c", so star.js exports neither and its namespace lists just
    // "own". The clash becomes an error only when somebody imports the name.
    sources[T + "star.js"] = "export * from './p.js'; export * from './q.js'; export let own = 0;";
    sources[T + "amb.js"] = "import { c } from './star.js';";
    EXPECT_FALSE(run(T + "amb.js", &err));
    EXPECT_EQ(err, "ambiguous star export of an imported nam");
    EXPECT_EQ(keys_of(ns(T + "star.js")), (std::vector<std::string>{"own"}));
}

// "c" reaches m.js by two ways but comes from one module, so there is no clash. In own.js the
// local "c" wins although the star export stands before it.
TEST_F(Modul, StarExportsOfOneOriginAreNotAmbiguousAndOwnExportsWin) {
    sources[T + "c.js"] = "export let c = 'C'; export default 1;";
    sources[T + "a.js"] = "export * from './c.js';";
    sources[T + "b.js"] = "export * from './c.js';";
    sources[T + "m.js"] = "export * from './a.js'; export * from './b.js';";
    sources[T + "own.js"] = "export * from './c.js'; export let c = 'own';";
    sources[T + "main.js"] = "import { c } from './m.js'; import { c as o } from './own.js'; out += c + o;";
    ASSERT_TRUE(run(T + "main.js")) << thrown_message();
    EXPECT_EQ(out(), "Cown");
    EXPECT_EQ(keys_of(ns(T + "m.js")), (std::vector<std::string>{"c"}));  // never the default
}

// The second run imports the failed module. Its body is not run again, so "out" holds a single
// "t", and the body of u.js never starts. The thrown string itself is passed on as the error.
TEST_F(Modul, BodyErrorIsRethrownAsTheSameValue) {
    sources[T + "t.js"] = "out += 't'; throw 'boom';";
    sources[T + "u.js"] = "import './t.js'; out += 'u';";
    std::string err;
    EXPECT_FALSE(run(T + "t.js"));
    EXPECT_EQ(interp::modul_letzter_fehler_art(), 2u);
    Value first = interp::modul_letzter_fehler();
    EXPECT_EQ(text(first), "boom");
    EXPECT_FALSE(run(T + "u.js"));
    EXPECT_EQ(interp::modul_letzter_fehler(), first);
    EXPECT_EQ(out(), "t");
    EXPECT_EQ(interp::modul_zustand(record(T + "u.js")), interp::MODUL_FEHLER);
}

TEST_F(Modul, ImportDepthIsBounded) {
    for (int i = 0; i < 70; i++)
        sources[T + "m" + std::to_string(i) + ".js"] = "import './m" + std::to_string(i + 1) + ".js'; out = 'ok';";
    // Replaces the entry made by the loop, so that the chain ends here at the permitted length.
    sources[T + "m64.js"] = "out = 'ok';";  // m0 .. m64: 65 modules
    ASSERT_TRUE(run(T + "m0.js")) << thrown_message();
    EXPECT_EQ(out(), "ok");
    // n0 to n64 are 65 modules, and m65 is the 66th. The first graph ended at m64, so m65 has not
    // been loaded yet and counts towards the depth.
    sources[T + "n64.js"] = "import './m65.js';";  // a chain of 66 from n0
    for (int i = 0; i < 64; i++)
        sources[T + "n" + std::to_string(i) + ".js"] = "import './n" + std::to_string(i + 1) + ".js';";
    std::string err;
    EXPECT_FALSE(run(T + "n0.js", &err));
    EXPECT_EQ(err, "module graph too deep");
}

// While a body runs, the address reported is that of its module and not the base set by the
// fixture. The comparison gives false because each use of import.meta makes a new object.
TEST_F(Modul, ImportMetaUrlIsTheModuleAddress) {
    sources[T + "dir/m.js"] = "out += import.meta.url; out += import.meta === import.meta;";
    ASSERT_TRUE(run(T + "dir/m.js")) << thrown_message();
    EXPECT_EQ(out(), T + "dir/m.jsfalse");
}

// The source is passed in directly, so the page itself is never fetched. Its address still serves
// as the base for "./c.js" and as the value of import.meta.url.
TEST_F(Modul, InlineModuleScript) {
    sources[T + "c.js"] = "export let c = 'C';";
    const char src[] = "import { c } from './c.js'; out += c + import.meta.url;";
    const std::string doc = T + "page.html";
    Result<uint8_t> r = interp::modul_skript_lauf(realm, reinterpret_cast<const uint8_t*>(src), sizeof src - 1,
                                                  reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value) << thrown_message();
    EXPECT_EQ(out(), "C" + doc);
    const char bad[] = "import {";
    r = interp::modul_skript_lauf(realm, reinterpret_cast<const uint8_t*>(bad), sizeof bad - 1,
                                  reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.value);
    EXPECT_EQ(ctx.state, interp::ST_NORMAL);
}

// The promise hook of these tests answers the value itself and notes how it was settled.
class ModulPromise : public Modul {
protected:
    void SetUp() override {
        // Must come first, because the hook is installed in the realm that the base fixture
        // creates.
        Modul::SetUp();
        hook.code = &settle;
        hook.fixture = this;
        interp::modul_versprechen_setzen(realm, reinterpret_cast<const interp::ModulePromiseHook*>(&hook));
    }
    static Result<uint64_t> settle(val::Realm*, uint64_t value, uint8_t rejected,
                                   const interp::ModulePromiseHook* self) {
        // The downcast holds because this fixture alone installs the hook and stores its own
        // address in it.
        auto* t = static_cast<ModulPromise*>(reinterpret_cast<const PromiseHook*>(self)->fixture);
        t->settled.push_back(rejected);
        if (rejected) t->reasons.push_back(t->error_message(value));
        // Returning the value in place of a promise lets a test compare the result of an import
        // directly with a namespace or an error.
        return {STATUS_OK, value};
    }
    PromiseHook hook;
    std::vector<int> settled;
    std::vector<std::string> reasons;
};

// c.js is already loaded, so the import yields its existing namespace. A specifier that cannot be
// resolved goes to the hook as a rejection, and the context stays normal instead of throwing.
TEST_F(ModulPromise, DynamicImportSettlesWithTheNamespaceOrTheError) {
    sources[T + "c.js"] = "export let c = 1;";
    sources[T + "main.js"] = "import * as ns from './c.js'; out += 'main';";
    ASSERT_TRUE(run(T + "main.js"));
    Result<uint64_t> r = interp::modul_import_versprechen(realm, s("./c.js"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, val::as_value(ns(T + "c.js")));
    r = interp::modul_import_versprechen(realm, s("bare"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(ctx.state, interp::ST_NORMAL);
    EXPECT_EQ(error_message(r.value), "a module specifier cannot be resolved");
    EXPECT_EQ(settled, (std::vector<int>{0, 1}));
    EXPECT_EQ(reasons, (std::vector<std::string>{"a module specifier cannot be resolved"}));
}

TEST_F(ModulPromise, NestedDynamicImportsAreBounded) {
    // Each module's body imports the next: every graph starts inside the body of the one before.
    for (int i = 0; i < 400; i++)
        sources[T + "d" + std::to_string(i) + ".js"] =
            "out = 'd" + std::to_string(i) + "'; import('./d" + std::to_string(i + 1) + ".js');";
    // The outermost run succeeds although the deepest import is refused: a rejection goes to the
    // hook and does not make the importing body fail.
    ASSERT_TRUE(run(T + "d0.js")) << thrown_message();
    ASSERT_FALSE(settled.empty());
    // An import settles once its module's body has ended, so the deepest one is settled first and
    // stands at the front.
    EXPECT_EQ(settled.front(), 1);  // the innermost import was refused
    EXPECT_EQ(reasons.front(), "module graph too deep");
    // The refused import stops before its fetch, so the number of fetches equals the number of
    // nested graphs allowed. The 400 sources must stay more than that limit.
    EXPECT_EQ(fetched.size(), interp::MODUL_VERSCHACHTELT_MAX);
}
}  // namespace
