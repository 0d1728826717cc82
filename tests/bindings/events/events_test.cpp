// Events in a page run by the script machine: dispatch order through capture, target and bubble,
// the stop bits, once, handler attributes (a text that tries to close its function included),
// listener churn, a very deep tree, the load events' order, the console's lines and the Location
// parts read through the URL parser.
#include "bindings/events/events.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bindings/script/script.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "shell/skriptwelt.h"
#include "bindings/page_bed.h"

namespace {

using page_bed::Page;
using page_bed::stdout_of;

const char* const TREE =
    "<body><div id=outer><p id=t onclick=\"log.push('t:attr')\">x</p></div>"
    "<script>var log = [];"
    "var t = document.getElementById('t'), outer = document.getElementById('outer');"
    "function on(node, name, capture, extra) {"
    "  node.addEventListener('ping', function (e) { log.push(name + ':' + e.eventPhase); if (extra) extra(e); }, capture);"
    "}"
    "on(document, 'doc-cap', true); on(document, 'doc', false);"
    "on(outer, 'outer-cap', true); on(outer, 'outer', false);"
    "on(t, 't', false); on(t, 't-cap', true);"
    "t.onping = function () { log.push('t:onping'); };"
    "function fire(bubbles) { log = []; var e = new Event('ping', {bubbles: bubbles, cancelable: true});"
    "  var r = t.dispatchEvent(e); return log.join() + '|' + r + '|' + e.eventPhase; }"
    "</script>";

TEST(Events, DispatchRunsCaptureTargetThenBubble) {
    Page p;
    ASSERT_TRUE(p.load(TREE));
    // At the target the capture listeners come first, then the on-handler and the others.
    EXPECT_EQ(p.eval("fire(true)"),
              "doc-cap:1,outer-cap:1,t-cap:2,t:onping,t:2,outer:3,doc:3|true|0");
    // A non-bubbling event ends at the target.
    EXPECT_EQ(p.eval("fire(false)"), "doc-cap:1,outer-cap:1,t-cap:2,t:onping,t:2|true|0");
    // The window is the last entry of the path, a target of its own.
    EXPECT_EQ(p.eval("window.addEventListener('ping', function (e) {"
                     "  log.push('win:' + e.eventPhase + ':' + (this === window) + ':' + (e.currentTarget === window)); });"
                     "window.addEventListener('ping', function (e) { log.push('win-cap:' + e.eventPhase); }, true);"
                     "fire(true)"),
              "win-cap:1,doc-cap:1,outer-cap:1,t-cap:2,t:onping,t:2,outer:3,doc:3,win:3:true:true|true|0");
    EXPECT_EQ(p.eval("log = []; var w = new Event('ping'); window.dispatchEvent(w);"
                     "log.join() + ':' + (w.target === window) + ':' + w.composedPath().length"),
              "win-cap:2,win:2:true:true:true:1");
    EXPECT_EQ(p.eval("var e = new Event('ping'); t.dispatchEvent(e); "
                     "e.composedPath().length + ':' + (e.target === t) + ':' + (e.currentTarget === null)"),
              "6:true:true");  // p, div, body, html, document, window
}

TEST(Events, StopBitsEndTheWalkWhereTheyShould) {
    static const struct {
        const char* setup;
        const char* want;
    } CASES[] = {
        // stopPropagation in a capture listener: the rest of that node runs, nothing further.
        {"on(outer, 'stop', true, function (e) { e.stopPropagation(); })", "doc-cap:1,outer-cap:1,stop:1"},
        // stopImmediatePropagation: not even the node's next listener.
        {"on(document, 'now', true, function (e) { e.stopImmediatePropagation(); }); on(document, 'late', true)",
         "doc-cap:1,now:1"},
        // At the target the remaining listeners run, but nothing bubbles.
        {"on(t, 'stop', false, function (e) { e.stopPropagation(); })", "doc-cap:1,outer-cap:1,t-cap:2,t:onping,t:2,stop:2"},
        // preventDefault in a passive listener is ignored; dispatchEvent answers true.
        {"t.addEventListener('ping', function (e) { e.preventDefault(); log.push('passive'); }, {passive: true})",
         "doc-cap:1,outer-cap:1,t-cap:2,t:onping,t:2,passive,outer:3,doc:3"},
        // An init during the dispatch changes nothing, not even the bubbles bit.
        {"on(outer, 'init', true, function (e) { e.initEvent('other', false, false); })",
         "doc-cap:1,outer-cap:1,init:1,t-cap:2,t:onping,t:2,outer:3,doc:3"},
    };
    for (const auto& c : CASES) {
        Page p;
        ASSERT_TRUE(p.load(TREE));
        EXPECT_EQ(p.eval(c.setup), "undefined") << c.setup;
        std::string got = p.eval("fire(true)");
        EXPECT_EQ(got.substr(0, got.find('|')), c.want) << c.setup;
        EXPECT_EQ(got.substr(got.find('|')), "|true|0") << c.setup;
    }
}

TEST(Events, StopBitsLastUntilTheDispatchEnds) {
    Page p;
    ASSERT_TRUE(p.load(TREE));
    // Set before the dispatch, the bit keeps every listener from running; the dispatch clears it,
    // so the next one runs them all.
    EXPECT_EQ(p.eval("var e = new Event('ping', {bubbles: true}); e.stopPropagation(); log = [];"
                     "t.dispatchEvent(e); var first = log.join(); log = []; t.dispatchEvent(e);"
                     "'[' + first + '] ' + log.join()"),
              "[] doc-cap:1,outer-cap:1,t-cap:2,t:onping,t:2,outer:3,doc:3");
    // An event runs one dispatch at a time; initEvent starts the bits anew.
    EXPECT_EQ(p.eval("var again; var f = function (ev) { try { t.dispatchEvent(ev); } catch (x) { again = x.name; } };"
                     "t.addEventListener('re', f); t.dispatchEvent(new Event('re')); again"),
              "InvalidStateError");
    // The type is a required argument.
    EXPECT_EQ(p.eval("var names = []; [function () { new Event(); }, function () { new Event('a').initEvent(); },"
                     "function () { t.addEventListener('a'); }].forEach(function (f) {"
                     "  try { f(); names.push('none'); } catch (x) { names.push(x.name); } }); names.join()"),
              "TypeError,TypeError,TypeError");
    EXPECT_EQ(p.eval("var c = new Event('ping', {cancelable: true}); c.preventDefault(); var was = c.defaultPrevented;"
                     "c.initEvent('ping', true, true); was + ':' + c.defaultPrevented"),
              "true:false");
}

// cancelBubble and returnValue read and set the stop and canceled bits; the accessors are defined
// here as the event installation is to register them.
TEST(Events, CancelBubbleAndReturnValueAreViewsOfTheBits) {
    Page p;
    ASSERT_TRUE(p.load(TREE));
    domjs::DomHost& h = p.host();
    val::JsObj* ev = domjs::host_proto(h, domjs::P_EVENT);
    ASSERT_NE(ev, nullptr);
    ASSERT_EQ(domjs::acc(p.m->realm, ev, "cancelBubble", 12, domjs::NID_EV_CANCEL_BUBBLE, domjs::NID_EV_CANCEL_BUBBLE_SET, 0),
              STATUS_OK);
    ASSERT_EQ(domjs::acc(p.m->realm, ev, "returnValue", 11, domjs::NID_EV_RETURN_VALUE, domjs::NID_EV_RETURN_VALUE_SET, 0),
              STATUS_OK);
    EXPECT_EQ(p.eval("var e = new Event('ping', {bubbles: true, cancelable: true}); var r = [e.cancelBubble, e.returnValue];"
                     "e.stopPropagation(); r.push(e.cancelBubble); e.cancelBubble = false; r.push(e.cancelBubble);"
                     "e.returnValue = false; r.push(e.defaultPrevented); e.returnValue = true; r.push(e.returnValue);"
                     "e.initEvent('ping', true, false); r.push(e.cancelBubble, e.returnValue); e.returnValue = false;"
                     "r.push(e.returnValue); r.join()"),
              "false,true,true,true,true,false,false,true,true");
    // Set in a listener, cancelBubble ends the walk as stopPropagation does.
    EXPECT_EQ(p.eval("on(outer, 'cb', true, function (e) { e.cancelBubble = true; }); fire(true)"),
              "doc-cap:1,outer-cap:1,cb:1|true|0");
}

// An object listener is called through its handleEvent, looked up at each call, with itself as
// this; window.event is the event while a listener runs and undefined again after.
TEST(Events, ObjectListenersAndTheCurrentEvent) {
    Page p;
    ASSERT_TRUE(p.load(TREE));
    EXPECT_EQ(p.eval("var o = {}, seen = []; t.addEventListener('obj', o);"
                     "o.handleEvent = function (e) { seen.push((this === o) + ':' + (window.event === e)); };"
                     "t.dispatchEvent(new Event('obj')); o.handleEvent = 5; t.dispatchEvent(new Event('obj'));"
                     "var bad; try { t.addEventListener('obj', 7); } catch (x) { bad = x.name; }"
                     "t.addEventListener('obj', null); t.onobj = function (e) { seen.push('on:' + (window.event === e)); };"
                     "t.dispatchEvent(new Event('obj')); seen.join() + ' ' + typeof window.event + ' ' + bad"),
              "true:true,on:true undefined TypeError");
}

TEST(Events, OnceListenerRunsOnceEvenWhenItRefiresTheEvent) {
    Page p;
    ASSERT_TRUE(p.load("<body><script>var n = 0, b = document.body;"
                       "b.addEventListener('x', function () { n++; b.dispatchEvent(new Event('x')); }, {once: true});"
                       "b.dispatchEvent(new Event('x')); b.dispatchEvent(new Event('x'));</script>"));
    EXPECT_EQ(p.eval("n"), "1");
    // The same callback twice is one listener; once more with capture is a second.
    EXPECT_EQ(p.eval("var k = 0, f = function () { k++; }; b.addEventListener('y', f); b.addEventListener('y', f, {once: true});"
                     "b.addEventListener('y', f, true); b.dispatchEvent(new Event('y')); k"),
              "2");
}

TEST(Events, CancelAndReturnValues) {
    Page p;
    ASSERT_TRUE(p.load("<body><p id=a onclick='return false'>a</p><p id=b onclick='return 0'>b</p></body>"));
    EXPECT_EQ(p.eval("var r = []; ['a', 'b'].forEach(function (id) { var e = new MouseEvent('click', {cancelable: true});"
                     "r.push(document.getElementById(id).dispatchEvent(e), e.defaultPrevented); }); r.join()"),
              "false,true,true,false");
    EXPECT_EQ(p.eval("var e = new MouseEvent('click'); (e instanceof MouseEvent) + ',' + (e instanceof Event) + ',' + e.bubbles"),
              "true,true,false");
    EXPECT_EQ(p.eval("var c = new CustomEvent('c', {detail: {v: 7}}); c.detail.v + ',' + (c instanceof CustomEvent)"), "7,true");
    EXPECT_EQ(p.eval("try { Event.prototype.preventDefault.call({}); 'no' } catch (e) { e instanceof TypeError }"), "true");
    EXPECT_EQ(p.eval("String(Event.prototype.type)"), "undefined");
}

TEST(Events, HandlerTextCannotCloseItsFunction) {
    Page p;
    ASSERT_TRUE(p.load("<body>"
                       "<p id=esc onclick=\"}); window.escaped = 'yes'; (function () {\">e</p>"
                       "<p id=ok onclick=\"window.seen = this.tagName + ':' + event.type\">o</p>"
                       "<p id=bad onclick=\"this is not script\">b</p></body>"));
    EXPECT_EQ(p.eval("document.getElementById('esc').dispatchEvent(new Event('click')); typeof escaped"), "undefined");
    // The refused text leaves no handler: the property reads null (the prelude's handler accessor).
    EXPECT_EQ(p.eval("String(document.getElementById('esc').onclick)"), "null");
    EXPECT_EQ(p.eval("document.getElementById('ok').dispatchEvent(new Event('click')); typeof document.getElementById('ok').onclick"),
              "function");
    EXPECT_EQ(p.eval("document.getElementById('bad').dispatchEvent(new Event('click'))"), "true");
    EXPECT_EQ(domjs::host_listener_errors(p.host()), 0u);
    // A handler text the Function constructor refuses is refused here too, and one it takes is taken.
    static const struct {
        const char* text;
        bool callable;
    } TEXTS[] = {{"return 1", true}, {"", true}, {"})(", false}, {"}, function () {", false}, {"/*", false},
                 {"// comment", true}, {"}) + (function () {", false}};
    for (const auto& t : TEXTS) {
        Result<uint64_t> f = domjs::handler_compile(p.m->realm, reinterpret_cast<const uint8_t*>(t.text), std::strlen(t.text));
        ASSERT_TRUE(f.ok());
        EXPECT_EQ(val::is_callable(f.value), t.callable) << t.text;
    }
}

TEST(Events, ListenerChurnKeepsTheListShort) {
    Page p;
    ASSERT_TRUE(p.load("<body><script>var hits = 0, b = document.body, keep = function () { hits++; };"
                       "b.addEventListener('z', keep);"
                       "function churn(n) { for (var i = 0; i < n; i++) { var f = function () {};"
                       "  b.addEventListener('z', f); b.removeEventListener('z', f); } }</script>"));
    const auto timed = [&](const char* src) {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(p.eval(src), std::string(src).find("'done'") == std::string::npos ? "undefined" : "done");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    timed("churn(200000)");
    Result<domjs::ListenerList*> l = domjs::listeners_of(p.host(), static_cast<Node*>(domjs::doc_body(p.host())), 0);
    ASSERT_TRUE(l.ok() && l.value);
    EXPECT_LT(gc::vec_len(l.value->recs), 64u);
    // A dispatch after the churn costs what one after no churn costs, within a generous factor.
    const double after = timed("for (var i = 0; i < 2000; i++) b.dispatchEvent(new Event('z')); 'done'");
    EXPECT_EQ(p.eval("hits"), "2000");
    Page q;
    ASSERT_TRUE(q.load("<body><script>var b = document.body; b.addEventListener('z', function () {});</script>"));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(q.eval("for (var i = 0; i < 2000; i++) b.dispatchEvent(new Event('z')); 'done'"), "done");
    const double fresh = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(after, fresh * 10 + 0.05);
    // Removal during a dispatch does not move records under the walk.
    EXPECT_EQ(p.eval("var seen = []; var fs = []; for (var i = 0; i < 20; i++) (function (i) { fs.push(function () {"
                     "  seen.push(i); if (i == 0) for (var k = 1; k < 20; k += 2) b.removeEventListener('w', fs[k]); });"
                     "  b.addEventListener('w', fs[i]); })(i); b.dispatchEvent(new Event('w')); seen.join()"),
              "0,2,4,6,8,10,12,14,16,18");
}

TEST(Events, DeepTreePathIsBoundedAndIterative) {
    Page p;
    ASSERT_TRUE(p.load("<body></body>"));
    domjs::DomHost& h = p.host();
    Node* top = domjs::doc_body(h);
    Node* at = top;
    const uint32_t div = names::names_of_bytes(*h.name_table, reinterpret_cast<const uint8_t*>("div"), 3);
    for (int i = 0; i < 1000000; i++) {
        Result<Elem*> e = node::elem_new(div, node::NS_HTML);
        ASSERT_TRUE(e.ok());
        node::append_child(at, e.value);
        at = e.value;
    }
    Result<gc::GcVec*> path = domjs::event_path(h, at, val::realm_undefined(p.m->realm));
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(gc::vec_len(path.value), domjs::PATH_STEPS + 1);
    Result<uint8_t> r = domjs::host_dispatch_named(h, p.m->realm, at, "deep", 4, 1, 1);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, 1u);
}

TEST(Events, LoadEventsComeInOrder) {
    Page p;
    ASSERT_TRUE(p.load("<body onload=\"order.push('body-onload:' + (this === window))\"><script>var order = [];"
                       "document.addEventListener('DOMContentLoaded', function (e) { order.push('dcl:' + e.bubbles); });"
                       "window.addEventListener('load', function (e) { order.push('load:' + e.cancelable); });"
                       "</script><script>order.push('script2')</script></body>"));
    EXPECT_EQ(p.eval("order.join()"), "script2");
    EXPECT_EQ(script::machine_loaded(*p.m), 1u);
    // The body's onload stands for the window's handler, set before the script's listener.
    EXPECT_EQ(p.eval("order.join()"), "script2,dcl:true,body-onload:true,load:false");
    EXPECT_EQ(p.eval("typeof window.onload"), "function");
}

TEST(Events, ConsoleWritesLogLines) {
    Page p;
    ASSERT_TRUE(p.load("<body></body>"));
    const std::string out = stdout_of([&] {
        EXPECT_EQ(p.eval("console.log(); console.error('a', 1); console.log({});"
                         "console.log('a', {toString: function () { throw 1; }}, 'c');"
                         "console.warn('\\ud83d\\ude00', '\\ud800')"),
                  "undefined");
    });
    EXPECT_EQ(out, "LOG \nLOG a 1\nLOG [object Object]\nLOG a  c\nLOG \xF0\x9F\x98\x80 \xED\xA0\x80\n");
    EXPECT_EQ(p.eval("var m = performance.mark('a'); performance.measure('m', 'a'); performance.mark('b');"
                     "[performance.getEntries().length, performance.getEntriesByType('mark').length,"
                     " performance.getEntriesByType('paint').length, Object.keys(m).length, m.entryType,"
                     " performance.now() >= 0].join()"),
              "3,2,0,0,mark,true");
    EXPECT_EQ(p.eval("performance.clearMarks('a'); performance.getEntries().map(function (e) { return e.name; }).join()"),
              "m,b");
}

TEST(Events, LocationPartsComeFromTheUrlParser) {
    static const struct {
        const char* address;
        const char* parts[9];  // href, protocol, host, hostname, port, pathname, search, hash, origin
    } CASES[] = {
        {"wss://h:81/a/b?x=1#top", {"wss://h:81/a/b?x=1#top", "wss:", "h:81", "h", "81", "/a/b", "?x=1", "#top", "wss://h:81"}},
        // The parser lowers the scheme and host and drops the default port.
        {"HTTP://Example.COM:80/p", {"http://example.com/p", "http:", "example.com", "example.com", "", "/p", "", "", "http://example.com"}},
        {"ftp://h/?q", {"ftp://h/?q", "ftp:", "h", "h", "", "/", "?q", "", "ftp://h"}},
        {"http://h/p?#", {"http://h/p?#", "http:", "h", "h", "", "/p", "", "", "http://h"}},
        {"about:blank", {"about:blank", "about:", "", "", "", "blank", "", "", "null"}},
        {"file:///tmp/x.html", {"file:///tmp/x.html", "file:", "", "", "", "/tmp/x.html", "", "", "null"}},
    };
    for (const auto& c : CASES) {
        for (uint32_t part = 0; part < 9; part++) {
            Buf b;
            mem::buf_init(b);
            domjs::address_part(reinterpret_cast<const uint8_t*>(c.address), std::strlen(c.address), part, b);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.ptr), b.len), c.parts[part]) << c.address << " part " << part;
            mem::buf_free(b);
        }
    }
    Page p;
    ASSERT_TRUE(p.load("<body></body>"));
    EXPECT_EQ(p.eval("[location.pathname, location.search, location.hash, location.host, String(location)].join()"),
              "/dir/page.html,?q=1,#frag,127.0.0.1:8000,http://127.0.0.1:8000/dir/page.html?q=1#frag");
    EXPECT_EQ(p.eval("(self === window) + ',' + (top === window) + ',' + navigator.platform + ',' + typeof navigator.userAgent"),
              "true,true,Linux,string");
}

// Both copies of the web-platform-tests harness run to completion in a page (with their own
// output off: it needs the attribute methods of the DOM core).
TEST(Events, TestHarnessCompletes) {
    for (const char* tree : {"../shared/testdata/wpt", "../shared/testdata/wpt-2018"}) {
        std::ifstream f(std::string(tree) + "/resources/testharness.js");
        if (!f) GTEST_SKIP() << "no " << tree;
        std::stringstream src;
        src << f.rdbuf();
        Page p;
        ASSERT_TRUE(p.load("<body><div id=log></div></body>"));
        EXPECT_EQ(p.eval(src.str() + ";'ok'"), "ok") << tree;
        EXPECT_EQ(p.eval("var done = '';"
                         "setup({output: false});"
                         "add_completion_callback(function (t, st) { done = st.status + ':' + t.map(function (x) {"
                         "  return x.name + '=' + x.status; }).join(); });"
                         "test(function () { assert_true(document.body !== null); }, 'sync');"
                         "async_test(function (t) { window.addEventListener('load', t.step_func_done(function (e) {"
                         "  assert_equals(e.type, 'load'); })); }, 'load');"
                         "test(function () { var got; document.addEventListener('q', function (e) { got = e.detail; });"
                         "  document.dispatchEvent(new CustomEvent('q', {detail: 3})); assert_equals(got, 3); }, 'custom');"
                         "done"),
                  "")
            << tree;
        EXPECT_EQ(script::machine_loaded(*p.m), 1u);
        EXPECT_EQ(p.eval("done"), "0:sync=0,load=0,custom=0") << tree;
    }
}

}  // namespace

namespace {

// A handler attribute that changes drops the handler compiled from its old text; a style element
// whose text a script sets reports its load in a task of its own.
TEST(Events, HandlerAttributeChangesAndStyleTextLoads) {
    Page p;
    ASSERT_TRUE(p.load("<body><p id=t onclick=\"log.push('one')\">x</p><style id=s></style>"
                       "<script>var log = []; var t = document.getElementById('t');</script>"));
    EXPECT_EQ(p.eval("t.dispatchEvent(new Event('click')); t.setAttribute('onclick', \"log.push('two')\");"
                     "t.dispatchEvent(new Event('click')); t.removeAttribute('onclick');"
                     "t.dispatchEvent(new Event('click')); log.join()"),
              "one,two");
    EXPECT_EQ(p.eval("var s = document.getElementById('s'); s.onload = function () { log.push('styleload'); };"
                     "log = []; s.textContent = 'p { color: red }'; log.join()"),
              "");
    (void)script::machine_tick(*p.m, 10, 50);
    EXPECT_EQ(p.eval("log.join()"), "styleload");
}

}  // namespace

namespace {

// createEvent answers a plain event of the empty type, which initEvent then makes ready to fire.
TEST(Events, CreateEventThenInitEvent) {
    Page p;
    ASSERT_TRUE(p.load("<body><p id=t>x</p><script>var log = []; var t = document.getElementById('t');"
                       "t.addEventListener('ping', function (e) { log.push(e.type + ':' + e.bubbles); });</script>"));
    EXPECT_EQ(p.eval("var e = document.createEvent('Event'); [e instanceof Event, JSON.stringify(e.type),"
                     " e.eventPhase].join()"),
              "true,\"\",0");
    EXPECT_EQ(p.eval("e.initEvent('ping', true, true); t.dispatchEvent(e); log.join()"), "ping:true");
}

}  // namespace

namespace {

// An event keeps the time it was made: reading timeStamp later, or during dispatch when the
// phase changes beside it in the same word, answers the same figure.
TEST(Events, TimeStampIsTheCreationTime) {
    Page p;
    ASSERT_TRUE(p.load("<body><p id=t>x</p><script>var seen = [];"
                       "document.getElementById('t').addEventListener('ping', function (e) {"
                       "  seen.push(e.timeStamp, e.eventPhase); });</script>"));
    EXPECT_EQ(p.eval("var e = new Event('ping'); var s0 = e.timeStamp;"
                     "var t0 = Date.now(); while (Date.now() - t0 < 3) {}"
                     "document.getElementById('t').dispatchEvent(e);"
                     "[s0 > 0, e.timeStamp === s0, seen[0] === s0, seen[1], e.eventPhase].join()"),
              "true,true,true,2,0");
}

}  // namespace
