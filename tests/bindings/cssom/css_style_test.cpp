// The style of elements from script: the per-property accessors under camelCase and dashed names,
// the declaration methods over the style attribute's text (split with the CSS tokenizer, so that
// strings, url() and blocks keep their ";"), the values the cascade refuses, hostile sizes, the
// mutation records, and the change marks seen by a laid-out page, in the live copy and in page mode.
#include <chrono>

#include "bindings/cssom/cssom.h"
#include "bindings/dom/dom_kanal.h"
#include "bindings/live_bed.h"
#include "bindings/page_bed.h"
#include "html/api.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"
#include "page/live.h"
#include "page/page.h"
#include "page/page_update.h"

namespace {

// d starts without a style attribute, q with one. s is fetched once and kept, so later reads
// through it show that the object follows changes made with setAttribute or removeAttribute.
const char* const PAGE =
    "<!doctype html><body><div id=d></div><p id=q style='color: red'></p>"
    "<script>var d = document.getElementById('d'), q = document.getElementById('q'), s = d.style;</script></body>";

struct Case {
    const char* script;
    const char* answer;
};

// Cases share one page and run in table order, so a row may depend on the style an earlier row
// left; moving or dropping one can change the answers after it.
void run_cases(page_bed::Page& p, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(p.eval(cases[i].script), cases[i].answer) << cases[i].script;
}

TEST(CssStyle, CamelCaseAndDashedNames) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // Declarations pile up until the row with s.color = 'green', where emptying color takes out
    // color alone and leaves the three set before it. The accessors sit on the prototype and are
    // not enumerable, hence the 0 from for-in. The 178 counts names with both getter and setter,
    // cssText left out.
    const Case cases[] = {
        {"s.backgroundColor = 'red'; [s['background-color'], d.getAttribute('style')].join()",
         "red,background-color: red"},
        {"s['background-color'] = 'blue'; s.backgroundColor", "blue"},
        {"s.cssFloat = 'left'; [s.float, s['float'], s.getPropertyValue('float')].join()", "left,left,left"},
        {"s.animationIterationCount = '3'; s.getPropertyValue('animation-iteration-count')", "3"},
        // color has one name; a property outside the table is an ordinary property.
        {"var P = CSSStyleDeclaration.prototype; [P.hasOwnProperty('color'), P.hasOwnProperty('fill'),"
         " P.hasOwnProperty('fontFamily'), P.hasOwnProperty('clip-path')].join()",
         "true,false,false,true"},
        {"s.fill = 'x'; [s.fill, s.getPropertyValue('fill')].join()", "x,"},
        {"var n = 0; for (var k in s) if (k === 'color' || k === 'backgroundColor') n++; [n, 'color' in s].join()",
         "0,true"},
        {"var c = 0; Object.getOwnPropertyNames(P).forEach(function (k) {"
         " var g = Object.getOwnPropertyDescriptor(P, k); if (g.get && g.set && k !== 'cssText') c++; }); c",
         "178"},
        {"var g = Object.getOwnPropertyDescriptor(P, 'cursor'); [g.get === g.set, g.get.name, g.enumerable,"
         " g.configurable].join()",
         "false,cursor,false,true"},
        {"try { Object.getOwnPropertyDescriptor(P, 'color').get.call({}) } catch (e) { e.message }",
         "this is not a DOM node (fn 0000040506)"},
        {"s.color = 'green'; s.color = ''; d.getAttribute('style')", "background-color: blue; float: left;"
                                                                     " animation-iteration-count: 3"},
        {"s.cssText = ''; s.color = 'red'; s.color = null; [d.getAttribute('style'), s.color].join('|')", "|"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

// A write re-forms the declaration it touches and keeps the text of the others: after 'COLOR : Red
// ; ;  ; width : 10px ;' setting color gives 'color: blue; width : 10px', with the empty pieces
// gone. Of duplicates the last is read, and a write leaves just one.
TEST(CssStyle, DeclarationMethods) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // setProperty replaces value and priority together, so a call without a priority drops
    // !important, while one with 'bogus' changes nothing. removeProperty answers the old value, or
    // an empty string when there was none. Taking out the last declaration leaves an empty style
    // attribute, not a missing one.
    const Case cases[] = {
        {"q.style.getPropertyValue('color') + '|' + s.getPropertyValue('color')", "red|"},
        {"s.setProperty('Color', 'red'); d.getAttribute('style')", "color: red"},
        {"s.setProperty('width', '1px', 'important'); [d.getAttribute('style'), s.width,"
         " s.getPropertyPriority('width'), s.getPropertyPriority('color')].join('|')",
         "color: red; width: 1px !important|1px|important|"},
        {"s.setProperty('width', '2px', 'IMPORTANT'); s.setProperty('width', '3px', 'bogus'); s.cssText",
         "color: red; width: 2px !important"},
        {"s.setProperty('width', '4px'); [s.cssText, s.getPropertyPriority('width')].join('|')",
         "color: red; width: 4px|"},
        {"[s.removeProperty('color'), s.removeProperty('color'), s.cssText].join('|')", "red||width: 4px"},
        {"s.setProperty('width', ''); [d.hasAttribute('style'), d.getAttribute('style')].join()", "true,"},
        // Custom properties keep their case; other names are folded.
        {"s.setProperty('--Main-Color', 'a b'); [s.getPropertyValue('--Main-Color'), s.getPropertyValue('--main-color'),"
         " s.cssText].join('|')",
         "a b||--Main-Color: a b"},
        // No shorthand expansion either way.
        {"s.cssText = 'margin: 1px'; s.marginTop = '2px'; [s.cssText, s.margin].join('|')",
         "margin: 1px; margin-top: 2px|1px"},
        {"s.cssText = 'COLOR : Red ; ;  ; width : 10px ;'; [s.color, s.width].join()", "Red,10px"},
        {"s.color = 'blue'; s.cssText", "color: blue; width : 10px"},
        {"s.cssText = 'color: red; color: green'; s.color + '|' + (s.color = 'blue', s.cssText)", "green|color: blue"},
        {"s.cssText = 'junk; color: red'; s.width = '1px'; s.cssText", "junk; color: red; width: 1px"},
        {"s.cssText = 'color: red !important'; [s.color, s.getPropertyPriority('color')].join()", "red,important"},
        {"try { s.setProperty('color') } catch (e) { e.constructor.name }", "TypeError"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(CssStyle, CssTextRoundTrips) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // Script literals: stored unchanged and read back unchanged.
    const char* const texts[] = {"''", "'color: red'", "'COLOR: RED'", "'a:b;;c'", "'  width: 1px ;  '",
                                 "'not css at all {'", "'content: \"x;y\"'", "'\\u00e4: 1'"};
    // cssText stores its text without filtering, so even text that is no CSS survives. Each
    // literal is pasted in twice, as the value written and as the value expected.
    for (const char* t : texts) {
        const std::string js = std::string("s.cssText = ") + t + "; s.cssText === " + t +
                               " && d.getAttribute('style') === s.cssText";
        EXPECT_EQ(p.eval(js), "true") << t;
    }
    EXPECT_EQ(p.eval("s.cssText = 'COLOR: RED'; s.color"), "RED");
    EXPECT_EQ(p.eval("d.setAttribute('style', 'top: 1px'); s.cssText"), "top: 1px");
    EXPECT_EQ(p.eval("d.removeAttribute('style'); [s.cssText, s.top].join('|')"), "|");
}

TEST(CssStyle, InvalidValuesAndNamesChangeNothing) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // A refused write must leave the whole text alone. A value with a top-level ';' would add a
    // declaration, and one that ends inside a string, url() or comment would swallow what follows
    // it. '!important' is taken only as the third argument, and a name may not be empty or hold a
    // space, a ':' or an escape.
    const char* const writes[] = {
        "s.width = 'red'",
        "s.color = '10px'",
        "s.setProperty('color', 'nonsense value')",
        "s.setProperty('width', 'nonsense')",
        "s.display = 'bogus'",
        "s.setProperty('color', 'red; width: 5px')",
        "s.setProperty('--x', 'a; width: 5px')",
        "s.setProperty('--x', 'a }')",
        "s.setProperty('--x', '\"open')",
        "s.setProperty('--x', 'url(a')",
        "s.setProperty('--x', 'a /* open')",
        "s.setProperty('color', 'red !important')",
        "s.setProperty('color: red; width', '5px')",
        "s.setProperty('two words', 'x')",
        "s.setProperty('', 'x')",
        "s.setProperty('\\\\63olor', 'red')",
    };
    EXPECT_EQ(p.eval("s.cssText = 'top: 1px'; 1"), "1");
    for (const char* w : writes) EXPECT_EQ(p.eval(std::string(w) + "; s.cssText"), "top: 1px") << w;
    // A name the cascade does not know takes any balanced value; a custom property too.
    EXPECT_EQ(p.eval("s.setProperty('foo', 'x y'); s.setProperty('--y', '{ a; b }'); s.cssText"),
              "top: 1px; foo: x y; --y: { a; b }");
    EXPECT_EQ(p.eval("[s.getPropertyValue('--y'), s.top].join('|')"), "{ a; b }|1px");
}

TEST(CssStyle, UrlsStringsAndBlocksKeepTheirSemicolons) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // Splitting at every ';' would cut the first text inside url() and leave 'base64,AAAA)' as a
    // piece of its own. Semicolons in quotes, brackets and comments must likewise stay with their
    // declaration. White space around a declaration, \r\n included, is dropped when the text is
    // rebuilt.
    const Case cases[] = {
        {"s.cssText = 'background-image: url(data:image/png;base64,AAAA); color: red'; s.color = 'blue'; s.cssText",
         "background-image: url(data:image/png;base64,AAAA); color: blue"},
        {"s.backgroundImage", "url(data:image/png;base64,AAAA)"},
        {"s.cssText = 'content: \"a;b:c\"; --k: [x;y] (p;q) {r;s}; top: 1px'; s.top = '2px';"
         " [s.cssText, s.getPropertyValue('content'), s.getPropertyValue('--k')].join('|')",
         "content: \"a;b:c\"; --k: [x;y] (p;q) {r;s}; top: 2px|\"a;b:c\"|[x;y] (p;q) {r;s}"},
        {"s.cssText = 'background: url(\"x;y.png\") /* c;d */; top: 1px'; s.removeProperty('top'); s.cssText",
         "background: url(\"x;y.png\") /* c;d */"},
        {"s.cssText = 'a: \\'q;r\\' ; color:red'; s.color", "red"},
        // A text left open at its end stays last, where it swallows nothing.
        {"s.cssText = 'content: \"open; x'; s.color = 'red'; [s.cssText, s.color].join('|')",
         "color: red; content: \"open; x|red"},
        {"s.cssText = 'top: 1px; --c: (a'; s.left = '2px'; s.cssText", "top: 1px; left: 2px; --c: (a"},
        {"s.cssText = 'top: 1px\\r\\n;\\r\\nleft: 2px'; s.top = '3px'; [s.cssText, s.left].join('|')",
         "top: 3px; left: 2px|2px"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

// The mutation records logged since logging went on, one "attribute=old" each.
std::string records(domjs::DomHost& h) {
    std::string out;
    gc::GcVec* recs = domjs::host_mut_records(h);
    for (uint64_t i = 0; recs && i < gc::vec_len(recs); i++) {
        const domjs::MutRec* r = gc::vec_get_ref<domjs::MutRec>(recs, i);
        // An old value that is no string stands for a missing attribute; "null" keeps that apart
        // from an attribute with empty text.
        std::string old = "null";
        if (val::is_string(r->old_value)) {
            old.clear();
            // Each code unit is cut to one char, which is exact for the ASCII styles logged here.
            for (uint64_t k = 0; k < val::str_len(r->old_value); k++) old += char(val::str_at(r->old_value, k));
        }
        if (!out.empty()) out += ' ';
        out += std::string(r->type == domjs::MUT_ATTRIBUTES ? "attributes" : "other") + ":" + old;
    }
    return out;
}

// The record log, a custom element's callback and the host's dirty counter must agree that a
// refused value is no change. Removing the last property is a change to empty text, so the
// callback gets '' and not null.
TEST(CssStyle, WritesAreAttributeChanges) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    domjs::host_mut_on(p.host(), 0);
    // Six statements give four records, each holding the text before the write. The second removal
    // of top and the refused width add none.
    EXPECT_EQ(p.eval("s.color = 'red'; s.setProperty('top', '1px'); s.removeProperty('top'); s.removeProperty('top');"
                     " s.cssText = 'x'; s.width = 'bogus'; 1"),
              "1");
    EXPECT_EQ(records(p.host()),
              "attributes:null attributes:color: red attributes:color: red; top: 1px attributes:color: red");
    // A custom element that observes its style attribute sees each write.
    EXPECT_EQ(p.eval("var got = []; customElements.define('x-s', class extends HTMLElement {"
                     " static get observedAttributes() { return ['style']; }"
                     " attributeChangedCallback(n, o, v) { got.push(n + ':' + o + '>' + v); } });"
                     " var x = document.createElement('x-s'); x.style.width = '1px'; x.style.width = 'bogus';"
                     " x.style.removeProperty('width'); got.join(' ')"),
              "style:null>width: 1px style:width: 1px>");
    const uint64_t before = domjs::host_dirty(p.host());
    EXPECT_EQ(p.eval("s.color = 'blue'; s.color = 'bogus'; 1"), "1");
    EXPECT_EQ(domjs::host_dirty(p.host()), before + 1);
}

// new Array(n + 1).join(x) gives n copies of x. The last text has 12 characters of 'color: red; '
// and 16777215 of 'x', together 16777227; finding that length unchanged shows that neither the
// write nor the removal touched it.
TEST(CssStyle, HostileSizesEndInBoundedTime) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p.eval("var t = new Array(1000001).join('a:b;'); d.setAttribute('style', t + 'color: red');"
                     " [s.color, s.getPropertyValue('a')].join()"),
              "red,b");
    // One removal takes out all million duplicates of a, not only the last.
    EXPECT_EQ(p.eval("s.color = 'blue'; s.removeProperty('a'); s.cssText"), "color: blue");
    // The 200000 open parentheses take in the '; color: red' behind them, so color reads as empty.
    // The new declaration goes in front: 200012 characters plus 10 for 'top: 1px; ' make 200022.
    EXPECT_EQ(p.eval("d.setAttribute('style', new Array(200001).join('(') + '; color: red'); s.top = '1px';"
                     " [s.color, s.top, s.cssText.length].join()"),
              ",1px,200022");
    // A text beyond what the operations read is left as it is.
    EXPECT_EQ(p.eval("d.setAttribute('style', 'color: red; ' + new Array(1 << 24).join('x')); s.color = 'blue';"
                     " s.removeProperty('color'); [s.color, s.length, d.getAttribute('style').length].join()"),
              ",0,16777227");
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The limit covers all steps together. Work growing with the square of the input would overrun
    // it: a million declarations would need about 10^12 steps.
    EXPECT_LT(secs, 20.0);
}

using live_bed::LaidOut;

// The rules with a combinator, :has() or :first-child let a change at one element alter the box of
// another: class x reaches following siblings, class on reaches the parent div and, through the
// section, the b element. Without their rules the empty i and b stay inline, with width 0.
const char* const SIBLINGS =
    "<!doctype html><style>body{margin:0} div{width:10px;height:5px} .x + div{width:30px}"
    " .x ~ i{display:block;width:7px;height:1px} div:has(> .on){width:50px} .p:has(.on) b{display:block;width:9px;height:1px}"
    " div:first-child{height:2px}</style>"
    "<body><section class=p><div id=a></div><div id=b></div><div id=c><span id=k></span></div><i id=e></i>"
    "<b id=f></b></section>"
    "<script>var a = document.getElementById('a'), b = document.getElementById('b'), c = document.getElementById('c'),"
    " e = document.getElementById('e'), f = document.getElementById('f'), k = document.getElementById('k');</script></body>";

// Rows build on each other, and each offset read needs layout brought up to date. While b has
// class x, c is 30 wide; with k on, c also matches div:has(> .on), which has equal specificity and
// stands later, so 50 wins until k is cleared. Removing a makes b the first child, so its height
// goes from 5 to 2.
const Case SIBLING_CASES[] = {
    {"[a.offsetWidth, b.offsetWidth, a.offsetHeight, b.offsetHeight].join()", "10,10,2,5"},
    {"a.style.width = '40px'; a.offsetWidth", "40"},
    {"a.className = 'x'; [b.offsetWidth, c.offsetWidth, e.offsetWidth].join()", "30,10,7"},
    {"a.className = ''; b.className = 'x'; [b.offsetWidth, c.offsetWidth].join()", "10,30"},
    {"k.className = 'on'; [c.offsetWidth, f.offsetWidth].join()", "50,9"},
    {"k.className = ''; [c.offsetWidth, f.offsetWidth].join()", "30,0"},
    {"a.remove(); [b.offsetHeight, b.offsetWidth].join()", "2,10"},
};

// A sibling combinator alone: a removal moves what it selects.
const char* const ADJACENT =
    "<!doctype html><style>body{margin:0} div{width:10px;height:5px} .x + div{width:30px}</style>"
    "<body><div id=a class=x></div><div id=b></div>"
    "<script>var a = document.getElementById('a'), b = document.getElementById('b');</script></body>";
// a keeps its class while out of the tree, so putting it back makes b 30 wide again without any
// class change.
const Case ADJACENT_CASES[] = {
    {"b.offsetWidth", "30"},
    {"a.remove(); b.offsetWidth", "10"},
    {"document.body.insertBefore(a, b); b.offsetWidth", "30"},
};

TEST(CssStyle, LiveCopySeesSiblingPositionalAndHasStyle) {
    LaidOut p;
    ASSERT_TRUE(p.load(SIBLINGS));
    ASSERT_TRUE(p.attach(800, 600));
    run_cases(p, SIBLING_CASES, sizeof SIBLING_CASES / sizeof SIBLING_CASES[0]);
    LaidOut q;
    ASSERT_TRUE(q.load(ADJACENT));
    ASSERT_TRUE(q.attach(800, 600));
    run_cases(q, ADJACENT_CASES, sizeof ADJACENT_CASES / sizeof ADJACENT_CASES[0]);
}

// The shell's own page, brought up to date by the page driver's incremental update on each read.
struct Shown;
// The flush hook takes no argument, so it finds its page here. There is one slot, so only one
// Shown can be in use at a time.
Shown* g_shown = nullptr;

struct Shown : page_bed::Page {
    page::Built built{};
    // The sheet's bytes are kept because build() runs again from flush(), after the buffer they
    // were copied from is freed.
    std::string ua;
    uint64_t fulls = 0;
    bool build() {
        // The document is handed over before the build; show() checks afterwards that the page
        // holds this same one.
        page::page_dokument_vorgeben(driver::run_document(run));
        return page::page_build(run, nullptr, 0, reinterpret_cast<const uint8_t*>(ua.data()), ua.size(), nullptr,
                                nullptr, 0, 800, 600, tamrel_app::page_fonts(), nullptr, built);
    }
    // The order matters: the sheet is filled in before build() reads it, and g_shown is set before
    // the hook is registered, since flush() dereferences it unchecked. Page mode goes on last,
    // when a built page exists; a failed build sets neither hook nor mode.
    bool show() {
        Buf b;
        mem::buf_init(b);
        tamrel_app::ua_sheet(b);
        ua.assign(reinterpret_cast<const char*>(b.ptr), b.len);
        mem::buf_free(b);
        if (!build()) return false;
        g_shown = this;
        domjs::geo_flush_setzen(&flush);
        domjs::c074_geo_mode(domjs::GEO_PAGE);
        return page::page_dokument() == host().main_document;
    }
    // Tries the incremental update first, with the same 800 by 600 view as build(). On UPD_FULL
    // the page is built anew from the same document and sheet.
    static void flush() {
        Shown& s = *g_shown;
        double height = 0;
        Box* root = nullptr;
        gc::GcVec* order = nullptr;
        const uint32_t r = page::page_update(s.run, tamrel_app::page_fonts(), nullptr, 0, &height, &root, 800, 600, &order);
        if (r == page::UPD_FULL) {
            s.fulls++;
            (void)s.build();
        }
    }
    // Mode and hook are withdrawn before g_shown is cleared and before the base class goes, so a
    // geometry read during teardown cannot reach flush() with a null or dead page.
    ~Shown() {
        domjs::c074_geo_mode(domjs::GEO_OFF);
        domjs::geo_flush_setzen(nullptr);
        g_shown = nullptr;
    }
};

// Attribute and class-list changes reach the page's selectors too.
TEST(CssStyle, PageModeSeesAttributeAndClassChanges) {
    Shown p;
    ASSERT_TRUE(p.load(SIBLINGS));
    ASSERT_TRUE(p.show());
    // The four checks change style by different ways in: setAttribute, classList, removeAttribute
    // and the style attribute's text. They build on each other: x must leave a for b to return to
    // 10, and leave b for c to do so.
    EXPECT_EQ(p.eval("a.setAttribute('class', 'x'); [b.offsetWidth, e.offsetWidth].join()"), "30,7");
    EXPECT_EQ(p.eval("a.classList.remove('x'); b.classList.add('x'); [b.offsetWidth, c.offsetWidth].join()"), "10,30");
    EXPECT_EQ(p.eval("b.removeAttribute('class'); c.offsetWidth"), "10");
    EXPECT_EQ(p.eval("a.setAttribute('style', 'width: 44px'); a.offsetWidth"), "44");
}

TEST(CssStyle, PageModeSeesSiblingPositionalAndHasStyle) {
    Shown p;
    ASSERT_TRUE(p.load(SIBLINGS));
    ASSERT_TRUE(p.show());
    run_cases(p, SIBLING_CASES, sizeof SIBLING_CASES / sizeof SIBLING_CASES[0]);
}

TEST(CssStyle, PageModeSeesASiblingCombinatorAfterRemoval) {
    Shown p;
    ASSERT_TRUE(p.load(ADJACENT));
    ASSERT_TRUE(p.show());
    run_cases(p, ADJACENT_CASES, sizeof ADJACENT_CASES / sizeof ADJACENT_CASES[0]);
}

// Page mode without selectors that reach other elements: a mark stays on the changed element.
TEST(CssStyle, PageModeMarksReachOnlyWhatTheRulesNeed) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<!doctype html><body><div id=a></div><div id=b></div></body>"));
    page::sib_combinators = page::pos_pseudos = page::has_pseudo = 0;
    domjs::c074_geo_mode(domjs::GEO_PAGE);
    Elem* body = nullptr;
    Document* doc = p.host().main_document;
    // Takes the first element in tree order whose first child is a childless element with a next
    // sibling. The checks below need only that shape: a parent with two adjacent children.
    for (Elem* e = api::dom_first_elem(doc); e; e = api::dom_next_elem(e, doc))
        if (!body && e->first_child && node::node_is_elem(e->first_child) && e->first_child->next_sibling &&
            !e->first_child->first_child)
            body = e;
    ASSERT_NE(body, nullptr);
    Node* a = body->first_child;
    Node* b = a->next_sibling;
    // Marks add up over calls, so they are cleared on all nodes before the exact comparisons.
    for (Node* n = doc; n; n = api::dom_next(n, doc)) n->marks = 0;
    domjs::page_mark_style(p.host(), a);
    EXPECT_EQ(a->marks, 0x3u);
    EXPECT_EQ(b->marks, 0u);
    EXPECT_EQ(body->marks, 0x18u);
    domjs::page_mark_style(p.host(), b);
    EXPECT_EQ(b->marks, 0x3u);
    domjs::page_mark_children(p.host(), body);
    // The mask leaves out the 0x18 that the style marks put on the parent. A change of children
    // adds 0x6; without combinators in the rules, 0x1 stays clear.
    EXPECT_EQ(body->marks & 0x7u, 0x6u);
    page::sib_combinators = 1;
    for (Node* n = doc; n; n = api::dom_next(n, doc)) n->marks = 0;
    domjs::page_mark_style(p.host(), a);
    // Even with combinators a style mark gives the parent 0x18 alone; it is the change of children
    // that now adds 0x1 as well, 0x7 instead of 0x6.
    EXPECT_EQ(body->marks, 0x18u);
    domjs::page_mark_children(p.host(), body);
    EXPECT_EQ(body->marks & 0x7u, 0x7u);
    page::has_pseudo = 1;
    domjs::page_mark_text(p.host(), a);
    // With :has() in the rules, a change of children can alter what an ancestor matches, so it
    // marks the document; a text mark on the same node does not.
    EXPECT_EQ(doc->marks & 0x1u, 0u);
    domjs::page_mark_children(p.host(), a);
    EXPECT_EQ(doc->marks & 0x1u, 0x1u);
    // These flags are globals that outlive the page. Left at 0, they would narrow the marking for
    // later tests in the same process.
    page::sib_combinators = page::pos_pseudos = page::has_pseudo = 1;
    domjs::c074_geo_mode(domjs::GEO_OFF);
}

TEST(CssStyle, LengthAndItemListEachNameOnce) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // A repeated name is listed once, at its last place: color stands first and fourth in the
    // text, yet comes after width. Pieces without a colon, junk and top, are not counted, so the
    // length is 3. An index past the end gives an empty string, and indexes wrap at 32 bits:
    // 4294967296 + 1 becomes 1, which is color.
    const Case cases[] = {
        {"[s.length, s.item(0)].join('|')", "0|"},
        {"s.cssText = 'COLOR: red; width: 1px; junk; color: blue; --A: 1; top'; [s.length, s.item(0), s.item(1),"
         " s.item(2), s.item(3), s.item(-1 >>> 0)].join('|')",
         "3|width|color|--A||"},
        {"s.item(4294967296 + 1)", "color"},
        {"var t = new Array(300001).join('a:b;x:y;'); s.cssText = t; [s.length, s.item(1)].join()", "2,x"},
        {"try { s.item() } catch (e) { e.constructor.name }", "TypeError"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
