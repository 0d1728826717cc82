// Page driver: a page built and painted with every slice budget and with input served during
// its breaths gives the same pixels; presentational attributes are parsed, never CSS text; the
// user-agent sheet's defaults; sheet decoding; the command line's parsers and the image dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "css/cascade_style.h"
#include "paint/display_build.h"
#include "paint/painter.h"
#include "paint/stack.h"
#include "html/api.h"
#include "image/png.h"
#include "layout/build.h"
#include "page/page.h"
#include "page/page_update.h"
#include "platform/sys.h"
#include "foundation/args.h"
#include "loading/page_fonts.h"
#include "loading/page_text.h"
#include "loading/ua_data.h"

#include "page_fixture.h"

namespace {

std::string file(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

using fixture::ua_text;

struct Rendered {
    std::vector<uint8_t> pixels;
    std::string text;
    bool built = false;
};

// A whole run as the command line makes it: build, then paint into a fresh painter.
struct PageRun {
    ParseRun run;
    page::Built built{};
    PageRun() {
        EXPECT_EQ(gc::heap_init(nullptr), 0u);
        EXPECT_EQ(node::types_init(), 0u);
        driver::run_new(run);
        EXPECT_TRUE(driver::run_init(run));
    }
    ~PageRun() {
        driver::run_tree_release(run);
        driver::run_free(run);
    }
    bool build(const std::string& html, double w = 320, double h = 240, const std::string& css = "") {
        std::string ua = ua_text();
        const uint8_t* sheets[1] = {reinterpret_cast<const uint8_t*>(css.data())};
        uint64_t lens[1] = {css.size()};
        return page::page_build(run, reinterpret_cast<const uint8_t*>(html.data()), html.size(),
                                reinterpret_cast<const uint8_t*>(ua.data()), ua.size(), sheets, lens, css.empty() ? 0 : 1,
                                w, h, tamrel_app::page_fonts(), nullptr, built);
    }
    Rendered render(const std::string& html, int w = 320, int h = 240) {
        Rendered r;
        r.built = build(html, w, h);
        Painter p;
        painter::painter_new(&p);
        EXPECT_TRUE(painter::painter_init(p, w, h));
        (void)page::page_paint(built.root, tamrel_app::page_fonts(), p, 0xFFFFFFFFu, w, h);
        const Canvas& c = painter::painter_canvas(p);
        r.pixels.assign(c.pixels, c.pixels + c.byte_size);
        painter::painter_free(p);
        Buf t;
        mem::buf_init(t);
        tamrel_app::page_text(built.root, t);
        r.text.assign(reinterpret_cast<const char*>(t.ptr), t.len);
        mem::buf_free(t);
        return r;
    }
    Elem* elem(const char* id) {
        Names& names = driver::run_names(run);
        uint32_t attr = names::names_find_bytes(names, reinterpret_cast<const uint8_t*>("id"), 2);
        Document* doc = page::page_dokument();
        for (Elem* e = api::dom_first_elem(doc); e; e = api::dom_next_elem(e, doc)) {
            Chain* c = build::attr_chain(e, attr, node::NS_NONE);
            if (!c) continue;
            std::string s;
            for (uint64_t i = 0; i < node::chain_len(c); i++) s += char(node::chain_at(c, i));
            if (s == id) return e;
        }
        return nullptr;
    }
    Style* style(const char* id) {
        uint64_t v = 0;
        Elem* e = elem(id);
        if (!e || !gc::map_get(page::page_kept_styles(), reinterpret_cast<uint64_t>(e), &v)) return nullptr;
        return reinterpret_cast<Style*>(v);
    }
};

const char* const kPage =
    "<!DOCTYPE html><style>body{font-family:sans-serif} .c{background:#3a6;color:white;padding:6px;"
    "border:2px solid #135;border-radius:5px} .f{float:right;width:60px;height:40px;background:#c63}</style>"
    "<h1>Heading</h1><div class=f></div><p>Some text that wraps over a few lines of the page, long enough to "
    "need more than one slice of rows when painted.</p><div class=c>A box</div>"
    "<ul><li>one<li>two<li>three</ul><p style='margin-top:60px'>Last line</p>";

// ---- Slices and breaths

uint64_t g_breath = 0;
uint64_t g_every = 1;
uint64_t g_served = 0;
uint64_t g_refused = 0;
PageRun* g_run = nullptr;

uint64_t input_every_nth() { return (++g_breath % g_every) == 0; }

// The serve hook tries everything it must never be able to start, and collects.
void serve() {
    g_served++;
    vorrang::vorrang_quittieren();  // the input is taken, as the shell's fast path does
    gc::collect();
    page::Built b{};
    if (!page::page_build(g_run->run, reinterpret_cast<const uint8_t*>("<p>x"), 4, nullptr, 0, nullptr, nullptr, 0,
                          100, 100, nullptr, nullptr, b))
        g_refused++;
    Painter p;
    painter::painter_new(&p);
    if (painter::painter_init(p, 16, 16) && page::page_paint(nullptr, nullptr, p, 0xFFFFFFFFu, 16, 16) == 0)
        g_refused++;
    painter::painter_free(p);
}

TEST(PageSlices, SamePixelsAtEveryBudgetAndWithInputServed) {
    PageRun run;
    g_run = &run;
    page::page_atem_setzen(vorrang::vorrang_atem);
    page::page_scheibe_budget(0);
    Rendered whole = run.render(kPage);
    ASSERT_TRUE(whole.built);
    // Something was drawn: not every pixel is white.
    uint64_t ink = 0;
    for (uint64_t i = 0; i + 3 < whole.pixels.size(); i += 4) ink += whole.pixels[i] != 255 || whole.pixels[i + 1] != 255;
    EXPECT_GT(ink, 1000u);
    EXPECT_NE(whole.text.find("Heading"), std::string::npos);

    struct Case {
        uint64_t budget;
        uint64_t every;  // 0: no input
    } cases[] = {{1, 0}, {page::SCHEIBE_SHELL_US, 0}, {1, 1}, {1, 3}, {1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "budget " << c.budget << " input every " << c.every);
        page::page_scheibe_budget(c.budget);
        g_breath = 0;
        g_every = c.every ? c.every : 1;
        g_served = 0;
        g_refused = 0;
        vorrang::vorrang_wartet_hook = c.every ? input_every_nth : nullptr;
        vorrang::vorrang_bedien_hook = c.every ? serve : nullptr;
        uint64_t breaths = page::page_scheibe_n();
        Rendered r = run.render(kPage);
        EXPECT_TRUE(r.built);
        EXPECT_TRUE(r.pixels == whole.pixels);
        EXPECT_EQ(r.text, whole.text);
        if (c.budget == 1) {
            EXPECT_GT(page::page_scheibe_n(), breaths + 4);  // the paint alone breathes per slice
        }
        if (c.every) {
            EXPECT_GT(g_served, 0u);
            EXPECT_EQ(g_refused, 2 * g_served);
        }
    }
    vorrang::vorrang_wartet_hook = nullptr;
    vorrang::vorrang_bedien_hook = nullptr;
    page::page_scheibe_budget(0);
    g_run = nullptr;
}

// Effects the render pages lack: rotated and skewed boxes across slice edges, shadows, outlines,
// rounded borders, opacity, clip shapes and mask gradients.
const char* const kEffectsPage =
    "<!DOCTYPE html><style>body{font-family:sans-serif;margin:8px} div{margin:14px 30px}"
    ".r{width:120px;height:50px;background:#48c;border:3px solid #124;border-radius:9px;transform:rotate(17deg)}"
    ".k{width:90px;height:40px;background:#c84;transform:skewX(-20deg) rotate(-33deg);outline:3px dotted #333;"
    "outline-offset:2px}"
    ".s{width:140px;height:30px;background:#fff;box-shadow:4px 6px 9px 2px rgba(0,0,0,.5);border-radius:6px 2px}"
    ".o{width:100px;height:40px;background:#6a4;opacity:.6;transform:rotate(8deg) scale(1.2)}"
    ".c{width:110px;height:60px;background:#a46;clip-path:circle(closest-side at 40% 50%)}"
    ".m{width:110px;height:60px;background:#46a;-webkit-mask-image:linear-gradient(to right,black,transparent)}"
    ".i{width:120px;height:40px;background:#fff;border:2px solid #333;border-radius:7px;"
    "box-shadow:inset 3px 4px 6px 1px #c00} .n{margin:0;padding:3px;box-shadow:0 0 2px #000}"
    "</style><div class=r>Rotated text</div><div class=k></div><div class=s>Shadow</div><div class=o>Faded</div>"
    "<div class=i></div><div class=n><div class=n><div class=n>Nested</div></div></div>"
    "<div class=c></div><div class=m></div><div class=r style='transform:rotate(-61deg)'>Turned a long way round</div>"
    "<p style='font-size:30px;line-height:1'>Descending y g</p>";

// Text at a half-pixel baseline whose glyphs recur along the page: the glyph cache's masks must
// not depend on which slice drew a glyph first.
const char* const kGlyphOrderPage =
    "<!DOCTYPE html><style>html{font:16px/1 ahem} body{margin:8px} #o{overflow:hidden;margin-top:10px}"
    "#ok{margin-top:20px;height:10px;margin-bottom:15px} #ab{position:absolute;left:300px;top:20px}"
    "#abf{float:left;width:30px;height:50px} #rp{position:relative;top:10%;left:5%;height:10px;width:50px}"
    "#ibw{display:inline-block;width:50%} #ibm{display:inline-block} #flp{float:left;width:25%;height:10px}"
    "#flm{float:left;min-width:100px;height:10px} #sh{float:left} #sh p{margin:0}</style>"
    "<div id=o><div id=ok></div></div><div id=ab><div id=abf></div></div><div id=rp></div>"
    "<div><span id=ibw>aa bb</span><span id=ibm>aaa bbbb ccccc dddddd eeeeeee ffffffff ggggggggg hhhhhhhhhh "
    "iiiiiiiiiii jjjjjjjjjjjj kkkkk</span></div><div><div id=flp></div><div id=flm></div></div>"
    "<div id=sh><p>aaa bb <span>c</span></p><p>dddd</p></div>";

std::vector<std::string> render_pages() {
    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::directory_iterator("tests/layout/pages"))
        if (e.path().extension() == ".html") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    paths.push_back("pages/article.html");
    return paths;
}

// The page built last, painted slice by slice of the given height as the page driver paints
// (one surface, no shift, the background once).
std::vector<uint8_t> paint_in_slices(Box* root, int64_t w, int64_t h, int64_t slice) {
    std::vector<uint8_t> out;
    Painter p;
    painter::painter_new(&p);
    EXPECT_TRUE(painter::painter_init(p, w, h));
    painter::painter_set_font(p, tamrel_app::page_fonts());
    static gc::GcVec* ops = nullptr;
    static DisplayList* list = nullptr;
    static bool rooted = false;
    if (!rooted) rooted = gc::root_add(&ops) == 0 && gc::root_add(&list) == 0;
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ops = v.status ? nullptr : v.value;
    if (ops && stack::ops_context(root, ops) == 0) {
        canvas::canvas_clear(painter::painter_canvas(p), display::canvas_farbe(root, 0xFFFFFFFFu));
        for (int64_t y0 = 0; y0 < h; y0 += slice) {
            const int64_t y1 = y0 + slice < h ? y0 + slice : h;
            Result<DisplayList*> l = display::build_display_list_slice(root, ops, 0xFFFFFFFFu, y0 == 0, double(w), double(h),
                                                                       double(y0), double(y1), 0.0, double(h));
            list = l.status ? nullptr : l.value;
            EXPECT_NE(list, nullptr);
            if (list) painter::painter_run(p, list);
        }
        const Canvas& c = painter::painter_canvas(p);
        out.assign(c.pixels, c.pixels + c.byte_size);
    }
    ops = nullptr, list = nullptr;
    painter::painter_free(p);
    return out;
}

// Every render test page painted in slices, by the budgeted driver and by slices of fixed
// heights, gives exactly the pixels of one whole pass.
TEST(PageSlices, RenderPagesSlicedEqualOneWholePass) {
    PageRun run;
    std::vector<std::pair<std::string, std::string>> pages;
    // Under the collector's stress run (a collection at every allocation) every page costs
    // seconds: a sample of the pages there, all of them in the plain run.
    const bool stressed = std::getenv("TAMREL_GC_STRESS") != nullptr;
    const std::vector<std::string> paths = render_pages();
    for (size_t i = 0; i < paths.size(); i++)
        if (!stressed || i % 8 == 0) pages.push_back({paths[i], file(paths[i].c_str())});
    pages.push_back({"effects", kEffectsPage});
    pages.push_back({"glyph order", kGlyphOrderPage});
    const int W = 400, H = 420;
    int passed = 0, failed = 0;
    for (const auto& [name, html] : pages) {
        ASSERT_FALSE(html.empty()) << name;
        page::page_scheibe_budget(0);
        Rendered whole = run.render(html, W, H);
        ASSERT_TRUE(whole.built) << name;
        bool same = true;
        page::page_scheibe_budget(1);
        Rendered budgeted = run.render(html, W, H);
        if (budgeted.pixels != whole.pixels) {
            same = false;
            ADD_FAILURE() << name << ": a slice budget of 1 us paints other pixels";
        }
        for (int64_t slice : {1, 7, 16, 64, 150}) {
            std::vector<uint8_t> px = paint_in_slices(run.built.root, W, H, slice);
            if (px != whole.pixels) {
                same = false;
                int64_t first = -1;
                for (size_t i = 0; i < px.size() && i < whole.pixels.size(); i++)
                    if (px[i] != whole.pixels[i]) {
                        first = int64_t(i / 4);
                        break;
                    }
                ADD_FAILURE() << name << ": slices of " << slice << " rows differ first at pixel (" << first % W << ", "
                              << first / W << ")";
            }
        }
        (same ? passed : failed)++;
    }
    page::page_scheibe_budget(0);
    printf("%d passed, %d failed\n", passed, failed);
}

// Box shadows as CSS paints them: an inset shadow above the box's background and inside its
// padding box, and a shadow colour var() whose property is initial taking its fallback.
TEST(PageShadows, InsetAboveBackgroundAndInitialVariable) {
    PageRun run;
    page::page_scheibe_budget(0);
    Rendered r = run.render(
        "<!DOCTYPE html><style>body{margin:0} #i{margin:20px;width:100px;height:60px;background:#fff;"
        "border:4px solid #00f;box-shadow:inset 0 0 0 10px #f00}"
        "#v{--a:initial;margin:20px;width:50px;height:20px;box-shadow:0 0 0 10px var(--a, transparent)}</style>"
        "<div id=i></div><div id=v></div>");
    ASSERT_TRUE(r.built);
    auto px = [&](int x, int y) {
        const uint8_t* p = &r.pixels[size_t(y * 320 + x) * 4];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    };
    EXPECT_EQ(px(22, 50), 0x0000FFu);  // the border
    EXPECT_EQ(px(30, 50), 0xFF0000u);  // the shadow, over the white background
    EXPECT_EQ(px(50, 50), 0xFFFFFFu);  // the background beyond the spread
    EXPECT_EQ(px(15, 50), 0xFFFFFFu);  // nothing outside the box
    for (int x = 5; x < 100; x++) EXPECT_EQ(px(x, 120), 0xFFFFFFu) << x;  // #v at y 108..128: no shadow
}

// Text of an inline box that is positioned or forms a stacking context paints above its own
// background (the yellow box holds dark glyphs), also inside a blend layer; an inline's opacity
// reaches its text.
TEST(PagePaint, InlineBoxesPaintTheirTextAboveTheirBackgroundAndWithTheirOpacity) {
    PageRun run;
    page::page_scheibe_budget(0);
    const char* spans[] = {"position:relative", "position:relative;z-index:1", "mix-blend-mode:multiply",
                           "position:relative;top:5px"};
    for (const char* css : spans) {
        Rendered r = run.render(std::string("<div style='font:30px sans-serif;color:#000'>aa <span style='") + css +
                                ";background:#ff0'>HELLO</span> bb</div>");
        int64_t x0 = 320, y0 = 240, x1 = -1, y1 = -1;
        auto px = [&](int64_t x, int64_t y) { return &r.pixels[size_t((y * 320 + x) * 4)]; };
        for (int64_t y = 0; y < 240; y++)
            for (int64_t x = 0; x < 320; x++) {
                const uint8_t* p = px(x, y);
                if (p[0] == 255 && p[1] == 255 && p[2] == 0) {  // yellow
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            }
        ASSERT_GE(x1, x0) << css;
        uint64_t dark = 0;
        for (int64_t y = y0; y <= y1; y++)
            for (int64_t x = x0; x <= x1; x++) dark += px(x, y)[0] < 64 && px(x, y)[1] < 64;
        EXPECT_GT(dark, 50u) << css;
    }
    Rendered r = run.render("<div style='font:30px sans-serif;color:#000'><span style='opacity:.3'>HELLO</span></div>");
    uint32_t darkest = 255;
    for (size_t i = 0; i < r.pixels.size(); i += 4) darkest = std::min<uint32_t>(darkest, r.pixels[i + 1]);
    EXPECT_LT(darkest, 200u);  // drawn
    EXPECT_GT(darkest, 170u);  // at 0.3 over white
}

// Many positioned inline boxes in one paragraph, each painting its own text, and a deep nest of
// them: painted in time linear in their number (a generous limit).
TEST(PagePaint, ManyPositionedInlinesPaintInLinearTime) {
    PageRun run;
    if (gc::stress()) GTEST_SKIP() << "a timing test: meaningless when every allocation collects";
    page::page_scheibe_budget(page::SCHEIBE_SHELL_US);
    std::string flat = "<p>", deep = "<p>";
    for (int i = 0; i < 5000; i++) flat += "<span style='position:relative'>x</span> ";
    for (int i = 0; i < 2000; i++) deep += "<span style='position:relative'>y ";
    for (const std::string* html : {&flat, &deep}) {
        const uint64_t t0 = sys::now_us();
        Rendered r = run.render(*html, 800, 600);
        EXPECT_TRUE(r.built);
        EXPECT_LT(sys::now_us() - t0, 20000000u);
        uint64_t ink = 0;
        for (size_t i = 0; i < r.pixels.size(); i += 4) ink += r.pixels[i] < 128;
        EXPECT_GT(ink, 1000u) << "the text is painted";
    }
    page::page_scheibe_budget(0);
}

TEST(PageSlices, EnvironmentValues) {
    uint64_t saved = page::scheibe_budget;
    page::umgebung_werte("2500", nullptr);
    EXPECT_EQ(page::scheibe_budget, 2500u);
    page::umgebung_werte("x12", nullptr);
    EXPECT_EQ(page::scheibe_budget, 0u);
    page::umgebung_werte("99999999999999999999999", nullptr);
    EXPECT_EQ(page::scheibe_budget, UINT64_MAX);
    page::scheibe_budget = saved;
}

// ---- Presentational attributes

std::string hex(uint32_t argb) {
    char b[16];
    std::snprintf(b, sizeof b, "%06x", argb & 0xFFFFFF);
    return b;
}

TEST(PagePraes, LegacyColours) {
    struct Case {
        const char* in;
        const char* out;  // null: failure
    } cases[] = {
        {"red", "ff0000"},         {" NaVy ", "000080"}, {"#0f8", "00ff88"},    {"#ff0000", "ff0000"},
        {"transparent", nullptr},  {"", nullptr},            {"   ", nullptr},      {"chucknorris", "c00000"},
        {"#abcd", "abcd00"},       {"fff", "0f0f0f"},        {"red;position:fixed;inset:0", "ed0000"},
        {"#1234567890abc", "1267ab"},  // padded to 15 digits: components of 5, cut to 2
        {"00ff00", "00ff00"},      {"zz", "000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::vector<uint32_t> u(c.in, c.in + std::strlen(c.in));
        uint32_t argb = 0;
        bool ok = page::legacy_color(u.data(), u.size(), &argb);
        EXPECT_EQ(ok, c.out != nullptr);
        if (ok && c.out) {
            EXPECT_EQ(hex(argb), c.out);
        }
    }
}

TEST(PagePraes, DimensionsAndColoursBecomeDeclarations) {
    PageRun run;
    page::page_scheibe_budget(0);
    ASSERT_TRUE(run.build(
        "<body text=navy bgcolor='#00ff00'>"
        "<div id=inj bgcolor='red;position:fixed;inset:0'>a</div>"
        "<div id=quote bgcolor='red\"' style='color:blue;height:20px'>b</div>"
        "<font id=f color=red>c</font><p id=p color=red>d</p>"
        "<img id=i1 width=120 height='50%'><img id=i2 width=' 12.5'><img id=i3 width=abc>"
        "<div id=d width=100>e</div><div id=pr bgcolor=blue style='background-color:yellow'>g</div>"));
    auto bg = [&](const char* id) { return hex(run.style(id)->colors[cascade::COLOR_BACKGROUND]); };
    for (const char* id : {"inj", "quote", "f", "p", "pr"}) ASSERT_NE(run.style(id), nullptr) << id;
    // The whole attribute is one colour; nothing of it is a property.
    EXPECT_EQ(bg("inj"), "ed0000");
    EXPECT_EQ(run.style("inj")->position, 0u);
    // A quote in an attribute cannot run into the style attribute.
    EXPECT_EQ(hex(run.style("quote")->colors[cascade::COLOR_TEXT]), "0000ff");
    EXPECT_EQ(bg("quote"), "0ed000");
    EXPECT_EQ(hex(run.style("f")->colors[cascade::COLOR_TEXT]), "ff0000");
    EXPECT_EQ(hex(run.style("p")->colors[cascade::COLOR_TEXT]), "000080");  // inherited from body text=navy
    EXPECT_EQ(bg("pr"), "ffff00");                     // the style attribute wins
}

TEST(PagePraes, ReplacedDimensions) {
    PageRun run;
    page::page_scheibe_budget(0);
    ASSERT_TRUE(run.build("<div style='width:400px'><img id=i1 width=120 height='50%'><img id=i2 width=' 12.5'>"
                          "<img id=i3 width=abc><div id=d width=100>e</div></div>"));
    Style* i1 = run.style("i1");
    Style* i2 = run.style("i2");
    Style* i3 = run.style("i3");
    Style* d = run.style("d");
    ASSERT_TRUE(i1 && i2 && i3 && d);
    constexpr uint32_t W = 12, H = 13;  // length slots of width and height
    EXPECT_EQ(i1->lengths[W], 120);
    EXPECT_EQ(i1->units[W], cascade::UNIT_PX);
    EXPECT_EQ(i1->units[H], cascade::UNIT_PCT);
    EXPECT_EQ(i2->lengths[W], 12.5);  // the dimension rules skip leading blanks and read fractions
    EXPECT_EQ(i3->units[W], cascade::UNIT_AUTO);
    EXPECT_EQ(d->units[W], cascade::UNIT_AUTO);  // not a replaced element
}

// An outer svg's percentage width or height is a hint every author rule overrides, however
// weak; a plain number is no declaration (it is the natural size), nor is a nested svg's.
TEST(PagePraes, SvgPercentageSizesAreHintsBelowAuthorRules) {
    PageRun run;
    page::page_scheibe_budget(0);
    ASSERT_TRUE(run.build("<style>* { width: auto } .h { height: 7px }</style>"
                          "<svg id=a width='50%' height='25% '><svg id=n height='10%'/></svg>"
                          "<svg id=b class=h height='50%' width=40></svg>"));
    Style* a = run.style("a");
    Style* n = run.style("n");
    Style* b = run.style("b");
    ASSERT_TRUE(a && n && b);
    constexpr uint32_t W = 12, H = 13;
    EXPECT_EQ(a->units[W], cascade::UNIT_AUTO);  // the universal rule wins over the hint
    EXPECT_EQ(a->units[H], cascade::UNIT_PCT);
    EXPECT_EQ(a->lengths[H], 25);
    EXPECT_EQ(n->units[H], cascade::UNIT_AUTO);
    EXPECT_EQ(b->units[H], cascade::UNIT_PX);
    EXPECT_EQ(b->lengths[H], 7);
    EXPECT_EQ(b->units[W], cascade::UNIT_AUTO);
}

// ---- User-agent sheet

TEST(PageUa, SheetTextAndDefaults) {
    Buf b;
    mem::buf_init(b);
    ua_data::ua_bytes(b);
    EXPECT_EQ(b.len, ua_data::UA_BYTES);
    mem::buf_free(b);
    EXPECT_EQ(ua_text().size(), tamrel_app::UA_SHEET_BYTES);
    EXPECT_NE(ua_text().find("1.17em }input,"), std::string::npos);

    PageRun run;
    page::page_scheibe_budget(0);
    ASSERT_TRUE(run.build("<head id=hd><title>t</title></head><body id=b><h1 id=h1>x</h1><h2 id=h2>y</h2>"
                          "<p id=p>z</p><script id=s>1</script><ul id=ul><li id=li>i</ul><b id=bo>b</b>"
                          "<div hidden id=hid>h</div></body>"));
    struct Case {
        const char* id;
        double margin_top;
        double font_size;
    } cases[] = {{"b", 8, 16}, {"h1", 0.67 * 32, 32}, {"h2", 0.83 * 24, 24}, {"p", 16, 16}, {"ul", 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Style* s = run.style(c.id);
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->font_size, c.font_size, 1e-6);
        EXPECT_NEAR(s->lengths[0], c.margin_top, 1e-3);
    }
    EXPECT_EQ(run.style("ul")->lengths[7], 40);
    EXPECT_EQ(run.style("bo")->weight, 700u);
    for (const char* hidden : {"hd", "s", "hid"}) {
        SCOPED_TRACE(hidden);
        ASSERT_NE(run.style(hidden), nullptr);
        EXPECT_EQ(run.style(hidden)->display, run.style("hid")->display);
    }
    EXPECT_NE(run.style("hd")->display, run.style("p")->display);
    // Nothing of head or script reaches the box tree.
    Buf t;
    mem::buf_init(t);
    tamrel_app::page_text(run.built.root, t);
    std::string text(reinterpret_cast<const char*>(t.ptr), t.len);
    mem::buf_free(t);
    EXPECT_EQ(text.find('t'), std::string::npos);
    EXPECT_EQ(text.find('1'), std::string::npos);
}

// ---- Sheets

TEST(PageSheets, IllFormedBytesBecomeReplacementCharacters) {
    const uint8_t bytes[] = {'a', 0xC3, '(', 0xE2, 0x82, 'b', 0xF0, 0x9F, 0x98, 0x80};
    CpBuf out;
    mem::cp_init(out);
    page::decode_bytes(bytes, sizeof bytes, out);
    std::vector<uint32_t> got(out.ptr, out.ptr + out.len);
    mem::cp_free(out);
    std::vector<uint32_t> want = {'a', 0xFFFD, '(', 0xFFFD, 'b', 0x1F600};
    EXPECT_EQ(got, want);

    // A rule after ill-formed bytes still applies.
    PageRun run;
    page::page_scheibe_budget(0);
    ASSERT_TRUE(run.build("<p id=p>x</p>", 320, 240, std::string("/*\xff\xfe*/ p { color: #123456 }")));
    EXPECT_EQ(hex(run.style("p")->colors[cascade::COLOR_TEXT]), "123456");
}

// A style element applies on screen unless its media list names only other media types, as with
// linked sheets; queries with features are not evaluated there.
TEST(PageSheets, StyleElementMediaAttribute) {
    struct Case {
        const char* media;
        bool applies;
    } cases[] = {{"print", false},          {"only print", false},
                 {"PRINT", false},          {"speech", false},
                 {"print,", false},         {" print , tty ", false},
                 {"", true},                {"screen", true},
                 {"all", true},             {"not print", true},
                 {"print, screen", true},   {"only screen and (min-width: 600px)", true},
                 {"(max-width: 400px)", true}, {"print,,print", true}};
    PageRun run;
    page::page_scheibe_budget(0);
    for (const Case& c : cases) {
        std::string html = std::string("<style>p { color: #111111 }</style><style media='") + c.media +
                           "'>p { color: #222222 }</style><p id=p>x</p>";
        ASSERT_TRUE(run.build(html)) << c.media;
        EXPECT_EQ(hex(run.style("p")->colors[cascade::COLOR_TEXT]), c.applies ? "222222" : "111111") << c.media;
    }
    ASSERT_TRUE(run.build("<style>p { color: #111111 }</style><style>p { color: #333333 }</style><p id=p>x</p>"));
    EXPECT_EQ(hex(run.style("p")->colors[cascade::COLOR_TEXT]), "333333");
}

// ---- Kept page helpers

// A page of many elements of one class keeps one Style for them, not one each; an element with a
// style attribute or another class has its own, with its own colour.
TEST(PageStyles, ElementsOfOneClassShareOneStyle) {
    fixture::Page pg;
    std::string html = "<style>.c { color: #123456 } .d { color: #654321 }</style><p>";
    for (int i = 0; i < 500; i++) html += "<i class=c>x</i> ";
    html += "<i id=own class=c style='color: #ff0000'>y</i><i id=other class=d>z</i>";
    ASSERT_TRUE(pg.build(html));
    std::vector<const Style*> styles;
    std::vector<Box*> st{pg.built.root};
    uint64_t elems = 0;
    while (!st.empty()) {
        Box* b = st.back();
        st.pop_back();
        if (b->kind == box::KIND_INLINE && node::node_as_elem(b->node)) {
            elems++;
            if (std::find(styles.begin(), styles.end(), b->style) == styles.end()) styles.push_back(b->style);
        }
        for (uint64_t i = box::box_kids(b); i-- > 0;) st.push_back(box::box_kid(b, i));
    }
    EXPECT_EQ(elems, 502u);
    EXPECT_EQ(styles.size(), 3u);
    EXPECT_EQ(pg.box_of("own")->style->colors[cascade::COLOR_TEXT], 0xFFFF0000u);
    EXPECT_EQ(pg.box_of("other")->style->colors[cascade::COLOR_TEXT], 0xFF654321u);
}

// The decoded text and the token buffer go back once the tree is built; a second page parses as
// the first did.
TEST(PageBuild, ParseBuffersGoBackAfterTheBuild) {
    fixture::Page pg;
    std::string html = "<p id=a>";
    for (int i = 0; i < 2000; i++) html += "<i class=c>x</i> ";
    ASSERT_TRUE(pg.build(html));
    EXPECT_EQ(driver::run_text(pg.run).ptr, nullptr);
    EXPECT_EQ(tokens::sink_out_ptr(pg.run.sink), nullptr);
    ASSERT_NE(pg.box_of("a"), nullptr);
    EXPECT_EQ(box::box_kids(pg.box_of("a")), 4000u);
    ASSERT_TRUE(pg.build("<p id=a>again"));
    ASSERT_NE(pg.box_of("a"), nullptr);
    EXPECT_EQ(box::box_kids(pg.box_of("a")), 1u);
}

TEST(PageKept, TreeHelpers) {
    EXPECT_EQ(page::roll_hoehe(nullptr, 500), 500);
    EXPECT_EQ(page::count_boxes(nullptr), 0u);
    PageRun run;
    page::page_scheibe_budget(0);
    ASSERT_TRUE(run.build("<div id=a><span id=b>x</span></div><div id=c>y</div>"));
    Elem* a = run.elem("a");
    ASSERT_NE(a, nullptr);
    // From the last node of a subtree the walk ends without leaving it.
    Node* last = a->first_child->first_child;  // the text "x"
    EXPECT_EQ(page::next_in_order(last, a), nullptr);
    EXPECT_EQ(page::next_in_order(a, a), a->first_child);
    EXPECT_TRUE(page::page_relayout_moeglich());
    EXPECT_EQ(page::page_wurzel(), run.built.root);
    EXPECT_EQ(run.built.boxes, page::count_boxes(run.built.root));
    EXPECT_GE(run.built.scroll_h, 240);
    // A page whose root is not displayed builds nothing.
    ASSERT_FALSE(run.build("<html style='display:none'><p>x"));
    EXPECT_EQ(run.built.root, nullptr);
    EXPECT_EQ(run.built.scroll_h, 240);
    EXPECT_EQ(run.built.boxes, 0u);
}

// ---- Command line and image dump

TEST(PageShell, ArgumentsAndValueParsers) {
    const char* argv[] = {"tamrel", "--groesse=", "page.html", "--groesse=800x600", "-", "--x", "1", "out.ppm"};
    ArgBlock a = tamrel_app::args_of(8, argv);
    EXPECT_STREQ(tamrel_app::stellung(a, 1), "page.html");
    EXPECT_STREQ(tamrel_app::stellung(a, 2), "-");
    EXPECT_STREQ(tamrel_app::stellung(a, 4), "out.ppm");
    EXPECT_EQ(tamrel_app::stellung(a, 5), nullptr);
    EXPECT_EQ(tamrel_app::stellung(a, 0), nullptr);
    Buf v;
    mem::buf_init(v);
    ASSERT_TRUE(tamrel_app::schalter(a, "--groesse=", 10, v));  // the empty occurrence does not count
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.ptr), v.len), "800x600");
    EXPECT_FALSE(tamrel_app::schalter(a, "--text=", 7, v));
    EXPECT_EQ(v.len, 0u);
    mem::buf_free(v);

    // Anything but two whole numbers above 0 around one "x" is refused and changes nothing.
    struct Size {
        const char* in;
        bool ok;
        int64_t w, h;
    } sizes[] = {{"800x600", true, 800, 600},   {"800X600", true, 800, 600},
                 {"99999999999999999999999x5", true, INT64_MAX, 5},
                 {"x600", false, 1, 2},         {"800", false, 1, 2},
                 {"800x600x2", false, 1, 2},    {"0x0", false, 1, 2},
                 {"10x0", false, 1, 2},         {"-5x-5", false, 1, 2},
                 {"abc", false, 1, 2},          {"800x", false, 1, 2},
                 {"", false, 1, 2},             {" 800x600", false, 1, 2}};
    for (const Size& s : sizes) {
        int64_t w = 1, h = 2;
        EXPECT_EQ(tamrel_app::zerlege_bxh(s.in, std::strlen(s.in), w, h), s.ok) << s.in;
        EXPECT_EQ(w, s.w) << s.in;
        EXPECT_EQ(h, s.h) << s.in;
    }
    EXPECT_EQ(tamrel_app::zahl_von("1,500", 5), 1500);
    EXPECT_EQ(tamrel_app::zahl_von("1e6", 3), 16);
    EXPECT_EQ(tamrel_app::zahl_von("abc", 3), 0);
}

// The page file: each failure is told apart, and a file over the limit is refused from its size
// before anything is read.
TEST(PageShell, PageFileFailures) {
    const std::string dir = testing::TempDir() + "page_test_files";
    std::filesystem::create_directories(dir);
    const std::string small = dir + "/small.html", big = dir + "/big.html";
    { std::ofstream(small) << "<p>hello</p>"; }
    {
        std::ofstream f(big);
        f << std::string(101, 'x');
    }
    struct Case {
        std::string path;
        uint64_t max;
        tamrel_app::SeiteFehler want;
        uint64_t len;
    } cases[] = {{small, 100, tamrel_app::SEITE_OK, 12},
                 {dir + "/missing.html", 100, tamrel_app::SEITE_FEHLT, 0},
                 {small + "/below", 100, tamrel_app::SEITE_FEHLT, 0},
                 {dir, 100, tamrel_app::SEITE_VERZEICHNIS, 0},
                 {big, 100, tamrel_app::SEITE_ZU_GROSS, 0},
                 {big, 101, tamrel_app::SEITE_OK, 101}};
    for (const Case& c : cases) {
        Buf b;
        mem::buf_init(b);
        EXPECT_EQ(tamrel_app::seite_lesen(c.path.c_str(), b, c.max), c.want) << c.path << " " << c.max;
        EXPECT_EQ(b.len, c.len) << c.path;
        mem::buf_free(b);
    }
    EXPECT_STREQ(tamrel_app::seite_fehler_text(tamrel_app::SEITE_VERZEICHNIS), "the page is a directory");
    // A sparse 2 GiB file is refused at once.
    const std::string huge = dir + "/huge.html";
    { std::ofstream f(huge); }
    std::filesystem::resize_file(huge, uint64_t(2) << 30);
    Buf b;
    mem::buf_init(b);
    EXPECT_EQ(tamrel_app::seite_lesen(huge.c_str(), b, tamrel_app::SEITE_MAX), tamrel_app::SEITE_ZU_GROSS);
    EXPECT_EQ(b.cap, 0u);
    mem::buf_free(b);
    std::filesystem::remove_all(dir);
}

TEST(PageShell, PpmDump) {
    // Red; transparent; half-covered premultiplied green; one row of 3 pixels and 4 bytes of padding.
    const uint8_t px[] = {255, 0, 0, 255, 0, 0, 0, 0, 0, 64, 0, 128, 9, 9, 9, 9};
    std::string path = testing::TempDir() + "page_test.ppm";
    ASSERT_TRUE(png::write_ppm(path.c_str(), px, 3, 1, 16));
    std::string got = file(path.c_str());
    // Composited over white.
    const char want[] = "P6\n3 1\n255\n\xff\x00\x00\xff\xff\xff\x7f\xbf\x7f";
    EXPECT_EQ(got, std::string(want, sizeof want - 1));
    EXPECT_FALSE(png::write_ppm(path.c_str(), px, 0, 1, 8));
    EXPECT_FALSE(png::write_ppm(path.c_str(), px, 3, 1, 8));
    EXPECT_FALSE(png::write_ppm("/nonexistent-dir/x.ppm", px, 2, 1, 8));
    std::remove(path.c_str());
}

// A write that fails half-way (here: a file size limit) leaves the previous image whole and no
// partial file beside it; the target is tried before any work.
TEST(PageShell, FailedPpmWriteKeepsThePreviousImage) {
    const std::string dir = testing::TempDir() + "page_test_ppm";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/out.ppm";
    { std::ofstream(path) << "previous"; }
    EXPECT_EQ(png::ppm_ziel_pruefen(path.c_str()), 0);
    EXPECT_EQ(png::ppm_ziel_pruefen(dir.c_str()), -int64_t(sys::EISDIR_));
    EXPECT_LT(png::ppm_ziel_pruefen((dir + "/none/out.ppm").c_str()), 0);
    std::vector<uint8_t> px(64 * 64 * 4, 255);
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool wrote = png::write_ppm(path.c_str(), px.data(), 64, 64, 64 * 4);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old_limit), 0);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(file(path.c_str()), "previous");
    uint64_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
    // Written whole, the image takes the target's place.
    ASSERT_TRUE(png::write_ppm(path.c_str(), px.data(), 64, 64, 64 * 4));
    EXPECT_EQ(file(path.c_str()).size(), 13u + 64 * 64 * 3);
    std::filesystem::remove_all(dir);
}

}  // namespace

// A page past the tree builder's open-element limit keeps the tree built so far and is shown.
TEST(PageBuild, TreeBuilderLimitStillRenders) {
    PageRun pr;
    std::string html = "<!DOCTYPE html><body>";
    for (int i = 0; i < 520; i++) html += "<div>";
    html += "deep text";
    Rendered r = pr.render(html);
    EXPECT_TRUE(r.built);
    EXPECT_NE(r.text.find("deep text"), std::string::npos);
}

namespace {

// Every breath with the step it came from and when.
std::vector<std::pair<uint32_t, uint64_t>> g_breaths;
void note_breath() { g_breaths.push_back({page::stelle, sys::now_us()}); }

TEST(PageSheets, ABigStyleElementParsesInStepsWithBreathsBetween) {
    std::string css;
    // What the breaths keep is checked under collection by the slices test above; this one is
    // about time, meaningless when every allocation collects.
    if (gc::stress()) GTEST_SKIP() << "a timing test";
    const int rules = 10000;
    for (int i = 0; i < rules; i++)
        css += ".k" + std::to_string(i) + "{color:#" + std::to_string(100000 + i) + ";margin:" + std::to_string(i % 7) +
               "px}\n@media (min-width:1px){.m" + std::to_string(i) + "{padding:1px}}\n";
    const std::string html = "<!doctype html><style>" + css + "</style><p class=k5>f\u00fcnf</p><p class='k" + std::to_string(rules - 1) + " m3'>x";
    PageRun a, b;
    page::page_scheibe_budget(0);
    const Rendered whole = a.render(html);
    ASSERT_TRUE(whole.built);
    // Steps of 100 us: dozens of them even on a fast, quiet host.
    page::page_scheibe_budget(200);
    page::page_atem_setzen(note_breath);
    g_breaths.clear();
    const Rendered sliced = b.render(html);
    page::page_atem_setzen(nullptr);
    page::page_scheibe_budget(0);
    EXPECT_EQ(sliced.pixels, whole.pixels);
    // Parse steps end at the budget: many of them, the typical one far below the 50 ms slice (a
    // loaded test host adds pauses of its own to any of them).
    std::vector<uint64_t> lengths;
    for (size_t i = 1; i < g_breaths.size(); i++)
        if (g_breaths[i].first == 2 && g_breaths[i - 1].first == 2)
            lengths.push_back(g_breaths[i].second - g_breaths[i - 1].second);
    ASSERT_GE(lengths.size(), 10u);
    std::sort(lengths.begin(), lengths.end());
    EXPECT_LT(lengths[lengths.size() / 2], 50000u);
}

// Every box's place, in paint order: what a build's paint-order walk gave.
std::vector<double> order_geometry(const gc::GcVec* order) {
    std::vector<double> g;
    for (uint64_t i = 0; i < gc::vec_len(order); i++) {
        const Box* b = gc::vec_get_ref<Box>(order, i);
        g.insert(g.end(), {b->x, b->y, b->w, b->h});
    }
    return g;
}

// Step code and phase of every breath; every 97th collects.
std::vector<std::pair<uint32_t, uint32_t>> g_steps;
void note_step_collect() {
    g_steps.push_back({page::stelle, page::phase});
    if (g_steps.size() % 97 == 0) gc::collect();
}

// A long page's box build, paint-order walk and paint-op walk end their slices at the budget,
// and a collection at any of those breaths leaves the paint order and the pixels as a whole run
// makes them.
TEST(PageSlices, BoxBuildAndPaintOrderWalksBreatheAndKeepTheirResult) {
    // Under collection stress every allocation collects already, and a page this long takes minutes.
    if (gc::stress()) GTEST_SKIP() << "a long page";
    std::string html = "<!doctype html><style>.f{float:left;width:30px;height:12px;background:#c63}"
                       ".p{position:relative;z-index:2;background:#36c}.z{position:absolute;z-index:-1}</style>";
    for (int i = 0; i < 1500; i++) {
        html += "<div class=" + std::string(i % 5 == 0 ? "f" : i % 7 == 0 ? "p" : "c") + ">Zeile " +
                std::to_string(i) + " <b>fett</b> <span class=z>hinten</span></div>";
    }
    PageRun a, b;
    page::page_scheibe_budget(0);
    const Rendered whole = a.render(html, 320, 240);
    ASSERT_TRUE(whole.built);
    const std::vector<double> whole_order = order_geometry(a.built.order);
    ASSERT_GT(whole_order.size(), 4u * 3000);

    page::page_scheibe_budget(2);
    page::page_atem_setzen(note_step_collect);
    g_steps.clear();
    const Rendered sliced = b.render(html, 320, 240);
    page::page_atem_setzen(nullptr);
    page::page_scheibe_budget(0);
    ASSERT_TRUE(sliced.built);
    EXPECT_TRUE(sliced.pixels == whole.pixels);
    EXPECT_EQ(sliced.text, whole.text);
    EXPECT_TRUE(order_geometry(b.built.order) == whole_order);
    // Breaths inside the steps, not only at their ends: the box tree (6), the paint order (10),
    // and the paint ops, walked before the paint's own phase (5) begins (11).
    auto breaths = [](uint32_t step, bool paint_phase) {
        uint64_t n = 0;
        for (const auto& [stelle, phase] : g_steps) n += stelle == step && (phase == 5) == paint_phase;
        return n;
    };
    EXPECT_GE(breaths(6, false), 3u);
    EXPECT_GE(breaths(10, false), 3u);
    EXPECT_GE(breaths(11, false), 3u);
    EXPECT_GE(g_steps.size(), 97u);  // at least one collection ran during a breath
}

TEST(PagePaint, SlicesNeverEndInsideABackdropRange) {
    const double tops[] = {50, 120, 400}, bottoms[] = {130, 200, 900};
    EXPECT_EQ(page::scheibe_ende(64, 1000, tops, bottoms, 1), 130);   // 50..130: the slice ends at 130
    EXPECT_EQ(page::scheibe_ende(64, 1000, tops, bottoms, 2), 200);   // and 120..200 then holds 130
    EXPECT_EQ(page::scheibe_ende(64, 150, tops, bottoms, 2), 150);    // never past the height
    EXPECT_EQ(page::scheibe_ende(130, 1000, tops, bottoms, 1), 130);  // ending at a range's end is fine
    EXPECT_EQ(page::scheibe_ende(40, 1000, tops, bottoms, 3), 40);
}

TEST(PageBuild, ABuildClearsTheNodeMarksAndTheProbeFindsNoDifference) {
    PageRun r;
    page::page_scheibe_budget(0);
    ASSERT_TRUE(r.build(kPage));
    Elem* first = api::dom_first_elem(page::page_dokument());
    page::mark_restyle(api::dom_next_elem(first, page::page_dokument()));
    page::mark_changed(first);
    EXPECT_TRUE(page::page_marks_pending());
    page::page_probe_setzen(1);
    page::page_quelle_gleich(true);
    ASSERT_TRUE(r.build(kPage));  // the same document again
    page::page_quelle_gleich(false);
    page::page_probe_setzen(0);
    EXPECT_FALSE(page::page_marks_pending());
    Document* doc = page::page_dokument();
    uint64_t marked = 0;
    for (Node* n = doc; n; n = page::next_in_order(n, doc)) marked += n->marks != 0;
    EXPECT_EQ(marked, 0u);
    EXPECT_GT(page::page_zahl(0), 5u);
    EXPECT_EQ(page::page_zahl(7), 0u);  // the index finds what the full scan finds
    EXPECT_EQ(page::page_abw_name_n(), 0u);
}

}  // namespace
