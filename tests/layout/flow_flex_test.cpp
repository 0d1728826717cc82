// Flex layout: item ordering, base sizes and automatic minimums, line breaking, the freezing loop,
// cross sizes, baselines, alignment in both axes and static positions (the flex pages are compared
// with Chromium in page_geometry_test).
#include <chrono>
#include <cmath>
#include <cstdio>

#include "inline_fixture.h"

namespace {

using itest::Laid;

// A bare item box with no edges, whose flex item has the given hypothetical size.
FlexItem* bare_item(gc::GcVec* items, double hypo, double order = 0) {
    Style* s = itest::new_style();
    s->order = order;
    Result<Box*> b = box::box_new(box::KIND_BLOCK, s, nullptr);
    EXPECT_EQ(b.status, 0u);
    Result<FlexItem*> it = flow::flexitem_new(b.value);
    EXPECT_EQ(it.status, 0u);
    it.value->hypo_size = it.value->base_size = hypo;
    EXPECT_EQ(gc::vec_push_ref(items, it.value), 0u);
    return it.value;
}

std::string line_ranges(gc::GcVec* lines) {
    std::string s;
    for (uint64_t i = 0; i < gc::vec_len(lines); i++) {
        FlexLine* l = flow::flex_line(lines, i);
        s += "[" + std::to_string(l->start) + "," + std::to_string(l->end) + ")";
    }
    return s;
}

TEST(FlexItems, CollectSkipsAbsoluteKeepsFloatsAndSortsByOrderStably) {
    Laid l("<div id=f><div id=a></div><div id=b></div><div id=p></div><div id=c></div><div id=s></div>"
           "<div id=d></div></div>",
           "#f { display: flex } #a { order: 2 } #b, #c { order: 1 } #p { position: absolute }"
           " #s { float: left; order: 3 }");
    Result<gc::GcVec*> v = flow::flex_collect(l.by_id("f"));
    ASSERT_EQ(v.status, 0u);
    std::vector<Box*> want = {l.by_id("d"), l.by_id("b"), l.by_id("c"), l.by_id("a"), l.by_id("s")};
    ASSERT_EQ(gc::vec_len(v.value), want.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(flow::flex_item(v.value, i)->box, want[i]) << i;
}

TEST(FlexItems, LineBreakingTakesOversizedItemsAloneAndToleratesTinyOvershoot) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_EQ(v.status, 0u);
    gc::GcVec* items = v.value;
    bare_item(items, 50);
    bare_item(items, 250);    // wider than the line: alone
    bare_item(items, 60);
    bare_item(items, 40.0001);  // overshoots 100 by 0.0001: still joins
    bare_item(items, 10);
    Result<gc::GcVec*> lines = flow::flex_make_lines(items, false, true, 100, 0);
    ASSERT_EQ(lines.status, 0u);
    EXPECT_EQ(line_ranges(lines.value), "[0,1)[1,2)[2,4)[4,5)");
    lines = flow::flex_make_lines(items, false, true, 100, 10);  // the gap counts between items
    EXPECT_EQ(line_ranges(lines.value), "[0,1)[1,2)[2,3)[3,5)");
    lines = flow::flex_make_lines(items, false, false, 100, 0);
    EXPECT_EQ(line_ranges(lines.value), "[0,5)");
}

TEST(FlexItems, FreezingLoopFreezesViolatorsAndHonoursFractionalGrowSums) {
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_REFS);
    ASSERT_EQ(v.status, 0u);
    gc::GcVec* items = v.value;
    FlexItem* a = bare_item(items, 0);
    FlexItem* b = bare_item(items, 0);
    FlexItem* c = bare_item(items, 0);
    for (FlexItem* it : {a, b, c}) it->box->style->flex_grow = 1;
    a->max_main = b->max_main = 10;
    FlexLine line{0, 3, 0, 0, 0, 0};
    flow::flex_resolve_line(items, &line, false, 300, 0);
    EXPECT_EQ(a->main_size, 10);
    EXPECT_EQ(b->main_size, 10);
    EXPECT_EQ(c->main_size, 280);

    // Grow factors summing to 0.5 hand out half of the free space.
    for (FlexItem* it : {a, b, c}) it->max_main = 1e9, it->box->style->flex_grow = 0.25;
    c->box->style->flex_grow = 0;
    FlexLine two{0, 2, 0, 0, 0, 0};
    flow::flex_resolve_line(items, &two, false, 100, 0);
    EXPECT_EQ(a->main_size, 25);
    EXPECT_EQ(b->main_size, 25);

    // All flex-shrink 0: the line overflows unchanged.
    for (FlexItem* it : {a, b, c}) it->box->style->flex_shrink = 0, it->base_size = it->hypo_size = 80;
    flow::flex_resolve_line(items, &line, false, 100, 0);
    EXPECT_EQ(a->main_size + b->main_size + c->main_size, 240);
    // The minimum wins over the maximum.
    a->min_main = 30, a->max_main = 20;
    EXPECT_EQ(flow::flex_clamp(a, 25), 30);
    a->min_main = 0;
    EXPECT_EQ(flow::flex_clamp(a, -5), 0);
}

struct Case {
    const char* css;
    const char* id;
    double x, y, w, h;  // relative to the container's content box
};

// Each case lays out #f (the flex container) and checks one item's border box against it.
void check_cases(const char* html, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Laid l(html, std::string("body { margin: 0 } #f { display: flex } ") + c.css);
        Box* f = l.by_id("f");
        Box* b = l.by_id(c.id);
        ASSERT_NE(b, nullptr) << c.css;
        double ox = f->x + f->border[3] + f->padding[3], oy = f->y + f->border[0] + f->padding[0];
        EXPECT_EQ(b->x - ox, c.x) << c.css << " #" << c.id;
        EXPECT_EQ(b->y - oy, c.y) << c.css << " #" << c.id;
        EXPECT_EQ(b->w, c.w) << c.css << " #" << c.id;
        EXPECT_EQ(b->h, c.h) << c.css << " #" << c.id;
    }
}

TEST(FlexLayout, AutomaticMinimumSize) {
    // The word is six Ahem glyphs of 20 px: a min-content width of 120.
    const char* html = "<div id=f><div id=a>xxxxxx</div></div>";
    check_cases(html, {
        {"#f { width: 50px; font-size: 20px } #a { width: 80px }", "a", 0, 0, 80, 20},
        {"#f { width: 50px; font-size: 20px }", "a", 0, 0, 120, 20},
        {"#f { width: 50px; font-size: 20px } #a { overflow: hidden }", "a", 0, 0, 50, 20},
        {"#f { width: 50px; font-size: 20px } #a { min-width: 10px; width: 80px }", "a", 0, 0, 50, 20},
        {"#f { width: 300px } #a { max-width: 10px; min-width: 40px }", "a", 0, 0, 40, 16},
    });
}

TEST(FlexLayout, MainAxisAlignment) {
    const char* html = "<div id=f><div id=a></div><div id=b></div></div>";
    const char* items = "#f { width: 100px } #a, #b { width: 30px; height: 10px; flex-shrink: 0 } ";
    auto css = [&](const char* more) { return std::string(items) + more; };
    std::vector<std::string> keep;
    std::vector<Case> cases;
    auto add = [&](const char* more, const char* id, double x, double y, double w, double h) {
        keep.push_back(css(more));
        cases.push_back({keep.back().c_str(), id, x, y, w, h});
    };
    keep.reserve(16);
    add("#f { justify-content: space-between }", "b", 70, 0, 30, 10);
    add("#f { justify-content: space-around }", "a", 10, 0, 30, 10);
    add("#f { justify-content: space-evenly }", "b", box::snap(2 * 40.0 / 3 + 30), 0, 30, 10);
    add("#f { justify-content: center }", "a", 20, 0, 30, 10);
    add("#f { flex-direction: row-reverse }", "a", 70, 0, 30, 10);
    add("#f { flex-direction: row-reverse }", "b", 40, 0, 30, 10);
    add("#f { flex-direction: row-reverse; justify-content: flex-end }", "b", 0, 0, 30, 10);
    // Negative free space: space-between falls back to flex-start, space-around to center.
    add("#f { width: 50px; justify-content: space-between }", "b", 30, 0, 30, 10);
    add("#f { width: 50px; justify-content: space-around }", "a", -5, 0, 30, 10);
    // Auto margins take the free space first, snapped to 1/64 px.
    add("#f { width: 161px } #a { margin-left: auto } #b { margin-right: auto }", "a", 50.5, 0, 30, 10);
    add("#f { width: 160.01px } #a { margin-left: auto } #b { margin-right: auto }", "b", 80, 0, 30, 10);
    check_cases(html, cases);
}

TEST(FlexLayout, CrossAxisAlignmentStretchAndBaselines) {
    const char* html = "<div id=f><div id=a>x</div><div id=b>x</div></div>";
    check_cases(html, {
        // Stretch to the definite line, less margins, limited by max-height.
        {"#f { height: 100px } #a { margin-top: 10px }", "a", 0, 10, 16, 90},
        {"#f { height: 100px } #b { max-height: 30px }", "b", 16, 0, 16, 30},
        {"#f { height: 100px } #b { margin-top: auto }", "b", 16, 84, 16, 16},
        {"#f { height: 100px; align-items: center }", "a", 0, 42, 16, 16},
        {"#f { height: 100px; align-items: flex-end }", "b", 16, 84, 16, 16},
        // Baselines 16 and 32: the line is 32 above and 8 below; the small item moves down 16.
        {"#f { align-items: baseline } #a { font-size: 20px } #b { font-size: 40px }", "a", 0, 16, 20, 20},
        {"#f { align-items: baseline } #a { font-size: 20px } #b { font-size: 40px }", "b", 20, 0, 40, 40},
        {"#f { align-items: baseline } #a { font-size: 20px; margin-top: auto } #b { font-size: 40px }", "a", 0,
         20, 20, 20},
    });
    Laid l(html, "#f { display: flex; align-items: baseline } #a { font-size: 20px } #b { font-size: 40px }");
    EXPECT_EQ(l.by_id("f")->h, 40);
}

// An inline-flex sits on its line by its first baseline-aligned item, else its first item; a flex
// container without items has no baseline of its own and sits on its bottom edge.
TEST(FlexLayout, InlineFlexSitsOnItsFirstItemsBaseline) {
    struct Case {
        const char* items;
        double line_h, box_y;
    } cases[] = {
        // baseline 6 + 13 of 32: 19 above the line's baseline, 13 below
        {"<div style='padding-top:6px'>aa</div><div>b<br>c</div>", 19 + 13, 8},
        // the second item's baseline 2 + 13 of the container's 22
        {"<div style='padding-top:6px'>aa</div><div style='align-self:baseline;padding-top:2px'>b</div>", 15 + 7, 8},
        {"", 13 + 3, 8 + 13},
    };
    for (const Case& c : cases) {
        Laid l(std::string("<body><div id=p>x<div id=k>") + c.items + "</div>x</div>",
               "body { margin: 8px } #k { display: inline-flex; align-items: flex-start }");
        EXPECT_EQ(l.by_id("p")->h, c.line_h) << c.items;
        EXPECT_EQ(l.by_id("k")->y, c.box_y) << c.items;
    }
}

// An inline flex container is as wide as its items' outer widths together; an item whose
// negative margin outweighs its width contributes nothing rather than taking from the others.
TEST(FlexLayout, ShrinkToFitWidthCountsNoItemBelowZero) {
    struct Case {
        const char* margin;
        double width;
    } cases[] = {{"0", 80}, {"-10px", 70}, {"-20px", 60}, {"-40px", 60}, {"-100px", 60}};
    for (const Case& c : cases) {
        Laid l("<div id=k><div style='width:40px'></div><div id=n></div><div style='width:20px'></div></div>",
               std::string("#k { display: inline-flex } #k > div { height: 10px } #n { width: 20px; margin-left: ") +
                   c.margin + " }");
        EXPECT_EQ(l.by_id("k")->w, c.width) << c.margin;
    }
}

// A check box or radio button keeps its own size in a stretching line; a text field stretches.
TEST(FlexLayout, CheckBoxesAndRadioButtonsDoNotStretch) {
    Laid l("<div id=f><input id=t type=text><input id=r type=radio><input id=c type=checkbox>"
           "<div id=d></div></div>",
           "#f { display: flex; height: 40px } input { border: 1px solid; padding: 0; margin: 0 }");
    EXPECT_EQ(l.by_id("d")->h, 40);
    EXPECT_EQ(l.by_id("t")->h, 40);
    EXPECT_EQ(l.by_id("r")->h, 15);
    EXPECT_EQ(l.by_id("r")->w, 15);
    EXPECT_EQ(l.by_id("c")->h, 15);
}

TEST(FlexLayout, WrappingLinesAndAlignContent) {
    const char* html = "<div id=f><div id=a></div><div id=b></div><div id=c></div></div>";
    const char* base = "#f { width: 100px; flex-wrap: wrap } #f > div { width: 40px; height: 10px } ";
    std::vector<std::string> keep;
    std::vector<Case> cases;
    auto add = [&](const char* more, const char* id, double x, double y, double w, double h) {
        keep.push_back(std::string(base) + more);
        cases.push_back({nullptr, id, x, y, w, h});
    };
    keep.reserve(8);
    add("", "c", 0, 10, 40, 10);
    add("#f { height: 100px }", "c", 0, 50, 40, 10);  // align-content normal stretches the lines
    add("#f { height: 100px; align-content: space-between }", "c", 0, 90, 40, 10);
    add("#f { height: 100px; align-content: center }", "a", 0, 40, 40, 10);
    add("#f { flex-wrap: wrap-reverse; align-items: flex-start }", "a", 0, 10, 40, 10);
    add("#f { flex-wrap: wrap-reverse; height: 100px; align-items: flex-start }", "c", 0, 40, 40, 10);
    add("#f { flex-direction: column; flex-wrap: wrap }", "c", 0, 20, 40, 10);  // indefinite: one line
    for (size_t i = 0; i < cases.size(); i++) cases[i].css = keep[i].c_str();
    check_cases(html, cases);
    // A single line with align-content space-between stays at the start.
    check_cases("<div id=f><div id=a></div></div>",
                {{"#f { height: 100px; flex-wrap: wrap; align-content: space-between } #a { height: 10px; width: 5px }",
                  "a", 0, 0, 5, 10}});
}

TEST(FlexLayout, ColumnContainers) {
    const char* html = "<div id=f><div id=a>xx</div><div id=b>x</div></div>";
    check_cases(html, {
        {"#f { flex-direction: column; width: 100px }", "b", 0, 16, 100, 16},
        {"#f { flex-direction: column; width: 100px; align-items: flex-start }", "a", 0, 0, 32, 16},
        {"#f { flex-direction: column; height: 100px } #a { flex: 1 }", "b", 0, 84, 800, 16},
        {"#f { flex-direction: column-reverse; height: 100px }", "a", 0, 84, 800, 16},
        // Two lines of 32 and 16 px share the free width.
        {"#f { flex-direction: column; height: 100px; flex-wrap: wrap } #f > div { height: 60px }", "b", 408, 0,
         392, 60},
    });
}

TEST(FlexLayout, MarginTrimAndStaticPositions) {
    const char* html = "<div id=f><div id=a></div><div id=b></div></div>";
    check_cases(html, {
        {"#f { margin-trim: inline-start; flex-direction: row-reverse; width: 100px }"
         " #f > div { width: 10px; height: 10px; margin: 0 5px }", "b", 65, 0, 10, 10},
        {"#f { margin-trim: inline-start; width: 100px } #f > div { width: 10px; height: 10px; margin: 0 5px }",
         "a", 0, 0, 10, 10},
    });
    // Only absolutely positioned children: no height, static positions from the alignment.
    Laid l("<div id=f><div id=p></div></div>",
           "body { margin: 0 } #f { display: flex; width: 100px; justify-content: center; align-items: flex-end;"
           " position: relative } #p { position: absolute; width: 20px; height: 20px }");
    EXPECT_EQ(l.by_id("f")->h, 0);
    Box* p = l.by_id("p");
    EXPECT_EQ(p->x, 40);
    EXPECT_EQ(p->y, -20);
}

TEST(FlexLayout, StretchedFlexItemKeepsItsTextOnce) {
    // The inner flex container is laid out again at the stretched height.
    const char* html = "<div id=f><div id=i>ab cd</div></div>";
    Laid once(html, "#f { display: flex; align-items: flex-start } #i { display: flex }");
    Laid l(html, "#f { display: flex; height: 100px } #i { display: flex }");
    Box* i = l.by_id("i");
    EXPECT_EQ(i->h, 100);
    Box* anon = box::box_kid(i, 0);
    ASSERT_NE(anon, nullptr);
    uint64_t runs = gc::vec_len(box::box_kid(once.by_id("i"), 0)->runs);
    EXPECT_GT(runs, 0u);
    EXPECT_EQ(gc::vec_len(anon->runs), runs);
}

}  // namespace

namespace {

Box* nest_block(Box* parent, uint32_t flags) {
    Result<Box*> b = box::box_new(box::KIND_BLOCK, itest::new_style(), nullptr);
    EXPECT_EQ(b.status, 0u);
    b.value->flags = flags;
    if (parent) {
        EXPECT_EQ(box::box_add(parent, b.value), 0u);
    }
    return b.value;
}

// Flex containers nested past the limit leave their content unlaid instead of overflowing the
// native stack; those above the limit lay out.
TEST(FlexLayout, ThousandsOfNestedFlexContainersStayOnTheStack) {
    Box* r = nest_block(nullptr, box::bf_block_kids | box::bf_bfc);
    Box* p = r;
    std::vector<Box*> chain;
    for (int i = 0; i < 5000; i++) {
        p = nest_block(p, box::bf_flex | box::bf_bfc | box::bf_block_kids);
        chain.push_back(p);
    }
    Box* leaf = nest_block(p, box::bf_block_kids);
    leaf->style->lengths[box::SLOT_H] = 5;
    leaf->style->units[box::SLOT_H] = box::UNIT_PX;
    ASSERT_EQ(flow::layout_document(r, 800, 600), 0u);
    EXPECT_EQ(chain[0]->w, 800);
    EXPECT_EQ(chain[flow::FLEX_NEST_MAX - 1]->w, 0);
    EXPECT_EQ(leaf->h, 0);
    Box* r2 = nest_block(nullptr, box::bf_block_kids | box::bf_bfc);
    Box* f = nest_block(nest_block(r2, box::bf_flex | box::bf_bfc | box::bf_block_kids),
                        box::bf_flex | box::bf_bfc | box::bf_block_kids);
    Box* leaf2 = nest_block(f, box::bf_block_kids);
    leaf2->style->lengths[box::SLOT_H] = 5;
    leaf2->style->units[box::SLOT_H] = box::UNIT_PX;
    ASSERT_EQ(flow::layout_document(r2, 800, 600), 0u);
    EXPECT_EQ(leaf2->h, 5);
    EXPECT_EQ(f->h, 5);
}

}  // namespace

namespace {

std::string nested_page(int depth, const char* cls, const char* leaf) {
    std::string html;
    for (int i = 0; i < depth; i++) html += std::string("<div class=") + cls + ">";
    html += std::string("<div id=leaf>") + leaf + "</div>";
    for (int i = 0; i < depth; i++) html += "</div>";
    return html;
}

// Every box's geometry in tree order.
std::vector<double> geometry(Box* root) {
    std::vector<double> out;
    std::vector<Box*> todo{root};
    while (!todo.empty()) {
        Box* b = todo.back();
        todo.pop_back();
        out.insert(out.end(), {b->x, b->y, b->w, b->h, box::is_text(b) ? 0 : b->baseline});
        for (uint64_t i = box::box_kids(b); i-- > 0;)
            if (Box* k = box::box_kid(b, i)) todo.push_back(k);
    }
    return out;
}

// Each level measures its item and lays it out again: without the kept layouts every level
// tripled the work (fourteen levels took seconds), with them sixty levels take milliseconds.
TEST(FlexLayout, NestedColumnsGridsAndInlineFlexLayOutInTimeLinearInDepth) {
    struct Nest {
        const char* css;
        double leaf_y;  // from the page top: one pixel of padding per level
    };
    const Nest nests[] = {
        {".c { display: flex; flex-direction: column; padding-top: 1px }", 60},
        {".c { display: flex; flex-direction: column-reverse; padding-top: 1px }", 60},
        {".c { display: inline-flex; flex-direction: column; padding-top: 1px }", 60},
        {".c { display: grid; padding-top: 1px } .c:nth-child(1) > .c { display: flex; flex-direction: column }",
         60},
    };
    for (const Nest& n : nests) {
        auto t0 = std::chrono::steady_clock::now();
        Laid l(nested_page(60, "c", "xx"), std::string("body { margin: 0 } ") + n.css);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(s, 20.0) << n.css;
        Box* leaf = l.by_id("leaf");
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->y, n.leaf_y) << n.css;
        EXPECT_EQ(leaf->h, 16) << n.css;
    }
}

// The kept layouts last one layout pass: a second pass lays the same tree out the same, and one
// after a change of the content's size follows the change.
TEST(FlexLayout, KeptLayoutsLastOnePass) {
    Laid l(nested_page(8, "c", "xx xx"),
           "body { margin: 0 } .c { display: flex; flex-direction: column; padding: 1px 2px }"
           ".c:nth-child(odd) { display: grid; grid-template-columns: 50px auto } #leaf { width: 20px }");
    std::vector<double> first = geometry(l.root);
    ASSERT_EQ(flow::relayout_document(l.root, 800, 600), 0u);
    EXPECT_EQ(geometry(l.root), first);
    Box* leaf = l.by_id("leaf");
    leaf->style->font_size = 32;
    ASSERT_EQ(flow::relayout_document(l.root, 800, 600), 0u);
    EXPECT_EQ(leaf->h, 2 * 32);  // two words of 32 px on two lines in 20 px
    EXPECT_EQ(l.root->h, first[3] + 2 * 32 - 2 * 16);
}

}  // namespace
