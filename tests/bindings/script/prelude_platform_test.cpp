// The prelude's workers, message ports, event sources, object URLs, timeline, caches and platform
// objects, checked from script in pages that the script machine sets up. The network natives are
// stood in for by small scripts that the test's installer runs before the prelude.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bindings/script/script.h"
#include "bindings/script/script_prelude.h"
#include "bindings/script/prelude_bed.h"
#include "bindings/script/script_slots.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "shell/skriptwelt.h"

namespace {

// Stand-ins for the network natives: a URL that joins relative addresses to the base's folder, a
// Response and Request, and a fetch that serves the table `served` (a value or a function of the
// init) and records every request in `asked`. Blob is the prelude's own.
const char* const NET = R"JS(
window.URL = function URL(u, base) {
  u = String(u);
  if (!/^[a-z][a-z0-9+.-]*:/i.test(u)) {
    if (base === undefined) throw new TypeError('Invalid URL');
    u = u.charAt(0) === '/' ? String(base).replace(/^([a-z]+:\/\/[^\/]*).*$/, '$1') + u : String(base).replace(/[^\/]*$/, '') + u;
  }
  this.href = u;
};
function Response(body, init) {
  init = init || {};
  var h = init.headers || {};
  this.body = body; this.status = init.status === undefined ? 200 : init.status;
  this.ok = this.status >= 200 && this.status < 300; this.url = init.url || '';
  this.headers = {get: function (k) { k = k.toLowerCase(); return k in h ? h[k] : null; }};
}
Response.prototype.text = function () { return typeof this.body === 'string' ? Promise.resolve(this.body) : this.body.text(); };
Response.prototype.clone = function () { var c = new Response(this.body, {status: this.status}); c.headers = this.headers; c.copied = true; return c; };
window.Response = Response;
window.Request = function Request(u) { this.url = String(u); };
var served = {}, asked = [];
window.fetch = function (u, init) {
  asked.push({url: String(u), init: init});
  var r = served[u];
  if (r === undefined) return Promise.reject(new TypeError('unreachable'));
  return Promise.resolve(typeof r === 'function' ? r(init) : r);
};
function stream(body) { return new Response(body, {headers: {'content-type': 'text/event-stream; charset=utf-8'}}); }
)JS";

// Takes over the base's constructors, so the second argument runs as the natives script when
// load() sets up the realm. That script sits in a global shared by all machines and the base
// destructor clears it, so a test keeps one machine alive at a time.
struct Machine : prelude_bed::Machine {
    using prelude_bed::Machine::Machine;
    // The default address decides how relative names in the cases resolve: 'w.js' becomes
    // /dir/w.js on the page's host, while '/s' becomes /s at its root. Changing it changes the
    // expected strings in the worker, event source and cache tests.
    bool load(const std::string& html = "<body><p>x</p></body>", const char* url = "https://example.org/dir/page.html") {
        const bool ok = open(html, url);
        // The log has to be read here, before any script is evaluated, because eval() clears it at
        // its start and again at its end. A prelude error left for later would vanish, and the
        // failure would show up only as odd answers in the cases.
        EXPECT_EQ(log().find("PRELUDE-ERROR"), std::string::npos) << log();
        // Handed back instead of asserted, since a gtest ASSERT can only leave a function that
        // returns void. The tests wrap the call in ASSERT_TRUE and so stop before they evaluate
        // anything in a page that was not set up.
        return ok;
    }
    // The cases that fill a bound to its end take longer than a script's run budget on a loaded
    // machine with sanitizers.
    void roomy() { script::machine_budget(*m, 1000000000, 600000); }
    // Advances the page clock a millisecond at a time, so that chains of zero-delay timers and
    // promise reactions run out.
    void pass(uint64_t ms) {
        // Each round moves the clock by exactly one millisecond, so a timer set by a callback in
        // one round can still fire in a later round of the same call. With ms at 0 no round runs
        // and no timer gets a turn.
        for (uint64_t i = 0; i < ms; i++) (void)script::machine_tick(*m, 1, 100000);
    }
};

// The parameter goes to the base constructor as bc, which is in force only while the machine is
// created and is set back to 1 afterwards. It therefore has to be chosen before the machine exists
// and cannot be switched inside a test.
class Tiers : public ::testing::TestWithParam<uint32_t> {};
// Runs every TEST_P below twice, once with 0 and once with 1, against the same expected strings,
// so both ways of running script must agree to the character.
INSTANTIATE_TEST_SUITE_P(PreludePlatform, Tiers, ::testing::Values(0u, 1u), [](const auto& i) {
    // gtest needs suffixes that are unique and made of letters, digits or underscores. These give
    // names such as PreludePlatform/Tiers.DocumentTimeline/Tree, which can be picked out with a
    // filter.
    return i.param ? std::string("Bytecode") : std::string("Tree");
});

using prelude_bed::Case;
using prelude_bed::check_all;

// Each case's setup runs, the clock passes a few milliseconds, then its check answers.
struct Step {
    // Evaluated first. Its value is not compared, but it must print one, and the printed text may
    // not contain an exclamation mark, because steps() takes that as the sign of a script that
    // failed.
    const char* setup;
    // How far the page clock moves between setup and check. 0 suits results that are there as soon
    // as the setup returns; promise chains get 2 or more, and timers and retries get their own
    // delay.
    uint64_t ms;
    // Evaluated after the wait, in the same page. It may have effects of its own that the next
    // step builds on, such as posting a message or terminating a worker.
    const char* check;
    // The printed form of the check's value. Many cases join an array, where null and undefined
    // leave an empty field, so a trailing or doubled comma here stands for a promise that resolved
    // without a value.
    const char* want;
};

// Runs the steps in order in one page with no reset between them. Variables, the served table, the
// asked list and open connections carry over, so a count like asked.length includes the requests
// of earlier steps, and moving or removing a step changes what later ones expect.
void steps(Machine& t, const Step* s, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const std::string r = t.eval(s[i].setup);
        // eval() puts "!" in front of the log when the script printed no value, so a setup that
        // throws is reported here with its log. Otherwise the only sign would be a wrong answer
        // from the check that follows.
        EXPECT_EQ(r.find('!'), std::string::npos) << s[i].setup << " -> " << r;
        t.pass(s[i].ms);
        // The message shows the setup, because many checks are as short as o.join() and would not
        // tell which step failed.
        EXPECT_EQ(t.eval(s[i].check), s[i].want) << s[i].setup;
    }
}

TEST_P(Tiers, ObjectUrlsAnswerFetchWithoutTheNetwork) {
    // NET defines its fetch before the prelude runs, so the prelude finds one to wrap. Its asked
    // list then counts just the calls that the wrapper passes on.
    Machine t(GetParam(), NET);
    ASSERT_TRUE(t.load());
    const Step cases[] = {
        {"var b = new Blob(['hi'], {type: 'text/plain'}), u = URL.createObjectURL(b), o = [];"
         "fetch(u).then(function (r) { o.push(r.status, r.headers.get('content-type')); return r.text() })"
         ".then(function (s) { o.push(s) })",
         2, "o.join() + ' ' + /^blob:https:\\/\\/example\\.org\\/[0-9a-z-]+$/.test(u) + ' ' + asked.length",
         "200,text/plain,hi true 0"},
        {"o = []; fetch({url: u + '#frag'}).then(function (r) { return r.text() }).then(function (s) { o.push(s) })", 2,
         "o.join() + ' ' + (window.__tamrelBlobs[u] === b)", "hi true"},
        {"o = []; URL.revokeObjectURL(u); fetch(u).catch(function (e) { o.push(e.constructor.name + ': ' + e.message) })",
         2, "o.join() + ' ' + (u in window.__tamrelBlobs)", "TypeError: Failed to fetch false"},
        // Every other address goes to the natives' fetch with its arguments.
        {"o = []; served['https://example.org/x'] = new Response('net'); fetch('https://example.org/x', {method: 'POST'})"
         ".then(function (r) { return r.text() }).then(function (s) { o.push(s) })",
         2, "o.join() + ' ' + asked.length + ' ' + asked[0].init.method", "net 1 POST"},
        {"var u1 = URL.createObjectURL(b), u2 = URL.createObjectURL(b)", 0, "u1 !== u2", "true"},
    };
    // The expected type text/plain and the text "hi" come from the Blob itself; the last step
    // makes two URLs for that same blob to show that names are not shared per blob.
    steps(t, cases, std::size(cases));
}

// Here the natives bring their own createObjectURL and revokeObjectURL. The prelude must return
// the native's name yet still record the blob under it, and a revoke must both reach the native,
// seen in URL.gone, and empty the table.
TEST_P(Tiers, ObjectUrlsKeepTheNativeNamesAndAreBounded) {
    // URL.n is counted up before use, so the first name ends in 1. Setting it to 0 after the
    // function is defined is early enough, since nothing calls the function until the cases run.
    Machine t(GetParam(), std::string(NET) + "URL.createObjectURL = function () { return 'blob:native/' + (++URL.n) };"
                                             "URL.n = 0; URL.revokeObjectURL = function (u) { URL.gone = u };");
    ASSERT_TRUE(t.load());
    // Needed for the last case, which makes 100001 calls in a single evaluation.
    t.roomy();
    const Case cases[] = {
        {"var b = new Blob(['x']); var u = URL.createObjectURL(b); u + ' ' + (window.__tamrelBlobs[u] === b)",
         "blob:native/1 true"},
        {"URL.revokeObjectURL(u); URL.gone + ' ' + Object.keys(window.__tamrelBlobs).length", "blob:native/1 0"},
        {"var n = 0; try { for (var i = 0; i < 100001; i++) { URL.createObjectURL(b); n++ } } catch (e) { n + ' ' + e.name }",
         "100000 QuotaExceededError"},
    };
    // The order matters for the bound: the second case has emptied the table, so the loop starts
    // from zero entries. 100000 calls succeed, the next one throws, and n stays at exactly 100000.
    // With the first URL still registered it would stop at 99999.
    for (const Case& c : cases) EXPECT_EQ(t.eval(c.expr), c.want) << c.expr;
}

// Covers a realm that has none of the four network names. The prelude has to cope at two moments:
// when it decides whether to offer caches, and when an event source tries to connect and finds no
// fetch.
TEST_P(Tiers, WithoutNetworkNativesNothingNetworkBackedIsMade) {
    // The network natives taken away again before the prelude runs.
    Machine t(GetParam(), "delete window.URL; delete window.fetch; delete window.Response; delete window.Request;");
    ASSERT_TRUE(t.load());
    // No Response and Request: no caches (block 1 leaves it undefined). URL is the natives' own.
    EXPECT_EQ(t.eval("typeof fetch + typeof caches + typeof Cache"), "undefinedundefinedundefined");
    // An EventSource without fetch fails for good instead of retrying without end.
    EXPECT_EQ(t.eval("var es = new EventSource('/s'), errs = 0; es.onerror = function () { errs++ }; es.url"),
              "https://example.org/s");
    // Long enough to expose a retry: with the waits of 3 and then 6 seconds that the back-off test
    // shows, two more attempts would fall within 10 seconds and errs would be 3.
    t.pass(10000);
    // State 2 is CLOSED, and a count of 1 shows that a single error event was sent and nothing was
    // tried afterwards.
    EXPECT_EQ(t.eval("es.readyState + ' ' + errs"), "2 1");
}

// Each received entry records the data, the number of ports and whether the target is the worker.
// The first step expects 1 before the echo, which proves that the message posted early waited for
// the code to run. The worker writes seen into its copy, and the page's object still prints as
// {"n":5}, so nothing is shared between the two sides.
TEST_P(Tiers, WorkerRunsItsCodeAndMessagesCrossAsCopies) {
    Machine t(GetParam(), NET);
    ASSERT_TRUE(t.load());
    const Step cases[] = {
        // A message posted before the code has run is delivered after the run.
        {"var code = 'postMessage(1); onmessage = function (e) { e.data.seen = 1; postMessage([\"echo\", e.data]) }';"
         "var w = new Worker(URL.createObjectURL(new Blob([code]))), got = [], sent = {n: 5};"
         "w.onmessage = function (e) { got.push(JSON.stringify(e.data) + '/' + e.ports.length + (e.target === w)) };"
         "w.postMessage(sent)",
         5, "got.join(' ') + ' ' + JSON.stringify(sent)", "1/0true [\"echo\",{\"n\":5,\"seen\":1}]/0true {\"n\":5}"},
        {"got = []; w.addEventListener('message', function (e) { got.push('l' + e.data[1].n) }); w.postMessage({n: 6})", 5,
         "got.join(' ')", "[\"echo\",{\"n\":6,\"seen\":1}]/0true l6"},
        {"var thrown; try { w.postMessage({f: function () {}}) } catch (e) { thrown = e.name }", 0, "thrown",
         "DataCloneError"},
        {"got = []; w.terminate(); w.postMessage(1)", 5, "got.length", "0"},
        {"var c = Object.prototype.toString.call(w); try { Worker('x') } catch (e) { c += ' ' + e.message }", 0, "c",
         "[object Worker] Failed to construct 'Worker': Please use the 'new' operator."},
    };
    // got is given a new array in several steps, yet the handlers from the first step go on
    // filling it, because they look the variable up at each call. In the second step the onmessage
    // handler comes before the listener because it was set first.
    steps(t, cases, std::size(cases));
}

// The worker's code runs in the page's realm behind a scope object. An undeclared assignment must
// land on that scope, so self.leaked is 1 while the page sees undefined, whereas a name the scope
// lacks, such as document, is found on the window. this is not the scope, hence the single false
// in the expected list.
TEST_P(Tiers, WorkerScopeReadsItselfThenTheWindow) {
    Machine t(GetParam(), NET);
    ASSERT_TRUE(t.load());
    const Step cases[] = {
        {"var code = 'leaked = 1; var names = [self === globalThis, self.name, typeof document.createElement,"
         " location.href.slice(0, 5), this === self];"
         " postMessage(names.join() + \",\" + self.leaked)';"
         "var w = new Worker(URL.createObjectURL(new Blob([code])), {name: 'wk'}), got = [];"
         "w.onmessage = function (e) { got.push(e.data) }",
         5, "got.join() + ' ' + typeof leaked", "true,wk,function,blob:,false,1 undefined"},
        // Timers of a closed scope skip their callbacks; terminate clears them.
        {"code = 'var n = 0; setInterval(function () { n++; postMessage(n) }, 1);"
         " onmessage = function () { close() }';"
         "w = new Worker(URL.createObjectURL(new Blob([code]))); got = [];"
         "w.onmessage = function (e) { got.push(e.data) }",
         4, "var before = got.length; w.postMessage('stop'); before > 0", "true"},
        {"before = got.length", 10, "got.length - before <= 1", "true"},
        {"code = 'setTimeout(function () { postMessage(\"late\") }, 50)';"
         "w = new Worker(URL.createObjectURL(new Blob([code]))); got = []; w.onmessage = function (e) { got.push(e.data) }",
         5, "w.terminate(); got.length", "0"},
        {"", 100, "got.length", "0"},
    };
    // The interval step allows one more message after close(), because a tick may already have
    // posted before the stop message arrived. In the last two steps terminate() comes at 5 ms,
    // well before the 50 ms timer, and 100 ms more must bring nothing.
    steps(t, cases, std::size(cases));
}

// The rule is applied twice: to the address asked for and to the one the response reports.
// moved.js is on the page's host and so is fetched, but its response names another host and its
// code must not run. The last check cuts 24 characters, the length of the page's scheme, host and
// /dir/, which leaves the three file names.
TEST_P(Tiers, WorkerLoadsOnlyWhatThePageCouldRunItself) {
    Machine t(GetParam(), NET);
    ASSERT_TRUE(t.load());
    // Each address: the error message the worker's error event carries, or what the code posted.
    t.eval("served['https://example.org/dir/w.js'] = new Response('postMessage(\"same-origin\")');"
           "served['https://example.org/dir/gone.js'] = new Response('', {status: 404});"
           "served['https://example.org/dir/moved.js'] = new Response('postMessage(1)', {url: 'https://evil.test/w.js'});"
           "var out = {};"
           "function start(u) { var w = new Worker(u); out[u] = '';"
           "  w.onmessage = function (e) { out[u] += 'msg:' + e.data };"
           "  w.onerror = function (e) { out[u] += 'error:' + e.message + (e.filename ? '@' + e.filename : '') } }");
    // expr holds a worker address here, not an expression. It is pasted between single quotes into
    // start('...') and out['...'], so an address in this table must not contain a single quote, a
    // line break or a backslash. want is everything that worker reported.
    const Case cases[] = {
        {"w.js", "msg:same-origin"},
        {"gone.js", "error:HTTP 404"},
        {"moved.js", "error:Script at 'https://evil.test/w.js' cannot be accessed from origin 'https://example.org'."},
        {"https://evil.test/w.js",
         "error:Script at 'https://evil.test/w.js' cannot be accessed from origin 'https://example.org'."},
        {"tamrel://einstellungen", "error:Script at 'tamrel://einstellungen' cannot be accessed from origin 'https://example.org'."},
        {"file:///etc/passwd", "error:Script at 'file:///etc/passwd' cannot be accessed from origin 'https://example.org'."},
        {"blob:https://example.org/none", "error:blob URL not found"},
        {"data:text/javascript;BASE64,cG9zdE1lc3NhZ2UoJ2I2NCcp", "msg:b64"},
        {"data:,postMessage(%22pct%22)", "msg:pct"},
        {"data:,%E0%A4%A", "error:the URI is malformed here"},
        {"data:,importScripts(\"x.js\")",
         "error:importScripts is not supported in this browser's workers@data:,importScripts(\"x.js\")"},
        {"data:,throw new RangeError(\"top\")", "error:top@data:,throw new RangeError(\"top\")"},
    };
    // All the workers are started before the clock moves, so one wait serves them all and they run
    // side by side. start() sets each entry to an empty string and the handlers append to it,
    // which makes silence and a second report equally visible.
    for (const Case& c : cases) t.eval(std::string("start('") + c.expr + "')");
    t.pass(10);
    // For errors thrown by the code itself the expected text also carries "@" and the file name,
    // which is the data address; for scripts that could not be loaded there is no file name and
    // the part is left out.
    for (const Case& c : cases) EXPECT_EQ(t.eval(std::string("out['") + c.expr + "']"), c.want) << c.expr;
    // Only the three same-origin addresses reached the network.
    EXPECT_EQ(t.eval("asked.map(function (a) { return a.url.slice(24) }).join()"), "w.js,gone.js,moved.js");
}

// Three separate limits: the number of messages waiting for a worker, the bytes in one message and
// the number of objects in one message. The first raises QuotaExceededError, the other two
// DataCloneError.
TEST_P(Tiers, WorkerMessagesAreBounded) {
    Machine t(GetParam(), NET);
    ASSERT_TRUE(t.load());
    const Case cases[] = {
        {"var w = new Worker('data:,onmessage = function () {}'), n = 0;"
         "try { for (var i = 0; i < 10001; i++) { w.postMessage(i); n++ } } catch (e) { n + ' ' + e.name }",
         "10000 QuotaExceededError"},
        {"try { w.postMessage(new ArrayBuffer(300 * 1048576)) } catch (e) { e.name + ': ' + e.message }",
         "DataCloneError: The message is too large to be cloned."},
        {"var wide = []; for (var j = 0; j < 1000001; j++) wide.push({}); try { w.postMessage(wide) } catch (e) { e.name }",
         "DataCloneError"},
    };
    // Raised before the first case, since the loops make 10001 posts and build an array of 1000001
    // objects, each within one evaluation.
    t.roomy();
    // The clock does not move between or during these cases, so the worker gets no timer turn to
    // take messages off its queue: n reaches 10000 and the next post throws. The buffer in the
    // second case is 314572800 bytes.
    for (const Case& c : cases) EXPECT_EQ(t.eval(c.expr), c.want) << c.expr;
}

// Workers a and b have the same address, and a missing name counts the same as an empty one, so
// they share a scope whose n reaches 2. c passes its name as a plain string and gets a scope of
// its own, so its n is 1. Results are sorted, so that the order in which different ports are
// served does not matter.
TEST_P(Tiers, SharedWorkersShareOneScopePerAddressAndName) {
    Machine t(GetParam(), NET);
    ASSERT_TRUE(t.load());
    const Step cases[] = {
        {"var code = 'var n = 0; onconnect = function (e) { var p = e.ports[0]; n++; p.postMessage(\"hello \" + n);"
         " p.onmessage = function (m) { p.postMessage(\"echo \" + m.data) } }';"
         "var u = URL.createObjectURL(new Blob([code])), a = new SharedWorker(u), b = new SharedWorker(u, {name: ''}),"
         " c = new SharedWorker(u, 'other'), got = [];"
         "[a, b, c].forEach(function (s, i) { s.port.onmessage = function (e) { got.push(i + ':' + e.data) } })",
         5, "got.sort().join()", "0:hello 1,1:hello 2,2:hello 1"},
        {"got = []; a.port.postMessage('x'); b.port.postMessage('y')", 5, "got.sort().join()", "0:echo x,1:echo y"},
        // A port that was never started keeps its data until start().
        {"var d = new SharedWorker(u), late = []; d.port.addEventListener('message', function (e) { late.push(e.data) })", 5,
         "late.length", "0"},
        {"d.port.start()", 5, "late.join()", "hello 3"},
        {"got = []; a.port.close(); a.port.postMessage('gone')", 5, "got.length + String(a.port) + typeof a.port.start",
         "0[object MessagePort]function"},
        {"var bad = new SharedWorker('data:,throw new Error(\"boom\")'), why = []; bad.onerror = function (e) {"
         " why.push(e.message + (e.error instanceof Error)) }",
         5, "why.join()", "boomtrue"},
        {"try { SharedWorker('x') } catch (e) { why = e.message }", 0, "why",
         "Failed to construct 'SharedWorker': Please use the 'new' operator."},
    };
    // The fourth connection, d, is the third to the shared scope, hence "hello 3". It listens with
    // addEventListener, which does not start the port; assigning onmessage, as the first step does
    // for a, b and c, does start it.
    steps(t, cases, std::size(cases));
}

// The stream mixes line ends: \r\n, \n and a lone \r. The two data lines join to a, newline, b and
// are sent at the blank line, before any id is known. Then come id 7, type tick and a data line
// without a colon, which gives an empty string. The final data line has no blank line after it and
// is dropped, but the retry of 500 has already been taken.
TEST_P(Tiers, EventSourceParsesTheStreamAndReconnects) {
    Machine t(GetParam(), NET);
    ASSERT_TRUE(t.load());
    const Step cases[] = {
        {"served['https://example.org/s'] = stream(': hi\\r\\ndata: a\\ndata:b\\r\\rid: 7\\nevent: tick\\ndata\\n\\n"
         "retry: 500\\ndata: dropped');"
         "var es = new EventSource('/s', {withCredentials: true}), got = [];"
         "es.onopen = function () { got.push('open' + es.readyState) };"
         "es.onmessage = function (e) { got.push(JSON.stringify(e.data) + '|' + e.origin + '|' + e.lastEventId) };"
         "es.addEventListener('tick', function (e) { got.push('tick' + JSON.stringify(e.data) + e.lastEventId) });"
         "es.onerror = function () { got.push('error' + es.readyState) }; es.readyState",
         3, "got.join(' ')", "open1 \"a\\nb\"|https://example.org| tick\"\"7 error0"},
        {"var h = asked[0].init; [asked.length, h.headers.Accept, h.headers['Cache-Control'], h.credentials,"
         " 'Last-Event-ID' in h.headers].join()",
         0, "h.signal instanceof AbortSignal && !h.signal.aborted", "true"},
        // The retry field set the wait: nothing at 498 ms, the next connect at 500.
        {"got = []", 496, "asked.length", "1"},
        {"", 2, "asked.length + ' ' + asked[1].init.headers['Last-Event-ID']", "2 7"},
        {"es.close()", 2000, "es.readyState + ' ' + asked.length", "2 2"},
        // A response of the wrong type ends the source after one error event, for good.
        {"served['https://example.org/h'] = new Response('data: x\\n\\n', {headers: {'content-type': 'text/html'}});"
         "var h2 = new EventSource('/h'), errs = 0; h2.onerror = function () { errs++ }", 10000,
         "h2.readyState + ' ' + errs + ' ' + asked.length", "2 1 3"},
        {"var h3 = new EventSource('tamrel://einstellungen'); h3.onerror = function () { errs++ }", 100,
         "h3.readyState + ' ' + errs + ' ' + asked.length", "2 2 3"},
        {"var c = EventSource.CONNECTING + EventSource.prototype.OPEN + es.CLOSED + Object.prototype.toString.call(es);"
         "try { EventSource('/s') } catch (e) { c += ' ' + e.message }",
         0, "c", "3[object EventSource] Failed to construct 'EventSource': Please use the 'new' operator."},
    };
    // Request counts run on through the steps: 2 after the reconnect, 3 after the HTML response,
    // and still 3 after the last address, which is refused without a fetch. The timing adds up as
    // well: 3 + 496 = 499 ms still shows one request, and 2 ms more shows the second.
    steps(t, cases, std::size(cases));
}

// Each round checks both sides of the due time, so a wait that is too short fails as surely as one
// that is too long.
TEST_P(Tiers, EventSourceBacksOffAfterFailedFetches) {
    Machine t(GetParam(), NET);
    ASSERT_TRUE(t.load());
    // No answer for the address: each failed fetch doubles the wait (3 s, 6 s, 12 s).
    t.eval("var es = new EventSource('/down'), states = []; es.onerror = function () { states.push(es.readyState) }");
    // The constructor does not fetch at once; one tick lets the first request go out, and the
    // waits below are measured from its failure.
    t.pass(1);
    EXPECT_EQ(t.eval("asked.length"), "1");
    const uint64_t waits[] = {3000, 6000, 12000};
    for (size_t i = 0; i < std::size(waits); i++) {
        // Stops two milliseconds short. In the first round 2998 ms pass with still one request,
        // then 2 ms bring the second; the next rounds do the same with 5998 and 11998.
        t.pass(waits[i] - 2);
        EXPECT_EQ(t.eval("asked.length"), std::to_string(i + 1)) << waits[i];
        t.pass(2);
        EXPECT_EQ(t.eval("asked.length"), std::to_string(i + 2)) << waits[i];
    }
    // One error event for each of the four failed requests, all with state 0, CONNECTING: a failed
    // fetch leaves the source alive, unlike a response of the wrong type.
    EXPECT_EQ(t.eval("states.join()"), "0,0,0,0");
    // A response that arrives again resets the wait to the reconnection time.
    t.eval("served['https://example.org/down'] = stream('retry: 0\\n'); es.close(); es = new EventSource('/down')");
    // Long enough for the new source to connect, read its short stream to the end and set its
    // retry timer.
    t.pass(3);
    // Four failed requests from the old source and one from the new.
    EXPECT_EQ(t.eval("asked.length"), "5");
    // Connected at the first of those milliseconds: the next connect is due 250 ms later.
    t.pass(246);
    // 3 + 246 = 249 ms have passed since the new source was made. The stream asked for a retry of
    // 0, so a count still at 5 shows that the wait has a lower limit.
    EXPECT_EQ(t.eval("asked.length"), "5");
    // Brings the total to 253 ms, just past the 251 at which the connect is due, so exactly one
    // more request may have gone out.
    t.pass(4);
    EXPECT_EQ(t.eval("asked.length"), "6");
}

// The two clocks are read one after the other within an expression, so the comparison allows a
// millisecond between them. The third case shows that originTime is subtracted.
TEST_P(Tiers, DocumentTimeline) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    const Case cases[] = {
        {"var tl = document.timeline; tl instanceof DocumentTimeline && tl instanceof AnimationTimeline", "true"},
        {"Math.abs(tl.currentTime - performance.now()) <= 1", "true"},
        {"Math.abs(new DocumentTimeline({originTime: 100}).currentTime - (performance.now() - 100)) <= 1", "true"},
        {"document.timeline === tl", "true"},
    };
    // tl comes from the first case and is compared again in the last: every read of
    // document.timeline must give the same object.
    for (const Case& c : cases) EXPECT_EQ(t.eval(c.expr), c.want) << c.expr;
}

TEST_P(Tiers, CachesHoldResponsesForTheDocument) {
    Machine t(GetParam(), NET);
    ASSERT_TRUE(t.load());
    // For the last step, which puts 10000 entries in one loop.
    t.roomy();
    const Step cases[] = {
        {"var o = [], c1, r = new Response('one'); caches.open('a').then(function (c) { c1 = c; return c.put('x', r) })"
         ".then(function () { return c1.match('https://example.org/dir/x') })"
         ".then(function (m) { o.push(String(m.copied) + (m !== r)); return c1.match(new Request('https://example.org/dir/y')) })"
         ".then(function (m) { o.push(m) })",
         2, "o.join()", "truetrue,"},
        {"o = []; c1.matchAll().then(function (l) { o.push(l.length) }); c1.matchAll('nope').then(function (l) { o.push(l.length) });"
         "c1.keys().then(function (k) { o.push(k[0].url) })",
         2, "o.join()", "1,0,https://example.org/dir/x"},
        {"o = []; served['https://example.org/dir/bad'] = new Response('', {status: 500});"
         "served['https://example.org/dir/good'] = new Response('g');"
         "c1.add('https://example.org/dir/bad').catch(function (e) { o.push(e.constructor.name + ': ' + e.message) });"
         "c1.addAll(['https://example.org/dir/good']).then(function (v) { o.push(v) })",
         2, "o.join()", "TypeError: Request failed,"},
        {"o = []; caches.open('b').then(function (c) { return c.put('x', new Response('two')) })"
         ".then(function () { return caches.match('x') }).then(function (m) { return m.text() })"
         ".then(function (s) { o.push(s); return caches.keys() }).then(function (k) { o.push(k.join('+')) })",
         2, "o.join()", "one,a+b"},
        {"o = []; c1.delete('x').then(function (v) { o.push(v); return c1.delete('x') }).then(function (v) { o.push(v);"
         " return caches.delete('a') }).then(function (v) { o.push(v); return caches.has('a') }).then(function (v) { o.push(v) })",
         2, "o.join()", "true,false,true,false"},
        {"o = []; caches.open('big').then(function (c) { for (var i = 0; i < 10000; i++) c.put('k' + i, r);"
         " return c.put('one-more', r) }).catch(function (e) { o.push(e.name) })",
         2, "o.join()", "QuotaExceededError"},
    };
    // 'x' is in both caches when caches.match runs, and "one" wins because 'a' was opened before
    // 'b'. A second delete of the same key answers false. In the last step the loop fills the new
    // cache with exactly 10000 entries, so the put after it is the one refused.
    steps(t, cases, std::size(cases));
}

// Each interface exists and answers in its proper form, so page code takes its ordinary failure
// path instead of breaking on a missing member. In the first step 0 stands before the error text:
// watchPosition returns its number at once, while the error callback comes later.
TEST_P(Tiers, DevicesAndCredentialsAnswerUnavailable) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    const Step cases[] = {
        {"var o = []; navigator.geolocation.getCurrentPosition(null, function (e) { o.push(e.code + e.message + e.TIMEOUT) });"
         "o.push(navigator.geolocation.watchPosition()); navigator.geolocation.clearWatch(0)",
         2, "o.join() + ' ' + GeolocationPositionError.POSITION_UNAVAILABLE", "0,1User denied Geolocation3 2"},
        {"o = []; var md = navigator.mediaDevices; md.enumerateDevices().then(function (l) { o.push(l.length) });"
         "md.getUserMedia({}).catch(function (e) { o.push(e.name + ': ' + e.message) });"
         "md.getDisplayMedia().catch(function (e) { o.push(e.name + ': ' + e.message) })",
         2, "o.join() + ' ' + JSON.stringify(md.getSupportedConstraints()) + md.ondevicechange",
         "0,NotFoundError: Requested device not found,NotAllowedError: Screen capture is not available {}null"},
        {"o = []; var cr = navigator.credentials, k = {}; cr.get().then(function (v) { o.push(v) });"
         "cr.store(k).then(function (v) { o.push(v === k) }); cr.create().catch(function (e) { o.push(e.name) });"
         "cr.preventSilentAccess().then(function (v) { o.push(v) })",
         2, "o.join()", ",true,NotSupportedError,"},
    };
    // The empty fields in the last answer are get() and preventSilentAccess(), which resolve with
    // null or undefined, and store() gives back the very object it was handed.
    steps(t, cases, std::size(cases));
}

// The initial value takes effect through a style element: an inherited property is set on :root
// and passes down, one that does not inherit is set on * so that every element gets it afresh.
TEST_P(Tiers, RegisterPropertyChecksAndWritesTheInitialValue) {
    // CSS from the natives without registerProperty (block 1's own CSS object carries a stub).
    Machine t(GetParam(), "window.CSS = {};");
    // The head already holds a title, so finding the style as firstChild shows that it is put in
    // front of existing content, where rules of the page that come later can override it.
    ASSERT_TRUE(t.load("<head><title>t</title></head><body></body>"));
    const Case cases[] = {
        {"try { CSS.registerProperty({name: 'color', inherits: false}) } catch (e) { e.message }",
         "Failed to execute 'registerProperty' on 'CSS': The name provided is not a custom property name."},
        {"try { CSS.registerProperty() } catch (e) { e.constructor.name }", "TypeError"},
        {"try { CSS.registerProperty({name: '--a'}) } catch (e) { e.message }",
         "Failed to execute 'registerProperty' on 'CSS': required member inherits is undefined."},
        {"try { CSS.registerProperty({name: '--a', syntax: '<color>', inherits: true}) } catch (e) { e.name + ': ' + e.message }",
         "SyntaxError: An initial value must be provided if the syntax is not '*'"},
        {"CSS.registerProperty({name: '--a', syntax: '<color>', inherits: true, initialValue: 'red'});"
         "var s = document.head.firstChild; s.nodeName + ' ' + s.getAttribute('data-tamrel-registered') + ' ' + s.textContent",
         "STYLE --a :root{--a:red}"},
        {"try { CSS.registerProperty({name: '--a', inherits: false}) } catch (e) { e.name + ': ' + e.message }",
         "InvalidModificationError: The name provided has already been registered."},
        {"CSS.registerProperty({name: '--b', inherits: false, initialValue: 3}); document.head.firstChild.textContent + ' ' +"
         "CSS.registerProperty({name: '--c', inherits: false}) + ' ' + document.querySelectorAll('style').length",
         "*{--b:3} undefined 2"},
    };
    // The third and fourth cases fail without registering --a, or the fifth could not succeed; the
    // fifth then makes the sixth a duplicate. In the last case the newest style is first in the
    // head, the number 3 is written as text, and --c has no initial value and adds no element, so
    // two remain.
    for (const Case& c : cases) EXPECT_EQ(t.eval(c.expr), c.want) << c.expr;
}

// A 2D context that records its calls, on canvas elements, as the media natives would give it.
const char* const CANVAS = R"JS(
var drawn = [];
window.CanvasRenderingContext2D = function CanvasRenderingContext2D() {};
CanvasRenderingContext2D.prototype.drawImage = function (img) {
  drawn.push((img && img.nodeName) + ':' + [].slice.call(arguments, 1).join(' ')); };
CanvasRenderingContext2D.prototype.putImageData = function (d, x, y) { drawn.push('put:' + x + ' ' + y); };
window.ImageData = function ImageData(w, h) { this.width = w; this.height = h; };
Element.prototype.getContext = function () { return this.__c || (this.__c = new CanvasRenderingContext2D()); };
)JS";

// The recorded calls show how a crop is done. For a canvas, 1, 2, 2, 5 becomes a nine-argument
// drawImage that maps the rectangle to 0 0 2 5. For ImageData the whole block is put at -1 -1, so
// that the pixel at 1, 1 lands in the corner of the 1 by 1 result.
TEST_P(Tiers, CreateImageBitmapDrawsIntoACanvasOfItsOwn) {
    Machine t(GetParam(), CANVAS);
    ASSERT_TRUE(t.load());
    const Step cases[] = {
        {"var o = []; function mk(w, h) { var c = document.createElement('canvas'); c.width = w; c.height = h; return c }"
         "createImageBitmap(mk(4, 3)).then(function (b) { o.push(b.width + 'x' + b.height + String(b)); window.bm = b });"
         "createImageBitmap(mk(4, 3), 1, 2, 2, 5).then(function (b) { o.push(b.width + 'x' + b.height) })",
         2, "o.join() + ' ' + drawn.join()", "4x3[object ImageBitmap],2x5 CANVAS:0 0,CANVAS:1 2 2 5 0 0 2 5"},
        {"o = []; drawn = []; createImageBitmap(new ImageData(2, 2), 1, 1, 1, 1).then(function (b) { o.push(b.width) });"
         "createImageBitmap(bm).then(function (b) { o.push(b.height) })",
         2, "o.join() + ' ' + drawn.join()", "1,3 put:-1 -1,CANVAS:0 0"},
        // drawImage takes a bitmap for its canvas and refuses a closed one.
        {"drawn = []; var ctx = mk(1, 1).getContext('2d'); ctx.drawImage(bm, 5, 6); bm.close(); o = [bm.width + bm.height];"
         "try { ctx.drawImage(bm, 0, 0) } catch (e) { o.push(e.name + ': ' + e.message) }",
         0, "o.join() + ' ' + drawn.join()", "0,InvalidStateError: The image source is detached CANVAS:5 6"},
        {"o = []; var why = function (e) { o.push(e.constructor.name + ': ' + e.message) };"
         "createImageBitmap(null).catch(why); createImageBitmap(mk(2, 2), 0, 0, 0, 5).catch(why);"
         "createImageBitmap(mk(0, 2)).catch(why)",
         2, "o.join(' | ')",
         "TypeError: Failed to execute 'createImageBitmap' on 'Window': The provided value is not of type '(Blob or "
         "HTMLCanvasElement or HTMLImageElement or ImageBitmap or ImageData or OffscreenCanvas)'. | "
         "RangeError: The crop rect width or height is 0. | DOMException: The source image has zero width or height."},
        {"try { new ImageBitmap() } catch (e) { o = e.message }", 0, "o", "Illegal constructor"},
    };
    // The bitmap kept as window.bm is used until the third step closes it; closing sets both sides
    // to 0. The refused draw must not appear in drawn, which therefore holds only the call made
    // before.
    steps(t, cases, std::size(cases));
}

TEST_P(Tiers, CreateImageBitmapOfABlobGoesThroughAnImage) {
    // An Image whose load answers from the object-URL table, as the image natives would.
    Machine t(GetParam(), std::string(NET) + CANVAS +
                              "window.Image = function Image() { var self = this; this.width = 7; this.height = 1;"
                              " Object.defineProperty(this, 'src', {set: function (u) { self.url = u; setTimeout(function () {"
                              " if (window.__tamrelBlobs[u].size === 3) self.onload(); else self.onerror() }, 0) }}) };");
    ASSERT_TRUE(t.load());
    const Step cases[] = {
        {"var o = []; createImageBitmap(new Blob(['png'])).then(function (b) { o.push(b.width) });"
         "createImageBitmap(new Blob(['junk'])).catch(function (e) { o.push(e.name + ': ' + e.message) })",
         3, "o.join() + ' ' + Object.keys(window.__tamrelBlobs).length",
         "7,InvalidStateError: The source image could not be decoded. 0"},
    };
    // The final 0 counts the entries left in the object-URL table: the temporary URL is revoked
    // after a failed decode as well as after a good one, or each call would use up a place in the
    // bounded table.
    steps(t, cases, std::size(cases));
}

// A source that never opens: no type is supported, so a player that asks first can choose another
// way, and one that does not ask gets the named exceptions below.
TEST_P(Tiers, MediaSourceStaysClosed) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    const Case cases[] = {
        {"var ms = new MediaSource(); [ms.readyState, ms.duration, ms.sourceBuffers.length, ms.activeSourceBuffers.item(0),"
         " ms.onsourceopen, MediaSource.isTypeSupported('video/mp4'), ms instanceof EventTarget].join()",
         "closed,NaN,0,,,false,true"},
        {"try { ms.addSourceBuffer('video/webm') } catch (e) { e.name + ': ' + e.message }",
         "NotSupportedError: Failed to execute 'addSourceBuffer' on 'MediaSource': The type provided ('video/webm') is "
         "unsupported."},
        {"try { ms.removeSourceBuffer({}) } catch (e) { e.name }", "NotFoundError"},
        {"['endOfStream', 'setLiveSeekableRange', 'clearLiveSeekableRange'].map(function (k) { try { ms[k]() } catch (e) {"
         " return e.name + ': ' + e.message } }).join(' | ')",
         "InvalidStateError: The MediaSource's readyState is not 'open'. | InvalidStateError: The MediaSource's readyState "
         "is not 'open'. | InvalidStateError: The MediaSource's readyState is not 'open'."},
        {"var m = []; try { MediaSource() } catch (e) { m.push(e.message) } try { new SourceBuffer() } catch (e) {"
         " m.push(e.message) } m.join(' | ') + ' ' + typeof SourceBufferList",
         "Failed to construct 'MediaSource': Please use the 'new' operator | Illegal constructor function"},
    };
    // ms is made in the first case and used by the next three. The two empty fields in the first
    // answer are item(0) and onsourceopen.
    for (const Case& c : cases) EXPECT_EQ(t.eval(c.expr), c.want) << c.expr;
}

// Registration is rejected, and everything that only asks answers as for a page without a worker.
// ready must neither resolve nor reject: after 50 ms 'ready' is missing from the list, and each
// read returns the same promise. The leading true is dispatchEvent's answer, and 'never' stays out
// because the listener is not called.
TEST_P(Tiers, ServiceWorkerRegistrationIsRefused) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    const Step cases[] = {
        {"var sw = navigator.serviceWorker, o = []; sw.register('/sw.js').catch(function (e) { o.push(e.name + ': ' + e.message) });"
         "sw.ready.then(function () { o.push('ready') }); sw.getRegistration().then(function (r) { o.push(r) });"
         "sw.getRegistrations().then(function (l) { o.push(l.length) }); sw.addEventListener('message', function () {"
         " o.push('never') }); o.push(sw.dispatchEvent({type: 'message'}))",
         50, "o.join() + ' ' + sw.controller + ' ' + sw.ready === sw.ready",
         "false"},
        {"", 0, "o.join() + ' ' + sw.controller + ' ' + (sw.ready === sw.ready)",
         "true,SecurityError: Failed to register a ServiceWorker: The operation is insecure.,,0 null true"},
        {"var k = Object.keys(navigator).indexOf('serviceWorker') >= 0; try { new ServiceWorkerRegistration() } catch (e) {"
         " k += ' ' + e.message }",
         0, "k", "true Illegal constructor"},
    };
    steps(t, cases, std::size(cases));
}

// Fields are checked first: files alone or an empty object is a TypeError, while a title is enough
// to get as far as the clipboard. One value is written, the url when there is one, even beside a
// title and a text, and a number such as 7 is turned into text.
TEST_P(Tiers, ShareWritesToTheClipboard) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    const Step cases[] = {
        {"var o = [], why = function (e) { o.push(e.name + ': ' + e.message) };"
         "navigator.share({files: [{}]}).catch(why); navigator.share({}).catch(why);"
         "navigator.share({title: 't'}).catch(why)",
         2, "o.join(' | ') + ' ' + navigator.canShare({text: ''}) + navigator.canShare({files: [1], url: 'u'})",
         "TypeError: Failed to execute 'share' on 'Navigator': No known share data fields supplied. | TypeError: Failed to "
         "execute 'share' on 'Navigator': No known share data fields supplied. | NotAllowedError: Must be handling a user "
         "gesture to perform a share request. truefalse"},
        {"var put = []; navigator.clipboard = {writeText: function (s) { put.push(s); return Promise.resolve() }}; o = [];"
         "navigator.share({title: 't', text: 'x', url: 'https://u'}).then(function (v) { o.push(v) });"
         "navigator.share({title: 7}).then(function (v) { o.push(v) })",
         2, "o.join() + ' ' + put.join()", ", https://u,7"},
        {"navigator.clipboard = {}; o = []; navigator.share({text: 'a'}).catch(why)", 2, "o.join()",
         "AbortError: Share canceled"},
    };
    // why is defined in the first step and used again in the last, where a clipboard without
    // writeText gives AbortError. The bare comma in the second answer is the two shares, each
    // resolved with undefined.
    steps(t, cases, std::size(cases));
}

// The natives script defines each of these before the prelude runs, and the prelude must leave
// them untouched, neither replacing them nor adding methods to their prototypes.
TEST_P(Tiers, NativeMembersAreKept) {
    Machine t(GetParam(), "window.Worker = function Worker() {}; window.EventSource = function EventSource() {};"
                          "navigator.share = function share() { return 'native' }; window.caches = {mine: 1};"
                          "document.timeline = {mine: 2}; window.createImageBitmap = function () { return 'native' };");
    ASSERT_TRUE(t.load());
    // The native Worker has an empty prototype, so a postMessage found there could only have been
    // added by the prelude.
    EXPECT_EQ(t.eval("new Worker() instanceof Worker && Worker.prototype.postMessage === undefined"), "true");
    EXPECT_EQ(t.eval("navigator.share() + caches.mine + document.timeline.mine + createImageBitmap() + "
                     "(EventSource.prototype.close === undefined)"),
              "native12nativetrue");
}

TEST_P(Tiers, MessagePortComesFromTheNativeChannel) {
    Machine t(GetParam(), "function P() {} window.MessageChannel = function MessageChannel() { this.port1 = new P();"
                          " this.port2 = new P() };");
    ASSERT_TRUE(t.load());
    EXPECT_EQ(t.eval("MessagePort === P"), "true");
}

// The counterpart with no native channel: the prelude's own ports must be instances of the
// MessagePort that it exposes.
TEST_P(Tiers, ThePreludesChannelHasMessagePorts) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    EXPECT_EQ(t.eval("new MessageChannel().port1 instanceof MessagePort"), "true");
}

// The names are installed as getters that build their object at the first read, so a page that
// uses none of them does not pay for them. Looking at a property descriptor does not count as a
// read.
TEST_P(Tiers, NothingIsBuiltBeforeItIsRead) {
    Machine t(GetParam());
    ASSERT_TRUE(t.load());
    EXPECT_EQ(t.eval("['Worker', 'SharedWorker', 'EventSource', 'MediaSource', 'createImageBitmap'].map(function (k) {"
                     " return typeof Object.getOwnPropertyDescriptor(window, k).get }).join()"),
              "function,function,function,function,function");
    // The left side runs first, and its typeof reads Worker. By the time the descriptor is taken
    // the getter has given way to a plain value, so later reads do not build it again.
    EXPECT_EQ(t.eval("typeof Worker + ' ' + ('value' in Object.getOwnPropertyDescriptor(window, 'Worker'))"), "function true");
    // EventSource has not been read yet, so this assigns over a getter. The page's own value must
    // win, as it would over an ordinary global.
    EXPECT_EQ(t.eval("window.EventSource = 5; EventSource"), "5");
}

}  // namespace
