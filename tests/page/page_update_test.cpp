// Keeping the shown page current: every incremental update (class, text, style attribute and
// paint-effect changes) gives the pixels of a full rebuild of the changed document, with the
// damage rectangle covering every changed pixel; the change classes and the restyle walk's reach;
// relayout for a new viewport.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "css/cascade_style.h"
#include "paint/painter.h"
#include "html/api.h"
#include "layout/build.h"
#include "page/live.h"
#include "page/page.h"
#include "page/page_update.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"

#include "page_fixture.h"

namespace {

constexpr int W = 320;
constexpr int H = 240;

using fixture::ua_text;

using Pixels = std::vector<uint8_t>;

Pixels paint(Box* root, int w = W, int h = H) {
    Painter p;
    painter::painter_new(&p);
    EXPECT_TRUE(painter::painter_init(p, w, h));
    (void)page::page_paint(root, tamrel_app::page_fonts(), p, 0xFFFFFFFFu, w, h);
    const Canvas& c = painter::painter_canvas(p);
    Pixels px(c.pixels, c.pixels + c.byte_size);
    painter::painter_free(p);
    return px;
}

// The pixels inside the damage rectangle (rounded out to whole pixels) taken from `fresh`,
// everything else left as `shown` has it: what a repaint of just that rectangle leaves.
Pixels patch(const Pixels& shown, const Pixels& fresh, int w = W, int h = H) {
    Pixels out = shown;
    double x0 = page::page_damage(0), y0 = page::page_damage(1), x1 = page::page_damage(2), y1 = page::page_damage(3);
    if (!(x0 < x1) || !(y0 < y1)) return out;
    int ix0 = x0 < 0 ? 0 : int(x0), iy0 = y0 < 0 ? 0 : int(y0);
    int ix1 = x1 > w ? w : int(x1 + 0.999999), iy1 = y1 > h ? h : int(y1 + 0.999999);
    for (int y = iy0; y < iy1; y++)
        for (int x = ix0; x < ix1; x++)
            for (int k = 0; k < 4; k++) out[(size_t(y) * w + x) * 4 + k] = fresh[(size_t(y) * w + x) * 4 + k];
    return out;
}

uint64_t differing(const Pixels& a, const Pixels& b) {
    uint64_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3];
    return n;
}

struct Page {
    ParseRun run;
    page::Built built{};
    std::string css;
    Page() {
        EXPECT_EQ(gc::heap_init(nullptr), 0u);
        EXPECT_EQ(node::types_init(), 0u);
        driver::run_new(run);
        EXPECT_TRUE(driver::run_init(run));
        page::page_scheibe_budget(0);
        // The rule flags are the build's to compute; every feature on restyles the most.
        page::sib_combinators = page::pos_pseudos = page::has_pseudo = 1;
    }
    ~Page() {
        live_drop();
        driver::run_tree_release(run);
        driver::run_free(run);
    }
    bool build(const std::string& html, const std::string& sheet = "", double w = W, double h = H) {
        css = sheet;
        std::string ua = ua_text();
        const uint8_t* sheets[1] = {reinterpret_cast<const uint8_t*>(css.data())};
        uint64_t lens[1] = {css.size()};
        return page::page_build(run, html.empty() ? nullptr : reinterpret_cast<const uint8_t*>(html.data()),
                                html.size(), reinterpret_cast<const uint8_t*>(ua.data()), ua.size(), sheets, lens,
                                css.empty() ? 0 : 1, w, h, tamrel_app::page_fonts(), nullptr, built);
    }
    // The kept document built again from scratch, as the caller's full path does.
    Pixels rebuilt(double w = W, double h = H) {
        page::page_dokument_vorgeben(page::page_dokument());
        EXPECT_TRUE(build("", css, w, h));
        return paint(built.root, int(w), int(h));
    }
    uint32_t update(double w = W, double h = H) {
        double height = 0;
        Box* root = nullptr;
        gc::GcVec* order = nullptr;
        uint32_t r = page::page_update(run, tamrel_app::page_fonts(), nullptr, 0, &height, &root, w, h, &order);
        if (r == page::UPD_REPAINTED || r == page::UPD_LAID_OUT) {
            EXPECT_EQ(root, page::page_wurzel());
            EXPECT_NE(order, nullptr);
            built.root = root;
            EXPECT_EQ(live_check(w, h), 0u);
        }
        return r;
    }
    // The live document adopts the kept page; live_verify compares its boxes, box for box, with
    // a full restyle and relayout of the same document (the kept page is left as it was).
    LiveCtx* live = nullptr;
    std::string live_css;
    void live_drop() {
        if (!live) return;
        live::live_free(live);
        live::live_roots_remove(live);
        mem::heap_free(live, live::live_bytes());
        live = nullptr;
    }
    uint64_t live_check(double w, double h) {
        // Under the collector's stress mode the check would double this program's time; the live
        // document's own tests run under it instead.
        static const bool stress = getenv("TAMREL_GC_STRESS") && getenv("TAMREL_GC_STRESS")[0] == '1';
        if (stress) return 0;
        if (live && live_css != css) live_drop();
        if (!live) {
            live = static_cast<LiveCtx*>(mem::heap_alloc(live::live_bytes()));
            live::live_new(live, &driver::run_names(run));
            EXPECT_TRUE(live::live_roots_add(live));
            EXPECT_TRUE(live::live_init(live));
            live::live_set_font(live, tamrel_app::page_fonts());
            live::live_set_viewport(live, w, h);
            std::string ua = ua_text();
            EXPECT_EQ(live::live_add_ua(live, reinterpret_cast<const uint8_t*>(ua.data()), ua.size()), 0u);
            EXPECT_EQ(live::live_add_sheet(live, cascade::ORIGIN_AUTHOR, reinterpret_cast<const uint8_t*>(css.data()),
                                           css.size()),
                      0u);
            live_css = css;
        }
        EXPECT_NE(page::page_wurzel(), nullptr);
        live::live_adopt(live, page::page_dokument(), page::page_wurzel(), page::page_kept_styles(), w, h);
        live->selctx.hover = static_cast<Node*>(page::kld(page::K_HOVER));
        live->selctx.focus = static_cast<Node*>(page::kld(page::K_FOCUS));
        return live::live_verify(live);
    }
    uint32_t id(const char* s) {
        return names::names_of_bytes(driver::run_names(run), reinterpret_cast<const uint8_t*>(s), strlen(s));
    }
    Elem* elem(const char* want) {
        uint32_t attr = id("id");
        Document* doc = page::page_dokument();
        for (Elem* e = api::dom_first_elem(doc); e; e = api::dom_next_elem(e, doc)) {
            Chain* c = build::attr_chain(e, attr, node::NS_NONE);
            if (!c) continue;
            std::string s;
            for (uint64_t i = 0; i < node::chain_len(c); i++) s += char(node::chain_at(c, i));
            if (s == want) return e;
        }
        return nullptr;
    }
    Style* style(const char* want) {
        uint64_t v = 0;
        Elem* e = elem(want);
        if (!e || !gc::map_get(page::page_kept_styles(), reinterpret_cast<uint64_t>(e), &v)) return nullptr;
        return reinterpret_cast<Style*>(v);
    }
    static Chain* chain(const std::string& s) {
        std::vector<uint32_t> u(s.begin(), s.end());
        return node::chain_out_units(u.data(), u.size()).value;
    }
    // Sets an attribute and marks the element, as the bindings do.
    void set_attr(const char* elem_id, const char* name, const std::string& value) {
        Elem* e = elem(elem_id);
        ASSERT_NE(e, nullptr) << elem_id;
        CpBuf text;
        mem::cp_init(text);
        for (char ch : value) mem::cp_push(text, uint32_t(uint8_t(ch)));
        (void)api::dom_attr_set_text(e, id(name), node::NS_NONE, 0, text);
        mem::cp_free(text);
        page::mark_restyle(e);
    }
    // Replaces the text of the element's first text child and marks it changed.
    void set_text(const char* elem_id, const std::string& value) {
        Elem* e = elem(elem_id);
        ASSERT_NE(e, nullptr) << elem_id;
        Node* t = e->first_child;
        while (t && !node::node_is_text(t)) t = t->next_sibling;
        ASSERT_NE(t, nullptr);
        gc::set(static_cast<Text*>(t), &static_cast<Text*>(t)->data, chain(value));
        page::mark_changed(t);
    }
};

const char* const kSheet =
    "body{font-family:sans-serif;margin:8px} .box{background:#36a;color:white;padding:6px;margin:10px 20px}"
    ".red{background:#c33} .wide{width:200px} .gone{display:none} .big{font-size:24px}"
    ".outline{outline:6px solid #0a0;outline-offset:5px} .tshadow{text-shadow:9px 7px 5px #f0f}"
    ".drop{filter:drop-shadow(12px 10px 3px #000)} .blur{filter:blur(4px)}"
    ".backdrop{backdrop-filter:blur(3px);background:rgba(255,255,255,.3)} .clip{clip-path:circle(40%)}"
    ".mask{mask-image:linear-gradient(black,transparent)} .blend{mix-blend-mode:multiply;background:#ee0}"
    ".shadow{box-shadow:14px 12px 8px 3px #333} .move{transform:translate(40px,6px) rotate(8deg)}"
    ".fixed{position:fixed;top:0;left:0}"
    ".halo{filter:blur(5px)} .halo span{color:#000} .box::before{content:'> '} .hot::before{color:#f00}";

const char* const kPage =
    "<!DOCTYPE html><p id=intro>Intro text above the boxes.</p>"
    "<div id=a class=box>First box with <span id=s>inline words</span> in it</div>"
    "<div id=b class=box>Second box</div>"
    "<div id=h class=halo><span id=hs>blurred words</span></div>"
    "<p id=last>Closing line of the page.</p>";

// ---- Incremental updates against full rebuilds

struct Change {
    const char* name;
    const char* elem;
    const char* attr;  // null: a text change
    const char* value;
    uint32_t result;
    uint32_t rebuilt;  // upd_stat 8
};

// Runs one change: the shown pixels, the update, then the shown pixels repaired as the shell
// would (the damage rectangle after a repaint in place, the whole page after a relayout) must
// equal a full rebuild of the changed document.
Pixels check_change(Page& pg, const Change& c, const Pixels& before, bool shows = true) {
    SCOPED_TRACE(c.name);
    if (c.attr) pg.set_attr(c.elem, c.attr, c.value);
    else pg.set_text(c.elem, c.value);
    EXPECT_TRUE(page::page_marks_pending());
    uint32_t r = pg.update();
    EXPECT_EQ(r, c.result);
    if (r != page::UPD_REPAINTED && r != page::UPD_LAID_OUT) return {};
    EXPECT_EQ(page::page_upd_stat(5), c.result);
    EXPECT_EQ(page::page_upd_stat(8), c.rebuilt);
    EXPECT_FALSE(page::page_marks_pending());
    Pixels fresh = paint(pg.built.root);
    Pixels shown = r == page::UPD_REPAINTED ? patch(before, fresh) : fresh;
    if (r == page::UPD_REPAINTED) {
        EXPECT_TRUE(page::page_damage_on());
    }
    Pixels full = pg.rebuilt();
    if (shows) {
        EXPECT_GT(differing(before, full), 0u) << "the change shows";
    }
    EXPECT_EQ(differing(fresh, full), 0u) << "the updated boxes paint as rebuilt ones";
    EXPECT_EQ(differing(shown, full), 0u) << "no stale pixel outside the damage";
    return full;
}

// Under the collector's stress mode every allocation collects: a few cases show the update
// paths keep their records alive; the full tables run without it.
bool stressed() {
    const char* v = getenv("TAMREL_GC_STRESS");
    return v && v[0] == '1';
}

TEST(PageUpdate, IncrementalEqualsFullRebuild) {
    const Change changes[] = {
        {"class: colour", "b", "class", "box red", page::UPD_REPAINTED, 0},
        {"class: width", "b", "class", "box wide", page::UPD_LAID_OUT, 0},
        {"class: font size", "a", "class", "box big", page::UPD_LAID_OUT, 1},
        {"class: display none", "a", "class", "box gone", page::UPD_LAID_OUT, 1},
        {"text", "last", nullptr, "Another closing line, longer than the first one was", page::UPD_LAID_OUT, 1},
        {"style attribute: colour", "intro", "style", "color:#c00", page::UPD_REPAINTED, 0},
        {"style attribute: margin", "intro", "style", "margin-left:50px", page::UPD_LAID_OUT, 0},
        {"inline colour", "s", "style", "color:#fc0;background:#040", page::UPD_REPAINTED, 0},
        {"::before colour", "b", "class", "box hot", page::UPD_REPAINTED, 0},
    };
    uint32_t i = 0;
    for (const Change& c : changes) {
        if (stressed() && i++ % 3 != 0) continue;
        Page pg;
        ASSERT_TRUE(pg.build(kPage, kSheet));
        Pixels before = paint(pg.built.root);
        check_change(pg, c, before);
    }
}

// Paint effects that reach beyond the border box change as class 0: the damage must cover how
// far they reach, when they appear and when they go.
TEST(PageUpdate, DamageCoversPaintEffects) {
    const char* const classes[] = {"outline", "tshadow", "drop", "blur", "backdrop", "clip",
                                   "mask",    "blend",   "shadow", "move"};
    uint32_t i = 0;
    for (const char* cls : classes) {
        if (stressed() && i++ % 5 != 0) continue;
        Page pg;
        ASSERT_TRUE(pg.build(kPage, kSheet));
        Pixels before = paint(pg.built.root);
        std::string on = std::string("box ") + cls;
        Change add{cls, "a", "class", on.c_str(), page::UPD_REPAINTED, 0};
        // Clip shapes and mask gradients are hooks that leave the layer as it is for now.
        const bool shows = strcmp(cls, "clip") != 0 && strcmp(cls, "mask") != 0;
        // And back: the first damage walk must see where the effect was.
        Pixels with = check_change(pg, add, before, shows);
        Change remove{cls, "a", "class", "box", page::UPD_REPAINTED, 0};
        check_change(pg, remove, with, shows);
    }
}

TEST(PageUpdate, DamageUnderFilteredAncestor) {
    // The span's own box is small; its blurred ancestor carries the change further.
    Page pg;
    ASSERT_TRUE(pg.build(kPage, kSheet));
    Pixels before = paint(pg.built.root);
    check_change(pg, Change{"colour under blur", "hs", "style", "color:#f00", page::UPD_REPAINTED, 0}, before);
}

TEST(PageUpdate, HoverRestyleThroughUpdate) {
    // A :hover rule applies once the kept hover element is set and the element marked; the
    // result paints as a page whose rule matched from the start.
    Pixels before, shown, expected;
    {
        Page pg;
        ASSERT_TRUE(pg.build(kPage, std::string(kSheet) + " #b:hover{background:#0c0}"));
        before = paint(pg.built.root);
        page::kst(page::K_HOVER, pg.elem("b"));
        page::mark_restyle(pg.elem("b"));
        ASSERT_EQ(pg.update(), page::UPD_REPAINTED);
        shown = patch(before, paint(pg.built.root));
        page::kst(page::K_HOVER, nullptr);
    }
    {
        Page pg;
        ASSERT_TRUE(pg.build(kPage, std::string(kSheet) + " #b{background:#0c0}"));
        expected = paint(pg.built.root);
    }
    EXPECT_GT(differing(before, shown), 0u);
    EXPECT_EQ(differing(shown, expected), 0u);
}

// ---- Damage rectangle

TEST(PageDamage, Rectangles) {
    page::dmg_reset();
    page::dmg_add(10, 10, 5, 20);                 // inverted
    page::dmg_add(0, 0, 0, 10);                   // empty
    page::dmg_add(__builtin_nan(""), 0, 10, 10);  // NaN
    EXPECT_EQ(page::page_damage(0), 1e18);
    page::dmg_add(1, 2, 3, 4);
    page::dmg_add(-1, 3, 2, 9);
    EXPECT_EQ(page::page_damage(0), -1);
    EXPECT_EQ(page::page_damage(1), 2);
    EXPECT_EQ(page::page_damage(2), 3);
    EXPECT_EQ(page::page_damage(7), 9);

    struct Case {
        const char* css;
        double pad;
    } cases[] = {
        {"#x{background:#00f}", 2},
        {"#x{background:#00f;box-shadow:4px 4px 10px #000}", 30},
        {"#x{background:#00f;outline:3px solid red;outline-offset:2px}", 7},
        {"#x{background:#00f;box-shadow:-4px 4px 10px 3px #000;outline:30px solid red}", 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.css);
        Page pg;
        ASSERT_TRUE(pg.build("<div id=x style='width:50px;height:30px;margin:40px'></div>",
                             std::string(c.css) + " .y{background:#0f0}"));
        Elem* x = pg.elem("x");
        Box* b = nullptr;
        for (uint64_t i = 0, n = gc::vec_len(pg.built.order); i < n; i++)
            if (Box* k = gc::vec_get_ref<Box>(pg.built.order, i); k && k->node == x) b = k;
        ASSERT_NE(b, nullptr);
        pg.set_attr("x", "class", "y");
        ASSERT_EQ(pg.update(), page::UPD_REPAINTED);
        EXPECT_TRUE(page::page_damage_on());
        EXPECT_DOUBLE_EQ(page::page_damage(0), b->x - c.pad);
        EXPECT_DOUBLE_EQ(page::page_damage(1), b->y - c.pad);
        EXPECT_DOUBLE_EQ(page::page_damage(2), b->x + b->w + c.pad);
        EXPECT_DOUBLE_EQ(page::page_damage(3), b->y + b->h + c.pad);
    }
}

TEST(PageDamage, FixedSpoilsAndEmptyListIsValid) {
    Page pg;
    ASSERT_TRUE(pg.build("<div id=f style='position:fixed;top:0'><b id=in>x</b></div><p id=p>y</p>",
                         ".c{color:red}"));
    pg.set_attr("in", "class", "c");
    EXPECT_EQ(pg.update(), page::UPD_REPAINTED);
    EXPECT_FALSE(page::page_damage_on());
    // A walk that restyles nothing lists nothing: an empty rectangle, and valid.
    page::has_pseudo = 0;
    Document* doc = page::page_dokument();
    doc->marks |= page::MARK_BELOW;
    EXPECT_EQ(pg.update(), page::UPD_REPAINTED);
    EXPECT_TRUE(page::page_damage_on());
    EXPECT_GT(page::page_damage(0), page::page_damage(2));  // still empty: nothing to repaint
}

// ---- Entry checks and results

TEST(PageUpdate, EntryChecksAndResults) {
    Page pg;
    ASSERT_TRUE(pg.build(kPage, kSheet));
    EXPECT_EQ(pg.update(), page::UPD_NOTHING);
    EXPECT_EQ(page::page_upd_stat(5), 0u);
    EXPECT_EQ(page::page_upd_stat(99), 0u);

    pg.set_attr("b", "class", "box red");
    EXPECT_EQ(pg.update(W + 0.5, H), page::UPD_FULL);  // another viewport: nothing touched
    EXPECT_TRUE(page::page_marks_pending());
    page::page_inc_switch(0);
    EXPECT_FALSE(page::page_marks_pending());
    EXPECT_EQ(pg.update(), page::UPD_FULL);
    page::page_inc_switch(0x100);  // only the low byte counts
    EXPECT_FALSE(page::page_inc_on());
    page::page_inc_switch(1);
    EXPECT_EQ(pg.update(), page::UPD_REPAINTED);
    page::page_anim_switch(0);
    EXPECT_FALSE(page::page_anim_running());
    page::page_anim_switch(1);

    // A changed style element: the sheets must be collected again.
    ASSERT_TRUE(pg.build("<style id=st>p{color:red}</style><p id=p>x</p>"));
    pg.set_text("st", "p{color:blue}");
    EXPECT_EQ(pg.update(), page::UPD_FULL);
    EXPECT_EQ(page::page_upd_sheet(), 1u);
    EXPECT_EQ(gc::vec_len(static_cast<gc::GcVec*>(page::kld(page::K_UPDATE_LIST))), 0u);

    // Nothing kept: refused at once.
    page::page_forget_build();
    EXPECT_EQ(pg.update(), page::UPD_FULL);
}

// ---- Change classes and the restyle walk's reach

TEST(PageRestyle, ChangeClasses) {
    Page pg;
    ASSERT_TRUE(pg.build("<p id=a>x</p><p id=b style='color:red'>x</p><p id=c style='width:20px'>x</p>"
                         "<p id=d style='display:none'>x</p><p id=e class=gen>x</p><p id=f class=gen2>x</p>",
                         ".gen::before{content:'*'} .gen2::before{content:'*';color:red}"));
    Style* a = pg.style("a");
    EXPECT_EQ(page::style_change_kind(a, a), page::CHANGE_PAINT);
    EXPECT_EQ(page::style_change_kind(a, nullptr), page::CHANGE_REBUILD);
    EXPECT_EQ(page::style_change_kind(a, pg.style("b")), page::CHANGE_PAINT);
    EXPECT_FALSE(page::style_paint_equal(a, pg.style("b")));
    EXPECT_EQ(page::style_change_kind(a, pg.style("c")), page::CHANGE_LAYOUT);
    EXPECT_EQ(page::style_change_kind(a, pg.style("d")), page::CHANGE_REBUILD);
    EXPECT_EQ(page::style_change_kind(a, pg.style("e")), page::CHANGE_REBUILD);  // ::before appears
    Style* e = pg.style("e");
    Style* f = pg.style("f");
    ASSERT_TRUE(e && f && e->before && f->before);
    EXPECT_EQ(page::pseudo_change_kind(e->before, f->before), page::CHANGE_REBUILD);  // content by reference
    Style clamped = *a;  // line clamping decides which lines exist
    clamped.line_clamp = 2;
    clamped.line_clamp_set = 1;
    EXPECT_EQ(page::style_change_kind(a, &clamped), page::CHANGE_LAYOUT);
    Style nan_size = *a;
    nan_size.font_size = __builtin_nan("");
    EXPECT_EQ(page::style_change_kind(a, &nan_size), page::CHANGE_REBUILD);
}

std::string paragraphs(int n) {
    std::string s = "<div id=list>";
    for (int i = 0; i < n; i++) s += "<p id=p" + std::to_string(i) + ">item <b>" + std::to_string(i) + "</b></p>";
    return s + "</div>";
}

TEST(PageRestyle, WalkReachesOnlyWhatRulesDemand) {
    const uint64_t n = stressed() ? 8 : 20;  // p5 is marked
    struct Case {
        const char* name;
        const char* css;
        uint32_t sib, pos, has;
        bool text_change;   // a changed text in p5 instead of a class on p5
        uint64_t restyled;  // Styles recomputed
    } cases[] = {
        {"plain: the element and its child", ".x{color:red}", 0, 0, 0, false, 2},
        {"sibling combinator: every later sibling too", ".x + p{color:red}", 1, 0, 0, false, 2 * (n - 5)},
        {":has(): the ancestors, and all below the one that changed", "div:has(.x){color:red}", 0, 0, 1, false,
         3 + 2 * n},
        {":has() matching nothing: the ancestors and the element", "section:has(.x){color:red}", 0, 0, 1, false,
         3 + 2},
        {"text change without positional rules", "p{color:red}", 0, 0, 0, true, 0},
        {":nth-child: all children of the changed parent", "b:nth-child(2){color:red}", 0, 1, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page pg;
        ASSERT_TRUE(pg.build(paragraphs(int(n)), c.css));
        page::sib_combinators = c.sib;
        page::pos_pseudos = c.pos;
        page::has_pseudo = c.has;
        if (c.text_change) pg.set_text("p5", "changed ");
        else pg.set_attr("p5", "class", "x");
        uint32_t r = pg.update();
        EXPECT_TRUE(r == page::UPD_REPAINTED || r == page::UPD_LAID_OUT);
        EXPECT_EQ(page::page_upd_stat(0), c.restyled);
        EXPECT_EQ(page::upd_restyled, c.restyled);
        EXPECT_LT(page::page_upd_stat(1), 120u) << "the walk stays on the marked path";
        // The walk leaves no marks behind, and the update list is empty.
        for (Node* n = page::page_dokument(); n; n = page::next_in_order(n, page::page_dokument()))
            ASSERT_EQ(n->marks, 0u);
        EXPECT_EQ(gc::vec_len(static_cast<gc::GcVec*>(page::kld(page::K_UPDATE_LIST))), 0u);
    }
}

TEST(PageRestyle, RelayoutKeepsBoxesAndRebuildMakesNew) {
    Page pg;
    ASSERT_TRUE(pg.build(kPage, kSheet));
    Box* root = page::page_wurzel();
    pg.set_attr("b", "class", "box wide");
    ASSERT_EQ(pg.update(), page::UPD_LAID_OUT);
    EXPECT_EQ(page::page_wurzel(), root) << "relaid out in place";
    pg.set_attr("b", "class", "box gone");
    ASSERT_EQ(pg.update(), page::UPD_LAID_OUT);
    EXPECT_NE(page::page_wurzel(), root) << "new boxes";
}

// ---- Relayout

TEST(PageRelayout, RefusalsAndResults) {
    Page pg;
    page::page_forget_build();
    page::Built out{};
    EXPECT_FALSE(page::page_relayout(pg.run, tamrel_app::page_fonts(), nullptr, W, H, out));
    EXPECT_EQ(page::page_relayout_grund(), 1u);

    const std::string sheet = std::string(kSheet) + " @media (min-width:800px){.box{background:#963}}";
    ASSERT_TRUE(pg.build(kPage, sheet, 900, H));
    EXPECT_FALSE(page::page_relayout(pg.run, tamrel_app::page_fonts(), nullptr, 700, H, out));
    EXPECT_EQ(page::page_relayout_grund(), 3u);
    EXPECT_EQ(out.root, nullptr) << "outputs untouched";

    // 900 to 850: the same media answers; the result is a full build at 850.
    ASSERT_TRUE(page::page_relayout(pg.run, tamrel_app::page_fonts(), nullptr, 850, H, out));
    EXPECT_EQ(page::page_relayout_grund(), 5u);
    Pixels relaid = paint(out.root, 850, H);
    EXPECT_EQ(differing(relaid, pg.rebuilt(850, H)), 0u);

    // The same size within 0.001 px: no layout unless forced.
    Box* root = page::page_wurzel();
    const double sentinel = 12345;
    root->w = sentinel;
    ASSERT_TRUE(page::page_relayout(pg.run, tamrel_app::page_fonts(), nullptr, 850.0005, H, out));
    EXPECT_EQ(root->w, sentinel) << "not laid out again";
    page::page_fluss_zwang(true);
    ASSERT_TRUE(page::page_relayout(pg.run, tamrel_app::page_fonts(), nullptr, 850, H, out));
    EXPECT_NE(root->w, sentinel) << "forced";
    EXPECT_EQ(page::fluss_zwang, 0u);

    // Boxes dropped: built again from the kept Styles, laid out at the same size.
    page::page_forget_boxes();
    EXPECT_FALSE(page::page_relayout(pg.run, tamrel_app::page_fonts(), nullptr, 850, H, out));  // nothing kept
    ASSERT_TRUE(pg.build(kPage, sheet, 850, H));
    page::kst(page::K_ROOT, nullptr);
    ASSERT_TRUE(page::page_relayout(pg.run, tamrel_app::page_fonts(), nullptr, 850, H, out));
    ASSERT_NE(out.root, nullptr);
    EXPECT_EQ(out.root, page::page_wurzel());
    EXPECT_EQ(differing(paint(out.root, 850, H), relaid), 0u);
    EXPECT_GT(page::page_summe_n_relay(), 0u);
}

}  // namespace

namespace {

// ---- A build of the same source reuses the parsed sheets

TEST(PageBuildReuse, SameSourceReusesParsedSheets) {
    const std::string sheet = std::string(kSheet) + " @media (min-width:800px){.box{background:#963}}";
    const std::string html = std::string(kPage) + "<style id=ls>#last{color:#070}</style>";
    Pixels expected;
    {
        Page pg;
        ASSERT_TRUE(pg.build(html, sheet, 700, H));
        expected = paint(pg.built.root, 700, H);
    }
    Page pg;
    ASSERT_TRUE(pg.build(html, sheet, 900, H));
    const uint64_t sheets = page::page_zahl(2);
    EXPECT_GT(page::page_zahl(3), 0u);
    page::Built out{};
    ASSERT_FALSE(page::page_relayout(pg.run, tamrel_app::page_fonts(), nullptr, 700, H, out));

    struct Case {
        const char* name;
        bool hand_in;  // the document handed in, as the page loader does
    } cases[] = {{"kept document and every kept sheet", false}, {"handed-in document, text sheets kept", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page::page_quelle_gleich(true);
        if (c.hand_in) page::page_dokument_vorgeben(page::page_dokument());
        // No sheet text is passed: the kept ones must do, collected for the new width.
        ASSERT_TRUE(page::page_build(pg.run, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, 700, H,
                                     tamrel_app::page_fonts(), nullptr, pg.built));
        page::page_quelle_gleich(false);
        EXPECT_EQ(page::page_zahl(3), 0u) << "nothing decoded";
        EXPECT_EQ(page::page_zahl(2), sheets);
        EXPECT_EQ(differing(paint(pg.built.root, 700, H), expected), 0u);
        ASSERT_TRUE(pg.build(html, sheet, 900, H));
    }

    // A changed style element: its sheet is parsed again, the text sheets are still reused.
    pg.set_text("ls", "#last{color:#700;font-size:30px}");
    ASSERT_EQ(pg.update(900, H), page::UPD_FULL);
    page::page_quelle_gleich(true);
    ASSERT_TRUE(page::page_build(pg.run, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, 900, H,
                                 tamrel_app::page_fonts(), nullptr, pg.built));
    page::page_quelle_gleich(false);
    EXPECT_EQ(page::page_zahl(3), 0u);
    Pixels reused = paint(pg.built.root, 900, H);
    Page fresh;
    std::string changed = html;
    changed.replace(changed.find("#last{color:#070}"), 17, "#last{color:#700;font-size:30px}");
    ASSERT_TRUE(fresh.build(changed, sheet, 900, H));
    EXPECT_EQ(differing(reused, paint(fresh.built.root, 900, H)), 0u);
}

}  // namespace

namespace {

// ---- Breaths inside relayout and update serve input, never start page work

Page* g_page = nullptr;
uint64_t g_served = 0, g_refused = 0;

uint64_t input_waits() { return 1; }

void serve() {
    g_served++;
    vorrang::vorrang_quittieren();  // the input is taken, as the shell's fast path does
    gc::collect();
    page::Built b{};
    if (!page::page_relayout(g_page->run, tamrel_app::page_fonts(), nullptr, W, H, b)) g_refused++;
    if (g_page->update() == page::UPD_FULL) g_refused++;
}

TEST(PageUpdate, BreathsServeInputButStartNoPageWork) {
    Pixels expected;
    {
        Page pg;
        ASSERT_TRUE(pg.build(kPage, std::string(kSheet) + " #b{width:150px}"));
        expected = paint(pg.built.root);
    }
    Page pg;
    g_page = &pg;
    ASSERT_TRUE(pg.build(kPage, kSheet, W + 40, H));
    page::page_atem_setzen(vorrang::vorrang_atem);
    page::page_scheibe_budget(1);
    vorrang::vorrang_wartet_hook = input_waits;
    vorrang::vorrang_bedien_hook = serve;
    g_served = g_refused = 0;
    page::Built out{};
    ASSERT_TRUE(page::page_relayout(pg.run, tamrel_app::page_fonts(), nullptr, W, H, out));
    EXPECT_GT(g_served, 0u);
    pg.set_attr("b", "style", "width:150px");
    uint64_t served = g_served;
    ASSERT_EQ(pg.update(), page::UPD_LAID_OUT);
    EXPECT_GE(g_served, served);
    EXPECT_EQ(g_refused, 2 * g_served);
    vorrang::vorrang_wartet_hook = nullptr;
    vorrang::vorrang_bedien_hook = nullptr;
    page::page_scheibe_budget(0);
    g_page = nullptr;
    EXPECT_EQ(differing(paint(pg.built.root), expected), 0u);
}

}  // namespace

namespace {

TEST(PageUpdate, DamageReachesBackdropFiltersAbove) {
    // A frosted panel over the lower edge of a box: the box's change shows through the panel's
    // blur, beyond the box itself.
    const char* html =
        "<div id=a style='height:60px;background:#36a;margin:20px'></div>"
        "<div id=glass style='position:absolute;left:10px;top:70px;width:200px;height:60px;"
        "backdrop-filter:blur(6px);background:rgba(255,255,255,.2)'></div>";
    Page pg;
    ASSERT_TRUE(pg.build(html, ".red{background:#c00 !important}"));
    page::sib_combinators = page::pos_pseudos = page::has_pseudo = 0;  // only the box is restyled
    Pixels before = paint(pg.built.root);
    check_change(pg, Change{"colour under a backdrop filter", "a", "class", "red", page::UPD_REPAINTED, 0}, before);
}

}  // namespace
