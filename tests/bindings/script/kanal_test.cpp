// The channel between page scripts and the shell, in pages the script machine runs: the geometry
// flush before a layout read, elementFromPoint through a stand-in pick, navigation requests
// resolved against the document and refused where a page must not go, a caret report no page
// script can forge; and frames: their documents, windows, the same-origin rule and the order of
// posted messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bindings/dom/dom_kanal.h"
#include "bindings/events/kanal.h"
#include "bindings/events/rahmen.h"
#include "bindings/script/script.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "loading/eingabe.h"
#include "shell/skriptwelt.h"

namespace {

struct Page {
    ParseRun run;
    ScriptMachine* m = nullptr;

    Page() {
        EXPECT_EQ(gc::heap_init(nullptr), STATUS_OK);
        tamrel_app::skript_bindungen_setzen();
        driver::run_new(run);
        EXPECT_TRUE(driver::run_init(run));
        const uint64_t bytes = script::machine_bytes();
        void* p = mem::heap_alloc(bytes);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(gc::range_add(p, static_cast<uint8_t*>(p) + bytes), STATUS_OK);
        m = script::machine_new(static_cast<ScriptMachine*>(p));
        EXPECT_EQ(script::machine_init(*m, &driver::run_names(run)), 1);
    }
    ~Page() {
        script::machine_document_drop(*m);
        gc::range_remove(m);
        domjs::pick_setzen(nullptr);
        domjs::geo_flush_setzen(nullptr);
        domjs::c074_geo_mode(domjs::GEO_OFF);
        domjs::eingabe_skript = {nullptr, 0};
        domjs::nav_verwerfen();
    }
    bool load(const std::string& html, const char* url = "http://127.0.0.1:8000/dir/page.html") {
        driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
        EXPECT_EQ(driver::run_document_build(run), driver::BUILD_OK);
        Document* d = driver::run_document(run);
        if (script::machine_document(*m, d, reinterpret_cast<const uint8_t*>(url), std::strlen(url), nullptr) != 1)
            return false;
        if (domjs::eingabe_skript_laufen(m->host, m->realm) != STATUS_OK) return false;
        return script::machine_scripts(*m) == script::SCHED_DONE;
    }
    std::string eval(const std::string& src) {
        script::machine_log_clear(*m);
        (void)script::machine_source(*m, reinterpret_cast<const uint8_t*>(src.data()), src.size());
        std::string l(reinterpret_cast<const char*>(m->log.ptr), m->log.len);
        script::machine_log_clear(*m);
        if (l.rfind("EVAL ", 0) == 0) return l.substr(5, l.size() - 6);
        return "!" + l;
    }
    void run_tasks() { (void)script::host_run_timers(*m, m->realm, 1000); }
    Node* by_id(const char* id) {
        // The element whose id attribute is the text, found the way a hit test would find it.
        const uint32_t idn = names::names_find_bytes(*m->host.name_table, reinterpret_cast<const uint8_t*>("id"), 2);
        for (Node* n = m->host.main_document; n;) {
            if (n->kind == node::KIND_ELEM) {
                const Chain* v = node::attr_value(static_cast<Elem*>(n), idn, 0);
                CpBuf b;
                mem::cp_new(b);
                if (v) node::chain_after_cpbuf(v, b);
                const bool hit = b.len == std::strlen(id) && std::equal(b.ptr, b.ptr + b.len, id);
                mem::cp_free(b);
                if (hit) return n;
            }
            if (n->first_child) {
                n = n->first_child;
                continue;
            }
            while (n && !n->next_sibling) n = n->parent;
            if (n) n = n->next_sibling;
        }
        return nullptr;
    }
    std::string take_nav() {
        Buf b;
        mem::buf_init(b);
        std::string out = domjs::nav_wunsch(b) ? std::string(reinterpret_cast<const char*>(b.ptr), b.len) : "-";
        mem::buf_free(b);
        return out;
    }
};

// ---- Geometry and pick

uint64_t g_flushes = 0;
uint64_t g_flushes_at_pick = 0;
uint64_t g_picks = 0;
double g_px = 0, g_py = 0;
Node* g_answer = nullptr;

void count_flush() { g_flushes++; }
void stand_in_pick() {
    g_picks++;
    g_flushes_at_pick = g_flushes;
    g_px = domjs::pick_x();
    g_py = domjs::pick_y();
    domjs::pick_result(g_answer);
}

const char* const PAGE =
    "<body><p id=t>x</p><div id=d></div>"
    "<script>var t = document.getElementById('t'), d = document.getElementById('d');</script></body>";

TEST(Kanal, GeometryIsFlushedBeforeARead_OncePerChange) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    g_flushes = g_picks = 0;
    g_answer = p.by_id("t");
    domjs::geo_flush_setzen(&count_flush);
    domjs::pick_setzen(&stand_in_pick);

    // Mode 0: a read updates nothing and counts nothing.
    domjs::c074_geo_mode(domjs::GEO_OFF);
    const uint64_t reads0 = domjs::c074_geo_reads(), flushes0 = domjs::geo_flush_n();
    EXPECT_EQ(p.eval("document.body.appendChild(document.createElement('i')); (document.elementFromPoint(1, 1) === t)"), "true");
    EXPECT_EQ(domjs::c074_geo_reads(), reads0);
    EXPECT_EQ(domjs::geo_flush_n(), flushes0);
    EXPECT_EQ(g_flushes, 0u);

    // Mode 2: the change before is flushed first, before the hit test runs.
    domjs::c074_geo_mode(domjs::GEO_PAGE);
    EXPECT_EQ(p.eval("(document.elementFromPoint(1, 1) === t)"), "true");
    EXPECT_EQ(g_flushes, 1u);
    EXPECT_EQ(g_flushes_at_pick, 1u);
    // Reads without a change in between flush no more; a change asks for one flush again.
    EXPECT_EQ(p.eval("document.elementFromPoint(2, 2); document.elementFromPoint(3, 3) === t"), "true");
    EXPECT_EQ(g_flushes, 1u);
    EXPECT_EQ(p.eval("document.getElementById('d').textContent = 'y'; document.elementFromPoint(4, 4);"
                     "document.elementFromPoint(5, 5) === t"),
              "true");
    EXPECT_EQ(g_flushes, 2u);
    EXPECT_EQ(domjs::c074_geo_reads(), reads0 + 5);
}

TEST(Kanal, AttributeAndClassChangesAskForAFlushToo_RectReadsFlushAsPickDoes) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    g_flushes = 0;
    domjs::geo_flush_setzen(&count_flush);
    domjs::c074_geo_mode(domjs::GEO_PAGE);
    (void)p.eval("d.getBoundingClientRect()");
    const uint32_t base = g_flushes;
    EXPECT_EQ(p.eval("d.setAttribute('style', 'width: 10px'); d.getBoundingClientRect(); d.getBoundingClientRect();"
                     "'ok'"),
              "ok");
    EXPECT_EQ(g_flushes, base + 1);
    EXPECT_EQ(p.eval("d.classList.add('c'); d.getBoundingClientRect(); 'ok'"), "ok");
    EXPECT_EQ(g_flushes, base + 2);
    // Without a laid-out page every rectangle is empty, and its members do not enumerate.
    EXPECT_EQ(p.eval("var r = t.getBoundingClientRect(); [r.x, r.y, r.width, r.height, r.top, r.right, r.bottom,"
                     " r.left, Object.keys(r).length].join()"),
              "0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(p.eval("typeof Element.prototype.getBoundingClientRect"), "function");
}

TEST(Kanal, ElementFromPointAsksThePick) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval("document.elementFromPoint(10, 10)"), "null");  // no pick hook yet
    domjs::pick_setzen(&stand_in_pick);
    g_picks = 0;
    g_answer = p.by_id("d");
    EXPECT_EQ(p.eval("document.elementFromPoint(10.5, '20') === d"), "true");
    EXPECT_EQ(g_px, 10.5);
    EXPECT_EQ(g_py, 20);
    EXPECT_EQ(g_picks, 1u);
    g_answer = nullptr;
    EXPECT_EQ(p.eval("document.elementFromPoint(10, 10)"), "null");
    // Outside the viewport's quadrant, or not a number: no hit test at all.
    EXPECT_EQ(p.eval("[document.elementFromPoint(-1, 5), document.elementFromPoint(5, -0.5),"
                     " document.elementFromPoint(NaN, 1), document.elementFromPoint(-999999, 5)].join()"),
              ",,,");
    EXPECT_EQ(g_picks, 2u);
    // A node the shell's picture holds of another document is not handed to this page.
    Page other;
    ASSERT_TRUE(other.load("<p id=far>f</p>"));
    g_answer = other.by_id("far");
    EXPECT_EQ(p.eval("document.elementFromPoint(1, 1)"), "null");
}

// ---- Navigation

TEST(Kanal, NavigationRequestsAreResolvedAndJudged) {
    static const struct {
        const char* doc;
        const char* href;
        const char* want;  // "-": no request
    } CASES[] = {
        {"http://127.0.0.1:8000/dir/page.html", "/other.html", "http://127.0.0.1:8000/other.html"},
        {"http://127.0.0.1:8000/dir/page.html", "b.html#x", "http://127.0.0.1:8000/dir/b.html#x"},
        {"http://127.0.0.1:8000/dir/page.html", "../up.html?q=1", "http://127.0.0.1:8000/up.html?q=1"},
        // A change of the fragment alone stays in the document: the history takes it, nothing loads.
        {"http://127.0.0.1:8000/dir/page.html", "#frag", "-"},
        {"http://127.0.0.1:8000/dir/page.html", "https://example.com/", "https://example.com/"},
        {"http://127.0.0.1:8000/dir/page.html", "//127.0.0.1:9/x", "http://127.0.0.1:9/x"},
        // The browser's own pages: never from a page, however it is spelt.
        {"http://127.0.0.1:8000/dir/page.html", "tamrel://einstellungen", "-"},
        {"http://127.0.0.1:8000/dir/page.html", "TAMREL://einstellungen?startseite=x&marke=0", "-"},
        {"http://127.0.0.1:8000/dir/page.html", " tam\\trel:neu", "-"},
        // Local files only from a local file.
        {"http://127.0.0.1:8000/dir/page.html", "file:///etc/passwd", "-"},
        {"http://127.0.0.1:8000/dir/page.html", "FILE:/etc/passwd", "-"},
        {"file:///tmp/a/x.html", "y.html", "file:///tmp/a/y.html"},
        {"file:///tmp/a/x.html", "file:///etc/hosts", "file:///etc/hosts"},
        // Script addresses and other schemes are not loaded.
        {"http://127.0.0.1:8000/dir/page.html", "javascript:alert(1)", "-"},
        {"http://127.0.0.1:8000/dir/page.html", "  JavaScript:void 0", "-"},
        {"http://127.0.0.1:8000/dir/page.html", "data:text/html,hi", "-"},
        {"http://127.0.0.1:8000/dir/page.html", "about:blank", "-"},
        {"http://127.0.0.1:8000/dir/page.html", "", "-"},
    };
    // Under a collection at every allocation each fresh page costs seconds: a sample of the cases.
    const size_t step = gc::stress() ? 4 : 1;
    for (size_t i = 0; i < std::size(CASES); i += step) {
        const auto& c = CASES[i];
        Page p;
        ASSERT_TRUE(p.load(PAGE, c.doc));
        std::string src = "location.href = '";
        src += c.href;
        src += "'; 1";
        EXPECT_EQ(p.eval(src), "1") << c.href;
        EXPECT_EQ(p.take_nav(), c.want) << c.doc << " + " << c.href;
        EXPECT_EQ(p.take_nav(), "-") << "a request is taken once: " << c.href;
    }
}

TEST(Kanal, NavigationKeepsTheLastRequestAndBoundsItsLength) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval("location.href = 'a.html'; location.href = 'b.html'; 1"), "1");
    EXPECT_EQ(p.take_nav(), "http://127.0.0.1:8000/dir/b.html");
    // A refused address leaves the waiting request as it was.
    EXPECT_EQ(p.eval("location.href = 'c.html'; location.href = 'tamrel://ueber'; 1"), "1");
    EXPECT_EQ(p.take_nav(), "http://127.0.0.1:8000/dir/c.html");
    // 8,192 bytes are taken, 8,193 not.
    const std::string head = "http://127.0.0.1:8000/";
    EXPECT_EQ(p.eval("location.href = '" + head + "' + 'a'.repeat(" + std::to_string(8192 - head.size()) + "); 1"), "1");
    EXPECT_EQ(p.take_nav().size(), 8192u);
    EXPECT_EQ(p.eval("location.href = '" + head + "' + 'a'.repeat(" + std::to_string(8193 - head.size()) + "); 1"), "1");
    EXPECT_EQ(p.take_nav(), "-");
    // A lone surrogate is the replacement character, as a URL takes a string.
    EXPECT_EQ(p.eval("location.href = '/x\\uD800\\u00e9'; 1"), "1");
    EXPECT_EQ(p.take_nav(), "http://127.0.0.1:8000/x%EF%BF%BD%C3%A9");
    // A new document drops what the page before left waiting.
    EXPECT_EQ(p.eval("location.href = 'd.html'; 1"), "1");
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.take_nav(), "-");
}

TEST(Kanal, ShellJudgesTakenAddressesAgain) {
    static const struct {
        const char* from;
        const char* to;
        uint32_t want;
    } CASES[] = {
        {"http://h/", "http://h/x", domjs::NAV_GUT},
        {"http://h/", "tamrel://einstellungen", domjs::NAV_INTERN},
        {"http://h/", "file:///etc/passwd", domjs::NAV_DATEI},
        {"file:///a", "file:///etc/passwd", domjs::NAV_GUT},
        {"http://h/", "javascript:1", domjs::NAV_SKRIPT},
        {"http://h/", "mailto:x@y", domjs::NAV_SCHEMA},
        {"http://h/", " http://h/", domjs::NAV_UNLESBAR},
        {"http://h/", "", domjs::NAV_LEER},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(domjs::nav_pruefen(reinterpret_cast<const uint8_t*>(c.from), std::strlen(c.from),
                                     reinterpret_cast<const uint8_t*>(c.to), std::strlen(c.to)),
                  c.want)
            << c.to;
}

// ---- Report and caret

TEST(Kanal, OnlyTheInputScriptReportsAndItsNumbersAreChecked) {
    static const char INPUT[] =
        "self.__tamrel_in = { click: function (x, y) { melde(-1e9, 3); melde(-4e9, 12.5); melde(-2e9, x);"
        " melde(-6e9, 1); }, bad: function () { melde(-1e9, 1e12); melde(-3e9, NaN); melde(-3e9, Infinity);"
        " melde(-5e9, -1); melde(-6e9, 7); melde(-8e9, 1); } };";
    domjs::eingabe_skript = {reinterpret_cast<const uint8_t*>(INPUT), sizeof INPUT - 1};
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    (void)domjs::pick_report();
    for (uint64_t i = 0; i < domjs::CARET_SLOTS; i++) ASSERT_EQ(domjs::caret_setzen(i, 0), 1u);

    // A page script speaks the same protocol and nothing is taken.
    EXPECT_EQ(p.eval("[document.elementFromPoint(-1e9, 3), document.elementFromPoint(-4e9, 12.5),"
                     " document.elementFromPoint(-6e9, 1)].join()"),
              ",,");
    EXPECT_EQ(domjs::pick_report(), -1);
    EXPECT_EQ(domjs::caret_wert(2), 0.0);
    EXPECT_EQ(domjs::caret_wert(4), 0.0);
    // The reporter is nowhere a page script can find it.
    EXPECT_EQ(p.eval("typeof melde + ':' + Object.keys(__tamrel_in).join()"), "undefined:click,bad");

    // The input script's own reports arrive, and the shell's reading of the word takes them.
    tamrel_app::in_report_set(-1);
    EXPECT_EQ(p.eval("__tamrel_in.click(40, 2); 1"), "1");
    EXPECT_EQ(tamrel_app::in_report_take(), 3);
    EXPECT_EQ(tamrel_app::in_report_take(), -1);
    EXPECT_EQ(domjs::caret_wert(0), 40.0);
    EXPECT_EQ(domjs::caret_wert(2), 12.5);
    EXPECT_EQ(domjs::caret_wert(4), 1.0);
    EXPECT_EQ(domjs::caret_wert(5), 0.0);

    // Numbers the shell could not use are not taken: the slots keep their values.
    EXPECT_EQ(p.eval("__tamrel_in.bad(); 1"), "1");
    EXPECT_EQ(domjs::pick_report(), -1);
    EXPECT_EQ(domjs::caret_wert(1), 0.0);
    EXPECT_EQ(domjs::caret_wert(3), 0.0);
    EXPECT_EQ(domjs::caret_wert(4), 1.0);
    // A page script that replaces the input object gets no reporter with it.
    EXPECT_EQ(p.eval("__tamrel_in = { click: function () { document.elementFromPoint(-1e9, 2); } };"
                     " __tamrel_in.click(); 1"),
              "1");
    EXPECT_EQ(domjs::pick_report(), -1);
}

// ---- Frames

const char* const FRAMES =
    "<body><iframe id=a></iframe>"
    "<iframe id=s srcdoc=\"<title>T</title><p>one</p><p>two</p>\"></iframe>"
    "<iframe id=x src='http://other.example/'></iframe>"
    "<iframe id=y src='  HTTP://127.0.0.1:8000/elsewhere'></iframe>"
    "<iframe id=z src='//other.example/x'></iframe>"
    "<iframe id=r src='sub/page.html'></iframe>"
    "<script>var $ = function (id) { return document.getElementById(id); };</script></body>";

TEST(Kanal, FrameDocumentsAndWindows) {
    Page p;
    ASSERT_TRUE(p.load(FRAMES));
    // No src: the empty page, doctype html, head and an empty body.
    EXPECT_EQ(p.eval("var d = $('a').contentDocument; d.firstChild.nodeName + ' ' + d.documentElement.nodeName + ' ' +"
                     " d.documentElement.firstChild.nodeName + ' ' + d.documentElement.lastChild.nodeName + ' ' +"
                     " d.documentElement.lastChild.childNodes.length"),
              "html HTML HEAD BODY 0");
    // srcdoc is a whole page: its title stays in the head, both paragraphs in the body.
    EXPECT_EQ(p.eval("var s = $('s').contentDocument.documentElement; s.firstChild.firstChild.textContent + ' ' +"
                     " s.lastChild.childNodes.length + ' ' + s.lastChild.lastChild.textContent"),
              "T 2 two");
    // The same-origin rule: relative, own origin in other case after blanks: yes; another
    // host, also scheme-relative: no.
    EXPECT_EQ(p.eval("['a','s','x','y','z','r'].map(function (i) { return $(i).contentDocument === null ? 'n' : 'y'; }).join('')"),
              "yynyny");
    EXPECT_EQ(p.eval("var w = $('a').contentWindow; (w === $('a').contentWindow) + ' ' + (w.self === w) + ' ' +"
                     " (w.window === w) + ' ' + (w.top === window) + ' ' + (w.parent === window) + ' ' +"
                     " (w.frameElement === $('a')) + ' ' + (w.document === $('a').contentDocument) + ' ' +"
                     " w.location.href + ' ' + w.length"),
              "true true true true true true true about:blank 0");
    // A cross-origin frame is in frames too, as the same restricted window contentWindow gives.
    EXPECT_EQ(p.eval("length + ' ' + frames.length + ' ' + (frames[0] === $('a').contentWindow) + ' ' +"
                     " (frames[2] !== null && frames[2] === $('x').contentWindow)"),
              "6 6 true true");
    // A frame inside a frame's document: its parent is the middle frame's window, its top the page's.
    EXPECT_EQ(p.eval("var cd = $('a').contentDocument, inner = cd.createElement('iframe');"
                     " cd.documentElement.lastChild.appendChild(inner); var iw = inner.contentWindow;"
                     " (iw.parent === $('a').contentWindow) + ' ' + (iw.top === window) + ' ' + $('a').contentWindow.length"),
              "true true 1");
    // contentDocument of an element that is no frame is null.
    EXPECT_EQ(p.eval("document.createElement('object').contentDocument"), "null");
}

TEST(Kanal, InsertedFramesLoadLaterAndOnce) {
    Page p;
    ASSERT_TRUE(p.load("<body><div><iframe id=later srcdoc='<p>eins</p>'></iframe></div>"
                       "<script>var $ = function (id) { return document.getElementById(id); };</script></body>"));
    EXPECT_EQ(p.eval("var log = []; var box = document.createElement('div');"
                     " for (var i = 0; i < 2; i++) { var f = document.createElement('iframe'); f.id = 'n' + i;"
                     " f.addEventListener('load', function (e) { log.push(e.target.id); }); box.appendChild(f); }"
                     " document.body.appendChild(box);"
                     // The documents are there at once; the load events come as tasks.
                     " (box.firstChild.contentDocument !== null) + ' ' + log.length"),
              "true 0");
    p.run_tasks();
    EXPECT_EQ(p.eval("log.join()"), "n0,n1");
    // An inserted srcdoc frame shows the empty page until its load, then its own page.
    EXPECT_EQ(p.eval("var sf = $('later'); sf.remove();"
                     " sf.addEventListener('load', function () { log.push('s:' + sf.contentDocument.documentElement"
                     ".lastChild.textContent); }); document.body.appendChild(sf); var sd = sf.contentDocument;"
                     " sd.documentElement.lastChild.childNodes.length"),
              "0");
    p.run_tasks();
    EXPECT_EQ(p.eval("log.join() + ' ' + (sf.contentDocument === sd)"), "n0,n1,s:eins true");
    // Taken out and put back, a frame keeps its document and loads no second time.
    EXPECT_EQ(p.eval("var d0 = box.firstChild.contentDocument; document.body.appendChild(box.firstChild);"
                     " (document.body.lastChild.contentDocument === d0) + ''"),
              "true");
    p.run_tasks();
    EXPECT_EQ(p.eval("log.join()"), "n0,n1,s:eins");
}

TEST(Kanal, PostedMessagesArriveInOrderAsTasks) {
    Page p;
    ASSERT_TRUE(p.load(FRAMES));
    EXPECT_EQ(p.eval("var log = [], f = $('a');"
                     " window.addEventListener('message', function (e) { log.push('w:' + e.data + ':' + e.origin); });"
                     " f.contentWindow.addEventListener('message', function (e) {"
                     "   log.push('f:' + e.data + ':' + e.origin + ':' + (e.source === window)); });"
                     " window.postMessage('a'); f.contentWindow.postMessage('b'); window.postMessage({c: 3});"
                     " f.contentWindow.postMessage('d'); log.length"),
              "0");
    p.run_tasks();
    // A message to the page's own window carries the sender's origin as one to a frame does.
    EXPECT_EQ(p.eval("log.join()"), "w:a:http://127.0.0.1:8000,f:b:http://127.0.0.1:8000:true,"
                                    "w:[object Object]:http://127.0.0.1:8000,f:d:http://127.0.0.1:8000:true");
}

}  // namespace
