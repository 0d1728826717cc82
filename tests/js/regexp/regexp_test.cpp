// Regular expressions through the test host: scripts print what they found.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/gc.h"
#include "js/js_host.h"
#include "js/regexp/regexp.h"
#include "js/tier_cases.h"

namespace {

// show(m): the elements of a match (or null), quoted.
const std::string PRELUDE =
    "function show(a) { if (a === null) return 'null'; var s = ''; for (var i = 0; i < a.length; i++) "
    "s += (i ? ',' : '') + (a[i] === undefined ? 'U' : '<' + a[i] + '>'); return '[' + s + ']'; }\n"
    "function ex(p, f, s) { return show(new RegExp(p, f).exec(s)); }\n"
    "function err(f) { try { f(); return 'none'; } catch (e) { return e.name + ': ' + e.message; } }\n";

class RegExpTest : public ::testing::Test {
protected:
    void SetUp() override {
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
    }
    void TearDown() override { js_host::host_close(h); }

    std::string run(const std::string& text) {
        h->printed.clear();
        js_host::Outcome o = js_host::host_run_script(*h, PRELUDE + text);
        if (o.end == js_host::End::COMPLETED) return h->printed;
        return h->printed + js_host::end_name(o.end) + " " + o.name + ": " + o.message;
    }
    void table(const char* const (*cases)[2], size_t n) {
        for (size_t i = 0; i < n; i++)
            EXPECT_EQ(run(std::string("print(") + cases[i][0] + ")"), std::string(cases[i][1]) + "\n") << cases[i][0];
    }
    js_host::Host* h = nullptr;
};

constexpr const char* NOT_COMPILE = "SyntaxError: the regular expression does not compile";

TEST_F(RegExpTest, ParserAcceptsAndRejects) {
    // A pattern text and its flags: "ok" when it compiles, else the error.
    static const char* const cases[][2] = {
        {"err(() => new RegExp('a{2,1}'))", NOT_COMPILE},
        {"err(() => new RegExp('a{2,1}', 'u'))", NOT_COMPILE},
        {"ex('a{,3}', '', 'a{,3}')", "[<a{,3}>]"},
        {"ex('a{x}', '', 'a{x}')", "[<a{x}>]"},
        {"ex('a{', '', 'a{')", "[<a{>]"},
        {"err(() => new RegExp('a{,3}', 'u'))", NOT_COMPILE},
        {"err(() => new RegExp('a{', 'u'))", NOT_COMPILE},
        {"ex('x|{', 'u', '{')", "[<{>]"},
        {"err(() => new RegExp('{}', 'u'))", NOT_COMPILE},
        {"ex('a{99999999999}', '', 'a')", "null"},
        {"err(() => new RegExp('a**'))", NOT_COMPILE},
        {"err(() => new RegExp('a??\?'))", NOT_COMPILE},
        {"ex('a*?', '', 'aa')", "[<>]"},
        {"ex('a{2,}?', '', 'aaaa')", "[<aa>]"},
        {"err(() => new RegExp('^*'))", NOT_COMPILE},
        {"err(() => new RegExp('\\\\b+'))", NOT_COMPILE},
        {"err(() => new RegExp('(?<=a)?'))", NOT_COMPILE},
        {"ex('(?=a)*', '', 'a')", "[<>]"},
        {"err(() => new RegExp('(?=a)*', 'u'))", NOT_COMPILE},
        {"err(() => new RegExp('(?i:a)'))", NOT_COMPILE},
        {"ex('\\\\2(a)(b)', '', 'ab')", "[<ab>,<a>,<b>]"},
        // ECMA-262 Annex B.1.2: past the group count, a decimal escape is a legacy octal escape
        // (8 and 9 stand for themselves); inside a class \c also takes a digit or "_".
        {"new RegExp('\\\\5(a)').test('\\x05a') + ',' + new RegExp('(a)\\\\1').test('aa')", "true,true"},
        {"new RegExp('\\\\8\\\\9').test('89') + ',' + new RegExp('\\\\377\\\\400').test('\\xff\\x200')", "true,true"},
        {"new RegExp('[\\\\c0\\\\c_]+').exec('\\x10\\x1f')[0].length + ',' + new RegExp('[\\\\1]').test('\\x01')", "2,true"},
        {"ex('\\\\k<x>(?<x>a)', '', 'a')", "[<a>,<a>]"},
        {"err(() => new RegExp('\\\\k<y>(?<x>a)'))", NOT_COMPILE},
        {"err(() => new RegExp('\\\\k'))", NOT_COMPILE},
        {"ex('(?<>a)', '', 'a')", "[<a>,<a>]"},
        {"ex('\\\\c1', '', '\\\\c1')", "[<\\c1>]"},
        {"new RegExp('\\\\cJ').test('\\n')", "true"},
        {"new RegExp('\\\\01').test('\\x01') + ',' + new RegExp('\\\\08').test('\\x008')", "true,true"},
        {"err(() => new RegExp('\\\\01', 'u'))", NOT_COMPILE},
        {"new RegExp('\\\\u{1F600}', 'u').exec('\\u{1F600}')[0].length", "2"},
        {"ex('\\\\u{3}', '', 'uuu')", "[<uuu>]"},
        {"err(() => new RegExp('\\\\-', 'u'))", NOT_COMPILE},
        {"ex('\\\\a', '', 'a')", "[<a>]"},
        {"err(() => new RegExp('(a'))", NOT_COMPILE},
        {"err(() => new RegExp('a)'))", NOT_COMPILE},
        {"err(() => new RegExp('a', 'gg'))", "SyntaxError: the regular expression flags are not valid"},
        {"err(() => new RegExp('a', 'uv'))", "SyntaxError: the regular expression flags are not valid"},
        {"err(() => new RegExp('a', 'x'))", "SyntaxError: the regular expression flags are not valid"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, ClassesAndProperties) {
    static const char* const cases[][2] = {
        {"/[]/.test('a')", "false"},
        {"/[^]/.test('\\n')", "true"},
        {"'a-'.replace(/[a-]/g, 'x') + '-a'.replace(/[-a]/g, 'y')", "xxyy"},
        {"'5-z'.replace(/[\\d-z]/g, '.')", "..."},
        {"'5-z'.replace(new RegExp('[\\\\d-z]', 'u'), '.')", ".-z"},
        {"err(() => new RegExp('[a-\\\\d]', 'u'))", NOT_COMPILE},
        {"'a-5'.replace(/[a-\\d]/g, '.')", "..."},
        {"err(() => new RegExp('[z-a]'))", NOT_COMPILE},
        {"/[\\b]/.test('\\b')", "true"},
        {"/\\p{Lu}/u.test('A') + ',' + /\\P{Lu}/u.test('A') + ',' + /\\P{Lu}/u.test('a')", "true,false,true"},
        {"/\\p{L}/u.test('\\u00e9') && /\\p{Letter}/u.test('\\u00e9') && /\\p{Alphabetic}/u.test('\\u00e9')", "true"},
        {"/\\p{Cs}/u.test('\\ud800')", "false"},
        {"/^\\p{Any}$/u.test('\\u{10FFFF}')", "true"},
        {"/\\p{ASCII}/u.test('\\x7f') + ',' + /\\p{ASCII}/u.test('\\x80')", "true,false"},
        {"err(() => new RegExp('\\\\p{lu}', 'u'))", NOT_COMPILE},
        {"err(() => new RegExp('\\\\p{Script=Greek}', 'u'))", NOT_COMPILE},
        {"err(() => new RegExp('\\\\p{}', 'u'))", NOT_COMPILE},
        {"new RegExp('\\\\p{L}\\\\P').test('p{L}P')", "true"},
        {"err(() => new RegExp('\\\\p{' + 'L'.repeat(41) + '}', 'u'))", NOT_COMPILE},
        {"/[\\P{Lu}]/u.test('a') + ',' + /[\\P{Lu}]/u.test('A')", "true,false"},
        {"/\\p{ID_Start}\\p{ID_Continue}*/u.exec(' x1 ')[0]", "x1"},
        {"/\\s+/.exec('a \\u3000\\ufeff b')[0].length", "4"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, PropertySetsAreCached) {
    regexp::regexp_class_cache(true);
    run("new RegExp('\\\\p{Nd}', 'u')");
    uint64_t scans = regexp::uc_scans();
    EXPECT_EQ(run("print(new RegExp('\\\\p{Nd}', 'u').test('7'))"), "true\n");
    EXPECT_EQ(regexp::uc_scans(), scans);
    regexp::regexp_class_cache(false);
    EXPECT_EQ(run("print(new RegExp('\\\\p{Nd}', 'u').test('7'))"), "true\n");
    EXPECT_GT(regexp::uc_scans(), scans);
    regexp::regexp_class_cache(true);
}

TEST_F(RegExpTest, Matching) {
    static const char* const cases[][2] = {
        {"ex('', '', 'abc')", "[<>]"},
        {"ex('(a*)*', '', 'b')", "[<>,U]"},
        {"ex('(a*)+', '', 'b')", "[<>,<>]"},
        {"ex('(?:a|ab)c', '', 'abc')", "[<abc>]"},
        {"ex('(a)|b', '', 'b')", "[<b>,U]"},
        {"ex('(z)((a+)?(b+)?(c))*', '', 'zaacbbbcac')", "[<zaacbbbcac>,<z>,<ac>,<a>,U,<c>]"},
        {"ex('\\\\1(a)', '', 'aa')", "[<a>,<a>]"},
        {"ex('(?=(a+))a*b\\\\1', '', 'baaabac')", "[<aba>,<a>]"},
        {"ex('(?<=(\\\\d+))x', '', '123x')", "[<x>,<3>]"},
        {"ex('(?!(a))\\\\1', '', 'b')", "[<>,U]"},
        {"/^b/m.test('a\\nb') + ',' + /^b/.test('a\\nb') + ',' + /a$/m.test('a\\u2028b')", "true,false,true"},
        {"/^.$/u.test('\\u{1F600}') + ',' + /^.$/.test('\\u{1F600}')", "true,false"},
        {"/[a-z]/i.test('K') + ',' + /[a-z]/i.test('\\u212A')", "true,false"},
        {"/\\u017F/i.test('s') + ',' + /\\u017F/i.test('S')", "false,false"},
        {"/\\b/iu.test('\\u017F') + ',' + /\\b/i.test('\\u017F')", "true,false"},
        {"/(?:a|bc)*$/.test('a'.repeat(10000))", "true"},
        // A loop over a group that takes one character a time runs as a loop over one character.
        {"/(?:a|b)*$/.test('a'.repeat(10000)) + ',' + /(a|b)*$/.exec('ab'.repeat(5000))[1] + ',' + "
         "/(?:a|b)*?c/.test('ab'.repeat(10000) + 'c')", "true,b,true"},
        {"/a*$/.test('a'.repeat(10000))", "true"},
        // A spent budget throws, never answers "no match".
        {"err(() => /(a+)+b/.test('a'.repeat(30)))", "RangeError: Regular expression too complex"},
        {"err(() => /(a*)*b/.test('a'.repeat(100000)))", "RangeError: Regular expression too complex"},
        {"/a.c/s.test('a\\nc') + ',' + /a.c/.test('a\\nc')", "true,false"},
        {"/(\\w+)\\s\\1/i.exec('Hey hey')[0]", "Hey hey"},
        // A class of hundreds of narrow ranges under i: each character costs a few lookups, not a
        // walk over every member (this took minutes for 10^5 characters).
        {"/\\p{L}/iu.test('1'.repeat(200000)) + ',' + /[\\u0100-\\u017f]/i.test('\\u0130')", "false,true"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

// Groups close without a native frame of their own: a failed path must still give every capture
// it set back, through alternatives, loops, lookarounds and back-references.
TEST_F(RegExpTest, BacktrackingGivesClosedGroupsTheirFormerCaptures) {
    static const char* const cases[][2] = {
        {"ex('(?:(a)|b)+', '', 'ab')", "[<ab>,U]"},
        {"ex('(a)x|(a)y', '', 'ay')", "[<ay>,U,<a>]"},
        {"ex('(?:(a)b|(a)c)d', '', 'acd')", "[<acd>,U,<a>]"},
        {"ex('(\\\\w)*(\\\\w)', '', 'abc')", "[<abc>,<b>,<c>]"},
        {"ex('((a)|(b))*?c', '', 'abc')", "[<abc>,<b>,U,<b>]"},
        {"ex('(?:(a)|(b))+?\\\\2', '', 'abb')", "[<a>,<a>,U]"},
        {"ex('(a(b)?)+c', '', 'aababc')", "[<aababc>,<ab>,<b>]"},
        {"ex('((a)|b)*(?=(\\\\2))', '', 'aab')", "[<aab>,<b>,U,<>]"},
        {"ex('(?=(a))?x', '', 'x')", "[<x>,U]"},
        {"ex('(?!(a)b)(a)c', '', 'ac')", "[<ac>,U,<a>]"},
        {"ex('(?:(a)(b)?)*', '', 'aba')", "[<aba>,<a>,U]"},
        {"ex('(?<=(a)(b)?)c', '', 'ac')", "[<c>,<a>,U]"},
        {"ex('^(?:(\\\\d+)\\\\.)?(\\\\d+)$', '', '12')", "[<12>,U,<12>]"},
        {"ex('(x)?(?:(y)|z)\\\\1', '', 'z')", "[<z>,U,U]"},
        {"ex('(a)|\\\\1b', '', 'b')", "[<b>,U]"},
        // Captures set while an earlier start position failed are unset at the one that matches.
        {"ex('(?:(a)|b)(?!x)c', '', 'axbc')", "[<bc>,U]"},
        {"ex('(a)(?=(x))|z', '', 'aaz')", "[<z>,U,U]"},
        {"ex('(a)\\\\1|(b)', '', 'ab')", "[<b>,U,<b>]"},
        {"ex('(?:(a)(b)?)+c|d', '', 'abad')", "[<d>,U,U]"},
        {"ex('(?<=(a))b|(?=(c))d|e', '', 'acbe')", "[<e>,U,U]"},
        {"ex('((a)|(b))+x|y', 'g', 'abay')", "[<y>,U,U,U]"},
        {"ex('(?:(a)|(b))*?\\\\2z|q', '', 'abq')", "[<q>,U,U]"},
        // A group closed on every iteration of a long loop fits the frame stack.
        {"/(a)*/.exec('a'.repeat(2500))[0].length", "2500"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

// A replace or split loop keeps its pattern's plan from the exec memo while it runs: a replacer
// that scans with the same pattern, or collects, works on a plan of its own.
TEST_F(RegExpTest, LoopPlanHeldAcrossReplacerCalls) {
    static const char* const cases[][2] = {
        {"'a b  c'.replace(/\\s+/g, function () { return 'x y'.split(/\\s+/).join('') + /\\s+/.exec('q ').index; })",
         "axy1bxy1c"},
        {"'a.b/c'.replace(/[\\/.]/g, function () { return 'u.v'.split(/[\\/.]/).length; })", "a2b2c"},
        {"(function () { var o = ''; for (var k = 0; k < 3; k++) o += ' a b '.replace(/^\\s+|\\s+$/g, function () { "
         "var a = []; for (var i = 0; i < 3000; i++) a.push({i: i}); return ' p '.replace(/^\\s+|\\s+$/g, '') + "
         "a.length; }); return o; })()",
         "p3000a bp3000p3000a bp3000p3000a bp3000"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

// A scan passes over start positions whose unit cannot begin a match: each case needs the unit
// set of a pattern to hold every way a match can begin.
TEST_F(RegExpTest, StartPositionsPassedOverStillFindEveryMatch) {
    static const char* const cases[][2] = {
        {"'xk'.search(/K/i) + ',' + 'xK'.search(/k/i) + ',' + 'x\\u00c9'.search(/\\u00e9/i)", "1,1,1"},
        {"'x\\u00c0'.search(/[\\u00e0-\\u00ff]/i) + ',' + 'x\\u0178'.search(/\\u00ff/i)", "1,1"},
        {"'x\\u{1F600}'.search(/\\u{1F600}/u) + ',' + 'x\\u{1F600}'.search(/[\\u{1F000}-\\u{1FFFF}]/u)", "1,1"},
        {"'ab'.search(/(?<=a)b/) + ',' + 'a\\nb'.search(/^b/m) + ',' + 'aaay'.search(/x*y/)", "1,2,3"},
        {"'cb'.search(/(a)|b/) + ',' + 'ab'.search(/b|(?:)/) + ',' + 'xaa'.search(/(a)\\1/)", "1,0,1"},
        {"'x-'.search(/[^a-z]/) + ',' + 'xy'.search(/(?:x|)y/) + ',' + 'ab'.search(/(?:a{0})b/)", "1,0,1"},
        {"/b/y.exec('ab') === null", "true"},
        // Anchored at ^: only position 0 is tried, unless an alternative or the m flag says otherwise.
        {"'xb'.search(/^a|b/) + ',' + 'xb'.search(/(^a)|(?:^b)/) + ',' + 'x\\na'.search(/^a/m)", "1,-1,2"},
        {"(function () { var r = /^a/g; r.lastIndex = 1; return r.exec('aa') + ',' + r.lastIndex; })()", "null,0"},
        {"'ab'.search(/(?:)^b/) + ',' + 'ab'.search(/(?=b)^b/) + ',' + 'ab'.search(/(?:^)*b/)", "-1,-1,1"},
        // A unit every match holds within a bounded distance of its start.
        {"'xx\"q'.search(/(^|[^\\\\])\"q/) + ',' + '\"q'.search(/(^|[^\\\\])\"q/) + ',' + 'x\\\\\"q'.search(/(^|[^\\\\])\"q/)",
         "1,0,-1"},
        {"'xxbbC'.search(/(a|bb)c/i) + ',' + 'xxaC'.search(/(?:a|bb){1,2}c/i) + ',' + 'xxac'.search(/(?:a|bb){1,2}d/)", "2,2,-1"},
        {"'aaab'.search(/a{0,2}b/) + ',' + 'aaab'.search(/a*b/) + ',' + 'abab'.replace(/.b/g, '-') + ',' + 'a\\u212a'.search(/.k/i)",
         "1,0,--,-1"},
        {"'xyz'.search(/(?<=y)z/) + ',' + 'xyzq'.search(/(?=y)..q/) + ',' + 'xxaab'.search(/(a)\\1b/)", "2,1,2"},
        // Units searched for a block at a time: every offset within and across the blocks, a
        // look-alike past 16 bits, and a candidate in the text's last units.
        {"(function () { var bad = []; for (var i = 0; i < 80; i++) { var t = 'x'.repeat(i) + 'ab' + 'x'.repeat(i % 37);"
         " if (t.search(/ab/) !== i || t.search(/[ab]b/) !== i || t.search(/b/) !== i + 1) bad.push(i); } return bad.join(); })()",
         ""},
        {"('\\u0161'.repeat(40) + 'a').search(/a|\\u{10061}/u) + ',' + ('y'.repeat(70) + 'qa').search(/qa/) + ','"
         " + 'y'.repeat(64).search(/q/)", "40,70,-1"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

// split, replace, match and test read the built-in exec's captures directly; a script exec in
// between takes the general path through match arrays. Both must answer the same.
TEST_F(RegExpTest, DirectCapturesAgreeWithMatchArrays) {
    const std::string cases =
        "var orig = RegExp.prototype.exec;\n"
        "function cases() { var big = 'ab '.repeat(3000); return [\n"
        "  'a1b22c'.split(/(\\d)/), 'a1b22c'.split(/(\\d)+/, 3), 'abc'.split(/(?:)/), ''.split(/x/),\n"
        "  'a  b\\nc'.split(/\\s+/), 'x\\ud834\\udf06y'.split(/(?:)/u), '\\ud834\\udf06'.split(/\\udf06/u),\n"
        "  'aXbXc'.split(/(x)?X/), big.split(/ /).length, 'abc'.split(/$/), 'abc'.split(/^/m),\n"
        "  'xaxbx'.replace(/x/g, 'ks'), 'xaxbx'.replace(/x/, '-'), 'abc'.replace(/(?:)/g, '.'),\n"
        "  'a1b2'.replace(/(\\d)|(z)/g, function (m, a, b, p, s) { return [m, a, b, p, s.length].join(':'); }),\n"
        "  'x\\ud834\\udf06'.replace(/(?:)/gu, '_'), 'aaa'.replace(/a*?/g, '<>'),\n"
        "  'a1b22'.match(/\\d/g), 'abc'.match(/(?:)/g), 'abc'.match(/z/g), /b/.test('abc'), /z/.test('abc'),\n"
        "  (function () { var r = /a/g; r.lastIndex = 2; return [r.test('aaa'), r.lastIndex, r.test('aaa'), r.lastIndex]; })(),\n"
        "]; }\n"
        "var direct = JSON.stringify(cases());\n"
        "RegExp.prototype.exec = function (s) { return orig.call(this, s); };\n"
        "var general = JSON.stringify(cases());\n"
        "print(direct === general ? 'same' : direct + '\\n' + general);\n";
    EXPECT_EQ(run(cases), "same\n");
}

// A pattern of one character or class whose start units are exactly what it takes matches at
// each such unit without a matcher call: case variants, classes of two units, ends of the text.
TEST_F(RegExpTest, SingleUnitPatterns) {
    static const char* const cases[][2] = {
        {"'a.b/c.'.split(/[\\/.]/).join('|') + ',' + '/x/'.split(/[\\/.]/).length", "a|b|c|,3"},
        {"'aAbA'.split(/a/i).join('|') + ',' + 'xXyx'.replace(/x/gi, '-') + ',' + 'q.r..'.match(/[.]/g).length",
         "||b|,--y-,3"},
        {"(function () { var m = /[ab]/.exec('xxb'); return m.index + m[0] + ',' + /[ab]/g.exec('cc'); })()",
         "2b,null"},
        {"(function () { var r = /[\\-z]/g, o = []; var s = 'a-z\\u012d\\u017a'; while (r.test(s)) o.push(r.lastIndex); "
         "return o.join(); })()",
         "2,3"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, ExecAndLastIndex) {
    static const char* const cases[][2] = {
        {"(function () { var r = /a/; r.lastIndex = { valueOf() { throw 1; } }; return r.exec('a')[0]; })()", "a"},
        {"(function () { var r = /a/g; r.lastIndex = 5; return r.exec('a') + ',' + r.lastIndex; })()", "null,0"},
        {"(function () { var r = /b/y; return r.exec('ab') + ',' + r.lastIndex; })()", "null,0"},
        {"(function () { var r = /(?:)/g; return show(r.exec('')) + r.lastIndex; })()", "[<>]0"},
        {"(function () { var r = /\\udc00/u; return r.exec('\\ud800\\udc00'); })()", "null"},
        {"(function () { var m = /(?<a>x)(y)(?<b>z)?/d.exec('-xy'); return m.index + ',' + m.input + ',' + "
         "m.groups.a + ',' + m.groups.b + ',' + m.indices.join(';') + ',' + m.indices[3]; })()",
         "1,-xy,x,undefined,1,3;1,2;2,3;,undefined"},
        {"Object.getPrototypeOf(/(?<a>x)/.exec('x').groups)", "null"},
        // A scan the budget ended leaves lastIndex as it was.
        {"(function () { var r = /(a+)+b/g; r.lastIndex = 3; return err(() => r.exec('a'.repeat(30))) + ',' + r.lastIndex; })()",
         "RangeError: Regular expression too complex,3"},
        {"(function () { var r = /a/; r.exec = () => 3; return err(() => r[Symbol.match]('a')); })()",
         "TypeError: exec must answer an object or null"},
        {"err(() => RegExp.prototype.exec.call({}, 'a'))", "TypeError: the receiver is not a regular expression"},
        {"(function () { var r = /a/; r.exec = () => null; return r.test('a'); })()", "true"},
        {"(function () { var o = {}, seen = []; ['global','ignoreCase','multiline','sticky','unicode','dotAll',"
         "'hasIndices','unicodeSets'].forEach(function (k) { Object.defineProperty(o, k, { get() { seen.push(k); "
         "return false; } }); }); o.exec = () => null; RegExp.prototype[Symbol.search].call(o, 'x'); "
         "return seen.join(' '); })()",
         "global ignoreCase multiline sticky unicode dotAll hasIndices"},
        // lastIndex read and written in place when it is a plain number, and through the full
        // conversion and Set otherwise.
        {"(function () { var r = /a/g, o = []; for (var v of [1, 1.7, -3, '2', 2 ** 40, NaN]) { r.lastIndex = v; "
         "var m = r.exec('aaa'); o.push(m && m.index, r.lastIndex); } return o.join(); })()",
         "1,2,1,2,0,1,2,3,,0,0,1"},
        {"(function () { var r = /a/g, n = 0; r.lastIndex = { valueOf() { n++; return 1; } }; var m = r.exec('aa'); "
         "return m.index + ',' + r.lastIndex + ',' + n; })()",
         "1,2,1"},
        {"(function () { var r = /a/g; Object.defineProperty(r, 'lastIndex', { value: 1, writable: false }); "
         "return err(() => r.exec('aa')) + '|' + r.lastIndex + '|' + err(() => r.exec('b')); })()",
         "TypeError: Cannot assign to read only property lastIndex|1|TypeError: Cannot assign to read only property lastIndex"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, LastIndexFoundWhereverItsTableKeepsIt) {
    // lastIndex is read from the first slot of the key order; tables grown, rebuilt by deletes or
    // holding private members keep it there, and a frozen or redefined one keeps its rules.
    static const char* const cases[][2] = {
        {"(function () { var r = /a/g; for (var i = 0; i < 40; i++) r['p' + i] = i; r.lastIndex = 1; "
         "var m = r.exec('aaa'); return m.index + ',' + r.lastIndex + ',' + Object.keys(r).length; })()",
         "1,2,40"},
        {"(function () { var r = /a/g; for (var i = 0; i < 20; i++) r['p' + i] = i; "
         "for (var i = 0; i < 20; i++) delete r['p' + i]; r.lastIndex = 2; r.q = 1; "
         "return r.exec('aaa').index + ',' + r.lastIndex + ',' + Object.getOwnPropertyNames(r).join(); })()",
         "2,3,lastIndex,q"},
        {"(function () { class R extends RegExp { #p = 7; x = 1; } "
         "var r = new R('a', 'y'); r.lastIndex = 1; var m = r.exec('aa'); "
         "return m.index + ',' + r.lastIndex + ',' + Object.keys(r).join(); })()",
         "1,2,x"},
        {"(function () { var r = Object.freeze(/a/g); return err(() => r.exec('a')) + '|' + "
         "err(() => 'a'.replace(r, 'b')) + '|' + r.lastIndex; })()",
         "TypeError: Cannot assign to read only property lastIndex|"
         "TypeError: Cannot assign to read only property lastIndex|0"},
        {"(function () { var r = /a/g; Object.defineProperty(r, 'lastIndex', { value: 2 }); "
         "var m = r.exec('aaa'); return m.index + ',' + r.lastIndex + ',' + 'aaa'.replace(r, 'b') + ',' + "
         "r.lastIndex; })()",
         "2,3,bbb,0"},
        {"(function () { var r = /a/y; r.lastIndex = 1; var s = r[Symbol.split]('aXa'); "
         "return s.join('|') + ',' + r.lastIndex; })()",
         "|X|,1"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, SubjectsAndTemplatesThatAreNoStringsAreConverted) {
    static const char* const cases[][2] = {
        {"/2/.exec(123)[0] + /ul/.test(null) + /nd/.exec(undefined).index", "2true1"},
        {"(function () { var n = 0, o = { toString() { n++; return 'xax'; } }; "
         "return /a/[Symbol.replace](o, 7) + 'xax'.replace(/a/g, { toString() { n++; return '$&$&'; } }) + n; })()",
         "x7xxaax2"},
        {"String.prototype.replace.call(1221, /2/g, 3) + String.prototype.match.call(true, /u/)[0]", "1331u"},
        {"'a1b'.replace('1', 2) + 'a1b'.replaceAll(1, { toString() { return '-'; } })", "a2ba-b"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, ConstructorAndGetters) {
    static const char* const cases[][2] = {
        {"RegExp.prototype.source + ',' + RegExp.prototype.flags + ',' + RegExp.prototype.global", "(?:),,undefined"},
        {"new RegExp('a/b').source + ' ' + /[/]/.source + ' ' + /\\//.source + ' ' + new RegExp('\\n').source",
         "a\\/b [/] \\/ \\n"},
        {"new RegExp('').toString()", "/(?:)/"},
        {"new RegExp('a', 'yusmigd').flags + ' ' + new RegExp(/a/ysg).flags", "dgimsuy gsy"},
        {"(function () { var r = /a/g; return (RegExp(r) === r) + ',' + (new RegExp(r) === r) + ',' + "
         "(RegExp(r, 'g') === r) + ',' + new RegExp(r).flags; })()",
         "true,false,false,g"},
        {"new RegExp(undefined).source + ',' + new RegExp(null).source", "(?:),null"},
        {"err(() => Object.getOwnPropertyDescriptor(RegExp.prototype, 'flags').get.call({}))",
         "TypeError: the receiver is not a regular expression"},
        {"RegExp.prototype.toString.call({ source: 'x', flags: 'y' })", "/x/y"},
        {"(function () { var d = Object.getOwnPropertyDescriptor(RegExp.prototype, 'global'); return d.get.name + "
         "d.get.length + d.configurable + d.enumerable + d.set; })()",
         "global0truefalseundefined"},
        {"RegExp.prototype[Symbol.replace].length + RegExp.prototype[Symbol.replace].name + "
         "RegExp.prototype[Symbol.split].length",
         "2[Symbol.replace]2"},
        {"Object.prototype.toString.call(RegExp.prototype)", "[object Object]"},
        {"(function () { var d = Object.getOwnPropertyDescriptor(RegExp, 'prototype'); return d.writable + ',' + "
         "d.enumerable + ',' + d.configurable + ',' + (RegExp.prototype.constructor === RegExp); })()",
         "false,false,false,true"},
        {"RegExp[Symbol.species] === RegExp", "true"},
        {"Object.keys(String.prototype).indexOf('split')", "-1"},
        {"(function () { var d = Object.getOwnPropertyDescriptor(/x/, 'lastIndex'); return d.writable + ',' + "
         "d.enumerable + ',' + d.configurable; })()",
         "true,false,false"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, ProtocolMethods) {
    static const char* const cases[][2] = {
        {"'abc'.match(/x/g)", "null"},
        {"(function () { var r = /(?:)/g; var m = r[Symbol.match]('ab'); return m.length + ',' + r.lastIndex; })()",
         "3,0"},
        {"(function () { var r = /a/; r.lastIndex = -5; var i = r[Symbol.search]('xa'); return i + ',' + "
         "(r.lastIndex === 0); })()",
         "1,true"},
        {"(function () { var r = /a/; r.lastIndex = '3'; r[Symbol.search]('xa'); return typeof r.lastIndex + "
         "r.lastIndex; })()",
         "number3"},
        {"show('a,b,,c'.split(/,/))", "[<a>,<b>,<>,<c>]"},
        {"show('a,b,,c'.split(/,/, 2))", "[<a>,<b>]"},
        {"show(''.split(/x/)) + show(''.split(/(?:)/))", "[<>][]"},
        {"show('a1b'.split(/(1)|(2)/))", "[<a>,<1>,U,<b>]"},
        {"'\\u{1F600}'.split(/(?:)/u).length + ',' + '\\u{1F600}'.split(/(?:)/).length", "1,2"},
        {"(function () { var seen = []; var r = /a/g; 'aaa'.replace(r, function () { seen.push(r.lastIndex); "
         "return 'b'; }); return seen.join(); })()",
         "0,0,0"},
        {"'abc'.replace(/b/, '[$$|$&|$`|$\\'|$0|$00|$01|$1|$2]')", "a[$|b|a|c|$0|$00|$01|$1|$2]c"},
        {"'abc'.replace(/(b)/, '$01$12$2')", "abb2$2c"},
        {"'abc'.replace(/(?<x>b)(?<y>z)?/, '[$<x>|$<y>|$<x]')", "a[b||$<x]c"},
        {"'abc'.replace(/(b)/, '$<x>')", "a$<x>c"},
        {"(function () { var r = /./g, n = 0; r.exec = function () { return ++n == 1 ? { index: 3, length: 1, 0: 'd' }"
         " : n == 2 ? { index: 1, length: 1, 0: 'b', } : null; }; return r[Symbol.replace]('abcde', 'X'); })()",
         "abcXX"},
        {"(function () { var it = 'a1b2'.matchAll(/\\d/g); it.next(); it.next(); it.next(); "
         "return JSON.stringify(it.next()); })()",
         "{\"done\":true}"},
        {"(function () { var r = /\\d/g; r.lastIndex = 2; var all = [...'1a2b3'.matchAll(r)]; return all.length + ',' "
         "+ r.lastIndex; })()",
         "2,2"},
        {"err(() => RegExp.prototype[Symbol.matchAll].call(/a/g, 'a').next.call({}))",
         "TypeError: next called on a foreign object"},
        {"Object.prototype.toString.call('a'.matchAll(/a/g))", "[object RegExp String Iterator]"},
        {"err(() => RegExp.prototype[Symbol.match].call(1, 'a'))", "TypeError: the receiver is not an object"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, StringMethods) {
    static const char* const cases[][2] = {
        {"err(() => String.prototype.match.call(null, { [Symbol.match]() { return 1; } }))",
         "TypeError: String.prototype method on undefined or null"},
        {"err(() => 'a'.replaceAll(/a/, 'b'))", "TypeError: this method needs a global regular expression"},
        {"err(() => 'a'.matchAll(/a/))", "TypeError: this method needs a global regular expression"},
        {"'a'.replaceAll({ [Symbol.replace]() { return 'own'; } }, 'b')", "own"},
        {"(function () { var r = /a/g; Object.defineProperty(r, 'flags', { value: '' }); return 'aa'.replaceAll(r, "
         "'b'); })()",
         "bb"},
        {"'abc'.replace('', 'x') + ' ' + 'abc'.replaceAll('', 'x')", "xabc xaxbxcx"},
        {"(function () { var a; 'abc'.replace('b', function () { 'use strict'; a = [this, ...arguments]; return ''; }); "
         "return a.join(); })()",
         ",b,1,abc"},
        {"'abc'.replace('b', '$&$&$1')", "abb$1c"},
        {"show('abc'.match('b')) + show('abc'.match())", "[<b>][<>]"},
        {"[...'a.b.'.matchAll('\\\\.')].length", "2"},
        {"'xa.b'.search('.')", "0"},
        {"(function () { var save = RegExp.prototype[Symbol.match]; RegExp.prototype[Symbol.match] = () => 'own';"
         " var r = 'abc'.match('b')[0]; RegExp.prototype[Symbol.match] = save; return r; })()",
         "b"},
        {"(function () { var save = RegExp.prototype.exec; RegExp.prototype.exec = () => null;"
         " var r = 'abc'.match('b'); RegExp.prototype.exec = save; return r; })()",
         "null"},
        {"(function () { var c = 0; var r = 'ab'.split({ toString() { c++; return 'a'; } }, 0); return r.length + ',' "
         "+ c; })()",
         "0,0"},
        {"show('ab'.split()) + show(''.split('')) + show(''.split('x')) + show('ab'.split('abc'))",
         "[<ab>][][<>][<ab>]"},
        {"show('a1b22c'.split('2'))", "[<a1b>,<>,<c>]"},
        // A primitive pattern never brings a symbol method, even one its prototype carries.
        {"(function () { var c = 0; Number.prototype[Symbol.split] = () => { c++; return []; };"
         " String.prototype[Symbol.replace] = () => { c++; return ''; };"
         " Boolean.prototype[Symbol.search] = () => { c++; return -2; };"
         " var r = show('a1b'.split(1)) + 'abc'.replace('b', 'x') + 'atrue'.search(true);"
         " delete Number.prototype[Symbol.split]; delete String.prototype[Symbol.replace];"
         " delete Boolean.prototype[Symbol.search]; return r + c; })()",
         "[<a>,<b>]axc10"},
        {"'q'.split(Object.assign(Object(1), { [Symbol.split](s, l) { return s + l; } }), 3)", "q3"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

// Faults found in the design, each with the fixture that showed it.
TEST_F(RegExpTest, ManyGroupsGetAVectorOfTheirSize) {
    EXPECT_EQ(run("var s = ''; for (var i = 0; i < 300; i++) s += '(a)';"
                  "var m = new RegExp(s).exec('a'.repeat(300)); print(m.length, m[300], m.index)"),
              "301 a 0\n");
    EXPECT_EQ(run("var s = ''; for (var i = 0; i < 100; i++) s += '(?<g' + i + '>b)';"
                  "print(new RegExp(s).exec('b'.repeat(100)).groups.g99)"),
              "b\n");
}

// Groups numbered past the first few dozen: an iteration starts with every group inside it unset,
// and a lookaround that fails (or a negative one) leaves its groups unset.
TEST_F(RegExpTest, HighGroupsAreClearedByIterationsAndLookarounds) {
    const std::string fns =
        "function hi(p, s, i) { var m = new RegExp(p).exec(s); return m === null ? 'null' : "
        "m.length + ':' + (m[i] === undefined ? 'U' : '<' + m[i] + '>'); }\n"
        "var G34 = '()'.repeat(34), T5 = '()'.repeat(5), G39 = '()'.repeat(39);\n";
    static const char* const cases[][2] = {
        {"hi(G34 + '(?:(a)|b)*' + T5, 'ab', 35)", "41:U"},
        {"hi(G34 + '(?:(a)|b)*' + T5, 'ba', 35)", "41:<a>"},
        {"hi(G34 + '((a)|b)+' + T5, 'ab', 36)", "42:U"},
        {"hi(G34 + '(?:(a)|b)*?c' + T5, 'abc', 35)", "41:U"},
        // Back-references to high groups see the iteration's own captures.
        {"hi(G34 + '(?:(a)|b)*\\\\35', 'ab', 0)", "36:<ab>"},
        {"hi(G34 + '(a)\\\\35' + T5, 'aa', 0)", "41:<aa>"},
        {"hi(G34 + '(?:(a)|(b)\\\\35)+' + T5, 'abab', 0)", "42:<abab>"},
        {"hi(G39 + '(?:(?=(a)c)|a)+\\\\40b', 'aab', 0)", "41:<aab>"},
        // A lookahead that holds but whose continuation fails; one that holds and is kept.
        {"hi(G39 + '(?:(?=(?:(a))+)ab|a)', 'ac', 40)", "41:U"},
        {"hi(G39 + '(?:(?=(?:(a))+)ab|a)', 'ab', 40)", "41:<a>"},
        {"hi(G39 + '(?=(a))a', 'a', 40)", "41:<a>"},
        {"hi(G39 + '.(?:(?<=(a))b|c)', 'ac', 40)", "41:U"},
        // Negative lookarounds whose bodies match, and one whose body fails.
        {"hi(G39 + '(?:(?!(?:(a))+b)|a)b', 'ab', 40)", "41:U"},
        {"hi(G39 + '.(?:(?<!(a))|c)', 'ac', 40)", "41:U"},
        {"hi(G39 + '(?!(a)b)a', 'ac', 40)", "41:U"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(fns + "print(" + c[0] + ")"), std::string(c[1]) + "\n") << c[0];
}

// Thousands of groups inside one loop: the captures an iteration keeps go on the frame stack, so
// a pattern gets an exact answer or the budgets' no-match, never a crash.
TEST_F(RegExpTest, LoopsOverThousandsOfGroupsStayExactOrInBudget) {
    const std::string fns =
        "function hi(p, s, i) { var m = new RegExp(p).exec(s); return m === null ? 'null' : "
        "m.length + ':' + (m[i] === undefined ? 'U' : '<' + m[i] + '>'); }\n"
        "var alt = '(?:' + '(c)|'.repeat(4998) + '(a)|(b))*';\n";
    static const char* const cases[][2] = {
        {"hi(alt, 'ab', 4999)", "5001:U"},
        {"hi(alt, 'ab', 5000)", "5001:<b>"},
        {"hi(alt, 'aab', 0)", "5001:<aab>"},
        {"hi('(?:' + '(a)|'.repeat(4999) + '(b))*', 'abab', 5000)", "5001:<b>"},
        {"hi('(?:' + '(a)|'.repeat(4999) + '(b))*', 'abab', 1)", "5001:U"},
        // Every group closes on every iteration: the frame stack runs out, the match throws.
        {"err(() => hi('(?:' + '()'.repeat(5000) + 'a)*b', 'a'.repeat(1000) + 'b', 0))", "RangeError: Regular expression too complex"},
        {"hi('(?=' + '(a)'.repeat(3000) + ')', 'a'.repeat(3000), 3000)", "3001:<a>"},
        {"hi('(?:(?!' + '(a)'.repeat(3000) + ')|a)', 'a'.repeat(3000), 3000)", "3001:U"},
        {"hi('(?:(?!' + '(a)'.repeat(3000) + ')|a)', 'a'.repeat(3000), 0)", "3001:<a>"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(fns + "print(" + c[0] + ")"), std::string(c[1]) + "\n") << c[0];
}

TEST_F(RegExpTest, DeepNestingIsASyntaxError) {
    EXPECT_EQ(run("print(err(() => new RegExp('('.repeat(100000) + ')'.repeat(100000))))"),
              std::string(NOT_COMPILE) + "\n");
    EXPECT_EQ(run("print(err(() => new RegExp('(?:'.repeat(100000))))"), std::string(NOT_COMPILE) + "\n");
    EXPECT_EQ(run("print(new RegExp('('.repeat(200) + 'a' + ')'.repeat(200)).exec('a').length)"), "201\n");
}

TEST_F(RegExpTest, MatchNearTheStackEndThrowsRangeError) {
    // A long chain of alternations recurses once per alternation, so only the depth budget and
    // the native stack bound it (a chain of groups takes frames of the frame stack instead).
    // With the depth budget raised (as the window does) and no stack budget set, the match must
    // stop at the interpreter's stack reserve with its RangeError after deep script recursion,
    // never past the guard page.
    const int64_t saved = regexp::depth_budget();
    regexp::set_depth_budget(100000000);
    interp::ctx_set_max_depth(h->realm, 10000000);
    EXPECT_EQ(run("var p = new RegExp('(?:a|b)'.repeat(100000)), t = 'a'.repeat(100000);"
                  "var seen = {};"
                  "function deep(n) { try { return deep(n + 1); } catch (e) {"
                  "  try { seen[p.test(t)] = 1; } catch (f) { seen[f.name + ' ' + f.message] = 1; } return n; } }"
                  "deep(0); print(Object.keys(seen).join())"),
              "RangeError Maximum call stack size exce\n");
    regexp::set_depth_budget(saved);
    // Within the budgets a chain this long runs out of frames: the page is told so.
    EXPECT_EQ(run("print(err(() => new RegExp('(?:a)'.repeat(100000)).test('a'.repeat(100000))))"),
              "RangeError: Regular expression too complex\n");
    EXPECT_EQ(run("print(err(() => new RegExp('(?:a|b)'.repeat(100000)).test('a'.repeat(100000))))"),
              "RangeError: Regular expression too complex\n");
    // A chain of single characters is taken without recursion.
    EXPECT_EQ(run("print(new RegExp('a'.repeat(400000)).test('a'.repeat(400000)))"), "true\n");
}

}  // namespace

TEST_F(RegExpTest, ObjectsOfOneTextShareTheirPatternOnly) {
    // Literals evaluated in a loop share one compiled pattern; each object keeps its own state,
    // and texts or flags that differ (or a failing text) never take another's pattern.
    static const char* const cases[][2] = {
        {"(() => { var a = []; for (var i = 0; i < 3; i++) { var r = /(a)(b)?/g; r.lastIndex = i; a.push(r.exec('abab') + ''); } "
         "return a.join(' '); })()",
         "ab,a,b ab,a,b ab,a,b"},
        {"[/ab/i.test('AB'), /ab/.test('AB'), new RegExp('ab', 'i').test('aB'), new RegExp('ab').test('aB')].join()",
         "true,false,true,false"},
        {"[new RegExp('(?<x>a)').exec('a').groups.x, new RegExp('(?<y>a)').exec('a').groups.y, "
         "new RegExp('(a)').exec('a').groups].join()",
         "a,a,"},
        {"err(() => new RegExp('(')) + ' ' + err(() => new RegExp('('))",
         "SyntaxError: the regular expression does not compile SyntaxError: the regular expression does not compile"},
        {"(() => { var r = [new RegExp('\\\\u{41}', 'u'), new RegExp('\\\\u{41}')]; return r[0].test('A') + ',' + r[1].test('uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu'); })()",
         "true,true"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
    EXPECT_EQ(run("var r = []; for (var i = 0; i < 5; i++) { r.push(/x/); } print(r[0] !== r[1] && r[0].source === 'x')"),
              "true\n");
}

TEST_F(RegExpTest, GlobalLoopsWithoutLastIndexTrafficAgreeWithExec) {
    // Required runs of units found near the start, empty matches, sticky, a lastIndex that cannot
    // be written and one left over from before.
    static const char* const cases[][2] = {
        {"'xaab\"aabc aabc'.replace(/(^|x)aabc/g, '#')", "xaab\"aabc aabc"},
        {"'aaab aab ab'.replace(/a?aab/g, '#')", "# # ab"},
        {"'\"\"\\\\/Qngr(12)\\\\/\" \"\\\\/Qngr(7)\\\\/\"'.replace(/(^|[^\\\\])\\\"\\\\\\/Qngr\\((-?[0-9]+)\\)\\\\\\/\\\"/g, "
         "'<$2>')",
         "<12><7>"},
        {"'abcabcab'.replace(/(?:)/g, '-')", "-a-b-c-a-b-c-a-b-"},
        {"'\\u{1F600}x'.replace(/(?:)/gu, '-').length", "6"},
        {"'aaXaa'.replace(/a/gy, 'b')", "bbXaa"},
        {"err(() => { var r = /a/g; Object.defineProperty(r, 'lastIndex', {writable: false}); return 'aa'.replace(r, 'b'); })",
         "TypeError: Cannot assign to read only property lastIndex"},
        {"(function () { var r = /a/g; r.lastIndex = 5; var x = 'aXa'.replace(r, 'b'); return x + r.lastIndex; })()", "bXb0"},
        {"(function () { var r = /a/g; r.lastIndex = 5; var x = 'aXa'.match(r); return x + r.lastIndex; })()", "a,a0"},
        {"'abAB'.replace(/ab/gi, '.') + 'abab'.match(/ba/g)", "..ba"},
        {"'NQ_VNQ_VQ'.replace(/NQ_VQ/g, '!') + 'NQ_V'.replace(/NQ_VQ/g, '!')", "NQ_V!NQ_V"},
        // Nothing replaced or split: the text itself, which later appends leave as it was.
        {"(function () { var s = 'abc'; var r = s.replace(/x/g, 'y'), t = s.replace(/x/, f => f), u = s.split(/x/)[0]; "
         "r += '1'; t += '2'; u += '3'; return [s, r, t, u, 'ab'.replace(/(?:)/, '')].join(); })()",
         "abc,abc1,abc2,abc3,ab"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

// A global replace by a function execs once a match with script between: a pattern without groups
// goes on from the plan the last exec left. Matches at the end, case folding, surrogates, sticky
// and a replacer that collects and scans.
TEST_F(RegExpTest, ReplacerLoopsGoOnFromTheLastPlan) {
    static const char* const cases[][2] = {
        {"'xoxoo'.replace(/o/g, (m, p) => p) + 'abab'.replace(/b/g, (m, p) => p)", "x1x34a1a3"},
        {"'abcXabcabc'.replace(/abc/g, (m, p) => '[' + p + ']') + 'xyzab'.replace(/ab/g, (m, p) => '<' + p + '>')",
         "[0]X[4][7]xyz<3>"},
        {"'a  b\\t\\tc d'.replace(/\\s+/g, (m, p) => p + '' + m.length) + '|' + 'ab cd'.replace(/\\b\\w+\\b/g, (m, p) => p)",
         "a12b42c71d|0 3"},
        {"'aAba'.replace(/a/gi, (m, p) => p) + 'aAba'.replace(/[a]+/gi, (m, p) => p)", "01b30b3"},
        {"'\\u{1F600}a\\u{1F600}'.replace(/./gu, (m, p) => p + ',') + '\\u{1F600}a'.replace(/./g, (m, p) => p)",
         "0,2,3,012"},
        {"'ooxoo'.replace(/o/gy, (m, p) => p) + 'ooxoo'.replace(/o+/gy, (m, p) => p)", "01xoo0xoo"},
        {"'oxo'.replace(/o/g, function (m, p) { var a = []; for (var i = 0; i < 3000; i++) a.push({i: i}); "
         "return 'ooo'.match(/o/g).length + '' + p; })",
         "30x32"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

// A global replace by a function (or one that reads the match arrays) execs to the last, failing
// match before the first replacer call: a replacer sees lastIndex 0, and what it does to lastIndex
// or the pattern changes neither which matches are replaced nor the count of calls.
TEST(RegExpTiers, GlobalReplaceCollectsTheMatchesBeforeTheReplacer) {
    static const tier_cases::Case cases[] = {
        {"reset", "var re = /a/g, n = 0; var r = 'aaaa'.replace(re, function (m, i) { if (++n > 10) throw 1; "
                  "re.lastIndex = 0; return 'b'; }); print(r, n);", "bbbb 4\n"},
        {"seen", "var c = [], re = /./g; 'abc'.replace(re, function (m) { c.push(re.lastIndex); return m; }); "
                 "print(c.join(), re.lastIndex);", "0,0,0 0\n"},
        {"far", "var s = [], re = /b/g; var r = 'abcb'.replace(re, function (m, i) { s.push(i); re.lastIndex = "
                "100; return ''; }); print(r, s.join(), re.lastIndex);", "ac 1,3 100\n"},
        {"group", "var re = /(a)/g; print('aXa'.replace(re, function (m, a, i) { re.lastIndex = 0; return '[' + "
                  "a + i + ']'; }));", "[a0]X[a2]\n"},
        {"named", "var re = /(?<x>a)/g; print('aXa'.replace(re, function (m, a, i, s, g) { re.lastIndex = 0; "
                  "return g.x + i; }), re.lastIndex);", "a0Xa2 0\n"},
        {"renew", "var re = /a/g, f = []; print('aba'.replace(re, function (m, i) { f.push(re.flags); re = new "
                  "RegExp('b', 'y'); return i; }), f.join(), re.lastIndex);", "0b2 g,y 0\n"},
        {"throws", "var re = /a/g, k = 0; try { 'aaa'.replace(re, function () { if (++k == 2) throw 7; return "
                   "'x'; }); } catch (e) { print(e, k, re.lastIndex); }", "7 2 0\n"},
        {"collects", "print('a1b2c3'.replace(/([a-z])(\\d)/g, function (m, l, d, i) { var a = []; for (var k = 0; "
                     "k < 3000; k++) a.push({k: k}); return d + l + i; }));", "1a02b23c4\n"},
        {"unicode", "var re = /(?:)/gu, p = []; var r = '\\u{1F600}x'.replace(re, function (m, i) { p.push(i); "
                    "re.lastIndex = 0; return '-'; }); print(p.join(), r.length);", "0,2,3 6\n"},
        {"exec", "var log = [], re = /b/g; re.exec = function (s) { var r = RegExp.prototype.exec.call(this, s); "
                 "log.push('e' + (r ? r.index : '-')); return r; }; print('abab'.replace(re, function (m, i) { "
                 "log.push('r' + i); return 'B'; }), log.join());", "aBaB e1,e3,e-,r1,r3\n"},
        {"sealed", "var re = /a/g; print('aaa'.replace(re, function (m, i) { if (i == 0) { re.exec = function () { "
                   "throw 9; }; Object.defineProperty(re, 'lastIndex', { value: 7, writable: false }); } return i; "
                   "}), re.lastIndex);", "012 7\n"},
        {"all", "var re = /a/g, n = 0; print('aaa'.replaceAll(re, function () { n++; re.lastIndex = 0; return 'b'; "
                "}), n);", "bbb 3\n"},
    };
    tier_cases::check_all(cases, true);
    tier_cases::check_all_stressed(cases);
}

// Ordinary patterns on subjects of 10^4 to 10^7 units answer as ECMA-262 says (answers as node
// gives them): loops over fixed-width groups run without a frame an iteration, the program's stacks
// grow, the step budget grows with the subject, and global loops go on past a million matches.
// A hostile pattern ends at once with the catchable RangeError, never a silent "no match".
TEST(RegExpTiers, LongSubjectsMatchAsShortOnesAndSpentBudgetsThrow) {
    static const tier_cases::Case cases[] = {
        {"fixed",
         "print(/^(ab)*$/.test('ab'.repeat(3000)), /^(ab)*$/.test('ab'.repeat(500000)), "
         "/^(?:ab)*$/.test('ab'.repeat(500000)), /^(ab)*$/.test('ab'.repeat(500000) + 'a'));",
         "true true true false\n"},
        {"captures",
         "var m = /^(a(b))*$/.exec('ab'.repeat(500000)); var n = /^(ab|cd)*a/.exec('abcd'.repeat(50000)); "
         "var o = /(ab|cd)*x/.exec('abcd'.repeat(50000) + 'abx'); print(m[0].length, m[1], m[2], "
         "n[0].length, n[1], o[0].length, o[1]);",
         "1000000 ab b 199997 cd 200003 ab\n"},
        {"chars",
         "print(/(a|b)*c/.test('ab'.repeat(500000) + 'c'), /(a|b)*c/.exec('ab'.repeat(5000) + 'c')[1]);",
         "true b\n"},
        {"digits",
         "var d = '123,'.repeat(250000); print(/^(?:\\d+,)*\\d+$/.test('123,'.repeat(2500) + '9'), "
         "/^(?:\\d+,)*\\d+$/.test(d + '9'), /^(?:\\d+,)*\\d+$/.test(d));",
         "true true false\n"},
        {"spaces",
         "var m = /(\\s+\\S+)*$/.exec(' a'.repeat(100000)); var k = "
         "/((?:ab)+;)*x/.exec('abab;'.repeat(100000) + 'x'); print(m[0].length, m[1], k[0].length, k[1]);",
         "200000  a 500001 abab;\n"},
        {"ws",
         "var t = 'ab  cd\\t\\n'.repeat(1250000), r = t.replace(/\\s+/g, ' '); print(t.length, r.length, "
         "r.indexOf('  '), JSON.stringify(r.slice(-4)));",
         "10000000 7500000 -1 \" cd \"\n"},
        {"many",
         "var s = 'a,'.repeat(1500000); print(s.match(/a/g).length, s.replace(/a/g, 'b').indexOf('a'), "
         "s.replaceAll('a', 'bb').length, s.split(/,/).length, s.split(',').length, "
         "'x'.repeat(1500000).replaceAll('x', 'yz').length);",
         "1500000 -1 4500000 1500001 1500001 3000000\n"},
        {"calls",
         "var n = 0, r = 'ab'.repeat(1200000).replace(/b/g, function () { n++; return ''; }); print(n, "
         "r.length, r.indexOf('b'));",
         "1200000 1200000 -1\n"},
        {"hostile",
         "function e(f) { try { return f(); } catch (x) { return x.name + ': ' + x.message; } } "
         "print(e(() => /(x+x+)+y/.test('x'.repeat(40))), e(() => /(x+x+)+y/.test('x'.repeat(100000))), "
         "e(() => 'x'.repeat(50000).replace(/(?:x|xx)*y/g, '')));",
         "RangeError: Regular expression too complex RangeError: Regular expression too complex "
         "RangeError: Regular expression too complex\n"},
    };
    tier_cases::check_all(cases, true);
}

TEST_F(RegExpTest, DroppedReplaceResultsAnswerAfterACollection) {
    // Results of replaces the script drops at once are held by the memo past collections: the same
    // replaces answer with the same texts, also after a result was grown by concatenation, while
    // every allocation collects, and as the replaces with the memo off do.
    const std::string script =
        "var subs = [], out = [], re = /^\\s+|\\s+$/g, one = /b/;\n"
        "for (var i = 0; i < 60; i++) subs.push('  x' + i + 'b' + ' '.repeat(i % 4 + 1));\n"
        "for (var round = 0; round < 3; round++) {\n"
        "  var n = 0;\n"
        "  for (var i = 0; i < subs.length; i++) n += subs[i].replace(re, '').length + subs[i].replace(one, '').length;\n"
        "  $262.gc();\n"
        "  var r = subs[7].replace(re, ''), g = r + 'tail';\n"
        "  g += '!';\n"
        "  out.push(n, r, g, subs[7].replace(re, ''), subs[7].replace(one, 'B'), subs[59].replace(re, '-'));\n"
        "}\n"
        "print(out.join());\n";
    regexp::regexp_results(true);
    const std::string on = run(script);
    EXPECT_EQ(on, "670,x7b,x7btail!,x7b,  x7B    ,-x59b-,670,x7b,x7btail!,x7b,  x7B    ,-x59b-,670,x7b,x7btail!,x7b,  "
                  "x7B    ,-x59b-\n");
    regexp::regexp_results(false);
    EXPECT_EQ(on, run(script));
    regexp::regexp_results(true);
    gc::set_stress(1);
    EXPECT_EQ(on, run(script));
    gc::set_stress(0);
}

TEST_F(RegExpTest, KeptOutcomesOutliveACollectionOnlyWithTheirRecords) {
    // Scan and replace outcomes are kept past a collection while their subject, template and result
    // records live: texts kept answer as before, and texts made after the collection (of the same
    // lengths, often at the addresses of dropped ones) answer as the scans with the memo off do.
    const std::string setup =
        "function texts(p, q) { var a = []; for (var i = 0; i < 300; i++) a.push(p + i + q + 'zz'); return a; }"
        "var rs = [/(\\d+)(b)?/, /d/g, /^\\w(\\d)/, /z$/];"
        "function use(a) { var o = []; for (var i = 0; i < a.length; i++) for (var j = 0; j < rs.length; j++) {"
        "  rs[j].lastIndex = 0; var m = rs[j].exec(a[i]); o.push(m ? m.join('/') + m.index : 'null');"
        "  o.push(a[i].replace(rs[j], ''), rs[j].lastIndex, a[i].split(rs[j]).join('/'), a[i].split(rs[j], 1).length); }"
        "  return o.join(); }"
        "var keep = texts('k', 'b'), gone = texts('a', 'b'), first = use(keep); use(gone); gone = null;";
    ASSERT_EQ(run(setup + "print(first.length > 0)"), "true\n");
    gc::collect();
    const std::string after = "print(use(texts('c', 'd')) + '|' + (use(keep) === first))";
    const std::string kept = run(after);
    regexp::regexp_results(false);
    const std::string plain = run(after);
    regexp::regexp_results(true);
    size_t at = 0;
    while (at < kept.size() && at < plain.size() && kept[at] == plain[at]) at++;
    EXPECT_TRUE(kept == plain) << "first difference at " << at << ": " << kept.substr(at, 40);
    EXPECT_EQ(kept.substr(kept.size() > 6 ? kept.size() - 6 : 0), "|true\n");
    // A split answered again is an array of its own: changes to an earlier one do not show.
    static const char* const cases[][2] = {
        {"(function () { var s = 'a,b;c', r = /[,;]/, x = s.split(r); x.push('q'); x[0] = 'z'; x.length = 1; "
         "var y = s.split(r); return y.join() + '|' + y.length + '|' + s.split(r, 2).join() + '|' + s.split(/[,;]/).length; })()",
         "a,b,c|3|a,b|3"},
        {"(function () { var s = 'x1y22z', r = /(\\d)+/, a = s.split(r), b = s.split(r); "
         "return (a !== b) + '|' + b.join('/') + '|' + s.split(/\\d/u).join('/'); })()",
         "true|x/1/y/2/z|x/y//z"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, RealmsInTurnGetTheirOwnKeys) {
    // Realms made one after another (often at a former one's address once it is collected) each
    // name the match array's properties with keys of their own.
    for (int i = 0; i < 12; i++) {
        js_host::host_close(h);
        gc::collect();
        h = js_host::host_open(0);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        // A different set of names interned first in each realm moves the keys' ids around.
        std::string warm;
        for (int j = 0; j < i; j++) warm += "var v" + std::to_string(i) + "_" + std::to_string(j) + " = {['n" +
                                             std::to_string(j) + "']: 1};";
        // A lone exec answered twice from the strings kept for this realm.
        EXPECT_EQ(run(warm + "var r = /(b)/g, m = r.exec('ab'), p = /a(b)/, k = p.exec('xab'); k = p.exec('xab'); "
                             "print(Object.keys(m).join() + ' ' + m.index + m.input + r.lastIndex + k + k.index)"),
                  "0,1,index,input,groups 1ab2ab,b1\n");
    }
}

TEST_F(RegExpTest, LoopsKeepTheirScanPlanOnlyWhileItStillFits) {
    // A loop over one subject's matches keeps what its first scan worked out: replacers that run
    // other scans of the same pattern or subject in between, lastIndex moved under the loop, more
    // than 64 groups (a capture vector of its own), named groups and unicode steps.
    static const char* const cases[][2] = {
        {"(function () { var r = /q(a)/g, t = 'qaqbqa', n = 0; "
         "var z = t.replace(r, function (m, a) { if (n++ < 3) t.match(r); return a + r.lastIndex; }); return z + r.lastIndex; })()",
         "a0qba00"},
        {"(function () { var r = /a/g, seen = []; var z = 'aaa'.replace(r, function (m, i) { seen.push(r.lastIndex); return i; }); "
         "return z + '|' + seen.join(); })()",
         "012|0,0,0"},
        {"(function () { var s = 'x'.repeat(70), p = '(x)'.repeat(66); "
         "var m = s.replace(new RegExp(p, 'g'), function () { return arguments[66] + arguments.length; }); "
         "return m + '|' + s.split(new RegExp(p)).length; })()",
         "x69xxxx|68"},
        {"'a,b;c d'.split(/([,;])|\\s/).join('/') + '|' + 'one  two three'.split(/\\s+/, 2).join('/') + '|' + "
         "'aXbXc'.split(/x/i).join()",
         "a/,/b/;/c//d|one/two|a,b,c"},
        {"(function () { var r = /b/g, s = 'abcabc', out = []; "
         "for (var i = 0; i < 3; i++) out.push(s.replace(r, String(i)), ('x' + s).match(r).length); return out.join(); })()",
         "a0ca0c,2,a1ca1c,2,a2ca2c,2"},
        {"'ab1 cd ef2'.replace(/(?<w>[a-z]+)(\\d)?/g, function (m, w, d, i, s, g) { return g.w.toUpperCase() + (d || '-'); })",
         "AB1 CD- EF2"},
        {"'\\u{1F600}a\\u{1F600}b'.split(/(?:)/u).length + ',' + '\\u{1F600}a\\u{1F600}'.replace(/(?:)/gu, '.').length", "4,9"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, LeadingBoundaryAndFollowingUnitPassOverOnlyWhatCannotMatch) {
    static const char* const cases[][2] = {
        {"String('a.b@c.de x@y ab@@c.d'.match(/\\b[\\w.+-]+@[\\w-]+(?:\\.[\\w-]+)+\\b/g))", "a.b@c.de"},
        {"String('foo foobar barfoo foo'.match(/\\bfoo\\b/g))", "foo,foo"},
        {"String('\\u00e9 foo'.match(/\\b\\w+/g)) + String(/\\b/.exec('')) + String(/\\B/.exec('ab').index)", "foonull1"},
        {"String(/a+?b/.exec('aaab')) + String(/a*?@/.exec('aa@')) + String(/[a@]*@/.exec('a@a@b'))", "aaabaa@a@a@"},
        {"String(/x*\\u{1F600}/u.exec('xx\\u{1F600}')) + String(/.*?c/.exec('abcabc')) + String(/(?:a|b)*c/.exec('ababc'))",
         "xx\xF0\x9F\x98\x80" "abcababc"},
        {"String(/a*A/i.exec('aaa')) + String(/a{2,3}b/.exec('aaaab')) + String(/\\w+x$/.exec('axbx'))", "aaaaaabaxbx"},
        // The unit after the group a loop ends, and a $ after the loop.
        {"String(/(\\w+):/.exec('ab cd:')) + '|' + String(/(?:\\w+)-/.exec('ab-')) + '|' + String(/(a|\\w+)x/.exec('aax'))",
         "cd:,cd|ab-|aax,aa"},
        {"String(/\\s*$/.exec('a  ').index) + '|' + String(/\\s*$/m.exec('a \\nb').index) + '|' + "
         "JSON.stringify('  a b  '.replace(/^\\s*|\\s*$/g, ''))",
         "1|1|\"a b\""},
        {"String(/((\\w+):)*z/.exec('ab:cd:z')) + '|' + String(/(\\w*?)$/.exec('abc')) + '|' + String(/(x+)+y/.exec('xxxy'))",
         "ab:cd:z,cd:,cd|abc,abc|xxxy,xxx"},
        {"String(/(?:(\\w+)\\.)+com/.exec('a.b.com')) + '|' + String(/(\\d+)?\\./.exec('12.'))", "a.b.com,b|12.,12"},
        // A required run is looked for by its rarest unit; a pattern that is only the run matches
        // where the run is, overlapping starts included.
        {"String('\"a\"\"b\"\\\\/Qx\\\\/Q'.match(/.\"\\\\\\/Q/g)) + '|' + 'NQ_VNQ_VQ NQ_VQ'.replace(/NQ_VQ/g, '-') + '|' + "
         "'aaab'.search(/aab/) + '|' + 'abcab'.lastIndexOf('ab') + /ab/y.test('cab')",
         "b\"\\/Q|NQ_V- -|1|3false"},
        // An anchored pattern is tried at its one position only, wherever its required unit lies.
        {"/^xba/.test('x'.repeat(50) + 'xba') + '|' + /^xba/m.test('q\\nxba') + '|' + /^(?:ab|cd)e/.exec('cde')",
         "false|true|cde"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, LeadingLoopBeforeAUnitItCannotTakeStartsOnlyInItsRun) {
    // A loop over one character, then a unit outside it: starts are taken from the run before
    // each such unit, within the loop's counts, lazy or greedy, behind \\b or \\B; and a sticky
    // pattern behind \\b still tries its one position only.
    static const char* const cases[][2] = {
        {"String('ab a@x bb@y'.match(/\\b[\\w.+-]+@\\w/g)) + '|' + String('x.a@@b@c'.match(/[a-c.]+@/g))", "a@x,bb@y|.a@,b@"},
        {"String(/a{2,3}@/.exec('a@aa@aaaa@').index) + '|' + String(/a{2,3}@/.exec('aaaa@')) + '|' + /a{3}@/.test('aa@a@')",
         "2|aaa@|false"},
        {"String(/a*@b/.exec('aa@c@b').index) + '|' + String(/a+?@/.exec('caa@')) + '|' + String(/\\Ba+c/.exec('ac bac aac'))",
         "4|aa@|ac"},
        {"String(/[^@]+@x/.exec('ab@c@x')) + '|' + String(/\\w{0,2}@/.exec('abc@').index) + '|' + String(/x+@/.exec('@x'))",
         "c@x|1|null"},
        {"String(/(a+)@/.exec('ba@')) + '|' + String(/a+@(?=b)/.exec('a@a a@b').index) + '|' + String(/a+@/i.exec('xA@'))",
         "a@,a|4|A@"},
        {"(function () { var r = /a+@/g, s = 'a@aa@'.repeat(3), n = []; var m; while ((m = r.exec(s))) n.push(m.index); "
         "return n.join(); })()",
         "0,2,5,7,10,12"},
        {"(function () { var r = /\\ba/y; var o = [r.exec('@a@'), r.lastIndex]; r.lastIndex = 1; "
         "o.push(String(r.exec('@a@')), r.lastIndex); return String(o); })()",
         ",0,a,2"},
        {"String(/\\b[\\w.+-]+@[\\w-]+/gy.exec('@a@cc')) + '|' + String('x.ab@c ab'.split(/\\w+@/)) + '|' + "
         "'a@b a@c'.replace(/\\w+@/g, '-')",
         "null|x.,c ab|-b -c"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, ScanPlansMadeAtCompileFindWhatTheFullSearchFinds) {
    // One or two first units, a leading \\b, a required run with or without groups around it,
    // sticky, and more distinct patterns than the compile memo once held, each evaluated often.
    static const char* const cases[][2] = {
        {"String(/b|c/.exec('aaac').index) + '|' + String(/[bc]x/.exec('cbx').index) + '|' + String(/[b-e]x/.exec('ddex').index)",
         "3|1|2"},
        {"String(/\\bab/.exec('cab ab').index) + '|' + String(/qq/.exec('aqaqq').index) + '|' + String(/(qq)/.exec('aqaqq'))",
         "4|3|qq,qq"},
        {"String(/xyz/.exec('xyxyz').index) + '|' + String(/x(y)z/.exec('xyxyz')) + '|' + /Qz/i.test('qZ')", "2|xyz,y|true"},
        {"String(/ab/y.exec('abab')) + '|' + (function () { var r = /ab/y; r.lastIndex = 2; return String(r.exec('abab').index); })()",
         "ab|2"},
        {"(function () { var o = []; for (var i = 0; i < 3000; i++) o.push(new RegExp('k' + (i % 700) + 'z').test('k' + (i % 700) + 'z')); "
         "return o.indexOf(false); })()",
         "-1"},
        // Whether a pattern names a group is kept with its compiled form.
        {"(function () { var s = ''; for (var i = 0; i < 2; i++) s += /(?<y>\\d+)-(\\d+)/.exec('a12-3').groups.y + "
         "/(\\d+)-/.exec('4-').groups; return s; })()",
         "12undefined12undefined"},
        {"'2020-11'.replace(/(?<y>\\d+)-(?<m>\\d+)/, (...a) => JSON.stringify(a[a.length - 1])) + '|' + "
         "'1-2'.replace(/(\\d)-(\\d)/, (...a) => a.length)",
         "{\"y\":\"2020\",\"m\":\"11\"}|5"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, SingleCharacterPatternsMatchWithoutTheMatcher) {
    // A character, class or dot alone: flags i, u, s, y and g, negation, a surrogate pair as one
    // character, no match, and the same pattern inside a group (which the matcher still runs).
    static const char* const cases[][2] = {
        {"JSON.stringify(['a/b.c//d'.split(/[\\/.]/), 'x1y22z'.split(/\\d/), ''.split(/a/), 'aaa'.split(/a/)])",
         "[[\"a\",\"b\",\"c\",\"\",\"d\"],[\"x\",\"y\",\"\",\"z\"],[\"\"],[\"\",\"\",\"\",\"\"]]"},
        {"String(/B/i.exec('abc').index) + '|' + /[^a]/.exec('aab')[0] + '|' + String(/q/.exec('abc')) + '|' + "
         "String(/./.exec('\\n\\nx').index) + '|' + /./s.exec('\\nx')[0].length",
         "1|b|null|2|1"},
        {"/./u.exec('\\u{1F600}x')[0].length + '|' + /./.exec('\\u{1F600}x')[0].length + '|' + "
         "'\\u{1F600}\\u{1F600}'.replace(/./gu, '.') + '|' + '\\u{1F600}'.replace(/./g, '.')",
         "2|1|..|.."},
        {"(function () { var r = /b/y, o = []; r.lastIndex = 1; o.push(r.test('abb'), r.lastIndex, r.test('abb'), r.lastIndex, "
         "r.test('abb'), r.lastIndex); return o.join(); })()",
         "true,2,true,3,false,0"},
        {"(function () { var r = /o/g, o = []; var m; while ((m = r.exec('foo bo'))) o.push(m.index + ':' + r.lastIndex); "
         "return o.join(); })()",
         "1:2,2:3,5:6"},
        {"'a-b_c'.replace(/[-_]/g, ' ') + '|' + 'abc'.replace(/(b)/, '[$1]') + '|' + 'abc'.search(/c/) + '|' + "
         "String('xAx'.match(/a/gi))",
         "a b c|a[b]c|2|A"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, GlobalMethodsReadLastIndexOnceAndStillHonourIt) {
    // lastIndex that cannot be written throws even when it holds 0 and nothing matches; one that
    // holds a string is set to the number 0; a prototype that replaces exec is asked.
    static const char* const cases[][2] = {
        {"err(() => { var r = /a/g; Object.defineProperty(r, 'lastIndex', {writable: false, value: 0}); return 'aa'.match(r); })"
         ".split(':')[0]",
         "TypeError"},
        {"err(() => { var r = /a/g; Object.defineProperty(r, 'lastIndex', {writable: false, value: 0}); return 'bb'.replace(r, 'x'); })"
         ".split(':')[0]",
         "TypeError"},
        {"(function () { var r = /a/g; r.lastIndex = '0'; var x = 'xx'.replace(r, 'b'); return x + typeof r.lastIndex; })()",
         "xxnumber"},
        {"(function () { var r = /a/g; Object.setPrototypeOf(r, { [Symbol.replace]: RegExp.prototype[Symbol.replace], "
         "exec: function () { return null; }, get flags() { return 'g'; }, get global() { return true; } }); "
         "return 'aa'.replace(r, 'b'); })()",
         "aa"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, StringMethodsCallTheProtocolMethodsTheyFind) {
    // The built-in protocol methods run without a call only when nothing replaced them.
    EXPECT_EQ(run("var r = /a/g; r[Symbol.replace] = function (s, v) { return 'own:' + s + v; };\n"
                  "var q = /a/; Object.setPrototypeOf(q, Object.create(RegExp.prototype));\n"
                  "print('xa'.replace(r, 'b') + '|' + 'xa'.replace(q, 'b') + '|' + 'bab'.split(/a/) + '|' + "
                  "'aXa'.replaceAll(/a/g, '$&$&') + '|' + String('a1a2'.matchAll(/a(\\d)/g).next().value));\n"
                  "var save = RegExp.prototype[Symbol.split];\n"
                  "RegExp.prototype[Symbol.split] = function (s) { return ['split', s]; };\n"
                  "print(String('bab'.split(/a/))); RegExp.prototype[Symbol.split] = save;\n"
                  "var m = Object.getOwnPropertyDescriptor(RegExp.prototype, Symbol.match);\n"
                  "Object.defineProperty(RegExp.prototype, Symbol.match, { get: function () { return function () { "
                  "return 'got'; }; }, configurable: true });\n"
                  "print('aa'.match(/a/)); Object.defineProperty(RegExp.prototype, Symbol.match, m);\n"
                  "print(String('aa'.match(/a/g)) + '|' + 'a-b'.search(/-/));"),
              "own:xab|xb|b,b|aaXaa|a1,1\nsplit,bab\ngot\na,a|1\n");
}

TEST_F(RegExpTest, TrimmingPatternsTryOnlyTheTrailingRun) {
    // Past position 0 a trimming pattern (/^\s+|\s+$/ and its kin) can only match where the
    // trailing run of its loop's units begins; what the other shapes find stays as it was.
    static const char* const cases[][2] = {
        {"JSON.stringify(['  a b  ', 'ab', '   ', '', ' x', 'x '].map(s => s.replace(/^\\s+|\\s+$/g, '')))",
         "[\"a b\",\"ab\",\"\",\"\",\"x\",\"x\"]"},
        {"JSON.stringify(['  a b  ', 'ab', ' '].map(s => s.replace(/^\\s*|\\s*$/g, '#')))", "[\"#a b##\",\"#ab#\",\"##\"]"},
        {"[/\\s+$/.exec('a b  ').index, /\\s+$/.exec('ab'), /[\\s\\xa0]{2,}$/.exec('a \\xa0 ').index, /[ab]{2,}$/.exec('xab a')]"
         ".join('|')",
         "3||1|"},
        {"[/^x|y+$|z+$/g[Symbol.match]('xyzz'), /^x|y+$|z+$/g[Symbol.match]('qyyy'), /^x|\\s+$/gi[Symbol.match]('aX  ')]"
         ".map(String).join('|')",
         "x,zz|yyy|  "},
        // Not the shape: a loop with more after $, multiline, a bounded loop, a lazy loop, sticky.
        {"[/a*$|b/.exec('xab').index, /\\s*$/m.exec('a \\nb').index, /a{0,2}$/.exec('aaa').index, /a*?$/.exec('baa').index]"
         ".join()",
         "2,1,1,1"},
        {"(function () { var r = /\\s+$/y; r.lastIndex = 1; var a = r.exec('a  '); r.lastIndex = 2; return [a && a.index, r.exec('a  ').index]; })()"
         ".join()",
         "1,2"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, GroupNamesRefuseLoneSurrogates) {
    // ECMA-262 §22.2.1 RegExpIdentifierName: a pair is one character, a lone half is none.
    static const char* const cases[][2] = {
        {"err(() => new RegExp('(?<a\\ud801>.)')) + '|' + err(() => new RegExp('(?<a\\udca4>.)', 'u'))",
         "SyntaxError: the regular expression does not compile|SyntaxError: the regular expression does not compile"},
        {"err(() => new RegExp('(?<\\udca4\\ud801>.)'))", NOT_COMPILE},
        {"new RegExp('(?<a\\ud801\\udca4>.)').exec('x').groups['a\\ud801\\udca4'] + new RegExp('(?<\\ud801\\udca4>.)\\\\k<\\ud801\\udca4>', 'u').test('xx')",
         "xtrue"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, MatchArraysKeepTheirShape) {
    // Built in one go: index, input, groups (indices under d) in that order, writable and
    // enumerable; captures from the subject's start share its units and stay as they are when the
    // subject's text grows behind them.
    EXPECT_EQ(run("var s = 'abc'; var m = /(a)(b)()(x)?/d.exec(s + 'def');\n"
                  "print(Object.keys(m).join() + '|' + JSON.stringify(m) + '|' + m.index + m.input + m.groups + "
                  "JSON.stringify(m.indices));\n"
                  "var t = m.input; var u = t + 'ghi'; m[0] += '!'; m.index = 7;\n"
                  "print(m[0] + m[1] + m[3].length + '|' + u + '|' + t + '|' + m.index + '|' + "
                  "Object.getOwnPropertyDescriptor(m, 'input').enumerable);\n"
                  "var g = /(?<y>\\d+)-(?<z>x)?/.exec('12-'); print(Object.keys(g).join() + '|' + g.groups.y + g.groups.z);\n"
                  "var big = /(a)|(b)/.exec('b'); print(big.length + String(big[1]) + big[2] + big.index);"),
              "0,1,2,3,4,index,input,groups,indices|[\"ab\",\"a\",\"b\",\"\",null]|0abcdefundefined"
              "[[0,2],[0,1],[1,2],[2,2],null]\nab!a0|abcdefghi|abcdef|7|true\n"
              "0,1,2,index,input,groups|12undefined\n3undefinedb0\n");
    // Later match arrays copy the first one's table: each still has its own values, takes new
    // keys and deletes, and a named pattern's arrays keep their groups object.
    EXPECT_EQ(run("var a = /(\\d)/.exec('x1'), b = /(\\w)/.exec('yz'); a.extra = 1; delete b.input;\n"
                  "print(Object.keys(a).join() + '|' + Object.keys(b).join() + '|' + a.index + a.input + b.index + b.input);\n"
                  "var o = []; for (var i = 0; i < 3; i++) { var m = /(?<d>\\d)/.exec('ab' + i); o.push(m.index + m.groups.d + m.input); }\n"
                  "print(o.join() + '|' + Object.keys(/(q)/.exec('q')).join());"),
              "0,1,index,input,groups,extra|0,1,index,groups|1x10undefined\n"
              "20ab0,21ab1,22ab2|0,1,index,input,groups\n");
}

// Pieces of none or one unit are the realm's shared strings, and a split gathers its pieces in
// batches: the results must read as fresh copies would, whatever is appended to them, across
// batch ends, limits, collections and units outside the shared table.
TEST_F(RegExpTest, ShortPiecesAreSharedAndSplitsGatherInBatches) {
    static const char* const cases[][2] = {
        {"(() => { var p = 'a,,b,,c'.split(/,/); p[1] += 'x'; return p.join('|') + '/' + p[3].length; })()",
         "a|x|b||c/0"},
        {"(() => { var p = 'a,b'.split(/,/), q = 'ab'.split(''); p[0] += 'z'; return p.join() + q.join() + 'a'; })()",
         "az,ba,ba"},
        {"'\\u4e00,\\u4e01,'.split(/,/).map(x => x.length + ':' + x.charCodeAt(0)).join()", "1:19968,1:19969,0:NaN"},
        {"'\\ud834\\udf06'.split('').map(x => x.charCodeAt(0)).join() + ',' + 'x--y'.split('-').length", "55348,57094,3"},
        {"[31, 32, 33, 64, 65, 200].map(n => 'q,'.repeat(70).split(/,/, n).length).join()", "31,32,33,64,65,71"},
        {"(() => { var p = 'x,'.repeat(70).split(/,/); return p.length + p[31] + p[32] + p[69] + '|' + p[70] + '|'; })()",
         "71xxx||"},
        {"(() => { var p = 'ab,'.repeat(100000).split(/[,]/); var n = 0; for (var i = 0; i < p.length; i++) n += p[i].length;"
         "return p.length + ',' + n + ',' + p[50000] + p[99999]; })()", "100001,200000,abab"},
        {"'xoxq'.replace(/(o)|(q)/g, (m, a, b) => '[' + a + ',' + b + ']')", "x[o,undefined]x[undefined,q]"},
        {"JSON.stringify('ab'.match(/x*/g)) + 'a1b22'.match(/\\d/g).join('') + 'a1b'.split(/(\\d)|(q)/).join('|')",
         "[\"\",\"\",\"\"]122a|1||b"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

// A global removal keeps the text between matches as one run of the subject until a match falls
// inside it; the result must be the same text as a copy made piece by piece.
TEST_F(RegExpTest, GlobalRemovalKeepsOneRunUntilAMatchSplitsIt) {
    static const char* const cases[][2] = {
        {"JSON.stringify('  ab  '.replace(/^\\s+|\\s+$/g, ''))", "\"ab\""},
        {"JSON.stringify('ab'.replace(/^\\s*|\\s*$/g, ''))", "\"ab\""},
        {"JSON.stringify('xaxbx'.replace(/x/g, ''))", "\"ab\""},
        {"JSON.stringify('aab'.replace(/a/g, '') + 'baa'.replace(/a/g, '') + 'aaa'.replace(/a/g, ''))", "\"bb\""},
        {"JSON.stringify('abc'.replace(/(?:)/g, '') + 'a b'.replace(/\\s*$/g, ''))", "\"abca b\""},
        {"JSON.stringify('ab'.replace(/a|$/g, '') + 'ab'.replace(/^a|b$/g, '') + ' a '.replace(/\\s/g, ''))", "\"ba\""},
        {"JSON.stringify('aXbXc'.replace(/X/gy, '') + 'XXab'.replace(/X/gy, ''))", "\"aXbXcab\""},
        // A long kept prefix may share the subject's block: appending to it leaves the subject.
        {"(() => { var u = 'ab'.repeat(40) + '  ', t = u.replace(/\\s+$/g, ''); t += 'z';"
         "return t.length + ',' + u.length + ',' + u.slice(78) + '|' + t.slice(78); })()", "81,82,ab  |abz"},
        {"(() => { var r = /a/g; r.lastIndex = 3; return 'aba'.replace(r, '') + r.lastIndex; })()", "b0"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, SplitNeedsNoSplitterObjectForTheBuiltInExec) {
    // The private splitter is made only when the general loop needs it; a script exec still sees
    // a splitter with y and without g, and a pattern with flags keeps them.
    EXPECT_EQ(run("print(JSON.stringify(['a1b2c'.split(/\\d/g), 'aXbxc'.split(/x/i), 'a\\nb'.split(/^/m), "
                  "'\\u{1F600}a'.split(/(?:)/u).length]));\n"
                  "var orig = RegExp.prototype.exec, seen = [];\n"
                  "RegExp.prototype.exec = function (s) { seen.push(this.flags); return orig.call(this, s); };\n"
                  "var r = /b/gi; print(String('aBc'.split(r)) + '|' + seen[0] + '|' + r.lastIndex + '|' + r.flags);\n"
                  "RegExp.prototype.exec = orig;"),
              "[[\"a\",\"b\",\"c\"],[\"a\",\"b\",\"c\"],[\"a\\n\",\"b\"],2]\na,c|iy|0|gi\n");
}

TEST_F(RegExpTest, SplitBySingleCharacterPatternKeepsPiecesLimitsAndEnds) {
    // One node without groups splits in one loop: separators at both ends and side by side, a
    // limit reached inside and at the tail, a surrogate pair as one character only under u,
    // flags i and y, no separator, a long subject (allocating across collections) and a script exec.
    static const char* const cases[][2] = {
        {"JSON.stringify(['a/b.c//d.'.split(/[\\/.]/), 'a/b.c//d.'.split(/[\\/.]/, 3), 'xaxbx'.split(/x/), 'x'.split(/x/)])",
         "[[\"a\",\"b\",\"c\",\"\",\"d\",\"\"],[\"a\",\"b\",\"c\"],[\"\",\"a\",\"b\",\"\"],[\"\",\"\"]]"},
        {"JSON.stringify(['abc'.split(/./, 2), 'a,b,,c'.split(/,/, 0), 'a,b,,c'.split(/,/, 1), 'a,b'.split(/,/, 2), "
         "'no match'.split(/z/)])",
         "[[\"\",\"\"],[],[\"a\"],[\"a\",\"b\"],[\"no match\"]]"},
        {"JSON.stringify(['a\\ud83d\\ude00b\\ud83d\\ude00'.split(/./u).length, 'a\\ud83d\\ude00b'.split(/\\ud83d/), "
         "'a\\ud83d\\ude00b'.split(/\\ud83d/u).length, 'AbAB'.split(/b/i), 'abc'.split(/b/y), 'a b\\tc\\u00a0d'.split(/\\s/)])",
         "[5,[\"a\",\"\\ude00b\"],1,[\"A\",\"A\",\"\"],[\"a\",\"c\"],[\"a\",\"b\",\"c\",\"d\"]]"},
        {"(function () { var p = 'ab,'.repeat(20000).split(/,/); return p.length + '|' + p[0] + '|' + p[19999] + '|' + "
         "JSON.stringify(p[20000]); })()",
         "20001|ab|ab|\"\""},
        {"(function () { var orig = RegExp.prototype.exec, n = 0; RegExp.prototype.exec = function (s) { n++; "
         "return orig.call(this, s); }; var r = 'a,b'.split(/,/); RegExp.prototype.exec = orig; return r + '|' + (n > 0); })()",
         "a,b|true"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, GlobalReplaceBySingleCharacterPatternAgreesWithExec) {
    // A global replace with a plain template over one node: i, u (a pair is one character), s,
    // y (which stops at the first position without a match), no match, many matches in a long
    // subject, and the lastIndex a global replace leaves.
    static const char* const cases[][2] = {
        {"['a#b#c'.replace(/\\#/g, ''), 'a.b.c.'.replace(/\\./g, '-'), 'xxx'.replace(/x/g, 'ks'), "
         "'none'.replace(/z/g, ''), 'AbAB'.replace(/b/gi, '_')].join('|')",
         "abc|a-b-c-|ksksks|none|A_A_"},
        {"['\\ud83d\\ude00a\\ud83d\\ude00'.replace(/./gu, '.'), '\\ud83d\\ude00a'.replace(/./g, '.'), "
         "'a\\nb'.replace(/./g, 'z'), 'a\\nb'.replace(/./gs, 'z'), 'abc'.replace(/b/gy, 'X'), 'bbc'.replace(/b/gy, 'X')].join('|')",
         "...|...|z\nz|zzz|abc|XXc"},
        {"(function () { var r = /a/g; r.lastIndex = 5; var t = 'ba'.repeat(30000).replace(r, ''); "
         "return t.length + '|' + t.slice(0, 3) + '|' + r.lastIndex; })()",
         "30000|bbb|0"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, GlobalReplaceOfAPlainRunAgreesWithExec) {
    // A run of plain units found by its least common unit: overlapping candidates, a run at either
    // end, a false candidate right before the end, a pair of surrogates as two units, the flags
    // that take the scan instead (i, y), and a long subject with many matches.
    static const char* const cases[][2] = {
        {"['aaab'.replace(/aab/g, '-'), 'aaaa'.replace(/aa/g, 'b'), 'xyzxy'.replace(/xy/g, ''), "
         "'abcab'.replace(/cab/g, '.'), 'NQ_NQ_VQ'.replace(/NQ_VQ/g, '#')].join('|')",
         "a-|bb|z|ab.|NQ_#"},
        {"['a\\ud83d\\ude00b'.replace(/\\ud83d\\ude00/g, '.'), 'ABab'.replace(/ab/gi, '_'), "
         "'ababxab'.replace(/ab/gy, '_'), 'xab'.replace(/ab/gy, '_'), 'none'.replace(/zz/g, '')].join('|')",
         "a.b|__|__xab|xab|none"},
        {"(function () { var r = /d1/g; r.lastIndex = 7; var t = 'd1.x'.repeat(20000).replace(r, 'Z'); "
         "return t.length + '|' + t.slice(0, 6) + '|' + r.lastIndex; })()",
         "60000|Z.xZ.x|0"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, GlobalReplaceTwiceGivesWhatTheFirstGave) {
    // A global replace with a plain template, run again on the same texts, answers what it
    // answered: on the same subject, on the same text built anew, on a text that differs only
    // between the units the memo looks at, with another template, after lastIndex was moved (the
    // replace puts it back to 0), across a collection, on a pattern whose shape takes the scan,
    // with a replacer function or a '$' template (which never take a kept result), and of the first
    // match only.
    static const char* const cases[][2] = {
        {"(function () { var s = 'aXcYe', o = []; for (var i = 0; i < 3; i++) o.push(s.replace(/X/g, '-')); "
         "var t = 'aX' + 'cYe'; o.push(t.replace(/X/g, '-'), 'aYcXe'.replace(/X/g, '-'), s.replace(/X/g, '+')); "
         "return o.join('|'); })()",
         "a-cYe|a-cYe|a-cYe|a-cYe|aYc-e|a+cYe"},
        {"(function () { var r = /(\\w)(\\d)/g, s = 'a1 b2 c', o = []; o.push(s.replace(r, '#')); r.lastIndex = 4; "
         "o.push(s.replace(r, '#') + r.lastIndex); for (var j = 0; j < 3000; j++) new Array(50).fill(j); "
         "o.push(s.replace(r, '#'), s.replace(r, function (m, a) { return a; }), s.replace(r, '$2'), s.replace(r, '#')); "
         "return o.join('|'); })()",
         "# # c|# # c0|# # c|a b c|1 2 c|# # c"},
        {"(function () { var o = []; for (var i = 0; i < 2; i++) o.push('  x  '.replace(/^\\s+|\\s+$/g, ''), "
         "'a  b'.replace(/\\s+/g, ' '), ''.replace(/x*/g, '-'), 'ab'.replace(/x*/g, '-')); return o.join('|'); })()",
         "x|a b|-|-a-b-|x|a b|-|-a-b-"},
        // Of the first match only (a sticky one reads and writes lastIndex, so it always runs).
        {"(function () { var o = [], r = /b/y; for (var i = 0; i < 2; i++) o.push('a1b1'.replace(/1/, '-'), "
         "'x'.replace(/1/, '-'), 'a1b1'.replace(/(1)/, '+')); r.lastIndex = 1; "
         "o.push('ab'.replace(r, '-') + r.lastIndex, 'ab'.replace(r, '-') + r.lastIndex); return o.join('|'); })()",
         "a-b1|x|a+b1|a-b1|x|a+b1|a-2|ab0"},
        // A kept result answers only while nothing it rests on changed: lastIndex left other than
        // 0 (set back to 0), made read-only (the write throws), an exec or a Symbol.replace put on the
        // object or on the prototype, a '$' template.
        {"(function () { var r = /a/g, s = 'banana', o = []; o.push(s.replace(r, '-')); r.lastIndex = 3; "
         "o.push(s.replace(r, '-') + r.lastIndex); o.push(s.replace(r, '-')); "
         "var q = /a/g; q.lastIndex = 0; Object.defineProperty(q, 'lastIndex', {writable: false}); "
         "o.push(err(() => s.replace(q, '-'))); "
         "var e = /a/g; s.replace(e, '-'); e.exec = function () { return null; }; o.push(s.replace(e, '-')); "
         "var f = /n/; o.push(s.replace(f, '+')); f[Symbol.replace] = function () { return 'own'; }; "
         "o.push(s.replace(f, '+'), s.replace(r, '$&$&')); "
         "var save = RegExp.prototype.exec; RegExp.prototype.exec = function (t) { this.lastIndex = 0; return null; }; "
         "o.push(s.replace(r, '-'), s.replace(/n/, '+')); RegExp.prototype.exec = save; o.push(s.replace(r, '-')); "
         "var sr = RegExp.prototype[Symbol.replace]; RegExp.prototype[Symbol.replace] = function () { return 'proto'; }; "
         "o.push(s.replace(r, '-')); RegExp.prototype[Symbol.replace] = sr; o.push(s.replace(r, '-')); "
         "var y = /a/y; y.lastIndex = 1; o.push(s.replace(y, '-') + y.lastIndex, s.replace(y, '-') + y.lastIndex); "
         "return o.join('|'); })()",
         "b-n-n-|b-n-n-0|b-n-n-|TypeError: Cannot assign to read only property lastIndex|banana|ba+ana|own|"
         "baanaanaa|banana|banana|b-n-n-|proto|b-n-n-|b-nana2|banana0"},
        // Right after a collection (lastIndex's key looked up anew): a read-only lastIndex still
        // throws, a moved one is set back to 0.
        {"(function () { var r = /a/g, q = /a/g, o = []; 'aa'.replace(r, '-'); 'aa'.replace(q, '-'); "
         "Object.defineProperty(q, 'lastIndex', {writable: false}); r.lastIndex = 2; "
         "for (var j = 0; j < 3000; j++) new Array(50).fill(j); "
         "o.push(err(() => 'aa'.replace(q, '-')), 'aa'.replace(r, '-') + r.lastIndex); return o.join('|'); })()",
         "TypeError: Cannot assign to read only property lastIndex|--0"},
        // More replaces than a set of the memo holds ways: kept results are found again, and the
        // ones they pushed out are made anew.
        {"(function () { var a = []; for (var i = 0; i < 20000; i++) a.push('k' + i + 'x.y'); var bad = 0; "
         "for (var r = 0; r < 3; r++) for (var i = 0; i < a.length; i++) "
         "if (a[i].replace(/x/g, '') !== 'k' + i + '.y' || a[i].replace(/\\./, '') !== 'k' + i + 'xy') bad++; "
         "return bad; })()",
         "0"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, AnchoredPatternsRefuseAnUnfitFirstUnitAndStillMatchTheRest) {
    // A pattern that must begin at ^ answers null at once when the first unit cannot begin a
    // match; every other case still goes to the scan.
    static const char* const cases[][2] = {
        {"[ex('^ba', '', 'ba'), ex('^ba', '', 'xba'), ex('^ba|^c', '', 'c'), ex('^a', 'i', 'A'), "
         "ex('^a', '', '')].join('|')",
         "[<ba>]|null|[<c>]|[<A>]|null"},
        {"[/^\\u0100/.test('\\u0100x'), /^\\u0100/.test('x'), /^[^a]/.test('\\u0101'), /^x/.test('\\u0101'), "
         "/^\\u0101/i.test('\\u0100')].join()",
         "true,false,true,false,true"},
        {"[ex('^$', '', ''), ex('^a*', '', 'b'), ex('^a', 'm', 'b\\na'), ex('^(?=b)', '', 'b')].join('|')",
         "[<>]|[<>]|[<a>]|[<>]"},
        {"(() => { var r = /^a/g; r.lastIndex = 1; var m = r.exec('aa'); r.lastIndex = 0; "
         "return m + ',' + r.exec('aa') + ',' + r.lastIndex + ',' + /^a/y.test('ba'); })()",
         "null,a,1,false"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, CompiledPatternsOutliveCollections) {
    // Literals in a loop keep sharing one compiled pattern across collections, and each object
    // still matches after the garbage of the loop has been collected.
    EXPECT_EQ(run("var ok = 0; for (var i = 0; i < 3000; i++) { var r = /(\\w+)@(\\w+)\\.com/g; var junk = new Array(50).fill('x' + i);"
                  " var m = r.exec('mail ab' + i + '@cd.com'); if (m && m[1] === 'ab' + i && m[2] === 'cd' && r.lastIndex === 14 + String(i).length) ok++; }\n"
                  "print(ok);"),
              "3000\n");
}

TEST_F(RegExpTest, FreshRegExpsAreWholeWhileEveryAllocationCollects) {
    // Their cells come unzeroed: a literal's copy and a constructed RegExp (which compiles, and
    // so allocates, after its shell is made) keep whole records across collections.
    gc::set_stress(1);
    ASSERT_EQ(gc::stress(), 1);
    EXPECT_EQ(run("var ok = 0; for (var i = 0; i < 40; i++) { var r = /(a)(b)?/g, q = new RegExp('c' + (i % 3), 'y');"
                  " var m = r.exec('xab'); var n = q.exec('c' + (i % 3));"
                  " if (m[1] === 'a' && m[2] === 'b' && r.lastIndex === 3 && r.source === '(a)(b)?' && r.flags === 'g' &&"
                  " n !== null && q.lastIndex === 2 && q.sticky && String(q) === '/c' + (i % 3) + '/y') ok++; }\n"
                  "print(ok);"),
              "40\n");
    gc::set_stress(0);
}

TEST_F(RegExpTest, NodeVectorWithALinkOutsideItNeverMatches) {
    // The matcher trusts the node links compiling proved; a vector whose proof fails (here a next
    // link bent past its end) must answer no match rather than read outside it.
    val::Realm* realm = h->realm;
    Result<val::JsStr*> src = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("q(z)w"), 5);
    ASSERT_TRUE(src.ok());
    Result<val::Value> rx = regexp::make_regexp(realm, val::as_value(src.value), val::realm_undefined(realm));
    ASSERT_TRUE(rx.ok());
    val::JsRegExp* re = regexp::regexp_rec(rx.value);
    Result<val::JsStr*> text = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("xqzw"), 4);
    ASSERT_TRUE(text.ok());
    regexp::CapBuf cb{};
    ASSERT_EQ(regexp::cap_buf_init(cb, re->re_groups), STATUS_OK);
    Result<uint8_t> found = regexp::scan_from(realm, re, text.value, 0, 4, 0, cb.caps, cb.slots);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value, 1);
    EXPECT_EQ(cb.caps[0], 1);
    const uint64_t words = re->re_prog->len;
    regexp::nset(re->re_prog, re->node, regexp::W_NEXT, words / regexp::NODE_WORDS + 5);
    regexp::precompute(realm, re);
    // The scan outcomes kept know the pattern by its vectors, which an edit in place keeps.
    regexp::regexp_results(true);
    found = regexp::scan_from(realm, re, text.value, 0, 4, 0, cb.caps, cb.slots);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found.value, 0);
}

TEST_F(RegExpTest, ReplaceSplitAndTestSeeEveryChangeOfThePrototypesExec) {
    // Whether RegExp.prototype.exec is still the built-in one is remembered between calls: a
    // plain write of another function, an accessor, a delete, a define back, more keys growing the
    // prototype's table and a collection in between must each be seen at the next call of
    // replace and split (test runs the built-in exec whatever the key holds); so must a change of
    // the protocol methods they look up.
    static const char* const cases[][2] = {
        {"(function () { var r = /a/g, o = [], orig = RegExp.prototype.exec, P = RegExp.prototype; "
         "o.push('xaxa'.replace(r, 'b'), r.test('a')); "
         "P.exec = function (s) { o.push('own'); return null; }; o.push('xaxa'.replace(r, 'b'), r.test('a')); "
         "P.exec = orig; o.push('xaxa'.replace(r, 'c')); "
         "Object.defineProperty(P, 'exec', {get: function () { o.push('get'); return orig; }, configurable: true}); "
         "o.push('xaxa'.replace(r, 'd')); "
         "delete P.exec; o.push('xaxa'.replace(r, 'e')); "
         "Object.defineProperty(P, 'exec', {value: function () { o.push('def'); return null; }, writable: true, configurable: true}); "
         "o.push('xaxa'.replace(r, 'f'), 'a-a'.split(/-/).length); "
         "P.exec = orig; o.push('xaxa'.replace(r, 'g')); "
         "for (var i = 0; i < 40; i++) P['k' + i] = i; P.exec = function () { o.push('grown'); return null; }; "
         "o.push('xaxa'.replace(r, 'h')); P.exec = orig; "
         "for (var j = 0; j < 3000; j++) new Array(50).fill('x' + j); "
         "o.push('xaxa'.replace(r, 'i')); "
         "return o.join(); })()",
         "xbxb,true,own,xaxa,true,xcxc,get,get,get,xdxd,xexe,def,def,def,def,xaxa,1,xgxg,grown,xaxa,xixi"},
        // The same for the protocol methods String's replace and split look up.
        {"(function () { var P = RegExp.prototype, o = [], rep = P[Symbol.replace], spl = P[Symbol.split]; "
         "o.push('axb'.replace(/x/, '-'), 'axb'.split(/x/).length); "
         "P[Symbol.replace] = function (s, v) { return 'own' + s + v; }; o.push('axb'.replace(/x/, '-')); "
         "delete P[Symbol.replace]; o.push('a/x/b'.replace(/x/, '-')); "
         "Object.defineProperty(P, Symbol.replace, {get: function () { o.push('get'); return rep; }, configurable: true}); "
         "o.push('axb'.replace(/x/, '+')); "
         "Object.defineProperty(P, Symbol.replace, {value: rep, writable: true, configurable: true}); "
         "for (var j = 0; j < 3000; j++) new Array(50).fill(j); "
         "P[Symbol.split] = function () { return ['s']; }; o.push('axb'.split(/x/).join()); "
         "P[Symbol.split] = spl; o.push('axb'.replace(/x/, '=') + 'axb'.split(/x/).join()); "
         "return o.join(); })()",
         "a-b,2,ownaxb-,a-b,get,a+b,s,a=ba,b"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, ExecKeepsItsScanPlanPerRegExpAcrossSubjects) {
    // exec, test and a replace of the first match reuse the plan an earlier exec of the same
    // pattern worked out: what depends on the subject (a trimming pattern's trailing run) is found
    // again for each subject, and RegExps sharing one compiled pattern, sticky and global ones,
    // many patterns in turn, literals evaluated in a loop, reentrant execs from lastIndex's
    // valueOf and collections in between all see their own.
    static const char* const cases[][2] = {
        {"(function () { var r = /\\s+$/, out = []; ['c d   ', ' a  ', 'bb', ' ', 'e'].forEach(function (s) { "
         "var m = r.exec(s); out.push(m ? m.index + ':' + m[0].length : 'null'); }); return out.join(); })()",
         "3:3,2:2,null,0:1,null"},
        {"(function () { var r = /b(c+)d/, out = []; ['abccd', 'xx', 'bcd', 'zzbcccd'].forEach(function (s) { "
         "out.push(show(r.exec(s)), r.test(s)); }); return out.join(); })()",
         "[<bccd>,<cc>],true,null,false,[<bcd>,<c>],true,[<bcccd>,<ccc>],true"},
        {"(function () { var r = /a(b)?/, x = show(r.exec('xab')), g = new RegExp(r, 'g'), y = new RegExp(r, 'y'); "
         "return x + show(g.exec('aab')) + g.lastIndex + show(g.exec('aab')) + show(y.exec('xab')) + show(r.exec('a')); })()",
         "[<ab>,<b>][<a>,U]1[<ab>,<b>]null[<a>,U]"},
        {"(function () { var rs = []; for (var i = 0; i < 40; i++) rs.push(new RegExp('(' + i + ')x')); var n = 0; "
         "for (var k = 0; k < 3; k++) for (var i = 0; i < 40; i++) { var m = rs[i].exec('.' + i + 'x'); if (m && m[1] == i) n++; "
         "if (rs[(i + 7) % 40].test(i + 'x')) n += 100; } return n; })()",
         "120"},
        {"(function () { var r = /o/y, out = []; r.lastIndex = 1; out.push(r.test('foo'), r.lastIndex); "
         "out.push(r.test('xyz'), r.lastIndex, r.test('oo'), r.lastIndex); return out.join(); })()",
         "true,2,false,0,true,1"},
        {"(function () { var r = /(\\d)/g; r.lastIndex = { valueOf: function () { r.lastIndex = 0; var m = r.exec('x9'); return m && r.lastIndex == 2 ? 1 : 0; } }; "
         "var m = r.exec('a2b3'); return show(m) + m.index + r.lastIndex; })()",
         "[<2>,<2>]12"},
        {"(function () { var out = []; ['x y    ', ' ab  ', 'q', ' '].forEach(function (s) { var m = /\\s+$/.exec(s); "
         "out.push(m ? m.index : -1, /(\\w)(\\w)?$/.test(s), s.replace(/^\\s*(\\w)/, '<$1>')); }); return out.join(); })()",
         "3,false,<x> y    ,3,false,<a>b  ,-1,true,<q>,0,false, "},
        {"(function () { var r = /(\\w+)@(\\w+)/, n = 0; for (var i = 0; i < 2000; i++) { var junk = new Array(20).fill(i); "
         "var m = r.exec('to ' + 'u' + i + '@h' + (i % 7)); if (m[1] === 'u' + i && m[2] === 'h' + (i % 7)) n++; } return n; })()",
         "2000"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, UnitSearchFindsTheFirstCandidateInEveryBlockPosition) {
    // The block-wise search for a pattern's first or required units: each hit position in
    // subjects long and short enough for every block size and tail, with decoys that share the
    // low byte or one unit of the pair, finds what indexOf finds.
    EXPECT_EQ(run("var bad = [];\n"
                  "for (var n = 1; n < 135; n = n == 40 ? 60 : n == 70 ? 124 : n + 1) for (var p = 0; p + 2 <= n; p++) {\n"
                  "  var pre = ('\\u0161x\\u4e01' + 'yx').repeat(40).slice(0, p), s = pre + '\\u4e00z' + 'a'.repeat(n - p - 2);\n"
                  "  var m = /\\u4e00z/.exec(s), k = s.search(/[\\u4e00q]z/), g = s.replace(/\\u4e00z/g, '#');\n"
                  "  if (!m || m.index !== p || k !== p || g.indexOf('#') !== p) bad.push(n + ':' + p);\n"
                  "  var t = 'b'.repeat(p) + 'c' + 'b'.repeat(n - p - 1);\n"
                  "  if (t.split(/c/)[0].length !== p || /[cd]/.exec(t).index !== p) bad.push('c' + n + ':' + p);\n"
                  "}\n"
                  "print(bad.length ? bad.slice(0, 5).join() : 'ok', /x\\u4e00/.exec('\\u4e00x'.repeat(100)).index);"),
              "ok 1\n");
}

TEST_F(RegExpTest, GroupGuardsAgreeWithTheMatcherWithoutThem) {
    // Groups whose first units refuse the unit at hand are failed at once: optional and repeated
    // groups, alternatives that begin with a character or a guarded group, a loop that ends before
    // a group; under i, u, y and m, with lookarounds, back-references, empty matches and
    // surrogate pairs. Every match of each case must be what the matcher finds without guards.
    const std::string script =
        "var cases = [\n"
        "  ['(((\\\\w+):\\\\/\\\\/)([^\\\\/:]*)(:(\\\\d+))?)?([^#?]*)(\\\\?([^#]*))?(#(.*))?', '', 'http://a.b:80/p?q=1#h x:/y'],\n"
        "  ['(?:ab|a)(c)?|(b)+|(?:x)', '', 'abcabbxbab'],\n"
        "  ['qqq|qq|q|(Z)+|z', 'i', 'qQqqzZZq'],\n"
        "  ['([a-z]|\\\\s)+', '', 'ab cd-E f'],\n"
        "  ['(?:k)+|(\\\\u212a)', 'iu', 'kK\\u212ak'],\n"
        "  ['(?:\\\\u{1F600}|a)+', 'u', 'a\\u{1F600}\\ud83d\\u{1F600}b'],\n"
        "  ['(?:[\\\\u{1F600}-\\\\u{1F64F}]x)?y', 'u', 'y\\u{1F601}xyx'],\n"
        "  ['(?:^a|b)(?:c)?', 'm', 'a\\nab\\nbc'],\n"
        "  ['(?<=(a))(?:b)+|(?<!x)(c)', '', 'abbxcac'],\n"
        "  ['(a)(?:\\\\1b)?', '', 'aabab'],\n"
        "  ['(?:)|(a)', '', 'aa'],\n"
        "  ['(?:a|)(?:b)*', '', 'abbcab'],\n"
        "  ['\\\\s*(\\\\S+)', '', '  ab  \\u00e9c'],\n"
        "  ['[a-z]*(?:\\\\.[a-z]+)+', '', 'a.b.c d..e f.g'],\n"
        "  ['(?:\\\\u00e9)+|(\\\\u00c9)', 'i', '\\u00e9\\u00c9e'],\n"
        "  ['(?:a)(b)?', 'y', 'abaab'],\n"
        "  ['(?:(?=b)\\\\w)+|(?:a){2}', '', 'bbaab'],\n"
        "  ['(?:(a)|b)*?c', '', 'abac'],\n"
        "  ['(a|b){2,3}(c)?\\\\1', '', 'abbbcb aab abab'],\n"
        "  ['(?:(x)|(a|b)+)y|(a|b)*', '', 'abyxyba'],\n"
        "  ['(a|\\\\u{1F600})+?\\\\u{1F600}', 'u', 'a\\u{1F600}\\u{1F600}\\u{1F600}'],\n"
        "  ['(.|\\\\n){0,3}z', 's', 'ab\\nzz'],\n"
        "  ['(?<=(a|b)+)c', '', 'abcac'],\n"
        "  ['(a|b)+', 'y', 'abxab'],\n"
        "  ['([A-Z]|\\\\d)+?(?:k)', 'i', 'A1bK9k'],\n"
        "  ['a(?:b){0}c|a(x){2,3}|a(y)*?z|(?:q(r))?s', '', 'acaxxxayyzazqsqrs'],\n"
        "  ['(?:(b)|c)?\\\\d+(e)?', 'y', '1e2b3ce4'],\n"
        "  ['(\\\\d)(?:-(\\\\d))?(?:x(\\\\d)){1,2}', '', '1-2x3 4x5x6 7-8 9x'],\n"
        "];\n"
        "var out = [];\n"
        "for (var c of cases) {\n"
        "  var all = [...c[2].matchAll(new RegExp(c[0], c[1] + 'g'))].map(m => m.index + show(m));\n"
        "  out.push(c[0] + ' ' + all.join(' '));\n"
        "}\n"
        "var r = /(\\udc00|a)+/gu; r.lastIndex = 1; out.push(show(r.exec('\\ud800\\udc00a')), r.lastIndex);\n"
        "print(out.join('\\n'));\n";
    const std::string with = run(script);
    regexp::regexp_guards(false);
    const std::string without = run(script);
    regexp::regexp_guards(true);
    EXPECT_EQ(with, without);
    EXPECT_EQ(with.find("Error"), std::string::npos) << with;
    // A few answers spelled out, so that both sides are also right.
    static const char* const cases[][2] = {
        {"show(/(((\\w+):\\/\\/)([^\\/:]*)(:(\\d+))?)?([^#?]*)(\\?([^#]*))?(#(.*))?/.exec('http://a.b:80/p?q#h'))",
         "[<http://a.b:80/p?q#h>,<http://a.b:80>,<http://>,<http>,<a.b>,<:80>,<80>,</p>,<?q>,<q>,<#h>,<h>]"},
        {"show(/(?:ab|a)(c)?|(b)+/.exec('xbb')) + show(/qqq|qq|(Z)+/i.exec('zq'))", "[<bb>,U,<b>][<z>,<z>]"},
        {"show(/(?:\\u00e9)+|(\\u00c9)/i.exec('\\u00c9')) + show(/(?:\\u{1F600}|a)+/u.exec('\\ud83d\\u{1F600}a'))",
         "[<\xC3\x89>,U][<\xF0\x9F\x98\x80" "a>]"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, GlobalLoopsTakeTheExecMemosPlanOntoEachSubject) {
    // Global replace and split by one character or a plain run take the plan an earlier scan of
    // the same pattern left behind, moved onto their own subject: subjects long and short, with
    // the match first, last or missing, in turn with exec of the same and other patterns.
    EXPECT_EQ(run("var r1 = /x/g, r2 = /ab/g, r3 = /[,;]/, bad = [];\n"
                  "for (var i = 0; i < 60; i++) {\n"
                  "  var t = 'q'.repeat(i % 7) + (i % 3 ? 'x' : '') + 'ab'.repeat(i % 4) + 'y'.repeat(i % 5) + (i % 2 ? ',x;' : '');\n"
                  "  var want1 = t.split('x').join('-'), want2 = t.split('ab').join('+');\n"
                  "  if (t.replace(r1, '-') !== want1 || t.replace(r2, '+') !== want2) bad.push(i);\n"
                  "  if (t.split(r3).join('|') !== t.split(',').join('|').split(';').join('|')) bad.push('s' + i);\n"
                  "  r2.lastIndex = 0; var m = r2.exec(t);\n"
                  "  if ((m ? m.index : -1) !== t.indexOf('ab') || r1.test(t) !== (t.indexOf('x') >= 0)) bad.push('e' + i);\n"
                  "  r1.lastIndex = 0; if (('x' + t).replace(r1, '') !== ('x' + t).split('x').join('')) bad.push('t' + i);\n"
                  "}\n"
                  "print(bad.length ? bad.join() : 'ok');"),
              "ok\n");
}

TEST_F(RegExpTest, LoneLoopsOverOneCharacterAgreeWithTheMatcher) {
    // A pattern that is only a greedy loop over one character, class or dot (perhaps between \b
    // or \B) finds its matches without the matcher; the same loop in a group still runs through
    // it. Every method and flag (i, m, s, y, g; u runs the matcher), counts with a floor and a
    // ceiling, empty matches, non-ASCII units and lone surrogates must give what the matcher gives.
    EXPECT_EQ(run("var pats = ['\\\\s+', '\\\\s*', 'a{2,3}', 'a{2,}', '[^;]*', '[\\\\w\\\\W]{0,2}', '.+', 'x{1}', '[\\\\d\\\\u00e9]+',\n"
                  "            'K+', '[a-c]{3}', '\\\\u00e9+', '[^x]+', '\\\\b\\\\w+\\\\b', '\\\\B\\\\w{2,}', '\\\\w*\\\\B',\n"
                  "            '\\\\b[a-c]+', '\\\\b\\\\s*\\\\b', '\\\\B.{1,3}\\\\b', '[^a]+\\\\B'];\n"
                  "var texts = ['', ' a  b\\t\\n c ', 'aaaaaa;a;;aaaab', 'Kk\\u212a kK', '\\u00e9\\u00c9\\u00e99;x\\ud800x',\n"
                  "             'abcABCcab', 'line\\nline2\\r\\u2028x'];\n"
                  "var flags = ['', 'i', 'm', 's', 'y', 'g', 'gi', 'gy', 'iy'], bad = [];\n"
                  "function all(r, t) {\n"
                  "  var o = [t.split(r).join('|'), t.replace(r, '#'), t.search(r), String(t.match(r))];\n"
                  "  r.lastIndex = 2; var m = r.exec(t); o.push(m ? m.index + ':' + m[0] + ':' + r.lastIndex : 'null');\n"
                  "  r.lastIndex = 0; o.push(r.test(t), [...t.matchAll(new RegExp(r.source, r.flags.replace('g', '') + 'g'))].map(x => x.index).join());\n"
                  "  return o.join('/');\n"
                  "}\n"
                  "for (var p of pats) for (var f of flags) for (var t of texts) {\n"
                  "  var a = all(new RegExp(p, f), t), b = all(new RegExp('(?:' + p + ')', f), t);\n"
                  "  if (a !== b) bad.push(p + ' ' + f + ' ' + JSON.stringify(t) + ' ' + a + ' != ' + b);\n"
                  "}\n"
                  "print(bad.length ? bad.slice(0, 3).join('\\n') : 'ok');"),
              "ok\n");
    static const char* const cases[][2] = {
        {"' a  b '.split(/\\s+/).join('|') + ',' + 'aaaa'.replace(/a{3}/g, '#') + ',' + String(/x*/.exec('yx')[0].length)",
         "|a|b|,#a,0"},
        {"(function () { var r = /a+/y; r.lastIndex = 1; var m = r.exec('baab'); return m[0] + r.lastIndex + r.test('baab'); })()",
         "aa3false"},
        // The step budget grows with the subject: a loop over millions of units matches.
        {"/a+/.test('a'.repeat(3999998)) + ',' + /a+/.test('a'.repeat(3999999))", "true,true"},
        // Where a scan fails at every position (a quadratic search), test, split and a global
        // replace spend the same budget: each throws from the same length on.
        {"[2859, 2860].map(n => { var s = 'a'.repeat(n); return [err(() => /a{9999,}/.test(s)), "
         "err(() => s.split(/a{9999,}/)), err(() => s.replace(/a{9999,}/g, ''))].join(); }).join(' ')",
         "none,none,none RangeError: Regular expression too complex,RangeError: Regular expression too complex,"
         "RangeError: Regular expression too complex"},
        // split and a global replace find their matches without a scan each.
        {"(function () { var t = 'b' + 'a'.repeat(3999999) + 'b', u = 'b' + 'a'.repeat(3999998) + 'b'; "
         "return [t.split(/a+/).length, u.split(/a+/).length, t.replace(/a+/g, '').length, u.replace(/a+/g, '').length, "
         "' x  y '.split(/\\s+/).join('|'), ' x  y '.replace(/\\s+/g, '_')].join(); })()",
         "2,2,2,2,|x|y|,_x_y_"},
        // With boundaries, on millions of units.
        {"/\\b\\w+\\b/.test('a'.repeat(3999996)) + ',' + /\\b\\w+\\b/.test('a'.repeat(3999997)) + ',' + "
         "/\\w+\\B/.test('a'.repeat(3999996)) + ',' + /\\w+\\B/.test('a'.repeat(3999997))",
         "true,true,true,true"},
        {"'ab cd'.replace(/\\b\\w+\\b/g, '<$&>') + ',' + 'abc d'.match(/\\w+\\B/g) + ',' + 'ab cd'.search(/\\B\\w/)",
         "<ab> <cd>,ab,1"},
        // A global replace and split with boundaries find their matches without a scan each.
        {"(function () { var a6 = 'a'.repeat(3999996), a7 = 'a'.repeat(3999997); "
         "return [a6.replace(/\\b\\w+\\b/g, '').length, a7.replace(/\\b\\w+\\b/g, '').length, "
         "('b ' + a7).replace(/\\b\\w+\\b/g, '#').length, ('b ' + a6 + ' c').replace(/\\b\\w+\\b/g, '#').length, "
         "('b ' + a7).split(/\\b\\w+\\b/).length, ('b ' + a6 + ' c').split(/\\b\\w+\\b/).length, "
         "a6.replace(/\\w+\\B/g, '').length, a7.replace(/\\w+\\B/g, '').length].join(); })()",
         "0,0,3,5,3,4,1,1"},
        {"'ab cd e'.replace(/\\B\\w+/g, '-') + ',' + 'x yy zzz'.replace(/\\b\\w{2}\\b/g, '#') + ',' + "
         "'a\\u00e9 b'.replace(/\\b\\w+\\b/g, '<$&>') + ',' + ' ab, cd '.split(/\\b\\w+\\b/).join('|')",
         "a- c- e,x # zzz,<a>\xC3\xA9 <b>, |, | "},
        // A class under i: a unit in a range answers at once, one outside through case folding
        // (the Kelvin sign folds to k only under u).
        {"/[\\w\\W]+/i.exec('\\u00e9\\u212a')[0].length + ',' + /[k]+/i.exec('x\\u212aK')[0].length + ',' + /[\\u00e0-\\u00ff]/i.test('\\u00c9')",
         "2,1,true"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

// More than a million matches whose replacements pass the string limit: the replace throws rather
// than stopping at a million and keeping the rest of the subject (a result short of the limit).
TEST_F(RegExpTest, ReplacesPastTheStringLimitThrowAfterAMillionMatches) {
    EXPECT_EQ(run("var s = 'a'.repeat(1500000), x = 'x'.repeat(716);"
                  "print(err(() => s.replaceAll('a', x)), err(() => s.replace(/a/g, x)))"),
              "RangeError: Invalid string length RangeError: Invalid string length\n");
}

TEST_F(RegExpTest, TrimmingReplacesAgreeWithTheMatcher) {
    // A global replace by ^x+|y+$ finds its matches without a scan each: the head run at 0, else
    // the subject's trailing run. Counts with a floor and a ceiling, empty matches (* loops),
    // different nodes in the two loops, flags i, s, m and y (m and y take the scan), the other
    // order, a subject past the length the shortcut takes, and a collection between two replaces
    // must give what the matcher gives.
    const std::string script =
        "var pats = ['^\\\\s+|\\\\s+$', '^\\\\s*|\\\\s*$', '^[\\\\s\\\\xa0]+|[\\\\s\\\\xa0]+$', '^a{2,}|b{2,}$',\n"
        "            '^x{0,2}|x+$', '^K+|k*$', '^.+|.+$', '\\\\s+$|^\\\\s+', '^a+|a+$'];\n"
        "var texts = ['', ' ', '   ', ' a ', '\\t\\na b\\n ', 'ab', 'aab', 'abb', 'aaabbb', 'aa', 'xxxax x', 'xx',\n"
        "             'Kk\\u212a kK', '\\u00a0 x\\u00a0', 'a\\nb\\n', ' '.repeat(70000) + 'x ', 'a'.repeat(70000)];\n"
        "var out = [];\n"
        "for (var p of pats) for (var f of ['g', 'gi', 'gs', 'gm', 'gy']) for (var t of texts) {\n"
        "  var r = new RegExp(p, f);\n"
        "  out.push(t.replace(r, '<$&>').length + ':' + JSON.stringify(t.replace(r, '')).slice(0, 40) + ':' + t.replace(r, '#').length);\n"
        "  if (out.length % 50 == 0) for (var j = 0; j < 300; j++) new Array(50).fill(j);\n"
        "}\n"
        "print(out.join());";
    regexp::regexp_vm(true);
    const std::string on = run(script);
    regexp::regexp_vm(false);
    const std::string off = run(script);
    regexp::regexp_vm(true);
    EXPECT_EQ(on, off);
    EXPECT_EQ(on.find("Error"), std::string::npos) << on.substr(0, 200);
    static const char* const cases[][2] = {
        {"['  a b  ', 'ab', '   ', ''].map(t => '[' + t.replace(/^\\s+|\\s+$/g, '') + ']').join()", "[a b],[ab],[],[]"},
        {"[' a ', 'a'].map(t => t.replace(/^\\s*|\\s*$/g, '#')).join()", "#a##,#a#"},
        {"['aab', 'abb', 'ab'].map(t => t.replace(/^a{2,}|b{2,}$/g, '-')).join()", "-b,a-,ab"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(RegExpTest, ClassRunsAndFirstUnitScansAgreeWithOnePositionAtATime) {
    // A pattern whose first unit comes from a set of more than two passes over the units that
    // cannot begin a match eight at a time: gaps shorter and longer than a block, units from 128
    // up in the gap (some of them in the set: U+00A0, U+3000 and U+FEFF are \s; U+212A and U+017F
    // fold to k and s under u and i), and a match at the block's edges must give what a sticky
    // attempt at each position gives.
    EXPECT_EQ(run("var pats = ['\\\\s+', '\\\\s', '[\\\\s;]+', '[^\\\\w\\\\s]+', '[k\\\\u00e9]', '[kx\\\\d]+', '\\\\w+', '[\\\\u00a0-\\\\u00ff]+'];\n"
                  "var fill = ['a', '\\u00e9', '\\u4e00', 'a\\u00e9', '\\u212a', '\\u017f'], seps = [' ', '\\t', '\\u00a0', '\\u3000', '\\ufeff', ';', 'k', 'K', '1', '\\u00e9'];\n"
                  "var texts = [''];\n"
                  "for (var f of fill) for (var n of [0, 1, 7, 8, 9, 15, 16, 17, 40]) for (var q of seps) texts.push(f.repeat(n).slice(0, n) + q + 'b'.repeat(n % 5) + q + q);\n"
                  "var flags = ['', 'i', 'm', 'g', 'gi', 'iu'], bad = [];\n"
                  "function at(src, fl, t, i) { var y = new RegExp(src, fl.replace('g', '') + 'y'); y.lastIndex = i; var m = y.exec(t); return m ? [i, y.lastIndex] : null; }\n"
                  "function ref(src, fl, t) { var o = [], p = 0, q = 0, hits = [], h;\n"
                  "  for (var i = 0; i < t.length; i++) if ((h = at(src, fl, t, i))) { hits.push(h[0] + ':' + h[1]); break; }\n"
                  "  while (q < t.length) { h = at(src, fl, t, q); if (!h || h[1] === p) { q++; continue; } o.push(t.slice(p, q)); p = h[1]; q = p; }\n"
                  "  o.push(t.slice(p)); return (hits[0] || 'null') + '/' + o.join('|'); }\n"
                  "function got(src, fl, t) { var m = new RegExp(src, fl).exec(t);\n"
                  "  return (m ? m.index + ':' + (m.index + m[0].length) : 'null') + '/' + t.split(new RegExp(src, fl)).join('|'); }\n"
                  "for (var p of pats) for (var f of flags) for (var t of texts) {\n"
                  "  var a = got(p, f, t), b = ref(p, f, t);\n"
                  "  if (a !== b) bad.push(p + ' ' + f + ' ' + JSON.stringify(t) + ' ' + a + ' != ' + b);\n"
                  "}\n"
                  "print(bad.length ? bad.slice(0, 3).join('\\n') : 'ok');"),
              "ok\n");
    // A greedy loop over a class (in a group, so the program runs it) passes its run eight units
    // a test the same way: its length from each start must be the number of sticky one-unit
    // matches in a row there. Classes negated and not, with \\w \\d \\s and their negations
    // inside, under i (U+212A and U+017F fold to ASCII only under u) and u (surrogate pairs).
    EXPECT_EQ(run("var cls = ['[a-z]', '[^\\\\/:]', '[\\\\w.-]', '[^\\\\s\\\\d]', '[\\\\W]', '[^\\\\w]', '[\\\\S\\\\D]', '[k-s\\u00e9]', '[^x\\ud83d]', '\\\\s'];\n"
                  "var t = 'abcdefghijklmnopqrstuvwxyz0123456789 KKKKKKKK\\u212aSSSSSSSSS\\u017fss//:::' +\n"
                  "        '\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9x\\u00a0\\u00a0\\u3000  \\t\\n!!!!!!!!!!!??\\ud83d\\ude00\\ud83d\\ude00aaaaaaaaaaa.b-c', bad = [];\n"
                  "for (var c of cls) for (var f of ['', 'i', 'iu', 'u']) {\n"
                  "  var run = new RegExp('(' + c + '*)', f + 'y'), one = new RegExp(c, f + 'y');\n"
                  "  for (var i = 0; i <= t.length; i++) {\n"
                  "    run.lastIndex = i; run.exec(t); var e = i; one.lastIndex = i; while (one.test(t)) e = one.lastIndex;\n"
                  "    if (run.lastIndex !== e) { bad.push(c + ' /' + f + ' ' + i + ': ' + run.lastIndex + ' != ' + e); break; }\n"
                  "  }\n"
                  "}\n"
                  "print(bad.length ? bad.slice(0, 3).join('\\n') : 'ok');"),
              "ok\n");
}

TEST_F(RegExpTest, PatternsWithoutBackReferencesCompileInOnePass) {
    // One parser pass serves unless a backslash stands before 1-9 or k: group names and counts
    // come from it; a back-reference, a legacy octal past the group count, a named reference
    // forward and an escaped backslash before a digit still take both passes.
    static const char* const cases[][2] = {
        {"show(/(?<y>a)(b)|(?<z>c)/.exec('ab')) + ' ' + /(?<y>a)(b)|(?<z>c)/.exec('c').groups.z",
         "[<ab>,<a>,<b>,U] c"},
        {"show(/((a)|b)+[\\d-]*(?=x)/.exec('ab1-x'))", "[<ab1->,<b>,U]"},
        {"show(new RegExp('\\\\2(a)(b)').exec('ab')) + new RegExp('(a)\\\\2').test('a\\x02')", "[<ab>,<a>,<b>]true"},
        {"show(new RegExp('\\\\k<n>(?<n>a)\\\\k<n>').exec('aa')) + err(() => new RegExp('\\\\k<m>(?<n>a)'))",
         "[<aa>,<a>]SyntaxError: the regular expression does not compile"},
        {"show(new RegExp('\\\\\\\\1(a)').exec('\\\\1a')) + show(new RegExp('[\\\\\\\\k]+(a)?').exec('k\\\\'))",
         "[<\\1a>,<a>][<k\\>,U]"},
        {"err(() => new RegExp('(a')) + '|' + err(() => new RegExp('a)'))",
         "SyntaxError: the regular expression does not compile|SyntaxError: the regular expression does not compile"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(std::string("print(") + c[0] + ")"), std::string(c[1]) + "\n") << c[0];
}

TEST_F(RegExpTest, ClassAnswersForAsciiUnitsHoldUnderEveryFlag) {
    // The units 0-127 a class takes (kept once per compile), as runs of codes: ranges that
    // reach past 127, negation, and under i the case partners, but no partner from outside
    // ASCII (U+017F, U+212A, U+0130, U+0131 fold to none of them). Then the word characters
    // that \b and \B see, at the edges of each run and past 127, and case partners outside ASCII.
    const std::string prelude =
        "function runs(hit) { var out = [], a = -1;\n"
        "  for (var c = 0; c <= 0x180; c++) { var h = c < 0x180 && hit(c);\n"
        "    if (h && a < 0) a = c;\n"
        "    if (!h && a >= 0) { out.push(a === c - 1 ? '' + a : a + '-' + (c - 1)); a = -1; } }\n"
        "  return out.join(','); }\n"
        "function codes(p, f) { var re = new RegExp('^' + p + '$', f);\n"
        "  return runs(c => c < 128 && re.test(String.fromCharCode(c))); }\n"
        "function words(f) { var b = new RegExp('^\\\\b', f), nb = new RegExp('^\\\\B', f);\n"
        "  return runs(c => b.test(String.fromCharCode(c)) && !nb.test(String.fromCharCode(c))); }\n"
        "function wide(p, f) { var re = new RegExp('^' + p + '$', f), hits = [];\n"
        "  for (var c = 0x80; c < 0x2000; c++) if (re.test(String.fromCharCode(c))) hits.push(c.toString(16));\n"
        "  return hits.join(','); }\n";
    static const char* const cases[][2] = {
        {"codes('[a-f]', '')", "97-102"},
        {"codes('[a-f]', 'i')", "65-70,97-102"},
        {"codes('[^a-f]', 'i')", "0-64,71-96,103-127"},
        {"codes('[x-\\\\u0100]', '') + ' ' + codes('[x-\\\\u0100]', 'i')", "120-127 88-90,120-127"},
        {"codes('[\\\\u017F\\\\u212A\\\\u0130\\\\u0131]', 'i') + '|' + codes('[\\\\u017F\\\\u212A]', 'iu')", "|"},
        {"codes('[\\\\w-]', '')", "45,48-57,65-90,95,97-122"},
        {"codes('[\\\\s\\\\d]', '') + ' ' + codes('[\\\\0-\\\\x7f]', '') + ' ' + codes('[^\\\\0-\\\\x7f]', 'i')",
         "9-13,32,48-57 0-127 "},
        {"codes('[K]', 'i') + ' ' + codes('[^\\\\W\\\\d]', 'i')", "75,107 65-90,95,97-122"},
        {"codes('[\\\\W]', 'i') + ' ' + codes('[\\\\W]', 'iu')",
         "0-47,58-64,91-94,96,123-127 0-47,58-64,91-94,96,123-127"},
        {"words('') + ' ' + words('i') + ' ' + words('u')", "48-57,65-90,95,97-122 48-57,65-90,95,97-122 48-57,65-90,95,97-122"},
        {"words('iu')", "48-57,65-90,95,97-122,383"},
        // Outside ASCII under i, a class takes every member of its members' case classes.
        {"wide('[\\u03c3]', 'i') + ' ' + wide('[\\u00b5]', 'iu') + ' ' + wide('[\\u0345]', 'i')",
         "3a3,3c2,3c3 b5,39c,3bc 345,399,3b9,1fbe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(prelude + "print(" + c[0] + ")"), std::string(c[1]) + "\n") << c[0];
}

TEST_F(RegExpTest, ProgramAgreesWithTheMatcher) {
    // Each pattern on each subject, every match of a global scan with its captures and index, run
    // on the program and then on the matcher alone: the two must agree. Flags i, u, y and m, empty
    // iterations of x?, lazy loops, alternatives whose groups must be unset again, a loop backing
    // off to a unit that follows it, surrogate pairs, and patterns the program does not take.
    const std::string fns =
        "function all(p, f, s) { var r = new RegExp(p, f.indexOf('y') < 0 ? f + 'g' : f), o = [], m, n = 0;"
        " while (n++ < 20 && (m = r.exec(s))) { o.push(m.index + show(m));"
        " if (m[0] === '') r.lastIndex++; } return o.join(' '); }\n";
    static const char* const cases[][3] = {
        {"(((\\\\w+):\\\\/\\\\/)([^\\\\/:]*)(:(\\\\d+))?)?([^#?]*)(\\\\?([^#]*))?(#(.*))?", "",
         "http://a.b:80/p?q=1#top x:/y ftp://h/ ?q #f"},
        {"(a*)?b", "", "b ab aab"},
        {"(a*)??b", "", "b ab"},
        {"(?:(a)|b)?c", "", "c ac bc"},
        {"(a)|(b)|(c)", "", "cba"},
        {"x(a|ab)(c|bcd)(d*)", "", "xabcd xacd"},
        {"a.*?b|c", "", "aabab c ab"},
        {"(\\\\d+?)(\\\\d{2,3})", "", "12345 678"},
        {"(\\\\w+)\\\\s*=\\\\s*(\\\\w*);?", "", "a = 1; b=;c =x"},
        {"^(\\\\w+)$", "m", "ab\\ncd\\n\\nef"},
        {"^|$", "m", "a\\nb"},
        {"\\\\b(\\\\w)(\\\\w?)\\\\B", "", "ab c de"},
        {"(K)(s?)", "i", "k\\u212a S ks"},
        {"[a-z]+(\\\\d)?", "i", "AbC1 dE"},
        {"(.)(\\\\ud83d)?", "u", "\\ud83d\\ude00x\\ud83d"},
        {"([^a]+)a", "u", "\\ud83d\\ude00a\\ude00a"},
        {"(b)?c", "y", "bcc"},
        {"(?<=a)(b)", "", "ab cb"},
        {"(a)\\\\1", "", "aa"},
        {"(a){0}(b){1}c?", "", "bc b"},
        {"(?:ab)?(a*)", "", "aba"},
        {"(.*)(foo)", "", "xfoofoox"},
        {"(.*?)foo", "", "a foo b foo"},
        {"", "", "ab"},
        {"(x)?(y)?", "", "xyzy"},
        {"(:(\\d+))?(x)", "", ":12x x :x"},
        // Class runs longer than a block, stopped by units from 128 up inside and outside the
        // class, by case folding and by negation.
        {"([^\\\\/:]*)(:)", "", "aaaaaaaaaaaaaaaaaaaa\\u00e9bbbbbbbbbbbbbbbbb:cc dddddddd\\u212a:"},
        {"([\\\\w\\u00e9]+)(\\\\d?)", "", "abcdefghij\\u00e9klmnopqrstuvwxyz0123 \\u00e8xxxxxxxxxxxxxxxx"},
        {"([k-s]+)(x?)", "i", "KKKKKKKKKKKK\\u212aSSSSSSSSSSS\\u017fx kkkkkkkkkkkkkkkkkk"},
        {"([k-s]+)(x?)", "iu", "KKKKKKKKKKKK\\u212aSSSSSSSSSSS\\u017fx kkkkkkkkkkkkkkkkkk"},
        {"([^\\\\s\\\\d]+)(\\\\s)", "", "abcdefghijklmnop\\u00a0 qrstuvwxyz1234567890abcdefgh\\u3000"},
        {"([\\\\W]+)(a)", "", "!!!!!!!!!!!!!!!!\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9\\u00e9a"},
        {"(?:(a)b)?a", "", "aba a ab"},
        // Many ways tried at every position, within the budget.
        {"a*a*a*a*a*a*a*b", "", "aaaaaaaaaaaa"},
        // Greedy loops over a group that cannot match empty: each iteration unsets the groups
        // inside, a backtrack into an earlier iteration brings their values back, x+ takes its
        // first iteration for sure, and loops holding x? (registers) or many iterations (past
        // the trail) leave the scan to the matcher.
        {"^\\s*(\\S*(\\s+\\S+)*)\\s*$", "", "  foo bar  baz  "},
        {"^\\s*(\\S*(\\s+\\S+)*)\\s*$", "m", "a b\\n c d \\n\\ne"},
        {"([a-zA-Z]|\\s)+", "", "ab c1 d"},
        {"(\\s)+e", "", " e  e x e"},
        {"((a)|b)+", "", "ab ba abab"},
        {"(?:(a)|(b))*c", "", "abc bac c"},
        {"(x(y)?)+z", "", "xyxz xz xyz"},
        {"^([#.]?)((?:[\\w\\u0128-\\uffff*_-]|\\\\.)*)", "", "#foo-b\\u00e9r .x\\\\.y"},
        {"(<(.|\\s)+>)", "", "a<b\\nc>d<e>"},
        {"((a+)b)*c", "", "aabab abc c"},
        {"(?:ab)+(a)?", "", "ababa"},
        {"(a|ab)+c", "", "ababc aac abac"},
        {"((a)|b)*?c", "", "abc"},
        {"(?:((a)|b)+)?c", "", "abc c bac"},
        {"((a)?b)+", "", "abb bab"},
        {"((a|b)+;)+x", "", "ab;b;x a;;x"},
        {"((K)|s)+", "i", "kKs\\u212a S"},
        {"((K)|s)+", "iu", "kKs\\u212a S"},
        {"(.|\\s)+(x)", "u", "\\ud83d\\ude00 \\ud83dx"},
        {"(a|b)+", "y", "abab"},
        // Bodies that may match empty are the matcher's; one that cannot, without a guard, the program's.
        {"(a|)*b", "", "aab b"},
        {"(a?)+b", "", "aab b"},
        {"(a*)*b", "", "aab b"},
        {"((?=a)|b)+", "", "bab"},
        {"(\\b|a)+", "", "aa a"},
        {"((a)|(b)?)*c", "", "abc c"},
        {"^[^<]*(<(.|\\s)+>)[^>]*$|^#(\\w+)$", "", "x<a\\nb>y"},
        {"(?:(.)|\\s)+!", "s", "ab\\n c!"},
        {"(?:(a)|b)*c", "", "abababababababababababababababababababababababababababababababababababababababab"
                            "abababababababababababababababababababababababababababababababababababababababab"
                            "abababababababababababababababababababababababababababababababababababababababab"
                            "ababababababababababababababababababababababababababababababababababababababababc"},
    };
    for (const auto& c : cases) {
        const std::string call = "print(all('" + std::string(c[0]) + "', '" + c[1] + "', '" + c[2] + "'))";
        regexp::regexp_vm(true);
        const std::string on = run(fns + call);
        regexp::regexp_vm(false);
        const std::string off = run(fns + call);
        regexp::regexp_vm(true);
        EXPECT_EQ(on, off) << c[0] << " /" << c[1];
        EXPECT_EQ(on.find("Error"), std::string::npos) << on;
    }
    // Group loops over many iterations: the program's backtrack stack and trail grow, so it
    // answers at every size as ECMA-262 says (answers as node gives them); the matcher answers
    // the same or, past its depth or frames, throws (E), never "no match".
    const std::string deep =
        "var pats = [/(?:(a)|b)*c/, /(?:ab)*c/, /(\\s+\\S+)*$/, /(?:a|bc)*d/, /((a)|b)+c/, /(?:x|\\\\.)+y/, /((?:ab)+;)*x/];\n"
        "var subj = [n => 'ab'.repeat(n) + 'c', n => 'ab'.repeat(n) + 'c', n => ' a'.repeat(n), n => 'abc'.repeat(n) + 'd',\n"
        "            n => 'ab'.repeat(n) + 'c', n => 'x\\\\.'.repeat(n) + 'y', n => 'abab;'.repeat(n) + 'x'];\n"
        "var out = [];\n"
        "for (var i = 0; i < pats.length; i++) for (var n of [10, 60, 200, 500, 1000, 1500, 2000, 3000, 4000, 6000]) {\n"
        "  try { var m = pats[i].exec(subj[i](n)); out.push(m ? m[0].length + ':' + m.slice(1).map(x => x === undefined ? 'U' : x.length).join('/') : 'null'); }\n"
        "  catch (e) { out.push(e.message == 'Regular expression too complex' ? 'E' : e.message); }\n"
        "}\n"
        "print(out.join());";
    const std::string deep_want =
        "21:U,121:U,401:U,1001:U,2001:U,3001:U,4001:U,6001:U,8001:U,12001:U,21:,121:,401:,1001:,2001:,300"
        "1:,4001:,6001:,8001:,12001:,20:2,120:2,400:2,1000:2,2000:2,3000:2,4000:2,6000:2,8000:2,12000:2,3"
        "1:,181:,601:,1501:,3001:,4501:,6001:,9001:,12001:,18001:,21:1/U,121:1/U,401:1/U,1001:1/U,2001:1/"
        "U,3001:1/U,4001:1/U,6001:1/U,8001:1/U,12001:1/U,31:,181:,601:,1501:,3001:,4501:,6001:,9001:,1200"
        "1:,18001:,51:5,301:5,1001:5,2501:5,5001:5,7501:5,10001:5,15001:5,20001:5,30001:5";
    regexp::regexp_vm(true);
    const std::string deep_on = run(deep);
    EXPECT_EQ(deep_on, deep_want + "\n");
    regexp::regexp_vm(false);
    const std::string deep_off = run(deep);
    regexp::regexp_vm(true);
    std::vector<std::string> on_items, off_items;
    for (auto [text, items] : {std::pair{&deep_on, &on_items}, std::pair{&deep_off, &off_items}}) {
        size_t from = 0;
        for (size_t at; (at = text->find_first_of(",\n", from)) != std::string::npos; from = at + 1)
            items->push_back(text->substr(from, at - from));
    }
    ASSERT_EQ(on_items.size(), off_items.size()) << deep_off.substr(0, 200);
    for (size_t i = 0; i < on_items.size(); i++)
        EXPECT_TRUE(off_items[i] == on_items[i] || off_items[i] == "E") << i << ": " << off_items[i] << " != " << on_items[i];
    // A scan over many start positions spends the budget as the matcher's would, without a
    // choice or a loop to test it on the way.
    const std::string long_scan = "print(show(/(?:x|y)z/.exec('x'.repeat(3000000) + 'z')))";
    regexp::regexp_vm(true);
    const std::string on = run(long_scan);
    regexp::regexp_vm(false);
    EXPECT_EQ(on, run(long_scan));
    regexp::regexp_vm(true);
    // A few answers spelled out, so that both cannot be wrong alike.
    static const char* const fixed[][2] = {
        {"show(/(a*)?b/.exec('b'))", "[<b>,U]"},
        {"show(/(?:(a)|b)?c/.exec('bc'))", "[<bc>,U]"},
        {"show(/x(a|ab)(c|bcd)(d*)/.exec('xabcd'))", "[<xabcd>,<a>,<bcd>,<>]"},
        {"show(/(\\d+?)(\\d{2,3})/.exec('12345'))", "[<1234>,<1>,<234>]"},
        {"(function () { var m = /(.)(\\ud83d)?/u.exec('\\ud83d\\ude00'); return m[1].length + String(m[2]); })()",
         "2undefined"},
        {"show(/(.*)(foo)/.exec('xfoofoox'))", "[<xfoofoo>,<xfoo>,<foo>]"},
    };
    table(fixed, sizeof fixed / sizeof fixed[0]);
}

TEST_F(RegExpTest, RepeatedExecsGetFreshMatchArraysOfTheSameStrings) {
    // A lone exec answered by a kept outcome takes the strings of the match array built for it
    // before: each answer is still a new array of its own (a change to one is not seen in the
    // next), across collections that keep those strings alive and ones that free them, on a
    // subject extended in place, and while every allocation collects.
    const std::string script =
        "var re = /(\\w+)@(\\w+)\\.(com)?(x)?/, s = 'mail ab@cd.com now', one = /(b)/, out = [];\n"
        "for (var round = 0; round < 3; round++) {\n"
        "  var a = re.exec(s); a[1] = 'zz'; a.push('q'); a.index = 7;\n"
        "  var b = re.exec(s), keep = re.exec(s);\n"
        "  out.push(a !== b, b !== keep, show(a), show(b), b.index, b.input === s, b.groups === undefined, b.length);\n"
        "  $262.gc();\n"
        "  out.push(show(re.exec(s)), show(keep));\n"
        "  keep = a = b = null;\n"
        "  $262.gc();\n"
        "  var junk = []; for (var j = 0; j < 200; j++) junk.push(s.slice(5, 7 + j % 5) + j, s.slice(3, 4 + j % 3));\n"
        "  out.push(show(re.exec(s)), show(one.exec('abc')), show(one.exec('abc')));\n"
        "  var t = 'x' + round + 'y@zz.', u = t + 'com';\n"
        "  out.push(show(re.exec(t)), show(re.exec(u)), show(re.exec(t)), show(re.exec(u)));\n"
        "}\n"
        "print(out.join('|'));\n";
    regexp::regexp_results(true);
    const std::string on = run(script);
    const std::string once =
        "true|true|[<ab@cd.com>,<zz>,<cd>,<com>,U,<q>]|[<ab@cd.com>,<ab>,<cd>,<com>,U]|5|true|true|5|"
        "[<ab@cd.com>,<ab>,<cd>,<com>,U]|[<ab@cd.com>,<ab>,<cd>,<com>,U]|[<ab@cd.com>,<ab>,<cd>,<com>,U]|"
        "[<b>,<b>]|[<b>,<b>]|";
    ASSERT_EQ(on.substr(0, once.size()), once);
    EXPECT_NE(on.find("[<x0y@zz.>,<x0y>,<zz>,U,U]|[<x0y@zz.com>,<x0y>,<zz>,<com>,U]|[<x0y@zz.>,<x0y>,<zz>,U,U]|"
                      "[<x0y@zz.com>,<x0y>,<zz>,<com>,U]"),
              std::string::npos)
        << on;
    regexp::regexp_results(false);
    EXPECT_EQ(on, run(script));
    regexp::regexp_results(true);
    gc::set_stress(1);
    EXPECT_EQ(on, run(script));
    gc::set_stress(0);
}

TEST_F(RegExpTest, KeptOutcomesOfManySubjectsAnswerAsFreshScans) {
    // More live subjects than the memo's first two tables hold: it grows twice on the way, its live
    // entries moved into each grown one, and every answer, kept or not, is a fresh scan's. So are
    // the replaces, more than the replace memo holds.
    const std::string script =
        "var subs = [], out = [], re = /(\\d)(x)?/, g = /\\d+/g, rp = /\\d/g;\n"
        "for (var i = 0; i < 24000; i++) subs.push('k' + i + (i % 3 ? 'x' : ''));\n"
        "for (var round = 0; round < 2; round++)\n"
        "  for (var i = 0; i < subs.length; i += 1) {\n"
        "    var m = re.exec(subs[i]); g.lastIndex = 0; var n = g.exec(subs[i]); var r = subs[i].replace(rp, '-');\n"
        "    if (i % 997 == 0) out.push(show(m), m.index, show(n), g.lastIndex, r);\n"
        "    else if (m[0] !== subs[i].charAt(1) + (m[2] || '') || n[0] !== String(i) ||\n"
        "             r !== 'k' + '-'.repeat(String(i).length) + (i % 3 ? 'x' : '')) out.push('bad ' + i);\n"
        "  }\n"
        "print(out.join('|'));\n";
    regexp::regexp_results(true);
    const std::string on = run(script);
    EXPECT_EQ(on.find("bad"), std::string::npos) << on.substr(0, 300);
    EXPECT_NE(on.find("[<9>,<9>,U]|1|[<997>]|4|k---x"), std::string::npos) << on.substr(0, 300);
    regexp::regexp_results(false);
    EXPECT_EQ(on, run(script));
    regexp::regexp_results(true);
}

TEST_F(RegExpTest, ExecsAndReplacesInARepeatedOrderAnswerAsFreshScans) {
    // Kept outcomes answered in the order of the round before (where each answer guesses the next),
    // then backwards, then with some subjects gone after a collection and new ones in their place,
    // the table growing on the way: every answer is a fresh scan's, plain, global, sticky or a
    // replace, whatever the guesses named.
    const std::string script =
        "var subs = [], out = [], re = /(\\d+)(y)?/, g = /\\d/g, st = /k/y, rp = /\\d/g, sum = 0;\n"
        "for (var i = 0; i < 3000; i++) subs.push((i % 5 ? 'k' : 'q') + i + (i % 4 ? 'y' : ''));\n"
        "function one(i) {\n"
        "  var s = subs[i], m = re.exec(s); g.lastIndex = 1; var n = g.exec(s); st.lastIndex = 0;\n"
        "  var t = st.exec(s), r = s.replace(rp, '');\n"
        "  sum += m.index + m[1].length + (m[2] ? 1 : 0) + (n ? n.index : -1) + g.lastIndex + (t ? 7 : 0) +\n"
        "         st.lastIndex + r.length;\n"
        "  if (i % 613 == 0) out.push(show(m), show(n), show(t), r);\n"
        "}\n"
        "for (var round = 0; round < 5; round++) {\n"
        "  if (round < 2 || round == 3) for (var i = 0; i < subs.length; i++) one(i);\n"
        "  else if (round == 2) for (var i = subs.length - 1; i >= 0; i--) one(i);\n"
        "  else for (var i = 0; i < subs.length; i += 2) one(i);\n"
        "  out.push(sum);\n"
        "  if (round == 2) { for (var i = 0; i < subs.length; i += 3) subs[i] = 'k' + (i + 1) + 'y'; $262.gc(); }\n"
        "}\n"
        "print(out.join('|'));\n";
    regexp::regexp_results(true);
    const std::string on = run(script);
    EXPECT_NE(on.find("[<0>,<0>,U]|[<0>]|null|q|[<613y>,<613>,<y>]|[<6>]|[<k>]|ky|"), std::string::npos)
        << on.substr(0, 300);
    regexp::regexp_results(false);
    EXPECT_EQ(on, run(script));
    regexp::regexp_results(true);
}

TEST_F(RegExpTest, AGuessedEntryAnswersOnlyTheScanItHolds) {
    // Rounds in one order teach each answer the next one; then, at the guessed turn, a scan that
    // differs from the guessed entry's in one part only (the flags of a pattern of the same text,
    // lastIndex, stickiness, the subject, the template) must get its own answer, not the guess.
    const std::string script =
        "var subs = [], out = [], re = /(\\d)(y)?/, g = /\\d/g, st = /k/y, rp = /\\d/g;\n"
        "var alt = [/(\\d)(y)?/i, /\\d/g, /k/, /\\d/g];\n"
        "for (var i = 0; i < 600; i++) subs.push((i % 5 ? 'k' : 'q') + i + (i % 4 ? 'y' : 'Y'));\n"
        "function one(i, odd) {\n"
        "  var s = subs[i], o = odd && i % 2;\n"
        "  var m = (o ? alt[0] : re).exec(o && i % 3 ? subs[(i + 1) % subs.length] : s);\n"
        "  g.lastIndex = o ? 2 : 1; var n = g.exec(s);\n"
        "  st.lastIndex = 0; var t = (o ? alt[2] : st).exec(o ? 'q' + s : s);\n"
        "  var r = s.replace(rp, o ? 'Z' : ''), r2 = (o ? subs[(i + 2) % subs.length] : s).replace(alt[3], '');\n"
        "  return show(m) + m.index + show(n) + g.lastIndex + show(t) + st.lastIndex + r + r2;\n"
        "}\n"
        "for (var round = 0; round < 4; round++)\n"
        "  for (var i = 0; i < subs.length; i++) { var x = one(i, round == 3); if (round > 1 && i % 7 == 0) out.push(x); }\n"
        "print(out.join('|'));\n";
    regexp::regexp_results(true);
    const std::string on = run(script);
    EXPECT_NE(on.find("|[<8Y>,<8>,<Y>]1null0[<k>]0kZyky|"), std::string::npos) << on.substr(0, 400);
    regexp::regexp_results(false);
    EXPECT_EQ(on, run(script));
    regexp::regexp_results(true);
}

TEST_F(RegExpTest, RepeatedScansOfOneSubjectAnswerAsFreshScans) {
    // The same patterns on the same strings again and again, from other lastIndex values, sticky
    // or not, with groups that take part or not, on strings extended in place after a scan and on
    // strings made anew each round while garbage forces collections: the outcomes kept from
    // earlier scans must be the ones a fresh scan finds.
    const std::string script =
        "var texts = ['a1b22c333', 'xx', '', 'ab ab  ab', 'foo=1; bar=2', 'aXbXc', 'http://a.b:8/p?q#h', 'abcdefghijkl'];\n"
        "var pats = [/\\d+/g, /(\\d)(\\d)?/y, /(a)|(b)/g, /b/, /(\\w+)=(\\d)/g, /X/gi, /^a/, /$/g, /(?:)/g,\n"
        "            /(((\\w+):\\/\\/)([^\\/:]*)(:(\\d+))?)?([^#?]*)(\\?([^#]*))?(#(.*))?/,\n"
        "            /(a)(b)?(c)?(d)?(e)?(f)?(g)?(h)?(i)?(j)?(k)?/g, /(a)(b)?(c)?(d)?(e)?(f)?(g)?(h)?(i)?(j)?(k)?(l)?/];\n"
        "var out = [];\n"
        "for (var round = 0; round < 4; round++) {\n"
        "  for (var t of texts) for (var p of pats) {\n"
        "    for (var li of [0, 1, 3, 40]) { p.lastIndex = li; out.push(show(p.exec(t)) + p.lastIndex); }\n"
        "    out.push(t.replace(p, '<$&>'), t.split(p).length, String(t.match(p)));\n"
        "  }\n"
        "  var s = 'ab' + round, u = s + 'c';\n"
        "  out.push(/c$/.test(s), /c$/.test(u), /b\\d$/.exec(s).index, /b\\d/.test(u));\n"
        "  for (var i = 0; i < 300; i++) { var w = 'w' + i + 'x'; if (!/\\dx$/.test(w) || /y/.test(w)) out.push('bad ' + w); }\n"
        "  for (var j = 0; j < 200; j++) new Array(60).fill(j);\n"
        "}\n"
        "print(out.join('|'));\n";
    regexp::regexp_results(true);
    const std::string on = run(script);
    regexp::regexp_results(false);
    const std::string off = run(script);
    regexp::regexp_results(true);
    EXPECT_EQ(on, off);
    // Once serving, every switch a comparing test turns off stops it until turned on again.
    EXPECT_TRUE(regexp::regexp_results_serve());
    regexp::regexp_guards(false);
    EXPECT_FALSE(regexp::regexp_results_serve());
    regexp::regexp_guards(true);
    EXPECT_TRUE(regexp::regexp_results_serve());
    regexp::regexp_class_cache(false);
    EXPECT_FALSE(regexp::regexp_results_serve());
    regexp::regexp_class_cache(true);
    regexp::regexp_vm(false);
    EXPECT_FALSE(regexp::regexp_results_serve());
    regexp::regexp_vm(true);
    regexp::regexp_results(false);
    EXPECT_FALSE(regexp::regexp_results_serve());
    regexp::regexp_results(true);
    EXPECT_TRUE(regexp::regexp_results_serve());
    EXPECT_EQ(on.find("bad"), std::string::npos) << on.substr(0, 300);
    EXPECT_EQ(on.find("Error"), std::string::npos) << on.substr(0, 300);
    // A scan the depth budget stopped (no match) is not kept, and a match found under one budget
    // is not answered under another.
    // One pattern and subject kept in globals across the runs.
    EXPECT_EQ(run("var dr = /(?:(a)|bc)*d/, dt = 'abc'.repeat(50) + 'd', de = () => err(() => dr.exec(dt));"
                  "print(de(), de())"),
              "none none\n");
    const int64_t saved = regexp::depth_budget();
    regexp::set_depth_budget(20);
    EXPECT_EQ(run("print(de(), de())"),
              "RangeError: Regular expression too complex RangeError: Regular expression too complex\n");
    regexp::set_depth_budget(saved);
    EXPECT_EQ(run("print(de(), dr.exec(dt)[0].length)"), "none 151\n");
    // Spelled out: a memo slip would show here too.
    static const char* const cases[][2] = {
        {"(function () { var r = /(\\d)/g, t = 'a1b2', o = []; for (var i = 0; i < 3; i++) { r.lastIndex = 0;"
         " o.push(show(r.exec(t)), r.lastIndex, show(r.exec(t)), r.lastIndex, show(r.exec(t)), r.lastIndex); }"
         " return o.join(); })()",
         "[<1>,<1>],2,[<2>,<2>],4,null,0,[<1>,<1>],2,[<2>,<2>],4,null,0,[<1>,<1>],2,[<2>,<2>],4,null,0"},
        {"(function () { var t = 'xay', a = /a/, b = /a/y, o = []; for (var i = 0; i < 2; i++) { b.lastIndex = 1;"
         " o.push(a.exec(t).index, b.test(t), b.lastIndex, b.test(t), b.lastIndex); } return o.join(); })()",
         "1,true,2,false,0,1,true,2,false,0"},
        // More subjects than the memo's sets hold ways, each with its own groups, in rounds: every
        // answer is the one the subject's text gives.
        {"(function () { var a = [], r = /(\\d+)-(\\w)?/, bad = 0; for (var i = 0; i < 40000; i++) a.push('k' + i + '-' + "
         "(i % 3 ? 'z' : '')); for (var k = 0; k < 3; k++) for (var i = 0; i < a.length; i++) { var m = r.exec(a[i]); "
         "if (m[1] !== String(i) || m[2] !== (i % 3 ? 'z' : undefined) || m.index !== 1) bad++; } return bad; })()",
         "0"},
        // An exec the memo answers whole still gives a new array each time, untouched by changes to
        // the last one; named groups, indices and anchored misses as a scan gives them.
        {"(function () { var r = /(a)|(b)/, t = 'xb', o = []; for (var i = 0; i < 3; i++) { var m = r.exec(t); "
         "o.push(show(m), m.index, m.input === t, m.groups, m.length); m[0] = 'q'; m.index = 9; m.push(1); } "
         "var p = r.exec(t), q = r.exec(t); o.push(p !== q, show(p), r.exec('xc'), r.exec('xc')); return o.join(); })()",
         "[<b>,U,<b>],1,true,,3,[<b>,U,<b>],1,true,,3,[<b>,U,<b>],1,true,,3,true,[<b>,U,<b>],,"},
        {"(function () { var r = /(?<x>a)(b)?/, o = []; for (var i = 0; i < 3; i++) { var m = r.exec('za'); "
         "o.push(m.groups.x, m.index, show(m)); } return o.join(); })()",
         "a,1,[<a>,<a>,U],a,1,[<a>,<a>,U],a,1,[<a>,<a>,U]"},
        {"(function () { var r = /(a)/d, o = []; for (var i = 0; i < 3; i++) { var m = r.exec('za'); "
         "o.push(m.indices[1].join('-'), show(m)); } return o.join(); })()",
         "1-2,[<a>,<a>],1-2,[<a>,<a>],1-2,[<a>,<a>]"},
        {"(function () { var r = /^(b)a/, o = []; for (var i = 0; i < 3; i++) "
         "o.push(show(r.exec('bab')), show(r.exec('cab')), show(r.exec(''))); return o.join(); })()",
         "[<ba>,<b>],null,null,[<ba>,<b>],null,null,[<ba>,<b>],null,null"},
        // With g or y the memo's answer reads and writes lastIndex as the steps do: rounds over the
        // matches, a sticky miss, a lastIndex made read-only, one that is an object, past the end or
        // negative, and a new literal each round.
        {"(function () { var r = /(\\d)(x)?/g, t = 'a1b2c3', o = []; for (var k = 0; k < 4; k++) { r.lastIndex = 0; "
         "var m; while ((m = r.exec(t)) !== null) o.push(show(m), m.index, r.lastIndex); o.push(r.lastIndex); } "
         "return o.slice(0, 10).join() + '|' + (o.slice(10, 20).join() === o.slice(0, 10).join()) + o.length; })()",
         "[<1>,<1>,U],1,2,[<2>,<2>,U],3,4,[<3>,<3>,U],5,6,0|true40"},
        {"(function () { var r = /a(b)?/y, t = 'aab', o = []; for (var k = 0; k < 3; k++) { r.lastIndex = 0; "
         "o.push(show(r.exec(t)), r.lastIndex, show(r.exec(t)), r.lastIndex, show(r.exec(t)), r.lastIndex); } "
         "return o.join(); })()",
         "[<a>,U],1,[<ab>,<b>],3,null,0,[<a>,U],1,[<ab>,<b>],3,null,0,[<a>,U],1,[<ab>,<b>],3,null,0"},
        {"(function () { var r = /(b)/g, o = []; for (var k = 0; k < 3; k++) { r.lastIndex = 0; o.push(show(r.exec('ab'))); } "
         "Object.defineProperty(r, 'lastIndex', {writable: false}); for (var k = 0; k < 2; k++) "
         "o.push(err(function () { r.exec('ab'); }), r.lastIndex); return o.join(); })()",
         "[<b>,<b>],[<b>,<b>],[<b>,<b>],TypeError: Cannot assign to read only property lastIndex,2,"
         "TypeError: Cannot assign to read only property lastIndex,2"},
        {"(function () { var r = /(b)/g, o = [], n = 0; for (var k = 0; k < 3; k++) { r.lastIndex = {valueOf: "
         "function () { n++; return 1; }}; o.push(show(r.exec('ab')), r.lastIndex); } r.lastIndex = 9; "
         "o.push(show(r.exec('ab')), r.lastIndex); r.lastIndex = -1; o.push(show(r.exec('ab')), r.lastIndex, n); "
         "return o.join(); })()",
         "[<b>,<b>],2,[<b>,<b>],2,[<b>,<b>],2,null,0,[<b>,<b>],2,3"},
        {"(function () { var o = []; for (var k = 0; k < 3; k++) { var r = /q+|(z)/g; o.push(show(r.exec('aqqz')), "
         "r.lastIndex, show(r.exec('aqqz')), r.lastIndex, show(r.exec('aqqz')), r.lastIndex); } return o.join(); })()",
         "[<qq>,U],3,[<z>,<z>],4,null,0,[<qq>,U],3,[<z>,<z>],4,null,0,[<qq>,U],3,[<z>,<z>],4,null,0"},
    };
    table(cases, sizeof cases / sizeof cases[0]);
}

namespace {

// Replaces and execs the memo answers, in loops that warm it (and the JIT), with every proof
// they rest on broken half-way: an own exec or Symbol.replace, the prototype's replaced or made
// getters, another own property, lastIndex moved, made an object with valueOf or read-only, a
// replacer function, '$' templates, sticky and global patterns, a match at the end of the input.
const tier_cases::Case MEMO_HIT_CASES[] = {
    {"a global and a first-match replace, then an own exec and an own Symbol.replace",
     "function f(r, s, t) { var o = []; for (var i = 0; i < 40; i++) { if (i == 20) r.exec = function () { return null; }; "
     "if (i == 30) r[Symbol.replace] = function () { return 'own'; }; if (i % 10 == 0 || i > 18) o.push(s.replace(r, t)); } "
     "return o.join(); } print(f(/a/g, 'banana', '-'), f(/n/, 'banana', '+'));",
     "b-n-n-,b-n-n-,b-n-n-,banana,banana,banana,banana,banana,banana,banana,banana,banana,banana,own,own,own,own,own"
     ",own,own,own,own,own ba+ana,ba+ana,ba+ana,banana,banana,banana,banana,banana,banana,banana,banana,banana,banan"
     "a,own,own,own,own,own,own,own,own,own,own\n"},
    {"the prototype's exec and Symbol.replace replaced, made getters and put back",
     "var pe = RegExp.prototype.exec, pr = RegExp.prototype[Symbol.replace]; function f(s) { var o = []; "
     "for (var i = 0; i < 60; i++) { if (i == 10) RegExp.prototype.exec = function (t) { this.lastIndex = 0; return null; }; "
     "if (i == 20) RegExp.prototype.exec = pe; if (i == 30) RegExp.prototype[Symbol.replace] = function () { return 'p'; }; "
     "if (i == 40) Object.defineProperty(RegExp.prototype, Symbol.replace, { get: function () { return pr; }, configurable: true }); "
     "if (i == 50) Object.defineProperty(RegExp.prototype, 'exec', { get: function () { return function () { return null; }; }, "
     "configurable: true }); if (i % 5 == 0) o.push(s.replace(/a/g, '-') + s.replace(/n/, '+')); } "
     "Object.defineProperty(RegExp.prototype, 'exec', { value: pe, writable: true, configurable: true }); "
     "Object.defineProperty(RegExp.prototype, Symbol.replace, { value: pr, writable: true, configurable: true }); "
     "o.push(s.replace(/a/g, '-') + s.replace(/n/, '+')); return o.join(); } print(f('banana'));",
     "b-n-n-ba+ana,b-n-n-ba+ana,bananabanana,bananabanana,b-n-n-ba+ana,b-n-n-ba+ana,pp,pp,b-n-n-ba+ana,b-n-n-ba+ana,"
     "bananabanana,bananabanana,b-n-n-ba+ana\n"},
    {"lastIndex moved, an object with valueOf, read-only, and another own property",
     "function err(f) { try { f(); return 'none'; } catch (e) { return e.name + ': ' + e.message; } } "
     "function f(s) { var r = /a/g, q = /a/g, o = [], n = 0; q.x = 1; for (var i = 0; i < 30; i++) { "
     "if (i == 10) r.lastIndex = 4; if (i == 12) r.lastIndex = { valueOf: function () { n++; return 2; } }; "
     "o.push(s.replace(r, '-') + r.lastIndex, s.replace(q, '.')); } Object.defineProperty(r, 'lastIndex', { writable: false }); "
     "o.push(err(() => s.replace(r, '-')), n); return o.slice(18).join(); } print(f('banana'));",
     "b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n"
     "-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b."
     "n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,b-n-n-0,b.n.n.,TypeError: Cann"
     "ot assign to read only property lastIndex,0\n"},
    {"a replacer function, '$' templates, sticky and global patterns, a match at the end",
     "function f(s) { var o = [], y = /a/y, gy = /a/gy, c = 0; for (var i = 0; i < 20; i++) { y.lastIndex = 1; "
     "var line = [s.replace(/a$/, '!'), s.replace(/a/g, function (m) { c++; return m + c % 2; }), s.replace(/(n)a/g, '$1$&'), "
     "s.replace(/a/, '$`'), s.replace(y, '-') + y.lastIndex, s.replace(gy, '_') + gy.lastIndex, s.replace(/x$/g, '')]; "
     "if (i % 7 == 0) o.push(line.join(' ')); } return o.join('|'); } print(f('banana'));",
     "banan! ba1na0na1 bannanna bbnana b-nana2 banana0 banana|banan! ba0na1na0 bannanna bbnana b-nana2 banana0 banan"
     "a|banan! ba1na0na1 bannanna bbnana b-nana2 banana0 banana\n"},
    {"exec hits with groups, at the end of the input, with g and y, then an own exec",
     "function f(r, s) { var o = []; for (var i = 0; i < 30; i++) { r.lastIndex = 0; if (i == 25) r.exec = function () { "
     "return ['own']; }; var m = r.exec(s); if (i % 6 == 0 || i == 25) o.push(m === null ? 'null' : m.join('/') + '@' + m.index + "
     "',' + r.lastIndex); } return o.join(' '); } print(f(/(n)(a)$/, 'banana'), f(/(a)(x)?/g, 'banana'), f(/b(a)/y, 'banana'), "
     "f(/q/, 'banana'));",
     "na/n/a@4,0 na/n/a@4,0 na/n/a@4,0 na/n/a@4,0 na/n/a@4,0 own@undefined,0 a/a/@1,2 a/a/@1,2 a/a/@1,2 a/a/@1,2 a/a"
     "/@1,2 own@undefined,0 ba/a@0,2 ba/a@0,2 ba/a@0,2 ba/a@0,2 ba/a@0,2 own@undefined,0 null null null null null ow"
     "n@undefined,0\n"},
    {"splits without a limit, then an own Symbol.split, the prototype's replaced and put back, its exec replaced",
     "var ps = RegExp.prototype[Symbol.split], pe = RegExp.prototype.exec; function f(s) { var o = [], r = /[.\\/]/, "
     "q = /,/; for (var i = 0; i < 50; i++) { if (i == 10) r[Symbol.split] = function (t, l) { return ['own', l]; }; "
     "if (i == 20) RegExp.prototype[Symbol.split] = function () { return ['proto']; }; "
     "if (i == 30) RegExp.prototype[Symbol.split] = ps; if (i == 35) RegExp.prototype.exec = function () { return null; }; "
     "if (i == 40) RegExp.prototype.exec = pe; if (i % 5 == 0) o.push(s.split(r).join('+'), s.split(q, 2).join('+'), "
     "''.split(q).length, s.split(q, undefined).length); } return o.join(' '); } print(f('a.b/c,d,e'));",
     "a+b+c,d,e a.b/c+d 1 3 a+b+c,d,e a.b/c+d 1 3 own+ a.b/c+d 1 3 own+ a.b/c+d 1 3 own+ proto 1 1 own+ proto 1 1 "
     "own+ a.b/c+d 1 3 own+ a.b/c,d,e 1 1 own+ a.b/c+d 1 3 own+ a.b/c+d 1 3\n"},
    {"a match and a '$' replace through exec, then an own exec, deleted, and the prototype's made a getter",
     "var pe = RegExp.prototype.exec; function f(s) { var o = [], r = /(a)(n)/; for (var i = 0; i < 40; i++) { "
     "if (i == 10) r.exec = function (t) { return { 0: 'x', 1: 'y', index: 0, length: 2 }; }; if (i == 20) delete r.exec; "
     "if (i == 25) Object.defineProperty(RegExp.prototype, 'exec', { get: function () { return function () { return null; }; "
     "}, configurable: true }); if (i == 30) Object.defineProperty(RegExp.prototype, 'exec', { value: pe, writable: true, "
     "configurable: true }); if (i % 5 == 0) { var m = s.match(r); o.push(m === null ? 'null' : m[0] + m[1] + m.index, "
     "s.replace(r, '[$2$1]')); } } return o.join(' '); } print(f('banana'));",
     "ana1 b[na]ana ana1 b[na]ana xy0 [$2y]anana xy0 [$2y]anana ana1 b[na]ana null banana ana1 b[na]ana ana1 b[na]ana\n"},
    {"exec hits answered by kept strings: eleven groups (some not taking part), none, nine, the last element written",
     "function f(r, s) { var o = []; for (var i = 0; i < 30; i++) { var m = r.exec(s); if (i % 7 == 0) o.push(m === "
     "null ? 'null' : m.map(String).join('/') + '@' + m.index + ',' + m.length); if (m) m[m.length - 1] = 'w'; } ret"
     "urn o.join(' '); } print(f(/(((\\w+):\\/\\/)([^\\/:]*)(:(\\d+))?)?([^#?]*)(\\?([^#]*))?(#(.*))?/, 'http://a.b:"
     "8/p?q#h'), f(/b/, 'abc'), f(/(x)|(b)(c)?/, 'abc'), f(/(a)(b)(c)(d)(e)(f)(g)(h)(i)/, '-abcdefghi'));",
     "http://a.b:8/p?q#h/http://a.b:8/http:///http/a.b/:8/8//p/?q/q/#h/h@0,12 http://a.b:8/p?q#h/http://a.b:8/http:/"
     "//http/a.b/:8/8//p/?q/q/#h/h@0,12 http://a.b:8/p?q#h/http://a.b:8/http:///http/a.b/:8/8//p/?q/q/#h/h@0,12 http"
     "://a.b:8/p?q#h/http://a.b:8/http:///http/a.b/:8/8//p/?q/q/#h/h@0,12 http://a.b:8/p?q#h/http://a.b:8/http:///ht"
     "tp/a.b/:8/8//p/?q/q/#h/h@0,12 b@1,1 b@1,1 b@1,1 b@1,1 b@1,1 bc/undefined/b/c@1,4 bc/undefined/b/c@1,4 bc/undef"
     "ined/b/c@1,4 bc/undefined/b/c@1,4 bc/undefined/b/c@1,4 abcdefghi/a/b/c/d/e/f/g/h/i@1,10 abcdefghi/a/b/c/d/e/f/"
     "g/h/i@1,10 abcdefghi/a/b/c/d/e/f/g/h/i@1,10 abcdefghi/a/b/c/d/e/f/g/h/i@1,10 abcdefghi/a/b/c/d/e/f/g/h/i@1,10\n"},
    {"replace hits whose results their holders extend, a first-match and a global one",
     "function f(s) { var o = []; for (var i = 0; i < 20; i++) { var x = s.replace(/a/g, '-'); x += i; var y = s.rep"
     "lace(/n/, '+'); y += '.'; if (i % 6 == 0) o.push(x, y, s.replace(/n/, '+')); } return o.join(); } print(f('ban"
     "ana'));",
     "b-n-n-0,ba+ana.,ba+ana,b-n-n-6,ba+ana.,ba+ana,b-n-n-12,ba+ana.,ba+ana,b-n-n-18,ba+ana.,ba+ana\n"},
    {"the prototype's exec written over, the prototype changed meanwhile, then exec written back",
     "var pe = RegExp.prototype.exec; function f(s) { var o = []; for (var i = 0; i < 40; i++) { "
     "if (i == 10) RegExp.prototype.exec = function () { return null; }; if (i == 15) RegExp.prototype.extra = 1; "
     "if (i == 20) RegExp.prototype.exec = pe; if (i == 30) delete RegExp.prototype.extra; "
     "if (i % 5 == 0) o.push(s.replace(/a/g, '-'), s.replace(/n/, '+'), s.split(/n/).length); } return o.join(' '); } "
     "print(f('banana'));",
     "b-n-n- ba+ana 3 b-n-n- ba+ana 3 banana banana 1 banana banana 1 b-n-n- ba+ana 3 b-n-n- ba+ana 3 b-n-n- ba+ana 3 "
     "b-n-n- ba+ana 3\n"},
};

}  // namespace

TEST(RegExpTiers, MemoHitsAndTheirFallBacksAgreeInEveryTier) { tier_cases::check_all(MEMO_HIT_CASES, true); }

TEST(RegExpTiers, MemoHitsAndTheirFallBacksAgreeUnderCollectionAtEveryAllocation) {
    tier_cases::check_all_stressed(MEMO_HIT_CASES);
}

namespace {

// Match arrays changed in every way an ordinary array can be, with and without groups, fresh and
// answered by the memo: each behaves as any array after its exec, and the next exec's array is new
// and untouched.
const tier_cases::Case MATCH_ARRAY_CASES[] = {
    {"push_past_the_lone_element",
     "var re = /b/, s = 'abc', out = []; for (var i = 0; i < 3; i++) { var m = re.exec(s); "
     "m.push('x', i); out.push(m.length + ':' + m.join('|') + ':' + m.index); } print(out.join(' '));",
     "3:b|x|0:1 3:b|x|1:1 3:b|x|2:1\n"},
    {"length_writes_grow_and_cut",
     "var m = /(a)(b)?/.exec('xab'); m.length = 5; var a = m.length + ',' + m.join('-'); m.length = "
     "1; a += ';' + m.length + ',' + m[0] + ',' + m[1]; m[3] = 'z'; a += ';' + m.length + ',' + "
     "m.join('.'); print(a);",
     "5,ab-a-b--;1,ab,undefined;4,ab...z\n"},
    {"deletes_of_index_and_element",
     "var r = []; for (var i = 0; i < 2; i++) { var m = /c(d)?/.exec('abcd'); delete m.index; delete "
     "m[0]; r.push(Object.keys(m).join() + '/' + ('index' in m) + '/' + m.hasOwnProperty('input') + "
     "'/' + m.length + '/' + (0 in m)); } print(r.join(' '));",
     "1,input,groups/false/true/2/false 1,input,groups/false/true/2/false\n"},
    {"define_property_over_index_and_element",
     "var m = /o/.exec('foo'); Object.defineProperty(m, 'index', { value: 9, writable: false }); "
     "m.index = 3; Object.defineProperty(m, 0, { get: function () { return 'g'; } }); var d = "
     "Object.getOwnPropertyDescriptor(m, 'input'); print(m.index, m[0], d.value, d.writable, "
     "d.enumerable, d.configurable, m.length);",
     "9 g foo true true true 1\n"},
    {"freeze_holds_and_the_next_exec_is_fresh",
     "var r = []; for (var i = 0; i < 2; i++) { var m = /(\\w)x/.exec('axbx'); Object.freeze(m); m[0] "
     "= 'q'; m.index = 7; var e = 'none'; try { m.push(1); } catch (x) { e = x.name; } "
     "r.push(Object.isFrozen(m) + ',' + m[0] + ',' + m.index + ',' + e + ',' + m.length); } var n = "
     "/(\\w)x/.exec('axbx'); n[0] = 'w'; print(r.join(' '), Object.isFrozen(n), n[0], n.index);",
     "true,ax,0,TypeError,2 true,ax,0,TypeError,2 false w 0\n"},
    {"sort_and_reverse_keep_index_and_input",
     "var m = /(\\d)(\\d)(\\d)/.exec('x312'); m.sort(); var a = m.join(); m.reverse(); print(a, "
     "m.join(), m.index, m.input, m.length);",
     "1,2,3,312 312,3,2,1 1 x312 4\n"},
    {"json_and_assign_see_every_own_property",
     "var m = /(b)(z)?/.exec('abc'); print(JSON.stringify(m), JSON.stringify(Object.assign({}, m)), "
     "Object.keys(m).join());",
     "[\"b\",\"b\",null] {\"0\":\"b\",\"1\":\"b\",\"index\":1,\"input\":\"abc\"} 0,1,2,index,input,groups\n"},
    {"table_grown_past_the_three_keys",
     "var m = /a/.exec('ba'); for (var k = 0; k < 20; k++) m['p' + k] = k; delete m.input; m.groups = "
     "1; var s = 0; for (var k = 0; k < 20; k++) s += m['p' + k]; print(Object.keys(m).length, s, "
     "m.index, m.input, m.groups, m[0]);",
     "23 190 1 undefined 1 a\n"},
    {"splice_unshift_push_of_eleven_groups",
     "var re = /(((\\w+):\\/\\/)([^\\/:]*)(:(\\d+))?)?([^#?]*)(\\?([^#]*))?(#(.*))?/, r = []; for (var i = "
     "0; i < 3; i++) { var m = re.exec('http://h.example:80/p?q=1#f'); var cut = m.splice(2, 3, 'S'); "
     "m.unshift('u' + i); m.push('end'); r.push(m.length + ':' + cut.join('|') + ':' + m[0] + ':' + "
     "m[m.length - 1] + ':' + m.index); } print(r.join(' '));",
     "12:http://|http|h.example:u0:end:0 12:http://|http|h.example:u1:end:0 12:http://|http|h.example:u2:end:0\n"},
    {"a_mutated_answer_leaves_the_next_memo_hit_pristine",
     "var re = /(e)(l+)/, s = 'hello', r = []; for (var i = 0; i < 3; i++) { var a = re.exec(s); a[0] "
     "= 'changed'; a.index = 99; a.input = 'x'; a.pop(); a.shift(); var b = re.exec(s); "
     "r.push(a.join() + '/' + b.join() + '/' + b.index + '/' + b.input + '/' + (a === b)); } "
     "print(r.join(' '));",
     "e/ell,e,ll/1/hello/false e/ell,e,ll/1/hello/false e/ell,e,ll/1/hello/false\n"},
    {"global_exec_and_match_arrays_reshaped",
     "var re = /(a)|(b)/g, s = 'ab', out = []; var m; while ((m = re.exec(s)) !== null) { m.length = "
     "2; m[5] = m.index; out.push(m.length + '=' + m.join(':') + '@' + re.lastIndex); } var all = "
     "s.match(/(a)|(b)/g); all.push('c'); print(out.join(' '), all.join(), "
     "('ab'.match(/(b)/)).slice(1).concat([1]).join());",
     "6=a:a::::0@1 6=b:::::1@2 a,b,c b,1\n"},
};

}  // namespace

TEST(RegExpTiers, MatchArraysChangedAfterTheirExecActAsArraysInEveryTier) {
    tier_cases::check_all(MATCH_ARRAY_CASES, true);
    tier_cases::check_all_stressed(MATCH_ARRAY_CASES);
}

namespace {

// exec and String.prototype.replace as the call paths hand them straight to their routines: a this
// that is no RegExp or no string, no argument, a subject with toString, a string pattern, a missing
// template, a replacer that throws half-way, a pattern object with its own Symbol.replace, empty
// matches and matches at the end, and a replace called from its own replacer until the stack ends;
// sites that read exec and replace by name (and test the built-in memo first) meeting other callees;
// and the generated routine's own case for the two meeting receivers and subjects they refuse.
const tier_cases::Case DIRECT_CALL_CASES[] = {
    {"exec and replace called straight, with every argument and receiver they refuse or convert",
     "function err(f) { try { return String(f()); } catch (e) { return e.name; } } function f(s) {   var o = [], r ="
     " /(a)(n)?/, g = /n/g, ex = RegExp.prototype.exec, rp = String.prototype.replace, n = 0;   var w = { toString: "
     "function () { n++; return 'xan'; } };   for (var i = 0; i < 30; i++) {     var line = [err(() => ex.call({}, s"
     ")), err(() => r.exec()), err(() => r.exec(w)), err(() => ex.call(r, 5)),       err(() => rp.call(12345, /3/, '"
     "x')), err(() => s.replace('an', '-')), err(() => s.replace(r)),       err(() => s.replace(g, function () { if "
     "(i == 20) throw new RangeError('r'); return '+'; })),       err(() => rp.call(s, { [Symbol.replace]: function "
     "(t, u) { return t + u; } }, '!')),       err(() => s.replace(/$/, 'E')), err(() => s.replace(/x*/g, '.')), err"
     "(() => r.exec('')), g.lastIndex];     if (i % 10 == 0) o.push(line.join(' '));   }   return o.join('|') + ' ' "
     "+ n; } print(f('banana')); function deep(k) { return k == 0 ? /a/.exec('za').index : deep(k - 1) + 0; } print("
     "deep(500), err(() => { function g() { return 'ba'.replace(/a/, g); } return g(); }));",
     "TypeError null an,a,n null 12x45 b-ana bundefinedana ba+a+a banana! bananaE .b.a.n.a.n.a. null 0|TypeError nul"
     "l an,a,n null 12x45 b-ana bundefinedana ba+a+a banana! bananaE .b.a.n.a.n.a. null 0|TypeError null an,a,n null"
     " 12x45 b-ana bundefinedana RangeError banana! bananaE .b.a.n.a.n.a. null 0 30\n1 RangeError\n"},
    {"exec hits of patterns with names, the d flag, many groups, an empty match and a match at the end",
     "function f(s) { var o = [], rs = [/(?<x>a)(n)/, /(a)(n)/d, /(a)(n)(a)(n)(a)(x)?(b)?(c)?(d)?(e)?(f)?(g)?(h)?/, "
     "/(a)(n)/, /$/, /a$/, /(?:)/]; for (var i = 0; i < 40; i++) { for (var j = 0; j < rs.length; j++) { var m = rs["
     "j].exec(s); if (i % 13 == 0) o.push(m === null ? 'null' : m.length + ':' + m.join('/') + '@' + m.index + ',' +"
     " (m.groups ? m.groups.x : '-') + ',' + (m.indices ? m.indices[1] : '-') + ',' + (m.input === s)); if (i == 20 "
     "&& j == 3 && m) m.extra = 1; } } return o.join(' '); } print(f('banana'), f(''));",
     "3:an/a/n@1,a,-,true 3:an/a/n@1,-,1,2,true 14:anana/a/n/a/n/a////////@1,-,-,true 3:an/a/n@1,-,-,true 1:@6,-,-,t"
     "rue 1:a@5,-,-,true 1:@0,-,-,true 3:an/a/n@1,a,-,true 3:an/a/n@1,-,1,2,true 14:anana/a/n/a/n/a////////@1,-,-,tr"
     "ue 3:an/a/n@1,-,-,true 1:@6,-,-,true 1:a@5,-,-,true 1:@0,-,-,true 3:an/a/n@1,a,-,true 3:an/a/n@1,-,1,2,true 14"
     ":anana/a/n/a/n/a////////@1,-,-,true 3:an/a/n@1,-,-,true 1:@6,-,-,true 1:a@5,-,-,true 1:@0,-,-,true 3:an/a/n@1,"
     "a,-,true 3:an/a/n@1,-,1,2,true 14:anana/a/n/a/n/a////////@1,-,-,true 3:an/a/n@1,-,-,true 1:@6,-,-,true 1:a@5,-"
     ",-,true 1:@0,-,-,true null null null null 1:@0,-,-,true null 1:@0,-,-,true null null null null 1:@0,-,-,true n"
     "ull 1:@0,-,-,true null null null null 1:@0,-,-,true null 1:@0,-,-,true null null null null 1:@0,-,-,true null "
     "1:@0,-,-,true\n"},
    {"exec and replace read by name while the callee is the built-in, a script function, another built-in or an own"
     " method, with RegExp.prototype.exec replaced and restored",
     "function f() { var out = [], re = /(b)(c)?/, own = /b/, plain = { exec: function (s) { return [s, 'own']; } },"
     " other = { exec: Math.max }, bex = RegExp.prototype.exec; own.exec = function (s) { return ['mine:' + s]; }; v"
     "ar rs = [re, plain, own, other, re]; for (var i = 0; i < 60; i++) { if (i == 30) RegExp.prototype.exec = funct"
     "ion (s) { return null; }; if (i == 45) RegExp.prototype.exec = bex; var o = rs[i % rs.length], m = o.exec(i & "
     "1 ? 'abc' : 'xb'); var rep = { replace: function (a, b) { return 'R' + a + b; } }, t = i % 3 ? 'abcb' : rep; v"
     "ar r = t.replace(/b/g, i % 2 ? '-' : '$&$&'); if (i < 5 || (i >= 30 && i < 35) || (i >= 45 && i < 50)) out.pus"
     "h(String(m), r); } return out.join(' '); } print(f());",
     "b,b, R/b/g$&$& abc,own a-c- mine:xb abbcbb NaN R/b/g- b,b, abbcbb null R/b/g$&$& abc,own abcb mine:xb abcb NaN"
     " R/b/g- null abcb bc,b,c R/b/g- xb,own abbcbb mine:abc a-c- NaN R/b/g$&$& bc,b,c a-c-\n"},
    {"exec and replace called by the routine's case for them on a subclass, a Proxy, a borrowed exec, a g pattern"
     " whose lastIndex throws and one whose prototype changes, and exec recursing through its subject until the stack"
     " ends",
     "function err(f) { try { return String(f()); } catch (e) { return e.name; } } var R = class extends RegExp {}; fun"
     "ction f(sub) { var out = [], re = /(a)(b)?/, g = /b/g, px = new Proxy(/ab/, {}), n = 0, fake = { exec: RegExp.pro"
     "totype.exec }, moved = /ab/, other = { exec() { return ['other']; } }; var bad = { valueOf() { throw new EvalErro"
     "r('li'); } }; var rs = [re, sub, px, fake, g, moved]; for (var i = 0; i < 48; i++) { if (i == 24) Object.setProto"
     "typeOf(moved, other); if (i == 36) g.lastIndex = bad; var o = rs[i % rs.length], s = i & 1 ? 'xab' : 'b'; var m ="
     " err(() => o.exec(s)), r = err(() => s.replace(o, '[$&]')); n += re.exec(s) ? 1 : 0; if (i < 6 || (i >= 24 && i <"
     " 30) || i >= 36) out.push(m + '/' + r + '/' + (g.lastIndex === bad ? '-' : g.lastIndex)); if (i % 6 == 4 && i < 3"
     "6) g.lastIndex = 0; } return out.join(' ') + ' ' + n; } print(f(new R('a(b)'))); function deep(k) { return /a/.ex"
     "ec({ toString() { return k > 0 ? deep(k - 1) : 'a'; } })[0]; } print(err(() => deep(1e6)), deep(50));",
     "null/b/0 ab,b/x[ab]/0 TypeError/TypeError/0 TypeError/xab/0 b/[b]/0 ab/x[ab]/0 null/b/0 ab,b/x[ab]/0 TypeError/Ty"
     "peError/0 TypeError/xab/0 b/[b]/0 other/xab/0 null/b/- ab,b/x[ab]/- TypeError/TypeError/- TypeError/xab/- EvalErr"
     "or/[b]/0 other/xab/0 null/b/0 ab,b/x[ab]/0 TypeError/TypeError/0 TypeError/xab/0 b/[b]/0 other/xab/0 24\nRangeErr"
     "or a\n"},
    {"replace by the routine's case while the memo holds its results, with one argument, a g pattern whose lastIndex"
     " is not 0, a sticky one, Symbol.replace replaced and restored, and an own property on the pattern",
     "function err(f) { try { return String(f()); } catch (e) { return e.name; } } function f() { var out = [], t = 'ab"
     "cb', rs = [/b/g, /b/, /b/y, /c/g], rg = rs[0], sr = RegExp.prototype[Symbol.replace]; for (var i = 0; i < 60; i++"
     ") { if (i == 20) rg.lastIndex = 1; if (i == 30) RegExp.prototype[Symbol.replace] = function (s, v) { return 'S' +"
     " v; }; if (i == 40) RegExp.prototype[Symbol.replace] = sr; if (i == 50) rg.own = 1; var r = rs[i & 3], a = t.repl"
     "ace(r, '-'), b = err(() => t.replace(r)), c = t.replace(r, 'x'); if (i % 10 < 5) out.push(a + ',' + b + ',' + c +"
     " ',' + rg.lastIndex); } return out.join(' '); } print(f());",
     "a-c-,aundefinedcundefined,axcx,0 a-cb,aundefinedcb,axcb,0 abcb,abcb,abcb,0 ab-b,abundefinedb,abxb,0 a-c-,aundefin"
     "edcundefined,axcx,0 abcb,abcb,abcb,0 ab-b,abundefinedb,abxb,0 a-c-,aundefinedcundefined,axcx,0 a-cb,aundefinedcb,"
     "axcb,0 abcb,abcb,abcb,0 a-c-,aundefinedcundefined,axcx,0 a-cb,aundefinedcb,axcb,0 abcb,abcb,abcb,0 ab-b,abundefin"
     "edb,abxb,0 a-c-,aundefinedcundefined,axcx,0 S-,Sundefined,Sx,0 S-,Sundefined,Sx,0 S-,Sundefined,Sx,0 S-,Sundefine"
     "d,Sx,0 S-,Sundefined,Sx,0 a-c-,aundefinedcundefined,axcx,0 a-cb,aundefinedcb,axcb,0 abcb,abcb,abcb,0 ab-b,abundef"
     "inedb,abxb,0 a-c-,aundefinedcundefined,axcx,0 abcb,abcb,abcb,0 ab-b,abundefinedb,abxb,0 a-c-,aundefinedcundefined"
     ",axcx,0 a-cb,aundefinedcb,axcb,0 abcb,abcb,abcb,0\n"},
};

}  // namespace

TEST(RegExpTiers, DirectExecAndReplaceCallsAgreeInEveryTier) {
    tier_cases::check_all(DIRECT_CALL_CASES, true);
    tier_cases::check_all_stressed(DIRECT_CALL_CASES);
}
