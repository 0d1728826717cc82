// fetch(), Request, Response and AbortController from script, without a network: the records, the
// body readers, the tasks a page queues and how they fail without an HTTP client.
#include <gtest/gtest.h>

#include "bindings/net/net.h"
#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

// Each test gets a page of its own without an HTTP client. A script run through ev() only queues
// its fetches, and they move on when the machine ticks, so a test starts work with ev(), calls
// settle() and then reads the outcome with another ev(). Script globals declared with var last
// from one ev() to the next, which is how results get out of promise reactions.
struct Fetch : ::testing::Test {
    Page p;
    void SetUp() override { ASSERT_TRUE(p.load("<p>x</p>")); }
    std::string ev(const std::string& s) { return p.eval(s); }
    // Ticks until no task waits, then once more for the reactions.
    void settle() {
        // The cap of 200 ticks keeps a task that cannot finish from hanging the test. Handoff
        // relies on it too: while tasks wait for the application, settle() gives up and returns
        // with them still pending.
        for (int i = 0; i < 200 && netjs::netz_pending(p.m->netz) > 0; i++) (void)script::machine_tick(*p.m, 0, 100);
        (void)script::machine_tick(*p.m, 0, 100);
    }
};

TEST_F(Fetch, RequestDefaultsAndSettings) {
    // The cases share one page and run from top to bottom. They pin that the method keeps its
    // spelling, that mode names are matched with their case ('NO-CORS' falls back to cors), that
    // an undefined credentials setting counts as not given, so the copied request's 'omit' stays,
    // and that a copied Request gets its own header list. A string body supplies a content type
    // only when the headers name none.
    struct Case {
        const char* src;
        const char* want;
    } cases[] = {
        {"var r = new Request('x'); [r.url, r.method, r.mode, r.credentials, r.headers instanceof Headers].join()",
         "x,GET,cors,same-origin,true"},
        {"new Request('x', {method: 'post'}).method", "post"},
        {"new Request('x', {mode: 'navigate'}).mode", "cors"},
        {"new Request('x', {mode: 'NO-CORS'}).mode", "cors"},
        {"new Request('x', {mode: 'no-cors', credentials: 'include'}).mode", "no-cors"},
        {"var a = new Request('x', {credentials: 'omit'}); new Request(a, {credentials: undefined}).credentials", "omit"},
        {"var a = new Request('u', {method: 'PUT', headers: {'X-A': '1'}}); var b = new Request(a); "
         "[b.url, b.method, b.headers.get('x-a'), b.headers === a.headers].join()",
         "u,PUT,1,false"},
        {"new Request('x', {body: 'e', headers: {'Content-Type': 'x'}}).headers.get('content-type')", "x"},
        {"new Request('x', {body: 'e'}).headers.get('content-type')", "text/plain;charset=UTF-8"},
        {"new Request('x', {body: new Uint8Array([1,2,3]).subarray(1)}).headers.has('content-type')", "false"},
        {"try { Object.getOwnPropertyDescriptor(Request.prototype, 'method').get.call(new Response()) } "
         "catch (e) { e instanceof TypeError && e.message }",
         "dies ist kein Request-Objekt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ev(c.src), c.want) << c.src;
}

TEST_F(Fetch, ResponseConstructor) {
    // The status is turned into an integer before its range is checked: 250.9 becomes 250 and
    // '404' becomes 404, while null converts to 0 and fails like 199 does. The highest status
    // accepted is 599.
    struct Case {
        const char* src;
        const char* want;
    } cases[] = {
        {"var r = new Response(); [r.status, r.ok, r.type, r.redirected, r.bodyUsed, r.statusText === '', r.url === ''].join()",
         "200,true,basic,false,false,true,true"},
        {"new Response('x').headers.has('content-type')", "false"},
        {"new Response('x', {status: 599}).status", "599"},
        {"new Response('x', {status: 250.9}).status", "250"},
        {"new Response('x', {status: '404'}).status", "404"},
        {"try { new Response('x', {status: 600}); 'no' } catch (e) { e instanceof RangeError && e.message }",
         "Failed to construct 'Response': bad status "},
        {"try { new Response('x', {status: 199}); 'no' } catch (e) { e.name }", "RangeError"},
        {"try { new Response('x', {status: null}); 'no' } catch (e) { e.name }", "RangeError"},
        {"new Response('x', {statusText: 'Nope'}).statusText === ''", "true"},
        {"new Response('x', {headers: {'X-B': '2'}}).headers.get('x-b')", "2"},
        {"try { Response.prototype.text.call({}) } catch (e) { e.message }", "dies ist kein Response-Objekt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ev(c.src), c.want) << c.src;
}

TEST_F(Fetch, BodiesAreReadOnce) {
    // The clone is taken before the first read, because clone() throws once the body is used.
    // After that the two are read independently: r.text() does not stop c.arrayBuffer().
    ev("var out = []; var r = new Response('h\\u00e9llo'); var c = r.clone();"
       "r.text().then(function (t) { out.push(t); });"
       "r.text().then(null, function (e) { out.push(e.constructor.name + ':' + e.message); });"
       "c.arrayBuffer().then(function (b) { out.push(b.byteLength); });"
       "new Response('{\"a\":[1,2]}').json().then(function (j) { out.push(j.a[1]); });"
       "new Response('{bad').json().then(null, function (e) { out.push(e.name); });"
       "try { r.clone(); } catch (e) { out.push('clone:' + e.name); }"
       "c.headers.set('x-c', '3'); out.push(r.headers.get('x-c'));");
    settle();
    // The first two entries were pushed while the script itself ran, the others by reactions in
    // the order the reads were made. The byte length is 6 for five letters because é takes two
    // bytes in UTF-8.
    EXPECT_EQ(ev("out.join('|')"),
              "clone:TypeError|3|héllo|TypeError:der Körper dieser Antwort wurde schon gelesen|6|2|SyntaxError");
    EXPECT_EQ(ev("r.bodyUsed"), "true");
}

TEST_F(Fetch, JsonUsesTheReplacedParser) {
    // json() looks up JSON.parse when it parses, so a script's replacement is called with the body
    // text and its return value becomes the result.
    ev("var got; JSON.parse = function (t) { return 'mine:' + t; }; new Response('1').json().then(function (v) { got = v; });");
    settle();
    EXPECT_EQ(ev("got"), "mine:1");
}

TEST_F(Fetch, FetchAnswersAPendingPromiseAndRejectsWithoutClient) {
    // An unusable address does not throw out of fetch(); the caller still gets a promise, which is
    // rejected later.
    EXPECT_EQ(ev("var st = []; var p = fetch('http://[::z/'); p instanceof Promise"), "true");
    ev("p.then(null, function (e) { st.push('url:' + e.message); });"
       "fetch('/a').then(null, function (e) { st.push('client:' + e.message); });");
    // Both fetches wait as tasks, the unusable address included, so handlers attached in a later
    // ev() are still in time.
    EXPECT_GE(netjs::netz_pending(p.m->netz), 2u);
    settle();
    // Without a client both fail with the same connection message. With one, the same address gets
    // a message of its own, as FetchNet's HardFailureRejects shows.
    EXPECT_EQ(ev("st.join('|')"),
              "url:Failed to fetch: die Verbindung kam nicht zustande|client:Failed to fetch: die Verbindung kam nicht zustande");
    // A failed task leaves the queue as well; settle() needs this to stop before its cap.
    EXPECT_EQ(netjs::netz_pending(p.m->netz), 0u);
}

TEST_F(Fetch, TasksRunInOrderWithMicrotasksBetween) {
    ev("var o = []; fetch('/a').then(null, function () { o.push('a'); fetch('/c').then(null, function () { o.push('c'); }); });"
       "fetch('/b').then(null, function () { o.push('b'); });");
    (void)script::machine_tick(*p.m, 0, 100);
    EXPECT_EQ(ev("o.join()"), "a,b");  // the fetch of a reaction waits for the next step
    // The one left is /c, queued by a's reaction during the tick. A tick does not take up work
    // that its own reactions add, so a page that fetches again in each reaction still returns
    // control between rounds.
    EXPECT_EQ(netjs::netz_pending(p.m->netz), 1u);
    (void)script::machine_tick(*p.m, 0, 100);
    EXPECT_EQ(ev("o.join()"), "a,b,c");
}

TEST_F(Fetch, AbortedBeforeTheTaskRuns) {
    // abort() comes in the same script as fetch(), before any tick, so the task is still queued
    // when the signal flips.
    ev("var st; var c = new AbortController(); fetch('/a', {signal: c.signal}).then(null, function (e) {"
       " st = e.name + ':' + e.message; }); c.abort();");
    // The flag changes at once, while the promise is rejected only when the task gets its turn.
    EXPECT_EQ(ev("c.signal.aborted"), "true");
    settle();
    // The abort wins over the missing client, which would otherwise have given "Failed to fetch".
    EXPECT_EQ(ev("st"), "AbortError:Die Anfrage wurde abgebrochen");
}

TEST_F(Fetch, DataUrlsAnswerWithoutClient) {
    // A data: address carries its own answer, so it succeeds where '/a' fails for want of a
    // client. The %20 is decoded to a space.
    ev("var t; fetch('data:text/plain,hi%20there').then(function (r) { return r.text(); }).then(function (x) { t = x; });");
    settle();
    EXPECT_EQ(ev("t"), "hi there");
}

// What the prelude's fetch of a blob address answers with: a Response made from the Blob.
TEST_F(Fetch, ResponseOfABlob) {
    ev("var t; var r = new Response(new Blob(['ab', 'c'], {type: 'text/x'}));"
       "r.text().then(function (x) { t = r.headers.get('content-type') + ' ' + x; });");
    settle();
    EXPECT_EQ(ev("t"), "text/x abc");
    // A content type given in the headers wins over the type of the Blob.
    EXPECT_EQ(ev("new Response(new Blob(['a'], {type: 'text/x'}), {headers: {'Content-Type': 'y'}}).headers.get('content-type')"),
              "y");
}

TEST_F(Fetch, AbortControllerFlag) {
    EXPECT_EQ(ev("var c = new AbortController(); [c.signal === c.signal, c.signal.aborted].join()"), "true,false");
    EXPECT_EQ(ev("c.abort(); c.abort(); c.signal.aborted"), "true");
    // onabort runs inside abort(): seen is already 1 in the same script, without a tick.
    EXPECT_EQ(ev("var seen = 0; var d = new AbortController(); d.signal.onabort = function () { seen++; }; d.abort(); seen"),
              "1");
}

}  // namespace

namespace {

// The hand-off: the application takes the page's requests one at a time and answers them.
struct Handoff : Fetch {
    netjs::Netz& nz() { return p.m->netz; }
    std::string buf(const Buf& b) { return std::string(reinterpret_cast<const char*>(b.ptr), b.len); }
    // True means a request is now out and has to be answered before the next one can be taken.
    // Tasks that can be settled without the application are finished on the way. EXPECT_TRUE does
    // not leave the function, so the return tests ok() again before it looks at the value.
    bool next() {
        Result<uint8_t> r = netjs::netz_bote_naechste(nz(), p.m->realm);
        EXPECT_TRUE(r.ok());
        return r.ok() && r.value == 1;
    }
    // Call this only after next() returned true. The headers are raw lines ending in CRLF, and the
    // closing tick lets the script's reactions run before the caller looks at their results.
    void answer(uint8_t ok, uint64_t status, const std::string& hdr, const std::string& body) {
        EXPECT_EQ(netjs::netz_bote_antwort(nz(), p.m->realm, ok, status, reinterpret_cast<const uint8_t*>(hdr.data()),
                                           hdr.size(), reinterpret_cast<const uint8_t*>(body.data()), body.size()),
                  STATUS_OK);
        (void)script::machine_tick(*p.m, 0, 100);
    }
};

TEST_F(Handoff, TasksWaitForTheApplication) {
    // From here on ticks leave the tasks alone, even the data: one, so both are still pending
    // after settle().
    netjs::netz_set_bote(nz(), 1);
    ev("var out = []; function rec(r) { return r.text().then(function (t) { out.push(r.type + ' ' + r.status + ' ' + "
       "r.headers.get('x-a') + ' ' + t); }); } function bad(e) { out.push(e.name + ':' + e.message); }"
       "fetch('data:,d').then(rec); fetch('/a', {method: 'post', body: 'B'}).then(rec, bad);");
    settle();
    EXPECT_EQ(netjs::netz_pending(nz()), 2u);
    ASSERT_TRUE(next());  // the data: URL is answered here, the POST handed out
    // The script wrote 'post'; the method is put in upper case on its way out, although a Request
    // object shows it as written.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(netjs::netz_bote_method(nz())), netjs::netz_bote_method_n(nz())),
              "POST");
    EXPECT_EQ(buf(netjs::netz_bote_url(nz())), "http://127.0.0.1:8000/a");
    EXPECT_EQ(buf(netjs::netz_bote_body(nz())), "B");
    EXPECT_NE(buf(netjs::netz_bote_hdr(nz())).find("text/plain;charset=UTF-8"), std::string::npos);
    EXPECT_EQ(netjs::netz_bote_cookies(nz()), 1);
    EXPECT_EQ(netjs::netz_bote_follow(nz()), 1);
    EXPECT_FALSE(next());  // one at a time
    // The two X-A lines reach the script joined as "1, 2", with the blanks after the colon
    // removed.
    answer(1, 201, "X-A:  1\r\nX-A: 2\nSet-Cookie: s=1\r\n", "done");
    EXPECT_EQ(ev("out.join('|')"), "basic 200 null d|basic 201 1, 2 done");
    EXPECT_EQ(netjs::netz_pending(nz()), 0u);
}

TEST_F(Handoff, OriginRulesRedirectModesAndAbort) {
    netjs::netz_set_bote(nz(), 1);
    ev("var out = []; function rec(r) { out.push(r.type + ' ' + r.status); } function bad(e) { out.push(e.name + ':' + e.message); }"
       "fetch('http://other.test/p', {method: 'PUT'}).then(rec, bad);"
       "fetch('http://other.test/p', {method: 'PUT', mode: 'no-cors'}).then(rec, bad);");
    ASSERT_TRUE(next());  // the cors PUT is refused without being handed out
    EXPECT_EQ(ev("out.join('|')"), "TypeError:Failed to fetch: die Herkunftsregeln verbieten diese Antwort");
    answer(1, 200, "", "x");
    // A no-cors answer from another origin hides its status: the 200 given above reads as 0.
    EXPECT_EQ(ev("out[1]"), "opaque 0");
    ev("out = []; fetch('/r', {redirect: 'manual'}).then(rec, bad); fetch('/r').then(rec, bad);"
       "var c = new AbortController(); fetch('/r', {signal: c.signal}).then(rec, bad);"
       "fetch('http://other.test/c').then(rec, bad);");
    ASSERT_TRUE(next());
    // With redirect: 'manual' the application must not follow, and hands back the 302 itself.
    EXPECT_EQ(netjs::netz_bote_follow(nz()), 0);
    answer(1, 302, "Location: /x\r\n", "");
    ASSERT_TRUE(next());
    // The second request allowed following, yet a 302 given as its answer is passed on as it is:
    // "basic 302".
    answer(1, 302, "Location: /x\r\n", "");
    ASSERT_TRUE(next());
    // The request is already out when it is aborted. It still takes an answer, which is dropped in
    // favour of the AbortError, and the next request can then be handed out.
    ev("c.abort()");
    answer(1, 200, "", "late");
    ASSERT_TRUE(next());
    // The first of the two lines matches the page's origin and decides; the "*" after it is not
    // joined on.
    answer(1, 200, "Access-Control-Allow-Origin: http://127.0.0.1:8000\r\nAccess-Control-Allow-Origin: *\r\n", "");
    EXPECT_EQ(ev("out.join('|')"), "opaqueredirect 0|basic 302|AbortError:Die Anfrage wurde abgebrochen|cors 200");
}

TEST(RawHeader, FirstLineOfANameWins) {
    const std::string b = "a: 1\r\nB:\t 2 \r\r\nb: 3\r\nnocolon\r\n";
    const uint8_t* v = nullptr;
    const auto* p = reinterpret_cast<const uint8_t*>(b.data());
    // The name is matched without regard to case, so "b" finds "B" and never gets to "b: 3". The
    // blank and tab before the value go, as does the extra carriage return, but the space after
    // the 2 stays, hence a length of 2.
    EXPECT_EQ(netjs::roh_header(p, b.size(), reinterpret_cast<const uint8_t*>("b"), 1, &v), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v), 2), "2 ");
    EXPECT_EQ(netjs::roh_header(p, b.size(), reinterpret_cast<const uint8_t*>("c"), 1, &v), 0u);
}

}  // namespace
