// The String built-ins through the test host: scripts print what they found.
#include <gtest/gtest.h>

#include <string>

#include "js/builtins/builtin.h"
#include "js/js_host.h"
#include "js/tier_cases.h"

namespace {

// show(a): the elements quoted, and the length.
const std::string PRELUDE =
    "function show(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + "
    "'<' + a[i] + '>'; return '[' + s + '](' + a.length + ')'; }\n";

// Each test gets its own host and realm, so globals and prototype edits made by one test cannot
// reach another. The cases of one table do share a realm and run in order: a var from an earlier
// script is still there for a later one, and two scripts of a table cannot both declare a class of
// the same name at top level.
class StringBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    void TearDown() override { js_host::host_close(h); }

    // What the script printed, or the name and message of what it threw.
    std::string run(const std::string& text) {
        h->printed.clear();
        // PRELUDE goes first, so show is declared again at every run. A 'use strict' at the head
        // of a text would therefore no longer open the script and would have no effect as a
        // directive.
        js_host::Outcome o = js_host::host_run_script(*h, PRELUDE + text);
        if (o.end == js_host::End::COMPLETED) return h->printed;
        return h->printed + js_host::end_name(o.end) + " " + o.name + ": " + o.message;
    }
    js_host::Host* h = nullptr;
};

struct Case {
    const char* script;
    const char* printed;
};

// fromCharCode cuts its arguments to whole numbers and takes them modulo 65536: 66.9 gives 66, B,
// and 65601 gives 65, A, hence ABA. trim refuses null as a receiver, while toString wants a String
// value or its wrapper, so calling it on 5 throws.
TEST_F(StringBuiltins, ConstructorAndReceivers) {
    const Case cases[] = {
        {"print(String(), String(12), typeof new String('a'), new String('ab').length, String.fromCharCode(65, 66.9, 65601));",
         " 12 object 2 ABA\n"},
        {"class S extends String { twice() { return this + this; } } print(new S('ab').twice());", "abab\n"},
        {"try { String.prototype.trim.call(null); } catch (e) { print(e.name, e.message); }\n"
         "try { String.prototype.toString.call(5); } catch (e) { print(e.name, e.message); }\n"
         "print(String.prototype.valueOf.call(new String('w')), 'x'.toString());",
         "TypeError String.prototype method on undefined\nTypeError not a String\nw x\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

// For lastIndexOf the position is the latest start allowed: in abcabc the c at 5 lies past 4, so
// the one at 2 wins, and with 0 no b starts early enough, giving -1. endsWith('ab', 2) looks at
// the first two units only. substring swaps 2 and 1 and gives b, where slice gives the empty text.
TEST_F(StringBuiltins, PositionsAndSearches) {
    const Case cases[] = {
        {"var s = 'abc'; print('<' + s.charAt(3) + '>', s.at(3), s.at(-1), s.charAt(-0), s.codePointAt(3), s.charCodeAt(-1));",
         "<> undefined c a undefined NaN\n"},
        {"print('a\\uD83D\\uDE00'.codePointAt(1), 'a\\uD83D'.codePointAt(1), 'a\\uD83D\\uDE00'.codePointAt(2));",
         "128512 55357 56832\n"},
        {"print('abcabc'.lastIndexOf('b', 0), 'abcabc'.lastIndexOf('b'), 'abc'.lastIndexOf(''), 'abcabc'.lastIndexOf('c', 4));",
         "-1 4 3 2\n"},
        {"print('abc'.indexOf('', 10), 'abc'.indexOf('a', 1e300), 'abcb'.indexOf('b', 2), 'abc'.includes('c', -5));",
         "3 -1 3 true\n"},
        {"print('abc'.startsWith('', 3), 'abc'.startsWith('', 4), 'abc'.endsWith('', 10), 'abc'.startsWith('bc', 1),\n"
         "  'abc'.endsWith('ab', 2), 'abc'.endsWith('abcd'));",
         "true true true true true false\n"},
        {"print('<' + 'abc'.slice(2, 1) + '>', 'abc'.substring(2, 1), 'abc'.substr(-2), '<' + 'abc'.substr(1, -1) + '>',\n"
         "  'abcdef'.slice(-3, -1), 'abc'.substring(-5, 99));",
         "<> b bc <> de abc\n"},
    };
    // EXPECT rather than ASSERT lets the rest of the table run after a mismatch, and the streamed
    // script tells which case it was, since they all share one source line.
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

// s is 2^19 a's and p is 2^18 a's and a b, so a start in s can agree with p for 2^18 units before
// it fails. s + p ends in its only b, so p can match just at 2^19 = 524288. Cutting p from s + 'b'
// leaves 2^19 - 2^18 = 262144 units.
TEST_F(StringBuiltins, LongPatternsAreFoundInLinearTime) {
    // A plain search would compare about 2^38 units here.
    EXPECT_EQ(run("var s = 'a'.repeat(1 << 19), p = 'a'.repeat(1 << 18) + 'b', q = 'a'.repeat(1 << 18);\n"
                  "print(s.indexOf(p), s.includes(p), s.lastIndexOf(p), (s + p).indexOf(p), (s + p).lastIndexOf(q),\n"
                  "  s.lastIndexOf(q, 5), s.split(p).length, (s + 'b').replace(p, '').length);"),
              "-1 false -1 524288 524288 5 1 262144\n");
    // t holds seven copies of abc and pat six, so the matches at 1 and 4 overlap. split takes the
    // one at 1 and goes on from its end at 19, which leaves x and abcy.
    EXPECT_EQ(run("var t = 'xabcabcabcabcabcabcabcy'; var pat = 'abcabcabcabcabcabc';\n"
                  "print(t.indexOf(pat), t.lastIndexOf(pat), t.indexOf(pat, 2), t.lastIndexOf(pat, 3), t.split(pat).join('|'));"),
              "1 4 4 1 x|abcy\n");
}

TEST_F(StringBuiltins, CaseMappingTrimAndPadding) {
    const Case cases[] = {
        {"print('Straße ǅ'.toUpperCase(), 'ÀÉÎ Σ'.toLowerCase(), '\\uD801\\uDC00'.toLowerCase() === '\\uD801\\uDC28',\n"
         "  'ß'.toUpperCase().length);",
         "STRAßE Ǆ àéî σ true 1\n"},
        // ASCII text: only the 26 letters change (the neighbours @ [ ` { stay), an unchanged text is
        // the same string, and a text with one unit past ASCII takes the full mapping.
        {"var a = 'already lower 1@[`{'; print('MiXeD @[`{ Zz'.toLowerCase(), 'MiXeD @[`{ Zz'.toUpperCase(),\n"
         "  a.toLowerCase() === a, ''.toUpperCase() === '', 'abc\u00e9'.toUpperCase());",
         "mixed @[`{ zz MIXED @[`{ ZZ true true ABC\u00c9\n"},
        {"print('<' + ' \\t\\n\\u00A0\\u2028x y\\uFEFF\\u3000 '.trim() + '>', '<' + '\\u180E'.trim() + '>');", "<x y> <\xE1\xA0\x8E>\n"},
        {"print('x'.padStart(4, 'ab'), '<' + 'x'.padEnd(3) + '>', 'x'.padStart(3, ''), 'abc'.padEnd(2, 'z'));",
         "abax <x  > x abc\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

TEST_F(StringBuiltins, RepeatConcatSplitReplace) {
    // An empty text may be repeated 1e300 times, since the result stays empty, and a NaN count
    // means 0. Split at '' it has no elements, but split at a comma it has one empty element. In a
    // replacement text, $$ gives a dollar sign, $` what stands before the match and $' what
    // follows it: for the first X of aXbX these are $, a and bX. A replacer function is not called
    // when nothing matches.
    const Case cases[] = {
        {"print('<' + 'abc'.repeat(0) + '>', '<' + ''.repeat(1e300) + '>', '<' + 'ab'.repeat(NaN) + '>', 'ab'.repeat(5));\n"
         "try { 'a'.repeat(-1); } catch (e) { print(e.name, e.message); }\n"
         "try { 'a'.repeat(Infinity); } catch (e) { print(e.name, e.message); }",
         "<> <> <> ababababab\nRangeError Invalid count value\nRangeError Invalid count value\n"},
        {"print('a'.concat(1, null, [2, 3]), show('a,b,c'.split(',')), show('a,b,c'.split(',', 1)), show(''.split('')),\n"
         "  show(''.split(',')), show('abc'.split('')), show('abc'.split()), show('abc'.split('', 2)));",
         "a1null2,3 [<a>,<b>,<c>](3) [<a>](1) [](0) [<>](1) [<a>,<b>,<c>](3) [<abc>](1) [<a>,<b>](2)\n"},
        {"print('aXbX'.replace('X', '$&'), 'aXbX'.replace('X', '[$$|$`|$\\']'), 'abc'.replace('z', function () { throw 1; }));\n"
         "var got; print('aXbX'.replace('X', function (m, p, s) { got = [m, p, s]; return '-'; }), got.join('|'));",
         "aXbX a[$|a|bX]bX abc\na-bX X|1|aXbX\n"},
        {"var sep = {}; sep[Symbol.split] = function (s, lim) { return 'split:' + s + ':' + lim; };\n"
         "var pat = {}; pat[Symbol.replace] = function (s, r) { return 'replace:' + s + ':' + r; };\n"
         "print('abc'.split(sep, 2), 'abc'.replace(pat, 'z'));",
         "split:abc:2 replace:abc:z\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

// Units are stored two bytes each: units that share a low byte, or that sort differently as
// bytes than as units, must stay apart through every copy, search and comparison.
TEST_F(StringBuiltins, UnitsAboveOneByteKeepTheirValue) {
    const Case cases[] = {
        {"var w = '\\u0161\\u0100\\u8000\\uffff\\ud83d\\ude00a';\n"
         "var r = w.repeat(3), j = [w, w, w].join('\\u0101'), c = w + w;\n"
         "print(r.length, r.slice(7, 14) === w, j.charCodeAt(7).toString(16), c.slice(3, 5) === '\\uffff\\ud83d',\n"
         "  c.codePointAt(4).toString(16), r.lastIndexOf('\\ufffe'), j.split('\\u0101').length);",
         "21 true 101 true 1f600 -1 3\n"},
        // 'a' is 0x61, the low byte of U+0161; a search that looked at bytes would stop there.
        {"var t = '\\u0161'.repeat(40) + 'a' + '\\u6100'.repeat(20) + 'a';\n"
         "print(t.indexOf('a'), t.indexOf('a', 41), /a/.exec(t).index, t.search(/[ab]/), t.replace(/a/g, '.').indexOf('.'));",
         "40 61 40 40 40\n"},
        {"print('\\uffff' > '\\u8000', '\\u8000' > '\\u00ff', '\\u0100' > '\\u00ff', 'a\\u0100' < 'a\\u0101', '\\u0161' === '\\u0161',\n"
         "  '\\u0161a' === 'a\\u0161', String.fromCharCode(0x10061) === 'a', ['\\u0200', '\\u01ff', '\\u00ff'].sort().join('') ===\n"
         "  '\\u00ff\\u01ff\\u0200');",
         "true true true true true false true true\n"},
        {"var m = new Map([['\\u0161', 1], ['a', 2], ['\\u6100', 3]]); var o = {}; o['\\u0161'] = 4; o.a = 5;\n"
         "print(m.get('\\u0161'), m.get('a'), m.get('\\u6100'), o['\\u0161'], o.a, Object.keys(o).join('') === '\\u0161a',\n"
         "  Number('\\u0661'), Number(' 12\\u00a0'), Number('0x1\\u0130'));",
         "1 2 3 4 5 true NaN 12 NaN\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

// Shared one-unit strings, typeof texts and small-integer texts: building on one never changes it.
TEST_F(StringBuiltins, SharedShortStringsStayTheSameWhenBuiltOn) {
    // The first scripts append to a short string and then ask for the same text anew: if += wrote
    // into a shared one, the second String.fromCharCode(97) would read ab. In the last case p is
    // 80 units of big plus y, so p.charAt(80) is y, while big must still equal a fresh run of 100
    // x's.
    const Case cases[] = {
        {"var q = String.fromCharCode(97); q += 'b'; var r = 'abc'.charAt(0); r += 'z';\n"
         "print(q, r, String.fromCharCode(97), 'xa'.charAt(1), String.fromCharCode(97) + 'c', 'a'.at(0).length);",
         "ab az a a ac 1\n"},
        {"var t = typeof 1; t += '!'; print(t, typeof 2, (typeof 3) + '?', typeof null, typeof undefined, typeof 1n,\n"
         "  typeof Symbol(), typeof print, typeof {}, typeof true, typeof '');",
         "number! number number? object undefined bigint symbol function object boolean string\n"},
        {"var n = String(7); n += '0'; var m = 7 + ''; m += '1';\n"
         "print(n, m, String(7), 1023 + '|' + 1024 + '|' + -1 + '|' + -0 + '|' + 2.5, [7, 7].join(), String(true) + 1);",
         "70 71 7 1023|1024|-1|0|2.5 7,7 true1\n"},
        {"print(String.fromCharCode(-1).charCodeAt(0), String.fromCharCode(65.9, 0x10042, '67').length,\n"
         "  String.fromCharCode(65.9, 0x10042, '67'), String.fromCharCode().length, String.fromCharCode(0x100).charCodeAt(0),\n"
         "  String.fromCharCode.apply(null, [104, 105]), 'abc'.charAt(9) === '', 'abc'.charCodeAt(1.9));",
         "65535 3 ABC 0 256 hi true 98\n"},
        // Prefixes share a long string's block; appending to one leaves the other as it was.
        {"var big = 'x'.repeat(100); var p = big.slice(0, 80); p += 'y'; var s = big.substring(0, 100); s += 'z';\n"
         "print(big.length, p.length, p.charAt(80), s.length, big === 'x'.repeat(100), ('' + big) === big, big + '' === big);",
         "100 81 y 101 true true true\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.script), c.printed) << c.script;
}

TEST_F(StringBuiltins, ResultsPastTheStringLimitThrowRangeError) {
    // In the last script the length shows only as the replacement expands: $` is empty for the
    // first x, each $' is 65535 units, and two of them 2^14 times over come to 2147450880 units
    // from a template of 98304.
    const char* const scripts[] = {
        "'ab'.repeat(2 ** 29 + 1);",
        "'a'.repeat(2 ** 52);",
        "'a'.padStart(2 ** 30 + 1);",
        "'a'.padEnd(2 ** 53 - 1, 'xy');",
        "var s = 'x'.repeat(1 << 16); s.replace('x', '$`$\\'$\\''.repeat(1 << 14));",
    };
    for (const char* s : scripts) {
        EXPECT_EQ(run(std::string("try { ") + s + " } catch (e) { print(e.name, e.message); }"),
                  "RangeError Invalid string length\n")
            << s;
    }
}

// Padding builds its result in one block of the final size: a length past the string cap throws
// before anything is made, and the filler's whole and part copies come out in order.
const tier_cases::BoundedCase PAD_CASES[] = {
    {"pads past the string cap throw at once",
     "var out = []; for (var f of [() => 'x'.padEnd(2**30 + 1), () => 'x'.padStart(2**32, 'ab'), "
     "() => 'x'.padEnd(2**53)]) { try { f(); out.push('none'); } catch (e) { out.push(e.name + ' ' + e.message); } } "
     "print(out.join());",
     0, js_host::End::COMPLETED,
     "RangeError Invalid string length,RangeError Invalid string length,RangeError Invalid string length\n"},
    {"pads fill with whole and part copies of the filler",
     "var s = 'a'.padEnd(2**20, 'ab'); print('abc'.padStart(10, '123'), 'abc'.padEnd(8, 'xy'), s.length, "
     "s.slice(-3), '\\u00e9'.padStart(4, '\\u00df\\u00e0').length, 'q'.padStart(3, ''));",
     0, js_host::End::COMPLETED, "1231231abc abcxyxyx 1048576 aba 4 q\n"},
};

// In the 2^20 case the filler has 1048575 units, an odd number, so it ends in a lone a and the
// last three units are aba. A filler of '' adds nothing.
TEST(StringBounds, PaddingIsCappedAndBuiltInOneBlock) { tier_cases::check_bounded(PAD_CASES); }

}  // namespace
