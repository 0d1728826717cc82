// Style sheets from script: document.styleSheets, the sheets of style and link elements,
// constructed sheets, the rule lists and rules, insertRule and deleteRule with their errors, and
// edits and the disabled flag as the laid-out page shows them.
#include <chrono>
#include <string>

#include "bindings/dom/dom_kanal.h"
#include "bindings/live_bed.h"
#include "bindings/page_bed.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"
#include "page/live.h"
#include "page/page.h"
#include "page/page_update.h"
#include "paint/painter.h"

namespace {

const char* const PAGE =
    "<!doctype html><style id=s>#a { width: 30px } p, i  { color : red }</style>"
    "<link id=l rel=stylesheet href='x.css'><link id=alt rel=icon href='i.png'><link id=e rel=stylesheet>"
    "<style id=empty></style><svg><style id=v>b{}</style></svg>"
    "<body><div id=a></div><div id=b></div>"
    "<script>var s = document.getElementById('s').sheet, l = document.getElementById('l');</script></body>";

using live_bed::LaidOut;

struct Case {
    const char* script;
    const char* want;
};

void run_cases(page_bed::Page& p, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(p.eval(cases[i].script), cases[i].want) << cases[i].script;
}

TEST(Sheets, DocumentSheetsAndOwners) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    const Case cases[] = {
        // style, the stylesheet link, the empty style; not the icon, the link without href or SVG's style
        {"var a = document.styleSheets; [a.length, a.item(0) === s, a[1] === l.sheet, a[2].cssRules.length].join()",
         "3,true,true,0"},
        {"document.styleSheets !== document.styleSheets && document.styleSheets[0] === document.styleSheets[0]",
         "true"},
        {"[document.getElementById('alt').sheet, document.getElementById('e').sheet, document.getElementById('v').sheet,"
         " document.getElementById('a').sheet].join()",
         ",,,"},
        {"s === document.getElementById('s').sheet && s.ownerNode === document.getElementById('s')", "true"},
        {"[a.item(-1), a.item(3), a.item(NaN), a.item(1e300), a.item('1') === a[1]].join()", ",,,,true"},
        {"[s.type, s.href, s.title, s.parentStyleSheet, s.media.length, JSON.stringify(s.media.mediaText)].join()",
         "text/css,,,,0,\"\""},
        {"[Object.prototype.toString.call(s), Object.prototype.toString.call(a), String(s.cssRules),"
         " Object.prototype.toString.call(s.cssRules[0])].join()",
         "[object CSSStyleSheet],[object StyleSheetList],[object CSSRuleList],[object CSSStyleRule]"},
        // A link's sheet keeps its address as written and has no rules.
        {"var ls = l.sheet; l.setAttribute('href', 'y.css'); [ls.href, ls.cssRules.length, ls.ownerNode === l,"
         " l.sheet === ls].join()",
         "x.css,0,true,true"},
        {"try { new StyleSheetList(); 'no' } catch (e) { e instanceof TypeError }", "true"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(Sheets, RulesAndTheirTexts) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    const Case cases[] = {
        {"var r = s.cssRules; [r.length, r.item(0).selectorText, r[1].selectorText, r[1].cssText].join('|')",
         "2|#a|p, i|p, i { color : red; }"},
        {"[s.cssRules[0] !== s.cssRules[0], s.cssRules[0].parentStyleSheet === s, s.rules.length, s.cssRules[0].type].join()",
         "true,true,2,1"},
        {"var r0 = s.cssRules[0]; r0.selectorText = 'b'; [r0.selectorText, r0.style.cssText].join('|')", "#a|width: 30px"},
        {"s.insertRule('@media screen { b { top: 1px } }', 2); var m = s.cssRules[2]; [m.type, m.selectorText].join()",
         "1,screen"},
        // Members on the wrong receiver answer undefined and throw nothing.
        {"var d = Object.getOwnPropertyDescriptor(CSSStyleSheet.prototype, 'cssRules');"
         " [d.get.call({}), CSSStyleSheet.prototype.insertRule.call({}, 'b{}')].join()",
         ","},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(Sheets, InsertAndDeleteWithTheirErrors) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    const Case cases[] = {
        {"[s.insertRule('b { top: 0 }', 2), s.cssRules.length, s.cssRules[2].selectorText].join()", "2,3,b"},
        {"try { s.insertRule('u {}', 4) } catch (e) { [e.name, e.message, e instanceof DOMException].join() }",
         "IndexSizeError,insertRule: Index hinter der letzten Reg,true"},
        {"[s.insertRule('q {}'), s.insertRule('q2 {}', -5), s.insertRule('q3 {}', NaN), s.cssRules[0].selectorText].join()",
         "0,0,0,q3"},
        {"var out = []; for (const t of ['', 'a{} b{}', 'a', '}']) try { s.insertRule(t, 0); out.push('ok') }"
         " catch (e) { out.push(e.name) } out.join()",
         "SyntaxError,SyntaxError,SyntaxError,SyntaxError"},
        {"var n = s.cssRules.length; s.deleteRule(); [s.cssRules.length === n - 1, s.cssRules[0].selectorText].join()",
         "true,q2"},
        {"var es = document.getElementById('empty').sheet; try { es.deleteRule(0) } catch (e) { [e.name, e.message].join() }",
         "IndexSizeError,deleteRule: Index hinter der letzten Reg"},
        {"try { s.insertRule({ toString() { throw 7 } }) } catch (e) { e }", "7"},
        // A new text of the element gives the same sheet the new rules, and drops the edits.
        {"var el = document.getElementById('s'); el.textContent = 'i { top: 0 }';"
         " [el.sheet === s, s.cssRules.length, s.cssRules[0].selectorText].join()",
         "true,1,i"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(Sheets, ConstructedSheets) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    const Case cases[] = {
        {"var c = new CSSStyleSheet(); [c.cssRules.length, c.ownerNode, c.href, c instanceof CSSStyleSheet].join()",
         "0,,,true"},
        {"c.replaceSync('a { top: 1px }'); [c.cssRules.length, c.cssRules[0].cssText].join('|')", "1|a { top: 1px; }"},
        {"var got; c.replace('b{}').then(x => got = x === c); 0", "0"},
        {"[got, c.cssRules[0].selectorText].join()", "true,b"},
        {"c.replaceSync(); c.cssRules[0] && c.cssRules[0].selectorText", "undefined"},
        {"try { s.replaceSync('b{}') } catch (e) { [e.name, e.message].join() }",
         "NotAllowedError,replace nur an konstruierbaren Blaettern"},
        {"var why; s.replace('b{}').catch(e => why = e.name); 0", "0"},
        {"[why, s.cssRules.length].join()", "NotAllowedError,2"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(Sheets, DisabledFlag) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval("s.disabled"), "false");
    EXPECT_EQ(p.eval("s.disabled = 1; [s.disabled, s.cssRules.length].join()"), "true,2");
    EXPECT_EQ(p.eval("s.disabled = ''; s.disabled"), "false");
    // The element's disabled and its sheet's agree both ways; a link without a sheet has none.
    EXPECT_EQ(p.eval("var el = document.getElementById('s'); el.disabled = true; [s.disabled, el.disabled].join()"),
              "true,true");
    EXPECT_EQ(p.eval("s.disabled = false; el.disabled"), "false");
    EXPECT_EQ(p.eval("var e = document.getElementById('e'); e.disabled = true; [e.disabled, e.sheet].join()"), "false,");
}

// What the page shows: an inserted rule, a deleted one, and a disabled sheet switched off and on.
TEST(Sheets, EditsAndDisabledReachTheLaidOutPage) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    const Case cases[] = {
        {"var a = document.getElementById('a'), b = document.getElementById('b'); a.offsetWidth", "30"},
        {"s.insertRule('#b { width: 12px; height: 4px }', 0); [b.offsetWidth, b.offsetHeight].join()", "12,4"},
        {"s.disabled = true; [a.offsetWidth, b.offsetWidth].join()", "784,784"},
        {"s.disabled = false; [a.offsetWidth, b.offsetWidth].join()", "30,12"},
        {"s.deleteRule(0); b.offsetWidth", "784"},
        {"document.getElementById('s').textContent = '#a { width: 7px }'; a.offsetWidth", "7"},
        // A constructed sheet does not style the page.
        {"new CSSStyleSheet().replaceSync('#a { width: 1px }'); a.offsetWidth", "7"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

// The shell's page: the page driver builds the script's document, and after a change the page
// update (or the full build it asks for) shows what the sheets say now.
struct ShownPage : page_bed::Page {
    page::Built built{};
    bool rooted = false;
    ShownPage() { rooted = gc::root_add(&built.order) == 0; }
    ~ShownPage() {
        domjs::c074_geo_mode(domjs::GEO_OFF);
        if (rooted) gc::root_remove(&built.order);
    }
    bool build() {
        static const std::string ua = [] {
            Buf b;
            mem::buf_init(b);
            tamrel_app::ua_sheet(b);
            std::string t(reinterpret_cast<const char*>(b.ptr), b.len);
            mem::buf_free(b);
            return t;
        }();
        domjs::c074_geo_mode(domjs::GEO_PAGE);
        page::page_dokument_vorgeben(driver::run_document(run));
        return page::page_build(run, nullptr, 0, reinterpret_cast<const uint8_t*>(ua.data()), ua.size(), nullptr,
                                nullptr, 0, 200, 100, tamrel_app::page_fonts(), nullptr, built);
    }
    // Brings the page up to date as the shell's live step does: the update, else a full build.
    bool update() {
        double h = 0;
        Box* root = nullptr;
        gc::GcVec* order = nullptr;
        const uint32_t r = page::page_update(run, tamrel_app::page_fonts(), nullptr, 0, &h, &root, 200, 100, &order);
        if (r == page::UPD_FULL) return build();
        if (root) built.root = root;
        return true;
    }
    // The red, green and blue of the pixel at x, y.
    std::string pixel(int x, int y) {
        Painter p;
        painter::painter_new(&p);
        EXPECT_TRUE(painter::painter_init(p, 200, 100));
        (void)page::page_paint(built.root, tamrel_app::page_fonts(), p, 0xFFFFFFFFu, 200, 100);
        const Canvas& c = painter::painter_canvas(p);
        const uint8_t* px = c.pixels + (uint64_t(y) * 200 + uint64_t(x)) * 4;
        std::string out = std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]);
        painter::painter_free(p);
        return out;
    }
};

TEST(Sheets, EditsAndDisabledReachTheShownPage) {
    ShownPage p;
    ASSERT_TRUE(p.load("<!doctype html><style id=s>body { background: rgb(255, 0, 0) }</style><body>"
                       "<script>var s = document.getElementById('s').sheet;</script>"));
    ASSERT_TRUE(p.build());
    EXPECT_EQ(p.pixel(150, 80), "255,0,0");
    const Case steps[] = {
        {"s.disabled = true", "255,255,255"},
        {"s.disabled = false", "255,0,0"},
        {"s.insertRule('body { background: rgb(0, 0, 255) }', 1)", "0,0,255"},
        {"s.deleteRule(1)", "255,0,0"},
        {"document.getElementById('s').textContent = 'body { background: rgb(0, 255, 0) }'", "0,255,0"},
    };
    for (const Case& c : steps) {
        (void)p.eval(c.script);
        ASSERT_TRUE(p.update()) << c.script;
        EXPECT_EQ(p.pixel(150, 80), c.want) << c.script;
    }
}

// Hostile sizes end in bounded time: many insertions, and one very long rule. Appending finds the
// place at once; an insertion at the front moves the rules behind it.
TEST(Sheets, HostileSizes) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p.eval("var c = new CSSStyleSheet(); for (let i = 0; i < 100000; i++) c.insertRule('.c' + i + ' {}', i);"
                     " for (let i = 0; i < 100000; i++) s.insertRule('.d' + i + ' { top: 0 }', i + 2);"
                     " [c.cssRules.length, c.cssRules[99999].selectorText, s.cssRules[100001].selectorText].join()"),
              "100000,.c99999,.d99999");
    EXPECT_EQ(p.eval("var f = new CSSStyleSheet(); for (let i = 0; i < 10000; i++) f.insertRule('.f' + i + ' {}');"
                     " f.cssRules[0].selectorText"),
              ".f9999");
    EXPECT_EQ(p.eval("var big = 'x'.repeat(1000000); s.insertRule('.' + big + ' { top: 0 }', 0);"
                     " [s.cssRules[0].selectorText.length, s.cssRules[0].cssText.length].join()"),
              "1000001,1000013");
    // Blocks left open to the end of the text close there, however deep.
    EXPECT_EQ(p.eval("s.insertRule('.a { top: ' + '('.repeat(1000000) + ' }', 0)"), "0");
    EXPECT_EQ(p.eval("s.deleteRule(0); s.deleteRule(0); s.cssRules.length"), "100002");
    const auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(secs, 20.0);
}

}  // namespace
