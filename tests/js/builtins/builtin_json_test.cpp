// JSON: the reader against the public JSONTestSuite (y_ accepted, n_ rejected, i_ either way and
// never a crash), its depth bound, and stringify and parse through scripts once the built-ins
// are installed in the test host.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "js/builtins/builtin.h"
#include "js/js_host.h"

namespace {

// These numbers tell json_fn which function to run, so they have to agree with the ids the
// built-ins use.
constexpr uint64_t ID_STRINGIFY = 220;
constexpr uint64_t ID_PARSE = 221;

// UTF-8 to UTF-16 as a decoder with replacement does it (WHATWG): the string JSON.parse sees
// when a page reads the bytes as text.
std::u16string utf16(const std::string& s) {
    // Bad bytes become U+FFFD and decoding goes on, so no input is refused here; the verdict on a
    // file comes from the parser alone.
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        uint8_t b = uint8_t(s[i]);
        uint32_t cp = 0xFFFD;
        // How many continuation bytes must follow the lead byte. 99 marks a byte that cannot start
        // a sequence: 0x80 to 0xC1 and 0xF5 upwards. 0xC0 and 0xC1 are among them because they
        // could only begin overlong forms.
        size_t need = b < 0x80 ? 0 : (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : 99;
        if (need == 0) {
            cp = b;
            i++;
        } else if (need == 99) {
            i++;
        } else {
            // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two
            // or three continuation bytes. For E2 82 AC, v goes from 0x2 to 0x82 to 0x20AC.
            uint32_t v = b & (0x3F >> need);
            size_t k = 1;
            for (; k <= need && i + k < s.size(); k++) {
                uint8_t c = uint8_t(s[i + k]);
                // Only the first continuation byte has a narrower range. After E0 and F0 the
                // raised lower bound rules out overlong forms, after ED the lowered upper bound
                // rules out surrogates, and after F4 it rules out code points above U+10FFFF.
                uint8_t lo = 0x80, hi = 0xBF;
                if (k == 1 && b == 0xE0) lo = 0xA0;
                if (k == 1 && b == 0xED) hi = 0x9F;
                if (k == 1 && b == 0xF0) lo = 0x90;
                if (k == 1 && b == 0xF4) hi = 0x8F;
                // The byte that does not fit is not consumed; it is decoded again as a possible
                // lead byte.
                if (c < lo || c > hi) break;
                v = (v << 6) | (c & 0x3F);
            }
            // k reaches need + 1 only when every continuation byte was there and valid. A bad byte
            // or the end of the text stops it earlier, and cp stays U+FFFD.
            if (k == need + 1) cp = v;
            // Steps over the lead byte and the continuation bytes accepted so far. For E2 82 41
            // the loop stops with k at 2, so two bytes become one U+FFFD and 41 is read next as A.
            // k starts at 1, so the outer loop moves on each time.
            i += k == need + 1 ? k : (k > 1 ? k : 1);
        }
        if (cp >= 0x10000) {
            // Splits the code point into a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
            // upper bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
            out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

// Reaches JSON in two ways. parse and stringify call json_fn with an argument list, so they need
// no installed global object, while run goes through a script. Tests of the second kind ask
// have_builtins first and skip when JSON is absent. Each test gets a new host, which all its cases
// share.
class JsonTest : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    void TearDown() override { js_host::host_close(h); }

    // Pushes the text unit by unit, so lone surrogates arrive unchanged. The checks are EXPECT
    // because ASSERT works only in functions that return void.
    uint64_t str(const std::u16string& s) {
        Result<val::JsStr*> r = val::str_new(h->realm);
        EXPECT_EQ(r.status, 0u);
        for (char16_t u : s) EXPECT_EQ(val::str_push(r.value, u), 0u);
        return val::as_value(r.value);
    }

    // JSON.parse of the text: "" when it threw a SyntaxError (cleared), "ok" otherwise.
    std::string parse(const std::u16string& text) {
        val::Realm* realm = h->realm;
        Result<interp::Args*> a = interp::args_new(realm);
        EXPECT_EQ(gc::vec_push(a.value, str(text)), 0u);
        Result<uint64_t> r = builtin::json_fn(realm, ID_PARSE, a.value);
        EXPECT_EQ(r.status, 0u);
        // A thrown error does not show in r.status, which is expected to be 0 either way. It shows
        // as a nonzero state, with the error value in the realm's completion.
        if (h->ctx.state != 0) {
            // Cleared before anything else runs, so the error does not carry over into the next
            // text parsed in the same realm.
            h->ctx.state = 0;
            std::string name, message;
            js_host::host_describe(*h, realm->completion, name, message);
            // Every rejected text must give this one message, nesting beyond the bound included.
            EXPECT_EQ(message, "Unexpected token in JSON");
            return "";
        }
        last = r.value;
        return "ok";
    }
    // Returns the JSON text in UTF-8, or "throws" with the error's name and message. A value
    // without a JSON form, such as undefined, comes back as "".
    std::string stringify(uint64_t v) {
        val::Realm* realm = h->realm;
        Result<interp::Args*> a = interp::args_new(realm);
        EXPECT_EQ(gc::vec_push(a.value, v), 0u);
        Result<uint64_t> r = builtin::json_fn(realm, ID_STRINGIFY, a.value);
        EXPECT_EQ(r.status, 0u);
        if (h->ctx.state != 0) {
            h->ctx.state = 0;
            std::string name, message;
            js_host::host_describe(*h, realm->completion, name, message);
            return "throws " + name + " " + message;
        }
        return js_host::host_utf8(r.value);
    }

    // When the script fails, what it printed is dropped and only the error is returned, starting
    // with "threw".
    std::string run(const std::string& js) {
        h->printed.clear();
        js_host::Outcome o = js_host::host_run_script(*h, js);
        if (o.end != js_host::End::COMPLETED) return "threw " + o.name + ": " + o.message;
        return h->printed;
    }
    // Without a JSON object the script prints false, so the comparison fails without an exception.
    bool have_builtins() { return run("print(typeof JSON === 'object' && typeof JSON.parse);") == "function\n"; }

    js_host::Host* h = nullptr;
    // The value of the last accepted text. A rejected text leaves it as it was, so a test has to
    // assert "ok" before reading it.
    uint64_t last = 0;
};

TEST_F(JsonTest, JSONTestSuiteParsing) {
    namespace fs = std::filesystem;
    fs::path dir = "tests/data/JSONTestSuite";
    if (!fs::exists(dir)) dir = fs::path(__FILE__).parent_path().parent_path() / "data/JSONTestSuite";
    ASSERT_TRUE(fs::exists(dir / "test_parsing")) << dir;
    int total = 0, accepted_i = 0;
    for (const auto& e : fs::directory_iterator(dir / "test_parsing")) {
        std::string name = e.path().filename().string();
        // Binary mode keeps the bytes as they are; some files test control characters and line
        // ends, which a text mode might translate.
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        // All files go through one realm, which also shows that a rejected text does not disturb
        // the next.
        bool accepted = parse(utf16(ss.str())) == "ok";
        total++;
        if (name[0] == 'y') {
            EXPECT_TRUE(accepted) << name << " was rejected";
        }
        if (name[0] == 'n') {
            EXPECT_FALSE(accepted) << name << " was accepted";
        }
        // The i_ files may go either way, so they are counted and not judged; getting through them
        // without a crash is the test.
        if (name[0] == 'i' && accepted) accepted_i++;
    }
    // Without this count an empty or incomplete directory would pass, as the loop would have
    // little or nothing to check.
    EXPECT_EQ(total, 318);
    std::printf("JSONTestSuite: %d files, %d of the i_ cases accepted\n", total, accepted_i);
}

TEST_F(JsonTest, NestingDeeperThanTheBoundIsTheSyntaxError) {
    // This text is unclosed and would be rejected at any depth; the point is that 100000 levels
    // end in an error and do not exhaust the native stack. The next two checks fix the bound
    // itself: 512 levels pass and 513 fail, although both are well formed.
    EXPECT_EQ(parse(std::u16string(100000, u'[')), "");
    EXPECT_EQ(parse(std::u16string(512, u'[') + std::u16string(512, u']')), "ok");
    EXPECT_EQ(parse(std::u16string(513, u'[') + std::u16string(513, u']')), "");
    std::u16string objects;
    // Objects are nested as well, since arrays alone would not show that both count towards the
    // bound.
    for (int i = 0; i < 100000; i++) objects += u"{\"a\":";
    EXPECT_EQ(parse(objects), "");
}

TEST_F(JsonTest, NumbersFollowTheJsonGrammar) {
    struct Case {
        const char16_t* text;
        bool ok;
    } cases[] = {
        {u"0", true},      {u"-0", true},    {u"1.5e3", true},  {u"1E-2", true},  {u"-12.25", true},
        {u"01", false},    {u"+1", false},   {u".5", false},    {u"1.", false},   {u"-.5", false},
        {u"-", false},     {u"1-2", false},  {u"--1", false},   {u"1e", false},   {u"Infinity", false},
        {u"NaN", false},   {u"1e+", false},  {u" 1 ", true},    {u"trUe", false}, {u"nul", false},
        {u"\"a\nb\"", false}, {u"\"\\u00e9\"", true}, {u"\"\\x41\"", false}, {u"[1,]", false}, {u"{\"a\":1,}", false},
        {u"'a'", false},   {u"", false},
    };
    // The message narrows each unit to a char, which is enough because the case texts are ASCII.
    for (const Case& c : cases) EXPECT_EQ(parse(c.text) == "ok", c.ok) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    ASSERT_EQ(parse(u"-0"), "ok");
    // -0 equals 0 in a comparison, so only the sign bit shows that it was kept.
    EXPECT_TRUE(std::signbit(val::num_value(last)));
    ASSERT_EQ(parse(u"123456789012345678901234567890"), "ok");
    // Thirty digits are more than a double holds, so the result must be the nearest double.
    EXPECT_EQ(val::num_value(last), 1.2345678901234568e29);
    ASSERT_EQ(parse(u"\"\\ud800\""), "ok");
    // An escaped lone surrogate is valid JSON and stays a single unit; it is not replaced.
    EXPECT_EQ(val::str_len(last), 1u);
    EXPECT_EQ(val::str_at(last, 0), 0xD800u);
}

TEST_F(JsonTest, StringifyQuotesLikeEcma262) {
    EXPECT_EQ(stringify(str(u"a\"\\\b\f\n\r\t\x01\x7f/")), "\"a\\\"\\\\\\b\\f\\n\\r\\t\\u0001\x7f/\"");
    // Paired surrogates pass, lone ones are escaped in lower-case hex.
    EXPECT_EQ(stringify(str(u"\xD83D\xDE00")), "\"\xF0\x9F\x98\x80\"");
    // The same two units in reverse order form no pair, so each is escaped by itself.
    EXPECT_EQ(stringify(str(u"\xDE00\xD83D")), "\"\\ude00\\ud83d\"");
    EXPECT_EQ(stringify(val::realm_undefined(h->realm)), "");
    EXPECT_EQ(stringify(val::realm_null(h->realm)), "null");
    // The sign of -0 is lost in the text, as in ECMA-262's number to string conversion.
    EXPECT_EQ(stringify(val::realm_num(h->realm, -0.0).value), "0");
    EXPECT_EQ(stringify(val::realm_num(h->realm, 1e21).value), "1e+21");
}

TEST_F(JsonTest, StringifyAndParseInScripts) {
    // Reported as skipped, not failed, when the global JSON object is absent; the tests that call
    // json_fn directly do not depend on it.
    if (!have_builtins()) GTEST_SKIP() << "the built-ins are not installed in the test host yet";
    // Some expected numbers follow from limits. An indent of 20 is cut to 10, so the text is 2 +
    // 10 + 1 + 2 = 15 units. 512 nested arrays around a 1 give 2 * 512 + 1 = 1025 units, and one
    // level more throws. A reviver sees children before their holder, so the keys come as 0, 1, a,
    // b and last the empty name of the root. In the final case the element was made
    // non-configurable, so the 22 cannot replace it and 2 stays, without an error.
    struct Case {
        const char* js;
        const char* out;
    } cases[] = {
        {"print(JSON.stringify(undefined), JSON.stringify(function () {}), JSON.stringify(Symbol()))",
         "undefined undefined undefined\n"},
        {"print(JSON.stringify([undefined, function () {}, , NaN, -0]), JSON.stringify({ a: undefined, b: Symbol() }))",
         "[null,null,null,null,0] {}\n"},
        {"print(JSON.stringify({ a: [1, 2] }, null, 2))", "{\n  \"a\": [\n    1,\n    2\n  ]\n}\n"},
        {"print(JSON.stringify([1], null, '\\t'), JSON.stringify([1], null, 20).length, JSON.stringify([1], null, 0.5))",
         "[\n\t1\n] 15 [1]\n"},
        {"print(JSON.stringify({ a: 1, b: 2, c: { a: 3 } }, ['a', 'c']))", "{\"a\":1,\"c\":{\"a\":3}}\n"},
        {"print(JSON.stringify({ a: 1, b: 2, 1: 3 }, ['b', 'a', 'b', 1, new String('a')]))", "{\"b\":2,\"a\":1,\"1\":3}\n"},
        {"print(JSON.stringify({ a: 1, b: 'x' }, function (k, v) { return typeof v === 'number' ? v * 2 : v; }))",
         "{\"a\":2,\"b\":\"x\"}\n"},
        {"print(JSON.stringify([new Number(3), new String('s'), new Boolean(false)]))", "[3,\"s\",false]\n"},
        {"print(JSON.stringify({ toJSON(k) { return 'key:' + k; } }), JSON.stringify({ x: { toJSON() {} } }))",
         "\"key:\" {}\n"},
        {"var o = {}; o.self = o; try { JSON.stringify(o); } catch (e) { print(e.name, e.message); }",
         "TypeError Converting circular structure to JSON\n"},
        {"var s = {}; print(JSON.stringify([s, s]))", "[{},{}]\n"},
        {"var a = 1; for (var i = 0; i < 513; i++) a = [a]; try { JSON.stringify(a); } catch (e) { print(e.message); }",
         "JSON.stringify: too deeply nested\n"},
        {"var a = 1; for (var i = 0; i < 512; i++) a = [a]; print(JSON.stringify(a).length)", "1025\n"},
        {"print(JSON.parse('true'), JSON.parse(' 1 '), JSON.parse('[]').length, JSON.parse('\"\\\\u00e9\"'))",
         "true 1 0 \xC3\xA9\n"},
        {"var o = JSON.parse('{\"a\":1,\"b\":2,\"a\":3}'); print(Object.keys(o), o.a)", "a,b 3\n"},
        {"try { JSON.parse('[1,]'); } catch (e) { print(e.name, e.message); }", "SyntaxError Unexpected token in JSON\n"},
        // Names seen before are reused: many names sharing cache slots, escaped spellings of a
        // seen name, prefixes of one another, the empty name and index names.
        {"var o = {}; for (var i = 0; i < 300; i++) o['k' + i] = i; var t = JSON.stringify([o, o, o]);\n"
         "var back = JSON.parse(t); var ok = back.length === 3;\n"
         "for (var j = 0; j < 3; j++) for (var i = 0; i < 300; i++) if (back[j]['k' + i] !== i) ok = false;\n"
         "var v = JSON.parse('[{\"ab\":1,\"a\":2,\"\":3,\"0\":4},{\"a\\\\u0062\":5,\"a\":6,\"ab\\\\n\":7,\"\":8,\"0\":9}]');\n"
         "print(ok, Object.keys(back[2]).length, JSON.stringify(v), Object.keys(v[1]).join('|'))",
         "true 300 [{\"0\":4,\"ab\":1,\"a\":2,\"\":3},{\"0\":9,\"ab\":5,\"a\":6,\"ab\\n\":7,\"\":8}] 0|ab|a|ab\n|\n"},
        // Members of plain objects: the keys as listed before any member is read, a member deleted
        // by an earlier toJSON read through the prototype, getters, hidden and symbol keys, index
        // keys first, and numbers beyond the integers.
        {"var proto = {b: 'P'}; var o = Object.create(proto); o.a = {toJSON() { delete o.b; o.c = 3; return 1; }}; o.b = 2;\n"
         "var g = {x: 1, get y() { return this.x + 1; }, [Symbol()]: 5}; Object.defineProperty(g, 'h', {value: 9});\n"
         "print(JSON.stringify(o), JSON.stringify(g), JSON.stringify({b: 1, 10: 2, a: {c: [3]}, 2: 4}),\n"
         "  JSON.stringify([0.1, -1.5e-7, 1e21, 5e-324, -0, 2 ** 53, 1e300, 123.456, -(2 ** 31)]))",
         "{\"a\":1,\"b\":\"P\"} {\"x\":1,\"y\":2} {\"2\":4,\"10\":2,\"b\":1,\"a\":{\"c\":[3]}} "
         "[0.1,-1.5e-7,1e+21,5e-324,0,9007199254740992,1e+300,123.456,-2147483648]\n"},
        // Equal short values may share one string: appending to one leaves the others, and values
        // colliding in the cache, escaped spellings and names read as values stay apart.
        {"var v = JSON.parse('[\"ab\",\"ab\",\"a\\\\u0062\",\"\",\"\",{\"ab\":\"ab\"}]'); var s = v[0]; s += 'x'; v[1] += 'y';\n"
         "var w = []; for (var i = 0; i < 500; i++) w.push('s' + (i % 130)); var back = JSON.parse(JSON.stringify(w)); var ok = true;\n"
         "for (var i = 0; i < 500; i++) if (back[i] !== 's' + (i % 130)) ok = false;\n"
         "print(s, v[0], v[1], v[2], v[3] === v[4], v[5].ab, ok)",
         "abx ab aby ab true ab true\n"},
        {"var seen = []; var r = JSON.parse('{\"a\":[1,2],\"b\":1}', function (k, v) { seen.push(k); return k === 'b' ? undefined : v; });\n"
         "print(seen.join('|'), JSON.stringify(r), 'b' in r)",
         "0|1|a|b| {\"a\":[1,2]} false\n"},
        {"var t; JSON.parse('1', function (k, v) { t = this; return v; }); print(Object.keys(t).length, t[''])", "1 1\n"},
        {"try { JSON.stringify(1n); } catch (e) { print(e.name); }", "TypeError\n"},
        {"var o = { b: 1 }; o[2] = 2; o[0] = 0; print(JSON.stringify(o))", "{\"0\":0,\"2\":2,\"b\":1}\n"},
        {"var r = JSON.parse('[1,2]', function (k, v) { if (k === '0') Object.defineProperty(this, '1', { value: 2,"
         " configurable: false }); return k === '1' ? 22 : v; }); print(r[1])",
         "2\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.js), c.out) << c.js;
}

// A toJSON that appears on a prototype while a document is written (added by a getter, or a
// prototype swapped in) is seen by every later value of that chain, plain objects and arrays alike.
TEST_F(JsonTest, StringifySeesToJsonAddedMidway) {
    if (!have_builtins()) GTEST_SKIP() << "the built-ins are not installed in the test host yet";
    // In the first case the getter adds toJSON while its own object is being written. That object
    // was already asked for one, so it still comes out as {"y":2}, and the values after it become
    // "T", the array too, since it inherits from Object.prototype. In the Array.prototype case {c:
    // [3]} is no array and is written normally, while its member becomes "A1". Scripts that change
    // a built-in prototype delete toJSON again, as later cases share the realm.
    struct Case {
        const char* js;
        const char* out;
    } cases[] = {
        {"var d = [{x: 1}, {get y() { Object.prototype.toJSON = function () { return 'T'; }; return 2; }}, {z: 3}, [1], {w: [2]}];\n"
         "var a = JSON.stringify(d); delete Object.prototype.toJSON; print(a, JSON.stringify(d.slice(2)))",
         "[{\"x\":1},{\"y\":2},\"T\",\"T\",\"T\"] [{\"z\":3},[1],{\"w\":[2]}]\n"},
        {"var d = [{a: 1}, {get b() { Object.setPrototypeOf(d[2], {toJSON() { return 'P'; }}); return 2; }}, {c: 3}, {d: 4}];\n"
         "print(JSON.stringify(d))",
         "[{\"a\":1},{\"b\":2},\"P\",{\"d\":4}]\n"},
        {"var d = [[1], {get b() { Array.prototype.toJSON = function () { return 'A' + this.length; }; return 2; }}, [1, 2], {c: [3]}];\n"
         "var a = JSON.stringify(d); delete Array.prototype.toJSON; print(a)",
         "[[1],{\"b\":2},\"A2\",{\"c\":\"A1\"}]\n"},
        {"var p = {}; var k1 = Object.create(p); k1.v = 1; var k2 = Object.create(p); k2.v = 2; var n = Object.create(null); n.a = 1;\n"
         "print(JSON.stringify([k1, {get g() { p.toJSON = function () { return 'C'; }; return 0; }}, k2]), JSON.stringify([n, Object.create(n)]))",
         "[{\"v\":1},{\"g\":0},\"C\"] [{\"a\":1},{}]\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.js), c.out) << c.js;
}

// Objects and arrays made at their close: members and elements of nested containers of every
// mix keep their own, in order, a repeated name its first place and last value.
TEST_F(JsonTest, ParseNestsContainersOfEveryMix) {
    if (!have_builtins()) GTEST_SKIP() << "the built-ins are not installed in the test host yet";
    // The first text must come back exactly, so it is written without spaces and with no index
    // names, which would be moved to the front. In the second text id keeps its first place and
    // takes its last value, 7. The third shows that order: index names ascending, then b and a as
    // they were met.
    EXPECT_EQ(run("var t = '[[],[[]],{},{\"a\":{\"b\":{\"c\":[1,[2,{\"d\":3}]]}}},{\"k\":[{\"e\":1},{\"e\":2,\"f\":[null,true]}],\"g\":\"x\"}]';\n"
                  "var d = '{\"id\":1,\"tags\":2,\"price\":3,\"deleted\":4,\"flags\":5,\"matrix\":6,\"id\":7}';\n"
                  "print(JSON.stringify(JSON.parse(t)) === t, JSON.stringify(JSON.parse(d)), Object.keys(JSON.parse('{\"b\":1,\"1\":2,\"a\":[3],\"0\":4}')).join())"),
              "true {\"id\":7,\"tags\":2,\"price\":3,\"deleted\":4,\"flags\":5,\"matrix\":6} 0,1,b,a\n");
    // More members than a table is sized for at once, names repeated.
    EXPECT_EQ(run("var m = []; for (var i = 0; i < 1500; i++) m.push('\"k' + (i % 1200) + '\":' + i);\n"
                  "var o = JSON.parse('{' + m.join() + '}'), k = Object.keys(o);\n"
                  "print(k.length, o.k0, o.k299, o.k300, o.k1199, k[0], k[1199])"),
              "1200 1200 1499 300 1199 k0 k1199\n");
}

// Texts longer than the writer's first block, with units of every width and escapes at the
// block edges, come back unit for unit.
TEST_F(JsonTest, LongTextsOfWideUnitsRoundTrip) {
    // Each string below cycles through three of the fifteen units: (i * 5 + n) % 15 gives 3, 13
    // and 8 for n = 8. The lengths 8, 15, 22, 29 and 36 together use all fifteen, and the growing
    // length shifts where each falls in the output. The fixed total catches a change in escaping
    // that would still parse back to the same string. In the last line the first two units are a
    // pair and come out as U+10000, while the other two stand in the wrong order and are escaped.
    if (!have_builtins()) GTEST_SKIP() << "the built-ins are not installed in the test host yet";
    EXPECT_EQ(run("var units = [0x41, 0x7f, 0x80, 0xff, 0x100, 0x161, 0x7fff, 0x8000, 0xfffe, 0xffff, 0x22, 0x5c, 0x0a, 0xd800, 0xdc00];\n"
                  "var ok = true, total = 0;\n"
                  "for (var n = 1; n < 300; n += 7) {\n"
                  "  var s = ''; for (var i = 0; i < n; i++) s += String.fromCharCode(units[(i * 5 + n) % units.length]);\n"
                  "  var doc = [s, {k: s}, n]; var t = JSON.stringify(doc); var back = JSON.parse(t);\n"
                  "  if (back[0] !== s || back[1].k !== s || back[2] !== n) ok = false;\n"
                  "  total += t.length;\n"
                  "}\n"
                  "print(ok, total, JSON.stringify('\\ud800\\udc00\\udc00\\ud800'), JSON.parse('\"\\\\u0161\\\\uFFFF\"').charCodeAt(1));"),
              "true 24500 \"\xF0\x90\x80\x80\\udc00\\ud800\" 65535\n");
}

TEST_F(JsonTest, LargeDocumentsTakeBudgetSteps) {
    if (!have_builtins()) GTEST_SKIP() << "the built-ins are not installed in the test host yet";
    // Runs under the normal budget. s and a are globals, so the scripts below find them in the
    // same realm.
    ASSERT_EQ(run("var s = '[' + '1,'.repeat(2000000) + '1]'; var a = JSON.parse(s);"), "");
    // Far too few steps for two million elements. Each script is a single call, so the steps have
    // to be counted inside the native parser and writer for the budget to stop them.
    h->steps = 100;
    EXPECT_EQ(js_host::host_run_script(*h, "JSON.parse(s);").end, js_host::End::BUDGET);
    EXPECT_EQ(js_host::host_run_script(*h, "JSON.stringify(a);").end, js_host::End::BUDGET);
    // With the budget back, the same realm must still parse and write the whole document, so
    // stopping halfway has left nothing broken. The length is 2000000 repeats and the final 1.
    h->steps = js_host::DEFAULT_STEPS;
    EXPECT_EQ(run("print(JSON.parse(s).length, JSON.stringify(JSON.parse(s)) === s)"), "2000001 true\n");
}

}  // namespace
