// Block sizing, content dispatch, block flow and margin collapsing, the layout driver.
#include "flow_fixture.h"

using namespace flowtest;

namespace {

constexpr uint32_t TOP = box::SIDE_TOP, RIGHT = box::SIDE_RIGHT, LEFT = box::SIDE_LEFT;

TEST(FlowBlock, AdjoiningSiblingMarginsCollapse) {
    struct Case {
        double bottom, top, gap;
    } cases[] = {{20, 30, 30}, {20, -30, -10}, {-5, -8, -8}, {0, 0, 0}};
    for (const Case& c : cases) {
        Box* r = root();
        Box* a = add(r);
        height(a, 10);
        margins(a, 0, 0, c.bottom, 0);
        Box* b = add(r);
        height(b, 10);
        margins(b, c.top, 0, 0, 0);
        lay(r);
        EXPECT_EQ(b->y - (a->y + a->h), c.gap) << c.bottom << " then " << c.top;
    }
}

TEST(FlowBlock, FirstChildMarginLeavesThroughParentTopUnlessPadded) {
    for (double pad : {0.0, 1.0}) {
        Box* r = root();
        Box* p = add(r);
        padding_top(p, pad);
        Box* c = add(p);
        height(c, 10);
        margins(c, 20, 0, 0, 0);
        lay(r);
        if (pad == 0) {
            EXPECT_EQ(p->margin_top_pair.positive, 20);
            EXPECT_EQ(p->y, 20);  // the root is a formatting context: the margin stops there
            EXPECT_EQ(c->y, 20);
        } else {
            EXPECT_EQ(p->y, 0);
            EXPECT_EQ(c->y, 21);
        }
    }
}

TEST(FlowBlock, EmptyBoxLetsMarginsCollapseThroughIt) {
    Box* r = root();
    Box* a = add(r);
    height(a, 10);
    margins(a, 0, 0, 10, 0);
    Box* e = add(r);
    margins(e, 25, 0, 5, 0);
    Box* b = add(r);
    height(b, 10);
    margins(b, 15, 0, 0, 0);
    lay(r);
    EXPECT_TRUE(e->flags & box::bf_through);
    EXPECT_EQ(b->y - (a->y + a->h), 25);
    // min-height 1px or a border keeps the margins apart.
    Box* r2 = root();
    Box* e2 = add(r2);
    set(e2, box::SLOT_MIN_H, 1);
    lay(r2);
    EXPECT_FALSE(e2->flags & box::bf_through);
}

TEST(FlowBlock, DefiniteHeightKeepsLastBottomMarginInside) {
    Box* r = root();
    Box* p = add(r);
    Box* c = add(p);
    height(c, 10);
    margins(c, 0, 0, 30, 0);
    Box* q = add(r);
    height(q, 10);
    lay(r);
    EXPECT_EQ(p->h, 10);  // auto height: the margin leaves through the bottom
    EXPECT_EQ(q->y, 40);
    EXPECT_EQ(r->h, 50);
    height(p, 10);  // definite: the margin stays inside
    ASSERT_EQ(flow::relayout_document(r, 800, 600), 0u);
    EXPECT_EQ(p->h, 10);
    EXPECT_EQ(q->y, 10);
}

// Negative margins that pull the last child's edge above the top leave an auto height at zero.
TEST(FlowBlock, AutoHeightNeverNegative) {
    struct Case {
        double child_h, top, bottom;
    } cases[] = {{0, 0, -100},  // empty child: its margins collapse through to -100
                 {10, -10, -10},
                 {10, 0, -30}};
    for (const Case& k : cases) {
        Box* r = root();
        Box* p = add(r);
        border(p, box::SIDE_TOP, 2);
        border(p, box::SIDE_BOTTOM, 2);
        padding_top(p, 10);
        Box* c = add(p);
        height(c, k.child_h);
        margins(c, k.top, 0, k.bottom, 0);
        lay(r);
        EXPECT_EQ(p->h, 14) << k.child_h << " " << k.top << " " << k.bottom;
    }
}

// A min-height or max-height that changes the auto height keeps the margin inside as well; one
// that changes nothing lets it through.
TEST(FlowBlock, ClampedAutoHeightKeepsLastBottomMarginInside) {
    struct Case {
        uint32_t slot;
        double limit, h, next_y;
    } cases[] = {{box::SLOT_MIN_H, 50, 50, 50},
                 // a max-height that lowers the height lets the child's margin collapse through
                 {box::SLOT_MAX_H, 5, 5, 35},
                 {box::SLOT_MIN_H, 5, 10, 40}};
    for (const Case& k : cases) {
        Box* r = root();
        Box* p = add(r);
        set(p, k.slot, k.limit);
        Box* c = add(p);
        height(c, 10);
        margins(c, 0, 0, 30, 0);
        Box* q = add(r);
        height(q, 10);
        lay(r);
        EXPECT_EQ(p->h, k.h) << k.slot << " " << k.limit;
        EXPECT_EQ(q->y, k.next_y) << k.slot << " " << k.limit;
    }
}

TEST(FlowBlock, WidthsAndAutoMargins) {
    struct Case {
        double w;
        uint32_t unit;
        double max_w;  // 0: none
        bool auto_l, auto_r;
        double ml;
        double used, want_l, want_r;
    } cases[] = {
        {50, box::UNIT_PCT, 0, true, true, 0, 200, 100, 100},
        {50, box::UNIT_PCT, 150, true, true, 0, 150, 125, 125},
        {500, box::UNIT_PX, 0, false, false, 20, 500, 20, -120},
        {500, box::UNIT_PX, 0, true, true, 0, 500, 0, -100},
        {100, box::UNIT_PX, 0, true, false, 0, 100, 300, 0},
    };
    for (const Case& c : cases) {
        Box* r = root();
        width(r, 400);
        Box* b = add(r);
        width(b, c.w, c.unit);
        if (c.max_w > 0) set(b, box::SLOT_MAX_W, c.max_w);
        set(b, box::SLOT_MARGIN + LEFT, c.ml);
        if (c.auto_l) auto_margin(b, LEFT);
        if (c.auto_r) auto_margin(b, RIGHT);
        lay(r);
        EXPECT_EQ(b->w, c.used);
        EXPECT_EQ(b->margin[LEFT], c.want_l);
        EXPECT_EQ(b->margin[RIGHT], c.want_r);
        EXPECT_EQ(b->x, c.want_l);
    }
}

TEST(FlowBlock, HeightsPercentagesRatioAndClamps) {
    Box* r = root();
    height(r, 400);
    Box* def = add(r);
    height(def, 50, box::UNIT_PCT);
    Box* wrap = add(r);  // auto height: an indefinite base for its children
    Box* indef = add(wrap);
    height(indef, 50, box::UNIT_PCT);
    Box* ratio = add(r);
    width(ratio, 300);
    r->style->aspect_ratio = 0;
    ratio->style->aspect_ratio = 2;
    Box* clamp = add(r);
    height(clamp, 10);
    set(clamp, box::SLOT_MIN_H, 40);
    set(clamp, box::SLOT_MAX_H, 20);
    lay(r);
    EXPECT_EQ(def->h, 200);
    EXPECT_EQ(indef->h, 0);
    EXPECT_EQ(ratio->h, 150);
    EXPECT_EQ(clamp->h, 40);  // the min wins over the max
}

// An anonymous block is skipped for percentage heights: its content resolves them against the
// nearest real block. A real block of auto height in its place leaves them auto.
TEST(FlowBlock, PercentHeightLooksPastAnonymousBlock) {
    for (int32_t kind : {box::KIND_ANON, box::KIND_BLOCK}) {
        Box* r = root();
        Box* d = add(r);
        height(d, 200);
        Box* a = add(d, kind);
        Box* c = add(a);
        height(c, 50, box::UNIT_PCT);
        lay(r);
        EXPECT_EQ(c->h, kind == box::KIND_ANON ? 100 : 0) << kind;
        EXPECT_EQ(a->h, c->h) << kind;
    }
}

TEST(FlowBlock, RelativeOffsets) {
    struct Case {
        double l, r, t;
        uint32_t tunit;
        double rx, ry;
    } cases[] = {{10, 30, 0, box::UNIT_AUTO, 10, 0}, {0, 30, 5, box::UNIT_PX, -30, 5}, {0, 0, 10, box::UNIT_PCT, 0, 0}};
    for (const Case& c : cases) {
        Box* r = root();
        Box* w = add(r);  // auto height: top in % has no base
        Box* b = add(w);
        height(b, 10);
        b->style->position = flow::POSITION_RELATIVE;
        if (c.l != 0) inset(b, LEFT, c.l);
        if (c.r != 0) inset(b, RIGHT, c.r);
        inset(b, TOP, c.t, c.tunit);
        Box* sib = add(w);
        height(sib, 10);
        lay(r);
        EXPECT_EQ(b->x, c.rx);
        EXPECT_EQ(b->y, c.ry);
        EXPECT_EQ(sib->y, 10);  // siblings stay where they were
    }
}

TEST(FlowBlock, MarginTrim) {
    Box* r = root();
    Box* p = add(r);
    p->style->margin_trim = flow::MARGIN_TRIM_BLOCK_END | flow::MARGIN_TRIM_BLOCK_START;
    Box* a = add(p);
    height(a, 10);
    margins(a, 15, 0, 0, 0);
    Box* b = add(p);  // open bottom: the grandchild's margin comes through it
    Box* g = add(b);
    height(g, 10);
    margins(g, 0, 0, 30, 0);
    border(p, box::SIDE_BOTTOM, 1);
    lay(r);
    EXPECT_EQ(p->h, 21);  // 10 + 10 + border, no margins
    EXPECT_EQ(g->margin[box::SIDE_BOTTOM], 0);
    EXPECT_EQ(p->margin_top_pair.positive, 0);
}

TEST(FlowDriver, RootMarginsSolveWidthAndMoveIt) {
    Box* r = root();
    margins(r, 10, 10, 10, 20);
    Box* a = add(r);
    height(a, 5);
    lay(r);
    EXPECT_EQ(r->x, 20);
    EXPECT_EQ(r->y, 10);
    EXPECT_EQ(r->w, 770);
    EXPECT_EQ(a->x, 20);  // the children move with it
    EXPECT_EQ(a->y, 10);
}

TEST(FlowDriver, RelayoutGivesTheSameGeometry) {
    Box* r = root();
    Box* a = add(r);
    margins(a, 7, 0, 9, 13);
    height(a, 33);
    Box* b = add(a);
    height(b, 5);
    margins(b, 3, 0, 0, 0);
    lay(r);
    double ax = a->x, ay = a->y, bx = b->x, by = b->y, rh = r->h;
    ASSERT_EQ(flow::relayout_document(r, 800, 600), 0u);
    EXPECT_EQ(a->x, ax);
    EXPECT_EQ(a->y, ay);
    EXPECT_EQ(b->x, bx);
    EXPECT_EQ(b->y, by);
    EXPECT_EQ(r->h, rh);
}

int breaths = 0;
void count_breath() { breaths++; }

TEST(FlowDriver, BreathingFollowsTheBudget) {
    Box* r = root();
    // Breath points of block layout and of the placement walks (place, sticky, absolute) over the
    // same boxes; only every eighth reads the clock, so no more breaths than that.
    for (int i = 0; i < 19; i++) add(r);
    Box* top = root();
    ASSERT_EQ(box::box_add(top, r), 0u);
    flow::fl_zwischen_fn(count_breath);
    flow::fl_scheibe_budget(0);
    flow::fl_null();
    breaths = 0;
    lay(top);
    EXPECT_EQ(breaths, 0);
    EXPECT_EQ(flow::fl_rufe(), 0u);
    flow::fl_scheibe_budget(1);
    flow::fl_null();
    ASSERT_EQ(flow::relayout_document(top, 800, 600), 0u);
    EXPECT_GE(flow::fl_punkte(), 40u);
    EXPECT_LE(uint32_t(breaths), flow::fl_punkte() / 8);
    EXPECT_EQ(flow::fl_rufe(), uint64_t(breaths));
    flow::fl_scheibe_budget(0);
    flow::fl_zwischen_fn(nullptr);
}

// Layout, placement and the other walks are iterative: a tree far deeper than the native stack
// could follow lays out under AddressSanitizer.
TEST(FlowDriver, HundredThousandNestedBlocks) {
    constexpr int depth = 100000;
    Box* r = root();
    Box* p = r;
    for (int i = 0; i < depth; i++) {
        p = add(p);
        if (i % 2 == 0) {
            margins(p, 1, 0, 1, 0);
            p->style->position = flow::POSITION_RELATIVE;
        }
    }
    height(p, 5);
    Box* abs = add(p, box::KIND_BLOCK, box::bf_block_kids | box::bf_abs | box::bf_bfc);
    abs->style->position = flow::POSITION_ABSOLUTE;
    width(abs, 7);
    height(abs, 3);
    p->style->position = flow::POSITION_STICKY;
    inset(p, TOP, 0);
    r->style->margin_trim = flow::MARGIN_TRIM_BLOCK_END;
    lay(r);
    EXPECT_EQ(p->h, 5);
    EXPECT_EQ(abs->w, 7);
    ASSERT_EQ(flow::relayout_document(r, 800, 600), 0u);
    EXPECT_EQ(p->h, 5);
}

}  // namespace

#include "layout_page.h"

namespace {

// The same collapsing, from HTML and CSS through the cascade and box-tree building.
TEST(FlowBlockPage, MarginsCollapseOnAStyledPage) {
    lpage::Page p("<div id=a></div><div id=e></div><div id=b></div><div id=c><div id=d></div></div>",
                  "#a { height: 10px; margin-bottom: 20px } #e { margin: 25px 0 5px }"
                  " #b { height: 10px; margin-top: 15px } #c { width: 50%; margin: 0 auto }"
                  " #d { height: 4px; margin-top: 12px }");
    Box* root = p.build();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
    Box* a = lpage::box_of(root, p.elem("a"));
    Box* b = lpage::box_of(root, p.elem("b"));
    Box* c = lpage::box_of(root, p.elem("c"));
    Box* d = lpage::box_of(root, p.elem("d"));
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(a->x, 8);  // the body's margin
    EXPECT_EQ(b->y - (a->y + a->h), 25);
    EXPECT_EQ(c->w, 392);
    EXPECT_EQ(c->x, 8 + 196);
    EXPECT_EQ(c->y, b->y + b->h + 12);  // d's margin leaves through c's top
    EXPECT_EQ(d->y, c->y);
}

TEST(FlowBlockPage, ClearedChildIsLaidOutBelowTheFloats) {
    // A cleared box beside a float: its band and its lines are those below the float, where
    // clearance puts it, not those at the float's side.
    lpage::Page p("<div id=f>x</div><div id=bfc>x</div><div id=f2>x</div><div id=c><div id=t>x</div></div>",
                  "#f, #f2 { float: left; width: 100px; height: 50px } #bfc { clear: both; display: flow-root }"
                  " #c { clear: left } #t { width: 100px; margin-top: 50px }");
    Box* root = p.build();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
    Box* bfc = lpage::box_of(root, p.elem("bfc"));
    Box* t = lpage::box_of(root, p.elem("t"));
    Box* f2 = lpage::box_of(root, p.elem("f2"));
    ASSERT_TRUE(bfc && t && f2);
    EXPECT_EQ(bfc->x, 8);
    EXPECT_EQ(bfc->w, 784);
    EXPECT_GE(t->y, f2->y + f2->h);
    ASSERT_NE(t->lines, nullptr);
    ASSERT_EQ(gc::vec_len(t->lines), 1u);
    EXPECT_EQ(gc::vec_get_ref<Frag>(t->lines, 0)->y, t->y);  // not pushed below f2
}

// Formatting-context roots nested in one another, each beside floats it must be laid out again
// for: every level laying its subtree out twice would take 2^40 layouts; the run finishes, and
// the outermost one still ends up clear of its floats.
TEST(FlowBlockPage, NestedFloatAvoidingBoxesAreLaidOutAgainWithinABudget) {
    std::string html = "x";
    for (int i = 0; i < 40; i++)
        html = "<div class=a></div><div class=b></div><div class=r>" + html + "<div class=h></div></div>";
    lpage::Page p("<div id=top>" + html + "</div>",
                  ".a { float: left; width: 5px; height: 5px } .b { float: left; clear: left; width: 9px; height: 5px }"
                  " .r { overflow: hidden } .h { height: 20px }");
    Box* root = p.build();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
    Box* top = lpage::box_of(root, p.elem("top"));
    ASSERT_TRUE(top);
    Box* outer = box::box_kid(top, 2);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->x, 8 + 9);
}

// display: flow-root is a block that starts a block formatting context: it holds its floats and
// keeps its children's margins inside.
TEST(FlowBlockPage, FlowRootStartsAFormattingContext) {
    lpage::Page p("<div id=r><div id=f></div><div id=c></div></div><div id=s><div id=f2></div></div>",
                  "#f, #f2 { float: left; width: 10px; height: 30px } #c { margin-top: 20px; height: 5px }"
                  " #r { display: flow-root; margin-top: 10px } #s { display: flow-root; overflow: hidden }");
    Box* root = p.build();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
    Box* r = lpage::box_of(root, p.elem("r"));
    Box* c = lpage::box_of(root, p.elem("c"));
    Box* s = lpage::box_of(root, p.elem("s"));
    ASSERT_TRUE(r && c && s);
    EXPECT_TRUE(r->flags & box::bf_bfc);
    EXPECT_EQ(r->y, 10);  // the body's margin collapses with its own, not with c's
    EXPECT_EQ(c->y, 10 + 20);
    EXPECT_EQ(r->h, 30);  // the float's bottom, below c's
    EXPECT_EQ(s->y, 10 + 30);
    EXPECT_EQ(s->h, 30);
}

// A box clears the floats before it, never the floats inside it.
TEST(FlowBlockPage, OwnFloatsAreNotCleared) {
    lpage::Page p("<div id=a><p id=f1></p></div><div id=b><p id=f2></p></div>",
                  "p { float: left; width: 10px; height: 20px; margin: 0 } div { clear: both }");
    Box* root = p.build();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
    Box* a = lpage::box_of(root, p.elem("a"));
    Box* b = lpage::box_of(root, p.elem("b"));
    Box* f2 = lpage::box_of(root, p.elem("f2"));
    ASSERT_TRUE(a && b && f2);
    EXPECT_EQ(a->y, 8);
    EXPECT_EQ(b->y, 8 + 20);  // below f1 only
    EXPECT_EQ(f2->y, 8 + 20);
}

// The margins of an empty box with clearance collapse with those of the empty siblings after it,
// but stay inside the parent instead of leaving through its bottom.
TEST(FlowBlockPage, MarginsAfterAnEmptyClearedBoxStayInside) {
    struct Case {
        const char* what;
        const char* css;
        double height;  // of #p
    } cases[] = {
        {"cleared empty box, then an empty margin", "#c { clear: left } #s { margin-top: 99px }", 100},
        {"both empty boxes' margins collapse", "#c { clear: left; margin-bottom: 30px } #s { margin-top: 99px }", 100},
        {"no clearance: the margin leaves (a float adds no height)", "#s { margin-top: 99px }", 0},
        {"a box that takes space ends it", "#c { clear: left } #s { margin-top: 99px; height: 0.5px; margin-bottom: 40px }",
         100.5},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        lpage::Page p("<div id=p><div id=f></div><div id=c></div><div id=s></div></div>",
                      std::string("#f { float: left; width: 10px; height: 1px } ") + t.css);
        Box* root = p.build();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(flow::layout_document(root, 800, 600), 0u);
        Box* pb = lpage::box_of(root, p.elem("p"));
        ASSERT_NE(pb, nullptr);
        EXPECT_EQ(pb->h, t.height);
    }
}

}  // namespace

namespace {

// The entries that flex, grid and table layout use for items whose size they decide.
TEST(FlowBlockEntries, SettledContentAndChildrenAlone) {
    Box* r = root();
    Box* item = add(r);
    set(item, box::SLOT_PADDING + box::SIDE_TOP, 2);
    Box* k = add(item);
    height(k, 10);
    margins(k, 4, 0, 6, 0);
    flow::resolve_edges(item, 300);
    FloatCtx fc;
    box::floatctx_new(fc);
    ASSERT_EQ(flow::layout_content_settled(item, fc, 300, 300, 50), 0u);
    EXPECT_EQ(item->w, 300);  // a settled height is definite: the margin stays inside
    EXPECT_EQ(item->h, 52);
    EXPECT_EQ(k->y, 4);
    double ch = -1;
    ASSERT_EQ(flow::layout_content_report(item, false, false, fc, 300, 300, 0, 0, ch), 0u);
    EXPECT_EQ(ch, 14);  // an auto height lets the child's bottom margin leave: 4 + 10
    MarginPair top{1, 1}, bottom{1, 1};
    bool empty = true;
    double content = -1;
    Box* plain = add(r);
    Box* a = add(plain);
    margins(a, 7, 0, 3, 0);
    ASSERT_EQ(flow::layout_block_children(plain, false, fc, true, top, bottom, empty, content, 300, 0), 0u);
    EXPECT_TRUE(empty);  // an empty child takes no space
    EXPECT_EQ(top.positive, 7);
    EXPECT_EQ(bottom.positive, 0);
    EXPECT_EQ(content, 0);
}

// Floats inside floats inside blocks, far deeper than the native stack could recurse.
TEST(FlowBlockEntries, DeeplyNestedFloats) {
    Box* r = root();
    Box* p = r;
    for (int i = 0; i < 50000; i++) {
        p = i % 2 == 0 ? floated(p, 1 + i % 4 / 2, 100, 0) : add(p);
        if (i % 2 == 0) p->style->units[box::SLOT_H] = box::UNIT_AUTO;
    }
    height(p, 3);
    lay(r);
    EXPECT_EQ(r->h, 3);
    EXPECT_EQ(p->h, 3);
}

}  // namespace
