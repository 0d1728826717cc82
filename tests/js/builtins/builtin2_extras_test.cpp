// The Symbol, String and Array extras and the URI functions through the test host: each case is a
// script whose printed lines are compared with the expected text.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "js/builtins/builtin2.h"
#include "js/js_host.h"

namespace {

using js_host::End;
using js_host::Outcome;

// Helpers every case may use: the code units of a string in hex, and the name and message of what
// a function throws.
constexpr const char* PRELUDE =
    "function hex(s) { var r = []; for (var i = 0; i < s.length; i++) r.push(s.charCodeAt(i).toString(16));"
    " return r.join(' '); }\n"
    "function err(f) { try { f(); return 'no throw'; } catch (e) { return e.name + ': ' + e.message; } }\n";

// A row of a test table. The name only labels failures, the script runs after PRELUDE and so can
// call hex and err, and printed must match the whole output exactly, with the newline that ends
// each print. Scripts pass through C++ literals first, so an escape meant for the script engine is
// written with two backslashes.
struct Case {
    const char* name;
    const char* script;
    const char* printed;
};

// Holds one host per test. Tests that work on h->realm directly use the realm made in SetUp, while
// the script tests ask for a fresh one before each script.
class Extras : public ::testing::Test {
protected:
    // A failed ASSERT here keeps gtest from running the test body, so the bodies use h without
    // checking it. The argument 0 selects the tree evaluator.
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    // gtest also calls this after a failed ASSERT or a skip in the body, so tests may return early
    // without closing the host themselves.
    void TearDown() override { js_host::host_close(h); }

    // Runs each row in a realm of its own, so globals and altered prototypes of one script can't
    // reach the next. An ASSERT in this helper returns from the helper only, not from the test
    // that called it; the callers have it as their last statement.
    void run_cases(const Case* cases, size_t n) {
        for (size_t i = 0; i < n; i++) {
            const Case& c = cases[i];
            ASSERT_TRUE(js_host::host_new_realm(*h));
            Outcome o = js_host::host_run_script(*h, std::string(PRELUDE) + c.script);
            // EXPECT lets the remaining rows run after a failure, and the error's name and message
            // are added because a script that throws would otherwise show only as missing output.
            EXPECT_EQ(o.end, End::COMPLETED) << c.name << ": " << o.name << ": " << o.message;
            EXPECT_EQ(h->printed, c.printed) << c.name;
        }
    }
    js_host::Host* h = nullptr;
};

// Symbol.for turns its argument into text first, so 1 and '1' share a symbol and a missing
// argument registers the text "undefined", whose description is therefore a string. The
// description getter is also called on a WeakRef that holds a symbol: an object that merely refers
// to a symbol must be refused, while a real Symbol wrapper is accepted.
TEST_F(Extras, SymbolRegistryDescriptionAndToPrimitive) {
    static const Case cases[] = {
        {"for answers one symbol per text", "print(Symbol.for('a') === Symbol.for('a'), Symbol.for('1') === Symbol.for(1));",
         "true true\n"},
        {"for without argument registers undefined", "print(Symbol.for().description, typeof Symbol.for().description);",
         "undefined string\n"},
        {"keyFor", "print(Symbol.keyFor(Symbol.for('k')), Symbol.keyFor(Symbol('k')), err(() => Symbol.keyFor('k')));",
         "k undefined TypeError: Symbol.keyFor needs a symbol\n"},
        {"description", "print(Symbol().description, Symbol('').description === '', Symbol('d').description);",
         "undefined true d\n"},
        {"toPrimitive", "var s = Symbol('x'); print(Object(s)[Symbol.toPrimitive]() === s,"
                        " err(() => Symbol.prototype[Symbol.toPrimitive].call({})));"
                        "var d = Object.getOwnPropertyDescriptor(Symbol.prototype, 'description').get;"
                        "print(err(() => d.call(new WeakRef(Symbol('w')))), d.call(Object(Symbol('o'))));",
         "true TypeError: not a Symbol\nTypeError: not a Symbol o\n"},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Results that can't be read in plain text go through hex, which shows UTF-16 code units and not
// code points. For 0x1F600, subtracting 0x10000 leaves 0xF600; its upper ten bits 0x3D give d83d
// and its lower ten bits 0x200 give de00.
TEST_F(Extras, StringExtras) {
    // Some rows rest on Unicode details. U+0085 is not white space to the script language, so
    // trimming stops at it. Canonically equal strings compare as 0 even when their code units
    // differ. Composing U+1100 U+1161 U+11A8 gives U+AC01, and decomposing restores the three. In
    // NFD the cedilla U+0327 has a lower combining class than the acute U+0301, so it moves in
    // front. The string iterator gives a lone surrogate as an element of its own, hence four
    // elements.
    static const Case cases[] = {
        {"fromCodePoint", "print(hex(String.fromCodePoint(0x1F600, 65, -0)), String.fromCodePoint() === '');",
         "d83d de00 41 0 true\n"},
        {"fromCodePoint range",
         "[1.5, -1, 0x110000, NaN, undefined].forEach(v => print(err(() => String.fromCodePoint(v))));",
         "RangeError: not a valid Unicode code point value\nRangeError: not a valid Unicode code point value\n"
         "RangeError: not a valid Unicode code point value\nRangeError: not a valid Unicode code point value\n"
         "RangeError: not a valid Unicode code point value\n"},
        {"raw", "print(String.raw({raw: ['a', 'b', 'c']}, 1, 2), String.raw({raw: ['a', 'b', 'c']}, 1),"
                " String.raw({raw: {length: 0}}) === '', String.raw`x\\ny${1}`, err(() => String.raw()).slice(0, 9));",
         "a1b2c a1bc true x\\ny1 TypeError\n"},
        {"trim", "print(hex('\\u00A0\\uFEFF\\tx\\u0085'.trimStart()), hex(' x\\u0085\\u2028'.trimEnd()),"
                 " String.prototype.trimLeft === String.prototype.trimStart);",
         "78 85 20 78 85 false\n"},
        {"localeCompare", "print('a'.localeCompare('b'), 'b'.localeCompare('a'), 'a'.localeCompare('a'),"
                          " 'Z'.localeCompare('a'), 'ab'.localeCompare('a'), 'o\\u0308'.localeCompare('\\u00F6'));",
         "-1 1 0 -1 1 0\n"},
        {"locale case", "print('i'.toLocaleUpperCase('tr'), '\\u00DF'.toLocaleUpperCase().length, 'ABC'.toLocaleLowerCase());",
         "I 1 abc\n"},
        {"normalize forms",
         "print(hex('\\u00C5'.normalize('NFD')), hex('A\\u030A'.normalize()), hex('\\uFB01'.normalize('NFKC')),"
         " hex('\\u1E9B\\u0323'.normalize('NFC')), hex('\\u1E9B\\u0323'.normalize('NFD')),"
         " hex('\\u1E9B\\u0323'.normalize('NFKD')), hex('\\u1E9B\\u0323'.normalize('NFKC')));",
         "41 30a c5 66 69 1e9b 323 17f 323 307 73 323 307 1e69\n"},
        {"normalize hangul and reordering",
         "print(hex('\\uAC01'.normalize('NFD')), hex('\\u1100\\u1161\\u11A8'.normalize('NFC')),"
         " hex('a\\u0301\\u0327'.normalize('NFD')), hex('\\uD835\\uDC00'.normalize('NFKC')), 'abc'.normalize('NFKD'));",
         "1100 1161 11a8 ac01 61 327 301 41 abc\n"},
        {"normalize form names",
         "print(err(() => 'a'.normalize('nfc')), err(() => 'a'.normalize(null)), 'a'.normalize(undefined));",
         "RangeError: the form must be NFC, NFD, NFKC or NFKD RangeError: the form must be NFC, NFD, NFKC or NFKD a\n"},
        {"well formed", "print('a\\uD800'.isWellFormed(), hex('a\\uD800b\\uDC00'.toWellFormed()),"
                        " '\\uD83D\\uDE00'.isWellFormed(), ''.isWellFormed());",
         "false 61 fffd 62 fffd true true\n"},
        {"iterator", "var v = [...'a\\uD83D\\uDE00\\uD800b']; print(v.length, hex(v[1]), hex(v[2]));", "4 d83d de00 d800\n"},
        {"html", "print('x'.bold(), 'x'.fixed(), 'x'.sub(), 'x'.fontsize(7), 'x'.anchor('a\"b'), 'x'.link());",
         "<b>x</b> <tt>x</tt> <sub>x</sub> <font size=\"7\">x</font> <a name=\"a&quot;b\">x</a> <a href=\"undefined\">x</a>\n"},
        {"receiver", "print(err(() => String.prototype.trimStart.call(null)), err(() => String.prototype.big.call(undefined)));",
         "TypeError: String.prototype method on undefined or null TypeError: String.prototype method on undefined or null\n"},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Holes are treated differently by method: flat drops them, findLastIndex visits them as
// undefined, toSorted and toReversed fill them in their result, and copyWithin carries them over.
// In b = [1, , 3], copyWithin(0, 1) moves the hole to index 0, which deletes that element, and
// then 3 to index 1, so 0 in b is false while the length stays 3.
TEST_F(Extras, ArrayExtras) {
    // Order matters in several rows. copyWithin(1, 0) overlaps its own source and must copy from
    // the back, since from the front it would spread the first 1 over everything. toSorted must
    // reject the comparison 5 before reading length, whose getter throws 1. Equal keys keep their
    // input order, giving bdac. An array that contains itself never finishes flattening, so a
    // RangeError has to end it; only the error's name is compared.
    static const Case cases[] = {
        {"at", "print([1, 2, 3].at(-1), [1, 2, 3].at(3), [1, 2, 3].at(-4), [1, 2, 3].at(NaN), Array.prototype.at.call('abc', 1));",
         "3 undefined undefined 1 b\n"},
        {"flat", "print(JSON.stringify([1, [2, [3, [4]]]].flat()), JSON.stringify([1, [2, [3, [4]]]].flat(Infinity)),"
                 " JSON.stringify([1, [2]].flat(0)), JSON.stringify([1, [2]].flat(-1)), JSON.stringify([1, , 3].flat()));",
         "[1,2,[3,[4]]] [1,2,3,4] [1,[2]] [1,[2]] [1,3]\n"},
        {"flatMap", "print(JSON.stringify([1, 2].flatMap(x => [x, [x]])), err(() => [1].flatMap(5)));",
         "[1,[1],2,[2]] TypeError: the callback is not a function\n"},
        {"findLast", "var a = [1, 2, 3, 4]; print(a.findLast(x => x % 2), a.findLastIndex(x => x % 2), a.findLast(x => x > 9),"
                     " a.findLastIndex(x => x > 9), [, 1].findLastIndex(x => x === undefined));",
         "3 2 undefined -1 0\n"},
        {"copyWithin", "var b = [1, , 3]; b.copyWithin(0, 1); print(JSON.stringify([1, 2, 3, 4, 5].copyWithin(0, 3)),"
                       " JSON.stringify([1, 2, 3, 4, 5].copyWithin(1, 0)), 0 in b, b[1], b.length);",
         "[4,5,3,4,5] [1,1,2,3,4] false 3 3\n"},
        {"toSorted", "var s = [3, undefined, 1, , 2]; var t = s.toSorted(); print(JSON.stringify(t), 3 in t, s.length, s[0]);"
                     "var r = [{k: 1, n: 'a'}, {k: 0, n: 'b'}, {k: 1, n: 'c'}, {k: 0, n: 'd'}].toSorted((x, y) => x.k - y.k);"
                     "print(r.map(x => x.n).join(''), [10, 9, 1].toSorted().join(), err(() => [2, 1].toSorted(null)),"
                     " err(() => Array.prototype.toSorted.call({get length() { throw 1; }}, 5)));",
         "[1,2,3,null,null] true 5 3\nbdac 1,10,9 TypeError: the comparison is not a function"
         " TypeError: the comparison is not a function\n"},
        {"copies", "print(JSON.stringify([1, , 3].toReversed()), JSON.stringify([1, 2, 3].toSpliced(1, 1, 'a', 'b')),"
                   " JSON.stringify([1, 2, 3].toSpliced(1)), JSON.stringify([1, 2, 3].toSpliced()),"
                   " JSON.stringify([1, 2, 3].with(-1, 9)), err(() => [1, 2, 3].with(3, 9)), err(() => [1].with(-2, 0)));",
         "[3,null,1] [1,\"a\",\"b\",3] [1] [1,2,3] [1,2,9] RangeError: the index is out of the range"
         " RangeError: the index is out of the range\n"},
        {"length limits", "print(err(() => Array.prototype.toReversed.call({length: 2 ** 32})),"
                          " err(() => Array.prototype.with.call({length: 2 ** 53 - 1}, 0, 0)));",
         "RangeError: Invalid array length RangeError: Invalid array length\n"},
        {"toLocaleString", "print([1, null, 'x', undefined].toLocaleString(), err(() => [{toLocaleString: 5}].toLocaleString()));",
         "1,,x, TypeError: toLocaleString is not a function\n"},
        {"iterators", "var e = [7, 8].entries(); print(JSON.stringify(e.next().value), JSON.stringify(e.next().value),"
                      " e.next().done, [7, 8].keys().next().value, Array.prototype.values === Array.prototype[Symbol.iterator]);",
         "[0,7] [1,8] true 0 true\n"},
        {"receiver", "print(err(() => Array.prototype.flat.call(undefined)));",
         "TypeError: Array.prototype method on undefined or null\n"},
        {"self-containing flat", "var a = []; a[0] = a; print(err(() => a.flat(Infinity)).slice(0, 10));"
                                 "var b = [[1]]; print(b.flat(Infinity).length);",
         "RangeError\n1\n"},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// encodeURI leaves characters that structure a URI, such as & and /, while encodeURIComponent
// escapes them. In the other direction decodeURI keeps escapes of such characters exactly as
// written, so %2F and %2f each keep their case, but %41 becomes A.
TEST_F(Extras, UriFunctions) {
    // The decode errors each break UTF-8 in another way: %C0%80 is an overlong zero, %ED%A0%80
    // would be the surrogate U+D800, %F4%90%80%80 would be U+110000, %C3%41 lacks a continuation
    // byte, %80 starts with one, and %F8 can't start a sequence. The older unescape never throws
    // and copies what it can't read, so %u0041%41% gives AA%.
    static const Case cases[] = {
        {"encode", "print(encodeURIComponent('a b&c/d'), encodeURI('a b&c/d'), encodeURI('\\u00E9'), encodeURI('\\uD83D\\uDE00'),"
                   " encodeURIComponent(\"-_.!~*'()#\"));",
         "a%20b%26c%2Fd a%20b&c/d %C3%A9 %F0%9F%98%80 -_.!~*'()%23\n"},
        {"encode surrogates", "print(err(() => encodeURI('a\\uD800')), err(() => encodeURIComponent('\\uDC00a')),"
                              " err(() => encodeURI('\\uD800a')));",
         "URIError: the URI is malformed here URIError: the URI is malformed here URIError: the URI is malformed here\n"},
        {"decode", "print(decodeURI('%2F%41'), decodeURIComponent('%2F%41'), decodeURI('%2f'), hex(decodeURI('%F0%9F%98%80')),"
                   " decodeURIComponent('%C3%A9') === '\\u00E9', decodeURI('%23%3B'), decodeURI());",
         "%2FA /A %2f d83d de00 true %23%3B undefined\n"},
        {"decode errors",
         "['%', '%4', '%G1', '%C3', '%C0%80', '%ED%A0%80', '%F4%90%80%80', '%C3%41', '%80', '%F8%80%80%80%80']"
         ".forEach(t => print(err(() => decodeURIComponent(t))));",
         "URIError: the URI is malformed here\nURIError: the URI is malformed here\nURIError: the URI is malformed here\n"
         "URIError: the URI is malformed here\nURIError: the URI is malformed here\nURIError: the URI is malformed here\n"
         "URIError: the URI is malformed here\nURIError: the URI is malformed here\nURIError: the URI is malformed here\n"
         "URIError: the URI is malformed here\n"},
        {"escape", "print(escape('a b'), escape('\\u0100'), escape('@*_+-./'), escape('\\u00e9\\uD83D'), escape());",
         "a%20b %u0100 @*_+-./ %E9%uD83D undefined\n"},
        {"unescape", "print(unescape('%u0041%41%'), unescape('%U0041'), unescape('%u00'), unescape('%zz%4'), hex(unescape('%uD83D')));",
         "AA% %U0041 %u00 %zz%4 d83d\n"},
    };
    run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// The budget reaches loops that run no script of their own.
TEST_F(Extras, LongNativeLoopsTakeBudgetSteps) {
    // Each script gives a native method a plain object that claims an enormous length. No elements
    // need to exist, so the work lies in the native loop itself, and without budget checks inside
    // it the run would go on far too long.
    static const char* const scripts[] = {
        "Array.prototype.copyWithin.call({length: 2 ** 53 - 1}, 0, 1);",
        "Array.prototype.toReversed.call({length: 2 ** 27});",  // the longest result it makes
        "String.raw({raw: {length: 2 ** 53 - 1, __proto__: ['']}});",
        "Array.prototype.toLocaleString.call({length: 2 ** 53 - 1});",
    };
    // Hundreds of thousands of turns: too many for a collection at every allocation, and the
    // collector has nothing to find here that the other cases do not cover.
    if (gc::stress()) GTEST_SKIP() << "budget only";
    for (const char* s : scripts) {
        ASSERT_TRUE(js_host::host_new_realm(*h));
        // The count is used up by a run and has to be set again for each script. It is set after
        // the realm is made, right before the run it is meant to limit.
        h->steps = 50;
        Outcome o = js_host::host_run_script(*h, s);
        // The end must be BUDGET: a RangeError over the length or a normal completion would mean
        // that the loop was never stopped by the budget.
        EXPECT_EQ(o.end, End::BUDGET) << s;
    }
}

// Objects from literals, constructions, array literals, iterator steps, JSON.parse, rest patterns,
// Object.fromEntries and descriptors have no class words: every built-in that tests for its own
// kind of receiver turns them away before reading one.
TEST_F(Extras, ShortObjectsMeetEveryClassTest) {
    // probe hands one object to 17 built-ins and joins the outcomes with spaces. A throw becomes
    // the error's name, so one refusal doesn't hide the calls after it. The methods without a
    // global name are reached through prototypes: iterNext from a matchAll iterator, TA from
    // Uint8Array, and genNext from a generator function.
    static const char* const CHECKS =
        "function kind(e) { return e.name; }\n"
        "function F(a) { this.a = a; }\n"
        "var iterNext = Object.getPrototypeOf('a'.matchAll(/a/g)).next, TA = Object.getPrototypeOf(Uint8Array);\n"
        "var genNext = Object.getPrototypeOf(function* () {}).prototype.next;\n"
        "var calls = [o => TA.from.call(o, [1]), o => iterNext.call(o), o => Function.prototype.toString.call(o),\n"
        "  o => Function.prototype.apply.call(o, null), o => Reflect.construct(F, [], o), o => Map.prototype.get.call(o, 1),\n"
        "  o => Set.prototype.has.call(o, 1), o => Date.prototype.getTime.call(o),\n"
        "  o => Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get.call(o), o => new DataView(o),\n"
        "  o => Promise.prototype.then.call(o), o => Function.prototype.bind.call(o), o => genNext.call(o),\n"
        "  o => RegExp.prototype.exec.call(o, ''), o => Object.prototype.toString.call(o),\n"
        "  o => new Proxy(o, {}).a, o => Array.isArray(o)];\n"
        "function probe(o) { return calls.map(c => { try { return String(c(o)); } catch (e) { return kind(e); } }).join(' '); }\n";
    // One name for each of the first 14 entries of calls, in all of which the object is the wrong
    // kind. The trailing space joins this text to a tail, so a new check in calls must be matched
    // here or in the tails.
    static const char* const TURNED_AWAY = "TypeError TypeError TypeError TypeError TypeError TypeError TypeError TypeError "
                                           "TypeError TypeError TypeError TypeError TypeError TypeError ";
    // The printed field stays empty and is not read here; the expected text is TURNED_AWAY plus
    // the tail with the same index. A new row therefore needs its tail at the same position.
    static const Case cases[] = {
        {"a literal", "print(probe({a: 1, b: 2}));", ""},
        {"a construction", "print(probe(new F(1)));", ""},
        {"an array literal", "print(probe([1, 2, 3]));", ""},
        {"an iterator step", "print(probe([1].values().next()));", ""},
        {"a parsed object", "print(probe(JSON.parse('{\"a\": 1}')));", ""},
        {"a rest object", "var {...rest} = {a: 1}; print(probe(rest));", ""},
        {"an object from entries", "print(probe(Object.fromEntries([['a', 1]])));", ""},
        {"a descriptor", "print(probe(Object.getOwnPropertyDescriptor({a: 1}, 'a')));", ""},
    };
    // What the last three calls answer without throwing: the Object.prototype.toString text,
    // property a read through a Proxy, and Array.isArray. The array, the iterator step and the
    // descriptor have no property a, so the middle answer is undefined for them.
    const char* const tails[] = {"[object Object] 1 false\n", "[object Object] 1 false\n", "[object Array] undefined true\n",
                                 "[object Object] undefined false\n", "[object Object] 1 false\n", "[object Object] 1 false\n",
                                 "[object Object] 1 false\n", "[object Object] undefined false\n"};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        ASSERT_TRUE(js_host::host_new_realm(*h));
        Outcome o = js_host::host_run_script(*h, std::string(CHECKS) + cases[i].script);
        EXPECT_EQ(o.end, End::COMPLETED) << cases[i].name << ": " << o.name << ": " << o.message;
        EXPECT_EQ(h->printed, std::string(TURNED_AWAY) + tails[i]) << cases[i].name;
    }
    // The revoked proxy of a literal, a subclass of Array, frozen and sealed short objects.
    ASSERT_TRUE(js_host::host_new_realm(*h));
    // The constructor argument 3 must set the length of the subclass instance, which still counts
    // as an array. Object.freeze is shallow, so isFrozen is true although the inner array [1] can
    // still change.
    Outcome o = js_host::host_run_script(
        *h, "var r = Proxy.revocable({a: 1}, {}); r.revoke(); try { r.proxy.a; } catch (e) { print(e.name); }\n"
            "class A extends Array {} var a = new A(3); print(a.length, Array.isArray(a), a instanceof A);\n"
            "function F() { this.k = 1; } var f = new F();\n"
            "print(Object.isFrozen(Object.freeze({k: [1]})), Object.isSealed(Object.seal([1])), Object.isExtensible(f));\n");
    EXPECT_EQ(o.end, End::COMPLETED) << o.name << ": " << o.message;
    EXPECT_EQ(h->printed, "TypeError\n3 true true\ntrue true true\n");
}

// A string about to pass the longest length gives the RangeError, never a failed allocation.
TEST_F(Extras, StringsStopAtTheLongestLength) {
    // This test calls the string builders directly, with no script running, so it has to inspect
    // and reset the context state itself.
    val::Realm* realm = h->realm;
    Result<val::JsStr*> s = val::str_new(realm);
    ASSERT_TRUE(s.ok());
    s.value->len = val::STR_MAX_LEN;  // never read past: the check comes first
    Result<uint8_t> p = builtin2::str_put(realm, s.value, 'a');
    // A script exception is not a failed Result. The call reports ok with value 0, and the
    // exception is pending in the context state, with the error object in realm->completion.
    EXPECT_TRUE(p.ok());
    EXPECT_EQ(p.value, 0);
    EXPECT_EQ(h->ctx.state, interp::ST_THROW);
    std::string name, message;
    js_host::host_describe(*h, realm->completion, name, message);
    EXPECT_EQ(name, "RangeError");
    EXPECT_EQ(message, "Invalid string length");
    // The pending throw is cleared by hand so that the next call starts from the normal state.
    h->ctx.state = interp::ST_NORMAL;
    // Three characters from here would end at STR_MAX_LEN + 1, one past the limit. This checks
    // that the whole addition is compared with the limit, not just whether the string is already
    // full.
    s.value->len = val::STR_MAX_LEN - 2;
    p = builtin2::str_put_ascii(realm, s.value, "abc", 3);
    EXPECT_EQ(p.value, 0);
    h->ctx.state = interp::ST_NORMAL;
    // Both additions were refused, so nothing was stored. The invented length is taken back before
    // TearDown closes the host with this string still in its heap.
    s.value->len = 0;
}

// Every line of the Unicode Character Database's NormalizationTest.txt through the four forms
// (read with bzcat; the test is skipped where that is missing).
TEST_F(Extras, NormalizationTestLinesHold) {
    // popen succeeds once the shell starts, even if the command can't be run, so a missing bzcat
    // shows up as empty text and not as a null stream. The path is relative, so the test has to
    // run from the directory that contains tools.
    FILE* f = popen("bzcat tools/data/unicode-15.0.0/NormalizationTest.txt.bz2 2>/dev/null", "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    pclose(f);
    if (text.empty()) GTEST_SKIP() << "bzcat is missing";
    val::Realm* realm = h->realm;
    // Builds a script string from code points, splitting those above 0xFFFF into surrogates. For
    // 0x1D400 the rest is 0xD400, whose upper bits 0x35 give D835 and lower bits 0 give DC00.
    auto make = [&](const std::vector<uint32_t>& cps) {
        Result<val::JsStr*> s = val::str_new(realm);
        EXPECT_TRUE(s.ok());
        for (uint32_t cp : cps) {
            if (cp >= 0x10000) {
                EXPECT_EQ(val::str_push(s.value, 0xD800 + ((cp - 0x10000) >> 10)), STATUS_OK);
                EXPECT_EQ(val::str_push(s.value, 0xDC00 + ((cp - 0x10000) & 0x3FF)), STATUS_OK);
            } else {
                EXPECT_EQ(val::str_push(s.value, cp), STATUS_OK);
            }
        }
        return val::as_value(s.value);
    };
    // Under a collection at every allocation every 97th line is enough.
    const uint64_t every = gc::stress() ? 97 : 1;
    std::istringstream in(text);
    std::string line;
    uint64_t lines = 0, checked = 0;
    while (std::getline(in, line)) {
        // Only data lines count: # starts a comment and @ a part heading.
        if (line.empty() || line[0] == '#' || line[0] == '@') continue;
        // The counter is read before it is raised, so the first data line is always taken; with a
        // step of 97 the next ones are 97 and 194.
        if (lines++ % every != 0) continue;
        // A vector of the heap, so the collector sees the five strings.
        Result<gc::GcVec*> cv = gc::vec_new(gc::VEC_REFS);
        ASSERT_TRUE(cv.ok());
        gc::GcVec* col = cv.value;
        std::istringstream fields(line);
        std::string field;
        // The limit of five is tested before getline, so the remark after the fifth semicolon is
        // never parsed as hex.
        for (int c = 0; c < 5 && std::getline(fields, field, ';'); c++) {
            // A field lists its code points in hex with spaces between them, so "0044 0307"
            // becomes 0x44 and 0x307.
            std::vector<uint32_t> cps;
            std::istringstream hexes(field);
            std::string hx;
            while (hexes >> hx) cps.push_back(uint32_t(std::stoul(hx, nullptr, 16)));
            // The new string goes into the vector at once, before the next column allocates and
            // may start a collection.
            ASSERT_EQ(gc::vec_push(col, make(cps)), STATUS_OK);
        }
        // The loops below index columns 0 to 4 unchecked, so a short line has to stop the test
        // here.
        ASSERT_EQ(gc::vec_len(col), 5u) << line;
        // NFC, NFD, NFKC, NFKD of each column, by the file's own invariants.
        const int want[4][5] = {{1, 1, 1, 3, 3}, {2, 2, 2, 4, 4}, {3, 3, 3, 3, 3}, {4, 4, 4, 4, 4}};
        for (uint32_t form = 0; form < 4; form++) {
            for (int c = 0; c < 5; c++) {
                // The form number follows the row order of want: 0 for NFC, 1 for NFD, 2 for NFKC
                // and 3 for NFKD. Each line gives 20 comparisons.
                Result<uint64_t> r = builtin2::normalize_str(realm, gc::vec_get(col, c), form);
                ASSERT_TRUE(r.ok());
                ASSERT_TRUE(val::str_equal(r.value, gc::vec_get(col, want[form][c])))
                    << line << " form " << form << " column " << c;
            }
        }
        checked++;
    }
    // Guards against passing on a truncated or wrongly parsed file. The two bounds fit together:
    // just over 19000 data lines taken in steps of 97 give 196 checked lines, above the 190 asked
    // for under stress.
    EXPECT_GT(checked, gc::stress() ? 190u : 19000u);
}

}  // namespace
