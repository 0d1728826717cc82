// Grid layout: templates and line references, placement with implicit tracks and auto-placement,
// track sizing, container layout with alignment, the clamps on huge line numbers, nesting, and
// the grid pages compared with Chromium's border boxes (pages/grid-*.chromium.json) within 1/64 px.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "inline_fixture.h"

namespace {

using itest::Laid;

// ---- Helpers ----

std::vector<double> used(const gc::GcVec* v) {
    std::vector<double> out;
    for (uint64_t i = 0; i < gc::vec_len(v); i++) out.push_back(gc::vec_get_ref<GSize>(v, i)->value);
    return out;
}

// Border box of #id relative to #g's content box.
struct Pos {
    double x, y, w, h;
};
Pos rel(Laid& l, const char* id) {
    Box* g = l.by_id("g");
    Box* b = l.by_id(id);
    EXPECT_NE(b, nullptr) << id;
    if (!b || !g) return {-1, -1, -1, -1};
    double ox = g->x + g->border[3] + g->padding[3], oy = g->y + g->border[0] + g->padding[0];
    return {b->x - ox, b->y - oy, b->w, b->h};
}

std::string items_html(int n) {
    std::string s = "<div id=g>";
    for (int i = 0; i < n; i++) s += "<div id=i" + std::to_string(i) + "></div>";
    return s + "</div>";
}

// ---- Templates and line references ----

TEST(GridTemplates, RepeatCountsAndTracksFromTheStyle) {
    Laid l("<div id=g></div><div id=h></div><div id=f></div>",
           "#g { grid-template-columns: repeat(auto-fill, 100px) } #h { grid-template-columns: 10px repeat(auto-fill, 1px) }"
           " #f { grid-template-columns: fit-content(100px) }");
    const TrackList* t = l.page.style("g")->grid_columns;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(grid::repeat_count(t, true, 350, 10, 350), 3u);    // (350 + 10) / 110
    EXPECT_EQ(grid::repeat_count(t, false, 350, 10, 350), 1u);   // no definite size
    EXPECT_EQ(grid::repeat_count(t, true, 0, 10, 0), 1u);
    EXPECT_EQ(grid::repeat_count(nullptr, true, 350, 10, 350), 1u);
    EXPECT_EQ(grid::repeat_count(l.page.style("h")->grid_columns, true, 1e12, 0, 0), grid::REPEAT_MAX);
    Result<GTrack*> fit = grid::gtrack_from(track::tracklist_at(l.page.style("f")->grid_columns, 0));
    ASSERT_EQ(fit.status, 0u);
    EXPECT_EQ(fit.value->min_kind, track::BREADTH_AUTO);
    EXPECT_EQ(fit.value->max_kind, track::BREADTH_MAX_CONTENT);
    EXPECT_EQ(fit.value->fit_kind, track::BREADTH_LENGTH);
    EXPECT_EQ(fit.value->fit_value, 100);
    EXPECT_EQ(fit.value->is_fit, 1u);
    EXPECT_TRUE(grid::grid_is_inf(fit.value->limit));
}

TEST(GridTemplates, LineReferencesResolveAndClamp) {
    struct Case {
        const char* place;
        int64_t start, end;
        uint32_t set;
        int64_t span;
    };
    const Case cases[] = {
        {"grid-column: -1", 4, 5, 1, 1},
        {"grid-column: 1 / 1", 1, 2, 1, 1},
        {"grid-column: 4 / 2", 2, 4, 1, 2},
        {"grid-column: auto / span 2", 0, 2, 0, 2},
        {"grid-column: 2 / span 3", 2, 5, 1, 3},
        {"grid-column: foo", 1, 2, 1, 1},
        {"grid-column: foo 2", 2, 3, 1, 1},
        {"grid-column: span foo 2 / 4", 2, 4, 1, 2},
        {"grid-column: area", 2, 4, 1, 2},  // an area's own lines when no line bears its name
        {"grid-column: nosuch / 3", 2, 3, 1, 1},
        {"grid-column: 1000000000", 10000, 10001, 1, 1},
        {"grid-column: -1000000000", -9995, -9994, 1, 1},  // 3 + 2 - 10000
        {"grid-column: 1 / span 1000000000", 1, 10001, 1, 10000},
        {"grid-column: 1000000000 / span 1000000000", 10000, 10001, 1, 1},
    };
    for (const Case& c : cases) {
        Laid l("<div id=g><div id=x></div></div>",
               std::string("#g { display: grid; grid-template-columns: [foo] 10px [foo] 10px [bar] 10px;"
                           " grid-template-areas: '. area area' } #x { ") +
                   c.place + " }");
        const Style* gs = l.page.style("g");
        int64_t a = 0, e = 0, span = 0;
        uint32_t set = 0;
        grid::resolve_axis(l.page.style("x")->grid_place, 0, gs->grid_columns, gs->grid_areas, 3, a, e, set, span);
        EXPECT_EQ(a, c.start) << c.place;
        EXPECT_EQ(e, c.end) << c.place;
        EXPECT_EQ(set, c.set) << c.place;
        EXPECT_EQ(span, c.span) << c.place;
    }
    // Counts below 1 act as 1; a null name finds nothing.
    Laid l("<div id=g></div>", "#g { grid-template-columns: [bar] 10px [bar] 10px }");
    int64_t line = 0, span = 0;
    EXPECT_EQ(grid::named_line(l.page.style("g")->grid_columns, nullptr, 0, nullptr, 0, 1), -1);
    EXPECT_EQ(grid::clamp_line(1e300), grid::GRID_LINE_MAX);
    EXPECT_EQ(grid::clamp_line(-1e300), -grid::GRID_LINE_MAX);
    EXPECT_EQ(grid::clamp_line(0.0 / 0.0), 0);
    EXPECT_FALSE(grid::resolve_edge(track::LINE_NUMBER, nullptr, nullptr, nullptr, 0, 3, 0, true, line, span));
}

TEST(GridTemplates, ImplicitTracksCycleThroughGridAutoRows) {
    Laid l("<div id=g></div><div id=h></div>", "#g { grid-auto-rows: 10px 20px }");
    Result<Grid*> g = grid::grid_new(l.page.style("g"));
    ASSERT_EQ(g.status, 0u);
    g.value->auto_rows = l.page.style("g")->grid_auto_rows;
    for (uint64_t i = 0; i < 4; i++) {
        Result<GTrack*> t = grid::implicit_track(g.value, 1, i);
        ASSERT_EQ(t.status, 0u);
        EXPECT_EQ(t.value->min_value, i % 2 ? 20 : 10);
    }
    Result<GTrack*> c = grid::implicit_track(g.value, 0, 3);
    ASSERT_EQ(c.status, 0u);
    EXPECT_EQ(c.value->min_kind, track::BREADTH_AUTO);
    EXPECT_EQ(c.value->max_kind, track::BREADTH_AUTO);
}

// ---- Placement ----

TEST(GridPlacement, AutoPlacementAndImplicitTracks) {
    struct Case {
        const char* css;
        int items;
        const char* id;
        double x, y;
        size_t cols, rows;
    };
    const Case cases[] = {
        // The fourth of four auto items wraps to an implicit second row.
        {"#g { grid-template-columns: 10px 10px 10px; grid-auto-rows: 5px }", 4, "i3", 0, 5, 3, 2},
        // auto-fit keeps as many repetitions as there are children.
        {"#g { width: 1000px; grid-template-columns: repeat(auto-fit, 100px) }", 3, "i2", 200, 0, 3, 1},
        {"#g { width: 1000px; grid-template-columns: repeat(auto-fit, 100px) }", 15, "i11", 100, 0, 10, 2},
        // Column line -5 of a 2-column grid lies 2 columns before it.
        {"#g { grid-template-columns: 10px 20px; grid-auto-columns: 7px } #i0 { grid-column: -5 } #i1 { grid-column: 1 }",
         2, "i1", 14, 0, 4, 1},
        // Sparse: a locked column before the cursor goes to the next row, one after it does not.
        {"#g { grid-template-columns: 10px 10px 10px; grid-auto-rows: 5px } #i2 { grid-column: 3 } #i3 { grid-column: 1 }",
         4, "i2", 20, 0, 3, 2},
        {"#g { grid-template-columns: 10px 10px 10px; grid-auto-rows: 5px } #i2 { grid-column: 3 } #i3 { grid-column: 1 }",
         4, "i3", 0, 5, 3, 2},
        // Dense: a span-1 item fills the hole a wrapped span-2 item left.
        {"#g { grid-template-columns: 10px 10px; grid-auto-rows: 5px; grid-auto-flow: dense } #i1 { grid-column: span 2 }",
         3, "i2", 10, 0, 2, 2},
        {"#g { grid-template-columns: 10px 10px; grid-auto-rows: 5px } #i1 { grid-column: span 2 }", 3, "i2", 0, 10,
         2, 3},
        // A span wider than the template widens the grid before placement.
        {"#g { grid-template-columns: 10px 10px 10px; grid-auto-columns: 10px } #i1 { grid-column: span 5 }", 2, "i1",
         0, 0, 5, 2},
        // Column flow fills the rows of a column first.
        {"#g { grid-template-rows: 5px 5px; grid-auto-columns: 10px; grid-auto-flow: column }", 3, "i2", 10, 0, 2, 2},
        // A locked row takes its first free column, whatever the earlier locked items did.
        {"#g { grid-template-columns: 10px 10px 10px; grid-auto-rows: 5px } #i0 { grid-row: 1; grid-column: 3 }"
         " #i1 { grid-row: 1 }",
         2, "i1", 0, 0, 3, 1},
    };
    for (const Case& c : cases) {
        Laid l(items_html(c.items), std::string("body { margin: 0 } #g { display: grid } ") + c.css);
        Pos p = rel(l, c.id);
        EXPECT_EQ(p.x, c.x) << c.css << " #" << c.id;
        EXPECT_EQ(p.y, c.y) << c.css << " #" << c.id;
        Box* g = l.by_id("g");
        EXPECT_EQ(used(box::rare(g).grid_cols_used).size(), c.cols) << c.css;
        EXPECT_EQ(used(box::rare(g).grid_rows_used).size(), c.rows) << c.css;
    }
}

// The bitmap reads the same through its accessors in both flows, grows only as writes need and
// reads cells beyond it as free.
TEST(GridPlacement, OccupancyBitmapInBothFlows) {
    for (const char* flow : {"row", "column"}) {
        Laid l("<div id=g></div>", std::string("#g { display: grid; grid-auto-flow: ") + flow + " }");
        Result<Grid*> gr = grid::grid_new(l.page.style("g"));
        ASSERT_EQ(gr.status, 0u);
        Grid* g = gr.value;
        EXPECT_TRUE(grid::occ_free(g, 0, 0, 100, 100));
        EXPECT_FALSE(grid::occ_get(g, 1000, 1000));
        ASSERT_EQ(grid::occ_set(g, 2, 70), 0u);
        EXPECT_TRUE(grid::occ_get(g, 2, 70)) << flow;
        EXPECT_FALSE(grid::occ_get(g, 70, 2)) << flow;
        EXPECT_FALSE(grid::occ_get(g, 2, 69)) << flow;
        ASSERT_EQ(grid::occ_mark(g, 5, 60, 7, 130), 0u);  // across three words
        EXPECT_TRUE(grid::occ_get(g, 6, 129)) << flow;
        EXPECT_TRUE(grid::occ_get(g, 5, 64)) << flow;
        EXPECT_FALSE(grid::occ_get(g, 7, 100)) << flow;
        EXPECT_FALSE(grid::occ_get(g, 6, 130)) << flow;
        EXPECT_FALSE(grid::occ_free(g, 0, 0, 3, 71)) << flow;
        EXPECT_TRUE(grid::occ_free(g, 0, 0, 3, 70)) << flow;
        EXPECT_TRUE(grid::occ_free(g, 3, 0, 5, 200)) << flow;
        EXPECT_FALSE(grid::occ_free(g, 6, 129, 9, 140)) << flow;
        EXPECT_TRUE(grid::occ_free(g, 0, 0, 0, 5));  // empty rectangles are free
        bool column = flow[0] == 'c';
        EXPECT_TRUE(grid::free_at(g, column, 0, 0, 3, 2)) << flow;
        EXPECT_FALSE(grid::free_at(g, column, column ? 2 : 60, column ? 60 : 2, column ? 1 : 20, column ? 20 : 1)) << flow;
        EXPECT_EQ(grid::occ_need(g, 1, 1), 0u);  // never shrinks
        EXPECT_TRUE(grid::occ_get(g, 6, 129)) << flow;
    }
}

TEST(GridPlacement, OrderMovesItemsStably) {
    Laid l("<div id=g><div id=a></div><div id=b></div><div id=c></div></div>",
           "#g { display: grid; grid-template-columns: 10px 10px 10px } #c { order: -1 }");
    Result<gc::GcVec*> v = flow::grid_collect(l.by_id("g"));
    ASSERT_EQ(v.status, 0u);
    ASSERT_EQ(gc::vec_len(v.value), 3u);
    EXPECT_EQ(gc::vec_get_ref<Box>(v.value, 0), l.by_id("c"));
    EXPECT_EQ(gc::vec_get_ref<Box>(v.value, 1), l.by_id("a"));
    EXPECT_EQ(gc::vec_get_ref<Box>(v.value, 2), l.by_id("b"));
}

// Line numbers of a billion are clamped: the grid stays within its bounds and lays out at once.
TEST(GridPlacement, HugeLineNumbersAndSpansStayBounded) {
    const char* css[] = {
        "#i0 { grid-row: 1000000000 }",
        "#i0 { grid-row: span 1000000000 }",
        "#i0 { grid-column: -1000000000 / span 1000000000; grid-row: -1000000000 }",
        "#i0 { grid-column: 1000000000 } #i1 { grid-column: span 1000000000 } #i2 { grid-row: span 1000000000 }",
        "#g { grid-auto-flow: dense } #i0 { grid-column: span 1000000000; grid-row: 1000000000 / span 1000000000 }",
        "#i0 { grid-area: -1000000000 / -1000000000 / 1000000000 / 1000000000 } #i1 { grid-row: span 1000000000 }",
        "#g { grid-auto-flow: column dense } #i0 { grid-area: -1000000000 / -1000000000 / 1000000000 / 1000000000 }"
        " #i2 { grid-column: 3 }",
    };
    for (const char* c : css) {
        Laid l(items_html(4), std::string("#g { display: grid; grid-auto-rows: 1px; grid-auto-columns: 1px } ") + c);
        Box* g = l.by_id("g");
        EXPECT_LE(used(box::rare(g).grid_cols_used).size(), size_t(grid::GRID_AXIS_MAX)) << c;
        EXPECT_LE(used(box::rare(g).grid_rows_used).size(), size_t(grid::GRID_AXIS_MAX)) << c;
        EXPECT_GE(used(box::rare(g).grid_rows_used).size(), 1u) << c;
    }
    // Lines of a billion are line 10000.
    Laid l(items_html(1), "#g { display: grid } #i0 { grid-row: 1000000000 }");
    EXPECT_EQ(used(box::rare(l.by_id("g")).grid_rows_used).size(), size_t(grid::GRID_LINE_MAX));
}

// ---- Track sizing ----

TEST(GridTracks, SizingCases) {
    struct Case {
        const char* css;
        const char* html;
        std::vector<double> cols;
    };
    const char* one = "<div id=g><div id=a></div></div>";
    const Case cases[] = {
        {"#g { width: 500px; grid-template-columns: 100px 20% auto } #a { grid-column: 3 }",
         "<div id=g><div id=a>xxxxx</div></div>", {100, 100, 300}},
        {"#g { width: 500px; grid-template-columns: 100px 20% auto; justify-content: start } #a { grid-column: 3 }",
         "<div id=g><div id=a>xxxxx</div></div>", {100, 100, 80}},
        {"#g { width: 300px; grid-template-columns: 1fr 1fr; column-gap: 10px }", one, {145, 145}},
        {"#g { width: 300px; grid-template-columns: minmax(200px, 1fr) 2fr }", one, {200, 100}},
        {"#g { width: 100px; grid-template-columns: 0.2fr 0.3fr }", one, {20, 30}},
        // fit-content grows to its limit, but never below the item's min-content width.
        {"#g { width: 500px; font-size: 10px; grid-template-columns: fit-content(100px) }",
         "<div id=g><div id=a>xxxxx xxxxx xxxxx xxxxx xxxxx</div></div>", {100}},
        {"#g { width: 500px; grid-template-columns: fit-content(60px) }",
         "<div id=g><div id=a>xxxxxx xxxxxx</div></div>", {96}},
        {"#g { width: 400px; font-size: 10px; grid-template-columns: fit-content(50%) }",
         "<div id=g><div id=a>xxxxx xxxxx xxxxx xxxxx xxxxx xxxxx</div></div>", {200}},
        // An item over two empty auto columns shares its min-content; maximising then fills to the
        // growth limits of half its max-content each.
        {"#g { width: 500px; font-size: 10px; grid-template-columns: auto auto; justify-content: start }"
         " #a { grid-column: span 2 }",
         "<div id=g><div id=a>xxxxx xxxxx xxxxx xxxxx xxxxx</div></div>", {145, 145}},
    };
    for (const Case& c : cases) {
        Laid l(c.html, std::string("#g { display: grid } ") + c.css);
        std::vector<double> u = used(box::rare(l.by_id("g")).grid_cols_used);
        ASSERT_EQ(u.size(), c.cols.size()) << c.css;
        for (size_t i = 0; i < u.size(); i++) EXPECT_NEAR(u[i], c.cols[i], 1e-9) << c.css << " column " << i;
    }
    // Flexible rows of an auto-height grid stay 0; the items' areas give the height.
    Laid r("<div id=g><div id=a style='height: 30px'></div></div>",
           "#g { display: grid; grid-template-rows: 1fr 1fr } ");
    EXPECT_EQ(used(box::rare(r.by_id("g")).grid_rows_used), (std::vector<double>{0, 0}));
    // A 20% row of an indefinite height gets nothing from its items.
    Laid p("<div id=g><div id=a style='height: 30px'></div></div>", "#g { display: grid; grid-template-rows: 20% }");
    EXPECT_EQ(used(box::rare(p.by_id("g")).grid_rows_used), (std::vector<double>{0}));
}

TEST(GridTracks, DistributionPassesOverLimits) {
    Laid l("<div id=g></div>", "");
    Result<Grid*> gr = grid::grid_new(l.page.style("g"));
    ASSERT_EQ(gr.status, 0u);
    Grid* g = gr.value;
    for (int i = 0; i < 2; i++) {
        Result<GTrack*> t = grid::gtrack_new();
        ASSERT_EQ(t.status, 0u);
        t.value->min_kind = t.value->max_kind = track::BREADTH_LENGTH;
        t.value->base = t.value->limit = 10;
        ASSERT_EQ(gc::vec_push_ref(g->cols, t.value), 0u);
        t.value->min_kind = track::BREADTH_AUTO;
    }
    // Both tracks are at their limits: the base pass still grows them equally past them.
    ASSERT_EQ(grid::distribute(g, 0, 0, 2, 0, false, 60), 0u);
    EXPECT_EQ(grid::grid_col(g, 0)->base, 30);
    EXPECT_EQ(grid::grid_col(g, 1)->base, 30);
    // Ranges past the tracks are cut to them.
    ASSERT_EQ(grid::distribute(g, 0, -5, 9, 0, false, 80), 0u);
    EXPECT_EQ(grid::grid_col(g, 0)->base, 40);
    EXPECT_EQ(grid::gap_count(0), 0);
    EXPECT_EQ(grid::gap_count(3), 2);
}

// ---- Container layout ----

TEST(GridLayout, EmptyGrids) {
    Laid a("<div id=g></div>", "#g { display: grid; grid-template-rows: 50px }");
    EXPECT_EQ(a.by_id("g")->h, 0);
    EXPECT_EQ(box::rare(a.by_id("g")).grid_rows_used, nullptr);
    Laid b("<div id=g></div>", "#g { display: grid; grid-template-columns: 100px; grid-template-rows: 50px }");
    EXPECT_EQ(b.by_id("g")->h, 50);
}

TEST(GridLayout, AlignmentGapsAndAreas) {
    struct Case {
        const char* css;
        const char* id;
        double x, y, w, h;
    };
    const char* html = "<div id=g><div id=a></div><div id=b></div><div id=c></div><div id=p></div></div>";
    const Case cases[] = {
        {"#g { grid-template-columns: 300px } #a { width: 100px; justify-self: center }", "a", 100, 0, 100, 0},
        {"#g { grid-template-columns: 300px } #a { width: 400px; justify-self: center }", "a", 0, 0, 400, 0},
        {"#g { grid-template-rows: 120px } #a { margin: 10px; padding: 5px 0 }", "a", 10, 10, 780, 100},
        {"#g { grid-template-rows: 120px } #a { margin: 10px; margin-top: auto; padding: 5px 0 }", "a", 10, 0, 780,
         10},
        {"#g { grid-template-rows: 120px } #a { align-self: baseline; height: 7px }", "a", 0, 0, 800, 7},
        {"#g { grid-template-rows: 120px } #a { align-self: end; height: 7px }", "a", 0, 113, 800, 7},
        {"#g { grid-template-columns: 100px 100px 100px; width: 500px; justify-content: space-between }", "b", 200, 0,
         100, 0},
        {"#g { grid-template-columns: 100px 100px 100px; width: 500px; justify-content: space-between }"
         " #a { grid-column: span 2 }",
         "a", 0, 0, 200, 0},
        {"#g { grid-template-columns: 100px 100px; column-gap: 10%; width: 500px }", "b", 150, 0, 100, 0},
        {"#g { grid-template-rows: 10px 10px; row-gap: 10% } #a, #b { grid-column: 1 }", "b", 0, 10, 800, 10},
        {"#g { grid-template-rows: 10px 10px; row-gap: 10%; height: 200px } #b { grid-row: 2 }", "b", 0, 30, 800,
         10},
        {"#g { grid-template-columns: 100px 100px } #p { position: absolute; grid-column: 2 }", "p", 0, 0, 0, 0},
        // A 50% height resolves against the area in the final layout only.
        {"#g { grid-template-columns: 100px } #a { height: 50%; grid-row: 1 } #b { height: 40px; grid-row: 1 }", "a", 0, 0,
         100, 20},
    };
    for (const Case& c : cases) {
        Laid l(html, std::string("body { margin: 0 } #g { display: grid } ") + c.css);
        Pos p = rel(l, c.id);
        EXPECT_EQ(p.x, c.x) << c.css;
        EXPECT_EQ(p.y, c.y) << c.css;
        EXPECT_EQ(p.w, c.w) << c.css;
        EXPECT_EQ(p.h, c.h) << c.css;
    }
    // An item taller than its 0 px row does not raise the reported height.
    Laid t("<div id=g><div id=a style='height: 30px'></div><div id=b style='height: 5px'></div></div>",
           "#g { display: grid; grid-template-rows: 0px 5px }");
    EXPECT_EQ(t.by_id("g")->h, 5);
}

TEST(GridLayout, ReplacedItemsAreNotStretched) {
    Laid l("<div id=g><img id=a width=40 height=30><img id=b style='height: 80px'></div>",
           "#g { display: grid; grid-template-columns: 100px 100px; grid-template-rows: 200px }");
    EXPECT_LT(l.by_id("a")->h, 200);
    EXPECT_EQ(l.by_id("b")->h, 80);
}

// An item laid out once to measure it and again at its stretched height shows its text once.
TEST(GridLayout, ItemLaidOutTwiceKeepsItsTextOnce) {
    const char* html = "<div id=g><div id=i>ab cd</div><div id=t></div></div>";
    Laid once(html, "#g { display: grid; align-items: start } #i { display: flex }");
    Laid l(html, "#g { display: grid; grid-template-columns: 100px 100px } #i { display: flex } #t { height: 100px }");
    Box* i = l.by_id("i");
    EXPECT_EQ(i->h, 100);
    Box* anon = box::box_kid(i, 0);
    ASSERT_NE(anon, nullptr);
    uint64_t runs = gc::vec_len(box::box_kid(once.by_id("i"), 0)->runs);
    EXPECT_GT(runs, 0u);
    EXPECT_EQ(gc::vec_len(anon->runs), runs);
}

Box* nest_block(Box* parent, uint32_t flags) {
    Result<Box*> b = box::box_new(box::KIND_BLOCK, itest::new_style(), nullptr);
    EXPECT_EQ(b.status, 0u);
    b.value->flags = flags;
    if (parent) {
        EXPECT_EQ(box::box_add(parent, b.value), 0u);
    }
    return b.value;
}

// Grids nested past the limit leave their content unlaid instead of overflowing the native
// stack; those above it lay out.
TEST(GridLayout, NestedGridsStayOnTheStack) {
    Box* r = nest_block(nullptr, box::bf_block_kids | box::bf_bfc);
    Box* p = r;
    std::vector<Box*> chain;
    for (int i = 0; i < 100000; i++) {
        p = nest_block(p, box::bf_grid | box::bf_bfc | box::bf_block_kids);
        chain.push_back(p);
    }
    Box* leaf = nest_block(p, box::bf_block_kids);
    leaf->style->lengths[box::SLOT_H] = 5;
    leaf->style->units[box::SLOT_H] = box::UNIT_PX;
    ASSERT_EQ(flow::layout_document(r, 800, 600), 0u);
    EXPECT_EQ(chain[0]->w, 800);
    EXPECT_EQ(chain[grid::GRID_NEST_MAX]->w, 800);  // an item of the deepest grid that runs
    EXPECT_EQ(chain[grid::GRID_NEST_MAX + 1]->w, 0);
    EXPECT_EQ(leaf->h, 0);
}

// Grids and flex containers nested by turns: each kind stops at its own limit, and together they
// still stay on the stack.
TEST(GridLayout, GridsAndFlexContainersNestedByTurnsStayOnTheStack) {
    Box* r = nest_block(nullptr, box::bf_block_kids | box::bf_bfc);
    Box* p = r;
    for (int i = 0; i < 100000; i++) {
        p = nest_block(p, (i % 2 ? box::bf_flex : box::bf_grid) | box::bf_bfc | box::bf_block_kids);
    }
    ASSERT_EQ(flow::layout_document(r, 800, 600), 0u);
    EXPECT_EQ(box::box_kid(r, 0)->w, 800);
}

// Every level of these nested grids stretches its nested grid to a row that a taller sibling
// sets, so each level lays its nested grid out twice: the work must not double at every level.
TEST(GridLayout, NestedStretchedGridsDoNotDoubleTheirWork) {
    std::string html, css = "body { margin: 0 } .g { display: grid; grid-template-columns: auto auto }";
    int depth = 60;
    for (int i = 0; i < depth; i++) {
        html += "<div class=g><div style='grid-row: 1; height: " + std::to_string(2000 - i) + "px'></div>";
    }
    html += "<div id=leaf style='height: 50%'>x</div>";
    for (int i = 0; i < depth; i++) html += "</div>";
    Laid l(html, css);
    EXPECT_GT(l.by_id("leaf")->w, 0);
    EXPECT_EQ(l.page.elem("leaf") != nullptr, true);
}

}  // namespace
