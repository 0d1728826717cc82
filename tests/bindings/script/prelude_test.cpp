// The prelude in pages that the script machine sets up: each member it completes, checked from
// script; natives it must keep; its failures in the log; and the cost of a document set-up with it.
// The engine-facing cases run in the tree evaluator and in the default tiers.
#include "bindings/script/script_prelude.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cstring>
#include <string>

#include "bindings/script/script.h"
#include "bindings/script/prelude_bed.h"
#include "bindings/script/script_slots.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "shell/skriptwelt.h"

namespace {

// Machine used by every test below. It inherits its constructors, so a test passes the tier and,
// where needed, a script that runs before the prelude, with which it removes, replaces or
// booby-traps natives. After that come load, then optionally machine_scripts and machine_tick,
// then checks through eval, check_all or the log.
struct Machine : prelude_bed::Machine {
    using prelude_bed::Machine::Machine;
    // The default address is part of many expected values: the origin, baseURI, document.URL and
    // each relative link. Its path has a directory and a file name so that the two can be told
    // apart: 'x/y.html' resolves to /dir/x/y.html, while '?z' keeps page.html. Changing it means
    // changing those expectations too.
    bool load(const std::string& html, const char* url = "https://example.org/dir/page.html") { return open(html, url); }
};

// The parameter goes unchanged to the Machine constructor as its tier: 0 for the tree evaluator, 1
// for bytecode. The plain TEST cases further down pass 1 themselves and so run once only.
class Tiers : public ::testing::TestWithParam<uint32_t> {};
// The lambda turns the parameter into a readable suffix, so a failure shows as Tree or Bytecode
// instead of an index. The names must stay unique and alphanumeric, as googletest demands of
// parameter names.
INSTANTIATE_TEST_SUITE_P(Prelude, Tiers, ::testing::Values(0u, 1u), [](const auto& i) {
    return i.param ? std::string("Bytecode") : std::string("Tree");
});

using prelude_bed::Case;
using prelude_bed::check_all;

// Two rows look for the helper name in different ways: typeof would also say "undefined" for a
// property that exists with that value, so the 'in' test is needed to prove that it was really
// removed.
TEST_P(Tiers, RunsCleanlyAndLeavesNoHiddenNative) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<p id=a>x</p>"));
    // The log is read before any row runs, so an entry here can only come from set-up: the
    // document has no script of its own.
    EXPECT_EQ(t.log(), "");
    const Case cases[] = {
        {"typeof __tamrel_tagproto", "undefined"},
        {"'__tamrel_tagproto' in window", "false"},
        // print is the window's no-op, not a test hook.
        {"typeof $262 + print('x')", "undefinedundefined"},
    };
    // The rows of a table share one machine and one window. Many tables below build on this: a
    // later row reads variables, marks or DOM changes that an earlier row left behind, so rows
    // can't be reordered, dropped or run alone without checking what follows them.
    check_all(t, cases, std::size(cases));
}

// Clock values can't be compared with constants, so the rows check relations instead: now() is a
// whole number counted from the page's start, and timeOrigin plus now() meets Date.now() within 1
// ms, which leaves room for the clock to move on between the two calls.
TEST_P(Tiers, PerformanceCompletions) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<p>x</p>"));
    // Some results are sums, not joined text. TYPE_BACK_FORWARD + type adds two numbers, so "2"
    // means 2 + 0, a plain navigation. In the observer row, the record count 0 is followed by the
    // empty join of supportedEntryTypes, which gives "0".
    const Case cases[] = {
        {"var n = performance.now(); n === Math.floor(n) && n >= 0 && n < 60000", "true"},
        {"Math.abs(performance.timeOrigin + performance.now() - Date.now()) <= 1", "true"},
        {"performance.timing.navigationStart === performance.timeOrigin && performance.timing.loadEventEnd > 0", "true"},
        {"Object.keys(performance.timing).length", "21"},
        {"var z = performance.timing; [z.redirectStart, z.unloadEventEnd, z.secureConnectionStart, z.fetchStart > 0].join()",
         "0,0,0,true"},
        {"performance.timing.toJSON() === performance.timing", "true"},
        {"performance.navigation.TYPE_BACK_FORWARD + performance.navigation.type", "2"},
        {"typeof performance.clearResourceTimings + typeof performance.setResourceTimingBufferSize", "functionfunction"},
        {"JSON.stringify(Object.keys(performance.toJSON()))", "[\"timeOrigin\",\"timing\",\"navigation\"]"},
        {"var j = performance.toJSON(); j.timing.fetchStart === performance.timing.fetchStart && "
         "JSON.stringify(j.navigation) === JSON.stringify(performance.navigation.toJSON())", "true"},
        {"var po = new PerformanceObserver(function () {}); po.observe({}); po.takeRecords().length + "
         "PerformanceObserver.supportedEntryTypes.join()",
         "0"},
    };
    check_all(t, cases, std::size(cases));
}

// The second constructor argument runs before the prelude, so by the time the prelude looks for
// these members they are gone and it has to supply its own. Deleting only some of them would mix
// two entry lists, and the counts below would no longer add up.
TEST_P(Tiers, PerformanceMarksAndMeasuresWithoutNatives) {
    // The natives' mark and measure are taken away: the prelude's own then serve.
    Machine t(GetParam(), "delete performance.mark; delete performance.measure; delete performance.getEntries;"
                          "delete performance.getEntriesByType; delete performance.getEntriesByName;"
                          "delete performance.clearMarks; delete performance.clearMeasures;");
    ASSERT_TRUE(t.load("<p>x</p>"));
    // The rows keep one running list. Mark a at 5 and mark b at 12 give measure ab with start 5
    // and duration 12 - 5 = 7; measure o makes four entries. The failed measure adds none.
    // Clearing a leaves one mark, and clearing the measures leaves b as the only entry, before the
    // loop fills the list up to its cap.
    const Case cases[] = {
        {"var m = performance.mark('a', {startTime: 5, detail: 'd'}); m.entryType + m.startTime + m.detail + m.duration",
         "mark5d0"},
        {"performance.mark('b', {startTime: 12}); var s = performance.measure('ab', 'a', 'b');"
         "s.entryType + s.startTime + '/' + s.duration",
         "measure5/7"},
        {"performance.measure('o', {start: 'a', duration: 3}).duration", "3"},
        {"performance.getEntriesByType('mark').length + ',' + performance.getEntriesByName('ab').length + ',' + "
         "performance.getEntries().length",
         "2,1,4"},
        {"try { performance.measure('x', 'nope') } catch (e) { e.name }", "SyntaxError"},
        {"performance.clearMarks('a'); performance.getEntriesByType('mark').length", "1"},
        {"performance.clearMeasures(); performance.getEntries().length", "1"},
        // The list has a cap: a page cannot make it grow without end.
        {"for (var i = 0; i < 10100; i++) performance.mark('m'); performance.getEntries().length", "10000"},
    };
    check_all(t, cases, std::size(cases));
}

// Covers the static identity strings, the capability values and the promise-based services. The
// services answer instead of being absent, so a page that calls them gets a refusal or an empty
// result, not a TypeError on undefined: permission queries say "denied", clipboard writes reject,
// and storage reports zero usage and quota.
TEST_P(Tiers, NavigatorCompletions) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<p>x</p>"));
    // Where numbers meet, + adds first: maxTouchPoints + deviceMemory is checked only as the sum
    // 9, and usage + quota as 0. The promise row ends in a bare 0 so that its own value is fixed;
    // the answers collected in o are read by the row after it.
    const Case cases[] = {
        {"[navigator.vendor, navigator.appName, navigator.appCodeName, navigator.product, navigator.productSub].join('|')",
         "|Netscape|Mozilla|Gecko|20030107"},
        {"navigator.appVersion === navigator.userAgent.replace(/^Mozilla\\//, '')", "true"},
        {"navigator.maxTouchPoints + navigator.deviceMemory", "9"},
        {"String(navigator.doNotTrack) + navigator.pdfViewerEnabled + navigator.webdriver", "nullfalsefalse"},
        {"var c = navigator.connection; c.effectiveType + c.type + c.downlink + c.rtt + c.saveData", "4gcellular1050false"},
        {"navigator.sendBeacon('/x', 'y') + ',' + navigator.vibrate(1) + navigator.javaEnabled()", "true,falsefalse"},
        {"var o = []; navigator.storage.estimate().then(function (e) { o.push(e.usage + e.quota) });"
         "navigator.permissions.query({name: 'x'}).then(function (p) { o.push(p.state) });"
         "navigator.clipboard.writeText('a').catch(function (e) { o.push(e.message) });"
         "navigator.locks.request('l', function (l) { o.push(l.name + l.mode) });"
         "navigator.mediaCapabilities.decodingInfo({}).then(function (r) { o.push(r.supported) }); 0",
         "0"},
        // The lock's callback runs at once; the answers of promises follow in the checkpoint.
        {"o.join()", "lexclusive,0,denied,clipboard nicht verfuegbar,false"},
        {"navigator.scheduling.isInputPending() + ',' + (window.clientInformation === navigator)", "false,true"},
    };
    check_all(t, cases, std::size(cases));
}

// Checks geometry, scrolling, dialogs, selection and handler slots on window. The dialogs must
// return at once with the answer of a user who declined: false from confirm, null from prompt and
// null from open.
TEST_P(Tiers, WindowCompletions) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<body><p>x</p></body>"));
    // The viewport is set before the rows run because they compare outerWidth, visualViewport and
    // the screen orientation with innerWidth and innerHeight. At 800 by 600 the width is the
    // larger side, so the orientation row expects the landscape name.
    script::machine_viewport(*t.m, 800, 600);
    // The scroll rows build on each other. scrollTo(10, 20) sets both offsets; scrollBy(5, -30)
    // gives x = 15 and y = 20 - 30 = -10, which is clamped to 0; scroll({left: 3}) then changes x
    // alone and must leave y at 0.
    const Case cases[] = {
        {"devicePixelRatio + ',' + (outerWidth === innerWidth) + (outerHeight === innerHeight)", "1,truetrue"},
        {"screenX + screenY + screenLeft + screenTop", "0"},
        {"screen.orientation.type === (innerHeight >= innerWidth ? 'portrait-primary' : 'landscape-primary')", "true"},
        {"scrollTo(10, 20); scrollX + ',' + scrollY + ',' + pageXOffset + ',' + pageYOffset", "10,20,10,20"},
        {"scrollBy(5, -30); scrollX + ',' + scrollY", "15,0"},
        {"scroll({left: 3}); scrollX + ',' + scrollY", "3,0"},
        {"isSecureContext + ',' + origin", "true,https://example.org"},
        {"status + '|' + frameElement + '|' + closed + '|' + length", "|null|false|0"},
        {"visualViewport.scale + ',' + (visualViewport.width === innerWidth)", "1,true"},
        {"confirm('q') + ',' + prompt('q') + ',' + open() + ',' + typeof print + typeof stop", "false,null,null,functionfunction"},
        {"var sel = getSelection(); sel.rangeCount + sel.type + (document.getSelection() === sel)", "0Nonetrue"},
        {"['onerror', 'onmessage', 'onpopstate', 'ontransitionend', 'onunhandledrejection'].map(function (k) {"
         " return k in window && window[k] === null }).join()",
         "true,true,true,true,true"},
    };
    check_all(t, cases, std::size(cases));
}

// Neither postMessage nor requestIdleCallback may call back from inside the script that asked for
// it. Both wait for a machine_tick, so the test needs the full order of load, scripts, tick and
// only then the check.
TEST_P(Tiers, IdleCallbacksAndPostMessageRunOnTimers) {
    Machine t(GetParam());
    // The page records every step in o. The cancelled idle callback would push 'never', so a
    // cancel that did nothing shows up as an extra entry at the end of the list.
    ASSERT_TRUE(t.load("<script>var o = [];"
                       "requestIdleCallback(function (d) { o.push('idle' + (d.timeRemaining() <= 50) + d.didTimeout) });"
                       "var gone = requestIdleCallback(function () { o.push('never') }); cancelIdleCallback(gone);"
                       "onmessage = function (e) { o.push('on:' + e.data + ':' + (e.source === window)) };"
                       "addEventListener('message', function (e) { o.push('listener:' + e.data + ':' + e.origin) });"
                       "postMessage('hi', '*'); o.push('sync');</script>"));
    // Scripts are run explicitly: load alone only sets the document up. SCHED_DONE shows that the
    // script ran to its end, without which an empty or short o would say nothing about the timers.
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    (void)script::machine_tick(*t.m, 5, 100);
    // The handler and the listener both get the message (in the natives' order), then the idle callback.
    EXPECT_EQ(t.eval("o.slice(0, 3).sort().join() + '|' + o.slice(3).join()"),
              "listener:hi:https://example.org,on:hi:true,sync|idletruefalse");
}

// Checks both directions of the coding, the padding rules and the error names. Errors are caught
// in script and reduced to e.name, so that a row compares plain text and an uncaught throw still
// fails it.
TEST_P(Tiers, Base64) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<p>x</p>"));
    // Decoding drops whitespace and accepts missing padding: ' Zm\n8 =' becomes 'Zm8=' and gives
    // "fo", and 'Zg' gives "f". The five refused inputs are surplus padding after a full group, a
    // lone character, a character outside the alphabet, too much padding, and padding in the
    // middle. The long round trip uses 3 * (2^12 - 1) = 12285 characters.
    const Case cases[] = {
        {"btoa('') + '|' + btoa('f') + '|' + btoa('fo') + '|' + btoa('foo') + '|' + btoa('\\xff\\xfe')", "|Zg==|Zm8=|Zm9v|//4="},
        {"atob('Zm9v') + atob(' Zm\\n8 =') + atob('Zg') + atob('')", "foofof"},
        {"atob('//4=').charCodeAt(0) + ',' + atob('//4=').charCodeAt(1)", "255,254"},
        {"try { btoa('\\u0100') } catch (e) { e instanceof Error && e.name }", "InvalidCharacterError"},
        {"['Zm9v=', 'Z', 'Zm9v*', 'Zm===', 'Zm=v'].map(function (s) { try { atob(s); return 'ok' } catch (e) { return e.name } }).join()",
         "InvalidCharacterError,InvalidCharacterError,InvalidCharacterError,InvalidCharacterError,InvalidCharacterError"},
        {"var big = ''; for (var i = 0; i < 12; i++) big += big + 'abc'; atob(btoa(big)) === big", "true"},
    };
    check_all(t, cases, std::size(cases));
}

// The inputs are chosen for the edges of UTF-8: one to four byte sequences, a lone surrogate, a
// byte order mark, and sequences that are broken or cut short. Results pass through join or
// escape, so that a failure prints as ASCII.
TEST_P(Tiers, TextEncoderAndDecoder) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<p>x</p>"));
    const Case cases[] = {
        {"Array.from(new TextEncoder().encode('a\\u00e9\\u20ac\\ud83d\\ude00\\ud800')).join()",
         "97,195,169,226,130,172,240,159,152,128,239,191,189"},
        {"var d = new Uint8Array(4); var r = new TextEncoder().encodeInto('a\\u20acb', d); r.read + ',' + r.written", "2,4"},
        {"new TextDecoder().decode(new Uint8Array([0xEF, 0xBB, 0xBF, 0x68, 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80])) === "
         "'h\\u00e9\\ud83d\\ude00'",
         "true"},
        {"new TextDecoder('utf-8', {ignoreBOM: true}).decode(new Uint8Array([0xEF, 0xBB, 0xBF])).charCodeAt(0)", "65279"},
        {"escape(new TextDecoder().decode(new Uint8Array([0x61, 0xC3, 0x28, 0xED, 0xA0, 0x80, 0xF4])))",
         "a%uFFFD%28%uFFFD%uFFFD%uFFFD%uFFFD"},
        {"try { new TextDecoder('utf-8', {fatal: true}).decode(new Uint8Array([0xFF])) } catch (e) { e.name }", "TypeError"},
        {"new TextDecoder('utf-16le').decode(new Uint8Array([0x68, 0, 0x69, 0]).buffer)", "hi"},
        {"new TextDecoder('latin1').decode(new Uint8Array([0x68, 0xE9])) === 'h\\u00e9'", "true"},
        {"new TextDecoder().encoding + new TextEncoder().encoding", "utf-8utf-8"},
    };
    check_all(t, cases, std::size(cases));
}

// crypto is the natives' (the window Web APIs); the prelude adds nothing to it.
TEST_P(Tiers, CryptoIsTheNatives) {
    // No installer script is passed, so crypto is seen as an ordinary page sees it.
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<p>x</p>"));
    // Random output can't be compared with a constant, so only the shape of the identifier is
    // tested: the third group must start with 4, the version, and the fourth with 8, 9, a or b,
    // the variant. The pattern stops there and says nothing of the remaining digits.
    EXPECT_EQ(t.eval("typeof crypto.getRandomValues + ',' + /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab]/.test(crypto.randomUUID())"),
              "function,true");
}

// A clone must share no object with its source yet keep the source's shape. The self reference
// tests both at once: c.self has to be c itself, neither the original o nor an endless walk.
TEST_P(Tiers, StructuredClone) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<p>x</p>"));
    // The two depth rows belong together. The first leaves p at the innermost of 500 nested
    // objects, which is under the limit and is copied whole, so k counts to 500. The second goes
    // on from that same p and adds 20000 more levels, which must end in a DataCloneError and not
    // in an exhausted stack.
    const Case cases[] = {
        {"var o = {a: [1, {b: 2}], d: new Date(5), r: /x/gi, m: new Map([[1, {c: 3}]]), s: new Set(['q'])}; o.self = o;"
         "var c = structuredClone(o); [c !== o, c.self === c, c.a[1].b, c.a[1] !== o.a[1], c.d.getTime(), c.r.flags,"
         " c.m.get(1).c, c.s.has('q')].join()",
         "true,true,2,true,5,gi,3,true"},
        {"try { structuredClone({f: function () {}}) } catch (e) { e.name }", "DataCloneError"},
        {"structuredClone(7) + structuredClone('s') + structuredClone(null)", "7snull"},
        // The clone nests 512 levels deep at most; deeper values are refused, not walked.
        {"var deep = {}, p = deep; for (var i = 0; i < 500; i++) p = p.n = {}; var q = structuredClone(deep), k = 0;"
         "while (q.n) { q = q.n; k++ } k",
         "500"},
        {"for (var i = 0; i < 20000; i++) p = p.n = {}; try { structuredClone(deep); 'none' } catch (e) { e.name }",
         "DataCloneError"},
    };
    check_all(t, cases, std::size(cases));
}

// Exercises the fallback formatter over a few locales and options. Expected strings are spelled
// out exactly, separators included, so a change to the prelude's grouping, rounding or date
// patterns shows up here first.
TEST_P(Tiers, IntlFallback) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<p>x</p>"));
    // The date rows fix the time zone to UTC, because their instants lie at midnight and a host
    // zone west of it would print the day before. In the base collation 'A' and 'a' compare equal,
    // so a stable sort keeps their input order and gives "AabC". The ordinals 11, 12 and 13 are
    // "other", although 21, 22 and 23 follow their last digit.
    const Case cases[] = {
        {"new Intl.NumberFormat('en-US').format(1234567.891)", "1,234,567.891"},
        {"new Intl.NumberFormat('de-DE', {minimumFractionDigits: 2}).format(1234.5)", "1.234,50"},
        {"new Intl.NumberFormat('en', {style: 'percent'}).format(0.256)", "26%"},
        {"new Intl.NumberFormat('en', {style: 'currency', currency: 'USD'}).format(-3.5)", "-$3.50"},
        {"escape(new Intl.NumberFormat('de', {style: 'currency', currency: 'EUR'}).format(3))", "3%2C00%A0%u20AC"},
        {"new Intl.DateTimeFormat('en-US', {timeZone: 'UTC'}).format(Date.UTC(2020, 0, 31))", "1/31/2020"},
        {"new Intl.DateTimeFormat('de', {timeZone: 'UTC'}).format(Date.UTC(2020, 0, 31))", "31.1.2020"},
        {"new Intl.DateTimeFormat('en', {timeZone: 'UTC', year: 'numeric', month: 'long', day: 'numeric'})"
         ".format(Date.UTC(2020, 2, 4))",
         "March 4, 2020"},
        {"['b', 'A', 'a', 'C'].sort(new Intl.Collator('en', {sensitivity: 'base'}).compare).join('')", "AabC"},
        {"['x10', 'x9', 'x1'].sort(new Intl.Collator('en', {numeric: true}).compare).join()", "x1,x9,x10"},
        {"var pr = new Intl.PluralRules('en'); pr.select(1) + pr.select(2) + pr.select(0)", "oneotherother"},
        {"var po = new Intl.PluralRules('en', {type: 'ordinal'}); [1, 2, 3, 4, 11, 12, 13, 21, 22, 23].map(function (n) {"
         " return po.select(n) }).join()",
         "one,two,few,other,other,other,other,one,two,few"},
        {"var rt = new Intl.RelativeTimeFormat('en'); rt.format(-1, 'day') + '|' + rt.format(3, 'hours')", "1 day ago|in 3 hours"},
        {"new Intl.ListFormat('en').format(['a', 'b', 'c']) + '|' + new Intl.ListFormat('en', {type: 'disjunction'})"
         ".format(['a', 'b'])",
         "a, b, and c|a or b"},
        {"Array.from(new Intl.Segmenter('en', {granularity: 'word'}).segment('Hi, you')).filter(function (s) {"
         " return s.isWordLike }).map(function (s) { return s.segment }).join()",
         "Hi,you"},
        {"Array.from(new Intl.Segmenter().segment('a\\ud83d\\ude00b')).length", "3"},
        {"new Intl.DisplayNames('en', {type: 'region'}).of('DE') + new Intl.Locale('en-GB').region", "DEGB"},
    };
    check_all(t, cases, std::size(cases));
}

// captureStackTrace is given an object whose toString differs from its name and message, so "S"
// proves that the text comes from toString. The second row passes the stack through
// JSON.stringify, which makes the line break between heading and frame visible in the expected
// value.
TEST_P(Tiers, ErrorAndConsoleCompletions) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<p>x</p>"));
    // The console row asks only whether each method exists and can be called; what the methods
    // print is checked in the next test, which captures the output.
    const Case cases[] = {
        {"var o = {name: 'N', message: 'm', toString: function () { return 'S' }}; Error.captureStackTrace(o); o.stack", "S"},
        {"JSON.stringify(new TypeError('bad').stack)", "\"TypeError: bad\\n    at <anonym>\""},
        {"Error.stackTraceLimit", "10"},
        {"['info', 'warn', 'dir', 'table', 'group', 'groupCollapsed', 'count', 'assert', 'groupEnd', 'time', 'timeEnd',"
         " 'timeLog', 'countReset', 'profile', 'clear'].every(function (k) { return typeof console[k] === 'function' })",
         "true"},
    };
    check_all(t, cases, std::size(cases));
}

TEST_P(Tiers, ConsoleForwardsAndAsserts) {
    // console.log is replaced before the prelude runs, and every call is kept as one space-joined
    // line. That makes it possible to see from script which other functions end up in log.
    Machine t(GetParam(), "var lines = []; console.log = function () { lines.push([].slice.call(arguments).join(' ')) };");
    ASSERT_TRUE(t.load("<p>x</p>"));
    // table and count pass their argument on unchanged, count without a number. A true assertion
    // is silent, so 'no' must not appear, while the falsy 0 prints the prefix and the remaining
    // arguments. alert goes to the same place with its own prefix instead of opening a dialog.
    EXPECT_EQ(t.eval("console.table('t'); console.count('c'); console.assert(true, 'no'); console.assert(0, 'yes', 2);"
                     "alert('hey'); lines.join('|')"),
              "t|c|Assertion failed: yes 2|[alert] hey");
}

// Follows one document from parsing to the end of loading and checks its properties, collections
// and factory methods on the way. readyState is sampled at two points, since it is the one value
// here that must change.
TEST_P(Tiers, DocumentCompletions) {
    Machine t(GetParam());
    // The markup holds one element for each live collection. The two anchors are different on
    // purpose: the one with href counts only as a link and the one with name only as an anchor, so
    // both lengths are 1. The head script saves readyState while the document is still loading.
    ASSERT_TRUE(t.load("<head><script>var early = document.readyState</script></head><body><a href='/x'>1</a>"
                       "<a name='n'>2</a><img><form></form></body>"));
    // The head script has to run before the table, because the first row reads the variable it
    // sets.
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    // adoptNode must return the same node, detached from body. createAttribute lower-cases the
    // name, as an HTML document does, and CDATA sections are refused there. initMouseEvent takes
    // detail and the screen position before the client position, so of the arguments 0, 1, 2, 3, 4
    // the last two become clientX and clientY and print as "34".
    const Case cases[] = {
        {"early", "loading"},
        {"[document.referrer, document.dir, document.visibilityState, document.hidden, document.compatMode,"
         " document.characterSet, document.contentType, document.designMode, document.domain].join('|')",
         "||visible|false|BackCompat|UTF-8|text/html|off|example.org"},  // no doctype: quirks mode
        {"document.URL + ' ' + (document.documentURI === document.URL)", "https://example.org/dir/page.html true"},
        {"document.activeElement === document.body", "true"},
        {"document.scripts.length + ',' + document.images.length + ',' + document.forms.length + ',' + "
         "document.links.length + ',' + document.anchors.length",
         "1,1,1,1,1"},
        {"document.fonts.status + document.styleSheets.length + document.hasFocus()", "loaded0true"},
        {"var h = document.implementation.createHTMLDocument('T'); h.title + h.body.nodeName + h.head.nodeName + "
         "document.implementation.hasFeature()",
         "TBODYHEADtrue"},
        {"document.execCommand('x') + document.queryCommandValue('y') + '|'", "false|"},
        {"var p = document.createElement('p'); document.body.appendChild(p); document.adoptNode(p) === p && !p.parentNode",
         "true"},
        {"var a = document.createAttribute('Data-X'); a.name + '|'", "data-x|"},
        {"var c; try { document.createCDATASection('c'); } catch (e) { c = e.name; } "
         "c + ',' + document.createProcessingInstruction('x', 'y').nodeType", "NotSupportedError,7"},
        {"var e = document.createEvent('MouseEvents'); e.initMouseEvent('click', true, true, window, 0, 1, 2, 3, 4);"
         "e.type + e.bubbles + e.cancelable + e.clientX + e.clientY",
         "clicktruetrue34"},
        {"var c = document.createEvent('CustomEvent'); c.initCustomEvent('k', false, true, 9); c.type + c.detail", "k9"},
        {"var h2 = document.createEvent('HTMLEvents'); h2.initEvent('change', true, false); h2.type + h2.bubbles", "changetrue"},
        {"try { document.createEvent('Bogus') } catch (e) { e.name }", "NotSupportedError"},
    };
    check_all(t, cases, std::size(cases));
    // The end of loading is reported by the host through machine_loaded, not by running scripts.
    // ASSERT is used because readyState below means nothing if this call did not take effect.
    ASSERT_EQ(script::machine_loaded(*t.m), 1);
    EXPECT_EQ(t.eval("document.readyState"), "complete");
}

TEST_P(Tiers, LocationAndHistory) {
    // The history's replaceState stands in for the native one.
    Machine t(GetParam(), "var replaced = []; window.history = {state: 's', replaceState: function (st, t, u) {"
                          " replaced.push(st + ' ' + u) }};");
    ASSERT_TRUE(t.load("<p>x</p>"));
    // Assigning '#frag' records one call with the resolved address and the existing state 's'.
    // Setting the hash to its own value must record nothing, so the joined list still holds a
    // single entry. The assign call differs from the page only in its fragment and brings the
    // count to 2.
    const Case cases[] = {
        {"location.origin + ' ' + location.ancestorOrigins.length + ' ' + String(location)",
         "https://example.org 0 https://example.org/dir/page.html"},
        {"location.href = '#frag'; location.hash = location.hash; replaced.join()",
         "s https://example.org/dir/page.html#frag"},
        {"location.assign('https://example.org/dir/page.html#two'); replaced.length", "2"},
        {"typeof location.replace + typeof location.reload", "functionfunction"},
    };
    check_all(t, cases, std::size(cases));
}

// The prelude fills gaps: what exists before it runs wins. Each value planted here differs from
// the prelude's own, such as a stackTraceLimit of 3 against 10 and a pixel ratio of 2 against 1,
// so an overwrite can't go unnoticed.
TEST_P(Tiers, NativesAreKept) {
    // Members the natives define stay as they are; only the few the prelude always replaces change.
    Machine t(GetParam(), "navigator.vendor = 'Native'; window.btoa = function mineB() { return 'native' };"
                          "console.warn = function myWarn() {}; Error.stackTraceLimit = 3; window.devicePixelRatio = 2;"
                          "window.oldNow = performance.now; document.createEvent = function () { return 'old' };");
    ASSERT_TRUE(t.load("<p>x</p>"));
    // The first result reads as Native, native, myWarn, 3 and 2. The second row covers the
    // exceptions: performance.now and document.createEvent are replaced even though they exist,
    // which is why the native now was saved in oldNow for comparison.
    const Case cases[] = {
        {"navigator.vendor + btoa('x') + console.warn.name + Error.stackTraceLimit + devicePixelRatio", "NativenativemyWarn32"},
        {"performance.now !== oldNow && document.createEvent('Events') !== 'old'", "true"},
    };
    check_all(t, cases, std::size(cases));
}

// Covers navigation between elements, insertion, traversal with filters and the geometry classes.
// The markup has no whitespace between tags, because each stray text node would change the sibling
// and traversal results.
TEST_P(Tiers, NodeAndElementCompletions) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<body><div id=r><p id=a>1</p>t<p id=b>2</p><!--c--></div></body>"));
    const Case cases[] = {
        {"var a = document.getElementById('a'), b = document.getElementById('b'); a.nextElementSibling === b && "
         "b.previousElementSibling === a && a.previousElementSibling === null",
         "true"},
        {"a.isSameNode(a) + ',' + a.lookupPrefix() + ',' + a.isDefaultNamespace() + ',' + a.baseURI",
         "true,null,true,https://example.org/dir/page.html"},
        {"a.insertAdjacentElement('afterEnd', document.createElement('i')).nodeName + a.nextSibling.nodeName", "II"},
        {"a.insertAdjacentText('beforeend', 'z'); a.textContent", "1z"},
        {"try { a.insertAdjacentText('middle', 'q') } catch (e) { e.name }", "SyntaxError"},
        {"var w = document.createTreeWalker(document.getElementById('r'), NodeFilter.SHOW_ELEMENT), s = [];"
         "while (w.nextNode()) s.push(w.currentNode.nodeName); s.join()",
         "P,I,P"},
        {"var it = document.createNodeIterator(document.getElementById('r'), NodeFilter.SHOW_TEXT | NodeFilter.SHOW_COMMENT,"
         " function (n) { return n.nodeType === 8 ? NodeFilter.FILTER_SKIP : NodeFilter.FILTER_ACCEPT }), x = [], n;"
         "while ((n = it.nextNode())) x.push(n.textContent); x.join()",
         "1,z,t,2"},
        {"var rw = document.createTreeWalker(document.body, NodeFilter.SHOW_ALL, {acceptNode: function (n) {"
         " return n.nodeName === 'DIV' ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT }}); rw.nextNode()", "null"},
        {"document.createRange().collapsed + ',' + typeof Range + ',' + Range.END_TO_START", "true,function,3"},
        {"a.getAnimations().length + ',' + a.hasPointerCapture(1) + ',' + typeof a.scrollIntoView", "0,false,function"},
        {"var r = new DOMRect(1, 2, 3, 4); r.right + ',' + r.bottom + ',' + JSON.stringify(DOMRect.fromRect({width: 2}))",
         "4,6,{\"x\":0,\"y\":0,\"width\":2,\"height\":0,\"top\":0,\"right\":2,\"bottom\":0,\"left\":0}"},
        {"var p = DOMPoint.fromPoint({x: 2}); p.x + p.w + ',' + new DOMMatrix().translate(5).toString()",
         "3,matrix(1, 0, 0, 1, 0, 0)"},
        {"DOMException.NOT_FOUND_ERR + DOMException.DATA_CLONE_ERR", "33"},
        {"CSS.escape('a.b#c-d') + ',' + CSS.supports('x', 'y')", "a\\.b\\#c-d,false"},
    };
    check_all(t, cases, std::size(cases));
}

// Checks the event constructors with their defaults and the on... handler accessors. Fields that
// are not given must be present with neutral values, such as an empty oldState and reason, not
// undefined.
TEST_P(Tiers, EventsAndHandlers) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<body><p id=a>x</p></body>"));
    // The onclick row counts with hit += true, which adds 1. After the first dispatch the handler
    // is set to 5, which is not callable and must read back as null, so the second dispatch leaves
    // hit at 1.
    const Case cases[] = {
        {"var e = new Event('x'); e.cancelBubble + ',' + e.returnValue + ',' + Event.BUBBLING_PHASE + ',' + (e.timeStamp >= 0)",
         "false,true,3,true"},
        {"var t = new ToggleEvent('toggle', {newState: 'open', bubbles: true}); t.newState + '|' + t.oldState + '|' + "
         "t.bubbles + (t instanceof Event) + (t instanceof ToggleEvent)",
         "open||truetruetrue"},
        {"var c = new CloseEvent('close', {code: 1000}); c.code + '|' + c.reason + '|' + c.wasClean", "1000||false"},
        {"'onclick' in document.getElementById('a') && document.onkeydown === null && document.onbeforetoggle === null",
         "true"},
        {"var n = 0; document.onkeydown = function () { n++ }; typeof document.onkeydown", "function"},
        // The natives' dispatch finds handlers set through the accessors.
        {"var a = document.getElementById('a'), hit = 0; a.onclick = function (e) { hit += e.type === 'click' };"
         "a.dispatchEvent(new Event('click')); a.onclick = 5; a.dispatchEvent(new Event('click')); hit + ',' + a.onclick",
         "1,null"},
        {"new Image().nodeName + new Audio().nodeName + new Option('t').textContent", "IMGAUDIOt"},
    };
    check_all(t, cases, std::size(cases));
}

// The interfaces must exist as global functions with the right prototype chain even when the page
// uses none of those elements, since scripts test for them and extend their prototypes. Calling
// one with new must throw a TypeError, as in browsers.
TEST_P(Tiers, PerTagInterfacesExistWithoutTheRegistrationNative) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<p>x</p>"));
    const Case cases[] = {
        {"[HTMLInputElement, HTMLHeadingElement, HTMLPreElement, HTMLAudioElement, HTMLMediaElement].every(function (f) {"
         " return typeof f === 'function' })",
         "true"},
        {"Object.getPrototypeOf(HTMLVideoElement.prototype) === HTMLMediaElement.prototype && "
         "Object.getPrototypeOf(HTMLDivElement.prototype) === HTMLElement.prototype",
         "true"},
        {"Object.prototype.toString.call(HTMLTableCellElement.prototype)", "[object HTMLTableCellElement]"},
        {"try { new HTMLDivElement() } catch (e) { e.constructor.name }", "TypeError"},
        {"typeof SVGSVGElement + typeof MathMLElement + typeof NamedNodeMap + (HTMLDocument === Document)",
         "functionfunctionfunctiontrue"},
    };
    check_all(t, cases, std::size(cases));
}

// Checks that real nodes get the prototype of their tag, whether they come from the parser or from
// createElement. Several tags share one interface: h3 maps to the heading interface, xmp to the
// pre interface, and td and th both to the table cell interface.
TEST_P(Tiers, PerTagPrototypesBuildOnTheMarkers) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load("<h3 id=h>x</h3><xmp id=x></xmp><img id=i src=a.png>"));
    // The audio row walks the chain from element to HTMLAudioElement to HTMLMediaElement. The
    // image row expects currentSrc as an own property of the image prototype: a.png resolves
    // against the page to /dir/a.png, and a fresh Image without a source gives an empty string.
    const Case cases[] = {
        {"var d = document.createElement('div'); [Object.getPrototypeOf(d) === HTMLDivElement.prototype, String(d),"
         " d instanceof HTMLDivElement].join()",
         "true,[object HTMLDivElement],true"},
        {"[document.getElementById('h') instanceof HTMLHeadingElement, document.getElementById('x') instanceof HTMLPreElement,"
         " document.createElement('td') instanceof HTMLTableCellElement, document.createElement('th') instanceof"
         " HTMLTableCellElement, document.createElement('marquee') instanceof HTMLMarqueeElement].join()",
         "true,true,true,true,true"},
        {"var a = document.createElement('audio'); [a instanceof HTMLMediaElement, a instanceof HTMLAudioElement,"
         " Object.getPrototypeOf(HTMLAudioElement.prototype) === HTMLMediaElement.prototype, String(a)].join()",
         "true,true,true,[object HTMLAudioElement]"},
        // The image's current source is not hidden by the media getter.
        {"[document.getElementById('i').currentSrc, new Image().currentSrc === '',"
         " Object.prototype.hasOwnProperty.call(HTMLImageElement.prototype, 'currentSrc')].join()",
         "https://example.org/dir/a.png,true,true"},
    };
    check_all(t, cases, std::size(cases));
}

// Reflected properties hold no value of their own: reading one reads the attribute, and writing
// one writes it. The rows therefore set one side and look at the other. The plain store stands in
// only if getAttribute is missing, and adds a checked accessor whose move can be observed.
TEST_P(Tiers, ReflectionOverAttributes) {
    // Attribute methods over a plain store, where the natives have none yet.
    Machine t(GetParam(), "if (!Element.prototype.getAttribute) { var EPx = Element.prototype, st = function (e) {"
                          " return e.__a || (e.__a = {}) };"
                          " EPx.getAttribute = function (n) { var s = st(this); return n in s ? s[n] : null };"
                          " EPx.setAttribute = function (n, v) { st(this)[n] = String(v) };"
                          " EPx.hasAttribute = function (n) { return n in st(this) };"
                          " EPx.removeAttribute = function (n) { delete st(this)[n] };"
                          " Object.defineProperty(HTMLElement.prototype, 'checked', {configurable: true,"
                          "   get: function () { return 'native' }}) }");
    ASSERT_TRUE(t.load("<p>x</p>"));
    // Defaults depend on the tag: a link without href gives an empty string, while a div has no
    // href at all and gives undefined. Addresses resolve against /dir/page.html: '../a' becomes
    // /a, '//h.org/c' takes over the scheme, './d/./e/../f' folds to /dir/d/f, and 'g:x' has its
    // own scheme and stays as it is. The toggles add, remove, then force the absent attribute off,
    // which returns false.
    const Case cases[] = {
        {"var d = document.createElement('div'), inp = document.createElement('input');"
         "d.tabIndex + ',' + inp.maxLength + ',' + inp.size + ',' + d.role + ',' + d.contentEditable + ',' + d.hidden",
         "-1,-1,20,null,inherit,false"},
        {"d.hidden = 1; d.getAttribute('hidden') === '' && d.hidden", "true"},
        {"d.hidden = 0; d.hasAttribute('hidden')", "false"},
        {"d.tabIndex = 3; d.getAttribute('tabindex') + d.tabIndex", "33"},
        {"var an = document.createElement('a'); an.setAttribute('href', 'x/y.html');"
         "an.href + '|' + document.createElement('link').href + '|' + d.href",
         "https://example.org/dir/x/y.html||undefined"},
        {"['../a', '/b?q', '//h.org/c', '?z', './d/./e/../f', 'g:x'].map(function (u) { an.setAttribute('href', u);"
         " return an.href }).join(' ')",
         "https://example.org/a https://example.org/b?q https://h.org/c https://example.org/dir/page.html?z "
         "https://example.org/dir/d/f g:x"},
        {"var lb = document.createElement('label'); lb.htmlFor = 'f'; lb.getAttribute('for') + d.ariaLabel + "
         "document.createElement('meta').httpEquiv + '|'",
         "fnull|"},
        {"d.toggleAttribute('q') + ',' + d.hasAttribute('q') + ',' + d.toggleAttribute('q') + ',' + "
         "d.toggleAttribute('q', false)",
         "true,true,false,false"},
        // checked moved from HTMLElement.prototype to HTMLInputElement.prototype.
        {"HTMLElement.prototype.hasOwnProperty('checked') + ',' + HTMLInputElement.prototype.hasOwnProperty('checked')",
         "false,true"},
        {"var m = document.createElement('meta'); typeof Object.getOwnPropertyDescriptor(HTMLMetaElement.prototype,"
         " 'httpEquiv').get",
         "function"},
    };
    check_all(t, cases, std::size(cases));
}

// A prelude that fails half-way must leave a trace in the log and a document that still runs its
// own scripts. The failure is provoked by a budget too small for the prelude, which needs no
// change to its text.
TEST(Prelude, ErrorsEscapingThePreludeAreLoggedAndTheDocumentIsSetUp) {
    Machine t(1);
    // The budget must be set before load, because the prelude runs inside it. The arguments are
    // steps and milliseconds; 2000 steps run out long before the prelude is finished.
    script::machine_budget(*t.m, 2000, 1000);
    ASSERT_TRUE(t.load("<script>var after = 1</script>"));
    const std::string l = t.log();
    EXPECT_NE(l.find("SCRIPT-THROW #1@"), std::string::npos) << l;
    EXPECT_NE(l.find("[Budget S] RangeError"), std::string::npos) << l;
    EXPECT_NE(l.find("\nPRELUDE-ERROR\n"), std::string::npos) << l;
    // 14 is the length of the marker with its line break, so this checks that the marker is the
    // last entry and that set-up logged nothing after it.
    EXPECT_EQ(l.substr(l.size() - 14), "PRELUDE-ERROR\n");
    // The normal budget is restored before the page's scripts run. Otherwise a failure below could
    // come from the small budget and would not show whether the document itself was set up.
    script::machine_budget(*t.m, script::RUN_STEPS_DEFAULT, script::RUN_MS_DEFAULT);
    EXPECT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
    EXPECT_EQ(t.eval("after"), "1");
}

// Reading navigator or screen throws here, so every access to them inside the prelude must be
// caught on the spot. The members checked at the end have nothing to do with either object; if one
// is missing, the error has cut off more than its own part.
TEST(Prelude, AHostileNativeDoesNotStopIt) {
    Machine t(1, "Object.defineProperty(window, 'navigator', {get: function () { throw new Error('no') }});"
                 "Object.defineProperty(window, 'screen', {get: function () { throw new Error('no') }});");
    ASSERT_TRUE(t.load("<p>x</p>"));
    EXPECT_EQ(t.log().find("PRELUDE-ERROR"), std::string::npos) << t.log();
    EXPECT_EQ(t.eval("typeof btoa + typeof HTMLInputElement + typeof document.createEvent"), "functionfunctionfunction");
}

// Parsing the prelude for each document would be paid on every navigation, so its tree is kept and
// used again. The second load must report reuse and no parse time at all, and the btoa row shows
// that the reused tree still defines working members.
TEST(Prelude, TreeIsParsedOnceAndReused) {
    Machine t(1);
    ASSERT_TRUE(t.load("<p>x</p>"));
    ASSERT_TRUE(t.load("<p>y</p>"));
    EXPECT_EQ(script::prelude_reused(), 1);
    EXPECT_EQ(script::machine_stat(*t.m, script::STAT_PARSE_US), 0u);
    EXPECT_EQ(t.eval("btoa('foo') + typeof HTMLInputElement"), "Zm9vfunction");
    // A store that is not fresh (the installer parsed script) gets the text parsed anew.
    script::prelude_forget();
    // With the kept tree dropped, this load has to take the slow path, and reuse must read 0
    // again. The reload still has to succeed, as the kept tree is only a shortcut.
    ASSERT_TRUE(t.load("<p>z</p>"));
    EXPECT_EQ(script::prelude_reused(), 0);
}

// The resident set in KiB, from the kernel's own account.
uint64_t rss_kib() {
    // This file exists on Linux only. Elsewhere the stream fails to open, the loop never runs and
    // the function returns 0.
    std::ifstream f("/proc/self/status");
    std::string line;
    // The line looks like "VmRSS:   1234 kB". substr(6) cuts off the label, and stoull skips the
    // blanks and stops at the unit, which gives 1234.
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6));
    // With 0 for both samples the comparison in the caller is 0 < 8192, so the resident set check
    // passes without measuring anything; the check of the collector's live bytes still applies.
    return 0;
}

// Two script-heavy pages in turn, 200 navigations: each leaves timers, frames, listeners, observers,
// promises, closures over its nodes and a cycle through its window behind, and none of it may
// outlive the next document.
TEST_P(Tiers, TwoHundredNavigationsBetweenScriptHeavyPagesKeepMemoryFlat) {
    Machine t(GetParam());
    // Page a leaves work that would go on for ever: an interval that keeps allocating and a frame
    // callback that requests itself again. self_ref closes a cycle from the window through keep
    // and back to the window, which only a tracing collector can free, and only once nothing
    // outside refers to the old window.
    const std::string a =
        "<div id=r></div><script>var r = document.getElementById('r'), keep = [];"
        "for (var i = 0; i < 300; i++) { var e = document.createElement('p'); e.textContent = 'p' + i;"
        " e.addEventListener('click', function () { keep.push(e) }); r.appendChild(e) }"
        "if (window.MutationObserver) new MutationObserver(function (l) { keep.push(l) }).observe(r, {childList: true, subtree: true});"
        "r.firstChild.remove(); setInterval(function () { keep.push(new Array(100)) }, 5);"
        "requestAnimationFrame(function f() { requestAnimationFrame(f) });"
        "Promise.resolve(r).then(function (x) { window.self_ref = {w: window, x: x, k: keep} });"
        "var big = []; for (var j = 0; j < 2000; j++) big.push({j: j, s: 'x' + j});</script>";
    // Page b stresses node identity instead: 500 list items are held in a Set, used as Map keys
    // and reached through a WeakMap whose value refers to its own key. The timeout empties the
    // list while the Set keeps the detached nodes alive, so they must go when the document goes.
    const std::string b =
        "<ul id=u></ul><script>var u = document.getElementById('u'); var h = '';"
        "for (var i = 0; i < 500; i++) h += '<li class=k>' + i + '</li>'; u.innerHTML = h;"
        "var m = new Map(), s = new Set(document.querySelectorAll('.k'));"
        "s.forEach(function (n) { m.set(n, JSON.stringify({t: n.textContent})) });"
        "document.body.onclick = function () { return m };"
        "setTimeout(function () { u.textContent = ''; window.later = s }, 20);"
        "var w = new WeakMap(); w.set(u, {u: u, m: m});</script>";
    uint64_t live_early = 0, rss_early = 0;
    for (int i = 0; i < 200; i++) {
        // Even rounds load a and odd rounds load b. The samples at 19 and 99 and the final one
        // after round 199 are therefore all taken with page b loaded, so like is compared with
        // like. An even sampling round would mix the footprints of the two pages.
        ASSERT_TRUE(t.load(i % 2 ? b : a));
        ASSERT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
        // The ticks give timers, frames and promises a chance to run, so that the next load has to
        // clear away active work and not only work that was never started.
        for (int k = 0; k < 4; k++) (void)script::machine_tick(*t.m, 16, 1000);
        if (i == 19) {
            // Collecting first removes garbage from the figure, so live_bytes counts only what is
            // still reachable. The final sample does the same, or the two could not be compared.
            gc::collect();
            live_early = gc::stats().live_bytes;
        }
        // The collector's heap grows to its working size over the first pages; from there on the
        // resident set holds still.
        if (i == 99) rss_early = rss_kib();
    }
    EXPECT_EQ(t.log().find("SCRIPT-THROW"), std::string::npos) << t.log();
    // The last page ran whole and sees nothing of the one before it.
    EXPECT_EQ(t.eval("s.size + ',' + typeof big + ',' + typeof self_ref"), "500,undefined,undefined");
    gc::collect();
    const uint64_t live = gc::stats().live_bytes, rss = rss_kib();
    // The bound allows a tenth more plus 256 KiB. With 4 MiB live after 20 pages the limit is
    // about 4.65 MiB, far too little for 180 further documents if each one leaked its nodes.
    EXPECT_LT(live, live_early + live_early / 10 + (256u << 10)) << live_early << " bytes after 20 pages";
    // Here the unit is KiB, so 8192 means 8 MiB. An early value of 100000 gives a limit of 118192.
    // The slack is wider than for live bytes because the allocator may hold on to pages that the
    // collector has already freed.
    EXPECT_LT(rss, rss_early + rss_early / 10 + 8192) << rss_early << " KiB after 100 pages";
    // The figures go into the test report as properties, so they can be followed over time even
    // while the limits hold.
    RecordProperty("live_bytes", std::to_string(live));
    RecordProperty("rss_kib", std::to_string(rss));
}

// Guards the cost of set-up in three ways: time for a load, growth of the syntax tree store and
// growth of the collected heap. The page's script touches several prelude members, so they are
// used and not merely defined.
TEST_P(Tiers, SetUpStaysFastAndMemoryFlat) {
    Machine t(GetParam());
    const std::string page = "<script>var s = btoa('x' + performance.now()); document.createEvent('Events');"
                             "new TextEncoder().encode(s); structuredClone({a: [s]})</script>";
    // best_us starts at the largest value so that the first measurement always replaces it. The
    // minimum is kept, not the mean, because other load on the host can only make a round slower.
    uint64_t live_early = 0, nodes_early = 0, best_us = ~uint64_t(0);
    for (int i = 0; i < 200; i++) {
        // Only load lies between the two clock readings. The page's scripts run afterwards and are
        // not part of the figure.
        const uint64_t t0 = script::now_us();
        ASSERT_TRUE(t.load(page));
        const uint64_t us = script::now_us() - t0;
        if (us < best_us) best_us = us;
        ASSERT_EQ(script::machine_scripts(*t.m), script::SCHED_DONE);
        // The first 20 rounds let caches and the kept prelude tree settle. What is measured here
        // is the level that the remaining 180 rounds must hold.
        if (i == 19) {
            nodes_early = ast::ast_count(t.m->ast);
            gc::collect();
            live_early = gc::stats().live_bytes;
        }
    }
    // The prefix is shorter than in the navigation test, so any log entry of the SCRIPT- family
    // fails the test, not just throws.
    EXPECT_EQ(t.log().find("SCRIPT-"), std::string::npos) << t.log();
    EXPECT_EQ(t.log().find("PRELUDE-ERROR"), std::string::npos) << t.log();
    // The store must give back the nodes of each page's script and must not take in a new copy of
    // the prelude. The slack of 16 nodes covers all 180 remaining rounds together, so even one
    // node kept per round would exceed it.
    EXPECT_LE(ast::ast_count(t.m->ast), nodes_early + 16);
    gc::collect();
    EXPECT_LT(gc::stats().live_bytes, live_early + live_early / 10 + (256u << 10));
#if !defined(__SANITIZE_ADDRESS__)
    // The best of 200 set-ups, parse of the page included; the figure the bench reports is the
    // set-up alone.
    EXPECT_LT(best_us, 4000u);
#endif
    // The time is recorded in every build, also where the address sanitizer is on and the limit
    // above is left out because instrumented code runs slower.
    RecordProperty("best_setup_us", std::to_string(best_us));
}

}  // namespace
