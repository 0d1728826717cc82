// getComputedStyle over a laid-out page, the text of computed values (numbers, colours, lengths,
// keywords, grid track lists), and CSS.escape and CSS.supports, all from script.
#include "bindings/live_bed.h"
#include "bindings/page_bed.h"
#include "bindings/web/web.h"

namespace {

using live_bed::LaidOut;

// Drives the script-facing style functions by evaluating small scripts in a page and comparing the
// text of the result with a wanted string. Most tests are tables of script and wanted text passed
// to run_cases, which evaluates them in order in one page, so globals and style changes made by
// one row are still there for the next. The computed-style tests share the PAGE markup and must
// load it and then attach it before any value can be read. The number, colour and calc writers are
// called directly from C++ and checked through the byte buffer of the web state.
struct Case {
    const char* script;
    const char* want;
};

// Takes the row count separately because the array arrives here as a plain pointer; callers work
// it out with sizeof on the real array.
void run_cases(page_bed::Page& p, const Case* cases, size_t n) {
    // EXPECT_EQ does not stop the loop, so later rows still run after a mismatch. When a row that
    // declares a variable fails, look at it first, since the rows after it may fail as a
    // consequence. The script is printed to identify the row.
    for (size_t i = 0; i < n; i++) EXPECT_EQ(p.eval(cases[i].script), cases[i].want) << cases[i].script;
}

const char* const PAGE =
    "<!doctype html><style>body{margin:0}"
    " #a{margin:10px;width:50%;max-width:none;line-height:1.5;opacity:0.5;z-index:3;position:relative;"
    "    color:rgba(255,0,0,0.5);background-color:#00ff0080;font-size:16px;padding-left:0.125px}"
    " #b{display:none;width:auto;line-height:normal;color:currentcolor;background-color:transparent}"
    " #c{width:calc(8px + 50%);height:calc(-4px - 12.5%);visibility:hidden;display:inline-block}"
    " #g{display:grid;grid-template-columns:[x] 100px [y] 50px 33.333px [end];grid-auto-rows:minmax(auto, 1fr)}"
    " #p{position:absolute;top:2.999px;left:-0.5px;display:flex;clip-path:circle(50%);clip-rule:evenodd}"
    " #p::before{content:'x';width:30px}"
    "</style><body><div id=a></div><div id=b></div><div id=c></div><div id=g><i></i></div><div id=p></div>"
    "<script>var a = document.getElementById('a'), b = document.getElementById('b'),"
    " c = document.getElementById('c'), g = document.getElementById('g'), p = document.getElementById('p');"
    "function cs(e, k) { return getComputedStyle(e)[k]; }</script></body>";

// Expects computed rather than used values: the width of a stays 50% instead of turning into
// pixels, line-height 1.5 stays a bare number, and calc() keeps its pixel and percent parts.
// Colours do change form: #00ff0080 has alpha 128 of 255 and reads as 0.5, and currentcolor on b
// resolves to the inherited black.
TEST(WebComputed, ValuesOfALaidOutPage) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    // Attaching comes after loading and is what makes values available;
    // WithoutALivePageEveryValueIsEmpty shows the same call answering empty strings on a page that
    // was only loaded. ASSERT ends the test here, as the rows would be meaningless without it.
    ASSERT_TRUE(p.attach(800, 600));
    static const Case C[] = {
        {"cs(a, 'marginTop')", "10px"},
        {"cs(a, 'width')", "50%"},
        {"cs(a, 'maxWidth')", "none"},
        {"cs(a, 'lineHeight')", "1.5"},
        {"cs(a, 'opacity')", "0.5"},
        {"cs(a, 'zIndex') + ' ' + cs(b, 'zIndex')", "3 auto"},
        {"cs(a, 'position') + ' ' + cs(p, 'position')", "relative absolute"},
        {"cs(a, 'color')", "rgba(255, 0, 0, 0.5)"},
        {"cs(a, 'backgroundColor')", "rgba(0, 255, 0, 0.5)"},
        {"cs(a, 'fontSize')", "16px"},
        {"cs(a, 'paddingLeft')", "0.13px"},
        {"cs(a, 'display') + ' ' + cs(b, 'display') + ' ' + cs(c, 'display') + ' ' + cs(p, 'display')",
         "block none inline-block flex"},
        {"cs(b, 'width') + ' ' + cs(b, 'lineHeight')", "auto normal"},
        {"cs(b, 'color') + ' ' + cs(b, 'backgroundColor')", "rgb(0, 0, 0) rgba(0, 0, 0, 0)"},
        {"cs(c, 'width') + ' ' + cs(c, 'height')", "calc(8px + 50%) calc(-4px - 12.5%)"},
        {"cs(c, 'visibility') + ' ' + cs(a, 'visibility')", "hidden visible"},
        {"cs(p, 'top') + ' ' + cs(p, 'left')", "3px -0.5px"},
        {"cs(p, 'clipPath') + '|' + cs(p, 'clipRule') + '|' + cs(p, 'clip')", "circle(50%)|evenodd|auto"},
        {"cs(a, 'clipPath') + ' ' + cs(a, 'clipRule')", "none nonzero"},
        // The properties the declaration lists without a value.
        {"['float', 'clear', 'boxSizing', 'overflow', 'textAlign', 'whiteSpace', 'flexDirection', 'flexWrap']"
         ".map(function (k) { return '[' + cs(a, k) + ']'; }).join('')",
         "[][][][][][][][]"},
    };
    run_cases(p, C, sizeof C / sizeof C[0]);
}

// Covers the two sources of track text: a laid-out grid answers sizes in pixels, while an element
// that is not a grid answers its declared list. In both, minmax(auto, X) shortens to X, so
// minmax(auto, 1fr) reads 1fr and minmax(auto, auto) reads auto.
TEST(WebComputed, GridTrackLists) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    static const Case C[] = {
        // Laid out: the used sizes with the line names between them.
        {"cs(g, 'gridTemplateColumns')", "[x] 100px [y] 50px 33.33px [end]"},
        {"cs(g, 'gridAutoRows')", "1fr"},
        {"cs(g, 'gridAutoColumns') + ' ' + cs(a, 'gridTemplateColumns')", "none none"},
    };
    run_cases(p, C, sizeof C / sizeof C[0]);
    // Declared forms, read from elements of a page that is not a grid (no used sizes).
    static const Case D[] = {
        {"'repeat(2, 1fr)'", "repeat(2, 1fr)"},
        {"'[a] 100px repeat(2, 1fr) [c]'", "[a] 100px repeat(2, 1fr) [c]"},
        {"'repeat(auto-fill, 100px)'", "repeat(auto-fill, 100px)"},
        {"'repeat(auto-fit, minmax(10px, 1fr))'", "repeat(auto-fit, minmax(10px, 1fr))"},
        {"'minmax(auto, 1fr)'", "1fr"},
        {"'minmax(auto, auto)'", "auto"},
        {"'fit-content(200px)'", "fit-content(200px)"},
        {"'minmax(min-content, max-content) 25%'", "minmax(min-content, max-content) 25%"},
        {"'calc(10px + 50%)'", "calc(10px + 50%)"},
        {"'repeat(auto-fill, auto)'", "none"},
    };
    // In this table the script field holds a quoted script string, not a whole script, which lets
    // it be pasted in as the right side of an assignment.
    for (const Case& d : D) {
        // A fresh div is used for each round so that a refused value cannot leave the previous one
        // behind: repeat(auto-fill, auto) is not accepted and has to read none. The div must be
        // appended before cs is called, because a detached element answers empty text.
        const std::string s = std::string("var e = document.createElement('div'); e.style.gridTemplateColumns = ") +
                              d.script + "; e.style.gridAutoColumns = " + d.script +
                              "; document.body.appendChild(e); cs(e, 'gridTemplateColumns')";
        EXPECT_EQ(p.eval(s), d.want) << d.script;
    }
    // The global e still refers to the div from the last round, which was given repeat(auto-fill,
    // auto) for both properties.
    EXPECT_EQ(p.eval("cs(e, 'gridAutoColumns')"), "none");  // auto-fill is no grid-auto-columns value
}

// Checks the declaration as an object: its 47 names sit at indexes 0 to 46, by item, by bracket
// and by iteration. Beyond the end, item(47) gives an empty string and d[47] gives undefined,
// which join() also prints as nothing. The index is cut toward zero, so -0.5 finds display while
// -1 finds nothing.
TEST(WebComputed, TheDeclaration) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    // The first row stores the declaration in d and later rows reuse it, so that row has to stay
    // first. getPropertyValue wants the exact dashed lower-case name; zIndex works as a property
    // of d but not as an argument here. Rows with try rely on eval answering the value of the last
    // statement run, including one inside the catch block.
    static const Case C[] = {
        {"var d = getComputedStyle(a); d.length", "47"},
        {"[d.item(0), d.item(46), d.item(47), d.item(-1), d.item(-0.5), d.item('0'), d.item(NaN)].join()",
         "display,clip,,,display,display,"},
        {"[d[0], d[46], d[47], d.values].join()", "display,clip,,"},
        {"var names = [...d]; names.length + ' ' + names[4] + ' ' + names[46]", "47 z-index clip"},
        {"d.zIndex === d['z-index'] && d['z-index'] === d.getPropertyValue('z-index')", "true"},
        {"['zIndex', 'Z-INDEX', ' z-index', '--x', 'nonsense'].map(function (k) { return '[' + "
         "d.getPropertyValue(k) + ']'; }).join('')",
         "[][][][][]"},
        {"Object.keys(d).length + ' ' + Object.keys(CSS).length", "0 0"},
        {"try { d.getPropertyValue.call({}, 'width') } catch (e) { e.constructor.name + ': ' + e.message }",
         "TypeError: not a CSSStyleDeclaration"},
        {"[null, {}, undefined, 5].map(function (v) { try { getComputedStyle(v); return 'no' } catch (e) {"
         " return e.message } }).join('|')",
         "getComputedStyle needs an element|getComputedStyle needs an element|getComputedStyle needs an "
         "element|getComputedStyle needs an element"},
        {"try { getComputedStyle() } catch (e) { e.message }", "getComputedStyle needs an element"},
        // Only elements: a text node, an event or the document are no element.
        {"[document.createTextNode('x'), new Event('x'), document].map(function (v) { try { getComputedStyle(v);"
         " return 'no' } catch (e) { return e.constructor.name } }).join()",
         "TypeError,TypeError,TypeError"},
        {"try { d.item({ valueOf: function () { throw new Error('boom') } }) } catch (e) { e.message }", "boom"},
        // A pseudo-element argument answers the element's own values.
        {"getComputedStyle(p, '::before').width + ' ' + getComputedStyle(p, '::before').position", "auto absolute"},
    };
    run_cases(p, C, sizeof C / sizeof C[0]);
}

// Follows one page through changes to inline style, sheets and the tree, reading values straight
// after each change with no explicit refresh in the script.
TEST(WebComputed, LiveUpdatesAndDetachedElements) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    // Row order matters: d is taken while the width is still 50%, then read again after the change
    // to 120px. The added sheet wins over the first #b rule because it has the same specificity
    // and comes later. Removing c empties even the declaration dd taken before the removal, and
    // appending c again brings inline-block back.
    static const Case C[] = {
        {"var d = getComputedStyle(a); d.width", "50%"},
        // A declaration kept across a change answers the new value after the next refresh.
        {"a.style.width = '120px'; getComputedStyle(a).width + ' ' + d.width", "120px 120px"},
        {"a.className = 'x'; a.style.display = 'inline-flex'; cs(a, 'display')", "inline-flex"},
        // The declaration is live: a read after a change sees it without a new call.
        {"a.style.display = 'table'; d.display + ' ' + d.getPropertyValue('display')", "table table"},
        {"var s = document.createElement('style'); s.textContent = '#b { display: block; width: 7px }';"
         " document.head.appendChild(s); cs(b, 'display') + ' ' + cs(b, 'width')",
         "block 7px"},
        // Detached and never-attached elements have no computed style.
        {"var n = document.createElement('div'); n.style.width = '5px'; '[' + cs(n, 'width') + ']' + "
         "getComputedStyle(n).length",
         "[]47"},
        {"var dd = getComputedStyle(c); c.remove(); '[' + cs(c, 'display') + '][' + dd.display + ']'", "[][]"},
        {"document.body.appendChild(c); cs(c, 'display')", "inline-block"},
    };
    run_cases(p, C, sizeof C / sizeof C[0]);
}

// A style element fires load once for its insertion; replacing its text restyles the page but adds
// no second event.
TEST(WebComputed, StyleElementsGetOneLoadEvent) {
    LaidOut p;
    ASSERT_TRUE(p.load(PAGE));
    ASSERT_TRUE(p.attach(800, 600));
    // Reading a colour first shows the value from the page's own sheet, so the later red is known
    // to come from the inserted one.
    EXPECT_EQ(p.eval("cs(a, 'color')"), "rgba(255, 0, 0, 0.5)");
    // The order inside the expression counts: cs is evaluated before loads, so the event must have
    // been delivered by the time the style read returns.
    EXPECT_EQ(p.eval("var loads = 0, s = document.createElement('style'); s.textContent = '#a { color: red }';"
                     " s.addEventListener('load', function () { loads++; }); document.head.appendChild(s);"
                     " cs(a, 'color') + ' ' + loads"),
              "rgb(255, 0, 0) 1");
    // s and loads live on from the previous eval. Reading twice shows that a repeated read neither
    // changes the colour nor fires load again.
    EXPECT_EQ(p.eval("s.textContent = '#a { color: blue }'; cs(a, 'color') + ' ' + cs(a, 'color') + ' ' + loads"),
              "rgb(0, 0, 255) rgb(0, 0, 255) 1");
}

// Uses the plain page bed with no attach. Even an inline width of 10px reads as empty, yet the
// declaration still reports its 47 names.
TEST(WebComputed, WithoutALivePageEveryValueIsEmpty) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<div id=a style='width:10px'></div>"));
    EXPECT_EQ(p.eval("var d = getComputedStyle(document.getElementById('a')); '[' + d.width + ']' + d.length"),
              "[]47");
}

TEST(WebComputed, NumberAndColourText) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<p>"));
    // The page is loaded just to get a web state whose byte buffer the writers can use.
    webjs::WebState& w = p.m->web;
    struct N {
        double v;
        uint32_t unit;
        const char* want;
    };
    // In the unit field 0 adds nothing, 1 adds px and 2 adds %, without scaling the number: one
    // third with unit 2 is 0.33%. Ties round away from zero (0.125 gives 0.13), a carry reaches
    // the whole part (9.996 gives 10), trailing zeros are dropped, and negative zero prints
    // without a sign.
    static const N NUMS[] = {{0, 0, "0"},        {0, 1, "0px"},      {12, 1, "12px"},   {-0.5, 0, "-0.5"},
                             {10.1, 0, "10.1"},  {0.125, 0, "0.13"}, {2.999, 0, "3"},   {9.996, 0, "10"},
                             {0.004, 0, "0"},    {1.0 / 3, 2, "0.33%"}, {0.05, 0, "0.05"}, {-0.0, 0, "0"}};
    for (const N& n : NUMS) {
        // The comparison takes the whole buffer, so it is emptied first to leave no text from the
        // previous round.
        mem::buf_clear(w.bytes);
        webjs::num_into(w, n.unit, n.v);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.bytes.ptr), w.bytes.len), n.want) << n.v;
    }
    struct C {
        uint32_t argb;
        const char* want;
    };
    // Alpha gets two decimals when they lead back to the same byte, otherwise three. 0x1A is 26:
    // 0.1 times 255 is 25.5, which rounds to 26, so 0.1 is enough. 0x19 is 25, which 0.1 would
    // miss, hence 0.098. Full alpha switches to the rgb() form.
    static const C COLS[] = {{0xFFFF0000, "rgb(255, 0, 0)"},        {0x00000000, "rgba(0, 0, 0, 0)"},
                             {0x80000000, "rgba(0, 0, 0, 0.5)"},    {0x40000000, "rgba(0, 0, 0, 0.25)"},
                             {0xBF000000, "rgba(0, 0, 0, 0.75)"},   {0x1A000000, "rgba(0, 0, 0, 0.1)"},
                             {0x19000000, "rgba(0, 0, 0, 0.098)"},  {0x01000000, "rgba(0, 0, 0, 0.004)"},
                             {0xFE010203, "rgba(1, 2, 3, 0.996)"}};
    for (const C& c : COLS) {
        mem::buf_clear(w.bytes);
        webjs::color_into(w, c.argb);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.bytes.ptr), w.bytes.len), c.want) << c.argb;
    }
    struct K {
        double px, pct;
        const char* want;
    };
    // A part that is zero is left out, and calc() appears when both remain; with both zero the
    // text is 0px. A negative percentage becomes a minus operator and a positive number, as in 8px
    // - 3%.
    static const K CALC[] = {{0, 0, "0px"}, {0, 25, "25%"}, {8, -3, "calc(8px - 3%)"}, {10, 0, "10px"}};
    for (const K& k : CALC) {
        mem::buf_clear(w.bytes);
        webjs::calc_into(w, k.px, k.pct);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.bytes.ptr), w.bytes.len), k.want);
    }
    // Codes past the keyword tables.
    EXPECT_EQ(p.eval("1"), "1");
    Result<uint64_t> d = webjs::disp_text(p.m->realm, 18), q = webjs::pos_text(p.m->realm, 9);
    // The value of a Result is meaningful only after ok, so this has to stop the test before the
    // lengths are read.
    ASSERT_TRUE(d.ok() && q.ok());
    EXPECT_EQ(val::str_len(d.value), 6u);  // "inline"
    EXPECT_EQ(val::str_len(q.value), 6u);  // "static"
}

// Backslashes are doubled for C++, and the script's own string literal then reads what is left. A
// wanted text such as "\\30 a" is therefore a backslash, the hex code 30, a space and a. The space
// ends the escape; without it the a would be taken as another hex digit.
TEST(WebCss, Escape) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<p>"));
    // A digit is escaped at the start or right after a single leading hyphen, so -1 changes but a0
    // and --1 do not. A lone hyphen is escaped too. Arguments are turned into strings first: a
    // missing one becomes the text undefined, and a Symbol throws.
    static const Case C[] = {
        {"CSS.escape('')", ""},
        {"CSS.escape('\\0') === '\\uFFFD'", "true"},
        {"CSS.escape('a\\0b\\0') === 'a\\uFFFDb\\uFFFD'", "true"},
        {"CSS.escape('\\x01\\x02\\x1E\\x1F\\x7F')", "\\1 \\2 \\1e \\1f \\7f "},
        {"CSS.escape('0a') + '|' + CSS.escape('9')", "\\30 a|\\39 "},
        {"CSS.escape('a0') + '|' + CSS.escape('-1') + '|' + CSS.escape('--1')", "a0|-\\31 |--1"},
        {"CSS.escape('-') + '|' + CSS.escape('--') + '|' + CSS.escape('-a')", "\\-|--|-a"},
        {"CSS.escape('a b') + '|' + CSS.escape('#id.cls') + '|' + CSS.escape('_x-Y')", "a\\ b|\\#id\\.cls|_x-Y"},
        {"CSS.escape('\\u00e9\\ud83d\\ude00') === '\\u00e9\\ud83d\\ude00'", "true"},
        {"CSS.escape(5) + '|' + CSS.escape()", "\\35 |undefined"},
        {"try { CSS.escape(Symbol()) } catch (e) { e.constructor.name }", "TypeError"},
    };
    run_cases(p, C, sizeof C / sizeof C[0]);
}

// Two arguments are tested as a property and a value, one argument as a declaration or condition.
// The forms differ on !important: it is refused in a two-argument value but accepted inside a
// bracketed declaration.
TEST(WebCss, Supports) {
    page_bed::Page p;
    ASSERT_TRUE(p.load("<p>"));
    // An unknown bracketed term counts as false without spoiling the rest, so joining it by or to
    // a true term gives true. Malformed conditions are false as a whole: and mixed with or without
    // brackets, not without a following space, or a trailing semicolon. Very deep nesting also
    // answers false, even when balanced, and the row with 100000 opening brackets must return an
    // answer instead of exhausting the stack.
    static const Case C[] = {
        {"CSS.supports('display', 'flex')", "true"},
        {"CSS.supports('DISPLAY', 'flex')", "true"},
        {"CSS.supports('display', 'nonsense')", "false"},
        {"CSS.supports('colour', 'red')", "false"},
        {"CSS.supports('color', 'red') + ' ' + CSS.supports('color', 'bogus')", "true false"},
        {"CSS.supports('--anything', 'x')", "true"},
        {"CSS.supports('display', '')", "false"},
        {"CSS.supports('display', 'flex !important')", "false"},
        {"CSS.supports('width', 'var(--w)')", "true"},
        {"CSS.supports('margin', '0 auto')", "true"},
        {"CSS.supports('grid-area', '1 / 2') + ' ' + CSS.supports('grid-area', '1 / 2 / 3 / 4 / 5')", "true false"},
        {"CSS.supports('grid-template', 'inherit') + ' ' + CSS.supports('grid-column', 'span 2')", "true true"},
        {"CSS.supports()", "false"},
        // One argument: a bare declaration or a condition.
        {"CSS.supports('display: flex')", "true"},
        {"CSS.supports('display: nonsense')", "false"},
        {"CSS.supports('(display: flex)')", "true"},
        {"CSS.supports('(display: flex !important)')", "true"},
        {"CSS.supports('not (display: nonsense)')", "true"},
        {"CSS.supports('not (display: flex)')", "false"},
        {"CSS.supports('(display: flex) and (color: red)')", "true"},
        {"CSS.supports('(display: flex) and (color: bogus)')", "false"},
        {"CSS.supports('(display: bogus) or (color: red)')", "true"},
        {"CSS.supports('(display: flex) and (color: red) or (width: 1px)')", "false"},
        {"CSS.supports('((display: flex)) and (not ((color: bogus)))')", "true"},
        {"CSS.supports('(display: flex) and')", "false"},
        {"CSS.supports('not(display: flex)')", "false"},
        {"CSS.supports('(unknown stuff)') + ' ' + CSS.supports('(unknown stuff) or (color: red)')", "false true"},
        {"CSS.supports('func(x) or (color: red)')", "true"},
        {"CSS.supports('(display: flex);')", "false"},
        {"CSS.supports('((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((display: flex)"
         "))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))')",
         "false"},
        {"CSS.supports(Array(100001).join('(') + 'a: b')", "false"},
        {"try { CSS.supports(Symbol()) } catch (e) { e.constructor.name }", "TypeError"},
    };
    run_cases(p, C, sizeof C / sizeof C[0]);
}

}  // namespace
