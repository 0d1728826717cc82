// atob, btoa, TextEncoder, TextDecoder, structuredClone, the idle callbacks and
// PerformanceObserver from script.
#include "bindings/page_bed.h"

namespace {

// expr is a script and want the string form of its value. The cases of one table run in order on
// one page, so a variable set by an early case, such as e or d, is there for the later ones.
struct Case {
    const char* expr;
    const char* want;
};

void check(page_bed::Page& p, const Case* cases, size_t n) {
    // The expression is the failure message, since the loop would otherwise not tell which row
    // failed.
    for (size_t i = 0; i < n; i++) EXPECT_EQ(p.eval(cases[i].expr), cases[i].want) << cases[i].expr;
}

TEST(WebText, Base64BothWays) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // The script sees the doubled backslashes as its own escapes, so \xff is one character of code
    // 255. A missing argument becomes the word undefined: btoa encodes it, while atob refuses it,
    // as nine letters leave one over after two groups of four. The closing fill may be left out
    // altogether, but not in part: YQ passes and YQ= does not.
    const Case cases[] = {
        {"[btoa('a'), btoa('ab'), btoa('abc'), btoa('')].join()", "YQ==,YWI=,YWJj,"},
        {"btoa('\\xff\\xfe')", "//4="},
        {"btoa()", "dW5kZWZpbmVk"},
        {"[atob('YQ=='), atob('YQ'), atob(' Y Q = = '), atob('YWI='), atob('\\tYW\\nJj\\f')].join()", "a,a,a,ab,abc"},
        {"[atob('').length, atob('YW').length]", "0,1"},
        // Outside the alphabet and the blanks, a fill not at the end, too many fills, a length that
        // leaves one character: all refused, the URL-safe alphabet too.
        {"['YQ-', 'YQ_', 'YQ\\u00e9', 'Y.Q', 'Y=Q=', 'YQ===', 'Y', 'YWJjZ', 'YQ=', '\\u00a0YQ=='].map(function (s) {"
         " try { atob(s); return 'none'; } catch (e) { return e.name; } }).join()",
         "InvalidCharacterError,InvalidCharacterError,InvalidCharacterError,InvalidCharacterError,"
         "InvalidCharacterError,InvalidCharacterError,InvalidCharacterError,InvalidCharacterError,"
         "InvalidCharacterError,InvalidCharacterError"},
        {"['\\u0100', 'a\\u0100', 'ab\\u0100c'].map(function (s) { try { btoa(s); return 'none'; } catch (e) {"
         " return e.name; } }).join()",
         "InvalidCharacterError,InvalidCharacterError,InvalidCharacterError"},
        {"try { atob(); 'none' } catch (e) { e.name }", "InvalidCharacterError"},
        {"var all = ''; for (var i = 0; i < 256; i++) all += String.fromCharCode(i); atob(btoa(all)) === all", "true"},
    };
    check(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(WebText, EncoderWritesUtf8) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // U+20AC takes three bytes and the surrogate pair takes four. The triple 239,191,189 is
    // U+FFFD, written once for each lone half. undefined counts as no argument and gives no bytes,
    // whereas null is turned into the word null and gives four.
    const Case cases[] = {
        {"var e = new TextEncoder(); [e.encoding, e instanceof TextEncoder].join()", "utf-8,true"},
        {"Array.from(e.encode('\\u20ac')).join()", "226,130,172"},
        {"Array.from(e.encode('\\ud83d\\ude00')).join()", "240,159,152,128"},
        // A lone surrogate is written as U+FFFD, never as the bytes of a surrogate.
        {"Array.from(e.encode('a\\ud800b\\udc00')).join()", "97,239,191,189,98,239,191,189"},
        {"[e.encode().length, e.encode(undefined).length, e.encode(null).length, e.encode('') instanceof Uint8Array].join()",
         "0,0,4,true"},
        {"try { TextEncoder(); 'none' } catch (x) { x.name }", "TypeError"},
    };
    check(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(WebText, DecoderLabelsFlagsAndSources) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // Labels are trimmed and matched without regard to case, and one that is not taken raises a
    // RangeError. A view is read within its own bounds only: the DataView at offset 1 with length
    // 1 gives B. In a plain array 256 + 66 is reduced to 66, which is B, while -1 and 'x' become
    // 0. The byte order mark is dropped unless ignoreBOM is set, which makes the length 2 instead
    // of 1.
    const Case cases[] = {
        {"var d = new TextDecoder(); [d.encoding, d.fatal, d.ignoreBOM].join()", "utf-8,false,false"},
        {"new TextDecoder(' Latin1 ').encoding", "windows-1252"},
        {"['gbk', 'nonsense', 'replacement'].map(function (l) { try { new TextDecoder(l); return 'none'; }"
         " catch (x) { return x.name; } }).join()",
         "RangeError,RangeError,RangeError"},
        {"d.decode(new Uint8Array([0xEF, 0xBB, 0xBF, 0x41]))", "A"},
        {"new TextDecoder('utf-8', { ignoreBOM: true }).decode(new Uint8Array([0xEF, 0xBB, 0xBF, 0x41])).length", "2"},
        {"d.decode(new Uint8Array([0xFF])).charCodeAt(0)", "65533"},
        {"try { new TextDecoder('utf-8', { fatal: true }).decode(new Uint8Array([0xFF])); 'none' } catch (x) {"
         " x.name }",
         "TypeError"},
        {"JSON.stringify(d.decode([65, 256 + 66, -1, 'x']))", "\"AB\\u0000\\u0000\""},
        {"d.decode(new Uint8Array([0xF0, 0x9F, 0x98, 0x80])) === '\\ud83d\\ude00'", "true"},
        {"d.decode(new Uint8Array([0, 0x41, 0x42, 0]).buffer).length", "4"},
        {"d.decode(new DataView(new Uint8Array([0x41, 0x42, 0x43]).buffer, 1, 1))", "B"},
        {"d.decode(new Uint8Array([0x41, 0x42, 0x43]).subarray(1))", "BC"},
        {"new TextDecoder('shift_jis').decode(new Uint8Array([0x82, 0xA0])) === '\\u3042'", "true"},
        {"TextDecoder.prototype.decode.call({}, new Uint8Array([0x41]))", "A"},
        {"d.decode() === ''", "true"},
        // An array is read element by element, so its length is bounded; a buffer's is not.
        {"try { d.decode(new Array(4294967295)); 'none' } catch (x) { x.name }", "RangeError"},
        {"d.decode(new Uint8Array(1 << 21)).length", "2097152"},
    };
    check(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(WebText, StructuredCloneAndObserver) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body>"));
    // The clone keeps the shape of the graph: o refers to itself, so c must refer to c and not to
    // o. A function is refused at the top and inside an object alike, with a DOMException. The
    // callback that throws does no harm to its case, since takeRecords is called directly and
    // hands out a new array each time.
    const Case cases[] = {
        {"var o = { d: new Date(5) }; o.self = o; var c = structuredClone(o);"
         " [c !== o, c.self === c, c.d !== o.d, c.d.getTime()].join()",
         "true,true,true,5"},
        {"[function () {}, Symbol(), { f: function () {} }].map(function (v) { try { structuredClone(v); return 'none'; }"
         " catch (x) { return x.name + (x instanceof DOMException); } }).join()",
         "DataCloneErrortrue,DataCloneErrortrue,DataCloneErrortrue"},
        // An exception of the value's own getter reaches the caller as it was thrown.
        {"try { structuredClone({ get a() { throw new RangeError('mine'); } }); 'none' } catch (x) { x.message }",
         "mine"},
        {"reportError(new Error('x'))", "undefined"},
        {"var po = new PerformanceObserver(function () { throw 1; }); po.observe({ entryTypes: ['mark'] });"
         " var r1 = po.takeRecords(), r2 = po.takeRecords(); [r1.length, r1 !== r2, "
         "Array.isArray(PerformanceObserver.supportedEntryTypes)].join()",
         "0,true,true"},
        {"try { PerformanceObserver(); 'none' } catch (x) { x.name }", "TypeError"},
    };
    check(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(WebText, IdleCallbacksRunOnceAfterTheScript) {
    page_bed::Page p;
    // All of this runs while the page loads. b is cancelled before its turn, and so is the timer
    // t, whose handle cancelIdleCallback takes as well. A callback that is not a function gives
    // the handle 0 instead of an exception.
    ASSERT_TRUE(p.load("<!doctype html><body><script>var seen = [];"
                       "var a = requestIdleCallback(function (d) { seen.push('a', d.didTimeout,"
                       "  d.timeRemaining() <= 50 && d.timeRemaining() >= 0); });"
                       "var b = requestIdleCallback(function () { seen.push('b'); });"
                       "cancelIdleCallback(b);"
                       "var t = setTimeout(function () { seen.push('t'); }, 0); cancelIdleCallback(t);"
                       "var bad = requestIdleCallback('x');</script>"));
    // Handles that were granted are positive, so 0 can stand for a refused request.
    EXPECT_EQ(p.eval("[a > 0, bad].join()"), "true,0");
    (void)script::machine_tick(*p.m, 5, 1000);
    // Only a has run: false because no timeout forced it, true because the time left was between 0
    // and 50. Neither b nor t may appear.
    EXPECT_EQ(p.eval("seen.join()"), "a,false,true");
}

}  // namespace
